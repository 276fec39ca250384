// Export of history items: the job parameters built from a record.
#include "QHistoryListWgtEx.h"
#include "ZvSafeWrite.h"

#include "ZvFailureReasons.h"

#include "CAVEncodeParam.h"
#include "HistoryDisplay.h"
#include "KXLogFile.h"
#include "MD5.h"
#include "QConvertProgressDlg.h"
#include "QConverterOperate.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QIAnyUtil.h"
#include "QFormatAnalysisManager.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QTableViewEx.h"
#include "QUiCommonInterface.h"
#include "QVedioEditSettingXml.h"
#include "QVideoEditingSettings.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZVConverterObject.h"
#include "ZVHelper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Turns a trimmed history entry into a converter job and, once the job ends well, into a new entry
// of the list. A request from OnExport or from the editing dialog reaches convertFile, which fills
// the job from the current record and starts the converter; the converter's queued signals then
// drive the progress dialog and end in convertedFinish. The source record, its path and the delete
// flag wait in members between start and end, and dropExportSource clears them together so that
// nothing carries over into the next job.
void QHistoryListWgtEx::getConvertParamConfig(ConvertConfig& paramConfig, QHistoryChunk* chunk)
{
    // Leaves paramConfig untouched, so pEncodeParam is only sure to be set when a record was
    // passed.
    if (!chunk)
        return;
    CAVEncodeParam encode;
    const QString format = chunk->Value(QStringLiteral("FormatType")).toQString();
    qDebug() << "------format:" << format;
    KXLog("[UI] %s", QStringLiteral("Format:%1").arg(format.toLower()).toUtf8().constData());
    // Entries hold the engine's container name ("matroska"), but recovered and
    // older ones a file suffix ("MKV"), which is not always a container name.
    if (!format.isEmpty())
        encode.setFormatName(QFormatAnalysisManager().getFileFormatForName(format.toLower()).toUtf8().constData());
    // The config holds a raw pointer that is replaced here, so it must arrive null or pointing to
    // an object made with new.
    delete paramConfig.pEncodeParam;
    paramConfig.pEncodeParam = new CAVEncodeParam(encode);

    const QString path = chunk->Value(QStringLiteral("FilePath")).toQString();
    const QString mediaType = chunk->Value(QStringLiteral("MediaType")).toQString();
    OutputPathSetting defaults;
    defaults.Reset();
    const OutputPathSetting* folders = &defaults;
    // The cast gives null when the settings are absent or of another class; the folders from
    // Reset() then stay in use. Both candidates outlive the pointer, which is not kept after this
    // call.
    if (auto* settings = dynamic_cast<QProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig()))
        folders = &settings->q_outputpath;
    // Anything that is neither "Video" nor "Image", an empty media type included, goes to the
    // audio folder.
    if (mediaType == QLatin1String("Video"))
        paramConfig.strOutputFolder = folders->strVideoOPath;
    else if (mediaType == QLatin1String("Image"))
        paramConfig.strOutputFolder = folders->strSnapshotOPath;
    else
        paramConfig.strOutputFolder = folders->strAudioOPath;
    paramConfig.strSourcePath = path;
    paramConfig.strSourceFileName = DisplayFormat::filePathFormat(path, DisplayFileName);
    // The last dot counts: "clip.final.mp4" gives "mp4", and a name without a dot gives an empty
    // suffix.
    const int dot = paramConfig.strSourceFileName.lastIndexOf(QLatin1Char('.'));
    paramConfig.strSourceSuffix = dot >= 0 ? paramConfig.strSourceFileName.mid(dot + 1) : QString();
}

// --- the trim export and its end -------------------------------------------------------------

namespace {

// Looks texts up in the "QObject" context, so their translations must be filed there and not under
// the class name.
QString historyExportTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// One factory shared by setEditDialogFactory and editItem. It is built on first use and starts
// empty, which editItem has to check for.
QHistoryListWgtEx::EditDialogFactory& historyEditDialogFactory()
{
    static QHistoryListWgtEx::EditDialogFactory factory;
    return factory;
}

// The thumbnail of a media file: <appdata>/Temp/<md5 of the path>.JPG, the
// file's cover or first picture within 60 x 45; an existing file is kept.
QString historyExportThumbnail(const QString& mediaPath)
{
    const QString folder = QZVProjectPath::getAppDataPath(QString(), QString()) + QStringLiteral("/Temp");
    const QByteArray utf8 = mediaPath.toUtf8();
    // The digest is taken over the UTF-8 bytes of the path, not over the file's content, so the
    // same path spelled the same way leads to the same thumbnail name.
    const std::string digest = MD5(std::string(utf8.constData(), size_t(utf8.size()))).hexdigest();
    const QString path = folder + QStringLiteral("/") + QString::fromStdString(digest) + QStringLiteral(".%1").arg("JPG");
    QDir().mkpath(folder);
    if (!QFile::exists(path)) {
        const QImage cover = ZVHelper::getCoverImage(mediaPath);
        // The aspect ratio is kept inside the box: 1920 x 1080 becomes 60 x 33. A failure is only
        // logged, and the path is returned either way.
        if (cover.isNull() || !ZvSafeWrite::saveImage(cover.scaled(60, 45, Qt::KeepAspectRatio, Qt::FastTransformation), path, "JPG"))
            KXLog("Error: [UI] no thumbnail for the export %s", mediaPath.toUtf8().constData());
    }
    return path;
}

// Seconds since 1970 of the file's birth, or of its last change where the
// file system keeps no birth time.
unsigned long long historyExportCreateTime(const QFileInfo& info)
{
    QDateTime when = info.birthTime();
    if (!when.isValid())
        when = info.lastModified();
    // 0 stands for a file that has neither time, such as one that does not exist.
    return when.isValid() ? (unsigned long long)(unsigned int)when.toSecsSinceEpoch() : 0ull;
}

}  // namespace

// The factory is held once for the whole process, so the last one set serves every list widget.
// Until one is set, editItem opens no dialog.
void QHistoryListWgtEx::setEditDialogFactory(EditDialogFactory factory)
{
    historyEditDialogFactory() = std::move(factory);
}

// An empty reason shows the general text alone and writes nothing to the log.
void QHistoryListWgtEx::showExportFailed(const QString& reason)
{
    if (!reason.isEmpty())
        KXLog("Error: [UI] export failed: %s", reason.toUtf8().constData());
    const QString text = reason.isEmpty() ? historyExportTr("Export failed!")
                                          : historyExportTr("Export failed!") + QStringLiteral("\n") + reason;
    QZVMessageBox::ShowMessage(parentWidget(), text,
                               QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                               QFlags<QZVMessageBox::ButtonStyle>(9));
}

void QHistoryListWgtEx::showExportSucceeded(const QString& path, bool partial)
{
    QZVMessageBox box(parentWidget());
    QIAnyUtil::SetDlgTopLevelForMac(&box);
    box.setMinimumSize(316, 146);
    box.setTitle(QStringLiteral("Zenvora Screen Recorder"));
    // A cut-off source gives a shorter file: the user is told, not left to find out.
    box.setMessage(partial ? historyExportTr("Export successfully! The source file is incomplete: only the part "
                                             "that could be read was exported.")
                           : historyExportTr("Export successfully!"));
    box.setMessageIcon(QZVMessageBox::SuccessIcon);
    box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    // The id given here is what exec() is compared with below, so the two numbers must change
    // together.
    box.addButton(historyExportTr("Open folder"), 214, false);
    box.addButton(historyExportTr("OK"), 1, true);
    if (box.exec() == 214)
        QUiCommonInterface::showFileInFolder(path.toStdString());
}

// Starts an export from the trim range stored with the current record. The delete flag is stored
// only when there is something to export, right before convertFile, which clears it again if it
// refuses the job.
void QHistoryListWgtEx::OnExport(bool bDelOriginFile)
{
    QVideoEditingSettings* settings = settingsOf(m_pCurrentChunk);
    if (!m_pCurrentChunk || !settings)
        return;
    VEEditConfig config;
    settings->getEditConfig(config);
    if (config.trimStartTime == 0 && config.trimEndTime == 0)
        return;  // an untouched range exports nothing
    m_bDelOriginFile = bDelOriginFile;
    convertFile(config);
}

void QHistoryListWgtEx::convertFile(VEEditConfig editConfig)
{
    // The dialog and the converter are made on first use and then kept, so each connection is made
    // once; connecting on every export would deliver each signal several times.
    if (!m_pProgressDlg) {
        m_pProgressDlg = new QConvertProgressDlg(nullptr);
        connect(m_pProgressDlg, &QConvertProgressDlg::emitCancel, this, &QHistoryListWgtEx::cancelConvert);
    }
    if (!m_pConverter) {
        m_pConverter = new ZVConverterObject(this);
        // Queued, because convertedStart blocks in exec(): a direct call would hold the converter
        // inside its own signal until the progress dialog closed.
        connect(m_pConverter, &ZVConverterObject::emitConvertedStart, this, &QHistoryListWgtEx::convertedStart,
                Qt::QueuedConnection);
        connect(m_pConverter, &ZVConverterObject::emitConvertedFinish, this, &QHistoryListWgtEx::convertedFinish,
                Qt::QueuedConnection);
        connect(m_pConverter, &ZVConverterObject::emitConvertProgress, this, &QHistoryListWgtEx::convertProgress,
                Qt::QueuedConnection);
    }
    if (!m_pCurrentChunk) {
        // No job starts, so convertedFinish will not come to clear the flag. Left set, it would
        // make a later export delete its source.
        m_bDelOriginFile = false;
        return;
    }
    // A range that ends at or before its start would wrap the length.
    if (editConfig.trimEndTime != 0 && editConfig.trimEndTime <= editConfig.trimStartTime) {
        KXLog("Error: [UI] export range %llu..%llu is empty", (unsigned long long)editConfig.trimStartTime,
              (unsigned long long)editConfig.trimEndTime);
        m_bDelOriginFile = false;
        showExportFailed(historyExportTr("The range to export is empty."));
        emit emitConvertFinish();
        return;
    }
    ConvertConfig config;
    // The record was checked above, which is what makes pEncodeParam valid for the lines that
    // follow.
    getConvertParamConfig(config, m_pCurrentChunk);
    config.editConfig = editConfig;
    // The range is written into the config, into the encoder's copy and into its time fields; all
    // of them must describe the same cut.
    config.pEncodeParam->editConfig = editConfig;
    config.pEncodeParam->nTimeRangeStart = editConfig.trimStartTime;
    // 5000 to 12000 gives a length of 7000. An end of 0 means no end was set and gives length 0,
    // where a subtraction would wrap.
    config.pEncodeParam->nTimeRangeLength =
        editConfig.trimEndTime == 0 ? 0 : editConfig.trimEndTime - editConfig.trimStartTime;
    // The job's end refers to this record, whatever is current by then.
    m_pExportSource = m_pCurrentChunk;
    // Kept as text of its own, because the file is deleted after its record has been removed.
    m_strExportSourcePath = config.strSourcePath;
    m_pConverter->setConvertParamConfig(config);
    // Last, since the converter's signals rely on the configuration and the members set above.
    m_pConverter->startToConverter();
}

void QHistoryListWgtEx::convertedStart()
{
    if (!m_pProgressDlg)
        return;
    m_pProgressDlg->setProgressValue(0);
    QIAnyUtil::MoveToCenterOfParentWidget(m_pProgressDlg, parentWidget());
    // Blocks in a nested event loop until the dialog closes; the queued progress and finish slots
    // run from that loop, and convertedFinish does the closing.
    m_pProgressDlg->exec();
}

void QHistoryListWgtEx::convertProgress(uint pro)
{
    if (m_pProgressDlg)
        m_pProgressDlg->setProgressValue(float(pro));
}

// Only passes the request on. convertedFinish tells a cancelled job from a failed one by
// wasCancelled().
void QHistoryListWgtEx::cancelConvert()
{
    if (m_pConverter)
        m_pConverter->onCancelConvert();
}

// Selects the current record again after the rows were rebuilt. It searches by record because a
// row number may belong to another item by then; if the record is not shown, the selection is left
// alone.
void QHistoryListWgtEx::keepCurrentRow()
{
    if (!m_pCurrentChunk)
        return;
    for (int row = 0; row < m_pSortModel->rowCount(); ++row) {
        const QModelIndex index = m_pSortModel->index(row, 0);
        if (recordOfProxyIndex(index) == m_pCurrentChunk) {
            m_historyView->setCurrentIndex(index);
            return;
        }
    }
}

// Forgets the pending job and nothing more: neither the record nor the file is touched.
void QHistoryListWgtEx::dropExportSource()
{
    m_pExportSource = nullptr;
    m_strExportSourcePath.clear();
    m_bDelOriginFile = false;
}

void QHistoryListWgtEx::convertedFinish(bool seccess)
{
    // Closed first, so that the result message does not come up behind a modal progress dialog.
    if (m_pProgressDlg)
        m_pProgressDlg->close();
    // The sender is the job that ended. On a plain call there is none and the member is used; if
    // that is null too, the empty config has no output path and the failure branch is taken.
    auto* job = qobject_cast<ZVConverterObject*>(sender());
    if (!job)
        job = m_pConverter;
    const ConvertConfig config = job ? job->getConvertParamConfig() : ConvertConfig();
    const QString output = config.strOutputPath;
    const QFileInfo outputInfo(output);
    // The source may have gone while the job ran; it is only used while listed.
    QHistoryChunk* source = nullptr;
    if (m_pExportSource) {
        const auto* rows = m_pHistoryManager->GetHistoryDatas();
        // Compares addresses only, so a record that was freed meanwhile is never read.
        if (std::find(rows->begin(), rows->end(), static_cast<IBaseChunk*>(m_pExportSource)) != rows->end())
            source = m_pExportSource;
    }

    // Only a finished job with a non-empty file counts: a stopped engine job
    // leaves a partial file behind.
    const bool written = seccess && !output.isEmpty() && outputInfo.exists() && outputInfo.size() > 0;
    if (!written) {
        if (seccess)
            KXLog("Error: [UI] the export reported success without a file: %s", output.toUtf8().constData());
        const QString engineReason = job ? job->failureReason() : QString();
        // Three cases: success claimed but no usable file, a cancel by the user, and a real
        // failure, whose text is built from both paths and the engine's reason.
        const QString reason = seccess                      ? historyExportTr("The export ended without writing %1").arg(output)
                               : job && job->wasCancelled() ? historyExportTr("The export was cancelled.")
                                                            : ZvFailureReasons::exportFailure(config.strSourcePath, output, engineReason);
        dropExportSource();
        showExportFailed(reason);
        emit emitConvertFinish();
        return;
    }
    // The new record is made from the source's values, so without a source none is added; the
    // written file stays on disk.
    if (!source) {
        dropExportSource();
        emit emitConvertFinish();
        return;
    }

    const QString mediaType = source->Value(QStringLiteral("MediaType")).toQString();
    // Audio keeps the cover of its source, while other types get a picture taken from the new
    // file. Both values are read now because the source may be removed below.
    const QString cover = mediaType == QLatin1String("Audio") ? source->Value(QStringLiteral("CoverPath")).toQString()
                                                              : historyExportThumbnail(output);
    auto* record = new QHistoryChunkEx();
    // Assigns the base part only, which carries over title, size and format; the fields that
    // differ for the new file are overwritten next.
    static_cast<QHistoryChunk&>(*record) = *source;
    record->SetValue(QStringLiteral("FilePath"), QNodeValue(output));
    record->SetValue(QStringLiteral("Duration"), QNodeValue((unsigned long long)ZVHelper::GetFileDuration(output)));
    record->SetValue(QStringLiteral("FileSize"), QNodeValue((unsigned long long)outputInfo.size()));
    record->SetValue(QStringLiteral("CreateTime"), QNodeValue(historyExportCreateTime(outputInfo)));
    record->SetValue(QStringLiteral("CoverPath"), QNodeValue(cover));
    record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(true));
    // Gives the new record a settings object of its own instead of sharing the source's.
    record->setData(new QVideoEditingSettings());

    // The source must not be used after this block. Its references are released before the record
    // is removed, and the file goes last.
    if (m_bDelOriginFile) {
        const QString sourcePath = m_strExportSourcePath;
        releaseChunk(source);
        removeRecords({source});
        disposeFile(QStringList{sourcePath}, 2);
    }
    // Not earlier, since the block above still needs the flag and the path.
    dropExportSource();

    m_pHistoryManager->AddHistoryItem(record, false);
    m_allList->append(record);
    if (mediaType == QLatin1String("Video"))
        m_videoList->append(record);
    else if (mediaType == QLatin1String("Audio"))
        m_audioList->append(record);
    // The lists must hold the record before the model is refreshed, and the row can only be found
    // again once the view is rebuilt.
    m_historyModel.refresh();
    showViewByRows();
    keepCurrentRow();

    // Waits for the user, so emitConvertFinish goes out after the message is closed.
    showExportSucceeded(output, job && job->wasPartial());
    emit emitConvertFinish();
}

// Opens the editing dialog for a row. The player is paused and its timer stopped meanwhile, so
// each way out after that point has to start the timer again.
void QHistoryListWgtEx::editItem(QModelIndex index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    emit emitStartPlayerTimer(false);
    emit emitPausePlayer();
    QHistoryChunk* record = recordOfProxyIndex(index);
    // The old mark is cleared before the new one is set; in the other order, editing the record
    // that is already current would leave it unmarked.
    if (m_pCurrentChunk)
        m_pCurrentChunk->SetIsPlay(false);
    if (record)
        record->SetIsPlay(true);
    // Must be set before the dialog runs, because convertFile exports whatever record is current.
    m_pCurrentChunk = record;

    QVedioEditSettingXml::setCaptrueImaPath(QConverterOperate::getScreenshotsPath());
    const EditDialogFactory& factory = historyEditDialogFactory();
    // The factory is only asked when there is a record, so past the check below the record is
    // known to exist.
    QDialog* dlg = factory && record ? factory(this) : nullptr;
    if (!dlg) {
        KXLog("[UI] no editing dialog for the edit route");
        emit emitStartPlayerTimer(true);
        return;
    }
    QIAnyUtil::SetDlgTopLevelForMac(dlg);
    // The dialog is known here only as a QDialog, so its methods are called by name. They must be
    // slots or invokable with exactly these argument types; a mismatch shows up only at run time.
    QMetaObject::invokeMethod(dlg, "setHiddenTag", Qt::DirectConnection, Q_ARG(int, 2));
    if (parentWidget())
        dlg->setWindowFlags(parentWidget()->windowFlags());
    QMetaObject::invokeMethod(dlg, "setVideoFile", Qt::DirectConnection,
                              Q_ARG(QString, record->Value(QStringLiteral("FilePath")).toQString()),
                              Q_ARG(uint, 0u), Q_ARG(uint, 0u));
    // Connected by text for the same reason: the signal names and types must match the dialog's
    // declarations letter for letter.
    connect(dlg, SIGNAL(emitConvertFile(VEEditConfig)), this, SLOT(convertFile(VEEditConfig)));
    connect(dlg, SIGNAL(emitAudioTagChange(VEAudioTagInfo, QString)), this,
            SLOT(audioTagChange(VEAudioTagInfo, QString)));
    connect(dlg, SIGNAL(emitMediaCoverImage(QImage)), this, SLOT(dlgMediaCoverImage(QImage)));
    dlg->exec();
    emit emitStartPlayerTimer(true);
    // The factory hands the dialog over, and it is destroyed here once exec() has returned.
    delete dlg;
}
