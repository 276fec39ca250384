/*
 * Keeps in-memory images in one process-wide, mutex-guarded table, keyed by a token built from the
 * owner's address, so that plain text can name a picture.
 */
#include "QZVImageRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {
struct Registry
{
    QMutex mutex;
    QHash<QString, QImage> images;
};

Registry& registry()
{
    // Built on first use, which C++ makes thread-safe, so no static initialisation order matters.
    static Registry r;
    return r;
}
} // namespace

QString QZVImageRegistry::tokenFor(const void* owner)
{
    // An owner at address 6699 gives "0x1a2b"; null gives "0x0".
    return QStringLiteral("0x") + QString::number(quintptr(owner), 16);
}

QString QZVImageRegistry::registerImage(const void* owner, const QImage& image)
{
    QString token = tokenFor(owner);
    // A null owner still gets its token back, but nothing is stored under it.
    if (!owner)
        return token;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.images.insert(token, image);
    return token;
}

void QZVImageRegistry::unregisterImage(const void* owner)
{
    if (!owner)
        return;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.images.remove(tokenFor(owner));
}

bool QZVImageRegistry::lookup(const QString& token, QImage* image)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.images.constFind(token);
    if (it == r.images.constEnd())
        return false;
    if (image)
        *image = it.value();
    return true;
}

QImage QZVImageRegistry::imageFromText(const QString& text)
{
    if (text.isEmpty())
        return QImage();
    QImage image;
    // Text that merely starts with 0x but is not registered falls through to file loading.
    if (text.startsWith(QLatin1String("0x")) && lookup(text, &image))
        return image;
    return QImage(text);
}
