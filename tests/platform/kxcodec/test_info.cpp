// The probe against ffprobe's view of the same files, thumbnails as BMP buffers,
// and kxtool checked from outside.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Holds the probe against outside witnesses: ffprobe's JSON for the numbers, ffmpeg's own decoding
// for the pixels, and kxtool run as a separate process. Test clips are made with ffmpeg, so the
// tests begin with the requirement check before they touch any media. A Probe is opened on a path
// or a stream, and the getters then describe whatever programme and streams are selected at that
// moment. The helper here returns the first stream of a type, or an empty object whose fields read
// as zero or empty text.
QJsonObject streamOfInfo(const QJsonObject& probe, const QString& type) {
    for (const auto& s : probe["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == type) return s.toObject();
    return {};
}

// Builds the value byte by byte, so the result does not depend on the host's byte order. The bytes
// 36 10 0E 00 (hex) give 921654, the size of a 640 x 360 picture with its header.
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

QString make(const QString& name, const QStringList& args) { return kxtest::media(name, args); }

// Ties the handle to the scope, so it is released even when a failed ASSERT leaves the test early.
struct Probe {
    KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
    ~Probe() { KXCodec_InfoRelease(h); }
};

}  // namespace

TEST(KxInfo, AnswersMatchFfprobe) {
    KX_REQUIRE_FFMPEG();
    const QString path = kxtest::sampleMp4();
    const QJsonObject ff = kxtest::ffprobe(path);
    const QJsonObject v = streamOfInfo(ff, "video"), a = streamOfInfo(ff, "audio");
    Probe p;
    ASSERT_EQ(KXCodec_InfoOpen(p.h, path.toUtf8().constData()), 1);
    // ffprobe gives seconds as decimal text. Rounding after the scaling matters, as plain
    // truncation could lose a microsecond to floating-point error.
    EXPECT_EQ(KXCodec_InfoGetDuration(p.h), uint64_t(std::llround(ff["format"].toObject()["duration"].toString().toDouble() * 1e6)));
    EXPECT_EQ(KXCodec_InfoGetVideoWidth(p.h), v["width"].toInt());
    EXPECT_EQ(KXCodec_InfoGetVideoHeight(p.h), v["height"].toInt());
    EXPECT_EQ(QString("%1:%2").arg(KXCodec_InfoGetVideoAspectRatioX(p.h)).arg(KXCodec_InfoGetVideoAspectRatioY(p.h)),
              v["display_aspect_ratio"].toString());
    EXPECT_EQ(QString("%1/%2").arg(KXCodec_InfoGetVideoFrameRateNum(p.h)).arg(KXCodec_InfoGetVideoFrameRateDen(p.h)),
              v["avg_frame_rate"].toString());
    EXPECT_EQ(KXCodec_InfoGetVideoCodec(p.h), 28);
    EXPECT_STREQ(KXCodec_InfoGetVideoCodecName(p.h), "h264");
    EXPECT_EQ(KXCodec_InfoGetAudioCodec(p.h), 86018);
    EXPECT_EQ(int(KXCodec_InfoGetAudioSampleRate(p.h)), a["sample_rate"].toString().toInt());
    EXPECT_EQ(int(KXCodec_InfoGetAudioChannels(p.h)), a["channels"].toInt());
    EXPECT_STREQ(KXCodec_InfoGetMetaData(p.h, "title"), "T");
    EXPECT_STREQ(KXCodec_InfoGetMetaData(p.h, "ffmpeg_format"), KXCodec_InfoGetFormatName(p.h));
    EXPECT_EQ(KXCodec_InfoGetMetaData(p.h, "artist"), nullptr);
    EXPECT_EQ(KXCodec_InfoGetMetaData(p.h, "cover_image"), nullptr);
    EXPECT_EQ(KXCodec_InfoGetProgrCount(p.h), 1);
    EXPECT_EQ(KXCodec_InfoHasVideo(p.h), 1);
    EXPECT_EQ(KXCodec_InfoCanSeek(p.h), 1);
    // Index -1 is a valid choice that switches audio off, while index 1 below is refused.
    EXPECT_EQ(KXCodec_InfoSetAudioIndex(p.h, -1), 1);
    EXPECT_EQ(KXCodec_InfoGetAudioCodec(p.h), 0) << "no audio selected";
    EXPECT_EQ(KXCodec_InfoSetAudioIndex(p.h, 1), 0);

    // Packet ends add up to the duration.
    int64_t videoEnd = 0;
    int packets = 0;
    // Audio was switched off above and has to be selected again before packets are read, since the
    // expected count includes audio packets.
    KXCodec_InfoSetAudioIndex(p.h, 0);
    while (KXCodecPacketHandle pk = KXCodec_InfoReadPacket(p.h)) {
        ++packets;
        // Takes the maximum because packets come in decoding order with streams interleaved, so
        // the last one read need not end last.
        videoEnd = std::max<int64_t>(videoEnd, KXCodec_PacketGetPts(pk) + KXCodec_PacketGetDuration(pk));
        KXCodec_PacketRelease(pk);
    }
    EXPECT_GT(packets, 75 + 100);
    EXPECT_NEAR(double(videoEnd), 3e6, 50000);
}

TEST(KxInfo, ChaptersAndCoverMatchTheFile) {
    KX_REQUIRE_FFMPEG();
    // Kept beside the cached media, so the clip made from it is cached too.
    const QByteArray chapters = ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1200\ntitle=One\n"
                                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=3000\ntitle=Two\n";
    const QString meta = zvtest::cachedFolder(chapters, [&](const QString& dir) {
        return zvtest::writeFile(dir + "/chapters.txt", chapters);
    }) + "/chapters.txt";
    const QString cover = make("cover.png", {"-f", "lavfi", "-i", "color=red:size=32x32", "-frames:v", "1"});
    // Input 0 supplies the sound and picture, input 1 only the chapters, and input 2 the cover.
    // The attached_pic mark is what makes the second video stream a cover instead of a track.
    const QString path = make("chapters.mp4", {"-i", kxtest::sampleMp4(), "-i", meta, "-i", cover, "-map", "0",
                                               "-map", "2", "-map_chapters", "1", "-c", "copy", "-c:v:1", "png",
                                               "-disposition:v:1", "attached_pic"});
    const QJsonArray ffChapters = kxtest::ffprobe(path)["chapters"].toArray();
    Probe p;
    ASSERT_EQ(KXCodec_InfoOpen(p.h, path.toUtf8().constData()), 1);
    // Must stop the test on a mismatch, because the loop uses the other side's count to index the
    // probe.
    ASSERT_EQ(KXCodec_InfoGetChapterCount(p.h), ffChapters.size());
    for (int i = 0; i < ffChapters.size(); ++i) {
        const QJsonObject c = ffChapters[i].toObject();
        EXPECT_EQ(KXCodec_InfoGetChapterStartTime(p.h, uint32_t(i)), uint64_t(std::llround(c["start_time"].toString().toDouble() * 1e6)));
        // Start plus duration must meet the listed end: the second chapter starts at 1200000 and
        // lasts 1800000, ending at 3000000 microseconds.
        EXPECT_EQ(KXCodec_InfoGetChapterStartTime(p.h, uint32_t(i)) + KXCodec_InfoGetChapterDuration(p.h, uint32_t(i)),
                  uint64_t(std::llround(c["end_time"].toString().toDouble() * 1e6)));
        EXPECT_EQ(QString(KXCodec_InfoGetChapterTitle(p.h, uint32_t(i))), c["tags"].toObject()["title"].toString());
    }
    EXPECT_EQ(KXCodec_InfoGetChapterTitle(p.h, 9), nullptr);
    EXPECT_EQ(KXCodec_InfoGetVideoCount(p.h), 1) << "the cover is not a video stream";

    // The cover is a picture record: data pointer first, then the size.
    auto* rec = reinterpret_cast<const KXCodecPicture>(const_cast<char*>(KXCodec_InfoGetMetaData(p.h, "cover_image")));
    ASSERT_NE(rec, nullptr);
    const QByteArray png = zvtest::readBytes(cover);
    struct Layout { const unsigned char* data; int32_t size; };
    const auto* raw = static_cast<const Layout*>(rec);
    ASSERT_EQ(raw->size, png.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->data), raw->size), png);
    EXPECT_EQ(KXCodec_PictureGetSize(rec), png.size());
}

TEST(KxInfo, ThumbnailsAreCompleteBmpBuffers) {
    KX_REQUIRE_FFMPEG();
    const QString path = kxtest::sampleMp4();
    // Copying the stream leaves the stored picture at 640 x 360 and adds only the rotation tag, so
    // an answer of 360 x 640 proves that the probe applied it.
    const QString r90 = make("r90.mp4", {"-i", path, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    // A width and height of 0 ask for the picture's own size; ew and eh are what must come back.
    struct Case { QString file; uint64_t at; uint32_t mode, w, h; int ew, eh; } cases[] = {
        {path, 0, 1, 0, 0, 640, 360},
        {path, 1500000, 0, 160, 90, 160, 90},
        {path, 9000000, 0, 0, 0, 640, 360},  // past the end: the last picture
        {r90, 0, 1, 0, 0, 360, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " at " + std::to_string(c.at));
        Probe p;
        ASSERT_EQ(KXCodec_InfoOpen(p.h, c.file.toUtf8().constData()), 1);
        unsigned char* bmp = KXCodec_InfoGetVideoImage(p.h, c.at, c.mode, c.w, c.h, 32);
        ASSERT_NE(bmp, nullptr);
        const uint32_t size = le32(bmp + 2);
        // At four bytes per pixel the rows need no padding, so 160 x 90 gives 54 + 57600 = 57654
        // bytes.
        EXPECT_EQ(size, 54u + 4u * c.ew * c.eh);
        EXPECT_EQ(KXCodec_ImageGetDataOffset(bmp), 54u);
        EXPECT_EQ(KXCodec_ImageGetWidth(bmp), c.ew);
        EXPECT_EQ(KXCodec_ImageGetHeight(bmp), c.eh);
        QImage img;
        // Qt's BMP reader serves as an independent check that the header and the pixel data fit
        // together.
        ASSERT_TRUE(img.loadFromData(bmp, int(size), "BMP"));
        EXPECT_EQ(img.size(), QSize(c.ew, c.eh));
        KXCodec_InfoFreeVideoImage(p.h, bmp);
    }

    // Pixels agree with ffmpeg's own decoding of the first picture (autorotated).
    for (const QString& file : {path, r90}) {
        Probe p;
        KXCodec_InfoOpen(p.h, file.toUtf8().constData());
        unsigned char* bmp = KXCodec_InfoGetVideoImage(p.h, 0, 1, 0, 0, 0);
        ASSERT_NE(bmp, nullptr);
        QImage ours;
        ours.loadFromData(bmp, int(le32(bmp + 2)), "BMP");
        KXCodec_InfoFreeVideoImage(p.h, bmp);
        const QString ref = kxtest::mediaDir() + "/" + QFileInfo(file).baseName() + "-ref.png";
        // The -y option overwrites a reference picture left by an earlier run, which would
        // otherwise stop ffmpeg.
        ASSERT_EQ(zvtest::run("ffmpeg", {"-v", "error", "-y", "-i", file, "-frames:v", "1", ref}).exitCode, 0);
        const QImage theirs(ref);
        ASSERT_EQ(ours.size(), theirs.size());
        int bad = 0;
        // Samples a sparse grid instead of every pixel: 10 rows by 16 columns for the 640 x 360
        // picture. Two of those 160 points may be off by more than 12 in a channel, which leaves
        // room for different rounding in the colour conversion.
        for (int y = 5; y < ours.height(); y += 37)
            for (int x = 5; x < ours.width(); x += 41) {
                const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 12 || std::abs(qGreen(a) - qGreen(b)) > 12 || std::abs(qBlue(a) - qBlue(b)) > 12) ++bad;
            }
        EXPECT_LE(bad, 2) << file.toStdString();
    }
}

TEST(KxInfo, ProbesEncipheredStreamsThatFfprobeCannotRead) {
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    const QString enc = dir.path() + "/enc.bin";
    // The tool is given the same number that the stream call below sets as its key, so this also
    // checks that both agree on the cipher.
    auto r = zvtest::run(zvtest::binDir() + "/kxtool", {"cipher", "--key", "4660", kxtest::sampleMp4(), enc});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Shows that the file is really unreadable without the key; otherwise the probe's success
    // below would prove nothing.
    EXPECT_NE(zvtest::run("ffprobe", {"-v", "error", enc}).exitCode, 0);
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(enc.toUtf8().constData(), 0);
    KXCodec_StreamSetCryptKey(s, 4660);
    Probe p;
    ASSERT_EQ(KXCodec_InfoOpenStream(p.h, s), 1);
    KXCodec_StreamRelease(s);  // the probe keeps its own reference
    EXPECT_EQ(KXCodec_InfoGetVideoWidth(p.h), 640);
    unsigned char* bmp = KXCodec_InfoGetVideoImage(p.h, 1000000, 1, 64, 36, 0);
    EXPECT_NE(bmp, nullptr);
    KXCodec_InfoFreeVideoImage(p.h, bmp);

    // Deciphering gives the original bytes back.
    const QString back = dir.path() + "/back.mp4";
    ASSERT_EQ(zvtest::run(zvtest::binDir() + "/kxtool", {"decipher", "--key", "4660", enc, back}).exitCode, 0);
    EXPECT_EQ(zvtest::run("cmp", {kxtest::sampleMp4(), back}).exitCode, 0);
    EXPECT_NE(zvtest::run("cmp", {"-s", kxtest::sampleMp4(), enc}).exitCode, 0);
}

TEST(KxInfo, BadSourcesAndAbortFailCleanly) {
    KX_REQUIRE_FFMPEG();
    QTemporaryDir dir;
    const QString junk = dir.path() + "/junk.mp4";
    zvtest::writeFile(junk, QByteArray(5000, 'x'));
    const QString truncated = dir.path() + "/cut.mp4";
    QByteArray head = zvtest::readBytes(kxtest::sampleMp4()).left(3000);
    zvtest::writeFile(truncated, head);
    Probe p;
    // One probe goes through all the bad sources in turn, so each failed open must leave it empty
    // and usable again. The last entry is a good file behind a "concat:" prefix, and it is refused
    // as well.
    for (const QString& bad : {QString("/nonexistent/file.mp4"), dir.path(), junk, QString("http://127.0.0.1/x.mp4"),
                               QString("concat:") + kxtest::sampleMp4()}) {
        EXPECT_EQ(KXCodec_InfoOpen(p.h, bad.toUtf8().constData()), 0) << bad.toStdString();
        EXPECT_EQ(KXCodec_InfoGetDuration(p.h), 0u);
        EXPECT_EQ(KXCodec_InfoGetVideoImage(p.h, 0, 1, 0, 0, 0), nullptr);
    }
    // A file cut after 3000 bytes may or may not open, and both outcomes are accepted. The image
    // is not checked either; the point is to get through the calls.
    if (KXCodec_InfoOpen(p.h, truncated.toUtf8().constData()) == 1) {
        unsigned char* bmp = KXCodec_InfoGetVideoImage(p.h, 0, 1, 0, 0, 0);
        KXCodec_InfoFreeVideoImage(p.h, bmp);
    }

    // The abort flag is a counter: one clear does not undo another raiser's request.
    const QByteArray good = kxtest::sampleMp4().toUtf8();
    // The count goes to 2, and one clear leaves 1, so the open still fails. The next clear reaches
    // 0 and the extra one stays there, since a count below zero would spoil later requests. It has
    // to end at 0, because the flag belongs to no single probe and would stop later opens too.
    KXCodec_UtilSetAbortOpen(1);
    KXCodec_UtilSetAbortOpen(1);
    EXPECT_EQ(KXCodec_InfoOpen(p.h, good.constData()), 0);
    KXCodec_UtilSetAbortOpen(0);
    EXPECT_EQ(KXCodec_InfoOpen(p.h, good.constData()), 0);
    KXCodec_UtilSetAbortOpen(0);
    KXCodec_UtilSetAbortOpen(0);  // never below zero
    EXPECT_EQ(KXCodec_InfoOpen(p.h, good.constData()), 1);
    KXCodec_InfoClose(p.h);
    EXPECT_EQ(KXCodec_InfoClose(p.h), 1) << "closing twice is safe";
}

TEST(KxTool, ProbePrintsTheEngineNumbers) {
    KX_REQUIRE_FFMPEG();
    auto r = zvtest::run(zvtest::binDir() + "/kxtool", {"probe", kxtest::sampleMp4()});
    ASSERT_EQ(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    for (const char* line : {"duration_us=3000000", "width=640", "height=360", "aspect=16:9", "video_codec=28",
                             "audio_codec=86018", "tag:title=T"})
        EXPECT_TRUE(out.contains(line)) << line << "\n" << r.out.constData();
    // A source that cannot be opened must show in the exit code, so scripts can rely on it.
    EXPECT_NE(zvtest::run(zvtest::binDir() + "/kxtool", {"probe", "/nonexistent"}).exitCode, 0);
}

TEST(KxInfo, ProgrammesRestrictTheStreams) {
    KX_REQUIRE_FFMPEG();
    // Each -program option assigns one output stream, so the file holds two programmes with one
    // video stream each, of different sizes to tell them apart.
    const QString ts = make("prog.ts", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25", "-f", "lavfi", "-i",
                                        "testsrc2=size=160x120:rate=25", "-t", "1", "-map", "0", "-map", "1", "-c:v", "mpeg2video",
                                        "-program", "title=First:st=0", "-program", "title=Second:st=1", "-f", "mpegts"});
    Probe p;
    ASSERT_EQ(KXCodec_InfoOpen(p.h, ts.toUtf8().constData()), 1);
    ASSERT_EQ(KXCodec_InfoGetProgrCount(p.h), 2);
    EXPECT_STREQ(KXCodec_InfoGetProgrName(p.h), "First");
    // The file has two video streams, but the count covers only the selected programme, which is
    // the first one after opening.
    EXPECT_EQ(KXCodec_InfoGetVideoCount(p.h), 1);
    EXPECT_EQ(KXCodec_InfoGetVideoWidth(p.h), 320);
    ASSERT_EQ(KXCodec_InfoSetProgrIndex(p.h, 1), 1);
    EXPECT_STREQ(KXCodec_InfoGetProgrName(p.h), "Second");
    EXPECT_EQ(KXCodec_InfoGetVideoWidth(p.h), 160);
    EXPECT_EQ(KXCodec_InfoGetVideoAspectRatioX(p.h), 4);
    // The refused index leaves the second programme selected, as the 160-pixel image below
    // confirms.
    EXPECT_EQ(KXCodec_InfoSetProgrIndex(p.h, 2), 0);
    // The stream starts late (a transport stream's offset): times are from the media start.
    unsigned char* bmp = KXCodec_InfoGetVideoImage(p.h, 500000, 0, 0, 0, 0);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(KXCodec_ImageGetWidth(bmp), 160);
    KXCodec_InfoFreeVideoImage(p.h, bmp);
    EXPECT_EQ(KXCodec_InfoGetVideoAttrA(p.h) > 1000000, true) << "the start time is reported";

    KXCodecPlayerHandle player = KXCodec_PlayerCreate(-3);
    ASSERT_EQ(KXCodec_PlayerOpenFile(player, ts.toUtf8().constData(), 0, 0, 0, 0), 1);
    // The programme is chosen after opening, and the captured picture must already come from the
    // new one.
    EXPECT_EQ(KXCodec_PlayerSetProgrIndex(player, 1), 1);
    unsigned char* snap = KXCodec_PlayerCaptureVideoImage(player, 0, 0, 0);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(KXCodec_ImageGetWidth(snap), 160) << "the player shows the second programme";
    KXCodec_PlayerFreeVideoImage(player, snap);
    KXCodec_PlayerRelease(player);
}
