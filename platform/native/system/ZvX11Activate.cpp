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

bool exists(xcb_connection_t* c, uint32_t w)
{
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!a)
        return false;
    free(a);
    return true;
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
    xcb_client_message_event_t ev;
    memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = x->atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2; // source: a pager-like tool acting for the user
    ev.data.data32[1] = XCB_CURRENT_TIME;
    ev.data.data32[2] = 0;
    xcb_send_event(c, 0, x->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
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
