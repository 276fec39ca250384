/*
 * Keeps named lists of selectable encoder settings and moves them between memory and XML.
 * loadDatas clears the XML-backed lists and reads them in a fixed order: bit rates come first,
 * because resolutions and channels look up a bit-rate entry by name and keep a raw pointer to it.
 * The codec lists are not in the XML; readPreDefine fills them from the encoder tables while they
 * are empty. saveDatas writes the layout the readers expect and turns the pointers back into
 * names. The lists own their entries, so a pointer from getFormatParam lasts only until its list
 * is cleared or released.
 */
#include "QMediaFormatList.h"

#include "QFormatAnalysisManager.h"
#include "QXMLElement.h"

#include <QStringList>

#include <algorithm>

using namespace MEDIA_FORMAT;

namespace {

// Sorts the caller's vector itself, so building a text also changes the order in which the values
// are later saved. Values 256 and 128 with a comma give "128,256"; an empty vector gives an empty
// text.
QString joinSorted(std::vector<int>& values, const QString& separator)
{
    std::stable_sort(values.begin(), values.end());
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(separator);
}

QString rateText(float value)
{
    // Six significant digits hide the float's rounding: 29.97f widens to about 29.9699993 but
    // prints as "29.97", and 30 prints as "30".
    return QString::number(double(value), 'g', 6);
}

// Every element of that name among the element's children, in document order.
template <typename F> void forEachChild(QXMLElement* parent, const char* name, F f)
{
    // A missing list element arrives as null and counts as an empty list, so the readers pass
    // GetChild's result on unchecked.
    if (!parent)
        return;
    const QString wanted = QString::fromLatin1(name);
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        QXMLElement* child = parent->GetChildAt(i);
        if (child && child->GetName() == wanted)
            f(child);
    }
}

QString attr(QXMLElement* element, const char* name)
{
    return element->GetChildValue(QString::fromLatin1(name)).toQString();
}

int attrInt(QXMLElement* element, const char* name)
{
    return element->GetChildValue(QString::fromLatin1(name)).toInt();
}

} // namespace

// ---- entries ---------------------------------------------------------------

QString QMediaFormatsParam::displayText()
{
    return joinSorted(values, QStringLiteral(","));
}

QString QMediaFormatsParam::valueText()
{
    return joinSorted(values, QStringLiteral("\n"));
}

void QMediaFormatsParam::setValueText(const QString& text, bool perLine)
{
    // The text replaces the old values instead of adding to them. toInt gives 0 for a piece that
    // is not a whole number, and that 0 is stored.
    values.clear();
    const QStringList pieces = text.split(perLine ? QStringLiteral("\n") : QStringLiteral(","));
    for (const QString& piece : pieces)
        values.push_back(piece.toInt(nullptr, 10));
}

CodecParam::CodecParam(const QString& name, const QString& codecTitle) : title(codecTitle)
{
    setName(name);
}

QString CodecParam::displayText()
{
    return title;
}

QString CodecParam::valueText()
{
    return title;
}

// Changes the shown text only; the name stays the encoder key, so getFormatParam still finds the
// codec.
void CodecParam::setTitle(const QString& text)
{
    title = text;
}

// A 1280 by 720 entry named HD gives "HD:1280*720". valueText leaves the name out, which is the
// form setSizeText can read back.
QString QResolutionsParam::displayText()
{
    return QStringLiteral("%1:%2*%3").arg(Name()).arg(width).arg(height);
}

QString QResolutionsParam::valueText()
{
    return resolutionToText(width, height, QStringLiteral("*"));
}

void QResolutionsParam::setSizeText(const QString& text)
{
    resolutionFromText(width, height, text);
}

QString FrameRateParam::displayText()
{
    QStringList parts;
    for (const FrameRate& rate : frameRates)
        parts << rateText(rate.value);
    return parts.join(QStringLiteral(" ,"));
}

QString FrameRateParam::valueText()
{
    QStringList parts;
    for (const FrameRate& rate : frameRates)
        parts << rateText(rate.value);
    return parts.join(QStringLiteral("\n"));
}

QString ChannelsParam::displayText()
{
    return QString::number(value);
}

QString ChannelsParam::valueText()
{
    return QString::number(value);
}

// ---- size texts -------------------------------------------------------------

QString resolutionToText(unsigned int width, unsigned int height, const QString& separator)
{
    return QStringLiteral("%1%2%3").arg(width).arg(separator).arg(height);
}

QString resolutionToText(const int* size, const QString& separator)
{
    if (!size)
        return QString();
    return resolutionToText(unsigned(size[0]), unsigned(size[1]), separator);
}

QString resolutionToText(const unsigned int* size, const QString& separator)
{
    if (!size)
        return QString();
    return resolutionToText(size[0], size[1], separator);
}

// Looks for "*" first, then "x", then "X". For "1920x1080" the separator is at index 4, so left(4)
// gives 1920 and mid(5) gives 1080.
void resolutionFromText(unsigned int& width, unsigned int& height, const QString& text)
{
    QString separator;
    if (text.contains(QLatin1Char('*')))
        separator = QStringLiteral("*");
    else if (text.contains(QLatin1Char('x')))
        separator = QStringLiteral("x");
    else if (text.contains(QLatin1Char('X')))
        separator = QStringLiteral("X");
    else
        return;
    const int at = text.indexOf(separator);
    // The separator is known to exist, so this catches a text that starts with it, such as "*720",
    // and keeps the old pair. Past this point both numbers are written, and a half that is not a
    // number becomes 0.
    if (at <= 0)
        return;
    width = unsigned(text.left(at).toInt(nullptr, 10));
    height = unsigned(text.mid(at + 1).toInt(nullptr, 10));
}

void resolutionFromText(unsigned int* size, const QString& text)
{
    if (size)
        resolutionFromText(size[0], size[1], text);
}

void resolutionFromText(int* size, const QString& text)
{
    if (!size)
        return;
    // Starts from the current values because the unsigned overload may return without writing; the
    // copy back then leaves the pair as it was.
    unsigned int w = unsigned(size[0]), h = unsigned(size[1]);
    resolutionFromText(w, h, text);
    size[0] = int(w);
    size[1] = int(h);
}

// ---- the lists ----------------------------------------------------------------

QMediaFormatList::QMediaFormatList()
{
    // Slot 0 stays null so that the FormatList values 1 to 8 index the array directly.
    for (int i = 1; i <= 8; ++i)
        m_lists[i] = new ParamList();
}

QMediaFormatList::~QMediaFormatList()
{
    // The bit-rate lists go before the resolutions and channels that point into them; this order
    // works because deleting an entry does not follow its bitRate link.
    for (int i = 1; i <= 8; ++i) {
        releaseList(m_lists[i]);
        m_lists[i] = nullptr;
    }
}

void QMediaFormatList::releaseList(ParamList* list)
{
    if (!list)
        return;
    for (QMediaFormatsParam* entry : *list)
        delete entry;
    delete list;
}

QMediaFormatList::ParamList* QMediaFormatList::getFormatList(FormatList list)
{
    if (list < 1 || list > 8)
        return nullptr;
    return m_lists[list];
}

// Linear, case-sensitive search. With duplicate names the entry added first wins. An empty name
// gives null, which is how a missing bitRate text becomes a null link.
QMediaFormatsParam* QMediaFormatList::getFormatParam(QString name, FormatList list)
{
    ParamList* entries = getFormatList(list);
    if (name.isEmpty() || !entries)
        return nullptr;
    for (QMediaFormatsParam* entry : *entries)
        if (entry->Name() == name)
            return entry;
    return nullptr;
}

// Tries the base name, then numbered ones: with "HD" and "HD_1" taken the result is "HD_2".
// Nothing is reserved, so the entry has to be added under its name before the next call.
QString QMediaFormatList::getUniqueName(QString name, FormatList list)
{
    const QString base = name.isEmpty() ? QStringLiteral("Custom Item") : name;
    if (!getFormatList(list) || !getFormatParam(base, list))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(base).arg(n);
        if (!getFormatParam(candidate, list))
            return candidate;
    }
}

void QMediaFormatList::clearList(FormatList list)
{
    ParamList* entries = getFormatList(list);
    if (!entries)
        return;
    // Empties the shared vector before deleting, so it holds no dead pointers while the
    // destructors run. The vector itself survives, and a ParamList pointer from getFormatList
    // stays usable.
    ParamList old;
    old.swap(*entries);
    for (QMediaFormatsParam* entry : old)
        delete entry;
}

// Leaves the two codec lists alone, so codec pointers held elsewhere survive a reload; pointers to
// entries of the six lists below do not.
void QMediaFormatList::clearAllList()
{
    // Resolutions and channels link into the bit-rate lists: clear them together.
    clearList(Resolutions);
    clearList(Channels);
    clearList(VideoBitRates);
    clearList(AudioBitRates);
    clearList(SampleRates);
    clearList(FrameRates);
}

// The bit-rate readers must run before those for resolutions and channels, which store null for a
// name not yet in the list. With a null root each reader returns early, and only the codec lists
// can have entries afterwards.
void QMediaFormatList::loadDatas(QXMLElement* root)
{
    clearAllList();
    readVideoBitRateList(root);
    readAudioBitRateList(root);
    readResolutionList(root);
    readSampleList(root);
    readFrameRateList(root);
    readChannelList(root);
    readPreDefine();
}

void QMediaFormatList::loadDatas(QString path)
{
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    loadDatas(root);
    QXMLElement::ReleaseElement(root);
}

// The empty checks keep a repeated loadDatas from appending the whole table again, since
// readCodecList itself does not look at what is already there.
void QMediaFormatList::readPreDefine()
{
    if (m_lists[VideoCodecs]->empty())
        readCodecList(true);
    if (m_lists[AudioCodecs]->empty())
        readCodecList(false);
}

void QMediaFormatList::readCodecList(bool video)
{
    QFormatAnalysisManager tables;
    const ZVEncoder* rows = nullptr;
    const int count = tables.getEncoderArray(&rows, video);
    if (count < 1 || !rows)
        return;
    ParamList* target = m_lists[video ? VideoCodecs : AudioCodecs];
    // The name keeps the key exactly, trailing blank included ("VP8 "), because lookups compare
    // whole names. Both texts are copied into QStrings, so the entries do not depend on the local
    // tables object.
    for (int i = 0; i < count; ++i)
        target->push_back(new CodecParam(QString::fromLatin1(rows[i].key), QString::fromUtf8(rows[i].title)));
}

void QMediaFormatList::readBitRates(QXMLElement* root, const char* listName, FormatList list)
{
    if (!root)
        return;
    forEachChild(root->GetChild(QString::fromLatin1(listName)), "BitRate", [&](QXMLElement* e) {
        const QString name = attr(e, "name");
        // An entry without a name could be neither looked up nor linked to, so the element is
        // skipped.
        if (name.isEmpty())
            return;
        auto* entry = new QMediaFormatsParam();
        entry->setName(name);
        entry->lowData = attrInt(e, "lowData");
        entry->highData = attrInt(e, "highData");
        entry->midData = attrInt(e, "midData");
        forEachChild(e, "item", [&](QXMLElement* item) { entry->values.push_back(attrInt(item, "value")); });
        m_lists[list]->push_back(entry);
    });
}

void QMediaFormatList::readVideoBitRateList(QXMLElement* root)
{
    readBitRates(root, "VideoBitRateList", VideoBitRates);
}

void QMediaFormatList::readAudioBitRateList(QXMLElement* root)
{
    readBitRates(root, "AudioBitRateList", AudioBitRates);
}

void QMediaFormatList::readResolutionList(QXMLElement* root)
{
    if (!root)
        return;
    forEachChild(root->GetChild(QStringLiteral("ResolutionList")), "Resolution", [&](QXMLElement* e) {
        const QString name = attr(e, "name");
        if (name.isEmpty())
            return;
        auto* entry = new QResolutionsParam();
        entry->setName(name);
        entry->width = unsigned(attrInt(e, "width"));
        entry->height = unsigned(attrInt(e, "height"));
        // Null when the name is absent or unknown. The link goes stale if the video list is
        // cleared while this entry lives.
        entry->bitRate = getFormatParam(attr(e, "bitRate"), VideoBitRates);
        m_lists[Resolutions]->push_back(entry);
    });
}

void QMediaFormatList::readSampleList(QXMLElement* root)
{
    if (!root)
        return;
    forEachChild(root->GetChild(QStringLiteral("SampleRateList")), "SampleRate", [&](QXMLElement* e) {
        const QString name = attr(e, "name");
        if (name.isEmpty())
            return;
        auto* entry = new QMediaFormatsParam();
        entry->setName(name);
        forEachChild(e, "item", [&](QXMLElement* item) { entry->values.push_back(attrInt(item, "value")); });
        m_lists[SampleRates]->push_back(entry);
    });
}

void QMediaFormatList::readFrameRateList(QXMLElement* root)
{
    if (!root)
        return;
    forEachChild(root->GetChild(QStringLiteral("FrameRateList")), "FrameRate", [&](QXMLElement* e) {
        const QString name = attr(e, "name");
        if (name.isEmpty())
            return;
        auto* entry = new FrameRateParam();
        entry->setName(name);
        // The three numbers are stored as read; nothing here derives one from another or checks
        // that they agree.
        forEachChild(e, "item", [&](QXMLElement* item) {
            FrameRate rate;
            rate.value = item->GetChildValue(QStringLiteral("value")).toFloat();
            rate.fps = attrInt(item, "fps");
            rate.scale = attrInt(item, "scale");
            entry->frameRates.push_back(rate);
        });
        m_lists[FrameRates]->push_back(entry);
    });
}

void QMediaFormatList::readChannelList(QXMLElement* root)
{
    if (!root)
        return;
    forEachChild(root->GetChild(QStringLiteral("ChannelsList")), "Channels", [&](QXMLElement* e) {
        const QString name = attr(e, "name");
        if (name.isEmpty())
            return;
        auto* entry = new ChannelsParam();
        entry->setName(name);
        entry->value = attrInt(e, "value");
        entry->bitRate = getFormatParam(attr(e, "bitRate"), AudioBitRates);
        m_lists[Channels]->push_back(entry);
    });
}

// Codecs are not written, because readPreDefine rebuilds them from the encoder tables. The order
// of these calls does not matter for reading back, since each reader fetches its list element by
// name.
void QMediaFormatList::saveDatas(QXMLElement* root)
{
    saveVideoBitRateList(root);
    saveAudioBitRateList(root);
    saveResolutionList(root);
    saveSampleList(root);
    saveFrameRateList(root);
    saveChannelList(root);
}

void QMediaFormatList::saveBitRates(QXMLElement* root, const char* listName, FormatList list)
{
    if (!root)
        return;
    QXMLElement* listElement = root->AddChild(QString::fromLatin1(listName), QNodeValue(VT_NONE));
    if (!listElement)
        return;
    for (QMediaFormatsParam* entry : *m_lists[list]) {
        QXMLElement* e = listElement->AddChild(QStringLiteral("BitRate"), QNodeValue(VT_NONE));
        e->AddChild(QStringLiteral("name"), QNodeValue(entry->Name()));
        e->AddChild(QStringLiteral("lowData"), QNodeValue(entry->lowData));
        e->AddChild(QStringLiteral("highData"), QNodeValue(entry->highData));
        e->AddChild(QStringLiteral("midData"), QNodeValue(entry->midData));
        for (int v : entry->values)
            e->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE))->AddChild(QStringLiteral("value"), QNodeValue(v));
    }
}

void QMediaFormatList::saveVideoBitRateList(QXMLElement* root)
{
    saveBitRates(root, "VideoBitRateList", VideoBitRates);
}

void QMediaFormatList::saveAudioBitRateList(QXMLElement* root)
{
    saveBitRates(root, "AudioBitRateList", AudioBitRates);
}

void QMediaFormatList::saveResolutionList(QXMLElement* root)
{
    if (!root)
        return;
    QXMLElement* listElement = root->AddChild(QStringLiteral("ResolutionList"), QNodeValue(VT_NONE));
    for (QMediaFormatsParam* base : *m_lists[Resolutions]) {
        // The cast is unchecked: this list may hold only QResolutionsParam objects, and code that
        // adds entries through getFormatList has to keep to that.
        auto* entry = static_cast<QResolutionsParam*>(base);
        QXMLElement* e = listElement->AddChild(QStringLiteral("Resolution"), QNodeValue(VT_NONE));
        e->AddChild(QStringLiteral("name"), QNodeValue(entry->Name()));
        e->AddChild(QStringLiteral("width"), QNodeValue(entry->width));
        e->AddChild(QStringLiteral("height"), QNodeValue(entry->height));
        // Saves the target's current name, so a renamed bit-rate entry is still found on reload.
        // Without a link the element is omitted, which reads back as null.
        if (entry->bitRate)
            e->AddChild(QStringLiteral("bitRate"), QNodeValue(entry->bitRate->Name()));
    }
}

void QMediaFormatList::saveSampleList(QXMLElement* root)
{
    if (!root)
        return;
    QXMLElement* listElement = root->AddChild(QStringLiteral("SampleRateList"), QNodeValue(VT_NONE));
    for (QMediaFormatsParam* entry : *m_lists[SampleRates]) {
        QXMLElement* e = listElement->AddChild(QStringLiteral("SampleRate"), QNodeValue(VT_NONE));
        e->AddChild(QStringLiteral("name"), QNodeValue(entry->Name()));
        for (int v : entry->values)
            e->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE))->AddChild(QStringLiteral("value"), QNodeValue(v));
    }
}

void QMediaFormatList::saveFrameRateList(QXMLElement* root)
{
    if (!root)
        return;
    QXMLElement* listElement = root->AddChild(QStringLiteral("FrameRateList"), QNodeValue(VT_NONE));
    for (QMediaFormatsParam* base : *m_lists[FrameRates]) {
        // Another unchecked cast, so FrameRates may hold only FrameRateParam objects. The base
        // class's values are not written for them.
        auto* entry = static_cast<FrameRateParam*>(base);
        QXMLElement* e = listElement->AddChild(QStringLiteral("FrameRate"), QNodeValue(VT_NONE));
        e->AddChild(QStringLiteral("name"), QNodeValue(entry->Name()));
        for (const FrameRate& rate : entry->frameRates) {
            QXMLElement* item = e->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE));
            item->AddChild(QStringLiteral("value"), QNodeValue(double(rate.value)));
            item->AddChild(QStringLiteral("fps"), QNodeValue(rate.fps));
            item->AddChild(QStringLiteral("scale"), QNodeValue(rate.scale));
        }
    }
}

void QMediaFormatList::saveChannelList(QXMLElement* root)
{
    if (!root)
        return;
    QXMLElement* listElement = root->AddChild(QStringLiteral("ChannelsList"), QNodeValue(VT_NONE));
    for (QMediaFormatsParam* base : *m_lists[Channels]) {
        auto* entry = static_cast<ChannelsParam*>(base);
        QXMLElement* e = listElement->AddChild(QStringLiteral("Channels"), QNodeValue(VT_NONE));
        e->AddChild(QStringLiteral("name"), QNodeValue(entry->Name()));
        e->AddChild(QStringLiteral("value"), QNodeValue(entry->value));
        // The link survives a reload only if the name is unique in the audio list, as the lookup
        // returns the first match.
        if (entry->bitRate)
            e->AddChild(QStringLiteral("bitRate"), QNodeValue(entry->bitRate->Name()));
    }
}
