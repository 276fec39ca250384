#include "ZvX11Activate.h"

#include "X11Connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
std::unique_ptr<zvx11::X11Connection> open()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    auto x = std::make_unique<zvx11::X11Connection>();
    if (!x->isOpen())
        return nullptr;
    return x;
}

// A window manager that says it runs (its check window on the root).
bool managed(zvx11::X11Connection& x)
{
    return x.cardinalList(x.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).value(0, 0) != 0;
}

// WM_HINTS input: whether the window is given the focus (no hints: it is).
bool takesInput(zvx11::X11Connection& x, uint32_t window)
{
    const QByteArray hints = x.property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (hints.size() < 8)
        return true;
    const auto* v = reinterpret_cast<const uint32_t*>(hints.constData());
    const uint32_t inputHint = 1; // the flags' InputHint bit
    return !(v[0] & inputHint) || v[1] != 0;
}

bool exists(xcb_connection_t* c, uint32_t w)
{
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!a)
        return false;
    free(a);
    return true;
}

// Asks the manager to activate the window, as a pager does for the user.
void requestActive(zvx11::X11Connection& x, uint32_t window)
{
    xcb_client_message_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = x.atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2; // source: a pager-like tool acting for the user
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.conn(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}
} // namespace

namespace ZvX11Activate {

bool activateWindow(uint32_t window)
{
    if (!window)
        return false;
    auto x = open();
    if (!x || !exists(x->conn(), window))
        return false;
    xcb_connection_t* c = x->conn();
    requestActive(*x, window);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

uint32_t focusWindow()
{
    auto x = open();
    if (!x)
        return 0;
    if (managed(*x)) {
        const uint32_t active = x->cardinalList(x->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0, 0);
        // A manager may leave a window that has gone there.
        return active && exists(x->conn(), active) ? active : 0;
    }
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(x->conn(), xcb_get_input_focus(x->conn()), nullptr);
    const uint32_t focus = r ? r->focus : 0;
    free(r);
    return focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == x->root() ? 0 : focus;
}

bool giveFocus(uint32_t window)
{
    if (!window)
        return false;
    auto x = open();
    if (!x || !x->isViewable(window))
        return false;
    xcb_connection_t* c = x->conn();
    if (managed(*x))
        requestActive(*x, window);
    // A manager that still holds the window for the active one (xfwm4 does
    // not see an unmanaged window take the focus) does nothing on that
    // request, and the focus would stay on the root where the unmanaged
    // window left it. A window that takes the focus itself (WM_HINTS input
    // false) is left to the manager.
    if (takesInput(*x, window))
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

uint32_t activeWindow()
{
    auto x = open();
    if (!x)
        return 0;
    QList<uint32_t> v = x->cardinalList(x->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.isEmpty() ? 0 : v.first();
}

} // namespace ZvX11Activate
