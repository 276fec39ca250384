#pragma once

#include <QRect>
#include <QVector>
#include <QtGlobal>

// Shapes of an override-redirect overlay window (X SHAPE extension): which
// parts take the pointer and which parts show at all. Rectangles are in the
// window's own coordinates, Qt's logical pixels. Without an X display every call is a no-op.
class ZvWindowShape
{
public:
    // ZvCompositor::isActive(), kept for the callers of this class.
    static bool compositorActive();
    // Only these rectangles take the pointer; none makes the window ignore it.
    static void setInputRegion(quintptr wid, const QVector<QRect>& rects);
    // Only these rectangles show; whole restores the plain rectangle.
    static void setBoundingRegion(quintptr wid, const QVector<QRect>& rects, bool whole);
};
