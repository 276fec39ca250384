/*
 * Checks the progress bar, the slider built on it and the busy spinner. Values are checked through
 * getters and signal spies; drawing is checked by grabbing the widget and comparing or counting
 * pixels. The slider tests send mouse and key events and follow them to a value and its signals.
 * Tests that depend on timers run the event loop while they wait. Many drawing tests call
 * resetFormat first, so that no text covers the pixels they read.
 */
#include "QProgressIndicator.h"
#include "QZVBaseProgress.h"
#include "QZVBaseSlider.h"
#include "ZvTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QZVBaseButton.h"

namespace {

// Counts paint events and then paints as usual, so that the throttling test can see how often the
// bar really repaints.
class CountingProgress : public QZVBaseProgress
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        QZVBaseProgress::paintEvent(e);
    }
};

// Runs the event loop in steps of 5 ms, so timers and repaints go on while it waits. It returns as
// soon as the condition holds; the long limit matters only when the test is going to fail.
template <typename Pred>
bool waitUntil(Pred pred, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QTest::qWait(5);
    // Asks once more, so a condition that came true during the last wait still counts.
    return pred();
}

// Sends the move straight to the widget with the left button held, as in a drag. The position may
// lie outside the widget, which a drag past the end needs.
void moveTo(QWidget& w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w.mapToGlobal(pos)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// Counts the pixels of one row that are near the colour and almost opaque. The tolerance applies
// to each channel separately.
int countColour(const QImage& img, int y, QColor c, int tolerance = 8)
{
    int n = 0;
    for (int x = 0; x < img.width(); ++x) {
        QColor p = img.pixelColor(x, y);
        if (qAbs(p.red() - c.red()) <= tolerance && qAbs(p.green() - c.green()) <= tolerance
            && qAbs(p.blue() - c.blue()) <= tolerance && p.alpha() > 200)
            ++n;
    }
    return n;
}

} // namespace

TEST(Progress, RangeCorrectionAndClampingWithoutSignal)
{
    QZVBaseProgress p;
    QSignalSpy spy(&p, &QZVBaseProgress::valueChanged);
    // An empty range is widened by raising the maximum to the minimum plus one.
    p.setRange(5, 5);
    EXPECT_EQ(5, p.minimum());
    EXPECT_EQ(6, p.maximum());
    EXPECT_EQ(5, p.value()); // clamped up from 0
    // Ends given in the wrong order are swapped.
    p.setRange(10, 0);
    EXPECT_EQ(0, p.minimum());
    EXPECT_EQ(10, p.maximum());
    p.setRange(0, 30);
    p.setValue(20.0);
    // Clears the signals of the setup, so the count covers just the range change. That change
    // pulls the value from 20 down to 10 without a signal.
    spy.clear();
    p.setRange(10, 0);
    EXPECT_EQ(10, p.value());
    EXPECT_EQ(0, spy.count());
    p.setMaximum(10);
    EXPECT_EQ(10, p.maximum());
    // Raising the minimum to the maximum of 10 pushes the maximum to 11, by the same rule as for
    // an empty range.
    p.setMinimum(10);
    EXPECT_EQ(11, p.maximum());
}

TEST(Progress, SetValueClampsAndSkipsEqualValues)
{
    QZVBaseProgress p;
    QSignalSpy spy(&p, &QZVBaseProgress::valueChanged);
    p.setValue(150.0);
    ASSERT_EQ(1, spy.count());
    // The signal carries the clamped 100, not the 150 asked for. Taking it out of the spy also
    // resets the count for the next check.
    EXPECT_EQ(100.0, spy.takeFirst().at(0).toDouble());
    EXPECT_EQ(100.0, p.value());
    // A difference this small counts as equal, so no signal is sent.
    p.setValue(100.0 + 1e-7);
    EXPECT_EQ(0, spy.count());
    p.setValue(-3);
    EXPECT_EQ(0.0, p.value());

    // A fraction of the range counts from the minimum.
    p.setRange(10, 20);
    // Half of the range's length of 10 is 5, and the minimum of 10 makes it 15. The relative value
    // leaves the minimum out and stays 5.
    p.setPercentValie(0.5);
    EXPECT_DOUBLE_EQ(15.0, p.value());
    EXPECT_DOUBLE_EQ(0.5, p.percentValue());
    EXPECT_DOUBLE_EQ(5.0, p.relativeValue());
}

TEST(Progress, ValueText)
{
    QZVBaseProgress p;
    p.setValue(25.0);
    EXPECT_EQ("25.0%", p.getFormatValue());
    p.setRange(0, 9);
    p.setValue(3.0);
    p.setFormat("%v/%m");
    // The total for %m counts both ends of the range, so 0 to 9 prints as 10.
    EXPECT_EQ("3.0/10.0", p.getFormatValue());
    // A negative number of decimals is refused and the earlier setting stays.
    p.setDecimals(-1);
    EXPECT_EQ(1, p.decimals());
    p.setDecimals(0);
    EXPECT_EQ("3/10", p.getFormatValue());
    p.setFormat("plain");
    EXPECT_EQ("plain", p.getFormatValue());
    p.resetFormat();
    EXPECT_EQ("", p.getFormatValue());
}

TEST(Progress, OffsetsAndCaps)
{
    QZVBaseProgress p;
    p.resize(100, 20);
    // Together these insets, 110, exceed the width of 100, so both are refused and stay 0.
    p.setOffset(60, 50);
    EXPECT_EQ(0, p.getTLOffset());
    EXPECT_EQ(0, p.getRBOffset());
    p.setOffset(10, 5);
    // The right edge is the last column less the inset: 99 - 5 = 94.
    EXPECT_EQ(QRect(QPoint(10, 0), QPoint(94, 19)), p.getBgRect());
    EXPECT_EQ(10, p.getDefaultCircle());
    // A cap can't be longer than half the bar's thickness, so 15 comes out as 10 once the bar has
    // been painted. The 4 set below fits and is kept.
    p.setCircleLenght(15);
    p.grab();
    EXPECT_EQ(10, p.getDefaultCircle());
    p.setCircleLenght(4);
    EXPECT_EQ(4, p.getDefaultCircle());
    p.setCircle(false);
    EXPECT_EQ(0, p.getDefaultCircle());
}

TEST(Progress, BarAtQuarterFillsFirstQuarterOnly)
{
    QZVBaseProgress p;
    p.resize(200, 20);
    p.resetFormat();
    p.setValue(25.0);
    QImage img = p.grab().toImage();
    const QColor fill(6, 176, 37), track(230, 230, 230);
    // Row 10 runs through the middle: fill on x 0..49, track after.
    for (int x : {12, 25, 40, 47})
        EXPECT_EQ(fill, img.pixelColor(x, 10)) << x;
    for (int x : {52, 100, 180})
        EXPECT_EQ(track, img.pixelColor(x, 10)) << x;
    // A quarter of 200 is 50 pixels. The count allows a little either way for softened pixels at
    // the rounded end and at the border to the track.
    int filled = countColour(img, 10, fill, 30);
    EXPECT_GE(filled, 48);
    EXPECT_LE(filled, 51);

    p.setProgressPolicy(QZVBaseProgress::Vertical);
    p.resize(20, 200);
    img = p.grab().toImage();
    // A vertical bar fills from the bottom: a quarter covers y 150 to 199, so 180 is filled and
    // 100 is not.
    EXPECT_EQ(fill, img.pixelColor(10, 180));
    EXPECT_EQ(track, img.pixelColor(10, 100));
}

TEST(Progress, ImageBarDrawsFillOverTrack)
{
    QTemporaryDir dir;
    QImage track(200, 20, QImage::Format_ARGB32), fill(200, 20, QImage::Format_ARGB32);
    track.fill(Qt::gray);
    fill.fill(Qt::red);
    ASSERT_TRUE(track.save(dir.filePath("track.png")));
    ASSERT_TRUE(fill.save(dir.filePath("fill.png")));
    QZVBaseProgress p;
    p.resize(100, 20);
    p.resetFormat();
    p.setCircle(false);
    EXPECT_FALSE(p.setBottomImage(dir.filePath("missing.png")));
    ASSERT_TRUE(p.setBottomImage(dir.filePath("track.png")));
    ASSERT_TRUE(p.setTopImage(dir.filePath("fill.png")));
    // The 200 by 20 image is scaled to the width of 100, which makes it 10 high, and (20 - 10) / 2
    // puts its top at 5.
    EXPECT_EQ(QRect(QPoint(0, 5), QPoint(99, 14)), p.getBgRect()); // a 10-high track centred
    p.setValue(50.0);
    QImage img = p.grab().toImage();
    EXPECT_EQ(QColor(Qt::red), img.pixelColor(25, 10));
    EXPECT_EQ(QColor(Qt::gray), img.pixelColor(75, 10));
    // This pixel is above the track, where nothing is painted.
    EXPECT_EQ(0, qAlpha(img.pixel(50, 2)));
}

TEST(Progress, FilledOutline)
{
    QZVBaseProgress p;
    p.resize(200, 20);
    p.setValue(50.0);
    EXPECT_EQ(QRectF(0, 0, 100, 20), p.getProPath().boundingRect());
    // The two caps need 20 pixels but the fill has only 10. The outline must still start at the
    // left edge and keep about the right width.
    p.setValue(5.0); // 10 px: shorter than both caps together
    QRectF small = p.getProPath().boundingRect();
    EXPECT_NEAR(0, small.left(), 0.01);
    EXPECT_NEAR(10, small.width(), 1.0);
    p.setProgressPolicy(QZVBaseProgress::Ring);
    // A ring has no straight bar, so it gives no outline.
    EXPECT_TRUE(p.getProPath().isEmpty());
}

TEST(Progress, RingShowsValueOnlyAboveMinimum)
{
    QZVBaseProgress p;
    p.resize(60, 60);
    p.resetFormat();
    p.setProgressPolicy(QZVBaseProgress::Ring);
    p.setBarStyle(QZVBaseProgress::Filled);
    auto greens = [&]() {
        QImage img = p.grab().toImage();
        int n = 0;
        for (int y = 0; y < 60; ++y)
            n += countColour(img, y, QColor(6, 176, 37), 30);
        return n;
    };
    // At the minimum nothing is drawn in the fill colour, not even a dot at the start of the ring.
    EXPECT_EQ(0, greens());
    p.setValue(50.0);
    int half = greens();
    EXPECT_GT(half, 800);
    p.setValue(100.0);
    // The second half must add a large area of its own, which rules out a ring that already looks
    // full at 50.
    EXPECT_GT(greens(), half + 800);
}

TEST(Progress, UpdateIntervalThrottlesRepaints)
{
    CountingProgress p;
    p.resize(100, 20);
    p.show();
    QTest::qWait(50);
    p.setUpdateInterval(100);
    // Drops the repaints caused by showing the widget, so that only value changes are counted.
    p.paints = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 10; ++i) {
        p.setValue(double(i));
        QTest::qWait(30);
    }
    // Changes every 30 ms repaint at most once per 100 ms (measured, so a
    // slow machine does not fail it).
    EXPECT_LE(p.paints, int(clock.elapsed() / 100) + 1);
    // The lower bound rules out a throttle that holds back every repaint.
    EXPECT_GE(p.paints, 1);
    // Two changes in a row: the second one waits for the timer, which paints
    // it once, two intervals after the last repaint.
    p.setValue(11.0);
    QCoreApplication::processEvents();
    int before = p.paints;
    p.setValue(12.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(before, p.paints);
    EXPECT_TRUE(waitUntil([&] { return p.paints > before; }));
    // Waits longer than two intervals to show that no further repaint follows the delayed one.
    QTest::qWait(250);
    EXPECT_EQ(before + 1, p.paints);
    // An interval of 0 turns throttling off. The next change adds one repaint to the delayed one,
    // hence two more than before.
    p.setUpdateInterval(0);
    p.setValue(50.0);
    EXPECT_TRUE(waitUntil([&] { return p.paints >= before + 2; }));
    QTest::qWait(50);
    EXPECT_EQ(before + 2, p.paints);
}

TEST(Spinner, TurnsAndStops)
{
    QProgressIndicator s;
    EXPECT_EQ(QSize(20, 20), s.sizeHint());
    EXPECT_EQ(33, s.heightForWidth(33));
    EXPECT_FALSE(s.isAnimated());
    s.setAnimationDelay(10);
    s.startAnimation();
    EXPECT_TRUE(s.isAnimated());
    // The spinner turns in steps of 30 degrees, so 60 means that the timer fired at least twice.
    EXPECT_TRUE(waitUntil([&] { return s.angle() >= 60; }));
    EXPECT_EQ(0, s.angle() % 30);
    s.stopAnimation();
    EXPECT_FALSE(s.isAnimated());
    s.startAnimation();
    // Starting again goes back to 0. It is read before the event loop runs, so no step can have
    // happened yet.
    EXPECT_EQ(0, s.angle());

    // Painted only while running or when asked to show while stopped.
    s.stopAnimation();
    s.resize(40, 40);
    s.setColor(Qt::red);
    auto reds = [&]() {
        QImage img = s.grab().toImage();
        int n = 0;
        for (int y = 0; y < 40; ++y)
            n += countColour(img, y, Qt::red, 40);
        return n;
    };
    EXPECT_EQ(0, reds());
    s.setDisplayedWhenStopped(true);
    EXPECT_GT(reds(), 10);
    s.setIndicatorPolicy(QProgressIndicator::Dots);
    EXPECT_GT(reds(), 5);
}

// Each test gets a new slider of 200 pixels for the values 0 to 100, so without insets two pixels
// are one unit.
class SliderTest : public ::testing::Test
{
protected:
    QZVBaseSlider s;
    void SetUp() override
    {
        // A signal spy stores arguments as QVariant, so the pointer type has to be registered
        // before the press and release signals are watched.
        qRegisterMetaType<QMouseEvent*>("QMouseEvent*");
        s.resize(200, 20);
        s.show();
    }
};

TEST_F(SliderTest, ClickKeysAndDrag)
{
    QSignalSpy progress(&s, &QZVBaseSlider::sendProgressValue);
    QSignalSpy active(&s, &QZVBaseSlider::sendActiveValue);
    QSignalSpy press(&s, &QZVBaseSlider::sendPressEvent);
    QSignalSpy release(&s, &QZVBaseSlider::sendReleseEvent);
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    EXPECT_EQ(25.0, s.value());
    ASSERT_EQ(1, progress.count());
    // A press sends two signals: one with the fraction of the range, 50 / 200 = 0.25, and one with
    // the value, 25.
    EXPECT_DOUBLE_EQ(0.25, progress.first().at(0).toDouble());
    EXPECT_DOUBLE_EQ(25.0, active.first().at(0).toDouble());
    EXPECT_EQ(1, press.count());
    EXPECT_TRUE(s.isPressed());
    moveTo(s, QPoint(150, 10));
    EXPECT_EQ(75.0, s.value());
    // Past the right edge the value stops at the maximum.
    moveTo(s, QPoint(250, 10));
    EXPECT_EQ(100.0, s.value());
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(250, 10));
    EXPECT_EQ(1, release.count());
    EXPECT_FALSE(s.isPressed());

    s.setValue(25.0);
    progress.clear();
    QTest::keyClick(&s, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(26.0, s.value());
    // Down and Left both lower the value by one, which takes it from 26 to 24.
    QTest::keyClick(&s, Qt::Key_Down);
    QTest::keyClick(&s, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(24.0, s.value());
    QTest::keyClick(&s, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(24.0, s.value());
    // The keys changed the value, but this signal did not fire; it reports mouse input.
    EXPECT_EQ(0, progress.count());
    s.setValue(100.0);
    QSignalSpy changed(&s, &QZVBaseProgress::valueChanged);
    // At the maximum the key changes nothing, so there is no signal.
    QTest::keyClick(&s, Qt::Key_Right);
    EXPECT_EQ(0, changed.count());
}

TEST_F(SliderTest, InsetsPullAndVertical)
{
    s.setOffset(20, 0);
    QSignalSpy press(&s, &QZVBaseSlider::sendPressEvent);
    // This point lies in the inset of 20, outside the bar, so the press is ignored completely.
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(0, press.count());
    EXPECT_FALSE(s.isPressed());

    // With pulling off, a press is still reported and the slider counts as pressed, but the value
    // does not follow the mouse.
    s.setEnabledPull(false);
    QSignalSpy progress(&s, &QZVBaseSlider::sendProgressValue);
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(110, 10));
    EXPECT_EQ(1, press.count());
    EXPECT_TRUE(s.isPressed());
    EXPECT_EQ(0.0, s.value());
    EXPECT_EQ(0, progress.count());
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(110, 10));
    s.setEnabledPull(true);

    // Vertical: the minimum is at the bottom.
    s.setProgressPolicy(QZVBaseProgress::Vertical);
    s.resize(20, 200);
    s.setOffset(10, 10);
    s.setValue(50.0);
    // With insets of 10 the bar ends at y 190, which gives the minimum; y 10 gives the maximum.
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(10, 190));
    EXPECT_EQ(0.0, s.value());
    moveTo(s, QPoint(10, 10));
    EXPECT_EQ(100.0, s.value());
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    s.setProgressPolicy(QZVBaseProgress::Ring);
    s.setValue(30.0);
    // On a ring a press leaves the value alone, since a point does not map to a place on a
    // straight bar.
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(10, 100));
    EXPECT_EQ(30.0, s.value());
}

TEST_F(SliderTest, ThumbRaisesInsetsAndFollowsValue)
{
    QTemporaryDir dir;
    QImage strip(128, 32, QImage::Format_ARGB32); // four 16×16 states
    strip.fill(Qt::white);
    ASSERT_TRUE(strip.save(dir.filePath("thumb.png")));
    ASSERT_TRUE(s.setBtnImage(dir.filePath("thumb.png")));
    ASSERT_NE(nullptr, s.getButton());
    // The strip is divided by its four states into 32 pixels each, and the thumb is shown at half
    // of that.
    EXPECT_EQ(QSize(16, 16), s.getButton()->size());
    s.setOffset(2, 2);
    // Each inset is raised to half the thumb, 8, which leaves room for it when its centre is at an
    // end of the bar. A larger inset, like the 10 below, is kept.
    EXPECT_EQ(8, s.getTLOffset());
    EXPECT_EQ(8, s.getRBOffset());
    s.setOffset(10, 10);
    EXPECT_EQ(10, s.getTLOffset());
    s.setValue(50.0);
    // The thumb's position is read after a paint. Its left edge is the centre less half its width,
    // 100 - 8 = 92, and (20 - 16) / 2 = 2 centres it vertically.
    s.grab();
    // len 180, centre at 10 + 90 = 100, thumb 16 wide.
    EXPECT_EQ(QPoint(92, 2), s.getButton()->pos());

    // A missing image gives a plain 10-wide thumb.
    ASSERT_TRUE(s.setBtnImage(dir.filePath("missing.png")));
    EXPECT_EQ(QSize(10, 20), s.getButton()->size());
}
