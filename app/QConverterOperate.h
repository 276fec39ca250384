#pragma once

#include <QString>

// Process-wide options that windows of different subsystems read without a
// settings object.
class QConverterOperate
{
public:
    QConverterOperate() {}

    // "English" 0, "Chinese" 1, "German" 2, "French" 3, "Japanese" 4; any
    // other text (other capitalisation included) 0.
    static void setLanguageType(QString name);
    static int getLanguageType();
    static void setConverterPath(QString path);
    static QString getConverterPath();
    static void setKeepClassify(int keep);
    static int keepClassify();
    static void setLogFilePath(QString path);
    static QString getLogFilePath();
    static void setAudioDeviceName(QString name);
    static QString getAudioDeviceName();
    static void setScreenshotsPath(QString path);
    static QString getScreenshotsPath();
    static void setDefaultOutPath(QString path);
    static QString getDefaultOutPath();

private:
    static int s_languageType;
    static QString s_converterPath;
    static int s_keepClassify;
    static QString s_logFilePath;
    static QString s_audioDeviceName;
    static QString s_screenshotsPath;
    static QString s_defaultOutPath;
};
