// The edit window over a fake subject: placement of the editing area, the
// relays between manager and subject, keys, and what the window draws.
#include "QBaseGestureSubject.h"
#include "QGestureEditWindow.h"
#include "QZVGOGestureManager.h"
#include "QZVGOGestureWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Puts the edit window over a subject that records its calls, sends mouse, key and drag events
// straight to the editing area, and checks what reaches the subject and what is drawn. A press
// looks up the subject's items and reports a selection, a drag reports updates, and the release
// ends the edit. The other way round, the subject's signals change the drawn items. Items are
// measured in fractions of the video and events in pixels of the area. Only the address of
// ownerText matters: it marks an item as having an owner.
int ownerText;

// Answers from plain fields and records selections and updates in the order they come, so a test
// can read both how many there were and what the last one held.
class FakeSubject : public QBaseGestureSubject
{
public:
    // 800 x 600 has the ratio of the window most tests use, so the area fills that window and a
    // fraction of 0.25 is 200 px across and 150 px down.
    int videoW = 800;
    int videoH = 600;
    // Read on each query, so a test may fill it after the window is attached, as long as it does
    // so before the press.
    QList<GestureItem> items;
    QList<GestureItem> selected;
    QList<GestureItem> updated;
    int deletes = 0;
    int ends = 0;

    int getVideoWidth() override { return videoW; }
    int getVideoHeight() override { return videoH; }
    // Gives the same list as getAllItem, so the tests do not depend on which of the two the window
    // asks.
    bool getPlayTimeItem(QList<GestureItem>& out) override
    {
        out = items;
        return true;
    }
    bool getAllItem(QList<GestureItem>& out) override
    {
        out = items;
        return true;
    }
    bool setSelectItem(GestureItem item) override
    {
        selected.append(item);
        return true;
    }
    bool setAllItemUnselect() override { return true; }
    bool updateItem(GestureItem item) override
    {
        updated.append(item);
        return true;
    }
    bool deleteSelected() override
    {
        ++deletes;
        return true;
    }
    bool endUpdataItem() override
    {
        ++ends;
        return true;
    }
};

// In an 800 x 600 area this item covers x 200 to 400 and y 150 to 300, so its bottom right corner
// is the centre of the area. The positions pressed below come from these numbers.
GestureItem quarterGestureItem(void* owner = &ownerText)
{
    GestureItem it;
    it.x = 0.25;
    it.y = 0.25;
    it.width = 0.25;
    it.height = 0.25;
    it.pOwner = owner;
    return it;
}

void dragTo(QWidget* w, QPoint p)
{
    // In a move event the held button belongs in the buttons argument, while the button argument
    // stays NoButton. sendEvent returns after delivery, so the subject's lists can be checked
    // right away.
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A window of the given size with the fake subject attached.
struct Editor
{
    explicit Editor(QSize size, QWidget* parent = nullptr) : window(parent)
    {
        window.resize(size);
        window.setGestureSubject(&subject);
        window.show(); // a hidden widget gets its resize events only when shown
    }
    QZVGOGestureWidget* area() { return window.getGestureWidget(); }
    // Declared before the window: it exists when the constructor passes its address on, and it is
    // destroyed after the window that uses it.
    FakeSubject subject;
    QGestureEditWindow window;
};

} // namespace

TEST(GestureEditWindow, AreaIsTheLargestCentredRectangleOfTheVideoRatio)
{
    struct Case { QSize window, video; QRect area; };
    // In the last case 530 * 1080 / 1920 = 298.125 gives a height of 298, and the 11 px left over
    // put the top at 5.
    const Case cases[] = {
        { { 800, 600 }, { 1920, 1080 }, { 0, 75, 800, 450 } },   // 16:9 in 4:3: full width
        { { 1600, 900 }, { 1024, 768 }, { 200, 0, 1200, 900 } }, // 4:3 in 16:9: full height
        { { 800, 600 }, { 400, 300 }, { 0, 0, 800, 600 } },
        { { 530, 309 }, { 1920, 1080 }, { 0, 5, 530, 298 } },
    };
    for (const Case& k : cases) {
        FakeSubject subject;
        subject.videoW = k.video.width();
        subject.videoH = k.video.height();
        // This window is never shown, so it gets no resize event and the area must be placed by
        // setGestureSubject itself.
        QGestureEditWindow window;
        window.resize(k.window);
        window.setGestureSubject(&subject);
        EXPECT_EQ(window.getGestureWidget()->geometry(), k.area) << k.video.width() << "x" << k.video.height();
        EXPECT_EQ(window.getGestureManager()->getResolution(), k.video);
    }
    // The window follows its own resizes and the subject's resolution; an empty video leaves the area.
    Editor e(QSize(800, 600));
    e.subject.videoW = 1920;
    e.subject.videoH = 1080;
    // No signal is sent for the new video size; the resize alone must read it again. 1600 * 9 / 16
    // = 900, and half of the remaining 300 is the top at 150.
    e.window.resize(1600, 1200);
    EXPECT_EQ(e.area()->geometry(), QRect(0, 150, 1600, 900));
    e.subject.videoW = 0;
    emit e.subject.emitResolutionChange();
    EXPECT_EQ(e.area()->geometry(), QRect(0, 150, 1600, 900));
}

TEST(GestureEditWindow, DraggingTheBottomRightHandleUpdatesTheSubject)
{
    Editor e(QSize(800, 600));
    // Set after the window was attached and without a signal, so the press has to fetch the items
    // itself.
    e.subject.items = { quarterGestureItem() };
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    ASSERT_EQ(e.subject.selected.size(), 1);
    EXPECT_EQ(e.subject.selected.first().pOwner, &ownerText);
    EXPECT_TRUE(e.subject.selected.first().bSelected);
    // 40 px of 800 and 30 px of 600 are both 0.05, so width and height grow from 0.25 to 0.3 while
    // the top left corner stays.
    dragTo(e.area(), QPoint(440, 330));
    ASSERT_EQ(e.subject.updated.size(), 1);
    const GestureItem u = e.subject.updated.first();
    EXPECT_NEAR(u.x, 0.25, 1e-9);
    EXPECT_NEAR(u.y, 0.25, 1e-9);
    EXPECT_NEAR(u.width, 0.3, 1e-9);
    EXPECT_NEAR(u.height, 0.3, 1e-9);
    EXPECT_EQ(u.pOwner, &ownerText);
    // The edit is still open while the button is held; only the release may end it.
    EXPECT_EQ(e.subject.ends, 0);
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 330));
    EXPECT_EQ(e.subject.ends, 1);
    // A press on empty space selects the default item.
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(e.subject.selected.last().pOwner, nullptr);
    EXPECT_TRUE(e.subject.selected.last().bRotatable);
    EXPECT_EQ(e.subject.selected.last().contentScale, QPointF(100, 100));
    // Still 1: a click that hits no item is not an edit, so its release ends nothing.
    EXPECT_EQ(e.subject.ends, 1);
}

TEST(GestureEditWindow, AnEmptyTextItemIsSelectedButNotMoved)
{
    Editor e(QSize(800, 600));
    GestureItem text = quarterGestureItem();
    text.bTextType = true;
    // Zero width stands for a text without content. The item is then just its left edge at x 200,
    // which is where the press goes, halfway down its height.
    text.width = 0;
    e.subject.items = { text };
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 225));
    ASSERT_EQ(e.subject.selected.size(), 1);
    EXPECT_EQ(e.subject.selected.first().pOwner, &ownerText);
    dragTo(e.area(), QPoint(300, 300));
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_TRUE(e.subject.updated.isEmpty());
    // The release has no edit to end, because the drag never started one.
    EXPECT_EQ(e.subject.ends, 0);
    // A text item with a size is not fixed.
    EXPECT_TRUE(QGestureEditWindow::gestureDataFromItem(text).gestureSetting().bFixed);
    // Both conditions are needed for a fixed item: text of width 0 is fixed, while text of width
    // 0.1 and a non-text item of width 0 are not.
    text.width = 0.1;
    EXPECT_FALSE(QGestureEditWindow::gestureDataFromItem(text).gestureSetting().bFixed);
    text.bTextType = false;
    text.width = 0;
    EXPECT_FALSE(QGestureEditWindow::gestureDataFromItem(text).gestureSetting().bFixed);
}

TEST(GestureEditWindow, AnglesReachTheSubjectNormalised)
{
    struct Case { int angle, reported; };
    // Reported angles lie from 0 to 359. -400 needs two full turns to reach 320, and both 360 and
    // -360 become 0.
    const Case cases[] = { { -30, 330 }, { 370, 10 }, { 360, 0 }, { -360, 0 }, { 45, 45 }, { -400, 320 } };
    for (const Case& k : cases) {
        Editor e(QSize(800, 600));
        GestureItem it = quarterGestureItem();
        it.angle = k.angle;
        // The spare fields are set to values that can be recognised, to show that they do not come
        // back with the selection.
        it.bSpare = true;
        it.nSpare = 7;
        e.subject.items = { it };
        // The centre is a hit whatever the angle.
        QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 225));
        ASSERT_EQ(e.subject.selected.size(), 1) << k.angle;
        EXPECT_EQ(e.subject.selected.first().angle, k.reported) << k.angle;
        EXPECT_FALSE(e.subject.selected.first().bSpare);
        EXPECT_EQ(e.subject.selected.first().nSpare, 0);
        QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 225));
    }
}

TEST(GestureEditWindow, KeysDeleteUndoRedoAndEscape)
{
    // Declared before the editor, so that the window is destroyed first and leaves its parent. In
    // the other order the dialog would delete a child that is not on the heap.
    QDialog dialog;
    dialog.resize(800, 600);
    Editor e(QSize(800, 600), &dialog);
    dialog.show();
    QSignalSpy undo(&e.window, &QGestureEditWindow::emitUndo);
    QSignalSpy redo(&e.window, &QGestureEditWindow::emitRedo);
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    QTest::keyClick(e.area(), Qt::Key_Delete);
    EXPECT_EQ(e.subject.deletes, 1); // nothing selected, asked all the same

    QTest::keyClick(e.area(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(e.area(), Qt::Key_Y, Qt::ControlModifier);
    // Neither Ctrl+Shift+Z nor a plain Z counts as undo or redo, so both counts stay at 1.
    QTest::keyClick(e.area(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(e.area(), Qt::Key_Z);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(redo.count(), 1);

    // A key event that a widget does not accept goes on to its parent, and a QDialog answers
    // Escape by rejecting. The editor therefore has to keep this key to itself.
    QTest::keyClick(e.area(), Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // The same key given to the dialog itself does close it: the check above can fail.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST(GestureEditWindow, SubjectSelectionsAndGeometryReachTheDrawnItems)
{
    Editor e(QSize(800, 600));
    GestureItem it = quarterGestureItem();
    emit e.subject.emitItemSelectChanged({ it });
    ASSERT_EQ(e.window.getGestureManager()->paintDatas().size(), 1);
    it.x = 0.5;
    // The item still has its owner, so the change reaches the one being drawn and its x goes from
    // 0.25 to 0.5.
    emit e.subject.emitUptateItemGeometry(it);
    EXPECT_DOUBLE_EQ(e.window.getGestureManager()->paintDatas().first().gestureSetting().x, 0.5);
    // Without an owner it is no item and replaces nothing.
    GestureItem stray = it;
    stray.pOwner = nullptr;
    stray.x = 0.1;
    // Sent through the rotation signal this time. Had it been taken, x would be 0.1 instead of
    // 0.5.
    emit e.subject.emitUptateItemRotate(stray);
    EXPECT_DOUBLE_EQ(e.window.getGestureManager()->paintDatas().first().gestureSetting().x, 0.5);
    emit e.subject.emitItemSelectChanged({});
    EXPECT_TRUE(e.window.getGestureManager()->paintDatas().isEmpty());
}

TEST(GestureEditWindow, DrawsHandleDiscsAndNothingWhileProhibited)
{
    Editor e(QSize(800, 600));
    e.subject.items = { quarterGestureItem() };
    // A point inside the item but on none of its handles: the click selects it and, without a
    // move, leaves its geometry alone.
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    const QColor point(255, 203, 45);
    // The first eight are the corners and edge middles of the item, the ninth is its centre. The
    // last lies 15 px to the right of the centre and is expected in the same colour.
    const QPoint handles[] = { { 200, 150 }, { 300, 150 }, { 400, 150 }, { 400, 225 }, { 400, 300 },
                               { 300, 300 }, { 200, 300 }, { 200, 225 }, { 300, 225 }, { 315, 225 } };
    QImage shot = e.window.grab().toImage();
    for (const QPoint& h : handles)
        EXPECT_EQ(shot.pixelColor(h).rgb(), point.rgb()) << h.x() << "," << h.y();
    // Away from the handles the editor leaves the picture alone.
    EXPECT_LT(shot.pixelColor(250, 200).alpha(), 10);

    // Playing hides the handles but does not drop the subject or stop the mouse handling, as the
    // press below shows.
    emit e.subject.emitPlayState(true);
    shot = e.window.grab().toImage();
    for (const QPoint& h : handles)
        EXPECT_NE(shot.pixelColor(h).rgb(), point.rgb()) << h.x() << "," << h.y();
    // Presses still select while playing.
    e.subject.selected.clear();
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    ASSERT_EQ(e.subject.selected.size(), 1);
    EXPECT_EQ(e.subject.selected.first().pOwner, &ownerText);
    emit e.subject.emitPlayState(false);
    shot = e.window.grab().toImage();
    // The item selected during play is drawn with its handles as soon as playing stops.
    EXPECT_EQ(shot.pixelColor(400, 300).rgb(), point.rgb());
}

TEST(GestureEditWindow, WithoutSubjectTheRelaysDoNothing)
{
    QGestureEditWindow window;
    window.resize(400, 300);
    window.setGestureSubject(nullptr);
    window.setVideoElementSize(400, 300);
    // The press, the release and the Delete key each lead to a subject call when there is a
    // subject. Here they must pass without one and leave nothing to draw.
    QTest::mousePress(window.getGestureWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(window.getGestureWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClick(window.getGestureWidget(), Qt::Key_Delete);
    EXPECT_TRUE(window.getGestureManager()->paintDatas().isEmpty());
}

TEST(GestureEditWindow, GuideLinesShowWhileADragIsSnapped)
{
    Editor e(QSize(800, 600));
    e.subject.items = { quarterGestureItem() };
    QTest::mousePress(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    // 5 px right: the right edge snaps back onto the vertical centre line, and
    // the bottom edge already lies on the horizontal one.
    dragTo(e.area(), QPoint(255, 200));
    ASSERT_FALSE(e.subject.updated.isEmpty());
    // Without the snap, 5 px of 800 would have moved x to 0.25625, far outside this tolerance. The
    // update is still sent, with the snapped position.
    EXPECT_NEAR(e.subject.updated.last().x, 0.25, 0.0000001);
    const QColor centreLine(255, 0, 0);
    QImage shot = e.window.grab().toImage();
    // Both points are on the centre lines, x 400 and y 300, but well away from the item and its
    // handles, so only a guide line can colour them.
    EXPECT_EQ(shot.pixelColor(400, 40).rgb(), centreLine.rgb());
    EXPECT_EQ(shot.pixelColor(40, 300).rgb(), centreLine.rgb());
    EXPECT_LT(shot.pixelColor(200, 40).alpha(), 10); // no line at the left edge
    QTest::mouseRelease(e.area(), Qt::LeftButton, Qt::NoModifier, QPoint(255, 200));
    shot = e.window.grab().toImage();
    EXPECT_LT(shot.pixelColor(400, 40).alpha(), 10);
}

TEST(GestureEditWindow, HoverSetsTheHandleCursor)
{
    Editor e(QSize(800, 600));
    GestureItem it = quarterGestureItem();
    emit e.subject.emitItemSelectChanged({ it });
    // No button is held, so this is a hover and not a drag. 400, 300 is the bottom right handle.
    QMouseEvent hover(QEvent::MouseMove, QPointF(400, 300), QPointF(400, 300), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e.area(), &hover);
    EXPECT_EQ(e.area()->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(e.window.getGestureManager()->paintDatas().first().getMoveState(), MoveRightBottom);
    QMouseEvent away(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(e.area(), &away);
    EXPECT_EQ(e.area()->cursor().shape(), Qt::ArrowCursor);
    // The item has to forget the handle along with the cursor once the pointer is over empty
    // space.
    EXPECT_EQ(e.window.getGestureManager()->paintDatas().first().getMoveState(), MoveNone);
}

TEST(GestureEditWindow, DragAndDropReachTheSubjectAsFractions)
{
    Editor e(QSize(800, 600));
    e.subject.videoW = 1920;
    e.subject.videoH = 1080;
    // The video size was changed after the window was attached, so the area keeps its old shape
    // until this signal.
    e.subject.emitResolutionChange(); // area 800 x 450
    // Starts outside the range of fractions, so the test fails if the signal never comes.
    QPointF seen(-1, -1);
    QObject::connect(&e.subject, &QBaseGestureSubject::emitGestureDragEnterEvent,
                     [&seen](QDragEnterEvent*, QPointF pos) { seen = pos; });
    QMimeData mime;
    mime.setText("x");
    QDragEnterEvent enter(QPoint(200, 113), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.area(), &enter);
    EXPECT_DOUBLE_EQ(seen.x(), 200.0 / 800);
    // The fraction is of the area's 450 px, about 0.251. Measured against the window's 600 px it
    // would be about 0.188.
    EXPECT_DOUBLE_EQ(seen.y(), 113.0 / 450);
}
