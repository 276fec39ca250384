#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Folders and files that no other local user can plant, read or redirect, and
// the checks a folder must pass before recordings are written into it.
namespace ZvSafeFiles {

// A real folder (not a link) of the effective user's that no one else may enter.
bool folderIsPrivate(const QString& path);

// This user's private folder under the temporary folder ($TMPDIR or /tmp):
// "<tmp>/zenvora-<uid>", made 0700 and checked to be this user's. When someone
// else holds that name (a folder of theirs, a link, one opened up), a folder made
// by mkdtemp ("<tmp>/zenvora-<uid>-XXXXXX") takes its place; its name is kept in
// this user's cache folder so every start of the same user finds the same one.
// "" when none can be made.
QString privateTempFolder();

// Why recordings cannot be written into `path`; "" when they can. The folder
// must exist or be creatable, take a new file, and have `minFreeBytes` free.
// Nothing is left in it.
QString outputFolderProblem(const QString& path, qint64 minFreeBytes);

// The bytes an ordinary user may still write on the file system of `path`;
// -1 when that cannot be told.
qint64 freeBytes(const QString& path);

// Creates `path` as a new empty file that holds the name for an output still
// to be written (the writer's finished file replaces it), recorded as made by
// us (see KXMadeFiles.h) so that one left by a killed run is removed at the
// next start. False when the name exists or cannot be made.
bool reserveOutputName(const QString& path);

// Removes what earlier runs of the program and its tools recorded as made and
// left behind (see kxmade::sweep): temporary files and folders, empty name
// reservations, and recordings a kill cut off before anything past their header
// reached them. Only files as they were made, of this user's, last changed
// before `before`, whose maker has ended and that no process holds open; no
// file is ever taken for its name. Returns the paths removed.
QStringList removeLeftovers(const QDateTime& before);

// When this process started (from /proc), or now when that cannot be read.
QDateTime processStartTime();

} // namespace ZvSafeFiles
