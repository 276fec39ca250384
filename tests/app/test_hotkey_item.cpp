/*
 * Pins how a hotkey item stores, parses, shows and maps a key combination, and how the manager
 * numbers its items. A combination is a Qt key plus modifiers; an edit goes to a temporary pair
 * first and reaches the stored pair on saving. For grabbing, the pair is turned into an X11 key
 * code and mask, and a key without a code cannot be registered.
 */
#include "QGlobalShortCut.h"
#include "QZVAppShortcutManager.h"
#include "ZvTestSupport.h"

#include <QKeySequence>
#include <QSignalSpy>

TEST(HotkeyItem, NewItemIsEmpty)
{
    QZVShortCutItem item;
    EXPECT_EQ(-1, item.getShortcutId());
    EXPECT_EQ(-1, item.Index());
    Qt::Key k;
    Qt::KeyboardModifiers m;
    item.getKeyAndModifiers(k, m);
    EXPECT_EQ(Qt::Key_unknown, k);
    EXPECT_EQ(Qt::NoModifier, m);
    EXPECT_EQ("", item.getShortCut(false));
    EXPECT_FALSE(item.unregisterHotKey());
}

TEST(HotkeyItem, StoredTextParsing)
{
    Qt::Key k = Qt::Key_F1;
    Qt::KeyboardModifiers m = Qt::AltModifier;
    // Text without the asterisk is refused and leaves both outputs as they were.
    EXPECT_FALSE(QZVShortCutItem::analysisKeyAndmodifier("12", k, m));
    EXPECT_EQ(Qt::Key_F1, k);
    EXPECT_EQ(Qt::AltModifier, m);
    // Two empty halves parse as zeros, so this counts as valid text for an empty combination.
    EXPECT_TRUE(QZVShortCutItem::analysisKeyAndmodifier("*", k, m));
    EXPECT_EQ(0, int(k));
    EXPECT_EQ(Qt::NoModifier, m);
    // Modifiers come first: 33554432 is 0x02000000, Qt's Shift bit, and 65 is the code of A.
    EXPECT_TRUE(QZVShortCutItem::analysisKeyAndmodifier("33554432*65", k, m));
    EXPECT_EQ(Qt::Key_A, k);
    EXPECT_EQ(Qt::ShiftModifier, m);
    // 33554432 for Shift plus 67108864 for Control gives 100663296.
    EXPECT_EQ("100663296*82", QZVShortCutItem::storedText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
}

TEST(HotkeyItem, DisplayTexts)
{
    // The two classes name keys differently, so each row holds both texts. An unknown key still
    // shows its modifiers with the trailing separator.
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* item;
        const char* global;
    } cases[] = {
        {Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, "⇧ + ⌘ + R", "⇧ + ⌘ + R"},
        {Qt::Key_F5, Qt::MetaModifier | Qt::AltModifier, "⌥ + ⌃ + F5", "⌥ + ⌃ + F5"},
        {Qt::Key_Return, Qt::NoModifier, "Enter", "ENTER"},
        {Qt::Key_Enter, Qt::NoModifier, "Enter", "ENTER"},
        {Qt::Key_Question, Qt::NoModifier, "/", ""},
        {Qt::Key_Equal, Qt::NoModifier, "=", ""},
        {Qt::Key_Space, Qt::NoModifier, "Space", "SPACE"},
        {Qt::Key_PageUp, Qt::NoModifier, "PageUp", "PageUp"},
        {Qt::Key_unknown, Qt::ShiftModifier, "⇧ + ", "⇧ + "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QString::fromUtf8(c.item), QZVShortCutItem::getShortCutString(c.key, c.mods)) << c.item;
        EXPECT_EQ(QString::fromUtf8(c.global), QGlobalShortCut::getShortCutString(c.key, c.mods)) << c.global;
    }
}

TEST(HotkeyItem, KeySequenceAndEditCycle)
{
    QZVShortCutItem item;
    item.setKeySequence(QKeySequence());
    Qt::Key k;
    Qt::KeyboardModifiers m;
    item.getKeyAndModifiers(k, m);
    // An empty sequence stores key 0, whereas a new item holds Key_unknown.
    EXPECT_EQ(0, int(k));
    item.setKeySequence(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R));
    item.getKeyAndModifiers(k, m);
    EXPECT_EQ(Qt::Key_R, k);
    EXPECT_EQ(Qt::ControlModifier | Qt::ShiftModifier, m);

    item.setTempKeyAndModifier(Qt::Key_F2, Qt::NoModifier);
    EXPECT_FALSE(item.compareKey());
    // After false the two pairs agree again; after true F2 is the stored key.
    item.saveTempKeyAndModifier(false);
    EXPECT_TRUE(item.compareKey());
    item.setTempKeyAndModifier(Qt::Key_F2, Qt::NoModifier);
    item.saveTempKeyAndModifier(true);
    item.getKeyAndModifiers(k, m);
    EXPECT_EQ(Qt::Key_F2, k);

    // For display the shifted symbol goes back to the key that types it, so Shift with > is shown
    // as the period key.
    item.setKeyAndModifiers(Qt::Key_Greater, Qt::ShiftModifier);
    item.getUiKeyAndModifier(k, m);
    EXPECT_EQ(Qt::Key_Period, k);
}

TEST(HotkeyItem, NativeMappingIsX11)
{
    EXPECT_EQ(0x72u, QZVShortCutItem::nativeKeycode(Qt::Key_R)); // XK_r
    EXPECT_EQ(0xffc4u, QZVShortCutItem::nativeKeycode(Qt::Key_F7));
    EXPECT_EQ(0u, QZVShortCutItem::nativeKeycode(Qt::Key_unknown));
    EXPECT_EQ(0u, QZVShortCutItem::nativeKeycode(Qt::Key_Equal));
    // Shift 1, Control 4, Mod1 8, Mod4 64
    EXPECT_EQ(1u | 4u, QZVShortCutItem::nativeModifiers(Qt::ShiftModifier | Qt::ControlModifier));
    // The keypad flag adds no bit of its own.
    EXPECT_EQ(8u | 64u, QZVShortCutItem::nativeModifiers(Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier));
}

TEST(HotkeyItem, EmptyCombinationGrabsNothing)
{
    QZVShortCutItem item;
    item.setShortcutId(1);
    // Nothing to grab counts as success with no registrations, unlike a real key that has no
    // native code.
    EXPECT_TRUE(item.registerHotKey());
    EXPECT_EQ(0, item.registrationCount());
    item.setKeyAndModifiers(Qt::Key_Equal, Qt::ControlModifier); // no X11 mapping
    EXPECT_FALSE(item.registerHotKey());
    EXPECT_FALSE(item.isRegisterSuccess());
}

TEST(HotkeyItem, DelegateNames)
{
    QSRShortCutDelegate d;
    EXPECT_EQ("Start/Stop", d.getStName(1));
    EXPECT_EQ("HideToolbar", d.getStName(6));
    EXPECT_EQ("Unknown", d.getStName(0));
    EXPECT_EQ("Unknown", d.getStName(7));
}

TEST(StandaloneHotkeys, ManagerKeepsIndexes)
{
    QShortCutManager* mgr = QShortCutManager::getShortCutManagerObject(nullptr);
    mgr->ClearItems();
    mgr->addConverItem(new QGlobalShortCut(10), -1);
    mgr->addConverItem(new QGlobalShortCut(11), 5);
    QGlobalShortCut* front = new QGlobalShortCut(12);
    // Inserting at the front renumbers the items behind it.
    EXPECT_EQ(0, mgr->addConverItem(front, 0));
    EXPECT_EQ(0, mgr->GetItem(0)->Index());
    EXPECT_EQ(1, mgr->GetItem(1)->Index());
    EXPECT_EQ(2, mgr->GetItem(2)->Index());
    // Both positions lie outside 0 to 2, so nothing is removed.
    mgr->DeleteItemAt(-1);
    mgr->DeleteItemAt(3);
    EXPECT_EQ(3, mgr->GetItemCount());
    mgr->swapItem(0, 1);
    // A swap moves the items but not their indexes; the next deletion numbers them afresh.
    EXPECT_EQ(1, mgr->GetItem(0)->Index());
    mgr->DeleteItemAt(0);
    EXPECT_EQ(0, mgr->GetItem(0)->Index());
    EXPECT_EQ(nullptr, mgr->GetItem(2));
    mgr->ClearItems();
}
