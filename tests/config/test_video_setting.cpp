/*
 * Runs the static functions of QVideoSettingXml against real XML files and checks them from two
 * sides: through the matching getters, and by looking at the saved file as text, as a DOM tree or
 * through xmllint. The fixture class gives the storage tests a temporary home, asks the class
 * itself where its files lie, and can seed them from stored samples. Steps inside one test share
 * the same files and build on each other, so their order matters. The last suite needs no
 * temporary home: it covers the text helpers and the presets, formats and languages that are read
 * as resources.
 */
#include "ConfigTestUtil.h"
#include "QProjectConfig.h"
#include "QVideoSettingXml.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// The expression is pasted inside count(), so it has to select nodes. The number comes back as
// trimmed text, which is why callers compare with strings such as "50".
QString count(const QString& xpath, const QString& file)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", "count(" + xpath + ")", file}).out).trimmed();
}

} // namespace

class VideoSettingTest : public zvtest::TempHomeTest
{
protected:
    QString data(const QString& name) { return QVideoSettingXml::appDataFile(name); }
    QString settings() { return QVideoSettingXml::defaultSettingFile(); }
    // Replaces @DIR@ in the sample with the temporary home, so that paths inside it point at files
    // the test can create. The function has to return void because ASSERT_TRUE returns without a
    // value; a failure there leaves only this helper, and the calling test goes on.
    void useFixture(const QString& fixture, const QString& name)
    {
        QByteArray text = zvtest::readBytes(zvtest::fixturePath("config/" + fixture));
        text.replace("@DIR@", homePath().toUtf8());
        ASSERT_TRUE(zvtest::writeFile(data(name), text));
    }
};

TEST_F(VideoSettingTest, ItemAccess)
{
    // Nothing has been saved yet, so this read returns the default and also creates the settings
    // file with its section, which the next lines look for.
    EXPECT_EQ(QVideoSettingXml::GetItemValue("GeneralSetting", "SelfStart", "N"), "N");
    QDomDocument doc = zvtest::loadXml(settings());
    EXPECT_EQ(doc.documentElement().tagName(), "ROOTITEM");
    EXPECT_FALSE(doc.documentElement().firstChildElement("GeneralSetting").isNull());
    EXPECT_FALSE(zvtest::readFile(settings()).startsWith("<?xml"));

    // A missing section is created by a write, so the value is kept.
    EXPECT_TRUE(QVideoSettingXml::SetItemValue("Other", "Key", "v1"));
    EXPECT_TRUE(QVideoSettingXml::SetItemValue("Other", "Key2", "v2"));
    EXPECT_EQ(QVideoSettingXml::GetItemValue("Other", "Key", "d"), "v1");
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("Other", "Key2", "d"), "v2");
    // An empty stored value counts as no value: the read that follows gives the caller's default
    // "d", not "".
    EXPECT_TRUE(QVideoSettingXml::SetItemValue("Other", "Key", ""));
    EXPECT_EQ(QVideoSettingXml::GetItemValue("Other", "Key", "d"), "d");
    EXPECT_TRUE(zvtest::readFile(settings()).contains("\n    <Other"));

    // Removing is about the end state: a section that was never there also gives true. A file that
    // does not exist gives false, as the call on the other file shows.
    EXPECT_TRUE(QVideoSettingXml::RemoveItem("Other"));
    EXPECT_TRUE(QVideoSettingXml::RemoveItem("Absent"));
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("Other", "Key2", "d"), "d");

    // Another file of the same layout; a missing one is left as zero bytes.
    const QString other = homePath() + "/other.xml";
    EXPECT_FALSE(QVideoSettingXml::RemoveItem("S", other));
    EXPECT_EQ(QFileInfo(other).size(), 0);
    LogCapture log(homePath() + "/log");
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("S", "k", "d", other), "d");
    EXPECT_EQ(QFileInfo(other).size(), 0);
    EXPECT_EQ(QVideoSettingXml::GetItemValue("S", "k", "d", other), "d"); // an empty file is no error
    EXPECT_FALSE(log.text().contains("Error"));
}

TEST_F(VideoSettingTest, CallerNamesAreChecked)
{
    LogCapture log(homePath() + "/log");
    // The names cover an inner space, a leading digit, a markup character, a leading underscore
    // and an empty string. XML itself allows a leading underscore, so the accepted names are
    // narrower than XML's. Both section and key are tried, since each becomes part of the markup.
    for (const char* bad : {"a b", "1abc", "x<y", "_x", ""}) {
        EXPECT_FALSE(QVideoSettingXml::SetItemValue(bad, "Key", "v")) << bad;
        EXPECT_FALSE(QVideoSettingXml::SetItemValue("Section", bad, "v")) << bad;
        EXPECT_EQ(QVideoSettingXml::GetItemValue(bad, "Key", "d"), "d");
    }
    // A refused name must be turned away before the file is touched. A read with a valid name
    // would have created the settings file, as in ItemAccess.
    EXPECT_FALSE(QFileInfo::exists(settings()));
    EXPECT_TRUE(log.text().contains("Error: refused"));
    // The older file's own sections begin with "XML" and are well-formed.
    EXPECT_TRUE(QVideoSettingXml::SetItemValue("XML_RECORD_AREA", "Area_value", "1*2_3*4"));
    EXPECT_EQ(QVideoSettingXml::GetItemValue("XML_RECORD_AREA", "Area_value", ""), "1*2_3*4");
}

TEST_F(VideoSettingTest, Screenshots)
{
    // The getter also stores its default: after this call on a fresh home, JPEG is in the
    // Screenshots section of the file.
    EXPECT_EQ(QVideoSettingXml::getCaptureImgSuffix(), "JPEG");
    EXPECT_EQ(zvtest::loadXml(settings()).documentElement().firstChildElement("Screenshots").attribute("IMG_SUFFIX"), "JPEG");
    EXPECT_TRUE(QVideoSettingXml::setCaptureImgSuffix("PNG"));
    EXPECT_EQ(QVideoSettingXml::getCaptureImgSuffix(), "PNG");

    // With no path set, the getter returns the default folder with its closing slash, and the
    // folder exists afterwards.
    const QString folder = QVideoSettingXml::getCaptrueImaSavePath();
    EXPECT_EQ(folder, QZVProjectPath::getDocumentPath() + "/Screenshots/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QVideoSettingXml::setCaptrueImaPath("/tmp/elsewhere/"));
    EXPECT_EQ(QVideoSettingXml::getCaptrueImaSavePath(), "/tmp/elsewhere/");

    // Setting before anything exists keeps the value too.
    QFile::remove(settings());
    EXPECT_TRUE(QVideoSettingXml::setCaptureImgSuffix("BMP"));
    EXPECT_EQ(QVideoSettingXml::getCaptureImgSuffix(), "BMP");
}

TEST_F(VideoSettingTest, RecentRegionsRoundTripToFifty)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    useFixture("VideoDefaultSetting.xml", "VideoDefaultSetting.xml");
    // The list starts with one entry to show that the reader appends and does not clear. The 1 old
    // entry plus the 47 accepted from the first 50 children give 48, so the last index is 47.
    QList<RecordRegionInfo> regions = {{"already there", QRect(1, 1, 2, 2)}};
    QVideoSettingXml::AnalysisRecentRecordRect(regions);
    // The first 50 children: one other element and three malformed rectangles drop out.
    ASSERT_EQ(regions.size(), 1 + 50 - 1 - 2);
    EXPECT_EQ(regions[0].text, "already there");
    EXPECT_EQ(regions[1].rect, QRect(0, 0, 100, 50));
    EXPECT_EQ(regions[4].text, "Region 5");
    EXPECT_EQ(regions[4].rect, QRect(0, 20, 300, 200));
    // Negative coordinates are valid, as on a screen left of or above the main one, and must not
    // be dropped as malformed.
    EXPECT_EQ(regions[5].rect, QRect(-1920, -40, 800, 600));
    EXPECT_EQ(regions.last().text, "Region 48");

    // Ten more than the limit, each with its own text and rectangle, so that a wrong cut or order
    // shows up in the comparison below.
    QList<RecordRegionInfo> sixty;
    for (int i = 0; i < 60; ++i)
        sixty.append({QString("R%1").arg(i), QRect(-i, i, 10 + i, 20)});
    EXPECT_TRUE(QVideoSettingXml::SaveRecentRecordRect(sixty));
    // Exactly 50 also proves that saving replaces the regions from the sample and does not add to
    // them.
    EXPECT_EQ(count("/ROOTITEM/RecentUsedRegion/RecRegion", settings()), "50");
    // The rectangle is stored as x_y_width_height: for i = 3 it is QRect(-3, 3, 13, 20), so the
    // minus sign has to survive next to the separators.
    EXPECT_TRUE(zvtest::readFile(settings()).contains("Rect=\"-3_3_13_20\""));
    // The other sections survive the rewrite.
    EXPECT_EQ(QVideoSettingXml::GetItemValueIfHas("GeneralSetting", "SelfStart", "N"), "Y");

    QList<RecordRegionInfo> back;
    QVideoSettingXml::AnalysisRecentRecordRect(back);
    ASSERT_EQ(back.size(), 50);
    // The first 50 are kept in their order; entries 50 to 59 are the ones cut off.
    EXPECT_EQ(back, sixty.mid(0, 50));

    // No section yet: one is added, nothing read.
    const QString fresh = homePath() + "/fresh.xml";
    QList<RecordRegionInfo> none;
    QVideoSettingXml::AnalysisRecentRecordRect(none, fresh);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(count("/ROOTITEM/RecentUsedRegion", fresh), "1");
}

TEST_F(VideoSettingTest, DefaultFormatWriterAndReaderAgree)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    EXPECT_EQ(QVideoSettingXml::GetDefaultFormat("MP4"), nullptr); // no file
    QualitySet first;
    first.V_Encoder = "H264";
    first.V_Resolution = "1920*1080";
    first.V_FrameRate = "30 fps";
    first.A_BitRate = "128 kbps";
    ASSERT_TRUE(QVideoSettingXml::SetDefaultFormat("MP4", &first));
    // A second save under the same id has to update the entry in place. The copy keeps the 128
    // kbps of the first set, so the read below can tell changed values from carried ones.
    QualitySet second = first;
    second.V_Encoder = "MPEG4";
    second.V_Quality = "80 %";
    second.A_SampleRate = "48000 HZ";
    ASSERT_TRUE(QVideoSettingXml::SetDefaultFormat("MP4", &second));
    const QString file = data("VideoDefaultFormatSetting.xml");
    EXPECT_EQ(count("/ROOTITEM/FORMAT_[@Format_ID='MP4']", file), "1");
    // All ten attributes are written, although this test assigns only six of the text fields.
    EXPECT_EQ(count("/ROOTITEM/FORMAT_/Format_Custom/@*", file), "10");

    QualitySet* q = QVideoSettingXml::GetDefaultFormat("MP4");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->bOnlyAudio);
    EXPECT_EQ(q->V_Encoder, "MPEG4");
    EXPECT_EQ(q->V_Quality, "80 %");
    EXPECT_EQ(q->A_SampleRate, "48000 HZ");
    EXPECT_EQ(q->A_BitRate, "128 kbps");

    QualitySet audio;
    audio.bOnlyAudio = true;
    // With bOnlyAudio set, the video values are not kept: this text must come back empty.
    audio.V_Encoder = "ignored";
    audio.A_Encoder = " MP3 ";
    ASSERT_TRUE(QVideoSettingXml::SetDefaultFormat("MP3", &audio));
    q = QVideoSettingXml::GetDefaultFormat("MP3");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->bOnlyAudio);
    EXPECT_TRUE(q->V_Encoder.isEmpty());
    EXPECT_EQ(q->A_Encoder, "MP3"); // trimmed
    EXPECT_EQ(QVideoSettingXml::GetDefaultFormat("NONE"), nullptr);

    // Single values live on the FORMAT_ element itself.
    EXPECT_TRUE(QVideoSettingXml::SetDefaultFormatValue("MP4", "QUALITY_VALUE", "1"));
    EXPECT_EQ(QVideoSettingXml::GetDefaultFormatValue("MP4", "QUALITY_VALUE"), "1");
    // V_Encoder is stored on the child element, so the single-value getter, which looks at FORMAT_
    // itself, finds nothing and returns an empty string.
    EXPECT_EQ(QVideoSettingXml::GetDefaultFormatValue("MP4", "V_Encoder"), "");
    // A single value can be set only on a format that already has an entry. No AVI entry is made,
    // so the count stays at 2: MP4 and MP3.
    EXPECT_FALSE(QVideoSettingXml::SetDefaultFormatValue("AVI", "QUALITY_VALUE", "1"));
    EXPECT_EQ(count("/ROOTITEM/FORMAT_", file), "2");

    // An entry whose first child has another tag takes the values there; one
    // without a child gives null.
    zvtest::writeFile(file, "<ROOTITEM><FORMAT_ Format_ID=\"X\"><Mine OnlyAudio=\"y\" V_Encoder=\"A\"/></FORMAT_>"
                            "<FORMAT_ Format_ID=\"E\"/></ROOTITEM>");
    EXPECT_EQ(QVideoSettingXml::GetDefaultFormat("E"), nullptr);
    q = QVideoSettingXml::GetDefaultFormat("X");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->bOnlyAudio); // lower-case y is not audio only
    // Saving reuses the existing first child whatever its tag, so the new encoder ends up on Mine.
    ASSERT_TRUE(QVideoSettingXml::SetDefaultFormat("X", &first));
    EXPECT_EQ(count("/ROOTITEM/FORMAT_/Mine[@V_Encoder='H264']", file), "1");
}

TEST_F(VideoSettingTest, OlderWatermarkItems)
{
    WatermarkImageSettings s;
    s.scaleX = 1.23456789;
    s.imagePath = "/tmp/logo.png";
    // The struct is both input and output. As there is no section, its values are stored as the
    // defaults and read back, which rounds 1.23456789 to six significant digits, 1.23457.
    QVideoSettingXml::GetWaterMarkInfo(s); // no file, no section
    EXPECT_EQ(count("/ROOTITEM/WaterMark_Item", settings()), "1");
    EXPECT_DOUBLE_EQ(s.scaleX, 1.23457);
    EXPECT_EQ(s.imagePath, "/tmp/logo.png");

    WatermarkImageSettings out;
    // The two escaped bytes are one accented letter in UTF-8, so this checks that a path outside
    // ASCII survives the round trip.
    out.imagePath = "/tmp/caf\xc3\xa9.png";
    out.loop = 1;
    out.angle = -30;
    out.alpha = 128;
    // Seven digits are one more than the stored form keeps: 1234567 is written as 1.23457e+06 and
    // read back as 1234570.
    out.scaleX = 1234567;
    out.scaleY = 0.5;
    out.posX = 10;
    out.posY = 20;
    out.border = 2;
    out.marginV = 3;
    out.marginH = 4;
    out.align = 8;
    EXPECT_TRUE(QVideoSettingXml::SaveWaterMarkInfo(out));
    WatermarkImageSettings in;
    QVideoSettingXml::GetWaterMarkInfo(in);
    EXPECT_EQ(in.imagePath, out.imagePath);
    EXPECT_EQ(in.angle, -30);
    EXPECT_EQ(in.alpha, 128);
    EXPECT_DOUBLE_EQ(in.scaleX, 1234570);
    EXPECT_DOUBLE_EQ(in.scaleY, 0.5);
    EXPECT_EQ(in.align, 8u);
    EXPECT_EQ(QVideoSettingXml::GetItemValue("WaterMark_Item", "WaterMark_Scale_x", ""), "1.23457e+06");

    // Text that is not a number reads back as 0 and does not stop the rest from loading.
    QVideoSettingXml::SetItemValue("WaterMark_Item", "WaterMark_Loop", "abc");
    QVideoSettingXml::GetWaterMarkInfo(in);
    EXPECT_EQ(in.loop, 0);
}

TEST_F(VideoSettingTest, ConvertedHistory)
{
    useFixture("History.xml", "History.xml");
    // Only these two files are created, and they must exist before the first read:
    // GetConvertedPath drops entries whose file is gone and saves the shortened history, so
    // deleted.mp4 vanishes from the file too.
    zvtest::writeFile(homePath() + "/kept one.mp4", "x");
    zvtest::writeFile(homePath() + "/shot.png", "x");
    const QString file = data("History.xml");

    const QStringList paths = QVideoSettingXml::GetConvertedPath();
    EXPECT_EQ(paths, QStringList({homePath() + "/kept one.mp4", homePath() + "/shot.png"}));
    EXPECT_FALSE(zvtest::readFile(file).contains("deleted.mp4"));

    // The function fills the list with heap objects that the caller deletes. qDeleteAll leaves the
    // dead pointers in the list, so it has to be cleared before it is used again.
    QList<convertedInfo*> list;
    QVideoSettingXml::analysisConvertedInfo(&list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0]->bNewFile);
    EXPECT_FALSE(list[1]->bNewFile);
    EXPECT_EQ(list[0]->strTitle, "First");
    EXPECT_EQ(list[0]->llDuration, 65000000);
    EXPECT_EQ(list[0]->llFileSize, 12897484);
    EXPECT_TRUE(list[0]->bVideoFile);
    EXPECT_EQ(list[0]->strPreferencePath, homePath());
    EXPECT_TRUE(list[1]->bImageFile);
    EXPECT_EQ(list[1]->llCreateTime, 0); // "abc"
    qDeleteAll(list);
    list.clear();
    QVideoSettingXml::analysisConvertedInfo(&list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_FALSE(list[0]->bNewFile); // reported new only once
    qDeleteAll(list);

    // Saved under a backslash path, found with either separator.
    convertedInfo info;
    info.strConvertedPath = "C:\\Videos\\rec.mp4";
    info.strGenre = "Talk";
    info.strPreferencePath = "/prefs";
    // Larger than 32 bits can hold, so a narrower type anywhere between saving and loading would
    // change the value.
    info.llFileSize = 5000000000LL;
    info.bNewFile = true;
    QVideoSettingXml::SaveConvertedInfo(&info);
    info.strGenre = "News";
    QVideoSettingXml::SaveConvertedInfo(&info);
    // The second save with the same path updates the record, so the path occurs once and the genre
    // read below is the later one.
    EXPECT_EQ(zvtest::readFile(file).count("C:\\Videos\\rec.mp4"), 1);
    // The file keeps the backslashes as given, but the lookup treats both separators alike and
    // returns the path with forward slashes.
    convertedInfo* got = QVideoSettingXml::GetConvertedInfo("C:/Videos/rec.mp4");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->strConvertedPath, "C:/Videos/rec.mp4");
    EXPECT_EQ(got->strGenre, "News");
    EXPECT_EQ(got->llFileSize, 5000000000LL);
    EXPECT_EQ(QVideoSettingXml::getPreferencePath("C:\\Videos\\rec.mp4"), "/prefs");
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo("/nowhere"), nullptr);

    // Exact comparison: a forward-slash path does not match.
    QVideoSettingXml::changeConvertedInfoValue("C:/Videos/rec.mp4", "Title_", "changed");
    EXPECT_FALSE(zvtest::readFile(file).contains("changed"));
    QVideoSettingXml::changeConvertedInfoValue("C:\\Videos\\rec.mp4", "Title_", "changed");
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo("C:\\Videos\\rec.mp4")->strTitle, "changed");

    // A bare item from SetConvertedPath gets a record element on save.
    QVideoSettingXml::SetConvertedPath("/a.mp4");
    QVideoSettingXml::SetConvertedPath("/a.mp4");
    // An item that has only a path still gives an object, with an empty title and zero duration;
    // null is kept for paths that are not listed.
    got = QVideoSettingXml::GetConvertedInfo("/a.mp4");
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->strTitle.isEmpty());
    EXPECT_EQ(got->llDuration, 0);
    convertedInfo a;
    a.strConvertedPath = "/a.mp4";
    a.strTitle = "A";
    QVideoSettingXml::SaveConvertedInfo(&a);
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo("/a.mp4")->strTitle, "A");

    QVideoSettingXml::changeConvertedInfoPath("C:\\Videos\\rec.mp4", "/moved.mp4");
    EXPECT_NE(QVideoSettingXml::GetConvertedInfo("/moved.mp4"), nullptr);
    QVideoSettingXml::removeConvertedInfo("/moved.mp4");
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo("/moved.mp4"), nullptr);
    // Naming the same path twice is allowed: the second one finds nothing left to remove.
    QVideoSettingXml::DeleteConvertedPath({"/a.mp4", "/a.mp4"});
    EXPECT_EQ(QVideoSettingXml::GetConvertedInfo("/a.mp4"), nullptr);
    QVideoSettingXml::RemoveAllConvertedInfo();
    // Clearing the history keeps the file and its root element and removes only the children.
    EXPECT_EQ(zvtest::loadXml(file).documentElement().childNodes().count(), 0);
}

TEST_F(VideoSettingTest, Md5ListAccumulatesWithoutDuplicates)
{
    // An empty value is ignored before anything is written, so not even the file appears.
    QVideoSettingXml::SaveConvertedPathMd5("");
    EXPECT_FALSE(QFileInfo::exists(data("ConvertedMd5.xml")));
    QVideoSettingXml::SaveConvertedPathMd5("aaa");
    QVideoSettingXml::SaveConvertedPathMd5("bbb");
    // Comparing the raw bytes shows that a repeated value leaves the file exactly as it was.
    const QByteArray before = zvtest::readBytes(data("ConvertedMd5.xml"));
    QVideoSettingXml::SaveConvertedPathMd5("aaa");
    EXPECT_EQ(zvtest::readBytes(data("ConvertedMd5.xml")), before);
    // Values come back in the order they were saved, each followed by an underscore, including the
    // last.
    EXPECT_EQ(QVideoSettingXml::getConvertedPathMd5(), "aaa_bbb_");
}

TEST_F(VideoSettingTest, PlayLists)
{
    EXPECT_FALSE(QVideoSettingXml::RemoveAllPlayLists());
    EXPECT_TRUE(QVideoSettingXml::GetAllPlayLists().isEmpty());
    EXPECT_TRUE(QVideoSettingXml::AppendPlayList("A"));
    EXPECT_TRUE(QVideoSettingXml::AppendPlayList("B"));
    // Equal names are allowed, so the lists are now A, B, A. Removing "A" takes away one of them,
    // the one behind B, and A, B remain.
    EXPECT_TRUE(QVideoSettingXml::AppendPlayList("A"));
    EXPECT_TRUE(QVideoSettingXml::RemovePlayList("A"));
    EXPECT_EQ(QVideoSettingXml::GetAllPlayLists(), QStringList({"A", "B"}));
    EXPECT_FALSE(QVideoSettingXml::RemovePlayList("C"));
    EXPECT_TRUE(QVideoSettingXml::SetPlayListName("B", "Bee"));
    // The name "B" went away with the rename above, so there is nothing left to change.
    EXPECT_FALSE(QVideoSettingXml::SetPlayListName("B", "x"));
    EXPECT_EQ(QVideoSettingXml::GetAllPlayLists(), QStringList({"A", "Bee"}));
    EXPECT_TRUE(QVideoSettingXml::RemoveAllPlayLists());
    // Clearing lists that are already empty succeeds, unlike the first call of this test, when
    // nothing had been saved.
    EXPECT_TRUE(QVideoSettingXml::RemoveAllPlayLists());
    EXPECT_TRUE(QVideoSettingXml::GetAllPlayLists().isEmpty());

    // A write that cannot happen is reported.
    LogCapture log(homePath() + "/log");
    const QString folder = QFileInfo(data("CustomedLists.xml")).absolutePath();
    // Without write permission on the folder, no file in it can be created or replaced, though an
    // existing one could still be overwritten in place.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const bool appended = QVideoSettingXml::AppendPlayList("C");
    // Permissions are restored before any check, so a failed one cannot leave behind a folder that
    // resists cleanup.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not bound by permission bits, so the write would succeed there and the check would
    // mean nothing.
    if (::geteuid() != 0) {
        EXPECT_FALSE(appended);
        EXPECT_TRUE(log.text().contains("Error:"));
    }
}

// GoogleTest does not let TEST and TEST_F share a suite name, so this suite has a name of its own.
TEST(VideoSettingText, PresetsAndText)
{
    // The old entry shows that the list is replaced. The text is split at commas, each piece is
    // trimmed and empty pieces are dropped; "0" becomes "Auto" without a unit, while "15" becomes
    // "15 fps".
    std::vector<std::string> list = {"stale"};
    QVideoSettingXml::analysisTextInfo("0, 15,30 ,, ,", " fps", list);
    EXPECT_EQ(list, std::vector<std::string>({"Auto", "15 fps", "30 fps"}));
    QVideoSettingXml::analysisTextInfo("", list);
    EXPECT_TRUE(list.empty());
    // Only "0" is special here: words get the unit too, so "Original" turns into "Original kbps".
    // addUnit below differs and leaves "Original" as it is.
    QVideoSettingXml::analysisTextInfo("Original,Auto", " kbps", list);
    EXPECT_EQ(list, std::vector<std::string>({"Original kbps", "Auto kbps"}));

    struct UnitCase { const char* value; const char* key; const char* expected; };
    // The key selects the unit, and an unknown key adds none. An empty value still gets its unit,
    // giving " fps". The first element names its type because the compiler cannot deduce it from
    // the plain braces of the others.
    for (const UnitCase& c : {UnitCase{" 30 ", "V_FrameRate", "30 fps"}, {"0", "V_BitRate", "Auto"},
                              {"Original", "V_BitRate", "Original"}, {"44100", "A_SampleRate", "44100 HZ"},
                              {"80", "V_Quality", "80 %"}, {"128", "A_BitRate", "128 kbps"}, {"", "V_FrameRate", " fps"},
                              {"7", "Other", "7"}})
        EXPECT_EQ(QVideoSettingXml::addUnit(c.value, c.key), c.expected) << c.value << " " << c.key;

    std::string s = "   ";
    EXPECT_EQ(QVideoSettingXml::trim(s), "");
    // Only spaces are stripped from the ends; the closing tab stays, and so does the space inside.
    s = "  a b\t";
    EXPECT_EQ(QVideoSettingXml::trim(s), "a b\t");

    // The shipped preset file.
    FormatAllInfo* info = QVideoSettingXml::GetFormatAllInfo("MP4");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->bOnlyAudio);
    EXPECT_EQ(info->frameRates.front(), "Auto");
    EXPECT_EQ(info->frameRates.back(), "60 fps");
    EXPECT_EQ(info->sampleRates.back(), "48000 HZ");
    info = QVideoSettingXml::GetFormatAllInfo("MP3");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->bOnlyAudio);
    // An audio-only format gives empty video lists, not lists that hold "Auto".
    EXPECT_TRUE(info->videoEncoders.empty());
    EXPECT_EQ(QVideoSettingXml::GetFormatAllInfo(""), nullptr);
    EXPECT_EQ(QVideoSettingXml::GetFormatAllInfo("NOPE"), nullptr);

    QualitySet* q = QVideoSettingXml::GetQuality("HIGH_QUALITY", "MP4");
    ASSERT_NE(q, nullptr);
    // Preset values arrive with their units already added, ready to compare with the entries of
    // the lists above.
    EXPECT_EQ(q->V_FrameRate, "30 fps");
    EXPECT_EQ(q->V_Quality, "90 %");
    EXPECT_EQ(q->A_SampleRate, "48000 HZ");
    EXPECT_EQ(QVideoSettingXml::GetQuality("HIGH_QUALITY", "MP3")->V_Encoder, "");
    EXPECT_EQ(QVideoSettingXml::GetQuality("NO_SUCH", "MP4"), nullptr);

    FileFormatInfo* f = QVideoSettingXml::GetFormatInfo("MKV");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->V_Extend, "mkv");
    EXPECT_EQ(QVideoSettingXml::GetFormatInfo(""), nullptr);

    const QString langs = QZVProjectPath::getResourcePath() + "/Language/Language.xml";
    EXPECT_TRUE(QVideoSettingXml::GetLanguage(langs).contains("Deutsch"));
    // The name shown in the language list is the lookup key; the second part of the returned pair
    // is the English name.
    EXPECT_EQ(QVideoSettingXml::GetLanguageFile(langs, "Deutsch").second, "German");
}
