#pragma once

#include <QString>

namespace zvapp {
// A stable identifier of this computer for this application: a keyed hash of
// the machine id in `machineIdFile`, or, without a readable one, a random
// UUID made once and kept in `storeFile`. Never the raw machine id. Empty
// only when neither can be had.
QString deviceId(const QString& machineIdFile, const QString& storeFile);
} // namespace zvapp
