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
// the file itself is renamed; otherwise it is copied and left in place. Only a
// regular file is copied.
bool keepBadCopy(const QString& path, bool move);

// The largest file of the store that is read, and the deepest its elements may nest:
// the parsers and the trees they build recurse once per level, so a file nested
// deeper would overflow the stack. The files written here nest a few levels.
constexpr qint64 kMaxXmlBytes = qint64(64) << 20;
constexpr int kMaxXmlDepth = 256;

enum class XmlRead { Ok, Missing, NotAFile, Unreadable, TooLarge, TooDeep };

// Reads a file of the store (settings, history, tasks, formats) whole, within the
// bounds above. Only a regular file is read: a FIFO, device, socket or folder is
// refused without being opened in a way that could block. Every refusal but Missing
// logs an "Error:" line; the caller keeps a ".bad" copy of a file past the bounds as
// of one that does not parse.
XmlRead readXmlFile(const QString& path, QByteArray& bytes);

// A descriptor open for reading on `path` when it is a regular file (links followed);
// -1 otherwise, without ever opening a FIFO, device or socket.
int openRegularFile(const QString& path);

// How deep the elements of an XML text nest, counted up to `limit` + 1 (comments,
// processing instructions, CDATA, the document type and quoted attribute values are
// passed over).
int xmlNestingDepth(const QByteArray& text, int limit = kMaxXmlDepth);

// Loads `path` into `doc`. False only when the file cannot be opened (or is not a
// regular file, see readXmlFile). A zero-byte file is an empty "ROOTITEM" document.
// A file that does not parse, or is past the bounds of readXmlFile, is logged
// ("[UI] Xml Path:", the parser's message and an "Error:" line) and read as an
// empty "ROOTITEM" document; unless it is a resource file or `readOnly` is set,
// its bytes move to "<path>.bad" and an empty file takes its place.
bool loadDom(const QString& path, QDomDocument& doc, bool readOnly = false);

// Writes the whole document (UTF-8, indent 4) by the one write road (ZvSafeWrite.h):
// a temporary file beside it and a rename, the old file kept whole on any failure.
// False, with an "Error:" log line and the user told (ZvSafeWrite::reportOwnFileFailure),
// when it cannot be written.
bool saveDom(const QString& path, const QDomDocument& doc);

// The same for a file of the store already in bytes.
bool saveBytes(const QString& path, const QByteArray& bytes);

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
