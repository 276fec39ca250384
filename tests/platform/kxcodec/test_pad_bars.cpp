// The bars around a picture fitted into another shape are one colour to their last pixel:
// the scaler writes whole blocks of pixels, past the right edge of the picture's box into
// the bar beside it.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"
#include "kx_picture.h"
#include "kxcodec.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every pixel of `w` x `h` BGRA rows outside the centred box of `fw` x `fh` that is not
// `color`, as "x,y" (at most a few).
QStringList strayBarPixels(const uint8_t* px, int stride, int w, int h, int fw, int fh, uint32_t color) {
    QStringList stray;
    const int left = (w - fw) / 2, top = (h - fh) / 2;
    for (int y = 0; y < h && stray.size() < 5; ++y)
        for (int x = 0; x < w && stray.size() < 5; ++x) {
            if (x >= left && x < left + fw && y >= top && y < top + fh) continue;
            const uint8_t* p = px + size_t(y) * stride + size_t(x) * 4;
            const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            if (v != color) stray << QString("%1,%2=%3").arg(x).arg(y).arg(v, 8, 16, QChar('0'));
        }
    return stray;
}

}  // namespace

TEST(PadBars, RenderedPicturesKeepTheirBarsClean) {
    struct Case {
        int srcW, srcH, outW, outH;
    };
    // Boxes whose widths are not whole blocks of the scaler: 267, 213, 799 and 99 pixels.
    const Case cases[] = {{320, 240, 402, 200}, {640, 480, 400, 160}, {1198, 600, 800, 400}, {198, 200, 160, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " into " << c.outW << "x" << c.outH);
        kx::Picture src;
        src.width = c.srcW;
        src.height = c.srcH;
        src.bgra.resize(size_t(c.srcW) * c.srcH * 4);
        for (int y = 0; y < c.srcH; ++y)
            for (int x = 0; x < c.srcW; ++x) {
                uint8_t* p = src.bgra.data() + (size_t(y) * c.srcW + x) * 4;
                p[0] = uint8_t(x * 7), p[1] = 0xE0, p[2] = uint8_t(y * 5), p[3] = 0xFF;
            }
        kx::PictureSettings s;
        s.padColor = 0xFF102030;
        const kx::Picture out = kx::render(src, s, c.outW, c.outH);
        ASSERT_EQ(out.width, c.outW);
        int fw = 0, fh = 0;
        kx::fitBox(c.outW, c.outH, double(c.srcW) / c.srcH, &fw, &fh);
        ASSERT_LT(fw, c.outW);
        const QStringList stray = strayBarPixels(out.bgra.data(), c.outW * 4, c.outW, c.outH, fw, fh, s.padColor);
        EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
    }
}

// A file played at an open size of another shape: the decoded picture is scaled straight
// into its box, and the bars beside it stay black.
TEST(PadBars, PlayedPicturesKeepTheirBarsClean) {
    KX_REQUIRE_FFMPEG();
    const QString clip = kxtest::media("bars-yellow-320x240.mp4", {"-f", "lavfi", "-i", "color=c=yellow:s=320x240:d=0.2",
                                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    for (auto [w, h] : {std::pair{402, 200}, std::pair{610, 300}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
        ASSERT_EQ(KXCodec_PlayerOpenFile(p, clip.toUtf8().constData(), uint32_t(w), uint32_t(h), 0, 0), 1);
        unsigned char* bmp = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0);
        ASSERT_NE(bmp, nullptr);
        QImage shot;
        EXPECT_TRUE(shot.loadFromData(bmp, int(KXCodec_PlayerGetVideoImageSize(p, bmp)), "BMP"));
        KXCodec_PlayerFreeVideoImage(p, bmp);
        KXCodec_PlayerRelease(p);
        ASSERT_EQ(shot.size(), QSize(w, h));
        shot = shot.convertToFormat(QImage::Format_ARGB32);
        int fw = 0, fh = 0;
        kx::fitBox(w, h, 320.0 / 240.0, &fw, &fh);
        const QStringList stray = strayBarPixels(shot.constBits(), int(shot.bytesPerLine()), w, h, fw, fh, 0xFF000000);
        EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
    }
}
