/*
 * Paints a push button as a rounded frame in the background colour with a square-cornered swatch
 * in the foreground colour on top. The setters only store values and may schedule an update;
 * paintEvent() reads them.
 */
#include "QColorButton.h"

#include <QPainter>

#include <algorithm>

QColorButton::QColorButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QColorButton::~QColorButton() = default;

void QColorButton::SetBackgroundColor(QColor c, bool repaint)
{
    m_background = c;
    if (repaint)
        update();
}

void QColorButton::SetForegroundColor(QColor c, bool repaint)
{
    m_foreground = c;
    setToolTip(c.name());
    if (repaint)
        update();
}

void QColorButton::paintEvent(QPaintEvent*)
{
    const int W = width();
    const int H = height();
    QPainter p(this);
    // Nearly transparent rather than transparent, so the whole button takes clicks.
    p.fillRect(rect(), QColor(0, 0, 0, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    // The corner radius is 15% of the shorter side, rounded down: a 40 x 24 button gets 3.
    const int r = int(std::min(W, H) * 0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(QRect(0, 0, W, H), r, r, Qt::AbsoluteSize);
    const int b = m_borderWidth;
    // With a border width of 0 the swatch covers the full rectangle, rounded corners included.
    p.fillRect(QRect(b, b, W - 2 * b, H - 2 * b), m_foreground);
}

void QColorButton::enterEvent(QEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(e);
}

void QColorButton::leaveEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(e);
}

#include "moc_QColorButton.cpp"
