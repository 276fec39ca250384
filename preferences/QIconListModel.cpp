/*
 * Adapts the icon row model for tile lists: data() answers the check and size-hint roles itself
 * for rows that have a chunk and passes other roles on.
 */
#include "QIconListModel.h"

QIconListModel::QIconListModel(QObject* parent) : ZvIconRowModel(parent) {}

QBaseDetailsModel* QIconListModel::create(QObject* parent)
{
    return new QIconListModel(parent);
}

int QIconListModel::columnCount(const QModelIndex& parent) const
{
    return ZvIconRowModel::columnCount(parent);
}

QVariant QIconListModel::data(const QModelIndex& index, int role) const
{
    // An index without a chunk skips ZvIconRowModel and is answered by QBaseDetailsModel directly.
    if (!chunkAt(index))
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::CheckStateRole:
        // Icon tiles carry no check box, whatever the row's check flag.
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    default:
        return ZvIconRowModel::data(index, role);
    }
}

#include "moc_QIconListModel.cpp"
