// The watermark preview player on the recording fake: the canvas frames and
// silence it queues, the frame-boundary times, the set-up of the watermark
// file, the seek callback and the order in which it lets go of the engine.
#include "KXCodecFake.h"
#include "PlayerTestBar.h"
#include "QWatermarkPlayWidget.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Keeps the log entries that start with prefix, in call order. rfind with position 0 tests the
// start of the string only, and callers end the prefix with the opening bracket so that a longer
// call name beginning the same way does not match.
std::vector<std::string> wmCallsOf(const kxfake::FakeEngine& fake, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& l : fake.log())
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

// Position of the first entry that starts with prefix, or -1 when there is none. Since -1 sorts
// before every real position, a test that compares two positions has to check first that both were
// found.
int wmIndexOf(const std::vector<std::string>& log, const std::string& prefix)
{
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0)
            return int(i);
    return -1;
}

// The times of the frames a fill pushed, in order.
std::vector<std::string> wmFrameTimes(const kxfake::FakeEngine& fake)
{
    std::vector<std::string> times;
    for (const auto& l : wmCallsOf(fake, "FrameSetTime(")) {
        // An entry ends in ", <time>)", so the time starts two characters after the comma, and the
        // length drops those two and the closing bracket. "FrameSetTime(f, 1000000)" has 24
        // characters with the comma at 14: substr(16, 7) gives "1000000".
        const size_t comma = l.find(", ");
        times.push_back(l.substr(comma + 2, l.size() - comma - 3));
    }
    return times;
}

TEST(WatermarkCanvas, TimesMoveToFrameBoundaries)
{
    struct Case {
        bool video;
        bool extend;
        std::vector<std::string> times;
    };
    // The times are multiples of 40000, one frame at 25 a second in microseconds. The start
    // 1000001 moves down to frame 25, at 1000000. The end 2000000 is frame 50: extended it becomes
    // frame 51 for video and 52 for audio, otherwise 49 for video and 50 for audio.
    const Case cases[] = {
        {true, true, {"1000000", "2040000"}},
        {false, true, {"1000000", "2080000"}},
        {true, false, {"1000000", "1960000"}},
        {false, false, {"1000000", "2000000"}},
    };
    for (const Case& c : cases) {
        kxfake::FakeEngine fake;
        void* track = KXCodec_TrackCreate(c.video ? 1 : 2);
        QMediaFormatInfo f;
        // Emptied after the track is created, so that position 0 below is the first call of the
        // fill itself.
        fake.clearLog();
        if (c.video)
            QMediaFormatInfo::seekVideoTrack(track, f, 1000001, 2000000, c.extend);
        else
            QMediaFormatInfo::seekAudioTrack(track, f, 1000001, 2000000, c.extend);
        EXPECT_EQ(wmFrameTimes(fake), c.times) << c.video << c.extend;
        // Three pushes against two times: the end mark is pushed without a FrameSetTime call of
        // its own.
        EXPECT_EQ(wmCallsOf(fake, "TrackPushFrame(").size(), 3u) << "two frames and the end mark";
        EXPECT_EQ(wmIndexOf(fake.log(), "TrackSeekPrepare("), 0) << "the track is emptied first";
        // The track has to go before the check, which expects that no engine handle is still held.
        KXCodec_TrackRelease(track);
        EXPECT_TRUE(fake.expectAllReleased());
    }
}

TEST(WatermarkCanvas, PlanesMatrixAndFormats)
{
    kxfake::FakeEngine fake;
    void* track = KXCodec_TrackCreate(1);
    QMediaFormatInfo f;
    // An odd size shows the rounding: 1279 becomes a row of 1280 bytes for plane 0 and 640 for
    // planes 1 and 2, while FrameSetVideoSize still gets the 1279 by 719 that was asked for.
    f.width = 1279;
    f.height = 719;
    fake.clearLog();
    QMediaFormatInfo::seekVideoTrack(track, f, 0, 1000000, true);
    std::vector<std::string> data = wmCallsOf(fake, "FrameSetVideoData(");
    // Three planes and the clearing call of the end mark. There is one set of planes and one size
    // call, so the picture is filled in once for the whole canvas.
    ASSERT_EQ(data.size(), 4u);
    EXPECT_NE(data[0].find(", 0, ptr, 1280)"), std::string::npos) << data[0] << ": Y rows of the even-rounded width";
    EXPECT_NE(data[1].find(", 1, ptr, 640)"), std::string::npos) << data[1];
    EXPECT_NE(data[2].find(", 2, ptr, 640)"), std::string::npos) << data[2];
    EXPECT_NE(data[3].find(", 0, null, 0)"), std::string::npos) << "the end mark clears plane 0";
    EXPECT_EQ(wmCallsOf(fake, "FrameSetVideoSize(").size(), 1u);
    EXPECT_NE(wmCallsOf(fake, "FrameSetVideoSize(")[0].find(", 1279, 719)"), std::string::npos);

    // Standard definition up to 576 lines, high definition above.
    for (auto [height, matrix] : {std::pair<uint32_t, std::string>{576, "5"}, {577, "1"}}) {
        f.width = 1280;
        f.height = height;
        fake.clearLog();
        QMediaFormatInfo::seekVideoTrack(track, f, 0, 1000000, true);
        ASSERT_EQ(wmCallsOf(fake, "FrameSetVideoColorSpace(").size(), 1u);
        EXPECT_NE(wmCallsOf(fake, "FrameSetVideoColorSpace(")[0].find(", " + matrix + ")"), std::string::npos) << height;
    }

    // With alpha: a fourth plane; packed: one plane of 8 bytes per pixel pair.
    f.width = 641;
    f.height = 360;
    f.mVframeFormat = 35;
    fake.clearLog();
    QMediaFormatInfo::seekVideoTrack(track, f, 0, 1000000, true);
    data = wmCallsOf(fake, "FrameSetVideoData(");
    // Four planes plus the end mark. The fourth is as wide as the first: 641 rounded up to 642
    // bytes a row.
    ASSERT_EQ(data.size(), 5u);
    EXPECT_NE(data[3].find(", 3, ptr, 642)"), std::string::npos) << data[3];
    f.mVframeFormat = 30;
    fake.clearLog();
    QMediaFormatInfo::seekVideoTrack(track, f, 0, 1000000, true);
    data = wmCallsOf(fake, "FrameSetVideoData(");
    // One packed plane plus the end mark. A row of 642 pixels is 321 pairs of 8 bytes, which makes
    // 2568. This format gets no colour space call.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data[0].find(", 0, ptr, 2568)"), std::string::npos) << data[0];
    EXPECT_TRUE(wmCallsOf(fake, "FrameSetVideoColorSpace(").empty());

    // Any other pixel format queues nothing.
    f.mVframeFormat = 7;
    fake.clearLog();
    QMediaFormatInfo::seekVideoTrack(track, f, 0, 1000000, true);
    EXPECT_TRUE(wmCallsOf(fake, "TrackPushFrame(").empty());
    KXCodec_TrackRelease(track);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(WatermarkCanvas, NullTracksAndUserTouchNothing)
{
    kxfake::FakeEngine fake;
    QMediaFormatInfo f;
    // The range 0 to 1 is an ordinary one, so it is the null track that makes these four calls
    // return before they reach the engine. The callback answers 2 for a null user.
    QMediaFormatInfo::seekVideoTrack(nullptr, f, 0, 1, true);
    QMediaFormatInfo::seekAudioTrack(nullptr, f, 0, 1, true);
    QMediaFormatInfo::InitVideoTrack(nullptr, f, 1);
    QMediaFormatInfo::InitAudioTrack(nullptr, f, 1);
    EXPECT_EQ(QWatermarkPlayWidget::play_callback(nullptr, 5), 2u);
    EXPECT_TRUE(fake.log().empty());
}

TEST(WatermarkCanvas, FormatOfTheWidget)
{
    kxfake::FakeEngine fake;
    QWatermarkPlayWidget player(nullptr, false);
    QMediaFormatInfo f;
    f.mVframeFormat = 35;
    f.background = QColor(10, 20, 30, 128);
    f.audioCodec = 7;
    // The widget keeps an adjusted copy: the pixel format goes back to 0 and the background
    // becomes opaque, its alpha raised from 128 to 255 with the colour unchanged.
    player.setMediaFormatInfo(f);
    const QMediaFormatInfo stored = player.getMediaFormatInfo();
    EXPECT_EQ(stored.mVframeFormat, 0u);
    EXPECT_EQ(stored.background, QColor(10, 20, 30, 255));
    EXPECT_FALSE(stored != player.getMediaFormatQualityInfo()) << "divisor 1: the same canvas";
    QMediaFormatInfo other = stored;
    other.audioCodec = 99;
    EXPECT_FALSE(other != stored) << "the audio codec is not compared";
    // The operator does look at the frame rate, unlike the codec changed just before, which stays
    // different here and still plays no part.
    other.frameRateDen = 2;
    EXPECT_TRUE(other != stored);
}

TEST(WatermarkPlayer, OpensThePreviewAndRefillsAfterASeek)
{
    kxfake::FakeEngine fake;
    // The fake reports 9000000 for the file, so the 2000000 expected from playDuration below can
    // only come from the parameters.
    fake.answer("PlayerGetDuration", {9000000});
    std::vector<QString> opened;
    // The lambda below captures nothing and so cannot reach the local vector. It goes through this
    // static pointer, which must be set before the first open.
    static std::vector<QString>* openedSeen;
    openedSeen = &opened;
    QWatermarkPlayWidget::setOpenMediaStream([](QString path, unsigned key) -> KXCodecStreamHandle {
        openedSeen->push_back(path + "#" + QString::number(key));
        return KXCodec_StreamOpenFile(path.toUtf8().constData(), 0);
    });
    {
        // Declared before the player, so that the bar is destroyed after the widget that was given
        // it.
        PlayerTestBar bar;
        QWatermarkPlayWidget player(nullptr, false);
        player.setPlayControlWgt(&bar);
        // The qualified call skips the override and asks the base class directly.
        EXPECT_EQ(player.playDuration(), player.QBasePlayWidget::playDuration()) << "the base's answer before a preview";

        QBaseMediaWKParam p;
        p.path = "/media/mark.mp4";
        p.hasPicture = true;
        p.hasSound = true;
        // Start and duration lead to the values checked below: the seek goes to 500000, and the
        // bar shows 500000 of 2000000, which is 25 percent.
        p.start = 500000;
        p.duration = 2000000;
        player.setWkPlayFile(&p);
        EXPECT_EQ(player.playDuration(), 2000000);
        // Two opens of the same path, in line with the single image stream and the single
        // background sound stream counted further down.
        EXPECT_EQ(opened, std::vector<QString>({"/media/mark.mp4#0", "/media/mark.mp4#0"}));

        const auto log = fake.log();
        // label gives the name under which the fake logs a handle, so whole log lines can be put
        // together and compared exactly.
        const std::string pl = fake.label(player.wkPlayer());
        const std::string vt = fake.label(player.videoTrack());
        const std::string at = fake.label(player.audioTrack());
        auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
        EXPECT_TRUE(has("PlayerCreate(-10241)"));
        EXPECT_TRUE(has("PlayerOpenTracks(" + pl + ", " + vt + ", " + at + ", null, 0, 0, 0, 0)"));
        EXPECT_TRUE(has("TrackSetLive(" + vt + ", 1)"));
        EXPECT_TRUE(has("PlayerSetPreviewParamC(" + pl + ", 25, 1)"));
        EXPECT_TRUE(has("PlayerSetWatermarkImageShowTime(" + pl + ", 0, 2000000)"));
        EXPECT_TRUE(has("PlayerSetWatermarkImageSize(" + pl + ", 1, 1)"));
        EXPECT_TRUE(has("PlayerSetAudioBackgroundShowTime(" + pl + ", 0, 2000000)"));
        EXPECT_TRUE(has("PlayerSeek(" + pl + ", 500000)"));
        EXPECT_EQ(wmCallsOf(fake, "PlayerSetWatermarkImageStream(").size(), 1u);
        EXPECT_EQ(wmCallsOf(fake, "PlayerSetAudioBackgroundStream(").size(), 1u);
        EXPECT_DOUBLE_EQ(bar.progress, 25.0);

        // A seek in a track refills both from the new time to the end.
        fake.clearLog();
        // The seek is fired for the video track alone, yet the audio track is refilled too, after
        // the video and over the same range.
        ASSERT_TRUE(fake.fireTrackSeek(player.videoTrack(), 1200000));
        const auto refill = wmCallsOf(fake, "TrackSeekPrepare(");
        ASSERT_EQ(refill.size(), 2u);
        EXPECT_EQ(refill[0], "TrackSeekPrepare(" + vt + ", ptr, 1200000, 2000000, 1)");
        EXPECT_EQ(refill[1], "TrackSeekPrepare(" + at + ", ptr, 1200000, 2000000, 1)");
        // What the log holds after the block is then only what the player's destructor calls.
        fake.clearLog();
    }
    // The hook is shared by all players and points at a vector of this test, so it is put back
    // before that vector goes.
    QWatermarkPlayWidget::setOpenMediaStream(nullptr);
    // Released in order: the player (whose close joins the engine's threads)
    // before the tracks, and nothing left over.
    const auto log = fake.log();
    const int close = wmIndexOf(log, "PlayerClose(");
    const int track = wmIndexOf(log, "TrackRelease(");
    ASSERT_GE(close, 0);
    ASSERT_GE(track, 0);
    EXPECT_LT(close, track);
    EXPECT_TRUE(fake.expectAllReleased()) << (fake.unreleased().empty() ? "" : fake.unreleased()[0]);
}

TEST(WatermarkPlayer, DefaultStreamOpensAPlainFile)
{
    kxfake::FakeEngine fake;
    // Relies on no opener being installed, the state the previous test restores with its null
    // opener.
    KXCodecStreamHandle s = QWatermarkPlayWidget::openMediaStream("/media/plain.mp4", 0);
    ASSERT_NE(s, nullptr);
    const auto log = fake.log();
    EXPECT_EQ(log.front(), "StreamOpenFile(\"/media/plain.mp4\", 0)");
    KXCodec_StreamRelease(s);
    EXPECT_TRUE(fake.expectAllReleased());
}

// The real engine, with a table that looks at every frame the canvas queues.
std::vector<std::pair<int64_t, bool>>* g_wmSilenceSeen = nullptr;

// Notes the duration and silence of each frame without a video width, then passes the push on to
// the real engine and returns its answer, so the queue fills as usual. With no list installed it
// only forwards.
int wmWatchedPushFrame(KXCodecTrackHandle t, KXCodecFrameHandle f)
{
    if (g_wmSilenceSeen && KXCodec_FrameGetVideoWidth(f) == 0)
        g_wmSilenceSeen->emplace_back(int64_t(KXCodec_FrameGetDuration(f)), KXCodec_FrameIsSilent(f, 0.0) != 0);
    return kxcodec_testing::realDispatch()->TrackPushFrame(t, f);
}

TEST(WatermarkCanvas, SilenceFitsTheSampleFormat)
{
    // A copy of the real table with one entry replaced. It is static because the engine keeps
    // being called through its address for as long as it is installed.
    static KXCodecDispatch table = *kxcodec_testing::realDispatch();
    table.TrackPushFrame = &wmWatchedPushFrame;
    std::vector<std::pair<int64_t, bool>> seen;
    g_wmSilenceSeen = &seen;
    kxcodec_testing::installDispatch(&table);
    struct Case {
        uint32_t channels, format;
    };
    for (const Case c : {Case{6, 2}, Case{2, 4}, Case{8, 3}, Case{1, 0}}) {
        seen.clear();
        void* track = KXCodec_TrackCreate(2);
        QMediaFormatInfo f;
        f.channels = c.channels;
        f.sampleFormat = c.format;
        f.sampleRate = 48000;
        QMediaFormatInfo::seekAudioTrack(track, f, 0, 1000000, true);
        // The end mark also passes the watched push, so there may be more than two entries. Only
        // the first two, the frames with sound data, have to be silent.
        ASSERT_GE(seen.size(), 2u) << c.channels << "/" << c.format;
        for (size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(seen[i].second) << "silent: " << c.channels << " channels, format " << c.format;
        // Shows that the frames reached the real track and were not only seen on the way.
        EXPECT_GT(KXCodec_TrackGetQueuedBytes(track), 0u);
        KXCodec_TrackRelease(track);
    }
    // The real table returns first, so no push can look at the list any more when the pointer to
    // the local vector is cleared.
    kxcodec_testing::restoreRealEngine();
    g_wmSilenceSeen = nullptr;

    // The silence handed over is as long as the engine reads for one sample frame.
    QMediaFormatInfo f;
    // Channels times the bytes of one sample: 6 x 4 = 24, 2 x 2 = 4, 1 x 1 = 1, 2 x 8 = 16 and 8 x
    // 4 = 32. Formats 0 to 4 thus take 1, 2, 4, 4 and 8 bytes.
    for (const auto& [channels, format, bytes] : {std::tuple<uint32_t, uint32_t, int>{6, 2, 24}, {2, 1, 4}, {1, 0, 1},
                                                  {2, 4, 16}, {8, 3, 32}}) {
        f.channels = channels;
        f.sampleFormat = format;
        EXPECT_EQ(f.sampleFrameBytes(), bytes) << channels << "/" << format;
    }
}

}  // namespace
