/*
 * Sorts a mouse position into one of nine drag zones of a rectangle, then maps that zone to a
 * cursor and to the edges a drag moves. The zone number is the shared contract: previewZoneCursor
 * and the zoneMoves tests depend on how previewZoneAt numbers it. The other helpers are stateless
 * conversions of angles, fractions, sizes, points and texts.
 */
#pragma once

// Small helpers of the preview player manager's crop and watermark geometry.

#include <QByteArray>
#include <QMouseEvent>
#include <QPoint>

#include <cstdint>
#include <cstdlib>

namespace zvpreview {

const int kPreviewMinDragPixels = 20;
const int kPreviewNearPixels = 4;
const double kPreviewMinGrab = 0.0001;

// Hit zone of a point against a rectangle's pixel edges: 0 none, else 1 to 9.
inline int previewZoneAt(int x, int y, int left, int top, int right, int bottom)
{
    auto near = [](int a, int b) { return std::abs(a - b) <= kPreviewNearPixels; };
    int column;
    // Edges come before the interior and left before right, so in a very narrow rectangle a point
    // near both counts as left. Points up to 4 pixels outside still hit.
    if (near(x, left))
        column = 0;
    else if (near(x, right))
        column = 1;
    else if (x > left && x < right)
        column = 2;
    else
        return 0;
    int row;
    if (near(y, top))
        row = 0;
    else if (near(y, bottom))
        row = 1;
    else if (y > top && y < bottom)
        row = 2;
    else
        return 0;
    // The bottom right corner is column 1, row 1 and gives 1 * 3 + 1 + 1 = 5; the interior is 2 *
    // 3 + 2 + 1 = 9.
    return column * 3 + row + 1;
}

inline Qt::CursorShape previewZoneCursor(int zone)
{
    switch (zone) {
    case 1: case 5: return Qt::SizeFDiagCursor;
    case 2: case 4: return Qt::SizeBDiagCursor;
    case 3: case 6: return Qt::SizeHorCursor;
    case 7: case 8: return Qt::SizeVerCursor;
    case 9: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Zone 9 answers false to all four edge tests.
inline bool zoneMovesLeft(int zone) { return zone == 1 || zone == 2 || zone == 3; }
inline bool zoneMovesRight(int zone) { return zone == 4 || zone == 5 || zone == 6; }
inline bool zoneMovesTop(int zone) { return zone == 1 || zone == 4 || zone == 7; }
inline bool zoneMovesBottom(int zone) { return zone == 2 || zone == 5 || zone == 8; }

inline bool isRotated(int32_t degree)
{
    return degree % 180 != 0;
}

// min(value, bound) that takes the bound for NaN, and never below 0.
inline double clampFraction(double value, double bound)
{
    // With bound 0.4, a value of 0.7 gives 0.4 and -0.1 gives 0.
    if (!(value < bound))
        value = bound;
    return value < 0 ? 0 : value;
}

inline uint32_t packSize(uint32_t low, uint32_t high)
{
    // 1920 and 1080 give 0x04380780; bits above the low 16 of either value are dropped.
    return (low & 0xffff) | (high << 16);
}

inline QPoint roundedPoint(QMouseEvent* event)
{
    return QPoint(qRound(event->localPos().x()), qRound(event->localPos().y()));
}

inline QByteArray fontWithoutAt(const QByteArray& name)
{
    return name.startsWith('@') ? name.mid(1) : name;
}

inline const char* orNull(const QByteArray& text)
{
    // The pointer belongs to text, which must stay alive and unchanged while it is used.
    return text.isEmpty() ? nullptr : text.constData();
}

}  // namespace zvpreview
