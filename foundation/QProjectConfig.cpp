/*
 * Holds the program's names, version and dialog measures in one shared QProjectConfig, and builds
 * the folders the program reads from and writes to. The resource and application paths derive from
 * the executable's location. The temporary, document and application data paths all go through
 * userFolder, which picks a base, adds the common prefix and appends a folder named after the
 * project and its version. The names and prefixes therefore have to be set before the first path
 * is asked for, or files land in a differently named folder.
 */
#include "QProjectConfig.h"
#include "QProjectConfig_p.h"
#include "ZvSafeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QProjectConfig* s_config = nullptr;
}

QProjectConfig::QProjectConfig() : d(new Private) {}
QProjectConfig::~QProjectConfig() { delete d; }

// Created on first use, so callers never get null.
QProjectConfig* QProjectConfig::getProjectConfig()
{
    if (!s_config)
        s_config = new QProjectConfig;
    return s_config;
}

// Pointers obtained earlier are invalid after this. The next getProjectConfig call builds a fresh
// object, without the names set before.
void QProjectConfig::releaseProjectConfig()
{
    delete s_config;
    s_config = nullptr;
}

QString QProjectConfig::companyName() const { return d->company; }
void QProjectConfig::setCompanyName(const QString& name) { d->company = name; }
QString QProjectConfig::projectName() const { return d->project; }
void QProjectConfig::setProjectName(const QString& name) { d->project = name; }
QString QProjectConfig::projectShortName() const { return d->shortName; }
void QProjectConfig::setProjectShortName(const QString& name) { d->shortName = name; }
QString QProjectConfig::projectVersionName() const { return d->version; }
void QProjectConfig::setProjectVersionName(const QString& name) { d->version = name; }

void QProjectConfig::setDlgTopAndBottom(int top, int bottom)
{
    d->dlgTop = top;
    d->dlgBottom = bottom;
}
int QProjectConfig::dlgTop() const { return d->dlgTop; }
int QProjectConfig::dlgBottom() const { return d->dlgBottom; }

void QProjectConfig::setTransparentMargins(int all) { d->margins = QMargins(all, all, all, all); }
void QProjectConfig::setTransparentMargins(int left, int top, int right, int bottom)
{
    d->margins = QMargins(left, top, right, bottom);
}
void QProjectConfig::setTransparentMargins(QMargins& margins) { d->margins = margins; }
QMargins QProjectConfig::getTransparentMargins() const { return d->margins; }

// ---------------------------------------------------------------------------

QString QZVProjectPath::m_resPrefix;
QString QZVProjectPath::m_comPathPrefix;
bool QZVProjectPath::m_bUseProjectShortName = false;
QString QZVProjectPath::m_fixProjectName;

namespace {
// The executable's folder cut after its last "/": the folder above bin/.
QString executableParent()
{
    QString dir = QCoreApplication::applicationDirPath();
    dir.replace('\\', '/');
    // The slash itself is kept: /opt/app/bin becomes /opt/app/. The callers add another one, and
    // formatPath removes the doubling.
    int slash = dir.lastIndexOf('/');
    if (slash >= 0)
        dir = dir.left(slash + 1);
    return dir;
}
} // namespace

// Changes path in place. The doubled slashes are replaced in a single pass, so /opt/app//Resources
// becomes /opt/app/Resources, but three slashes in a row still leave two.
void QZVProjectPath::formatPath(QString& path)
{
    path.replace('\\', '/');
    path.replace("//", "/");
}

QString QZVProjectPath::getApplicationDirPath()
{
    // Computed once, on the first call, so the QCoreApplication object must exist by then.
    static const QString cached = executableParent() + "/";
    QString path = cached;
    formatPath(path);
    return path;
}

QString QZVProjectPath::getResourcePath(QString name)
{
    // The root is fixed on the first call, while the prefix is read each time and can still be
    // changed later.
    static const QString root = executableParent() + "/Resources";
    QString result = root;
    if (!m_resPrefix.isEmpty())
        result = root + "/" + m_resPrefix;
    if (!name.isEmpty())
        result = root + "/" + name;
    formatPath(result);
    return result;
}

// Returns the folder for one kind of user data and creates it if needed. An explicit name or
// version replaces the configured one for this call only.
QString QZVProjectPath::userFolder(Base which, const QString& name, const QString& version)
{
    QString base;
    switch (which) {
    case Base::Temp:
        // Never the shared temporary folder itself: another user could plant a
        // folder or a link under a name known in advance.
        base = ZvSafeFiles::privateTempFolder();
        // If no private folder is available, a tmp folder below the application's own local data
        // is used rather than the shared one.
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/tmp";
        break;
    case Base::Documents:
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case Base::AppData: {
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Qt's location ends with the application name. Cutting the last segment lets the folder
        // name built below take its place: a base ending in Org/App becomes one ending in Org.
        int slash = base.lastIndexOf('/');
        if (slash >= 0)
            base = base.left(slash);
        break;
    }
    }
    if (!m_comPathPrefix.isEmpty())
        base = base + "/" + m_comPathPrefix;

    QProjectConfig* cfg = QProjectConfig::getProjectConfig();
    QString folder = name;
    // An explicit name comes first, then the fixed project name, then the short or the full
    // project name depending on the flag.
    if (folder.isEmpty())
        folder = !m_fixProjectName.isEmpty() ? m_fixProjectName
                 : m_bUseProjectShortName    ? cfg->projectShortName()
                                             : cfg->projectName();
    QString ver = version.isEmpty() ? cfg->projectVersionName() : version;
    // With project name Demo and version 2 the folder is "Demo 2"; with no version it is just
    // Demo. The two-argument arg fills both places in one pass, so a percent sequence inside the
    // name is not expanded.
    if (!ver.isEmpty())
        folder = QString("%1 %2").arg(folder, ver);
    QString path = folder.isEmpty() ? base : QString("%1/%2").arg(base, folder);
    // An existing folder is used as it is; otherwise mkpath creates the missing parents too.
    if (QFileInfo(path).isDir() || QDir().mkpath(path)) {
        formatPath(path);
        return path;
    }
    // If the folder cannot be created, the caller gets the base without the project folder, so a
    // result does not prove that the project folder exists.
    return base;
}

QString QZVProjectPath::getTempSavePath(QString name, QString version)
{
    return userFolder(Base::Temp, name, version);
}

QString QZVProjectPath::getDocumentPath(QString name, QString version)
{
    return userFolder(Base::Documents, name, version);
}

QString QZVProjectPath::getAppDataPath(QString name, QString version)
{
    return userFolder(Base::AppData, name, version);
}

// Both arguments are ignored: logs go to the application data folder under the configured name and
// version.
QString QZVProjectPath::getLogFilePath(QString, QString)
{
    return getAppDataPath();
}

// These settings are static and apply to later calls only; paths already handed out do not change.
void QZVProjectPath::setResourcePathPrefix(const QString& prefix) { m_resPrefix = prefix; }
QString QZVProjectPath::resourcePathPrefix() { return m_resPrefix; }
void QZVProjectPath::setCommonPathPrefix(const QString& prefix) { m_comPathPrefix = prefix; }
QString QZVProjectPath::commonPathPrefix() { return m_comPathPrefix; }
void QZVProjectPath::setUseProjectShortName(bool use) { m_bUseProjectShortName = use; }
bool QZVProjectPath::isUseProjectShortName() { return m_bUseProjectShortName; }
void QZVProjectPath::setFixProjectName(const QString& name) { m_fixProjectName = name; }
QString QZVProjectPath::getFixProjectName() { return m_fixProjectName; }
