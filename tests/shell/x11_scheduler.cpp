// The program registers its task list with the scheduler program beside it
// when it starts: the message as a scheduler receives it, the scheduler's
// start and login item, and the registration the real scheduler keeps.
#include "../tasks/TasksTestUtil.h"
#include "ProgramFixture.h"
#include "QtSingleApplication.h"

#include <unistd.h>

namespace {

// A folder laid out like the installed one: the program in bin/ with the
// resources beside it, and whatever the test puts next to the program.
class SchedulerAppFolder
{
public:
    bool make()
    {
        if (!m_dir.isValid() || !QDir().mkpath(bin()))
            return false;
        const QString exe = program();
        // A hard link keeps its own path for the running program (and is cheap).
        const QByteArray from = QFile::encodeName(zvprogram::Program::program());
        if (::link(from.constData(), QFile::encodeName(exe).constData()) != 0 &&
            !QFile::copy(zvprogram::Program::program(), exe))
            return false;
        return QFile::link(zvtest::binaryDir() + "/Resources", m_dir.path() + "/Resources");
    }
    // As the running program sees its own folder.
    QString bin() const { return QFileInfo(m_dir.path()).canonicalFilePath() + "/bin"; }
    QString program() const { return bin() + "/zenvora-screen-recorder"; }

private:
    QTemporaryDir m_dir{zvtest::binaryDir() + "/zvsched-XXXXXX"};
};

} // namespace

TEST(ProgramScheduler, StartRegistersWithTheSchedulerBesideIt)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("python3");
    zvprogram::Program p;
    ASSERT_TRUE(p.valid());
    SchedulerAppFolder app;
    ASSERT_TRUE(app.make());

    // A stand-in scheduler that notes how many arguments it was started with,
    // and a listener on the socket named after its path.
    QString daemon = app.bin() + "/planrunner";
    const QString starts = p.home() + "/starts.txt";
    ASSERT_TRUE(taskstest::writeScript(daemon, QString("echo \"$#\" >> '%1'\n").arg(starts).toUtf8()));
    const QString socket =
        p.env().value("XDG_RUNTIME_DIR") + "/" + QtSingleApplication::checkSocketNameForPath(daemon);
    const QString messages = p.home() + "/messages.txt";
    taskstest::FakeScheduler listener;
    ASSERT_TRUE(listener.start(socket, messages));

    p.setProgram(app.program());
    p.start();
    ASSERT_TRUE(zvprogram::waitFor([&] { return !zvtest::readLines(messages).isEmpty(); }, 30000))
        << zvtest::readFile(p.logFile()).toStdString();
    zvprogram::pause(1500); // nothing more follows
    EXPECT_EQ(QStringList{"-DaemonTask [Zenvora Screen Recorder] [" + p.dataDir() + "/record_Task.xml]"},
              zvtest::readLines(messages));
    EXPECT_EQ(QStringList{"0"}, zvtest::readLines(starts)); // started once, with no arguments

    // Its login item starts exactly that program and is a valid entry.
    QString entry;
    const QDir autostart(p.home() + "/.config/autostart");
    for (const QString& name : autostart.entryList({"*.desktop"}, QDir::Files)) {
        if (zvtest::readFile(autostart.filePath(name)).contains("Exec=\"" + daemon + "\"\n"))
            entry = autostart.filePath(name);
    }
    ASSERT_FALSE(entry.isEmpty()) << autostart.entryList().join(" ").toStdString();
    if (zvtest::haveProgram("desktop-file-validate")) {
        const zvtest::RunResult r = zvtest::run("desktop-file-validate", {entry});
        EXPECT_EQ(0, r.exitCode) << r.out.constData() << r.err.constData();
        EXPECT_FALSE(QString::fromUtf8(r.out + r.err).contains("error", Qt::CaseInsensitive))
            << r.out.constData() << r.err.constData();
    }
}

// The real scheduler, started by the program's first run, keeps the program's
// task list in its registry; it is stopped with the program's run.
TEST(ProgramScheduler, TheRealSchedulerKeepsTheRegistrationOfTheFirstStart)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xmllint");
    if (!QFileInfo::exists(zvtest::binDir() + "/planrunner"))
        GTEST_SKIP() << "planrunner is not built";
    zvprogram::Program p;
    ASSERT_TRUE(p.valid());
    p.start();
    const QString registry = p.home() + "/.local/share/Zenvora/Planrunner/ZvPlanrunner.xml";
    auto listed = [&] {
        return QString::fromUtf8(
                   zvtest::run("xmllint", {"--xpath", "string(/TaskList/Task[1]/@taskListPath)", registry}, 10000).out)
            .trimmed();
    };
    EXPECT_TRUE(zvprogram::waitFor([&] { return listed() == p.dataDir() + "/record_Task.xml"; }, 30000))
        << listed().toStdString();
    EXPECT_EQ(1, p.schedulers().size());
    p.stop();
    EXPECT_TRUE(p.schedulers().isEmpty());
}
