#pragma once

#include <cstdint>

// Brings another client's window to the front through the window manager.
namespace ZvX11Activate {

// True when the window exists and the request was sent: _NET_ACTIVE_WINDOW
// to the root window plus a raise. False without a display or for an unknown
// window.
bool activateWindow(uint32_t window);

// The window manager's active window (_NET_ACTIVE_WINDOW on the root), 0 when
// unknown.
uint32_t activeWindow();

// The window the keys go to as the user sees it: the window manager's active
// window, or without a manager the X input focus; 0 when there is none (the
// root, PointerRoot) or no display.
uint32_t focusWindow();

// Gives the keyboard to a window as the user asked for it: back to the window
// that had it before the program took it for a while (a pick or a screenshot
// that needed Escape), or to one the user opened with a click on a window that
// takes no focus (drawing from the toolbar's pen). The window manager is asked
// as for the user's own choice (_NET_ACTIVE_WINDOW from a pager, which no
// focus-stealing rule refuses); without a manager the input focus is set.
// False when the window is gone or not shown.
bool giveFocus(uint32_t window);

} // namespace ZvX11Activate
