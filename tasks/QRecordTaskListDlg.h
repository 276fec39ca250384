/*
 * Declares a window that lists scheduled recordings in a table, the model behind its rows and a
 * delegate that stores colours for disabled rows. The window gets its task manager and main parent
 * from outside through setters, and both pointers are null until then. Its controls are held as
 * plain pointers to forward-declared classes, so a source that calls into them has to include
 * their headers itself. The slots that take a QModelIndex act on one row, the others on the window
 * or the whole list.
 */
#pragma once

#include "QBaseDetailsModel.h"
#include "QZVControlStyleDelegate.h"
#include "QZVStandardDialog.h"

#include <QColor>
#include <QModelIndex>
#include <vector>

class IBaseChunk;
class QDelegateControl;
class QLabel;
class QRecordTaskInfo;
class QRecordTaskManager;
class QTaskEditDialog;
class QZVBaseButton;
class QZVBaseSortModel;
class QZVStyleButton;
class QZVTableView;
class QZVWidget;

// Rows of the task list: each chunk's data pointer is a QRecordTaskInfo.
class QRecordTaskModel : public QBaseDetailsModel
{
    Q_OBJECT
public:
    using QBaseDetailsModel::QBaseDetailsModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// A control delegate with settable colours for disabled rows.
class QRecordTaskDelegate : public QZVControlStyleDelegate
{
    Q_OBJECT
public:
    using QZVControlStyleDelegate::QZVControlStyleDelegate;
    // Stores the colour and asks for no repaint, so a table already on screen has to be updated by
    // the caller.
    void setDisabledBackgroundColor(QColor color) { m_disabledBg = color; }
    void setDisabledTextColor(QColor color) { m_disabledText = color; }
    QColor disabledBackgroundColor() const { return m_disabledBg; }
    QColor disabledTextColor() const { return m_disabledText; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Black text on white holds until the setters are called.
    QColor m_disabledBg = Qt::white;
    QColor m_disabledText = Qt::black;
};

// The "Task Scheduler" window: every scheduled recording with its switch, and
// add, edit and delete. Every change goes through the task manager.
class QRecordTaskListDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QRecordTaskListDlg(QWidget* parent = nullptr);
    ~QRecordTaskListDlg() override;

    // Separate from the Qt parent given to the constructor: setting it does not reparent the
    // dialog.
    void setMainParent(QWidget* mainParent) { m_mainParent = mainParent; }
    // m_manager stays null until this has been called.
    void setTaskManager(QRecordTaskManager* manager);

    void InitTaskChunkView(IBaseChunk* chunk);
    void removeChunk(IBaseChunk* chunk);
    void clearChunk();

    // QDialog sends accept() and reject() through here, so the override sees both ways of leaving.
    void done(int result) override;
    void retranslateUi() override;
    void resetControlLocation() override;

    // For owners and tests: the parts a user sees.
    QTaskEditDialog* editDialog() const { return m_editDlg; }
    // These accessors give out the live controls, so what a caller changes through them changes
    // the window.
    QZVTableView* table() const { return m_table; }
    QRecordTaskModel* model() const { return m_model; }
    QZVWidget* emptyPanel() const { return m_emptyWgt; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    QZVBaseButton* removeAllButton() const { return m_btnRemoveAll; }
    QZVBaseButton* addTaskButton() const { return m_btnAdd; }
    QZVStyleButton* onButton() const { return m_btnOn; }
    QZVStyleButton* offButton() const { return m_btnOff; }
    QZVStyleButton* deleteButton() const { return m_btnDelete; }
    QZVStyleButton* editButton() const { return m_btnEdit; }
    // A reference to the live vector, not a snapshot: iterators taken from it can become invalid
    // when rows are added or removed. The const covers the pointers, not the chunks behind them.
    const std::vector<IBaseChunk*>& rows() const { return m_rows; }

signals:
    void emitFinish();

protected:
    void showEvent(QShowEvent* e) override;

protected slots:
    void OnBtnAddTask();
    // A QModelIndex holds good only until the model changes, so resolve it before rows are added
    // or removed.
    void OnBtnEditTask(QModelIndex index);
    void OnBtnDeleteTask(QModelIndex index);
    void OnBtnOn(QModelIndex index);
    void OnBtnOff(QModelIndex index);
    void OnShowGui(bool bShow);
    void OnShowEmptyWgt(bool bShow);
    void OnRemoveAllTask();
    void OnTaskCountChange();
    void OnEditTaskFinish(int result);

private:
    void Init();
    void initTable();
    void initEmptyPanel();
    IBaseChunk* chunkForIndex(const QModelIndex& index) const;
    bool confirm(bool* flag, const QString& message);

    QZVBaseButton* m_btnRemoveAll = nullptr;
    QZVBaseButton* m_btnAdd = nullptr;
    QZVBaseButton* m_btnOk = nullptr;
    QTaskEditDialog* m_editDlg = nullptr;
    QZVTableView* m_table = nullptr;
    QRecordTaskModel* m_model = nullptr;
    QZVBaseSortModel* m_sortModel = nullptr;
    QZVControlStyleDelegate* m_delegate = nullptr;
    QDelegateControl* m_actionGroup = nullptr;
    QDelegateControl* m_statusGroup = nullptr;
    QZVStyleButton* m_btnDelete = nullptr;
    QZVStyleButton* m_btnEdit = nullptr;
    QZVStyleButton* m_btnOn = nullptr;
    QZVStyleButton* m_btnOff = nullptr;
    QZVWidget* m_emptyWgt = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QZVBaseButton* m_btnEmptyAdd = nullptr;
    QRecordTaskManager* m_manager = nullptr;
    // Plain pointers: clearing or destroying the vector frees no chunk.
    std::vector<IBaseChunk*> m_rows;
    QRecordTaskInfo* m_pending = nullptr;
    int m_editMode = 0;
    QWidget* m_mainParent = nullptr;
};
