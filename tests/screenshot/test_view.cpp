// The drawing view's absolute zoom and the drawing widget's layout and reset.

#include "DrawTestUtil.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVGraphicsPointItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVScreenDrawWidget.h"

#include <QContextMenuEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Checks the drawing view and its scene through the widget that holds them; each test builds its
// own. A zoom set on the view is followed into its transform, its change signal, the scene's
// stored scale and the line widths of the crop frame. The last test changes several parts of the
// state and expects one reset to bring them all back.
TEST(DrawView, AbsoluteZoomAndItsLimits)
{
    QZVScreenDrawWidget widget;
    widget.resize(400, 300);
    QZVScreenDrawView* view = widget.drawView();
    QSignalSpy spy(view, &QZVScreenDrawView::emitViewScaleChange);

    view->zoom(1.5);
    // The second call shows that the factor is absolute: multiplied onto 1.5 it would give 3.0.
    view->zoom(2.0);
    EXPECT_DOUBLE_EQ(view->viewScale(), 2.0);
    EXPECT_DOUBLE_EQ(view->transform().m11(), 2.0);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_DOUBLE_EQ(spy.last()[0].toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(widget.drawScene()->getViewScale(), 2.0);

    // Refused when the unit square would exceed 2000 under the current matrix.
    view->zoom(1500);
    EXPECT_DOUBLE_EQ(view->viewScale(), 2.0);
    // A refused zoom also sends no signal, so the count stays at the two accepted calls.
    EXPECT_EQ(spy.size(), 2);
    // A tiny factor below scale 1 is refused as well.
    view->zoom(0.5);
    // Drops the signal of the accepted 0.5; what follows must add none until the plain
    // `zoomToFit()`.
    spy.clear();
    view->zoom(0.0005);
    EXPECT_DOUBLE_EQ(view->viewScale(), 0.5);
    EXPECT_TRUE(spy.isEmpty());

    view->zoomToFit(false);
    EXPECT_DOUBLE_EQ(view->viewScale(), 1.0);
    EXPECT_DOUBLE_EQ(view->transform().m11(), 1.0);
    EXPECT_TRUE(spy.isEmpty());
    // Without the `false` argument the signal is sent, even though the scale is already 1.0.
    view->zoomToFit();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_DOUBLE_EQ(spy[0][0].toDouble(), 1.0);

    // No context menu: the event is taken without one.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10));
    // Qt events start out accepted, so the flag is cleared first; otherwise the check below would
    // pass without any handler.
    menu.ignore();
    QCoreApplication::sendEvent(view->viewport(), &menu);
    EXPECT_TRUE(menu.isAccepted());
}

TEST(DrawView, CropFrameFollowsTheViewZoom)
{
    QZVScreenDrawWidget widget;
    widget.resize(400, 300);
    widget.show();
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    widget.drawScene()->setEditPicture(image);
    widget.drawScene()->onClipPicture(true);
    auto crop = widget.drawScene()->getPictureItem()->getClipItem();
    ASSERT_TRUE(crop);
    struct Case { double scale; int frame; int handle; };
    // Sizes run against the zoom so that they look the same on screen: the frame is 2 * 2.0 = 8 *
    // 0.5 = 4, a handle 5 * 2.0 = 20 * 0.5 = 10.
    for (const Case& c : {Case{2.0, 2, 5}, Case{0.5, 8, 20}}) {
        widget.drawView()->zoom(c.scale);
        EXPECT_EQ(crop->pen().width(), c.frame);
        for (QZVGraphicsPointItem* point : crop->points())
            EXPECT_EQ(point->getStyleInfo().pointSize, QSize(c.handle, c.handle));
    }
}

TEST(DrawView, WidgetLayoutAndReset)
{
    QZVScreenDrawWidget widget;
    widget.resize(400, 300);
    widget.show();
    widget.refreshSize();
    EXPECT_EQ(widget.drawScene()->sceneRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(widget.drawView()->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(widget.drawView()->scene(), widget.drawScene());
    EXPECT_EQ(widget.drawScene()->getDrawManager(), widget.drawManager());

    QUndoStack undo;
    widget.drawScene()->setUndoStack(&undo);
    widget.drawScene()->setDrawEnable(true);
    // The scene takes ownership of the item, so the test never deletes it.
    widget.drawScene()->addItem(new QZVGraphicsRectItem(QRectF(10, 10, 40, 40)));
    // Puts a known entry on the stack, so that `canUndo()` turning false below shows that the
    // history was cleared.
    undo.push(new QUndoCommand("older"));
    widget.drawView()->zoom(1.5);
    widget.InitDrawWgt();
    EXPECT_TRUE(widget.drawScene()->items().isEmpty());
    EXPECT_FALSE(widget.drawScene()->drawEnable());
    EXPECT_DOUBLE_EQ(widget.drawView()->viewScale(), 1.0);
    EXPECT_FALSE(undo.canUndo());
}
