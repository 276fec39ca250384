// Styled combo box popup on the test display.
#include "QZVSDComboBox.h"
#include "ZvTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

namespace {
} // namespace

// Opens the combo's popup with real X pointer events, checks its width and row height, then clicks
// its last row and reads the choice back from the combo. The host has to be exposed before its
// centre is mapped to the screen, and the row positions are read only once the popup is up,
// because they belong to the popup's own window.
TEST(SDComboDisplay, PopupWidthAndRowHeight)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QWidget host;
    host.setGeometry(300, 300, 200, 80);
    auto* combo = new QZVSDComboBox(&host);
    combo->setGeometry(10, 10, 120, 26);
    combo->addItems({"H.264 / AAC in MP4", "HEVC in MKV", "Animated GIF"});
    combo->setItemWidth(260);
    // A negative row height is given on purpose: the rows are still expected to be 25 px high,
    // which is checked on row 1 below.
    combo->setItemHeight(-4);
    host.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && !(host.windowHandle() && host.windowHandle()->isExposed()))
        zvtest::pumpEvents(20);
    zvtest::pumpEvents(200);
    const QPoint c = combo->mapToGlobal(combo->rect().center());
    zvtest::run("xdotool", {"mousemove", QString::number(c.x()), QString::number(c.y())});
    zvtest::run("xdotool", {"click", "1"});
    zvtest::pumpEvents(400);
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GE(popup->width(), 260);
    EXPECT_EQ(25, combo->view()->visualRect(combo->model()->index(1, 0)).height());
    // Picking a row puts its text on the face.
    const QRect row = combo->view()->visualRect(combo->model()->index(2, 0));
    const QPoint r = combo->view()->viewport()->mapToGlobal(row.center());
    zvtest::run("xdotool", {"mousemove", QString::number(r.x()), QString::number(r.y())});
    zvtest::pumpEvents(100);
    zvtest::run("xdotool", {"click", "1"});
    zvtest::pumpEvents(300);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(2, combo->currentIndex());
    EXPECT_EQ("Animated GIF", combo->drawText());
}
