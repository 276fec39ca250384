// The screenshot settings page and its dialog: loading, reset, saving of the
// hidden format and folder, and the hotkey hand-over to the registry.

#include "QScreenshotSettingsWgt.h"

#include "QKeyListenerLineEdit.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "QZVSDComboBox.h"
#include "QZVProjectSetting.h"
#include "QZVShortCutItem.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Drives the real settings page, and the dialog around it, against state shared by the whole
// process: the project settings and the shortcut registry that SetUp installs. A case fills the
// settings fields first, then builds the page, which takes its controls from them. Edits and
// resets stay in the page, or in the hotkey item's temporary slot, until SaveSetting writes the
// settings, the item and the shortcut file. The cases compare both sides of that step.
class ScreenshotSettingsPage : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        settings->loadAppPath();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        manager = QSRGlobalShortCut::GetSTObject();
        // Nothing in the fixture writes none.xml, so the items have to come from the default
        // resource passed second.
        manager->loadShortcutData(homePath() + "/none.xml",
                                  QZVProjectPath::getResourcePath("/shortcutDefault.xml"));
    }
    // The pages are locals of the test bodies, so they are already destroyed when the registry
    // they work with is released here.
    void TearDown() override
    {
        QSRGlobalShortCut::ReleaseSTObject();
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // Looked up afresh on each call, because a case may replace the registry. The result is used
    // unchecked, so call it only while the defaults are loaded.
    QZVShortCutItem* item3() const { return manager->appShortcutCombined()->findIdItem(3); }
    QString shortcutFile() const { return QZVProjectPath::getAppDataPath(QString(), QString()) + "/shortcut.xml"; }

    QProjectSetting* settings = nullptr;
    QZVAppShortcutManager* manager = nullptr;
};

} // namespace

TEST_F(ScreenshotSettingsPage, LoadsOnlyExactJpgAndSavesModifiersFirst)
{
    // Lower case on purpose: the match is exact, so "jpg" selects index 1, and saving then stores
    // "PNG". Index 0 is the JPG entry.
    settings->q_general.strSnapshotFormat = "jpg";
    settings->q_outputpath.strSnapshotOPath = "/tmp/shots/";
    // The stored form is modifiers, a star, then the key, both as decimal numbers: Ctrl+S becomes
    // "67108864*83".
    settings->q_hotkey.strSnapshot = QString("%1*%2").arg(int(Qt::ControlModifier)).arg(int(Qt::Key_S));
    QScreenshotSettingsWgt page;
    EXPECT_EQ(page.m_cmbSnapshotFormat->currentIndex(), 1);
    EXPECT_EQ(page.m_leSnapshotPath->text(), QDir::toNativeSeparators("/tmp/shots/"));
    EXPECT_EQ(page.m_leSnapshotPath->toolTip(), page.m_leSnapshotPath->text());
    EXPECT_EQ(page.editedKey(), Qt::Key_S);
    EXPECT_EQ(page.editedModifiers(), Qt::ControlModifier);
    EXPECT_EQ(page.m_leSnapshot->text(), QZVShortCutItem::getShortCutString(Qt::Key_S, Qt::ControlModifier));
    // Only the hotkey row shows.
    EXPECT_FALSE(page.m_cmbSnapshotFormat->isVisibleTo(&page));
    // The page is never shown, so isVisible() would be false for every control. isVisibleTo()
    // tells the explicitly hidden ones apart.
    EXPECT_FALSE(page.m_leSnapshotPath->isVisibleTo(&page));
    EXPECT_FALSE(page.resetButton()->isVisibleTo(&page));
    EXPECT_TRUE(page.m_leSnapshot->isVisibleTo(&page));

    page.SaveSetting();
    EXPECT_EQ(settings->q_general.strSnapshotFormat, "PNG");
    // The field shows native separators, but the setting must come back with forward slashes.
    EXPECT_EQ(settings->q_outputpath.strSnapshotOPath, "/tmp/shots/");
    EXPECT_EQ(settings->q_hotkey.strSnapshot, QString("%1*%2").arg(int(Qt::ControlModifier)).arg(int(Qt::Key_S)));
    // The registry item takes the edited combination.
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    item3()->getKeyAndModifiers(key, mods);
    EXPECT_EQ(key, Qt::Key_S);
    EXPECT_EQ(mods, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(shortcutFile()));
}

TEST_F(ScreenshotSettingsPage, ResetThenSaveStoresDefaultsOfHiddenControls)
{
    settings->q_general.strSnapshotFormat = "PNG";
    settings->q_outputpath.strSnapshotOPath = "/elsewhere/";
    // Format, folder and hotkey all start away from their defaults, so each check after the save
    // proves that the reset reached that value.
    settings->q_hotkey.strSnapshot = QString("%1*%2").arg(int(Qt::AltModifier)).arg(int(Qt::Key_Q));
    QScreenshotSettingsWgt page;
    page.ResetDefault();
    // Nothing moves before OK.
    EXPECT_EQ(settings->q_general.strSnapshotFormat, "PNG");
    EXPECT_EQ(settings->q_outputpath.strSnapshotOPath, "/elsewhere/");
    page.SaveSetting();
    EXPECT_EQ(settings->q_general.strSnapshotFormat, "JPG");
    EXPECT_EQ(settings->q_outputpath.strSnapshotOPath,
              QZVProjectPath::getDocumentPath(QString(), QString()) + "/Converted/Snapshot/");
    // Without modifiers the first number is still written, as 0, so F6 alone is stored as
    // "0*16777269".
    EXPECT_EQ(settings->q_hotkey.strSnapshot, QString("0*%1").arg(int(Qt::Key_F6)));
}

TEST_F(ScreenshotSettingsPage, HotkeyEditsGoToTheItemAsTemporary)
{
    settings->q_hotkey.strSnapshot = QString("0*%1").arg(int(Qt::Key_F6));
    QScreenshotSettingsWgt page;
    // A combination without display text changes nothing.
    page.OnHotkeyChanged(Qt::Key(0), Qt::NoModifier);
    EXPECT_EQ(page.editedKey(), Qt::Key_F6);

    page.OnHotkeyChanged(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(page.editedKey(), Qt::Key_F8);
    EXPECT_EQ(page.editedModifiers(), Qt::ShiftModifier);
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // The item keeps two combinations: the temporary one follows the edit at once, while the one
    // read by getKeyAndModifiers stays F6 until a save.
    item3()->getTempKeyAndModifier(key, mods);
    EXPECT_EQ(key, Qt::Key_F8);
    item3()->getKeyAndModifiers(key, mods);
    EXPECT_EQ(key, Qt::Key_F6); // not applied before OK

    // A duplicate shows the item's combination again, the edit stays.
    page.OnDuplicateHotkey();
    EXPECT_EQ(page.m_leSnapshot->text(), QZVShortCutItem::getShortCutString(Qt::Key_F6, Qt::NoModifier));
    EXPECT_EQ(page.editedKey(), Qt::Key_F8);
}

TEST_F(ScreenshotSettingsPage, NoHotkeyItemMeansNoShortcutFile)
{
    // The new registry is never loaded, so it has no hotkey item. The member must be reassigned
    // because the old pointer refers to the released object.
    QSRGlobalShortCut::ReleaseSTObject();
    manager = QSRGlobalShortCut::GetSTObject(); // empty registry
    // Not a valid "modifiers*key" text, so finding it unchanged after the save shows that the
    // hotkey was skipped while the format was still stored.
    settings->q_hotkey.strSnapshot = "stale";
    QScreenshotSettingsWgt page;
    page.ResetDefault();
    page.SaveSetting();
    EXPECT_EQ(settings->q_general.strSnapshotFormat, "JPG");
    EXPECT_EQ(settings->q_hotkey.strSnapshot, "stale");
    EXPECT_FALSE(QFileInfo::exists(shortcutFile()));
}

TEST_F(ScreenshotSettingsPage, DialogLayoutAndResetButton)
{
    // PNG puts the format box on index 1, so the reset click at the end has a visible change to
    // make.
    settings->q_general.strSnapshotFormat = "PNG";
    QScreenshotSettingDlg dlg;
    dlg.setShowWgt(nullptr);
    EXPECT_EQ(dlg.page(), nullptr);
    auto* page = new QScreenshotSettingsWgt(&dlg);
    dlg.setShowWgt(page);
    EXPECT_EQ(dlg.size(), QSize(530, 156));
    // The page leaves 8 px on both sides (8 + 514 + 8 = 530) and ends at y 98, 12 px above the
    // reset button.
    EXPECT_EQ(page->geometry(), QRect(8, 30, 514, 68));
    EXPECT_EQ(dlg.resetButton()->pos(), QPoint(28, 110));
    EXPECT_EQ(dlg.windowTitle(), "Settings");
    dlg.resetButton()->click();
    EXPECT_EQ(page->m_cmbSnapshotFormat->currentIndex(), 0);
    EXPECT_EQ(page->m_leSnapshot->pos(), QPoint(192, 16));
}
