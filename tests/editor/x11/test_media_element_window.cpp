// The editor's video surface on a real display: the video element is placed
// at the aspect it is given, and a playing file shows moving pictures on screen.
#include "QMediaElementWindow.h"
#include "QZVVideoShowWidget.h"
#include "ZVPlayerManager.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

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
    // A loaded machine may start late: wait for a lit picture, then for a
    // different one at least 500 ms later.
    QImage first;
    QTRY_VERIFY_WITH_TIMEOUT(!mostlyBlack(first = screenshotOf(surface)), 20000);
    QImage second;
    QTest::qWait(500);
    QTRY_VERIFY_WITH_TIMEOUT((second = screenshotOf(surface)) != first, 20000);
    EXPECT_FALSE(mostlyBlack(second));
    manager.onStop();
}
