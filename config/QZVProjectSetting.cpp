/*
 * Holds the settings object and the language settings for the whole process, and keeps a small XML
 * file of named values. The static functions reach the shared state through one instance, built on
 * first use and deleted by a static guard object at exit. Installing a settings object loads it;
 * it is then saved on request and once at quit, where a flag keeps the different exit paths from
 * saving again. The XML values are not cached: each read or write parses the file anew, and a
 * write saves the whole document.
 */
#include "QZVProjectSetting.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "ZVXmlFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

QZVProjectSetting* QZVProjectSetting::s_proSetting = nullptr;
QZVProjectSetting::autoFree QZVProjectSetting::s_autoFree;
QString QZVProjectSetting::m_logFilePath = "";
QString QZVProjectSetting::s_attributeFilePath = "";

QZVProjectSetting* QZVProjectSetting::projectInstance()
{
    if (!s_proSetting)
        s_proSetting = new QZVProjectSetting();
    return s_proSetting;
}

QZVProjectSetting::QZVProjectSetting() : proLangSetting(new QZVProLanguageSetting()) {}

QZVProjectSetting::~QZVProjectSetting()
{
    cleanUp();
}

void QZVProjectSetting::cleanUp()
{
    // Calls saveValues directly because saveNow works through s_proSetting, which autoFree has
    // already cleared by the time the destructor gets here. The save comes before the delete and
    // is skipped if the quit handler has run.
    if (proDataConfig) {
        if (!savedAtQuit)
            proDataConfig->saveValues();
        delete proDataConfig;
        proDataConfig = nullptr;
    }
    delete proLangSetting;
    proLangSetting = nullptr;
}

QZVProjectSetting::autoFree::~autoFree()
{
    if (!s_proSetting)
        return;
    QZVProjectSetting* instance = s_proSetting;
    // Cleared before the delete, so saveAtQuit and saveNow find no instance while the destructor
    // is running.
    s_proSetting = nullptr;
    delete instance;
}

void QZVProjectSetting::setProDataConfig(QBaseAppConfigure* config)
{
    // The holder owns the installed object and frees the previous one. Installing the same pointer
    // again keeps it and only reloads its values.
    if (proDataConfig && proDataConfig != config)
        delete proDataConfig;
    proDataConfig = config;
    // A newly installed object has not been saved yet, so the save at quit is armed again.
    savedAtQuit = false;
    if (!config)
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The handlers are registered once per process. They look up the installed object when
        // they run, so replacing it needs no new connection. Without an application object nothing
        // is registered and cleanUp does the save.
        static bool connected = false;
        if (!connected) {
            connected = true;
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { saveAtQuit(); });
            // Without an event loop, still save while the application object
            // (and the log) exist rather than during static destruction.
            qAddPostRoutine([] { saveAtQuit(); });
        }
    }
    config->loadValues();
}

bool QZVProjectSetting::saveAtQuit()
{
    QZVProjectSetting* self = s_proSetting;
    if (!self || !self->proDataConfig || self->savedAtQuit)
        return false;
    // Set before saving, so the post routine that follows aboutToQuit returns at once.
    self->savedAtQuit = true;
    return saveNow();
}

bool QZVProjectSetting::saveNow()
{
    QZVProjectSetting* self = s_proSetting;
    if (!self || !self->proDataConfig)
        return false;
    return self->proDataConfig->saveValues();
}

void QZVProjectSetting::setLogFilePath(const QString& path)
{
    m_logFilePath = path;
    QZVProjectPath::formatPath(m_logFilePath);
}

QString QZVProjectSetting::getLogFilePath() { return m_logFilePath; }

void QZVProjectSetting::setLanguageType(const QString& name)
{
    if (QZVProLanguageSetting* lang = projectInstance()->proLangSetting)
        lang->setCurrtLangType(name);
}

ZV_PRO::LanguageType QZVProjectSetting::getLanguageType()
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    return lang ? lang->getCurrtLangType() : ZV_PRO::LANG_ENGLISH;
}

QString QZVProjectSetting::getLanguageString(ZV_PRO::LanguageType type)
{
    // Called only so that the instance exists afterwards; the text comes from a static table.
    projectInstance();
    return QZVProLanguageSetting::getLangTypeName(type);
}

QString QZVProjectSetting::getLanguageShortString(ZV_PRO::LanguageType type)
{
    projectInstance();
    return QZVProLanguageSetting::getLangAbbr(type);
}

QStringList QZVProjectSetting::GetLanguage(const QString& xmlPath)
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    if (!lang)
        return QStringList();
    // Replaces the list held by the shared language object, so later lookups by name use this file
    // too.
    lang->loadLangFile(xmlPath);
    return lang->GetLangNameList();
}

LanguageInfo QZVProjectSetting::GetLanguageFile(const QString& xmlPath, const QString& name)
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    if (!lang)
        return LanguageInfo();
    lang->loadLangFile(xmlPath);
    return lang->getLanguageInfo(name);
}

QString QZVProjectSetting::getDefaultLangName()
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    return lang ? lang->getDefaultLangName() : QString("English");
}

QString QZVProjectSetting::getDefaultLangAddrName()
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    return lang ? lang->getDefaultAbbr() : QString("en");
}

QString QZVProjectSetting::getLangAddrName()
{
    QZVProLanguageSetting* lang = projectInstance()->proLangSetting;
    return lang ? lang->getCurrtLangAddrName() : QString("en");
}

void QZVProjectSetting::setAttributeFilePath(const QString& path) { s_attributeFilePath = path; }

QString QZVProjectSetting::getAttributeFilePath()
{
    // An empty path means not set yet, so the default location is filled in on first use.
    if (s_attributeFilePath.isEmpty())
        InitAttributeFilePath();
    QZVProjectPath::formatPath(s_attributeFilePath);
    return s_attributeFilePath;
}

void QZVProjectSetting::InitAttributeFilePath()
{
    s_attributeFilePath = QZVProjectPath::getAppDataPath(QString(), QString()) + "/" + "ProjectDefaultSetting.xml";
}

bool QZVProjectSetting::loadAttributeDocument(QDomDocument& doc)
{
    const QString path = getAttributeFilePath();
    // A missing file counts as an empty document: the root is made in memory and reaches the disk
    // when the caller saves.
    if (!QFileInfo::exists(path)) {
        ZVXmlFiles::touch(path);
        doc.appendChild(doc.createElement("ROOTITEM"));
        return true;
    }
    return isValidFile(path, doc);
}

static QDomElement findSection(const QDomDocument& doc, const QString& section)
{
    // Looks at direct children of the root and returns the first match. The element shares its
    // data with the document, so changing it changes the document.
    const QDomNodeList children = doc.documentElement().childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement e = children.at(i).toElement();
        if (!e.isNull() && e.tagName() == section)
            return e;
    }
    return QDomElement();
}

QString QZVProjectSetting::GetItemValue(const QString& section, const QString& key, const QString& defaultValue)
{
    if (!ZVXmlFiles::checkName(section, "section") || !ZVXmlFiles::checkName(key, "key"))
        return defaultValue;
    QDomDocument doc;
    if (!loadAttributeDocument(doc))
        return defaultValue;
    QDomElement e = findSection(doc, section);
    if (!e.isNull()) {
        const QString value = e.attribute(key);
        // An attribute stored as empty text reads like an absent one and gives the default.
        return value.isEmpty() ? defaultValue : value;
    }
    // Reading an unknown section adds it to the file, without the key, and still returns the
    // default.
    doc.documentElement().appendChild(doc.createElement(section));
    SaveXml(getAttributeFilePath(), doc);
    return defaultValue;
}

bool QZVProjectSetting::SetItemValue(const QString& section, const QString& key, const QString& value)
{
    if (!ZVXmlFiles::checkName(section, "section") || !ZVXmlFiles::checkName(key, "key"))
        return false;
    QDomDocument doc;
    if (!loadAttributeDocument(doc))
        return false;
    QDomElement e = findSection(doc, section);
    // appendChild returns the node inside the document, so the attribute set next is part of what
    // gets saved.
    if (e.isNull())
        e = doc.documentElement().appendChild(doc.createElement(section)).toElement();
    e.setAttribute(key, value);
    return SaveXml(getAttributeFilePath(), doc);
}

bool QZVProjectSetting::isValidFile(const QString& path, QDomDocument& doc)
{
    return ZVXmlFiles::loadDom(path, doc);
}

bool QZVProjectSetting::SaveXml(const QString& path, const QDomDocument& doc)
{
    return ZVXmlFiles::saveDom(path, doc);
}
