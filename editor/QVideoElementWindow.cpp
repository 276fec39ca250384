/*
 * Passes video frames and reshape calls to whichever native view the container holds at the
 * moment. The container starts with a null view, so SetOpenGl() has to come before the first
 * frame; a frame that finds no matching view is dropped.
 */
#include "QVideoElementWindow.h"

#include "NSOpenGLVideoView.h"
#include "NSVideoView.h"

QVideoElementWindow::QVideoElementWindow(QWidget* parent)
    : QMacCocoaViewContainer(nullptr, parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setMouseTracking(true);
}

void QVideoElementWindow::SetOpenGl(bool b)
{
    m_bOpenGl = b;
    if (b)
        setCocoaView(new NSOpenGLVideoView());
    else
        setCocoaView(new NSVideoView());
}

void QVideoElementWindow::reshape()
{
    if (!m_bOpenGl)
        return;
    // The cast tests the view really installed, because m_bOpenGl is already true before
    // SetOpenGl() has created any view.
    if (auto* gl = qobject_cast<NSOpenGLVideoView*>(cocoaView()))
        gl->reshape();
}

void QVideoElementWindow::showImage(uchar* data, uint width, uint height, uint stride)
{
    char* bytes = reinterpret_cast<char*>(data);
    if (auto* gl = qobject_cast<NSOpenGLVideoView*>(cocoaView()))
        gl->showImage(bytes, int(width), int(height), int(stride));
    else if (auto* plain = qobject_cast<NSVideoView*>(cocoaView()))
        plain->showImage(bytes, int(width), int(height), int(stride));
}

void QVideoElementWindow::showYUVImage(uchar** planes, int width, int height, int* strides)
{
    // The plain view has no YUV display.
    if (auto* gl = qobject_cast<NSOpenGLVideoView*>(cocoaView()))
        gl->showYUVImage(reinterpret_cast<char**>(planes), width, height, strides);
}

#include "moc_QVideoElementWindow.cpp"
