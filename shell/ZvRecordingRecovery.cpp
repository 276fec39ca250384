#include "ZvRecordingRecovery.h"

#include "KXLogFile.h"
#include "QFormatAnalysisManager.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "ZvHistoryEntry.h"
#include "ZvSafeFiles.h"
#include "convertedInfo.h"
#include "kxcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {

const char* const kRecoveredCategory = "Recovered";

bool namedAsRecording(const QString& name)
{
    return name.startsWith(QLatin1String("REC_")) && name.contains('.');
}

// A Matroska/WebM file whose segment size is still the "unknown" mark its writer
// leaves until the end.
bool openMatroskaSegment(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4096);
    if (!head.startsWith(QByteArray("\x1A\x45\xDF\xA3", 4)))
        return false;
    const int at = head.indexOf(QByteArray("\x18\x53\x80\x67", 4));
    if (at < 0 || at + 5 > head.size())
        return false;
    const auto first = uchar(head[at + 4]);
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1))))
        ++length;
    if (length > 8 || at + 4 + length > head.size())
        return false;
    // All value bits set: the size was never written.
    quint64 value = first & (0xFF >> length);
    quint64 all = 0xFF >> length;
    for (int i = 1; i < length; ++i) {
        value = (value << 8) | uchar(head[at + 4 + i]);
        all = (all << 8) | 0xFF;
    }
    return value == all;
}

void probe(ZvCutOffRecording& r)
{
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    if (!info)
        return;
    if (KXCodec_InfoOpen(info, r.path.toUtf8().constData())) {
        r.durationUs = qint64(KXCodec_InfoGetDuration(info));
        r.video = KXCodec_InfoHasVideo(info) != 0;
        if (r.video) {
            r.width = KXCodec_InfoGetVideoWidth(info);
            r.height = KXCodec_InfoGetVideoHeight(info);
        }
    }
    KXCodec_InfoClose(info);
    KXCodec_InfoRelease(info);
}

} // namespace

QList<ZvCutOffRecording> zvRecoverCutOffRecordings(const QStringList& folders, const QSet<QString>& known,
                                                   const QDateTime& historyWritten, const QDateTime& before)
{
    QList<ZvCutOffRecording> found;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& file : files) {
            const QString path = QDir::cleanPath(file.absoluteFilePath());
            if (!namedAsRecording(file.fileName()) || known.contains(path) || seen.contains(path))
                continue;
            seen.insert(path);
            if (file.size() <= 0 || file.lastModified() >= before)
                continue;
            const int finish = KXCodec_RecorderFinishFile(QFile::encodeName(path).constData());
            const bool cutOff = finish != 2 || openMatroskaSegment(path)
                                || !historyWritten.isValid() || file.lastModified() > historyWritten;
            // 0: a fragmented file that could not be finished, or not an MP4/MOV at all.
            if (!cutOff)
                continue;
            ZvCutOffRecording r;
            r.path = path;
            r.finished = finish == 1;
            probe(r);
            if (r.durationUs <= 0) {
                KXLog("[UI] Error: a cut-off recording holds nothing playable: %s", path.toUtf8().constData());
                continue;
            }
            const QFileInfo after(path);
            r.size = after.size();
            QDateTime created = file.birthTime();
            if (!created.isValid())
                created = file.lastModified();
            r.created = created.toSecsSinceEpoch();
            KXLog("[UI] Recovered a cut-off recording%s: %s", r.finished ? " (finished)" : "",
                  path.toUtf8().constData());
            found << r;
        }
    }
    return found;
}

namespace {

void addToHistory(const QList<ZvCutOffRecording>& found, const QString& historyPath)
{
    if (found.isEmpty())
        return;
    QHistoryManager manager(nullptr);
    manager.ReadHistory(historyPath, true);
    for (const ZvCutOffRecording& r : found) {
        convertedInfo info;
        info.strConvertedPath = r.path;
        info.llDuration = r.durationUs;
        info.llFileSize = r.size;
        info.llCreateTime = r.created;
        info.nWidth = r.width;
        info.nHeight = r.height;
        info.bVideoFile = r.video;
        // Named as the recorder names its format ("matroska" for .mkv).
        info.strFormat = QFormatAnalysisManager().getFileFormatForName(QFileInfo(r.path).suffix().toLower());
        QHistoryChunk* entry = zvHistoryEntryOf(info, r.video ? "Video" : "Audio");
        entry->SetValue("Category", QNodeValue(QString(kRecoveredCategory)));
        manager.AddHistoryItem(entry, false);
    }
}

} // namespace

bool zvHoldsNothingPlayable(const QString& path)
{
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    if (!info)
        return false; // cannot tell: kept
    bool nothing = true;
    if (KXCodec_InfoOpen(info, QFile::encodeName(path).constData())) {
        if (KXCodecPacketHandle packet = KXCodec_InfoReadPacket(info)) {
            nothing = false;
            KXCodec_PacketRelease(packet);
        }
        KXCodec_InfoClose(info);
    }
    KXCodec_InfoRelease(info);
    return nothing;
}

void zvStartRecordingRecovery(QObject* context, const QStringList& folders, const QString& historyPath,
                              const QDateTime& started)
{
    const QDateTime before = QDateTime::currentDateTime();
    QSet<QString> known;
    QDateTime historyWritten;
    {
        QHistoryManager manager(nullptr);
        if (manager.ReadHistory(historyPath, false)) {
            for (int i = 0; i < manager.GetItemCount(); ++i) {
                if (QHistoryChunk* row = manager.GetItemAt(i))
                    known.insert(QDir::cleanPath(row->Value("FilePath").toQString()));
            }
        }
        if (QFileInfo::exists(historyPath))
            historyWritten = QFileInfo(historyPath).lastModified();
    }
    QPointer<QObject> target(context);
    QThread* worker = QThread::create([=] {
        ZvSafeFiles::removeLeftovers(started, zvHoldsNothingPlayable);
        const QList<ZvCutOffRecording> found = zvRecoverCutOffRecordings(folders, known, historyWritten, before);
        if (found.isEmpty() || !target)
            return;
        QMetaObject::invokeMethod(target.data(), [found, historyPath] { addToHistory(found, historyPath); },
                                  Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // A quit during a rewrite lets it end: the file is renamed only when whole.
    QPointer<QThread> running(worker);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [running] {
        if (running)
            running->wait();
    });
    worker->setObjectName("recovery");
    worker->start(QThread::LowPriority);
}
