/*
 * Shows a floating panel while the mouse is over a small widget. QTips creates a default text
 * panel and passes text, font, colour and frame settings on to it or its label. On enter, the
 * panel chosen by shownPanel is placed at m_rect's offset from the widget and shown; on leave it
 * is hidden.
 */
#include "QTips.h"

#include <QLabel>
#include <QPainter>

QTipsWidget::QTipsWidget(QWidget* parent)
    : QZVWidget(parent)
{
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void QTipsWidget::setTextMargins(const QMargins& margins)
{
    m_margins = margins;
    resetControlLocation();
    update();
}

void QTipsWidget::setFrameWidth(int width)
{
    m_frameWidth = width;
    update();
}

void QTipsWidget::setFrameColor(const QColor& color)
{
    m_frameColor = color;
    update();
}

void QTipsWidget::resetControlLocation()
{
    // A QRect made from two points includes both corners, hence the minus 1. A 200 by 50 panel
    // with margins of 4 gives (4,4) to (195,45), a label of 192 by 42.
    m_label->setGeometry(QRect(QPoint(m_margins.left(), m_margins.top()),
                               QPoint(width() - 1 - m_margins.right(), height() - 1 - m_margins.bottom())));
}

void QTipsWidget::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    // A Qt pen of width 0 still draws a one-pixel line, so no frame means not drawing.
    if (m_frameWidth <= 0)
        return;
    QPainter p(this);
    p.setPen(QPen(m_frameColor, m_frameWidth, Qt::SolidLine));
    // drawRect reaches one pen width beyond the rectangle. At 200 wide with a frame of 1 the
    // rectangle is 199 wide and its right line falls on column 199.
    p.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1 - m_frameWidth, height() - 1 - m_frameWidth)));
}

QTips::QTips(QWidget* parent)
    : QZVWidget(parent)
{
    // Without a parent the panel is a top-level window that can float outside this widget, and the
    // destructor has to delete it.
    m_defaultPanel = new QTipsWidget(nullptr);
    m_defaultPanel->setBackgrounColor(Qt::red);
    m_defaultPanel->setFixedSize(m_rect.size());
    m_defaultPanel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_defaultPanel->hide();
}

QTips::~QTips()
{
    delete m_defaultPanel;
}

QColor QTips::panelBackgroundColor() const
{
    return m_defaultPanel->getBackgrounColor();
}

void QTips::setPanelBackgroundColor(const QColor& color)
{
    m_defaultPanel->setBackgrounColor(color);
    m_defaultPanel->update();
}

void QTips::setPanelBackgroundImage(const QString& path)
{
    m_defaultPanel->setBackgroundImage(path, true);
    m_defaultPanel->update();
}

void QTips::setPanelFrameWidth(int width)
{
    m_defaultPanel->setFrameWidth(width);
}

void QTips::setPanelFrameColor(const QColor& color)
{
    m_defaultPanel->setFrameColor(color);
}

void QTips::setPanelStaysOnTopHint(bool on)
{
    Qt::WindowFlags flags = m_defaultPanel->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Qt hides a widget when its window flags are set, so a visible panel goes away until the next
    // enter.
    m_defaultPanel->setWindowFlags(flags);
}

QString QTips::panelText() const
{
    return m_defaultPanel->label()->text();
}

void QTips::setPanelText(const QString& text)
{
    m_defaultPanel->label()->setText(text);
}

QMargins QTips::panelTextMargins() const
{
    return m_defaultPanel->textMargins();
}

void QTips::setPanelTextMargins(const QMargins& margins)
{
    m_defaultPanel->setTextMargins(margins);
}

QFont QTips::panelFont() const
{
    return m_defaultPanel->label()->font();
}

void QTips::setPanelFont(const QFont& font)
{
    m_defaultPanel->label()->setFont(font);
}

QPalette QTips::panelPalette() const
{
    return m_defaultPanel->label()->palette();
}

void QTips::setPanelPalette(const QPalette& palette)
{
    m_defaultPanel->label()->setPalette(palette);
}

Qt::Alignment QTips::panelTextAlignment() const
{
    return m_defaultPanel->label()->alignment();
}

void QTips::setPanelTextAlignment(Qt::Alignment alignment)
{
    m_defaultPanel->label()->setAlignment(alignment);
}

QWidget* QTips::shownPanel() const
{
    return (m_useCustomPanel && m_customPanel) ? m_customPanel : m_defaultPanel;
}

void QTips::enterEvent(QEvent* e)
{
    QZVWidget::enterEvent(e);
    // m_rect is relative to this widget but a top-level panel needs screen coordinates: with the
    // default rectangle and the widget at (300,200), the panel goes to (300,250).
    QWidget* panel = shownPanel();
    // The default panel keeps its fixed size; only a custom one takes the rectangle's.
    panel->setGeometry(QRect(mapToGlobal(m_rect.topLeft()), m_rect.size()));
    panel->raise();
    panel->show();
}

void QTips::leaveEvent(QEvent* e)
{
    QZVWidget::leaveEvent(e);
    shownPanel()->hide();
}

#include "moc_QTips.cpp"
