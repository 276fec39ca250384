// A real export of an edited item through the edit convert controller and its
// converter, checked from outside with ffprobe and a frame extracted by ffmpeg.
#include "KxTestMedia.h"
#include "QBaseVEMediaSetting.h"
#include "QDQConvertController.h"
#include "QueuedLog.h"
#include "ZvTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The picture is plain blue, so red at the centre of the export can only come from the watermark.
// The figures given in SetUp must follow this clip.
QString blueClip()
{
    return kxtest::media("blue720.mp4", {"-f", "lavfi", "-i", "color=c=blue:size=1280x720:rate=25", "-f", "lavfi",
                                         "-i", "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v", "libx264",
                                         "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// The music lasts 3 s, longer than the exported second, so the length check also shows that it
// does not stretch the result.
QString musicFile()
{
    return kxtest::media("music3.wav", {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100", "-t", "3"});
}

// Gives all streams of one kind, video or audio, in ffprobe's order, so a test can check how many
// there are as well as their fields.
QList<QJsonObject> streamsOf(const QString& path, const QString& type)
{
    QList<QJsonObject> list;
    for (const QJsonValue& s : kxtest::ffprobe(path).value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            list << s.toObject();
    return list;
}

class EditExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KX_REQUIRE_FFMPEG();
        ASSERT_TRUE(m_dir.isValid());
        // The source is described by hand and not probed, so size, rate and length have to match
        // blueClip. The duration is in microseconds.
        QDQSrcVideoInfo src;
        src.strFormat = "mp4";
        src.strSuffix = "mp4";
        src.nWidth = 1280;
        src.nHeight = 720;
        src.nAspectX = 16;
        src.nAspectY = 9;
        src.nFrameRateNum = 25;
        src.nFrameRateDen = 1;
        src.nVideoCodecID = 28;
        src.nAudioCodecID = 86018;
        src.nVideoBitrate = 2000000;
        src.nAudioBitrate = 128000;
        src.nChannels = 1;
        src.nSampleRate = 44100;
        src.nDuration = 2000000;
        src.nAudioStreamCount = 1;
        m_setting.setSourceVideoFormat(src);

        // This is a reference into the setting, so the edits below go straight into what the
        // export later reads.
        QBaseVEMediaInfo& r = *m_setting.videoMediaInfo(false);
        r.strFilePath = blueClip();
        r.crop.nAspectChoice = 4;
        r.crop.nFitMode = 2;
        // The speed is a percentage: 200 plays twice as fast, and the 2 s clip becomes 1 s.
        r.speed.nSpeed = 200;
        audioBgItemInfo music;
        music.strPath = musicFile();
        r.audio.musics.append(music);
        QVETextWatermarkInfo& mark = r.watermark.textImage.text;
        mark.strText = QString(QChar(0x2588));  // a full block: a solid patch of the text colour
        mark.strFont = "DejaVu Sans";
        mark.nFontSize = 160;
        // The colour is packed as alpha, red, green, blue: opaque red. The value is too large for
        // a signed int, hence the cast.
        mark.nColor = int(0xFFFF0000u);
        mark.nAlignment = 32;  // centre of the frame
    }

    // Runs the job and gives its final state.
    void exportTo(const QString& out, int& state)
    {
        auto* controller = new QDQConvertController;
        // The controller is given the address of the fixture's setting, which outlives the job.
        EXPECT_TRUE(controller->setVEMediaSetting(&m_setting));
        controller->converterInfo()->destPath = out;
        state = -1;
        {
            // The inner scope ends the converter before the controller it works on is released.
            QZVVEConverter converter;
            QueuedIntLog states(&converter, &QZVConverter::emitConvertState);
            EXPECT_TRUE(converter.startConvert(controller));
            const auto done = [&] {
                const QList<int>& v = states.values;
                return !v.isEmpty() && (v.last() == 3 || v.last() == 4 || v.last() == 6);
            };
            QTRY_VERIFY_WITH_TIMEOUT(done(), 120000);
            state = states.values.last();
        }
        controller->release();
    }

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    QTemporaryDir m_dir;
    QBaseVEMediaSetting m_setting;
};

} // namespace

TEST_F(EditExport, CroppedFastWatermarkedWithMusic)
{
    QDQFormatInfo out;
    out.strFormat = "mp4";
    out.strSuffix = "mp4";
    out.nAutoFlags = -1;  // every parameter from the source
    m_setting.setOutputVideoFormat(out);
    int state = -1;
    exportTo(path("out.mp4"), state);
    ASSERT_EQ(4, state);

    const QList<QJsonObject> video = streamsOf(path("out.mp4"), "video");
    ASSERT_EQ(1, video.size());
    EXPECT_EQ(1280, video[0].value("width").toInt());
    EXPECT_EQ(720, video[0].value("height").toInt());
    // The clip's own sound and the added music come out as one stream, not two.
    EXPECT_EQ(1, streamsOf(path("out.mp4"), "audio").size());
    const double duration = kxtest::ffprobe(path("out.mp4")).value("format").toObject().value("duration").toString().toDouble();
    // 2 s at 200 percent is 1.0 s; the margin is one frame at 25 frames a second plus 1 ms.
    EXPECT_NEAR(1.0, duration, 0.04 + 0.001) << "half the source's 2 s";

    QProcess ffmpeg;
    // The frame is taken at 0.5 s, the middle of the one second output.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-ss", "0.5", "-i", path("out.mp4"), "-frames:v", "1",
                            path("frame.png")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    QImage frame(path("frame.png"));
    ASSERT_FALSE(frame.isNull());
    // The pixel positions below mean centre and corner only in a frame of this size, so a wrong
    // size ends the test first.
    ASSERT_EQ(QSize(1280, 720), frame.size());
    const QColor centre = frame.pixelColor(640, 360);
    // H.264 is lossy and stores colour at reduced resolution, so the colours are checked with wide
    // limits, not exact values.
    EXPECT_GT(centre.red(), 200) << "the watermark at the centre";
    EXPECT_LT(centre.green(), 60);
    EXPECT_LT(centre.blue(), 60);
    const QColor corner = frame.pixelColor(40, 40);
    EXPECT_GT(corner.blue(), 200) << "the video elsewhere";
    EXPECT_LT(corner.red(), 60);
}

TEST_F(EditExport, ProResHighQuality)
{
    QDQFormatInfo out;
    out.strFormat = "mov";
    out.strSuffix = "mov";
    out.strVideoEncoder = "PRHQ";
    // Clearing the lowest bit of -1 leaves all the others set, so only the codec is taken from
    // this format and PRHQ takes effect. The edits from SetUp apply to this job too.
    out.nAutoFlags = -1 & ~0x01;  // the codec from the format, the rest from the source
    m_setting.setOutputVideoFormat(out);
    int state = -1;
    exportTo(path("out.mov"), state);
    ASSERT_EQ(4, state);
    const QList<QJsonObject> video = streamsOf(path("out.mov"), "video");
    ASSERT_EQ(1, video.size());
    EXPECT_EQ("prores", video[0].value("codec_name").toString());
    EXPECT_EQ("HQ", video[0].value("profile").toString());
}
