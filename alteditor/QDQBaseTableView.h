#pragma once
// The framework's file list view: plays, pauses, steps through, reveals,
// renames and removes rows, keeping the caller's row vector in step. It owns
// no container but deletes the rows it removes from the caller's vector.

#include "QZVTableView.h"

#include <QModelIndex>
#include <QString>

#include <vector>

class IBaseChunk;
class QBaseDetailsModel;
class QZVBaseSortModel;

class QDQBaseTableView : public QZVTableView
{
    Q_OBJECT
public:
    explicit QDQBaseTableView(QWidget* parent = nullptr);

    void setSourceModel(QBaseDetailsModel* model);
    void setSortModel(QZVBaseSortModel* model);
    void setDatas(std::vector<IBaseChunk*>* rows) { m_rows = rows; }
    // The row that plays; the host sets it.
    void setCurChunk(IBaseChunk* row) { m_current = row; }
    IBaseChunk* getCurChunk() const { return m_current; }
    // True when the row's file is there; a row whose file has gone is removed.
    bool checkPlayChunk(IBaseChunk* row);
    void deleteDatasItem(IBaseChunk* row);
    // Deletes every row and empties the vector (no signal, no refresh).
    std::vector<IBaseChunk*>* clearDatas();

signals:
    void emitPlayFilePath(QString path);
    void emitPause();
    void emitStopPlayer();
    void emitHaveDatas(bool have);

public slots:
    void OnOpenLocation();
    void OnOpenLocation(QModelIndex index);
    void OnPlayerNext();
    void OnPlayerPrevious();
    void OnBtnClickPause(QModelIndex index);
    void OnBtnClickPlay(QModelIndex index);
    void OnRemove();
    void OnRemove(QModelIndex index);
    void OnRemoveAll();
    void OnBtnRename(QModelIndex index);

private:
    IBaseChunk* rowAt(const QModelIndex& index) const;
    bool hasRows() const { return m_rows && !m_rows->empty(); }
    // Takes the rows out of the vector, refreshes the model, then deletes them,
    // so the views never see a deleted row.
    void removeRows(const std::vector<IBaseChunk*>& rows);
    void refreshModel();

    IBaseChunk* m_current = nullptr;
    std::vector<IBaseChunk*>* m_rows = nullptr;
    QBaseDetailsModel* m_sourceModel = nullptr;
    QZVBaseSortModel* m_sortModel = nullptr;
};
