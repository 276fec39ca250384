#pragma once

#include "Utf32Text.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <string>

class QWidget;

// The few desktop services the application needs outside Qt: reveal, power,
// system version, the updater's property list, clocks, the mouse and cursor,
// text conversion, window levels and the virtual audio device. Stateless.
class ZvCommonInterface
{
public:
    ZvCommonInterface() {}

    // path: UTF-8 bytes.
    static void showFileInFolder(const std::string& path);
    static void shutdownComputer();
    static void sleepComputer();
    // Null for null or invalid UTF-8; the caller owns the buffer.
    static zvtext::Utf32Buffer ConvertCharToUtft32(const char* utf8);
    static QString SystemVersionInfo();
    // Leaves the numbers alone when the version cannot be read.
    static void SystemVersionInfoValue(unsigned& major, unsigned& minor, unsigned& patch);

    static QString getAppInfoFile();
    static bool isNeedInitInfoFile();
    static void InitInfoToFile(const char* path);
    static QString getAppVersion();
    // The keys InitInfoToFile writes (exposed for the about box and tests).
    static QString feedUrl();
    static QString bundleIdentifier();

    static bool isWritableDir(const QString& folder);

    static unsigned long long getSystemTime(); // monotonic, microseconds
    static unsigned long long getDateTime();   // microseconds since 1970, 0 on failure
    static void Sleep(unsigned long long usecs);

    // The current cursor picture; an empty image when it cannot be read.
    static QImage getMacCursor(QPoint& hotSpot);
    static bool mouseIsPressed();
    static bool mouseRightBtnIsPressed();
    static QPoint getMousePoint();

    static void NSLogForQString(const QString& text);
    static void NSScreenImage() {}

    static void installAudioDriverWithPath(const QString& path);

    static void setWindowsIgnoresMouse(void* widget);
    static void setWindowTopHint(QWidget& widget, bool on);
};
