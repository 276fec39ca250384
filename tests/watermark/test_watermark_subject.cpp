// The gesture subject: items built from the watermark records, grid
// placement, and geometry written back from the editor.
#include "QGestureSubject.h"
#include "WatermarkTestSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

using wmtest::WatermarkTest;

namespace {

// With no margin and a scale of 100 the box on the canvas is exactly w by h pixels, which keeps
// the expected fractions simple.
WatermarkTextSetting textBox(int w, int h, int align)
{
    WatermarkTextSetting t;
    t.strText = "Hello";
    t.nMarginH = 0;
    t.nWidth = w;
    t.nHeight = h;
    t.dScaleX = t.dScaleY = 100;
    t.nAlign = align;
    return t;
}

} // namespace

TEST(WatermarkSubject, GridPlacementPutsItemsFlushAgainstEdges)
{
    // Positions are fractions of the video size. For the centre cell the left edge is (530 - 100)
    // / 2 / 530, about 0.406, the same as 0.5 - 100 / 1060. An index past the grid, such as 9,
    // lands at the top left.
    QGestureSubject s;
    s.SetVideoSize(530, 309);
    const struct {
        int align;
        double x, y;
    } rows[] = { { 0, 0, 0 },
                 { 2, 1 - 100.0 / 530, 0 },
                 { 4, 0.5 - 100.0 / 1060, 0.5 - 30.0 / 618 },
                 { 8, 1 - 100.0 / 530, 1 - 30.0 / 309 },
                 { 9, 0, 0 } };
    for (const auto& row : rows) {
        WatermarkTextSetting t = textBox(100, 30, row.align);
        // Starting from 0.3 shows that a 0 in the table was really written by the placement.
        t.dPosX = t.dPosY = 0.3;
        s.SetWatermarkTextSetting(&t);
        EXPECT_DOUBLE_EQ(t.dPosX, row.x) << row.align;
        EXPECT_DOUBLE_EQ(t.dPosY, row.y) << row.align;
    }
    // Free placement is left where it is.
    WatermarkTextSetting t = textBox(100, 30, -1);
    t.dPosX = 0.3;
    s.SetWatermarkTextSetting(&t);
    EXPECT_DOUBLE_EQ(t.dPosX, 0.3);
}

TEST(WatermarkSubject, DraggedItemFreesAlignmentAndScales)
{
    QGestureSubject s;
    s.SetVideoSize(530, 309);
    WatermarkTextSetting t = textBox(100, 30, 8);
    s.SetWatermarkTextSetting(&t);
    QSignalSpy operated(&s, &QGestureSubject::emitOperateItem);
    // The subject keeps the pointer to t, so updateItem writes the changed item straight into it.
    // Doubling the width turns 100 percent into 200, and the new position ends the grid alignment.
    GestureItem item = s.CreateTextItem();
    EXPECT_TRUE(item.bKeepRatio);
    item.x = 0.25;
    item.y = 0.5;
    item.width *= 2;
    item.height *= 2;
    item.angle = 30;
    EXPECT_TRUE(s.updateItem(item));
    EXPECT_EQ(t.nAlign, -1);
    EXPECT_DOUBLE_EQ(t.dPosX, 0.25);
    EXPECT_DOUBLE_EQ(t.dScaleX, 200);
    EXPECT_DOUBLE_EQ(t.dScaleY, 200);
    EXPECT_EQ(t.nAngle, 30);
    EXPECT_EQ(operated.count(), 1);
    // An item without owner is no item.
    EXPECT_FALSE(s.updateItem(GestureItem()));
    // Tiled text is never offered on the canvas.
    t.bTiled = true;
    QList<GestureItem> items;
    s.getPlayTimeItem(items);
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(WatermarkTest, ZeroSizedRecordsNeverStoreInfOrNan)
{
    QGestureSubject s;
    s.SetVideoSize(530, 298);
    // These are references into the settings, so whatever the subject writes ends up in the file
    // that save() produces.
    WatermarkTextSetting& t = settings->q_textwatermark;
    t = textBox(0, 0, -1);
    WatermarkImageSetting& i = settings->q_imagewatermark;
    i.strImagePath = picture(64, 64);
    i.nWidth = 0;
    i.nHeight = 0;
    s.SetWatermarkTextSetting(&t);
    s.SetWatermarkImageSetting(&i);
    GestureItem item = s.CreateTextItem();
    item.x = 0.1;
    item.width = 0.2;
    item.height = 0.1;
    // A new scale can't be derived from a stored width of 0, so the scale stays at 100 while the
    // position is still taken over.
    s.updateItem(item);
    GestureItem image = s.CreateImageItem();
    image.width = 0.3;
    s.updateItem(image);
    EXPECT_DOUBLE_EQ(t.dPosX, 0.1);
    EXPECT_DOUBLE_EQ(t.dScaleX, 100);
    EXPECT_DOUBLE_EQ(t.dScaleY, 100);
    EXPECT_DOUBLE_EQ(i.dScale, 100);
    t.nAlign = 8;
    s.CalcNewPos(true);
    // An empty video area is the other possible zero divisor, because placement divides by its
    // width and height.
    s.SetVideoSize(0, 0);
    i.nAlign = 4;
    s.CalcNewPos(false);
    const QString xml = zvtest::readFile(save());
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_FALSE(xml.contains(QRegularExpression("\"-?(inf|nan)\"", QRegularExpression::CaseInsensitiveOption)));
}
