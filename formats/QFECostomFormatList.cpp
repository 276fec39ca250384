/*
 * Loads, holds and saves the user's custom formats and the changed encoder defaults. Reading turns
 * the XML into records, hands the defaults to the matching template encoders, and then builds a
 * tree of media-type copies with the custom formats below them. Saving walks that tree and the
 * list of defaults back into the same XML layout. The template tree is only borrowed, while the
 * custom tree and the default records are owned and deleted here. Records are matched to the
 * template by category, media type and encoder name.
 */
#include "QFECostomFormatList.h"

#include "QFormatConfigFile.h"
#include "QXMLElement.h"
#include "ZVFormatFiles.h"

#include <QCoreApplication>

#include <algorithm>

using namespace MEDIA_FORMAT;

QFECostomFormatList::QFECostomFormatList(QFEBaseChunk* templateRoot) : m_templateRoot(templateRoot)
{
    m_root = new QFEBaseChunk(false);
    m_root->setName(QStringLiteral("Custom"));
}

QFECostomFormatList::~QFECostomFormatList()
{
    // The save has to come before the deletes, because it walks both m_root and m_defInfos. It
    // writes to the path last given to readFile or saveFile.
    if (m_templateRoot)
        saveFile(m_path);
    delete m_root;
    for (QFECustomDefInfo* info : m_defInfos)
        delete info;
}

QFEBaseChunk* QFECostomFormatList::getSubFileChunk(QString name, QMediaTypeChunk* mediaType)
{
    // The media type itself has to fit the platform as well as the child. The name is compared
    // exactly, without the trimming that getChildByName does.
    if (!mediaType || !mediaType->isSupportPlatform() || mediaType->GetChildCount() == 0 || name.isEmpty())
        return nullptr;
    for (int i = 0; i < mediaType->GetChildCount(); ++i) {
        QFEBaseChunk* child = mediaType->GetChildByIndex(i);
        if (child && child->isSupportPlatform() && child->Name() == name)
            return child;
    }
    return nullptr;
}

bool QFECostomFormatList::readFile(QString path)
{
    // The path is kept even when the read fails, so the save in the destructor still has a target.
    m_path = path;
    std::vector<QFECostomEncoder*> formats;
    QXMLElement* doc = ZVFormatFiles::readFormatFile(path);
    if (!doc) {
        // Without a document the tree is still filled with empty media types, so that addChunk can
        // find a place for new formats.
        InitRootChunk(formats);
        return false;
    }
    QXMLElement* custom = doc->GetChild(QStringLiteral("Custom"));
    if (custom) {
        // The records have to be in m_defInfos before InitCustomChunk, which hands them to the
        // template's encoders.
        readCustomDefInfo(custom->GetChild(QStringLiteral("CustomDefInfos")));
        InitCustomChunk();
    }
    readCostom(custom, formats);
    // This takes over the formats: each one ends up in the tree or is deleted, and the vector
    // comes back empty.
    InitRootChunk(formats);
    // The custom element was taken from this document, so the release waits until the last read
    // from it is done.
    QXMLElement::ReleaseElement(doc);
    return true;
}

void QFECostomFormatList::readCustomDefInfo(QXMLElement* defInfos)
{
    if (!defInfos)
        return;
    for (int i = 0; i < defInfos->GetChildCount(); ++i) {
        QXMLElement* item = defInfos->GetChildAt(i);
        if (!item || item->GetName() != QLatin1String("item"))
            continue;
        auto* info = new QFECustomDefInfo();
        info->categorie = item->GetChildValue(QStringLiteral("categorie")).toQString();
        info->mediaType = item->GetChildValue(QStringLiteral("mediaType")).toQString();
        info->encoder = item->GetChildValue(QStringLiteral("encoder")).toQString();
        QReadFormatConfigFile::readDefEncoderInfo(item->GetChild(QStringLiteral("Default")), *info);
        m_defInfos.push_back(info);
    }
}

void QFECostomFormatList::InitCustomChunk()
{
    if (!m_templateRoot)
        return;
    // Only this list of pointers shrinks as records find their encoder, which lets the loops stop
    // early. m_defInfos keeps all the records, so one without a match is still written by the next
    // save.
    std::vector<QFECustomDefInfo*> pending = m_defInfos;
    for (int c = 0; c < m_templateRoot->GetChildCount() && !pending.empty(); ++c) {
        QFEBaseChunk* category = m_templateRoot->GetChildByIndex(c);
        if (!category)
            continue;
        for (int m = 0; m < category->GetChildCount() && !pending.empty(); ++m) {
            auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(m));
            if (!media)
                continue;
            for (auto it = pending.begin(); it != pending.end();) {
                QFECustomDefInfo* info = *it;
                // Both names are checked before the encoder is looked up. A child that is not a
                // MediaEncoderChunk gives null and leaves the record pending.
                auto* encoder = (info->categorie == category->Name() && info->mediaType == media->Name())
                                    ? dynamic_cast<MediaEncoderChunk*>(getSubFileChunk(info->encoder, media))
                                    : nullptr;
                if (encoder) {
                    // The encoder is handed the pointer, but the record is still deleted by this
                    // list's destructor, so the encoder must not delete it.
                    encoder->setCustomDefInfo(info);
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
}

void QFECostomFormatList::readCostom(QXMLElement* custom, std::vector<QFECostomEncoder*>& out)
{
    if (!custom)
        return;
    for (int i = 0; i < custom->GetChildCount(); ++i) {
        QXMLElement* item = custom->GetChildAt(i);
        // The CustomDefInfos element sits beside the format items under the same parent, and this
        // test passes over it.
        if (!item || item->GetName() != QLatin1String("item"))
            continue;
        auto* format = new QFECostomEncoder();
        format->categorie = item->GetChildValue(QStringLiteral("categorie")).toQString();
        format->mediaType = item->GetChildValue(QStringLiteral("mediaType")).toQString();
        format->encoder = item->GetChildValue(QStringLiteral("encoder")).toQString();
        format->setName(item->GetChildValue(QStringLiteral("name")).toQString());
        QReadFormatConfigFile::readDefEncoderInfo(item->GetChild(QStringLiteral("Default")), format->Default);
        out.push_back(format);
    }
}

void QFECostomFormatList::InitRootChunk(std::vector<QFECostomEncoder*>& formats)
{
    // Formats from an earlier build are destroyed here, so pointers to them must not be used after
    // a reload.
    m_root->ClearChilds(true);
    if (m_templateRoot) {
        for (int c = 0; c < m_templateRoot->GetChildCount(); ++c) {
            QFEBaseChunk* category = m_templateRoot->GetChildByIndex(c);
            if (!category || category->GetChildCount() == 0)
                continue;
            for (int m = 0; m < category->GetChildCount(); ++m) {
                auto* media = dynamic_cast<QMediaTypeChunk*>(category->GetChildByIndex(m));
                if (!media)
                    continue;
                auto* copy = new QMediaTypeChunk(*media);
                // Child entries the copy may hold are dropped without being deleted, since the
                // template's nodes must stay with the template.
                copy->ClearChilds(false);
                // The custom tree has no category level: media types of all categories lie side by
                // side under m_root. Two categories can each have a media type of the same name,
                // so the category is stored on the copy to tell them apart.
                copy->categorie = category->Name();
                m_root->AddChild(copy, true);
                for (auto it = formats.begin(); it != formats.end();) {
                    QFECostomEncoder* format = *it;
                    MediaEncoderChunk* encoder = nullptr;
                    // The lookup goes to the template's media type, not to the copy, because only
                    // the template has the encoders as children.
                    if (format->isSupportPlatform() && format->categorie == category->Name()
                        && format->mediaType == media->Name())
                        encoder = dynamic_cast<MediaEncoderChunk*>(getSubFileChunk(format->encoder, media));
                    if (!encoder) {
                        ++it;
                        continue;
                    }
                    format->setEncoderChunk(encoder, true);
                    copy->AddChild(format, true);
                    // The tree owns the format from here on. It has to leave the vector, or the
                    // cleanup loop at the end would delete it a second time.
                    it = formats.erase(it);
                }
            }
        }
    }
    // Formats whose encoder left the template have no place any more.
    for (QFECostomEncoder* format : formats)
        delete format;
    formats.clear();
}

bool QFECostomFormatList::saveFile(QString path)
{
    QXMLElement* doc = QXMLElement::CreateElementByName(QStringLiteral("root"));
    if (!doc)
        return false;
    // The layout matches what readFile expects: root, then Custom, which holds one item for each
    // format and a CustomDefInfos element with items of its own.
    QXMLElement* custom = doc->AddChild(QStringLiteral("Custom"), QNodeValue(VT_NONE));
    saveCostom(custom);
    saveCustomDefInfo(custom);
    // A save to a new path also moves the target of the save made in the destructor.
    m_path = path;
    ZVFormatFiles::writeFormatFile(doc, path);
    QXMLElement::ReleaseElement(doc);
    return true;
}

void QFECostomFormatList::saveCostom(QXMLElement* custom)
{
    for (int m = 0; m < m_root->GetChildCount(); ++m) {
        QFEBaseChunk* media = m_root->GetChildByIndex(m);
        if (!media)
            continue;
        // The cast gives null for a child that is not a custom format, and saveCostomEncoder
        // returns at once on null.
        for (int i = 0; i < media->GetChildCount(); ++i)
            saveCostomEncoder(custom, dynamic_cast<QFECostomEncoder*>(media->GetChildByIndex(i)));
    }
}

void QFECostomFormatList::saveCostomEncoder(QXMLElement* custom, QFECostomEncoder* format)
{
    if (!custom || !format)
        return;
    QXMLElement* item = custom->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE));
    item->AddChild(QStringLiteral("name"), QNodeValue(format->Name()));
    item->AddChild(QStringLiteral("categorie"), QNodeValue(format->categorie));
    item->AddChild(QStringLiteral("mediaType"), QNodeValue(format->mediaType));
    item->AddChild(QStringLiteral("encoder"), QNodeValue(format->encoder));
    QSaveFormatConfigFile::getDefEncoderInfo(item, format->Default);
}

void QFECostomFormatList::saveCustomDefInfo(QXMLElement* custom)
{
    if (!custom)
        return;
    // The element is added even when there are no records; reading it back then simply yields
    // none.
    QXMLElement* defInfos = custom->AddChild(QStringLiteral("CustomDefInfos"), QNodeValue(VT_NONE));
    for (QFECustomDefInfo* info : m_defInfos) {
        QXMLElement* item = defInfos->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE));
        item->AddChild(QStringLiteral("categorie"), QNodeValue(info->categorie));
        item->AddChild(QStringLiteral("mediaType"), QNodeValue(info->mediaType));
        item->AddChild(QStringLiteral("encoder"), QNodeValue(info->encoder));
        QSaveFormatConfigFile::getDefEncoderInfo(item, *info);
    }
}

bool QFECostomFormatList::addChunk(QFECostomEncoder* format)
{
    if (!format || !m_root)
        return false;
    // A format still named after its encoder gets a translated word added. With an encoder "H.264"
    // and the word "Custom" it becomes "H.264 Custom", and a second one becomes "H.264 Custom_1"
    // through getUniqueChildName below.
    if (format->Name() == format->encoder)
        format->setName(format->encoder + QLatin1Char(' ')
                        + QCoreApplication::translate("QFECostomFormatList", "Custom"));
    for (int m = 0; m < m_root->GetChildCount(); ++m) {
        auto* media = dynamic_cast<QMediaTypeChunk*>(m_root->GetChildByIndex(m));
        // Name and category must both match, since the name alone can occur under more than one
        // category.
        if (!media || !media->isSupportPlatform() || media->Name() != format->mediaType
            || media->categorie != format->categorie)
            continue;
        // The unique name is taken before the format is added; afterwards the search would find
        // the format itself and number it needlessly.
        format->setName(media->getUniqueChildName(format->Name()));
        // AddChild refuses a format that is already in this list, and ownership then does not
        // change.
        return media->AddChild(format, true);
    }
    return false;
}

void QFECostomFormatList::deleteChunk(QFECostomEncoder* format)
{
    if (!format || !m_root || !format->isSupportPlatform())
        return;
    for (int m = 0; m < m_root->GetChildCount(); ++m) {
        auto* media = dynamic_cast<QMediaTypeChunk*>(m_root->GetChildByIndex(m));
        if (!media || !media->isSupportPlatform() || media->Name() != format->mediaType
            || media->categorie != format->categorie)
            continue;
        // The child is found by pointer, not by name, and destroyed, so the caller's pointer is
        // dead if it was in this list. The search ends at the first media type that fits.
        media->RemoveChild(format, true);
        return;
    }
}

void QFECostomFormatList::addCustomDefInfo(QFECustomDefInfo* record)
{
    // The destructor deletes each entry, so a record listed twice would be deleted twice. A record
    // that is added belongs to this list from then on.
    if (record && std::find(m_defInfos.begin(), m_defInfos.end(), record) == m_defInfos.end())
        m_defInfos.push_back(record);
}
