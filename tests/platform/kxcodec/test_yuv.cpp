// The recorder's own BGRA to YUV 4:2:0 conversion against the formula and the scaler.
#include "kx_picture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace {

// Checks kx::bgraToYuv420 in two ways: flat colours must give exact known values, and smooth
// gradients must come within 1 of what swscale makes of the same pixels. Yuv owns the three output
// planes, hands them to the conversion and reads single samples back through the strides. The
// strides are wider than the picture, so a conversion that took the width for the row length would
// put its samples in the wrong place. Both tests fill a BGRA buffer, convert it and compare plane
// by plane.
struct Yuv {
    int w, h;
    std::vector<uint8_t> planes[3];
    int strides[3];
    Yuv(int width, int height) : w(width), h(height) {
        strides[0] = w + 16;  // rows wider than the picture
        strides[1] = strides[2] = w / 2 + 8;
        planes[0].assign(size_t(strides[0]) * h, 0);
        // Chroma is halved both ways: a 64x48 picture has 32x24 samples per chroma plane, in rows
        // of 40 bytes. The halving is exact only for even sizes.
        planes[1].assign(size_t(strides[1]) * h / 2, 0);
        planes[2].assign(size_t(strides[2]) * h / 2, 0);
    }
    uint8_t at(int p, int x, int y) const { return planes[p][size_t(y) * strides[p] + x]; }
    void convert(const std::vector<uint8_t>& bgra, int stride) {
        uint8_t* d[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        kx::bgraToYuv420(bgra.data(), stride, w, h, d, strides);
    }
};

}  // namespace

TEST(KxYuv, FlatColoursGiveTheLimitedRangeBt601Values) {
    struct Case { uint8_t r, g, b; int y, u, v; } cases[] = {
        {255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 81, 90, 240},
        {0, 255, 0, 145, 54, 34},       {0, 0, 255, 41, 240, 110}, {128, 128, 128, 126, 128, 128}};
    // With one colour all over, each 2x2 block has that colour as its mean, so chroma can be
    // compared exactly too.
    for (const Case& c : cases) {
        const int w = 6, h = 4, stride = w * 4 + 12;
        std::vector<uint8_t> bgra(size_t(stride) * h, 0x55);  // the padding must not be read
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &bgra[size_t(y) * stride + x * 4];
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
            }
        Yuv out(w, h);
        out.convert(bgra, stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(out.at(0, x, y), c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                EXPECT_EQ(out.at(1, x, y), c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
                EXPECT_EQ(out.at(2, x, y), c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
            }
    }
}

TEST(KxYuv, GradientsMatchTheScaler) {
    const int w = 64, h = 48;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
            // No channel wraps: the largest values are 252, 235 and 220. A wrap would make a hard
            // edge, where the two chroma filters may differ.
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t((x + y) * 2), p[3] = 255;
        }
    Yuv own(w, h);
    own.convert(bgra, w * 4);
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    // The buffer is sized from format, width and height, so these are set first. Its rows may be
    // padded, hence the linesize in the comparison.
    ASSERT_GE(av_frame_get_buffer(f, 0), 0);
    SwsContext* c = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    const uint8_t* src[1] = {bgra.data()};
    const int stride[1] = {w * 4};
    sws_scale(c, src, stride, 0, h, f->data, f->linesize);
    // Same matrix; on smooth pictures the block mean and the scaler's chroma filter agree too.
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                ASSERT_LE(std::abs(int(own.at(p, x, y)) - int(f->data[p][y * f->linesize[p] + x])), 1)
                    << "plane " << p << " at " << x << "," << y;
    }
    sws_freeContext(c);
    av_frame_free(&f);
}
