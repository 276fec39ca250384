#include "ShellTestScheduler.h"

#include "QZVTaskManagerBase.h"

#include <QMutex>

namespace zvshelltest {

namespace {

QMutex& messagesLock()
{
    static QMutex lock;
    return lock;
}

QList<QPair<QString, QString>>& messages()
{
    static QList<QPair<QString, QString>> list;
    return list;
}

} // namespace

QList<QPair<QString, QString>> schedulerMessages()
{
    QMutexLocker lock(&messagesLock());
    return messages();
}

void clearSchedulerMessages()
{
    QMutexLocker lock(&messagesLock());
    messages().clear();
}

namespace {

// Installed before main(): a main widget made by any test of these programs
// would otherwise leave a scheduler running on the machine.
struct KeepSchedulerMessages
{
    KeepSchedulerMessages()
    {
        QZVTaskManagerBase::setDaemonNotifier([](const QString& path, const QString& message) {
            QMutexLocker lock(&messagesLock());
            messages().append({path, message});
            return true;
        });
    }
} keepSchedulerMessages;

} // namespace

} // namespace zvshelltest
