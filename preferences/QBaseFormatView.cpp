/*
 * Shows the child chunks of one parent node as a sorted table with an icon column and row buttons
 * for delete and edit. Init builds the table, sort proxy, delegate and buttons around the source
 * model that InitSourceModel provides; parentNodeChange then fills that model. Presses and clicks
 * pass through QFETableView and end as emitSelectFormat, with a null chunk when the press hit no
 * item. Indexes from the table belong to the proxy, so the handlers resolve them through
 * chunkOfViewIndex.
 */
#include "QBaseFormatView.h"

#include "QBaseDetailsModel.h"
#include "QBaseImageDraw.h"
#include "QChunkControl.h"
#include "QFEBaseChunk.h"
#include "QProjectConfig.h"
#include "QZVInitStyleManager.h"
#include "QZVScrollBar.h"
#include "QZVStyleButton.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Gives null when the variant's chunk is not a QFEBaseChunk, so callers have to test the result.
QFEBaseChunk* formatViewChunk(const QVariant& value)
{
    return dynamic_cast<QFEBaseChunk*>(zvChunkFromVariant(value));
}

} // namespace

// Default light look. A selected row differs from a normal one by text colour alone, since both
// backgrounds are white, and equal alternate colours mean no striping. spareColor is left as an
// invalid QColor.
QFEListStyleUi::QFEListStyleUi()
    : bgColor(255, 255, 255)
    , hoverBgColor(247, 247, 247)
    , hoverTextColor(40, 40, 40)
    , selectedBgColor(255, 255, 255)
    , selectedTextColor(103, 107, 255)
    , itemBgColor(255, 255, 255)
    , itemAltBgColor(255, 255, 255)
    , itemTextColor(40, 40, 40)
    , itemAltTextColor(40, 40, 40)
    , spareColor()
    , spareAccentColor(0, 242, 255)
    , dlgMargins{8, 8, 8, 8}
    , rowHeight(25)
    , showQualityWgt(true)
{
    font.setFamily(QStringLiteral("helvetica neue"));
    font.setPointSize(13);
}

// ---------------------------------------------------------------------------

QFETableView::QFETableView(QWidget* parent)
    : QZVTableView(parent)
{
}

void QFETableView::mousePressEvent(QMouseEvent* e)
{
    // The standard handling passes the press to the delegate first; when it
    // lands on a row button the delegate takes it and neither selection nor
    // current index change. The delegate's mark is cleared first: it keeps
    // the previous answer for presses it does not look at.
    if (auto* delegate = qobject_cast<QZVBaseStyleDelegate*>(itemDelegate()))
        delegate->setMouseInCtrlRect(false);
    QTableView::mousePressEvent(e);
    const bool onItem = indexAt(e->pos()).isValid();
    if (onItem && mouseIsInCtrlRect())
        return;
    // A press on empty space sends false, which OnIsClickListItem turns into a cleared selection.
    // A press on a row button has already returned, so it sends nothing.
    emit emitIsClickedItem(onItem);
}

// ---------------------------------------------------------------------------

QFEBaseSortModel::QFEBaseSortModel(QObject* parent)
    : QZVBaseSortModel(parent)
{
}

bool QFEBaseSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Answering false for both orders makes the two rows count as equal, which keeps the
    // comparison consistent for the sort when a chunk cannot be read.
    if (!left.isValid() || !right.isValid())
        return false;
    QFEBaseChunk* a = formatViewChunk(left.data(ChunkRole));
    QFEBaseChunk* b = formatViewChunk(right.data(ChunkRole));
    if (!a || !b)
        return false;
    return a->sortId() < b->sortId();
}

// ---------------------------------------------------------------------------

QFEBaseIconDelegate::QFEBaseIconDelegate(QObject* parent)
    : QZVControlStyleDelegate(parent)
{
}

void QFEBaseIconDelegate::setDefIconPath(const QString& path)
{
    m_defIconPath = path;
    QZVProjectPath::formatPath(m_defIconPath);
}

void QFEBaseIconDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || !index.model())
        return;
    // The order matters: the icon cell fills its whole rectangle over what the base class painted,
    // so the controls have to be drawn last to stay visible.
    QZVControlStyleDelegate::paint(painter, option, index);
    if (index.column() == 0)
        paintIcon(painter, option, index);
    QZVControlStyleDelegate::drawControl(painter, option, index);
}

void QFEBaseIconDelegate::paintIcon(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    // Selection is tested before hover, so a selected row under the mouse keeps its selected
    // colour.
    QColor fill = m_style.itemBgColor;
    if (option.state & QStyle::State_Selected)
        fill = m_style.selectedBgColor;
    else if (index.row() == hoverRow())
        fill = m_style.hoverBgColor;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setPen(Qt::NoPen);
    painter->fillRect(option.rect, fill);

    QFEBaseChunk* chunk = formatViewChunk(index.data(ChunkRole));
    // Without a chunk the cell is left as plain background. This early exit needs its own
    // restore() to balance the save() above.
    if (!chunk) {
        painter->restore();
        return;
    }
    QString path = QZVProjectPath::getResourcePath() + QStringLiteral("/image/icon/") + chunk->Icon();
    QZVProjectPath::formatPath(path);
    // The default icon stands in when the chunk names no icon or the named file does not exist. If
    // the default cannot be loaded either, the image is null and no icon is drawn.
    if (chunk->Icon().isEmpty() || !QFileInfo(path).isFile())
        path = m_defIconPath;
    QImage image(path);
    if (!image.isNull()) {
        image.setDevicePixelRatio(2);
        const QRect& r = option.rect;
        const int w = image.width();
        const int h = image.height();
        // Icons are drawn at half their pixel size and centred, hence the quarter offsets. A 48x48
        // image in a 50x25 cell at (0, 0) gets a 24x24 target at (13, 0), while image.rect() still
        // covers all 48x48 source pixels.
        const QRect target(r.x() + r.width() / 2 - w / 4, r.y() + r.height() / 2 - h / 4, w / 2, h / 2);
        QBaseImageDraw::drawImage(*painter, target, image.rect(), image);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------

QBaseFormatView::QBaseFormatView(QWidget* parent)
    : QZVWidget(parent)
    , QDQFormatSettingObserver(nullptr)
{
    // Registering the pointer type by name lets it travel as an argument in queued signals.
    qRegisterMetaType<QFEBaseChunk*>("QFEBaseChunk*");
}

QBaseFormatView::~QBaseFormatView()
{
    // Init creates both buttons without a parent, so they are deleted here and not left to Qt's
    // parent-child cleanup.
    delete m_btnDelete;
    delete m_btnEdit;
}

// Must be called after construction, as the constructor creates none of these objects. If
// InitSourceModel leaves no model, it stops early, and the table stays without a model, buttons or
// connections.
void QBaseFormatView::Init()
{
    m_tableView = new QFETableView(this);
    m_sortModel = new QFEBaseSortModel(this);
    m_delegate = new QFEBaseIconDelegate(m_tableView);

    InitSourceModel();
    if (!m_sourceModel)
        return;

    m_sortModel->setSourceModel(m_sourceModel);
    m_tableView->setModel(m_sortModel);
    m_tableView->setSortModel(m_sortModel);
    m_tableView->setSourceModel(m_sourceModel);
    // The delegate is registered twice: setItemDelegate is the Qt side, which mousePressEvent
    // reads back through itemDelegate(), and setStyleDelegate hands the same object to the
    // QZVTableView base.
    m_tableView->setItemDelegate(m_delegate);
    m_tableView->setStyleDelegate(m_delegate);

    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setWordWrap(false);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->setShowGrid(false);
    m_tableView->SetToolTip(true);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // Dynamic sorting keeps rows in sortId order when the source data changes, and key column -1
    // makes a filter look at all columns.
    m_sortModel->setDynamicSortFilter(true);
    m_sortModel->setFilterKeyColumn(-1);

    m_delegate->setDefIconPath(QZVProjectPath::getResourcePath() + QStringLiteral("/image/icon/")
                               + QStringLiteral("def_subType_icon.png"));
    m_delegate->setDrawBottomLine(false);

    m_sortModel->sort(0, Qt::AscendingOrder);

    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bar = new QZVScrollBar(nullptr);
    QZVInitStyleManager::InitStyle(bar, ZV_UI::ControlScrollBar, QString(), QStringLiteral("QBaseFormatView::bar"));
    bar->setMaximumWidth(9);
    // The view takes ownership of the scroll bar here, which is why it could be created without a
    // parent.
    m_tableView->setVerticalScrollBar(bar);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_btnDelete = new QZVStyleButton(nullptr);
    m_btnDelete->setButtonImage(QZVProjectPath::getResourcePath() + QStringLiteral("/image/format/btn_costom_delete.png"),
                                QString(), false);
    m_btnDelete->setToolTip(QObject::tr("Delete"));
    m_btnEdit = new QZVStyleButton(nullptr);
    m_btnEdit->setButtonImage(QZVProjectPath::getResourcePath() + QStringLiteral("/image/format/btn_edit.png"),
                              QString(), false);
    m_btnEdit->setToolTip(QObject::tr("Edit"));

    InitOptionDelegate();
    InitCtrl();
}

void QBaseFormatView::InitCtrl()
{
    // Direct connections run the handler inside the emit, so the QModelIndex is used before
    // control returns and the model can change. A queued call could receive a stale index.
    connect(m_btnDelete, &QZVStyleButton::emitClickIndex, this, &QBaseFormatView::OnDeleteListItem,
            Qt::DirectConnection);
    connect(m_btnEdit, &QZVStyleButton::emitClickIndex, this, &QBaseFormatView::OnEditListItem,
            Qt::DirectConnection);
    connect(m_tableView, &QAbstractItemView::clicked, this, &QBaseFormatView::OnClickListItem, Qt::DirectConnection);
    connect(m_tableView, &QFETableView::emitIsClickedItem, this, &QBaseFormatView::OnIsClickListItem,
            Qt::DirectConnection);
}

QFEBaseChunk* QBaseFormatView::chunkOfViewIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !m_sortModel)
        return nullptr;
    // Proxy indexes are mapped to the source model first, because only source indexes carry the
    // chunk in internalPointer(). An index from another model is taken to be a source index
    // already.
    const QModelIndex source = index.model() == m_sortModel ? m_sortModel->mapToSource(index) : index;
    if (!source.isValid())
        return nullptr;
    // The void pointer is cast back to IBaseChunk first and only then to QFEBaseChunk. Casting
    // straight to the derived type could give a wrong address if the base is not at its start.
    return dynamic_cast<QFEBaseChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
}

// A null chunk empties the list. The null emitCurNodeChange tells listeners that the node they
// held is no longer current; setListLocation can announce a new one afterwards.
void QBaseFormatView::parentNodeChange(QFEBaseChunk* chunk)
{
    m_parentNode = chunk;
    if (m_sourceModel)
        m_sourceModel->setDatas(chunk ? chunk->childNodes() : nullptr);
    emit emitCurNodeChange(nullptr);
}

void QBaseFormatView::OnClickListItem(QModelIndex index)
{
    QFEBaseChunk* chunk = chunkOfViewIndex(index);
    // Qt's clicked signal can also follow a press on a row button, so the button area is excluded
    // here too; otherwise deleting a row would also select its format.
    if (chunk && !(m_tableView && m_tableView->mouseIsInCtrlRect()))
        emit emitSelectFormat(chunk);
}

void QBaseFormatView::OnDeleteListItem(QModelIndex index)
{
    // The chunk is looked up before the removal, while the index still matches the model.
    // refresh() comes last so that the model picks up the shortened child list.
    QFEBaseChunk* chunk = chunkOfViewIndex(index);
    if (!chunk || !m_parentNode)
        return;
    m_parentNode->RemoveChild(chunk, true);
    if (m_sourceModel)
        m_sourceModel->refresh();
}

void QBaseFormatView::OnEditListItem(QModelIndex) {}

// Selects the first row, in displayed order, whose chunk has exactly this name, and announces it
// through emitCurNodeChange, not emitSelectFormat. With an empty name, no model or no match it
// returns false and leaves the selection alone.
bool QBaseFormatView::setListLocation(QString name)
{
    if (name.isEmpty() || !m_tableView || !m_tableView->model())
        return false;
    QAbstractItemModel* model = m_tableView->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QFEBaseChunk* chunk = chunkOfViewIndex(model->index(row, 0));
        if (chunk && chunk->Name() == name) {
            m_tableView->selectRow(row);
            emit emitCurNodeChange(chunk);
            return true;
        }
    }
    return false;
}

int QBaseFormatView::tableViewRows()
{
    return (m_tableView && m_tableView->model()) ? m_tableView->model()->rowCount() : 0;
}

QFEBaseChunk* QBaseFormatView::getChunkByTableView(int row)
{
    // tableViewRows() is 0 without a table or model, so this range check also guards the model
    // access below.
    if (row < 0 || row >= tableViewRows())
        return nullptr;
    return chunkOfViewIndex(m_tableView->model()->index(row, 0));
}

void QBaseFormatView::OnIsClickListItem(bool bClick)
{
    // Presses on an item are ignored here because OnClickListItem reports the chunk once the click
    // completes.
    if (!bClick)
        emit emitSelectFormat(nullptr);
}

void QBaseFormatView::resetControlLocation()
{
    if (!m_tableView)
        return;
    m_tableView->setGeometry(0, 0, width(), height());
    // Column 0 holds the icon at a fixed 50 pixels; the stretched last section takes up the
    // remaining width.
    m_tableView->setColumnWidth(0, 50);
}

void QBaseFormatView::InitChunkCtrl(QFEBaseChunk* chunk)
{
    if (!chunk || !m_btnDelete || !m_btnEdit)
        return;
    QChunkControl* set = chunk->getChunkControl();
    // Every chunk gets the same two button objects but its own attributes for them, so one pair
    // serves all rows. They show only while the row is hovered.
    for (QZVStyleButton* button : {m_btnDelete, m_btnEdit}) {
        set->addControl(button, ControlButton);
        if (ControlAttribute* attr = set->getControlAttribute(button)) {
            attr->hidden = false;
            attr->hoverOnly = true;
            // The delegate also asks the cell's own enabled state (edit role).
            attr->enabled = true;
        }
    }
}

// Passes one style on to the table, delegate, proxy and source model. Parts that do not exist yet
// are skipped, so the call reaches the whole list only after Init.
void QBaseFormatView::setListStyleUi(QFEListStyleUi style)
{
    m_style = style;
    if (m_tableView)
        m_tableView->setStyleSheet(QStringLiteral("QTableView{border:none;background:%1;}").arg(style.bgColor.name()));
    if (m_delegate) {
        m_delegate->setSelectedBackgroundColor(style.selectedBgColor);
        m_delegate->setSelectedTextColor(style.selectedTextColor);
        m_delegate->setListStyleUi(style);
    }
    if (m_sortModel) {
        m_sortModel->setHoverBgColor(style.hoverBgColor, style.hoverTextColor);
        m_sortModel->setItemBgColor(style.itemBgColor, style.itemAltBgColor);
        m_sortModel->setItemTextColor(style.itemTextColor, style.itemAltTextColor);
    }
    if (m_tableView)
        m_tableView->verticalHeader()->setDefaultSectionSize(style.rowHeight);
    if (m_sourceModel)
        m_sourceModel->setTextFont(style.font);
}

#include "moc_QBaseFormatView.cpp"
