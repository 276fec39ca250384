// The trim slider: percentages in, fractions out, the handle clamps, drags
// and presses on the body, keys, and its handle button.
#include "QVEDualSlider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Images at double resolution: a groove of 100 x 4 logical pixels and
// four-state handle strips whose one state is w x h logical pixels.
struct SliderImages
{
    // The directory and its images are removed with this object, so a test keeps it alive for as
    // long as it works with the paths.
    QTemporaryDir dir;
    QString groove, range, handle, play;
    SliderImages()
    {
        groove = write("groove.png", 200, 8);
        range = write("range.png", 200, 8);
        // Four states side by side at double size: a 10 x 20 handle needs a strip of 80 x 40
        // pixels, and the 8 x 22 play handle one of 64 x 44.
        handle = write("handle.png", 10 * 8, 20 * 2);
        play = write("play.png", 8 * 8, 22 * 2);
    }
    QString write(const char* name, int w, int h)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::white);
        const QString path = dir.path() + "/" + name;
        image.save(path);
        return path;
    }
};

// Built the way the history bar builds it: 420 x 40, handles of 10, play 8.
void buildHistorySlider(QVEDualSlider& slider, const SliderImages& img)
{
    // The handle images are set before the size and the values, because the handle width is part
    // of the track length on which values become pixel positions. The play value is set with false
    // so that building the slider sends no play signal.
    slider.setCircle(true);
    slider.setTopImage(img.range);
    slider.setBottomImage(img.groove);
    slider.setCircleLenght(1);
    slider.setProgressBtnImage(img.play, 9);
    slider.setStartBtnImage(img.handle, 0);
    slider.setEndBtnImage(img.handle);
    slider.resize(420, 40);
    slider.setValueRange(0, 100);
    slider.setPlayValue(0, false);
    slider.setStartValue(0);
    slider.setEndValue(100);
}

// Builds a move with the left button held, as during a drag. The global point is mapped from the
// same spot on the slider, so both coordinates agree.
QMouseEvent moveAt(QWidget& w, int x)
{
    const QPoint g = w.mapToGlobal(QPoint(x, 20));
    return QMouseEvent(QEvent::MouseMove, QPointF(x, 20), QPointF(g), QPointF(g), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
}

} // namespace

TEST(TrimSlider, PercentagesInFractionsOut)
{
    SliderImages img;
    QVEDualSlider slider;
    buildHistorySlider(slider, img);
    ASSERT_EQ(slider.startBtn()->width(), 10);
    ASSERT_EQ(slider.progressBtn()->size(), QSize(8, 22));
    // L = 420 - 2 x 10 = 400.
    EXPECT_FLOAT_EQ(slider.endPos(), 400.0f);
    EXPECT_EQ(slider.endBtn()->x(), 410) << "flush with the right edge";
    EXPECT_EQ(slider.getEndValue(), 1.0f);
    EXPECT_EQ(slider.startBtn()->y(), 15) << "(40 - 20) / 2 + 5";
    EXPECT_EQ(slider.progressBtn()->pos(), QPoint(10 - 4, 9));

    // Setting both ends in one call avoids clamping one against the other's old position. On the
    // 400-pixel track they land at 40 and 200.
    slider.setStartEndValue(10, 50);
    EXPECT_FLOAT_EQ(slider.getStartValue(), 0.1f);
    EXPECT_FLOAT_EQ(slider.getEndValue(), 0.5f);
    // 80 percent would be pixel 320, but the end handle is at 200, so the start stops at 198.
    slider.setStartValue(80);
    EXPECT_FLOAT_EQ(slider.startPos(), 198.0f) << "2 pixels before the end, never on it";
    slider.setStartEndValue(10, 50);
    // 5 percent would be pixel 20, left of the start at 40, so the end stops at 42.
    slider.setEndValue(5);
    EXPECT_FLOAT_EQ(slider.endPos(), 42.0f) << "2 pixels after the start";

    // The end is taken at 0 and the start is then held 2 pixels before it, which puts it at -2.
    slider.setStartEndValue(0, 0);
    EXPECT_FLOAT_EQ(slider.endPos(), 0.0f);
    EXPECT_FLOAT_EQ(slider.startPos(), -2.0f) << "no lower bound in this operation";

    QSignalSpy play(&slider, &QVEDualSlider::sendPlayProValue);
    // The flag decides whether the move is reported. The handle moves either way, to 25 percent of
    // 400 = 100, and the signal carries the fraction 0.25, not the percentage.
    slider.setPlayValue(25, false);
    EXPECT_EQ(play.size(), 0);
    EXPECT_EQ(slider.progressBtn()->x(), 100 + 10 - 4) << "its centre marks the position";
    slider.setPlayValue(25, true);
    ASSERT_EQ(play.size(), 1);
    EXPECT_DOUBLE_EQ(play.at(0).at(0).toDouble(), 0.25);
}

TEST(TrimSlider, HandleDragsAndBodyPresses)
{
    SliderImages img;
    QVEDualSlider slider;
    buildHistorySlider(slider, img);
    slider.show();
    QSignalSpy start(&slider, &QVEDualSlider::sendProgressValue);
    QSignalSpy end(&slider, &QVEDualSlider::sendEndProgressValue);
    QSignalSpy play(&slider, &QVEDualSlider::sendPlayProValue);

    // The widget x becomes a track position by taking off the 10-pixel start handle: 300 - 10 =
    // 290, stored as 289.
    QMouseEvent e = moveAt(slider, 300);
    slider.btnEndMouseMove(&e, 0);
    EXPECT_EQ(slider.endBtn()->x(), 300);
    EXPECT_FLOAT_EQ(slider.endPos(), 289.0f) << "one pixel less than the track position";
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(play.size(), 1) << "the play handle follows the dragged edge";

    // The pointer is beyond the end handle at 300, so the 10-pixel start handle stops at 300 - 10
    // = 290.
    e = moveAt(slider, 350);
    slider.btnMouseMove(&e, 0);
    EXPECT_EQ(slider.startBtn()->x(), 290) << "stops touching the end handle";
    EXPECT_FLOAT_EQ(slider.startPos(), 290.0f);
    // x = 4 is less than half of the 10-pixel handle, so the start goes to exactly 0 and a user
    // can reach the beginning without hitting the last pixel.
    e = moveAt(slider, 4);
    slider.btnMouseMove(&e, 0);
    EXPECT_FLOAT_EQ(slider.startPos(), 0.0f) << "within half a handle of the edge snaps to 0";
    ASSERT_EQ(start.size(), 2);
    EXPECT_DOUBLE_EQ(start.at(1).at(0).toDouble(), 0.0);

    // A press between s - p/2 and s keeps the play position and still reports it.
    slider.setPlayValue(50, false);
    // The drags above also moved the play handle, so their signals are cleared before counting.
    play.clear();
    QSignalSpy pressed(&slider, &QVEDualSlider::emitMousePress);
    // With s = 10 and p = 8 the zone runs from 6 to 10, and x = 8 is inside it. QTest sends the
    // press to the slider itself, not to a handle lying at that point.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(8, 30));
    ASSERT_EQ(play.size(), 1);
    EXPECT_DOUBLE_EQ(play.at(0).at(0).toDouble(), 0.5);
    EXPECT_EQ(pressed.size(), 1);

    // Without dragging, handle moves only take focus; presses and releases still report.
    slider.setEnabledPull(false);
    play.clear();
    e = moveAt(slider, 200);
    slider.btnMouseMove(&e, 0);
    // With dragging off the start stays at 0 although the pointer is at 200.
    EXPECT_FLOAT_EQ(slider.startPos(), 0.0f);
    QSignalSpy released(&slider, &QVEDualSlider::emitmouseRelease);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
    // The press count goes on from the earlier press, so 2 means one new press. The play position
    // is not reported this time.
    EXPECT_EQ(pressed.size(), 2);
    EXPECT_EQ(released.size(), 1);
    EXPECT_EQ(play.size(), 0);
}

TEST(TrimSlider, KeysStepFramesAndHandlesReportPresses)
{
    SliderImages img;
    QVEDualSlider slider;
    buildHistorySlider(slider, img);
    slider.show();
    QSignalSpy next(&slider, &QVEDualSlider::emitNextFrame);
    QSignalSpy previous(&slider, &QVEDualSlider::emitPreviousFrame);
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Left);
    // The up key is the counter-check: it must leave both counts at one.
    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_EQ(next.size(), 1);
    EXPECT_EQ(previous.size(), 1);

    // The handle reports the press offset and the slider remembers which handle it was.
    QVESliderCtrlBtn* endBtn = slider.endBtn();
    QList<int> down;
    QObject::connect(endBtn, &QVESliderCtrlBtn::mouseDown, [&down](QMouseEvent*, int x) { down.append(x); });
    QTest::mousePress(endBtn, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_EQ(down, QList<int>{3});
    // State 2 lasts while the button is held, and the release brings it back to 0.
    EXPECT_EQ(endBtn->state(), 2);
    // This flag outlives the press. The trim page reads the same flag to decide which handle a
    // step moves.
    EXPECT_FALSE(slider.GetFocusInStartBtn());
    QTest::mouseRelease(endBtn, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_EQ(endBtn->state(), 0);
}

TEST(TrimSlider, MissingImagesPaintNothingAndCrashNothing)
{
    QVEDualSlider slider;
    slider.setBottomImage("/nonexistent/a.png");
    slider.setTopImage("/nonexistent/b.png");
    // A missing file or an empty path is still accepted with true, and the handle ends up with no
    // size. Callers cannot use the result to learn whether an image loaded.
    EXPECT_TRUE(slider.setStartBtnImage("/nonexistent/c.png", 0));
    EXPECT_TRUE(slider.setEndBtnImage(QString()));
    EXPECT_EQ(slider.startBtn()->size(), QSize(0, 0));
    slider.resize(200, 40);
    slider.setStartValue(20);
    slider.setEndValue(80);
    QImage canvas(200, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so any opaque pixel in the middle would
    // have come from the slider's own painting.
    slider.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(canvas.pixelColor(100, 20).alpha(), 0);
}
