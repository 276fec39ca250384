#include "QtLocalPeer.h"
#include "QtSingleApplication.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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

class SingleInstance : public zvtest::TempHomeTest
{
};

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
    const QString name = ready.mid(6);
    const QString exe = QDir(zvtest::binDir()).absoluteFilePath("singleapp_probe");
    EXPECT_EQ(pythonSocketName(exe), name);
    EXPECT_TRUE(QFileInfo::exists(QDir::tempPath() + "/" + name + "-lockfile"));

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
    zvtest::RunResult py = zvtest::run("python3", {"-c", client, QDir::tempPath() + "/" + name}, 20000);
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
