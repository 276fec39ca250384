// The task list file as an outsider reads it, edits made outside, and a broken file.
#include "QRecordTaskManager.h"
#include "QZVTaskList.h"
#include "TasksTestUtil.h"

#include <QDir>
#include <QFileInfo>

using taskstest::at;

namespace {

// Each test has its own temporary home. The tests let the manager go out of scope before they look
// at the file, where they want to see what its exit save leaves behind.
class TaskFile : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        listPath = QRecordTaskManager::defaultTaskListPath();
        QDir().mkpath(QFileInfo(listPath).absolutePath());
        stub = homePath() + "/bin/planrunner";
        QDir().mkpath(homePath() + "/bin");
        // The stub ends at once and never listens, which is enough here, as these tests look at
        // the file and not at messages.
        ASSERT_TRUE(taskstest::writeScript(stub, "exit 0\n"));
    }

    // A manager configured as the front end does.
    void configure(QRecordTaskManager& m, const QString& daemon)
    {
        // The list is loaded before the paths are set, so loading cannot write. An empty `daemon`
        // leaves no scheduler to notify, but with the task path set the manager still saves when
        // it is destroyed.
        m.loadTaskList(listPath);
        m.setTaskReciprocal(10000);
        m.setDaemonPath(daemon);
        m.setTaskPath(listPath);
    }

    QString listPath;
    QString stub;
};

// Checks the order of attributes and child elements as well as their values, so reordering the
// writer breaks it. The keys are spelled as they are stored. Booleans must be 0 or 1 and
// rectangles four integers separated by commas. The second argument is the program path that each
// task must start.
const char* const kCheckScript = R"(
import re, sys, xml.etree.ElementTree as ET
keys = ['sc_task_title', 'nc_stop_type', 'nc_completion_type', 'llc_duration', 'llc_stopTime',
        'nc_duration_loop', 'bc_use_loop', 'nc_record_type', 'bc_screen_full', 'rtc_screen_rect',
        'sc_screen_dispaly', 'nc_record_audio', 'sc_recotd_webcam_id', 'sc_recotd_webcam_name']
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'TaskList', root.tag
assert list(root.attrib)[0] == 'Reciprocal' and root.attrib['Reciprocal'] == '10000', root.attrib
tasks = root.findall('Task')
assert len(tasks) == 2, len(tasks)
for task in tasks:
    assert list(task.attrib) == ['Name', 'StateType'], list(task.attrib)
    assert [c.tag for c in task] == ['Trigger', 'Action', 'Date'], [c.tag for c in task]
    common = task.find('Date/COMMON')
    assert list(common.attrib) == keys, list(common.attrib)
    for k, v in common.attrib.items():
        if k.startswith('bc_'):
            assert v in ('0', '1'), (k, v)
        if k.startswith('rtc_'):
            assert re.fullmatch(r'-?\d+,-?\d+,-?\d+,-?\d+', v), (k, v)
    action = task.find('Action')
    assert action.attrib['ExecPath'] == sys.argv[2], action.attrib
    items = action.findall('Arguments/Item')
    assert len(items) == 1 and items[0].attrib['Argument'] == '-TASK' + task.attrib['Name'], items
weekly = tasks[1].find('Date/COMMON').attrib
assert tasks[1].find('Trigger').attrib['RepeatType'] == '42'
assert weekly['rtc_screen_rect'] == '10,20,640,480' and weekly['bc_screen_full'] == '0', weekly
assert weekly['bc_use_loop'] == '1' and weekly['nc_duration_loop'] == '2', weekly
assert weekly['sc_recotd_webcam_name'] == 'Cam A' and weekly['nc_record_type'] == '5', weekly
print('ok')
)";

// Blanks-only name on the first task, no Trigger on the second.
const char* const kEditScript = R"(
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
tasks = tree.getroot().findall('Task')
tasks[0].set('Name', '   ')
tasks[1].set('Name', '  padded  ')
tasks[1].remove(tasks[1].find('Trigger'))
tree.write(sys.argv[1], encoding='UTF-8', xml_declaration=True)
print('ok')
)";

} // namespace

TEST_F(TaskFile, WrittenAsTheSchedulerReadsItAndEditedOutside)
{
    ZV_REQUIRE_PROGRAM("python3");
    {
        // The block ends the manager's life, and with it comes the exit save, before the file is
        // edited below.
        QRecordTaskManager m;
        configure(m, stub);
        auto* once = new QRecordTaskInfo;
        m.InitNewTaskInfo(*once);
        m.addTask(once);

        auto* weekly = new QRecordTaskInfo;
        m.InitNewTaskInfo(*weekly);
        // 0x2A is the 42 that the script expects as RepeatType.
        weekly->RepeatType = 0x2A;
        weekly->bc_screen_full = false;
        weekly->rtc_screen_rect = QRect(10, 20, 640, 480);
        weekly->nc_stop_type = QRecordTaskInfo::StopAfterDuration;
        weekly->llc_duration = 60000;
        weekly->bc_use_loop = true;
        weekly->nc_duration_loop = 2;
        // The two flags add up to the 5 that the script compares with.
        weekly->nc_record_type = QRecordTaskInfo::RecordScreen | QRecordTaskInfo::RecordWebcam;
        weekly->sc_recotd_webcam_name = "Cam A";
        weekly->sc_recotd_webcam_id = "/dev/video7";
        m.addTask(weekly);
        // Both were set up right after each other, so a name made only from the time could repeat.
        // Names identify tasks and go into the start argument.
        ASSERT_NE(once->Name, weekly->Name);

        // Run while the manager is alive, so it sees what addTask has written and does not depend
        // on the exit save. The test program's path is passed because InitNewTaskInfo enters the
        // running program as the one to start.
        const zvtest::RunResult r =
            zvtest::run("python3", {"-c", kCheckScript, listPath, QCoreApplication::applicationFilePath()});
        EXPECT_EQ(QString(r.out).trimmed(), "ok") << r.err.constData();
    }

    // The file left at exit, edited by hand, loads as far as it can.
    const zvtest::RunResult edit = zvtest::run("python3", {"-c", kEditScript, listPath});
    ASSERT_EQ(QString(edit.out).trimmed(), "ok") << edit.err.constData();
    QRecordTaskManager again;
    // Only loaded, with no task path set, so this manager serves purely to read the edited file.
    again.loadTaskList(listPath);
    // One damaged task must not cost the others: the first is dropped and the second kept,
    // although it has lost its Trigger.
    ASSERT_EQ(again.getTaskCount(), 1) << "a blanks-only name is skipped";
    // The list holds the base type, so the cast also proves that loading creates full recording
    // tasks.
    auto* kept = dynamic_cast<QRecordTaskInfo*>(again.getTaskList()->at(0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Name, "  padded  ") << "blanks around a name are kept";
    EXPECT_EQ(kept->StartTime, 0) << "no Trigger: a one-time task at the epoch";
    EXPECT_EQ(kept->RepeatType, 0);
    // Asked from time 1 on, a one-time start at 0 is already past, and 0 is the answer for "no
    // further run".
    EXPECT_EQ(nextTaskTime(*kept, 1), 0u) << "which never falls due";
    EXPECT_EQ(kept->rtc_screen_rect, QRect(10, 20, 640, 480)) << "its settings block is read";
    EXPECT_EQ(kept->nc_duration_loop, 2);
    EXPECT_TRUE(kept->bc_use_loop);
}

// A file that cannot be parsed must not be lost when the manager saves over it, so its bytes are
// set aside first under the same name with ".bad".
TEST_F(TaskFile, UnparsableFileIsKeptAsBadAlsoAfterTheExitSave)
{
    // Cut off in the middle of an attribute name, as an interrupted write would leave it.
    const QByteArray truncated = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<TaskList Reciprocal=\"10000\">\n"
                                 "    <Task Name=\"a\" StateType=\"0\">\n        <Trigger StartTi";
    ASSERT_TRUE(zvtest::writeFile(listPath, truncated));
    {
        QRecordTaskManager m;
        configure(m, QString());
        // Nothing is taken over from the broken file, not even the task whose opening tag was
        // still complete.
        EXPECT_EQ(m.getTaskCount(), 0);
        EXPECT_EQ(zvtest::readBytes(listPath + ".bad"), truncated);
    } // exit save
    // Checked again after the exit save: that save replaces the list file but must leave the copy
    // as it was.
    EXPECT_EQ(zvtest::readBytes(listPath + ".bad"), truncated);
    const QDomDocument doc = zvtest::loadXml(listPath);
    EXPECT_EQ(doc.documentElement().tagName(), "TaskList") << "the exit save writes a whole file";
}

TEST_F(TaskFile, ExitSaveMarksPastOneTimeTasksExpired)
{
    // An hour back, so every one-time task below is clearly overdue when the manager exits.
    const qint64 past = QDateTime::currentMSecsSinceEpoch() - 3600000;
    {
        QRecordTaskManager m;
        configure(m, QString());
        // State 0 is running and 1 is paused; both have to end as 2.
        const int states[] = {0, 1};
        for (int state : states) {
            auto* t = new QRecordTaskInfo;
            m.InitNewTaskInfo(*t);
            t->StartTime = past;
            t->StateType = state;
            m.addTask(t);
        }
        auto* weekly = new QRecordTaskInfo;
        m.InitNewTaskInfo(*weekly);
        weekly->StartTime = past;
        // All seven day bits are set, so there is always a next run and the old start time does
        // not matter.
        weekly->RepeatType = 0x7F;
        m.addTask(weekly);
    }
    const QDomDocument doc = zvtest::loadXml(listPath);
    const QDomNodeList tasks = doc.documentElement().elementsByTagName("Task");
    // The tasks are saved in the order they were added, and the indexes below rely on that.
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks.at(0).toElement().attribute("StateType"), "2");
    EXPECT_EQ(tasks.at(1).toElement().attribute("StateType"), "2") << "also when paused";
    EXPECT_EQ(tasks.at(2).toElement().attribute("StateType"), "0") << "a weekly task never expires";
}
