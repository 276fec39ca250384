// Scrambled media files, real durations, the recognizer on a file and the
// engine's bound on running converters, against the real engine.
#include "KxTestMedia.h"
#include "QZVConverter.h"
#include "QZVMediaInterface.h"
#include "ZVAudioRecognizer.h"
#include "ZvTestSupport.h"
#include "kxcodec.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTest>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Used as bytes to scramble, as a file to probe and as the source of converter jobs. It is a
// shared cached file, so tests must only read it.
QString fiveSecondClip()
{
    return kxtest::media("s5.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                                    "sine=frequency=440", "-t", "5", "-c:v", "libx264", "-preset", "veryfast",
                                    "-c:a", "aac"});
}

// Collects the stream from its current position to the end. Zero and negative results both end the
// loop, so a read error looks like a shorter result and only the caller's comparison reveals it.
QByteArray readStream(KXCodecStreamHandle s)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const int64_t n = KXCodec_StreamRead(s, buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, int(n));
    }
    return all;
}

// A short write counts as failure, just as an error does.
bool writeStream(KXCodecStreamHandle s, const QByteArray& bytes)
{
    return KXCodec_StreamWrite(s, bytes.constData(), uint64_t(bytes.size())) == bytes.size();
}

class MediaFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MediaFiles, ScrambledFileRoundTripsAndProbes)
{
    const QByteArray original = zvtest::readBytes(fiveSecondClip());
    ASSERT_GT(original.size(), 1000);
    const QString out = path("clip.enc");
    // The key passed is 0 and a header is asked for. The key in use is then stored in the header,
    // which is why the reader below can pass 0 as well.
    KXCodecStreamHandle w = QZVMediaInterface::createCryptStream(out, 0, true);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(writeStream(w, original));
    // The stream is released before anything else opens the file, so the outside readers see it
    // complete.
    KXCodec_StreamRelease(w);

    // The header read from outside.
    const zvtest::RunResult header = zvtest::run(
        "python3", {"-c",
                    "import struct,sys\n"
                    "h=open(sys.argv[1],'rb').read(24)\n"
                    "m,v,c,k=struct.unpack('<8sIQI',h)\n"
                    "print(m.decode(),v,min(struct.pack('<I',k)))",
                    out});
    ASSERT_EQ(0, header.exitCode) << header.err.constData();
    const QList<QByteArray> fields = header.out.trimmed().split(' ');
    ASSERT_EQ(3, fields.size());
    EXPECT_EQ("ENCPFILE", fields[0]);
    EXPECT_EQ("1", fields[1]);
    EXPECT_GE(fields[2].toInt(), 10) << "every key byte is at least 10";
    EXPECT_NE(original, zvtest::readBytes(out).mid(24)) << "the payload is scrambled";

    KXCodecStreamHandle r = QZVMediaInterface::createDecryptStream(out, 0);
    ASSERT_NE(nullptr, r);
    const QByteArray back = readStream(r);
    KXCodec_StreamRelease(r);
    ASSERT_TRUE(zvtest::writeFile(path("back.mp4"), back));
    // cmp ends with 0 only when both files are identical byte for byte.
    EXPECT_EQ(0, zvtest::run("cmp", {fiveSecondClip(), path("back.mp4")}).exitCode);

    // A probe on the stream sees the length ffprobe gives for the original.
    r = QZVMediaInterface::createDecryptStream(out, 0);
    KXCodecInfoHandle probe = KXCodec_InfoCreate(-1);
    ASSERT_EQ(1, KXCodec_InfoOpenStream(probe, r));
    const double seconds = kxtest::ffprobe(fiveSecondClip()).value("format").toObject().value("duration").toString().toDouble();
    // The engine gives microseconds and ffprobe seconds, hence the division.
    EXPECT_NEAR(seconds, KXCodec_InfoGetDuration(probe) / 1e6, 0.001);
    // The probe reads from the stream, so it is closed and released before the stream.
    KXCodec_InfoClose(probe);
    KXCodec_InfoRelease(probe);
    KXCodec_StreamRelease(r);
    EXPECT_GT(QZVMediaInterface::getMediaRealDuration(out.toUtf8().constData(), 0), 4900000);
}

TEST_F(MediaFiles, HeadersKeysAndShortFiles)
{
    // A newer version with our check value is not read at all.
    QByteArray header("ENCPFILE", 8);
    // The header is put together field by field, because a plain struct would get padding before
    // the 64-bit check value and no longer be 24 bytes long.
    const uint32_t version = 2, key = 0x0A0B0C0D;
    const uint64_t check = QZVMediaInterface::CheckValue;
    header.append(reinterpret_cast<const char*>(&version), 4);
    header.append(reinterpret_cast<const char*>(&check), 8);
    header.append(reinterpret_cast<const char*>(&key), 4);
    // The 100 bytes after the header keep the file from counting as too short, so the refusal
    // comes from version 2; the test above reads version 1.
    ASSERT_TRUE(zvtest::writeFile(path("v2.enc"), header + QByteArray(100, 'x')));
    EXPECT_EQ(nullptr, QZVMediaInterface::createDecryptStream(path("v2.enc"), 0));

    // Shorter than a header: plain bytes from the start.
    ASSERT_TRUE(zvtest::writeFile(path("short"), "ENCPFILE123"));
    // The text has the right signature but is 11 bytes long, less than the 24 of a header, so it
    // has to come back unchanged, signature included.
    KXCodecStreamHandle s = QZVMediaInterface::createDecryptStream(path("short"), 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(QByteArray("ENCPFILE123"), readStream(s));
    KXCodec_StreamRelease(s);

    // A key without a header.
    const QByteArray payload = zvtest::readBytes(fiveSecondClip()).left(5000);
    // With false no header is written, so nothing in the file tells the key and the reader must be
    // given the same one.
    s = QZVMediaInterface::createCryptStream(path("keyed"), 0x51525354, false);
    ASSERT_TRUE(writeStream(s, payload));
    KXCodec_StreamRelease(s);
    EXPECT_NE(payload, zvtest::readBytes(path("keyed")));
    s = QZVMediaInterface::createDecryptStream(path("keyed"), 0x51525354);
    EXPECT_EQ(payload, readStream(s));
    KXCodec_StreamRelease(s);

    // Made-up keys never have a byte below 10.
    for (int i = 0; i < 200; ++i) {
        // Keys differ from call to call, so 200 draws are checked, each byte by byte. For example,
        // 0x0A0B0C0D splits into 13, 12, 11 and 10, which would just pass.
        const uint32_t k = QZVMediaInterface::makeHeaderKey();
        for (int b = 0; b < 4; ++b)
            ASSERT_GE((k >> (8 * b)) & 0xFF, 10u);
    }
}

TEST_F(MediaFiles, StillPictureHasNoDuration)
{
    const QString png =
        kxtest::media("still.png", {"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1"});
    // A still picture and a missing file both give 0, so a caller cannot tell the two apart by the
    // duration.
    EXPECT_EQ(0, QZVMediaInterface::getMediaRealDuration(png.toUtf8().constData(), 0));
    EXPECT_EQ(0, QZVMediaInterface::getMediaRealDuration(path("missing.mp4").toUtf8().constData(), 0));
}

TEST_F(MediaFiles, RecognizerGivesAFilesOwnTitle)
{
    const QString mp3 = kxtest::media("tagged.mp3", {"-f", "lavfi", "-i", "sine=frequency=440", "-t", "1",
                                                      "-metadata", "title=Known Song", "-metadata", "artist=Band",
                                                      "-c:a", "libmp3lame"});
    ZVAudioRecognizer recognizer;
    recognizer.CreateAudioRecognizerFromFilepath(mp3);
    // The result is ready only once the recognizer reports completion. The macro keeps handling
    // events while it waits, and the tags are read after that.
    QTRY_VERIFY_WITH_TIMEOUT(recognizer.GetRecognizerCompleted(), 20000);
    const RecognizerTagInfo tags = recognizer.GetAudioTagInfo();
    EXPECT_EQ("Known Song", tags.title);
    EXPECT_EQ("Band", tags.artist);
}

TEST_F(MediaFiles, ConverterLimitMakesASecondStartWait)
{
    const QString src = fiveSecondClip();
    // Opens a job without starting it. The config is released as soon as the converter is open, so
    // it is not needed for the start. EXPECT is used because ASSERT cannot leave a function that
    // returns a value.
    auto openJob = [&](const QString& out) {
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoSize(cfg, 320, 240);
        KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
        EXPECT_EQ(1, KXCodec_ConverterOpenFile(c, src.toUtf8().constData(), out.toUtf8().constData(), "mp4", cfg));
        KXCodec_ConfigRelease(cfg);
        return c;
    };
    // Polls for at most 600 times 100 ms, one minute. A stopped job ends the wait too, but only a
    // completed one gives true.
    auto waitDone = [](KXCodecConverterHandle c) {
        for (int i = 0; i < 600 && !KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return KXCodec_ConverterIsCompleted(c) == 1;
    };

    // This is a static call with no converter object, and it bounds the engine jobs started below
    // directly through KXCodec. It holds until setAllFinishRestore.
    QZVConverter::setStartConvertMaxInfo(1920, 1080, 64, false);  // the job size allows one
    KXCodecConverterHandle first = openJob(path("a.mp4"));
    KXCodecConverterHandle second = openJob(path("b.mp4"));
    ASSERT_EQ(1, KXCodec_ConverterStart(first));
    // -1 means the second start has not returned yet, which differs from both answers of the
    // completion call.
    std::atomic<int> firstDoneWhenSecondStarted {-1};
    std::thread starter([&] {
        EXPECT_EQ(1, KXCodec_ConverterStart(second));
        // Completion of the first job is read as soon as the second start returns. A 1 shows that
        // the start blocked until the first job was done; a start that did not wait would normally
        // find 0.
        firstDoneWhenSecondStarted = KXCodec_ConverterIsCompleted(first);
    });
    starter.join();
    EXPECT_EQ(1, firstDoneWhenSecondStarted.load()) << "the second job waited for the first";
    EXPECT_TRUE(waitDone(second));
    for (KXCodecConverterHandle c : {first, second}) {
        KXCodec_ConverterClose(c);
        KXCodec_ConverterRelease(c);
    }
    // Both files must have the full 5 s, so waiting cut neither job short.
    for (const char* name : {"a.mp4", "b.mp4"})
        EXPECT_NEAR(5.0, kxtest::ffprobe(path(name)).value("format").toObject().value("duration").toString().toDouble(),
                    0.1)
            << name;

    // Without a bound both run at once.
    QZVConverter::setAllFinishRestore();
    first = openJob(path("c.mp4"));
    second = openJob(path("d.mp4"));
    ASSERT_EQ(1, KXCodec_ConverterStart(first));
    ASSERT_EQ(1, KXCodec_ConverterStart(second));
    // This relies on the five second clip still being converted when the second start returns.
    EXPECT_EQ(0, KXCodec_ConverterIsCompleted(first)) << "the second start did not wait";
    EXPECT_TRUE(waitDone(first));
    EXPECT_TRUE(waitDone(second));
    for (KXCodecConverterHandle c : {first, second}) {
        KXCodec_ConverterClose(c);
        KXCodec_ConverterRelease(c);
    }
}

TEST_F(MediaFiles, PicturesOfFilesFitTheirBox)
{
    // A 320x240 clip in a 160x160 box keeps its shape; frame-only takes the engine's own size.
    QImage* fitted = QZVMediaInterface::getMediaImage(fiveSecondClip().toUtf8().constData(), false, 160, 160, 0.5, 0);
    ASSERT_NE(nullptr, fitted);
    // The scale is the smaller of 160/320 and 160/240, which is 0.5, so 320x240 becomes 160x120
    // and the box is not filled in height.
    EXPECT_EQ(QSize(160, 120), fitted->size());
    EXPECT_EQ(QImage::Format_ARGB32, fitted->format());
    // The caller owns the returned picture and has to delete it.
    delete fitted;
    QImage* own = QZVMediaInterface::getMediaImage(fiveSecondClip().toUtf8().constData(), true, 160, 160, 0, 0);
    ASSERT_NE(nullptr, own);
    // With frame-only set, the 160x160 box has no effect and the clip's own size comes back.
    EXPECT_EQ(QSize(320, 240), own->size());
    delete own;
    EXPECT_EQ(nullptr, QZVMediaInterface::getMediaImage(path("missing.mp4").toUtf8().constData(), false, 10, 10, 0, 0));
}

TEST_F(MediaFiles, PicturesAreUpright)
{
    QImage still(64, 64, QImage::Format_RGB32);
    still.fill(Qt::blue);
    // Only the top 16 of 64 rows turn red, so the picture is not symmetric and a flip can be seen.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            still.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(still.save(path("top.png")));
    QImage* image = QZVMediaInterface::getMediaImage(path("top.png").toUtf8().constData(), true, 0, 0, 0, 0);
    ASSERT_NE(nullptr, image);
    // Row 4 lies in the red band and row 60 in the blue part. A picture turned upside down would
    // swap the two and fail both checks.
    EXPECT_GT(qRed(image->pixel(32, 4)), 200);
    EXPECT_GT(qBlue(image->pixel(32, 60)), 200);
    delete image;
}
