// Output attributes holder and the preset-text parsers.
#include "QConverterSetting.h"

#include "QProjectConfig.h"
#include "ZvTestSupport.h"

#include <QDir>

// The two sides are read separately and one that is missing or unreadable becomes 0: "*720" gives
// 0 and 720. In "1*2*3" all that follows the first star must be one number, so the height is 0.
// Blanks around a number do no harm.
TEST(PresetTexts, Resolution)
{
    struct Case
    {
        const char* text;
        unsigned w, h;
    } cases[] = {
        {"1920*1080", 1920, 1080}, {"1280*720", 1280, 720}, {"*720", 0, 720}, {"1280*", 1280, 0},
        {"1280x720", 0, 0},        {"Original", 0, 0},      {"1*2*3", 1, 0}, {" 640 * 480 ", 640, 480},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        // Starting at 99 shows that the parser writes 0 for text it cannot read and does not leave
        // the old value standing.
        unsigned w = 99, h = 99;
        QConverterSetting::analysisResolution(text, w, h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
        // The caller's text must come back unchanged, although blanks are skipped while reading
        // it.
        EXPECT_EQ(text, QString(c.text));
    }
}

TEST(PresetTexts, RatesQualityAndBitRates)
{
    struct FrameCase
    {
        const char* text;
        double fps;
    } frames[] = {{"29.97fps", 29.97}, {"30 fps", 30}, {"23.976 fps", 23.976}, {"fps", 0}, {"Auto", 0}};
    for (const FrameCase& c : frames) {
        QString text = c.text;
        double fps = -1;
        QConverterSetting::analysisFrameRate(text, fps);
        EXPECT_DOUBLE_EQ(fps, c.fps) << c.text;
    }

    struct UCase
    {
        const char* text;
        unsigned value;
    };
    // The percent sign is required: a bare "70" counts as unreadable and gives 0.
    const UCase quality[] = {{"70 %", 70}, {"70%", 70}, {"70", 0}, {"high%", 0}};
    for (const UCase& c : quality) {
        QString text = c.text;
        unsigned q = 99;
        QConverterSetting::analysisQuality(text, q);
        EXPECT_EQ(q, c.value) << c.text;
    }
    // The number must be whole and followed by its unit, so "1.5k" and a bare "128" both give 0.
    const UCase bitRates[] = {{"128k", 128}, {"128kbps", 128}, {"96 kbps", 96}, {"1.5k", 0}, {"128", 0}};
    for (const UCase& c : bitRates) {
        QString text = c.text;
        unsigned kbps = 99;
        QConverterSetting::analysisBitRate(text, kbps);
        EXPECT_EQ(kbps, c.value) << c.text;
    }
    // "Hz" and "HZ" are accepted but "hz" is not. In "48kHz" the part before the unit is no
    // number, so the result is 0.
    const UCase samples[] = {{"44100Hz", 44100}, {"48000 HZ", 48000}, {"44100 hz", 0}, {"48kHz", 0}};
    for (const UCase& c : samples) {
        QString text = c.text;
        unsigned hz = 99;
        QConverterSetting::analysisSample(text, hz);
        EXPECT_EQ(hz, c.value) << c.text;
    }
}

TEST(PresetTexts, SettingsLiveUntilReleased)
{
    // The settings are static and outlast a single test, so they are released first to make the
    // null check below independent of test order.
    QConverterSetting::releaseSetting();
    // With false only the audio pair is created; the call without an argument further down adds
    // the video pair.
    QConverterSetting::InitSetting(false);
    EXPECT_EQ(QConverterSetting::m_videoSetting, nullptr);
    ASSERT_NE(QConverterSetting::m_audioSetting, nullptr);
    EXPECT_NE(QConverterSetting::m_audioFormat, nullptr);

    QConverterSetting::InitSetting();
    AttributeSetting* video = QConverterSetting::m_videoSetting;
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(video->bOnlyAudio);
    EXPECT_EQ(video->nWidth, 0u);
    EXPECT_TRUE(video->strFormat.isEmpty());
    video->strSuffix = "mp4";
    // A repeated call keeps objects that already exist, so the pointer and the suffix stored in it
    // are unchanged.
    QConverterSetting::InitSetting();
    EXPECT_EQ(QConverterSetting::m_videoSetting, video);
    EXPECT_EQ(QConverterSetting::m_videoSetting->strSuffix, "mp4");

    AttributeSetting* audio = QConverterSetting::m_audioSetting;
    // True releases the video pair only and the audio object stays the same. Without an argument
    // audio is released as well, and the pointers are set back to null.
    QConverterSetting::releaseSetting(true);
    EXPECT_EQ(QConverterSetting::m_videoSetting, nullptr);
    EXPECT_EQ(QConverterSetting::m_videoFormat, nullptr);
    EXPECT_EQ(QConverterSetting::m_audioSetting, audio);
    QConverterSetting::releaseSetting();
    EXPECT_EQ(QConverterSetting::m_audioSetting, nullptr);
}

// TEST_F takes the suite name from its fixture class, so this empty class names the suite while
// the setup comes from the base.
class DefaultQuality : public zvtest::TempHomeTest
{
};

TEST_F(DefaultQuality, StoredQualityLevels)
{
    // A missing settings file gives high quality.
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("4000"), HighQuality);

    // The file is written after a first lookup without it, so the lookups below also show that its
    // absence is not remembered.
    const QString file = QZVProjectPath::getAppDataPath(QString(), QString()) + "/VideoDefaultFormatSetting.xml";
    ASSERT_TRUE(zvtest::writeFile(file, "<?xml version=\"1.0\"?>\n<root>"
                                        "<item Format_ID=\"1\" QUALITY_VALUE=\"0\"/>"
                                        "<item Format_ID=\"2\" QUALITY_VALUE=\"1\"/>"
                                        "<item Format_ID=\"3\" QUALITY_VALUE=\"2\"/>"
                                        "<item Format_ID=\"4\" QUALITY_VALUE=\" 1\"/>"
                                        "<item Format_ID=\"5\"/></root>"));
    // The stored text is compared exactly: "0" is high quality and "1" is small size, while " 1"
    // with its blank ends as customized, just like "2". An entry without the attribute, or an
    // unknown id, gives high quality.
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("1"), HighQuality);
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("2"), SmallSize);
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("3"), Customized);
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("4"), Customized);
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("5"), HighQuality);
    EXPECT_EQ(QConverterSetting::getFormatDefaultQuality("404"), HighQuality);
}
