// Encoder parameters of a recording and the configuration calls made from them,
// checked through the recording fake engine.
#include "CAVEncodeParam.h"
#include "QConverterSetting.h"
#include "KXCodecFake.h"
#include "QProjectSetting.h"
#include "QRecordCameraObject.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

// Writes the camera object's current settings directly, so a test can give it a picture size and
// frame rate with no camera running.
class QRecordCameraObjectAccess
{
public:
    static void setSettings(QRecordCameraObject* o, QSize size, int rate)
    {
        o->m_curSettings.SetResolution(size);
        o->m_curSettings.SetFrameRate(rate);
    }
};

namespace {

// Tests change `attrs` or `settings` first and only then build the parameters, because
// getEncodeParam reads both through the global pointers that SetUp installs.
class EncodeParamTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        // The project setting owns the object from here on, so the fixture keeps only a borrowed
        // pointer and must not delete it.
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->q_record.szRec = QSize(1280, 720);
        attrs.strFormat = "MP4";
        attrs.nVideoCodecID = 28;
        attrs.nAudioCodecID = 86018;
        // With -1 no quality call is made and the bit rate governs; 0 already counts as a quality,
        // as the sound-only test shows.
        attrs.nQuality = -1;
        attrs.nVideoBitrate = 2000000;
        attrs.nChannels = 2;
        attrs.nSampleRate = 44100;
        attrs.nAudioBitrate = 128000;
        attrs.nFrameRateDen = 1;
        // This static points into the fixture itself, so TearDown has to clear it before `attrs`
        // goes away.
        QConverterSetting::m_attributeSetting = &attrs;
    }
    void TearDown() override
    {
        QConverterSetting::m_attributeSetting = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);  // deletes the settings
        TempHomeTest::TearDown();
    }
    // Runs both operations on the fake engine and returns the configuration calls.
    std::vector<std::string> configure(QRecordObject& rec, CAVEncodeParam& p)
    {
        // The parameters are filled first, then replayed onto a configuration. The fake has to
        // exist before ConfigCreate to see the whole life of the configuration, and the release
        // has to come before expectAllReleased, which would otherwise report it as leaked.
        rec.getEncodeParam(&p);
        kxfake::FakeEngine fake;
        void* cfg = KXCodec_ConfigCreate();
        rec.SetConvertConfig(cfg, &p);
        KXCodec_ConfigRelease(cfg);
        auto calls = fake.calls({"Config", "Stream"});
        EXPECT_TRUE(fake.expectAllReleased());
        return calls;
    }
    // Compares whole lines, arguments included, so a call with one different number does not
    // match.
    static bool has(const std::vector<std::string>& calls, const std::string& line)
    {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    QProjectSetting* settings = nullptr;
    AttributeSetting attrs;
};

} // namespace

TEST_F(EncodeParamTest, ScreenRecordingUsesTheRecordSizeAndTheBitRate)
{
    QRecordObject rec;
    CAVEncodeParam p;
    // Set before the parameters are filled, to show that getEncodeParam leaves the text watermark
    // alone.
    p.textWatermark.text = "kept";
    const auto calls = configure(rec, p);
    EXPECT_STREQ(p.pFormatName, "mp4");
    EXPECT_EQ(p.VideoParam.nWith, 1280u);
    EXPECT_EQ(p.VideoParam.nHeight, 720u);
    EXPECT_EQ(p.textWatermark.text, "kept");
    EXPECT_TRUE(has(calls, "ConfigSetVideoCodec(cfg#1, 28)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoEncodeOption(cfg#1, 2)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoProfile(cfg#1, 66)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoSize(cfg#1, 1280, 720)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoBitrate(cfg#1, 2000000)"));
    EXPECT_TRUE(has(calls, "ConfigSetWatermarkCount(cfg#1, 2)"));
    // Searches for the bare call name, so a quality call with any argument fails the test.
    for (const auto& c : calls)
        EXPECT_EQ(c.find("ConfigSetVideoQuality"), std::string::npos) << c;
}

TEST_F(EncodeParamTest, SoundOnlyAttributesGiveNoPictureAndAZeroSize)
{
    // The fixture still names codec 28 and a 1280x720 record size; this flag alone must turn them
    // into codec -1 and size 0x0.
    attrs.bOnlyAudio = true;
    attrs.nQuality = 0;
    QRecordObject rec;
    CAVEncodeParam p;
    const auto calls = configure(rec, p);
    EXPECT_TRUE(has(calls, "ConfigSetVideoCodec(cfg#1, -1)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoSize(cfg#1, 0, 0)"));
    EXPECT_TRUE(has(calls, "ConfigSetVideoQuality(cfg#1, 0)"));
}

TEST_F(EncodeParamTest, PcmDepthSwapsTheCodecAndSampleFormat)
{
    struct Case { uint32_t depth; int32_t codec; int format; };
    // Depths 8, 24 and 32 each replace codec 65536 with another one, while 16 keeps it. The
    // unlisted depth 20 also keeps 65536, yet takes sample format 2 like the larger depths.
    for (const Case c : {Case{8, 65541, 1}, Case{16, 65536, 1}, Case{24, 65548, 2}, Case{32, 65544, 2}, Case{20, 65536, 2}}) {
        attrs.nAudioCodecID = 65536;
        attrs.nBitsPerSample = c.depth;
        QRecordObject rec;
        CAVEncodeParam p;
        const auto calls = configure(rec, p);
        std::vector<std::string> audio;
        for (const auto& line : calls)
            if (line.rfind("ConfigSetAudioCodec", 0) == 0 || line.rfind("ConfigSetAudioSampleFormat", 0) == 0)
                audio.push_back(line);
        // Guards the index below: with fewer than two entries, size() - 2 would wrap round.
        ASSERT_GE(audio.size(), 2u) << c.depth;
        EXPECT_EQ(audio[audio.size() - 2], "ConfigSetAudioCodec(cfg#1, " + std::to_string(c.codec) + ")") << c.depth;
        EXPECT_EQ(audio.back(), "ConfigSetAudioSampleFormat(cfg#1, " + std::to_string(c.format) + ")") << c.depth;
    }
}

TEST_F(EncodeParamTest, VorbisRateIsCappedOnlyAboveTheLimit)
{
    struct Case { const char* encoder; uint32_t hz, rate, want; };
    // At 22050 Hz a rate of 192000 comes down to 160000, while 96000 passes unchanged. At 44100 Hz
    // 192000 stays, and so it does for "ogg", since the encoder name is matched with its case.
    for (const Case c : {Case{"OGG", 22050, 96000, 96000}, Case{"OGG", 22050, 192000, 160000},
                         Case{"OGG", 44100, 192000, 192000}, Case{"ogg", 22050, 192000, 192000}}) {
        attrs.strAudioEncoder = c.encoder;
        attrs.nSampleRate = c.hz;
        attrs.nAudioBitrate = c.rate;
        QRecordObject rec;
        CAVEncodeParam p;
        rec.getEncodeParam(&p);
        EXPECT_EQ(p.AudioParam.nBitRate, c.want) << c.encoder << " " << c.hz << " " << c.rate;
    }
}

TEST_F(EncodeParamTest, CameraModeUsesTheCameraAndMasksACircularPicture)
{
    attrs.nQuality = 80;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Camera);
    // The video size and rate come from the camera object, but the circle mask takes its size from
    // q_camera.curSettings, so both are set.
    QRecordCameraObjectAccess::setSettings(rec.GetCameraRecordObj(), QSize(640, 480), 30);
    settings->q_camera.eShape = CameraSetting::Shape_Circle;
    settings->q_camera.curSettings.SetResolution(QSize(640, 480));
    CAVEncodeParam p;
    auto calls = configure(rec, p);
    EXPECT_TRUE(has(calls, "ConfigSetVideoSize(cfg#1, 640, 480)"));
    EXPECT_TRUE(has(calls, "ConfigSetFrameRate(cfg#1, 30, 1)"));
    EXPECT_TRUE(has(calls, "ConfigSetWatermarkIndex(cfg#1, 0)"));
    EXPECT_TRUE(has(calls, "ConfigSetWatermarkImageSize(cfg#1, 1, 1)"));

    // A rectangle, or a circle without a valid camera size: the slot stays empty.
    for (auto shape : {CameraSetting::Shape_Rectangle, CameraSetting::Shape_Circle}) {
        settings->q_camera.eShape = shape;
        settings->q_camera.curSettings.SetResolution(shape == CameraSetting::Shape_Circle ? QSize(-1, -1) : QSize(640, 480));
        // `rec` and `p` still carry the circle of the run before, so this also checks that an old
        // mask is dropped when the parameters are filled again.
        calls = configure(rec, p);
        for (const auto& c : calls)
            EXPECT_EQ(c.find("ConfigSetWatermarkImage"), std::string::npos) << c;
    }
}

TEST_F(EncodeParamTest, CameraWithoutARunningCameraFallsBackToZero)
{
    // The denominator comes from the attributes, so it survives although the camera gives no size
    // or rate.
    attrs.nFrameRateDen = 1001;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Camera);
    CAVEncodeParam p;
    rec.getEncodeParam(&p);
    EXPECT_EQ(p.VideoParam.nWith, 0u);
    EXPECT_EQ(p.VideoParam.nHeight, 0u);
    EXPECT_EQ(p.VideoParam.nFrameRate_fps, 0u);
    EXPECT_EQ(p.VideoParam.nFrameRate_scale, 1001u);
}

TEST(CircleMask, LeavesACentredCircleOpen)
{
    // One side of zero is enough to give no mask.
    EXPECT_TRUE(QRecordObject::circleMaskPng(0, 480).isEmpty());
    EXPECT_TRUE(QRecordObject::circleMaskPng(-1, -1).isEmpty());
    // The circle's diameter is the shorter side: here 100, centred at (100, 50), so it spans x
    // from 50 to 150. The point (55, 3) lies inside that square but about 65 from the centre,
    // beyond the radius of 50.
    QImage wide = QImage::fromData(QRecordObject::circleMaskPng(200, 100), "PNG");
    ASSERT_EQ(wide.size(), QSize(200, 100));
    EXPECT_EQ(qAlpha(wide.pixel(100, 50)), 0);    // centre open
    EXPECT_EQ(qAlpha(wide.pixel(10, 50)), 255);   // beside the circle
    EXPECT_EQ(qAlpha(wide.pixel(55, 3)), 255);    // corner of its square
    EXPECT_EQ(qGray(wide.pixel(10, 50)), 0);
    // A square picture: the circle touches all four edges.
    QImage square = QImage::fromData(QRecordObject::circleMaskPng(100, 100), "PNG");
    // Pixels on the rim may be only partly covered, so anything short of full opacity passes.
    for (QPoint edge : {QPoint(50, 0), QPoint(0, 50), QPoint(99, 50), QPoint(50, 99)})
        EXPECT_LT(qAlpha(square.pixel(edge)), 255) << edge.x() << "," << edge.y();
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 255);
}

TEST(CAVEncodeParamRecord, DefaultsAndCopies)
{
    CAVEncodeParam a;
    EXPECT_EQ(a.pFormatName, nullptr);
    EXPECT_EQ(a.nPadMode, 1u);
    EXPECT_EQ(a.nPadColor, 0xFF000000u);
    EXPECT_EQ(a.nImageWatermarkAlpha, 255u);
    EXPECT_TRUE(a.bTagsOnly);
    EXPECT_EQ(a.textWatermark.outlineSize, 800);
    a.setFormatName("mkv");
    CAVEncodeParam b(a);
    // Compares addresses, not text: the copy must hold a buffer of its own.
    ASSERT_NE(b.pFormatName, a.pFormatName);
    EXPECT_STREQ(b.pFormatName, "mkv");
    // Self-assignment must not lose the name by freeing the buffer it is about to copy.
    b = b;
    EXPECT_STREQ(b.pFormatName, "mkv");
}
