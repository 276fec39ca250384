/*
 * Holds the creating flag and style shared by annotation items, smooths point lists into curves
 * and hands out item ids.
 */
#include "QZVGraphicsPaintObject.h"

#include <QDateTime>
#include <QPolygonF>

#include <atomic>

void QZVGraphicsPaintObject::setIsCreating(bool on)
{
    m_isCreating = on;
}

void QZVGraphicsPaintObject::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    m_styleInfo = style;
}

QZVScreenShotStyleInfo QZVGraphicsPaintObject::styleInfo() const
{
    return m_styleInfo;
}

QPainterPath QZVGraphicsPaintObject::getBezierPath(const QList<QPointF>& points)
{
    QPainterPath result;
    const int n = points.size();
    if (n < 3)
        return result;
    QList<QPointF> l;
    l << points[0] << points[1];
    for (int i = 2; i < n; ++i)
        l << (points[i - 1] + points[i]) / 2.0 << points[i];
    int j = 0;
    // Points p0 to p3 give the list p0, p1, m12, p2, m23, p3: two curves, p0 to m12 and m12 to
    // m23, with m23 to p3 left for the tail.
    for (; j + 3 <= l.size(); j += 2) {
        QPainterPath curve;
        curve.moveTo(l[j]);
        curve.quadTo(l[j + 1], l[j + 2]);
        result.addPath(curve);
    }
    const QPointF a = l[l.size() - 2];
    const QPointF b = l[l.size() - 1];
    QPolygonF tail;
    tail << QPointF(qRound(a.x()), qRound(a.y())) << QPointF(qRound(b.x()), qRound(b.y()));
    result.addPolygon(tail);
    return result;
}

qint64 QZVGraphicsPaintObject::newItemId()
{
    static std::atomic<qint64> lastId{0};
    const qint64 now = QDateTime::currentDateTime().toMSecsSinceEpoch();
    qint64 last = lastId.load();
    qint64 next;
    do {
        // If the clock stands still or runs back, last + 1 wins. A failed exchange reloads last,
        // so the loop tries again with the newer value.
        next = qMax(now, last + 1);
    } while (!lastId.compare_exchange_weak(last, next));
    return next;
}
