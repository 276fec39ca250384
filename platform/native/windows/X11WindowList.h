#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace zvx11 {

class X11Connection;

// One window as the window manager and the X server describe it.
struct X11WindowEntry
{
    uint32_t id = 0;
    QRect bounds;           // content area on the root, Qt's logical pixels (ZvDevicePixels)
    QString name;           // _NET_WM_NAME, else WM_NAME
    QString className;      // WM_CLASS class ("XTerm")
    QString instanceName;   // WM_CLASS instance ("xterm")
    int pid = 0;            // _NET_WM_PID, 0 when unknown
    bool onScreen = false;  // mapped and not hidden
    int layer = 0;          // 0 for normal windows and dialogs
    double alpha = 1.0;     // _NET_WM_WINDOW_OPACITY
    bool managed = false;   // listed by the window manager
};

// The desktop's windows from the EWMH client list.
class X11WindowList
{
public:
    explicit X11WindowList(const char* displayName = nullptr);
    ~X11WindowList();

    bool isOpen() const;
    // Managed windows front to back (_NET_CLIENT_LIST_STACKING reversed, or
    // _NET_CLIENT_LIST in the order of their frames where a manager keeps
    // only that).
    // False when the display or the list is missing.
    bool clientWindows(QList<X11WindowEntry>* out);
    // Managed windows plus unmanaged children of the root that carry a
    // process id (override-redirect and withdrawn windows), front to back.
    bool allWindows(QList<X11WindowEntry>* out);
    bool windowEntry(uint32_t id, X11WindowEntry* out);
    // The window's own content at its size; null when it cannot be read.
    QImage windowImage(uint32_t id);

    static QString executableOf(int pid);

private:
    void describe(const QList<uint32_t>& ids, bool managed, QList<X11WindowEntry>* out, bool requirePid);

    std::unique_ptr<X11Connection> m_x;
};

} // namespace zvx11
