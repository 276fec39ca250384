// Commands on the history list's rows: presses, selection, filters, sort,
// revealing files, the context menu and the player item.
#include "QHistoryListWgtEx.h"

#include "KXLogFile.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QIAnyUtil.h"
#include "QTableViewEx.h"
#include "QUiCommonInterface.h"
#include "QVideoEditingSettings.h"
#include "QZVMenu.h"
#include "QZVMessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

// The match is exact and case-sensitive, so "video" in lower case ends as FileTypeNone.
QHistorySortModelEx::FileType QHistoryListWgtEx::MediaTypeStringToFileType(QString type)
{
    if (type == QLatin1String("Video"))
        return QHistorySortModelEx::FileTypeVideo;
    if (type == QLatin1String("Audio"))
        return QHistorySortModelEx::FileTypeAudio;
    if (type == QLatin1String("Image"))
        return QHistorySortModelEx::FileTypeImage;
    return QHistorySortModelEx::FileTypeNone;
}

QHistorySortModelEx::FileType QHistoryListWgtEx::fileTypeOf(QHistoryChunk* chunk) const
{
    // Accepting null lets callers pass a lookup result straight in, as GetCurrentItemType does
    // when there may be no current row.
    if (!chunk)
        return QHistorySortModelEx::FileTypeNone;
    const QString type = chunk->Value(QStringLiteral("MediaType")).toQString();
    if (type == QLatin1String("Video"))
        return QHistorySortModelEx::FileTypeVideo;
    if (type == QLatin1String("Audio"))
        return QHistorySortModelEx::FileTypeAudio;
    if (type == QLatin1String("Image"))
        return QHistorySortModelEx::FileTypeImage;
    return QHistorySortModelEx::FileTypeNone;
}

// Answers false whatever the path, in line with the constant false that ClickItemView and
// GetCurrentFilePath hand out as the ID3 flag.
bool QHistoryListWgtEx::IsSupportedID3(QString)
{
    return false;
}

QList<int> QHistoryListWgtEx::selectedRows() const
{
    QList<int> rows;
    // selectedRows(1) returns one index per fully selected row, taken from column 1. The numbers
    // are rows of the sorted and filtered view, so they need mapping before use on the source
    // model.
    if (QItemSelectionModel* selection = m_historyView->selectionModel())
        for (const QModelIndex& index : selection->selectedRows(1))
            rows << index.row();
    return rows;
}

// Cuts the list's own ties to a record and has to run before the record is deleted, because it
// still writes the play mark through the pointer.
void QHistoryListWgtEx::releaseChunk(QHistoryChunk* chunk)
{
    if (!chunk)
        return;
    if (chunk == m_pCurrentChunk) {
        m_pCurrentChunk->SetIsPlay(false);
        m_pCurrentChunk = nullptr;
    }
    if (m_pPlayerChunk && m_pPlayerChunk == chunk) {
        // Cleared before the signals go out, so that a slot called directly from them no longer
        // finds the record as the player item.
        m_pPlayerChunk = nullptr;
        emit emitClosePlayFile(false);
        emit emitCancelSelect();
    }
    // Previous and next must never step onto a freed record.
    m_audioList->removeAll(chunk);
    m_videoList->removeAll(chunk);
    m_allList->removeAll(chunk);
}

void QHistoryListWgtEx::removeRecords(const QList<QHistoryChunk*>& records)
{
    for (QHistoryChunk* record : records) {
        // The row settings are looked up through the record, so they go first, while it still
        // exists. Callers detach the record with releaseChunk beforehand, as ClickItemView does.
        freeRowSettings(record);
        m_pHistoryManager->DeleteHistoryItem(record, true);
    }
}

// Makes the pressed row the current and player item and announces it without starting playback.
// When its file is gone from disk, it then offers to remove the record.
void QHistoryListWgtEx::ClickItemView(QModelIndex modeView)
{
    if (!modeView.isValid() || modeView.row() < 0 || modeView.column() < 0 || !modeView.model())
        return;
    // The view hands out indexes of the sort model, while refreshing a single row further down
    // needs the row number of the source model.
    const QModelIndex source = m_pSortModel->mapToSource(modeView);
    if (!source.isValid() || source.row() < 0 || source.column() < 0 || !source.model())
        return;
    QHistoryChunk* record = recordOfSourceIndex(source);
    QHistoryChunk* previous = m_pCurrentChunk;
    // The old mark is cleared before the new one is set. When the same row is pressed twice both
    // pointers are equal, and the reverse order would leave it unmarked.
    if (previous)
        previous->SetIsPlay(false);
    if (record)
        record->SetIsPlay(true);
    m_pCurrentChunk = record;
    m_pPlayerChunk = record;
    const bool single = selectedRows().size() == 1;
    if (!record)
        return;
    // Sent even when the same record is pressed again, since the number of selected rows may have
    // changed. The return below then keeps the file from being loaded a second time.
    emit emitCurrentItemChanged(single, fileTypeOf(record), false);
    if (record == previous)
        return;
    const QString path = record->Value(QStringLiteral("FilePath")).toQString();
    const bool exists = QFile::exists(path);
    record->setIsDeleted(!exists);
    // The file is read only if it exists, and the row is redrawn and the history saved only when
    // refreshFromDisk reports true.
    if (exists && QHistoryManager::refreshFromDisk(record)) {
        m_historyModel.refeshRow(source.row());
        m_pHistoryManager->saveIfAuto();
    }
    const bool image = record->Value(QStringLiteral("MediaType")).toQString() == QLatin1String("Image");
    // The false is the play flag; doubleClickItemView sends true in its place. The signal also
    // goes out for a missing file, before the question appears.
    emit emitPlayFile(path, image, false, 0);
    emit emitEditSettings(settingsOf(record));
    if (exists)
        return;
    QZVMessageBox box(parentWidget());
    QIAnyUtil::SetDlgTopLevelForMac(&box);
    box.setTitle(QStringLiteral("Zenvora Screen Recorder"));
    box.setMessage(QCoreApplication::translate("QObject", "This file might have been renamed, moved, or deleted.Do you") +
                   QStringLiteral("\n") + QCoreApplication::translate("QObject", "want to remove it?"));
    box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    box.addButton(QCoreApplication::translate("QObject", "Remove"), 1, false);
    box.setMessageIcon(QZVMessageBox::WarningIcon);
    // 1 is the id given to the Remove button above; any other result keeps the record.
    if (box.exec() != 1)
        return;
    // The record may have gone while the box was open.
    if (std::find(m_pHistoryManager->GetHistoryDatas()->begin(), m_pHistoryManager->GetHistoryDatas()->end(),
                  static_cast<IBaseChunk*>(record)) == m_pHistoryManager->GetHistoryDatas()->end())
        return;
    // The order matters: the current item and the play lists let go of the record, then it is
    // deleted, and only then are the model and view refreshed.
    releaseChunk(record);
    removeRecords({record});
    m_historyModel.refresh();
    showViewByRows();
}

// Unlike a single press, this asks for playback, repeats the request when the record is already
// current, and clears the new mark. It does not look at the disk.
void QHistoryListWgtEx::doubleClickItemView(QModelIndex modeView)
{
    if (!modeView.isValid() || modeView.row() < 0 || modeView.column() < 0 || !modeView.model())
        return;
    QHistoryChunk* record = recordOfProxyIndex(modeView);
    if (m_pCurrentChunk)
        m_pCurrentChunk->SetIsPlay(false);
    // The old play mark is already gone here, so both pointers are reset to match.
    if (!record) {
        m_pCurrentChunk = nullptr;
        m_pPlayerChunk = nullptr;
        return;
    }
    record->SetIsPlay(true);
    m_pCurrentChunk = record;
    m_pPlayerChunk = record;
    if (record->Value(QStringLiteral("IsNewFile")).toBool())
        record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(false));
    const bool image = record->Value(QStringLiteral("MediaType")).toQString() == QLatin1String("Image");
    emit emitPlayFile(record->Value(QStringLiteral("FilePath")).toQString(), image, true, 0);
    emit emitEditSettings(settingsOf(record));
}

void QHistoryListWgtEx::ActPlayFile()
{
    // Acts on the row under the point where the menu was opened, which showTableMenu stored, and
    // not on the selection. A point below the last row gives an invalid index, which is ignored.
    doubleClickItemView(m_historyView->indexAt(m_menuPos));
}

// Clears the new mark as a double click does, but leaves the current and player items alone.
void QHistoryListWgtEx::OnCurrentIndexChanged(QModelIndex index)
{
    QHistoryChunk* record = recordOfProxyIndex(index);
    if (record && record->Value(QStringLiteral("IsNewFile")).toBool())
        record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(false));
}

bool QHistoryListWgtEx::SetCurrentFile(QString path)
{
    if (path.isEmpty())
        return false;
    // Paths differ in case on this system: an exact match wins over one that
    // only ignores case.
    int exactRow = -1;
    int looseRow = -1;
    // Looks through the visible rows only, so a file hidden by the filter is not found. If row 0
    // differs from the path in case and row 3 matches exactly, looseRow becomes 0, exactRow
    // becomes 3 and row 3 is chosen.
    for (int row = 0; row < m_pSortModel->rowCount() && exactRow < 0; ++row) {
        QHistoryChunk* record = recordOfProxyIndex(m_pSortModel->index(row, 0));
        if (!record)
            continue;
        const QString stored = record->Value(QStringLiteral("FilePath")).toQString();
        if (stored == path)
            exactRow = row;
        else if (looseRow < 0 && stored.compare(path, Qt::CaseInsensitive) == 0)
            looseRow = row;
    }
    const int row = exactRow >= 0 ? exactRow : looseRow;
    if (row < 0)
        return false;
    const QModelIndex index = m_pSortModel->index(row, 0);
    // The row is made current first because ClickItemView counts the selected rows to tell whether
    // a single one is chosen. Changing the current index does not by itself update the play mark
    // or the player item, hence the explicit call.
    m_historyView->setCurrentIndex(index);
    ClickItemView(index);
    m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
}

// The row counts in sorted and filtered order, so 0 is the top line of the view.
void QHistoryListWgtEx::SetCurrentIndex(int row)
{
    if (m_pSortModel->rowCount() == 0)
        return;
    const QModelIndex index = m_pSortModel->index(row, 0);
    m_historyView->setCurrentIndex(index);
    ClickItemView(index);
    m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void QHistoryListWgtEx::GetCurrentFilePath(QString& path, QHistorySortModelEx::FileType& type, bool& supportID3)
{
    // Path and type are reset up front, so without a current record the caller gets an empty path
    // and FileTypeNone.
    path.clear();
    type = QHistorySortModelEx::FileTypeNone;
    QHistoryChunk* record = recordOfProxyIndex(m_historyView->currentIndex());
    if (!record)
        return;
    path = record->Value(QStringLiteral("FilePath")).toQString();
    type = fileTypeOf(record);
    supportID3 = false;
}

QVideoEditingSettings* QHistoryListWgtEx::GetCurrentSettings()
{
    return settingsOf(recordOfProxyIndex(m_historyView->currentIndex()));
}

QHistorySortModelEx::FileType QHistoryListWgtEx::GetCurrentItemType()
{
    return fileTypeOf(recordOfProxyIndex(m_historyView->currentIndex()));
}

// Counts the whole history regardless of filters, whereas IsFileListEmpty looks at the visible
// rows. When a search matches nothing, both can return true.
bool QHistoryListWgtEx::HasFile()
{
    return m_pHistoryManager->GetItemCount() > 0;
}

bool QHistoryListWgtEx::IsFileListEmpty()
{
    return m_pSortModel->rowCount() == 0;
}

void QHistoryListWgtEx::OnSearchString(QString text)
{
    m_pSortModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_pSortModel->setCustomFilterFixedString(text);
    m_historyModel.refresh();
    showViewByRows();
}

bool QHistoryListWgtEx::showFileType(QHistorySortModelEx::FileType type)
{
    m_pSortModel->setFilterFileType(type);
    showViewByRows();
    // The new filter may have moved the player item to another row, so it is found again by its
    // record pointer. Only the current index is set, without ClickItemView, so the loaded file is
    // not requested again.
    if (m_pPlayerChunk) {
        for (int row = 0; row < m_pSortModel->rowCount(); ++row) {
            const QModelIndex index = m_pSortModel->index(row, 0);
            if (recordOfProxyIndex(index) == m_pPlayerChunk) {
                m_historyView->setCurrentIndex(index);
                m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
                break;
            }
        }
    }
    // False tells the caller that no row is current under the new filter.
    return m_historyView->currentIndex().isValid();
}

void QHistoryListWgtEx::SetSortMode(QHistorySortModelEx::SortMode mode, bool ascending)
{
    QHistoryChunk* current = recordOfProxyIndex(m_historyView->currentIndex());
    // The path is taken before sorting because row numbers change. SetCurrentFile finds the row
    // again by it afterwards and does nothing when it is empty.
    const QString path = current ? current->Value(QStringLiteral("FilePath")).toQString() : QString();
    m_pSortModel->SetSortMode(mode);
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_historyView->horizontalHeader()->setSortIndicator(1, order);
    m_pSortModel->sort(1, order);
    m_historyModel.refresh();
    SetCurrentFile(path);
}

void QHistoryListWgtEx::ItemImageChange()
{
    m_historyModel.refresh();
}

// Takes an index of the sorted view and shows the record's file in its folder. Each failing step
// logs its own message, which tells a bad view index from a failed mapping or a row without a
// record.
void QHistoryListWgtEx::sraechItem(QModelIndex index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model()) {
        KXLog("[UI] %s", "SortIndex is invalid.");
        return;
    }
    const QModelIndex source = m_pSortModel->mapToSource(index);
    if (!source.isValid() || source.row() < 0 || source.column() < 0 || !source.model()) {
        KXLog("[UI] %s", "SourceIndex is invalid.");
        return;
    }
    QHistoryChunk* record = recordOfSourceIndex(source);
    if (!record) {
        KXLog("[UI] %s", "SourceIndex chunk is null.");
        return;
    }
    const QString path = record->Value(QStringLiteral("FilePath"), HistoryDisplay(6)).trimmed();
    QUiCommonInterface::showFileInFolder(path.toUtf8().toStdString());
}

void QHistoryListWgtEx::OnLocateCurrentItem()
{
    QItemSelectionModel* selection = m_historyView->selectionModel();
    // Works from the selection, while OnActLocation uses the row under the menu. With several rows
    // selected, only the first in the returned list is shown.
    const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
    if (rows.isEmpty()) {
        KXLog("[UI] %s", "no selected item.");
        return;
    }
    sraechItem(rows.first());
}

void QHistoryListWgtEx::OnActLocation()
{
    sraechItem(m_historyView->indexAt(m_menuPos));
}

void QHistoryListWgtEx::showTableMenu(QPoint pos)
{
    // popup returns at once and the actions run later, so the point is kept for them. It stays in
    // the coordinates that indexAt expects and is mapped to the screen only for the menu itself.
    m_menuPos = pos;
    m_pActDelete->setEnabled(m_historyView->indexAt(pos).isValid());
    // Delete depends on the row under the pointer, while the next four actions need exactly one
    // selected row. With three rows selected and the pointer on one of them, Delete is enabled and
    // those four are not.
    const bool single = selectedRows().size() == 1;
    m_pActPlay->setEnabled(single);
    m_pActOpenFolder->setEnabled(single);
    m_pActRename->setEnabled(single);
    m_pActEdit->setEnabled(single);
    m_pActDeleteAll->setEnabled(true);
    m_pTableMenu->popup(mapToGlobal(pos));
}

void QHistoryListWgtEx::OnActEdit()
{
    const QModelIndex index = m_historyView->indexAt(m_menuPos);
    QHistoryChunk* record = recordOfProxyIndex(index);
    // Makes the row under the menu current first, because the type test below reads
    // m_pCurrentChunk. A row that is already the player item is not pressed again.
    if (record && record != m_pPlayerChunk)
        ClickItemView(index);
    if (fileTypeOf(m_pCurrentChunk) == QHistorySortModelEx::FileTypeImage)
        emit emitEditImage();
    else
        emit emitEdit();
}

void QHistoryListWgtEx::playItem(QModelIndex index)
{
    playModeView(index);
}

void QHistoryListWgtEx::playModeView(QModelIndex modeView)
{
    if (!modeView.isValid())
        return;
    // Remembers the filter in force now, so that previous and next keep walking the matching list
    // even if the filter changes later.
    m_nPlayFileType = m_pSortModel->getFilterFileType();
    m_pPlayerChunk = recordOfProxyIndex(modeView);
    if (m_pPlayerChunk && m_pPlayerChunk->Value(QStringLiteral("IsNewFile")).toBool())
        m_pPlayerChunk->SetValue(QStringLiteral("IsNewFile"), QNodeValue(false));
}

void QHistoryListWgtEx::OnBtnPlay()
{
    // With no player item yet, the first selected row is taken, or the top row when nothing is
    // selected. The signal below goes out in every case, even for an empty list.
    if (!m_pPlayerChunk && m_pSortModel->rowCount() > 0) {
        QItemSelectionModel* selection = m_historyView->selectionModel();
        const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
        QHistoryChunk* record = recordOfProxyIndex(rows.isEmpty() ? m_pSortModel->index(0, 0) : rows.first());
        m_nPlayFileType = m_pSortModel->getFilterFileType();
        if (record)
            record->SetValue(QStringLiteral("IsNewFile"), QNodeValue(false));
        m_pPlayerChunk = record;
    }
    emit emitShowPlayWgt();
}

void QHistoryListWgtEx::OnBtnPrevious()
{
    QList<QHistoryChunk*>* list = nullptr;
    if (m_nPlayFileType == QHistorySortModelEx::FileTypeAll)
        list = m_allList;
    else if (m_nPlayFileType == QHistorySortModelEx::FileTypeAudio)
        list = m_audioList;
    else if (m_nPlayFileType == QHistorySortModelEx::FileTypeVideo)
        list = m_videoList;
    // A filter type with no list of its own, such as images, or a missing player item falls back
    // to OnBtnPlay.
    if (!list || !m_pPlayerChunk) {
        OnBtnPlay();
        return;
    }
    if (list->isEmpty())
        return;
    const int at = list->indexOf(m_pPlayerChunk);
    // Wraps around at the start: in a list of three, position 2 steps to 1 and position 0 to the
    // last record. A record that is not in the list gives -1 and also lands on the last.
    m_pPlayerChunk = at <= 0 ? list->last() : list->at(at - 1);
}

void QHistoryListWgtEx::OnBtnNext()
{
    QList<QHistoryChunk*>* list = nullptr;
    if (m_nPlayFileType == QHistorySortModelEx::FileTypeAll)
        list = m_allList;
    else if (m_nPlayFileType == QHistorySortModelEx::FileTypeAudio)
        list = m_audioList;
    else if (m_nPlayFileType == QHistorySortModelEx::FileTypeVideo)
        list = m_videoList;
    if (!list || !m_pPlayerChunk) {
        OnBtnPlay();
        return;
    }
    if (list->isEmpty())
        return;
    const int at = list->indexOf(m_pPlayerChunk);
    // The mirror image of OnBtnPrevious: in a list of three, position 0 steps to 1, while position
    // 2 or a record not in the list goes to the first. Only the player pointer moves; no signal is
    // sent for the step.
    m_pPlayerChunk = (at < 0 || at == list->size() - 1) ? list->first() : list->at(at + 1);
}
