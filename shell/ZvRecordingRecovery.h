#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QObject;

// Recordings a killed run left behind in the output folders: found, finished as a stop
// finishes them, and listed in History.
struct ZvCutOffRecording
{
    QString path;
    qint64 durationUs = 0;
    qint64 size = 0;
    qint64 created = 0; // seconds since 1970-01-01
    int width = 0;
    int height = 0;
    bool video = false;
    bool finished = false; // a fragmented file rewritten with its index in front
};

// Files named as recordings are named ("REC_…") in `folders` that `known` does not list
// and that were cut off: fragmented MP4/MOV, a Matroska/WebM whose segment was never
// closed, or any other written after `historyWritten` (the History file's last change;
// invalid when there is none). Only files last written before `before` are taken (not a
// recording that runs now). Fragmented ones are finished; one that cannot be keeps its
// playable original. Runs off the GUI thread.
QList<ZvCutOffRecording> zvRecoverCutOffRecordings(const QStringList& folders, const QSet<QString>& known,
                                                   const QDateTime& historyWritten, const QDateTime& before);

// Whether the recording at `path` holds nothing playable: the engine cannot open it,
// or it holds not one packet (what a kill leaves before the first data reaches the file).
bool zvHoldsNothingPlayable(const QString& path);

// Looks for cut-off recordings on a worker thread and adds what it finds to the History
// file `historyPath` on `context`'s thread, each marked as recovered (category "Recovered").
// Before that, the same worker removes what an earlier run recorded as made and left
// behind (see ZvSafeFiles::removeLeftovers; `started`: this process's start), and its
// recordings that hold nothing playable.
void zvStartRecordingRecovery(QObject* context, const QStringList& folders, const QString& historyPath,
                              const QDateTime& started);
