// Recent and custom format files: binding, dropping, broken files and the
// exit writes when the template is missing.
#include "FormatsTestUtil.h"

#include <QFile>

using namespace MEDIA_FORMAT;
using formatstest::appData;
using formatstest::makeManager;
using formatstest::xpath;

namespace {

// Puts prepared files into the format folder before a manager is built, so each test decides what
// the manager finds at start. The folder has to be created here because the files are written
// before any manager exists.
class FormatLists : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QDir().mkpath(appData() + "/format");
    }
    QString file(const QString& name) const { return appData() + "/format/" + name; }
    // An ASSERT needs a function returning void and ends just this helper; the calling test runs
    // on and fails in its later checks.
    void write(const QString& name, const QByteArray& text) { ASSERT_TRUE(zvtest::writeFile(file(name), text)); }
};

// Two of the three items can be bound; the one in the middle names an unknown media type, and the
// stray element is not an item at all. The dropped item carries the highest sort id, 5, so the ids
// given out later reveal whether it still counts.
const QByteArray kRecent = R"(<?xml version="1.0" encoding="UTF-8"?>
<root><recent>
  <item srotId="2" categorie="Video" mediaType="MP4" encoder="H264 720p"/>
  <item srotId="5" categorie="Video" mediaType="NoSuchType" encoder="H264 720p"/>
  <other/>
  <item srotId="3" categorie="Video" mediaType="MKV" encoder="H264 1080p"/>
</recent></root>
)";

// Returns a new, unbound chunk that holds names only. It belongs to the caller until a list takes
// it in.
QFEFormatChunk* chosen(const char* category, const char* media, const char* encoder)
{
    auto* f = new QFEFormatChunk();
    f->categorie = category;
    f->mediaType = media;
    f->encoder = encoder;
    return f;
}

} // namespace

TEST_F(FormatLists, RecentEntriesThatNoLongerBindAreDropped)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    write("FormatRecent.xml", kRecent);
    {
        // The inner scope ends the manager, whose destructor writes the list files queried after
        // it.
        auto video = makeManager(true);
        QFEBaseChunk* recent = video->RecentList()->rootChunk();
        ASSERT_EQ(recent->GetChildCount(), 2);
        auto* first = dynamic_cast<QFEFormatChunk*>(recent->GetChildByIndex(0));
        EXPECT_EQ(first->sortId(), 2);
        EXPECT_EQ(first->Name(), "H264 720p");
        // The file stores neither an icon nor a source, so both of these come from binding the
        // entry to the template.
        EXPECT_EQ(first->Icon(), "mp4_sub");
        EXPECT_NE(first->sourceChunk(), nullptr);

        // Using an existing entry again moves it to the top without a new entry.
        QFEFormatChunk* again = chosen("Video", "MP4", "H264 720p");
        video->RecentList()->addFormat(again);
        EXPECT_EQ(recent->GetChildCount(), 2);
        // The new id is one above the highest still in the list: 2 and 3 survived, which gives 4.
        // Had the dropped 5 counted, this would be 6.
        EXPECT_EQ(first->sortId(), 4);
        // The list matched an entry it already had and did not keep this object, so the test
        // deletes it. The fresh chunk below does become an entry, with id 5, and is removed
        // through the list.
        delete again;
        QFEFormatChunk* fresh = chosen("Video", "MOV", "ProRes 422");
        video->RecentList()->addFormat(fresh);
        EXPECT_EQ(recent->GetChildCount(), 3);
        EXPECT_EQ(fresh->sortId(), 5);
        video->RecentList()->deleteFormat(fresh);
        EXPECT_EQ(recent->GetChildCount(), 2);
    }
    EXPECT_EQ(xpath(file("FormatRecent.xml"), "count(/root/recent/item)"), "2");
    EXPECT_EQ(xpath(file("FormatRecent.xml"), "string(/root/recent/item[1]/@srotId)"), "4");
}

TEST_F(FormatLists, RecentEntriesOfACustomFormat)
{
    auto video = makeManager(true);
    MediaEncoderChunk* source = nullptr;
    QFEBaseChunk* mp4 = video->getRootNode()->getChildByName("Video")->getChildByName("MP4");
    source = dynamic_cast<MediaEncoderChunk*>(mp4->getChildByName("H264 1080p"));
    ASSERT_NE(source, nullptr);
    auto* custom = new QFECostomEncoder();
    custom->setEncoderChunk(source, true);
    custom->setName("Mine");
    ASSERT_TRUE(video->CostomList()->addChunk(custom));

    QRecentFormatList* recent = video->RecentList();
    QFEFormatChunk* used = chosen("Custom", "MP4", "Mine");
    // The category "Custom" sends the lookup to the custom tree, the third argument; other
    // categories are looked up in the template tree.
    ASSERT_TRUE(QRecentFormatList::bindSourceChunk(used, video->getRootNode(), video->CostomList()->rootChunk()));
    recent->addFormat(used);
    EXPECT_EQ(recent->rootChunk()->GetChildCount(), 1);
    QFEFormatChunk* one = chosen("Custom", "MP4", "Mine");
    ASSERT_TRUE(QRecentFormatList::bindSourceChunk(one, video->getRootNode(), video->CostomList()->rootChunk()));
    EXPECT_EQ(one->sourceChunk(), custom);
    // A second entry pointing at the same custom format, next to the first.
    recent->rootChunk()->AddChild(one, true);
    recent->addFormat(chosen("Video", "MP4", "H264 1080p"));
    ASSERT_EQ(recent->rootChunk()->GetChildCount(), 3);
    // Both entries of the custom format have to go in one call. They are neighbours, so a loop
    // that removes one and then steps on would skip the second and leave two entries instead of
    // one.
    recent->deleteCostomFormat(custom);
    ASSERT_EQ(recent->rootChunk()->GetChildCount(), 1);
    EXPECT_EQ(dynamic_cast<QFEFormatChunk*>(recent->rootChunk()->GetChildByIndex(0))->categorie, "Video");

    // The recent entries were cleared first because they point to this very object. In the
    // opposite order they would be left with a dangling source.
    video->CostomList()->deleteChunk(custom);
    QFEFormatChunk probe;
    probe.categorie = "Custom";
    probe.mediaType = "MP4";
    probe.encoder = "Mine";
    // With the custom format gone, its names no longer bind. A missing template root also makes
    // binding fail.
    EXPECT_FALSE(QRecentFormatList::bindSourceChunk(&probe, video->getRootNode(), video->CostomList()->rootChunk()));
    EXPECT_FALSE(QRecentFormatList::bindSourceChunk(&probe, nullptr, video->CostomList()->rootChunk()));
}

TEST_F(FormatLists, CustomFileWithDefaultRecordsOnly)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    // Two items share a name and differ in bit rate, 111 and 222, so they can be told apart after
    // saving. "Gone" and the second default record both name an encoder the template does not
    // have, yet they are treated differently: the item is dropped, the record is kept.
    write("FormatCostom.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<root><Custom>
  <item name="Kept A" categorie="Video" mediaType="MP4" encoder="H264 720p"><Default><VBitRate value="111"/></Default></item>
  <item name="Kept A" categorie="Video" mediaType="MP4" encoder="H264 720p"><Default><VBitRate value="222"/></Default></item>
  <item name="Gone" categorie="Video" mediaType="MP4" encoder="Removed encoder"/>
  <CustomDefInfos>
    <item categorie="Video" mediaType="MP4" encoder="H264 480p"><Default><Resolution width="320" height="240"/></Default></item>
    <item categorie="Video" mediaType="MP4" encoder="Removed encoder"/>
  </CustomDefInfos>
</Custom></root>
)");
    {
        auto video = makeManager(true);
        QFECostomFormatList* list = video->CostomList();
        // Both records are loaded, including the one that has no encoder to attach to.
        ASSERT_EQ(list->customDefInfos().size(), 2u);
        QFEBaseChunk* mp4 = video->getRootNode()->getChildByName("Video")->getChildByName("MP4");
        auto* h480 = dynamic_cast<MediaEncoderChunk*>(mp4->getChildByName("H264 480p"));
        ASSERT_NE(h480->customDefInfoIfAny(), nullptr);
        EXPECT_EQ(h480->customDefInfoIfAny()->width, 320);
        QDQFormatInfo info;
        ASSERT_TRUE(video->getFormatInfo(info, "Video", "MP4", "H264 480p"));
        // The user's own defaults win over the encoder's when the format is looked up under its
        // template category.
        EXPECT_EQ(info.nWidth, 320);

        QFEBaseChunk* copy = list->rootChunk()->getChildByName("MP4");
        ASSERT_NE(copy, nullptr);
        // Media types in the custom tree remember which template category they stand for, since
        // the root above them is "Custom" and no longer tells.
        EXPECT_EQ(dynamic_cast<QMediaTypeChunk*>(copy)->categorie, "Video");
        ASSERT_EQ(copy->GetChildCount(), 2); // same names kept as saved; "Gone" has no place
        EXPECT_EQ(copy->GetChildByIndex(0)->Name(), "Kept A");
        EXPECT_EQ(copy->GetChildByIndex(1)->Name(), "Kept A");
    }
    const QString costom = file("FormatCostom.xml");
    EXPECT_EQ(xpath(costom, "count(/root/Custom/item)"), "2");
    // The record without an encoder is written back, so a user's settings are not lost when the
    // template drops an encoder.
    EXPECT_EQ(xpath(costom, "count(/root/Custom/CustomDefInfos/item)"), "2");
    // The second item still holds 222, so equal names neither merged the two nor changed their
    // order.
    EXPECT_EQ(xpath(costom, "string(/root/Custom/item[2]/Default/VBitRate/@value)"), "222");
}

TEST_F(FormatLists, BrokenFilesAreKeptAsBad)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    // Cut off in the middle of an attribute, as an interrupted write would leave it.
    const QByteArray truncated = "<?xml version=\"1.0\"?>\n<root><Custom><item name=\"Mine\" categorie=\"Vi";
    write("FormatCostom.xml", truncated);
    write("FormatRecent.xml", "<root><recent><item");
    write("FormatCurrent.xml", "not xml at all");
    {
        auto video = makeManager(true);
        EXPECT_EQ(video->currentFormat(), nullptr);
        EXPECT_EQ(video->RecentList()->rootChunk()->GetChildCount(), 0);
        // Gives the manager a current format to write when it ends, which the last check of this
        // test reads back.
        video->setInitCurrentFormat("Video", "MP4", "Same as source");
    }
    // The bytes are compared so that the user's data is known to survive unchanged under the new
    // name.
    EXPECT_EQ(zvtest::readBytes(file("FormatCostom.xml.bad")), truncated);
    EXPECT_TRUE(QFile::exists(file("FormatRecent.xml.bad")));
    EXPECT_TRUE(QFile::exists(file("FormatCurrent.xml.bad")));
    // What replaced them is whole and valid.
    for (const char* name : {"FormatCostom.xml", "FormatRecent.xml", "FormatCurrent.xml"})
        EXPECT_EQ(zvtest::run("xmllint", {"--noout", file(name)}).exitCode, 0) << name;
    EXPECT_EQ(xpath(file("FormatCurrent.xml"), "string(//format/@encoder)"), "Same as source");
}

TEST_F(FormatLists, NoTemplateMeansNoExitWritesOfTheLists)
{
    const QByteArray custom = R"(<?xml version="1.0"?>
<root><Custom><item name="Mine" categorie="Video" mediaType="MP4" encoder="H264 720p"/><CustomDefInfos/></Custom></root>
)";
    write("FormatCostom.xml", custom);
    write("FormatRecent.xml", kRecent);
    {
        // Without a template nothing can be bound, so both lists come up empty. Saving them at
        // exit would overwrite the user's files with empty ones, which is why the files are
        // compared byte for byte afterwards.
        auto video = makeManager(true, "/nonexistent/FormatConfig.xml");
        EXPECT_EQ(video->getRootNode(), nullptr);
        EXPECT_EQ(video->RecentList()->rootChunk()->GetChildCount(), 0);
        EXPECT_EQ(video->CostomList()->rootChunk()->GetChildCount(), 0);
        video->setInitCurrentFormat("Video", "MP4", "Same as source");
        // A current format can still be set, but it has no encoder behind it, so the result is a
        // default-constructed info.
        EXPECT_EQ(video->getFormatInfo(), QDQFormatInfo());
    }
    EXPECT_EQ(zvtest::readBytes(file("FormatCostom.xml")), custom);
    EXPECT_EQ(zvtest::readBytes(file("FormatRecent.xml")), kRecent);
}
