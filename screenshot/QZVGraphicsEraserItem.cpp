/*
 * Collects a freehand stroke and erases along it in one of two ways, chosen by the scene's
 * isEditPicture(). When that is true, the item hands its area to refrushBeforeItem() and paints at
 * most its selection outline; otherwise paint() clears the pixels under the path itself. The
 * gesture runs from updateStartPoint through updateMovePoint to updateEndPoint, and m_lastPoint
 * holds the last point added to m_path.
 */
#include "QZVGraphicsEraserItem.h"

#include "QZVScreenDrawScene.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

QZVGraphicsEraserItem::QZVGraphicsEraserItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    // CompositionMode_Clear in paint() must reach the real surface; in a cache it would clear only
    // the item's own pixmap.
    setCacheMode(QGraphicsItem::NoCache);
}

QZVGraphicsEraserItem::QZVGraphicsEraserItem(const QPainterPath& path, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
    , m_path(path)
{
    setCacheMode(QGraphicsItem::NoCache);
}

QZVGraphicsEraserItem::~QZVGraphicsEraserItem() = default;

void QZVGraphicsEraserItem::setPath(const QPainterPath& path)
{
    prepareGeometryChange();
    m_path = path;
    update();
}

void QZVGraphicsEraserItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.path = m_path.translated(pos());
}

void QZVGraphicsEraserItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setPath(info.path);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsEraserItem::getRealRect() const
{
    return m_path.controlPointRect().normalized();
}

QPainterPath QZVGraphicsEraserItem::shape() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen().widthF() + m_styleInfo.selectWidth);
    stroker.setCapStyle(pen().capStyle());
    stroker.setJoinStyle(pen().joinStyle());
    return stroker.createStroke(m_path);
}

QRectF QZVGraphicsEraserItem::boundingRect() const
{
    return shape().controlPointRect();
}

QVariant QZVGraphicsEraserItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Moving the stroke changes which parts of earlier drawings it covers, so over a picture those
    // need a refresh too.
    if (change == ItemPositionHasChanged) {
        QZVScreenDrawScene* s = drawScene();
        if (s && s->isEditPicture())
            s->refrushBeforeItem(this, mapToScene(boundingRect()).boundingRect());
    }
    return QZVBaseGraphicsItem::itemChange(change, value);
}

void QZVGraphicsEraserItem::updateStartPoint(const QPointF& point)
{
    m_startPoint = point;
    m_lastPoint = point;
    prepareGeometryChange();
    m_path.moveTo(point);
}

void QZVGraphicsEraserItem::updateMovePoint(const QPointF& point)
{
    m_curPoint = point;
    const QPointF d = point - m_lastPoint;
    const int w = pen().width();
    const int reach = 2 * w + 8;
    // With a pen width of 4, reach is 16: a step of (10, 10) has a squared length of 200, below
    // 256, and is dropped, while (12, 12) gives 288 and is added. A dropped point leaves
    // m_lastPoint alone, so slow movement adds up.
    if (reach * reach > d.x() * d.x() + d.y() * d.y())
        return;
    const QPointF mid = (point + m_lastPoint) / 2;
    prepareGeometryChange();
    m_path.lineTo(point);
    m_lastPoint = point;
    QZVScreenDrawScene* s = drawScene();
    if (!s)
        return;
    if (s->isEditPicture()) {
        s->refrushBeforeItem(this, mapToScene(boundingRect()).boundingRect());
    } else {
        // Only the box around the new segment is repainted: with reach 16, a step of (30, 0) gives
        // 46 by 16, centred on its middle.
        const qreal rw = std::fabs(d.x()) + reach;
        const qreal rh = std::fabs(d.y()) + reach;
        s->update(mapToScene(QRectF(mid.x() - rw / 2, mid.y() - rh / 2, rw, rh)).boundingRect());
    }
}

void QZVGraphicsEraserItem::updateEndPoint(const QPointF& point)
{
    prepareGeometryChange();
    // The release point is added without the distance test, so the stroke ends where the gesture
    // did.
    m_path.lineTo(point);
    m_lastPoint = point;
    if (QZVScreenDrawScene* s = drawScene()) {
        if (s->isEditPicture())
            s->refrushBeforeItem(this, mapToScene(boundingRect()).boundingRect());
    }
    itemCreateFinish();
}

void QZVGraphicsEraserItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QZVScreenDrawScene* s = drawScene();
    const bool overPicture = s && s->isEditPicture();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (isSelected()) {
        painter->save();
        painter->setPen(QPen(m_styleInfo.selectColor, m_styleInfo.selectWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(overPicture ? shape().simplified() : shape());
        painter->restore();
    }
    if (overPicture)
        return;
    painter->save();
    QPen p = pen();
    p.setColor(QColor(0, 0, 0, 1));
    painter->setPen(p);
    painter->setBrush(Qt::NoBrush);
    const QPainter::CompositionMode mode = painter->compositionMode();
    // Clear ignores the pen colour and makes the pixels transparent; the second drawPath, in the
    // restored mode, then lays the alpha 1 black over them.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->drawPath(m_path);
    painter->setCompositionMode(mode);
    painter->drawPath(m_path);
    painter->restore();
}
