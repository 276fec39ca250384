/*
 * Keeps a row's cover and its entry in the image registry in step. The row's own address is the
 * registry key, so copying, assigning and setting a cover register again under this row, and the
 * destructor takes the entry out.
 */
#include "QDQBaseChunk.h"

#include "QZVImageRegistry.h"

QDQBaseChunk::QDQBaseChunk() = default;

QDQBaseChunk::QDQBaseChunk(const QDQBaseChunk& other)
    : IBaseChunk(other), m_progress(other.m_progress), m_cover(other.m_cover), m_fail(other.m_fail)
{
    registerCover();
}

QDQBaseChunk& QDQBaseChunk::operator=(const QDQBaseChunk& other)
{
    if (this == &other)
        return *this;
    IBaseChunk::operator=(other);
    m_progress = other.m_progress;
    m_cover = other.m_cover;
    m_fail = other.m_fail;
    // registerCover does nothing for a null cover, so the entry of the previous cover has to be
    // dropped here.
    if (m_cover.isNull())
        QZVImageRegistry::unregisterImage(this);
    registerCover();
    return *this;
}

QDQBaseChunk::~QDQBaseChunk()
{
    QZVImageRegistry::unregisterImage(this);
}

void QDQBaseChunk::setCoverImage(const QImage& cover)
{
    m_cover = cover;
    if (cover.isNull()) {
        QZVImageRegistry::unregisterImage(this);
        setThumbnailImage(std::string());
        return;
    }
    registerCover();
}

// The copied thumbnail text names the other row's cover: ours replaces it.
void QDQBaseChunk::registerCover()
{
    if (!m_cover.isNull())
        setThumbnailImage(QZVImageRegistry::registerImage(this, m_cover).toStdString());
}
