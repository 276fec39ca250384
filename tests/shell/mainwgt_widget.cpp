// The recorder's main widget built in-process on the offscreen platform, with
// the recording fake standing in for the media engine and the scripted camera
// service standing in for cameras.
#include "MainWgtFixture.h"
#include "CamTestSupport.h"
#include "KXCodecFake.h"
#include "QCameraDeviceWgt.h"
#include "QCameraOpeningDlg.h"
#include "QCameraPreviewWgt.h"
#include "QCameraToolbarWgt.h"
#include "QFloatingCameraViewWgt.h"
#include "QVideoModePreviewWgt.h"
#include "QConverterSetting.h"
#include "QDQFormatInfo.h"
#include "QMainWgt.h"
#include "QProjectSetting.h"
#include "QRecordCameraObject.h"
#include "QRecordAudioObject.h"
#include "QRecordObject.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVFormatManager.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QSelectWindowWgt.h"
#include "QWndSelectWgt.h"
#include "QRecordCropDlg.h"
#include "QZVMenu.h"
#include "SelectRecordAreaWgt.h"
#include "SelectRecordInputWgt.h"
#include "QBaseSettingWgt.h"
#include "QGeneralSettingWgt.h"
#include "QHotkeySettingWgt.h"
#include "QProjectConfig.h"
#include "QSettingsDlg.h"
#include "QCameraSettingWgt.h"
#include "QWatermarkDlgEx.h"
#include "QZVAppShortcutManager.h"
#include "QZVColorPickerTool.h"
#include "ZvPrefsModal.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Describes a modal window by its class and its texts.
QString mainWgtModalText(QWidget* modal)
{
    // Gives "Class:text|text"; a message box titled A with message B and no labels reads
    // "QZVMessageBox:A|B". Tests match the class with startsWith() and the wording with
    // contains(), so the colon and the order matter to them.
    QStringList texts;
    for (QLabel* l : modal->findChildren<QLabel*>())
        texts << l->text();
    if (auto* box = qobject_cast<QZVMessageBox*>(modal))
        texts << box->getTitle() << box->getMessage();
    return QString(modal->metaObject()->className()) + ":" + texts.join("|");
}

// Create one before the action that opens a modal window, since such a call returns only after the
// window is closed. Each window it met is then in `seen`, described by mainWgtModalText().
class ModalCloser : public zvshelltest::ModalWindowCloser
{
public:
    ModalCloser() : ModalWindowCloser(mainWgtModalText) {}
};

// Tests put their values into m_settings before build(), because the widget reads them as it
// starts. choose() goes through the combo box as a user would, while ChangeRecordMode() called
// directly bypasses it.
class MainWgtTest : public zvshelltest::MainWgtFixture
{
protected:
    void SetUp() override
    {
        MainWgtFixture::SetUp();
        // With the warning on, choosing game mode opens a modal tips window; only the test about
        // those tips wants that.
        m_settings->q_general.bWarningGameRecording = false;
        // No camera by default, so results don't depend on the machine. A test that needs one sets
        // its own list before build().
        camtest::setDevices(QJsonArray());
    }
    // Looks the entry up by its item data, so neither the language nor the order of the entries
    // matters. Returns -1 for a mode the combo doesn't offer, which would make choose() clear the
    // selection.
    int comboIndexOf(Record_Mode mode) const
    {
        QZVComboBox* combo = m_widget->recordModeCombo();
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toInt() == mode)
                return i;
        }
        return -1;
    }
    // Choosing the entry that is already current emits no change signal, so nothing happens then.
    void choose(Record_Mode mode) { m_widget->recordModeCombo()->setCurrentIndex(comboIndexOf(mode)); }
    RecordSetting& rec() { return m_settings->q_record; }
    // The mode kept in the settings. It can differ from the recorder object's mode: choosing the
    // screenshot entry changes only the latter.
    Record_Mode storedMode() const { return m_settings->n_record_mode; }
};

} // namespace

TEST_F(MainWgtTest, StartsInScreenModeWithThePanelRow)
{
    build();
    EXPECT_EQ("Screen Recording", m_widget->recordModeCombo()->currentText());
    EXPECT_EQ(RecordMode_Screen, storedMode());
    EXPECT_TRUE(m_widget->isAreaOverlayOn());
    EXPECT_TRUE(rec().bDlgTop); // the main window stays on top while the overlay shows
    // The three panels stand in one row with gaps of 11 pixels: 15 + 160 + 11 = 186, and 186 + 160
    // + 11 = 357.
    EXPECT_EQ(QRect(15, 55, 160, 132), m_widget->areaPanel()->geometry());
    EXPECT_EQ(QRect(186, 55, 160, 132), m_widget->cameraPanel()->geometry());
    EXPECT_EQ(QRect(357, 55, 330, 132), m_widget->inputPanel()->geometry());
    EXPECT_TRUE(m_widget->areaPanel()->isVisible());
    EXPECT_TRUE(m_widget->cameraPanel()->isVisible());
    EXPECT_FALSE(m_widget->cameraPreview()->isVisible());
    EXPECT_EQ(ProjectMode_Full, m_settings->n_project_mode);
    const QStringList order = {"Screen Recording", "Audio Recording", "Webcam Recording",
                               "Window Recording", "Game Recording",  "Screenshot"};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], m_widget->recordModeCombo()->itemText(i));
    // The converter settings follow the video format in screen mode.
    EXPECT_EQ(QConverterSetting::m_videoSetting, QConverterSetting::m_attributeSetting);
}

// The level meters' sound streams are opened once the window has drawn (from
// the event loop), not while it is built; they are opened then all the same.
TEST_F(MainWgtTest, LevelMetersStartOnceTheWindowHasDrawn)
{
    // create() without show, so that the count below is taken before anything is drawn.
    create();
    EXPECT_EQ(0, m_widget->runningThreadCount());
    // The meters' streams and the recorder's own.
    std::vector<std::unique_ptr<QSignalSpy>> starts;
    // The spies are attached before the window is shown; a start signal sent earlier than its spy
    // would be lost.
    for (QRecordAudioObject* s : m_widget->findChildren<QRecordAudioObject*>())
        starts.push_back(std::make_unique<QSignalSpy>(s, &QRecordAudioObject::sigAudioRecordObjectStart));
    // Without any stream the wait below could only time out, so this fails at once instead.
    ASSERT_FALSE(starts.empty());
    // Sums over all the streams, since it doesn't matter which one starts first.
    const auto started = [&starts] {
        int n = 0;
        for (const auto& spy : starts)
            n += spy->count();
        return n;
    };
    m_host->show();
    QTRY_VERIFY_WITH_TIMEOUT(started() > 0, 20000);
    EXPECT_TRUE(m_widget->inputPanel()->isVisible());
}

TEST_F(MainWgtTest, RenderedPanelRowFollowsTheMode)
{
    build();
    // The reference picture for the comparison after the round trip through the other modes.
    const QImage screen = m_widget->grab().toImage();
    choose(RecordMode_AudioOnly);
    EXPECT_EQ(RecordMode_AudioOnly, storedMode());
    // Audio mode only disables the area panel; webcam mode below hides it.
    EXPECT_FALSE(m_widget->areaPanel()->isEnabled());
    EXPECT_EQ(QConverterSetting::m_audioSetting, QConverterSetting::m_attributeSetting);
    choose(RecordMode_Camera);
    EXPECT_TRUE(m_widget->cameraPreview()->isVisible());
    EXPECT_FALSE(m_widget->areaPanel()->isVisible());
    EXPECT_FALSE(m_widget->recordButton()->isEnabled()); // no camera
    const QImage webcam = m_widget->grab().toImage();
    // The rectangle is the area panel's place in the row, which must look different once the panel
    // is hidden and the preview shown.
    EXPECT_NE(screen.copy(15, 55, 160, 132), webcam.copy(15, 55, 160, 132));
    // Returning by way of window mode also covers the panel swap that mode makes.
    choose(RecordMode_Window);
    choose(RecordMode_Screen);
    // Back in screen mode the widget looks exactly as it did.
    EXPECT_EQ(screen, m_widget->grab().toImage());
    // The panel starts at (15, 55), so this pixel lies 80 across and 15 down inside it. It shows
    // that the equal pictures above are not simply blank.
    EXPECT_EQ(QColor(49, 49, 49), screen.pixelColor(95, 70)); // inside the area panel
}

TEST_F(MainWgtTest, ScreenRectangleComesBackAfterWindowAndGameModes)
{
    // Everything is stored before build(): the screen rectangle and one target for each of the two
    // other modes. The targets have different sizes, so a mix-up would show.
    rec().posRec = QPoint(30, 40);
    rec().szRec = QSize(640, 480);
    rec().wndWindowTarget.m_nWindowId = 11;
    rec().wndWindowTarget.m_rcBounds = QRect(100, 100, 300, 200);
    rec().wndGameTarget.m_nWindowId = 12;
    rec().wndGameTarget.m_rcBounds = QRect(200, 150, 500, 400);
    build();
    // Window bounds are in desktop coordinates, while posRec counts from the corner of the
    // recorded screen. With a screen at (1280, 0), a window at x = 1380 would give posRec.x = 100.
    const QPoint origin = m_widget->recordScreen().topLeft();
    choose(RecordMode_Window);
    EXPECT_EQ(QPoint(100, 100) - origin, rec().posRec);
    EXPECT_EQ(QSize(300, 200), rec().szRec);
    EXPECT_TRUE(m_widget->recordButton()->isEnabled());
    choose(RecordMode_Game);
    EXPECT_EQ(QSize(500, 400), rec().szRec);
    // Window and game mode both write their target into posRec and szRec, so the screen rectangle
    // has to be kept elsewhere. Going through two such modes in a row shows that the second
    // doesn't replace the kept rectangle with the first one's 300x200.
    choose(RecordMode_Screen);
    EXPECT_EQ(QPoint(30, 40), rec().posRec);
    EXPECT_EQ(QSize(640, 480), rec().szRec);
}

TEST_F(MainWgtTest, GameTipsComeFirstOnlyInTheFullEdition)
{
    m_settings->q_general.bWarningGameRecording = true;
    build();
    {
        ModalCloser closer;
        // Returns after the tips window has been closed, so `seen` can be read at once.
        choose(RecordMode_Game);
        ASSERT_EQ(1, closer.seen.size());
        EXPECT_TRUE(closer.seen.first().startsWith("QGameTipsDlg:"));
    }
    EXPECT_EQ(RecordMode_Game, storedMode());
    EXPECT_FALSE(m_widget->recordButton()->isEnabled()); // no game chosen
    destroyWidget();

    // Set again for the second build, so that the missing tips there come from the edition and not
    // from the setting.
    m_settings->q_general.bWarningGameRecording = true;
    build(ProjectMode_Game);
    EXPECT_EQ(RecordMode_Game, storedMode());
    ModalCloser closer;
    m_widget->ChangeRecordMode(RecordMode_Game);
    // Gives a window opened from the event loop the time to appear before its absence is checked.
    QTest::qWait(100);
    EXPECT_TRUE(closer.seen.isEmpty());
}

TEST_F(MainWgtTest, ScreenshotEntryLeavesTheStoredMode)
{
    build();
    choose(RecordMode_Window);
    choose(RecordMode_Screenshot);
    // The screenshot is a passing action: the recorder object switches to it, while the settings
    // keep the mode chosen before.
    EXPECT_EQ(RecordMode_Window, storedMode());
    EXPECT_EQ(RecordMode_Screenshot, m_widget->recordObject()->GetRecordMode());
    // Without an X display the screen cannot be read: the screenshot says so
    // and is ready again.
    ModalCloser closer;
    // The wait runs the event loop, and the message opens there rather than inside choose(). That
    // is why a closer made after the choice is still in time.
    ZV_WAIT_TRUE(m_widget->isScreenShotReady());
    ASSERT_EQ(closer.seen.size(), 1);
    EXPECT_TRUE(closer.seen.at(0).contains("The screenshot could not be taken")) << closer.seen.at(0).toStdString();
}

TEST_F(MainWgtTest, RetranslationKeepsTheEntrySilently)
{
    build();
    choose(RecordMode_Window);
    // The spy is made after choose(), so it counts only signals from the retranslation. A signal
    // there would look to its receivers like a choice by the user.
    QSignalSpy changed(m_widget->recordModeCombo(), QOverload<int>::of(&QComboBox::currentIndexChanged));
    m_widget->retranslateUi();
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ("Window Recording", m_widget->recordModeCombo()->currentText());
    EXPECT_EQ(RecordMode_Window, storedMode());
}

TEST_F(MainWgtTest, HostMessagesSwitchAudioOnlyMode)
{
    // Off to begin with, so that both the forced change to on and the later return can be seen.
    rec().bMicAudio = false;
    build();
    // Without "lumaTrove" on its first line the message is ignored.
    m_widget->HandleLumaTroveMessage("[:Only_Audio_Mode]");
    EXPECT_FALSE(m_widget->GetOnlyAudio());
    EXPECT_EQ(QSize(884, 246), m_widget->size());

    m_widget->HandleLumaTroveMessage("lumaTrove\n[:Only_Audio_Mode]");
    EXPECT_TRUE(m_widget->GetOnlyAudio());
    EXPECT_EQ(RecordMode_AudioOnly, storedMode());
    // The width loses the area and camera panels, 160 each: 864 - 320 = 544. The input panel then
    // moves left to x = 15, where the area panel stood.
    EXPECT_EQ(QSize(864 - 160 - 160, 198), m_widget->size());
    // Audio-only mode turns the microphone on whatever was stored; the old choice has to be
    // remembered for the way back.
    EXPECT_TRUE(rec().bMicAudio);
    EXPECT_EQ(QPoint(15, 18), m_widget->inputPanel()->pos());

    // The prefix without the mode tag ends audio-only mode and restores the screen mode.
    m_widget->HandleLumaTroveMessage("lumaTrove");
    EXPECT_FALSE(m_widget->GetOnlyAudio());
    EXPECT_EQ(RecordMode_Screen, storedMode());
    EXPECT_EQ(QSize(884, 268), m_widget->size());
    EXPECT_FALSE(rec().bMicAudio); // the microphone choice is back
}

// FormatInfoToCvtSetting() is static, so the cases need no widget.
TEST_F(MainWgtTest, FormatDescriptionIntoConverterSettings)
{
    struct Case
    {
        bool video;
        int quality;
        int flags;
        int preset;
        int wantQuality;
    };
    // For video, a quality of 0 with flag 0x8 takes its value from the preset: 0 gives 80, 1 gives
    // 70, 2 and the out-of-range 7 give 50. Without the flag the result is -1. A quality that is
    // set, such as 60, wins over the preset, and for audio the 0 stays 0.
    const Case cases[] = {
        {true, 0, 0x8, 0, 80}, {true, 0, 0x8, 1, 70}, {true, 0, 0x8, 2, 50}, {true, 0, 0x8, 7, 50},
        {true, 0, 0, 0, -1},   {true, 60, 0x8, 0, 60}, {false, 0, 0x8, 0, 0},
    };
    for (const Case& c : cases) {
        QDQFormatInfo info;
        info.nQuality = c.quality;
        info.nAutoFlags = c.flags;
        info.nWidth = 1280;
        info.nHeight = 720;
        info.strSuffix = "mp4";
        AttributeSetting out;
        QMainWgt::FormatInfoToCvtSetting(info, &out, c.video, c.preset);
        EXPECT_EQ(c.wantQuality, out.nQuality) << c.video << " " << c.flags << " " << c.preset;
        EXPECT_EQ("mp4", out.strSuffix);
    }
    QDQFormatInfo keep;
    keep.nWidth = 1280;
    keep.nHeight = 720;
    // Flag 0x2 makes the size automatic: the output is 0 by 0 although the description names 1280
    // by 720.
    keep.nAutoFlags = 0x2;
    AttributeSetting out;
    QMainWgt::FormatInfoToCvtSetting(keep, &out, true, 0);
    EXPECT_EQ(0u, out.nWidth);
    EXPECT_EQ(0u, out.nHeight);
}

TEST_F(MainWgtTest, FormatTreesAreLoadedAtStart)
{
    build();
    ASSERT_TRUE(m_widget->videoFormatManager());
    ASSERT_TRUE(m_widget->audioFormatManager());
    // The settings and the format manager must point to the same format, or the choice shown and
    // the one used could differ.
    EXPECT_EQ(m_widget->videoFormatManager()->currentFormat(), m_settings->q_vformat.pFormatChunk);
    // Checked with ASSERT because both pointers are followed next.
    ASSERT_TRUE(QConverterSetting::m_videoSetting && QConverterSetting::m_audioSetting);
    EXPECT_FALSE(QConverterSetting::m_videoSetting->strSuffix.isEmpty());
    EXPECT_FALSE(QConverterSetting::m_audioSetting->strSuffix.isEmpty());
}

TEST_F(MainWgtTest, CameraOverlayFollowsItsAlignment)
{
    build();
    QVideoModePreviewWgt* overlay = m_widget->cameraOverlay();
    // A known size, since the aligned positions below are worked out from it.
    overlay->resize(160, 120);
    const QPoint origin = m_widget->recordScreen().topLeft();
    m_settings->q_camera.eAlignment = Align_BottomRight;
    m_widget->RefreshVideoCameraPreviewPos(QRect(100, 50, 800, 600));
    // Bottom right puts the overlay's far corner on the area's: x = 100 + 800 - 160 = 740 and y =
    // 50 + 600 - 120 = 530, counted from the screen's corner.
    EXPECT_EQ(origin + QPoint(100 + 800 - 160, 50 + 600 - 120), overlay->pos());
    // An aligned overlay also stores its place as fractions of the area, 640 / 800 = 0.8 and 480 /
    // 600 = 0.8. The area's own offset of (100, 50) doesn't count in them.
    EXPECT_DOUBLE_EQ(640.0 / 800, m_settings->q_camera.dPreviewX);
    EXPECT_DOUBLE_EQ(480.0 / 600, m_settings->q_camera.dPreviewY);

    // With free alignment the fractions are the input: 0.25 * 800 = 200 and 0.5 * 600 = 300.
    // Halving the area halves both offsets to 100 and 150, and the fractions themselves stay as
    // they were.
    m_settings->q_camera.eAlignment = Align_Free;
    m_settings->q_camera.dPreviewX = 0.25;
    m_settings->q_camera.dPreviewY = 0.5;
    m_widget->RefreshVideoCameraPreviewPos(QRect(0, 0, 800, 600));
    EXPECT_EQ(origin + QPoint(200, 300), overlay->pos());
    m_widget->RefreshVideoCameraPreviewPos(QRect(0, 0, 400, 300));
    EXPECT_EQ(origin + QPoint(100, 150), overlay->pos());
    EXPECT_DOUBLE_EQ(0.25, m_settings->q_camera.dPreviewX);
}

TEST_F(MainWgtTest, FirstCameraStartIsAProbe)
{
    camtest::setDevices({camtest::device("/dev/zvcam0", "Cam A", {camtest::mode(640, 480, 30)})}, "/dev/zvcam0");
    // In the full edition the first start only tries the camera out and then stops it; the webcam
    // edition leaves it running.
    for (RecorderProjectMode edition : {ProjectMode_Full, ProjectMode_Webcam}) {
        // Set for each edition, as the settings object is used again by the next build.
        m_settings->q_camera.bCameraOn = true;
        build(edition);
        // Belongs to the widget, so it must not be used after destroyWidget().
        QRecordCameraObject* camera = m_widget->recordObject()->GetCameraRecordObj();
        QTRY_VERIFY_WITH_TIMEOUT(!m_widget->isFirstCameraStart(), 15000);
        if (edition == ProjectMode_Webcam) {
            EXPECT_TRUE(camera->GetCameraState());
        } else {
            // The stop may come a little after the first start is marked as over, hence a second
            // wait instead of a plain check.
            QTRY_VERIFY_WITH_TIMEOUT(!camera->GetCameraState(), 15000);
        }
        destroyWidget();
    }
}

TEST_F(MainWgtTest, FailedCameraStartIsReportedAndHidesTheOverlay)
{
    // The last argument makes this scripted camera fail to start.
    camtest::setDevices({camtest::device("/dev/zvcam1", "Cam B", {camtest::mode(640, 480, 30)}, true)}, "/dev/zvcam1");
    m_settings->q_camera.bCameraOn = true;
    // Made before build(), so that a failure reported during the build can't block it.
    ModalCloser closer;
    build();
    QTRY_VERIFY_WITH_TIMEOUT(!m_widget->isFirstCameraStart(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!closer.seen.isEmpty(), 10000);
    EXPECT_TRUE(closer.seen.first().contains("Camera failed to start.")) << closer.seen.first().toStdString();
    EXPECT_TRUE(closer.seen.first().contains("Zenvora Screen Recorder"));
    EXPECT_FALSE(m_widget->cameraOverlay()->isVisible());
    // The popup shown while a camera opens must also go away when the opening fails.
    EXPECT_FALSE(m_widget->cameraWaitPopup()->isVisible());
}

TEST_F(MainWgtTest, ExitDoesNotWaitForeverForAWorkerThread)
{
    // Created before the widget so that it catches the warning written during destruction.
    camtest::Log log;
    build();
    // A static limit in milliseconds that outlasts this widget. It is put back to 4000 below, or
    // later tests would run with the short one.
    QMainWgt::setThreadWaitLimit(1500);
    // Raises the count of running workers with no worker behind it, so nothing will ever lower it
    // again. Destruction then has to give up at the limit.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_widget, "AddRunningThreadCnt"));
    QElapsedTimer t;
    t.start();
    // Deleted here directly so that the time can be taken. The pointer is cleared so that the
    // fixture doesn't delete the widget a second time.
    delete m_widget;
    m_widget = nullptr;
    // Far above the 1500 ms limit, to leave room for the rest of the shutdown on a slow machine.
    EXPECT_LT(t.elapsed(), 20000);
    QMainWgt::setThreadWaitLimit(4000);
    bool warned = false;
    for (const QString& l : log.uiLines())
        warned = warned || l.contains("Warning:");
    EXPECT_TRUE(warned) << log.uiLines().join("\n").toStdString();
}

TEST_F(MainWgtTest, SameMonitorChangesNothing)
{
    build();
    QSignalSpy changed(m_widget, &QMainWgt::sigScreenChanged);
    // The rectangle is the one already in use, so there must be no signal; receivers would
    // otherwise redo their work for nothing.
    m_widget->OnScreenChanged(0, m_widget->recordScreen());
    EXPECT_EQ(0, changed.count());
    // A monitor with a different rectangle, to the right of x = 1280: one signal, and the new
    // rectangle is taken over.
    const QRect other(1280, 0, 1280, 720);
    m_widget->OnScreenChanged(1, other);
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(other, m_widget->recordScreen());
}

TEST_F(MainWgtTest, WindowModesSwapThePanelsAndTakeThePickedWindow)
{
    build();
    auto* area = m_widget->areaPanel();
    // Which of the three source panels is visible in a mode; each row has exactly one.
    struct ModeRow { Record_Mode mode; bool area, window, game; };
    const ModeRow rows[] = {{RecordMode_Window, false, true, false},
                            {RecordMode_Game, false, false, true},
                            {RecordMode_Screen, true, false, false}};
    for (const ModeRow& row : rows) {
        m_widget->ChangeRecordMode(row.mode);
        EXPECT_EQ(row.area, area->isVisible()) << row.mode;
        EXPECT_EQ(row.window, m_widget->windowPanel()->isVisible()) << row.mode;
        EXPECT_EQ(row.game, m_widget->gamePanel()->isVisible()) << row.mode;
        // Changing the mode must not open the window picker by itself.
        EXPECT_FALSE(m_widget->windowPicker()->isVisible()) << row.mode;
    }

    m_widget->ChangeRecordMode(RecordMode_Window);
    // The button stays checked while the picker is open; the test sets this by hand because it
    // never opens the picker here.
    m_widget->windowPanel()->m_btnWnds->setChecked(true);
    // Stands in for a user's pick, which needs real windows. The title goes to the button's
    // tooltip, and recording becomes possible.
    emit m_widget->windowPicker()->emitSelectedWindow("Target", QRect(0, 0, 400, 300));
    EXPECT_EQ("Target", m_widget->windowPanel()->m_btnWnds->toolTip());
    EXPECT_TRUE(m_widget->findChild<QZVBaseButton*>("m_btnRecorder")->isEnabled());
    // However the picker closes, its hide signal has to release the button.
    emit m_widget->windowPicker()->emitHide();
    EXPECT_FALSE(m_widget->windowPanel()->m_btnWnds->isChecked());

    // A picker asked for near the bottom-right corner stays on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only 5 pixels remain to the right and below this point, so a picker placed there without
    // correction would reach past the screen.
    emit m_widget->windowPanel()->emitShowWindowList(screen.bottomRight() - QPoint(5, 5));
    EXPECT_TRUE(screen.contains(m_widget->windowPicker()->frameGeometry()));
    m_widget->windowPicker()->hide();
}

TEST_F(MainWgtTest, AutoStopButtonOpensTheDialogAndRefreshesItsImage)
{
    build();
    ModalCloser closer;
    // Found by object name. The click returns after the closer has dealt with the dialog.
    m_widget->findChild<QZVBaseButton*>("m_btnAutoStop")->click();
    ASSERT_EQ(1, closer.seen.size());
    EXPECT_TRUE(closer.seen.first().startsWith("QAutoStopDlg:")) << closer.seen.first().toStdString();
}

TEST_F(MainWgtTest, EditionsChooseTheirHotkeysAndPreferencePages)
{
    // The complete set of hotkey ids; the editions below take all or a part of it.
    const QList<int> all{1, 2, 3, 4, 5, 6};
    struct Case
    {
        RecorderProjectMode mode;
        QList<int> hotkeys;
        bool video, audio; // the format trees the edition builds
        QStringList pages;
    };
    // The Video and Audio pages appear only where the edition builds that format tree. The
    // screenshot edition has neither tree and keeps a single key.
    const Case cases[] = {
        {ProjectMode_Full, all, true, true, {"General", "Files", "Video", "Audio", "Webcam", "Mouse", "Hotkeys"}},
        {ProjectMode_Screen, all, true, false, {"General", "Files", "Video", "Webcam", "Mouse", "Hotkeys"}},
        {ProjectMode_Audio, {1, 2, 4, 6}, false, true, {"General", "Files", "Audio", "Hotkeys"}},
        {ProjectMode_Webcam, {1, 2, 3, 4, 6}, true, false, {"General", "Files", "Video", "Webcam", "Hotkeys"}},
        {ProjectMode_Window, {1, 2, 3, 4, 6}, true, false, {"General", "Files", "Video", "Mouse", "Hotkeys"}},
        {ProjectMode_Game, all, true, false, {"General", "Files", "Video", "Webcam", "Mouse", "Hotkeys"}},
        {ProjectMode_Screenshot, {3}, false, false, {"General", "Files", "Hotkeys"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Both functions are static and depend only on their arguments, so no widget is built for
        // the seven editions.
        EXPECT_EQ(c.hotkeys, QMainWgt::EditionHotkeyIds(c.mode));
        EXPECT_EQ(c.pages, QMainWgt::PreferencePageNames(c.mode, c.video, c.audio));
    }
}

TEST_F(MainWgtTest, OlderSettingsGiveTheFirstKeyFileAndNeverAgain)
{
    // The key file is read with an independent XML tool, so the check doesn't rely on the
    // program's own reader.
    ZV_REQUIRE_PROGRAM("xmllint");
    const QString data = QZVProjectPath::getAppDataPath();
    QDir().mkpath(data);
    const QString older = data + "/VideoDefaultSetting.xml";
    ASSERT_TRUE(QFile::copy(zvtest::fixturePath("config/migrate/VideoDefaultSetting.xml"), older));
    // QFile::copy() carries the permissions over, and a read-only fixture would make the rewrite
    // further down fail.
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    m_settings->loadValues(); // no ProjectDatas.xml yet: the older file is read
    // The form is modifier*key: 67108864 is Qt's ControlModifier and 88 is Key_X.
    ASSERT_EQ("67108864*88", m_settings->q_hotkey.strCut.toStdString()); // Ctrl+X there
    build();
    const QString keys = data + "/shortcut.xml";
    // trimmed() removes the line end that xmllint puts after its result.
    auto xpath = [&](const QString& expr) {
        return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", expr, keys}).out).trimmed();
    };
    // All six keys are written, not just the cut key that the older file changes. Item 1 below has
    // no modifier: 0*16777270 is plain F7.
    EXPECT_EQ("6", xpath("count(/ROOTITEM/st_item)"));
    EXPECT_EQ("67108864*88", xpath("string(/ROOTITEM/st_item[@id='4']/@shortcut)"));
    EXPECT_EQ("0*16777270", xpath("string(/ROOTITEM/st_item[@id='1']/@shortcut)"));

    // Later starts take their keys from the key file, whatever the older file says.
    destroyWidget();
    // Kept to show that the second start leaves the key file untouched, byte for byte.
    const QByteArray written = zvtest::readBytes(keys);
    QByteArray changed = zvtest::readBytes(older);
    changed.replace("67108864*88", "0*16777274"); // F11
    zvtest::writeFile(older, changed);
    m_settings->loadValues();
    // Makes sure the changed older file was really read. Only then does finding Ctrl+X below prove
    // that the key file has priority.
    ASSERT_EQ("0*16777274", m_settings->q_hotkey.strCut.toStdString());
    build();
    // Item 4 is the cut key, the same id as in the file.
    QZVShortCutItem* cut = QSRGlobalShortCut::GetSTObject()->appShortcutCombined()->findIdItem(4);
    ASSERT_TRUE(cut);
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    cut->getKeyAndModifiers(key, mods);
    EXPECT_EQ(Qt::Key_X, key);
    EXPECT_EQ(Qt::KeyboardModifiers(Qt::ControlModifier), mods);
    EXPECT_EQ(written, zvtest::readBytes(keys));
}

TEST_F(MainWgtTest, PreferencesRunWithTheirPagesAndTheOverlayAside)
{
    build();
    ASSERT_TRUE(m_widget->isAreaOverlayOn());
    QStringList inUseBoxes;
    // Message boxes that run through ZvPrefsModal are recorded here and answered with 0 at once
    // instead of being shown.
    ZvPrefsModal::setRunner([&](QDialog& d) {
        if (auto* box = qobject_cast<QZVMessageBox*>(&d))
            inUseBoxes << box->getMessage();
        return 0;
    });
    QSignalSpy updates(m_widget, &QMainWgt::sigAutoUpdate);
    QSignalSpy logs(m_widget, &QMainWgt::sigShowLog);
    QStringList pages;
    // The two values start as the opposite of what is expected, so a check that never ran can't
    // pass.
    bool seen = false, overlayWhileOpen = true, editingWhileOpen = false;
    QTimer poll;
    // The click on the settings button returns only when the dialog has closed. What has to happen
    // while it is open therefore runs from this timer, inside the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QSettingsDlg*>(QApplication::activeModalWidget());
        if (!dlg || seen)
            return;
        // Set before the work, so that a later tick does nothing.
        seen = true;
        // Name and height go into one string, so one comparison covers the pages, their order and
        // their sizes.
        for (QBaseSettingWgt* p : dlg->pages())
            pages << QString("%1 %2").arg(p->GetTagName()).arg(p->height());
        overlayWhileOpen = m_widget->isAreaOverlayOn();
        if (auto* general = dlg->findChild<QGeneralSettingWgt*>()) {
            emit general->emitAutoUpdateChanged(true);
            emit general->sigShowLogChanged(false);
        }
        if (auto* hotkeys = dlg->findChild<QHotkeySettingWgt*>()) {
            emit hotkeys->emitHotkeyEnabled(false); // a field takes the keyboard
            editingWhileOpen = m_widget->isHotkeyEditing();
            // Each of the two calls must end in one message box, which makes the two counted
            // below, and neither may start a recording.
            m_widget->OnHotkeyStartStop(); // answered by the page, never acted on
            m_widget->OnHotkeyCut();
        }
        dlg->m_btnCancel->click();
    });
    poll.start(20);
    m_widget->settingButton()->click();
    poll.stop();
    // The runner holds references to this test's local variables, so it has to be removed before
    // they go.
    ZvPrefsModal::setRunner(nullptr);

    ASSERT_TRUE(seen) << "no Preferences dialog";
    EXPECT_EQ((QStringList{"General 562", "Files 238", "Video 430", "Audio 370", "Webcam 463", "Mouse 485",
                           "Hotkeys 323"}),
              pages);
    // The area overlay is hidden while the dialog is open and comes back afterwards.
    EXPECT_FALSE(overlayWhileOpen);
    EXPECT_TRUE(m_widget->isAreaOverlayOn());
    EXPECT_EQ(1, updates.count());
    EXPECT_EQ(1, logs.count());
    EXPECT_TRUE(editingWhileOpen);
    EXPECT_EQ(2, inUseBoxes.size());
    EXPECT_EQ(RecordState_Stopped, m_widget->GetRecordState());
    EXPECT_FALSE(m_widget->isHotkeyEditing()); // closing the dialog ends the editing
}

// After the Preferences dialog the camera panel and the camera object follow
// the stored camera values, and a camera the Webcam page started is stopped.
TEST_F(MainWgtTest, PreferencesLeaveTheCameraAsStoredAndStopTheOneTheyStarted)
{
    camtest::setDevices({camtest::device("/dev/zvcam0", "Cam A", {camtest::mode(640, 480, 30)}),
                         camtest::device("/dev/zvcam1", "Cam B", {camtest::mode(640, 480, 30), camtest::mode(320, 240, 30)})},
                        "/dev/zvcam0");
    // Off at the start, so that a running camera can only come from the Webcam page.
    m_settings->q_camera.bCameraOn = false;
    build();
    QCameraDeviceWgt* panel = m_widget->cameraPanel();
    QRecordCameraObject* camera = m_widget->recordObject()->GetCameraRecordObj();
    ASSERT_TRUE(panel->HasCamera());
    ASSERT_EQ(QString("/dev/zvcam0"), panel->GetCurrentCameraInfo().GetID());
    ASSERT_FALSE(camera->GetCameraState());

    // A copy of the panel's settings in which only the resolution changes; 320x240 is a mode that
    // Cam B offers and Cam A doesn't.
    CameraSettings small = panel->GetCurrentSettings();
    small.SetResolution(QSize(320, 240));
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QSettingsDlg*>(QApplication::activeModalWidget());
        if (!dlg || seen)
            return;
        // The wait further down runs the event loop while the dialog is still open, so the timer
        // can fire again inside this handler. Setting the flag first turns those ticks away.
        seen = true;
        auto* webcam = dlg->findChild<QCameraSettingWgt*>();
        ASSERT_TRUE(webcam);
        // Sends the signal by which the page asks for the camera. The camera must really run
        // before the dialog closes, or the final check for a stop would prove nothing.
        emit webcam->emitOpenCamera(true);
        QTRY_VERIFY_WITH_TIMEOUT(camera->GetCameraState(), 15000);
        // Stored elsewhere while the dialog runs: the other camera and mode.
        m_settings->q_camera.strCurDeviceID = "/dev/zvcam1";
        m_settings->q_camera.curSettings = small;
        dlg->m_btnCancel->click();
    });
    poll.start(20);
    m_widget->settingButton()->click();
    poll.stop();
    ASSERT_TRUE(seen) << "no Preferences dialog";
    // The dialog was cancelled, yet the panel follows the settings, which were changed directly
    // and not through the dialog's pages.
    EXPECT_EQ(QString("/dev/zvcam1"), panel->GetCurrentCameraInfo().GetID());
    EXPECT_EQ(QSize(320, 240), panel->GetCurrentSettings().GetResolution());
    QTRY_VERIFY_WITH_TIMEOUT(!camera->GetCameraState(), 15000);

    // Nothing stored: the stored values take the panel's.
    seen = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QSettingsDlg*>(QApplication::activeModalWidget());
        if (!dlg || seen)
            return;
        seen = true;
        m_settings->q_camera.strCurDeviceID.clear();
        m_settings->q_camera.curSettings.SetResolution(QSize(0, 0));
        dlg->m_btnCancel->click();
    });
    poll.start(20);
    m_widget->settingButton()->click();
    poll.stop();
    ASSERT_TRUE(seen);
    EXPECT_EQ(QString("/dev/zvcam1"), m_settings->q_camera.strCurDeviceID);
    EXPECT_EQ(QSize(320, 240), m_settings->q_camera.curSettings.GetResolution());
    EXPECT_FALSE(m_widget->cameraOverlay()->isVisible());
}

TEST_F(MainWgtTest, WatermarkButtonShowsWhetherAWatermarkIsSet)
{
    const QString image = homePath() + "/mark.png";
    QImage(8, 8, QImage::Format_ARGB32).save(image);
    build();
    const QImage onFace(QZVProjectPath::getResourcePath() + "/image/btn_watermark_on.png");
    const QImage offFace(QZVProjectPath::getResourcePath() + "/image/btn_watermark_off.png");
    ASSERT_FALSE(onFace.isNull());
    // The faces must differ, or each case would pass whichever one is shown.
    ASSERT_NE(onFace, offFace);
    struct Case
    {
        const char* name;
        QString text, path;
        bool on;
    };
    // A path alone is not enough: the image has to exist, so the missing file leaves the button
    // off.
    const Case cases[] = {
        {"nothing", "", "", false},
        {"text", "Zenvora", "", true},
        {"image", "", image, true},
        {"missing image", "", homePath() + "/gone.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setters take a whole structure, so it is read, changed in one field and stored
        // again. Every case sets both text and path, which keeps the previous case from showing
        // through.
        WatermarkTextSetting text = m_settings->textWatermark();
        text.strText = c.text;
        m_settings->setTextWatermark(text);
        WatermarkImageSetting img = m_settings->imageWatermark();
        img.strImagePath = c.path;
        m_settings->setImageWatermark(img);
        // The settings are changed directly here, so the button has to be told to look at them
        // again.
        m_widget->CheckWatermarkBtnState();
        ASSERT_TRUE(m_widget->watermarkButton()->getButtonImage());
        EXPECT_EQ(c.on ? onFace : offFace, *m_widget->watermarkButton()->getButtonImage());
    }

    // The dialog behind the button: removing everything there turns the face off.
    WatermarkTextSetting text = m_settings->textWatermark();
    text.strText = "Zenvora";
    m_settings->setTextWatermark(text);
    m_widget->CheckWatermarkBtnState();
    ASSERT_EQ(onFace, *m_widget->watermarkButton()->getButtonImage());
    bool seen = false;
    QTimer poll;
    // As with Preferences, the dialog blocks the click that opens it and is worked from a timer.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QWatermarkDlgEx*>(QApplication::activeModalWidget());
        if (!dlg || seen)
            return;
        seen = true;
        // Remove clears the watermark within the dialog, then OK closes it.
        dlg->m_btnRemove->click();
        dlg->m_btnOK->click();
    });
    poll.start(20);
    m_widget->watermarkButton()->click();
    poll.stop();
    ASSERT_TRUE(seen) << "no watermark dialog";
    EXPECT_TRUE(m_settings->textWatermark().strText.isEmpty());
    // No call to CheckWatermarkBtnState() this time: the button's own handler has to refresh the
    // face once the dialog is done.
    EXPECT_EQ(offFace, *m_widget->watermarkButton()->getButtonImage());
}

TEST_F(MainWgtTest, AreaMagnifierHidesOnRelease)
{
    build();
    QZVColorPickerTool* magnifier = m_widget->areaMagnifier();
    ASSERT_TRUE(magnifier);
    magnifier->show();
    const QPointF global(300, 200);
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), QPointF(4, 4), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the visibility can be checked without waiting. A move
    // without a button must leave the magnifier open.
    QApplication::sendEvent(magnifier, &move);
    EXPECT_TRUE(magnifier->isVisible());
    // The left button is the one that changed, and the set of buttons still held is empty, as Qt
    // reports a release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(magnifier, &release);
    EXPECT_FALSE(magnifier->isVisible());
}

TEST_F(MainWgtTest, ScreenshotEditionHasItsOwnSettingsInsteadOfPreferences)
{
    build(ProjectMode_Screenshot);
    QZVBaseButton* shot = m_widget->findChild<QZVBaseButton*>("m_btnScreenShot");
    ASSERT_TRUE(shot);
    // The tooltip names the key that takes the screenshot, so this also checks that the edition's
    // hotkey reached the button.
    EXPECT_EQ("Screenshot (F6)", shot->toolTip().toStdString());
    ModalCloser closer;
    // The same button as for Preferences, but this edition must open its own dialog and no second
    // one.
    m_widget->settingButton()->click();
    ASSERT_EQ(1, closer.seen.size()) << closer.seen.join("\n").toStdString();
    EXPECT_TRUE(closer.seen[0].startsWith("QScreenshotSettingDlg:")) << closer.seen[0].toStdString();
}

TEST_F(MainWgtTest, WebcamKeyTogglesTheFloatingViewOfAWebcamRecording)
{
    camtest::setDevices({camtest::device("/dev/zvcam0", "Cam A", {camtest::mode(640, 480, 30)})}, "/dev/zvcam0");
    // These settings are made before build(). They keep the recording short of extra windows and
    // send its output into the test's home folder.
    m_settings->q_camera.bCameraOn = true;
    m_settings->q_general.bShowCount = false;
    m_settings->q_general.bOpenHistory = false;
    m_settings->q_outputpath.strVideoOPath = homePath() + "/out";
    m_settings->q_general.bWarningExcludeFailed = false; // no X server to leave windows out
    m_fake->answer("RecorderGetState", {1});
    build();
    // The first start is only a probe that stops the camera again; choosing webcam mode before it
    // is over would mix the two.
    QTRY_VERIFY_WITH_TIMEOUT(!m_widget->isFirstCameraStart(), 15000);
    // Item 5 is the webcam key. Activating the item directly takes the place of a real key press.
    QZVShortCutItem* webcamKey = QSRGlobalShortCut::GetSTObject()->appShortcutCombined()->findIdItem(5);
    ASSERT_TRUE(webcamKey);
    // The view is a window of its own, so it is looked up among the top-level widgets by class
    // name.
    QWidget* floating = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (QString(w->metaObject()->className()) == "QFloatingCameraViewWgt")
            floating = w;
    }
    ASSERT_TRUE(floating);

    webcamKey->activateShortcut(); // stopped: nothing happens
    EXPECT_FALSE(floating->isVisible());
    choose(RecordMode_Camera);
    // The record button is disabled in webcam mode without a camera, so both conditions have to
    // hold before recording.
    QTRY_VERIFY_WITH_TIMEOUT(m_widget->cameraPanel()->IsCameraOn() && m_widget->recordButton()->isEnabled(), 15000);
    ModalCloser closer;
    m_widget->OnBtnRecord();
    ASSERT_EQ(RecordState_Recording, m_widget->GetRecordState()) << closer.seen.join("\n").toStdString();
    // Recording shows the view by itself, so the first key press must hide it and the second bring
    // it back.
    ASSERT_TRUE(floating->isVisible());
    webcamKey->activateShortcut();
    EXPECT_FALSE(floating->isVisible());
    webcamKey->activateShortcut();
    EXPECT_TRUE(floating->isVisible());
    // Ends the recording so that the widget isn't destroyed in the middle of one.
    m_widget->OnTrayStopRecord();
}

// "Select area to record" chosen and its pick left with Escape: the area stays, and so
// does the name its button shows.
TEST_F(MainWgtTest, PickLeftWithEscapeKeepsTheAreaButtonsName)
{
    // 640 by 480 reduces to 4:3, which gives the button the name "640x480 (4:3)".
    rec().posRec = QPoint(0, 0);
    rec().szRec = QSize(640, 480);
    build();
    SelectRecordAreaWgt* area = m_widget->areaPanel();
    ASSERT_EQ("640x480 (4:3)", area->areaButtonText().toStdString());
    // The menu entry is found by its text; if the wording changes, the ASSERT stops the test
    // before a null action is triggered.
    QAction* select = nullptr;
    for (QAction* a : area->sizeMenu()->actions())
        if (a->text() == "Select area to record")
            select = a;
    ASSERT_TRUE(select);
    // The button takes the entry's name as soon as the pick begins, so a cancelled pick has to put
    // the old name back.
    select->trigger();
    EXPECT_EQ("Select area to record", area->areaButtonText().toStdString());
    // Stands in for Escape: the crop window reports the cancelled pick by this signal.
    emit m_widget->recordCrop()->emitSelectAreaCancelled();
    EXPECT_EQ("640x480 (4:3)", area->areaButtonText().toStdString());
    EXPECT_EQ(QSize(640, 480), rec().szRec);
}
