// The Qt record-area frame and the point-pick dialog, driven by synthetic
// mouse events in their own coordinates.
#include "QMultiMonitorEnumerator.h"
#include "QPointGetRectDlg.h"
#include "QVariableSizeWgt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

namespace {

// Checks how mouse events and direct calls change the frame's record rectangle and the dialog's
// picked rectangle, with neither widget shown. send() delivers one event and returns when the
// widget has handled it; drag() strings a hover, a press, moves and a release together, the hover
// being what sets the frame's cursor zone. Local, window and global positions are the same point,
// so the widget's place on the screen plays no part. The frame is limited by the global monitor
// geometry, which MonitorFixture sets before a test and restores after it.
void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton)
{
    // The buttons still down after the event: none on a release, otherwise the one passed in,
    // which is what makes a move part of a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(pos), QPointF(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPoint from, QList<QPoint> path)
{
    send(w, QEvent::MouseMove, from);
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (QPoint p : path)
        send(w, QEvent::MouseMove, p, Qt::LeftButton);
    // Releasing at the last point adds no movement of its own; an empty path becomes a plain click
    // at the start.
    send(w, QEvent::MouseButtonRelease, path.isEmpty() ? from : path.last(), Qt::LeftButton);
}

struct MonitorFixture : ::testing::Test
{
    QRect saved;
    void SetUp() override
    {
        // The geometry is a static member, so a value left behind would reach later tests in the
        // same process.
        saved = QGlobalCurrentMonitorInfo::m_rcGeometry;
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override { QGlobalCurrentMonitorInfo::SetGeometry(saved); }
};

} // namespace

TEST_F(MonitorFixture, VariableSizeSetRecordRectClamps)
{
    QVariableSizeWgt w;
    // The x of -1 is moved to the monitor's edge at 0, and the 20 by 20 size grows to the smallest
    // allowed side, 60.
    w.setRecordRect(QPoint(-1, 10), QSize(20, 20));
    EXPECT_EQ(w.getRecordRect(), QRect(0, 10, 60, 60));
    w.setRecordRect(QPoint(1921, 1081), QSize(5000, 5000));
    EXPECT_EQ(w.getRecordRect(), QRect(0, 0, 1920, 1080));
    // The four-number form has no minimum, but refuses what lies off the monitor.
    w.setRecordRect(5, 6, 20, -1);
    EXPECT_EQ(w.getRecordRect(), QRect(5, 6, 20, 0));

    // An empty area takes a square ratio instead of dividing zero by zero.
    w.setRecordRect(0, 0, 0, 0);
    w.setKeepScale(true);
    EXPECT_FLOAT_EQ(w.scale(), 1.0f);
    w.setRecordRect(QPoint(10, 10), QSize(200, 100));
    // The ratio is height over width of the rectangle at the time of this call, here 100 / 200, so
    // the call is repeated after the area has changed.
    w.setKeepScale(true);
    EXPECT_FLOAT_EQ(w.scale(), 0.5f);
    EXPECT_EQ(w.getScaleHeigt(300), 150);
    EXPECT_EQ(w.getScaleWidth(100), 200);
    EXPECT_EQ(w.getScaleWidth(2000), 1910); // to the monitor's right side
}

TEST_F(MonitorFixture, VariableSizeHitTest)
{
    QVariableSizeWgt w;
    w.setRecordRect(QPoint(100, 100), QSize(200, 150)); // Xr = 299, Yb = 250
    // Zones run clockwise: 1 left, 2 top left, 3 top, 4 top right, 5 right, 6 bottom right, 7
    // bottom, 8 bottom left; 9 is the inside and 0 is nothing. An edge is caught from 4 pixels
    // away: x = 96 still hits the side at 100, 95 misses it. With the ratio kept, a side also
    // answers at a corner, as at (299, 100), and beyond the area's height, as at (100, 400).
    struct Case
    {
        QPoint p;
        bool keep;
        int zone;
    } cases[] = {
        {{96, 170}, false, 1},  {{95, 170}, false, 0},  {{100, 100}, false, 2}, {{100, 250}, false, 8},
        {{299, 96}, false, 4},  {{303, 170}, false, 5}, {{299, 254}, false, 6}, {{200, 104}, false, 3},
        {{200, 246}, false, 7}, {{150, 150}, false, 9}, {{200, 300}, false, 0}, {{100, 400}, true, 1},
        {{299, 100}, true, 5},
    };
    for (const Case& c : cases) {
        w.setKeepScale(c.keep);
        send(&w, QEvent::MouseMove, c.p);
        EXPECT_EQ(int(w.cursorState()), c.zone) << c.p.x() << "," << c.p.y() << " keep " << c.keep;
    }
}

TEST_F(MonitorFixture, VariableSizeMoveAndResize)
{
    QVariableSizeWgt w;
    QSignalSpy pressMove(&w, &QVariableSizeWgt::emitPressMove);
    // Edges follow the distance from the press point. Going from x = 299 to 165 is -134, which
    // leaves a width of 200 - 134 = 66. The pointer sent to (5000, 5000) counts as (1919, 1079),
    // which adds 1620 and 830 to the size.
    struct Case
    {
        QPoint from;
        QList<QPoint> path;
        QRect result;
    } cases[] = {
        {{150, 150}, {{160, 170}}, QRect(110, 120, 200, 150)},      // anywhere inside moves
        {{150, 150}, {{-500, -500}}, QRect(0, 0, 200, 150)},
        {{299, 170}, {{349, 170}}, QRect(100, 100, 250, 150)},
        {{100, 170}, {{50, 170}}, QRect(50, 100, 250, 150)},
        // Shrinking stops at exactly 60; the edge follows again only once the
        // pointer is back past the stop.
        {{299, 170}, {{100, 170}}, QRect(100, 100, 60, 150)},
        {{299, 170}, {{100, 170}, {165, 170}}, QRect(100, 100, 66, 150)},
        {{200, 100}, {{200, 500}}, QRect(100, 190, 200, 60)},
        // The pointer is kept on the monitor.
        {{299, 249}, {{5000, 5000}}, QRect(100, 100, 1820, 980)},
    };
    for (const Case& c : cases) {
        w.setRecordRect(QPoint(100, 100), QSize(200, 150));
        drag(&w, c.from, c.path);
        EXPECT_EQ(w.getRecordRect(), c.result) << c.from.x() << "," << c.from.y();
    }
    // One signal for each drag, the one with two moves included, so it is not sent per move.
    EXPECT_EQ(pressMove.count(), int(sizeof(cases) / sizeof(cases[0])));
}

TEST_F(MonitorFixture, VariableSizeWorksOnAMonitorAwayFromTheOrigin)
{
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(1920, 200, 1280, 1024));
    QVariableSizeWgt w;
    w.setRecordRect(QPoint(100, 100), QSize(200, 150));
    drag(&w, QPoint(100, 170), {QPoint(40, 170)});
    EXPECT_EQ(w.getRecordRect(), QRect(40, 100, 260, 150));
    // The pointer stops at (1279, 1023), the last pixel in widget coordinates: 260 + 980 = 1240
    // wide and 150 + 774 = 924 high. The monitor's own offset of (1920, 200) must not enter the
    // result.
    drag(&w, QPoint(299, 249), {QPoint(1279 + 50, 1023 + 50)});
    EXPECT_EQ(w.getRecordRect(), QRect(40, 100, 1240, 924));
}

TEST_F(MonitorFixture, VariableSizeKeepScaleResize)
{
    QVariableSizeWgt w;
    w.setRecordRect(QPoint(100, 100), QSize(200, 100));
    w.setKeepScale(true);
    drag(&w, QPoint(299, 170), {QPoint(399, 170)});
    EXPECT_EQ(w.getRecordRect(), QRect(100, 100, 300, 150));
    // Pulling the bottom side drives the width as well: 150 + 100 = 250 high, and 250 / 0.5 = 500
    // wide.
    drag(&w, QPoint(200, 249), {QPoint(200, 349)});
    EXPECT_EQ(w.getRecordRect(), QRect(100, 100, 500, 250));
}

TEST(PointGetRectDlg, DragEmitsAndRightClickCancels)
{
    QPointGetRectDlg d;
    QSignalSpy picked(&d, &QPointGetRectDlg::emitSelectAreaRect);
    send(&d, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    send(&d, QEvent::MouseMove, QPoint(50, 60), Qt::LeftButton);
    send(&d, QEvent::MouseButtonPress, QPoint(50, 60), Qt::RightButton);
    EXPECT_EQ(d.state(), 0);
    // The right press has already ended the selection, so this left release must find nothing to
    // report.
    send(&d, QEvent::MouseButtonRelease, QPoint(50, 60), Qt::LeftButton);
    EXPECT_EQ(picked.count(), 0);

    send(&d, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    send(&d, QEvent::MouseMove, QPoint(150, 260), Qt::LeftButton);
    // The release point decides the rectangle, not the last move: from (300, 200) to (100, 250) is
    // 200 by 50, while the move to (150, 260) would have given 150 by 60.
    send(&d, QEvent::MouseButtonRelease, QPoint(100, 250), Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toRect(), QRect(100, 200, 200, 50));
    // The corners may come in either order, and the size is their plain difference, 4 by 7, not
    // one more as with QRect's inclusive corners.
    EXPECT_EQ(QPointGetRectDlg::getRect(QPoint(5, 9), QPoint(1, 2)), QRect(1, 2, 4, 7));
}
