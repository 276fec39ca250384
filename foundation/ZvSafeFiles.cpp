#include "ZvSafeFiles.h"
#include "ZvSafeWrite.h"

#include "KXLogFile.h"
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ZvSafeFiles {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Where the name of a mkdtemp folder is kept: this user's own cache folder,
// which no one else can write.
QString recordFile()
{
    QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty() || !cache.startsWith('/'))
        cache = QDir::homePath() + "/.cache";
    return cache + "/Zenvora/private-temp-folder";
}

QString makeRecordedFolder(const QString& prefix)
{
    const QString record = recordFile();
    QFile in(record);
    if (in.open(QIODevice::ReadOnly)) {
        const QString known = QString::fromUtf8(in.readAll()).trimmed();
        if (known.startsWith(prefix) && !known.mid(prefix.size()).contains('/') && folderIsPrivate(known))
            return known;
    }
    QByteArray tmpl = encoded(prefix + "XXXXXX");
    if (!::mkdtemp(tmpl.data())) {
        KXLog("Error: cannot make a private temporary folder %s: %s", tmpl.constData(), std::strerror(errno));
        return QString();
    }
    const QString made = QFile::decodeName(tmpl);
    QDir().mkpath(QFileInfo(record).absolutePath());
    ZvSafeFile out(record);
    if (!out.open(QIODevice::WriteOnly) || out.write(made.toUtf8()) < 0 || !out.commit())
        KXLog("Error: cannot note the private temporary folder in %s", record.toUtf8().constData());
    return made;
}

} // namespace

bool folderIsPrivate(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(encoded(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString privateTempFolder()
{
    static QMutex mutex;
    static QHash<QString, QString> known; // per temporary folder: asked for often
    QMutexLocker lock(&mutex);
    const QString tmp = QDir(QDir::tempPath()).absolutePath();
    const QString base = tmp + QLatin1String("/zenvora-") + QString::number(::geteuid());
    if ((::mkdir(encoded(base).constData(), 0700) == 0 || errno == EEXIST) && folderIsPrivate(base))
        return base;
    const QString before = known.value(base);
    if (!before.isEmpty() && folderIsPrivate(before))
        return before;
    // The name is someone else's: never theirs, and never a name they could guess.
    KXLog("Warning: %s is not a private folder of this user; another one is used", base.toUtf8().constData());
    const QString made = makeRecordedFolder(base + QLatin1Char('-'));
    if (!made.isEmpty())
        known.insert(base, made);
    return made;
}

QString outputFolderProblem(const QString& path, qint64 minFreeBytes)
{
    if (path.trimmed().isEmpty())
        return QObject::tr("No folder is given.");
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QFileInfo fi(clean);
    if (fi.exists() && !fi.isDir())
        return QObject::tr("It is a file, not a folder.");
    if (!fi.exists()) {
        // It is made when the first file goes there: the nearest folder that is
        // there must take it.
        QString up = clean;
        while (!QFileInfo(up).exists() && up != QLatin1String("/"))
            up = QFileInfo(up).absolutePath();
        if (!QFileInfo(up).isDir())
            return QObject::tr("It does not exist and cannot be made: %1 is not a folder.").arg(up);
        if (::access(encoded(up).constData(), W_OK | X_OK) != 0)
            return QObject::tr("It does not exist and cannot be made in %1: %2")
                .arg(up, QString::fromLocal8Bit(std::strerror(errno)));
        struct statvfs vfs;
        if (::statvfs(encoded(up).constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
            return QObject::tr("It does not exist and cannot be made in %1: %2")
                .arg(up, QString::fromLocal8Bit(std::strerror(EROFS)));
        fi = QFileInfo(up);
    } else {
        // A file made and removed again: the only test that holds for every user and file
        // system. Made as the write road makes its files (".zvprobe.XXXXXX").
        std::string probe, key;
        const int fd = kxsafe::openTemp(encoded(clean + "/zvprobe").toStdString(), &probe, &key);
        if (fd < 0)
            return QObject::tr("Files cannot be written there: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        kxsafe::removeTemp(probe, key);
    }
    if (minFreeBytes > 0) {
        const qint64 room = freeBytes(fi.absoluteFilePath());
        if (room >= 0 && room < minFreeBytes)
            return QObject::tr("Only %1 MB is free there; at least %2 MB is needed.")
                .arg(QString::number(double(room) / (1024 * 1024), 'f', 1))
                .arg(minFreeBytes / (1024 * 1024));
    }
    return QString();
}

qint64 freeBytes(const QString& path)
{
    struct statvfs vfs;
    if (::statvfs(encoded(path).constData(), &vfs) != 0)
        return -1;
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

bool reserveOutputName(const QString& path)
{
    // Nothing is recorded under the output's name before it is ours: a record made first
    // would name whatever file took the name meanwhile. Once made it is recorded by its
    // inode, with its mark, at once (removed only while empty and marked), before anything
    // may replace it.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    kxmade::note(encoded(path).toStdString(), kxmade::Kind::Reservation, fd);
    ::close(fd);
    return true;
}

QStringList removeLeftovers(const QDateTime& before)
{
    const qint64 ms = before.toMSecsSinceEpoch();
    const timespec when{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    QStringList removed;
    for (const std::string& path : kxmade::sweep(when))
        removed << QFile::decodeName(path.c_str());
    return removed;
}

QDateTime processStartTime()
{
    QFile stat("/proc/self/stat");
    QFile uptime("/proc/uptime");
    if (stat.open(QIODevice::ReadOnly) && uptime.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Field 22 of the line (start time in clock ticks since boot) is the 20th after the name.
        const double ticks = fields.value(19).toDouble();
        const double up = uptime.readAll().split(' ').value(0).toDouble();
        const long hz = ::sysconf(_SC_CLK_TCK);
        if (ticks > 0 && up > 0 && hz > 0) {
            const qint64 agoMs = qint64((up - ticks / double(hz)) * 1000.0);
            return QDateTime::currentDateTime().addMSecs(-qMax<qint64>(0, agoMs));
        }
    }
    return QDateTime::currentDateTime();
}

} // namespace ZvSafeFiles
