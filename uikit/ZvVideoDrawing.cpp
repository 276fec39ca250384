#include "ZvVideoDrawing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>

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

QString askRendererHere()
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

// Asked of the probe program beside the application: a context made here would
// load the driver for good (for llvmpipe, LLVM: about 50 MB resident from the
// first History on), only to learn that pictures are painted without it.
QString askRenderer()
{
    const QString probe = QCoreApplication::applicationDirPath() + "/zv-glprobe";
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QFileInfo(probe).isExecutable())
        return askRendererHere();
    QProcess p;
    p.start(probe, {}, QIODevice::ReadOnly);
    if (!p.waitForFinished(5000)) {
        // A driver that hangs draws nothing either.
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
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
