// Sound output through the test sound server.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QElapsedTimer>

#include <algorithm>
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

namespace {
int peakOfBlock(KXCodecPlayerHandle p) {
    KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
    int peak = -1;
    if (block) {
        const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
        const uint32_t n = KXCodec_WaveDataGetCount(block) * KXCodec_WaveDataGetChannels(block);
        peak = n ? int(*std::max_element(v, v + n)) : -1;
    }
    KXCodec_PlayerFreeAudioWaveData(p, block);
    return peak;
}
}  // namespace

TEST(KxPlayerSound, BackgroundSoundIsPlayedWithTheSource) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString silence = kxtest::mediaDir() + "/silence2.wav";
    const QString tone = kxtest::mediaDir() + "/bgtone.wav";
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "2", silence}).exitCode, 0);
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", tone}).exitCode, 0);
    const double peak = kxtest::peakOf(tone);
    ASSERT_GT(peak, 1000);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, silence.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    KXCodec_PlayerSetAudioBackgroundFile(p, tone.toUtf8().constData());
    KXCodec_PlayerSetAudioVolume(p, 0);  // the source's volume leaves the background alone
    KXCodec_PlayerPlay(p);
    // The sound server takes sound in bursts: wait for the next level block.
    auto nextPeak = [&]() {
        int got = -1;
        for (int i = 0; i < 50 && got < 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            got = peakOfBlock(p);
        }
        return got;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(nextPeak(), peak, peak * 0.05) << "the background file's own peak, resampled to the source's rate";
    KXCodec_PlayerSetMute(p, 1);
    int last = -1;
    for (int i = 0; i < 10 && last != 0; ++i) last = nextPeak();  // sound queued before the change comes first
    EXPECT_EQ(last, 0) << "muting silences the background too";
    KXCodec_PlayerRelease(p);
}
