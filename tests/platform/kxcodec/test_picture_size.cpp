// The size a processed picture takes when no output size is asked for: its own, odd sides
// too, where its pixels keep their shape; even on both sides, rounded alike, where they
// change it, so that the picture keeps its shape.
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

TEST(PictureSize, OwnSizeKeepsThePictureOrIsEvenWhereItsPixelsChangeShape) {
    struct Case {
        int srcW, srcH;
        uint32_t aspectX, aspectY;
        double pixelAspect;  // of the source's pixels; the output's are square
        int w, h;
    };
    const Case cases[] = {
        {1279, 719, 0, 0, 1, 1279, 719},   // odd sides kept: encoders that take none say so
        {1280, 720, 0, 0, 1, 1280, 720},
        {1, 1, 0, 0, 1, 1, 1},
        {1279, 719, 4, 3, 1, 958, 718},    // an aspect set follows the even height
        {1279, 719, 0, 0, 4.0 / 3, 1702, 718},  // pixels made square: both sides even
        {3, 2, 4, 3, 1, 2, 2},             // too small to lose a line; the width still even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " aspect " << c.aspectX << ":" << c.aspectY
                                        << " pixels " << c.pixelAspect);
        kx::PictureSettings s;
        s.aspectX = c.aspectX;
        s.aspectY = c.aspectY;
        int w = 0, h = 0;
        ASSERT_TRUE(kx::renderedSize(c.srcW, c.srcH, s, 0, 0, &w, &h, c.pixelAspect, 1));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
        kx::Picture in = white(c.srcW, c.srcH);
        in.pixelAspect = c.pixelAspect;
        const kx::Picture out = kx::render(in, s, 0, 0);
        EXPECT_EQ(c.w, out.width);
        EXPECT_EQ(c.h, out.height);
        if (c.aspectX == 0) {
            // Scaled into the whole frame: no pad bar at any corner.
            for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
                EXPECT_EQ(0xFFFFFFFFu, pixel(out, x, y)) << x << "," << y;
        }
    }
}
