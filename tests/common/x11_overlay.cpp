/*
 * Places an overlay over a window that counts mouse presses and sends real clicks with xdotool.
 * The lower window first proves that it receives clicks at all; then its counter is cleared and
 * the overlay is shown, so the last count can only come from a click made through the overlay. The
 * window state is read back with xprop.
 */
#include "QUiAnyUtiliy.h"
#include "ZvTestSupport.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace {
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(ClickThroughOverlay, ClicksReachTheWindowUnderneathAndItStaysAbove)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xprop");
    PressCounter under;
    under.setGeometry(100, 100, 400, 400);
    under.show();
    // A click sent before the window is mapped would land on whatever lies there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return under.testAttribute(Qt::WA_Mapped); }, 20000));
    // The window underneath takes clicks at all (wherever the manager put it).
    const QPoint corner = under.mapToGlobal(QPoint(20, 20));
    zvtest::run("xdotool", {"mousemove", QString::number(corner.x()), QString::number(corner.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return under.presses == 1; }, 20000));
    under.presses = 0;

    QWidget overlay;
    overlay.setGeometry(150, 150, 200, 200);
    QZVCommonPlatfromApi::setMacTransBackgroundColor(&overlay, QColor(255, 255, 255));
    // No show() is called on the overlay here: the call above must have made it visible.
    ASSERT_TRUE(overlay.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.testAttribute(Qt::WA_Mapped); }, 20000));

    const QPoint centre = overlay.frameGeometry().center();
    // The window manager may have moved either window; unless they overlap at this point, the
    // click would prove nothing.
    ASSERT_TRUE(under.geometry().contains(centre));
    zvtest::run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return under.presses == 1; }, 20000)) << under.presses;

    zvtest::RunResult r = zvtest::run("xprop", {"-id", QString::number(overlay.winId()), "_NET_WM_STATE"});
    EXPECT_TRUE(r.out.contains("_NET_WM_STATE_ABOVE")) << r.out.toStdString();
}
