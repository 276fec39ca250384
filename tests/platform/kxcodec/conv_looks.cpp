// Edits keep the picture as it looks: the shape of its pixels (its display aspect), its
// field order and its colours; a copy of MPEG-2 copies its groups of pictures; a snapshot
// shows the picture at its time in every container. ffprobe and ffmpeg's decode judge.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Looks : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // kxtool with "@" standing for `dst`.
    zvtest::RunResult tool(QStringList args, const QString& dst) {
        args.replaceInStrings(QRegularExpression("^@$"), dst);
        return zvtest::run(zvtest::binDir() + "/kxtool", args, 180000);
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/kxlooks-XXXXXX"};
};

// One suite each, so that they run side by side.
class PixelShapes : public Looks {};
class Mpeg2Copies : public Looks {};
class FieldOrders : public Looks {};
class Colours : public Looks {};
class SnapshotTimes : public Looks {};

QJsonObject pictureStream(const QString& file) {
    for (const auto& v : kxtest::ffprobe(file)["streams"].toArray())
        if (v.toObject()["codec_type"].toString() == "video") return v.toObject();
    return {};
}

// ffprobe's entries of every decoded picture, one line of comma-separated values each.
QStringList pictureEntries(const QString& file, const QString& entries) {
    const auto r = zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=" + entries,
                                           "-of", "csv=p=0", file},
                               120000);
    QStringList lines;
    for (const QString& l : QString::fromUtf8(r.out).split('\n'))
        if (!l.trimmed().isEmpty()) lines << l.trimmed().remove(QRegularExpression(",+$"));
    return lines;
}

QByteArray looksDecodeErrors(const QString& file) {
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:v", "-f", "null", "-"}, 120000).err;
}

// Every decoded picture as 90 x 72 grey, in the order shown.
QList<QByteArray> greyPictures(const QString& file) {
    const QByteArray raw = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:v", "-fps_mode",
                                                  "passthrough", "-s", "90x72", "-pix_fmt", "gray", "-f", "rawvideo", "-"},
                                       120000)
                               .out;
    QList<QByteArray> out;
    for (int at = 0; at + 90 * 72 <= raw.size(); at += 90 * 72) out << raw.mid(at, 90 * 72);
    return out;
}

double greyGap(const QByteArray& a, const QByteArray& b) {
    if (a.isEmpty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    for (int i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / a.size();
}

// The index of the picture of `pictures` nearest to `picture`.
int nearestPicture(const QList<QByteArray>& pictures, const QByteArray& picture) {
    int best = -1;
    for (int i = 0; i < pictures.size(); ++i)
        if (best < 0 || greyGap(pictures[i], picture) < greyGap(pictures[best], picture)) best = i;
    return best;
}

}  // namespace

// A picture of 720 x 576 shown at 4:3 (pixels of 16:15, as DV, DVD and broadcast have them)
// stays 4:3 in a conversion, a trim, a merge and a copy; where the output cannot state the
// pixels' shape (GIF) and in a snapshot its pixels are made square.
TEST_F(PixelShapes, AnamorphicPicturesKeepTheirDisplayAspect) {
    const QString src = kxtest::media("looks-a43.mp4", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25", "-t", "1",
                                                        "-vf", "setsar=16/15", "-c:v", "libx264", "-preset", "ultrafast"});
    ASSERT_FALSE(src.isEmpty());
    struct Case {
        QStringList args;  // "@": the destination
        QString dst;
        int width;         // of the picture stored
    };
    const QList<Case> cases = {
        {{"convert", src, "@"}, "conversion.mp4", 720},
        {{"convert", src, "@", "--range", "0.2:0.5"}, "trim.mkv", 720},
        {{"merge", src, src, "@"}, "merge.mp4", 720},
        {{"convert", src, "@", "--copy", "--range", "0.3:0.5"}, "copy.mkv", 720},
        {{"convert", src, "@"}, "square.gif", 768},
        {{"snapshot", src, "--at", "0.5", "@"}, "snapshot.bmp", 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        const auto r = tool(c.args, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject v = pictureStream(dst);
        EXPECT_EQ(v["width"].toInt(), c.width);
        EXPECT_EQ(v["height"].toInt(), 576);
        if (c.width == 720) {
            EXPECT_EQ(v["sample_aspect_ratio"].toString(), "16:15");
            EXPECT_EQ(v["display_aspect_ratio"].toString(), "4:3");
        }
    }
}

// A copy trim of interlaced MPEG-2 with B pictures in MPEG-PS (and MPEG-TS) copies its
// groups and encodes only the pictures a cut needs, with the source's fields and shape:
// every picture is the source's at its time, top field first, at 16:9.
TEST_F(Mpeg2Copies, CutsCopyTheGroupsAndKeepFieldsAndShape) {
    const QString src = kxtest::media("looks-m2.mpg", {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25", "-t", "4",
                                                       "-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1", "-bf",
                                                       "2", "-g", "12", "-aspect", "16:9", "-f", "vob"});
    ASSERT_FALSE(src.isEmpty());
    const QList<QByteArray> source = greyPictures(src);
    ASSERT_GE(source.size(), 90);
    for (const QString& name : {QString("cut.mpg"), QString("cut.ts")}) {
        SCOPED_TRACE(name.toStdString());
        const QString dst = path(name);
        // From 1.3 s (pictures are 40 ms apart: the 33rd first), 2 s.
        const auto r = tool({"convert", src, "@", "--copy", "--range", "1.3:2"}, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(looksDecodeErrors(dst), QByteArray());
        const QJsonObject v = pictureStream(dst);
        EXPECT_EQ(v["codec_name"].toString(), "mpeg2video");
        EXPECT_EQ(v["display_aspect_ratio"].toString(), "16:9");
        EXPECT_EQ(v["field_order"].toString(), "tt");
        const QStringList frames = pictureEntries(dst, "pict_type,interlaced_frame,top_field_first");
        EXPECT_EQ(frames.size(), 50);
        int keys = 0, bidirectional = 0;
        for (const QString& f : frames) {
            const QStringList parts = f.split(',');
            ASSERT_EQ(parts.size(), 3) << f.toStdString();
            keys += parts[0] == "I";
            bidirectional += parts[0] == "B";
            EXPECT_EQ(parts.mid(1), QStringList({"1", "1"})) << "a picture of both fields, the top one first";
        }
        EXPECT_GE(keys, 3) << "the groups are copied";
        EXPECT_GE(bidirectional, 20) << "the groups are copied";
        const QList<QByteArray> out = greyPictures(dst);
        ASSERT_EQ(out.size(), 50);
        for (int i = 0; i < out.size(); ++i) EXPECT_LT(greyGap(out[i], source[33 + i]), 3.0) << "picture " << i;
    }
}

// Interlaced H.264, top field first: a copy trim that starts off a key picture keeps the
// fields, whether an edit list hides the lead-in (MP4) or the range is encoded again
// (Matroska, MPEG-TS), and so does a conversion at the same size.
TEST_F(FieldOrders, InterlacedPicturesKeepTheirFieldOrder) {
    const QString src = kxtest::media("looks-tff.mp4", {"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25", "-t", "3",
                                                        "-vf", "setfield=tff", "-c:v", "libx264", "-preset", "ultrafast",
                                                        "-flags", "+ildct+ilme", "-x264-params", "tff=1", "-g", "25"});
    ASSERT_FALSE(src.isEmpty());
    struct Case {
        QStringList args;
        QString dst;
    };
    const QList<Case> cases = {
        {{"convert", src, "@", "--copy", "--range", "1.3:1"}, "copy.mp4"},
        {{"convert", src, "@", "--copy", "--range", "1.3:1"}, "copy.mkv"},
        {{"convert", src, "@", "--copy", "--range", "1.3:1"}, "copy.ts"},
        {{"convert", src, "@", "--range", "0.5:1"}, "conversion.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        const auto r = tool(c.args, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(looksDecodeErrors(dst), QByteArray());
        const QStringList frames = pictureEntries(dst, "interlaced_frame,top_field_first");
        EXPECT_GE(frames.size(), 24);
        QStringList kinds;
        for (const QString& f : frames)
            if (!kinds.contains(f)) kinds << f;
        EXPECT_EQ(kinds, QStringList{"1,1"}) << "every picture interlaced, the top field first";
    }
}

// High dynamic range (HEVC, 10 bits, BT.2020 and PQ) converted to the default MP4 (H.264
// at 8 bits) is tone-mapped to BT.709 and says so; into HEVC it stays as it is. A BT.709
// picture's colours are stated in its conversion.
TEST_F(Colours, ConversionsStateTheirColoursOrToneMap) {
    const QString hdr = kxtest::media("looks-pq.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "1",
                                                       "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-color_primaries",
                                                       "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                                                       "-x265-params", "log-level=error"});
    const QString sdr = kxtest::media("looks-709.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "1",
                                                        "-c:v", "libx264", "-preset", "ultrafast", "-color_primaries",
                                                        "bt709", "-color_trc", "bt709", "-colorspace", "bt709"});
    ASSERT_FALSE(hdr.isEmpty());
    ASSERT_FALSE(sdr.isEmpty());
    struct Case {
        QStringList args;
        QString dst;
        QString pixFmt, primaries, transfer, matrix;
    };
    const QList<Case> cases = {
        {{"convert", hdr, "@"}, "mapped.mp4", "yuv420p", "bt709", "bt709", "bt709"},
        {{"convert", hdr, "@", "--vcodec", QString::number(0x48323635)}, "kept.mkv", "yuv420p10le", "bt2020", "smpte2084",
         "bt2020nc"},
        {{"convert", sdr, "@", "--size", "160x120"}, "stated.mkv", "yuv420p", "bt709", "bt709", "bt709"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        const auto r = tool(c.args, dst);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject v = pictureStream(dst);
        EXPECT_EQ(v["pix_fmt"].toString(), c.pixFmt);
        EXPECT_EQ(v["color_primaries"].toString(), c.primaries);
        EXPECT_EQ(v["color_transfer"].toString(), c.transfer);
        EXPECT_EQ(v["color_space"].toString(), c.matrix);
        if (c.dst == "mapped.mp4") EXPECT_TRUE(r.err.contains("tone-mapped")) << r.err.constData();
    }
    // The mapped pictures look as FFmpeg's own tone mapping (zscale, Hable's curve) makes
    // them, far from the PQ values shown as they are.
    const QString reference = path("reference.mkv");
    const auto made = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-y", "-i", hdr, "-vf",
                                             "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:"
                                             "desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p",
                                             "-c:v", "ffv1", reference},
                                  120000);
    if (made.exitCode != 0) GTEST_SKIP() << "no zscale in this ffmpeg: " << made.err.constData();
    const QList<QByteArray> mapped = greyPictures(path("mapped.mp4")), expected = greyPictures(reference),
                            asIs = greyPictures(hdr);
    ASSERT_FALSE(mapped.isEmpty());
    ASSERT_EQ(mapped.size(), expected.size());
    EXPECT_LT(greyGap(mapped[5], expected[5]), 3.0);
    EXPECT_GT(greyGap(asIs[5], expected[5]), 20.0) << "the source shown as it is would differ";
}

// A snapshot shows the picture at its time in every container, also where a seek by time
// lands after the key picture before it (MPEG-TS, and MPEG-PS whose pictures do not all
// state their time).
TEST_F(SnapshotTimes, SnapshotsShowThePictureAtTheirTime) {
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "4"};
    const QStringList sources = {
        kxtest::media("looks-keys.mp4", picture + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "25"}),
        kxtest::media("looks-keys.ts", picture + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "25"}),
        kxtest::media("looks-keys.mpg", picture + QStringList{"-c:v", "mpeg2video", "-g", "25", "-bf", "2", "-f", "vob"}),
    };
    for (const QString& src : sources) {
        ASSERT_FALSE(src.isEmpty());
        const QList<QByteArray> pictures = greyPictures(src);
        ASSERT_EQ(pictures.size(), 100);
        for (double at : {1.4, 2.0, 0.52}) {
            SCOPED_TRACE(QString("%1 at %2").arg(QFileInfo(src).fileName()).arg(at).toStdString());
            const QString shot = path(QString("shot-%1.bmp").arg(at));
            const auto r = tool({"snapshot", src, "--at", QString::number(at), "@"}, shot);
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            const QList<QByteArray> shown = greyPictures(shot);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(nearestPicture(pictures, shown[0]), int(std::lround(at * 25)));
        }
    }
}
