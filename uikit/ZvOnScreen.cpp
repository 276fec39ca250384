#include "ZvOnScreen.h"

#include "ZvDevicePixels.h"
#include "ZvNativeWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>

namespace zvscreen {

namespace {

// The decorations of the last decorated window the window manager reported;
// the guess for a decorated window it has not managed yet.
QMargins g_lastDecorated;
bool g_haveDecorated = false;
// Before any report: a thin border and a title bar.
const QMargins kDecorationGuess(4, 28, 4, 4);

bool undecorated(const QWidget* window)
{
    const Qt::WindowFlags f = window->windowFlags();
    if (f & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        return true;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop;
}

// The decorations the window manager has put around `window`, once it has
// framed it: as it reports them, or as its frame window shows them.
bool reported(const QWidget* window, QMargins* margins)
{
    if (!window->internalWinId() || !ZvNativeWindow::haveX11())
        return false;
    bool known = false;
    const QMargins m = ZvNativeWindow::decorations(quintptr(window->internalWinId()), &known);
    if (!known)
        return false;
    if (!m.isNull()) {
        g_lastDecorated = m;
        g_haveDecorated = true;
    }
    *margins = m;
    return true;
}

// The frame of `window` where it stands now.
QRect currentFrame(const QWidget* window, const QMargins& m, bool known)
{
    // Managed before: Qt's geometry is the client's; never managed: the
    // position asked for is the frame's.
    const QPoint topLeft = known ? window->geometry().topLeft() - QPoint(m.left(), m.top()) : window->pos();
    return QRect(topLeft, window->size().grownBy(m));
}

const QWidget* ownerWindow(const QWidget* window, const QWidget* anchor)
{
    const QWidget* a = anchor ? anchor->window() : (window->parentWidget() ? window->parentWidget()->window() : nullptr);
    if (!a || a == window || !a->isVisible() || a->isMinimized())
        return nullptr;
    return a;
}

// The decorations a window manager that has not reported them yet is likely
// to draw around `window`.
QMargins guessedMargins(const QWidget* window)
{
    // No X display, no window manager: nothing is drawn around a window.
    if (undecorated(window) || !ZvNativeWindow::haveX11())
        return QMargins();
    QMargins m;
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (parent && !undecorated(parent) && reported(parent, &m) && !m.isNull())
        return m;
    return g_haveDecorated ? g_lastDecorated : kDecorationGuess;
}

// The frame of the top-level `window` where it stands now, and in `m` its
// decorations: as reported, else guessed.
QRect frameNow(const QWidget* window, QMargins* m)
{
    const bool known = reported(window, m);
    if (!known)
        *m = guessedMargins(window);
    return currentFrame(window, *m, known);
}

QRect frameOf(const QWidget* window)
{
    QMargins m;
    return frameNow(window, &m);
}

void moveFrameTo(QWidget* window, const QRect& from, const QRect& to, const QMargins& m)
{
    if (from.topLeft() == to.topLeft())
        return;
    // The client's own position: the same on every path, whatever Qt
    // believes about the frame at this moment.
    window->setGeometry(QRect(to.topLeft() + QPoint(m.left(), m.top()), window->size()));
}

// Puts the frame of `window`, now at `from` with decorations `m`, at
// `framePos`, kept inside the screen holding most of `anchor`'s window (the
// window's own frame without one).
void settle(QWidget* window, const QRect& from, const QMargins& m, const QPoint& framePos, const QWidget* anchor)
{
    const QRect asked(framePos, from.size());
    const QWidget* owner = ownerWindow(window, anchor);
    const QRect to = fitInside(asked, availableAreaFor(owner ? frameOf(owner) : asked));
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        // Not made yet: the window manager puts the frame where asked.
        window->move(to.topLeft());
        return;
    }
    moveFrameTo(window, from, to, m);
}

} // namespace

QRect fitInside(const QRect& frame, const QRect& area)
{
    if (!area.isValid())
        return frame;
    QRect r = frame;
    if (r.width() > area.width() || r.left() < area.left())
        r.moveLeft(area.left());
    else if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.height() > area.height() || r.top() < area.top())
        r.moveTop(area.top());
    else if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    return r;
}

QRect availableAreaFor(const QRect& rect)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    qint64 bestDistance = LLONG_MAX;
    QScreen* nearest = nullptr;
    const QPoint centre = rect.center();
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(rect);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
        const QPoint d = s->geometry().center() - centre;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = s;
        }
    }
    if (!best)
        best = nearest ? nearest : QGuiApplication::primaryScreen();
    if (!best)
        return QRect();
    // Qt 5 shows one X screen split into monitors (two side by side on one
    // root) as one screen: the window stays on the monitor of it that holds
    // most of it, within what the screen leaves to windows.
    const QRect available = best->availableGeometry();
    QList<zvpixels::Monitor> inside;
    for (const zvpixels::Monitor& m : zvpixels::monitors()) {
        if (best->geometry().intersects(m.geometry))
            inside.append(m);
    }
    if (inside.size() < 2)
        return available;
    int i = -1;
    if (rect.isNull()) {
        for (int k = 0; k < inside.size() && i < 0; ++k)
            if (inside[k].primary)
                i = k;
    }
    if (i < 0)
        i = zvpixels::monitorFor(inside, rect.isNull() ? QRect(available.topLeft(), QSize(1, 1)) : rect);
    const QRect area = inside.value(i).geometry & available;
    return area.isValid() ? area : available;
}

QMargins frameMargins(const QWidget* window)
{
    if (!window)
        return QMargins();
    window = window->window();
    QMargins m;
    if (!undecorated(window) && reported(window, &m))
        return m;
    return guessedMargins(window);
}

bool decorationsKnown(const QWidget* window)
{
    QMargins m;
    return window && window->isWindow() && reported(window, &m);
}

bool isPlaced(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop
        || type == Qt::ForeignWindow)
        return false;
    const Qt::WindowFlags f = window->windowFlags();
    if (f & (Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput))
        return false;
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QPoint centredFramePos(const QWidget* anchor, const QSize& size, const QMargins& margins)
{
    QRect target;
    if (!anchor)
        target = availableAreaFor(QRect());
    else if (anchor->isWindow())
        target = anchor->geometry();
    else
        target = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QSize outer = size.grownBy(margins);
    return QPoint(target.left() + (target.width() - outer.width()) / 2,
                  target.top() + (target.height() - outer.height()) / 2);
}

void place(QWidget* window, const QPoint& framePos, const QWidget* anchor)
{
    if (!window)
        return;
    if (!isPlaced(window)) {
        window->move(framePos);
        return;
    }
    QMargins m;
    const QRect from = frameNow(window, &m);
    settle(window, from, m, framePos, anchor);
}

void centreOver(QWidget* window, const QWidget* anchor)
{
    if (!window || !anchor)
        return;
    if (!isPlaced(window)) {
        window->move(centredFramePos(anchor, window->size(), frameMargins(window)));
        return;
    }
    QMargins m;
    const QRect from = frameNow(window, &m);
    settle(window, from, m, centredFramePos(anchor, window->size(), m), anchor);
}

void keepOnScreen(QWidget* window)
{
    if (!isPlaced(window))
        return;
    QMargins m;
    const QRect from = frameNow(window, &m);
    settle(window, from, m, from.topLeft(), nullptr);
}

} // namespace zvscreen
