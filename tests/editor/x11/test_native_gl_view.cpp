// The editor's OpenGL video view on a real display with Mesa: the colours its
// shader makes of planar frames, and frames refused while nine wait.
#include "NSOpenGLVideoView.h"
#include "ZvTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Compares the picture the view draws with colours worked out on the CPU from the same YUV values,
// and checks which frames its queue accepts. BarFrame builds the planes from ColourBars, and the
// fixture owns one exposed view for each test. After handing frames over, a test waits for
// pendingFrames() to reach 0 before it reads the framebuffer or the frame size, since both show
// the new frame only then.
struct Bar
{
    const char* name;
    int y, u, v;
};

// 75 % colour bars in video-range YUV.
const Bar ColourBars[] = {{"white", 180, 128, 128}, {"yellow", 162, 44, 142}, {"cyan", 131, 156, 44},
                          {"green", 112, 72, 58},   {"magenta", 84, 184, 198}, {"red", 65, 100, 212},
                          {"blue", 35, 212, 114},   {"black", 16, 128, 128}};

// Clamping comes before rounding, because slightly negative results occur. Red (65, 100, 212)
// gives y 0.192, u -0.108, v 0.331 and so (192, 0, 2), its green being -0.003 before the clamp.
QColor bt601(const Bar& b)
{
    const double y = b.y / 255.0 - 0.0625, u = b.u / 255.0 - 0.5, v = b.v / 255.0 - 0.5;
    auto channel = [](double c) { return int(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5); };
    return QColor(channel(1.164 * y + 1.596 * v), channel(1.164 * y - 0.392 * u - 0.813 * v),
                  channel(1.164 * y + 2.017 * u));
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A planar frame of eight vertical bars, each `barWidth` wide.
struct BarFrame
{
    int width, height;
    std::vector<char> Y, U, V;
    char* planes[3];
    int strides[3];
    // The plane pointers refer to this object's own vectors, so the frame must outlive the calls
    // that read them.
    explicit BarFrame(int barWidth, int h) : width(barWidth * 8), height(h)
    {
        Y.resize(size_t(width) * height);
        U.resize(size_t(width / 2) * (height / 2));
        V.resize(U.size());
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                Y[size_t(row) * width + x] = char(ColourBars[x / barWidth].y);
        for (int row = 0; row < height / 2; ++row)
            for (int x = 0; x < width / 2; ++x) {
                // One chroma sample covers two luma columns, so column x belongs to bar 2 * x /
                // barWidth. With bars 16 wide, chroma column 8 is luma column 16, the start of bar
                // 1.
                U[size_t(row) * (width / 2) + x] = char(ColourBars[2 * x / barWidth].u);
                V[size_t(row) * (width / 2) + x] = char(ColourBars[2 * x / barWidth].v);
            }
        planes[0] = Y.data();
        planes[1] = U.data();
        planes[2] = V.data();
        strides[0] = width;
        strides[1] = strides[2] = width / 2;
    }
};

class NativeGLView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "needs a display";
        view.setWindowFlags(Qt::FramelessWindowHint);
        view.resize(256, 64);
        view.move(40, 40);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 20000));
        if (!view.isValid())
            GTEST_SKIP() << "no OpenGL context can be made on this display";
    }
    NSOpenGLVideoView view;
};

} // namespace

TEST_F(NativeGLView, ColourBarsMatchBt601)
{
    BarFrame frame(16, 32);
    ASSERT_TRUE(view.showYUVImage(frame.planes, frame.width, frame.height, frame.strides));
    view.reshape();
    ZV_WAIT_EQ(view.pendingFrames(), 0);
    const QImage shot = view.grabFramebuffer();
    ASSERT_EQ(QSize(256, 64), shot.size() / shot.devicePixelRatio());
    for (int i = 0; i < 8; ++i) {
        const QColor want = bt601(ColourBars[i]);
        // The 128 x 32 frame fills a 256 x 64 view, so each bar is 32 pixels wide and is sampled
        // in its middle: 16 for bar 0, 240 for bar 7.
        const QColor got = shot.pixelColor(32 * i + 16, 32);
        EXPECT_TRUE(near(want, got, 6)) << ColourBars[i].name << ": want " << want.name().toStdString() << ", got "
                                        << got.name().toStdString();
    }

    // A clearing frame leaves only the clear colour.
    ASSERT_TRUE(view.showYUVImage(nullptr, 0, 0, nullptr));
    ZV_WAIT_EQ(view.pendingFrames(), 0);
    EXPECT_TRUE(near(Qt::black, view.grabFramebuffer().pixelColor(16, 32), 2));
}

TEST_F(NativeGLView, TheTenthWaitingFrameIsRefusedAndAClearingFrameNever)
{
    BarFrame frame(4, 16);
    std::vector<bool> answers;
    // The GUI thread is blocked in join() while the worker hands frames over, so none can be drawn
    // meanwhile and the queue really fills. Only the worker touches the answers until then, so
    // they need no lock.
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i)
            answers.push_back(view.showYUVImage(frame.planes, frame.width, frame.height, frame.strides));
        answers.push_back(view.showYUVImage(nullptr, 0, 0, nullptr));
        answers.push_back(view.showImage(nullptr, 0, 0, 0));
    });
    worker.join();
    EXPECT_EQ((std::vector<bool> {true, true, true, true, true, true, true, true, true, false, true, true}), answers);
    ZV_WAIT_EQ(view.pendingFrames(), 0);
    EXPECT_EQ(QSize(0, 0), view.frameSize()) << "the clearing frames came last";
    // Once the GUI thread caught up, frames are taken again.
    EXPECT_TRUE(view.showYUVImage(frame.planes, frame.width, frame.height, frame.strides));
    ZV_WAIT_EQ(view.pendingFrames(), 0);
    EXPECT_EQ(QSize(32, 16), view.frameSize());
}
