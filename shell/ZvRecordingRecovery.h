#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class QObject;

// Recordings a killed run left behind: finished as a stop finishes them, and listed in History.
struct ZvCutOffRecording
{
    QString path;
    qint64 durationUs = 0;
    qint64 size = 0;
    qint64 created = 0; // seconds since 1970-01-01
    int width = 0;
    int height = 0;
    bool video = false;
    bool finished = false; // rewritten: fragments with the index in front, or with its length stated
};

// The recordings that runs of the program and its tools recorded as made and a kill cut off
// with more than their header in them (see kxmade::leftRecordings), last written before
// `before`: no file is ever taken for its name. Each is finished where it needs it (in a
// copy renamed over it only when whole) and probed; one that plays is returned and its
// record dropped, the user's from then on, unless History lists it already (`known`). One
// that cannot be opened now, for whatever reason, stays as it is and keeps its record, so
// that the next start looks at it again: nothing that holds data is ever removed here.
// Runs off the GUI thread.
QList<ZvCutOffRecording> zvRecoverCutOffRecordings(const QSet<QString>& known, const QDateTime& before);

// The files the History file `historyPath` lists.
QSet<QString> zvListedPaths(const QString& historyPath);

// Adds the recordings to the History file `historyPath`, each marked as recovered
// (category "Recovered").
void zvListRecovered(const QList<ZvCutOffRecording>& found, const QString& historyPath);

// The start-up pass: on a worker thread, removes what earlier runs recorded as made and left
// behind (see ZvSafeFiles::removeLeftovers; `started`: this process's start), then recovers
// the cut-off recordings and lists them in the History file `historyPath` on `context`'s thread.
void zvStartRecordingRecovery(QObject* context, const QString& historyPath, const QDateTime& started);
