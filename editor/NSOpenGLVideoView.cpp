/*
 * Adapts signed sizes and char pointers to the base video widget and sets the OpenGL viewport to
 * the widget's size.
 */
#include "NSOpenGLVideoView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

NSOpenGLVideoView::NSOpenGLVideoView(QWidget* parent) : QZVVideoShowWidget(parent) {}

bool NSOpenGLVideoView::showImage(char* data, int width, int height, int stride)
{
    if (!data)
        return QZVVideoShowWidget::showImage(nullptr, 0, 0, 0);
    // Tested before the casts, which would turn -1 into 4294967295.
    if (width <= 0 || height <= 0 || stride <= 0)
        return false;
    return QZVVideoShowWidget::showImage(reinterpret_cast<unsigned char*>(data), unsigned(width), unsigned(height),
                                         unsigned(stride));
}

bool NSOpenGLVideoView::showYUVImage(char** planes, int width, int height, int* strides)
{
    return QZVVideoShowWidget::showYUVImage(reinterpret_cast<unsigned char**>(planes), width, height, strides);
}

void NSOpenGLVideoView::reshape()
{
    // There is no context until the widget has been initialized, and glViewport needs it to be
    // current.
    if (!context() || !isValid())
        return;
    makeCurrent();
    context()->functions()->glViewport(0, 0, int(width()), int(height()));
    doneCurrent();
}

#include "moc_NSOpenGLVideoView.cpp"
