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

namespace {

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray riffChunk(const QByteArray& id, const QByteArray& body) {
    return id + le32(quint32(body.size())) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// A WAV file's cue points: sample offset -> label, a text's region length as "~length".
QMap<quint32, QString> wavCues(const QByteArray& d) {
    QMap<quint32, quint32> offsetOf;
    QMap<quint32, QString> out;
    for (int i = 12; i + 8 <= d.size();) {
        const QByteArray id = d.mid(i, 4);
        const quint32 size = qFromLittleEndian<quint32>(d.constData() + i + 4);
        const QByteArray body = d.mid(i + 8, int(size));
        if (id == "cue ")
            for (quint32 k = 0; k < qFromLittleEndian<quint32>(body.constData()); ++k)
                offsetOf[qFromLittleEndian<quint32>(body.constData() + 4 + 24 * k)] =
                    qFromLittleEndian<quint32>(body.constData() + 4 + 24 * k + 20);
        if (id == "LIST" && body.startsWith("adtl"))
            for (int j = 4; j + 8 <= body.size();) {
                const quint32 n = qFromLittleEndian<quint32>(body.constData() + j + 4);
                const QByteArray sub = body.mid(j + 8, int(n));
                const quint32 point = qFromLittleEndian<quint32>(sub.constData());
                out[offsetOf.value(point, 0xFFFFFFFF)] +=
                    body.mid(j, 4) == "ltxt" ? "~" + QString::number(qFromLittleEndian<quint32>(sub.constData() + 4))
                                             : QString::fromLatin1(sub.mid(4)).remove(QChar('\0'));
                j += 8 + int(n + (n & 1));
            }
        i += 8 + int(size + (size & 1));
    }
    return out;
}

}  // namespace

// A copy trim keeps the cue points inside the range, moved with it: a FLAC's CUESHEET (its
// tracks and index points, a lead-out at the new end) and a WAV's cue chunk with its labels
// and texts. Each kept point lands on the same sound as in the source.
TEST_F(Holds, CopyTrimsKeepCuePointsInTheRange) {
    ZV_REQUIRE_PROGRAM("metaflac");
    const QString noise = "anoisesrc=duration=6:sample_rate=44100:amplitude=0.3:seed=7";
    // Tracks at 0, 2 and 3 s (the third with its index 1 at 4 s); the range is 1 to 5 s.
    const QString flac = path("cue.flac");
    ASSERT_TRUE(QFile::copy(kxtest::media("noise.flac", {"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "flac"}), flac));
    const QString sheet = path("cue.cue");
    ASSERT_TRUE(zvtest::writeFile(sheet, "FILE \"cue.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                                         "  TRACK 03 AUDIO\n    INDEX 00 00:03:00\n    INDEX 01 00:04:00\n"));
    ASSERT_EQ(zvtest::run("metaflac", {"--import-cuesheet-from=" + sheet, flac}).exitCode, 0);
    // Points at 0.5, 2, 4 and 5.5 s with labels, and a text over 2 s from 4 s.
    const QString wav = path("cue.wav");
    {
        QByteArray d = zvtest::readBytes(kxtest::media("noise.wav", {"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "pcm_s16le"}));
        ASSERT_GT(d.size(), 44);
        const QList<QPair<quint32, QByteArray>> points = {{22050, "intro"}, {88200, "verse"}, {176400, "chorus"}, {242550, "outro"}};
        QByteArray cue = le32(quint32(points.size())), adtl = "adtl";
        for (int i = 0; i < points.size(); ++i) {
            cue += le32(quint32(i + 1)) + le32(points[i].first) + "data" + le32(0) + le32(0) + le32(points[i].first);
            adtl += riffChunk("labl", le32(quint32(i + 1)) + points[i].second + '\0');
        }
        adtl += riffChunk("ltxt", le32(3) + le32(88200) + "rgn " + QByteArray(8, '\0') + "region" + '\0');
        d += riffChunk("cue ", cue) + riffChunk("LIST", adtl);
        qToLittleEndian<quint32>(quint32(d.size() - 8), d.data() + 4);
        ASSERT_TRUE(zvtest::writeFile(wav, d));
    }
    for (const QString& src : {flac, wav}) {
        SCOPED_TRACE(src.toStdString());
        const QString out = path(src.endsWith(".flac") ? "trim.flac" : "trim.wav");
        const auto r = kx({"convert", src, out, "--copy", "--range", "1:4"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // Where each kept point lies in the source and in the copy, in sample frames.
        QList<QPair<qint64, qint64>> kept;
        const QByteArray got = samples(out), had = samples(src);
        const qint64 frames = got.size() / 4;
        if (src.endsWith(".flac")) {
            const QString list = QString::fromUtf8(zvtest::run("metaflac", {"--list", "--block-type=CUESHEET", out}).out);
            QList<qint64> offsets;
            QStringList numbers;
            auto it = QRegularExpression("track\\[\\d+\\]\\s+offset: (\\d+)\\s+number: (\\d+)").globalMatch(list);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                offsets << m.captured(1).toLongLong();
                numbers << m.captured(2);
            }
            EXPECT_EQ(numbers, QStringList({"2", "3", "255"})) << list.toStdString();
            ASSERT_EQ(offsets.size(), 3) << list.toStdString();
            EXPECT_EQ(offsets[2], frames) << "the lead-out is the end";
            EXPECT_TRUE(list.contains(QRegularExpression("offset: 44100\\s+number: 1"))) << "track 3's index 1, a second in";
            kept = {{88200, offsets[0]}, {132300, offsets[1]}, {176400, offsets[1] + 44100}};
            const auto t = zvtest::run("flac", {"-t", "-s", out});
            EXPECT_EQ(t.exitCode, 0) << t.err.constData();
        } else {
            const QMap<quint32, QString> cues = wavCues(zvtest::readBytes(out));
            ASSERT_EQ(cues.size(), 2) << cues.keys().size();
            const QList<quint32> at = cues.keys();
            EXPECT_EQ(cues.value(at[0]), "verse");
            EXPECT_EQ(cues.value(at[1]), "chorus~" + QString::number(frames - at[1])) << "the text ends with the copy";
            kept = {{88200, at[0]}, {176400, at[1]}};
        }
        for (const auto& [before, after] : kept) {
            ASSERT_GT(after, 0);
            ASSERT_LT(after + 100, frames);
            EXPECT_EQ(got.mid(int(after * 4), 400), had.mid(int(before * 4), 400)) << "point at " << before;
        }
    }
}

// Lossless sound converted into a lossless format with no sample format asked for keeps
// its own: 24-bit stays 24-bit, float stays float where the format holds it, and becomes
// 24-bit (the most FLAC holds) with a line in the log where it does not.
TEST_F(Holds, LosslessSoundKeepsItsSampleFormat) {
    const QString noise = "anoisesrc=duration=1:sample_rate=48000:amplitude=0.3:seed=3";
    const QString flac24 = kxtest::media("noise24.flac", {"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "flac", "-sample_fmt", "s32"});
    const QString flac16 = kxtest::media("noise16.flac", {"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
    const QString float32 = kxtest::media("noisef32.wav", {"-f", "lavfi", "-i", noise, "-ac", "2", "-c:a", "pcm_f32le"});
    struct Case {
        QString source, dst, codec;
        int bits;
        bool same;  // the decoded samples are the source's
    };
    const QList<Case> cases = {
        {flac24, "24.flac", "flac", 24, true},    {flac24, "24.wav", "pcm_s24le", 24, true},
        {flac24, "24.aiff", "pcm_s24be", 24, true}, {float32, "f.wav", "pcm_f32le", 32, true},
        {float32, "f.flac", "flac", 24, false},   {flac16, "16.wav", "pcm_s16le", 16, true},
    };
    auto md5 = [](const QString& file) {
        return QString::fromLatin1(
            zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:a", "-c:a", "pcm_f64le", "-f", "md5", "-"}).out);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.source + " -> " + c.dst).toStdString());
        const QString out = path(c.dst);
        const auto r = kx({"convert", c.source, out});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject s = kxtest::ffprobe(out)["streams"].toArray().at(0).toObject();
        EXPECT_EQ(s["codec_name"].toString(), c.codec);
        const int bits = s["bits_per_raw_sample"].toString().toInt();
        EXPECT_EQ(bits ? bits : s["bits_per_sample"].toInt(), c.bits);
        if (c.same) EXPECT_EQ(md5(out), md5(c.source));
        else EXPECT_TRUE(r.err.contains("24-bit")) << r.err.constData();
    }
}
