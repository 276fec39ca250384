// Reading and writing the format template: filters, claiming of encoders,
// default blocks, codec lists and the current-format element.
#include "FormatsTestUtil.h"
#include "QFormatConfigFile.h"
#include "QXMLElement.h"

#include <QTemporaryDir>

using namespace MEDIA_FORMAT;
using formatstest::dumpTree;

namespace {

// Each test gets its own parsed copy of the template fixture plus a manager whose value lists were
// filled from that same document. The manager's own template path leads nowhere, so the trees
// under test come from explicit reader calls.
class FormatFile : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base runs first because makeManager asks for the application-data path, which has to
        // lie in the temporary home by then.
        zvtest::TempHomeTest::SetUp();
        // A manager without a template: only its value lists are used here.
        m_manager = formatstest::makeManager(true, "/nonexistent/FormatConfig.xml");
        m_doc = QXMLElement::CreateElementByFile(zvtest::fixturePath("formats/template_cases.xml"));
        // A failed assertion returns from SetUp here, before loadDatas would be handed a null
        // document.
        ASSERT_NE(m_doc, nullptr);
        m_manager->FormatList()->loadDatas(m_doc);
    }
    void TearDown() override
    {
        QXMLElement::ReleaseElement(m_doc);
        m_manager.reset();
        zvtest::TempHomeTest::TearDown();
    }

    // Reads a copy of the fixture, because reading takes every claimed encoder out of the document
    // it is given. Without the copy, a second call in the same test would find nothing left to
    // claim. The tree goes into root, and its dump is returned for comparison.
    QStringList read(unsigned filter, QFEBaseChunk& root)
    {
        QXMLElement copy(m_doc);
        QReadFormatConfigFile reader(m_manager.get());
        EXPECT_TRUE(reader.readConfigFile(&copy, &root, filter));
        return dumpTree(&root);
    }

    // Looks in the first category by position, then by name. The result is null when MP4 or H264
    // is missing or the node is not an encoder, so callers assert on it before use.
    MediaEncoderChunk* h264(QFEBaseChunk& root)
    {
        QFEBaseChunk* media = root.GetChildByIndex(0)->getChildByName("MP4");
        return media ? dynamic_cast<MediaEncoderChunk*>(media->getChildByName("H264")) : nullptr;
    }

    std::unique_ptr<QZVFormatManager> m_manager;
    QXMLElement* m_doc = nullptr;
};

} // namespace

TEST_F(FormatFile, FiltersWhileReading)
{
    struct Case
    {
        unsigned filter;
        // Each line ends in the encoder's editModel. Filter 0x14 keeps just the lines ending in 1,
        // so A2 with its 2 is dropped. Filter 0x18 drops the two LOSS encoders although they end
        // in 0 like the ones it keeps, and 0x22 keeps "Same as source" under SRC but not under
        // MP4, so neither the number nor the encoder's name decides alone.
        QStringList expected;
    } cases[] = {
        {2,
         {"Video/MP4/H264 0", "Video/MP4/Same as source 0", "Video/MP4/Win only 0", "Video/AUD/A1 1",
          "Video/AUD/A2 2", "Video/LOSS/L1 0", "Video/LOSS/L2 0", "Video/SRC/Same as source 0",
          "Orig/Lossless/Keep 0", "Audio/MP3/Same as source 1", "Audio/MP3/MP3 192 1"}},
        {0, {}},
        {0x18,
         {"Video/MP4/H264 0", "Video/MP4/Same as source 0", "Video/MP4/Win only 0", "Video/SRC/Same as source 0"}},
        {0x14, {"Video/AUD/A1 1", "Audio/MP3/Same as source 1", "Audio/MP3/MP3 192 1"}},
        {0x22, {"Video/SRC/Same as source 0", "Orig/Lossless/Keep 0"}},
    };
    cases[1].expected = cases[0].expected; // 0 filters nothing either
    for (const Case& c : cases) {
        // Reading adds children to the root it is given, so each filter needs a fresh one.
        QFEBaseChunk root;
        EXPECT_EQ(read(c.filter, root), c.expected) << "filter " << c.filter;
    }
}

TEST_F(FormatFile, CategoriesMediaTypesAndClaimedEncoders)
{
    QFEBaseChunk root;
    read(2, root);
    // The second "Video" found every encoder claimed and was dropped; so was "Empty".
    ASSERT_EQ(root.GetChildCount(), 3);
    QFEBaseChunk* video = root.GetChildByIndex(0);
    EXPECT_EQ(video->sortId(), 7);
    EXPECT_EQ(video->getSupportPlatform(), "All");
    // A category that names no platform reports an empty string, not "All".
    EXPECT_EQ(root.GetChildByIndex(1)->getSupportPlatform(), "");
    auto* mp4 = dynamic_cast<QMediaTypeChunk*>(video->getChildByName("MP4"));
    ASSERT_NE(mp4, nullptr);
    EXPECT_EQ(mp4->Icon(), "mp4");
    EXPECT_EQ(mp4->subIcon, "mp4s");
    EXPECT_EQ(mp4->format, "mp4(MPEG-4)");
    EXPECT_FALSE(mp4->sourceFile);
    auto* aud = dynamic_cast<QMediaTypeChunk*>(video->getChildByName("AUD"));
    EXPECT_TRUE(aud->Icon().isNull());
    // Child 2 is "Win only". Access by index still reaches an encoder meant for another platform,
    // while the lookup by name on the next line passes over it. Code that walks by index has to
    // look at the platform itself.
    EXPECT_EQ(mp4->GetChildByIndex(2)->getSupportPlatform(), "Win");
    EXPECT_EQ(mp4->getChildByName("Win only"), nullptr);

    // A second read of the same document finds none of the claimed encoders.
    QXMLElement doc(m_doc);
    // Here one document is deliberately read twice, without the copy that the helper makes, to
    // show that claiming changes the document.
    QFEBaseChunk first;
    QFEBaseChunk second;
    QReadFormatConfigFile reader(m_manager.get());
    reader.readConfigFile(&doc, &first, 2);
    reader.readConfigFile(&doc, &second, 2);
    EXPECT_EQ(dumpTree(&second), QStringList());
    EXPECT_EQ(doc.GetChild("Encoders")->GetChildCount(), 1); // the orphan nobody claims

    QFEBaseChunk none;
    // The cast selects the overload that takes an element; the line after it goes through the one
    // that takes a path. Both report failure by returning false.
    EXPECT_FALSE(reader.readConfigFile(static_cast<QXMLElement*>(nullptr), &none, 2));
    EXPECT_FALSE(reader.readConfigFile(QString("/nonexistent.xml"), &none, 2));
}

TEST_F(FormatFile, EncoderDefaultsAndCodecLists)
{
    QFEBaseChunk root;
    read(2, root);
    MediaEncoderChunk* e = h264(root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->format, "mp4 (H.264)");
    EXPECT_EQ(e->suffix, "default");
    EXPECT_EQ(e->formatAuto, 2);
    EXPECT_TRUE(e->isFinish);
    EXPECT_EQ(e->Default.VCode.Name(), "H264");
    EXPECT_EQ(e->Default.width, 1280);
    // The rate is held twice: as a float, and as a fraction whose numerator is fps. 30000/1001
    // gives the 29.97 checked on the next line.
    EXPECT_EQ(e->Default.fps, 30000);
    EXPECT_FLOAT_EQ(e->Default.FrameRate, 29.97f);
    EXPECT_EQ(e->Default.Quality, 0);
    EXPECT_EQ(e->Default.SetModel, 1);
    EXPECT_EQ(e->Default.ABitRate, 128);

    // WMV3 and the nameless item are skipped.
    ASSERT_EQ(e->VCode.size(), 3u);
    const VideoCodecInfo& first = e->VCode[0];
    EXPECT_EQ(first.sortId(), 3);
    ASSERT_NE(first.codec, nullptr);
    EXPECT_EQ(first.codec->title, "H264"); // found in the table, not created
    EXPECT_TRUE(first.useQuality);
    EXPECT_TRUE(first.useBitRate);
    ASSERT_NE(first.FrameRate, nullptr);
    EXPECT_EQ(first.FrameRate->Name(), "FR");
    ASSERT_EQ(first.Resolution.size(), 2u);
    EXPECT_EQ(first.Resolution[0]->Name(), "R720");
    EXPECT_EQ(first.Resolution[1]->Name(), "R480");
    ASSERT_EQ(first.ACode.size(), 1u);
    // An audio codec listed inside a video codec points to that video codec's table entry. One
    // listed directly under the encoder has a null videoCodec, as checked further down.
    EXPECT_EQ(first.ACode[0].videoCodec, first.codec);
    EXPECT_EQ(first.ACode[0].Channels.size(), 1u);
    EXPECT_EQ(first.ACode[0].BitDepth, (std::vector<int>{16, 0}));
    ASSERT_NE(first.ACode[0].SampleRate, nullptr);

    // Both " NEW " items share one codec entry, made by the first with its title.
    ASSERT_NE(e->VCode[1].codec, nullptr);
    // The pointers are compared, not the names: two separate entries with equal names would fail
    // here. The name keeps its surrounding blanks, so it is not trimmed on reading.
    EXPECT_EQ(e->VCode[1].codec, e->VCode[2].codec);
    EXPECT_EQ(e->VCode[1].codec->Name(), " NEW ");
    EXPECT_EQ(e->VCode[1].codec->title, "New one");
    EXPECT_FALSE(e->VCode[1].useBitRate);
    EXPECT_TRUE(e->VCode[2].useBitRate);
    // The count is taken after the unknown codec was added. A separate entry for the second " NEW
    // " item would make it one higher.
    EXPECT_EQ(m_manager->FormatList()->getFormatList(VideoCodecs)->size(), 33u);

    ASSERT_EQ(e->ACode.size(), 1u);
    EXPECT_EQ(e->ACode[0].videoCodec, nullptr);

    // The indexes follow the unfiltered dump: category 2 is Audio after Video and Orig, its first
    // media type is MP3, and the first encoder there is "Same as source".
    auto* same = dynamic_cast<MediaEncoderChunk*>(root.GetChildByIndex(2)->GetChildByIndex(0)->GetChildByIndex(0));
    ASSERT_NE(same, nullptr);
    EXPECT_FALSE(same->isFinish);
    EXPECT_TRUE(same->sourceFile);
    EXPECT_EQ(same->Default.VCode.Name(), "");
    EXPECT_EQ(same->Default.ABitRate, 192);
    ASSERT_EQ(same->ACode.size(), 1u);
    EXPECT_TRUE(same->ACode[0].useBitDepth);
}

TEST_F(FormatFile, WrittenTemplateReadsBackAndIsValidXml)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    QFEBaseChunk root;
    const QStringList before = read(2, root);
    QTemporaryDir dir;
    const QString path = dir.path() + "/written.xml";
    QXMLElement* out = QXMLElement::CreateElementByName("root");
    QSaveFormatConfigFile writer;
    // The tree and the value lists go under one root. Both are needed, since the encoders refer to
    // list entries such as "FR" and "R720" by name.
    writer.saveConfigFile(out, &root);
    m_manager->FormatList()->saveDatas(out);
    ASSERT_TRUE(out->ExportXmlFile(path));
    QXMLElement::ReleaseElement(out);
    EXPECT_EQ(zvtest::run("xmllint", {"--noout", path}).exitCode, 0);

    const QString text = zvtest::readFile(path);
    // The check is on the text because 29.97f widened to double is about 29.9699993. Printed with
    // too many digits, that noise would end up in the file.
    EXPECT_TRUE(text.contains("value=\"29.97\""));
    // A kind-0 encoder writes its video codecs only: its own MP3 list is gone.
    EXPECT_EQ(formatstest::xpath(path, "count(//Encoder[@name='H264']/ACode)"), "0");
    EXPECT_EQ(formatstest::xpath(path, "count(//Encoder[@name='H264']/VCode/item)"), "3");
    EXPECT_EQ(formatstest::xpath(path, "string(//Encoder[@name='H264']/Default/Resolution/@width)"), "1280");

    QXMLElement* doc = QXMLElement::CreateElementByFile(path);
    ASSERT_NE(doc, nullptr);
    QFEBaseChunk again;
    QReadFormatConfigFile reader(m_manager.get());
    // No copy is needed this time: the document is released right after the read, so it may lose
    // its encoders.
    reader.readConfigFile(doc, &again, 2);
    QXMLElement::ReleaseElement(doc);
    EXPECT_EQ(dumpTree(&again), before);
    MediaEncoderChunk* e = h264(again);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ACode.empty());
    ASSERT_EQ(e->VCode.size(), 3u);
    // The link from nested audio to its video codec is a pointer and has to be rebuilt by the
    // reader.
    EXPECT_EQ(e->VCode[0].ACode[0].videoCodec, e->VCode[0].codec);
    EXPECT_FLOAT_EQ(e->Default.FrameRate, 29.97f);
}

TEST_F(FormatFile, CurrentFormatElement)
{
    QXMLElement* empty = QXMLElement::CreateElementByBuffer("<root><Current><format/></Current></root>");
    // A format element without attributes still yields an object with three empty names. A missing
    // element or a null root yields null, as the next checks show. The caller owns the returned
    // object and deletes it.
    QFEFormatChunk* format = QReadFormatConfigFile::readCurrentFormatInfo(empty);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->categorie, "");
    EXPECT_EQ(format->mediaType, "");
    EXPECT_EQ(format->encoder, "");
    delete format;
    QXMLElement::ReleaseElement(empty);

    QXMLElement* noFormat = QXMLElement::CreateElementByBuffer("<root><Current/></root>");
    EXPECT_EQ(QReadFormatConfigFile::readCurrentFormatInfo(noFormat), nullptr);
    QXMLElement::ReleaseElement(noFormat);
    EXPECT_EQ(QReadFormatConfigFile::readCurrentFormatInfo(nullptr), nullptr);

    QFEFormatChunk chosen;
    chosen.categorie = "Video";
    chosen.mediaType = "MP4";
    chosen.encoder = "Same as source";
    QXMLElement* root = QXMLElement::CreateElementByName("root");
    QSaveFormatConfigFile::saveCurrentFormatInfo(root, &chosen);
    QFEFormatChunk* back = QReadFormatConfigFile::readCurrentFormatInfo(root);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->encoder, "Same as source");
    // Reading restores the three names and nothing more. Binding them to an encoder of a tree is a
    // separate step, so the source is still null.
    EXPECT_EQ(back->sourceChunk(), nullptr);
    delete back;
    QXMLElement::ReleaseElement(root);
}
