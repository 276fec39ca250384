#pragma once
// What every annotation item has, text included: the creating flag, the style,
// the three steps through which the scene feeds a drawing gesture, smoothing.

#include "QZVGraphicsItemInfo.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>

class QZVGraphicsPaintObject
{
public:
    virtual void setIsCreating(bool on);
    virtual void setStyleInfo(const QZVScreenShotStyleInfo& style);
    // Press, each move and release of a drawing gesture, in parent coordinates.
    virtual void updateStartPoint(const QPointF& point) = 0;
    virtual void updateMovePoint(const QPointF& point) = 0;
    virtual void updateEndPoint(const QPointF& point) = 0;
    virtual QZVScreenShotStyleInfo styleInfo() const;

    bool isCreating() const { return m_isCreating; }
    // Quadratic curves through the midpoints, ending in a straight piece to the
    // last point; empty below three points.
    static QPainterPath getBezierPath(const QList<QPointF>& points);

    // A fresh item id: the time in ms, but always above every id handed out
    // before in this process, so items made in one millisecond stay apart.
    static qint64 newItemId();

protected:
    QZVGraphicsPaintObject() = default;
    // Items are always destroyed through their graphics-item side.
    ~QZVGraphicsPaintObject() = default;

    bool m_isCreating = false;
    QZVScreenShotStyleInfo m_styleInfo;
};
