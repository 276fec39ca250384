/*
 * With a category text set, filters a format list by fetching a row's chunk from the source model
 * through ChunkRole and looking up its value in that text.
 */
#include "QFormatSortModel.h"

#include "IBaseChunk.h"

QFormatSortModel::QFormatSortModel(QObject* parent)
    : QZVBaseSortModel(parent)
{
}

void QFormatSortModel::setCategories(QString categories)
{
    // An unchanged text returns early, sparing attached views a model reset.
    if (categories == m_categories)
        return;
    beginResetModel();
    m_categories = categories;
    endResetModel();
}

QVariant QFormatSortModel::data(const QModelIndex& index, int role) const
{
    return QZVBaseSortModel::data(index, role);
}

bool QFormatSortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_categories.isEmpty())
        return QZVBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    QAbstractItemModel* src = sourceModel();
    const QModelIndex idx = src ? src->index(sourceRow, 0, sourceParent) : QModelIndex();
    // A missing source model or invalid index also ends as a null chunk, which skips the category
    // test.
    IBaseChunk* chunk = idx.isValid() ? zvChunkFromVariant(src->data(idx, ChunkRole)) : nullptr;
    if (!chunk)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    // The search runs one way: a row valued "Video,Audio" fails under the text "Video".
    const QString value = QString::fromLatin1(chunk->getStringValue("Categories").c_str());
    if (value.isEmpty())
        return true;
    // A plain substring test: "Vid" passes under "Video,Audio".
    if (!m_categories.contains(value, Qt::CaseSensitive))
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

#include "moc_QFormatSortModel.cpp"
