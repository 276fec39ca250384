// The record-area view model: clamps, hit test, move and resize, picking and
// what it paints, driven through a recording fake host.
#include "KXRecordCrop.h"
#include "KXTransparent.h"
#include "ZvRecordAreaView.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

struct FakeHost : ZvRecordAreaViewHost
{
    int displays = 0;
    int deferred = 0;
    QVector<QRectF> partial;
    int cursor = -1;
    QMap<ZvViewTimer, bool> timers;
    QPointF pointer;
    QList<QRectF> windows;

    void viewNeedsDisplay() override { ++displays; }
    void viewNeedsDisplayInRects(const QVector<QRectF>& r) override { partial = r; }
    void viewScheduleDeferredDisplay() override { ++deferred; }
    void viewSetCursor(int shape) override { cursor = shape; }
    void viewSetTimer(ZvViewTimer t, bool on) override { timers[t] = on; }
    QPointF viewPointerLocation() override { return pointer; }
    QList<QRectF> viewWindowList() override { return windows; }
};

// A view over a 1920 x 1080 main screen, as the window places it.
struct ViewFixture : ::testing::Test
{
    FakeHost host;
    ZvRecordAreaView view{&host};
    QList<QRectF> confirmed, offered, changed;

    void SetUp() override
    {
        view.setCurrentMonitorRect(QRectF(0, 0, 1920, 1080));
        view.SetMainScreenRect(QRectF(0, 0, 1920, 1080));
        view.setFrameSize(QSizeF(1921, 1081));
        view.setAreaRectCallback([](QRectF r, void* o) { static_cast<ViewFixture*>(o)->confirmed << r; }, this);
        view.setSelectingAreaRectCallback([](QRectF r, void* o) { static_cast<ViewFixture*>(o)->offered << r; },
                                          this);
        view.setRectChangeCallback([](QRectF r, void* o) { static_cast<ViewFixture*>(o)->changed << r; }, this);
        view.setRunOnceDisplay(true);
    }
    // Hover, press, drag to, release: one pointer gesture.
    void drag(QPointF from, QPointF to)
    {
        view.CropMove(from);
        view.mouseDown(from, 0);
        view.CropMove(to);
        view.mouseUp(to, 0);
    }
    ZvViewPaintOps paintAll() { return view.paint(QRectF(0, 0, 1921, 1081)); }
};

} // namespace

TEST(RecordCropConversion, QtViewAndWindowFrame)
{
    const QRect qt = KXRecordCrop::viewRectToQt(QRectF(10, 20, 300, 200), 1080);
    EXPECT_EQ(qt, QRect(QPoint(10, 860), QPoint(309, 1059)));
    EXPECT_EQ(KXRecordCrop::qtRectToView(qt, 1080), QRectF(10, 20, 300, 200));
    EXPECT_EQ(KXRecordCrop::qtPointToView(QPoint(5, 0), 1080), QPointF(5, 1079));
    EXPECT_EQ(KXRecordCrop::viewPointToQt(QPointF(5.7, 1079), 1080), QPoint(5, 0));

    const QRect main(0, 0, 1920, 1080);
    EXPECT_EQ(KXRecordCrop::monitorWindowFrame(main, main), QRectF(0, 0, 1921, 1081));
    // A monitor right of the main one, shorter: its bottom row is higher up.
    EXPECT_EQ(KXRecordCrop::monitorWindowFrame(QRect(1920, 0, 1280, 1024), main), QRectF(1920, 56, 1281, 1025));

    EXPECT_EQ(KXTransparent::clearRectToView(QRect(QPoint(100, 50), QPoint(399, 249)), main),
              QRectF(100, 830, 300, 200));
}

TEST(RecordCropConversion, VersionFromBuildNumber)
{
    struct Case
    {
        KXRecordCrop::OsVersion reported;
        const char* text;
        int major, minor;
    } cases[] = {
        {{10, 16, 0}, "Version 10.16 (Build 20A5364e)", 11, 0},
        {{10, 16, 0}, "Version 10.16 (Build 21A5248p)", 12, 0},
        {{10, 16, 0}, "Version 10.16 (Build 19H2)", 10, 16},
        {{10, 16, 0}, "short", 10, 16},
        {{10, 16, 0}, "Version 10.16 Build 20A5364e", 11, 0}, // no parenthesis: the last 10 characters
        {{10, 15, 7}, "Version 10.15.7 (Build 20A5364e)", 10, 15},
        {{14, 2, 1}, "Version 14.2.1 (Build 23C71)", 14, 2},
    };
    for (const Case& c : cases) {
        const KXRecordCrop::OsVersion v = KXRecordCrop::resolveOsVersion(c.reported, c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
    }
}

TEST_F(ViewFixture, SetRecordRectClampsAndFixPullsInside)
{
    struct Case
    {
        int x, y, w, h;
        QRectF stored;
    } cases[] = {
        {-5, 20, 30, 5000, QRectF(0, 20, 60, 1080)},
        {1921, 1081, 59, 59, QRectF(0, 0, 60, 60)},
        {1920, 1080, 100, 100, QRectF(1920, 1080, 100, 100)},
        {10, 10, 3000, 60, QRectF(10, 10, 1920, 60)},
    };
    for (const Case& c : cases) {
        view.setRecordRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(view.recordRect(), c.stored) << c.x << "," << c.y;
    }
    view.setRecordRect(-5, 20, 30, 5000);
    view.FixSelectedRect();
    EXPECT_EQ(view.recordRect(), QRectF(0, 1, 60, 1080));
    EXPECT_FALSE(view.runOnceDisplay());
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last(), QRectF(0, 1, 60, 1080));

    view.setRecordRect(1920, 1080, 100, 100);
    view.FixSelectedRect();
    EXPECT_EQ(view.recordRect(), QRectF(1821, 981, 100, 100));
}

TEST_F(ViewFixture, HitTestZones)
{
    view.setRecordRect(100, 100, 200, 150); // right column at 300, top row T = 249
    struct Case
    {
        double x, y;
        bool keep;
        int zone;
    } cases[] = {
        {97, 170, false, 0},     // x0 - 3
        {97.1, 170, false, 1},   // x0 - 2.9
        {102.9, 170, false, 1},
        {103, 170, false, 0},    // not the centre handle
        {100, 249, false, 2},
        {100, 100, false, 8},
        {300, 249, false, 4},
        {302.9, 170, false, 5},
        {303, 170, false, 0},
        {300, 100, false, 6},
        {200, 251.9, false, 3},
        {200, 98, false, 7},
        {200, 175, false, 9},    // centre handle (180..220, 155..195)
        {221, 175, false, 0},
        {150, 175, false, 0},
        {100, 400, true, 1},     // keep-scale: the whole left column, no corners
        {100, 249, true, 1},
        {300, 100, true, 5},
        {200, 249, true, 3},
    };
    for (const Case& c : cases) {
        view.setKeepScaleResize(c.keep);
        view.setCursorAndState(QPointF(c.x, c.y));
        EXPECT_EQ(view.cursorState(), c.zone) << c.x << "," << c.y << " keep " << c.keep;
        EXPECT_EQ(host.cursor, c.zone == 0 ? int(ZvCursorArrow) : c.zone);
    }
}

TEST_F(ViewFixture, ResizeLimits)
{
    struct Case
    {
        QPointF from, to;
        QRectF result;
    } cases[] = {
        // Right edge: nr = 59 refused, 60 gives width 61.
        {{300, 170}, {159, 170}, QRectF(100, 100, 200, 150)},
        {{300, 170}, {160, 170}, QRectF(100, 100, 61, 150)},
        // Left edge 50 left: 50 wider; too far right refused.
        {{100, 170}, {50, 170}, QRectF(50, 100, 250, 150)},
        {{100, 170}, {240, 170}, QRectF(100, 100, 200, 150)},
        {{100, 170}, {-40, 170}, QRectF(0, 100, 300, 150)},
        // Top and bottom.
        {{200, 249}, {200, 300}, QRectF(100, 100, 200, 201)},
        {{200, 100}, {200, 80}, QRectF(100, 80, 200, 170)},
        {{200, 100}, {200, 200}, QRectF(100, 100, 200, 150)},
        // Corner: both axes on their own.
        {{300, 249}, {350, 260}, QRectF(100, 100, 251, 161)},
        // Centre handle moves, clamped to the monitor.
        {{200, 175}, {230, 185}, QRectF(130, 110, 200, 150)},
        {{200, 175}, {5000, -50}, QRectF(1720, 0, 200, 150)},
    };
    for (const Case& c : cases) {
        view.setRecordRect(100, 100, 200, 150);
        drag(c.from, c.to);
        EXPECT_EQ(view.recordRect(), c.result) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << ","
                                               << c.to.y();
    }
    // The middle button does nothing.
    view.setRecordRect(100, 100, 200, 150);
    view.CropMove(QPointF(200, 175));
    view.mouseDown(QPointF(200, 175), 2);
    view.CropMove(QPointF(260, 175));
    EXPECT_EQ(view.recordRect(), QRectF(100, 100, 200, 150));
}

TEST_F(ViewFixture, KeepScaleResize)
{
    view.setRecordRect(100, 500, 200, 100);
    view.setKeepScaleResize(true);
    EXPECT_FLOAT_EQ(view.scale(), 0.5f);
    // Right edge: the top stays, the bottom follows the ratio.
    drag({300, 550}, {400, 550});
    EXPECT_EQ(view.recordRect(), QRectF(100, 450, 301, 150));

    // A bottom that would pass the monitor's bottom stops at row 0.
    view.setKeepScaleResize(false);
    view.setRecordRect(100, 10, 200, 100);
    view.setKeepScaleResize(true);
    drag({100, 50}, {0, 50});
    EXPECT_EQ(view.recordRect(), QRectF(0, 0, 300, 110));

    // Top edge: the width follows, the left edge stays.
    view.setKeepScaleResize(false);
    view.setRecordRect(100, 100, 200, 100);
    view.setKeepScaleResize(true);
    drag({200, 199}, {200, 299});
    EXPECT_EQ(view.recordRect(), QRectF(100, 100, 400, 200));
}

TEST_F(ViewFixture, PaintedFrameIsClippedToTheMonitor)
{
    view.setRecordRect(0, 0, 100, 100);
    ZvViewPaintOps ops = paintAll();
    ASSERT_GE(ops.size(), 4);
    EXPECT_EQ(ops[0].rect, QRectF(-2, -2, 105, 105)); // visible (1, 1, 99, 99) plus the frame
    EXPECT_EQ(ops[0].color, view.frameColor());
    EXPECT_EQ(ops[1].rect, QRectF(1, 1, 99, 99));
    EXPECT_NEAR(ops[1].color.alphaF(), 0.004, 0.001);
    EXPECT_EQ(ops[2].rect, QRectF(4, 4, 93, 93));
    EXPECT_EQ(ops[2].color.alpha(), 0);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last(), QRectF(0, 0, 100, 100)); // reported unclipped

    view.setRecordRect(1900, 500, 100, 100);
    ops = paintAll();
    EXPECT_EQ(ops[1].rect, QRectF(1900, 500, 19, 100)); // up to one point before the edge

    // Draw-once flag off: nothing, and a redraw 100 ms later.
    view.setRunOnceDisplay(false);
    EXPECT_TRUE(view.paint(QRectF(0, 0, 1921, 1081)).isEmpty());
    EXPECT_EQ(host.deferred, 1);
}

TEST_F(ViewFixture, HandlesFollowKeepScale)
{
    view.setRecordRect(100, 100, 200, 150);
    auto handles = [&] {
        int n = 0;
        for (const ZvViewPaintOp& op : paintAll())
            n += op.rect.size() == QSizeF(6, 6);
        return n;
    };
    EXPECT_EQ(handles(), 8);
    view.setKeepScaleResize(true);
    EXPECT_EQ(handles(), 4);
}

TEST_F(ViewFixture, DashedRecordingFrame)
{
    view.setRecordRect(100, 100, 100, 60);
    view.setShowStartRecordMode(true);
    view.setRunOnceDisplay(true);
    EXPECT_TRUE(host.timers[ZvViewTimer::Record]);
    ASSERT_EQ(view.lineStart(), 20);
    const ZvViewPaintOps ops = paintAll();
    ASSERT_FALSE(ops.isEmpty());
    // Outline (98, 98, 104, 64): top edge row 161 from L + 2 = 100, a whole tile first.
    EXPECT_EQ(ops[0].rect, QRectF(100, 161, 15, 2));
    const QRectF area(100, 100, 100, 60);
    QRectF bounds;
    for (const ZvViewPaintOp& op : ops) {
        EXPECT_FALSE(op.copy);
        EXPECT_EQ(op.color, view.frameColor());
        EXPECT_FALSE(op.rect.intersects(area));
        bounds |= op.rect;
    }
    EXPECT_EQ(bounds, QRectF(98, 98, 105, 65));
    // Each strip of the ring holds dashes and gaps of 15 and 5.
    double top = 0;
    for (const ZvViewPaintOp& op : ops)
        if (op.rect.y() == 161)
            top += op.rect.width();
    EXPECT_GT(top, 60);
    EXPECT_LT(top, 90);

    // Animation: phase counts down to 0, then back to 20; only the ring repaints.
    for (int i = 0; i < 20; ++i)
        view.recordTimerTick();
    EXPECT_EQ(view.lineStart(), 0);
    view.recordTimerTick();
    EXPECT_EQ(view.lineStart(), 20);
    QRectF ring;
    for (const QRectF& r : host.partial)
        ring |= r;
    EXPECT_EQ(ring, bounds);

    view.setShowPauseRecordMode(true);
    EXPECT_FALSE(host.timers[ZvViewTimer::Record]);
}

TEST_F(ViewFixture, BlinkHidesShowsHidesThenShowsForGood)
{
    view.setRecordRect(100, 100, 100, 60);
    view.setShowStartRecordMode(true);
    view.setRunOnceDisplay(true);
    view.StartFlick();
    EXPECT_TRUE(host.timers[ZvViewTimer::Flick]);
    const bool expected[] = {false, true, false, true};
    for (bool shown : expected) {
        view.flickTimerTick();
        EXPECT_EQ(view.drawDotLine(), shown);
        EXPECT_EQ(paintAll().isEmpty(), !shown);
    }
    EXPECT_FALSE(host.timers[ZvViewTimer::Flick]);
}

TEST_F(ViewFixture, PickOffersTheWindowUnderThePointerClipped)
{
    host.windows = {QRectF(100, 200, 300, 400), QRectF(1800, 100, 300, 200)};
    struct Case
    {
        QPointF pointer; // global, top-left origin
        QRect offeredQt;
    } cases[] = {
        {{150, 250}, QRect(100, 200, 300, 400)},
        {{1850, 150}, QRect(1800, 100, 120, 200)}, // half off the monitor: its visible part
        {{1000, 900}, QRect(0, 0, 1920, 1080)},
    };
    view.setShowPointGetRectMode(true);
    EXPECT_TRUE(host.timers[ZvViewTimer::Cursor]);
    EXPECT_EQ(host.cursor, int(ZvCursorPicker));
    for (const Case& c : cases) {
        host.pointer = c.pointer;
        view.cursorTimerTick();
        const QPointF local(c.pointer.x(), 1079 - c.pointer.y());
        EXPECT_EQ(view.currentPoint(), local);
        view.CropMove(local);
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(KXRecordCrop::viewRectToQt(offered.last(), 1080), c.offeredQt);
    }
}

TEST_F(ViewFixture, PickConfirms)
{
    host.windows = {QRectF(100, 200, 300, 400)};
    // A click without movement confirms the window offered.
    view.setShowPointGetRectMode(true);
    host.pointer = QPointF(150, 250);
    view.cursorTimerTick();
    view.CropMove(view.currentPoint());
    view.mouseDown(view.currentPoint(), 0);
    paintAll(); // a redraw between press and release keeps the offer
    view.mouseUp(view.currentPoint(), 0);
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(KXRecordCrop::viewRectToQt(confirmed[0], 1080), QRect(100, 200, 300, 400));
    EXPECT_EQ(view.recordRect(), confirmed[0]);
    EXPECT_FALSE(view.showPointGetRectMode());
    EXPECT_FALSE(host.timers[ZvViewTimer::Cursor]);

    // A drag confirms the rubber band, at once on release.
    view.setShowPointGetRectMode(true);
    view.CropMove(QPointF(500, 500));
    view.mouseDown(QPointF(500, 500), 0);
    view.CropMove(QPointF(700, 400));
    view.mouseUp(QPointF(800, 300), 0);
    ASSERT_EQ(confirmed.size(), 2);
    EXPECT_EQ(confirmed[1], QRectF(500, 301, 300, 200));
    // As Qt rectangles: from the press at Qt y 579 down to the release at 779.
    EXPECT_EQ(KXRecordCrop::viewRectToQt(confirmed[1], 1080), QRect(500, 579, 300, 200));

    // Right click over the empty desktop: the whole monitor.
    view.setShowPointGetRectMode(true);
    host.pointer = QPointF(1000, 900);
    view.cursorTimerTick();
    view.CropMove(view.currentPoint());
    view.mouseDown(view.currentPoint(), 1);
    ASSERT_EQ(confirmed.size(), 3);
    EXPECT_EQ(confirmed[2], QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(view.recordRect(), QRectF(0, 0, 1920, 1080));
}

TEST_F(ViewFixture, PickPaintsDimmedBackgroundCrosshairAndOffer)
{
    host.windows = {QRectF(100, 200, 300, 400)};
    view.setShowPointGetRectMode(true);
    view.setRunOnceDisplay(true);
    host.pointer = QPointF(150, 250);
    view.cursorTimerTick();
    view.CropMove(view.currentPoint());
    const ZvViewPaintOps ops = paintAll();
    ASSERT_EQ(ops.size(), 5);
    EXPECT_EQ(ops[0].color.alpha(), 125);                   // dimmed background
    EXPECT_EQ(ops[2].rect, QRectF(100, 480, 300, 400));     // the offer, nearly clear
    EXPECT_EQ(ops[3].rect, QRectF(0, 828, 1920, 3));        // crosshair row through the pointer
    EXPECT_EQ(ops[4].rect, QRectF(147, 0, 3, 1080));
}
