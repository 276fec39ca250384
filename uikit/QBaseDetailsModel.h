#pragma once

#include "IBaseChunk.h"
#include "QZVViewModelDrawAttribute.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <vector>

// Item-data roles shared by the kit's models, views and delegates.
enum ZVChunkRoles
{
    ChunkRole = Qt::UserRole + 3,        // the row's IBaseChunk*, as a void* variant
    ChunkDeletedRole = Qt::UserRole + 4, // the row's deleted mark
};

// A flat item model over a caller-owned vector of row records. It gives no
// display text: the style delegates paint each cell from the record.
class QBaseDetailsModel : public QAbstractItemModel, public QZVViewModelDrawAttribute
{
    Q_OBJECT
public:
    explicit QBaseDetailsModel(QObject* parent = nullptr);
    ~QBaseDetailsModel() override;

    virtual void setDatas(std::vector<IBaseChunk*>* rows);
    virtual void refreshData(int row, int column);
    virtual void insertRefeshLastRow();
    virtual void refeshRow(int row);

    std::vector<IBaseChunk*>* datas() const { return m_rows; }
    void refresh();
    void setHeaderList(QStringList headers);
    QStringList headerList() const { return m_headers; }
    void refreshColumn(int column);
    void setCheckInColumn(int column);
    int checkInColum() const;
    void refreshCheckState();
    // 0 none, 1 some, 2 all rows checked (2 also for an empty vector); -1 without a vector.
    int checkedState() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The record behind an index of this model, or null.
    IBaseChunk* chunkAt(const QModelIndex& index) const;

signals:
    void itemCheckChange(int state);

public slots:
    void OnItemStateChange();
    void OnStateChanged(int state);
    void OnStateChanged(bool state);

private:
    std::vector<IBaseChunk*>* m_rows = nullptr;
    // Rows the views have been told about: the caller appends to its vector
    // before announcing the row, and views must not see it earlier.
    int m_announcedRows = 0;
    QStringList m_headers;
    int m_checkColumn = 0;
};

// Reads the row record from a ChunkRole value; null when there is none.
IBaseChunk* zvChunkFromVariant(const QVariant& value);
