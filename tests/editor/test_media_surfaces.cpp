// The editor's video surfaces and selection frames, offscreen: the video
// element's placement, the mouse signals, the delayed dashed frame and the
// native-view containers.
#include "NSImgBorderView.h"
#include "NSImgItemView.h"
#include "NSOpenGLVideoView.h"
#include "NSVideoView.h"
#include "QMacMediaBorderFrame.h"
#include "QMediaBorderFrame.h"
#include "QMediaElementWindow.h"
#include "QVideoElementWindow.h"
#include "QZVVideoShowWidget.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Sends the event directly, so its effects can be checked as soon as the call returns. A move
// carries no held button, even between a press and a release, so the widget has to remember the
// press itself to recognise a drag. The local point doubles as the window point; the global one is
// given separately.
void surfaceMouse(QWidget* w, QEvent::Type type, QPointF local, QPointF global)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(MediaElementWindow, FormAndVideoElementPlacement)
{
    QMediaElementWindow window;
    EXPECT_EQ(window.objectName(), "QMediaElementWindow");
    EXPECT_EQ(window.size(), QSize(791, 521));
    EXPECT_EQ(window.videoElement()->objectName(), "m_videoElement");
    // In the 791 x 521 form this leaves 40 pixels free on the left and right, 29 above and 21
    // below.
    EXPECT_EQ(window.getVideoElementRect(), QRect(40, 29, 711, 471));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.hasMouseTracking());

    QSignalSpy sized(&window, &ZVPreviewSurface::emitVideoElementSizeChange);
    struct Case {
        int w, h;
        QRect element;
    };
    // The element keeps the video's shape, is centred, and fractions are cut off. 1920 x 1080
    // takes the full width: 791 * 1080 / 1920 = 444.9 gives 444, and (521 - 444) / 2 gives 38. 4 x
    // 3 takes the full height: 521 * 4 / 3 = 694.7 gives 694, and (791 - 694) / 2 gives 48.
    for (const Case& c : {Case{1920, 1080, QRect(0, 38, 791, 444)}, Case{4, 3, QRect(48, 0, 694, 521)}}) {
        window.setVideoElementSize(c.w, c.h);
        EXPECT_EQ(window.getVideoElementRect(), c.element) << c.w << "x" << c.h;
        ASSERT_FALSE(sized.isEmpty());
        EXPECT_EQ(sized.last().at(0).toRect(), c.element);
    }
    const int emitted = sized.size();
    window.setVideoElementSize(0, 100);
    window.setVideoElementSize(100, -1);
    EXPECT_EQ(sized.size(), emitted) << "a size that is not positive changes and emits nothing";
    // Still the placement of the 4 x 3 case, the last size that was accepted.
    EXPECT_EQ(window.getVideoElementRect(), QRect(48, 0, 694, 521));
}

TEST(MediaElementWindow, ClickTogglesPlayDragDoesNot)
{
    QMediaElementWindow window;
    QSignalSpy toggled(&window, &QMediaElementWindow::emitPlayOrPause);
    QSignalSpy pressed(&window, &ZVPreviewSurface::emitMousePressEvent);
    // Press and release at one point make a click, which toggles play once.
    surfaceMouse(&window, QEvent::MouseButtonPress, {100, 100}, {500, 400});
    surfaceMouse(&window, QEvent::MouseButtonRelease, {100, 100}, {500, 400});
    EXPECT_EQ(toggled.size(), 1);
    EXPECT_EQ(pressed.size(), 1);
    surfaceMouse(&window, QEvent::MouseButtonPress, {100, 100}, {500, 400});
    // The pointer travels 40 pixels in both local and global coordinates before the release, which
    // makes it a drag.
    surfaceMouse(&window, QEvent::MouseMove, {140, 100}, {540, 400});
    surfaceMouse(&window, QEvent::MouseButtonRelease, {140, 100}, {540, 400});
    EXPECT_EQ(toggled.size(), 1) << "a drag does not toggle play";
}

TEST(MediaElementWindow, ControlsShowNearTheBottomInFullScreen)
{
    QMediaElementWindow window;
    QSignalSpy show(&window, &QMediaElementWindow::emitShowBtn);
    window.resize(1920, 1080);
    // Row 1050 of 1080 is low enough to count in full screen, so the silence here comes from the
    // window state alone.
    surfaceMouse(&window, QEvent::MouseMove, {10, 1050}, {10, 1050});
    EXPECT_TRUE(show.isEmpty()) << "outside full screen nothing is told";

    window.setWindowState(Qt::WindowFullScreen);
    window.resize(1920, 1080);
    ASSERT_TRUE(window.isFullScreen());
    // The rows below only mean something at this height, so it is checked before they are used.
    ASSERT_EQ(window.height(), 1080);
    surfaceMouse(&window, QEvent::MouseMove, {10, 1001}, {10, 1001});
    surfaceMouse(&window, QEvent::MouseMove, {10, 1000}, {10, 1000});
    surfaceMouse(&window, QEvent::MouseMove, {10, 1000.6}, {10, 1000.6});
    // Each move reports, with true or false. At this height the change lies between rows 1000 and
    // 1001, and 1000.6 counts as 1001.
    ASSERT_EQ(show.size(), 3);
    EXPECT_TRUE(show.at(0).at(0).toBool());
    EXPECT_FALSE(show.at(1).at(0).toBool());
    EXPECT_TRUE(show.at(2).at(0).toBool()) << "rounded to the nearest row";
}

TEST(MediaElementWindow, DoubleClickTogglesFullScreen)
{
    QMediaElementWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The size is set before the spies are made, so this placement is not mistaken for the one
    // caused by the double click.
    window.setVideoElementSize(16, 9);
    QSignalSpy full(&window, &QMediaElementWindow::emitFullScreen);
    QSignalSpy sized(&window, &ZVPreviewSurface::emitVideoElementSizeChange);
    surfaceMouse(&window, QEvent::MouseButtonDblClick, {10, 10}, {10, 10});
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(full.size(), 1);
    EXPECT_FALSE(sized.isEmpty()) << "the element is placed again";
    surfaceMouse(&window, QEvent::MouseButtonDblClick, {10, 10}, {10, 10});
    EXPECT_FALSE(window.isFullScreen());
    // The signal is sent on leaving full screen as well as on entering it.
    EXPECT_EQ(full.size(), 2);
}

// A handle picture: red corners' worth of pixels everywhere, a blue centre.
QString dashedHandlePicture(const QTemporaryDir& dir)
{
    // Blue covers 8 to 23 in both directions, so a red rim 8 pixels wide is left on each side. The
    // colour of a painted pixel then tells which part of the picture it came from.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            img.setPixelColor(x, y, QColor(0, 0, 255));
    const QString path = dir.filePath("handle.png");
    img.save(path);
    return path;
}

// The picture starts transparent and the widget's background is left out, so a pixel with alpha
// was painted by the widget itself. Each call makes the widget paint once more, which matters for
// a frame that counts its paints.
QImage dashedRendered(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Stops at the first pixel that is not fully transparent.
bool dashedAnyPainted(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(MediaDashedFrame, BorderAppearsOnlyAfterTheDelayEachShowing)
{
    QTemporaryDir dir;
    QMediaDashedFrame frame;
    frame.setImage(dashedHandlePicture(dir));
    frame.resize(101, 61);
    EXPECT_FALSE(dashedAnyPainted(dashedRendered(frame))) << "the first paint draws nothing";
    // Painted again and again (as over a playing video), it still shows its border.
    QImage shown;
    // Each try paints again, and shown keeps the picture that passed, so the checks below look at
    // that very paint.
    ZV_WAIT_TRUE(dashedAnyPainted(shown = dashedRendered(frame)));
    // Handles at the corners and edge middles, the centre handle, white dots between.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
    // The sixth pixel in from the right and bottom edges of the 101 x 61 frame, still inside the
    // corner handle.
    EXPECT_EQ(shown.pixelColor(95, 55), QColor(255, 0, 0));
    // The division is in whole numbers: 85 / 2 + 8 = 50 and 45 / 2 + 8 = 30, the middle of the
    // frame.
    EXPECT_EQ(shown.pixelColor((100 - 15) / 2 + 8, (60 - 15) / 2 + 8), QColor(0, 0, 255));
    bool dotted = false;
    // The scan keeps to the top row between two handles. One white pixel is enough, so the test
    // does not depend on where the dots begin.
    for (int x = 6; x < 47; ++x)
        dotted = dotted || shown.pixelColor(x, 0) == QColor(Qt::white);
    EXPECT_TRUE(dotted);

    frame.setVisible(true);
    frame.setVisible(false);
    // Hiding the frame clears its count of paints, so the next showing starts from nothing.
    EXPECT_EQ(frame.paintCount(), 0);
    QTest::qWait(150);  // time spent hidden does not count
    frame.setVisible(true);
    EXPECT_FALSE(dashedAnyPainted(dashedRendered(frame))) << "shown again: the delay repeats";
    ZV_WAIT_TRUE(dashedAnyPainted(dashedRendered(frame)));

    frame.showCenterImage(false);
    // The same middle pixel that was blue above must no longer be.
    EXPECT_NE(dashedRendered(frame).pixelColor((100 - 15) / 2 + 8, (60 - 15) / 2 + 8), QColor(0, 0, 255));
}

TEST(MediaBorderFrame, ItemsAreRelativeToTheVideoArea)
{
    // QSignalSpy keeps signal arguments as QVariants, so the pointer type has to be registered
    // before the spies below record it.
    qRegisterMetaType<QMouseEvent*>("QMouseEvent*");
    QMediaBorderFrame border;
    border.resize(400, 300);
    // With true the rectangle becomes the video area itself; with false, as below, it is taken
    // relative to that area.
    border.setDashedFrame(QRect(50, 40, 300, 200), true);
    EXPECT_EQ(border.getVideoDashedFrame(), QRect(50, 40, 300, 200));
    ASSERT_NE(border.videoDashedFrame(), nullptr);
    EXPECT_EQ(border.videoDashedFrame()->geometry(), QRect(50, 40, 300, 200));
    border.setDashedFrame(QRect(10, 10, 20, 20), false);
    // The offset of the video area is added: 50 + 10 = 60 and 40 + 10 = 50. The stored area does
    // not change.
    EXPECT_EQ(border.videoDashedFrame()->geometry(), QRect(60, 50, 20, 20));
    EXPECT_EQ(border.getVideoDashedFrame(), QRect(50, 40, 300, 200));

    border.addDashFrameItem(QRect(5, 5, 30, 30));
    EXPECT_TRUE(border.isValid(0));
    EXPECT_FALSE(border.isValid(1));
    EXPECT_FALSE(border.isValid(-1));
    QMediaDashedFrame* item = border.dashFrameList().at(0);
    // The item lets mouse events through to the widget beneath it.
    EXPECT_TRUE(item->testAttribute(Qt::WA_TransparentForMouseEvents));
    border.setDashFrameItemForList(QRect(7, 8, 9, 10), 0);
    // There is no item 3, so the call is ignored and item 0 keeps its rectangle.
    border.setDashFrameItemForList(QRect(1, 1, 1, 1), 3);
    EXPECT_EQ(item->geometry(), QRect(7, 8, 9, 10));
    // A child of a hidden widget is not visible anyway, so the border has to be shown for the
    // check below to mean anything.
    border.show();
    border.setDashFrameItemShow(0, false);
    EXPECT_FALSE(item->isVisible());

    QSignalSpy moved(&border, &QMediaBorderFrame::emitMouseMoveEvent);
    QSignalSpy pressed(&border, &QMediaBorderFrame::emitMousePressEvent);
    surfaceMouse(&border, QEvent::MouseMove, {3, 3}, {3, 3});
    surfaceMouse(&border, QEvent::MouseButtonPress, {3, 3}, {3, 3});
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(pressed.size(), 1);
}

// Holds copies of the event's fields, because the event behind the pointer need not outlive the
// signal.
struct BorderSeenEvent
{
    QEvent::Type type;
    QPointF pos;
    Qt::MouseButtons buttons;
};

TEST(MacMediaBorderFrame, NativePointsBecomeLocalMouseEvents)
{
    QWidget parent;
    parent.resize(400, 300);
    QMacMediaBorderFrame frame(&parent);
    frame.setGeometry(20, 30, 200, 100);
    // Native points count y from the bottom of the window, so the frame needs the parent's height
    // to turn them over.
    frame.setParentHeight(300);
    ASSERT_NE(frame.borderView(), nullptr);
    std::vector<BorderSeenEvent> downs;
    QObject::connect(&frame, &QMacMediaBorderFrame::emitMouseDown, [&](QMouseEvent* e) {
        downs.push_back({e->type(), e->localPos(), e->buttons()});
    });
    // A window point 10 px below the frame's top: y from the bottom is 300 - 40.
    NsMouseDown(QPointF(50, 260), &frame);
    // x is 50 - 20 = 30. y is 300 - 260 = 40 from the top of the parent, and 40 - 30 = 10 inside
    // the frame.
    ASSERT_EQ(downs.size(), 1u);
    // The event carries the type MouseMove although it reports a press. Receivers have to go by
    // the signal and the held buttons.
    EXPECT_EQ(downs[0].type, QEvent::MouseMove);
    EXPECT_EQ(downs[0].pos, QPointF(30, 10));
    EXPECT_EQ(downs[0].buttons, Qt::LeftButton);

    // A real press on the border view goes the same way round.
    parent.show();
    surfaceMouse(frame.borderView(), QEvent::MouseButtonPress, {30, 10}, {0, 0});
    // The view's point (30, 10) is turned into a window point and back again, so it arrives
    // unchanged.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].pos, QPointF(30, 10));

    frame.setItemImage("/nowhere/item.png");
    frame.setDashedFrame(QRect(10, 10, 100, 50), true);
    frame.addDashFrameItem(QRect(0, 0, 40, 20));
    // The item is made although its picture path leads nowhere.
    ASSERT_EQ(frame.itemViews().size(), 1);
    EXPECT_FALSE(frame.isValid(1));
    frame.setDashFrameItemShow(0, false);
    EXPECT_FALSE(frame.itemViews().at(0)->isBorderShown());
}

TEST(VideoElementWindow, ViewKindAndPlainViewFrames)
{
    QVideoElementWindow window;
    window.resize(64, 48);
    window.SetOpenGl(true);
    EXPECT_NE(qobject_cast<NSOpenGLVideoView*>(window.cocoaView()), nullptr);
    // Changing the kind replaces the view, so cocoaView() has to be asked again; the earlier
    // pointer must not be kept.
    window.SetOpenGl(false);
    auto* plain = qobject_cast<NSVideoView*>(window.cocoaView());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->geometry(), QRect(0, 0, 64, 48));

    // A red packed frame from a worker thread reaches the plain view.
    std::vector<uchar> red(size_t(16) * 16 * 4);
    // Four bytes a pixel in the order blue, green, red, alpha. A row is 16 * 4 = 64 bytes, the
    // stride passed below.
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 0;
        red[i + 1] = 0;
        red[i + 2] = 255;
        red[i + 3] = 255;
    }
    // The worker has ended before the wait begins, so the frame has to be carried over to the GUI
    // thread to be shown.
    std::thread([&] { window.showImage(red.data(), 16, 16, 64); }).join();
    ZV_WAIT_TRUE(!plain->displayImage().isNull());
    EXPECT_EQ(plain->displayImage().pixelColor(8, 8).rgb(), QColor(255, 0, 0).rgb());

    // The plain view shows no YUV frames.
    std::vector<uchar> y(16 * 16, 200), u(8 * 8, 128), v(8 * 8, 128);
    uchar* planes[3] = {y.data(), u.data(), v.data()};
    int strides[3] = {16, 8, 8};
    window.showYUVImage(planes, 16, 16, strides);
    EXPECT_EQ(plain->pendingFrames(), 0);
    // Gives any queued frame its chance to arrive before the picture is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain->displayImage().pixelColor(8, 8).rgb(), QColor(255, 0, 0).rgb());
}

}  // namespace
