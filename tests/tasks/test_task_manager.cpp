// The recording task manager: titles, defaults, what can run now, repeat texts
// and the messages to the scheduler program.
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QtLocalPeer.h"
#include "QRecordTaskManager.h"
#include "QZVProjectSetting.h"
#include "QtSingleApplication.h"
#include "TasksTestUtil.h"
#include "ZvTaskTime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// Replaces the lookup of connected cameras with a list the test fills, so the result does not
// depend on the hardware. Each pair holds the name first and the id second.
class CameraTaskManager : public QRecordTaskManager
{
public:
    QList<QPair<QString, QString>> cameras;

protected:
    QList<QPair<QString, QString>> connectedCameras() const override { return cameras; }
};

class TaskManager : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        // Only the folder is made. No list file exists until a test or a manager writes one.
        QDir().mkpath(QFileInfo(QRecordTaskManager::defaultTaskListPath()).absolutePath());
    }
};

// Leaves all other fields at their defaults and gives a name that differs from the title, so that
// lookups by name and by title cannot be confused.
QRecordTaskInfo* titled(const QString& title)
{
    auto* t = new QRecordTaskInfo;
    t->Name = "n-" + title;
    t->sc_task_title = title;
    return t;
}

// Satisfied by n lines or more, so it only shows that messages arrived. A test that has to rule
// out surplus ones must compare the exact count itself.
bool waitForLines(const QString& path, int n, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (zvtest::readLines(path).size() < n && t.elapsed() < ms)
        QThread::msleep(50);
    return zvtest::readLines(path).size() >= n;
}

} // namespace

// A free title is returned as it is; a taken one gets the first free number. An empty wish counts
// as "task".
TEST_F(TaskManager, UniqueTitles)
{
    QRecordTaskManager m;
    EXPECT_EQ(m.getUniqueTaskTitle(""), "task");
    m.addTask(titled("task"));
    m.addTask(titled("task 1"));
    m.addTask(titled("Task"));
    // "task" and "task 1" are taken, so 2 is the first free number. "Task" does not matter here,
    // as titles are compared with case.
    EXPECT_EQ(m.getUniqueTaskTitle("task"), "task 2");
    EXPECT_EQ(m.getUniqueTaskTitle(""), "task 2");
    EXPECT_EQ(m.getUniqueTaskTitle("Trip"), "Trip");
    EXPECT_TRUE(m.isExisitTaskTitle("Task"));
    EXPECT_FALSE(m.isExisitTaskTitle("TASK"));
    EXPECT_EQ(m.getTaskByName("n-task 1")->sc_task_title, "task 1");
    // An empty name finds nothing and gives null instead of some first task.
    EXPECT_EQ(m.getTaskByName(""), nullptr);
}

TEST_F(TaskManager, NewTaskDefaults)
{
    // Holds the clock at 12:00, so the defaults can be compared exactly: start 180000 ms later at
    // 12:03, stop 600000 ms after that at 12:13.
    ZvSimulatedTime clock(taskstest::at(2025, 5, 5, 12, 0));
    QRecordTaskManager m;
    QRecordTaskInfo t;
    m.InitNewTaskInfo(t);
    EXPECT_EQ(t.StartTime, clock.now() + 180000);
    EXPECT_EQ(t.llc_stopTime, t.StartTime + 600000);
    EXPECT_EQ(t.Arguments, QStringList{"-TASK" + t.Name});
    EXPECT_FALSE(t.Name.isEmpty());
    // Compared in canonical form, so a symbolic link in the path does not make two spellings of
    // the same program differ.
    EXPECT_EQ(QFileInfo(t.ExecPath).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(t.nc_stop_type, QRecordTaskInfo::StopAtTime);
    EXPECT_EQ(t.sc_task_title, "task");

    // A record without a name gets one when added.
    auto* unnamed = new QRecordTaskInfo;
    m.addTask(unnamed);
    EXPECT_FALSE(unnamed->Name.isEmpty());
}

// Bit 0 is Sunday and bit 6 Saturday, so 0x41 gives "Sun Sat". No bits at all read "Never", but
// 0x80, which has a bit outside the seven days, gives an empty text.
TEST_F(TaskManager, RepeatTexts)
{
    const struct
    {
        int mask;
        const char* text;
    } cases[] = {{0x7F, "Every Day"}, {0, "Never"}, {0x2A, "Mon Wed Fri"}, {0x41, "Sun Sat"}, {0x80, ""},
                 {0x04 | 0x10, "Tues Thur"}};
    for (const auto& c : cases)
        EXPECT_EQ(QRecordTaskInfo::repeatToString(QZVTaskTriggerTypes(c.mask)), c.text) << c.mask;
}

// The task asks for sources, and the manager returns those that can really record now as a bit
// mask. Sound is bit 2 and the screen and the camera make up the 5, so 7 is everything.
TEST_F(TaskManager, SupportedRecordTypes)
{
    QZVProjectSetting* holder = QZVProjectSetting::projectInstance();
    ASSERT_NE(holder, nullptr);
    auto* settings = new QProjectSetting;
    holder->setProDataConfig(settings);
    settings->q_record.bSystemAudioUsable = true;
    // System sound works and the microphone does not, so the result depends on which source the
    // task chose.
    settings->q_record.bMicAudioUsable = false;

    CameraTaskManager m;
    m.cameras = {{"Cam A", "/dev/video7"}};
    QMultiMonitorEnumerator monitors;
    monitors.EnumAllMonitors();
    ASSERT_FALSE(monitors.GetMonitorsInfo().isEmpty());
    // The name of a real display of the machine is needed, since the manager compares the task's
    // screen with the displays it finds.
    const QString monitor = monitors.GetMonitorsInfo().first()->name;

    QRecordTaskInfo t;
    t.nc_record_type = 7;
    t.sc_screen_dispaly = monitor;
    t.nc_record_audio = QRecordTaskInfo::AudioMicrophone;
    t.sc_recotd_webcam_name = "Cam A";
    t.sc_recotd_webcam_id = "/dev/video7";
    // 7 loses the sound bit 2 and leaves 5; screen and camera are not affected.
    EXPECT_EQ(m.getTaskSupportRecordType(t), 5) << "microphone chosen but unavailable";

    t.nc_record_audio = QRecordTaskInfo::AudioBoth;
    EXPECT_EQ(m.getTaskSupportRecordType(t), 7) << "system sound decides for both";
    t.nc_record_audio = 3;
    EXPECT_EQ(m.getTaskSupportRecordType(t), 5) << "an unknown source never records";
    // Makes a name that differs at least in case. If the name is already lower case it is put in
    // upper case, and the "x" keeps it different even when it has no letters.
    t.sc_screen_dispaly = monitor.toLower() == monitor ? monitor.toUpper() + "x" : monitor.toLower();
    t.sc_recotd_webcam_id.clear();
    // Sound is still barred by the unknown source, so losing the display and the camera id leaves
    // nothing.
    EXPECT_EQ(m.getTaskSupportRecordType(t), 0) << "monitor names are compared with case; a camera needs its id";
    holder->setProDataConfig(nullptr);
}

TEST_F(TaskManager, EveryChangeWritesAndNotifiesOnce)
{
    ZV_REQUIRE_PROGRAM("python3");
    const QString bin = homePath() + "/bin";
    QDir().mkpath(bin);
    const QString stub = bin + "/planrunner";
    const QString starts = homePath() + "/starts.txt";
    const QString messages = homePath() + "/messages.txt";
    // Every start of the stub adds a line, so starts of the scheduler can be counted apart from
    // the messages.
    ASSERT_TRUE(taskstest::writeScript(stub, QString("echo started >> '%1'\n").arg(starts).toUtf8()));
    QString stubPath = stub;
    const QString socket = QtLocalPeer::runtimeFolder() + "/" + QtSingleApplication::checkSocketNameForPath(stubPath);

    // The stub itself never listens. This peer holds the socket that belongs to the stub's path
    // and writes down what arrives.
    taskstest::FakeScheduler peer;
    ASSERT_TRUE(peer.start(socket, messages));

    const QString listPath = QRecordTaskManager::defaultTaskListPath();
    {
        // Loading with an empty daemon path writes and sends nothing.
        ASSERT_TRUE(zvtest::writeFile(listPath, "<TaskList Reciprocal=\"5\"></TaskList>"));
        QRecordTaskManager m;
        m.loadTaskList(listPath);
        // Compared byte for byte: a load that saved again would at least change the formatting.
        EXPECT_EQ(zvtest::readBytes(listPath), QByteArray("<TaskList Reciprocal=\"5\"></TaskList>"));
        m.setTaskReciprocal(10000);
        m.setDaemonPath(stub);
        m.setTaskPath(listPath);
        // Time for a stray message to arrive. The file must not even exist, so setting the paths
        // sent nothing either.
        QThread::msleep(300);
        EXPECT_FALSE(QFileInfo::exists(messages));

        int changes = 0;
        QObject::connect(&m, &QZVTaskManagerBase::emitTaskListChange, [&] { ++changes; });
        auto* t = new QRecordTaskInfo;
        m.InitNewTaskInfo(*t);
        int expected = 0;
        // Each operation must add one message, one scheduler start and one change signal. The
        // waits accept more lines than expected; the exact totals at the end catch any surplus.
        auto step = [&](const char* what, const std::function<void()>& op) {
            op();
            ++expected;
            EXPECT_TRUE(waitForLines(messages, expected)) << what;
            EXPECT_TRUE(waitForLines(starts, expected)) << what;
            EXPECT_EQ(changes, expected) << what;
        };
        step("add", [&] { m.addTask(t); });
        // The file began with 5, so this shows that the first change writes the value set on the
        // manager.
        EXPECT_TRUE(zvtest::readFile(listPath).contains("Reciprocal=\"10000\""));
        step("start", [&] { m.startTask(t); });
        step("pause", [&] { m.pauseTask(t); });
        // Pausing a paused task changes no state but still saves and notifies, like every other
        // call.
        step("pause again", [&] { m.pauseTask(t); });
        step("update", [&] { m.updateTask(t); });
        // On the stack and never added: the manager must neither remove a task nor try to free
        // this one, yet it still reports a change.
        QRecordTaskInfo stranger;
        stranger.Name = "not in the list";
        step("delete of a stranger", [&] { m.deleteTask(&stranger); });
        EXPECT_EQ(m.getTaskCount(), 1);
        step("delete", [&] { m.deleteTask(t); });
        step("delete all", [&] { m.deleteAllTask(); });
        QThread::msleep(500);
        const QStringList got = zvtest::readLines(messages);
        // Eight steps, eight messages and eight starts, taken after a pause that lets late ones
        // arrive.
        EXPECT_EQ(got.size(), expected);
        EXPECT_EQ(got.count("-DaemonTask Change"), expected);
        EXPECT_EQ(zvtest::readLines(starts).size(), expected);
    }
}

// A scheduler started by the message itself needs a moment before it listens;
// the message must still reach it, and must not be waited for once it ended.
TEST_F(TaskManager, AJustStartedSchedulerStillGetsTheMessage)
{
    ZV_REQUIRE_PROGRAM("python3");
    const QString bin = homePath() + "/bin";
    QDir().mkpath(bin);
    const QString slow = bin + "/planrunner";
    QString slowPath = slow;
    // The script has to bind exactly the socket that notifyDaemon will look for, which follows
    // from the script's own path.
    const QString socket = QtLocalPeer::runtimeFolder() + "/" + QtSingleApplication::checkSocketNameForPath(slowPath);
    const QString got = homePath() + "/got.txt";
    // The interpreter itself: a version-manager shim may take seconds to start.
    const QString python = QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "/usr/bin/env python3";
    // Sleeps 0.6 seconds before it listens, so the first attempts to connect must fail. It then
    // reads a 4-byte big-endian length and that many bytes, answers "ack" and only afterwards
    // writes the text to the result file. The reads loop because a stream may deliver less than
    // was asked for.
    const QString body = QString(R"(#!%3
import os, socket, struct, time
time.sleep(0.6)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(%1)
s.listen(1)
s.settimeout(30)
c, _ = s.accept()
head = b''
while len(head) < 4:
    head += c.recv(4 - len(head))
n = struct.unpack('>I', head)[0]
data = b''
while len(data) < n:
    data += c.recv(n - len(data))
c.sendall(b'ack')
c.close()
os.unlink(%1)
with open(%2, 'w') as f:
    f.write(data.decode('utf-8'))
)")
                             .arg("'" + socket + "'", "'" + got + "'", python);
    ASSERT_TRUE(zvtest::writeFile(slow, body.toUtf8()));
    // The file is written without execute permission, and it could not be started as a program
    // without these bits.
    ASSERT_TRUE(QFile::setPermissions(slow, QFile::permissions(slow) | QFile::ExeOwner | QFile::ExeUser));

    // True means that the message was delivered, here after the call had started the program and
    // waited for it to listen.
    EXPECT_TRUE(QZVTaskManagerBase::notifyDaemon(slow, "-DaemonTask [P] [/x/record_Task.xml]"));
    // The call may return on "ack", before the script has written its file, so the text has to be
    // waited for.
    EXPECT_TRUE(waitForLines(got, 1));
    EXPECT_EQ("-DaemonTask [P] [/x/record_Task.xml]", zvtest::readFile(got));

    // A scheduler that ends at once, and one that is not there, take nothing.
    const QString quitter = bin + "/quitter";
    ASSERT_TRUE(taskstest::writeScript(quitter, "exit 0\n"));
    // The program can be started but never opens the socket. The call has to notice that it ended
    // and report failure.
    EXPECT_FALSE(QZVTaskManagerBase::notifyDaemon(quitter, "-DaemonTask Change"));
    EXPECT_FALSE(QZVTaskManagerBase::notifyDaemon(bin + "/missing", "-DaemonTask Change"));
}
