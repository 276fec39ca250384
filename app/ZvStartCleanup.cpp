/*
 * Gathers the video, audio and snapshot output folders, without empty paths; with no installed
 * settings the list is empty.
 */
#include "ZvStartCleanup.h"

#include "QProjectSetting.h"

QStringList ZvStartCleanup::folders()
{
    QStringList list;
    if (const QProjectSetting* s = QProjectSetting::installed())
        list << s->q_outputpath.strVideoOPath << s->q_outputpath.strAudioOPath << s->q_outputpath.strSnapshotOPath;
    list.removeAll(QString());
    return list;
}
