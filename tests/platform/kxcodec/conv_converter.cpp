// Converter, merger, tracks written into files and the recognizer, checked from outside
// with ffprobe and ffmpeg.
#include "KxTestMedia.h"
#include "ZvCapturedLog.h"
#include "ZvTestSupport.h"
#include "kx_compositor.h"
#include "kx_objects.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// One folder for the outputs of many tests. The static inside makes it on first use and removes it
// with its files when the process ends. Two tests that use the same output name would overwrite
// each other's file, so a new test needs a name of its own.
QTemporaryDir& outDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/kxconv-XXXXXX");
    return dir;
}

// Builds the path and creates nothing, so a test can also use it to check that a refused job left
// no file.
QString out(const char* name) { return outDir().path() + "/" + name; }

// Made once per build tree: a source with key frames every 0.5 s, a flat blue picture, a 1 s clip and a long clip.
QString media(const QString& name, const QStringList& args) { return kxtest::media(name, args); }

// The expression is true as soon as the time reaches the number of key frames forced so far times
// 0.5, which gives key frames at 0, 0.5, 1.0 s and so on. CopyTrims starts a copy at 0.5 s and
// counts on the one there.
QString keyedMp4() {
    return media("k.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=20", "-f", "lavfi", "-i", "sine=frequency=440",
                           "-t", "3", "-c:v", "libx264", "-preset", "veryfast", "-force_key_frames", "expr:gte(t,n_forced*0.5)",
                           "-c:a", "aac"});
}
// Key frames every 2 s at 30 fps, with B-frames.
QString gopMp4() {
    // 60 pictures between key frames at 30 fps give the 2 s, and 6 s make 180 pictures. The trim
    // tests count pictures from these key frames, so another rate or GOP size would change their
    // expected numbers.
    return media("gop.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-f", "lavfi", "-i", "sine=frequency=440",
                             "-t", "6", "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-c:a", "aac"});
}
QString blueMp4() {
    // Flat blue has next to no red or green, so the overlay tests can find subtitles, pictures and
    // text by those two channels alone.
    return media("blue.mp4", {"-f", "lavfi", "-i", "color=c=0x0000FF:size=640x360:rate=25", "-t", "1", "-c:v", "libx264",
                              "-preset", "veryfast", "-pix_fmt", "yuv420p"});
}
QString clipMp4() {
    // 25 pictures in 1 s, so two of them merged must give 50 pictures and 2 s. Its 320x240 differs
    // from the 640x360 of sampleMp4, which MergeTwoClips needs for a source that a copy merge
    // refuses.
    return media("clip.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine", "-t",
                              "1", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"});
}
// 2 s of testsrc: every picture differs from the one before.
QString videoSlotClip() {
    // 50 pictures of 40 ms, so the last one starts at 1.96 s. KeptSlotDecoderMatchesAFreshOne uses
    // that time as the picture that stays after the end.
    return media("wm2s.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2", "-c:v", "libx264", "-preset",
                              "veryfast", "-pix_fmt", "yuv420p"});
}
QString longMp4() {
    // Long enough that a job on it can be paused, stopped, aborted or run into a file size limit
    // before it reaches the end.
    return media("long.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine", "-t",
                              "20", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
}

// ffprobe writes the duration as a JSON string, so it is read as text and then turned into a
// number. A missing field gives 0.
double formatDuration(const QJsonObject& probe) { return probe["format"].toObject()["duration"].toString().toDouble(); }

// A cover picture is listed as a video stream too, so streams marked attached_pic are skipped, or
// a cover could be taken for the film. When nothing fits, the empty object reads as empty strings
// and zeros, which AudioStreamChoice uses to see that the sound was left out.
QJsonObject stream(const QJsonObject& probe, const char* type) {
    for (const auto& s : probe["streams"].toArray()) {
        const QJsonObject o = s.toObject();
        if (o["codec_type"].toString() == type && o["disposition"].toObject()["attached_pic"].toInt() == 0) return o;
    }
    return {};
}

// Runs a converter job to its end; progress must never go back.
struct JobResult {
    // These hold what the calls returned. When the open fails, the job is not started and the
    // other three stay 0. A job that ran into the time limit of convert shows as started but
    // neither completed nor stopped.
    int open = 0, start = 0, completed = 0, stopped = 0;
    // Both in microseconds: a range of 1 s is expected to give a total of 1000000.
    uint64_t total = 0, current = 0;
    bool progressMonotonic = true;
    std::string error;  // the engine's reason of a failure
};

// Opens the job, sets its range, starts it and polls until it completes, stops or 60 s have
// passed. `start` and `length` are in seconds, and both at 0 mean the whole source. `copy` picks
// the converter from ConverterCreateS, which takes packets over as they are instead of encoding
// them. Nothing is asserted here: the caller judges the result, so the same function serves jobs
// that must succeed and jobs that must fail.
JobResult convert(const QString& src, const QString& dst, const char* format, KXCodecConfigHandle cfg, double start = 0,
                  double length = 0, bool copy = false) {
    JobResult r;
    KXCodecConverterHandle c = copy ? KXCodec_ConverterCreateS(-1) : KXCodec_ConverterCreate(-1);
    r.open = KXCodec_ConverterOpenFile(c, src.toUtf8().constData(), dst.toUtf8().constData(), format, cfg);
    if (r.open == 1) {
        // The range goes in between the open and the start, as microseconds: a start of 0.5
        // becomes 500000.
        KXCodec_ConverterSetTimeRange(c, uint64_t(start * 1e6), uint64_t(length * 1e6));
        r.start = KXCodec_ConverterStart(c);
        uint64_t last = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        // A refused start skips the loop, because a job that does not run may set neither flag and
        // the wait would then take the full 60 s.
        while (r.start == 1 && !KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c) && Clock::now() < deadline) {
            const uint64_t now = KXCodec_ConverterGetCurrentTime(c);
            if (now < last) r.progressMonotonic = false;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The state is read before the close and the release, while the handle still stands for
        // this job.
        r.completed = KXCodec_ConverterIsCompleted(c);
        r.stopped = KXCodec_ConverterIsStopped(c);
        r.total = KXCodec_ConverterGetTotalTime(c);
        r.current = KXCodec_ConverterGetCurrentTime(c);
    }
    // Outside the branch, so a refused open reports its reason too. Storing it in a std::string
    // copies the text, which must happen before the converter is released.
    r.error = KXCodec_ConverterGetError(c);
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    return r;
}

// The caller owns the handle and has to release it. Tests that encode with it expect ffprobe to
// report h264 and aac, so other codec settings here would break their checks.
KXCodecConfigHandle fastConfig() {
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, 28);
    KXCodec_ConfigSetVideoEncodeOption(cfg, 2);
    KXCodec_ConfigSetAudioCodec(cfg, 86018);
    KXCodec_ConfigSetAudioEncoderName(cfg, "aac");
    return cfg;
}

// RGB of one decoded pixel of the picture at `seconds`.
QImage frameAt(const QString& path, double seconds) {
    // With -ss before -i ffmpeg seeks in the input and decodes on to the time asked for. The whole
    // picture comes back as a PNG on standard output, so no file is left behind. If ffmpeg writes
    // nothing, loading fails and the image stays null.
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1", "-f",
                                    "image2pipe", "-vcodec", "png", "-"});
    QImage img;
    img.loadFromData(r.out, "PNG");
    return img;
}

// astats reports on the error output at ffmpeg's normal log level, so this call must not use "-v
// error" as the others do. The last match is the overall value, and 13 is the length of the label
// "RMS level dB:". Without a match the result is 0.
double rmsDb(const QString& path) {
    auto r = zvtest::run("ffmpeg", {"-hide_banner", "-i", path, "-af", "astats=measure_perchannel=none", "-f", "null", "-"});
    const QString err = QString::fromUtf8(r.err);
    const int at = err.lastIndexOf("RMS level dB:");
    return at < 0 ? 0 : err.mid(at + 13).section('\n', 0, 0).trimmed().toDouble();
}

// Gives the hash of the video packet whose time lies within 1 ms of `atSeconds`, or an empty
// string when there is none. The hash covers the stored bytes, not the decoded picture, so equal
// hashes in source and copy show that the packet was taken over unchanged.
QString firstVideoHash(const QString& path, double atSeconds) {
    auto r = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_data_hash", "MD5", "-show_entries",
                                     "packet=pts_time,data_hash", "-of", "csv=p=0", path});
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        const QStringList f = line.split(',');
        // A usable line has exactly a time and a hash. The empty piece after the last line break
        // has one field and is passed over.
        if (f.size() == 2 && std::abs(f[0].toDouble() - atSeconds) < 0.001) return f[1];
    }
    return {};
}

// MD5 of the first picture shown at or after `atSeconds` (edit lists honoured).
QString shownFrameMd5(const QString& path, double atSeconds) {
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-ss", QString::number(atSeconds), "-i", path, "-frames:v", "1",
                                    "-map", "0:v", "-f", "framemd5", "-"});
    // Header lines of framemd5 start with '#'. A picture's line has six fields separated by
    // commas, the hash being the last, so a line with fewer than five commas is no picture.
    for (const QString& line : QString::fromUtf8(r.out).split('\n'))
        if (!line.startsWith('#') && line.count(',') >= 5) return line.section(',', -1).trimmed();
    return {};
}

class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // into a folder that could not be made.
        ASSERT_TRUE(outDir().isValid());
    }
};

// Geometry settings give the expected picture size; the range gives the duration.
TEST_F(Converter, RangeAndGeometry) {
    struct Case {
        const char* name;
        std::function<void(KXCodecConfigHandle)> set;
        int w, h;
    };
    // The source is 640x360. Half of each side gives 320x180, a quarter turn swaps the sides to
    // 360x640, and a set size is the size of the output even though 320x240 has another aspect
    // ratio.
    const Case cases[] = {
        {"crop.mkv", [](KXCodecConfigHandle c) { KXCodec_ConfigSetVideoCrop(c, 0, 0, 0.5, 0.5); }, 320, 180},
        {"rotate.mp4", [](KXCodecConfigHandle c) { KXCodec_ConfigSetVideoRotate(c, 90); }, 360, 640},
        {"size.mp4", [](KXCodecConfigHandle c) { KXCodec_ConfigSetVideoSize(c, 320, 240); }, 320, 240},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KXCodecConfigHandle cfg = fastConfig();
        k.set(cfg);
        const QString dst = out(k.name);
        const JobResult r = convert(kxtest::sampleMp4(), dst, QString(k.name).endsWith("mkv") ? "matroska" : "mp4", cfg, 1.0, 1.0);
        KXCodec_ConfigRelease(cfg);
        ASSERT_EQ(r.open, 1);
        ASSERT_EQ(r.start, 1);
        EXPECT_EQ(r.completed, 1);
        EXPECT_EQ(r.stopped, 0);
        EXPECT_TRUE(r.progressMonotonic);
        // The total is the length of the range and not of the 3 s source, and a completed job must
        // report a current time that has reached it.
        EXPECT_EQ(r.total, 1000000u);
        EXPECT_EQ(r.current, r.total);
        const QJsonObject p = kxtest::ffprobe(dst);
        const QJsonObject v = stream(p, "video");
        EXPECT_EQ(v["codec_name"].toString(), "h264");
        EXPECT_EQ(v["width"].toInt(), k.w);
        EXPECT_EQ(v["height"].toInt(), k.h);
        EXPECT_EQ(stream(p, "audio")["codec_name"].toString(), "aac");
        // 0.04 s is one picture at 25 fps. The sound is cut into frames of its own length, so the
        // file need not end on the second exactly.
        EXPECT_NEAR(formatDuration(p), 1.0, 0.04);
    }
}

// The metadata filter prints one YAVG value per picture to standard output. The last one is taken,
// so this is the mean luma of the last picture and not of the whole clip, and -1 when nothing was
// printed.
double meanLuma(const QString& path) {
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-vf",
                                    "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", "-an", "-f", "null", "-"});
    const QString text = QString::fromUtf8(r.out);
    const int at = text.lastIndexOf("YAVG=");
    return at < 0 ? -1 : text.mid(at + 5).section('\n', 0, 0).toDouble();
}

// The equaliser lifts its band; the brightness offset lifts the luma.
TEST_F(Converter, EqualiserAndBrightness) {
    KXCodecConfigHandle cfg = fastConfig();
    // The sound of the sample is a 440 Hz tone, so raising that band by 10 dB should raise the
    // level of the whole output by about 10 dB. The second band has a gain of 0 and holds no tone.
    const double freqs[] = {440, 4000};
    const double gains[] = {10, 0};
    KXCodec_ConfigSetAudioEqualize(cfg, freqs, gains, 2);
    KXCodec_ConfigSetVideoYOffset(cfg, 60);
    const QString dst = out("eq.mp4");
    const JobResult r = convert(kxtest::sampleMp4(), dst, "mp4", cfg, 0, 1.0);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    // The output is 1 s long and the sample 3 s, which does not disturb the comparison: the tone
    // is steady, so its level does not depend on the length measured.
    EXPECT_NEAR(rmsDb(dst) - rmsDb(kxtest::sampleMp4()), 10.0, 1.5);
    EXPECT_GT(meanLuma(dst) - meanLuma(kxtest::sampleMp4()), 20);  // less where bright colours clip
}

// Stream to stream: the output carries the cipher key; only a keyed read sees the media.
TEST_F(Converter, StreamToEncipheredStream) {
    const QString dst = out("keyed.mp4");
    KXCodecStreamHandle in = KXCodec_StreamOpenFile(kxtest::sampleMp4().toUtf8().constData(), 0);
    KXCodecStreamHandle o = KXCodec_StreamOpenFile(dst.toUtf8().constData(), 1);
    ASSERT_TRUE(in && o);
    // The key is set before the converter opens the stream, so that whatever the job writes goes
    // through it. The same number must be set on the stream that reads the file back.
    KXCodec_StreamSetCryptKey(o, 4660);
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetMetaData(cfg, "title", "Keyed");
    KXCodecConverterHandle c = KXCodec_ConverterCreateS(-1);
    ASSERT_EQ(KXCodec_ConverterOpenStreamToStream(c, in, o, "mp4", cfg), 1);
    // The streams and the configuration are released between the open and the start. The job can
    // still finish only if the converter keeps what it needs of them, so this order is part of the
    // test.
    KXCodec_StreamRelease(in);
    KXCodec_StreamRelease(o);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 1);
    KXCodec_ConverterRelease(c);

    // Read as a plain file, without the key, the output must not pass as media: ffprobe has to
    // fail on it.
    EXPECT_NE(zvtest::run("ffprobe", {"-v", "error", dst}).exitCode, 0);
    KXCodecStreamHandle back = KXCodec_StreamOpenFile(dst.toUtf8().constData(), 0);
    KXCodec_StreamSetCryptKey(back, 4660);
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    ASSERT_EQ(KXCodec_InfoOpenStream(info, back), 1);
    // Released while the info object still reads from it, which checks that the info holds the
    // stream by itself.
    KXCodec_StreamRelease(back);
    EXPECT_NEAR(double(KXCodec_InfoGetDuration(info)) / 1e6, 3.0, 0.05);
    EXPECT_STREQ(KXCodec_InfoGetMetaData(info, "title"), "Keyed");
    EXPECT_EQ(KXCodec_InfoGetVideoWidth(info), 640);
    KXCodec_InfoRelease(info);
}

// A copy-trimmed FLAC into a stream the caller gave (no path to reopen) states the samples
// it holds, not the source's length, and tests clean.
TEST_F(Converter, CopiedFlacIntoAStreamStatesTheLengthItHolds) {
    ZV_REQUIRE_PROGRAM("flac");
    const QString src = media("five.flac", {"-f", "lavfi", "-i", "sine=d=5", "-c:a", "flac"});
    KXCodecStreamHandle in = KXCodec_StreamOpenFile(src.toUtf8().constData(), 0);
    KXCodecStreamHandle o = KXCodec_StreamCreate();
    ASSERT_TRUE(in && o);
    KXCodecConverterHandle c = KXCodec_ConverterCreateS(-1);
    ASSERT_EQ(KXCodec_ConverterOpenStreamToStream(c, in, o, "flac", nullptr), 1);
    // The output stream is not released here, unlike in the test before: its bytes are read back
    // from it after the job.
    KXCodec_StreamRelease(in);
    KXCodec_ConverterSetTimeRange(c, 1000000, 2000000);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 1);
    KXCodec_ConverterRelease(c);
    // The buffer is sized from the stream first, and the seek to 0 makes the read take the bytes
    // from the beginning. A short read would differ from the buffer's size and end the test.
    QByteArray bytes(int(KXCodec_StreamGetSize(o)), '\0');
    KXCodec_StreamSeek(o, 0);
    ASSERT_EQ(KXCodec_StreamRead(o, bytes.data(), uint64_t(bytes.size())), bytes.size());
    KXCodec_StreamRelease(o);
    const QString copy = out("streamed.flac");
    ASSERT_TRUE(zvtest::writeFile(copy, bytes));
    // Whole frames of the range: a frame more at either end at most.
    const zvtest::RunResult packets =
        zvtest::run("ffprobe", {"-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", copy});
    // Becomes the end of the last packet, the largest sum of time and duration. A packet at 1.9 s
    // that lasts 0.1 s would give 2.0. Taking the maximum makes the order of the lines
    // unimportant.
    double held = 0;
    for (const QByteArray& line : packets.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2) held = std::max(held, f[0].toDouble() + f[1].toDouble());
    }
    EXPECT_NEAR(held, 2.0, 0.2);
    // The length the file states must agree with the packets it holds to 1 ms. A header taken over
    // from the source would still state 5 s.
    EXPECT_NEAR(formatDuration(kxtest::ffprobe(copy)), held, 0.001);
    // The flac program decodes the whole file in its test mode and compares it with what the
    // header says, which is a second opinion besides ffprobe's.
    const zvtest::RunResult tested = zvtest::run("flac", {"-t", "-s", copy});
    EXPECT_EQ(tested.exitCode, 0) << tested.err.constData();
}

// The configured sound stream is used; -1 leaves the sound out.
TEST_F(Converter, AudioStreamChoice) {
    // The two sound streams differ in their sample rate, so the rate found in the output tells
    // which of them was used.
    const QString src = media("two.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                          "sine=r=44100", "-f", "lavfi", "-i", "sine=r=22050", "-map", "0:v", "-map", "1:a",
                                          "-map", "2:a", "-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac"});
    struct Case {
        int index;
        int rate;  // 0: no sound stream
    };
    // The index counts sound streams and not all streams of the file: the picture is stream 0 of
    // the source, yet index 0 must give the 44100 Hz sound.
    for (const Case& k : {Case{0, 44100}, Case{1, 22050}, Case{-1, 0}}) {
        SCOPED_TRACE(k.index);
        KXCodecConfigHandle cfg = fastConfig();
        KXCodec_ConfigSetAudioIndex(cfg, k.index);
        // With 0 the output is expected to keep the rate of its source. A fixed rate would make
        // the two sound streams look the same in the result.
        KXCodec_ConfigSetAudioSampleRate(cfg, 0);
        const QString dst = out("choice.mkv");
        const JobResult r = convert(src, dst, "matroska", cfg);
        KXCodec_ConfigRelease(cfg);
        ASSERT_EQ(r.completed, 1);
        const QJsonObject a = stream(kxtest::ffprobe(dst), "audio");
        EXPECT_EQ(a["sample_rate"].toString().toInt(), k.rate);
    }
}

// A subtitle file is burnt in while its cue lasts.
TEST_F(Converter, SubtitlesBurntIn) {
    const QString srt = out("cues.srt");
    // The cue lasts from 0 to 0.6 s, so the picture at 0.3 s must show it and the one at 0.8 s
    // must not.
    ASSERT_TRUE(zvtest::writeFile(srt, "1\n00:00:00,000 --> 00:00:00,600\nHELLO WORLD\n\n"));
    KXCodecConfigHandle cfg = fastConfig();
    KXCodec_ConfigSetSubtlFile(cfg, srt.toUtf8().constData());
    KXCodec_ConfigSetSubtlTextSize(cfg, 60);
    // Opaque yellow, with the alpha in the highest byte. Yellow has the red and green that the
    // blue source lacks.
    KXCodec_ConfigSetSubtlTextColor(cfg, 0xFFFFFF00);
    const QString dst = out("subs.mp4");
    const JobResult r = convert(blueMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    // Counts in the lower half of the picture, where the cue is expected. The limits are well away
    // from pure yellow because scaling, the text's soft edges and the encoder all shift the
    // colours.
    auto yellowPixels = [](const QImage& f) {
        int n = 0;
        for (int y = f.height() / 2; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const QColor c = f.pixelColor(x, y);
                n += c.red() > 180 && c.green() > 180 && c.blue() < 100;
            }
        return n;
    };
    EXPECT_GT(yellowPixels(frameAt(dst, 0.3)), 100);
    EXPECT_EQ(yellowPixels(frameAt(dst, 0.8)), 0);
}

// A background sound file is summed into the output where it shows.
TEST_F(Converter, BackgroundSound) {
    // The tone lasts 0.5 s but is shown for a full second, so the second half of that time is
    // filled only if the loop setting works.
    const QString tone = media("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=2000:r=48000", "-t", "0.5"});
    KXCodecConfigHandle cfg = fastConfig();
    // The count makes two slots and the index picks the one the calls after it write to. Slot 0
    // stays empty, which must not keep slot 1 from being heard.
    KXCodec_ConfigSetAudioBackgroundCount(cfg, 2);
    KXCodec_ConfigSetAudioBackgroundIndex(cfg, 1);
    KXCodec_ConfigSetAudioBackgroundFile(cfg, tone.toUtf8().constData());
    KXCodec_ConfigSetAudioBackgroundMixMode(cfg, 1);
    KXCodec_ConfigSetAudioBackgroundLoop(cfg, 1);
    KXCodec_ConfigSetAudioBackgroundShowTime(cfg, 1000000, 1000000);
    const QString dst = out("music.mp4");
    const JobResult r = convert(kxtest::sampleMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    // The 2 kHz band is loud only from 1 s to 2 s (the loop fills the second).
    auto band = [&](double from) {
        // Measures 0.4 s of the output behind a narrow filter around 2 kHz, which holds back the
        // 440 Hz tone of the source. Without it the source's own sound would cover the difference.
        // -200 stands for no reading, far below any real level.
        auto rr = zvtest::run("ffmpeg", {"-hide_banner", "-ss", QString::number(from), "-t", "0.4", "-i", dst, "-af",
                                         "bandpass=f=2000:width_type=q:w=5,astats=measure_perchannel=none", "-f", "null", "-"});
        const QString err = QString::fromUtf8(rr.err);
        const int at = err.lastIndexOf("RMS level dB:");
        return at < 0 ? -200.0 : err.mid(at + 13).section('\n', 0, 0).trimmed().toDouble();
    };
    // 1.5 to 1.9 s lies behind the first run of the 0.5 s tone that starts at 1 s, so it is loud
    // only through the loop. The other two spans lie before 1 s and after 2 s.
    const double before = band(0.3), during = band(1.5), after = band(2.4);
    EXPECT_GT(during - before, 20);
    EXPECT_GT(during - after, 20);
}

// A picture container keeps one picture, letterboxed into the size asked.
TEST_F(Converter, OnePictureContainer) {
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoSize(cfg, 320, 320);
    const QString dst = out("one.png");
    const JobResult r = convert(kxtest::sampleMp4(), dst, "png", cfg, 1.0, 0.5);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    QImage img(dst, "PNG");
    ASSERT_EQ(img.size(), QSize(320, 320));
    EXPECT_EQ(QColor(img.pixel(160, 10)), QColor(Qt::black));  // the bar above the picture
    EXPECT_NE(QColor(img.pixel(160, 160)), QColor(Qt::black));
}

// Both speeds are percentages and are set together, so 200 turns the 3 s of the sample into 1.5 s
// for pictures and sound alike. A volume of 50 halves the amplitude, and 20 * log10(2) is about 6
// dB.
TEST_F(Converter, SpeedAndVolume) {
    KXCodecConfigHandle cfg = fastConfig();
    KXCodec_ConfigSetVideoSpeed(cfg, 200);
    KXCodec_ConfigSetAudioSpeed(cfg, 200);
    KXCodec_ConfigSetAudioVolume(cfg, 50);
    const QString dst = out("speed.mp4");
    const JobResult r = convert(kxtest::sampleMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    EXPECT_NEAR(formatDuration(kxtest::ffprobe(dst)), 1.5, 0.04);
    EXPECT_NEAR(rmsDb(kxtest::sampleMp4()) - rmsDb(dst), 6.0, 0.5);
}

// Position and size are fractions of the output picture, so the slot covers 0.1 to 0.3 of each
// side. The test looks at its centre, (128, 72) in 640x360, and at the middle of the picture,
// which lies outside and must still be blue.
TEST_F(Converter, ImageWatermarkAtItsPlace) {
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QString png = out("red.png");
    ASSERT_TRUE(red.save(png));
    KXCodecConfigHandle cfg = fastConfig();
    // Of three slots the middle one gets a picture. The empty slots around it must draw nothing
    // and must not stop the job.
    KXCodec_ConfigSetWatermarkCount(cfg, 3);
    KXCodec_ConfigSetWatermarkIndex(cfg, 1);
    KXCodec_ConfigSetWatermarkImageFile(cfg, png.toUtf8().constData());
    KXCodec_ConfigSetWatermarkImagePosition(cfg, 0.1, 0.1);
    KXCodec_ConfigSetWatermarkImageSize(cfg, 0.2, 0.2);
    const QString dst = out("wm.mp4");
    const JobResult r = convert(blueMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    const QImage f = frameAt(dst, 0.5);
    ASSERT_FALSE(f.isNull());
    const QColor in = f.pixelColor(int(0.2 * f.width()), int(0.2 * f.height()));
    EXPECT_GT(in.red(), 200);
    EXPECT_LT(in.blue(), 60);
    const QColor outside = f.pixelColor(int(0.5 * f.width()), int(0.5 * f.height()));
    EXPECT_GT(outside.blue(), 200);
    EXPECT_LT(outside.red(), 60);
}

// A video in a slot plays along with the output instead of showing its first picture.
TEST_F(Converter, VideoWatermarkPlaysAlong) {
    KXCodecStreamHandle st = KXCodec_StreamOpenFile(videoSlotClip().toUtf8().constData(), 0);
    ASSERT_NE(st, nullptr);
    KXCodecConfigHandle cfg = fastConfig();
    KXCodec_ConfigSetWatermarkCount(cfg, 1);
    KXCodec_ConfigSetWatermarkIndex(cfg, 0);
    KXCodec_ConfigSetWatermarkImageStream(cfg, st);
    // The configuration has to keep the stream by itself from here on: the conversion below reads
    // the clip long after this release.
    KXCodec_StreamRelease(st);
    // The slot takes the upper right quarter of the picture, so the loop below scans that quarter
    // and the check at the end looks into the lower left one.
    KXCodec_ConfigSetWatermarkImagePosition(cfg, 0.5, 0.0);
    KXCodec_ConfigSetWatermarkImageSize(cfg, 0.5, 0.5);
    const QString dst = out("wmvideo.mp4");
    const JobResult r = convert(blueMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    const QImage early = frameAt(dst, 0.1), late = frameAt(dst, 0.9);
    ASSERT_FALSE(early.isNull());
    ASSERT_EQ(early.size(), late.size());
    const int W = early.width(), H = early.height();
    int changed = 0, blueInSlot = 0, samples = 0;
    // Stays 4 pixels away from the slot's edges, where the encoder mixes colours of both sides,
    // and takes every second pixel to save time.
    for (int y = 4; y < H / 2 - 4; y += 2)
        for (int x = W / 2 + 4; x < W - 4; x += 2, ++samples) {
            const QColor a = early.pixelColor(x, y), b = late.pixelColor(x, y);
            // A comparison counts as 0 or 1. A difference above 24 in the green channel is more
            // than encoding noise on an unmoved picture should make.
            changed += std::abs(a.green() - b.green()) > 24;
            blueInSlot += a.blue() > 200 && a.red() < 60 && a.green() < 60;
        }
    EXPECT_GT(changed, 100) << "the slot's picture moves on";
    // The clip may hold some blue of its own, so the limit is half of the samples and not zero. If
    // the slot were not drawn, nearly all samples would be blue.
    EXPECT_LT(blueInSlot, samples / 2) << "the slot covers the source";
    for (const QImage& f : {early, late}) {
        const QColor outside = f.pixelColor(W / 4, H * 3 / 4);
        EXPECT_GT(outside.blue(), 200);
        EXPECT_LT(outside.red(), 60);
    }
}

// Works out with Qt where the text should stand and then looks at each pixel of the output: text
// has to be inside that box, and nothing outside it may have changed.
TEST_F(Converter, TextWatermarkOnlyInsideItsBox) {
    KXCodecConfigHandle cfg = fastConfig();
    KXCodec_ConfigSetWatermarkText(cfg, "Zenvora");
    KXCodec_ConfigSetWatermarkTextSize(cfg, 80);
    KXCodec_ConfigSetWatermarkTextColor(cfg, 0xFFFFFFFF);
    KXCodec_ConfigSetWatermarkTextPosition(cfg, 0.25, 0.4);
    const QString dst = out("text.mp4");
    const JobResult r = convert(blueMp4(), dst, "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    const QImage f = frameAt(dst, 0.5).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(f.width(), 640);
    // The box the text occupies at the output size (sizes are of a 720-line frame; no
    // family set = the default family).
    QFont font(QString{});
    // 80 in a frame of 720 lines becomes 80 * 360 / 720 = 40 pixels in the 360 lines of this
    // output.
    font.setPixelSize(int(std::lround(80 * 360 / 720.0)));
    QPainterPath path;
    // addText places the baseline, not the top edge. Moving the text down by the font's ascent
    // puts the top of its line at 0, so that the watermark's position can be added as the upper
    // left corner.
    path.addText(0, QFontMetricsF(font).ascent(), font, "Zenvora");
    // The position is 0.25 * 640 = 160 and 0.4 * 360 = 144. The 4 pixels added on each side leave
    // room for soft edges and for the blur of the encoder.
    const QRectF box = path.boundingRect().translated(0.25 * 640, 0.4 * 360).adjusted(-4, -4, 4, 4);
    int inside = 0, outsideChanged = 0;
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            const QColor c = f.pixelColor(x, y);
            // The blue source has hardly any red or green, so either of them above 80 marks a
            // pixel the white text has touched.
            const bool changed = c.red() > 80 || c.green() > 80;
            if (!changed) continue;
            if (box.contains(x, y)) ++inside;
            else ++outsideChanged;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outsideChanged, 0);
}

// Sets text tags, a cover and two chapters, and reads them back with ffprobe. The source brings a
// title of its own, "T", which the configured title must replace.
TEST_F(Converter, TagsCoverAndChapters) {
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::green);
    QByteArray png;
    {
        // The inner block ends the buffer's life before the bytes in `png` are used for the
        // picture.
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        cover.save(&buf, "PNG");
    }
    KXCodecConfigHandle cfg = fastConfig();
    KXCodec_ConfigSetMetaData(cfg, "title", "Exported");
    KXCodec_ConfigSetMetaData(cfg, "artist", "Someone");
    // An empty value must leave the tag out of the file, not write an empty one; this is checked
    // below with contains().
    KXCodec_ConfigSetMetaData(cfg, "comment", "");
    KXCodecPicture pic = KXCodec_PictureCreate(png.constData(), png.size());
    // The same call takes text for the other tags and a picture handle for the cover. The picture
    // is released right after it, so the configuration must not depend on the caller's handle.
    KXCodec_ConfigSetMetaData(cfg, "cover_image", pic);
    KXCodec_PictureRelease(pic);
    KXCodec_ConfigAddChapter(cfg, 0, 500000, "One");
    // Start and length in microseconds: the second chapter begins at 0.5 s, where the first ends,
    // and fills the rest of the 1 s range.
    KXCodec_ConfigAddChapter(cfg, 500000, 500000, "Two");
    const QString dst = out("tags.mp4");
    const JobResult r = convert(kxtest::sampleMp4(), dst, "mp4", cfg, 0, 1.0);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(r.completed, 1);
    const QJsonObject p = kxtest::ffprobe(dst);
    const QJsonObject tags = p["format"].toObject()["tags"].toObject();
    EXPECT_EQ(tags["title"].toString(), "Exported");
    EXPECT_EQ(tags["artist"].toString(), "Someone");
    EXPECT_FALSE(tags.contains("comment"));
    const QJsonArray chapters = p["chapters"].toArray();
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(chapters[1].toObject()["tags"].toObject()["title"].toString(), "Two");
    bool attached = false;
    // The cover shows up as one more stream with the attached_pic mark. The helper stream() skips
    // such streams, so the list is searched directly here.
    for (const auto& s : p["streams"].toArray())
        attached = attached || s.toObject()["disposition"].toObject()["attached_pic"].toInt() == 1;
    EXPECT_TRUE(attached);
}

// Copying keeps the very packets when the range starts on a key frame; off a key
// frame an MP4 still gets the packets from the key frame before, and its edit
// list starts playback at the very picture asked for.
TEST_F(Converter, CopyTrims) {
    struct Case {
        QString src;
        const char* name;
        double keyAt;  // < 0: the start is not on a key frame
        double start, length;
        int frames;    // pictures shown
    };
    // The last case ends inside a GOP, on pictures that refer to one after the end:
    // that one is copied too, so they decode without errors, and hidden behind the end
    // of the edit list, so the copy lasts exactly the range.
    const Case cases[] = {{keyedMp4(), "copy.mp4", 0.5, 0.5, 1.0, 20},
                          {kxtest::sampleMp4(), "offkey.mp4", -1, 0.5, 1.0, 25},
                          {gopMp4(), "midgop.mp4", -1, 2.5, 2.0, 60}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetMetaData(cfg, "title", "Trim");
        const QString dst = out(k.name);
        const JobResult r = convert(k.src, dst, "mp4", cfg, k.start, k.length, true);
        KXCodec_ConfigRelease(cfg);
        ASSERT_EQ(r.completed, 1);
        const QJsonObject p = kxtest::ffprobe(dst);
        EXPECT_EQ(stream(p, "video")["codec_name"].toString(), "h264");
        EXPECT_EQ(stream(p, "audio")["codec_name"].toString(), "aac");
        // The tolerance is 2 ms, far less than one picture. A copy that played from the key frame
        // before the start, or on to the pictures after the end, would miss it.
        EXPECT_NEAR(formatDuration(p), k.length, 0.002);
        EXPECT_NEAR(stream(p, "video")["duration"].toString().toDouble(), k.length, 0.002);
        EXPECT_EQ(p["format"].toObject()["tags"].toObject()["title"].toString(), "Trim");
        if (k.keyAt >= 0) {
            const QString hash = firstVideoHash(k.src, k.keyAt);
            EXPECT_FALSE(hash.isEmpty());
            // On a key frame nothing has to be put before the start, so the copy's packet at 0
            // must be byte for byte the one the source has at 0.5 s.
            EXPECT_EQ(firstVideoHash(dst, 0), hash);
        } else {
            // The picture shown first is the one at the start; the packets are the source's.
            const QString shown = shownFrameMd5(k.src, k.start);
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(shownFrameMd5(dst, 0), shown);
            const auto hashes = [](const QString& path) {
                auto r = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_data_hash", "MD5",
                                                 "-show_entries", "packet=data_hash", "-of", "csv=p=0", path});
                return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
            };
            const QStringList source = hashes(k.src), copied = hashes(dst);
            // The copy may hold more packets than it shows. In the last case the start at 2.5 s
            // lies behind the key frame at 2 s, so 15 packets come before the first of the 60
            // shown pictures.
            EXPECT_GE(copied.size(), k.frames);
            for (const QString& h : copied)
                EXPECT_TRUE(source.contains(h)) << "copied, not encoded again";
            const auto frames = zvtest::run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                        "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", dst});
            // Counts decoded pictures and not packets, so what the edit list hides must not be in
            // this number.
            EXPECT_EQ(QString::fromUtf8(frames.out).trimmed().toInt(), k.frames);
            // The picture shown last is the last one of the range.
            const double last = k.length - 1.0 / (k.frames / k.length);
            EXPECT_EQ(shownFrameMd5(dst, last), shownFrameMd5(k.src, k.start + last));
            // Plays the whole copy, hidden pictures included, and expects no message. A picture
            // whose reference was cut off would show up here.
            const auto play = zvtest::run("ffmpeg", {"-v", "error", "-i", dst, "-f", "null", "-"});
            EXPECT_TRUE(play.err.trimmed().isEmpty()) << play.err.constData();
        }
    }
}

// Follows one job through pause, resume and stop, then ends a second by its abort flag and a third
// by a write error. The first must leave a playable file that is shorter than its source, the
// third no file at all. One configuration serves all three jobs and is released after the last.
TEST_F(Converter, StopFinalisesAndWriteErrorRemoves) {
    const QString dst = out("stopped.mp4");
    KXCodecConfigHandle cfg = fastConfig();
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    ASSERT_EQ(KXCodec_ConverterOpenFile(c, longMp4().toUtf8().constData(), dst.toUtf8().constData(), "mp4", cfg), 1);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    // Paused at once, before the worker has even begun: reported paused, never
    // "neither running nor paused".
    EXPECT_EQ(KXCodec_ConverterPause(c), 1);
    EXPECT_EQ(KXCodec_ConverterIsPaused(c), 1);
    EXPECT_EQ(KXCodec_ConverterIsRunning(c), 0);
    // The picture in hand is finished first; then the worker waits.
    const auto parkBy = Clock::now() + std::chrono::seconds(20);
    // IsPaused answers from the moment of the request, while the worker may still be busy with a
    // picture. The progress can be compared only once the worker really waits, and this test hook
    // tells when that is.
    while (!kxcodec_testing::converterWaitsInPause(c) && Clock::now() < parkBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(kxcodec_testing::converterWaitsInPause(c));
    const uint64_t pausedAt = KXCodec_ConverterGetCurrentTime(c);
    // A worker that went on despite the pause would have 300 ms to move the current time, and the
    // comparison below would show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(KXCodec_ConverterIsPaused(c), 1);
    EXPECT_EQ(KXCodec_ConverterGetCurrentTime(c), pausedAt) << "no progress while paused";
    EXPECT_EQ(KXCodec_ConverterStart(c), 1);  // resumes
    EXPECT_EQ(KXCodec_ConverterIsRunning(c), 1) << "running again at once";
    EXPECT_EQ(KXCodec_ConverterIsPaused(c), 0);
    // The worker leaves the pause and makes progress again (half a second of the source).
    const auto goBy = Clock::now() + std::chrono::seconds(20);
    // Waiting for 500000 microseconds of progress shows that the worker runs again, which the
    // state flags alone would not prove.
    while (KXCodec_ConverterGetCurrentTime(c) < pausedAt + 500000 && Clock::now() < goBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(KXCodec_ConverterGetCurrentTime(c), pausedAt + 500000);
    // Stopping does not convert the rest: the file ends well before the source
    // (checked below); the time bound only guards against a hang.
    const auto t0 = Clock::now();
    EXPECT_EQ(KXCodec_ConverterStop(c), 1);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 10.0);
    EXPECT_EQ(KXCodec_ConverterIsStopped(c), 1);
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 0);
    // Closed and released before ffprobe looks at the file, so that the file is complete by then.
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    const QJsonObject p = kxtest::ffprobe(dst);
    // A valid duration shows that the stop finished the container properly. The upper bound of 19
    // s against the 20 s source shows that the rest was not converted.
    EXPECT_GT(formatDuration(p), 0.2);
    EXPECT_LT(formatDuration(p), 19.0);

    // The abort flag ends a running job without a stop call.
    const QString aborted = out("aborted.mp4");
    c = KXCodec_ConverterCreate(-1);
    ASSERT_EQ(KXCodec_ConverterOpenFile(c, longMp4().toUtf8().constData(), aborted.toUtf8().constData(), "mp4", cfg), 1);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    // Gives the job time to get going, so that the flag meets a running worker. The 20 s source
    // should not be done after 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto a0 = Clock::now();
    KXCodec_ConverterSetAbort(c, 1);
    while (!KXCodec_ConverterIsStopped(c) && Clock::now() - a0 < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(KXCodec_ConverterIsStopped(c), 1);
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 0) << "ended by the flag, not by reaching the end";
    // Released without a close before it, which has to work for a job that was ended by its flag.
    KXCodec_ConverterRelease(c);

    // A write failure (the file size limit) ends the job stopped and leaves no file.
    const QString failed = out("failed.mp4");
    // 64 KB are much less than the 20 s clip needs, so the write fails in the middle of the job.
    // The limit is lifted right after it, before other files are written or programs started.
    zvtest::FileSizeLimit limit(64 * 1024);
    const JobResult r = convert(longMp4(), failed, "mp4", cfg);
    limit.lift();
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.completed, 0);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_FALSE(QFile::exists(failed));
    // The second half is the system's own text for the error, so this line expects English
    // messages.
    EXPECT_EQ(r.error, "cannot write to the output: File too large");
}

// Goes through jobs that must be refused, all on the same converter, so each refusal also has to
// leave the converter fit for the next open. After each one the error text, the missing output or
// the untouched input is checked.
TEST_F(Converter, RefusedJobsCreateNothing) {
    const QString dst = out("refused.out");
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    KXCodecConfigHandle wma = KXCodec_ConfigCreate();
    KXCodec_ConfigSetAudioCodec(wma, 86054);  // no encoder
    // Each refusal says why in the engine's words.
    struct Case {
        const char* src;
        const char* format;
        KXCodecConfigHandle cfg;
        std::string why;
    };
    // Held in variables because the table below stores bare pointers into them, which must stay
    // valid until the loop has ended.
    const QByteArray sample = kxtest::sampleMp4().toUtf8();
    const QByteArray folder = kxtest::mediaDir().toUtf8();
    const Case cases[] = {
        {"/nonexistent/a.mp4", "mp4", nullptr, "cannot open /nonexistent/a.mp4: No such file or directory"},
        {sample.constData(), "ape", nullptr, "no container ape"},
        {sample.constData(), "nosuchformat", nullptr, "no container nosuchformat"},
        {sample.constData(), "asf", wma, "audio encoder or codec refused by asf"},
        {folder.constData(), "mp4", nullptr, "not a regular file: " + folder.toStdString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        EXPECT_EQ(KXCodec_ConverterOpenFile(c, k.src, dst.toUtf8().constData(), k.format, k.cfg), 0);
        // After a refused open there is no job, so the start must fail as well. It must not run
        // what an earlier open left behind.
        EXPECT_EQ(KXCodec_ConverterStart(c), 0);
        EXPECT_FALSE(QFile::exists(dst));
        EXPECT_EQ(KXCodec_ConverterGetError(c), k.why);
    }
    // A range past the end is refused before anything is written.
    {
        // The sample is 3 s long, so a range from 10 to 11 s lies behind its end. Here the open
        // passes and the start is what refuses.
        const JobResult r = convert(kxtest::sampleMp4(), dst, "mp4", nullptr, 10.0, 1.0);
        EXPECT_EQ(r.start, 0);
        EXPECT_EQ(r.completed, 0);
        EXPECT_FALSE(QFile::exists(dst));
        EXPECT_THAT(r.error, ::testing::StartsWith("the range 10.000-11.000 s ends past the end of "));
    }
    // Never onto its own source.
    const qint64 before = QFileInfo(kxtest::sampleMp4()).size();
    // Opening the output for writing would empty the source, so its size is compared with the one
    // from before.
    EXPECT_EQ(KXCodec_ConverterOpenFile(c, sample.constData(), sample.constData(), "mp4", nullptr), 0);
    EXPECT_EQ(QFileInfo(kxtest::sampleMp4()).size(), before);
    EXPECT_EQ(KXCodec_ConverterGetError(c), "converter refuses to write onto its source " + sample.toStdString());
    // Nor onto any other file it reads, through a link too; a merge neither.
    const QString read = out("read.png"), readLink = out("read-link.mp4");
    // The content is no picture, subtitle or sound that could be decoded. The refusal must
    // therefore come from the paths, before anything tries to read the file as media.
    ASSERT_TRUE(zvtest::writeFile(read, "a picture, subtitles or a sound"));
    ASSERT_TRUE(QFile::link(read, readLink));
    const struct {
        const char* what;
        std::function<void(KXCodecConfigHandle, const char*)> set;
    } inputs[] = {
        {"watermark picture", [](KXCodecConfigHandle cfg, const char* f) { KXCodec_ConfigSetWatermarkImageFile(cfg, f); }},
        {"subtitles", [](KXCodecConfigHandle cfg, const char* f) { KXCodec_ConfigSetSubtlFile(cfg, f); }},
        {"background sound", [](KXCodecConfigHandle cfg, const char* f) { KXCodec_ConfigSetAudioBackgroundFile(cfg, f); }},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        input.set(cfg, read.toUtf8().constData());
        EXPECT_EQ(KXCodec_ConverterOpenFile(c, sample.constData(), readLink.toUtf8().constData(), "mp4", cfg), 0);
        // The message names the file as it was configured and not the link that was given as the
        // output.
        EXPECT_EQ(KXCodec_ConverterGetError(c), "the output would overwrite its own " + std::string(input.what) + " " +
                                                    read.toStdString());
        KXCodecMergerHandle m = KXCodec_MergerCreate(-1);
        // The merger gets the file under its own name, where the converter got the link. It must
        // refuse at the open, before a source is added.
        EXPECT_EQ(KXCodec_MergerOpen(m, read.toUtf8().constData(), "mp4", cfg), 0);
        KXCodec_MergerRelease(m);
        KXCodec_ConfigRelease(cfg);
        EXPECT_EQ(zvtest::readFile(read), "a picture, subtitles or a sound");
    }
    // An open that goes well forgets the reason of the one before.
    EXPECT_EQ(KXCodec_ConverterOpenFile(c, sample.constData(), dst.toUtf8().constData(), "mp4", nullptr), 1);
    EXPECT_STREQ(KXCodec_ConverterGetError(c), "");
    EXPECT_EQ(KXCodec_ConverterOpenDVD(c, sample.constData(), dst.toUtf8().constData(), "mp4", nullptr), 0);
    EXPECT_EQ(KXCodec_ConverterSetCoverImage(c), nullptr);
    // The job was opened but not started, and stopping it must still report success.
    EXPECT_EQ(KXCodec_ConverterStop(c), 1);
    KXCodec_ConverterRelease(c);
    KXCodec_ConfigRelease(wma);
    // A null handle must give 0 and not crash.
    EXPECT_EQ(KXCodec_ConverterStart(nullptr), 0);
    EXPECT_EQ(KXCodec_ConverterIsCompleted(nullptr), 0);
}

// What a copy's container cannot hold refuses the job with the engine's reason, which also
// reaches the program's log; what a conversion only leaves out is told there and is no
// reason of anything.
TEST_F(Converter, ReasonsOfRefusalsAreTheEnginesAndReachTheProgramsLog) {
    // Any bytes under a font's type do: the container judges the stream by its codec.
    const QString font = out("font.ttf");
    ASSERT_TRUE(zvtest::writeFile(font, QByteArray(2000, 'f')));
    const QString src = out("ttf.mkv");
    // The attachment becomes stream 1 behind the picture. Matroska wants a type for an attachment,
    // so the command names one, and the refusal below names the stream by that number.
    const auto made = zvtest::run("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t",
                                             "2", "-c:v", "libx264", "-preset", "veryfast", "-attach", font,
                                             "-metadata:s:1", "mimetype=application/x-truetype-font", src});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    // Starts to listen after the source has been made, so the text holds what the two jobs below
    // report.
    zvtest::CapturedLog log;

    // A copy promises to keep what the source holds, so a stream the container cannot take refuses
    // the job. The conversion further down gets the same source and container, leaves the
    // attachment out and warns.
    const JobResult copy = convert(src, out("ttf-copy.mp4"), "mp4", nullptr, 0, 0, true);
    EXPECT_EQ(copy.open, 0);
    EXPECT_EQ(copy.error, "mp4 cannot hold the attachment stream 1 (ttf): the copy would lose it");
    EXPECT_TRUE(log.text().contains("[KXCodec] Error: mp4 cannot hold the attachment stream 1 (ttf)")) << log.text().toStdString();

    KXCodecConfigHandle cfg = fastConfig();
    const JobResult converted = convert(src, out("ttf-conv.mp4"), "mp4", cfg);
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(converted.completed, 1);
    // The warning must reach the log but not the error text, which is for failures.
    EXPECT_EQ(converted.error, "");
    EXPECT_TRUE(log.text().contains("[KXCodec] Warning: the attachment stream 1 (ttf) cannot be kept in mp4"))
        << log.text().toStdString();
}

namespace {
// Gives an empty array when the file cannot be opened, so a file that has gone missing also
// differs from the hash taken before.
QByteArray sha256Of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}
// Files a job left in a folder besides the ones named.
QStringList leftovers(const QString& folder, const QStringList& known) {
    // Hidden files are listed too, as a temporary file may start with a dot, and the System filter
    // adds links that lead nowhere.
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& k : known) found.removeAll(k);
    return found;
}
}  // namespace

// A job writing over an existing file replaces it only when it succeeds, also through a
// link (the link stays a link); a failed job leaves the old file as it was and nothing beside it.
TEST_F(Converter, ExistingFileIsReplacedOnlyOnSuccess) {
    // A folder of its own, because leftovers() must find nothing here but what this test's jobs
    // have made.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dst = dir.filePath("old.mp4"), link = dir.filePath("link.mp4");
    ASSERT_TRUE(QFile::copy(clipMp4(), dst));
    ASSERT_TRUE(QFile::link(dst, link));
    const QByteArray before = sha256Of(dst);
    KXCodecConfigHandle cfg = fastConfig();

    // A write failure (the file size limit) half way.
    zvtest::FileSizeLimit limit(64 * 1024);
    // The job fails after it has begun to write, so the old file can be unchanged only if the new
    // content went somewhere else first.
    const JobResult failed = convert(longMp4(), dst, "mp4", cfg);
    limit.lift();
    EXPECT_EQ(failed.start, 1);
    EXPECT_EQ(failed.stopped, 1);
    EXPECT_EQ(sha256Of(dst), before);
    EXPECT_EQ(leftovers(dir.path(), {"old.mp4", "link.mp4"}), QStringList());

    // Through the link: the file it names is replaced.
    const JobResult done = convert(longMp4(), link, "mp4", cfg, 0, 2.0);
    KXCodec_ConfigRelease(cfg);
    EXPECT_EQ(done.completed, 1);
    // Replacing the link itself by a regular file would leave the old content under its real name,
    // so both are checked: the link is still one and the file behind it has changed.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(sha256Of(dst), before);
    EXPECT_NEAR(formatDuration(kxtest::ffprobe(dst)), 2.0, 0.05);
    EXPECT_EQ(leftovers(dir.path(), {"old.mp4", "link.mp4"}), QStringList());
}

// A merge whose output is one of its sources, by its name or through a link, is refused
// and leaves that source as it was, even after other sources were taken.
TEST_F(Converter, MergeRefusesItsOwnSource) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.mp4"), link = dir.filePath("la.mp4");
    ASSERT_TRUE(QFile::copy(clipMp4(), a));
    ASSERT_TRUE(QFile::link(a, link));
    const QByteArray before = sha256Of(a);
    // The two loops try all four pairs of file and link as output and as source, so the match must
    // be found whichever side is the link.
    for (const QString& dest : {a, link}) {
        SCOPED_TRACE(dest.toStdString());
        for (const QString& own : {a, link}) {
            KXCodecConfigHandle cfg = fastConfig();
            KXCodecMergerHandle m = KXCodec_MergerCreate(-1);
            // The open and the start succeed because the merger knows no sources yet. The clash
            // can show only when a source is added.
            ASSERT_EQ(KXCodec_MergerOpen(m, dest.toUtf8().constData(), "mp4", cfg), 1);
            ASSERT_EQ(KXCodec_MergerStart(m), 1);
            // A good source goes first, so the merge already has work when the refusal comes. The
            // file must stay as it was even then.
            EXPECT_EQ(KXCodec_MergerAddFile(m, keyedMp4().toUtf8().constData(), 0, 0, cfg), 1);
            EXPECT_EQ(KXCodec_MergerAddFile(m, own.toUtf8().constData(), 0, 0, cfg), 0);
            EXPECT_EQ(KXCodec_MergerGetError(m), "the merger refuses to write onto its source " + own.toStdString());
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            // The refusal has to end the merge by itself. The stop call comes after this wait and
            // is not what ends it.
            while (!KXCodec_MergerIsStopped(m) && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(KXCodec_MergerStop(m), 1);
            EXPECT_EQ(KXCodec_MergerIsCompleted(m), 0);
            KXCodec_MergerRelease(m);
            KXCodec_ConfigRelease(cfg);
            EXPECT_EQ(sha256Of(a), before);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_EQ(leftovers(dir.path(), {"a.mp4", "la.mp4"}), QStringList());
        }
    }
}

// Merges the same clip twice, once encoding and once copying. Sources are added after the start,
// and the merge is expected to complete by itself once it has used them up; the stop is called
// after that.
TEST_F(Converter, MergeTwoClips) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "encode");
        const QString dst = out(copy ? "mergec.mp4" : "merge.mp4");
        KXCodecConfigHandle cfg = fastConfig();
        KXCodecMergerHandle m = copy ? KXCodec_MergerCreateS(-1) : KXCodec_MergerCreate(-1);
        ASSERT_EQ(KXCodec_MergerOpen(m, dst.toUtf8().constData(), "mp4", cfg), 1);
        ASSERT_EQ(KXCodec_MergerStart(m), 1);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(KXCodec_MergerAddFile(m, clipMp4().toUtf8().constData(), 0, 0, cfg), 1);
        if (copy) {
            EXPECT_EQ(KXCodec_MergerAddFile(m, kxtest::sampleMp4().toUtf8().constData(), 0, 0, cfg), 0);  // other size
        }
        // Two clips of 1 s. The source refused in the copy run must not be counted here.
        EXPECT_EQ(KXCodec_MergerGetTotalTime(m), 2000000u);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!KXCodec_MergerIsCompleted(m) && !KXCodec_MergerIsStopped(m) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(KXCodec_MergerIsCompleted(m), 1);
        EXPECT_EQ(KXCodec_MergerStop(m), 1);
        EXPECT_EQ(KXCodec_MergerClose(m), 1);
        KXCodec_MergerRelease(m);
        KXCodec_ConfigRelease(cfg);
        // Counts the decoded pictures: 25 from each clip make 50, so none may be lost or doubled
        // where the clips meet.
        auto r = zvtest::run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                         "stream=nb_read_frames", "-of", "csv=p=0", dst});
        EXPECT_EQ(r.out.trimmed(), "50");
        EXPECT_NEAR(formatDuration(kxtest::ffprobe(dst)), 2.0, 0.05);
    }
}

// Packets of an H.264/AAC file pushed into tracks are written as they are.
TEST_F(Converter, PacketTracksIntoFile) {
    const QByteArray src = kxtest::sampleMp4().toUtf8();
    AVFormatContext* in = nullptr;
    ASSERT_EQ(avformat_open_input(&in, src.constData(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    // Both arrays have the picture at 0 and the sound at 1. `index` holds the number of the
    // source's stream for each, and -1 until one is found, so the first stream of a kind is taken
    // and later ones are ignored.
    KXCodecTrackHandle tracks[2] = {KXCodec_TrackCreate(1), KXCodec_TrackCreate(2)};
    int index[2] = {-1, -1};
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* st = in->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && index[0] < 0) {
            index[0] = int(i);
            KXCodec_TrackSetCodec(tracks[0], 28);
            KXCodec_TrackSetVideoSize(tracks[0], uint32_t(par->width), uint32_t(par->height));
            KXCodec_TrackSetFrameRate(tracks[0], uint32_t(st->avg_frame_rate.num), uint32_t(st->avg_frame_rate.den));
            KXCodec_TrackSetDisplaySize(tracks[0], uint32_t(par->width), uint32_t(par->height));
            // In an MP4 the decoder's parameter sets are kept here and need not be in the packets.
            // Without them the copied packets could not be decoded.
            KXCodec_TrackSetExtraData(tracks[0], par->extradata, uint32_t(par->extradata_size));
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && index[1] < 0) {
            index[1] = int(i);
            KXCodec_TrackSetCodec(tracks[1], 86018);
            KXCodec_TrackSetSampleRate(tracks[1], uint32_t(par->sample_rate));
            KXCodec_TrackSetChannels(tracks[1], uint32_t(par->ch_layout.nb_channels));
            KXCodec_TrackSetExtraData(tracks[1], par->extradata, uint32_t(par->extradata_size));
        }
    }
    // A third track of timed text packets.
    KXCodecTrackHandle text = KXCodec_TrackCreate(8);
    KXCodec_TrackSetCodec(text, 94213);
    KXCodec_TrackSetTimeBase(text, 1000, 1);
    const QString dst = out("tracks.mp4");
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    // The tracks are described completely before the open, while the packets follow after the
    // start. The container's streams must therefore come from the descriptions.
    ASSERT_EQ(KXCodec_ConverterOpenTracks(c, tracks[0], tracks[1], text, dst.toUtf8().constData(), "mp4", cfg), 1);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(in, pkt) >= 0) {
        for (int k = 0; k < 2; ++k) {
            if (pkt->stream_index != index[k]) continue;
            const AVRational tb = in->streams[pkt->stream_index]->time_base;
            KXCodecPacketHandle p = KXCodec_PacketCreate();
            KXCodec_PacketSetData(p, pkt->data, uint32_t(pkt->size));
            // Tracks take microseconds, the source counts in the time base of its stream. With a
            // base of 1/12800, for example, 512 ticks are 512 * 1000000 / 12800 = 40000, one
            // picture at 25 fps.
            KXCodec_PacketSetPts(p, av_rescale_q(pkt->pts, tb, AV_TIME_BASE_Q));
            // Pushed next to the pts because pictures that refer to later ones are stored in
            // another order than they are shown, and the two times then differ.
            KXCodec_PacketSetDts(p, av_rescale_q(pkt->dts, tb, AV_TIME_BASE_Q));
            KXCodec_PacketSetDuration(p, uint64_t(av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q)));
            KXCodec_PacketSetFlags(p, (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0);
            KXCodec_TrackPushPacket(tracks[k], p);
            KXCodec_PacketRelease(p);
        }
        av_packet_unref(pkt);
    }
    // The reader is gone from here on, while the converter may still be writing. What was pushed
    // must not point into its buffers.
    av_packet_free(&pkt);
    avformat_close_input(&in);
    {
        // A text packet of MP4 starts with its length in two bytes, the high one first: 0 and 5,
        // then the five letters. That makes the 7 bytes passed below, without the zero that ends
        // the literal.
        const char cue[] = "\0\x05Hello";
        KXCodecPacketHandle p = KXCodec_PacketCreate();
        KXCodec_PacketSetData(p, cue, 7);
        KXCodec_PacketSetPts(p, 500000);
        KXCodec_PacketSetDts(p, 500000);
        KXCodec_PacketSetDuration(p, 1000000);
        KXCodec_PacketSetFlags(p, 1);
        KXCodec_TrackPushPacket(text, p);
        KXCodec_PacketRelease(p);
    }
    // A packet without data marks the end of a track. All three tracks get one, since the job can
    // complete only when it knows that none of them has more to come.
    for (KXCodecTrackHandle t : {tracks[0], tracks[1], text}) {
        KXCodecPacketHandle end = KXCodec_PacketCreate();
        KXCodec_PacketSetData(end, nullptr, 0);
        KXCodec_TrackPushPacket(t, end);
        KXCodec_PacketRelease(end);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 1);
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    for (KXCodecTrackHandle t : tracks) KXCodec_TrackRelease(t);
    KXCodec_TrackRelease(text);

    const QJsonObject p = kxtest::ffprobe(dst);
    const QJsonObject v = stream(p, "video");
    EXPECT_EQ(v["codec_name"].toString(), "h264");
    EXPECT_EQ(v["width"].toInt(), 640);
    EXPECT_EQ(v["height"].toInt(), 360);
    EXPECT_EQ(v["avg_frame_rate"].toString(), "25/1");
    EXPECT_EQ(stream(p, "audio")["codec_name"].toString(), "aac");
    EXPECT_EQ(stream(p, "subtitle")["codec_name"].toString(), "mov_text");
    // The file must last as long as the source, within one picture at 25 fps.
    EXPECT_NEAR(formatDuration(p), formatDuration(kxtest::ffprobe(kxtest::sampleMp4())), 0.04);
    // It decodes without errors.
    auto r = zvtest::run("ffmpeg", {"-v", "error", "-i", dst, "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
}

// Raw pictures and sound pushed into tracks are encoded with the configuration's codecs.
TEST_F(Converter, RawTracksEncoded) {
    // The tracks are described in the same way as for packets, but frames are pushed into them and
    // the configuration decides the codecs of the output.
    KXCodecTrackHandle video = KXCodec_TrackCreate(1), audio = KXCodec_TrackCreate(2);
    KXCodec_TrackSetCodec(video, 0x4D52584B);
    KXCodec_TrackSetFormat(video, 30);
    KXCodec_TrackSetVideoSize(video, 160, 120);
    KXCodec_TrackSetFrameRate(video, 25, 1);
    KXCodec_TrackSetCodec(audio, 0x4D524641);
    KXCodec_TrackSetFormat(audio, 3);
    KXCodec_TrackSetSampleRate(audio, 44100);
    KXCodec_TrackSetChannels(audio, 2);
    const QString dst = out("raw.mp4");
    KXCodecConfigHandle cfg = fastConfig();
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    ASSERT_EQ(KXCodec_ConverterOpenTracks(c, video, audio, nullptr, dst.toUtf8().constData(), "mp4", cfg), 1);
    KXCodec_ConfigRelease(cfg);
    ASSERT_EQ(KXCodec_ConverterStart(c), 1);
    std::vector<uint8_t> pixels(160 * 120 * 4, 200);
    std::vector<float> sound(1024 * 2, 0.25f);
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    // One frame object is filled and pushed 25 times, so a push must not leave the track dependent
    // on what the object holds later. The times are 40000 microseconds apart, which makes 1 s at
    // 25 fps.
    for (int n = 0; n < 25; ++n) {
        KXCodec_FrameSetVideoFormat(f, 30);
        KXCodec_FrameSetVideoSize(f, 160, 120);
        KXCodec_FrameSetVideoData(f, 0, pixels.data(), 160 * 4);
        KXCodec_FrameSetTime(f, n * 40000);
        KXCodec_TrackPushFrame(video, f);
    }
    // A frame whose data is null ends the picture track, as the empty packet does for packets. The
    // sound track gets its own end below.
    KXCodec_FrameSetVideoData(f, 0, nullptr, 0);
    KXCodec_TrackPushFrame(video, f);
    KXCodec_FrameRelease(f);
    // Steps of 1024 from 0 up to below 44100 give 44 blocks, which is 45056 samples or about 1.022
    // s. The sound is a little longer than the pictures, and the tolerance for the duration leaves
    // room for that.
    for (int64_t pos = 0; pos < 44100; pos += 1024) {
        KXCodecFrameHandle a = KXCodec_FrameCreate();
        KXCodec_FrameSetSampleFormat(a, 3);
        KXCodec_FrameSetSampleRate(a, 44100);
        KXCodec_FrameSetChannels(a, 2);
        KXCodec_FrameSetAudioData(a, sound.data(), 1024);
        // The position in samples becomes microseconds, rounded down: 1024 gives 23219. Computing
        // it from the total position keeps the rounding errors from adding up.
        KXCodec_FrameSetTime(a, pos * 1000000 / 44100);
        KXCodec_TrackPushFrame(audio, a);
        KXCodec_FrameRelease(a);
    }
    KXCodecFrameHandle end = KXCodec_FrameCreate();
    KXCodec_FrameSetAudioData(end, nullptr, 0);
    KXCodec_TrackPushFrame(audio, end);
    KXCodec_FrameRelease(end);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(KXCodec_ConverterIsCompleted(c), 1);
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    KXCodec_TrackRelease(video);
    KXCodec_TrackRelease(audio);
    const QJsonObject p = kxtest::ffprobe(dst);
    EXPECT_EQ(stream(p, "video")["width"].toInt(), 160);
    EXPECT_EQ(stream(p, "audio")["codec_name"].toString(), "aac");
    EXPECT_NEAR(formatDuration(p), 1.0, 0.06);
}

// Uses one recognizer for a file and then for a track. With a file it has completed when the start
// returns. With a track it completes after the end of the track has been pushed, and the title
// found in the file must be gone by then.
TEST_F(Converter, Recognizer) {
    KXCodecRecognizerHandle r = KXCodec_RecognizerCreate(-1);
    ASSERT_EQ(KXCodec_RecognizerOpenFile(r, kxtest::sampleMp4().toUtf8().constData()), 1);
    EXPECT_EQ(KXCodec_RecognizerStart(r), 1);
    EXPECT_EQ(KXCodec_RecognizerIsCompleted(r), 1);
    EXPECT_STREQ(KXCodec_RecognizerGetMetaData(r, "title"), "T");
    // A tag the file does not have gives a null pointer, not an empty string.
    EXPECT_EQ(KXCodec_RecognizerGetMetaData(r, "artist"), nullptr);

    KXCodecTrackHandle t = KXCodec_TrackCreate(2);
    ASSERT_EQ(KXCodec_RecognizerOpenTrack(r, 0, t, 0), 1);
    EXPECT_EQ(KXCodec_RecognizerStart(r), 1);
    // The track has had no frame and no end yet, so the recognizer must still be waiting.
    EXPECT_EQ(KXCodec_RecognizerIsCompleted(r), 0);
    KXCodecFrameHandle end = KXCodec_FrameCreate();
    KXCodec_FrameSetAudioData(end, nullptr, 0);
    KXCodec_TrackPushFrame(t, end);
    KXCodec_FrameRelease(end);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!KXCodec_RecognizerIsCompleted(r) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(KXCodec_RecognizerIsCompleted(r), 1);
    EXPECT_EQ(KXCodec_RecognizerGetMetaData(r, "title"), nullptr);
    EXPECT_EQ(KXCodec_RecognizerStop(r), 1);
    EXPECT_EQ(KXCodec_RecognizerClose(r), 1);
    KXCodec_RecognizerRelease(r);
    KXCodec_TrackRelease(t);
}

// The read-back layout and the drawn pixels agree; show times hide parts.
TEST_F(Converter, CompositorLayoutMatchesDrawing) {
    QImage red(40, 20, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const QString png = out("layout.png");
    ASSERT_TRUE(red.save(png));
    kx::EditModel m;
    // modelStore takes a setter by its name together with its arguments. Setters whose names start
    // with Config and with Player change the same model here, and an index call selects the slot
    // for the calls after it. Slot 1 stays selected, which the read-back below depends on.
    kx::modelStore(m, "ConfigSetWatermarkCount", {int64_t(2)});
    kx::modelStore(m, "ConfigSetWatermarkIndex", {int64_t(0)});
    kx::modelStore(m, "ConfigSetWatermarkImageFile", {png.toStdString()});
    kx::modelStore(m, "ConfigSetWatermarkImagePosition", {0.5, 0.5});
    // Percentages of the picture's own size: 200 makes its width of 40 into 80, and 100 leaves its
    // height of 20.
    kx::modelStore(m, "ConfigSetWatermarkImageScale", {int64_t(200), int64_t(100)});
    kx::modelStore(m, "ConfigSetWatermarkIndex", {int64_t(1)});
    kx::modelStore(m, "PlayerSetWatermarkText", {std::string("Layout")});
    kx::modelStore(m, "PlayerSetWatermarkTextPosition", {0.1, 0.2});
    kx::modelStore(m, "PlayerSetWatermarkTextSize", {int64_t(60)});
    // Shown from 1 s on. The 0 as length means no end: the text is still expected at 2 s.
    kx::modelStore(m, "PlayerSetWatermarkTextShowTime", {uint64_t(1000000), uint64_t(0)});

    const kx::SlotLayout img = kx::layoutSlot(m.watermarks[0], 320, 240);
    ASSERT_TRUE(img.hasImage);
    // Half of the 320x240 picture: 160 across and 120 down, which is the picture's upper left
    // corner and not its centre.
    EXPECT_EQ(img.imageX, 160);
    EXPECT_EQ(img.imageY, 120);
    EXPECT_EQ(img.imageW, 80);  // own width, scaled twice
    EXPECT_EQ(img.imageH, 20);
    const kx::SlotLayout txt = kx::layoutSlot(m.watermarks[1], 320, 240);
    const kx::WatermarkReadBack rb = kx::readBack(m, 320, 240);  // slot 1 is selected
    EXPECT_FALSE(rb.hasImage);
    EXPECT_TRUE(rb.hasText);
    // The read-back gives fractions of the picture where the layout gives pixels, hence the
    // division by the width of 320.
    EXPECT_DOUBLE_EQ(rb.textW, txt.textW / 320);
    ASSERT_TRUE(txt.hasText);
    // Corner 0 has the left edge and corner 3 the lower one, as the text is not turned.
    EXPECT_EQ(txt.cornersX[0], txt.textX);
    EXPECT_EQ(txt.cornersY[3], txt.textY + txt.textH);

    // The first time lies before the text's show start at 1 s and the second behind it. The
    // picture slot has no show time and must be there at both.
    for (int64_t t : {int64_t(0), int64_t(2000000)}) {
        SCOPED_TRACE(t);
        kx::Picture p;
        p.width = 320;
        p.height = 240;
        p.bgra.assign(size_t(320) * 240 * 4, 0);
        // The bytes are in the order blue, green, red, alpha. Red and green start at 0, so a pixel
        // with either of them above 0 has been drawn on.
        for (size_t i = 0; i < p.bgra.size(); i += 4) p.bgra[i] = 255, p.bgra[i + 3] = 255;  // blue
        kx::Compositor c;
        c.apply(p, m, 1, t);
        int textPixels = 0, stray = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t* px = p.bgra.data() + (size_t(y) * 320 + x) * 4;
                const bool inImage = x >= img.imageX && x < img.imageX + img.imageW && y >= img.imageY && y < img.imageY + img.imageH;
                // One pixel more on each side than the layout says, for the soft edges of the
                // letters. What is drawn outside this box and the picture counts as stray, and
                // none is allowed.
                const bool inText = x >= txt.textX - 1 && x <= txt.textX + txt.textW + 1 && y >= txt.textY - 1 &&
                                    y <= txt.textY + txt.textH + 1;
                if (inImage) EXPECT_EQ(px[2], 255) << x << "," << y;
                else if (px[1] > 0 || px[2] > 0) (inText ? textPixels : stray)++;
            }
        }
        EXPECT_EQ(stray, 0);
        if (t < 1000000) EXPECT_EQ(textPixels, 0);
        else EXPECT_GT(textPixels, 30);
    }
}

// A slot fed a video stream shows the stream's picture at the playback time, counted from
// the slot's show start; before the show start it draws nothing.
TEST_F(Converter, CompositorDrawsVideoSlotAtPlaybackTime) {
    const QString mp4 = videoSlotClip();
    KXCodecStreamHandle st = KXCodec_StreamOpenFile(mp4.toUtf8().constData(), 0);
    ASSERT_NE(st, nullptr);
    kx::EditModel m;
    kx::modelStore(m, "ConfigSetWatermarkCount", {int64_t(1)});
    kx::modelStore(m, "ConfigSetWatermarkIndex", {int64_t(0)});
    // HeldRef keeps the stream for the model, so the test can release its own handle below while
    // the model is still in use.
    kx::modelStore(m, "ConfigSetWatermarkImageStream", {kx::HeldRef(st)});
    kx::modelStore(m, "ConfigSetWatermarkImageSize", {1.0, 1.0});
    kx::modelStore(m, "ConfigSetWatermarkImagePosition", {0.0, 0.0});
    kx::modelStore(m, "PlayerSetWatermarkImageShowTime", {uint64_t(1000000), uint64_t(0)});
    KXCodec_StreamRelease(st);
    ASSERT_TRUE(kx::slotHasVideoStream(m.watermarks[0]));
    EXPECT_FALSE(kx::slotImage(m.watermarks[0]).isNull());  // at least the first picture

    kx::Compositor c;  // one compositor across the times, as a player keeps it
    auto frameAt = [&](int64_t t) {
        kx::Picture p;
        p.width = 160;
        p.height = 120;
        p.bgra.assign(size_t(160) * 120 * 4, 0);
        // The alpha is set and the colours stay 0, so any light in the result comes from the slot.
        for (size_t i = 3; i < p.bgra.size(); i += 4) p.bgra[i] = 255;  // opaque black
        c.apply(p, m, 1, t);
        return p.bgra;
    };
    auto lit = [](const kx::Pixels& b) {
        int n = 0;
        // The three colours are joined with OR, which gives more than 16 as soon as one of them is
        // above it. Black pixels are not counted.
        for (size_t i = 0; i < b.size(); i += 4) n += (b[i] | b[i + 1] | b[i + 2]) > 16;
        return n;
    };
    // The slot is shown from 1 s on, so 0.5 s comes too early, 1.5 s shows the clip at 0.5 s and
    // 2.5 s shows it at 1.5 s.
    const auto before = frameAt(500000), early = frameAt(1500000), late = frameAt(2500000);
    EXPECT_EQ(lit(before), 0);
    // A quarter of the 19200 pixels is enough to show that the clip is drawn, although part of its
    // pattern is dark.
    EXPECT_GT(lit(early), 160 * 120 / 4);
    EXPECT_GT(lit(late), 160 * 120 / 4);
    int changed = 0;
    for (size_t i = 0; i < early.size(); i += 4) changed += std::abs(int(early[i + 1]) - int(late[i + 1])) > 24;
    EXPECT_GT(changed, 200);  // testsrc moves: a second later the picture differs
}

// A kept decoder gives what a fresh one gives, whatever order the times come in:
// forward, back, far ahead, and past the end (the last picture stays).
TEST_F(Converter, KeptSlotDecoderMatchesAFreshOne) {
    const QString mp4 = videoSlotClip();
    KXCodecStreamHandle h = KXCodec_StreamOpenFile(mp4.toUtf8().constData(), 0);
    ASSERT_NE(h, nullptr);
    auto* st = static_cast<kx::Stream*>(h);
    // Makes a new decoder for each call, so its answer cannot depend on times asked for earlier.
    // That is the yardstick for the kept one.
    auto fresh = [&](int64_t t) { return kx::SlotVideo().pictureAt(st, t); };
    kx::SlotVideo kept;
    struct Case {
        int64_t at, same;  // `at` shows the picture a fresh decoder shows at `same`
    } cases[] = {{0, 0},          {20000, 0},         {500000, 500000},   {510000, 500000},  {1500000, 1500000},
                 {300000, 300000}, {1960000, 1960000}, {5000000, 1960000}, {2100000, 1960000}, {0, 0}};
    // The order of the cases matters, as `kept` carries its state from one to the next. A picture
    // lasts 40000 microseconds, so 20000 still shows the first one, and 510000 the same as 500000,
    // the one that starts at 480000. 1960000 is the start of the last picture, which stays for
    // 2100000 and 5000000. The final 0 goes back to the beginning after the end was reached.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const QImage got = kept.pictureAt(st, c.at);
        ASSERT_FALSE(got.isNull());
        EXPECT_TRUE(got == fresh(c.same));
    }
    EXPECT_FALSE(fresh(0) == fresh(40000)) << "neighbouring pictures differ, so a wrong one would show";
    EXPECT_TRUE(kx::SlotVideo().pictureAt(nullptr, 0).isNull());
    KXCodec_StreamRelease(h);
}

}  // namespace

namespace {

QString kxtoolPath() { return zvtest::binDir() + "/kxtool"; }

QString rotationOf(const QString& path) {
    // The angle comes from the side data of the first video stream. A file that is not turned
    // prints no such value, and value(0) then gives an empty string.
    auto r = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream_side_data=rotation",
                                     "-of", "csv=p=0", path});
    return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts).value(0).trimmed();
}

QByteArray decodeErrors(const QString& path) {
    // Returns what ffmpeg prints at the error level while it decodes the whole file, so an empty
    // array means no complaint. With -nostdin it does not read the input of the test program.
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).err;
}

}  // namespace

// Copies, copy trims and copy merges keep how a phone clip is turned, and copy
// Matroska with B-frames, which stores no decode times, into any container.
TEST_F(Converter, CopyKeepsRotationAndMatroskaTimes) {
    // A copy with the rotate tag is what gets a display matrix from this ffmpeg.
    const QString rotated =
        media("rot90.mp4", {"-i", keyedMp4(), "-map", "0:v", "-c", "copy", "-t", "2", "-metadata:s:v", "rotate=90"});
    const QString bframes = media("bframes.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi",
                                                  "-i", "sine", "-t", "2", "-c:v", "libx264", "-bf", "3", "-c:a", "aac"});
    ASSERT_FALSE(rotated.isEmpty());
    ASSERT_FALSE(bframes.isEmpty());
    // The expected angle is read from the source rather than written down here. The check below
    // makes sure there is one, or two empty strings would pass as equal.
    const QString turn = rotationOf(rotated);
    ASSERT_FALSE(turn.isEmpty());
    struct Case {
        const char* name;
        QStringList args;  // "@" stands for the destination
        double duration;
        bool rotation;
    };
    // The lengths are measured on the sources because sound and pictures need not end together at
    // exactly 2 s, and a merge is compared with twice that length.
    const double rotLength = formatDuration(kxtest::ffprobe(rotated)), bLength = formatDuration(kxtest::ffprobe(bframes));
    const QList<Case> cases = {
        {"rc.mp4", {"convert", rotated, "@", "--copy"}, rotLength, true},
        {"rt.mp4", {"convert", rotated, "@", "--copy", "--range", "0.5:1"}, 1.0, true},
        {"rm.mp4", {"merge", rotated, rotated, "@", "--copy"}, 2 * rotLength, true},
        {"bc.mkv", {"convert", bframes, "@", "--copy"}, bLength, false},
        {"bc.mp4", {"convert", bframes, "@", "--copy"}, bLength, false},
        {"bm.mkv", {"merge", bframes, bframes, "@", "--copy"}, 2 * bLength, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const QString dst = out(c.name);
        // The pattern matches an argument that is "@" and nothing else, so a path with that
        // character in it stays as it is. The loop takes its case by value because the arguments
        // are changed here.
        c.args.replaceInStrings(QRegularExpression("^@$"), dst);
        auto r = zvtest::run(kxtoolPath(), c.args, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        EXPECT_NEAR(formatDuration(kxtest::ffprobe(dst)), c.duration, 0.15);
        if (c.rotation) EXPECT_EQ(rotationOf(dst), turn);
    }
}

// A copy reads MP4 and MOV without parsers: every packet keeps its times, duration,
// key flag and bytes. Other containers, whose packets may need splitting, keep them.
TEST_F(Converter, CopyingReadsMp4PacketsUnchangedWithoutParsers) {
    // Copied from the MP4 without encoding, so the files hold the same pictures in different
    // containers.
    const QString mov = media("bframes.mov", {"-i", gopMp4(), "-c", "copy"});
    const QString hevc = media("hevc.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                            "sine", "-t", "2", "-c:v", "libx265", "-x265-params", "log-level=error",
                                            "-c:a", "aac"});
    const QString mkv = media("gop.mkv", {"-i", gopMp4(), "-c", "copy"});
    using Packet = std::tuple<int, int64_t, int64_t, int64_t, int, QByteArray>;
    const auto read = [](const QString& path, bool copying, bool* parsersOff) {
        std::vector<Packet> packets;
        kx::Stream* st = kx::openLocalFile(path.toUtf8().constData());
        AVIOContext* io = nullptr;
        AVFormatContext* in = st ? kx::openInput(st, "source", &io, true, copying) : nullptr;
        // The test gives up its reference as soon as the input is open. The reads below depend on
        // the input holding the stream by itself.
        kx::streamUnref(st);
        if (!in) return packets;
        *parsersOff = in->flags & AVFMT_FLAG_NOPARSE;
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(in, pkt) >= 0) {
            // Stores a hash in place of the bytes, so that two lists of packets can be compared as
            // a whole. fromRawData does not copy, which is fine here because the hash is made
            // before the packet is let go.
            packets.emplace_back(pkt->stream_index, pkt->pts, pkt->dts, pkt->duration, pkt->flags & AV_PKT_FLAG_KEY,
                                 QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char*>(pkt->data),
                                                                                  pkt->size),
                                                          QCryptographicHash::Md5));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        avformat_close_input(&in);
        // The I/O context was made by openInput and handed out separately, so it is closed
        // separately, after the format context that used it.
        kx::closeStreamIO(&io);
        return packets;
    };
    const struct {
        QString path;
        bool parsersOff;
    } cases[] = {{gopMp4(), true}, {mov, true}, {hevc, true}, {mkv, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        // `offReading` starts with the value that is not expected, so the check below passes only
        // if the read has really set it.
        bool off = false, offReading = true;
        const auto copied = read(c.path, true, &off), decoded = read(c.path, false, &offReading);
        EXPECT_EQ(off, c.parsersOff);
        EXPECT_FALSE(offReading);
        // Two empty lists would be equal as well, so this makes sure that packets were read before
        // they are compared.
        ASSERT_GT(copied.size(), 50u);
        EXPECT_TRUE(copied == decoded);
    }
}

// Mean difference of two pictures of one size per channel (255 when they differ in size).
double pictureDistanceHeadTrim(const QImage& a, const QImage& b) {
    // 255 is the largest mean difference there can be, so a missing picture or one of another size
    // loses against any real match.
    if (a.isNull() || a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // The sum holds three channels for each pixel, so the result is on the scale of one channel,
    // from 0 to 255.
    return sum / (3.0 * x.width() * x.height());
}

// A copy trim off a key frame into a container without edit lists encodes only the
// pictures up to the next key frame and copies the rest; where pictures before the end
// refer to one after it, those from the last key frame on are encoded too, so no picture
// after the end shows. Where that is unsafe (another codec, no key frame inside the range)
// it encodes the whole range. Either way the range's pictures are all there is, the first
// is the one at the start and the result decodes without errors, also from a file without
// an index, where a seek to the start lands past the key frame.
TEST_F(Converter, OffKeyCopyTrimsEncodeOnlyUpToTheNextKeyFrame) {
    // gopMp4: 30 fps, key frames every 2 s, B-frames; the same pictures in other containers.
    const QString mkv = media("gop.mkv", {"-i", gopMp4(), "-c", "copy"});
    const QString ts = media("gop.ts", {"-i", gopMp4(), "-c", "copy"});
    // Not a copy of gopMp4 but a file encoded by itself with another codec, one for which the
    // whole range has to be encoded.
    const QString part2 = media("gop_mpeg4.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-t", "6", "-c:v",
                                                  "mpeg4", "-g", "60", "-bf", "2", "-q:v", "3"});
    ASSERT_FALSE(mkv.isEmpty());
    ASSERT_FALSE(ts.isEmpty());
    ASSERT_FALSE(part2.isEmpty());
    struct Case {
        QString src;
        const char* name;
        double start, length;
        int encoded;  // pictures encoded again; the others are the source's packets
        bool copy = true;
    };
    // 0.5 s lies 45 pictures before the key frame at 2 s, 2.5 s 15 before the one at 4 s.
    // An end on the key frame at 4 s leaves the end copied; at 4.5 s pictures before the
    // end refer to one after it: the 15 from 4 s on are encoded again, and from 2.5 s that
    // is the whole range. The last case is an encoding conversion of a range: it too must
    // decode from the key frame before the start. A seek to a file's start time can land
    // past its first key picture without an index: the whole file keeps all its pictures.
    const Case cases[] = {{ts, "whole.ts", 0, 6.0, 0},
                          {mkv, "head.mkv", 0.5, 3.5, 45},         {ts, "head_tail.ts", 0.5, 4.0, 60},
                          {gopMp4(), "head_mp4.ts", 2.5, 2.0, 60}, {ts, "inside_gop.ts", 2.5, 1.0, 30},
                          {part2, "part2.mkv", 2.5, 2.0, 60},      {ts, "encoded.mp4", 2.5, 1.0, 30, false}};
    // Decoded pictures: a copied one is the source's to the bit, one encoded again is not.
    const auto pictureHashes = [](const QString& path) {
        auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-f", "framemd5", "-"});
        QStringList hashes;
        for (const QString& line : QString::fromUtf8(r.out).split('\n'))
            if (!line.startsWith('#') && line.count(',') >= 5) hashes << line.section(',', -1).trimmed();
        return hashes;
    };
    // Takes the first picture the file gives, without a seek, so it shows what a player would
    // start with. frameAt would choose a picture by its time.
    const auto firstPicture = [](const QString& path) {
        auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-frames:v", "1", "-f", "image2pipe", "-vcodec",
                                        "png", "-"});
        QImage img;
        img.loadFromData(r.out, "PNG");
        return img;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString dst = out(k.name);
        const char* format = dst.endsWith(".ts") ? "mpegts" : dst.endsWith(".mp4") ? "mp4" : "matroska";
        // The copies run without a configuration. The encoding case makes its own, and only that
        // one is released below.
        KXCodecConfigHandle cfg = k.copy ? nullptr : fastConfig();
        const JobResult r = convert(k.src, dst, format, cfg, k.start, k.length, k.copy);
        if (cfg) KXCodec_ConfigRelease(cfg);
        ASSERT_EQ(r.completed, 1);
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        const QJsonObject p = kxtest::ffprobe(dst);
        const QJsonObject v = stream(p, "video");
        // The video starts with the sound, give or take the sound packet across the start.
        EXPECT_NEAR(v["start_time"].toString().toDouble(), p["format"].toObject()["start_time"].toString().toDouble(), 0.05);
        // The sound packet across the start moves the video by less than its length.
        EXPECT_GE(formatDuration(p), k.length - 0.01);
        EXPECT_LE(formatDuration(p), k.length + 0.05);
        // Pictures in the range at 30 fps: 3.5 s make 105. It is rounded because the product of
        // two doubles may fall just below the whole number.
        const int wanted = int(std::lround(k.length * 30));
        const QStringList source = pictureHashes(k.src), written = pictureHashes(dst);
        EXPECT_EQ(written.size(), wanted);
        const auto fresh = std::count_if(written.begin(), written.end(), [&](const QString& h) { return !source.contains(h); });
        // For head_tail.ts these are the 45 pictures before 2 s and the 15 from 4 s on, 60 in all.
        // The other 60 of its 120 must be found in the source bit for bit.
        EXPECT_EQ(fresh, k.encoded);
        // The pictures are compared with those of gopMp4, which the MPEG-4 file does not hold in
        // the same form, so that case is left out.
        if (k.src != part2) {
            // Taken from the MP4 and not from the case's own source: the pictures are the same,
            // and the MP4 has an index, so the seek lands on the right one.
            const QImage atStart = frameAt(gopMp4(), k.start), before = frameAt(gopMp4(), k.start - 1.0 / 30),
                         after = frameAt(gopMp4(), k.start + 1.0 / 30);
            const QImage first = firstPicture(dst);
            // The first picture may have been encoded again and then has another hash, so it is
            // matched by likeness: it has to be nearer to the picture at the start than to either
            // neighbour.
            const double d = pictureDistanceHeadTrim(first, atStart);
            // For a range that starts at 0 there is no picture before it to compare with.
            if (k.start > 0) EXPECT_LT(d, pictureDistanceHeadTrim(first, before));
            EXPECT_LT(d, pictureDistanceHeadTrim(first, after));
        }
    }
}

// A clip without sound merged before one with sound: the output's sound runs its
// whole length, silent over the first clip.
TEST_F(Converter, MergeKeepsSoundOfLaterSources) {
    const QString silent = media("vonly.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "1", "-c:v",
                                               "libx264", "-preset", "veryfast"});
    ASSERT_FALSE(silent.isEmpty());
    // Both orders are tried, since the output needs a sound stream whether or not the first source
    // brings one.
    for (bool soundFirst : {false, true}) {
        SCOPED_TRACE(soundFirst ? "sound first" : "sound second");
        const QString dst = out(soundFirst ? "mergesf.mp4" : "mergess.mp4");
        const QStringList srcs = soundFirst ? QStringList{clipMp4(), silent} : QStringList{silent, clipMp4()};
        auto r = zvtest::run(kxtoolPath(), QStringList{"merge"} + srcs + QStringList{dst}, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject p = kxtest::ffprobe(dst);
        const QJsonObject a = stream(p, "audio");
        ASSERT_FALSE(a.isEmpty());
        // The sound stream must last as long as the file, about 2 s, and not just the 1 s that has
        // sound in its source.
        EXPECT_NEAR(a["duration"].toString().toDouble(), formatDuration(p), 0.1);
        // Reports stretches below -50 dB that last at least 0.5 s. The messages come at ffmpeg's
        // normal log level, so "-v error" must not be added here.
        auto s = zvtest::run("ffmpeg", {"-nostdin", "-i", dst, "-af", "silencedetect=n=-50dB:d=0.5", "-f", "null", "-"});
        const QString log = QString::fromUtf8(s.err);
        const QRegularExpression start("silence_start: ([0-9.]+)"), end("silence_end: ([0-9.]+)");
        const auto ms = start.match(log), me = end.match(log);
        ASSERT_TRUE(ms.hasMatch() && me.hasMatch()) << log.toStdString();
        // The silence must cover exactly the silent clip: from 1 to 2 s when the clip with sound
        // comes first, otherwise from 0 to 1 s.
        EXPECT_NEAR(ms.captured(1).toDouble(), soundFirst ? 1.0 : 0.0, 0.1);
        EXPECT_NEAR(me.captured(1).toDouble(), soundFirst ? 2.0 : 1.0, 0.1);
    }
}

// The tool names every verb and refuses a negative thumbnail time.
TEST_F(Converter, ToolUsageAndRefusals) {
    // Without arguments the tool must fail and print its usage on the error output, where each
    // verb has to appear behind the tool's name.
    auto r = zvtest::run(kxtoolPath(), {});
    EXPECT_NE(r.exitCode, 0);
    for (const char* verb : {"probe", "thumb", "record", "convert", "merge", "play", "snapshot"})
        EXPECT_TRUE(r.err.contains(QByteArray("kxtool ") + verb)) << verb;
    // The time must be refused before the picture file is created, which the last check shows.
    r = zvtest::run(kxtoolPath(), {"thumb", clipMp4(), out("neg.bmp"), "--at", "-1"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("Error:"));
    EXPECT_FALSE(QFile::exists(out("neg.bmp")));
}
