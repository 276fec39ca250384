// The bars around a picture fitted into another shape are one colour to their last pixel:
// the scaler converts whole blocks of pixels, past the right edge of the picture's box
// into the bar beside it.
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

// A file played at an open size of another shape: the decoded picture is converted (and
// scaled) straight into its box, and the bars beside it stay black.
TEST(PadBars, PlayedPicturesKeepTheirBarsClean) {
    KX_REQUIRE_FFMPEG();
    // 316 pixels wide: not whole blocks of 8 of the scaler's conversion at the same size.
    const QString clip = kxtest::media("bars-yellow-316x240.mp4", {"-f", "lavfi", "-i", "color=c=yellow:s=316x240:d=0.2",
                                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    for (auto [w, h] : {std::pair{400, 240}, std::pair{402, 200}, std::pair{610, 300}}) {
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
        kx::fitBox(w, h, 316.0 / 240.0, &fw, &fh);
        const QStringList stray = strayBarPixels(shot.constBits(), int(shot.bytesPerLine()), w, h, fw, fh, 0xFF000000);
        EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
    }
}
