// Sound output through the test sound server.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QElapsedTimer>

#include <thread>

TEST(KxPlayerSound, ToneLastsItsLengthAndShowsAsAStream) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString wav = kxtest::mediaDir() + "/tone2.wav";
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", wav}).exitCode, 0);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, wav.toUtf8().constData(), 0, 0, 0, 0), 1);
    QElapsedTimer t;
    t.start();
    KXCodec_PlayerPlay(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    qputenv("LC_ALL", "C");
    const QByteArray inputs = zvtest::run("pactl", {"list", "short", "sink-inputs"}).out;
    EXPECT_TRUE(inputs.contains("float32le")) << inputs.constData();
    const uint64_t midway = KXCodec_PlayerGetPlayTime(p);
    EXPECT_NEAR(double(midway), double(t.nsecsElapsed()) / 1000.0, 150000);
    while (KXCodec_PlayerIsCompleted(p) != 1 && t.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NEAR(double(t.elapsed()), 2000, 200);
    KXCodec_PlayerRelease(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(zvtest::run("pactl", {"list", "short", "sink-inputs"}).out.contains("float32le")) << "the stream ends with the player";
}

TEST(KxPlayerSound, DoubleSpeedHalvesThePlayingTime) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString wav = kxtest::mediaDir() + "/tone2s.wav";
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", wav}).exitCode, 0);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, wav.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerChangeSpeed(p, 200);
    QElapsedTimer t;
    t.start();
    KXCodec_PlayerPlay(p);
    while (KXCodec_PlayerIsCompleted(p) != 1 && t.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NEAR(double(t.elapsed()), 1000, 150);
    KXCodec_PlayerRelease(p);
}
