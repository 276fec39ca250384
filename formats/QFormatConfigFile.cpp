/*
 * Converts the format tree of categories, media types and encoders from and to an XML document.
 * The XML is not nested like the tree: three flat sections under the root hold the levels, and
 * items refer to their parents by name. The reader goes depth first, drops what the filter
 * excludes and prunes branches left empty; codec, size and rate names become pointers into the
 * manager's shared format list. The writer makes the reverse walk and turns those pointers back
 * into names. Attribute and element names must therefore agree on both sides.
 */
#include "QFormatConfigFile.h"

#include "QXMLElement.h"
#include "QZVFormatManager.h"

#include <QFileInfo>

using namespace MEDIA_FORMAT;

namespace {

// Each of these three bits drops the encoders of one editModel value: 0, 1 or 2.
const unsigned kDropKind0 = 0x4;
const unsigned kDropKind1 = 0x8;
const unsigned kDropKind2 = 0x10;
// Tests whether a kind filter is active at all. If so, the reader also removes branches in which
// nothing but lossless or source-file choices remain.
const unsigned kAnyKindFilter = kDropKind0 | kDropKind1 | kDropKind2;
// Makes readMediaType skip each media type whose sourceFile attribute is not set.
const unsigned kSourceFileOnly = 0x20;

// The small readers below use e without a check, so callers pass an element they have already
// found.
QString text(QXMLElement* e, const char* name)
{
    return e->GetChildValue(QString::fromLatin1(name)).toQString();
}

int number(QXMLElement* e, const char* name)
{
    return e->GetChildValue(QString::fromLatin1(name)).toInt();
}

bool flag(QXMLElement* e, const char* name)
{
    return e->GetChildValue(QString::fromLatin1(name)).toBool();
}

// Tells an absent entry from one that is present but false, so that callers can leave a field's
// default alone when the file does not mention it.
bool has(QXMLElement* e, const char* name)
{
    return e->GetChild(QString::fromLatin1(name)) != nullptr;
}

// A container node is a child with the VT_NONE value. The returned pointer is for filling in the
// node; callers here release the root alone.
QXMLElement* element(QXMLElement* parent, const char* name)
{
    return parent->AddChild(QString::fromLatin1(name), QNodeValue(VT_NONE));
}

// Attributes are added through the same AddChild call as elements, but with a real value in place
// of VT_NONE.
void attribute(QXMLElement* e, const char* name, const QNodeValue& value)
{
    e->AddChild(QString::fromLatin1(name), value);
}

} // namespace

// ---- reading -----------------------------------------------------------------

QReadFormatConfigFile::QReadFormatConfigFile(QZVFormatManager* manager) : QThread(nullptr), m_manager(manager) {}

QReadFormatConfigFile::~QReadFormatConfigFile() = default;

// The filter is stored before the walk because the deeper methods read it from m_filter. Reading
// alters root: readEncoders removes the encoder elements it has matched, so a second read of the
// same root would not find them. A null treeRoot still returns true, with nothing read.
bool QReadFormatConfigFile::readConfigFile(QXMLElement* root, QFEBaseChunk* treeRoot, unsigned int filter)
{
    if (!root)
        return false;
    m_filter = filter;
    if (treeRoot)
        readCategorie(root, treeRoot);
    return true;
}

// True means that the file existed and could be parsed, not that categories were found in it. The
// XML can be released straight after the walk because the tree keeps values taken from it and no
// pointers to its elements.
bool QReadFormatConfigFile::readConfigFile(QString path, QFEBaseChunk* treeRoot, unsigned int filter)
{
    if (!QFileInfo::exists(path))
        return false;
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (!root)
        return false;
    readConfigFile(root, treeRoot, filter);
    QXMLElement::ReleaseElement(root);
    return true;
}

// With a filter of 0x14, bits 0x4 and 0x10 are set, so kinds 0 and 2 are dropped and kind 1 stays.
// A kind outside 0 to 2 is never dropped.
bool QReadFormatConfigFile::kindFiltered(int kind) const
{
    return ((m_filter & kDropKind0) && kind == 0) || ((m_filter & kDropKind1) && kind == 1)
           || ((m_filter & kDropKind2) && kind == 2);
}

// Builds each category with its media types, then decides whether it stays. The loop index counts
// XML items, so removing a category from the tree does not disturb it.
void QReadFormatConfigFile::readCategorie(QXMLElement* root, QFEBaseChunk* treeRoot)
{
    if (!root || !treeRoot)
        return;
    QXMLElement* categories = root->GetChild(QStringLiteral("Categories"));
    if (!categories)
        return;
    const int count = categories->GetChildArraySize(QStringLiteral("item"));
    for (int i = 0; i < count; ++i) {
        QXMLElement* item = categories->GetChildArrayIndexOf(QStringLiteral("item"), i);
        if (!item)
            continue;
        auto* category = new QCategorieChunk();
        // The name must be set before readMediaType runs, since that method selects media types by
        // the category's name and returns at once when it is empty.
        category->setName(text(item, "name"));
        category->setSortId(number(item, "srotId"));
        category->setSupportPlatform(text(item, "platform"), false);
        readMediaType(root, category);
        treeRoot->AddChild(category, false);
        // Under a kind filter a category must offer something besides source-file media types.
        // With two children, both source-file, the count is 2 of 2 and the category is emptied;
        // one ordinary media type among them is enough to keep all.
        if (m_filter & kAnyKindFilter) {
            int sourceTypes = 0;
            for (int k = 0; k < category->GetChildCount(); ++k) {
                auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(k));
                if (media && media->sourceFile)
                    ++sourceTypes;
            }
            if (sourceTypes == category->GetChildCount())
                category->ClearChilds(true);
        }
        // Catches categories emptied just above as well as those for which no media type was kept.
        if (category->GetChildCount() == 0)
            treeRoot->RemoveChild(category, true);
    }
}

// Scans the flat MediaTypes section once per category and takes the items whose categorie
// attribute equals the category's name. Items are left in the XML, unlike encoders.
void QReadFormatConfigFile::readMediaType(QXMLElement* root, QFEBaseChunk* category)
{
    if (!root || !category || category->Name().isEmpty())
        return;
    QXMLElement* mediaTypes = root->GetChild(QStringLiteral("MediaTypes"));
    if (!mediaTypes)
        return;
    const int count = mediaTypes->GetChildArraySize(QStringLiteral("item"));
    for (int i = 0; i < count; ++i) {
        QXMLElement* item = mediaTypes->GetChildArrayIndexOf(QStringLiteral("item"), i);
        if (!item || text(item, "categorie") != category->Name())
            continue;
        // Read ahead of the other attributes so that a filtered item is skipped before anything is
        // allocated for it.
        const bool sourceFile = flag(item, "sourceFile");
        if (!sourceFile && (m_filter & kSourceFileOnly))
            continue;
        auto* media = new QMediaTypeChunk();
        // One pass over the attributes fills the fields. An attribute missing from the file leaves
        // its field as constructed, and an unknown one is ignored.
        for (int k = 0; k < item->GetChildCount(); ++k) {
            QXMLElement* a = item->GetChildAt(k);
            if (!a || !a->IsAttribute())
                continue;
            const QString name = a->GetName();
            const QNodeValue value = a->GetValue();
            if (name == QLatin1String("name"))
                media->setName(value.toQString());
            else if (name == QLatin1String("icon"))
                media->setIcon(value.toQString());
            else if (name == QLatin1String("subIcon"))
                media->subIcon = value.toQString();
            else if (name == QLatin1String("platform"))
                media->setSupportPlatform(value.toQString(), false);
            else if (name == QLatin1String("srotId"))
                media->setSortId(value.toInt());
            else if (name == QLatin1String("format"))
                media->format = value.toQString();
            else if (name == QLatin1String("suffix"))
                media->suffix = value.toQString();
        }
        media->sourceFile = sourceFile;
        // The media type has to join the category before readEncoders is called, because that
        // method gets the category's name through parentNode() and reads nothing without it.
        category->AddChild(media, false);
        readEncoders(root, media);
        // After kind filtering, a media type left with nothing but lossless or source-file
        // encoders is emptied. With three encoders of which two are lossless, 2 of 3 keeps them
        // all; if the filter drops the ordinary one, 2 of 2 clears the rest. Source-file media
        // types are exempt here and are judged by readCategorie.
        if (!sourceFile && (m_filter & kAnyKindFilter)) {
            int kept = 0;
            for (int k = 0; k < media->GetChildCount(); ++k) {
                auto* encoder = dynamic_cast<MediaEncoderChunk*>(media->GetChildByIndex(k));
                if (encoder && (encoder->lossless || encoder->sourceFile))
                    ++kept;
            }
            if (kept == media->GetChildCount())
                media->ClearChilds(true);
        }
        // This applies to source-file media types too: without an encoder they do not stay in the
        // tree.
        if (media->GetChildCount() == 0)
            category->RemoveChild(media, true);
    }
}

// An encoder belongs to a media type when both its categorie and mediaType attributes match. Both
// are needed, since the same media type name may occur under several categories.
void QReadFormatConfigFile::readEncoders(QXMLElement* root, QFEBaseChunk* mediaType)
{
    if (!root || !mediaType)
        return;
    QFEBaseChunk* category = mediaType->parentNode();
    if (!category || category->Name().isEmpty() || mediaType->Name().isEmpty())
        return;
    QXMLElement* encoders = root->GetChild(QStringLiteral("Encoders"));
    if (!encoders)
        return;
    // Removing an element moves the next one into its slot, so the index steps back after a
    // removal. If element 3 is taken out, the former element 4 becomes 3; i drops to 2 and the
    // loop's increment returns it to 3.
    for (int i = 0; i < encoders->GetChildCount(); ++i) {
        QXMLElement* e = encoders->GetChildAt(i);
        if (!e || e->GetName() != QLatin1String("Encoder") || text(e, "categorie") != category->Name()
            || text(e, "mediaType") != mediaType->Name())
            continue;
        auto* encoder = new MediaEncoderChunk();
        // This pass must come before the filter check, which depends on editModel. The names and
        // the sort id are read later, for encoders that are kept.
        for (int k = 0; k < e->GetChildCount(); ++k) {
            QXMLElement* a = e->GetChildAt(k);
            if (!a || !a->IsAttribute())
                continue;
            const QString name = a->GetName();
            const QNodeValue value = a->GetValue();
            if (name == QLatin1String("isFinish"))
                encoder->isFinish = value.toBool();
            else if (name == QLatin1String("lossless"))
                encoder->lossless = value.toBool();
            else if (name == QLatin1String("sourceFile"))
                encoder->sourceFile = value.toBool();
            else if (name == QLatin1String("format"))
                encoder->format = value.toQString();
            else if (name == QLatin1String("suffix"))
                encoder->suffix = value.toQString();
            else if (name == QLatin1String("formatAuto"))
                encoder->formatAuto = value.toInt();
            else if (name == QLatin1String("editModel"))
                encoder->editModel = value.toInt();
        }
        // A filtered encoder is freed at once because it has not joined the tree yet. Its XML
        // element is still removed below, just like that of a kept one.
        if (kindFiltered(encoder->editModel)) {
            delete encoder;
        } else {
            // Everything wanted from e, nested lists included, is read before e is removed from
            // the section.
            readDefEncoderInfo(e->GetChild(QStringLiteral("Default")), encoder->Default);
            encoder->setName(text(e, "name"));
            encoder->setSortId(number(e, "srotId"));
            encoder->setSupportPlatform(text(e, "platform"), false);
            mediaType->AddChild(encoder, false);
            readVCode(e->GetChild(QStringLiteral("VCode")), encoder->VCode);
            // Audio codecs directly under an encoder belong to no video codec, hence the null
            // argument.
            readACode(e->GetChild(QStringLiteral("ACode")), encoder->ACode, nullptr);
        }
        // Claimed: later media types scan only the rest.
        if (encoders->RemoveChildAt(i))
            --i;
    }
}

// Each section is optional. A missing one leaves the matching fields of info as they were, so the
// caller's defaults survive.
void QReadFormatConfigFile::readDefEncoderInfo(QXMLElement* element, MediaDefInfo& info)
{
    if (!element)
        return;
    if (QXMLElement* e = element->GetChild(QStringLiteral("VCode"))) {
        info.VCode.title = text(e, "title");
        info.VCode.setName(text(e, "name"));
    }
    if (QXMLElement* e = element->GetChild(QStringLiteral("Resolution"))) {
        info.width = number(e, "width");
        info.height = number(e, "height");
    }
    if (QXMLElement* e = element->GetChild(QStringLiteral("FrameRate"))) {
        info.fps = number(e, "fps");
        info.scale = number(e, "scale");
        info.FrameRate = e->GetChildValue(QStringLiteral("value")).toFloat();
    }
    if (QXMLElement* e = element->GetChild(QStringLiteral("VBitRate")))
        info.VBitRate = number(e, "value");
    if (QXMLElement* e = element->GetChild(QStringLiteral("ACode"))) {
        info.ACode.title = text(e, "title");
        info.ACode.setName(text(e, "name"));
    }
    // Pairs an element name with the member it fills, for settings stored as a single integer in a
    // value attribute. A new setting of this shape needs a row here and a matching line in
    // getDefEncoderInfo.
    struct IntField
    {
        const char* element;
        int MediaDefInfo::*field;
    };
    static const IntField fields[] = {
        {"ABitRate", &MediaDefInfo::ABitRate},     {"BitDepth", &MediaDefInfo::BitDepth},
        {"Channels", &MediaDefInfo::Channels},     {"SampleRate", &MediaDefInfo::SampleRate},
        {"Quality", &MediaDefInfo::Quality},       {"Compression", &MediaDefInfo::Compression},
        {"SetModel", &MediaDefInfo::SetModel},     {"UseAutoFlags", &MediaDefInfo::UseAutoFlags},
    };
    // The member access binds first, so this writes to the field of info that f.field selects.
    for (const IntField& f : fields)
        if (QXMLElement* e = element->GetChild(QString::fromLatin1(f.element)))
            info.*f.field = number(e, "value");
}

// Turns the codec items into entries that point at the manager's shared parameters. Without a
// manager there is nothing to resolve names against, and the list stays as it is.
void QReadFormatConfigFile::readVCode(QXMLElement* element, std::vector<VideoCodecInfo>& list)
{
    if (!element || element->GetName() != QLatin1String("VCode") || !m_manager)
        return;
    QMediaFormatList* values = m_manager->FormatList();
    const int count = element->GetChildArraySize(QStringLiteral("item"));
    for (int i = 0; i < count; ++i) {
        QXMLElement* item = element->GetChildArrayIndexOf(QStringLiteral("item"), i);
        if (!item)
            continue;
        const QString codecName = text(item, "codecName");
        if (codecName.isEmpty())
            continue;
        VideoCodecInfo entry;
        entry.setSortId(number(item, "srotId"));
        // No encoder for it exists here.
        if (codecName.trimmed() == QLatin1String("WMV3"))
            continue;
        // The cast relies on parameters filed under VideoCodecs being CodecParam objects. A codec
        // name the manager does not know is added to its shared list, so reading a file can extend
        // that list for other users of the manager.
        auto* codec = static_cast<CodecParam*>(values->getFormatParam(codecName, VideoCodecs));
        if (!codec) {
            codec = new CodecParam(codecName, text(item, "codecTitle"));
            values->getFormatList(VideoCodecs)->push_back(codec);
        }
        entry.codec = codec;
        // The lookup may find nothing and leave a null FrameRate, which the writer checks for.
        if (QXMLElement* rate = item->GetChild(QStringLiteral("FrameRate")))
            entry.FrameRate = values->getFormatParam(text(rate, "name"), FrameRates);
        if (QXMLElement* sizes = item->GetChild(QStringLiteral("Resolution"))) {
            // Sizes the manager does not know are left out. Of three items with one unknown value,
            // two pointers are stored, in file order.
            const int n = sizes->GetChildArraySize(QStringLiteral("item"));
            for (int k = 0; k < n; ++k) {
                QXMLElement* size = sizes->GetChildArrayIndexOf(QStringLiteral("item"), k);
                if (QMediaFormatsParam* found = values->getFormatParam(text(size, "value"), Resolutions))
                    entry.Resolution.push_back(found);
            }
        }
        // The flags are assigned just when present, so older or shorter items keep the defaults of
        // VideoCodecInfo.
        if (has(item, "useQuality"))
            entry.useQuality = flag(item, "useQuality");
        if (has(item, "useBitRate"))
            entry.useBitRate = flag(item, "useBitRate");
        // Audio codecs nested in a video item are tied to that codec, which lets the same audio
        // codec have different limits under each video codec.
        if (QXMLElement* audio = item->GetChild(QStringLiteral("ACode")))
            readACode(audio, entry.ACode, codec);
        // The vector stores a copy, so the entry has to be complete at this point.
        list.push_back(entry);
    }
}

// Serves two places: the audio list directly under an encoder, with a null videoCodec, and the
// list inside a video item, with that item's codec.
void QReadFormatConfigFile::readACode(QXMLElement* element, std::vector<AudioCodecInfo>& list,
                                      CodecParam* videoCodec)
{
    if (!element || element->GetName() != QLatin1String("ACode") || !m_manager)
        return;
    QMediaFormatList* values = m_manager->FormatList();
    const int count = element->GetChildArraySize(QStringLiteral("item"));
    for (int i = 0; i < count; ++i) {
        QXMLElement* item = element->GetChildArrayIndexOf(QStringLiteral("item"), i);
        if (!item)
            continue;
        const QString codecName = text(item, "codecName");
        // The skipped name is compared after trimming, so surrounding spaces do not matter, while
        // the lookup below uses the name as written.
        if (codecName.isEmpty() || codecName.trimmed() == QLatin1String("WMA3"))
            continue;
        AudioCodecInfo entry;
        // Works as for video codecs: an unknown name creates a CodecParam in the manager's shared
        // list, and the entry points to it.
        auto* codec = static_cast<CodecParam*>(values->getFormatParam(codecName, AudioCodecs));
        if (!codec) {
            codec = new CodecParam(codecName, text(item, "codecTitle"));
            values->getFormatList(AudioCodecs)->push_back(codec);
        }
        entry.codec = codec;
        entry.setSortId(number(item, "srotId"));
        if (QXMLElement* channels = item->GetChild(QStringLiteral("Channels"))) {
            const int n = channels->GetChildArraySize(QStringLiteral("item"));
            for (int k = 0; k < n; ++k) {
                QXMLElement* c = channels->GetChildArrayIndexOf(QStringLiteral("item"), k);
                if (QMediaFormatsParam* found = values->getFormatParam(text(c, "value"), Channels))
                    entry.Channels.push_back(found);
            }
        }
        // Bit depths are plain numbers, not shared parameters, so they are kept without a lookup.
        // Channels above and the sample rate below are resolved by name instead.
        if (QXMLElement* depths = item->GetChild(QStringLiteral("BitDepth"))) {
            const int n = depths->GetChildArraySize(QStringLiteral("item"));
            for (int k = 0; k < n; ++k)
                entry.BitDepth.push_back(number(depths->GetChildArrayIndexOf(QStringLiteral("item"), k), "value"));
        }
        if (QXMLElement* rate = item->GetChild(QStringLiteral("SampleRate")))
            entry.SampleRate = values->getFormatParam(text(rate, "name"), SampleRates);
        if (has(item, "useBitDepth"))
            entry.useBitDepth = flag(item, "useBitDepth");
        if (has(item, "useBitRate"))
            entry.useBitRate = flag(item, "useBitRate");
        if (videoCodec)
            entry.videoCodec = videoCodec;
        list.push_back(entry);
    }
}

// Returns a new chunk that the caller takes over, or null when the file has no Current element
// with a format inside. The three names are not checked against the tree.
QFEFormatChunk* QReadFormatConfigFile::readCurrentFormatInfo(QXMLElement* root)
{
    if (!root)
        return nullptr;
    QXMLElement* current = root->GetChild(QStringLiteral("Current"));
    QXMLElement* format = current ? current->GetChild(QStringLiteral("format")) : nullptr;
    if (!format)
        return nullptr;
    auto* chunk = new QFEFormatChunk();
    chunk->categorie = text(format, "categorie");
    chunk->mediaType = text(format, "mediaType");
    chunk->encoder = text(format, "encoder");
    return chunk;
}

// ---- writing -----------------------------------------------------------------

bool QSaveFormatConfigFile::saveConfigFile(QString path, QFEBaseChunk* treeRoot)
{
    // The whole document is built in memory, exported in one step and then released, since nothing
    // outside this method keeps the root.
    QXMLElement* root = QXMLElement::CreateElementByName(QStringLiteral("root"));
    if (!root)
        return false;
    saveConfigFile(root, treeRoot);
    root->ExportXmlFile(path);
    QXMLElement::ReleaseElement(root);
    return true;
}

// A null treeRoot adds no sections, leaving the root element as it was.
void QSaveFormatConfigFile::saveConfigFile(QXMLElement* root, QFEBaseChunk* treeRoot)
{
    getCategorieXml(root, treeRoot);
}

// Writes items in tree order. Each category passes root on, not its own item, because media types
// go into a section shared by all categories.
void QSaveFormatConfigFile::getCategorieXml(QXMLElement* root, QFEBaseChunk* treeRoot)
{
    if (!root || !treeRoot)
        return;
    QXMLElement* categories = element(root, "Categories");
    for (int i = 0; i < treeRoot->GetChildCount(); ++i) {
        QFEBaseChunk* category = treeRoot->GetChildByIndex(i);
        if (!category)
            continue;
        QXMLElement* item = element(categories, "item");
        attribute(item, "name", QNodeValue(category->Name()));
        attribute(item, "srotId", QNodeValue(category->sortId()));
        attribute(item, "platform", QNodeValue(category->getSupportPlatform()));
        getMediaTypeXml(root, category);
    }
}

void QSaveFormatConfigFile::getMediaTypeXml(QXMLElement* root, QFEBaseChunk* category)
{
    if (!root || !category)
        return;
    // The first category creates the section and later ones append to it. Creating it on each call
    // would split the media types over several sections, while the reader looks up a single one.
    QXMLElement* mediaTypes = root->GetChild(QStringLiteral("MediaTypes"));
    if (!mediaTypes)
        mediaTypes = element(root, "MediaTypes");
    for (int i = 0; i < category->GetChildCount(); ++i) {
        auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(i));
        if (!media)
            continue;
        QXMLElement* item = element(mediaTypes, "item");
        attribute(item, "name", QNodeValue(media->Name()));
        attribute(item, "icon", QNodeValue(media->Icon()));
        attribute(item, "subIcon", QNodeValue(media->subIcon));
        attribute(item, "platform", QNodeValue(media->getSupportPlatform()));
        // This is the link back to the parent: readMediaType compares it with the category's name,
        // so an item written without it would be lost on reading.
        attribute(item, "categorie", QNodeValue(category->Name()));
        attribute(item, "srotId", QNodeValue(media->sortId()));
        attribute(item, "sourceFile", QNodeValue(media->sourceFile));
        attribute(item, "format", QNodeValue(media->format));
        attribute(item, "suffix", QNodeValue(media->suffix));
        // The category name is passed along because each encoder records it next to the media
        // type's name.
        getEncodersXml(root, media, category->Name());
    }
}

void QSaveFormatConfigFile::getEncodersXml(QXMLElement* root, QFEBaseChunk* mediaType, QString categoryName)
{
    if (!root || !mediaType)
        return;
    // As with MediaTypes, one section is reused for the encoders of the whole tree.
    QXMLElement* encoders = root->GetChild(QStringLiteral("Encoders"));
    if (!encoders)
        encoders = element(root, "Encoders");
    for (int i = 0; i < mediaType->GetChildCount(); ++i) {
        auto* encoder = dynamic_cast<MediaEncoderChunk*>(mediaType->GetChildByIndex(i));
        if (!encoder)
            continue;
        QXMLElement* e = element(encoders, "Encoder");
        attribute(e, "isFinish", QNodeValue(encoder->isFinish));
        attribute(e, "format", QNodeValue(encoder->format));
        attribute(e, "suffix", QNodeValue(encoder->suffix));
        attribute(e, "editModel", QNodeValue(encoder->editModel));
        attribute(e, "formatAuto", QNodeValue(encoder->formatAuto));
        attribute(e, "lossless", QNodeValue(encoder->lossless));
        attribute(e, "sourceFile", QNodeValue(encoder->sourceFile));
        attribute(e, "srotId", QNodeValue(encoder->sortId()));
        // The position of Default among the attributes does not matter, because the reader fetches
        // it by name.
        getDefEncoderInfo(e, encoder->Default);
        attribute(e, "name", QNodeValue(encoder->Name()));
        attribute(e, "categorie", QNodeValue(categoryName));
        attribute(e, "mediaType", QNodeValue(mediaType->Name()));
        attribute(e, "platform", QNodeValue(encoder->getSupportPlatform()));
        // Kinds 0 and 2 write the video list, whose items carry their own audio codecs; kind 1
        // writes the encoder's direct audio list. With any other value neither list is written.
        if (encoder->editModel == 0 || encoder->editModel == 2)
            getVCodeXml(e, encoder->VCode);
        else if (encoder->editModel == 1)
            getACodeXml(e, encoder->ACode);
    }
}

// Counterpart of readDefEncoderInfo. All sections are written, zero values included, so reading
// the result back sets each of these fields.
void QSaveFormatConfigFile::getDefEncoderInfo(QXMLElement* parent, MediaDefInfo info)
{
    if (!parent)
        return;
    QXMLElement* d = element(parent, "Default");
    QXMLElement* v = element(d, "VCode");
    attribute(v, "title", QNodeValue(info.VCode.title));
    attribute(v, "name", QNodeValue(info.VCode.Name()));
    QXMLElement* r = element(d, "Resolution");
    attribute(r, "width", QNodeValue(unsigned(info.width)));
    attribute(r, "height", QNodeValue(unsigned(info.height)));
    QXMLElement* f = element(d, "FrameRate");
    // The rate is a float widened to double, which loses nothing.
    attribute(f, "value", QNodeValue(double(info.FrameRate)));
    attribute(f, "fps", QNodeValue(info.fps));
    attribute(f, "scale", QNodeValue(info.scale));
    // From here on, single numbers take the shape the reader's field table expects: an element
    // named after the setting, with one value attribute.
    attribute(element(d, "VBitRate"), "value", QNodeValue(info.VBitRate));
    QXMLElement* a = element(d, "ACode");
    attribute(a, "name", QNodeValue(info.ACode.Name()));
    attribute(a, "title", QNodeValue(info.ACode.title));
    attribute(element(d, "Channels"), "value", QNodeValue(info.Channels));
    attribute(element(d, "SampleRate"), "value", QNodeValue(info.SampleRate));
    attribute(element(d, "ABitRate"), "value", QNodeValue(info.ABitRate));
    attribute(element(d, "BitDepth"), "value", QNodeValue(info.BitDepth));
    attribute(element(d, "Quality"), "value", QNodeValue(info.Quality));
    attribute(element(d, "Compression"), "value", QNodeValue(info.Compression));
    attribute(element(d, "SetModel"), "value", QNodeValue(info.SetModel));
    attribute(element(d, "UseAutoFlags"), "value", QNodeValue(info.UseAutoFlags));
}

// Stores parameters by name, since the pointers mean nothing outside the running program. An entry
// without a codec is skipped because it has no name to be found by, and an empty list still gives
// an empty VCode element.
void QSaveFormatConfigFile::getVCodeXml(QXMLElement* parent, const std::vector<VideoCodecInfo>& list)
{
    if (!parent)
        return;
    QXMLElement* vcode = element(parent, "VCode");
    for (const VideoCodecInfo& entry : list) {
        if (!entry.codec)
            continue;
        QXMLElement* item = element(vcode, "item");
        attribute(item, "codecName", QNodeValue(entry.codec->Name()));
        attribute(item, "codecTitle", QNodeValue(entry.codec->title));
        attribute(item, "srotId", QNodeValue(entry.sortId()));
        // A null rate writes no element, so on reading FrameRate keeps its default.
        if (entry.FrameRate)
            attribute(element(item, "FrameRate"), "name", QNodeValue(entry.FrameRate->Name()));
        QXMLElement* sizes = element(item, "Resolution");
        for (QMediaFormatsParam* size : entry.Resolution)
            if (size)
                attribute(element(sizes, "item"), "value", QNodeValue(size->Name()));
        attribute(item, "useQuality", QNodeValue(entry.useQuality));
        attribute(item, "useBitRate", QNodeValue(entry.useBitRate));
        // The audio list goes inside the codec's own item, where readVCode looks for it.
        getACodeXml(item, entry.ACode);
    }
}

// Writes the audio list for an encoder or for a video item, depending on parent. The entry's
// videoCodec is not written, because the nesting already expresses it and the reader restores it
// from there.
void QSaveFormatConfigFile::getACodeXml(QXMLElement* parent, const std::vector<AudioCodecInfo>& list)
{
    if (!parent)
        return;
    QXMLElement* acode = element(parent, "ACode");
    for (const AudioCodecInfo& entry : list) {
        if (!entry.codec)
            continue;
        QXMLElement* item = element(acode, "item");
        attribute(item, "codecName", QNodeValue(entry.codec->Name()));
        attribute(item, "codecTitle", QNodeValue(entry.codec->title));
        attribute(item, "srotId", QNodeValue(entry.sortId()));
        QXMLElement* channels = element(item, "Channels");
        for (QMediaFormatsParam* c : entry.Channels)
            if (c)
                attribute(element(channels, "item"), "value", QNodeValue(c->Name()));
        if (entry.SampleRate)
            attribute(element(item, "SampleRate"), "name", QNodeValue(entry.SampleRate->Name()));
        // The BitDepth element is left out when there are no depths, whereas Channels is written
        // even when empty. The reader ends up with an empty list in both cases.
        if (!entry.BitDepth.empty()) {
            QXMLElement* depths = element(item, "BitDepth");
            for (int depth : entry.BitDepth)
                attribute(element(depths, "item"), "value", QNodeValue(depth));
        }
        attribute(item, "useBitDepth", QNodeValue(entry.useBitDepth));
        attribute(item, "useBitRate", QNodeValue(entry.useBitRate));
    }
}

// Records the selection as three names, in the form readCurrentFormatInfo expects. Each call adds
// a new Current element, so call it once per document.
void QSaveFormatConfigFile::saveCurrentFormatInfo(QXMLElement* root, QFEFormatChunk* format)
{
    if (!root || !format)
        return;
    QXMLElement* f = element(element(root, "Current"), "format");
    attribute(f, "categorie", QNodeValue(format->categorie));
    attribute(f, "mediaType", QNodeValue(format->mediaType));
    attribute(f, "encoder", QNodeValue(format->encoder));
}

#include "moc_QFormatConfigFile.cpp"
