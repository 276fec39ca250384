// The shape picker's choices, the tool box's style changes on the undo stack,
// and the live drawing surface driven through its tool box.

#include "DrawTestUtil.h"
#include "QDrawScreenDlg.h"
#include "QScreenToolBox.h"
#include "QZVComboBox.h"
#include "QZVGraphicsRectItem.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"

#include <QButtonGroup>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Every picker signal in arrival order, as "shape:<id>", "draw:<b>", "clip:<b>".
struct PickerLog
{
    // A single list for all three signals, because separate spies would lose their order relative
    // to each other.
    QStringList log;
    explicit PickerLog(QZVSelectShapeWgt* p)
    {
        // The lambdas keep this pointer, so the log must stay at its address while the picker can
        // still emit.
        QObject::connect(p, &QZVSelectShapeWgt::emitSelectShapeChange, [this](int id) { log << QString("shape:%1").arg(id); });
        QObject::connect(p, &QZVSelectShapeWgt::emitCreateItemEnable, [this](bool b) { log << QString("draw:%1").arg(b); });
        QObject::connect(p, &QZVSelectShapeWgt::emitBtnSelectClip, [this](bool b) { log << QString("clip:%1").arg(b); });
    }
    // Empties the log as well, so each check sees just the signals sent since the previous one.
    QStringList take() { QStringList out = log; log.clear(); return out; }
};

QStringList checkedIds(QZVSelectShapeWgt* p)
{
    // Looks at the button group and not at child widgets, so a button taken out of the group does
    // not count. The ids come back as text, ready to compare with a QStringList.
    QStringList ids;
    for (QAbstractButton* b : p->btnGroup()->buttons())
        if (b->isChecked())
            ids << QString::number(p->btnGroup()->id(b));
    return ids;
}

using drawtest::dragOn;
} // namespace

TEST(ShapePicker, ChoosingAndDropping)
{
    QZVSelectShapeWgt picker;
    // The crop button has to be part of the row for the clip checks further down.
    picker.setUseClipBtn(true);
    picker.resize(400, 30);
    PickerLog spy(&picker);
    const int rect = QZVItemKind::Rect, crop = QZVItemKind::ClipRect, line = QZVItemKind::Line;
    const QString r = QString::number(rect);

    // Choosing a drawing tool announces the shape first, then enables drawing, then switches
    // clipping off, and listeners see them in that order.
    QTest::mouseClick(picker.button(rect), Qt::LeftButton);
    EXPECT_EQ(spy.take(), QStringList({"shape:" + r, "draw:1", "clip:0"}));
    EXPECT_EQ(checkedIds(&picker), QStringList({r}));
    // Another tool: only its own three signals.
    QTest::mouseClick(picker.button(line), Qt::LeftButton);
    EXPECT_EQ(spy.take(), QStringList({QString("shape:%1").arg(line), "draw:1", "clip:0"}));
    // A second click on the active tool drops it. That sends draw:0 alone and leaves no button
    // checked, which an exclusive QButtonGroup would not do by itself.
    QTest::mouseClick(picker.button(line), Qt::LeftButton);
    EXPECT_EQ(spy.take(), QStringList({"draw:0"}));
    EXPECT_TRUE(checkedIds(&picker).isEmpty());
    // The dropped button is chosen again by its next click.
    QTest::mouseClick(picker.button(line), Qt::LeftButton);
    EXPECT_EQ(spy.take().size(), 3);

    // The line tool is still active here. Choosing crop starts clipping before it ends drawing and
    // sends no shape signal; dropping it again sends clip:0 alone, as drawing is already off.
    QTest::mouseClick(picker.button(crop), Qt::LeftButton);
    EXPECT_EQ(spy.take(), QStringList({"clip:1", "draw:0"}));
    QTest::mouseClick(picker.button(crop), Qt::LeftButton);
    EXPECT_EQ(spy.take(), QStringList({"clip:0"}));

    // The reverse direction, from a selected item to the picker. It only moves the check mark and
    // must stay silent, or the selection would come back as a tool change. Sprayer leaves every
    // button unchecked.
    picker.OnSelectItemChange(QZVItemKind::Ellipse);
    EXPECT_EQ(checkedIds(&picker), QStringList({QString::number(QZVItemKind::Ellipse)}));
    picker.OnSelectItemChange(QZVItemKind::Sprayer);
    EXPECT_TRUE(checkedIds(&picker).isEmpty());
    EXPECT_TRUE(spy.take().isEmpty());
}

TEST(ShapePicker, RowAndGap)
{
    QZVSelectShapeWgt picker;
    picker.resize(400, 30);
    // Off and on again, so that crop really leaves the group and rejoins it. The count must be 10
    // afterwards, without a duplicate.
    picker.setUseClipBtn(false);
    picker.setUseClipBtn(true);
    EXPECT_EQ(picker.btnGroup()->buttons().size(), 10);
    EXPECT_EQ(picker.getHorizontalSpace(), 22);
    // Rejoining puts crop at the end of the row.
    EXPECT_EQ(picker.btnGroup()->buttons().last(), picker.button(QZVItemKind::ClipRect));
    // Places the buttons by the current group order, so it has to run before any x position is
    // read.
    picker.resetControlLocation();
    EXPECT_GT(picker.button(QZVItemKind::ClipRect)->x(), picker.button(QZVItemKind::Eraser)->x());
    // The button after the text button stands 20 further right.
    EXPECT_EQ(picker.button(QZVItemKind::Eraser)->x() - picker.button(QZVItemKind::Text)->x(), 22 + 18 + 20);

    picker.setUseClipBtn(false);
    // Switching crop off both hides the button and takes it out of the group, which drops to 9.
    EXPECT_FALSE(picker.button(QZVItemKind::ClipRect)->isVisibleTo(&picker));
    EXPECT_EQ(picker.btnGroup()->buttons().size(), 9);
    EXPECT_EQ(picker.button(QZVItemKind::Rect)->x(), 0);
}

TEST(ToolBox, StyleChangeIsUndoneOnItsOwnItem)
{
    QZVScreenDrawWidget widget;
    widget.resize(300, 200);
    widget.show();
    widget.refreshSize();
    QUndoStack undo;
    QScreenToolBoxCtr ctrl;
    // The scene and the tool box share one undo stack: the scene records drawn items, the box
    // records style changes, and the box's undo button steps back through both. The controller
    // links the box's rows to the widget's current item.
    widget.drawScene()->setUndoStack(&undo);
    widget.setScreenShotCtrl(&ctrl);
    ctrl.setDrawWidget(&widget);
    widget.drawScene()->setDrawRect(QRectF(0, 0, 300, 200));
    QScreenToolBox box(QScreenToolBox::ScreenShotTool);
    box.resize(580, 80);
    box.setScreenShotCtrl(&ctrl);
    box.setUndoStack(&undo);
    QWidget* vp = widget.drawView()->viewport();

    // Without a current item a colour change moves no item and pushes nothing.
    QTest::mouseClick(box.shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    EXPECT_TRUE(box.stylePanel()->isVisibleTo(&box));
    // No item exists yet, so there is nothing to restyle and no command may appear on the stack.
    box.colorRow()->OnRadioChange(5);
    EXPECT_EQ(undo.count(), 0);
    dragOn(vp, QPoint(20, 20), QPoint(120, 120));
    dragOn(vp, QPoint(160, 20), QPoint(260, 120));
    ASSERT_EQ(widget.drawScene()->drawItemCount(), 2);
    EXPECT_TRUE(box.undoButton()->isEnabled());
    EXPECT_TRUE(box.clearButton()->isEnabled());

    // items() comes in stacking order and may hold other scene items, so the rectangles are
    // filtered by type and then sorted by x. After that, index 0 is the one drawn from x 20 and
    // index 1 the one from x 160.
    auto rects = widget.drawScene()->items();
    QList<QZVGraphicsRectItem*> items;
    for (QGraphicsItem* it : rects)
        if (it->type() == QZVItemKind::Rect)
            items << static_cast<QZVGraphicsRectItem*>(it);
    ASSERT_EQ(items.size(), 2);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->sceneBoundingRect().x() < b->sceneBoundingRect().x(); });
    const QColor blue(42, 88, 255);
    EXPECT_EQ(items[0]->styleInfo().penColor, blue);

    ctrl.setCurSelectItme(items[0]);
    // The two drawn rectangles may have left commands of their own, so the style change is counted
    // relative to this value.
    const int before = undo.count();
    box.colorRow()->OnRadioChange(3); // green
    ASSERT_EQ(undo.count(), before + 1);
    EXPECT_EQ(undo.text(undo.count() - 1), "Style-ColorChange");
    EXPECT_EQ(items[0]->styleInfo().penColor, QColor(0, 254, 0));

    // Undo restores the colour of that item even when another one is current.
    ctrl.setCurSelectItme(items[1]);
    // The command must remember the item it changed. If it used the current item, the left
    // rectangle would stay green.
    box.undoButton()->click();
    EXPECT_EQ(items[0]->styleInfo().penColor, blue);
    EXPECT_EQ(items[1]->styleInfo().penColor, blue);
    // The rows keep the current item's state, not the restored one.
    EXPECT_EQ(box.colorRow()->color(), blue);

    // And on the picture: the left rectangle's edge is blue again.
    const QImage shot = widget.grab().toImage();
    // Two pixels below the top of the bounding rectangle, at its middle, to land on the pen line.
    // Had the undo not been repainted, the green (0, 254, 0) there would give a blue channel of 0.
    const QPoint edge = widget.drawView()->mapFromScene(items[0]->sceneBoundingRect().center().x(),
                                                        items[0]->sceneBoundingRect().top() + 2);
    EXPECT_EQ(QColor(shot.pixel(edge)).blue(), 255);
    // Lets go of the item before the locals are destroyed, so the controller keeps no pointer into
    // a dying scene.
    ctrl.setCurSelectItme(nullptr);
}

TEST(ToolBox, LayoutsAndDeleteKey)
{
    // One row per tool box type: which of the save, delete and export buttons show, and whether
    // the crop and eraser tools belong to the picker.
    struct Row { QScreenToolBox::ToolType type; bool save, del, exp, crop, eraser; };
    const Row rows[] = {
        {QScreenToolBox::ScreenShotTool, true, true, false, false, false},
        {QScreenToolBox::RecordingDrawTool, false, false, false, false, true},
        {QScreenToolBox::ImageEditTool, false, true, true, true, false},
    };
    for (const Row& r : rows) {
        QScreenToolBox box(r.type);
        box.resize(580, 80);
        box.resetControlLocation();
        EXPECT_EQ(box.saveButton()->isVisibleTo(&box), r.save) << r.type;
        EXPECT_EQ(box.deleteButton()->isVisibleTo(&box), r.del) << r.type;
        EXPECT_EQ(box.exportButton()->isVisibleTo(&box), r.exp) << r.type;
        // Tests membership and not visibility: QButtonGroup::button() returns null for an id that
        // is not in the group.
        EXPECT_EQ(box.shapePicker()->btnGroup()->button(QZVItemKind::ClipRect) != nullptr, r.crop) << r.type;
        EXPECT_EQ(box.shapePicker()->btnGroup()->button(QZVItemKind::Eraser) != nullptr, r.eraser) << r.type;
        QSignalSpy del(&box, &QScreenToolBox::emitDeleteSelected);
        // The first call comes without a selected item and must send nothing, the second comes
        // with one. A box that ignored the selection would reach 2, and the recording box has to
        // stay at 0.
        box.OnActDelete();
        box.OnHaveSelectItem(true);
        box.OnActDelete();
        EXPECT_EQ(del.count(), r.type == QScreenToolBox::RecordingDrawTool ? 0 : 1) << r.type;
        // Called by name through the meta-object system, which reaches the slot whatever its
        // access level.
        QMetaObject::invokeMethod(&box, "canUndo", Q_ARG(bool, true));
        EXPECT_EQ(box.undoShortcut()->isEnabled(), r.type != QScreenToolBox::RecordingDrawTool);
    }
    QScreenToolBox edit(QScreenToolBox::ImageEditTool);
    edit.resize(580, 80);
    // The positions count from the right edge of the 580 px box, so the size must be set first.
    // Cancel then stands at x 505 and export at x 420.
    edit.resetControlLocation();
    EXPECT_EQ(edit.cancelButton()->x(), 580 - 75);
    EXPECT_EQ(edit.exportButton()->x(), 580 - 75 - 75 - 10);
}

TEST(ToolBox, RowsOnlyChangeOnNewValues)
{
    QSCLineColorWidget colors;
    QSignalSpy changed(&colors, &QSCLineColorWidget::emitChangeFinished);
    // Neither call brings a new value, so the row must not emit, and no needless style change
    // would follow.
    colors.OnRadioChange(0);
    colors.OnRadioChange(8);
    EXPECT_EQ(changed.count(), 0);
    // A colour that none of the row's buttons offers. Every button must be unchecked, or the row
    // would show a wrong choice.
    colors.setColor(QColor(1, 2, 3));
    for (QAbstractButton* b : colors.btnGroup()->buttons())
        EXPECT_FALSE(b->isChecked());
    QSCLineWidthWidget widths;
    QSignalSpy w(&widths, &QSCLineWidthWidget::emitChangeFinished);
    widths.OnRadioChange(0);
    widths.OnRadioChange(2);
    // Two calls but a single signal: repeating the current width is silent, just like repeating a
    // colour.
    EXPECT_EQ(w.count(), 1);
}

TEST(LiveDrawing, StrokesAreFinalAndUndoable)
{
    QDrawScreenWgt surface;
    QScreenToolBoxDlg toolDlg;
    surface.setToolBox(toolDlg.drawToolBox());
    QDrawScreenDlg dlg(false);
    dlg.setDrawScreenWgt(&surface);
    dlg.show();
    // The recorded area covers x 50 to 349 and y 50 to 249, so the first drag lies inside it and
    // the one from (20, 20) to (40, 40) outside.
    surface.setDrawRect(QRect(50, 50, 300, 200));
    QScreenToolBox* box = toolDlg.drawToolBox();
    QWidget* vp = surface.drawWidget()->drawView()->viewport();
    QZVScreenDrawScene* scene = surface.drawWidget()->drawScene();

    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    dragOn(vp, QPoint(100, 100), QPoint(200, 180));
    ASSERT_EQ(scene->drawItemCount(), 1);
    // Far outside the recorded area nothing is drawn.
    dragOn(vp, QPoint(20, 20), QPoint(40, 40));
    EXPECT_EQ(scene->drawItemCount(), 1);

    // Drawing off: a click on the stroke neither selects nor moves it.
    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    QGraphicsItem* stroke = nullptr;
    for (QGraphicsItem* it : scene->items())
        if (it->type() == QZVItemKind::Rect)
            stroke = it;
    ASSERT_TRUE(stroke);
    const QPointF at = stroke->pos();
    // Starts on the stroke's left edge at x 100, where a press would hit even an unfilled
    // rectangle. If strokes could be moved, pos() would change.
    dragOn(vp, QPoint(100, 140), QPoint(150, 160));
    EXPECT_TRUE(scene->selectedItems().isEmpty());
    EXPECT_EQ(stroke->pos(), at);

    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&dlg, Qt::Key(key));
    EXPECT_TRUE(dlg.isVisible());

    // A click on a disabled button does nothing, so this stops the test before the count below
    // could mislead.
    ASSERT_TRUE(box->undoButton()->isEnabled());
    box->undoButton()->click();
    EXPECT_EQ(scene->drawItemCount(), 0);

    // The tool was switched off above, so this click turns it on again for a new stroke.
    QTest::mouseClick(box->shapePicker()->button(QZVItemKind::Rect), Qt::LeftButton);
    dragOn(vp, QPoint(100, 100), QPoint(200, 180));
    ASSERT_EQ(scene->drawItemCount(), 1);
    // Starting over must clear the undo history together with the strokes, or undo could act on
    // items from the previous drawing.
    surface.InitDrawDlg();
    EXPECT_EQ(scene->drawItemCount(), 0);
    EXPECT_FALSE(box->undoButton()->isEnabled());
    // The surface is a local, while a QObject parent deletes its children. Since dlg is destroyed
    // before surface, the surface has to be detached and left without a parent, or it would be
    // destroyed twice.
    dlg.setDrawScreenWgt(nullptr);
    surface.setParent(nullptr);
}
