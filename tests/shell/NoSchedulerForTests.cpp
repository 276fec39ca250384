#include "ShellTestScheduler.h"

#include "QZVTaskManagerBase.h"

namespace zvshelltest {

QList<QPair<QString, QString>>& schedulerMessages()
{
    static QList<QPair<QString, QString>> messages;
    return messages;
}

namespace {

// Installed before main(): a main widget made by any test of these programs
// would otherwise leave a scheduler running on the machine.
struct KeepSchedulerMessages
{
    KeepSchedulerMessages()
    {
        QZVTaskManagerBase::setDaemonNotifier([](const QString& path, const QString& message) {
            schedulerMessages().append({path, message});
            return true;
        });
    }
} keepSchedulerMessages;

} // namespace

} // namespace zvshelltest
