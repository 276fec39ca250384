/*
 * Finds preset descriptions on disk and turns them into QFrameChunk objects. A catalogue's
 * constructor walks its folder, collects the matching paths and then reads them one by one; the
 * three managers differ only in the root folder they pass in. A file that yields no chunk still
 * stays in the path list, so an index into the paths need not fit the chunks.
 */
#include "QEffectCatalogues.h"

#include "VECommonClass.h"
#include "ZVXmlFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

namespace {

// A missing attribute reads as an empty string, which toInt turns into 0, as it does text that is
// not a base 10 integer.
int presetIntOf(const QDomElement& e, const char* name)
{
    return e.attribute(name).toInt(nullptr, 10);
}

double presetDoubleOf(const QDomElement& e, const char* name)
{
    return e.attribute(name).toDouble();
}

// A file that loads but lacks the attribute gives 0; -1 is the answer for one that is missing or
// fails to load.
int presetRootValue(const QString& path, const char* name)
{
    if (!QFileInfo::exists(path))
        return -1;
    QDomDocument doc;
    if (!QReadFrameXML::isValidFile(path, doc))
        return -1;
    return presetIntOf(doc.documentElement(), name);
}

} // namespace

bool QReadFrameXML::isValidFile(QString path, QDomDocument& document)
{
    // Read only: a preset that does not parse is logged and taken at its
    // defaults, never rewritten.
    return ZVXmlFiles::loadDom(path, document, true);
}

QFrameChunk* QReadFrameXML::readFrameChunk(QString path)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    QDomDocument doc;
    if (!isValidFile(path, doc))
        return nullptr;
    // Allocated only after the failing exits above, so an early return leaks nothing.
    auto* chunk = new QFrameChunk;
    const QDomElement root = doc.documentElement();
    chunk->appMinVersion = presetIntOf(root, "APPMinVersion");
    chunk->version = presetIntOf(root, "Version");
    chunk->thumbnail = root.attribute("Thumbnail");
    chunk->name = root.attribute("Name");
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == "FrameInfo") {
            chunk->frameName = e.attribute("Name");
            // A later FrameInfo replaces the files of an earlier one, whereas EQ bands add up
            // across elements.
            chunk->frameFiles.clear();
            const QDomNodeList files = e.childNodes();
            for (int i = 0; i < files.size(); ++i) {
                const QDomElement f = files.at(i).toElement();
                QFrameFileInfo info;
                info.fileName = f.attribute("FileName");
                info.width = presetIntOf(f, "Width");
                info.height = presetIntOf(f, "Height");
                info.type = presetIntOf(f, "Type");
                chunk->frameFiles.append(info);
            }
        } else if (tag == "EQ") {
            const QDomNodeList bands = e.childNodes();
            for (int i = 0; i < bands.size(); ++i) {
                const QDomElement b = bands.at(i).toElement();
                // Inserting an existing key overwrites it: 60 Hz at 3 dB followed by 60 Hz at -2
                // dB leaves 60 -> -2.
                chunk->equalizer.insert(presetDoubleOf(b, "hz"), presetDoubleOf(b, "db"));
            }
        } else if (tag == "Rate") {
            // An absent or empty Value keeps the chunk's default rate of 100; without this check
            // it would become 0.
            const QString value = e.attribute("Value");
            if (!value.isEmpty())
                chunk->rate = value.toInt(nullptr, 10);
        }
    }
    return chunk;
}

int QReadFrameXML::getVersionId(QString path)
{
    return presetRootValue(path, "Version");
}

int QReadFrameXML::getAPPMinVersion(QString path)
{
    return presetRootValue(path, "APPMinVersion");
}

QFrameChunkCatalogue::QFrameChunkCatalogue(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{
    readData();
}

QFrameChunkCatalogue::~QFrameChunkCatalogue()
{
    // Chunks are not QObjects, so no parent deletes them. Pointers handed out by the getters end
    // here too.
    qDeleteAll(m_chunks);
}

void QFrameChunkCatalogue::readData()
{
    m_paths.clear();
    addConfigFilePath(m_folder);
    // A copy, because the separators are rewritten below while m_paths keeps the path as found.
    for (QString path : m_paths) {
        QFrameChunk* chunk = QReadFrameXML::readFrameChunk(path);
        if (!chunk)
            continue;
        // With one kind of separator the last "/" ends the folder: "C:\fx\blur\config.xml" gives
        // "C:/fx/blur", and getThumbnailImage adds its own "/".
        path.replace("\\", "/");
        chunk->folder = path.left(path.lastIndexOf('/'));
        m_chunks.append(chunk);
    }
}

// Collects paths only and makes no chunks; readData does that afterwards.
void QFrameChunkCatalogue::addConfigFilePath(QString folder)
{
    QStringList visited;
    walk(folder, visited);
}

void QFrameChunkCatalogue::walk(const QString& folder, QStringList& visited)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    // A linked folder that leads back up is walked once only.
    const QString canonical = info.canonicalFilePath();
    if (visited.contains(canonical))
        return;
    visited.append(canonical);
    // Unsorted keeps the order the file system reports, so a preset's index may differ between
    // machines.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir())
            walk(path, visited);
        else if (path.contains("config.xml"))
            m_paths.append(path);
    }
}

QFrameChunk* QFrameChunkCatalogue::getFrameChunk(int index) const
{
    if (index < 0 || index >= m_chunks.size())
        return nullptr;
    return m_chunks.at(index);
}

QVideoEffectManager::QVideoEffectManager(QObject* parent)
    : QFrameChunkCatalogue(VECommonClass::getVideoEffectsPath(), parent)
{
}

QFrameChunkManager::QFrameChunkManager(QObject* parent)
    : QFrameChunkCatalogue(VECommonClass::getVideoFramesPath(), parent)
{
}

QAudioEffectManager::QAudioEffectManager(QObject* parent)
    : QFrameChunkCatalogue(VECommonClass::getAudioEffectsPath(), parent)
{
}

#include "moc_QEffectCatalogues.cpp"
