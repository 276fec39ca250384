/*
 * Turns key presses grabbed on the root window into calls of one handler with the id registered
 * for them. grabHotkey asks the server for the key in four lock-key variants and, only when all
 * are granted, records the combination in the registry and makes sure the event filter is
 * installed. The filter looks incoming presses up in that same registry. Keysyms and masks are X11
 * values, which hotkeyKeysym and hotkeyModifiers derive from Qt's. The registry has no lock, so
 * these functions belong on the thread that receives the events.
 */
#include "ZvX11Hotkeys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMap>
#include <QPair>
#include <QX11Info>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace zvnative {

namespace {

using Combo = QPair<uint32_t, uint32_t>; // keysym, modifiers

struct Registry
{
    // A combination has one id, but the same id may stand under several combinations.
    QMap<Combo, int> ids;
    std::function<void(int)> handler;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The bits of an event's state that tell hotkeys apart. Ctrl with NumLock on arrives as 0x14 and
// is compared as 0x04. A combination registered with a bit outside this mask would never match.
const uint32_t kRelevantMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Grabs must also match with NumLock (Mod2) and CapsLock (Lock) on.
const uint32_t kLockVariants[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

bool haveX11()
{
    return QGuiApplication::platformName() == "xcb" && QX11Info::isPlatformX11() && QX11Info::connection();
}

// Looks the key up in the current keyboard mapping; 0 means that no key produces the keysym.
xcb_keycode_t keycodeFor(uint32_t keysym)
{
    if (!keysym || !QX11Info::display())
        return 0;
    return XKeysymToKeycode(QX11Info::display(), keysym);
}

class HotkeyFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is removed before the type
        // is compared.
        if ((ev->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        const uint32_t mods = key->state & kRelevantMods;
        Registry& r = registry();
        for (auto it = r.ids.constBegin(); it != r.ids.constEnd(); ++it) {
            // The event carries a key code, not a keysym, so each registered keysym is translated
            // for the comparison.
            if (it.key().second == mods && keycodeFor(it.key().first) == key->detail) {
                if (r.handler)
                    r.handler(it.value());
                // Leaving right after the handler matters: it may grab or ungrab hotkeys, and the
                // iterator could then be invalid. True also keeps the press from Qt, even when no
                // handler is set.
                return true;
            }
        }
        return false;
    }
};

void ensureFilter()
{
    // One dispatcher per process: a second filter would fire every hotkey twice.
    static HotkeyFilter* filter = nullptr;
    // Needs the application object to exist. The filter stays installed after the last hotkey is
    // released and then simply matches nothing.
    if (!filter) {
        filter = new HotkeyFilter;
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}

} // namespace

uint32_t hotkeyKeysym(int qtKey)
{
    // Letters, digits and function keys are consecutive in both numberings, so the offset carries
    // over: Qt::Key_C is 2 past Key_A and gives XK_c. Letters use the lower-case keysym; Shift
    // belongs in the modifiers.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return XK_a + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return XK_0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return XK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Plus: return XK_KP_Add;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Minus: return XK_KP_Subtract;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Escape: return XK_Escape;
    // Qt reports Shift+Tab as Backtab, but it is the same key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_Clear: return XK_Clear;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    default: return 0;
    }
}

// Other Qt flags, such as the keypad one, are dropped.
uint32_t hotkeyModifiers(uint32_t qtModifiers)
{
    uint32_t m = 0;
    if (qtModifiers & Qt::ShiftModifier)
        m |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::ControlModifier)
        m |= XCB_MOD_MASK_CONTROL;
    if (qtModifiers & Qt::AltModifier)
        m |= XCB_MOD_MASK_1;
    if (qtModifiers & Qt::MetaModifier)
        m |= XCB_MOD_MASK_4;
    return m;
}

bool grabHotkey(int id, uint32_t keysym, uint32_t modifiers)
{
    Registry& r = registry();
    const Combo combo(keysym, modifiers);
    // The server lets one client grab the same key again without an error, so a duplicate has to
    // be caught here; otherwise the insert below would replace the earlier id.
    if (!haveX11() || r.ids.contains(combo))
        return false;
    const xcb_keycode_t code = keycodeFor(keysym);
    if (!code)
        return false;
    xcb_connection_t* c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    xcb_void_cookie_t cookies[4];
    // Ctrl (0x04) is grabbed as 0x04, 0x14, 0x06 and 0x16. All four requests go out before the
    // first result is awaited. The asynchronous modes keep keyboard and pointer events flowing
    // during the grab.
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, root, uint16_t(modifiers | kLockVariants[i]), code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool ok = true;
    // Does not stop at the first failure: every checked request needs its result collected, or xcb
    // keeps the error.
    for (auto& cookie : cookies) {
        if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
            ok = false; // BadAccess: another client holds the combination
            free(err);
        }
    }
    if (!ok) {
        // Some variants may have been granted, so all are released; ungrabbing does not touch
        // another client's grabs.
        for (uint32_t lock : kLockVariants)
            xcb_ungrab_key(c, code, root, uint16_t(modifiers | lock));
        xcb_flush(c);
        return false;
    }
    ensureFilter();
    r.ids.insert(combo, id);
    return true;
}

bool ungrabHotkey(uint32_t keysym, uint32_t modifiers)
{
    Registry& r = registry();
    const Combo combo(keysym, modifiers);
    // The entry goes first, so a combination that is not ours never reaches the server, and ours
    // is forgotten even when X11 is no longer available.
    if (!r.ids.remove(combo))
        return false;
    if (haveX11()) {
        xcb_connection_t* c = QX11Info::connection();
        const xcb_keycode_t code = keycodeFor(keysym);
        for (uint32_t lock : kLockVariants)
            xcb_ungrab_key(c, code, QX11Info::appRootWindow(), uint16_t(modifiers | lock));
        // No reply is awaited here, so without the flush the requests could linger in xcb's
        // buffer.
        xcb_flush(c);
    }
    return true;
}

int hotkeyIdFor(uint32_t keysym, uint32_t modifiers)
{
    return registry().ids.value(Combo(keysym, modifiers), -1);
}

// Replaces the previous handler. With an empty function, grabbed presses are still swallowed but
// reported to nobody.
void setHotkeyHandler(std::function<void(int)> handler)
{
    registry().handler = std::move(handler);
}

} // namespace zvnative
