#pragma once

#include <QStringList>

// Temporary files that an earlier run was cut off before removing (a tag
// write's copy, a conversion's or a stop's unfinished output) are removed a
// moment after the program starts, by the recovery worker: only this user's,
// only those older than this process and held open by no running process.
namespace ZvStartCleanup {

// The folders looked in: the output folders of the installed settings.
QStringList folders();

} // namespace ZvStartCleanup
