/*
 * Draws an ellipse from one rectangle, m_rect, which the drawing gesture, the resize handles and
 * restored records all change. updateStartPoint fixes a corner, updateMovePoint spans the
 * rectangle from it, and updateEndPoint places the handles and ends creation. Outline, bounds and
 * painting work on a normalized copy, while m_rect itself keeps the sign of its width and height.
 */
#include "QZVGraphicsEllipseItem.h"

#include "QZVGraphicsPointItem.h"

#include <QPainter>
#include <QPainterPathStroker>

QZVGraphicsEllipseItem::QZVGraphicsEllipseItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    Init();
}

QZVGraphicsEllipseItem::QZVGraphicsEllipseItem(const QRectF& rect, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    Init();
    setRect(rect);
}

void QZVGraphicsEllipseItem::Init()
{
    createRectHandles();
    for (QZVGraphicsPointItem* point : qAsConst(m_points))
        connect(point, &QZVGraphicsPointItem::emitPointChange, this, &QZVGraphicsEllipseItem::OnPointChange);
}

void QZVGraphicsEllipseItem::setRect(const QRectF& rect)
{
    // boundingRect() is worked out from m_rect, so the scene must be told before the rectangle
    // changes or its index goes stale.
    prepareGeometryChange();
    m_rect = rect;
    placeRectHandles(rect);
    refreshPointCursor(adjustRectF(rect));
}

QRectF QZVGraphicsEllipseItem::getRealRect() const
{
    return adjustRectF(m_rect);
}

void QZVGraphicsEllipseItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.rect = m_rect.translated(pos());
}

void QZVGraphicsEllipseItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setRect(info.rect);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsEllipseItem::boundingRect() const
{
    return shape().controlPointRect();
}

QPainterPath QZVGraphicsEllipseItem::shape() const
{
    const QRectF n = adjustRectF(m_rect);
    QPainterPathStroker stroker;
    stroker.setCapStyle(pen().capStyle());
    stroker.setJoinStyle(pen().joinStyle());
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    if (isSelected()) {
        QPainterPath frame;
        frame.addRect(n);
        // The frame can be grabbed over a band at least 10 wide: with the default selectWidth of 2
        // it still reaches 5 to each side.
        stroker.setWidth(qMax(m_styleInfo.selectWidth, 10));
        result.addPath(stroker.createStroke(frame));
    }
    QPainterPath ellipse;
    ellipse.addEllipse(n);
    stroker.setWidth(pen().widthF() + 3);
    result.addPath(stroker.createStroke(ellipse));
    return result;
}

void QZVGraphicsEllipseItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    const QRectF n = adjustRectF(m_rect);
    painter->drawEllipse(n);
    if (isSelected()) {
        painter->setPen(QPen(m_styleInfo.selectColor, m_styleInfo.selectWidth));
        painter->drawRect(n);
    }
}

void QZVGraphicsEllipseItem::updateStartPoint(const QPointF& point)
{
    m_startPoint = point;
}

void QZVGraphicsEllipseItem::updateMovePoint(const QPointF& point)
{
    prepareGeometryChange();
    // From start (100, 100) to point (60, 130) the size is -40 by 30; getRealRect() turns that
    // into a 40 by 30 rectangle at (60, 100).
    m_rect = QRectF(m_startPoint, QSizeF(point.x() - m_startPoint.x(), point.y() - m_startPoint.y()));
    update();
}

void QZVGraphicsEllipseItem::updateEndPoint(const QPointF&)
{
    setRect(m_rect);
    itemCreateFinish();
}

void QZVGraphicsEllipseItem::OnPointChange(QPointF pt)
{
    QObject* handle = sender();
    // sender() is null when this is called directly and not through a signal; then no handle is
    // known and nothing moves.
    if (!handle)
        return;
    setRect(rectMovedByHandle(m_rect, handle, pt));
    update();
}

#include "moc_QZVGraphicsEllipseItem.cpp"
