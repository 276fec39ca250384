/*
 * Lists the monitors of one screen with their geometry, primary flag and name. The first overload
 * opens a short-lived connection of its own and passes it to the second, which checks for RandR
 * 1.5, the version that brought monitors, then reads the list and the names. A list that ends up
 * empty counts as failure.
 */
#include "X11Monitors.h"

#include "X11Connection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace zvx11 {

bool queryMonitors(QList<X11Monitor>* out, const char* displayName)
{
    if (!out)
        return false;
    out->clear();
    X11Connection x(displayName);
    return x.isOpen() && queryMonitors(out, x.conn(), x.root());
}

bool queryMonitors(QList<X11Monitor>* out, xcb_connection_t* c, uint32_t root)
{
    if (!out || !c)
        return false;
    out->clear();
    xcb_randr_query_version_reply_t* v = xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    const bool ok = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    free(v);
    if (!ok)
        return false;
    xcb_randr_get_monitors_reply_t* r = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
    if (!r)
        return false;
    QList<xcb_get_atom_name_cookie_t> names;
    for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        X11Monitor m;
        m.geometry = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
        m.primary = it.data->primary;
        out->append(m);
        // Names come as atoms; the requests are queued here and answered in the second loop, in
        // the same order, so names[i] belongs to (*out)[i].
        names.append(xcb_get_atom_name(c, it.data->name));
    }
    free(r);
    for (int i = 0; i < names.size(); ++i) {
        xcb_get_atom_name_reply_t* n = xcb_get_atom_name_reply(c, names[i], nullptr);
        if (n)
            (*out)[i].name = QString::fromUtf8(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
        free(n);
    }
    return !out->isEmpty();
}

} // namespace zvx11
