// The camera windows on a real display, driven by the real pointer (xdotool).
#include "CameraUiTestSupport.h"
#include "QCameraAlignWgt.h"
#include "QFloatingCameraViewWgt.h"
#include "QMoveStretchWidget.h"
#include "QNineGridsAlignmentWgt.h"
#include "QVideoModePreviewWgt.h"
#include "QZVBaseButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace camui;

namespace {

// One pointer step, then the display's events are handled: the windows read
// the live cursor, so every step must be seen before the next one.
void xdo(const QStringList& args)
{
    const zvtest::RunResult r = zvtest::run("xdotool", args, 20000);
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
    QCoreApplication::processEvents();
}

void pointerTo(QPoint p) { xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); }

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
        ZV_WAIT_TRUE(w->IsPressed());
        pointerTo(from + (to - from) / 2);
        pointerTo(to);
        ZV_WAIT_TRUE(QCursor::pos() == to);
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
    const QRect g = w.geometry();
    pointerDrag(&w, QPoint(g.right(), g.center().y()), QPoint(g.right() + 40, g.center().y()));
    ZV_WAIT_EQ(w.geometry().size(), QSize(360, 360 * 180 / 320));
    EXPECT_EQ(w.geometry().topLeft(), g.topLeft());
}

TEST_F(CameraDisplayTest, AnOverlayMoveStoresAFreePlace)
{
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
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
    popup.m_wgtAlign->m_btnRB->click();
    ASSERT_EQ(cam->eAlignment, Align_BottomRight);
    pointerTo(QPoint(1200, 800));
    xdo({"click", "1"});
    ZV_WAIT_TRUE(!popup.isVisible());
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_TRUE(popup.m_wgtAlign->m_btnRB->isChecked());
    EXPECT_EQ(cam->eAlignment, Align_BottomRight);
    popup.hide();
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
    QTest::qWait(200);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(w.geometry(), QRect(500, 260, 400, 225));
}

}  // namespace
