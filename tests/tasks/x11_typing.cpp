// The task editor's time fields typed on the test display as a user types them.
#include "QProjectSetting.h"
#include "QRecordTaskInfo.h"
#include "QTaskEditDialog.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "QZVTimeEdit.h"
#include "TasksTestUtil.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Types into the editor's duration and stop-time fields with real pointer and key events sent by
// xdotool, then checks the values the fields hold. The window has to be exposed and active before
// any input is sent, and each field has to gain focus from its click before keys are typed, since
// xdotool's keys go to whatever has the focus.
class TaskTyping : public zvtest::SettingsTest
{
};

// xdotool moves the pointer in screen coordinates, so the widget's own point is mapped first; the
// click then lands wherever the pointer is.
void clickAt(QWidget* w, QPoint p)
{
    const QPoint g = w->mapToGlobal(p);
    zvtest::xdotool({"mousemove", QString::number(g.x()), QString::number(g.y())});
    zvtest::xdotool({"click", "1"});
}

void type(const QString& keys) { zvtest::xdotool({"type", "--delay", "40", keys}, 200); }

} // namespace

TEST_F(TaskTyping, DurationAndStopTimeTakeTypedDigits)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QTaskEditDialog dlg;
    QRecordTaskInfo task;
    task.nc_record_type = 1;
    task.nc_stop_type = 0; // by duration
    task.llc_duration = 3600000;
    dlg.setTaskInfo(task, true);
    dlg.move(200, 100);
    zvtest::showExposed(dlg);
    zvtest::xdotool({"windowactivate", "--sync", QString::number(dlg.winId())});

    QZVDateTimeEdit* duration = dlg.m_timeEditDuration;
    clickAt(duration, QPoint(duration->width() / 3, duration->height() / 2));
    ZV_WAIT_TRUE(duration->hasFocus());
    type("0005");
    ZV_WAIT_EQ(duration->time(), QTime(0, 0, 5));
    // The copy still holds 3600000 ms, so 5000 can only come from what getTaskInfo() reads out of
    // the field.
    QRecordTaskInfo out = task;
    dlg.getTaskInfo(out);
    EXPECT_EQ(5000, out.llc_duration);

    // A clock time: a digit typed into a full field types over that field.
    dlg.m_rbStopTime->click();
    QZVDateTimeEdit* stop = dlg.m_timeEditStop;
    ASSERT_TRUE(stop->isEnabled());
    const QDateTime later(QDate::currentDate().addDays(3), QTime(10, 0, 0));
    stop->setDateTime(later);
    QLineEdit* le = stop->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, le);
    // The match begins at the space, so adding 2 steps past it and the "1", leaving the caret
    // position between "1" and "0".
    const int hourDigit = stop->text().indexOf(" 10:") + 2; // between the hour's digits
    const int x = le->textMargins().left() + 2 + QFontMetrics(le->font()).horizontalAdvance(stop->text().left(hourDigit));
    clickAt(stop, le->mapTo(stop, QPoint(x, le->height() / 2)));
    ZV_WAIT_TRUE(stop->hasFocus());
    // Only the hour changes, from 10 to 14; the date, minutes and seconds must survive the typing.
    type("14");
    ZV_WAIT_EQ(stop->dateTime(), QDateTime(later.date(), QTime(14, 0, 0)));
}
