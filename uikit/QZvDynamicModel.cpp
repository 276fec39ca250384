/*
 * Counts the leading rows that views have been told about, while the row vector stays with the
 * base class and is reached through datas(). rowCount reports that count, canFetchMore compares it
 * with the vector's size, and fetchMore raises it between the insert notifications. A view asking
 * for more, or loadAllData, drives the growth.
 */
#include "QZvDynamicModel.h"

QZvDynamicModel::QZvDynamicModel(QObject* parent) : QBaseDetailsModel(parent) {}

QZvDynamicModel::~QZvDynamicModel() = default;

void QZvDynamicModel::setDatas(std::vector<IBaseChunk*>* rows)
{
    // Zeroed before the base class takes the new vector, so rowCount answers 0 for the new rows
    // until a fetch.
    m_fetchedCount = 0;
    QBaseDetailsModel::setDatas(rows);
}

void QZvDynamicModel::resetCount()
{
    beginResetModel();
    m_fetchedCount = 0;
    endResetModel();
}

void QZvDynamicModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void QZvDynamicModel::loadAllData()
{
    // Starting from zero, 250 rows take three passes of 100, 100 and 50.
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

// Any row of the vector has an index, fetched or not.
QModelIndex QZvDynamicModel::index(int row, int column, const QModelIndex& parent) const
{
    std::vector<IBaseChunk*>* rows = datas();
    if (parent.isValid() || !rows || row < 0 || size_t(row) >= rows->size() || column < 0)
        return QModelIndex();
    // The index carries the chunk's pointer, so it must not be used after that chunk is deleted.
    return createIndex(row, column, (*rows)[size_t(row)]);
}

int QZvDynamicModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The caller may shrink its vector; never report rows that are gone.
    std::vector<IBaseChunk*>* rows = datas();
    return rows ? qMin(m_fetchedCount, int(rows->size())) : 0;
}

bool QZvDynamicModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid())
        return false;
    std::vector<IBaseChunk*>* rows = datas();
    return rows && size_t(m_fetchedCount) < rows->size();
}

void QZvDynamicModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int left = int(datas()->size()) - m_fetchedCount;
    const int n = qMin(left, BatchSize);
    // The range is inclusive, hence the - 1: with 100 of 250 rows fetched, 100 to 199 is
    // announced. The count changes only after this call, because views expect the old rowCount
    // until then.
    beginInsertRows(QModelIndex(), m_fetchedCount, m_fetchedCount + n - 1);
    m_fetchedCount += n;
    endInsertRows();
    emit numberPopulated(n);
}

#include "moc_QZvDynamicModel.cpp"
