// The recording road of the main widget on the offscreen platform, with the
// recording fake standing in for the media engine: start checks, the output
// names, pause and cut, stops with their history entry and completion action,
// scheduled tasks, and the tray menu.
#include "KXCodecFake.h"
#include "QConverterSetting.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QRecordTaskCtrl.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskManager.h"
#include "QStatusbarObject.h"
#include "QZVAppShortcutManager.h"
#include "QDrawScreenDlg.h"
#include "QRecordingAutoStopWgt.h"
#include "QRecordingToolbarWgt.h"
#include "QScreenToolBox.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "MainWgtFixture.h"
#include "ZvCapturedLog.h"
#include "ZvTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

// Describes a modal window by its message, or by its class when it is no message box.
QString roadModalText(QWidget* modal)
{
    // The text is noted in the closer's list before the window is closed, so a test can compare
    // messages. A class name in that list shows that some other kind of dialog came up.
    if (auto* box = qobject_cast<QZVMessageBox*>(modal))
        return box->getMessage();
    return modal->metaObject()->className();
}

// The countdown while it shows: it blocks no window, so it is no modal one.
QWidget* roadCountdown()
{
    // QApplication::activeModalWidget() cannot find a window that blocks nothing, so the top-level
    // widgets are searched by class name. The visibility check passes over a countdown that is
    // closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QString(w->metaObject()->className()) == "QReciprocalDlg")
            return w;
    return nullptr;
}

// The base class starts its 20 ms timer on construction, and it ticks whenever an event loop runs,
// including the nested loop of a modal dialog. Make the closer before the call that may open a
// dialog, or nothing ends that dialog. One closer per case keeps the messages of the cases apart.
class RoadModalCloser : public zvshelltest::ModalWindowCloser
{
public:
    RoadModalCloser() : ModalWindowCloser(roadModalText) {}
};

// Adds to the main widget fixture what a recording needs: an engine that reports a running state,
// no interrupting dialogs, one output folder for video and audio, and a fixed 640 x 480 area. The
// widget itself is not made here, so a test can still change settings before it calls build().
class RoadTest : public zvshelltest::MainWgtFixture
{
protected:
    void SetUp() override
    {
        // Must come first: it creates the fake engine and the settings that the following lines
        // write to.
        MainWgtFixture::SetUp();
        // State 1 lets a recording go on. The test of failed recordings answers 2 instead to make
        // the widget give up.
        m_fake->answer("RecorderGetState", {1});
        quietRecordingStarts();
        // The folder is named but not created, so tests can also check that a failed start leaves
        // nothing in it.
        m_out = QDir::homePath() + "/out";
        m_settings->q_outputpath.strVideoOPath = m_out;
        m_settings->q_outputpath.strAudioOPath = m_out;
        m_settings->q_record.posRec = QPoint(100, 100);
        m_settings->q_record.szRec = QSize(640, 480);
    }
    // Counts the calls logged since the last clearLog(), so tests with several cases clear the log
    // before each one.
    int recorderStarts() const { return int(m_fake->calls({"RecorderStart"}).size()); }
    QString historyFile() const { return QZVProjectPath::getAppDataPath() + "/RecordHistory.xml"; }
    // Counts opening tags in the raw text instead of parsing it, so an entry counts even in a file
    // that is cut short.
    int historyEntries() const { return zvtest::readFile(historyFile()).count("<HISTORY_ITEM"); }

    QString m_out;
};

} // namespace

TEST_F(RoadTest, OutputNamesStayInTheFolderAndNeverRepeat)
{
    build();
    // The folder is tried with and without a trailing slash. The pattern below allows exactly one
    // slash before the name, so a doubled one would fail.
    for (const QString& folder : {m_out, m_out + "/"}) {
        m_settings->q_outputpath.strVideoOPath = folder;
        // Two names within one millisecond: the clock may tick in between, so try again until it does not.
        QString first, second;
        for (int attempt = 0; attempt < 200; ++attempt) {
            ASSERT_TRUE(m_widget->CreateNewRecordOutpath(first));
            // Writing the file makes the first name taken, which forces the next call to find
            // another one.
            zvtest::writeFile(first, "x");
            ASSERT_TRUE(m_widget->CreateNewRecordOutpath(second));
            // With both names from the same millisecond, the second base name is the first plus
            // "(1)" and so starts with it. With a clock tick in between, the digits differ and the
            // pair proves nothing about duplicates.
            if (QFileInfo(second).completeBaseName().startsWith(QFileInfo(first).completeBaseName()))
                break;
            QFile::remove(first);
        }
        EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(m_out) + "/REC_\\d{17}\\.mp4$")
                        .match(first)
                        .hasMatch())
            << first.toStdString();
        // chopped(4) takes ".mp4" off, so REC_<17 digits>.mp4 must be followed by REC_<17
        // digits>(1).mp4.
        EXPECT_EQ(first.chopped(4) + "(1).mp4", second);
        QDir(m_out).removeRecursively();
    }
    EXPECT_FALSE(QDir(m_out).exists() && !QDir(m_out).isEmpty()); // nothing is created by naming
}

TEST_F(RoadTest, FailedStartsReturnToStoppedWithTheirMessage)
{
    build();
    // Capturing starts ahead of the cases because the log line of the last one is looked for after
    // the loop.
    zvtest::CapturedLog log;
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QString message;
        int engineStarts;
    };
    // The order matters, since each arrange step works on what the one before left behind. The
    // second case puts the good folder back after the first, and the third lets the engine accept
    // again after the second. Moved to the front, "engine refuses" would leave the engine refusing
    // for the others.
    const Case cases[] = {
        {"folder cannot be made", [&] { m_settings->q_outputpath.strVideoOPath = "/proc/zv-no-such/out"; },
         "The output path is invalid!", 0},
        {"engine refuses",
         [&] {
             m_settings->q_outputpath.strVideoOPath = m_out;
             m_fake->answer("RecorderStart", {0});
         },
         "Recording failed!", 1},
        {"window gone",
         [&] {
             m_fake->answer("RecorderStart", {1});
             m_settings->q_record.wndWindowTarget.m_nWindowId = 0x7ffffff0;
             m_widget->ChangeRecordMode(RecordMode_Window);
         },
         "The window does not exist!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake->clearLog();
        c.arrange();
        RoadModalCloser closer;
        m_widget->OnBtnRecord();
        QTRY_VERIFY_WITH_TIMEOUT(!closer.seen.isEmpty(), 10000);
        // The engine's refusal adds its reason and the folder it was to write into: no
        // file, as none was left behind.
        const QString seen = closer.seen.join(" | ");
        EXPECT_TRUE(seen.startsWith(c.message)) << seen.toStdString();
        EXPECT_FALSE(seen.contains("\nFile: ")) << seen.toStdString();
        // The folder line is expected exactly when the engine was asked to start. The other two
        // cases fail before that and must not show it.
        EXPECT_EQ(c.engineStarts > 0, seen.contains("\nFolder: " + m_out)) << seen.toStdString();
        EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
        EXPECT_EQ(c.engineStarts, recorderStarts());
        EXPECT_TRUE(!QDir(m_out).exists() || QDir(m_out).isEmpty());
        EXPECT_EQ(0, historyEntries());
        EXPECT_FALSE(m_widget->statusItem()->isShown());
    }
    EXPECT_TRUE(log.lines().contains("[UI] The Window is not exist."));
}

TEST_F(RoadTest, LengthRuleStopsSavesHistoryAndSwitchesItselfOff)
{
    // A one-time length rule of 4000 whose completion action 1 shows up as sigExit. All of it is
    // set before build(), so the widget starts with the rule in place.
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.eStopMode = 0;
    m_settings->q_autostop.nLength = 4000;
    m_settings->q_autostop.bRepeat = false;
    m_settings->q_autostop.eRecordComplete = 1;
    build();
    QSignalSpy exits(m_widget, &QMainWgt::sigExit);
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    EXPECT_TRUE(m_widget->statusItem() != nullptr);
    // Reported times are a thousand times finer than the rule's length: 4000 * 1000 = 4000000 is
    // exactly the limit and still records, while 4000001 is above it and stops.
    m_widget->RecordTimeOperate(4000000); // not above the length yet
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    EXPECT_EQ(0, exits.count());
    m_widget->RecordTimeOperate(4000001);
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    EXPECT_EQ(1, historyEntries());
    // Because bRepeat is false, the rule is spent after one use and turns itself off. Otherwise
    // the next recording would be stopped by it as well.
    EXPECT_FALSE(m_settings->q_autostop.bAutoStop);
    EXPECT_EQ(1, exits.count());
    // A late time report after the stop changes nothing.
    m_widget->RecordTimeOperate(9000000);
    EXPECT_EQ(1, exits.count());
    EXPECT_EQ(1, historyEntries());
}

TEST_F(RoadTest, CutWhilePausedStartsTheNextFilePaused)
{
    build();
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    m_widget->OnTrayPauseResume();
    ASSERT_EQ(RecordState_Paused, m_widget->GetRecordState());
    // Drops the calls of the first start and pause, so the list below holds the cut alone.
    m_fake->clearLog();
    m_widget->OnHotkeyCut();
    // The first file ends, the next starts and is left paused.
    const std::vector<std::string> calls =
        m_fake->calls({"RecorderStart", "RecorderPause", "RecorderResume", "RecorderStop"});
    // This has to be an assertion that ends the test, because the next lines index into the list.
    // Further calls may lie between the start and the closing pause, so the pause is looked for at
    // the end and not at position 2.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(0u, calls[0].rfind("RecorderStop", 0));
    EXPECT_EQ(0u, calls[1].rfind("RecorderStart", 0));
    EXPECT_EQ(0u, calls.back().rfind("RecorderPause", 0));
    EXPECT_EQ(RecordState_Paused, m_widget->GetRecordState());
    EXPECT_EQ(1, historyEntries()); // the first segment
    m_widget->OnTrayPauseResume();
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    // One entry comes from the cut and one from the final stop.
    EXPECT_EQ(2, historyEntries());
    const QString history = zvtest::readFile(historyFile());
    // Either way of writing the media type is accepted, as an element or as an attribute.
    EXPECT_TRUE(history.contains("<MediaType>Video</MediaType>") || history.contains("MediaType=\"Video\""));
}

TEST_F(RoadTest, IdleWidgetIgnoresTheTaskExecutorAndTheTray)
{
    // The rule is on, with the completion action that emits sigExit, so that a stop wrongly
    // carried out while idle would show as an exit signal or as a rule switched off.
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.eRecordComplete = 1;
    build();
    QRecordTaskCtrl ctrl;
    m_widget->SetTaskObjects(nullptr, &ctrl);
    QSignalSpy exits(m_widget, &QMainWgt::sigExit);
    QSignalSpy stops(m_widget, &QMainWgt::sigMessageToParentProcess);
    emit ctrl.emitExecTaskCut();
    emit ctrl.emitExecTaskStop();
    m_widget->OnTrayStopRecord();
    m_widget->OnTrayPauseResume();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    EXPECT_EQ(0, recorderStarts());
    EXPECT_EQ(0, exits.count());
    EXPECT_EQ(0, stops.count());
    EXPECT_FALSE(QFileInfo::exists(historyFile()));
    EXPECT_TRUE(m_settings->q_autostop.bAutoStop);
    EXPECT_FALSE(ctrl.haveExecTask());
}

TEST_F(RoadTest, TaskRecordingGivesTheUserHisOwnRuleBack)
{
    m_settings->q_record.bSystemAudioUsable = true;
    build();
    QRecordTaskManager manager;
    QRecordTaskCtrl ctrl;
    m_widget->SetTaskObjects(&manager, &ctrl);
    QSignalSpy exits(m_widget, &QMainWgt::sigExit);

    // Both ways out of a task recording, the task's own stop and the loss of what was recorded,
    // must give the user's rule back. The second round also shows that the first left no state
    // that blocks another task.
    for (const bool accident : {false, true}) {
        SCOPED_TRACE(accident ? "window vanished" : "task stop");
        m_settings->q_autostop.bAutoStop = true; // the user's own rule
        // The user's rule has completion action 0 and the task has 1, so an exit signal at the end
        // can come from the task's action but not from the user's.
        m_settings->q_autostop.eRecordComplete = 0;
        QRecordTaskInfo task;
        task.nc_record_type = QRecordTaskInfo::RecordAudio;
        task.nc_record_audio = QRecordTaskInfo::AudioBoth;
        task.nc_stop_type = QRecordTaskInfo::StopAfterDuration;
        task.nc_completion_type = 1;
        // The task goes over as a pointer to a local object, which stays alive until the recording
        // has stopped at the end of this round.
        emit ctrl.emitExecTaskInfo(&task);
        ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
        EXPECT_TRUE(m_widget->isRecorderTask());
        // While the task records, the user's rule is set aside and the one-off rule, marked as
        // coming from a task, takes its place. A change here must keep the pair in step, as the
        // checks after the stop expect both to be undone.
        EXPECT_FALSE(m_settings->q_autostop.bAutoStop);
        EXPECT_TRUE(m_settings->q_oneoffautostop.bFromTask);
        EXPECT_TRUE(m_settings->q_record.bSystemAudio);
        EXPECT_TRUE(m_settings->q_record.bMicAudio);
        const int before = exits.count();
        // Closes any message the stop may bring up; a modal one left open would hold the test.
        RoadModalCloser closer;
        if (accident)
            QMetaObject::invokeMethod(m_widget->recordObject(), "emitAccidentStop");
        else
            emit ctrl.emitExecTaskStop();
        EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
        EXPECT_EQ(before + 1, exits.count()); // the task's completion action
        EXPECT_FALSE(m_widget->isRecorderTask());
        EXPECT_TRUE(m_settings->q_autostop.bAutoStop);
        EXPECT_FALSE(m_settings->q_oneoffautostop.bInUse);
        EXPECT_FALSE(m_settings->q_oneoffautostop.bFromTask);
        EXPECT_FALSE(ctrl.haveExecTask());
    }
    // A later manual recording follows the user's rule, not the spent task rule.
    m_settings->q_autostop.bAutoStop = false;
    // With the user's rule now off, one more exit signal could only come from a one-off rule that
    // was not cleared.
    const int before = exits.count();
    m_widget->OnBtnRecord();
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(before, exits.count());
}

TEST_F(RoadTest, TrayMenuCarriesTheHotkeyTexts)
{
    build();
    QZVShortcutCombined* items = QSRGlobalShortCut::GetSTObject()->appShortcutCombined();
    ASSERT_TRUE(items);
    // Item 1 carries the start and stop key and item 2 the pause key. A missing item counts as an
    // empty key text.
    const QString pauseKey = items->findIdItem(2) ? items->findIdItem(2)->getShortCut(false) : QString();
    const QString stopKey = items->findIdItem(1) ? items->findIdItem(1)->getShortCut(false) : QString();
    QList<QAction*> acts = m_widget->recordTrayMenu()->actions();
    ASSERT_EQ(3, acts.size());
    EXPECT_EQ("Show Recording Toolbar", acts[0]->text());
    // The blanks bring each label to 12 characters, so the keys line up: "Pause" 5 + 7, "Stop" 4 +
    // 8, "Resume" 6 + 6. A new label text needs its padding changed with it.
    EXPECT_EQ("Pause" + QString(7, ' ') + pauseKey, acts[1]->text());
    EXPECT_EQ("Stop" + QString(8, ' ') + stopKey, acts[2]->text());
    m_widget->UpdateRecordTrayMenu(RecordState_Paused);
    EXPECT_EQ("Resume" + QString(6, ' ') + pauseKey, acts[1]->text());
    if (QZVShortCutItem* pause = items->findIdItem(2)) {
        pause->clearShortcut(false);
        m_widget->UpdateRecordTrayMenu(RecordState_Recording);
        // Without a key the padding stays, so the text ends in seven blanks.
        EXPECT_EQ("Pause" + QString(7, ' '), acts[1]->text());
    }
}

TEST_F(RoadTest, OccupiedHotkeyIsReportedOnTheTrayIcon)
{
    zvtest::CapturedLog log;
    build(); // no display: the hotkeys cannot be registered
    QSystemTrayIcon icon;
    QMenu menu;
    m_widget->SetTrayIcon(&icon, &menu);
    EXPECT_TRUE(log.lines().contains(
        "[UI] Tray notice: Screen Recorder | Hotkey has been occupied, please change it. | 10000 ms"))
        << log.lines().join("\n").toStdString();
}

TEST_F(RoadTest, ExcludeFailureAsksOnceAndRemembersDontRemind)
{
    // Turns back on the one warning this test is about, which SetUp() had switched off.
    m_settings->q_general.bWarningExcludeFailed = true;
    build();
    QStringList seen;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->getMessage();
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (b->isCheckable() && !b->isChecked())
                b->click(); // "Don't remind me"
        }
        box->done(1);
    });
    // OnBtnRecord() waits inside the message box, so the answer has to come from a timer that
    // already runs. The shared closer would not do, as it closes the box without ticking the check
    // button.
    ticker.start(20);
    m_widget->OnBtnRecord(); // no X server: the own windows cannot be left out
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    // The messages are joined, so a second question would add " | " and its text and fail the
    // comparison.
    EXPECT_EQ("Exclude floating toobar failed!", seen.join(" | ").toStdString());
    EXPECT_FALSE(m_settings->q_general.bWarningExcludeFailed);
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(1, historyEntries());
}

// The notices shown while a recording runs, on a desktop without a notification
// area (as here): in a box of the program's own that leaves the recording running,
// even with a tray icon made.
TEST_F(RoadTest, RecordingNoticesShowInTheProgramWithoutANotificationArea)
{
    build();
    QSystemTrayIcon icon;
    QMenu menu;
    m_widget->SetTrayIcon(&icon, &menu);
    icon.show();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        QString text;
        QString logged;  // a line of its own, besides the notice
    };
    // The signals of the record object are raised by name through Qt's meta-object system.
    // Renaming one of them still compiles but makes the case fail at run time.
    const Case cases[] = {
        {"little room", [&] { QMetaObject::invokeMethod(m_widget->recordObject(), "emitLowDiskSpace", Q_ARG(QString, m_out)); },
         "Little room is left in " + m_out + ": the recording stops when the disk is full.", QString()},
        {"sound device", [&] { QMetaObject::invokeMethod(m_widget->recordObject(), "emitAudioRecordFail"); },
         "There's a problem with your audio device. You cannot operate recording properly!",
         "[UI] Error: the audio device failed"},
        {"sound server gone", [&] { QMetaObject::invokeMethod(m_widget->recordObject(), "emitSoundServerLost"); },
         "The sound server stopped: the recording goes on without sound until it is back.",
         "[UI] Error: the sound server went away"},
        {"sound server back", [&] { QMetaObject::invokeMethod(m_widget->recordObject(), "emitSoundServerBack"); },
         "The sound server is back: the recording has sound again.", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::CapturedLog log;
        m_widget->OnBtnRecord();
        ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
        c.raise();
        QStringList shown;
        // The notice is not modal, so it is looked for among all top-level windows. Comparing the
        // whole list also fails when a second box is showing.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QZVMessageBox*>(w); box && box->isVisible())
                shown << box->getMessage();
        }
        EXPECT_EQ(QStringList{c.text}, shown);
        EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << "the notice does not hold the recording up";
        EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
        EXPECT_EQ(1, log.lines().filter("Notice: Zenvora Screen Recorder | " + c.text).size());
        if (!c.logged.isEmpty())
            EXPECT_EQ(1, log.lines().filter(c.logged).size()) << log.lines().join("\n").toStdString();
        m_widget->OnTrayStopRecord();
        // Boxes left open would turn up in the next case's list of shown notices.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QZVMessageBox*>(w))
                box->close();
        }
    }
    // Four cases with one recording each: none of the notices ended its recording early or cost it
    // its entry.
    EXPECT_EQ(4, historyEntries());
}

// A recording that cannot go on names the place of what it recorded only while
// that is there.
TEST_F(RoadTest, FailedRecordingSaysWhetherItsFileIsKept)
{
    build();
    struct Case
    {
        const char* name;
        std::function<void(const QString& file)> arrange;
        std::function<QString(const QString& file)> says;
    };
    // Each arrange step runs once the recording is under way, because it needs the real file name.
    // The first case has a file and a failing engine; the other two leave the engine at state 1
    // and rely on the widget noticing that the file or folder is missing.
    const Case cases[] = {
        {"write failure",
         [&](const QString& file) {
             zvtest::writeFile(file, "written so far");
             m_fake->answer("RecorderGetState", {2});
         },
         [](const QString& file) { return "What was recorded until then is kept in:\n" + file; }},
        {"file removed", [](const QString&) {},  // the fake engine writes no file
         [](const QString& file) { return "The file " + file + " is gone: the recording could not be kept."; }},
        {"folder removed", [&](const QString&) { QDir(m_out).removeRecursively(); },
         [&](const QString&) { return "The folder " + m_out + " is gone: the recording could not be kept."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the engine answering 2, which would end the next recording at
        // once.
        m_fake->answer("RecorderGetState", {1});
        m_widget->OnBtnRecord();
        ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
        const QString file = m_widget->recordObject()->getRecordPath();
        c.arrange(file);
        RoadModalCloser closer;
        // Nothing here tells the widget to stop. It finds the failure by itself while this wait
        // runs the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!closer.seen.isEmpty(), 20000);
        const QString seen = closer.seen.join(" | ");
        EXPECT_TRUE(seen.startsWith("The recording stopped: its file could not be written.")) << seen.toStdString();
        EXPECT_TRUE(seen.endsWith("\n" + c.says(file))) << seen.toStdString();
        // Each of the three closing sentences contains " kept" once, so a count of 1 means that a
        // single verdict on the file is given.
        EXPECT_EQ(1, seen.count(" kept")) << seen.toStdString();
        EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    }
}

TEST_F(RoadTest, UnreadableHistoryIsKeptAsideBeforeTheEntryIsWritten)
{
    build();
    // The text breaks off in the middle of an attribute, so it cannot be read as XML.
    zvtest::writeFile(historyFile(), "<ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=");
    m_widget->OnBtnRecord();
    m_widget->OnTrayStopRecord();
    EXPECT_EQ("<ROOTITEM VERSION=\"1\"><HISTORY_ITEM FilePath=", zvtest::readFile(historyFile() + ".bad"));
    // The broken text held one opening tag too. Together with the copy checked above, a count of 1
    // means a new file was begun; appending to the old text would give 2.
    EXPECT_EQ(1, historyEntries());
}

TEST_F(RoadTest, HotkeysOnlyAnnounceThemselvesWhileAPageEditsAKey)
{
    build();
    QZVShortcutCombined* items = QSRGlobalShortCut::GetSTObject()->appShortcutCombined();
    ASSERT_TRUE(items);
    // The assertion inside leaves just this helper, not the test. Activating the item stands in
    // for the key press, which cannot arrive without a display.
    auto press = [&](int id) {
        QZVShortCutItem* item = items->findIdItem(id);
        ASSERT_TRUE(item) << id;
        item->activateShortcut();
    };
    QSignalSpy used(m_widget, &QMainWgt::emitHotkeyHasBeenUsed);
    // The argument tells whether the hotkeys act: false while a key is being edited, true once
    // they work again.
    m_widget->OnHotkeyEditing(false); // a hotkey field took the keyboard
    for (int id : {1, 2, 4, 5, 6})
        press(id);
    // Five keys, one announcement each, and none of them did its usual work. The same count at the
    // end shows that nothing is announced once the keys act again.
    EXPECT_EQ(5, used.count());
    EXPECT_EQ(0, recorderStarts());
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());

    m_widget->OnHotkeyEditing(true);
    press(6); // the toolbar key does nothing while stopped
    EXPECT_TRUE(m_host->isVisible());
    press(5); // nor the webcam key (and there is no camera)
    // Key 1 both starts and stops: this press begins the recording and the last one ends it.
    press(1);
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    ASSERT_TRUE(m_host->isVisible());
    press(6);
    EXPECT_FALSE(m_host->isVisible());
    press(6);
    EXPECT_TRUE(m_host->isVisible());
    press(1);
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    EXPECT_EQ(5, used.count());
}

TEST_F(RoadTest, LiveDrawingMovesTheStrokesBetweenItsTwoWindows)
{
    build();
    // There is one drawing surface, and it changes parent between the two windows. The window that
    // holds it is the visible one, so parent, visibility and button state are checked together
    // after each step.
    QDrawScreenWgt* surface = m_widget->drawScreenWgt();
    QDrawScreenDlg* view = m_widget->drawScreenViewDlg();
    QDrawScreenDlg* draw = m_widget->drawScreenDlg();
    QScreenToolBoxDlg* tools = m_widget->screenToolBoxDlg();
    ASSERT_TRUE(surface && view && draw && tools);
    QZVBaseButton* drawButton = m_widget->recordingToolbar()->drawButton();
    QRecordingAutoStopWgt* popup = m_widget->autoStopPopup();
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    // A screen recording carries the strokes in the window that lets clicks through.
    EXPECT_EQ(view, surface->parentWidget());
    EXPECT_FALSE(tools->isVisible());

    drawButton->click();
    EXPECT_TRUE(drawButton->isChecked());
    EXPECT_EQ(draw, surface->parentWidget());
    EXPECT_EQ(surface, draw->drawScreenWgt());
    EXPECT_EQ(nullptr, view->drawScreenWgt());
    EXPECT_TRUE(draw->isVisible());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(tools->isVisible());

    // The auto-stop popup and drawing take turns.
    m_widget->OnShowRecordingAutoStopWgt();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(tools->isVisible());
    EXPECT_FALSE(drawButton->isChecked());
    EXPECT_EQ(view, surface->parentWidget());
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(draw->isVisible());
    drawButton->click();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(draw, surface->parentWidget());

    m_widget->OnTrayStopRecord();
    // After the stop the surface belongs to neither window, so code that deletes these windows
    // cannot count on a parent to delete the surface too.
    EXPECT_EQ(nullptr, surface->parentWidget());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(draw->isVisible());
    EXPECT_FALSE(tools->isVisible());
    EXPECT_FALSE(drawButton->isChecked());
}

TEST_F(RoadTest, ToolbarKeyDoesNothingDuringTheCountdown)
{
    m_settings->q_general.bShowCount = true;
    build();
    QZVShortCutItem* toolbarKey = QSRGlobalShortCut::GetSTObject()->appShortcutCombined()->findIdItem(6);
    ASSERT_TRUE(toolbarKey);
    // shownDuringCountdown starts as true, the failing value, so the test cannot pass unless the
    // key was really pressed during a countdown.
    bool seen = false, shownDuringCountdown = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* countdown = roadCountdown();
        if (!countdown || seen)
            return;
        seen = true;
        toolbarKey->activateShortcut();
        shownDuringCountdown = m_host->isVisible();
        countdown->close(); // the countdown ends early
    });
    // The timer must run before OnBtnRecord(), which returns after the countdown is over. Later
    // polling would never see it.
    poll.start(20);
    m_widget->OnBtnRecord();
    poll.stop();
    ASSERT_TRUE(seen) << "no countdown";
    EXPECT_FALSE(shownDuringCountdown);
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    m_widget->OnTrayStopRecord();
}

// The file, the encoder and the sound are made ready before the countdown shows, the
// recording's clock standing; it runs from the countdown's end. A Stop while it counts
// leaves nothing: no entry in History, and nothing begins when the countdown ends.
TEST_F(RoadTest, CountdownEndBeginsTheRecordingMadeReadyBeforeIt)
{
    m_settings->q_general.bShowCount = true;
    build();
    // Gives the position of the first call that begins with the name, or -1 when there is none.
    // Checks for "less than 0" below therefore mean that the call was not made.
    const auto index = [](const std::vector<std::string>& calls, const char* name) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(name, 0) == 0)
                return int(i);
        return -1;
    };
    for (const bool stopWhileCounting : {false, true}) {
        SCOPED_TRACE(stopWhileCounting ? "stopped while it counts" : "the countdown ends");
        m_fake->clearLog();
        const int entries = historyEntries();
        bool seen = false;
        std::vector<std::string> whileCounting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* countdown = roadCountdown();
            if (!countdown || seen)
                return;
            seen = true;
            // Taken at the first sight of the countdown and before the possible stop, so it holds
            // just what was done to make the recording ready.
            whileCounting = m_fake->calls({"Recorder"});
            if (stopWhileCounting)
                m_widget->OnTrayStopRecord();
            countdown->close();
        });
        poll.start(20);
        m_widget->OnBtnRecord();
        poll.stop();
        ASSERT_TRUE(seen) << "no countdown";
        const int started = index(whileCounting, "RecorderStart(");
        ASSERT_GE(started, 0) << "nothing was made ready while the countdown showed";
        // The pause must follow the start, which keeps the clock standing. A missing pause gives
        // -1 and fails here too.
        EXPECT_GT(index(whileCounting, "RecorderPause("), started);
        EXPECT_LT(index(whileCounting, "RecorderResume("), 0);
        EXPECT_LT(index(whileCounting, "RecorderPushVideoFrame"), 0);
        const std::vector<std::string> all = m_fake->calls({"Recorder"});
        // The recording made ready is the one that runs; the countdown's end must not start the
        // engine a second time.
        EXPECT_EQ(1u, m_fake->calls({"RecorderStart("}).size());
        if (stopWhileCounting) {
            EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
            EXPECT_LT(index(all, "RecorderResume("), 0);
            EXPECT_EQ(entries, historyEntries());
        } else {
            EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
            // The first resume must lie beyond the calls noted during the countdown. If those were
            // 5, at positions 0 to 4, it has to be at position 5 or later.
            EXPECT_GT(index(all, "RecorderResume("), int(whileCounting.size()) - 1);
            m_widget->OnTrayStopRecord();
            EXPECT_EQ(entries + 1, historyEntries());
        }
    }
}
