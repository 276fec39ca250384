/*
 * Keeps the user's own cursor pictures apart from those in the resource folder. zvUserCursorFolder
 * maps a resource folder to the same relative folder under the application data path.
 * zvStoreUserCursorImage writes there and zvCursorImagePath looks there first, so a stored picture
 * takes precedence over the resource with the same number.
 */
#include "ZvCursorImages.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "ZvSafeWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace {

QString withSlash(QString path)
{
    QZVProjectPath::formatPath(path);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// error may be null; the text is logged either way.
void fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    KXLog("[UI] Error: %s", text.toUtf8().constData());
}

} // namespace

QString zvUserCursorFolder(const QString& folder)
{
    const QString f = withSlash(folder);
    const QString root = withSlash(QZVProjectPath::getResourcePath(QString()));
    // Both paths end in a slash, so a folder whose name merely begins like the root does not
    // match. A folder outside the root serves as its own user folder.
    if (!f.startsWith(root))
        return f;
    // With the root /app/Resources/, the folder /app/Resources/cur/a maps to cur/a/ under the
    // application data path.
    return withSlash(QZVProjectPath::getAppDataPath(QString(), QString()) + "/" + f.mid(root.size()));
}

QString zvCursorImagePath(const QString& folder, int number)
{
    const QString name = QStringLiteral("%1.png").arg(number);
    const QString user = zvUserCursorFolder(folder) + name;
    if (QFile::exists(user))
        return user;
    return withSlash(folder) + name;
}

bool zvStoreUserCursorImage(const QString& folder, int number, const QString& source, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read the picture %1").arg(source));
        return false;
    }
    const QByteArray bytes = in.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Decoding only checks that the bytes are a picture; the same bytes are stored below, not a
    // new encoding.
    if (reader.read().isNull()) {
        fail(error, QStringLiteral("%1 is not a picture").arg(source));
        return false;
    }
    const QString dir = zvUserCursorFolder(folder);
    if (!QDir().mkpath(dir)) {
        fail(error, QStringLiteral("cannot create the folder %1").arg(dir));
        return false;
    }
    ZvSafeFile out(dir + QStringLiteral("%1.png").arg(number));
    // The chain stops at the first failure, so a short write is not committed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        fail(error, QStringLiteral("cannot store the picture in %1").arg(dir));
        return false;
    }
    return true;
}
