// Audio tags and cover pictures of history items.
#include "QHistoryListWgtEx.h"
#include "ZvSafeWrite.h"

#include "KXLogFile.h"
#include "MD5.h"
#include "QHistoryChunk.h"
#include "QProjectConfig.h"
#include "QVideoEditingSettings.h"
#include "QZVMessageBox.h"
#include "ZVInfoManager.h"
#include "ZvFailureReasons.h"
#include "kxcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Finds the field that belongs to a metadata key; the comparison is case-sensitive. The pointer
// leads into the caller's tags and is valid only as long as they are. GetAudioTagInfo dereferences
// the result directly, so a key added to its list needs a line here as well.
QByteArray* historyTagField(VEAudioTagInfo& tags, const char* key)
{
    const QByteArray k(key);
    if (k == "title") return &tags.title;
    if (k == "artist") return &tags.artist;
    if (k == "album_artist") return &tags.album_artist;
    if (k == "composer") return &tags.composer;
    if (k == "album") return &tags.album;
    if (k == "genre") return &tags.genre;
    if (k == "disc") return &tags.disc;
    if (k == "track") return &tags.track;
    if (k == "year") return &tags.year;
    if (k == "date") return &tags.date;
    if (k == "grouping") return &tags.grouping;
    if (k == "comment") return &tags.comment;
    if (k == "copyright") return &tags.copyright;
    return nullptr;
}

}  // namespace

// Reads the tags from the media file itself, not from a record. A missing or unreadable file
// yields an empty structure rather than an error.
VEAudioTagInfo QHistoryListWgtEx::GetAudioTagInfo(QString path)
{
    VEAudioTagInfo tags;
    if (!QFile::exists(path))
        return tags;
    KXCodecInfoHandle info = KXCodec_InfoCreate(2);
    if (!info)
        return tags;
    // After a failed open the handle is only released; the close call belongs to the path where
    // opening succeeded.
    if (!KXCodec_InfoOpen(info, path.toUtf8().constData())) {
        KXCodec_InfoRelease(info);
        return tags;
    }
    static const char* const keys[] = {"title", "artist", "album_artist", "composer", "album",
                                       "genre", "disc",   "track",        "year",     "date",
                                       "grouping", "comment", "copyright"};
    // The value under this key is a picture handle and not text, which is why it is read through
    // the picture calls and is absent from keys.
    if (const char* cover = KXCodec_InfoGetMetaData(info, "cover_image")) {
        KXCodecPicture picture = const_cast<char*>(cover);
        const unsigned char* data = KXCodec_PictureGetData(picture);
        const int32_t size = KXCodec_PictureGetSize(picture);
        if (data && size > 0) {
            // This constructor copies the bytes, so the cover outlives the release of info below.
            tags.cover_image = QByteArray(reinterpret_cast<const char*>(data), size);
            tags.cover_size = size;
        }
    }
    // A key the file lacks leaves its field empty.
    for (const char* key : keys)
        if (const char* text = KXCodec_InfoGetMetaData(info, key))
            *historyTagField(tags, key) = QByteArray(text);
    // Most containers only carry a date: the year follows it, and back.
    if (tags.year.isEmpty())
        tags.year = tags.date;
    // Year was filled first, so with only the date "2019-05-01" both fields end up holding that
    // whole string. If neither was present, both stay empty.
    if (tags.date.isEmpty())
        tags.date = tags.year;
    KXCodec_InfoClose(info);
    KXCodec_InfoRelease(info);
    return tags;
}

// Writes the current item's tags into its file and speaks up only on failure. With no current item
// the test stops at its first half and nothing happens.
void QHistoryListWgtEx::WriteID3TagInfo()
{
    QString why;
    if (!m_pCurrentChunk || WriteID3TagInfoToFile(m_pCurrentChunk, &why))
        return;
    const QString reason =
        ZvFailureReasons::tagWriteFailure(m_pCurrentChunk->Value(QStringLiteral("FilePath")).toQString(), why);
    KXLog("Error: [UI] tags not written: %s", reason.toUtf8().constData());
    QZVMessageBox::ShowMessage(parentWidget(),
                               QCoreApplication::translate("QObject", "Failed to set audio tag into the file!") +
                                   QStringLiteral("\n") + reason,
                               QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                               QFlags<QZVMessageBox::ButtonStyle>(9));
}

// Takes the tags from the item's editing settings, not from the Title, Album and Artist values of
// the record. Without settings it returns false and leaves why as it was; why may be null.
bool QHistoryListWgtEx::WriteID3TagInfoToFile(QHistoryChunk* chunk, QString* why)
{
    QVideoEditingSettings* settings = settingsOf(chunk);
    if (!settings)
        return false;
    VEAudioTagInfo tags;
    settings->getAudioTagInfo(tags);
    ZVInfoManager manager;
    const bool written = manager.setAudioTag(tags, chunk->Value(QStringLiteral("FilePath")).toQString());
    if (!written && why)
        *why = manager.lastTagError();
    return written;
}

// Brings the record in line with edited tags so that the list shows them. The media file is not
// written here; WriteID3TagInfo does that.
void QHistoryListWgtEx::audioTagChange(VEAudioTagInfo tagInfo, QString imagePath)
{
    if (!m_pCurrentChunk)
        return;
    m_pCurrentChunk->SetValue(QStringLiteral("Title"), QNodeValue(QString::fromUtf8(tagInfo.title)));
    m_pCurrentChunk->SetValue(QStringLiteral("Album"), QNodeValue(QString::fromUtf8(tagInfo.album)));
    m_pCurrentChunk->SetValue(QStringLiteral("Artist"), QNodeValue(QString::fromUtf8(tagInfo.artist)));
    QString thumbnail;
    if (saveThumbnailPath(thumbnail, tagInfo, imagePath) &&
        m_pCurrentChunk->Value(QStringLiteral("CoverPath")).toQString() != thumbnail)
        m_pCurrentChunk->SetValue(QStringLiteral("CoverPath"), QNodeValue(thumbnail));
}

// Stores the cover as a small JPG named after the MD5 of the image's path, so the same path leads
// to the same file. It returns false, with thumbnailPath unchanged, when there is no path or no
// cover.
bool QHistoryListWgtEx::saveThumbnailPath(QString& thumbnailPath, VEAudioTagInfo tagInfo, QString imagePath)
{
    if (imagePath.isEmpty() || tagInfo.cover_size == 0)
        return false;
    // Slashes are unified before hashing: "C:\a\b.png" and "C:/a/b.png" must give one digest and
    // thus one file.
    imagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QImage picture;
    picture.loadFromData(tagInfo.cover_image);
    // The aspect ratio is dropped on purpose of a fixed size: a 600x600 cover becomes exactly
    // 60x45.
    picture = picture.scaled(60, 45, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString folder = QZVProjectPath::getAppDataPath(QString(), QString()) + QStringLiteral("/Temp");
    const QByteArray utf8 = imagePath.toUtf8();
    const std::string digest = MD5(std::string(utf8.constData(), size_t(utf8.size()))).hexdigest();
    const QString path = folder + QStringLiteral("/") + QString::fromStdString(digest) + QStringLiteral(".%1").arg("JPG");
    QDir().mkpath(folder);
    // A thumbnail already stored under this name is reused as it is.
    if (!QFile::exists(path))
        ZvSafeWrite::saveImage(picture, path, "JPG");
    thumbnailPath = path;
    return true;
}

// Supplies the cover file of the current item at full size, but only if nothing exists yet at its
// CoverPath.
void QHistoryListWgtEx::dlgMediaCoverImage(QImage image)
{
    if (!m_pCurrentChunk)
        return;
    const QString path = m_pCurrentChunk->Value(QStringLiteral("CoverPath")).toQString();
    if (!QFile::exists(path))
        ZvSafeWrite::saveImage(image, path, "JPG");
}

// Works on the item in the player, which can differ from the current one. Here the ratio is kept,
// so a 600x600 picture becomes 45x45 inside the 60x45 box.
void QHistoryListWgtEx::mediaCoverImage(QImage image)
{
    if (!m_pPlayerChunk)
        return;
    const QImage scaled = image.scaled(60, 45, Qt::KeepAspectRatio, Qt::FastTransformation);
    const QString path = m_pPlayerChunk->Value(QStringLiteral("CoverPath")).toQString();
    if (!QFile::exists(path))
        ZvSafeWrite::saveImage(scaled, path, "JPG");
}
