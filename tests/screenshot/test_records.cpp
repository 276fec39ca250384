// Item records: defaults, round trips over every drawn kind, coordinates, ids.

#include "DrawTestUtil.h"
#include "QZVGraphicsArrowLineItem.h"
#include "QZVGraphicsEllipseItem.h"
#include "QZVGraphicsEraserItem.h"
#include "QZVGraphicsLineItem.h"
#include "QZVGraphicsPathItem.h"
#include "QZVGraphicsPointItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"
#include "QZVGraphicsSprayerItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace drawtest;

namespace {

// Checks the records that describe drawn items: their defaults, the fields each kind fills in, and
// whether an item can be made again from them. The round trip runs from an item through
// getItemInfo to rebuild, then through getItemInfo of the copy, and compares the two records. The
// item's position is folded into the recorded geometry, so a copy at (0, 0) covers the same place.
// Other tests read a record back into an existing item with updateItemGemoetry, or check signed
// rectangles, curve building and the order of ids.
void expectSameStyle(const QZVScreenShotStyleInfo& a, const QZVScreenShotStyleInfo& b)
{
    EXPECT_EQ(a.penWidth, b.penWidth);
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.selectWidth, b.selectWidth);
    EXPECT_EQ(a.penColor, b.penColor);
    EXPECT_EQ(a.selectColor, b.selectColor);
    EXPECT_EQ(a.styleFlag, b.styleFlag);
    EXPECT_EQ(a.textColor, b.textColor);
}

// What the scene does with a record: the constructor with the record's
// geometry, then the id and the style.
QZVBaseGraphicsItem* rebuild(const QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem* item = nullptr;
    switch (info.itemType) {
    case QZVItemKind::Line: item = new QZVGraphicsLineItem(info.line); break;
    case QZVItemKind::ArrowLine: item = new QZVGraphicsArrowLineItem(info.line); break;
    case QZVItemKind::Rect: item = new QZVGraphicsRectItem(info.rect); break;
    case QZVItemKind::Ellipse: item = new QZVGraphicsEllipseItem(info.rect); break;
    // The constructor is the way in for the tag number, since reading a record back into an
    // existing tag leaves its number alone.
    case QZVItemKind::SortTag: item = new QZVGraphicsSortTagItem(info.rect, info.data.toInt()); break;
    case QZVItemKind::Path: item = new QZVGraphicsPathItem(info.path); break;
    case QZVItemKind::Marker: item = new QZVGraphicsMarkerItem(info.path); break;
    case QZVItemKind::Eraser: item = new QZVGraphicsEraserItem(info.path); break;
    case QZVItemKind::Sprayer: item = new QZVGraphicsSprayerItem(info.path, info.image); break;
    // Returns before the id and style are set, so an unknown kind gives null and the caller has to
    // check for it.
    default: return nullptr;
    }
    // Replaces the id the new item got when it was made, so the copy answers to the same id as the
    // original.
    item->setItemId(info.itemId);
    item->setStyleInfo(info.styleInfo);
    return item;
}

QPainterPath zigzag()
{
    QPainterPath p;
    p.moveTo(20, 20);
    p.lineTo(60, 40);
    p.lineTo(90, 25);
    return p;
}

} // namespace

TEST(ItemRecords, DefaultsMatchTheTables)
{
    const QZVGraphicsItemInfo info;
    EXPECT_EQ(info.itemType, 0);
    EXPECT_EQ(info.itemId, 0);
    EXPECT_TRUE(info.boundRect.isNull());
    EXPECT_TRUE(info.rect.isNull());
    EXPECT_TRUE(info.line.isNull());
    EXPECT_TRUE(info.path.isEmpty());
    EXPECT_EQ(info.pos, QPointF(0, 0));
    EXPECT_TRUE(info.image.isNull());
    // An invalid QVariant means the kind has no extra value; a tag stores its number here.
    EXPECT_FALSE(info.data.isValid());

    const QZVScreenShotStyleInfo& s = info.styleInfo;
    EXPECT_EQ(s.penWidth, 4);
    EXPECT_EQ(s.fontSize, 13);
    EXPECT_EQ(s.selectWidth, 2);
    EXPECT_EQ(s.penColor, QColor(255, 0, 0, 255));
    EXPECT_EQ(s.selectColor, QColor(255, 0, 0, 255));
    EXPECT_EQ(s.styleFlag, 1);
    EXPECT_FALSE(s.textColor.isValid()) << "invalid, not black";

    const QZVSSItemPointSytleInfo point;
    EXPECT_EQ(point.outerColor, QColor(255, 255, 255, 255));
    EXPECT_EQ(point.innerColor, QColor(255, 0, 0, 255));
    EXPECT_EQ(point.pointSize, QSize(10, 10));
    EXPECT_EQ(point.borderWidth, 2);

    // A handle reports the same defaults.
    QZVGraphicsPointItem handle(QZVGraphicsPointItem::MovePoint);
    const QZVSSItemPointSytleInfo hs = handle.getStyleInfo();
    EXPECT_EQ(hs.outerColor, point.outerColor);
    EXPECT_EQ(hs.innerColor, point.innerColor);
    EXPECT_EQ(hs.pointSize, point.pointSize);
    EXPECT_EQ(hs.borderWidth, point.borderWidth);
    // The rectangle is centred on the handle's position: half of 10 to each side.
    EXPECT_EQ(handle.boundingRect(), QRectF(-5, -5, 10, 10));
    handle.setItemSize(QSize(10, 14));
    // For a size that is not square the larger side, 14, is reported.
    EXPECT_EQ(handle.getItemSize(), 14);
    handle.setItemSize(QSize(11, 11));
    // Half of 11 is cut to 5, so the rectangle runs from -5 to 6 and is not quite centred.
    EXPECT_EQ(handle.boundingRect(), QRectF(-5, -5, 11, 11));
}

TEST(ItemRecords, EveryDrawnKindRebuildsFromItsRecord)
{
    QImage dots(30, 20, QImage::Format_ARGB32);
    // A QImage made from a size and format starts with undefined pixels, so it has to be filled
    // before a single dot is set.
    dots.fill(Qt::transparent);
    // The dot already has the blue of the style below. Setting that style recolours only dots in
    // the old colour, the default red, so the image survives the round trip unchanged.
    dots.setPixelColor(3, 4, QColor(0, 0, 255));

    struct Case {
        int kind;
        std::function<QZVBaseGraphicsItem*()> make;
    };
    const QList<Case> cases = {
        {QZVItemKind::Line, [] { return new QZVGraphicsLineItem(QLineF(10, 10, 80, 50)); }},
        {QZVItemKind::ArrowLine, [] { return new QZVGraphicsArrowLineItem(QLineF(10, 10, 80, 50)); }},
        {QZVItemKind::Rect, [] { return new QZVGraphicsRectItem(QRectF(90, 80, -40, -30)); }},
        {QZVItemKind::Ellipse, [] { return new QZVGraphicsEllipseItem(QRectF(20, 30, 40, 25)); }},
        {QZVItemKind::SortTag, [] { return new QZVGraphicsSortTagItem(QRectF(40, 40, 20, 20), 7); }},
        {QZVItemKind::Path, [] { return new QZVGraphicsPathItem(zigzag()); }},
        {QZVItemKind::Marker, [] { return new QZVGraphicsMarkerItem(zigzag()); }},
        {QZVItemKind::Eraser, [] { return new QZVGraphicsEraserItem(zigzag()); }},
        {QZVItemKind::Sprayer, [&dots] { return new QZVGraphicsSprayerItem(zigzag(), dots); }},
    };
    // The values set here differ from the defaults, for example width 8 against 4 and font size 20
    // against 13, so a field lost on the way would show up.
    QZVScreenShotStyleInfo style;
    style.penWidth = 8;
    style.penColor = QColor(0, 0, 255);
    style.selectColor = QColor(33, 242, 215);
    style.textColor = QColor(255, 255, 255);
    style.fontSize = 20;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DrawSceneFixture f;
        QZVBaseGraphicsItem* original = c.make();
        f.scene.addItem(original);
        original->setStyleInfo(style);
        // A position other than zero makes the record prove that it includes the offset: the line
        // from (10, 10) has to be recorded as starting at (17, 7).
        original->setPos(7, -3);
        QZVGraphicsItemInfo info;
        original->getItemInfo(info);
        EXPECT_EQ(info.itemType, c.kind);
        EXPECT_EQ(info.itemType, original->type());
        EXPECT_EQ(info.itemId, original->getItemId());

        QZVBaseGraphicsItem* copy = rebuild(info);
        // Stops here for a kind that rebuild does not know, before the pointer is used.
        ASSERT_NE(copy, nullptr);
        f.scene.addItem(copy);
        QZVGraphicsItemInfo again;
        copy->getItemInfo(again);
        EXPECT_EQ(again.itemType, info.itemType);
        EXPECT_EQ(again.itemId, info.itemId);
        expectSameStyle(again.styleInfo, style);
        EXPECT_EQ(again.rect, info.rect);
        EXPECT_EQ(again.line, info.line);
        EXPECT_EQ(again.path, info.path);
        EXPECT_EQ(again.image, info.image);
        EXPECT_EQ(again.data, info.data);
        EXPECT_EQ(again.boundRect, info.boundRect) << "the rebuilt item covers the same place";
        EXPECT_EQ(copy->pos(), QPointF(0, 0));
    }
}

TEST(ItemRecords, KindsWriteOnlyTheirOwnFields)
{
    // The items in this test have no scene; filling a record does not need one.
    QZVGraphicsRectItem rect(QRectF(0, 0, 10, 10));
    QZVGraphicsItemInfo r;
    rect.getItemInfo(r);
    EXPECT_TRUE(r.line.isNull());
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_FALSE(r.data.isValid());

    QZVGraphicsSortTagItem tag(QRectF(0, 0, 10, 10), 3);
    QZVGraphicsItemInfo t;
    tag.getItemInfo(t);
    // Checks the stored type as well, because toInt() would also accept a number kept as a string.
    EXPECT_EQ(t.data.type(), QVariant::Int);
    EXPECT_EQ(t.data.toInt(), 3);

    QZVGraphicsLineItem line(QLineF(1, 2, 3, 4));
    QZVGraphicsItemInfo l;
    line.getItemInfo(l);
    EXPECT_TRUE(l.rect.isNull());
    EXPECT_EQ(l.line, QLineF(1, 2, 3, 4));
}

TEST(ItemRecords, MovedRectangleFoldsItsPositionIntoTheRecord)
{
    DrawSceneFixture f;
    auto rect = new QZVGraphicsRectItem(QRectF(20, 30, 40, 50));
    f.scene.addItem(rect);
    rect->setPos(15, 25);
    const QRectF seen = rect->sceneBoundingRect();
    QZVGraphicsItemInfo info;
    rect->getItemInfo(info);
    // The position is added to the rectangle's corner: 20 + 15 = 35 and 30 + 25 = 55. The size
    // stays.
    EXPECT_EQ(info.rect, QRectF(35, 55, 40, 50));
    EXPECT_EQ(info.boundRect, seen);

    rect->updateItemGemoetry(info);
    // The geometry read back already contains the old offset. If the position stayed at (15, 25),
    // the rectangle would appear shifted twice.
    EXPECT_EQ(rect->pos(), QPointF(0, 0));
    EXPECT_EQ(rect->rect(), QRectF(35, 55, 40, 50));
    EXPECT_EQ(rect->sceneBoundingRect(), seen) << "looks the same after the read-back";
}

TEST(ItemRecords, RectangleDrawnBackwardsKeepsItsSignAndCornerCursors)
{
    DrawSceneFixture f;
    auto rect = new QZVGraphicsRectItem;
    f.scene.addItem(rect);
    drawGesture(rect, {QPointF(100, 100), QPointF(70, 80), QPointF(40, 60)});
    // The press point stays the origin and the size is signed: 40 - 100 = -60 and 60 - 100 = -40.
    EXPECT_EQ(rect->rect(), QRectF(100, 100, -60, -40));
    QZVGraphicsItemInfo info;
    rect->getItemInfo(info);
    EXPECT_EQ(info.rect, QRectF(100, 100, -60, -40));

    // Handles follow the signed rectangle, so handle 0 stays on the press point. The cursors
    // follow the normalized corners instead: handle 0 is mirrored on both axes and keeps its
    // diagonal, and handle 2 does the same on the other one.
    const auto& handles = rect->points();
    ASSERT_EQ(handles.size(), 8);
    EXPECT_EQ(handles[0]->pos(), QPointF(100, 100)); // the normalized bottom-right corner
    EXPECT_EQ(handles[0]->cursor().shape(), Qt::SizeFDiagCursor); // role 5
    EXPECT_EQ(handles[2]->pos(), QPointF(40, 100)); // the normalized bottom-left corner
    EXPECT_EQ(handles[2]->cursor().shape(), Qt::SizeBDiagCursor); // role 4
    EXPECT_EQ(handles[1]->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(handles[3]->cursor().shape(), Qt::SizeHorCursor);
}

TEST(ItemRecords, TagNumberTravelsInDataButIsNotReadBack)
{
    QZVGraphicsSortTagItem tag(QRectF(10, 10, 18, 18), 7);
    QZVGraphicsItemInfo info;
    tag.getItemInfo(info);
    EXPECT_EQ(info.data.toInt(), 7);
    // Number and rectangle are both changed in the record, to show that only the rectangle is
    // taken over.
    info.data = 99;
    info.rect = QRectF(50, 50, 18, 18);
    tag.updateItemGemoetry(info);
    EXPECT_EQ(tag.getItemIndex(), 7);
    EXPECT_EQ(tag.rect(), QRectF(50, 50, 18, 18));
}

TEST(ItemRecords, AdjustRectAndBezierPath)
{
    // A negative size moves the corner: 10 - 4 = 6 and 10 - 6 = 4.
    EXPECT_EQ(QZVBaseGraphicsItem::adjustRectF(QRectF(10, 10, -4, -6)), QRectF(6, 4, 4, 6));

    // Two points are not enough for a curve and its midpoint, so the path stays empty.
    EXPECT_TRUE(QZVGraphicsPaintObject::getBezierPath({QPointF(0, 0), QPointF(10, 0)}).isEmpty());

    // The odd x of 21 puts the midpoint of p1 and p2 at 15.5, so that rounding becomes visible.
    const QPointF p0(0, 0), p1(10, 10), p2(21, 0);
    // QPainterPath stores a quadratic curve as a cubic one, which takes three elements. With the
    // move before it, and the move and line of the straight piece, that makes 1 + 3 + 1 + 1 = 6.
    const QPainterPath path = QZVGraphicsPaintObject::getBezierPath({p0, p1, p2});
    // One quadratic curve p0 -> (p1) -> midpoint, then a straight, rounded piece.
    ASSERT_EQ(path.elementCount(), 6);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), p0);
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(15.5, 5)) << "the curve ends on the midpoint";
    EXPECT_TRUE(path.elementAt(4).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(4)), QPointF(16, 5)) << "the straight piece starts rounded";
    EXPECT_TRUE(path.elementAt(5).isLineTo());
    EXPECT_EQ(QPointF(path.elementAt(5)), p2);
}

TEST(ItemIds, ItemsMadeInATightLoopGetDistinctIncreasingIds)
{
    // No scene takes these items, so the vector owns them.
    std::vector<std::unique_ptr<QZVGraphicsRectItem>> items;
    for (int i = 0; i < 2000; ++i)
        items.emplace_back(new QZVGraphicsRectItem);
    // Many of these items are made within the same millisecond, so an id taken from the clock
    // alone would repeat. Each id has to be strictly greater than the one before.
    for (size_t i = 1; i < items.size(); ++i)
        ASSERT_LT(items[i - 1]->getItemId(), items[i]->getItemId()) << i;
    // Ids are on the scale of milliseconds since the epoch; the minute of slack allows for a slow
    // run.
    EXPECT_GE(items.front()->getItemId(), QDateTime::currentMSecsSinceEpoch() - 60000);
}
