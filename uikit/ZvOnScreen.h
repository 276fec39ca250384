#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where top-level windows go: a window is first put where its owner asks
// (centred on another window, beside it, at a remembered place), then its
// whole frame, window-manager decorations included, is kept inside the
// available area of the screen that holds most of the window it belongs to.
namespace zvscreen {

// `frame` moved, not resized, to lie inside `area`; on an axis where it is
// larger than the area it starts at the area's left or top edge.
QRect fitInside(const QRect& frame, const QRect& area);

// The available area of the screen that holds most of `rect`; the nearest
// screen's when none does. Of a screen that holds several monitors (RandR),
// the available part of the monitor that holds most of `rect` (of the
// primary one for a null rectangle).
QRect availableAreaFor(const QRect& rect);

// The window manager's decorations around the top-level `window`: once the
// window manager has framed the window, as it reports them or, when it
// reports none, as its frame shows them; before that the decorations of its
// parent window or of the last decorated window seen.
QMargins frameMargins(const QWidget* window);

// Whether the window manager has framed `window`, so its decorations are known.
bool decorationsKnown(const QWidget* window);

// Whether the placement rule applies to `window`: a top-level window the
// window manager places that is neither a pop-up nor a screen overlay.
bool isPlaced(const QWidget* window);

// The frame top-left that centres a window of client `size` with `margins`
// over `anchor` (a window, or a widget inside one), in global coordinates.
QPoint centredFramePos(const QWidget* anchor, const QSize& size, const QMargins& margins);

// Moves `window`'s frame to `framePos` and keeps it on screen. The screen is
// the one holding most of `anchor`'s window (the window itself without one).
void place(QWidget* window, const QPoint& framePos, const QWidget* anchor = nullptr);

// Centres `window` over `anchor`, kept on screen.
void centreOver(QWidget* window, const QWidget* anchor);

// Keeps `window` where it is when its frame lies on screen; moves it the
// least that brings the frame inside otherwise.
void keepOnScreen(QWidget* window);

} // namespace zvscreen
