#pragma once

#include <QImage>
#include <QString>

#include <string>

// Small questions about media files, answered by a short-lived probe, and the
// display texts of times, sizes and bit rates.
class ZVHelper
{
public:
    static bool hasVedeoOrAudio(QString path);
    static bool isDVDDir(QString path);
    static unsigned long long GetFileDuration(QString path); // microseconds, 0 when it does not open
    static QString getFileTime(QString path);                // empty when it does not open
    static QImage getCoverImage(QString path);

    static QString getTime(unsigned long long us);
    static QString getPlayTime(unsigned long long position, unsigned long long duration);
    static QString getCountStringTime(unsigned long long us, int type);
    static QString getFileSizeToString(long long bytes);
    static QString getBitRate(int bitsPerSecond);

    static void showFileInFolder(std::string path);
    static void setOpenFinder(QString path);
};

class QWidget;
class QWndInfo;

// Window helpers of the recording front end.
class CommonFunc
{
public:
    // The X11 id of the top-level window that holds the widget whose native
    // id is winId; 0 for 0 or an id that is not one of ours.
    static unsigned int ConvertWinId(unsigned long long winId);
    // Raises and activates the window; false when it is not in the window list.
    static bool ActivateMacApp(const QWndInfo* window);
    // X11 lets every client see the other windows.
    static bool CanRecordScreen() { return true; }
    static void SetWidgetMinimizeBoxEnabled(QWidget*, bool) {}
};
