// Default output formats, the older watermark items, language lists and play lists.
#include "QVideoSettingXml.h"

#include "ZVXmlFiles.h"

#include <QFileInfo>

namespace {
// The format and play list files are resolved through appDataFile, while the watermark section
// lives in the general settings file given by defaultSettingFile.
const char* kFormatFile = "VideoDefaultFormatSetting.xml";
const char* kPlayListFile = "CustomedLists.xml";
const char* kWatermarkSection = "WaterMark_Item";
} // namespace

// Scans the direct children of the root and returns the first whose Format_ID matches exactly. The
// result is a handle on the node inside doc, so a caller that sets attributes on it edits the
// document it is about to save. No match gives a null element.
QDomElement QVideoSettingXml::findFormat(const QDomDocument& doc, const QString& formatId)
{
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (!e.isNull() && e.attribute("Format_ID") == formatId)
            return e;
    }
    return QDomElement();
}

// The returned set belongs to this object and is deleted by the next call, so callers must neither
// delete it nor keep the pointer. The second parameter is ignored. Null means the file did not
// load or the format has no stored child.
QualitySet* QVideoSettingXml::GetDefaultFormat(const QString& formatId, QualitySet*)
{
    delete m_defaultQualitySet;
    // The new set is in place before anything can fail, so the member never points to the deleted
    // one on the early returns.
    m_defaultQualitySet = new QualitySet();
    QDomDocument doc;
    if (!loadDocument(appDataFile(kFormatFile), doc, Load::Only))
        return nullptr;
    const QDomElement entry = findFormat(doc, formatId);
    if (entry.isNull() || !entry.hasChildNodes())
        return nullptr;
    const QDomElement q = entry.firstChild().toElement();
    QualitySet* set = m_defaultQualitySet;
    // Only an exact "Y" means audio only. A missing attribute reads as false, and the video fields
    // are then read too.
    set->bOnlyAudio = q.attribute("OnlyAudio") == "Y";
    if (!set->bOnlyAudio) {
        set->V_Encoder = q.attribute("V_Encoder").trimmed();
        set->V_Resolution = q.attribute("V_Resolution").trimmed();
        set->V_FrameRate = q.attribute("V_FrameRate").trimmed();
        set->V_BitRate = q.attribute("V_BitRate").trimmed();
        set->V_Quality = q.attribute("V_Quality").trimmed();
    }
    set->A_Encoder = q.attribute("A_Encoder").trimmed();
    set->A_Channel = q.attribute("A_Channel").trimmed();
    set->A_SampleRate = q.attribute("A_SampleRate").trimmed();
    set->A_BitRate = q.attribute("A_BitRate").trimmed();
    return set;
}

// Updates the entry of this format or creates it. The values go on the first child element of the
// entry, not on the entry itself, which carries the Format_ID.
bool QVideoSettingXml::SetDefaultFormat(const QString& formatId, QualitySet* format)
{
    if (!format)
        return false;
    const QString path = appDataFile(kFormatFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return false;
    QDomElement entry = findFormat(doc, formatId);
    if (entry.isNull()) {
        entry = doc.createElement("FORMAT_");
        entry.setAttribute("Format_ID", formatId);
        doc.documentElement().appendChild(entry);
    }
    // An entry can exist without a child element, so the child is checked separately from the
    // entry and added when absent.
    QDomElement q = entry.firstChildElement();
    if (q.isNull())
        q = entry.appendChild(doc.createElement("Format_Custom")).toElement();
    // The video values are written even for an audio-only format. GetDefaultFormat skips them
    // while OnlyAudio is "Y", and they are there again once it becomes "N".
    q.setAttribute("OnlyAudio", format->bOnlyAudio ? "Y" : "N");
    q.setAttribute("V_Encoder", format->V_Encoder);
    q.setAttribute("V_Resolution", format->V_Resolution);
    q.setAttribute("V_FrameRate", format->V_FrameRate);
    q.setAttribute("V_BitRate", format->V_BitRate);
    q.setAttribute("V_Quality", format->V_Quality);
    q.setAttribute("A_Encoder", format->A_Encoder);
    q.setAttribute("A_Channel", format->A_Channel);
    q.setAttribute("A_SampleRate", format->A_SampleRate);
    q.setAttribute("A_BitRate", format->A_BitRate);
    return SaveXml(path, doc);
}

// Sets one attribute on the entry itself, beside Format_ID. GetDefaultFormatValue reads the same
// place, whereas GetDefaultFormat reads the child, so the two kinds of value do not mix.
bool QVideoSettingXml::SetDefaultFormatValue(const QString& formatId, const QString& key, const QString& value)
{
    if (!ZVXmlFiles::checkName(key, "attribute"))
        return false;
    const QString path = appDataFile(kFormatFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::Only))
        return false;
    QDomElement entry = findFormat(doc, formatId);
    // An unknown format is refused here and not created, unlike in SetDefaultFormat.
    if (entry.isNull())
        return false;
    entry.setAttribute(key, value);
    return SaveXml(path, doc);
}

QString QVideoSettingXml::GetDefaultFormatValue(const QString& formatId, const QString& key)
{
    QDomDocument doc;
    if (!loadDocument(appDataFile(kFormatFile), doc, Load::Only))
        return QString();
    // A null element answers attribute() with an empty string, so an unknown format and a missing
    // key look the same to the caller.
    return findFormat(doc, formatId).attribute(key);
}

bool QVideoSettingXml::SaveWaterMarkInfo(WatermarkImageSettings s)
{
    // One load and one write for all twelve items.
    const QString path = defaultSettingFile();
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return false;
    QDomElement e = findSection(doc, kWatermarkSection);
    // appendChild returns a plain node, hence the conversion back to an element before attributes
    // can be set.
    if (e.isNull())
        e = doc.documentElement().appendChild(doc.createElement(kWatermarkSection)).toElement();
    e.setAttribute("WaterMark_Image", QString::fromUtf8(s.imagePath.c_str()));
    e.setAttribute("WaterMark_Loop", QString::number(s.loop));
    e.setAttribute("WaterMark_Angle", QString::number(s.angle));
    e.setAttribute("WaterMark_Alpha", QString::number(s.alpha));
    // "%g" keeps six significant digits, so 0.12345678 is stored as 0.123457 and 1.5 as 1.5.
    e.setAttribute("WaterMark_Scale_x", QString::asprintf("%g", s.scaleX));
    e.setAttribute("WaterMark_Scale_y", QString::asprintf("%g", s.scaleY));
    e.setAttribute("WaterMark_Pos_x", QString::number(s.posX));
    e.setAttribute("WaterMark_Pos_y", QString::number(s.posY));
    e.setAttribute("WaterMark_Border", QString::number(s.border));
    e.setAttribute("WaterMark_Margin_v", QString::number(s.marginV));
    e.setAttribute("WaterMark_Margin_h", QString::number(s.marginH));
    e.setAttribute("WaterMark_Align", QString::number(s.align));
    return SaveXml(path, doc);
}

// s is both input and output: the caller fills it with defaults first, and each field is replaced
// where the file has a value.
void QVideoSettingXml::GetWaterMarkInfo(WatermarkImageSettings& s)
{
    const QString path = defaultSettingFile();
    QDomDocument doc;
    QDomElement e;
    // If loading fails, e stays null and text() hands back the current value of each field.
    if (loadDocument(path, doc, Load::OrCreate)) {
        e = findSection(doc, kWatermarkSection);
        // Reading can write: a missing section is added empty and saved, so that later calls find
        // it.
        if (e.isNull()) {
            doc.documentElement().appendChild(doc.createElement(kWatermarkSection));
            SaveXml(path, doc);
        }
    }
    // The current values are the defaults of missing or empty items.
    auto text = [&e](const char* key, const QString& current) {
        const QString stored = e.isNull() ? QString() : e.attribute(key);
        return stored.isEmpty() ? current : stored;
    };
    s.imagePath = text("WaterMark_Image", QString::fromUtf8(s.imagePath.c_str())).toUtf8().toStdString();
    // The fallback covers absent or empty text only. Text that is not a number converts to 0,
    // whatever the field held before.
    s.loop = text("WaterMark_Loop", QString::number(s.loop)).toInt(nullptr, 10);
    s.angle = text("WaterMark_Angle", QString::number(s.angle)).toInt(nullptr, 10);
    s.alpha = text("WaterMark_Alpha", QString::number(s.alpha)).toInt(nullptr, 10);
    s.scaleX = text("WaterMark_Scale_x", QString::asprintf("%g", s.scaleX)).toDouble();
    s.scaleY = text("WaterMark_Scale_y", QString::asprintf("%g", s.scaleY)).toDouble();
    s.posX = text("WaterMark_Pos_x", QString::number(s.posX)).toInt(nullptr, 10);
    s.posY = text("WaterMark_Pos_y", QString::number(s.posY)).toInt(nullptr, 10);
    s.border = text("WaterMark_Border", QString::number(s.border)).toInt(nullptr, 10);
    s.marginV = text("WaterMark_Margin_v", QString::number(s.marginV)).toInt(nullptr, 10);
    s.marginH = text("WaterMark_Margin_h", QString::number(s.marginH)).toInt(nullptr, 10);
    // The alignment is the one item parsed as unsigned, so a stored "-1" does not convert and
    // gives 0.
    s.align = text("WaterMark_Align", QString::number(s.align)).toUInt(nullptr, 10);
}

QStringList QVideoSettingXml::GetLanguage(const QString& file)
{
    QStringList names;
    QDomDocument doc;
    if (!QFileInfo::exists(file) || !ZVXmlFiles::loadDom(file, doc, true))
        return names;
    // Each child node of the root adds one name. A node without Language_Name, such as a comment,
    // adds an empty string.
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling())
        names.append(n.toElement().attribute("Language_Name"));
    return names;
}

// Returns the language file first and its type second. Both are empty when the file cannot be read
// or no name matches.
QPair<QString, QString> QVideoSettingXml::GetLanguageFile(const QString& file, const QString& name)
{
    QPair<QString, QString> result;
    QDomDocument doc;
    if (!QFileInfo::exists(file) || !ZVXmlFiles::loadDom(file, doc, true))
        return result;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        // The loop does not stop at a match, so with duplicate names the last entry wins.
        if (e.attribute("Language_Name") == name)
            result = qMakePair(e.attribute("Language_File"), e.attribute("Language_Type"));
    }
    return result;
}

// Adds the list at the end without looking for an equal name, so appending "A" twice stores two
// entries.
bool QVideoSettingXml::AppendPlayList(const QString& name)
{
    const QString path = appDataFile(kPlayListFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::OrCreate))
        return false;
    QDomElement e = doc.createElement("List_name");
    e.setAttribute("ListName", name);
    if (doc.documentElement().appendChild(e).isNull())
        return false;
    return SaveXml(path, doc);
}

// Searches from the end and removes one entry only. With "A", "B", "A" stored, removing "A" leaves
// "A", "B". False is also the answer when no entry has the name, and the file is then not written.
bool QVideoSettingXml::RemovePlayList(const QString& name)
{
    const QString path = appDataFile(kPlayListFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::Only))
        return false;
    QDomElement root = doc.documentElement();
    for (QDomNode n = root.lastChild(); !n.isNull(); n = n.previousSibling()) {
        if (n.toElement().attribute("ListName") == name) {
            root.removeChild(n);
            return SaveXml(path, doc);
        }
    }
    return false;
}

bool QVideoSettingXml::RemoveAllPlayLists()
{
    const QString path = appDataFile(kPlayListFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::Only))
        return false;
    QDomElement root = doc.documentElement();
    // Empties the root but keeps the root element, so the saved file can still take new lists.
    while (root.hasChildNodes())
        root.removeChild(root.lastChild());
    return SaveXml(path, doc);
}

// Renames the last entry with the old name, in place, so its position in the list stays. Whether
// newName is already taken is not checked.
bool QVideoSettingXml::SetPlayListName(const QString& oldName, const QString& newName)
{
    const QString path = appDataFile(kPlayListFile);
    QDomDocument doc;
    if (!loadDocument(path, doc, Load::Only))
        return false;
    for (QDomNode n = doc.documentElement().lastChild(); !n.isNull(); n = n.previousSibling()) {
        QDomElement e = n.toElement();
        if (!e.isNull() && e.attribute("ListName") == oldName) {
            e.setAttribute("ListName", newName);
            return SaveXml(path, doc);
        }
    }
    return false;
}

// Names come in file order, which is the order in which AppendPlayList added them.
QStringList QVideoSettingXml::GetAllPlayLists()
{
    QStringList names;
    QDomDocument doc;
    if (!loadDocument(appDataFile(kPlayListFile), doc, Load::Only))
        return names;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling())
        names.append(n.toElement().attribute("ListName"));
    return names;
}
