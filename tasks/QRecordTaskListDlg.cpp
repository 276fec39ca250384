/*
 * Shows the scheduled recordings in a table and lets the user add, edit, delete and switch them.
 * Each row is a chunk in m_rows that points to a task of the manager and holds the state of the
 * row's buttons; the table model reads m_rows through its address, so a change there is followed
 * by a model refresh. Adding and editing go through one editor window that does not block:
 * m_pending and m_editMode remember what is open until OnEditTaskFinish takes the result. The
 * manager is changed first, then the rows, then the view.
 */
#include "QRecordTaskListDlg.h"

#include "IBaseChunk.h"
#include "QAskTipDlg.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QIAnyUtil.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskManager.h"
#include "QTaskEditDialog.h"
#include "QZVBaseButton.h"
#include "QZVBaseSortModel.h"
#include "QZVProjectSetting.h"
#include "QZVScrollBar.h"
#include "QZVStyleButton.h"
#include "QZVTableView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFont>
#include <QHeaderView>
#include <QLabel>

namespace {

QString taskListTr(const char* text) { return QCoreApplication::translate("QObject", text); }

// The positions matter: data() picks its text by these column numbers, and the two untitled
// columns stay without text.
QStringList taskListHeaders()
{
    return {QString(),          taskListTr("Name"),   taskListTr("Start time"), taskListTr("Duration"),
            taskListTr("Repeat"), taskListTr("Status"), QString()};
}

// The cast is not checked at run time, so a chunk in this list must carry nothing but a
// QRecordTaskInfo.
QRecordTaskInfo* taskOfChunk(IBaseChunk* chunk)
{
    return chunk ? static_cast<QRecordTaskInfo*>(chunk->getData()) : nullptr;
}

// Null when the project's configuration is of another type; the callers then use a local flag in
// place of the stored one.
QProjectSetting* taskListSettings()
{
    return dynamic_cast<QProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig());
}

} // namespace

// ---- model ----

QVariant QRecordTaskModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole: {
        IBaseChunk* chunk = chunkAt(index);
        if (!chunk)
            return QVariant();
        const QRecordTaskInfo* task = taskOfChunk(chunk);
        if (!task)
            return QString();
        switch (index.column()) {
        case 1:
            return task->sc_task_title;
        case 2:
            // A one-time task needs its date, while a repeating one shows only the time of day.
            return QDateTime::fromMSecsSinceEpoch(task->StartTime, Qt::LocalTime)
                .toString(task->RepeatType == 0 ? "yyyy-MM-dd hh:mm:ss" : "hh:mm:ss");
        case 3: {
            // Such a recording has no length known beforehand, so a text takes the place of the
            // time.
            if (task->nc_stop_type == 2)
                return taskListTr("Stop manually");
            qint64 ms = 0;
            if (task->nc_stop_type == 0)
                ms = task->llc_duration;
            else if (task->nc_stop_type == 1)
                ms = task->llc_stopTime - task->StartTime;
            return QIAnyUtil::MsecConvertToTimeString(ms);
        }
        case 4:
            return QRecordTaskInfo::repeatToString(QZVTaskTriggerTypes(task->RepeatType));
        default:
            return QString();
        }
    }
    case Qt::FontRole: {
        QFont font("Tahoma");
        font.setPixelSize(12);
        return font;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QColor(Qt::white);
    // An empty value keeps the view from drawing a check box in the cells.
    case Qt::CheckStateRole:
        return QVariant();
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

void QRecordTaskDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base paints the row and then its in-cell controls.
    QZVControlStyleDelegate::paint(painter, option, index);
}

// ---- dialog ----

QRecordTaskListDlg::QRecordTaskListDlg(QWidget* parent) : QZVStandardDialog(parent)
{
    setObjectName("QRecordTaskListDlg");
    QInitCtrlStyle::InitBg5(this);
    // A dialog of the main window: a tiling window manager floats it over the
    // main window instead of laying it out beside it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(754, 466);
    setDlgTitle(taskListTr("Task Scheduler"));
    // Init builds the controls that retranslateUi then labels and places, so the two cannot change
    // places.
    Init();
    retranslateUi();
}

QRecordTaskListDlg::~QRecordTaskListDlg()
{
    // In edit mode m_pending is a task of the manager and must not be deleted here.
    if (m_editMode == 1)
        delete m_pending; // an add still open never reached the manager
    clearChunk();
    delete m_table; // with its model and delegate
    // This and the objects below were created without a parent, so nothing else in the dialog's
    // widget tree deletes them. The table goes before the sort model it displays.
    delete m_sortModel;
    delete m_actionGroup;
    delete m_statusGroup;
    delete m_btnDelete;
    delete m_btnEdit;
    delete m_btnOn;
    delete m_btnOff;
}

void QRecordTaskListDlg::Init()
{
    m_btnRemoveAll = new QZVBaseButton(this);
    m_btnAdd = new QZVBaseButton(this);
    m_btnOk = new QZVBaseButton(this);
    m_editDlg = new QTaskEditDialog(this);
    addCloseBtn(QZVProjectPath::getResourcePath() + "/image/btn_close.png", true);
    QInitCtrlStyle::InitZVButton(m_btnRemoveAll, 94, 25);
    QInitCtrlStyle::InitOKBtn(m_btnAdd, 110, 25);
    QInitCtrlStyle::InitZVButton(m_btnOk, 94, 25);
    // The table's style buttons and the empty panel's add button are created in these two calls,
    // so the connections below have to come after them.
    initTable();
    initEmptyPanel();

    connect(m_btnAdd, &QZVBaseButton::clicked, this, &QRecordTaskListDlg::OnBtnAddTask);
    connect(m_btnRemoveAll, &QZVBaseButton::clicked, this, &QRecordTaskListDlg::OnRemoveAllTask);
    connect(m_btnOk, &QZVBaseButton::clicked, this, &QRecordTaskListDlg::accept);
    connect(m_editDlg, &QTaskEditDialog::emitShowGui, this, &QRecordTaskListDlg::OnShowGui);
    if (m_btnClose)
        connect(m_btnClose, &QZVBaseButton::clicked, this, &QRecordTaskListDlg::close);
    connect(m_btnEmptyAdd, &QZVBaseButton::clicked, this, &QRecordTaskListDlg::OnBtnAddTask);
    connect(m_btnDelete, &QZVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnDeleteTask);
    connect(m_btnEdit, &QZVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnEditTask);
    connect(m_btnOn, &QZVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnOn);
    connect(m_btnOff, &QZVStyleButton::emitClickIndex, this, &QRecordTaskListDlg::OnBtnOff);
    // A double click arrives with an index of the sort model; chunkForIndex turns it into a row of
    // m_rows.
    connect(m_table, &QTableView::doubleClicked, this, &QRecordTaskListDlg::OnBtnEditTask);
    // The editor is opened with show(), which returns at once, so its result comes back only
    // through this signal.
    connect(m_editDlg, &QDialog::finished, this, &QRecordTaskListDlg::OnEditTaskFinish);
}

void QRecordTaskListDlg::initTable()
{
    const QColor rowBg(24, 24, 24);
    m_table = new QZVTableView(this);
    m_model = new QRecordTaskModel(m_table);
    m_sortModel = new QZVBaseSortModel;
    m_delegate = new QZVControlStyleDelegate(m_table);
    // The data passes from m_rows through m_model and m_sortModel to the table, so an index from
    // the table counts rows as the sort model has them.
    m_model->setHeaderList(taskListHeaders());
    m_sortModel->setSourceModel(m_model);
    m_table->setModel(m_sortModel);
    m_table->setSourceModel(m_model);
    m_table->setSortModel(m_sortModel);
    m_table->setStyleDelegate(m_delegate);
    m_table->setItemDelegate(m_delegate);
    // The model gets the address of the vector, not a copy: after rows are added or removed it has
    // to be told through refresh() or insertRefeshLastRow().
    m_model->setDatas(&m_rows);

    m_sortModel->setDynamicSortFilter(true);
    // -1 makes a filter look at all columns instead of a single one.
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->setItemBgColor(rowBg, rowBg);
    m_sortModel->setHoverBgColor(QColor(40, 78, 76), QColor(33, 242, 215));
    m_sortModel->setItemTextColor(Qt::white, Qt::white);

    m_delegate->setBottomLineColor(QColor(68, 68, 68));
    m_delegate->setDrawBottomLine(false);
    m_delegate->setSelectedBackgroundColor(QColor(49, 49, 49));
    m_delegate->setSelectedTextColor(Qt::white);

    m_table->SetToolTip(true);
    m_table->setStyleSheet(QString("QTableView{border:none;background:%1;}").arg(rowBg.name()));
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setIconSize(QSize(60, 45));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Six widths for seven columns: the last one stretches over the rest. They add up to 606, so a
    // table 738 wide leaves 132 for it, less when the scroll bar shows.
    const int widths[] = {28, 122, 170, 116, 120, 50};
    for (int c = 0; c < 6; ++c)
        m_table->setColumnWidth(c, widths[c]);
    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(50);
    m_table->verticalHeader()->hide();
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setFixedHeight(40);
    // Fixed sections cannot be dragged to another width by the user; together with the calls
    // around it, the header only displays its titles.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setStyleSheet(QString("QHeaderView::section {background-color: %1;padding-left: 4px;border: 0px solid "
                                  "%2;color:%3;}")
                              .arg(rowBg.name(), rowBg.name(), QColor(255, 255, 255).name()));

    auto* vbar = new QZVScrollBar(m_table);
    vbar->setOrientation(Qt::Vertical);
    QInitCtrlStyle::InitZvScrollBar(vbar);
    vbar->setFixedWidth(11);
    m_table->setVerticalScrollBar(vbar);
    m_table->setHorizontalScrollBar(new QZVScrollBar(m_table));

    // The numbers match the columns of taskListHeaders: 6 is the untitled last one and 5 is
    // Status.
    m_actionGroup = new QDelegateControl(6);
    m_statusGroup = new QDelegateControl(5);
    const QString res = QZVProjectPath::getResourcePath() + "/image/RecordTask/";
    // Takes the pointer by reference, so the new button lands in the member itself. One button
    // object serves all rows; what differs from row to row is kept in each chunk's control
    // attributes.
    auto make = [&res](QZVStyleButton*& b, const char* image, QPoint pos) {
        b = new QZVStyleButton;
        b->setButtonImage(res + QLatin1String(image), QString(), false);
        b->setPos(pos);
        b->setTableViewPosEnable(true);
    };
    make(m_btnDelete, "btn_delete.png", QPoint(26, 0));
    make(m_btnEdit, "btn_edit.png", QPoint(-30, 0));
    // On and Off share one position, because InitTaskChunkView leaves just one of them visible in
    // a row.
    make(m_btnOn, "btn_on.png", QPoint(-8, 0));
    make(m_btnOff, "btn_off.png", QPoint(-8, 0));
    m_actionGroup->addButton(m_btnDelete);
    m_actionGroup->addButton(m_btnEdit);
    m_statusGroup->addButton(m_btnOn);
    m_statusGroup->addButton(m_btnOff);
    m_statusGroup->setHoverShow(false);
    m_delegate->addButtonWidget(m_statusGroup);
    m_delegate->addButtonWidget(m_actionGroup);
}

void QRecordTaskListDlg::initEmptyPanel()
{
    m_emptyWgt = new QZVWidget(this);
    m_emptyWgt->setBackgrounColor(QColor(24, 24, 24));
    m_emptyLabel = new QLabel(m_emptyWgt);
    QInitCtrlStyle::InitFont(m_emptyLabel, 12);
    QPalette pal = m_emptyLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(153, 153, 153));
    m_emptyLabel->setPalette(pal);
    // A child of the panel, so it appears and disappears with it; the label gets its text in
    // retranslateUi.
    m_btnEmptyAdd = new QZVBaseButton(m_emptyWgt);
    m_btnEmptyAdd->setButtonImage(QZVProjectPath::getResourcePath() + "/image/RecordTask/btn_empty.png", true);
}

void QRecordTaskListDlg::retranslateUi()
{
    QZVStandardDialog::retranslateUi();
    setDlgTitle(taskListTr("Task Scheduler"));
    // Before Init has made the OK button there is nothing to label, and only the base class part
    // runs.
    if (!m_btnOk)
        return;
    m_emptyLabel->setText(taskListTr("No task schedule,click \"+\" to create a task."));
    m_btnRemoveAll->setText(taskListTr("Remove All"));
    m_btnOk->setText(taskListTr("OK"));
    m_btnAdd->setText(taskListTr("Add Task"));
    m_model->setHeaderList(taskListHeaders());
    // The tool tips are stored in each row as translated text, so a language change has to write
    // them again.
    for (IBaseChunk* chunk : m_rows)
        InitTaskChunkView(chunk);
    // Comes last, because the label's width, and with it its position, depends on the new text.
    resetControlLocation();
}

void QRecordTaskListDlg::resetControlLocation()
{
    QZVStandardDialog::resetControlLocation();
    // The same guard as in retranslateUi, for a call that comes before Init.
    if (!m_btnOk)
        return;
    const int W = width(), H = height();
    // Created after the table and the bottom buttons, the panel lies above them. In a dialog 466
    // high it spans 30 to 458 and so covers the button row as well, leaving its own add button in
    // view.
    m_emptyWgt->setGeometry(8, 30, W - 16, H - 38);
    m_btnEmptyAdd->move((m_emptyWgt->width() - m_btnEmptyAdd->width()) / 2,
                        m_emptyWgt->height() / 2 - m_btnEmptyAdd->height() / 2 - 15);
    // The label has to take the size of its text before its width is used for centring.
    m_emptyLabel->adjustSize();
    m_emptyLabel->move(m_btnEmptyAdd->x() + m_btnEmptyAdd->width() / 2 - m_emptyLabel->width() / 2,
                       m_btnEmptyAdd->y() + m_btnEmptyAdd->height() + 30);
    // With a height of 466 and buttons 25 high this is 466 - 1 - 12 - 32 = 421; the table ends at
    // 30 + 378 = 408, just above.
    const int top = H - 1 - m_btnRemoveAll->height() / 2 - 32;
    m_btnRemoveAll->move(28, top);
    m_btnOk->move(W - m_btnOk->width() - 28, top);
    m_btnAdd->move(m_btnOk->x() - m_btnAdd->width() - 10, top);
    m_table->setGeometry(8, 30, W - 16, H - 88);
}

void QRecordTaskListDlg::setTaskManager(QRecordTaskManager* manager)
{
    m_manager = manager;
    m_editDlg->setTaskManager(manager);
    if (!manager)
        return;
    // A copy of the list is walked, so the loop does not depend on the manager's own list staying
    // unchanged. Rows are appended to those already in m_rows, so each manager is to be set once.
    const QVector<QZVTaskBaseInfo*> tasks = *manager->getTaskList();
    for (QZVTaskBaseInfo* t : tasks) {
        if (!t)
            continue;
        auto* chunk = new IBaseChunk(false);
        chunk->setData(t);
        m_rows.push_back(chunk);
        InitTaskChunkView(chunk);
    }
    m_model->refresh();
    OnTaskCountChange();
}

void QRecordTaskListDlg::OnTaskCountChange()
{
    if (!m_manager)
        return;
    // Asks the manager, not m_rows, so call this only after the manager has added or deleted the
    // task.
    const bool any = m_manager->getTaskCount() > 0;
    m_emptyWgt->setVisible(!any);
    m_btnRemoveAll->setEnabled(any);
}

// Derives the row's buttons from StateType. State 0 shows On, other states show Off, and state 2
// also disables Edit and both switches while Delete stays enabled. Call it again when the state
// changed outside this dialog.
void QRecordTaskListDlg::InitTaskChunkView(IBaseChunk* chunk)
{
    if (!chunk)
        return;
    const QRecordTaskInfo* task = taskOfChunk(chunk);
    const int s = task ? task->StateType : 0;
    QChunkControl* set = chunk->getChunkControl();
    const struct
    {
        QZVStyleButton* button;
        const char* tip;
        bool hidden;
        bool hoverOnly;
        bool enabled;
    } buttons[] = {
        {m_btnDelete, "Delete", false, true, true},
        {m_btnEdit, "Edit", false, true, s != 2},
        {m_btnOn, "Task On", s != 0, false, s != 2},
        {m_btnOff, "Task Off", s == 0, false, s != 2},
    };
    for (const auto& b : buttons) {
        set->addControl(b.button, ControlButton);
        ControlAttribute* attr = set->getControlAttribute(b.button);
        if (!attr)
            continue;
        attr->hidden = b.hidden;
        attr->hoverOnly = b.hoverOnly;
        attr->enabled = b.enabled;
        attr->toolTip = taskListTr(b.tip);
    }
}

void QRecordTaskListDlg::removeChunk(IBaseChunk* chunk)
{
    // A chunk that is not in the list is left alone, so a pointer is deleted only if m_rows really
    // held it.
    auto it = std::find(m_rows.begin(), m_rows.end(), chunk);
    if (it == m_rows.end())
        return;
    m_rows.erase(it);
    delete chunk;
}

void QRecordTaskListDlg::clearChunk()
{
    for (IBaseChunk* chunk : m_rows)
        delete chunk;
    m_rows.clear();
}

// Accepts an index of either model. One from the sort model is mapped back first, since only
// source rows count like m_rows; an invalid index or a row out of range gives null, which the
// callers check.
IBaseChunk* QRecordTaskListDlg::chunkForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const QModelIndex source = index.model() == m_sortModel ? m_sortModel->mapToSource(index) : index;
    const int row = source.row();
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

void QRecordTaskListDlg::showEvent(QShowEvent* e)
{
    QZVStandardDialog::showEvent(e);
    // The states may have changed while the dialog was hidden. They are updated first, because the
    // buttons set up in the loop below are derived from them.
    if (m_manager)
        m_manager->refreshTaskState();
    for (IBaseChunk* chunk : m_rows)
        InitTaskChunkView(chunk);
    m_table->viewport()->update();
}

void QRecordTaskListDlg::OnBtnAddTask()
{
    if (!m_manager)
        return;
    delete m_pending; // a previous unfinished add; never handed to the manager
    m_pending = new QRecordTaskInfo;
    // The manager fills in the starting values before the editor reads them.
    m_manager->InitNewTaskInfo(*m_pending);
    m_editDlg->setTaskInfo(*m_pending, true);
    CenterDlg(*m_editDlg);
    m_editMode = 1;
    // Keeps the list from being used while the editor is open, which stands in for a modal dialog.
    setEnabled(false);
    m_editDlg->show();
    // Disabling a widget disables its children too, and the editor is a child of this dialog, so
    // it has to be enabled again afterwards.
    m_editDlg->setEnabled(true);
}

void QRecordTaskListDlg::OnBtnEditTask(QModelIndex index)
{
    if (!m_manager)
        return;
    QRecordTaskInfo* task = taskOfChunk(chunkForIndex(index));
    // The disabled Edit button does not cover a double click, which also ends up here, so state 2
    // is refused once more.
    if (!task || task->StateType == 2)
        return;
    // Only a record from an unfinished add belongs to this dialog; in edit mode the pointer is the
    // manager's task.
    if (m_editMode == 1)
        delete m_pending;
    m_pending = task;
    m_editDlg->setTaskInfo(*task, false);
    CenterDlg(*m_editDlg);
    m_editMode = 2;
    setEnabled(false);
    m_editDlg->show();
    m_editDlg->setEnabled(true);
}

void QRecordTaskListDlg::OnEditTaskFinish(int result)
{
    setEnabled(true);
    raise();
    if (!m_pending)
        return;
    // The shared state is taken over and cleared before the manager is called, so a slot that runs
    // during the update finds no edit in progress.
    QRecordTaskInfo* task = m_pending;
    const int mode = m_editMode;
    m_pending = nullptr;
    m_editMode = 0;
    if (mode == 1) {
        // A cancelled add drops its record, which neither the manager nor m_rows has seen.
        if (result != 1) {
            delete task;
            return;
        }
        m_editDlg->getTaskInfo(*task);
        // From here on the manager holds the record and the new row only points to it.
        m_manager->addTask(task);
        auto* chunk = new IBaseChunk(false);
        chunk->setData(task);
        m_rows.push_back(chunk);
        InitTaskChunkView(chunk);
        m_model->insertRefeshLastRow();
        OnTaskCountChange();
    } else if (mode == 2 && result == 1) {
        // The editor's values are read back only on result 1; on other results this function
        // leaves the task as it is.
        m_editDlg->getTaskInfo(*task);
        m_manager->updateTask(task);
        m_model->refresh();
    }
}

// The flag says whether to ask at all: null or false counts as agreed without a box. After OK it
// becomes false if the user chose not to be reminded, so the next call returns true at once.
bool QRecordTaskListDlg::confirm(bool* flag, const QString& message)
{
    if (!flag || !*flag)
        return true;
    bool dontRemind = false;
    QAskTipDlg box(this);
    box.setMessageIcon(QZVMessageBox::NoIcon);
    box.setMessage(message);
    box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
    box.addButton(taskListTr("OK"), 1, true);
    // The box gets the address of the local variable, which stays alive until exec() has returned.
    box.SetAskVar(&dontRemind);
    // Leaves before the flag is written, so a cancelled box changes nothing for the next time.
    if (box.exec() != 1)
        return false;
    *flag = !dontRemind;
    return true;
}

void QRecordTaskListDlg::OnBtnDeleteTask(QModelIndex index)
{
    if (!m_manager)
        return;
    IBaseChunk* chunk = chunkForIndex(index);
    if (!chunk)
        return;
    QProjectSetting* settings = taskListSettings();
    // Stands in when there are no settings: the question is asked each time, as a choice not to be
    // reminded is lost with this variable.
    bool always = true;
    if (!confirm(settings ? &settings->q_general.bWarningDeleteTask : &always,
                 taskListTr("Are you sure to remove the task(s)?")))
        return;
    // The task pointer is read from the chunk, so the chunk can be deleted only after this call.
    m_manager->deleteTask(taskOfChunk(chunk));
    removeChunk(chunk);
    m_model->refresh();
    OnTaskCountChange();
}

void QRecordTaskListDlg::OnRemoveAllTask()
{
    if (!m_manager)
        return;
    QProjectSetting* settings = taskListSettings();
    bool always = true;
    if (!confirm(settings ? &settings->q_general.bWarningDeleteAllTask : &always,
                 taskListTr("Are you sure to remove all the task(s)?")))
        return;
    // The same order as for a single task: manager, rows, model, and then the empty panel, which
    // depends on the new count.
    m_manager->deleteAllTask();
    clearChunk();
    m_model->refresh();
    OnTaskCountChange();
}

// The On button shows that the task is on, so a click on it pauses the task. The row's two buttons
// are swapped here directly, and a repaint is enough because no cell text depends on the state.
void QRecordTaskListDlg::OnBtnOn(QModelIndex index)
{
    IBaseChunk* chunk = chunkForIndex(index);
    if (!m_manager || !chunk)
        return;
    QChunkControl* set = chunk->getChunkControl();
    if (ControlAttribute* a = set->getControlAttribute(m_btnOn))
        a->hidden = true;
    if (ControlAttribute* a = set->getControlAttribute(m_btnOff))
        a->hidden = false;
    m_manager->pauseTask(taskOfChunk(chunk));
    m_table->viewport()->update();
}

// The counterpart of OnBtnOn: the Off button shows for a paused task, and a click starts it again.
void QRecordTaskListDlg::OnBtnOff(QModelIndex index)
{
    IBaseChunk* chunk = chunkForIndex(index);
    if (!m_manager || !chunk)
        return;
    QChunkControl* set = chunk->getChunkControl();
    if (ControlAttribute* a = set->getControlAttribute(m_btnOn))
        a->hidden = false;
    if (ControlAttribute* a = set->getControlAttribute(m_btnOff))
        a->hidden = true;
    m_manager->startTask(taskOfChunk(chunk));
    m_table->viewport()->update();
}

void QRecordTaskListDlg::OnShowGui(bool bShow)
{
    // The editor, this dialog and the main window are shown or hidden together at the editor's
    // request. The casts give the list one element type, and the null test allows for a dialog
    // without m_mainParent.
    for (QWidget* w : {static_cast<QWidget*>(m_editDlg), static_cast<QWidget*>(this), m_mainParent})
        if (w)
            w->setVisible(bShow);
}

void QRecordTaskListDlg::OnShowEmptyWgt(bool bShow) { m_emptyWgt->setVisible(bShow); }

// Both accept() and reject() end here, so emitFinish is sent for either result, before the base
// class closes the dialog.
void QRecordTaskListDlg::done(int result)
{
    emit emitFinish();
    QZVStandardDialog::done(result);
}

#include "moc_QRecordTaskListDlg.cpp"
