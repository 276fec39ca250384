#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The one rule between Qt's coordinates and X11's. Qt lays windows out in
// logical pixels; X11 (window geometry and hints set through Xlib or XCB,
// shapes, grabs of the screen, RandR, the pointer) counts the screen's real
// ones. They differ by the screen's device pixel ratio (QT_SCALE_FACTOR, or
// Xft.dpi with QT_AUTO_SCREEN_SCALE_FACTOR). Every position and size that
// crosses between the two goes through here, in the GUI thread; without a
// Qt GUI application the ratio is 1.
//
// As Qt 5 does, a screen keeps its top-left corner in both spaces and only
// what lies within it is scaled.
namespace zvpixels {

// The device pixel ratio of the screen holding `logical` (the primary
// screen's when none does).
qreal ratioAt(const QPoint& logical);
// The primary screen's.
qreal ratio();

QPoint toNative(const QPoint& logical);
QPoint fromNative(const QPoint& native);
// Rectangles map their edges, so that rectangles side by side stay so.
QRect toNative(const QRect& logical);
QRect fromNative(const QRect& native);
// A size or a region inside a window, whose top-left is `logicalOrigin`.
QSize toNative(const QSize& logical, const QPoint& logicalOrigin = QPoint());
QSize fromNative(const QSize& native, const QPoint& nativeOrigin = QPoint());
QMargins fromNative(const QMargins& native, const QPoint& nativeOrigin = QPoint());
QVector<QRect> toNative(const QVector<QRect>& logical, const QPoint& logicalOrigin);

// A monitor as RandR 1.5 reports it (what `xrandr --listmonitors` prints), in
// logical pixels. One X screen may hold several: Qt 5 shows a screen split
// with `xrandr --setmonitor` as one, the monitors inside it are these.
struct Monitor
{
    QString name;
    QRect geometry;
    bool primary = false;
};
// The monitors RandR reports, else one per Qt screen; none without a display.
QList<Monitor> monitors();
// Of `list`, the index of the monitor that holds most of `rect`, else of the
// one nearest to it; -1 for an empty list.
int monitorFor(const QList<Monitor>& list, const QRect& rect);
// The index of the monitor holding `point`, else of the nearest.
int monitorAt(const QList<Monitor>& list, const QPoint& point);

} // namespace zvpixels
