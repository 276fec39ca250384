#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

// Clocks, file reveal, power, system version and folder clean-up.
class QUiCommonInterface
{
public:
    QUiCommonInterface() {}

    static long long getSystemTime(); // monotonic, microseconds
    static long long getDateTime();   // wall clock, microseconds since 1970
    static void Sleep(long long usecs);
    // path: UTF-8 bytes. Handed to the file manager as one argument.
    // When nothing can show it, the user is told (see setRevealFailedNotice).
    static void showFileInFolder(std::string path);
    // Replaces the message box that says no program could open `folder`; an
    // empty function restores it. Tests answer here.
    static void setRevealFailedNotice(std::function<void(const QString& folder)> notice);
    // True when the request was accepted; a refusal logs an "Error:" line.
    static bool shutdownComputer();
    static bool sleepComputer();
    static QString SystemVersionInfo();
    // Deletes the folder's content (and the folder itself with removeFolder).
    // Symbolic links are removed, never followed.
    static void clearFolder(const QString& path, bool removeFolder);
    static bool getDiskSpace(QString path, unsigned long long& total, unsigned long long& free);
    static void setWindowTopHint(QWidget& w, bool on);
};
