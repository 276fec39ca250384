/*
 * Gives tests a local HTTP server in a child process and helpers to wait for results. LocalServer
 * starts the script, learns the port from its output and later reads the request log that the
 * script writes, so the two sides share only a pipe and a file. waitForRequests() blocks the
 * calling thread, while waitUntil() keeps Qt events running.
 */
#pragma once

#include "ZvTestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <functional>

namespace antest {

// One request as the local server saw it.
struct SeenRequest
{
    QString method;
    QString path;
    QVariantMap headers; // as sent; look up with header()
    QByteArray body;

    QString header(const QString& name) const
    {
        // Map lookup is case-sensitive but HTTP header names are not, hence the scan. A missing
        // header gives a null string, which compares equal to "".
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        return QString();
    }
};

// The test's own HTTP server on 127.0.0.1 (a Python script); stopped with the object.
class LocalServer
{
public:
    explicit LocalServer(const QString& root = QString(), const QStringList& extraArgs = QStringList())
    {
        m_log = m_dir.path() + "/requests.jsonl";
        QStringList args{zvtest::fixturePath("analytics/local_http_server.py"), "--log", m_log};
        if (!root.isEmpty())
            args << "--root" << root;
        args << extraArgs;
        m_scheme = extraArgs.contains("--tls") ? "https" : "http";
        m_proc.start("python3", args);
        if (!m_proc.waitForStarted(10000))
            return;
        QElapsedTimer clock;
        clock.start();
        // Waits for a complete line, since a read may deliver only part of it. "PORT 8123" gives
        // 8123; with no such line the port stays 0 and ok() is false.
        while (clock.elapsed() < 10000 && !m_proc.canReadLine())
            m_proc.waitForReadyRead(100);
        const QByteArray line = m_proc.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }
    ~LocalServer()
    {
        m_proc.kill();
        // Gives the child time to exit before m_dir deletes the folder holding its log.
        m_proc.waitForFinished(5000);
    }
    bool ok() const { return m_port > 0; }
    QString base() const { return QString("%1://127.0.0.1:%2").arg(m_scheme).arg(m_port); }
    QString url(const QString& path) const { return base() + path; }

    QList<SeenRequest> requests() const
    {
        QList<SeenRequest> out;
        // The log is read afresh on each call. If it cannot be opened, for instance before it
        // exists, the result is an empty list.
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            SeenRequest r;
            r.method = o.value("method").toString();
            r.path = o.value("path").toString();
            r.headers = o.value("headers").toObject().toVariantMap();
            r.body = QByteArray::fromBase64(o.value("body").toString().toLatin1());
            out << r;
        }
        return out;
    }

    // Waits until at least n requests were seen.
    bool waitForRequests(int n, int timeoutMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (requests().size() >= n)
                return true;
            // No events are handled here, so a request that depends on this thread's event loop
            // needs waitUntil() instead.
            QThread::msleep(20);
        }
        return requests().size() >= n;
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_proc;
    int m_port = 0;
    QString m_scheme = "http";
};

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // One last check catches a condition that became true during the final sleep.
    return done();
}

} // namespace antest

// Checks for python3 first, so a missing interpreter is not reported as a server failure.
// ASSERT_TRUE returns from the enclosing function, which must therefore return void.
#define AN_REQUIRE_SERVER(server)                                            \
    do {                                                                     \
        ZV_REQUIRE_PROGRAM("python3");                                       \
        ASSERT_TRUE((server).ok()) << "the local test server did not start"; \
    } while (0)
