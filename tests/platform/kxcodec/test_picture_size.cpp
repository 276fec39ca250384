// The size a processed picture takes when no output size is asked for: even
// on both sides, rounded alike, so that the picture keeps its shape.
#include "kx_picture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

kx::Picture white(int w, int h) {
    kx::Picture p;
    p.width = w;
    p.height = h;
    p.bgra.assign(size_t(w) * h * 4, 0xFF);
    return p;
}

uint32_t pixel(const kx::Picture& p, int x, int y) {
    const uint8_t* q = p.bgra.data() + (size_t(y) * p.width + x) * 4;
    return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
}

}  // namespace

TEST(PictureSize, OwnSizeIsEvenOnBothSidesAndFilledByThePicture) {
    struct Case {
        int srcW, srcH;
        uint32_t aspectX, aspectY;
        int w, h;
    };
    const Case cases[] = {
        {1279, 719, 0, 0, 1278, 718},  // both sides down, not 1280 x 718
        {719, 1279, 0, 0, 718, 1278},
        {1280, 720, 0, 0, 1280, 720},  // even sizes stay
        {1279, 719, 4, 3, 958, 718},   // an aspect set follows the even height
        {3, 2, 0, 0, 2, 2},            // too small to lose a line; the width still rounds down
        {4097, 2, 0, 0, 4096, 2},      // as 3 x 3 gives 2 x 2: never up
        {3, 3, 0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " aspect " << c.aspectX << ":" << c.aspectY);
        kx::PictureSettings s;
        s.aspectX = c.aspectX;
        s.aspectY = c.aspectY;
        int w = 0, h = 0;
        ASSERT_TRUE(kx::renderedSize(c.srcW, c.srcH, s, 0, 0, &w, &h));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
        const kx::Picture out = kx::render(white(c.srcW, c.srcH), s, 0, 0);
        EXPECT_EQ(c.w, out.width);
        EXPECT_EQ(c.h, out.height);
        if (c.aspectX == 0) {
            // Scaled into the whole frame: no pad bar at any corner.
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                EXPECT_EQ(0xFFFFFFFFu, pixel(out, x, y)) << x << "," << y;
        }
    }
}
