// The preferences dialog and its General, Files and Hotkeys pages over a
// settings object installed for the test, and the cursor preview.
#include "KXLogFile.h"
#include "QCursorPreviewWidget.h"
#include "QGeneralSettingWgt.h"
#include "QHotkeySettingWgt.h"
#include "QOutputPathSettingWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QSettingsDlg.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVLineEdit.h"
#include "QZVProjectSetting.h"
#include "QZVSDComboBox.h"
#include "QZVTabScrollView.h"
#include "QZVMessageBox.h"
#include "ZvPrefsModal.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <unistd.h>

namespace {

// Each test gets a new settings object, installed in the project-wide holder because the pages
// take no settings argument and find them there. Change `settings` before building a page if the
// page is to show the change.
class PrefsPages : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first so that loadAppPath already works inside the temporary home.
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        settings->loadAppPath();
        // The holder owns the object from here on. The fixture's pointer is only borrowed, and a
        // test must not delete it.
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    }
    void TearDown() override
    {
        // The hooks usually capture locals of the test body by reference. Those are gone by now,
        // so both hooks are cleared before anything else can call them.
        ZvPrefsModal::setRunner(nullptr);
        ZvFileReveal::setBackend(nullptr);
        // Passing null deletes the settings object, so `settings` and settingsFile() must not be
        // used after this.
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }

    // The main widget's way: pages with no parent and fixed heights, in order.
    QSettingsDlg* hostDialog()
    {
        // The dialog has no parent, so the caller owns it and wraps it in a unique_ptr. The order
        // below fixes the indices the tests use: 0 is General, 1 is Files, 2 is Hotkeys.
        auto* dlg = new QSettingsDlg(nullptr);
        // The heights add up to 562 + 238 + 323 = 1123, more than the 532 of the tab view, so the
        // later pages are reached by scrolling.
        struct {
            QBaseSettingWgt* page;
            int height;
        } pages[] = { { new QGeneralSettingWgt(nullptr), 562 },
                      { new QOutputPathSettingWgt(nullptr), 238 },
                      { new QHotkeySettingWgt(nullptr), 323 } };
        for (auto& p : pages) {
            p.page->setFixedHeight(p.height);
            dlg->AddPreferWgt(p.page, true);
        }
        dlg->AddFinishWgt();
        return dlg;
    }

    QString settingsFile() const { return settings->configPath(); }

    QProjectSetting* settings = nullptr;
};

// A bad index gives a null entry and a page of another type fails the cast, so both mistakes end
// in null. Most callers use the result unchecked, so T must match the order in hostDialog.
template <class T> T* page(QSettingsDlg* dlg, int i)
{
    return dynamic_cast<T*>(dlg->pages().value(i));
}

// Returns the first word of `key=value` lines printed by the probe.
QMap<QString, QString> probeValues()
{
    // The probe is a separate process that cannot see the settings object in memory, so its values
    // show what really reached the disk.
    const zvtest::RunResult r = zvtest::run(zvtest::binDir() + "/prefs_probe", {});
    QMap<QString, QString> values;
    // Only the first '=' splits a line, so "a=b=c" gives the key "a" and the value "b=c". A key
    // printed twice keeps its last value.
    for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    return values;
}

} // namespace

TEST_F(PrefsPages, DialogGeometryTabsAndLookup)
{
    std::unique_ptr<QSettingsDlg> dlg(hostDialog());
    dlg->show();
    // Pending show and layout events have to be handled before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(796, 620), dlg->size());
    // The view leaves 8 pixels on both sides, 8 + 780 + 8 = 796, and 620 - 30 - 532 = 58 pixels
    // below it.
    EXPECT_EQ(QRect(8, 30, 780, 532), dlg->m_tabScrollView->geometry());
    ASSERT_EQ(3, dlg->m_tabScrollView->count());
    EXPECT_EQ(dlg->pages().at(0), dlg->m_tabScrollView->getItemWgt(0));
    EXPECT_EQ(dlg->pages().at(2), dlg->m_tabScrollView->getItemWgt(2));
    EXPECT_EQ("Preferences", dlg->windowTitle());

    QZVBaseScrollTabFrame* tabs = dlg->m_tabScrollView->tabAreaWgt();
    EXPECT_EQ(0, tabs->getCurrentIndex());
    dlg->SetCurrentWgt(QString("Hotkeys"));
    EXPECT_EQ(2, tabs->getCurrentIndex());
    // The title must match exactly. Wrong case, a title in another language and an empty string
    // find no page, and tab 2 stays current.
    for (const QString& none : { QString("hotkeys"), QString("Raccourcis"), QString() }) {
        dlg->SetCurrentWgt(none);
        EXPECT_EQ(2, tabs->getCurrentIndex()) << none.toStdString();
    }
    // With three pages, 3 is one past the last index; it is ignored and not clamped or wrapped.
    dlg->SetCurrentWgt(3);
    EXPECT_EQ(2, tabs->getCurrentIndex());
    dlg->SetCurrentWgt(QString("Files"));
    EXPECT_EQ(1, tabs->getCurrentIndex());
    // A null page is dropped, so the list never gains an empty entry.
    dlg->AddPreferWgt(nullptr, true);
    EXPECT_EQ(3, dlg->pages().size());

    // The caller's way: a page chosen before the dialog shows stays chosen.
    std::unique_ptr<QSettingsDlg> early(hostDialog());
    early->SetCurrentWgt(QString("Hotkeys"));
    early->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(2, early->m_tabScrollView->tabAreaWgt()->getCurrentIndex());
    // The tab index alone could be right while the content still sits at the top, so the scroll
    // position is compared as well.
    EXPECT_EQ(early->m_tabScrollView->pageOffset(2),
              early->m_tabScrollView->contentAreaWgt()->scrollArea()->verticalScrollBar()->value());
}

TEST_F(PrefsPages, OkSavesEditsAndCancelLeavesTheFile)
{
    // Writing the file once first gives a baseline in saveValues' own format, so later byte
    // differences can only come from changed values.
    ASSERT_TRUE(settings->saveValues());
    const QByteArray before = zvtest::readBytes(settingsFile());
    const QString chosen = QDir(homePath()).filePath("Chosen Videos");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The runner takes the place of the modal loop: it gets the dialog, and what it returns counts
    // as the dialog's result. A dialog that is no file chooser is answered with 0, which is
    // QDialog::Rejected.
    ZvPrefsModal::setRunner([&](QDialog& d) {
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        if (!chooser)
            return 0;
        chooser->selectFile(chosen);
        return int(QDialog::Accepted);
    });

    // Cancel has to come first. After an OK the file would hold the edits and could no longer
    // equal `before`.
    for (const bool ok : { false, true }) {
        std::unique_ptr<QSettingsDlg> dlg(hostDialog());
        page<QGeneralSettingWgt>(dlg.get(), 0)->m_cmbSnapshotFormat->setCurrentText("PNG");
        auto* files = page<QOutputPathSettingWgt>(dlg.get(), 1);
        files->m_btnVideoSelectPath->click();
        // The field shows the chosen folder in both runs, before either button is pressed. Only OK
        // carries it into the settings.
        EXPECT_EQ(QDir::toNativeSeparators(chosen), files->m_leVideo->text());
        (ok ? dlg->m_btnOK : dlg->m_btnCancel)->click();
        EXPECT_EQ(ok ? 1 : 0, dlg->result());
        // This writes whatever the settings object holds now. If Cancel had let an edit slip into
        // the object, the file would differ here even though Cancel itself wrote nothing.
        settings->saveValues();
        if (!ok) {
            EXPECT_EQ(before, zvtest::readBytes(settingsFile()));
        }
    }
    const QMap<QString, QString> loaded = probeValues();
    EXPECT_EQ("PNG", loaded.value("strSnapshotFormat"));
    EXPECT_EQ(chosen, loaded.value("strVideoOPath"));
}

TEST_F(PrefsPages, GeneralSignalsOnlyForChanges)
{
    // A known start value makes the click below a change from false to true.
    settings->q_general.bAutoStart = false;
    const struct {
        bool toggleAutoStart;
        int autoStartSignals;
    } rows[] = { { false, 0 }, { true, 1 } };
    for (const auto& row : rows) {
        // Each row builds its own page from the current settings. The first row saves without a
        // change, so the second still starts from false.
        QGeneralSettingWgt page;
        QSignalSpy update(&page, &QGeneralSettingWgt::emitAutoUpdateChanged);
        QSignalSpy start(&page, &QGeneralSettingWgt::emitAutoStartChanged);
        QSignalSpy log(&page, &QGeneralSettingWgt::sigShowLogChanged);
        if (row.toggleAutoStart)
            page.m_chkAutoStart->click();
        page.SaveSetting();
        EXPECT_EQ(0, update.count());
        EXPECT_EQ(0, log.count());
        // The assertion stops the test on a wrong count, before the argument of the first signal
        // is read.
        ASSERT_EQ(row.autoStartSignals, start.count());
        if (start.count()) {
            EXPECT_TRUE(start.at(0).at(0).toBool());
        }
    }
    EXPECT_TRUE(settings->q_general.bAutoStart);

    // A stored format other than "JPG" shows and saves back as "PNG".
    settings->q_general.strSnapshotFormat = "png";
    QGeneralSettingWgt page;
    EXPECT_EQ("PNG", page.m_cmbSnapshotFormat->currentText());
    page.SaveSetting();
    EXPECT_EQ("PNG", settings->q_general.strSnapshotFormat);
}

TEST_F(PrefsPages, GeneralAudioModeShowsAndSavesThreeBoxes)
{
    // The mode is set before the page exists, so the page is in audio mode from its construction
    // on.
    settings->n_project_mode = ProjectMode_Audio;
    QGeneralSettingWgt page;
    // isVisible() is false for every child of a window that is not shown, so without this the list
    // would be empty.
    page.show();
    QStringList visible;
    for (QZVCheckBox* box : page.findChildren<QZVCheckBox*>())
        if (box->isVisible())
            visible << box->text();
    // Sorting makes the comparison independent of the order in which the page creates its boxes;
    // the expected texts are in sorted order too.
    visible.sort();
    EXPECT_EQ(QStringList({ "Auto open recording history when end recording", "Hide floating toolbar when recording",
                            "Show countdown before recording" }),
              visible);
    // Hidden boxes are flipped as well. A save that read them in audio mode would change their
    // fields and fail the equality checks below.
    for (QZVCheckBox* box : page.findChildren<QZVCheckBox*>())
        box->setChecked(!box->isChecked());
    page.m_cmbSnapshotFormat->setCurrentIndex(1);
    // This is a copy of the values before the save, while `g` below refers to the live object.
    const GeneralSetting before = settings->q_general;
    const bool autoUpdate = settings->m_bAutoUpdate;
    page.SaveSetting();
    const GeneralSetting& g = settings->q_general;
    EXPECT_NE(before.bShowCount, g.bShowCount);
    EXPECT_NE(before.bHideToolBar, g.bHideToolBar);
    EXPECT_NE(before.bOpenHistory, g.bOpenHistory);
    EXPECT_EQ(before.bShowBoundary, g.bShowBoundary);
    EXPECT_EQ(before.bHideWebcam, g.bHideWebcam);
    EXPECT_EQ(before.bExcludeToolbar, g.bExcludeToolbar);
    EXPECT_EQ(before.bAutoStart, g.bAutoStart);
    EXPECT_EQ(before.strSnapshotFormat, g.strSnapshotFormat);
    EXPECT_EQ(autoUpdate, settings->m_bAutoUpdate);
}

TEST_F(PrefsPages, ResetWarningsOnlyWithOk)
{
    for (const bool ok : { false, true }) {
        // The flags are cleared again on each pass, so the outcome depends only on this pass's
        // click and button.
        settings->q_general.bWarningHotkeyOccupied = false;
        settings->q_general.bWarningDeleteTask = false;
        settings->q_general.bWarningResetAllSetting = false; // Reset All asks nothing
        std::unique_ptr<QSettingsDlg> dlg(hostDialog());
        page<QGeneralSettingWgt>(dlg.get(), 0)->m_btnResetWarning->click();
        (ok ? dlg->m_btnOK : dlg->m_btnCancel)->click();
        // The click on the reset button alone changes nothing lasting: after Cancel the flags are
        // still false, after OK they are true, so `ok` itself is the expected value.
        EXPECT_EQ(ok, settings->q_general.bWarningHotkeyOccupied);
        EXPECT_EQ(ok, settings->q_general.bWarningDeleteTask);
        EXPECT_EQ(ok, settings->q_general.bWarningResetAllSetting);
    }
}

TEST_F(PrefsPages, ResetAllAskedAndAnsweredCancelChangesNothing)
{
    // False is the opposite of the default, so a reset that takes effect shows as a ticked
    // countdown box.
    settings->q_general.bShowCount = false;
    settings->q_general.bWarningResetAllSetting = true;
    int asked = 0;
    int answer = 0;
    // `answer` is captured by reference, so the same runner refuses the first question with 0 and
    // accepts the second with 1.
    ZvPrefsModal::setRunner([&](QDialog&) {
        ++asked;
        return answer;
    });
    std::unique_ptr<QSettingsDlg> dlg(hostDialog());
    auto* general = page<QGeneralSettingWgt>(dlg.get(), 0);
    dlg->m_btnReset->click();
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(general->m_chkCountdown->isChecked());
    answer = 1;
    dlg->m_btnReset->click();
    EXPECT_TRUE(general->m_chkCountdown->isChecked());
    EXPECT_TRUE(settings->q_general.bWarningResetAllSetting); // box left unticked
    EXPECT_FALSE(settings->q_general.bShowCount);              // nothing saved before OK
}

TEST_F(PrefsPages, FilesResetChooserAndOpen)
{
    settings->n_project_mode = ProjectMode_Screen; // audio row hidden, still reset
    const QString old = QDir(homePath()).filePath("old");
    settings->q_outputpath.strVideoOPath = old;
    QStringList revealed;
    // The suffix records whether the folder existed at the moment of the call. Revealing a folder
    // before creating it would add " (missing)" and fail the comparison.
    ZvFileReveal::setBackend([&](const QString& path) {
        revealed << path + (QDir(path).exists() ? "" : " (missing)");
        return true;
    });
    ZvPrefsModal::setRunner([](QDialog&) { return int(QDialog::Rejected); });
    {
        QOutputPathSettingWgt files;
        files.m_btnVideoSelectPath->click(); // cancelled
        EXPECT_EQ(old, files.videoPath());
        EXPECT_TRUE(QDir(old).exists()); // made before the chooser opens on it
        // The folder goes away again so that the Open button has to create it by itself.
        ASSERT_TRUE(QDir(old).removeRecursively());
        files.m_btnVideoOpenPath->click();
        EXPECT_EQ(QStringList{ old }, revealed);

        // The reset fills the page and SaveSetting copies it into the settings, so the defaults
        // can be read from there only after both calls.
        files.ResetDefault();
        files.SaveSetting();
    }
    const QString docs = QZVProjectPath::getDocumentPath(QString(), QString());
    EXPECT_EQ(docs + "/Converted/Video/", settings->q_outputpath.strVideoOPath);
    EXPECT_EQ(docs + "/Converted/Audio/", settings->q_outputpath.strAudioOPath);
    EXPECT_EQ(docs + "/Converted/Snapshot/", settings->q_outputpath.strSnapshotOPath);
}

TEST_F(PrefsPages, FolderUnderAFileLogsOneError)
{
    const QString logDir = QDir(homePath()).filePath("log");
    QDir().mkpath(logDir);
    KXLogEnable(true);
    ASSERT_TRUE(KXLogInit(logDir.toUtf8().constData(), "log.txt"));
    const QString file = QDir(homePath()).filePath("plain");
    // A folder can never be created below a regular file, not even by root, so this failure does
    // not depend on permissions.
    ASSERT_TRUE(zvtest::writeFile(file, "x"));
    settings->q_outputpath.strSnapshotOPath = file + "/shots";
    QStringList revealed;
    ZvFileReveal::setBackend([&](const QString& path) {
        revealed << path;
        return true;
    });
    QOutputPathSettingWgt files;
    files.m_btnSnapshotOpenPath->click();
    // The log is closed before it is read, so that all its lines are in the file.
    KXLogClose();
    EXPECT_EQ(QStringList{ file + "/shots" }, revealed); // revealed all the same
    const QStringList errors = zvtest::readLines(logDir + "/log.txt").filter("Error:");
    ASSERT_EQ(1, errors.size());
    EXPECT_TRUE(errors.at(0).contains(file + "/shots"));
}

TEST(CursorPreview, HighlightDiscAndReleasedRing)
{
    // The clock counts microseconds, so adding 500000 below is half a second. It reads `now` by
    // reference, and the test moves time by changing that variable.
    qint64 now = 5000000;
    QCursorPreviewWidget::setClock([&] { return now; });
    // A null cursor image keeps the pointer out of the picture, which leaves only the effects over
    // the background.
    QCursorPreviewWidget::setCursorSource([](QPoint&) { return QImage(); });
    auto render = [](QCursorPreviewWidget& w) {
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        w.render(&img);
        return img;
    };
    QCursorPreviewWidget w;
    w.resize(60, 60);
    const QImage plain = render(w); // the background picture alone
    // This is the colour expected of half-opaque paint: the mean of paint and background in each
    // channel. A red of 217 over a background of 100 gives (217 + 100) / 2 = 158.
    auto half = [&](QColor c, int x, int y) {
        const QColor bg = plain.pixelColor(x, y);
        return QColor((c.red() + bg.red()) / 2, (c.green() + bg.green()) / 2, (c.blue() + bg.blue()) / 2);
    };
    w.setBHighLightShow(true, false);
    const QColor yellow(252, 202, 0);
    // Sizes 0, 500 and 1000 map to radii 8, 16 and 24. The samples lie 2 pixels inside and outside
    // the edge, clear of its smoothing: for radius 16 they are x = 44 and x = 48.
    for (const auto& row : { std::pair<int, int>{ 0, 8 }, { 500, 16 }, { 1000, 24 } }) {
        w.setNSize(row.first, false);
        const QImage img = render(w);
        const int r = row.second;
        EXPECT_EQ(yellow, img.pixelColor(30, 30)) << row.first;
        EXPECT_EQ(yellow, img.pixelColor(30 + r - 2, 30)) << row.first;
        EXPECT_NE(yellow, img.pixelColor(30 + r + 2, 30)) << row.first;
    }

    // A press whose effect is off starts nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The buttons argument gives the state after the event, so a release of the only button
    // carries NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_FALSE(w.animationTimer()->isActive());
    EXPECT_FALSE(w.isPressed());

    // Left colour effect: half a second after the release a ring of radius 8.
    w.setNSize(500, false);
    // The highlight disc is turned off, or it would cover the pixels where the ring is looked for.
    w.setBHighLightShow(false, false);
    w.setBHighLightLClick(true, false);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_TRUE(w.animationTimer()->isActive());
    QCoreApplication::sendEvent(&w, &release);
    EXPECT_TRUE(w.isReleasing());
    now += 500000;
    const QImage img = render(w);
    const QColor ring = img.pixelColor(30 + 6, 30); // between radius 4 and 8
    // The sample at x = 36 is 6 pixels from the centre, in the middle of the band from 4 to 8. The
    // tolerance of 6 per channel leaves room for rounding in the blend.
    const QColor expected = half(QColor(217, 37, 43), 36, 30);
    EXPECT_NEAR(expected.red(), ring.red(), 6);
    EXPECT_NEAR(expected.green(), ring.green(), 6);
    EXPECT_EQ(plain.pixelColor(30, 30), img.pixelColor(30, 30)); // the ring's hole
    // This point is 10 pixels from the centre, outside the ring's radius of 8.
    EXPECT_EQ(plain.pixelColor(40, 30), img.pixelColor(40, 30));

    // After a second the animation ends at the next repaint.
    now += 600000;
    // 1100000 microseconds have passed since the release. The repaint is what notices this and
    // stops the timer, so the checks come after it.
    render(w);
    EXPECT_FALSE(w.isReleasing());
    EXPECT_FALSE(w.animationTimer()->isActive());
    // Both hooks are static and outlive the widget, and the clock refers to the local `now`, so
    // they are removed before the test returns.
    QCursorPreviewWidget::setClock(nullptr);
    QCursorPreviewWidget::setCursorSource(nullptr);
}

// A chosen folder that cannot take files is refused with its reason; the old one stays.
TEST_F(PrefsPages, FilesRefusesAFolderThatCannotBeWritten)
{
    const QString old = QDir(homePath()).filePath("old");
    QDir().mkpath(old);
    settings->q_outputpath.strVideoOPath = old;
    const QString locked = QDir(homePath()).filePath("locked");
    QDir().mkpath(locked);
    // Remembers which of the two ways made the folder read-only, because each needs its own undo
    // at the end.
    bool mounted = false;
    if (::geteuid() == 0) {
        // Permissions do not stop root: a read-only file system does.
        mounted = zvtest::run("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", locked}).exitCode == 0;
        if (!mounted)
            GTEST_SKIP() << "running as root without a way to make a read-only folder";
    } else {
        // The owner may still list and enter the folder, so the chooser can select it; only
        // writing fails.
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QString good = QDir(homePath()).filePath("good");
    QDir().mkpath(good);

    QStringList messages;
    QString answer = locked;
    ZvPrefsModal::setRunner([&](QDialog& d) {
        // The refusal arrives as a message box through the same runner as the chooser, so its text
        // is collected here and the box is closed with 1.
        if (auto* box = qobject_cast<QZVMessageBox*>(&d)) {
            messages << box->getMessage();
            return 1;
        }
        auto* chooser = qobject_cast<QFileDialog*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->setDirectory(answer);
        chooser->selectFile(answer);
        return int(QDialog::Accepted);
    });
    {
        QOutputPathSettingWgt files;
        files.m_btnVideoSelectPath->click();
        EXPECT_EQ(old, files.videoPath());
        ASSERT_EQ(1, messages.size());
        EXPECT_TRUE(messages[0].contains(locked)) << messages[0].toStdString();
        // The reason depends on the setup: the read-only mount gives the first text, the missing
        // write permission the second.
        EXPECT_TRUE(messages[0].contains("Read-only file system") || messages[0].contains("Permission denied"))
            << messages[0].toStdString();
        EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        answer = good; // a writable one is taken without a word
        files.m_btnVideoSelectPath->click();
        // Both sides go through QDir, so a trailing slash makes no difference.
        EXPECT_EQ(QDir(good).absolutePath(), QDir(files.videoPath()).absolutePath());
        EXPECT_EQ(1, messages.size());
        // Finding out whether a folder is writable must leave nothing behind in it, hidden files
        // included.
        EXPECT_TRUE(QDir(good).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    // The folder is unlocked before TearDown, since the temporary home cannot be removed around a
    // mount or a locked folder.
    if (mounted)
        zvtest::run("umount", {locked});
    else
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// OK writes the settings file at once, not only when the program quits.
TEST_F(PrefsPages, OkSavesTheSettingsFile)
{
    // With the old file gone, its existence after the click proves that OK wrote it.
    QFile::remove(settingsFile());
    std::unique_ptr<QSettingsDlg> dlg(hostDialog());
    auto* general = page<QGeneralSettingWgt>(dlg.get(), 0);
    ASSERT_TRUE(general);
    // The box is set to the opposite of the current value, so rereading an unchanged file could
    // not give the wanted result.
    general->m_chkCountdown->setChecked(!settings->q_general.bShowCount);
    const bool wanted = general->m_chkCountdown->isChecked();
    dlg->m_btnOK->click();
    ASSERT_TRUE(QFileInfo::exists(settingsFile()));
    // A second object sees only what is on disk. It lives on the stack and is never given to the
    // holder, which would delete it.
    QProjectSetting reread;
    reread.loadAppPath();
    reread.loadValues();
    EXPECT_EQ(wanted, reread.q_general.bShowCount);
}
