#pragma once

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

namespace ZV_PRO {
enum LanguageType : int {
    LANG_ENGLISH = 0,
    LANG_CHINESE = 1,
    LANG_GERMAN = 2,
    LANG_FRENCH = 3,
    LANG_JAPANESE = 4,
    LANG_SPANISH = 5,
};
}

// One entry of the language list.
struct LanguageInfo
{
    QString file; // Language_File
    QString type; // Language_Type
    QString name; // Language_Name
};

// The offered interface languages (Language.xml) and the default one
// (LanguageConfig.dat), both in the resources' Language folder.
class QZVProLanguageSetting
{
public:
    QZVProLanguageSetting();
    virtual ~QZVProLanguageSetting() = default;

    void loadLangFile(const QString& path);
    void loadDefaultFile(const QString& path);
    // Language files ship with the application: a broken one is logged and
    // read as empty, never changed on disk.
    bool isValidFile(const QString& path, QDomDocument& doc);

    QStringList GetLangNameList() const;
    LanguageInfo getLanguageInfo(const QString& name) const;
    ZV_PRO::LanguageType getTypeForLangName(const QString& name) const;

    virtual void setCurrtLangType(const QString& name);
    virtual void setCurrtLangType(ZV_PRO::LanguageType type);
    virtual ZV_PRO::LanguageType getCurrtLangType() const;
    virtual QString getCurrtLangAddrName() const;

    QString getDefaultAbbr() const;
    QString getDefaultLangName() const;
    ZV_PRO::LanguageType getDefaultLangType() const { return defaultLangType; }
    QString getLangName(ZV_PRO::LanguageType type) const;

    static QString getLangTypeName(ZV_PRO::LanguageType type);
    static QString getLangAbbr(ZV_PRO::LanguageType type);
    static ZV_PRO::LanguageType typeNameToType(const QString& typeName);
    static ZV_PRO::LanguageType abbrToType(const QString& abbr);
    static QString abbrToLangTypeName(const QString& abbr);

private:
    QStringList langNameList;
    QList<LanguageInfo> langInfoList;
    ZV_PRO::LanguageType defaultLangType = ZV_PRO::LANG_ENGLISH;
    ZV_PRO::LanguageType currentLangType = ZV_PRO::LANG_ENGLISH;
};
