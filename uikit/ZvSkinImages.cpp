#include "ZvSkinImages.h"

#include "QProjectConfig.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Beyond this many pictures, those no control holds are let go on the next decode.
constexpr int kKeepUnused = 48;

struct SkinCache
{
    QMutex mutex;
    QHash<QString, QImage> images;
    int decodes = 0;
};

SkinCache& skinCache()
{
    static SkinCache c;
    return c;
}

void dropUnusedLocked(SkinCache& c)
{
    for (auto it = c.images.begin(); it != c.images.end();) {
        // Held by the cache alone.
        if (it.value().isDetached())
            it = c.images.erase(it);
        else
            ++it;
    }
}

} // namespace

namespace zvskin {

QImage image(const QString& path, qreal ratio)
{
    if (path.isEmpty())
        return QImage();
    // Only the program's own resources, which nothing writes while it runs;
    // any other file (a thumbnail, a user's picture) may change under its name.
    static const QString resources = QZVProjectPath::getApplicationDirPath() + QStringLiteral("Resources/");
    if (!path.startsWith(resources)) {
        QImage decoded(path);
        if (!decoded.isNull())
            decoded.setDevicePixelRatio(ratio);
        return decoded;
    }
    const QString key = ratio == 1.0 ? path : path + QLatin1Char('@') + QString::number(ratio);
    SkinCache& c = skinCache();
    {
        QMutexLocker lock(&c.mutex);
        const auto it = c.images.constFind(key);
        if (it != c.images.constEnd())
            return it.value();
    }
    QImage decoded(path);
    if (decoded.isNull())
        return decoded;
    decoded.setDevicePixelRatio(ratio);
    QMutexLocker lock(&c.mutex);
    ++c.decodes;
    if (c.images.size() >= kKeepUnused)
        dropUnusedLocked(c);
    // Another thread may have decoded the same file meanwhile: keep one.
    const auto it = c.images.constFind(key);
    if (it != c.images.constEnd())
        return it.value();
    c.images.insert(key, decoded);
    return decoded;
}

void releaseUnused()
{
    SkinCache& c = skinCache();
    QMutexLocker lock(&c.mutex);
    dropUnusedLocked(c);
}

int cachedCount()
{
    SkinCache& c = skinCache();
    QMutexLocker lock(&c.mutex);
    return c.images.size();
}

int decodeCount()
{
    SkinCache& c = skinCache();
    QMutexLocker lock(&c.mutex);
    return c.decodes;
}

} // namespace zvskin
