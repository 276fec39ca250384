// The recorder's composition of click effects on a fixed picture with a
// scripted pointer and clock, its click sounds through the engine callback,
// and its time texts.
#include "KXCodecFake.h"
#include "QConverterSetting.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QImage>

#include <algorithm>

namespace {

// Drives QRecordObject's cursor composition with a faked pointer and clock, so that pixels, click
// sounds and timing can be checked exactly. The fixture installs its own project settings and two
// sources that read its fields. Each test turns on the effects it needs, then steps the recorder
// through ticks and inspects the picture or the engine's call log. The recorder carries button
// state from tick to tick, so a press must be composed before its release.
class ComposeTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        // Every effect starts off, and each has a pure colour of its own, so a single channel
        // tells which effect drew a pixel.
        auto& m = settings->q_mouse;
        m.bShow = false;
        m.bHighlightShow = false;
        m.bHighlightLeftClick = false;
        m.bHighlightRightClick = false;
        m.nOpacity = 255;
        m.showColor = qRgb(255, 0, 0);
        m.leftClickColor = qRgb(0, 255, 0);
        m.rightClickColor = qRgb(0, 0, 255);
        // The lambda reads the fixture's field at each call, so changing `pointer` is enough to
        // move the mouse or press a button for the next tick.
        QRecordObject::setPointerSource([this](QRecordObject::PointerState* s) {
            *s = pointer;
            return true;
        });
        QRecordObject::setClockSource([this] { return clock; });
    }
    void TearDown() override
    {
        // Both sources hold `this`, so they are removed before the fixture is destroyed.
        QRecordObject::setPointerSource(nullptr);
        QRecordObject::setClockSource(nullptr);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // One capture tick's composition at `t` on a black 200 x 200 picture.
    QImage compose(QRecordObject& rec, long long t, bool left, bool right)
    {
        clock = t;
        pointer.pos = QPoint(150, 150); // 100, 100 in the picture
        pointer.left = left;
        pointer.right = right;
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::black);
        rec.ComposeCursor(&img, QPoint(50, 50));
        return img;
    }

    QProjectSetting* settings = nullptr;
    QRecordObject::PointerState pointer;
    long long clock = 0;
};

// The distance from the pointer along the row at which the colour ends.
int reach(const QImage& img)
{
    // The mask drops the alpha byte, which is 0xff in an RGB32 picture even for black. The limit
    // of 99 keeps the column within the 200 pixel width.
    int r = 0;
    while (r < 99 && (img.pixel(100 + r, 100) & 0xffffff) != 0)
        ++r;
    return r;
}

} // namespace

TEST_F(ComposeTest, HighlightRadiusFollowsTheSize)
{
    settings->q_mouse.bHighlightShow = true;
    settings->q_mouse.eHmShow = 0;
    QRecordObject rec;
    rec.InitCursor();
    // The expected radii fit 8 + size * 16 / 1000: size 500 gives 16. The size changes after
    // InitCursor, so each tick has to read it anew.
    for (auto c : {std::pair<int, int>{500, 16}, {1000, 24}, {0, 8}}) {
        settings->q_mouse.nSize = c.first;
        const QImage img = compose(rec, 0, false, false);
        EXPECT_EQ(img.pixel(100, 100), qRgb(255, 0, 0));
        EXPECT_NEAR(reach(img), c.second, 1) << "size " << c.first;
    }
}

TEST_F(ComposeTest, ReleaseRingGrowsAndFadesAndTheLeftButtonWins)
{
    auto& m = settings->q_mouse;
    m.bHighlightLeftClick = m.bHighlightRightClick = true;
    m.eHmLeftClick = m.eHmRightClick = 0;
    m.bSoundLeftClick = m.bSoundRightClick = true;
    m.curSoundLeftFile = "/s/left.mp3";
    m.curSoundRightFile = "/s/right.mp3";
    QRecordObject rec;
    rec.InitCursor();
    compose(rec, 1000000, true, true);
    EXPECT_EQ(rec.getCursorSoundPath(), "/s/left.mp3") << "both held: the left sound";
    // The ring's age counts from this tick, so it must be composed although its picture is
    // dropped. At 1510000 the ring is 500000 microseconds old, half its life.
    compose(rec, 1010000, false, false); // the release's first tick
    const QImage half = compose(rec, 1510000, false, false);
    // A ring from radius 4 to 8 in the left colour at half opacity.
    EXPECT_EQ(qGreen(half.pixel(100, 100)), 0);
    // Distance 2 lies in the hole, 6 on the ring and 10 outside it; half of 255 gives the 128.
    EXPECT_EQ(qGreen(half.pixel(102, 100)), 0);
    EXPECT_NEAR(qGreen(half.pixel(106, 100)), 128, 3);
    EXPECT_EQ(qBlue(half.pixel(106, 100)), 0) << "the left effect, not the right";
    EXPECT_EQ(qGreen(half.pixel(110, 100)), 0);
    // Over after one second.
    const QImage over = compose(rec, 2020000, false, false);
    EXPECT_EQ(reach(over), 0);
}

TEST_F(ComposeTest, ClickBetweenCapturedPicturesStillShowsItsRing)
{
    // Ticks that capture no picture still follow the buttons: a click that
    // began and ended between two pictures leaves its ring in the next one.
    settings->q_mouse.bHighlightLeftClick = true;
    settings->q_mouse.eHmLeftClick = 0;
    settings->q_mouse.bSoundLeftClick = true;
    settings->q_mouse.curSoundLeftFile = "/s/left.mp3";
    QRecordObject rec;
    rec.InitCursor();
    // The pointer and clock are set by hand here because compose() always passes a picture.
    pointer.pos = QPoint(150, 150);
    pointer.left = true;
    clock = 1000000;
    rec.ComposeCursor(nullptr, QPoint(50, 50));
    EXPECT_EQ(rec.getCursorSoundPath(), "/s/left.mp3") << "the click sound is kept without a picture";
    pointer.left = false;
    clock = 1010000;
    rec.ComposeCursor(nullptr, QPoint(50, 50));
    const QImage half = compose(rec, 1510000, false, false);
    EXPECT_NEAR(qGreen(half.pixel(106, 100)), 128, 3);
    EXPECT_EQ(qGreen(half.pixel(100, 100)), 0);
}

TEST_F(ComposeTest, HeldButtonSoundIsMixedInAtTheWrittenFramesTime)
{
    settings->q_mouse.bSoundLeftClick = true;
    settings->q_mouse.curSoundLeftFile = "/s/left.mp3";
    kxfake::FakeEngine fake;
    {
        QRecordObject rec;
        compose(rec, 0, true, false);
        void* frame = KXCodec_FrameCreate();
        // The clock stands at 0, so a sound placed at 1234567 can only have taken its time from
        // the frame.
        KXCodec_FrameSetTime(frame, 1234567);
        void* out = fake.handle("rec#1");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(QRecordObject::RecorderEventCallback(&rec, out, 1, frame), 1);
        // The first callback uses up the pending path, so the second adds no calls and the log
        // holds just one pair.
        EXPECT_TRUE(rec.getCursorSoundPath().isEmpty());
        // Nothing pending: nothing mixed in.
        EXPECT_EQ(QRecordObject::RecorderEventCallback(&rec, out, 1, frame), 1);
        KXCodec_FrameRelease(frame);
    }
    const auto calls = fake.calls({"RecorderSetSoundFile", "RecorderPlaySoundAt"});
    const std::vector<std::string> expected = {"RecorderSetSoundFile(rec#1, \"/s/left.mp3\")",
                                               "RecorderPlaySoundAt(rec#1, 1234567, 0)"};
    EXPECT_EQ(calls, expected);
}

TEST(RecordObject, TimeTexts)
{
    struct Case {
        unsigned long long us;
        const char* text;
    };
    // 3723 seconds are 1 h, 2 min and 3 s. Hours run on past a day, and 3.999999 seconds are cut
    // to 3, not rounded.
    for (const Case c : {Case{0, "00:00:00"}, Case{3723000000ull, "01:02:03"}, Case{90000000000ull, "25:00:00"},
                         Case{3999999ull, "00:00:03"}})
        EXPECT_EQ(QRecordObject::converterTimer(c.us), c.text) << c.us;
}
