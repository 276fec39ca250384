// The tool box controller's tables and the tool state read from items, and
// gestures on a drawing widget driven through the real controller.

#include "DrawTestUtil.h"
#include "QScreenToolBoxCtr.h"
#include "QZVGraphicsEraserItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"
#include "QZVGraphicsTextItem.h"
#include "QZVScreenDrawWidget.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Checks the tool box controller at three levels. The width tables and the style made for a tool
// are read through static helpers, the shown properties through a live controller, and the last
// test joins a controller, a drawing widget and an undo stack and sends mouse events to the
// viewport. There a gesture passes through the view and ends as scene items and undo entries,
// which are counted after each step. No controller is shared between tests, but within a test each
// step builds on the state the previous one left.
TEST(ToolBoxCtr, WidthTableAndRows)
{
    // `w` holds the widths for size steps 0 to 3; the flags say which style controls the tool
    // shows.
    struct Row { int kind; int w[4]; bool size, color, font; };
    const Row rows[] = {
        {QZVItemKind::Eraser, {16, 18, 20, 24}, true, false, false},
        {QZVItemKind::ArrowLine, {12, 16, 20, 24}, true, true, false},
        {QZVItemKind::SortTag, {12, 16, 20, 24}, true, true, false},
        {QZVItemKind::Marker, {10, 14, 18, 22}, true, true, false},
        {QZVItemKind::Sprayer, {2, 4, 8, 12}, true, true, false},
        {QZVItemKind::Rect, {2, 4, 8, 12}, true, true, false},
        {QZVItemKind::Text, {2, 4, 8, 12}, false, true, true},
    };
    QScreenToolBoxCtr ctrl;
    for (const Row& r : rows) {
        // Both directions must agree: for Marker, step 2 gives 18 and 18 gives step 2 again.
        for (int step = 0; step < 4; ++step) {
            EXPECT_EQ(QScreenToolBoxCtr::getDrawSize(step, r.kind), r.w[step]) << r.kind;
            EXPECT_EQ(QScreenToolBoxCtr::getSizeType(r.w[step], r.kind), step) << r.kind;
        }
        // One controller serves all rows, so the flags of the previous tool must be replaced each
        // time.
        ctrl.OnSelectShapeChanged(r.kind);
        ScreenDrawPro pro;
        ctrl.getScreenDrawPro(pro);
        EXPECT_EQ(pro.showDrawSize, r.size) << r.kind;
        EXPECT_EQ(pro.showDrawColor, r.color) << r.kind;
        EXPECT_EQ(pro.showFontSize, r.font) << r.kind;
        // The size step was never set, so this is the width of the starting step, 1: 18 for the
        // eraser, 4 for the rectangle.
        EXPECT_EQ(pro.drawSize, r.w[1]) << r.kind;
    }
    // A width missing from the tool's row (2, 4, 8, 12) falls back to step 0.
    EXPECT_EQ(QScreenToolBoxCtr::getSizeType(7, QZVItemKind::Rect), 0);

    // Choosing the current tool again refreshes nothing.
    QSignalSpy refresh(&ctrl, &QScreenToolBoxCtr::emitRefreshProUI);
    // Text is the last row above and therefore still the current tool; a row added after it would
    // break this check.
    ctrl.OnSelectShapeChanged(QZVItemKind::Text);
    EXPECT_TRUE(refresh.isEmpty());
}

TEST(ToolBoxCtr, TagNumberColour)
{
    // (254, 254, 4) and (254, 254, 5) sit on either side of a limit: one more unit of blue turns
    // the number white. Pure white gets black again, so brightness alone does not decide.
    const struct { QColor c; QColor number; } cases[] = {
        {QColor(254, 254, 4), Qt::black}, {QColor(0, 254, 0), Qt::black}, {QColor(255, 255, 255), Qt::black},
        {QColor(255, 0, 0), Qt::white}, {QColor(0, 0, 0), Qt::white}, {QColor(254, 254, 5), Qt::white},
    };
    for (const auto& c : cases) {
        ScreenDrawPro pro;
        pro.drawColor = c.c;
        QZVScreenShotStyleInfo style;
        QScreenToolBoxCtr::getShotStyleInfo(style, pro, QZVItemKind::SortTag);
        EXPECT_EQ(style.textColor, c.number) << c.c.name().toStdString();
        EXPECT_EQ(style.penColor, c.c);
        // `pro` keeps its default size, and 16 is the SortTag width of step 1.
        EXPECT_EQ(style.penWidth, 16);
    }
}

TEST(ToolBoxCtr, SelectingItemsReadsTheirStyle)
{
    QScreenToolBoxCtr ctrl;
    // Colour and size step start out different from the item's, so a value taken over can be told
    // from one left alone.
    ctrl.setDrawColor(QColor(0, 0, 255));
    ctrl.setDrawSizeType(2);
    QZVGraphicsTextItem text;
    QZVScreenShotStyleInfo style;
    style.fontSize = 30;
    style.penColor = QColor(0, 200, 0);
    text.setStyleInfo(style);
    ScreenDrawPro before;
    ctrl.getScreenDrawPro(before);
    ctrl.setCurSelectItme(&text);
    ScreenDrawPro pro;
    ctrl.getScreenDrawPro(pro);
    EXPECT_EQ(pro.fontSize, 30);
    EXPECT_EQ(pro.drawColor, QColor(0, 200, 0));
    // Text shows no draw size, so selecting it must leave the size step and width as they were.
    EXPECT_EQ(pro.drawSizeType, before.drawSizeType);
    EXPECT_EQ(pro.drawSize, before.drawSize);

    QZVGraphicsEraserItem eraser;
    style.penWidth = 24;
    style.penColor = QColor(1, 2, 3);
    eraser.setStyleInfo(style);
    ctrl.setCurSelectItme(&eraser);
    ctrl.getScreenDrawPro(pro);
    // The eraser has no colour control: the green read from the text stays, although the eraser's
    // style carries (1, 2, 3).
    EXPECT_EQ(pro.drawColor, QColor(0, 200, 0));
    // 24 is the last width in the eraser's row, hence step 3.
    EXPECT_EQ(pro.drawSizeType, 3);
    EXPECT_FALSE(pro.showDrawColor);
    // Both items are declared after the controller and so destroyed before it; the selection is
    // dropped while they still exist.
    ctrl.setCurSelectItme(nullptr);
}

TEST(ToolBoxCtr, GesturesOnTheWidget)
{
    QZVScreenDrawWidget widget;
    widget.resize(400, 300);
    widget.show();
    widget.refreshSize();
    QUndoStack undo;
    QScreenToolBoxCtr ctrl;
    widget.drawScene()->setUndoStack(&undo);
    widget.setScreenShotCtrl(&ctrl);
    ctrl.setDrawWidget(&widget);
    widget.drawScene()->setDrawRect(QRectF(0, 0, 400, 300));
    // Qt signals are public, so the test can emit the controller's own without a tool box.
    emit ctrl.emitDrawEnable(true);
    QWidget* vp = widget.drawView()->viewport();

    ctrl.OnSelectShapeChanged(QZVItemKind::Rect);
    // A press and release on one spot spans no rectangle: no item and no undo entry may remain.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(widget.drawScene()->drawItemCount(), 0);
    EXPECT_EQ(undo.count(), 0);

    ctrl.OnSelectShapeChanged(QZVItemKind::SortTag);
    // A tag, unlike a rectangle, is placed by a single click.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(widget.drawScene()->drawItemCount(), 1);
    EXPECT_EQ(undo.count(), 1);

    ctrl.OnSelectShapeChanged(QZVItemKind::Rect);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(200, 150));
    for (QPoint p : {QPoint(250, 200), QPoint(300, 250)}) {
        // QTest's own move carries no held button.
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(300, 250));
    // The tag is still there, so the drag added one item, and its press, moves and release
    // together made one undo entry.
    EXPECT_EQ(widget.drawScene()->drawItemCount(), 2);
    EXPECT_EQ(undo.count(), 2);

    widget.InitDrawWgt();
    EXPECT_EQ(widget.drawScene()->drawItemCount(), 0);
    EXPECT_FALSE(undo.canUndo());
}
