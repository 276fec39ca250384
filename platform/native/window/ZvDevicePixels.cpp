/*
 * Converts points, sizes, margins and rectangles between logical and real pixels, and lists the
 * monitors. Each conversion has scaleAt() choose one screen; positions then scale their offset
 * from that screen's corner, while sizes and margins scale as plain lengths. Outside the GUI
 * thread, or without a QGuiApplication, the ratio is 1 and values pass through unchanged.
 * monitors() prefers RandR and falls back to Qt's screens; monitorFor() and monitorAt() search the
 * list it returns.
 */
#include "ZvDevicePixels.h"

#include "X11Connection.h"
#include "X11Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <climits>
#include <cmath>
#include <memory>

namespace zvpixels {

namespace {

// A screen's place in both spaces: its top-left corner, the same in both,
// and its ratio.
struct ScreenScale
{
    QPoint origin;
    qreal ratio = 1.0;
};

// The cast yields null both for a missing application and for a plain QCoreApplication, and the &&
// then keeps app->thread() from being reached.
bool guiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

// Squared distance from a point to a rectangle, 0 inside it. QRect::right() is the last pixel
// within, so for a screen spanning 0 to 1919 a point at x 1920 is 1 away. The squares are 64-bit
// because 50000 squared already exceeds an int.
qint64 distance2(const QRect& r, const QPoint& p)
{
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

// The screen holding `p`, else the nearest; `native` tells which space `p` is in.
ScreenScale scaleAt(const QPoint& p, bool native)
{
    if (!guiThread())
        return {};
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* best = nullptr;
    qint64 bestDistance = LLONG_MAX;
    for (QScreen* s : screens) {
        QRect g = s->geometry();
        // Only the size grows, because the corner is the same in both spaces: 1920x1080 at ratio 2
        // covers 3840x2160 from the same origin.
        if (native)
            g.setSize(g.size() * s->devicePixelRatio());
        const qint64 d = distance2(g, p);
        // Strictly less, so of equally near screens the first in Qt's list wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    if (!best)
        return {};
    return {best->geometry().topLeft(), best->devicePixelRatio() > 0 ? best->devicePixelRatio() : 1.0};
}

// Scales the offset from the screen's corner, not the coordinate itself: with origin 1920 and
// factor 1.5, 2020 becomes 1920 + 150 = 2070.
int scaled(int v, int origin, qreal f)
{
    return origin + int(std::lround((v - origin) * f));
}

QRect mapRect(const QRect& r, const ScreenScale& s, qreal f)
{
    if (f == 1.0 || r.isNull())
        return r;
    // Both edges are rounded and the size is their difference. At factor 1.5 from origin 0, x 1
    // width 1 maps to 2..3 and its neighbour x 2 width 1 to 3..5: the widths differ, but no gap or
    // overlap appears.
    const int left = scaled(r.x(), s.origin.x(), f), top = scaled(r.y(), s.origin.y(), f);
    const int right = scaled(r.x() + r.width(), s.origin.x(), f), bottom = scaled(r.y() + r.height(), s.origin.y(), f);
    return QRect(left, top, right - left, bottom - top);
}

QPoint mapPoint(const QPoint& p, const ScreenScale& s, qreal f)
{
    return QPoint(scaled(p.x(), s.origin.x(), f), scaled(p.y(), s.origin.y(), f));
}

int scaledLength(int v, qreal f)
{
    return int(std::lround(v * f));
}

} // namespace

qreal ratioAt(const QPoint& logical)
{
    return scaleAt(logical, false).ratio;
}

qreal ratio()
{
    if (!guiThread())
        return 1.0;
    QScreen* s = QGuiApplication::primaryScreen();
    return s && s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0;
}

QPoint toNative(const QPoint& logical)
{
    const ScreenScale s = scaleAt(logical, false);
    return mapPoint(logical, s, s.ratio);
}

QPoint fromNative(const QPoint& native)
{
    const ScreenScale s = scaleAt(native, true);
    return mapPoint(native, s, 1.0 / s.ratio);
}

QRect toNative(const QRect& logical)
{
    // The centre picks the screen, so a rectangle spanning two screens is scaled whole by one
    // ratio.
    const ScreenScale s = scaleAt(logical.center(), false);
    return mapRect(logical, s, s.ratio);
}

QRect fromNative(const QRect& native)
{
    const ScreenScale s = scaleAt(native.center(), true);
    return mapRect(native, s, 1.0 / s.ratio);
}

QSize toNative(const QSize& logical, const QPoint& logicalOrigin)
{
    // The origin serves only to find the ratio; it does not shift the result.
    const qreal f = ratioAt(logicalOrigin);
    return f == 1.0 ? logical : QSize(scaledLength(logical.width(), f), scaledLength(logical.height(), f));
}

QSize fromNative(const QSize& native, const QPoint& nativeOrigin)
{
    const qreal f = 1.0 / scaleAt(nativeOrigin, true).ratio;
    return f == 1.0 ? native : QSize(scaledLength(native.width(), f), scaledLength(native.height(), f));
}

QMargins fromNative(const QMargins& native, const QPoint& nativeOrigin)
{
    const qreal f = 1.0 / scaleAt(nativeOrigin, true).ratio;
    if (f == 1.0)
        return native;
    return QMargins(scaledLength(native.left(), f), scaledLength(native.top(), f), scaledLength(native.right(), f),
                    scaledLength(native.bottom(), f));
}

QVector<QRect> toNative(const QVector<QRect>& logical, const QPoint& logicalOrigin)
{
    const qreal f = ratioAt(logicalOrigin);
    if (f == 1.0)
        return logical;
    QVector<QRect> out;
    out.reserve(logical.size());
    // These rectangles are relative to the window, so they scale about 0,0 and not about a
    // screen's corner.
    const ScreenScale local{QPoint(), f};
    for (const QRect& r : logical)
        out.append(mapRect(r, local, f));
    return out;
}

QList<Monitor> monitors()
{
    QList<Monitor> out;
    QList<zvx11::X11Monitor> found;
    bool randr = false;
    if (guiThread()) {
        // One connection of its own to the display $DISPLAY names, kept while it
        // names the same one: placement asks at every pointer move of a pick.
        static std::unique_ptr<zvx11::X11Connection> connection;
        static QByteArray connectedTo;
        const QByteArray name = qgetenv("DISPLAY");
        // Opened on first use, and again when DISPLAY has changed or the connection has broken.
        // Only the GUI thread reaches these statics, so they need no lock.
        if (!connection || name != connectedTo || !connection->isOpen() || xcb_connection_has_error(connection->conn())) {
            connection.reset(new zvx11::X11Connection(name.isEmpty() ? nullptr : name.constData()));
            connectedTo = name;
        }
        randr = connection->isOpen() && zvx11::queryMonitors(&found, connection->conn(), connection->root());
    } else {
        randr = zvx11::queryMonitors(&found);
    }
    if (randr) {
        // Off the GUI thread fromNative() uses ratio 1, so the geometries returned there stay in
        // X's pixels.
        for (const zvx11::X11Monitor& m : found)
            out.append(Monitor{m.name, fromNative(m.geometry), m.primary});
        return out;
    }
    // Qt's screen list is read only in the GUI thread; elsewhere a failed RandR query yields an
    // empty list.
    if (!guiThread())
        return out;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        out.append(Monitor{s->name(), s->geometry(), s == QGuiApplication::primaryScreen()});
    return out;
}

// Compares overlap areas: a 400x100 rectangle with 300 columns on the second monitor scores 10000
// against 30000. Equal areas keep the earlier monitor, and a rectangle touching none is placed by
// its centre.
int monitorFor(const QList<Monitor>& list, const QRect& rect)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QRect common = list[i].geometry & rect;
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best >= 0 ? best : monitorAt(list, rect.center());
}

int monitorAt(const QList<Monitor>& list, const QPoint& point)
{
    int best = -1;
    qint64 bestDistance = LLONG_MAX;
    for (int i = 0; i < list.size(); ++i) {
        const qint64 d = distance2(list[i].geometry, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace zvpixels
