/*
 * Tests the store that ties variables to a section and key of an XML file. A variable is bound by
 * address together with a type tag; Save then writes its current value, and Load writes the text
 * from the file back through the same address. Bound variables must therefore stay alive and in
 * place while the store is used. Most tests save from one set of variables, load into another and
 * compare, and some also read the XML directly to fix the text format.
 */
#include "CBaseSetting.h"
#include "ConfigTestUtil.h"
#include "QXMLElement.h"
#include "RecordRegionInfo.h"

#include <QColor>
#include <QFileInfo>

namespace {

// One object acts as the source and a second, bound to the same keys, as the target. The start
// values differ from those the round trip writes, so a value that was not loaded shows up.
struct AllTypes
{
    bool b = false;
    char c = 0;
    short s = 0;
    int i = 0;
    long long ll = 0;
    float f = 0;
    double d = 0;
    QString str;
    QPoint pt;
    QSize sz;
    QRect rc;
    QRgb col = 0;

    // Each tag must fit the type of its member, as addresses of all these types go through the
    // same parameter.
    void bind(CBaseSetting& set)
    {
        set.Bind("Values", "b", SETTING_VAL_BOOL, &b);
        set.Bind("Values", "c", SETTING_VAL_CHAR, &c);
        set.Bind("Values", "s", SETTING_VAL_SHORT, &s);
        set.Bind("Values", "i", SETTING_VAL_INT, &i);
        set.Bind("Values", "ll", SETTING_VAL_INT64, &ll);
        set.Bind("Values", "f", SETTING_VAL_FLOAT, &f);
        set.Bind("Values", "d", SETTING_VAL_DOUBLE, &d);
        set.Bind("Values", "str", SETTING_VAL_STRING, &str);
        set.Bind("Geometry", "pt", SETTING_VAL_POINT, &pt);
        set.Bind("Geometry", "sz", SETTING_VAL_SIZE, &sz);
        set.Bind("Geometry", "rc", SETTING_VAL_RECT, &rc);
        set.Bind("Geometry", "col", SETTING_VAL_COLOR, &col);
    }
};

// -1 stands for "not called", which has to be told apart from a call with a count of 0.
int s_createCalls = -1;
// Makes room for the records that Load is about to fill. It appends, so a second call for the
// other field of the same list would leave six records instead of three and fail the comparison in
// RecordLists.
bool createRegions(void* list, int count)
{
    s_createCalls = count;
    auto* regions = static_cast<QList<RecordRegionInfo>*>(list);
    for (int i = 0; i < count; ++i)
        regions->append(RecordRegionInfo());
    return true;
}

// Both fields go to the same list and section and are told apart by their offset inside the
// record, so one Region element holds the text and the rectangle of one record.
void bindRegions(CBaseSetting& set, QList<RecordRegionInfo>* list)
{
    set.BindStructList("Region", "text", settingListOf(SETTING_VAL_STRING), list,
                       CBaseSetting::fieldOffset(&RecordRegionInfo::text), createRegions);
    set.BindStructList("Region", "rect", settingListOf(SETTING_VAL_RECT), list,
                       CBaseSetting::fieldOffset(&RecordRegionInfo::rect), createRegions);
}

} // namespace

class BaseSettingTest : public zvtest::TempHomeTest
{
protected:
    QString file(const QString& name) { return homePath() + "/" + name; }
};

TEST_F(BaseSettingTest, BindConflicts)
{
    CBaseSetting set;
    int a = 0, b = 0;
    EXPECT_TRUE(set.Bind("S", "k", SETTING_VAL_INT, &a));
    EXPECT_FALSE(set.Bind("S", "k", SETTING_VAL_INT, &a)); // twice
    EXPECT_FALSE(set.Bind("S", "k", SETTING_VAL_INT, &b)); // different
    // Refused bindings leave no entry behind, and the first address stays in force.
    EXPECT_EQ(set.getValues()->size(), 1);
    EXPECT_EQ(set.getValues()->at(0).pValue, &a);
    // A binding without an address takes the first one given later.
    EXPECT_TRUE(set.Bind("S", "late", SETTING_VAL_INT, nullptr));
    EXPECT_TRUE(set.Bind("S", "late", SETTING_VAL_INT, &b));
    EXPECT_EQ(set.getValues()->at(1).pValue, &b);
    // Supplying the address later completes the existing entry and adds no new one.
    EXPECT_EQ(set.getValues()->size(), 2);
}

TEST_F(BaseSettingTest, EveryTypeRoundTrips)
{
    AllTypes out;
    out.b = true;
    out.c = -100;
    out.s = -30000;
    out.i = 123456;
    // Needs more than 32 bits, so a detour through int would change it.
    out.ll = -9000000000LL;
    out.f = 1.5f;
    out.d = 0.1234567;
    out.str = QString::fromUtf8("caf\xc3\xa9 <a>  b\nc");
    out.pt = QPoint(-5, 7);
    out.sz = QSize(1920, 1080);
    out.rc = QRect(-10, 20, 300, 200);
    out.col = qRgb(0xab, 0xcd, 0xef);
    CBaseSetting save;
    out.bind(save);
    ASSERT_TRUE(save.Save(file("all.xml")));

    AllTypes in;
    CBaseSetting load;
    in.bind(load);
    ASSERT_TRUE(load.Load(file("all.xml")));
    EXPECT_EQ(in.b, out.b);
    EXPECT_EQ(in.c, out.c);
    EXPECT_EQ(in.s, out.s);
    EXPECT_EQ(in.i, out.i);
    EXPECT_EQ(in.ll, out.ll);
    EXPECT_EQ(in.f, out.f);
    // The file holds the double rounded, so 0.1234567 comes back as 0.123457. The float above
    // survives exactly because 1.5 has a short decimal form.
    EXPECT_DOUBLE_EQ(in.d, 0.123457);
    EXPECT_EQ(in.str, out.str);
    EXPECT_EQ(in.pt, out.pt);
    EXPECT_EQ(in.sz, out.sz);
    EXPECT_EQ(in.rc, out.rc);
    // qRgb sets the alpha to 255 but the text "#abcdef" has none, so loading must restore full
    // opacity.
    EXPECT_EQ(in.col, out.col);

    QDomDocument doc = zvtest::loadXml(file("all.xml"));
    EXPECT_EQ(doc.documentElement().tagName(), "Root_Item");
    // Written as x, y, width and height, not as two corners.
    EXPECT_EQ(doc.documentElement().firstChildElement("Geometry").firstChildElement("rc").text(), "-10,20,300,200");
    EXPECT_EQ(doc.documentElement().firstChildElement("Geometry").firstChildElement("col").text(), "#abcdef");
}

TEST_F(BaseSettingTest, MissingKeysEmptyStringsAndOverflow)
{
    zvtest::writeFile(file("in.xml"), "<Other><Values><c>200</c><s>40000</s><b>true</b><str></str>"
                                      "<i>abc</i></Values></Other>");
    AllTypes v;
    // Values unlike the type's own default, so that "kept" can be told from "cleared".
    v.str = "default";
    v.d = 2.5;
    CBaseSetting set;
    v.bind(set);
    ASSERT_TRUE(set.Load(file("in.xml"))); // the root's name is not looked at
    // Too large numbers wrap to the width of the type: 200 - 256 = -56 in 8 bits, and 40000 -
    // 65536 = -25536 in 16 bits on the next line.
    EXPECT_EQ(v.c, -56);
    EXPECT_EQ(v.s, short(40000 - 65536));
    EXPECT_TRUE(v.b);
    EXPECT_EQ(v.str, "default"); // an empty element keeps the value
    EXPECT_EQ(v.i, 0);
    EXPECT_EQ(v.d, 2.5); // missing key

    ASSERT_TRUE(set.Save(file("out.xml")));
    QDomDocument doc = zvtest::loadXml(file("out.xml"));
    // "true" is accepted on reading, but a bool is always written as a digit.
    EXPECT_EQ(doc.documentElement().firstChildElement("Values").firstChildElement("b").text(), "1");

    v.str.clear();
    ASSERT_TRUE(set.Save(file("out.xml")));
    // An empty string is stored as an empty element, which a later load skips, leaving the
    // variable as it is.
    EXPECT_TRUE(zvtest::readFile(file("out.xml")).contains("<str />"));

    EXPECT_FALSE(set.Save(QString()));
    EXPECT_FALSE(set.Load(QString()));
    EXPECT_FALSE(set.Load(file("missing.xml")));
}

TEST_F(BaseSettingTest, RecordLists)
{
    // The last rectangle is a null one, with width and height 0, and must come back equal as well.
    QList<RecordRegionInfo> regions = {{"a", QRect(0, 0, 10, 10)}, {"b", QRect(-5, 5, 20, 30)}, {"c", QRect()}};
    CBaseSetting save;
    bindRegions(save, &regions);
    ASSERT_TRUE(save.Save(file("list.xml")));
    QDomDocument doc = zvtest::loadXml(file("list.xml"));
    const QDomNodeList sections = doc.documentElement().elementsByTagName("Region");
    // Each record gets its own section element, in list order.
    ASSERT_EQ(sections.count(), 3);
    EXPECT_EQ(sections.at(1).firstChildElement("text").text(), "b");
    EXPECT_EQ(sections.at(1).firstChildElement("rect").text(), "-5,5,20,30");

    QList<RecordRegionInfo> loaded;
    CBaseSetting load;
    bindRegions(load, &loaded);
    s_createCalls = -1;
    ASSERT_TRUE(load.Load(file("list.xml")));
    EXPECT_EQ(s_createCalls, 3);
    EXPECT_EQ(loaded, regions);

    // A list that already holds two records is filled, not grown.
    QList<RecordRegionInfo> two = {{}, {}};
    CBaseSetting load2;
    bindRegions(load2, &two);
    s_createCalls = -1;
    ASSERT_TRUE(load2.Load(file("list.xml")));
    EXPECT_EQ(s_createCalls, -1);
    // The file has three records, but the list keeps its two and the third is dropped.
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].text, "b");

    QList<RecordRegionInfo> empty;
    CBaseSetting none;
    bindRegions(none, &empty);
    ASSERT_TRUE(none.Save(file("empty.xml")));
    EXPECT_TRUE(zvtest::loadXml(file("empty.xml")).documentElement().firstChildElement("Region").isNull());
    s_createCalls = -1;
    ASSERT_TRUE(none.Load(file("empty.xml")));
    // With no Region in the file the callback still runs for the empty list, with a count of 0.
    EXPECT_EQ(s_createCalls, 0);
}

TEST_F(BaseSettingTest, PlainListsAppendAndBadKeysAreLeftOut)
{
    QList<QString> names = {"x", "y"};
    QList<int> numbers = {1, 2, 3};
    int hidden = 5;
    CBaseSetting set;
    set.Bind("Lists", "name", settingListOf(SETTING_VAL_STRING), &names);
    set.Bind("Lists", "n", settingListOf(SETTING_VAL_INT), &numbers);
    // XML names can't start with a digit, so this key can't become an element. Save leaves it out
    // and still succeeds.
    set.Bind("Lists", "9key", SETTING_VAL_INT, &hidden);
    ASSERT_TRUE(set.Save(file("lists.xml")));
    EXPECT_FALSE(zvtest::readFile(file("lists.xml")).contains("9key"));

    // Cleared so that a value read back for the bad key would be noticed.
    hidden = 0;
    set.Load(file("lists.xml"));
    set.Load(file("lists.xml"));
    // Plain lists are not emptied before loading: two names grow to four and then six, and three
    // numbers to nine.
    EXPECT_EQ(names, QList<QString>({"x", "y", "x", "y", "x", "y"}));
    EXPECT_EQ(numbers.size(), 9);
    EXPECT_EQ(hidden, 0);
}

TEST_F(BaseSettingTest, BrokenFileIsKeptAsideAndLogged)
{
    LogCapture log(homePath() + "/log");
    // The value 1 is readable, but the root is never closed. Nothing from such a file may be
    // applied, so a stays 7.
    const QByteArray garbage = "<Root_Item><COMMON><a>1</a>";
    zvtest::writeFile(file("broken.xml"), garbage);
    int a = 7;
    CBaseSetting set;
    set.Bind("COMMON", "a", SETTING_VAL_INT, &a);
    EXPECT_FALSE(set.Load(file("broken.xml")));
    EXPECT_EQ(a, 7);
    // The copy is there after the load alone, before any save could replace the file.
    EXPECT_EQ(zvtest::readBytes(file("broken.xml.bad")), garbage);
    EXPECT_TRUE(log.text().contains("Error:"));
    EXPECT_TRUE(log.text().contains(file("broken.xml")));
}
