/*
 * Shows a manager's history records in a table that can be sorted and filtered, and drives
 * playback, removal and file deletion from it. Records reach the view through m_model and then
 * m_sortModel, so chunkAt maps a table index back before a record is used. m_current is the record
 * last given to the player; playback and removal share it, and it has to be let go before its
 * record is deleted. Player and category controls are attached through signals. Row buttons are
 * shared by the rows, with visibility kept per record, and follow their keys when header columns
 * change.
 */
#include "QHistoryListWgt.h"

#include "QBaseDetailsModel.h"
#include "QCheckHeaderView.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QHistoryChunk.h"
#include "QHistoryDelegate.h"
#include "QHistoryManager.h"
#include "QHistoryModel.h"
#include "QUiCommonInterface.h"
#include "QZVMenu.h"
#include "QZVScrollBar.h"
#include "QZVStyleButton.h"

#include <QCursor>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>

// ---- QHistoryTableView ----

QString QHistoryTableView::showToolTipText(QModelIndex index)
{
    // Without a header manager the columns have no tooltip mode, so the base view decides.
    if (!m_headerManager)
        return QZVTableView::showToolTipText(index);
    if (!index.isValid())
        return QString();
    auto* record = dynamic_cast<QHistoryChunk*>(zvChunkFromVariant(index.model()->data(index, ChunkRole)));
    if (!record)
        return QZVTableView::showToolTipText(index);
    QHistoryHeader* header = m_headerManager->atColumn(index.column());
    if (!header || header->toolTip() == ToolTipNone)
        return QString();
    // One line per key of the column: a column with the keys Title and Artist shows the title and,
    // below it, the artist.
    if (header->toolTip() == ToolTipColumnValues) {
        QStringList values;
        for (const QString& key : header->keys())
            values << record->Value(key, header->type());
        return values.join("\n");
    }
    // Every column: its title, ": " and its values, one per line.
    QStringList lines;
    const int count = m_headerManager->columnCount();
    for (int column = 0; column < count; ++column) {
        QHistoryHeader* h = m_headerManager->atColumn(column);
        if (!h)
            continue;
        // The title comes from the column's first key, even if the column shows several; the
        // values of the other keys follow on lines without a title.
        QString text = m_headerManager->getHeaderName(h->key(0)) + ": ";
        QStringList values;
        for (const QString& key : h->keys())
            values << record->Value(key, h->type());
        lines << text + values.join("\n");
    }
    return lines.join("\n");
}

// ---- QHistoryPlayControl, QHistoryCategoryControl ----

QHistoryPlayControl::QHistoryPlayControl(QWidget* parent)
    : QBasePlayControl(parent)
{
    // The list connects its own signals to these signals, so an emit in the list ends in the
    // methods connected here.
    connect(this, &QHistoryPlayControl::emitPlayChunk, this, &QHistoryPlayControl::playChunk);
    connect(this, &QHistoryPlayControl::emitContinuePlayChunk, this, &QHistoryPlayControl::continuePlayChunk);
    connect(this, &QHistoryPlayControl::emitStopPlay, this, &QHistoryPlayControl::stopPlay);
    connect(this, &QHistoryPlayControl::emitShowPlayer, this, &QHistoryPlayControl::showPlayer);
}

QHistoryCategoryControl::QHistoryCategoryControl(QWidget* parent)
    : QWidget(parent)
{
    connectOwn();
}

void QHistoryCategoryControl::Init()
{
    connectOwn();
}

void QHistoryCategoryControl::connectOwn()
{
    // The category control listens to its own signals, so another object can connect to
    // emitCategoryUpdate and still reach OnCategoryUpdate.
    connect(this, &QHistoryCategoryControl::emitCategoryUpdate, this, &QHistoryCategoryControl::OnCategoryUpdate);
    connect(this, &QHistoryCategoryControl::emitSelectCategory, this, &QHistoryCategoryControl::OnSelectCategory);
}

// ---- QHistoryListWgt ----

QHistoryListWgt::QHistoryListWgt(QWidget* parent)
    : QZVWidget(parent)
{
    setBackgrounColor(QColor(210, 210, 210));
    m_model = new QHistoryModel(this);
    m_sortModel = new QHistorySortModel(this);
    m_table = new QHistoryTableView(this);
    m_headerManager = new QHistoryHeaderManager();
    m_btnManager = new QStyleBtnManager();

    m_model->setHeaderManager(m_headerManager);
    m_sortModel->setHeaderManager(m_headerManager);
    m_sortModel->setSourceModel(m_model);
    m_table->setModel(m_sortModel);
    m_table->setSortModel(m_sortModel);
    m_table->setSourceModel(m_model);
    m_table->setHeaderManager(m_headerManager);
    m_sortModel->setDynamicSortFilter(true);
    // In Qt, -1 makes the filter look at every column instead of a single one.
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->sort(0, Qt::AscendingOrder);

    m_header = new QCheckHeaderView(Qt::Horizontal, m_table);
    m_header->setCheckVisable(false);
    m_header->setSectionsClickable(true);
    m_table->setHorizontalHeader(m_header);

    auto* scroll = new QZVScrollBar(Qt::Vertical, m_table);
    scroll->setMinimumWidth(10);
    m_table->setVerticalScrollBar(scroll);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The table is the delegate's parent, so deleting the table also deletes the delegate; the
    // destructor counts on this.
    m_delegate = new QHistoryDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setStyleDelegate(m_delegate);
    m_model->setCheckInColumn(-1);

    // This has to follow the setup of header, sort model and delegate: the styles go to the header
    // installed at that moment, and a later setHorizontalHeader would lose them.
    refreshHistoryUI();

    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &QHistoryListWgt::OnHistoryMenu);
    connect(m_table, &QAbstractItemView::pressed, this, &QHistoryListWgt::OnClickItemView);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &QHistoryListWgt::OnDoubleClickItem);
    connect(m_headerManager, &QHistoryHeaderManager::emitHeaderChange, this, &QHistoryListWgt::OnHeaderChange);
    resetControlLocation();
}

QHistoryListWgt::~QHistoryListWgt()
{
    if (m_manager) {
        // Disconnect first, so that nothing the manager emits while it is destroyed reaches this
        // half-dismantled widget.
        disconnect(m_manager, nullptr, this, nullptr);
        delete m_manager;
        m_manager = nullptr;
    }
    disconnect(m_headerManager, nullptr, this, nullptr);
    // The buttons and their groups have no other owner.
    QSet<QDelegateControl*> groups;
    QSet<QZVStyleButton*> buttons;
    for (int i = 0; i < m_btnManager->size(); ++i) {
        if (m_btnManager->at(i)->btnWgt())
            groups.insert(m_btnManager->at(i)->btnWgt());
        buttons.insert(m_btnManager->at(i)->btn());
    }
    delete m_btnManager;
    m_btnManager = nullptr;
    // The table goes before the groups and buttons because its delegate refers to them. The
    // delegate dies with it, hence only the pointer is cleared.
    delete m_table;
    m_table = nullptr;
    m_delegate = nullptr;
    qDeleteAll(groups);
    qDeleteAll(buttons);
    delete m_headerManager;
    m_headerManager = nullptr;
    delete m_menu;
}

void QHistoryListWgt::resetControlLocation()
{
    // No layout manages the table, so it gets its place from this call and fills the whole widget.
    if (m_table)
        m_table->setGeometry(rect());
}

void QHistoryListWgt::refreshHistoryUI()
{
    m_table->setStyleSheet(QString("QTableView{border:none;background:%1;}").arg(m_style.tableBackground.name()));
    m_table->horizontalHeader()->setStyleSheet(
        QString("QHeaderView::section {background-color: %1;padding-left: 0px;border: 0px solid %1;color: %2;}")
            .arg(m_style.headerBackground.name(), m_style.headerText.name()));
    m_table->horizontalHeader()->setFixedHeight(m_style.headerHeight);
    m_table->verticalHeader()->setDefaultSectionSize(m_style.rowHeight);
    m_table->SetToolTip(true);
    m_table->setShowGrid(m_style.showGrid);
    if (m_sortModel) {
        m_sortModel->setHoverBgColor(m_style.hoverColor1, m_style.hoverColor2);
        m_sortModel->setItemBgColor(m_style.rowColor1, m_style.rowColor2);
        m_sortModel->setItemTextColor(m_style.hoverColor2, m_style.textColor2);
        m_sortModel->setItemDeleteTextColor(m_style.deletedTextColor);
        // From here on the proxy no longer re-sorts by itself when source data changes; OnRefresh
        // calls invalidate to bring order and filter up to date.
        m_sortModel->setDynamicSortFilter(false);
    }
    if (m_delegate) {
        m_delegate->setSelectedBackgroundColor(m_style.selectedBackground);
        m_delegate->setSelectedTextColor(m_style.selectedText);
        m_delegate->setBottomLineColor(m_style.bottomLineColor);
        m_delegate->setDrawBottomLine(m_style.drawBottomLine);
        m_table->setWordWrap(m_style.wordWrap);
    }
}

void QHistoryListWgt::setHistoryUiStyle(HistoryUiStyle& style)
{
    m_style = style;
    refreshHistoryUI();
}

int QHistoryListWgt::historyChunkCount() const
{
    return m_manager ? m_manager->GetItemCount() : 0;
}

// Rebuilds the whole view from the manager: records, header, order and row buttons. Without a
// manager it only reports that there are no items.
void QHistoryListWgt::OnRefresh()
{
    if (!m_manager) {
        emit emitHaveHistoryItem(false);
        return;
    }
    // Runs before the records are handed to the model, so whatever the callback changes in the
    // manager is part of this refresh.
    if (m_existCallback)
        m_existCallback(m_manager);
    m_model->setDatas(m_manager->GetHistoryDatas());
    m_model->refreshHeader();
    m_model->refresh();
    m_sortModel->invalidate();
    initAllChunkStyleBtn();
    emit emitHaveHistoryItem(historyChunkCount() > 0);
}

// Takes ownership of the manager and deletes the previous one. Passing the present manager again
// does nothing, which keeps it from being deleted while still in use. Passing null leaves the
// model without records.
void QHistoryListWgt::setHistoryManager(QHistoryManager* manager)
{
    if (manager && manager == m_manager)
        return;  // the list already owns it
    if (m_manager) {
        disconnect(m_manager, &QHistoryManager::emitHistoryInCrease, this, &QHistoryListWgt::OnAddHistory);
        disconnect(m_manager, &QHistoryManager::emitCategoryChange, this, &QHistoryListWgt::emitCategoryChange);
        // The models must not keep reading the records of the manager that goes.
        m_model->setDatas(nullptr);
        // The current record belongs to the old manager and must not be used once that is deleted.
        m_current = nullptr;
        delete m_manager;
    }
    m_manager = manager;
    if (!m_manager)
        return;
    m_model->setDatas(m_manager->GetHistoryDatas());
    OnRefresh();
    connect(m_manager, &QHistoryManager::emitHistoryInCrease, this, &QHistoryListWgt::OnAddHistory);
    connect(m_manager, &QHistoryManager::emitCategoryChange, this, &QHistoryListWgt::emitCategoryChange);
    emit emitHaveHistoryItem(historyChunkCount() > 0);
}

// Replaces all columns. Each entry holds the keys of one column separated by semicolons:
// "Title;Artist" followed by "Duration" makes column 0 with two keys and column 1 with one.
void QHistoryListWgt::setHistoryHeaders(QStringList entries)
{
    if (!m_headerManager)
        return;
    m_headerManager->clear();
    for (int i = 0; i < entries.size(); ++i)
        m_headerManager->addHistoryHeader(entries.at(i).split(";"), i, DisplayDefault);
    m_model->setHeaderManager(m_headerManager);
    m_sortModel->setHeaderManager(m_headerManager);
    m_model->refreshHeader();
    m_model->refresh();
    OnRefresh();
    // After the refresh: a model reset gives the header default sections.
    for (int i = 0; i < entries.size(); ++i)
        m_table->setColumnWidth(i, 100);
}

// Adds a single column. The width is set on the column number that addHistoryHeader returns, which
// callers should use too instead of the one they asked for.
int QHistoryListWgt::setHistoryHeader(int column, QStringList keys, int width, HistoryDisplay type)
{
    const int result = m_headerManager->addHistoryHeader(keys, column, type);
    m_model->setHeaderManager(m_headerManager);
    m_sortModel->setHeaderManager(m_headerManager);
    m_model->refreshHeader();
    m_model->refresh();
    m_table->setColumnWidth(result, width);
    return result;
}

void QHistoryListWgt::setHeaderCallBack(QString (*callback)(const QString&))
{
    m_headerManager->setHeaderCallBack(callback);
}

void QHistoryListWgt::setHistoryToolTip(int column, HistoryToolTipDisplay tip)
{
    if (m_headerManager)
        m_headerManager->setHistoryToolTip(column, tip);
}

// Returns the column's button group, or a new one without a parent. A new group becomes known only
// when the caller stores it in a button entry, and through those entries the destructor finds and
// deletes it.
QDelegateControl* QHistoryListWgt::groupFor(int column)
{
    QDelegateControl* group = m_btnManager->getBtnWgt(column);
    return group ? group : new QDelegateControl(column);
}

void QHistoryListWgt::connectButton(QZVStyleButton* button, HistoryBtnControl type)
{
    switch (type) {
    // OnRemoveHistory is overloaded, so the cast picks the version that takes the clicked row.
    // Types without a case get no connection here, and the caller has to connect the returned
    // button itself.
    case HistoryBtnRemove:
        connect(button, &QZVStyleButton::emitClickIndex, this,
                static_cast<void (QHistoryListWgt::*)(QModelIndex)>(&QHistoryListWgt::OnRemoveHistory));
        break;
    case HistoryBtnOpen:
        connect(button, &QZVStyleButton::emitClickIndex, this, &QHistoryListWgt::OnOpenHistory);
        break;
    case HistoryBtnPlay:
        connect(button, &QZVStyleButton::emitClickIndex, this, &QHistoryListWgt::OnBtnClickPlay);
        break;
    case HistoryBtnPause:
        connect(button, &QZVStyleButton::emitClickIndex, this, &QHistoryListWgt::OnBtnClickPause);
        break;
    default:
        break;
    }
}

// Creates one button that serves all rows of the column: the widget is shared, while each record's
// chunk control keeps whether it is shown. That is why the records are initialised again after a
// button is added.
QZVStyleButton* QHistoryListWgt::addStyleBtn(int column, HistoryBtnControl type, QString imgPath)
{
    if (!m_btnManager)
        m_btnManager = new QStyleBtnManager();
    QDelegateControl* group = groupFor(column);
    auto* button = new QZVStyleButton();
    button->setButtonImage(imgPath, "", false);
    button->setTableViewPosEnable(true);
    button->setColumn(column);
    group->addButton(button);
    group->setHoverShow(true);
    m_btnManager->addStyleBtn(column, QString(), imgPath, button, group, type);
    if (m_delegate)
        m_delegate->addButtonWidget(group);
    connectButton(button, type);
    initAllChunkStyleBtn();
    return button;
}

QZVStyleButton* QHistoryListWgt::addStyleBtn(QString key, HistoryBtnControl type, QString imgPath)
{
    if (!m_btnManager)
        m_btnManager = new QStyleBtnManager();
    if (!m_headerManager)
        return nullptr;
    const int column = m_headerManager->getColumn(key);
    // A button is bound to a key that must already have a column; otherwise nothing is created and
    // the caller gets null.
    if (column == -1)
        return nullptr;
    QDelegateControl* group = groupFor(column);
    auto* button = new QZVStyleButton();
    button->setButtonImage(imgPath, "", false);
    button->setTableViewPosEnable(true);
    button->setColumn(column);
    connectButton(button, type);
    m_btnManager->addStyleBtn(column, key, imgPath, button, group, type);
    return button;
}

// Registers the buttons with one record and sets their starting state: pause hidden, the others
// visible on every row. Entries whose group is currently null are skipped, which OnHeaderChange
// uses while it moves buttons.
void QHistoryListWgt::initChunkStyleBtn(QHistoryChunk* chunk)
{
    if (!chunk || !m_btnManager)
        return;
    QChunkControl* control = chunk->getChunkControl();
    if (!control)
        return;
    for (int i = 0; i < m_btnManager->size(); ++i) {
        QStyleBtnCtrl* entry = m_btnManager->at(i);
        if (!entry->btnWgt() || !entry->btn())
            continue;
        control->addControl(entry->btn(), ControlButton);
        if (ControlAttribute* a = control->getControlAttribute(entry->btn())) {
            a->hidden = entry->type() == HistoryBtnPause;
            a->hoverOnly = false;
        }
    }
    // The loop has just reset the row to "not playing", so the row that really plays needs its
    // pause button back.
    if (chunk == m_current && chunk->IsPlay())
        showRowPlaying(chunk, true, false);
}

void QHistoryListWgt::initAllChunkStyleBtn()
{
    if (!m_manager)
        return;
    for (int i = 0; i < m_manager->GetItemCount(); ++i)
        initChunkStyleBtn(m_manager->GetItemAt(i));
}

void QHistoryListWgt::refreshChunks()
{
    initAllChunkStyleBtn();
}

// Shows pause and hides play in a playing row, the other way round otherwise;
// the shown button is drawn on every row or the hover row only.
void QHistoryListWgt::showRowPlaying(QHistoryChunk* chunk, bool playing, bool hoverOnly)
{
    if (!chunk || !m_btnManager)
        return;
    QChunkControl* control = chunk->getChunkControl();
    QZVStyleButton* play = m_btnManager->getBtnAt(HistoryBtnPlay);
    QZVStyleButton* pause = m_btnManager->getBtnAt(HistoryBtnPause);
    // Either button may not have been added at all; its attribute is then null and that half of
    // the switch is left out.
    ControlAttribute* playAttr = play ? control->getControlAttribute(play) : nullptr;
    ControlAttribute* pauseAttr = pause ? control->getControlAttribute(pause) : nullptr;
    ControlAttribute* shown = playing ? pauseAttr : playAttr;
    ControlAttribute* hidden = playing ? playAttr : pauseAttr;
    if (hidden)
        hidden->hidden = true;
    if (shown) {
        shown->hidden = false;
        shown->hoverOnly = hoverOnly;
    }
}

// Takes over the delegate and deletes the old one. The table becomes its parent, as with the
// delegate made in the constructor.
void QHistoryListWgt::setHistoryDelegate(QHistoryDelegate* delegate)
{
    if (!delegate)
        return;
    delete m_delegate;
    m_delegate = delegate;
    m_delegate->setParent(m_table);
    const int count = m_headerManager ? m_headerManager->columnCount() : 0;
    // A new delegate knows no button groups yet, so each column's existing group is handed to it;
    // without this the buttons would not be drawn.
    for (int column = 0; column < count; ++column)
        if (QDelegateControl* group = m_btnManager ? m_btnManager->getBtnWgt(column) : nullptr)
            m_delegate->addButtonWidget(group);
    initAllChunkStyleBtn();
    m_table->setItemDelegate(m_delegate);
    m_table->setStyleDelegate(m_delegate);
    m_model->setCheckInColumn(-1);
    refreshHistoryUI();
}

void QHistoryListWgt::setHistoryMenu(QZVMenu* menu)
{
    delete m_menu;
    m_menu = menu;
    if (m_menu) {
        // Changing the parent without passing the flags would reset them and turn the popup into
        // an ordinary child widget.
        m_menu->setParent(this, m_menu->windowFlags());
        m_menu->setHidden(false);
    }
}

void QHistoryListWgt::setPlayControlWgt(QHistoryPlayControl* c)
{
    if (!c) {
        // Detaching cuts the connections in both directions, since the list both listens to the
        // player and commands it.
        if (QHistoryPlayControl* old = m_playControl) {
            disconnect(old, nullptr, this, nullptr);
            disconnect(this, nullptr, old, nullptr);
        }
        m_playControl = nullptr;
        return;
    }
    connect(c, &QBasePlayControl::emitPlay, this, &QHistoryListWgt::OnPlayerPlay);
    connect(c, &QBasePlayControl::emitPause, this, &QHistoryListWgt::OnPlayerPause);
    connect(c, &QHistoryPlayControl::emitPlayerNext, this, &QHistoryListWgt::OnPlayerNext);
    connect(c, &QHistoryPlayControl::emitPlayerPrevious, this, &QHistoryListWgt::OnPlayerPrevious);
    connect(this, &QHistoryListWgt::emitPlayChunk, c, &QHistoryPlayControl::emitPlayChunk);
    connect(this, &QHistoryListWgt::emitContinuePlayChunk, c, &QHistoryPlayControl::emitContinuePlayChunk);
    // The command goes to the same signal that OnPlayerPause listens to, so pauseChunk comes back
    // here as a notification. This cannot loop, because OnPlayerPause only updates the row and
    // emits nothing.
    connect(this, &QHistoryListWgt::emitPauseChunk, c, &QBasePlayControl::emitPause);
    connect(this, &QHistoryListWgt::emitStopPlayer, c, &QHistoryPlayControl::emitStopPlay);
    connect(this, &QHistoryListWgt::emitShowPlayer, c, &QHistoryPlayControl::emitShowPlayer);
    m_playControl = c;
}

void QHistoryListWgt::setCategoryControl(QHistoryCategoryControl* c)
{
    m_categoryControl = c;
    if (!c)
        return;
    // Later changes arrive by signal, so the categories that already exist are passed on once by
    // hand.
    if (m_manager) {
        QSet<QString> set;
        m_manager->GetHistoryCategory(set);
        c->OnCategoryUpdate(set);
    }
    connect(this, &QHistoryListWgt::emitCategoryChange, c, &QHistoryCategoryControl::emitCategoryUpdate);
    connect(c, &QHistoryCategoryControl::emitSelectCategory, this, &QHistoryListWgt::OnSelectCategory);
}

// Takes over the model in place of the old one. Sort model and table each keep their own reference
// to the source and must both be redirected.
void QHistoryListWgt::setHistorySourceModel(QHistoryModel* model)
{
    if (!model)
        return;
    delete m_model;
    m_model = model;
    m_model->setHeaderManager(m_headerManager);
    if (m_manager)
        m_model->setDatas(m_manager->GetHistoryDatas());
    m_sortModel->setSourceModel(m_model);
    m_table->setSourceModel(m_model);
    m_model->setCheckInColumn(-1);
}

// Takes over the proxy and repeats the constructor's setup, because header manager, source, filter
// column and sorting are settings of the proxy object and went with the old one.
void QHistoryListWgt::setHistorySortModel(QHistorySortModel* model)
{
    if (!model)
        return;
    delete m_sortModel;
    m_sortModel = model;
    m_sortModel->setHeaderManager(m_headerManager);
    m_sortModel->setSourceModel(m_model);
    m_table->setModel(m_sortModel);
    m_table->setSortModel(m_sortModel);
    m_sortModel->setDynamicSortFilter(true);
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->sort(0, Qt::AscendingOrder);
}

void QHistoryListWgt::retranslateUi()
{
    m_model->retranslateUi();
}

// Removes the files from disk directly; paths that are empty or no longer exist are passed over.
void QHistoryListWgt::disposeFile(QStringList paths)
{
    for (const QString& path : paths)
        if (QFile::exists(path))
            QFile::remove(path);
}

QString QHistoryListWgt::filePathOf(QHistoryChunk* chunk)
{
    return chunk ? chunk->Value("FilePath").toQString() : QString();
}

// Accepts an index of the sort model or of the source model. Only a source index carries the
// record in its internal pointer, so a proxy index has to be mapped first. The result is null for
// an invalid index or a record of another type.
QHistoryChunk* QHistoryListWgt::chunkAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    QModelIndex source = index;
    if (index.model() == m_sortModel)
        source = m_sortModel->mapToSource(index);
    if (!source.isValid())
        return nullptr;
    return dynamic_cast<QHistoryChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
}

QList<QHistoryChunk*> QHistoryListWgt::selectedChunks() const
{
    QList<QHistoryChunk*> chunks;
    if (!m_table->selectionModel())
        return chunks;
    // Qt returns a row here only if it is selected in full, and then gives its index in column 1.
    // The list may contain nulls, so its users test each entry.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows(1))
        chunks << chunkAt(index);
    return chunks;
}

// Hides and stops the player before m_current is cleared, so it is told to let go while the record
// still exists.
void QHistoryListWgt::releaseCurrent()
{
    emit emitShowPlayer(false);
    emit emitStopPlayer();
    m_current = nullptr;
}

// Deletes records through the manager, releasing the current one first. It takes pointers and not
// indexes, because row numbers shift as soon as the first record is gone. Nulls are skipped;
// callers check that a manager exists.
void QHistoryListWgt::removeChunks(const QList<QHistoryChunk*>& chunks)
{
    for (QHistoryChunk* chunk : chunks) {
        if (!chunk)
            continue;
        if (chunk == m_current)
            releaseCurrent();
        m_manager->DeleteHistoryItem(chunk, true);
    }
}

// Closing step of the remove and delete commands: the view is refreshed and listeners learn
// whether any item is left.
void QHistoryListWgt::afterCommand()
{
    m_model->refresh();
    emit emitHaveHistoryItem(historyChunkCount() > 0);
}

void QHistoryListWgt::OnSearchString(QString text)
{
    m_sortModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_sortModel->setCustomFilterFixedString(text);
}

// The model treats the new record as its last row, and since a fresh record has no buttons
// registered yet, they are set up again here.
void QHistoryListWgt::OnAddHistory()
{
    m_model->insertRefeshLastRow();
    initAllChunkStyleBtn();
    emit emitHaveHistoryItem(historyChunkCount() > 0);
}

void QHistoryListWgt::OnOpenHistory(QModelIndex index)
{
    if (!m_manager || historyChunkCount() == 0 || !index.isValid())
        return;
    if (QHistoryChunk* chunk = chunkAt(index))
        QUiCommonInterface::showFileInFolder(filePathOf(chunk).toUtf8().toStdString());
}

// Removes the selected items from the history only; their files stay on disk, unlike in
// OnDeleteHistory.
void QHistoryListWgt::OnRemoveHistory()
{
    const QList<QHistoryChunk*> chunks = selectedChunks();
    if (chunks.isEmpty() || !m_manager || historyChunkCount() == 0)
        return;
    emit emitStopPlayer();
    removeChunks(chunks);
    afterCommand();
}

void QHistoryListWgt::OnDeleteHistory()
{
    const QList<QHistoryChunk*> chunks = selectedChunks();
    if (chunks.isEmpty() || !m_manager || historyChunkCount() == 0)
        return;
    // The paths are collected first because they are stored in the records, which removeChunks
    // deletes.
    QStringList paths;
    for (QHistoryChunk* chunk : chunks)
        if (chunk)
            paths << filePathOf(chunk);
    removeChunks(chunks);
    disposeFile(paths);
    afterCommand();
}

// Row button variant: it acts on the clicked row, whatever is selected, and leaves the file on
// disk.
void QHistoryListWgt::OnRemoveHistory(QModelIndex index)
{
    if (!m_manager || historyChunkCount() == 0 || !index.isValid())
        return;
    removeChunks({chunkAt(index)});
    afterCommand();
}

void QHistoryListWgt::OnDeleteHistory(QModelIndex index)
{
    if (!m_manager || historyChunkCount() == 0 || !index.isValid())
        return;
    QHistoryChunk* chunk = chunkAt(index);
    if (chunk)
        disposeFile({filePathOf(chunk)});
    removeChunks({chunk});
    afterCommand();
}

void QHistoryListWgt::OnRemoveAll()
{
    if (!m_manager || historyChunkCount() == 0)
        return;
    releaseCurrent();
    m_manager->DeleteHistory();
    afterCommand();
}

void QHistoryListWgt::OnDeleteAll()
{
    if (!m_manager || historyChunkCount() == 0)
        return;
    // Playback ends before files and records disappear, so the player no longer works with either.
    releaseCurrent();
    QStringList paths;
    for (int i = 0; i < m_manager->GetItemCount(); ++i)
        paths << filePathOf(m_manager->GetItemAt(i));
    disposeFile(paths);
    m_manager->DeleteHistory();
    afterCommand();
}

void QHistoryListWgt::OnHistoryMenu(QPoint)
{
    if (m_menu)
        m_menu->popup(QCursor::pos());
}

void QHistoryListWgt::pressedItemView(QModelIndex)
{
    // The header has a viewport of its own, so repainting the table's viewport alone would not
    // redraw it.
    m_table->horizontalHeader()->viewport()->update();
    m_table->viewport()->update();
}

void QHistoryListWgt::OnClickItemView(QModelIndex modeView)
{
    if (modeView.isValid())
        pressedItemView(modeView);
}

// Tells whether the item's file still exists. With m_autoDelete on, a missing file also costs the
// item its record, so after a false result the caller must not touch the chunk again.
bool QHistoryListWgt::checkPlayChunk(QHistoryChunk* chunk)
{
    if (!chunk)
        return false;
    if (QFile::exists(filePathOf(chunk)))
        return true;
    if (m_autoDelete && m_manager) {
        // Let go of the record before it is deleted: nothing may use it later.
        if (chunk == m_current) {
            emit emitStopPlayer();
            m_current = nullptr;
        }
        m_manager->DeleteHistoryItem(chunk, true);
        m_model->refresh();
        if (historyChunkCount() == 0)
            emit emitHaveHistoryItem(false);
    }
    return false;
}

// Starts or resumes a record and moves the "playing" state to its row. The check comes first
// because it may delete the record.
void QHistoryListWgt::playChunk(QHistoryChunk* chunk)
{
    if (!checkPlayChunk(chunk))
        return;
    // Playing the current record again resumes it. If it is the only one in the list, it goes
    // through the other branch and is sent to the player as a new start.
    if (chunk == m_current && historyChunkCount() >= 2) {
        emit emitContinuePlayChunk();
    } else {
        if (m_current) {
            // The row that stops playing gets its play button back, drawn only under the mouse,
            // while pauseChunk leaves it visible all the time.
            showRowPlaying(m_current, false, true);
            m_current->SetIsPlay(false);
        }
        m_current = chunk;
        emit emitPlayChunk(chunk);
    }
    showRowPlaying(chunk, true, false);
    chunk->SetIsPlay(true);
    update();
    emit emitShowPlayer(true);
}

void QHistoryListWgt::pauseChunk()
{
    if (m_current) {
        showRowPlaying(m_current, false, false);
        m_current->SetIsPlay(false);
    }
    update();
    emit emitPauseChunk();
}

// Reacts to the player's own play signal. It only adjusts the row and sends no command back,
// otherwise list and player would keep calling each other.
void QHistoryListWgt::OnPlayerPlay()
{
    if (!m_current)
        return;
    showRowPlaying(m_current, true, false);
    m_current->SetIsPlay(true);
    update();
}

void QHistoryListWgt::OnPlayerPause()
{
    if (!m_current)
        return;
    showRowPlaying(m_current, false, false);
    m_current->SetIsPlay(false);
    update();
}

// Steps from the current record to the next or previous one and wraps around at the ends. The
// order is that of the manager's records, not the sorted and filtered order in the table.
void QHistoryListWgt::playNeighbour(int step)
{
    if (!m_current || historyChunkCount() == 0) {
        emit emitHaveCurChunk(false);
        return;
    }
    const QHistoryRows& rows = *m_manager->GetHistoryDatas();
    int at = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == m_current)
            at = int(i);
    if (at < 0)
        return;
    const int count = int(rows.size());
    // Adding count keeps the sum from going negative: with three rows, stepping back from row 0
    // gives (0 - 1 + 3) % 3 = 2, and stepping on from row 2 gives (2 + 1 + 3) % 3 = 0.
    QHistoryChunk* next = dynamic_cast<QHistoryChunk*>(rows[size_t((at + step + count) % count)]);
    // If the neighbour's file is gone, its record may have just been deleted, so the other branch
    // does not use next and only pauses the current record.
    if (checkPlayChunk(next))
        playChunk(next);
    else
        pauseChunk();
}

void QHistoryListWgt::OnPlayerNext()
{
    playNeighbour(1);
}

void QHistoryListWgt::OnPlayerPrevious()
{
    playNeighbour(-1);
}

// Double-click toggles: a playing row is paused, any other is played. An index without a record
// takes the first branch too, where playChunk refuses the null.
void QHistoryListWgt::OnDoubleClickItem(QModelIndex index)
{
    QHistoryChunk* chunk = chunkAt(index);
    if (!chunk || !chunk->IsPlay())
        playChunk(chunk);
    else if (checkPlayChunk(m_current))
        pauseChunk();
}

void QHistoryListWgt::OnBtnClickPlay(QModelIndex index)
{
    playChunk(chunkAt(index));
}

void QHistoryListWgt::OnBtnClickPause(QModelIndex)
{
    // The clicked row does not matter, since pausing applies to the current record; its file is
    // checked first as in the other paths.
    if (checkPlayChunk(m_current))
        pauseChunk();
}

void QHistoryListWgt::OnSelectCategory(QString category)
{
    if (m_sortModel && m_manager) {
        // A category the manager does not know turns the filter off instead of leaving an empty
        // table.
        if (m_manager->haveCategory(category))
            m_sortModel->setFilterCategory(category);
        else
            m_sortModel->setFilterEnable(false);
    }
    OnRefresh();
}

// Puts every entry of `fromColumn` (or, with fromColumn -1, the key's
// detached entries) into column toColumn's group.
void QHistoryListWgt::moveKeyButtons(int fromColumn, int toColumn, const QString& key)
{
    // The entries are gathered before the first one moves, because setColumn below changes what
    // the lookups by column return and would upset the counting. The key matters only for detached
    // entries; otherwise the whole column moves.
    QList<QStyleBtnCtrl*> entries;
    if (fromColumn < 0) {
        for (int n = 0; n < m_btnManager->getKeyBtnSize(key); ++n)
            entries << m_btnManager->getKeyBtnCtrl(key, n);
    } else {
        for (int n = 0; n < m_btnManager->getColumnBtnSize(fromColumn); ++n)
            entries << m_btnManager->getColumnBtnCtrl(fromColumn, n);
    }
    for (QStyleBtnCtrl* entry : entries) {
        QDelegateControl* group = groupFor(toColumn);
        group->addButton(entry->btn());
        group->setHoverShow(true);
        m_delegate->addButtonWidget(group);
        // Column and group are stored before the next round, so that groupFor can find this group
        // and the buttons end up together.
        entry->setColumn(toColumn);
        entry->setBtnWgt(group);
        initAllChunkStyleBtn();
    }
}

// Brings the buttons in line with the columns after a header change. For each key it compares the
// column its header has now with the one its buttons have; if the two agree, nothing is done.
void QHistoryListWgt::OnHeaderChange()
{
    if (!m_btnManager || !m_headerManager || !m_delegate)
        return;
    for (const QString& key : m_btnManager->getBtnKeys()) {
        const int H = m_headerManager->getColumn(key);
        const int B = m_btnManager->getColumn(key);
        // The key's column is gone while its buttons still sit in one, so they are detached and
        // kept for a later return of the key.
        if (H < 0 && B >= 0) {
            m_btnManager->removeColumnWidget(key);
            if (QDelegateControl* old = m_btnManager->getBtnWgt(B)) {
                // Rebuild the column's group from the buttons that stay.
                m_delegate->removeColumnWidget(B);
                // The staying entries are pointed to the new group before the old one is deleted,
                // so that no entry keeps a dead pointer.
                auto* group = new QDelegateControl(B);
                for (int n = 0; n < m_btnManager->getColumnBtnSize(B); ++n) {
                    QStyleBtnCtrl* entry = m_btnManager->getColumnBtnCtrl(B, n);
                    group->addButton(entry->btn());
                    entry->setBtnWgt(group);
                }
                group->setHoverShow(true);
                delete old;
                m_delegate->addButtonWidget(group);
            } else {
                m_delegate->removeColumnWidget(B);
            }
            initAllChunkStyleBtn();
        } else if (H >= 0 && B < 0) {
            // The key has a column again: its detached buttons go into that column's group.
            moveKeyButtons(-1, H, key);
        } else if (H >= 0 && B >= 0 && H != B) {
            QDelegateControl* old = m_btnManager->getBtnWgt(B);
            m_delegate->removeColumnWidget(B);
            // Entries let go of the group before it is deleted. While moveKeyButtons then works
            // through them, those not yet moved have no group and are skipped by
            // initChunkStyleBtn.
            for (int n = 0; n < m_btnManager->getColumnBtnSize(B); ++n)
                m_btnManager->getColumnBtnCtrl(B, n)->setBtnWgt(nullptr);
            delete old;
            moveKeyButtons(B, H, key);
        }
    }
}

#include "moc_QHistoryListWgt.cpp"
