// The recording fake: call log, handle labels, scripted answers, reference counts
// and callbacks, as application tests use it.
#include "KXCodecFake.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
// Drives the fake engine the way application tests do: a FakeEngine is constructed first, ordinary
// KXCodec calls then reach it, and the test reads back the log, the labels and the list of
// unreleased handles. Answers are scripted before the call that consumes them, and callbacks must
// be registered before they can be fired. The callbacks report through the globals here, which
// outlive a single test, so the frame and event counters are set to zero before firing. The last
// test checks that the real engine answers again once the fake is gone.
uint32_t gFrames = 0;
uint32_t onFrame(void*, void*) { return ++gFrames; }
int gEvents = 0;
// Adds the event code instead of counting calls, so one event with code 1 leaves 1 and a single
// event with code 2 would leave 2.
int onEvent(void*, void*, unsigned int event, void*) { gEvents += int(event); return 1; }
uint64_t gSeek = 0;
uint32_t onSeek(void*, uint64_t t) { gSeek = t; return 0; }
}  // namespace

TEST(KxFake, RecordsTheCallSequenceWithLabelsAndValues) {
    kxfake::FakeEngine fake;
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodecStreamHandle out = KXCodec_StreamOpenFile("/tmp/x.mp4", 1);
    const double f[] = {31.5, 63}, g[] = {2, -1};
    EXPECT_EQ(KXCodec_ConfigSetVideoCodec(cfg, 28), 1);
    KXCodec_ConfigSetFrameRate(cfg, 2500, 100);
    KXCodec_ConfigSetAudioEqualize(cfg, f, g, 2);
    KXCodec_ConfigSetWatermarkImagePosition(cfg, 0.25, 0.5);
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    EXPECT_EQ(KXCodec_RecorderStart(rec, out, "mp4", cfg), 1);
    // The stream and configuration are released while the recorder is still running, so their
    // releases must appear in the log ahead of the later recorder calls.
    KXCodec_StreamRelease(out);
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(KXCodec_RecorderGetRecordTime(rec), 0u) << "getters answer 0 unless scripted";
    KXCodec_RecorderStop(rec);
    KXCodec_RecorderClose(rec);
    KXCodec_RecorderRelease(rec);

    // Labels are numbered per kind from 1, which is why the configuration, stream and recorder are
    // all #1. Arrays print as many elements as the count argument says, here 2.
    const std::vector<std::string> expected = {
        "ConfigCreate()",
        "StreamOpenFile(\"/tmp/x.mp4\", 1)",
        "ConfigSetVideoCodec(cfg#1, 28)",
        "ConfigSetFrameRate(cfg#1, 2500, 100)",
        "ConfigSetAudioEqualize(cfg#1, [31.5, 63], [2, -1], 2)",
        "ConfigSetWatermarkImagePosition(cfg#1, 0.25, 0.5)",
        "RecorderCreate(-1)",
        "RecorderStart(rec#1, stream#1, \"mp4\", cfg#1)",
        "StreamRelease(stream#1)",
        "ConfigRelease(cfg#1)",
        "RecorderGetRecordTime(rec#1)",
        "RecorderStop(rec#1)",
        "RecorderClose(rec#1)",
        "RecorderRelease(rec#1)",
    };
    EXPECT_EQ(fake.log(), expected);
    EXPECT_TRUE(fake.expectAllReleased());
    // The prefix picks Create, Start, GetRecordTime, Stop, Close and Release, which makes six.
    EXPECT_EQ(fake.calls({"Recorder"}).size(), 6u);
}

TEST(KxFake, ScriptedAnswersQueueAndTheLastOneSticks) {
    kxfake::FakeEngine fake;
    fake.answer("ConverterIsCompleted", {0, 0, 1});
    fake.answerText("InfoGetFormatName", {"matroska,webm"});
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    std::vector<int> seen;
    // Four polls meet three scripted answers: 0, 0, 1, and then the final 1 again. A loop that
    // waits for completion therefore ends however often it polls.
    for (int i = 0; i < 4; ++i) seen.push_back(KXCodec_ConverterIsCompleted(c));
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1}));
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    EXPECT_STREQ(KXCodec_InfoGetFormatName(info), "matroska,webm");
    EXPECT_EQ(KXCodec_InfoGetMetaData(info, "title"), nullptr);

    // Image buffers and level blocks are real memory in the engine's layouts.
    fake.answer("InfoGetVideoImage", {4});
    unsigned char* bmp = KXCodec_InfoGetVideoImage(info, 0, 1, 0, 0, 0);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(KXCodec_ImageGetWidth(bmp), 4);
    // Bytes 2 and 3 are the low half of the BMP file size: 54 header bytes plus 4 x 4 pixels of 4
    // bytes gives 118, which fits in two bytes.
    EXPECT_EQ(bmp[2] | bmp[3] << 8, 54 + 4 * 4 * 4);
    KXCodec_InfoFreeVideoImage(info, bmp);
    fake.answer("PlayerGetAudioWaveData", {10});
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(p, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(KXCodec_WaveDataGetChannels(block), 2u);
    EXPECT_EQ(KXCodec_WaveDataGetCount(block), 10u);
    KXCodec_PlayerFreeAudioWaveData(p, block);

    // Leaks show up by label.
    EXPECT_EQ(fake.unreleased().size(), 3u);
    // The three outstanding handles are the converter, the probe and the player; the image and the
    // level block were already given back.
    KXCodec_ConverterRelease(c);
    KXCodec_InfoRelease(info);
    KXCodec_PlayerRelease(p);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(KxFake, ReferencesCountAndFramesAreRealObjects) {
    kxfake::FakeEngine fake;
    KXCodecTrackHandle t = KXCodec_TrackCreate(2);
    // AddRef returns the same handle and raises the count to 2, so the first release leaves it
    // listed with refs=1 and only the second clears it.
    EXPECT_EQ(KXCodec_TrackAddRef(t), t);
    KXCodec_TrackRelease(t);
    EXPECT_EQ(fake.unreleased(), (std::vector<std::string>{"track#1 refs=1"}));
    KXCodec_TrackRelease(t);

    uint8_t px[16] = {};
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, 30);
    KXCodec_FrameSetVideoSize(f, 2, 2);
    KXCodec_FrameSetVideoData(f, 0, px, 8);
    EXPECT_EQ(KXCodec_FrameGetVideoWidth(f), 2) << "frames are answered by the real engine";
    // A frame reference is a new handle with a label of its own, not a higher count on frame#1, so
    // releasing f still leaves frame#2 to release.
    KXCodecFrameHandle ref = KXCodec_FrameReference(f);
    EXPECT_EQ(fake.label(ref), "frame#2");
    KXCodec_FrameRelease(f);
    EXPECT_FALSE(fake.expectAllReleased());
    KXCodec_FrameRelease(ref);
    EXPECT_TRUE(fake.expectAllReleased());
}

TEST(KxFake, FiresRegisteredCallbacksFromAnyThread) {
    kxfake::FakeEngine fake;
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    KXCodecRecorderHandle r = KXCodec_RecorderCreate(-1);
    KXCodecTrackHandle t = KXCodec_TrackCreate(1);
    EXPECT_FALSE(fake.fireFrame(p, nullptr));
    KXCodec_PlayerSetVideoFrameHandle(p, onFrame, nullptr);
    KXCodec_RecorderSetCallback(r, onEvent, nullptr);
    KXCodec_TrackSetSeekCallback(t, onSeek, nullptr);
    // Entries 0 to 2 are the three creates. Finding the registration at 3 also shows that the
    // earlier, unanswered fireFrame added nothing to the log.
    EXPECT_EQ(fake.log()[3], "PlayerSetVideoFrameHandle(player#1, fn, null)");
    gFrames = 0;
    std::thread th([&] { fake.fireFrame(p, nullptr); });
    // The counter is a plain integer, so the thread must be joined before it is read.
    th.join();
    EXPECT_EQ(gFrames, 1u);
    EXPECT_FALSE(fake.fireFrame(p, nullptr, true)) << "no original-frame callback registered";
    gEvents = 0;
    EXPECT_TRUE(fake.fireRecorderEvent(r, 1, nullptr));
    EXPECT_EQ(gEvents, 1);
    EXPECT_TRUE(fake.fireTrackSeek(t, 2000000));
    EXPECT_EQ(gSeek, 2000000u);
    KXCodec_PlayerRelease(p);
    KXCodec_RecorderRelease(r);
    KXCodec_TrackRelease(t);
}

TEST(KxFake, RealEngineIsBackAfterTheFake) {
    { kxfake::FakeEngine fake; }
    EXPECT_EQ(kxcodec_testing::activeDispatch(), kxcodec_testing::realDispatch());
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    EXPECT_EQ(kxcodec_testing::liveObjects("Config"), 1);
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(kxcodec_testing::liveObjects("Config"), 0);
}
