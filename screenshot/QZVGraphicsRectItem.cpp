/*
 * Keeps a rectangle, its outline and its handles in step. While it is being drawn the start point
 * is stored, each move recalculates the rectangle from it, and the end point places the handles.
 * Later a dragged handle comes in through OnPointChange, which sets the new rectangle and signals
 * the change.
 */
#include "QZVGraphicsRectItem.h"

#include "QZVGraphicsPointItem.h"

#include <QPainter>
#include <QPainterPathStroker>

QZVGraphicsRectItem::QZVGraphicsRectItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    Init();
}

QZVGraphicsRectItem::QZVGraphicsRectItem(const QRectF& rect, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    Init();
    setRect(rect);
}

// Must run before the first setRect, which places the handles made here.
void QZVGraphicsRectItem::Init()
{
    createRectHandles();
    for (QZVGraphicsPointItem* point : qAsConst(m_points))
        connect(point, &QZVGraphicsPointItem::emitPointChange, this, &QZVGraphicsRectItem::OnPointChange);
}

// prepareGeometryChange comes before the assignment because boundingRect is derived from m_rect.
// The handles follow the rectangle as drawn, the cursors its adjusted form.
void QZVGraphicsRectItem::setRect(QRectF rect)
{
    prepareGeometryChange();
    m_rect = rect;
    placeRectHandles(rect);
    refreshPointCursor(adjustRectF(rect));
}

QRectF QZVGraphicsRectItem::getRealRect() const
{
    return adjustRectF(m_rect);
}

void QZVGraphicsRectItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.rect = m_rect.translated(pos());
}

void QZVGraphicsRectItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setRect(info.rect);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsRectItem::boundingRect() const
{
    return shape().controlPointRect();
}

QPainterPath QZVGraphicsRectItem::shape() const
{
    QPainterPath path;
    path.addRect(m_rect);
    QPainterPathStroker stroker;
    // Only the outline can be hit, not the inside. A pen width of 4 gives a band 7 wide, 3.5 to
    // each side of the line.
    stroker.setWidth(pen().widthF() + 3);
    stroker.setJoinStyle(pen().joinStyle());
    stroker.setCapStyle(pen().capStyle());
    return stroker.createStroke(path);
}

void QZVGraphicsRectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->drawRects(&m_rect, 1);
}

void QZVGraphicsRectItem::updateStartPoint(const QPointF& point)
{
    m_startPoint = point;
}

void QZVGraphicsRectItem::updateMovePoint(const QPointF& point)
{
    prepareGeometryChange();
    // A drag from (50, 50) to (20, 80) stores width -30 and height 30. The handles stay behind
    // until updateEndPoint calls setRect.
    m_rect = QRectF(m_startPoint, QSizeF(point.x() - m_startPoint.x(), point.y() - m_startPoint.y()));
    update();
}

void QZVGraphicsRectItem::updateEndPoint(const QPointF&)
{
    setRect(m_rect);
    itemCreateFinish();
}

void QZVGraphicsRectItem::OnPointChange(QPointF point)
{
    // The sender tells which handle moved, so a direct call outside a signal changes nothing.
    QObject* handle = sender();
    if (!handle)
        return;
    setRect(rectMovedByHandle(m_rect, handle, point));
    update();
    emit emitRectChange();
}

#include "moc_QZVGraphicsRectItem.cpp"
