/*
 * Provides two tips that go away by themselves. QCustomToolTip is a modal dialog: popup() builds
 * it on the stack and runs it, showEvent() sizes it and starts the timer, and the timeout closes
 * it. QTipWidget is a plain child widget that counts down in timer ticks from its show event,
 * lowers an opacity factor over the last part and then hides. Its countdown state is reset on show
 * and on hide, so the same widget can be shown repeatedly.
 */
#include "QCustomToolTip.h"

#include "QInitCtrlStyle.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

QCustomToolTip::QCustomToolTip(QWidget* parent) : QZVDialog(parent)
{
    init();
}

QCustomToolTip::~QCustomToolTip()
{
    if (m_timer)
        m_timer->stop();
    // Deleting a child takes it off its parent's list, so QObject's own cleanup does not delete it
    // a second time.
    delete m_timer;
}

void QCustomToolTip::init()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMoveTopHeight(0);
    setStretchPolicy(NoStretch);
    // The 20-pixel cells match the margin that showEvent() adds on each side of the text.
    setGridViewInfo(rectSize(20, 20), rectSize(20, 20), rectSize(20, 20), rectSize(20, 20));
    m_timer = new QTimer(this);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(onTimer()));
    m_label = new QLabel(this);
    QInitCtrlStyle::InitPalette(m_label, QPalette::WindowText, QColor(0, 0, 0));
    QInitCtrlStyle::InitFont(m_label, 12);
}

void QCustomToolTip::setText(const QString& text)
{
    m_text = text;
    m_label->setText(text);
}

void QCustomToolTip::setTextSize(QSize size)
{
    m_textSize = size;
    m_label->resize(size);
}

// Blocks in a local event loop until the tip closes, then returns the result of exec(). An empty
// text leaves the label blank, and a size without positive width and height keeps the default of
// 300 x 13.
int QCustomToolTip::popup(QWidget* parent, QPoint pos, const QString& text, QString backgroundImage, QSize size)
{
    QCustomToolTip tip(parent);
    tip.setBackgroundImage(backgroundImage, true);
    if (!text.isEmpty())
        tip.setText(text);
    if (size.width() > 0 && size.height() > 0)
        tip.setTextSize(size);
    // Without the parent's stay-on-top flag the tip could open behind it. Only the flags of the
    // widget passed in are looked at, not those of its window.
    if (parent && (parent->windowFlags() & Qt::WindowStaysOnTopHint))
        tip.setWindowFlags(tip.windowFlags() | Qt::WindowStaysOnTopHint);
    tip.move(pos);
    return tip.exec();
}

void QCustomToolTip::onTimer()
{
    close();
    m_timer->stop();
}

void QCustomToolTip::resetControlLocation()
{
    // The label is null until init() has created it, so an earlier layout call does nothing.
    if (m_label)
        m_label->move(20, 25);
}

void QCustomToolTip::showEvent(QShowEvent* e)
{
    if (m_timer)
        m_timer->start(1500);
    // Adds 20 pixels on each side of the text: the default 300 x 13 gives a window of 340 x 53.
    setFixedSize(m_textSize + QSize(40, 40));
    // The drawing base is a separate base class with its own handlers, so both have to be called
    // here and in the resize and paint events.
    QDialog::showEvent(e);
    QBaseDrawWidget::showEvent(e);
}

void QCustomToolTip::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    QBaseDrawWidget::resizeEvent(e);
}

void QCustomToolTip::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    QBaseDrawWidget::paintEvent(e);
}

void QCustomToolTip::enterEvent(QEvent* e)
{
    QWidget::enterEvent(e);
}

void QCustomToolTip::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
}

bool QCustomToolTip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Leave:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        close();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only plain keys close the tip: Ctrl+C or a keypad key leaves it open. The key itself is
        // tested too, because modifiers() may no longer name a modifier that is just being
        // released.
        const bool modifier = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                Qt::MetaModifier | Qt::KeypadModifier);
        const int key = k->key();
        const bool modifierKey =
            key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
        if (!modifier && !modifierKey)
            close();
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QTipWidget::QTipWidget(QWidget* parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_label, 0, 0, 16,
                              QCoreApplication::translate("QObject", "Press \"Esc\" to exit Full-Screen Preview"),
                              true);
    SetTextAlpha(m_color.alpha());
    m_timer = new QTimer(this);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(OnTimer()));
    m_timer->setInterval(m_interval);
}

QTipWidget::~QTipWidget()
{
    delete m_label;
    delete m_timer;
}

void QTipWidget::SetTextAlpha(int alpha)
{
    QPalette pal = m_label->palette();
    QColor c = pal.color(QPalette::Text);
    c.setAlpha(alpha);
    pal.setBrush(QPalette::All, QPalette::Text, QBrush(c));
    m_label->setPalette(pal);
}

void QTipWidget::SetInterval(int ms)
{
    // The interval is both the timer's period and the amount OnTimer() subtracts, so the two must
    // change together or the hold time drifts.
    m_interval = ms;
    m_timer->setInterval(ms);
}

void QTipWidget::SetHoldTime(int ms)
{
    // Takes effect at the next show, when showEvent() copies it into the countdown.
    m_holdTime = ms;
}

void QTipWidget::SetGradientTime(int ms)
{
    m_fadeTime = ms;
}

void QTipWidget::SetText(QString text)
{
    // Centring is done in resizeEvent(), so set the text before giving the widget its size.
    m_label->setText(text);
    m_label->adjustSize();
}

void QTipWidget::SetColor(QColor color)
{
    m_color = color;
    SetTextAlpha(color.alpha());
}

QColor QTipWidget::plateColor() const
{
    QColor c = m_color;
    // Scales a copy, so successive ticks do not compound. With alpha 170 and factor 0.4 the plate
    // is painted at 68.
    c.setAlpha(int(m_color.alpha() * m_factor + 0.5));
    return c;
}

void QTipWidget::showEvent(QShowEvent* e)
{
    // A hold time of 0 or less starts no timer, and the tip then stays until something else hides
    // it.
    if (m_holdTime > 0) {
        m_factor = 1.0;
        m_remaining = m_holdTime;
        m_timer->start();
    }
    QWidget::showEvent(e);
}

void QTipWidget::hideEvent(QHideEvent* e)
{
    // The hide() in OnTimer() also arrives here, which is what stops the timer at the end of the
    // countdown.
    if (m_timer->isActive()) {
        m_timer->stop();
        m_remaining = m_holdTime;
        m_factor = 1.0;
    }
    QWidget::hideEvent(e);
}

void QTipWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_label->move((width() - m_label->width()) / 2, (height() - m_label->height()) / 2);
}

void QTipWidget::OnTimer()
{
    // With the defaults (3000 hold, 1000 fade, 200 interval) the first ten ticks change nothing
    // visible, the eleventh leaves 800 and a factor of 0.8, and the fifteenth reaches 0 and hides
    // the tip. With a fade time of 0 it stays at full strength until it hides.
    m_remaining -= m_interval;
    if (m_remaining <= 0) {
        hide();
        return;
    }
    if (m_remaining >= m_fadeTime)
        return;
    m_factor = m_fadeTime > 0 ? double(m_remaining) / m_fadeTime : 0.0;
    SetTextAlpha(int(m_color.alpha() * m_factor + 0.5));
    update();
}

void QTipWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6.0, 6.0, Qt::AbsoluteSize);
    painter.fillPath(path, QBrush(plateColor()));
}

#include "moc_QCustomToolTip.cpp"
