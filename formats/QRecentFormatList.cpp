/*
 * Keeps the recently chosen formats as children of one private root node and mirrors them to an
 * XML file. An entry is stored as three names, and on reading it is kept only if those names still
 * resolve to a node of the template tree or the custom list. Both trees therefore have to be
 * filled before readFile runs.
 */
#include "QRecentFormatList.h"

#include "QXMLElement.h"
#include "ZVFormatFiles.h"

using namespace MEDIA_FORMAT;

namespace {

// Two entries count as the same choice when these joined names match; sort id, icon and display
// name play no part.
QString keyOf(const QFEFormatChunk* format)
{
    return format->categorie + format->mediaType + format->encoder;
}

} // namespace

QRecentFormatList::QRecentFormatList(QFEBaseChunk* treeRoot, QFEBaseChunk* customRoot)
    : m_treeRoot(treeRoot), m_customRoot(customRoot)
{
    m_root = new QFEBaseChunk(false);
    m_root->setName(QStringLiteral("Recent"));
}

QRecentFormatList::~QRecentFormatList()
{
    // Saving comes before the delete because saveFile walks the children of m_root.
    if (m_treeRoot)
        saveFile(m_path);
    delete m_root;
}

bool QRecentFormatList::bindSourceChunk(QFEFormatChunk* format, QFEBaseChunk* treeRoot, QFEBaseChunk* customRoot)
{
    // Each name selects a child at one level, category, then media type, then encoder, so none may
    // be empty.
    if (!format || !treeRoot || !customRoot || format->categorie.isEmpty() || format->mediaType.isEmpty()
        || format->encoder.isEmpty())
        return false;
    QFEBaseChunk* category = treeRoot->getChildByName(format->categorie);
    // Custom formats hang under a root of their own, so its name is compared directly and wins
    // over a template category of the same name.
    if (format->categorie == customRoot->Name())
        category = customRoot;
    if (!category)
        return false;
    QFEBaseChunk* media = category->getChildByName(format->mediaType);
    if (!media)
        return false;
    QFEBaseChunk* source = media->getChildByName(format->encoder);
    if (!source)
        return false;
    // The format is changed only from here on, after all three lookups succeeded; a false return
    // leaves it as it was passed.
    format->setSourceChunk(source);
    if (auto* mediaType = dynamic_cast<QMediaTypeChunk*>(media))
        format->setIcon(mediaType->subIcon);
    format->setName(source->Name());
    return true;
}

bool QRecentFormatList::readFile(QString path)
{
    // Stored before the read, so the destructor still has a target when the file could not be
    // read.
    m_path = path;
    QXMLElement* doc = ZVFormatFiles::readFormatFile(path);
    if (!doc)
        return false;
    readRecent(doc->GetChild(QStringLiteral("recent")));
    QXMLElement::ReleaseElement(doc);
    return true;
}

void QRecentFormatList::readRecent(QXMLElement* recent)
{
    if (!recent)
        return;
    for (int i = 0; i < recent->GetChildCount(); ++i) {
        QXMLElement* item = recent->GetChildAt(i);
        if (!item || item->GetName() != QLatin1String("item"))
            continue;
        auto* format = new QFEFormatChunk();
        format->categorie = item->GetChildValue(QStringLiteral("categorie")).toQString();
        format->mediaType = item->GetChildValue(QStringLiteral("mediaType")).toQString();
        format->encoder = item->GetChildValue(QStringLiteral("encoder")).toQString();
        // The spelling "srotId" is part of the file format: saveFile writes the same key, and
        // changing it would lose the order in existing files.
        format->setSortId(item->GetChildValue(QStringLiteral("srotId")).toInt());
        // An entry that no longer resolves is dropped here and so disappears from the file at the
        // next save.
        if (bindSourceChunk(format, m_treeRoot, m_customRoot))
            m_root->AddChild(format, false);
        else
            delete format;
    }
}

bool QRecentFormatList::saveFile(QString path)
{
    QXMLElement* doc = QXMLElement::CreateElementByName(QStringLiteral("root"));
    if (!doc)
        return false;
    QXMLElement* recent = doc->AddChild(QStringLiteral("recent"), QNodeValue(VT_NONE));
    for (int i = 0; i < m_root->GetChildCount(); ++i) {
        auto* format = dynamic_cast<QFEFormatChunk*>(m_root->GetChildByIndex(i));
        if (!format)
            continue;
        QXMLElement* item = recent->AddChild(QStringLiteral("item"), QNodeValue(VT_NONE));
        item->AddChild(QStringLiteral("srotId"), QNodeValue(format->sortId()));
        item->AddChild(QStringLiteral("categorie"), QNodeValue(format->categorie));
        item->AddChild(QStringLiteral("mediaType"), QNodeValue(format->mediaType));
        item->AddChild(QStringLiteral("encoder"), QNodeValue(format->encoder));
    }
    m_path = path;
    ZVFormatFiles::writeFormatFile(doc, path);
    QXMLElement::ReleaseElement(doc);
    return true;
}

QFEFormatChunk* QRecentFormatList::getExistChild(QFEFormatChunk* format)
{
    if (!format)
        return nullptr;
    const QString key = keyOf(format);
    for (int i = 0; i < m_root->GetChildCount(); ++i) {
        auto* entry = dynamic_cast<QFEFormatChunk*>(m_root->GetChildByIndex(i));
        if (entry && keyOf(entry) == key)
            return entry;
    }
    return nullptr;
}

void QRecentFormatList::addFormat(QFEFormatChunk* format)
{
    if (!format)
        return;
    // For a known choice the existing entry is refreshed and the passed object is not added to the
    // list.
    if (QFEFormatChunk* entry = getExistChild(format)) {
        if (format->sourceChunk())
            entry->setSourceChunk(format->sourceChunk());
        entry->setSortId(m_root->createChildSortId());
        return;
    }
    m_root->AddChild(format, true);
}

void QRecentFormatList::deleteFormat(QFEBaseChunk* entry)
{
    if (entry)
        m_root->RemoveChild(entry, true);
}

void QRecentFormatList::deleteCostomFormat(QFEBaseChunk* customFormat)
{
    if (!customFormat)
        return;
    // The index advances only when nothing was removed. If entries 1 and 2 both match, removing 1
    // moves the other into its place, where the next pass finds it.
    for (int i = 0; i < m_root->GetChildCount();) {
        auto* entry = dynamic_cast<QFEFormatChunk*>(m_root->GetChildByIndex(i));
        if (entry && entry->sourceChunk() == customFormat)
            m_root->RemoveChildAt(i);
        else
            ++i;
    }
}
