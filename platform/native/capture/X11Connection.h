#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace zvx11 {

// Geometry and state of one window as the X server reports it.
struct X11Geometry
{
    bool valid = false;
    QRect outer;          // relative to the parent, border included
    int borderWidth = 0;
    int depth = 0;
};

// A private X connection for picture sources, so capture never competes with
// the toolkit's own connection. Everything runs on the caller's thread.
class X11Connection
{
public:
    // A null name uses $DISPLAY.
    explicit X11Connection(const char* displayName = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool isOpen() const { return m_conn != nullptr; }
    xcb_connection_t* conn() const { return m_conn; }
    uint32_t root() const { return m_root; }
    int rootDepth() const { return m_rootDepth; }
    QRect rootRect() const;

    uint32_t atom(const char* name);
    QByteArray property(uint32_t window, uint32_t prop, uint32_t type, uint32_t* actualType = nullptr, int* format = nullptr);
    QList<uint32_t> cardinalList(uint32_t window, const char* prop, uint32_t type);

    // The viewable top-level windows (children of the root), bottom to top,
    // with their outer rectangles; one round trip for all of them.
    struct TopLevel
    {
        uint32_t id = 0;
        QRect outer; // border included
        int border = 0;
        int depth = 0;
    };
    QList<TopLevel> viewableTopLevels();

    // Children of a window, bottom to top.
    QList<uint32_t> children(uint32_t window);
    uint32_t parentOf(uint32_t window);
    // The ancestor of the window that is a direct child of the root (itself
    // when it is one); 0 when the window does not exist.
    uint32_t topLevelOf(uint32_t window);
    X11Geometry geometry(uint32_t window);
    bool isViewable(uint32_t window);
    // Position of the window's origin in root coordinates.
    bool rootPosition(uint32_t window, QPoint* pos);

    // Keeps every top-level window's content in an off-screen pixmap (the
    // server still paints the screen), so covered parts can be read. While
    // it lasts, the server draws every window twice: into its pixmap and
    // onto the screen.
    bool ensureRedirected();
    bool isRedirected() const { return m_redirected; }
    // Lets the server paint windows straight onto the screen again.
    void releaseRedirection();
    bool hasComposite() const { return m_hasComposite; }
    // Whether a compositing manager draws the screen (owns _NET_WM_CM_S<screen>).
    bool compositorActive();
    // The same for one top-level window: only its own drawing is then copied
    // to the screen once more. Released when the window goes, by
    // unredirectWindow, or when this connection closes.
    bool redirectWindow(uint32_t topLevel);
    void unredirectWindow(uint32_t topLevel);
    // A pixmap naming the top-level's content, 0 when it has none (not
    // redirected, not viewable); the caller frees it. It shows the content
    // until the window is resized, unmapped or mapped again.
    uint32_t nameWindowPixmap(uint32_t topLevel);
    // A pixmap of `rect`'s size (root coordinates) holding the root window's
    // own background there, as the server paints it: its background pixel or
    // pixmap, however it was set (no property need name it). 0 when it cannot
    // be had: no Composite, or a compositor draws the screen (the background
    // it shows is its own choice then); the caller frees it.
    uint32_t rootBackground(const QRect& rect);

    // Reads a rectangle of a drawable of the given depth (24 or 32 bits).
    QImage readDrawable(uint32_t drawable, const QRect& rect, int depth);
    // The content of a top-level window (border included at 0,0) clipped to
    // rect; a null image when it has no content.
    QImage topLevelContent(uint32_t topLevel, const QRect& rectInTopLevel);
    // A window's own content, even where other windows cover it. rect is
    // relative to the window; an invalid rect takes the whole window.
    QImage windowContent(uint32_t window, const QRect& rectInWindow = QRect());

private:
    xcb_connection_t* m_conn = nullptr;
    uint32_t m_root = 0;
    int m_rootDepth = 0;
    int m_rootWidth = 0;
    int m_rootHeight = 0;
    int m_screen = 0;
    bool m_hasComposite = false;
    bool m_redirected = false;
    QHash<QByteArray, uint32_t> m_atoms;
};

} // namespace zvx11
