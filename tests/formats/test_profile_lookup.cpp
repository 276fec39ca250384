// Output attributes of a profile format for a quality choice, and the
// migration of the older file's format choice.
#include "FormatsTestUtil.h"
#include "QConverterSetting.h"
#include "QIAnyUtil.h"
#include "QPlistRead.h"
#include "QVideoSettingXml.h"
#include "VRSettings.h"
#include "ZvProfileLookup.h"

#include <QFile>
#include <QMap>

namespace {

// Every field the lookup writes, in one comparable text.
QString dump(const AttributeSetting& a)
{
    // The placeholders are filled in ascending number, so the arg calls must keep the order of the
    // text. The three strings go in with one call, which keeps a percent sign in one of them from
    // being taken as a placeholder for the next. The bool prints as 0 or 1.
    return QString("audio=%1 q=%2 fmt=%3 ext=%4 v=%5/%6 %7x%8 fr=%9/%10 vbr=%11 a=%12/%13 ch=%14 sr=%15 abr=%16")
        .arg(a.bOnlyAudio)
        .arg(a.nQuality)
        .arg(a.strFormat, a.strSuffix, a.strVideoEncoder)
        .arg(a.nVideoCodecID)
        .arg(a.nWidth)
        .arg(a.nHeight)
        .arg(a.nFrameRateNum)
        .arg(a.nFrameRateDen)
        .arg(a.nVideoBitrate)
        .arg(a.strAudioEncoder)
        .arg(a.nAudioCodecID)
        .arg(a.nChannels)
        .arg(a.nSampleRate)
        .arg(a.nAudioBitrate);
}

QString shippedList() { return zvtest::sourceDir() + "/resources/profile/profiles_mac.plist"; }

// The titles Python's plistlib reads from the shipped list, by "category/id".
QMap<QString, QString> plistTitles()
{
    // Prints one "category/id=title" line for each format, giving the tests titles that do not
    // come from our own reader.
    const zvtest::RunResult r = zvtest::run(
        "python3", {"-c",
                    "import plistlib,sys\n"
                    "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                    "for c in d['Categories']:\n"
                    "    for f in d[c]: print(c+'/'+f['baseinfo']['id']+'='+f['baseinfo']['title'])",
                    shippedList()});
    QMap<QString, QString> titles;
    // The key is the text before the first "=" and the title is everything after it, so a title
    // may itself contain "=". If Python fails there are no lines and the map is empty, which the
    // caller has to check.
    for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts))
        titles.insert(line.section('=', 0, 0), line.section('=', 1));
    return titles;
}

// Runs the lookups against a temporary home with the lookup and migration functions registered.
// The list reader and the converter settings are both process-wide, so they are dropped around
// each test.
class ProfileLookup : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so the reader and the settings
        // are released while the temporary home is still in place.
        zvtest::TempHomeTest::SetUp();
        zvSetProfileLookupFuns(&zvProfileConverterInfo, &zvProfileAnalysisFormatInfo);
        zvSetFormatMigrationFun(&zvMigrateOldFormat);
        QPlistRead::releasePlistRead();
        // Clears the static formats in QConverterSetting. The migration test needs this, since it
        // expects m_audioFormat to be null until the audio migration has run.
        QConverterSetting::releaseSetting();
    }
    void TearDown() override
    {
        QPlistRead::releasePlistRead();
        QConverterSetting::releaseSetting();
        zvtest::TempHomeTest::TearDown();
    }
    // The process-wide reader answers every later lookup, whatever path it is given.
    static QPlistRead* useFixtureList()
    {
        return QPlistRead::getPlistRead(zvtest::fixturePath("formats/lookup_cases.plist").toStdString());
    }
    // The four empty choices select the format's defaults. The stored set given to
    // analysisFormatInfo later does not change which parameter sets were picked here.
    static FormatAllInfo* profile(const char* id) { return useFixtureList()->GetFormatInfoForPlist("Lookup", id, "", "", "", ""); }
    static void storedDefaults() // the user's default formats of ids 10 and 30
    {
        // QFile::copy does not overwrite an existing file, so an older copy has to go first.
        QFile::remove(formatstest::appData() + "/VideoDefaultFormatSetting.xml");
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // continues.
        ASSERT_TRUE(QFile::copy(zvtest::fixturePath("formats/VideoDefaultFormatSetting.xml"),
                                formatstest::appData() + "/VideoDefaultFormatSetting.xml"));
    }
};

} // namespace

// Profile 10 has automatic values, profile 20 fixed ones and profile 30 only audio. Each case runs
// one of them through analysisFormatInfo with a quality and maybe a stored set, and compares all
// the fields as one text.
TEST_F(ProfileLookup, AttributesFromProfileQualityAndStoredSet)
{
    struct Case
    {
        const char* name;
        const char* id;
        // Cast to VideoQuality: 0 is small, 1 is high and 2 is customised. For profile 10 they
        // give 2000000, 8000000 and 5000000 bit/s with the qualities 50, 80 and 70.
        int quality;
        // The struct always holds a set, so this flag decides whether its address or a null
        // pointer is passed. An empty set and no set are different inputs: the empty frame rate
        // gives 0/1, no set gives the profile's 30/1.
        bool hasStored;
        QualitySet stored;
        const char* expected;
    };
    // The audio values default to "Auto", which keeps those of the profile, so most cases only
    // spell out the video part.
    auto set = [](QString ve, QString res, QString fr, QString vbr, QString q, QString ae = "Auto",
                  QString ch = "Auto", QString sr = "Auto", QString abr = "Auto") {
        QualitySet s;
        // Both "" and "Auto" fall back to the profile's encoder: H264 for profile 10, MP4V for
        // profile 20.
        s.V_Encoder = ve;
        // "1280*720" becomes width and height, while "Original" becomes 0x0, even on profile 20,
        // whose own size is 640x480.
        s.V_Resolution = res;
        // "25 fps" gives 25/1 and "29.97 fps" the exact fraction 30000/1001. "Auto" keeps the
        // profile's rate, but an empty text does not: it gives 0/1.
        s.V_FrameRate = fr;
        // A concrete rate switches the quality off: "4000 kbps" gives 4000000 and quality -1
        // although "60 %" is stored. With "Auto" the profile's rate stays and the quality counts.
        s.V_BitRate = vbr;
        // "60 %" gives 60, while "Smart Fit", "Auto" and an empty text give 70. On the fixed
        // profile 20 the result is -1 even with "80 %" stored.
        s.V_Quality = q;
        s.A_Encoder = ae;
        s.A_Channel = ch;
        // The unit is cut off, so "48000 HZ" becomes 48000. The bit rate below is also scaled:
        // "320 kbps" becomes 320000.
        s.A_SampleRate = sr;
        s.A_BitRate = abr;
        return s;
    };
    // Bit rates are bit/s, as the recorder reads them.
    const Case cases[] = {
        {"auto, high", "10", 1, false, {},
         "audio=0 q=80 fmt=mp4 ext=mp4 v=H264/28 0x0 fr=30/1 vbr=8000000 a=AAC/86018 ch=2 sr=44100 abr=192000"},
        {"auto, small", "10", 0, false, {},
         "audio=0 q=50 fmt=mp4 ext=mp4 v=H264/28 0x0 fr=30/1 vbr=2000000 a=AAC/86018 ch=2 sr=44100 abr=96000"},
        {"fixed, high", "20", 1, false, {},
         "audio=0 q=-1 fmt=matroska ext=mkv v=MP4V/13 640x480 fr=30000/1001 vbr=2000000 a=MP3/86017 ch=2 sr=48000 "
         "abr=192000"},
        {"fixed, small", "20", 0, false, {},
         "audio=0 q=-1 fmt=matroska ext=mkv v=MP4V/13 640x480 fr=30000/1001 vbr=800000 a=MP3/86017 ch=2 sr=48000 "
         "abr=64000"},
        {"audio only", "30", 1, false, {},
         "audio=1 q=-1 fmt=mp4 ext=m4a v=/-1 0x0 fr=0/1 vbr=0 a=AAC/86018 ch=2 sr=48000 abr=256000"},
        {"audio only ignores stored video", "30", 2, true, set("H264", "1280*720", "30", "4000 kbps", "60 %"),
         "audio=1 q=-1 fmt=mp4 ext=m4a v=/-1 0x0 fr=0/1 vbr=0 a=AAC/86018 ch=2 sr=48000 abr=160000"},
        {"stored Auto bit rate keeps the stored quality", "10", 2, true, set("H264", "1280*720", "25 fps", "Auto", "60 %"),
         "audio=0 q=60 fmt=mp4 ext=mp4 v=H264/28 1280x720 fr=25/1 vbr=5000000 a=AAC/86018 ch=2 sr=44100 abr=128000"},
        {"stored bit rate drives the encoder", "10", 2, true, set("H264", "1280*720", "25 fps", "4000 kbps", "60 %"),
         "audio=0 q=-1 fmt=mp4 ext=mp4 v=H264/28 1280x720 fr=25/1 vbr=4000000 a=AAC/86018 ch=2 sr=44100 abr=128000"},
        {"Smart Fit quality", "10", 2, true, set("H264", "Original", "Auto", "Auto", "Smart Fit"),
         "audio=0 q=70 fmt=mp4 ext=mp4 v=H264/28 0x0 fr=30/1 vbr=5000000 a=AAC/86018 ch=2 sr=44100 abr=128000"},
        {"empty quality, encoder and frame rate", "10", 2, true, set("", "Original", "", "Auto", ""),
         "audio=0 q=70 fmt=mp4 ext=mp4 v=H264/28 0x0 fr=0/1 vbr=5000000 a=AAC/86018 ch=2 sr=44100 abr=128000"},
        {"stored audio values", "10", 2, true,
         set("MP4V", "640*480", "29.97 fps", "Auto", "Auto", "MP3", "1", "48000 HZ", "320 kbps"),
         "audio=0 q=70 fmt=mp4 ext=mp4 v=MP4V/13 640x480 fr=30000/1001 vbr=5000000 a=MP3/86017 ch=1 sr=48000 "
         "abr=320000"},
        {"stored set on a fixed profile", "20", 2, true, set("Auto", "Original", "Auto", "Auto", "80 %"),
         "audio=0 q=-1 fmt=matroska ext=mkv v=MP4V/13 0x0 fr=30000/1001 vbr=1500000 a=MP3/86017 ch=2 sr=48000 "
         "abr=128000"},
        // A direct call with another quality and no stored set: the profile's defaults.
        {"customised without a stored set", "10", 2, false, {},
         "audio=0 q=70 fmt=mp4 ext=mp4 v=H264/28 0x0 fr=30/1 vbr=5000000 a=AAC/86018 ch=2 sr=44100 abr=128000"},
    };
    for (const Case& c : cases) {
        AttributeSetting target;
        // The cases are const, so the call gets the address of a copy and the table stays as
        // written.
        QualitySet stored = c.stored;
        QIAnyUtil::analysisFormatInfo(profile(c.id), VideoQuality(c.quality), c.hasStored ? &stored : nullptr, &target);
        EXPECT_EQ(dump(target), c.expected) << c.name;
    }

    // Nothing to work from: the target stays as it was.
    AttributeSetting untouched;
    // 33 is none of the qualities the cases above produce, so any write to the target would show.
    untouched.nQuality = 33;
    QIAnyUtil::analysisFormatInfo(nullptr, HighQuality, nullptr, &untouched);
    EXPECT_EQ(untouched.nQuality, 33);
    // No check follows, because the point is only that a null target is accepted. The same goes
    // for the next call.
    QIAnyUtil::analysisFormatInfo(profile("10"), HighQuality, nullptr, nullptr);
    QIAnyUtil::getConverterInfo("Lookup", "10", HighQuality, nullptr);
    // An empty category leaves the target alone, unlike the unknown id below, which overwrites it
    // with empty values.
    QIAnyUtil::getConverterInfo("", "10", HighQuality, &untouched);
    EXPECT_EQ(untouched.nQuality, 33);

    // A format the list does not have reads as empty texts.
    AttributeSetting unknown;
    QIAnyUtil::getConverterInfo("Lookup", "99", HighQuality, &unknown);
    EXPECT_EQ(dump(unknown), "audio=0 q=-1 fmt= ext= v=/-1 0x0 fr=0/1 vbr=0 a=/-1 ch=0 sr=0 abr=0");
}

TEST_F(ProfileLookup, CustomisedQualityReadsTheUsersDefaultFormat)
{
    // getConverterInfo takes no path, so the reader opened here is the one it asks. Without this
    // line the category "Lookup" would not come from the fixture list.
    useFixtureList();
    // No stored defaults at all: quality 2 is quality 1.
    for (const char* id : {"10", "20"}) {
        AttributeSetting high, customised;
        QIAnyUtil::getConverterInfo("Lookup", id, HighQuality, &high);
        QIAnyUtil::getConverterInfo("Lookup", id, Customized, &customised);
        EXPECT_EQ(dump(customised), dump(high)) << id;
    }
    // Kept for the last check, where customised quality has to fall back to exactly this result.
    AttributeSetting high20;
    QIAnyUtil::getConverterInfo("Lookup", "20", HighQuality, &high20);
    EXPECT_EQ(high20.nQuality, -1);

    // Must come after the loop above, which needs a home without stored defaults. It also shows
    // that the file is noticed when it appears between two lookups.
    storedDefaults();
    // Id 10 is stored: its encoder, size and channels pick the profile's
    // parameter sets (640*480 → 1500 kbit/s default, 25 fps; mono → 64 kbit/s).
    AttributeSetting stored10;
    // The stored choices go into the profile lookup itself, so the dependent rates change with
    // them. In the table above 640*480 kept 5000000, because there the profile had been opened
    // with its default choices.
    QIAnyUtil::getConverterInfo("Lookup", "10", Customized, &stored10);
    EXPECT_EQ(dump(stored10),
              "audio=0 q=60 fmt=mp4 ext=mp4 v=H264/28 640x480 fr=25/1 vbr=1500000 a=AAC/86018 ch=1 sr=44100 abr=64000");
    // Id 20 is not: quality 2 falls back to quality 1.
    AttributeSetting customised20;
    QIAnyUtil::getConverterInfo("Lookup", "20", Customized, &customised20);
    EXPECT_EQ(dump(customised20), dump(high20));
}

TEST_F(ProfileLookup, ShippedDefaultFormatsNameKnownContainersAndCodecs)
{
    // Opens the shipped list first, so that the lookups below, which name no file, read it and not
    // another one.
    QPlistRead::getPlistRead(shippedList().toStdString());
    AttributeSetting video, audio;
    QIAnyUtil::getConverterInfo("General Video", "4000", HighQuality, &video);
    QIAnyUtil::getConverterInfo("General Audio", "5000", HighQuality, &audio);
    EXPECT_FALSE(video.strFormat.isEmpty());
    EXPECT_FALSE(video.strVideoEncoder.isEmpty());
    // The codec IDs are signed and -1 stands for no codec, so the check asks for more than 0.
    EXPECT_GT(video.nVideoCodecID, 0) << dump(video).toStdString();
    EXPECT_GT(video.nAudioCodecID, 0) << dump(video).toStdString();
    EXPECT_GT(video.nVideoBitrate, 0u);
    EXPECT_FALSE(audio.strFormat.isEmpty());
    EXPECT_TRUE(audio.bOnlyAudio);
    EXPECT_EQ(audio.nVideoCodecID, -1);
    EXPECT_GT(audio.nAudioCodecID, 0) << dump(audio).toStdString();
    EXPECT_GT(audio.nSampleRate, 0u);
}

TEST_F(ProfileLookup, OldFileFormatChoiceGoesToTheGlobalConverterFormat)
{
    ZV_REQUIRE_PROGRAM("python3");
    const QMap<QString, QString> titles = plistTitles();
    // An empty map would return an empty title for each key, and the title checks below would then
    // compare against nothing.
    ASSERT_FALSE(titles.isEmpty());
    // The application's own list, found through the resources folder.
    VideoFormatSetting video;
    video.title = "kept";
    // There is no old file yet, so the migration falls back to the default format 4000.
    video.LoadOldSetting();
    // The object it is called on is not filled in. The result goes to the static members of
    // QConverterSetting, which the checks below read.
    EXPECT_TRUE(video.categories.isEmpty() && video.strID.isEmpty());
    EXPECT_EQ(video.title, "kept");
    ASSERT_NE(QConverterSetting::m_videoFormat, nullptr);
    ASSERT_NE(QConverterSetting::m_videoSetting, nullptr);
    EXPECT_EQ(QConverterSetting::m_videoFormat->category, "General Video");
    EXPECT_EQ(QConverterSetting::m_videoFormat->id, "4000");
    const QString title4000 = titles.value("General Video/4000");
    // QMap::value gives an empty string for a missing key, so this makes sure the title is a real
    // one before it is compared.
    ASSERT_FALSE(title4000.isEmpty());
    EXPECT_EQ(QConverterSetting::m_videoFormat->title, title4000);
    EXPECT_EQ(QConverterSetting::m_videoSetting->strSuffix, "mp4");
    EXPECT_EQ(QConverterSetting::m_audioFormat, nullptr); // the video migration leaves audio alone

    AudioFormatSetting audio;
    audio.LoadOldSetting();
    ASSERT_NE(QConverterSetting::m_audioFormat, nullptr);
    EXPECT_EQ(QConverterSetting::m_audioFormat->category, "General Audio");
    EXPECT_EQ(QConverterSetting::m_audioFormat->id, "5000");
    EXPECT_EQ(QConverterSetting::m_audioFormat->title, titles.value("General Audio/5000"));
    EXPECT_TRUE(QConverterSetting::m_audioSetting->bOnlyAudio);

    // A choice stored in the old file is carried over.
    zvtest::writeFile(QVideoSettingXml::defaultSettingFile(),
                      "<ROOTITEM><FormatSet Video_Categories=\"General Video\" Video_Id=\"4003\" "
                      "Audio_Id=\"5002\"/></ROOTITEM>");
    // Running the migration again replaces the earlier choice. The checks read the static pointers
    // anew and hold no copy from the first run.
    video.LoadOldSetting();
    audio.LoadOldSetting();
    EXPECT_EQ(QConverterSetting::m_videoFormat->id, "4003");
    EXPECT_EQ(QConverterSetting::m_videoFormat->title, titles.value("General Video/4003"));
    // The old file names only an audio id and no audio category, so the category comes from the
    // default.
    EXPECT_EQ(QConverterSetting::m_audioFormat->category, "General Audio");
    EXPECT_EQ(QConverterSetting::m_audioFormat->id, "5002");
    EXPECT_EQ(QConverterSetting::m_audioFormat->title, titles.value("General Audio/5002"));
    // Shows that formats 4000 and 4003 have different titles; if they were equal, the title check
    // above could not tell a new choice from the old one.
    EXPECT_NE(QConverterSetting::m_videoFormat->title, title4000);
}
