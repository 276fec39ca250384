// The camera windows on a real display, driven by the real pointer (xdotool).
#include "CameraUiTestSupport.h"
#include "QCameraAlignWgt.h"
#include "QFloatingCameraViewWgt.h"
#include "QMoveStretchWidget.h"
#include "QNineGridsAlignmentWgt.h"
#include "QVideoModePreviewWgt.h"
#include "QZVBaseButton.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

using namespace camui;

namespace {

// One pointer step, then the display's events are handled: the windows read
// the live cursor, so every step must be seen before the next one.
void xdo(const QStringList& args)
{
    // A failed or timed-out xdotool ends this helper through ASSERT_TRUE; the calling test carries
    // on with the failure recorded.
    const zvtest::RunResult r = zvtest::run("xdotool", args, 20000);
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
    QCoreApplication::processEvents();
}

// With --sync, xdotool returns after the pointer has really moved, so the events handled next
// already include the move.
void pointerTo(QPoint p) { xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); }

// Both requirements are checked before the base SetUp, so a machine without a display or xdotool
// reports a skip instead of a failure.
class CameraDisplayTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display (run through scripts/test)";
        if (!zvtest::haveProgram("xdotool"))
            GTEST_SKIP() << "missing program xdotool";
        SettingsTest::SetUp();
    }

    // Press at `from`, move to `to`, release, each step seen by the window.
    void pointerDrag(QMoveStretchWidget* w, QPoint from, QPoint to)
    {
        pointerTo(from);
        xdo({"mousedown", "1"});
        // Moving before the window has taken the press would lose the start of the drag.
        ZV_WAIT_TRUE(w->IsPressed());
        // The halfway stop gives the window a move event in the middle of the drag, not just one
        // at the end: a drag by (100, 50) pauses at (50, 25).
        pointerTo(from + (to - from) / 2);
        pointerTo(to);
        ZV_WAIT_TRUE(QCursor::pos() == to);
        // QCursor::pos() can already give the new place while the window still has the last move
        // to handle; the pause lets it catch up before the button goes up.
        QTest::qWait(50);
        xdo({"mouseup", "1"});
        ZV_WAIT_TRUE(!w->IsPressed());
    }
};

TEST_F(CameraDisplayTest, ARightEdgeDragStretchesKeepingTheRatio)
{
    QMoveStretchWidget w;
    w.setGeometry(300, 300, 320, 180);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Read back after the window is exposed, because a window manager may place it elsewhere; the
    // drag points and the expected corner are counted from this rectangle.
    const QRect g = w.geometry();
    pointerDrag(&w, QPoint(g.right(), g.center().y()), QPoint(g.right() + 40, g.center().y()));
    // Integer division cuts the height: 360 * 180 / 320 is 202.5 and becomes 202.
    ZV_WAIT_EQ(w.geometry().size(), QSize(360, 360 * 180 / 320));
    EXPECT_EQ(w.geometry().topLeft(), g.topLeft());
}

TEST_F(CameraDisplayTest, AnOverlayMoveStoresAFreePlace)
{
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
    // The record area starts at (0, 0), so the fractions below are plain screen positions over
    // 1920 and 1080, with no offset to subtract.
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(1920, 1080);
    cam->curSettings.SetResolution(QSize(1280, 720));
    QVideoModePreviewWgt o;
    o.setGeometry(400, 400, 320, 180);
    o.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o));
    QSignalSpy moved(&o, &QVideoModePreviewWgt::emitMovePos);
    const QRect g = o.geometry();
    const QPoint inside(g.left() + 60, g.bottom() - 40);  // clear of the button strip
    pointerDrag(&o, inside, inside + QPoint(100, 50));
    // The signal marks the end of the move, so the stored values are read after it has arrived.
    ZV_WAIT_EQ(moved.count(), 1);
    EXPECT_EQ(o.geometry().topLeft(), g.topLeft() + QPoint(100, 50));
    EXPECT_EQ(cam->eAlignment, Align_Free);
    EXPECT_DOUBLE_EQ(cam->dPreviewX, (g.left() + 100) / 1920.0);
    EXPECT_DOUBLE_EQ(cam->dPreviewY, (g.top() + 50) / 1080.0);
}

TEST_F(CameraDisplayTest, AClickOutsideHidesThePopupAndItKeepsTheChoice)
{
    cam->eAlignment = Align_Free;
    QCameraAlignWgt popup;
    popup.move(200, 200);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // The choice is clicked in code; the real pointer is needed just for the click outside, which
    // has to reach the popup through the display.
    popup.m_wgtAlign->m_btnRB->click();
    ASSERT_EQ(cam->eAlignment, Align_BottomRight);
    pointerTo(QPoint(1200, 800));
    xdo({"click", "1"});
    ZV_WAIT_TRUE(!popup.isVisible());
    // Shown again, the popup must present the stored choice; the click that dismissed it must not
    // have changed or cleared it.
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_TRUE(popup.m_wgtAlign->m_btnRB->isChecked());
    EXPECT_EQ(cam->eAlignment, Align_BottomRight);
    popup.hide();
}

// The screen as an outside program reads it.
QImage importRoot()
{
    // "png:-" makes import write the picture to its standard output. If that yields no readable
    // PNG, the image stays null, and the caller has to test for that before reading pixels.
    const zvtest::RunResult r = zvtest::run("import", {"-window", "root", "png:-"}, 30000);
    QImage img;
    img.loadFromData(r.out, "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
}

TEST_F(CameraDisplayTest, UnderACompositorTheDesktopShowsAroundTheCircle)
{
    for (const char* program : {"xcompmgr", "import", "xsetroot"})
        if (!zvtest::haveProgram(program))
            GTEST_SKIP() << "missing program " << program;
    // A plain root colour gives the corner check a known value: #808080 is (128, 128, 128).
    zvtest::run("xsetroot", {"-solid", "#808080"});
    QProcess compositor;
    compositor.start("xcompmgr", QStringList());
    ASSERT_TRUE(compositor.waitForStarted(20000));
    // The overlay picks its see-through visual when its window is made: only
    // once the compositor holds the screen does it get one.
    ZV_WAIT_TRUE(QX11Info::isCompositingManagerRunning());

    cam->eShape = CameraSetting::Shape_Circle;
    QVideoModePreviewWgt o;
    o.setBackgrounColor(QColor(0, 0, 0, 0));
    o.setGeometry(600, 300, 320, 180);
    // The frame is delivered before the show request, so the overlay has a picture and need not
    // wait for one.
    o.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    o.SetHiddenWaitImage(false);
    ZV_WAIT_TRUE(o.isVisible());
    const QRect g = o.geometry();
    // The corner point lies 3 pixels in from the left and bottom edges: inside the window's
    // rectangle but outside the circle, and away from the button strip at the top right.
    const QPoint corner = g.topLeft() + QPoint(3, g.height() - 4), centre = g.center();
    QImage shot;
    const bool seen = QTest::qWaitFor(
        [&] {
            // Every attempt sends a fresh frame and takes a fresh shot, since the compositor may
            // need a while to draw the window. The null test stands first to guard the pixel
            // reads.
            o.OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
            shot = importRoot();
            return !shot.isNull() && near(shot.pixelColor(corner), QColor(128, 128, 128), 2)
                   && near(shot.pixelColor(centre), Qt::red, 2);
        },
        20000);
    // The compositor is stopped before the result is asserted, because a failing ASSERT_TRUE
    // leaves the test at once.
    compositor.terminate();
    compositor.waitForFinished(5000);
    ASSERT_TRUE(seen) << "corner " << shot.pixelColor(corner).name().toStdString() << " centre "
                      << shot.pixelColor(centre).name().toStdString();
}

TEST_F(CameraDisplayTest, TheRefreshAfterAShowEndsWhereTheWindowWas)
{
    QFloatingCameraViewWgt w;
    w.setGeometry(500, 260, 400, 225);
    QSignalSpy refresh(&w, &QFloatingCameraViewWgt::emitMacUpdateSelf);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ZV_WAIT_EQ(refresh.count(), 1);
    ZV_WAIT_TRUE(w.isVisible());
    // Leaves time for a second refresh to show up: showing the window again as part of the refresh
    // must not set off another one.
    QTest::qWait(200);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(w.geometry(), QRect(500, 260, 400, 225));
}

}  // namespace
