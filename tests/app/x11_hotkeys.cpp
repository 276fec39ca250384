/*
 * Checks global hotkeys on a live X display, where a key combination belongs to the client that
 * grabbed it first. The first test loads a shortcut from XML, registers it, presses the keys with
 * xdotool and counts the item's activated signals before and after unregistering. The second lets
 * a separate xcb connection hold the combination, so registering must fail until that connection
 * closes.
 */
#include "QZVAppShortcutManager.h"
#include "ZvTestSupport.h"
#include "ZvX11Hotkeys.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
} // namespace

TEST(X11Hotkeys, RegisteredCombinationFiresOnce)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    QZVAppShortcutManager* m = QSRGlobalShortCut::GetSTObject();
    zvtest::TempHome home;
    // The shortcut is stored as modifiers*key in decimal: 100663296 is 0x06000000, Qt's Control
    // (0x04000000) plus Shift (0x02000000), and 82 is Qt::Key_R. The xdotool call and the twin
    // item below must name the same combination.
    zvtest::writeFile(home.path() + "/def.xml",
                      "<ROOTITEM><st_item id=\"1\" shortcut=\"100663296*82\"/></ROOTITEM>");
    m->loadShortcutData(home.path() + "/none.xml", home.path() + "/def.xml");
    QZVShortCutItem* item = m->appShortcutCombined()->findIdItem(1);
    ASSERT_NE(nullptr, item);
    QSignalSpy spy(item, &QZVShortCutItem::activated);
    ASSERT_TRUE(item->registerHotKey());
    zvtest::pumpEvents(100);
    zvtest::RunResult r = zvtest::run("xdotool", {"key", "ctrl+shift+r"});
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    // The wait goes on well after the key press so that a second, unwanted activation would also
    // be counted.
    zvtest::pumpEvents(500);
    EXPECT_EQ(1, spy.count());

    // Registering the same combination again is refused: it is ours already.
    QZVShortCutItem twin;
    twin.setShortcutId(2);
    twin.setKeyAndModifiers(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(twin.registerHotKey());

    EXPECT_TRUE(item->unregisterHotKey());
    zvtest::run("xdotool", {"key", "ctrl+shift+r"});
    zvtest::pumpEvents(300);
    EXPECT_EQ(1, spy.count());
    QSRGlobalShortCut::ReleaseSTObject();
}

TEST(X11Hotkeys, CombinationHeldByAnotherClientFails)
{
    ZV_REQUIRE_DISPLAY();
    // A second connection is another X client.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, XK_F11);
    ASSERT_NE(nullptr, codes);
    const uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Waiting for the checked reply makes sure the server holds this grab before the item tries
    // its own.
    xcb_generic_error_t* err = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, screen->root, mods, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(nullptr, err);

    QZVShortCutItem item;
    item.setShortcutId(3);
    item.setKeyAndModifiers(Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(item.registerHotKey());
    EXPECT_FALSE(item.isRegisterSuccess());
    EXPECT_EQ(0, item.registrationCount());

    free(codes);
    xcb_key_symbols_free(syms);
    // The X server drops a client's key grabs when its connection closes, so no ungrab is needed.
    xcb_disconnect(other);
    // Once the other client is gone the combination can be ours.
    zvtest::pumpEvents(100);
    EXPECT_TRUE(item.registerHotKey());
    EXPECT_TRUE(item.unregisterHotKey());
}
