#pragma once

#include "QZVVideoShowWidget.h"

// The editor's OpenGL video view: the kit's view under the host's names.
// Frames from any thread are copied at once and drawn on the GUI thread;
// while nine wait, further ones are dropped (answer false).
class NSOpenGLVideoView : public QZVVideoShowWidget
{
    Q_OBJECT
public:
    explicit NSOpenGLVideoView(QWidget* parent = nullptr);

    // A packed BGRA frame of height rows of stride bytes; null clears the view.
    bool showImage(char* data, int width, int height, int stride);
    // Planes and strides hold Y, U and V; null planes clear the view.
    bool showYUVImage(char** planes, int width, int height, int* strides);
    // The viewport follows the view's size.
    void reshape();
};
