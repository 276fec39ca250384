/*
 * Computes window positions from rectangles and sizes alone; it moves nothing and keeps no state.
 * Where a wanted spot does not fit, mapToScreen and firstStartPosition fall back on the centred
 * position from centreOn. QRect's right() and bottom() name the last pixel inside, one less than
 * left plus width, and the comparisons and + 1 terms count on that.
 */
#include "ZvWindowPlacement.h"

namespace zvplace {

ToolbarPlace toolbarPosition(const QRect& screen, const QPoint& areaPos, const QSize& areaSize, bool fromOrigin,
                             const QSize& bar, bool screenIsPrimary)
{
    const int L = screen.left(), T = screen.top(), R = screen.right(), B = screen.bottom();
    const int ax = fromOrigin ? areaPos.x() : L + areaPos.x();
    const int ay = fromOrigin ? areaPos.y() : T + areaPos.y();
    const int right = ax + areaSize.width();
    const int bottom = ay + areaSize.height();
    const int W = bar.width(), H = bar.height();

    ToolbarPlace p;
    p.placed = true;
    // On a 1920 x 1080 screen, an 800 x 600 area at (100, 100) ends at 900 and 700; a 600 x 44 bar
    // fits below, as 44 < 1079 - 702, and goes to (302, 703).
    if (H < B - (bottom + 2))
        p.pos = QPoint(right + 2 - W, bottom + 3);
    else if (W < R - (right + 2))
        p.pos = QPoint(right + 2, ay - 3);
    else if (H + 15 < (ay - 3) - T)
        p.pos = QPoint(right + 2 - W, ay - 3 - H);
    else if (W < (ax - 3) - L)
        p.pos = QPoint(ax - 3 - W, bottom + 2 - H);
    else if (!screenIsPrimary)
        p.placed = false;
    else
        p.pos = QPoint(right + 2 - W, ay + 27);
    return p;
}

QPoint centreOn(const QRect& rect, const QSize& size)
{
    return QPoint(rect.left() + (rect.width() - size.width()) / 2, rect.top() + (rect.height() - size.height()) / 2);
}

QPoint mapToScreen(const QRect& from, const QRect& to, const QPoint& pos, const QSize& size)
{
    // An empty source screen would mean a division by zero below.
    if (from.width() <= 0 || from.height() <= 0)
        return centreOn(to, size);
    const int x = to.left() + static_cast<int>(double(to.width()) * (pos.x() - from.left()) / from.width());
    const int y = to.top() + static_cast<int>(double(to.height()) * (pos.y() - from.top()) / from.height());
    if (x < to.left() || x + size.width() > to.right() || y < to.top() || y + size.height() > to.bottom())
        return centreOn(to, size);
    return QPoint(x, y);
}

QPoint firstStartPosition(const QRect& screen, const QSize& size, const QRect& area)
{
    const QPoint centred = centreOn(screen, size);
    const int gap = 20;
    const QPoint candidates[] = {
        centred,
        QPoint(centred.x(), area.bottom() + 1 + gap),
        QPoint(area.right() + 1 + gap, centred.y()),
        QPoint(centred.x(), area.top() - gap - size.height()),
        QPoint(area.left() - gap - size.width(), centred.y()),
    };
    // The order sets the preference. When no candidate fits, the centred position is returned
    // although it may cover the area.
    for (const QPoint& p : candidates) {
        const QRect r(p, size);
        if (screen.contains(r) && !r.intersects(area))
            return p;
    }
    return centred;
}

} // namespace zvplace
