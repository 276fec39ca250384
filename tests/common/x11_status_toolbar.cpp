/*
 * Makes the toolbar the active window, sends a real click to another window and expects the
 * toolbar to hide.
 */
#include "QStatusToolbar.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace {
// Tests the condition before the time, so one that already holds returns at once. A timeout is
// silent: callers must check the state themselves.
void pumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

TEST(StatusToolbarX11, ClickingAnotherWindowHidesIt)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget other;
    // Placed away from the toolbar at (100, 100), so the click is aimed at this window alone.
    other.setGeometry(500, 300, 300, 200);
    other.show();
    QStatusToolbar bar;
    bar.move(100, 100);
    bar.show();
    bar.activateWindow();
    pumpUntil([&] { return bar.isActiveWindow(); }, 3000);
    ASSERT_TRUE(bar.isActiveWindow());

    const QPoint c = other.frameGeometry().center();
    zvtest::run("xdotool", {"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"});
    pumpUntil([&] { return !bar.isVisible(); }, 3000);
    EXPECT_FALSE(bar.isVisible());
}
