#pragma once

#include <QList>
#include <QRect>
#include <QString>

struct xcb_connection_t;

namespace zvx11 {

struct X11Monitor
{
    QString name;
    QRect geometry; // root coordinates, top-left origin
    bool primary = false;
};

// The monitors RandR 1.5 reports (what `xrandr --listmonitors` prints).
// False when there is no display or the server lacks RandR 1.5; a null name
// uses $DISPLAY.
bool queryMonitors(QList<X11Monitor>* out, const char* displayName = nullptr);
// The same on a connection the caller holds, for the screen whose root is `root`.
bool queryMonitors(QList<X11Monitor>* out, xcb_connection_t* c, uint32_t root);

} // namespace zvx11
