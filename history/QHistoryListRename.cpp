// Renaming history items from the name cell and removing items, with or
// without their files.
#include "QHistoryListWgtEx.h"

#include "AskMessageDlg.h"
#include "QAskTipDlg.h"
#include "QCustomToolTip.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "QTableViewEx.h"
#include "QZVMessageBox.h"
#include "ZvSafeWrite.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Uses the "QObject" translation context, like its counterpart for the export texts.
QString historyRenameTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

// Starts editing at the row where the menu was opened. Whatever column was hit, the editor opens
// in column 1, which holds the name.
void QHistoryListWgtEx::OnActRename()
{
    const QModelIndex at = m_historyView->indexAt(m_menuPos);
    if (!at.isValid())
        return;
    m_historyView->edit(m_pSortModel->index(at.row(), 1));
}

// The row is taken as a row of the sort model, so the index must come from the view and not from
// the source model.
void QHistoryListWgtEx::OnChangeName(QModelIndex index)
{
    if (!index.isValid())
        return;
    m_historyView->edit(m_pSortModel->index(index.row(), 1));
}

QPoint QHistoryListWgtEx::cellPoint(const QModelIndex& sourceIndex)
{
    return m_historyView->getIndexPoint(sourceIndex);
}

// Takes an index of the source model, unlike OnChangeName. A refused name is reported with reason
// 0, and the file and the record stay as they were.
void QHistoryListWgtEx::ItemNameChange(QModelIndex index, QString newName)
{
    static const QRegularExpression forbidden(QStringLiteral("[/:*\"<>|?]"));
    // A blank name would leave only the extension: a hidden file.
    if (newName.contains(forbidden) || newName.contains(QLatin1Char('\\')) || newName.trimmed().isEmpty()) {
        emit emitChangeNameFailureToolTip(cellPoint(index), 0);
        return;
    }
    QHistoryChunk* record = recordOfSourceIndex(index);
    if (m_pPlayerChunk && m_pPlayerChunk == record) {
        // The player has to let go of the file before it is renamed.
        emit emitClosePlayFile(true);
        const QString path = renameFile(index, newName);
        const bool image = record->Value(QStringLiteral("MediaType")).toQString() == QLatin1String("Image");
        // renameFile returns the path the file has now, which is the old one after a failed
        // rename, so playing resumes in both cases at the last stored time.
        emit emitPlayFile(path, image, false, m_nCurrentPlayTime);
        return;
    }
    renameFile(index, newName);
}

// Renames the file and its record together and returns the path the record names in the end; only
// a missing record gives an empty text. Failures are reported by signal: 1 for a name already
// taken, 2 for a failed rename or save.
QString QHistoryListWgtEx::renameFile(const QModelIndex& index, QString newName)
{
    QHistoryChunk* record = recordOfSourceIndex(index);
    if (!record)
        return QString();
    const QString shown = record->Value(QStringLiteral("FilePath"), DisplayFileName);
    const int dot = shown.lastIndexOf(QLatin1Char('.'));
    // The user types the name without its extension: "trip" for "clip.mp4" becomes "trip.mp4".
    if (dot >= 0)
        newName += shown.mid(dot);
    QString oldPath = record->Value(QStringLiteral("FilePath")).toQString();
    QZVProjectPath::formatPath(oldPath);
    // Keeps the closing slash: "D:/Videos/clip.mp4" gives "D:/Videos/". Without a slash the result
    // is empty, as -1 + 1 takes no characters.
    const QString folder = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString newPath = folder + newName;
    // An unchanged name is no failure: nothing is renamed, saved or reported. Without this test
    // the file would be found to exist and be called a duplicate.
    if (newPath == oldPath)
        return oldPath;
    if (QFile::exists(newPath)) {
        emit emitChangeNameFailureToolTip(cellPoint(index), 1);
        return oldPath;
    }
    // Never over a file that took the name meanwhile; the reason kept for the message.
    if (!ZvSafeWrite::renameNoReplace(oldPath, newPath, &m_renameReason)) {
        // Renamed, but its folder could not be put on disk: the file takes its name back.
        if (!QFile::exists(oldPath) && QFile::exists(newPath))
            ZvSafeWrite::renameNoReplace(newPath, oldPath);
        emit emitChangeNameFailureToolTip(cellPoint(index), 2);
        return oldPath;
    }
    // The new name is kept only together with the list that holds it: a list still naming
    // the old file would drop the recording at the next start.
    record->SetValue(QStringLiteral("FilePath"), QNodeValue(newPath));
    if (m_pHistoryManager->saveNow())
        return newPath;
    // Fetched at once, so the text belongs to the save that has just failed.
    const QString why = m_pHistoryManager->lastSaveFailure();
    // The file goes back first, and the record follows only if that worked, so the record keeps
    // naming a file that exists.
    if (ZvSafeWrite::renameNoReplace(newPath, oldPath)) {
        record->SetValue(QStringLiteral("FilePath"), QNodeValue(oldPath));
        m_renameReason = historyRenameTr("The list of files could not be saved, so the file keeps its name:") +
                         QStringLiteral(" ") + why;
        emit emitChangeNameFailureToolTip(cellPoint(index), 2);
        return oldPath;
    }
    // The file could not go back, so the record stays with the new name, which is where the file
    // now is.
    m_renameReason = historyRenameTr("The file is renamed, but the list of files could not be saved:") +
                     QStringLiteral(" ") + why;
    emit emitChangeNameFailureToolTip(cellPoint(index), 2);
    return newPath;
}

// On false the user has already been told why, so callers just stop, with records and files
// untouched.
bool QHistoryListWgtEx::listSavedWithout(const QList<QHistoryChunk*>& records)
{
    // A removal is made only once the list without the records is on disk: files deleted
    // while the list still names them, or rows that come back at the next start, are not
    // what the user asked for.
    if (m_pHistoryManager->saveWithout(records))
        return true;
    QZVMessageBox::ShowMessageLater(parentWidget(),
                                    historyRenameTr("Delete failed.") + QStringLiteral("\n") +
                                        historyRenameTr("The list of files could not be saved:") + QStringLiteral(" ") +
                                        m_pHistoryManager->lastSaveFailure(),
                                    QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                                    QFlags<QZVMessageBox::ButtonStyle>(9));
    return false;
}

// Shows the reasons sent by ItemNameChange and renameFile. Reason 0 also covers a blank name, and
// an unknown number shows nothing.
void QHistoryListWgtEx::changeNameFailureToolTip(QPoint point, int reason)
{
    QString text;
    switch (reason) {
    case 0:
        text = historyRenameTr("Edit failed. The file name contains special characters.");
        break;
    case 1:
        text = historyRenameTr("Edit failed. The file name is duplicated.");
        break;
    case 2: {
        // The cause in a message of its own: a tooltip's line is too short to hold it.
        const QString why = m_renameReason.isEmpty() ? historyRenameTr("The file may be opened in other application.")
                                                     : m_renameReason;
        QZVMessageBox::ShowMessageLater(parentWidget(), historyRenameTr("Edit failed.") + QStringLiteral("\n") + why,
                                        QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                                        QFlags<QZVMessageBox::ButtonStyle>(9));
        return;
    }
    default:
        return;
    }
    QCustomToolTip::popup(parentWidget(), point, text,
                          QZVProjectPath::getResourcePath() + QStringLiteral("/image/common/rect.png"),
                          QSize(280, 30));
}

// Remembers the position from which ItemNameChange resumes playing after a rename.
void QHistoryListWgtEx::OnSetCurrentPlayTime(qlonglong nPlayTime)
{
    m_nCurrentPlayTime = nPlayTime;
}

// Returns the id of the pressed button, and callers go on only at 1. The check box writes through
// deleteLocal, so the variable must live until exec() returns. A width or height of 0 keeps the
// dialog's own size.
int QHistoryListWgtEx::AskTipDlg(QString text, bool* deleteLocal, int width, int height)
{
    QAskTipDlg box(parentWidget());
    QIAnyUtil::SetDlgTopLevelForMac(&box);
    box.setMessage(text);
    box.setMessageIcon(QZVMessageBox::HelpIcon);
    box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    box.addButton(historyRenameTr("Cancel"), 0, false);
    box.addButton(historyRenameTr("OK"), 1, true);
    box.SetAskText(historyRenameTr("Delete local file(s) as well"));
    box.SetAskVar(deleteLocal);
    if (width > 0)
        box.setFixedWidth(width);
    if (height > 0)
        box.setFixedHeight(height);
    return box.exec();
}

// Removes the selected rows in a fixed order: collect the records, save the list without them,
// release and remove them, then delete the files if asked.
void QHistoryListWgtEx::ActDeleteFile()
{
    QItemSelectionModel* selection = m_historyView->selectionModel();
    // Only rows selected across all columns are returned, each once, as its index in column 1.
    const QModelIndexList rows = selection ? selection->selectedRows(1) : QModelIndexList();
    if (rows.isEmpty())
        return;
    bool deleteLocal = false;
    if (AskTipDlg(historyRenameTr("Are you sure to remove the selected file(s) from the list?"), &deleteLocal, 0, 0) != 1)
        return;
    const int mode = deleteLocal ? 2 : 1;
    QStringList paths;
    QList<QHistoryChunk*> records;
    // Records are gathered before anything is removed, because the indexes are no longer valid
    // once the rows change.
    for (const QModelIndex& index : rows) {
        if (QHistoryChunk* record = recordOfProxyIndex(index))
            records << record;
    }
    if (!listSavedWithout(records))
        return;
    for (QHistoryChunk* record : records) {
        releaseChunk(record);
        // The path is copied while the record still exists; disposeFile needs it after the
        // removal.
        paths << record->Value(QStringLiteral("FilePath")).toQString();
    }
    removeRecords(records);
    m_historyModel.refresh();
    disposeFile(paths, mode);
    showViewByRows();
}

// Works on the rows of the sort model, so a record it does not show stays in the list. Otherwise
// the steps are those of ActDeleteFile.
void QHistoryListWgtEx::ActDeleteAll()
{
    if (m_pSortModel->rowCount() == 0)
        return;
    bool deleteLocal = false;
    if (AskTipDlg(historyRenameTr("Are you sure to remove all files from the list?"), &deleteLocal, 420, 0) != 1)
        return;
    const int mode = deleteLocal ? 2 : 1;
    QStringList paths;
    QList<QHistoryChunk*> records;
    for (int row = 0; row < m_pSortModel->rowCount(); ++row) {
        if (QHistoryChunk* record = recordOfProxyIndex(m_pSortModel->index(row, 0)))
            records << record;
    }
    if (!listSavedWithout(records))
        return;
    for (QHistoryChunk* record : records) {
        releaseChunk(record);
        paths << record->Value(QStringLiteral("FilePath")).toQString();
    }
    removeRecords(records);
    disposeFile(paths, mode);
    m_historyModel.refresh();
    showViewByRows();
}

// The same removal for a single row. The question comes before the record is looked up, so a bad
// index is noticed only after the user has agreed.
void QHistoryListWgtEx::OnDeleteFile(QModelIndex index)
{
    bool deleteLocal = false;
    if (AskTipDlg(historyRenameTr("Are you sure to remove the selected file(s) from the list?"), &deleteLocal, 0, 0) != 1)
        return;
    QHistoryChunk* record = recordOfProxyIndex(index);
    if (!record || !listSavedWithout({record}))
        return;
    const QString path = record->Value(QStringLiteral("FilePath")).toQString();
    releaseChunk(record);
    removeRecords({record});
    m_historyModel.refresh();
    disposeFile(QStringList{path}, deleteLocal ? 2 : 1);
    showViewByRows();
}

// Type 2 is the one value that touches the disk; the callers pass 1 when only the list entry
// should go. The deletion is final, so the list must have been dealt with before.
void QHistoryListWgtEx::disposeFile(QStringList pathList, int type)
{
    if (pathList.isEmpty() || type != 2)
        return;
    for (const QString& path : pathList)
        if (QFile::exists(path))
            QFile::remove(path);
}

// Removes one record without asking and leaves its file on disk.
bool QHistoryListWgtEx::removeChunk(QHistoryChunk* chunk)
{
    if (!chunk)
        return false;
    const auto* rows = m_pHistoryManager->GetHistoryDatas();
    // Looks for the address only, so a pointer to a record that is already gone gives false
    // without being read.
    if (std::find(rows->begin(), rows->end(), static_cast<IBaseChunk*>(chunk)) == rows->end())
        return false;
    releaseChunk(chunk);
    removeRecords({chunk});
    m_historyModel.refresh();
    showViewByRows();
    return true;
}

int QHistoryListWgtEx::showAskDlg(QString text)
{
    AskMessageDlg dialog(nullptr);
    QIAnyUtil::SetDlgTopLevelForMac(&dialog);
    dialog.setMsgText(text);
    if (QWidget* parent = parentWidget()) {
        // The dialog has no parent, so it must take over the stay-on-top flag or it could open
        // behind a window that has it.
        if (parent->windowFlags() & Qt::WindowStaysOnTopHint)
            dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        // Centres the dialog on the parent: with the parent at x 100 and 800 wide, a 300 wide
        // dialog goes to 100 + 250 = 350.
        dialog.move(parent->pos().x() + (parent->width() - dialog.width()) / 2,
                    parent->pos().y() + (parent->height() - dialog.height()) / 2);
    }
    return dialog.exec();
}

// Applies the same flag to a dialog made elsewhere. Call it before the dialog is shown, because
// setWindowFlags hides a visible window.
void QHistoryListWgtEx::WindowTopHint(QDialog& dialog)
{
    QWidget* parent = parentWidget();
    if (parent && (parent->windowFlags() & Qt::WindowStaysOnTopHint))
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
}
