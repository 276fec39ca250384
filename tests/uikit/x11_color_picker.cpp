// The screen colour picker on a real X display, driven with xdotool.
#include "QZVColorPickerTool.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QThread>

namespace {

// Fixture for the tests that need a real root window. SetUp skips the test unless a display,
// xdotool and xsetroot are all present, then paints the root one solid colour, so a sample taken
// at any uncovered point has a known value.
class ColorPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display";
        if (!zvtest::haveProgram("xdotool") || !zvtest::haveProgram("xsetroot"))
            GTEST_SKIP() << "needs xdotool and xsetroot";
        // Hex 0c, 22 and 38 are 12, 34 and 56, the QColor that the tests compare against.
        auto r = zvtest::run("xsetroot", {"-solid", "#0c2238"});
        ASSERT_EQ(0, r.exitCode);
        zvtest::pumpEvents(200);
    }
};

// The opaque pointer is cast back to a QString, so the data registered with this callback must be
// the address of a QString that is still alive when the text is asked for.
QString fixedText(void* data) { return *static_cast<QString*>(data); }

} // namespace

TEST_F(ColorPickerTest, LeftClickPicksTheColourUnderneath)
{
    QZVColorPickerTool picker;
    // The spies are attached before startPick, otherwise the signal sent at the start of picking
    // would be missed.
    QSignalSpy started(&picker, &QZVColorPickerTool::emitStartPick);
    QSignalSpy picked(&picker, &QZVColorPickerTool::emitPickColor);
    ASSERT_TRUE(zvtest::xdotool({"mousemove", "40", "40"}, 300));
    picker.startPick(-1, true);
    zvtest::pumpEvents(400);
    ASSERT_TRUE(picker.isVisible());
    ASSERT_EQ(1, started.count());
    // takeFirst also removes the entry, so the spy is empty again and the later count of 1 refers
    // to the signal sent when picking ends.
    EXPECT_TRUE(started.takeFirst().at(0).toBool());
    EXPECT_EQ(QColor(12, 34, 56), picker.pickColor()); // sampled on the timer, not from the overlay

    ASSERT_TRUE(zvtest::xdotool({"mousemove", "60", "70", "click", "1"}, 300));
    ASSERT_EQ(1, picked.count());
    const QColor colour = picked.first().at(0).value<QColor>();
    const QString text = picker.colorText(colour);
    std::printf("%s\n", qPrintable(text));
    EXPECT_EQ("RGB:12,34,56", text);
    EXPECT_FALSE(picker.isVisible());
    ASSERT_EQ(1, started.count());
    EXPECT_FALSE(started.first().at(0).toBool());

    // The same colour in the other format: 12, 34 and 56 become 0C, 22 and 38.
    picker.setColorFormat(QZVColorPickerTool::HexText);
    EXPECT_EQ("#0C2238", picker.colorText(colour));
    QString fixed = "fixed";
    picker.setDrawTextCallback(fixedText, &fixed);
    // Red goes in and "fixed" comes out, so the callback takes precedence over the hex format set
    // above.
    EXPECT_EQ("fixed", picker.colorText(Qt::red));
}

TEST_F(ColorPickerTest, EscapeAndRightClickCancel)
{
    QZVColorPickerTool picker;
    QSignalSpy started(&picker, &QZVColorPickerTool::emitStartPick);
    QSignalSpy picked(&picker, &QZVColorPickerTool::emitPickColor);
    picker.startPick(0, false);
    zvtest::pumpEvents(300);
    ASSERT_TRUE(zvtest::xdotool({"key", "Escape"}, 300));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(picker.isPicking());
    // One signal for the start and one for the cancel. Nothing is taken out of this spy, so the
    // second round below brings the total to 4.
    EXPECT_EQ(2, started.count());
    EXPECT_EQ(0, picked.count());

    picker.startPick(7, false); // no such screen: the primary's available area
    zvtest::pumpEvents(300);
    EXPECT_TRUE(picker.isVisible());
    // Button 3 is the right button in X.
    ASSERT_TRUE(zvtest::xdotool({"mousemove", "50", "50", "click", "3"}, 300));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(0, picked.count());
    EXPECT_EQ(4, started.count());
}

TEST_F(ColorPickerTest, PanelShowsMagnifiedScreenAndText)
{
    QZVColorPickerTool picker;
    picker.startPick(-1, false);
    // Tracking is switched off before the position is set, so the panel stays at (200, 200)
    // wherever the real pointer is.
    picker.setAutoCursorTrack(false);
    picker.setCursorPos(QPoint(200, 200), false);
    EXPECT_EQ(QColor(12, 34, 56), picker.pickColor());
    // The grab starts at (200, 200), so image pixel (0, 20) is point (200, 220) of the picker, the
    // panel's top left corner.
    QImage img = picker.grab(QRect(200, 200, 200, 200)).toImage();
    picker.stopPick();
    // Panel at (200, 220): outer border, inner border, then the magnified screen.
    EXPECT_EQ(QColor(0, 0, 0), img.pixelColor(0, 20));
    EXPECT_EQ(QColor(255, 255, 255), img.pixelColor(1, 21));
    EXPECT_EQ(QColor(12, 34, 56), img.pixelColor(10, 30));
    // The text strip below it holds the colour sample.
    EXPECT_EQ(QColor(12, 34, 56), img.pixelColor(10, 20 + 86 + 12));
}

// Uses no fixture, because only calculated rectangles are checked and the picker is never shown.
TEST(ColorPickerGeometry, PanelAndTextRectangles)
{
    QZVColorPickerTool picker;
    // 80 pixels of magnified screen plus a 3-pixel frame above and below make 86. The panel starts
    // 20 below the given point, so the text strip under it starts at 20 + 86 = 106.
    EXPECT_EQ(86, picker.MagnifierDrawHeight());
    EXPECT_EQ(QRect(3, 23, 120, 80), picker.MagnifierRect(QPoint(0, 0)));
    EXPECT_EQ(QRect(0, 106, 126, 25), picker.textRect(QPoint(0, 0)));
    picker.setTextAtLocat(false);
    // With the text on top, the strip takes y 20 to 44 and the magnifier moves down to 20 + 25 + 3
    // = 48.
    EXPECT_EQ(QRect(0, 20, 126, 25), picker.textRect(QPoint(0, 0)));
    EXPECT_EQ(QRect(3, 48, 120, 80), picker.MagnifierRect(QPoint(0, 0)));
    picker.setTextAtLocat(true);
    picker.setDrawWidth(164);
    // Borders of 1 and 1 take 2 pixels from each side: 164 - 4 = 160 wide, and 120 + 4 = 124 high.
    picker.setFrameWidth(1, 1);
    picker.setMagnifierHeight(120);
    EXPECT_EQ(QSize(160, 120), picker.MagnifierRect(QPoint(0, 0)).size());
    EXPECT_EQ(124, picker.MagnifierDrawHeight());
    int x = 0, y = 0;
    picker.getDrawPointOffset(x, y);
    EXPECT_EQ(QPoint(0, 20), QPoint(x, y));
}
