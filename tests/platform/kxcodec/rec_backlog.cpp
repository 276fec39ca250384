// The recorder's limits: an encoder that cannot keep up holds a bounded amount, a write
// error says why, and a recording a killed writer left fragmented is finished afterwards.
#include "KxTestMedia.h"
#include "RecTestUtil.h"
#include "ZvTestSupport.h"
#include "kx_recorder_testing.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"
#include "KXMadeFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double streamSeconds(const QJsonObject& probe, const QString& type) {
    const QJsonObject st = rectest::streamOf(probe, type);
    return st.isEmpty() ? -1 : st.value("duration").toString().toDouble();
}

// Where the last packets of a file (or of the streams `select` names) end, less where it
// starts, as ffprobe reads them: the length a file holds whatever its container states.
double heldSeconds(const QString& file, const QString& select = QString()) {
    QStringList args = {"-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", file};
    if (!select.isEmpty()) args = QStringList{"-select_streams", select} + args;
    const zvtest::RunResult r = zvtest::run("ffprobe", args, 60000);
    double end = -1;
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2 && f[0] != "N/A") end = std::max(end, f[0].toDouble() + f[1].toDouble());
    }
    const double start = kxtest::ffprobe(file).value("format").toObject().value("start_time").toString().toDouble();
    return end - start;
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

// The killed recordings' own suite: each case records for a while.
class KilledRecordingFileTest : public RecorderBacklogTest {};

}  // namespace

// Pictures and sound keep coming while the encoder takes nothing, from a capture at the
// screen's rate and from one far slower: what waits for the encoder stays within a second
// of recording (older pictures dropped and counted), the sound within ten seconds, and
// once the encoder runs again the file holds sound and picture of the same length.
TEST_F(RecorderBacklogTest, EncoderThatFallsBehindHoldsABoundedBacklog) {
    for (const int64_t everyUs : {int64_t(40000), int64_t(500000)}) {
        SCOPED_TRACE(everyUs);
        std::atomic<int64_t> now{1000000};  // read by the recorder's threads
        kxcodec_testing::setClock([&now] { return now.load(); });
        KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
        KXCodecFrameHandle vf = KXCodec_FrameCreate(), af = KXCodec_FrameCreate();
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoCodec(cfg, KX_CODEC_H264);
        KXCodec_ConfigSetAudioCodec(cfg, KX_CODEC_AAC);
        KXCodec_ConfigSetVideoEncodeOption(cfg, 2);  // as the program records H.264
        KXCodec_ConfigSetVideoSize(cfg, 320, 240);
        KXCodec_ConfigSetFrameRate(cfg, 25, 1);
        KXCodec_ConfigSetAudioChannels(cfg, 2);
        KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
        const QString out = dir.filePath(QString("behind%1.mp4").arg(everyUs));
        KXCodecStreamHandle s = KXCodec_StreamOpenFile(out.toUtf8().constData(), 1);
        ASSERT_EQ(KXCodec_RecorderStart(rec, s, "mp4", cfg), 1);
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(s);

        std::vector<uint8_t> pic(320 * 240 * 4, 90);
        int64_t captured = 0, pushed = 0;
        const int64_t startClock = now;
        kxcodec_testing::recorderHoldEncoder(rec, true);
        int64_t maxQueued = 0, maxSound = 0, maxWaitedUs = 0;
        // 30 s of input on the injected clock, none of it taken by the encoder.
        for (; now < startClock + 30000000; now += 10000) {
            if ((now - startClock) % everyUs == 0) {
                KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
                KXCodec_FrameSetVideoSize(vf, 320, 240);
                KXCodec_FrameSetVideoData(vf, 0, pic.data(), 320 * 4);
                KXCodec_RecorderPushVideoFrame(rec, vf);
                ++pushed;
                maxWaitedUs = std::max(maxWaitedUs, kxcodec_testing::recorderBacklogUs(rec));
            }
            while (captured * 1000000 / 44100 <= now - startClock) rectest::pushSound(rec, af, captured, 0.3f);
            maxQueued = std::max(maxQueued, kxcodec_testing::recorderQueuedPictures(rec));
            maxSound = std::max(maxSound, kxcodec_testing::recorderHeldSoundFrames(rec));
        }
        EXPECT_LE(maxWaitedUs, 1000000) << "pictures wait longer than the backlog allows";
        EXPECT_LE(maxQueued, 16) << "pictures wait without bound";
        // (The encoder may have taken the first picture before it was held.)
        EXPECT_GE(kxcodec_testing::recorderDroppedFrames(rec), pushed - maxQueued - 1)
            << "the pictures that found no room are counted";
        EXPECT_LE(maxSound, int64_t(44100) * 11) << "sound waits without bound";
        EXPECT_GT(kxcodec_testing::recorderDroppedSoundFrames(rec), int64_t(44100) * 15);

        kxcodec_testing::recorderHoldEncoder(rec, false);
        EXPECT_EQ(KXCodec_RecorderStop(rec), 1);
        EXPECT_STREQ(KXCodec_RecorderGetError(rec), "");
        // Caught up by leaving out the slots it missed, not by encoding a repeat for each:
        // the first picture, the last seconds' repeats and the queue.
        EXPECT_LT(kxcodec_testing::recorderWrittenFrames(rec), 150);
        KXCodec_RecorderRelease(rec);
        KXCodec_FrameRelease(vf);
        KXCodec_FrameRelease(af);
        kxcodec_testing::clearClock();

        EXPECT_EQ(rectest::decodeErrors(out), "");
        const QJsonObject probe = kxtest::ffprobe(out);
        EXPECT_NEAR(streamSeconds(probe, "video"), 30.0, 0.5);
        EXPECT_NEAR(streamSeconds(probe, "audio"), streamSeconds(probe, "video"), 0.5);
    }
}

// An encoder that takes 0.4 s of recording time for each picture, with twelve pictures
// waiting at the stop (nearly 5 s of its work): the stop encodes what falls within the backlog
// and leaves out the rest, so it ends about a second (of the same clock) after it was
// asked, in MP4 and in WebM, and the file still ends with sound and picture together.
TEST_F(RecorderBacklogTest, StopOfAnEncoderFarBehindEndsWithinTheBacklog) {
    struct Case {
        const char* format;
        int32_t video, audio;
    };
    for (const Case& c : {Case{"mp4", KX_CODEC_H264, KX_CODEC_AAC}, Case{"webm", KX_CODEC_VP8, KX_CODEC_VORBIS}}) {
        SCOPED_TRACE(c.format);
        std::atomic<int64_t> now{1000000};
        kxcodec_testing::setClock([&now] { return now.load(); });
        KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
        KXCodecFrameHandle vf = KXCodec_FrameCreate(), af = KXCodec_FrameCreate();
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoCodec(cfg, c.video);
        KXCodec_ConfigSetAudioCodec(cfg, c.audio);
        KXCodec_ConfigSetVideoEncodeOption(cfg, 2);
        KXCodec_ConfigSetVideoSize(cfg, 320, 240);
        KXCodec_ConfigSetFrameRate(cfg, 25, 1);
        KXCodec_ConfigSetAudioChannels(cfg, 2);
        KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
        const QString out = dir.filePath(QString("slow.%1").arg(c.format));
        KXCodecStreamHandle s = KXCodec_StreamOpenFile(out.toUtf8().constData(), 1);
        ASSERT_EQ(KXCodec_RecorderStart(rec, s, c.format, cfg), 1);
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(s);

        std::vector<uint8_t> pic(320 * 240 * 4);
        int64_t captured = 0;
        const int64_t startClock = now;
        const auto push = [&](int64_t untilUs, bool wait) {
            for (; now < startClock + untilUs; now += 40000) {
                for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(i / 4 + now / 40000);
                KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
                KXCodec_FrameSetVideoSize(vf, 320, 240);
                KXCodec_FrameSetVideoData(vf, 0, pic.data(), 320 * 4);
                KXCodec_RecorderPushVideoFrame(rec, vf);
                if (wait) kxcodec_testing::recorderWaitIdle(rec);
                while (captured * 1000000 / 44100 <= now - startClock) rectest::pushSound(rec, af, captured, 0.3f);
            }
        };
        push(4000000, true);
        // Half a second in which the encoder takes nothing: twelve pictures wait.
        kxcodec_testing::recorderHoldEncoder(rec, true);
        push(4480000, false);
        ASSERT_GE(kxcodec_testing::recorderQueuedPictures(rec), 11);  // the first may be in hand
        const int64_t writtenBefore = kxcodec_testing::recorderWrittenFrames(rec);
        kxcodec_testing::recorderOnEncode(rec, [&now] { now += 400000; });
        const int64_t asked = now;
        kxcodec_testing::recorderHoldEncoder(rec, false);
        EXPECT_EQ(KXCodec_RecorderStop(rec), 1);
        const int64_t tookUs = now - asked;
        const int64_t encoded = kxcodec_testing::recorderWrittenFrames(rec) - writtenBefore;
        std::printf("%s: the stop encoded %lld pictures in %.1f s of the clock\n", c.format, (long long)encoded, tookUs / 1e6);
        EXPECT_LE(tookUs, 2500000) << "the stop encoded " << encoded << " pictures";
        EXPECT_GT(kxcodec_testing::recorderDroppedFrames(rec), 0);
        const double recorded = KXCodec_RecorderGetRecordTime(rec) / 1e6;
        KXCodec_RecorderRelease(rec);
        KXCodec_FrameRelease(vf);
        KXCodec_FrameRelease(af);
        kxcodec_testing::clearClock();

        EXPECT_EQ(rectest::decodeErrors(out), "");
        const double video = heldSeconds(out, "v:0"), audio = heldSeconds(out, "a:0");
        EXPECT_NEAR(video, recorded, 0.2);
        EXPECT_NEAR(audio, video, 0.2);
    }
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

namespace {

quint32 le32At(const QByteArray& d, int at) {
    return quint32(uchar(d[at])) | quint32(uchar(d[at + 1])) << 8 | quint32(uchar(d[at + 2])) << 16 |
           quint32(uchar(d[at + 3])) << 24;
}

quint32 be32At(const QByteArray& d, int at) {
    return quint32(uchar(d[at])) << 24 | quint32(uchar(d[at + 1])) << 16 | quint32(uchar(d[at + 2])) << 8 |
           quint32(uchar(d[at + 3]));
}

// What is wrong with the sizes of a 16-bit stereo WAV or AIFF file whose sound is its last
// chunk: the file's size, the sound's and, in AIFF, the count of sample frames, each against
// the whole samples the file holds; empty when nothing is.
std::string pcmSizesWrong(const QString& path) {
    const QByteArray d = zvtest::readBytes(path);
    QStringList wrong;
    if (d.startsWith("RIFF")) {
        const int data = d.indexOf("data");
        if (data < 12) return "no sound chunk";
        const qint64 sound = d.size() - data - 8;
        if (le32At(d, 4) != quint32(d.size() - 8)) wrong << QString("RIFF size %1 of %2 bytes").arg(le32At(d, 4)).arg(d.size());
        if (le32At(d, data + 4) != quint32(sound)) wrong << QString("data size %1 of %2").arg(le32At(d, data + 4)).arg(sound);
        if (sound % 4) wrong << "a sample written in part";
    } else if (d.startsWith("FORM")) {
        const int comm = d.indexOf("COMM"), ssnd = d.indexOf("SSND");
        if (comm < 12 || ssnd < comm) return "no sound chunk";
        const qint64 sound = d.size() - ssnd - 16;  // after the offset and block size fields
        if (be32At(d, 4) != quint32(d.size() - 8)) wrong << QString("FORM size %1 of %2 bytes").arg(be32At(d, 4)).arg(d.size());
        if (be32At(d, ssnd + 4) != quint32(sound + 8)) wrong << QString("SSND size %1 of %2").arg(be32At(d, ssnd + 4)).arg(sound + 8);
        if (be32At(d, comm + 10) != quint32(sound / 4)) wrong << QString("%1 sample frames of %2").arg(be32At(d, comm + 10)).arg(sound / 4);
        if (sound % 4) wrong << "a sample written in part";
    } else {
        return "neither WAV nor AIFF";
    }
    return wrong.join(", ").toStdString();
}

}  // namespace

// A recording killed outright in each container the recorder writes: the probe tells the
// length it holds where the container states none, finishing it gives a file that states
// it (MP4/MOV in fragments with the index in front; Matroska, WebM, AVI and ASF copied;
// FLAC given its length in a copy), plays clean and converts; files that need nothing are
// left alone.
TEST_F(KilledRecordingFileTest, IsMeasuredFinishedPlayedAndConverted) {
    struct Case {
        const char* format;
        const char* name;
        const char* vcodec;
        const char* acodec;
        int finish;  // what finishing answers
    };
    const Case cases[] = {{"mp4", "killed.mp4", "28", "86018", 1},        {"mov", "killed.mov", "28", "86018", 1},
                          {"matroska", "killed.mkv", "28", "86018", 1},  {"webm", "killed.webm", "141", "86021", 1},
                          {"avi", "killed.avi", "0x44495658", "86017", 1}, {"asf", "killed.wmv", "19", "86024", 1},
                          {"mpegts", "killed.ts", "28", "86018", 2},     {"flv", "killed.flv", "28", "86018", 2},
                          {"flac", "killed.flac", "-1", "86028", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(c.name);
        const bool fragments = std::strcmp(c.format, "mp4") == 0 || std::strcmp(c.format, "mov") == 0;
        QProcess p;
        p.start(zvtest::binDir() + "/kxtool", {"record", "--seconds", "2000", "--size", "320x240", "--tone", "--format",
                                               c.format, "--vcodec", c.vcodec, "--acodec", c.acodec, out});
        ASSERT_TRUE(p.waitForStarted(20000));
        for (int i = 0; i < 600 && QFileInfo(out).size() < 150000; ++i) QThread::msleep(100);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(20000);
        if (fragments)
            ASSERT_TRUE(rectest::topBoxes(out).contains("moof")) << "the writer left no fragments";
        const double held = heldSeconds(out);
        ASSERT_GT(held, 1.0);
        {
            KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
            ASSERT_EQ(KXCodec_InfoOpen(info, out.toUtf8().constData()), 1);
            EXPECT_NEAR(KXCodec_InfoGetDuration(info) / 1e6, held, 0.5) << "the probe of the killed file";
            KXCodec_InfoRelease(info);
        }

        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), c.finish);
        if (fragments) {
            const QStringList boxes = rectest::topBoxes(out);
            EXPECT_FALSE(boxes.contains("moof")) << boxes.join(' ').toStdString();
            EXPECT_TRUE(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat"))
                << boxes.join(' ').toStdString();
        }
        EXPECT_EQ(rectest::decodeErrors(out), "");
        const QJsonObject probe = kxtest::ffprobe(out);
        EXPECT_NEAR(probe.value("format").toObject().value("duration").toString().toDouble(), held, 0.5)
            << "the finished file states the length it holds";
        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 2) << "a finished file is left as it is";
        const QString copy = dir.filePath(QString("converted_") + c.name);
        // As History exports: a copy.
        const zvtest::RunResult converted =
            zvtest::run(zvtest::binDir() + "/kxtool", {"convert", out, copy, "--format", c.format, "--copy"}, 120000);
        EXPECT_TRUE(converted.out.contains("completed=1")) << converted.out.constData() << converted.err.constData();
        EXPECT_NEAR(kxtest::ffprobe(copy).value("format").toObject().value("duration").toString().toDouble(), held, 0.5);
    }
    const QString text = dir.filePath("REC_text.mp4");
    zvtest::writeFile(text, "not a recording");
    EXPECT_EQ(KXCodec_RecorderFinishFile(text.toUtf8().constData()), 2);
    EXPECT_EQ(zvtest::readFile(text), QString("not a recording"));
}

namespace {

// The types of a FLAC file's header blocks, in order (0 stream info, 1 padding, 3 seek
// table, 4 comments); empty when it is not one.
QList<int> flacBlocks(const QString& path) {
    const QByteArray d = zvtest::readBytes(path);
    QList<int> types;
    if (!d.startsWith("fLaC")) return types;
    for (qint64 at = 4; at + 4 <= d.size();) {
        const uchar h = uchar(d[int(at)]);
        types << (h & 0x7F);
        at += 4 + ((qint64(uchar(d[int(at + 1)])) << 16) | (qint64(uchar(d[int(at + 2)])) << 8) | uchar(d[int(at + 3)]));
        if (h & 0x80) break;
    }
    return types;
}

double ffprobeSeconds(const QString& file) {
    return kxtest::ffprobe(file).value("format").toObject().value("duration").toString().toDouble();
}

}  // namespace

// A FLAC file whose header never got its length (written to a pipe, as a killed writer
// leaves it): the probe reads the length from its last whole frames, also when the file
// ends in the middle of a frame; finishing drops that half frame and writes the length and
// seek points; a file damaged in the middle is measured but not rewritten.
TEST_F(KilledRecordingFileTest, FlacWithoutItsLengthIsMeasuredFromItsFrames) {
    // A tone, and silence, whose frames are a few bytes each.
    QByteArray tone, silence;
    for (const char* source : {"sine=f=440:r=44100", "anullsrc=r=44100:cl=stereo"}) {
        const QString piped = dir.filePath("piped.flac");
        const zvtest::RunResult made = zvtest::run(
            "sh", {"-c", QString("ffmpeg -v error -f lavfi -i %1 -t 12 -c:a flac -f flac - > \"$0\"").arg(source), piped});
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        ASSERT_EQ(ffprobeSeconds(piped), 0.0) << "ffmpeg wrote the length after all";
        (tone.isEmpty() ? tone : silence) = zvtest::readBytes(piped);
    }
    const auto probed = [](const QString& file) {
        KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
        const double s = KXCodec_InfoOpen(info, file.toUtf8().constData()) ? KXCodec_InfoGetDuration(info) / 1e6 : -1;
        KXCodec_InfoRelease(info);
        return s;
    };
    struct Case {
        const char* name;
        const QByteArray& whole;
        qint64 cutAt;    // bytes kept of the whole file (0: all)
        qint64 zeroAt;   // where 2 KB are wiped (0: nowhere)
        double seconds;  // what the whole frames hold (of 4608 samples, the last of 3888)
        int finish;
    };
    const Case cases[] = {{"whole.flac", tone, 0, 0, 12.0, 1},
                          {"cut.flac", tone, tone.size() - 100, 0, 114.0 * 4608 / 44100, 1},
                          {"damaged.flac", tone, 0, tone.size() * 2 / 5, 12.0, 2},
                          {"silence.flac", silence, 0, 0, 12.0, 1},
                          {"silence-cut.flac", silence, silence.size() - 5, 0, 114.0 * 4608 / 44100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        QByteArray bytes = c.cutAt ? c.whole.left(int(c.cutAt)) : c.whole;
        if (c.zeroAt) bytes.replace(int(c.zeroAt), 2048, QByteArray(2048, '\0'));
        ASSERT_TRUE(zvtest::writeFile(file, bytes));
        EXPECT_NEAR(probed(file), c.seconds, 0.001);

        EXPECT_EQ(KXCodec_RecorderFinishFile(file.toUtf8().constData()), c.finish);
        if (c.finish != 1) {
            EXPECT_TRUE(zvtest::readBytes(file) == bytes) << "left as it was";
            continue;
        }
        EXPECT_EQ(rectest::decodeErrors(file), "");
        EXPECT_NEAR(ffprobeSeconds(file), c.seconds, 0.001) << "stated in the header now";
        EXPECT_NEAR(probed(file), c.seconds, 0.001);
        const QList<int> blocks = flacBlocks(file);
        EXPECT_TRUE(blocks.value(0) == 0 && blocks.contains(3)) << "no seek points";
        if (!c.cutAt)
            EXPECT_EQ(QFileInfo(file).size(), bytes.size()) << "the seek points take the padding's place";
        // Seeking by the seek points lands on whole frames.
        const zvtest::RunResult tail = zvtest::run("ffmpeg", {"-v", "error", "-ss", "9.5", "-i", file, "-f", "null", "-"});
        EXPECT_EQ(tail.err, QByteArray());
        EXPECT_EQ(KXCodec_RecorderFinishFile(file.toUtf8().constData()), 2) << "a finished file is left as it is";
    }
}

// A sound recording in WAV or AIFF killed outright, with the last sample written in part:
// the killed file states no sizes; finishing gives it those of its whole samples in place,
// and it plays clean for as long as they last.
TEST_F(KilledRecordingFileTest, PcmSoundIsGivenTheSizesOfItsWholeSamples) {
    struct Case {
        const char* format;
        const char* name;
        const char* acodec;
    };
    for (const Case& c : {Case{"wav", "killed.wav", "65536"}, Case{"aiff", "killed.aiff", "65537"}}) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(c.name);
        QProcess p;
        p.start(zvtest::binDir() + "/kxtool", {"record", "--seconds", "2000", "--tone", "--format", c.format, "--vcodec",
                                               "-1", "--acodec", c.acodec, out});
        ASSERT_TRUE(p.waitForStarted(20000));
        for (int i = 0; i < 600 && QFileInfo(out).size() < 400000; ++i) QThread::msleep(100);
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(20000);
        {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("\x01\x02", 2);  // half of a sample
        }
        ASSERT_NE(pcmSizesWrong(out), "");
        const qint64 killedSize = QFileInfo(out).size();

        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 1);
        EXPECT_EQ(pcmSizesWrong(out), "");
        EXPECT_EQ(QFileInfo(out).size(), killedSize - 2);
        EXPECT_EQ(rectest::decodeErrors(out).toStdString(), "");
        EXPECT_NEAR(ffprobeSeconds(out), heldSeconds(out), 0.03);
        EXPECT_GT(ffprobeSeconds(out), 2.0);
        EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 2) << "a finished file is left as it is";
    }
}

namespace {
class FullDiskRecordingTest : public RecorderBacklogTest {};
}  // namespace

// The disk fills during a recording (a file size limit, which fails the writes as a full
// disk does): the stopped FLAC file states its length and has seek points, the WAV file its
// sizes with whole samples, both where they lie; the Matroska file, whose length and index
// need room, keeps its record for the next start, which finishes it once there is room.
TEST_F(FullDiskRecordingTest, StoppedRecordingIsFinishedOrLeftForTheNextStart) {
    ZV_REQUIRE_PROGRAM("flac");
    ZV_REQUIRE_PROGRAM("prlimit");
    struct Case {
        const char* format;
        const char* name;
        const char* vcodec;
        const char* acodec;
        bool finishedAtStop;
    };
    const Case cases[] = {{"flac", "full.flac", "-1", "86028", true},
                          {"wav", "full.wav", "-1", "65536", true},
                          {"aiff", "full.aiff", "-1", "65537", true},
                          {"matroska", "full.mkv", "28", "86018", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(c.name);
        // The tool records until its writes fail, then stops; a signal on the failed write
        // would end it instead.
        const zvtest::RunResult r = zvtest::run(
            "sh",
            {"-c", "trap '' XFSZ; exec prlimit --fsize=3000000 \"$0\" record --seconds 2000 --size 320x240 --tone "
                   "--format \"$1\" --vcodec \"$2\" --acodec \"$3\" \"$4\"",
             zvtest::binDir() + "/kxtool", c.format, c.vcodec, c.acodec, out},
            120000);
        ASSERT_NE(r.exitCode, 0) << "the writes never failed";
        ASSERT_TRUE(r.err.contains("File too large")) << r.err.constData();
        const double held = heldSeconds(out);
        ASSERT_GT(held, 1.0);
        const bool left = [&] {
            for (const kxmade::LeftRecording& l : kxmade::leftRecordings(timespec{std::time(nullptr) + 60, 0}))
                if (QString::fromStdString(l.path) == out) return true;
            return false;
        }();
        EXPECT_EQ(left, !c.finishedAtStop) << "the record of a file the stop could not finish stays, and only that";
        if (!c.finishedAtStop) {
            // The next start, with room again.
            EXPECT_EQ(KXCodec_RecorderFinishFile(out.toUtf8().constData()), 1);
        }
        EXPECT_EQ(rectest::decodeErrors(out).toStdString(), "");
        EXPECT_NEAR(ffprobeSeconds(out), held, 0.1) << "the file states the length it holds";
        if (std::strcmp(c.format, "flac") == 0) {
            const zvtest::RunResult tested = zvtest::run("flac", {"-t", "-s", out});
            EXPECT_EQ(tested.exitCode, 0) << tested.err.constData();
            EXPECT_TRUE(flacBlocks(out).contains(3)) << "no seek points";
        }
        if (std::strcmp(c.format, "wav") == 0 || std::strcmp(c.format, "aiff") == 0) EXPECT_EQ(pcmSizesWrong(out), "");
    }
}
