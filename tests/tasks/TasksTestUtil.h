#pragma once

#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <ctime>

namespace taskstest {

// Local (Berlin) time in ms since the epoch.
inline qint64 at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

inline QString localText(qulonglong ms)
{
    return ms == 0 ? QString("none")
                   : QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime).toString("yyyy-MM-dd ddd hh:mm:ss.zzz t");
}

// An executable shell script.
inline bool writeScript(const QString& path, const QByteArray& body)
{
    if (!zvtest::writeFile(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

// A stand-in scheduler on the socket a daemon path's peer uses: it answers
// "ack" and appends every message it receives as one line to `messages`.
class FakeScheduler
{
public:
    ~FakeScheduler()
    {
        m_peer.kill();
        m_peer.waitForFinished(3000);
    }
    bool start(const QString& socket, const QString& messages)
    {
        static const char* const server = R"(
import os, socket, struct, sys
path, out = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
s.listen(8)
print('ready', flush=True)
while True:
    c, _ = s.accept()
    head = b''
    while len(head) < 4:
        head += c.recv(4 - len(head))
    n = struct.unpack('>I', head)[0]
    body = b''
    while len(body) < n:
        body += c.recv(n - len(body))
    with open(out, 'a') as f:
        f.write(body.decode('utf-8') + '\n')
    c.sendall(b'ack')
    c.close()
)";
        m_peer.start("python3", {"-c", server, socket, messages});
        return m_peer.waitForReadyRead(20000);
    }

private:
    QProcess m_peer;
};

} // namespace taskstest
