// Loading the history into the list and migrating the older History.xml.
#include "QHistoryListWgtEx.h"

#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QProjectConfig.h"
#include "QTableViewEx.h"
#include "QVideoEditingSettings.h"
#include "QVideoSettingXml.h"
#include "ZVAVCodecAnalysis.h"
#include "convertedInfo.h"
#include "kxcodec.h"

#include <QDateTime>
#include <QFile>

namespace {

// The container name the older history keeps for a file, from a format probe.
QString historyProbedFormatName(const QString& path)
{
    KXCodecInfoHandle probe = KXCodec_InfoCreate(-1);
    // Without a probe the name is empty, and the entry simply keeps no format.
    if (!probe)
        return QString();
    KXCodec_InfoOpen(probe, path.toUtf8().constData());
    const char* format = KXCodec_InfoGetMetaData(probe, "ffmpeg_format");
    // Copied while the probe is still open, so nothing below depends on its memory. A missing
    // value becomes an empty text, as a std::string cannot be built from null.
    const std::string engineFormat = format ? format : "";
    const char* brand = KXCodec_InfoGetMetaData(probe, "major_brand");
    const std::string majorBrand = brand ? brand : "";
    const std::string name = ZVAVCodecAnalysis().formatForFormatName(engineFormat, majorBrand);
    KXCodec_InfoClose(probe);
    KXCodec_InfoRelease(probe);
    return QString::fromUtf8(name.c_str());
}

}  // namespace

// Fills the list at start: read the file, drop records whose media file is gone, refresh the rest,
// attach settings, then show. The older history is consulted only when the new file does not
// exist.
void QHistoryListWgtEx::AnalyXmlToList()
{
    const QString path = QZVProjectPath::getAppDataPath(QString(), QString()) + QStringLiteral("/RecordHistory.xml");
    m_pHistoryManager->ReadHistory(path, true);
    if (m_pHistoryManager->GetItemCount() == 0) {
        // A file that exists but holds no record is the user's empty history.
        if (!QFile::exists(path))
            AnalyOldXmlToList();
        showViewByRows();
        return;
    }
    // Collected first and deleted afterwards, because deleting inside the index loop would shift
    // the rows and skip some.
    QList<QHistoryChunk*> gone;
    for (int i = 0; i < m_pHistoryManager->GetItemCount(); ++i) {
        QHistoryChunk* record = m_pHistoryManager->GetItemAt(i);
        if (record && !QFile::exists(record->Value(QStringLiteral("FilePath")).toQString()))
            gone << record;
    }
    for (QHistoryChunk* record : gone)
        m_pHistoryManager->DeleteHistoryItem(record, true);
    // Sizes and durations are shown from the records: one whose file changed is read again.
    m_pHistoryManager->refreshAllFromDisk();
    // Runs after the removal, so settings are made only for records that stay. Audio records also
    // get their tags, read from the file itself.
    for (int i = 0; i < m_pHistoryManager->GetItemCount(); ++i) {
        QHistoryChunk* record = m_pHistoryManager->GetItemAt(i);
        if (!record)
            continue;
        auto* settings = new QVideoEditingSettings();
        if (record->Value(QStringLiteral("MediaType")).toQString() == QLatin1String("Audio"))
            settings->setAudioTagInfo(GetAudioTagInfo(record->Value(QStringLiteral("FilePath")).toQString()));
        record->setData(settings);
    }
    m_historyModel.refresh();
    // The first row as sorted, not as stored, hence after the refresh. If every record was dropped
    // this index is invalid, and ClickItemView must cope with that.
    const QModelIndex first = m_pSortModel->index(0, 0);
    m_historyView->setCurrentIndex(first);
    ClickItemView(first);
    showViewByRows();
}

// Converts the entries of the older history into records with the same keys that the export
// writes, then frees the old entries.
void QHistoryListWgtEx::AnalyOldXmlToList()
{
    if (!m_pConvertedInfoList) {
        m_pConvertedInfoList = new QList<convertedInfo*>;
        QVideoSettingXml::analysisConvertedInfo(m_pConvertedInfoList);
    }
    // Walks from the last entry to the first, so the order is reversed: A, B, C are added as C, B,
    // A.
    for (int i = m_pConvertedInfoList->size() - 1; i >= 0; --i) {
        convertedInfo* info = m_pConvertedInfoList->at(i);
        if (!info)
            continue;
        if (!QFile::exists(info->strConvertedPath)) {
            // An entry without its file is also taken out of the older history, so it is not met
            // again.
            QVideoSettingXml::removeConvertedInfo(info->strConvertedPath);
            continue;
        }
        // Probing opens the media file, so it is done only for entries without a format, and the
        // result is saved back.
        if (info->strFormat.isEmpty()) {
            info->strFormat = historyProbedFormatName(info->strConvertedPath);
            QVideoSettingXml::SaveConvertedInfo(info);
        }
        // "1920*1080" gives 1920 and 1080. Any other number of parts leaves 0 x 0, and a part that
        // is no number becomes 0.
        const QStringList parts = info->strResolution.split(QLatin1Char('*'), Qt::KeepEmptyParts);
        int width = 0;
        int height = 0;
        if (parts.size() == 2) {
            width = parts.at(0).toInt(nullptr, 10);
            height = parts.at(1).toInt(nullptr, 10);
        }
        QString mediaType = QStringLiteral("Audio");
        // The image flag counts only together with the video flag; an image is therefore also
        // placed in the video list below.
        if (info->bVideoFile)
            mediaType = info->bImageFile ? QStringLiteral("Image") : QStringLiteral("Video");

        auto* record = new QHistoryChunkEx();
        record->SetValue(QStringLiteral("FilePath"), QNodeValue(info->strConvertedPath));
        record->SetValue(QStringLiteral("Duration"), QNodeValue((long long)info->llDuration));
        record->SetValue(QStringLiteral("FileSize"), QNodeValue((long long)info->llFileSize));
        // Milliseconds become whole seconds: 1700000000123 is stored as 1700000000.
        record->SetValue(QStringLiteral("CreateTime"),
                         QNodeValue((unsigned int)QDateTime::fromMSecsSinceEpoch(info->llCreateTime).toTime_t()));
        record->SetValue(QStringLiteral("Title"), QNodeValue(info->strTitle));
        record->SetValue(QStringLiteral("Artist"), QNodeValue(info->strArtist));
        record->SetValue(QStringLiteral("Album"), QNodeValue(info->strAlbum));
        record->SetValue(QStringLiteral("Genre"), QNodeValue(info->strGenre));
        record->SetValue(QStringLiteral("CoverPath"), QNodeValue(info->strImgPath));
        record->SetValue(QStringLiteral("Width"), QNodeValue(width));
        record->SetValue(QStringLiteral("Height"), QNodeValue(height));
        record->SetValue(QStringLiteral("FormatType"), QNodeValue(info->strFormat));
        record->SetValue(QStringLiteral("MediaType"), QNodeValue(mediaType));
        record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(info->bNewFile));

        auto* settings = new QVideoEditingSettings();
        if (!info->bVideoFile)
            settings->setAudioTagInfo(GetAudioTagInfo(info->strConvertedPath));
        record->setData(settings);

        // Straight into the vector: nothing is saved or announced yet.
        m_pHistoryManager->GetHistoryDatas()->push_back(record);
        m_allList->append(record);
        if (info->bVideoFile)
            m_videoList->append(record);
        else
            m_audioList->append(record);
    }
    m_historyModel.refresh();
    if (m_pHistoryManager->GetItemCount() > 0) {
        const QModelIndex first = m_pSortModel->index(0, 0);
        m_historyView->setCurrentIndex(first);
        ClickItemView(first);
    }
    deleteConverInfoList();
}

void QHistoryListWgtEx::deleteConverInfoList()
{
    if (!m_pConvertedInfoList)
        return;
    qDeleteAll(*m_pConvertedInfoList);
    delete m_pConvertedInfoList;
    // Null makes a second call harmless and lets AnalyOldXmlToList read the older history again.
    m_pConvertedInfoList = nullptr;
}

// Empty rows are skipped, so a position in the result need not match the item's index in the
// manager.
QStringList QHistoryListWgtEx::GetFilePathList()
{
    QStringList paths;
    for (int i = 0; i < m_pHistoryManager->GetItemCount(); ++i)
        if (QHistoryChunk* record = m_pHistoryManager->GetItemAt(i))
            paths << record->Value(QStringLiteral("FilePath")).toQString();
    return paths;
}

// Empties the list in memory. A running export needs no reset here: convertedFinish looks its
// source up and finds it no longer listed.
void QHistoryListWgtEx::deleteData()
{
    // No freed record may stay current, picked for the player or in a list.
    if (m_pCurrentChunk)
        m_pCurrentChunk->SetIsPlay(false);
    m_pCurrentChunk = nullptr;
    m_pPlayerChunk = nullptr;
    // The settings are reached through the rows, so they have to be freed before ClearList drops
    // them.
    for (IBaseChunk* row : *m_pHistoryManager->GetHistoryDatas())
        freeRowSettings(static_cast<QHistoryChunk*>(row));
    m_pHistoryManager->ClearList();
    m_audioList->clear();
    m_videoList->clear();
    m_allList->clear();
    m_historyModel.refresh();
    showViewByRows();
}
