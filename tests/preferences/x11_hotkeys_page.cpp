// The Hotkeys page against real X11 grabs: another client holds a combination,
// the page marks it, the dialog asks before saving, Cancel registers the
// stored combinations again.
#include "QAskTipDlg.h"
#include "QHotkeySettingWgt.h"
#include "QKeyListenerLineEdit.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QSettingsDlg.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"
#include "ZvPrefsModal.h"
#include "ZvTestSupport.h"

#include <QImage>
#include <QTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// A second X connection: another program as far as the server is concerned.
class OtherXClient
{
public:
    OtherXClient()
    {
        // A null display name means the one in the DISPLAY variable. The root window is taken from
        // the first screen.
        c = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        syms = xcb_key_symbols_alloc(c);
    }
    ~OtherXClient()
    {
        // The symbol table was allocated on the connection, so it is freed before the connection
        // closes.
        xcb_key_symbols_free(syms);
        xcb_disconnect(c);
    }
    // True when the grab succeeded.
    bool grab(xcb_keysym_t sym, uint16_t mods)
    {
        // The server grabs key codes, not symbols. A symbol that no key produces gives null and
        // counts as a failed grab; of several codes only the first is used.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
        if (!codes)
            return false;
        // The check waits for the server's verdict, so the result is known at once. The server
        // refuses with an error when another client already holds the same key with the same
        // modifiers.
        xcb_generic_error_t* err = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, mods, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(codes);
        free(err);
        return err == nullptr;
    }
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* syms = nullptr;
};

class HotkeyPageX11 : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        manager = QSRGlobalShortCut::GetSTObject();
        // Nothing here creates none.xml, so the combinations come from the default file.
        manager->loadShortcutData(homePath() + "/none.xml",
                                  QZVProjectPath::getResourcePath("/shortcutDefault.xml"));
        // The combinations are grabbed up front, as in the running program, so that a test can see
        // them given up and taken back.
        for (int i = 0; i < manager->appShortcutCombined()->count(); ++i)
            manager->appShortcutCombined()->at(i)->registerHotKey();
    }
    void TearDown() override
    {
        ZvPrefsModal::setRunner(nullptr);
        // The manager goes while the settings are still installed, and `manager` dangles
        // afterwards.
        QSRGlobalShortCut::ReleaseSTObject();
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // This dialog holds the Hotkeys page alone, so its index is 0 here.
    std::unique_ptr<QSettingsDlg> hotkeyDialog()
    {
        auto dlg = std::make_unique<QSettingsDlg>(nullptr);
        auto* page = new QHotkeySettingWgt(nullptr);
        page->setFixedHeight(323);
        dlg->AddPreferWgt(page, true);
        dlg->AddFinishWgt();
        dlg->show();
        return dlg;
    }
    QProjectSetting* settings = nullptr;
    QZVAppShortcutManager* manager = nullptr;
};

const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

} // namespace

TEST_F(HotkeyPageX11, CancelRegistersTheStoredCombinations)
{
    ZV_REQUIRE_DISPLAY();
    const QString stored = settings->q_hotkey.strStartStop;
    auto dlg = hotkeyDialog();
    auto* page = dynamic_cast<QHotkeySettingWgt*>(dlg->pages().at(0));
    // Typing into the field registers the new combination immediately, before OK or Cancel.
    QTest::keyClick(page->m_leStart, Qt::Key_T, kCtrlShift);
    QZVShortCutItem* item = manager->appShortcutCombined()->findIdItem(1);
    EXPECT_TRUE(item->isRegisterSuccess());
    // 100663296 is 0x06000000, Shift (0x02000000) plus Control (0x04000000), and 84 is Qt::Key_T.
    EXPECT_EQ("100663296*84", QZVShortCutItem::storedText(Qt::Key_T, kCtrlShift));
    dlg->m_btnCancel->click();
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    item->getKeyAndModifiers(key, mods);
    EXPECT_EQ(stored, QZVShortCutItem::storedText(key, mods));
    EXPECT_TRUE(item->isRegisterSuccess());
    // The second client serves as a probe: a refused grab means the combination is held, a granted
    // one that it is free.
    OtherXClient other;
    EXPECT_FALSE(other.grab(XK_F7, 0)); // ours again
    EXPECT_TRUE(other.grab(XK_t, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)); // released
}

TEST_F(HotkeyPageX11, OccupiedCombinationIsMarkedAndAskedAbout)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xmllint");
    OtherXClient other;
    // The other client takes the combination first, so the page's own registration must fail.
    ASSERT_TRUE(other.grab(XK_r, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    settings->q_general.bWarningHotkeyOccupied = true;
    const QString stored = settings->q_hotkey.strStartStop;

    int inUse = 0;
    int asked = 0;
    int answer = 1;
    ZvPrefsModal::setRunner([&](QDialog& d) {
        // Two kinds of dialog arrive here: the question asked on OK, and the notice that a
        // combination is in use, which is whatever is not a QAskTipDlg.
        if (auto* ask = qobject_cast<QAskTipDlg*>(&d)) {
            ++asked;
            if (answer == 1)
                ask->askCheckBox()->click(); // "Don't remind me"
            return answer;
        }
        ++inUse;
        return 0;
    });

    auto dlg = hotkeyDialog();
    auto* page = dynamic_cast<QHotkeySettingWgt*>(dlg->pages().at(0));
    QTest::keyClick(page->m_leStart, Qt::Key_R, kCtrlShift);
    EXPECT_EQ(1, inUse);
    EXPECT_TRUE(page->IsOccupied());
    // The same combination again registers nothing new but tells again.
    QTest::keyClick(page->m_leStart, Qt::Key_R, kCtrlShift);
    EXPECT_EQ(2, inUse);

    const QImage shot = page->grab().toImage();
    // The grabbed image is in device pixels, so the widget coordinates below are multiplied by
    // this ratio.
    const qreal dpr = shot.devicePixelRatio();
    const QRect f = page->m_leStart->geometry();
    // The red mark is sampled 13 pixels right of the field's last column, at mid height. The
    // second sample, 5 pixels out, must be dark, which shows a gap between field and mark.
    const QColor mark = shot.pixelColor(int((f.right() + 10 + 3) * dpr), int((f.center().y()) * dpr));
    EXPECT_GT(mark.red(), 180);
    EXPECT_LT(mark.green(), 80);
    const QColor clear = shot.pixelColor(int((f.right() + 5) * dpr), int(f.center().y() * dpr));
    EXPECT_LT(clear.red(), 100);

    dlg->SetCurrentWgt(QString("Hotkeys"));
    dlg->m_btnOK->click(); // "Change hotkey" with the box ticked
    EXPECT_EQ(1, asked);
    // Answer 1 keeps the dialog open and the stored combination unchanged, yet the ticked box
    // already turns the warning off.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(stored, settings->q_hotkey.strStartStop);
    EXPECT_FALSE(settings->q_general.bWarningHotkeyOccupied);

    // The warning is switched on again, or the next OK would not ask.
    settings->q_general.bWarningHotkeyOccupied = true;
    answer = 2; // "Ignore"
    dlg->m_btnOK->click();
    EXPECT_EQ(2, asked);
    EXPECT_EQ(1, dlg->result());
    // Ignoring saves the combination although another program holds it; 82 is Qt::Key_R.
    EXPECT_EQ("100663296*82", settings->q_hotkey.strStartStop);
    // An outside XML tool reads the shortcut file, so the check does not rely on the manager's own
    // reader. Its output ends in a newline, hence the trimming.
    const zvtest::RunResult r =
        zvtest::run("xmllint", { "--xpath", "string(//st_item[@id='1']/@shortcut)",
                                 QZVProjectPath::getAppDataPath(QString(), QString()) + "/shortcut.xml" });
    EXPECT_EQ(0, r.exitCode) << r.err.toStdString();
    EXPECT_EQ("100663296*82", QString::fromUtf8(r.out).trimmed());
}
