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

} // namespace ZvX11Activate
