// The shell's test programs never start the real scheduler program: every
// registration and change message is kept here instead (NoSchedulerForTests.cpp).
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zvshelltest {

// (scheduler path, message) in the order they were sent. The registration at
// start is sent from a worker thread, so the list is read and cleared whole.
QList<QPair<QString, QString>> schedulerMessages();
void clearSchedulerMessages();

} // namespace zvshelltest
