#include "ZvVideoDrawing.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <optional>

namespace {

struct DrawingState
{
    bool asked = false;
    QString renderer;
    std::optional<zvvideo::Drawing> forced;
};

DrawingState& drawingState()
{
    static DrawingState state;
    return state;
}

QString askRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QString();
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

namespace zvvideo {

bool isSoftwareRenderer(const QString& renderer)
{
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (renderer.contains(QLatin1String(cpu), Qt::CaseInsensitive))
            return true;
    return false;
}

QString openGLRenderer()
{
    DrawingState& s = drawingState();
    if (!s.asked) {
        s.asked = true;
        s.renderer = askRenderer();
    }
    return s.renderer;
}

Drawing videoDrawing()
{
    if (drawingState().forced)
        return *drawingState().forced;
    const QString renderer = openGLRenderer();
    return renderer.isEmpty() || isSoftwareRenderer(renderer) ? Drawing::Image : Drawing::OpenGL;
}

void setVideoDrawingForTesting(Drawing drawing)
{
    drawingState().forced = drawing;
}

void clearVideoDrawingForTesting()
{
    drawingState().forced.reset();
}

} // namespace zvvideo
