/*
 * Keeps a handful of process-wide options in static variables, each with a plain setter and
 * getter. Nothing is saved or checked here: a path reads as empty and a number as 0 until some
 * code sets it. Only the language is converted, from a name to an index.
 */
#include "QConverterOperate.h"

int QConverterOperate::s_languageType = 0;
QString QConverterOperate::s_converterPath;
int QConverterOperate::s_keepClassify = 0;
QString QConverterOperate::s_logFilePath;
QString QConverterOperate::s_audioDeviceName;
QString QConverterOperate::s_screenshotsPath;
QString QConverterOperate::s_defaultOutPath;

void QConverterOperate::setLanguageType(QString name)
{
    static const char* const names[] = {"English", "Chinese", "German", "French", "Japanese"};
    // Starting from 0 makes an unknown name fall back to English instead of keeping the earlier
    // choice. The array order fixes the numbers: "German" matches at i = 2, so 2 is stored, while
    // "german" matches nothing and leaves 0.
    s_languageType = 0;
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(names[i]))
            s_languageType = i;
    }
}

int QConverterOperate::getLanguageType() { return s_languageType; }
void QConverterOperate::setConverterPath(QString path) { s_converterPath = path; }
QString QConverterOperate::getConverterPath() { return s_converterPath; }
void QConverterOperate::setKeepClassify(int keep) { s_keepClassify = keep; }
int QConverterOperate::keepClassify() { return s_keepClassify; }
void QConverterOperate::setLogFilePath(QString path) { s_logFilePath = path; }
QString QConverterOperate::getLogFilePath() { return s_logFilePath; }
void QConverterOperate::setAudioDeviceName(QString name) { s_audioDeviceName = name; }
QString QConverterOperate::getAudioDeviceName() { return s_audioDeviceName; }
void QConverterOperate::setScreenshotsPath(QString path) { s_screenshotsPath = path; }
QString QConverterOperate::getScreenshotsPath() { return s_screenshotsPath; }
void QConverterOperate::setDefaultOutPath(QString path) { s_defaultOutPath = path; }
QString QConverterOperate::getDefaultOutPath() { return s_defaultOutPath; }
