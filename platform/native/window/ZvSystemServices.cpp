/*
 * Supplies microsecond clocks, power requests, showing a file in the file manager and the system's
 * version text. ZvPower::request() and ZvFileReveal::reveal() each call the backend set for them,
 * or their D-Bus default when it is empty, and log a failure. Both defaults block the calling
 * thread while they wait for a reply. The version text comes from the first os-release file that
 * opens.
 */
#include "ZvSystemServices.h"

#include "KXLogFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace ZvClock {
long long wallUs()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    // The cast comes before the multiplication, so the product is computed in long long whatever
    // the width of time_t.
    return (long long)tv.tv_sec * 1000000LL + tv.tv_usec;
}

long long monotonicUs()
{
    struct timespec ts;
    // This clock does not follow changes of the system time, so its values suit differences, not
    // dates.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return wallUs();
    return (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

void sleepUs(long long usecs)
{
    if (usecs <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = time_t(usecs / 1000000LL);
    // 2500000 microseconds become 2 s and 500000000 ns, which keeps tv_nsec below one second as
    // nanosleep requires.
    ts.tv_nsec = long((usecs % 1000000LL) * 1000);
    // When a signal interrupts it, nanosleep writes the time left into its second argument.
    // Passing `ts` for both makes the next round sleep only the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
} // namespace ZvClock

namespace {
ZvPower::Backend& powerBackend()
{
    // Built on the first call, so a backend can be set even while other statics are still being
    // initialised.
    static ZvPower::Backend b;
    return b;
}
ZvFileReveal::Backend& revealBackend()
{
    static ZvFileReveal::Backend b;
    return b;
}
} // namespace

void ZvPower::setBackend(Backend backend) { powerBackend() = std::move(backend); }

bool ZvPower::request(Action action)
{
    bool ok = powerBackend() ? powerBackend()(action) : logindRequest(action);
    if (!ok)
        KXLog("Error: [System] %s request failed", action == PowerOff ? "power off" : "suspend");
    return ok;
}

bool ZvPower::logindRequest(Action action)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        KXLog("Error: [System] no system bus: %s", bus.lastError().message().toUtf8().constData());
        return false;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        action == PowerOff ? "PowerOff" : "Suspend");
    msg << false; // not interactive
    // Waits up to 10 seconds; a timeout comes back as an error message and so counts as a failure.
    QDBusMessage reply = bus.call(msg, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        KXLog("Error: [System] logind: %s", reply.errorMessage().toUtf8().constData());
        return false;
    }
    return true;
}

void ZvFileReveal::setBackend(Backend backend) { revealBackend() = std::move(backend); }

bool ZvFileReveal::reveal(const QString& path)
{
    bool ok = revealBackend() ? revealBackend()(path) : desktopReveal(path);
    if (!ok)
        KXLog("Error: [System] could not show %s", path.toUtf8().constData());
    return ok;
}

bool ZvFileReveal::desktopReveal(const QString& path)
{
    // ShowItems takes URIs, not paths, so special characters must be encoded: a space becomes %20.
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        msg << QStringList{uri} << QString();
        QDBusMessage reply = bus.call(msg, QDBus::Block, 5000);
        // Any reply but an error counts as shown. A missing service or a timeout after 5 seconds
        // falls through to opening the folder.
        if (reply.type() != QDBusMessage::ErrorMessage)
            return true;
    }
    // No file manager service: open the folder that holds the file, with
    // xdg-open when there is one (Qt finds no launcher outside a known desktop).
    QFileInfo fi(path);
    // A directory is opened itself, a file through its parent: /tmp/a.txt opens /tmp.
    const QString folder = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // True means only that the opener was started, not that a folder appeared.
    if (!opener.isEmpty() && QProcess::startDetached(opener, {folder}))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

namespace ZvSystemInfo {
// Collects three keys, a later line overriding an earlier one, and prefers PRETTY_NAME. Without
// it, NAME=Foo and VERSION_ID="12" give "Foo 12"; a version without a name is not used.
QString osVersionFromOsRelease(const QString& content)
{
    QString pretty, name, version;
    for (const QString& raw : content.split('\n')) {
        QString line = raw.trimmed();
        int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QString key = line.left(eq);
        QString value = line.mid(eq + 1).trimmed();
        // Strips one pair of matching quotes. The size test keeps a lone quote character from
        // being taken for both ends.
        if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION_ID")
            version = value;
    }
    if (!pretty.isEmpty())
        return pretty;
    if (!name.isEmpty())
        return version.isEmpty() ? name : name + " " + version;
    return QStringLiteral("Unkown");
}

QString osVersionText()
{
    // The second path is tried only when the first cannot be opened; a first file that opens but
    // names nothing still decides the result.
    for (const char* p : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(p));
        if (f.open(QIODevice::ReadOnly))
            return osVersionFromOsRelease(QString::fromUtf8(f.read(64 * 1024)));
    }
    return QStringLiteral("Unkown");
}
} // namespace ZvSystemInfo
