/*
 * Keeps a list of history records in memory and mirrors it in one XML file. Adding and removing
 * records changes the vector, saves through saveIfAuto when that is enabled, and signals
 * listeners. The saving methods meet in save(), which builds a fresh tree from the vector and
 * exports it. Before replacing the file at the save path, save() compares its digest with
 * m_fileDigest; on a difference it also takes records from disk whose paths are neither held nor
 * removed. m_fileDigest and m_removedPaths must therefore follow reads, writes and removals.
 */
#include "QHistoryManager.h"

#include "ZVHelper.h"

#include "KXLogFile.h"
#include "QHistoryChunk.h"
#include "QProjectConfig.h"
#include "QXMLElement.h"
#include "ZVXmlFiles.h"
#include "ZvSafeWrite.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <unistd.h>

namespace {

// Digest of the file's bytes; a fixed marker for a missing file (or one that is not a
// regular file, which is never opened in a way that waits).
QByteArray historyFileDigest(const QString& path)
{
    // The marker has 7 bytes and a SHA-1 result has 20, so a missing file cannot be confused with
    // an existing one, not even an empty one.
    const int fd = ZVXmlFiles::openRegularFile(path);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // AutoCloseHandle passes the descriptor to QFile only when open succeeds, so after a
        // failed open it has to be closed here.
        if (fd >= 0)
            ::close(fd);
        return QByteArrayLiteral("missing");
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

struct HistoryTreeDeleter
{
    void operator()(QXMLElement* e) const { QXMLElement::ReleaseElement(e); }
};
using HistoryTree = std::unique_ptr<QXMLElement, HistoryTreeDeleter>;

// The kinds of failure are kept apart because ReadHistory returns quietly for Missing, but logs
// the others and calls keepBadCopy for them.
enum class HistoryParse { Ok, Missing, Unreadable, NotHistory, BadVersion };

// On NotHistory and BadVersion the tree still holds the parsed document, so a caller has to test
// for Ok before reading items from it.
HistoryParse parseHistoryFile(const QString& path, HistoryTree& tree)
{
    tree.reset(QXMLElement::CreateElementByFile(path));
    // No tree came back, so the file system decides: a regular file at the path means its content
    // did not parse, anything else counts as missing.
    if (!tree)
        return QFileInfo(path).isFile() ? HistoryParse::Unreadable : HistoryParse::Missing;
    if (tree->GetName() != QLatin1String("ROOTITEM") || !tree->FindAttribute(QStringLiteral("VERSION")))
        return HistoryParse::NotHistory;
    if (tree->GetChildValue(QStringLiteral("VERSION")).toInt() != 1)
        return HistoryParse::BadVersion;
    return HistoryParse::Ok;
}

}  // namespace

QHistoryManager::QHistoryManager(QObject* parent)
    : QObject(parent)
{
}

QHistoryManager::~QHistoryManager()
{
    // Saving comes before the deletes because save() reads the records through the vector.
    saveIfAuto();
    for (IBaseChunk* record : m_vecHistoryDatas)
        delete record;
}

QString QHistoryManager::defaultPath()
{
    return QZVProjectPath::getAppDataPath(QString(), QString()) + QStringLiteral("/RecordHistory.xml");
}

QHistoryChunk* QHistoryManager::GetItemAt(int index) const
{
    // The static cast does no check; it relies on the vector holding nothing but QHistoryChunk
    // objects.
    return IsValid(index) ? static_cast<QHistoryChunk*>(m_vecHistoryDatas[size_t(index)]) : nullptr;
}

// Frees the records, so pointers obtained from GetItemAt are dead afterwards. It neither saves nor
// notes the paths as removed; DeleteHistory does both around this call.
void QHistoryManager::ClearList()
{
    for (IBaseChunk* record : m_vecHistoryDatas)
        delete record;
    m_vecHistoryDatas.clear();
    m_setCategory.clear();
    emit emitHistoryChange();
    emit emitCategoryChange(m_setCategory);
}

bool QHistoryManager::ReadHistory(const QString& path, bool keepPath)
{
    // ClearList does not save, so starting a read cannot overwrite the file with an empty list.
    // Its signals tell listeners about the empty list even when the read then fails.
    ClearList();
    m_removedPaths.clear();
    if (keepPath)
        m_strSavePath = path;
    // The digest is taken before parsing. If another process replaces the file between the two
    // steps, the digest is the older one and the next save notices the difference.
    m_fileDigest = historyFileDigest(path);
    HistoryTree tree;
    switch (parseHistoryFile(path, tree)) {
    case HistoryParse::Ok:
        break;
    // After this and the next two failures the list stays empty, and a later save to this path
    // merges nothing from the file, because a merge needs a file that parses as Ok.
    case HistoryParse::Unreadable:
        KXLog("[UI] Error: the history file %s does not parse; the history starts empty", path.toUtf8().constData());
        ZVXmlFiles::keepBadCopy(path, false);
        return false;
    case HistoryParse::BadVersion:
        KXLog("[UI] History XML Version > %d", 1);
        ZVXmlFiles::keepBadCopy(path, false);
        return false;
    case HistoryParse::NotHistory:
        // Well-formed, but not a history: the next save would replace it.
        KXLog("[UI] Error: %s is not a history file (no ROOTITEM with a VERSION); the history starts empty",
              path.toUtf8().constData());
        ZVXmlFiles::keepBadCopy(path, false);
        return false;
    case HistoryParse::Missing:
        return false;
    }
    const int count = tree->GetChildArraySize(QStringLiteral("HISTORY_ITEM"));
    for (int i = 0; i < count; ++i)
        if (QXMLElement* child = tree->GetChildArrayIndexOf(QStringLiteral("HISTORY_ITEM"), i))
            m_vecHistoryDatas.push_back(new QHistoryChunk(child, false));
    tree.reset();
    // The set is rebuilt before the signals, so receivers get the categories of the records just
    // read.
    GetHistoryCategory(m_setCategory);
    emit emitCategoryChange(m_setCategory);
    emit emitHistoryChange();
    return true;
}

// The outcome depends on size and time together. With a recorded size of 1000 and time 0, a file
// still 1000 bytes long just gets its time filled in. With a known but different time, the
// duration is probed again even at equal size, since the content may have been replaced. A file
// that is gone leaves the record untouched.
bool QHistoryManager::refreshFromDisk(QHistoryChunk* record)
{
    if (!record)
        return false;
    const QFileInfo fi(record->Value(QStringLiteral("FilePath")).toQString());
    if (!fi.isFile())
        return false;
    const qulonglong size = qulonglong(fi.size());
    const qulonglong mtime = qulonglong(fi.lastModified().toSecsSinceEpoch());
    const qulonglong knownTime = record->Value(QStringLiteral("ModifyTime")).toQUInt64();
    const bool sameSize = record->Value(QStringLiteral("FileSize")).toQUInt64() == size;
    if (sameSize && knownTime == mtime)
        return false;
    record->SetValue(QStringLiteral("ModifyTime"), QNodeValue((unsigned long long)mtime));
    // A record from before times were kept: its size alone tells.
    if (sameSize && knownTime == 0)
        return true;
    record->SetValue(QStringLiteral("FileSize"), QNodeValue((unsigned long long)size));
    // Images get no duration. An empty file is given 0 without being probed.
    if (record->Value(QStringLiteral("MediaType")).toQString() != QLatin1String("Image"))
        record->SetValue(QStringLiteral("Duration"),
                         QNodeValue((unsigned long long)(size > 0 ? ZVHelper::GetFileDuration(fi.filePath()) : 0)));
    return true;
}

bool QHistoryManager::refreshAllFromDisk()
{
    bool changed = false;
    // The call stands left of ||, so a change found earlier does not short-circuit the remaining
    // records.
    for (int i = 0; i < GetItemCount(); ++i)
        changed = refreshFromDisk(GetItemAt(i)) || changed;
    if (changed)
        saveIfAuto();
    return changed;
}

void QHistoryManager::saveIfAuto()
{
    if (m_bSaveAuto && !m_strSavePath.isEmpty())
        SaveHistory(m_strSavePath);
}

bool QHistoryManager::saveNow()
{
    return saveWithout({});
}

// Writes a file without the given records but changes neither the vector nor m_removedPaths, so
// after a failure the list in memory is still complete. When automatic saving is off or no path is
// set, it returns true without writing.
bool QHistoryManager::saveWithout(const QList<QHistoryChunk*>& records)
{
    if (!m_bSaveAuto || m_strSavePath.isEmpty())
        return true;
    QSet<const IBaseChunk*> leftOut;
    for (QHistoryChunk* record : records)
        leftOut.insert(record);
    return save(m_strSavePath, leftOut);
}

bool QHistoryManager::SaveHistory(const QString& path)
{
    // The path may differ from the save path. Such a save is a plain export: nothing is merged
    // from the target and m_fileDigest stays as it is.
    return save(path, {});
}

bool QHistoryManager::save(const QString& path, const QSet<const IBaseChunk*>& leftOut)
{
    HistoryTree root(QXMLElement::CreateElementByName(QStringLiteral("ROOTITEM")));
    if (!root)
        return false;
    root->AddChild(QStringLiteral("VERSION"), QNodeValue(1));
    QSet<QString> held;
    // A local copy, so paths of left-out records are treated as removed for this write alone and
    // are not remembered if it fails.
    QSet<QString> removed = m_removedPaths;
    for (IBaseChunk* row : m_vecHistoryDatas) {
        QHistoryChunk* record = static_cast<QHistoryChunk*>(row);
        if (!record)
            continue;
        if (leftOut.contains(row)) {
            removed.insert(record->Value(QStringLiteral("FilePath")).toQString());
            continue;
        }
        if (QXMLElement* node = record->ToHistoryNode()) {
            root->AddChild(node, false);
            held.insert(record->Value(QStringLiteral("FilePath")).toQString());
        }
    }
    // Another manager saved since this one read or wrote the file: keep what
    // it added rather than erase it.
    if (path == m_strSavePath && !path.isEmpty() && historyFileDigest(path) != m_fileDigest) {
        // Suppose this manager holds A and has removed B, while the file now lists A, B and C. A
        // is skipped as held and B as removed, so the new file gets A and then C.
        HistoryTree theirs;
        if (parseHistoryFile(path, theirs) == HistoryParse::Ok) {
            const int count = theirs->GetChildArraySize(QStringLiteral("HISTORY_ITEM"));
            for (int i = 0; i < count; ++i) {
                QXMLElement* child = theirs->GetChildArrayIndexOf(QStringLiteral("HISTORY_ITEM"), i);
                if (!child)
                    continue;
                QHistoryChunk other(child, false);
                const QString otherPath = other.Value(QStringLiteral("FilePath")).toQString();
                if (held.contains(otherPath) || removed.contains(otherPath))
                    continue;
                if (QXMLElement* node = other.ToHistoryNode()) {
                    root->AddChild(node, false);
                    // Marking the path as held means a second entry with the same path in the file
                    // on disk is not written again.
                    held.insert(otherPath);
                }
            }
        }
    }
    const bool written = root->ExportXmlFile(path);
    // A failed write leaves m_fileDigest unchanged, so the next save still compares against the
    // last known content.
    if (!written) {
        KXLog("[UI] Error: cannot write the history file %s", path.toUtf8().constData());
        m_lastSaveFailure = ZvSafeWrite::ownFileFailure(path);
        if (m_lastSaveFailure.isEmpty())
            m_lastSaveFailure = tr("The list of files could not be written.");
        return false;
    }
    m_lastSaveFailure.clear();
    // The digest is read back from the written file; without this the manager would take its own
    // write for a foreign change.
    if (path == m_strSavePath)
        m_fileDigest = historyFileDigest(path);
    return true;
}

// True means the record joined the list, even if the automatic save failed; that shows in
// lastSaveFailure(). With copy the caller keeps its own record.
bool QHistoryManager::AddHistoryItem(QHistoryChunk* record, bool copy)
{
    if (!record)
        return false;
    QHistoryChunk* added = copy ? new QHistoryChunk(record, false) : record;
    m_vecHistoryDatas.push_back(added);
    m_removedPaths.remove(added->Value(QStringLiteral("FilePath")).toQString());
    saveIfAuto();
    GetHistoryCategory(m_setCategory);
    emit emitCategoryChange(m_setCategory);
    emit emitHistoryInCrease();
    emit emitHistoryChange();
    return true;
}

// categoriesBefore is the size of the old set. Removing the last record of one of 3 categories
// leaves 2 and signals the change; removing one of several records in a category leaves 3 and does
// not.
void QHistoryManager::afterRemoval(int categoriesBefore, const QString& removedPath)
{
    QString normalised = removedPath;
    QZVProjectPath::formatPath(normalised);
    // The path must be entered before saveIfAuto, because save() consults this set when it merges.
    m_removedPaths.insert(normalised);
    GetHistoryCategory(m_setCategory);
    if (m_setCategory.size() != categoriesBefore)
        emit emitCategoryChange(m_setCategory);
    saveIfAuto();
    emit emitHistoryChange();
}

bool QHistoryManager::DeleteHistoryItem(QHistoryChunk* record, bool deleteRecord)
{
    if (!record)
        return false;
    auto it = std::find(m_vecHistoryDatas.begin(), m_vecHistoryDatas.end(), static_cast<IBaseChunk*>(record));
    if (it == m_vecHistoryDatas.end())
        return false;
    m_vecHistoryDatas.erase(it);
    // The path is copied out before the record may be deleted. With deleteRecord false the record
    // leaves the list alive and belongs to the caller.
    const QString removedPath = record->Value(QStringLiteral("FilePath")).toQString();
    if (deleteRecord)
        delete record;
    afterRemoval(m_setCategory.size(), removedPath);
    return true;
}

bool QHistoryManager::DeleteHistoryItemAt(int index)
{
    if (!IsValid(index))
        return false;
    QHistoryChunk* record = GetItemAt(index);
    m_vecHistoryDatas.erase(m_vecHistoryDatas.begin() + index);
    if (!record)
        return true;
    const QString removedPath = record->Value(QStringLiteral("FilePath")).toQString();
    delete record;
    afterRemoval(m_setCategory.size(), removedPath);
    return true;
}

void QHistoryManager::DeleteHistory()
{
    // The paths are collected first because ClearList frees the records they are read from.
    for (IBaseChunk* row : m_vecHistoryDatas)
        if (row)
            m_removedPaths.insert(static_cast<QHistoryChunk*>(row)->Value(QStringLiteral("FilePath")).toQString());
    ClearList();
    saveIfAuto();
    emit emitHistoryChange();
}

void QHistoryManager::GetHistoryCategory(QSet<QString>& set) const
{
    set.clear();
    for (IBaseChunk* row : m_vecHistoryDatas)
        if (row)
            set.insert(static_cast<QHistoryChunk*>(row)->Value(QStringLiteral("Category")).toQString());
}

bool QHistoryManager::haveCategory(const QString& text)
{
    // Rebuilding first picks up a category edited directly on a record. No signal is sent for such
    // a change.
    GetHistoryCategory(m_setCategory);
    return m_setCategory.contains(text.trimmed());
}

#include "moc_QHistoryManager.cpp"
