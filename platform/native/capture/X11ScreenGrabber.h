#pragma once

#include "X11Connection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QSet>

#include <functional>
#include <memory>

struct xcb_damage_notify_event_t;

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
    // desktop background. Without overlap this is one root grab. Under a
    // compositor a left-out window with an alpha channel overlaps only where
    // it is not clear.
    QImage grabAreaExcluding(const QRect& area, const QList<uint32_t>& excluded);
    // Waits, at most `ms` milliseconds, until those of the given windows
    // (their top-level frames are meant) that show now have left the screen
    // and what they covered of `area` has been drawn again: where the root
    // shows beneath them the server paints its background itself, elsewhere
    // the programs beneath (or the compositor) repaint. False when the time
    // ran out first. `hide`, when given, takes them off the screen once their
    // place is noted and the repainting is watched (so none is missed).
    bool waitUntilGone(const QList<uint32_t>& windows, const QRect& area, int ms,
                       const std::function<void()>& hide = {});
    // The same wait without holding the caller, read from the server's events:
    // startLeaving notes the windows and hides them; stepLeaving reads what the
    // server sent since (call it when socket() is readable, and after wakeMs at
    // the latest) and is true once the wait is over, `drawn` telling whether
    // they left and their place was drawn again; endLeaving ends it. One wait
    // at a time.
    void startLeaving(const QList<uint32_t>& windows, const QRect& area, int ms,
                      const std::function<void()>& hide = {});
    bool stepLeaving(bool* drawn, int* wakeMs);
    void endLeaving();
    // The connection's socket: readable when the server sent something.
    int socket() const;
    // A window's own content, rect relative to the window (invalid: whole).
    QImage grabWindow(uint32_t window, const QRect& rectInWindow = QRect());
    // Start keeping window contents off-screen ahead of the first picture
    // that needs them (windows repaint once after this).
    bool prepareComposite() { return m_x.ensureRedirected(); }
    // Ahead of pictures that leave `excluded` out of `area`: from now on the
    // windows are followed through the server's structure events (nothing is
    // asked again while they stand still), and the contents of the windows
    // that show beneath an excluded one are kept off-screen while it shows
    // over them; what lies beneath it is then asked to repaint. False when
    // windows cannot be left out (no Composite).
    bool prepareLeavingOut(const QRect& area, const QList<uint32_t>& excluded);
    // Whether window contents are kept off-screen now (all, or some for
    // leaving windows out).
    bool keepsContentsOffScreen() const { return m_x.isRedirected() || !m_offScreen.isEmpty(); }

    // While on, grabArea of the same area as before reads from the server
    // only what was drawn since (DAMAGE on the root) into the grabber's own
    // copy of the screen, and hands that copy out; drawing on a picture it
    // handed out makes a copy of its own (Qt's implicit sharing), so the
    // grabber's stays the screen's. On for a recording only: the server
    // collects what is drawn for as long as it is on. False when the server
    // cannot (no DAMAGE, no shared memory). Switching it off also ends what
    // leaving windows out started: the following of the windows and their
    // off-screen contents.
    bool setTrackChanges(bool on);
    bool tracksChanges() const { return m_damage != 0; }
    // Lets go of the shared memory kept for the next pictures (a whole
    // screen's is 8 MB each): between recordings nothing needs it. Pictures
    // still handed out keep theirs.
    void releaseSpareMemory();

private:
    QImage grabRootShm(const QRect& r, void** segment = nullptr);
    QImage grabTracked(const QRect& r);
    // Reads what the server sent: notices of drawing are let go, changes of
    // the windows make the kept window facts stale.
    void handleEvents();
    void handleEvent(void* event); // an xcb_generic_event_t
    // The area clipped to the root. The root's size is asked again only when
    // the area reaches past the size last known or `refresh` is set, so a
    // picture costs one request.
    QRect clipToRoot(const QRect& area, bool refresh);
    // The root window's background where no window covers it: what the
    // server paints there (its background pixel or pixmap) in a pixmap of
    // our own that covers the area, or the wallpaper a property names,
    // tiled from the root's origin.
    struct Wallpaper
    {
        uint32_t pixmap = 0;
        QRect covers; // root coordinates; the tile when tiled
        bool tiled = false;
        bool owned = false;
        int depth = 0;
        bool solid = false; // no pixmap: one colour
        QRgb colour = 0;
    };
    Wallpaper wallpaper(const QRect& area);
    void dropWallpaper();
    void paintBackground(QImage& img, const QRect& area, const QRect& part, const Wallpaper& wallpaper);

    // Leaving windows out: what is known of the windows, kept while the
    // server's structure events say nothing changed.
    struct Cut
    {
        QRegion region;                          // what the excluded windows cover in the area
        QList<X11Connection::TopLevel> beneath; // the others that show there, bottom to top
        QRegion bare;                            // where no window beneath hides the desktop
    };
    Cut cutFor(const QRect& area, const QList<uint32_t>& excluded);
    void followWindows();
    void stopFollowing();
    void forgetWindows();
    const QList<X11Connection::TopLevel>& topLevels();
    uint32_t topLevelOf(uint32_t window);
    QRegion shapeOf(const X11Connection::TopLevel& t);
    uint32_t contentOf(const X11Connection::TopLevel& t);
    // Keeps the contents of the windows beneath `cut` off-screen and lets go
    // of the others, asking a window to repaint there when that starts (the
    // server fills a new off-screen content from the screen, the excluded
    // windows included).
    bool redirectFor(const Cut& cut);
    void releaseOffScreen(uint32_t window);
    void releaseAllOffScreen();
    // A window kept off-screen from now on, until it has drawn over the part
    // beneath the left-out window (root coordinates).
    struct Fresh
    {
        uint32_t damage = 0;
        uint16_t since = 0; // the request after which its reports are drawing
        QPoint origin;       // of its drawing, in root coordinates
        QRegion want;
        QRegion got;
    };
    void noteRepaint(const xcb_damage_notify_event_t* ev);
    void noteDrawing(const xcb_damage_notify_event_t* ev);
    // Under a compositor a window with an alpha channel shows only where it
    // is not clear: the compositor blends it, and the screen shows what lies
    // beneath the rest. What it covers (root coordinates) is read from its
    // content once and then only where it draws (DAMAGE); its shape when that
    // cannot be read.
    struct Drawn
    {
        uint32_t damage = 0;
        uint16_t since = 0; // the request after which its reports are drawing
        int border = 0;
        QSize size;    // the window's (border included) when it was read
        QRegion dirty; // drawn since, window coordinates
        QRegion shows; // where it is not clear, window coordinates
    };
    QRegion coveredBy(const X11Connection::TopLevel& t);
    bool composited();
    bool damageReady();
    void forgetDrawn(uint32_t window);
    QImage readContent(uint32_t pixmap, const QRect& part); // depth 32
    void forgetFresh(uint32_t window);
    void exposeBeneath(uint32_t window, QPoint origin, const QRegion& region, int depth);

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

    bool m_following = false;
    bool m_windowsStale = true;
    bool m_regrabbing = false; // reading the screen again after windows changed during a read
    QList<X11Connection::TopLevel> m_tops;
    QHash<uint32_t, uint32_t> m_topOf;
    QHash<uint32_t, QRegion> m_shapes;   // top-level -> its bounding shape, root coordinates
    QHash<uint32_t, uint32_t> m_content; // top-level -> a pixmap naming its content
    QSet<uint32_t> m_offScreen;          // top-levels redirected one by one
    QHash<uint32_t, Fresh> m_fresh;      // those of them not repainted yet
    int m_damageEvent = -1;
    // The last composed picture where windows were left out, for windows that
    // have not repainted yet.
    QImage m_lastCut;
    QRect m_lastCutRect;
    QRect m_lastCutArea;
    bool m_wallpaperKnown = false;
    Wallpaper m_wallpaper;
    QElapsedTimer m_wallpaperAge;
    int m_shapeEvent = -1;
    bool m_damageVersioned = false;
    QHash<uint32_t, Drawn> m_drawn; // left-out windows with an alpha channel
    std::shared_ptr<ShmPool> m_contentPool; // for reading their content
    bool m_composited = false;
    QElapsedTimer m_compositedAge;

    // The wait of startLeaving; a program done drawing is quiet this long.
    static constexpr int kQuietMs = 150;
    struct Leaving
    {
        bool active = false;
        bool over = false;
        bool drawn = false;
        int ms = 0;
        QElapsedTimer clock;
        QSet<uint32_t> going;    // top-levels still on the screen
        QList<uint32_t> watched; // top-levels whose unmap is reported to us
        QRegion covered;         // what they showed of the area
        uint32_t damage = 0;     // on the root
        int damageEvent = -1;
        bool counting = false;   // drawing reported after `since` counts
        uint16_t since = 0;
        bool gone = false;
        QRegion want;
        QRegion got;
        QElapsedTimer quiet;     // since the last drawing that counted
    };
    Leaving m_leaving;
};

} // namespace zvx11
