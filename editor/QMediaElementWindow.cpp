#include "QMediaElementWindow.h"

#include "QZVVideoShowWidget.h"

#include <QMouseEvent>

QMediaElementWindow::QMediaElementWindow(QWidget* parent)
    : ZVPreviewSurface(parent)
    , m_view(new QZVVideoShowWidget(this))
{
    // The view passes the mouse on to the surface, which reports it.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    placeElement();
}

QMediaElementWindow::~QMediaElementWindow()
{
    // Before the view goes: no manager may hand it another picture.
    detachFromManagers();
}

void QMediaElementWindow::setVideoElementSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_aspectWidth = width;
    m_aspectHeight = height;
    placeElement();
    emit emitVideoElementSizeChange(m_view->geometry());
}

QRect QMediaElementWindow::getVideoElementRect() const
{
    return m_view->geometry();
}

void QMediaElementWindow::setVideoElementUpdatesEnabled(bool enable)
{
    m_view->setUpdatesEnabled(enable);
}

void QMediaElementWindow::updateRepaint()
{
    m_view->repaint();
}

void QMediaElementWindow::showImage(uchar* data, uint width, uint height, uint lineSize)
{
    m_view->showImage(data, width, height, lineSize);
}

void QMediaElementWindow::showYUVImage(uchar** planes, int width, int height, int* lineSizes)
{
    m_view->showYUVImage(planes, width, height, lineSizes);
}

void QMediaElementWindow::placeElement()
{
    const QSize area = size();
    if (m_aspectWidth <= 0 || m_aspectHeight <= 0) {
        m_view->setGeometry(rect());
        return;
    }
    QSize fitted(m_aspectWidth, m_aspectHeight);
    fitted.scale(area, Qt::KeepAspectRatio);
    m_view->setGeometry(QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted));
}

void QMediaElementWindow::resizeEvent(QResizeEvent* event)
{
    ZVPreviewSurface::resizeEvent(event);
    placeElement();
}

void QMediaElementWindow::mousePressEvent(QMouseEvent* event)
{
    emit emitMousePressEvent(event);
}

void QMediaElementWindow::mouseMoveEvent(QMouseEvent* event)
{
    emit emitMouseMoveEvent(event);
}

void QMediaElementWindow::mouseReleaseEvent(QMouseEvent* event)
{
    emit emitMouseReleaseEvent(event);
}
