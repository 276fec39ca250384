#pragma once

#include "QBaseDetailsModel.h"
#include "QZVBaseSortModel.h"

class QHistoryChunk;
class QHistoryHeaderManager;

// A history table whose columns a header manager describes: each cell shows
// the values of its column's keys.
class QHistoryModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    explicit QHistoryModel(QObject* parent = nullptr);

    virtual void setHeaderManager(QHistoryHeaderManager* manager);
    QHistoryHeaderManager* headerManager() const { return m_headerManager; }
    void refreshHeader();
    void retranslateUi() { refreshHeader(); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    QHistoryChunk* recordAt(const QModelIndex& index) const;

private:
    QHistoryHeaderManager* m_headerManager = nullptr;
};

// The live history list's model: column 0 the cover, column 1 the name,
// which can be edited in place (the list widget renames the file).
class QHistoryModelEx : public QHistoryModel
{
    Q_OBJECT
public:
    explicit QHistoryModelEx(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void emitChangeName(QModelIndex index, QString text);
};

// Sorts by the typed value of the sorted column's key; filters by category.
class QHistorySortModel : public QZVBaseSortModel
{
public:
    explicit QHistorySortModel(QObject* parent = nullptr);

    virtual void setHeaderManager(QHistoryHeaderManager* manager) { m_headerManager = manager; }
    // Neither re-runs the filter: the caller refreshes.
    void setFilterCategory(const QString& text);
    void setFilterEnable(bool enable) { m_categoryFilter = enable; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    QHistoryHeaderManager* m_headerManager = nullptr;

private:
    QString m_category;
    bool m_categoryFilter = false;
};

// The live history list's proxy: filters by media type (and the project
// mode), sorts by time, name or size.
class QHistorySortModelEx : public QHistorySortModel
{
    Q_OBJECT
public:
    enum FileType {
        FileTypeNone = 0,
        FileTypeVideo = 1,
        FileTypeAudio = 2,
        FileTypeImage = 3,
        FileTypeAll = 0xffff,
    };
    Q_ENUM(FileType)
    enum SortMode {
        SortByTime = 0,
        SortByName = 1,
        SortBySize = 2,
    };
    Q_ENUM(SortMode)

    explicit QHistorySortModelEx(QObject* parent = nullptr);

    // Filters again at once when the value changes; an equal value does nothing.
    void setFilterFileType(FileType type);
    FileType getFilterFileType() const { return m_fileType; }
    // Takes effect at the next sort.
    void SetSortMode(SortMode mode) { m_sortMode = mode; }
    SortMode GetSortMode() const { return m_sortMode; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    FileType m_fileType = FileTypeAll;
    SortMode m_sortMode = SortByTime;
};
