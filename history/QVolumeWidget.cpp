/*
 * Lays one vertical slider over a frameless popup and keeps it in step: a layout reset stretches
 * it over the window, OnSetVolume copies a new value into it, and deactivation hides the popup.
 */
#include "QVolumeWidget.h"

#include "QProjectConfig.h"
#include "QVeAnyUtiliy.h"
#include "QZVBaseSlider.h"

#include <QEvent>
#include <QPainter>

QVolumeWidget::QVolumeWidget(QWidget* parent) : QZVDialog(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMoveTopHeight(0);
    setStretchPolicy(NoStretch);
    setFocusPolicy(Qt::StrongFocus);
    // The popup filters its own events, so eventFilter sees them before the popup's own handlers
    // do.
    installEventFilter(this);

    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(24, 24, 24));
    setPalette(pal);

    m_slider = new QZVBaseSlider(this);
    m_slider->setProgressPolicy(QZVBaseProgress::Vertical);
    m_slider->setFormat(QString());
    m_slider->setBottomImage(QZVProjectPath::getResourcePath("/image/PlayerImage/slider_v_bottom.png"));
    m_slider->setTopImage(QZVProjectPath::getResourcePath("/image/PlayerImage/slider_v_top.png"));
    m_slider->setBtnImage(QZVProjectPath::getResourcePath("/image/PlayerImage/slider_btn_volume.png"));
    m_slider->setOffset(0, 6);
    m_slider->show();
}

QVolumeWidget::~QVolumeWidget()
{
    delete m_slider;
}

void QVolumeWidget::SetStaysOn(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags of a visible window hides it in Qt; the caller has to show it again.
    setWindowFlags(flags);
}

void QVolumeWidget::resetControlLocation()
{
    QBaseDrawWidget::resetControlLocation();
    if (m_slider)
        m_slider->setGeometry(0, 4, width(), height() - 4);
}

void QVolumeWidget::OnSetVolume(double value)
{
    // An equal value ends here, without a repaint.
    if (!m_slider || QVeAnyUtiliy::equalDouble(m_slider->value(), value))
        return;
    m_slider->setValue(value);
    m_slider->update();
}

void QVolumeWidget::paintEvent(QPaintEvent* e)
{
    QZVDialog::paintEvent(e);
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's size: a 40x120 popup draws
    // 39x119, which keeps the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool QVolumeWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == this && e->type() == QEvent::WindowDeactivate) {
        hide();
        return true;
    }
    return QZVDialog::eventFilter(watched, e);
}

#include "moc_QVolumeWidget.cpp"
