#include "ZvWindowPlacement.h"

#include <gtest/gtest.h>

namespace {
const QSize kBar(600, 44);
}

TEST(ToolbarPlacement, RulesInOrder)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case { const char* what; QPoint area; QSize size; QPoint expected; };
    const Case cases[] = {
        // Room below: 3 px under the area, right end 2 px past the area's right end.
        {"below", {100, 100}, {400, 300}, {500 + 2 - 600, 400 + 3}},
        // No room below, room to the right: right of it, 3 px above its top.
        {"right", {0, 0}, {800, 1060}, {802, -3}},
        {"above", {0, 200}, {1900, 880}, {1902 - 600, 197 - 44}},
        {"left", {700, 0}, {1220, 1080}, {697 - 600, 1082 - 44}},
        // The whole screen: inside its top-right corner, 27 px below the top.
        {"inside", {0, 0}, {1920, 1080}, {1922 - 600, 27}},
    };
    for (const Case& c : cases) {
        const zvplace::ToolbarPlace p = zvplace::toolbarPosition(screen, c.area, c.size, false, kBar, true);
        EXPECT_TRUE(p.placed) << c.what;
        EXPECT_EQ(c.expected, p.pos) << c.what;
    }
}

TEST(ToolbarPlacement, HiddenOnlyWhenTheScreenIsNoLongerPrimary)
{
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_FALSE(zvplace::toolbarPosition(screen, {0, 0}, {1920, 1080}, false, kBar, false).placed);
    // A rule that fits still places it.
    EXPECT_TRUE(zvplace::toolbarPosition(screen, {100, 100}, {400, 300}, false, kBar, false).placed);
}

TEST(ToolbarPlacement, WindowAndGameAreasAreTakenFromTheOrigin)
{
    const QRect second(1920, 100, 1920, 1080);
    EXPECT_EQ(QPoint(-98, 403), zvplace::toolbarPosition(second, {100, 100}, {400, 300}, true, kBar, true).pos);
    EXPECT_EQ(QPoint(1920 - 98, 503),
              zvplace::toolbarPosition(second, {100, 100}, {400, 300}, false, kBar, true).pos);
}

TEST(ScreenMapping, ProportionalOrCentred)
{
    const QRect from(0, 0, 1440, 900);
    const QRect to(1440, 0, 2880, 1800);
    // The middle of the old screen lands on the middle of the new one.
    EXPECT_EQ(QPoint(2880, 200), zvplace::mapToScreen(from, to, {720, 100}, {900, 284}));
    // Mapped past the right edge: centred instead.
    EXPECT_EQ(QPoint(1440 + (2880 - 900) / 2, (1800 - 284) / 2),
              zvplace::mapToScreen(from, to, {1000, 100}, {900, 284}));
    EXPECT_EQ(QPoint(10 + 45, 20 + 8), zvplace::centreOn(QRect(10, 20, 100, 60), QSize(10, 44)));
}

TEST(MainWindowFirstStart, BesideTheRecordAreaAndOnScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize main(900, 284);
    struct Case { const char* what; QRect area; QPoint expected; };
    const Case cases[] = {
        {"the default area at the top-left: below it", {0, 0, 640, 480}, {510, 500}},
        {"an area away from the centre: centred", {0, 0, 300, 200}, {510, 398}},
        {"a tall area on the left: right of it", {0, 0, 640, 1080}, {660, 398}},
        {"an area at the bottom: above it", {0, 600, 1920, 480}, {510, 296}},
        {"the whole screen: centred", {0, 0, 1920, 1080}, {510, 398}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, zvplace::firstStartPosition(screen, main, c.area)) << c.what;
}
