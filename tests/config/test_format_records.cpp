// Output format records, the snapshot image format and the global settings.
#include "ConfigTestUtil.h"
#include "QProjectSetting.h"
#include "QVideoSettingXml.h"
#include "VRSettings.h"

#include <QFileInfo>

namespace {
// The trim takes off the newline xmllint prints after the value, so callers can compare with the
// bare text.
QString xpath(const QString& expr, const QString& file)
{
    const zvtest::RunResult r = zvtest::run("xmllint", {"--xpath", expr, file});
    return QString::fromUtf8(r.out).trimmed();
}
} // namespace

class FormatRecordsTest : public zvtest::TempHomeTest
{
};

TEST_F(FormatRecordsTest, ResetGivesTheGeneralFormatsAndKeepsTheTitle)
{
    // A new record is empty, and only Reset() gives it the general category and id. The tests
    // below rely on that difference to tell an untouched record from a reset one.
    VideoFormatSetting video;
    EXPECT_TRUE(video.categories.isEmpty() && video.strID.isEmpty() && video.title.isEmpty());
    EXPECT_EQ(video.pFormatChunk, nullptr);
    video.title = "MP4";
    // The address is that of a stack object and is only stored, so a Reset() that deleted or
    // followed the chunk, rather than dropping the pointer, would go wrong here.
    video.pFormatChunk = reinterpret_cast<MEDIA_FORMAT::QFEFormatChunk*>(&video);
    video.Reset();
    EXPECT_EQ(video.categories, "General Video");
    EXPECT_EQ(video.strID, "4000");
    EXPECT_EQ(video.title, "MP4");
    EXPECT_EQ(video.pFormatChunk, nullptr);

    AudioFormatSetting audio;
    audio.title = "MP3";
    audio.Reset();
    EXPECT_EQ(audio.categories, "General Audio");
    EXPECT_EQ(audio.strID, "5000");
    EXPECT_EQ(audio.title, "MP3");

    // Copies carry every field, the chunk pointer included (never owned).
    video.pFormatChunk = reinterpret_cast<MEDIA_FORMAT::QFEFormatChunk*>(&audio);
    const VideoFormatSetting copy = video;
    EXPECT_EQ(copy.categories, "General Video");
    EXPECT_EQ(copy.pFormatChunk, video.pFormatChunk);
}

TEST_F(FormatRecordsTest, WithoutTheInstalledMigrationLoadOldSettingChangesNothing)
{
    // The ids 4003 and 5002 differ from the 4000 and 5000 that Reset() gives, so neither a
    // migration nor a reset could pass unnoticed.
    zvtest::writeFile(QVideoSettingXml::defaultSettingFile(),
                      "<ROOTITEM><FormatSet Video_Id=\"4003\" Audio_Id=\"5002\"/></ROOTITEM>");
    const QByteArray before = zvtest::readBytes(QVideoSettingXml::defaultSettingFile());
    VideoFormatSetting video;
    video.LoadOldSetting();
    AudioFormatSetting audio;
    audio.LoadOldSetting();
    EXPECT_TRUE(video.categories.isEmpty() && video.strID.isEmpty() && video.title.isEmpty());
    EXPECT_TRUE(audio.categories.isEmpty() && audio.strID.isEmpty());
    EXPECT_EQ(zvtest::readBytes(QVideoSettingXml::defaultSettingFile()), before);
}

TEST_F(FormatRecordsTest, SnapshotFormatInTheOldFile)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    const QString file = QVideoSettingXml::defaultSettingFile();

    ImageFormatSetting image;
    EXPECT_TRUE(image.strFormatName.isEmpty() && image.strFormat.isEmpty());
    image.LoadOldSetting(); // no file: the defaults
    EXPECT_EQ(image.strFormatName, "JPG");
    EXPECT_EQ(image.strFormat, "JPG");

    // Both texts differ from the defaults, so the saved "JPG" can only come from Reset(). Save()
    // then writes what the record holds at that moment.
    image.strFormatName = "PNG";
    image.strFormat = "png";
    image.Reset();
    image.Save();
    EXPECT_EQ(xpath("string(/ROOTITEM/SnapshotFormat/@FormatName)", file), "JPG");
    EXPECT_EQ(xpath("string(/ROOTITEM/SnapshotFormat/@Format)", file), "JPG");

    // The file is replaced from outside and read into a new record, so the values must come from
    // disk. The lower-case "bmp" also comes back as written.
    zvtest::writeFile(file, "<ROOTITEM><SnapshotFormat FormatName=\"BMP\" Format=\"bmp\"/></ROOTITEM>");
    ImageFormatSetting loaded;
    loaded.LoadOldSetting();
    EXPECT_EQ(loaded.strFormatName, "BMP");
    EXPECT_EQ(loaded.strFormat, "bmp");
}

TEST(GlobalSettingsTest, OneInstanceFreedOnce)
{
    // The instance is shared by the whole process and not tied to a test home, so this test
    // expects to start without one and deletes its own at the end.
    GlobalSettings::DeleteGlobalSettings(); // none yet: nothing happens

    GlobalSettings* first = GlobalSettings::GetGlobalSettings();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GlobalSettings::GetGlobalSettings(), first);
    EXPECT_EQ(first->GetCurRecordMode(), RecordMode_Screen);
    ASSERT_NE(first->m_pVideoFormatSetting, nullptr);
    ASSERT_NE(first->m_pAudioFormatSetting, nullptr);
    // Constructed, not reset.
    EXPECT_TRUE(first->m_pVideoFormatSetting->categories.isEmpty());
    EXPECT_TRUE(first->GetRecordRect().isNull());
    // Moving away from the starting mode gives the last check its meaning: a new instance is back
    // at RecordMode_Screen, so nothing of the deleted one was carried over.
    first->SetCurRecordMode(RecordMode_Camera);
    EXPECT_EQ(GlobalSettings::GetGlobalSettings()->GetCurRecordMode(), RecordMode_Camera);

    // Each record and the instance are freed exactly once (AddressSanitizer
    // builds report a second free).
    GlobalSettings::DeleteGlobalSettings();
    GlobalSettings::DeleteGlobalSettings();

    GlobalSettings* fresh = GlobalSettings::GetGlobalSettings();
    EXPECT_EQ(fresh->GetCurRecordMode(), RecordMode_Screen);
    GlobalSettings::DeleteGlobalSettings();
}

TEST_F(FormatRecordsTest, FormatRecordsNeverReachProjectDatas)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    QProjectSetting s;
    s.loadAppPath();
    s.loadValues();
    EXPECT_TRUE(s.q_vformat.categories.isEmpty() && s.q_vformat.strID.isEmpty());
    EXPECT_TRUE(s.q_aformat.categories.isEmpty() && s.q_aformat.strID.isEmpty());
    // With non-empty values, a record that was bound by mistake would have something to write.
    s.q_vformat.categories = "General Video";
    s.q_aformat.strID = "5000";
    ASSERT_TRUE(s.saveValues());
    const QString file = s.configPath();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(xpath("count(//GeneralSetting)", file), "1"); // the file does hold the sections
    // XPath count() prints "0" when nothing matches, while a failed query would give an empty
    // text. The zero therefore also shows that the file was parsed.
    EXPECT_EQ(xpath("count(//VideoFormatSetting)", file), "0");
    EXPECT_EQ(xpath("count(//AudioFormatSetting)", file), "0");
    // Stored keys carry the member's name, as in q_general.bShowCount, so searching the raw text
    // finds these records under whatever section they might be written.
    EXPECT_FALSE(zvtest::readFile(file).contains("q_vformat"));
    EXPECT_FALSE(zvtest::readFile(file).contains("q_aformat"));
}
