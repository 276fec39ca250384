/*
 * Turns language types into display names, type names and abbreviations and back. The offered
 * languages come from an XML list, the default from a small text file, and the fixed mapping from
 * a table whose row index is the enum value. A chosen display name is looked up in the list, its
 * type name goes through the table, and the resulting type becomes the current language. Unknown
 * input falls back to English at each step.
 */
#include "QZVProLanguageSetting.h"

#include "QProjectConfig.h"
#include "ZVXmlFiles.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Row order must follow ZV_PRO::LanguageType, since indexes are cast to the enum and back:
// LANG_GERMAN is 2, so row 2 holds "German" and "de".
struct LangRow
{
    const char* typeName;
    const char* abbr;
};
// Japanese keeps "jp", the abbreviation its translation files are named by.
const LangRow kLanguages[] = {
    {"English", "en"}, {"Chinese", "zh"}, {"German", "de"}, {"French", "fr"}, {"Japanese", "jp"}, {"Spanish", "es"},
};
const int kLanguageCount = int(sizeof(kLanguages) / sizeof(kLanguages[0]));
} // namespace

QZVProLanguageSetting::QZVProLanguageSetting()
{
    // Only the list and the default are loaded; the current language stays LANG_ENGLISH until a
    // setter is called.
    const QString res = QZVProjectPath::getResourcePath(QString());
    loadLangFile(res + "/Language/Language.xml");
    loadDefaultFile(res + "/Language/LanguageConfig.dat");
}

void QZVProLanguageSetting::loadLangFile(const QString& path)
{
    // Cleared before the checks, so a missing or broken file leaves both lists empty rather than
    // stale.
    langNameList.clear();
    langInfoList.clear();
    QDomDocument doc;
    if (!QFileInfo::exists(path) || !isValidFile(path, doc))
        return;
    const QDomNodeList children = doc.documentElement().childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement e = children.at(i).toElement(); // a non-element reads as empty
        LanguageInfo info;
        info.file = e.attribute("Language_File");
        info.type = e.attribute("Language_Type");
        info.name = e.attribute("Language_Name");
        langNameList.append(info.name);
        langInfoList.append(info);
    }
}

void QZVProLanguageSetting::loadDefaultFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Text after the first zero byte is dropped. "DE" followed by a zero and more bytes becomes
    // "de", hence LANG_GERMAN.
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    defaultLangType = abbrToType(QString::fromLatin1(bytes).toLower().trimmed());
}

bool QZVProLanguageSetting::isValidFile(const QString& path, QDomDocument& doc)
{
    return ZVXmlFiles::loadDom(path, doc, true);
}

QStringList QZVProLanguageSetting::GetLangNameList() const { return langNameList; }

LanguageInfo QZVProLanguageSetting::getLanguageInfo(const QString& name) const
{
    // Searched from the end, so the last of several entries with one name wins; getLangName
    // searches forwards and takes the first.
    for (int i = langInfoList.size() - 1; i >= 0; --i)
        if (langInfoList[i].name == name)
            return langInfoList[i];
    return LanguageInfo();
}

ZV_PRO::LanguageType QZVProLanguageSetting::getTypeForLangName(const QString& name) const
{
    QString typeName = "English";
    for (int i = langInfoList.size() - 1; i >= 0; --i) {
        if (langInfoList[i].name == name) {
            typeName = langInfoList[i].type;
            break;
        }
    }
    return typeNameToType(typeName);
}

void QZVProLanguageSetting::setCurrtLangType(const QString& name)
{
    // Ends in the virtual enum overload, so a subclass overriding that one also sees choices made
    // by name.
    setCurrtLangType(getTypeForLangName(name));
}

void QZVProLanguageSetting::setCurrtLangType(ZV_PRO::LanguageType type) { currentLangType = type; }
ZV_PRO::LanguageType QZVProLanguageSetting::getCurrtLangType() const { return currentLangType; }
QString QZVProLanguageSetting::getCurrtLangAddrName() const { return getLangAbbr(currentLangType); }
QString QZVProLanguageSetting::getDefaultAbbr() const { return getLangAbbr(defaultLangType); }
QString QZVProLanguageSetting::getDefaultLangName() const { return getLangName(defaultLangType); }

QString QZVProLanguageSetting::getLangName(ZV_PRO::LanguageType type) const
{
    const QString typeName = getLangTypeName(type);
    for (const LanguageInfo& info : langInfoList)
        if (info.type == typeName)
            return info.name;
    return "English";
}

QString QZVProLanguageSetting::getLangTypeName(ZV_PRO::LanguageType type)
{
    // An enum can carry any cast integer, so the index is checked before the table is read.
    const int i = static_cast<int>(type);
    return (i >= 0 && i < kLanguageCount) ? QString(kLanguages[i].typeName) : QString("English");
}

QString QZVProLanguageSetting::getLangAbbr(ZV_PRO::LanguageType type)
{
    const int i = static_cast<int>(type);
    return (i >= 0 && i < kLanguageCount) ? QString(kLanguages[i].abbr) : QString("en");
}

ZV_PRO::LanguageType QZVProLanguageSetting::typeNameToType(const QString& typeName)
{
    for (int i = 0; i < kLanguageCount; ++i)
        if (typeName == kLanguages[i].typeName)
            return static_cast<ZV_PRO::LanguageType>(i);
    return ZV_PRO::LANG_ENGLISH;
}

ZV_PRO::LanguageType QZVProLanguageSetting::abbrToType(const QString& abbr)
{
    // The comparison is case-sensitive, which is why loadDefaultFile lowers its text first.
    for (int i = 0; i < kLanguageCount; ++i)
        if (abbr == kLanguages[i].abbr)
            return static_cast<ZV_PRO::LanguageType>(i);
    return ZV_PRO::LANG_ENGLISH;
}

QString QZVProLanguageSetting::abbrToLangTypeName(const QString& abbr)
{
    return getLangTypeName(abbrToType(abbr));
}
