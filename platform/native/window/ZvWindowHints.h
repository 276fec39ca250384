#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <functional>

class QWidget;

// Keeps a window the program places itself (frameless bars, tool boxes,
// countdowns, hints) at the geometry the program gives it, under stacking and
// tiling window managers alike. A stacking manager (openbox) leaves such a
// window where it asks to be; a tiling one (i3) tiles every normal window
// unless it asks to float, by its type (utility, dialog) or by a fixed size
// (equal minimum and maximum), and places a floating window as if it had a
// title bar, which it then leaves out: a frameless window lands lower and to
// the right of where it asked to be. Windows that bypass the window manager
// (override-redirect) need none of this.
class ZvWindowHints
{
public:
    enum class Type { Keep, Utility, Dialog };

    // From now on, whenever the window maps: the given window type (Keep
    // leaves Qt's), a fixed size until the manager has taken it (then the
    // window's own limits again, so the program may resize it), and, for a
    // frameless window, its size and the position the program gave it asked
    // for once more when the manager made them otherwise. Safe to call again
    // (the type follows).
    static void floatAtOwnGeometry(QWidget* window, Type type = Type::Keep);

    // A window of floatAtOwnGeometry about to be hidden for a while (behind
    // a modal window) comes back where it is now, also when the user moved it
    // with the manager's means: those moves are otherwise not the program's
    // place to keep.
    static void keepPlaceWhenShownAgain(QWidget* window);

    // X properties of a window, as the window manager reads them.
    static QList<QByteArray> windowTypes(quintptr wid);
    // Minimum and maximum size of WM_NORMAL_HINTS when both are set and equal.
    static bool fixedSizeHint(quintptr wid, QSize* size = nullptr);
    static bool fullScreenState(quintptr wid);
    // Whether the running window manager lays windows out in tiles (i3):
    // there a full-screen window hides the workspace's other windows.
    static bool managerTiles();
    // Where the window's content lies on the root window, and its size, in
    // Qt's logical pixels as every position here (ZvDevicePixels).
    static QPoint rootPosition(quintptr wid);
    static QSize windowSize(quintptr wid);
    // Asks the window manager to place a mapped window's content at a root rectangle.
    static void requestGeometry(quintptr wid, const QRect& rect);
    // What the window shows where the program has not painted yet: `colour`,
    // opaque, for the window and its native children. Invalid leaves the X
    // default of Qt's windows: whatever the screen showed there when it
    // mapped, which a window manager's later move carries along. The window
    // must exist natively.
    static void setUnpaintedColour(QWidget* window, const QColor& colour);
    // The same with a picture of the window (as the program will paint it,
    // at the screen's pixels, as QWidget::grab gives it): the window shows
    // whole from the moment it maps. False when
    // it cannot be set (the colour is then the one to use).
    static bool setUnpaintedPicture(QWidget* window, const QImage& picture);

    // Hides the window and shows it again, running `whileHidden` between, in
    // step with the window manager: the hide waits until the manager shows the
    // window, the show until the manager has let go of it (WM_STATE withdrawn
    // or gone, as ICCCM asks before a window is mapped again). A reparenting
    // manager (i3) loses a window unmapped and mapped again sooner. Each wait
    // gives up after a few seconds; a window deleted meanwhile ends it.
    static void remap(QWidget* window, const std::function<void()>& whileHidden = {});
    // Full screen and back for a top-level window, on every window manager:
    // it covers its screen in the manager's full-screen state, and in normal
    // state again it stands where and as large as it stood before, within the
    // size limits it had. xfwm4 grants no window transient for another the
    // full-screen state (nor takes it away): while it lasts the window is
    // transient for the program's group instead, as a parentless dialog is.
    static void showFullScreen(QWidget* window);
    static void showNormal(QWidget* window);

    // From its next show on, the window maps without taking the keyboard from
    // the window the user types in (_NET_WM_USER_TIME 0, which window
    // managers read as "not asked for by the user"); false: as Qt shows
    // windows. Qt reads the attribute only when it makes the native window.
    static void showWithoutActivating(QWidget* window, bool on = true);

    // Whether the window manager and Qt give the window the keyboard when it
    // is clicked or activated (WM_HINTS input, Qt::WindowDoesNotAcceptFocus):
    // a window with nothing to type into (a toolbar) leaves the keys where the
    // user types. Changes only that flag of the live window, whose stay-on-top
    // state stays as it is.
    static void setTakesFocus(QWidget* window, bool takes);

    // Gives the window the keyboard as the user asked for it
    // (ZvX11Activate::giveFocus) once the window manager shows it; a window
    // hidden again or not shown within a few seconds is left as it is.
    static void giveFocusWhenShown(QWidget* window);

    // The window and all its parents are mapped.
    static bool viewable(quintptr wid);
    // No window manager holds the window: its WM_STATE is withdrawn or gone.
    static bool withdrawn(quintptr wid);
};
