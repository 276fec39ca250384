// The recorder's limits: an encoder that cannot keep up holds a bounded amount, a write
// error says why, and a recording a killed writer left fragmented is finished afterwards.
#include "KxTestMedia.h"
#include "RecTestUtil.h"
#include "ZvTestSupport.h"
#include "kx_recorder_testing.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <csignal>
#include <vector>

namespace {

double streamSeconds(const QJsonObject& probe, const QString& type) {
    const QJsonObject st = rectest::streamOf(probe, type);
    return st.isEmpty() ? -1 : st.value("duration").toString().toDouble();
}

class RecorderBacklogTest : public zvtest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        if (!zvtest::haveProgram("ffprobe") || !zvtest::haveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

}  // namespace

// Pictures and sound keep coming while the encoder takes nothing: what waits for it stays
// bounded (pictures dropped and counted, sound beyond ten seconds dropped), and once it
// runs again the file holds sound and picture of the same length.
TEST_F(RecorderBacklogTest, EncoderThatFallsBehindHoldsABoundedBacklog) {
    int64_t now = 1000000;
    kxcodec_testing::setClock([&now] { return now; });
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    KXCodecFrameHandle vf = KXCodec_FrameCreate(), af = KXCodec_FrameCreate();
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, KX_CODEC_H264);
    KXCodec_ConfigSetAudioCodec(cfg, KX_CODEC_AAC);
    KXCodec_ConfigSetVideoSize(cfg, 320, 240);
    KXCodec_ConfigSetFrameRate(cfg, 25, 1);
    KXCodec_ConfigSetAudioChannels(cfg, 2);
    KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
    const QString out = dir.filePath("behind.mp4");
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(out.toUtf8().constData(), 1);
    ASSERT_EQ(KXCodec_RecorderStart(rec, s, "mp4", cfg), 1);
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(s);

    std::vector<uint8_t> pic(320 * 240 * 4, 90);
    int64_t captured = 0;
    const int64_t startClock = now;
    kxcodec_testing::recorderHoldEncoder(rec, true);
    int64_t maxQueued = 0, maxSound = 0;
    // 30 s of input on the injected clock, none of it taken by the encoder.
    for (; now < startClock + 30000000; now += 40000) {
        KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
        KXCodec_FrameSetVideoSize(vf, 320, 240);
        KXCodec_FrameSetVideoData(vf, 0, pic.data(), 320 * 4);
        KXCodec_RecorderPushVideoFrame(rec, vf);
        while (captured * 1000000 / 44100 <= now - startClock) rectest::pushSound(rec, af, captured, 0.3f);
        maxQueued = std::max(maxQueued, kxcodec_testing::recorderQueuedPictures(rec));
        maxSound = std::max(maxSound, kxcodec_testing::recorderHeldSoundFrames(rec));
    }
    EXPECT_LE(maxQueued, 16) << "pictures wait without bound";
    EXPECT_GT(kxcodec_testing::recorderDroppedFrames(rec), 600) << "the pictures that found no room are counted";
    EXPECT_LE(maxSound, int64_t(44100) * 11) << "sound waits without bound";
    EXPECT_GT(kxcodec_testing::recorderDroppedSoundFrames(rec), int64_t(44100) * 15);

    kxcodec_testing::recorderHoldEncoder(rec, false);
    EXPECT_EQ(KXCodec_RecorderStop(rec), 1);
    EXPECT_STREQ(KXCodec_RecorderGetError(rec), "");
    // Caught up by leaving out the slots it missed, not by encoding a repeat for each:
    // the first picture, the last seconds' repeats and the queue.
    EXPECT_LT(kxcodec_testing::recorderWrittenFrames(rec), 150);
    EXPECT_GT(kxcodec_testing::recorderDroppedFrames(rec), 600);
    KXCodec_RecorderRelease(rec);
    KXCodec_FrameRelease(vf);
    KXCodec_FrameRelease(af);
    kxcodec_testing::clearClock();

    EXPECT_EQ(rectest::decodeErrors(out), "");
    const QJsonObject probe = kxtest::ffprobe(out);
    EXPECT_NEAR(streamSeconds(probe, "video"), 30.0, 0.5);
    EXPECT_NEAR(streamSeconds(probe, "audio"), streamSeconds(probe, "video"), 0.5);
}

namespace {
struct BacklogSmallDisk {
    QTemporaryDir dir;
    bool mounted = false;
    BacklogSmallDisk() { mounted = dir.isValid() && ::mount("tmpfs", dir.path().toUtf8().constData(), "tmpfs", 0, "size=1m") == 0; }
    ~BacklogSmallDisk() {
        if (mounted) ::umount2(dir.path().toUtf8().constData(), MNT_DETACH);
    }
};
}  // namespace

// The stop of a recording whose disk filled tells the system's reason; the next good
// recording on the same handle has none.
TEST_F(RecorderBacklogTest, FailedRecordingSaysWhyAfterItsStop) {
    BacklogSmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small file system here";
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    KXCodecFrameHandle vf = KXCodec_FrameCreate();
    const auto start = [&](const QString& path) {
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoCodec(cfg, KX_CODEC_H264);
        KXCodec_ConfigSetAudioCodec(cfg, -1);
        KXCodec_ConfigSetVideoSize(cfg, 320, 240);
        KXCodec_ConfigSetFrameRate(cfg, 25, 1);
        KXCodecStreamHandle s = KXCodec_StreamOpenFile(path.toUtf8().constData(), 1);
        const int ok = KXCodec_RecorderStart(rec, s, "mp4", cfg);
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(s);
        return ok;
    };
    ASSERT_EQ(start(disk.dir.filePath("full.mp4")), 1);
    std::vector<uint8_t> pic(320 * 240 * 4, 100);
    uint32_t seed = 7;
    for (int i = 0; i < 3000 && KXCodec_RecorderGetState(rec) == 1; ++i) {
        // A band that does not compress: the disk fills in seconds, a fragment still fits.
        for (size_t b = 0; b < size_t(320 * 4 * 48); ++b) pic[b] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
        KXCodec_FrameSetVideoSize(vf, 320, 240);
        KXCodec_FrameSetVideoData(vf, 0, pic.data(), 320 * 4);
        KXCodec_RecorderPushVideoFrame(rec, vf);
        QThread::msleep(10);
    }
    ASSERT_EQ(KXCodec_RecorderGetState(rec), 2);
    EXPECT_EQ(KXCodec_RecorderStop(rec), 0);
    EXPECT_STREQ(KXCodec_RecorderGetError(rec), "No space left on device");
    KXCodec_RecorderClose(rec);
    EXPECT_EQ(rectest::decodeErrors(disk.dir.filePath("full.mp4")), "");

    ASSERT_EQ(start(dir.filePath("fine.mp4")), 1);
    KXCodec_RecorderPushVideoFrame(rec, vf);
    EXPECT_EQ(KXCodec_RecorderStop(rec), 1);
    EXPECT_STREQ(KXCodec_RecorderGetError(rec), "");
    KXCodec_RecorderRelease(rec);
    KXCodec_FrameRelease(vf);
}

// A recording killed outright is left in fragments; finishing it afterwards gives a regular
// file with its index in front that plays clean and as long; other files are left alone.
TEST_F(RecorderBacklogTest, KilledRecordingIsFinishedAfterwards) {
    for (const char* format : {"mp4", "mov"}) {
        SCOPED_TRACE(format);
        const QString out = dir.filePath(QString("killed.%1").arg(format));
        QProcess p;
        p.start(zvtest::binDir() + "/kxtool",
                {"record", "--seconds", "2000", "--size", "320x240", "--tone", "--format", format, out});
        ASSERT_TRUE(p.waitForStarted(20000));
        for (int i = 0; i < 600 && QFileInfo(out).size() < 150000; ++i) QThread::msleep(100);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(20000);
        ASSERT_TRUE(rectest::topBoxes(out).contains("moof")) << "the writer left no fragments";
        const double before = kxtest::ffprobe(out).value("format").toObject().value("duration").toString().toDouble();
        ASSERT_GT(before, 1.0);

        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 1);
        const QStringList boxes = rectest::topBoxes(out);
        EXPECT_FALSE(boxes.contains("moof")) << boxes.join(' ').toStdString();
        EXPECT_TRUE(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat")) << boxes.join(' ').toStdString();
        EXPECT_EQ(rectest::decodeErrors(out), "");
        EXPECT_NEAR(kxtest::ffprobe(out).value("format").toObject().value("duration").toString().toDouble(), before, 0.5);
        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 2) << "a finished file is left as it is";
    }
    const QString text = dir.filePath("REC_text.mp4");
    zvtest::writeFile(text, "not a recording");
    EXPECT_EQ(KXCodec_RecorderFinishFile(text.toUtf8().constData()), 2);
    EXPECT_EQ(zvtest::readFile(text), QString("not a recording"));
}
