/*
 * Implements the plain line and the arrow built on it. m_line holds the geometry; loading a line,
 * dragging out a new one and pulling a handle all change it and then call lineChanged(), which
 * repaints and, for the arrow, first rebuilds the filled outline. The handles' start, change and
 * finish signals lead to updateOldItemInfo, OnPointChange and itemGeometryChanged. Callers of
 * lineChanged() announce the geometry change beforehand, because neither version does so itself.
 */
#include "QZVGraphicsLineItem.h"
#include "QZVGraphicsArrowLineItem.h"

#include "QZVGraphicsPointItem.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

QZVGraphicsLineItem::QZVGraphicsLineItem(QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
{
    Init();
}

QZVGraphicsLineItem::QZVGraphicsLineItem(const QLineF& line, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
    , m_line(line)
{
    Init();
}

void QZVGraphicsLineItem::Init()
{
    m_startPointItem = new QZVGraphicsPointItem(QZVGraphicsPointItem::MovePoint, this);
    m_endPointItem = new QZVGraphicsPointItem(QZVGraphicsPointItem::MovePoint, this);
    m_points << m_startPointItem << m_endPointItem;
    // The constructors set m_line before calling Init(), so the handles start on its ends; a
    // default line puts both at (0, 0).
    m_startPointItem->setPos(m_line.p1());
    m_endPointItem->setPos(m_line.p2());
    for (QZVGraphicsPointItem* point : qAsConst(m_points)) {
        connect(point, &QZVGraphicsPointItem::emitOperateStart, this, &QZVGraphicsLineItem::updateOldItemInfo);
        connect(point, &QZVGraphicsPointItem::emitPointChange, this, &QZVGraphicsLineItem::OnPointChange);
        connect(point, &QZVGraphicsPointItem::emitOperateFinished, this, &QZVGraphicsLineItem::itemGeometryChanged);
    }
    setPointsVisible(false);
}

void QZVGraphicsLineItem::setLine(const QLineF& line)
{
    prepareGeometryChange();
    m_line = line;
    m_startPointItem->setPos(line.p1());
    m_endPointItem->setPos(line.p2());
    lineChanged();
}

QRectF QZVGraphicsLineItem::getRealRect() const
{
    return QRectF(m_line.p1(), m_line.p2()).normalized();
}

void QZVGraphicsLineItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    // Adding pos() puts the record in parent coordinates, whatever offset the item has been moved
    // by.
    info.line = m_line.translated(pos());
}

void QZVGraphicsLineItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setLine(info.line);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsLineItem::boundingRect() const
{
    return shape().controlPointRect();
}

QPainterPath QZVGraphicsLineItem::shape() const
{
    QPainterPath segment;
    segment.moveTo(m_line.p1());
    segment.lineTo(m_line.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(pen().widthF() + 2);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath result = stroker.createStroke(segment);
    result.setFillRule(Qt::WindingFill);
    // Thin lines can still be taken by their ends while selected.
    if (isSelected() && pen().width() <= 9) {
        // With a pen of 4 the stroke reaches 3 from the line and the circles 5; at a pen of 9 the
        // stroke reaches 5.5 and already takes them in.
        result.addEllipse(m_startPointItem->pos(), 5, 5);
        result.addEllipse(m_endPointItem->pos(), 5, 5);
    }
    return result;
}

void QZVGraphicsLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen p = pen();
    p.setCapStyle(Qt::RoundCap);
    painter->setPen(p);
    painter->drawLine(m_line);
}

void QZVGraphicsLineItem::updateStartPoint(const QPointF& point)
{
    m_startPoint = point;
}

void QZVGraphicsLineItem::updateMovePoint(const QPointF& point)
{
    prepareGeometryChange();
    // The handles stay behind while drawing; updateEndPoint() puts them on the ends.
    m_line = QLineF(m_startPoint, point);
    lineChanged();
}

void QZVGraphicsLineItem::updateEndPoint(const QPointF& point)
{
    prepareGeometryChange();
    m_startPointItem->setPos(m_startPoint);
    m_endPointItem->setPos(point);
    lineChanged();
    itemCreateFinish();
}

void QZVGraphicsLineItem::OnPointChange(QPointF pt)
{
    QObject* handle = sender();
    if (!handle)
        return;
    // This must come before m_line is touched, since the bounds are computed from it and
    // lineChanged() gives no notice of its own.
    prepareGeometryChange();
    if (handle == m_startPointItem)
        m_line.setP1(pt);
    else if (handle == m_endPointItem)
        m_line.setP2(pt);
    lineChanged();
}

QZVGraphicsArrowLineItem::QZVGraphicsArrowLineItem(QGraphicsItem* parent)
    : QZVGraphicsLineItem(parent)
{
}

QZVGraphicsArrowLineItem::QZVGraphicsArrowLineItem(const QLineF& line, QGraphicsItem* parent)
    : QZVGraphicsLineItem(line, parent)
{
    // The base constructor does not build the arrow, and a virtual call made there would not reach
    // this class, so the outline is built here.
    refreshArrowPath(line);
}

void QZVGraphicsArrowLineItem::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    // The base step runs first because refreshArrowPath() reads the width from m_styleInfo.
    QZVGraphicsLineItem::setStyleInfo(style);
    prepareGeometryChange();
    refreshArrowPath(m_line);
}

void QZVGraphicsArrowLineItem::lineChanged()
{
    refreshArrowPath(m_line);
    update();
}

void QZVGraphicsArrowLineItem::refreshArrowPath(const QLineF& line)
{
    const double w = m_styleInfo.penWidth;
    const QPointF s = line.p1();
    const QPointF e = line.p2();
    const double theta = std::atan2(e.y() - s.y(), e.x() - s.x());
    // For a line from (0, 0) to (100, 0) and w = 20, the barbs end at about (82.4, 9.6) and (82.4,
    // -9.6), 0.5 radians to each side of the line.
    const QPointF l = e - w * QPointF(std::cos(theta - 0.5), std::sin(theta - 0.5));
    const QPointF r = e - w * QPointF(std::cos(theta + 0.5), std::sin(theta + 0.5));
    QPainterPath path;
    path.moveTo(s);
    // The 0.75 and 0.25 mix puts the neck halfway between the line and the barb tip, y = 4.8 in
    // that example, so the shaft widens from a point at the start to half the width of the head.
    path.lineTo(0.75 * l + 0.25 * r);
    path.lineTo(l);
    path.lineTo(e);
    path.lineTo(r);
    path.lineTo(0.75 * r + 0.25 * l);
    path.closeSubpath();
    m_arrowPath = path;
}

QPainterPath QZVGraphicsArrowLineItem::shape() const
{
    QPainterPath segment;
    segment.moveTo(m_line.p1());
    segment.lineTo(m_line.p2());
    // The handles are not yet on the line while it is drawn, so the shape is a stroke around
    // m_line. It reaches at least penWidth / 2 to each side, just beyond the barbs at about 0.48
    // penWidth.
    if (isCreating()) {
        QPainterPathStroker stroker;
        stroker.setWidth(pen().widthF() + m_styleInfo.penWidth);
        return stroker.createStroke(segment);
    }
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    result.addEllipse(m_startPointItem->pos(), 5, 5);
    result.addPath(m_line.length() < m_styleInfo.penWidth ? segment : m_arrowPath);
    result.addEllipse(m_endPointItem->pos(), 5, 5);
    return result;
}

void QZVGraphicsArrowLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A line shorter than a barb leaves no room for a head and is drawn as a thin line. shape()
    // makes the same test, and the two must stay in step.
    if (m_line.length() < m_styleInfo.penWidth) {
        painter->setPen(QPen(m_styleInfo.penColor, 1));
        painter->drawLine(m_line);
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_styleInfo.penColor);
    painter->drawPath(m_arrowPath);
}

#include "moc_QZVGraphicsLineItem.cpp"
