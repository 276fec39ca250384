/*
 * Turns the format tree into a strip of clickable category tiles. InitDatas() fills the vector
 * m_rows, m_model serves it, and the view shows it through a sort proxy. A click, or a call to
 * setListLocation(), goes back the other way: proxy row to source index to chunk, then out as
 * emitCategoryChange(). InitDatas() runs before InitListView(), which hands the rows to the model.
 */
#include "QCategoryWgt.h"

#include "QZVBaseSortModel.h"
#include "QZVFormatManager.h"
#include "QZVListView.h"

#include <QPainter>

#include <algorithm>

// Expects chunks that are not null: a null counts as equal to everything, which is no valid order
// for std::sort, and InitDatas() filters nulls out first. Chunks with the same sort id may end up
// in either order.
bool compareCategory(QFEBaseChunk* a, QFEBaseChunk* b)
{
    if (!a || !b)
        return false;
    return a->sortId() < b->sortId();
}

// ---------------------------------------------------------------------------

QCategoryModel::QCategoryModel(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

QVariant QCategoryModel::data(const QModelIndex& index, int role) const
{
    auto* chunk = dynamic_cast<QFEBaseChunk*>(chunkAt(index));
    if (!index.isValid() || !chunk)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return chunk->Name();
    case Qt::DecorationRole:
    case Qt::UserRole:
        return QString();
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

int QCategoryModel::columnCount(const QModelIndex&) const
{
    return 1;
}

Qt::ItemFlags QCategoryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------------------

QCategoryDelegate::QCategoryDelegate(QObject* parent)
    : QZVListControlStyleDelegate(parent)
{
}

void QCategoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QZVListControlStyleDelegate::paint(painter, option, index);
    if (!index.isValid() || !(option.state & QStyle::State_Selected))
        return;
    // For an 85 by 40 tile at the origin, right() is 84 and bottom() is 39, so the bar fills x 8
    // to 76 and y 37 to 38, two pixels high.
    const QRect& r = option.rect;
    // The view uses one painter for many items, so pen and brush must be put back.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_bottomLineColor, Qt::SolidPattern));
    // From (x1 + 8, y2 - 2) to (x2 - 8, y2 - 1), both corners inclusive.
    painter->drawRect(QRect(QPoint(r.left() + 8, r.bottom() - 2), QPoint(r.right() - 8, r.bottom() - 1)));
    painter->restore();
}

// ---------------------------------------------------------------------------

QCategoryWgt::QCategoryWgt(QWidget* parent, QZVFormatManager* manager)
    : QZVWidget(parent)
    , m_rows(new std::vector<IBaseChunk*>())
    , m_manager(manager)
{
    InitDatas();
    InitListView();
    connect(m_listView, &QAbstractItemView::clicked, this, &QCategoryWgt::OnSelectItem);
    setBackgrounColor(Qt::transparent);
}

QCategoryWgt::~QCategoryWgt()
{
    // The view goes first: it still refers to the model member.
    delete m_listView;
    m_listView = nullptr;
    delete m_rows;
}

void QCategoryWgt::Init()
{
    InitDatas();
    InitListView();
    InitCtrl();
}

void QCategoryWgt::InitCtrl()
{
    // Init() has just built a new view, and the old connection died with the old one. Calling this
    // twice on the same view would announce each click twice.
    connect(m_listView, &QAbstractItemView::clicked, this, &QCategoryWgt::OnSelectItem);
}

void QCategoryWgt::InitDatas()
{
    m_rows->clear();
    if (!m_manager)
        return;
    QFEBaseChunk* root = m_manager->getRootNode();
    QFEBaseChunk* custom = m_manager->CostomList() ? m_manager->CostomList()->rootChunk() : nullptr;
    QFEBaseChunk* recent = m_manager->RecentList() ? m_manager->RecentList()->rootChunk() : nullptr;
    std::vector<QFEBaseChunk*> categories;
    if (root) {
        for (int i = 0; i < root->GetChildCount(); ++i) {
            QFEBaseChunk* child = root->GetChildByIndex(i);
            if (child && child->getShow() && child->isSupportPlatform())
                categories.push_back(child);
        }
    }
    // Only the tree's categories are sorted. With sort ids 30, 10 and 20 the rows become recent,
    // 10, 20, 30, custom.
    std::sort(categories.begin(), categories.end(), compareCategory);
    if (recent)
        m_rows->push_back(recent);
    m_rows->insert(m_rows->end(), categories.begin(), categories.end());
    if (custom)
        m_rows->push_back(custom);
}

void QCategoryWgt::InitListView()
{
    if (m_listView) {
        // Built again: the earlier view and its proxy and delegate go with it.
        delete m_listView;
    }
    m_listView = new QZVListView(this);
    m_listView->setViewMode(QListView::IconMode);
    // Owned by the view, as is the delegate below, so both members are replaced whenever the view
    // is rebuilt.
    m_sortModel = new QZVBaseSortModel(m_listView);
    m_sortModel->setSourceModel(&m_model);
    m_listView->setModel(m_sortModel);
    m_listView->setSourceModel(&m_model);
    m_listView->setSortModel(m_sortModel);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);

    m_delegate = new QCategoryDelegate(m_listView);
    m_model.setDatas(m_rows);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setStyleDelegate(m_delegate);

    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setResizeMode(QListView::Adjust);
    m_delegate->setAlignment(Qt::AlignCenter);
}

void QCategoryWgt::resetControlLocation()
{
    if (!m_listView)
        return;
    m_listView->setGeometry(0, 0, width(), height());
    m_model.setItemSize(QSize(85, 40));
    m_listView->setGridSize(QSize(85, 40));
}

void QCategoryWgt::setStyleUi(const QFEListStyleUi& style)
{
    // The style goes to the present view, proxy and delegate only; Init() builds new ones, so it
    // has to be set again afterwards.
    m_style = style;
    m_delegate->setSelectedBackgroundColor(style.selectedBgColor);
    m_delegate->setSelectTextColor(style.selectedTextColor);
    m_listView->setFont(style.font);
    m_sortModel->setHoverBgColor(style.hoverBgColor, style.hoverTextColor);
    m_sortModel->setItemBgColor(style.itemBgColor, style.itemAltBgColor);
    m_sortModel->setItemTextColor(style.itemTextColor, style.itemAltTextColor);
    m_listView->setFont(style.font);
}

QFEBaseChunk* QCategoryWgt::chunkOfRow(int proxyRow) const
{
    const QModelIndex source = m_sortModel->mapToSource(m_sortModel->index(proxyRow, 0));
    // The void pointer is read back as IBaseChunk first, the type the rows are stored as; the
    // result is null for other kinds of chunk.
    return dynamic_cast<QFEBaseChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
}

bool QCategoryWgt::setListLocation(QString name)
{
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        QFEBaseChunk* chunk = chunkOfRow(row);
        if (chunk && chunk->Name() == name) {
            // Setting the current index does not fire clicked(), so the change is announced by
            // hand. The first match wins; with no match the selection stays as it is.
            m_listView->setCurrentIndex(m_sortModel->index(row, 0));
            emit emitCategoryChange(chunk);
            return true;
        }
    }
    return false;
}

void QCategoryWgt::OnSelectItem(QModelIndex index)
{
    if (!index.isValid())
        return;
    if (QFEBaseChunk* chunk = chunkOfRow(index.row()))
        emit emitCategoryChange(chunk);
}

#include "moc_QCategoryWgt.cpp"
