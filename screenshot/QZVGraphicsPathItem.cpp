/*
 * Builds freehand strokes as paths: a pen stroke, and a marker that shares its gesture code.
 * updateStartPoint opens the path, updateMovePoint asks skipPoint() whether the step is long
 * enough before appendPoint() adds it, and updateEndPoint adds the last point and ends creation.
 * The marker brings its own thinning rule, pen ends and painting.
 */
#include "QZVGraphicsPathItem.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

QZVGraphicsPathItem::QZVGraphicsPathItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
}

QZVGraphicsPathItem::QZVGraphicsPathItem(const QPainterPath& path, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
    , m_path(path)
{
}

QZVGraphicsPathItem::~QZVGraphicsPathItem() = default;

void QZVGraphicsPathItem::setPath(const QPainterPath& path)
{
    // The bounds follow from m_path, so the scene has to hear of the change before the path is
    // replaced.
    prepareGeometryChange();
    m_path = path;
}

void QZVGraphicsPathItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.path = m_path.translated(pos());
}

void QZVGraphicsPathItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setPath(info.path);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsPathItem::getRealRect() const
{
    return m_path.controlPointRect().normalized();
}

QPainterPath QZVGraphicsPathItem::shape() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen().widthF() + m_styleInfo.selectWidth);
    stroker.setCapStyle(pen().capStyle());
    stroker.setJoinStyle(pen().joinStyle());
    return stroker.createStroke(m_path);
}

QRectF QZVGraphicsPathItem::boundingRect() const
{
    return shape().controlPointRect();
}

void QZVGraphicsPathItem::updateStartPoint(const QPointF& point)
{
    // skipPoint() and appendPoint() measure from m_lastPoint, so it must be set before the first
    // move.
    m_lastPoint = point;
    prepareGeometryChange();
    m_path.moveTo(point);
}

bool QZVGraphicsPathItem::skipPoint(const QPointF& d) const
{
    const int w = pen().width();
    // Comparing squares avoids a root: with w = 4, a step of (2, 3) gives 13, below 16, and is
    // skipped, while (3, 3) gives 18 and is kept.
    return w * w > d.x() * d.x() + d.y() * d.y();
}

void QZVGraphicsPathItem::updateMovePoint(const QPointF& point)
{
    m_curPoint = point;
    if (skipPoint(point - m_lastPoint))
        return;
    appendPoint(point);
}

void QZVGraphicsPathItem::appendPoint(const QPointF& p)
{
    const QPointF d = p - m_lastPoint;
    const QPointF mid = (p + m_lastPoint) / 2;
    const int w = pen().width();
    prepareGeometryChange();
    m_path.lineTo(p);
    m_lastPoint = p;
    // Repaints just the new segment with a margin of w + 4 on each side: w = 4 and a step of (10,
    // 0) give 26 by 16.
    const qreal rw = std::fabs(d.x()) + 2 * w + 8;
    const qreal rh = std::fabs(d.y()) + 2 * w + 8;
    update(QRectF(mid.x() - rw / 2, mid.y() - rh / 2, rw, rh));
}

void QZVGraphicsPathItem::updateEndPoint(const QPointF& point)
{
    prepareGeometryChange();
    // There is no distance test here, so the stroke reaches the release point even after skipped
    // moves.
    m_path.lineTo(point);
    m_lastPoint = point;
    update();
    itemCreateFinish();
}

void QZVGraphicsPathItem::paintSelection(QPainter* painter, bool simplified)
{
    painter->save();
    // simplified() merges overlapping parts, so a stroke that crosses itself is outlined without
    // the lines inside it.
    const QPainterPath outline = simplified ? shape().simplified() : shape();
    painter->setPen(QPen(m_styleInfo.selectColor, m_styleInfo.selectWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);
    painter->restore();
}

void QZVGraphicsPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (isSelected())
        paintSelection(painter, false);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_path);
}

namespace {
QPen markerPen(QPen pen)
{
    // The pen is a copy, so width and colour carry over. shape() reads cap and join as well, which
    // keeps the bounds in line with the flat ends.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

QZVGraphicsMarkerItem::QZVGraphicsMarkerItem(QGraphicsItem* parent)
    : QZVGraphicsPathItem(parent)
{
    setPen(markerPen(pen()));
}

QZVGraphicsMarkerItem::QZVGraphicsMarkerItem(const QPainterPath& path, QGraphicsItem* parent)
    : QZVGraphicsPathItem(path, parent)
{
    setPen(markerPen(pen()));
}

void QZVGraphicsMarkerItem::updateStartPoint(const QPointF& point)
{
    QZVGraphicsPathItem::updateStartPoint(point);
}

bool QZVGraphicsMarkerItem::skipPoint(const QPointF& d) const
{
    const int w = pen().width();
    // A step is skipped only if it is short in both directions: with w = 20 the limits are 24
    // across and 9 down, as 48 / 5 drops the fraction.
    return std::fabs(d.x()) < w + 4 && std::fabs(d.y()) < (2 * w + 8) / 5;
}

void QZVGraphicsMarkerItem::updateMovePoint(const QPointF& point)
{
    QZVGraphicsPathItem::updateMovePoint(point);
}

void QZVGraphicsMarkerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen p = pen();
    QColor c = p.color();
    // Only the copy turns translucent; pen() keeps its colour. The whole stroke goes out in one
    // drawPath call, so places where it crosses itself do not get darker.
    c.setAlpha(120);
    p.setColor(c);
    painter->setPen(p);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_path);
    if (isSelected())
        paintSelection(painter, true);
}
