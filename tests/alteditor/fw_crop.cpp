// The crop controller over its border frame: hover zones, edge and box drags,
// and the crop record following the rectangle.
#include "QBaseVEMediaSetting.h"
#include "QVEMediaInfo.h"
#include "QVEMediaSettingSubject.h"
#include "QZVBaseCropBorderFrame.h"
#include "QZVBaseCropController.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Screen positions sit away from the local ones, so a mix-up shows.
const QPointF kCropScreenShift(100, 50);

// Puts the controller and a second observer, other, on one subject. The tests change the crop
// through other to see the controller follow, and read it there to see what the controller wrote.
// The members are built in the order declared, so subject must come before other, which takes its
// address.
class CropController : public ::testing::Test
{
protected:
    // The order matters: the controller is attached and has its frame and video area before the
    // crop is set at the end. Otherwise it would miss the notification or have no area to scale
    // the fractions to.
    void SetUp() override
    {
        setting.setSrcVideoSize(QSize(1920, 1080));
        subject.setMediaSetting(&setting);
        controller.setSubject(&subject);
        subject.attach(&controller);
        subject.attach(&other);
        controller.setCropBorderFrame(&frame);
        // 400x225 has the same shape as the 1920x1080 source, so the fractions map straight to
        // pixels.
        frame.resize(400, 225);
        frame.setVideoFrame(QRect(0, 0, 400, 225));
        QVECropInfo c = other.getCropInfo();
        c.dCropX = 0.25;
        c.dCropY = 0.2;
        c.dCropW = 0.5;
        c.dCropH = 0.4;
        other.setCropInfo(c); // the controller hears of it and moves the rectangle
    }

    // Emits the frame's signal directly with an event on the stack, so the handlers must be done
    // with it when the call returns. A mouse move has no button of its own; the ones held down go
    // into buttons.
    void move(QZVBaseCropBorderFrame& f, QPointF local, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent e(QEvent::MouseMove, local, local, local + kCropScreenShift, Qt::NoButton, buttons,
                      Qt::NoModifier);
        emit f.emitMouseMoveEvent(&e);
    }
    // The pressed button is passed both as the cause and as held, as Qt reports a real press.
    void press(QZVBaseCropBorderFrame& f, QPointF local, Qt::MouseButton b = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, local, local, local + kCropScreenShift, b, b, Qt::NoModifier);
        emit f.emitMousePressEvent(&e);
    }
    // At release the left button is the cause and no longer counts among those held.
    void release(QZVBaseCropBorderFrame& f, QPointF local)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, local, local, local + kCropScreenShift, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        emit f.emitMouseReleaseEvent(&e);
    }
    // The first move sets the zone under the pointer before the button goes down. Without it the
    // drag would start with the zone left by an earlier move.
    void drag(QPointF from, QPointF to)
    {
        move(frame, from);
        press(frame, from);
        move(frame, to, Qt::LeftButton);
        release(frame, to);
    }

    QBaseVEMediaSetting setting;
    QVEMediaSettingSubject subject;
    QZVBaseCropBorderFrame frame;
    QZVBaseCropController controller;
    QVECropControl other {&subject};
};

TEST_F(CropController, RecordChangedElsewhereMovesTheRectangle)
{
    EXPECT_EQ(QSize(400, 225), subject.getFrameVideoFrame());
    // QRect's corners are inclusive. The left edge is 0.25 * 400 = 100 and the width 0.5 * 400 =
    // 200, so the right edge is 299. The top is 0.2 * 225 = 45 and the height 90, so the bottom is
    // 134.
    EXPECT_EQ(QRect(QPoint(100, 45), QPoint(299, 134)), frame.getDashedFrame());
}

TEST_F(CropController, HoverPicksTheZone)
{
    struct Case {
        QPointF at;
        int state;
        Qt::CursorShape shape;
    };
    // The zones count clockwise from the left edge: 1 left, 2 top left, 3 top, and so on to 8
    // bottom left, with 9 for the inside. The points at x 99, x 300 and y 135 lie one pixel
    // outside the rectangle and still catch its edge.
    const Case cases[] = {
        {{100, 45}, 2, Qt::SizeFDiagCursor},  // corner wins over both edges
        {{101.4, 46}, 2, Qt::SizeFDiagCursor}, // rounded into the 4x4 corner zone
        {{103, 45}, 3, Qt::SizeVerCursor},    // top edge, just outside the corner zone
        {{299, 134}, 6, Qt::SizeFDiagCursor},
        {{299, 45}, 4, Qt::SizeBDiagCursor},
        {{100, 134}, 8, Qt::SizeBDiagCursor},
        {{99, 90}, 1, Qt::SizeHorCursor},
        {{300, 90}, 5, Qt::SizeHorCursor},
        {{200, 135}, 7, Qt::SizeVerCursor},
        {{200, 90}, 9, Qt::SizeAllCursor},
    };
    for (const Case& c : cases) {
        move(frame, c.at);
        EXPECT_EQ(c.state, controller.cursorState()) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(c.shape, frame.cursor().shape()) << c.at.x() << "," << c.at.y();
    }
    // The last case left the state at 9, so this shows that leaving the rectangle clears it.
    move(frame, {20, 20});
    EXPECT_EQ(0, controller.cursorState());
}

TEST_F(CropController, EdgeDragRefusesASpanUnderTheMinimumAndWritesTheRecord)
{
    // The move is refused outright, not cut to the nearest allowed width: the rectangle and the
    // record both stay as they were.
    drag({100, 90}, {285, 90}); // right edge at 299: 14 apart
    EXPECT_EQ(QRect(QPoint(100, 45), QPoint(299, 134)), frame.getDashedFrame());
    EXPECT_DOUBLE_EQ(0.25, other.getCropInfo().dCropX);

    drag({100, 90}, {280, 90}); // exactly 19 apart: a 20-pixel crop
    EXPECT_EQ(QRect(QPoint(280, 45), QPoint(299, 134)), frame.getDashedFrame());
    EXPECT_DOUBLE_EQ(280 / 400.0, other.getCropInfo().dCropX);
    EXPECT_DOUBLE_EQ(20 / 400.0, other.getCropInfo().dCropW);
    EXPECT_DOUBLE_EQ(0.2, other.getCropInfo().dCropY);

    // Continues from the drag before, so the left edge is still at 280. The corner stops at (399,
    // 224), the last pixel of a 400x225 video.
    drag({299, 134}, {500, 400}); // past the video: clamped to its corner
    EXPECT_EQ(QRect(QPoint(280, 45), QPoint(399, 224)), frame.getDashedFrame());
}

TEST_F(CropController, BoxDragStopsFlushWithTheVideoAtTheSameSize)
{
    // A shift of 300 would put the left edge at 400. It stops at 200, where the right edge reaches
    // 399 and the width is still 200. The pointer stays at y 90, so the vertical position does not
    // change.
    drag({200, 90}, {500, 90});
    EXPECT_EQ(QRect(QPoint(200, 45), QPoint(399, 134)), frame.getDashedFrame());
    const QVECropInfo c = other.getCropInfo();
    EXPECT_DOUBLE_EQ(0.5, c.dCropX);
    EXPECT_DOUBLE_EQ(0.5, c.dCropW);

    // Starts inside the box left by the first drag and runs past the top-left corner, so both axes
    // stop at 0 and the size stays 200x90.
    drag({300, 90}, {-300, -300});
    EXPECT_EQ(QRect(QPoint(0, 0), QPoint(199, 89)), frame.getDashedFrame());
}

TEST_F(CropController, RightButtonStartsNoDrag)
{
    // The hover puts the pointer in the inside zone, where a left press would start a box drag, so
    // the button is what makes the difference.
    move(frame, {200, 90});
    press(frame, {200, 90}, Qt::RightButton);
    move(frame, {250, 120}, Qt::RightButton);
    EXPECT_EQ(QRect(QPoint(100, 45), QPoint(299, 134)), frame.getDashedFrame());
}

TEST_F(CropController, ReplacedFrameNoLongerDrivesTheCrop)
{
    QZVBaseCropBorderFrame next;
    controller.setCropBorderFrame(&next);
    // The replacement frame has no video area until now; setting it makes the controller place the
    // current crop on it.
    next.setVideoFrame(QRect(0, 0, 400, 225));
    ASSERT_EQ(QRect(QPoint(100, 45), QPoint(299, 134)), next.getDashedFrame());

    // A full left drag on the old frame, inside the rectangle it still shows, must move neither
    // the new frame nor the record.
    move(frame, {200, 90});
    press(frame, {200, 90});
    move(frame, {250, 120}, Qt::LeftButton);
    EXPECT_EQ(QRect(QPoint(100, 45), QPoint(299, 134)), next.getDashedFrame());
    EXPECT_DOUBLE_EQ(0.25, other.getCropInfo().dCropX);

    // A new video area on the old frame must not reach the subject, which keeps the size from the
    // replacement.
    frame.setVideoFrame(QRect(0, 0, 100, 100));
    EXPECT_EQ(QSize(400, 225), subject.getFrameVideoFrame());
}

// The controller has no subject and no frame. Setting a zone leaves the state at 0, and the other
// calls pass by returning without a crash.
TEST(CropControllerNoFrame, EveryOperationIsANoOp)
{
    QZVBaseCropController c;
    c.setCursorType(QZVBaseCropController::Inside);
    EXPECT_EQ(0, c.cursorState());
    c.updateBorderFrame();
    c.updataCropSetting();
    c.onVideoFrameChange();
}

TEST(CropBorderFrame, MinimumCropStillPaintsItsHandlesAndShade)
{
    QZVBaseCropBorderFrame f;
    f.resize(200, 100);
    f.setVideoFrame(QRect(0, 0, 200, 100));
    // Twenty pixels wide, from 90 to 109 inclusive, which is the smallest width an edge drag
    // allows.
    f.setDashedFrame(QRect(QPoint(90, 20), QPoint(109, 79)));
    // The image starts fully transparent, so the alpha of a pixel shows what the frame itself
    // painted there.
    QImage img(f.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Empty render flags leave out the window background, which would otherwise fill the image and
    // hide the difference in alpha.
    f.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    // Outside the crop is darkened, inside is not.
    EXPECT_GT(qAlpha(img.pixel(10, 10)), 60);
    EXPECT_LT(qAlpha(img.pixel(95, 30)), 10);
    // The top-middle handle ring is drawn even though the top segments are too short to be.
    EXPECT_EQ(QColor(255, 203, 45).rgb() & 0xffffff, img.pixel(100, 16) & 0xffffff);
}

} // namespace
