/*
 * Declares two process-wide sources of settings. QProjectConfig is one shared object, reached
 * through a static call and released through another, that hands its fields to a Private record,
 * so a new field there leaves this header unchanged. QZVProjectPath needs no object: its path
 * functions and the four settings that go with them are static.
 */
#pragma once

#include <QMargins>
#include <QString>

// A declaration is enough here, which keeps Qt Gui out of this header; code that calls font() must
// include <QFont> itself.
class QFont;

// Who the application is, and the look settings shared by all frameless windows.
class QProjectConfig
{
public:
    static QProjectConfig* getProjectConfig();
    static void releaseProjectConfig();

    QString companyName() const;
    void setCompanyName(const QString& name);
    QString projectName() const;
    void setProjectName(const QString& name);
    QString projectShortName() const;
    void setProjectShortName(const QString& name);
    QString projectVersionName() const;
    void setProjectVersionName(const QString& name);

    void setDlgTopAndBottom(int top, int bottom);
    int dlgTop() const;
    int dlgBottom() const;

    void setTransparentMargins(int all);
    void setTransparentMargins(int left, int top, int right, int bottom);
    // Takes a non-const reference, so a temporary or const QMargins does not bind; pass four
    // numbers for those.
    void setTransparentMargins(QMargins& margins);
    QMargins getTransparentMargins() const;

    // Defined in the library `zvtypes` (Qt Gui): whoever sets or reads the font links it.
    void setFont(const QFont& font);
    QFont font() const;

private:
    // Private with the destructor, so other code can neither create an instance nor delete the
    // shared one.
    QProjectConfig();
    ~QProjectConfig();
    struct Private;
    Private* d;
};

// The application's folders: resources, application data, documents, temporary files, logs.
class QZVProjectPath
{
public:
    QZVProjectPath() {}

    static void formatPath(QString& path);
    static QString getApplicationDirPath();
    static QString getResourcePath(QString name = QString());
    static QString getTempSavePath(QString name = QString(), QString version = QString());
    static QString getDocumentPath(QString name = QString(), QString version = QString());
    static QString getAppDataPath(QString name = QString(), QString version = QString());
    static QString getLogFilePath(QString name = QString(), QString version = QString());

    static void setResourcePathPrefix(const QString& prefix);
    static QString resourcePathPrefix();
    static void setCommonPathPrefix(const QString& prefix);
    static QString commonPathPrefix();
    static void setUseProjectShortName(bool use);
    static bool isUseProjectShortName();
    static void setFixProjectName(const QString& name);
    static QString getFixProjectName();

private:
    enum class Base { Temp, Documents, AppData };
    static QString userFolder(Base base, const QString& name, const QString& version);

    static QString m_resPrefix;
    static QString m_comPathPrefix;
    static bool m_bUseProjectShortName;
    static QString m_fixProjectName;
};
