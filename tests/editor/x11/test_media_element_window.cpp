// The editor's video surface on a real display: the video element is placed
// at the aspect it is given, a playing file shows moving pictures on screen,
// and pictures handed over on a worker thread show as the server draws them.
#include "QMediaElementWindow.h"
#include "QZVVideoShowWidget.h"
#include "ZVPlayerManager.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

QImage screenshotOf(QWidget& w)
{
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
}

bool mostlyBlack(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (qGray(image.pixel(x, y)) > 40)
                ++lit;
    return lit < 20;
}

}  // namespace

TEST(MediaElementWindow, PlacesTheElementAndShowsPlayingPictures)
{
    if (!zvtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    const QString video = zvtest::media("v.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "10",
                                                  "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(video.isEmpty());
    QMediaElementWindow surface;
    surface.resize(800, 400);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    QSignalSpy sized(&surface, &ZVPreviewSurface::emitVideoElementSizeChange);
    surface.setVideoElementSize(4, 3);
    ASSERT_EQ(sized.size(), 1);
    EXPECT_EQ(surface.getVideoElementRect(), QRect(133, 0, 533, 400));
    surface.setVideoElementSize(0, 3);
    EXPECT_EQ(sized.size(), 1) << "a size of 0 is ignored";

    ZVPlayerManager manager;
    manager.setMediaPreviewWindow(&surface);
    ASSERT_TRUE(manager.setPlayFile(video, 320, 240, 3));
    manager.onPlay();
    // A loaded machine may start late: wait for a lit picture, then for it to move.
    QImage first;
    QTRY_VERIFY_WITH_TIMEOUT(!mostlyBlack(first = screenshotOf(surface)), 20000);
    QImage second;
    // Playing: the picture changes, then changes again (not one late repaint).
    QImage between;
    QTRY_VERIFY_WITH_TIMEOUT((between = screenshotOf(surface)) != first, 20000);
    QTRY_VERIFY_WITH_TIMEOUT((second = screenshotOf(surface)) != between && second != first, 20000);
    EXPECT_FALSE(mostlyBlack(second));
    manager.onStop();
}

namespace {

// The colour of one pixel of a window as the X server shows it.
QColor surfaceServerPixel(QWidget& w, QPoint at, const QString& folder)
{
    const QString file = folder + "/surface.png";
    QFile::remove(file);
    if (zvtest::run("import", {"-window", QString::number(w.winId()), file}, 30000).exitCode != 0)
        return QColor();
    const zvtest::RunResult r = zvtest::run(
        "convert", {file, "-crop", QString("1x1+%1+%2").arg(at.x()).arg(at.y()), "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"},
        30000);
    const QStringList parts = QString::fromUtf8(r.out).trimmed().split(',');
    if (r.exitCode != 0 || parts.size() != 3)
        return QColor();
    return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

}  // namespace

TEST(MediaElementWindow, RedFramesFromAWorkerShowAtTheCentre)
{
    if (!zvtest::haveDisplay())
        GTEST_SKIP() << "needs a display";
    if (!zvtest::haveProgram("import") || !zvtest::haveProgram("convert"))
        GTEST_SKIP() << "needs import and convert";
    QTemporaryDir dir;
    QMediaElementWindow surface;
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    if (!surface.videoElement()->isValid())
        GTEST_SKIP() << "no OpenGL context can be made on this display";
    surface.setVideoElementSize(320, 240);

    std::vector<uchar> red(size_t(320) * 240 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i + 2] = 255;  // B, G, R, A in memory
        red[i + 3] = 255;
    }
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            surface.showImage(red.data(), 320, 240, 320 * 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    const QPoint centre(surface.width() / 2, surface.height() / 2);
    QColor seen;
    const bool red_shown = QTest::qWaitFor(
        [&] {
            seen = surfaceServerPixel(surface, centre, dir.path());
            return seen.red() > 200 && seen.green() < 50 && seen.blue() < 50;
        },
        20000);
    stop = true;
    worker.join();
    EXPECT_TRUE(red_shown) << "centre pixel " << seen.name().toStdString();
}
