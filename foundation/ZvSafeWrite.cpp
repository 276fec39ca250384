/*
 * Carries the application's writes to kxsafe. ZvSafeFile presents one kxsafe::Writer as a
 * QIODevice, used in the order open(), write(), commit(); close() or destruction without a commit
 * cancels. The writer holds the failure, and errorCode() and reason() read it from there. The
 * functions after it encode paths and turn error codes into text, and a last group keeps the
 * failures of the application's own files under one mutex, so the handler hears of a failing path
 * once until a save succeeds.
 */
#include "ZvSafeWrite.h"

#include "KXLogFile.h"
#include "KXSafeWrite.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::vector<std::string> encoded(const QStringList& paths)
{
    std::vector<std::string> out;
    for (const QString& p : paths)
        out.push_back(encoded(p));
    return out;
}

} // namespace

ZvSafeFile::ZvSafeFile(const QString& target, const QStringList& sources)
    : m_target(target)
    , m_sources(sources)
    , m_writer(new kxsafe::Writer)
{
}

ZvSafeFile::~ZvSafeFile()
{
    cancelWriting();
}

bool ZvSafeFile::open(OpenMode mode)
{
    if (isOpen())
        return false;
    if (!m_writer->open(encoded(m_target), encoded(m_sources))) {
        setErrorString(reason());
        return false;
    }
    // Only the read and write bits are passed on, so Text, Append or Truncate has no effect here.
    // Unbuffered sends writes straight to writeData(), so a failure shows at the write that met
    // it.
    return QIODevice::open((mode & ReadWrite) | Unbuffered);
}

bool ZvSafeFile::commit()
{
    if (!isOpen()) {
        // An earlier failure, such as a refused open(), stays the reason; EBADF is set only when
        // none is on record.
        if (!m_writer->failed())
            m_writer->fail(EBADF);
        return false;
    }
    // The base class's close is named because this class's own close() would cancel the writer
    // just before the commit.
    QIODevice::close();
    const bool ok = m_writer->commit();
    if (!ok)
        setErrorString(reason());
    return ok;
}

void ZvSafeFile::cancelWriting()
{
    if (isOpen())
        QIODevice::close();
    m_writer->cancel();
}

void ZvSafeFile::close()
{
    // Closing without a commit keeps the old file.
    cancelWriting();
}

void ZvSafeFile::setFailed(int error)
{
    m_writer->fail(error);
}

int ZvSafeFile::errorCode() const
{
    return m_writer->error();
}

QString ZvSafeFile::reason() const
{
    return ZvSafeWrite::reasonText(m_writer->error());
}

bool ZvSafeFile::seek(qint64 pos)
{
    // The descriptor moves first, since reads use its position; pos() follows only when lseek
    // succeeded.
    if (m_writer->fd() < 0 || ::lseek(m_writer->fd(), off_t(pos), SEEK_SET) < 0)
        return false;
    return QIODevice::seek(pos);
}

qint64 ZvSafeFile::size() const
{
    struct stat st;
    return m_writer->fd() >= 0 && ::fstat(m_writer->fd(), &st) == 0 ? qint64(st.st_size) : 0;
}

qint64 ZvSafeFile::readData(char* data, qint64 maxSize)
{
    if (m_writer->fd() < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_writer->fd(), data, size_t(maxSize));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

qint64 ZvSafeFile::writeData(const char* data, qint64 size)
{
    if (!m_writer->write(data, size_t(size))) {
        setErrorString(reason());
        return -1;
    }
    return size;
}

namespace ZvSafeWrite {

QString reasonText(int error)
{
    return QString::fromStdString(kxsafe::reasonText(error));
}

bool writeBytes(const QString& target, const QByteArray& bytes, QString* reason, const QStringList& sources)
{
    int error = 0;
    const bool ok = kxsafe::writeFile(encoded(target), bytes.constData(), size_t(bytes.size()), encoded(sources), &error);
    if (reason)
        *reason = ok ? QString() : reasonText(error);
    return ok;
}

bool copyFile(const QString& from, const QString& to, QString* reason)
{
    QFile in(from);
    ZvSafeFile out(to, {from});
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    // With the source unopened, out.open() was never tried and the writer has no failure of its
    // own, so one is set. When only the target failed, the writer's reason stands.
    if (!ok && !in.isOpen())
        out.setFailed(in.error() == QFileDevice::PermissionsError ? EACCES : ENOENT);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (ok) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) {
            out.setFailed(EIO);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = out.write(chunk.constData(), n) == n;
        }
    }
    // After a failed read or write the commit is skipped, and the destructor of `out` cancels the
    // partial copy.
    ok = ok && out.commit();
    if (reason)
        *reason = ok ? QString() : out.reason();
    return ok;
}

bool saveOwnFile(const QString& target, const QByteArray& bytes)
{
    QString reason;
    if (!writeBytes(target, bytes, &reason)) {
        reportOwnFileFailure(target, reason);
        return false;
    }
    reportOwnFileSaved(target);
    return true;
}

bool renameNoReplace(const QString& from, const QString& to, QString* reason)
{
    int error = 0;
    const bool ok = kxsafe::renameNoReplace(encoded(from), encoded(to), &error);
    if (!ok)
        KXLog("Error: cannot rename %s to %s: %s", QFile::encodeName(from).constData(), QFile::encodeName(to).constData(),
              kxsafe::reasonText(error).c_str());
    if (reason)
        *reason = ok ? QString() : reasonText(error);
    return ok;
}

bool sameFile(const QString& a, const QString& b)
{
    return kxsafe::sameFile(encoded(a), encoded(b));
}

namespace {

QMutex& handlerMutex()
{
    static QMutex m;
    return m;
}

FailureHandler& handler()
{
    static FailureHandler h;
    return h;
}

QSet<QString>& told()
{
    static QSet<QString> s;
    return s;
}

QHash<QString, QString>& lastFailures()
{
    static QHash<QString, QString> h;
    return h;
}

} // namespace

void setOwnFileFailureHandler(FailureHandler h)
{
    QMutexLocker lock(&handlerMutex());
    handler() = std::move(h);
    // Paths reported before this handler was installed count as untold again, so their next
    // failure reaches it.
    told().clear();
}

// For one path that fails, fails, saves and fails again, the handler is called for the first and
// last failure; the second only updates the log and the stored reason.
void reportOwnFileFailure(const QString& path, const QString& reason)
{
    FailureHandler h;
    {
        QMutexLocker lock(&handlerMutex());
        KXLog("[UI] Error: cannot save %s: %s", path.toUtf8().constData(), reason.toUtf8().constData());
        lastFailures().insert(path, reason);
        if (told().contains(path))
            return;
        told().insert(path);
        // Copied so that it runs after the lock is released: a handler that calls ownFileFailure()
        // would otherwise wait for a mutex its own thread holds.
        h = handler();
    }
    if (h)
        h(path, reason);
}

void reportOwnFileSaved(const QString& path)
{
    QMutexLocker lock(&handlerMutex());
    told().remove(path);
    lastFailures().remove(path);
}

QString ownFileFailure(const QString& path)
{
    QMutexLocker lock(&handlerMutex());
    return lastFailures().value(path);
}

} // namespace ZvSafeWrite
