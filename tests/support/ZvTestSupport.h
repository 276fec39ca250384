#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDomDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <QWidget>

namespace zvtest {

// Points HOME and the XDG_* folders at a fresh temporary folder for the life of
// the object, and restores the previous values afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString appDataBase() const; // $XDG_DATA_HOME

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// A test fixture that gives every test its own temporary home.
class TempHomeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_home = std::make_unique<TempHome>(); }
    void TearDown() override { m_home.reset(); }
    QString homePath() const { return m_home->path(); }
    std::unique_ptr<TempHome> m_home;
};

struct RunResult
{
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program with an argument list (never a shell) and waits for it.
RunResult run(const QString& program, const QStringList& args, int timeoutMs = 60000,
              const QByteArray& stdinData = QByteArray(), const QString& workDir = QString());
// The same while this process keeps serving events (an X client it answers,
// such as a clipboard reader).
RunResult runServingEvents(const QString& program, const QStringList& args, int timeoutMs = 20000);
bool haveProgram(const QString& program);
// Holds `path` open from a process of the user nobody (uid 65534) until end() or the
// object's end. held() once that process runs as nobody with the file open; false where
// that cannot be done (not root, no setpriv).
class HeldByNobody
{
public:
    explicit HeldByNobody(const QString& path);
    ~HeldByNobody() { end(); }
    HeldByNobody(const HeldByNobody&) = delete;
    HeldByNobody& operator=(const HeldByNobody&) = delete;
    bool held() const { return m_pid > 0; }
    void end();

private:
    qint64 m_pid = -1;
};

// While one lives, no file this process writes grows past `bytes` (RLIMIT_FSIZE; the
// signal such a write raises is ignored, so the write fails with EFBIG): a full disk where
// no small file system can be mounted. lift() ends it before the object does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void lift();

private:
    bool m_set = false;
    unsigned long long m_old = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// A file made by `ffmpeg -v error -y <args> <name>` once per build tree and shared
// by every test process (see ZvMediaCache.h); empty when ffmpeg is missing or fails.
// Callers copy it before changing it.
QString media(const QString& name, const QStringList& ffmpegArgs);
// The same for a folder filled by `make`; `key` names everything that decides its content.
QString cachedFolder(const QString& key, const std::function<bool(const QString& dir)>& make);

QString readFile(const QString& path);
QByteArray readBytes(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);
// A picture of one colour saved at path (its folder made); the path, or empty when saving failed.
QString writePicture(const QString& path, QSize size, const QColor& color);
QStringList readLines(const QString& path);
// The screen's pixel at `p` (root coordinates), read from the X server; 0 when it can't be read.
QRgb screenPixel(QPoint p);
// Whether `got` is within `tolerance` of `c` in every channel.
bool colourNear(QRgb got, const QColor& c, int tolerance = 40);
// Makes `w` a plain window of one colour (shown by the caller).
void fillWindow(QWidget& w, const QColor& c);
// Parses an XML file; an empty document when it does not parse.
QDomDocument loadXml(const QString& path, QString* error = nullptr);

QString sourceDir();   // the repository
QString binaryDir();   // the build tree
QString binDir();      // build/bin, where the executables are
QString fixturePath(const QString& relative); // tests/fixtures/<relative>

// Processes events for about `ms` milliseconds.
void pumpEvents(int ms);
// Runs xdotool with the arguments, then lets events in for `settleMs`; true when it succeeded.
bool xdotool(const QStringList& args, int settleMs = 100);
// Shows the widget and waits (up to 10 s) until its window is exposed, then a little longer.
void showExposed(QWidget& w);

// Calls `act` once on the next modal widget of type T, polled every 20 ms, so
// it works inside exec() and for boxes opened later by a timer or a thread.
void whenModal(const std::function<bool(QWidget*)>& act);
template <class T>
void answerNextModal(std::function<void(T*)> act)
{
    whenModal([act](QWidget* w) {
        T* t = qobject_cast<T*>(w);
        if (t)
            act(t);
        return t != nullptr;
    });
}

bool haveDisplay();    // a real X display (not offscreen)
// The desktop of the test display: "i3" in the run of a program registered
// with zv_add_test(... I3) on the tiling display, "xcompmgr" (openbox with
// that compositor running), "xfwm4" (its compositor off) or "xfwm4cm" (its
// compositor on) in the runs of one registered with DESKTOPS, "openbox"
// otherwise.
QString windowManager();
bool onI3();
// Whether the desktop runs a compositor of its own.
bool desktopComposited();
// The name the display's window manager gives itself (_NET_WM_NAME of its
// check window), lower case; empty when none runs.
QString runningWindowManager();
bool havePulse();      // the test PulseAudio server answers
// The streams of process `pid` on the test sound server of one kind, "sink-inputs"
// or "source-outputs": each one's "Corked" value ("yes" or "no"), the index of
// the sink or source it uses and its own index.
struct PulseStream
{
    QString corked, device, index;
};
// `server` names another sound server than the test's (PrivateSoundServer::address()).
QList<PulseStream> pulseStreamsOf(qint64 pid, const QString& kind, const QString& server = QString());

// A sound server of the test's own, as scripts/test starts one (a null sink,
// anonymous access), in a short temporary folder: for a test that kills it, never
// the harness's. Tools reach it with --server=address(), programs with PULSE_SERVER.
class PrivateSoundServer
{
public:
    PrivateSoundServer() = default;
    ~PrivateSoundServer() { kill(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
    // Starts it (again, on the same socket); true once it answers.
    bool start();
    // Ends it at once (SIGKILL), as a crash does; returns once it is gone.
    void kill();
    QString address() const { return "unix:" + m_dir.path() + "/pulse/native"; }

private:
    QTemporaryDir m_dir{"/tmp/zvpa-XXXXXX"};
    std::unique_ptr<QProcess> m_server;
};
// How many times the run's load exceeds what a test plans for (ZV_TIMEOUT_SCALE: a
// stress run's busy loops leave each test a third of a core); 1 otherwise. Figures a
// test measures on busy cores of its own widen by it.
int loadScale();

// Stops process `pid` (SIGSTOP); true once it stands still (within 5 s).
bool stopProcess(qint64 pid);

// The display's window manager held still (SIGSTOP) for as long as this
// lives, as a starved one stands: what it was asked before waits too. It
// names no process of its own on the screen, so it is found by the name it
// gives itself and the display in its environment; held() is false when none
// is found. A process of its own lets it go after 5 s, should the test die.
class HeldWindowManager
{
public:
    HeldWindowManager();
    ~HeldWindowManager();
    bool held() const { return m_pid != 0; }

private:
    qint64 m_pid = 0;
};

} // namespace zvtest

#define ZV_REQUIRE_DISPLAY()                                              \
    do {                                                                  \
        if (!zvtest::haveDisplay())                                       \
            GTEST_SKIP() << "no X display (run through scripts/test)";    \
    } while (0)

#define ZV_REQUIRE_PULSE()                                                \
    do {                                                                  \
        if (!zvtest::havePulse())                                         \
            GTEST_SKIP() << "no PulseAudio server (run through scripts/test)"; \
    } while (0)

#define ZV_REQUIRE_PROGRAM(p)                                             \
    do {                                                                  \
        if (!zvtest::haveProgram(p))                                      \
            GTEST_SKIP() << "missing program " << (p);                    \
    } while (0)

// Waits that fail the gtest test when the condition never comes (20 s, or the
// given milliseconds), processing events meanwhile.
#define ZV_WAIT_TRUE_FOR(expr, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (ms))) << "never became true: " #expr
#define ZV_WAIT_EQ_FOR(actual, expected, ms)                                      \
    do {                                                                          \
        const bool zvWaited_ = QTest::qWaitFor([&]() { return (actual) == (expected); }, (ms)); \
        (void)zvWaited_;                                                          \
        ASSERT_TRUE((actual) == (expected)) << #actual " never became " #expected; \
    } while (0)
#define ZV_WAIT_TRUE(expr) ZV_WAIT_TRUE_FOR(expr, 20000)
#define ZV_WAIT_EQ(actual, expected) ZV_WAIT_EQ_FOR(actual, expected, 20000)

// Qt's own waiting checks report to QTest's log, which gtest never reads: a
// failed wait would return quietly and the test would pass. Inside these
// programs they fail the gtest test instead.
#include <QTest>
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#define QTRY_VERIFY_WITH_TIMEOUT(expr, ms) ZV_WAIT_TRUE_FOR(expr, ms)
#define QTRY_VERIFY(expr) ZV_WAIT_TRUE_FOR(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, ms) ZV_WAIT_EQ_FOR(actual, expected, ms)
#define QTRY_COMPARE(actual, expected) ZV_WAIT_EQ_FOR(actual, expected, 5000)
