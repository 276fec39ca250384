#pragma once

#include <QString>

// How video views draw on this display. OpenGL that the CPU renders
// (llvmpipe, softpipe, swrast: no GPU under Xvfb, in many virtual machines and
// remote desktops) costs several times what painting a picture through the
// window's shared-memory backing store does, and one OpenGL child makes Qt
// compose its whole window through OpenGL for as long as the window lives.
namespace zvvideo {

enum class Drawing
{
    OpenGL, // a GPU renders OpenGL: the OpenGL frame view
    Image,  // a picture painted by the widget
};

// Asked of an OpenGL context once per process, on first use; GUI thread.
Drawing videoDrawing();
// The renderer string of that context; empty when none could be made.
QString openGLRenderer();
// Whether a renderer string names one that runs on the CPU.
bool isSoftwareRenderer(const QString& renderer);
// Tests: the answer to give from now on instead of the display's, and back.
void setVideoDrawingForTesting(Drawing drawing);
void clearVideoDrawingForTesting();

} // namespace zvvideo
