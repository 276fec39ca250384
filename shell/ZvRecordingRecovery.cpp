#include "ZvRecordingRecovery.h"

#include "KXLogFile.h"
#include "KXMadeFiles.h"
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

void probe(ZvCutOffRecording& r)
{
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    if (!info)
        return;
    if (KXCodec_InfoOpen(info, QFile::encodeName(r.path).constData())) {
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

timespec timeOf(const QDateTime& t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    return timespec{time_t(ms / 1000), long(ms % 1000) * 1000000L};
}

} // namespace

QList<ZvCutOffRecording> zvRecoverCutOffRecordings(const QSet<QString>& known, const QDateTime& before)
{
    QList<ZvCutOffRecording> found;
    for (const kxmade::LeftRecording& left : kxmade::leftRecordings(timeOf(before))) {
        const QString path = QDir::cleanPath(QFile::decodeName(left.path.c_str()));
        const QByteArray path8 = path.toUtf8();
        // Still the file its record names, right before it is touched.
        if (!kxmade::stillLeft(left))
            continue;
        const QFileInfo file(path);
        const int finish = KXCodec_RecorderFinishFile(left.path.c_str());
        if (finish == 0) {
            // Left as it was (no room for the copy, no descriptor left): finished next time.
            KXLog("[UI] Error: a recording a killed run left could not be finished now; it is kept as it is and "
                  "finished at the next start: %s",
                  path8.constData());
            continue;
        }
        ZvCutOffRecording r;
        r.path = path;
        r.finished = finish == 1;
        probe(r);
        if (r.durationUs <= 0) {
            // Not taken for empty: it may be damaged, unreadable to this user or opened at a
            // bad moment (no descriptors left, an I/O error). Looked at again next time.
            KXLog("[UI] Error: a recording a killed run left cannot be read now; it is kept as it is and looked at "
                  "again at the next start: %s",
                  path8.constData());
            if (r.finished) {
                // Rewritten under a new inode: recorded again as ours.
                kxmade::forget(left.key);
                kxmade::note(left.path, kxmade::Kind::Recording);
            }
            continue;
        }
        kxmade::forget(left.key); // it plays: the user's recording from now on
        if (known.contains(path))
            continue; // listed already
        r.size = QFileInfo(path).size();
        QDateTime created = file.birthTime();
        if (!created.isValid())
            created = file.lastModified();
        r.created = created.toSecsSinceEpoch();
        KXLog("[UI] Recovered a cut-off recording%s: %s", r.finished ? " (finished)" : "", path8.constData());
        found << r;
    }
    return found;
}

namespace {

// The format names of the suffixes that do not name their format themselves.
QString formatOfSuffix(const QString& suffix)
{
    if (suffix == QLatin1String("wmv") || suffix == QLatin1String("wma"))
        return QStringLiteral("asf");
    if (suffix == QLatin1String("mpg"))
        return QStringLiteral("mpeg1");
    if (suffix == QLatin1String("ogv"))
        return QStringLiteral("ogg");
    return suffix;
}

} // namespace

void zvListRecovered(const QList<ZvCutOffRecording>& found, const QString& historyPath)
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
        // Named as the recorder names its format ("matroska" for .mkv, "asf" for .wmv).
        info.strFormat = QFormatAnalysisManager().getFileFormatForName(formatOfSuffix(QFileInfo(r.path).suffix().toLower()));
        QHistoryChunk* entry = zvHistoryEntryOf(info, r.video ? "Video" : "Audio");
        entry->SetValue("Category", QNodeValue(QString(kRecoveredCategory)));
        manager.AddHistoryItem(entry, false);
    }
}

QSet<QString> zvListedPaths(const QString& historyPath)
{
    QSet<QString> known;
    QHistoryManager manager(nullptr);
    if (manager.ReadHistory(historyPath, false)) {
        for (int i = 0; i < manager.GetItemCount(); ++i) {
            if (QHistoryChunk* row = manager.GetItemAt(i))
                known.insert(QDir::cleanPath(row->Value("FilePath").toQString()));
        }
    }
    return known;
}

void zvStartRecordingRecovery(QObject* context, const QString& historyPath, const QDateTime& started)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QSet<QString> known = zvListedPaths(historyPath);
    QPointer<QObject> target(context);
    QThread* worker = QThread::create([=] {
        ZvSafeFiles::removeLeftovers(started);
        const QList<ZvCutOffRecording> found = zvRecoverCutOffRecordings(known, before);
        if (found.isEmpty() || !target)
            return;
        QMetaObject::invokeMethod(target.data(), [found, historyPath] { zvListRecovered(found, historyPath); },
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
