/*
 * Gives the Qt tests their surroundings: throw-away homes, child processes with time limits,
 * cached media, files, windows and a sound server. run() and runServingEvents() share
 * runProgram(), which reports a failure in its RunResult and leaves the verdict to the caller.
 * What other processes bring about is mostly polled with a time limit through QTest::qWaitFor. The
 * classes change something outside themselves, such as the environment, a resource limit or
 * another process, and must live as long as the test needs that change.
 */
#include "ZvTestSupport.h"
#include "ZvMediaCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zvtest {

namespace {
// The constructor saves what is listed here and the destructor restores it, so a variable that the
// constructor comes to set must be added here too, or its value leaks into later tests.
const char* const kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DOCUMENTS_DIR", "TMPDIR"};
}

TempHome::TempHome()
{
    for (const char* v : kVars)
        m_saved.append({v, qgetenv(v)});
    const QString p = m_dir.path();
    QDir().mkpath(p + "/.local/share");
    QDir().mkpath(p + "/.config");
    QDir().mkpath(p + "/.cache");
    QDir().mkpath(p + "/Documents");
    QDir().mkpath(p + "/tmp");
    qputenv("HOME", p.toUtf8());
    qputenv("XDG_DATA_HOME", (p + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (p + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (p + "/.cache").toUtf8());
    qputenv("XDG_STATE_HOME", (p + "/.local/state").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (p + "/Documents").toUtf8());
    qputenv("TMPDIR", (p + "/tmp").toUtf8());
}

TempHome::~TempHome()
{
    for (const auto& kv : m_saved) {
        // qgetenv gives an empty array for an unset variable and for an empty one, so a variable
        // that was set but empty comes back unset.
        if (kv.second.isEmpty())
            qunsetenv(kv.first.constData());
        else
            qputenv(kv.first.constData(), kv.second);
    }
}

QString TempHome::appDataBase() const
{
    return m_dir.path() + "/.local/share";
}

namespace {

RunResult runProgram(const QString& program, const QStringList& args, int timeoutMs, const QByteArray& stdinData,
                     const QString& workDir, bool serveEvents)
{
    RunResult r;
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        r.err = "could not start " + program.toUtf8();
        return r;
    }
    if (!stdinData.isEmpty())
        p.write(stdinData);
    // Without the end of input, a program that reads stdin to its end would wait until the
    // timeout.
    p.closeWriteChannel();
    // QTest::qWaitFor keeps this process's event loop turning, so a child that needs an answer
    // from a window here can get it; waitForFinished blocks, and such a child would run into the
    // timeout.
    r.finished = serveEvents ? QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)
                             : p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
    }
    // A child killed by the timeout or ended by a signal gives -1, so callers that test for 0
    // count it as a failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

RunResult run(const QString& program, const QStringList& args, int timeoutMs, const QByteArray& stdinData,
              const QString& workDir)
{
    return runProgram(program, args, timeoutMs, stdinData, workDir, false);
}

RunResult runServingEvents(const QString& program, const QStringList& args, int timeoutMs)
{
    return runProgram(program, args, timeoutMs, QByteArray(), QString(), true);
}

bool haveProgram(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_old = limit.rlim_cur;
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, it
    // leaves write() to fail with EFBIG. It is ignored before the limit drops so that no write
    // falls in between.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops. The hard one stays, which lets lift() raise it again without
    // privileges. The limit holds for the whole process and is inherited by children started
    // meanwhile.
    limit.rlim_cur = rlim_t(bytes);
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_set)
        std::signal(SIGXFSZ, m_oldHandler);
}

void FileSizeLimit::lift()
{
    if (!m_set)
        return;
    // Cleared first, so a second call does nothing and cannot overwrite a limit or handler set
    // since.
    m_set = false;
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_old);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

HeldByNobody::HeldByNobody(const QString& path)
{
    if (::geteuid() != 0 || !haveProgram("setpriv"))
        return;
    const QByteArray name = QFile::encodeName(path);
    struct stat want;
    // Inherited by the holder: opened without close-on-exec.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY);
    if (fd < 0 || ::fstat(fd, &want) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The holder gets the file as descriptor 3 whatever its number here, and the readiness check
    // looks there.
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    // setpriv replaces itself with sleep, so pid stays that of the holder. The 600 seconds bound
    // how long it lingers if this process dies before end().
    const char* argv[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "600", nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "setpriv", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (rc != 0)
        return;
    m_pid = pid;
    // Held once `sleep` runs as nobody with the file as its descriptor 3.
    const QString proc = "/proc/" + QString::number(pid);
    // posix_spawnp can return before setpriv has switched user, so name, user and file are all
    // checked. Device and inode together identify the file, whatever path led to it.
    const bool ready = QTest::qWaitFor(
        [&] {
            struct stat held;
            return readFile(proc + "/comm").trimmed() == "sleep" && readFile(proc + "/status").contains("\nUid:\t65534\t") &&
                   ::stat(QFile::encodeName(proc + "/fd/3").constData(), &held) == 0 && held.st_ino == want.st_ino &&
                   held.st_dev == want.st_dev;
        },
        20000);
    if (!ready)
        end();
}

void HeldByNobody::end()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    // Reaping waits for the holder's death, so it no longer holds the file when this returns, and
    // no zombie is left.
    int status = 0;
    ::waitpid(pid_t(m_pid), &status, 0);
    m_pid = -1;
}

QString cachedFolder(const QString& key, const std::function<bool(const QString& dir)>& make)
{
    const std::function<bool(const std::string&)> makeStd = [&](const std::string& dir) {
        return make(QString::fromStdString(dir));
    };
    // The std::string argument picks the overload in ZvMediaCache.h, not this one. makeStd may
    // refer to make because it is used only during this call.
    return QString::fromStdString(cachedFolder(key.toStdString(), makeStd));
}

QString media(const QString& name, const QStringList& ffmpegArgs)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        return QString();
    // A new ffmpeg makes new files.
    const QFileInfo exe(QFileInfo(ffmpeg).canonicalFilePath());
    // Path, size and time of the real binary stand for its version; links are already followed, so
    // a link turned to another build changes the key. The same arguments under two names make two
    // folders.
    const QString key = QStringList{"ffmpeg", exe.filePath(), QString::number(exe.size()),
                                    QString::number(exe.lastModified().toSecsSinceEpoch())}.join('\n')
                        + '\n' + ffmpegArgs.join('\n') + '\n' + name;
    const QString dir = cachedFolder(key, [&](const QString& into) {
        const RunResult r = run(ffmpeg, QStringList{"-v", "error", "-y", "-nostdin"} + ffmpegArgs
                                            + QStringList{into + "/" + name}, 180000);
        if (r.exitCode != 0)
            qWarning("ffmpeg %s: %s", qPrintable(ffmpegArgs.join(' ')), r.err.constData());
        return r.exitCode == 0;
    });
    return dir.isEmpty() ? QString() : dir + "/" + name;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString readFile(const QString& path)
{
    return QString::fromUtf8(readBytes(path));
}

QRgb screenPixel(QPoint p)
{
    // A failed grab gives 0, which colourNear() cannot tell from black, as it leaves alpha out.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0);
}

bool colourNear(QRgb got, const QColor& c, int tolerance)
{
    return qAbs(qRed(got) - c.red()) <= tolerance && qAbs(qGreen(got) - c.green()) <= tolerance
           && qAbs(qBlue(got) - c.blue()) <= tolerance;
}

void fillWindow(QWidget& w, const QColor& c)
{
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, c);
    w.setPalette(pal);
}

QString writePicture(const QString& path, QSize size, const QColor& color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    return picture.save(path) ? path : QString();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

QStringList readLines(const QString& path)
{
    QString text = readFile(path);
    // One final newline ends the last line rather than starting another: two newlines after "a"
    // give "a" and an empty line, while an empty file gives no lines.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

QDomDocument loadXml(const QString& path, QString* error)
{
    QDomDocument doc;
    QString msg;
    if (!doc.setContent(readBytes(path), &msg)) {
        if (error)
            *error = msg;
        return QDomDocument();
    }
    return doc;
}

QString sourceDir()
{
    QString s = qEnvironmentVariable("ZV_TEST_SOURCE_DIR");
    return s.isEmpty() ? QString(ZV_SOURCE_DIR) : s;
}

QString binaryDir()
{
    QString s = qEnvironmentVariable("ZV_TEST_BINARY_DIR");
    return s.isEmpty() ? QString(ZV_BINARY_DIR) : s;
}

QString binDir()
{
    return binaryDir() + "/bin";
}

QString fixturePath(const QString& relative)
{
    return sourceDir() + "/tests/fixtures/" + relative;
}

void pumpEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    // Runs at least once, so pumpEvents(0) still handles what is waiting.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    } while (t.elapsed() < ms);
}

bool xdotool(const QStringList& args, int settleMs)
{
    const RunResult r = run("xdotool", args, 10000);
    // run() blocks without serving events, so windows of this process react to the input only
    // here, before the caller looks at its effect.
    pumpEvents(settleMs);
    return r.finished && r.exitCode == 0;
}

void showExposed(QWidget& w)
{
    w.show();
    QElapsedTimer t;
    t.start();
    // windowHandle() is null until a native window exists, and a shown window is exposed only
    // later. After 10 s the wait ends without telling the caller.
    while (t.elapsed() < 10000 && !(w.windowHandle() && w.windowHandle()->isExposed()))
        pumpEvents(20);
    pumpEvents(200);
}

void whenModal(const std::function<bool(QWidget*)>& act)
{
    // Call this before the exec() that blocks: the timer then fires inside the dialog's own event
    // loop. While act returns false it is asked again every 20 ms, and with no modal widget the
    // timer goes on waiting, even past the end of a test.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act]() {
        QWidget* w = QApplication::activeModalWidget();
        if (w && act(w)) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

bool haveDisplay()
{
    return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariable("DISPLAY").isEmpty();
}

QString windowManager()
{
    const QString wm = qEnvironmentVariable("ZV_TEST_WM");
    return wm.isEmpty() ? QStringLiteral("openbox") : wm;
}

bool onI3()
{
    return windowManager() == QLatin1String("i3");
}

bool desktopComposited()
{
    return windowManager() == QLatin1String("xcompmgr") || windowManager() == QLatin1String("xfwm4cm");
}

int loadScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("ZV_TIMEOUT_SCALE", &ok);
    // Unset, unreadable or below 2 gives 1, so the scale can stretch a timeout but not shorten it.
    return ok && scale > 1 ? scale : 1;
}

QString runningWindowManager()
{
    const RunResult check = run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, 10000);
    // The last word of xprop's answer is the window id; without such a window the text ends in
    // something else, and the 0x test turns it down.
    const QString id = QString::fromLatin1(check.out).section(' ', -1).trimmed();
    if (check.exitCode != 0 || !id.startsWith("0x"))
        return QString();
    const RunResult name = run("xprop", {"-id", id, "_NET_WM_NAME"}, 10000);
    const QString text = QString::fromUtf8(name.out);
    const int q = text.indexOf('"');
    // Takes what stands between the first quotes: "Openbox" gives openbox, lower case as
    // HeldWindowManager compares it with process names.
    return q < 0 ? QString() : text.mid(q + 1).section('"', 0, 0).toLower();
}

bool stopProcess(qint64 pid)
{
    if (::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    // A signal lands when it lands: until then the process still works.
    const QString status = QString("/proc/%1/status").arg(pid);
    return QTest::qWaitFor([&] {
        QFile f(status);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\nState:\tT");
    }, 5000);
}

HeldWindowManager::HeldWindowManager()
{
    const QString name = runningWindowManager();
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    const QStringList entries = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs);
    for (const QString& entry : entries) {
        QFile comm("/proc/" + entry + "/comm"), env("/proc/" + entry + "/environ");
        // The environment is split at its zero bytes and compared entry by entry, so DISPLAY=:9
        // does not match a manager on :99.
        if (name.isEmpty() || !comm.open(QIODevice::ReadOnly) || QString::fromLatin1(comm.readAll().trimmed()) != name
            || !env.open(QIODevice::ReadOnly) || !env.readAll().split('\0').contains(display))
            continue;
        m_pid = entry.toLongLong();
        break;
    }
    if (!m_pid)
        return;
    // Started before the stop, so the manager is continued after 5 seconds even if this process
    // dies or hangs while holding it.
    QProcess::startDetached("sh", {"-c", QString("sleep 5; kill -CONT %1").arg(m_pid)});
    stopProcess(m_pid);
    // What was asked of it before is left waiting too.
    QTest::qWait(300);
}

HeldWindowManager::~HeldWindowManager()
{
    if (m_pid)
        ::kill(pid_t(m_pid), SIGCONT);
}

bool havePulse()
{
    if (!haveProgram("pactl"))
        return false;
    RunResult r = run("pactl", {"info"}, 5000);
    return r.finished && r.exitCode == 0;
}

QList<PulseStream> pulseStreamsOf(qint64 pid, const QString& kind, const QString& server)
{
    qputenv("LC_ALL", "C");
    // The closing quote keeps process 12 from matching 123.
    const QString mine = "application.process.id = \"" + QString::number(pid) + "\"";
    QList<PulseStream> streams;
    QStringList args = {"list", kind};
    if (!server.isEmpty())
        args.prepend("--server=" + server);
    for (const QString& s : QString::fromUtf8(run("pactl", args).out).split("\n\n")) {
        if (!s.contains(mine))
            continue;
        const auto value = [&](const QString& key) {
            const int at = s.indexOf("\t" + key + ": ");
            return at < 0 ? QString() : s.mid(at + key.size() + 3).section('\n', 0, 0).trimmed();
        };
        // The block opens with a line such as Sink Input #42, which gives 42.
        const QString index = s.section('#', 1, 1).section('\n', 0, 0).trimmed();
        streams << PulseStream{value("Corked"), value(kind == "sink-inputs" ? "Sink" : "Source"), index};
    }
    return streams;
}

bool PrivateSoundServer::start()
{
    kill();
    if (!m_dir.isValid() || !haveProgram("pulseaudio"))
        return false;
    const QString dir = m_dir.path();
    QDir().mkpath(dir + "/pulse");
    QDir().mkpath(dir + "/home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir + "/home");
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("PULSE_RUNTIME_PATH", dir + "/pulse");
    for (const char* v : {"PULSE_SERVER", "DISPLAY"})
        env.remove(v);
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                   "--use-pid-file=no",
                                   "--load=module-native-protocol-unix socket=" + dir + "/pulse/native auth-anonymous=1",
                                   "--load=module-null-sink sink_name=zv_test_sink", "--load=module-always-sink"});
    if (!m_server->waitForStarted(10000))
        return false;
    // A running process may not yet listen on its socket, so pactl has to get an answer before
    // start() succeeds.
    return QTest::qWaitFor([&] {
        return m_server->state() == QProcess::Running && run("pactl", {"--server=" + address(), "info"}, 5000).exitCode == 0;
    }, 20000);
}

void PrivateSoundServer::kill()
{
    if (!m_server)
        return;
    m_server->kill();
    m_server->waitForFinished(10000);
    m_server.reset();
}

} // namespace zvtest
