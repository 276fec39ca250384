#pragma once

#include <QString>

// The reason shown with "Export failed!" and with a failed tag write, read from
// what is on disk when the engine gives none: a missing or unreadable source,
// an output folder that cannot take the file, a full disk.
namespace ZvFailureReasons {

// Why exporting `source` to `output` may have failed; never empty.
QString exportFailure(const QString& source, const QString& output);

// Why the tags of `path` could not be written; never empty.
QString tagWriteFailure(const QString& path);

} // namespace ZvFailureReasons
