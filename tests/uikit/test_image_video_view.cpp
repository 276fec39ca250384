// The video view that paints its pictures: frames from another thread, the
// newest one shown, planar frames converted, clears, refused frames, and
// which OpenGL renderers count as drawn by the CPU.
#include "QZVImageVideoView.h"
#include "ZvVideoDrawing.h"

#include <gtest/gtest.h>

#include <QImage>

#include <thread>
#include <vector>

namespace {

// Rows start stride bytes apart, and the bytes past w * 4 stay 0. With w 64 and stride 288, row 1
// begins at byte 288 rather than 256, so a reader that took rows as tightly packed would slant the
// picture and pick up black. The stride must be at least w * 4.
std::vector<unsigned char> bgraFill(int w, int h, int stride, QRgb colour)
{
    std::vector<unsigned char> px(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = px.data() + size_t(y) * stride + x * 4;
            p[0] = qBlue(colour);
            p[1] = qGreen(colour);
            p[2] = qRed(colour);
            p[3] = 255;
        }
    return px;
}

// The limit holds for each channel on its own, and alpha is ignored.
bool closeTo(QRgb a, QRgb b, int tol = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tol && qAbs(qGreen(a) - qGreen(b)) <= tol && qAbs(qBlue(a) - qBlue(b)) <= tol;
}

// grab() paints the widget at once, without it being shown, so each call reflects the view's state
// at that moment.
QRgb centreOf(QZVImageVideoView& view)
{
    return view.grab().toImage().pixel(view.width() / 2, view.height() / 2);
}

} // namespace

TEST(ImageVideoView, ShowsTheNewestFrameFromAnotherThreadAndClears)
{
    QZVImageVideoView view;
    view.resize(64, 48);
    view.setBackgroundColor(QColor(0, 0, 255));
    EXPECT_TRUE(closeTo(centreOf(view), qRgb(0, 0, 255))) << "the background before any frame";

    // Three frames in a row, with padded rows: only the last one is shown.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(200, 100, 50)};
    // Each pixel vector dies at the end of its pass, before anything is painted, so the view has
    // to hold its own copy once showImage returns.
    std::thread producer([&view, &colours] {
        for (QRgb c : colours) {
            const std::vector<unsigned char> px = bgraFill(64, 48, 64 * 4 + 32, c);
            EXPECT_TRUE(view.showImage(px.data(), 64, 48, 64 * 4 + 32));
        }
    });
    // Joining first makes the last frame certain to be in place, and no event loop runs before the
    // grab.
    producer.join();
    EXPECT_EQ(view.frameSize(), QSize(64, 48));
    const QImage shown = view.grab().toImage();
    // Frame and view have the same size, so no scaling blurs the colours and the match can be
    // exact. Points near opposite corners would show a wrong stride.
    EXPECT_EQ(shown.pixel(1, 1), qRgb(200, 100, 50));
    EXPECT_EQ(shown.pixel(63, 47), qRgb(200, 100, 50));

    // A frame of another size is scaled over the view.
    const std::vector<unsigned char> small = bgraFill(16, 12, 64, qRgb(10, 220, 30));
    ASSERT_TRUE(view.showImage(small.data(), 16, 12, 64));
    EXPECT_TRUE(closeTo(centreOf(view), qRgb(10, 220, 30)));

    // Null data clears to the background.
    EXPECT_TRUE(view.showImage(nullptr, 0, 0, 0));
    // A default QSize is -1 x -1, the invalid size, not 0 x 0.
    EXPECT_EQ(view.frameSize(), QSize());
    EXPECT_TRUE(closeTo(centreOf(view), qRgb(0, 0, 255)));
}

TEST(ImageVideoView, PlanarFramesInLimitedRangeBt601)
{
    QZVImageVideoView view;
    view.resize(64, 48);
    // Limited-range BT.601 red, green and grey, each a 32 x 24 frame whose chroma rows are padded to 20 bytes.
    struct Case
    {
        unsigned char y, u, v;
        // For the red case, 1.164 * (81 - 16) + 1.596 * (240 - 128) is about 254, while green and
        // blue fall just below 0 and clamp.
        QRgb want;
    } cases[] = {{81, 90, 240, qRgb(255, 0, 0)}, {145, 54, 34, qRgb(0, 255, 0)}, {126, 128, 128, qRgb(128, 128, 128)}};
    for (const Case& c : cases) {
        // Chroma is halved both ways: 32 x 24 luma needs 16 x 12 samples, here in rows of 20
        // bytes.
        std::vector<unsigned char> Y(32 * 24, c.y), U(20 * 12, c.u), V(20 * 12, c.v);
        unsigned char* planes[3] = {Y.data(), U.data(), V.data()};
        int lines[3] = {32, 20, 20};
        ASSERT_TRUE(view.showYUVImage(planes, 32, 24, lines));
        EXPECT_TRUE(closeTo(centreOf(view), c.want, 6)) << QColor(centreOf(view)).name().toStdString();
    }
}

TEST(ImageVideoView, FramesThatDoNotHoldTogetherAreRefused)
{
    QZVImageVideoView view;
    std::vector<unsigned char> px(64 * 64 * 4, 0);
    struct Case
    {
        const char* what;
        // Sixteen BGRA pixels need 64 bytes, so 60 is one pixel short. The 20000 rows would span
        // 1,280,000 bytes of a 16,384 byte buffer, so that refusal must come before any pixel is
        // read.
        unsigned w, h, stride;
    } packed[] = {{"no width", 0, 16, 64}, {"stride below a row", 16, 16, 60}, {"too tall", 16, 20000, 64}};
    for (const Case& c : packed)
        EXPECT_FALSE(view.showImage(px.data(), c.w, c.h, c.stride)) << c.what;
    unsigned char* planes[3] = {px.data(), nullptr, px.data()};
    int lines[3] = {16, 8, 8};
    EXPECT_FALSE(view.showYUVImage(planes, 16, 16, lines)) << "a missing plane";
    EXPECT_EQ(view.frameSize(), QSize());
}

TEST(VideoDrawing, RenderersThatRunOnTheCpu)
{
    struct Case
    {
        const char* renderer;
        // The Radeon name also contains LLVM, so that word alone must not decide. An empty name
        // counts as not software.
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Software Rasterizer", true},
                 {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(zvvideo::isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}
