/*
 * Queries and changes windows through Xlib on Qt's own display connection. The methods are static
 * and keep no state: they fetch the display through dpy() and give up early when it is null or the
 * window id is 0. Geometry is gathered in X's pixels and converted by zvpixels as the last step,
 * so that rounding happens once. Requests that change a window end with XFlush, because Xlib
 * otherwise holds them in its output buffer.
 */
#include "ZvNativeWindow.h"

#include "ZvDevicePixels.h"

#include <QCursor>
#include <QGuiApplication>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display* dpy()
{
    if (!QX11Info::isPlatformX11())
        return nullptr;
    return QX11Info::display();
}

// False creates the atom when the server lacks it, so callers get a usable atom even if no manager
// has named it yet.
Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

bool isMapped(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return false;
    // A window that is mapped under an unmapped ancestor (IsUnviewable) counts as mapped too.
    return a.map_state != IsUnmapped;
}

// _NET_FRAME_EXTENTS as the manager set them, in X's pixels.
QMargins nativeExtents(Display* d, Window w, bool* known)
{
    if (known)
        *known = false;
    long left = 0, right = 0, top = 0, bottom = 0;
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom(d, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success && data) {
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits. Any
        // other shape leaves the margins at 0 and `known` false.
        if (n == 4 && format == 32) {
            long* v = reinterpret_cast<long*>(data);
            left = v[0]; right = v[1]; top = v[2]; bottom = v[3];
            if (known)
                *known = true;
        }
        XFree(data);
    }
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom: 4, 4, 30, 4 becomes QMargins(4, 30, 4, 4).
    return QMargins(int(left), int(top), int(right), int(bottom));
}

// The window's top-left on the root, in X's pixels.
QPoint nativeOrigin(Display* d, Window w)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return QPoint(x, y);
}
} // namespace

bool ZvNativeWindow::haveX11() { return dpy() != nullptr; }

QPoint ZvNativeWindow::cursorPos()
{
    Display* d = dpy();
    if (!d)
        return QCursor::pos();
    Window root = DefaultRootWindow(d), rootRet, childRet;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // XQueryPointer returns False when the pointer is on another X screen than this root; Qt's own
    // answer is used then.
    if (!XQueryPointer(d, root, &rootRet, &childRet, &rx, &ry, &wx, &wy, &mask))
        return QCursor::pos();
    return zvpixels::fromNative(QPoint(rx, ry));
}

QRect ZvNativeWindow::frameGeometry(quintptr wid)
{
    Display* d = dpy();
    if (!d || !wid)
        return QRect();
    Window w = Window(wid);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return QRect();
    int x = 0, y = 0;
    Window child;
    // The x and y in the attributes are relative to the parent, which may be a manager's frame, so
    // the corner is translated to the root instead.
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // The window manager's decorations, when it reports them.
    const QMargins m = nativeExtents(d, w, nullptr);
    // A client at 100,130 of 800x600 with margins 4, 30, 4, 4 gives a frame at 96,100 of 808x634.
    // Without reported extents the margins are 0 and the result is the client's own area.
    return zvpixels::fromNative(
        QRect(x - m.left(), y - m.top(), a.width + m.left() + m.right(), a.height + m.top() + m.bottom()));
}

QMargins ZvNativeWindow::frameExtents(quintptr wid, bool* known)
{
    if (known)
        *known = false;
    Display* d = dpy();
    if (!d || !wid)
        return QMargins();
    return zvpixels::fromNative(nativeExtents(d, Window(wid), known), nativeOrigin(d, Window(wid)));
}

// Uses the announced extents when there are any, otherwise measures the gap between the client and
// its top-level ancestor. `known` starts false and turns true only on those two successes, so zero
// margins with `known` true mean a frame without decorations.
QMargins ZvNativeWindow::decorations(quintptr wid, bool* known)
{
    if (known)
        *known = false;
    Display* d = dpy();
    if (!d || !wid)
        return QMargins();
    bool reported = false;
    const QMargins extents = nativeExtents(d, Window(wid), &reported);
    const QPoint origin = nativeOrigin(d, Window(wid));
    if (reported) {
        if (known)
            *known = true;
        return zvpixels::fromNative(extents, origin);
    }
    // The manager's frame: the window's ancestor just below the root.
    const Window client = Window(wid);
    const Window frame = Window(topLevelOf(wid));
    XWindowAttributes f, c;
    // An ancestor equal to the client means that no manager has reparented the window, so there is
    // nothing to measure.
    if (!frame || frame == client || !XGetWindowAttributes(d, frame, &f) || !XGetWindowAttributes(d, client, &c))
        return QMargins();
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(d, client, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return QMargins();
    const int b = f.border_width;
    // The frame is a child of the root, so f.x and f.y are root coordinates of its outer corner,
    // while its width and height leave out the border, hence 2 * b. A frame at 100,100 of 804x630
    // with border 1 around a client at 103,125 of 800x600 gives left 3, top 25, right 3, bottom 7.
    const QMargins m(x - f.x, y - f.y, f.x + f.width + 2 * b - (x + c.width), f.y + f.height + 2 * b - (y + c.height));
    // A client not inside its frame is between two configurations.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return QMargins();
    if (known)
        *known = true;
    return zvpixels::fromNative(m, origin);
}

// Climbs from parent to parent until the next one is the root. The limit of 32 steps bounds the
// number of server round trips; a deeper nesting yields 0, like a failed query.
quintptr ZvNativeWindow::topLevelOf(quintptr wid)
{
    Display* d = dpy();
    if (!d || !wid)
        return 0;
    Window w = Window(wid);
    for (int depth = 0; depth < 32; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        // Xlib allocates the child list on each step although only the parent is wanted, and
        // leaves it null for a window without children.
        if (children)
            XFree(children);
        if (!parent || parent == root)
            return quintptr(w);
        w = parent;
    }
    return 0;
}

void ZvNativeWindow::iconify(quintptr wid)
{
    Display* d = dpy();
    if (!d || !wid)
        return;
    XIconifyWindow(d, Window(wid), DefaultScreen(d));
    XFlush(d);
}

void ZvNativeWindow::setTransientFor(quintptr child, quintptr parent)
{
    Display* d = dpy();
    if (!d || !child)
        return;
    if (parent)
        XSetTransientForHint(d, Window(child), Window(parent));
    else
        XDeleteProperty(d, Window(child), XA_WM_TRANSIENT_FOR);
    XFlush(d);
}

quintptr ZvNativeWindow::transientFor(quintptr wid)
{
    Display* d = dpy();
    if (!d || !wid)
        return 0;
    Window parent = 0;
    if (!XGetTransientForHint(d, Window(wid), &parent))
        return 0;
    return quintptr(parent);
}

bool ZvNativeWindow::stackBelow(quintptr wid, const QList<quintptr>& others)
{
    Display* d = dpy();
    if (!d || !wid)
        return false;
    const Window root = DefaultRootWindow(d);
    QList<Window> tops;
    for (quintptr o : others) {
        // The root's child list holds frames, not the clients inside them, so each window is
        // replaced by its top-level ancestor before the search.
        if (o && isMapped(d, Window(o)))
            tops << Window(topLevelOf(o));
    }
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (tops.isEmpty() || !XQueryTree(d, root, &r, &parent, &children, &n))
        return false;
    // Children come bottom first; nothing to do when the window lies right
    // below the lowest already.
    Window lowest = 0;
    bool placed = false;
    // The first match from the bottom is the lowest. With children 5, 9, 7 and tops 7 and 9, the
    // lowest is 9, and `placed` is true only if `wid` is 5. The i > 0 test guards the look at the
    // entry before.
    for (unsigned int i = 0; i < n && !lowest; ++i) {
        if (tops.contains(children[i])) {
            lowest = children[i];
            placed = i > 0 && children[i - 1] == Window(wid);
        }
    }
    if (children)
        XFree(children);
    if (!lowest)
        return false;
    if (placed)
        return true;
    XWindowChanges changes{};
    changes.sibling = lowest;
    changes.stack_mode = Below;
    // CWSibling has a meaning only together with CWStackMode; the pair puts the window directly
    // beneath `lowest`.
    XConfigureWindow(d, Window(wid), CWSibling | CWStackMode, &changes);
    XFlush(d);
    return true;
}

void ZvNativeWindow::setKeepAbove(quintptr wid, bool on)
{
    Display* d = dpy();
    if (!d || !wid)
        return;
    Window w = Window(wid);
    Atom state = atom(d, "_NET_WM_STATE");
    Atom above = atom(d, "_NET_WM_STATE_ABOVE");
    if (isMapped(d, w)) {
        // A mapped window asks the window manager.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        e.xclient.data.l[1] = long(above);
        e.xclient.data.l[2] = 0;
        e.xclient.data.l[3] = 1; // normal application
        // Window managers listen on the root with these substructure masks, so the message must go
        // there and not to the window itself.
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        // An unmapped window carries the state into its first map.
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        QVector<Atom> atoms;
        // The other states are kept and every copy of the above atom is dropped, so the
        // replacement below neither loses them nor lists it twice.
        if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                               &data) == Success && data) {
            Atom* a = reinterpret_cast<Atom*>(data);
            for (unsigned long i = 0; i < n; ++i)
                if (a[i] != above)
                    atoms << a[i];
            XFree(data);
        }
        if (on)
            atoms << above;
        XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), atoms.size());
    }
    XFlush(d);
}

// Reads the property as it stands. After setKeepAbove() on a mapped window the answer changes only
// once the manager has acted on the message.
bool ZvNativeWindow::isKeptAbove(quintptr wid)
{
    Display* d = dpy();
    if (!d || !wid)
        return false;
    Atom above = atom(d, "_NET_WM_STATE_ABOVE");
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, Window(wid), atom(d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success && data) {
        Atom* a = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < n; ++i)
            found = found || a[i] == above;
        XFree(data);
    }
    return found;
}
