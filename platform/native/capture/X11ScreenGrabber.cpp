#include "X11ScreenGrabber.h"

#include <QPainter>
#include <QRegion>
#include <QSet>

#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace zvx11 {

// Shared-memory segments of one size. A grabbed picture keeps its segment
// until the QImage is released, so frames leave without a copy.
class ShmPool : public std::enable_shared_from_this<ShmPool>
{
public:
    struct Seg
    {
        uint32_t xid = 0;
        int shmid = -1;
        uint8_t* addr = nullptr;
        size_t size = 0;
        std::weak_ptr<ShmPool> pool;
    };

    ShmPool(xcb_connection_t* c) : m_conn(c) {}
    ~ShmPool()
    {
        dropFree();
        m_closed = true;
    }

    bool supported()
    {
        if (m_checked)
            return m_supported;
        m_checked = true;
        xcb_shm_query_version_reply_t* r = xcb_shm_query_version_reply(m_conn, xcb_shm_query_version(m_conn), nullptr);
        m_supported = r != nullptr;
        free(r);
        return m_supported;
    }

    Seg* take(size_t size)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        while (!m_free.empty()) {
            Seg* s = m_free.back();
            m_free.pop_back();
            if (s->size == size)
                return s;
            destroy(s);
        }
        return create(size);
    }

    static void release(void* p)
    {
        Seg* s = static_cast<Seg*>(p);
        if (std::shared_ptr<ShmPool> pool = s->pool.lock()) {
            std::lock_guard<std::mutex> g(pool->m_mutex);
            if (pool->m_free.size() < 3) {
                pool->m_free.push_back(s);
                return;
            }
            pool->destroy(s);
            return;
        }
        // The grabber is gone; its connection detached the segment already.
        shmdt(s->addr);
        delete s;
    }

    void markFailed() { m_supported = false; }

    // Up to `count` free segments of `size`, made now and every page written once:
    // the pictures that take them later neither wait for them nor fault them in.
    void keepReady(size_t size, int count)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        int ready = 0;
        for (Seg* s : m_free)
            ready += s->size == size ? 1 : 0;
        for (; ready < count; ++ready) {
            Seg* s = create(size);
            if (!s)
                return;
            std::memset(s->addr, 0, size);
            m_free.push_back(s);
        }
    }

    void dropFree()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (Seg* s : m_free)
            destroy(s);
        m_free.clear();
    }

private:
    Seg* create(size_t size)
    {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* addr = shmat(id, nullptr, 0);
        if (addr == (void*)-1) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        Seg* s = new Seg;
        s->shmid = id;
        s->addr = static_cast<uint8_t*>(addr);
        s->size = size;
        s->xid = xcb_generate_id(m_conn);
        s->pool = weak_from_this();
        xcb_generic_error_t* e = xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, s->xid, id, 0));
        // Marked for removal now: the segment goes when the last user detaches.
        shmctl(id, IPC_RMID, nullptr);
        if (e) {
            free(e);
            shmdt(addr);
            delete s;
            m_supported = false; // a remote server, most likely
            return nullptr;
        }
        return s;
    }
    void destroy(Seg* s)
    {
        if (!m_closed)
            xcb_shm_detach(m_conn, s->xid);
        shmdt(s->addr);
        delete s;
    }

    xcb_connection_t* m_conn;
    std::mutex m_mutex;
    std::vector<Seg*> m_free;
    bool m_checked = false;
    bool m_supported = false;
    bool m_closed = false;
};

X11ScreenGrabber::X11ScreenGrabber(const char* displayName) : m_x(displayName)
{
    if (m_x.isOpen())
        m_pool = std::make_shared<ShmPool>(m_x.conn());
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    setTrackChanges(false);
    dropWallpaper();
    m_contentPool.reset();
    m_pool.reset();
}

void X11ScreenGrabber::handleEvents()
{
    xcb_connection_t* c = m_x.conn();
    if (!c)
        return;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
        handleEvent(ev);
        free(ev);
    }
}

void X11ScreenGrabber::handleEvent(void* event)
{
    auto* ev = static_cast<xcb_generic_event_t*>(event);
    const int type = ev->response_type & 0x7f;
    switch (type) {
    case XCB_DESTROY_NOTIFY:
        // Its redirection and damage object went with it.
        m_offScreen.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
        m_fresh.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
        m_drawn.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
        m_windowsStale = true;
        break;
    case XCB_CREATE_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
        m_windowsStale = true;
        break;
    case XCB_PROPERTY_NOTIFY:
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_XSETROOT_ID"})
            if (reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == m_x.atom(name))
                m_wallpaperKnown = false;
        break;
    default:
        if (type == m_shapeEvent)
            m_shapes.remove(reinterpret_cast<xcb_shape_notify_event_t*>(ev)->affected_window);
        else if (type == m_damageEvent)
            noteDrawing(reinterpret_cast<xcb_damage_notify_event_t*>(ev));
        // Drawing notices of the damage object, and errors of requests
        // nobody checked: only let go.
        break;
    }
}

bool X11ScreenGrabber::waitUntilGone(const QList<uint32_t>& windows, const QRect& area, int ms,
                                     const std::function<void()>& hide)
{
    startLeaving(windows, area, ms, hide);
    bool drawn = false;
    int wakeMs = 0;
    while (!stepLeaving(&drawn, &wakeMs)) {
        pollfd p{socket(), POLLIN, 0};
        ::poll(&p, 1, wakeMs);
    }
    endLeaving();
    return drawn;
}

int X11ScreenGrabber::socket() const
{
    return m_x.conn() ? xcb_get_file_descriptor(m_x.conn()) : -1;
}

void X11ScreenGrabber::startLeaving(const QList<uint32_t>& windows, const QRect& area, int ms,
                                    const std::function<void()>& hide)
{
    endLeaving();
    Leaving& w = m_leaving;
    w.active = true;
    w.ms = ms;
    w.clock.start();
    xcb_connection_t* c = m_x.conn();
    if (!c) {
        if (hide)
            hide();
        w.over = w.drawn = true;
        return;
    }
    const QRect r = clipToRoot(area, true);
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (uint32_t id : windows) {
        const uint32_t top = id ? m_x.topLevelOf(id) : 0;
        if (!top || w.watched.contains(top))
            continue;
        // Its unmap comes as an event from here on; whether it shows is asked
        // after, so none is missed.
        xcb_change_window_attributes(c, top, XCB_CW_EVENT_MASK, &structure);
        w.watched.append(top);
        if (!m_x.isViewable(top))
            continue;
        const X11Geometry g = m_x.geometry(top);
        if (!g.valid)
            continue;
        w.going.insert(top);
        X11Connection::TopLevel t;
        t.id = top;
        t.outer = g.outer;
        t.border = g.borderWidth;
        t.depth = g.depth;
        // Only what it showed of itself (a shaped overlay shows little).
        w.covered += shapeOf(t) & r;
        m_shapes.remove(top);
    }
    if (w.going.isEmpty()) {
        if (hide)
            hide();
        w.over = w.drawn = true;
        return;
    }
    // What is drawn on the screen from here on (the damage extension wants
    // the client's version first).
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (ext && ext->present) {
        free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        w.damage = xcb_generate_id(c);
        xcb_damage_create(c, w.damage, m_x.root(), XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
        w.damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    }
    // Drawing reported after this point came after the windows left: when this
    // hides them, what is drawn from the moment they go counts (the server has
    // taken the mark before the hide is asked for).
    if (hide) {
        if (w.damage) {
            w.since = uint16_t(xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE).sequence);
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            w.counting = true;
        }
        hide();
    }
    xcb_flush(c);
}

bool X11ScreenGrabber::stepLeaving(bool* drawn, int* wakeMs)
{
    Leaving& w = m_leaving;
    xcb_connection_t* c = m_x.conn();
    if (!w.active || w.over || !c) {
        *drawn = !w.active || w.drawn || !c;
        return true;
    }
    xcb_flush(c);
    for (;;) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const int type = ev->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY)
                w.going.remove(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
            else if (type == XCB_DESTROY_NOTIFY)
                w.going.remove(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
            if (type == w.damageEvent && w.damageEvent >= 0) {
                const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(ev);
                if (w.counting && d->damage == w.damage && uint16_t(d->sequence - w.since) < 0x8000) {
                    w.got += QRect(d->area.x, d->area.y, d->area.width, d->area.height);
                    w.quiet.start();
                }
            } else {
                handleEvent(ev);
            }
            free(ev);
        }
        if (xcb_connection_has_error(c)) {
            w.over = true;
            break;
        }
        if (w.gone || !w.going.isEmpty())
            break;
        // Gone: unmapped by the program and then its frame by the manager.
        // The programs beneath are given their quiet spell from here on.
        w.gone = true;
        if (!w.got.isEmpty())
            w.quiet.start();
        if (!w.counting && w.damage) {
            w.since = uint16_t(xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE).sequence);
            w.counting = true;
        }
        w.want = w.covered;
        if (!m_x.compositorActive()) {
            // The root's own background is painted by the server as a window
            // leaves; the other windows' programs paint their parts themselves.
            QRegion others;
            for (const X11Connection::TopLevel& t : m_x.viewableTopLevels())
                others += t.outer;
            w.want &= others;
        }
        xcb_flush(c);
        // What those round trips brought in is read too.
    }
    const bool redrawn = w.gone && (w.want - w.got).isEmpty();
    const int left = w.ms - int(w.clock.elapsed());
    // A program that draws only some of its part (text over its background,
    // which the server painted) is done once it is quiet.
    const bool quiet = w.gone && !w.got.isEmpty() && w.quiet.isValid() && w.quiet.elapsed() > kQuietMs;
    if (w.over || redrawn || (w.gone && !w.damage) || quiet || left <= 0) {
        w.over = true;
        w.drawn = redrawn;
        *drawn = redrawn;
        return true;
    }
    *wakeMs = left;
    if (w.gone && !w.got.isEmpty() && w.quiet.isValid())
        *wakeMs = qMin(left, int(kQuietMs + 1 - w.quiet.elapsed()));
    *wakeMs = qMax(*wakeMs, 1);
    return false;
}

void X11ScreenGrabber::endLeaving()
{
    Leaving& w = m_leaving;
    xcb_connection_t* c = m_x.conn();
    if (w.active && c) {
        if (w.damage)
            xcb_damage_destroy(c, w.damage);
        const uint32_t none = 0;
        for (uint32_t top : qAsConst(w.watched))
            xcb_change_window_attributes(c, top, XCB_CW_EVENT_MASK, &none);
        // Their last notices are read now: one coming in while a picture is
        // read would be taken for a window that moved meanwhile.
        if (!w.watched.isEmpty()) {
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            handleEvents();
        }
        xcb_flush(c);
    }
    w = Leaving();
}

void X11ScreenGrabber::followWindows()
{
    xcb_connection_t* c = m_x.conn();
    if (m_following || !c)
        return;
    // The windows' changes come as events from here on; the facts are asked
    // once more after the events are asked for, so none is missed.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_x.root(), XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    m_shapeEvent = shape && shape->present ? shape->first_event + XCB_SHAPE_NOTIFY : -1;
    m_following = true;
    forgetWindows();
}

void X11ScreenGrabber::stopFollowing()
{
    xcb_connection_t* c = m_x.conn();
    if (!c)
        return;
    if (m_following) {
        const uint32_t none = 0;
        xcb_change_window_attributes(c, m_x.root(), XCB_CW_EVENT_MASK, &none);
        m_following = false;
    }
    forgetWindows();
    for (uint32_t id : m_drawn.keys())
        forgetDrawn(id);
    if (m_contentPool)
        m_contentPool->dropFree();
    releaseAllOffScreen();
    xcb_flush(c);
}

void X11ScreenGrabber::forgetWindows()
{
    if (xcb_connection_t* c = m_x.conn())
        for (uint32_t pix : qAsConst(m_content))
            xcb_free_pixmap(c, pix);
    m_content.clear();
    m_tops.clear();
    m_topOf.clear();
    m_shapes.clear();
    m_windowsStale = true;
}

const QList<X11Connection::TopLevel>& X11ScreenGrabber::topLevels()
{
    handleEvents();
    // Without the structure events nothing tells when they change: asked every time.
    if (m_windowsStale || !m_following) {
        forgetWindows();
        m_tops = m_x.viewableTopLevels();
        m_windowsStale = false;
    }
    return m_tops;
}

uint32_t X11ScreenGrabber::topLevelOf(uint32_t window)
{
    auto it = m_topOf.constFind(window);
    if (it != m_topOf.constEnd())
        return it.value();
    const uint32_t top = m_x.topLevelOf(window);
    m_topOf.insert(window, top);
    return top;
}

bool X11ScreenGrabber::shmActive() const
{
    return m_shmEnabled && m_pool && m_pool->supported();
}

QImage X11ScreenGrabber::grabRootShm(const QRect& r, void** segment)
{
    const size_t size = (size_t)r.width() * r.height() * 4;
    ShmPool::Seg* s = m_pool->take(size);
    if (!s)
        return QImage();
    xcb_generic_error_t* e = nullptr;
    xcb_shm_get_image_reply_t* rep = xcb_shm_get_image_reply(
        m_x.conn(),
        xcb_shm_get_image(m_x.conn(), m_x.root(), (int16_t)r.x(), (int16_t)r.y(), (uint16_t)r.width(),
                          (uint16_t)r.height(), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s->xid, 0),
        &e);
    free(e);
    if (!rep || rep->depth != 24) {
        free(rep);
        ShmPool::release(s);
        return QImage();
    }
    free(rep);
    if (segment)
        *segment = s;
    return QImage(s->addr, r.width(), r.height(), r.width() * 4, QImage::Format_RGB32, &ShmPool::release, s);
}

namespace {

// Beyond this many changed rectangles their bounding box is read instead.
const int kMaxChangedRects = 32;
// The whole area is read again now and then, whatever the server reported:
// drawing it does not see (a driver's own) lasts no longer than this.
const qint64 kFullReadMs = 2000;

} // namespace

void X11ScreenGrabber::releaseSpareMemory()
{
    if (m_pool)
        m_pool->dropFree();
    if (m_x.conn())
        xcb_flush(m_x.conn());
}

bool X11ScreenGrabber::setTrackChanges(bool on)
{
    xcb_connection_t* c = m_x.conn();
    if (!on) {
        if (m_damage && c) {
            xcb_damage_destroy(c, m_damage);
            xcb_xfixes_destroy_region(c, m_region);
            xcb_flush(c);
            handleEvents();
        }
        stopFollowing();
        m_damage = m_region = 0;
        m_mirror = QImage();
        m_mirrorSeg = nullptr;
        m_scratch = QImage();
        m_scratchSeg = nullptr;
        return true;
    }
    if (m_damage)
        return true;
    if (!c || !shmActive() || m_x.rootDepth() != 24)
        return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present)
        return false;
    // Both extensions want the client's version before anything else.
    xcb_damage_query_version_cookie_t dv = xcb_damage_query_version(c, 1, 1);
    xcb_xfixes_query_version_cookie_t fv = xcb_xfixes_query_version(c, 4, 0);
    xcb_damage_query_version_reply_t* d = xcb_damage_query_version_reply(c, dv, nullptr);
    xcb_xfixes_query_version_reply_t* f = xcb_xfixes_query_version_reply(c, fv, nullptr);
    const bool usable = d && f && f->major_version >= 2;
    free(d);
    free(f);
    if (!usable)
        return false;
    const uint32_t region = xcb_generate_id(c);
    const uint32_t damage = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, 0, nullptr);
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_damage_create_checked(c, damage, m_x.root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (e) {
        free(e);
        xcb_xfixes_destroy_region(c, region);
        xcb_flush(c);
        return false;
    }
    m_damage = damage;
    m_region = region;
    m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    m_mirror = QImage();
    return true;
}

QImage X11ScreenGrabber::grabTracked(const QRect& r)
{
    xcb_connection_t* c = m_x.conn();
    // Read whole: the first time, for another area, every few seconds, and when
    // the last picture is still held (it is not ours to write into then).
    if (m_mirror.isNull() || m_mirrorRect != r || !m_mirror.isDetached() || m_sinceFull.elapsed() >= kFullReadMs) {
        // A new area: the segments of this picture, of the changed parts and of a
        // composed picture are made with the first picture, ahead of the others.
        if (m_mirror.isNull() || m_mirrorRect != r)
            m_pool->keepReady((size_t)r.width() * r.height() * 4, 3);
        m_mirror = QImage(); // its segment goes back to the pool, to be taken again at once
        m_mirrorSeg = nullptr;
        // Cleared before the read: what is drawn from here on is read next time.
        xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
        void* seg = nullptr;
        QImage img = grabRootShm(r, &seg);
        handleEvents();
        if (img.isNull())
            return img;
        m_mirror = img;
        m_mirrorSeg = seg;
        m_mirrorRect = r;
        m_sinceFull.start();
        return img;
    }

    xcb_damage_subtract(c, m_damage, XCB_NONE, m_region);
    xcb_xfixes_fetch_region_reply_t* fr = xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, m_region), nullptr);
    handleEvents();
    if (!fr) {
        m_mirror = QImage();
        return grabTracked(r);
    }
    QVector<QRect> parts;
    long long changed = 0;
    QRect bounds;
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(fr);
    const int n = xcb_xfixes_fetch_region_rectangles_length(fr);
    for (int i = 0; i < n; ++i) {
        const QRect part = QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).intersected(r);
        if (part.isEmpty())
            continue;
        parts.append(part.translated(-r.topLeft()));
        changed += (long long)part.width() * part.height();
        bounds |= parts.last();
    }
    free(fr);
    if (parts.isEmpty())
        return m_mirror;
    if (parts.size() > kMaxChangedRects) {
        parts = {bounds};
        changed = (long long)bounds.width() * bounds.height();
    }
    auto* mirror = static_cast<ShmPool::Seg*>(m_mirrorSeg);
    const long long whole = (long long)r.width() * r.height();
    if (changed * 2 > whole)
        parts = {QRect(QPoint(0, 0), r.size())};

    // Rows as wide as the area land in place; other parts go to a scratch
    // segment, one after another, and are copied over from there.
    const size_t size = (size_t)whole * 4;
    if (m_scratch.isNull() || m_scratch.sizeInBytes() != qsizetype(size)) {
        m_scratch = QImage();
        ShmPool::Seg* s = m_pool->take(size);
        if (!s) {
            m_mirror = QImage();
            return grabTracked(r);
        }
        m_scratchSeg = s;
        m_scratch = QImage(s->addr, r.width(), r.height(), r.width() * 4, QImage::Format_RGB32, &ShmPool::release, s);
    }
    auto* scratch = static_cast<ShmPool::Seg*>(m_scratchSeg);
    struct Pending
    {
        QRect part;
        size_t offset;
        bool inPlace;
        xcb_shm_get_image_cookie_t cookie;
    };
    QVector<Pending> pending;
    size_t used = 0;
    for (const QRect& part : parts) {
        const bool inPlace = part.width() == r.width();
        const size_t offset = inPlace ? (size_t)part.y() * r.width() * 4 : used;
        const QPoint at = part.topLeft() + r.topLeft();
        pending.append({part, offset, inPlace,
                        xcb_shm_get_image(c, m_x.root(), (int16_t)at.x(), (int16_t)at.y(), (uint16_t)part.width(),
                                          (uint16_t)part.height(), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          inPlace ? mirror->xid : scratch->xid, (uint32_t)offset)});
        if (!inPlace)
            used += (size_t)part.width() * part.height() * 4;
    }
    bool ok = true;
    for (const Pending& p : pending) {
        xcb_generic_error_t* e = nullptr;
        xcb_shm_get_image_reply_t* rep = xcb_shm_get_image_reply(c, p.cookie, &e);
        ok = ok && rep && !e && rep->depth == 24;
        free(rep);
        free(e);
    }
    if (!ok) {
        m_mirror = QImage();
        return grabTracked(r);
    }
    const size_t stride = (size_t)r.width() * 4;
    for (const Pending& p : pending) {
        if (p.inPlace)
            continue;
        const size_t rowBytes = (size_t)p.part.width() * 4;
        const uint8_t* from = scratch->addr + p.offset;
        uint8_t* to = mirror->addr + (size_t)p.part.y() * stride + (size_t)p.part.x() * 4;
        for (int y = 0; y < p.part.height(); ++y, from += rowBytes, to += stride)
            std::memcpy(to, from, rowBytes);
    }
    return m_mirror;
}

QRect X11ScreenGrabber::clipToRoot(const QRect& area, bool refresh)
{
    if (refresh || m_knownRoot.isEmpty() || !m_knownRoot.contains(area))
        m_knownRoot = m_x.rootRect();
    return area.intersected(m_knownRoot);
}

QImage X11ScreenGrabber::grabArea(const QRect& area)
{
    if (!m_x.isOpen())
        return QImage();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A root made smaller since it was last asked makes the grab fail:
        // then its size is asked and the grab tried once more.
        const QRect r = clipToRoot(area, attempt > 0);
        if (r.isEmpty())
            return QImage();
        if (shmActive() && m_x.rootDepth() == 24) {
            QImage img = m_damage ? grabTracked(r) : grabRootShm(r);
            if (!img.isNull())
                return img;
        }
        QImage img = m_x.readDrawable(m_x.root(), r, m_x.rootDepth() == 32 ? 32 : 24);
        if (!img.isNull())
            return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    }
    return QImage();
}

X11ScreenGrabber::Wallpaper X11ScreenGrabber::wallpaper(const QRect& area)
{
    // Kept while the root's properties say nothing new and for a while at
    // most: a plain colour set anew names no property.
    if (m_wallpaperKnown && m_following && m_wallpaperAge.isValid() && m_wallpaperAge.elapsed() < 2000
        && (m_wallpaper.tiled || m_wallpaper.solid || m_wallpaper.covers.contains(area)))
        return m_wallpaper;
    dropWallpaper();
    m_wallpaperKnown = true;
    m_wallpaperAge.start();
    Wallpaper& w = m_wallpaper;
    // What the server paints there itself.
    if (const uint32_t own = m_x.rootBackground(area)) {
        w.pixmap = own;
        w.owned = true;
        w.covers = area;
        w.depth = m_x.rootDepth();
        return w;
    }
    // A compositor draws the screen: the wallpaper its property names.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_XSETROOT_ID"}) {
        uint32_t type = 0;
        const QByteArray v = m_x.property(m_x.root(), m_x.atom(name), XCB_ATOM_PIXMAP, &type);
        if (v.size() < 4)
            continue;
        const uint32_t pix = *reinterpret_cast<const uint32_t*>(v.constData());
        const X11Geometry g = m_x.geometry(pix);
        if (g.valid && g.outer.width() > 0 && g.outer.height() > 0) {
            w.pixmap = pix;
            w.tiled = true;
            w.covers = QRect(QPoint(0, 0), g.outer.size());
            w.depth = g.depth;
            return w;
        }
    }
    // None: it fills the desktop with a colour of its own, the one it shows
    // where no window lies.
    const QRect root = m_x.rootRect();
    // Translucent windows (frames and dimming over the whole screen) let it
    // show; away from the screen's edges, where such a frame draws.
    QRegion windows;
    for (const X11Connection::TopLevel& t : topLevels())
        if (t.depth != 32)
            windows += t.outer;
    const QRect inner = root.adjusted(40, 40, -40, -40);
    for (const QPoint& at : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), root.center()}) {
        if (windows.contains(at))
            continue;
        const QImage px = m_x.readDrawable(m_x.root(), QRect(at, QSize(1, 1)), m_x.rootDepth() == 32 ? 32 : 24);
        if (px.isNull())
            continue;
        w.solid = true;
        w.colour = px.pixel(0, 0) | 0xff000000u;
        return w;
    }
    return w;
}

void X11ScreenGrabber::dropWallpaper()
{
    if (m_wallpaper.owned && m_wallpaper.pixmap && m_x.conn())
        xcb_free_pixmap(m_x.conn(), m_wallpaper.pixmap);
    m_wallpaper = Wallpaper();
    m_wallpaperKnown = false;
}

void X11ScreenGrabber::paintBackground(QImage& img, const QRect& area, const QRect& part, const Wallpaper& wallpaper)
{
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect local = part.translated(-area.topLeft());
    p.fillRect(local, wallpaper.solid ? QColor::fromRgb(wallpaper.colour) : QColor(Qt::black));
    if (!wallpaper.pixmap)
        return;
    if (!wallpaper.tiled) {
        const QRect t = part.intersected(wallpaper.covers);
        const QImage bg = m_x.readDrawable(wallpaper.pixmap, t.translated(-wallpaper.covers.topLeft()), wallpaper.depth);
        if (!bg.isNull())
            p.drawImage(t.topLeft() - area.topLeft(), bg);
        return;
    }
    // Wallpapers are tiled from the root's origin.
    const QRect tile = wallpaper.covers;
    for (int ty = (part.top() / tile.height()) * tile.height(); ty <= part.bottom(); ty += tile.height()) {
        for (int tx = (part.left() / tile.width()) * tile.width(); tx <= part.right(); tx += tile.width()) {
            const QRect t = part.intersected(tile.translated(tx, ty));
            if (t.isEmpty())
                continue;
            const QImage bg = m_x.readDrawable(wallpaper.pixmap, t.translated(-tx, -ty), wallpaper.depth);
            if (!bg.isNull())
                p.drawImage(t.topLeft() - area.topLeft(), bg);
        }
    }
}

QRegion X11ScreenGrabber::shapeOf(const X11Connection::TopLevel& t)
{
    auto it = m_shapes.constFind(t.id);
    if (it != m_shapes.constEnd())
        return it.value();
    xcb_connection_t* c = m_x.conn();
    QRegion shown = t.outer;
    if (m_shapeEvent >= 0 || !m_following) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
        if (ext && ext->present) {
            // Told when it changes from here on.
            if (m_following)
                xcb_shape_select_input(c, t.id, 1);
            xcb_shape_get_rectangles_reply_t* r =
                xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, t.id, XCB_SHAPE_SK_BOUNDING), nullptr);
            if (r) {
                // Shape rectangles are relative to the window's origin, inside its border.
                const QPoint origin = t.outer.topLeft() + QPoint(t.border, t.border);
                QRegion one;
                const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
                const int n = xcb_shape_get_rectangles_rectangles_length(r);
                for (int i = 0; i < n; ++i)
                    one += QRect(origin.x() + rects[i].x, origin.y() + rects[i].y, rects[i].width, rects[i].height);
                free(r);
                shown = one & t.outer;
            }
        }
    }
    m_shapes.insert(t.id, shown);
    return shown;
}

X11ScreenGrabber::Cut X11ScreenGrabber::cutFor(const QRect& area, const QList<uint32_t>& excluded)
{
    Cut cut;
    // The events first: what they change is asked again before it is used.
    const QList<X11Connection::TopLevel> tops = topLevels();
    QSet<uint32_t> excludedTops;
    for (uint32_t id : excluded)
        if (const uint32_t t = topLevelOf(id))
            excludedTops.insert(t);
    for (uint32_t id : m_drawn.keys())
        if (!excludedTops.contains(id))
            forgetDrawn(id);
    QList<X11Connection::TopLevel> over; // the others over the area, bottom to top
    for (const X11Connection::TopLevel& t : tops) {
        if (!t.outer.intersects(area))
            continue;
        if (excludedTops.contains(t.id))
            cut.region += coveredBy(t) & area;
        else
            over.append(t);
    }
    // Only the windows that show somewhere in the cut, top down: an opaque one
    // hides what lies under it there (it is drawn over its whole shape).
    QRegion open = cut.region;
    for (int i = over.size() - 1; i >= 0 && !open.isEmpty(); --i) {
        const X11Connection::TopLevel& t = over.at(i);
        if (!open.intersects(t.outer))
            continue;
        const QRegion shown = shapeOf(t);
        if (!open.intersects(shown))
            continue;
        cut.beneath.prepend(t);
        if (t.depth != 32)
            open -= shown;
    }
    cut.bare = open;
    return cut;
}

uint32_t X11ScreenGrabber::contentOf(const X11Connection::TopLevel& t)
{
    auto it = m_content.constFind(t.id);
    if (it != m_content.constEnd())
        return it.value();
    // Named once while the window stands still: resizing, unmapping or mapping it
    // again comes as an event, which names it anew.
    const uint32_t pix = m_following ? m_x.nameWindowPixmap(t.id) : 0;
    if (pix)
        m_content.insert(t.id, pix);
    return pix;
}

void X11ScreenGrabber::exposeBeneath(uint32_t window, QPoint origin, const QRegion& region, int depth)
{
    xcb_connection_t* c = m_x.conn();
    for (const QRect& r : region) {
        const QRect local = r.translated(-origin);
        xcb_clear_area(c, 1, window, int16_t(local.x()), int16_t(local.y()), uint16_t(local.width()),
                       uint16_t(local.height()));
    }
    if (depth >= 8)
        return;
    const QList<uint32_t> kids = m_x.children(window);
    QVector<xcb_get_window_attributes_cookie_t> attrs(kids.size());
    QVector<xcb_get_geometry_cookie_t> geos(kids.size());
    for (int i = 0; i < kids.size(); ++i) {
        attrs[i] = xcb_get_window_attributes(c, kids[i]);
        geos[i] = xcb_get_geometry(c, kids[i]);
    }
    for (int i = 0; i < kids.size(); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attrs[i], nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geos[i], nullptr);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            const QPoint inner = origin + QPoint(g->x + g->border_width, g->y + g->border_width);
            const QRegion part = region & QRect(inner, QSize(g->width, g->height));
            if (!part.isEmpty())
                exposeBeneath(kids[i], inner, part, depth + 1);
        }
        free(a);
        free(g);
    }
}

bool X11ScreenGrabber::redirectFor(const Cut& cut)
{
    if (m_x.isRedirected())
        return true; // every window's content is kept already
    if (!m_x.hasComposite())
        return false;
    // Only these: the server copies a redirected window's every drawing to the
    // screen once more, and a window that changes all over (a video, a game)
    // under the left-out one costs as much as reading the screen again.
    QSet<uint32_t> wanted;
    for (const X11Connection::TopLevel& t : cut.beneath)
        wanted.insert(t.id);
    bool changed = false;
    for (uint32_t id : m_offScreen.values())
        if (!wanted.contains(id)) {
            releaseOffScreen(id);
            changed = true;
        }
    for (const X11Connection::TopLevel& t : cut.beneath) {
        if (m_offScreen.contains(t.id))
            continue;
        // Named before redirecting: only a window no one kept off-screen yet
        // gets new content, a copy of the screen. One a compositor keeps
        // (every window, with one) has its own, complete and current.
        uint32_t kept = m_content.value(t.id);
        if (!kept && (kept = m_x.nameWindowPixmap(t.id)))
            m_content.insert(t.id, kept);
        if (!m_x.redirectWindow(t.id))
            continue;
        m_offScreen.insert(t.id);
        changed = true;
        if (kept)
            continue;
        // What it can draw over: nothing outside its shape (a frame's
        // rounded corners) is ever drawn, so it is not waited for.
        const QRegion part = cut.region & shapeOf(t);
        const QPoint origin = t.outer.topLeft() + QPoint(t.border, t.border);
        // Told as it draws (while changes are tracked), so the pictures know
        // when the part has been repainted.
        if (m_damage && !part.isEmpty()) {
            Fresh f;
            f.damage = xcb_generate_id(m_x.conn());
            f.origin = origin;
            f.want = part;
            xcb_damage_create(m_x.conn(), f.damage, t.id, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
            // A new damage object reports the whole window at once: no drawing.
            f.since = uint16_t(xcb_damage_subtract(m_x.conn(), f.damage, XCB_NONE, XCB_NONE).sequence);
            m_fresh.insert(t.id, f);
        }
        if (!part.isEmpty())
            exposeBeneath(t.id, origin, part, 0);
    }
    if (changed)
        xcb_flush(m_x.conn());
    return true;
}

void X11ScreenGrabber::noteDrawing(const xcb_damage_notify_event_t* ev)
{
    auto it = m_drawn.find(ev->drawable);
    if (it == m_drawn.end() || it->damage != ev->damage) {
        noteRepaint(ev);
        return;
    }
    // Reports from before the subtract are the creation's; its content is read whole then.
    if (uint16_t(ev->sequence - it->since) < 0x8000)
        it->dirty += QRect(ev->area.x + it->border, ev->area.y + it->border, ev->area.width, ev->area.height);
}

bool X11ScreenGrabber::composited()
{
    // Asked now and then: a compositor that starts or stops makes no window event here.
    if (!m_compositedAge.isValid() || m_compositedAge.elapsed() >= 1000) {
        m_composited = m_x.compositorActive();
        m_compositedAge.start();
    }
    return m_composited;
}

bool X11ScreenGrabber::damageReady()
{
    xcb_connection_t* c = m_x.conn();
    const xcb_query_extension_reply_t* ext = c ? xcb_get_extension_data(c, &xcb_damage_id) : nullptr;
    if (!ext || !ext->present)
        return false;
    if (!m_damageVersioned) {
        // The extension wants the client's version first.
        free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        m_damageVersioned = true;
    }
    m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    return true;
}

namespace {

// Where a picture with an alpha channel is not clear: a row's runs, rows
// alike joined into one band, which is the order QRegion keeps itself.
QRegion notClear(const QImage& img)
{
    QVector<QRect> rects;
    QVector<QPair<int, int>> band, row;
    int bandTop = 0;
    const auto close = [&](int bottom) {
        for (const auto& run : qAsConst(band))
            rects.append(QRect(run.first, bandTop, run.second - run.first, bottom - bandTop));
    };
    for (int y = 0; y < img.height(); ++y) {
        row.clear();
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < img.width() && qAlpha(line[x]) != 0)
                ++x;
            row.append({start, x});
        }
        if (row != band) {
            close(y);
            band = row;
            bandTop = y;
        }
    }
    close(img.height());
    QRegion out;
    if (!rects.isEmpty())
        out.setRects(rects.constData(), rects.size());
    return out;
}

} // namespace

QRegion X11ScreenGrabber::coveredBy(const X11Connection::TopLevel& t)
{
    const QRegion shape = shapeOf(t);
    // Without a compositor the server shows such a window itself, clear parts
    // and all (black), so all of its shape is left out.
    if (t.depth != 32 || !m_following || !composited() || !damageReady())
        return shape;
    xcb_connection_t* c = m_x.conn();
    const QRect whole(QPoint(0, 0), t.outer.size());
    auto it = m_drawn.find(t.id);
    if (it == m_drawn.end()) {
        Drawn d;
        d.damage = xcb_generate_id(c);
        d.border = t.border;
        xcb_damage_create(c, d.damage, t.id, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
        d.since = uint16_t(xcb_damage_subtract(c, d.damage, XCB_NONE, XCB_NONE).sequence);
        it = m_drawn.insert(t.id, d);
    }
    if (it->size != whole.size()) {
        it->size = whole.size();
        it->border = t.border;
        it->shows = QRegion();
        it->dirty = whole;
    }
    if (!it->dirty.isEmpty()) {
        // Read after the damage object was made: what it draws from here on
        // is reported, and read again with the next picture.
        const QRect part = it->dirty.boundingRect() & whole;
        const uint32_t pix = part.isEmpty() ? 0 : contentOf(t);
        const QImage img = pix ? readContent(pix, part) : QImage();
        if (!part.isEmpty() && img.isNull())
            return shape;
        it->shows -= part;
        if (!img.isNull())
            it->shows += notClear(img).translated(part.topLeft());
        it->dirty = QRegion();
    }
    return it->shows.translated(t.outer.topLeft()) & shape;
}

QImage X11ScreenGrabber::readContent(uint32_t pixmap, const QRect& part)
{
    // A whole screen's worth through the socket and fresh memory takes most of
    // a second on busy cores; shared memory kept for the next read does not.
    xcb_connection_t* c = m_x.conn();
    if (shmActive() && qint64(part.width()) * part.height() >= 256 * 256) {
        if (!m_contentPool)
            m_contentPool = std::make_shared<ShmPool>(c);
        if (ShmPool::Seg* s = m_contentPool->take(size_t(part.width()) * part.height() * 4)) {
            xcb_generic_error_t* e = nullptr;
            xcb_shm_get_image_reply_t* rep = xcb_shm_get_image_reply(
                c,
                xcb_shm_get_image(c, pixmap, int16_t(part.x()), int16_t(part.y()), uint16_t(part.width()),
                                  uint16_t(part.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s->xid, 0),
                &e);
            free(e);
            const bool ok = rep && rep->depth == 32;
            free(rep);
            if (ok)
                return QImage(s->addr, part.width(), part.height(), part.width() * 4,
                              QImage::Format_ARGB32_Premultiplied, &ShmPool::release, s);
            ShmPool::release(s);
        }
    }
    return m_x.readDrawable(pixmap, part, 32);
}

void X11ScreenGrabber::forgetDrawn(uint32_t window)
{
    const Drawn d = m_drawn.take(window);
    // Unchecked: a window gone took its damage object with it.
    if (d.damage && m_x.conn())
        xcb_damage_destroy(m_x.conn(), d.damage);
}

void X11ScreenGrabber::noteRepaint(const xcb_damage_notify_event_t* ev)
{
    auto it = m_fresh.find(ev->drawable);
    // Reports from before the subtract are the creation's.
    if (it == m_fresh.end() || it->damage != ev->damage || uint16_t(ev->sequence - it->since) >= 0x8000)
        return;
    it->got += QRect(it->origin.x() + ev->area.x, it->origin.y() + ev->area.y, ev->area.width, ev->area.height);
    if ((it->want - it->got).isEmpty())
        forgetFresh(it.key());
}

void X11ScreenGrabber::forgetFresh(uint32_t window)
{
    const Fresh f = m_fresh.take(window);
    if (f.damage)
        xcb_damage_destroy(m_x.conn(), f.damage);
}

void X11ScreenGrabber::releaseOffScreen(uint32_t window)
{
    forgetFresh(window);
    m_x.unredirectWindow(window);
    m_offScreen.remove(window);
    // A pixmap named while it was redirected would show it as it was then.
    const uint32_t pix = m_content.take(window);
    if (pix)
        xcb_free_pixmap(m_x.conn(), pix);
}

void X11ScreenGrabber::releaseAllOffScreen()
{
    if (m_offScreen.isEmpty())
        return;
    for (uint32_t id : m_offScreen.values())
        releaseOffScreen(id);
    xcb_flush(m_x.conn());
}

bool X11ScreenGrabber::prepareLeavingOut(const QRect& area, const QList<uint32_t>& excluded)
{
    if (!m_x.isOpen() || !m_x.hasComposite())
        return false;
    followWindows();
    if (excluded.isEmpty() || m_x.isRedirected())
        return true;
    const QRect r = clipToRoot(area, false);
    const Cut cut = cutFor(r, excluded);
    if (!cut.region.isEmpty())
        return redirectFor(cut);
    releaseAllOffScreen();
    return true;
}

QImage X11ScreenGrabber::grabAreaExcluding(const QRect& area, const QList<uint32_t>& excluded)
{
    if (!m_x.isOpen())
        return QImage();
    const QRect r = clipToRoot(area, false);
    if (r.isEmpty())
        return QImage();
    if (excluded.isEmpty()) {
        releaseAllOffScreen();
        return grabArea(r);
    }
    followWindows();
    const Cut cut = cutFor(r, excluded);
    // A window whose content is kept off-screen from now on starts with a copy
    // of the screen, the left-out window included, until it has repainted:
    // there the picture keeps what it showed the time before.
    QRegion fresh;
    if (!m_x.isRedirected())
        for (const X11Connection::TopLevel& t : cut.beneath)
            if (!m_offScreen.contains(t.id) || m_fresh.contains(t.id))
                fresh += cut.region & t.outer;
    // That is the screen as it was before (the window came there while the
    // left-out one stood elsewhere), and the last composed picture where it
    // left a window out.
    QVector<QPair<QRect, QImage>> held;
    const bool lastKnown = m_lastCutArea == r && !m_lastCut.isNull();
    for (const QRect& part : fresh) {
        QImage h;
        if (!m_mirror.isNull() && m_mirrorRect == r)
            h = m_mirror.copy(part.translated(-r.topLeft()));
        else if (lastKnown && m_lastCutRect.contains(part))
            h = QImage(part.size(), QImage::Format_RGB32);
        if (h.isNull())
            continue;
        if (lastKnown && m_lastCutRect.intersects(part)) {
            QPainter p(&h);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(m_lastCutRect.topLeft() - part.topLeft(), m_lastCut);
        }
        held.append({part, h});
    }
    QImage img = grabArea(r);
    // A window that moved, came or went while the screen was read may show where the
    // cut does not reach (its notice comes before the picture's reply): read again with
    // the windows as they are now, once.
    if (!m_regrabbing) {
        handleEvents();
        if (m_windowsStale) {
            m_regrabbing = true;
            img = QImage();
            QImage again = grabAreaExcluding(area, excluded);
            m_regrabbing = false;
            return again;
        }
    }
    if (cut.region.isEmpty())
        releaseAllOffScreen();
    if (cut.region.isEmpty() || img.isNull())
        return img;
    if (!redirectFor(cut))
        return img; // no Composite: the window stays in rather than a hole
    // The pooled picture is shared memory; compose into a picture of our own. Its
    // memory comes from the pool too, back there when the picture goes: fresh memory
    // costs a fault a page, a quarter of a second for a whole screen on a busy machine.
    ShmPool::Seg* seg = shmActive() && img.format() == QImage::Format_RGB32
                            ? m_pool->take(size_t(img.width()) * img.height() * 4)
                            : nullptr;
    QImage own = seg ? QImage(seg->addr, img.width(), img.height(), img.width() * 4, QImage::Format_RGB32,
                              &ShmPool::release, seg)
                     : QImage(img.size(), img.format());
    if (own.bytesPerLine() == img.bytesPerLine())
        std::memcpy(own.bits(), img.constBits(), size_t(img.sizeInBytes()));
    else
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(own.scanLine(y), img.constScanLine(y), size_t(img.width()) * 4);
    img = std::move(own);
    // The desktop only where no window beneath hides it (its picture made no
    // larger than that: the server paints every pixel of it).
    const Wallpaper paper = cut.bare.isEmpty() ? Wallpaper() : wallpaper(cut.bare.boundingRect());
    for (const QRect& part : cut.bare)
        paintBackground(img, r, part, paper);
    {
        // Beneath windows, nothing of the window left out stays where one's
        // content cannot be read.
        QPainter p(&img);
        for (const QRect& part : cut.region - cut.bare)
            p.fillRect(part.translated(-r.topLeft()), Qt::black);
    }
    for (const QRect& part : cut.region) {
        QPainter p(&img);
        for (const X11Connection::TopLevel& t : cut.beneath) { // bottom to top
            // Outside its shape its content holds nothing it drew.
            const QRegion shown = shapeOf(t) & part;
            const QRect v = shown.boundingRect();
            if (v.isEmpty())
                continue;
            // None yet: its redirection was refused, or it is mapped this moment.
            const uint32_t pix = contentOf(t);
            if (!pix)
                continue;
            const QImage c = m_x.readDrawable(pix, v.translated(-t.outer.topLeft()), t.depth);
            if (c.isNull())
                continue;
            p.setClipRegion(shown.translated(-r.topLeft()));
            p.setCompositionMode(c.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                     : QPainter::CompositionMode_Source);
            p.drawImage(v.topLeft() - r.topLeft(), c);
        }
    }
    if (!held.isEmpty()) {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const auto& h : qAsConst(held))
            p.drawImage(h.first.topLeft() - r.topLeft(), h.second);
    }
    m_lastCutArea = r;
    m_lastCutRect = cut.region.boundingRect();
    m_lastCut = img.copy(m_lastCutRect.translated(-r.topLeft()));
    return img;
}

QImage X11ScreenGrabber::grabWindow(uint32_t window, const QRect& rectInWindow)
{
    if (!m_x.isOpen())
        return QImage();
    QImage img = m_x.windowContent(window, rectInWindow);
    if (!img.isNull() && img.format() != QImage::Format_RGB32 && !img.hasAlphaChannel())
        img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

} // namespace zvx11
