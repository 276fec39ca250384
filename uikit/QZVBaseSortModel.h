#pragma once

#include "QBaseDetailsModel.h"
#include "QZVViewModelDrawAttribute.h"

#include <QRegExp>
#include <QSortFilterProxyModel>

// The sort and filter proxy between a row model and a view: sorts by text,
// hides rows by their deleted mark and by an id set, colours rows by their
// displayed position and keeps the check column (column 0) itself.
class QZVBaseSortModel : public QSortFilterProxyModel, public QZVViewModelDrawAttribute
{
    Q_OBJECT
public:
    enum FilterDeleteMode
    {
        FilterAll = 0,         // every row
        FilterOnlyDeleted = 1, // only rows marked deleted
        FilterNotDeleted = 2,  // only rows not marked deleted
    };

    explicit QZVBaseSortModel(QObject* parent = nullptr);
    ~QZVBaseSortModel() override;

    void setFilterIdSet(QString ids);
    QString filterIdSet() const;
    void setDeleteFilter(FilterDeleteMode mode);
    FilterDeleteMode deleteFilter() const;
    void setFilterRegExp(const QRegExp& regExp);
    void refreshIndex(const QModelIndex& index);
    void refreshCheckState();
    int getItemChangeState();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void emitSort(int column, Qt::SortOrder order);
    void itemCheckChange(int state);

public slots:
    void setCustomFilterFixedString(QString pattern);
    virtual void setAllItemCheck(bool state);
    virtual void setAllItemCheck(int state);
    virtual void itemCheckStateChanged(const QModelIndex& index, int state);
    virtual void OnItemStateChange();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    IBaseChunk* sourceChunk(const QModelIndex& proxyIndex) const;

private:
    QString m_filterIdSet;
    FilterDeleteMode m_deleteFilter = FilterAll;
};
