// The recorder writes real files: checked with ffprobe/ffmpeg from outside, and through the
// engine interface on an injected clock.
#include "KxTestMedia.h"
#include "RecTestUtil.h"
#include "ZvTestSupport.h"
#include "kx_recorder_testing.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/mount.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

QString kxtool() { return zvtest::binDir() + "/kxtool"; }

using rectest::streamOf;

double durationOf(const QJsonObject& probe) { return probe.value("format").toObject().value("duration").toString().toDouble(); }

// Drives a recorder on an injected clock.
class RecorderRun {
public:
    RecorderRun() {
        kxcodec_testing::setClock([this] { return now.load(); });
        rec = KXCodec_RecorderCreate(-1);
        vf = KXCodec_FrameCreate();
        af = KXCodec_FrameCreate();
    }
    ~RecorderRun() {
        KXCodec_RecorderRelease(rec);
        KXCodec_FrameRelease(vf);
        KXCodec_FrameRelease(af);
        kxcodec_testing::clearClock();
    }
    int start(const QString& path, const char* format, KXCodecConfigHandle cfg) {
        KXCodecStreamHandle s = KXCodec_StreamOpenFile(path.toUtf8().constData(), 1);
        const int ok = KXCodec_RecorderStart(rec, s, format, cfg);
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(s);
        return ok;
    }
    // Pushes pictures and 1024-frame sound blocks for `us` microseconds of clock.
    void run(int64_t us, float level = 0.0f, bool video = true) {
        const int64_t end = now + us;
        for (; now < end; now += 10000) {
            if (video) {
                pic.assign(size_t(w) * h * 4, 128);
                if (noise)  // pictures that do not compress
                    for (uint8_t& b : pic) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
                KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
                KXCodec_FrameSetVideoSize(vf, uint32_t(w), uint32_t(h));
                KXCodec_FrameSetVideoData(vf, 0, pic.data(), w * 4);
                KXCodec_RecorderPushVideoFrame(rec, vf);
                kxcodec_testing::recorderWaitIdle(rec);
            }
            while (captured * 1000000 / 44100 <= now - startClock) pushSound(level);
        }
    }
    void pushSound(float level) { rectest::pushSound(rec, af, captured, level); }
    // A rate of 0 / 0 leaves the frame rate unset.
    static KXCodecConfigHandle config(int32_t v, int32_t a, uint32_t w, uint32_t h, uint32_t rateNum = 25,
                                      uint32_t rateDen = 1) {
        KXCodecConfigHandle c = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoCodec(c, v);
        KXCodec_ConfigSetAudioCodec(c, a);
        KXCodec_ConfigSetVideoEncodeOption(c, 2);
        KXCodec_ConfigSetVideoSize(c, w, h);
        if (rateNum)
            KXCodec_ConfigSetFrameRate(c, rateNum, rateDen);
        KXCodec_ConfigSetAudioChannels(c, 2);
        KXCodec_ConfigSetAudioSampleRate(c, 44100);
        return c;
    }

    std::atomic<int64_t> now{5000000};  // read by the recorder's threads
    int64_t startClock = 5000000, captured = 0;
    int w = 160, h = 120;
    bool noise = false;
    uint32_t seed = 1;
    std::vector<uint8_t> pic;
    KXCodecRecorderHandle rec, vf, af;
};

class RecorderTest : public zvtest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        if (!zvtest::haveProgram("ffprobe") || !zvtest::haveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
        ASSERT_TRUE(dir.isValid());
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(RecorderTest, RecordsH264AacMp4WithExactTiming) {
    const QString out = file("r.mp4");
    auto r = zvtest::run(kxtool(), {"record", "--seconds", "3", "--fps", "25", "--size", "1280x720", "--format", "mp4", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    auto c = zvtest::run("ffprobe", {"-v", "error", "-count_frames", "-print_format", "json", "-show_format", "-show_streams", out});
    const QJsonObject probe = QJsonDocument::fromJson(c.out).object();
    const QJsonObject v = streamOf(probe, "video"), a = streamOf(probe, "audio");
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    EXPECT_EQ(v.value("width").toInt(), 1280);
    EXPECT_EQ(v.value("height").toInt(), 720);
    EXPECT_EQ(v.value("nb_read_frames").toString().toInt(), 75);
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("sample_rate").toString(), "44100");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    EXPECT_NEAR(durationOf(probe), 3.0, 0.04);
    EXPECT_TRUE(r.out.contains("frames written 75, late 0, dropped 0")) << r.out.constData();
}

namespace {

// Seconds of a file's stream (`map`: "0:a" or "0:v") that decode.
double decodedSeconds(const QString& path, const char* map) {
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-map", map, "-f", "null", "-stats", "-"}, 120000);
    const QString stats = QString::fromUtf8(r.err);
    const int t = stats.lastIndexOf("time=");
    if (t < 0) return -1;
    const QStringList hms = stats.mid(t + 5, 11).split(':');
    if (hms.size() != 3) return -1;
    return hms[0].toDouble() * 3600 + hms[1].toDouble() * 60 + hms[2].toDouble();
}

}  // namespace

// A recording ended by a termination signal is finished as on a normal stop.
TEST_F(RecorderTest, SignalledRecordingIsFinished) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const QString out = file(QString("sig%1.mp4").arg(sig));
        QProcess p;
        p.start(kxtool(), {"record", "--seconds", "2000", "--size", "320x240", "--tone", "--format", "mp4", out});
        ASSERT_TRUE(p.waitForStarted(20000));
        // Signalled once it has written a good part.
        for (int i = 0; i < 600 && QFileInfo(out).size() < 100000; ++i) QThread::msleep(100);
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        EXPECT_TRUE(p.readAllStandardOutput().contains("stopped by signal"));
        // A regular file with its index in front, not the fragments it was written as.
        const QStringList boxes = rectest::topBoxes(out);
        EXPECT_TRUE(boxes.indexOf("moov") >= 0 && boxes.indexOf("moov") < boxes.indexOf("mdat")) << boxes.join(' ').toStdString();
        EXPECT_FALSE(boxes.contains("moof")) << boxes.join(' ').toStdString();
        EXPECT_EQ(rectest::decodeErrors(out), "");
    }
}

// A recording killed outright keeps all but its last seconds, sound included, in every
// container that writes as it goes.
TEST_F(RecorderTest, KilledRecordingKeepsWhatWasWritten) {
    struct Case {
        const char* format;
        const char* name;
        const char* vcodec;
        const char* acodec;
        double lacks = 3;  // seconds the file may lack of what was recorded
    };
    // Ogg pages go to the file as the recorder flushes, not only once they span a second.
    const Case cases[] = {{"mp4", "k.mp4", "28", "86018"},       {"mov", "k.mov", "28", "86018"},
                          {"matroska", "k.mkv", "28", "86018"},  {"webm", "k.webm", "141", "86021"},
                          {"flv", "k.flv", "28", "86018"},       {"mpegts", "k.ts", "28", "86018"},
                          {"mpeg", "k.mpg", "1", "86016"},       {"ogg", "k.ogv", "31", "86021", 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = file(c.name);
        QProcess p;
        p.start(kxtool(), {"record", "--seconds", "2000", "--size", "320x240", "--tone", "--progress", "--format", c.format,
                           "--vcodec", c.vcodec, "--acodec", c.acodec, out});
        ASSERT_TRUE(p.waitForStarted(20000));
        // Killed once it reports 10 s recorded; what it reported last is the least it had.
        QByteArray said;
        double recorded = 0;
        for (int i = 0; i < 1200 && recorded < 10; ++i) {
            p.waitForReadyRead(100);
            said += p.readAllStandardOutput();
            const QStringList lines = QString::fromLatin1(said).split('\n', Qt::SkipEmptyParts);
            for (const QString& line : lines)
                if (line.startsWith("recorded ")) recorded = line.section(' ', 1, 1).toDouble() / 1000;
        }
        ASSERT_GE(recorded, 10) << said.constData();
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(20000);
        // MPEG program streams hold the newest picture back in part: only its sound must decode clean.
        // A kill can land inside a write, so Matroska may end in a cut element; the
        // demuxer says so and decodes everything before it.
        if (std::strcmp(c.format, "mpeg") == 0)
            EXPECT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-i", out, "-map", "0:a", "-f", "null", "-"}, 120000).err, "");
        else if (std::strcmp(c.format, "matroska") == 0 || std::strcmp(c.format, "webm") == 0)
            EXPECT_EQ(rectest::decodeErrors(out).remove(QRegularExpression("^\\[matroska,webm @ 0x[0-9a-f]+\\] File ended prematurely$")), "");
        else if (std::strcmp(c.format, "mp4") == 0 || std::strcmp(c.format, "mov") == 0) {
            // Fragments: the whole ones decode clean, a fragment the kill cut short is left out.
            const qint64 whole = rectest::wholeFragmentsEnd(out);
            QString judged = out;
            if (whole < QFileInfo(out).size()) {
                judged = file(QString("whole_") + c.name);
                QFile from(out), to(judged);
                ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));
                ASSERT_EQ(to.write(from.read(whole)), whole);
            }
            EXPECT_EQ(rectest::decodeErrors(judged), "");
        } else
            EXPECT_EQ(rectest::decodeErrors(out), "");
        EXPECT_GE(decodedSeconds(out, "0:a"), recorded - c.lacks);
        EXPECT_GE(decodedSeconds(out, "0:v"), recorded - c.lacks);
    }
}

TEST_F(RecorderTest, FlashAndClickMeetAcrossAPause) {
    const QString out = file("f.mp4");
    auto r = zvtest::run(kxtool(), {"record", "--flash-at", "1.0", "--click-at", "1.0", "--pause", "1.5:2.0", "--seconds", "3",
                                    "--size", "320x240", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_NEAR(durationOf(kxtest::ffprobe(out)), 2.5, 0.04);
    auto v = zvtest::run("ffmpeg", {"-hide_banner", "-i", out, "-an", "-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG",
                                    "-f", "null", "-"});
    // The white picture: the first frame whose mean luma is near full scale.
    double white = -1, lastTime = -1;
    for (const QString& line : QString::fromUtf8(v.err).split('\n')) {
        auto m = QRegularExpression("pts_time:([0-9.]+)").match(line);
        if (m.hasMatch()) lastTime = m.captured(1).toDouble();
        auto y = QRegularExpression("YAVG=([0-9.]+)").match(line);
        if (y.hasMatch() && y.captured(1).toDouble() > 200 && white < 0) white = lastTime;
    }
    auto a = zvtest::run("ffmpeg", {"-hide_banner", "-i", out, "-vn", "-af", "silencedetect=n=-40dB:d=0.01", "-f", "null", "-"});
    auto m = QRegularExpression("silence_end: ([0-9.]+)").match(QString::fromUtf8(a.err));
    ASSERT_TRUE(m.hasMatch()) << a.err.constData();
    ASSERT_GE(white, 0);
    EXPECT_NEAR(white, 1.0, 0.041);
    EXPECT_NEAR(m.captured(1).toDouble(), white, 0.04);
}

TEST_F(RecorderTest, MatrixWritesEveryEncodableRowAndRefusesTheOthers) {
    auto r = zvtest::run(kxtool(), {"record-matrix", dir.path()}, 120000);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    int written = 0, refused = 0;
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        const QStringList f = line.split(' ');
        if (f.value(0) == "written" && f.size() == 4) {
            ++written;
            const QJsonObject probe = kxtest::ffprobe(f[1]);
            if (f[2] != "-") EXPECT_EQ(streamOf(probe, "video").value("codec_name").toString(), f[2]) << f[1].toStdString();
            else EXPECT_TRUE(streamOf(probe, "video").isEmpty()) << f[1].toStdString();
            if (f[3] != "-") EXPECT_EQ(streamOf(probe, "audio").value("codec_name").toString(), f[3]) << f[1].toStdString();
        } else if (f.value(0) == "refused") {
            ++refused;
            EXPECT_FALSE(QFile::exists(f.value(1)));
        } else if (!line.startsWith("frames") && !line.isEmpty()) {
            ADD_FAILURE() << line.toStdString();
        }
    }
    EXPECT_GE(written, 50);
    EXPECT_EQ(refused, 6);
}

TEST_F(RecorderTest, CutGivesTwoCompleteFilesOnOneHandle) {
    RecorderRun run;
    ASSERT_EQ(run.start(file("a.mp4"), "mp4", RecorderRun::config(28, 86018, 160, 120)), 1);
    EXPECT_EQ(KXCodec_RecorderGetState(run.rec), 1);
    run.run(1000000, 0.2f);
    EXPECT_EQ(KXCodec_RecorderStop(run.rec), 1);
    EXPECT_EQ(KXCodec_RecorderClose(run.rec), 1);
    EXPECT_EQ(KXCodec_RecorderGetRecordTime(run.rec), 1000000u);
    ASSERT_EQ(run.start(file("b.mkv"), "matroska", RecorderRun::config(28, 86018, 160, 120)), 1);
    run.run(600000, 0.2f);
    EXPECT_EQ(KXCodec_RecorderStop(run.rec), 1);
    EXPECT_EQ(KXCodec_RecorderGetState(run.rec), 0);
    EXPECT_NEAR(durationOf(kxtest::ffprobe(file("a.mp4"))), 1.0, 0.04);
    EXPECT_NEAR(durationOf(kxtest::ffprobe(file("b.mkv"))), 0.6, 0.04);
    // Pictures pushed after the stop are refused.
    EXPECT_EQ(KXCodec_RecorderPushVideoFrame(run.rec, run.vf), 0);
}

// At 25 fps: the first picture comes in slot 2, none in slots 10-14, and the sound runs on
// 0.2 s after the last picture. Repeated slots are late; the one in progress at the stop is not.
TEST_F(RecorderTest, LateSlotsAreCountedAndTheFirstPictureStartsTheVideo) {
    RecorderRun run;
    ASSERT_EQ(run.start(file("late.mp4"), "mp4", RecorderRun::config(28, 86018, 160, 120)), 1);
    run.run(90000, 0.1f, false);
    run.run(310000, 0.1f);
    EXPECT_EQ(kxcodec_testing::recorderLateFrames(run.rec), 2);
    run.run(200000, 0.1f, false);
    run.run(400000, 0.1f);
    EXPECT_EQ(kxcodec_testing::recorderLateFrames(run.rec), 2 + 5);
    run.run(200000, 0.1f, false);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    EXPECT_EQ(kxcodec_testing::recorderWrittenFrames(run.rec), 30);
    EXPECT_EQ(kxcodec_testing::recorderLateFrames(run.rec), 2 + 5 + 4);
    EXPECT_EQ(kxcodec_testing::recorderDroppedFrames(run.rec), 0);
    auto c = zvtest::run("ffprobe", {"-v", "error", "-count_frames", "-print_format", "json", "-show_streams", file("late.mp4")});
    const QJsonObject v = streamOf(QJsonDocument::fromJson(c.out).object(), "video");
    EXPECT_EQ(v.value("nb_read_frames").toString().toInt(), 30);
    EXPECT_NEAR(v.value("start_time").toString().toDouble(), 0.0, 0.001);
}

TEST_F(RecorderTest, PictureCarryingItsGrabTimeGoesToThatTimesSlot) {
    RecorderRun run;
    ASSERT_EQ(run.start(file("grab.mp4"), "mp4", RecorderRun::config(28, -1, 160, 120)), 1);
    std::vector<uint8_t> pic(160 * 120 * 4, 90);
    // 25 fps: 40 ms slots. Each row: clock (ms since start), grab time (ms), late slots so far.
    const struct {
        int64_t clockMs, grabMs, late;
    } rows[] = {
        {0, 0, 0},
        {90, 45, 0},     // grabbed in slot 1, arrived in slot 2: slot 1
        {95, 90, 0},     // slot 2
        {400, 250, 7},   // 150 ms back is too far: placed on arrival in slot 10
        {480, 490, 8},   // a time ahead of the clock: placed on arrival in slot 12
    };
    for (const auto& row : rows) {
        run.now = run.startClock + row.clockMs * 1000;
        KXCodec_FrameSetVideoFormat(run.vf, KX_PIX_BGRA);
        KXCodec_FrameSetVideoSize(run.vf, 160, 120);
        KXCodec_FrameSetVideoData(run.vf, 0, pic.data(), 160 * 4);
        KXCodec_FrameSetTime(run.vf, row.grabMs * 1000);
        EXPECT_EQ(KXCodec_RecorderPushVideoFrameEx(run.rec, run.vf, KX_PUSH_GRAB_TIME), 1);
        kxcodec_testing::recorderWaitIdle(run.rec);
        EXPECT_EQ(kxcodec_testing::recorderLateFrames(run.rec), row.late) << "at " << row.clockMs << " ms";
    }
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    EXPECT_EQ(kxcodec_testing::recorderDroppedFrames(run.rec), 0);
}

TEST_F(RecorderTest, UnwritableContainerFailsAndLeavesNoFile) {
    RecorderRun run;
    EXPECT_EQ(run.start(file("x.ape"), "ape", RecorderRun::config(-1, 65536, 0, 0)), 0);
    EXPECT_FALSE(QFile::exists(file("x.ape")));
    EXPECT_STREQ(KXCodec_RecorderGetError(run.rec), "no such container");
    // A step that logged why it failed gives that reason: MPEG-4 takes no clock finer than 1/65535 s.
    EXPECT_EQ(run.start(file("x.avi"), "avi", RecorderRun::config(KX_CODEC_MPEG4, -1, 160, 120, 100000, 1)), 0);
    EXPECT_FALSE(QFile::exists(file("x.avi")));
    EXPECT_STREQ(KXCodec_RecorderGetError(run.rec), "cannot open the video encoder mpeg4");
    EXPECT_EQ(run.start(file("x.wmv"), "asf", RecorderRun::config(72, 86024, 160, 120)), 0);
    EXPECT_FALSE(QFile::exists(file("x.wmv")));
    EXPECT_EQ(KXCodec_RecorderGetState(run.rec), 0);

    // The file is removed by the path it was opened with, and only while that path still names it.
    const QString opened = file("moved.ape");
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(opened.toUtf8().constData(), 1);
    ASSERT_TRUE(QFile::rename(opened, file("elsewhere.ape")));
    zvtest::writeFile(opened, "someone else's file");
    KXCodecConfigHandle cfg = RecorderRun::config(-1, 65536, 0, 0);
    EXPECT_EQ(KXCodec_RecorderStart(run.rec, s, "ape", cfg), 0);
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(s);
    EXPECT_TRUE(QFile::exists(opened));
}

namespace {
// A 1 MiB file system mounted for one test; needs root (CAP_SYS_ADMIN).
struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;
    SmallDisk() { mounted = dir.isValid() && ::mount("tmpfs", dir.path().toUtf8().constData(), "tmpfs", 0, "size=1m") == 0; }
    ~SmallDisk() {
        if (mounted) ::umount2(dir.path().toUtf8().constData(), MNT_DETACH);
    }
};
}  // namespace

TEST_F(RecorderTest, WriteErrorOnAFullDiskIsReported) {
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small file system here";
    RecorderRun run;
    run.w = 640;
    run.h = 360;
    run.noise = true;
    ASSERT_EQ(run.start(disk.dir.filePath("full.mp4"), "mp4", RecorderRun::config(28, 86018, 640, 360)), 1);
    // Noise pictures fill 1 MiB within a few seconds of recording.
    for (int i = 0; i < 100 && KXCodec_RecorderGetState(run.rec) == 1; ++i) run.run(200000, 0.2f);
    EXPECT_EQ(KXCodec_RecorderGetState(run.rec), 2) << "the failed write shows in the state";
    EXPECT_EQ(KXCodec_RecorderStop(run.rec), 0) << "and in the stop";
    EXPECT_EQ(KXCodec_RecorderGetState(run.rec), 0);
}

// A recording that fills its disk says why, reports the time that reached the file and
// leaves that much playing clean; a start on a full disk is refused and leaves no file.
TEST_F(RecorderTest, FullDiskSaysWhyAndKeepsWhatWasWritten) {
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small file system here";
    const QString out = disk.dir.filePath("full.mp4");
    auto r = zvtest::run(kxtool(), {"record", "--seconds", "2000", "--tone", "--format", "mp4", out}, 120000);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.constData();
    const auto m = QRegularExpression("record time (\\d+) us").match(QString::fromLatin1(r.out));
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    const double reported = m.captured(1).toDouble() / 1e6;
    EXPECT_GT(reported, 1.0);
    EXPECT_EQ(rectest::decodeErrors(out), "");
    EXPECT_NEAR(durationOf(kxtest::ffprobe(out)), reported, 0.1);

    ASSERT_TRUE(QFile::remove(out));
    QFile filler(disk.dir.filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    const QString refused = disk.dir.filePath("start.mp4");
    r = zvtest::run(kxtool(), {"record", "--seconds", "2", "--tone", "--format", "mp4", refused});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(refused));
}

TEST_F(RecorderTest, LevelBlocksHaveTheDocumentedSize) {
    for (int channels : {1, 2}) {
        RecorderRun run;
        KXCodec_RecorderSetDataChannels(run.rec, channels);
        ASSERT_EQ(run.start(file(QString("l%1.m4a").arg(channels)), "mp4", RecorderRun::config(-1, 86018, 0, 0)), 1);
        run.run(800000, 0.5f, false);
        // The encoder thread mixes on its own tick: collect blocks until 0.5 s arrived.
        uint32_t total = 0, peak = 0;
        for (int i = 0; i < 300 && total < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            KXCodecWaveData* b = KXCodec_RecorderGetAudioWaveData(run.rec, 1);
            if (!b) continue;
            uint32_t header, ch, count, bytes;
            std::memcpy(&header, b, 4);
            std::memcpy(&ch, b + 8, 4);
            std::memcpy(&count, b + 12, 4);
            std::memcpy(&bytes, b + 40, 4);
            EXPECT_EQ(header, 44u);
            EXPECT_EQ(int(ch), channels);
            EXPECT_EQ(bytes, ch * count * 2);
            EXPECT_EQ(KXCodec_WaveDataGetCount(b), int(count));
            const auto* values = reinterpret_cast<const uint16_t*>(b + 44);
            for (uint32_t k = 0; k < ch * count; ++k) peak = std::max<uint32_t>(peak, values[k]);
            total += count;
            KXCodec_RecorderFreeAudioWaveData(run.rec, b);
        }
        EXPECT_GE(total, 50u);
        EXPECT_GT(peak, 10000u);  // the 0.5 tone
        KXCodec_RecorderStop(run.rec);
        KXCodec_RecorderClose(run.rec);
        EXPECT_EQ(KXCodec_RecorderGetAudioWaveData(run.rec, 1), nullptr);  // nothing after the close
    }
}

TEST_F(RecorderTest, MicrophoneTrackIsMixedIn) {
    RecorderRun run;
    KXCodecTrackHandle mic = KXCodec_TrackCreate(2);
    KXCodecConfigHandle cfg = RecorderRun::config(-1, 65536, 0, 0);
    KXCodec_ConfigSetAudioBackgroundCount(cfg, 2);
    KXCodec_ConfigSetAudioBackgroundIndex(cfg, 0);
    KXCodec_ConfigSetAudioBackgroundTrack(cfg, mic);
    KXCodec_ConfigSetAudioBackgroundMixMode(cfg, 1);
    KXCodec_ConfigSetAudioBackgroundVolume(cfg, 50);  // 0.5 tone at half volume: about -12 dB
    ASSERT_EQ(run.start(file("mic.wav"), "wav", cfg), 1);
    // The pushed system sound is silent; only the track carries a tone.
    std::vector<float> tone(2048);
    for (int i = 0; i < 1024; ++i) tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] = 0.5f * float(std::sin(i * 0.0627));
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    int64_t micSamples = 0;
    for (int step = 0; step < 100; ++step) {
        run.run(10000, 0.0f, false);
        while (micSamples * 1000000 / 44100 <= run.now - run.startClock) {
            KXCodec_FrameSetSampleFormat(f, KX_SAMPLE_FLT);
            KXCodec_FrameSetSampleRate(f, 44100);
            KXCodec_FrameSetChannels(f, 2);
            KXCodec_FrameSetAudioData(f, tone.data(), 1024);
            KXCodec_FrameSetTime(f, micSamples * 1000000 / 44100);
            KXCodec_TrackPushFrame(mic, f);
            micSamples += 1024;
        }
    }
    KXCodec_TrackRelease(mic);
    KXCodec_FrameRelease(f);
    EXPECT_EQ(KXCodec_RecorderStop(run.rec), 1);
    auto a = zvtest::run("ffmpeg", {"-hide_banner", "-i", file("mic.wav"), "-af", "volumedetect", "-f", "null", "-"});
    auto m = QRegularExpression("max_volume: (-?[0-9.]+) dB").match(QString::fromUtf8(a.err));
    ASSERT_TRUE(m.hasMatch()) << a.err.constData();
    EXPECT_NEAR(m.captured(1).toDouble(), -12.0, 1.0);
    EXPECT_NEAR(durationOf(kxtest::ffprobe(file("mic.wav"))), 1.0, 0.04);
}

TEST_F(RecorderTest, ClickSoundsOpenOnlyLocalFiles) {
    RecorderRun run;
    EXPECT_EQ(KXCodec_RecorderSetSoundFile(run.rec, "http://127.0.0.1:1/click.wav"), 0);
    EXPECT_EQ(KXCodec_RecorderSetSoundFile(run.rec, dir.path().toUtf8().constData()), 0);
    EXPECT_EQ(KXCodec_RecorderSetSoundFile(run.rec, "/dev/zero"), 0);
    EXPECT_EQ(KXCodec_RecorderSetSoundFile(run.rec, file("missing.wav").toUtf8().constData()), 0);
    // Nothing to play and no recording: refused quietly.
    EXPECT_EQ(KXCodec_RecorderPlaySoundAt(run.rec, 0, 0), 0);
}

TEST_F(RecorderTest, WatermarkSlotPictureCoversTheFrame) {
    // A memory PNG at size 1 x 1: red on the left half, transparent on the right.
    QImage mask(64, 48, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) mask.setPixel(x, y, qRgba(255, 0, 0, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    mask.save(&buf, "PNG");
    KXCodecConfigHandle cfg = RecorderRun::config(62, -1, 160, 120);  // PNG pictures keep colours exact
    KXCodec_ConfigSetWatermarkCount(cfg, 2);
    KXCodec_ConfigSetWatermarkIndex(cfg, 0);
    KXCodecStreamHandle s = KXCodec_StreamCreateMemory(png.constData(), uint64_t(png.size()), 1);
    KXCodec_ConfigSetWatermarkImageStream(cfg, s);
    KXCodec_ConfigSetWatermarkImageSize(cfg, 1.0, 1.0);
    KXCodec_StreamRelease(s);
    RecorderRun run;
    ASSERT_EQ(run.start(file("wm.mov"), "mov", cfg), 1);
    run.run(200000);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", file("wm.mov"), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(r.out.size(), 160 * 120 * 3);
    const auto px = [&](int x, int y) { return QColor(uchar(r.out[(y * 160 + x) * 3]), uchar(r.out[(y * 160 + x) * 3 + 1]), uchar(r.out[(y * 160 + x) * 3 + 2])); };
    EXPECT_EQ(px(20, 60), QColor(255, 0, 0));
    EXPECT_EQ(px(140, 60), QColor(128, 128, 128));
}

TEST_F(RecorderTest, PicturesOfAnotherSizeAreFittedWithBlackBars) {
    RecorderRun run;
    ASSERT_EQ(run.start(file("fit.mov"), "mov", RecorderRun::config(62, -1, 160, 120)), 1);
    run.h = 60;  // a wide picture: bars above and below
    run.run(120000);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", file("fit.mov"), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(r.out.size(), 160 * 120);
    EXPECT_EQ(uchar(r.out[5 * 160 + 80]), 0);
    EXPECT_EQ(uchar(r.out[60 * 160 + 80]), 128);
    EXPECT_EQ(uchar(r.out[115 * 160 + 80]), 0);
}

// Pictures of the output's size go to the encoder without a copy: each frame must still be its
// own picture, read with the caller's row stride.
TEST_F(RecorderTest, EveryFrameIsItsOwnPictureReadWithTheCallersStride) {
    RecorderRun run;
    ASSERT_EQ(run.start(file("rows.mov"), "mov", RecorderRun::config(62, -1, 160, 120)), 1);  // PNG: exact colours
    const int stride = 160 * 4 + 64, frames = 10;
    std::vector<uint8_t> pic(size_t(stride) * 120);
    for (int i = 0; i < frames; ++i, run.now += 40000) {
        std::fill(pic.begin(), pic.end(), uint8_t(0x80));  // the padding: grey
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                uint8_t* p = &pic[size_t(y) * stride + size_t(x) * 4];
                const bool red = x < 20 + 10 * i;
                p[0] = red ? 0 : 255;
                p[1] = 0;
                p[2] = red ? 255 : 0;
                p[3] = 255;
            }
        KXCodec_FrameSetVideoFormat(run.vf, KX_PIX_BGRA);
        KXCodec_FrameSetVideoSize(run.vf, 160, 120);
        KXCodec_FrameSetVideoData(run.vf, 0, pic.data(), stride);
        ASSERT_EQ(KXCodec_RecorderPushVideoFrame(run.rec, run.vf), 1);
        if (i % 3 == 0) kxcodec_testing::recorderWaitIdle(run.rec);  // the others queue up
    }
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", file("rows.mov"), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    const int size = 160 * 120 * 3;
    ASSERT_EQ(r.out.size(), size * frames);
    for (int i = 0; i < frames; ++i) {
        const auto px = [&](int x, int y) {
            const char* p = r.out.constData() + i * size + (y * 160 + x) * 3;
            return QColor(uchar(p[0]), uchar(p[1]), uchar(p[2]));
        };
        const int edge = 20 + 10 * i;
        for (int y : {0, 60, 119}) {
            EXPECT_EQ(px(edge - 1, y), QColor(255, 0, 0)) << "frame " << i << " row " << y;
            EXPECT_EQ(px(edge, y), QColor(0, 0, 255)) << "frame " << i << " row " << y;
            EXPECT_EQ(px(159, y), QColor(0, 0, 255)) << "frame " << i << " row " << y;
        }
    }
}

TEST_F(RecorderTest, SizeOfTheFirstPictureRoundedToEvenWhenNoneIsSet) {
    RecorderRun run;
    run.w = 161;
    run.h = 121;
    ASSERT_EQ(run.start(file("first.mp4"), "mp4", RecorderRun::config(28, 86018, 0, 0)), 1);
    run.run(400000, 0.1f);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    const QJsonObject v = streamOf(kxtest::ffprobe(file("first.mp4")), "video");
    EXPECT_EQ(v.value("width").toInt(), 160);
    EXPECT_EQ(v.value("height").toInt(), 120);
}

// The recorder paces its captures by the rate the engine writes at, which is
// not always the one asked for.
TEST_F(RecorderTest, TellsTheFrameRateItWritesAt) {
    struct Case {
        const char* name;
        int32_t video;
        uint32_t askNum, askDen;
        uint32_t num, den;
        const char* probed;
    };
    const Case cases[] = {
        {"unset", 28, 0, 0, 25, 1, "25/1"},
        {"ntsc", 28, 30000, 1001, 30000, 1001, "30000/1001"},
        {"sound only", -1, 30, 1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderRun run;
        EXPECT_EQ(KXCodec_RecorderGetFrameRateNum(run.rec), 0u);
        const QString path = file(QString("rate-%1.mp4").arg(c.askNum));
        ASSERT_EQ(run.start(path, "mp4", RecorderRun::config(c.video, 86018, 160, 120, c.askNum, c.askDen)), 1);
        EXPECT_EQ(KXCodec_RecorderGetFrameRateNum(run.rec), c.num);
        EXPECT_EQ(KXCodec_RecorderGetFrameRateDen(run.rec), c.den);
        run.run(400000, 0.1f, c.video != -1);
        ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
        EXPECT_EQ(KXCodec_RecorderGetFrameRateNum(run.rec), 0u);
        if (c.probed)
            EXPECT_EQ(streamOf(kxtest::ffprobe(path), "video").value("r_frame_rate").toString(), c.probed);
    }
}

TEST_F(RecorderTest, KeyedOutputStreamIsEnciphered) {
    RecorderRun run;
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(file("enc.bin").toUtf8().constData(), 1);
    KXCodec_StreamSetCryptKey(s, 4660);
    KXCodecConfigHandle cfg = RecorderRun::config(28, 86018, 160, 120);
    const int started = KXCodec_RecorderStart(run.rec, s, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(s);
    ASSERT_EQ(started, 1);
    run.run(400000, 0.1f);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    KXCodec_RecorderClose(run.rec);
    EXPECT_TRUE(kxtest::ffprobe(file("enc.bin")).value("streams").toArray().isEmpty());
    ASSERT_EQ(zvtest::run(kxtool(), {"decipher", "--key", "4660", file("enc.bin"), file("plain.mp4")}).exitCode, 0);
    EXPECT_NEAR(durationOf(kxtest::ffprobe(file("plain.mp4"))), 0.4, 0.04);
}

TEST_F(RecorderTest, TextWatermarkIsDrawnWhereItIsPlaced) {
    KXCodecConfigHandle cfg = RecorderRun::config(62, -1, 320, 240);
    KXCodec_ConfigSetWatermarkCount(cfg, 2);
    KXCodec_ConfigSetWatermarkIndex(cfg, 1);
    KXCodec_ConfigSetWatermarkText(cfg, "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88");  // full blocks
    KXCodec_ConfigSetWatermarkTextSize(cfg, 120);
    KXCodec_ConfigSetWatermarkTextColor(cfg, 0xFFFFFFFFu);
    KXCodec_ConfigSetWatermarkTextOutlineSize(cfg, 0);
    KXCodec_ConfigSetWatermarkTextPosition(cfg, 0.5, 0.5);
    RecorderRun run;
    run.w = 320;
    run.h = 240;
    ASSERT_EQ(run.start(file("text.mov"), "mov", cfg), 1);
    run.run(120000);
    ASSERT_EQ(KXCodec_RecorderStop(run.rec), 1);
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", file("text.mov"), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(r.out.size(), 320 * 240);
    int bright = 0;
    for (int y = 125; y < 235; ++y)
        for (int x = 165; x < 315; ++x) bright += uchar(r.out[y * 320 + x]) > 200;
    EXPECT_GT(bright, 1000);                       // text below and right of the middle
    EXPECT_EQ(uchar(r.out[40 * 320 + 40]), 128);  // nothing above and left of it
}

// A recording's file is synced to the disk once at its end; a copy trim is only
// closed (syncing every converted file made copies several times slower). The small
// records of what is made are synced, in their own folder.
TEST_F(RecorderTest, OnlyTheRecordingIsSynced) {
    ZV_REQUIRE_PROGRAM("strace");
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker cannot run under a tracer: the traced programs go without it.
    const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
    const auto restore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", asanOptions); });
#endif
    // Syncs of a file whose name holds `name` (strace -y names each descriptor's file).
    const auto fsyncs = [](const QString& log, const QString& name) {
        int n = 0;
        for (const QString& line : zvtest::readLines(log))
            n += (line.contains("fsync(") || line.contains("fdatasync(")) && line.contains(name) ? 1 : 0;
        return n;
    };
    const QString recorded = file("synced.mp4"), recLog = file("rec.strace");
    auto r = zvtest::run("strace", {"-f", "-y", "-e", "trace=fsync,fdatasync", "-o", recLog, kxtool(), "record",
                                    "--seconds", "1", "--fps", "25", "--size", "320x240", "--format", "mp4", recorded});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_GE(fsyncs(recLog, "synced.mp4"), 1);
    const QString trimmed = file("trim.mp4"), trimLog = file("trim.strace");
    r = zvtest::run("strace", {"-f", "-y", "-e", "trace=fsync,fdatasync", "-o", trimLog, kxtool(), "convert",
                               kxtest::sampleMp4(), trimmed, "--format", "mp4", "--copy", "--range", "0.5:1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fsyncs(trimLog, "trim.mp4"), 0);
    EXPECT_GT(QFileInfo(trimmed).size(), 0);
}
