#pragma once

#include "QBaseAppConfigure.h"
#include "QZVProLanguageSetting.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

// The process-wide holder of the central settings object and the language
// settings. It loads the settings object when it is installed and writes it
// back once when the application quits (or, without an event loop, at exit).
class QZVProjectSetting
{
public:
    static QZVProjectSetting* projectInstance();

    QZVProjectSetting();
    ~QZVProjectSetting();
    QZVProjectSetting(const QZVProjectSetting&) = delete;
    QZVProjectSetting& operator=(const QZVProjectSetting&) = delete;

    void setProDataConfig(QBaseAppConfigure* config);
    QBaseAppConfigure* getProDataConfig() const { return proDataConfig; }
    void setProLangSetting(QZVProLanguageSetting* setting) { proLangSetting = setting; }
    QZVProLanguageSetting* getProLangSetting() const { return proLangSetting; }

    // Saves the installed settings object once; runs on QCoreApplication::aboutToQuit.
    static bool saveAtQuit();
    // Saves the installed settings object now (a confirmed dialog): a crash or a
    // kill later loses nothing confirmed. The save at quit still follows.
    static bool saveNow();

    static void setLogFilePath(const QString& path);
    static QString getLogFilePath();

    static void setLanguageType(const QString& name);
    static ZV_PRO::LanguageType getLanguageType();
    static QString getLanguageString(ZV_PRO::LanguageType type);
    static QString getLanguageShortString(ZV_PRO::LanguageType type);
    static QStringList GetLanguage(const QString& xmlPath);
    static LanguageInfo GetLanguageFile(const QString& xmlPath, const QString& name);
    static QString getDefaultLangName();
    static QString getDefaultLangAddrName();
    static QString getLangAddrName();

    static void setAttributeFilePath(const QString& path);
    static QString getAttributeFilePath();
    static void InitAttributeFilePath();
    static QString GetItemValue(const QString& section, const QString& key, const QString& defaultValue);
    static bool SetItemValue(const QString& section, const QString& key, const QString& value);
    static bool isValidFile(const QString& path, QDomDocument& doc);
    static bool SaveXml(const QString& path, const QDomDocument& doc);

    class autoFree
    {
    public:
        autoFree() {}
        ~autoFree();
    };

private:
    void cleanUp();
    static bool loadAttributeDocument(QDomDocument& doc);

    QBaseAppConfigure* proDataConfig = nullptr;
    QZVProLanguageSetting* proLangSetting = nullptr;
    bool savedAtQuit = false;

    static QZVProjectSetting* s_proSetting;
    static autoFree s_autoFree;
    static QString m_logFilePath;
    static QString s_attributeFilePath;
};
