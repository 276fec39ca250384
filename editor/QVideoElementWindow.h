#pragma once

#include "QMacCocoaViewContainer.h"

// A container of one native video view: the OpenGL view, or the plain view,
// which shows packed pictures only (a YUV frame is not shown with it).
class QVideoElementWindow : public QMacCocoaViewContainer
{
    Q_OBJECT
public:
    explicit QVideoElementWindow(QWidget* parent = nullptr);

    // Replaces the view by a new one of the chosen kind.
    void SetOpenGl(bool b);
    bool isOpenGl() const { return m_bOpenGl; }
    void reshape();
    // Any thread: the view copies the frame before the call returns.
    void showImage(uchar* data, uint width, uint height, uint stride);
    void showYUVImage(uchar** planes, int width, int height, int* strides);

private:
    bool m_bOpenGl = true;
};
