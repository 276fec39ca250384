/*
 * Exercises the system services and window helpers that can be checked without a window on screen:
 * power requests, os-release parsing, clocks and the conversion of vertical coordinates. The tests
 * call static functions directly and do not build on one another. The power test replaces shared
 * state, the backend callback, and clears it before it ends. The last test runs only where there
 * is no X11 connection.
 */
#include "ZvNativeWindow.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

TEST(WindowServices, PowerBackendRecordsRequests)
{
    QList<ZvPower::Action> seen;
    // The callback refers to the local list, so it must not stay installed past this test. Its
    // return value is what request() hands back.
    ZvPower::setBackend([&](ZvPower::Action a) { seen << a; return true; });
    EXPECT_TRUE(ZvPower::request(ZvPower::PowerOff));
    EXPECT_TRUE(ZvPower::request(ZvPower::Suspend));
    ZvPower::setBackend([&](ZvPower::Action) { return false; });
    EXPECT_FALSE(ZvPower::request(ZvPower::Suspend));
    ZvPower::setBackend(nullptr);
    // Two entries, not three: the refused Suspend went to the second backend, which notes nothing.
    ASSERT_EQ(2, seen.size());
    EXPECT_EQ(ZvPower::PowerOff, seen[0]);
    EXPECT_EQ(ZvPower::Suspend, seen[1]);
}

TEST(WindowServices, OsReleaseParsing)
{
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION_ID=39\n", "Fedora 39"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"", "Unkown"},
        {"garbage without equals\n=\n", "Unkown"},
    };
    // PRETTY_NAME wins where present; otherwise NAME and VERSION_ID are joined by a space, and
    // quotes of either kind are dropped.
    for (const Case& c : cases)
        EXPECT_EQ(QString(c.result), ZvSystemInfo::osVersionFromOsRelease(c.text)) << c.text;
    EXPECT_FALSE(ZvSystemInfo::osVersionText().isEmpty());
}

TEST(WindowServices, ClocksAndSleep)
{
    const long long t0 = ZvClock::monotonicUs();
    ZvClock::sleepUs(20000);
    const long long t1 = ZvClock::monotonicUs();
    // A sleep may overrun on a busy machine but not end early, hence the exact lower bound and the
    // wide upper one.
    EXPECT_GE(t1 - t0, 20000);
    EXPECT_LT(t1 - t0, 2000000);
    const long long wall = ZvClock::wallUs();
    EXPECT_NEAR(double(wall) / 1e6, double(QDateTime::currentMSecsSinceEpoch()) / 1e3, 2.0);
}

TEST(WindowServices, BottomLeftRoundTrip)
{
    for (int top : {0, 17, 500, 1079})
        for (int h : {1, 40, 300})
            EXPECT_EQ(top, ZvNativeWindow::fromBottomLeftY(ZvNativeWindow::toBottomLeftY(top, h, 1080), h, 1080));
    // The round trip alone would also pass if both conversions did nothing, so one value is
    // pinned: 930 is the distance from the window's lower edge to the bottom of the screen.
    EXPECT_EQ(1080 - 100 - 50, ZvNativeWindow::toBottomLeftY(100, 50, 1080));
}

TEST(WindowServices, NoDisplayQueriesAreEmpty)
{
    // Offscreen: no X connection, nothing to ask.
    if (ZvNativeWindow::haveX11())
        GTEST_SKIP() << "runs offscreen only";
    EXPECT_TRUE(ZvNativeWindow::frameGeometry(1234).isNull());
    EXPECT_EQ(0u, ZvNativeWindow::transientFor(1234));
    EXPECT_FALSE(ZvNativeWindow::isKeptAbove(1234));
}
