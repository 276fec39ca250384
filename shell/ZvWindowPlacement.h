#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the recording toolbar and the main window go; plain functions shared
// by the main window and its dialog variant.
namespace zvplace {

struct ToolbarPlace
{
    bool placed = false; // false: no rule fits and the screen is no longer the primary one
    QPoint pos;
};

// The toolbar of size `bar` beside the record area at `areaPos` (relative to
// the screen's top-left, or to (0, 0) when `fromOrigin`) of size `areaSize`,
// on `screen`: below, right, above, left, else inside the top-right corner.
// `screenIsPrimary` tells whether `screen` still is the primary screen.
ToolbarPlace toolbarPosition(const QRect& screen, const QPoint& areaPos, const QSize& areaSize, bool fromOrigin,
                             const QSize& bar, bool screenIsPrimary);

// The top-left that centres `size` on `rect` (integer halves).
QPoint centreOn(const QRect& rect, const QSize& size);

// The window at `pos` of `size` on screen `from`, mapped proportionally to
// screen `to`; centred on `to` when it would not fit there.
QPoint mapToScreen(const QRect& from, const QRect& to, const QPoint& pos, const QSize& size);

// Where the main window's frame of `size` opens on a first start, inside the
// available `screen`: centred, unless that covers the record `area`; then
// below, right of, above or left of the area, the first that fits.
QPoint firstStartPosition(const QRect& screen, const QSize& size, const QRect& area);

} // namespace zvplace
