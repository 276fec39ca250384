#pragma once

#include "CameraInfo.h"
#include "QHistoryModel.h"
#include "QBaseDrawWidget.h"
#include "QImageExtraProcess.h"
#include "RecordMode.h"

#include <thread>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QProgressDialog;
class QAcceptDialog;
class QDQFormatInfo;
struct AttributeSetting;
class QCameraDeviceWgt;
class QCameraSettingWgt;
class QCameraOpeningDlg;
class QCameraPreviewWgt;
class QCameraToolbarWgt;
class QDialog;
class QFloatingCameraViewWgt;
class QAction;
class QMenu;
class QRecordTaskCtrl;
class QRecordTaskInfo;
class QRecordTaskListDlg;
class QRecordTaskManager;
class QRecordingAutoStopWgt;
class QSelectGameWgt;
class QSelectWindowWgt;
class QWndSelectWgt;
class QRecordingToolbarWgt;
class QStatusbarObject;
class QRecordAudioObject;
class QRecordCropDlg;
class QRecordObject;
class QSystemTrayIcon;
class QTimer;
class QTransparentWidget;
class QVideoModePreviewWgt;
class QZVBaseButton;
class QZVColorPickerTool;
class QZVComboBox;
class QZVDialog;
class QZVFormatManager;
class QZVMessageBox;
class QZVScreenShotDlg;
class QScreenShotHintDlg;
class ZvBackdropShot;
class QZVShortCutItem;
class QSRShortCutDelegate;
class QDrawScreenWgt;
class QDrawScreenDlg;
class QScreenToolBoxDlg;
class SelectRecordAreaWgt;
class SelectRecordInputWgt;

// The recording state: stopped, recording, paused.
enum RecordState : int { RecordState_Stopped = 0, RecordState_Recording = 1, RecordState_Paused = 2 };

// The recorder's central widget inside the main window: the record mode, the
// panels of each mode, the record-area overlay windows, the recorder and the
// level objects, the camera windows and the output formats.
class QMainWgt : public QZVWidget
{
    Q_OBJECT
public:
    enum MainWndState { MainWnd_Show = 0, MainWnd_Hide = 1, MainWnd_Move = 2 };

    explicit QMainWgt(RecorderProjectMode mode, QWidget* parent = nullptr);
    ~QMainWgt() override;

    // The shell's entry points.
    void MainWindowStateChagned(int state);
    void retranslateUi();
    bool GetOnlyAudio() const { return m_bOnlyAudio; }
    void SetOnlyAudio(bool on) { m_bOnlyAudio = on; }
    void OnShowAraeRecordDlg();
    void HandleTaskMessage(const QString& message);
    void HandleQuorbelMessage(const QString& message);
    void HandleLumaTroveMessage(const QString& message);
    void SettingsDlgExec();
    void OnResetWarning();
    void OnResetOutpath();
    void SetCamFloatingViewHidden(bool hidden);
    void SetCamLargeViewHidden(bool hidden);
    QPoint GetCameraBarPos() const;
    void SetToolbarHasProperPosition(bool proper) { m_bToolbarHasProperPosition = proper; }
    bool toolbarHasProperPosition() const { return m_bToolbarHasProperPosition; }
    RecordState GetRecordState() const { return m_eRecordState; }
    bool IsRecording() const { return m_eRecordState != RecordState_Stopped; }
    bool isRecorderTask() const { return m_bRecorderTask; }
    void InitShortcut();
    // The frame's tray icon and its menu, which the widget hides, shows and
    // uses for notices; neither is owned.
    void SetTrayIcon(QSystemTrayIcon* icon, QMenu* menu);
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // The scheduled-task list and its executor; neither is owned. The widget
    // starts a due task and follows its cuts and its end.
    void SetTaskObjects(QRecordTaskManager* manager, QRecordTaskCtrl* ctrl);
    RecorderProjectMode projectMode() const { return m_eProjectMode; }

    static QString SelectingRectTextCallback(const QRect* rc);
    static Record_Mode GetReocrdMode(RecorderProjectMode mode);

    // Record modes and layout.
    void ChangeRecordMode(Record_Mode mode);
    void ChangeUIByRecordMode(Record_Mode mode);
    void showRecordMode(bool video);
    void ChangeMainWindowUI(bool recording);
    void ChangeRecordDlgStyle(bool recording);
    void resetControlLocation() override;
    void MainWindowShow();
    void MainWindowHide();
    void MainWindowMove();

    // Window-top operations; q_record.bDlgTop follows.
    void setWindowTopHint(QWidget& w, bool top, bool show);
    bool IsWindowTopHint(QWidget& w);
    void SetDlgTopIfParentIsTop(QDialog& dlg);

    // Formats and recorder objects.
    void InitFormatManager();
    void changeFormatSetting();
    void FormatMgrToCvtSetting();
    // One format description into converter settings; the preset mode gives
    // the quality of a video format that takes it from the preset.
    static void FormatInfoToCvtSetting(const QDQFormatInfo& info, AttributeSetting* out, bool video, int presetMode);
    void startVolumeListen();
    void stopVolumeListen();

    // The History window (QMainWgtHistory.cpp): runs it modally on a type and
    // file; the history button opens it on every type.
    void ShowHistoryDlg(QHistorySortModelEx::FileType type, QString file);
    void OnHistoryDlg();
    // The type the window shows after a recording of the mode.
    static QHistorySortModelEx::FileType historyTypeOfRecordMode(Record_Mode mode);
    void RefreshVideoCameraPreviewPos(QRect area);

    // The recording road.
    bool CheckOutputPath(Record_Mode mode);
    // A new free file name in the output folder of the current mode; false
    // when that folder cannot be made. Nothing is created.
    bool CreateNewRecordOutpath(QString& path);
    void startReciprocalDlg();
    int AutoStopProcess();
    void AutoStopCompleteActionExec(int action);
    void CheckAutoStopBtnState();
    QString recordFilePath() const { return m_strRecordFilePath; }
    bool isCountingDown() const { return m_bCountdown; }

    // Tray and status item.
    void InitRecordTray();
    void UpdateRecordTrayMenu(RecordState state);
    void TrayIconChanged(RecordState state);
    QMenu* recordTrayMenu() const { return m_pRecordTrayMenu; }
    QStatusbarObject* statusItem() const { return m_pStatusbarObject; }
    QRecordingToolbarWgt* recordingToolbar() const { return m_pRecordingToolbarWgt; }

    // Parts for the tests and the recording road.
    QZVComboBox* recordModeCombo() const { return m_cmbRecordMode; }
    SelectRecordAreaWgt* areaPanel() const { return m_pSelectRecordAreaWgt; }
    SelectRecordInputWgt* inputPanel() const { return m_pSelectRecordInputWgt; }
    QWndSelectWgt* windowPicker() const { return m_pWndSelectWgt; }
    QSelectWindowWgt* windowPanel() const { return m_pSelectWindowWgt; }
    QSelectGameWgt* gamePanel() const { return m_pSelectGameWgt; }
    QCameraDeviceWgt* cameraPanel() const { return m_pCameraDeviceWgt; }
    QCameraPreviewWgt* cameraPreview() const { return m_pCameraPreviewWgt; }
    QVideoModePreviewWgt* cameraOverlay() const { return m_pVideoModePreviewWgt; }
    QCameraOpeningDlg* cameraWaitPopup() const { return m_pCameraOpeningDlg; }
    QRecordObject* recordObject() const { return m_pRecordObj; }
    QRecordAudioObject* systemLevelObject() const { return m_pSystemAudioObj; }
    QRecordAudioObject* micLevelObject() const { return m_pMicAudioObj; }
    QRecordCropDlg* recordCrop() const { return m_pRecordCrop; }
    QTransparentWidget* dimOverlay() const { return m_pTransparentWgt; }
    QZVFormatManager* videoFormatManager() const { return m_pVideoFormatMgr; }
    QZVFormatManager* audioFormatManager() const { return m_pAudioFormatMgr; }
    QZVBaseButton* recordButton() const { return m_btnRecorder; }
    int runningThreadCount() const { return m_nRunningThreadCnt; }
    bool isAreaOverlayOn() const { return m_bShowAreaDlg; }
    bool isRecordVideo() const { return m_bRecordVideo; }
    bool isFirstCameraStart() const { return m_bFirstCameraStart; }
    QRect recordScreen() const { return m_rcScreen; }
    void setPresetModeForTest(int mode) { m_nVFormatPresetMode = mode; }
    // How long the destructor waits for worker threads (ms).
    static void setThreadWaitLimit(int ms);

    // Hotkeys, preferences, dialog buttons and live drawing.
    // The hotkey ids an edition registers, in id order.
    static QList<int> EditionHotkeyIds(RecorderProjectMode mode);
    // The Preferences pages an edition shows, by their untranslated names, in order.
    static QStringList PreferencePageNames(RecorderProjectMode mode, bool videoFormats, bool audioFormats);
    bool RegisterShortcutFromText(QZVShortCutItem* item, const QString& text);
    bool hotkeyRegistrationFailed() const { return m_bHotkeyRegFailed; }
    bool isHotkeyEditing() const { return m_bHotkeyEditing; }
    void CheckWatermarkBtnState();
    QZVBaseButton* settingButton() const { return m_btnSetting; }
    QZVBaseButton* watermarkButton() const { return m_btnWatermark; }
    QZVBaseButton* autoStopButton() const { return m_btnAutoStop; }
    QZVColorPickerTool* areaMagnifier() const { return m_pAreaMagnifier; }
    QRecordingAutoStopWgt* autoStopPopup() const { return m_pRecordingAutoStopWgt; }
    QDrawScreenWgt* drawScreenWgt() const { return m_pDrawScreenWgt; }
    QDrawScreenDlg* drawScreenDlg() const { return m_pDrawScreenDlg; }
    QDrawScreenDlg* drawScreenViewDlg() const { return m_pDrawScreenViewDlg; }
    QScreenToolBoxDlg* screenToolBoxDlg() const { return m_pScreenToolBoxDlg; }

public slots:
    void OnHotkeyStartStop();
    void OnHotkeyPauseResume();
    void OnHotkeyScreenshot();
    void OnHotkeyCut();
    void OnHotkeyShowWebcam();
    void OnHotkeyShowToolbar();
    void OnCloseOtherDlgs();
    void OnTrayStartRecord();
    void OnTrayPauseResume();
    void OnTrayStopRecord();
    void OnShowMainWindow();
    // From a hotkey page: false while one of its fields is taking a key.
    void OnHotkeyEditing(bool enabled) { m_bHotkeyEditing = !enabled; }

    void OnRecordModeChanged(int index);
    void OnScreenChanged(int index, QRect rc);
    void showSelectAreaDlg(bool show);
    void AreaRectChange();
    void recordDlgToArea(QRect rc);
    void SelectAreaRect(QRect rc);
    void SelectAreaCancelled();
    void ShowPointAreaDlg();
    void KeepScaleChange(bool keep);
    void OnSetSelectingRect(QRect rc);
    void OnVFormatPresetMode(int mode) { m_nVFormatPresetMode = mode; }
    void OnMirroredChanged(bool, bool) {}

    // Camera handling.
    void OnVideoCameraOn(bool on);
    void OnCurCameraChanged(CameraInfo info, bool start);
    void OnCameraSettingsChanged(CameraSettings settings);
    void OnCameraStartResult(bool ok);
    void OnCameraSettingsChangedResult(bool ok);
    void OnVideoCameraPreviewHidden(bool hidden);
    void OnRefreshVideoCameraPreviewPos();
    void OnOpenCameraSetting();
    void OnCameraSettingDlg();
    void OnExitCameraLargeView();
    void OnCameraBarStartRecord();
    void OnCameraToolbarOrViewActivated();
    void OnCameraExisted(bool present);
    void OnKeyColorSettingsChanged(QKeyColorSetting setting);
    void OnVideoCameraPreivewWgtResize();

    // The recording road; these are connected here and filled in with it.
    void OnBtnRecord();
    void OnBtnSnapshot();
    void OnBtnScreenShot();
    void RecordTimeOperate(uint64_t time);
    void AudioRecordFail();
    void OnSaveRecordFileInfo();
    void OnRecordingWindowRectChanged(QRect rect);
    void WndRecordStopAccidently();
    // The recorder cannot go on (write error, full disk, folder gone): stopped as above,
    // with the reason and the file named.
    void OnRecordFailed();
    void OnLowDiskSpace(QString folder);
    // The sound server went away during a recording, and came back.
    void OnSoundServerLost();
    void OnSoundServerBack();
    void OnRecordSaving(bool on);
    void OnAddSnapshotToXML(QString path);

    void StartRecord(bool bShowReciprocal = true);
    void StartRecordTask(QRecordTaskInfo* info);
    void PauseRecord();
    void ContinueRecord();
    void cutRecord();
    void StopRecord(bool bSuccess = true, bool bHistory = true);
    // Ends a recording the user did not stop, tells why (`failed`: the recorder's own
    // reason and the file `path`), then goes on as a stop does.
    void stopAbnormally(const QString& message, bool failed, const QString& path = QString());
    QString startFailureText(const QString& path) const;
    void FinishRecordPreview(bool bHistory = true);
    void OnRecordFilePath(QString filePath) { m_strRecordFilePath = filePath; }
    void OnFilterWindowFail();
    void OnRecordingAutoStopWgtEditFinished() { m_bAutoStopWgtShown = false; }
    void OnShowRecordingAutoStopWgt();
    void OnBtnAutoStop();
    void OnShowWindowList(QPoint pt, bool game);
    void OnSelectWindow(QString title, QRect rc);
    void OnBtnMin();
    void OnShowRecorerStatusToolbar(int x, int y);
    void OnHideRecorerDlg();
    void OnBtnSetting(QString strTagName);
    void OnBtnSetting();
    void OnBtnWatermark();
    void OnChangeAutoStopBtnImage(bool on);
    void OnBtnDrawScreen();
    void OnDrawScreenEnable(bool enable);
    void OnBtnTest() { OnBtnScreenShot(); }
    void OnTestSlot() {}
    void OnGameTipsDlgExec();
    void OnChangeGameWaitingTimer(bool bPause);
    void OnGameWndShow() {}
    void OnRaiseRecordingWgts() {}

signals:
    void sigRecordToolbarMinBtn();
    void sigMessageToParentProcess(QString message);
    void sigPress();
    void sigMoveOffset(QPoint offset);
    void sigScreenChanged(QRect rect);
    void sigAutoUpdate(bool on);
    void sigShowLog(bool on);
    void sigExit();
    void sigSwitchTrayMenu(bool recording);
    void sigSetTrayIconVisible(bool visible);
    void sigMainwindowSwitchUI(bool record, Record_Mode mode);
    void emitHotkeyHasBeenUsed();
    void emitClose();

private slots:
    void AddRunningThreadCnt();
    void SubRunningThreadCnt();
    void OnVolumeDeviceStateChanged();
    void setAudioData(unsigned char*, int) {}
    // A stop asked for by the toolbar or the task executor: only while a
    // recording runs.
    void OnStopRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitCtrls();
    void InitModeCombo();
    void InitRecordObj();
    void InitVolumeObj();
    void showCameraWaitPopup();
    void hideCameraWaitPopup();
    void sizeCameraOverlay();
    void cameraFollowUpAfterPreferences(bool cameraRanBefore, bool accepted);
    Record_Mode currentRecordMode() const;
    void takeOverTargetRect(bool game);
    void InitRecordingToolbar();
    bool lookUpTargetWindow(Record_Mode mode);
    void restoreWindowsAfterRecording(Record_Mode mode, bool showCameraPicture);
    // "\nReason: <the recorder's last error>", or "" without one.
    QString recorderReasonLine() const;
    void resetLiveDrawing();
    void showTrayNotice(const QString& title, const QString& message, int ms);
    // A notice that must reach the user during a recording: on the tray when the
    // desktop has a notification area, else in a box of the program's own that
    // leaves the recording running.
    void showRecordingNotice(const QString& title, const QString& message, int ms);
    bool trayShowsNotices() const;
    // After a recording that lost its sound server: which stretches have no sound.
    void sayLostSound();
    void endTaskRecording();
    void restoreTaskBackupAtQuit();
    void showRecordError(const QString& text);
    // The Webcam page of the Preferences, wired to the camera panel and the camera object.
    QCameraSettingWgt* createWebcamSettingPage();
    // Around every modal dialog of the widget's buttons: the area overlay and
    // the camera overlay step aside while it runs.
    bool prepareModalDialog();
    void restoreAfterModalDialog(bool cameraOverlayWasVisible, bool relayoutCameraOverlay);
    void InitLiveDrawing();
    void dockUnderMainWindow(QWidget* w);
    QString screenshotToolTip() const;

    RecorderProjectMode m_eProjectMode;
    QWidget* m_pMainWindow = nullptr;
    RecordState m_eRecordState = RecordState_Stopped;
    bool m_bOnlyAudio = false;
    bool m_bShowAreaDlg = false;
    std::thread m_taskDaemonThread; // registers with the scheduler program
    bool m_bTearingDown = false;    // start-up work still waiting for the first paint is dropped
    bool m_bVolumeListenSet = false; // the meters were started or stopped since the start
    bool m_bVolumeListening = false; // the meters are wanted now (started last)
    bool m_bRecordVideo = true;
    bool m_bMicAudioBackup = false;
    bool m_bFirstCameraStart = true;
    bool m_bMonitorDirty = true;
    bool m_bCameraLargeView = false;
    bool m_bToolbarHasProperPosition = true;
    bool m_bSettingsDlgShown = false;
    bool m_bCameraDeviceWatch = true;
    bool m_bAutoStopWgtShown = false;
    bool m_bGameWaiting = false;
    bool m_bCountdown = false;
    bool m_bRecorderTask = false;
    bool m_bAutoStopBackup = false;
    bool m_bHotkeyEditing = false;
    bool m_bHotkeyRegFailed = false;
    QString m_strRecordFilePath;
    QTimer* m_pGameWaitTimer = nullptr;
    int m_nRunningThreadCnt = 0;
    int m_nVFormatPresetMode = 0;
    QRect m_rcScreen;
    QRect m_rcSelecting;
    QRect m_rcScreenModeRect;

    QImage* m_pIcons[6] = {};
    QZVBaseButton* m_btnSetting = nullptr;
    QZVBaseButton* m_btnSchedule = nullptr;
    QZVBaseButton* m_btnHistory = nullptr;
    QZVBaseButton* m_btnWatermark = nullptr;
    QZVComboBox* m_cmbRecordMode = nullptr;
    QZVBaseButton* m_btnRecorder = nullptr;
    QZVBaseButton* m_btnAutoStop = nullptr;
    QZVBaseButton* m_btnTask = nullptr;
    QZVBaseButton* m_btnScreenShot = nullptr;
    QZVBaseButton* m_btnClose = nullptr;

    SelectRecordAreaWgt* m_pSelectRecordAreaWgt = nullptr;
    SelectRecordInputWgt* m_pSelectRecordInputWgt = nullptr;
    QRecordCropDlg* m_pRecordCrop = nullptr;
    QTransparentWidget* m_pTransparentWgt = nullptr;
    QZVColorPickerTool* m_pAreaMagnifier = nullptr;
    QZVMessageBox* m_pGameWaitMsgBox = nullptr;

    QCameraDeviceWgt* m_pCameraDeviceWgt = nullptr;
    QCameraPreviewWgt* m_pCameraPreviewWgt = nullptr;
    QVideoModePreviewWgt* m_pVideoModePreviewWgt = nullptr;
    QFloatingCameraViewWgt* m_pFloatingCameraViewWgt = nullptr;
    QCameraToolbarWgt* m_pCameraToolbarWgt = nullptr;
    QCameraOpeningDlg* m_pCameraOpeningDlg = nullptr;
    QTimer* m_pCameraWaitLimit = nullptr;

    QRecordObject* m_pRecordObj = nullptr;
    QRecordAudioObject* m_pSystemAudioObj = nullptr;
    QRecordAudioObject* m_pMicAudioObj = nullptr;
    QZVFormatManager* m_pVideoFormatMgr = nullptr;
    QZVFormatManager* m_pAudioFormatMgr = nullptr;
    QZVDialog* m_pThreadWaitDlg = nullptr;

    QRecordingToolbarWgt* m_pRecordingToolbarWgt = nullptr;
    QRecordingAutoStopWgt* m_pRecordingAutoStopWgt = nullptr;
    QWndSelectWgt* m_pWndSelectWgt = nullptr;
    QSelectWindowWgt* m_pSelectWindowWgt = nullptr;
    QSelectGameWgt* m_pSelectGameWgt = nullptr;
    QRecordTaskManager* m_pTaskManager = nullptr;
    QRecordTaskCtrl* m_pTaskCtrl = nullptr;
    QMenu* m_pRecordTrayMenu = nullptr;
    QAction* m_pActShowToolbar = nullptr;
    QAction* m_pActPauseResume = nullptr;
    QAction* m_pActStop = nullptr;
    QStatusbarObject* m_pStatusbarObject = nullptr;
    QProgressDialog* m_pSavingDlg = nullptr; // shown while a stop still writes
    QZVMessageBox* m_pNoticeBox = nullptr;    // the recording notice without a tray

    QAcceptDialog* m_acceptDlg = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;

    // ---- screenshots and snapshots (QMainWgtScreenshot.cpp) ----
public:
    // A free "ScreenCapture_<time>.<format>" path inside the snapshot folder
    // (made when missing), numbered "(n)" when taken.
    static QString CreateNewScreenshotOutpath();
    static QZVBaseButton* CreateHistoryButton(QWidget* parent);
    QZVScreenShotDlg* screenShotDlg() const { return m_pScreenShotDlg; }
    QScreenShotHintDlg* shotHint() const { return m_pShotHintDlg; }
    QRecordCropDlg* shotCrop() const { return m_pShotCrop; }
    QZVColorPickerTool* shotMagnifier() const { return m_pShotMagnifier; }
    bool isScreenShotReady() const { return m_bScreenShotReady; }
    QZVBaseButton* historyButton() const { return m_btnHistory; }
    // The screenshot edition's settings: the screenshot settings dialog.
    void ShowScreenshotSettingDlg();
    // Followed magnifier panel offset for a point relative to the screen.
    static QPoint MagnifierOffsetFor(const QRect& screen, const QPoint& global);

private slots:
    void OnShotPictureTaken(const QImage& picture);
    void OnSelectShotRect(QRect rect);
    void OnShotPickCancelled();
    void OnRefreshShotMagnifier(QPoint pt);
    void OnRefreshMagnifier(QPoint pt);
    void OnScreenShotFinished();
    void OnShotSaveToFile(QString path);
    void OnShotCopyToClip();
    void OnOpenLocalFile(QString path);

private:
    void InitScreenshotParts();
    void ReleaseScreenshotParts();
    void disconnectScreenShotDlg();
    void followMagnifier(QZVColorPickerTool* magnifier, QPoint pt);
    // The pick of the screenshot's area ends: its magnifier, window and wiring go.
    void endShotPick();
    // The window the keys went to before a pick, a screenshot or drawing took
    // the keyboard, noted in `slot`; at its end the keys go back there (to the
    // main window when it was one of this program's or none). Nothing when
    // nothing was noted.
    static constexpr quint32 kFocusNotNoted = 0xffffffffu;
    void rememberFocus(quint32& slot);
    void giveFocusBack(quint32& slot);

    bool m_bScreenShotReady = true;
    ZvBackdropShot* m_pShotGrab = nullptr;
    QZVScreenShotDlg* m_pScreenShotDlg = nullptr;
    QRecordCropDlg* m_pShotCrop = nullptr;
    QZVColorPickerTool* m_pShotMagnifier = nullptr;
    QScreenShotHintDlg* m_pShotHintDlg = nullptr;
    QList<QMetaObject::Connection> m_shotCropConnections;
    quint32 m_focusBeforeShot = kFocusNotNoted;
    quint32 m_focusBeforePick = kFocusNotNoted; // the record area's pick
    quint32 m_focusBeforeDrawing = kFocusNotNoted; // drawing on the screen while recording
    // ---- end of screenshots and snapshots ----
    QSRShortCutDelegate* m_pShortCutDelegate = nullptr;
    QDrawScreenWgt* m_pDrawScreenWgt = nullptr;
    QDrawScreenDlg* m_pDrawScreenDlg = nullptr;
    QDrawScreenDlg* m_pDrawScreenViewDlg = nullptr;
    QDrawScreenDlg* m_pCurDrawScreenDlg = nullptr;
    QScreenToolBoxDlg* m_pScreenToolBoxDlg = nullptr;
    // ---- scheduled tasks, the scheduler program and login items (QMainWgtTasks.cpp)
public:
    // The scheduler program, installed beside this executable.
    static QString taskDaemonPath();
    QRecordTaskManager* taskManager() const { return m_pTaskManager; }
    QRecordTaskCtrl* taskCtrl() const { return m_pTaskCtrl; }
    // The task list window, made when first asked for.
    QRecordTaskListDlg* taskListDlg();
    QZVBaseButton* taskButton() const { return m_btnTask; }

public slots:
    // Registers the task list with the scheduler program (login item, start, message).
    void InitTaskDaemon();
    // Adds or removes this program's own login item.
    void setAutoStart(bool bStart);
    void OnBtnTask();
    void OnTaskListEditFinish();
    void OnBtnTaskChecked(bool bChk);

private:
    void InitTaskObjects();

    QRecordTaskListDlg* m_pTaskListDlg = nullptr;
    bool m_bRestorePreviewImage = false;
};
