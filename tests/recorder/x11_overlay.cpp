// The overlay windows on a real X server: what the screen shows with and
// without a compositor, and how pointer input from xdotool reaches the record
// area or the windows beneath it.
#include "KXRecordCrop.h"
#include "QMultiMonitorEnumerator.h"
#include "QReciprocalDlg.h"
#include "QRecordCropDlg.h"
#include "QTransparentWidget.h"
#include "ZvRecordAreaWindow.h"
#include "ZvTransparentWindow.h"
#include "ZvWindowShape.h"

#include "ZvTestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Shows the real overlay windows on the test display and judges them from outside, by the colours
// of screen pixels and by which window a pointer action reaches. The fixture paints the desktop
// one grey, parks the pointer and can run a compositor for a single test. Painting, stacking and
// input regions take effect some time after a call, so the tests poll with waitFor() before they
// compare or press. The expected pixel positions are tied to the monitor size and area declared
// here.
const QRect kMonitor(0, 0, 1920, 1080);
const QRect kArea(100, 100, 640, 480);
const QColor kFrame(253, 94, 105);

// A plain window that counts the clicks it receives.
class ClickLog : public QWidget
{
public:
    explicit ClickLog(QRect g)
    {
        setWindowFlags(Qt::Window);
        // Showing the window must not take the activation away from the overlay under test.
        setAttribute(Qt::WA_ShowWithoutActivating);
        QPalette p = palette();
        // The same grey as the root window set in SetUp, so a pixel over this window reads like
        // one over the bare desktop.
        p.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(p);
        setAutoFillBackground(true);
        setGeometry(g);
    }
    int clicks = 0;
    QPoint last;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++clicks;
        // Kept in screen coordinates, so it can be compared directly with the point given to
        // xdotool.
        last = e->globalPos();
    }
};

// Polls a condition about every 20 ms and runs the event loop in between, without which the
// windows under test could neither paint nor receive input. The condition may have side effects,
// such as taking a new screenshot for the caller.
bool waitFor(const std::function<bool()>& cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond())
            return true;
        QTest::qWait(20);
    }
    // One more check after the deadline, for a condition slow enough to use up the whole time in a
    // single call.
    return cond();
}

void xdotool(const QStringList& args)
{
    const zvtest::RunResult r = zvtest::run("xdotool", args, 10000);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Handles what has arrived so far. An X event can still be on its way, so callers wait for the
    // result and do not rely on this call alone.
    QCoreApplication::processEvents();
}

QImage grabRoot()
{
    QScreen* s = QGuiApplication::primaryScreen();
    // The fixed format lets two pictures be compared with == and leaves alpha out. Without a
    // screen the image is null.
    return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The screen as an outside program reads it. The windows go on painting
// meanwhile: on a loaded machine a read takes seconds.
QImage importRoot()
{
    const zvtest::RunResult r = zvtest::runServingEvents("import", {"-window", "root", "png:-"}, 30000);
    QImage img;
    // If the program failed or its output is cut short, the image stays null; callers test
    // isNull() before reading pixels and try again.
    img.loadFromData(r.out, "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
}

// Compares channel by channel, so one channel out of range is enough to fail. The default of 6
// allows for blending; checks for untouched desktop pass 1.
bool near(QRgb px, QColor c, int tol = 6)
{
    return std::abs(qRed(px) - c.red()) <= tol && std::abs(qGreen(px) - c.green()) <= tol &&
           std::abs(qBlue(px) - c.blue()) <= tol;
}

QString describe(QRgb px)
{
    return QString("(%1, %2, %3)").arg(qRed(px)).arg(qGreen(px)).arg(qBlue(px));
}

class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xdotool");
        ZV_REQUIRE_PROGRAM("xsetroot");
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kMonitor) << "the test display must be 1920x1080";
        // A flat 128 grey makes blended colours predictable and shows at once where something
        // covers the desktop.
        zvtest::run("xsetroot", {"-solid", "#808080"});
        // The overlay code takes the monitor's size from these globals, so they have to agree with
        // the display checked above.
        QGlobalCurrentMonitorInfo::SetGeometry(kMonitor);
        QGlobalCurrentMonitorInfo::SetMainScreenRect(kMonitor);
        // Puts the pointer in the far corner, away from the record area, so the place where an
        // earlier test left it cannot matter.
        xdotool({"mousemove", "1900", "1060"});
    }
    void TearDown() override
    {
        // The tests without a compositor fail if one is still running, so it is stopped here even
        // when a test ended early.
        stopCompositor();
        QCoreApplication::processEvents();
    }

    bool startCompositor()
    {
        if (!zvtest::haveProgram("xcompmgr"))
            return false;
        m_compositor.reset(new QProcess);
        m_compositor->start("xcompmgr", QStringList());
        // A started process is not yet an active compositor; windows shown before this turns true
        // could still be set up for a screen without one.
        return waitFor([] { return ZvWindowShape::compositorActive(); });
    }
    void stopCompositor()
    {
        // Nothing to stop if this test did not start one, or has stopped it already.
        if (!m_compositor)
            return;
        m_compositor->terminate();
        m_compositor->waitForFinished(5000);
        m_compositor.reset();
        // Waits until the screen no longer reports a compositor, since the next test may begin
        // with that very check.
        waitFor([] { return !ZvWindowShape::compositorActive(); });
    }

    // A record-area window in area mode as the main widget sets it up.
    std::unique_ptr<QRecordCropDlg> makeCrop()
    {
        auto crop = std::make_unique<QRecordCropDlg>();
        crop->setArrowImage(zvtest::sourceDir() + "/resources/image/bg_arrow.png");
        crop->setRecordRect(kArea.topLeft(), kArea.size());
        crop->setFrameColor(kFrame);
        crop->SetCursorImage(zvtest::sourceDir() + "/resources/image/Cursors/draw.png");
        // Covering the monitor from (0, 0) makes window coordinates equal to screen coordinates.
        // The window is returned hidden, so a test can still change it before show().
        crop->setGeometry(kMonitor);
        return crop;
    }

    // Waits until the interactive window takes the pointer at a Qt point.
    static bool takesPointerAt(ZvTransparentWindow* w, QPoint qt)
    {
        // The input region is in window coordinates, hence the mapping. A press sent before the
        // region is in place would fall through to the window beneath.
        return waitFor([&] { return w->isVisible() && w->inputRegion().contains(w->mapFromGlobal(qt)); });
    }

    std::unique_ptr<QProcess> m_compositor;
};

ZvTransparentWindow* cropWindowOf(KXRecordCrop& c)
{
    // The lookup goes by the current window id, so call it again after a mode change that may
    // switch windows. QWidget::find gives null for an id it does not know.
    return static_cast<ZvTransparentWindow*>(QWidget::find((WId)c.winId()));
}

} // namespace

TEST_F(OverlayTest, FrameAndDimmingWithCompositor)
{
    ZV_REQUIRE_PROGRAM("xcompmgr");
    ZV_REQUIRE_PROGRAM("import");
    ASSERT_TRUE(startCompositor());
    auto crop = makeCrop();
    QTransparentWidget dim;
    dim.setGeometry(kMonitor);
    dim.setClearRect(kArea);
    crop->show();
    dim.show(); // shown last, yet kept beneath the record-area window

    QImage img;
    // Grey 128 under a black layer of about one fifth gives 128 * 0.8 = 102. The area begins at x
    // = 100, so x = 98 lies on the frame and (50, 50) well outside it. Reading the screen can be
    // slow, hence the longer limit of 60 seconds.
    ASSERT_TRUE(waitFor([&] {
        img = importRoot();
        return !img.isNull() && near(img.pixel(98, 300), kFrame) && near(img.pixel(50, 50), QColor(102, 102, 102));
    }, 60000)) << "frame " << describe(img.pixel(98, 300)).toStdString() << " dimmed " << describe(img.pixel(50, 50)).toStdString();
    EXPECT_TRUE(near(img.pixel(400, 300), QColor(128, 128, 128), 1)) << describe(img.pixel(400, 300)).toStdString();
    EXPECT_TRUE(near(img.pixel(745, 300), QColor(102, 102, 102))) << "outside the area, past the frame";
    EXPECT_TRUE(near(img.pixel(104, 300), QColor(128, 128, 128), 1)) << "the band inside the frame is clear";
    EXPECT_NE(crop->winId(), 0u);
    EXPECT_NE(dim.winId(), 0u);

    dim.hide();
    crop->hide();
    // Both pixels must return to the bare grey, which shows that hiding takes away the frame as
    // well as the dimming.
    ASSERT_TRUE(waitFor([&] {
        img = grabRoot();
        return near(img.pixel(98, 300), QColor(128, 128, 128), 1) && near(img.pixel(50, 50), QColor(128, 128, 128), 1);
    }));
}

TEST_F(OverlayTest, WithoutCompositorNoDimmingButTheFrameShows)
{
    ZV_REQUIRE_PROGRAM("import");
    // A compositor left running would let the dimming appear and make the checks below
    // meaningless.
    ASSERT_FALSE(ZvWindowShape::compositorActive()) << "a compositor runs on the test display";
    auto crop = makeCrop();
    QTransparentWidget dim;
    dim.setGeometry(kMonitor);
    dim.setClearRect(kArea);
    dim.show();
    crop->show();

    QImage img;
    ASSERT_TRUE(waitFor([&] {
        img = importRoot();
        return !img.isNull() && near(img.pixel(98, 300), kFrame);
    })) << describe(img.pixel(98, 300)).toStdString();
    QTest::qWait(300); // the dimming would have shown by now
    img = importRoot();
    EXPECT_TRUE(near(img.pixel(50, 50), QColor(128, 128, 128), 1)) << describe(img.pixel(50, 50)).toStdString();
    EXPECT_TRUE(near(img.pixel(400, 300), QColor(128, 128, 128), 1)) << describe(img.pixel(400, 300)).toStdString();
    EXPECT_TRUE(near(img.pixel(104, 300), QColor(128, 128, 128), 1)) << "no black band inside the frame";
    // The centre handle shows its picture, not a black square.
    const QRgb corner = img.pixel(kArea.center().x() - 19, kArea.center().y() - 19);
    // The area's centre is (419, 339), so this pixel is (400, 320), near the handle's upper left
    // corner, where an unpainted background would come out black.
    EXPECT_FALSE(near(corner, QColor(0, 0, 0), 20)) << describe(corner).toStdString();
}

TEST_F(OverlayTest, AreaModeEdgesCentreAndClickThrough)
{
    ZV_REQUIRE_PROGRAM("xcompmgr");
    ASSERT_TRUE(startCompositor());
    // Inside the area, clear of the centre handle wherever the area moves below.
    ClickLog beneath(QRect(560, 430, 150, 120));
    beneath.show();
    ASSERT_TRUE(waitFor([&] { return beneath.testAttribute(Qt::WA_Mapped); }));
    auto crop = makeCrop();
    QSignalSpy rects(crop.get(), &KXRecordCrop::emitRecordRect);
    crop->show();
    ZvTransparentWindow* win = cropWindowOf(*crop);
    ASSERT_NE(win, nullptr);
    // x = 99 is one pixel left of the area, close enough to take hold of its left edge.
    ASSERT_TRUE(takesPointerAt(win, QPoint(99, 300)));

    // Left edge dragged 50 px left: 50 px wider.
    xdotool({"mousemove", "99", "300"});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", "49", "300"});
    xdotool({"mouseup", "1"});
    const QRect wider(50, 100, 690, 480);
    // Compares the last report, since a drag may send several on the way. The right edge stays
    // put: 640 + 50 = 690.
    ASSERT_TRUE(waitFor([&] { return !rects.isEmpty() && rects.last()[0].toRect() == wider; }))
        << (rects.isEmpty() ? "no report" : "last report differs");
    EXPECT_EQ(crop->getRecordRect(), wider);

    // The centre handle moves the area.
    const QPoint c = crop->getRecordRect().center();
    // The handle has moved along with the wider area, so the input region must have caught up
    // before the press.
    ASSERT_TRUE(takesPointerAt(win, c));
    xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", QString::number(c.x() + 30), QString::number(c.y() + 20)});
    xdotool({"mouseup", "1"});
    const QRect moved = wider.translated(30, 20);
    ASSERT_TRUE(waitFor([&] { return crop->getRecordRect() == moved; }));
    // Neither drag may have leaked a press to the window beneath.
    EXPECT_EQ(beneath.clicks, 0);

    // The interior away from the centre handle lets the click through.
    const QPoint inside = beneath.geometry().center();
    ASSERT_TRUE(moved.adjusted(10, 10, -10, -10).contains(inside));
    // Waits for the region to follow the area to its new place; checked too early, the next line
    // would test the old region.
    ASSERT_TRUE(takesPointerAt(win, moved.topLeft() + QPoint(-1, 200)));
    EXPECT_FALSE(win->inputRegion().contains(win->mapFromGlobal(inside)));
    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return beneath.clicks == 1; }));
    EXPECT_EQ(beneath.last, inside);
    EXPECT_EQ(crop->getRecordRect(), moved);
}

// The record-area window shows up under a pointer that rests on its left
// edge: no move reaches it first, yet the press takes hold of the edge.
TEST_F(OverlayTest, AnEdgeUnderTheRestingPointerFollowsTheDrag)
{
    ClickLog under(QRect(200, 300, 200, 200));
    under.show();
    ASSERT_TRUE(waitFor([&] { return under.testAttribute(Qt::WA_Mapped); }));
    // A click where the edge will be, so the pointer is known to rest there.
    const QPoint p = under.geometry().center();
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return under.clicks == 1; }));

    // The area starts one pixel right of the resting pointer and extends 150 pixels above and
    // below it, so the pointer lies on the left edge, far from the corners.
    const QRect area(p.x() + 1, p.y() - 150, 400, 300);
    auto crop = makeCrop();
    crop->setRecordRect(area.topLeft(), area.size());
    crop->show();
    ZvTransparentWindow* win = cropWindowOf(*crop);
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(takesPointerAt(win, p));
    xdotool({"mousedown", "1"});
    xdotool({"mousemove", QString::number(p.x() - 50), QString::number(p.y())});
    xdotool({"mouseup", "1"});
    const QRect wider = area.adjusted(-50, 0, 0, 0);
    EXPECT_TRUE(waitFor([&] { return crop->getRecordRect() == wider; }))
        << "the area is " << crop->getRecordRect().x() << "," << crop->getRecordRect().y() << " "
        << crop->getRecordRect().width() << "x" << crop->getRecordRect().height();
    // The one click is the one made before the area was shown.
    EXPECT_EQ(under.clicks, 1) << "the press went through to the window beneath";
}

TEST_F(OverlayTest, ForwardedMouseEventsOnlyLeftAndRight)
{
    auto crop = makeCrop();
    const QPoint c = kArea.center();
    // Builds an event as the overlay would receive it and passes it in directly, so neither a
    // shown window nor xdotool is involved. On a release no button counts as held.
    auto ev = [&](QEvent::Type t, QPoint p, Qt::MouseButton b) {
        QMouseEvent e(t, QPointF(p), QPointF(p), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b),
                      Qt::NoModifier);
        crop->SetMouseEvent(&e);
    };
    ev(QEvent::MouseMove, c, Qt::NoButton);
    ev(QEvent::MouseButtonPress, c, Qt::MiddleButton);
    ev(QEvent::MouseMove, c + QPoint(40, 40), Qt::MiddleButton);
    // A drag with the middle button must leave the area where it was; the same gesture with the
    // left button moves it below.
    EXPECT_EQ(crop->getRecordRect(), kArea);
    ev(QEvent::MouseButtonRelease, c + QPoint(40, 40), Qt::MiddleButton);
    ev(QEvent::MouseMove, c, Qt::NoButton);
    ev(QEvent::MouseButtonPress, c, Qt::LeftButton);
    ev(QEvent::MouseMove, c + QPoint(40, 30), Qt::LeftButton);
    ev(QEvent::MouseButtonRelease, c + QPoint(40, 30), Qt::LeftButton);
    EXPECT_EQ(crop->getRecordRect(), kArea.translated(40, 30));
}

TEST_F(OverlayTest, PickModeOffersWindowsAndTheMonitor)
{
    ZV_REQUIRE_PROGRAM("xcompmgr");
    ASSERT_TRUE(startCompositor());
    ClickLog target(QRect(300, 200, 400, 300));
    ClickLog halfOff(QRect(1700, 600, 400, 300));
    target.setWindowTitle("pick target");
    halfOff.setWindowTitle("half off");
    target.show();
    halfOff.show();
    ASSERT_TRUE(waitFor([&] { return target.testAttribute(Qt::WA_Mapped) && halfOff.testAttribute(Qt::WA_Mapped); }));
    QTest::qWait(200); // let the window manager list them
    // The window manager may have placed the windows elsewhere than asked, so the test goes on
    // with their real geometry.
    const QRect t = target.geometry();
    const QRect h = halfOff.geometry();

    auto crop = makeCrop();
    QSignalSpy offered(crop.get(), &KXRecordCrop::emitSelectingAreaRect);
    QSignalSpy picked(crop.get(), &KXRecordCrop::emitSelectAreaRect);
    crop->showPointGetRectMode(true);
    crop->show();
    ZvTransparentWindow* win = cropWindowOf(*crop);
    ASSERT_TRUE(takesPointerAt(win, QPoint(1000, 900)));

    // Runs only if the window does reach past the right edge. Placed as asked, it covers x = 1700
    // to 2099 and only the 220 columns up to 1919 may be offered.
    if (h.right() > kMonitor.right()) {
        xdotool({"mousemove", QString::number(h.left() + 20), QString::number(h.top() + 20)});
        const QRect visible = h & kMonitor;
        EXPECT_TRUE(waitFor([&] { return !offered.isEmpty() && offered.last()[0].toRect() == visible; }))
            << "half-off window offered whole";
    }
    xdotool({"mousemove", QString::number(t.center().x()), QString::number(t.center().y())});
    // The offer has to be there before the click, because the click is expected to take exactly
    // that rectangle.
    ASSERT_TRUE(waitFor([&] { return !offered.isEmpty() && offered.last()[0].toRect() == t; }));
    xdotool({"click", "1"});
    ASSERT_TRUE(waitFor([&] { return picked.count() == 1; }));
    EXPECT_EQ(picked[0][0].toRect(), t);
    EXPECT_EQ(crop->getRecordRect(), t);
    EXPECT_EQ(target.clicks, 0) << "the pick click went to the window beneath";

    // A right click over the empty desktop takes the whole monitor.
    target.hide();
    halfOff.hide();
    // Pick mode is asked for again after the first pick, for a second round on the same window.
    crop->showPointGetRectMode(true);
    ASSERT_TRUE(takesPointerAt(win, QPoint(1000, 900)));
    xdotool({"mousemove", "1000", "880"});
    xdotool({"mousemove", "1000", "900"});
    // The last offer so far was the target window, so this cannot be met by an old report.
    ASSERT_TRUE(waitFor([&] { return !offered.isEmpty() && offered.last()[0].toRect() == kMonitor; }));
    xdotool({"click", "3"});
    ASSERT_TRUE(waitFor([&] { return picked.count() == 2; }));
    EXPECT_EQ(picked[1][0].toRect(), kMonitor);
}

TEST_F(OverlayTest, StartRecordModeDashesOnlyAndClicksPassThrough)
{
    ZV_REQUIRE_PROGRAM("xcompmgr");
    ASSERT_TRUE(startCompositor());
    ClickLog beneath(QRect(50, 50, 800, 700));
    beneath.show();
    ASSERT_TRUE(waitFor([&] { return beneath.testAttribute(Qt::WA_Mapped); }));
    auto crop = makeCrop();
    crop->show();
    crop->showStartRecordMode(true);
    crop->showPauseRecordMode(false);
    // Looked up after the switch to recording, because the id now belongs to another window than
    // the one used for setting the area.
    ZvTransparentWindow* frame = cropWindowOf(*crop);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->takesMouse()) << "the recording frame is the second, click-through window";

    // The ring: two pixels just outside the area, touching it on the left and
    // bottom and one pixel away on the top and right.
    const QRect outer = kArea.adjusted(-2, -3, 3, 2);
    auto inRing = [&](int x, int y) { return outer.contains(x, y) && !kArea.contains(x, y); };
    auto dashesShown = [&](const QImage& img) {
        // Counts the columns along the bottom where both ring pixels have the frame colour. Of 640
        // columns more than 300 must match, which leaves room for the gaps between dashes.
        int n = 0;
        for (int x = kArea.left(); x <= kArea.right(); ++x)
            n += near(img.pixel(x, kArea.bottom() + 1), kFrame) && near(img.pixel(x, kArea.bottom() + 2), kFrame);
        return n > 300;
    };
    QImage a, b;
    ASSERT_TRUE(waitFor([&] { a = grabRoot(); return dashesShown(a); }));

    // Two pictures a moment apart differ, and only in the ring.
    ASSERT_TRUE(waitFor([&] {
        a = grabRoot();
        QTest::qWait(100);
        b = grabRoot();
        return a != b;
    }));
    int outside = 0;
    // Compares the last pair of pictures pixel by pixel; the animation must not disturb anything
    // inside the area or beyond the ring.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && !inRing(x, y))
                ++outside;
    EXPECT_EQ(outside, 0);

    // Paused: the picture stands still.
    crop->showPauseRecordMode(true);
    ASSERT_TRUE(waitFor([&] {
        a = grabRoot();
        QTest::qWait(100);
        b = grabRoot();
        return a == b;
    }));
    // Two equal pictures might be a lucky pair between two steps of the animation, so a third one,
    // taken later, must match as well.
    QTest::qWait(300);
    EXPECT_TRUE(grabRoot() == a);

    // After the blink the dashes are back for good (the blink's steps
    // themselves are checked on the view).
    crop->showPauseRecordMode(false);
    // The cast holds because the window looked up in recording mode is the record-area window.
    auto* recording = static_cast<ZvRecordAreaWindow*>(frame);
    crop->OnFlick();
    EXPECT_TRUE(recording->blinking());
    ASSERT_TRUE(waitFor([&] { return !recording->blinking(); }));
    ASSERT_TRUE(waitFor([&] { return dashesShown(grabRoot()); }));
    EXPECT_FALSE(recording->blinking());
    EXPECT_TRUE(dashesShown(grabRoot()));

    // Clicks anywhere, the area and the ring included, reach the window beneath.
    xdotool({"mousemove", QString::number(kArea.center().x()), QString::number(kArea.center().y()), "click", "1"});
    // x = 99 lies in the ring itself, where a dash may be drawn at the moment of the click.
    xdotool({"mousemove", QString::number(kArea.left() - 1), "300", "click", "1"});
    EXPECT_TRUE(waitFor([&] { return beneath.clicks == 2; })) << beneath.clicks;
}

TEST_F(OverlayTest, CountdownWithoutCompositorShowsTheDesktopBeneath)
{
    ASSERT_FALSE(ZvWindowShape::compositorActive()) << "a compositor runs on the test display";
    QReciprocalDlg dlg;
    dlg.move(600, 300);
    // Held at its first digit, so a slow machine cannot miss it.
    QTimer* ticks = dlg.findChild<QTimer*>();
    ASSERT_NE(ticks, nullptr);
    ticks->stop();
    dlg.show();
    // With the timer stopped, this call stands in for one tick and brings up the first digit, 3.
    dlg.OnReciprocalCount();
    ASSERT_EQ(dlg.shownDigit(), 3);
    // Between the digit's box and the keys' box the desktop shows as it is;
    // inside the boxes it shows darkened, never black.
    QImage img;
    QPoint gap, box;
    const bool shown = waitFor([&] {
        // The geometry is read anew on each try, since the window manager may still move the
        // dialog after show().
        const QRect g = dlg.geometry();
        gap = g.topLeft() + QPoint(170, 235);
        box = g.topLeft() + QPoint(20, 20);
        img = grabRoot();
        // Desktop grey is 128, so a red value between 40 and 110 means darkened but not black,
        // while the gap must match the grey to within 2.
        return near(img.pixel(gap), QColor(128, 128, 128), 2) && qRed(img.pixel(box)) > 40 && qRed(img.pixel(box)) < 110;
    });
    EXPECT_TRUE(shown) << "gap " << describe(img.pixel(gap)).toStdString() << " box "
                       << describe(img.pixel(box)).toStdString();
}
