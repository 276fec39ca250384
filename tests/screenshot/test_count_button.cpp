// The badge of the history button: off by default, top-right or in its rectangle.

#include "QCountButtonEx.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
bool countBadgeRed(const QImage& img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return c.red() > 200 && c.green() < 90 && c.blue() < 90;
}
} // namespace

TEST(CountButtonEx, BadgeCornerOrHintRect)
{
    QCountButtonEx btn;
    btn.resize(40, 30);
    EXPECT_FALSE(countBadgeRed(btn.grab().toImage(), 35, 5));

    btn.setHaveHint(true);
    QImage img = btn.grab().toImage();
    EXPECT_TRUE(countBadgeRed(img, 35, 5)); // centre of (31, 1, 8, 8)
    EXPECT_FALSE(countBadgeRed(img, 10, 20));

    btn.setHintRect(QRect(6, 16, 10, 10));
    img = btn.grab().toImage();
    EXPECT_TRUE(countBadgeRed(img, 11, 21));
    EXPECT_FALSE(countBadgeRed(img, 35, 5));

    btn.setHaveHint(false);
    EXPECT_FALSE(countBadgeRed(btn.grab().toImage(), 11, 21));
}
