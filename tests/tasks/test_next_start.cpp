// Next starts of single tasks and of a list, in Berlin local time.
#include "QZVTaskList.h"
#include "TasksTestUtil.h"

#include <QDateTime>

using taskstest::at;
using taskstest::localText;

namespace {

// Every test of this program runs in Berlin time, so daylight-saving changes are real.
const bool s_berlinTime = [] {
    // Runs while globals are initialised, before main() and so before a test here converts a time.
    // The last argument 1 replaces a TZ already set in the environment, so the expected values do
    // not depend on the machine's zone.
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the new TZ value at once.
    tzset();
    return true;
}();

// Fills only the fields that decide a next start; a state of 0 is a task that is not paused.
QZVTaskBaseInfo makeTask(const QString& name, qint64 start, int repeat, int state = 0)
{
    QZVTaskBaseInfo t;
    t.Name = name;
    t.StartTime = start;
    t.RepeatType = repeat;
    t.StateType = state;
    return t;
}

// One row of the table; its times are milliseconds since the epoch, built with at() from Berlin
// wall-clock time.
struct NextCase
{
    const char* what;
    qint64 start;
    // 0 runs once; otherwise a mask of weekdays where, as the rows show, 0x01 is Sunday, 0x02 is
    // Monday and 0x7F is every day.
    int repeat;
    qint64 from;
    qint64 expected; // 0: none
};

} // namespace

// The rows pin the boundary at `from`: a single start equal to it still counts, while a repeating
// one must lie strictly after it, so daily 09:00 asked at 09:00 gives the next day. Repeats keep
// the wall-clock time, not a fixed 24 h step: 09:00 in January is 08:00 UTC, and on 30 March it is
// 07:00 UTC. The missing 02:30 of that day becomes 03:00.
TEST(NextTaskTime, Table)
{
    ASSERT_TRUE(s_berlinTime);
    // 2025-03-29 is a Saturday, the clocks go forward on Sunday 2025-03-30 at 02:00.
    const NextCase cases[] = {
        {"once, start equal to from", at(2025, 3, 31, 9, 0), 0, at(2025, 3, 31, 9, 0), at(2025, 3, 31, 9, 0)},
        {"once, start passed", at(2025, 3, 31, 9, 0), 0, at(2025, 3, 31, 9, 0, 0, 1), 0},
        {"weekly, candidate equal to from", at(2025, 3, 1, 9, 0), 0x7F, at(2025, 3, 31, 9, 0),
         at(2025, 4, 1, 9, 0)},
        {"daily 09:00 just before", at(2025, 1, 1, 9, 0), 0x7F, at(2025, 3, 31, 8, 59, 59, 999),
         at(2025, 3, 31, 9, 0)},
        {"daily 09:00 at 09:00", at(2025, 1, 1, 9, 0), 0x7F, at(2025, 3, 31, 9, 0), at(2025, 4, 1, 9, 0)},
        {"daily 23:30 on Saturday 23:45", at(2025, 1, 1, 23, 30), 0x7F, at(2025, 3, 29, 23, 45),
         at(2025, 3, 30, 23, 30)},
        {"mask without day bits", at(2025, 1, 1, 9, 0), 0x80, at(2025, 3, 31, 8, 0), 0},
        {"Monday only, searched Monday 10:00", at(2025, 1, 6, 9, 0), 0x02, at(2025, 3, 31, 10, 0),
         at(2025, 4, 7, 9, 0)},
        {"Monday only, searched Tuesday 00:00", at(2025, 1, 6, 9, 0), 0x02, at(2025, 4, 1, 0, 0),
         at(2025, 4, 7, 9, 0)},
        {"daily 09:00 from the day before spring-forward", at(2025, 1, 1, 9, 0), 0x7F, at(2025, 3, 29, 10, 0),
         at(2025, 3, 30, 9, 0)},
        {"daily 02:30 on spring-forward day (no such time)", at(2025, 1, 1, 2, 30), 0x7F, at(2025, 3, 30, 0, 0),
         at(2025, 3, 30, 3, 0)},
        {"weekly time of day taken in winter, run in summer", at(2025, 1, 1, 9, 0), 0x01, at(2025, 6, 1, 8, 0),
         at(2025, 6, 1, 9, 0)},
    };
    // Both sides are compared as local text, so a failure shows dates with their zone, and 0 reads
    // as "none".
    for (const NextCase& c : cases) {
        const qulonglong got = nextTaskTime(makeTask("t", c.start, c.repeat), qulonglong(c.from));
        EXPECT_EQ(localText(got), localText(qulonglong(c.expected))) << c.what;
    }
    // The spring-forward day: 09:00 local is 07:00 UTC (summer time), not 08:00.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(at(2025, 3, 30, 9, 0), Qt::UTC).time().hour(), 7);
}

TEST(NextExecTask, ListChoice)
{
    const qint64 from = at(2025, 3, 31, 8, 0);
    QZVTaskList list;
    zvtest::TempHome home;
    const QString path = home.path() + "/record_Task.xml";
    auto taskXml = [](const char* name, qint64 start, int repeat, int state) {
        return QString("<Task Name=\"%1\" StateType=\"%4\"><Trigger StartTime=\"%2\" RepeatType=\"%3\"/>"
                       "<Action ActionType=\"0\" ExecPath=\"/x\"><Arguments/></Action></Task>")
            .arg(name)
            .arg(start)
            .arg(repeat)
            .arg(state);
    };
    // The order matters: "paused-early" at 08:30 would win if its state were ignored, and "first"
    // precedes "tie" at the same 09:00, so the name shows which of two equal starts is taken.
    const QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><TaskList>" +
                        taskXml("paused-early", at(2025, 3, 31, 8, 30), 0, 1) +
                        taskXml("first", at(2025, 3, 31, 9, 0), 0, 0) + taskXml("tie", at(2025, 3, 31, 9, 0), 0, 0) +
                        taskXml("later", at(2025, 3, 31, 10, 0), 0x7F, 0) + "</TaskList>";
    ASSERT_TRUE(zvtest::writeFile(path, xml.toUtf8()));
    list.readTaskList(path);
    ASSERT_EQ(list.tasks().size(), 4);
    EXPECT_EQ(list.getReciprocal(), 0u) << "no Reciprocal in the file";

    QZVTaskBaseInfo task;
    qulonglong time = 0;
    list.getNextExecTask(qulonglong(from), task, time);
    EXPECT_EQ(task.Name, "first") << "paused skipped, ties go to the earlier task";
    EXPECT_EQ(time, qulonglong(at(2025, 3, 31, 9, 0)));

    // By 20 April the single starts of 31 March have passed, and the daily 10:00 is still ahead at
    // midnight.
    list.getNextExecTask(qulonglong(at(2025, 4, 20, 0, 0)), task, time);
    EXPECT_EQ(time, qulonglong(at(2025, 4, 20, 10, 0))) << "only the daily task is left";
    EXPECT_EQ(task.Name, "later");

    // Only paused tasks: time 0 and the record untouched.
    QZVTaskList pausedOnly;
    const QString pausedPath = home.path() + "/paused.xml";
    ASSERT_TRUE(zvtest::writeFile(pausedPath, ("<TaskList Reciprocal=\"10000\">" +
                                               taskXml("p", at(2025, 3, 31, 9, 0), 0x7F, 1) + "</TaskList>")
                                                  .toUtf8()));
    pausedOnly.readTaskList(pausedPath);
    EXPECT_EQ(pausedOnly.getReciprocal(), 10000u);
    // A marker that shows whether the call writes to the record; `time` still holds the 20 April
    // result, so the 0 expected below must come from the call.
    task.Name = "kept";
    pausedOnly.getNextExecTask(qulonglong(from), task, time);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(task.Name, "kept");

    // `list` has already loaded this path, so reading it again after the removal tests a failed
    // reload over existing tasks.
    QFile::remove(path);
    list.readTaskList(path);
    EXPECT_EQ(list.tasks().size(), 4) << "a deleted file keeps the previous tasks";
    EXPECT_EQ(list.path(), path);
}
