/*
 * Reads format presets from a resource file and offers the loading, saving and lookup steps for
 * the XML settings files. A preset reader drops its previous record, loads the file afresh, finds
 * the format by id and fills a new record with trimmed values that carry display units. A null
 * result means that the file, the format or the needed child element was not available. The
 * records sit in static pointers that are replaced without a lock, so calls of the same reader
 * must not overlap.
 */
#include "QVideoSettingXml.h"

#include "QProjectConfig.h"
#include "ZVXmlFiles.h"

#include <QFileInfo>

// The class owns what these point to. They start null, which makes the first delete in each reader
// a harmless no-op.
FormatAllInfo* QVideoSettingXml::m_formatInfo = nullptr;
QualitySet* QVideoSettingXml::m_highQualitySet = nullptr;
FileFormatInfo* QVideoSettingXml::m_fileFormatInfo = nullptr;
QualitySet* QVideoSettingXml::m_defaultQualitySet = nullptr;
convertedInfo* QVideoSettingXml::m_convertInfo = nullptr;

// Fails only when loadDom does. A document without a root element counts as valid and gets an
// empty ROOTITEM, so that callers can search or append below the root; this changes the document
// in memory, not the file.
bool QVideoSettingXml::isValidFile(const QString& path, QDomDocument& doc)
{
    if (!ZVXmlFiles::loadDom(path, doc))
        return false;
    if (doc.documentElement().isNull())
        doc.appendChild(doc.createElement("ROOTITEM"));
    return true;
}

bool QVideoSettingXml::SaveXml(const QString& path, const QDomDocument& doc)
{
    return ZVXmlFiles::saveDom(path, doc);
}

QString QVideoSettingXml::appDataFile(const QString& name)
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + "/" + name;
}

QString QVideoSettingXml::defaultSettingFile()
{
    return appDataFile("VideoDefaultSetting.xml");
}

// The rule matters only for a missing file: Direct still tries to load it, Only fails, and
// OrCreate touches the path and hands back a new document with an empty ROOTITEM. That root
// reaches the disk only when the caller saves the document.
bool QVideoSettingXml::loadDocument(const QString& path, QDomDocument& doc, Load rule, bool* existed)
{
    const bool exists = QFileInfo::exists(path);
    // Reports the state before touch can alter it, and is set even when the call then fails.
    if (existed)
        *existed = exists;
    if (exists || rule == Load::Direct)
        return isValidFile(path, doc);
    if (rule == Load::Only)
        return false;
    ZVXmlFiles::touch(path);
    doc = QDomDocument();
    doc.appendChild(doc.createElement("ROOTITEM"));
    return true;
}

// Looks only at direct children of the root and returns the first match, or a null element. QDom
// elements are handles to shared nodes, so changing the result changes the caller's document.
QDomElement QVideoSettingXml::findSection(const QDomDocument& doc, const QString& section)
{
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (!e.isNull() && e.tagName() == section)
            return e;
    }
    return QDomElement();
}

// Format presets ------------------------------------------------------------

namespace {

QString presetFile()
{
    return QZVProjectPath::getResourcePath(QString()) + "/" + "VideoSetting.xml";
}

// The first child node of the document element whose "DevFormat" is the id;
// a node that is not an element reads as having an empty id.
QDomElement findPreset(const QDomDocument& doc, const QString& formatId, bool* found)
{
    *found = false;
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.attribute("DevFormat") == formatId) {
            *found = true;
            return e;
        }
    }
    return QDomElement();
}

// A missing attribute, or a null element, gives an empty string, which analysisTextInfo turns into
// an empty list.
std::string attr8(const QDomElement& e, const char* name)
{
    return e.attribute(name).toUtf8().toStdString();
}

} // namespace

void QVideoSettingXml::analysisTextInfo(const std::string& text, std::vector<std::string>& list)
{
    analysisTextInfo(text, std::string(), list);
}

// Splits at commas, trims spaces and adds the unit to each piece. Empty pieces are dropped and "0"
// becomes "Auto" without a unit: "0, 128,,256" with " kbps" gives "Auto", "128 kbps", "256 kbps".
// The unit must bring its own leading space.
void QVideoSettingXml::analysisTextInfo(const std::string& text, const std::string& unit,
                                        std::vector<std::string>& list)
{
    list.clear();
    if (text.empty())
        return;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        trim(piece);
        if (piece == "0")
            list.push_back("Auto");
        else if (!piece.empty())
            list.push_back(piece + unit);
        // Tested after the piece is stored, so the text behind the last comma is kept as well.
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

// Single-value counterpart of analysisTextInfo: "30" under V_FrameRate becomes "30 fps", and "0"
// becomes "Auto" under any key. Words that already stand for a choice, and keys without a unit,
// keep the trimmed value.
QString QVideoSettingXml::addUnit(const QString& rawValue, const QString& key)
{
    const QString value = rawValue.trimmed();
    if (value == "0")
        return "Auto";
    if (value == "Original" || value == "Auto")
        return value;
    if (key == "V_FrameRate")
        return value + " fps";
    if (key == "V_BitRate" || key == "A_BitRate")
        return value + " kbps";
    if (key == "V_Quality")
        return value + " %";
    if (key == "A_SampleRate")
        return value + " HZ";
    return value;
}

FormatAllInfo* QVideoSettingXml::GetFormatAllInfo(const QString& formatId)
{
    // Invalidates the pointer returned by the previous call, even if this call goes on to fail.
    delete m_formatInfo;
    m_formatInfo = new FormatAllInfo();
    // An empty id must not reach findPreset, where it would match any node that has no DevFormat
    // attribute.
    if (formatId.isEmpty())
        return nullptr;
    QDomDocument doc;
    if (!isValidFile(presetFile(), doc))
        return nullptr;
    bool found = false;
    const QDomElement format = findPreset(doc, formatId, &found);
    // An unknown id yields a null element, whose attributes read as empty and whose children are
    // null, so the test below ends the call.
    m_formatInfo->bOnlyAudio = format.attribute("OnlyAudio") == "Y";
    const QDomElement values = format.firstChildElement("ATTRIBUTE_VALUE");
    if (values.isNull())
        return nullptr;
    FormatAllInfo* info = m_formatInfo;
    // An audio-only format leaves the four video lists empty, as the new record has them.
    if (!info->bOnlyAudio) {
        analysisTextInfo(attr8(values, "V_Encoder"), info->videoEncoders);
        analysisTextInfo(attr8(values, "V_Resolution"), info->resolutions);
        analysisTextInfo(attr8(values, "V_FrameRate"), " fps", info->frameRates);
        analysisTextInfo(attr8(values, "V_BitRate"), " kbps", info->videoBitrates);
    }
    analysisTextInfo(attr8(values, "A_Encoder"), info->audioEncoders);
    analysisTextInfo(attr8(values, "A_Channel"), info->channelsList);
    analysisTextInfo(attr8(values, "A_SampleRate"), " HZ", info->sampleRates);
    analysisTextInfo(attr8(values, "A_BitRate"), " kbps", info->audioBitrates);
    return info;
}

QualitySet* QVideoSettingXml::GetQuality(const QString& qualityTag, const QString& formatId)
{
    delete m_highQualitySet;
    m_highQualitySet = new QualitySet();
    QDomDocument doc;
    if (!isValidFile(presetFile(), doc))
        return nullptr;
    bool found = false;
    const QDomElement format = findPreset(doc, formatId, &found);
    QualitySet* q = m_highQualitySet;
    q->bOnlyAudio = format.attribute("OnlyAudio") == "Y";
    const QDomElement e = format.firstChildElement(qualityTag);
    // The tag test is needed because firstChildElement with an empty name returns the first child
    // element whatever it is called.
    if (e.isNull() || qualityTag.isEmpty())
        return nullptr;
    if (q->bOnlyAudio) {
        q->V_Encoder.clear();
        q->V_Resolution.clear();
        q->V_FrameRate.clear();
        q->V_BitRate.clear();
        q->V_Quality.clear();
    } else {
        q->V_Encoder = e.attribute("V_Encoder").trimmed();
        q->V_Resolution = e.attribute("V_Resolution").trimmed();
        q->V_FrameRate = addUnit(e.attribute("V_FrameRate"), "V_FrameRate");
        q->V_BitRate = addUnit(e.attribute("V_BitRate"), "V_BitRate");
        q->V_Quality = addUnit(e.attribute("V_Quality"), "V_Quality");
    }
    q->A_Encoder = e.attribute("A_Encoder").trimmed();
    q->A_Channel = e.attribute("A_Channel").trimmed();
    q->A_SampleRate = addUnit(e.attribute("A_SampleRate"), "A_SampleRate");
    q->A_BitRate = addUnit(e.attribute("A_BitRate"), "A_BitRate");
    return q;
}

FileFormatInfo* QVideoSettingXml::GetFormatInfo(const QString& formatId)
{
    delete m_fileFormatInfo;
    m_fileFormatInfo = new FileFormatInfo();
    if (formatId.isEmpty())
        return nullptr;
    QDomDocument doc;
    if (!isValidFile(presetFile(), doc))
        return nullptr;
    bool found = false;
    const QDomElement format = findPreset(doc, formatId, &found);
    // The element name has to match the preset file letter for letter, including its spelling.
    const QDomElement e = format.firstChildElement("VIDIO_FOMAT_INFO");
    if (e.isNull())
        return nullptr;
    m_fileFormatInfo->V_Format = e.attribute("V_Format");
    m_fileFormatInfo->V_Extend = e.attribute("V_Extend");
    return m_fileFormatInfo;
}

// Works in place and returns the same string for chaining. Only spaces are removed; tabs and line
// breaks stay. A text of nothing but spaces becomes empty.
std::string& QVideoSettingXml::trim(std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    // Cannot fail here, since a character other than a space was found above. For "  ab " first is
    // 2 and last is 3, so two characters are kept.
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
    return text;
}
