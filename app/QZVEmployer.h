#pragma once

#include <QObject>
#include <QString>

// What a main program tells the sub-programs that work for it, as one line
// of "[key:value]" fragments joined by ";".
class QMainProgramInfo
{
public:
    QString toStrMessage() const;
    static QMainProgramInfo getInfoByQString(QString text);

    QString strDefProjectName;
    QString strShortName;
    QString strSocketName;
    bool bShowLogs = false;
    bool bResetWarning = false;
    bool bResetOutPath = false;
    QString strLanguage = "English";
    bool bActiveWindow = false;
    QString strVersion;
    QString strDeviceId;
    QString strSubProjectTitle;
};

// What a sub-program reports back.
class QSubProgramInfo
{
public:
    QString toStrMessage() const;
    static QSubProgramInfo getInfoByQString(QString text);

    QString strShortName;
    bool bClosed = false;
    QString strCompanyName;
    QString strProgramTitle;
    QString strVersion;
};

class QZVEmployer : public QObject
{
    Q_OBJECT
public:
    explicit QZVEmployer(QObject* parent = nullptr) : QObject(parent) {}
    // The single-instance socket name of sub-program `name` in `folder`, or "" when it is not there.
    static QString InitEmployer(QString name, QString folder);
    // Makes the log of program `name` the process's log.
    static void InitLogInfo(QString company, QString product, QString title, QString name, QString version);
};
