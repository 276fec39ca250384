// The history list widget: form, construction, menu, view, layout and lifetime.
#include "QHistoryListWgtEx.h"
#include "QConvertProgressDlg.h"
#include "ZVConverterObject.h"

#include "QHistoryChunk.h"
#include "QHistoryDelegate.h"
#include "QHistoryManager.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QTableViewEx.h"
#include "QVideoEditingSettings.h"
#include "QZVMenu.h"
#include "QZVScrollBar.h"
#include "convertedInfo.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>

// Builds both controls as children of the form, so Qt frees them with it. The label is made first
// and therefore lies under the view: it shows through only while the view is hidden, which
// showViewByRows relies on. The positions are provisional, since resetControlLocation and
// paintEvent set them again.
void Ui::QHistoryListWgtEx::setupUi(QWidget* form)
{
    // A name the form already has is kept, so style sheets or lookups that use it go on working.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QHistoryListWgtEx"));
    form->resize(507, 340);
    m_labNothing = new QLabel(form);
    m_labNothing->setObjectName(QStringLiteral("m_labNothing"));
    m_labNothing->setGeometry(QRect(80, 300, 291, 31));
    QPalette palette;
    palette.setBrush(QPalette::Active, QPalette::WindowText, QColor(159, 157, 157));
    palette.setBrush(QPalette::Inactive, QPalette::WindowText, QColor(159, 157, 157));
    palette.setBrush(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    m_labNothing->setPalette(palette);
    QFont font;
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    font.setWeight(50);
    m_labNothing->setFont(font);
    m_labNothing->setAlignment(Qt::AlignCenter);
    m_historyView = new QTableViewEx(form);
    m_historyView->setObjectName(QStringLiteral("m_historyView"));
    m_historyView->setGeometry(QRect(40, 20, 421, 281));
    // Has to follow the creation of the label, whose text it sets without a null test.
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui::QHistoryListWgtEx::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("QHistoryListWgtEx", "Form"));
    m_labNothing->setText(QCoreApplication::translate("QHistoryListWgtEx", "Nothing here yet!"));
}

namespace {

// Looks texts up under the "QObject" context, so a translation filed under "QHistoryListWgtEx" is
// not found for the menu texts.
QString historyListTr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

}  // namespace

// The order matters: setupUi makes the controls that InitCtrl and InitView use without null tests,
// and AnalyXmlToList comes last, when the manager, the models and the view exist.
QHistoryListWgtEx::QHistoryListWgtEx(QWidget* parent)
    : QZVWidget(parent)
{
    // The window and checks may take the signals' arguments through queues.
    qRegisterMetaType<QHistorySortModelEx::FileType>("QHistorySortModelEx::FileType");
    qRegisterMetaType<QVideoEditingSettings*>("QVideoEditingSettings*");
    setupUi(this);
    // Lets move events arrive with no button held. Qt applies this to the widget alone and does
    // not pass it on to the child view.
    setMouseTracking(true);
    QInitCtrlStyle::InitCommonWgt(static_cast<QWidget*>(this));
    InitCtrl();
    InitMenu();
    InitView();
    AnalyXmlToList();
}

// Tears down from the users towards the data: the progress dialog and converter go first, then the
// sort model and delegate, and the manager with its records last. Deleting a child QObject by hand
// also takes it off its parent's list, so Qt does not free it a second time.
QHistoryListWgtEx::~QHistoryListWgtEx()
{
    delete m_pProgressDlg;
    m_pProgressDlg = nullptr;
    delete m_pConverter;
    m_pConverter = nullptr;
    deleteConverInfoList();
    delete m_pSortModel;
    m_pSortModel = nullptr;
    delete m_pDelegate;
    m_pDelegate = nullptr;
    // Frees the three lists only; the records they point to are left for the manager.
    delete m_audioList;
    delete m_videoList;
    delete m_allList;
    m_audioList = m_videoList = m_allList = nullptr;
    // Records read from the file are plain records, which leave their edit
    // settings to their holder.
    if (m_pHistoryManager) {
        // Has to run before the manager is deleted, because it reads each record. The cast is
        // unchecked, so every entry in the manager's list must really be a QHistoryChunk.
        for (IBaseChunk* row : *m_pHistoryManager->GetHistoryDatas())
            freeRowSettings(static_cast<QHistoryChunk*>(row));
    }
    m_pCurrentChunk = nullptr;
    m_pPlayerChunk = nullptr;
    // Writes RecordHistory.xml (automatic saving) before it frees the records.
    delete m_pHistoryManager;
    m_pHistoryManager = nullptr;
}

// Runs after setupUi, so the label colour and size passed here come after the ones the form chose;
// a change to the look belongs here.
void QHistoryListWgtEx::InitCtrl()
{
    m_labNothing->setText(QCoreApplication::translate("QHistoryListWgtEx", "Nothing here yet!"));
    QInitCtrlStyle::InitPalette(m_labNothing, QPalette::WindowText, QColor(153, 153, 153));
    QInitCtrlStyle::InitFont(m_labNothing, 18);
}

void QHistoryListWgtEx::InitMenu()
{
    m_pActOpenFolder = new QAction(historyListTr("Open folder"), this);
    m_pActRename = new QAction(historyListTr("Rename"), this);
    m_pActEdit = new QAction(historyListTr("Edit"), this);
    m_pActPlay = new QAction(historyListTr("Play"), this);
    // The ampersand makes D the keyboard mnemonic and is also part of the translation key, so
    // removing it would miss the existing translation.
    m_pActDelete = new QAction(historyListTr("&Delete"), this);
    m_pActDeleteAll = new QAction(historyListTr("Delete All"), this);
    connect(m_pActOpenFolder, &QAction::triggered, this, &QHistoryListWgtEx::OnActLocation);
    connect(m_pActRename, &QAction::triggered, this, &QHistoryListWgtEx::OnActRename);
    connect(m_pActEdit, &QAction::triggered, this, &QHistoryListWgtEx::OnActEdit);
    connect(m_pActPlay, &QAction::triggered, this, &QHistoryListWgtEx::ActPlayFile);
    connect(m_pActDelete, &QAction::triggered, this, &QHistoryListWgtEx::ActDeleteFile);
    connect(m_pActDeleteAll, &QAction::triggered, this, &QHistoryListWgtEx::ActDeleteAll);

    m_pTableMenu = new QZVMenu(this);
    QInitCtrlStyle::InitZvMenu(m_pTableMenu);
    m_pTableMenu->addAction(m_pActOpenFolder);
    m_pTableMenu->addAction(m_pActRename);
    m_pTableMenu->addAction(m_pActEdit);
    m_pTableMenu->addAction(m_pActPlay);
    m_pTableMenu->addAction(m_pActDelete);
    m_pTableMenu->addSeparator();
    m_pTableMenu->addAction(m_pActDeleteAll);
}

// Builds the chain from the data outwards: manager, source model, sort model, view. Rows in the
// view are therefore rows of the sort model, and their numbers can differ from those in the
// manager's list.
void QHistoryListWgtEx::InitView()
{
    m_pHistoryManager = new QHistoryManager(this);
    m_pHistoryManager->SetSaveAuto(true);
    m_audioList = new QList<QHistoryChunk*>;
    m_videoList = new QList<QHistoryChunk*>;
    m_allList = new QList<QHistoryChunk*>;

    // The titles can be empty because the horizontal header is hidden further down.
    m_historyModel.setHeaderList(QStringList() << QString() << QString());
    QFont font = m_historyModel.textFont();
    font.setPixelSize(11);
    m_historyModel.setTextFont(font);

    m_pSortModel = new QHistorySortModelEx(m_historyView);
    m_pSortModel->setSourceModel(&m_historyModel);
    // Makes the proxy sort and filter again when source data changes, so a row number kept from
    // before a change may afterwards point to another record.
    m_pSortModel->setDynamicSortFilter(true);
    // For a Qt sort and filter proxy, -1 means that the filter text is compared with all columns
    // instead of one.
    m_pSortModel->setFilterKeyColumn(-1);
    m_pSortModel->setItemBgColor(QColor(24, 24, 24), QColor(24, 24, 24));
    m_pSortModel->setHoverBgColor(QColor(40, 78, 76), QColor(33, 242, 215));
    m_pSortModel->setItemTextColor(Qt::white, Qt::white);

    m_historyView->setModel(m_pSortModel);
    m_historyView->setSortModel(m_pSortModel);
    m_historyModel.setDatas(m_pHistoryManager->GetHistoryDatas());

    connect(&m_historyModel, &QHistoryModelEx::emitChangeName, this, &QHistoryListWgtEx::ItemNameChange);
    // Queued although sender and receiver are the same object: the tool tip slot then runs from
    // the event loop, after the function that emitted the signal has returned.
    connect(this, &QHistoryListWgtEx::emitChangeNameFailureToolTip, this,
            &QHistoryListWgtEx::changeNameFailureToolTip, Qt::QueuedConnection);

    const QString images = QZVProjectPath::getResourcePath();
    m_pDelegate = new QHistoryDelegateEx(m_historyView);
    m_pDelegate->setItemBgImage(images + QStringLiteral("/image/history_dlg/item_icon.png"));
    m_pDelegate->setItemNewAddImage(images + QStringLiteral("/image/history_dlg/new_add.png"));
    m_pDelegate->SetErrorImage(images + QStringLiteral("/image/history_dlg/icon_error.png"));
    // Qt views do not take ownership of a delegate set this way; it is freed through its parent
    // or, here, by the destructor.
    m_historyView->setItemDelegate(m_pDelegate);
    m_historyView->setStyleDelegate(m_pDelegate);
    m_pDelegate->setBottomLineColor(QColor(68, 68, 68));
    m_pDelegate->setSelectedBackgroundColor(QColor(40, 78, 76));
    m_pDelegate->setSelectedTextColor(QColor(33, 242, 215));

    m_historyView->SetToolTip(true);
    m_historyView->verticalHeader()->setVisible(false);
    m_historyView->horizontalHeader()->setVisible(false);
    m_historyView->setStyleSheet(QStringLiteral("QTableView{border:none;background:%1;}").arg(QColor(24, 24, 24).name()));
    m_historyView->setShowGrid(false);
    m_historyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historyView->setIconSize(QSize(60, 45));
    // No click or key opens an editor, so a cell can be edited only when code asks the view for
    // it.
    m_historyView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The first two columns have fixed starting widths and the last section stretches. In a view
    // 507 wide with the 11 pixel scroll bar showing, a third column gets 507 - 80 - 220 - 11 = 196
    // pixels.
    m_historyView->setColumnWidth(0, 80);
    m_historyView->setColumnWidth(1, 220);
    QHeaderView* header = m_historyView->horizontalHeader();
    header->setSortIndicator(0, Qt::DescendingOrder);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(80);
    // Sets the row height: 66 pixels leave 21 to spare around an icon 45 high.
    m_historyView->verticalHeader()->setDefaultSectionSize(66);

    auto* vbar = new QZVScrollBar(m_historyView);
    QInitCtrlStyle::InitZvScrollBar(vbar);
    vbar->setFixedWidth(11);
    vbar->setMinimumWidth(11);
    vbar->setMaximumWidth(11);
    // The view takes ownership of the new bar and deletes the one it had, so no pointer to the old
    // bar may be kept.
    m_historyView->setVerticalScrollBar(vbar);
    m_historyView->setHorizontalScrollBar(new QZVScrollBar(m_historyView));

    connect(m_historyView, &QAbstractItemView::entered, this, &QHistoryListWgtEx::showToolTip);
    // Pressed fires when a mouse button goes down, the right one included, and not on release. The
    // indexes sent by these view signals belong to the sort model, so a slot has to go through
    // recordOfProxyIndex to reach the record.
    connect(m_historyView, &QAbstractItemView::pressed, this, &QHistoryListWgtEx::ClickItemView);
    connect(m_historyView, &QAbstractItemView::doubleClicked, this, &QHistoryListWgtEx::doubleClickItemView);
    connect(m_historyView, &QWidget::customContextMenuRequested, this, &QHistoryListWgtEx::showTableMenu);
    connect(m_historyView, &QZVTableView::emitCurrentChanged, this, &QHistoryListWgtEx::OnCurrentIndexChanged);
    connect(m_historyView, &QTableViewEx::sigClickInvalidRect, this, &QHistoryListWgtEx::sigClickInvalidRect);
}

// The base class lays out first, then the view takes the whole area and so covers the label
// whenever it is visible.
void QHistoryListWgtEx::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    if (m_historyView)
        m_historyView->setGeometry(0, 0, width(), height());
}

void QHistoryListWgtEx::paintEvent(QPaintEvent* e)
{
    QZVWidget::paintEvent(e);
    // Centres the label at each paint, so it follows a resize without a handler of its own. At 507
    // by 340 a label of 291 by 31 goes to (507 - 291) / 2 = 108 and (340 - 31) / 2 = 154. Moving
    // it to where it already is changes nothing, so painting does not set off further moves.
    if (m_labNothing)
        m_labNothing->move((width() - m_labNothing->width()) / 2, (height() - m_labNothing->height()) / 2);
}

void QHistoryListWgtEx::mouseMoveEvent(QMouseEvent* e)
{
    QZVWidget::mouseMoveEvent(e);
}

void QHistoryListWgtEx::showToolTip(QModelIndex)
{
}

// Counts the rows left after filtering, not the records: with five records and a search that
// matches none, the count is 0, the view hides and the label beneath appears.
void QHistoryListWgtEx::showViewByRows()
{
    if (!m_pSortModel)
        return;
    m_historyView->setVisible(m_pSortModel->rowCount() > 0);
}

// InitView connects no row signal to this check, so code that adds, removes or filters rows has to
// call it to keep the view and the label in step.
void QHistoryListWgtEx::viewShow()
{
    showViewByRows();
}

// Accepts only an index of the source model, whose internal pointer is taken to be the record. An
// index of the sort model also passes the tests below, but its internal pointer belongs to the
// proxy and the cast would give a false record.
QHistoryChunk* QHistoryListWgtEx::recordOfSourceIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    return static_cast<QHistoryChunk*>(index.internalPointer());
}

QHistoryChunk* QHistoryListWgtEx::recordOfProxyIndex(const QModelIndex& index) const
{
    if (!m_pSortModel || !index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return nullptr;
    // Maps first, because only the source index carries the record; if the mapping yields an
    // invalid index, the result is null.
    return recordOfSourceIndex(m_pSortModel->mapToSource(index));
}

// The cast is unchecked, so a record's data must be either null or a QVideoEditingSettings. Null
// means no record or no settings, and callers have to allow for both.
QVideoEditingSettings* QHistoryListWgtEx::settingsOf(QHistoryChunk* chunk)
{
    return chunk ? static_cast<QVideoEditingSettings*>(chunk->getData()) : nullptr;
}

void QHistoryListWgtEx::freeRowSettings(QHistoryChunk* chunk)
{
    // The dynamic cast picks out QHistoryChunkEx records, whose settings must not be freed here,
    // since only plain records leave them to their holder.
    if (!chunk || dynamic_cast<QHistoryChunkEx*>(chunk))
        return;
    QVideoEditingSettings* settings = settingsOf(chunk);
    // The record lets go of the pointer before the settings are freed, so it never refers to freed
    // memory. A second call finds null, and deleting null does nothing.
    chunk->setData(nullptr);
    delete settings;
}

#include "moc_QHistoryListWgtEx.cpp"
