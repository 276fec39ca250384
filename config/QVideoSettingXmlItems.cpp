// Item access to VideoDefaultSetting.xml: sections, screenshots, recent regions.
#include "QVideoSettingXml.h"

#include "QProjectConfig.h"
#include "ZVXmlFiles.h"

#include <QDebug>
#include <QDir>

namespace {
// Applies to both reading and writing of the region list.
const int kMaxRecentRegions = 50;

// A null key means that the caller has only a section to check. An empty but non-null key still
// goes through checkName.
bool namesOk(const QString& section, const QString& key)
{
    return ZVXmlFiles::checkName(section, "section") && (key.isNull() || ZVXmlFiles::checkName(key, "key"));
}
} // namespace

// Returns the stored text or the default. A missing section is created, but the default is not
// written under the key; ensureScreenshotValue does that for its own section.
QString QVideoSettingXml::GetItemValue(const QString& section, const QString& key, const QString& defaultValue,
                                       const QString& file)
{
    if (!namesOk(section, key))
        return defaultValue;
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return defaultValue;
    QString value = defaultValue;
    QDomElement e = findSection(doc, section);
    if (!e.isNull()) {
        const QString stored = e.attribute(key);
        // An empty attribute counts as not set, so a caller cannot tell a stored empty string from
        // a missing one.
        if (!stored.isEmpty())
            value = stored;
    } else {
        doc.documentElement().appendChild(doc.createElement(section));
    }
    // The file is written on each successful load, even if nothing changed. GetItemValueIfHas does
    // the same lookup without adding the section or saving.
    SaveXml(path, doc);
    return value;
}

QString QVideoSettingXml::GetItemValueIfHas(const QString& section, const QString& key, const QString& defaultValue,
                                            const QString& file)
{
    if (!namesOk(section, key))
        return defaultValue;
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return defaultValue;
    const QDomElement e = findSection(doc, section);
    const QString stored = e.isNull() ? QString() : e.attribute(key);
    return stored.isEmpty() ? defaultValue : stored;
}

// A missing file or section is created, so the value is never dropped.
bool QVideoSettingXml::SetItemValue(const QString& section, const QString& key, const QString& value,
                                    const QString& file)
{
    if (!namesOk(section, key))
        return false;
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return false;
    QDomElement e = findSection(doc, section);
    if (e.isNull())
        e = doc.documentElement().appendChild(doc.createElement(section)).toElement();
    // Replaces the value under this key and leaves the other attributes of the section as they
    // are.
    e.setAttribute(key, value);
    return SaveXml(path, doc);
}

// Removes a whole section with all its keys. True means that the file was there and loaded; it
// does not tell whether the section was found.
bool QVideoSettingXml::RemoveItem(const QString& section, const QString& file)
{
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    bool existed = false;
    QDomDocument doc;
    // With OrCreate a missing file still loads as a new document, so existed is needed to tell the
    // two cases apart.
    if (!loadDocument(path, doc, Load::OrCreate, &existed) || !existed)
        return false;
    const QDomElement e = findSection(doc, section);
    if (!e.isNull())
        doc.documentElement().removeChild(e);
    SaveXml(path, doc);
    return true;
}

// Returns the stored value, or stores the default and returns it. On a fresh file the first
// getCaptureImgSuffix call writes "JPEG", and later calls read it back. If loading fails, the
// default is returned without being stored.
QString QVideoSettingXml::ensureScreenshotValue(const QString& key, const QString& defaultValue)
{
    const QString path = defaultSettingFile();
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return defaultValue;
    QString value = defaultValue;
    QDomElement e = findSection(doc, "Screenshots");
    if (e.isNull()) {
        e = doc.documentElement().appendChild(doc.createElement("Screenshots")).toElement();
        e.setAttribute(key, defaultValue);
    } else if (e.attribute(key).isEmpty()) {
        e.setAttribute(key, defaultValue);
    } else {
        value = e.attribute(key);
    }
    SaveXml(path, doc);
    return value;
}

bool QVideoSettingXml::setScreenshotValue(const QString& key, const QString& value)
{
    return SetItemValue("Screenshots", key, value, QString());
}

QString QVideoSettingXml::getCaptureImgSuffix()
{
    return ensureScreenshotValue("IMG_SUFFIX", "JPEG");
}

bool QVideoSettingXml::setCaptureImgSuffix(const QString& suffix)
{
    return setScreenshotValue("IMG_SUFFIX", suffix);
}

// The default folder is stored on the first call. From then on the stored folder is returned, even
// if the document path changes.
QString QVideoSettingXml::getCaptrueImaSavePath()
{
    qDebug() << defaultSettingFile();
    const QString documents = QZVProjectPath::getDocumentPath(QString(), QString());
    QString folder = documents + "/Screenshots/";
    // The folder is created before the stored setting is looked at, so it appears even if another
    // one is configured. If it cannot be made, the document folder becomes the default.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        folder = documents;
    return ensureScreenshotValue("IMG_Folder", folder);
}

bool QVideoSettingXml::setCaptrueImaPath(const QString& folder)
{
    return setScreenshotValue("IMG_Folder", folder);
}

// Adds the stored regions to the caller's list without clearing it first. Entries that are not
// well formed are skipped.
void QVideoSettingXml::AnalysisRecentRecordRect(QList<RecordRegionInfo>& regions, const QString& file)
{
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return;
    const QDomElement section = findSection(doc, "RecentUsedRegion");
    if (section.isNull()) {
        doc.documentElement().appendChild(doc.createElement("RecentUsedRegion"));
        SaveXml(path, doc);
        return;
    }
    const QDomNodeList children = section.childNodes();
    // The limit counts child nodes, including those skipped below, so fewer than 50 regions may
    // come out of a longer section.
    const int n = qMin(children.count(), kMaxRecentRegions);
    for (int i = 0; i < n; ++i) {
        const QDomElement e = children.at(i).toElement();
        if (e.isNull() || e.tagName() != "RecRegion")
            continue;
        // Empty parts are kept so that the count shows a malformed entry. The text
        // "-1920_0_800_600" gives four parts, and the minus sign does not disturb the split.
        const QStringList parts = e.attribute("Rect").split('_', Qt::KeepEmptyParts);
        if (parts.size() != 4)
            continue;
        regions.append(RecordRegionInfo(e.attribute("Name"), QRect(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10),
                                                                   parts[2].toInt(nullptr, 10), parts[3].toInt(nullptr, 10))));
    }
}

bool QVideoSettingXml::SaveRecentRecordRect(const QList<RecordRegionInfo>& regions, const QString& file)
{
    const QString path = file.isEmpty() ? defaultSettingFile() : file;
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return false;
    QDomElement section = findSection(doc, "RecentUsedRegion");
    if (section.isNull())
        section = doc.documentElement().appendChild(doc.createElement("RecentUsedRegion")).toElement();
    // The list replaces the stored one completely, so the old entries go first. An empty list
    // leaves an empty section.
    while (section.hasChildNodes())
        section.removeChild(section.firstChild());
    // Regions past the limit are not stored: of 60 entries the first 50 are kept, so callers
    // should put the newest first if those matter.
    for (int i = 0; i < regions.size() && i < kMaxRecentRegions; ++i) {
        const QRect& r = regions[i].rect;
        QDomElement e = doc.createElement("RecRegion");
        e.setAttribute("Name", regions[i].text);
        // Stored as left, top, width and height, the order in which AnalysisRecentRecordRect
        // passes them to QRect. A region at 10,20 of size 300 by 200 becomes "10_20_300_200".
        e.setAttribute("Rect", QString("%1_%2_%3_%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height()));
        section.appendChild(e);
    }
    return SaveXml(path, doc);
}
