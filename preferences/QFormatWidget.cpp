/*
 * Shows the format tiles of one category as a grid and signals the chunk behind a clicked tile.
 * parentNodeChange collects chunks of a tree node into m_tiles, which the source model receives as
 * a pointer; the proxy then filters and sorts those rows, and the delegate paints them. Proxy and
 * delegate reach a chunk through ChunkRole, while the widget maps a proxy index back to the source
 * and reads its internal pointer. SetCurrentFormat has to come before parentNodeChange for the
 * matching tile to be preselected, since storing the format alone moves nothing in the list.
 */
#include "QFormatWidget.h"

#include "MediaFormatRecords.h"
#include "QInitCtrlStyle.h"
#include "QProjectConfig.h"
#include "QZVFormatManager.h"
#include "QZVListView.h"
#include "QZVScrollBar.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

using namespace MEDIA_FORMAT;

namespace {

// Flag that parentNodeChange writes on each chunk it turns into a tile; drawImage reads it and,
// when it is true, takes the icon from the parent chunk.
const char* const kTileDeviceKey = "Device";
const int kTileWidth = 147;
const int kTileHeight = 46;

// Null when the variant holds no QFEBaseChunk, so each caller tests the result before using it.
QFEBaseChunk* tileChunk(const QVariant& value)
{
    return dynamic_cast<QFEBaseChunk*>(zvChunkFromVariant(value));
}

} // namespace

// ---------------------------------------------------------------------------

QFormatModelEx::QFormatModelEx(QObject* parent)
    : QBaseDetailsModel(parent)
{
}

int QFormatModelEx::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant QFormatModelEx::data(const QModelIndex& index, int role) const
{
    auto* chunk = dynamic_cast<QFEBaseChunk*>(chunkAt(index));
    // An invalid index, or a row whose chunk is not a QFEBaseChunk, is left to the base model.
    if (!index.isValid() || !chunk)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return chunk->Name();
    // Icon() is a file name, which the delegate appends to the icon folder, so this role carries
    // text and not a QIcon.
    case Qt::DecorationRole:
        return chunk->Icon();
    // An empty variant is returned here instead of asking the base model, so no tooltip and no
    // check box come from this row.
    case Qt::ToolTipRole:
    case Qt::CheckStateRole:
        return QVariant();
    case Qt::SizeHintRole:
        return itemSize();
    case Qt::UserRole:
        return QString::fromStdString(chunk->getItemMakeImage());
    default:
        return QBaseDetailsModel::data(index, role);
    }
}

// ---------------------------------------------------------------------------

QFormatSortModelEx::QFormatSortModelEx(QObject* parent)
    : QFEBaseSortModel(parent)
{
}

void QFormatSortModelEx::setCategories(QString categories)
{
    // An equal text returns early, because a model reset makes attached views drop their current
    // index and selection.
    if (categories == m_categories)
        return;
    beginResetModel();
    m_categories = categories;
    endResetModel();
}

bool QFormatSortModelEx::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    QAbstractItemModel* src = sourceModel();
    const QModelIndex idx = src ? src->index(sourceRow, 0, sourceParent) : QModelIndex();
    // The row's chunk is fetched from the source model, as sourceRow counts source rows and not
    // proxy rows.
    QFEBaseChunk* chunk = idx.isValid() ? tileChunk(src->data(idx, ChunkRole)) : nullptr;
    // The name tested is that of the parent group, not of the tile. A chunk without a parent
    // passes on to the base filter.
    if (chunk && chunk->parentNode() && chunk->parentNode()->Name() == QLatin1String("Same as source"))
        return false;
    return QFEBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
}

// The group's sort id outweighs the tile's own: a tile with own id 9 in group 1 comes before a
// tile with own id 1 in group 2. The own ids decide only inside groups of equal id. If either side
// lacks a chunk or a parent, the base class compares the pair.
bool QFormatSortModelEx::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (left.isValid() && right.isValid()) {
        QFEBaseChunk* a = tileChunk(left.data(ChunkRole));
        QFEBaseChunk* b = tileChunk(right.data(ChunkRole));
        if (a && b && a->parentNode() && b->parentNode()) {
            const int pa = a->parentNode()->sortId();
            const int pb = b->parentNode()->sortId();
            if (pa != pb)
                return pa < pb;
            return a->sortId() < b->sortId();
        }
    }
    return QFEBaseSortModel::lessThan(left, right);
}

// ---------------------------------------------------------------------------

QFormatDelegateEx::QFormatDelegateEx(QObject* parent)
    : QBaseIconListDelegate(parent)
{
}

// Paints the background and the icon of a tile; the name is left to drawItemText. The painter
// state is saved and restored, so render hints do not leak into the next tile.
void QFormatDelegateEx::drawImage(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    QFEBaseChunk* chunk = tileChunk(index.data(ChunkRole));
    if (!chunk)
        return;
    const QRect& r = option.rect;
    painter->save();
    // Fills the whole rectangle first, so the corners outside the rounded face show the same black
    // as the list's style sheet.
    painter->fillRect(r, QColor(0, 0, 0));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath face;
    face.addRoundedRect(QRectF(r), 4, 4, Qt::AbsoluteSize);
    bool invert = false;
    if (option.state & QStyle::State_Selected) {
        painter->fillPath(face, getSelectedBgColor());
    } else {
        painter->fillPath(face, index.data(Qt::BackgroundRole).value<QBrush>().color());
        // Inversion lets one picture file serve both the white selected face and the dark normal
        // one.
        invert = index.row() != hoverRow();
    }
    // Encoder tiles of the Device category show their group's icon; the flag was set in
    // parentNodeChange.
    QFEBaseChunk* iconChunk = chunk;
    if (chunk->getBoolValue(kTileDeviceKey) && chunk->parentNode())
        iconChunk = chunk->parentNode();
    const QString path =
        QZVProjectPath::getResourcePath() + QStringLiteral("/image/Format/icon/") + iconChunk->Icon();
    QImage image;
    // An empty icon name leaves only the folder, which is no picture.
    if (!iconChunk->Icon().isEmpty())
        image.load(path);
    if (!image.isNull()) {
        if (invert) {
            // Straight 32-bit ARGB lets InvertRgb flip the colours and leave alpha alone, so
            // transparent parts of the icon stay transparent.
            image = image.convertToFormat(QImage::Format_ARGB32);
            image.invertPixels(QImage::InvertRgb);
        }
        // Pictures are drawn at half their pixel size. width() still reports raw pixels after the
        // ratio is set, hence the divisions below. With a left margin of 40 and a 36 by 36 file, x
        // is (40 - 18) / 2 = 11 from the tile's edge, and y in a tile 46 high is (46 - 18) / 2 =
        // 14.
        image.setDevicePixelRatio(2);
        const int left = drawTextMargins().left();
        const int x = r.x() + (left - image.width() / 2) / 2;
        const int y = r.y() + (r.height() - image.height() / 2) / 2;
        painter->drawImage(QRect(x, y, image.width() / 2, image.height() / 2), image, image.rect());
    }
    painter->restore();
}

void QFormatDelegateEx::drawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (!painter || !index.isValid() || !index.model())
        return;
    painter->save();
    const QColor pen = (option.state & QStyle::State_Selected)
                           ? getSelectTextColor()
                           : index.data(Qt::ForegroundRole).value<QBrush>().color();
    painter->setPen(pen);
    painter->setFont(getFont());
    // The left text margin is the width of the icon column, so the name starts where that column
    // ends: a tile 147 wide leaves 107 pixels for it. The alignment is fixed in this call and does
    // not follow the delegate's setAlignment.
    const int left = drawTextMargins().left();
    const QRect r = option.rect;
    painter->drawText(QRect(r.x() + left, r.y(), r.width() - left, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void QFormatDelegateEx::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // Unselected tiles get no control at all; for the selected one the base class draws it.
    if (option.state & QStyle::State_Selected)
        QBaseIconListDelegate::drawControl(painter, option, index);
}

// ---------------------------------------------------------------------------

QFormatWidget::QFormatWidget(QWidget* parent)
    : QBaseFormatView(parent)
    , m_tiles(new std::vector<IBaseChunk*>())
{
    // m_tiles is allocated in the initializer list because Init passes its pointer to the source
    // model.
    Init();
    setBackgrounColor(Qt::transparent);
}

QFormatWidget::~QFormatWidget()
{
    // The view takes its delegate and scroll bar along; the models go after it.
    delete m_listView;
    m_listView = nullptr;
    delete m_sourceModel;
    m_sourceModel = nullptr;
    // The source model was given this vector by pointer, so the vector is freed after it. The
    // chunks inside are borrowed and are not deleted.
    delete m_tiles;
}

void QFormatWidget::InitSourceModel()
{
    auto* model = new QFormatModelEx(this);
    model->setItemSize(QSize(kTileWidth, kTileHeight));
    model->setDatas(m_tiles);
    m_sourceModel = model;
}

// Builds the chain from the back: source model, proxy, view, delegate. Each step uses the one
// before it, so the order is fixed.
void QFormatWidget::Init()
{
    InitSourceModel();

    auto* proxy = new QFormatSortModelEx(this);
    proxy->setItemBgColor(QColor(51, 51, 51), QColor(51, 51, 51));
    proxy->setItemTextColor(QColor(153, 153, 153), QColor(153, 153, 153));
    proxy->setHoverBgColor(QColor(255, 255, 255), QColor(24, 24, 24));
    proxy->setSourceModel(m_sourceModel);
    // With dynamic sorting on, the single sort call below is enough: tiles set later are put in
    // order through lessThan without another call.
    proxy->setDynamicSortFilter(true);
    proxy->setFilterKeyColumn(-1);
    proxy->sort(0, Qt::AscendingOrder);
    m_sortModel = proxy;

    m_scrollBar = new QZVScrollBar(Qt::Vertical, nullptr);
    QInitCtrlStyle::InitZvScrollBar1(static_cast<QWidget*>(m_scrollBar));

    m_listView = new QZVListView(this);
    m_listView->setStyleSheet(
        QStringLiteral("QListView{background:%1;}QScrollBar:vertical {width:10px;}").arg(QColor(0, 0, 0).name()));
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setSpacing(8);
    m_listView->setAttribute(Qt::WA_MacShowFocusRect, false);

    // The scroll bar was created without a parent; the view takes ownership of it here.
    m_listView->setVerticalScrollBar(m_scrollBar);
    m_listView->setSourceModel(m_sourceModel);
    // The view works on the proxy, so its current and clicked indexes are proxy indexes and must
    // go through mapToSource before a chunk is read from them.
    m_listView->setModel(m_sortModel);
    m_listView->setSortModel(m_sortModel);

    // Needs m_listView, which becomes the delegate's parent and lends its font.
    InitOptionDelegate();
    m_listView->setItemDelegate(m_tileDelegate);
    m_listView->setStyleDelegate(m_tileDelegate);

    connect(m_listView, &QAbstractItemView::clicked, this, &QFormatWidget::OnClickListItem);
}

void QFormatWidget::InitOptionDelegate()
{
    m_tileDelegate = new QFormatDelegateEx(m_listView);
    QFont font = m_listView->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    m_tileDelegate->setFont(font);
    m_tileDelegate->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The 40 pixels on the left reserve the icon column that drawImage and drawItemText both
    // measure from.
    m_tileDelegate->setDrawTextMargins(40, 0, 0, 0);
    applyImageMargins();
    m_tileDelegate->setSelectedBackgroundColor(QColor(255, 255, 255));
    m_tileDelegate->setSelectTextColor(QColor(24, 24, 24));
}

// Centres the icon in the 40 pixel column and over the tile height. An 18 by 18 icon gives left
// (40 - 18) / 2 = 11, top (46 - 18) / 2 = 14 and right 147 - 18 - 11 = 118. An icon wider than 41
// or higher than 47 would make a margin negative.
void QFormatWidget::applyImageMargins()
{
    if (!m_tileDelegate)
        return;
    const int left = (40 - m_iconWidth) / 2;
    const int top = (kTileHeight - m_iconHeight) / 2;
    m_tileDelegate->setImageMargins(left, top, kTileWidth - m_iconWidth - left, top);
}

void QFormatWidget::SetIconSize(int width, int height)
{
    m_iconWidth = width;
    m_iconHeight = height;
    applyImageMargins();
}

QString QFormatWidget::GetCurrentNodeName()
{
    if (!m_listView || !m_sortModel)
        return QString();
    const QModelIndex current = m_listView->currentIndex();
    if (!current.isValid())
        return QString();
    const QModelIndex source = m_sortModel->mapToSource(current);
    // A void pointer cannot be cast dynamically, so it first becomes IBaseChunk, the element type
    // of m_tiles.
    auto* chunk = dynamic_cast<QFEBaseChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
    return chunk ? chunk->Name() : QString();
}

// Walks two levels of the format tree and returns the first category that has a child named like
// the format's mediaType. With no source chunk, manager, root or match the answer is "Video".
QString QFormatWidget::GetCategoryOfCustomFormat(QFEFormatChunk* format)
{
    const QString fallback = QStringLiteral("Video");
    if (!format || !m_formatManager || !format->sourceChunk())
        return fallback;
    QFEBaseChunk* root = m_formatManager->getRootNode();
    if (!root)
        return fallback;
    for (int c = 0; c < root->GetChildCount(); ++c) {
        QFEBaseChunk* category = root->GetChildByIndex(c);
        if (!category)
            continue;
        for (int m = 0; m < category->GetChildCount(); ++m) {
            QFEBaseChunk* child = category->GetChildByIndex(m);
            if (child && child->Name() == format->mediaType)
                return category->Name();
        }
    }
    return fallback;
}

// Refills m_tiles for the given node, then selects the tile of the current format. The vector
// sends no signal when it changes, so setDatas follows each refill even though the pointer stays
// the same.
void QFormatWidget::parentNodeChange(QFEBaseChunk* chunk)
{
    if (!m_sourceModel)
        return;
    if (!chunk) {
        m_parentNode = nullptr;
        m_tiles->clear();
        m_sourceModel->setDatas(nullptr);
        return;
    }
    // Custom fills the tiles but returns early: m_parentNode keeps its former value and no tile is
    // preselected.
    if (chunk->Name() == QLatin1String("Custom")) {
        m_tiles->clear();
        for (int i = 0; i < chunk->GetChildCount(); ++i) {
            QFEBaseChunk* child = chunk->GetChildByIndex(i);
            // Children that are hidden or have no children of their own get no tile.
            if (!child || child->GetChildCount() < 1 || !child->getShow())
                continue;
            child->setBoolValue(kTileDeviceKey, false);
            m_tiles->push_back(child);
        }
        m_sourceModel->setDatas(m_tiles);
        return;
    }
    m_parentNode = chunk;
    m_tiles->clear();
    // Device goes one level deeper: the tiles are the encoders inside each group, not the groups.
    // Hidden, lossless and source-file encoders are left out.
    if (chunk->Name() == QLatin1String("Device")) {
        for (int g = 0; g < chunk->GetChildCount(); ++g) {
            QFEBaseChunk* group = chunk->GetChildByIndex(g);
            if (!group)
                continue;
            for (int e = 0; e < group->GetChildCount(); ++e) {
                auto* encoder = dynamic_cast<MediaEncoderChunk*>(group->GetChildByIndex(e));
                if (!encoder || !encoder->getShow() || encoder->lossless || encoder->sourceFile)
                    continue;
                encoder->setBoolValue(kTileDeviceKey, true);
                m_tiles->push_back(encoder);
            }
        }
    } else {
        for (int i = 0; i < chunk->GetChildCount(); ++i) {
            QFEBaseChunk* child = chunk->GetChildByIndex(i);
            if (!child || child->GetChildCount() < 1 || !child->getShow())
                continue;
            auto* mediaType = dynamic_cast<QMediaTypeChunk*>(child);
            // Only a media type marked sourceFile is dropped here; a child of another chunk type
            // is kept.
            if (mediaType && mediaType->sourceFile)
                continue;
            child->setBoolValue(kTileDeviceKey, false);
            m_tiles->push_back(child);
        }
    }
    m_sourceModel->setDatas(m_tiles);

    if (!m_currentFormat)
        return;
    // Finds the name of the tile to select. Device tiles carry encoder names and the others media
    // type names, so a Custom format is first traced to the category it came from.
    QString name;
    if (m_currentFormat->categorie != QLatin1String("Custom")) {
        name = m_currentFormat->categorie == QLatin1String("Device") ? m_currentFormat->encoder
                                                                      : m_currentFormat->mediaType;
    } else if (GetCategoryOfCustomFormat(m_currentFormat) != QLatin1String("Device")) {
        name = m_currentFormat->mediaType;
    } else {
        // Cuts the encoder text at its last space: "Phone A H264" gives "Phone A". A text without
        // a space gives "MP4".
        const int space = m_currentFormat->encoder.lastIndexOf(QLatin1Char(' '));
        name = space < 0 ? QStringLiteral("MP4") : m_currentFormat->encoder.left(space);
    }
    // Searches the proxy's rows, because setCurrentIndex needs a proxy index. Selecting this way
    // does not emit clicked, so emitCurNodeChange is not sent from here.
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        const QModelIndex source = m_sortModel->mapToSource(index);
        auto* tile = dynamic_cast<QFEBaseChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
        if (tile && tile->Name() == name) {
            m_listView->setCurrentIndex(index);
            return;
        }
    }
}

void QFormatWidget::OnClickListItem(QModelIndex index)
{
    // The index comes from the view and belongs to the proxy, hence the mapping; a row without a
    // QFEBaseChunk emits nothing.
    if (!m_sortModel || !index.isValid())
        return;
    const QModelIndex source = m_sortModel->mapToSource(index);
    auto* chunk = dynamic_cast<QFEBaseChunk*>(static_cast<IBaseChunk*>(source.internalPointer()));
    if (chunk)
        emit emitCurNodeChange(chunk);
}

void QFormatWidget::resetControlLocation()
{
    if (m_listView)
        m_listView->setGeometry(0, 0, width(), height());
}

void QFormatWidget::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    QBaseDrawWidget::paintEvent(e);
}

#include "moc_QFormatWidget.cpp"
