#include "QtLocalPeer.h"
#include "QtSingleApplication.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Computes the socket name the way an outsider would: CRC-16/X.25 of the path.
QString pythonSocketName(const QString& exe)
{
    const char* script = R"(
import os, re, sys
p = sys.argv[1].replace('\\', '/')
crc = 0xFFFF
for b in p.encode('utf-8'):
    crc ^= b
    for _ in range(8):
        crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
crc ^= 0xFFFF
prefix = re.sub('[^a-zA-Z]', '', p.split('/')[-1])[:6]
print('qtsingleapp-%s-%x-%x' % (prefix, crc, os.getuid()))
)";
    zvtest::RunResult r = zvtest::run("python3", {"-c", script, exe});
    return QString(r.out).trimmed();
}

class Probe
{
public:
    explicit Probe(const QStringList& args = {})
    {
        m_proc.setProgram(zvtest::binDir() + "/singleapp_probe");
        m_proc.setArguments(args);
        m_proc.start();
    }
    ~Probe()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    QString waitLine(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine() && t.elapsed() < ms)
            m_proc.waitForReadyRead(100);
        return QString::fromUtf8(m_proc.readLine()).trimmed();
    }
    void kill9()
    {
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(3000);
    }
    QProcess m_proc;
};

// Each test has its own private runtime folder (the lock file and socket live there).
class SingleInstance : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_runtime = QDir::homePath() + "/runtime";
        QDir().mkpath(m_runtime);
        ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    }
    void TearDown() override
    {
        if (m_oldRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    QByteArray m_oldRuntime;
    QString m_runtime;
};

// Runs a program as the account "nobody" (only possible as root).
zvtest::RunResult asNobody(const QString& program, const QStringList& args)
{
    return zvtest::run("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args,
                       20000);
}

// The system's interpreter: one installed under root's home is out of another account's reach.
const char* const kSystemPython = "/usr/bin/python3";

bool canPlayAnotherUser()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty() &&
           QFileInfo(kSystemPython).isExecutable();
}

} // namespace

TEST_F(SingleInstance, NamingMatchesAnIndependentComputation)
{
    ZV_REQUIRE_PROGRAM("python3");
    const QString exe = QDir(zvtest::binDir()).absoluteFilePath("singleapp_probe");
    QString path = exe;
    EXPECT_EQ(pythonSocketName(exe), QtSingleApplication::checkSocketNameForPath(path));

    QString back = "C:\\Apps\\Plan2Runner.exe";
    QString fwd = "C:/Apps/Plan2Runner.exe";
    const QString a = QtSingleApplication::checkSocketNameForPath(back);
    EXPECT_EQ(a, QtSingleApplication::checkSocketNameForPath(fwd));
    EXPECT_TRUE(a.startsWith("qtsingleapp-PlanRu-")) << a.toStdString();
    QString other = "/opt/b/Plan2Runner.exe";
    EXPECT_NE(a, QtSingleApplication::checkSocketNameForPath(other));
    EXPECT_TRUE(a.endsWith(QString("-%1").arg(::getuid(), 0, 16)));
}

TEST_F(SingleInstance, SecondStartForwardsItsArgument)
{
    ZV_REQUIRE_PROGRAM("python3");
    Probe first;
    const QString ready = first.waitLine();
    ASSERT_TRUE(ready.startsWith("ready:")) << ready.toStdString();
    const QString socketPath = ready.mid(6);
    const QString name = QFileInfo(socketPath).fileName();
    EXPECT_EQ(QFileInfo(socketPath).absolutePath(), m_runtime);
    const QString exe = QDir(zvtest::binDir()).absoluteFilePath("singleapp_probe");
    EXPECT_EQ(pythonSocketName(exe), name);
    EXPECT_TRUE(QFileInfo::exists(m_runtime + "/" + name + "-lockfile"));

    zvtest::RunResult second = zvtest::run(zvtest::binDir() + "/singleapp_probe", {"-TASKx"}, 20000);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ("message:-TASKx", first.waitLine());

    // A raw client speaking the wire format gets exactly "ack"; a huge declared
    // length is dropped and the first instance keeps running.
    const char* client = R"(
import socket, struct, sys
path = sys.argv[1]
s = socket.socket(socket.AF_UNIX); s.connect(path)
s.sendall(struct.pack('>I', 5) + b'hello')
data = b''
while True:
    c = s.recv(16)
    if not c: break
    data += c
print(repr(data))
t = socket.socket(socket.AF_UNIX); t.connect(path)
t.sendall(struct.pack('>I', 2**31) + b'xx')
t.settimeout(10)
try:
    print(repr(t.recv(16)))
except Exception as e:
    print('error', e)
)";
    // Only a guard against a hang: on a loaded machine the interpreter alone takes seconds.
    zvtest::RunResult py = zvtest::run("python3", {"-c", client, socketPath}, 90000);
    QStringList lines = QString(py.out).trimmed().split('\n');
    ASSERT_GE(lines.size(), 2) << py.err.toStdString();
    EXPECT_EQ("b'ack'", lines[0]);
    EXPECT_NE("b'ack'", lines[1]);
    EXPECT_EQ("message:hello", first.waitLine());
    EXPECT_EQ(QProcess::Running, first.m_proc.state());

    // The empty message arrives as the empty text.
    second = zvtest::run(zvtest::binDir() + "/singleapp_probe", {}, 20000);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ("message:", first.waitLine());

    // After a hard kill a new start becomes the first instance.
    first.kill9();
    Probe next;
    EXPECT_TRUE(next.waitLine().startsWith("ready:"));
}

TEST_F(SingleInstance, EmptySocketNameIsRefused)
{
    QtLocalPeer peer(nullptr, "zv-test-peer");
    EXPECT_FALSE(peer.sendMessageToSocket(QString(), "x", 100));
}

// Where the lock file and socket go: the runtime folder only when it is this user's
// and closed, else a private folder under the temporary folder that is created 0700;
// a folder that someone else owns, that others may enter, or that is a link is passed over.
TEST_F(SingleInstance, RuntimeFolderIsPrivate)
{
    const QString tmp = QDir::tempPath();
    const QString own = tmp + QString("/zenvora-%1").arg(::geteuid());
    auto mode = [](const QString& p) {
        struct stat st;
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    EXPECT_EQ(QtLocalPeer::runtimeFolder(), m_runtime);

    ::chmod(QFile::encodeName(m_runtime).constData(), 0755);
    EXPECT_EQ(QtLocalPeer::runtimeFolder(), own) << "a runtime folder others may enter is not used";
    EXPECT_EQ(mode(own), 0700);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(QtLocalPeer::runtimeFolder(), own);

    // A folder of the expected name that others may enter, or a link to a private one:
    // a folder of a name no one can guess takes its place, the same one for every start.
    const QRegularExpression fallback("^" + QRegularExpression::escape(own) + "-[A-Za-z0-9]{6}$");
    ::chmod(QFile::encodeName(own).constData(), 0777);
    const QString made = QtLocalPeer::runtimeFolder();
    EXPECT_TRUE(fallback.match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(mode(made), 0700);
    EXPECT_EQ(QtLocalPeer::runtimeFolder(), made);
    QDir().rmdir(own);
    ASSERT_EQ(::symlink(QFile::encodeName(m_runtime).constData(), QFile::encodeName(own).constData()), 0);
    ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
    EXPECT_EQ(QtLocalPeer::runtimeFolder(), made);
    QFile::remove(own);

    if (::geteuid() == 0) {
        // Another account's folder of that name.
        QDir().mkpath(own);
        ::chmod(QFile::encodeName(own).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        EXPECT_EQ(QtLocalPeer::runtimeFolder(), made);
    }
}

// Another local account can neither keep the first instance from starting nor take
// or read its messages, and its connections to the socket are refused.
TEST_F(SingleInstance, AnotherUserIsKeptOut)
{
    if (!canPlayAnotherUser())
        GTEST_SKIP() << "needs root and setpriv to act as another account";
    // The temporary folder as on a real system: shared, sticky; no runtime folder.
    const QString shared = QDir::homePath() + "/shared-tmp";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(QDir::homePath()).constData(), 0755);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    qputenv("TMPDIR", QFile::encodeName(shared));
    qunsetenv("XDG_RUNTIME_DIR");
    QString exe = QDir(zvtest::binDir()).absoluteFilePath("singleapp_probe");
    const QString name = QtSingleApplication::checkSocketNameForPath(exe);

    // The other account takes the folder name, the lock file and the socket first,
    // both in the shared folder itself and in the folder the first start would use.
    const char* squat = R"(
import fcntl, os, socket, sys, time
for d in (sys.argv[1], os.path.join(sys.argv[1], 'zenvora-0')):
    os.makedirs(d, exist_ok=True)
    if d != sys.argv[1]: os.chmod(d, 0o777)
    lock = open(os.path.join(d, sys.argv[2] + '-lockfile'), 'w')
    fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    s = socket.socket(socket.AF_UNIX); s.bind(os.path.join(d, sys.argv[2])); s.listen(5)
    os.chmod(os.path.join(d, sys.argv[2]), 0o777)
    globals().setdefault('keep', []).extend([lock, s])
for n in range(1, 16):
    d = os.path.join(sys.argv[1], 'zenvora-0-%d' % n)
    os.makedirs(d, exist_ok=True); os.chmod(d, 0o777)
print('squatting', flush=True)
time.sleep(60)
)";
    QProcess squatter;
    squatter.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kSystemPython, "-c", squat, shared, name});
    ASSERT_TRUE(squatter.waitForReadyRead(20000)) << squatter.readAllStandardError().toStdString();
    ASSERT_TRUE(squatter.readLine().startsWith("squatting"));

    Probe first;
    const QString ready = first.waitLine();
    ASSERT_TRUE(ready.startsWith("ready:")) << ready.toStdString();
    const QString socketPath = ready.mid(6);
    const QString folder = QFileInfo(socketPath).absolutePath();
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(shared) + "/zenvora-0-[A-Za-z0-9]{6}$")
                    .match(folder)
                    .hasMatch())
        << folder.toStdString();

    // A second start reaches the first, not the squatter.
    zvtest::RunResult second = zvtest::run(zvtest::binDir() + "/singleapp_probe", {"-mine"}, 20000);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ("message:-mine", first.waitLine());

    // Even with the folder and socket opened up, the other account's connection is refused.
    ::chmod(QFile::encodeName(folder).constData(), 0711);
    ::chmod(QFile::encodeName(socketPath).constData(), 0777);
    const char* client = R"(
import socket, struct, sys
s = socket.socket(socket.AF_UNIX); s.settimeout(10); s.connect(sys.argv[1])
print('connected', flush=True)
try:
    s.sendall(struct.pack('>I', 5) + b'intru')
    print(repr(s.recv(16)))
except Exception as e:
    print('error', e)
)";
    const zvtest::RunResult py = asNobody(kSystemPython, {"-c", client, socketPath});
    const QStringList said = QString(py.out).trimmed().split('\n');
    ASSERT_EQ(said.value(0), "connected") << py.err.toStdString(); // it got as far as the socket
    EXPECT_NE(said.value(1), "b'ack'");
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    second = zvtest::run(zvtest::binDir() + "/singleapp_probe", {"-after"}, 20000);
    EXPECT_EQ("message:-after", first.waitLine()) << "the other account's message never arrives";
    squatter.kill();
    squatter.waitForFinished(3000);
}
