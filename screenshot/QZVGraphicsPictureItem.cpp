/*
 * Draws the edited picture, masks what lies outside its crop rectangle and switches cropping on
 * and off. Painting lays down the image first and then, with the mask flag set, the mask around
 * the crop child. onClipPicture makes that child on its first call and keeps it, so the other
 * methods allow for a null pointer until then. The picture is cached in device coordinates, which
 * is why changes to the crop or the export state ask for a whole repaint.
 */
#include "QZVGraphicsPictureItem.h"

#include "QZVGraphicsPointItem.h"
#include "QZVScreenDrawScene.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Rounds half up after dividing, so 10 units become 5 at scale 2 and 3 at scale 4, where 2.5 goes
// up. The caller keeps zero out of scale.
int scaledToScreen(int units, double scale)
{
    return int(std::floor(units / scale + 0.5));
}
} // namespace

QZVGraphicsClipRectItem::QZVGraphicsClipRectItem(QGraphicsItem* parent)
    : QZVGraphicsRectItem(nullptr)
{
    setFlags(ItemIsMovable | ItemIsFocusable | ItemSendsGeometryChanges);
    // Joined to the picture only once whole: the base styles itself while
    // it is built, and in a scene that asks for its shape.
    setParentItem(parent);
}

void QZVGraphicsClipRectItem::setRectStyleInfo(const QZVSSItemStyleInfo& info)
{
    m_frameWidth = info.styleInfo.penWidth;
    m_frameColor = info.styleInfo.penColor;
    m_pointOuterColor = info.pointStyleInfo.outerColor;
    m_pointInnerColor = info.pointStyleInfo.innerColor;
    m_pointSize = info.pointStyleInfo.pointSize;
    m_pointBorderWidth = info.pointStyleInfo.borderWidth;
}

// Divides the stored sizes by the scale so that the view's zoom cancels out. With handle size 10
// and frame width 4, scale 2 gives h = 5, f = 2 and a border size of 5. The stored sizes stay
// untouched, so rounding does not add up over repeated calls.
void QZVGraphicsClipRectItem::OnViewScaleChange(double scale)
{
    if (scale <= 0)
        return;
    const int h = scaledToScreen(m_pointSize.width(), scale);
    const int f = scaledToScreen(m_frameWidth, scale);
    prepareGeometryChange();
    m_borderSize = qMax(h, f);
    setPen(QPen(m_frameColor, f));
    QZVSSItemPointSytleInfo style;
    style.outerColor = m_pointOuterColor;
    style.innerColor = m_pointInnerColor;
    style.pointSize = QSize(h, h);
    style.borderWidth = scaledToScreen(m_pointBorderWidth, scale);
    for (QZVGraphicsPointItem* point : qAsConst(m_points)) {
        point->setStyleInfo(style);
        // With auto display off the handles paint even while the crop rectangle is not selected.
        point->setAutoDisplay(false);
        point->update();
    }
    update();
}

void QZVGraphicsClipRectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_rect);
}

QZVGraphicsPictureItem::QZVGraphicsPictureItem(const QRect& rect, const QImage& image, QGraphicsItem* parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_rect(rect)
    , m_image(image)
{
    setFlags(ItemIsMovable);
    setCacheMode(DeviceCoordinateCache);
}

QZVGraphicsPictureItem::~QZVGraphicsPictureItem() = default;

void QZVGraphicsPictureItem::setImage(const QImage& image)
{
    m_image = image;
    update();
}

QRectF QZVGraphicsPictureItem::boundingRect() const
{
    return QRectF(m_rect);
}

QPainterPath QZVGraphicsPictureItem::shape() const
{
    QPainterPath path;
    QRectF r(m_rect);
    if (m_clipItem) {
        // A border size of 10 grows the hit area by 6 units on each side.
        const int grow = m_clipItem->getBorderSize() / 2 + 1;
        r.adjust(-grow, -grow, grow, grow);
    }
    path.addRect(r);
    return path;
}

void QZVGraphicsPictureItem::setIsSaving(bool on)
{
    m_saving = on;
    // The white backing must not reach an export through a cached picture.
    QZVScreenDrawScene::repaintWhole(this);
}

QRectF QZVGraphicsPictureItem::getPictureRect() const
{
    if ((m_clipping || m_showMask) && m_clipItem)
        return m_clipItem->mapRectToScene(m_clipItem->rect());
    return mapRectToScene(QRectF(m_rect));
}

void QZVGraphicsPictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_image.isNull()) {
        // Transparent parts look white on screen but stay transparent in an export.
        if (!m_saving)
            painter->fillRect(m_rect, Qt::white);
        painter->drawImage(m_rect, m_image);
    }
    if (m_showMask) {
        painter->save();
        QPainterPath path;
        // Odd-even filling leaves out what two rectangles both cover, so the crop's interior stays
        // clear. Without a crop item the picture's own rectangle is added twice and nothing is
        // tinted.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(m_rect));
        if (m_clipItem)
            path.addRect(m_clipItem->rect().translated(m_clipItem->pos()));
        else
            path.addRect(QRectF(m_rect));
        painter->setPen(Qt::NoPen);
        painter->fillPath(path, m_maskColor);
        painter->restore();
    }
}

void QZVGraphicsPictureItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_moved = false;
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QZVGraphicsPictureItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Runs for the first move after a press only; a click without movement never gets here.
    if (!m_moved) {
        cleanAllSelected();
        m_moved = true;
    }
    QAbstractGraphicsShapeItem::mouseMoveEvent(event);
}

void QZVGraphicsPictureItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
    m_moved = false;
}

void QZVGraphicsPictureItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QAbstractGraphicsShapeItem::mouseDoubleClickEvent(event);
    emit emitDoubleClick();
}

void QZVGraphicsPictureItem::cleanAllSelected()
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        child->setSelected(false);
        if (child->type() == QZVItemKind::Text)
            child->clearFocus();
    }
}

void QZVGraphicsPictureItem::setDrawItemEnbale(bool enable)
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        // Goes by the numeric order of the kinds: children numbered above LastAnnotation keep
        // their state.
        if (child->type() <= QZVItemKind::LastAnnotation)
            child->setEnabled(enable);
    }
}

void QZVGraphicsPictureItem::onClipPicture(bool clip)
{
    m_clipping = clip;
    if (!m_clipItem) {
        prepareGeometryChange();
        m_clipItem = new QZVGraphicsClipRectItem(this);
        m_clipItem->setRect(boundingRect());
        m_clipItem->setZValue(1);
        auto drawScene = qobject_cast<QZVScreenDrawScene*>(scene());
        if (drawScene && drawScene->getDrawManager())
            m_clipItem->setRectStyleInfo(drawScene->getDrawManager()->cropPictureRectInfo());
        // Has to follow setRectStyleInfo, whose raw sizes it converts for the current scale.
        // Without a draw scene the scale counts as 1.
        m_clipItem->OnViewScaleChange(drawScene ? drawScene->getViewScale() : 1.0);
        connect(m_clipItem, &QZVBaseGraphicsItem::emitRectChange, this, &QZVGraphicsPictureItem::OnClipRectChange);
    }
    setDrawItemEnbale(!clip);
    m_clipItem->setVisible(clip);
    m_clipItem->setPointsVisible(clip);
    // Starting a crop counts as a change at once. Ending one withdraws it only with the mask off
    // and at most ten items in the scene, child items included.
    if (clip) {
        emit emitHasChanged(true);
    } else if (!m_showMask && scene() && scene()->items().size() <= 10) {
        emit emitHasChanged(false);
    }
    QZVScreenDrawScene::repaintWhole(this);
}

void QZVGraphicsPictureItem::OnItemCountChange(int count)
{
    // A visible crop has already been reported as a change, which an item count of 0 must not take
    // back.
    if (m_clipItem && m_clipItem->isVisible())
        return;
    emit emitHasChanged(count > 0 || m_showMask);
}

void QZVGraphicsPictureItem::OnClipRectChange()
{
    // The hole in the mask is painted by the picture, not by the crop item, so the picture has to
    // be drawn anew.
    QZVScreenDrawScene::repaintWhole(this);
}

void QZVGraphicsPictureItem::onViewScaleChange(double scale)
{
    if (m_clipItem)
        m_clipItem->OnViewScaleChange(scale);
}

#include "moc_QZVGraphicsPictureItem.cpp"
