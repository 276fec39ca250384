/*
 * Builds the text of a launchd property list and of two shell scripts from a label, a daemon name
 * and an install root, and writes them to a folder. setSettingsInfo stores the values unchecked;
 * isSafe() tests them at the time of writing, in createDaemonProfile and again in each create
 * method, since those can be called on their own. The path getters and both scripts spell out the
 * same root/label/name layout, so a change to one has to be made in the others.
 */
#include "QTaskDaemonSettings.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "ZvPlist.h"

#include <QRegularExpression>
#include "ZvSafeWrite.h"
#include <QStringList>
#include <QVariantMap>

namespace {

bool writeLaunchScript(const QString& path, const QStringList& lines)
{
    return ZvSafeWrite::saveOwnFile(path, lines.join('\n').toUtf8()); // no final line break
}

QString normalisedLaunchPath(QString path)
{
    // formatPath works on the by-value copy, so the caller's string is not touched.
    QZVProjectPath::formatPath(path);
    return path;
}

} // namespace

void QTaskDaemonSettings::setSettingsInfo(const QTaskDaemonSetInfo& info)
{
    // Replaces all three values, including the header's defaults: an empty daemonName overwrites
    // the default name, and isSafe() is then false.
    m_label = info.label;
    m_daemonName = info.daemonName;
    m_installRoot = info.installRoot;
}

bool QTaskDaemonSettings::isSafeName(const QString& name)
{
    static const QRegularExpression allowed("^[A-Za-z0-9._-]+$");
    // The character set admits single dots, so ".." needs its own test: "a.b" passes and "a..b"
    // does not.
    return !name.isEmpty() && !name.contains("..") && allowed.match(name).hasMatch();
}

bool QTaskDaemonSettings::isSafeRoot(const QString& root)
{
    if (!root.startsWith('/'))
        return false;
    for (QChar c : root) {
        // The root ends up between double quotes in the scripts, where these characters would end
        // the string, expand or break the line. Spaces pass, as the quotes hold them together.
        if (c == '"' || c == '$' || c == '`' || c == '\\' || c == '\n' || c == '\r')
            return false;
    }
    return true;
}

bool QTaskDaemonSettings::isSafe() const
{
    return isSafeName(m_label) && isSafeName(m_daemonName) && isSafeRoot(m_installRoot);
}

QString QTaskDaemonSettings::getDaemonPath()
{
    // The three-string form of arg() replaces in one pass, so a percent sign inside a value is not
    // expanded. Root /usr/local/libexec, label a.b and daemon d give /usr/local/libexec/a.b/d.
    return normalisedLaunchPath(QString("%1/%2/%3").arg(m_installRoot, m_label, m_daemonName));
}

QString QTaskDaemonSettings::getDaemonLogPath()
{
    return normalisedLaunchPath(QString("%1/%2/%3.log").arg(m_installRoot, m_label, m_daemonName));
}

bool QTaskDaemonSettings::createDaemonProfile(QString folder)
{
    if (!isSafe()) {
        KXLog("[UI] Error: launch profile not written: unsafe label, daemon name or install root");
        return false;
    }
    // The name must be the label plus .plist, because the install script looks for that file in
    // its own folder.
    const QString plist = normalisedLaunchPath(folder + "/" + m_label + ".plist");
    const QString install = normalisedLaunchPath(folder + "/" + m_installScriptName + ".sh");
    const QString uninstall = normalisedLaunchPath(folder + "/" + m_uninstallScriptName + ".sh");
    // All three files are attempted before the results are combined, so a false result can still
    // leave some of them written.
    const bool a = createPlistFile(plist);
    const bool b = createInstallFile(install);
    const bool c = createUninstallFile(uninstall);
    return a && b && c;
}

bool QTaskDaemonSettings::createPlistFile(QString path)
{
    if (!isSafe())
        return false;
    QVariantMap dict;
    dict.insert("StandardErrorPath", getDaemonLogPath());
    dict.insert("StandardOutPath", getDaemonLogPath());
    // The program path is the whole list: the daemon is started without arguments.
    dict.insert("ProgramArguments", QVariantList{getDaemonPath()});
    dict.insert("RunAtLoad", true);
    dict.insert("Label", m_label);
    return ZvPlist::write(path, dict);
}

bool QTaskDaemonSettings::createInstallFile(QString path)
{
    if (!isSafe())
        return false;
    // An earlier installation is removed before the new one is copied. On a first install those
    // removal commands fail and the script carries on, since nothing makes it stop at an error.
    // The daemon program must lie beside the script under the daemon name.
    const QStringList lines = {
        QString("LIBEXEC_FILE=\"%1\"").arg(m_installRoot),
        QString("XPC_DAEMON_FILE=\"${LIBEXEC_FILE}/%1\"").arg(m_label),
        QString("SERVICE_PLIST=\"%1.plist\"").arg(m_label),
        QString("XPC_DAEMON_NAME=\"%1\"").arg(m_daemonName),
        QString("PLIST_DST_FILE=\"/Library/LaunchDaemons/${SERVICE_PLIST}\""),
        QString(),
        "#uninstall launch.plist ",
        "launchctl unload -w \"${PLIST_DST_FILE}\"",
        "rm \"${PLIST_DST_FILE}\"",
        QString(),
        "#delete daemon",
        "rm -R \"${XPC_DAEMON_FILE}\"",
        QString(),
        "SHDIR=$(dirname \"$0\")",
        "PLIST_SRC_FILE=\"${SHDIR}/${SERVICE_PLIST}\"",
        QString(),
        "#copy daemon",
        "mkdir \"${LIBEXEC_FILE}\"",
        "mkdir \"${XPC_DAEMON_FILE}\"",
        "cp \"${SHDIR}/${XPC_DAEMON_NAME}\" \"${XPC_DAEMON_FILE}\"",
        QString(),
        "#copy plist",
        "cp \"${PLIST_SRC_FILE}\" \"${PLIST_DST_FILE}\"",
        QString(),
        "#start launch.plist",
        "launchctl load -w \"${PLIST_DST_FILE}\"",
        "launchctl start \"${PLIST_DST_FILE}\"",
    };
    return writeLaunchScript(path, lines);
}

bool QTaskDaemonSettings::createUninstallFile(QString path)
{
    if (!isSafe())
        return false;
    // The job is unloaded before its plist is deleted, as launchctl reads that file to find the
    // job. Only the label's folder is removed; the install root stays.
    const QStringList lines = {
        QString("XPC_DAEMON_FILE=\"%1/%2\"").arg(m_installRoot, m_label),
        QString("SERVICE_PLIST=\"%1.plist\"").arg(m_label),
        QString("PLIST_DST_FILE=\"/Library/LaunchDaemons/${SERVICE_PLIST}\""),
        QString(),
        "#uninstall launch.plist ",
        "launchctl unload -w \"${PLIST_DST_FILE}\"",
        "rm \"${PLIST_DST_FILE}\"",
        QString(),
        "#delete daemon",
        "rm -R \"${XPC_DAEMON_FILE}\"",
    };
    return writeLaunchScript(path, lines);
}
