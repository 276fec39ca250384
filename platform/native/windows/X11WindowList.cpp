/*
 * Turns X11 window ids into X11WindowEntry records and lists them in stacking order, over one
 * X11Connection owned by the object. clientWindows() takes its ids from the window manager's list
 * on the root window, allWindows() adds the root's other children, and windowEntry() takes a
 * single id. All three meet in describe(), which queries geometry, attributes and properties and
 * leaves out windows that are gone or take input only. Bounds pass through zvpixels::fromNative()
 * on the way out.
 */
#include "X11WindowList.h"

#include "ZvDevicePixels.h"

#include "X11Connection.h"

#include <QFileInfo>
#include <QImage>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zvx11 {

X11WindowList::X11WindowList(const char* displayName) : m_x(new X11Connection(displayName)) {}

// Defined here because the header only forward-declares X11Connection, and unique_ptr needs the
// complete type to delete it.
X11WindowList::~X11WindowList() = default;

bool X11WindowList::isOpen() const
{
    return m_x->isOpen();
}

// Resolves the exe link in the process's /proc directory. The result is empty for pid 0, which
// describe() stores when a window names no process, and also when the link cannot be read, for
// instance because the process has ended.
QString X11WindowList::executableOf(int pid)
{
    if (pid <= 0)
        return QString();
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

namespace {

// Takes the reply to a request sent earlier and returns its bytes as UTF-8. A failed request gives
// a null reply and a missing property has type XCB_NONE; both yield an empty string, and free()
// accepts the null.
QString textProp(xcb_connection_t* c, xcb_get_property_cookie_t ck)
{
    QString s;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, ck, nullptr);
    if (r && r->type != XCB_NONE && r->format == 8) {
        const int n = xcb_get_property_value_length(r);
        QByteArray b((const char*)xcb_get_property_value(r), n);
        s = QString::fromUtf8(b);
    }
    free(r);
    return s;
}

QList<uint32_t> cardProp(xcb_connection_t* c, xcb_get_property_cookie_t ck)
{
    QList<uint32_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, ck, nullptr);
    if (r && r->type != XCB_NONE && r->format == 32) {
        const uint32_t* p = (const uint32_t*)xcb_get_property_value(r);
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            out.append(p[i]);
    }
    free(r);
    return out;
}

} // namespace

// Sends every request for all windows first, then collects the answers, so
// the list costs a few round trips rather than a dozen per window.
void X11WindowList::describe(const QList<uint32_t>& ids, bool managed, QList<X11WindowEntry>* out, bool requirePid)
{
    xcb_connection_t* c = m_x->conn();
    const uint32_t aNetName = m_x->atom("_NET_WM_NAME"), aUtf8 = m_x->atom("UTF8_STRING"),
                   aPid = m_x->atom("_NET_WM_PID"), aType = m_x->atom("_NET_WM_WINDOW_TYPE"),
                   aState = m_x->atom("_NET_WM_STATE"), aOpacity = m_x->atom("_NET_WM_WINDOW_OPACITY");
    const uint32_t aHidden = m_x->atom("_NET_WM_STATE_HIDDEN"), aNormal = m_x->atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                   aDialog = m_x->atom("_NET_WM_WINDOW_TYPE_DIALOG");
    struct Pending
    {
        xcb_get_geometry_cookie_t geo;
        xcb_translate_coordinates_cookie_t pos;
        xcb_get_window_attributes_cookie_t attr;
        xcb_get_property_cookie_t netName, name, cls, pid, type, state, opacity;
    };
    QVector<Pending> p(ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        const uint32_t w = ids[i];
        p[i].geo = xcb_get_geometry(c, w);
        // Geometry gives a position relative to the parent, which is often the window manager's
        // frame, so the place on the root comes from translating the window's own corner (0, 0).
        p[i].pos = xcb_translate_coordinates(c, w, m_x->root(), 0, 0);
        p[i].attr = xcb_get_window_attributes(c, w);
        // Property lengths are counted in 32-bit units: 4096 admits up to 16384 bytes of title,
        // and a longer one is cut there.
        p[i].netName = xcb_get_property(c, 0, w, aNetName, aUtf8, 0, 4096);
        p[i].name = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
        p[i].cls = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
        p[i].pid = xcb_get_property(c, 0, w, aPid, XCB_ATOM_CARDINAL, 0, 1);
        p[i].type = xcb_get_property(c, 0, w, aType, XCB_ATOM_ATOM, 0, 64);
        p[i].state = xcb_get_property(c, 0, w, aState, XCB_ATOM_ATOM, 0, 64);
        p[i].opacity = xcb_get_property(c, 0, w, aOpacity, XCB_ATOM_CARDINAL, 0, 1);
    }
    for (int i = 0; i < ids.size(); ++i) {
        X11WindowEntry e;
        e.id = ids[i];
        e.managed = managed;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, p[i].geo, nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, p[i].pos, nullptr);
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, p[i].attr, nullptr);
        // A window can be destroyed between being listed and being asked about; its requests then
        // fail and the replies are null.
        const bool exists = g && t && a;
        if (exists)
            e.bounds = zvpixels::fromNative(QRect(t->dst_x, t->dst_y, g->width, g->height));
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool inputOnly = a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        free(g);
        free(t);
        free(a);
        e.name = textProp(c, p[i].netName);
        const QString legacy = textProp(c, p[i].name);
        if (e.name.isEmpty())
            e.name = legacy;
        {
            xcb_get_property_reply_t* r = xcb_get_property_reply(c, p[i].cls, nullptr);
            if (r && r->format == 8) {
                // WM_CLASS holds two strings, each ended by a NUL, so the value of an xterm splits
                // into xterm, XTerm and an empty third part.
                const QList<QByteArray> parts =
                    QByteArray((const char*)xcb_get_property_value(r), xcb_get_property_value_length(r)).split('\0');
                if (parts.size() > 0)
                    e.instanceName = QString::fromUtf8(parts[0]);
                if (parts.size() > 1)
                    e.className = QString::fromUtf8(parts[1]);
            }
            free(r);
        }
        const QList<uint32_t> pid = cardProp(c, p[i].pid);
        e.pid = pid.isEmpty() ? 0 : (int)pid.first();
        const QList<uint32_t> types = cardProp(c, p[i].type);
        const QList<uint32_t> states = cardProp(c, p[i].state);
        const QList<uint32_t> opacity = cardProp(c, p[i].opacity);
        // Normal windows and dialogs share the ordinary layer; docks, menus,
        // tool tips, the desktop and the like do not.
        e.layer = (types.isEmpty() || types.first() == aNormal || types.first() == aDialog) ? 0 : 1;
        // The full 32-bit range maps to 0 to 1: 0xFFFFFFFF is 1.0 and 0x7FFFFFFF about 0.5.
        // Without the property the window counts as opaque.
        e.alpha = opacity.isEmpty() ? 1.0 : opacity.first() / 4294967295.0;
        e.onScreen = viewable && !states.contains(aHidden);
        // Filtering waits until here so that every reply for the window has been collected and
        // freed; skipping earlier would let unclaimed replies pile up in the connection.
        if (!exists || inputOnly)
            continue;
        if (requirePid && e.pid == 0)
            continue;
        out->append(e);
    }
}

bool X11WindowList::clientWindows(QList<X11WindowEntry>* out)
{
    if (!out)
        return false;
    out->clear();
    if (!m_x->isOpen())
        return false;
    int format = 0;
    uint32_t type = 0;
    QByteArray v =
        m_x->property(m_x->root(), m_x->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, &type, &format);
    // Type 0 is read as a missing property. A list that exists but is empty still counts as found,
    // and the method then returns true with no entries.
    const bool stacking = type != 0 && format == 32;
    if (!stacking) {
        // Some managers (xfwm4) keep only the list in the order of mapping.
        v = m_x->property(m_x->root(), m_x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, &type, &format);
        if (type == 0 || format != 32)
            return false;
    }
    const uint32_t* ids = reinterpret_cast<const uint32_t*>(v.constData());
    QList<uint32_t> list;
    for (int i = v.size() / 4 - 1; i >= 0; --i) // bottom-to-top on the wire
        list.append(ids[i]);
    if (!stacking) {
        // Front to back as their frames are stacked among the root's children.
        QHash<uint32_t, int> place;
        const QList<uint32_t> kids = m_x->children(m_x->root());
        // Children are listed bottom to top, so with three of them the topmost, at i = 2, gets
        // rank 1 and the lowest rank 3; a window whose frame is not found gets 4 and goes to the
        // back.
        for (int i = 0; i < kids.size(); ++i)
            place.insert(kids[i], kids.size() - i);
        QHash<uint32_t, int> order;
        for (uint32_t id : list)
            order.insert(id, place.value(m_x->topLevelOf(id), kids.size() + 1));
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) { return order[a] < order[b]; });
    }
    describe(list, true, out, false);
    return true;
}

bool X11WindowList::allWindows(QList<X11WindowEntry>* out)
{
    if (!out)
        return false;
    out->clear();
    if (!m_x->isOpen())
        return false;
    QList<X11WindowEntry> managed;
    clientWindows(&managed);
    // Under a manager without frames the clients are themselves children of the root; this set
    // keeps them from being listed twice.
    QSet<uint32_t> known;
    for (const X11WindowEntry& e : managed)
        known.insert(e.id);
    // Root children front to back; frames carry no process id and drop out.
    QList<uint32_t> others;
    const QList<uint32_t> kids = m_x->children(m_x->root());
    for (int i = kids.size() - 1; i >= 0; --i)
        if (!known.contains(kids[i]))
            others.append(kids[i]);
    QList<X11WindowEntry> unmanaged;
    describe(others, false, &unmanaged, true);
    *out = managed + unmanaged;
    return true;
}

// Describes one window and leaves the caller's entry untouched on failure, which covers id 0, a
// window that is gone and an input-only one. The managed flag is false in the result, because the
// client list is not consulted.
bool X11WindowList::windowEntry(uint32_t id, X11WindowEntry* out)
{
    if (!out || !m_x->isOpen() || !id)
        return false;
    QList<X11WindowEntry> one;
    describe({id}, false, &one, false);
    if (one.isEmpty())
        return false;
    *out = one.first();
    return true;
}

QImage X11WindowList::windowImage(uint32_t id)
{
    if (!m_x->isOpen())
        return QImage();
    return m_x->windowContent(id);
}

} // namespace zvx11
