/*
 * Serves views from the chunk behind each row; column 0 is not checked, and roles without a case
 * here go on to the base model.
 */
#include "ZvIconRowModel.h"

ZvIconRowModel::ZvIconRowModel(QObject* parent) : QBaseDetailsModel(parent) {}

int ZvIconRowModel::columnCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : 1;
}

QVariant ZvIconRowModel::data(const QModelIndex& index, int role) const
{
    IBaseChunk* row = chunkAt(index);
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(row->GetTitle());
    case Qt::DecorationRole:
        return QString::fromStdString(row->GetImage());
    case Qt::UserRole:
        return QString::fromStdString(row->getItemMakeImage());
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

#include "moc_ZvIconRowModel.cpp"
