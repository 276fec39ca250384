// Input controls driven through the X server with xdotool.
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVSpinBox.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

namespace {
// xdotool works in screen coordinates, so the widget's centre is mapped to global first. The host
// window must already be shown at its final place, or the click lands elsewhere.
void clickWidget(QWidget* w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    zvtest::xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
    zvtest::xdotool({"click", "1"});
}
} // namespace

// Follows one edit through losing focus, gaining it, typing and losing it again. The placeholder
// colour is visible through the palette's Text role, so the role is checked on each side of a
// focus change.
TEST(InputDisplay, NumberOnlyEditTyping)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget host;
    host.setGeometry(200, 200, 300, 120);
    auto* edit = new QZVLineEdit(&host);
    edit->setGeometry(10, 10, 200, 26);
    edit->onlyInputNumber();
    auto* other = new QLineEdit(&host);
    other->setGeometry(10, 60, 200, 26);
    // Black is set before the placeholder colour, because it is the colour the edit must return to
    // once it has focus.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, Qt::black);
    edit->setPalette(pal);
    edit->setPlaceholderText("Seconds");
    edit->setPlaceholderTextColor(QColor(150, 150, 150), true);
    zvtest::showExposed(host);
    // Typed keys go to the window that has the X focus, so the host is activated before any
    // typing.
    zvtest::xdotool({"windowactivate", "--sync", QString::number(host.winId())});
    // Focus is moved to the other edit first, so that the empty edit under test starts out showing
    // its placeholder.
    clickWidget(other);
    EXPECT_EQ(QColor(150, 150, 150), edit->palette().color(QPalette::Text));

    clickWidget(edit);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QColor(Qt::black), edit->palette().color(QPalette::Text));
    EXPECT_TRUE(edit->placeholderText().isEmpty());

    // The minus sign is refused while the digits around it are kept, so "0-07" arrives as "007".
    zvtest::xdotool({"type", "--delay", "30", "0-07"});
    EXPECT_EQ("007", edit->text());
    EXPECT_TRUE(edit->hasAcceptableInput());
    edit->clear();
    zvtest::xdotool({"type", "--delay", "30", "1-20"});
    EXPECT_EQ("120", edit->text());
    EXPECT_TRUE(edit->hasAcceptableInput());
    edit->clear();
    // A lone "0" can be typed but does not count as finished input, whereas "007" does. Text and
    // acceptability are therefore checked separately.
    zvtest::xdotool({"type", "--delay", "30", "0"});
    EXPECT_EQ("0", edit->text());
    EXPECT_FALSE(edit->hasAcceptableInput());
    // The edit must be empty when it loses focus, since the placeholder and its colour are
    // expected back below.
    edit->clear();

    clickWidget(other);
    EXPECT_EQ("Seconds", edit->placeholderText());
    EXPECT_EQ(QColor(150, 150, 150), edit->palette().color(QPalette::Text));
}

// Holds the mouse button down on the up arrow for about a second and checks that the value climbs
// by itself, then stays put after the release.
TEST(InputDisplay, HoldingUpArrowRepeats)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QTemporaryDir dir;
    QImage strip(128, 30, QImage::Format_ARGB32);
    strip.fill(Qt::darkGray);
    strip.save(dir.path() + "/arrow.png");
    QWidget host;
    host.setGeometry(300, 300, 200, 60);
    auto* spin = new QZVSpinBox(&host);
    spin->setGeometry(10, 10, 120, 30);
    spin->setRange(0, 1000);
    spin->setUpAndDownBtnImage(dir.path() + "/arrow.png", dir.path() + "/arrow.png", true);
    zvtest::showExposed(host);
    // The spin box is 120 x 30, so x = 104 leaves a 16-pixel column at the right edge, and the
    // down button starts at half the height, 15.
    ASSERT_EQ(QPoint(104, 0), spin->upButton()->pos());
    ASSERT_EQ(QPoint(104, 15), spin->downButton()->pos());
    // (8, 7) is close to the middle of a 16 x 15 button.
    const QPoint up = spin->upButton()->mapToGlobal(QPoint(8, 7));
    zvtest::xdotool({"mousemove", QString::number(up.x()), QString::number(up.y())});
    // Press and release are sent separately, with the event loop running in between. The repeat
    // timer lives in this process and can only fire while events are pumped.
    zvtest::run("xdotool", {"mousedown", "1"});
    zvtest::pumpEvents(1050);
    zvtest::run("xdotool", {"mouseup", "1"});
    zvtest::pumpEvents(150);
    // Four steps by the timer (ticks 7 to 10) and one by the click; allow a
    // tick of scheduling slack either way.
    EXPECT_GE(spin->value(), 4);
    EXPECT_LE(spin->value(), 6);
    const int after = spin->value();
    // A timer still running after the release would raise the value during this wait.
    zvtest::pumpEvents(300);
    EXPECT_EQ(after, spin->value());
}

#include "QZVMenu.h"
#include "QZVScrollBar.h"

namespace {
// Compares the three colour channels and ignores alpha. A difference of up to 7 passes: 193
// matches 200, 192 does not.
bool near(QRgb p, QRgb c) { return std::abs(qRed(p) - qRed(c)) < 8 && std::abs(qGreen(p) - qGreen(c)) < 8 && std::abs(qBlue(p) - qBlue(c)) < 8; }
}

TEST(InputDisplay, ScrollBarTrackOnlyOnHover)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget host;
    host.setGeometry(600, 200, 100, 260);
    auto* bar = new QZVScrollBar(Qt::Vertical, &host);
    bar->setGeometry(40, 20, 10, 220);
    bar->setRange(0, 100);
    bar->setPageStep(30);
    // Starts from the bar's current style, so the attributes not set here keep their values.
    QZVScrollBarStyleAttribute a = bar->styleAttribute();
    a.trackColor = QColor(0, 200, 0);
    a.grooveColor = QColor(255, 255, 255);
    a.handleColor = QColor(200, 0, 0);
    // The handle has the same colour hovered or not, so red means the handle in both images and
    // green can only come from the track.
    a.handleHoverColor = QColor(200, 0, 0);
    bar->setStyleAttribute(a);
    zvtest::showExposed(host);
    zvtest::xdotool({"windowactivate", "--sync", QString::number(host.winId())});
    // With the host at (600, 200) this is (10, 10) inside it, left of the bar, which begins at x =
    // 40.
    zvtest::xdotool({"mousemove", "610", "210"});
    QImage idle = bar->grab().toImage();
    // The handle is rounded: its top row is red in the middle, not at the edge.
    int top = -1;
    // Stops at the first red row in the middle column. If none is found, top stays -1 and the
    // assertion below ends the test before it is used as a row.
    for (int y = 0; y < idle.height() && top < 0; ++y)
        if (near(idle.pixel(5, y), qRgb(200, 0, 0)))
            top = y;
    ASSERT_GE(top, 0);
    EXPECT_FALSE(near(idle.pixel(0, top), qRgb(200, 0, 0)));
    bool trackIdle = false;
    for (int y = 0; y < idle.height(); ++y)
        trackIdle = trackIdle || near(idle.pixel(5, y), qRgb(0, 200, 0));
    EXPECT_FALSE(trackIdle);

    // The value is still 0, so the handle is at the top, and y = 200 of 220 is over the bare
    // track.
    const QPoint over = bar->mapToGlobal(QPoint(5, 200));
    zvtest::xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())});
    zvtest::pumpEvents(200);
    // Without the pointer really over the bar, the second image would say nothing about hovering.
    ASSERT_TRUE(bar->underMouse());
    QImage hovered = bar->grab().toImage();
    bool trackHover = false;
    for (int y = 0; y < hovered.height(); ++y)
        trackHover = trackHover || near(hovered.pixel(5, y), qRgb(0, 200, 0));
    EXPECT_TRUE(trackHover);
}

TEST(InputDisplay, MenuKeyboardNavigation)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget host;
    host.setGeometry(100, 100, 300, 200);
    zvtest::showExposed(host);
    zvtest::xdotool({"windowactivate", "--sync", QString::number(host.winId())});
    QZVMenu menu(&host);
    menu.setItemHeight(30);
    QAction* first = menu.addAction("First");
    menu.addSeparator();
    QAction* second = menu.addAction("Second");
    int firstHits = 0, secondHits = 0;
    QObject::connect(first, &QAction::triggered, [&] { ++firstHits; });
    QObject::connect(second, &QAction::triggered, [&] { ++secondHits; });
    // popup returns at once, unlike exec, so the test can go on to send keys to the open menu.
    menu.popup(QPoint(150, 150));
    zvtest::pumpEvents(300);
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(30, menu.actionGeometry(second).height());
    // The first Down selects First and the next one skips the separator to reach Second. If the
    // separator took a step, Return would not trigger Second.
    zvtest::xdotool({"key", "Down"});
    zvtest::xdotool({"key", "Down"});
    zvtest::xdotool({"key", "Return"});
    zvtest::pumpEvents(200);
    EXPECT_EQ(0, firstHits);
    EXPECT_EQ(1, secondHits);
    EXPECT_FALSE(menu.isVisible());

    // A mouse click on an item triggers it too.
    menu.popup(QPoint(150, 150));
    zvtest::pumpEvents(300);
    ASSERT_TRUE(menu.isVisible());
    // actionGeometry is relative to the menu, so it is mapped to the screen for xdotool.
    const QPoint item = menu.mapToGlobal(menu.actionGeometry(first).center());
    zvtest::xdotool({"mousemove", QString::number(item.x()), QString::number(item.y())});
    zvtest::xdotool({"click", "1"});
    zvtest::pumpEvents(200);
    // The keyboard round left this counter at 0, so the 1 comes from the click.
    EXPECT_EQ(1, firstHits);
    EXPECT_FALSE(menu.isVisible());
}
