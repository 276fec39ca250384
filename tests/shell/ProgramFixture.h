// The program run under the test display with its own home, temporary and
// runtime folders, and the window look-ups of the program tests.
#pragma once

#include "ZvTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace zvprogram {

const char* const kTitle = "Zenvora Screen Recorder";

inline void pause(int ms)
{
    QThread::msleep(ms);
}

// Polls `ok` until it holds or `ms` have passed.
template <class F>
bool waitFor(F ok, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (ok())
            return true;
        pause(100);
    }
    return ok();
}

struct WinInfo
{
    QString id;
    QRect geometry;
    bool viewable = false;
};

inline WinInfo winInfo(const QString& id)
{
    WinInfo w;
    w.id = id;
    const zvtest::RunResult r = zvtest::run("xwininfo", {"-id", id}, 10000);
    const QString out = QString::fromUtf8(r.out);
    auto num = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QString("%1:\\s*(-?\\d+)").arg(key)).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    w.geometry = QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
    w.viewable = out.contains("IsViewable");
    return w;
}

// Visible windows whose name is exactly `name`.
inline QList<WinInfo> windowsNamed(const QString& name)
{
    QList<WinInfo> list;
    const zvtest::RunResult r =
        zvtest::run("xdotool", {"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(name) + "$"},
                    10000);
    for (const QByteArray& line : r.out.split('\n')) {
        if (!line.trimmed().isEmpty())
            list << winInfo(QString::fromLatin1(line.trimmed()));
    }
    return list;
}

// The record button sits centred in the space right of the input panel
// (which ends at x 687 of the widget at (8, 30)), on the panel row 55..187.
inline void clickRecord(const WinInfo& w)
{
    const int x = 8 + 687 + (884 - 687) / 2;
    const int y = 30 + 55 + 132 / 2;
    zvtest::run("xdotool", {"mousemove", QString::number(w.geometry.x() + x), QString::number(w.geometry.y() + y)});
    pause(200);
    zvtest::run("xdotool", {"click", "1"});
}

// One run of the program with its own home, temporary and runtime folders.
class Program
{
public:
    Program()
    {
        m_home = m_dir.path() + "/home";
        QDir().mkpath(m_home);
        QDir().mkpath(m_dir.path() + "/tmp");
        QDir().mkpath(m_dir.path() + "/run");
        QFile::setPermissions(m_dir.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Program() { stop(); }
    bool valid() const { return m_dir.isValid(); }

    QString home() const { return m_home; }
    QString dataDir() const { return m_home + "/.local/share/Zenvora/Zenvora Screen Recorder"; }
    QString settingsFile() const { return dataDir() + "/ProjectDatas.xml"; }
    QString logFile() const { return dataDir() + "/log.txt"; }

    // `common` goes into the COMMON section; `general` into GeneralSetting.
    void writeSettings(const QString& common, const QString& general = QString())
    {
        QDir().mkpath(dataDir());
        const QString generalSection = general.isEmpty() ? QString() : "<GeneralSetting>" + general + "</GeneralSetting>\n";
        zvtest::writeFile(settingsFile(), ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root_Item>\n<COMMON>" +
                                           common + "</COMMON>\n" + generalSection + "</Root_Item>\n")
                                              .toUtf8());
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", m_home);
        e.insert("TMPDIR", m_dir.path() + "/tmp");
        e.insert("XDG_RUNTIME_DIR", m_dir.path() + "/run");
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR",
                              "QT_QPA_PLATFORM"})
            e.remove(v);
        if (!m_soundServer.isEmpty()) {
            e.insert("PULSE_SERVER", m_soundServer);
            e.remove("PULSE_RUNTIME_PATH");
        }
        if (m_noSoundServer) {
            // A server named where none listens; the runtime folder holds no socket either.
            e.insert("PULSE_SERVER", "unix:" + m_dir.path() + "/run/pulse/no-sound-server");
            e.remove("PULSE_RUNTIME_PATH");
        }
        return e;
    }
    // Later starts find no sound server.
    void withoutSoundServer() { m_noSoundServer = true; }
    // Later starts use that sound server (a zvtest::PrivateSoundServer's address).
    void useSoundServer(const QString& address) { m_soundServer = address; }

    static QString program() { return zvtest::binDir() + "/zenvora-screen-recorder"; }
    // Runs another copy of the program (one with its own folder around it).
    void setProgram(const QString& path) { m_program = path; }

    void start(const QStringList& args = {})
    {
        m_proc.setProcessEnvironment(env());
        startWithEnvironment(args);
    }
    // Starts it with the environment already set on process().
    void startWithEnvironment(const QStringList& args = {})
    {
        m_proc.start(m_program.isEmpty() ? program() : m_program, args);
        m_proc.waitForStarted(10000);
    }

    // Processes that this run's programs started and that keep running after
    // them (the scheduler program, a recording it started): found by this run's
    // home. `exe` limits them to one program's name.
    QList<qint64> startedHere(const QString& exe = QString()) const
    {
        QList<qint64> pids;
        const QByteArray home = "HOME=" + QFile::encodeName(m_home);
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || pid == qint64(::getpid()))
                continue;
            // A copy whose folder is already gone reads "planrunner (deleted)".
            const QString name = QFileInfo(QFile::symLinkTarget("/proc/" + entry + "/exe")).fileName();
            if (!exe.isEmpty() && name != exe && name != exe + " (deleted)")
                continue;
            QFile environ("/proc/" + entry + "/environ");
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(home))
                pids << pid;
        }
        return pids;
    }
    // Scheduler programs ("planrunner") that this run started.
    QList<qint64> schedulers() const { return startedHere("planrunner"); }
    // Ends what this run's programs left running: the scheduler program quits
    // on SIGTERM; anything that does not in time is killed.
    void stopSchedulers()
    {
        for (qint64 pid : startedHere())
            ::kill(pid_t(pid), SIGTERM);
        if (!waitFor([&] { return startedHere().isEmpty(); }, 10000)) {
            for (qint64 pid : startedHere())
                ::kill(pid_t(pid), SIGKILL);
            waitFor([&] { return startedHere().isEmpty(); }, 5000);
        }
    }

    // A further start with the same folders; its exit code, or -1 when it hangs.
    // Generous: a loaded machine starts slowly; a hang still fails.
    int startAgain(const QStringList& args, int ms = 20000)
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(program(), args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(2000);
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The main window once it is mapped at its final size.
    // A start on starved cores (a few hundred libraries, the sound server) can take long.
    WinInfo mainWindow(int ms = 60000)
    {
        WinInfo found;
        waitFor([&] {
            for (const WinInfo& w : windowsNamed(kTitle)) {
                if (w.viewable && w.geometry.size() == QSize(900, 284)) {
                    found = w;
                    return true;
                }
            }
            return false;
        }, ms);
        pause(600); // the one-shot re-show after start has run
        return found;
    }

    bool waitExit(int ms = 15000)
    {
        return m_proc.state() == QProcess::NotRunning || m_proc.waitForFinished(ms);
    }

    void stop()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(10000)) {
                m_proc.kill();
                m_proc.waitForFinished(5000);
            }
        }
        stopSchedulers();
    }

    QString xpath(const QString& path) const
    {
        return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", "string(" + path + ")", settingsFile()}).out)
            .trimmed();
    }

    QProcess& process() { return m_proc; }

private:
    // A short path: the single-instance socket lives in TMPDIR and socket
    // paths are limited to 108 bytes.
    QTemporaryDir m_dir{"/tmp/zvp-XXXXXX"};
    QString m_home;
    QString m_program;
    QProcess m_proc;
    bool m_noSoundServer = false;
    QString m_soundServer;
};

} // namespace zvprogram
