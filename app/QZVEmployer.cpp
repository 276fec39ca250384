/*
 * Turns the records passed between a main program and its sub-programs into text and back, finds a
 * sub-program's socket name and starts the log. A record is written as "[key:value]" parts joined
 * by semicolons. The reader splits the text, takes each part by its key and leaves fields without
 * a part at their defaults. Both directions must therefore use the same key strings, spelling
 * included.
 */
#include "QZVEmployer.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QUiCommonInterface.h"
#include "QZVProjectSetting.h"
#include "QtSingleApplication.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString fragment(const char* key, const QString& value)
{
    // For example, fragment("Is_Show_Logs", "1") gives "[Is_Show_Logs:1]". Nothing is escaped, so
    // a value must not contain ';' or ']', which end a part for the reader.
    return QString("[%1:%2]").arg(QLatin1String(key), value);
}

QString flag(bool b)
{
    return b ? "1" : "0";
}

// Calls `take(key, value)` for every well-formed "[key:value]" part, in order.
template <typename F>
void forEachPart(const QString& text, F take)
{
    for (const QString& part : text.split(';')) {
        const int open = part.indexOf('[');
        // The first colon ends the key, so a value may hold further colons: "[a:b:c]" gives key
        // "a" and value "b:c".
        const int colon = part.indexOf(':');
        const int close = part.indexOf(']');
        if (open < 0 || colon < 0 || close < 0)
            continue;
        const QString key = part.mid(open + 1, colon - open - 1).trimmed();
        const QString value = part.mid(colon + 1, close - colon - 1).trimmed();
        take(key, value);
    }
}

// Any non-zero decimal number counts as true: "1" and "2" do, while "0", an empty text and "yes"
// give false.
bool toFlag(const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok && n != 0;
}

} // namespace

// The order of the parts does not matter to getInfoByQString, which goes by key.
QString QMainProgramInfo::toStrMessage() const
{
    return QStringList{fragment("Program_Short_Name", strShortName),
                       fragment("Project_Def_Name", strDefProjectName),
                       fragment("Projectr_Socket_Name", strSocketName),
                       fragment("Program_Languge", strLanguage),
                       fragment("Is_Show_Logs", flag(bShowLogs)),
                       fragment("Is_Reset_Outpath", flag(bResetOutPath)),
                       fragment("Is_Reset_warning", flag(bResetWarning)),
                       fragment("Is_Active_Window", flag(bActiveWindow)),
                       fragment("Project_Version", strVersion),
                       fragment("Device_UDID", strDeviceId),
                       fragment("Sub_Project_Title", strSubProjectTitle)}
        .join(';');
}

QMainProgramInfo QMainProgramInfo::getInfoByQString(QString text)
{
    QMainProgramInfo info;
    // Unknown keys are ignored, and if a key is repeated the last value stays.
    forEachPart(text, [&info](const QString& key, const QString& value) {
        if (key == "Project_Def_Name")
            info.strDefProjectName = value;
        else if (key == "Program_Short_Name")
            info.strShortName = value;
        else if (key == "Projectr_Socket_Name")
            info.strSocketName = value;
        else if (key == "Is_Show_Logs")
            info.bShowLogs = toFlag(value);
        else if (key == "Is_Reset_warning")
            info.bResetWarning = toFlag(value);
        else if (key == "Is_Reset_Outpath")
            info.bResetOutPath = toFlag(value);
        else if (key == "Program_Languge")
            info.strLanguage = value;
        else if (key == "Is_Active_Window")
            info.bActiveWindow = toFlag(value);
        else if (key == "Project_Version")
            info.strVersion = value;
        else if (key == "Device_UDID")
            info.strDeviceId = value;
        else if (key == "Sub_Project_Title")
            info.strSubProjectTitle = value;
    });
    return info;
}

// Carries just the short name and the closed flag; the other fields do not travel.
QString QSubProgramInfo::toStrMessage() const
{
    return QString("%1;%2").arg(fragment("Program_Short_Name", strShortName), fragment("Program_Is_Close", flag(bClosed)));
}

QSubProgramInfo QSubProgramInfo::getInfoByQString(QString text)
{
    QSubProgramInfo info;
    forEachPart(text, [&info](const QString& key, const QString& value) {
        if (key == "Program_Short_Name")
            info.strShortName = value;
        else if (key == "Program_Is_Close")
            info.bClosed = toFlag(value);
    });
    return info;
}

// Returns an empty string if the sub-program's executable does not exist, otherwise the socket
// name derived from its path.
QString QZVEmployer::InitEmployer(QString name, QString folder)
{
    // Sub-programs sit in their own folder below the application folder, the
    // executable named like the program.
    QString path = QZVProjectPath::getApplicationDirPath() + QString("%1/%2/bin/%3").arg(folder, name, name);
    QZVProjectPath::formatPath(path);
    if (!QFileInfo(path).isFile())
        return QString();
    return QtSingleApplication::checkSocketNameForPath(path);
}

void QZVEmployer::InitLogInfo(QString company, QString product, QString title, QString name, QString version)
{
    // This runs again with each main-program record, so a log that is still open is closed before
    // the new one starts.
    KXLogClose();
    // Switched on so that the header lines below are written; mainInfoChange then applies the
    // user's setting.
    KXLogEnable(true);
    const QString folder = QZVProjectPath::getLogFilePath(company, product);
    // name is a by-value copy, so removing spaces does not affect the caller: "Screen Editor"
    // gives "ScreenEditor_Log.txt".
    const QString file = name.remove(' ') + "_Log.txt";
    QString full = folder + "/" + file;
    QZVProjectPath::formatPath(full);
    QZVProjectSetting::setLogFilePath(full);
    // The UTF-8 buffers are temporaries that live until the end of this statement, so the pointers
    // are valid only during the call.
    KXLogInit(folder.toUtf8().constData(), file.toUtf8().constData());
    KXLog("[UI] --------------- %s (version %s) ---------------", title.toUtf8().constData(),
          version.toUtf8().constData());
    KXLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    KXLog("[UI] System Version :%s", QUiCommonInterface::SystemVersionInfo().toUtf8().constData());
}

#include "moc_QZVEmployer.cpp"
