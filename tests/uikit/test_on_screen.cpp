// The rule that keeps a window's frame on its screen.
#include "ZvOnScreen.h"

#include <gtest/gtest.h>

TEST(OnScreenRule, FramesAreMovedTheLeastThatBringsThemInside)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case { const char* what; QRect frame; QPoint expected; };
    const Case cases[] = {
        {"inside stays", {100, 100, 800, 600}, {100, 100}},
        {"title bar above the screen", {52, -157, 796, 620}, {52, 0}},
        {"left edge off", {-76, 50, 1052, 512}, {0, 50}},
        {"bottom-right corner off", {1500, 900, 800, 600}, {1120, 480}},
        {"wider than the screen: left edge", {300, 100, 2500, 600}, {0, 100}},
        {"taller than the screen: top edge", {300, 500, 800, 1500}, {300, 0}},
    };
    for (const Case& c : cases) {
        // Only the position may change, never the size. A frame past the right or bottom edge
        // moves back by the overhang: 1920 - 800 = 1120 and 1080 - 600 = 480. One that is too
        // large is aligned to the left or top edge instead.
        const QRect fitted = zvscreen::fitInside(c.frame, screen);
        EXPECT_EQ(c.expected, fitted.topLeft()) << c.what;
        EXPECT_EQ(c.frame.size(), fitted.size()) << c.what;
    }
    // A second screen to the right: its own edges count.
    const QRect second(1920, 0, 1280, 1024);
    // Left of this screen, x rises from 1800 to its edge at 1920; y falls from 500 to 1024 - 600 =
    // 424.
    EXPECT_EQ(QPoint(1920, 424), zvscreen::fitInside(QRect(1800, 500, 800, 600), second).topLeft());
}
