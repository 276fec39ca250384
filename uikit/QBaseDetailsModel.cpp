/*
 * Presents a caller-owned vector of row pointers to Qt's views as a flat table with as many
 * columns as there are header captions. Each index carries its record's pointer, so data and
 * setData reach the record through the index, not through the vector. The row count told to the
 * views is kept apart from the vector's size, and setDatas, refresh and insertRefeshLastRow bring
 * it up to date. Check marks live in the records: setData writes them, and checkedState folds them
 * into the one value that itemCheckChange sends out.
 */
#include "QBaseDetailsModel.h"

#include <QBrush>

IBaseChunk* zvChunkFromVariant(const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    if (value.userType() == QMetaType::VoidStar)
        return static_cast<IBaseChunk*>(value.value<void*>());
    // convert changes the variant in place, so it works on a copy and the caller's value stays as
    // it was.
    QVariant copy = value;
    if (!copy.convert(QMetaType::VoidStar))
        return nullptr;
    return static_cast<IBaseChunk*>(copy.value<void*>());
}

QBaseDetailsModel::QBaseDetailsModel(QObject* parent) : QAbstractItemModel(parent) {}

QBaseDetailsModel::~QBaseDetailsModel() = default;

void QBaseDetailsModel::setDatas(std::vector<IBaseChunk*>* rows)
{
    // The reset makes views drop their indexes, which still hold record pointers from the former
    // vector.
    beginResetModel();
    m_rows = rows;
    m_announcedRows = rows ? int(rows->size()) : 0;
    endResetModel();
}

// For changes made directly in the vector, such as removed or reordered rows. Being a reset, it
// also costs the views their selection.
void QBaseDetailsModel::refresh()
{
    beginResetModel();
    m_announcedRows = m_rows ? int(m_rows->size()) : 0;
    endResetModel();
}

void QBaseDetailsModel::setHeaderList(QStringList headers)
{
    // Sends no signal; attached views take in a new column count with the next reset, as from
    // setDatas or refresh.
    m_headers = headers;
}

void QBaseDetailsModel::refreshColumn(int column)
{
    if (column < 0 || column >= m_headers.size())
        return;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void QBaseDetailsModel::setCheckInColumn(int column) { m_checkColumn = column; }
int QBaseDetailsModel::checkInColum() const { return m_checkColumn; }

void QBaseDetailsModel::refreshData(int row, int column)
{
    QModelIndex idx = index(row, column);
    // index() sets no upper limit on the column, so it is checked here.
    if (idx.isValid() && column < columnCount())
        emit dataChanged(idx, idx);
}

void QBaseDetailsModel::refeshRow(int row)
{
    int columns = columnCount();
    if (columns <= 0)
        return;
    QModelIndex first = index(row, 0);
    QModelIndex last = index(row, columns - 1);
    if (first.isValid() && last.isValid())
        emit dataChanged(first, last);
}

void QBaseDetailsModel::insertRefeshLastRow()
{
    if (!m_rows || m_rows->empty())
        return;
    int last = int(m_rows->size()) - 1;
    // Takes in all rows appended since the last announcement: with 3 announced and 5 in the
    // vector, rows 3 to 4 are inserted at once.
    int first = qMin(rowCount(), last);
    beginInsertRows(QModelIndex(), first, last);
    // Must change between begin and end, because views ask for rowCount as soon as endInsertRows
    // signals them.
    m_announcedRows = last + 1;
    endInsertRows();
}

int QBaseDetailsModel::checkedState() const
{
    if (!m_rows)
        return -1;
    size_t checked = 0;
    // A null row counts as unchecked but still belongs to the total, so a vector holding one never
    // gives 2.
    for (IBaseChunk* row : *m_rows)
        if (row && row->GetCheck() != 0)
            ++checked;
    if (checked == m_rows->size())
        return 2;
    return checked == 0 ? 0 : 1;
}

void QBaseDetailsModel::refreshCheckState()
{
    int state = checkedState();
    if (state >= 0)
        emit itemCheckChange(state);
}

void QBaseDetailsModel::OnItemStateChange()
{
    refreshCheckState();
}

void QBaseDetailsModel::OnStateChanged(int state)
{
    // Each row reports through setData, so checking three unchecked rows sends itemCheckChange
    // with 1, 1 and then 2.
    for (int row = 0; row < rowCount(); ++row)
        setData(index(row, m_checkColumn), state, Qt::CheckStateRole);
}

void QBaseDetailsModel::OnStateChanged(bool state)
{
    OnStateChanged(state ? 2 : 0);
}

QModelIndex QBaseDetailsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rows || row < 0 || row >= rowCount() || column < 0)
        return QModelIndex();
    return createIndex(row, column, (*m_rows)[size_t(row)]);
}

QModelIndex QBaseDetailsModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

// A flat model: rows have no children.
int QBaseDetailsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rows)
        return 0;
    // Taking the smaller number hides rows not yet announced and keeps index() inside a vector
    // that has shrunk.
    return qMin(m_announcedRows, int(m_rows->size()));
}

int QBaseDetailsModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_headers.size();
}

IBaseChunk* QBaseDetailsModel::chunkAt(const QModelIndex& index) const
{
    // Another model's index, a proxy's for example, holds a different internal pointer that must
    // not be cast to a record.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<IBaseChunk*>(index.internalPointer());
}

QVariant QBaseDetailsModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* chunk = chunkAt(index);
    if (!chunk)
        return QVariant();
    switch (role) {
    case Qt::EditRole:
        return chunk->getColumnEnable(index.column());
    case Qt::FontRole:
        return textFont();
    case Qt::BackgroundRole:
        return QBrush(backgroundForRow(index.row()));
    case Qt::ForegroundRole:
        return QBrush(foregroundForRow(index.row(), chunk->isDeleted()));
    case Qt::CheckStateRole:
        if (index.column() != m_checkColumn)
            return QVariant();
        return chunk->GetCheck() != 0 ? int(Qt::Checked) : int(Qt::Unchecked);
    case ChunkRole:
        return QVariant::fromValue<void*>(chunk);
    case ChunkDeletedRole:
        return chunk->isDeleted();
    default:
        return QVariant();
    }
}

bool QBaseDetailsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    IBaseChunk* chunk = chunkAt(index);
    if (chunk && (role == Qt::UserRole || role == Qt::CheckStateRole) && index.column() == m_checkColumn
        && m_rows) {
        // A record with its check disabled keeps its mark, yet the call still returns true.
        if (chunk->getCheckEnable()) {
            chunk->SetCheck(value.toInt());
            emit dataChanged(index, index);
        }
        // Qt::UserRole sets the mark without this report, so a caller can change many rows and
        // then call refreshCheckState once.
        if (role == Qt::CheckStateRole)
            refreshCheckState();
        return true;
    }
    return QAbstractItemModel::setData(index, value, role);
}

QVariant QBaseDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags QBaseDetailsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    if (index.column() == m_checkColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

#include "moc_QBaseDetailsModel.cpp"
