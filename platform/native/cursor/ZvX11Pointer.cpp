/*
 * Asks the X server where the pointer is, which buttons are down and what the cursor looks like,
 * over one connection shared by the process. Both queries take the lock, let ensureOpen connect or
 * replace a broken connection, then wait for the server's reply. The lock is held through that
 * wait, so concurrent callers queue behind each other. Outputs are written only after a usable
 * reply has arrived.
 */
#include "ZvX11Pointer.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Shared
{
    std::mutex lock;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    bool xfixes = false;
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Opens the connection on first use; the caller holds the lock.
bool ensureOpen(Shared& s)
{
    // An xcb connection that has failed stays failed, so it is closed and replaced instead of
    // being tried again.
    if (s.conn && !xcb_connection_has_error(s.conn))
        return true;
    if (s.conn) {
        xcb_disconnect(s.conn);
        s.conn = nullptr;
    }
    if (!std::getenv("DISPLAY"))
        return false;
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    // xcb_connect hands back an object even when it fails, and that object still has to be
    // released.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name selects: ":0.1" gives screenNo 1, so one step.
    for (int i = 0; i < screenNo && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return false;
    }
    s.conn = c;
    s.root = it.data->root;
    s.xfixes = false;
    xcb_xfixes_query_version_reply_t* v =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
    if (v) {
        s.xfixes = v->major_version >= 1;
        free(v);
    }
    return true;
}

} // namespace

namespace ZvX11Pointer {

bool query(State* state)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!state || !ensureOpen(s))
        return false;
    xcb_query_pointer_reply_t* r =
        xcb_query_pointer_reply(s.conn, xcb_query_pointer(s.conn, s.root), nullptr);
    if (!r)
        return false;
    state->pos = QPoint(r->root_x, r->root_y);
    unsigned b = 0;
    if (r->mask & XCB_BUTTON_MASK_1)
        b |= LeftButton;
    // X numbers the middle button 2 and the right one 3.
    if (r->mask & XCB_BUTTON_MASK_3)
        b |= RightButton;
    if (r->mask & XCB_BUTTON_MASK_2)
        b |= MiddleButton;
    state->buttons = b;
    state->child = r->child;
    free(r);
    return true;
}

bool cursorImage(QImage* image, QPoint* hotSpot)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!image || !ensureOpen(s) || !s.xfixes)
        return false;
    xcb_xfixes_get_cursor_image_reply_t* r =
        xcb_xfixes_get_cursor_image_reply(s.conn, xcb_xfixes_get_cursor_image(s.conn), nullptr);
    if (!r)
        return false;
    const int w = r->width, h = r->height;
    const uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(r);
    const int n = xcb_xfixes_get_cursor_image_cursor_image_length(r);
    // One 32-bit value per pixel: a 24x24 cursor needs 576. A shorter reply is refused, or the row
    // copies would read past its end.
    bool ok = w > 0 && h > 0 && px && n >= w * h;
    if (ok) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            memcpy(img.scanLine(y), px + size_t(y) * w, size_t(w) * 4);
        *image = img;
        if (hotSpot)
            *hotSpot = QPoint(r->xhot, r->yhot);
    }
    free(r);
    return ok;
}

void reset()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.conn)
        xcb_disconnect(s.conn);
    // A null pointer is what makes ensureOpen connect again.
    s.conn = nullptr;
}

} // namespace ZvX11Pointer
