// Kit windows on a real X display, driven with xdotool.
#include "QBaseDrawWidget.h"
#include "QUiCommonInterface.h"
#include "QZVBaseButton.h"
#include "ZvMacosInterface.h"
#include "ZvNativeWindow.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace {
// Tests the predicate about every 20 ms and pumps events in between, because window system changes
// reach the widgets only through the event loop. The last call after the deadline catches a change
// made during the final pump, and means the predicate runs at least once even with ms = 0.
template <typename Pred>
bool waitFor(Pred pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (pred())
            return true;
        zvtest::pumpEvents(20);
    }
    return pred();
}

// Runs the gallery's message box and reads the places it reports.
class GalleryBox
{
public:
    // Only launches the process. Call waitReady before asking for places or the window id, since
    // these are read from output that has not arrived yet.
    explicit GalleryBox(const QStringList& extra = {})
    {
        m_proc.setProgram(zvtest::binDir() + "/zv-kit-gallery");
        m_proc.setArguments(QStringList{"msgbox"} + extra);
        m_proc.start();
    }
    // A failed ASSERT returns from the test early, and killing the process here keeps its box from
    // staying on screen over the following tests.
    ~GalleryBox()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    // Output can arrive in pieces, so it is collected in m_out and the whole buffer is searched
    // for the ready line. Gives up after about 15 seconds.
    bool waitReady()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            m_proc.waitForReadyRead(100);
            m_out += m_proc.readAllStandardOutput();
            if (m_out.contains("ready\n"))
                return true;
        }
        return false;
    }
    // Expects a line of a name and four numbers with single spaces between them: "close 700 300 20
    // 20" gives QRect(700, 300, 20, 20). The first match wins, and an unknown name gives a null
    // rectangle.
    QRect rect(const QByteArray& what) const
    {
        for (const QByteArray& line : m_out.split('\n')) {
            QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == what)
                return QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        }
        return QRect();
    }
    QString winId() const
    {
        for (const QByteArray& line : m_out.split('\n'))
            if (line.startsWith("winid "))
                return QString::fromLatin1(line.mid(6));
        return QString();
    }
    // Call this after the action that closes the box, as it waits up to 10 seconds for the process
    // to end. -1 stands for a timeout or no result line, which keeps it apart from the 0 of a
    // cancelled box. The number is read as decimal, so 0x400 arrives as 1024.
    int result()
    {
        if (m_proc.state() != QProcess::NotRunning && !m_proc.waitForFinished(10000))
            return -1;
        m_out += m_proc.readAllStandardOutput();
        for (const QByteArray& line : m_out.split('\n'))
            if (line.startsWith("result "))
                return line.mid(7).toInt();
        return -1;
    }

private:
    QProcess m_proc;
    // All output read so far. It is only appended to, so places reported early can still be looked
    // up later.
    QByteArray m_out;
};

void clickAt(const QPoint& p)
{
    zvtest::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}, 150);
    zvtest::xdotool({"click", "1"}, 150);
}
} // namespace

// Closes a box in three ways: OK, the close button and Escape. The box ends with its process, so
// each way gets a new GalleryBox in its own scope.
TEST(KitDisplay, MessageBoxCentredAndResultCodes)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        GalleryBox box;
        ASSERT_TRUE(box.waitReady());
        const QRect r = box.rect("box");
        EXPECT_EQ((screen.width() - r.width()) / 2, r.x());
        EXPECT_EQ((screen.height() - r.height()) / 2, r.y());
        const QRect ok = box.rect("button:OK");
        // A missing button would give a null rectangle, and the click would then go to an
        // unrelated place on the screen.
        ASSERT_FALSE(ok.isNull());
        EXPECT_GE(ok.width(), 80);
        clickAt(ok.center());
        // The values are those of Qt's standard buttons: 0x400 is Ok, and 0x200000 below is Close.
        EXPECT_EQ(0x400, box.result());
    }
    {
        GalleryBox box;
        ASSERT_TRUE(box.waitReady());
        clickAt(box.rect("close").center());
        EXPECT_EQ(0x200000, box.result());
    }
    {
        GalleryBox box;
        ASSERT_TRUE(box.waitReady());
        // The key press goes to the active window, so the box is activated first through the id it
        // printed.
        zvtest::xdotool({"windowactivate", "--sync", box.winId()}, 150);
        zvtest::xdotool({"key", "--clearmodifiers", "Escape"}, 150);
        EXPECT_EQ(0, box.result());
    }
}

TEST(KitDisplay, MessageBoxCentredOnParent)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    GalleryBox box({"--parent"});
    ASSERT_TRUE(box.waitReady());
    const QRect r = box.rect("box");
    // The parent is at (100, 120), 800 x 500.
    EXPECT_EQ(100 + (800 - r.width()) / 2, r.x());
    // The parent's offset is added to half the free space: a box 200 high would start at 120 +
    // (500 - 200) / 2 = 270.
    EXPECT_EQ(120 + (500 - r.height()) / 2, r.y());
    clickAt(box.rect("button:OK").center());
    EXPECT_EQ(0x400, box.result());
}

namespace {
// Without a window manager frame, moving and resizing must come from the widget itself, and pos()
// is also the corner of the client area. The minimum of 200 x 150 is the limit that the resize
// test runs into.
class Frameless : public QZVDialog
{
public:
    Frameless()
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setBackgrounColor(QColor(200, 200, 200));
        setMinimumSize(200, 150);
    }
};

void showAt(QWidget& w, const QRect& geo)
{
    w.setGeometry(geo);
    w.show();
    // windowHandle() is null until the native window exists, so it is tested before isExposed.
    // Mouse input sent before the window is exposed could miss it.
    waitFor([&] { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); });
    zvtest::pumpEvents(200);
}
} // namespace

TEST(KitDisplay, DragByTopBandOnly)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    Frameless w;
    showAt(w, QRect(300, 200, 400, 300));
    // The real position is read back, as a window manager may place the window somewhere other
    // than requested.
    const QPoint start = w.pos();
    // Inside the 40-pixel band: the window follows the drag.
    const QPoint grab = start + QPoint(150, 20);
    zvtest::xdotool({"mousemove", QString::number(grab.x()), QString::number(grab.y())}, 150);
    zvtest::xdotool({"mousedown", "1"}, 150);
    zvtest::xdotool({"mousemove", QString::number(grab.x() + 60), QString::number(grab.y() + 40)}, 150);
    // Both moves are measured from the grab point, so the window must end 80 and 50 away from its
    // start, not at the sum of the two steps.
    zvtest::xdotool({"mousemove", QString::number(grab.x() + 80), QString::number(grab.y() + 50)}, 150);
    zvtest::xdotool({"mouseup", "1"}, 150);
    EXPECT_TRUE(waitFor([&] { return w.pos() == start + QPoint(80, 50); })) << w.pos().x() << "," << w.pos().y();
    // Native position agrees (bottom-left coordinates round trip).
    const int screenH = QGuiApplication::primaryScreen()->geometry().height();
    // Native y counts upwards from the bottom of the screen to the window's lower edge. On a
    // screen 1000 high, a window at y = 250 and 300 high has native y 450, and 1000 - 450 - 300
    // gives 250 back.
    const QPoint native = ZvMacosInterface::getWindowPos(&w);
    EXPECT_EQ(w.pos().x(), native.x());
    EXPECT_EQ(w.pos().y(), screenH - native.y() - w.height());

    // Below the band nothing moves.
    const QPoint moved = w.pos();
    // 120 pixels down is below the 40-pixel band and far from the borders, so the press starts
    // neither a move nor a resize.
    const QPoint low = moved + QPoint(150, 120);
    zvtest::xdotool({"mousemove", QString::number(low.x()), QString::number(low.y())}, 150);
    zvtest::xdotool({"mousedown", "1"}, 150);
    zvtest::xdotool({"mousemove", QString::number(low.x() + 70), QString::number(low.y() + 30)}, 150);
    zvtest::xdotool({"mouseup", "1"}, 150);
    zvtest::pumpEvents(200);
    EXPECT_EQ(moved, w.pos());
}

TEST(KitDisplay, BorderDragResizesWithinLimits)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    Frameless w;
    showAt(w, QRect(300, 200, 400, 300));
    const QRect before = w.geometry();
    // Right edge, middle: 4-pixel zone.
    QPoint edge(before.right() - 1, before.top() + 150);
    // The pointer first rests inside the window and then enters the zone with no button down, so
    // the hover sets the resize state before the press.
    zvtest::xdotool({"mousemove", QString::number(edge.x() - 20), QString::number(edge.y())}, 150);
    zvtest::xdotool({"mousemove", QString::number(edge.x()), QString::number(edge.y())}, 150);
    EXPECT_EQ(QBaseDrawWidget::RightState, w.cursorAndState());
    zvtest::xdotool({"mousedown", "1"}, 150);
    zvtest::xdotool({"mousemove", QString::number(edge.x() + 50), QString::number(edge.y() + 10)}, 150);
    // The pointer also drifts 10 pixels down. Only the right edge is being dragged, so the height
    // and the top left corner must not change.
    zvtest::xdotool({"mousemove", QString::number(edge.x() + 100), QString::number(edge.y() + 10)}, 150);
    zvtest::xdotool({"mouseup", "1"}, 150);
    EXPECT_TRUE(waitFor([&] { return w.width() == before.width() + 100; })) << w.width();
    EXPECT_EQ(before.height(), w.height());
    EXPECT_EQ(before.topLeft(), w.pos());

    // Shrinking stops above the minimum width.
    const QRect now = w.geometry();
    edge = QPoint(now.right() - 1, now.top() + 150);
    zvtest::xdotool({"mousemove", QString::number(edge.x() - 20), QString::number(edge.y())}, 150);
    zvtest::xdotool({"mousemove", QString::number(edge.x()), QString::number(edge.y())}, 150);
    zvtest::xdotool({"mousedown", "1"}, 150);
    // A single jump to 100 pixels from the left edge asks for a width of about 102, below the
    // minimum of 200. The window therefore keeps its 500 pixels instead of stopping at the limit.
    zvtest::xdotool({"mousemove", QString::number(now.left() + 100), QString::number(edge.y())}, 150);
    zvtest::xdotool({"mouseup", "1"}, 150);
    zvtest::pumpEvents(200);
    EXPECT_GT(w.width(), w.minimumWidth());
    EXPECT_EQ(now.width(), w.width()); // a step below the minimum is dropped
}

namespace {
QImage fourColourStrip()
{
    // 160 x 60 pixels: 40-pixel segments red, green, blue, grey.
    QImage img(160, 60, QImage::Format_ARGB32);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)};
    // x / 40 picks the segment: columns 0 to 39 give index 0, red, and 120 to 159 give index 3,
    // grey.
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 60; ++y)
            img.setPixel(x, y, colours[x / 40]);
    return img;
}
} // namespace

TEST(KitDisplay, ButtonHoverRepaints)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget host;
    host.setWindowFlags(Qt::FramelessWindowHint);
    host.setGeometry(500, 400, 100, 100);
    QZVBaseButton btn(&host);
    QImage strip = fourColourStrip();
    btn.setButtonImage(&strip, false, false);
    btn.move(40, 30);
    // The strip holds four images side by side and is drawn at half size: 160 / 4 / 2 = 20 wide
    // and 60 / 2 = 30 high.
    EXPECT_EQ(QSize(20, 30), btn.size());
    showAt(host, QRect(500, 400, 100, 100));
    // The button covers x 540 to 559 and y 430 to 459 on the screen, so this point is off it and
    // the first segment, red, is shown.
    zvtest::xdotool({"mousemove", "520", "400"}, 150);
    QImage normal = btn.grab().toImage();
    EXPECT_EQ(qRgb(255, 0, 0), normal.pixel(normal.width() / 2, normal.height() / 2));
    const QPoint centre = btn.mapToGlobal(QPoint(10, 15));
    zvtest::xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}, 150);
    // The pointer's arrival comes back as an event from the X server, so the state is polled.
    // State 1 selects the second segment, green.
    EXPECT_TRUE(waitFor([&] { return btn.getBtnState() == 1; }));
    // What the X server shows, not only what the widget would paint.
    QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, centre.x() - 2, centre.y() - 2, 4, 4).toImage();
    // The alpha of a screen grab is replaced by 0xFF, because qRgb yields opaque values and the
    // comparison covers all 32 bits.
    EXPECT_EQ(qRgb(0, 255, 0), (screen.pixel(2, 2) & 0xFFFFFF) | 0xFF000000);
}

TEST(KitDisplay, KeepAboveAndTransientParent)
{
    ZV_REQUIRE_DISPLAY();
    QWidget parent;
    showAt(parent, QRect(50, 50, 300, 200));
    // Qt::Window gives the child a native window of its own while it keeps its QWidget parent, so
    // there are two window ids to relate.
    QWidget child(&parent, Qt::Window);
    showAt(child, QRect(80, 80, 100, 100));
    ZvMacosInterface::setWgtTopLevel(&child);
    zvtest::pumpEvents(100);
    EXPECT_EQ(quintptr(parent.winId()), ZvNativeWindow::transientFor(quintptr(child.winId())));

    QUiCommonInterface::setWindowTopHint(parent, true);
    // The keep-above state may change only after the call has returned, so it is polled in both
    // directions. Checking the removal as well shows that the hint does not stick.
    EXPECT_TRUE(waitFor([&] { return ZvNativeWindow::isKeptAbove(quintptr(parent.winId())); }));
    QUiCommonInterface::setWindowTopHint(parent, false);
    EXPECT_TRUE(waitFor([&] { return !ZvNativeWindow::isKeptAbove(quintptr(parent.winId())); }));
}
