// The screenshot settings dialog on the test display: a combination typed
// into the hotkey edit becomes the system-wide screenshot hotkey, Cancel
// keeps everything, and a combination another process holds is stored with a
// warning.

#include "QKeyListenerLineEdit.h"
#include "QScreenshotSettingsWgt.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "QZVShortCutItem.h"
#include "ShotTestUtil.h"

#include <QFileInfo>
#include <QWindow>

namespace {

// A second process that holds Ctrl+Alt+K on the root window until its input closes.
const char* const kGrabberScript = R"(
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(b"k"))
x.XGrabKey(d, code, 4 | 8, x.XDefaultRootWindow(d), 1, 1, 1)
x.XSync(d, 0)
print("ready", flush=True)
sys.stdin.read()
)";

// Fixture that loads the hotkey table, registers item 3 system-wide and counts its activations in
// `shots`. A test can thus press real keys and see whether the combination in force has changed.
class ShotSettingsX11 : public shottest::ShotSettingsTest
{
protected:
    void SetUp() override
    {
        ShotSettingsTest::SetUp();
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display (run through scripts/test)";
        for (const char* p : {"xdotool", "xmllint", "python3"})
            if (!zvtest::haveProgram(p))
                GTEST_SKIP() << "missing program " << p;
        manager = QSRGlobalShortCut::GetSTObject();
        manager->loadShortcutData(homePath() + "/none.xml", QZVProjectPath::getResourcePath("/shortcutDefault.xml"));
        // The stored form is modifiers*key, both as decimal numbers; F6 alone has 0 in front.
        settings->q_hotkey.strSnapshot = QString("0*%1").arg(int(Qt::Key_F6));
        // The host's screenshot handler on hotkey item 3.
        item3()->registerHotKey();
        QObject::connect(item3(), &QZVShortCutItem::activated, [this] { ++shots; });
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skip in SetUp too, and then `manager` is still null.
        if (manager) {
            // Must come before the release, because `item3()` finds the item through the manager.
            item3()->unregisterHotKey();
            QSRGlobalShortCut::ReleaseSTObject();
        }
        ShotSettingsTest::TearDown();
    }
    // Looked up on each call, so it needs a `manager` that SetUp has already set and loaded.
    QZVShortCutItem* item3() const { return manager->appShortcutCombined()->findIdItem(3); }
    // The tests read this file with xmllint instead of asking the manager, so they see what really
    // reached the disk.
    QString shortcutFile() const { return QZVProjectPath::getAppDataPath(QString(), QString()) + "/shortcut.xml"; }

    // Opens the dialog as the front end does and puts the focus in the edit.
    QScreenshotSettingsWgt* open(QScreenshotSettingDlg& dlg)
    {
        auto* page = new QScreenshotSettingsWgt(&dlg);
        dlg.setShowWgt(page);
        dlg.move(200, 200);
        dlg.show();
        (void)QTest::qWaitFor([&] { return dlg.windowHandle() && dlg.windowHandle()->isExposed(); }, 10000);
        // Activation waits until the window is exposed, since keys sent by xdotool go to whichever
        // window has the focus.
        dlg.activateWindow();
        page->m_leSnapshot->setFocus();
        (void)QTest::qWaitFor([&] { return page->m_leSnapshot->hasFocus(); }, 10000);
        // The waits above do not fail the test when they time out; a caller that depends on the
        // focus has to check it.
        return page;
    }

    // Stays null when SetUp skips, which TearDown relies on.
    QZVAppShortcutManager* manager = nullptr;
    int shots = 0;
};

} // namespace

TEST_F(ShotSettingsX11, TypedCombinationBecomesTheScreenshotHotkey)
{
    {
        // The inner scope destroys the dialog before the new hotkey is tried, so that key press
        // cannot land in the edit.
        QScreenshotSettingDlg dlg;
        QScreenshotSettingsWgt* page = open(dlg);
        ASSERT_TRUE(page->m_leSnapshot->hasFocus());
        zvtest::run("xdotool", {"key", "ctrl+shift+s"});
        // The key event comes through the X server from another process, so its arrival has to be
        // waited for.
        ZV_WAIT_EQ(page->editedKey(), Qt::Key_S);
        EXPECT_EQ(page->editedModifiers(), Qt::ControlModifier | Qt::ShiftModifier);
        dlg.getPolicyBtn(QZVStandardDialog::Ok)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        page->SaveSetting(); // what the front end does on OK
    }
    // 100663296 is Qt's Control (67108864) plus Shift (33554432), and 83 is Qt::Key_S.
    EXPECT_EQ(settings->q_hotkey.strSnapshot, "100663296*83");
    // xmllint reports failure when the file cannot be parsed or the path selects nothing, so exit
    // code 0 shows that items were written.
    const zvtest::RunResult xml = zvtest::run("xmllint", {"--xpath", "/ROOTITEM/st_item", shortcutFile()});
    EXPECT_EQ(xml.exitCode, 0) << xml.err.toStdString();
    EXPECT_EQ(zvtest::run("xmllint", {"--xpath", "string(/ROOTITEM/st_item[@id='3']/@shortcut)", shortcutFile()}).out.trimmed(),
              "100663296*83");

    zvtest::run("xdotool", {"key", "ctrl+shift+s"});
    ZV_WAIT_EQ(shots, 1);
    zvtest::run("xdotool", {"key", "F6"}); // the old combination is free again
    // That nothing happens cannot be waited for; the pause gives a stray activation time to arrive
    // and be counted.
    QTest::qWait(300);
    EXPECT_EQ(shots, 1);
}

TEST_F(ShotSettingsX11, CancelWritesNothing)
{
    {
        QScreenshotSettingDlg dlg;
        QScreenshotSettingsWgt* page = open(dlg);
        zvtest::run("xdotool", {"key", "ctrl+alt+j"});
        ZV_WAIT_EQ(page->editedKey(), Qt::Key_J);
        dlg.getPolicyBtn(QZVStandardDialog::Cancel)->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // No file existed at the start, so even an unchanged table written back would show here.
    EXPECT_FALSE(QFileInfo::exists(shortcutFile()));
    EXPECT_EQ(settings->q_hotkey.strSnapshot, QString("0*%1").arg(int(Qt::Key_F6)));
    // F6 still fires, so typing in the edit and cancelling left the registered hotkey alone.
    zvtest::run("xdotool", {"key", "F6"});
    ZV_WAIT_EQ(shots, 1);
}

TEST_F(ShotSettingsX11, CombinationHeldByAnotherProcessIsStoredWithAWarning)
{
    QProcess grabber;
    grabber.start("python3", {"-c", kGrabberScript});
    ASSERT_TRUE(grabber.waitForStarted(10000));
    // Also ends when the script exits early, so a failure shows its error output at once instead
    // of after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabber.canReadLine() || grabber.state() != QProcess::Running; }, 20000));
    // The script prints this only after syncing with the X server, so its grab request has been
    // handled by then.
    ASSERT_EQ(grabber.readLine().trimmed(), "ready") << grabber.readAllStandardError().toStdString();

    // Lives outside the dialog's scope: the callback fills it and it is checked after the dialog
    // is gone.
    QString warning;
    {
        QScreenshotSettingDlg dlg;
        QScreenshotSettingsWgt* page = open(dlg);
        // The other process has the keys, so the edit reports them as it would.
        page->OnHotkeyChanged(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        dlg.getPolicyBtn(QZVStandardDialog::Ok)->click();
        // Has to be set up before `SaveSetting()`, which does not return while the modal warning
        // is open.
        zvtest::answerNextModal<QZVMessageBox>([&](QZVMessageBox* box) {
            warning = box->getMessage();
            box->closeButton()->click();
        });
        page->SaveSetting();
    }
    // End of input ends the script's read; the process exits and the X server drops its grab.
    grabber.closeWriteChannel();
    grabber.waitForFinished(10000);
    EXPECT_EQ(warning, "Hotkey has been occupied, please change it.");
    // 201326592 is Control (67108864) plus Alt (134217728). The setting, and the file below, take
    // the new combination despite the warning.
    EXPECT_EQ(settings->q_hotkey.strSnapshot, QString("201326592*%1").arg(int(Qt::Key_K)));
    EXPECT_EQ(zvtest::run("xmllint", {"--xpath", "string(/ROOTITEM/st_item[@id='3']/@shortcut)", shortcutFile()}).out.trimmed(),
              QString("201326592*%1").arg(int(Qt::Key_K)).toUtf8());
}
