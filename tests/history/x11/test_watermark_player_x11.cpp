// The watermark preview player on the real engine and a real display: a
// black canvas plays with a video laid over it full size, a seek refills
// both canvas tracks from the new time, and seeks and canvas changes may
// cross (also run under ThreadSanitizer).
#include "../player/PlayerTestBar.h"
#include "QWatermarkPlayWidget.h"
#include "QZVVideoShowWidget.h"
#include "ZvTestSupport.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <mutex>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Starts of every track refill, seen through a table over the real engine.
std::mutex g_prepareLock;
std::vector<std::pair<void*, int64_t>> g_prepared;

int watchedSeekPrepare(KXCodecTrackHandle t, const void* format, int64_t start, int64_t end, int extend)
{
    {
        std::lock_guard<std::mutex> lock(g_prepareLock);
        g_prepared.emplace_back(t, start);
    }
    return kxcodec_testing::realDispatch()->TrackSeekPrepare(t, format, start, end, extend);
}

bool refilledFrom(void* track, int64_t from)
{
    std::lock_guard<std::mutex> lock(g_prepareLock);
    for (const auto& p : g_prepared)
        if (p.first == track && p.second >= from)
            return true;
    return false;
}

// The picture area of the player as the X server shows it.
QImage grabPicture(QWatermarkPlayWidget& player, const QString& folder)
{
    const QString file = folder + "/grab.png";
    QFile::remove(file);
    const zvtest::RunResult r = zvtest::run("import", {"-window", QString::number(player.winId()), file}, 30000);
    if (r.exitCode != 0)
        return QImage();
    QBaseVideoWindow* window = player.VideoPreviewWgt();
    return QImage(file).copy(window->getVideoViewRect().translated(window->mapTo(&player, QPoint(0, 0))));
}

// Lit and of many colours: the test pattern, not the black canvas.
bool showsThePattern(const QImage& image)
{
    if (image.isNull())
        return false;
    int lit = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 6)
        for (int x = 0; x < image.width(); x += 6) {
            const QRgb p = image.pixel(x, y);
            colours.insert(p & 0xF0F0F0);
            if (qGray(p) > 40)
                ++lit;
        }
    return lit > 50 && colours.size() > 5;
}

}  // namespace

TEST(WatermarkPlayerOnScreen, CanvasPlaysWithTheVideoOverItAndRefillsOnSeek)
{
    ZV_REQUIRE_DISPLAY();
    if (!zvtest::haveProgram("import"))
        GTEST_SKIP() << "needs import";
    const QString video = zvtest::media("watermark-testsrc-2s.mp4",
                                        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "2"});
    ASSERT_FALSE(video.isEmpty());
    static KXCodecDispatch table = *kxcodec_testing::realDispatch();
    table.TrackSeekPrepare = &watchedSeekPrepare;
    kxcodec_testing::installDispatch(&table);
    QTemporaryDir dir;
    {
        PlayerTestBar bar;
        QWatermarkPlayWidget player(nullptr, false);
        player.setPlayControlWgt(&bar);
        player.resize(640, 400);
        player.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));

        QBaseMediaWKParam p;
        p.path = video;
        p.hasPicture = true;
        p.hasSound = true;
        p.duration = 2000000;
        player.setWkPlayFile(&p);
        ASSERT_NE(player.wkPlayer(), nullptr);
        EXPECT_EQ(player.playDuration(), 2000000);
        ASSERT_NE(player.getWatermarkObject(), nullptr);
        ASSERT_NE(player.getAudioBackgroundObject(), nullptr);

        player.OnPlay();
        QTRY_VERIFY_WITH_TIMEOUT(player.VideoPreviewWgt()->frameSize().width() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(showsThePattern(grabPicture(player, dir.path())), 20000);

        // A seek: the engine empties the tracks and the callback refills them from there.
        player.seekPlayerTime(1000000);
        QTRY_VERIFY_WITH_TIMEOUT(refilledFrom(player.videoTrack(), 960000), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(refilledFrom(player.audioTrack(), 960000), 20000);

        // Seeks refill on the engine's thread while the canvas changes here;
        // the player is then destroyed while it plays.
        for (int i = 0; i < 10; ++i) {
            player.seekPlayerTime(150000 * i);
            QMediaFormatInfo f = player.getMediaFormatInfo();
            f.background = QColor(20 * i, 0, 0);
            player.setMediaFormatInfo(f);
            QTest::qWait(30);
        }
        EXPECT_EQ(player.getMediaFormatInfo().background, QColor(180, 0, 0));
    }
    kxcodec_testing::restoreRealEngine();
}
