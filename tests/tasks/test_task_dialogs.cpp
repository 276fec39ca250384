// The task editor and the task list dialog, offscreen, with their results read
// back from the saved task list file.
#include "IBaseChunk.h"
#include "QAskTipDlg.h"
#include "QChunkControl.h"
#include "QtLocalPeer.h"
#include "QDelegateControl.h"
#include "QMultiSelectComboBox.h"
#include "QProjectSetting.h"
#include "QRecordTaskListDlg.h"
#include "QRecordTaskManager.h"
#include "QTaskEditDialog.h"
#include "QZVBaseButton.h"
#include "QZVBaseSortModel.h"
#include "QZVCheckBox.h"
#include "QZVComboBox.h"
#include "QZVLineEdit.h"
#include "QZVProjectSetting.h"
#include "QZVRadioButton.h"
#include "QZVSpinBox.h"
#include "QZVStyleButton.h"
#include "QZVTableView.h"
#include "QZVTimeEdit.h"
#include "QBaseDrawWidget.h"
#include "QtSingleApplication.h"
#include "TasksTestUtil.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

// Two refusals share this text: a title of blanks only, and one that another task already has.
const char* const kNameMessage = "Task name cannot be empty or the same as the existing task.";

// Answers every modal message box that opens while it lives: notes its text,
// lets `before` act on it, then ends it with `result`.
class BoxAnswerer
{
public:
    // Must exist before the click that opens a box, because that click does not return until the
    // box ends. The timer keeps firing inside the box's own event loop, and that is what lets the
    // answer get in.
    explicit BoxAnswerer(int result, std::function<void(QZVMessageBox*)> before = {})
        : m_result(result), m_before(std::move(before))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
            // A tick with no message box on screen does nothing, so an instance can stay alive
            // through steps that should ask nothing and then show an empty `messages`.
            if (!box || !box->isVisible())
                return;
            // The text is noted before the box ends, so a test can read it as soon as the click
            // returns.
            messages << box->getMessage();
            if (m_before)
                m_before(box);
            box->done(m_result);
        });
        m_timer.start();
    }
    QStringList messages;

private:
    int m_result;
    std::function<void(QZVMessageBox*)> m_before;
    QTimer m_timer;
};

// Each test gets a temporary home with its own list file path, a settings object registered with
// the project and a stub scheduler that exits at once. Tests change the registered settings
// through `settings`.
class TaskDialogs : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        settings = new QProjectSetting;
        settings->s_app_title = "Zenvora Screen Recorder";
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        listPath = QRecordTaskManager::defaultTaskListPath();
        QDir().mkpath(QFileInfo(listPath).absolutePath());
        QDir().mkpath(homePath() + "/bin");
        stub = homePath() + "/bin/planrunner";
        ASSERT_TRUE(taskstest::writeScript(stub, "exit 0\n"));
    }
    void TearDown() override
    {
        // The project instance outlives the fixture, so the settings are unregistered here and the
        // next test starts with its own.
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        zvtest::TempHomeTest::TearDown();
    }

    // A manager that saves to the list file and tells a stub scheduler.
    void configure(QRecordTaskManager& m)
    {
        // Loading comes first, while the daemon path is still empty, so reading the list neither
        // rewrites the file nor sends a message. Only changes made after the last setter do that.
        m.loadTaskList(listPath);
        m.setTaskReciprocal(10000);
        m.setDaemonPath(stub);
        m.setTaskPath(listPath);
    }

    // The socket name is derived from the scheduler's path, so a fake listener on this socket
    // receives what the manager sends to the stub. The local copy gives the call a modifiable
    // string, which the member is not inside a const method.
    QString socketPath() const
    {
        QString path = stub;
        return QtLocalPeer::runtimeFolder() + "/" + QtSingleApplication::checkSocketNameForPath(path);
    }

    QProjectSetting* settings = nullptr;
    QString listPath;
    QString stub;
};

// Name and title differ on purpose ("n-first" and "first"), so mixing them up shows. `start` is in
// milliseconds since the epoch and the stop lies 600000 ms, ten minutes, after it. A `repeat` of 0
// makes a one-time task. The callers pass the result to addTask.
QRecordTaskInfo* titledTask(const QString& title, qint64 start, int repeat = 0)
{
    auto* t = new QRecordTaskInfo;
    t->Name = "n-" + title;
    t->sc_task_title = title;
    t->StartTime = start;
    t->llc_stopTime = start + 600000;
    t->RepeatType = repeat;
    t->nc_record_type = 1;
    return t;
}

// Reads the file anew on each call, so it tells what was saved and not what the manager holds in
// memory.
int taskElements(const QString& path)
{
    return zvtest::loadXml(path).documentElement().elementsByTagName("Task").count();
}

// Succeeds only on exactly n lines: it waits up to 20 seconds for them to arrive, then a little
// longer for a surplus one. It sleeps without running events, so whatever writes the file must not
// depend on this thread's event loop.
bool waitForLineCount(const QString& path, int n)
{
    QElapsedTimer t;
    t.start();
    while (zvtest::readLines(path).size() < n && t.elapsed() < 20000)
        QThread::msleep(50);
    QThread::msleep(200); // a message too many would show by now
    return zvtest::readLines(path).size() == n;
}

// Clicks an in-cell button of a row the way a user does: over the row, then
// press and release on the button's place.
bool clickRowButton(QRecordTaskListDlg& dlg, int row, QZVStyleButton* button)
{
    QZVTableView* table = dlg.table();
    auto* delegate = qobject_cast<QZVControlStyleDelegate*>(table->itemDelegate());
    // A button without a column of its own reports a negative number; both button columns, 5 and
    // 6, are then searched.
    const int column = button->getColumn() >= 0 ? button->getColumn() : -1;
    for (int c : {5, 6}) {
        if (column >= 0 && c != column)
            continue;
        const QModelIndex index = table->model()->index(row, c);
        const QRect cell = table->visualRect(index);
        // The pointer enters the cell before the button is looked up, as hovering comes before a
        // press in real use.
        QTest::mouseMove(table->viewport(), cell.center());
        QDelegateControl* group = delegate->columnWidget(c);
        IBaseChunk* chunk = dlg.rows().at(size_t(row));
        // The buttons are shared by all rows, so a button's own geometry says nothing about this
        // row. The delegate is asked where it places them for this chunk and cell.
        for (const auto& placed : delegate->layoutRow(chunk, group, cell, row)) {
            if (placed.widget != button)
                continue;
            QTest::mouseMove(table->viewport(), placed.rect.center());
            QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, placed.rect.center());
            QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, placed.rect.center());
            // Leaves at once, since the click may have deleted the row and with it the chunk the
            // layout was made from. True means that the click was sent, not that it had an effect.
            return true;
        }
    }
    return false;
}

// Visibility is kept per row in the chunk's control and not in the button, which serves every row.
// Tests therefore read `hidden` here instead of asking the widget.
ControlAttribute* attributeOf(QRecordTaskListDlg& dlg, int row, QZVStyleButton* button)
{
    return dlg.rows().at(size_t(row))->getChunkControl()->getControlAttribute(button);
}

} // namespace

TEST_F(TaskDialogs, EditorRefusesBadInputAndKeepsOpen)
{
    QRecordTaskManager m;
    // Takes the title "Existing" for the duplicate cases below. The start is an hour ahead, so the
    // task stays valid throughout.
    m.addTask(titledTask("Existing", QDateTime::currentMSecsSinceEpoch() + 3600000));
    QTaskEditDialog dlg;
    dlg.setTaskManager(&m);
    QRecordTaskInfo fresh;
    m.InitNewTaskInfo(fresh);

    dlg.setTaskInfo(fresh, true);
    // A new task has no recording source ticked, and without one OK stays disabled.
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    // Each source is ticked and cleared alone, which shows that any single one is enough and that
    // clearing the last one disables OK again.
    for (QZVCheckBox* box : {dlg.m_chkScreen, dlg.m_chkAuido, dlg.m_chkWebcam}) {
        if (!box->isEnabled())
            continue; // no camera here
        box->click();
        EXPECT_TRUE(dlg.okButton()->isEnabled()) << box->objectName().toStdString();
        box->click();
        EXPECT_FALSE(dlg.okButton()->isEnabled()) << box->objectName().toStdString();
    }

    const QString interval = "The time interval should be at least one second.";
    const QString future = "Start time needs to be in the future.";
    // Each case starts from the same new task, applies `edit` to the open editor and presses OK.
    // `message` is the one box expected.
    const struct
    {
        const char* what;
        // False stands for editing a present task: the same taken title that is refused for a new
        // task is then accepted.
        bool checkTitle;
        std::function<void()> edit;
        QString message; // empty: accepted
    } cases[] = {
        {"plain new task", true, [] {}, ""},
        {"blanks only", true, [&] { dlg.m_editName->setText("   "); }, kNameMessage},
        {"zero duration", true, [&] { dlg.m_rbDuration->click(); }, interval},
        {"zero duration, stop time", true, [&] { dlg.m_rbStopTime->click(); }, ""},
        {"zero duration, manual", true, [&] { dlg.m_rbStopRecord->click(); }, ""},
        {"one-time start now", true,
         [&] { dlg.m_timeEditStart->setDateTime(QDateTime::currentDateTime().addSecs(-1)); }, future},
        {"title taken", true, [&] { dlg.m_editName->setText("Existing"); }, kNameMessage},
        {"title taken, with blanks", true, [&] { dlg.m_editName->setText("  Existing "); }, kNameMessage},
        {"title taken, editing", false, [&] { dlg.m_editName->setText("Existing"); }, ""},
        {"weekly start in the past", true,
         [&] {
             // 0x2A is binary 0101010. Bit 0 is Sunday, so bits 1, 3 and 5 are Monday, Wednesday
             // and Friday.
             dlg.m_cmbRepeat->setWeekTypes(QZVTaskTriggerTypes(0x2A));
             // Two days ago would be refused for a one-time task. With weekdays set it passes, as
             // the start then need not lie in the future.
             dlg.m_timeEditStart->setDateTime(QDateTime::currentDateTime().addDays(-2));
         },
         ""},
    };
    for (const auto& c : cases) {
        // A fresh copy and a full setTaskInfo undo the edits of the case before, so the order of
        // the cases does not matter.
        QRecordTaskInfo t = fresh;
        // One source has to be set, or OK would be disabled and the click would do nothing.
        t.nc_record_type = 1;
        dlg.setTaskInfo(t, c.checkTitle);
        // Clears the result an earlier accepted case left, so the 1 checked below can only come
        // from this one.
        dlg.setResult(0);
        dlg.show();
        c.edit();
        // Created after the edit and just before OK. Even the accepted cases need it, to prove
        // that no box came up and to keep the test from hanging if one does.
        BoxAnswerer answer(QZVMessageBox::ResultOk);
        QSignalSpy finished(&dlg, &QTaskEditDialog::emitEditFinished);
        dlg.okButton()->click();
        if (c.message.isEmpty()) {
            // Acceptance means no box, result 1, a hidden editor and exactly one emitEditFinished.
            EXPECT_TRUE(answer.messages.isEmpty()) << c.what << ": " << answer.messages.join("|").toStdString();
            EXPECT_EQ(dlg.result(), 1) << c.what;
            EXPECT_FALSE(dlg.isVisible()) << c.what;
            EXPECT_EQ(finished.count(), 1) << c.what;
        } else {
            // Joining the texts also checks the number of boxes: a second one would add "|" and
            // its text, and the comparison would fail.
            EXPECT_EQ(answer.messages.join("|").toStdString(), c.message.toStdString()) << c.what;
            EXPECT_TRUE(dlg.isVisible()) << c.what;
            EXPECT_EQ(finished.count(), 0) << c.what;
        }
    }

    // A title that passes keeps its blanks.
    dlg.setTaskInfo(fresh, true);
    // Needed for OK to be enabled, since `fresh` has no source.
    dlg.m_chkScreen->click();
    dlg.m_editName->setText("  Evening ");
    dlg.okButton()->click();
    QRecordTaskInfo out = fresh;
    dlg.getTaskInfo(out);
    // Blanks are ignored only for the checks, where "  Existing " counts as "Existing". The title
    // is stored as typed.
    EXPECT_EQ(out.sc_task_title, "  Evening ");
}

// Checks how the editor converts between stored values and its fields, in both directions, and how
// it moves a stop time across midnight.
TEST_F(TaskDialogs, EditorLoopOvernightStopAndCameras)
{
    QTaskEditDialog dlg;
    QRecordTaskInfo t;
    t.nc_duration_loop = 4;
    t.bc_use_loop = true;
    t.nc_stop_type = 0;
    t.llc_duration = 90500;
    dlg.setTaskInfo(t, true);
    // The record stores the repetitions after the first run, while the field shows all runs: 4 is
    // shown as 5, and a 1 in the field is stored as 0.
    EXPECT_EQ(dlg.m_spLoop->value(), 5);
    EXPECT_TRUE(dlg.m_spLoop->isEnabled());
    // 90500 ms is 1 minute, 30 seconds and 500 ms. The milliseconds must survive, or the value
    // read back below would be 90000.
    EXPECT_EQ(dlg.m_timeEditDuration->time(), QTime(0, 1, 30, 500));
    dlg.m_spLoop->setValue(1);
    dlg.getTaskInfo(t);
    EXPECT_EQ(t.nc_duration_loop, 0);
    EXPECT_EQ(t.llc_duration, 90500);

    // A one-time start late in the evening: the stop cannot be set before it.
    t.RepeatType = 0;
    t.nc_stop_type = 1;
    const QDateTime late(QDate::currentDate().addDays(3), QTime(23, 59, 30));
    t.StartTime = late.toMSecsSinceEpoch();
    t.llc_stopTime = t.StartTime + 600000;
    dlg.setTaskInfo(t, true);
    dlg.m_timeEditStop->setDateTime(late.addSecs(-3600));
    // The stop asked for is 22:59:30, an hour before the start. The field moves it up to 00:00 of
    // the next day, the first whole minute after 23:59:30.
    EXPECT_EQ(dlg.m_timeEditStop->dateTime(), QDateTime(late.date().addDays(1), QTime(0, 0)));

    // Weekly 22:00 to 02:00 ends on the following day; 22:00 to 23:00 the same day.
    t.RepeatType = 0x7F;
    t.StartTime = QDateTime(QDate::currentDate(), QTime(22, 0)).toMSecsSinceEpoch();
    dlg.setTaskInfo(t, true);
    dlg.m_timeEditStop->setTime(QTime(2, 0));
    dlg.getTaskInfo(t);
    // 02:00 is earlier in the day than 22:00, so the stop is taken to be on the next day: 4 hours,
    // 14400000 ms.
    EXPECT_EQ(t.llc_stopTime - t.StartTime, 4 * 3600000LL);
    dlg.m_timeEditStop->setTime(QTime(23, 0));
    dlg.getTaskInfo(t);
    // Setting 23:00 afterwards gives one hour and not 25, so the extra day is worked out anew on
    // each read and does not stick.
    EXPECT_EQ(t.llc_stopTime - t.StartTime, 3600000LL);

    // Cameras: none at first, then one attached.
    QMetaObject::invokeMethod(&dlg, "OnCameraListChanged", Q_ARG(QList<CameraInfo>, QList<CameraInfo>()));
    // The slot is called by name and runs at once, as the dialog lives in this thread. A renamed
    // slot or argument type would not be caught by the compiler, only by these checks.
    EXPECT_FALSE(dlg.m_chkWebcam->isChecked());
    EXPECT_FALSE(dlg.m_chkWebcam->isEnabled());
    EXPECT_FALSE(dlg.m_cmbWebcam->isEnabled());
    QMetaObject::invokeMethod(&dlg, "OnCameraListChanged", Q_ARG(QList<CameraInfo>, QList<CameraInfo>{CameraInfo()}));
    EXPECT_EQ(dlg.m_cmbWebcam->count(), 1);
    EXPECT_TRUE(dlg.m_chkWebcam->isEnabled());
    // An attached camera only makes the check box available. The camera list stays disabled until
    // the box is ticked.
    EXPECT_FALSE(dlg.m_cmbWebcam->isEnabled());
    dlg.m_chkWebcam->click();
    EXPECT_TRUE(dlg.m_cmbWebcam->isEnabled());
}

// Entry 0 of the screen list is the full screen and entry 1 the custom region, whose text
// describes the last rectangle chosen.
TEST_F(TaskDialogs, RegionRowsAndMagnifierPlacement)
{
    QTaskEditDialog dlg;
    QRecordTaskInfo t;
    dlg.setTaskInfo(t, true);
    EXPECT_EQ(dlg.m_cmbScreen->currentIndex(), 0);

    QSignalSpy shown(&dlg, &QTaskEditDialog::emitShowGui);
    QMetaObject::invokeMethod(&dlg, "OnSelectAreaRect", Q_ARG(QRect, QRect(100, 50, 640, 480)));
    // Taking a region must ask exactly once for the windows to be shown again.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(dlg.m_cmbScreen->currentIndex(), 1);
    EXPECT_EQ(dlg.m_cmbScreen->currentText(), "Custom (x:100,y:50, 640 x 480)");
    dlg.getTaskInfo(t);
    EXPECT_EQ(t.rtc_screen_rect, QRect(100, 50, 640, 480));

    // Full screen picked by the user keeps the description but not the rectangle.
    QMetaObject::invokeMethod(&dlg, "OnCmbScreenChange", Q_ARG(QString, "Full screen"));
    dlg.m_cmbScreen->setCurrentIndex(0);
    QMetaObject::invokeMethod(&dlg, "OnCmbScreenChange", Q_ARG(QString, "Full screen"));
    dlg.getTaskInfo(t);
    // A null rectangle in the record stands for the full screen, so the old region must not leak
    // into it, although the entry still describes it.
    EXPECT_TRUE(t.rtc_screen_rect.isNull());
    EXPECT_EQ(dlg.m_cmbScreen->itemText(1), "Custom (x:100,y:50, 640 x 480)");

    // An inverted rectangle is the whole display again.
    dlg.setRecordRect(QRect(QPoint(10, 10), QPoint(5, 5)));
    EXPECT_EQ(dlg.m_cmbScreen->currentIndex(), 0);
    EXPECT_EQ(dlg.m_cmbScreen->itemText(1), "Custom region");

    // The magnifier panel flips near the right and bottom edges.
    const QRect display(1920, 0, 1280, 1024);
    // Both axes flip on their own, when the point plus 184 across or 180 down goes past the edge.
    // At x = 3015 the sum is 3199 and the panel stays on the right; at 3016 it moves to -184.
    // Downwards the last fitting y is 843, and 844 gives -180.
    const struct
    {
        QPoint point;
        QPoint offset;
    } places[] = {
        {{1920 + 100, 100}, {18, 18}},
        {{display.right() - 184, 100}, {18, 18}},
        {{display.right() - 183, 100}, {-184, 18}},
        {{2000, display.bottom() - 180}, {18, 18}},
        {{2000, display.bottom() - 179}, {18, -180}},
    };
    for (const auto& p : places)
        EXPECT_EQ(QTaskEditDialog::magnifierOffset(p.point, display), p.offset) << p.point.x() << "," << p.point.y();
    // A rectangle that belongs to no display gives -1 instead of falling back to the first one.
    EXPECT_EQ(QTaskEditDialog::screenNumberForRect(QRect(12345, 0, 10, 10)), -1);
}

// Follows one task all the way: entered in the editor, taken over by the list dialog, saved by the
// manager, read by a foreign XML parser and shown in the table.
TEST_F(TaskDialogs, WeeklyTaskAddedThroughTheListIsSavedAndShown)
{
    ZV_REQUIRE_PROGRAM("python3");
    QRecordTaskManager m;
    configure(m);
    QRecordTaskListDlg dlg;
    dlg.setTaskManager(&m);
    dlg.show();
    EXPECT_TRUE(dlg.emptyPanel()->isVisible());
    EXPECT_FALSE(dlg.removeAllButton()->isEnabled());
    EXPECT_EQ(dlg.emptyLabel()->text(), "No task schedule,click \"+\" to create a task.");

    dlg.addTaskButton()->click();
    QTaskEditDialog* ed = dlg.editDialog();
    ASSERT_TRUE(ed->isVisible());
    // The list is disabled while its editor is open and must be usable again once the editor ends,
    // also after a cancel.
    EXPECT_FALSE(dlg.isEnabled());
    ed->m_chkScreen->click();
    ed->m_cmbRepeat->setWeekTypes(QZVTaskTriggerTypes(0x2A));
    // The cast calls through the base class. Both methods are virtual, so the combo box's own
    // versions still run.
    static_cast<QComboBox*>(ed->m_cmbRepeat)->showPopup();
    static_cast<QComboBox*>(ed->m_cmbRepeat)->hidePopup(); // the days were chosen
    ed->m_timeEditStart->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 0)));
    ed->m_rbStopTime->click();
    // 01:00 comes before 23:00 in the day, so the saved stop lies on the next day, two hours after
    // the start.
    ed->m_timeEditStop->setTime(QTime(1, 0));
    ed->m_chkLoop->setChecked(true);
    ed->m_spLoop->setValue(3);
    ed->okButton()->click();
    EXPECT_FALSE(ed->isVisible());
    EXPECT_TRUE(dlg.isEnabled());
    ASSERT_EQ(m.getTaskCount(), 1);
    EXPECT_FALSE(dlg.emptyPanel()->isVisible());
    EXPECT_TRUE(dlg.removeAllButton()->isEnabled());

    // The checks use the raw stored values: 42 is 0x2A, three runs are stored as 2, and 23:00 to
    // 01:00 is 7200000 ms. The single argument must carry the task's name right after "-TASK".
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
task = ET.parse(sys.argv[1]).getroot().find('Task')
trigger, common = task.find('Trigger'), task.find('Date/COMMON').attrib
assert trigger.attrib['RepeatType'] == '42', trigger.attrib
assert common['nc_duration_loop'] == '2' and common['bc_use_loop'] == '1', common
assert int(common['llc_stopTime']) - int(trigger.attrib['StartTime']) == 7200000, common
items = task.findall('Action/Arguments/Item')
assert [i.attrib['Argument'] for i in items] == ['-TASK' + task.attrib['Name']], items
print('ok')
)";
    const zvtest::RunResult r = zvtest::run("python3", {"-c", script, listPath});
    // The script prints "ok" only after its last assertion, so a missing file or a parse error
    // fails here too, with the Python error as message.
    EXPECT_EQ(r.out.trimmed(), "ok") << r.err.toStdString();

    QRecordTaskModel* model = dlg.model();
    EXPECT_EQ(model->index(0, 2).data().toString(), "23:00:00");
    // This column shows the length of the recording: two hours, not the stop time of 01:00.
    EXPECT_EQ(model->index(0, 3).data().toString(), "02:00:00");
    EXPECT_EQ(model->index(0, 4).data().toString(), "Mon Wed Fri");

    // A one-time task shows its date; a manual stop says so.
    auto* once = static_cast<QRecordTaskInfo*>(m.getTaskList()->at(0));
    once->RepeatType = 0;
    once->StartTime = QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9)).toMSecsSinceEpoch();
    once->nc_stop_type = 2;
    EXPECT_EQ(model->index(0, 2).data().toString(), "2030-05-06 07:08:09");
    EXPECT_EQ(model->index(0, 3).data().toString(), "Stop manually");
}

TEST_F(TaskDialogs, ListSwitchDeleteAndRemoveAll)
{
    ZV_REQUIRE_PROGRAM("python3");
    const QString messages = homePath() + "/messages.txt";
    // Listens before the manager under test exists, so a message sent too early would be counted
    // as well.
    taskstest::FakeScheduler scheduler;
    ASSERT_TRUE(scheduler.start(socketPath(), messages));

    // An hour ahead, so that none of the one-time tasks expires while the test runs.
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 3600000;
    {
        // A separate manager without a daemon path writes the starting file, so preparing it sends
        // no message.
        QRecordTaskManager seed;
        seed.addTask(titledTask("first", later));
        seed.addTask(titledTask("second", later, 0x7F));
        seed.addTask(titledTask("third", later));
        seed.addTask(titledTask("fourth", later));
        seed.saveTaskList(listPath);
    }
    QRecordTaskManager m;
    configure(m);
    QRecordTaskListDlg dlg;
    dlg.setTaskManager(&m);
    dlg.show();
    // Lets the events of showing the dialog run, so the table has its rows and geometry before
    // anything is clicked.
    QTest::qWait(50);
    ASSERT_EQ(dlg.rows().size(), 4u);
    EXPECT_FALSE(dlg.emptyPanel()->isVisible());
    // Counts the messages due so far and goes up once per change. As the line count must match
    // exactly, a message from a step that should send none makes a later check fail.
    int expected = 0;
    // Reads the state from the file, which proves that the switch was saved and not just redrawn.
    auto stored = [&](int i) {
        return zvtest::loadXml(listPath).documentElement().elementsByTagName("Task").at(i).toElement().attribute(
            "StateType");
    };

    // The switch: on shows off at once and stores 1; a second click stores 0.
    EXPECT_FALSE(attributeOf(dlg, 0, dlg.onButton())->hidden);
    EXPECT_TRUE(attributeOf(dlg, 0, dlg.offButton())->hidden);
    ASSERT_TRUE(clickRowButton(dlg, 0, dlg.onButton()));
    EXPECT_TRUE(attributeOf(dlg, 0, dlg.onButton())->hidden);
    EXPECT_FALSE(attributeOf(dlg, 0, dlg.offButton())->hidden);
    EXPECT_EQ(stored(0), "1");
    EXPECT_TRUE(waitForLineCount(messages, ++expected));
    ASSERT_TRUE(clickRowButton(dlg, 0, dlg.offButton()));
    EXPECT_EQ(stored(0), "0");
    EXPECT_TRUE(waitForLineCount(messages, ++expected));

    // Closing the question with its close button deletes nothing.
    {
        // Each answerer has a block of its own, so its timer is gone before the next one starts;
        // two at a time would both answer the same box.
        BoxAnswerer answer(QZVMessageBox::ResultClose);
        ASSERT_TRUE(clickRowButton(dlg, 0, dlg.deleteButton()));
        EXPECT_EQ(answer.messages.join("|").toStdString(), "Are you sure to remove the task(s)?");
    }
    EXPECT_EQ(m.getTaskCount(), 4);
    // "Don't remind me" and OK: deleted, and the next delete asks nothing.
    {
        // The check box is clicked before the box ends, since the dialog's choice has to be made
        // while it is still open.
        BoxAnswerer answer(1, [](QZVMessageBox* box) {
            if (auto* ask = qobject_cast<QAskTipDlg*>(box))
                ask->askCheckBox()->click();
        });
        ASSERT_TRUE(clickRowButton(dlg, 0, dlg.deleteButton()));
        EXPECT_EQ(answer.messages.size(), 1);
    }
    // The choice is kept in the settings, and the next delete depends on it.
    EXPECT_FALSE(settings->q_general.bWarningDeleteTask);
    EXPECT_EQ(m.getTaskCount(), 3);
    EXPECT_TRUE(waitForLineCount(messages, ++expected));
    {
        // Expected to see nothing. If a question did appear, it would be answered and recorded
        // instead of blocking the test.
        BoxAnswerer answer(1);
        ASSERT_TRUE(clickRowButton(dlg, 0, dlg.deleteButton()));
        EXPECT_TRUE(answer.messages.isEmpty());
    }
    EXPECT_EQ(m.getTaskCount(), 2);
    EXPECT_EQ(dlg.rows().size(), 2u);
    // Row 0 was deleted twice, which took "first" and "second", so "third" moved up to the top.
    EXPECT_EQ(dlg.model()->index(0, 1).data().toString(), "third");
    EXPECT_TRUE(waitForLineCount(messages, ++expected));

    // Cancelling the editor while adding leaves the manager untouched.
    dlg.addTaskButton()->click();
    dlg.editDialog()->close();
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(m.getTaskCount(), 2);
    // The file is checked too. That the cancel sent no message shows further down, where the total
    // must be five.
    EXPECT_EQ(taskElements(listPath), 2);

    // Remove All asks with its own text and leaves a list without tasks.
    {
        BoxAnswerer answer(1);
        dlg.removeAllButton()->click();
        EXPECT_EQ(answer.messages.join("|").toStdString(), "Are you sure to remove all the task(s)?");
    }
    EXPECT_EQ(m.getTaskCount(), 0);
    EXPECT_EQ(taskElements(listPath), 0);
    // An empty list is still a whole document with its root element, not an empty or missing file.
    EXPECT_EQ(zvtest::loadXml(listPath).documentElement().tagName(), "TaskList");
    EXPECT_TRUE(dlg.emptyPanel()->isVisible());
    EXPECT_FALSE(dlg.removeAllButton()->isEnabled());
    EXPECT_TRUE(waitForLineCount(messages, ++expected));
    // Five changes in all: two switches, two single deletes and one Remove All, each with the same
    // text.
    EXPECT_EQ(zvtest::readLines(messages).count("-DaemonTask Change"), expected);
}

// A one-time task whose start has passed is expired, state 2. It can no longer be switched on or
// edited, only deleted.
TEST_F(TaskDialogs, PastOneTimeTaskTurnsOffAndOnlyDeletes)
{
    QRecordTaskManager m;
    configure(m);
    // Replaces the stub path set by configure, so the changes below reach no scheduler.
    m.setDaemonPath(QString()); // in memory only
    auto* past = titledTask("past", QDateTime::currentMSecsSinceEpoch() - 60000);
    m.addTask(past);
    QRecordTaskListDlg dlg;
    dlg.setTaskManager(&m);
    dlg.show();
    QTest::qWait(50);
    // `past` can be read directly because the manager keeps this very record. It is not touched
    // again after the delete below.
    EXPECT_EQ(past->StateType, 2);
    EXPECT_TRUE(attributeOf(dlg, 0, dlg.onButton())->hidden);
    EXPECT_FALSE(attributeOf(dlg, 0, dlg.offButton())->hidden);

    ASSERT_TRUE(clickRowButton(dlg, 0, dlg.offButton()));
    // The click reached the button, so the unchanged state shows that the dialog ignores the
    // switch for an expired task.
    EXPECT_EQ(past->StateType, 2);
    QTest::mouseDClick(dlg.table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       dlg.table()->visualRect(dlg.table()->model()->index(0, 1)).center());
    // A double click on a row is a second way into the editor and has to be barred like the edit
    // button.
    EXPECT_FALSE(dlg.editDialog()->isVisible());
    ASSERT_TRUE(clickRowButton(dlg, 0, dlg.editButton()));
    EXPECT_FALSE(dlg.editDialog()->isVisible());

    // With the question turned off, the delete needs no answerer; otherwise the click would wait
    // in a modal box.
    settings->q_general.bWarningDeleteTask = false;
    ASSERT_TRUE(clickRowButton(dlg, 0, dlg.deleteButton()));
    EXPECT_EQ(m.getTaskCount(), 0);
    EXPECT_TRUE(dlg.emptyPanel()->isVisible());

    QSignalSpy finish(&dlg, &QRecordTaskListDlg::emitFinish);
    dlg.close();
    // Closing the list reports its end once; the spy is set up just before, so nothing earlier is
    // counted.
    EXPECT_EQ(finish.count(), 1);
}
