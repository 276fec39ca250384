#pragma once

#include <QString>

// The reason shown with "Export failed!" and with a failed tag write: the engine's own
// where it gave one, else read from what is on disk: a missing or unreadable source,
// an output folder that cannot take the file, a full disk.
namespace ZvFailureReasons {

// Why exporting `source` to `output` failed, given the engine's reason (empty when it
// gave none); never empty.
QString exportFailure(const QString& source, const QString& output, const QString& engineReason = QString());

// Why the tags of `path` could not be written, given the tag writer's reason (empty
// when it gave none); never empty.
QString tagWriteFailure(const QString& path, const QString& writerReason = QString());

} // namespace ZvFailureReasons
