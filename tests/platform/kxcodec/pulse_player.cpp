// Sound output through the test sound server.
#include "KxTestMedia.h"
#include "PulseVirtualDevice.h"
#include "ZvSoundPattern.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

// Wall-clock checks here only bound from below (sound played through a server
// cannot end early) or compare two runs made under the same load; a loaded
// machine only makes playing slower.
QString tone2s() {
    return kxtest::media("tone2.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
}

bool waitForSound(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    // What was seen once counts: a look again may find a measure that moves (how
    // far ahead a sink renders) on the other side of its mark.
    while (t.elapsed() < 20000) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

struct Played {
    qint64 fromPlay = 0;   // wall time from the play call: the sound cannot end sooner
    qint64 fromClock = 0;  // from the moment the player's clock runs, plus the media before it
};

Played playToTheEnd(const QString& file, int speed) {
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    EXPECT_EQ(KXCodec_PlayerOpenFile(p, file.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerChangeSpeed(p, speed);
    QElapsedTimer sincePlay;
    sincePlay.start();
    KXCodec_PlayerPlay(p);
    // Before the clock runs the stream opens and a speed other than the file's own
    // loads the filter library, long on a starved machine: what two speeds are
    // compared by starts when the clock does.
    uint64_t startUs = 0;
    EXPECT_TRUE(waitForSound([&] { return (startUs = KXCodec_PlayerGetPlayTime(p)) > 0; }));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(waitForSound([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    Played played;
    played.fromClock = t.elapsed() + qint64(startUs / 10 / uint64_t(speed));
    played.fromPlay = sincePlay.elapsed();
    KXCodec_PlayerRelease(p);
    return played;
}

}  // namespace

TEST(KxPlayerSound, ToneLastsItsLengthAndShowsAsAStream) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString wav = tone2s();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, wav.toUtf8().constData(), 0, 0, 0, 0), 1);
    QElapsedTimer t;
    t.start();
    KXCodec_PlayerPlay(p);
    // This process's streams: other suites may play on the same server meanwhile.
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(waitForSound([&] { return !zvtest::pulseStreamsOf(self, "sink-inputs").isEmpty(); }));
    const uint64_t midway = KXCodec_PlayerGetPlayTime(p);
    EXPECT_LE(double(midway), double(t.nsecsElapsed()) / 1000.0 + 20000) << "the clock does not run ahead of the sound";
    EXPECT_TRUE(waitForSound([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    EXPECT_GE(t.elapsed(), 1900) << "two seconds of sound take two seconds";
    KXCodec_PlayerRelease(p);
    EXPECT_TRUE(waitForSound([&] { return zvtest::pulseStreamsOf(self, "sink-inputs").isEmpty(); }))
        << "the stream ends with the player";
}

TEST(KxPlayerSound, DoubleSpeedHalvesThePlayingTime) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const Played normal = playToTheEnd(tone2s(), 100);
    const Played twice = playToTheEnd(tone2s(), 200);
    EXPECT_GE(twice.fromPlay, 900) << "still played through the server";
    EXPECT_LT(double(twice.fromClock), normal.fromClock * 0.75) << "normal " << normal.fromClock << " ms";
}

namespace {

// This process's playback stream on the sound server (none: empty values).
zvtest::PulseStream ownStream() {
    return zvtest::pulseStreamsOf(QCoreApplication::applicationPid(), "sink-inputs").value(0);
}

// The monitor source of the sink with that index.
QString monitorOf(const QString& sinkIndex) {
    for (const QString& l : QString::fromUtf8(zvtest::run("pactl", {"list", "short", "sinks"}).out).split('\n'))
        if (l.section('\t', 0, 0) == sinkIndex) return l.section('\t', 1, 1) + ".monitor";
    return QString();
}

// Plays `file` to its end, paused once for a moment at `pauseAtUs` (0: never), while
// the sink it plays into is recorded; returns the seconds of sound heard there. The
// stream is corked whenever the player does not play.
double heardSeconds(const QString& file, uint64_t pauseAtUs) {
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    EXPECT_EQ(KXCodec_PlayerOpenFile(p, file.toUtf8().constData(), 0, 0, 0, 0), 1);
    EXPECT_EQ(ownStream().corked, "yes") << "loaded, not playing";
    const QString monitor = monitorOf(ownStream().device);
    EXPECT_FALSE(monitor.isEmpty());
    QTemporaryDir dir;
    QProcess rec;
    rec.setStandardOutputFile(dir.filePath("heard.raw"));
    rec.start("parec", {"--raw", "--format=s16le", "--rate=8000", "--channels=1", "--latency-msec=20", "-d", monitor});
    EXPECT_TRUE(rec.waitForStarted(5000));
    EXPECT_TRUE(waitForSound([&] { return zvtest::run("pactl", {"list", "short", "source-outputs"}).out.contains("s16le 1ch 8000Hz"); }));
    KXCodec_PlayerPlay(p);
    EXPECT_TRUE(waitForSound([&] { return ownStream().corked == "no"; })) << "playing";
    if (pauseAtUs) {
        EXPECT_TRUE(waitForSound([&] { return KXCodec_PlayerGetPlayTime(p) >= pauseAtUs; }));
        KXCodec_PlayerPause(p);
        EXPECT_TRUE(waitForSound([&] { return ownStream().corked == "yes"; })) << "paused";
        KXCodec_PlayerPlay(p);
        EXPECT_TRUE(waitForSound([&] { return ownStream().corked == "no"; })) << "playing again";
    }
    EXPECT_TRUE(waitForSound([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    EXPECT_TRUE(waitForSound([&] { return ownStream().corked == "yes"; })) << "at the end";
    rec.terminate();
    rec.waitForFinished(5000);
    KXCodec_PlayerRelease(p);
    QFile raw(dir.filePath("heard.raw"));
    if (!raw.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = raw.readAll();
    const auto* v = reinterpret_cast<const int16_t*>(bytes.constData());
    const int n = bytes.size() / 2, window = 80;  // 10 ms
    int loud = 0;
    for (int at = 0; at + window <= n; at += window) {
        int peak = 0;
        for (int i = at; i < at + window; ++i) peak = std::max(peak, std::abs(int(v[i])));
        loud += peak > 1000 ? 1 : 0;
    }
    return loud * 0.01;
}

}  // namespace

// A loaded, paused or finished player's stream is corked: the server and the output
// behind it rest. A pause keeps what the server holds and the resume plays it: as
// much of the tone is heard as when it plays straight through (judged against that
// run, made under the same load).
TEST(KxPlayerSound, StreamIsCorkedUnlessPlayingAndAPauseLosesNoSound) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    ZV_REQUIRE_PROGRAM("parec");
    const double straight = heardSeconds(tone2s(), 0);
    EXPECT_GT(straight, 1.5);
    const double paused = heardSeconds(tone2s(), 700000);
    EXPECT_NEAR(paused, straight, 0.1);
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
    const QString silence = kxtest::media("silence2.wav", {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "2"});
    const QString tone = kxtest::media("bgtone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2"});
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
        for (int i = 0; i < 500 && got < 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            got = peakOfBlock(p);
        }
        return got;
    };
    EXPECT_NEAR(nextPeak(), peak, peak * 0.05) << "the background file's own peak, resampled to the source's rate";
    KXCodec_PlayerSetMute(p, 1);
    int last = -1;
    for (int i = 0; i < 10 && last != 0; ++i) last = nextPeak();  // sound queued before the change comes first
    EXPECT_EQ(last, 0) << "muting silences the background too";
    KXCodec_PlayerRelease(p);
}

namespace {

// A canvas: 2 s of small pictures and a sound track of only two short silent blocks.
void pushCanvasTracks(KXCodecTrackHandle video, KXCodecTrackHandle audio) {
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, 30);
    KXCodec_FrameSetVideoSize(f, 32, 18);
    std::vector<uint8_t> pixels(32 * 18 * 4, 128);
    for (int64_t t = 0; t < 2000000; t += 40000) {
        KXCodec_FrameSetVideoData(f, 0, pixels.data(), 32 * 4);
        KXCodec_FrameSetTime(f, t);
        KXCodec_TrackPushFrame(video, f);
    }
    KXCodec_FrameSetVideoData(f, 0, nullptr, 0);
    KXCodec_TrackPushFrame(video, f);
    KXCodec_FrameRelease(f);

    KXCodec_TrackSetSampleRate(audio, 48000);
    KXCodec_TrackSetChannels(audio, 2);
    std::vector<int16_t> quiet(2 * 1024, 0);
    f = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleFormat(f, 1);
    KXCodec_FrameSetSampleRate(f, 48000);
    KXCodec_FrameSetChannels(f, 2);
    for (int i = 0; i < 2; ++i) {
        KXCodec_FrameSetAudioData(f, quiet.data(), 1024);
        KXCodec_FrameSetTime(f, i * 1024 * 1000000 / 48000);
        KXCodec_TrackPushFrame(audio, f);
    }
    KXCodec_FrameSetAudioData(f, nullptr, 0);
    KXCodec_TrackPushFrame(audio, f);
    KXCodec_FrameRelease(f);
}

}  // namespace

TEST(KxPlayerSound, BackgroundSoundPlaysOnWhereTheCanvasSoundEnds) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString tone = kxtest::media("bgtone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2"});
    const double peak = kxtest::peakOf(tone);
    ASSERT_GT(peak, 1000);
    KXCodecTrackHandle video = KXCodec_TrackCreate(1);
    KXCodecTrackHandle audio = KXCodec_TrackCreate(2);
    pushCanvasTracks(video, audio);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-10241);
    ASSERT_EQ(KXCodec_PlayerOpenTracks(p, video, audio, nullptr, 0, 0, 0, 0), 1);
    KXCodec_TrackRelease(video);
    KXCodec_TrackRelease(audio);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    KXCodec_PlayerSetAudioBackgroundFile(p, tone.toUtf8().constData());
    KXCodec_PlayerPlay(p);
    // The canvas's own sound lasts 43 ms, the tone 1 s: only sound presented in between counts.
    int best = -1;
    EXPECT_TRUE(waitForSound([&] {
        KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
        if (block) {
            uint64_t at = 0;
            for (int i = 0; i < 8; ++i) at |= uint64_t(block[16 + i]) << (8 * i);
            const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
            const uint32_t n = KXCodec_WaveDataGetCount(block) * KXCodec_WaveDataGetChannels(block);
            if (at >= 50000 && at < 900000 && n) best = std::max(best, int(*std::max_element(v, v + n)));
        }
        KXCodec_PlayerFreeAudioWaveData(p, block);
        return best >= peak * 0.95 || KXCodec_PlayerIsCompleted(p) == 1;
    }));
    EXPECT_NEAR(best, peak, peak * 0.05) << "the background file's own peak over the silent canvas";
    KXCodec_PlayerRelease(p);
}

// The filter library (some forty libraries of its own) is opened when the
// equaliser or another tempo is first wanted, on a thread of its own: the sound
// thread writing to the server must never wait for it. In a process of its own,
// where nothing opened the library before.
TEST(KxPlayerSound, TheFilterLibraryIsNotOpenedOnTheSoundThread) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString wav = tone2s();
    if (qEnvironmentVariableIsSet("ZV_FILTER_CHILD")) {
        ASSERT_EQ(kxcodec_testing::filterLibraryOpenedOn(), "") << "opened before the test";
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
        ASSERT_EQ(KXCodec_PlayerOpenFile(p, wav.toUtf8().constData(), 0, 0, 0, 0), 1);
        const double freqs[] = {440}, gains[] = {-12};
        KXCodec_PlayerSetAudioEqualize(p, freqs, gains, 1);
        KXCodec_PlayerPlay(p);
        EXPECT_TRUE(waitForSound([&] { return !kxcodec_testing::filterLibraryOpenedOn().empty(); }));
        std::printf("opened on: %s\n", kxcodec_testing::filterLibraryOpenedOn().c_str());
        KXCodec_PlayerRelease(p);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_FILTER_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KxPlayerSound.TheFilterLibraryIsNotOpenedOnTheSoundThread"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains("opened on: kx-filters\n")) << qPrintable(out);
}

namespace {

// Runs one case of a test in a process of its own, where nothing opened the filter
// library before; `childCase` is set in its environment. Returns its output.
QString runFilterChild(const char* test, const char* childCase, int* exitCode) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_FILTER_CASE", childCase);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KxPlayerSound.") + test});
    const bool finished = child.waitForFinished(60000);
    if (!finished) child.kill(), child.waitForFinished(5000);
    *exitCode = finished ? child.exitCode() : -1;
    return QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
}

}  // namespace

// The equaliser and another tempo are heard from the first sound, however long the
// filter library takes to come in (delayed here, as on a loaded machine): playback
// waits for it, its clock standing, and then plays every block filtered.
TEST(KxPlayerSound, EqualiserAndTempoApplyFromTheFirstSound) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    const QString tone = kxtest::media("tone1k4.wav", {"-f", "lavfi", "-i", "sine=frequency=1000:duration=4", "-ac", "2"});
    const QByteArray childCase = qgetenv("ZV_FILTER_CASE");
    if (!childCase.isEmpty()) {
        ASSERT_EQ(kxcodec_testing::filterLibraryOpenedOn(), "") << "opened before the test";
        kxcodec_testing::delayFilterLibrary(600);
        const bool equalise = childCase.startsWith("equaliser");
        kxcodec_testing::setNoSoundOutput(childCase.endsWith("without-output"));
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
        ASSERT_EQ(KXCodec_PlayerOpenFile(p, tone.toUtf8().constData(), 0, 0, 0, 0), 1);
        KXCodec_PlayerEnableAudioWaveData(p, 1);
        const double freqs[] = {1000}, gains[] = {-20};
        if (equalise) KXCodec_PlayerSetAudioEqualize(p, freqs, gains, 1);
        else KXCodec_PlayerChangeSpeed(p, 200);
        KXCodec_PlayerPlay(p);
        uint64_t ranWithout = 0;  // the clock while the library was not in
        int loudest = 0, values = 0;
        EXPECT_TRUE(waitForSound([&] {
            const uint64_t at = KXCodec_PlayerGetPlayTime(p);
            if (kxcodec_testing::filterLibraryOpenedOn().empty()) ranWithout = std::max(ranWithout, at);
            if (KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1)) {
                uint64_t from = 0;
                for (int i = 0; i < 8; ++i) from |= uint64_t(block[16 + i]) << (8 * i);
                uint32_t rate = 0;
                std::memcpy(&rate, block + 28, 4);
                const uint32_t count = KXCodec_WaveDataGetCount(block);
                const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
                // A sample value each, of the tone's steady part: the equaliser rings as it
                // starts (20 ms) and when the tone ends (the sound runs ahead of the clock).
                for (uint32_t c = 0; c < KXCodec_WaveDataGetChannels(block); ++c)
                    for (uint32_t i = 0; i < count; ++i)
                        if (const uint64_t at = from + uint64_t(i) * 1000000 / std::max(1u, rate); at >= 20000 && at < 3000000) {
                            loudest = std::max(loudest, int(v[c * count + i]));
                            ++values;
                        }
                KXCodec_PlayerFreeAudioWaveData(p, block);
            }
            return at >= 2000000 || KXCodec_PlayerIsCompleted(p) == 1;
        }));
        KXCodec_PlayerRelease(p);
        EXPECT_EQ(ranWithout, 0u) << "the clock ran before the filters were in";
        if (equalise) {
            const double peak = kxtest::peakOf(tone);
            EXPECT_GT(values, 44100) << "half a second of sound presented";
            EXPECT_LT(loudest, peak * 0.316) << "no sound louder than -10 dB of the tone's " << peak;
        }
        return;
    }
    for (const char* c : {"equaliser", "equaliser-without-output", "tempo"}) {
        int exitCode = 0;
        const QString out = runFilterChild("EqualiserAndTempoApplyFromTheFirstSound", c, &exitCode);
        EXPECT_EQ(exitCode, 0) << c << "\n" << qPrintable(out);
    }
}

namespace {

// The state column of a sink on the test server ("RUNNING", "IDLE", "SUSPENDED").
QString stateOfSink(const QString& sink) {
    for (const QString& l : QString::fromUtf8(zvtest::run("pactl", {"list", "short", "sinks"}).out).split('\n'))
        if (l.section('\t', 1, 1) == sink) return l.section('\t', 4, 4).trimmed();
    return QString();
}

}  // namespace

// While the program runs, the system-sound device is the default output and History
// plays into it (here its stream is moved there: other suites' streams stay where
// they are). A play that starts while the device rests waits for it (the picture
// and the clock with it) and is heard whole, also where the device takes a moment:
// here the real output had rendered a second or more ahead, and the device waits
// until it reads at the loopback's pace. (A recorder of a sink's monitor misses the
// first 20 ms of a new stream on it.)
TEST(KxPlayerSound, PlayStartingWhileTheDeviceRestsIsHeardWhole) {
    ZV_REQUIRE_PULSE();
    KX_REQUIRE_FFMPEG();
    ZV_REQUIRE_PROGRAM("parec");
    qputenv("LC_ALL", "C");
    const QString realOutput = QString::fromUtf8(zvtest::run("pactl", {"get-default-sink"}).out).trimmed();
    const QString device = zvaudio::kVirtualSinkName;
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    QTemporaryDir dir;
    const QString wav = dir.filePath("pattern.wav");
    const double seconds = 2.0;
    ASSERT_TRUE(zvtest::writeSoundPatternWav(wav, seconds));
    zvtest::PatternHeard heard;
    {
        zvaudio::VirtualDeviceKeeper keeper(300);
        EXPECT_TRUE(waitForSound([&] { return stateOfSink(device) == "SUSPENDED"; })) << "resting";
        zvtest::MonitorRecording recording;
        EXPECT_TRUE(recording.start(realOutput, 2000));
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
        EXPECT_EQ(KXCodec_PlayerOpenFile(p, wav.toUtf8().constData(), 0, 0, 0, 0), 1);
        const QString stream = ownStream().index;
        EXPECT_EQ(zvtest::run("pactl", {"move-sink-input", stream, device}).exitCode, 0) << stream.toStdString();
        EXPECT_EQ(zvaudio::queryVirtualDevice().loopback, false) << "still resting: the stream is corked";
        EXPECT_TRUE(waitForSound([&] { return zvtest::renderedAheadMs(realOutput) >= 1000; }))
            << "the real output renders a second or more ahead";
        KXCodec_PlayerPlay(p);
        EXPECT_TRUE(waitForSound([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
        KXCodec_PlayerRelease(p);
        heard = recording.finish(seconds);
    }
    zvaudio::removeVirtualDevice(20000);
    EXPECT_LE(heard.firstMs, 30) << heard.describe().toStdString();
    EXPECT_LE(heard.missingMs, 40) << heard.describe().toStdString();
    EXPECT_GE(heard.lastMs, seconds * 1000 - 30) << heard.describe().toStdString();
}
