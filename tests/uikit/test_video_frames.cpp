// The frame copies and texture sizes that the video views share, without OpenGL.
#include "ZVVideoFrame.h"

#include <gtest/gtest.h>

#include <vector>

// Texture sides are powers of two with a minimum of 128. A plan returns true when the size has to
// change, and false when the existing textures can be kept.
TEST(VideoFrames, TextureSizesAndWhenTheyChange)
{
    // A full-HD packed frame: one allocation, then uploads only.
    ZVVideoTextures t;
    ZVVideoFrame packed;
    packed.width = 1920;
    packed.height = 1080;
    // A packed pixel takes 4 bytes, so 7680 / 4 = 1920 pixels, raised to 2048. The scales are the
    // used share of the texture: 1920 / 2048 = 0.9375 and 1080 / 2048 = 0.52734375.
    packed.lineSize0 = 7680;
    EXPECT_TRUE(zvvideo::planPackedTextures(t, packed));
    EXPECT_EQ(2048, t.width);
    EXPECT_EQ(2048, t.height);
    EXPECT_FLOAT_EQ(0.9375f, t.scaleX);
    EXPECT_FLOAT_EQ(0.52734375f, t.scaleY);
    EXPECT_FALSE(zvvideo::planPackedTextures(t, packed));
    // 8196 / 4 = 2049 pixels, one more than 2048 holds, so the width doubles.
    packed.lineSize0 = 8196;  // a stride that outgrows the texture
    EXPECT_TRUE(zvvideo::planPackedTextures(t, packed));
    EXPECT_EQ(4096, t.width);

    // Planar: the Y texture is as wide as the larger of the Y stride and twice a chroma stride.
    ZVVideoTextures y;
    ZVVideoFrame planar;
    planar.width = 640;
    planar.height = 480;
    planar.lineSize0 = 640;
    planar.lineSize1 = planar.lineSize2 = 320;
    EXPECT_TRUE(zvvideo::planYuvTextures(y, planar));
    EXPECT_EQ(1024, y.width);
    EXPECT_EQ(512, y.height);
    EXPECT_EQ(512, y.width / 2) << "chroma textures are half each way";
    EXPECT_FALSE(zvvideo::planYuvTextures(y, planar));
    // Twice this chroma stride is 1280, which now exceeds the Y stride of 640 and raises the width
    // to 2048.
    planar.lineSize2 = 640;
    EXPECT_TRUE(zvvideo::planYuvTextures(y, planar));
    EXPECT_EQ(2048, y.width);

    // Small sides are raised to 128.
    struct Side { qint64 n; int want; };
    for (const Side& s : {Side {0, 128}, Side {1, 128}, Side {127, 128}, Side {129, 256}, Side {1024, 1024}})
        EXPECT_EQ(s.want, zvvideo::textureSide(s.n)) << s.n;
    ZVVideoTextures small;
    ZVVideoFrame tiny;
    tiny.width = 16;
    tiny.height = 200;
    // 64 / 4 = 16 pixels goes up to the minimum of 128, while the height of 200 goes to the next
    // power of two, 256.
    tiny.lineSize0 = 64;
    EXPECT_TRUE(zvvideo::planPackedTextures(small, tiny));
    EXPECT_EQ(128, small.width);
    EXPECT_EQ(256, small.height);
}

TEST(VideoFrames, OddHeightCopyRepeatsTheLastRowAndPadsChroma)
{
    // The odd height of 101 needs 102 luma rows and 51 chroma rows. Half the width is 50, so
    // chroma columns 50 to 63 lie outside the picture.
    const int w = 100, h = 101, strideY = 112, strideC = 64;
    std::vector<unsigned char> Y(size_t(strideY) * h), U(size_t(strideC) * 51), V(size_t(strideC) * 51);
    // Each luma row holds its own number, so a copied byte tells which source row it came from.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < strideY; ++c)
            Y[size_t(r) * strideY + c] = static_cast<unsigned char>(r);
    for (size_t i = 0; i < U.size(); ++i) {
        U[i] = 40;
        V[i] = 200;
    }
    unsigned char* planes[3] = {Y.data(), U.data(), V.data()};
    const int strides[3] = {strideY, strideC, strideC};
    ASSERT_TRUE(zvvideo::yuvFrameFits(planes, w, h, strides));
    const ZVVideoFrame f = zvvideo::copyYuvFrame(planes, w, h, strides);
    ASSERT_EQ(strideY * 102, f.plane0.size());
    EXPECT_EQ(char(100), f.plane0.at(101 * strideY + 5)) << "row 100 once more";
    EXPECT_EQ(char(99), f.plane0.at(99 * strideY + 5));
    for (const QByteArray* chroma : {&f.plane1, &f.plane2}) {
        ASSERT_EQ(strideC * 51, chroma->size());
        // QByteArray yields char, which may be signed, so the expected values are cast the same
        // way before comparing.
        const char inside = chroma == &f.plane1 ? char(40) : char(200);
        for (int r = 0; r < 51; ++r) {
            EXPECT_EQ(inside, chroma->at(r * strideC + 49)) << r;
            // The source holds 40 or 200 here too, so 128, the neutral chroma value, proves that
            // the copy overwrote the padding.
            for (int c = 50; c < strideC; ++c)
                ASSERT_EQ(char(128), chroma->at(r * strideC + c)) << r << "," << c;
        }
    }
    // Bad geometry is refused before anything is read.
    const int shortChroma[3] = {strideY, 49, strideC};
    EXPECT_FALSE(zvvideo::yuvFrameFits(planes, w, h, shortChroma));
    // 100 pixels of 4 bytes need a stride of 400, which makes 399 the largest value refused.
    EXPECT_FALSE(zvvideo::packedFrameFits(100, 10, 399));
    EXPECT_TRUE(zvvideo::packedFrameFits(100, 10, 400));
}
