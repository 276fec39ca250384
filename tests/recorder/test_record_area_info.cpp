// The older record-area model against the older item store in a temporary home.
#include "QRecordAreaInfo.h"
#include "QVideoSettingXml.h"
#include "ZvTestSupport.h"

namespace {

// QRecordAreaInfo is a shared instance that reads the store when it is created. It is released
// before the temporary home goes away, so the next test starts from its own store.
class AreaInfo : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        QRecordAreaInfo::ReleaseAreaInfo();
        TempHomeTest::TearDown();
    }
    static QString storedArea() { return QVideoSettingXml::GetItemValue("XML_RECORD_AREA", "Area_value", "<none>"); }
};

struct AreaTextCase
{
    QString text;
    QPoint point;
    QSize size;
    QString storedAfter; // what the store holds afterwards
};

} // namespace

// Each half of the text is parsed on its own, so "10*20_300" keeps the point and falls back to
// 640*480 for the size. The store, however, is reset to the full default as soon as either half is
// bad.
TEST_F(AreaInfo, AreaTextsParseAndOnlyBadOnesRewriteTheStore)
{
    const AreaTextCase cases[] = {
        {"10*20_300*200", QPoint(10, 20), QSize(300, 200), "7*7_70*70"},
        {"10*20_300", QPoint(10, 20), QSize(640, 480), "0*0_640*480"},
        {"10_300*200", QPoint(0, 0), QSize(300, 200), "0*0_640*480"},
        {"abc", QPoint(0, 0), QSize(640, 480), "0*0_640*480"},
    };
    for (const AreaTextCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QVideoSettingXml::SetItemValue("XML_RECORD_AREA", "Area_value", "7*7_70*70");
        // Starting values that no row expects, so an output left unset would fail the comparison.
        QPoint pt(99, 99);
        QSize sz(1, 1);
        QRecordAreaInfo::GetXmlPointAndSize(c.text, pt, sz);
        EXPECT_EQ(pt, c.point);
        EXPECT_EQ(sz, c.size);
        EXPECT_EQ(storedArea(), c.storedAfter);
    }
}

TEST_F(AreaInfo, ConstructionReadsAreaAndRatioLockExactlyY)
{
    const std::pair<QString, bool> locks[] = {{"Y", true}, {"y", false}, {"YES", false}, {"N", false}};
    for (const auto& [text, on] : locks) {
        SCOPED_TRACE(text.toStdString());
        // Both items are written before getAreaInfo(), which reads them on construction; the
        // release at the end of the pass makes the next one read again.
        QVideoSettingXml::SetItemValue("XML_KEEP_SCALE", "KEEP_SCALE", text);
        QVideoSettingXml::SetItemValue("XML_RECORD_AREA", "Area_value", "3*4_500*400");
        QRecordAreaInfo* info = QRecordAreaInfo::getAreaInfo();
        EXPECT_EQ(info->getKeepScale(), on);
        EXPECT_EQ(info->getStartPt(), QPoint(3, 4));
        EXPECT_EQ(info->getRecordSize(), QSize(500, 400));
        EXPECT_EQ(info->getStartPreviousPt(), QPoint(3, 4));
        EXPECT_EQ(info->getRecordPreviousSize(), QSize(500, 400));
        QRecordAreaInfo::ReleaseAreaInfo();
    }
}

TEST_F(AreaInfo, EarliestRecentTextGivesWholeRegionsOnly)
{
    // A region takes five fields: a name, then x, y, width and height. C has only two numbers
    // after it, so it is left out and two regions remain.
    QVideoSettingXml::SetItemValue("RecentlyUsedRegion", "Region", "A_0_0_800_600_B_10_10_320_240_C_1_2");
    const QList<RecordRegionInfo> recent = QRecordAreaInfo::getAreaInfo()->getRecentSizeList();
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0], RecordRegionInfo("A", QRect(0, 0, 800, 600)));
    EXPECT_EQ(recent[1], RecordRegionInfo("B", QRect(10, 10, 320, 240)));
}

TEST_F(AreaInfo, SaveWritesAreaLockAndRecentForTheNextInstance)
{
    QRecordAreaInfo* info = QRecordAreaInfo::getAreaInfo();
    info->setStartPt(QPoint(12, 34));
    info->setRecordSize(QSize(800, 450));
    info->setKeepScale(true);
    info->addRecentRect();
    info->addRecentSize(RecordRegionInfo("x", QRect(1, 1, 100, 100)));
    // The current rectangle is already listed behind x, so it moves forward instead of being added
    // again: two entries, with 12,34 800x450 first.
    info->addRecentRect(); // a repeat moves to the front
    info->Save();
    // Without the release the checks below would read the values still in memory and prove nothing
    // about what was saved.
    QRecordAreaInfo::ReleaseAreaInfo();

    EXPECT_EQ(storedArea(), "12*34_800*450");
    info = QRecordAreaInfo::getAreaInfo();
    EXPECT_EQ(info->getStartPt(), QPoint(12, 34));
    EXPECT_EQ(info->getRecordSize(), QSize(800, 450));
    EXPECT_TRUE(info->getKeepScale());
    const QList<RecordRegionInfo> recent = info->getRecentSizeList();
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].rect, QRect(12, 34, 800, 450));
    EXPECT_EQ(recent[1].text, "x");

    info->setStartPreviousPt(QPoint(0, 0));
    info->setRecordPreviousSize(QSize(640, 480));
    info->swapPtAntSize();
    EXPECT_EQ(info->getRecordSize(), QSize(640, 480));
    EXPECT_EQ(info->getRecordPreviousSize(), QSize(800, 450));
}

TEST_F(AreaInfo, CursorOptionsAndIndexesOutsideTheirRange)
{
    QRecordAreaInfo* info = QRecordAreaInfo::getAreaInfo();
    EXPECT_TRUE(info->getCursorOption(1));
    EXPECT_FALSE(info->getCursorOption(2));
    // Indexes 0 and 5 lie outside the options and read as true, whereas cursor index 1 reads as -1
    // and ignores being set.
    EXPECT_TRUE(info->getCursorOption(0));
    EXPECT_TRUE(info->getCursorOption(5));
    info->setCursorOption(0, false);
    info->setCursorOption(4, true);
    EXPECT_TRUE(info->getCursorOption(4));
    EXPECT_EQ(info->getCursorIndex(1), -1);
    info->setCursorIndex(1, 7);
    info->setCursorIndex(3, 5);
    EXPECT_EQ(info->getCursorIndex(1), -1);
    EXPECT_EQ(info->getCursorIndex(3), 5);
    EXPECT_EQ(info->getCursorIndex(2), 0);

    info->setAudioRecordType(0x3, true);
    info->setAudioRecordType(0x1, false);
    // Switching off 0x1 must not switch off the answer for 0x3, although 0x3 includes that bit.
    EXPECT_FALSE(info->getRecordAudioType(0x1));
    EXPECT_TRUE(info->getRecordAudioType(0x3));
}
