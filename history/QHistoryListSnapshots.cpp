// Snapshots and the image viewer's export: image files become history records.
#include "QHistoryListWgtEx.h"
#include "ZvSafeWrite.h"

#include "ZvSafeFiles.h"

#include <QCoreApplication>

#include "KXLogFile.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QIAnyUtil.h"
#include "QProjectSetting.h"
#include "QUiCommonInterface.h"
#include "QVideoEditingSettings.h"
#include "QZVMessageBox.h"
#include "convertedInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Turns an image file that is already on disk into a history record and shows it at once. OnExport
// calls this only after its save succeeded, because the record's size, time and dimensions are
// taken from what is read for this path.
void QHistoryListWgtEx::OnAddSnapshot(QString strFilePath)
{
    const convertedInfo info = QIAnyUtil::WriteSnapshotInfoIntoXML(strFilePath);
    // The suffix as written in the file name: "png" stays "png".
    const QString fileName = QFileInfo(strFilePath).fileName();
    // Only the part after the last dot counts: "shot.1.PNG" gives "PNG", while a name without a
    // dot or ending in one gives an empty format.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? fileName.mid(dot + 1) : QString();

    auto* record = new QHistoryChunkEx();
    record->SetValue(QStringLiteral("FilePath"), QNodeValue(strFilePath));
    record->SetValue(QStringLiteral("Duration"), QNodeValue((long long)info.llDuration));
    record->SetValue(QStringLiteral("FileSize"), QNodeValue((long long)info.llFileSize));
    record->SetValue(QStringLiteral("CreateTime"), QNodeValue((long long)info.llCreateTime));
    record->SetValue(QStringLiteral("Title"), QNodeValue(info.strTitle));
    record->SetValue(QStringLiteral("Artist"), QNodeValue(info.strArtist));
    record->SetValue(QStringLiteral("Album"), QNodeValue(info.strAlbum));
    record->SetValue(QStringLiteral("CoverPath"), QNodeValue(info.strImgPath));
    record->SetValue(QStringLiteral("Width"), QNodeValue(info.nWidth));
    record->SetValue(QStringLiteral("Height"), QNodeValue(info.nHeight));
    record->SetValue(QStringLiteral("FormatType"), QNodeValue(suffix));
    record->SetValue(QStringLiteral("MediaType"), QNodeValue(QStringLiteral("Image")));
    record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(info.bNewFile));
    record->setData(new QVideoEditingSettings());

    // The manager and both lists hold the same pointer, so code that deletes a record must also
    // take it out of m_allList and m_videoList, as OnExport does with its source.
    m_pHistoryManager->AddHistoryItem(record, false);
    m_allList->append(record);
    m_videoList->append(record);
    m_historyModel.refresh();
    showViewByRows();
    keepCurrentRow();
}

// Saves the edited picture as a new snapshot file, adds it to the history and, if asked, drops the
// record it came from together with its file. When the save fails, the source stays untouched
// whatever bDelOriginFile says.
void QHistoryListWgtEx::OnExport(bool bDelOriginFile, QImage newImg)
{
    if (!m_pCurrentChunk)
        return;
    // Defaults come first, and an installed setting replaces them only where it is not empty, so a
    // blank folder or format never reaches the save.
    OutputPathSetting defaults;
    defaults.Reset();
    QString folder = defaults.strSnapshotOPath;
    QString format = QStringLiteral("JPG");
    if (const QProjectSetting* settings = QProjectSetting::installed()) {
        if (!settings->q_outputpath.strSnapshotOPath.isEmpty())
            folder = settings->q_outputpath.strSnapshotOPath;
        if (!settings->q_general.strSnapshotFormat.isEmpty())
            format = settings->q_general.strSnapshotFormat;
    }
    QDir().mkpath(folder);
    const QString path = QIAnyUtil::GetSnapshotPath(folder, QStringLiteral("ScreenCapture"), format);
    QString reason;
    // A null picture or an empty path skips the write and leaves reason empty; the choice of
    // message below relies on that.
    if (newImg.isNull() || path.isEmpty() ||
        !ZvSafeWrite::saveImage(newImg, path, format.toLatin1().constData(), 100, &reason)) {
        KXLog("Error: [History] image export to '%s' failed: %s", qPrintable(path), qPrintable(reason));
        // The folder is examined only when the writer gave no reason of its own, since that reason
        // is shown in preference.
        const QString problem = reason.isEmpty() ? ZvSafeFiles::outputFolderProblem(folder, 1024 * 1024) : QString();
        showExportFailed(newImg.isNull()      ? QCoreApplication::translate("QObject", "The picture is empty.")
                         : !reason.isEmpty()  ? reason + "\n" + QCoreApplication::translate("QObject", "File: %1").arg(path)
                         : !problem.isEmpty() ? QCoreApplication::translate("QObject", "The folder %1 cannot take it: %2")
                                                    .arg(folder, problem)
                                              : QCoreApplication::translate("QObject", "%1 could not be written.")
                                                    .arg(path.isEmpty() ? folder : path));
        return;
    }
    OnAddSnapshot(path);

    if (bDelOriginFile && m_pCurrentChunk) {
        QHistoryChunk* source = m_pCurrentChunk;
        source->SetIsPlay(false);
        // Both member pointers are cleared before the signal, so a slot that runs on
        // emitCancelSelect cannot reach the record that is about to go.
        m_pCurrentChunk = nullptr;
        if (m_pPlayerChunk == source)
            m_pPlayerChunk = nullptr;
        emit emitCancelSelect();
        // Read the path while the record still exists; the file itself is disposed of only after
        // the record has left the lists.
        const QString sourcePath = source->Value(QStringLiteral("FilePath")).toQString();
        // Previous and next must never step onto the freed record.
        m_audioList->removeAll(source);
        m_videoList->removeAll(source);
        m_allList->removeAll(source);
        removeRecords({source});
        disposeFile(QStringList{sourcePath}, 2);
    }
    m_historyModel.refresh();
    showViewByRows();
    keepCurrentRow();

    showExportSucceeded(path);
}
