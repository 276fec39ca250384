// Pointer, cursor, window activation and presses elsewhere on the display,
// driven with xdotool under the test display's window manager.
#include "QWndInfo.h"
#include "ZVHelper.h"
#include "ZvCommonInterface.h"
#include "ZvGlobalMouseMonitor.h"
#include "ZvTestSupport.h"
#include "ZvX11Activate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>

namespace {

// Handles Qt events until the condition holds or ms milliseconds have passed. The condition is
// evaluated once more at the end, so one that comes true in the last round still counts. It
// therefore runs at least twice and must be harmless to repeat.
bool waitForX11Native(const std::function<bool()>& cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// The result is dropped, so a failed xdotool call shows up only through the checks that follow it.
void xdo(const QStringList& args) { zvtest::run("xdotool", args, 10000); }

// A window owned by another process, for tests that need a foreign X client. The id stays 0 if the
// window never appears, so check it before relying on it. The process lives as long as this
// object.
struct MessageWindow
{
    QProcess proc;
    unsigned long long id = 0;
    explicit MessageWindow(const QString& title)
    {
        proc.start("xmessage", {"-name", title, "-title", title, "window " + title});
        proc.waitForStarted(5000);
        // The window is mapped some time after the process starts, hence the polling. The ^ and $
        // anchors keep longer titles from matching, the last line wins if several windows match,
        // and empty output converts to 0, which means try again.
        waitForX11Native([&] {
            auto r = zvtest::run("xdotool", {"search", "--name", "^" + title + "$"}, 5000);
            id = r.out.trimmed().split('\n').last().toULongLong();
            return id != 0;
        });
    }
    ~MessageWindow()
    {
        proc.kill();
        proc.waitForFinished(3000);
    }
};

} // namespace

TEST(NativePointer, PositionButtonsAndCursorImage)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    // Presses land on a window of ours, never on the desktop (whose menus
    // would open).
    QWidget target;
    target.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    target.setGeometry(100, 30, 200, 100);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, 20000));
    xdo({"mousemove", "123", "45"});
    EXPECT_EQ(ZvCommonInterface::getMousePoint(), QPoint(123, 45));
    EXPECT_FALSE(ZvCommonInterface::mouseIsPressed());
    xdo({"mousedown", "1"});
    // Both buttons are sampled while button 1 is still down; the checks come after the release.
    const bool left = ZvCommonInterface::mouseIsPressed();
    const bool right = ZvCommonInterface::mouseRightBtnIsPressed();
    xdo({"mouseup", "1"});
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);
    EXPECT_FALSE(ZvCommonInterface::mouseIsPressed());
    xdo({"mousedown", "3"});
    EXPECT_TRUE(ZvCommonInterface::mouseRightBtnIsPressed());
    xdo({"mouseup", "3"});

    // The state may be read from any thread.
    QPoint fromThread;
    // The pointer has not moved since the first step, so the thread must see the same point.
    // wait() returns after the lambda has finished, which makes fromThread ready to read here.
    std::unique_ptr<QThread> t(QThread::create([&] { fromThread = ZvCommonInterface::getMousePoint(); }));
    t->start();
    t->wait();
    EXPECT_EQ(fromThread, QPoint(123, 45));

    // Starts outside any image, so a hot spot that is never filled in fails the last check.
    QPoint hot(-1, -1);
    const QImage cursor = ZvCommonInterface::getMacCursor(hot);
    ASSERT_FALSE(cursor.isNull());
    EXPECT_GT(cursor.width(), 0);
    EXPECT_TRUE(QRect(QPoint(0, 0), cursor.size()).contains(hot));
}

TEST(NativeWindows, ActivateRaisesTheTargetAndRefusesUnknownIds)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xmessage");
    MessageWindow a("zv-activate-a"), b("zv-activate-b");
    ASSERT_NE(a.id, 0u);
    ASSERT_NE(b.id, 0u);
    QWndInfo info;
    // Activating a and then b means at least the second pass has to take the focus from another
    // window.
    for (auto* w : {&a, &b}) {
        info.m_nWindowId = w->id;
        EXPECT_TRUE(CommonFunc::ActivateMacApp(&info));
        // The window manager changes the active window in its own time, so the request's success
        // alone does not show that it has happened.
        EXPECT_TRUE(waitForX11Native([&] {
            return zvtest::run("xdotool", {"getactivewindow"}).out.trimmed().toULongLong() == w->id;
        })) << "window " << w->id;
        EXPECT_EQ(ZvX11Activate::activeWindow(), uint32_t(w->id));
    }
    info.m_nWindowId = 0x7ffffff0;
    EXPECT_FALSE(CommonFunc::ActivateMacApp(&info));
    EXPECT_FALSE(CommonFunc::ActivateMacApp(nullptr));
    EXPECT_TRUE(CommonFunc::CanRecordScreen());
}

TEST(NativeWindows, WindowNumberIsTheTopLevelX11Id)
{
    ZV_REQUIRE_DISPLAY();
    QWidget top;
    auto* child = new QWidget(&top);
    // Gives the child an X window of its own. Without it there would be no separate child id to
    // map back to the top-level window.
    child->setAttribute(Qt::WA_NativeWindow);
    top.resize(200, 100);
    top.show();
    ASSERT_TRUE(waitForX11Native([&] { return top.isVisible(); }));
    EXPECT_EQ(CommonFunc::ConvertWinId(child->winId()), unsigned(top.winId()));
    EXPECT_EQ(CommonFunc::ConvertWinId(top.winId()), unsigned(top.winId()));
    EXPECT_EQ(CommonFunc::ConvertWinId(0), 0u);
}

// The signal's arguments are read by position: 0 is the button, 1 the global point and 2 whether
// the press hit a window of this process.
TEST(NativeMouseMonitor, PressesElsewhereAreReportedOwnWindowsAreMarked)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xmessage");
    ZvGlobalMouseMonitor monitor;
    if (!monitor.isActive())
        GTEST_SKIP() << "no XInput 2";
    QSignalSpy spy(&monitor, &ZvGlobalMouseMonitor::pressed);
    MessageWindow other("zv-monitor-other");
    QWidget own;
    own.setWindowTitle("zv-monitor-own");
    own.setGeometry(600, 300, 200, 150);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own, 20000));

    // The --shell form prints lines such as X=40, and mid(2) cuts off the two characters before
    // the number. Five pixels in from that corner is inside the other window.
    auto geo = zvtest::run("xdotool", {"getwindowgeometry", "--shell", QString::number(other.id)}).out;
    int x = 0, y = 0;
    for (const QByteArray& line : geo.split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    xdo({"mousemove", QString::number(x + 5), QString::number(y + 5), "click", "1"});
    ASSERT_TRUE(waitForX11Native([&] { return spy.size() >= 1; }));
    EXPECT_EQ(spy.last().at(0).toInt(), 1);
    EXPECT_FALSE(spy.last().at(2).toBool());

    // The window manager may place the window somewhere other than 600,300, so the middle of the
    // 200 by 150 area is mapped from its real position.
    const QPoint inside = own.mapToGlobal(QPoint(100, 75));
    xdo({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    ASSERT_TRUE(waitForX11Native([&] { return spy.size() >= 2; }));
    EXPECT_TRUE(spy.last().at(2).toBool());
    EXPECT_EQ(spy.last().at(1).toPoint(), inside);
}
