// The auto-stop length typed on the test display as a user types it.
#include "QAutoStopWgt.h"
#include "QProjectSetting.h"
#include "QZVProjectSetting.h"
#include "QZVTimeEdit.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QApplication>

namespace {

class LengthTyping : public zvtest::SettingsTest
{
};

void clickOn(QWidget* w)
{
    const QPoint c = w->mapToGlobal(QPoint(w->width() / 3, w->height() / 2));
    zvtest::xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
    zvtest::xdotool({"click", "1"});
}

void type(const QString& keys) { zvtest::xdotool({"type", "--delay", "40", keys}, 200); }
void key(const QString& name) { zvtest::xdotool({"key", name}, 200); }

int seconds(const QTime& t) { return t.msecsSinceStartOfDay() / 1000; }

} // namespace

TEST_F(LengthTyping, DigitsBackspaceAndTabInTheAutoStopLength)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QAutoStopWgt panel(false, nullptr);
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.eStopMode = 0; // by length
    panel.InitCtrlVal();
    panel.move(300, 200);
    zvtest::showExposed(panel);
    zvtest::xdotool({"windowactivate", "--sync", QString::number(panel.winId())});
    QZVTimeEdit* length = panel.m_deLength;
    ASSERT_TRUE(length->isVisible());
    length->setTime(QTime(1, 0, 0)); // the saved rule's length, whatever it is

    clickOn(length);
    ZV_WAIT_TRUE(length->hasFocus());
    type("0005");
    ZV_WAIT_EQ(seconds(length->time()), 5);
    EXPECT_EQ("00:00:05", length->text());

    type("30"); // more digits push the earlier ones left
    ZV_WAIT_EQ(seconds(length->time()), 5 * 60 + 30);
    key("BackSpace"); // takes the last digit back
    ZV_WAIT_EQ(seconds(length->time()), 53);

    // Tab leaves the field whole, to the next control.
    key("Tab");
    ZV_WAIT_TRUE(!length->hasFocus());
    EXPECT_EQ(seconds(length->time()), 53);

    // Coming back starts a new number; the panel saves what was typed.
    clickOn(length);
    ZV_WAIT_TRUE(length->hasFocus());
    type("0005");
    ZV_WAIT_EQ(seconds(length->time()), 5);
    ASSERT_TRUE(panel.Save());
    EXPECT_EQ(5000, m_settings->q_autostop.nLength);
}
