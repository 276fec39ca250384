/*
 * Runs the recorder's main panel: it builds the controls, switches between record modes and drives
 * a recording, begun by button, hotkey, tray or scheduled task, through pause, cut and stop.
 * Settings sit in one shared record from zvRecorderSettings(), which handlers read and write
 * directly, so after a change the panels, the area frame and the recorder object must be told.
 * m_eRecordState decides what a handler may do: StartRecord sets it before the countdown,
 * StopRecord and stopAbnormally reset it and restore the windows. Construction order matters, as
 * later steps connect to objects made earlier.
 */
#include "QMainWgt.h"
#include "ZvHistoryEntry.h"

#include "KXLogFile.h"
#include "KeyApplication.h"
#include "QCameraDeviceWgt.h"
#include "QCameraOpeningDlg.h"
#include "QCameraPreviewWgt.h"
#include "QCameraToolbarWgt.h"
#include "QFloatingCameraViewWgt.h"
#include "QVideoModePreviewWgt.h"
#include "QConverterSetting.h"
#include "QFormatAnalysisManager.h"
#include "QGASender.h"
#include "QGameTipsDlg.h"
#include "QIAnyUtil.h"
#include "QImageExtraProcess.h"
#include "QInitCtrlStyle.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QRecordAudioObject.h"
#include "QRecordCameraObject.h"
#include "QRecordCropDlg.h"
#include "QRecordObject.h"
#include "QTransparentWidget.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVCameraManager.h"
#include "QZVColorPickerTool.h"
#include "QZVComboBox.h"
#include "QZVFormatManager.h"
#include "QZVMessageBox.h"
#include "SelectRecordAreaWgt.h"
#include "SelectRecordInputWgt.h"
#include "ZvCommonInterface.h"
#include "ZvRecorderSettings.h"
#include "QAskTipDlg.h"
#include "QHistoryChunk.h"
#include "QHistoryManager.h"
#include "QRecordTaskCtrl.h"
#include "QRecordTaskInfo.h"
#include "QRecordTaskManager.h"
#include "QStatusbarObject.h"
#include "QZVShortCutItem.h"
#include "QZVShortcutXmlConfig.h"
#include "QAudioFormatSettingWgt.h"
#include "QCameraSettingWgt.h"
#include "QGeneralSettingWgt.h"
#include "QMouseSettingWgt.h"
#include "QVideoFormatSettingWgt.h"
#include "QHotkeySettingWgt.h"
#include "QOutputPathSettingWgt.h"
#include "QSettingsDlg.h"
#include "QScreenshotSettingsWgt.h"
#include "QWatermarkDlgEx.h"
#include "QDrawScreenDlg.h"
#include "QScreenToolBox.h"
#include "QWndInfo.h"
#include "X11WindowList.h"
#include "ZvWindowHints.h"
#include "ZvOnScreen.h"
#include "ZvWindowShape.h"
#include "ZVHelper.h"
#include "ZvAfterFirstPaint.h"
#include "convertedInfo.h"

#include "QReciprocalDlg.h"
#include "QRecordingAutoStopWgt.h"
#include "QAutoStopDlg.h"
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include "QSelectWindowWgt.h"
#include "QWndSelectWgt.h"
#include "QRecordingToolbarWgt.h"
#include "QShutdownTipsDlg.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <QCoreApplication>

namespace {

// How long the destructor lets counted worker threads finish, and how long
// the modal camera notice may stay up when a camera never answers.
int g_mainThreadWaitLimitMs = 4000;
const int kCameraWaitLimitMs = 15000;
// Dynamic property that setWindowTopHint puts on a top-level window. IsWindowTopHint prefers it to
// the window flags, and eventFilter reads it at each Show to apply the state again.
const char* const kTopHintProperty = "zvStaysOnTop";
// Set at Show and removed at the next Paint, so the hint is sent once more after the window has
// been mapped, but not on every repaint.
const char* const kTopHintPendingProperty = "zvStaysOnTopPending";

// Ties a record mode to its label and icon. The label is only marked for translation here; tr() is
// applied when the combo is filled, so a change of language needs a refill and no new table.
struct ModeEntry
{
    // Also stored as the combo item's user data, from which OnRecordModeChanged reads the mode;
    // the row number itself carries no meaning there.
    Record_Mode mode;
    const char* text;
    const char* icon;
};

// The combo's items in their order; the icons are indexed by mode.
const ModeEntry kModeEntries[] = {
    {RecordMode_Screen, QT_TRANSLATE_NOOP("QMainWgt", "Screen Recording"), "/image/icon_video.png"},
    {RecordMode_AudioOnly, QT_TRANSLATE_NOOP("QMainWgt", "Audio Recording"), "/image/icon_audio.png"},
    {RecordMode_Camera, QT_TRANSLATE_NOOP("QMainWgt", "Webcam Recording"), "/image/icon_camera.png"},
    {RecordMode_Window, QT_TRANSLATE_NOOP("QMainWgt", "Window Recording"), "/image/icon_window.png"},
    {RecordMode_Game, QT_TRANSLATE_NOOP("QMainWgt", "Game Recording"), "/image/icon_game.png"},
    {RecordMode_Screenshot, QT_TRANSLATE_NOOP("QMainWgt", "Screenshot"), "/image/icon_snapshot.png"},
};

// Joins the two strings and adds nothing between them, so path has to begin with its own slash: a
// resource folder /opt/app and "/image/x.png" give /opt/app/image/x.png.
QString mainRes(const char* path)
{
    return QZVProjectPath::getResourcePath() + path;
}

// A form button with its strip image; without the image it keeps a size
// that still lays out.
QZVBaseButton* makeFormButton(QWidget* parent, const char* name, const char* image, QSize fallback)
{
    auto* b = new QZVBaseButton(parent);
    b->setObjectName(name);
    // A null image skips the load and goes straight to the fallback size, as for m_btnSchedule.
    // The order of the test matters, since mainRes would otherwise be handed the null pointer.
    if (!image || !b->setButtonImage(mainRes(image), true))
        b->resize(fallback);
    return b;
}

} // namespace

// Changes the limit, in milliseconds, that the destructor reads for its wait. With 0 or less the
// wait loop is left at once, because the elapsed time is never below it.
void QMainWgt::setThreadWaitLimit(int ms)
{
    g_mainThreadWaitLimitMs = ms;
}

// The buttons and the combo come first because InitCtrls connects to them without null tests.
// Formats follow, then the record mode, hotkeys and tray. The parent is also kept as m_pMainWindow
// for window-level calls; it may be null, so its uses are guarded.
QMainWgt::QMainWgt(RecorderProjectMode mode, QWidget* parent)
    : QZVWidget(parent), m_eProjectMode(mode), m_pMainWindow(parent)
{
    // Qt needs these types registered before it can carry their values through queued signals, so
    // this comes ahead of the connections made below.
    zvRegisterCameraMetaTypes();
    qRegisterMetaType<MicCmbListInfo>("MicCmbListInfo");
    qRegisterMetaType<QKeyColorSetting>("QKeyColorSetting");

    setObjectName("QMainWgt");
    setWindowTitle("Form");
    resize(572, 191);
    m_btnSetting = makeFormButton(this, "m_btnSetting", "/image/btn_setting.png", QSize(24, 24));
    m_btnSchedule = makeFormButton(this, "m_btnSchedule", nullptr, QSize(24, 24));
    m_btnHistory = CreateHistoryButton(this); // screenshots: the button with the badge
    m_btnWatermark = makeFormButton(this, "m_btnWatermark", "/image/btn_watermark_off.png", QSize(24, 24));
    m_btnRecorder = makeFormButton(this, "m_btnRecorder", "/image/btn_recorder.png", QSize(80, 80));
    m_btnAutoStop = makeFormButton(this, "m_btnAutoStop", "/image/btn_autostop_off.png", QSize(24, 24));
    m_cmbRecordMode = new QZVComboBox(this);
    m_cmbRecordMode->setObjectName("m_cmbRecordMode");
    setBackgrounColor(QColor(24, 24, 24));
    setStretchPolicy(NoStretch);
    installEventFilter(this);

    InitCtrls();
    InitScreenshotParts(); // screenshots and snapshots (QMainWgtScreenshot.cpp)
    InitFormatManager();
    changeFormatSetting();

    QProjectSetting& settings = zvRecorderSettings();
    // The screenshot edition only stores its mode. ChangeRecordMode(RecordMode_Screenshot) is an
    // action, not a state: it would call OnBtnScreenShot in the middle of construction.
    if (m_eProjectMode == ProjectMode_Screenshot) {
        settings.n_record_mode = RecordMode_Screenshot;
    } else {
        ChangeRecordMode(GetReocrdMode(m_eProjectMode));
        if (currentRecordMode() == RecordMode_Screen) {
            // Shown before the main window maps: shown after its first paint, it
            // raced the window manager's first map of the main window on a busy
            // machine and left that window unmapped.
            m_bShowAreaDlg = !m_bShowAreaDlg;
            showSelectAreaDlg(m_bShowAreaDlg);
        }
    }
    InitShortcut();
    InitRecordTray();
    settings.n_project_mode = m_eProjectMode;
    // A task recording cleared the user's auto-stop switch for its run; a quit
    // in the middle gives it back before the settings are written.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QMainWgt::restoreTaskBackupAtQuit);
}

// Works in stages: the task thread is joined, the audio, recorder and camera objects are told to
// stop, events are pumped until the counted workers have reported their end or the limit has
// passed, and only then are those objects deleted. Windows made without a parent must be deleted
// here, as no parent does it for them.
QMainWgt::~QMainWgt()
{
    // Makes the deferred start from InitVolumeObj do nothing. The event loop run below could
    // otherwise deliver it and open the meters' streams again.
    m_bTearingDown = true;
    // A std::thread that is still joinable when destroyed ends the program, and join() on one that
    // is not joinable throws, hence both the test and the join.
    if (m_taskDaemonThread.joinable())
        m_taskDaemonThread.join();
    // SubRunningThreadCnt closes this dialog when the last counted worker reports. It stays
    // hidden; its pointer is null in normal running, so that slot then only counts.
    m_pThreadWaitDlg = new QZVDialog(this);
    m_pThreadWaitDlg->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pThreadWaitDlg->setAttribute(Qt::WA_TranslucentBackground);
    m_pThreadWaitDlg->setFixedSize(80, 80);
    m_pThreadWaitDlg->hide();

    delete m_pVideoFormatMgr;
    m_pVideoFormatMgr = nullptr;
    delete m_pAudioFormatMgr;
    m_pAudioFormatMgr = nullptr;
    delete m_pSelectRecordAreaWgt;
    m_pSelectRecordAreaWgt = nullptr;
    // In audio-only operation the host message had switched the microphone on. The user's own
    // choice is put back while the input panel still exists to take it.
    if (m_bOnlyAudio && m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->setStartMicAble(m_bMicAudioBackup);
    delete m_pSelectRecordInputWgt; // gives the default output back
    m_pSelectRecordInputWgt = nullptr;

    // The stop requests have to come before the wait loop: the count can only fall once the
    // workers have been told to end.
    if (m_pSystemAudioObj)
        m_pSystemAudioObj->setStop();
    if (m_pMicAudioObj)
        m_pMicAudioObj->setStop();
    if (m_pRecordObj) {
        m_pRecordObj->stopRecorder();
        if (QRecordCameraObject* camera = m_pRecordObj->GetCameraRecordObj())
            camera->StopCamera();
    }
    // Wait for the counted threads to report their end, but not for ever: a
    // thread that never ends must not keep the settings from being written.
    // The loop is run by hand: after the application's loop ended a nested
    // modal loop would return at once, before any thread reported its end.
    QElapsedTimer waited;
    waited.start();
    while (m_nRunningThreadCnt > 0 && waited.elapsed() < g_mainThreadWaitLimitMs) {
        // m_nRunningThreadCnt changes in slots of this widget, and reports from other threads
        // reach those slots as queued events. Sleeping alone would never lower the count, so each
        // turn handles events for up to 50 ms and then rests for 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    if (m_nRunningThreadCnt > 0)
        KXLog("[UI] Warning: %d worker thread(s) still running at exit", m_nRunningThreadCnt);
    // Cleared together with the deletion because SubRunningThreadCnt tests the pointer, and a
    // report that arrives during the deletions below would still reach that slot.
    delete m_pThreadWaitDlg;
    m_pThreadWaitDlg = nullptr;

    delete m_pSystemAudioObj;
    delete m_pMicAudioObj;
    delete m_pTransparentWgt;
    delete m_pRecordCrop;
    delete m_pRecordObj;
    m_pRecordObj = nullptr;
    delete m_pCameraDeviceWgt;
    delete m_pCameraPreviewWgt;
    for (QImage*& icon : m_pIcons) {
        delete icon;
        icon = nullptr;
    }
    delete m_pVideoModePreviewWgt;
    delete m_pAreaMagnifier;
    ReleaseScreenshotParts(); // screenshots and snapshots (QMainWgtScreenshot.cpp)
    delete m_pCameraOpeningDlg;
    delete m_pFloatingCameraViewWgt;
    delete m_pCameraToolbarWgt;
    delete m_pGameWaitTimer;
    delete m_pGameWaitMsgBox;
    delete m_acceptDlg;
    delete m_pStatusbarObject;
    m_pStatusbarObject = nullptr;
    delete m_pRecordingAutoStopWgt;
    m_pRecordingAutoStopWgt = nullptr;
    // The tool box uses the surface's controller; the surface goes before the
    // windows, which only borrow it.
    delete m_pScreenToolBoxDlg;
    m_pScreenToolBoxDlg = nullptr;
    delete m_pDrawScreenWgt;
    m_pDrawScreenWgt = nullptr;
    delete m_pDrawScreenDlg;
    m_pDrawScreenDlg = nullptr;
    delete m_pDrawScreenViewDlg;
    m_pDrawScreenViewDlg = nullptr;
    m_pCurDrawScreenDlg = nullptr;
    // The shortcut manager was handed the delegate in InitShortcut, so it goes first and the
    // delegate after it.
    QSRGlobalShortCut::ReleaseSTObject();
    delete m_pShortCutDelegate;
    m_pShortCutDelegate = nullptr;
    QConverterSetting::releaseSetting();
    GlobalSettings::DeleteGlobalSettings();
}

// Gives the mode an edition starts in. Editions without a case of their own, the full one among
// them, start with screen recording; a new edition needs a case only if it should start elsewhere.
Record_Mode QMainWgt::GetReocrdMode(RecorderProjectMode mode)
{
    switch (mode) {
    case ProjectMode_Audio:
        return RecordMode_AudioOnly;
    case ProjectMode_Webcam:
        return RecordMode_Camera;
    case ProjectMode_Window:
        return RecordMode_Window;
    case ProjectMode_Game:
        return RecordMode_Game;
    case ProjectMode_Screenshot:
        return RecordMode_Screenshot;
    default:
        return RecordMode_Screen;
    }
}

// The mode lives in the settings record, not in a member. ChangeRecordMode does not store
// RecordMode_Screenshot, so after a screenshot request this still names the recording mode used
// before it.
Record_Mode QMainWgt::currentRecordMode() const
{
    return zvRecorderSettings().n_record_mode;
}

// Text drawn by the magnifier during an area pick: a selection 640 wide and 480 high gives
// "(640x480)". A null pointer gives an empty text.
QString QMainWgt::SelectingRectTextCallback(const QRect* rc)
{
    if (!rc)
        return QString();
    return QString("(%1x%2)").arg(rc->width()).arg(rc->height());
}

// Adapter with the void pointer signature that setDrawTextCallback takes. The data registered in
// InitCtrls is &m_rcSelecting, so the text follows whatever OnSetSelectingRect stored last.
static QString zvSelectingRectText(void* data)
{
    return QMainWgt::SelectingRectTextCallback(static_cast<const QRect*>(data));
}

// Creates the child panels and helper windows and connects them. Each step may use what the steps
// before it made, so moving one needs a look at what it touches; retranslateUi stands last because
// it sets texts on objects created throughout the method.
void QMainWgt::InitCtrls()
{
    QGASender* ga = QGASender::GASenderObject();
    const RecordSetting& rec = zvRecorderSettings().q_record;
    connect(m_btnRecorder, &QAbstractButton::clicked, this, &QMainWgt::OnBtnRecord);
    // Direct connections run in the order they were made, so the click is reported before
    // OnHistoryDlg runs.
    connect(m_btnHistory, &QAbstractButton::clicked, ga, &QGASender::OnHistoryClick);
    connect(m_btnHistory, &QAbstractButton::clicked, this, &QMainWgt::OnHistoryDlg);  // History window (QMainWgtHistory.cpp)
    connect(m_btnSetting, &QAbstractButton::clicked, ga, &QGASender::OnPreferencesClick);
    // OnBtnSetting has a second form that takes a page name; qOverload<> picks the one without
    // arguments, which fits clicked.
    connect(m_btnSetting, &QAbstractButton::clicked, this, qOverload<>(&QMainWgt::OnBtnSetting));
    if (m_bOnlyAudio) {
        m_btnWatermark->hide();
        m_btnAutoStop->hide();
    }
    m_btnSchedule->hide();
    connect(m_btnAutoStop, &QAbstractButton::clicked, ga, &QGASender::OnAutostopClick);
    connect(m_btnAutoStop, &QAbstractButton::clicked, this, &QMainWgt::OnBtnAutoStop);
    // Connected before the usage report, so the report follows only when OnBtnWatermark has
    // returned, that is, after its modal dialog has closed.
    connect(m_btnWatermark, &QAbstractButton::clicked, this, &QMainWgt::OnBtnWatermark);
    connect(m_btnWatermark, &QAbstractButton::clicked, ga, &QGASender::OnWatermarkClick);
    CheckWatermarkBtnState();
    CheckAutoStopBtnState();
    m_btnTask = makeFormButton(this, "m_btnTask", "/image/btn_task.png", QSize(24, 24));
    connect(m_btnTask, &QAbstractButton::clicked, ga, &QGASender::OnTaskscheduler);
    // Has to stand before InitRecordObj, which connects the recorder's saving signal to
    // m_pTaskCtrl only if that pointer is set by then.
    InitTaskObjects(); // [tasks] task objects, scheduler registration, task button (QMainWgtTasks.cpp)
    if (m_eProjectMode != ProjectMode_Full)
        m_btnWatermark->hide();

    InitModeCombo();

    m_pSelectRecordAreaWgt = new SelectRecordAreaWgt(this);
    m_pSelectRecordAreaWgt->setObjectName("m_pSelectRecordAreaWgt");
    m_pSelectRecordAreaWgt->showAreaRecordDlg(m_bShowAreaDlg);
    connect(m_pSelectRecordAreaWgt, &SelectRecordAreaWgt::emitAreaChange, this, &QMainWgt::AreaRectChange);
    connect(m_pSelectRecordAreaWgt, &SelectRecordAreaWgt::emitKeepScaleChange, this, &QMainWgt::KeepScaleChange);
    connect(m_pSelectRecordAreaWgt, &SelectRecordAreaWgt::emitShowPointAreaDlg, this, &QMainWgt::ShowPointAreaDlg);
    connect(m_pSelectRecordAreaWgt, &SelectRecordAreaWgt::emitScreenGeometry, this, &QMainWgt::OnScreenChanged);

    // The window and game panels lie over the area panel in their modes; the
    // picker is one hidden popup shared by both.
    m_pWndSelectWgt = new QWndSelectWgt(this);
    m_pWndSelectWgt->hide();
    // The list is read this early because SetHasGame below takes its answer from IsEmpty().
    m_pWndSelectWgt->OnRefresh();
    m_pSelectWindowWgt = new QSelectWindowWgt(this);
    m_pSelectWindowWgt->setObjectName("m_pSelectWindowWgt");
    m_pSelectWindowWgt->hide();
    m_pSelectGameWgt = new QSelectGameWgt(this);
    m_pSelectGameWgt->setObjectName("m_pSelectGameWgt");
    m_pSelectGameWgt->hide();
    m_pSelectGameWgt->SetHasGame(!m_pWndSelectWgt->IsEmpty());
    connect(m_pSelectWindowWgt, &QSelectWindowWgt::emitShowWindowList, this,
            [this](QPoint pt) { OnShowWindowList(pt, false); });
    connect(m_pSelectGameWgt, &QSelectGameWgt::emitShowGameList, this,
            [this](QPoint pt) { OnShowWindowList(pt, true); });
    // The hide signal does not say which panel opened the picker, so both are told to release
    // their button.
    connect(m_pWndSelectWgt, &QWndSelectWgt::emitHide, m_pSelectWindowWgt, &QSelectWindowWgt::OnSetBtnCheckedFalse);
    connect(m_pWndSelectWgt, &QWndSelectWgt::emitHide, m_pSelectGameWgt, &QSelectGameWgt::OnSetBtnCheckedFalse);
    connect(m_pWndSelectWgt, &QWndSelectWgt::emitSelectedWindow, this, &QMainWgt::OnSelectWindow);

    m_pSelectRecordInputWgt = new SelectRecordInputWgt(this);
    m_pSelectRecordInputWgt->setObjectName("m_pSelectRecordInputWgt");
    connect(m_pSelectRecordInputWgt, &SelectRecordInputWgt::emitVolumeDeviceStateChanged, this,
            &QMainWgt::OnVolumeDeviceStateChanged);
    // The meters' streams run only while the panel can be seen.
    connect(m_pSelectRecordInputWgt, &SelectRecordInputWgt::emitLevelsWanted, this, [this](bool wanted) {
        // During a recording the meters stay closed even if the panel asks for levels: StartRecord
        // has stopped them, and FinishRecordPreview opens them again.
        if (!wanted)
            stopVolumeListen();
        else if (!IsRecording())
            startVolumeListen();
    });
    // Kept so that the end of audio-only operation, or the destructor during it, can give the
    // user's own microphone choice back.
    m_bMicAudioBackup = rec.bMicAudio;
    QDir().mkpath(QZVProjectPath::getDocumentPath() + "/Screenshots/");

    // A window of its own, without a parent, like the shade and the area frame below; the
    // destructor has to delete all three.
    m_pAreaMagnifier = new QZVColorPickerTool(nullptr);
    m_pAreaMagnifier->setAutoCursorTrack(false);
    // Its mouse and key events reach eventFilter, which passes them to m_pRecordCrop, where the
    // pick is run.
    m_pAreaMagnifier->installEventFilter(this);
    // The magnifier keeps the address of m_rcSelecting, so that member must outlive it. It does,
    // since the destructor's body deletes the magnifier before any member goes.
    m_pAreaMagnifier->setDrawTextCallback(zvSelectingRectText, &m_rcSelecting);
    m_pAreaMagnifier->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    QInitCtrlStyle::InitColorPickerTool(m_pAreaMagnifier);
    {
        const QPixmap cursor(mainRes("/image/Cursors/draw.png"));
        // The hot spot is the middle of the picture. A picture that failed to load leaves the
        // normal cursor in place.
        if (!cursor.isNull())
            m_pAreaMagnifier->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    }

    m_pTransparentWgt = new QTransparentWidget(nullptr);
    m_pRecordCrop = new QRecordCropDlg(nullptr);
    m_pRecordCrop->setArrowImage(mainRes("/image/bg_arrow.png"));
    m_pRecordCrop->setRecordRect(rec.posRec, rec.szRec);
    m_pRecordCrop->setKeepScale(rec.bKeepScale);
    m_pRecordCrop->setFrameColor(QColor(253, 94, 105));
    m_pRecordCrop->SetCursorImage(mainRes("/image/Cursors/draw.png"));
    connect(m_pRecordCrop, &KXRecordCrop::emitRecordRect, this, &QMainWgt::recordDlgToArea);
    connect(m_pRecordCrop, &KXRecordCrop::emitSelectAreaRect, this, &QMainWgt::SelectAreaRect);
    connect(m_pRecordCrop, &KXRecordCrop::emitSelectAreaCancelled, this, &QMainWgt::SelectAreaCancelled);
    connect(m_pRecordCrop, &KXRecordCrop::emitSelectingAreaRect, this, &QMainWgt::OnSetSelectingRect);

    m_pGameWaitMsgBox = new QZVMessageBox(this);
    m_pGameWaitMsgBox->setMessage(
        tr("Please manually open the game window to your desktop,\nand it will start recording automatically. "
           "Click \"Cancel\" will\nquit the recording."));
    m_pGameWaitMsgBox->setTitle(tr("Zenvora Screen Recorder"));
    m_pGameWaitMsgBox->hide();

    // These three depend on each other in this order: InitRecordObj connects to both audio objects
    // without a null test, and InitRecordingToolbar takes the sound wave data from the recorder
    // object.
    InitVolumeObj();
    InitRecordObj();
    InitRecordingToolbar();

    m_btnScreenShot = makeFormButton(this, "m_btnScreenShot", "/image/btn_screenshot.png", QSize(40, 40));
    m_btnClose = makeFormButton(this, "m_btnClose", "/image/btn_close_shot.png", QSize(40, 40));
    connect(m_btnScreenShot, &QAbstractButton::clicked, this, &QMainWgt::OnBtnScreenShot);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QMainWgt::emitClose);
    if (m_eProjectMode != ProjectMode_Screenshot) {
        m_btnScreenShot->hide();
        m_btnClose->hide();
    }
    // What an edition never shows is hidden here. For the screenshot edition this cannot be left
    // to ChangeRecordMode, because the constructor does not call it there.
    switch (m_eProjectMode) {
    case ProjectMode_Screenshot:
        m_pSelectRecordAreaWgt->hide();
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->hide();
        if (m_pCameraPreviewWgt)
            m_pCameraPreviewWgt->hide();
        m_pSelectRecordInputWgt->hide();
        m_btnHistory->hide();
        m_btnAutoStop->hide();
        m_btnWatermark->hide();
        break;
    case ProjectMode_Window:
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->hide();
        break;
    case ProjectMode_Audio:
        m_pSelectRecordAreaWgt->hide();
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->hide();
        break;
    default:
        break;
    }
    InitLiveDrawing();
    retranslateUi();
}

// Loads the icons into m_pIcons, indexed by mode, and fills the list from kModeEntries. The index
// signal is connected only after the filling: the first item added becomes the current one, and
// that must not switch the mode.
void QMainWgt::InitModeCombo()
{
    QInitCtrlStyle::InitZVComboxMain(m_cmbRecordMode, 168, 28);
    m_cmbRecordMode->setItemHeight(28);
    for (const ModeEntry& e : kModeEntries) {
        QImage* icon = new QImage(mainRes(e.icon));
        // Owned by this widget and deleted in its destructor. The combo gets the bare pointer, and
        // retranslateUi hands the same one over again.
        m_pIcons[e.mode] = icon;
    }
    const QImage* first = m_pIcons[RecordMode_Screen];
    // The icon cell is half the picture's width and height, taken from the screen icon for all
    // rows: a picture of 32 by 28 gives a cell of 16 by 14 at (8, 7). Without that picture the
    // combo keeps its own cell.
    if (first && !first->isNull())
        m_cmbRecordMode->setItemIconRect(QRect(8, 7, first->width() / 2, first->height() / 2));
    m_cmbRecordMode->setItemTextMargins(30, 0, 0, 0);
    m_cmbRecordMode->clear();
    for (const ModeEntry& e : kModeEntries)
        m_cmbRecordMode->addItem(m_pIcons[e.mode], tr(e.text), int(e.mode));
    connect(m_cmbRecordMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QMainWgt::OnRecordModeChanged);
    // Other editions keep the combo and only hide it, so code may use it without a null test, as
    // StartRecordTask does when it looks for the row of a mode.
    if (m_eProjectMode != ProjectMode_Full)
        m_cmbRecordMode->hide();
}

// Puts tooltips, combo items and panel texts into the current language. Signals are blocked for
// the refill, since clear() and the first addItem change the current index and OnRecordModeChanged
// would switch the mode halfway through.
void QMainWgt::retranslateUi()
{
    const int index = m_cmbRecordMode->currentIndex();
    const bool blocked = m_cmbRecordMode->blockSignals(true);
    m_cmbRecordMode->clear();
    for (const ModeEntry& e : kModeEntries)
        m_cmbRecordMode->addItem(m_pIcons[e.mode], tr(e.text), int(e.mode));
    // With nothing selected before, the index is -1 and is not restored; the row chosen by the
    // refill stays.
    if (index >= 0 && index < m_cmbRecordMode->count())
        m_cmbRecordMode->setCurrentIndex(index);
    // The earlier blocking state comes back, not plain false, so a caller that had blocked the
    // combo itself finds it still blocked.
    m_cmbRecordMode->blockSignals(blocked);

    m_btnWatermark->setToolTip(tr("Watermark"));
    m_btnAutoStop->setToolTip(tr("Autostop"));
    m_btnRecorder->setToolTip(tr("Start recording"));
    m_btnHistory->setToolTip(tr("History"));
    m_btnTask->setToolTip(tr("Task"));
    if (m_eProjectMode == ProjectMode_Screenshot) {
        m_btnScreenShot->setToolTip(screenshotToolTip());
        m_btnSetting->setToolTip(tr("Settings"));
        m_btnClose->setToolTip(tr("Close"));
    } else {
        m_btnSetting->setToolTip(tr("Preferences"));
    }
    if (m_pCameraPreviewWgt)
        m_pCameraPreviewWgt->retranslateUi();
    if (m_pCameraDeviceWgt)
        m_pCameraDeviceWgt->retranslateUi();
    if (m_pCameraToolbarWgt)
        m_pCameraToolbarWgt->retranslateUi();
    if (m_pSelectRecordAreaWgt)
        m_pSelectRecordAreaWgt->retranslateUi();
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->retranslateUi();
    if (m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->retranslateUi();
    if (m_pCameraOpeningDlg)
        m_pCameraOpeningDlg->retranslateUi();
}

// ---- recorder objects -------------------------------------------------------

void QMainWgt::InitVolumeObj()
{
    // Source 1 is the system sound, source 2 below the microphone. Each object is made once and
    // reports the start and end of its threads to the counter that the destructor waits on.
    if (!m_pSystemAudioObj) {
        m_pSystemAudioObj = new QRecordAudioObject(1, this);
        if (m_pSelectRecordInputWgt)
            connect(m_pSystemAudioObj, &QRecordAudioObject::emitVolume, m_pSelectRecordInputWgt,
                    &SelectRecordInputWgt::systemAudioVolume);
        connect(m_pSystemAudioObj, &QRecordAudioObject::sigAudioRecordObjectStart, this, &QMainWgt::AddRunningThreadCnt);
        connect(m_pSystemAudioObj, &QRecordAudioObject::sigAudioRecordObjectFinished, this,
                &QMainWgt::SubRunningThreadCnt);
    }
    if (!m_pMicAudioObj) {
        m_pMicAudioObj = new QRecordAudioObject(2, this);
        if (m_pSelectRecordInputWgt) {
            connect(m_pMicAudioObj, &QRecordAudioObject::emitVolume, m_pSelectRecordInputWgt,
                    &SelectRecordInputWgt::MicrophoneAudioVolume);
            // A change of microphone makes the microphone object start anew; the system sound has
            // no such connection and runs on.
            connect(m_pSelectRecordInputWgt, &SelectRecordInputWgt::emitMicDeviceChange, m_pMicAudioObj,
                    &QRecordAudioObject::resetRecorder);
        }
        connect(m_pMicAudioObj, &QRecordAudioObject::sigAudioRecordObjectStart, this, &QMainWgt::AddRunningThreadCnt);
        connect(m_pMicAudioObj, &QRecordAudioObject::sigAudioRecordObjectFinished, this, &QMainWgt::SubRunningThreadCnt);
    }
    m_pSystemAudioObj->setListend(true);
    m_pMicAudioObj->setListend(true);
    m_pSystemAudioObj->setLevelsOnly(true);
    m_pMicAudioObj->setLevelsOnly(true);
    // The meters' sound streams open once the window has drawn: its first
    // picture shows the meters empty either way.
    zvAfterFirstPaint(window(), this, [this] {
        // Time has passed when this runs. The widget may be closing, the input panel may already
        // have asked for the meters on or off, or a recording may have begun; in each case the
        // late start must not undo what happened meanwhile.
        if (!m_bTearingDown && !m_bVolumeListenSet && !IsRecording())
            startVolumeListen();
    });
}

// Brings each meter's stream in line with the source switches, opening or closing it. It may be
// called again while the meters run, which is how OnVolumeDeviceStateChanged applies a changed
// switch. The panel's timer starts even if both sources are off.
void QMainWgt::startVolumeListen()
{
    // Set by starting and by stopping alike: it says that somebody has decided, so a decision made
    // before the first paint wins over the deferred start in InitVolumeObj.
    m_bVolumeListenSet = true;
    m_bVolumeListening = true;
    // A source that is off shows no level, so its stream stays closed: the
    // server would wake this process for every block of it.
    const RecordSetting& rec = zvRecorderSettings().q_record;
    if (m_pSystemAudioObj) {
        if (rec.bSystemAudio)
            m_pSystemAudioObj->setStart();
        else
            m_pSystemAudioObj->setStop();
    }
    if (m_pMicAudioObj) {
        // Both flags must hold. With bMicAudio on but bMicAudioUsable off the stream is stopped,
        // not started.
        if (rec.bMicAudioUsable && rec.bMicAudio)
            m_pMicAudioObj->setStart();
        else
            m_pMicAudioObj->setStop();
    }
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->startValumeTimer(true);
}

// Closes both streams whatever the switches say. With m_bVolumeListening cleared, a later change
// of a switch does not open them again through OnVolumeDeviceStateChanged.
void QMainWgt::stopVolumeListen()
{
    m_bVolumeListenSet = true;
    m_bVolumeListening = false;
    if (m_pSystemAudioObj)
        m_pSystemAudioObj->setStop();
    if (m_pMicAudioObj)
        m_pMicAudioObj->setStop();
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->startValumeTimer(false);
}

// Creates the recorder, the camera panels and the floating camera windows, and connects frames,
// settings and results between them. The camera object belongs to the recorder and may be null, so
// each group of its connections is guarded. The search for cameras stands at the end, when the
// listeners for device changes are in place.
void QMainWgt::InitRecordObj()
{
    m_pRecordObj = new QRecordObject(this);
    m_pRecordObj->SetAudioWaveDataChannels(2);
    connect(m_pRecordObj, &QRecordObject::emitRecordTime, this, &QMainWgt::RecordTimeOperate);
    connect(m_pRecordObj, &QRecordObject::emitAudioRecordFail, this, &QMainWgt::AudioRecordFail);
    connect(m_pRecordObj, &QRecordObject::sigRecordStopAndSaveFileInfo, this, &QMainWgt::OnSaveRecordFileInfo);
    connect(m_pRecordObj, &QRecordObject::emitWindowRectChanged, this, &QMainWgt::OnRecordingWindowRectChanged);
    connect(m_pRecordObj, &QRecordObject::emitAccidentStop, this, &QMainWgt::WndRecordStopAccidently);
    // Queued because OnRecordFailed stops the recorder: that has to run from the event loop and
    // not inside the recorder's own emit.
    connect(m_pRecordObj, &QRecordObject::emitRecordFailed, this, &QMainWgt::OnRecordFailed, Qt::QueuedConnection);
    connect(m_pRecordObj, &QRecordObject::emitLowDiskSpace, this, &QMainWgt::OnLowDiskSpace);
    connect(m_pRecordObj, &QRecordObject::emitSoundServerLost, this, &QMainWgt::OnSoundServerLost);
    connect(m_pRecordObj, &QRecordObject::emitSoundServerBack, this, &QMainWgt::OnSoundServerBack);
    connect(m_pRecordObj, &QRecordObject::sigSaving, this, &QMainWgt::OnRecordSaving);
    // A scheduled start that falls due while a stop saves its file starts after it.
    if (m_pTaskCtrl)
        connect(m_pRecordObj, &QRecordObject::sigSaving, m_pTaskCtrl, &QRecordTaskCtrl::holdStarts);
    connect(m_pRecordObj, &QRecordObject::emitSnapshot, this, &QMainWgt::OnAddSnapshotToXML);
    m_pRecordObj->SetRecordMode(currentRecordMode());

    QRecordCameraObject* camera = m_pRecordObj->GetCameraRecordObj();
    // Both signals are overloaded, and these two lines fix the QImage form for the connections
    // below. Listen frames go to all the previews; capture frames go to the floating view alone,
    // which therefore receives both kinds.
    const auto listenFrame = qOverload<QImage>(&QRecordCameraObject::emitListenFrame);
    const auto captureFrame = qOverload<QImage>(&QRecordCameraObject::emitCaptureFrame);
    if (camera) {
        connect(camera, &QRecordCameraObject::sigThreadStart, this, &QMainWgt::AddRunningThreadCnt);
        connect(camera, &QRecordCameraObject::sigThreadStop, this, &QMainWgt::SubRunningThreadCnt);
    }

    m_pCameraPreviewWgt = new QCameraPreviewWgt(this);
    m_pCameraPreviewWgt->setObjectName("m_pCameraPreviewWgt");
    m_pCameraPreviewWgt->setShowBackground(true);
    connect(m_pCameraPreviewWgt, &QCameraPreviewWgt::emitCameraSettingDlg, this, &QMainWgt::OnCameraSettingDlg);
    // The pane mirrors its own picture; OnMirroredChanged stays for callers that report it.
    connect(m_pCameraPreviewWgt, &QCameraPreviewWgt::emitSnapshot, this, &QMainWgt::OnBtnSnapshot);

    m_pCameraDeviceWgt = new QCameraDeviceWgt(this);
    m_pCameraDeviceWgt->setObjectName("m_pCameraDeviceWgt");
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitCameraDevicesChanged, this, &QMainWgt::OnCameraExisted);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraPreviewWgt,
            &QCameraPreviewWgt::OnCameraDeviceChanged);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitVideoCameraOn, this, &QMainWgt::OnVideoCameraOn);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitCameraAlignChanged, this,
            &QMainWgt::OnRefreshVideoCameraPreviewPos);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitSetCamera, this, &QMainWgt::OnCurCameraChanged);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitSettingsChanged, this, &QMainWgt::OnCameraSettingsChanged);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitOpenCameraSetting, this, &QMainWgt::OnOpenCameraSetting);

    if (camera) {
        connect(camera, listenFrame, m_pCameraPreviewWgt, &QCameraPreviewWgt::OnUpdateFrame);
        connect(camera, &QRecordCameraObject::emitCurrentSettings, m_pCameraDeviceWgt,
                &QCameraDeviceWgt::OnRecieveCameraSettings);
        connect(camera, &QRecordCameraObject::emitSupportedSettings, m_pCameraDeviceWgt,
                &QCameraDeviceWgt::OnRecieveSupportedSettings);
        connect(camera, &QRecordCameraObject::emitCameraStartResult, this, &QMainWgt::OnCameraStartResult);
        connect(camera, &QRecordCameraObject::emitCameraSettingsChangedResult, this,
                &QMainWgt::OnCameraSettingsChangedResult);
        connect(camera, &QRecordCameraObject::emitCameraSnapshot, this, &QMainWgt::OnAddSnapshotToXML);
    }

    // The camera picture that lies over the recorded area. It is a separate see-through window
    // without a parent, so it is placed in screen coordinates and not inside this panel.
    m_pVideoModePreviewWgt = new QVideoModePreviewWgt(nullptr);
    m_pVideoModePreviewWgt->setAttribute(Qt::WA_TranslucentBackground);
    QPalette transparent = m_pVideoModePreviewWgt->palette();
    transparent.setColor(QPalette::Window, QColor(0, 0, 0, 0));
    m_pVideoModePreviewWgt->setPalette(transparent);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitSetVideoPreviewHidden, this,
            &QMainWgt::OnVideoCameraPreviewHidden);
    connect(m_pVideoModePreviewWgt, &QVideoModePreviewWgt::emitHideCameraPreview, m_pCameraDeviceWgt,
            &QCameraDeviceWgt::OnShowVideoCameraPreviewBtn);
    if (camera)
        connect(camera, listenFrame, m_pVideoModePreviewWgt, qOverload<QImage>(&QVideoModePreviewWgt::OnUpdateFrame));
    connect(m_pVideoModePreviewWgt, &QVideoModePreviewWgt::emitMovePos, m_pCameraDeviceWgt,
            &QCameraDeviceWgt::OnCancelCameraAlignment);

    m_pCameraOpeningDlg = new QCameraOpeningDlg(nullptr);
    m_pCameraOpeningDlg->resize(152, 36);
    m_pCameraOpeningDlg->hide();
    // One-shot guard for the loading notice: showCameraWaitPopup starts it and hideCameraWaitPopup
    // stops it. When it runs out only the notice closes; the request to the camera is left as it
    // is.
    m_pCameraWaitLimit = new QTimer(this);
    m_pCameraWaitLimit->setSingleShot(true);
    connect(m_pCameraWaitLimit, &QTimer::timeout, this, [this] {
        if (m_pCameraOpeningDlg && m_pCameraOpeningDlg->isVisible()) {
            KXLog("[UI] Warning: the camera did not answer; the loading notice is closed");
            m_pCameraOpeningDlg->hide();
        }
    });

    // The recording auto-stop popup comes with its own Part.
    m_pCameraToolbarWgt = new QCameraToolbarWgt(nullptr);
    m_pFloatingCameraViewWgt = new QFloatingCameraViewWgt(nullptr);
    m_pCameraToolbarWgt->setBackgroundImage(mainRes("/image/record_tool_dlg/backgroud_recording.png"), true);
    connect(m_pCameraToolbarWgt, &QCameraToolbarWgt::emitRefreshCameraView, m_pFloatingCameraViewWgt,
            &QFloatingCameraViewWgt::OnUpdateCameraView);
    connect(m_pCameraToolbarWgt, &QCameraToolbarWgt::emitSnapshot, this, &QMainWgt::OnBtnSnapshot);
    connect(m_pSystemAudioObj, &QRecordAudioObject::emitVolume, m_pCameraToolbarWgt, &QCameraToolbarWgt::OnSystemVolume);
    connect(m_pMicAudioObj, &QRecordAudioObject::emitVolume, m_pCameraToolbarWgt, &QCameraToolbarWgt::OnMicVolume);
    if (camera) {
        connect(camera, listenFrame, m_pFloatingCameraViewWgt, qOverload<QImage>(&QFloatingCameraViewWgt::OnUpdateFrame));
        connect(camera, captureFrame, m_pFloatingCameraViewWgt, qOverload<QImage>(&QFloatingCameraViewWgt::OnUpdateFrame));
    }
    connect(m_pCameraToolbarWgt, &QCameraToolbarWgt::emitExitCameraLargeView, this, &QMainWgt::OnExitCameraLargeView);
    connect(m_pCameraToolbarWgt, &QCameraToolbarWgt::emitCameraStartRecord, this, &QMainWgt::OnCameraBarStartRecord);
    connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraToolbarWgt,
            &QCameraToolbarWgt::OnCameraDeviceChanged);
    connect(m_pCameraToolbarWgt, &QCameraToolbarWgt::emitWindowActivate, this,
            &QMainWgt::OnCameraToolbarOrViewActivated);
    connect(m_pFloatingCameraViewWgt, &QFloatingCameraViewWgt::emitCameraLargeViewActivated, this,
            &QMainWgt::OnCameraToolbarOrViewActivated);

    bool cameraOn = false;
    // The audio, window and screenshot editions neither search for cameras nor watch for them, and
    // the preview is told that there is none. In the other editions InitCameras gives the answer.
    if (m_eProjectMode == ProjectMode_Audio || m_eProjectMode == ProjectMode_Window
        || m_eProjectMode == ProjectMode_Screenshot) {
        m_bCameraDeviceWatch = false;
        QZVCameraManager::SetIsCheckWhenGetCamera(false);
    } else {
        QZVCameraManager::SetIsCheckWhenGetCamera(true);
        cameraOn = m_pCameraDeviceWgt->InitCameras();
    }
    m_pCameraPreviewWgt->OnCameraDeviceChanged(cameraOn);
    m_pCameraDeviceWgt->SetCameraDeviceWatch(m_bCameraDeviceWatch);
}

// Counts thread starts of the audio and camera objects. Each start needs its matching end report,
// or the destructor waits until its limit has passed.
void QMainWgt::AddRunningThreadCnt()
{
    ++m_nRunningThreadCnt;
}

// Looks at the value before the decrement: 1 means that the last worker has just ended, and
// anything lower is treated the same way. The wait dialog exists only during destruction, so at
// other times this only counts.
void QMainWgt::SubRunningThreadCnt()
{
    const int before = m_nRunningThreadCnt--;
    if (before <= 1 && m_pThreadWaitDlg)
        m_pThreadWaitDlg->close();
}

// In audio mode the record button is also set here: with neither source on there would be nothing
// to record. Other modes leave the button to their own rules. ChangeRecordMode calls this as well
// when it enters audio mode.
void QMainWgt::OnVolumeDeviceStateChanged()
{
    // A source switched on or off opens or closes its meter's stream.
    if (m_bVolumeListening && !IsRecording())
        startVolumeListen();
    if (currentRecordMode() != RecordMode_AudioOnly)
        return;
    const RecordSetting& rec = zvRecorderSettings().q_record;
    m_btnRecorder->setEnabled(rec.bSystemAudio || rec.bMicAudio);
}

// ---- formats ----------------------------------------------------------------

void QMainWgt::InitFormatManager()
{
    // Stands first because FormatMgrToCvtSetting, at the end, writes into the m_videoSetting and
    // m_audioSetting of this class.
    QConverterSetting::InitSetting();
    QProjectSetting& settings = zvRecorderSettings();
    const QString templ = QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml";
    const QString data = QZVProjectPath::getAppDataPath();
    QDir().mkpath(data + "/format");
    // A manager is made only for the kinds of media the edition offers. The pointer left null
    // otherwise is what FormatMgrToCvtSetting tests and what keeps the matching page out of the
    // Preferences.
    if (m_eProjectMode != ProjectMode_Audio && m_eProjectMode != ProjectMode_Screenshot) {
        m_pVideoFormatMgr = new QZVFormatManager(
            this, QZVFormatManager::FormatFilters(0x18), templ, data + "/format/FormatCostom.xml",
            data + "/format/FormatRecent.xml", data + "/format/FormatCurrent.xml");
        // With no current format after loading, MP4 in the source's size is chosen. This must come
        // before the settings record takes its pointer to the current format below.
        if (!m_pVideoFormatMgr->currentFormat())
            m_pVideoFormatMgr->setInitCurrentFormat("Video", "MP4", "Same as source");
        settings.q_vformat.pFormatChunk = m_pVideoFormatMgr->currentFormat();
    }
    if (m_eProjectMode == ProjectMode_Full || m_eProjectMode == ProjectMode_Audio) {
        m_pAudioFormatMgr = new QZVFormatManager(
            this, QZVFormatManager::FormatFilters(0x14), templ, data + "/format/AFormatCostom.xml",
            data + "/format/AFormatRecent.xml", data + "/format/AFormatCurrent.xml");
        if (!m_pAudioFormatMgr->currentFormat())
            m_pAudioFormatMgr->setInitCurrentFormat("Audio", "MP3", "Same as source");
        settings.q_aformat.pFormatChunk = m_pAudioFormatMgr->currentFormat();
    }
    FormatMgrToCvtSetting();
}

// Points the shared setting at the video or the audio values. CreateNewRecordOutpath takes the
// file suffix from it, so a change of m_bRecordVideo has to be followed by this call.
void QMainWgt::changeFormatSetting()
{
    QConverterSetting::m_attributeSetting =
        m_bRecordVideo ? QConverterSetting::m_videoSetting : QConverterSetting::m_audioSetting;
}

// Copies a chosen format into the converter's values and turns encoder names into codec ids.
// Negative numbers are raised to 0 before the cast, as -1 would become 4294967295 in a uint32_t.
// For audio the size, frame rate and video fields of out are left untouched.
void QMainWgt::FormatInfoToCvtSetting(const QDQFormatInfo& info, AttributeSetting* out, bool video, int presetMode)
{
    if (!out)
        return;
    QFormatAnalysisManager analysis;
    out->bOnlyAudio = info.bOnlyAudio;
    out->bLossless = info.bLossless;
    out->strFormat = analysis.getFileFormatForName(info.strFormat);
    out->strSuffix = info.strSuffix;
    if (video) {
        // A quality of 0 is stored as -1, unless flag 0x8 further down replaces it with the value
        // of a preset.
        out->nQuality = info.nQuality == 0 ? -1 : info.nQuality;
        out->strVideoEncoder = info.strVideoEncoder;
        out->nVideoCodecID = analysis.getCodecIDForEncodeKey(info.strVideoEncoder);
        // With flag 0x2 both sides are written as 0, whatever the format names: 1920 by 1080
        // together with that flag gives 0 and 0.
        const bool keepSourceSize = info.nAutoFlags & 0x2;
        out->nWidth = keepSourceSize ? 0 : uint32_t(qMax(0, info.nWidth));
        out->nHeight = keepSourceSize ? 0 : uint32_t(qMax(0, info.nHeight));
        out->nFrameRateNum = uint32_t(qMax(0, info.nFrameRateNum));
        out->nFrameRateDen = uint32_t(qMax(0, info.nFrameRateDen));
        out->nVideoBitrate = uint32_t(qMax(0, info.nVideoBitrate));
        // Preset 0 gives quality 80, preset 1 gives 70 and the rest 50. A format that names a
        // quality itself keeps it, as the test asks for 0.
        if ((info.nAutoFlags & 0x8) && info.nQuality == 0)
            out->nQuality = presetMode == 0 ? 80 : presetMode == 1 ? 70 : 50;
    } else {
        out->nQuality = info.nQuality;
    }
    out->strAudioEncoder = info.strAudioEncoder;
    out->nAudioCodecID = analysis.getCodecIDForEncodeKey(info.strAudioEncoder);
    out->nSampleRate = uint32_t(qMax(0, info.nSampleRate));
    out->nChannels = uint32_t(qMax(0, info.nChannels));
    out->nAudioBitrate = uint32_t(qMax(0, info.nAudioBitrate));
    out->nBitsPerSample = uint32_t(qMax(0, info.nBitsPerSample));
}

// Needed after every accepted change of format: the name of a new recording takes its suffix from
// the converter's values and not from the managers.
void QMainWgt::FormatMgrToCvtSetting()
{
    if (m_pVideoFormatMgr)
        FormatInfoToCvtSetting(m_pVideoFormatMgr->getFormatInfo(), QConverterSetting::m_videoSetting, true,
                               m_nVFormatPresetMode);
    if (m_pAudioFormatMgr)
        FormatInfoToCvtSetting(m_pAudioFormatMgr->getFormatInfo(), QConverterSetting::m_audioSetting, false,
                               m_nVFormatPresetMode);
}

// ---- record modes and layout ------------------------------------------------

void QMainWgt::OnRecordModeChanged(int index)
{
    // The combo reports -1 when no item is current, and there is then no item to read a mode from.
    if (index < 0)
        return;
    ChangeRecordMode(Record_Mode(m_cmbRecordMode->itemData(index, Qt::UserRole).toInt()));
}

// Makes the record rectangle that of the chosen window or game. The screen mode's own rectangle is
// saved only if none is saved yet, so going from window to game does not replace it with a
// window's bounds. ChangeRecordMode gives it back on the return to screen mode.
void QMainWgt::takeOverTargetRect(bool game)
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    if (m_rcScreenModeRect.isNull())
        m_rcScreenModeRect = QRect(rec.posRec, rec.szRec);
    const QRect target = game ? rec.wndGameTarget.m_rcBounds : rec.wndWindowTarget.m_rcBounds;
    if (!target.isNull()) {
        // Stored relative to the monitor: a window at (2020, 150) on a monitor that begins at
        // (1920, 0) gets posRec (100, 150).
        rec.posRec = target.topLeft() - m_rcScreen.topLeft();
        rec.szRec = target.size();
    }
}

// Stores the new mode, lays out the panels, sets the record button by what the mode needs, and
// passes format and mode on. RecordMode_Screenshot is a single action and is not stored, so
// currentRecordMode() keeps the mode that was in use.
void QMainWgt::ChangeRecordMode(Record_Mode mode)
{
    QProjectSetting& settings = zvRecorderSettings();
    RecordSetting& rec = settings.q_record;
    if (mode != RecordMode_Screenshot)
        settings.n_record_mode = mode;
    // The colour key is off in camera mode only, where the camera picture is the whole recording
    // and does not lie over another one.
    if (m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
        m_pRecordObj->GetCameraRecordObj()->setImageColorKey(mode != RecordMode_Camera);
    if (m_pGameWaitTimer && m_pGameWaitTimer->isActive()) {
        m_pGameWaitTimer->stop();
        m_bGameWaiting = false;
    }
    switch (mode) {
    case RecordMode_Screen:
        m_bRecordVideo = true;
        ChangeUIByRecordMode(RecordMode_Screen);
        m_btnRecorder->setEnabled(true);
        // A null rectangle means that no window or game had taken the place of the user's area, so
        // nothing has to be given back. Clearing it afterwards lets the next change away from
        // screen mode save a new one.
        if (!m_rcScreenModeRect.isNull()) {
            rec.posRec = m_rcScreenModeRect.topLeft();
            rec.szRec = m_rcScreenModeRect.size();
            if (m_pRecordCrop)
                m_pRecordCrop->setRecordRect(rec.posRec, rec.szRec);
            m_rcScreenModeRect = QRect();
        }
        break;
    case RecordMode_AudioOnly:
        // Must be set before changeFormatSetting at the end of the method, which chooses the audio
        // format by it.
        m_bRecordVideo = false;
        ChangeUIByRecordMode(RecordMode_AudioOnly);
        // Sets the record button by the source switches. The slot asks for the current mode, which
        // works here because the new mode was stored at the top.
        OnVolumeDeviceStateChanged();
        break;
    case RecordMode_Camera:
        m_bRecordVideo = true;
        ChangeUIByRecordMode(RecordMode_Camera);
        m_btnRecorder->setEnabled(m_pCameraDeviceWgt && m_pCameraDeviceWgt->HasCamera());
        break;
    case RecordMode_Game:
        // Shown before the panels change. The tip is modal, so the mode switch waits here until
        // the user has closed it.
        if (settings.q_general.bWarningGameRecording && m_eProjectMode == ProjectMode_Full)
            OnGameTipsDlgExec();
        m_bRecordVideo = true;
        ChangeUIByRecordMode(RecordMode_Game);
        // The window list's game filter comes with the window picker.
        m_btnRecorder->setEnabled(rec.wndGameTarget.m_nWindowId != 0);
        takeOverTargetRect(true);
        break;
    case RecordMode_Window:
        m_bRecordVideo = true;
        ChangeUIByRecordMode(RecordMode_Window);
        m_btnRecorder->setEnabled(rec.wndWindowTarget.m_nWindowId != 0);
        takeOverTargetRect(false);
        break;
    case RecordMode_Screenshot:
        if (m_pRecordCrop)
            m_pRecordCrop->hide();
        if (m_pTransparentWgt)
            m_pTransparentWgt->hide();
        if (m_pMainWindow)
            m_pMainWindow->hide();
        showSelectAreaDlg(false);
        QGASender::GASenderObject()->OnScreenShot();
        OnBtnScreenShot();
        break;
    }
    changeFormatSetting();
    if (m_pRecordObj)
        m_pRecordObj->SetRecordMode(mode);
}

// Decides which panels a mode shows and which of them can be used, within what the edition allows.
// The two are separate: in window mode of the full edition the camera panel stays visible but
// disabled, while the audio edition hides it.
void QMainWgt::ChangeUIByRecordMode(Record_Mode mode)
{
    // Audio-only operation can be switched on by the host while the program runs; it then hides
    // the picture panels just as the audio and screenshot editions do.
    const bool reduced = m_bOnlyAudio || m_eProjectMode == ProjectMode_Audio || m_eProjectMode == ProjectMode_Screenshot;
    if (m_pCameraDeviceWgt) {
        m_pCameraDeviceWgt->SetIsVideoMode(mode == RecordMode_Screen || mode == RecordMode_Game);
        // Camera mode needs the camera whatever the user's switch says, screen and game mode
        // follow bCameraOn, and the remaining modes keep it off.
        bool on = false;
        if (mode == RecordMode_Camera)
            on = true;
        else if (mode == RecordMode_Screen || mode == RecordMode_Game)
            on = zvRecorderSettings().q_camera.bCameraOn;
        m_pCameraDeviceWgt->SetCameraOn(on);
        m_pCameraDeviceWgt->setEnabled(mode == RecordMode_Screen || mode == RecordMode_Camera
                                       || mode == RecordMode_Game);
        m_pCameraDeviceWgt->setHidden(reduced || m_eProjectMode == ProjectMode_Window);
    }
    if (m_pCameraPreviewWgt)
        m_pCameraPreviewWgt->setHidden(mode != RecordMode_Camera || reduced);
    // The window and game panels lie over the area panel in their modes.
    const bool picks = mode == RecordMode_Window || mode == RecordMode_Game;
    if (m_pSelectRecordAreaWgt) {
        m_pSelectRecordAreaWgt->setEnabled(mode == RecordMode_Screen);
        m_pSelectRecordAreaWgt->setHidden(mode == RecordMode_Camera || picks || reduced);
    }
    if (m_pSelectWindowWgt)
        m_pSelectWindowWgt->setVisible(mode == RecordMode_Window && !reduced);
    if (m_pSelectGameWgt)
        m_pSelectGameWgt->setVisible(mode == RecordMode_Game && !reduced);
    // The picker is a popup that belongs to the window and game modes; left open, it would stand
    // over a panel of the new mode.
    if (!picks && m_pWndSelectWgt)
        m_pWndSelectWgt->hide();
    // Only screen mode has an area to choose. Hiding it does not change m_bShowAreaDlg, so on the
    // return the frame shows again if it was open before.
    if (mode != RecordMode_Screen)
        showSelectAreaDlg(false);
    else if (m_bShowAreaDlg)
        showSelectAreaDlg(true);
    resetControlLocation();
}

// Switches between picture and sound without touching the stored record mode: only the format, the
// area panel and the area frame follow.
void QMainWgt::showRecordMode(bool video)
{
    m_bRecordVideo = video;
    changeFormatSetting();
    if (m_pSelectRecordAreaWgt)
        m_pSelectRecordAreaWgt->setEnabled(video);
    if (!video)
        showSelectAreaDlg(false);
    else if (m_bShowAreaDlg)
        showSelectAreaDlg(true);
}

// Turns the panel into the recording toolbar and back. The signal goes out before the layout, so a
// directly connected receiver that resizes the window has done so by the time resetControlLocation
// reads width() and height().
void QMainWgt::ChangeMainWindowUI(bool recording)
{
    const Record_Mode mode = currentRecordMode();
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->setHidden(recording);
    emit sigMainwindowSwitchUI(recording, mode);
    const bool reduced = m_bOnlyAudio || m_eProjectMode == ProjectMode_Audio || m_eProjectMode == ProjectMode_Screenshot;
    if (m_pRecordingToolbarWgt) {
        if (recording) {
            m_pRecordingToolbarWgt->SetRecordMode(mode);
            m_pRecordingToolbarWgt->setGeometry(0, 0, 600, 44);
            m_pRecordingToolbarWgt->show();
            m_pRecordingToolbarWgt->raise();
        } else {
            m_pRecordingToolbarWgt->hide();
        }
    }
    if (m_pRecordingAutoStopWgt) {
        if (recording)
            m_pRecordingAutoStopWgt->RefreshSetting();
        else
            m_pRecordingAutoStopWgt->hide();
    }
    // Three cases: during a recording the picture panels are away, in reduced operation they stay
    // away afterwards, and otherwise they come back according to the mode.
    if (recording) {
        m_pSelectRecordAreaWgt->hide();
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->hide();
        if (m_pCameraPreviewWgt)
            m_pCameraPreviewWgt->hide();
        m_cmbRecordMode->setHidden(m_eProjectMode != ProjectMode_Full);
    } else if (reduced) {
        m_pSelectRecordAreaWgt->hide();
        if (m_pCameraPreviewWgt)
            m_pCameraPreviewWgt->hide();
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->hide();
    } else {
        m_pSelectRecordAreaWgt->setHidden(mode == RecordMode_Camera || mode == RecordMode_Game
                                          || mode == RecordMode_Window);
        if (m_pCameraDeviceWgt)
            m_pCameraDeviceWgt->setHidden(m_eProjectMode == ProjectMode_Window);
        if (m_pCameraPreviewWgt)
            m_pCameraPreviewWgt->setHidden(mode != RecordMode_Camera);
        m_cmbRecordMode->setHidden(m_eProjectMode != ProjectMode_Full);
    }
    resetControlLocation();
}

// Gives the area frame its look for a recording, or takes it back. The main window is hidden first
// and shown after the shade has changed. With recording false the shade becomes visible, so
// restoreWindowsAfterRecording hides it again for window and game mode.
void QMainWgt::ChangeRecordDlgStyle(bool recording)
{
    if (m_pMainWindow)
        m_pMainWindow->hide();
    if (m_pTransparentWgt) {
        m_pTransparentWgt->setHidden(recording);
        if (m_pMainWindow)
            m_pMainWindow->show();
    }
    if (m_pRecordCrop)
        m_pRecordCrop->showStartRecordMode(recording);
}

// Places the controls by hand from the widget's present size, and shows or hides the main buttons
// by edition and recording state. If the monitor has to be determined anew, it also moves the
// windows that cover a whole monitor to the right one.
void QMainWgt::resetControlLocation()
{
    QZVWidget::resetControlLocation();
    if (!m_pSelectRecordAreaWgt || !m_pSelectRecordInputWgt)
        return; // still being built
    const int W = width(), H = height();
    const bool recording = IsRecording();
    m_btnHistory->setHidden(m_eProjectMode == ProjectMode_Screenshot || recording);
    m_btnSetting->setHidden(recording || m_bOnlyAudio);
    m_btnRecorder->setHidden(m_eProjectMode == ProjectMode_Screenshot || recording);

    const int rowY = 55, rowH = 132;
    m_pSelectRecordAreaWgt->setGeometry(15, rowY, 160, rowH);
    if (m_pSelectWindowWgt)
        m_pSelectWindowWgt->setGeometry(15, rowY, 160, rowH);
    if (m_pSelectGameWgt)
        m_pSelectGameWgt->setGeometry(15, rowY, 160, rowH);
    if (m_pCameraPreviewWgt)
        m_pCameraPreviewWgt->setGeometry(15, rowY, 160, rowH);
    // Columns are 160 wide with gaps of 11 and start at 15, so the camera panel begins at 186 and
    // the input panel at 357.
    const int cameraX = 15 + 160 + 11;
    if (m_pCameraDeviceWgt)
        m_pCameraDeviceWgt->setGeometry(cameraX, rowY, 160, rowH);
    QRect input(cameraX + 160 + 11, rowY, 330, rowH);
    // The input panel moves into the room of columns that are not shown: to 186 in the window
    // edition, which has no camera panel, and to the left edge where the area panel is missing
    // too.
    if (m_bOnlyAudio)
        input.moveTo(15, 18);
    else if (m_eProjectMode == ProjectMode_Window)
        input.moveTo(15 + 160 + 11, rowY);
    else if (m_eProjectMode == ProjectMode_Audio)
        input.moveTo(15, rowY);
    m_pSelectRecordInputWgt->setGeometry(input);

    const QSize rb = m_btnRecorder->size();
    // The record button is centred in the room right of the input panel. QRect::right() is the
    // last column inside, hence the 1: a panel 330 wide from 357 ends at 686 and the room starts
    // at 687. At a width of 884 an 80 wide button then stands at 745.
    const int spaceLeft = input.right() + 1;
    m_btnRecorder->move(spaceLeft + (W - spaceLeft - rb.width()) / 2, input.top() + (input.height() - rb.height()) / 2);

    m_cmbRecordMode->move(15, (55 - m_cmbRecordMode->height()) / 2);
    m_btnSetting->move(W - 20 - m_btnSetting->width(), (55 - m_btnSetting->height()) / 2);
    m_btnHistory->move(m_btnSetting->x() - 18 - m_btnHistory->width(),
                       m_btnSetting->y() + (m_btnSetting->height() - m_btnHistory->height()) / 2);

    // The lower buttons are centred between the end of the panels at 187 and the bottom edge: at a
    // height of 268 the middle line is 187 + 40 = 227.
    const int stripTop = rowY + rowH;
    const int stripMid = stripTop + (H - stripTop) / 2;
    m_btnWatermark->move(30, stripMid - m_btnWatermark->height() / 2);
    m_btnAutoStop->move(m_btnWatermark->geometry().right() + 1 + 20, stripMid - m_btnAutoStop->height() / 2);
    m_btnSchedule->move(m_btnAutoStop->geometry().right() + 1 + 20, stripMid - m_btnSchedule->height() / 2);
    // Takes the place of the schedule button, which InitCtrls hides.
    m_btnTask->move(m_btnSchedule->pos());

    // The monitors are listed only while this flag is set. It is cleared once one has been found;
    // if the list gives none, it stays set and the next layout tries again.
    if (m_bMonitorDirty && m_pMainWindow) {
        QMultiMonitorEnumerator monitors;
        monitors.EnumAllMonitors();
        const QPoint at = m_pMainWindow->pos();
        // Points into the list held by monitors, so it must not be used after this block.
        const MonitorEntry* found = nullptr;
        for (MonitorEntry* m : monitors.GetMonitorsInfo()) {
            if (m && m->geometry.contains(at)) {
                found = m;
                break;
            }
        }
        // The window's corner lies on no monitor. The main monitor is taken then, or the first
        // valid entry if none is marked as the main one.
        if (!found) {
            for (MonitorEntry* m : monitors.GetMonitorsInfo()) {
                if (m && (m->main || !found))
                    found = m;
            }
        }
        if (found) {
            m_rcScreen = found->geometry;
            QGlobalCurrentMonitorInfo::SetGeometry(m_rcScreen);
            QGlobalCurrentMonitorInfo::SetName(found->name);
            m_bMonitorDirty = false;
            if (m_pRecordCrop)
                m_pRecordCrop->setGeometry(m_rcScreen);
            if (m_pTransparentWgt)
                m_pTransparentWgt->setGeometry(m_rcScreen);
            for (QDrawScreenDlg* dlg : {m_pDrawScreenDlg, m_pDrawScreenViewDlg}) {
                if (dlg)
                    dlg->setGeometry(m_rcScreen);
            }
            m_pSelectRecordAreaWgt->UpdateCurrentMonitor();
            OnRefreshVideoCameraPreviewPos();
        }
    }
    if (m_pCameraOpeningDlg && m_pMainWindow) {
        const QRect mw = m_pMainWindow->frameGeometry();
        m_pCameraOpeningDlg->move(mw.center() - QPoint(m_pCameraOpeningDlg->width() / 2,
                                                       m_pCameraOpeningDlg->height() / 2));
    }
    // In the screenshot edition three buttons share the whole height; the settings button is moved
    // here a second time, from the corner to the middle.
    if (m_eProjectMode == ProjectMode_Screenshot) {
        m_btnScreenShot->move(16, (H - m_btnScreenShot->height()) / 2);
        m_btnSetting->move((W - m_btnSetting->width()) / 2, (H - m_btnSetting->height()) / 2);
        m_btnClose->move(W - 16 - m_btnClose->width(), (H - m_btnClose->height()) / 2);
    }
}

// Keeps the separate windows, which do not follow by themselves, in step with the main window's
// show, hide and move. Other values are ignored.
void QMainWgt::MainWindowStateChagned(int state)
{
    switch (state) {
    case MainWnd_Show:
        MainWindowShow();
        break;
    case MainWnd_Hide:
        MainWindowHide();
        break;
    case MainWnd_Move:
        MainWindowMove();
        break;
    default:
        break;
    }
}

// Brings back what belongs to a visible main window. Without a recording that is the shade and the
// area frame; during one the frame comes back only if bShowBoundary is set, and the camera overlay
// only if bHideWebcam is off.
void QMainWgt::MainWindowShow()
{
    const Record_Mode mode = currentRecordMode();
    const QProjectSetting& settings = zvRecorderSettings();
    const bool recording = IsRecording();
    if (m_pCameraDeviceWgt && m_pCameraDeviceWgt->IsCameraShow() && m_pVideoModePreviewWgt
        && (mode == RecordMode_Screen || mode == RecordMode_Game)) {
        if (!recording) {
            m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
        } else if (!settings.q_general.bHideWebcam) {
            m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
            m_pVideoModePreviewWgt->raise();
        }
    }
    if (m_bShowAreaDlg) {
        if (!recording && mode == RecordMode_Screen) {
            if (m_pTransparentWgt)
                m_pTransparentWgt->show();
            if (m_pRecordCrop)
                m_pRecordCrop->show();
        } else if (recording
                   && (mode == RecordMode_Screen || mode == RecordMode_Game || mode == RecordMode_Window)) {
            if (m_pRecordCrop)
                m_pRecordCrop->setHidden(!settings.q_general.bShowBoundary);
        }
    }
    if (recording && mode == RecordMode_Camera && m_pFloatingCameraViewWgt) {
        // In front, the keys left where the user types.
        m_pFloatingCameraViewWgt->show();
        m_pFloatingCameraViewWgt->raise();
    }
}

// Takes the helper windows away with the main window. During a recording the camera overlay and
// the area frame stay where they are: they belong to the recording, while the main window then
// only carries the toolbar.
void QMainWgt::MainWindowHide()
{
    const Record_Mode mode = currentRecordMode();
    const bool recording = IsRecording();
    if (m_pVideoModePreviewWgt && m_pVideoModePreviewWgt->isVisible() && m_pCameraDeviceWgt
        && m_pCameraDeviceWgt->IsCameraShow() && (mode == RecordMode_Screen || mode == RecordMode_Game) && !recording)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
    if (m_bShowAreaDlg && (mode == RecordMode_Screen || mode == RecordMode_Game || mode == RecordMode_Window)) {
        if (m_pTransparentWgt)
            m_pTransparentWgt->hide();
        if (!recording && m_pRecordCrop)
            m_pRecordCrop->hide();
    }
}

void QMainWgt::MainWindowMove()
{
    if (m_pCameraOpeningDlg && m_pMainWindow) {
        const QPoint topLeft((m_pMainWindow->width() - 151) / 2, (m_pMainWindow->height() - 35) / 2);
        m_pCameraOpeningDlg->move(mapToGlobal(topLeft));
    }
    // The two popups are windows of their own and would stay behind, so they are docked again
    // after each move. A null pointer is accepted by the call.
    dockUnderMainWindow(m_pRecordingAutoStopWgt);
    dockUnderMainWindow(m_pScreenToolBoxDlg);
}

// ---- monitor and record area ------------------------------------------------

void QMainWgt::OnScreenChanged(int index, QRect rc)
{
    // Choosing the monitor already in use ends here, so it sends no usage report and no signal and
    // moves no window.
    if (rc == m_rcScreen)
        return;
    QGASender::GASenderObject()->OnScreenrecordingDisplayClick(index);
    emit sigScreenChanged(rc);
    // Has to be stored before the overlay is placed at the end, because
    // RefreshVideoCameraPreviewPos adds this rectangle's corner to the area.
    m_rcScreen = rc;
    if (m_pTransparentWgt)
        m_pTransparentWgt->setGeometry(rc);
    if (m_pRecordCrop)
        m_pRecordCrop->setGeometry(rc);
    // The live strokes lie over the recorded monitor, in its coordinates.
    for (QDrawScreenDlg* dlg : {m_pDrawScreenDlg, m_pDrawScreenViewDlg}) {
        if (dlg)
            dlg->setGeometry(rc);
    }
    OnRefreshVideoCameraPreviewPos();
}

// Shows or hides the shade and the area frame together. It does not touch m_bShowAreaDlg: the flag
// holds what the user wants, this method only what is on the screen now, so that other modes can
// hide the area without forgetting the wish.
void QMainWgt::showSelectAreaDlg(bool show)
{
    if (m_pSelectRecordAreaWgt)
        m_pSelectRecordAreaWgt->showAreaRecordDlg(show);
    // The main window is put on top while the shade covers the screen, or it would lie beneath.
    // The last argument also shows it, for either value of show; ShowPointAreaDlg, which needs it
    // gone, therefore hides it after this call.
    if (m_pMainWindow)
        setWindowTopHint(*m_pMainWindow, show, true);
    if (show) {
        if (m_pTransparentWgt)
            m_pTransparentWgt->show();
        if (m_pRecordCrop)
            m_pRecordCrop->show();
    } else {
        if (m_pTransparentWgt)
            m_pTransparentWgt->hide();
        if (m_pRecordCrop)
            m_pRecordCrop->hide();
    }
}

// The user's own switch, which does change m_bShowAreaDlg; outside screen mode there is no area to
// show.
void QMainWgt::OnShowAraeRecordDlg()
{
    if (currentRecordMode() != RecordMode_Screen)
        return;
    m_bShowAreaDlg = !m_bShowAreaDlg;
    showSelectAreaDlg(m_bShowAreaDlg);
}

// Carries an area changed in the panel to the shade and the frame; recordDlgToArea goes the other
// way. In screen mode a hidden area opens first, so that the user sees what was chosen.
void QMainWgt::AreaRectChange()
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    if (currentRecordMode() == RecordMode_Screen && !m_bShowAreaDlg) {
        m_bShowAreaDlg = true;
        showSelectAreaDlg(true);
    }
    if (m_pTransparentWgt)
        m_pTransparentWgt->setClearRect(QRect(rec.posRec, rec.szRec));
    if (m_pRecordCrop) {
        m_pRecordCrop->setRecordRect(rec.posRec, rec.szRec);
        m_pRecordCrop->setKeepScale(rec.bKeepScale);
    }
}

// Takes the rectangle of the area frame into the panel and the settings. The size is compared
// before the stored one is overwritten: only a different size marks the area as custom, so a mere
// move keeps the size that was selected by name.
void QMainWgt::recordDlgToArea(QRect rc)
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    if (m_pTransparentWgt)
        m_pTransparentWgt->setClearRect(rc);
    if (m_bShowAreaDlg && m_pSelectRecordAreaWgt) {
        m_pSelectRecordAreaWgt->setRecordSize(rc.size());
        if (rc.size() != rec.szRec)
            m_pSelectRecordAreaWgt->SelectCustomArea();
    }
    rec.posRec = rc.topLeft();
    rec.szRec = rc.size();
    OnRefreshVideoCameraPreviewPos();
}

// Ends an area pick and brings back what ShowPointAreaDlg had hidden: shade, frame and main
// window, and at last the keyboard focus noted before the pick. A cancelled pick ends here too,
// with the old rectangle.
void QMainWgt::SelectAreaRect(QRect rc)
{
    // The pick is over however the area window learnt of it: the magnifier
    // must not stay on the screen with its old picture, holding the pointer.
    if (m_pAreaMagnifier)
        m_pAreaMagnifier->stopPick();
    if (m_pRecordCrop) {
        m_pRecordCrop->hide();
        m_pRecordCrop->setRecordRect(rc.topLeft(), rc.size());
        m_pRecordCrop->setKeepScale(zvRecorderSettings().q_record.bKeepScale);
    }
    recordDlgToArea(rc);
    m_bShowAreaDlg = true;
    showSelectAreaDlg(true);
    if (m_pMainWindow)
        m_pMainWindow->show();
    giveFocusBack(m_focusBeforePick);
}

void QMainWgt::SelectAreaCancelled()
{
    // Left with Escape: the pick ends on the area as it was, named as before.
    const RecordSetting& rec = zvRecorderSettings().q_record;
    if (m_pSelectRecordAreaWgt)
        m_pSelectRecordAreaWgt->PickCancelled();
    SelectAreaRect(QRect(rec.posRec, rec.szRec));
}

// Starts a pick made by drawing on the screen. The focus is noted first, while the user's window
// still has it, and SelectAreaRect gives it back. The magnifier starts last, when the frame it
// passes its mouse and keys to is already in pick mode.
void QMainWgt::ShowPointAreaDlg()
{
    rememberFocus(m_focusBeforePick);
    if (m_pTransparentWgt)
        m_pTransparentWgt->setClearRect(QRect(0, 0, m_rcScreen.width(), m_rcScreen.height()));
    showSelectAreaDlg(false);
    // Without a compositor the pick shows a picture of the screen without
    // this program's windows, taken once the main window is gone from it.
    if (m_pMainWindow)
        m_pMainWindow->hide();
    if (m_pRecordCrop)
        m_pRecordCrop->takePickPicture();
    if (m_pRecordCrop) {
        m_pRecordCrop->showPointGetRectMode(true);
        m_pRecordCrop->show();
    }
    if (m_pAreaMagnifier)
        m_pAreaMagnifier->startPick(-1, false);
}

void QMainWgt::KeepScaleChange(bool keep)
{
    if (m_pRecordCrop)
        m_pRecordCrop->setKeepScale(keep);
}

void QMainWgt::OnSetSelectingRect(QRect rc)
{
    m_rcSelecting = rc;
}

// ---- window-top operations ---------------------------------------------------

void QMainWgt::setWindowTopHint(QWidget& w, bool top, bool show)
{
    zvRecorderSettings().q_record.bDlgTop = top;
    // The widget passed in may be a child; the stacking hint concerns its top-level window, and
    // the property goes there too.
    QWidget* window = w.window();
    window->setProperty(kTopHintProperty, top);
    // Setting a flag through setWindowFlag hides a window that is already shown. One that exists
    // on the platform therefore has its stored flags overridden and the hint sent directly; one
    // not yet created simply takes the flag.
    if (window->windowHandle() && window->internalWinId()) {
        // The live window is kept; its flags follow, so that a later hide and
        // show does not bring the old state back.
        window->overrideWindowFlags(window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, top));
        ZvCommonInterface::setWindowTopHint(*window, top);
    } else
        window->setWindowFlag(Qt::WindowStaysOnTopHint, top);
    // May be repeated at every call, since Qt keeps a filter object only once in a widget's list.
    window->installEventFilter(this); // applied again whenever it is shown
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Active only where the user already works in the program: X gives an
    // active window the keyboard, taken from the window the user types in
    // (a hidden window would take it when it maps next).
    if (window->isVisible() && QApplication::activeWindow())
        window->activateWindow();
    if (show)
        window->show();
}

// The property records the state last asked for and wins. The flags answer for windows that never
// went through setWindowTopHint.
bool QMainWgt::IsWindowTopHint(QWidget& w)
{
    const QVariant tracked = w.window()->property(kTopHintProperty);
    if (tracked.isValid())
        return tracked.toBool();
    return w.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// To be called before the dialog is shown: a normal dialog would open beneath a main window kept
// on top, and changing the flag afterwards would hide the dialog.
void QMainWgt::SetDlgTopIfParentIsTop(QDialog& dlg)
{
    if (m_pMainWindow && IsWindowTopHint(*m_pMainWindow))
        dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// Handles three matters before the base class: the magnifiers' events go to the frame that runs
// the pick, activating the panel in a camera recording raises the camera view and then the
// toolbar, and a tracked window gets its on-top hint again when it is shown.
bool QMainWgt::eventFilter(QObject* watched, QEvent* event)
{
    // The magnifiers of the region pick and of the screenshot's pick: their
    // mouse and keys belong to the pick.
    if (m_pAreaMagnifier && watched == m_pAreaMagnifier && m_pRecordCrop)
        return m_pRecordCrop->takeMagnifierEvent(m_pAreaMagnifier, event) || QZVWidget::eventFilter(watched, event);
    if (m_pShotMagnifier && watched == m_pShotMagnifier && m_pShotCrop)
        return m_pShotCrop->takeMagnifierEvent(m_pShotMagnifier, event) || QZVWidget::eventFilter(watched, event);
    if (watched == this && event->type() == QEvent::WindowActivate && IsRecording()
        && currentRecordMode() == RecordMode_Camera && m_pFloatingCameraViewWgt) {
        // The floating camera view stays in front of other windows, below the toolbar.
        m_pFloatingCameraViewWgt->raise();
        if (m_pMainWindow)
            m_pMainWindow->raise();
    }
    // isWidgetType() is tested before the cast because static_cast checks nothing. This widget is
    // left out, as only windows treated by setWindowTopHint are meant.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const QVariant tracked = w->property(kTopHintProperty);
        if (tracked.isValid() && w->isWindow()) {
            ZvCommonInterface::setWindowTopHint(*w, tracked.toBool());
            // Qt maps the window with the state of its first flags: told
            // again once it is on screen.
            w->setProperty(kTopHintPendingProperty, true);
        }
    }
    // A paint tells that the window has reached the screen. The mark is removed before the hint is
    // sent, so later paints pass by; setting an invalid QVariant deletes a dynamic property.
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && watched->property(kTopHintPendingProperty).toBool()) {
        auto* w = static_cast<QWidget*>(watched);
        w->setProperty(kTopHintPendingProperty, QVariant());
        const QVariant tracked = w->property(kTopHintProperty);
        if (tracked.isValid() && w->isWindow())
            ZvCommonInterface::setWindowTopHint(*w, tracked.toBool());
    }
    return QZVWidget::eventFilter(watched, event);
}

// ---- camera -----------------------------------------------------------------

void QMainWgt::showCameraWaitPopup()
{
    if (!m_pCameraOpeningDlg)
        return;
    setWindowTopHint(*m_pCameraOpeningDlg, true, true);
    // start() on a running timer begins the interval again, so each new request gets its full 15
    // seconds.
    m_pCameraWaitLimit->start(kCameraWaitLimitMs);
}

// Called with either answer of the camera. The timer is stopped as well, so that it cannot run out
// for a request that has already been answered.
void QMainWgt::hideCameraWaitPopup()
{
    if (m_pCameraWaitLimit)
        m_pCameraWaitLimit->stop();
    if (m_pCameraOpeningDlg)
        m_pCameraOpeningDlg->hide();
}

// The overlay's size is the camera's resolution times the stored scale: 1280 by 720 at 0.25 each
// way gives 320 by 180. While no resolution is known the overlay keeps the size it has.
void QMainWgt::sizeCameraOverlay()
{
    if (!m_pVideoModePreviewWgt)
        return;
    const CameraSetting& cam = zvRecorderSettings().q_camera;
    const QSize res = cam.curSettings.GetResolution();
    if (res.width() <= 0 || res.height() <= 0)
        return;
    m_pVideoModePreviewWgt->resize(int(res.width() * cam.dPreviewScaleW), int(res.height() * cam.dPreviewScaleH));
}

// Returns if the camera is already in the wanted state; otherwise the loading notice would appear
// for a start that is not made.
void QMainWgt::OnVideoCameraOn(bool on)
{
    if (!m_pRecordObj || !m_pRecordObj->GetCameraRecordObj())
        return;
    QRecordCameraObject* camera = m_pRecordObj->GetCameraRecordObj();
    if (camera->GetCameraState() == on)
        return;
    if (on) {
        showCameraWaitPopup();
        camera->StartCamera();
    } else {
        hideCameraWaitPopup();
        camera->StopCamera();
    }
}

// The first start after the program begins is only a probe, as OnCameraStartResult explains, and
// shows no loading notice.
void QMainWgt::OnCurCameraChanged(CameraInfo info, bool start)
{
    if (start && !m_bFirstCameraStart)
        showCameraWaitPopup();
    if (m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
        m_pRecordObj->GetCameraRecordObj()->SetCamera(info, start);
}

// The camera's answer comes in OnCameraSettingsChangedResult, which closes the notice; without an
// answer the time limit does.
void QMainWgt::OnCameraSettingsChanged(CameraSettings settings)
{
    showCameraWaitPopup();
    if (m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
        m_pRecordObj->GetCameraRecordObj()->OnSetSettings(settings);
}

// Receives the result of a camera start. In screen and game mode the overlay is sized, placed and
// shown, in camera mode the preview pane is told. A failure is reported to the user in any mode.
void QMainWgt::OnCameraStartResult(bool ok)
{
    hideCameraWaitPopup();
    const Record_Mode mode = currentRecordMode();
    if (mode == RecordMode_Screen || mode == RecordMode_Game) {
        sizeCameraOverlay();
        OnRefreshVideoCameraPreviewPos();
        if (m_pVideoModePreviewWgt) {
            // The overlay stays hidden if its display is switched off, the start failed, or the
            // Preferences are open, whose webcam page has a picture of its own. After a failure
            // the old picture is dropped too, so that it cannot appear later.
            const bool hide = !(m_pCameraDeviceWgt && m_pCameraDeviceWgt->IsCameraShow()) || !ok || m_bSettingsDlgShown;
            if (!ok)
                m_pVideoModePreviewWgt->Invalidate();
            m_pVideoModePreviewWgt->SetHiddenWaitImage(hide);
        }
    } else if (mode == RecordMode_Camera) {
        if (m_pCameraPreviewWgt)
            m_pCameraPreviewWgt->OnCameraStartResult(ok);
        if (!ok && m_pFloatingCameraViewWgt)
            m_pFloatingCameraViewWgt->Invalidate();
    }
    if (!ok)
        QZVMessageBox::ShowMessage(this, tr("Camera failed to start."), tr("Zenvora Screen Recorder"),
                                   QZVMessageBox::ErrorIcon, QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    // With the Preferences open, or in the webcam edition, the camera is really wanted: only the
    // flag is cleared and the camera runs on.
    if (m_bSettingsDlgShown || m_eProjectMode == ProjectMode_Webcam) {
        m_bFirstCameraStart = false;
    } else if (m_bFirstCameraStart) {
        m_bFirstCameraStart = false;
        // The first start only probes the camera.
        if (ok && m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
            m_pRecordObj->GetCameraRecordObj()->StopCamera();
    }
}

void QMainWgt::OnCameraSettingsChangedResult(bool ok)
{
    hideCameraWaitPopup();
    if (ok) {
        sizeCameraOverlay();
        OnRefreshVideoCameraPreviewPos();
        return;
    }
    // The camera did not accept the values, so the record goes back to those it really uses. This
    // happens before the message is shown, so nobody reads the refused ones meanwhile.
    if (m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
        zvRecorderSettings().q_camera.curSettings = m_pRecordObj->GetCameraRecordObj()->GetCurrentSettings();
    QZVMessageBox::ShowMessage(this, tr("Camera setting error!"), tr("Zenvora Screen Recorder"),
                               QZVMessageBox::ErrorIcon, QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
}

void QMainWgt::OnVideoCameraPreviewHidden(bool hidden)
{
    if (!m_pVideoModePreviewWgt)
        return;
    // Camera settings or the area may have changed while the overlay was hidden, so size and place
    // are worked out again before it shows.
    if (!hidden) {
        sizeCameraOverlay();
        OnRefreshVideoCameraPreviewPos();
    }
    m_pVideoModePreviewWgt->SetHiddenWaitImage(hidden);
}

// The size has to come first, since the alignment is calculated from the overlay's width and
// height.
void QMainWgt::OnVideoCameraPreivewWgtResize()
{
    sizeCameraOverlay();
    OnRefreshVideoCameraPreviewPos();
}

// Chooses the area to which the camera picture is aligned. During a recording that is the record
// rectangle. Before one, window and game mode ask for the target's present bounds, since the
// window may have moved after it was chosen, and keep the record rectangle if there are none.
// Audio and camera mode have no overlay to place.
void QMainWgt::OnRefreshVideoCameraPreviewPos()
{
    const RecordSetting& rec = zvRecorderSettings().q_record;
    const Record_Mode mode = currentRecordMode();
    QRect area(rec.posRec, rec.szRec);
    if (!IsRecording()) {
        if (mode == RecordMode_AudioOnly || mode == RecordMode_Camera)
            return;
        if (mode == RecordMode_Game || mode == RecordMode_Window) {
            const QWndRecord& target = mode == RecordMode_Game ? rec.wndGameTarget : rec.wndWindowTarget;
            const QRect current = target.m_nWindowId ? QIAnyUtil::GetWndRect(target.m_nWindowId) : QRect();
            if (!current.isNull())
                area = current.translated(-m_rcScreen.topLeft()); // relative to the monitor like the record rect
        }
    }
    RefreshVideoCameraPreviewPos(area);
}

// The area arrives relative to the monitor and is shifted by the monitor's corner. Alignments 0 to
// 8 name the cells of a three by three grid, row by row; any other value keeps a free position,
// held as fractions of the area.
void QMainWgt::RefreshVideoCameraPreviewPos(QRect area)
{
    if (!m_pVideoModePreviewWgt || area.isNull())
        return;
    area.translate(m_rcScreen.topLeft());
    CameraSetting& cam = zvRecorderSettings().q_camera;
    const int W = area.width(), H = area.height();
    const int w = m_pVideoModePreviewWgt->width(), h = m_pVideoModePreviewWgt->height();
    const int align = int(cam.eAlignment);
    if (align >= 0 && align <= 8 && W > 0 && H > 0) {
        // Alignment 5 gives column 2 and row 1, the right edge at half height. In an area of 800
        // by 600 an overlay of 200 by 150 is then moved by x = 600 and y = 225.
        const int col = align % 3, row = align / 3;
        const int x = col == 0 ? 0 : col == 1 ? (W - w) / 2 : W - w;
        const int y = row == 0 ? 0 : row == 1 ? (H - h) / 2 : H - h;
        m_pVideoModePreviewWgt->move(area.left() + x, area.top() + y);
        // The place is stored as fractions too, 0.75 and 0.375 in the example above, so a change
        // to free placement starts from where the picture stands.
        cam.dPreviewX = col == 0 ? 0.0 : col == 1 ? (W - w) * 0.5 / W : double(W - w) / W;
        cam.dPreviewY = row == 0 ? 0.0 : row == 1 ? (H - h) * 0.5 / H : double(H - h) / H;
    } else {
        m_pVideoModePreviewWgt->move(area.left() + int(W * cam.dPreviewX), area.top() + int(H * cam.dPreviewY));
    }
}

void QMainWgt::OnOpenCameraSetting()
{
    OnBtnSetting(tr("Webcam"));
}

// Opens the large camera view: the 600 by 44 toolbar takes the centre of the main window, the
// camera picture stands above it, and the main window is hidden. The main window's frame is read
// before that. OnExitCameraLargeView reverses it.
void QMainWgt::OnCameraSettingDlg()
{
    if (!m_pCameraToolbarWgt || !m_pFloatingCameraViewWgt)
        return;
    const QRect mw = m_pMainWindow ? m_pMainWindow->frameGeometry() : QRect(mapToGlobal(QPoint()), size());
    const QRect bar(mw.center().x() - 300, mw.center().y() - 22, 600, 44);
    m_pCameraToolbarWgt->setGeometry(bar);
    QSize res = zvRecorderSettings().q_camera.curSettings.GetResolution();
    // An unknown resolution is replaced by 640 by 480, so the fit has a shape to work with.
    if (res.width() <= 0 || res.height() <= 0)
        res = QSize(640, 480);
    const QRect fit = QIAnyUtil::CalcDrawRect(QRect(0, 0, 600, 340), res);
    // The right edges meet. right() is the last column inside, hence the added 1: a bar from 100
    // to 699 and a picture 453 wide give a start at 247, which ends at 699 as well.
    m_pFloatingCameraViewWgt->setGeometry(bar.right() - fit.width() + 1, bar.top() - 2 - fit.height(), fit.width(),
                                          fit.height());
    if (m_pMainWindow)
        m_pMainWindow->hide();
    m_pCameraToolbarWgt->show();
    m_pFloatingCameraViewWgt->show();
    // StartRecord leaves the windows where they are if this is set, and FinishRecordPreview
    // returns to this view instead of the main window after a camera recording.
    m_bCameraLargeView = true;
}

void QMainWgt::OnExitCameraLargeView()
{
    if (m_pFloatingCameraViewWgt)
        m_pFloatingCameraViewWgt->hide();
    if (m_pCameraToolbarWgt)
        m_pCameraToolbarWgt->hide();
    if (m_pMainWindow)
        m_pMainWindow->show();
    m_bCameraLargeView = false;
}

void QMainWgt::OnCameraBarStartRecord()
{
    OnBtnRecord();
}

// Keeps the camera view and its toolbar together: when one is activated its partner is raised
// first and it comes last, so both stand in front with the active one on top. During a recording
// the main window takes the toolbar's part. The sender tells the two apart, so this works only as
// a slot.
void QMainWgt::OnCameraToolbarOrViewActivated()
{
    QWidget* senderWidget = qobject_cast<QWidget*>(sender());
    if (!senderWidget)
        return;
    QWidget* partner = senderWidget == m_pCameraToolbarWgt ? static_cast<QWidget*>(m_pFloatingCameraViewWgt)
                                                           : static_cast<QWidget*>(m_pCameraToolbarWgt);
    if (IsRecording()) {
        if (senderWidget == m_pCameraToolbarWgt)
            return;
        if (m_pMainWindow)
            m_pMainWindow->raise();
        senderWidget->raise();
        return;
    }
    if (m_bCameraLargeView && currentRecordMode() == RecordMode_Camera) {
        if (partner && partner->isVisible())
            partner->raise();
        senderWidget->raise();
    }
}

// Only camera mode depends on a camera for its recording; in other modes the button follows rules
// of their own.
void QMainWgt::OnCameraExisted(bool present)
{
    if (currentRecordMode() == RecordMode_Camera)
        m_btnRecorder->setEnabled(present);
}

void QMainWgt::OnKeyColorSettingsChanged(QKeyColorSetting setting)
{
    if (m_pRecordObj && m_pRecordObj->GetCameraRecordObj())
        m_pRecordObj->GetCameraRecordObj()->OnSetKeyColorSetting(setting);
}

void QMainWgt::SetCamFloatingViewHidden(bool hidden)
{
    if (m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(hidden);
}

void QMainWgt::SetCamLargeViewHidden(bool hidden)
{
    if (IsRecording() && currentRecordMode() == RecordMode_Camera && m_pFloatingCameraViewWgt)
        m_pFloatingCameraViewWgt->setHidden(hidden);
}

QPoint QMainWgt::GetCameraBarPos() const
{
    return m_pCameraToolbarWgt ? m_pCameraToolbarWgt->pos() : QPoint(0, 0);
}

// ---- host messages ----------------------------------------------------------

void QMainWgt::HandleTaskMessage(const QString&) {}
void QMainWgt::HandleQuorbelMessage(const QString&) {}

// Splits a message of the host into lines and ignores it without the host's marker line. The
// audio-only line switches that operation on, its absence switches it off: a running recording is
// stopped as a success, then combo, microphone and size are adapted. The main window is brought to
// the front even if nothing changed.
void QMainWgt::HandleLumaTroveMessage(const QString& message)
{
    const QStringList lines = message.split("\n");
    if (!lines.contains("lumaTrove"))
        return;
    const bool audioOnly = lines.contains("[:Only_Audio_Mode]");
    QProjectSetting& settings = zvRecorderSettings();
    if (lines.contains("[:Record_Reset]"))
        settings.q_general.ResetRemind();
    // Saved only outside audio-only operation: during it this method itself has switched the
    // microphone on, and that must not replace the user's choice.
    if (!m_bOnlyAudio)
        m_bMicAudioBackup = settings.q_record.bMicAudio;
    if (audioOnly != m_bOnlyAudio) {
        if (IsRecording())
            StopRecord(true);
        m_bOnlyAudio = audioOnly;
        if (m_pMainWindow)
            m_pMainWindow->hide();
        if (m_eProjectMode == ProjectMode_Full)
            m_cmbRecordMode->setHidden(m_bOnlyAudio);
        if (m_bOnlyAudio) {
            int index = -1;
            for (int i = 0; i < m_cmbRecordMode->count(); ++i) {
                if (m_cmbRecordMode->itemData(i).toInt() == RecordMode_AudioOnly) {
                    index = i;
                    break;
                }
            }
            // The combo sends no signal if the index stays the same, and the layout must then be
            // done here. Otherwise OnRecordModeChanged has already done it.
            const int before = m_cmbRecordMode->currentIndex();
            m_cmbRecordMode->setCurrentIndex(index);
            if (before == m_cmbRecordMode->currentIndex())
                ChangeUIByRecordMode(RecordMode_AudioOnly);
            m_pSelectRecordInputWgt->setStartMicAble(true);
            const int areaW = m_pSelectRecordAreaWgt ? m_pSelectRecordAreaWgt->width() : 0;
            const int cameraW = m_pCameraDeviceWgt ? m_pCameraDeviceWgt->width() : 0;
            // The widget becomes narrower by the two panels that are hidden: with both 160 wide,
            // 864 - 160 - 160 gives 544.
            resize(864 - areaW - cameraW, 198);
        } else {
            // Row 0 is the first entry of kModeEntries, screen recording.
            m_cmbRecordMode->setCurrentIndex(0);
            m_pSelectRecordInputWgt->setStartMicAble(m_bMicAudioBackup);
            resize(884, 268);
        }
    }
    m_btnSetting->setHidden(m_bOnlyAudio);
    if (m_pMainWindow) {
        m_pMainWindow->show();
        m_pMainWindow->raise();
    }
}

// ---- settings entry points ----------------------------------------------------

void QMainWgt::SettingsDlgExec()
{
    OnBtnSetting(QString());
}

void QMainWgt::OnBtnSetting()
{
    OnBtnSetting(QString());
}

namespace {

// The Preferences pages in their order, with the fixed height of each.
enum ZvPrefPage { ZvPrefGeneral, ZvPrefFiles, ZvPrefVideo, ZvPrefAudio, ZvPrefWebcam, ZvPrefMouse, ZvPrefHotkeys };
// One Preferences page: the name is what PreferencePageNames returns, the height what OnBtnSetting
// fixes the page to.
struct ZvPrefPageRow
{
    ZvPrefPage page;
    const char* name;
    int height;
};
// OnBtnSetting adds the pages in this order, so moving a row here moves the page in the dialog.
const ZvPrefPageRow kPrefPageRows[] = {
    {ZvPrefGeneral, "General", 562}, {ZvPrefFiles, "Files", 238}, {ZvPrefVideo, "Video", 430},
    {ZvPrefAudio, "Audio", 370},     {ZvPrefWebcam, "Webcam", 463}, {ZvPrefMouse, "Mouse", 485},
    {ZvPrefHotkeys, "Hotkeys", 323},
};

// Tells whether an edition has a page. The dialog and PreferencePageNames both ask here, so they
// agree. The video and audio pages also need their format manager to exist, because it is passed
// to their constructors.
bool zvPrefPageShown(ZvPrefPage page, RecorderProjectMode mode, bool videoFormats, bool audioFormats)
{
    switch (page) {
    case ZvPrefVideo: return videoFormats && mode != ProjectMode_Audio && mode != ProjectMode_Screenshot;
    case ZvPrefAudio: return audioFormats && (mode == ProjectMode_Full || mode == ProjectMode_Audio);
    case ZvPrefWebcam:
        return mode == ProjectMode_Full || mode == ProjectMode_Screen || mode == ProjectMode_Webcam
            || mode == ProjectMode_Game;
    case ZvPrefMouse:
        return mode == ProjectMode_Full || mode == ProjectMode_Screen || mode == ProjectMode_Window
            || mode == ProjectMode_Game;
    default: return true;
    }
}

} // namespace

QStringList QMainWgt::PreferencePageNames(RecorderProjectMode mode, bool videoFormats, bool audioFormats)
{
    QStringList names;
    for (const ZvPrefPageRow& row : kPrefPageRows) {
        if (zvPrefPageShown(row.page, mode, videoFormats, audioFormats))
            names << row.name;
    }
    return names;
}

// The stored hotkey text is parsed and written again from its key and modifiers, so the tip shows
// it in the form used by QZVShortCutItem. A text that does not parse leaves the brackets empty.
QString QMainWgt::screenshotToolTip() const
{
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString keyText;
    if (QZVShortCutItem::analysisKeyAndmodifier(zvRecorderSettings().q_hotkey.strSnapshot, key, modifiers))
        keyText = QZVShortCutItem::getShortCutString(key, modifiers);
    return QString("%1 (%2)").arg(tr("Screenshot"), keyText);
}

// Inverts the display of the area and hides the camera overlay before a modal dialog.
// restoreAfterModalDialog inverts the area again, so the two calls must come as a pair. The result
// says whether the overlay was visible and has to be passed to that call.
bool QMainWgt::prepareModalDialog()
{
    if (currentRecordMode() == RecordMode_Screen) {
        m_bShowAreaDlg = !m_bShowAreaDlg;
        showSelectAreaDlg(m_bShowAreaDlg);
    }
    const bool overlayVisible = m_pVideoModePreviewWgt && m_pVideoModePreviewWgt->isVisible();
    if (overlayVisible)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
    return overlayVisible;
}

// The first argument is what prepareModalDialog returned. With the second one set the overlay
// comes back only if a camera is there and switched on, because the Preferences may have changed
// that; the watermark and auto-stop dialogs pass false.
void QMainWgt::restoreAfterModalDialog(bool cameraOverlayWasVisible, bool relayoutCameraOverlay)
{
    if (currentRecordMode() == RecordMode_Screen) {
        m_bShowAreaDlg = !m_bShowAreaDlg;
        showSelectAreaDlg(m_bShowAreaDlg);
    }
    if (!cameraOverlayWasVisible || !m_pVideoModePreviewWgt)
        return;
    if (relayoutCameraOverlay) {
        if (!m_pCameraDeviceWgt || !m_pCameraDeviceWgt->HasCamera() || !m_pCameraDeviceWgt->IsCameraOn())
            return;
        m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
        // One pixel wider and back: the overlay lays its picture out again.
        const QSize size = m_pVideoModePreviewWgt->size();
        m_pVideoModePreviewWgt->resize(size.width() + 1, size.height());
        m_pVideoModePreviewWgt->resize(size);
        return;
    }
    m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
}

// Builds the webcam page and connects it to the camera panel and the camera object, either of
// which may be missing. The camera list and settings are filled in before the page's signals are
// connected, so filling them is not taken for a change by the user. The page has no parent yet;
// OnBtnSetting puts it into the dialog.
QCameraSettingWgt* QMainWgt::createWebcamSettingPage()
{
    QRecordCameraObject* cameraObj = m_pRecordObj ? m_pRecordObj->GetCameraRecordObj() : nullptr;
    auto* webcam = new QCameraSettingWgt(cameraObj ? cameraObj->GetCameraInstance() : nullptr, nullptr);
    if (m_pCameraDeviceWgt) {
        int index = -1;
        const QList<CameraInfo> cameras = m_pCameraDeviceWgt->GetCameraInfoList(index);
        webcam->SetCameraList(cameras, index);
        webcam->SetCurSettings(m_pCameraDeviceWgt->GetCurrentSettings());
        webcam->OnRecieveSupportedSettings(m_pCameraDeviceWgt->GetSupportedSettingsList());
        connect(webcam, &QCameraSettingWgt::emitCurCameraChanged, m_pCameraDeviceWgt,
                qOverload<int>(&QCameraDeviceWgt::OnSettingDlgCameraChanged));
        connect(webcam, &QCameraSettingWgt::emitCurSettingsChanged, m_pCameraDeviceWgt,
                &QCameraDeviceWgt::OnCurSettingsChanged);
        connect(m_pCameraDeviceWgt, &QCameraDeviceWgt::emitUpdateCameraList, webcam,
                &QCameraSettingWgt::OnUpdateCameraList);
    }
    connect(webcam, &QCameraSettingWgt::emitCurSettingsChanged, this, &QMainWgt::OnCameraSettingsChanged);
    connect(webcam, &QCameraSettingWgt::emitKeyColorSettingChanged, this, &QMainWgt::OnKeyColorSettingsChanged);
    connect(webcam, &QCameraSettingWgt::emitOpenCamera, this, &QMainWgt::OnVideoCameraOn);
    if (cameraObj) {
        connect(cameraObj, qOverload<QImage>(&QRecordCameraObject::emitListenFrame), webcam,
                &QCameraSettingWgt::OnUpdateFrame);
        connect(cameraObj, &QRecordCameraObject::emitCurrentSettings, webcam,
                &QCameraSettingWgt::OnRecieveCameraSettings);
        connect(cameraObj, &QRecordCameraObject::emitSupportedSettings, webcam,
                &QCameraSettingWgt::OnRecieveSupportedSettings);
        connect(cameraObj, &QRecordCameraObject::emitCameraStartResult, webcam,
                &QCameraSettingWgt::OnCameraStartResult);
        connect(cameraObj, &QRecordCameraObject::emitCameraInstance, webcam, &QCameraSettingWgt::OnSetCameraInstance);
        connect(webcam, &QCameraSettingWgt::emitRequestCameraInstance, cameraObj,
                &QRecordCameraObject::OnSomeoneRequestCameraInstance);
    }
    return webcam;
}

// Runs the Preferences and afterwards brings the rest of the program in line with them. A name
// that is not empty selects the page shown first. The pages are built anew for each call, and the
// format values are passed on only if the dialog was accepted with 1.
void QMainWgt::OnBtnSetting(QString strTagName)
{
    if (m_eProjectMode == ProjectMode_Screenshot) { // screenshots (QMainWgtScreenshot.cpp)
        ShowScreenshotSettingDlg();
        return;
    }

    const bool overlayWasVisible = prepareModalDialog();
    // While this is set OnCameraStartResult keeps the overlay hidden and does not stop a camera
    // after its first start.
    m_bSettingsDlgShown = true;
    QSettingsDlg dlg(this);
    QIAnyUtil::MoveToCenterOfParentWidget(&dlg, this);
    SetDlgTopIfParentIsTop(dlg);
    bool webcamPageShown = false;
    for (const ZvPrefPageRow& row : kPrefPageRows) {
        if (!zvPrefPageShown(row.page, m_eProjectMode, m_pVideoFormatMgr, m_pAudioFormatMgr))
            continue;
        QBaseSettingWgt* page = nullptr;
        switch (row.page) {
        case ZvPrefGeneral: {
            auto* general = new QGeneralSettingWgt(nullptr);
            connect(general, &QGeneralSettingWgt::emitAutoUpdateChanged, this, &QMainWgt::sigAutoUpdate);
            connect(general, &QGeneralSettingWgt::emitAutoStartChanged, this, &QMainWgt::setAutoStart);
            connect(general, &QGeneralSettingWgt::sigShowLogChanged, this, &QMainWgt::sigShowLog);
            page = general;
            break;
        }
        case ZvPrefFiles: page = new QOutputPathSettingWgt(nullptr); break;
        case ZvPrefHotkeys: {
            auto* hotkeys = new QHotkeySettingWgt(nullptr);
            // Hotkeys already registered still fire while a new key is entered. Their handlers
            // then only emit emitHotkeyHasBeenUsed, which the connection below turns into the
            // page's notice of a duplicate.
            connect(hotkeys, &QHotkeySettingWgt::emitHotkeyEnabled, this, &QMainWgt::OnHotkeyEditing);
            connect(this, &QMainWgt::emitHotkeyHasBeenUsed, hotkeys, &QHotkeySettingWgt::OnDuplicateHotkey);
            page = hotkeys;
            break;
        }
        case ZvPrefVideo: {
            auto* video = new QVideoFormatSettingWgt(m_pVideoFormatMgr, nullptr);
            connect(video, &QVideoFormatSettingWgt::sigCurrentPresetMode, this, &QMainWgt::OnVFormatPresetMode);
            page = video;
            break;
        }
        case ZvPrefAudio: page = new QAudioFormatSettingWgt(m_pAudioFormatMgr, nullptr); break;
        case ZvPrefWebcam:
            page = createWebcamSettingPage();
            webcamPageShown = true;
            break;
        case ZvPrefMouse: page = new QMouseSettingWgt(nullptr); break;
        default: break;
        }
        if (!page)
            continue;
        page->setFixedHeight(row.height);
        dlg.AddPreferWgt(page, true);
    }
    // The record takes the panel's camera and settings just before the dialog runs, so that
    // cameraFollowUpAfterPreferences can recognise any difference afterwards as a change made on
    // the page.
    if (m_pCameraDeviceWgt) {
        CameraSetting& camera = zvRecorderSettings().q_camera;
        camera.strCurDeviceID = m_pCameraDeviceWgt->GetCurrentCameraInfo().GetID();
        camera.curSettings = m_pCameraDeviceWgt->GetCurrentSettings();
    }
    dlg.AddFinishWgt();
    if (!strTagName.isEmpty())
        dlg.SetCurrentWgt(strTagName);
    QRecordCameraObject* cameraObj = m_pRecordObj ? m_pRecordObj->GetCameraRecordObj() : nullptr;
    // Noted because the webcam page can start the camera through emitOpenCamera. One that was off
    // before the dialog is switched off again after it.
    const bool cameraRanBefore = cameraObj && cameraObj->GetCameraState();
    const int result = dlg.exec();
    m_bSettingsDlgShown = false;
    // Also cleared for a dialog that was closed in the middle of entering a key; the hotkeys would
    // otherwise go on reporting themselves instead of acting.
    m_bHotkeyEditing = false;

    if (m_pCameraPreviewWgt)
        m_pCameraPreviewWgt->OnUpdateCameraView();
    if (m_pFloatingCameraViewWgt)
        m_pFloatingCameraViewWgt->OnUpdateCameraView();
    if (m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->OnUpdateCameraView();
    restoreAfterModalDialog(overlayWasVisible, true);
    if (webcamPageShown)
        cameraFollowUpAfterPreferences(cameraRanBefore, result == 1);
    if (result == 1)
        FormatMgrToCvtSetting();
}

// The Webcam page works on the stored camera values; afterwards the camera
// panel, the camera object and the overlay are brought in line with them.
void QMainWgt::cameraFollowUpAfterPreferences(bool cameraRanBefore, bool accepted)
{
    if (!m_pCameraDeviceWgt || !m_pCameraDeviceWgt->HasCamera())
        return;
    CameraSetting& stored = zvRecorderSettings().q_camera;
    const CameraInfo panelCamera = m_pCameraDeviceWgt->GetCurrentCameraInfo();
    if (stored.strCurDeviceID != panelCamera.GetID()) {
        int index = -1;
        const QList<CameraInfo> cameras = m_pCameraDeviceWgt->GetCameraInfoList(index);
        auto it = std::find_if(cameras.begin(), cameras.end(),
                               [&stored](const CameraInfo& c) { return c.GetID() == stored.strCurDeviceID; });
        // A camera that is no longer there is treated like none stored.
        if (stored.strCurDeviceID.isEmpty() || it == cameras.end())
            stored.strCurDeviceID = panelCamera.GetID();
        else
            m_pCameraDeviceWgt->OnSettingDlgCameraChanged(*it);
    }
    const CameraSettings panelSettings = m_pCameraDeviceWgt->GetCurrentSettings();
    if (stored.curSettings != panelSettings) {
        // A stored resolution of 0 by 0 counts as no choice, and the panel's settings are taken
        // over into the record.
        if (stored.curSettings.GetResolution() == QSize(0, 0)) {
            stored.curSettings = panelSettings;
        } else {
            // Copied first, because stored refers to the shared record and the calls below run
            // handlers that work with the same record.
            const CameraSettings wanted = stored.curSettings;
            m_pCameraDeviceWgt->OnCurSettingsChanged(wanted);
            OnCameraSettingsChanged(wanted);
        }
    }
    QRecordCameraObject* cameraObj = m_pRecordObj ? m_pRecordObj->GetCameraRecordObj() : nullptr;
    if (!cameraRanBefore && cameraObj && cameraObj->GetCameraState())
        OnVideoCameraOn(false);
    if (!accepted)
        return;
    sizeCameraOverlay();
    OnRefreshVideoCameraPreviewPos();
    // The overlay may just have been shown again by restoreAfterModalDialog; without a running
    // camera it would have no live picture.
    if (m_pVideoModePreviewWgt && !(cameraObj && cameraObj->GetCameraState()))
        m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
}

// ---- watermark and auto-stop buttons --------------------------------------------

void QMainWgt::CheckWatermarkBtnState()
{
    if (!m_btnWatermark)
        return;
    const QProjectSetting& settings = zvRecorderSettings();
    const QString image = settings.imageWatermark().strImagePath;
    // An image counts only if its file still exists, a text if it is not empty. Either of them
    // alone lights the button.
    const bool on = (!image.isEmpty() && QFileInfo::exists(image)) || !settings.textWatermark().strText.isEmpty();
    m_btnWatermark->setButtonImage(mainRes(on ? "/image/btn_watermark_on.png" : "/image/btn_watermark_off.png"), true);
    m_btnWatermark->update();
}

void QMainWgt::OnChangeAutoStopBtnImage(bool on)
{
    if (!m_btnAutoStop)
        return;
    m_btnAutoStop->setButtonImage(mainRes(on ? "/image/btn_autostop_on.png" : "/image/btn_autostop_off.png"), true);
    m_btnAutoStop->update();
}

void QMainWgt::OnBtnWatermark()
{
    const bool overlayWasVisible = prepareModalDialog();
    {
        // The inner block destroys the dialog before the area frame and the camera overlay come
        // back.
        QWatermarkDlgEx dlg(this);
        QIAnyUtil::MoveToCenterOfParentWidget(&dlg, this);
        SetDlgTopIfParentIsTop(dlg);
        dlg.exec();
    }
    CheckWatermarkBtnState();
    restoreAfterModalDialog(overlayWasVisible, false);
}

void QMainWgt::OnResetWarning()
{
    zvRecorderSettings().q_general.ResetRemind();
}

void QMainWgt::OnResetOutpath()
{
    zvRecorderSettings().q_outputpath.Reset();
}

// ---- the recording road -------------------------------------------------------

namespace {

// Marked for translation only, so each use has to pass it through tr().
const char* const kRoadTitle = QT_TRANSLATE_NOOP("QMainWgt", "Zenvora Screen Recorder");

// True for the modes that record a part of the screen and therefore use the area frame, the shade
// and the boundary.
bool roadPictureMode(Record_Mode mode)
{
    return mode == RecordMode_Screen || mode == RecordMode_Game || mode == RecordMode_Window;
}

} // namespace

// The text is logged as well, so the log tells what the user was shown. StartRecord and cutRecord
// call StopRecord before this, which has the windows restored by the time the message appears.
void QMainWgt::showRecordError(const QString& text)
{
    KXLog("[UI] Message: %s", text.toUtf8().constData());
    QZVMessageBox::ShowMessage(this, text, tr(kRoadTitle), QZVMessageBox::ErrorIcon,
                               QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
}

// The way in for the record button, the tray, the camera toolbar and the hotkey: it checks area
// and output folder and then starts with the countdown. A scheduled task does not come through
// here but calls StartRecord itself.
void QMainWgt::OnBtnRecord()
{
    if (IsRecording())
        return;
    const Record_Mode mode = currentRecordMode();
    // In screen mode the area must be on show before it can be recorded. The area panel flickers
    // until the message is closed, to point out where it is chosen.
    if (mode == RecordMode_Screen && !m_bShowAreaDlg) {
        if (m_pSelectRecordAreaWgt)
            m_pSelectRecordAreaWgt->showAreaFlicker(true);
        QZVMessageBox::ShowMessage(this, tr("Please select the area you want to record first."), tr(kRoadTitle),
                                   QZVMessageBox::NoIcon, QZVMessageBox::OkButton);
        if (m_pSelectRecordAreaWgt)
            m_pSelectRecordAreaWgt->showAreaFlicker(false);
        return;
    }
    if (!CheckOutputPath(mode)) {
        showRecordError(tr("The output path is invalid!"));
        return;
    }
    if (mode == RecordMode_Camera && m_pCameraToolbarWgt)
        m_pCameraToolbarWgt->hide();
    StartRecord(true);
}

void QMainWgt::OnTrayStartRecord()
{
    OnBtnRecord();
}

// Finds the folder for the mode and creates it if needed; mkpath also reports success for a folder
// that already exists. An empty path fails before mkpath is asked, and a mode without a folder of
// its own passes.
bool QMainWgt::CheckOutputPath(Record_Mode mode)
{
    const OutputPathSetting& out = zvRecorderSettings().q_outputpath;
    QString folder;
    switch (mode) {
    case RecordMode_AudioOnly:
        folder = out.strAudioOPath;
        break;
    case RecordMode_Screen:
    case RecordMode_Camera:
    case RecordMode_Game:
    case RecordMode_Window:
        folder = out.strVideoOPath;
        break;
    case RecordMode_Screenshot:
        folder = out.strSnapshotOPath;
        break;
    default:
        return true;
    }
    return !folder.isEmpty() && QDir().mkpath(folder);
}

// Makes a new file name from the current time, down to the millisecond, and the suffix of the
// current format. path is written only on success, so a caller that gets false has nothing to use.
bool QMainWgt::CreateNewRecordOutpath(QString& path)
{
    const OutputPathSetting& out = zvRecorderSettings().q_outputpath;
    const QString folder = currentRecordMode() == RecordMode_AudioOnly ? out.strAudioOPath : out.strVideoOPath;
    if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return false;
    const QString base = "REC_" + QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz");
    const QString suffix = QConverterSetting::m_attributeSetting ? QConverterSetting::m_attributeSetting->strSuffix
                                                                 : QString();
    // A folder stored with a slash at its end would give two in a row: "/data/" becomes
    // "/data//REC_..." and is put right here.
    QString candidate = QString(folder + "/" + base + "." + suffix).replace("//", "/");
    // No existing file is taken: the number rises until a name is free, so if REC_x.mp4 and
    // REC_x(1).mp4 exist, the new one is REC_x(2).mp4.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = QString(folder + "/" + QString("%1(%2).%3").arg(base).arg(n).arg(suffix)).replace("//", "/");
    path = candidate;
    return true;
}

// The last check before a window or game recording: the target must still exist and have an area.
// On success the monitor, the record rectangle and the frame match the window's present place. On
// failure the user has been told already, and StartRecord returns without having changed its
// state.
bool QMainWgt::lookUpTargetWindow(Record_Mode mode)
{
    RecordSetting& rec = zvRecorderSettings().q_record;
    const QWndRecord& target = mode == RecordMode_Window ? rec.wndWindowTarget : rec.wndGameTarget;
    const QString gone = mode == RecordMode_Window ? tr("The window does not exist!")
                                                   : tr("The game window does not exist!");
    // The X server's answer for that one window: an error means it is gone.
    const uint32_t id = uint32_t(target.m_nWindowId & 0xffffffffu);
    zvx11::X11WindowList windows;
    zvx11::X11WindowEntry entry;
    if (!id || !windows.isOpen() || !windows.windowEntry(id, &entry)) {
        KXLog("[UI] The Window is not exist.");
        showRecordError(gone);
        return false;
    }
    QWndInfo window;
    // Copies only the QWndRecord part; the fields that QWndInfo adds keep their initial values.
    static_cast<QWndRecord&>(window) = target;
    CommonFunc::ActivateMacApp(&window);
    const QRect bounds = entry.bounds; // the content area, without the frame
    if (bounds.isEmpty()) {
        showRecordError(gone);
        return false;
    }
    // The window may have moved to another monitor since it was chosen. The monitor is changed
    // before the position is calculated, since that is relative to m_rcScreen.
    if (!m_rcScreen.contains(bounds.topLeft()) && m_pSelectRecordAreaWgt) {
        const QList<QRect> monitors = m_pSelectRecordAreaWgt->GetMonitorRectList();
        for (int i = 0; i < monitors.size(); ++i) {
            if (monitors[i].contains(bounds.topLeft())) {
                m_pSelectRecordAreaWgt->ChangeMonitor(i); // m_rcScreen follows
                break;
            }
        }
    }
    // Relative to the monitor now in use, as the area frame and the recorder read it.
    rec.posRec = bounds.topLeft() - m_rcScreen.topLeft();
    rec.szRec = bounds.size();
    if (m_pRecordCrop)
        m_pRecordCrop->setRecordRect(rec.posRec, rec.szRec);
    return true;
}

// Changes the windows to their recording look, prepares file and recorder, runs the countdown and
// then begins. The state is set before that work, so each failure after it has to go through
// StopRecord(false, false), which restores windows, meters and state. The returns above that point
// leave nothing to undo.
void QMainWgt::StartRecord(bool bShowReciprocal)
{
    if (IsRecording())
        return;
    QProjectSetting& settings = zvRecorderSettings();
    const GeneralSetting& general = settings.q_general;
    const Record_Mode mode = currentRecordMode();
    if ((mode == RecordMode_Window || mode == RecordMode_Game) && !lookUpTargetWindow(mode))
        return;
    const RecordSetting& rec = settings.q_record;
    // For a game the rectangle has just been looked up anew, so a visible camera picture is
    // aligned to it before it is recorded.
    if ((mode == RecordMode_Screen || mode == RecordMode_Game) && m_pVideoModePreviewWgt
        && !m_pVideoModePreviewWgt->isHidden())
        RefreshVideoCameraPreviewPos(QRect(rec.posRec, rec.szRec));

    // The meters' streams and the watch for camera devices rest during a recording;
    // FinishRecordPreview starts them again.
    stopVolumeListen();
    if (m_bCameraDeviceWatch && m_pCameraDeviceWgt)
        m_pCameraDeviceWgt->SetCameraDeviceWatch(false);

    // From here on IsRecording() holds, although the countdown is still to come. A second start is
    // refused that way, and the tray's Stop can end the countdown.
    m_eRecordState = RecordState_Recording;

    if (roadPictureMode(mode)) {
        ChangeRecordDlgStyle(true);
        if (m_pTransparentWgt)
            m_pTransparentWgt->hide();
        if (m_pRecordCrop)
            m_pRecordCrop->hide();
    } else if (mode == RecordMode_Camera && m_pFloatingCameraViewWgt) {
        // Without the large view the camera window has no place yet. It is laid out around the
        // main window as OnCameraSettingDlg does it, but the camera toolbar serves only as a
        // measure and stays hidden.
        if (!m_bCameraLargeView && m_pCameraToolbarWgt && m_pMainWindow) {
            const QRect mw = m_pMainWindow->geometry();
            const QRect bar(mw.left() + (mw.width() - 600) / 2, mw.top() + (mw.height() - 44) / 2, 600, 44);
            m_pCameraToolbarWgt->setGeometry(bar);
            QSize res = settings.q_camera.curSettings.GetResolution();
            if (res.width() <= 0 || res.height() <= 0)
                res = QSize(640, 480);
            const QRect fit = QIAnyUtil::CalcDrawRect(QRect(0, 0, 600, 340), res);
            m_pFloatingCameraViewWgt->setGeometry(bar.right() - fit.width() + 1, bar.top() - 2 - fit.height(),
                                                  fit.width(), fit.height());
            m_pCameraToolbarWgt->hide();
            m_pFloatingCameraViewWgt->show();
        }
        m_pFloatingCameraViewWgt->raise();
    }

    ChangeMainWindowUI(true);
    // Told again because ChangeRecordMode passes RecordMode_Screenshot on to the recorder without
    // storing it, so after a screenshot the recorder's mode can differ from the current one.
    if (m_pRecordObj)
        m_pRecordObj->SetRecordMode(mode);

    if (m_pRecordObj && m_eProjectMode != ProjectMode_Audio && m_eProjectMode != ProjectMode_Webcam
        && m_eProjectMode != ProjectMode_Screenshot) {
        // Two lists for the recorded picture: filter takes the windows to leave out, here the area
        // frame, and keep those of the program that belong in it, such as the camera overlay.
        QList<unsigned long long> filter, keep;
        if (m_pRecordCrop) {
            // winId() creates the native window if there is none yet. The overlay below is asked
            // with internalWinId(), which creates nothing. An id of 0 is not put on a list.
            if (const unsigned id = CommonFunc::ConvertWinId(m_pRecordCrop->winId()))
                filter << id;
        }
        if (m_pVideoModePreviewWgt) {
            if (const unsigned id = CommonFunc::ConvertWinId(m_pVideoModePreviewWgt->internalWinId()))
                keep << id;
        }
        // The strokes drawn live are part of a screen recording.
        if (mode == RecordMode_Screen) {
            for (QDrawScreenDlg* dlg : {m_pDrawScreenViewDlg, m_pDrawScreenDlg}) {
                if (dlg) {
                    if (const unsigned id = CommonFunc::ConvertWinId(dlg->winId()))
                        keep << id;
                }
            }
        }
        for (QDrawScreenDlg* dlg : {m_pDrawScreenViewDlg, m_pDrawScreenDlg}) {
            if (dlg)
                dlg->hide();
        }
        m_pRecordObj->SetFilterWnds(filter, keep);
        m_pRecordObj->SetDoesFilterThisAppWindows(general.bExcludeToolbar);
        // No warning in game mode or for a scheduled task: the dialog is modal and would hold up
        // the start until somebody closes it.
        if (!m_pRecordObj->CheckWindowFilter() && mode != RecordMode_Game && !m_bRecorderTask)
            OnFilterWindowFail();
    }

    // The file, the encoder and the sound are made ready while the countdown shows: the
    // recording begins as it ends.
    m_strRecordFilePath.clear();
    QString path;
    if (!CreateNewRecordOutpath(path)) {
        // Nothing was recorded: no History after it.
        StopRecord(false, false);
        showRecordError(tr("The output path is invalid!"));
        return;
    }
    // A sound server started after the program is found here, before the sound is set up.
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->lookForLateSoundServer();
    const float volume = m_pSelectRecordInputWgt ? m_pSelectRecordInputWgt->getDeviceVolume() : 100.0f;
    if (!m_pRecordObj || !m_pRecordObj->prepareRecorder(path, volume, m_bRecordVideo)) {
        // The stop comes before the message so that startFailureText sees the final state: it
        // reads the recorder's last error and looks at what is on the disk.
        StopRecord(false, false);
        showRecordError(startFailureText(path));
        return;
    }

    if (bShowReciprocal && general.bShowCount) {
        // The countdown runs an event loop of its own, so slots of this widget may run before the
        // call returns. What was true before it has to be checked again, as is done next with
        // IsRecording().
        startReciprocalDlg();
        // Stopped while it counted (the tray's Stop): the prepared recording is gone.
        if (!IsRecording())
            return;
    }
    // The camera picture, which is recorded, in its recording look from the first frame.
    if ((mode == RecordMode_Screen || mode == RecordMode_Game) && m_pVideoModePreviewWgt) {
        m_pVideoModePreviewWgt->SetIsRecording(true);
        if (m_pCameraDeviceWgt && m_pCameraDeviceWgt->HasCamera() && m_pCameraDeviceWgt->IsCameraOn()
            && general.bHideWebcam)
            m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
    }
    // Now, before the windows of the recording show: they are left out of its picture
    // or are the program's own, and showing them takes a while on a busy machine.
    if (!m_pRecordObj->beginRecorder()) {
        StopRecord(false, false);
        showRecordError(startFailureText(path));
        return;
    }

    resetLiveDrawing();
    if (mode == RecordMode_Screen && m_pDrawScreenWgt && m_pDrawScreenViewDlg) {
        // Strokes show over the screen from the start, confined to the recorded
        // area. Without a compositor the empty see-through window would cover
        // the screen in black, so it waits until the user draws.
        m_pCurDrawScreenDlg = m_pDrawScreenViewDlg;
        m_pCurDrawScreenDlg->setDrawScreenWgt(m_pDrawScreenWgt);
        if (ZvWindowShape::compositorActive())
            m_pCurDrawScreenDlg->show();
        else
            m_pCurDrawScreenDlg->hide();
        if (m_pRecordCrop)
            m_pDrawScreenWgt->setDrawRect(m_pRecordCrop->getRecordRect());
    }

    if (roadPictureMode(mode) && general.bShowBoundary && m_pRecordCrop)
        m_pRecordCrop->show();

    if (m_pMainWindow) {
        if (general.bHideToolBar) {
            m_pMainWindow->hide();
        } else {
            if (m_pRecordingToolbarWgt)
                m_pRecordingToolbarWgt->OnSetAutoStopBtnImage(settings.q_autostop.bAutoStop);
            // In the picture modes m_bToolbarHasProperPosition decides whether the toolbar is
            // shown; camera and audio recordings show it without that condition.
            if (roadPictureMode(mode))
                m_pMainWindow->setVisible(m_bToolbarHasProperPosition);
            else
                m_pMainWindow->show();
        }
    }

    TrayIconChanged(m_eRecordState);
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->setRecordState(true);

    // Only a recording that runs is announced to the task executor.
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordStart();
}

// Shows the countdown and returns when it has ended. The camera overlay is hidden meanwhile and
// then gets back the state it had, hidden or not. m_bCountdown keeps the hotkeys from pausing,
// cutting or stopping a recording that has not begun.
void QMainWgt::startReciprocalDlg()
{
    const Record_Mode mode = currentRecordMode();
    if (m_pMainWindow)
        m_pMainWindow->hide();
    const bool overlayHidden = !m_pVideoModePreviewWgt || m_pVideoModePreviewWgt->isHidden();
    const bool overlayMode = mode == RecordMode_Screen || mode == RecordMode_Game;
    if (overlayMode && m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
    QReciprocalDlg dlg(nullptr);
    // The countdown is centred on the camera view in camera mode and on the recorded monitor
    // otherwise: on a monitor of 1920 by 1080 at (0, 0) a dialog of 200 by 200 goes to (860, 440).
    const QRect around = mode == RecordMode_Camera && m_pFloatingCameraViewWgt ? m_pFloatingCameraViewWgt->geometry()
                                                                              : m_rcScreen;
    dlg.move(around.left() + (around.width() - dlg.width()) / 2, around.top() + (around.height() - dlg.height()) / 2);
    dlg.setWindowFlags(dlg.windowFlags() | Qt::WindowStaysOnTopHint);
    m_bCountdown = true;
    // It leaves the screen before exec returns: the recording begins then.
    dlg.exec();
    m_bCountdown = false;
    if (overlayMode && m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(overlayHidden);
}

// Warns that the program's own windows could not be left out of the picture; the recording goes on
// either way. The tick box counts only if the dialog is left with OK, whose result is 1.
void QMainWgt::OnFilterWindowFail()
{
    GeneralSetting& general = zvRecorderSettings().q_general;
    if (!general.bWarningExcludeFailed)
        return;
    QAskTipDlg dlg(this);
    dlg.setTitle(tr(kRoadTitle));
    dlg.setMessage(tr("Exclude floating toobar failed!"));
    dlg.setMessageIcon(QZVMessageBox::WarningIcon);
    dlg.setButtonStyle(QZVMessageBox::ButtonStyles());
    dlg.addButton(tr("OK"), 1, true);
    bool dontRemind = false;
    dlg.SetAskVar(&dontRemind);
    dlg.SetAskText(tr("Don't remind me"));
    SetDlgTopIfParentIsTop(dlg);
    CenterDlg(dlg);
    if (dlg.exec() == 1 && dontRemind)
        general.bWarningExcludeFailed = false;
}

// Turns a scheduled task into settings and starts it, without the countdown and without the checks
// in OnBtnRecord. The values are written into the shared record, since StartRecord reads them from
// there. The user's auto-stop switch is saved first and given back by endTaskRecording.
void QMainWgt::StartRecordTask(QRecordTaskInfo* info)
{
    if (!info || IsRecording() || !m_pTaskManager)
        return;
    // The bits of types are 1 for the screen, 2 for sound and 4 for the camera. The mode is the
    // first match of screen, camera and sound: 5 records the screen with the camera as overlay, 6
    // the camera with sound, 2 sound alone.
    const int types = m_pTaskManager->getTaskSupportRecordType(*info);
    if (types == 0)
        return;
    QProjectSetting& settings = zvRecorderSettings();
    RecordSetting& rec = settings.q_record;
    const Record_Mode mode = (types & 1) ? RecordMode_Screen : (types & 4) ? RecordMode_Camera : RecordMode_AudioOnly;
    for (int i = 0; i < m_cmbRecordMode->count(); ++i) {
        if (m_cmbRecordMode->itemData(i, Qt::UserRole).toInt() == mode) {
            // Blocked because ChangeRecordMode is called below in any case, even if the row does
            // not change; with the signal the mode would be set up twice.
            const bool blocked = m_cmbRecordMode->blockSignals(true);
            m_cmbRecordMode->setCurrentIndex(i);
            m_cmbRecordMode->blockSignals(blocked);
            break;
        }
    }
    // A dialog left open must not hold up a start that nobody may be there to attend to.
    OnCloseOtherDlgs();
    if (m_pMainWindow)
        m_pMainWindow->show();
    ChangeRecordMode(mode);

    if (types & 1) {
        QMultiMonitorEnumerator monitors;
        monitors.EnumAllMonitors();
        const QList<MonitorEntry*> list = monitors.GetMonitorsInfo();
        for (int i = 0; i < list.size(); ++i) {
            MonitorEntry* m = list[i];
            if (m && m->name == info->sc_screen_dispaly) {
                // Returns at once if this monitor is already in use, so the values set after the
                // call do not rely on it.
                OnScreenChanged(i, m->geometry);
                m_rcScreen = m->geometry;
                QGlobalCurrentMonitorInfo::SetGeometry(m->geometry);
                QGlobalCurrentMonitorInfo::SetName(m->name);
                break;
            }
        }
        if (m_pSelectRecordAreaWgt)
            m_pSelectRecordAreaWgt->UpdateCurrentMonitor(true);
        const QRect r = info->rtc_screen_rect;
        // Edges that are crossed, as in a default QRect with left 0 and right -1, stand for the
        // full screen.
        if (r.left() > r.right() || r.top() > r.bottom()) {
            if (m_pSelectRecordAreaWgt)
                m_pSelectRecordAreaWgt->OnBtnFullScreen();
        } else {
            rec.posRec = r.topLeft();
            // Both edges belong to the area, hence the 1: left 100 and right 739 make a width of
            // 640.
            const QSize size(r.right() - r.left() + 1, r.bottom() - r.top() + 1);
            if (m_pSelectRecordAreaWgt)
                m_pSelectRecordAreaWgt->setRecordSize(size);
            rec.szRec = size;
            if (m_pTransparentWgt)
                m_pTransparentWgt->setClearRect(QRect(rec.posRec, size));
            if (m_pRecordCrop)
                m_pRecordCrop->setRecordRect(rec.posRec, size);
        }
    }

    // Switched off first, so a task without sound records none, whatever the user had ticked. In
    // nc_record_audio 0 stands for the system sound, 1 for the microphone and 2 for both.
    rec.bSystemAudio = false;
    rec.bMicAudio = false;
    if (types & 2) {
        rec.bSystemAudio = info->nc_record_audio == 0 || info->nc_record_audio == 2;
        rec.bMicAudio = info->nc_record_audio == 1 || info->nc_record_audio == 2;
    }
    if (m_pSelectRecordInputWgt) {
        m_pSelectRecordInputWgt->setBtnMicChecked(rec.bMicAudio);
        m_pSelectRecordInputWgt->setBtnSystemChecked(rec.bSystemAudio);
        m_pSelectRecordInputWgt->SystemAudioChange();
        m_pSelectRecordInputWgt->MicAudioChange();
    }

    const bool camera = types & 4;
    settings.q_camera.bCameraOn = camera;
    if (m_pCameraDeviceWgt) {
        m_pCameraDeviceWgt->setBtnCameraChecked(camera);
        m_pCameraDeviceWgt->SetCameraOn(camera);
        if (camera)
            m_pCameraDeviceWgt->setCurCamera(info->sc_recotd_webcam_id, info->sc_recotd_webcam_name);
    }

    // The executor has to know the task before StartRecord runs, because that ends by calling
    // OnRecordStart on it.
    if (m_pTaskCtrl)
        m_pTaskCtrl->setExecTask(info, -1);

    // The user's own rule rests during the run. A completion action of the task goes into the
    // one-off rule with bFromTask set, which AutoStopProcess returns ahead of any other. Stop type
    // 2 or completion type 0 leaves no action behind.
    m_bAutoStopBackup = settings.q_autostop.bAutoStop;
    settings.q_autostop.bAutoStop = false;
    OneOffAutoStopSetting& oneOff = settings.q_oneoffautostop;
    oneOff.bInUse = false;
    oneOff.bFromTask = false;
    oneOff.bAutoStop = false;
    oneOff.eRecordComplete = 0;
    if (info->nc_stop_type != 2 && info->nc_completion_type != 0) {
        oneOff.bInUse = true;
        oneOff.bFromTask = true;
        oneOff.eRecordComplete = info->nc_completion_type;
    }

    // Set before StartRecord, which leaves out the window warning for a task. From now on a quit
    // also restores the user's rule through restoreTaskBackupAtQuit.
    m_bRecorderTask = true;
    StartRecord(false);
    if (!IsRecording())
        endTaskRecording(); // nothing started: the user's own rule is back
}

// ---- pause, resume, cut, stop ---------------------------------------------------

void QMainWgt::PauseRecord()
{
    // Only a running recording can be paused, so a repeated request, or one that arrives after the
    // stop, does nothing.
    if (m_eRecordState != RecordState_Recording)
        return;
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordPause();
    if (m_pRecordObj)
        m_pRecordObj->pauseRecorder();
    m_eRecordState = RecordState_Paused;
    if (currentRecordMode() != RecordMode_AudioOnly && m_pRecordCrop)
        m_pRecordCrop->showPauseRecordMode(true);
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->setRecordState(false);
    UpdateRecordTrayMenu(m_eRecordState);
}

// Undoes PauseRecord in the opposite order. There the executor is told before the recorder pauses,
// here after it goes on, so the time the executor takes as running lies within the recorder's own.
void QMainWgt::ContinueRecord()
{
    if (m_eRecordState != RecordState_Paused)
        return;
    if (m_pRecordObj)
        m_pRecordObj->continueRecorder();
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordResume();
    m_eRecordState = RecordState_Recording;
    if (currentRecordMode() != RecordMode_AudioOnly && m_pRecordCrop)
        m_pRecordCrop->showPauseRecordMode(false);
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->setRecordState(true);
    UpdateRecordTrayMenu(m_eRecordState);
}

// Finishes the current file and goes on in a new one without StopRecord: state and recording look
// remain, and no completion action runs. If the new file cannot be named or started, the recording
// ends for good through StopRecord(false, false).
void QMainWgt::cutRecord()
{
    if (!m_pRecordObj || !IsRecording())
        return;
    const bool paused = m_eRecordState == RecordState_Paused;
    const Record_Mode mode = currentRecordMode();
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordPause();
    m_pRecordObj->stopRecorder(); // the finished file's history entry is written here
    if (roadPictureMode(mode))
        ChangeRecordDlgStyle(true);
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->setRecordState(!paused);
    QString path;
    if (!CreateNewRecordOutpath(path)) {
        StopRecord(false, false);
        showRecordError(tr("The output path is invalid!"));
        return;
    }
    const float volume = m_pSelectRecordInputWgt ? m_pSelectRecordInputWgt->getDeviceVolume() : 100.0f;
    if (!m_pRecordObj->startRecorder(path, volume, m_bRecordVideo)) {
        StopRecord(false, false);
        showRecordError(startFailureText(path));
        return;
    }
    // A cut made while paused begins the new file paused, as the looks and the tray say.
    if (paused)
        m_pRecordObj->pauseRecorder();
    else if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordResume();
}

// Requests from the toolbar or the task executor can arrive when the recording is already over;
// StopRecord itself does not test for that.
void QMainWgt::OnStopRequested()
{
    if (IsRecording())
        StopRecord(true);
}

void QMainWgt::resetLiveDrawing()
{
    // Read before the tool box is hidden below. A visible tool box means that drawing holds the
    // keyboard, and only then is there a focus to give back.
    const bool drawing = m_pScreenToolBoxDlg && !m_pScreenToolBoxDlg->isHidden();
    // Strokes belong to one recording: they are removed at its start and end.
    if (m_pDrawScreenWgt) {
        m_pDrawScreenWgt->InitDrawDlg();
        m_pDrawScreenWgt->update();
        // Takes the drawing surface out of the window that shows it before both windows let go of
        // it. The surface belongs to this widget, which deletes it itself.
        m_pDrawScreenWgt->setParent(nullptr);
        m_pDrawScreenWgt->hide();
    }
    for (QDrawScreenDlg* dlg : {m_pDrawScreenDlg, m_pDrawScreenViewDlg}) {
        if (dlg) {
            dlg->setDrawScreenWgt(nullptr);
            dlg->hide();
        }
    }
    if (m_pScreenToolBoxDlg) {
        m_pScreenToolBoxDlg->InitToolBox();
        m_pScreenToolBoxDlg->hide();
    }
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->setBtnDrawChecked(false);
    if (drawing)
        giveFocusBack(m_focusBeforeDrawing);
}

void QMainWgt::restoreWindowsAfterRecording(Record_Mode mode, bool showCameraPicture)
{
    // The main window comes back in the normal stacking, whatever kept it on
    // top before and during the recording: the dialogs opened after it go
    // above it.
    if (m_pMainWindow)
        setWindowTopHint(*m_pMainWindow, false, false);
    if (roadPictureMode(mode))
        ChangeRecordDlgStyle(false);
    // ChangeRecordDlgStyle(false) has just shown the shade. Window and game mode offer no area to
    // choose, so shade and frame go away again.
    if (mode == RecordMode_Game || mode == RecordMode_Window) {
        if (m_pRecordCrop)
            m_pRecordCrop->hide();
        if (m_pTransparentWgt)
            m_pTransparentWgt->hide();
    }
    if ((mode == RecordMode_Screen || mode == RecordMode_Game) && m_pVideoModePreviewWgt) {
        m_pVideoModePreviewWgt->SetIsRecording(false);
        // The picture comes back only if bHideWebcam had hidden it for the recording and the user
        // has camera and display switched on. stopAbnormally passes false and leaves it hidden.
        if (showCameraPicture && m_pCameraDeviceWgt && m_pCameraDeviceWgt->HasCamera()
            && m_pCameraDeviceWgt->IsCameraOn() && zvRecorderSettings().q_general.bHideWebcam
            && m_pCameraDeviceWgt->IsCameraShow())
            m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
    }
}

// Called at the end of ordinary recordings too. m_bAutoStopBackup holds the user's switch only if
// a task ran, so it is written back only then.
void QMainWgt::endTaskRecording()
{
    QProjectSetting& settings = zvRecorderSettings();
    if (m_bRecorderTask)
        settings.q_autostop.bAutoStop = m_bAutoStopBackup;
    m_bRecorderTask = false;
}

void QMainWgt::restoreTaskBackupAtQuit()
{
    if (!m_bRecorderTask)
        return;
    QProjectSetting& settings = zvRecorderSettings();
    settings.q_autostop.bAutoStop = m_bAutoStopBackup;
    settings.q_oneoffautostop.bInUse = false;
    settings.q_oneoffautostop.bFromTask = false;
    m_bRecorderTask = false;
    settings.saveValues(); // the quit may already have written the file
}

// The regular end of a recording, also used to undo a start that failed. bSuccess false leaves out
// the recent area and the completion action; bHistory false keeps the History window closed. The
// completion action stands near the end because it may quit the program or switch the computer
// off.
void QMainWgt::StopRecord(bool bSuccess, bool bHistory)
{
    const Record_Mode mode = currentRecordMode();
    // Set before the recorder is stopped, so slots that run meanwhile see the recording as over;
    // RecordTimeOperate, for one, drops late time reports by it.
    m_eRecordState = RecordState_Stopped;
    emit sigMessageToParentProcess("[Recoder Stopped]");
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordEnd();
    if (m_pRecordObj)
        m_pRecordObj->stopRecorder();
    resetLiveDrawing();
    ChangeMainWindowUI(false);
    restoreWindowsAfterRecording(mode, true);
    TrayIconChanged(m_eRecordState);

    QProjectSetting& settings = zvRecorderSettings();
    int action = 0;
    if (bSuccess) {
        settings.q_record.addRecentRect();
        if (m_pSelectRecordAreaWgt)
            m_pSelectRecordAreaWgt->RefreshRecentSizeMenu();
        action = AutoStopProcess();
    }
    // Noted here because endTaskRecording clears the flag, while the one-off rule is cleared only
    // at the very end.
    const bool wasTask = m_bRecorderTask;
    endTaskRecording();
    m_bAutoStopWgtShown = false;
    // With a completion action to follow, History is not opened, as it would stand in the way of a
    // quit, sleep or shutdown.
    FinishRecordPreview(action == 0 && bHistory);
    sayLostSound();
    AutoStopCompleteActionExec(action);
    if (wasTask) {
        // The task's one-off rule is spent: later recordings follow the user's own.
        settings.q_oneoffautostop.bInUse = false;
        settings.q_oneoffautostop.bFromTask = false;
    }
}

// Builds the history record of a finished file, which the caller takes over. Backslashes in the
// path are turned into slashes, and the casts choose the long long form of QNodeValue for
// duration, size and time.
QHistoryChunk* zvHistoryEntryOf(const convertedInfo& info, const QString& mediaType)
{
    auto* entry = new QHistoryChunk(false);
    entry->SetValue("FilePath", QNodeValue(QString(info.strConvertedPath).replace("\\", "/")));
    entry->SetValue("Duration", QNodeValue((long long)info.llDuration));
    entry->SetValue("FileSize", QNodeValue((long long)info.llFileSize));
    entry->SetValue("CreateTime", QNodeValue((long long)info.llCreateTime));
    entry->SetValue("Title", QNodeValue(QString()));
    entry->SetValue("Artist", QNodeValue(QString()));
    entry->SetValue("Album", QNodeValue(QString()));
    entry->SetValue("Genre", QNodeValue(QString()));
    entry->SetValue("CoverPath", QNodeValue(info.strImgPath));
    entry->SetValue("Width", QNodeValue(info.nWidth));
    entry->SetValue("Height", QNodeValue(info.nHeight));
    entry->SetValue("FormatType", QNodeValue(info.strFormat));
    entry->SetValue("MediaType", QNodeValue(mediaType));
    entry->SetValue("IsNewFile", QNodeValue(true));
    return entry;
}

// Runs each time the recorder has finished a file, so also for each piece of a recording that is
// cut. m_strRecordFilePath then names the last piece, and FinishRecordPreview passes it to
// History.
void QMainWgt::OnSaveRecordFileInfo()
{
    if (!m_pRecordObj)
        return;
    convertedInfo info;
    m_pRecordObj->getConvertedInfo(info);
    m_strRecordFilePath = info.strConvertedPath;

    QHistoryChunk* entry = zvHistoryEntryOf(info, info.bVideoFile ? "Video" : "Audio");

    QHistoryManager manager(nullptr);
    manager.ReadHistory(QZVProjectPath::getAppDataPath() + "/" + "RecordHistory.xml", true);
    manager.AddHistoryItem(entry, false);
}

// Gets the recorded time in milliseconds, applies the auto-stop rule and otherwise updates the
// toolbar and the status item. A one-off rule in use replaces the user's own entirely, even with
// its bAutoStop off; a scheduled task relies on that.
void QMainWgt::RecordTimeOperate(uint64_t time)
{
    if (!IsRecording())
        return; // a late report after the stop
    const QProjectSetting& settings = zvRecorderSettings();
    const AutoStopSetting& rule = settings.q_oneoffautostop.bInUse
                                      ? static_cast<const AutoStopSetting&>(settings.q_oneoffautostop)
                                      : settings.q_autostop;
    if (rule.bAutoStop) {
        // Mode 1 stops at a time of day. A rule without a valid dtStopTime is read from nStopTime,
        // in seconds since the epoch.
        if (rule.eStopMode == 1) {
            const QDateTime stopAt =
                rule.dtStopTime.isValid() ? rule.dtStopTime : QDateTime::fromSecsSinceEpoch(rule.nStopTime);
            if (QDateTime::currentDateTime() >= stopAt) {
                StopRecord(true);
                return;
            }
        } else if (uint64_t(qMax<qint64>(0, rule.nLength)) * 1000u < time) {
            // Other modes stop by length. nLength is in seconds and time in milliseconds, so a
            // length of 90 stops at the first report above 90000. A negative length counts as 0;
            // the cast would otherwise make a huge number of it.
            StopRecord(true);
            return;
        }
    }
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->RecordTime(time);
    if (m_pStatusbarObject)
        m_pStatusbarObject->setRecorderTime(time);
}

// Returns the completion action of the rule in force and uses that rule up. 0 means none, 1 quit,
// 2 sleep and 3 shut down, as AutoStopCompleteActionExec reads them. The action of a task is
// returned at once; its rule is cleared later by the caller.
int QMainWgt::AutoStopProcess()
{
    QProjectSetting& settings = zvRecorderSettings();
    OneOffAutoStopSetting& oneOff = settings.q_oneoffautostop;
    if (oneOff.bFromTask)
        return oneOff.eRecordComplete;
    const bool useOneOff = oneOff.bInUse;
    const AutoStopSetting& rule = useOneOff ? static_cast<const AutoStopSetting&>(oneOff) : settings.q_autostop;
    const bool on = rule.bAutoStop;
    const int action = rule.eRecordComplete;
    // The user's own rule is switched off after a stop at a time of day, which lies in the past by
    // then, and after a stop by length without bRepeat. Left on, it would end the next recording
    // as well.
    if (on && !useOneOff) {
        AutoStopSetting& saved = settings.q_autostop;
        if (saved.eStopMode == 1 || (saved.eStopMode == 0 && !saved.bRepeat))
            saved.bAutoStop = false;
        CheckAutoStopBtnState();
    }
    // A one-off rule holds for a single recording and is spent even if its bAutoStop was off.
    oneOff.bInUse = false;
    oneOff.bAutoStop = false;
    return on ? action : 0;
}

void QMainWgt::CheckAutoStopBtnState()
{
    if (!m_btnAutoStop)
        return;
    OnChangeAutoStopBtnImage(zvRecorderSettings().q_autostop.bAutoStop);
}

// Quitting happens without a question. Sleep and shutdown show a dialog with a countdown first,
// and only the result 1, which the confirming button gives, carries them out; Cancel gives 0 and
// leaves the computer on.
void QMainWgt::AutoStopCompleteActionExec(int action)
{
    if (action == 1) {
        emit sigExit();
        return;
    }
    if (action != 2 && action != 3)
        return;
    const bool sleep = action == 2;
    QShutdownTipsDlg dlg(this);
    dlg.SetIsSleep(sleep);
    dlg.setTitle(tr("Notice"));
    dlg.setButtonStyle(QZVMessageBox::ButtonStyles());
    dlg.addButton(tr("Cancel"), 0, false);
    dlg.addButton(sleep ? tr("Sleep") : tr("Shut down"), 1, true);
    dlg.move(mapToGlobal(rect().center()) - QPoint(dlg.width() / 2, dlg.height() / 2));
    SetDlgTopIfParentIsTop(dlg);
    dlg.StartCountDown();
    if (dlg.exec() != 1)
        return;
    // Nothing the user set may be lost to the power-off.
    zvRecorderSettings().saveValues();
    if (m_pVideoFormatMgr)
        m_pVideoFormatMgr->saveCurFormat(QString());
    if (m_pAudioFormatMgr)
        m_pAudioFormatMgr->saveCurFormat(QString());
    KXLog("[UI] Completion action: %s", sleep ? "sleep" : "shut down");
    if (sleep)
        ZvCommonInterface::sleepComputer();
    else
        ZvCommonInterface::shutdownComputer();
}

// Returns to the idle state after a recording: History if wanted, then the meters and the camera
// watch, then the window to go on with. In camera mode that is the large view if it was open
// before the recording, otherwise the main window.
void QMainWgt::FinishRecordPreview(bool bHistory)
{
    const Record_Mode mode = currentRecordMode();
    const bool history = zvRecorderSettings().q_general.bOpenHistory && bHistory;
    // Hidden only behind History: an unmap and a map at once is only a chance
    // for the window manager to lose the window.
    if (m_pMainWindow && history)
        m_pMainWindow->hide();
    if (m_trayIcon)
        m_trayIcon->hide();
    TrayIconChanged(m_eRecordState);
    if (history) {
        if (m_pCameraToolbarWgt)
            m_pCameraToolbarWgt->hide();
        if (m_pFloatingCameraViewWgt)
            m_pFloatingCameraViewWgt->hide();
        ShowHistoryDlg(historyTypeOfRecordMode(mode), m_strRecordFilePath);
    }
    startVolumeListen();
    if (m_bCameraDeviceWatch && m_pCameraDeviceWgt)
        m_pCameraDeviceWgt->SetCameraDeviceWatch(true);
    if (m_trayIcon)
        m_trayIcon->show();
    if (mode == RecordMode_Camera) {
        if (m_pMainWindow)
            m_pMainWindow->setHidden(m_bCameraLargeView);
        if (m_pCameraToolbarWgt)
            m_pCameraToolbarWgt->setVisible(m_bCameraLargeView);
        if (m_pFloatingCameraViewWgt)
            m_pFloatingCameraViewWgt->setVisible(m_bCameraLargeView);
    } else if (m_pMainWindow) {
        m_pMainWindow->show();
    }
}

// Begins with a line break if there is a reason and is empty if there is none, so callers can
// append it without a test.
QString QMainWgt::recorderReasonLine() const
{
    const QString reason = m_pRecordObj ? m_pRecordObj->lastError() : QString();
    return reason.isEmpty() ? QString() : "\n" + tr("Reason: %1").arg(reason);
}

QString QMainWgt::startFailureText(const QString& path) const
{
    // Only what is there is named: a refused start leaves no file behind.
    QString text = tr("Recording failed!") + recorderReasonLine();
    // Names the file if it exists, otherwise its folder. If the folder is missing as well, neither
    // line is added.
    const QFileInfo file(path);
    if (file.isFile())
        text += "\n" + tr("File: %1").arg(QDir::toNativeSeparators(path));
    else if (file.absoluteDir().exists())
        text += "\n" + tr("Folder: %1").arg(QDir::toNativeSeparators(file.absolutePath()));
    return text;
}

void QMainWgt::WndRecordStopAccidently()
{
    // The false at the end says that the file itself is in order: stopAbnormally then shows this
    // text as a warning and leaves out the report on the file.
    stopAbnormally(
        tr("Recording has automatically stopped because the locked recording\nwindow was detected to be minimized or "
           "closed. To avoid this,\nplease make sure that the specified window is not minimized or\nclosed during "
           "recording."),
        false);
}

void QMainWgt::OnRecordFailed()
{
    // The signal is queued, so the recording may already have been stopped in another way when
    // this runs.
    if (!IsRecording() || !m_pRecordObj)
        return;
    // Taken before the stop, while the recorder is still working on that file; stopAbnormally
    // needs it to tell what is left on the disk.
    const QString path = m_pRecordObj->getRecordPath();
    // The reason is final once the engine has stopped.
    stopAbnormally(QString(), true, path);
}

// Called with true when a save begins and with false when it is over. A false without a notice is
// harmless, because deleting a null pointer does nothing.
void QMainWgt::OnRecordSaving(bool on)
{
    if (!on) {
        delete m_pSavingDlg;
        m_pSavingDlg = nullptr;
        return;
    }
    KXLog("[UI] The recording is being saved");
    if (!m_pSavingDlg) {
        // A range from 0 to 0 makes Qt show a busy bar instead of a percentage, as no progress is
        // reported here.
        m_pSavingDlg = new QProgressDialog(tr("Saving the recording..."), QString(), 0, 0, nullptr,
                                           Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        m_pSavingDlg->setWindowTitle(tr(kRoadTitle));
        // A notice: the stop's wait takes no input meanwhile, and the keys typed
        // during the save stay in the window the user types in (a modal window
        // would be given the keyboard).
        m_pSavingDlg->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        m_pSavingDlg->setAttribute(Qt::WA_ShowWithoutActivating);
        m_pSavingDlg->setMinimumDuration(0);
        // Auto close and auto reset are off, so the notice stays until OnRecordSaving(false)
        // deletes it.
        m_pSavingDlg->setAutoClose(false);
        m_pSavingDlg->setAutoReset(false);
    }
    m_pSavingDlg->show();
}

void QMainWgt::OnLowDiskSpace(QString folder)
{
    showRecordingNotice(tr(kRoadTitle),
                   tr("Little room is left in %1: the recording stops when the disk is full.")
                       .arg(QDir::toNativeSeparators(folder)),
                   10000);
}

// The input panel is told in any case. The notice is only for a running recording, which goes on
// in silence; sayLostSound names the gaps again when it has ended.
void QMainWgt::OnSoundServerLost()
{
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->soundServerLost();
    if (!IsRecording())
        return;
    KXLog("[UI] Error: the sound server went away; the recording goes on without sound");
    showRecordingNotice(tr(kRoadTitle),
                        tr("The sound server stopped: the recording goes on without sound until it is back."), 10000);
}

void QMainWgt::OnSoundServerBack()
{
    // The system sound is routed through the program's device on this server too.
    if (m_pSelectRecordInputWgt)
        m_pSelectRecordInputWgt->lookForLateSoundServer();
    if (!IsRecording())
        return;
    showRecordingNotice(tr(kRoadTitle), tr("The sound server is back: the recording has sound again."), 10000);
}

// Each pair holds the start and the end of a stretch without sound, in the recorder's time. A
// negative end means that the sound did not come back, and the text then reads "from ... on".
// Several stretches are joined with commas into one notice.
void QMainWgt::sayLostSound()
{
    const QList<QPair<qint64, qint64>> gaps = m_pRecordObj ? m_pRecordObj->soundGaps() : QList<QPair<qint64, qint64>>();
    if (gaps.isEmpty())
        return;
    QStringList stretches;
    for (const auto& gap : gaps) {
        const QString from = QRecordObject::converterTimer(quint64(gap.first));
        stretches << (gap.second < 0 ? tr("from %1 on").arg(from)
                                     : tr("from %1 to %2").arg(from, QRecordObject::converterTimer(quint64(gap.second))));
    }
    showRecordingNotice(tr(kRoadTitle),
                        tr("The sound server stopped during the recording: it has no sound %1.")
                            .arg(stretches.join(", ")),
                        10000);
}

// Ends a recording that the user did not stop: its window is gone or its file failed. The steps
// are those of StopRecord, with a message to the user before the completion action, and the area
// is not added to the recent ones. The guard ignores a second report of the same trouble.
void QMainWgt::stopAbnormally(const QString& message, bool failed, const QString& path)
{
    if (!IsRecording())
        return;
    const Record_Mode mode = currentRecordMode();
    emit sigMessageToParentProcess("[Recoder Stopped]");
    if (m_pRecordObj)
        m_pRecordObj->stopRecorder();
    m_eRecordState = RecordState_Stopped;
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordEnd();
    resetLiveDrawing();
    ChangeMainWindowUI(false);
    restoreWindowsAfterRecording(mode, false);
    TrayIconChanged(m_eRecordState);
    if (failed) {
        QString text = tr("The recording stopped: its file could not be written.") + recorderReasonLine();
        // Only a file that is still there is named as kept.
        const QFileInfo file(path);
        if (file.isFile())
            text += "\n" + tr("What was recorded until then is kept in:\n%1").arg(QDir::toNativeSeparators(path));
        else if (!file.absoluteDir().exists())
            text += "\n" + tr("The folder %1 is gone: the recording could not be kept.")
                                .arg(QDir::toNativeSeparators(file.absolutePath()));
        else
            text += "\n" + tr("The file %1 is gone: the recording could not be kept.").arg(QDir::toNativeSeparators(path));
        showRecordError(text);
    } else {
        KXLog("[UI] Message: %s", message.toUtf8().constData());
        QZVMessageBox::ShowMessage(this, message, tr(kRoadTitle), QZVMessageBox::WarningIcon,
                                   QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    }
    // A completion action is carried out after an abnormal end too, so a computer left alone still
    // goes to sleep or shuts down as arranged.
    const int action = AutoStopProcess();
    const bool wasTask = m_bRecorderTask;
    endTaskRecording();
    m_bAutoStopWgtShown = false;
    FinishRecordPreview(action == 0);
    sayLostSound();
    AutoStopCompleteActionExec(action);
    if (wasTask) {
        QProjectSetting& settings = zvRecorderSettings();
        settings.q_oneoffautostop.bInUse = false;
        settings.q_oneoffautostop.bFromTask = false;
    }
}

// In audio mode nothing is left to record, so the recording is ended as a failure, which also
// leaves out the completion action. The other modes go on with the picture.
void QMainWgt::AudioRecordFail()
{
    if (!IsRecording())
        return;
    const QString text = tr("There's a problem with your audio device. You cannot operate recording properly!");
    if (currentRecordMode() == RecordMode_AudioOnly) {
        showRecordError(text);
        StopRecord(false);
        return;
    }
    // The picture goes on; the user still learns that the sound is missing.
    KXLog("[UI] Error: the audio device failed; the recording goes on without its sound");
    showRecordingNotice(tr(kRoadTitle), text, 10000);
}

bool QMainWgt::trayShowsNotices() const
{
    // A hidden icon, or a desktop without a notification area, shows nothing.
    return m_trayIcon && m_trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
           && QSystemTrayIcon::supportsMessages();
}

// Written to the log in any case, so a notice that the desktop cannot show still leaves a trace.
void QMainWgt::showTrayNotice(const QString& title, const QString& message, int ms)
{
    KXLog("[UI] Tray notice: %s | %s | %d ms", title.toUtf8().constData(), message.toUtf8().constData(), ms);
    if (trayShowsNotices())
        m_trayIcon->showMessage(title, message, QSystemTrayIcon::Information, ms);
}

// Uses the tray where it can show messages, and a message box of its own otherwise. A new notice
// replaces the box still open, so they do not pile up during a long recording.
void QMainWgt::showRecordingNotice(const QString& title, const QString& message, int ms)
{
    if (trayShowsNotices()) {
        showTrayNotice(title, message, ms);
        return;
    }
    KXLog("[UI] Notice: %s | %s", title.toUtf8().constData(), message.toUtf8().constData());
    // Not modal: the recording and its toolbar go on while it shows.
    delete m_pNoticeBox;
    m_pNoticeBox = new QZVMessageBox(this);
    QZVMessageBox* box = m_pNoticeBox;
    // The box deletes itself when it is closed, and the pointer has to be cleared then. The
    // comparison keeps the end of an older box from clearing the pointer to a newer one.
    connect(box, &QObject::destroyed, this, [this, box] {
        if (m_pNoticeBox == box)
            m_pNoticeBox = nullptr;
    });
    box->setAttribute(Qt::WA_DeleteOnClose);
    // It comes while the user works in another window: the keyboard stays there.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    // With the main window on top of the others, a normal box would open beneath it.
    if (window()->windowFlags() & Qt::WindowStaysOnTopHint)
        box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->setTitle(title);
    box->setWindowTitle(title);
    box->setButtonStyle(QZVMessageBox::OkButton | QZVMessageBox::FirstButtonAccent);
    box->setMessageIcon(QZVMessageBox::WarningIcon);
    box->setMessage(message);
    box->show();
}

void QMainWgt::OnRecordingWindowRectChanged(QRect rc)
{
    // The recorded window moved or changed its size: the frame follows it.
    if (m_pRecordCrop && m_pRecordCrop->getRecordRect() != rc)
        m_pRecordCrop->setRecordRect(rc.topLeft(), rc.size());
    if (m_pVideoModePreviewWgt && !m_pVideoModePreviewWgt->isHidden())
        RefreshVideoCameraPreviewPos(rc);
}
// OnBtnSnapshot, OnBtnScreenShot and OnAddSnapshotToXML: QMainWgtScreenshot.cpp

// ---- hotkeys of the road --------------------------------------------------------

void QMainWgt::OnHotkeyPauseResume()
{
    KXLog("[UI] Hotkey %d: %s", 2, "OnHotkeyPauseResume");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    // During the countdown the state already says Recording, but there is nothing to pause yet.
    if (m_bCountdown)
        return;
    if (m_eRecordState == RecordState_Paused)
        ContinueRecord();
    else if (m_eRecordState == RecordState_Recording)
        PauseRecord();
}

void QMainWgt::OnHotkeyCut()
{
    KXLog("[UI] Hotkey %d: %s", 4, "OnHotkeyCut");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    if (IsRecording() && !m_bCountdown)
        cutRecord();
}

// One key starts and stops. During the countdown neither happens: the stop is left out because of
// m_bCountdown, and a new start is refused because the recording already counts as running.
void QMainWgt::OnHotkeyStartStop()
{
    KXLog("[UI] Hotkey %d: %s", 1, "OnHotkeyStartStop");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    if (IsRecording() && !m_bCountdown) {
        StopRecord(true);
        return;
    }
    // What the record button would do: nothing where it is greyed out (no
    // sound source ticked, no camera), so no empty recording is made.
    if ((m_pSelectRecordAreaWgt && m_pSelectRecordAreaWgt->isBlocked()) || !m_btnRecorder->isVisible()
        || !m_btnRecorder->isEnabled())
        return;
    OnBtnRecord();
    if (m_pMainWindow && m_pMainWindow->isMinimized())
        m_pMainWindow->hide();
}

// ---- tray menu and status item ------------------------------------------------------

void QMainWgt::OnTrayPauseResume()
{
    if (m_eRecordState == RecordState_Paused)
        ContinueRecord();
    else if (m_eRecordState == RecordState_Recording)
        PauseRecord();
}

// Unlike the hotkey it works during the countdown too: StartRecord sees the stopped state when the
// countdown returns, and gives up the prepared recording.
void QMainWgt::OnTrayStopRecord()
{
    if (IsRecording())
        StopRecord(true);
}

void QMainWgt::InitRecordTray()
{
    if (!m_pRecordTrayMenu) {
        m_pRecordTrayMenu = new QMenu(this);
        m_pActShowToolbar = new QAction(tr("Show Recording Toolbar"), this);
        // The %1 is a place for the hotkey, which UpdateRecordTrayMenu fills in; the call after
        // this block does it for the first time.
        m_pActPauseResume = new QAction(tr("Pause       %1"), this);
        m_pActStop = new QAction(tr("Stop        %1"), this);
        m_pRecordTrayMenu->addAction(m_pActShowToolbar);
        m_pRecordTrayMenu->addAction(m_pActPauseResume);
        m_pRecordTrayMenu->addAction(m_pActStop);
        connect(m_pActShowToolbar, &QAction::triggered, this, &QMainWgt::OnShowMainWindow);
        connect(m_pActPauseResume, &QAction::triggered, this, &QMainWgt::OnTrayPauseResume);
        connect(m_pActStop, &QAction::triggered, this, &QMainWgt::OnTrayStopRecord);
    }
    UpdateRecordTrayMenu(m_eRecordState);
    if (!m_pStatusbarObject) {
        m_pStatusbarObject = new QStatusbarObject(nullptr);
        m_pStatusbarObject->setStatusBarIcon(mainRes("/image/common/dlg_logo.png"));
        m_pStatusbarObject->setStatusBarAlternateIcon(mainRes("/image/common/dlg_logo.png"));
        connect(m_pStatusbarObject, &QStatusbarObject::emitShowRecorderView, this,
                &QMainWgt::OnShowRecorerStatusToolbar);
        connect(m_pStatusbarObject, &QStatusbarObject::emitHideRecorderView, this, &QMainWgt::OnHideRecorerDlg);
    }
}

// Writes the two entries with the hotkeys now in force. Ids 2 and 1 are pause/resume and
// start/stop, as in kMainHotkeyRows. A key that is not found leaves its place in the text empty.
void QMainWgt::UpdateRecordTrayMenu(RecordState state)
{
    if (!m_pActPauseResume || !m_pActStop)
        return;
    QString pauseKey, stopKey;
    if (QZVShortcutCombined* items = QSRGlobalShortCut::GetSTObject()->appShortcutCombined()) {
        if (QZVShortCutItem* item = items->findIdItem(2))
            pauseKey = item->getShortCut(false);
        if (QZVShortCutItem* item = items->findIdItem(1))
            stopKey = item->getShortCut(false);
    }
    m_pActPauseResume->setText(
        (state == RecordState_Paused ? tr("Resume      %1") : tr("Pause       %1")).arg(pauseKey));
    m_pActStop->setText(tr("Stop        %1").arg(stopKey));
}

// Only the stopped state takes the status item away; a paused recording keeps it, since it can be
// resumed from there.
void QMainWgt::TrayIconChanged(RecordState state)
{
    UpdateRecordTrayMenu(state);
    if (!m_pStatusbarObject)
        return;
    if (state == RecordState_Stopped)
        m_pStatusbarObject->hideStatusBar();
    else
        m_pStatusbarObject->showStatusBar();
}

// The constructor registers the hotkeys before any tray icon has been handed over, so a failure
// found there is told to the user here.
void QMainWgt::SetTrayIcon(QSystemTrayIcon* icon, QMenu* menu)
{
    m_trayIcon = icon;
    m_trayMenu = menu;
    if (m_trayIcon && m_bHotkeyRegFailed)
        showTrayNotice(tr("Screen Recorder"), tr("Hotkey has been occupied, please change it."), 10000);
}

void QMainWgt::OnShowRecorerStatusToolbar(int x, int y)
{
    if (!m_pRecordTrayMenu)
        return;
    UpdateRecordTrayMenu(m_eRecordState);
    if (m_pRecordTrayMenu->isVisible())
        m_pRecordTrayMenu->hide();
    else
        m_pRecordTrayMenu->popup(QPoint(x, y));
}

void QMainWgt::OnHideRecorerDlg()
{
    if (m_pRecordTrayMenu)
        m_pRecordTrayMenu->hide();
}

void QMainWgt::OnShowMainWindow()
{
    if (!m_pMainWindow)
        return;
    // show() alone does not end the minimized state, so showNormal() comes first.
    if (m_pMainWindow->isMinimized())
        m_pMainWindow->showNormal();
    m_pMainWindow->show();
    if (IsRecording() && currentRecordMode() == RecordMode_Camera && m_pFloatingCameraViewWgt)
        m_pFloatingCameraViewWgt->show();
}

// Drawing and the camera view use windows of their own, which would stay on the screen without the
// toolbar, so both are put away with it.
void QMainWgt::OnBtnMin()
{
    emit sigRecordToolbarMinBtn();
    if (IsRecording() && currentRecordMode() == RecordMode_Camera && m_pFloatingCameraViewWgt)
        m_pFloatingCameraViewWgt->hide();
    OnDrawScreenEnable(false);
}

// Places a popup 2 pixels below the main window, at its right side: with the right edge at 999 and
// the bottom at 543, a popup 200 wide goes to (799, 545).
void QMainWgt::dockUnderMainWindow(QWidget* w)
{
    if (!w || !m_pMainWindow)
        return;
    const QRect mw = m_pMainWindow->geometry();
    w->move(mw.right() - w->width(), mw.bottom() + 2);
}

// Opens the auto-stop popup, or closes it if it is open. It and the drawing tools dock at the same
// place under the main window, so opening one closes the other; OnBtnDrawScreen does the same from
// its side.
void QMainWgt::OnShowRecordingAutoStopWgt()
{
    if (!m_pRecordingAutoStopWgt)
        return;
    const bool taskRunning = m_pTaskCtrl && m_pTaskCtrl->haveExecTask();
    m_pRecordingAutoStopWgt->RefreshSetting();
    dockUnderMainWindow(m_pRecordingAutoStopWgt);
    const bool showing = m_pRecordingAutoStopWgt->isHidden();
    m_bAutoStopWgtShown = showing;
    if (showing && m_pScreenToolBoxDlg && m_pScreenToolBoxDlg->isVisible()) {
        if (m_pRecordingToolbarWgt)
            m_pRecordingToolbarWgt->setBtnDrawChecked(false);
        OnDrawScreenEnable(false);
    }
    m_pRecordingAutoStopWgt->showTaskHint(taskRunning);
    m_pRecordingAutoStopWgt->setVisible(showing);
    if (showing)
        m_pRecordingAutoStopWgt->raise();
}

// ---- live drawing ----------------------------------------------------------------

void QMainWgt::InitLiveDrawing()
{
    // Drawing depends on the recording toolbar: the tool box is made as its child, and its pen is
    // what turns drawing on.
    if (!m_pRecordingToolbarWgt)
        return;
    // One drawing surface is shared by two windows: the view window only shows the strokes, the
    // drawing window takes the mouse. m_pCurDrawScreenDlg names the one that holds the surface, at
    // first the view window.
    m_pDrawScreenWgt = new QDrawScreenWgt(nullptr);
    m_pScreenToolBoxDlg = new QScreenToolBoxDlg(m_pRecordingToolbarWgt);
    m_pDrawScreenWgt->setToolBox(m_pScreenToolBoxDlg->drawToolBox());
    m_pScreenToolBoxDlg->InitToolBox();
    m_pDrawScreenViewDlg = new QDrawScreenDlg(true);
    m_pDrawScreenDlg = new QDrawScreenDlg(false);
    // While no monitor is known the rectangle is null and both windows keep their default place;
    // OnScreenChanged or the layout moves them later.
    if (!m_rcScreen.isNull()) {
        m_pDrawScreenViewDlg->setGeometry(m_rcScreen);
        m_pDrawScreenDlg->setGeometry(m_rcScreen);
    }
    m_pDrawScreenViewDlg->hide();
    m_pDrawScreenDlg->hide();
    m_pCurDrawScreenDlg = m_pDrawScreenViewDlg;
    m_pCurDrawScreenDlg->setDrawScreenWgt(m_pDrawScreenWgt);
    m_pCurDrawScreenDlg->hide();
    m_pScreenToolBoxDlg->hide();
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitDrawScreen, this, &QMainWgt::OnBtnDrawScreen);
    // The tool box and the toolbar stay above the drawing window; Escape
    // leaves drawing as the toolbar's pen does.
    m_pDrawScreenDlg->setKeepAbove({m_pScreenToolBoxDlg, m_pRecordingToolbarWgt});
    // Either window can ask to leave, and also after drawing has ended. A hidden tool box means
    // that there is nothing left to do.
    auto leaveDrawing = [this] {
        if (!m_pScreenToolBoxDlg || m_pScreenToolBoxDlg->isHidden())
            return;
        if (m_pRecordingToolbarWgt)
            m_pRecordingToolbarWgt->setBtnDrawChecked(false);
        OnDrawScreenEnable(false);
    };
    connect(m_pDrawScreenDlg, &QDrawScreenDlg::emitLeaveDrawing, this, leaveDrawing);
    connect(m_pScreenToolBoxDlg, &QScreenToolBoxDlg::emitLeaveDrawing, this, leaveDrawing);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitDrawScreen, QGASender::GASenderObject(),
            &QGASender::OnRecordingDraw);
}

// The tool box serves as the sign that drawing is on: hidden means that the pen starts it, visible
// that it ends it.
void QMainWgt::OnBtnDrawScreen()
{
    if (!m_pScreenToolBoxDlg)
        return;
    if (m_pScreenToolBoxDlg->isHidden()) {
        if (m_pRecordingAutoStopWgt && m_pRecordingAutoStopWgt->isVisible())
            OnShowRecordingAutoStopWgt(); // closes it
        OnDrawScreenEnable(true);
    } else {
        OnDrawScreenEnable(false);
    }
}

// Moves the one drawing surface to the window that takes the mouse when drawing begins, and back
// to the click-through window when it ends, so the strokes stay in view. A call with false while
// nobody draws is allowed, as OnBtnMin makes it, and leaves the focus alone.
void QMainWgt::OnDrawScreenEnable(bool enable)
{
    // Drawing takes the keyboard (Escape, text); its end gives it back.
    const bool drawing = m_pScreenToolBoxDlg && !m_pScreenToolBoxDlg->isHidden();
    if (enable && !drawing)
        rememberFocus(m_focusBeforeDrawing);
    if (m_pDrawScreenWgt) {
        if (!enable)
            m_pDrawScreenWgt->cleanAllSelected();
        m_pDrawScreenWgt->update();
        m_pDrawScreenWgt->setParent(nullptr);
        m_pDrawScreenWgt->hide();
        // Drawing takes the mouse; otherwise the strokes stay visible in the
        // window that lets every click through.
        QDrawScreenDlg* unused = enable ? m_pDrawScreenViewDlg : m_pDrawScreenDlg;
        m_pCurDrawScreenDlg = enable ? m_pDrawScreenDlg : m_pDrawScreenViewDlg;
        if (unused) {
            unused->setDrawScreenWgt(nullptr);
            unused->hide();
        }
        if (enable && m_pDrawScreenDlg && m_pRecordObj) {
            QList<quintptr> leftOut;
            for (unsigned long long id : m_pRecordObj->LeftOutWindows())
                leftOut << quintptr(id);
            m_pDrawScreenDlg->setLeftOutOfPicture(leftOut);
        }
        if (m_pCurDrawScreenDlg) {
            m_pCurDrawScreenDlg->setDrawScreenWgt(m_pDrawScreenWgt);
            m_pCurDrawScreenDlg->show();
            // Asked for with the toolbar's pen, which takes no focus itself:
            // drawing takes the keyboard (Escape, text) until it ends.
            if (enable)
                ZvWindowHints::giveFocusWhenShown(m_pCurDrawScreenDlg);
        }
    }
    if (!m_pScreenToolBoxDlg)
        return;
    if (enable) {
        dockUnderMainWindow(m_pScreenToolBoxDlg);
        m_pScreenToolBoxDlg->show();
        m_pScreenToolBoxDlg->raise();
    } else {
        m_pScreenToolBoxDlg->hide();
        if (drawing)
            giveFocusBack(m_focusBeforeDrawing);
    }
}

// Exchanges the task manager and the executor; null is accepted for either. The connections of the
// old executor to this widget are cut first, so it can no longer start, cut or stop a recording.
void QMainWgt::SetTaskObjects(QRecordTaskManager* manager, QRecordTaskCtrl* ctrl)
{
    if (m_pTaskCtrl)
        disconnect(m_pTaskCtrl, nullptr, this, nullptr);
    m_pTaskManager = manager;
    m_pTaskCtrl = ctrl;
    if (!m_pTaskCtrl)
        return;
    connect(m_pTaskCtrl, &QRecordTaskCtrl::emitExecTaskInfo, this, &QMainWgt::StartRecordTask);
    connect(m_pTaskCtrl, &QRecordTaskCtrl::emitExecTaskCut, this, &QMainWgt::cutRecord);
    connect(m_pTaskCtrl, &QRecordTaskCtrl::emitExecTaskStop, this, &QMainWgt::OnStopRequested);
    connect(m_pTaskCtrl, &QRecordTaskCtrl::emitHaveValidTask, this, &QMainWgt::OnBtnTaskChecked); // [tasks]
}

// Makes the toolbar that covers the panel during a recording, and the auto-stop popup that belongs
// to it. Button signals go to the slots that act; presses and moves are only passed on as this
// widget's own signals. The popup has no parent, so the destructor deletes it.
void QMainWgt::InitRecordingToolbar()
{
    QGASender* ga = QGASender::GASenderObject();
    m_pRecordingToolbarWgt = new QRecordingToolbarWgt(this);
    m_pRecordingToolbarWgt->setObjectName("m_pRecordingToolbarWgt");
    m_pRecordingToolbarWgt->hide();
    m_pRecordingToolbarWgt->SetRecordMode(currentRecordMode());
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitContinueRecord, this, &QMainWgt::ContinueRecord);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitPauseRecord, this, &QMainWgt::PauseRecord);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitStopRecord, this, &QMainWgt::OnStopRequested);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitCutRecord, this, &QMainWgt::cutRecord);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitMinRecord, this, &QMainWgt::OnBtnMin);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitSnapshotRecord, this, &QMainWgt::OnBtnSnapshot);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitAutoStopRecord, this,
            &QMainWgt::OnShowRecordingAutoStopWgt);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitPress, this, &QMainWgt::sigPress);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitMoveOffset, this, &QMainWgt::sigMoveOffset);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitPauseRecord, ga, &QGASender::OnRecordingPauseClick);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitCutRecord, ga, &QGASender::OnRecordingCutClick);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitSnapshotRecord, ga,
            &QGASender::OnRecordingSnapshotClick);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitAutoStopRecord, ga,
            &QGASender::OnRecordingAutostopClick);
    connect(m_pRecordingToolbarWgt, &QRecordingToolbarWgt::emitMinRecord, ga, &QGASender::OnRecordingMinimizeClick);
    // Needs InitRecordObj to have run; without the recorder object the toolbar would get no sound
    // wave to draw.
    if (m_pRecordObj)
        connect(m_pRecordObj, &QRecordObject::sigAudioWaveData, m_pRecordingToolbarWgt,
                &QRecordingToolbarWgt::OnSetAudioWaveData);
    m_pRecordingAutoStopWgt = new QRecordingAutoStopWgt(nullptr);
    m_pRecordingAutoStopWgt->hide();
    connect(m_pRecordingAutoStopWgt, &QRecordingAutoStopWgt::sigEditFinished, this,
            &QMainWgt::OnRecordingAutoStopWgtEditFinished);
    connect(m_pRecordingAutoStopWgt, &QRecordingAutoStopWgt::emitAutostop, m_pRecordingToolbarWgt,
            &QRecordingToolbarWgt::OnSetAutoStopBtnImage);
}

// ---- hotkeys -------------------------------------------------------------------

namespace {

// One system-wide hotkey: its id in the key table, its slot, the settings key
// that older versions kept it in, and the editions (bit per edition) that use it.
struct ZvMainHotkeyRow
{
    int id;
    void (QMainWgt::*slot)();
    // A pointer to a member of the settings' hotkey record, applied as keys.*row.text. It is read
    // only when keys are taken over from the older settings.
    QString HotKeySetting::*text;
    unsigned editions;
};

const ZvMainHotkeyRow kMainHotkeyRows[] = {
    {1, &QMainWgt::OnHotkeyStartStop, &HotKeySetting::strStartStop, 0x3f},
    {2, &QMainWgt::OnHotkeyPauseResume, &HotKeySetting::strPauseResume, 0x3f},
    {3, &QMainWgt::OnHotkeyScreenshot, &HotKeySetting::strSnapshot, 0x7b},
    {4, &QMainWgt::OnHotkeyCut, &HotKeySetting::strCut, 0x3f},
    {5, &QMainWgt::OnHotkeyShowWebcam, &HotKeySetting::strHideWebcam, 0x23},
    {6, &QMainWgt::OnHotkeyShowToolbar, &HotKeySetting::strHideToolbar, 0x3f},
};

// Looks at the bit whose number is the edition's value. 0x7b is 1111011 in binary, so an edition
// of value 2 lacks the screenshot key, while 0x23, 100011, admits only 0, 1 and 5. Values outside
// 0 to 7 have no hotkeys, which also keeps the shift in range.
bool zvEditionHasHotkey(const ZvMainHotkeyRow& row, RecorderProjectMode mode)
{
    return int(mode) >= 0 && int(mode) < 8 && (row.editions & (1u << int(mode)));
}

} // namespace

QList<int> QMainWgt::EditionHotkeyIds(RecorderProjectMode mode)
{
    QList<int> ids;
    for (const ZvMainHotkeyRow& row : kMainHotkeyRows) {
        if (zvEditionHasHotkey(row, mode))
            ids << row.id;
    }
    return ids;
}

// Gives the item the key written in text and registers it. The result tells only whether an item
// was there and the key could be registered, not whether the text was understood.
bool QMainWgt::RegisterShortcutFromText(QZVShortCutItem* item, const QString& text)
{
    if (!item)
        return false;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // A text that does not parse keeps the key the table loaded.
    if (QZVShortCutItem::analysisKeyAndmodifier(text, key, modifiers))
        item->setKeyAndModifiers(key, modifiers);
    return item->registerHotKey();
}

// Loads the key table, registers the keys this edition has and connects their slots. One key that
// fails does not end the loop; the failure is kept in m_bHotkeyRegFailed, and SetTrayIcon tells
// the user once there is an icon.
void QMainWgt::InitShortcut()
{
    const QString userFile = QZVProjectPath::getAppDataPath() + "/shortcut.xml";
    const QString defaultFile = QZVProjectPath::getResourcePath() + "/shortcutDefault.xml";
    const QString oldSettingsFile = QZVProjectPath::getAppDataPath() + "/" + "VideoDefaultSetting.xml";
    // Decided before loading: only a user without a key file of their own but
    // with the older settings file takes the keys from the settings record.
    const bool migrate = !QFileInfo::exists(userFile) && QFileInfo::exists(oldSettingsFile);

    QZVAppShortcutManager* manager = QSRGlobalShortCut::GetSTObject();
    manager->loadShortcutData(userFile, defaultFile);
    if (!m_pShortCutDelegate)
        m_pShortCutDelegate = new QSRShortCutDelegate();
    manager->setShortcutDelegate(m_pShortCutDelegate);

    if (QZVShortcutCombined* items = manager->appShortcutCombined()) {
        const HotKeySetting& keys = zvRecorderSettings().q_hotkey;
        bool allRegistered = true;
        for (const ZvMainHotkeyRow& row : kMainHotkeyRows) {
            if (!zvEditionHasHotkey(row, m_eProjectMode))
                continue;
            QZVShortCutItem* item = items->findIdItem(row.id);
            if (!item) {
                allRegistered = false;
                continue;
            }
            const bool ok = migrate ? RegisterShortcutFromText(item, keys.*row.text) : item->registerHotKey();
            // Connected even if registering failed, so the item reaches its slot as soon as it is
            // registered with another key. UniqueConnection keeps a repeated call from running the
            // slot twice.
            connect(item, &QZVShortCutItem::activated, this, row.slot, Qt::UniqueConnection);
            if (!ok) {
                allRegistered = false;
                if (migrate)
                    KXLog("shortcut %d regist failed.", row.id);
            }
        }
        m_bHotkeyRegFailed = !allRegistered;
        // Writing the key file ends the takeover: at the next start userFile exists, and the keys
        // are read from it alone.
        if (migrate)
            QZVShortcutXmlConfig::saveShortcutItem(userFile, items, false);
        else if (m_bHotkeyRegFailed)
            KXLog("[UI] Warning: Some shortcut regist failed.");
    }
    if (!m_acceptDlg)
        m_acceptDlg = new QAcceptDialog(nullptr);
}

// OnHotkeyScreenshot: QMainWgtScreenshot.cpp
void QMainWgt::OnHotkeyShowWebcam()
{
    KXLog("[UI] Hotkey %d: %s", 5, "OnHotkeyShowWebcam");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    if (!IsRecording() || !m_pCameraDeviceWgt || !m_pCameraDeviceWgt->HasCamera() || !m_pCameraDeviceWgt->IsCameraOn())
        return;
    // Each mode shows the camera in a window of its own. Passing the present visibility as the new
    // hidden state is what makes the key a toggle.
    switch (currentRecordMode()) {
    case RecordMode_Screen:
    case RecordMode_Game:
        // A hidden overlay shows again once it has a picture.
        if (m_pVideoModePreviewWgt)
            m_pVideoModePreviewWgt->SetHiddenWaitImage(m_pVideoModePreviewWgt->isVisible());
        break;
    case RecordMode_Camera:
        if (m_pFloatingCameraViewWgt)
            m_pFloatingCameraViewWgt->setHidden(m_pFloatingCameraViewWgt->isVisible());
        break;
    default: break;
    }
}

void QMainWgt::OnHotkeyShowToolbar()
{
    KXLog("[UI] Hotkey %d: %s", 6, "OnHotkeyShowToolbar");
    if (m_bHotkeyEditing) {
        emit emitHotkeyHasBeenUsed();
        return;
    }
    // During the countdown the main window has been hidden on purpose, and the key must not bring
    // it back early.
    if (!IsRecording() || m_bCountdown || !m_pMainWindow)
        return;
    // While recording the main window is the recording toolbar.
    m_pMainWindow->setVisible(!m_pMainWindow->isVisible());
}

void QMainWgt::OnCloseOtherDlgs()
{
    KeyApplication* app = KeyApplication::instance();
    if (!app)
        return;
    // Closing one dialog may destroy another: hold them weakly.
    QList<QPointer<QDialog>> dialogs;
    // The program's own list is copied, since closing a dialog can change it while it is being
    // walked.
    for (QDialog* d : *app->showDlgList())
        dialogs.append(d);
    for (int i = dialogs.size() - 1; i >= 0; --i) {
        QDialog* d = dialogs[i];
        if (!d || d == m_pMainWindow)
            continue;
        KXLog("[UI] OnCloseOtherDlgs %s", d->objectName().toUtf8().constData());
        d->close();
    }
}

void QMainWgt::OnBtnAutoStop()
{
    const bool overlayWasVisible = prepareModalDialog();
    {
        QAutoStopDlg dlg(this);
        QIAnyUtil::MoveToCenterOfParentWidget(&dlg, this);
        SetDlgTopIfParentIsTop(dlg);
        dlg.exec();
    }
    // Both buttons are set from the stored rule, so it does not matter how the dialog was closed.
    CheckAutoStopBtnState();
    if (m_pRecordingToolbarWgt)
        m_pRecordingToolbarWgt->OnSetAutoStopBtnImage(zvRecorderSettings().q_autostop.bAutoStop);
    restoreAfterModalDialog(overlayWasVisible, false);
}

void QMainWgt::OnShowWindowList(QPoint pt, bool game)
{
    if (!m_pWndSelectWgt)
        return;
    // On the monitor of the point; a point off every screen keeps the picker
    // on the recording monitor.
    QRect area = m_rcScreen;
    if (QGuiApplication::screenAt(pt))
        area = zvscreen::availableAreaFor(QRect(pt, QSize(1, 1)));
    else if (!area.isValid() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.isValid())
        m_pWndSelectWgt->move(QWndSelectWgt::KeepInside(pt, m_pWndSelectWgt->size(), area));
    // Set before the picker shows, so it opens with the list for the mode that asked.
    m_pWndSelectWgt->SetGameFilter(game);
    m_pWndSelectWgt->show();
    m_pWndSelectWgt->activateWindow();
}

void QMainWgt::OnGameTipsDlgExec()
{
    QGameTipsDlg tips(this);
    SetDlgTopIfParentIsTop(tips);
    tips.move(mapToGlobal(rect().center()) - QPoint(tips.width() / 2, tips.height() / 2));
    tips.exec();
}

void QMainWgt::OnChangeGameWaitingTimer(bool bPause)
{
    if (!m_pGameWaitTimer || !m_pGameWaitTimer->isActive())
        return;
    if (bPause)
        m_pGameWaitTimer->stop();
    else
        m_pGameWaitTimer->start(50);
}

void QMainWgt::OnSelectWindow(QString title, QRect rc)
{
    Q_UNUSED(rc);
    // The picker has already stored the choice in the settings record.
    if (currentRecordMode() == RecordMode_Game) {
        if (m_pSelectGameWgt)
            m_pSelectGameWgt->OnSetText(title);
        // The camera picture goes over the game it will be recorded with.
        if (m_pCameraDeviceWgt && m_pCameraDeviceWgt->HasCamera() && m_pCameraDeviceWgt->IsCameraOn()
            && m_pCameraDeviceWgt->IsCameraShow())
            OnRefreshVideoCameraPreviewPos();
    } else if (m_pSelectWindowWgt) {
        m_pSelectWindowWgt->OnSetText(title);
    }
    // With a choice made, both modes may record. Whether that window still exists is checked by
    // lookUpTargetWindow when the recording starts.
    m_btnRecorder->setEnabled(true);
}

#include "moc_QMainWgt.cpp"
