// Planrunner end to end: a copy of the program beside a stub recorder in a
// temporary folder, talked to over its socket by an outside client.
#include "QTaskDaemon.h"
#include "QtSingleApplication.h"
#include "ZvTestSupport.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

const char* const kClient = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
s.connect(sys.argv[1])
data = sys.argv[2].encode('utf-8')
s.sendall(struct.pack('>I', len(data)) + data)
reply = b''
while len(reply) < 3:
    part = s.recv(3 - len(reply))
    if not part:
        break
    reply += part
print(reply.decode('ascii', 'replace'))
)";

// The stub recorder notes the time (ms) and its arguments, one run a line. The
// line is written at once: a test reading between the pieces would see a run
// without its arguments.
const char* const kStub = R"SH(#!/bin/sh
line="$(date +%s%3N) $#"; for a in "$@"; do line="$line [$a]"; done
printf '%s\n' "$line" >> "$(dirname "$0")/../marker.txt"
)SH";

// The system interpreter when there is one: a version-manager shim in front of
// it can take seconds to start on a loaded machine, and messages here race a clock.
QString pythonProgram()
{
    return QFileInfo("/usr/bin/python3").isExecutable() ? QString("/usr/bin/python3") : QString("python3");
}

class Planrunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path();
        bin = root + "/bin";
        QDir().mkpath(bin);
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/tmp");
        program = bin + "/planrunner";
        ASSERT_TRUE(QFile::copy(zvtest::binDir() + "/planrunner", program));
        recorder = bin + "/zenvora-screen-recorder";
        ASSERT_TRUE(zvtest::writeFile(recorder, kStub));
        QFile::setPermissions(recorder, QFile::permissions(recorder) | QFile::ExeOwner);
        marker = root + "/marker.txt";
        listPath = root + "/record_Task.xml";
        QString p = program;
        // No XDG_RUNTIME_DIR: the program keeps its socket in its private folder under TMPDIR.
        socket = root + "/tmp/zenvora-" + QString::number(::geteuid()) + "/" + QtSingleApplication::checkSocketNameForPath(p);
        registry = root + "/home/.local/share/Zenvora/Planrunner/ZvPlanrunner.xml";
    }
    void TearDown() override
    {
        for (QProcess* p : procs) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
            delete p;
        }
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("DISPLAY");
        e.remove("XDG_RUNTIME_DIR");
        e.insert("HOME", root + "/home");
        e.insert("XDG_DATA_HOME", root + "/home/.local/share"); // not there yet
        e.insert("XDG_CONFIG_HOME", root + "/home/.config");
        e.insert("XDG_CACHE_HOME", root + "/home/.cache");
        e.insert("TMPDIR", root + "/tmp");
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    QProcess* launch()
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(env());
        p->setProgram(program);
        p->start();
        p->waitForStarted(10000);
        procs << p;
        return p;
    }

    bool waitFor(const std::function<bool()>& cond, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms)
            QThread::msleep(50);
        return cond();
    }

    QString send(const QString& message)
    {
        const zvtest::RunResult r = zvtest::run(pythonProgram(), {"-c", kClient, socket, message});
        return QString(r.out).trimmed();
    }

    void writeList(qulonglong reciprocal, const QList<QPair<qint64, QString>>& tasks)
    {
        QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<TaskList Reciprocal=\"%1\">\n")
                          .arg(reciprocal);
        int i = 0;
        for (const auto& t : tasks)
            xml += QString("<Task Name=\"t%1\" StateType=\"0\"><Trigger StartTime=\"%2\" RepeatType=\"0\"/>"
                           "<Action ActionType=\"0\" ExecPath=\"%3\"><Arguments><Item Argument=\"-TASKt%1\"/>"
                           "</Arguments></Action><Date/></Task>\n")
                       .arg(i++)
                       .arg(t.first)
                       .arg(t.second);
        xml += "</TaskList>\n";
        // Written whole, as the recorder does.
        ASSERT_TRUE(zvtest::writeFile(listPath + ".tmp", xml.toUtf8()));
        ASSERT_TRUE(QFile::remove(listPath) || !QFile::exists(listPath));
        ASSERT_TRUE(QFile::rename(listPath + ".tmp", listPath));
    }

    QString registration() const { return QString("-DaemonTask [Zenvora Screen Recorder] [%1]").arg(listPath); }

    QTemporaryDir dir;
    QString root, bin, program, recorder, marker, listPath, socket, registry;
    QList<QProcess*> procs;
};

} // namespace

TEST(PlanrunnerMessages, BracketValues)
{
    const struct
    {
        const char* msg;
        QStringList values;
    } cases[] = {
        {"-DaemonTask [a] [b]", {"a", "b"}},
        {"-DaemonTask [a]b] [c]", {"a", "c"}},
        {"-DaemonTask [only]", {"only"}},
        {"-DaemonTask [] [b]", {"", "b"}},
        {"-DaemonTask [x] [y] [z]", {"x", "y", "z"}},
        {"-DaemonTask no brackets", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QTaskDaemon::bracketValues(c.msg), c.values) << c.msg;
}

TEST_F(Planrunner, StartsTheRecorderTheLeadTimeBeforeATask)
{
    ZV_REQUIRE_PROGRAM("python3");
    ZV_REQUIRE_PROGRAM("xmllint");
    auto writeNightly = [&](qint64 start) {
        writeList(10000, {{start, recorder}});
        // The task's single argument as the scheduler must pass it.
        const QString xml = zvtest::readFile(listPath).replace("-TASKt0", "-TASKnightly");
        ASSERT_TRUE(zvtest::writeFile(listPath, xml.toUtf8()));
    };
    writeNightly(QDateTime::currentMSecsSinceEpoch() + 25000);

    QProcess* daemon = launch();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); })) << daemon->readAllStandardError().constData();
    // The search at registration starts one lead time ahead, so the task must
    // lie more than two lead times ahead when the message arrives.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 30000;
    writeNightly(start);
    EXPECT_EQ(send(registration()), "ack");

    ASSERT_TRUE(waitFor([&] { return QFile::exists(registry); }));
    const zvtest::RunResult count = zvtest::run("xmllint", {"--xpath", "count(/TaskList/Task)", registry});
    EXPECT_EQ(QString(count.out).trimmed(), "1");
    const QString text = zvtest::readFile(registry);
    const QRegularExpression taskLine("<Task projectName=\"Zenvora Screen Recorder\" taskListPath=\"([^\"]*)\" "
                                      "daemonPath=\"([^\"]*)\" */>");
    const QRegularExpressionMatch m = taskLine.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(1), listPath);
    EXPECT_EQ(m.captured(2), QFileInfo(bin).canonicalFilePath());

    ASSERT_TRUE(waitFor([&] { return QFile::exists(marker); }, 40000));
    QThread::msleep(1500); // a second run would show up by now
    const QStringList runs = zvtest::readLines(marker);
    ASSERT_EQ(runs.size(), 1) << runs.join('\n').toStdString();
    const QStringList fields = runs[0].split(' ');
    ASSERT_EQ(fields.size(), 3) << runs[0].toStdString();
    EXPECT_EQ(fields[1], "1");
    EXPECT_EQ(fields[2], "[-TASKnightly]");
    const qint64 ranAt = fields[0].toLongLong();
    EXPECT_GE(ranAt, start - 10000) << "never before the lead time";
    // The program announces within about 1.5 s of the due second; the upper
    // bound leaves room for a loaded machine.
    EXPECT_LE(ranAt, start - 5000);
}

TEST_F(Planrunner, RegistrationChangesAndRefusals)
{
    ZV_REQUIRE_PROGRAM("python3");
    ZV_REQUIRE_PROGRAM("xmllint");
    // Another installation's entry in the shared registry.
    const QString foreign = "<Task projectName=\"Other\" taskListPath=\"/elsewhere/record_Task.xml\" "
                            "daemonPath=\"/opt/other/bin\" />";
    QDir().mkpath(QFileInfo(registry).absolutePath());
    ASSERT_TRUE(zvtest::writeFile(registry, ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<TaskList>\n    " +
                                             foreign + "\n</TaskList>\n")
                                                .toUtf8()));

    QProcess* daemon = launch();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); }));

    // A second start hands over and ends with 0.
    QProcess* second = launch();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(daemon->state(), QProcess::Running);

    // Registered before its task list exists, then again.
    EXPECT_EQ(send(registration()), "ack");
    EXPECT_EQ(send("-DaemonTask [Zenvora Screen Recorder] [relative/record_Task.xml]"), "ack");
    EXPECT_EQ(send(registration()), "ack");
    ASSERT_TRUE(waitFor([&] { return zvtest::readFile(registry).contains(listPath); }));
    QThread::msleep(300);
    const QString text = zvtest::readFile(registry);
    EXPECT_EQ(text.count("<Task "), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(foreign)) << "another installation's entry survives";
    EXPECT_GT(text.indexOf(listPath), text.indexOf(foreign)) << "ours is last";
    EXPECT_FALSE(text.contains("relative/")) << "a relative task list path is refused";

    // The list appears and is announced: its task runs.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Margins of seconds: each message comes from a freshly started outside client.
    writeList(1000, {{now + 10000, recorder}});
    EXPECT_EQ(send("-DaemonTask Change"), "ack");
    ASSERT_TRUE(waitFor([&] { return zvtest::readLines(marker).size() == 1; }, 30000))
        << zvtest::readFile(root + "/home/.local/share/Zenvora/Planrunner/log.txt").toStdString();

    // A task added to the file and announced runs; one naming another program is refused.
    ASSERT_TRUE(waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > now + 10000; }));
    const qint64 later = QDateTime::currentMSecsSinceEpoch();
    writeList(1000, {{later + 10000, "/bin/sh"}, {later + 20000, recorder}});
    EXPECT_EQ(send("-DaemonTask Change"), "ack");
    ASSERT_TRUE(waitFor([&] { return zvtest::readLines(marker).size() == 2; }, 40000));
    EXPECT_TRUE(zvtest::readLines(marker).at(0).endsWith(" 1 [-TASKt0]")) << zvtest::readFile(marker).toStdString();
    EXPECT_TRUE(zvtest::readLines(marker).at(1).endsWith(" 1 [-TASKt1]")) << zvtest::readFile(marker).toStdString();

    const QString log = zvtest::readFile(root + "/home/.local/share/Zenvora/Planrunner/log.txt");
    EXPECT_TRUE(log.contains(QRegularExpression("Error: task t0 refused: /bin/sh"))) << log.toStdString();
    EXPECT_TRUE(log.contains("Started task t1")) << log.toStdString();

    daemon->terminate();
    EXPECT_TRUE(daemon->waitForFinished(10000));
    EXPECT_EQ(daemon->exitCode(), 0);
    EXPECT_EQ(zvtest::readLines(marker).size(), 2);
}

TEST(PlanrunnerRegistry, BrokenRegistryIsKeptAndMalformedMessagesChangeNothing)
{
    zvtest::TempHome home;
    QTaskDaemon daemon;
    const QString path = daemon.registryPath();
    ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).exists()) << "the data folder is made with its parents";
    const QString list = home.path() + "/record_Task.xml"; // not there: nothing to watch

    daemon.handleMessage("-DaemonTask [only one]");
    daemon.handleMessage(QString("-DaemonTask [] [%1]").arg(list));
    daemon.handleMessage("-DaemonTask Change");
    daemon.handleMessage("");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(daemon.isWatching());

    const QByteArray broken = "<TaskList><Task projectName=\"x\" taskListPath=\"/y\"";
    ASSERT_TRUE(zvtest::writeFile(path, broken));
    daemon.handleMessage(QString("-DaemonTask [Zenvora Screen Recorder] [%1] [ignored]").arg(list));
    EXPECT_EQ(zvtest::readBytes(path + ".bad"), broken);
    const QDomDocument doc = zvtest::loadXml(path);
    const QDomNodeList tasks = doc.documentElement().elementsByTagName("Task");
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.at(0).toElement().attribute("taskListPath"), list);
    EXPECT_EQ(daemon.getTaskListPath(), list);
    EXPECT_FALSE(daemon.isWatching()) << "a list that does not exist is not watched";
}

// Options never start a scheduler: help is printed, anything else is refused.
TEST_F(Planrunner, HelpPrintsUsageAndStartsNothing)
{
    const struct
    {
        const char* arg;
        int code;
        bool onStdout;
    } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"--bogus", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(program, {c.arg});
        ASSERT_TRUE(p.waitForFinished(20000)) << "still running";
        EXPECT_EQ(QProcess::NormalExit, p.exitStatus());
        EXPECT_EQ(c.code, p.exitCode());
        const QString text = QString::fromUtf8(c.onStdout ? p.readAllStandardOutput() : p.readAllStandardError());
        EXPECT_TRUE(text.contains("Usage: planrunner")) << text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(QFileInfo::exists(root + "/home/.local/share/Zenvora/Planrunner/log.txt"));
}
