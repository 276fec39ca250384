#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

// Interface helpers on Qt types: sizes, times, fonts, free and clean file names.
class QUiAnyUtiliy
{
public:
    QUiAnyUtiliy() {}

    // Start-up hook for screen scaling; Qt scales by itself here. Inline, so
    // a program without windows that calls it links nothing for it.
    static void QDpiScaleInit() {}
    static float getDpiScale();
    static QString converSize(unsigned long long bytes);
    static QString getResourcePath();
    static QTime intConvertToTime(long long us);
    static long long timeConvertToInt(QTime time);
    static QStringList familieNames(QFontDatabase::WritingSystem system = QFontDatabase::Any);
    static QString findValidPathName(QString folder, QString name, QString suffix, QString numberFormat,
                                     bool isFolder);
    static QString formatFileFolderChar(QString name);
    static QString splitStringline(QString text, QFont font, int width);
};

// Window and login-item helpers beyond Qt.
class QZVCommonPlatfromApi
{
public:
    QZVCommonPlatfromApi() {}

    // Makes the widget's window a click-through overlay above other windows.
    static void setWindowsIgnoresMouse(void* widget);
    static void setMacTransBackgroundColor(void* widget, QColor color);
    static void showFileInFolder(std::string path);
    // Adds or removes an XDG autostart entry that starts the program at appPath.
    static void setAutoStartApp(QString appPath, bool enable);
    // The autostart file used for a program path.
    static QString autoStartFile(const QString& appPath);
};
