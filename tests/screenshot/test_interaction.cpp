// Handles, the drawing-area limit, hit shapes, undo snapshots and cursors.

#include "DrawTestUtil.h"
#include "QZVGraphicsEllipseItem.h"
#include "QZVGraphicsLineItem.h"
#include "QZVGraphicsPointItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"
#include "QZVSCUndoCommand.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drawtest;

namespace {
// Plays presses, moves and releases on a scene and checks what becomes of the items, their
// handles, their cursors and the undo stack. Where a test needs a rectangle with handles,
// drawnRect adds one and draws it by gesture, which leaves it selected when editing is allowed.
// Drawing this way records no undo command, so a count read after a drag belongs to that drag
// alone. Items created with new are owned by the scene once added. The cursor tests change the
// manager's table and check that items in its scene follow it.
QZVGraphicsRectItem* drawnRect(DrawSceneFixture& f, const QRectF& r)
{
    auto rect = new QZVGraphicsRectItem;
    f.scene.addItem(rect);
    drawGesture(rect, {r.topLeft(), r.center(), r.bottomRight()});
    return rect;
}
} // namespace

// The position is checked in the middle of the drag, after single moves, because each axis is
// limited on its own: (900, 150) becomes (200, 150) and (150, 900) becomes (150, 200).
TEST(HandleItem, DragFarOutsideLandsOnTheAreaEdge)
{
    DrawSceneFixture f; // area (0, 0, 200, 200)
    QZVGraphicsRectItem* rect = drawnRect(f, QRectF(50, 50, 50, 50));
    ASSERT_TRUE(rect->isSelected());
    // Handle 7 sits on the bottom-right corner, here (100, 100), which is where the press below
    // has to land.
    QZVGraphicsPointItem* bottomRight = rect->points()[7];
    ASSERT_TRUE(bottomRight->isVisible());
    QSignalSpy reported(bottomRight, &QZVGraphicsPointItem::emitPointChange);

    SceneMouse mouse(&f.scene);
    mouse.press(QPointF(100, 100));
    mouse.move(QPointF(120, 110));
    mouse.move(QPointF(900, 150)); // far to the right, vertically inside
    EXPECT_EQ(bottomRight->pos(), QPointF(200, 150));
    ASSERT_FALSE(reported.isEmpty());
    // The signal carries the limited point, not the raw pointer position, so a listener that
    // resizes the item stays inside the area too.
    EXPECT_EQ(reported.last().at(0).toPointF(), QPointF(200, 150));
    mouse.move(QPointF(-900, -900)); // beyond the top-left corner
    EXPECT_EQ(bottomRight->pos(), QPointF(0, 0));
    // Back inside on one axis: the handle follows the pointer again there and
    // stays on the edge on the other, never leaving the area.
    mouse.move(QPointF(150, 900));
    EXPECT_EQ(bottomRight->pos(), QPointF(150, 200));
    mouse.release(QPointF(150, 900));

    // The top-left corner stays at (50, 50) while the handle ends at (150, 200), which gives 100 x
    // 150.
    EXPECT_EQ(rect->rect(), QRectF(50, 50, 100, 150));
    EXPECT_EQ(f.undo.count(), 1) << "one command for the whole drag";
    f.undo.undo();
    EXPECT_EQ(rect->rect(), QRectF(50, 50, 50, 50));
}

TEST(HandleItem, OnlyAPlainLeftDragMovesAHandle)
{
    // Two cases: the right button alone, and the right button pressed while the left one is
    // already down.
    for (const Qt::MouseButtons extra : {Qt::MouseButtons(Qt::RightButton), Qt::MouseButtons(Qt::LeftButton | Qt::RightButton)}) {
        DrawSceneFixture f;
        QZVGraphicsRectItem* rect = drawnRect(f, QRectF(50, 50, 50, 50));
        QZVGraphicsPointItem* bottomRight = rect->points()[7];
        QSignalSpy reported(bottomRight, &QZVGraphicsPointItem::emitPointChange);
        SceneMouse mouse(&f.scene);
        // True only for the combined case. The left press comes first and could start a drag by
        // itself, so the right press that follows has to keep the handle from moving.
        if (extra & Qt::LeftButton)
            mouse.press(QPointF(100, 100), Qt::LeftButton);
        mouse.press(QPointF(100, 100), Qt::RightButton);
        mouse.move(QPointF(130, 140));
        mouse.release(QPointF(130, 140), Qt::RightButton);
        EXPECT_EQ(bottomRight->pos(), QPointF(100, 100));
        EXPECT_TRUE(reported.isEmpty());
        EXPECT_EQ(rect->rect(), QRectF(50, 50, 50, 50));
        EXPECT_EQ(f.undo.count(), 0);
    }
}

TEST(ItemBase, DraggedItemStopsWithItsOutlineOnTheBorder)
{
    DrawSceneFixture f;
    QZVGraphicsRectItem* rect = drawnRect(f, QRectF(50, 50, 50, 50));
    // A selected rectangle shows its handles. Deselected, it is taken by its outline, and the drag
    // moves the whole item instead of resizing it.
    rect->setSelected(false);
    SceneMouse mouse(&f.scene);
    mouse.press(QPointF(50, 75)); // on the left edge
    mouse.move(QPointF(-500, 75));
    // The limit applies to the geometric outline without the pen width. The left edge starts at
    // x=50, so the item's position stops at x=-50.
    EXPECT_DOUBLE_EQ(rect->mapRectToScene(rect->getRealRect()).left(), 0.0);
    mouse.move(QPointF(1000, 1000));
    const QRectF outline = rect->mapRectToScene(rect->getRealRect());
    // The outline is 50 x 50, so with its right and bottom edges on 200 its top-left corner stands
    // at (150, 150).
    EXPECT_DOUBLE_EQ(outline.right(), 200.0);
    EXPECT_DOUBLE_EQ(outline.bottom(), 200.0);
    mouse.release(QPointF(1000, 1000));
    // Both far moves belong to one press and release, so a single undo returns the item to where
    // it was before the first of them.
    EXPECT_EQ(f.undo.count(), 1);
    f.undo.undo();
    EXPECT_EQ(rect->pos(), QPointF(0, 0));
    EXPECT_EQ(rect->rect(), QRectF(50, 50, 50, 50));

    // An outline wider than the area is held by its right edge.
    auto wide = new QZVGraphicsRectItem(QRectF(0, 20, 300, 20));
    f.scene.addItem(wide);
    // The limit also holds for a plain setPos() without a mouse. 300 units cannot fit into 200,
    // and with the right edge at 200 the left edge lies at -100, outside the area.
    wide->setPos(50, 0);
    EXPECT_DOUBLE_EQ(wide->mapRectToScene(wide->getRealRect()).right(), 200.0);
}

TEST(ItemBase, PressAndReleaseWithoutMovingRecordNothing)
{
    // The factory lets each case build its item next to a fresh scene. The point must hit the
    // item's shape: rectangle and ellipse are hit on their outline only, here in the middle of the
    // left side, while the tag is pressed at its centre.
    struct Case {
        const char* name;
        std::function<QZVBaseGraphicsItem*()> make;
        QPointF at;
    };
    const QList<Case> cases = {
        {"rect", [] { return new QZVGraphicsRectItem(QRectF(50, 50, 50, 50)); }, QPointF(50, 75)},
        {"ellipse", [] { return new QZVGraphicsEllipseItem(QRectF(50, 50, 50, 50)); }, QPointF(50, 75)},
        {"tag", [] { return new QZVGraphicsSortTagItem(QRectF(50, 50, 20, 20), 3); }, QPointF(60, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawSceneFixture f;
        QZVBaseGraphicsItem* item = c.make();
        f.scene.addItem(item);
        SceneMouse mouse(&f.scene);
        mouse.press(c.at);
        EXPECT_TRUE(item->isSelected()) << "the press reached the item";
        mouse.release(c.at);
        // The press has changed the selection, but selecting alone must not fill the undo stack.
        EXPECT_EQ(f.undo.count(), 0);

        mouse.press(c.at);
        mouse.move(c.at + QPointF(10, 5));
        mouse.release(c.at + QPointF(10, 5));
        EXPECT_EQ(f.undo.count(), 1);
        EXPECT_EQ(f.undo.command(0)->text(), QStringLiteral("Item change"));
        // A drag changes the item's position and leaves its own geometry alone, so the move of
        // (10, 5) shows up directly in pos().
        EXPECT_EQ(item->pos(), QPointF(10, 5));
        f.undo.undo();
        EXPECT_EQ(item->pos(), QPointF(0, 0));
        // Back at position (0, 0), item and scene coordinates coincide, so both centres must
        // agree.
        EXPECT_EQ(item->sceneBoundingRect().center(), (item->boundingRect()).center());
    }
}

TEST(HitShapes, InsidesAreEmptyAndThinLinesAreHitNearTheirEnds)
{
    DrawSceneFixture f;
    auto rect = new QZVGraphicsRectItem(QRectF(10, 10, 100, 100));
    auto ellipse = new QZVGraphicsEllipseItem(QRectF(120, 10, 70, 70));
    f.scene.addItem(rect);
    f.scene.addItem(ellipse);
    // QGraphicsScene::items(point) tests the exact shape by default, so a point inside the
    // bounding rectangle but off the outline does not count.
    EXPECT_FALSE(f.scene.items(QPointF(60, 60)).contains(rect));
    EXPECT_TRUE(f.scene.items(QPointF(10, 60)).contains(rect));
    // The default pen is 4 wide, so the band reaches 2 units to either side of the edge at x=10,
    // that is up to x=12.
    EXPECT_TRUE(f.scene.items(QPointF(12, 60)).contains(rect)) << "inside the outline band";
    // (155, 45) is the centre of the ellipse and (120, 45) its leftmost point.
    EXPECT_FALSE(f.scene.items(QPointF(155, 45)).contains(ellipse));
    EXPECT_TRUE(f.scene.items(QPointF(120, 45)).contains(ellipse));

    SceneMouse mouse(&f.scene);
    mouse.press(QPointF(60, 60));
    mouse.release(QPointF(60, 60));
    EXPECT_FALSE(rect->isSelected());

    auto line = new QZVGraphicsLineItem;
    f.scene.addItem(line);
    QZVScreenShotStyleInfo thin;
    thin.penWidth = 2;
    line->setStyleInfo(thin);
    drawGesture(line, {QPointF(30, 150), QPointF(100, 150), QPointF(170, 150)});
    ASSERT_TRUE(line->isSelected());
    // (26, 148) is 4 px left of and 2 px above the start, about 4.5 px away. The 2 px stroke alone
    // would not reach it, so the hit comes from the wider zone around the end.
    EXPECT_TRUE(line->contains(QPointF(26, 148))) << "within 5 px of the start";
    EXPECT_TRUE(line->contains(QPointF(170, 154.5)));
    EXPECT_FALSE(line->contains(QPointF(100, 154.5))) << "only the stroke between the ends";
    line->setSelected(false);
    // The zone around the ends exists only while the line is selected; the same point misses now.
    EXPECT_FALSE(line->contains(QPointF(26, 148)));

    QZVScreenShotStyleInfo wide;
    wide.penWidth = 10;
    line->setStyleInfo(wide);
    line->setSelected(true);
    EXPECT_FALSE(line->contains(QPointF(22, 146))) << "wide lines are hit on their stroke only";
}

TEST(DrawCursors, TableDefaultsAndHostChanges)
{
    QZVScreenDrawManager manager;
    EXPECT_TRUE(manager.getEidtDrawItem());
    EXPECT_FALSE(manager.getUseRotate());
    EXPECT_TRUE(manager.getShowClipMask());
    EXPECT_EQ(manager.getClipMaskCol(), QColor(0, 0, 0, 128));
    EXPECT_EQ(manager.cropPictureRectInfo().styleInfo.penWidth, 4);
    EXPECT_EQ(manager.cropPictureRectInfo().pointStyleInfo.pointSize, QSize(10, 10));
    EXPECT_EQ(manager.commonPointInfo().borderWidth, 2);

    QZVScreenDrawCursors* table = manager.getDrawCursors();
    ASSERT_NE(table, nullptr);
    // The position in the array is the role number, which the loops cast to CursorShape.
    const Qt::CursorShape defaults[10] = {
        Qt::ArrowCursor, Qt::CrossCursor, Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor,
        Qt::SizeFDiagCursor, Qt::SizeAllCursor, Qt::ForbiddenCursor, Qt::OpenHandCursor, Qt::PointingHandCursor,
    };
    for (int role = 0; role < 10; ++role)
        EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::CursorShape(role)).shape(), defaults[role]) << role;
    // Numbers on either side of the ten roles fall back to the arrow.
    EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::CursorShape(10)).shape(), Qt::ArrowCursor);
    EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::CursorShape(-1)).shape(), Qt::ArrowCursor);

    // The wait cursor is none of the ten defaults, so after the failed loads below it proves that
    // the earlier cursor was kept and not reset.
    table->setCursor(QZVScreenDrawCursors::MoveCursor, QCursor(Qt::WaitCursor));
    table->setCursor(QZVScreenDrawCursors::MoveCursor, QStringLiteral("/nonexistent/cursor.png"));
    EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::MoveCursor).shape(), Qt::WaitCursor);
    QTemporaryDir dir;
    // This file exists but cannot be decoded, unlike the missing path above. Both have to leave
    // the role as it was.
    const QString notAnImage = dir.filePath("broken.png");
    zvtest::writeFile(notAnImage, "not a picture");
    table->setCursor(QZVScreenDrawCursors::MoveCursor, notAnImage);
    EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::MoveCursor).shape(), Qt::WaitCursor);

    const QString image = dir.filePath("cursor.png");
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(image));
    table->setCursor(QZVScreenDrawCursors::GrabCursor, image);
    const QCursor custom = table->getCursor(QZVScreenDrawCursors::GrabCursor);
    EXPECT_EQ(custom.shape(), Qt::BitmapCursor);
    EXPECT_EQ(custom.hotSpot(), QPoint(8, 8)) << "hot spot in the middle";

    // Brings back all ten defaults, including the move and grab roles changed above.
    table->InitCursor();
    for (int role = 0; role < 10; ++role)
        EXPECT_EQ(table->getCursor(QZVScreenDrawCursors::CursorShape(role)).shape(), defaults[role]) << role;
}

TEST(DrawCursors, ItemsLookUpTheirScenesTable)
{
    DrawSceneFixture f;
    // The arrow differs from this role's default, the cross, so the cursor tells whether an item
    // asked its scene's table or used the default.
    f.manager.getDrawCursors()->setCursor(QZVScreenDrawCursors::DrawCursor, QCursor(Qt::ArrowCursor));
    auto inScene = new QZVGraphicsRectItem;
    f.scene.addItem(inScene);
    inScene->setIsCreating(true);
    EXPECT_EQ(inScene->cursor().shape(), Qt::ArrowCursor);
    // Never added to a scene, so it has no table to ask and may live on the stack.
    QZVGraphicsRectItem loose;
    loose.setIsCreating(true);
    EXPECT_EQ(loose.cursor().shape(), Qt::CrossCursor);
    inScene->setIsCreating(false);
    EXPECT_EQ(inScene->cursor().shape(), Qt::SizeAllCursor) << "role 6 once editable and finished";
}

TEST(DrawCursors, WithoutEditingAFinishedItemIsFixed)
{
    DrawSceneFixture f;
    // The gesture below still draws the item; the setting takes effect once the item is finished,
    // which then gets neither selection nor handles.
    f.manager.setEidtDrawItem(false);
    auto rect = new QZVGraphicsRectItem;
    f.scene.addItem(rect);
    drawGesture(rect, {QPointF(50, 50), QPointF(80, 80), QPointF(100, 100)});
    EXPECT_EQ(rect->cursor().shape(), Qt::ArrowCursor); // role 0
    EXPECT_FALSE(rect->isSelected());
    for (QZVGraphicsPointItem* handle : rect->points())
        EXPECT_FALSE(handle->isVisible());
    SceneMouse mouse(&f.scene);
    // The press lands on the outline, where an editable rectangle would be selected and dragged.
    mouse.press(QPointF(50, 75));
    mouse.move(QPointF(60, 75));
    mouse.release(QPointF(60, 75));
    EXPECT_FALSE(rect->isSelected());
    EXPECT_EQ(rect->pos(), QPointF(0, 0));
    EXPECT_EQ(f.undo.count(), 0) << "presses and releases record nothing";
}

TEST(HandleItem, EllipseTurnedInsideOutKeepsCornerCursorsOnTheirCorners)
{
    DrawSceneFixture f;
    auto ellipse = new QZVGraphicsEllipseItem;
    f.scene.addItem(ellipse);
    drawGesture(ellipse, {QPointF(50, 50), QPointF(100, 90)});
    ASSERT_EQ(ellipse->rect(), QRectF(50, 50, 50, 40));
    const auto& h = ellipse->points();
    SceneMouse mouse(&f.scene);
    mouse.press(QPointF(50, 50)); // the top-left handle
    mouse.move(QPointF(130, 60)); // past the right edge
    mouse.release(QPointF(130, 60));
    // The bottom-right corner stays at (100, 90) while the top-left one goes to (130, 60), so the
    // width is 100 - 130 = -30 and the height 90 - 60 = 30. rect() keeps the sign; getRealRect()
    // gives the same area with a positive width.
    EXPECT_EQ(ellipse->rect(), QRectF(130, 60, -30, 30));
    EXPECT_EQ(ellipse->getRealRect(), QRectF(100, 60, 30, 30));
    // Top-left handle now on the normalized top-right corner, and so on.
    EXPECT_EQ(h[0]->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(h[2]->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(h[5]->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(h[7]->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(f.undo.count(), 1);

    // Selected, the frame is hit within 5 px; a flat ellipse is hit near its line.
    ASSERT_TRUE(ellipse->isSelected());
    // The point is 4 px below the frame's reach on neither side: it lies 4 px above the top edge
    // at y=60, off the ellipse itself, and is hit only while selected.
    EXPECT_TRUE(ellipse->contains(QPointF(104, 56)));
    ellipse->setSelected(false);
    EXPECT_FALSE(ellipse->contains(QPointF(104, 56)));
    QZVGraphicsEllipseItem flat(QRectF(0, 0, 100, 0));
    EXPECT_TRUE(flat.contains(QPointF(50, 3)));
    EXPECT_FALSE(flat.contains(QPointF(50, 5)));
}

TEST(ErasingOrder, CompareAndClipQueries)
{
    DrawSceneFixture f;
    auto older = new QZVGraphicsRectItem(QRectF(10, 10, 50, 50));
    f.scene.addItem(older);
    QGraphicsRectItem plain(0, 0, 5, 5); // not a drawing: counts as id 0
    // A null item never sorts first. Id 0 comes before a drawing's id, so a plain item sorts ahead
    // of any drawing here.
    EXPECT_FALSE(compareItemById(nullptr, older));
    EXPECT_TRUE(compareItemById(&plain, older));
    EXPECT_FALSE(compareItemById(older, &plain));
    EXPECT_TRUE(f.scene.getClipPath(nullptr).isEmpty());
    // This item has no scene, and the query answers with an empty path as it does for null.
    QZVGraphicsRectItem outside;
    EXPECT_TRUE(f.scene.getClipPath(&outside).isEmpty());
    // No eraser stroke was added to this scene, so the rectangle has no erasure.
    EXPECT_FALSE(f.scene.itemWithErasure(older));
}
