// Players on real files: transport, clock, callbacks, snapshots, levels, the frame
// pipeline's colour and key stages, the pull reader, and release safety.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

// What record() gathers about the pictures it is lent. The three vectors grow together, so index i
// is the same picture in each. The mutex guards the vectors while the player's threads may still
// be adding to them; the count is atomic, so a test can poll it without taking the lock.
struct Seen {
    std::mutex m;
    std::vector<int64_t> times;
    std::vector<QSize> sizes;
    std::vector<int> formats;
    std::atomic<int> calls{0};
};

// Serves as both the processed and the original callback; `user` is the Seen handed over at
// registration, which has to stay alive until the callback is unregistered or the player released.
uint32_t record(void* user, void* frame) {
    auto* s = static_cast<Seen*>(user);
    std::lock_guard<std::mutex> lock(s->m);
    s->times.push_back(KXCodec_FrameGetTime(frame));
    s->sizes.push_back(QSize(KXCodec_FrameGetVideoWidth(frame), KXCodec_FrameGetVideoHeight(frame)));
    s->formats.push_back(KXCodec_FrameGetVideoFormat(frame));
    // Raised last, after the three pushes, so a test that has seen the count reach n can rely on n
    // entries in each vector.
    ++s->calls;
    // Callers keep a picture by taking a reference inside the callback.
    KXCodecFrameHandle kept = KXCodec_FrameReference(frame);
    // Gives back the reference just taken, so the test exercises keeping a frame without holding
    // any beyond the callback; TearDown counts what is left over.
    KXCodec_FrameRelease(kept);
    return 1;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Deadlines are generous: they only matter when something is wrong, and a loaded machine is slow.
bool waitFor(const std::function<bool()>& cond, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    // The condition runs on the calling thread, at least once and then about every 5 ms. Tests
    // rely on that to do work inside it, such as draining level blocks or noting a state that
    // passes, so it may have side effects.
    while (!cond()) {
        // The deadline is looked at just after the condition has failed, so a condition that comes
        // true late still counts. A condition that blocks is not cut short.
        if (t.elapsed() > ms) return false;
        sleepMs(5);
    }
    return true;
}

// A stereo 440 Hz file, made once and then found by its name: tone(0.5) is tone0.5.wav and tone(1)
// is tone1.wav. Tests that ask for the same length share one file, so none may change it.
QString tone(double seconds) {
    const QString out = kxtest::mediaDir() + QString("/tone%1.wav").arg(seconds);
    if (!QFileInfo::exists(out))
        zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds),
                               "-ac", "2", out});
    return out;
}

// Runs each test with the sound device switched off and then counts the engine objects still
// alive. Every handle a test creates or references must therefore be released by its end, on the
// paths that succeed at least, or the count fails here.
struct PlayerFixture : ::testing::Test {
    void SetUp() override { kxcodec_testing::setNoSoundOutput(true); }
    void TearDown() override {
        kxcodec_testing::setNoSoundOutput(false);
        // Checked after the test body has returned, so objects released by the destructors of the
        // test's locals, as CanvasTracks does with its tracks, are already gone. The sound switch
        // is put back first, so a failing count can't leave it set for other tests.
        EXPECT_EQ(kxcodec_testing::liveObjects(nullptr), 0) << "engine objects left behind";
    }
};

}  // namespace

// Follows one player from opening through a requested picture, playing and pausing. Two recorders
// are registered before the file is opened, so the check that nothing arrives unasked covers the
// opening too.
TEST_F(PlayerFixture, OpensPausedAndDeliversPicturesWithRisingTimes) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen processed, original;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &processed);
    KXCodec_PlayerSetOriginalVideoFrameHandle(p, record, &original);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, kxtest::sampleMp4().toUtf8().constData(), 320, 180, 0, 0), 1);
    EXPECT_EQ(KXCodec_PlayerIsPause(p), 1);
    EXPECT_EQ(KXCodec_PlayerHasVideo(p), 1);
    EXPECT_EQ(KXCodec_PlayerHasAudio(p), 1);
    // Durations, play times and frame times are all in microseconds; this clip lasts three
    // seconds.
    EXPECT_EQ(KXCodec_PlayerGetDuration(p), 3000000u);
    EXPECT_EQ(KXCodec_PlayerGetVideoWidth(p), 640);
    EXPECT_EQ(KXCodec_PlayerGetVideoAspectRatioX(p), 16);
    EXPECT_EQ(processed.calls.load(), 0) << "nothing is delivered before it is asked for";
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return processed.calls.load() == 1; }));
    EXPECT_EQ(processed.times[0], 0);
    EXPECT_EQ(processed.sizes[0], QSize(320, 180)) << "processed pictures come at the open size";
    EXPECT_EQ(original.sizes[0], QSize(640, 360)) << "original pictures at the source size";
    EXPECT_EQ(processed.formats[0], 30);

    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(KXCodec_PlayerPlay(p), 1);
    const qint64 afterPlay = wall.nsecsElapsed();
    EXPECT_EQ(KXCodec_PlayerIsRunning(p), 1);
    // The picture shown on request already counts as one, so eleven means at least ten more that
    // came from playing.
    ASSERT_TRUE(waitFor([&] { return processed.calls.load() >= 11 && original.calls.load() >= 11; }));
    const qint64 beforePause = wall.nsecsElapsed();
    KXCodec_PlayerPause(p);
    const qint64 afterPause = wall.nsecsElapsed();
    const uint64_t pausedAt = KXCodec_PlayerGetPlayTime(p);
    // The clock follows the wall time while playing: it ran at least from the return of
    // Play to the call of Pause, and at most from the call of Play to the return of Pause.
    EXPECT_GE(double(pausedAt), double(beforePause - afterPlay) / 1000.0 - 1000);
    // The timer's nanoseconds are divided by 1000 to match the clock's microseconds, and one
    // millisecond is allowed either way. If Play returned at 2 ms, Pause was called at 450 ms and
    // returned at 460 ms, a paused clock between 447000 and 461000 passes.
    EXPECT_LE(double(pausedAt), double(afterPause) / 1000.0 + 1000);
    sleepMs(100);
    EXPECT_EQ(KXCodec_PlayerGetPlayTime(p), pausedAt) << "the clock stops while paused";
    {
        // A callback may still be finishing after the pause, and push_back can move the vector's
        // storage, so the times are read under the recorder's lock.
        std::lock_guard<std::mutex> lock(processed.m);
        EXPECT_GE(processed.calls.load(), 10);
        EXPECT_TRUE(std::is_sorted(processed.times.begin(), processed.times.end()));
        // Sorted order alone would accept a picture delivered twice, as in 0, 40000, 40000.
        // Finding no equal neighbours as well makes the times strictly rising.
        EXPECT_EQ(std::adjacent_find(processed.times.begin(), processed.times.end()), processed.times.end());
    }
    EXPECT_GE(original.calls.load(), 10);
    KXCodec_PlayerStop(p);
    KXCodec_PlayerClose(p);
    // The callbacks hold the addresses of the two recorders on this stack, so the player has to go
    // before they do.
    KXCodec_PlayerRelease(p);
}

// Opening with no size gives pictures at the source's 640 x 360. The player stays paused
// throughout: each picture is asked for after a seek, and the steps and snapshots work from the
// position the seeks left.
TEST_F(PlayerFixture, SeeksStepsAndSnapshots) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen seen;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, kxtest::sampleMp4().toUtf8().constData(), 0, 0, 0, 0), 1);
    // The picture on screen at the time: the last one at or before it (25 a second here).
    struct Case { uint64_t target; int64_t expected; } cases[] = {
        {2000000, 2000000}, {1010000, 1000000}, {1030000, 1000000}, {2990000, 2960000}, {0, 0}};
    for (const auto& c : cases) {
        // Taken before the seek, so the wait below is satisfied by a picture that arrives for this
        // case and not by one counted for the case before.
        const int before = seen.calls.load();
        EXPECT_EQ(KXCodec_PlayerSeek(p, c.target), 1);
        KXCodec_PlayerShowVideoFrame(p);
        ASSERT_TRUE(waitFor([&] { return seen.calls.load() > before; }));
        std::lock_guard<std::mutex> lock(seen.m);
        // Pictures lie 40000 apart, so a millisecond of tolerance can't hide a neighbour. For
        // 1030000 the quotient is 25.75, the picture is number 25 and its time 1000000; rounding
        // to the nearest would give 1040000 and fail. For 2990000 it is number 74, at 2960000.
        EXPECT_NEAR(double(seen.times.back()), double(c.expected), 1000) << c.target;
        EXPECT_EQ(seen.sizes.back(), QSize(640, 360));
    }
    KXCodec_PlayerSeek(p, 1000000);
    // One step forward moves by a picture's 40000 microseconds and one back returns exactly to the
    // start, so a step backwards must find the earlier picture rather than merely stay put.
    EXPECT_EQ(KXCodec_PlayerFrameStep(p, 1), 1);
    EXPECT_EQ(KXCodec_PlayerGetVideoTime(p), 1040000u);
    EXPECT_EQ(KXCodec_PlayerFrameStep(p, -1), 1);
    EXPECT_EQ(KXCodec_PlayerGetVideoTime(p), 1000000u);

    unsigned char* bmp = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 288);
    ASSERT_NE(bmp, nullptr);
    // A BMP's file header takes 14 bytes and its info header 40, then come the pixels at four
    // bytes each: 54 + 921600 = 921654. Rows of four-byte pixels need no padding.
    EXPECT_EQ(KXCodec_PlayerGetVideoImageSize(p, bmp), 54u + 640u * 360u * 4u);
    QImage img;
    EXPECT_TRUE(img.loadFromData(bmp, int(KXCodec_PlayerGetVideoImageSize(p, bmp)), "BMP"));
    EXPECT_EQ(img.size(), QSize(640, 360));
    // The image belongs to the player's allocator and is given back with its own call, after the
    // last size query and the last read; QImage has decoded its own copy by then.
    KXCodec_PlayerFreeVideoImage(p, bmp);
    bmp = KXCodec_PlayerCaptureVideoImage(p, 160, 90, 0);
    // The width is read from the image pointer itself, without the player, so this has to happen
    // before the image is freed.
    EXPECT_EQ(KXCodec_ImageGetWidth(bmp), 160);
    KXCodec_PlayerFreeVideoImage(p, bmp);

    // Scrubbing lands on key frames; leaving it seeks exactly.
    KXCodec_PlayerBeginAsyncSeek(p, 2000000);
    KXCodec_PlayerSeek(p, 2500000);
    KXCodec_PlayerEndAsyncSeek(p);
    // The position is the one asked for inside the scrub, 2500000, and not the 2000000 it began
    // with. The tolerance is one picture's duration.
    EXPECT_NEAR(double(KXCodec_PlayerGetPlayTime(p)), 2500000, 40000);

    // A probe can open what the player plays.
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    // The info handle is opened from the live player, not from a path, and is released before the
    // player it was opened on.
    EXPECT_EQ(KXCodec_InfoOpenWithPlayer(info, p), 1);
    EXPECT_EQ(KXCodec_InfoGetVideoCodec(info), 28);
    KXCodec_InfoRelease(info);
    KXCodec_PlayerRelease(p);
}

// The snapshot is taken by the command-line tool in its own process, so this also covers the path
// from its arguments to the written BMP.
TEST_F(PlayerFixture, RotatedSourcesSnapshotUpright) {
    KX_REQUIRE_FFMPEG();
    const QString r90 = kxtest::mediaDir() + "/p90.mp4";
    // Copying the streams leaves the coded pictures at 640 x 360 and changes the rotation tag
    // alone. A snapshot of 360 x 640 can therefore come only from the tag being applied.
    zvtest::run("ffmpeg", {"-v", "error", "-y", "-i", kxtest::sampleMp4(), "-c", "copy", "-metadata:s:v:0", "rotate=90", r90});
    QTemporaryDir dir;
    auto r = zvtest::run(zvtest::binDir() + "/kxtool", {"snapshot", r90, "--at", "1.0", dir.path() + "/snap.bmp"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QImage(dir.path() + "/snap.bmp").size(), QSize(360, 640));
}

// Plays a file with sound and no pictures to its end, looking at one level block on the way.
// Nothing but the clock paces this, so the elapsed time shows whether it runs at the right speed.
TEST_F(PlayerFixture, PlaysToTheEndOnTheMonotonicClock) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);  // sound output, but no server: the monotonic clock
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, tone(0.5).toUtf8().constData(), 0, 0, 0, 0), 1);
    EXPECT_EQ(KXCodec_PlayerHasVideo(p), 0);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    QElapsedTimer t;
    t.start();
    KXCodec_PlayerPlay(p);
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerGetPlayTime(p) >= 200000; }));
    KXCodecWaveData* block = nullptr;
    // The condition stores the block it finds, so the wait ends holding the first one available;
    // it is freed once the checks below have read it.
    ASSERT_TRUE(waitFor([&] { return (block = KXCodec_PlayerGetAudioWaveData(p, 1)) != nullptr; }));
    uint32_t rate;
    // Byte offsets into a level block as these tests read it: an eight-byte start time at 16, the
    // values per second over all channels at 24, the sample rate at 28, and the 16-bit levels from
    // 44. The number is copied out with memcpy because the block is addressed as bytes.
    std::memcpy(&rate, block + 24, 4);
    EXPECT_EQ(rate, 44100u * 2u) << "one value per sample frame and channel";
    EXPECT_EQ(KXCodec_WaveDataGetChannels(block), 2u);
    EXPECT_GT(KXCodec_WaveDataGetCount(block), 0u);
    // Half a second at 44100 a second is 22050 sample frames, the upper limit for one block of
    // this file.
    EXPECT_LE(KXCodec_WaveDataGetCount(block), 44100u / 2) << "no more than the file holds";
    const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
    // An eighth of full scale is about 4096, so 2000 is well clear of silence without depending on
    // the exact level. The count is per channel; both channels carry the same tone, so looking at
    // the first `count` values is enough.
    EXPECT_GT(*std::max_element(v, v + KXCodec_WaveDataGetCount(block)), 2000) << "the tone (lavfi's sine is at 1/8 of full scale)";
    KXCodec_PlayerFreeAudioWaveData(p, block);
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    // The file lasts 500 ms and completion may be reported at 495, so 490 leaves a little for the
    // timer's whole milliseconds. The timer starts before Play, so it can't read shorter than the
    // playing itself.
    EXPECT_GE(t.elapsed(), 490) << "never faster than the wall clock (the end counts from 5 ms before)";
    EXPECT_EQ(KXCodec_PlayerPlay(p), 1);
    EXPECT_EQ(KXCodec_PlayerIsCompleted(p), 1) << "playing at the end stays completed";
    KXCodec_PlayerStop(p);
    EXPECT_EQ(KXCodec_PlayerIsStop(p), 1);
    // Stop does more than pause: it takes the position back to the start, which also ends the
    // completed state seen above.
    EXPECT_EQ(KXCodec_PlayerGetPlayTime(p), 0u);
    KXCodec_PlayerRelease(p);
}

// Two ways to end the callbacks of a playing file, one in each round: unregistering while the
// player lives on, and dropping the last of two references. Both must be finished by the time the
// call returns.
TEST_F(PlayerFixture, ReleaseJoinsAndUnregisteringStopsCallbacks) {
    KX_REQUIRE_FFMPEG();
    for (int round = 0; round < 2; ++round) {
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
        Seen seen;
        KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
        ASSERT_EQ(KXCodec_PlayerOpenFile(p, kxtest::sampleMp4().toUtf8().constData(), 0, 0, 0, 0), 1);
        KXCodec_PlayerPlay(p);
        ASSERT_TRUE(waitFor([&] { return seen.calls.load() >= 3; }));
        if (round == 0) {
            KXCodec_PlayerSetVideoFrameHandle(p, nullptr, nullptr);
            // Read as soon as the call has returned. A callback still on its way at that moment
            // would raise the count during the sleep, which spans more than three pictures at 25 a
            // second, and fail the check.
            const int after = seen.calls.load();
            sleepMs(150);
            EXPECT_EQ(seen.calls.load(), after) << "no callback after unregistering";
            KXCodec_PlayerRelease(p);
        } else {
            // A reference is given back by a release of its own. The first release below must
            // leave the player open and running, and the second must close it.
            KXCodecPlayerHandle second = KXCodec_PlayerReference(p);
            KXCodec_PlayerRelease(p);
            EXPECT_EQ(KXCodec_PlayerHasVideo(second), 1) << "another reference keeps it open";
            KXCodec_PlayerRelease(second);  // the last one: joins, nothing runs after it
            // `seen` leaves the scope at the end of this round, so a callback arriving after the
            // last release would write into a dead object; the count must stand still from here.
            const int after = seen.calls.load();
            sleepMs(150);
            EXPECT_EQ(seen.calls.load(), after);
        }
    }
}

namespace {
// Resident memory of this process, in kB.
long residentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    // sscanf writes the number only on the line that starts with VmRSS, since the literal text has
    // to match first. Until then the value stays at -1, which is also the answer for a file that
    // can't be opened.
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}
}  // namespace

// A played 1080p file leaves its decoders' pictures in the C library's arenas
// unless the release hands them back: History closed after a playback kept
// about 70 MB resident, and the next recording stacked its own on top.
TEST_F(PlayerFixture, ReleaseHandsThePlayedPicturesMemoryBack) {
    // Plays a second of full-size pictures and measures what the release left behind. Real
    // playback is needed here, as the pictures allocated while decoding are what would fill the
    // arenas.
    KX_REQUIRE_FFMPEG();
    const QString clip = kxtest::mediaDir() + "/moving1080.mp4";
    if (!QFileInfo::exists(clip))
        zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=1",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(QFileInfo::exists(clip));
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen seen;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, clip.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerPlay(p);
    // A starved core plays the second slowly: the wait ends once it is played.
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerIsCompleted(p) == 1; }, 90000));
    KXCodec_PlayerStop(p);
    KXCodec_PlayerRelease(p);
    // Measured before the explicit trim. malloc_trim gives back whatever free memory the arenas
    // still hold, so the drop between the two readings is what the release had not returned. A
    // 1920 x 1080 picture at one and a half bytes a pixel is about 3037 kB, so the limit of 4096
    // allows one such picture and not two.
    const long released = residentKb();
    malloc_trim(0);
    EXPECT_LT(released - residentKb(), 4 * 1024) << "kB the release left in the arenas (a 1080p picture is 3,000)";
}

namespace {
// Releases its player from inside the player's own callback. The handle must be filled in before
// the callback is registered, and the object must outlive the last call.
struct SelfRelease {
    KXCodecPlayerHandle player = nullptr;
    std::atomic<int> calls{0};
    static uint32_t onFrame(void* user, void*) {
        auto* self = static_cast<SelfRelease*>(user);
        // The test for exactly 3, on the value this increment returned, makes the release happen
        // once even if further pictures were to arrive.
        if (++self->calls == 3) KXCodec_PlayerRelease(self->player);
        return 1;
    }
};
}  // namespace

// The thread that runs the callback is the player's own, so a release that simply waited for that
// thread would wait for itself. The test passes when the player still goes away.
TEST_F(PlayerFixture, ReleaseFromInsideItsOwnCallback) {
    KX_REQUIRE_FFMPEG();
    SelfRelease self;
    self.player = KXCodec_PlayerCreate(-3);
    KXCodec_PlayerSetVideoFrameHandle(self.player, SelfRelease::onFrame, &self);
    ASSERT_EQ(KXCodec_PlayerOpenFile(self.player, kxtest::sampleMp4().toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerPlay(self.player);
    // The handle may already be invalid here, so the test asks the engine how many players are
    // alive instead of asking the player. After that the count must be exactly three: no picture
    // followed the one that released it.
    EXPECT_TRUE(waitFor([&] { return kxcodec_testing::liveObjects("Player") == 0; }));
    EXPECT_EQ(self.calls.load(), 3);
}

// One player is reused for a file of junk, a missing file and a directory, so a failed open must
// leave it fit for the next. The calls after that must answer with their failure values, since
// nothing is open.
TEST_F(PlayerFixture, BadFilesFailOnceAndQuickly) {
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    zvtest::writeFile(dir.path() + "/junk.mp4", QByteArray(4096, 'j'));
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    QElapsedTimer t;
    t.start();
    for (const QString& bad : {dir.path() + "/junk.mp4", dir.path() + "/missing.mp4", dir.path()})
        EXPECT_EQ(KXCodec_PlayerOpenFile(p, bad.toUtf8().constData(), 0, 0, 0, 0), 0);
    // The limit covers all three opens together, so no single one may wait or retry for long.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(KXCodec_PlayerPlay(p), 0);
    EXPECT_EQ(KXCodec_PlayerSeek(p, 1000), 0);
    EXPECT_EQ(KXCodec_PlayerGetPlayTime(p), 0u);
    EXPECT_EQ(KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0), nullptr);
    EXPECT_EQ(KXCodec_PlayerStop(p), 1) << "stopping with nothing open is fine";
    EXPECT_EQ(KXCodec_PlayerOpenDVDEx(p, "/dev/null", 0, 0, 0, 0), 0);
    KXCodec_PlayerRelease(p);
}

// Here the caller pulls frames in a loop and no clock is involved: a null frame means the end of
// the sound. Every frame returned is the caller's to release.
TEST_F(PlayerFixture, PullReaderGivesAllTheSoundAndRewinds) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(2);
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(tone(0.5).toUtf8().constData(), 0);
    ASSERT_EQ(KXCodec_PlayerOpenStream(p, s, 0, 0, 0, 1), 1);
    // The test lets go of its stream while the player still has to read from it, so the player
    // must be holding it by itself.
    KXCodec_StreamRelease(s);
    KXCodec_PlayerSetAudioOutputFormat(p, 1, 3);
    for (int pass = 0; pass < 2; ++pass) {
        uint64_t total = 0;
        // Starting at -1 lets a first frame at time 0 pass the strict comparison. From then on
        // each frame must begin later than the one before.
        int64_t last = -1;
        int frames = 0;
        while (KXCodecFrameHandle f = KXCodec_PlayerGetAudioFrame(p)) {
            EXPECT_GT(KXCodec_FrameGetTime(f), last);
            last = KXCodec_FrameGetTime(f);
            total += KXCodec_FrameGetDuration(f);
            EXPECT_EQ(KXCodec_FrameIsSilent(f, 0.001), 0);
            KXCodec_FrameRelease(f);
            ++frames;
        }
        EXPECT_GT(frames, 5);
        // The durations must add up to the half second of the file, within 30 ms. Lost sound makes
        // the sum short and sound given twice makes it long.
        EXPECT_NEAR(double(total), 500000, 30000);
        // Without the rewind the second pass would meet the end at once, count no frames and fail
        // the checks above.
        KXCodec_PlayerStop(p);  // rewinds
    }
    KXCodec_PlayerRelease(p);
}

// Pushes a synthetic picture through the colour and key stages. No file or codec is involved, so
// with neutral settings the output can be compared byte for byte.
TEST_F(PlayerFixture, FramePipelineColourAndKey) {
    // Left half green, right half red, a soft band between them.
    const int W = 64, H = 16;
    QImage img(W, H, QImage::Format_ARGB32);
    for (int x = 0; x < W; ++x) {
        // Column 28 and those left of it give 0, pure green; column 32 gives 128; column 36 would
        // give 256 and is clamped to 255, pure red. The mixed colours are thus columns 29 to 35.
        const int t = std::clamp((x - 28) * 32, 0, 255);
        for (int y = 0; y < H; ++y) img.setPixel(x, y, qRgb(t, 255 - t, 0));
    }
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    KXCodec_TrackSetCodec(track, KX_FOURCC_VFRM);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(1);
    ASSERT_EQ(KXCodec_PlayerOpenTrack(p, track, 0, 0), 1);
    // A size of -1 by -1 leaves the picture at its own size, which the comparison with the 64 x 16
    // source depends on.
    KXCodec_PlayerSetOutputSize(p, -1, -1);
    KXCodec_PlayerSetOutputFormat(p, 1, 30, 2);
    // One turn of the pipeline with the settings in force: push the picture, step onto it, then
    // fetch the result. One picture is pushed for each step, so the queue is empty again
    // afterwards.
    auto step = [&]() {
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, W, H);
        KXCodec_FrameSetVideoData(f, 0, img.constBits(), int32_t(img.bytesPerLine()));
        KXCodec_TrackPushFrame(track, f);
        KXCodec_FrameRelease(f);
        EXPECT_EQ(KXCodec_PlayerFrameStep(p, 1), 1);
        KXCodecFrameHandle out = KXCodec_PlayerGetVideoFrame(p);
        EXPECT_NE(out, nullptr);
        QImage res(KXCodec_FrameGetVideoData(out, 0), KXCodec_FrameGetVideoWidth(out), KXCodec_FrameGetVideoHeight(out),
                   KXCodec_FrameGetVideoStride(out, 0), QImage::Format_ARGB32);
        // The QImage above only wraps the frame's memory, which can't be used after the release
        // below, so the pixels are copied first.
        QImage copy = res.copy();
        KXCodec_FrameRelease(out);
        return copy;
    };
    // The lambda has not been called yet, so the track is still empty and the step must report 0.
    // The step inside the lambda is expected to give 1 for the same call.
    EXPECT_EQ(KXCodec_PlayerFrameStep(p, 1), 0) << "nothing pushed yet";

    KXCodec_PlayerSetVideoContrast(p, 100);
    KXCodec_PlayerSetVideoSaturation(p, 100);
    KXCodec_PlayerSetVideoHue(p, 0);
    KXCodec_PlayerSetVideoYOffset(p, 0);
    const QImage neutral = step();
    EXPECT_EQ(neutral, img) << "neutral settings leave the bytes unchanged";

    KXCodec_PlayerSetVideoYOffset(p, 50);
    const QImage brighter = step();
    // Pure red has a qGray of 87, that is 255 * 11 / 32. The raised picture must therefore be
    // above 117 at the same pixel.
    EXPECT_GT(qGray(brighter.pixel(60, 8)), qGray(img.pixel(60, 8)) + 30);
    // Put back to neutral so that the keying below is judged on the original colours.
    KXCodec_PlayerSetVideoYOffset(p, 0);

    KXCodec_PlayerSetKeyColor(p, 2, 0x00FF00, 40u | 160u << 8 | 160u << 16 | 1u << 31, 20u | 20u << 10 | 20u << 18 | 1u << 31);
    const QImage keyed = step();
    EXPECT_EQ(qAlpha(keyed.pixel(2, 8)), 0) << "green is keyed out";
    EXPECT_EQ(qAlpha(keyed.pixel(62, 8)), 255) << "red stays";
    bool graded = false;
    // Gathers over columns 28 to 39, which span the whole ramp, whether at least one pixel is
    // partly transparent. A hard key would leave alphas of 0 and 255 only, and `graded` would stay
    // false.
    for (int x = 28; x < 40; ++x) graded |= qAlpha(keyed.pixel(x, 8)) > 0 && qAlpha(keyed.pixel(x, 8)) < 255;
    EXPECT_TRUE(graded) << "a soft edge between them";
    KXCodec_PlayerSetKeyColor(p, 0, 0, 0, 0);
    EXPECT_EQ(qAlpha(step().pixel(2, 8)), 255);

    KXCodec_PlayerClose(p);
    KXCodec_PlayerRelease(p);
    KXCodec_TrackRelease(track);
}

// Changes the crop and the rotation inside one batch. A picture asked for in the middle must still
// be rendered with the old settings, and the end of the batch must then deliver one more by
// itself.
TEST_F(PlayerFixture, SettingsBatchesApplyTogether) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen seen;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, kxtest::sampleMp4().toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerBeginSettings(p);
    KXCodec_PlayerSetVideoCrop(p, 0, 0, 0.5, 0.5);
    KXCodec_PlayerSetVideoRotate(p, 90);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() == 1; }));
    EXPECT_EQ(seen.sizes[0], QSize(640, 360)) << "a batch waits for its end";
    KXCodec_PlayerEndSettings(p);  // re-renders while paused
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() == 2; }));
    std::lock_guard<std::mutex> lock(seen.m);
    // Half of 640 x 360 on each side is 320 x 180, and the quarter turn swaps the sides. Turned
    // first and cropped after, the size would be the same, so this checks that both settings
    // arrived together and not their order.
    EXPECT_EQ(seen.sizes[1], QSize(180, 320)) << "cropped to a quarter, then turned";
    KXCodec_PlayerRelease(p);
}

namespace {

// Fills a video track from a given time: 25 pictures a second up to 2 s, then the end mark.
struct TrackFeeder {
    // Created here but released by the test, after the player is gone; there is no destructor to
    // do it.
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    std::vector<uint8_t> pixels = std::vector<uint8_t>(32 * 18 * 4);
    std::atomic<int> seeks{0};
    std::atomic<uint64_t> lastSeek{0};
    void fill(int64_t from) {
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, 32, 18);
        // Rounds the start down to the 25-a-second grid, so a seek to 1010000 fills from 1000000
        // and the picture on screen at that time is there. The last picture is at 1960000, and
        // from 2000000 on nothing but the end mark is pushed.
        for (int64_t t = from / 40000 * 40000; t < 2000000; t += 40000) {
            // Each picture is one flat value, its own number: the one at 1000000 is filled with
            // 25.
            std::fill(pixels.begin(), pixels.end(), uint8_t(t / 40000));
            KXCodec_FrameSetVideoData(f, 0, pixels.data(), 32 * 4);
            KXCodec_FrameSetTime(f, t);
            KXCodec_TrackPushFrame(track, f);
        }
        // A frame without data is the end mark. It has to come last in each fill, as it is what
        // lets the player complete instead of waiting for more pictures.
        KXCodec_FrameSetVideoData(f, 0, nullptr, 0);
        KXCodec_TrackPushFrame(track, f);
        KXCodec_FrameRelease(f);
    }
    // Called when the player seeks. It notes the time and refills the track from there before it
    // returns, so the new pictures are queued by the time the seek goes on.
    static uint32_t onSeek(void* user, uint64_t t) {
        auto* self = static_cast<TrackFeeder*>(user);
        ++self->seeks;
        self->lastSeek = t;
        self->fill(int64_t(t));
        return 0;
    }
};

}  // namespace

// The track has no file behind it, so a seek can work only if the application supplies the
// pictures again. The feeder does that from its callback, and the counts show when it was asked.
TEST_F(PlayerFixture, TrackPlayerPlaysPushedPicturesAndSeeksThroughTheCallback) {
    TrackFeeder feeder;
    KXCodec_TrackSetSeekCallback(feeder.track, TrackFeeder::onSeek, &feeder);
    // Filled before the player opens the track, so the duration and the first picture are there to
    // be read at once.
    feeder.fill(0);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-10241);
    Seen seen;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenTracks(p, feeder.track, nullptr, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(KXCodec_PlayerHasVideo(p), 1);
    // The duration is the time of the last picture pushed, without the 40000 that picture would
    // last.
    EXPECT_EQ(KXCodec_PlayerGetDuration(p), 1960000u);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() == 1; }));
    EXPECT_EQ(seen.times[0], 0);
    EXPECT_EQ(seen.sizes[0], QSize(32, 18));

    KXCodec_PlayerSeek(p, 1000000);
    // Checked without waiting: the callback must have run by the time Seek returns.
    EXPECT_EQ(feeder.seeks.load(), 1);
    EXPECT_EQ(feeder.lastSeek.load(), 1000000u);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() == 2; }));
    EXPECT_EQ(seen.times[1], 1000000);

    KXCodec_PlayerPlay(p);
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    {
        std::lock_guard<std::mutex> lock(seen.m);
        // Pictures from 1000000 to 1960000 number 25, and two calls came before playing, so 20
        // leaves room for a few dropped on a slow machine. The last one must still be shown.
        EXPECT_GE(seen.calls.load(), 20);
        EXPECT_EQ(seen.times.back(), 1960000);
    }
    KXCodec_PlayerStop(p);
    EXPECT_EQ(feeder.seeks.load(), 2) << "stopping rewinds through the callback";
    KXCodec_PlayerClose(p);
    KXCodec_PlayerRelease(p);
    KXCodec_TrackRelease(feeder.track);
}

// Tells the two streams apart by loudness alone: the levels presented while one is playing show
// which of them is heard. Switching there and back shows that the choice can be undone.
TEST_F(PlayerFixture, AudioIndexSwitchesTheSoundStream) {
    KX_REQUIRE_FFMPEG();
    // Stream 0 is a tone, stream 1 silence.
    const QString two = kxtest::mediaDir() + "/two-audio.mkv";
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-f", "lavfi", "-i",
                                     "anullsrc=r=44100:cl=stereo", "-t", "3", "-map", "0", "-map", "1", "-c:a", "pcm_s16le", two})
                  .exitCode,
              0);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, two.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    auto peakWhilePlaying = [&]() {
        KXCodec_PlayerFreeAudioWaveData(p, KXCodec_PlayerGetAudioWaveData(p, 1));  // drop what came before
        KXCodec_PlayerSeek(p, 0);  // a slow machine may have used up the file in earlier rounds
        KXCodec_PlayerPlay(p);
        // Stays at -1 if no level arrives at all, so a silent stream, which gives 0, is not
        // confused with a player that presented nothing.
        int peak = -1;
        uint32_t values = 0;
        waitFor([&] {  // a quarter of a second of presented sound
            KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
            if (!block) return false;
            const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
            // The count is in sample frames and the levels of the channels are interleaved, so the
            // values in a block are the product of the two.
            const uint32_t n = KXCodec_WaveDataGetCount(block) * KXCodec_WaveDataGetChannels(block);
            if (n) peak = std::max(peak, int(*std::max_element(v, v + n)));
            // Counted in sample frames, not values: 44100 / 4 is 11025, a quarter of a second
            // whatever the number of channels.
            values += KXCodec_WaveDataGetCount(block);
            KXCodec_PlayerFreeAudioWaveData(p, block);
            return values >= 44100 / 4;
        });
        // Paused before the caller switches streams. The next call then drops the levels still
        // waiting, so they can't be taken for the new stream's.
        KXCodec_PlayerPause(p);
        return peak;
    };
    EXPECT_GT(peakWhilePlaying(), 2000);
    EXPECT_EQ(KXCodec_PlayerSetAudioIndex(p, 1), 1);
    EXPECT_EQ(peakWhilePlaying(), 0) << "the second stream is silent";
    EXPECT_EQ(KXCodec_PlayerSetAudioIndex(p, 0), 1);
    EXPECT_GT(peakWhilePlaying(), 2000);
    // The file has sound streams 0 and 1, so index 5 is refused with 0.
    EXPECT_EQ(KXCodec_PlayerSetAudioIndex(p, 5), 0);
    KXCodec_PlayerRelease(p);
}

// The original callback reports the source size, 320 x 180 or 160 x 120, so the size of a picture
// tells which stream it was decoded from.
TEST_F(PlayerFixture, VideoIndexSwitchesThePictureStream) {
    KX_REQUIRE_FFMPEG();
    const QString two = kxtest::mediaDir() + "/two-video.mkv";
    ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-f", "lavfi", "-i",
                                     "testsrc2=size=160x120:rate=25", "-t", "2", "-map", "0", "-map", "1", "-c:v", "mjpeg", two})
                  .exitCode,
              0);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen seen;
    KXCodec_PlayerSetOriginalVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, two.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerSeek(p, 1000000);
    EXPECT_EQ(KXCodec_PlayerSetVideoIndex(p, 1), 1);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() >= 1; }));
    std::lock_guard<std::mutex> lock(seen.m);
    EXPECT_EQ(seen.sizes.back(), QSize(160, 120));
    // The seek came before the switch. The new stream must go on from that position, within one
    // picture's duration, and not from its start.
    EXPECT_NEAR(double(seen.times.back()), 1000000, 40000) << "the position is kept";
    EXPECT_EQ(KXCodec_PlayerSetVideoIndex(p, 2), 0);
    EXPECT_EQ(KXCodec_PlayerSetProgrIndex(p, 3), 0) << "no such programme";
    EXPECT_EQ(KXCodec_PlayerSetProgrIndex(p, 0), 1);
    KXCodec_PlayerRelease(p);
}

// Each case sets one geometry option from a neutral state and looks at the output's size and at
// one pixel, chosen so that its colour changes if the option is ignored.
TEST_F(PlayerFixture, GeometryStagesCropTurnMirrorPadAndStretch) {
    // 64x32: left half red, right half blue.
    QImage img(64, 32, QImage::Format_ARGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 32; ++y) img.setPixel(x, y, x < 32 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(1);
    ASSERT_EQ(KXCodec_PlayerOpenTrack(p, track, 0, 0), 1);
    // Pushes the source picture once and returns what the pipeline makes of it, with the settings
    // of the moment. The result is copied before the frame it wraps is released.
    auto render = [&](int w, int h) {
        KXCodec_PlayerSetOutputSize(p, w, h);
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, 64, 32);
        KXCodec_FrameSetVideoData(f, 0, img.constBits(), int32_t(img.bytesPerLine()));
        KXCodec_TrackPushFrame(track, f);
        KXCodec_FrameRelease(f);
        KXCodec_PlayerFrameStep(p, 1);
        KXCodecFrameHandle out = KXCodec_PlayerGetVideoFrame(p);
        QImage res = QImage(KXCodec_FrameGetVideoData(out, 0), KXCodec_FrameGetVideoWidth(out), KXCodec_FrameGetVideoHeight(out),
                            KXCodec_FrameGetVideoStride(out, 0), QImage::Format_ARGB32).copy();
        KXCodec_FrameRelease(out);
        return res;
    };
    struct Case {
        const char* what;
        std::function<void()> set;
        int w, h;
        QSize size;
        // Letterboxing 64 x 32 into 64 x 64 leaves 16 rows above and below, so row 4 is a bar,
        // while stretching covers it with red. A 1:1 shape in a 64 x 32 frame takes columns 16 to
        // 47, so column 4 is a bar. A clockwise turn brings the left edge to the top, so row 4 is
        // red there.
        QPoint at;
        QRgb colour;
    } cases[] = {
        {"crop the right half", [&] { KXCodec_PlayerSetVideoCrop(p, 0.5, 0, 0.5, 1); }, -1, -1, QSize(32, 32), QPoint(16, 16), qRgb(0, 0, 255)},
        {"mirror", [&] { KXCodec_PlayerSetVideoMirror(p, 1); }, -1, -1, QSize(64, 32), QPoint(4, 16), qRgb(0, 0, 255)},
        {"turn 90 clockwise", [&] { KXCodec_PlayerSetVideoRotate(p, 90); }, -1, -1, QSize(32, 64), QPoint(16, 4), qRgb(255, 0, 0)},
        {"letterbox in white", [&] { KXCodec_PlayerSetVideoPadAndColor(p, 1, 0xFFFFFFFF); }, 64, 64, QSize(64, 64), QPoint(32, 4), qRgb(255, 255, 255)},
        {"stretch", [&] { KXCodec_PlayerSetVideoPadAndColor(p, 0, 0xFFFFFFFF); }, 64, 64, QSize(64, 64), QPoint(4, 4), qRgb(255, 0, 0)},
        {"display aspect 1:1 in a 64x32 frame", [&] { KXCodec_PlayerSetVideoAspectRatio(p, 1, 1); }, 64, 32, QSize(64, 32), QPoint(4, 16), qRgb(0, 0, 0)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The resets and the case's own setting take effect together at the end of the batch.
        // Without the resets, the crop of the first case would carry over into the rest.
        KXCodec_PlayerBeginSettings(p);  // back to neutral, then this case's setting
        KXCodec_PlayerSetVideoCrop(p, 0, 0, 1, 1);
        KXCodec_PlayerSetVideoMirror(p, 0);
        KXCodec_PlayerSetVideoRotate(p, 0);
        KXCodec_PlayerSetVideoPadAndColor(p, 1, 0xFF000000);
        KXCodec_PlayerSetVideoAspectRatio(p, 0, 0);
        c.set();
        KXCodec_PlayerEndSettings(p);
        const QImage out = render(c.w, c.h);
        EXPECT_EQ(out.size(), c.size);
        // The mask drops the alpha byte, so only the colours are compared.
        EXPECT_EQ(out.pixel(c.at) & 0xFFFFFF, c.colour & 0xFFFFFF);
    }
    KXCodec_PlayerRelease(p);
    KXCodec_TrackRelease(track);
}

namespace {

// The picture a frame callback was lent, copied out.
struct LastPicture {
    // Guards the image, which the callback replaces on the player's thread while the test reads
    // it.
    std::mutex m;
    QImage image;
    std::atomic<int> calls{0};
};

// Copies the pixels out of the lent frame, whose memory is borrowed for the length of the
// callback. The copy is made before the lock is taken, so a test reading the last picture is held
// up only for the assignment.
uint32_t keepPicture(void* user, void* frame) {
    auto* s = static_cast<LastPicture*>(user);
    QImage copy = QImage(KXCodec_FrameGetVideoData(frame, 0), KXCodec_FrameGetVideoWidth(frame),
                         KXCodec_FrameGetVideoHeight(frame), KXCodec_FrameGetVideoStride(frame, 0), QImage::Format_RGB32)
                      .copy();
    std::lock_guard<std::mutex> lock(s->m);
    s->image = copy;
    // Raised after the image is in place, so a test that has seen the count finds the picture
    // there.
    ++s->calls;
    return 1;
}

// Lossy video does not give back pure colours, so each channel may be off by up to 39. That is
// still far from mixing up red, blue, black and white, which differ by 255 in some channel.
bool nearColour(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

}  // namespace

// A view's size set on a file player: pictures reach the callback at that size, as the
// open-size picture stretched over it, while snapshots keep the open size.
TEST_F(PlayerFixture, PicturesComeAtTheViewSizeAndSnapshotsAtTheOpenSize) {
    // Registers a callback, opens at one size and sets another for the view. The pictures lent to
    // the callback and the snapshots are then compared separately, since each follows its own
    // size.
    KX_REQUIRE_FFMPEG();
    // 320 x 180: left half red, right half blue.
    const QString halves = zvtest::media("halves-320x180.mp4",
                                         {"-f", "lavfi", "-i", "color=c=red:s=160x180:d=1", "-f", "lavfi", "-i",
                                          "color=c=blue:s=160x180:d=1", "-filter_complex", "hstack", "-c:v", "libx264",
                                          "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(halves.isEmpty());
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    struct Case {
        const char* what;
        uint32_t openW, openH;
        int viewW, viewH;
        bool crop;
        QSize shown, snapshot;
        // Three points to probe in the shown picture, with their colours. Opened at 320 x 320, the
        // 320 x 180 picture has bars of 70 rows above and below; scaled to a 100 x 100 view they
        // are almost 22 rows high, so row 5 is black. In the cases without bars, row 1 is already
        // part of the picture.
        QPoint at[3];
        QRgb colour[3];
    } cases[] = {
        {"own size into a smaller view", 0, 0, 100, 50, false, QSize(100, 50), QSize(320, 180),
         {{20, 25}, {80, 25}, {20, 1}}, {red, blue, red}},
        {"open size with bars, view of its shape", 320, 320, 100, 100, false, QSize(100, 100), QSize(320, 320),
         {{20, 50}, {80, 50}, {50, 5}}, {red, blue, black}},
        {"no view size: the open size", 320, 180, -1, -1, false, QSize(320, 180), QSize(320, 180),
         {{40, 90}, {280, 90}, {40, 1}}, {red, blue, red}},
        {"a crop: the pipeline's own picture, at the open size", 0, 0, 100, 50, true, QSize(160, 180), QSize(160, 180),
         {{20, 90}, {140, 90}, {80, 5}}, {blue, blue, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
        LastPicture seen;
        KXCodec_PlayerSetVideoFrameHandle(p, keepPicture, &seen);
        ASSERT_EQ(KXCodec_PlayerOpenFile(p, halves.toUtf8().constData(), c.openW, c.openH, 0, 0), 1);
        KXCodec_PlayerSetOutputSize(p, c.viewW, c.viewH);
        if (c.crop) KXCodec_PlayerSetVideoCrop(p, 0.5, 0, 0.5, 1);
        KXCodec_PlayerShowVideoFrame(p);
        ASSERT_TRUE(waitFor([&] { return seen.calls.load() >= 1; }));
        {
            std::lock_guard<std::mutex> lock(seen.m);
            EXPECT_EQ(seen.image.size(), c.shown);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(nearColour(seen.image.pixel(c.at[i]), c.colour[i]))
                    << i << ": " << QColor(seen.image.pixel(c.at[i])).name().toStdString();
        }
        unsigned char* bmp = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0);
        ASSERT_NE(bmp, nullptr);
        QImage shot;
        EXPECT_TRUE(shot.loadFromData(bmp, int(KXCodec_PlayerGetVideoImageSize(p, bmp)), "BMP"));
        KXCodec_PlayerFreeVideoImage(p, bmp);
        EXPECT_EQ(shot.size(), c.snapshot);
        // The cropped picture is blue all over, so there is no red half to look for. In the others
        // the points at 1/8 and 7/8 of the width, 40 and 280 of 320, lie clear of the seam at 160,
        // and half the height is clear of any bars.
        if (!c.crop) {
            EXPECT_TRUE(nearColour(shot.pixel(shot.width() / 8, shot.height() / 2), red));
            EXPECT_TRUE(nearColour(shot.pixel(shot.width() * 7 / 8, shot.height() / 2), blue));
        }
        KXCodec_PlayerRelease(p);
    }
}

namespace {

// The first picture of `file` as ffmpeg shows it through `filters` at w x h, as an image.
QImage ffmpegPicture(const QString& file, const QString& filters, int w, int h) {
    // The filters are put directly in front of the scaling, so they must be empty or end with a
    // comma.
    const auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-vf",
                                          filters + QString("scale=%1:%2").arg(w).arg(h), "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "bgra", "-"},
                               60000);
    // A null image stands for any failure: ffmpeg reporting an error, or a number of bytes that is
    // not one BGRA picture, 76800 for 160 x 120. The HDR test uses that to skip where the filters
    // are missing.
    if (r.exitCode != 0 || r.out.size() != w * h * 4) return QImage();
    // Copied because the image wraps the process output, which is gone when this function returns.
    return QImage(reinterpret_cast<const uchar*>(r.out.constData()), w, h, QImage::Format_RGB32).copy();
}

// The mean difference of two pictures' colour components.
double pictureGap(const QImage& a, const QImage& b) {
    // Pictures of different sizes can't be compared pixel by pixel, and a null one has no pixels.
    // The huge gap makes every check for closeness fail.
    if (a.size() != b.size() || a.isNull()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Averages over the three components and all pixels: a picture whose green is off by 6
    // everywhere, with red and blue exact, has a gap of 2.
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

// HDR pictures are shown tone-mapped as ffmpeg's tone mapping (zscale, Hable's curve) makes
// them: in a smaller view, where they are mapped after they are scaled down (a fraction of
// the work at 4K), as in a snapshot at their own size.
TEST_F(PlayerFixture, HdrPicturesLookToneMappedInAViewAsInSnapshots) {
    KX_REQUIRE_FFMPEG();
    const QString hdr = kxtest::media("player-pq.mp4", {"-f", "lavfi", "-i", "testsrc2=size=800x600:rate=25", "-t",
                                                        "1", "-c:v", "libx265", "-pix_fmt", "yuv420p10le",
                                                        "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                                                        "-colorspace", "bt2020nc", "-x265-params", "log-level=error"});
    ASSERT_FALSE(hdr.isEmpty());
    const QString hable = "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
                          "zscale=t=bt709:m=bt709:r=tv,format=yuv420p,";
    // ffmpeg's references for the view and for the snapshot. Both are tone-mapped at full size and
    // scaled last, so the one at 160 x 120 is made in another order than the player's.
    const QImage expected = ffmpegPicture(hdr, hable, 160, 120), expectedWhole = ffmpegPicture(hdr, hable, 800, 600);
    if (expected.isNull()) GTEST_SKIP() << "no zscale in this ffmpeg";
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    LastPicture seen;
    KXCodec_PlayerSetVideoFrameHandle(p, keepPicture, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, hdr.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerSetOutputSize(p, 160, 120);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() >= 1; }));
    unsigned char* bmp = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0);
    ASSERT_NE(bmp, nullptr);
    QImage shot;
    EXPECT_TRUE(shot.loadFromData(bmp, int(KXCodec_PlayerGetVideoImageSize(p, bmp)), "BMP"));
    KXCodec_PlayerFreeVideoImage(p, bmp);
    EXPECT_EQ(shot.size(), QSize(800, 600));
    EXPECT_LT(pictureGap(shot.convertToFormat(QImage::Format_RGB32), expectedWhole), 1.0) << "the snapshot";
    std::lock_guard<std::mutex> lock(seen.m);
    ASSERT_EQ(seen.image.size(), QSize(160, 120));
    // The looser limit, 3.5 against the snapshot's 1.0, allows for that order: mapping and then
    // averaging pixels does not give quite the same values as averaging first, because the curve
    // is not linear.
    EXPECT_LT(pictureGap(seen.image.convertToFormat(QImage::Format_RGB32), expected), 3.5) << "the view";
    // Shows that the measure can tell the difference. If the unmapped picture were also close to
    // the reference, the small gaps above would prove nothing.
    EXPECT_GT(pictureGap(ffmpegPicture(hdr, "", 160, 120), expected), 15.0)
        << "the PQ values shown as they are would differ";
    KXCodec_PlayerRelease(p);
}

// Sound alone, from a track: the player has neither a file nor pictures, and all the sound is
// queued before it opens.
TEST_F(PlayerFixture, TrackPlayerPlaysPushedSound) {
    KXCodecTrackHandle audio = KXCodec_TrackCreate(2);
    KXCodec_TrackSetSampleRate(audio, 48000);
    KXCodec_TrackSetChannels(audio, 2);
    std::vector<int16_t> block(2 * 4800);
    // Even samples, the left channel, are -8000 and odd ones 8000. Every sample has the same
    // magnitude, so the level is known wherever a block begins.
    for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(i % 2 ? 8000 : -8000);
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleFormat(f, 1);
    KXCodec_FrameSetSampleRate(f, 48000);
    KXCodec_FrameSetChannels(f, 2);
    for (int i = 0; i < 5; ++i) {  // 0.5 s in 100 ms blocks
        KXCodec_FrameSetAudioData(f, block.data(), 4800);
        KXCodec_FrameSetTime(f, i * 100000);
        KXCodec_TrackPushFrame(audio, f);
    }
    KXCodec_FrameSetAudioData(f, nullptr, 0);
    KXCodec_TrackPushFrame(audio, f);
    KXCodec_FrameRelease(f);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-10241);
    ASSERT_EQ(KXCodec_PlayerOpenTracks(p, nullptr, audio, nullptr, 0, 0, 0, 0), 1);
    KXCodec_TrackRelease(audio);  // the player holds its own reference
    // The last block starts at 400000 and its 4800 samples at 48000 a second last 100000 more. A
    // sound track's duration thus includes its last block.
    EXPECT_EQ(KXCodec_PlayerGetDuration(p), 500000u);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    QElapsedTimer t;
    t.start();
    KXCodec_PlayerPlay(p);
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    EXPECT_GE(t.elapsed(), 490) << "pushed sound plays on the wall clock (the end counts from 5 ms before)";
    KXCodecWaveData* b = KXCodec_PlayerGetAudioWaveData(p, 1);
    ASSERT_NE(b, nullptr);
    const auto* v = reinterpret_cast<const uint16_t*>(b + 44);
    // The first level belongs to a sample of -8000 and is still positive: levels are magnitudes,
    // with 32768 brought to 32767. That makes 7999.76 here, and the tolerance of 2 covers
    // rounding.
    EXPECT_NEAR(double(v[0]), 8000.0 / 32768 * 32767, 2);
    KXCodec_PlayerFreeAudioWaveData(p, b);
    KXCodec_PlayerRelease(p);
}

TEST_F(PlayerFixture, LoopRestartsInsteadOfCompleting) {
    KX_REQUIRE_FFMPEG();
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, tone(0.5).toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerEnableLoop(p, 1);
    KXCodec_PlayerPlay(p);
    // The clock passes the middle of the file, then starts over instead of completing.
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerGetPlayTime(p) >= 250000; }));
    bool completed = false;
    // Both states are read in each poll, so a completion that lasted for just a moment could still
    // be noticed. The clock has already passed 250000, so a lower reading means it has started
    // over; that half of the file lasts 250 ms, many polls long.
    EXPECT_TRUE(waitFor([&] {
        completed = completed || KXCodec_PlayerIsCompleted(p) == 1;
        return KXCodec_PlayerGetPlayTime(p) < 250000;
    })) << "the clock started over";
    EXPECT_FALSE(completed);
    EXPECT_EQ(KXCodec_PlayerIsRunning(p), 1);
    KXCodec_PlayerRelease(p);
}

namespace {

// The callback is handed nothing but its user pointer and the frame, so the player whose clock it
// reads travels in here.
struct Shown {
    std::mutex m;
    KXCodecPlayerHandle player = nullptr;
    std::vector<std::pair<int64_t, int64_t>> times;  // each picture's time, and the clock's as it came
};

uint32_t recordShown(void* user, void* frame) {
    auto* s = static_cast<Shown*>(user);
    // Read first, before the lock, so that waiting for the lock can't make the picture look later
    // than it came.
    const int64_t clock = int64_t(KXCodec_PlayerGetPlayTime(s->player));
    std::lock_guard<std::mutex> lock(s->m);
    s->times.emplace_back(KXCodec_FrameGetTime(frame), clock);
    return 1;
}

// 2 s of small pictures at 25 fps with a 440 Hz tone.
QString pictureAndToneClip() {
    return kxtest::media("late-pictures-tone.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                                                    "-i", "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v",
                                                    "libx264", "-preset", "ultrafast", "-c:a", "aac"});
}

// The sound a player presented, from its level blocks.
struct Presented {
    // Filled by take(), which has to be called again and again while the sound plays, as each call
    // compares the blocks it finds with the clock at that moment.
    uint64_t frames = 0;  // sample frames
    int64_t behind = 0;   // the most the sound presented by a look ended before the clock (before 1.9 s)
    void take(KXCodecPlayerHandle p) {
        // The clock is read once, before the blocks are taken, so sound presented while the loop
        // runs is not counted as behind.
        const int64_t clock = int64_t(KXCodec_PlayerGetPlayTime(p));
        while (KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1)) {
            uint64_t from = 0;
            // The block's start time in microseconds, put together from eight bytes with the
            // lowest first.
            for (int i = 0; i < 8; ++i) from |= uint64_t(block[16 + i]) << (8 * i);
            uint32_t rate = 0;
            std::memcpy(&rate, block + 28, 4);
            const uint32_t count = KXCodec_WaveDataGetCount(block);
            frames += count;
            // A block from 100000 with 4410 sample frames at 44100 a second ends at 200000. A
            // block without a rate gets the largest time instead, which avoids dividing by zero
            // and keeps it out of the comparison below.
            const int64_t end = rate > 0 ? int64_t(from + uint64_t(count) * 1000000 / rate) : INT64_MAX;
            // The last tenth of a second is left out, as there is no later sound to follow it. The
            // lag starts at 0, so sound that is ahead of the clock leaves it unchanged.
            if (end < 1900000) behind = std::max(behind, clock - end);
            KXCodec_PlayerFreeAudioWaveData(p, block);
        }
    }
};

// Plays an open player to its end with its levels on, looking at the sound it presents.
bool playToTheEnd(KXCodecPlayerHandle p, Presented& sound) {
    // Switched on before Play, so that the blocks add up to all the sound that is presented.
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    KXCodec_PlayerPlay(p);
    const bool ended = waitFor([&] {
        sound.take(p);
        return KXCodec_PlayerIsCompleted(p) == 1;
    }, 20000 * zvtest::loadScale());
    // Takes the blocks that were presented between the last look in the wait and the end.
    sound.take(p);
    return ended;
}

}  // namespace

// A picture path slower than the pictures last (4K HDR on a slow machine): the player
// drops the pictures that came late and keeps time, its sound going on, instead of showing
// every picture ever further behind its clock and ending long after the file.
TEST_F(PlayerFixture, LatePicturesAreDroppedAndTheClockKeepsTime) {
    KX_REQUIRE_FFMPEG();
    const QString clip = pictureAndToneClip();
    ASSERT_FALSE(clip.isEmpty());
    // This setting takes no player, so it holds for the whole process. It is set before the player
    // exists and goes back to 0 as soon as the end is reached, or the following tests would be
    // slowed too.
    kxcodec_testing::slowPicturePath(120);  // three pictures' time each
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Shown shown;
    shown.player = p;
    KXCodec_PlayerSetVideoFrameHandle(p, recordShown, &shown);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, clip.toUtf8().constData(), 0, 0, 0, 0), 1);
    Presented sound;
    EXPECT_TRUE(playToTheEnd(p, sound));
    kxcodec_testing::slowPicturePath(0);
    // From here on no callback can add a picture, so the shown pictures and the dropped ones
    // counted next belong to the same finished playback.
    KXCodec_PlayerSetVideoFrameHandle(p, nullptr, nullptr);
    const int64_t dropped = kxcodec_testing::droppedPictures(p);
    std::lock_guard<std::mutex> lock(shown.m);
    ASSERT_FALSE(shown.times.empty());
    // At 120 ms a picture, two seconds have room for about 17 of the clip's 50, so a player that
    // keeps time has to drop some.
    EXPECT_GT(dropped, 0);
    // Every picture after the first one (shown when the file opened) is shown or dropped.
    EXPECT_EQ(int64_t(shown.times.size()) + dropped, 49);
    EXPECT_EQ(shown.times.back().first, 1960000) << "the last picture is shown";
    // A picture comes once it is due, and the clock has not run on by more than the picture
    // path takes and the pictures a player lets pass before it drops one (shown one by one,
    // the last would come some 4 s late).
    int64_t early = 0, late = 0;
    for (const auto& [time, clock] : shown.times) {
        // Starts at 0 and grows only when a picture's time is beyond the clock's reading as it
        // came, so a final 0 means that not one was early.
        early = std::max(early, time - clock);
        late = std::max(late, clock - time);
    }
    EXPECT_EQ(early, 0) << "no picture comes before its time";
    EXPECT_LT(late, 1000000) << "no picture comes a second or more after its time";
    EXPECT_LT(int64_t(KXCodec_PlayerGetPlayTime(p)), shown.times.back().second + 1000000)
        << "the clock stops at the end of the file, soon after its last picture";
    // The clip holds 88200 sample frames; the bound is 83790, or 1.9 of its 2 seconds.
    EXPECT_GE(sound.frames, 44100u * 19 / 10) << "the sound went on to the end";
    KXCodec_PlayerRelease(p);
}

// Pictures that decode slower than they play (4K HEVC on two cores): the sound is read on
// without waiting for them, so it is presented when it is due, not as late as the pictures
// are decoded.
TEST_F(PlayerFixture, SoundGoesOnWhilePicturesDecodeSlowly) {
    KX_REQUIRE_FFMPEG();
    const QString clip = pictureAndToneClip();
    ASSERT_FALSE(clip.isEmpty());
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, clip.toUtf8().constData(), 0, 0, 0, 0), 1);
    // Set after opening, so that the opening is not slowed, and before playing. At 100 ms each the
    // 50 pictures take five seconds to decode, while the sound lasts two.
    kxcodec_testing::slowPictureDecoding(100);  // two and a half times as long as a picture lasts
    Presented sound;
    EXPECT_TRUE(playToTheEnd(p, sound));
    kxcodec_testing::slowPictureDecoding(0);
    EXPECT_GE(sound.frames, 44100u * 19 / 10) << "the whole sound";
    // Read only as the pictures are decoded, it would be a second and more behind its time.
    EXPECT_LT(sound.behind, 600000) << "the sound is presented when it is due";
    KXCodec_PlayerRelease(p);
}

namespace {

// A small clip made with ffmpeg once per run.
QString clip(const QString& name, const QStringList& args) {
    const QString out = kxtest::mediaDir() + "/" + name;
    // An existing file is taken as it is, whatever the arguments, so each name must stand for one
    // set of arguments.
    if (!QFileInfo::exists(out)) zvtest::run("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{out});
    return out;
}

// 3 s of plain blue pictures, 320x180 at 25 fps.
QString blueClip() {
    return clip("blue.mp4", {"-f", "lavfi", "-i", "color=c=0x0000FF:s=320x180:r=25:d=3", "-c:v", "libx264", "-preset",
                             "veryfast", "-pix_fmt", "yuv420p"});
}

// The newest processed picture, copied inside the callback.
struct Grab {
    std::mutex m;
    // Rows packed without gaps, width * 4 bytes each, whatever the stride of the frame they came
    // from.
    std::vector<uint8_t> bgra;
    int width = 0, height = 0;
    int64_t time = -1;
    std::atomic<int> calls{0};
    // Unlike keepPicture(), this keeps the picture's time and its raw bytes. The copying is done
    // under the lock, so the size, the time and the pixels always belong to the same picture.
    static uint32_t onFrame(void* user, void* frame) {
        auto* g = static_cast<Grab*>(user);
        std::lock_guard<std::mutex> lock(g->m);
        g->width = KXCodec_FrameGetVideoWidth(frame);
        g->height = KXCodec_FrameGetVideoHeight(frame);
        g->time = KXCodec_FrameGetTime(frame);
        const auto* data = static_cast<const uint8_t*>(KXCodec_FrameGetVideoData(frame, 0));
        const int stride = KXCodec_FrameGetVideoStride(frame, 0);
        g->bgra.resize(size_t(g->width) * size_t(g->height) * 4);
        // Copied row by row because the frame's stride may be larger than the visible row. A frame
        // without data skips the copying.
        for (int y = 0; y < g->height && data; ++y)
            std::memcpy(g->bgra.data() + size_t(y) * size_t(g->width) * 4, data + int64_t(y) * stride, size_t(g->width) * 4);
        ++g->calls;
        return 1;
    }
    // Asks for the current picture again and waits for it.
    bool refresh(KXCodecPlayerHandle p) {
        // The count is read before the request, so an earlier picture can't end the wait. The
        // caller must not hold `m` here: onFrame() needs it to deliver, and the wait would run
        // into its deadline.
        const int before = calls.load();
        KXCodec_PlayerShowVideoFrame(p);
        return waitFor([&] { return calls.load() > before; });
    }
    // Reads the packed bytes, which are in the order blue, green, red. The point must lie inside
    // the picture, and the lock should be held while the player can still deliver.
    QRgb at(int x, int y) {
        const uint8_t* px = bgra.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return qRgb(px[2], px[1], px[0]);
    }
    // Pixels further than `tolerance` from the colour in any channel.
    int differing(QRgb colour, int tolerance) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = at(x, y);
                // The comparison counts as 1 or 0, so a pixel is counted once even if several
                // channels are off.
                n += std::abs(qRed(c) - qRed(colour)) > tolerance || std::abs(qGreen(c) - qGreen(colour)) > tolerance ||
                     std::abs(qBlue(c) - qBlue(colour)) > tolerance;
            }
        return n;
    }
};

// The limit itself is accepted here, unlike in nearColour(), and each caller chooses it.
bool near(QRgb c, QRgb want, int tolerance) {
    return std::abs(qRed(c) - qRed(want)) <= tolerance && std::abs(qGreen(c) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(c) - qBlue(want)) <= tolerance;
}

}  // namespace

// Places a picture and a text in two slots, reads back where the player says they are, and then
// looks for them in the rendered pixels. The read-backs are fractions of the picture, so they are
// multiplied by 320 and 180 before they are compared with pixels.
TEST_F(PlayerFixture, ImageWatermarkIsDrawnWhereTheReadBacksPlaceIt) {
    KX_REQUIRE_FFMPEG();
    const QString png = clip("red40x20.png", {"-f", "lavfi", "-i", "color=c=0xFF0000:s=40x20", "-frames:v", "1"});
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Grab grab;
    KXCodec_PlayerSetVideoFrameHandle(p, Grab::onFrame, &grab);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, blueClip().toUtf8().constData(), 0, 0, 0, 0), 1);
    EXPECT_EQ(KXCodec_PlayerGetWatermarkImageWidth(p), 0.0) << "no picture yet";
    KXCodec_PlayerSetVideoWatermarkMaxCount(p, 2);
    // Chooses the slot that the watermark calls after it work on, for setting and reading back
    // alike, until another index is set.
    KXCodec_PlayerSetWatermarkIndex(p, 0);
    KXCodec_PlayerSetWatermarkImageFile(p, png.toUtf8().constData());
    KXCodec_PlayerSetWatermarkImagePosition(p, 0.5, 0.25);
    // Per cent of the file's own 40 x 20 pixels: 80 wide and 20 high, which as fractions are 80 /
    // 320 = 0.25 and 20 / 180.
    KXCodec_PlayerSetWatermarkImageScale(p, 200, 100);

    // The read-backs: 80 x 20 pixels at (160, 45) of the 320 x 180 picture.
    EXPECT_DOUBLE_EQ(KXCodec_PlayerGetWatermarkImageWidth(p), 0.25);
    EXPECT_DOUBLE_EQ(KXCodec_PlayerGetWatermarkImageHeight(p), 20.0 / 180);
    EXPECT_DOUBLE_EQ(KXCodec_PlayerGetWatermarkImagePosX(p), 0.5);
    EXPECT_DOUBLE_EQ(KXCodec_PlayerGetWatermarkImagePosY(p), 0.25);
    double w = 0, h = 0;
    EXPECT_EQ(KXCodec_PlayerGetWatermarkImageRect(p, 0, 0, &w, &h), 1);
    EXPECT_DOUBLE_EQ(w, 0.25);
    EXPECT_DOUBLE_EQ(h, 20.0 / 180);
    double cx[4], cy[4];
    EXPECT_EQ(KXCodec_PlayerGetWatermarkTextRect(p, cx, cy), 0) << "no text in the slot";
    EXPECT_EQ(KXCodec_PlayerGetWatermarkTextWidth(p), 0.0);

    ASSERT_TRUE(grab.refresh(p));
    {
        std::lock_guard<std::mutex> lock(grab.m);
        ASSERT_EQ(grab.width, 320);
        // The box runs from (160, 45) to (240, 65). The height is rounded because 20 / 180 * 180
        // may come out just below 20, which a plain conversion would cut to 19.
        const int x0 = int(0.5 * 320), y0 = int(0.25 * 180), x1 = x0 + int(w * 320), y1 = y0 + int(std::lround(h * 180));
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // Stays two pixels inside the box, where lossy colour and the blending at the edges do not
        // reach. The two loops below look two or three pixels outside it, so a box that is off by
        // a few pixels fails on one side or the other.
        for (int y = y0 + 2; y < y1 - 2; y += 3)
            for (int x = x0 + 2; x < x1 - 2; x += 3) ASSERT_TRUE(near(grab.at(x, y), red, 40)) << x << "," << y;
        for (int x : {x0 - 3, x1 + 2}) EXPECT_TRUE(near(grab.at(x, (y0 + y1) / 2), blue, 40)) << x;
        for (int y : {y0 - 3, y1 + 2}) EXPECT_TRUE(near(grab.at((x0 + x1) / 2, y), blue, 40)) << y;
        EXPECT_TRUE(near(grab.at(10, 170), blue, 40));
    }

    // A text on the second slot: its corners frame the box that the read-backs give.
    KXCodec_PlayerSetWatermarkIndex(p, 1);
    KXCodec_PlayerSetWatermarkText(p, "Preview");
    KXCodec_PlayerSetWatermarkTextPosition(p, 0.1, 0.6);
    EXPECT_EQ(KXCodec_PlayerGetWatermarkImageRect(p, 0, 0, &w, &h), 0) << "the second slot has no picture";
    ASSERT_EQ(KXCodec_PlayerGetWatermarkTextRect(p, cx, cy), 1);
    EXPECT_GT(KXCodec_PlayerGetWatermarkTextWidth(p), 0.05);
    EXPECT_DOUBLE_EQ(cx[0], KXCodec_PlayerGetWatermarkTextPosX(p));
    EXPECT_DOUBLE_EQ(cy[0], KXCodec_PlayerGetWatermarkTextPosY(p));
    // The corners run from the top left to the top right and then down, so corners 0 and 1 give
    // the width and 0 and 2 the height.
    EXPECT_NEAR(cx[1] - cx[0], KXCodec_PlayerGetWatermarkTextWidth(p), 1e-9);
    EXPECT_NEAR(cy[2] - cy[0], KXCodec_PlayerGetWatermarkTextHeight(p), 1e-9);
    ASSERT_TRUE(grab.refresh(p));
    {
        std::lock_guard<std::mutex> lock(grab.m);
        int inside = 0, outside = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                // Neither the blue canvas nor the red picture of the first slot has much green, so
                // this picks out the text's pixels without knowing the shapes of its letters.
                if (qGreen(grab.at(x, y)) < 128) continue;  // the text is white; nothing else is green
                const bool in = x >= cx[0] * 320 - 1 && x <= cx[1] * 320 + 1 && y >= cy[0] * 180 - 1 && y <= cy[2] * 180 + 1;
                (in ? inside : outside)++;
            }
        // A text that was not drawn would have no pixels outside its box either, so some must be
        // found inside for the next check to mean anything.
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
    }
    KXCodec_PlayerRelease(p);
}

TEST_F(PlayerFixture, TextSubtitlesShowOnlyWhileTheirCueIs) {
    KX_REQUIRE_FFMPEG();
    const QString srt = kxtest::mediaDir() + "/cue.srt";
    // One cue from 1 s to 2 s, written anew on each run. The times sought below lie well inside or
    // outside it, none at its edges.
    zvtest::writeFile(srt, "1\n00:00:01,000 --> 00:00:02,000\nSUBTITLE LINE\n\n");
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Grab grab;
    KXCodec_PlayerSetVideoFrameHandle(p, Grab::onFrame, &grab);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, blueClip().toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerSetSubtlFile(p, srt.toUtf8().constData());
    // Forward through the cue, then back into it and before it.
    for (const auto& [at, shown] : {std::pair{500000, false}, {1500000, true}, {2500000, false}, {1200000, true}, {300000, false}}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(KXCodec_PlayerSeek(p, uint64_t(at)), 1);
        ASSERT_TRUE(grab.refresh(p));
        std::lock_guard<std::mutex> lock(grab.m);
        EXPECT_NEAR(double(grab.time), at, 40000);
        // The clip is plain blue, so a pixel far from blue can only be subtitle. With no cue on,
        // not a single one is allowed.
        const int changed = grab.differing(qRgb(0, 0, 255), 40);
        if (shown) EXPECT_GT(changed, 200);
        else EXPECT_EQ(changed, 0);
    }
    KXCodec_PlayerRelease(p);
}

TEST_F(PlayerFixture, BackgroundSoundIsHeardInTheLevels) {
    KX_REQUIRE_FFMPEG();
    const QString silence = clip("silence2.wav", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2"});
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, silence.toUtf8().constData(), 0, 0, 0, 0), 1);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    auto peakWhilePlaying = [&]() {
        KXCodec_PlayerFreeAudioWaveData(p, KXCodec_PlayerGetAudioWaveData(p, 1));
        KXCodec_PlayerSeek(p, 0);  // a slow machine may have used up the file in earlier rounds
        KXCodec_PlayerPlay(p);
        // Here too -1 means that no levels came, so the checks for 0 below can't pass on a player
        // that presented nothing.
        int peak = -1;
        uint32_t values = 0;
        waitFor([&] {  // a quarter of a second of presented sound
            KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
            if (!block) return false;
            const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
            const uint32_t n = KXCodec_WaveDataGetCount(block) * KXCodec_WaveDataGetChannels(block);
            if (n) peak = std::max(peak, int(*std::max_element(v, v + n)));
            values += KXCodec_WaveDataGetCount(block);
            KXCodec_PlayerFreeAudioWaveData(p, block);
            return values >= 44100 / 4;
        });
        KXCodec_PlayerPause(p);
        return peak;
    };
    EXPECT_EQ(peakWhilePlaying(), 0) << "the source is silent";
    const double peak = kxtest::peakOf(tone(1));
    // Makes sure the tone is loud before it is used as the yardstick: the tolerances are fractions
    // of this peak and would mean nothing for a silent file.
    ASSERT_GT(peak, 1000);
    KXCodec_PlayerSetAudioBackgroundIndex(p, 0);
    KXCodec_PlayerSetAudioBackgroundFile(p, tone(1).toUtf8().constData());
    // The tone lasts one second and the silent source two, so looping keeps the slot sounding
    // through all of the source.
    KXCodec_PlayerSetAudioBackgroundLoop(p, 1);
    EXPECT_NEAR(peakWhilePlaying(), peak, peak * 0.05) << "the background file's own peak";
    KXCodec_PlayerSetAudioBackgroundVolume(p, 50);
    // The tolerance is still 5 per cent of the full peak, not of the half: for a peak of 4096 the
    // result may lie about 205 either side of 2048.
    EXPECT_NEAR(peakWhilePlaying(), peak / 2, peak * 0.05);
    KXCodec_PlayerSetAudioBackgroundFile(p, nullptr);
    EXPECT_EQ(peakWhilePlaying(), 0) << "a cleared slot is silent again";
    KXCodec_PlayerRelease(p);
}

namespace {

// A watermark preview's canvas: black 160 x 90 pictures up to 2 s and a sound track of
// two silent sample frames, both refilled from the seek time, as the preview does.
struct CanvasTracks {
    KXCodecTrackHandle video = KXCodec_TrackCreate(1);
    KXCodecTrackHandle audio = KXCodec_TrackCreate(2);
    // Both callbacks get the address of this object, so it must stay where it is and outlive the
    // player, whose seeks call back into it.
    CanvasTracks() {
        KXCodec_TrackSetSampleRate(audio, 44100);
        KXCodec_TrackSetChannels(audio, 2);
        KXCodec_TrackSetSeekCallback(video, onVideoSeek, this);
        KXCodec_TrackSetSeekCallback(audio, onAudioSeek, this);
        fillVideo(0);
        fillAudio(0);
    }
    // Runs when the test's locals go, after the player has been released, and before the fixture
    // counts the objects left.
    ~CanvasTracks() {
        KXCodec_TrackRelease(video);
        KXCodec_TrackRelease(audio);
    }
    void fillVideo(int64_t from) {
        std::vector<uint8_t> black(160 * 90 * 4, 0);
        // Sets each pixel's alpha byte and leaves the colours at 0, which makes the canvas opaque
        // black, not transparent.
        for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, 160, 90);
        // Starts at exactly the time asked for, without rounding to a grid as TrackFeeder does:
        // after a seek to 500000 the first picture's own time is 500000. The canvas test compares
        // for equality on the strength of that.
        for (int64_t t = from; t < 2000000; t += 40000) {
            KXCodec_FrameSetVideoData(f, 0, black.data(), 160 * 4);
            KXCodec_FrameSetTime(f, t);
            KXCodec_TrackPushFrame(video, f);
        }
        KXCodec_FrameSetVideoData(f, 0, nullptr, 0);
        KXCodec_TrackPushFrame(video, f);
        KXCodec_FrameRelease(f);
    }
    void fillAudio(int64_t from) {
        int16_t quiet[4] = {0, 0, 0, 0};
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetSampleFormat(f, 1);
        KXCodec_FrameSetSampleRate(f, 44100);
        KXCodec_FrameSetChannels(f, 2);
        KXCodec_FrameSetAudioData(f, quiet, 2);
        KXCodec_FrameSetTime(f, from);
        KXCodec_TrackPushFrame(audio, f);
        // The end mark follows right after the two sample frames, so the track itself has
        // practically no sound, and whatever is heard for longer comes from the background slot.
        KXCodec_FrameSetAudioData(f, nullptr, 0);
        KXCodec_TrackPushFrame(audio, f);
        KXCodec_FrameRelease(f);
    }
    static uint32_t onVideoSeek(void* user, uint64_t t) {
        static_cast<CanvasTracks*>(user)->fillVideo(int64_t(t));
        return 0;
    }
    static uint32_t onAudioSeek(void* user, uint64_t t) {
        static_cast<CanvasTracks*>(user)->fillAudio(int64_t(t));
        return 0;
    }
};

}  // namespace

// A moving clip in watermark slot 0 over a black canvas, and a tone in background slot 0
// heard over the canvas's silence.
TEST_F(PlayerFixture, CanvasTracksShowAVideoSlotAndPlayTheBackgroundTone) {
    KX_REQUIRE_FFMPEG();
    const QString mp4 = clip("slot-testsrc2s.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2", "-c:v",
                                                    "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
    const double peak = kxtest::peakOf(tone(1));
    ASSERT_GT(peak, 1000);
    CanvasTracks canvas;
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-10241);
    Grab grab;
    KXCodec_PlayerSetVideoFrameHandle(p, Grab::onFrame, &grab);
    ASSERT_EQ(KXCodec_PlayerOpenTracks(p, canvas.video, canvas.audio, nullptr, 0, 0, 0, 0), 1);
    KXCodec_PlayerSetVideoWatermarkMaxCount(p, 1);
    KXCodec_PlayerSetWatermarkIndex(p, 0);
    KXCodecStreamHandle slotClip = KXCodec_StreamOpenFile(mp4.toUtf8().constData(), 0);
    ASSERT_NE(slotClip, nullptr);
    KXCodec_PlayerSetWatermarkImageStream(p, slotClip);
    // Given back at once, though the slot is rendered later: the player must hold the stream by
    // itself. The music stream below is handled the same way.
    KXCodec_StreamRelease(slotClip);
    KXCodec_PlayerSetWatermarkImagePosition(p, 0.25, 0.25);
    KXCodec_PlayerSetWatermarkImageSize(p, 0.5, 0.5);
    KXCodecStreamHandle music = KXCodec_StreamOpenFile(tone(1).toUtf8().constData(), 0);
    ASSERT_NE(music, nullptr);
    KXCodec_PlayerSetAudioBackgroundIndex(p, 0);
    KXCodec_PlayerSetAudioBackgroundStream(p, music);
    KXCodec_StreamRelease(music);

    // The slot is 80 x 45 pixels at (40, 22); the canvas around it stays black.
    auto pictureAt = [&](int64_t t) {
        EXPECT_EQ(KXCodec_PlayerSeek(p, uint64_t(t)), 1);
        EXPECT_TRUE(grab.refresh(p));
        std::lock_guard<std::mutex> lock(grab.m);
        EXPECT_EQ(grab.time, t);
        EXPECT_EQ(grab.width, 160);
        // The four corner areas and one point under the slot, which ends at row 67. Black there
        // shows that the clip was scaled into its box and not over the canvas.
        for (auto [x, y] : {std::pair{5, 5}, {150, 5}, {5, 80}, {150, 80}, {80, 75}})
            EXPECT_EQ(grab.at(x, y), qRgb(0, 0, 0)) << x << "," << y;
        std::vector<QRgb> slot;
        // The slot less a margin of about three pixels: 74 columns by 39 rows, 2886 pixels, in the
        // same order each time so that two pictures can be compared by index.
        for (int y = 25; y < 64; ++y)
            for (int x = 43; x < 117; ++x) slot.push_back(grab.at(x, y));
        return slot;
    };
    const std::vector<QRgb> early = pictureAt(500000), late = pictureAt(1500000);
    ASSERT_EQ(early.size(), late.size());
    int lit = 0, changed = 0;
    for (size_t i = 0; i < early.size(); ++i) {
        // Counts pixels that are bright at both times, so the clip has to be visible in both
        // pictures. The next line counts those whose green has moved by more than 24, which a
        // still picture would not show.
        lit += qGray(early[i]) > 16 && qGray(late[i]) > 16;
        changed += std::abs(qGreen(early[i]) - qGreen(late[i])) > 24;
    }
    EXPECT_GT(lit, int(early.size()) / 2) << "the clip shows in the slot";
    EXPECT_GT(changed, int(early.size()) / 20) << "a second later the clip shows another picture";

    // From the start: the tone's own peak in the level blocks, though the canvas is silent.
    KXCodec_PlayerSeek(p, 0);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    KXCodec_PlayerPlay(p);
    int best = -1;
    // The wait ends at completion and not at the first loud block, so the peak is taken over the
    // blocks met during the whole playback.
    EXPECT_TRUE(waitFor([&] {
        KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
        if (block) {
            const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
            const uint32_t n = KXCodec_WaveDataGetCount(block) * KXCodec_WaveDataGetChannels(block);
            if (n) best = std::max(best, int(*std::max_element(v, v + n)));
        }
        KXCodec_PlayerFreeAudioWaveData(p, block);
        return KXCodec_PlayerIsCompleted(p) == 1;
    }));
    EXPECT_NEAR(best, peak, peak * 0.05);
    KXCodec_PlayerRelease(p);
}

// An application about to refill a track from a new time drops what it queued before.
TEST_F(PlayerFixture, SeekPrepareDropsWhatATrackHeld) {
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(1);
    ASSERT_EQ(KXCodec_PlayerOpenTrack(p, track, 0, 0), 1);
    // Pushes one flat grey 8 x 8 picture, whose value later tells which push a fetched picture
    // came from.
    auto push = [&](uint8_t grey, int64_t t) {
        std::vector<uint8_t> px(8 * 8 * 4, grey);
        KXCodecFrameHandle f = KXCodec_FrameCreate();
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, 8, 8);
        KXCodec_FrameSetVideoData(f, 0, px.data(), 8 * 4);
        KXCodec_FrameSetTime(f, t);
        KXCodec_TrackPushFrame(track, f);
        KXCodec_FrameRelease(f);
    };
    push(40, 0);
    EXPECT_EQ(KXCodec_TrackSeekPrepare(track, nullptr, 1000000, 2000000, 1), 1);
    // The picture pushed at 0 has not been played, so a step would have found it; 0 shows that it
    // is gone from the queue.
    EXPECT_EQ(KXCodec_PlayerFrameStep(p, 1), 0) << "nothing left from before";
    push(200, 1000000);
    EXPECT_EQ(KXCodec_PlayerFrameStep(p, 1), 1);
    KXCodecFrameHandle out = KXCodec_PlayerGetVideoFrame(p);
    ASSERT_NE(out, nullptr);
    // 200 is the value pushed after the preparation and 40 the one before, so a single byte is
    // enough to tell them apart.
    EXPECT_EQ(static_cast<const uint8_t*>(KXCodec_FrameGetVideoData(out, 0))[0], 200);
    KXCodec_FrameRelease(out);
    KXCodec_PlayerRelease(p);
    KXCodec_TrackRelease(track);
}

// A chained Ogg file (a second of silence, then a second of tone, written one after
// the other) plays both links on one clock, and a seek lands in the second.
TEST_F(PlayerFixture, ChainedOggPlaysEveryLink) {
    KX_REQUIRE_FFMPEG();
    const QString quiet = kxtest::media("link-quiet.ogg", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "1", "-c:a", "libvorbis"});
    const QString loud = kxtest::media("link-tone.ogg", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", "-c:a", "libvorbis"});
    // The process id in the name keeps test programs running side by side from writing the same
    // file. It is removed at the end of the test.
    const QString chained = QDir::temp().filePath(QString("kx-chained-%1.ogg").arg(QCoreApplication::applicationPid()));
    // Ogg allows complete streams to follow one another in one file, so joining the bytes is all
    // it takes to make a chain.
    zvtest::writeFile(chained, zvtest::readBytes(quiet) + zvtest::readBytes(loud));
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);  // no sound server: the monotonic clock
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, chained.toUtf8().constData(), 0, 0, 0, 0), 1);
    EXPECT_NEAR(double(KXCodec_PlayerGetDuration(p)), 2000000.0, 50000.0);
    KXCodec_PlayerEnableAudioWaveData(p, 1);
    // This is 0.4 s into the second link. Everything before 1 s is silent, so a loud level can
    // come only from the tone after it.
    KXCodec_PlayerSeek(p, 1400000);
    KXCodec_PlayerPlay(p);
    int peak = 0;
    ASSERT_TRUE(waitFor([&] {
        if (KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1)) {
            const auto* v = reinterpret_cast<const uint16_t*>(block + 44);
            peak = std::max<int>(peak, *std::max_element(v, v + KXCodec_WaveDataGetCount(block)));
            KXCodec_PlayerFreeAudioWaveData(p, block);
        }
        // Also stops at completion, so a file that ends without its tone fails on the peak below
        // and does not sit out the whole deadline.
        return peak > 2000 || KXCodec_PlayerIsCompleted(p) == 1;
    }));
    EXPECT_GT(peak, 2000) << "the second link's tone";
    ASSERT_TRUE(waitFor([&] { return KXCodec_PlayerIsCompleted(p) == 1; }));
    // A clock that started over with each link would stop at about one second.
    EXPECT_GE(KXCodec_PlayerGetPlayTime(p), 1900000u) << "played to the end of the second link";
    KXCodec_PlayerRelease(p);
    QFile::remove(chained);
}

// Every stream counts from the file's first presented sample: in a file whose sound
// starts at 0 and whose pictures start half a second later, the first picture shows at
// 0.5 s of the bar and the sound plays from 0.
TEST_F(PlayerFixture, StreamsCountFromTheFilesFirstSample) {
    KX_REQUIRE_FFMPEG();
    const QString late = kxtest::media("late-picture.mkv", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-itsoffset",
                                                            "0.5", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1.5",
                                                            "-map", "0:a", "-map", "1:v", "-c:v", "libx264", "-c:a", "aac"});
    const QJsonObject probe = kxtest::ffprobe(late);
    // Stays at -1 if no picture stream is found, and the check that follows then fails on the file
    // and not on the player.
    double pictureStart = -1;
    for (const QJsonValue& st : probe["streams"].toArray())
        if (st.toObject()["codec_type"].toString() == "video") pictureStart = st.toObject()["start_time"].toString().toDouble();
    ASSERT_NEAR(pictureStart, 0.5, 0.05) << "the file made";
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    Seen seen;
    KXCodec_PlayerSetVideoFrameHandle(p, record, &seen);
    ASSERT_EQ(KXCodec_PlayerOpenFile(p, late.toUtf8().constData(), 0, 0, 0, 0), 1);
    const QJsonObject format = probe["format"].toObject();
    // The expected length is the container's duration less its start time, in seconds, turned into
    // microseconds. A millisecond is allowed.
    EXPECT_NEAR(double(KXCodec_PlayerGetDuration(p)),
                (format["duration"].toString().toDouble() - format["start_time"].toString().toDouble()) * 1e6, 1000.0);
    KXCodec_PlayerShowVideoFrame(p);
    ASSERT_TRUE(waitFor([&] { return seen.calls.load() >= 1; }));
    {
        std::lock_guard<std::mutex> lock(seen.m);
        EXPECT_NEAR(double(seen.times[0]), double(pictureStart * 1e6), 1000.0) << "the first picture's place on the bar";
    }
    // Showing the first picture, which belongs at half a second, must not move the clock there, or
    // the half second of sound in front of it would be skipped.
    EXPECT_EQ(KXCodec_PlayerGetPlayTime(p), 0u) << "the sound before it plays";
    KXCodec_PlayerRelease(p);
}
