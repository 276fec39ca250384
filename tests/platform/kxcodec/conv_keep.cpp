// Trims, conversions and merges of files made by ffmpeg keep what they do not change
// (tracks, subtitles, attachments, tags, covers, chapters), fit the encoder, and tell a
// cut-off or changing source; ffprobe and ffmpeg are the judges.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString kxtool() { return zvtest::binDir() + "/kxtool"; }

// Each test gets a fresh fixture and so its own temporary folder, which goes away with it. Sources
// and outputs share that folder, so a test whose output would take its source's name has to add a
// prefix.
class Keep : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_FFMPEG();
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // folder path.
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // `ffmpeg -v error -y <args> <name>` in this test's folder.
    QString make(const QString& name, const QStringList& args) {
        const QString dst = path(name);
        // The destination comes last because ffmpeg applies options to the file that follows them.
        auto r = zvtest::run("ffmpeg", QStringList{"-v", "error", "-nostdin", "-y"} + args + QStringList{dst}, 120000);
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        // After a failure the path is still returned and the test goes on.
        EXPECT_EQ(r.exitCode, 0) << name.toStdString() << ": " << r.err.constData();
        return dst;
    }
    QString text(const QString& name, const QByteArray& data) {
        zvtest::writeFile(path(name), data);
        return path(name);
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/kxkeep-XXXXXX"};
};

QJsonArray streams(const QJsonObject& probe) { return probe["streams"].toArray(); }

// Stream kinds in order, an attached picture as "cover", e.g. "video,audio,subtitle:mov_text".
QString layout(const QJsonObject& probe) {
    // Only subtitles carry their codec name, so a case can check that a container got the subtitle
    // format it holds while other streams are compared by kind and order alone.
    QStringList kinds;
    for (const auto& v : streams(probe)) {
        const QJsonObject s = v.toObject();
        QString k = s["codec_type"].toString();
        // ffprobe reports a cover as a video stream, so the disposition has to override the kind.
        // Without this an MP3 with a cover would read "audio,video".
        if (s["disposition"].toObject()["attached_pic"].toInt()) k = "cover";
        if (k == "subtitle") k += ":" + s["codec_name"].toString();
        kinds << k;
    }
    return kinds.join(',');
}

// Looks at the file's own tags, not those of its streams, and ignores case because containers
// spell keys differently (Matroska writes ARTIST). A missing key gives an empty string.
QString tag(const QJsonObject& probe, const QString& key) {
    const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value().toString();
    return {};
}

// ffprobe writes the duration as a JSON string, hence the step through toString(). A probe without
// one gives 0.
double duration(const QJsonObject& probe) { return probe["format"].toObject()["duration"].toString().toDouble(); }

// Decodes pictures and sound and throws the result away; an empty return means ffmpeg reported
// nothing at error level. The "?" makes each map optional, so a file with sound alone does not
// fail for lack of video. Subtitles and attachments are not covered.
QByteArray decodeErrors(const QString& file) {
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", file, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"}).err;
}

// The first picture at or after `at` seconds, grey, as bytes.
QByteArray pictureAt(const QString& file, double at) {
    // With -ss before -i ffmpeg seeks to a keyframe at or before the time and drops the decoded
    // pictures up to it. Grey is one byte per pixel, so a 160x120 picture gives 19200 bytes, and a
    // time past the end gives none.
    return zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-ss", QString::number(at), "-i", file, "-frames:v", "1",
                                  "-f", "rawvideo", "-pix_fmt", "gray", "-"})
        .out;
}

// Mean absolute difference per pixel, from 0 (equal) to 255: {10, 20} against {13, 19} gives (3 +
// 1) / 2 = 2.
double distance(const QByteArray& a, const QByteArray& b) {
    // A missing picture or one of another size counts as very far away, so the "less than" checks
    // fail on it.
    if (a.isEmpty() || a.size() != b.size()) return 1e9;
    double sum = 0;
    // The uchar casts matter where char is signed: 255 against 0 would otherwise differ by 1.
    for (int i = 0; i < a.size(); ++i) sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / a.size();
}

// Pictures and sound of the given length, as inputs (further inputs may follow).
QStringList sourceArgs(int seconds) {
    // The pictures are input 0 and the sound input 1, so the first input a caller adds is number
    // 2; the -map arguments rely on this.
    const QString d = QString::number(seconds);
    return {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
            "sine=frequency=440:duration=" + d};
}

}  // namespace

// A copy trim keeps every stream the container holds, the file's tags and the chapters
// inside the range; a FLAC's header states the length it holds.
TEST_F(Keep, CopyTrimsKeepStreamsTagsAndChapters) {
    // The cue starts before the trimmed range and ends after it, so the trim has to keep a
    // subtitle that is already showing at its start.
    const QString srt = text("s.srt", "1\n00:00:00,000 --> 00:00:02,500\nHello\n\n");
    const QString att = text("notes.txt", "hello\n");
    // Times are in milliseconds. The range used below ends at 1.7 s, so Three, from 2 s on, has to
    // drop out and two chapters remain.
    const QString chapters = text("ch.txt", ";FFMETADATA1\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=3000\ntitle=Three\n");
    const QString cover = make("cover.jpg", {"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1"});
    const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
    // These generated sources have no end of their own; -t 3 stops them. The chapter file is input
    // 3, which gives chapters and no stream, so it is named in -map_chapters and not in -map.
    const QString twoTracks =
        make("two.mkv", QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=f=440",
                                    "-f", "lavfi", "-i", "sine=f=880", "-i", chapters, "-t", "3", "-map", "0", "-map", "1",
                                    "-map", "2", "-map_chapters", "3", "-metadata", "title=Two tracks", "-metadata",
                                    "artist=Someone"} +
                            h264);
    // The subtitles are input 2, stored as mov_text, the text format MP4 takes.
    const QString movText = make("sub.mp4", sourceArgs(3) + QStringList{"-i", srt, "-map", "0", "-map", "1", "-map", "2"} +
                                                h264 + QStringList{"-c:s", "mov_text", "-metadata", "title=Subtitled"});
    // The attachment becomes stream 2, after video and audio, and the Matroska muxer wants a MIME
    // type on it, hence -metadata:s:2.
    const QString attached = make("att.mkv", sourceArgs(3) + h264 +
                                                 QStringList{"-attach", att, "-metadata:s:2", "mimetype=text/plain",
                                                             "-metadata", "title=Attached"});
    const QString flac = make("tag.flac", {"-f", "lavfi", "-i", "sine=d=3", "-metadata", "title=Flac title", "-metadata",
                                           "artist=Flac artist"});
    const QString mp3 = make("cover.mp3", {"-f", "lavfi", "-i", "sine=d=3", "-i", cover, "-map", "0", "-map", "1", "-c:a",
                                           "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata",
                                           "title=With cover"});
    struct Case {
        QString src, dst, layout, tagKey, tagValue;
        int chapters;
    };
    const QList<Case> cases = {
        {twoTracks, "two.mkv", "video,audio,audio", "artist", "Someone", 2},
        {movText, "sub.mp4", "video,audio,subtitle:mov_text", "title", "Subtitled", 0},
        {attached, "att.mkv", "video,audio,attachment", "title", "Attached", 0},
        {flac, "tag.flac", "audio", "artist", "Flac artist", 0},
        {mp3, "cover.mp3", "audio,cover", "title", "With cover", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        // The cases reuse their sources' file names, so without the prefix the tool would be told
        // to write over its own input.
        const QString dst = path("trim-" + c.dst);
        // The range is start:length, so 0.5:1.2 covers 0.5 to 1.7 s of the source.
        auto r = zvtest::run(kxtool(), {"convert", c.src, dst, "--copy", "--range", "0.5:1.2"}, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject p = kxtest::ffprobe(dst);
        EXPECT_EQ(layout(p), c.layout);
        EXPECT_EQ(tag(p, c.tagKey), c.tagValue);
        EXPECT_EQ(p["chapters"].toArray().size(), c.chapters);
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        if (c.chapters == 2) {
            // One 0–1 s and Two 1–2 s, seen through 0.5–1.7 s.
            const QJsonObject second = p["chapters"].toArray()[1].toObject();
            // Chapter times move with the cut: Two starts at 1.0 - 0.5 = 0.5 s, and its end at 2.0
            // s is clipped to 1.7 s, which is 1.2 s in the copy.
            EXPECT_NEAR(second["start_time"].toString().toDouble(), 0.5, 0.05);
            EXPECT_NEAR(second["end_time"].toString().toDouble(), 1.2, 0.05);
        }
        if (c.layout.contains("attachment"))
            EXPECT_EQ(streams(p).last().toObject()["tags"].toObject()["filename"].toString(), "notes.txt");
        if (c.layout.contains("subtitle")) {
            // The layout shows only that a subtitle stream exists; turning it back into SRT shows
            // that its text came along.
            auto s = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", dst, "-map", "0:s", "-f", "srt", "-"});
            EXPECT_TRUE(s.out.contains("Hello")) << s.out.constData();
        }
        if (c.dst.endsWith(".flac")) {
            // STREAMINFO's sample count against what decodes.
            const QJsonObject a = streams(p)[0].toObject();
            // A FLAC stream's time base is one sample, so duration_ts is a sample count and can be
            // compared exactly.
            const qint64 stated = a["duration_ts"].toVariant().toLongLong();
            const QByteArray pcm =
                zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-i", dst, "-f", "s16le", "-ac", "1", "-"}).out;
            // Mono 16-bit output is two bytes per sample, so half the byte count is the number of
            // samples decoded.
            EXPECT_EQ(stated, pcm.size() / 2);
            // More than a second at 44100 Hz. Without this, a header stating 0 and a file decoding
            // to nothing would agree; the full 1.2 s would be 52920 samples.
            EXPECT_GT(pcm.size() / 2, 44100);
        }
    }
}

// A re-encode keeps the tags and the cover, mixes down what the encoder cannot take,
// and scales an odd-sized picture to an even size of the same shape.
TEST_F(Keep, ConversionsKeepTagsCoverAndShape) {
    const QString cover = make("cover.jpg", {"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1"});
    const QString mp3 = make("cover.mp3", {"-f", "lavfi", "-i", "sine=d=2", "-i", cover, "-map", "0", "-map", "1", "-c:a",
                                           "libmp3lame", "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata",
                                           "title=With cover", "-metadata", "artist=Singer"});
    // One tone split eight ways and joined as 7.1. MP3 holds two channels at most here, so this
    // source forces a mixdown.
    const QString wide = make("71.wav", {"-f", "lavfi", "-i", "sine=f=440:d=2", "-filter_complex",
                                         "[0]asplit=8[a][b][c][d][e][f][g][h];[a][b][c][d][e][f][g][h]join=inputs=8:"
                                         "channel_layout=7.1"});
    // 4:4:4 is needed to make the source at all: libx264 refuses odd sizes in 4:2:0.
    const QString odd = make("odd.mkv", {"-f", "lavfi", "-i", "testsrc2=size=1279x719:rate=25", "-t", "0.5", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
    // ffmpeg reports an Ogg file's tags on its stream, while tag() reads those of the file, so
    // this case passes only if the tags are carried across to the M4A's file level.
    const QString opus = make("tagged.opus", {"-f", "lavfi", "-i", "sine=d=2", "-c:a", "libopus", "-metadata",
                                              "title=Opus title", "-metadata", "artist=Singer"});
    // Merged with the 7.1 file, this gives the merge parts whose channel counts differ, 2 and 8.
    const QString stereo = make("stereo.wav", {"-f", "lavfi", "-i", "sine=d=1", "-ac", "2"});
    struct Case {
        QStringList srcs;  // more than one: merged
        QString dst, layout;
        QString title;  // expected, when the source has one
        int channels;   // 0: not checked
        bool evenShape;
    };
    const QList<Case> cases = {
        {{mp3}, "cover.m4a", "audio,cover", "With cover", 0, false},
        {{mp3}, "cover.flac", "audio,cover", "With cover", 0, false},
        {{opus}, "opus.m4a", "audio", "Opus title", 0, false},
        {{wide}, "71.mp3", "audio", "", 2, false},
        {{stereo, wide}, "merged71.mp3", "audio", "", 2, false},
        {{odd}, "odd.mp4", "video", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        const QString dst = path(c.dst);
        auto r = zvtest::run(kxtool(), QStringList{c.srcs.size() > 1 ? "merge" : "convert"} + c.srcs + QStringList{dst}, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject p = kxtest::ffprobe(dst);
        EXPECT_EQ(layout(p), c.layout);
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        // A case with a title also needs a source tagged with the artist Singer, as the MP3 and
        // the Opus file are.
        if (!c.title.isEmpty()) {
            EXPECT_EQ(tag(p, "title"), c.title);
            EXPECT_EQ(tag(p, "artist"), "Singer");
        }
        const QJsonObject first = streams(p)[0].toObject();
        if (c.channels) EXPECT_EQ(first["channels"].toInt(), c.channels);
        if (c.evenShape) {
            const int w = first["width"].toInt(), h = first["height"].toInt();
            EXPECT_EQ(w % 2, 0);
            EXPECT_EQ(h % 2, 0);
            // Both sides rounded the same way: 1278 x 718 or 1280 x 720.
            EXPECT_TRUE((w == 1278 && h == 718) || (w == 1280 && h == 720)) << w << "x" << h;
        }
    }
}

// A clip cut by `ffmpeg -ss 2.5 -c copy` (a hidden lead-in before its start) copied
// alone or merged with another, in either order and into a container with or without
// edit lists, lasts its visible length and begins with its first visible picture.
TEST_F(Keep, CopiesHonourHiddenLeadIns) {
    // At most 50 frames between keyframes at 25 per second puts them at 0, 2 and 4 s. The cut at
    // 2.5 s therefore has to fall back on the keyframe at 2.0 s; changing -g or the rate moves the
    // lead-in this test looks for.
    const QString base = make("base.mp4", sourceArgs(5) + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g",
                                                                      "50", "-c:a", "aac"});
    // A stream copy cannot start between keyframes, so the file holds the pictures from 2.0 s and
    // its edit list hides the first half second.
    const QString cut = make("cut.mp4", {"-ss", "2.5", "-i", base, "-c", "copy"});
    const double baseLen = duration(kxtest::ffprobe(base)), cutLen = duration(kxtest::ffprobe(cut));
    // 2.5 s and not 3.0 s shows that the lead-in is hidden in the source, which the cases depend
    // on.
    ASSERT_NEAR(cutLen, 2.5, 0.1);
    // The reference pictures come from the uncut file, so they do not depend on how the edit list
    // of the cut one is read.
    const QByteArray baseFirst = pictureAt(base, 0), cutFirst = pictureAt(base, 2.5), leadIn = pictureAt(base, 2.0);
    ASSERT_GT(distance(cutFirst, leadIn), 5.0) << "the lead-in must differ from the first visible picture";
    struct Case {
        QStringList args;  // "@": the destination
        QString dst;
        double length;
        QByteArray first;
        double joinAt;  // where a second part begins (0: none)
        QByteArray atJoin;
    };
    const QList<Case> cases = {
        {{"merge", cut, base, "@", "--copy"}, "cut-base.mp4", cutLen + baseLen, cutFirst, cutLen, baseFirst},
        {{"merge", base, cut, "@", "--copy"}, "base-cut.mp4", baseLen + cutLen, baseFirst, baseLen, cutFirst},
        {{"merge", base, cut, "@", "--copy"}, "base-cut.mkv", baseLen + cutLen, baseFirst, baseLen, cutFirst},
        {{"merge", cut, base, "@", "--copy"}, "cut-base.mkv", cutLen + baseLen, cutFirst, cutLen, baseFirst},
        {{"convert", cut, "@", "--copy"}, "cut.mp4", cutLen, cutFirst, 0, {}},
        {{"convert", cut, "@", "--copy"}, "cut.mkv", cutLen, cutFirst, 0, {}},
    };
    // Taken by value because the loop puts the real destination into the arguments.
    for (Case c : cases) {
        SCOPED_TRACE(c.args.join(' ').replace(m_dir.path() + "/", "").toStdString() + " -> " + c.dst.toStdString());
        // The prefix keeps the output of the "cut.mp4" case apart from the source of that name.
        const QString dst = path("out-" + c.dst);
        // The anchors limit the replacement to an argument that is just "@", so a path with that
        // sign in it stays as it is.
        c.args.replaceInStrings(QRegularExpression("^@$"), dst);
        auto r = zvtest::run(kxtool(), c.args, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        // A lead-in that became visible would add about 0.5 s, well over the tolerance: cut then
        // base should last about 7.5 s, not 8.
        EXPECT_NEAR(duration(kxtest::ffprobe(dst)), c.length, 0.1);
        EXPECT_LT(distance(pictureAt(dst, 0), c.first), 3.0);
        if (c.joinAt > 0) {
            const QByteArray atJoin = pictureAt(dst, c.joinAt);
            EXPECT_LT(distance(atJoin, c.atJoin), 3.0);
            // A lead-in showing at the join would bring up the picture of 2.0 s, so the picture
            // there must also be nearer to the expected one than to that.
            EXPECT_LT(distance(atJoin, c.atJoin), distance(atJoin, leadIn));
        }
    }
}

// A cut-off Matroska or WebM file converts what it holds, as ffmpeg recovers it, and the
// job says it is partial.
TEST_F(Keep, CutOffMatroskaConvertsWhatItHolds) {
    struct Case {
        QString name;
        QStringList codecs;
    };
    const QList<Case> cases = {
        {"full.mkv", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libopus"}},
        {"full.webm", {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString full = make(c.name, sourceArgs(10) + c.codecs);
        QByteArray bytes = zvtest::readBytes(full);
        ASSERT_GT(bytes.size(), 10000);
        // Keeps the first 45 percent of the bytes. The header still states the full 10 s, so the
        // length really held has to be measured, as done next.
        bytes.truncate(bytes.size() * 45 / 100);
        const QString cutOff = path("cut-" + c.name);
        ASSERT_TRUE(zvtest::writeFile(cutOff, bytes));
        const QString recovered = path("ffmpeg-" + c.name + ".mkv");
        // Remuxing writes a new header with the length of what could be read. The exit code is not
        // looked at; the bounds on the expected length catch a recovery that failed.
        zvtest::run("ffmpeg", {"-v", "quiet", "-nostdin", "-y", "-i", cutOff, "-c", "copy", recovered});
        const double expected = duration(kxtest::ffprobe(recovered));
        ASSERT_GT(expected, 2.0);
        // Under 8 s of the original 10 shows that the cut took away a real part of the file, and
        // over 2 s that enough is left to convert.
        ASSERT_LT(expected, 8.0);
        const QString dst = path("out-" + c.name + ".mp4");
        auto r = zvtest::run(kxtool(), {"convert", cutOff, dst}, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // A partial result still exits with 0, so this output line is what tells it from a
        // complete one.
        EXPECT_TRUE(r.out.contains("partial=1")) << r.out.constData();
        EXPECT_NEAR(duration(kxtest::ffprobe(dst)), expected, 0.5);
        EXPECT_EQ(decodeErrors(dst), QByteArray());
        // A whole file is not partial.
        r = zvtest::run(kxtool(), {"convert", full, path("whole-" + c.name + ".mp4")}, 120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("partial=0")) << r.out.constData();
    }
}

// A source cut short while the conversion reads it fails the conversion.
TEST_F(Keep, SourceTruncatedWhileReadFails) {
    // Thirty seconds of video keep the tool busy long enough to be caught in the middle of its
    // work.
    const QString src = make("long.mp4", QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi",
                                                     "-i", "sine", "-t", "30", "-c:v", "libx264", "-preset", "ultrafast",
                                                     "-c:a", "aac"});
    const qint64 size = QFileInfo(src).size();
    ASSERT_GT(size, 100000);
    const QString dst = path("truncated.mkv");
    // Started directly because the test needs the process id to stop and resume the tool while it
    // runs.
    QProcess p;
    p.start(kxtool(), {"convert", src, dst});
    ASSERT_TRUE(p.waitForStarted(30000));
    // Held still once its output (under a temporary name) exists, i.e. once it reads the source.
    const auto written = [&] { return !QDir(m_dir.path()).entryList({".truncated.mkv.*"}, QDir::Files | QDir::Hidden).isEmpty(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends when the temporary output appears, the tool exits or 60 s have passed. The pause is
    // only 1 ms so that the tool gets little further before it is stopped.
    while (!written() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before its source could be cut";
    ::kill(pid_t(p.processId()), SIGSTOP);
    // The tool is stopped meanwhile, so the file shrinks to a third between two of its steps and
    // not in a race with them.
    const bool cut = QFile::resize(src, size / 3);
    ::kill(pid_t(p.processId()), SIGCONT);
    // Checked only after the tool has been resumed, so a failed resize does not leave the test
    // with the process still stopped.
    ASSERT_TRUE(cut);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_NE(p.exitCode(), 0) << p.readAllStandardOutput().constData();
    // The message tells this failure from others, such as a source that could not be opened.
    EXPECT_TRUE(err.contains("changed while it was read")) << err.constData();
    EXPECT_FALSE(QFileInfo::exists(dst));
    // The same lookup that waited for the temporary file now shows that the failed run removed it.
    EXPECT_FALSE(written());
}

// The click sound of `kxtool record --click-at` never goes through a link planted where
// a shared temporary folder would have it (the tool runs as process 1 of its own pid
// namespace, so the name a guessable file would have is known).
TEST_F(Keep, ClickSoundFileIsPrivate) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a pid namespace";
    // Root alone may not be enough, in a container for instance, so a harmless command tries the
    // namespace first.
    if (zvtest::run("unshare", {"--pid", "--fork", "true"}).exitCode != 0) GTEST_SKIP() << "no pid namespaces here";
    const QString shared = path("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // World-writable with the sticky bit, as /tmp usually is. chmod sets the mode exactly,
    // whatever the umask.
    ASSERT_EQ(::chmod(shared.toUtf8().constData(), 01777), 0);
    const QString precious = path("precious.txt");
    ASSERT_TRUE(zvtest::writeFile(precious, "keep me\n"));
    // A symbolic link named for process 1. Sound data written to that name would follow it and
    // replace the text in precious.txt.
    ASSERT_TRUE(QFile::link(precious, shared + "/kxtool-click-1.wav"));
    const QString rec = path("click.mp4");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", shared);
    // Without this variable the tool cannot use the user's runtime folder in place of the shared
    // one set above.
    env.remove("XDG_RUNTIME_DIR");
    p.setProcessEnvironment(env);
    // --fork matters: unshare itself stays in the old pid namespace, and its first child becomes
    // process 1 of the new one, the number in the link's name.
    p.start("unshare", {"--pid", "--fork", kxtool(), "record", "--seconds", "1", "--size", "160x120", "--click-at", "0.3", rec});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(zvtest::readBytes(precious), QByteArray("keep me\n"));
    // Nothing of the tool's is left in the shared folder, and the click was heard.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"kxtool-click-1.wav"});
    // The peak shows that the click reached the recording, so the checks above did not pass merely
    // because no click sound was made.
    EXPECT_GT(kxtest::peakOf(rec), 3000.0);
}
