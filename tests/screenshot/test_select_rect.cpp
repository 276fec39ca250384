// The full-screen area selector in its point-to-rectangle mode.

#include "QMultiMonitorEnumerator.h"
#include "QSelectRectDlg.h"
#include "QZVColorPickerTool.h"
#include "ZvTestSupport.h"

#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

void selectRectSend(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButton button, QPoint global)
{
    // A release reports no held button and other events report the one passed in. Moves are sent
    // with NoButton even between press and release, so the selector has to remember the press
    // itself.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &e);
}

// Move, press, move and release at dialog points (the dialog lies at 0, 0).
void selectRectGesture(QWidget* to, QPoint from, QPoint till, Qt::MouseButton button = Qt::LeftButton)
{
    // The first move places the pointer before the press. A plain click, where both points are
    // equal, gets no second move, which is how the tests tell a click from a drag.
    selectRectSend(to, QEvent::MouseMove, from, Qt::NoButton, from);
    selectRectSend(to, QEvent::MouseButtonPress, from, button, from);
    if (till != from)
        selectRectSend(to, QEvent::MouseMove, till, Qt::NoButton, till);
    selectRectSend(to, QEvent::MouseButtonRelease, till, button, till);
}

class SelectRect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The monitor geometry is global state, so it is saved here and put back in TearDown(),
        // which gtest also runs after a failed assertion in the test body.
        saved = QGlobalCurrentMonitorInfo::GetGeometry();
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1280, 720));
        // The centre of the 1280 by 720 monitor set above, so the real cursor starts inside it.
        QCursor::setPos(640, 360);
    }
    void TearDown() override { QGlobalCurrentMonitorInfo::SetGeometry(saved); }
    QRect saved;
};

} // namespace

TEST_F(SelectRect, ClickSelectsTheMonitorAndDragSelectsItsRectangle)
{
    struct Case
    {
        QPoint from, till;
        QRect expected;
    };
    // A click selects the whole monitor. The two drags share their corners in opposite order and
    // have to give the same rectangle, 300 - 100 = 200 wide and 250 - 100 = 150 high.
    const Case cases[] = {
        {QPoint(300, 300), QPoint(300, 300), QRect(0, 0, 1280, 720)},
        {QPoint(100, 100), QPoint(300, 250), QRect(100, 100, 200, 150)},
        {QPoint(300, 250), QPoint(100, 100), QRect(100, 100, 200, 150)},
    };
    for (const Case& c : cases) {
        QSelectRectDlg dlg;
        dlg.setGeometry(0, 0, 1280, 720);
        // Both spies are attached before the dialog is shown, so no signal of the gesture is
        // missed.
        QSignalSpy selected(&dlg, &QSelectRectDlg::emitSelectAreaRect);
        QSignalSpy selecting(&dlg, &QSelectRectDlg::emitSelectingAreaRect);
        dlg.show();
        dlg.showPointGetRectMode(true);
        selectRectGesture(&dlg, c.from, c.till);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).toRect(), c.expected);
        EXPECT_GE(selecting.count(), 1);
        EXPECT_EQ(dlg.getRecordRect(), c.expected);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.isPointGetRectMode());
        EXPECT_FALSE(dlg.magnifier()->isVisible());
    }
}

TEST_F(SelectRect, RightReleaseEndsTheModeWithoutSelecting)
{
    QSelectRectDlg dlg;
    dlg.setGeometry(0, 0, 1280, 720);
    QSignalSpy selected(&dlg, &QSelectRectDlg::emitSelectAreaRect);
    dlg.show();
    dlg.showPointGetRectMode(true);
    // The same kind of drag as with the left button, so the missing selection is due to the button
    // and not to the distance.
    selectRectGesture(&dlg, QPoint(200, 200), QPoint(400, 400), Qt::RightButton);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_FALSE(dlg.isPointGetRectMode());
    EXPECT_EQ(dlg.selectState(), QSelectRectDlg::SelectIdle);
}

TEST_F(SelectRect, MagnifierEventsReachTheSelector)
{
    // The magnifier covers the screen and holds the mouse while it shows.
    QSelectRectDlg dlg;
    dlg.setGeometry(0, 0, 1280, 720);
    QSignalSpy selected(&dlg, &QSelectRectDlg::emitSelectAreaRect);
    dlg.show();
    dlg.showPointGetRectMode(true);
    QWidget* magnifier = dlg.magnifier();
    // Local points are derived from screen points, as the magnifier need not start where the
    // dialog does. The expected rectangle is the one between the screen points.
    const QPoint at = magnifier->mapFromGlobal(QPoint(100, 100));
    const QPoint till = magnifier->mapFromGlobal(QPoint(300, 250));
    selectRectSend(magnifier, QEvent::MouseMove, at, Qt::NoButton, QPoint(100, 100));
    selectRectSend(magnifier, QEvent::MouseButtonPress, at, Qt::LeftButton, QPoint(100, 100));
    selectRectSend(magnifier, QEvent::MouseMove, till, Qt::NoButton, QPoint(300, 250));
    selectRectSend(magnifier, QEvent::MouseButtonRelease, till, Qt::LeftButton, QPoint(300, 250));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toRect(), QRect(100, 100, 200, 150));
    EXPECT_FALSE(magnifier->isVisible());
}

TEST_F(SelectRect, FrameAtTheMonitorEdgeIsDrawnOnePixelInside)
{
    QSelectRectDlg dlg;
    dlg.setGeometry(0, 0, 1280, 720);
    dlg.setFrameColor(QColor(253, 94, 105));
    dlg.show();
    dlg.showPointGetRectMode(true);
    // Moving without a press is enough to preselect the whole monitor, which puts the frame on its
    // edges.
    selectRectSend(&dlg, QEvent::MouseMove, QPoint(640, 360), Qt::NoButton, QPoint(640, 360));
    ASSERT_EQ(dlg.selectRect(), QRect(0, 0, 1280, 720));
    EXPECT_EQ(QSelectRectDlg::magnifierText(nullptr), QString());
    // A 1-pixel frame on the last column and row of the monitor, cleared inside.
    const QImage shot = dlg.grab().toImage();
    // Accepts 10 levels of difference in each colour channel and asks for nearly full alpha.
    // fromRgba() keeps the pixel's alpha, which the plain QRgb constructor of QColor would drop.
    auto frameAt = [&](int x, int y) {
        const QColor c = QColor::fromRgba(shot.pixel(x, y));
        return qAbs(c.red() - 253) < 10 && qAbs(c.green() - 94) < 10 && qAbs(c.blue() - 105) < 10 && c.alpha() > 240;
    };
    EXPECT_TRUE(frameAt(1279, 10));
    EXPECT_TRUE(frameAt(10, 719));
    EXPECT_TRUE(frameAt(1, 10));
    // Column 1278 and row 718 lie just inside the frame at 1279 and 719. Being almost transparent,
    // they show that the frame is one pixel thick.
    EXPECT_LT(qAlpha(shot.pixel(1278, 10)), 20);
    EXPECT_LT(qAlpha(shot.pixel(10, 718)), 20);
    // The selection itself is untouched by the clamp of its frame.
    EXPECT_EQ(dlg.selectRect(), QRect(0, 0, 1280, 720));
    // No press ended the mode in this test, so the mode and the magnifier are stopped by hand
    // before the dialog goes away.
    dlg.showPointGetRectMode(false);
    dlg.magnifier()->stopPick();
}
