#pragma once

#include <QImage>
#include <QPoint>

// Pointer state and cursor picture from the X server. Every call uses one
// private connection guarded by a lock, so capture threads may call it too.
// Without a display the queries return false and leave their outputs alone.
namespace ZvX11Pointer {

enum Button : unsigned {
    LeftButton = 1u << 0,
    RightButton = 1u << 1,
    MiddleButton = 1u << 2,
};

struct State
{
    QPoint pos;           // root coordinates, top-left origin
    unsigned buttons = 0; // Button bits of the pressed buttons
    unsigned child = 0;   // the root's child under the pointer, 0 when none
};

bool query(State* state);
// The current cursor image (ARGB, premultiplied as the server keeps it) and
// its hot spot.
bool cursorImage(QImage* image, QPoint* hotSpot);

// Closes the shared connection (it is reopened on the next call).
void reset();

} // namespace ZvX11Pointer
