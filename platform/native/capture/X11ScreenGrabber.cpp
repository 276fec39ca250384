#include "X11ScreenGrabber.h"

#include <QPainter>
#include <QRegion>
#include <QSet>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <mutex>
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
        std::lock_guard<std::mutex> g(m_mutex);
        for (Seg* s : m_free)
            destroy(s);
        m_free.clear();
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
    m_pool.reset();
}

bool X11ScreenGrabber::shmActive() const
{
    return m_shmEnabled && m_pool && m_pool->supported();
}

QImage X11ScreenGrabber::grabRootShm(const QRect& r)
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
    return QImage(s->addr, r.width(), r.height(), r.width() * 4, QImage::Format_RGB32, &ShmPool::release, s);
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
            QImage img = grabRootShm(r);
            if (!img.isNull())
                return img;
        }
        QImage img = m_x.readDrawable(m_x.root(), r, m_x.rootDepth() == 32 ? 32 : 24);
        if (!img.isNull())
            return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    }
    return QImage();
}

void X11ScreenGrabber::paintBackground(QImage& img, const QRect& area, const QRect& part)
{
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect local = part.translated(-area.topLeft());
    p.fillRect(local, Qt::black);
    // A wallpaper set by the desktop, when there is one.
    uint32_t type = 0;
    const QByteArray v = m_x.property(m_x.root(), m_x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, &type);
    if (v.size() >= 4) {
        const uint32_t pix = *reinterpret_cast<const uint32_t*>(v.constData());
        const X11Geometry g = m_x.geometry(pix);
        if (g.valid && g.outer.width() > 0 && g.outer.height() > 0) {
            // Wallpapers are tiled from the root's origin.
            const QRect tile(0, 0, g.outer.width(), g.outer.height());
            for (int ty = (part.top() / tile.height()) * tile.height(); ty <= part.bottom(); ty += tile.height()) {
                for (int tx = (part.left() / tile.width()) * tile.width(); tx <= part.right(); tx += tile.width()) {
                    const QRect t = part.intersected(tile.translated(tx, ty));
                    if (t.isEmpty())
                        continue;
                    const QImage bg = m_x.readDrawable(pix, t.translated(-tx, -ty), g.depth);
                    if (!bg.isNull())
                        p.drawImage(t.topLeft() - area.topLeft(), bg);
                }
            }
        }
    }
}

QImage X11ScreenGrabber::grabAreaExcluding(const QRect& area, const QList<uint32_t>& excluded)
{
    if (!m_x.isOpen())
        return QImage();
    const QRect r = clipToRoot(area, false);
    if (r.isEmpty())
        return QImage();
    if (excluded.isEmpty())
        return grabArea(r);

    QSet<uint32_t> excludedTops;
    for (uint32_t id : excluded) {
        const uint32_t t = m_x.topLevelOf(id);
        if (t)
            excludedTops.insert(t);
    }
    struct Top { uint32_t id; QRect rect; bool excluded; };
    QList<Top> tops;
    QRegion cut;
    for (const X11Connection::TopLevel& t : m_x.viewableTopLevels()) {
        if (!t.outer.intersects(r))
            continue;
        const bool ex = excludedTops.contains(t.id);
        tops.append({t.id, t.outer, ex});
        if (ex)
            cut += t.outer.intersected(r);
    }
    QImage img = grabArea(r);
    if (cut.isEmpty() || img.isNull())
        return img;
    if (!m_x.ensureRedirected())
        return img; // no Composite: the window stays in rather than a hole
    // The pooled picture is shared memory; compose into a picture of our own.
    img = img.copy();
    for (const QRect& part : cut) {
        paintBackground(img, r, part);
        QPainter p(&img);
        for (const Top& t : tops) { // bottom to top
            if (t.excluded)
                continue;
            const QRect v = t.rect.intersected(part);
            if (v.isEmpty())
                continue;
            const QImage c = m_x.topLevelContent(t.id, v.translated(-t.rect.topLeft()));
            if (c.isNull())
                continue;
            p.setCompositionMode(c.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                     : QPainter::CompositionMode_Source);
            p.drawImage(v.topLeft() - r.topLeft(), c);
        }
    }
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
