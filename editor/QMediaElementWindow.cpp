/*
 * Shows video in a black frameless window and keeps the picture element centred at the video's
 * aspect ratio. setVideoElementSize stores the video size and does the fitting; resizes and window
 * state changes call it again with the stored size. Picture and repaint calls are forwarded to the
 * element, while the mouse goes to the window, which turns it into signals for clicks, moves and
 * full screen.
 */
#include "QMediaElementWindow.h"

#include "QZVVideoShowWidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

QMediaElementWindow::QMediaElementWindow(QWidget* parent)
    : ZVPreviewSurface(parent)
{
    // Creates m_videoElement, which the lines below use, so it has to come first.
    setupUi();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0, 255));
    setPalette(pal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMouseTracking(true);
    m_videoElement->setMouseTracking(true);
    // The view passes the mouse on to the window, which reports it.
    m_videoElement->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QMediaElementWindow::~QMediaElementWindow()
{
    // Before the view goes: no manager may hand it another picture.
    detachFromManagers();
}

void QMediaElementWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QMediaElementWindow"));
    resize(791, 521);
    m_videoElement = new QZVVideoShowWidget(this);
    m_videoElement->setObjectName(QStringLiteral("m_videoElement"));
    m_videoElement->setGeometry(QRect(40, 29, 711, 471));
    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

void QMediaElementWindow::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("QMediaElementWindow", "Form"));
}

void QMediaElementWindow::setVideoElementSize(int width, int height)
{
    // Returns before anything is stored, so an invalid size keeps the last good one.
    if (width <= 0 || height <= 0)
        return;
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    const int W = this->width();
    const int H = this->height();
    const float videoRatio = float(double(width) / height);
    // A window of height 0 gets ratio 0, which avoids the division and sends the video into the
    // width-bound branch.
    const float windowRatio = H > 0 ? float(double(W) / H) : 0.0f;
    int w = m_videoElement->width();
    int h = m_videoElement->height();
    // A 1920 x 1080 video in an 800 x 600 window is wider (1.78 against 1.33), so it gets 800 x
    // 450 at y = 75. A 1080 x 1920 one gets 337 x 600 at x = 231, its 337.5 cut down.
    if (videoRatio > windowRatio) {
        w = W;
        h = int(std::trunc(double(height * W) / width));
    } else {
        w = int(std::trunc(double(width * H) / height));
        h = H;
    }
    m_videoElement->setGeometry((W - w) / 2, (H - h) / 2, w, h);
    emit emitVideoElementSizeChange(m_videoElement->geometry());
}

QRect QMediaElementWindow::getVideoElementRect() const
{
    return m_videoElement->geometry();
}

void QMediaElementWindow::setVideoElementUpdatesEnabled(bool enable)
{
    m_videoElement->setUpdatesEnabled(enable);
}

void QMediaElementWindow::updateRepaint()
{
    m_videoElement->repaint();
}

void QMediaElementWindow::showImage(uchar* data, uint width, uint height, uint lineSize)
{
    m_videoElement->showImage(data, width, height, lineSize);
}

void QMediaElementWindow::showYUVImage(uchar** planes, int width, int height, int* lineSizes)
{
    m_videoElement->showYUVImage(planes, width, height, lineSizes);
}

WId QMediaElementWindow::getVideoElementWid()
{
    // winId makes Qt create a native window for the element if it has none yet.
    return m_videoElement->winId();
}

void QMediaElementWindow::setHiddenVideoElement(bool hidden)
{
    m_videoElement->setHidden(hidden);
}

void QMediaElementWindow::resetOpenGl()
{
    m_videoElement->reset();
}

void QMediaElementWindow::showNormal()
{
    // QWidget's method is not virtual, so this refit happens only when the call is made through
    // this class.
    QWidget::showNormal();
    setVideoElementSize(m_nVideoWidth, m_nVideoHeight);
}

void QMediaElementWindow::showFullScreen()
{
    QWidget::showFullScreen();
    setVideoElementSize(m_nVideoWidth, m_nVideoHeight);
}

void QMediaElementWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 255));
}

void QMediaElementWindow::resizeEvent(QResizeEvent* event)
{
    ZVPreviewSurface::resizeEvent(event);
    // A resized window keeps the element centred at the video's aspect.
    setVideoElementSize(m_nVideoWidth, m_nVideoHeight);
}

void QMediaElementWindow::mousePressEvent(QMouseEvent* event)
{
    emit emitMousePressEvent(event);
    // Global coordinates, so a window that moves along with the drag does not make the drag look
    // like a click.
    m_pressPos = event->globalPos();
}

void QMediaElementWindow::mouseReleaseEvent(QMouseEvent* event)
{
    emit emitMouseReleaseEvent(event);
    // A single pixel of movement rules out a click. A double click's second press does not reach
    // mousePressEvent, so its release at the same spot emits once more.
    if (event->globalPos() == m_pressPos)
        emit emitPlayOrPause();
}

void QMediaElementWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (isFullScreen())
        QWidget::showNormal();
    else
        QWidget::showFullScreen();
    setVideoElementSize(m_nVideoWidth, m_nVideoHeight);
    // Sent on entering and on leaving full screen alike; a receiver has to ask for the state.
    emit emitFullScreen();
}

void QMediaElementWindow::mouseMoveEvent(QMouseEvent* event)
{
    emit emitMouseMoveEvent(event);
    // True in the bottom strip: at height 1080, y = 1001 gives true and y = 1000 false. Outside
    // full screen nothing is emitted.
    if (isFullScreen())
        emit emitShowBtn(qRound(event->localPos().y()) > height() - 80);
}

#include "moc_QMediaElementWindow.cpp"
