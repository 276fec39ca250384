// The full-screen overlays on a real X server, driven with xdotool and read
// back from the root window's pixels: on openbox, once bare and once with a
// compositor that the test starts itself, and on i3 (a tiling window manager).
// The region pick shows the dimmed screen, the crosshair and the band while it
// runs and lets go of the pointer after the drag, the screenshot shows the
// dimmed desktop and its drawings while it is open, and live drawing during a
// recording reaches the screen and the recorded file (without the toolbar that
// the recording leaves out) and leaves the Stop button clickable.
#include "AppIdentity.h"
#include "QDrawScreenDlg.h"
#include "QHistoryDlgEx.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordCropDlg.h"
#include "QRecordingToolbarWgt.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVColorPickerTool.h"
#include "QZVGraphicsItemInfo.h"
#include "QZVProjectSetting.h"
#include "QZVScreenDrawScene.h"
#include "QZVScreenDrawWidget.h"
#include "QZVScreenShotDlg.h"
#include "QZVSelectShapeWgt.h"
#include "ZvWindowHints.h"
#include "ZvWindowShape.h"
#include "ZvTestSupport.h"
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

const QColor kDesktop(128, 128, 128);
const QColor kMarker(0, 200, 0);
// The pick's crosshair and its frame colour.
const QColor kCrosshair(36, 237, 212);
const QColor kPickFrame(253, 94, 105);

// The screen as the X server shows it now (the compositor's picture when one runs).
QImage overlaysRootImage()
{
    Display* d = QX11Info::display();
    if (!d)
        return QImage();
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* x = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!x)
        return QImage();
    QImage img(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (x->bits_per_pixel == 32) {
            const auto* src = reinterpret_cast<const quint32*>(x->data + y * x->bytes_per_line);
            for (int i = 0; i < a.width; ++i)
                line[i] = 0xff000000u | (src[i] & 0xffffffu);
        } else {
            for (int i = 0; i < a.width; ++i)
                line[i] = 0xff000000u | QRgb(XGetPixel(x, i, y) & 0xffffffu);
        }
    }
    XDestroyImage(x);
    return img;
}

bool overlaysNear(QRgb px, const QColor& c, int tol)
{
    return std::abs(qRed(px) - c.red()) <= tol && std::abs(qGreen(px) - c.green()) <= tol
           && std::abs(qBlue(px) - c.blue()) <= tol;
}

QString overlaysDescribe(QRgb px)
{
    return QString("(%1, %2, %3)").arg(qRed(px)).arg(qGreen(px)).arg(qBlue(px));
}

// Pixels of a colour within a rectangle of the picture.
int overlaysCount(const QImage& img, const QRect& r, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    const QRect c = r & img.rect();
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            n += match(img.pixel(x, y)) ? 1 : 0;
    return n;
}

bool overlaysRed(QRgb px)
{
    return qRed(px) > 200 && qGreen(px) < 60 && qBlue(px) < 60;
}

// The desktop's grey under the picker's black at 125/255: about 65.
bool overlaysDimmed(QRgb px)
{
    return qRed(px) >= 52 && qRed(px) <= 78 && overlaysNear(px, QColor(qRed(px), qRed(px), qRed(px)), 3);
}

// The desktop's grey as it is, or nearly (the offered area's black at 0.05).
bool overlaysClear(QRgb px)
{
    return qRed(px) >= 112 && qRed(px) <= 136 && overlaysNear(px, QColor(qRed(px), qRed(px), qRed(px)), 3);
}

// A rectangle on the screen: the X server's idea of the window, not Qt's.
QRect overlaysRootRect(QWidget* w)
{
    const quintptr wid = w->window()->internalWinId();
    return QRect(ZvWindowHints::rootPosition(wid), ZvWindowHints::windowSize(wid));
}

// Polls the root picture until `ok` holds for it; the last picture stays in `img`.
bool overlaysScreenShows(QImage& img, const std::function<bool(const QImage&)>& ok, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    do {
        img = overlaysRootImage();
        if (!img.isNull() && ok(img))
            return true;
        QTest::qWait(100);
    } while (t.elapsed() < ms);
    return false;
}

QString num(int v)
{
    return QString::number(v);
}

// A real drag in small steps, with a pause for the events between them;
// `held` runs while the button is still down.
void overlaysDrag(QPoint from, QPoint to, const std::function<void()>& held = {})
{
    zvtest::xdotool({"mousemove", num(from.x()), num(from.y())}, 150);
    zvtest::xdotool({"mousedown", "1"}, 150);
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        zvtest::xdotool({"mousemove", num(p.x()), num(p.y())}, 40);
    }
    zvtest::pumpEvents(150);
    if (held)
        held();
    zvtest::xdotool({"mouseup", "1"}, 150);
}

void overlaysClickAt(QPoint p)
{
    zvtest::xdotool({"mousemove", num(p.x()), num(p.y())}, 150);
    zvtest::xdotool({"click", "1"}, 150);
}

QPoint centreOf(QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

// The middle of a widget where the X server shows it: with a reparenting
// manager on a loaded machine, Qt's idea of its window's place can lag or
// be off, and the pointer goes by the server's.
QPoint overlaysCentreOnScreen(QWidget* w)
{
    return overlaysRootRect(w).topLeft() + w->mapTo(w->window(), w->rect().center());
}

bool overlaysExposed(QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A bright pattern that changes every 4 pixels across and every line down.
QRgb overlaysPattern(QPoint p)
{
    return qRgb(128 + (p.x() / 4) % 128, 128 + p.y() % 128, 128 + (p.x() / 512 + p.y() / 128) % 2 * 100);
}

// A wallpaper of one colour, set as a desktop sets it (the root's background
// pixmap, named in _XROOTPMAP_ID), so captures and the compositor both see it.
class OverlaysWallpaper
{
public:
    // A colour, or (invalid) a pattern whose every pixel tells its place:
    // see overlaysPattern.
    explicit OverlaysWallpaper(const QColor& c)
    {
        m_d = QX11Info::display();
        if (!m_d)
            return;
        const Window root = DefaultRootWindow(m_d);
        const int side = c.isValid() ? 64 : 1024;
        m_pix = XCreatePixmap(m_d, root, unsigned(side), unsigned(side), unsigned(DefaultDepth(m_d, DefaultScreen(m_d))));
        GC gc = XCreateGC(m_d, m_pix, 0, nullptr);
        if (c.isValid()) {
            XSetForeground(m_d, gc, c.rgb() & 0xffffffu);
            XFillRectangle(m_d, m_pix, gc, 0, 0, 64, 64);
        } else {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; x += 4) {
                    XSetForeground(m_d, gc, overlaysPattern(QPoint(x, y)) & 0xffffffu);
                    XFillRectangle(m_d, m_pix, gc, x, y, 4, 1);
                }
            }
        }
        XFreeGC(m_d, gc);
        XSetWindowBackgroundPixmap(m_d, root, m_pix);
        XClearWindow(m_d, root);
        announce();
    }
    // Names the wallpaper (again) in the root's properties, as a desktop does
    // when it sets one: a compositor reads it from there.
    void announce()
    {
        if (!m_d || !m_pix)
            return;
        const Window root = DefaultRootWindow(m_d);
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
            const Atom a = XInternAtom(m_d, name, False);
            XChangeProperty(m_d, root, a, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&m_pix), 1);
        }
        XSync(m_d, False);
    }
    ~OverlaysWallpaper()
    {
        if (!m_d || !m_pix)
            return;
        const Window root = DefaultRootWindow(m_d);
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            XDeleteProperty(m_d, root, XInternAtom(m_d, name, False));
        XSetWindowBackground(m_d, root, kDesktop.rgb() & 0xffffffu);
        XClearWindow(m_d, root);
        XFreePixmap(m_d, m_pix);
        XSync(m_d, False);
    }

private:
    Display* m_d = nullptr;
    Pixmap m_pix = 0;
};

// A plain managed window of one colour that turns blue when clicked.
class ClickTarget : public QWidget
{
public:
    ClickTarget(const QRect& g, const QColor& c)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setColor(c);
        setAutoFillBackground(true);
        setGeometry(g);
    }
    void setColor(const QColor& c)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
        update();
    }
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ++clicks;
        setColor(QColor(0, 0, 255));
    }
};

class DesktopOverlays : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        for (const char* tool : {"xdotool", "xsetroot", "xcompmgr"})
            ZV_REQUIRE_PROGRAM(tool);
        TempHomeTest::SetUp();
        zvapp::setupIdentity();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080))
            << "the test display must be 1920x1080";
        if (zvtest::desktopComposited()) {
            ZV_WAIT_TRUE(ZvWindowShape::compositorActive());
        }
        zvtest::run("xsetroot", {"-solid", kDesktop.name()});
        m_wallpaper.reset(new OverlaysWallpaper(kDesktop));
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        m_settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        m_settings->q_general.bShowCount = false;
        m_settings->q_general.bOpenHistory = false;
        m_settings->q_general.bWarningHideToolbar = false;
        m_settings->q_general.bWarningExcludeFailed = false;
        m_settings->q_general.bWarningGameRecording = false;
        m_settings->q_outputpath.strVideoOPath = QDir::homePath() + "/out";
        m_settings->q_outputpath.strSnapshotOPath = QDir::homePath() + "/snaps";
        m_settings->q_record.posRec = QPoint(100, 100);
        m_settings->q_record.szRec = QSize(640, 480);
        zvtest::xdotool({"mousemove", "1900", "1060"}, 0);
    }
    void TearDown() override
    {
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        stopCompositor();
        m_wallpaper.reset();
        TempHomeTest::TearDown();
    }

    // The real program, recording an area with the countdown on and no
    // sound, over a desktop no part of which is dark, and its main window.
    // Skips or fails the test where that cannot be (check IsSkipped() and
    // HasFatalFailure() after).
    void startWithCountdown(zvprogram::Program& p, zvprogram::WinInfo* main)
    {
        ZV_REQUIRE_PULSE();
        ZV_REQUIRE_PROGRAM("xwininfo");
        if (!QFileInfo::exists(zvprogram::Program::program()))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        m_wallpaper.reset();
        m_wallpaper.reset(new OverlaysWallpaper(QColor()));
        p.writeSettings("<q_record.posRec>100,100</q_record.posRec><q_record.szRec>640,480,0,0</q_record.szRec>"
                        "<q_record.bSystemAudio>0</q_record.bSystemAudio><q_record.bMicAudio>0</q_record.bMicAudio>",
                        "<q_general.bShowCount>1</q_general.bShowCount><q_general.bHideToolBar>0</q_general.bHideToolBar>"
                        "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
        p.start();
        // A loaded machine starts the program slowly.
        *main = p.mainWindow(40000);
        ASSERT_FALSE(main->id.isEmpty()) << "the main window did not show";
    }

    // The compositor of the tests "WithCompositor": xcompmgr, started over
    // openbox, or the one xfwm4 brings itself; the desktop with xcompmgr
    // running runs the other tests. Skips the test elsewhere (check
    // IsSkipped() and HasFatalFailure() after).
    void useCompositor()
    {
        const QString wm = zvtest::windowManager();
        if (wm == QLatin1String("openbox"))
            ASSERT_NO_FATAL_FAILURE(startCompositor());
        else if (wm != QLatin1String("xfwm4cm"))
            GTEST_SKIP() << "the test starts its compositor over openbox, or takes xfwm4's; the desktop with xcompmgr "
                            "running runs the other tests";
    }
    void startCompositor()
    {
        m_compositor.reset(new QProcess);
        m_compositor->start("xcompmgr", QStringList());
        ASSERT_TRUE(m_compositor->waitForStarted(10000));
        ZV_WAIT_TRUE(ZvWindowShape::compositorActive());
    }
    void stopCompositor()
    {
        if (!m_compositor)
            return;
        m_compositor->terminate();
        if (!m_compositor->waitForFinished(10000))
            m_compositor->kill();
        m_compositor->waitForFinished(5000);
        m_compositor.reset();
        const bool gone = QTest::qWaitFor([] { return !ZvWindowShape::compositorActive(); }, 10000);
        EXPECT_TRUE(gone) << "the compositor did not stop";
    }

    void build(QPoint hostAt = QPoint(1000, 600))
    {
        m_host = new QWidget();
        m_host->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_host->resize(900, 284);
        m_host->move(hostAt);
        // Placed by the program, as the application's frame is.
        ZvWindowHints::floatAtOwnGeometry(m_host);
        m_widget = new QMainWgt(ProjectMode_Full, m_host);
        m_widget->setGeometry(8, 30, 884, 246);
        m_host->show();
        ZV_WAIT_TRUE(overlaysExposed(m_host));
        m_widget->OnScreenChanged(0, QGuiApplication::primaryScreen()->geometry());
        m_widget->ChangeRecordMode(RecordMode_Screen);
    }

    void regionPick();
    void screenshot();
    void liveDrawing();
    // What a picture of the screen shows where the program's own windows were.
    enum class OwnWindowsGone { Pictures, PicturesWithTheManagerHeld, PicturesWithTheCompositorBehind, Recording };
    void desktopWhereOwnWindowsWere(bool wallpaper, OwnWindowsGone what);

    QProjectSetting* m_settings = nullptr;
    QWidget* m_host = nullptr;
    QMainWgt* m_widget = nullptr;
    std::unique_ptr<QProcess> m_compositor;
    std::unique_ptr<OverlaysWallpaper> m_wallpaper;
};

// Screen mode, select area. While it runs the screen shows dimmed, the
// crosshair through the pointer and the window on offer clear; while dragging,
// the band clear and the rest dimmed. A drag picks the area; afterwards the
// screen is live again and clicks reach the windows. Return takes the offer;
// after Escape (the magnifier goes) the pick still shows and goes on.
void DesktopOverlays::regionPick()
{
    ClickTarget below(QRect(1300, 150, 300, 200), kMarker);
    below.show();
    ZV_WAIT_TRUE(overlaysExposed(&below));
    // A window of the desktop (with the manager's frame, floating on i3 too)
    // that the pick offers when the pointer is over it.
    QWidget offered;
    offered.setWindowTitle("offered");
    zvtest::fillWindow(offered, kDesktop);
    offered.setGeometry(1200, 600, 500, 300);
    ZvWindowHints::floatAtOwnGeometry(&offered);
    offered.show();
    ZV_WAIT_TRUE(overlaysExposed(&offered) && overlaysRootRect(&offered).size() == QSize(500, 300));
    const QRect o = overlaysRootRect(&offered);
    build(QPoint(100, 700));
    if (HasFatalFailure())
        return;

    m_widget->ShowPointAreaDlg();
    QZVColorPickerTool* magnifier = m_widget->areaMagnifier();
    ASSERT_NE(magnifier, nullptr);
    ZV_WAIT_TRUE(overlaysExposed(magnifier));

    // Hovering over the bare desktop: the crosshair, the whole monitor on offer.
    zvtest::xdotool({"mousemove", "900", "400"}, 150);
    QImage img;
    // Lines 3 pixels wide through the pointer, read away from it and from the
    // magnifier beside it.
    auto crosshairAt = [&](const QImage& i, QPoint p) {
        auto ink = [](QRgb c) { return overlaysNear(c, kCrosshair, 12); };
        const QRect across(p.x() > 960 ? p.x() - 500 : p.x() + 200, p.y() - 1, 300, 5);
        const QRect down(p.x() - 4, p.y() > 540 ? p.y() - 400 : p.y() + 200, 5, 200);
        return overlaysCount(i, across, ink) > 600 && overlaysCount(i, down, ink) > 400;
    };
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return crosshairAt(i, QPoint(900, 400)); }))
        << "no crosshair through the pointer: " << overlaysDescribe(img.pixel(600, 400)).toStdString();
    // Over the window: it is on offer, clear in its frame; the rest dimmed.
    const QPoint inside = o.center() + QPoint(-100, 80), above(o.center().x(), o.top() - 60);
    zvtest::xdotool({"mousemove", num(o.center().x()), num(o.center().y())}, 150);
    const bool offer = overlaysScreenShows(img, [&](const QImage& i) {
        return overlaysClear(i.pixel(inside)) && overlaysDimmed(i.pixel(600, 300)) && overlaysDimmed(i.pixel(above))
               && overlaysCount(i, QRect(o.left() - 25, o.center().y() - 50, 28, 100),
                                [](QRgb c) { return overlaysNear(c, kPickFrame, 40); }) > 200
               && crosshairAt(i, o.center());
    });
    EXPECT_TRUE(offer) << "offered window " << overlaysDescribe(img.pixel(inside)).toStdString() << ", outside "
                       << overlaysDescribe(img.pixel(600, 300)).toStdString() << ", above it "
                       << overlaysDescribe(img.pixel(above)).toStdString();

    // Dragging: the band clear, the rest dimmed, no crosshair.
    const QRect dragged(300, 250, 420, 310);
    bool band = false;
    overlaysDrag(dragged.topLeft(), dragged.topLeft() + QPoint(dragged.width(), dragged.height()), [&] {
        band = overlaysScreenShows(img, [&](const QImage& i) {
            return overlaysClear(i.pixel(500, 400)) && overlaysClear(i.pixel(320, 540)) && overlaysDimmed(i.pixel(200, 400))
                   && overlaysDimmed(i.pixel(1000, 300)) && overlaysDimmed(i.pixel(500, 600))
                   && overlaysCount(i, QRect(294, 350, 6, 100), [](QRgb c) { return overlaysNear(c, kPickFrame, 40); }) > 200
                   && overlaysCount(i, QRect(100, 558, 150, 5), [](QRgb c) { return overlaysNear(c, kCrosshair, 40); }) == 0;
        });
    });
    EXPECT_TRUE(band) << "band " << overlaysDescribe(img.pixel(500, 400)).toStdString() << ", outside "
                      << overlaysDescribe(img.pixel(200, 400)).toStdString() << ", band frame "
                      << overlaysDescribe(img.pixel(298, 400)).toStdString() << ", left of the pointer "
                      << overlaysDescribe(img.pixel(150, 560)).toStdString();

    ZV_WAIT_EQ(m_widget->recordCrop()->getRecordRect().size(), dragged.size());
    EXPECT_EQ(m_widget->recordCrop()->getRecordRect(), dragged);
    EXPECT_EQ(m_settings->q_record.szRec, dragged.size());
    EXPECT_EQ(magnifier->colorText(QColor()), "(420x310)") << "the label shows the final size";
    ZV_WAIT_TRUE(!magnifier->isVisible());

    // A click outside lands on the window below, and the screen shows it.
    overlaysClickAt(QPoint(1450, 250));
    ZV_WAIT_EQ(below.clicks, 1);
    EXPECT_TRUE(overlaysScreenShows(img, [](const QImage& i) {
        // Blue, dimmed when the record area's dimming shows around it.
        const QRgb p = i.pixel(1450, 250);
        return qBlue(p) > 150 && qRed(p) < 30 && qGreen(p) < 30;
    }))
        << "the screen is not live after the pick: " << overlaysDescribe(img.pixel(1450, 250)).toStdString();

    // Escape ends a pick with nothing picked: the crosshair goes, the main
    // window comes back, the area stays the one picked before and clicks
    // reach the windows again.
    m_widget->ShowPointAreaDlg();
    ZV_WAIT_TRUE(overlaysExposed(magnifier));
    ZV_WAIT_TRUE(!m_host->isVisible());
    zvtest::xdotool({"mousemove", "900", "400"}, 150);
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return crosshairAt(i, QPoint(900, 400)); }));
    zvtest::xdotool({"key", "Escape"}, 0);
    ZV_WAIT_TRUE(!magnifier->isVisible());
    ZV_WAIT_TRUE(overlaysExposed(m_host));
    ZV_WAIT_TRUE(ZvWindowHints::viewable(m_host->internalWinId()));
    zvtest::xdotool({"mousemove", "1000", "450"}, 150);
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return !crosshairAt(i, QPoint(1000, 450)); }))
        << "after Escape the pick still shows";
    EXPECT_EQ(m_widget->recordCrop()->getRecordRect(), dragged);
    EXPECT_EQ(QRect(m_settings->q_record.posRec, m_settings->q_record.szRec), dragged);
    overlaysClickAt(QPoint(1450, 300));
    ZV_WAIT_EQ(below.clicks, 2);
    EXPECT_EQ(m_widget->recordCrop()->getRecordRect(), dragged) << "a click after Escape picked an area";

    // Return takes what the pick offers: over the bare desktop, the monitor.
    m_widget->ShowPointAreaDlg();
    ZV_WAIT_TRUE(overlaysExposed(magnifier));
    zvtest::xdotool({"mousemove", "200", "400"}, 0);
    zvtest::xdotool({"mousemove", "210", "405"}, 150);
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return crosshairAt(i, QPoint(210, 405)); }));
    zvtest::xdotool({"key", "Return"}, 0);
    ZV_WAIT_EQ(m_widget->recordCrop()->getRecordRect(), QRect(0, 0, 1920, 1080));
    ZV_WAIT_TRUE(!magnifier->isVisible());
    overlaysClickAt(QPoint(1450, 300));
    ZV_WAIT_EQ(below.clicks, 3);

    // A right click takes the offer too: here the window under the pointer.
    m_widget->ShowPointAreaDlg();
    ZV_WAIT_TRUE(overlaysExposed(magnifier));
    zvtest::xdotool({"mousemove", num(o.center().x() - 10), num(o.center().y())}, 0);
    zvtest::xdotool({"mousemove", num(o.center().x()), num(o.center().y())}, 150);
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return crosshairAt(i, o.center()); }));
    zvtest::xdotool({"click", "3"}, 150);
    ZV_WAIT_EQ(m_widget->recordCrop()->getRecordRect(), o);
    ZV_WAIT_TRUE(!magnifier->isVisible());
    overlaysClickAt(QPoint(1450, 300));
    ZV_WAIT_EQ(below.clicks, 4);
}

// A screenshot with a red rectangle and a text drawn on it: both show while
// it is open, and outside the selection the desktop shows dimmed.
void DesktopOverlays::screenshot()
{
    ClickTarget marker(QRect(100, 100, 300, 200), kMarker);
    marker.show();
    ZV_WAIT_TRUE(overlaysExposed(&marker));
    build();
    if (HasFatalFailure())
        return;
    QTest::qWait(300);

    m_widget->OnBtnScreenShot();
    ZV_WAIT_TRUE(m_widget->screenShotDlg());
    QZVScreenShotDlg* dlg = m_widget->screenShotDlg();
    ZV_WAIT_TRUE(overlaysExposed(dlg));
    ZV_WAIT_TRUE(overlaysExposed(m_widget->shotMagnifier()));
    QTest::qWait(300);
    const QRect sel(600, 250, 700, 450);
    overlaysDrag(sel.topLeft(), sel.topLeft() + QPoint(sel.width(), sel.height()));
    ZV_WAIT_TRUE(dlg->toolBox()->isVisible() && dlg->selectRect().size() == sel.size());
    EXPECT_EQ(dlg->selectRect(), sel);
    QTest::qWait(300);

    // Outside the selection: the desktop and the marker, dimmed.
    QImage img;
    const QPoint onMarker(250, 200), onDesktop(300, 900), inside(sel.left() + 50, sel.bottom() - 30);
    const bool dimmed = overlaysScreenShows(img, [&](const QImage& i) {
        const QRgb m = i.pixel(onMarker), d = i.pixel(onDesktop);
        return qGreen(m) > 50 && qGreen(m) < 150 && qRed(m) < 20 && qBlue(m) < 20 && qRed(d) > 40 && qRed(d) < 100
               && overlaysNear(d, QColor(qRed(d), qRed(d), qRed(d)), 3);
    });
    EXPECT_TRUE(dimmed) << "marker " << overlaysDescribe(img.pixel(onMarker)).toStdString() << " desktop "
                        << overlaysDescribe(img.pixel(onDesktop)).toStdString();
    EXPECT_TRUE(overlaysNear(img.pixel(inside), kDesktop, 4)) << "inside the selection the desktop shows as it is: "
                                                              << overlaysDescribe(img.pixel(inside)).toStdString();

    // A red rectangle, shown while it is drawn and after.
    QScreenToolBox* box = dlg->toolBox();
    overlaysClickAt(centreOf(box->shapePicker()->button(QZVItemKind::Rect)));
    ZV_WAIT_TRUE(dlg->drawWidget()->drawScene()->drawEnable());
    const QRect rect(650, 300, 250, 150);
    QImage img2;
    bool whileDrawn = false;
    overlaysDrag(rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height()), [&] {
        whileDrawn = overlaysScreenShows(img2, [&](const QImage& i) {
            return overlaysCount(i, QRect(rect.left() - 4, rect.center().y() - 10, 9, 21), overlaysRed) > 20;
        });
    });
    EXPECT_TRUE(whileDrawn) << "the rectangle does not show while it is drawn";
    ZV_WAIT_EQ(dlg->drawWidget()->drawScene()->drawItemCount(), 1);
    const bool rectShown = overlaysScreenShows(img, [&](const QImage& i) {
        return overlaysCount(i, QRect(rect.left() - 4, rect.center().y() - 10, 9, 21), overlaysRed) > 20
               && overlaysCount(i, QRect(rect.center().x() - 10, rect.top() - 4, 21, 9), overlaysRed) > 20;
    });
    EXPECT_TRUE(rectShown) << "no red rectangle on the screen: "
                           << overlaysDescribe(img.pixel(rect.left(), rect.center().y())).toStdString();

    // The text "Hello".
    overlaysClickAt(centreOf(box->shapePicker()->button(QZVItemKind::Text)));
    const QPoint textAt(1000, 350);
    overlaysClickAt(textAt);
    zvtest::pumpEvents(300);
    zvtest::xdotool({"type", "--delay", "80", "Hello"}, 300);
    const QRect textArea(textAt.x() - 5, textAt.y() - 25, 150, 60);
    const bool textShown = overlaysScreenShows(img, [&](const QImage& i) {
        return overlaysCount(i, textArea, [](QRgb p) { return !overlaysNear(p, kDesktop, 30); }) > 40
               && overlaysCount(i, textArea, [](QRgb p) { return overlaysNear(p, kDesktop, 4); }) > 1000;
    });
    EXPECT_TRUE(textShown) << "no text on the screen";
    EXPECT_TRUE(dlg->isVisible());
}

// Live drawing while recording: the pen on the recording toolbar, a stroke
// in the recorded area, Escape, the pen again, then the toolbar's Stop button
// while drawing. The toolbar lies partly in the recorded area, which leaves it
// out: so does the picture recorded under the strokes. The stroke goes over a
// white window of another program (but on i3, which would lay that window over
// the whole screen).
void DesktopOverlays::liveDrawing()
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffmpeg");
    m_settings->q_record.bSystemAudio = false;
    m_settings->q_record.bMicAudio = false;
    ASSERT_TRUE(m_settings->q_general.bExcludeToolbar);
    const QString helper = zvtest::binDir() + "/zv_colorwin";
    QProcess white;
    const bool overWindow = !zvtest::onI3() && QFileInfo::exists(helper);
    if (overWindow) {
        white.start(helper, {"ZvWhite", "ffffff", "120", "220", "560", "160", "ZvWhite"});
        ASSERT_TRUE(white.waitForReadyRead(5000));
        const QString id = QString::fromLatin1(white.readLine().trimmed());
        QImage shown;
        EXPECT_TRUE(overlaysScreenShows(shown, [&](const QImage& i) {
            const QRect at = zvprogram::winInfo(id).geometry;
            return at.contains(QRect(300, 270, 200, 50)) && overlaysNear(i.pixel(400, 300), Qt::white, 4);
        })) << "the white window does not lie under the stroke";
    }
    build(QPoint(300, 400));
    if (HasFatalFailure())
        return;
    const QRect screen(0, 0, 1920, 1080);
    const QRect area(100, 100, 640, 480);
    m_widget->recordCrop()->setRecordRect(area.topLeft(), area.size());
    m_widget->recordDlgToArea(area);
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    QRecordingToolbarWgt* toolbar = m_widget->recordingToolbar();
    ZV_WAIT_TRUE(toolbar->isVisible() && overlaysExposed(toolbar->window()));
    QTest::qWait(500);

    auto* draw = toolbar->findChild<QZVBaseButton*>("m_btnDraw");
    auto* stop = toolbar->findChild<QZVBaseButton*>("m_btnStop");
    ASSERT_TRUE(draw && stop);
    overlaysClickAt(overlaysCentreOnScreen(draw));
    QScreenToolBoxDlg* tools = m_widget->screenToolBoxDlg();
    QDrawScreenDlg* drawing = m_widget->drawScreenDlg();
    ZV_WAIT_TRUE(overlaysExposed(tools) && overlaysExposed(drawing));
    // Whatever the window manager: the drawing window covers the screen (a
    // full-screen window where the manager stacks; a tiling one would hide
    // the other windows behind it), and the tool box and Stop lie on the screen.
    ZV_WAIT_TRUE(overlaysRootRect(drawing) == screen);
    EXPECT_EQ(ZvWindowHints::fullScreenState(drawing->internalWinId()), !zvtest::onI3());
    ZV_WAIT_TRUE(screen.contains(overlaysRootRect(tools)));
    const QRect stopOnScreen(overlaysRootRect(toolbar).topLeft() + stop->mapTo(toolbar->window(), QPoint(0, 0)),
                             stop->size());
    EXPECT_TRUE(screen.contains(stopOnScreen)) << "Stop at " << stopOnScreen.x() << "," << stopOnScreen.y();
    QTest::qWait(500);
    overlaysClickAt(overlaysCentreOnScreen(tools->drawToolBox()->shapePicker()->button(QZVItemKind::Path)));
    QZVScreenDrawScene* scene = m_widget->drawScreenWgt()->drawWidget()->drawScene();
    ZV_WAIT_TRUE(scene->drawEnable());

    const QPoint from(200, 300), to(600, 300);
    QImage img;
    const QRect band(300, 290, 200, 21);
    bool whileDrawn = false;
    overlaysDrag(from, to, [&] {
        whileDrawn = overlaysScreenShows(img, [&](const QImage& i) { return overlaysCount(i, band, overlaysRed) > 100; });
    });
    EXPECT_TRUE(whileDrawn) << "the stroke does not show while it is drawn";
    ZV_WAIT_EQ(scene->drawItemCount(), 1);
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return overlaysCount(i, band, overlaysRed) > 100; }))
        << "the stroke is not on the screen: " << overlaysDescribe(img.pixel(400, 300)).toStdString();

    // Escape leaves drawing mode as the pen button does.
    zvtest::xdotool({"key", "Escape"}, 0);
    ZV_WAIT_TRUE(!tools->isVisible() && !drawing->isVisible());
    EXPECT_FALSE(draw->isChecked());

    // Drawing again, for a while of the recording: then Stop, over the
    // drawing window.
    overlaysClickAt(overlaysCentreOnScreen(draw));
    ZV_WAIT_TRUE(overlaysExposed(tools) && overlaysExposed(drawing));
    const QString started = toolbar->m_labTime->text();
    QString seen = started;
    int ticks = 0;
    ZV_WAIT_TRUE([&] {
        if (toolbar->m_labTime->text() != seen) {
            seen = toolbar->m_labTime->text();
            ++ticks;
        }
        return ticks >= 2;
    }());
    overlaysClickAt(overlaysCentreOnScreen(stop));
    ZV_WAIT_EQ(m_widget->GetRecordState(), RecordState_Stopped);
    const QStringList files = QDir(m_settings->q_outputpath.strVideoOPath).entryList({"REC_*"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString file = m_settings->q_outputpath.strVideoOPath + "/" + files[0];
    const QString frame = QDir::homePath() + "/last.png";
    const zvtest::RunResult r =
        zvtest::run("ffmpeg", {"-v", "error", "-y", "-sseof", "-0.5", "-i", file, "-frames:v", "1", frame}, 30000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QImage recorded(frame);
    ASSERT_EQ(recorded.size(), area.size());
    const QRect inFile = band.translated(-area.topLeft());
    EXPECT_GT(overlaysCount(recorded, inFile, [](QRgb p) { return qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90; }),
              100)
        << "the stroke is not in the recording: " << overlaysDescribe(recorded.pixel(inFile.center())).toStdString();
    if (overWindow) {
        const QRect aboveStroke = QRect(300, 272, 200, 10).translated(-area.topLeft());
        EXPECT_GT(overlaysCount(recorded, aboveStroke, [](QRgb p) { return overlaysNear(p, Qt::white, 12); }),
                  aboveStroke.width() * aboveStroke.height() * 9 / 10)
            << "the window under the stroke is not in the recording: "
            << overlaysDescribe(recorded.pixel(aboveStroke.center())).toStdString();
    }
    white.kill();
    white.waitForFinished(5000);
    // Where the toolbar's window lies in the area, the recording shows the desktop.
    const QRect underToolbar = QRect(320, 420, 400, 140).translated(-area.topLeft());
    EXPECT_GT(overlaysCount(recorded, underToolbar, [](QRgb p) { return overlaysNear(p, kDesktop, 12); }),
              underToolbar.width() * underToolbar.height() * 9 / 10)
        << "the toolbar is in the recording: " << overlaysDescribe(recorded.pixel(underToolbar.center())).toStdString();
}

// Whether a client holds the keyboard: another one cannot take it then.
bool overlaysKeyboardHeld()
{
    Display* other = XOpenDisplay(nullptr);
    if (!other)
        return false;
    const int got = XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (got == GrabSuccess)
        XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
    return got != GrabSuccess;
}

// This program's windows that the X server shows now, by their Qt names.
QStringList overlaysOwnWindowsShown()
{
    QStringList out;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && ZvWindowHints::viewable(w->winId()))
            out << w->objectName();
    out.sort();
    return out;
}

// The screen's pixels in `on` (null when empty or off the screen).
QImage overlaysRootPixels(Display* d, const QRect& on)
{
    QImage out;
    XImage* img = on.isEmpty() ? nullptr
                               : XGetImage(d, DefaultRootWindow(d), on.x(), on.y(), unsigned(on.width()),
                                           unsigned(on.height()), AllPlanes, ZPixmap);
    if (!img)
        return out;
    out = QImage(on.size(), QImage::Format_RGB32);
    for (int row = 0; row < on.height(); ++row)
        for (int col = 0; col < on.width(); ++col)
            out.setPixel(col, row, 0xff000000u | QRgb(XGetPixel(img, col, row) & 0xffffffu));
    XDestroyImage(img);
    return out;
}

// What one window shows on the screen, read with the server held so that the
// window's state and its pixels belong to the same moment.
struct OverlaysWindowShot
{
    bool viewable = false;
    QRect rect;
    QImage pixels;
};

// Whether `w` is on the screen, and where (in root coordinates) when it is.
bool overlaysShownAt(Display* d, Window w, QRect* at)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return false;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    *at = QRect(x, y, a.width, a.height);
    return true;
}

OverlaysWindowShot overlaysWindowShot(Display* d, Window w)
{
    OverlaysWindowShot shot;
    XGrabServer(d);
    shot.viewable = overlaysShownAt(d, w, &shot.rect);
    if (shot.viewable)
        shot.pixels = overlaysRootPixels(d, shot.rect & QRect(0, 0, 1920, 1080));
    XUngrabServer(d);
    XFlush(d);
    return shot;
}

} // namespace

// The program itself: Record with the countdown on. The main window turns
// into the recording toolbar, which shows after the countdown. Whenever the
// window is on the screen in the toolbar's size, even in the moment it maps
// (the reads hold the server and keep the program waiting), the screen shows
// the toolbar's own dark strip there, or what lies beneath it before the
// first paint; never a piece of the desktop from another place.
TEST_F(DesktopOverlays, RecordingToolbarShowsItselfFromItsFirstFrame)
{
    // On that desktop a piece shown at another place is told apart.
    zvprogram::Program p;
    zvprogram::WinInfo main;
    startWithCountdown(p, &main);
    if (IsSkipped() || HasFatalFailure())
        return;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window frame = Window(main.id.toULongLong(nullptr, 0));

    zvprogram::clickRecord(main);
    // The toolbar's dark strip, or, before the program first paints it,
    // the desktop that lies there; nothing else.
    auto own = [](const QImage& i, QPoint at) {
        int toolbar = 0, desktop = 0;
        for (int y = 0; y < i.height(); ++y) {
            for (int x = 0; x < i.width(); ++x) {
                const QRgb c = i.pixel(x, y);
                toolbar += overlaysNear(c, QColor(24, 24, 24), 6) ? 1 : 0;
                desktop += overlaysNear(c, QColor(overlaysPattern(QPoint((at.x() + x) % 1024, (at.y() + y) % 1024))), 2) ? 1 : 0;
            }
        }
        const int all = i.width() * i.height();
        // i3 maps a 32-bit window in a frame of its own, black until the
        // program's first paint reaches it.
        const bool i3Frame = zvtest::onI3()
                             && overlaysCount(i, i.rect(), [](QRgb c) { return overlaysNear(c, Qt::black, 0); }) == all;
        return toolbar >= all * 8 / 10 || desktop >= all * 95 / 100 || i3Frame;
    };
    // The toolbar's strip with its buttons' pictures: light strokes on it.
    auto bare = [](const QImage& i) {
        const int strip = overlaysCount(i, i.rect(), [](QRgb c) { return overlaysNear(c, QColor(24, 24, 24), 6); });
        const int light = overlaysCount(i, i.rect(), [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; });
        return strip >= i.width() * i.height() * 8 / 10 && light < 20;
    };
    int withoutIcons = 0;
    int shown = 0, wrong = 0;
    QImage firstWrong;
    QRect wrongAt, lastAt;
    QElapsedTimer t;
    t.start();
    while (shown < 20 && t.elapsed() < 40000) {
        const OverlaysWindowShot shot = overlaysWindowShot(d, frame);
        if (!shot.viewable || shot.rect.size() != QSize(600, 44) || shot.pixels.isNull()) {
            // Until then the program has its countdown and start to run, and
            // reads held back to back would starve it on a busy machine.
            QThread::msleep(2);
            continue;
        }
        ++shown;
        lastAt = shot.rect;
        withoutIcons += bare(shot.pixels) ? 1 : 0;
        if (!own(shot.pixels, shot.rect.topLeft()) && wrong++ == 0) {
            firstWrong = shot.pixels;
            wrongAt = shot.rect;
        }
    }
    XCloseDisplay(d);
    ASSERT_GT(shown, 0) << "the recording toolbar did not show";
    // Where the program puts it on every manager: against the area's lower edge.
    EXPECT_TRUE(QRect(100, 578, 640, 14).contains(lastAt.topLeft()) && lastAt.right() < 760)
        << "the toolbar shows at " << lastAt.x() << "," << lastAt.y();
    // On i3 too, where the manager first places the window lower and to the
    // right and the program then moves it to its place.
    EXPECT_EQ(wrong, 0) << "the toolbar window at " << wrongAt.x() << "," << wrongAt.y()
                        << " showed something else than itself or the desktop there in " << wrong << " of " << shown
                        << " reads, e.g. " << overlaysDescribe(firstWrong.isNull() ? 0 : firstWrong.pixel(300, 22)).toStdString();
    EXPECT_EQ(withoutIcons, 0) << "the toolbar showed its strip without its buttons in " << withoutIcons << " of "
                               << shown << " reads";
    p.stop();
}

// The program itself: F6 with another window beside the main window (on i3
// a tiled one). The screenshot shows the screen as it was when the key was
// pressed, less the program's own windows: the other window at its place,
// dimmed until an area is picked.
TEST_F(DesktopOverlays, ScreenshotShowsTheScreenAsTheKeyFoundIt)
{
    if (zvtest::desktopComposited())
        GTEST_SKIP() << "with a compositor the program dims the screen around its area, which this test reads as it is";
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("xwininfo");
    if (!QFileInfo::exists(zvprogram::Program::program()))
        GTEST_SKIP() << "the program is not built";
    ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    QWidget other;
    other.setWindowTitle("other");
    zvtest::fillWindow(other, kMarker);
    other.setGeometry(1000, 200, 700, 500);
    other.show();
    ZV_WAIT_TRUE(overlaysExposed(&other));

    zvprogram::Program p;
    p.writeSettings("<q_record.posRec>100,100</q_record.posRec><q_record.szRec>640,480,0,0</q_record.szRec>"
                    "<q_record.bSystemAudio>0</q_record.bSystemAudio><q_record.bMicAudio>0</q_record.bMicAudio>",
                    "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
    p.start();
    // The main window, wherever and however large the manager shows it.
    zvprogram::WinInfo main;
    ASSERT_TRUE(zvprogram::waitFor([&] {
        const QList<zvprogram::WinInfo> shown = zvprogram::windowsNamed(zvprogram::kTitle);
        for (const zvprogram::WinInfo& w : shown) {
            if (w.viewable && w.geometry.height() > 100)
                main = w;
        }
        return !main.id.isEmpty();
    }, 40000)) << "the main window did not show";
    zvtest::xdotool({"mousemove", "1900", "1060"}, 0);
    // The program's own windows, which the screenshot leaves out: the main
    // window wherever it is, and the record area's frame with its centre
    // handle (over the other window when i3 tiles that across the screen).
    const QRect area(100, 100, 640, 480);
    auto own = [&](QPoint at, const QRect& mainAt) {
        const bool ring = area.adjusted(-6, -6, 6, 6).contains(at) && !area.adjusted(6, 6, -6, -6).contains(at);
        const QRect handle(area.center() - QPoint(24, 24), QSize(49, 49));
        return mainAt.adjusted(-4, -4, 4, 4).contains(at) || ring || handle.contains(at);
    };
    // The screen settled: the other window painted all over where the
    // manager put it, but where the program's windows lie. The main window's
    // place is read on both sides of the picture and must agree: a manager
    // may place it first, and the program then where it keeps it.
    const QRect otherOn = overlaysRootRect(&other);
    QImage before;
    auto settled = [&] {
        const zvprogram::WinInfo was = zvprogram::winInfo(main.id);
        before = overlaysRootImage();
        main = zvprogram::winInfo(main.id);
        if (before.isNull() || !main.viewable || main.geometry != was.geometry)
            return false;
        for (int y = otherOn.top() + 5; y < otherOn.bottom(); y += 10) {
            for (int x = otherOn.left() + 5; x < otherOn.right(); x += 10) {
                if (!own(QPoint(x, y), main.geometry) && !overlaysNear(before.pixel(x, y), kMarker, 4))
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 40000))
        << "the screen did not settle; the main window at " << main.geometry.x() << "," << main.geometry.y();

    zvtest::xdotool({"key", "F6"}, 0);
    // Read where neither the program's windows lay nor the pick's lines and
    // magnifier near the pointer lie: everywhere else the picture is the
    // screen as it was, under the pick's dimming.
    auto dimmed = [](QRgb c) { return qRgb(qRed(c) * 130 / 255, qGreen(c) * 130 / 255, qBlue(c) * 130 / 255); };
    QString firstOff;
    auto sameScreen = [&](const QImage& i) {
        int off = 0;
        firstOff.clear();
        for (int y = 5; y < 1080; y += 10) {
            for (int x = 5; x < 1920; x += 10) {
                const QPoint at(x, y);
                // The manager's frame of the other window may change with the focus.
                const bool frame = otherOn.adjusted(-8, -40, 8, 8).contains(at) && !otherOn.contains(at);
                if (own(at, main.geometry) || frame || x > 1500 || y > 840)
                    continue;
                if (!overlaysNear(i.pixel(at), QColor(dimmed(before.pixel(at))), 6) && off++ == 0)
                    firstOff = QString("at %1,%2: %3 for %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(overlaysDescribe(i.pixel(at)), overlaysDescribe(before.pixel(at)));
            }
        }
        return off == 0;
    };
    QImage during;
    EXPECT_TRUE(overlaysScreenShows(during, sameScreen))
        << "the screenshot is not the screen F6 found, " << firstOff.toStdString() << "; the program's log:\n"
        << zvtest::readLines(p.logFile()).filter(QRegularExpression("Hotkey|[Ss]creenshot|Error")).join('\n').toStdString();
    // Where the main window lay over the other window, the picture shows
    // the other window (dimmed), as it is once the main window is gone.
    const QRect overlap = main.geometry.adjusted(8, 8, -8, -8) & otherOn.adjusted(8, 8, -8, -8);
    QString firstHidden;
    auto otherWhereMainWas = [&](const QImage& i) {
        firstHidden.clear();
        for (int y = overlap.top(); y <= overlap.bottom(); y += 7) {
            for (int x = overlap.left(); x <= overlap.right(); x += 7) {
                const QPoint at(x, y);
                if (own(at, QRect()) || overlaysNear(i.pixel(at), QColor(dimmed(kMarker.rgb())), 6))
                    continue;
                firstHidden = QString("at %1,%2: %3").arg(x).arg(y).arg(overlaysDescribe(i.pixel(at)));
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(overlap.isEmpty() || overlaysScreenShows(during, otherWhereMainWas))
        << "where the main window lay over the other window " << firstHidden.toStdString();
    // The other window was left where it was.
    EXPECT_EQ(overlaysRootRect(&other), otherOn);
    p.stop();
}

// The desktop of one colour, set as `xsetroot -solid` sets it (no property
// names it) or as a wallpaper picture that _XROOTPMAP_ID names (feh,
// nitrogen). Where the main window stood, the region pick's and the
// screenshot's pictures show that desktop (dimmed), and where the recording
// toolbar lies, a full-screen recording shows it: never black. The colour
// expected is the one the screen shows where no window lies (a compositor
// that no property tells of a wallpaper shows a colour of its own).
void DesktopOverlays::desktopWhereOwnWindowsWere(bool wallpaper, OwnWindowsGone what)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffmpeg");
    const QColor solid(60, 110, 170), paper(170, 120, 50);
    m_wallpaper.reset();
    zvtest::run("xsetroot", {"-solid", solid.name()});
    if (wallpaper)
        m_wallpaper.reset(new OverlaysWallpaper(paper));
    m_settings->q_record.bSystemAudio = false;
    m_settings->q_record.bMicAudio = false;
    zvtest::xdotool({"mousemove", "300", "300"}, 0);
    QImage img;
    // A busy compositor may miss one of the property's changes in a row:
    // named again until it shows the wallpaper.
    QElapsedTimer named;
    named.start();
    ASSERT_TRUE(overlaysScreenShows(img, [&](const QImage& i) {
        if (m_wallpaper && named.elapsed() > 2000) {
            m_wallpaper->announce();
            named.restart();
        }
        return overlaysNear(i.pixel(60, 1040), wallpaper ? paper : solid, 4)
               || (ZvWindowShape::compositorActive() && !wallpaper);
    })) << "the desktop shows " << overlaysDescribe(img.pixel(60, 1040)).toStdString();
    const QColor desktop(img.pixel(60, 1040));
    build(QPoint(1000, 600));
    if (HasFatalFailure())
        return;
    const QRect mainAt = overlaysRootRect(m_host);
    // Inside where the main window stood, away from the pointer and the magnifier.
    const QList<QPoint> inside = {mainAt.topLeft() + QPoint(40, 40), mainAt.center(),
                                  mainAt.bottomRight() - QPoint(40, 40)};
    const QColor dimmed(desktop.red() * 130 / 255, desktop.green() * 130 / 255, desktop.blue() * 130 / 255);
    auto showsDimmedDesktop = [&](const QImage& i) {
        for (const QPoint& at : inside)
            if (!overlaysNear(i.pixel(at), dimmed, 8))
                return false;
        return true;
    };
    auto describe = [&](const QImage& i) {
        QString out;
        for (const QPoint& at : inside)
            out += overlaysDescribe(i.pixel(at)) + " ";
        return (out + "for " + overlaysDescribe(dimmed.rgb())).toStdString();
    };

    if (what != OwnWindowsGone::Recording) {
        // The region pick, a band begun and left with Escape: nothing picked.
        const QRect areaBefore = m_widget->recordCrop()->getRecordRect();
        QZVColorPickerTool* magnifier = m_widget->areaMagnifier();
        // A starved window manager, held still while the pick starts: the main
        // window's frame stays on the screen longer than the pick waits.
        std::unique_ptr<zvtest::HeldWindowManager> manager;
        if (what == OwnWindowsGone::PicturesWithTheManagerHeld) {
            manager.reset(new zvtest::HeldWindowManager);
            if (!manager->held())
                GTEST_SKIP() << "no window manager found for this display";
        }
        m_widget->ShowPointAreaDlg();
        ZV_WAIT_TRUE(overlaysExposed(magnifier));
        const bool pickShows = overlaysScreenShows(img, showsDimmedDesktop);
        manager.reset();
        EXPECT_TRUE(pickShows) << "the pick shows where the main window stood: " << describe(img);
        zvtest::xdotool({"mousedown", "1"}, 150);
        for (int i = 1; i <= 4; ++i)
            zvtest::xdotool({"mousemove", num(300 + 30 * i), num(300 + 20 * i)}, 40);
        ZV_WAIT_EQ(magnifier->colorText(QColor()), QString("(120x80)"));
        zvtest::xdotool({"key", "Escape"}, 0);
        zvtest::xdotool({"mouseup", "1"}, 150);
        ZV_WAIT_TRUE(overlaysExposed(m_host) && !magnifier->isVisible());
        EXPECT_EQ(m_widget->recordCrop()->getRecordRect(), areaBefore);

        // The screenshot's picture, with the main window back where it stood,
        // and the whole screen as the record area: nothing of the program's
        // own dims the screen around an area (the test's frame does not take
        // the area's windows away with the main window, as the program's does).
        m_widget->recordCrop()->setRecordRect(QPoint(0, 0), QSize(1920, 1080));
        m_widget->recordDlgToArea(QRect(0, 0, 1920, 1080));
        // As a user would: once the screen shows the area as it now is. The
        // program repaints its windows from its event loop, a compositor shows
        // them later still: the screen away from the main window (which meters
        // may change) reads the same twice in a row and undimmed.
        QImage before;
        EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) {
            const QImage left = i.copy(0, 0, mainAt.left(), i.height());
            const bool still = left == before;
            before = left;
            return still && overlaysNear(i.pixel(60, 1040), desktop, 8);
        })) << "the desktop stays " << overlaysDescribe(img.pixel(60, 1040)).toStdString();
        // A compositor that is behind still shows the main window after the
        // manager took its frame away: held still from before the button to a
        // moment after it, then let go.
        std::thread release;
        if (what == OwnWindowsGone::PicturesWithTheCompositorBehind) {
            ASSERT_TRUE(m_compositor);
            const pid_t pid = pid_t(m_compositor->processId());
            const bool stopped = zvtest::stopProcess(pid);
            if (!stopped)
                ::kill(pid, SIGCONT);
            ASSERT_TRUE(stopped) << "the compositor did not stop";
            release = std::thread([pid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                ::kill(pid, SIGCONT);
            });
        }
        m_widget->OnBtnScreenShot();
        if (release.joinable())
            release.join();
        ZV_WAIT_TRUE(m_widget->screenShotDlg() && overlaysExposed(m_widget->screenShotDlg()));
        EXPECT_TRUE(overlaysScreenShows(img, showsDimmedDesktop)) << "the screenshot shows where the main window stood: "
                                                                  << describe(img);
        // Its size label tells nothing of the band of before: no rectangle before
        // the pointer moves, or what lies under it (the bare desktop: the monitor).
        ZV_WAIT_TRUE(overlaysExposed(m_widget->shotMagnifier()));
        const QString label = m_widget->shotMagnifier()->colorText(QColor());
        EXPECT_TRUE(label == "(0x0)" || label == "(1920x1080)") << label.toStdString();
        return;
    }

    // A full-screen recording with the toolbar, which it leaves out.
    const QRect screen(0, 0, 1920, 1080);
    m_widget->recordCrop()->setRecordRect(screen.topLeft(), screen.size());
    m_widget->recordDlgToArea(screen);
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    QRecordingToolbarWgt* toolbar = m_widget->recordingToolbar();
    ZV_WAIT_TRUE(toolbar->isVisible() && overlaysExposed(toolbar->window()));
    const QString started = toolbar->m_labTime->text();
    ZV_WAIT_TRUE(toolbar->m_labTime->text() != started);
    const QRect toolbarAt = overlaysRootRect(toolbar);
    auto* stop = toolbar->findChild<QZVBaseButton*>("m_btnStop");
    ASSERT_TRUE(stop);
    overlaysClickAt(overlaysCentreOnScreen(stop));
    ZV_WAIT_EQ(m_widget->GetRecordState(), RecordState_Stopped);
    const QStringList files = QDir(m_settings->q_outputpath.strVideoOPath).entryList({"REC_*"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString frame = QDir::homePath() + "/last.png";
    const zvtest::RunResult r = zvtest::run(
        "ffmpeg", {"-v", "error", "-y", "-sseof", "-0.5", "-i", m_settings->q_outputpath.strVideoOPath + "/" + files[0],
                   "-frames:v", "1", frame},
        30000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QImage recorded(frame);
    ASSERT_EQ(recorded.size(), screen.size());
    const QRect underToolbar = toolbarAt.adjusted(6, 6, -6, -6) & screen;
    EXPECT_GT(overlaysCount(recorded, underToolbar, [&](QRgb p) { return overlaysNear(p, desktop, 12); }),
              underToolbar.width() * underToolbar.height() * 9 / 10)
        << "where the toolbar lay at " << toolbarAt.x() << "," << toolbarAt.y() << " the recording shows "
        << overlaysDescribe(recorded.pixel(underToolbar.center())).toStdString() << " for "
        << overlaysDescribe(desktop.rgb()).toStdString();
}

TEST_F(DesktopOverlays, PlainDesktopWhereOwnWindowsWere)
{
    desktopWhereOwnWindowsWere(false, OwnWindowsGone::Pictures);
}

TEST_F(DesktopOverlays, WallpaperWhereOwnWindowsWere)
{
    desktopWhereOwnWindowsWere(true, OwnWindowsGone::Pictures);
}

TEST_F(DesktopOverlays, DesktopWhereOwnWindowsWereUnderAStarvedWindowManager)
{
    if (zvtest::windowManager() == QLatin1String("xfwm4cm"))
        GTEST_SKIP() << "the window manager draws the screen too: held still, it shows nothing new";
    desktopWhereOwnWindowsWere(false, OwnWindowsGone::PicturesWithTheManagerHeld);
}

TEST_F(DesktopOverlays, DesktopWhereOwnWindowsWereUnderACompositorBehind)
{
    if (zvtest::windowManager() != QLatin1String("openbox"))
        GTEST_SKIP() << "the test holds a compositor of its own, started over openbox";
    ASSERT_NO_FATAL_FAILURE(startCompositor());
    desktopWhereOwnWindowsWere(false, OwnWindowsGone::PicturesWithTheCompositorBehind);
}

// Escape in the screenshot's pick, once over a window on offer and once in
// the middle of a drag: each time the screenshot ends as if never begun. The
// screen reads as before (away from the main window, and from the frames and
// shadows of the windows, which follow the focus), the main window is back
// where it stood, the program shows no other window than before, the next
// screenshot starts, and clicks reach the windows again.
TEST_F(DesktopOverlays, EscapeInTheScreenshotPickLeavesTheScreenAsItWas)
{
    ClickTarget below(QRect(1300, 150, 300, 200), kMarker);
    below.show();
    ZV_WAIT_TRUE(overlaysExposed(&below));
    QWidget offered;
    offered.setWindowTitle("offered");
    zvtest::fillWindow(offered, QColor(90, 60, 160));
    offered.setGeometry(1200, 600, 500, 300);
    ZvWindowHints::floatAtOwnGeometry(&offered);
    offered.show();
    ZV_WAIT_TRUE(overlaysExposed(&offered) && overlaysRootRect(&offered).size() == QSize(500, 300));
    const QRect o = overlaysRootRect(&offered);
    build(QPoint(150, 650));
    if (HasFatalFailure())
        return;
    // The whole screen as the record area: nothing of the program's own dims
    // the screen around an area (a compositor shows that a while after it maps).
    m_widget->recordCrop()->setRecordRect(QPoint(0, 0), QSize(1920, 1080));
    m_widget->recordDlgToArea(QRect(0, 0, 1920, 1080));
    m_host->activateWindow();
    ZV_WAIT_TRUE(m_host->isActiveWindow());
    const QRect mainAt = overlaysRootRect(m_host);
    // Compared: the screen but the main window, the frames and shadows of the
    // windows (they follow the focus) and the record area's frame and handle.
    const QRect screen(0, 0, 1920, 1080);
    const QRegion compared = QRegion(screen.adjusted(10, 10, -10, -10)) - QRegion(mainAt.adjusted(-40, -60, 40, 40))
                             - (QRegion(o.adjusted(-40, -60, 40, 40)) - QRegion(o.adjusted(4, 4, -4, -4)))
                             - QRegion(QRect(screen.center() - QPoint(40, 40), QSize(81, 81)));
    QString firstOff;
    auto sameAs = [&](const QImage& now, const QImage& was) {
        for (const QRect& r : compared) {
            for (int y = r.top(); y <= r.bottom(); y += 3) {
                for (int x = r.left(); x <= r.right(); x += 3) {
                    if (overlaysNear(now.pixel(x, y), QColor(was.pixel(x, y)), 4))
                        continue;
                    firstOff = QString("at %1,%2: %3 for %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(overlaysDescribe(now.pixel(x, y)), overlaysDescribe(was.pixel(x, y)));
                    return false;
                }
            }
        }
        return true;
    };
    // The screen settled: the same three times in a row.
    QImage before, img;
    int still = 0;
    ASSERT_TRUE(overlaysScreenShows(img, [&](const QImage& i) {
        still = !before.isNull() && sameAs(i, before) ? still + 1 : 0;
        before = i;
        return still >= 2;
    })) << firstOff.toStdString();
    const QStringList shownBefore = overlaysOwnWindowsShown();
    QZVColorPickerTool* magnifier = m_widget->shotMagnifier();
    ASSERT_NE(magnifier, nullptr);

    for (const bool dragging : {false, true}) {
        SCOPED_TRACE(dragging ? "Escape while dragging" : "Escape over a window on offer");
        m_widget->OnBtnScreenShot();
        ZV_WAIT_TRUE(m_widget->screenShotDlg() && overlaysExposed(magnifier));
        ZV_WAIT_TRUE(overlaysKeyboardHeld());
        if (dragging) {
            zvtest::xdotool({"mousemove", "300", "250"}, 150);
            zvtest::xdotool({"mousedown", "1"}, 150);
            for (int i = 1; i <= 4; ++i)
                zvtest::xdotool({"mousemove", num(300 + 30 * i), num(250 + 20 * i)}, 40);
            ZV_WAIT_EQ(magnifier->colorText(QColor()), QString("(120x80)"));
        } else {
            zvtest::xdotool({"mousemove", num(o.center().x() - 10), num(o.center().y())}, 0);
            zvtest::xdotool({"mousemove", num(o.center().x()), num(o.center().y())}, 150);
            ZV_WAIT_TRUE(magnifier->colorText(QColor()) != "(0x0)");
        }
        zvtest::xdotool({"key", "Escape"}, 0);
        if (dragging)
            zvtest::xdotool({"mouseup", "1"}, 150);
        ZV_WAIT_TRUE(overlaysExposed(m_host) && ZvWindowHints::viewable(m_host->internalWinId()));
        ZV_WAIT_EQ(overlaysRootRect(m_host), mainAt);
        ZV_WAIT_EQ(overlaysOwnWindowsShown(), shownBefore);
        EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) { return sameAs(i, before); }))
            << "the screen is not as before the screenshot " << firstOff.toStdString();
        EXPECT_EQ(m_widget->screenShotDlg(), nullptr);
        EXPECT_TRUE(m_widget->isScreenShotReady());
        EXPECT_FALSE(magnifier->isPicking());
        EXPECT_FALSE(overlaysKeyboardHeld()) << "the pick still holds the keyboard";
        zvtest::xdotool({"mousemove", "1900", "1060"}, 0);
    }
    overlaysClickAt(QPoint(1450, 250));
    ZV_WAIT_EQ(below.clicks, 1);
}

// F6 while the compositor stands still: the picture waits for the screen
// drawn again where the main window stood, and meanwhile the program's event
// loop runs on (a timer of its own keeps firing); let go, the compositor draws
// and the picture shows the desktop where the main window was.
TEST_F(DesktopOverlays, ScreenshotWaitingForTheScreenLeavesTheInterfaceRunning)
{
    if (zvtest::windowManager() != QLatin1String("openbox"))
        GTEST_SKIP() << "the test holds a compositor of its own, started over openbox";
    ASSERT_NO_FATAL_FAILURE(startCompositor());
    build(QPoint(1000, 600));
    if (HasFatalFailure())
        return;
    const QRect mainAt = overlaysRootRect(m_host);
    QImage img;
    // Composited on the screen before it goes.
    ASSERT_TRUE(overlaysScreenShows(
        img, [&](const QImage& i) { return !overlaysNear(i.pixel(mainAt.center()), kDesktop, 8); }));
    const pid_t pid = pid_t(m_compositor->processId());
    struct LetGo
    {
        pid_t pid;
        ~LetGo() { ::kill(pid, SIGCONT); }
    } letGo{pid};
    ASSERT_TRUE(zvtest::stopProcess(pid)) << "the compositor did not stop";
    // Ticks of the program's own timer while the screenshot waits; after a
    // few the compositor goes on.
    int ticksWhileWaiting = 0;
    QTimer ui;
    ui.setInterval(10);
    QObject::connect(&ui, &QTimer::timeout, [&] {
        if (m_widget->screenShotDlg() || m_widget->isScreenShotReady())
            return;
        if (++ticksWhileWaiting == 3)
            ::kill(pid, SIGCONT);
    });
    ui.start();
    m_widget->OnBtnScreenShot();
    EXPECT_EQ(m_widget->screenShotDlg(), nullptr) << "the screenshot held the event loop until its picture was taken";
    ZV_WAIT_TRUE(m_widget->screenShotDlg() && overlaysExposed(m_widget->screenShotDlg()));
    ui.stop();
    EXPECT_GE(ticksWhileWaiting, 3);
    // Inside where the main window stood, away from the pointer: the desktop, dimmed.
    const QColor dimmed(kDesktop.red() * 130 / 255, kDesktop.green() * 130 / 255, kDesktop.blue() * 130 / 255);
    const QList<QPoint> inside = {mainAt.topLeft() + QPoint(40, 40), mainAt.center(),
                                  mainAt.bottomRight() - QPoint(40, 40)};
    EXPECT_TRUE(overlaysScreenShows(img, [&](const QImage& i) {
        for (const QPoint& at : inside)
            if (!overlaysNear(i.pixel(at), dimmed, 8))
                return false;
        return true;
    })) << "where the main window stood: " << overlaysDescribe(img.pixel(mainAt.center())).toStdString();
}

TEST_F(DesktopOverlays, PlainDesktopUnderTheRecordingToolbar)
{
    desktopWhereOwnWindowsWere(false, OwnWindowsGone::Recording);
}

TEST_F(DesktopOverlays, WallpaperUnderTheRecordingToolbar)
{
    desktopWhereOwnWindowsWere(true, OwnWindowsGone::Recording);
}

// A recording of the whole screen, its toolbar left out (and, with a
// compositor, the record-area frame over everything): a window of another
// program that changes all the time shows its changes in the file, beneath the
// toolbar as elsewhere. It takes the next of its colours every 150 ms; the
// file's pictures are read five times a second. How many pictures a second the
// recording takes is no matter here (composing the screen from the windows'
// contents is slow on a loaded machine), only that they follow the window.
TEST_F(DesktopOverlays, ChangingWindowShowsItsChangesInTheRecording)
{
    ZV_REQUIRE_PULSE();
    ZV_REQUIRE_PROGRAM("ffmpeg");
    ZV_REQUIRE_PROGRAM("xwininfo");
    const QString helper = zvtest::binDir() + "/zv_colorwin";
    if (!QFileInfo::exists(helper))
        GTEST_SKIP() << "helper window program not built";
    m_settings->q_record.bSystemAudio = false;
    m_settings->q_record.bMicAudio = false;
    ASSERT_TRUE(m_settings->q_general.bExcludeToolbar);
    const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0),
                                   QColor(255, 0, 255)};
    QStringList names;
    for (const QColor& c : colours)
        names << c.name().mid(1);
    QProcess changing;
    changing.start(helper, {"ZvChanging", names.join(','), "600", "400", "1200", "600", "ZvChanging"});
    ASSERT_TRUE(changing.waitForReadyRead(5000));
    const QString changingId = QString::fromLatin1(changing.readLine().trimmed());
    // Which of the colours a pixel shows; -1 for none of them.
    const auto colourAt = [&](const QImage& img, QPoint at) {
        for (int i = 0; i < colours.size(); ++i)
            if (overlaysNear(img.pixel(at), colours[i], 60))
                return i;
        return -1;
    };
    QImage img;
    ZV_WAIT_TRUE(zvprogram::winInfo(changingId).viewable);
    ASSERT_TRUE(overlaysScreenShows(img, [&](const QImage& i) {
        return colourAt(i, zvprogram::winInfo(changingId).geometry.center()) >= 0;
    }));
    build(QPoint(1000, 600));
    if (HasFatalFailure())
        return;

    const QRect screen(0, 0, 1920, 1080);
    m_widget->recordCrop()->setRecordRect(screen.topLeft(), screen.size());
    m_widget->recordDlgToArea(screen);
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    QRecordingToolbarWgt* toolbar = m_widget->recordingToolbar();
    ZV_WAIT_TRUE(toolbar->isVisible() && overlaysExposed(toolbar->window()));
    auto* stop = toolbar->findChild<QZVBaseButton*>("m_btnStop");
    ASSERT_TRUE(stop);
    const QString started = toolbar->m_labTime->text();
    QString seen = started;
    int ticks = 0;
    ZV_WAIT_TRUE([&] {
        if (toolbar->m_labTime->text() != seen) {
            seen = toolbar->m_labTime->text();
            ++ticks;
        }
        return ticks >= 5;
    }());
    const QRect toolbarAt = overlaysRootRect(toolbar);
    const QRect window = zvprogram::winInfo(changingId).geometry;
    const QPoint stopAt = overlaysCentreOnScreen(stop);
    overlaysClickAt(stopAt);
    ZV_WAIT_EQ(m_widget->GetRecordState(), RecordState_Stopped);

    // Beneath the toolbar, away from Stop (the pointer shows there at the
    // end), and in the window away from the toolbar.
    QList<QPoint> points;
    const QRect under = toolbarAt.adjusted(8, 8, -8, -8) & window.adjusted(8, 8, -8, -8);
    for (int i = 0; i < 5; ++i) {
        const QPoint at(under.left() + under.width() * i / 4, under.center().y());
        if (under.contains(at) && (at - stopAt).manhattanLength() > 60)
            points << at;
    }
    ASSERT_FALSE(points.isEmpty()) << "the toolbar at " << toolbarAt.x() << "," << toolbarAt.y() << " "
                                   << toolbarAt.width() << "x" << toolbarAt.height() << " does not lie over the window at "
                                   << window.x() << "," << window.y();
    for (const QPoint& at : {window.topLeft() + QPoint(60, 60), window.bottomLeft() + QPoint(60, -60)})
        if (!toolbarAt.adjusted(-40, -40, 40, 40).contains(at))
            points << at;

    const QStringList files = QDir(m_settings->q_outputpath.strVideoOPath).entryList({"REC_*"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString frames = QDir::homePath() + "/frames";
    ASSERT_TRUE(QDir().mkpath(frames));
    const zvtest::RunResult r =
        zvtest::run("ffmpeg", {"-v", "error", "-i", m_settings->q_outputpath.strVideoOPath + "/" + files[0], "-vf", "fps=5",
                               frames + "/f%03d.png"},
                    60000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList pictures = QDir(frames).entryList({"f*.png"}, QDir::Files, QDir::Name);
    ASSERT_GE(pictures.size(), 20) << "a recording of four seconds or more";
    QVector<QVector<int>> shown(points.size());
    for (const QString& name : pictures) {
        const QImage picture(frames + "/" + name);
        ASSERT_EQ(picture.size(), screen.size());
        for (int i = 0; i < points.size(); ++i)
            shown[i] << colourAt(picture, points[i]);
    }
    for (int i = 0; i < points.size(); ++i) {
        int changes = 0, known = 0;
        QString seq;
        for (int k = 0; k < shown[i].size(); ++k) {
            known += shown[i][k] >= 0;
            changes += k > 0 && shown[i][k] >= 0 && shown[i][k - 1] >= 0 && shown[i][k] != shown[i][k - 1];
            seq += shown[i][k] < 0 ? QString("-") : QString::number(shown[i][k]);
        }
        const std::string where = QString("at %1,%2%3: %4")
                                      .arg(points[i].x())
                                      .arg(points[i].y())
                                      .arg(toolbarAt.contains(points[i]) ? " beneath the toolbar" : "")
                                      .arg(seq)
                                      .toStdString();
        EXPECT_GE(known, shown[i].size() - 2) << where;
        EXPECT_GE(changes, 2) << where;
    }
    changing.kill();
    changing.waitForFinished(5000);
}

// The main window, moved by the user through the window manager (as xdotool
// moves it), comes back there after the History window closes, not where it
// first opened.
TEST_F(DesktopOverlays, MainWindowComesBackWhereTheUserMovedIt)
{
    build(QPoint(100, 100));
    if (HasFatalFailure())
        return;
    const QPoint moved(700, 500);
    ASSERT_TRUE(zvtest::xdotool({"windowmove", QString::number(m_host->internalWinId()), num(moved.x()), num(moved.y())}));
    ZV_WAIT_TRUE(overlaysRootRect(m_host).topLeft() == moved && m_host->pos() == moved);
    bool historyShown = false;
    zvtest::answerNextModal<QHistoryDlgEx>([&](QHistoryDlgEx* dlg) {
        historyShown = true;
        dlg->reject();
    });
    m_widget->OnHistoryDlg();
    EXPECT_TRUE(historyShown);
    ZV_WAIT_TRUE(overlaysExposed(m_host));
    // Given time to go elsewhere, it stays.
    QTest::qWait(500);
    EXPECT_EQ(overlaysRootRect(m_host).topLeft(), moved);
}

TEST_F(DesktopOverlays, RegionPickWithoutCompositor)
{
    if (zvtest::desktopComposited())
        GTEST_SKIP() << "this desktop runs a compositor";
    ASSERT_FALSE(ZvWindowShape::compositorActive());
    regionPick();
}

TEST_F(DesktopOverlays, ScreenshotWithoutCompositor)
{
    if (zvtest::desktopComposited())
        GTEST_SKIP() << "this desktop runs a compositor";
    ASSERT_FALSE(ZvWindowShape::compositorActive());
    screenshot();
}

TEST_F(DesktopOverlays, LiveDrawingWithoutCompositor)
{
    if (zvtest::desktopComposited())
        GTEST_SKIP() << "this desktop runs a compositor";
    ASSERT_FALSE(ZvWindowShape::compositorActive());
    liveDrawing();
}

TEST_F(DesktopOverlays, RegionPickWithCompositor)
{
    useCompositor();
    if (IsSkipped() || HasFatalFailure())
        return;
    regionPick();
}

TEST_F(DesktopOverlays, ScreenshotWithCompositor)
{
    useCompositor();
    if (IsSkipped() || HasFatalFailure())
        return;
    screenshot();
}

TEST_F(DesktopOverlays, LiveDrawingWithCompositor)
{
    useCompositor();
    if (IsSkipped() || HasFatalFailure())
        return;
    liveDrawing();
}

namespace {

// The countdown's window as the screen has it: the top-level window (the
// manager's frame, or the window itself) of one of the countdown's two sizes.
Window countdownTopLevel(Display* d)
{
    auto countdownSized = [](const XWindowAttributes& a) {
        return a.map_state == IsViewable
               && ((a.width == 345 && a.height == 308) || (a.width == 346 && a.height == 309));
    };
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootOut, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (countdownSized(a)) {
            found = children[i];
            break;
        }
        // A frame with a border around the window.
        Window r2 = 0, p2 = 0, *inner = nullptr;
        unsigned m = 0;
        if (!XQueryTree(d, children[i], &r2, &p2, &inner, &m))
            continue;
        for (unsigned j = 0; j < m && !found; ++j) {
            XWindowAttributes b;
            if (XGetWindowAttributes(d, inner[j], &b) && countdownSized(b))
                found = children[i];
        }
        if (inner)
            XFree(inner);
    }
    if (children)
        XFree(children);
    return found;
}

// One read of the countdown's area with the server held, and whether the
// countdown and the main window (the recording toolbar by then) were on the
// screen in that moment.
struct CountdownRead
{
    bool countdownShown = false;
    bool toolbarShown = false;
    QRect countdownAt;
    QImage pixels;
};

CountdownRead countdownRead(Display* d, Window countdown, Window toolbar, const QRect& area)
{
    CountdownRead read;
    XGrabServer(d);
    read.countdownShown = overlaysShownAt(d, countdown, &read.countdownAt);
    QRect toolbarAt;
    read.toolbarShown = overlaysShownAt(d, toolbar, &toolbarAt);
    const QRect on = (read.countdownShown ? read.countdownAt : area) & QRect(0, 0, 1920, 1080);
    read.pixels = overlaysRootPixels(d, on);
    XUngrabServer(d);
    XFlush(d);
    return read;
}

} // namespace

// The program itself: Record with the countdown on, over a desktop no part
// of which is dark. From the countdown's show until the recording toolbar
// shows, its area on the screen (read with the server held, so the program
// waits between two reads) shows the countdown's own dark boxes and white
// digit, or the desktop beneath: never black, as a window manager's frame of
// a translucent window shows where the window itself is gone.
TEST_F(DesktopOverlays, CountdownLeavesNoBlackOnTheScreen)
{
    zvprogram::Program p;
    zvprogram::WinInfo main;
    startWithCountdown(p, &main);
    if (IsSkipped() || HasFatalFailure())
        return;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window toolbar = Window(main.id.toULongLong(nullptr, 0));

    // Clicked where the server has the main window now, and again while it
    // still shows without a countdown: on a loaded machine a tiling manager
    // may move it after it first showed at its size.
    Window countdown = 0;
    zvprogram::WinInfo at = main;
    QElapsedTimer t;
    t.start();
    while (!countdown && t.elapsed() < 40000) {
        at = zvprogram::winInfo(main.id);
        if (at.viewable && at.geometry.size() == QSize(900, 284))
            zvprogram::clickRecord(at);
        QElapsedTimer wait;
        wait.start();
        while (!countdown && wait.elapsed() < 8000) {
            countdown = countdownTopLevel(d);
            // A walk of the window tree after another would keep the server
            // from the program on a busy machine.
            if (!countdown)
                QThread::msleep(2);
        }
    }
    ASSERT_NE(countdown, Window(0)) << "the countdown did not show; the main window "
                                    << (at.viewable ? "shows" : "does not show") << " at " << at.geometry.x() << ","
                                    << at.geometry.y() << " in " << at.geometry.width() << "x" << at.geometry.height();

    // The darkest the countdown makes the desktop is its key box's black at
    // 150/255 over the desktop's 128: about 52.
    auto black = [](QRgb c) { return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24; };
    int shown = 0, hidden = 0, blackShown = 0, blackHidden = 0, worst = 0, afterToolbar = 0;
    QRect area;
    while (afterToolbar < 10 && t.elapsed() < 40000) {
        const CountdownRead r = countdownRead(d, countdown, toolbar, area);
        if (r.countdownShown)
            area = r.countdownAt;
        if (r.pixels.isNull())
            continue;
        const int dark = overlaysCount(r.pixels, r.pixels.rect(), black);
        worst = std::max(worst, dark);
        ++(r.countdownShown ? shown : hidden);
        // A few stray pixels are no area; a manager's frame edge of one pixel is.
        if (dark > 100)
            ++(r.countdownShown ? blackShown : blackHidden);
        if (r.toolbarShown)
            ++afterToolbar;
    }
    XCloseDisplay(d);
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(afterToolbar, 10) << "the recording toolbar did not show";
    EXPECT_EQ(blackShown + blackHidden, 0) << "the countdown's area at " << area.x() << "," << area.y()
                                           << " showed black in " << blackShown << " of " << shown
                                           << " reads while the countdown was on the screen and in " << blackHidden
                                           << " of " << hidden << " after; at most " << worst << " pixels black";
    p.stop();
}
