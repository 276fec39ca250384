/*
 * Tracks whether some X client owns the compositing selection of the application's screen. The
 * first instance() call builds the single object, which takes a first reading through isActive()
 * and then subscribes to XFixes owner notices on Qt's connection. The native event filter picks
 * those notices out and calls recheck(), which asks the server again and emits activeChanged only
 * when the answer differs from m_active. The constructor and isActive() share one selection atom,
 * cached under a mutex.
 */
#include "ZvCompositor.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <mutex>

namespace {
xcb_atom_t compositorSelection(xcb_connection_t* c, int screen)
{
    // Screen 0 gives _NET_WM_CM_S0. The 0 passed as only-if-exists makes the server create a
    // missing atom, so the selection can be watched before any compositor has run.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return atom;
}

// The selection's atom for the application's screen: asked of the server
// once, its owner asked every time.
xcb_atom_t appCompositorSelection(xcb_connection_t* c)
{
    static std::mutex lock;
    static xcb_connection_t* knownFor = nullptr;
    static int knownScreen = -1;
    static xcb_atom_t known = XCB_ATOM_NONE;
    const int screen = QX11Info::appScreen();
    std::lock_guard<std::mutex> hold(lock);
    // A failed lookup leaves XCB_ATOM_NONE and is therefore tried again on the next call. A new
    // connection also asks again, because atom numbers belong to one server.
    if (c != knownFor || screen != knownScreen || known == XCB_ATOM_NONE) {
        known = compositorSelection(c, screen);
        knownFor = c;
        knownScreen = screen;
    }
    return known;
}
} // namespace

// Selection-owner notices from XFixes, read off Qt's own connection.
class ZvCompositor::Filter : public QAbstractNativeEventFilter
{
public:
    explicit Filter(ZvCompositor* owner) : m_owner(owner) {}
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (m_event < 0 || type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client. With a first event of 87, such a notice
        // arrives as 215 and masks back to 87.
        if ((ev->response_type & ~0x80) == m_event + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* sn = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
            if (sn->selection == m_atom)
                m_owner->recheck();
        }
        return false;
    }
    ZvCompositor* m_owner;
    int m_event = -1;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
};

ZvCompositor* ZvCompositor::instance()
{
    static ZvCompositor* one = new ZvCompositor;
    return one;
}

bool ZvCompositor::isActive()
{
    if (!QX11Info::isPlatformX11())
        return false;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return false;
    const xcb_atom_t atom = appCompositorSelection(c);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
    const bool owned = r && r->owner != XCB_WINDOW_NONE;
    free(r);
    return owned;
}

ZvCompositor::ZvCompositor()
{
    m_active = isActive();
    if (!QX11Info::isPlatformX11() || !QX11Info::connection() || !QCoreApplication::instance())
        return;
    xcb_connection_t* c = QX11Info::connection();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    xcb_xfixes_query_version_reply_t* v =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                                       nullptr);
    // XFixes requires the version exchange before its other requests; the reply's content is not
    // used.
    free(v);
    m_filter = new Filter(this);
    m_filter->m_event = ext->first_event;
    m_filter->m_atom = appCompositorSelection(c);
    // Installed only after m_event and m_atom are filled in, since the filter ignores everything
    // while m_event is -1.
    QCoreApplication::instance()->installNativeEventFilter(m_filter);
    // The destroy and close masks cover a compositor that exits or crashes without handing the
    // selection over.
    xcb_xfixes_select_selection_input(c, QX11Info::appRootWindow(), m_filter->m_atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
}

ZvCompositor::~ZvCompositor()
{
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter);
    delete m_filter;
}

void ZvCompositor::recheck()
{
    const bool now = isActive();
    if (now == m_active)
        return;
    // Stored before the signal, so a slot that calls active() already reads the new state.
    m_active = now;
    emit activeChanged(now);
}

#include "moc_ZvCompositor.cpp"
