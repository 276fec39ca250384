/*
 * Keeps editor settings as attributes in one XML file, where a setting is found by its element
 * name and attribute name. The setting getters and setters go through readValue() or writeValue(),
 * which check both names, load the whole file, change the tree in memory and save it again with
 * SaveXml(). Nothing is cached between calls, so each read sees what the file holds at that
 * moment. When loading fails, both stop before the save and leave the existing file as it is.
 */
#include "QVedioEditSettingXml.h"

#include "QProjectConfig.h"
#include "ZVXmlFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kVeSettingScreenshots = "Screenshots";

// Looks only at the direct children of the root and returns the first match, so a later element of
// the same name is not reached. Text and comment nodes become null elements in toElement() and are
// skipped. A null result means not found.
QDomElement veSettingFindItem(const QDomElement& root, const QString& item)
{
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        if (!e.isNull() && e.tagName() == item)
            return e;
    }
    return QDomElement();
}

// A missing file or one without a root starts as an empty "ROOTITEM".
QDomElement veSettingRoot(QDomDocument& doc)
{
    QDomElement root = doc.documentElement();
    if (root.isNull()) {
        root = doc.createElement("ROOTITEM");
        doc.appendChild(root);
    }
    return root;
}

// Opens the file for a read or a write; false when it exists but cannot be read.
bool veSettingLoad(const QString& path, QDomDocument& doc)
{
    if (!QFileInfo::exists(path)) {
        veSettingRoot(doc);
        return true;
    }
    return QVedioEditSettingXml::isValidFile(path, doc);
}

}  // namespace

QString QVedioEditSettingXml::filePath()
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + "/VedioEditDefaultSetting.xml";
}

bool QVedioEditSettingXml::isValidFile(QString path, QDomDocument& document)
{
    if (!ZVXmlFiles::loadDom(path, document))
        return false;
    veSettingRoot(document);
    return true;
}

bool QVedioEditSettingXml::SaveXml(QString path, QDomDocument document)
{
    return ZVXmlFiles::saveDom(path, document);
}

QString QVedioEditSettingXml::readValue(const QString& item, const QString& attribute,
                                        const QString& defaultValue, bool storeDefault)
{
    if (!ZVXmlFiles::checkName(item, "element") || !ZVXmlFiles::checkName(attribute, "attribute"))
        return defaultValue;
    const QString path = filePath();
    QDomDocument doc;
    if (!veSettingLoad(path, doc))
        return defaultValue;
    QString result = defaultValue;
    QDomElement root = veSettingRoot(doc);
    QDomElement e = veSettingFindItem(root, item);
    if (!e.isNull()) {
        const QString value = e.attribute(attribute);
        // An absent attribute and one stored as an empty string look the same here, so both yield
        // the default. storeDefault matters only for an element that exists; the branch below
        // writes the default either way.
        if (!value.isEmpty())
            result = value;
        else if (storeDefault)
            e.setAttribute(attribute, defaultValue);
    } else {
        e = doc.createElement(item);
        e.setAttribute(attribute, defaultValue);
        root.appendChild(e);
    }
    // QDomElement is a handle into the document, so the changes made through e are already part of
    // doc.
    SaveXml(path, doc);
    return result;
}

// A write on a missing file or element creates them: the value would be lost otherwise.
void QVedioEditSettingXml::writeValue(const QString& item, const QString& attribute,
                                      const QString& value)
{
    if (!ZVXmlFiles::checkName(item, "element") || !ZVXmlFiles::checkName(attribute, "attribute"))
        return;
    const QString path = filePath();
    QDomDocument doc;
    if (!veSettingLoad(path, doc))
        return;
    QDomElement root = veSettingRoot(doc);
    QDomElement e = veSettingFindItem(root, item);
    if (e.isNull()) {
        e = doc.createElement(item);
        root.appendChild(e);
    }
    e.setAttribute(attribute, value);
    SaveXml(path, doc);
}

QString QVedioEditSettingXml::getCaptureImgSuffix()
{
    return readValue(kVeSettingScreenshots, "IMG_SUFFIX", "JPG", true);
}

void QVedioEditSettingXml::setCaptureImgSuffix(QString suffix)
{
    writeValue(kVeSettingScreenshots, "IMG_SUFFIX", suffix);
}

QString QVedioEditSettingXml::getCaptrueImaSavePath()
{
    const QString documents = QZVProjectPath::getDocumentPath(QString(), QString());
    QString folder = documents + "/Converted/Screenshots/";
    // The default folder is created on demand before the stored value is looked up; if that fails,
    // the documents folder becomes the default. A folder stored earlier still wins over both.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        folder = documents;
    return readValue(kVeSettingScreenshots, "IMG_Folder", folder, true);
}

void QVedioEditSettingXml::setCaptrueImaPath(QString folder)
{
    writeValue(kVeSettingScreenshots, "IMG_Folder", folder);
}

QString QVedioEditSettingXml::GetItemValue(QString item, QString attribute, QString defaultValue)
{
    return readValue(item, attribute, defaultValue, false);
}

void QVedioEditSettingXml::SetItemValue(QString item, QString attribute, QString value)
{
    writeValue(item, attribute, value);
}
