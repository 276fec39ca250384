#pragma once

#include <QString>

// Label, daemon name and install root of a launch profile.
struct QTaskDaemonSetInfo
{
    QString label;
    QString daemonName;
    QString installRoot;
};

// Writes the launch property list and the install and uninstall scripts with
// which the scheduler program could be installed as a system launch daemon.
// Nothing in the system runs the writer or its scripts. The scripts run as
// root, so names that could break out of their quoting are refused and then
// nothing is written.
class QTaskDaemonSettings
{
public:
    QTaskDaemonSettings() = default;

    QTaskDaemonSetInfo getSettingsInfo() const { return {m_label, m_daemonName, m_installRoot}; }
    void setSettingsInfo(const QTaskDaemonSetInfo& info);

    QString getDaemonPath();
    QString getDaemonLogPath();

    // False (and nothing written) when the names are not safe to write.
    bool createDaemonProfile(QString folder);
    bool createPlistFile(QString path);
    bool createInstallFile(QString path);
    bool createUninstallFile(QString path);

    // A label or daemon name: A-Z a-z 0-9 . _ - only, not empty, no "..".
    static bool isSafeName(const QString& name);
    // An absolute folder without quotes, "$", backticks or backslashes.
    static bool isSafeRoot(const QString& root);
    bool isSafe() const;

private:
    QString m_label;
    QString m_daemonName = QStringLiteral("Planrunner");
    QString m_installRoot = QStringLiteral("/usr/local/libexec");
    QString m_installScriptName = QStringLiteral("install_TaskXPC");
    QString m_uninstallScriptName = QStringLiteral("uninstall_TaskXPC");
};
