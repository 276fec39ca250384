// The recording road of the main widget with the real engine under the test
// display and sound server: the toolbar's cut gives two playable files, and
// the shut-down completion asks first and writes the settings before the
// power request, which goes to a recording backend.
#include "AppIdentity.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordingToolbarWgt.h"
#include "QShutdownTipsDlg.h"
#include "QZVBaseButton.h"
#include "QZVProjectSetting.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"
#include "KXLogFile.h"
#include "QRecordCropDlg.h"
#include "QSelectWindowWgt.h"
#include "QWndSelectWgt.h"
#include "QZVAppShortcutManager.h"
#include "QZVGridListView.h"
#include "QRecordObject.h"
#include "QRecordTaskCtrl.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskManager.h"
#include "ZvTaskTime.h"
#include "kx_recorder_testing.h"

#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

namespace {

// Each test adjusts m_settings first and then calls build(), so the widget comes up with the
// values the test needs. The widget and its host belong to the fixture; the pointers stay null
// until build() runs.
class RoadX11Test : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        ZV_REQUIRE_PROGRAM("ffprobe");
        TempHomeTest::SetUp();
        zvapp::setupIdentity();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        m_settings->loadAppPath(); // the program's own settings file
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        m_settings->q_general.bShowCount = false;
        m_settings->q_general.bOpenHistory = false;
        m_settings->q_general.bWarningHideToolbar = false;
        m_settings->q_general.bWarningExcludeFailed = false;
        // Taken after the base SetUp, so a home directory set there is the one that counts.
        m_out = QDir::homePath() + "/out";
        m_settings->q_outputpath.strVideoOPath = m_out;
        m_settings->q_record.posRec = QPoint(100, 100);
        m_settings->q_record.szRec = QSize(320, 240);
        m_settings->q_record.bSystemAudio = true;
    }
    void TearDown() override
    {
        // The backend goes first: the shut-down test installs a lambda that holds references to
        // its own local variables, and those are gone by the time this runs.
        ZvPower::setBackend(nullptr);
        // The widget is a child of the host, so deleting the host first would delete the widget
        // too and leave m_widget dangling for a second delete. Both pointers may be null here,
        // after destroy() or without a build(), and deleting null does nothing.
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
        // Cleared after the widget is gone, so its destructor still finds the settings in place.
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    void build(RecorderProjectMode mode = ProjectMode_Full)
    {
        m_host = new QWidget();
        m_host->resize(900, 284);
        m_widget = new QMainWgt(mode, m_host);
        // Leaves a border of 8 pixels left, right and below and 30 above: 8 + 884 + 8 = 900 wide
        // and 30 + 246 + 8 = 284 high, the host's size.
        m_widget->setGeometry(8, 30, 884, 246);
        m_host->show();
        // Runs the event loop, so the show and whatever the constructor queued are handled before
        // the test goes on.
        QTest::qWait(200);
    }
    // Same order as in TearDown. The nulls let a test call build() again and keep TearDown from
    // deleting twice.
    void destroy()
    {
        delete m_widget;
        m_widget = nullptr;
        delete m_host;
        m_host = nullptr;
    }
    // Gives bare names sorted by name, so callers put m_out in front. A folder that does not exist
    // yet gives an empty list.
    QStringList recordings() const { return QDir(m_out).entryList({"REC_*"}, QDir::Files, QDir::Name); }
    int historyEntries() const
    {
        // Counts opening tags in the raw text. The pattern has no closing bracket, so tags with
        // attributes match, while "</HISTORY_ITEM" does not.
        return zvtest::readFile(QZVProjectPath::getAppDataPath() + "/RecordHistory.xml").count("<HISTORY_ITEM");
    }
    // Lets the engine record for a while; the files are only checked for being playable.
    static void recordABit() { QTest::qWait(1500); }

    QProjectSetting* m_settings = nullptr;
    QWidget* m_host = nullptr;
    QMainWgt* m_widget = nullptr;
    QString m_out;
};

// Appends one codec name per stream in file order and does not clear the list, so pass an empty
// one. If ffprobe gives no usable JSON, the result is 0 and the list stays as it was, which fails
// the caller's checks.
double probedDuration(const QString& file, QStringList* codecs)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of", "json", file}, 20000);
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    for (const QJsonValue& s : root.value("streams").toArray())
        *codecs << s.toObject().value("codec_name").toString();
    return root.value("format").toObject().value("duration").toString().toDouble();
}

// A second X connection: another program as far as the server is concerned.
class RoadKeyGrabberClient
{
public:
    RoadKeyGrabberClient()
    {
        // A null name means the DISPLAY variable decides.
        c = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        syms = xcb_key_symbols_alloc(c);
    }
    ~RoadKeyGrabberClient()
    {
        // The symbol table was made for this connection, so it is freed before the connection
        // closes.
        xcb_key_symbols_free(syms);
        xcb_disconnect(c);
    }
    bool grab(xcb_keysym_t sym)
    {
        // A keysym can sit on several keycodes; the list ends with a zero entry and its first code
        // is the one grabbed. Null means the keyboard has no such key, and the grab counts as
        // failed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
        if (!codes)
            return false;
        // Modifier mask 0 grabs the bare key, without Ctrl, Shift or the like. The checked form
        // waits for the server's answer, so on return the key is either held or refused; the
        // server refuses a combination that another client already holds.
        xcb_generic_error_t* err = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, 0, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(codes);
        free(err);
        return err == nullptr;
    }

private:
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* syms = nullptr;
};

// The ids whose keys this process holds now.
QList<int> roadRegisteredHotkeys()
{
    QList<int> ids;
    if (QZVShortcutCombined* items = QSRGlobalShortCut::GetSTObject()->appShortcutCombined()) {
        // Walks the ids upwards, so the result can be compared directly with an ascending list. An
        // id without an item or without a successful registration is left out.
        for (int id = 1; id <= 6; ++id) {
            if (QZVShortCutItem* item = items->findIdItem(id); item && item->isRegisterSuccess())
                ids << id;
        }
    }
    return ids;
}

QSize roadProbedSize(const QString& file)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "json", file},
        20000);
    // Without a video stream or valid JSON the lookups fall through to empty values and the size
    // comes out as 0 x 0.
    const QJsonObject stream = QJsonDocument::fromJson(r.out).object().value("streams").toArray().at(0).toObject();
    return QSize(stream.value("width").toInt(), stream.value("height").toInt());
}

} // namespace

TEST_F(RoadX11Test, EditionsRegisterTheirHotkeysAndAKeyHeldElsewhereIsReported)
{
    const struct
    {
        RecorderProjectMode mode;
        // The audio edition goes without ids 3 and 5, the screenshot edition has id 3 alone.
        QList<int> ids;
    } editions[] = {{ProjectMode_Full, {1, 2, 3, 4, 5, 6}}, {ProjectMode_Audio, {1, 2, 4, 6}}, {ProjectMode_Screenshot, {3}}};
    for (const auto& e : editions) {
        SCOPED_TRACE(int(e.mode));
        build(e.mode);
        EXPECT_EQ(e.ids, roadRegisteredHotkeys());
        EXPECT_FALSE(m_widget->hotkeyRegistrationFailed());
        destroy(); // gives the keys back
    }

    QTemporaryDir logDir;
    // The log is opened before build(), so messages from the widget's construction land in it as
    // well as those from SetTrayIcon().
    KXLogEnable(true);
    KXLogInit(logDir.path().toUtf8().constData(), "log.txt");
    RoadKeyGrabberClient other;
    // Must come before build(): the first client to grab a key keeps it. With F7 taken, id 1 drops
    // out of the expected list and the other five stay.
    ASSERT_TRUE(other.grab(XK_F7));
    build();
    EXPECT_EQ((QList<int>{2, 3, 4, 5, 6}), roadRegisteredHotkeys());
    EXPECT_TRUE(m_widget->hotkeyRegistrationFailed());
    QSystemTrayIcon icon;
    QMenu menu;
    m_widget->SetTrayIcon(&icon, &menu);
    // Closed before the file is read, so that the text is complete.
    KXLogClose();
    KXLogEnable(false);
    const QString log = zvtest::readFile(logDir.path() + "/log.txt");
    EXPECT_TRUE(log.contains("[UI] Warning: Some shortcut regist failed.")) << log.toStdString();
    EXPECT_TRUE(log.contains("[UI] Tray notice: Screen Recorder | Hotkey has been occupied, please change it. | 10000 ms"))
        << log.toStdString();
}

TEST_F(RoadX11Test, WindowRecordingHasTheWindowSizeAndTheFrameFollowsTheWindow)
{
    ZV_REQUIRE_PROGRAM("xdotool");
    const QString helper = zvtest::binDir() + "/zv_colorwin";
    if (!QFileInfo::exists(helper))
        GTEST_SKIP() << "helper window program not built";
    QProcess target;
    target.start(helper, {"Target", "3070c0", "200", "150", "400", "300", "TargetApp"});
    // The helper's first output line is the window id, which xdotool needs later for the move.
    ASSERT_TRUE(target.waitForReadyRead(5000));
    const QString id = QString::fromLatin1(target.readLine().trimmed());
    ASSERT_FALSE(id.isEmpty());

    build();
    m_widget->ChangeRecordMode(RecordMode_Window);
    // Picked the way a user picks it: the list, then a double click on its tile.
    m_widget->OnShowWindowList(QPoint(50, 50), false);
    QWndSelectWgt* picker = m_widget->windowPicker();
    // Searches the model afresh on each call, since the list may fill after the picker opens. A
    // missing model or no matching title gives an invalid index, which keeps the wait below going.
    auto rowOfTarget = [&] {
        QAbstractItemModel* m = picker->m_listView->model();
        for (int r = 0; m && r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() == "Target")
                return m->index(r, 0);
        }
        return QModelIndex();
    };
    ZV_WAIT_TRUE_FOR(picker->isVisible() && rowOfTarget().isValid(), 15000);
    // Looked up again after the wait, because a plain QModelIndex must not be kept across model
    // changes.
    const QModelIndex idx = rowOfTarget();
    // Scrolling comes first, so that the tile's rectangle lies in the visible part. visualRect()
    // is in viewport coordinates, which is why the clicks go to the viewport and not to the view.
    picker->m_listView->scrollTo(idx);
    const QPoint centre = picker->m_listView->visualRect(idx).center();
    QTest::mouseClick(picker->m_listView->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(picker->m_listView->viewport(), Qt::LeftButton, {}, centre);
    // The pick is seen through the settings: the chosen window's title has to arrive there before
    // recording starts.
    ZV_WAIT_TRUE_FOR(m_settings->q_record.wndWindowTarget.m_strTitle == "Target", 10000);
    EXPECT_EQ("Target", m_widget->windowPanel()->m_btnWnds->toolTip().toStdString());
    EXPECT_TRUE(m_widget->recordButton()->isEnabled());

    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    const QRect start = m_widget->recordCrop()->getRecordRect();
    EXPECT_EQ(QSize(400, 300), start.size());
    // Records before and after the move, so the one file covers both positions.
    QTest::qWait(1500);
    zvtest::run("xdotool", {"windowmove", id, "420", "260"});
    // Asks for a changed corner and not for exactly 420, 260, as a window manager may shift the
    // window by its frame.
    ZV_WAIT_TRUE_FOR(m_widget->recordCrop()->getRecordRect().topLeft() != start.topLeft(), 10000);
    EXPECT_EQ(QSize(400, 300), m_widget->recordCrop()->getRecordRect().size());
    QTest::qWait(1500);
    m_widget->OnTrayStopRecord();
    // The window goes away after the stop, so it exists for the whole recording.
    target.kill();
    target.waitForFinished(5000);

    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    EXPECT_EQ(QSize(400, 300), roadProbedSize(m_out + "/" + files[0]));
    EXPECT_EQ(1, historyEntries());
}

TEST_F(RoadX11Test, ToolbarCutGivesTwoPlayableFilesAndTwoHistoryEntries)
{
    build();
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    // Found by object name, at whatever depth inside the toolbar; null if no button carries that
    // name.
    auto* cut = m_widget->recordingToolbar()->findChild<QZVBaseButton*>("m_btnCut");
    ASSERT_TRUE(cut);
    recordABit();
    cut->click();
    EXPECT_EQ(RecordState_Recording, m_widget->GetRecordState());
    // One entry while the recording goes on: the first piece is already finished and entered, and
    // the second gets its entry at the stop.
    EXPECT_EQ(1, historyEntries());
    recordABit();
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    const QStringList files = recordings();
    ASSERT_EQ(2, files.size()) << files.join(", ").toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        QStringList codecs;
        // Each piece records for about 1.5 seconds, so 0.5 leaves room for a slow start and still
        // catches an empty file.
        EXPECT_GT(probedDuration(m_out + "/" + f, &codecs), 0.5);
        // Compares the whole list, so a missing, extra or swapped stream fails too. The sound
        // comes from bSystemAudio, set in SetUp.
        EXPECT_EQ((QStringList{"h264", "aac"}), codecs);
    }
    EXPECT_EQ(2, historyEntries());
}

TEST_F(RoadX11Test, ShutDownCompletionAsksAndSavesBeforeThePowerRequest)
{
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.eStopMode = 0;
    m_settings->q_autostop.nLength = 1000;
    m_settings->q_autostop.eRecordComplete = 3;
    build();
    const QString settingsFile = QZVProjectPath::getAppDataPath() + "/ProjectDatas.xml";
    QStringList calls;
    // Stands in for the real power request and reports success. It reads the settings file at the
    // time of the call, so a save made after the request would show as "saved=0".
    ZvPower::setBackend([&](ZvPower::Action a) {
        // What the file says at the moment of the request.
        const bool saved = zvtest::readFile(settingsFile).contains("<q_autostop.bAutoStop>0</q_autostop.bAutoStop>");
        calls << QString("%1 saved=%2").arg(a == ZvPower::PowerOff ? "poweroff" : "suspend").arg(saved);
        return true;
    });

    for (const QString& answer : {QString("Cancel"), QString("Shut down")}) {
        SCOPED_TRACE(answer.toStdString());
        calls.clear();
        // Without the old file, a match in the backend can come from a save in this round alone.
        QFile::remove(settingsFile);
        // Armed anew for each round, since the completion is expected to switch it off; the
        // backend looks for that 0 in the file.
        m_settings->q_autostop.bAutoStop = true;
        QString message;
        // The notice is modal and holds up the code that opened it, so the answer has to come from
        // a timer that fires inside its event loop. It polls every 50 ms and ignores other modal
        // windows, because the cast gives null for them.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QShutdownTipsDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Copied before the click, which may close the box.
            message = box->getMessage();
            for (QZVBaseButton* b : box->buttons()) {
                if (b->text() == answer)
                    b->click();
            }
        });
        answerer.start(50);
        m_widget->OnBtnRecord();
        ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
        // The length rule stops the recording; the notice runs inside that stop.
        QTRY_VERIFY_WITH_TIMEOUT(m_widget->GetRecordState() == RecordState_Stopped && !message.isEmpty(), 20000);
        // Gives a late power request time to show up, which matters most for the Cancel round,
        // where none may come.
        QTest::qWait(100);
        EXPECT_EQ("Computer will shut down after 30 seconds.", message.toStdString());
        if (answer == "Cancel")
            EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        else
            EXPECT_EQ("poweroff saved=1", calls.join(", ").toStdString());
    }
}

// A scheduled start that falls due while the stop before it still saves its file (an
// encoder that is behind) waits for the save and then starts, rather than being refused.
TEST_F(RoadX11Test, ATaskDueWhileAStopSavesStartsOnceTheFileIsSaved)
{
    m_settings->q_record.bSystemAudioUsable = true;
    // The task records sound; pointing its folder at m_out lets recordings() count that file with
    // the other one.
    m_settings->q_outputpath.strAudioOPath = m_out;
    ZvSimulatedTime clock(QDateTime::currentMSecsSinceEpoch());
    // One minute ahead in milliseconds, reached by advancing the simulated clock further down and
    // not by waiting.
    const qint64 due = clock.now() + 60000;
    QRecordTaskManager writer; // kept to the end: at its end it marks a passed task done
    {
        auto* t = new QRecordTaskInfo;
        writer.InitNewTaskInfo(*t);
        t->StartTime = due;
        t->RepeatType = 0;
        t->StateType = QZVTaskBaseInfo::StateActive;
        t->nc_record_type = QRecordTaskInfo::RecordAudio;
        t->nc_record_audio = QRecordTaskInfo::AudioSystem;
        t->nc_stop_type = QRecordTaskInfo::StopByHand;
        t->nc_completion_type = 0;
        writer.addTask(t);
        QDir().mkpath(QZVProjectPath::getAppDataPath());
        // Written before build(), so the widget's task controller can read the task from disk; the
        // nextStart() check shows that it did.
        writer.saveTaskList(QRecordTaskManager::defaultTaskListPath());
    }
    build();
    ASSERT_EQ(qulonglong(due), m_widget->taskCtrl()->nextStart());
    // The start goes to the widget as the program sends it; one announced while the stop
    // still saves is noted and kept from it (started there, it would stop that stop).
    bool saving = false;
    bool announcedWhileSaving = false;
    // Must be connected before the other sigSaving handler below. Qt calls slots in the order of
    // connection, so the flag is already set when that handler moves the clock to the due time.
    QObject::connect(m_widget->recordObject(), &QRecordObject::sigSaving, m_widget, [&](bool on) { saving = on; });
    QRecordTaskCtrl* ctrl = m_widget->taskCtrl();
    // The widget's own connection has to go, or an announcement would start the task directly and
    // bypass the lambda. The assert catches a connection that was not there to remove.
    ASSERT_TRUE(QObject::disconnect(ctrl, &QRecordTaskCtrl::emitExecTaskInfo, m_widget, &QMainWgt::StartRecordTask));
    QObject::connect(ctrl, &QRecordTaskCtrl::emitExecTaskInfo, m_widget, [&](QRecordTaskInfo* info) {
        if (saving)
            announcedWhileSaving = true;
        else
            m_widget->StartRecordTask(info);
    });

    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState());
    recordABit();
    void* engine = m_widget->recordObject()->GetRecorderHandle();
    // Holds the encoder back so that the stop has to wait, which opens the gap in which the task
    // falls due.
    kxcodec_testing::recorderHoldEncoder(engine, true);
    // The task falls due while the stop saves; the save ends a moment later.
    bool dueWhileSaving = false;
    QObject::connect(m_widget->recordObject(), &QRecordObject::sigSaving, m_widget, [&](bool on) {
        if (!on)
            return;
        clock.advanceTo(due);
        // Counts if the state already reads stopped while the save is still running; a free state
        // alone must not let the task start.
        dueWhileSaving = m_widget->GetRecordState() == RecordState_Stopped;
        // The release is queued, so it comes through an event loop that runs while the stop waits.
        QTimer::singleShot(300, m_widget, [engine] { kxcodec_testing::recorderHoldEncoder(engine, false); });
    });
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // If that timer never gets to run, the stop would hang. This thread then releases the encoder
    // after 30 seconds, and the test can go on to its checks. The predicate also covers a flag set
    // before the wait begins.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            kxcodec_testing::recorderHoldEncoder(engine, false);
    });
    m_widget->OnTrayStopRecord();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    // Joined before the next ASSERT, which may return early; destroying a thread that is still
    // joinable ends the program.
    watchdog.join();
    ASSERT_TRUE(dueWhileSaving) << "the stop did not wait for its encoder";
    EXPECT_FALSE(announcedWhileSaving);
    EXPECT_EQ(1, recordings().size());
    EXPECT_EQ(1, historyEntries());

    // With the file saved, the task that was held back starts without any further call from the
    // test.
    ZV_WAIT_TRUE_FOR(m_widget->GetRecordState() == RecordState_Recording, 10000);
    // Together with the audio-only mode, this tells the scheduled recording from the first one,
    // which was started by hand.
    EXPECT_TRUE(m_widget->isRecorderTask());
    EXPECT_EQ(RecordMode_AudioOnly, m_widget->recordObject()->GetRecordMode());
    recordABit();
    m_widget->OnTrayStopRecord();
    EXPECT_EQ(2, recordings().size());
    EXPECT_EQ(2, historyEntries());
}
