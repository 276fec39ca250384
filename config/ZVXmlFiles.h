#pragma once

#include <QDomDocument>
#include <QString>

// Reading and writing of the small DOM-based XML files, shared by every class
// of the store so that a broken file is handled the same way everywhere.
namespace ZVXmlFiles {

// True for files under the application's resource folder, which are never
// written at run time.
bool isResourceFile(const QString& path);

// Keeps the bytes of a file that does not parse as "<path>.bad". With `move`
// the file itself is renamed; otherwise it is copied and left in place.
bool keepBadCopy(const QString& path, bool move);

// Loads `path` into `doc`. False only when the file cannot be opened. A
// zero-byte file is an empty "ROOTITEM" document. A file that does not parse
// is logged ("[UI] Xml Path:", the parser's message and an "Error:" line) and
// read as an empty "ROOTITEM" document; unless it is a resource file or
// `readOnly` is set, its bytes move to "<path>.bad" and an empty file takes
// its place.
bool loadDom(const QString& path, QDomDocument& doc, bool readOnly = false);

// Writes the whole document (UTF-8, indent 4) through a temporary file and a
// rename. False, with an "Error:" log line, when it cannot be written.
bool saveDom(const QString& path, const QDomDocument& doc);

// Flushes the folder of `path` to disk, so that a file renamed into it stays
// after a crash or a power cut.
bool syncFolderOf(const QString& path);

// Whether a file of the store may be written at `path`: a symbolic link on the way is
// followed only when it and what it leads to belong to the running user (a program
// run as root with a user's home must not replace a system file that a link there
// names). False with an "Error:" log line otherwise.
bool mayWrite(const QString& path);

// Creates a zero-byte file when none exists.
bool touch(const QString& path);

// An element or attribute name that the caller passes; logs and refuses a bad one.
bool checkName(const QString& name, const char* what);

} // namespace ZVXmlFiles
