#include "ZvWindowHints.h"

#include "ZvNativeWindow.h"
#include "ZvX11Activate.h"
#include "ZvDevicePixels.h"

#include <QImage>
#include <QScreen>

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <QtPlatformHeaders/QXcbWindowFunctions>

#include <memory>

// X11's headers come after the event filter: they define Expose as a macro.
namespace {

Display* hintsDisplay()
{
    if (!QX11Info::isPlatformX11())
        return nullptr;
    return QX11Info::display();
}

// Asks the manager for a window's size, and its place when `place`.
void hintsAsk(quintptr wid, const QRect& rect, bool place);

// Follows one window through its maps (see floatAtOwnGeometry).
class ZvFloatKeeper : public QObject
{
public:
    ZvFloatKeeper(QWidget* window, ZvWindowHints::Type type) : QObject(window), m_window(window), m_type(type)
    {
        setObjectName(QStringLiteral("zv_float_keeper"));
        window->installEventFilter(this);
    }
    void setType(ZvWindowHints::Type type) { m_type = type; }
    // Where it is now is where it goes when shown next, however it got there.
    void keepPlace() { m_movedSince = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show: beforeMap(); break;
            // Sent once the window has asked to be mapped.
            case QEvent::ShowToParent: askBehindMap(); break;
            case QEvent::Move:
            case QEvent::Resize:
                // Placed by the program before the manager showed it: that
                // is the place to keep. Moves the manager makes arrive as
                // spontaneous events; the program's own at other times are
                // taken when it shows the window next.
                if (event->spontaneous())
                    break;
                if (m_pending)
                    wantNow();
                else if (event->type() == QEvent::Move)
                    m_movedSince = true;
                else
                    m_resizedSince = true;
                break;
            case QEvent::Hide: m_pending = false; break;
            default: break;
            }
        } else if (event->type() == QEvent::Expose && m_pending) {
            // Qt may hand on the map of a time before (shown, hidden and shown
            // again quickly on a busy machine): only a window the server shows
            // has been taken by the manager, which reads the hints as it takes
            // it.
            QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
            if (handle && watched == handle && handle->isExposed() &&
                (!hintsDisplay() || ZvWindowHints::viewable(m_window->internalWinId())))
                afterMap();
        }
        return false;
    }

private:
    void wantNow() { want(m_window->geometry()); }

    void want(const QRect& r)
    {
        m_wanted = r;
        if (QWindow* handle = m_window->windowHandle()) {
            handle->setMinimumSize(m_wanted.size());
            handle->setMaximumSize(m_wanted.size());
        }
    }

    void beforeMap()
    {
        if (!m_window || !m_window->isWindow())
            return;
        QWindow* handle = m_window->windowHandle();
        if (!handle)
            return;
        // A window made anew (new flags) has a new handle: watch that one.
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
        if (m_type == ZvWindowHints::Type::Utility)
            QXcbWindowFunctions::setWmWindowType(handle, QXcbWindowFunctions::Utility);
        else if (m_type == ZvWindowHints::Type::Dialog)
            QXcbWindowFunctions::setWmWindowType(handle, QXcbWindowFunctions::Dialog);
        m_pending = true;
        // Shown again: where the manager last put it is not the program's
        // place (a tiling manager offsets a frameless window), unless the
        // program moved or resized it since.
        const QRect now = m_window->geometry();
        if (m_wanted.isValid())
            want(QRect(m_movedSince ? now.topLeft() : m_wanted.topLeft(), m_resizedSince ? now.size() : m_wanted.size()));
        else
            want(now);
        m_movedSince = m_resizedSince = false;
    }

    // A tiling manager makes the window at least 50 high as it takes it, and
    // a busy program sees it shown late: the size and place asked for right
    // behind the map reach the manager as soon as it has taken the window.
    void askBehindMap()
    {
        if (!m_pending || !m_window || !m_window->isWindow() || !(m_window->windowFlags() & Qt::FramelessWindowHint) ||
            !hintsDisplay() || !ZvWindowHints::managerTiles())
            return;
        hintsAsk(m_window->internalWinId(), m_wanted, m_window->testAttribute(Qt::WA_Moved));
    }

    void afterMap()
    {
        m_pending = false;
        QWindow* handle = m_window->windowHandle();
        handle->setMinimumSize(m_window->minimumSize());
        handle->setMaximumSize(m_window->maximumSize());
        if (!(m_window->windowFlags() & Qt::FramelessWindowHint) || !hintsDisplay())
            return;
        // The size asked for (a tiling manager makes a floating window at
        // least 75 x 50 when it takes it), and only a place the program chose:
        // the manager places the others.
        const quintptr wid = m_window->internalWinId();
        const QRect actual(ZvWindowHints::rootPosition(wid), ZvWindowHints::windowSize(wid));
        QRect wanted(actual.topLeft(), m_wanted.size());
        if (m_window->testAttribute(Qt::WA_Moved))
            wanted.moveTopLeft(m_wanted.topLeft());
        if (wanted != actual)
            ZvWindowHints::requestGeometry(wid, wanted);
    }

    QPointer<QWidget> m_window;
    ZvWindowHints::Type m_type;
    QRect m_wanted;
    bool m_pending = false;
    bool m_movedSince = false;
    bool m_resizedSince = false;
};

} // namespace

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window property of `type`, at most `length` 32-bit units of it.
struct HintsProperty
{
    bool found = false;
    int format = 0;
    unsigned long count = 0;
    QByteArray bytes; // 32-bit items as longs, as Xlib hands them over
    long item(unsigned long i) const { return reinterpret_cast<const long*>(bytes.constData())[i]; }
};

HintsProperty readProperty(Display* d, Window w, const char* property, Atom type, long length)
{
    HintsProperty p;
    Atom actual;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, length, False, type, &actual, &p.format, &p.count,
                           &after, &data) != Success || !data)
        return p;
    p.found = true;
    const size_t unit = p.format == 32 ? sizeof(long) : p.format == 16 ? sizeof(short) : 1;
    p.bytes = QByteArray(reinterpret_cast<const char*>(data), int(p.count * unit));
    XFree(data);
    return p;
}

bool readAtoms(Display* d, Window w, const char* property, QList<Atom>* out)
{
    const HintsProperty p = readProperty(d, w, property, XA_ATOM, 64);
    if (!p.found)
        return false;
    if (p.format == 32) {
        for (unsigned long i = 0; i < p.count; ++i)
            out->append(Atom(p.item(i)));
    }
    return true;
}

} // namespace

void ZvWindowHints::floatAtOwnGeometry(QWidget* window, Type type)
{
    if (!window)
        return;
    if (auto* keeper = window->findChild<ZvFloatKeeper*>(QStringLiteral("zv_float_keeper"), Qt::FindDirectChildrenOnly))
        keeper->setType(type);
    else
        new ZvFloatKeeper(window, type);
}

void ZvWindowHints::keepPlaceWhenShownAgain(QWidget* window)
{
    if (!window)
        return;
    if (auto* keeper = window->findChild<ZvFloatKeeper*>(QStringLiteral("zv_float_keeper"), Qt::FindDirectChildrenOnly))
        keeper->keepPlace();
}

QList<QByteArray> ZvWindowHints::windowTypes(quintptr wid)
{
    QList<QByteArray> out;
    Display* d = hintsDisplay();
    if (!d || !wid)
        return out;
    QList<Atom> atoms;
    readAtoms(d, Window(wid), "_NET_WM_WINDOW_TYPE", &atoms);
    for (Atom a : atoms) {
        char* name = XGetAtomName(d, a);
        if (name) {
            out.append(QByteArray(name));
            XFree(name);
        }
    }
    return out;
}

bool ZvWindowHints::fixedSizeHint(quintptr wid, QSize* size)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return false;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, Window(wid), &hints, &supplied))
        return false;
    if (!(hints.flags & PMinSize) || !(hints.flags & PMaxSize))
        return false;
    if (hints.min_width != hints.max_width || hints.min_height != hints.max_height)
        return false;
    if (size)
        *size = zvpixels::fromNative(QSize(hints.min_width, hints.min_height), rootPosition(wid));
    return true;
}

bool ZvWindowHints::fullScreenState(quintptr wid)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return false;
    QList<Atom> atoms;
    readAtoms(d, Window(wid), "_NET_WM_STATE", &atoms);
    return atoms.contains(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
}

namespace {

// The check window a running window manager puts on the root; 0: none runs.
Window managerCheckWindow(Display* d)
{
    const HintsProperty check = readProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return check.format == 32 && check.count == 1 ? Window(check.item(0)) : Window(0);
}

} // namespace

bool ZvWindowHints::managerTiles()
{
    Display* d = hintsDisplay();
    if (!d)
        return false;
    const Window manager = managerCheckWindow(d);
    if (!manager)
        return false;
    const HintsProperty name = readProperty(d, manager, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), 64);
    if (!name.found)
        return false;
    static const char* const tiling[] = {"i3", "bspwm", "xmonad", "herbstluftwm", "dwm", "spectrwm", "qtile"};
    for (const char* t : tiling)
        if (name.bytes == t)
            return true;
    return false;
}

QPoint ZvWindowHints::rootPosition(quintptr wid)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return QPoint();
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, Window(wid), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return zvpixels::fromNative(QPoint(x, y));
}

QSize ZvWindowHints::windowSize(quintptr wid)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return QSize();
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, Window(wid), &a))
        return QSize();
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, Window(wid), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return zvpixels::fromNative(QSize(a.width, a.height), QPoint(x, y));
}

namespace {

// The pixel of `c` in a true-colour visual, opaque where the depth holds alpha.
unsigned long hintsPixel(const XWindowAttributes& a, const QColor& c)
{
    auto channel = [](unsigned long mask, int value) -> unsigned long {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1ul))
            ++shift;
        return (static_cast<unsigned long>(value) * (mask >> shift) / 255ul) << shift;
    };
    const Visual* v = a.visual;
    unsigned long pixel = channel(v->red_mask, c.red()) | channel(v->green_mask, c.green()) | channel(v->blue_mask, c.blue());
    if (a.depth == 32)
        pixel |= ~(v->red_mask | v->green_mask | v->blue_mask) & 0xfffffffful;
    return pixel;
}

} // namespace

void ZvWindowHints::setUnpaintedColour(QWidget* window, const QColor& colour)
{
    Display* d = hintsDisplay();
    if (!d || !window || !window->internalWinId())
        return;
    // Native children (widgets whose id was asked for) cover the window with
    // pictures of their own.
    QList<QWidget*> natives{window};
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->internalWinId())
            natives.append(child);
    }
    for (QWidget* w : natives) {
        const Window wid = Window(w->internalWinId());
        XWindowAttributes a;
        if (!colour.isValid())
            XSetWindowBackgroundPixmap(d, wid, None);
        else if (XGetWindowAttributes(d, wid, &a) && a.visual && a.visual->c_class == TrueColor)
            XSetWindowBackground(d, wid, hintsPixel(a, colour));
    }
    XFlush(d);
}

bool ZvWindowHints::setUnpaintedPicture(QWidget* window, const QImage& picture)
{
    Display* d = hintsDisplay();
    if (!d || !window || !window->internalWinId() || picture.isNull())
        return false;
    QList<QWidget*> natives{window};
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->internalWinId())
            natives.append(child);
    }
    bool all = true;
    for (QWidget* w : natives) {
        const Window wid = Window(w->internalWinId());
        XWindowAttributes a;
        // Pictures are 32 bits a pixel with red, green and blue in the low three bytes.
        if (!XGetWindowAttributes(d, wid, &a) || !a.visual || a.visual->c_class != TrueColor
            || a.visual->red_mask != 0xff0000 || a.visual->green_mask != 0xff00 || a.visual->blue_mask != 0xff
            || (a.depth != 24 && a.depth != 32) || ImageByteOrder(d) != LSBFirst) {
            all = false;
            continue;
        }
        // Each native child shows its own part of the picture, in X's
        // pixels: a picture as the window paints itself has as many.
        const QPoint at = w == window ? QPoint(0, 0) : w->mapTo(window, QPoint(0, 0)) * picture.devicePixelRatio();
        const QRect part(at, QSize(a.width, a.height));
        QImage img = picture.copy(part).convertToFormat(a.depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
        const Pixmap pix = XCreatePixmap(d, wid, unsigned(img.width()), unsigned(img.height()), unsigned(a.depth));
        XImage* xi = XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0, reinterpret_cast<char*>(img.bits()),
                                  unsigned(img.width()), unsigned(img.height()), 32, int(img.bytesPerLine()));
        if (!xi) {
            XFreePixmap(d, pix);
            all = false;
            continue;
        }
        GC gc = XCreateGC(d, pix, 0, nullptr);
        XPutImage(d, pix, gc, xi, 0, 0, 0, 0, unsigned(img.width()), unsigned(img.height()));
        XFreeGC(d, gc);
        xi->data = nullptr; // the QImage's
        XDestroyImage(xi);
        // The server keeps the pixmap as long as the window shows it.
        XSetWindowBackgroundPixmap(d, wid, pix);
        XFreePixmap(d, pix);
    }
    XFlush(d);
    return all;
}

void ZvWindowHints::requestGeometry(quintptr wid, const QRect& rect)
{
    hintsAsk(wid, rect, true);
}

namespace {

// A managed window's request goes to the window manager, which reads it as
// the content's place.
void hintsAsk(quintptr wid, const QRect& rect, bool place)
{
    Display* d = hintsDisplay();
    if (!d || !wid || rect.isEmpty())
        return;
    const QRect native = zvpixels::toNative(rect);
    if (place)
        XMoveResizeWindow(d, Window(wid), native.x(), native.y(), unsigned(native.width()), unsigned(native.height()));
    else
        XResizeWindow(d, Window(wid), unsigned(native.width()), unsigned(native.height()));
    XFlush(d);
}

} // namespace

namespace {

// What a window was before full screen, kept on the window while it lasts.
const char* const kNormalGeometry = "zv_normal_geometry";
const char* const kNormalMinimum = "zv_normal_minimum";
const char* const kNormalMaximum = "zv_normal_maximum";
const char* const kNormalTransientFor = "zv_normal_transient_for";
const char* const kNormalTypes = "zv_normal_types";
const char* const kNormalModal = "zv_normal_modal";

// Asks the manager to add or take away one _NET_WM_STATE of a mapped window.
void hintsChangeState(Display* d, Window w, const char* state, bool on)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = long(XInternAtom(d, state, False));
    e.xclient.data.l[3] = 1; // an application's request
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void hintsSetWindows(Display* d, Window w, const char* property, Atom type, const QList<unsigned long>& items)
{
    const Atom a = XInternAtom(d, property, False);
    if (items.isEmpty()) {
        XDeleteProperty(d, w, a);
        return;
    }
    QVector<long> data;
    for (unsigned long item : items)
        data.append(long(item));
    XChangeProperty(d, w, a, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data.constData()),
                    data.size());
}

QVariantList hintsItems(const HintsProperty& p)
{
    QVariantList out;
    if (p.format == 32)
        for (unsigned long i = 0; i < p.count; ++i)
            out.append(qulonglong(p.item(i)));
    return out;
}

QList<unsigned long> hintsItems(const QVariant& v)
{
    QList<unsigned long> out;
    for (const QVariant& item : v.toList())
        out.append(static_cast<unsigned long>(item.toULongLong()));
    return out;
}

} // namespace

void ZvWindowHints::showFullScreen(QWidget* window)
{
    if (!window || !window->isWindow() || window->isFullScreen())
        return;
    window->setProperty(kNormalGeometry, window->geometry());
    window->setProperty(kNormalMinimum, window->minimumSize());
    window->setProperty(kNormalMaximum, window->maximumSize());
    // Limits the size of the screen would break keep a manager from covering it.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Display* d = hintsDisplay();
    const Window wid = Window(window->internalWinId());
    if (d && wid) {
        // A manager may refuse a dialog, a window transient for another or a
        // modal one (xfwm4 takes a dialog without an owner, and a modal
        // window, for one of its group's): while it covers the screen the
        // window is a plain one.
        const HintsProperty owner = readProperty(d, wid, "WM_TRANSIENT_FOR", XA_WINDOW, 1);
        const HintsProperty types = readProperty(d, wid, "_NET_WM_WINDOW_TYPE", XA_ATOM, 16);
        QList<Atom> states;
        readAtoms(d, wid, "_NET_WM_STATE", &states);
        const bool modal = states.contains(XInternAtom(d, "_NET_WM_STATE_MODAL", False));
        window->setProperty(kNormalTransientFor, owner.found ? QVariant(hintsItems(owner)) : QVariant());
        window->setProperty(kNormalTypes, types.found ? QVariant(hintsItems(types)) : QVariant());
        window->setProperty(kNormalModal, modal ? QVariant(true) : QVariant());
        // The type first: xfwm4 takes a dialog left without an owner for
        // one of its group's.
        if (types.found)
            hintsSetWindows(d, wid, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                            {XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False)});
        if (owner.found)
            hintsSetWindows(d, wid, "WM_TRANSIENT_FOR", XA_WINDOW, {});
        if (modal)
            hintsChangeState(d, wid, "_NET_WM_STATE_MODAL", false);
    }
    window->showFullScreen();
    // Without a window manager nobody grants the state: the window covers its
    // screen itself (showNormal puts it back).
    if (d && !managerCheckWindow(d)) {
        // Through the native window: a widget's own new geometry would end its
        // full-screen state.
        QWindow* handle = window->windowHandle();
        if (handle && window->screen())
            handle->setGeometry(window->screen()->geometry());
        window->raise();
    }
    if (d)
        XFlush(d);
}

void ZvWindowHints::showNormal(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QRect normal = window->property(kNormalGeometry).toRect();
    const QVariant minimum = window->property(kNormalMinimum), maximum = window->property(kNormalMaximum);
    const QVariant owner = window->property(kNormalTransientFor), types = window->property(kNormalTypes);
    const bool modal = window->property(kNormalModal).toBool();
    for (const char* name :
         {kNormalGeometry, kNormalMinimum, kNormalMaximum, kNormalTransientFor, kNormalTypes, kNormalModal})
        window->setProperty(name, QVariant());
    // The state goes first: the manager takes it away only from a window it
    // would have given it to.
    window->showNormal();
    Display* d = hintsDisplay();
    const Window wid = Window(window->internalWinId());
    if (d && wid) {
        if (types.isValid())
            hintsSetWindows(d, wid, "_NET_WM_WINDOW_TYPE", XA_ATOM, hintsItems(types));
        if (owner.isValid())
            hintsSetWindows(d, wid, "WM_TRANSIENT_FOR", XA_WINDOW, hintsItems(owner));
        if (modal)
            hintsChangeState(d, wid, "_NET_WM_STATE_MODAL", true);
    }
    // Back where it stood, asked for whole: Qt still believes the window
    // covers the screen and would ask for the new size at its corner.
    if (normal.isValid())
        window->setGeometry(normal);
    if (minimum.isValid())
        window->setMinimumSize(minimum.toSize());
    if (maximum.isValid())
        window->setMaximumSize(maximum.toSize());
    if (d)
        XFlush(d);
}

void ZvWindowHints::showWithoutActivating(QWidget* window, bool on)
{
    if (!window)
        return;
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    if (QWindow* handle = window->windowHandle())
        handle->setProperty("_q_showWithoutActivating", on);
}

void ZvWindowHints::setTakesFocus(QWidget* window, bool takes)
{
    if (!window || !window->isWindow())
        return;
    window->overrideWindowFlags(window->windowFlags().setFlag(Qt::WindowDoesNotAcceptFocus, !takes));
    QWindow* handle = window->windowHandle();
    if (!handle || handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == !takes)
        return;
    // Qt sends the whole of its window's flags again, the stay-on-top state
    // among them, which the program may keep on the native window alone.
    const quintptr wid = window->internalWinId();
    const bool above = wid && ZvNativeWindow::isKeptAbove(wid);
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    if (wid && above != handle->flags().testFlag(Qt::WindowStaysOnTopHint))
        ZvNativeWindow::setKeepAbove(wid, above);
}

bool ZvWindowHints::viewable(quintptr wid)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return false;
    XWindowAttributes a;
    return XGetWindowAttributes(d, Window(wid), &a) && a.map_state == IsViewable;
}

bool ZvWindowHints::withdrawn(quintptr wid)
{
    Display* d = hintsDisplay();
    if (!d || !wid)
        return true;
    const HintsProperty state = readProperty(d, Window(wid), "WM_STATE", XInternAtom(d, "WM_STATE", False), 2);
    if (!state.found)
        return true;
    return state.format != 32 || state.count < 1 || state.item(0) == WithdrawnState;
}

namespace {

// Runs `then` once `ready` holds, polled on the window's own timer so that
// the window's end ends the wait; after `ms` it runs regardless.
void hintsWhen(QWidget* window, const std::function<bool()>& ready, int ms, const std::function<void()>& then)
{
    if (ready()) {
        then();
        return;
    }
    auto* timer = new QTimer(window);
    timer->setInterval(10);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, window, [timer, since, ready, ms, then] {
        if (!ready() && since->elapsed() < ms)
            return;
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
}

} // namespace

void ZvWindowHints::giveFocusWhenShown(QWidget* window)
{
    if (!window)
        return;
    QPointer<QWidget> w(window);
    hintsWhen(window, [w] { return !w->isVisible() || viewable(w->internalWinId()); }, 3000, [w] {
        if (w->isVisible() && viewable(w->internalWinId()))
            ZvX11Activate::giveFocus(uint32_t(w->internalWinId()));
    });
}

void ZvWindowHints::remap(QWidget* window, const std::function<void()>& whileHidden)
{
    if (!window)
        return;
    const int wait = 3000;
    QPointer<QWidget> w(window);
    hintsWhen(window, [w] { return !w->isVisible() || viewable(w->internalWinId()); }, wait, [w, whileHidden, wait] {
        w->hide();
        if (whileHidden)
            whileHidden();
        hintsWhen(w, [w] { return withdrawn(w->internalWinId()); }, wait, [w] { w->show(); });
    });
}
