/*
 * Selects raw button presses on the root window over its own X connection and turns them into Qt
 * signals. The constructor leaves the connection unset when the display or XInput 2 is lacking,
 * and isActive() and readEvents() go by that. A socket notifier wakes readEvents(), which drains
 * the queue, queries the pointer and has windowBelongsToProcess() judge the window found there.
 */
#include "ZvGlobalMouseMonitor.h"

#include "X11Connection.h"
#include "ZvDevicePixels.h"
#include "ZvX11Pointer.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <unistd.h>

struct ZvGlobalMouseMonitor::Private
{
    std::unique_ptr<zvx11::X11Connection> x;
    QSocketNotifier* notifier = nullptr;
    uint8_t xiOpcode = 0;
};

ZvGlobalMouseMonitor::ZvGlobalMouseMonitor(QObject* parent) : QObject(parent), d(new Private)
{
    if (!std::getenv("DISPLAY"))
        return;
    d->x = std::make_unique<zvx11::X11Connection>();
    if (!d->x->isOpen()) {
        d->x.reset();
        return;
    }
    xcb_connection_t* c = d->x->conn();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* v =
        ext && ext->present ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
                            : nullptr;
    if (!v || v->major_version < 2) {
        free(v);
        d->x.reset();
        return;
    }
    free(v);
    d->xiOpcode = ext->major_opcode;
    // The mask word must directly follow the header: xcb reads mask_len (1) four-byte units from
    // just behind it.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask;
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    xcb_input_xi_select_events(c, d->x->root(), 1, &mask.head);
    xcb_flush(c);
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

ZvGlobalMouseMonitor::~ZvGlobalMouseMonitor()
{
    // Goes before d closes the socket it watches; left as a child, it would be deleted by
    // QObject's destructor, after d.
    delete d->notifier;
    d->notifier = nullptr;
}

bool ZvGlobalMouseMonitor::isActive() const { return d->x != nullptr; }

void ZvGlobalMouseMonitor::readEvents()
{
    if (!d->x)
        return;
    xcb_connection_t* c = d->x->conn();
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        if ((ev->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
            if (ge->extension == d->xiOpcode && ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev);
                const int button = int(raw->detail);
                // Wheel steps (4 to 7) are no presses.
                if (button >= 1 && button <= 3) {
                    // A raw event carries no root position, so the pointer is queried now; if it
                    // moved since the press, the later place is reported.
                    ZvX11Pointer::State st;
                    ZvX11Pointer::query(&st);
                    const bool own = windowBelongsToProcess(st.child, int(getpid()));
                    emit pressed(button, zvpixels::fromNative(st.pos), own);
                }
            }
        }
        free(ev);
    }
    // A null from the poll means an empty queue or a broken connection. On a break the monitor
    // turns inactive for good, as nothing reconnects.
    if (xcb_connection_has_error(c)) {
        delete d->notifier;
        d->notifier = nullptr;
        d->x.reset();
    }
}

bool ZvGlobalMouseMonitor::windowBelongsToProcess(uint32_t topLevel, int pid)
{
    if (!topLevel || !std::getenv("DISPLAY"))
        return false;
    zvx11::X11Connection x;
    if (!x.isOpen())
        return false;
    // The client window sits at most a few levels below the frame.
    QList<uint32_t> level{topLevel};
    // Depth 0 is the top level itself, so the search reaches three levels below it.
    for (int depth = 0; depth < 4 && !level.isEmpty(); ++depth) {
        QList<uint32_t> next;
        for (uint32_t w : level) {
            const QList<uint32_t> p = x.cardinalList(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            // The first window carrying a process id decides, even when it is another program's.
            if (!p.isEmpty())
                return int(p.first()) == pid;
            next += x.children(w);
        }
        level = next;
    }
    return false;
}

#include "moc_ZvGlobalMouseMonitor.cpp"
