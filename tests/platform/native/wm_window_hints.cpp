// Windows the program places itself, on the test display's window manager
// (openbox, and i3 in the second run): each maps where it was put, at its
// size, and follows the program's later moves and resizes.
#include "ZvTestSupport.h"
#include "ZvWindowHints.h"

#include <QElapsedTimer>
#include <QRect>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

QRect hintsRootRect(QWidget& w)
{
    const quintptr wid = w.internalWinId();
    return QRect(ZvWindowHints::rootPosition(wid), ZvWindowHints::windowSize(wid));
}

bool hintsMapped(QWidget& w)
{
    return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
}

struct HintsCase
{
    const char* name;
    Qt::WindowFlags flags;
    ZvWindowHints::Type type;
    QRect geometry;
};

class WindowHints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xprop");
        ASSERT_EQ(zvtest::runningWindowManager(), zvtest::windowManager());
    }
};

} // namespace

// A bar lower than a tiling manager makes a floating window, a tool box at the
// screen's corner (which it would centre) and a dialog: each lands exactly
// where it was put, at its size, and moves and resizes with the program
// afterwards, also after it was shown again.
TEST_F(WindowHints, FloatAtOwnGeometry)
{
    const HintsCase cases[] = {
        {"bar", Qt::Window | Qt::FramelessWindowHint, ZvWindowHints::Type::Keep, QRect(100, 200, 600, 44)},
        {"tool box", Qt::Tool | Qt::FramelessWindowHint, ZvWindowHints::Type::Utility, QRect(0, 0, 462, 80)},
        {"dialog", Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, ZvWindowHints::Type::Dialog,
         QRect(1300, 900, 400, 64)},
    };
    // A window of the manager's own layout beside them, as a user has one.
    QWidget other;
    other.setWindowTitle("other");
    other.resize(400, 300);
    zvtest::showExposed(other);

    for (const HintsCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        w.setWindowFlags(c.flags);
        w.setGeometry(c.geometry);
        ZvWindowHints::floatAtOwnGeometry(&w, c.type);
        w.show();
        ZV_WAIT_TRUE(hintsMapped(w) && hintsRootRect(w) == c.geometry);
        if (c.type == ZvWindowHints::Type::Utility) {
            EXPECT_EQ(ZvWindowHints::windowTypes(w.internalWinId()).value(0), "_NET_WM_WINDOW_TYPE_UTILITY");
        }
        if (c.type == ZvWindowHints::Type::Dialog) {
            EXPECT_EQ(ZvWindowHints::windowTypes(w.internalWinId()).value(0), "_NET_WM_WINDOW_TYPE_DIALOG");
        }
        // Once shown, the size is the program's to change.
        ZV_WAIT_TRUE(!ZvWindowHints::fixedSizeHint(w.internalWinId()));
        const QRect later(50, 60, 900, 284);
        w.setGeometry(later);
        ZV_WAIT_TRUE(hintsRootRect(w) == later);

        w.hide();
        ZV_WAIT_TRUE(!hintsMapped(w));
        w.move(c.geometry.topLeft());
        w.show();
        ZV_WAIT_TRUE(hintsMapped(w) && hintsRootRect(w).topLeft() == c.geometry.topLeft());
        EXPECT_EQ(hintsRootRect(w).size(), later.size());
    }
}

// A bar lower than a tiling manager makes a floating window, shown by a
// program that then stays busy (it sees none of the manager's answers): the
// server shows it at its own place and size all the same.
TEST_F(WindowHints, BarReachesItsGeometryWhileTheProgramIsBusy)
{
    const QRect g(140, 580, 600, 44);
    QWidget w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setGeometry(g);
    ZvWindowHints::floatAtOwnGeometry(&w);
    w.show();
    // No event is handled from here until the bar is where it was put.
    const quintptr wid = w.internalWinId();
    QElapsedTimer t;
    t.start();
    bool reached = false;
    while (!reached && t.elapsed() < 20000) {
        reached = ZvWindowHints::viewable(wid) && hintsRootRect(w) == g;
        if (!reached)
            QThread::msleep(10);
    }
    EXPECT_TRUE(reached) << "viewable " << ZvWindowHints::viewable(wid) << ", at " << hintsRootRect(w).x() << ","
                         << hintsRootRect(w).y() << " " << hintsRootRect(w).width() << "x" << hintsRootRect(w).height();
    // Once the program sees it shown, the size is its own to change again.
    ZV_WAIT_TRUE(!ZvWindowHints::fixedSizeHint(wid));
    EXPECT_EQ(hintsRootRect(w), g);
}

// Hidden and shown again at once, also before the manager has shown it (as
// the main window is once after start): the window ends up shown, held by
// the manager where it was put, and still follows the program's moves (which
// the manager answers only after any event it still had to handle).
TEST_F(WindowHints, RemapRightAfterShow)
{
    QWidget other;
    other.setWindowTitle("other");
    other.resize(400, 300);
    zvtest::showExposed(other);

    for (int after : {0, 30, 100, 200}) {
        SCOPED_TRACE(after);
        const QRect g(510, 600, 900, 284);
        QWidget w;
        w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        w.setGeometry(g);
        ZvWindowHints::floatAtOwnGeometry(&w);
        w.show();
        QTest::qWait(after);
        int hidden = 0;
        ZvWindowHints::remap(&w, [&] {
            ++hidden;
            EXPECT_FALSE(w.isVisible());
            w.setGeometry(g.adjusted(0, 0, 1, 1));
            w.setGeometry(g);
        });
        const quintptr wid = w.internalWinId();
        const bool shown = QTest::qWaitFor([&] {
            return hidden == 1 && hintsMapped(w) && ZvWindowHints::viewable(wid) && hintsRootRect(w) == g;
        }, 20000);
        ASSERT_TRUE(shown) << "hidden " << hidden << " times, viewable " << ZvWindowHints::viewable(wid) << ", withdrawn "
                           << ZvWindowHints::withdrawn(wid) << ", at " << hintsRootRect(w).x() << ","
                           << hintsRootRect(w).y();
        EXPECT_FALSE(ZvWindowHints::withdrawn(wid));
        const QRect later(300, 200, 900, 284);
        w.setGeometry(later);
        ZV_WAIT_TRUE(hintsRootRect(w) == later);
        EXPECT_TRUE(ZvWindowHints::viewable(wid)) << "the manager let go of the window";
        EXPECT_FALSE(ZvWindowHints::withdrawn(wid));
    }
}
