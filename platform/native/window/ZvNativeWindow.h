#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

// X11 operations on one top-level window, by its native id. All positions and
// sizes are Qt's (logical pixels, origin top-left of the virtual screen),
// converted from X's by ZvDevicePixels. Without an
// X display every call is a no-op and queries return empty values.
class ZvNativeWindow
{
public:
    static bool haveX11();
    // The pointer position on the root window.
    static QPoint cursorPos();
    // Outer frame (window-manager decorations included) of a mapped window;
    // a null rectangle when the window is unknown.
    static QRect frameGeometry(quintptr wid);
    // The window manager's decorations around a window (_NET_FRAME_EXTENTS);
    // `known` tells whether the window manager has set them yet.
    static QMargins frameExtents(quintptr wid, bool* known = nullptr);
    // The decorations around a window the window manager has framed: its
    // _NET_FRAME_EXTENTS, else the frame window it put the window in (a
    // manager such as i3 draws borders it does not announce). `known` is
    // false while the window is not framed.
    static QMargins decorations(quintptr wid, bool* known = nullptr);
    // The root's child that holds a window: the manager's frame, or the
    // window itself when it is not framed; 0 when the window is unknown.
    static quintptr topLevelOf(quintptr wid);
    static void iconify(quintptr wid);
    // A parent of 0 removes the hint.
    static void setTransientFor(quintptr child, quintptr parent);
    static quintptr transientFor(quintptr wid);
    // Adds or removes _NET_WM_STATE_ABOVE (keep the window above others).
    static void setKeepAbove(quintptr wid, bool on);
    static bool isKeptAbove(quintptr wid);
    // Restacks a window that bypasses the window manager directly below the
    // lowest of the given windows (their frames, when managed); false when
    // none of them is mapped.
    static bool stackBelow(quintptr wid, const QList<quintptr>& others);

    // Conversions between top-left-origin and bottom-left-origin screen
    // coordinates of a rectangle's origin, for a screen of the given height.
    static int toBottomLeftY(int top, int height, int screenHeight) { return screenHeight - top - height; }
    static int fromBottomLeftY(int y, int height, int screenHeight) { return screenHeight - y - height; }
};
