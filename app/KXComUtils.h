#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// Rights obtained for a series of privileged file operations; null when none.
struct KXAuthorization;

// Versions, user folders, file operations (some with administrator rights),
// text, size and image helpers and a SHA-1 digest. A "bundle" here is a
// folder holding "Contents/Info.plist" (or "Info.plist") as an XML property
// list; the main bundle is the application folder. Stateless but for the
// system version cache.
class KXComUtils
{
public:
    struct Version
    {
        qint64 major = 0, minor = 0, patch = 0;
    };

    // Used by the virtual audio device installer.
    static bool checkIsExistsDir(const QString& path);
    static void applicationVersion(const QString& bundlePath, int* major, int* minor, int* bugfix);

    // Versions and application information.
    static Version osVerison();
    static int systemVersionMajor();
    static int systemVersionMinor();
    static int systemVersionBugfix();
    static quint64 systemVersionUInt64();
    static bool isLessThanSystemVersion(int major, int minor, int bugfix);
    static QString systemName() { return QString(""); }
    static QString appShortVersion();
    static QString appCopyright();
    static double appVersionFloat();
    static QRect appFrame() { return QRect(); }
    static int statusBarHeight();
    static QString bundleDisplayName();
    static QString applicationVersionString(const QString& bundlePath);
    // The information dictionary of a bundle; empty when it has none.
    static QVariantMap bundleInfo(const QString& bundlePath);
    static QString mainBundlePath();
    // Parses "2.6.0.57"-style texts the way applicationVersion does.
    static void parseVersion(const QString& version, int* major, int* minor, int* bugfix);
    static double versionFloat(const QString& version);

    // Folders.
    static QString userDocumentsDirectory();
    static QString userSupportDirectory();
    static QString userTrashDirectory();
    static QString userCachesDirectory();
    static QString userMoviesDirectory();
    static QString userLibraryDirectory();
    static QString filePathForDocumentDirectory(const QString& name);
    static QString filePathForCachesDirectory(const QString& name);
    static QString filePathForMoviesDirectory(const QString& name);
    static QString filePathForSupportDirectory(const QString& name);
    // In the program's private temporary folder (see ZvSafeFiles::privateTempFolder); "" without one.
    static QString filePathForTempDirectory(const QString& name);
    static QString currentAppSupportDirectory();
    static QString currentAppCachesDirectory();

    // File operations.
    static bool checkIsExistsFile(const QString& path);
    static bool isWritableFileAtPath(const QString& path);
    static bool isReadableFileAtPath(const QString& path);
    static bool creatFile(const QString& path, const QByteArray& content, int permissions = -1);
    static bool createDirectoryAtPath(const QString& path);
    static bool moveItemAtPath(const QString& from, const QString& to);
    static bool copyItemAtPath(const QString& from, const QString& to);
    static bool renameFile(const QString& path, const QString& newName);
    static bool deleteFile(const QString& path);
    static bool deleteDocumentFile(const QString& name);
    static bool moveToTrash(const QString& path);
    static QVariantMap fileProperty(const QString& path);
    static QStringList filePathsOfDirectory(const QString& folder);
    static quint64 fileSize(const QString& path, bool isDirectory);
    static QStringList contentsOfDirectoryAtPath(const QString& folder);
    static QList<QUrl> contentsOfDirectoryAtPath(const QString& folder, bool skipHiddenFiles);

    // Administrator rights (pkexec behind ZvPrivileged). Paths must be absolute.
    static bool AuthorizationExecuteWithPrivileges(KXAuthorization* auth, const QString& tool,
                                                   const QStringList& args);
    static bool removeItemAtPath(const QString& path, KXAuthorization* auth);
    static bool moveItemAtPath(const QString& from, const QString& to, KXAuthorization* auth);
    static bool copyItemAtPath(const QString& from, const QString& to, KXAuthorization* auth);
    static bool chownItemAtPath(const QString& path, KXAuthorization* auth);
    static bool AuthorizationExecute(const std::function<bool(KXAuthorization*)>& callable);
    static bool copyItemAtPath(const QString& from, const QString& to, bool useAuthor);
    static bool AuthorizationExecuteMoveItemAtPath(const QString& moveFrom, const QString& moveTo,
                                                   const QString& copyFrom, const QString& copyTo);
    // No integrity protection to report on this system.
    static bool isSIPEnabled() { return false; }

    // Text, sizes, images and digests.
    static void safeDictionart(QVariantMap& dict);
    static QString encStringByAddingPercentEscapes(const QString& text);
    static QString stringByReplacingWithMatches(const QString& pattern, const QString& text,
                                                const QString& templ);
    static QString stringByTrimmingWhitespace(const QString& text);
    static QString fileNameByTrimmingSpecialCharacters(const QString& text);
    static QSizeF fitSize(QSizeF size, QSizeF bounds);
    static QSizeF fillSize(QSizeF size, QSizeF bounds);
    static QImage croppedImage(const QImage& image, QSizeF bounds);
    static QFont defaultFontWithSize(double pointSize);
    static QString formatDiskSize(quint64 bytes);
    static QString sha1(const QString& text);

    // Tool paths of the privileged operations.
    static const char* const kRm;
    static const char* const kMv;
    static const char* const kCp;
    static const char* const kChown;
};
