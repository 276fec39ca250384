#include "QUiAnyUtiliy.h"
#include "ZvTestSupport.h"

#include <QElapsedTimer>
#include <QMouseEvent>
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
    zvtest::pumpEvents(300);
    // The window underneath takes clicks at all.
    zvtest::run("xdotool", {"mousemove", "120", "120", "click", "1"});
    zvtest::pumpEvents(300);
    ASSERT_EQ(1, under.presses);
    under.presses = 0;

    QWidget overlay;
    overlay.setGeometry(150, 150, 200, 200);
    QZVCommonPlatfromApi::setMacTransBackgroundColor(&overlay, QColor(255, 255, 255));
    zvtest::pumpEvents(500);
    ASSERT_TRUE(overlay.isVisible());

    const QPoint centre = overlay.frameGeometry().center();
    zvtest::run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    zvtest::pumpEvents(500);
    EXPECT_EQ(1, under.presses);

    zvtest::RunResult r = zvtest::run("xprop", {"-id", QString::number(overlay.winId()), "_NET_WM_STATE"});
    EXPECT_TRUE(r.out.contains("_NET_WM_STATE_ABOVE")) << r.out.toStdString();
}
