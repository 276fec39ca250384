/*
 * Opens a media file or an existing player through one engine probe and turns what it reports into
 * Qt values: a scaled thumbnail, a chapter list and audio tags. createrPlayer has to run first;
 * until then the openers return false and the readers come back empty. setMediaFile also remembers
 * the path, which the one-argument setAudioTag later writes to. Writing tags goes through
 * ZVConfigManager to the file itself and does not use the probe.
 */
#include "ZVInfoManager.h"

#include "ZVConfigManager.h"
#include "ZVInfoClass.h"

#include <QFileInfo>

#include <cstring>

ZVInfoManager::ZVInfoManager(QObject* parent)
    : QObject(parent)
{
}

ZVInfoManager::~ZVInfoManager()
{
    // Deleting a child removes it from its parent's list, so QObject's destructor does not delete
    // it a second time.
    delete m_info;
    m_info = nullptr;
}

void ZVInfoManager::createrPlayer()
{
    if (m_info)
        return;
    m_info = new ZVInfoClass(this);
    m_info->Create_Info();
}

bool ZVInfoManager::setMediaFile(const QString& path, uint program, bool dvd)
{
    // Stored before the checks, so even a failed open changes where setAudioTag(tag) writes.
    m_path = path;
    if (path.isEmpty() || !QFileInfo::exists(path) || !m_info)
        return false;
    const QByteArray utf8 = path.toUtf8();
    const bool opened = dvd ? m_info->OpenDVD_Info(utf8.constData()) : m_info->Open_Info(utf8.constData());
    // A file the probe cannot read is no success, whatever the program choice says.
    if (!opened)
        return false;
    return m_info->SetProgrIndex_Info(program);
}

bool ZVInfoManager::setPlayer(void* player)
{
    return m_info && m_info->OpenWithPlayer_Info(player);
}

QImage ZVInfoManager::getThumbnail(int size)
{
    if (!m_info)
        return QImage();
    // Embedded cover art wins. A video frame is fetched only when the cover is missing or cannot
    // be decoded, so a source with neither gives a null image.
    QImage result = scaleImageFromChar(m_info->GetMetaData_Info("cover_image"), size);
    if (result.isNull() && m_info->HasVideo_Info()) {
        if (uchar* buffer = m_info->GetVideoImage_Info(0, 0, 0, 0, 0)) {
            result = scaleImageFromUChar(buffer, size);
            // The QImage holds its own decoded pixels by now, so the engine's buffer can go.
            m_info->FreeVideoImage_Info(buffer);
        }
    }
    return result;
}

QString ZVInfoManager::timeToString(uint64_t microseconds)
{
    // Fractions are dropped, not rounded: 3725900000 microseconds is 3725900 ms, giving 1 hour, 62
    // % 60 = 2 minutes and 3725 % 60 = 5 seconds, "01:02:05". Hours have no modulo and may grow
    // past two digits.
    const qint64 ms = qint64(double(microseconds) / 1000.0);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    return QString("%1:%2:%3")
        .arg(hours, 2, 10, QChar('0'))
        .arg(minutes, 2, 10, QChar('0'))
        .arg(seconds, 2, 10, QChar('0'));
}

QList<VEChapterInfo> ZVInfoManager::getChapterInfo()
{
    QList<VEChapterInfo> list;
    if (!m_info)
        return list;
    const int count = m_info->GetChapterCount_Info();
    if (count <= 0)
        return list;

    // Entry 0 spans the entire duration, so real chapters start at index 1 and the list holds
    // count + 1 entries. Without chapters it stays empty.
    VEChapterInfo whole;
    whole.index = 0;
    whole.startTime = 0;
    whole.duration = m_info->GetDuration_Info();
    whole.endTime = whole.duration;
    const QString current = QObject::tr("Current");
    whole.title = current.toUtf8();
    // All placeholders at once, so a '%' inside a title stays text.
    whole.text = QString("%1, %2-%3").arg(current, timeToString(whole.startTime), timeToString(whole.endTime)).toUtf8();
    list.append(whole);

    for (int i = 0; i < count; ++i) {
        VEChapterInfo c;
        c.index = i + 1;
        c.startTime = m_info->GetChapterStartTime_Info(uint(i));
        c.duration = m_info->GetChapterDuration_Info(uint(i));
        c.endTime = c.startTime + c.duration;
        c.title = QByteArray(m_info->GetChapterTitle_Info(uint(i)));
        const QString number = c.index < 10 ? QString("  %1").arg(c.index) : QString::number(c.index);
        c.text = QString("%1, %2-%3 (%4)")
                     .arg(number, timeToString(c.startTime), timeToString(c.endTime), QString::fromUtf8(c.title))
                     .toUtf8();
        list.append(c);
    }
    return list;
}

VEAudioTagInfo ZVInfoManager::getAudioTagInfo()
{
    VEAudioTagInfo tag;
    if (!m_info)
        return tag;
    struct Field {
        const char* key;
        QByteArray VEAudioTagInfo::*member;
    };
    static const Field fields[] = {
        {"title", &VEAudioTagInfo::title},       {"artist", &VEAudioTagInfo::artist},
        {"album_artist", &VEAudioTagInfo::album_artist}, {"composer", &VEAudioTagInfo::composer},
        {"album", &VEAudioTagInfo::album},       {"genre", &VEAudioTagInfo::genre},
        {"disc", &VEAudioTagInfo::disc},         {"track", &VEAudioTagInfo::track},
        {"year", &VEAudioTagInfo::year},         {"date", &VEAudioTagInfo::date},
        {"grouping", &VEAudioTagInfo::grouping}, {"comment", &VEAudioTagInfo::comment},
        {"copyright", &VEAudioTagInfo::copyright},
    };
    for (const Field& f : fields)
        if (const char* value = m_info->GetMetaData_Info(f.key))
            tag.*f.member = QByteArray(value);

    if (const char* picture = m_info->GetMetaData_Info("cover_image")) {
        const unsigned char* data = nullptr;
        int32_t count = 0;
        // The record is a pointer followed directly by a 32-bit count; memcpy reads both without
        // relying on the alignment of a char pointer.
        std::memcpy(&data, picture, sizeof data);
        std::memcpy(&count, picture + sizeof data, sizeof count);
        if (data && count > 0) {
            // This constructor copies the bytes, so the tag does not depend on engine memory.
            tag.cover_image = QByteArray(reinterpret_cast<const char*>(data), count);
            tag.cover_size = count;
        }
    }

    // Each field fills in for the other when only one is set. The text is copied whole, so a lone
    // date "2014-05-01" also becomes the year.
    if (tag.year.isEmpty())
        tag.year = tag.date;
    if (tag.date.isEmpty())
        tag.date = tag.year;
    return tag;
}

bool ZVInfoManager::setAudioTag(const VEAudioTagInfo& tag)
{
    return setAudioTag(tag, m_path);
}

bool ZVInfoManager::setAudioTag(const VEAudioTagInfo& tag, const QString& path)
{
    // The temporary UTF-8 array lives until the full expression ends, which covers the whole call.
    return ZVConfigManager::setAudioTagInfoSettings(path.toUtf8().constData(), tag, &m_tagError);
}

QImage ZVInfoManager::scaleImageFromChar(const char* picture, int size)
{
    if (!picture)
        return QImage();
    const unsigned char* data = nullptr;
    int32_t count = 0;
    std::memcpy(&data, picture, sizeof data);
    std::memcpy(&count, picture + sizeof data, sizeof count);
    if (!data || count <= 0)
        return QImage();
    QImage image;
    image.loadFromData(data, count);
    return scaleImage(image, size);
}

QImage ZVInfoManager::scaleImageFromUChar(const uchar* buffer, int size)
{
    if (!buffer)
        return QImage();
    // Little-endian length: bytes 36 10 00 00 (hex) give 0x1036, or 4150. Widening before the
    // shift keeps a high top byte out of the sign bit.
    const uint32_t length = uint32_t(buffer[2]) | uint32_t(buffer[3]) << 8 | uint32_t(buffer[4]) << 16 |
                            uint32_t(buffer[5]) << 24;
    // A length below 6 would not even cover the bytes just read, and one above INT32_MAX would
    // turn negative in the int cast.
    if (length < 6 || length > uint32_t(INT32_MAX))
        return QImage();
    QImage image;
    image.loadFromData(buffer, int(length));
    return scaleImage(image, size);
}

QImage ZVInfoManager::scaleImage(const QImage& image, int size)
{
    if (image.isNull())
        return QImage();
    const int w = image.width();
    const int h = image.height();
    const int shorter = qMin(w, h);
    const int longer = qMax(w, h);
    // Images are never enlarged.
    if (shorter <= size)
        return image;
    // The shorter side becomes size and the longer follows in proportion: 1920x1080 at size 120
    // gives int(213.33) = 213, so 213x120, or 120x213 in portrait.
    const int scaledLonger = int(double(size) * (double(longer) / double(shorter)));
    const QSize target = h > w ? QSize(size, scaledLonger) : QSize(scaledLonger, size);
    // Large sources are first cut quickly to four times the target, here 852x480 since 1080 > 480,
    // so the costly smooth pass handles fewer pixels.
    if (shorter > 4 * size) {
        const QImage rough = image.scaled(target * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return rough.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
