// Trims and merges of files shaped as real ones are (a picture held by a variable frame
// rate, FLAC's numbered frames, 10-bit and 4:4:4 pictures, repeated Vorbis comments and
// Ogg covers) give the right file; ffprobe, ffmpeg, `flac -t` and mutagen are the judges.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString shapesTool() { return zvtest::binDir() + "/kxtool"; }

QString python() { return QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // kxtool with "@" standing for `dst`.
    zvtest::RunResult tool(QStringList args, const QString& dst) {
        args.replaceInStrings(QRegularExpression("^@$"), dst);
        return zvtest::run(shapesTool(), args, 180000);
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/kxshapes-XXXXXX"};
};

// One suite each, so that they run side by side.
class HeldPictures : public Shapes {};
class SoundJoins : public Shapes {};
class SourceFormats : public Shapes {};
class VorbisComments : public Shapes {};

QByteArray decodeErrorsOf(const QString& file) {
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"})
        .err;
}

QJsonObject probeStream(const QString& file, const char* type) {
    for (const auto& v : kxtest::ffprobe(file)["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"].toString() == type && !s["disposition"].toObject()["attached_pic"].toInt()) return s;
    }
    return {};
}

// Decoded pictures, as 64x36 grey, with their times.
struct Pictures {
    QList<double> times;
    QList<QByteArray> grey;
};

Pictures picturesOf(const QString& file) {
    Pictures p;
    const QByteArray raw = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:v", "-fps_mode",
                                                  "passthrough", "-s", "64x36", "-pix_fmt", "gray", "-f", "rawvideo", "-"},
                                       120000)
                               .out;
    for (int at = 0; at + 64 * 36 <= raw.size(); at += 64 * 36) p.grey << raw.mid(at, 64 * 36);
    const QByteArray times = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     "frame=best_effort_timestamp_time", "-of", "csv=p=0", file})
                                 .out;
    for (const QByteArray& line : times.split('\n'))
        if (!line.trimmed().isEmpty()) p.times << line.trimmed().replace(",", "").toDouble();
    return p;
}

double greyDistance(const QByteArray& a, const QByteArray& b) {
    if (a.isEmpty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / a.size();
}

// PCM of a sound file, 32-bit, as ffmpeg decodes it.
QByteArray pcmOf(const QString& file) {
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:a", "-f", "s32le", "-"}, 120000).out;
}

// mutagen's view of a file's tags: lists of values by lower-case key, and its pictures
// (FLAC blocks or METADATA_BLOCK_PICTURE fields) as "type mime md5-of-data".
QJsonObject mutagenTags(const QString& file) {
    static const char* script = R"(
import sys, json, base64, hashlib, mutagen
from mutagen.flac import Picture
f = mutagen.File(sys.argv[1])
tags, pictures = {}, []
for k, v in (f.tags.items() if f.tags else []):
    if k.lower() == "metadata_block_picture":
        pictures += [Picture(base64.b64decode(x)) for x in v]
    else:
        tags.setdefault(k.lower(), []).extend(v)
pictures += list(getattr(f, "pictures", []))
tags["~pictures"] = ["%d %s %s" % (p.type, p.mime, hashlib.md5(p.data).hexdigest()) for p in pictures]
print(json.dumps(tags))
)";
    const auto r = zvtest::run(python(), {"-c", script, file});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

QStringList values(const QJsonObject& tags, const QString& key) {
    QStringList out;
    for (const auto& v : tags[key].toArray()) out << v.toString();
    return out;
}

// 30 fps testsrc2 and a sine, 6 s, whose 60th picture (at 1.967 s) is held until 4 s:
// the next one and all later ones come 2 s late, as a variable frame rate has them, and
// in negative, so that they are told apart from the held one.
QStringList heldPictureArgs() {
    return {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000",
            "-t", "6", "-vf", "setpts='if(lt(N,60),PTS,PTS+2/TB)',negate=enable='gte(n,60)'", "-fps_mode", "vfr",
            "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"};
}

}  // namespace

// A cut that starts inside a held picture starts with that picture, with sound and
// pictures together, whether the copy hides a lead-in behind an edit list (MP4), encodes
// its head again (a key picture follows: Matroska) or the whole range (none follows), and
// in a conversion that encodes everything.
TEST_F(HeldPictures, CutsInsideAHeldPictureStartWithIt) {
    const QString oneKey = kxtest::media("held.mp4", heldPictureArgs());
    const QString keyed = kxtest::media("held-g60.mkv", heldPictureArgs() + QStringList{"-g", "60"});
    ASSERT_FALSE(oneKey.isEmpty());
    ASSERT_FALSE(keyed.isEmpty());
    struct Case {
        QString src, dst;
        bool copy;
    };
    const QList<Case> cases = {
        {oneKey, "lead-in.mp4", true},  {keyed, "lead-in-keyed.mp4", true}, {keyed, "head.mkv", true},
        {oneKey, "whole.mkv", true},    {oneKey, "encoded.mp4", false},
    };
    QMap<QString, Pictures> sources;
    for (const QString& src : {oneKey, keyed}) sources[src] = picturesOf(src);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const Pictures& source = sources[c.src];
        ASSERT_GE(source.grey.size(), 100);
        // The held picture and the one after it.
        const QByteArray held = source.grey[59], next = source.grey[60];
        ASSERT_GT(greyDistance(held, next), 5.0);
        const QString dst = path(c.dst);
        QStringList args = {"convert", c.src, "@", "--range", "2.17:2.19"};
        if (c.copy) args << "--copy";
        const auto r = tool(args, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(decodeErrorsOf(dst), QByteArray());
        const Pictures out = picturesOf(dst);
        ASSERT_FALSE(out.grey.isEmpty());
        ASSERT_EQ(out.times.size(), out.grey.size());
        EXPECT_LT(greyDistance(out.grey[0], held), 2.0) << "the held picture comes first";
        // The next picture follows 4.0 - 2.17 s later, give or take a frame of the output.
        int change = 0;
        while (change < out.grey.size() && greyDistance(out.grey[change], held) < greyDistance(out.grey[change], next))
            ++change;
        ASSERT_LT(change, out.grey.size());
        EXPECT_NEAR(out.times[change] - out.times[0], 4.0 - 2.17, 0.06);
        const double videoStart = probeStream(dst, "video")["start_time"].toString().toDouble();
        const double audioStart = probeStream(dst, "audio")["start_time"].toString().toDouble();
        EXPECT_NEAR(videoStart, audioStart, 0.05);
        EXPECT_NEAR(out.times[0], videoStart, 0.001);
    }
}

// Merges write valid FLAC (frames numbered through, the header's length and MD5, a short
// block only at the end), lossless in a copy; a FLAC copy trim is numbered from its
// start; sound of an encoder with fixed frames joins without a gap; a Vorbis copy keeps
// every sample; Vorbis sources whose code books differ cannot be copied into one stream.
TEST_F(SoundJoins, MergesAndTrimsWriteValidSound) {
    ZV_REQUIRE_PROGRAM("flac");
    const QString flac16 = kxtest::media("j16.flac", {"-f", "lavfi", "-i", "sine=f=330:sample_rate=44100", "-t", "4",
                                                      "-ac", "2", "-c:a", "flac"});
    const QString flac24 = kxtest::media("j24.flac", {"-f", "lavfi", "-i", "sine=f=330:sample_rate=96000", "-t", "3",
                                                      "-ac", "2", "-c:a", "flac", "-sample_fmt", "s32"});
    const QString opus = kxtest::media("j.opus", {"-f", "lavfi", "-i", "sine=f=330:sample_rate=48000", "-t", "2.51",
                                                  "-ac", "2", "-c:a", "libopus"});
    const QString vorbis = kxtest::media("j.ogg", {"-f", "lavfi", "-i", "sine=f=330", "-t", "2", "-c:a", "libvorbis"});
    const QString vorbisHq = kxtest::media("jhq.ogg", {"-f", "lavfi", "-i", "sine=f=330", "-t", "2", "-c:a", "libvorbis",
                                                       "-q:a", "9"});
    for (const QString& f : {flac16, flac24, opus, vorbis, vorbisHq}) ASSERT_FALSE(f.isEmpty());
    struct Case {
        QStringList args;  // "@": the destination
        QString dst;
        QByteArray pcm;    // what it decodes to (empty: `samples` of them)
        qint64 samples;
        bool refused = false;
    };
    const QByteArray pcm16 = pcmOf(flac16), pcm24 = pcmOf(flac24);
    const qint64 opusSamples = pcmOf(opus).size() / 8;
    ASSERT_GT(opusSamples, 0);
    const QList<Case> cases = {
        {{"merge", flac16, flac16, "@"}, "encoded.flac", pcm16 + pcm16, 0},
        {{"merge", flac16, flac16, "@", "--copy"}, "copied.flac", pcm16 + pcm16, 0},
        {{"merge", flac24, flac24, "@", "--copy"}, "copied24.flac", pcm24 + pcm24, 0},
        // Frames of 4608 samples at 44.1 kHz: from 1.03 s the copy starts with the 10th, at
        // 0.940 s, and ends with the one across 2.53 s: 16 frames.
        {{"convert", flac16, "@", "--copy", "--range", "1.03:1.5"}, "trim.flac", pcm16.mid(9 * 4608 * 8, 16 * 4608 * 8), 0},
        {{"merge", opus, opus, "@"}, "encoded.opus", {}, 2 * opusSamples},
        // Vorbis's first packet decodes into nothing but primes the next one.
        {{"convert", vorbis, "@", "--copy"}, "copied.ogg", pcmOf(vorbis), 0},
        {{"merge", vorbis, vorbisHq, "@", "--copy"}, "books.ogg", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        const auto r = tool(c.args, dst);
        if (c.refused) {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_FALSE(QFileInfo::exists(dst));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(decodeErrorsOf(dst), QByteArray());
        const QJsonObject a = probeStream(dst, "audio");
        const QByteArray pcm = pcmOf(dst);
        if (!c.pcm.isEmpty()) {
            EXPECT_EQ(pcm.size(), c.pcm.size());
            EXPECT_TRUE(pcm == c.pcm) << "the sound is changed";
        } else {
            EXPECT_EQ(pcm.size() / 8, c.samples);
        }
        if (c.dst.endsWith(".flac")) {
            EXPECT_NEAR(a["start_time"].toString().toDouble(), 0.0, 1e-6);
            const auto t = zvtest::run("flac", {"-t", "-s", dst});
            EXPECT_EQ(t.exitCode, 0) << t.err.constData();
            EXPECT_FALSE(t.err.contains("ERROR")) << t.err.constData();
            EXPECT_EQ(a["duration_ts"].toVariant().toLongLong(), pcm.size() / 8) << "the header's length";
        }
    }
}

// A copy whose range must be encoded (no key picture inside it), or whose head is encoded
// again, keeps the source's bit depth, chroma and profile; a picture of 1 x 1 converts.
TEST_F(SourceFormats, EncodedPartsKeepTheSourceFormat) {
    const QString vp9 = kxtest::media("f444p10.webm", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-t", "3",
                                                       "-c:v", "libvpx-vp9", "-pix_fmt", "yuv444p10le", "-deadline",
                                                       "realtime", "-cpu-used", "8"});
    const QString h10 = kxtest::media("f420p10.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-t", "3",
                                                      "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p10le",
                                                      "-profile:v", "high10"});
    const QString main = kxtest::media("fmain.mkv", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-t", "3",
                                                     "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "main", "-g",
                                                     "30"});
    const QString tiny = kxtest::media("f1x1.mkv", {"-f", "lavfi", "-i", "color=c=red:size=16x16:rate=25", "-t", "1",
                                                    "-vf", "scale=1:1,format=rgb24", "-c:v", "png"});
    struct Case {
        QString src, dst;
        QStringList extra;
        QString pixFmt, profile;
        int spsProfile;  // profile_idc of every H.264 sequence header (0: not checked)
        int size;        // width and height (0: not checked)
    };
    const QList<Case> cases = {
        {vp9, "vp9.webm", {"--copy", "--range", "1.27:0.99"}, "yuv444p10le", "Profile 3", 0, 0},
        {h10, "h10.mkv", {"--copy", "--range", "1.27:0.99"}, "yuv420p10le", "High 10", 0, 0},
        // Key pictures every second: 1.5-2 s is encoded again, the rest copied.
        {main, "main.mkv", {"--copy", "--range", "1.5:1.5"}, "yuv420p", "Main", 77, 0},
        {tiny, "tiny.mp4", {}, "", "", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        ASSERT_FALSE(c.src.isEmpty());
        const QString dst = path(c.dst);
        const auto r = tool(QStringList{"convert", c.src, "@"} + c.extra, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(decodeErrorsOf(dst), QByteArray());
        const QJsonObject v = probeStream(dst, "video");
        if (!c.profile.isEmpty()) {
            EXPECT_EQ(v["profile"].toString(), c.profile);
        }
        if (c.size) {
            EXPECT_EQ(v["width"].toInt(), c.size);
            EXPECT_EQ(v["height"].toInt(), c.size);
        }
        if (!c.pixFmt.isEmpty()) {
            // Every picture, encoded again or copied.
            const auto f = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                   "frame=pix_fmt", "-of", "csv=p=0", dst});
            const QStringList formats = QString::fromUtf8(f.out).split('\n', Qt::SkipEmptyParts);
            EXPECT_GE(formats.size(), 25);
            QStringList seen;
            for (const QString& fmt : formats)
                if (!seen.contains(fmt.section(',', 0, 0))) seen << fmt.section(',', 0, 0);
            EXPECT_EQ(seen, QStringList{c.pixFmt});
        }
        if (c.spsProfile) {
            const QByteArray trace = zvtest::run("ffmpeg", {"-hide_banner", "-nostdin", "-i", dst, "-map", "0:v", "-c",
                                                            "copy", "-bsf:v", "trace_headers", "-f", "null", "-"})
                                         .err;
            const QRegularExpression idc("profile_idc\\s+[01]+ = (\\d+)");
            int sets = 0;
            for (auto it = idc.globalMatch(QString::fromUtf8(trace)); it.hasNext(); ++sets)
                EXPECT_EQ(it.next().captured(1).toInt(), c.spsProfile);
            EXPECT_GE(sets, 2) << "the head's own sequence header and the source's";
        }
    }
}

// Into Ogg and FLAC, conversions and copy trims keep a repeated field as its separate
// fields and Ogg keeps covers as picture fields, from an Ogg source and from a file that
// carries its cover otherwise; a configured tag replaces the source's.
TEST_F(VorbisComments, KeepRepeatedFieldsAndCovers) {
    ZV_REQUIRE_PROGRAM("python3");
    const QString cover = kxtest::media("c.png", {"-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1"});
    const QString mp3 = kxtest::media("c.mp3", {"-f", "lavfi", "-i", "sine=d=2", "-i", cover, "-map", "0", "-map", "1",
                                                "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic"});
    const QStringList sine = {"-f", "lavfi", "-i", "sine=f=330:sample_rate=48000", "-t", "3", "-ac", "2"};
    struct Source {
        QString name;
        QStringList codec;
    };
    // The sources tagged with mutagen: artist twice, a title, a front cover.
    const QString tagger = R"(
import sys, base64
import mutagen
from mutagen.flac import Picture
p = Picture(); p.type = 3; p.mime = "image/png"; p.desc = "front"; p.width = p.height = 32; p.depth = 24
p.data = open(sys.argv[1], "rb").read()
for name in sys.argv[2:]:
    f = mutagen.File(name)
    f["artist"] = ["A1", "A2"]
    f["title"] = "T"
    if name.endswith(".flac"): f.add_picture(p)
    else: f["metadata_block_picture"] = [base64.b64encode(p.write()).decode()]
    f.save()
)";
    const QString tagged = zvtest::cachedFolder("kxshapes tagged\n" + tagger, [&](const QString& dir) {
        bool ok = true;
        for (const Source& s : {Source{"t.opus", {"-c:a", "libopus"}}, Source{"t.ogg", {"-c:a", "libvorbis"}},
                                Source{"t.flac", {"-c:a", "flac"}}})
            ok = ok && zvtest::run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + sine + s.codec +
                                                 QStringList{dir + "/" + s.name})
                               .exitCode == 0;
        return ok && zvtest::run(python(), {"-c", tagger, cover, dir + "/t.opus", dir + "/t.ogg", dir + "/t.flac"})
                             .exitCode == 0;
    });
    ASSERT_FALSE(tagged.isEmpty());
    const QString coverPicture =
        "3 image/png " + QCryptographicHash::hash(zvtest::readBytes(cover), QCryptographicHash::Md5).toHex();
    struct Case {
        QStringList args;  // "@": the destination
        QString dst, title;
        QStringList artist;
        QString picture;  // "" none, "cover": the source's
    };
    const QList<Case> cases = {
        {{"convert", tagged + "/t.opus", "@", "--copy", "--range", "1:1.5"}, "trim.opus", "T", {"A1", "A2"}, "cover"},
        {{"convert", tagged + "/t.ogg", "@", "--copy", "--range", "1:1.5"}, "trim.ogg", "T", {"A1", "A2"}, "cover"},
        {{"convert", tagged + "/t.flac", "@", "--copy", "--range", "1:1.5"}, "trim.flac", "T", {"A1", "A2"}, "cover"},
        {{"convert", tagged + "/t.opus", "@"}, "encoded.opus", "T", {"A1", "A2"}, "cover"},
        {{"convert", tagged + "/t.opus", "@", "--copy", "--tag", "title=New"}, "retitled.opus", "New", {"A1", "A2"}, "cover"},
        {{"convert", mp3, "@"}, "from-mp3.opus", "", {}, "any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        const auto r = tool(c.args, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_FALSE(r.err.contains("cannot be kept")) << r.err.constData();
        EXPECT_EQ(decodeErrorsOf(dst), QByteArray());
        const QJsonObject tags = mutagenTags(dst);
        EXPECT_EQ(values(tags, "artist"), c.artist);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(values(tags, "title"), QStringList{c.title});
        }
        const QStringList pictures = values(tags, "~pictures");
        EXPECT_EQ(pictures.size(), 1) << pictures.join(' ').toStdString();
        if (pictures.size() != 1) continue;
        if (c.picture == "cover") {
            EXPECT_EQ(pictures[0], coverPicture);
        } else {
            EXPECT_TRUE(pictures[0].endsWith(coverPicture.section(' ', 2))) << pictures[0].toStdString();
        }
        for (const QString& key : tags.keys()) EXPECT_FALSE(key.startsWith("~") && key != "~pictures") << key.toStdString();
    }
}
