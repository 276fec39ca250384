/*
 * Draws a round handle and turns mouse drags on it into position signals. A press stores how far
 * the pointer is from the handle's centre, each move places the handle within the scene's draw
 * rectangle and emits its new position, and the release reports the end. The point type decides
 * the cursor and whether a drag has any effect.
 */
#include "QZVGraphicsPointItem.h"

#include "QZVScreenDrawScene.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>

QZVGraphicsPointItem::QZVGraphicsPointItem(PointType type, QGraphicsItem* parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_pointType(type)
{
    switch (type) {
    case GrabPoint:
        setCursor(getCursor(QZVScreenDrawCursors::GrabCursor));
        setFlags(ItemIsMovable | ItemSendsGeometryChanges);
        break;
    case MovePoint:
        setCursor(getCursor(QZVScreenDrawCursors::MoveCursor));
        setFlags(ItemIsMovable | ItemSendsGeometryChanges);
        break;
    case DecoratePoint:
        setCursor(getCursor(QZVScreenDrawCursors::PointCursor));
        setFlags(ItemSendsGeometryChanges);
        break;
    default:
        break;
    }
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

QRectF QZVGraphicsPointItem::boundingRect() const
{
    const int w = m_size.width();
    const int h = m_size.height();
    // Centred on the origin, so pos() is the middle of the handle. The halves are whole numbers: a
    // width of 5 runs from -2 to 3.
    return QRectF(-(w / 2), -(h / 2), w, h);
}

void QZVGraphicsPointItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_pointType != GrabPoint && m_pointType != MovePoint && m_pointType != DecoratePoint)
        return;
    // With auto display on, the handle shows only while its parent, or the handle itself if it has
    // none, is selected.
    if (m_autoDisplay) {
        const QGraphicsItem* owner = parentItem() ? parentItem() : this;
        if (!owner->isSelected())
            return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const QRectF r = boundingRect();
    // The border is what the smaller inner ellipse leaves free: size 10 with border 2 gives an
    // inner ellipse 6 wide.
    painter->setBrush(m_color);
    painter->drawEllipse(r);
    const int b = m_style.borderWidth;
    painter->setBrush(m_style.innerColor);
    painter->drawEllipse(QRectF(r.x() + b, r.y() + b, r.width() - 2 * b, r.height() - 2 * b));
    painter->restore();
}

QCursor QZVGraphicsPointItem::getCursor(QZVScreenDrawCursors::CursorShape shape) const
{
    return QZVScreenDrawScene::cursorTable(scene()).getCursor(shape);
}

QZVSSItemPointSytleInfo QZVGraphicsPointItem::getStyleInfo()
{
    // setColor and setItemSize change only the separate members, so these are copied back before
    // the style goes out.
    m_style.outerColor = m_color;
    m_style.pointSize = m_size;
    return m_style;
}

void QZVGraphicsPointItem::setStyleInfo(const QZVSSItemPointSytleInfo& style)
{
    prepareGeometryChange();
    m_color = style.outerColor;
    m_size = style.pointSize;
    m_style = style;
    update();
}

void QZVGraphicsPointItem::setItemSize(const QSize& size)
{
    prepareGeometryChange();
    m_size = size;
}

int QZVGraphicsPointItem::getItemSize() const
{
    return qMax(m_size.width(), m_size.height());
}

// Degrees from the line centre-b to the line centre-a, in the range from 0 to below 360. With the
// centre at (0, 0), a = (10, 0) and b = (0, 10), below it on screen, the result is 90.
double QZVGraphicsPointItem::getMouseMoveAngle(const QPointF& a, const QPointF& b) const
{
    const QPointF c = mapToScene(boundingRect().center());
    return QLineF(c, b).angleTo(QLineF(c, a));
}

void QZVGraphicsPointItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    emit emitOperateStart();
    m_grabOffset = scenePos() - event->scenePos();
    qDebug() << "QZVGraphicsPointItem::mousePressEvent->" << event->pos();
    QAbstractGraphicsShapeItem::mousePressEvent(event);
}

void QZVGraphicsPointItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton || !scene())
        return;
    // The plain pointer step stands only where no limit applies: without a draw scene, a parent or
    // the movable flag.
    qreal dx = event->scenePos().x() - event->lastScenePos().x();
    qreal dy = event->scenePos().y() - event->lastScenePos().y();
    auto drawScene = qobject_cast<QZVScreenDrawScene*>(scene());
    if ((flags() & ItemIsMovable) && drawScene && parentItem()) {
        const QRectF r = drawScene->getDrawRect();
        const QPointF p = event->scenePos();
        // Adds up the offsets of the handle, its parent and its grandparent, to compare with the
        // draw rectangle in scene coordinates.
        QPointF o = pos() + parentItem()->pos();
        if (parentItem()->parentItem())
            o += parentItem()->parentItem()->pos();
        // Past the edge the handle lands exactly on it, axis by axis. Inside,
        // it sits where the pointer holds it, so that after the pointer was
        // outside it follows again instead of jumping by the whole way back.
        const QPointF held = p + m_grabOffset;
        // With the rectangle spanning 0 to 100 and the handle at 90, a pointer at 120 gives dx =
        // 10 and the handle stops at 100. A pointer at 50 with a grab offset of 3 gives 53 - 90 =
        // -37.
        if (r.left() > p.x())
            dx = r.left() - o.x();
        else if (p.x() > r.left() + r.width())
            dx = r.left() + r.width() - o.x();
        else
            dx = qBound(r.left(), held.x(), r.left() + r.width()) - o.x();
        if (r.top() > p.y())
            dy = r.top() - o.y();
        else if (p.y() > r.top() + r.height())
            dy = r.top() + r.height() - o.y();
        else
            dy = qBound(r.top(), held.y(), r.top() + r.height()) - o.y();
    }
    if (m_pointType != MovePoint)
        return;
    // The base handler is not called for moves, so Qt's own dragging does not add a second step.
    // The signal follows setPos and carries the position in the parent's coordinates.
    setPos(pos() + QPointF(dx, dy));
    emit emitPointChange(pos());
}

void QZVGraphicsPointItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    qDebug() << "QZVGraphicsPointItem::mouseReleaseEvent->" << event->pos();
    emit emitOperateFinished();
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
}

#include "moc_QZVGraphicsPointItem.cpp"
