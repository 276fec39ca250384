// Helper families of the engine: colours, crop rectangles, streams and the cipher,
// frames, level blocks, packets, tracks and the configuration store.
#include "kx_model.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <numeric>
#include <vector>

// Checks the engine's helper objects through their public handles, casting to the kx classes where
// a test needs to see a queue or a stored setting. The usual path is create, fill through setters,
// read back and release. Several tests then ask for the live object count, where a null name
// covers all kinds, so a handle left behind by an earlier test in the same process would show up
// there too. Much of the checking concerns ownership: who may release or reuse memory while
// another object still needs it.
TEST(KxUtil, ColourToYuvFollowsTheMatrixAndRange) {
    struct Case { uint32_t argb; int matrix, full; int y, u, v; } cases[] = {
        {0xFFFFFFFF, 5, 0, 235, 128, 128}, {0xFF000000, 5, 0, 16, 128, 128},
        {0xFFFF0000, 5, 0, 81, 90, 240},   {0xFF00FF00, 1, 0, 173, 42, 26},
        {0x00FFFFFF, 5, 1, 255, 128, 128}, {0xFF0000FF, 5, 1, 29, 255, 107}};
    for (const auto& c : cases) {
        const uint32_t yuv = KXCodec_UtilColorToYuv(c.argb, c.matrix, c.full);
        SCOPED_TRACE(c.argb);
        EXPECT_EQ(KXCodec_YuvGetY(yuv), c.y);
        EXPECT_EQ(KXCodec_YuvGetU(yuv), c.u);
        EXPECT_EQ(KXCodec_YuvGetV(yuv), c.v);
    }
}

TEST(KxUtil, CropRectanglesAreEvenAndInsideThePicture) {
    // Offsets and sizes are fractions of the picture, and results land on even numbers: 641 x
    // 0.333 is 213.45 and becomes 214, while 361 x 0.333 is 120.2 and becomes 120. In the fourth
    // row the left edge is 576, so the wanted width of 320 is cut to the 64 pixels that remain.
    // Negative offsets go to 0, and an empty size grows to 2 x 2.
    struct Case { int w, h; double l, t, cw, ch; int L, T, CW, CH; } cases[] = {
        {640, 360, 0, 0, 1, 1, 0, 0, 640, 360},
        {640, 360, 0.25, 0.1, 0.5, 0.5, 160, 36, 320, 180},
        {641, 361, 0.333, 0.333, 0.333, 0.333, 214, 120, 214, 120},
        {640, 360, 0.9, 0.9, 0.5, 0.5, 576, 324, 64, 36},
        {640, 360, -1, -1, 0, 0, 0, 0, 2, 2},
    };
    for (const auto& c : cases) {
        KXCodecCropCalc k = KXCodec_CropCalcCreate(c.w, c.h, c.l, c.t, c.cw, c.ch);
        ASSERT_NE(k, nullptr);
        // This call is compared with the left edge and the next one with the top edge.
        EXPECT_EQ(KXCodec_CropCalcGetValue(k), c.L);
        EXPECT_EQ(KXCodec_CropCalcMapPoint(k), c.T);
        EXPECT_EQ(KXCodec_CropCalcGetWidth(k), c.CW);
        EXPECT_EQ(KXCodec_CropCalcGetHeight(k), c.CH);
        KXCodec_CropCalcRelease(k);
    }
    // A picture without width gives no object at all, so callers have to check for null.
    EXPECT_EQ(KXCodec_CropCalcCreate(0, 360, 0, 0, 1, 1), nullptr);
}

TEST(KxUtil, NullAndForeignHandlesGiveFailureValues) {
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    EXPECT_EQ(KXCodec_InfoOpen(cfg, "/nonexistent"), 0) << "a configuration is not a probe";
    // The failure value follows the kind of result: -1 for sizes, byte counts and formats, 0 for
    // success flags, null for pointers.
    EXPECT_EQ(KXCodec_StreamRead(cfg, nullptr, 0), -1);
    EXPECT_EQ(KXCodec_StreamGetSize(nullptr), -1);
    EXPECT_EQ(KXCodec_FrameGetVideoFormat(nullptr), -1);
    EXPECT_EQ(KXCodec_TrackPushFrame(cfg, cfg), 0);
    EXPECT_EQ(KXCodec_PictureGetData(cfg), nullptr);
    EXPECT_EQ(KXCodec_DeviceListGetName(nullptr, 0), nullptr);
    KXCodec_StreamRelease(nullptr);
    KXCodec_FrameRelease(nullptr);
    // One release must be enough here, which shows that the mismatched calls above took no
    // reference on the configuration.
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(kxcodec_testing::liveObjects(nullptr), 0);
}

TEST(KxStream, MemoryRangeAndGrowableStreams) {
    const char text[] = "0123456789abcdef";
    // The length of 16 leaves out the terminating zero of the literal.
    KXCodecStreamHandle mem = KXCodec_StreamCreateMemory(text, 16, 1);
    KXCodecStreamHandle range = KXCodec_StreamCreateRange(mem, 4, 6);
    KXCodec_StreamRelease(mem);  // the range keeps its parent alive
    EXPECT_EQ(KXCodec_StreamGetSize(range), 6);
    char buf[16] = {};
    // Asking for more than is left gives a short read of 6, not an error; the next read then
    // answers 0.
    EXPECT_EQ(KXCodec_StreamRead(range, buf, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(KXCodec_StreamRead(range, buf, 16), 0) << "end of the range";
    EXPECT_EQ(KXCodec_StreamWrite(range, "x", 1), -1) << "memory streams are read-only";
    // Seek answers 1 for success, not the new position. Positions count from the start of the
    // range, so 2 is byte 6 of the parent and the read gives "67".
    EXPECT_EQ(KXCodec_StreamSeek(range, 2), 1);
    EXPECT_EQ(KXCodec_StreamRead(range, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "67");
    KXCodec_StreamRelease(range);

    KXCodecStreamHandle grow = KXCodec_StreamCreate();
    EXPECT_EQ(KXCodec_StreamAddRef(grow), grow);
    EXPECT_EQ(KXCodec_StreamWrite(grow, "hello", 5), 5);
    // Seeking past the end is allowed on a growable stream: five bytes are written, the position
    // moves to 8, and one more byte makes the size 9.
    KXCodec_StreamSeek(grow, 8);
    EXPECT_EQ(KXCodec_StreamWrite(grow, "!", 1), 1);
    EXPECT_EQ(KXCodec_StreamGetSize(grow), 9);
    KXCodec_StreamRelease(grow);
    // The count is of objects, not references, so it stays at 1 until the second release.
    EXPECT_EQ(kxcodec_testing::liveObjects("Stream"), 1);
    KXCodec_StreamRelease(grow);
    EXPECT_EQ(kxcodec_testing::liveObjects("Stream"), 0);
}

TEST(KxStream, CipherIsPositionAddressedAndRoundTrips) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/enc.bin").toStdString();
    std::vector<uint8_t> plain(10000);
    // The values wrap at 256, so the pattern repeats every 256 bytes, and a shift by any other
    // distance would be noticed.
    std::iota(plain.begin(), plain.end(), 0);

    // Header in the clear, payload enciphered through a range, as the application writes it.
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(path.c_str(), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(KXCodec_StreamWrite(out, "HEADER24", 8), 8);
    // A length of 0 leaves the range open-ended, so it can grow with the file. The key is set on
    // the range only, which keeps the 8 header bytes written through the parent in the clear.
    KXCodecStreamHandle payload = KXCodec_StreamCreateRange(out, 8, 0);
    KXCodec_StreamSetCryptKey(payload, 4660);
    // Written in odd pieces: the keystream depends on the position only.
    size_t done = 0;
    // The pieces add up to exactly 10000 bytes, and most of them end at odd positions.
    for (size_t piece : {1u, 3u, 7u, 1000u, 8989u}) {
        EXPECT_EQ(KXCodec_StreamWrite(payload, plain.data() + done, piece), int64_t(piece));
        done += piece;
    }
    KXCodec_StreamRelease(payload);
    // Both handles go before the file is reopened, because a range keeps its parent alive.
    KXCodec_StreamRelease(out);

    KXCodecStreamHandle in = KXCodec_StreamOpenFile(path.c_str(), 0);
    ASSERT_EQ(KXCodec_StreamGetSize(in), 10008);
    std::vector<uint8_t> raw(10008);
    EXPECT_EQ(KXCodec_StreamRead(in, raw.data(), raw.size()), 10008);
    EXPECT_EQ(std::memcmp(raw.data(), "HEADER24", 8), 0);
    // Without this check a cipher that changed nothing would still pass the round trip below.
    EXPECT_NE(std::memcmp(raw.data() + 8, plain.data(), plain.size()), 0);

    KXCodecStreamHandle back = KXCodec_StreamCreateRange(in, 8, 0);
    KXCodec_StreamSetCryptKey(back, 4660);
    KXCodec_StreamSeek(back, 5001);  // reading from the middle deciphers too
    std::vector<uint8_t> tail(4999);
    EXPECT_EQ(KXCodec_StreamRead(back, tail.data(), tail.size()), 4999);
    EXPECT_EQ(std::memcmp(tail.data(), plain.data() + 5001, tail.size()), 0);
    // The key can be replaced on an open stream; the seek returns to the start so that the same
    // plain bytes are compared.
    KXCodec_StreamSetCryptKey(back, 4661);
    KXCodec_StreamSeek(back, 0);
    std::vector<uint8_t> wrong(100);
    KXCodec_StreamRead(back, wrong.data(), wrong.size());
    EXPECT_NE(std::memcmp(wrong.data(), plain.data(), wrong.size()), 0) << "another key gives other bytes";
    KXCodec_StreamRelease(back);
    KXCodec_StreamRelease(in);
    EXPECT_EQ(KXCodec_StreamOpenFile((dir.path() + "/missing").toUtf8().constData(), 0), nullptr);
    EXPECT_EQ(KXCodec_StreamOpenFile(dir.path().toUtf8().constData(), 0), nullptr) << "a folder is not a stream";
}

TEST(KxFrame, CallerMemoryIsCopiedOnReferenceAndPush) {
    std::vector<uint8_t> px(4 * 4 * 4, 0x11);
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, 30);
    KXCodec_FrameSetVideoSize(f, 4, 4);
    // The stride is 16 bytes, four pixels of four bytes, so the 64-byte buffer holds exactly four
    // rows.
    KXCodec_FrameSetVideoData(f, 0, px.data(), 16);
    KXCodec_FrameSetTime(f, 40000);
    EXPECT_EQ(KXCodec_FrameGetVideoData(f, 0), px.data()) << "setters never copy";
    KXCodecFrameHandle ref = KXCodec_FrameReference(f);
    KXCodecTrackHandle t = KXCodec_TrackCreate(1);
    EXPECT_EQ(KXCodec_TrackPushFrame(t, f), 1);
    // The reference and the queued frame were both taken while the buffer held 0x11. If either
    // still pointed at the caller's memory, the reads below would find 0x22.
    std::fill(px.begin(), px.end(), 0x22);  // the caller reuses its buffer
    KXCodec_FrameRelease(f);
    EXPECT_EQ(KXCodec_FrameGetVideoFormat(ref), 30);
    EXPECT_EQ(KXCodec_FrameGetVideoWidth(ref), 4);
    EXPECT_EQ(KXCodec_FrameGetVideoData(ref, 0)[5], 0x11);
    EXPECT_EQ(KXCodec_FrameGetTime(ref), 40000);
    KXCodec_FrameRelease(ref);

    auto* track = static_cast<kx::Track*>(t);
    AVFrame* newest = nullptr;
    // The frame handed out belongs to the caller, who frees it with av_frame_free below.
    ASSERT_TRUE(track->newestFrame(&newest));
    EXPECT_EQ(newest->data[0][0], 0x11);
    EXPECT_EQ(newest->format, AV_PIX_FMT_BGRA);
    av_frame_free(&newest);
    KXCodec_TrackRelease(t);
    EXPECT_EQ(kxcodec_testing::liveObjects(nullptr), 0);
}

TEST(KxFrame, LevelBlockHasTheDocumentedLayout) {
    std::vector<float> samples(2 * 200, 0.f);
    // Samples are interleaved, so frame n of channel c sits at 2 * n + c. Frame 70 falls in bin 70
    // / 64 = 1, and frame 199 in bin 3.
    samples[2 * 70] = 0.5f;      // left, second bin
    samples[2 * 199 + 1] = -1.f;  // right, last bin
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleFormat(f, 3);
    KXCodec_FrameSetSampleRate(f, 44100);
    KXCodec_FrameSetChannels(f, 2);
    KXCodec_FrameSetAudioLayout(f, 3);
    KXCodec_FrameSetAudioData(f, samples.data(), 200);
    EXPECT_EQ(KXCodec_FrameGetDuration(f), 200u * 1000000u / 44100u);
    EXPECT_EQ(KXCodec_FrameIsSilent(f, 0.001), 0);
    KXCodecWaveData* b = KXCodec_FrameGetAudioWaveData(f, 1);
    ASSERT_NE(b, nullptr);
    // Copying with memcpy reads the header fields without assuming anything about the block's
    // alignment.
    auto u32 = [&](int off) { uint32_t v; std::memcpy(&v, b + off, 4); return v; };
    EXPECT_EQ(KXCodec_WaveDataGetOffset(b), 44u);
    EXPECT_EQ(KXCodec_WaveDataGetChannels(b), 2u);
    // Three full bins cover 192 frames and the last one holds the remaining 8, so a partial bin
    // still counts.
    EXPECT_EQ(KXCodec_WaveDataGetCount(b), 4u);  // 200 frames in bins of 64
    EXPECT_EQ(u32(36), 32767u);
    // Size of the level data in bytes: 2 channels x 4 bins x 2 bytes = 16.
    EXPECT_EQ(u32(40), 2u * 4u * 2u);
    const auto* v = reinterpret_cast<const uint16_t*>(b + 44);
    EXPECT_EQ(v[0], 0);
    // Levels are magnitudes scaled to 32767: 0.5 gives 16383.5, rounded to 16384, and the negative
    // peak of -1 gives 32767.
    EXPECT_EQ(v[1], 16384);     // channel 0, bin 1
    EXPECT_EQ(v[4 + 3], 32767);  // channel 1, bin 3 (planar)
    KXCodec_FrameFreeAudioWaveData(f, b);
    // The frame still points at this vector, so refilling it changes what the next call measures;
    // 0.0005 lies under the threshold of 0.001.
    std::fill(samples.begin(), samples.end(), 0.0005f);
    EXPECT_EQ(KXCodec_FrameIsSilent(f, 0.001), 1);
    KXCodec_FrameRelease(f);
}

TEST(KxTrack, QueueEndMarkSeekAndLiveBound) {
    KXCodecTrackHandle t = KXCodec_TrackCreate(2);
    auto* track = static_cast<kx::Track*>(t);
    std::vector<int16_t> s(2 * 441, 100);
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleFormat(f, 1);
    KXCodec_FrameSetSampleRate(f, 44100);
    KXCodec_FrameSetChannels(f, 2);
    for (int i = 0; i < 3; ++i) {
        KXCodec_FrameSetAudioData(f, s.data(), 441);
        KXCodec_FrameSetTime(f, i * 10000);
        EXPECT_EQ(KXCodec_TrackPushFrame(t, f), 1);
    }
    // Queued time is the distance between the first and last time stamps, 0 and 20000, not the
    // 30000 microseconds of sound that were pushed.
    EXPECT_EQ(KXCodec_TrackGetQueuedTime(t), 20000u);
    EXPECT_EQ(KXCodec_TrackGetQueuedBytes(t) >= 3u * 441 * 4, true);
    // A frame with no audio data marks the end. The loop below pops only the three real items, and
    // atEnd then turns true.
    KXCodec_FrameSetAudioData(f, nullptr, 0);
    KXCodec_TrackPushFrame(t, f);  // end mark
    kx::Track::Item it;
    int n = 0;
    while (track->pop(it, 10)) {
        ++n;
        // A popped item belongs to whoever popped it and has to be freed each time.
        kx::freeItem(it);
    }
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(track->atEnd());

    // Static because a lambda passed as a plain function pointer cannot capture a local variable.
    static uint64_t seekedTo = 0;
    KXCodec_TrackSetSeekCallback(t, [](void*, uint64_t us) -> uint32_t { seekedTo = us; return 0; }, nullptr);
    KXCodec_FrameSetAudioData(f, s.data(), 441);
    KXCodec_TrackPushFrame(t, f);
    // Seeking does three things that are checked here: it calls the callback, empties the queue
    // and withdraws the end mark.
    track->seekTo(2000000);
    EXPECT_EQ(seekedTo, 2000000u);
    EXPECT_EQ(KXCodec_TrackGetQueuedBytes(t), 0u);
    EXPECT_FALSE(track->atEnd()) << "a seek clears the end mark";

    KXCodec_TrackSetLive(t, 1);
    for (int i = 0; i < 500; ++i) KXCodec_TrackPushFrame(t, f);
    EXPECT_LE(track->queue.size(), 64u) << "live tracks drop the oldest";

    KXCodecPacketHandle p = KXCodec_PacketCreate();
    KXCodec_PacketSetData(p, "abc", 3);
    KXCodec_PacketSetPts(p, 5);
    EXPECT_EQ(KXCodec_PacketGetPts(p), 5);
    // A time that was never set reads as INT64_MIN, which keeps it apart from a real time of 0.
    EXPECT_EQ(KXCodec_PacketGetDts(p), INT64_MIN);
    KXCodecTrackHandle third = KXCodec_TrackCreate(8);
    EXPECT_EQ(KXCodec_TrackPushPacket(third, p), 1);
    EXPECT_EQ(KXCodec_TrackGetQueuedBytes(third), 3u);
    EXPECT_EQ(KXCodec_TrackCreate(3), nullptr);
    KXCodec_PacketRelease(p);
    KXCodec_TrackRelease(third);
    KXCodec_FrameRelease(f);
    KXCodec_TrackRelease(t);
    EXPECT_EQ(kxcodec_testing::liveObjects(nullptr), 0);
}

TEST(KxConfig, EverySetterIsStoredPerSlotAndHeldObjectsAreReferenced) {
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodecStreamHandle mask = KXCodec_StreamCreateMemory("png", 3, 1);
    KXCodecTrackHandle mic = KXCodec_TrackCreate(2);
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    KXCodecPicture cover = KXCodec_PictureCreate(png, 4);
    KXCodec_ConfigSetVideoCodec(cfg, 28);
    KXCodec_ConfigSetVideoSize(cfg, 1280, 720);
    KXCodec_ConfigSetWatermarkCount(cfg, 2);
    // The index selects the slot that later watermark setters write to, so the image goes to slot
    // 0 and the text to slot 1. Reordering these calls would move settings between slots.
    KXCodec_ConfigSetWatermarkIndex(cfg, 0);
    KXCodec_ConfigSetWatermarkImageStream(cfg, mask);
    KXCodec_ConfigSetWatermarkImageSize(cfg, 1.0, 1.0);
    KXCodec_ConfigSetWatermarkIndex(cfg, 1);
    KXCodec_ConfigSetWatermarkText(cfg, "Zenvora");
    KXCodec_ConfigSetAudioBackgroundCount(cfg, 2);
    KXCodec_ConfigSetAudioBackgroundIndex(cfg, 1);
    KXCodec_ConfigSetAudioBackgroundTrack(cfg, mic);
    KXCodec_ConfigSetMetaData(cfg, "title", "Clip");
    KXCodec_ConfigSetMetaData(cfg, "artist", "");
    KXCodec_ConfigSetMetaData(cfg, "cover_image", cover);
    KXCodec_ConfigAddChapter(cfg, 0, 1000000, "Intro");
    EXPECT_EQ(KXCodec_ConfigSetWatermarkImageNameParam(cfg, "Swirl", "\x01\x02", 2), 1u);
    // The test gives up its own handles before reading the model, so the objects below exist only
    // through the references that the configuration took.
    KXCodec_StreamRelease(mask);
    KXCodec_TrackRelease(mic);
    KXCodec_PictureRelease(cover);

    // This refers to the model inside the configuration, so it must not be used once cfg is
    // released; the copy below is made before that.
    const kx::EditModel& m = static_cast<kx::Config*>(cfg)->model;
    namespace field = kx::field;
    EXPECT_EQ(m.get(field::VideoCodec), 28);
    EXPECT_EQ(m.get(field::VideoHeight), 720);
    EXPECT_EQ(m.get(field::AudioCodec), 0) << "the default of a setter never called";
    EXPECT_DOUBLE_EQ(m.get(field::ImageWidth, 0), 1.0);
    EXPECT_EQ(m.get(field::Text, 1), "Zenvora");
    EXPECT_EQ(m.get(field::Text, 0), "") << "slot 0 has no text";
    EXPECT_NE(m.find(kx::Key::ConfigSetAudioBackgroundTrack, 1, true), nullptr);
    // A player setter and its configuration twin fill one setting; reads keep to the field's range.
    EXPECT_EQ(kx::keyName(kx::Key::PlayerSetAudioBackgroundFile), kx::keyName(kx::Key::ConfigSetAudioBackgroundFile));
    EXPECT_EQ(kx::keyName(kx::Key::ConfigSetVideoSize), "SetVideoSize");
    KXCodecConfigHandle huge = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoSize(huge, 100000, 16);
    // The limit applies on reading: 100000 was passed in, and the field answers its upper bound of
    // 16384.
    EXPECT_EQ(static_cast<kx::Config*>(huge)->model.get(field::VideoWidth), 16384);
    KXCodec_ConfigRelease(huge);
    EXPECT_EQ(m.metadata.count("artist"), 0u) << "empty texts mean no tag";
    const std::string dump = m.dump();
    EXPECT_NE(dump.find("SetWatermarkText(\"Zenvora\")"), std::string::npos) << dump;
    EXPECT_NE(dump.find("cover_image = 4 bytes"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Intro\""), std::string::npos) << dump;
    EXPECT_EQ(kxcodec_testing::liveObjects("Stream"), 1) << "the slot holds the mask stream";
    EXPECT_EQ(kxcodec_testing::liveObjects("Track"), 1);

    kx::EditModel copy = m;  // consumers deep-copy
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(kxcodec_testing::liveObjects("Track"), 1) << "the copy keeps its own reference";
    // Assigning an empty model drops the references held by the copy, the last ones left.
    copy = kx::EditModel();
    EXPECT_EQ(kxcodec_testing::liveObjects(nullptr), 0);
}
