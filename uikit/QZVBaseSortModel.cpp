/*
 * Filters, sorts and colours the rows of a source model by the chunk each row carries under
 * ChunkRole, and keeps the check marks on that chunk. A change to the delete mode or the id set
 * resets the proxy, so filterAcceptsRow runs again over the source rows. A check change from
 * itemCheckStateChanged goes through setData to the chunk, and OnItemStateChange then sums the
 * visible rows up into one 0, 1 or 2 for itemCheckChange.
 */
#include "QZVBaseSortModel.h"

#include <QBrush>

QZVBaseSortModel::QZVBaseSortModel(QObject* parent) : QSortFilterProxyModel(parent) {}

QZVBaseSortModel::~QZVBaseSortModel() = default;

void QZVBaseSortModel::setFilterIdSet(QString ids)
{
    if (ids == m_filterIdSet)
        return;
    // The proxy drops its mapping on its own reset, so every row is filtered again.
    beginResetModel();
    m_filterIdSet = ids;
    endResetModel();
}

QString QZVBaseSortModel::filterIdSet() const { return m_filterIdSet; }

void QZVBaseSortModel::setDeleteFilter(FilterDeleteMode mode)
{
    if (mode == m_deleteFilter)
        return;
    beginResetModel();
    m_deleteFilter = mode;
    endResetModel();
}

QZVBaseSortModel::FilterDeleteMode QZVBaseSortModel::deleteFilter() const { return m_deleteFilter; }

void QZVBaseSortModel::setCustomFilterFixedString(QString pattern)
{
    QSortFilterProxyModel::setFilterFixedString(pattern);
    OnItemStateChange();
}

void QZVBaseSortModel::setFilterRegExp(const QRegExp& regExp)
{
    QSortFilterProxyModel::setFilterRegExp(regExp);
    OnItemStateChange();
}

void QZVBaseSortModel::refreshIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit dataChanged(index, index);
}

void QZVBaseSortModel::refreshCheckState()
{
    OnItemStateChange();
}

// Maps a proxy index to its source and reads the chunk there, so callers pass proxy indexes only.
// Null comes back for an invalid index or when no source model is set.
IBaseChunk* QZVBaseSortModel::sourceChunk(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return nullptr;
    QModelIndex src = mapToSource(proxyIndex);
    if (!src.isValid())
        return nullptr;
    return zvChunkFromVariant(sourceModel()->data(src, ChunkRole));
}

// Sums up the rows that pass the filter: 0 for none checked, 2 for all, 1 for a mix. Any non-zero
// check counts and a row without a chunk counts as unchecked, so 3 rows with checks 2, 1 and 0
// give 1.
int QZVBaseSortModel::getItemChangeState()
{
    int rows = rowCount();
    if (rows <= 0)
        return 0;
    int checked = 0;
    for (int row = 0; row < rows; ++row) {
        IBaseChunk* chunk = sourceChunk(index(row, 0));
        if (chunk && chunk->GetCheck() != 0)
            ++checked;
    }
    if (checked == rows)
        return 2;
    return checked == 0 ? 0 : 1;
}

void QZVBaseSortModel::OnItemStateChange()
{
    // With no visible rows nothing is emitted, so listeners keep the last state they got.
    if (rowCount() > 0)
        emit itemCheckChange(getItemChangeState());
}

void QZVBaseSortModel::itemCheckStateChanged(const QModelIndex& index, int state)
{
    if (!index.isValid())
        return;
    setData(index, state, Qt::CheckStateRole);
    OnItemStateChange();
}

void QZVBaseSortModel::setAllItemCheck(int state)
{
    for (int row = 0; row < rowCount(); ++row)
        setData(index(row, 0), state, Qt::CheckStateRole);
}

void QZVBaseSortModel::setAllItemCheck(bool state)
{
    setAllItemCheck(state ? 2 : 0);
}

void QZVBaseSortModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
    emit emitSort(column, order);
}

QVariant QZVBaseSortModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::BackgroundRole)
        return QBrush(backgroundForRow(index.row()));
    if (role == Qt::ForegroundRole) {
        IBaseChunk* chunk = sourceChunk(index);
        return QBrush(foregroundForRow(index.row(), chunk && chunk->isDeleted()));
    }
    return QSortFilterProxyModel::data(index, role);
}

bool QZVBaseSortModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.isValid() && (role == Qt::UserRole || role == Qt::CheckStateRole) && index.column() == 0) {
        IBaseChunk* chunk = sourceChunk(index);
        // A chunk that has its check disabled is left alone, yet the call still returns true and
        // does not reach the source model.
        if (chunk && chunk->getCheckEnable()) {
            chunk->SetCheck(value.toInt());
            emit dataChanged(index, index);
        }
        return true;
    }
    return QSortFilterProxyModel::setData(index, value, role);
}

bool QZVBaseSortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_deleteFilter == FilterAll && m_filterIdSet.isEmpty())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    QAbstractItemModel* src = sourceModel();
    QModelIndex idx = src ? src->index(sourceRow, 0, sourceParent) : QModelIndex();
    IBaseChunk* chunk = idx.isValid() ? zvChunkFromVariant(src->data(idx, ChunkRole)) : nullptr;
    // Without a chunk there is no mark or id to test, so only the text filter of the base decides.
    if (!chunk)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_deleteFilter == FilterNotDeleted && chunk->isDeleted())
        return false;
    if (m_deleteFilter == FilterOnlyDeleted && !chunk->isDeleted())
        return false;
    QString id = QString::fromLatin1(chunk->GetFilterId().c_str());
    // contains() is true for an empty string, so a row without an id would be hidden by every set
    // if it were not passed on here.
    if (id.isEmpty() || m_filterIdSet.isEmpty())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_filterIdSet.contains(id, Qt::CaseSensitive))
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool QZVBaseSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    // Both sides compare as text, so "10" sorts before "9" whatever type the source returns.
    QString a = left.data(sortRole()).toString();
    QString b = right.data(sortRole()).toString();
    return a < b;
}

#include "moc_QZVBaseSortModel.cpp"
