/*
 * Carries out the list's actions on a row vector that belongs to the caller, who has to supply it
 * and both models first. The slots turn an index into a row through the sort model, check that its
 * file is there, and emit signals for the host to play, pause or stop. Stepping emits a path but
 * leaves m_current alone; the host moves it with setCurChunk. Whatever deletes the current row
 * must clear m_current as well, or it would point to freed memory.
 */
#include "QDQBaseTableView.h"

#include "IBaseChunk.h"
#include "QBaseDetailsModel.h"
#include "QUiCommonInterface.h"
#include "QZVBaseSortModel.h"

#include <QFileInfo>
#include <QItemSelectionModel>

#include <algorithm>

QDQBaseTableView::QDQBaseTableView(QWidget* parent) : QZVTableView(parent) {}

void QDQBaseTableView::setSourceModel(QBaseDetailsModel* model)
{
    QZVTableView::setSourceModel(model);
    m_sourceModel = model;
}

void QDQBaseTableView::setSortModel(QZVBaseSortModel* model)
{
    QZVTableView::setSortModel(model);
    m_sortModel = model;
}

IBaseChunk* QDQBaseTableView::rowAt(const QModelIndex& index) const
{
    if (!index.isValid() || !m_sortModel)
        return nullptr;
    // The row pointer lies in the source model's index, so a sorted index is mapped back first;
    // any other index is taken as a source index already.
    const QModelIndex source = index.model() == m_sortModel ? m_sortModel->mapToSource(index) : index;
    return source.isValid() ? static_cast<IBaseChunk*>(source.internalPointer()) : nullptr;
}

void QDQBaseTableView::refreshModel()
{
    if (m_sourceModel)
        m_sourceModel->refresh();
}

void QDQBaseTableView::removeRows(const std::vector<IBaseChunk*>& rows)
{
    if (!m_rows)
        return;
    std::vector<IBaseChunk*> taken;
    for (IBaseChunk* row : rows) {
        // Rows not in the vector are skipped, so a pointer listed twice is not deleted twice when
        // the vector holds it once.
        auto it = std::find(m_rows->begin(), m_rows->end(), row);
        if (it == m_rows->end())
            continue;
        m_rows->erase(it);
        taken.push_back(row);
    }
    refreshModel();
    for (IBaseChunk* row : taken)
        delete row;
}

// On false for a missing file the row has been deleted, so the caller must not use the pointer
// again.
bool QDQBaseTableView::checkPlayChunk(IBaseChunk* row)
{
    if (!row || !m_rows)
        return false;
    if (QFileInfo::exists(QString::fromStdString(row->getLocation())))
        return true;
    if (row == m_current)
        m_current = nullptr;
    removeRows({row});
    return false;
}

void QDQBaseTableView::deleteDatasItem(IBaseChunk* row)
{
    if (!m_rows || !row)
        return;
    // Just a row found in the vector is deleted. Unlike removeRows, this does not refresh the
    // model.
    auto it = std::find(m_rows->begin(), m_rows->end(), row);
    if (it == m_rows->end())
        return;
    m_rows->erase(it);
    if (row == m_current)
        m_current = nullptr;
    delete row;
}

std::vector<IBaseChunk*>* QDQBaseTableView::clearDatas()
{
    if (!m_rows)
        return nullptr;
    std::vector<IBaseChunk*> rows;
    // The caller's vector is empty before the first row is deleted, so it holds no freed pointers
    // in the meantime.
    rows.swap(*m_rows);
    m_current = nullptr;
    for (IBaseChunk* row : rows)
        delete row;
    return m_rows;
}

void QDQBaseTableView::OnBtnClickPlay(QModelIndex index)
{
    IBaseChunk* row = rowAt(index);
    if (row && checkPlayChunk(row))
        emit emitPlayFilePath(QString::fromStdString(row->getLocation()));
}

void QDQBaseTableView::OnBtnClickPause(QModelIndex index)
{
    IBaseChunk* row = rowAt(index);
    if (row && checkPlayChunk(row))
        emit emitPause();
}

void QDQBaseTableView::OnPlayerNext()
{
    if (!hasRows())
        return;
    auto it = std::find(m_rows->begin(), m_rows->end(), m_current);
    // Wraps around, and starts at the front when the current row is null or not in the list. With
    // rows A, B, C, the row after B is C and the row after C is A.
    IBaseChunk* next = (it == m_rows->end() || it + 1 == m_rows->end()) ? m_rows->front() : *(it + 1);
    if (checkPlayChunk(next))
        emit emitPlayFilePath(QString::fromStdString(next->getLocation()));
}

void QDQBaseTableView::OnPlayerPrevious()
{
    if (!hasRows())
        return;
    auto it = std::find(m_rows->begin(), m_rows->end(), m_current);
    // The mirror of OnPlayerNext: from the first row, or without a known current row, it goes to
    // the last.
    IBaseChunk* previous = (it == m_rows->end() || it == m_rows->begin()) ? m_rows->back() : *(it - 1);
    if (checkPlayChunk(previous))
        emit emitPlayFilePath(QString::fromStdString(previous->getLocation()));
}

void QDQBaseTableView::OnOpenLocation(QModelIndex index)
{
    if (!hasRows() || !index.isValid() || !m_sortModel)
        return;
    if (IBaseChunk* row = rowAt(index))
        QUiCommonInterface::showFileInFolder(row->getLocation());
}

void QDQBaseTableView::OnOpenLocation()
{
    if (!selectionModel())
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        OnOpenLocation(selected.first());
}

void QDQBaseTableView::OnRemove()
{
    if (!hasRows() || !selectionModel())
        return;
    // The rows are gathered before any is removed, because removal refreshes the model and the
    // selected indexes may no longer hold.
    std::vector<IBaseChunk*> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows(1))
        if (IBaseChunk* row = rowAt(index))
            rows.push_back(row);
    for (IBaseChunk* row : rows)
        if (row == m_current) {
            // The player is told to stop while the row still exists; removeRows deletes it
            // afterwards.
            emit emitStopPlayer();
            m_current = nullptr;
        }
    removeRows(rows);
    emit emitHaveDatas(!m_rows->empty());
}

void QDQBaseTableView::OnRemove(QModelIndex index)
{
    if (!hasRows() || !index.isValid() || !m_sortModel)
        return;
    IBaseChunk* row = rowAt(index);
    if (row && row == m_current) {
        emit emitStopPlayer();
        m_current = nullptr;
    }
    removeRows(row ? std::vector<IBaseChunk*>{row} : std::vector<IBaseChunk*>{});
    emit emitHaveDatas(!m_rows->empty());
}

void QDQBaseTableView::OnRemoveAll()
{
    if (!hasRows())
        return;
    emit emitStopPlayer();
    m_current = nullptr;
    std::vector<IBaseChunk*> rows;
    // Same order as removeRows: empty the vector, refresh the model, then delete the rows.
    rows.swap(*m_rows);
    refreshModel();
    for (IBaseChunk* row : rows)
        delete row;
    emit emitHaveDatas(false);
}

void QDQBaseTableView::OnBtnRename(QModelIndex index)
{
    edit(index);
}

#include "moc_QDQBaseTableView.cpp"
