// Edits go by what a file holds: the length of an MP3 whose header claims more than its
// bytes can hold, merged parts on one clock, the cue points of copied FLAC and WAV files,
// the sample format of lossless sound. ffprobe, metaflac and the decoded samples judge.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString kxtool() { return zvtest::binDir() + "/kxtool"; }

class Holds : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    static zvtest::RunResult kx(const QStringList& args) { return zvtest::run(kxtool(), args, 180000); }
    // The decoded sound as interleaved 16-bit samples (`rate` per second, mono when asked).
    static QByteArray samples(const QString& file, bool mono = false) {
        QStringList args{"-v", "error", "-nostdin", "-i", file, "-map", "0:a"};
        if (mono) args << "-ac" << "1";
        return zvtest::run("ffmpeg", args << "-f" << "s16le" << "-").out;
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/kxholds-XXXXXX"};
};

double probedSeconds(const QString& file) {
    const QByteArray out = zvtest::run(kxtool(), {"probe", file}).out;
    const QRegularExpressionMatch m = QRegularExpression("duration_us=(\\d+)").match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toDouble() / 1e6 : -1;
}

double streamSeconds(const QJsonObject& probe, const QString& kind) {
    for (const auto& v : probe["streams"].toArray())
        if (v.toObject()["codec_type"].toString() == kind) return v.toObject()["duration"].toString().toDouble();
    return -1;
}

}  // namespace

// A Xing header whose frame count the file's bytes cannot hold (6 hours in a 6 s file) is
// not the length: the probe gives what the frames hold, and a trim past that is refused
// as on the honest file.
TEST_F(Holds, MP3HeaderClaimingMoreThanItsBytesIsNotItsLength) {
    const QString honest = kxtest::media("xing6s.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=6",
                                                         "-c:a", "libmp3lame", "-b:a", "64k"});
    QByteArray bytes = zvtest::readBytes(honest);
    int at = bytes.indexOf("Xing");
    if (at < 0) at = bytes.indexOf("Info");
    ASSERT_GT(at, 0);
    ASSERT_TRUE(bytes[at + 7] & 1) << "the header counts frames";
    qToBigEndian<quint32>(6 * 3600 * 44100 / 1152, bytes.data() + at + 8);
    const QString lying = path("lying.mp3");
    ASSERT_TRUE(zvtest::writeFile(lying, bytes));
    ASSERT_GT(kxtest::ffprobe(lying)["format"].toObject()["duration"].toString().toDouble(), 20000) << "FFmpeg believes it";

    EXPECT_NEAR(probedSeconds(honest), 6, 0.05);
    EXPECT_NEAR(probedSeconds(lying), 6, 0.05);
    for (const QString& src : {honest, lying}) {
        SCOPED_TRACE(src.toStdString());
        const QString past = path("past.mp3");
        const auto r = kx({"convert", src, past, "--copy", "--range", "5:5"});
        EXPECT_NE(r.exitCode, 0) << r.out.constData();
        EXPECT_TRUE(r.err.contains("ends past the end")) << r.err.constData();
        EXPECT_FALSE(QFile::exists(past));
        const QString inside = path("inside.mp3");
        ASSERT_EQ(kx({"convert", src, inside, "--copy", "--range", "1:3"}).exitCode, 0);
        EXPECT_NEAR(kxtest::ffprobe(inside)["format"].toObject()["duration"].toString().toDouble(), 3, 0.1);
    }
}

// A merge joins its parts on one clock: the part after one whose sound outlasts its
// pictures starts where the sound ends, the last picture held until then, so that its
// pictures and sound start together (a copy as well as an encoded merge).
TEST_F(Holds, MergedPartsStartWhereTheLongerStreamEnds) {
    const QString a = kxtest::media("short-picture.mp4", {"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:duration=1",
                                                          "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "3",
                                                          "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"});
    const QString b = kxtest::media("blue-beep.mp4", {"-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:duration=3",
                                                      "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=3",
                                                      "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"});
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "encoded");
        const QString out = path(copy ? "copy.mp4" : "encoded.mp4");
        QStringList args{"merge", a, b, out};
        if (copy) args << "--copy";
        const auto r = kx(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject probe = kxtest::ffprobe(out);
        EXPECT_NEAR(streamSeconds(probe, "video"), 6, 0.1);
        EXPECT_NEAR(streamSeconds(probe, "audio"), 6, 0.1);
        // The pictures at a constant 25 per second, each as its mean colour.
        const QByteArray pixels = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", out, "-map", "0:v", "-vf",
                                                         "fps=25,scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
                                      .out;
        int firstBlue = -1;
        for (int i = 0; i + 3 <= pixels.size() && firstBlue < 0; i += 3)
            if (uchar(pixels[i + 2]) > 128 && uchar(pixels[i]) < 64) firstBlue = i / 3;
        EXPECT_NEAR(firstBlue, 75, 1) << "B's first picture, in frames of 40 ms";
        const QByteArray sound = samples(out, true);
        int firstLoud = -1;
        for (int i = 0; i + 2 <= sound.size() && firstLoud < 0; i += 2)
            if (std::abs(qFromLittleEndian<qint16>(sound.constData() + i)) > 1000) firstLoud = i / 2;
        // Within a frame: a copy keeps each part's encoder delay (AAC's 1024 samples).
        EXPECT_NEAR(firstLoud / 44100.0, 3.0, 0.04) << "B's first sound";
    }
}
