// Value lists: text forms, lookups, unique names and the template round trip.
#include "QMediaFormatList.h"
#include "QXMLElement.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace MEDIA_FORMAT;

namespace {

// The caller gets a tree that it has to hand back with QXMLElement::ReleaseElement.
QXMLElement* parse(const char* xml)
{
    return QXMLElement::CreateElementByBuffer(QString::fromUtf8(xml));
}

QString templatePath()
{
    return zvtest::sourceDir() + "/resources/config/FormatConfig.xml";
}

// Gives the sizes in list order, so index 0 belongs to list 1. The bounds have to stay at 1 and 8:
// list 0 or 9 gives a null pointer, which would be dereferenced here.
std::vector<int> countsOf(QMediaFormatList& lists)
{
    std::vector<int> counts;
    for (int i = 1; i <= 8; ++i)
        counts.push_back(int(lists.getFormatList(FormatList(i))->size()));
    return counts;
}

} // namespace

// Checks the text that each kind of entry shows (displayText) and the text used for editing its
// values (valueText).
TEST(ValueLists, TextForms)
{
    QMediaFormatsParam rates;
    rates.values = {192, 96, 128};
    // Asking for the text also sorts the stored values in place, as the next check shows, so a
    // caller cannot rely on the order it put in.
    EXPECT_EQ(rates.displayText(), "96,128,192");
    EXPECT_EQ(rates.values, (std::vector<int>{96, 128, 192}));
    rates.values = {5, -3, 5};
    // One value per line, sorted as numbers, with the duplicate 5 kept.
    EXPECT_EQ(rates.valueText(), "-3\n5\n5");
    rates.values.clear();
    EXPECT_EQ(rates.displayText(), "");

    FrameRateParam frames;
    // Each rate holds the value and its fraction. Unlike the plain numbers above, frame rates keep
    // the order given, so 29.97 stays in front of 25.
    frames.frameRates = {{29.97f, 30000, 1001}, {25, 25, 1}};
    EXPECT_EQ(frames.displayText(), "29.97 ,25");
    EXPECT_EQ(frames.valueText(), "29.97\n25");

    QResolutionsParam res;
    res.setName("R1");
    res.width = 1280;
    res.height = 720;
    EXPECT_EQ(res.displayText(), "R1:1280*720");
    EXPECT_EQ(res.valueText(), "1280*720");

    CodecParam codec("H264", "H.264");
    // Both texts use the title and not the name, so changing the title changes what either
    // returns.
    EXPECT_EQ(codec.displayText(), "H.264");
    codec.setTitle("AVC");
    EXPECT_EQ(codec.valueText(), "AVC");

    ChannelsParam channels;
    channels.value = 6;
    EXPECT_EQ(channels.displayText(), "6");
}

TEST(ValueLists, ValuesAndSizesFromText)
{
    // One object serves all the cases, which also shows that setValueText replaces the old values
    // and does not add to them.
    QMediaFormatsParam p;
    struct Case
    {
        // A piece that is empty or no number counts as 0, so "1,,2," gives four values and an
        // empty text gives one. "7\n8" split by commas is a single piece that is no number, hence
        // one 0.
        const char* text;
        bool perLine;
        std::vector<int> expected;
    } cases[] = {
        {"", false, {0}},        {"", true, {0}},         {"1,,2,", false, {1, 0, 2, 0}},
        {"7\n8", true, {7, 8}},  {"7\n8", false, {0}},    {"x,12", false, {0, 12}},
    };
    for (const Case& c : cases) {
        p.setValueText(c.text, c.perLine);
        EXPECT_EQ(p.values, c.expected) << c.text;
    }

    // "x", "X" and "*" separate width and height. Without a separator, or with nothing in front of
    // it, the size is left alone. In "1920*1080*2" the height is read from "1080*2", which is no
    // number and gives 0.
    struct Size
    {
        const char* text;
        unsigned w, h;
    } sizes[] = {
        {"1920x1080", 1920, 1080}, {"1920*1080*2", 1920, 0}, {"x720", 5, 6},   {"640X480", 640, 480},
        {"640-480", 5, 6},         {"1280*720", 1280, 720},  {"axb", 0, 0},
    };
    for (const Size& s : sizes) {
        QResolutionsParam r;
        // 5 and 6 are start values that tell a size left alone from one set to 0.
        r.width = 5;
        r.height = 6;
        r.setSizeText(s.text);
        EXPECT_EQ(r.width, s.w) << s.text;
        EXPECT_EQ(r.height, s.h) << s.text;
    }
    int pair[2] = {1, 2};
    resolutionFromText(pair, "300*200");
    EXPECT_EQ(pair[0], 300);
    EXPECT_EQ(resolutionToText(pair, "x"), "300x200");
}

TEST(ValueLists, LookupsLinksAndUniqueNames)
{
    QXMLElement* root = parse(R"(<root>
      <VideoBitRateList>
        <BitRate name="VB" lowData="1" highData="3" midData="2"><item value="100"/></BitRate>
        <BitRate name="VB"><item value="200"/></BitRate>
        <BitRate><item value="1"/></BitRate>
        <Other name="skip"/>
      </VideoBitRateList>
      <AudioBitRateList><BitRate name="AB"><item value="128"/></BitRate></AudioBitRateList>
      <ResolutionList>
        <Resolution name="R1" width="1280" height="720" bitRate="VB"/>
        <Resolution name="R2" width="640" height="480" bitRate="AB"/>
      </ResolutionList>
      <ChannelsList><Channels name="Stereo" value="2" bitRate="AB"/></ChannelsList>
    </root>)");
    ASSERT_NE(root, nullptr);
    QMediaFormatList lists;
    lists.loadDatas(root);
    // The tree is gone before the first lookup, so the lists must not depend on it after
    // loadDatas.
    QXMLElement::ReleaseElement(root);

    // Four child elements give two entries, and the name VB leads to the first one in the file,
    // recognisable by midData 2.
    EXPECT_EQ(lists.getFormatList(VideoBitRates)->size(), 2u);
    QMediaFormatsParam* first = lists.getFormatList(VideoBitRates)->at(0);
    EXPECT_EQ(lists.getFormatParam("VB", VideoBitRates), first);
    EXPECT_EQ(first->midData, 2);
    auto* r1 = static_cast<QResolutionsParam*>(lists.getFormatParam("R1", Resolutions));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->bitRate, first);
    auto* r2 = static_cast<QResolutionsParam*>(lists.getFormatParam("R2", Resolutions));
    // AB exists only among the audio bit rates. A resolution looks for its link in the video list,
    // so the link stays null, while Stereo finds the same name in the audio list.
    EXPECT_EQ(r2->bitRate, nullptr);
    auto* stereo = static_cast<ChannelsParam*>(lists.getFormatParam("Stereo", Channels));
    EXPECT_EQ(stereo->bitRate, lists.getFormatParam("AB", AudioBitRates));

    EXPECT_EQ(lists.getFormatParam("", VideoBitRates), nullptr);
    // Names must match exactly: neither upper and lower case nor a leading space is evened out.
    EXPECT_EQ(lists.getFormatParam("vb", VideoBitRates), nullptr);
    EXPECT_EQ(lists.getFormatParam(" VB", VideoBitRates), nullptr);
    EXPECT_EQ(lists.getFormatParam("VB", FormatList(9)), nullptr);
    EXPECT_EQ(lists.getFormatList(FormatList(0)), nullptr);

    EXPECT_EQ(lists.getUniqueName("", Resolutions), "Custom Item");
    auto* item = new QResolutionsParam();
    item->setName("Custom Item");
    lists.getFormatList(Resolutions)->push_back(item);
    // The first free number is appended, starting at 1, and only when the plain name is taken.
    EXPECT_EQ(lists.getUniqueName("", Resolutions), "Custom Item_1");
    auto* item1 = new QResolutionsParam();
    item1->setName("Custom Item_1");
    lists.getFormatList(Resolutions)->push_back(item1);
    EXPECT_EQ(lists.getUniqueName("", Resolutions), "Custom Item_2");
    EXPECT_EQ(lists.getUniqueName("R1", Resolutions), "R1_1");
    // An unknown list holds no names to collide with, so the wish comes back unchanged although R1
    // exists among the resolutions.
    EXPECT_EQ(lists.getUniqueName("R1", FormatList(42)), "R1");
}

TEST(ValueLists, CodecListsComeFromTheEncoderTablesOnce)
{
    // The document has no lists at all, so whatever is loaded from it must come from the encoder
    // tables.
    QXMLElement* empty = parse("<root/>");
    QMediaFormatList lists;
    lists.loadDatas(empty);
    // Lists 6 and 7 are left out because they are the codec lists, the only ones filled here.
    for (int i : {1, 2, 3, 4, 5, 8})
        EXPECT_TRUE(lists.getFormatList(FormatList(i))->empty()) << i;
    ASSERT_EQ(lists.getFormatList(VideoCodecs)->size(), 32u);
    ASSERT_EQ(lists.getFormatList(AudioCodecs)->size(), 23u);
    // Codec names are filled up to four characters, so a lookup has to include the trailing space.
    EXPECT_EQ(lists.getFormatList(VideoCodecs)->at(2)->Name(), "VP8 ");
    EXPECT_EQ(static_cast<CodecParam*>(lists.getFormatList(AudioCodecs)->at(0))->title, "PCM");

    lists.getFormatList(VideoCodecs)->push_back(new CodecParam("ZZZZ", "Added"));
    lists.loadDatas(empty);
    // 32 from the tables plus the added one: a second load neither fills the codec lists again nor
    // drops the added entry.
    EXPECT_EQ(lists.getFormatList(VideoCodecs)->size(), 33u);
    EXPECT_NE(lists.getFormatParam("ZZZZ", VideoCodecs), nullptr);
    QXMLElement::ReleaseElement(empty);

    lists.clearAllList();
    // clearAllList spares the codec lists, including entries added by hand.
    EXPECT_EQ(lists.getFormatList(VideoCodecs)->size(), 33u);
}

TEST(ValueLists, TemplateRoundTrip)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    QMediaFormatList original;
    // Loads from a path, where the tests above hand over a parsed tree.
    original.loadDatas(templatePath());
    const std::vector<int> counts = countsOf(original);
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(counts[size_t(i)], 0) << "list " << i + 1;

    QTemporaryDir dir;
    const QString written = dir.path() + "/values.xml";
    QXMLElement* root = QXMLElement::CreateElementByName("root");
    original.saveDatas(root);
    ASSERT_TRUE(root->ExportXmlFile(written));
    QXMLElement::ReleaseElement(root);

    // xmllint judges the written file independently of our own XML reader; --noout leaves just the
    // errors and the exit code.
    const zvtest::RunResult lint = zvtest::run("xmllint", {"--noout", written});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    const QString text = zvtest::readFile(written);
    EXPECT_TRUE(text.contains("value=\"29.97\"")) << "29.97 must stay 29.97";
    EXPECT_TRUE(text.contains("value=\"59.94\""));
    // The rate is held as a float, whose nearest value to 29.97 lies slightly below it. Written
    // with too many digits it would read 29.969 and so on.
    EXPECT_FALSE(text.contains("29.969"));

    // A separate object, so the entries compared below can only have come from the written file or
    // the encoder tables.
    QMediaFormatList reread;
    reread.loadDatas(written);
    EXPECT_EQ(countsOf(reread), counts);
    // Entry by entry, the texts survive the trip.
    for (int i : {1, 2, 3, 4, 5, 8}) {
        auto* a = original.getFormatList(FormatList(i));
        auto* b = reread.getFormatList(FormatList(i));
        // The index runs over the original's size and is used for both lists, relying on the
        // counts compared above being equal.
        for (size_t k = 0; k < a->size(); ++k) {
            EXPECT_EQ(a->at(k)->Name(), b->at(k)->Name());
            EXPECT_EQ(a->at(k)->displayText(), b->at(k)->displayText()) << a->at(k)->Name().toStdString();
        }
    }
    auto* res = static_cast<QResolutionsParam*>(reread.getFormatParam("1920*1080", Resolutions));
    ASSERT_NE(res, nullptr);
    // The file holds only the name of the linked bit rate, so the pointer has to be found again on
    // loading.
    ASSERT_NE(res->bitRate, nullptr);
    EXPECT_EQ(res->bitRate->Name(), "VB_FHD");
}
