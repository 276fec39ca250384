// The executor's timers and the polling thread, on simulated time.
#include "QRecordTaskCtrl.h"
#include "QRecordTaskManager.h"
#include "QZVTaskThread.h"
#include "TasksTestUtil.h"
#include "ZvTaskTime.h"

#include <QDir>
#include <QFileInfo>

using taskstest::at;

namespace {

// Drives the task executor and the polling thread on a simulated clock, so waits of up to 40 days
// run without real delay. In the executor tests the fixture plays the front end: it answers cut
// and stop signals with the matching recording calls and stores each signal with its simulated
// time, and the tests compare that log with expected offsets in seconds. The polling tests write a
// task list file, prepare an unstarted thread object on it and call its passes by hand, moving the
// clock in between. Both groups need the simulated clock in place before the object under test is
// used.
struct Event
{
    QString what;
    qint64 at;
};

// The executor with a front end that does what the real one does around cuts
// and stops, and notes what it was asked to do.
class Executor : public zvtest::TempHomeTest
{
protected:
    // The clock is made before the manager and the executor so that both live wholly on simulated
    // time. The base set-up comes first, and the directory for the default task list is then
    // created before a manager exists.
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        QDir().mkpath(QFileInfo(QRecordTaskManager::defaultTaskListPath()).absolutePath());
        clock = std::make_unique<ZvSimulatedTime>(at(2025, 6, 2, 9, 59, 0));
        manager = std::make_unique<QRecordTaskManager>();
        ctrl = std::make_unique<QRecordTaskCtrl>();
        QObject::connect(ctrl.get(), &QRecordTaskCtrl::emitExecTaskInfo, [this](QRecordTaskInfo* t) {
            events.push_back({"announce " + t->Name, clock->now()});
        });
        // A cut is answered with a pause and an immediate resume at the same simulated instant.
        // The executor must treat this as the start of a fresh full segment, unlike a user's
        // pause, which keeps the remainder of the running one.
        QObject::connect(ctrl.get(), &QRecordTaskCtrl::emitExecTaskCut, [this] {
            events.push_back({"cut", clock->now()});
            ctrl->OnRecordPause();
            ctrl->OnRecordResume();
        });
        // Reporting the end of the recording from inside the stop signal is what lets the tests
        // expect haveExecTask() to be false afterwards.
        QObject::connect(ctrl.get(), &QRecordTaskCtrl::emitExecTaskStop, [this] {
            events.push_back({"stop", clock->now()});
            ctrl->OnRecordEnd();
        });
    }
    // Reverse order of creation: the executor may hold the raw manager pointer given to
    // setTaskManager(), and its slots read the clock, so it goes first and the clock last.
    void TearDown() override
    {
        ctrl.reset();
        manager.reset();
        clock.reset();
        zvtest::TempHomeTest::TearDown();
    }

    // Start times are in milliseconds, and a repeat of 0 means a single run. The task is allocated
    // here and handed to the manager; the fixture never deletes it.
    QRecordTaskInfo* addTask(const QString& name, qint64 start, int repeat = 0)
    {
        auto* t = new QRecordTaskInfo;
        t->Name = name;
        t->StartTime = start;
        t->RepeatType = repeat;
        manager->addTask(t);
        return t;
    }

    // Turns the log into strings such as "cut@60": an event 60000 ms after the origin is divided
    // by 1000.0, so a deviation of a few milliseconds would show up as a fraction and fail the
    // comparison.
    QStringList relative(qint64 origin) const
    {
        QStringList out;
        for (const Event& e : events)
            out << QString("%1@%2").arg(e.what).arg((e.at - origin) / 1000.0);
        return out;
    }

    std::unique_ptr<ZvSimulatedTime> clock;
    std::unique_ptr<QRecordTaskManager> manager;
    std::unique_ptr<QRecordTaskCtrl> ctrl;
    std::vector<Event> events;
};

} // namespace

// A loop count of 2 gives three segments of 60 s: two cuts, then a stop at 180 s. Running on to
// 600 s shows that nothing follows the stop.
TEST_F(Executor, LoopingSegmentsAndPause)
{
    QRecordTaskInfo t;
    t.Name = "loop";
    t.nc_stop_type = QRecordTaskInfo::StopAfterDuration;
    t.llc_duration = 60000;
    t.bc_use_loop = true;
    t.nc_duration_loop = 2;

    qint64 origin = clock->now();
    ctrl->setExecTask(&t, -1);
    ctrl->OnRecordStart();
    clock->advance(600000);
    EXPECT_EQ(relative(origin), (QStringList{"cut@60", "cut@120", "stop@180"}));
    EXPECT_FALSE(ctrl->haveExecTask());

    // Paused 20 s into the first segment, resumed 100 s later.
    events.clear();
    // The same task object is armed again, with a new origin. The pause at 20 s leaves 40 s of the
    // segment; the resume comes at 120 s, so the first cut is due at 120 + 40 = 160 s, and the
    // next events follow at 60 s intervals.
    origin = clock->now();
    ctrl->setExecTask(&t, -1);
    ctrl->OnRecordStart();
    clock->advance(20000);
    ctrl->OnRecordPause();
    clock->advance(100000);
    ctrl->OnRecordResume();
    clock->advance(600000);
    EXPECT_EQ(relative(origin), (QStringList{"cut@160", "cut@220", "stop@280"}))
        << "40 s left after the resume, then full segments";
}

TEST_F(Executor, StopTimesAndLimit)
{
    // A stop time sets a length, stop minus start. In the second row the stop lies before the
    // start on the same date, so it counts as the next day: 23:00 to 01:00 is 7200000 ms. Equal
    // times on a weekly task mean a full day.
    const struct
    {
        const char* what;
        qint64 start, stop;
        int repeat;
        qint64 expectedMs;
    } cases[] = {
        {"10:00 to 10:10", at(2025, 6, 2, 10, 0), at(2025, 6, 2, 10, 10), 0, 600000},
        {"weekly 23:00 to 01:00 stored on one date", at(2025, 6, 2, 23, 0), at(2025, 6, 2, 1, 0), 0x7F, 7200000},
        {"weekly 23:00 to 23:00", at(2025, 6, 2, 23, 0), at(2025, 6, 2, 23, 0), 0x02, 86400000},
    };
    for (const auto& c : cases) {
        events.clear();
        QRecordTaskInfo t;
        t.Name = "stop";
        t.StartTime = c.start;
        t.RepeatType = c.repeat;
        t.nc_stop_type = QRecordTaskInfo::StopAtTime;
        t.llc_stopTime = c.stop;
        // The length runs from OnRecordStart(), not to the wall-clock stop time. In the first row
        // recording begins at 09:59:07, yet the stop is expected after 600 s, not after the 653 s
        // left until 10:10.
        clock->advance(7000); // the recording starts whenever it starts
        const qint64 origin = clock->now();
        ctrl->setExecTask(&t, -1);
        ctrl->OnRecordStart();
        clock->advance(2 * 86400000LL);
        EXPECT_EQ(relative(origin), QStringList{QString("stop@%1").arg(c.expectedMs / 1000.0)}) << c.what;
    }

    // A manual stop with limit -1 never ends by itself; a positive limit does.
    QRecordTaskInfo manual;
    manual.Name = "manual";
    manual.nc_stop_type = QRecordTaskInfo::StopByHand;
    events.clear();
    ctrl->setExecTask(&manual, -1);
    ctrl->OnRecordStart();
    // The LL suffix matters: 40 * 86400000 is 3456000000, too large for a 32-bit int.
    clock->advance(40LL * 86400000);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ctrl->haveExecTask());
    ctrl->OnRecordEnd();

    QRecordTaskInfo limited;
    limited.Name = "limited";
    limited.nc_stop_type = QRecordTaskInfo::StopAtTime;
    limited.StartTime = at(2025, 6, 2, 10, 0);
    // Equal start and stop without a weekly repeat set give no length, unlike the weekly 23:00
    // case above, so only the 5000 ms limit can end this recording.
    limited.llc_stopTime = at(2025, 6, 2, 10, 0); // no end timer
    const qint64 origin = clock->now();
    ctrl->setExecTask(&limited, 5000);
    ctrl->OnRecordStart();
    clock->advance(60000);
    EXPECT_EQ(relative(origin), QStringList{"stop@5"});
    EXPECT_FALSE(ctrl->haveExecTask());
}

TEST_F(Executor, AnnouncesAtTheStartOnlyOnce)
{
    const qint64 origin = clock->now();
    addTask("a", origin + 180000);
    addTask("b", origin + 300000);
    ctrl->setTaskManager(manager.get());
    EXPECT_EQ(ctrl->nextStart(), qulonglong(origin + 180000));
    // One millisecond short of the first start, so even a slightly early timer fails the check.
    clock->advance(179999);
    EXPECT_TRUE(events.empty()) << "never before its start";
    clock->advance(3600000);
    EXPECT_EQ(relative(origin), (QStringList{"announce a@180", "announce b@300"}));
    EXPECT_EQ(ctrl->waitingTask(), nullptr);
}

TEST_F(Executor, LateAttachmentAnnouncesARecentStart)
{
    const qint64 origin = clock->now();
    // 61 s late is too old to announce, while 5 s late still counts. The zero-length advance below
    // keeps the clock at the origin, so the announcement must carry offset 0.
    addTask("old", origin - 61000);
    addTask("recent", origin - 5000);
    ctrl->setTaskManager(manager.get());
    clock->advance(0);
    EXPECT_EQ(relative(origin), QStringList{"announce recent@0"});
    clock->advance(3600000);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Executor, LongWaitsAreTimedInSteps)
{
    const qint64 origin = clock->now();
    const qint64 far = origin + 40LL * 86400000; // beyond a 32-bit millisecond interval
    addTask("far", far);
    ctrl->setTaskManager(manager.get());
    clock->advance(far - origin - 1);
    EXPECT_TRUE(events.empty());
    clock->advance(1);
    // The expected text goes through the same arg() conversion as relative(), so both sides format
    // this large number alike.
    EXPECT_EQ(relative(origin), QStringList{QString("announce far@%1").arg((far - origin) / 1000.0)});
}

namespace {

struct PollCase
{
    const char* what;
    QList<qint64> starts;         // tasks of the file
    QList<qint64> expectedAnnounce; // when each announcement happens
};

} // namespace

// With a lead of 10000 ms a start at noon is due at noon - 10000, and the announcement is expected
// 1000 ms after that. A start at noon + 30000 is likewise announced at noon + 21000. The task at
// noon + 5000 is dropped although its own due time, noon - 5000, is still ahead when the first one
// is announced.
TEST(TaskThread, AnnouncesTheLeadTimeBeforeTheStart)
{
    zvtest::TempHome home;
    const qint64 noon = at(2026, 6, 1, 12, 0, 0);
    const PollCase cases[] = {
        {"a second task too close is not announced", {noon, noon + 5000}, {noon - 9000}},
        {"a later second task is", {noon, noon + 30000}, {noon - 9000, noon + 21000}},
    };
    for (const PollCase& c : cases) {
        QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<TaskList Reciprocal=\"10000\">";
        int i = 0;
        for (qint64 s : c.starts)
            xml += QString("<Task Name=\"t%1\" StateType=\"0\"><Trigger StartTime=\"%2\" RepeatType=\"0\"/>"
                           "<Action ActionType=\"0\" ExecPath=\"/x\"><Arguments/></Action></Task>")
                       .arg(i++)
                       .arg(s);
        xml += "</TaskList>";
        const QString path = home.path() + "/record_Task.xml";
        ASSERT_TRUE(zvtest::writeFile(path, xml.toUtf8()));

        ZvSimulatedTime clock(noon - 20000);
        QZVTaskThread thread;
        QList<qint64> announced;
        // The direct connection runs the slot inside runPass(), so the noted time is that of the
        // pass itself and no event loop is needed.
        QObject::connect(&thread, &QZVTaskThread::emitExecTask, &thread,
                         [&](const QZVTaskBaseInfo&) { announced << clock.now(); }, Qt::DirectConnection);
        thread.prepareTask(path, 60000);
        EXPECT_EQ(thread.leadTime(), 10000u) << "the file's lead time replaces the given one";
        EXPECT_EQ(thread.dueTime(), qulonglong(noon - 10000));
        while (clock.now() < noon + 60000) {
            thread.runPass();
            clock.advance(QZVTaskThread::PassMs);
        }
        EXPECT_EQ(announced, c.expectedAnnounce) << c.what;
    }
}

// The list starts empty, which shows as a due time of 0. Rewriting the file changes nothing until
// refreshTask() is called and a pass has run; the clock stands still meanwhile, so the new due
// time comes from the refresh alone.
TEST(TaskThread, RefreshSearchesFromNow)
{
    zvtest::TempHome home;
    const qint64 noon = at(2026, 6, 1, 12, 0, 0);
    const QString path = home.path() + "/record_Task.xml";
    ASSERT_TRUE(zvtest::writeFile(path, "<TaskList Reciprocal=\"10000\"></TaskList>"));
    ZvSimulatedTime clock(noon - 15000);
    QZVTaskThread thread;
    int announced = 0;
    QObject::connect(&thread, &QZVTaskThread::emitExecTask, &thread, [&](const QZVTaskBaseInfo&) { ++announced; },
                     Qt::DirectConnection);
    thread.prepareTask(path, 60000);
    EXPECT_EQ(thread.dueTime(), 0u);
    ASSERT_TRUE(zvtest::writeFile(path, QString("<TaskList Reciprocal=\"10000\"><Task Name=\"x\"><Trigger "
                                                "StartTime=\"%1\" RepeatType=\"0\"/></Task></TaskList>")
                                            .arg(noon)
                                            .toUtf8()));
    thread.runPass();
    EXPECT_EQ(thread.dueTime(), 0u) << "nothing happens without a refresh";
    thread.refreshTask();
    thread.runPass();
    EXPECT_EQ(thread.dueTime(), qulonglong(noon - 10000));
    // Here the clock moves before each pass, so the last pass runs at noon or just after it, and
    // the count must still be 1.
    while (clock.now() < noon)
        clock.advance(QZVTaskThread::PassMs), thread.runPass();
    EXPECT_EQ(announced, 1);
    thread.stopTask(); // never started: returns at once
}
