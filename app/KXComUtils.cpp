/*
 * Helpers for the rest of the program: they read bundle property lists and version numbers, build
 * paths in the user's standard folders, copy, move, delete and trash files, and convert text and
 * sizes. Most stand alone and report failure by false or an empty value. The one shared state is
 * the cached system version, kept behind a mutex. File operations that need higher rights take a
 * KXAuthorization, which AuthorizationExecute grants for the length of one callback.
 */
#include "KXComUtils.h"

#include "ZvSafeFiles.h"
#include "ZvSafeWrite.h"

#include "QProjectConfig.h"
#include "ZvPlist.h"
#include "ZvPrivileged.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

const char* const KXComUtils::kRm = "/bin/rm";
const char* const KXComUtils::kMv = "/bin/mv";
const char* const KXComUtils::kCp = "/bin/cp";
const char* const KXComUtils::kChown = "/bin/chown";

// Proof that the privilege request succeeded. It starts out refused, and AuthorizationExecute
// keeps the granted one on its stack, so a callback must not store the pointer.
struct KXAuthorization
{
    bool granted = false;
};

namespace {

// A static inside the function is built on first use, so the lock and the cache also work when
// called from another file's static initialiser.
std::mutex& versionLock()
{
    static std::mutex m;
    return m;
}

KXComUtils::Version& versionCache()
{
    static KXComUtils::Version v;
    return v;
}

// The first file that opens decides, even when it has no VERSION_ID; the second is a fallback for
// a missing one. VERSION_ID="22.04" loses its quotes and gives 22, 4, 0. Without such a line the
// version stays at its defaults.
KXComUtils::Version readOsVersion()
{
    KXComUtils::Version v;
    for (const char* p : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.read(64 * 1024).split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.startsWith("VERSION_ID="))
                continue;
            QByteArray value = line.mid(11);
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')))
                value = value.mid(1, value.size() - 2);
            int a = 0, b = 0, c = 0;
            KXComUtils::parseVersion(QString::fromLatin1(value), &a, &b, &c);
            v.major = a;
            v.minor = b;
            v.patch = c;
        }
        break;
    }
    return v;
}

// The leading decimal digits of a text, 0 when it has none.
int leadingNumber(const QString& s)
{
    int n = 0, i = 0;
    // Nine digits at most, as 999999999 still fits an int and a tenth digit could overflow it.
    // "04rc2" gives 4.
    while (i < s.size() && s[i].isDigit() && i < 9)
        n = n * 10 + s[i++].digitValue();
    return n;
}

bool isAbsolute(const QString& p) { return !p.isEmpty() && QDir::isAbsolutePath(p); }

// Copies a file, link or folder tree to a path that must be free; nothing is merged or
// overwritten. The first failure ends the copy, and what was copied until then stays in place.
bool copyRecursively(const QString& from, const QString& to)
{
    QFileInfo fi(from);
    // Links are tested first because isDir() follows them: a link to a folder would otherwise be
    // copied as a whole tree.
    if (fi.isSymLink())
        return QFile::link(fi.symLinkTarget(), to);
    if (!fi.isDir())
        return !QFileInfo::exists(to) && ZvSafeWrite::copyFile(from, to);
    if (QFileInfo::exists(to) || !QDir().mkpath(to))
        return false;
    for (const QFileInfo& c :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!copyRecursively(c.filePath(), to + "/" + c.fileName()))
            return false;
    return true;
}

// The display name wins over the bundle name; the project configuration is asked only when the
// property list has neither.
QString appName()
{
    const QVariantMap info = KXComUtils::bundleInfo(KXComUtils::mainBundlePath());
    QString name = info.value("CFBundleDisplayName").toString();
    if (name.isEmpty())
        name = info.value("CFBundleName").toString();
    if (name.isEmpty())
        name = QProjectConfig::getProjectConfig()->projectName();
    return name;
}

// The folder itself once it exists, or an empty string when it cannot be made. A folder that is
// already there counts as success.
QString ensured(const QString& folder)
{
    return QDir().mkpath(folder) ? folder : QString();
}

} // namespace

bool KXComUtils::checkIsExistsDir(const QString& path)
{
    return !path.isNull() && QFileInfo(path).isDir();
}

QVariantMap KXComUtils::bundleInfo(const QString& bundlePath)
{
    QVariantMap d;
    if (bundlePath.isEmpty())
        return d;
    // Tries the nested layout before the flat one. A first file that exists but cannot be read
    // does not end the search.
    for (const QString& name : {QString("/Contents/Info.plist"), QString("/Info.plist")})
        if (QFileInfo::exists(bundlePath + name) && ZvPlist::read(bundlePath + name, &d))
            return d;
    // A fresh map, so nothing a failed read may have left in d reaches the caller.
    return QVariantMap();
}

QString KXComUtils::mainBundlePath()
{
    QString p = QZVProjectPath::getApplicationDirPath();
    // The length test keeps a lone "/" from being cut to an empty path.
    while (p.endsWith('/') && p.size() > 1)
        p.chop(1);
    return p;
}

// Writes only the parts the text has, so callers must set their variables first: "10.15" leaves
// bugfix as it was, and an empty text changes nothing. A part that does not start with a digit
// becomes 0. Null pointers are skipped.
void KXComUtils::parseVersion(const QString& version, int* major, int* minor, int* bugfix)
{
    if (version.isEmpty())
        return;
    const QStringList parts = version.split('.');
    int* out[3] = {major, minor, bugfix};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        if (out[i])
            *out[i] = leadingNumber(parts[i]);
}

void KXComUtils::applicationVersion(const QString& bundlePath, int* major, int* minor, int* bugfix)
{
    parseVersion(bundleInfo(bundlePath).value("CFBundleVersion").toString(), major, minor, bugfix);
}

KXComUtils::Version KXComUtils::osVerison()
{
    std::lock_guard<std::mutex> g(versionLock());
    // A major number of 0 means not read yet, so a system without a usable version is read again
    // on each call. The lock is held during the read, and callers get a copy.
    if (versionCache().major == 0)
        versionCache() = readOsVersion();
    return versionCache();
}

int KXComUtils::systemVersionMajor() { return int(osVerison().major); }
int KXComUtils::systemVersionMinor() { return int(osVerison().minor); }
int KXComUtils::systemVersionBugfix() { return int(osVerison().patch); }

quint64 KXComUtils::systemVersionUInt64()
{
    const Version v = osVerison();
    // Each part gets 16 bits from the top down, and the lowest 16 stay 0. 22.4.1 gives
    // 0x0016000400010000, so plain integer comparison orders versions. The masks stop a large part
    // from spilling into its neighbour.
    return (quint64(v.major & 0xffff) << 48) | (quint64(v.minor & 0xffff) << 32) | (quint64(v.patch & 0xffff) << 16);
}

bool KXComUtils::isLessThanSystemVersion(int major, int minor, int bugfix)
{
    // True when the running system is older than the given version.
    const Version v = osVerison();
    // A lower part counts only when the parts above it are equal: a running 22.4.0 against 22.10.0
    // gives true, because 4 is less than 10.
    if (v.major != major)
        return v.major < major;
    if (v.minor != minor)
        return v.minor < minor;
    return v.patch < bugfix;
}

QString KXComUtils::appShortVersion()
{
    return bundleInfo(mainBundlePath()).value("CFBundleShortVersionString").toString();
}

QString KXComUtils::appCopyright()
{
    return bundleInfo(mainBundlePath()).value("NSHumanReadableCopyright").toString();
}

double KXComUtils::versionFloat(const QString& version)
{
    if (version.isEmpty())
        return 0;
    QStringList parts = version.split('.');
    const QString first = parts.takeFirst();
    // Only the first dot is kept: "2.10.3" becomes "2.103" and so 2.103. Text that is not a number
    // gives 0.
    return QString("%1.%2").arg(first, parts.join(QString())).toDouble();
}

double KXComUtils::appVersionFloat()
{
    return versionFloat(bundleInfo(mainBundlePath()).value("CFBundleVersion").toString());
}

int KXComUtils::statusBarHeight() { return osVerison().major >= 7 ? 20 : 0; }

QString KXComUtils::bundleDisplayName()
{
    return bundleInfo(mainBundlePath()).value("CFBundleDisplayName").toString();
}

QString KXComUtils::applicationVersionString(const QString& bundlePath)
{
    // A bundle version of "5.1" with a build of "9B" in version.plist gives "5.1 (9B)"; without
    // that build it is just "5.1".
    QString v = bundleInfo(bundlePath).value("CFBundleVersion").toString();
    QVariantMap extra;
    const QString versionPlist = bundlePath + "/Contents/version.plist";
    if (QFileInfo::exists(versionPlist) && ZvPlist::read(versionPlist, &extra) &&
        extra.contains("ProductBuildVersion"))
        v += QString(" (%1)").arg(extra.value("ProductBuildVersion").toString());
    return v;
}

QString KXComUtils::userDocumentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString KXComUtils::userSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString KXComUtils::userTrashDirectory() { return userSupportDirectory() + "/Trash/files"; }

QString KXComUtils::userCachesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString KXComUtils::userMoviesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString KXComUtils::userLibraryDirectory() { return QDir::homePath() + "/.local"; }

QString KXComUtils::filePathForDocumentDirectory(const QString& name) { return userDocumentsDirectory() + "/" + name; }
QString KXComUtils::filePathForCachesDirectory(const QString& name) { return userCachesDirectory() + "/" + name; }
QString KXComUtils::filePathForMoviesDirectory(const QString& name) { return userMoviesDirectory() + "/" + name; }
QString KXComUtils::filePathForSupportDirectory(const QString& name) { return userSupportDirectory() + "/" + name; }
QString KXComUtils::filePathForTempDirectory(const QString& name)
{
    const QString folder = ZvSafeFiles::privateTempFolder();
    // With no temporary folder the result is empty; joining anyway would give "/name", a path in
    // the file system root.
    return folder.isEmpty() ? QString() : folder + "/" + name;
}

QString KXComUtils::currentAppSupportDirectory() { return ensured(filePathForSupportDirectory(appName())); }
QString KXComUtils::currentAppCachesDirectory() { return ensured(filePathForCachesDirectory(appName())); }

bool KXComUtils::checkIsExistsFile(const QString& path)
{
    // exists() follows links and is false for a dangling one, so links are asked for separately.
    // Such a link can then be deleted, and its name counts as taken.
    return !path.isNull() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

bool KXComUtils::isWritableFileAtPath(const QString& path) { return !path.isNull() && QFileInfo(path).isWritable(); }
bool KXComUtils::isReadableFileAtPath(const QString& path) { return !path.isNull() && QFileInfo(path).isReadable(); }

// A negative permissions value leaves the file's mode alone. Other values are Qt permission flags,
// not an octal mode: rw-r--r-- is 0x6644. The result covers the content only.
bool KXComUtils::creatFile(const QString& path, const QByteArray& content, int permissions)
{
    if (path.isNull())
        return false;
    ZvSafeFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return false;
    if (permissions >= 0)
        QFile::setPermissions(path, QFileDevice::Permissions(permissions));
    return true;
}

bool KXComUtils::createDirectoryAtPath(const QString& path) { return !path.isNull() && QDir().mkpath(path); }

bool KXComUtils::moveItemAtPath(const QString& from, const QString& to)
{
    // The destination must be free, with a dangling link counting as taken.
    if (from.isEmpty() || to.isEmpty() || checkIsExistsFile(to))
        return false;
    if (QDir().rename(from, to))
        return true;
    // Another file system: copy, then remove the source.
    if (!copyRecursively(from, to))
        return false;
    return QFileInfo(from).isDir() ? QDir(from).removeRecursively() : QFile::remove(from);
}

bool KXComUtils::copyItemAtPath(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty() || !checkIsExistsFile(from) || checkIsExistsFile(to))
        return false;
    return copyRecursively(from, to);
}

// Copies before deleting, so a failed copy leaves the original untouched. The new name must be
// free in the same folder, which also means that giving the current name fails.
bool KXComUtils::renameFile(const QString& path, const QString& newName)
{
    if (!checkIsExistsFile(path) || newName.isEmpty())
        return false;
    const QString target = QFileInfo(path).absolutePath() + "/" + newName;
    if (!copyItemAtPath(path, target))
        return false;
    deleteFile(path);
    return true;
}

bool KXComUtils::deleteFile(const QString& path)
{
    if (!checkIsExistsFile(path))
        return false;
    QFileInfo fi(path);
    // A link to a folder is removed as a link; the folder it points to keeps its contents.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool KXComUtils::deleteDocumentFile(const QString& name) { return deleteFile(filePathForDocumentDirectory(name)); }

bool KXComUtils::moveToTrash(const QString& path)
{
    if (!checkIsExistsFile(path))
        return false;
    const QString trash = userTrashDirectory();
    const QString infoDir = QFileInfo(trash).path() + "/info";
    if (!QDir().mkpath(trash) || !QDir().mkpath(infoDir))
        return false;
    const QString name = QFileInfo(path).fileName();
    QString target = name;
    // Item and information file must share one name, so it has to be free in both folders. The
    // number is put before the original name each time: "a.txt", then "1_a.txt", then "2_a.txt".
    for (unsigned long i = 1; checkIsExistsFile(trash + "/" + target) ||
                              checkIsExistsFile(infoDir + "/" + target + ".trashinfo");
         ++i)
        target = QString("%1_%2").arg(i).arg(name);
    // The information file first, so the trash never holds an item it cannot restore.
    QFile info(infoDir + "/" + target + ".trashinfo");
    // NewOnly makes the creation fail if another program took the name after the test above.
    if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The path is percent-encoded with its slashes kept, so "/home/a b" is stored as "/home/a%20b"
    // and a line break in a name cannot add a line to the file.
    info.write(QString("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")),
                        QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss"))
                   .toUtf8());
    info.close();
    if (!QDir().rename(path, trash + "/" + target)) {
        // Without this, the trash would list an item that never arrived.
        info.remove();
        return false;
    }
    return true;
}

// A dangling link still gets its entries, while a missing path gives an empty map. The link test
// comes first for the type because isDir() follows links. The creation time is an invalid date
// where the file system does not record one.
QVariantMap KXComUtils::fileProperty(const QString& path)
{
    QFileInfo fi(path);
    if (path.isEmpty() || (!fi.exists() && !fi.isSymLink()))
        return QVariantMap();
    QVariantMap m;
    m["size"] = qulonglong(fi.size());
    m["modified"] = fi.lastModified();
    m["created"] = fi.birthTime();
    m["permissions"] = int(fi.permissions());
    m["type"] = fi.isSymLink() ? "link" : fi.isDir() ? "directory" : "regular";
    m["owner"] = fi.owner();
    return m;
}

QStringList KXComUtils::filePathsOfDirectory(const QString& folder)
{
    // Files directly in the folder; subfolders are not entered.
    QStringList out;
    QString base = folder;
    while (base.endsWith('/') && base.size() > 1)
        base.chop(1);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name))
        out << base + "/" + name;
    return out;
}

// For a folder this adds up the files directly in it. Hidden files and subfolders are not counted,
// because filePathsOfDirectory does not list them.
quint64 KXComUtils::fileSize(const QString& path, bool isDirectory)
{
    if (!isDirectory) {
        QFileInfo fi(path);
        return fi.exists() ? quint64(fi.size()) : 0;
    }
    quint64 total = 0;
    for (const QString& f : filePathsOfDirectory(path))
        total += quint64(QFileInfo(f).size());
    return total;
}

QStringList KXComUtils::contentsOfDirectoryAtPath(const QString& folder)
{
    QDir d(folder);
    if (folder.isEmpty() || !d.exists())
        return QStringList();
    return d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Unlike the overload above, which gives bare names and includes hidden entries, this one gives
// full file URLs and lets the caller leave hidden entries out.
QList<QUrl> KXComUtils::contentsOfDirectoryAtPath(const QString& folder, bool skipHiddenFiles)
{
    QList<QUrl> out;
    QDir d(folder);
    if (folder.isEmpty() || !d.exists())
        return out;
    QDir::Filters f = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (!skipHiddenFiles)
        f |= QDir::Hidden;
    for (const QFileInfo& fi : d.entryInfoList(f, QDir::Name))
        out << QUrl::fromLocalFile(fi.absoluteFilePath());
    return out;
}

// The privileged remove, move, copy and chown all pass through here, so a null or refused
// authorization stops each of them before a tool is run.
bool KXComUtils::AuthorizationExecuteWithPrivileges(KXAuthorization* auth, const QString& tool,
                                                    const QStringList& args)
{
    if (!auth || !auth->granted)
        return false;
    return ZvPrivileged::run(tool, args);
}

bool KXComUtils::removeItemAtPath(const QString& path, KXAuthorization* auth)
{
    // A relative path would depend on the working directory of whichever process runs the tool, so
    // it is refused.
    if (!isAbsolute(path))
        return false;
    return AuthorizationExecuteWithPrivileges(auth, kRm, {"-rf", "--", path});
}

bool KXComUtils::moveItemAtPath(const QString& from, const QString& to, KXAuthorization* auth)
{
    if (!isAbsolute(from) || !isAbsolute(to))
        return false;
    return AuthorizationExecuteWithPrivileges(auth, kMv, {"-f", "--", from, to});
}

bool KXComUtils::copyItemAtPath(const QString& from, const QString& to, KXAuthorization* auth)
{
    if (!isAbsolute(from) || !isAbsolute(to))
        return false;
    // -R copies whole trees and -p keeps mode and times; "--" ends the options, so what follows is
    // read as paths.
    return AuthorizationExecuteWithPrivileges(auth, kCp, {"-pR", "--", from, to});
}

bool KXComUtils::chownItemAtPath(const QString& path, KXAuthorization* auth)
{
    if (!isAbsolute(path))
        return false;
    // Numeric ids for the root user and group, so no name lookup is needed.
    return AuthorizationExecuteWithPrivileges(auth, kChown, {"-R", "0:0", "--", path});
}

// Asks for the rights once and then runs the callback, which may do several privileged steps with
// the one authorization. An empty callback is turned down before anything is asked; the callback's
// own result is passed on.
bool KXComUtils::AuthorizationExecute(const std::function<bool(KXAuthorization*)>& callable)
{
    if (!callable || !ZvPrivileged::authorize())
        return false;
    KXAuthorization auth;
    auth.granted = true;
    return callable(&auth);
}

// The unnamed bool only selects this overload; its value has no effect.
bool KXComUtils::copyItemAtPath(const QString& from, const QString& to, bool)
{
    if (!checkIsExistsFile(from))
        return false;
    return AuthorizationExecute([&](KXAuthorization* a) {
        // The old destination goes first, because cp would put the source inside an existing
        // folder instead of replacing it; rm -f accepts a missing one. Ownership comes last, since
        // -p may have carried over the source's owner. Each step runs only if the one before it
        // succeeded.
        return removeItemAtPath(to, a) && copyItemAtPath(from, to, a) && chownItemAtPath(to, a);
    });
}

bool KXComUtils::AuthorizationExecuteMoveItemAtPath(const QString& moveFrom, const QString& moveTo,
                                                    const QString& copyFrom, const QString& copyTo)
{
    if (!checkIsExistsFile(moveFrom))
        return false;
    return AuthorizationExecute([&](KXAuthorization* a) {
        // The first item is moved aside before the destination is cleared, so a failed move leaves
        // copyTo as it was.
        return moveItemAtPath(moveFrom, moveTo, a) && removeItemAtPath(copyTo, a) &&
               copyItemAtPath(copyFrom, copyTo, a) && chownItemAtPath(copyTo, a);
    });
}

// Replaces null and invalid values by empty text, in place and through nested maps. Lists are not
// entered.
void KXComUtils::safeDictionart(QVariantMap& dict)
{
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        if (it.value().type() == QVariant::Map) {
            // toMap() returns a copy, so the cleaned map has to be stored back.
            QVariantMap inner = it.value().toMap();
            safeDictionart(inner);
            it.value() = inner;
        } else if (!it.value().isValid() || it.value().isNull()) {
            it.value() = QString("");
        }
    }
}

QString KXComUtils::encStringByAddingPercentEscapes(const QString& text)
{
    // Only the unreserved characters stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString KXComUtils::stringByReplacingWithMatches(const QString& pattern, const QString& text, const QString& templ)
{
    // Null and empty differ here: an empty template deletes the matches, while a null one leaves
    // the text as it is.
    if (pattern.isNull() || text.isNull() || templ.isNull())
        return text;
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        return text;
    // "$N" in the template is the Nth captured group, "\\$" a dollar sign.
    QString out;
    int last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches is copied unchanged. Pattern "(a)=(b)" with template "$2=$1" turns
        // "x a=b;" into "x b=a;": first "x ", then the filled template, and ";" after the loop.
        out += text.midRef(last, m.capturedStart() - last);
        for (int i = 0; i < templ.size(); ++i) {
            const QChar c = templ[i];
            if (c == '\\' && i + 1 < templ.size()) {
                out += templ[++i];
            } else if (c == '$' && i + 1 < templ.size() && templ[i + 1].isDigit()) {
                // One digit only: "$12" is group 1 followed by "2". "$0" is the whole match, and a
                // group that does not exist gives nothing.
                out += m.captured(templ[++i].digitValue());
            } else {
                out += c;
            }
        }
        last = m.capturedEnd();
        if (m.capturedLength() == 0 && last >= text.size())
            break;
    }
    out += text.midRef(last);
    return out;
}

QString KXComUtils::stringByTrimmingWhitespace(const QString& text) { return text.trimmed(); }

QString KXComUtils::fileNameByTrimmingSpecialCharacters(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString s = text.trimmed();
    s.remove(':');
    s.remove('/');
    int i = 0;
    // Leading dots go last, because removing a slash or colon can bring one to the front: "/.a:b"
    // becomes ".ab" and then "ab". A name made of dots only ends up empty.
    while (i < s.size() && s[i] == '.')
        ++i;
    return s.mid(i);
}

// A size smaller than the bounds in both directions is kept; one that reaches them in either
// direction is scaled by fillSize.
QSizeF KXComUtils::fitSize(QSizeF size, QSizeF bounds)
{
    if (size.width() < bounds.width() && size.height() < bounds.height())
        return size;
    return fillSize(size, bounds);
}

QSizeF KXComUtils::fillSize(QSizeF size, QSizeF bounds)
{
    const double w = size.width(), h = size.height(), W = bounds.width(), H = bounds.height();
    // Also keeps the divisions below away from zero.
    if (w <= 0 || h <= 0)
        return QSizeF(0, 0);
    // The longer side of the size picks the side to match, and the other follows in proportion.
    // With bounds of 100x80, 400x200 gives 100x50 and 200x400 gives 40x80.
    if (w >= h)
        return QSizeF(W, W / w * h);
    return QSizeF(H / h * w, H);
}

QString KXComUtils::formatDiskSize(quint64 bytes)
{
    // Decimal units, with k in thousands of bytes: 1500000 bytes make k 1500, which passes the 1e3
    // test and gives "1.5 MB". KB is the smallest unit, so 0 bytes give "0.0 KB".
    const double k = double(bytes) / 1000.0;
    if (k >= 1e9)
        return QString::asprintf("%0.1f TB", double(bytes) / 1e12);
    if (k >= 1e6)
        return QString::asprintf("%0.1f GB", double(bytes) / 1e9);
    if (k >= 1e3)
        return QString::asprintf("%0.1f MB", double(bytes) / 1e6);
    return QString::asprintf("%0.1f KB", k);
}

// Hashes the UTF-8 bytes and gives 40 lowercase hex digits, for an empty text too.
QString KXComUtils::sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
