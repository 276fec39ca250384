#pragma once

#include "X11Connection.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

namespace zvx11 {

class ShmPool;

// Takes pictures of the root window: an area with MIT-SHM (plain GetImage
// when shared memory is not available), an area with chosen windows composed
// out, or one window's own content.
class X11ScreenGrabber
{
public:
    explicit X11ScreenGrabber(const char* displayName = nullptr);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    bool isOpen() const { return m_x.isOpen(); }
    X11Connection& connection() { return m_x; }
    QRect rootRect() const { return m_x.rootRect(); }

    // Shared memory is tried first; switching it off forces GetImage.
    void setShmEnabled(bool on) { m_shmEnabled = on; }
    bool shmActive() const;

    // The area clipped to the root; a null image when nothing is left or
    // the server refuses. Format_RGB32.
    QImage grabArea(const QRect& area);
    // As grabArea, but the given windows (any window id; their top-level
    // frames are meant) are left out: where one of them overlaps the area the
    // picture is composed from the other windows, bottom to top, over the
    // desktop background. Without overlap this is one root grab.
    QImage grabAreaExcluding(const QRect& area, const QList<uint32_t>& excluded);
    // A window's own content, rect relative to the window (invalid: whole).
    QImage grabWindow(uint32_t window, const QRect& rectInWindow = QRect());
    // Start keeping window contents off-screen ahead of the first picture
    // that needs them (windows repaint once after this).
    bool prepareComposite() { return m_x.ensureRedirected(); }

    // While on, grabArea of the same area as before reads from the server
    // only what was drawn since (DAMAGE on the root) into the grabber's own
    // copy of the screen, and hands that copy out; drawing on a picture it
    // handed out makes a copy of its own (Qt's implicit sharing), so the
    // grabber's stays the screen's. On for a recording only: the server
    // collects what is drawn for as long as it is on. False when the server
    // cannot (no DAMAGE, no shared memory).
    bool setTrackChanges(bool on);
    bool tracksChanges() const { return m_damage != 0; }

private:
    QImage grabRootShm(const QRect& r, void** segment = nullptr);
    QImage grabTracked(const QRect& r);
    void dropEvents();
    // The area clipped to the root. The root's size is asked again only when
    // the area reaches past the size last known or `refresh` is set, so a
    // picture costs one request.
    QRect clipToRoot(const QRect& area, bool refresh);
    // The desktop's wallpaper: a pixmap tiled from the root's origin.
    struct Wallpaper
    {
        uint32_t pixmap = 0;
        QSize size;
        int depth = 0;
    };
    Wallpaper wallpaper();
    void paintBackground(QImage& img, const QRect& area, const QRect& part, const Wallpaper& wallpaper);

    X11Connection m_x;
    bool m_shmEnabled = true;
    std::shared_ptr<ShmPool> m_pool;
    QRect m_knownRoot;
    // Change tracking: the damage object, a region to fetch it through, and
    // the copy of the screen with its segment (owned by m_mirror).
    uint32_t m_damage = 0;
    uint32_t m_region = 0;
    QImage m_mirror;
    void* m_mirrorSeg = nullptr;
    QRect m_mirrorRect;
    QElapsedTimer m_sinceFull;
    QImage m_scratch;
    void* m_scratchSeg = nullptr;
};

} // namespace zvx11
