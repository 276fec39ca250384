// The OpenGL video view on a real X display (Mesa), checked in screenshots.
#include "QZVVideoShowWidget.h"
#include "ZvTestSupport.h"
#include "ZvVideoDrawing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <thread>

namespace {

QByteArray makeRaw(QTemporaryDir& dir, const QString& size, const QString& pixFmt, const QString& colour = "red")
{
    const QString out = dir.filePath(size + pixFmt + colour + ".raw");
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size,
                                    "-frames:v", "1", "-pix_fmt", pixFmt, "-f", "rawvideo", out});
    EXPECT_EQ(0, r.exitCode) << r.err.constData();
    return zvtest::readBytes(out);
}

// The colour at the view's centre in a screenshot of the whole X screen.
bool nearX11VideoView(QColor a, QColor b, int tol = 24)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

// The colour at the view's centre on the screen, once it is the expected one
// (a loaded machine may take a while to draw), or as it is after 20 s.
QColor screenCentre(QWidget& w, QTemporaryDir& dir, QColor expect, int tol = 24)
{
    const QString shot = dir.filePath("shot.png");
    QElapsedTimer waited;
    waited.start();
    QColor c;
    do {
        zvtest::pumpEvents(100);
        auto r = zvtest::run("import", {"-window", "root", shot});
        EXPECT_EQ(0, r.exitCode) << r.err.constData();
        c = QImage(shot).pixelColor(w.mapToGlobal(QPoint(w.width() / 2, w.height() / 2)));
    } while (!nearX11VideoView(expect, c, tol) && waited.elapsed() < 20000);
    return c;
}

struct Yuv
{
    QByteArray data;
    int w, h;
    unsigned char* planes[3];
    int lines[3];
    Yuv(QByteArray raw, int width, int height) : data(std::move(raw)), w(width), h(height)
    {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        auto* base = reinterpret_cast<unsigned char*>(data.data());
        planes[0] = base;
        planes[1] = base + w * h;
        planes[2] = base + w * h + cw * ch;
        lines[0] = w;
        lines[1] = lines[2] = cw;
    }
};

class VideoViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display";
        if (!zvtest::haveProgram("ffmpeg") || !zvtest::haveProgram("import"))
            GTEST_SKIP() << "needs ffmpeg and ImageMagick";
    }
    void showView(QZVVideoShowWidget& v, QPoint at = QPoint(100, 100))
    {
        v.setWindowFlags(Qt::FramelessWindowHint);
        v.resize(160, 120);
        v.move(at);
        v.show();
        ZV_WAIT_TRUE(v.isValid()); // an OpenGL context
        zvtest::pumpEvents(100);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(VideoViewTest, RedYuvAndBgraFramesShowRed)
{
    QZVVideoShowWidget view;
    view.setBackgroundColor(Qt::blue);
    showView(view);
    EXPECT_TRUE(nearX11VideoView(Qt::blue, screenCentre(view, dir, Qt::blue))) << "background before any frame";

    Yuv yuv(makeRaw(dir, "64x48", "yuv420p"), 64, 48);
    ASSERT_EQ(64 * 48 * 3 / 2, yuv.data.size());
    view.showYUVImage(yuv.planes, yuv.w, yuv.h, yuv.lines);
    QColor c = screenCentre(view, dir, Qt::red);
    EXPECT_TRUE(nearX11VideoView(Qt::red, c)) << c.name().toStdString();
    EXPECT_EQ(QSize(64, 48), view.frameSize());
    EXPECT_EQ(0, view.pendingFrames());

    // A clearing frame shows the background again.
    view.showYUVImage(nullptr, 0, 0, nullptr);
    EXPECT_TRUE(nearX11VideoView(Qt::blue, screenCentre(view, dir, Qt::blue)));

    // BGRA on a view that showed YUV: reset first.
    view.reset();
    QByteArray bgra = makeRaw(dir, "64x48", "bgra");
    ASSERT_EQ(64 * 48 * 4, bgra.size());
    view.showImage(reinterpret_cast<unsigned char*>(bgra.data()), 64, 48, 256);
    c = screenCentre(view, dir, Qt::red);
    EXPECT_TRUE(nearX11VideoView(Qt::red, c)) << c.name().toStdString();

    // Once BGRA was shown, YUV shows only after reset().
    Yuv green(makeRaw(dir, "64x48", "yuv420p", "lime"), 64, 48);
    view.showYUVImage(green.planes, green.w, green.h, green.lines);
    zvtest::pumpEvents(300); // time to show what it must not
    EXPECT_TRUE(nearX11VideoView(Qt::red, screenCentre(view, dir, Qt::red)));
    view.reset();
    view.showYUVImage(green.planes, green.w, green.h, green.lines);
    c = screenCentre(view, dir, Qt::green, 40);
    EXPECT_TRUE(nearX11VideoView(Qt::green, c, 40)) << c.name().toStdString();
}

TEST_F(VideoViewTest, OddHeightAndTextureSizes)
{
    QZVVideoShowWidget view;
    showView(view, QPoint(300, 100));
    // A 47-row picture: the planes of a 48-row frame, which hold 24 chroma rows.
    Yuv odd(makeRaw(dir, "64x48", "yuv420p"), 64, 48);
    view.showYUVImage(odd.planes, 64, 47, odd.lines);
    QColor c = screenCentre(view, dir, Qt::red);
    EXPECT_TRUE(nearX11VideoView(Qt::red, c)) << c.name().toStdString();
    EXPECT_EQ(QSize(128, 128), view.textureSize());

    view.reset();
    QByteArray big(5120 * 720, char(0));
    view.showImage(reinterpret_cast<unsigned char*>(big.data()), 1280, 720, 5120);
    zvtest::pumpEvents(100);
    EXPECT_EQ(QSize(2048, 1024), view.textureSize());
    EXPECT_FLOAT_EQ(0.625f, float(view.textureScale().width()));
    EXPECT_FLOAT_EQ(0.703125f, float(view.textureScale().height()));

    view.reset();
    QByteArray y(1920 * 1080, char(16)), u(960 * 540, char(128)), v(960 * 540, char(128));
    unsigned char* planes[3] = {reinterpret_cast<unsigned char*>(y.data()), reinterpret_cast<unsigned char*>(u.data()),
                                reinterpret_cast<unsigned char*>(v.data())};
    int lines[3] = {1920, 960, 960};
    view.showYUVImage(planes, 1920, 1080, lines);
    zvtest::pumpEvents(100);
    EXPECT_EQ(QSize(2048, 2048), view.textureSize());
}

TEST_F(VideoViewTest, BadFramesAreDroppedNotRead)
{
    QZVVideoShowWidget view;
    showView(view, QPoint(500, 100));
    QByteArray small(16, char(0));
    auto* p = reinterpret_cast<unsigned char*>(small.data());
    view.showImage(p, 0, 10, 40);           // no width
    view.showImage(p, 10, 10, 39);          // line shorter than the width
    view.showImage(p, 100000, 100000, 400000); // absurd size
    unsigned char* planes[3] = {p, p, nullptr};
    int lines[3] = {4, 2, 2};
    view.showYUVImage(planes, 4, 4, lines); // missing plane
    unsigned char* full[3] = {p, p, p};
    int shortLines[3] = {4, 1, 2};
    view.showYUVImage(full, 4, 4, shortLines); // chroma line too short
    int negative[3] = {-4, 2, 2};
    view.showYUVImage(full, 4, 4, negative);
    EXPECT_EQ(0, view.pendingFrames());
    zvtest::pumpEvents(100);
    EXPECT_EQ(QSize(0, 0), view.frameSize());
}

TEST_F(VideoViewTest, TenFramesFromAWorkerDropTheTenth)
{
    QZVVideoShowWidget view;
    showView(view, QPoint(700, 100));
    Yuv yuv(makeRaw(dir, "64x48", "yuv420p"), 64, 48);
    testing::internal::CaptureStdout();
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i)
            view.showYUVImage(yuv.planes, yuv.w, yuv.h, yuv.lines);
    });
    worker.join();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("showYUVImage too slow...\n", out);
    EXPECT_EQ(9, view.pendingFrames());
    QColor c = screenCentre(view, dir, Qt::red);
    EXPECT_EQ(0, view.pendingFrames());
    EXPECT_TRUE(nearX11VideoView(Qt::red, c)) << c.name().toStdString();
}

// Frames pushed before the view has a GL context are released, not kept.
TEST(VideoViewOffscreen, FramesWithoutContextAreReleased)
{
    QZVVideoShowWidget view;
    QByteArray px(64 * 4 * 2, char(0));
    view.showImage(reinterpret_cast<unsigned char*>(px.data()), 64, 2, 256);
    view.showImage(nullptr, 0, 0, 0);
    EXPECT_EQ(0, view.pendingFrames()); // same thread: uploaded (or released) at once
    EXPECT_EQ(QSize(0, 0), view.frameSize());
}

namespace {

bool glDriverLoaded()
{
    const QByteArray maps = zvtest::readBytes("/proc/self/maps");
    return maps.contains("_dri.so") || maps.contains("libLLVM");
}

QString rendererOfAContextHere()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create())
        return QString();
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QString();
    const QString name = QString::fromLatin1(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return name;
}

} // namespace

// Which renderer draws is asked of the probe program beside the binary, so the
// driver (for llvmpipe, LLVM: about 50 MB resident) never enters the asking
// process. Checked in a fresh process of this binary, where nothing has loaded
// a driver before; the answer is the one a context made here gives.
TEST(VideoDrawing, RendererIsAskedWithoutLoadingTheDriverHere)
{
    ZV_REQUIRE_DISPLAY();
    if (qEnvironmentVariableIsSet("ZV_RENDERER_CHILD")) {
        ASSERT_FALSE(glDriverLoaded()) << "a driver was loaded before the question";
        const QString renderer = zvvideo::openGLRenderer();
        EXPECT_FALSE(renderer.isEmpty());
        EXPECT_FALSE(glDriverLoaded()) << "asking loaded the driver";
        std::printf("renderer: %s\n", qPrintable(renderer));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_RENDERER_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=VideoDrawing.RendererIsAskedWithoutLoadingTheDriverHere"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out + child.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression("renderer: ([^\\n]*)\\n").match(out);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(out);
    EXPECT_EQ(m.captured(1), rendererOfAContextHere());
}
