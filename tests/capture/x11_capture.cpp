// Window list, capture and monitors against a real X server with a window
// manager: two coloured helper windows, green behind red.
#include "QBaseCapturer.h"
#include "QMultiMonitorEnumerator.h"
#include "QWindowEnumerator.h"
#include "X11Monitors.h"
#include "X11ScreenGrabber.h"
#include "X11WindowList.h"

#include "ZvTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

struct HelperWindow
{
    std::unique_ptr<QProcess> proc;
    unsigned long long id = 0;
};

HelperWindow startWindow(const QString& title, const QString& rgb, int x, int y, int w, int h,
                         const QString& cls = "ZvColorWin")
{
    HelperWindow hw;
    hw.proc.reset(new QProcess);
    hw.proc->start(zvtest::binDir() + "/zv_colorwin", {title, rgb, QString::number(x), QString::number(y),
                                                        QString::number(w), QString::number(h), cls});
    if (hw.proc->waitForReadyRead(5000))
        hw.id = hw.proc->readLine().trimmed().toULongLong();
    return hw;
}

// Waits until the window manager lists the window as shown.
bool waitShown(unsigned long long id)
{
    QWindowEnumerator e;
    e.SetFilterRegs(QWindowEnumerator::FilterRegs(0xFF));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        if (e.EnumerateWindowIds().contains(id))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Waits until the window manager lists the window at all.
bool waitManaged(unsigned long long id)
{
    zvx11::X11WindowList list;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QList<zvx11::X11WindowEntry> entries;
        list.clientWindows(&entries);
        for (const zvx11::X11WindowEntry& e : entries)
            if (e.id == id && e.onScreen)
                return true;
        QThread::msleep(50);
    }
    return false;
}

// Whether the server keeps a top-level's content off-screen, asked as any client could.
bool keptOffScreen(xcb_connection_t* c, uint32_t topLevel)
{
    const xcb_pixmap_t pix = xcb_generate_id(c);
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, topLevel, pix))) {
        free(e);
        return false;
    }
    xcb_free_pixmap(c, pix);
    return true;
}

int countColour(const QImage& img, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (rgb & 0xffffff);
    return n;
}

bool allColour(const QImage& img, QRgb rgb, int tolerance = 0, QString* why = nullptr)
{
    if (img.isNull())
        return false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAbs(qRed(p) - qRed(rgb)) > tolerance || qAbs(qGreen(p) - qGreen(rgb)) > tolerance ||
                qAbs(qBlue(p) - qBlue(rgb)) > tolerance) {
                if (why)
                    *why = QString("pixel %1,%2 is %3").arg(x).arg(y).arg(p, 8, 16, QChar('0'));
                return false;
            }
        }
    return true;
}

class X11CaptureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!zvtest::haveDisplay())
            return;
        green = new HelperWindow(startWindow("ZvGreen", "00ff00", 100, 120, 400, 300));
        red = new HelperWindow(startWindow("ZvRed", "ff0000", 180, 200, 160, 120));
        if (green->id && red->id && waitShown(green->id) && waitShown(red->id))
            QThread::msleep(300); // let the window manager settle the stacking
    }
    static void TearDownTestSuite()
    {
        for (HelperWindow* w : {green, red}) {
            if (w && w->proc) {
                w->proc->kill();
                w->proc->waitForFinished(2000);
            }
            delete w;
        }
        green = red = nullptr;
    }
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ASSERT_TRUE(green && green->id && red && red->id) << "helper windows did not start";
    }
    QRect boundsOf(unsigned long long id)
    {
        QWindowEnumerator e;
        for (const QWndInfo& w : e.EnumerateWindowInfos())
            if (w.m_nWindowId == id)
                return w.m_rcBounds;
        return QRect();
    }
    static HelperWindow* green;
    static HelperWindow* red;
};

HelperWindow* X11CaptureTest::green = nullptr;
HelperWindow* X11CaptureTest::red = nullptr;

} // namespace

TEST_F(X11CaptureTest, WindowListMatchesXdotoolAndXprop)
{
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xprop");
    QWindowEnumerator e;
    const QList<QWndInfo> infos = e.EnumerateWindowInfos();
    int redPos = -1, greenPos = -1;
    for (int i = 0; i < infos.size(); ++i) {
        if (infos[i].m_nWindowId == red->id)
            redPos = i;
        if (infos[i].m_nWindowId == green->id)
            greenPos = i;
    }
    ASSERT_GE(redPos, 0);
    ASSERT_GE(greenPos, 0);
    EXPECT_LT(redPos, greenPos) << "the list runs front to back";

    for (HelperWindow* w : {green, red}) {
        const QWndInfo& info = infos[w == red ? redPos : greenPos];
        const zvtest::RunResult found =
            zvtest::run("xdotool", {"search", "--onlyvisible", "--name", "^" + info.m_strTitle + "$"});
        EXPECT_TRUE(found.out.split('\n').contains(QByteArray::number(w->id))) << found.out.constData();

        const zvtest::RunResult geo = zvtest::run("xdotool", {"getwindowgeometry", "--shell", QString::number(w->id)});
        QMap<QString, int> v;
        for (const QByteArray& line : geo.out.split('\n')) {
            const QList<QByteArray> kv = line.split('=');
            if (kv.size() == 2)
                v[QString::fromLatin1(kv[0])] = kv[1].toInt();
        }
        EXPECT_EQ(info.m_rcBounds.size(), QSize(v["WIDTH"], v["HEIGHT"])) << geo.out.constData();
        // xdotool adds the window's offset inside its frame twice, so the
        // position is checked against xwininfo's absolute corner.
        if (zvtest::haveProgram("xwininfo")) {
            const zvtest::RunResult wi = zvtest::run("xwininfo", {"-id", QString::number(w->id)});
            const QString t = QString::fromLatin1(wi.out);
            const QRegularExpressionMatch ax = QRegularExpression("Absolute upper-left X:\\s+(-?\\d+)").match(t);
            const QRegularExpressionMatch ay = QRegularExpression("Absolute upper-left Y:\\s+(-?\\d+)").match(t);
            ASSERT_TRUE(ax.hasMatch() && ay.hasMatch()) << wi.out.constData();
            EXPECT_EQ(info.m_rcBounds.topLeft(), QPoint(ax.captured(1).toInt(), ay.captured(1).toInt()));
        }

        const zvtest::RunResult pid = zvtest::run("xprop", {"-id", QString::number(w->id), "_NET_WM_PID"});
        const QRegularExpressionMatch m = QRegularExpression("= (\\d+)").match(QString::fromLatin1(pid.out));
        ASSERT_TRUE(m.hasMatch()) << pid.out.constData();
        EXPECT_EQ(info.m_nProcessId, m.captured(1).toInt());
        EXPECT_EQ(info.m_nProcessId, (int)w->proc->processId());
        EXPECT_EQ(info.m_strBundleIdentifier, "ZvColorWin");
        EXPECT_TRUE(info.m_strBundlePath.endsWith("zv_colorwin")) << info.m_strBundlePath.toStdString();
    }
}

TEST_F(X11CaptureTest, FilterRules)
{
    ZV_REQUIRE_PROGRAM("xdotool");
    HelperWindow tiny = startWindow("ZvTiny", "0000ff", 600, 600, 2, 2);
    HelperWindow thin = startWindow("ZvThin", "0000ff", 620, 600, 1, 300);
    HelperWindow ownerOnly = startWindow("-", "0000ff", 640, 600, 50, 50, "ZvOwnerOnly");
    HelperWindow anonymous = startWindow("-", "0000ff", 700, 600, 50, 50, "-");
    HelperWindow minimized = startWindow("ZvMin", "0000ff", 760, 600, 50, 50);
    for (HelperWindow* w : {&tiny, &thin, &ownerOnly, &anonymous, &minimized})
        ASSERT_TRUE(w->id && waitManaged(w->id));
    zvtest::run("xdotool", {"windowminimize", "--sync", QString::number(minimized.id)});

    // Windows of this process: one shown, one created but never shown.
    QWidget shown;
    shown.setWindowTitle("ZvOwnShown");
    shown.setGeometry(900, 100, 120, 80);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    QWidget hidden;
    hidden.setGeometry(900, 300, 120, 80);
    const unsigned long long hiddenId = hidden.winId();
    const unsigned long long shownId = shown.winId();

    QWindowEnumerator e; // 0xFB: off-screen windows count, own windows left out of records
    const QString defPath = QDir::temp().filePath("zv_default_thumb.png");
    QImage def(10, 10, QImage::Format_RGB32);
    def.fill(Qt::magenta);
    ASSERT_TRUE(def.save(defPath));
    e.SetDefaultWindowThumbnail(defPath);
    e.SetThumbnailSize(QSize(142, 82));
    const QList<unsigned long long> ids = e.EnumerateWindowIds();
    EXPECT_FALSE(ids.contains(tiny.id)) << "2 x 2 is left out";
    EXPECT_TRUE(ids.contains(thin.id)) << "1 x 300 stays";
    EXPECT_TRUE(ids.contains(ownerOnly.id));
    EXPECT_FALSE(ids.contains(anonymous.id)) << "neither name nor class";
    EXPECT_TRUE(ids.contains(minimized.id)) << "off-screen windows count with 0xFB";
    EXPECT_TRUE(ids.contains(shownId)) << "id lists keep this process's windows";

    bool sawOwnerOnly = false, sawMinimized = false;
    for (const QWndInfo& w : e.EnumerateWindowInfos()) {
        EXPECT_NE(w.m_nWindowId, shownId) << "records leave out this process's windows";
        if (w.m_nWindowId == ownerOnly.id) {
            EXPECT_EQ(w.m_strTitle, "ZvOwnerOnly");
            sawOwnerOnly = true;
        }
        if (w.m_nWindowId == minimized.id) {
            // Its picture cannot be read while minimised: the default, stretched.
            ASSERT_NE(w.m_pThumbnail, nullptr);
            EXPECT_EQ(w.m_pThumbnail->size(), QSize(142, 82));
            EXPECT_EQ(w.m_pThumbnail->pixel(70, 40), QColor(Qt::magenta).rgb());
            sawMinimized = true;
        }
    }
    EXPECT_TRUE(sawOwnerOnly);
    EXPECT_TRUE(sawMinimized);
    QFile::remove(defPath);

    e.SetFilterRegs(QWindowEnumerator::FilterRegs(0xFF));
    EXPECT_FALSE(e.EnumerateWindowIds().contains(minimized.id));

    const QList<unsigned long long> own = e.EnumeratorWindowIdsWithFavorByRect(QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(own.contains(shownId));
    EXPECT_TRUE(own.contains(hiddenId)) << "hidden windows of this process count too";
    EXPECT_FALSE(own.contains(green->id));
    EXPECT_FALSE(e.EnumeratorWindowIdsWithFavorByRect(QRect(0, 0, 50, 50)).contains(shownId));

    for (HelperWindow* w : {&tiny, &thin, &ownerOnly, &anonymous, &minimized}) {
        w->proc->kill();
        w->proc->waitForFinished(2000);
    }
}

TEST_F(X11CaptureTest, IdQueriesAndThumbnails)
{
    QWindowEnumerator e;
    const QRect g = boundsOf(green->id), r = boundsOf(red->id);
    ASSERT_TRUE(g.isValid() && r.isValid());
    EXPECT_TRUE(e.EnumerateIntersectedWindowIds(green->id).contains(red->id));
    EXPECT_FALSE(e.EnumerateIntersectedWindowIds(green->id).contains(green->id));
    EXPECT_TRUE(e.EnumerateIntersectedWindowIds(0x7ffffff0ull).isEmpty());
    EXPECT_TRUE(e.EnumerateWindowIdsByRect(QRect(r.center(), QSize(2, 2))).contains(red->id));
    const QList<QWndInfo> atPoint = e.EnumerateWindowInfosByPoint(g.topLeft() + QPoint(2, 2));
    ASSERT_FALSE(atPoint.isEmpty());
    EXPECT_EQ(atPoint.first().m_nWindowId, green->id);
    // None of these windows belong to this process.
    EXPECT_TRUE(e.EnumeratorWindowIdsWithFavorByRect(g).isEmpty());

    e.SetThumbnailSize(QSize(142, 82));
    QList<QWndInfo*> ptrs = e.EnumerateWindowInfoPtrs();
    bool checked = false;
    for (QWndInfo* w : ptrs) {
        if (w->m_nWindowId != green->id)
            continue;
        ASSERT_NE(w->m_pThumbnail, nullptr);
        EXPECT_EQ(w->m_pThumbnail->size(), WCCommon::CalcDrawRect(QRect(0, 0, 142, 82), g.size()).size());
        // The thumbnail is the window alone: green even where red covers it.
        EXPECT_TRUE(allColour(*w->m_pThumbnail, qRgb(0, 255, 0)));
        checked = true;
    }
    qDeleteAll(ptrs);
    EXPECT_TRUE(checked);
}

TEST_F(X11CaptureTest, LeavingOutTheFrontWindowShowsTheOneBehind)
{
    const QRect r = boundsOf(red->id);
    ASSERT_TRUE(r.isValid());
    QAutoCapturer cap;
    ASSERT_NE(cap.CurrentCapturer(), nullptr);
    cap.CurrentScreenChanged(QRect(0, 0, 1920, 1080));
    cap.SetCaptureWindow(0, r);
    ASSERT_TRUE(cap.SetWindowFilters({}, false));
    QString why;
    QImage img = cap.Capture();
    EXPECT_EQ(img.size(), r.size());
    EXPECT_TRUE(allColour(img, qRgb(255, 0, 0), 0, &why)) << why.toStdString();

    ASSERT_TRUE(cap.SetWindowFilters({red->id}, false));
    QThread::msleep(200); // the first redirection makes windows repaint once
    img = cap.Capture();
    EXPECT_EQ(img.size(), r.size()); // no size jump when a window is left out
    EXPECT_TRUE(allColour(img, qRgb(0, 255, 0), 0, &why)) << why.toStdString();

    // Kept by the remain list, the red window is back.
    cap.SetWindowRemain({red->id});
    EXPECT_TRUE(allColour(cap.Capture(), qRgb(255, 0, 0), 0, &why)) << why.toStdString();
    cap.SetWindowRemain({});

    // Everything in the area left out: the desktop background, not nothing.
    cap.SetWindowFilters({red->id, green->id}, false);
    img = cap.Capture();
    EXPECT_EQ(img.size(), r.size());
    EXPECT_FALSE(allColour(img, qRgb(0, 255, 0)));
    EXPECT_FALSE(allColour(img, qRgb(255, 0, 0)));
}

namespace {

// The root window's background as desktops set it, on a connection of its
// own: a plain colour (xsetroot -solid), a tile no property names (xsetroot
// -bitmap), or a picture that _XROOTPMAP_ID and ESETROOT_PMAP_ID name too
// (feh, nitrogen). Put back to plain black, Xvfb's own, afterwards.
enum class RootKind { Solid, TileAlone, NamedPicture };

QRgb rootTileColour(int x, int y)
{
    return qRgb(40 + (x % 32) * 6, 60 + (y % 16) * 10, (x / 32 + y / 16) % 2 ? 200 : 90);
}

class RootBackground
{
public:
    RootBackground(RootKind kind)
    {
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = s->root;
        if (kind == RootKind::Solid) {
            const uint32_t pixel = 0x3366cc;
            xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXEL, &pixel);
        } else {
            // A 64 x 32 tile, drawn 2 pixels at a time.
            m_pix = xcb_generate_id(m_c);
            xcb_create_pixmap(m_c, s->root_depth, m_pix, m_root, 64, 32);
            const xcb_gcontext_t gc = xcb_generate_id(m_c);
            xcb_create_gc(m_c, gc, m_pix, 0, nullptr);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; x += 2) {
                    const uint32_t fg = rootTileColour(x, y) & 0xffffff;
                    xcb_change_gc(m_c, gc, XCB_GC_FOREGROUND, &fg);
                    const xcb_rectangle_t r = {int16_t(x), int16_t(y), 2, 1};
                    xcb_poly_fill_rectangle(m_c, m_pix, gc, 1, &r);
                }
            xcb_free_gc(m_c, gc);
            xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXMAP, &m_pix);
            if (kind == RootKind::NamedPicture)
                for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom(name), XCB_ATOM_PIXMAP, 32, 1, &m_pix);
        }
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~RootBackground()
    {
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_delete_property(m_c, m_root, atom(name));
        const uint32_t black = 0;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_BACK_PIXEL, &black);
        xcb_clear_area(m_c, 0, m_root, 0, 0, 0, 0);
        if (m_pix)
            xcb_free_pixmap(m_c, m_pix);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        xcb_disconnect(m_c);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_pixmap_t m_pix = 0;
};

} // namespace

// A window left out over the bare desktop: the picture shows the root
// window's own background there, however it was set, as the screen shows
// it once the window is gone; never black.
TEST_F(X11CaptureTest, LeftOutWindowOverTheDesktopShowsItsBackground)
{
    HelperWindow blue = startWindow("ZvBlue", "0000ff", 1300, 600, 300, 200);
    ASSERT_TRUE(blue.id && waitShown(blue.id));
    const struct
    {
        RootKind kind;
        const char* name;
    } cases[] = {{RootKind::Solid, "a plain colour"},
                 {RootKind::TileAlone, "a tile no property names"},
                 {RootKind::NamedPicture, "a wallpaper named by _XROOTPMAP_ID"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootBackground paper(c.kind);
        const QRect w = boundsOf(blue.id);
        ASSERT_TRUE(w.isValid());
        const QRect area = w.adjusted(-40, -40, 40, 40);
        zvx11::X11ScreenGrabber grab;
        ASSERT_TRUE(grab.isOpen());
        // What the screen shows around the window is the background too.
        const QImage screen = grab.grabArea(area).copy();
        const bool compositor = grab.connection().compositorActive();
        const QImage img = grab.grabAreaExcluding(area, {uint32_t(blue.id)});
        ASSERT_EQ(img.size(), area.size());
        int wrong = 0;
        QString first;
        for (int y = 0; y < area.height(); y += 3) {
            for (int x = 0; x < area.width(); x += 3) {
                const QPoint at = area.topLeft() + QPoint(x, y);
                // A compositor that no property names a wallpaper to fills
                // the desktop with a colour of its own.
                const QRgb want = compositor && c.kind != RootKind::NamedPicture ? screen.pixel(5, 5)
                                  : c.kind == RootKind::Solid                   ? qRgb(0x33, 0x66, 0xcc)
                                                                                : rootTileColour(at.x() % 64 & ~1, at.y() % 32);
                if ((img.pixel(x, y) & 0xffffff) != (want & 0xffffff) && wrong++ == 0)
                    first = QString("at %1,%2: %3 for %4").arg(at.x()).arg(at.y()).arg(img.pixel(x, y), 6, 16).arg(want, 6, 16);
            }
        }
        EXPECT_EQ(wrong, 0) << first.toStdString();
        // Around the window the screen agrees.
        EXPECT_EQ(screen.pixel(5, 5) & 0xffffff, img.pixel(5, 5) & 0xffffff);
    }
    blue.proc->kill();
    blue.proc->waitForFinished(2000);
}

TEST_F(X11CaptureTest, HalfCoveredWindowIsCapturedWhole)
{
    const QRect g = boundsOf(green->id);
    QAutoCapturer cap;
    cap.SetCaptureWindow(green->id, QRect());
    EXPECT_EQ(cap.GetCapturedWindowId(), green->id);
    QThread::msleep(200);
    QString why;
    QImage img = cap.Capture();
    EXPECT_EQ(img.size(), g.size());
    EXPECT_TRUE(allColour(img, qRgb(0, 255, 0), 0, &why)) << why.toStdString();
    // A part of the window, relative to it.
    cap.SetCaptureWindow(green->id, QRect(10, 20, 100, 50));
    img = cap.Capture();
    EXPECT_EQ(img.size(), QSize(100, 50));
    EXPECT_TRUE(allColour(img, qRgb(0, 255, 0)));
    // That part is where the desktop shows it, where nothing covers it.
    QX11Capturer* x11 = static_cast<QX11Capturer*>(cap.CurrentCapturer());
    // A window's content is read whole: no changes collected for it, only
    // for the desktop area.
    cap.SetTrackChanges(true);
    EXPECT_FALSE(x11->TracksChanges());
    cap.SetCaptureWindow(0, QRect(0, 0, 300, 200));
    EXPECT_TRUE(x11->TracksChanges());
    cap.SetTrackChanges(false);
    EXPECT_FALSE(x11->TracksChanges());
    cap.SetCaptureWindow(green->id, QRect(10, 20, 100, 50));
    EXPECT_EQ(x11->RectMapToGlobal(green->id, QRect(10, 20, 100, 50)), QRect(g.topLeft() + QPoint(10, 20), QSize(100, 50)));
    EXPECT_EQ(x11->RectMapToGlobal(0, QRect(10, 20, 100, 50)), QRect(10, 20, 100, 50));
    EXPECT_EQ(x11->RectMapToGlobal(0x7ffffff0ull, QRect(10, 20, 100, 50)), QRect(10, 20, 100, 50));
    // A window that does not exist gives no picture.
    cap.SetCaptureWindow(0x7ffffff0ull, QRect());
    EXPECT_TRUE(cap.Capture().isNull());
}

TEST_F(X11CaptureTest, SharedMemoryAndPlainGrabsAgree)
{
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.isOpen());
    EXPECT_TRUE(grab.shmActive());
    const QRect area(50, 60, 500, 400);
    const QImage a = grab.grabArea(area).copy();
    grab.setShmEnabled(false);
    const QImage b = grab.grabArea(area);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), area.size());
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
    // Partly outside the root: clipped; wholly outside: nothing.
    EXPECT_EQ(grab.grabArea(QRect(1900, 1000, 100, 100)).size(), QSize(20, 80));
    EXPECT_TRUE(grab.grabArea(QRect(5000, 5000, 10, 10)).isNull());
}

// The shared memory the grabber keeps for its next pictures (8 MB for each
// whole-screen one) goes when a recording ends, not with the grabber.
TEST_F(X11CaptureTest, SparePicturesGoWhenARecordingEnds)
{
    const auto sharedSegments = [] { return int(zvtest::readBytes("/proc/self/maps").count("SYSV")); };
    const int before = sharedSegments();
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.shmActive());
    ASSERT_TRUE(grab.setTrackChanges(true));
    const QRect root = grab.rootRect();
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(grab.grabArea(root).isNull());
    grab.setTrackChanges(false);
    ASSERT_GT(sharedSegments(), before) << "kept for the next pictures";
    grab.releaseSpareMemory();
    EXPECT_EQ(sharedSegments(), before);
    EXPECT_FALSE(grab.grabArea(root).isNull()) << "and made again when asked";
}

TEST_F(X11CaptureTest, OneRequestPerPicture)
{
    // A picture of the screen costs one request to the server; the root's
    // size is not asked again for every picture.
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.isOpen());
    ASSERT_TRUE(grab.shmActive());
    xcb_connection_t* c = grab.connection().conn();
    const QRect root = grab.rootRect();
    grab.grabArea(root);
    const auto sequence = [c] {
        xcb_get_input_focus_cookie_t k = xcb_get_input_focus(c);
        free(xcb_get_input_focus_reply(c, k, nullptr));
        return k.sequence;
    };
    const unsigned before = sequence();
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(grab.grabArea(root).isNull());
    EXPECT_EQ(sequence() - before, 11u) << "ten pictures and the probe";
}

TEST_F(X11CaptureTest, LeavingAWindowOutAsksLittleAndOnlyWhileItShows)
{
    const QRect r = boundsOf(red->id);
    ASSERT_TRUE(r.isValid());
    const QRect area = r.adjusted(-20, -20, 20, 20);
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.isOpen());

    // A window left out that does not show over the area: window contents are
    // not kept off-screen, which would make the server draw every window twice.
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    const xcb_window_t hidden = xcb_generate_id(own);
    xcb_create_window(own, XCB_COPY_FROM_PARENT, hidden, screen->root, int16_t(r.x()), int16_t(r.y()), 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    EXPECT_TRUE(grab.prepareLeavingOut(area, {hidden}));
    EXPECT_FALSE(grab.grabAreaExcluding(area, {hidden}).isNull());
    EXPECT_FALSE(grab.keepsContentsOffScreen()) << "nothing left out shows over the area";

    // The red window left out: the green one beneath shows there, once it has repainted.
    const QList<uint32_t> redOnly{uint32_t(red->id)};
    EXPECT_TRUE(grab.prepareLeavingOut(area, redOnly));
    EXPECT_TRUE(grab.keepsContentsOffScreen());
    QString why;
    ZV_WAIT_TRUE(allColour(grab.grabAreaExcluding(area, redOnly).copy(r.translated(-area.topLeft())),
                           qRgb(0, 255, 0), 0, &why));

    // While the windows stand still, a picture asks for the screen and for what
    // lies beneath the window left out: no window tree, geometry or shape again.
    xcb_connection_t* c = grab.connection().conn();
    const auto sequence = [c] {
        xcb_get_input_focus_cookie_t k = xcb_get_input_focus(c);
        free(xcb_get_input_focus_reply(c, k, nullptr));
        return k.sequence;
    };
    const unsigned before = sequence();
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(grab.grabAreaExcluding(area, redOnly).isNull());
    EXPECT_LE(sequence() - before, 10u * 3 + 1) << "ten pictures and the probe";

    // Moved, it is left out where it is now.
    // (The window manager places its frame there; the window lands inside the frame.)
    const QPoint asked = r.topLeft() + QPoint(30, 25);
    const auto moveTo = [this](QPoint p) {
        return zvtest::xdotool({"windowmove", QString::number(red->id), QString::number(p.x()), QString::number(p.y())});
    };
    ASSERT_TRUE(moveTo(asked));
    ZV_WAIT_TRUE(boundsOf(red->id).topLeft() != r.topLeft());
    const QRect moved = boundsOf(red->id);
    const QRect movedArea = moved.adjusted(-20, -20, 20, 20);
    ZV_WAIT_TRUE(allColour(grab.grabAreaExcluding(movedArea, redOnly).copy(moved.translated(-movedArea.topLeft())),
                           qRgb(0, 255, 0), 0, &why));
    ASSERT_TRUE(moveTo(r.topLeft() - (moved.topLeft() - asked)));
    ZV_WAIT_EQ(boundsOf(red->id).topLeft(), r.topLeft());

    // The end of a recording's change tracking ends the off-screen contents too.
    grab.setTrackChanges(true);
    grab.setTrackChanges(false);
    EXPECT_FALSE(grab.keepsContentsOffScreen());
    xcb_destroy_window(own, hidden);
    xcb_disconnect(own);
}

TEST_F(X11CaptureTest, OnlyWhatLiesBeneathALeftOutWindowIsKeptOffScreen)
{
    // The red window is left out over the green one while, as during a
    // recording, a blue window comes beneath it and the red one moves away.
    // The blue one is the test's own and draws only when told to, as a
    // program busy elsewhere would: until then the server's off-screen copy
    // of it starts as what the screen showed, the red window included.
    const QRect r = boundsOf(red->id);
    ASSERT_TRUE(r.isValid());
    const QRect area(0, 0, 1920, 1080);
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.isOpen());
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    const auto sync = [](xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    const uint32_t greenTop = grab.connection().topLevelOf(green->id);
    ASSERT_TRUE(greenTop);
    const xcb_window_t blue = xcb_generate_id(own);
    const uint32_t attrs[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(own, XCB_COPY_FROM_PARENT, blue, screen->root, 700, 150, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      attrs);
    xcb_map_window(own, blue);
    const xcb_gcontext_t gc = xcb_generate_id(own);
    const uint32_t fg = 0x0000ff;
    xcb_create_gc(own, gc, blue, XCB_GC_FOREGROUND, &fg);
    const auto paintBlue = [&] {
        const xcb_rectangle_t all{0, 0, 200, 150};
        xcb_poly_fill_rectangle(own, blue, gc, 1, &all);
        sync(own);
    };
    paintBlue();
    // The grabber's requests first: a release is not waited for.
    const auto kept = [&](uint32_t top) {
        sync(grab.connection().conn());
        return keptOffScreen(own, top);
    };
    const QList<uint32_t> redOnly{uint32_t(red->id)};
    const auto part = [&](const QRect& rect) { return grab.grabAreaExcluding(area, redOnly).copy(rect); };

    ASSERT_TRUE(grab.setTrackChanges(true));
    ASSERT_TRUE(grab.prepareLeavingOut(area, redOnly));
    ZV_WAIT_TRUE(allColour(part(r), qRgb(0, 255, 0)));
    EXPECT_TRUE(kept(greenTop));
    EXPECT_FALSE(kept(blue)) << "the red window is not over it";

    // Moved beneath the red one (over the green one): until it has repainted,
    // the pictures keep what showed there; they never show the red window.
    const QRect overlap = QRect(r.center().x(), r.y() + 10, 200, 150) & r;
    const uint32_t place[] = {uint32_t(r.center().x()), uint32_t(r.y() + 10), greenTop, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(own, blue,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_SIBLING |
                             XCB_CONFIG_WINDOW_STACK_MODE,
                         place);
    sync(own);
    ZV_WAIT_TRUE(countColour(part(r), qRgb(255, 0, 0)) == 0 && kept(blue));
    QImage img = part(r);
    EXPECT_EQ(countColour(img, qRgb(255, 0, 0)), 0);
    const QImage there = img.copy(overlap.translated(-r.topLeft()));
    EXPECT_EQ(countColour(there, qRgb(0, 255, 0)) + countColour(there, qRgb(0, 0, 255)),
              overlap.width() * overlap.height())
        << "what showed there before, or the blue window";
    paintBlue();
    bool redSeen = false;
    ZV_WAIT_TRUE((img = part(r), redSeen |= countColour(img, qRgb(255, 0, 0)) > 0,
                  allColour(img.copy(overlap.translated(-r.topLeft())), qRgb(0, 0, 255))));
    EXPECT_FALSE(redSeen);
    EXPECT_TRUE(kept(greenTop));

    // The red window moved away from both: they are let go.
    const auto move = [](unsigned long long id, QPoint p) {
        return zvtest::xdotool({"windowmove", QString::number(id), QString::number(p.x()), QString::number(p.y())});
    };
    const QPoint asked(1500, 700);
    ASSERT_TRUE(move(red->id, asked));
    ZV_WAIT_TRUE(!boundsOf(red->id).intersects(r));
    const QRect moved = boundsOf(red->id);
    ZV_WAIT_TRUE(countColour(part(moved), qRgb(255, 0, 0)) == 0);
    EXPECT_FALSE(kept(greenTop));
    EXPECT_FALSE(kept(blue));

    // Back over the green one, with the blue one gone.
    xcb_destroy_window(own, blue);
    sync(own);
    ASSERT_TRUE(move(red->id, r.topLeft() - (moved.topLeft() - asked)));
    ZV_WAIT_EQ(boundsOf(red->id).topLeft(), r.topLeft());
    ZV_WAIT_TRUE(allColour(part(r), qRgb(0, 255, 0)));
    EXPECT_TRUE(kept(greenTop));
    grab.setTrackChanges(false);
    EXPECT_FALSE(kept(greenTop));
    xcb_disconnect(own);
}

// During a recording (changes tracked) a window beneath a left-out one shows
// as it changes: also one with rounded corners (a shaped frame, which never
// draws outside its shape), and one whose content a compositor keeps already
// and which draws only what changes (a clock's digits), never because it was
// asked to.
TEST_F(X11CaptureTest, WindowBeneathALeftOutOneShowsItsChanges)
{
    const struct
    {
        const char* what;
        bool rounded;
        bool keptByCompositor;
    } cases[] = {{"rounded corners", true, false}, {"kept off-screen by a compositor", false, true}};
    const auto sync = [](xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    const QRect below(1000, 500, 300, 200), over(1200, 600, 300, 200), area(900, 400, 700, 500);
    // Where the left-out window lies over the other, its corner apart, and a
    // small part of that.
    const QRect inside = (below & over).adjusted(0, 0, -6, -6);
    const QRect spot(inside.center(), QSize(20, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xcb_connection_t* own = xcb_connect(nullptr, nullptr);
        xcb_connection_t* compositor = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(own) || xcb_connection_has_error(compositor));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
        const auto window = [&](const QRect& g, uint32_t background) {
            const xcb_window_t w = xcb_generate_id(own);
            const uint32_t attrs[] = {background, 1};
            xcb_create_window(own, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(g.x()), int16_t(g.y()),
                              uint16_t(g.width()), uint16_t(g.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual,
                              (background == XCB_BACK_PIXMAP_NONE ? XCB_CW_BACK_PIXMAP : XCB_CW_BACK_PIXEL) |
                                  XCB_CW_OVERRIDE_REDIRECT,
                              attrs);
            return w;
        };
        const xcb_window_t changing = window(below, c.keptByCompositor ? XCB_BACK_PIXMAP_NONE : 0x00c000);
        if (c.rounded) {
            const int16_t w = int16_t(below.width()), h = int16_t(below.height());
            const xcb_rectangle_t shape[] = {{4, 0, uint16_t(w - 8), 1},
                                             {2, 1, uint16_t(w - 4), 1},
                                             {1, 2, uint16_t(w - 2), 2},
                                             {0, 4, uint16_t(w), uint16_t(h - 8)},
                                             {1, int16_t(h - 4), uint16_t(w - 2), 2},
                                             {2, int16_t(h - 2), uint16_t(w - 4), 1},
                                             {4, int16_t(h - 1), uint16_t(w - 8), 1}};
            xcb_shape_rectangles(own, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, changing, 0, 0,
                                 7, shape);
        }
        xcb_map_window(own, changing);
        const xcb_gcontext_t gc = xcb_generate_id(own);
        xcb_create_gc(own, gc, changing, 0, nullptr);
        // The first time all of it, then only the spot when it draws itself.
        const auto paint = [&](uint32_t rgb, bool all) {
            if (c.keptByCompositor) {
                const QRect r = all ? QRect(QPoint(0, 0), below.size()) : spot.translated(-below.topLeft());
                const xcb_rectangle_t part{int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())};
                xcb_change_gc(own, gc, XCB_GC_FOREGROUND, &rgb);
                xcb_poly_fill_rectangle(own, changing, gc, 1, &part);
            } else {
                xcb_change_window_attributes(own, changing, XCB_CW_BACK_PIXEL, &rgb);
                xcb_clear_area(own, 0, changing, 0, 0, 0, 0);
            }
            sync(own);
        };
        sync(own);
        if (c.keptByCompositor)
            xcb_composite_redirect_window(compositor, changing, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        sync(compositor);
        paint(0x00c000, true);
        const xcb_window_t leftOut = window(over, 0xff0000);
        xcb_map_window(own, leftOut);
        sync(own);

        zvx11::X11ScreenGrabber grab;
        EXPECT_TRUE(grab.setTrackChanges(true));
        const QList<uint32_t> leaveOut{leftOut};
        EXPECT_TRUE(grab.prepareLeavingOut(area, leaveOut));
        QString why;
        const auto shows = [&](QRgb rgb, const QRect& where) {
            return QTest::qWaitFor(
                [&] {
                    return allColour(grab.grabAreaExcluding(area, leaveOut).copy(where.translated(-area.topLeft())), rgb,
                                     0, &why);
                },
                20000);
        };
        bool live = shows(qRgb(0, 0xc0, 0), inside);
        EXPECT_TRUE(live) << "first colour: " << why.toStdString();
        for (const QRgb rgb : {qRgb(0, 0, 255), qRgb(0xc0, 0xc0, 0)}) {
            if (!live)
                break;
            paint(rgb & 0xffffff, false);
            live = shows(rgb, c.keptByCompositor ? spot : inside);
            EXPECT_TRUE(live) << "after a change to " << std::hex << rgb << ": " << why.toStdString();
        }
        grab.setTrackChanges(false);
        xcb_destroy_window(own, leftOut);
        xcb_destroy_window(own, changing);
        sync(own);
        xcb_disconnect(compositor);
        xcb_disconnect(own);
    }
}

// Under a compositor a left-out window with an alpha channel over the whole
// area (a see-through overlay) shows only where it draws: only there is the
// picture composed from the windows beneath; elsewhere it is the screen as the
// compositor shows it, live, and no window's content is read for it. What the
// overlay draws later is left out too.
TEST_F(X11CaptureTest, SeeThroughLeftOutWindowUnderACompositorIsLeftOutWhereItDraws)
{
    if (zvtest::windowManager() != QLatin1String("openbox"))
        GTEST_SKIP() << "the test starts its own compositor over openbox";
    ZV_REQUIRE_PROGRAM("xcompmgr");
    const auto sync = [](xcb_connection_t* c) { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    zvx11::X11ScreenGrabber grab;
    ASSERT_TRUE(grab.isOpen());
    ASSERT_FALSE(grab.connection().compositorActive());
    QProcess compositor;
    compositor.start("xcompmgr", QStringList());
    ASSERT_TRUE(compositor.waitForStarted(10000));
    struct Stop
    {
        QProcess& p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(10000))
                p.kill();
            p.waitForFinished(5000);
        }
    } stop{compositor};
    ZV_WAIT_TRUE(grab.connection().compositorActive());

    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    xcb_visualid_t argb = 0;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !argb; xcb_depth_next(&d))
        if (d.data->depth == 32 && xcb_depth_visuals_length(d.data) > 0)
            argb = xcb_depth_visuals(d.data)[0].visual_id;
    ASSERT_NE(argb, 0u) << "no visual with an alpha channel";
    // The overlay covers the area; it draws a band at its top, over the desktop.
    // Three windows lie beneath the rest of it.
    const QRect area(900, 300, 600, 400), band(900, 300, 600, 30), outside(1700, 900, 1, 1);
    const QList<QRect> below{{900, 400, 200, 300}, {1100, 400, 200, 300}, {1300, 400, 200, 300}};
    const uint32_t colours[] = {0x0000c0, 0x00c000, 0xc0c000};
    QList<xcb_window_t> beneath;
    for (int i = 0; i < below.size(); ++i) {
        const xcb_window_t w = xcb_generate_id(own);
        const uint32_t attrs[] = {colours[i], 1};
        const QRect& g = below[i];
        xcb_create_window(own, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(g.x()), int16_t(g.y()),
                          uint16_t(g.width()), uint16_t(g.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attrs);
        xcb_map_window(own, w);
        beneath << w;
    }
    const xcb_colormap_t cmap = xcb_generate_id(own);
    xcb_create_colormap(own, XCB_COLORMAP_ALLOC_NONE, cmap, screen->root, argb);
    const xcb_window_t overlay = xcb_generate_id(own);
    const uint32_t attrs[] = {0 /* clear */, 0, 1, cmap};
    xcb_create_window(own, 32, overlay, screen->root, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                      uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, argb,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, attrs);
    xcb_map_window(own, overlay);
    const xcb_gcontext_t gc = xcb_generate_id(own);
    const uint32_t red = 0xffff0000;
    xcb_create_gc(own, gc, overlay, XCB_GC_FOREGROUND, &red);
    const auto draw = [&](const QRect& r) { // root coordinates
        const xcb_rectangle_t part{int16_t(r.x() - area.x()), int16_t(r.y() - area.y()), uint16_t(r.width()),
                                   uint16_t(r.height())};
        xcb_poly_fill_rectangle(own, overlay, gc, 1, &part);
        sync(own);
    };
    sync(own);
    draw(band);
    // The compositor shows the band over the desktop, and the windows through the rest.
    ZV_WAIT_TRUE(allColour(grab.grabArea(band), qRgb(255, 0, 0)));
    ZV_WAIT_TRUE(allColour(grab.grabArea(below[1]), colours[1]));
    const QRgb desktop = grab.grabArea(outside).pixel(0, 0);

    EXPECT_TRUE(grab.setTrackChanges(true));
    const QList<uint32_t> leaveOut{overlay};
    EXPECT_TRUE(grab.prepareLeavingOut(area, leaveOut));
    QString why;
    const auto shows = [&](const QRect& where, QRgb rgb) {
        return QTest::qWaitFor(
            [&] { return allColour(grab.grabAreaExcluding(area, leaveOut).copy(where.translated(-area.topLeft())), rgb, 0, &why); },
            20000);
    };
    EXPECT_TRUE(shows(band, desktop)) << "the band is left out: " << why.toStdString();
    for (int i = 0; i < below.size(); ++i)
        EXPECT_TRUE(shows(below[i], colours[i])) << "window " << i << ": " << why.toStdString();

    // Standing still, a picture asks for the screen's changes and for what lies
    // beneath the band only: none of the windows seen through the overlay.
    xcb_connection_t* c = grab.connection().conn();
    const auto sequence = [c] {
        xcb_get_input_focus_cookie_t k = xcb_get_input_focus(c);
        free(xcb_get_input_focus_reply(c, k, nullptr));
        return k.sequence;
    };
    const unsigned before = sequence();
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(grab.grabAreaExcluding(area, leaveOut).isNull());
    // (The desktop's colour may be asked again once meanwhile.)
    EXPECT_LE(sequence() - before, 10u * 3 + 6) << "ten pictures and the probe";

    // A window seen through it shows its changes; what the overlay draws later is left out.
    const uint32_t changed = 0xc000c0;
    xcb_change_window_attributes(own, beneath[0], XCB_CW_BACK_PIXEL, &changed);
    xcb_clear_area(own, 0, beneath[0], 0, 0, 0, 0);
    sync(own);
    EXPECT_TRUE(shows(below[0], changed)) << why.toStdString();
    const QRect spot = QRect(below[2].center(), QSize(40, 40));
    draw(spot);
    ZV_WAIT_TRUE(allColour(grab.grabArea(spot), qRgb(255, 0, 0)));
    EXPECT_TRUE(shows(spot, colours[2])) << "the spot drawn later is left out: " << why.toStdString();

    grab.setTrackChanges(false);
    xcb_destroy_window(own, overlay);
    for (xcb_window_t w : beneath)
        xcb_destroy_window(own, w);
    xcb_free_colormap(own, cmap);
    sync(own);
    xcb_disconnect(own);
}

TEST_F(X11CaptureTest, ChangeTrackedGrabsShowWhatIsOnScreen)
{
    // A window of our own, drawn on through a connection of its own, while one
    // grabber reads only what changed and another reads the whole area.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QRect area(40, 30, 640, 480);
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0x202020, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, w);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    const auto sync = [c] { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    const auto fill = [&](const QList<QRect>& rects, uint32_t rgb) {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &rgb);
        std::vector<xcb_rectangle_t> xr;
        for (const QRect& r : rects)
            xr.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_poly_fill_rectangle(c, w, gc, uint32_t(xr.size()), xr.data());
        sync();
    };
    sync();
    QThread::msleep(100);

    zvx11::X11ScreenGrabber tracked, whole;
    ASSERT_TRUE(tracked.setTrackChanges(true));
    ASSERT_TRUE(tracked.tracksChanges());
    const QRect grabbed = area.adjusted(-10, -10, 10, 10); // our window and a little around it
    const auto same = [&](const char* what) {
        const QImage a = tracked.grabArea(grabbed);
        const QImage b = whole.grabArea(grabbed);
        ASSERT_FALSE(a.isNull()) << what;
        EXPECT_TRUE(a == b) << what;
    };
    same("first picture");

    QList<QRect> many;
    for (int i = 0; i < 40; ++i)
        many << QRect(10 + (i % 10) * 60, 10 + (i / 10) * 100, 20, 20);
    const struct
    {
        const char* what;
        QList<QRect> rects;
        uint32_t rgb;
    } steps[] = {
        {"one small part", {QRect(100, 100, 30, 40)}, 0xff0000},
        {"two parts", {QRect(5, 5, 10, 10), QRect(600, 400, 40, 80)}, 0x00ff00},
        {"rows as wide as the window", {QRect(0, 200, area.width(), 16)}, 0x0000ff},
        {"more parts than are read one by one", many, 0xffff00},
        {"more than half of it", {QRect(0, 0, area.width(), 400)}, 0x00ffff},
        {"nothing", {}, 0},
    };
    for (const auto& step : steps) {
        if (!step.rects.isEmpty())
            fill(step.rects, step.rgb);
        same(step.what);
    }

    // Drawing on a picture it handed out leaves its copy of the screen alone.
    {
        QImage drawnOn = tracked.grabArea(grabbed);
        QPainter(&drawnOn).fillRect(QRect(0, 0, 300, 300), Qt::magenta);
    }
    same("after drawing on a picture");
    // A picture still held is never written into.
    const QImage held = tracked.grabArea(grabbed);
    const QImage heldCopy = held.copy();
    fill({QRect(50, 50, 100, 100)}, 0xffffff);
    same("while an earlier picture is held");
    EXPECT_TRUE(held == heldCopy);

    ASSERT_TRUE(tracked.setTrackChanges(false));
    EXPECT_FALSE(tracked.tracksChanges());
    fill({QRect(300, 300, 50, 50)}, 0x808080);
    same("tracking off");

    xcb_destroy_window(c, w);
    xcb_disconnect(c);
}

namespace {

// A second X server with one wide screen split into two RandR monitors.
class TwoMonitorServer
{
public:
    TwoMonitorServer()
    {
        for (int n = 150; n < 200; ++n) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QString(":%1").arg(n);
            break;
        }
        // -noreset: the monitors must outlive the xrandr clients that set them.
        xvfb.start("Xvfb", {display, "-screen", "0", "2560x720x24", "+extension", "RANDR", "-noreset", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !QFile::exists("/tmp/.X11-unix/X" + display.mid(1)))
            QThread::msleep(50);
        QThread::msleep(100);
        ok = QFile::exists("/tmp/.X11-unix/X" + display.mid(1));
    }
    ~TwoMonitorServer()
    {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000))
            xvfb.kill();
    }
    zvtest::RunResult xrandr(const QStringList& args)
    {
        return zvtest::run("xrandr", QStringList{"-display", display} + args);
    }
    QString display;
    QProcess xvfb;
    bool ok = false;
};

} // namespace

TEST(X11Monitors, TwoMonitorsMatchXrandr)
{
    ZV_REQUIRE_PROGRAM("Xvfb");
    ZV_REQUIRE_PROGRAM("xrandr");
    TwoMonitorServer server;
    ASSERT_TRUE(server.ok) << "second X server did not start";
    ASSERT_EQ(server.xrandr({"--setmonitor", "*left", "1280/338x720/190+0+0", "screen"}).exitCode, 0);
    ASSERT_EQ(server.xrandr({"--setmonitor", "right", "1280/338x720/190+1280+0", "none"}).exitCode, 0);

    // " 0: *left 1280/338x720/190+0+0  screen"
    const zvtest::RunResult listed = server.xrandr({"--listmonitors"});
    QList<zvx11::X11Monitor> expected;
    const QRegularExpression re("^\\s*\\d+: ([+*]*)(\\S+) (\\d+)/\\d+x(\\d+)/\\d+\\+(-?\\d+)\\+(-?\\d+)");
    for (const QString& line : QString::fromUtf8(listed.out).split('\n')) {
        const QRegularExpressionMatch m = re.match(line);
        if (!m.hasMatch())
            continue;
        zvx11::X11Monitor mon;
        mon.primary = m.captured(1).contains('*');
        mon.name = m.captured(2);
        mon.geometry = QRect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        expected.append(mon);
    }
    ASSERT_EQ(expected.size(), 2) << listed.out.constData();

    QList<zvx11::X11Monitor> got;
    ASSERT_TRUE(zvx11::queryMonitors(&got, server.display.toLocal8Bit().constData()));
    ASSERT_EQ(got.size(), 2);
    int primaries = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].geometry, expected[i].geometry);
        EXPECT_EQ(got[i].primary, expected[i].primary);
        primaries += got[i].primary;
    }
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(got[0].geometry, QRect(0, 0, 1280, 720));
    EXPECT_EQ(got[1].geometry, QRect(1280, 0, 1280, 720));

    // The enumerator reads the display the program runs on.
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display.toLocal8Bit());
    QMultiMonitorEnumerator e;
    e.EnumAllMonitors();
    qputenv("DISPLAY", saved);
    const QList<MonitorEntry*> entries = e.GetMonitorsInfo();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->name, "left");
    EXPECT_TRUE(entries[0]->main);
    EXPECT_EQ(entries[1]->geometry, QRect(1280, 0, 1280, 720));
    EXPECT_FALSE(entries[1]->main);
}
