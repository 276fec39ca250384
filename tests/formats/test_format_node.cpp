// The format tree node, the format records and the typed key/value row.
#include "MediaFormatRecords.h"
#include "QFEBaseChunk.h"
#include "QFormatChunk.h"

#include "ZvTestSupport.h"

using namespace MEDIA_FORMAT;

namespace {

// Counts destructions so ownership can be checked.
struct CountedNode : QFEBaseChunk
{
    // The counter is borrowed, so the int it points at must outlive the node; the tests declare it
    // before any tree that holds such nodes.
    explicit CountedNode(int* counter, const QString& name = QString()) : QFEBaseChunk(false), m_counter(counter)
    {
        setName(name);
    }
    // The override runs even when a node is deleted through a QFEBaseChunk pointer, which is how a
    // parent destroys its children.
    ~CountedNode() override { ++*m_counter; }
    int* m_counter;
};

// Returns a heap node without a parent. The caller has to hand it to AddChild, after which the
// tree destroys it. The false passed with the platform word keeps the setting to this node alone.
QFEBaseChunk* named(const QString& name, int sortId = 0, const QString& platform = QString())
{
    auto* node = new QFEBaseChunk(false);
    node->setName(name);
    node->setSortId(sortId);
    node->setSupportPlatform(platform, false);
    return node;
}

} // namespace

// The second argument of AddChild decides who picks the sort id. With false the node keeps its
// own; with true it gets one more than the largest id among the children, so 3, 0 and 7 lead to 8
// and the preset 100 is overwritten.
TEST(FormatNode, SortIdsOfAddedChildren)
{
    QFEBaseChunk root;
    root.AddChild(named("a", 3), false);
    root.AddChild(named("b", 0), false);
    root.AddChild(named("c", 7), false);
    QFEBaseChunk* added = named("d", 100);
    ASSERT_TRUE(root.AddChild(added, true));
    EXPECT_EQ(added->sortId(), 8);
    EXPECT_EQ(added->parentNode(), &root);

    // The search for the largest id starts from 0, so -4 and -1 do not count and the next id is 1,
    // the same as for a node without children.
    QFEBaseChunk negatives;
    negatives.AddChild(named("x", -4), false);
    negatives.AddChild(named("y", -1), false);
    EXPECT_EQ(negatives.createChildSortId(), 1);
    QFEBaseChunk empty;
    EXPECT_EQ(empty.createChildSortId(), 1);

    // A null child is refused with false and adds no empty slot, which the count of 4 below
    // confirms.
    EXPECT_FALSE(root.AddChild(nullptr, true));
    // The same node twice would be destroyed twice.
    EXPECT_FALSE(root.AddChild(added, true));
    EXPECT_EQ(root.GetChildCount(), 4);
    // The refused second add must not renumber the node. Had the id been assigned before the
    // duplicate check, it would now be 9.
    EXPECT_EQ(added->sortId(), 8);
}

// Valid indexes run from 0 to the count minus one. Outside that range a lookup gives null and a
// removal gives false, leaving the list as it was.
TEST(FormatNode, IndexesAndRemoval)
{
    int destroyed = 0;
    QFEBaseChunk root;
    auto* first = new CountedNode(&destroyed, "first");
    auto* second = new CountedNode(&destroyed, "second");
    root.AddChild(first);
    root.AddChild(second);
    EXPECT_EQ(root.GetChildByIndex(-1), nullptr);
    EXPECT_EQ(root.GetChildByIndex(root.GetChildCount()), nullptr);
    EXPECT_FALSE(root.RemoveChildAt(root.GetChildCount()));
    EXPECT_EQ(root.GetChildCount(), 2);

    // Passing false detaches the node without destroying it, so ownership passes to the caller.
    EXPECT_TRUE(root.RemoveChild(first, false));
    EXPECT_EQ(destroyed, 0);
    // Detaching leaves the parent link in place, so a non-null parentNode() does not prove that
    // the node is still in that parent's list.
    EXPECT_EQ(first->parentNode(), &root);
    EXPECT_FALSE(root.RemoveChild(first, false));
    // The test owns this node since it was detached. Root no longer lists it and so cannot delete
    // it a second time.
    delete first;
    EXPECT_EQ(destroyed, 1);

    // After the first removal "second" has moved down to index 0. Without the extra argument the
    // removal also destroys the node, which takes the counter from 1 to 2.
    EXPECT_TRUE(root.RemoveChildAt(0));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(root.GetChildCount(), 0);
}

// Lookup by name passes over nodes whose platform word does not fit. The expectations hold for a
// Mac build: "All", "Mac" and an empty word are visible, while "Win" and the lower-case "mac" are
// not.
TEST(FormatNode, NamesHonourPlatformWords)
{
    QFEBaseChunk root;
    root.AddChild(named("MP4", 1, "All"));
    root.AddChild(named("WIN", 2, "Win"));
    root.AddChild(named("lower", 3, "mac"));
    root.AddChild(named("MOV", 4, "Mac"));

    EXPECT_EQ(root.getChildByName("  MP4 ")->Name(), "MP4");
    // Unlike getChildByName, this check does not trim its argument, so the two can disagree about
    // the same text.
    EXPECT_FALSE(root.isExisitChildName("  MP4 "));
    EXPECT_TRUE(root.isExisitChildName("MP4"));
    EXPECT_EQ(root.getChildByName("WIN"), nullptr);
    EXPECT_EQ(root.getChildByName("lower"), nullptr);
    EXPECT_NE(root.getChildByName("MOV"), nullptr);
    // Hidden nodes still take up a slot: count and index access see all four, and only the
    // name-based calls skip them.
    EXPECT_EQ(root.GetChildCount(), 4);
    EXPECT_EQ(root.GetChildByIndex(1)->Name(), "WIN");
    // Removal by name uses the same filter, so a hidden node cannot be removed this way. For the
    // same reason its name counts as free in the next line.
    EXPECT_FALSE(root.RemoveChild(QString("WIN")));
    EXPECT_EQ(root.getUniqueChildName("WIN"), "WIN");

    // A taken name gets the first free number, starting at _1. Once MP4 and MP4_1 both exist, the
    // next result is MP4_2.
    EXPECT_EQ(root.getUniqueChildName("MOV"), "MOV_1");
    root.AddChild(named("MP4_1", 5));
    EXPECT_EQ(root.getUniqueChildName("MP4"), "MP4_2");
    // An empty request falls back to "Custom Item", which is then numbered like any other name
    // once it is taken.
    EXPECT_EQ(root.getUniqueChildName(""), "Custom Item");
    root.AddChild(named("Custom Item", 6));
    EXPECT_EQ(root.getUniqueChildName(""), "Custom Item_1");

    EXPECT_TRUE(root.RemoveChild(QString(" MP4 ")));
    EXPECT_EQ(root.getChildByName("MP4"), nullptr);
}

TEST(FormatNode, PlatformWordsOfSubtrees)
{
    QFEBaseChunk root;
    QFEBaseChunk* category = named("Video", 1, "Win");
    category->AddChild(named("MP4", 1, "All"));
    category->AddChild(named("MOV"));
    root.AddChild(category);

    // An empty word is not pushed down even with the recursive flag, so "Win", "All" and the empty
    // word below all survive.
    root.setSupportPlatform("", true);
    EXPECT_EQ(category->getSupportPlatform(), "Win");
    EXPECT_EQ(category->GetChildByIndex(0)->getSupportPlatform(), "All");
    EXPECT_EQ(category->GetChildByIndex(1)->getSupportPlatform(), "");

    // A non-empty word replaces what the descendants had, at every depth: the category loses
    // "Win", and the unset grandchild gets "Mac" too.
    root.setSupportPlatform("Mac", true);
    EXPECT_EQ(root.getSupportPlatform(), "Mac");
    EXPECT_EQ(category->getSupportPlatform(), "Mac");
    EXPECT_EQ(category->GetChildByIndex(1)->getSupportPlatform(), "Mac");
    EXPECT_TRUE(category->isSupportPlatform());
}

// Deleting the top node must reach each level exactly once: the category, the media node and its
// two encoders make 4.
TEST(FormatNode, DestroyingACategoryDestroysTheSubtree)
{
    int destroyed = 0;
    auto* category = new CountedNode(&destroyed, "Video");
    auto* media = new CountedNode(&destroyed, "MP4");
    media->AddChild(new CountedNode(&destroyed, "H264"));
    media->AddChild(new CountedNode(&destroyed, "HEVC"));
    category->AddChild(media);
    delete category;
    EXPECT_EQ(destroyed, 4);
}

// A copy takes the node's own fields but no children. If two nodes listed the same child, both
// would destroy it.
TEST(FormatNode, CopiesNeverShareChildren)
{
    int destroyed = 0;
    QFEBaseChunk parent;
    QFEBaseChunk source;
    source.setName("MP4");
    source.setIcon("mp4");
    source.setSortId(5);
    source.setShow(false);
    source.setSupportPlatform("All", false);
    source.SetTitle("row title");
    // Sets only the back link, without going through AddChild. The copy below takes over the same
    // pointer.
    source.setParentNode(&parent);
    source.AddChild(new CountedNode(&destroyed, "H264"));
    {
        QFEBaseChunk copy(source);
        EXPECT_EQ(copy.Name(), "MP4");
        EXPECT_EQ(copy.Icon(), "mp4");
        EXPECT_EQ(copy.sortId(), 5);
        EXPECT_FALSE(copy.getShow());
        EXPECT_EQ(copy.getSupportPlatform(), "All");
        EXPECT_EQ(copy.parentNode(), &parent);
        // The row title is not among the copied fields, although the name and icon are.
        EXPECT_EQ(copy.GetTitle(), "");
        EXPECT_EQ(copy.GetChildCount(), 0);
        // The custom list empties every copy right after copying.
        copy.ClearChilds(false);
    }
    // The copy has been cleared and destroyed by now, and the source's child is still alive.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(source.GetChildCount(), 1);

    QFEBaseChunk target;
    target.AddChild(new CountedNode(&destroyed, "own"));
    // Assignment leaves the target's child list alone: it neither drops "own" nor takes "H264"
    // from the source.
    target = source;
    EXPECT_EQ(target.GetChildCount(), 1);
    EXPECT_EQ(target.GetChildByIndex(0)->Name(), "own");
}

TEST(FormatRecords, DefaultsAndCopies)
{
    MediaDefInfo def;
    EXPECT_EQ(def.SetModel, 1);
    EXPECT_EQ(def.width, 0);
    EXPECT_EQ(def.UseAutoFlags, 0);
    EXPECT_EQ(def.VCode.Name(), "");
    def.VCode.setName("H264");
    def.VCode.title = "H.264";
    def.VCode.values = {1, 2};
    def.VBitRate = 2000;
    def.FrameRate = 29.97f;
    QFECustomDefInfo custom;
    // The cast selects the base assignment, so only the MediaDefInfo part is written and the
    // fields that the custom record adds keep their values.
    static_cast<MediaDefInfo&>(custom) = def;
    EXPECT_EQ(custom.SetModel, 1);
    EXPECT_EQ(custom.VCode.Name(), "H264");
    EXPECT_EQ(custom.VCode.title, "H.264");
    // Assigning a codec entry carries its name and title but not its list of values, so {1, 2}
    // must be filled in again where it is needed.
    EXPECT_TRUE(custom.VCode.values.empty());
    EXPECT_EQ(custom.VBitRate, 2000);
    EXPECT_FLOAT_EQ(custom.FrameRate, 29.97f);
}

// The first customDefInfo() call builds the record and later calls return the same pointer. The
// names come from the parent chain, so the encoder is linked under media and category first.
TEST(FormatRecords, CustomDefaultsOfAnEncoder)
{
    QFEBaseChunk root;
    auto* category = new QCategorieChunk();
    category->setName("Video");
    auto* media = new QMediaTypeChunk();
    media->setName("MP4");
    auto* encoder = new MediaEncoderChunk();
    encoder->setName("H264 720p");
    encoder->Default.width = 1280;
    root.AddChild(category);
    category->AddChild(media);
    media->AddChild(encoder);

    QFECustomDefInfo* info = encoder->customDefInfo();
    EXPECT_EQ(info, encoder->customDefInfo());
    EXPECT_EQ(info->categorie, "Video");
    EXPECT_EQ(info->mediaType, "MP4");
    EXPECT_EQ(info->encoder, "H264 720p");
    EXPECT_EQ(info->width, 1280);
    // The record took its own copy of the defaults, so a later change to Default does not reach it
    // and the width stays 1280.
    encoder->Default.width = 640;
    EXPECT_EQ(info->width, 1280);

    // Copying an encoder shares the pointer to the record instead of building a second one, while
    // Default is copied with its current width of 640.
    MediaEncoderChunk copy(*encoder);
    EXPECT_EQ(copy.customDefInfo(), info);
    EXPECT_EQ(copy.Default.width, 640);
    delete info; // the custom-format list owns it in the program
}

TEST(FormatRecords, ChosenAndCustomFormatsFromAnEncoder)
{
    QFEBaseChunk root;
    auto* category = new QCategorieChunk();
    category->setName("Video");
    auto* media = new QMediaTypeChunk();
    media->setName("MP4");
    auto* encoder = new MediaEncoderChunk();
    encoder->setName("HEVC");
    encoder->setSupportPlatform("All", false);
    encoder->editModel = 0;
    root.AddChild(category);
    category->AddChild(media);
    media->AddChild(encoder);

    QFEFormatChunk chosen;
    // Choosing an encoder copies its name and those of its two ancestors, but does not put the
    // chosen record into the tree, hence the null parent.
    chosen.setEncoderChunk(encoder);
    EXPECT_EQ(chosen.sourceChunk(), encoder);
    EXPECT_EQ(chosen.encoder, "HEVC");
    EXPECT_EQ(chosen.mediaType, "MP4");
    EXPECT_EQ(chosen.categorie, "Video");
    EXPECT_EQ(chosen.Name(), "HEVC");
    EXPECT_EQ(chosen.parentNode(), nullptr);

    MediaEncoderChunk orphan;
    orphan.setName("Lonely");
    QFEFormatChunk kept;
    kept.mediaType = "old media";
    kept.categorie = "old category";
    // Without a parent there is nothing to read the media and category from, so the earlier texts
    // stay while encoder and source are updated.
    kept.setEncoderChunk(&orphan);
    EXPECT_EQ(kept.encoder, "Lonely");
    EXPECT_EQ(kept.sourceChunk(), &orphan);
    EXPECT_EQ(kept.mediaType, "old media");
    EXPECT_EQ(kept.categorie, "old category");
    // Null is ignored and does not clear the previous source.
    kept.setEncoderChunk(nullptr);
    EXPECT_EQ(kept.sourceChunk(), &orphan);

    QFECostomEncoder custom;
    custom.editModel = 7;
    // With false only the source pointer is stored. With true the names and editModel are copied
    // as well, which turns 7 into the encoder's 0.
    custom.setEncoderChunk(encoder, false);
    EXPECT_EQ(custom.sourceEncoder(), encoder);
    EXPECT_EQ(custom.encoder, "");
    EXPECT_EQ(custom.categorie, "");
    EXPECT_EQ(custom.editModel, 7);
    custom.setEncoderChunk(encoder, true);
    EXPECT_EQ(custom.encoder, "HEVC");
    EXPECT_EQ(custom.mediaType, "MP4");
    EXPECT_EQ(custom.categorie, "Video");
    EXPECT_EQ(custom.editModel, 0);
}

TEST(FormatRecords, CodecEntriesCopyWithAFreshNodePart)
{
    CodecParam h264("H264", "H.264");
    CodecParam aac("AAC ", "AAC");
    VideoCodecInfo video;
    video.setName("should not travel");
    video.setSortId(3);
    // Entries hold plain pointers to codec parameters and copies share them, so h264 and aac must
    // outlive each entry that refers to them.
    video.codec = &h264;
    AudioCodecInfo audio;
    audio.codec = &aac;
    audio.videoCodec = &h264;
    audio.BitDepth = {16, 24};
    video.ACode.push_back(audio);
    video.useQuality = true;

    VideoCodecInfo copy(video);
    // The name is left behind, yet the sort id of 3 travels with the copy.
    EXPECT_EQ(copy.Name(), "");
    EXPECT_EQ(copy.sortId(), 3);
    EXPECT_EQ(copy.codec, &h264);
    ASSERT_EQ(copy.ACode.size(), 1u);
    EXPECT_EQ(copy.ACode[0].codec, &aac);
    EXPECT_EQ(copy.ACode[0].BitDepth, (std::vector<int>{16, 24}));
    EXPECT_TRUE(copy.useQuality);
    // Never set in this test, so true is the default that the copy has to keep.
    EXPECT_TRUE(copy.useBitRate);
}

TEST(FormatChunk, TypedValuesInItsOwnStore)
{
    QFormatChunk row;
    // A missing key is not an error: each getter returns the zero, empty or false value of its
    // type.
    EXPECT_EQ(row.getIntValue("missing"), 0);
    EXPECT_EQ(row.getStringValue("missing"), "");
    EXPECT_FALSE(row.getBoolValue("missing"));
    EXPECT_EQ(row.getDoubleValue("missing"), 0.0);
    row.setIntValue("n", -5);
    EXPECT_EQ(row.getIntValue("n"), -5);
    row.setIntValue("n", 9);
    EXPECT_EQ(row.getIntValue("n"), 9);
    row.setDoubleValue("d", 2.5);
    EXPECT_EQ(row.getDoubleValue("d"), 2.5);
    // This value needs 41 bits, so passing through a 32-bit integer anywhere would lose it.
    row.setInt64Value("big", 1LL << 40);
    EXPECT_EQ(row.getInt64Value("big"), 1LL << 40);
    row.setBoolValue("b", true);
    EXPECT_TRUE(row.getBoolValue("b"));
    // The explicit length keeps the zero byte inside the string. Built from the literal alone, it
    // would end after "a".
    row.setStringValue("s", std::string("a\0b", 3));
    EXPECT_EQ(row.getStringValue("s"), std::string("a\0b", 3));
    // The base store stays empty.
    EXPECT_EQ(row.QDataStorage::getIntValue("n"), 0);
    EXPECT_EQ(row.QDataStorage::getStringValue("s"), "");
}
