// Move-and-stretch window, screen overlay and loading box, offscreen: the
// cursor is placed with QCursor::setPos and the mouse events are sent.
#include "CameraUiTestSupport.h"
#include "QCameraOpeningDlg.h"
#include "QCameraViewWgt.h"
#include "QMoveStretchWidget.h"
#include "QProgressIndicator.h"
#include "QVideoModePreviewWgt.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace camui;

namespace {

// Drives the stretch window, the overlay and the loading box with synthetic input and compares the
// geometry, cursor, signals and stored settings that result. Mouse positions are global, so each
// press point is worked out from where the widget stands at that moment. In the overlay tests a
// drag runs on into cam, where the widget leaves its alignment, its place as fractions of the
// record area and its size as fractions of the camera resolution. The loading box tests follow
// show and hide through the indicator animation and the hide timer.
const QRect kStart(100, 100, 200, 100);  // x2 = 299, y2 = 199

// One drag from the kStart geometry: press and to are screen positions, and expected is the whole
// window rectangle after the release.
struct StretchCase
{
    const char* name;
    QPoint press;
    QPoint to;
    QRect expected;
};

class MoveStretchTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        w.setGeometry(kStart);
        w.show();
    }
    QMoveStretchWidget w;
};

TEST_F(MoveStretchTest, EdgeAndCornerDragsKeepTheAspectRatioOfThePress)
{
    // The side or corner opposite the drag stays put. For "left", 40 pixels outward give width 240
    // and height 120, and x 60, y 80 keep the bottom-right pixel at (299, 199). On a corner the
    // larger candidate wins: (40, 2) offers 240x120 from the width or 204x102 from the height, so
    // 240x120 is taken. A drag past the opposite edge stops at 4 pixels in the dragged direction,
    // and the other side follows the ratio: 4x2 or 8x4.
    const StretchCase cases[] = {
        {"right", {299, 150}, {349, 150}, QRect(100, 100, 250, 125)},
        {"left", {100, 150}, {60, 150}, QRect(60, 80, 240, 120)},
        {"bottom", {200, 199}, {200, 229}, QRect(100, 100, 260, 130)},
        {"top", {200, 100}, {200, 120}, QRect(140, 120, 160, 80)},
        {"bottom-right, mostly across", {297, 197}, {337, 199}, QRect(100, 100, 240, 120)},
        {"bottom-right, mostly down", {297, 197}, {299, 227}, QRect(100, 100, 260, 130)},
        {"bottom-right, equal candidates", {297, 197}, {317, 207}, QRect(100, 100, 220, 110)},
        {"top-left", {101, 101}, {81, 101}, QRect(80, 90, 220, 110)},
        {"top-right", {297, 101}, {297, 71}, QRect(100, 70, 260, 130)},
        {"bottom-left", {101, 197}, {91, 197}, QRect(90, 100, 210, 105)},
        {"left edge past the right edge", {100, 150}, {400, 150}, QRect(296, 198, 4, 2)},
        {"right edge past the left edge", {299, 150}, {0, 150}, QRect(100, 100, 4, 2)},
        {"top edge past the bottom edge", {200, 100}, {200, 400}, QRect(292, 196, 8, 4)},
        {"bottom edge past the top edge", {200, 199}, {200, 0}, QRect(100, 100, 8, 4)},
    };
    for (const StretchCase& c : cases) {
        // The cases share one window, so each must start again from the geometry its press point
        // was chosen for.
        w.setGeometry(kStart);
        drag(&w, c.press, c.to);
        EXPECT_EQ(w.geometry(), c.expected) << c.name;
        // Integer truncation only: the ratio of the press geometry holds.
        const QRect g = w.geometry();
        // Cross-multiplied to stay in integers: with a 200x100 start, a height one pixel off the
        // exact ratio changes the difference by 200, which is the limit allowed.
        EXPECT_LE(qAbs(g.width() * kStart.height() - g.height() * kStart.width()), kStart.width()) << c.name;
        // The release must end the resize, or the next case would start in the middle of a drag.
        EXPECT_EQ(w.CurrentResizeType(), QMoveStretchWidget::Resize_None) << c.name;
    }
}

TEST_F(MoveStretchTest, TheFifthPixelHoversAsMoveButPressesAsLeftEdge)
{
    // The window starts at x 100, so 104 is offset 4 and 103 is offset 3. Hovering shows the
    // stretch cursor up to offset 3, while GetResizeType still answers left at offset 4.
    mouseAt(&w, QEvent::MouseMove, QPoint(104, 150));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeAllCursor);
    mouseAt(&w, QEvent::MouseMove, QPoint(103, 150));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    mouseAt(&w, QEvent::MouseMove, QPoint(101, 101));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(w.GetResizeType(QPoint(104, 150)), QMoveStretchWidget::Resize_Left);
    // Pressing on that fifth pixel therefore stretches despite the move cursor: 20 pixels to the
    // left give 220x110 with the bottom-right corner held.
    drag(&w, QPoint(104, 150), QPoint(84, 150));
    EXPECT_EQ(w.geometry(), QRect(80, 90, 220, 110));
}

TEST_F(MoveStretchTest, InsideDragMovesAndAnEdgeWithoutStretchingDoesNothing)
{
    drag(&w, QPoint(200, 150), QPoint(230, 170));
    EXPECT_EQ(w.geometry(), QRect(130, 120, 200, 100));

    w.setGeometry(kStart);
    w.SetStretchEnabled(false);
    // With stretching off, an edge press must not fall back to moving the window, so even the 20
    // pixels down leave it in place.
    drag(&w, QPoint(299, 150), QPoint(349, 170));
    EXPECT_EQ(w.geometry(), kStart);
    drag(&w, QPoint(200, 150), QPoint(210, 160));  // moving still works
    EXPECT_EQ(w.geometry(), QRect(110, 110, 200, 100));
}

// ---- the screen overlay ----

class OverlayTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The record area is offset by (10, 20) so that a fraction computed without subtracting
        // its origin gives a wrong number.
        SettingsTest::SetUp();
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
        settings->q_record.posRec = QPoint(10, 20);
        settings->q_record.szRec = QSize(800, 600);
        cam->curSettings.SetResolution(QSize(1280, 720));
        o = new QVideoModePreviewWgt();
        o->setGeometry(300, 400, 320, 180);
    }
    void TearDown() override
    {
        // The overlay writes to cam, so it is destroyed before the base fixture is torn down.
        delete o;
        SettingsTest::TearDown();
    }
    QVideoModePreviewWgt* o = nullptr;
};

TEST_F(OverlayTest, AMoveStoresAFreePlaceAndTheFractions)
{
    o->show();
    QSignalSpy moved(o, &QVideoModePreviewWgt::emitMovePos);
    drag(o, QPoint(400, 450), QPoint(450, 470));
    EXPECT_EQ(o->geometry(), QRect(350, 420, 320, 180));
    EXPECT_EQ(cam->eAlignment, Align_Free);
    // The place is relative to the record area: (350 - 10) / 800 = 0.425 across and (420 - 20) /
    // 600 = 0.667 down.
    EXPECT_DOUBLE_EQ(cam->dPreviewX, (350.0 - 10) / 800);
    EXPECT_DOUBLE_EQ(cam->dPreviewY, (420.0 - 20) / 600);
    // The scale is measured against the camera resolution, not the record area: 320 / 1280 and 180
    // / 720 are both 0.25.
    EXPECT_DOUBLE_EQ(cam->dPreviewScaleW, 320.0 / 1280);
    EXPECT_DOUBLE_EQ(cam->dPreviewScaleH, 180.0 / 720);
    EXPECT_EQ(moved.count(), 1);

    // A resize keeps the fractions current while it goes on.
    mouseAt(o, QEvent::MouseButtonPress, QPoint(669, 500));
    mouseAt(o, QEvent::MouseMove, QPoint(709, 500));
    // Checked before the release: the press at x 669 is on the last column (350 + 320 - 1), and 40
    // pixels outward make the width 360.
    EXPECT_DOUBLE_EQ(cam->dPreviewScaleW, 360.0 / 1280);
    mouseAt(o, QEvent::MouseButtonRelease, QPoint(709, 500));
    // emitMovePos reports moves; the finished resize adds no signal.
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(OverlayTest, AClickInsideSignalsAClickOnAnEdgeDoesNot)
{
    o->show();
    QSignalSpy moved(o, &QVideoModePreviewWgt::emitMovePos);
    cam->eAlignment = Align_BottomRight;
    // Press and release at the same point count as a move of zero length: the place becomes free
    // and the signal is sent, though the geometry is unchanged.
    drag(o, QPoint(400, 450), QPoint(400, 450));
    EXPECT_EQ(cam->eAlignment, Align_Free);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(o->geometry(), QRect(300, 400, 320, 180));

    // Set back to an aligned place, so that the Align_Free below must come from the edge click and
    // not from the click before it.
    cam->eAlignment = Align_BottomRight;
    drag(o, QPoint(300, 450), QPoint(300, 450));
    EXPECT_EQ(cam->eAlignment, Align_Free);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(o->geometry(), QRect(300, 400, 320, 180));
}

TEST_F(OverlayTest, WithoutARecordAreaOrCameraModeTheFractionsStayAsTheyWere)
{
    // An invalid record size and an empty camera mode leave nothing to divide by, so the refresh
    // must keep the stored fractions instead of writing new ones.
    settings->q_record.szRec = QSize(-1, -1);
    cam->curSettings = CameraSettings();
    cam->dPreviewX = 0.1;
    cam->dPreviewY = 0.2;
    o->RefreshSettingPreviewGeometry();
    EXPECT_DOUBLE_EQ(cam->dPreviewX, 0.1);
    EXPECT_DOUBLE_EQ(cam->dPreviewY, 0.2);
    EXPECT_DOUBLE_EQ(cam->dPreviewScaleW, 0.25);
    EXPECT_DOUBLE_EQ(cam->dPreviewScaleH, 0.25);
}

TEST_F(OverlayTest, RecordingHidesTheStripAndLeavesTheSizeAsBefore)
{
    o->show();
    // The strip is 135x45 and sits flush with the top-right corner, at x 185 in a window 320 wide.
    EXPECT_EQ(o->buttonStrip()->geometry(), QRect(320 - 135, 0, 135, 45));
    o->SetIsRecording(true);
    EXPECT_TRUE(o->buttonStrip()->isHidden());
    o->SetIsRecording(false);
    EXPECT_FALSE(o->buttonStrip()->isHidden());
    EXPECT_EQ(o->size(), QSize(320, 180));
}

TEST_F(OverlayTest, AShowBeforeTheFirstFrameWaitsForAPicture)
{
    o->hide();
    // This asks for the overlay to be shown, but without a picture it stays hidden and remembers
    // the request; the first frame then completes it.
    o->SetHiddenWaitImage(false);
    EXPECT_TRUE(o->IsWaiting());
    EXPECT_FALSE(o->isVisible());
    o->OnUpdateFrame(solid(QSize(1280, 720), Qt::red));
    ZV_WAIT_TRUE(o->isVisible());
    EXPECT_TRUE(o->view()->HasImage());
    EXPECT_FALSE(o->IsWaiting());
}

TEST_F(OverlayTest, AHideWhileWaitingStopsTheWait)
{
    o->hide();
    o->SetHiddenWaitImage(false);
    ASSERT_TRUE(o->IsWaiting());
    // Withdrawing the request must clear the waiting state too, otherwise a later frame could
    // bring up an overlay the user has hidden.
    o->SetHiddenWaitImage(true);
    EXPECT_FALSE(o->IsWaiting());
    EXPECT_FALSE(o->isVisible());
}

TEST_F(OverlayTest, StripButtonsFlipRotateAndHide)
{
    o->show();
    QSignalSpy hidden(o, &QVideoModePreviewWgt::emitHideCameraPreview);
    emit o->buttonStrip()->emitRotate();
    EXPECT_EQ(cam->nAngle, 90);
    // The rotation comes first on purpose. With the picture turned by 90 degrees, a horizontal
    // flip on the screen is a vertical flip of the unturned picture, so bFlipV is set and bFlipH
    // stays clear.
    emit o->buttonStrip()->emitFlipH();
    EXPECT_TRUE(cam->bFlipV);
    EXPECT_FALSE(cam->bFlipH);
    // Both start as the opposite of what is expected, so a GetMirror that left them untouched
    // would fail the test.
    bool h = true, v = false;
    o->view()->GetMirror(h, v);
    EXPECT_FALSE(h);
    EXPECT_TRUE(v);
    emit o->buttonStrip()->emitHide();
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(hidden.count(), 1);
}

// ---- the loading box ----

class LoadingBoxTest : public SettingsTest
{
};

TEST_F(LoadingBoxTest, LayoutKeysAndTransparentCorners)
{
    QCameraOpeningDlg box;
    box.resize(152, 36);
    box.show();
    // 8 + 20 + 8 fills the height of 36, which centres the indicator vertically.
    EXPECT_EQ(box.m_wgtIndicator->geometry(), QRect(8, 8, 20, 20));
    EXPECT_EQ(box.m_labText->x(), 35);
    EXPECT_EQ(box.m_labText->text(), "Camera loading...");
    EXPECT_TRUE(box.m_wgtIndicator->isAnimated());
    // Escape dismisses an ordinary QDialog; this box has to stay up while the camera loads.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    const QImage shot = box.grab().toImage();
    // The four corner pixels and (1, 1) must be fully transparent, while the middle of the box
    // must have something painted.
    for (QPoint p : {QPoint(0, 0), QPoint(151, 0), QPoint(0, 35), QPoint(151, 35), QPoint(1, 1)})
        EXPECT_EQ(qAlpha(shot.pixel(p)), 0) << p.x() << "," << p.y();
    EXPECT_GT(qAlpha(shot.pixel(76, 18)), 0);
    box.hide();
    EXPECT_FALSE(box.m_wgtIndicator->isAnimated());
}

TEST_F(LoadingBoxTest, AWaitTimeHidesItAfterEachShowUnlessHiddenFirst)
{
    QCameraOpeningDlg box;
    box.resize(152, 36);
    box.show();
    EXPECT_FALSE(box.IsTimerActive());  // no wait time: stays until hidden
    box.hide();

    // Set once, the wait time lasts over several shows: each show starts the timer again and a
    // hide stops it.
    box.SetWaitTime(3000);
    box.show();
    EXPECT_TRUE(box.IsTimerActive());
    box.hide();
    EXPECT_FALSE(box.IsTimerActive());
    box.show();
    EXPECT_TRUE(box.IsTimerActive());
    // Nothing here calls hide, so the box can only disappear through its timer.
    ZV_WAIT_TRUE(!box.isVisible());
    EXPECT_FALSE(box.IsTimerActive());
}

}  // namespace
