#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

class IBaseChunk;
class QHistoryChunk;

// The records as the kit's models show them: every entry is a QHistoryChunk.
using QHistoryRows = std::vector<IBaseChunk*>;

// Owns the history records and keeps them in RecordHistory.xml. With
// automatic saving on, every change and the destructor rewrite the whole file
// (written whole or not at all). When the file changed on disk since this
// manager last read or wrote it (another manager saved), a save keeps the
// file's records that this manager neither holds nor removed, after its own.
class QHistoryManager : public QObject
{
    Q_OBJECT
public:
    explicit QHistoryManager(QObject* parent = nullptr);
    ~QHistoryManager() override;

    bool ReadHistory(const QString& path, bool keepPath);
    bool SaveHistory(const QString& path);
    // Compares the file of `record` with its size and modification time as
    // recorded; a file that changed is probed again (size, time, duration, 0
    // when it no longer opens). True when the record changed.
    static bool refreshFromDisk(QHistoryChunk* record);
    // refreshFromDisk for every record; the history is saved when one changed.
    bool refreshAllFromDisk();
    void SetSavePath(const QString& path) { m_strSavePath = path; }
    QString savePath() const { return m_strSavePath; }
    void SetSaveAuto(bool saveAuto) { m_bSaveAuto = saveAuto; }
    // Saves to the save path when changes are saved as they happen and a path is set.
    void saveIfAuto();
    // The same, saying whether the list is on disk: true when saved, or when changes are
    // not saved as they happen; false with lastSaveFailure() telling why.
    bool saveNow();
    // The list saved as it is without `records`, which stay held: a removal is made only
    // once the list without them is on disk (see saveNow).
    bool saveWithout(const QList<QHistoryChunk*>& records);
    // Why the last save failed, in words for the user; "" after a save that succeeded.
    QString lastSaveFailure() const { return m_lastSaveFailure; }

    // Without copy the manager owns the record from now on.
    bool AddHistoryItem(QHistoryChunk* record, bool copy);
    bool DeleteHistoryItem(QHistoryChunk* record, bool deleteRecord);
    bool DeleteHistoryItemAt(int index);
    void DeleteHistory();
    void ClearList();

    int GetItemCount() const { return int(m_vecHistoryDatas.size()); }
    QHistoryChunk* GetItemAt(int index) const;
    bool IsValid(int index) const { return index >= 0 && index < GetItemCount(); }
    QHistoryRows* GetHistoryDatas() { return &m_vecHistoryDatas; }
    void GetHistoryCategory(QSet<QString>& set) const;
    bool haveCategory(const QString& text);

    // The default place of the history file in the application-data folder.
    static QString defaultPath();

signals:
    void emitHistoryInCrease();
    void emitCategoryChange(QSet<QString> category);
    void emitHistoryChange();

private:
    void afterRemoval(int categoriesBefore, const QString& removedPath);
    bool save(const QString& path, const QSet<const IBaseChunk*>& leftOut);

    QString m_strSavePath;
    bool m_bSaveAuto = true;
    QHistoryRows m_vecHistoryDatas;
    QSet<QString> m_setCategory;
    // What the file held when this manager last read or wrote it, and the
    // paths it removed since its read: a save merges another manager's adds.
    QByteArray m_fileDigest;
    QSet<QString> m_removedPaths;
    QString m_lastSaveFailure;
};
