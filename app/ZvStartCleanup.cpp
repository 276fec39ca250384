#include "ZvStartCleanup.h"

#include "QProjectSetting.h"
#include "ZvSafeFiles.h"

#include <QCoreApplication>
#include <QTimer>

QStringList ZvStartCleanup::folders()
{
    QStringList list;
    if (const QProjectSetting* s = QProjectSetting::installed())
        list << s->q_outputpath.strVideoOPath << s->q_outputpath.strAudioOPath << s->q_outputpath.strSnapshotOPath;
    list.removeAll(QString());
    return list;
}

void ZvStartCleanup::schedule()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QDateTime started = ZvSafeFiles::processStartTime();
    // Not in the way of the first paint.
    QTimer::singleShot(2000, app, [started] { ZvSafeFiles::removeStaleTemporaries(folders(), started); });
}
