/*
 * Draws a number on a filled disk and keeps the disk large enough for it. The pen width doubles as
 * the font's pixel size, so a new style or a new start point leads through refreshRect, which
 * rebuilds the square around its present centre. The tag is placed at the start point, and the end
 * point merely completes it.
 */
#include "QZVGraphicsSortTagItem.h"

#include <QFontMetrics>
#include <QPainter>

QZVGraphicsSortTagItem::QZVGraphicsSortTagItem(QGraphicsItem* parent)
    : QZVGraphicsSortTagItem(QRectF(), 1, parent)
{
}

QZVGraphicsSortTagItem::QZVGraphicsSortTagItem(int number, QGraphicsItem* parent)
    : QZVGraphicsSortTagItem(QRectF(), number, parent)
{
}

QZVGraphicsSortTagItem::QZVGraphicsSortTagItem(const QRectF& rect, QGraphicsItem* parent)
    : QZVGraphicsSortTagItem(rect, 1, parent)
{
}

// The other constructors end up here. An empty rectangle has its centre at (0, 0), so refreshRect
// then builds the square around the origin.
QZVGraphicsSortTagItem::QZVGraphicsSortTagItem(const QRectF& rect, int number, QGraphicsItem* parent)
    : QZVBaseGraphicsItem(parent)
    , m_rect(rect)
{
    setItemIndex(number);
    refreshRect(m_styleInfo.penWidth, number);
}

void QZVGraphicsSortTagItem::refreshRect(int size, int number)
{
    QFont font;
    font.setPixelSize(qMax(1, size));
    // For size 20 the limit is 30. A narrower number gives r = int(31 * 0.5) = 15 and a square of
    // 30; a text width of 40 gives r = 24 and a square of 48.
    const int t = QFontMetrics(font).width(QString::number(number));
    int r;
    if (t > 1.5 * size)
        r = (t + 8) / 2;
    else
        r = int((1.5 * size + 1) * 0.5);
    const QPointF c = m_rect.center();
    prepareGeometryChange();
    // The corner is cut to whole units, so the centre can shift by a fraction: centre 100.5 with r
    // = 15 starts at 85.
    m_rect = QRectF(int(c.x() - r), int(c.y() - r), 2 * r, 2 * r);
}

void QZVGraphicsSortTagItem::setRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_rect = rect;
}

QRectF QZVGraphicsSortTagItem::getRealRect() const
{
    return adjustRectF(m_rect);
}

void QZVGraphicsSortTagItem::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    QZVBaseGraphicsItem::setStyleInfo(style);
    refreshRect(style.penWidth, getItemIndex());
    update();
}

void QZVGraphicsSortTagItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    QZVBaseGraphicsItem::getItemInfo(info);
    info.rect = m_rect.translated(pos());
    // The number travels in data, next to the rectangle in the parent's coordinates.
    info.data = getItemIndex();
}

void QZVGraphicsSortTagItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    setRect(info.rect);
    QZVBaseGraphicsItem::updateItemGemoetry(info);
}

QRectF QZVGraphicsSortTagItem::boundingRect() const
{
    return shape().controlPointRect();
}

QPainterPath QZVGraphicsSortTagItem::shape() const
{
    QPainterPath path;
    if (isSelected()) {
        // Being selected enlarges the shape and with it boundingRect, which paint fills as the
        // selection ellipse. A selectWidth of 4 adds 3 units per side.
        const int g = m_styleInfo.selectWidth - 1;
        path.addEllipse(adjustRectF(m_rect).adjusted(-g, -g, g, g));
    } else {
        path.addEllipse(m_rect);
    }
    return path;
}

void QZVGraphicsSortTagItem::updateStartPoint(const QPointF& point)
{
    prepareGeometryChange();
    // The centre has to move first, since refreshRect keeps whatever centre it finds.
    m_rect.moveCenter(point);
    refreshRect(m_styleInfo.penWidth, getItemIndex());
    update();
}

// Dragging has no effect: the tag stays where the start point put it.
void QZVGraphicsSortTagItem::updateMovePoint(const QPointF&)
{
}

void QZVGraphicsSortTagItem::updateEndPoint(const QPointF&)
{
    itemCreateFinish();
}

void QZVGraphicsSortTagItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintEraser(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (isSelected()) {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_styleInfo.selectColor);
        painter->drawEllipse(boundingRect());
        painter->restore();
    }
    const QRectF n = adjustRectF(m_rect);
    // Inset by 1, so together with the selectWidth - 1 added in shape() the visible selection ring
    // is selectWidth wide.
    const QRectF disk(n.x() + 1, n.y() + 1, n.width() - 2, n.height() - 2);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_styleInfo.penColor);
    painter->drawEllipse(disk);
    painter->restore();

    QPen textPen = pen();
    textPen.setColor(m_styleInfo.textColor);
    painter->setPen(textPen);
    QFont font;
    font.setPixelSize(qMax(1, m_styleInfo.penWidth));
    painter->setFont(font);
    painter->drawText(disk, Qt::AlignCenter, QString::number(getItemIndex()));
}
