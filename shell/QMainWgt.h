#pragma once

#include "RecordMode.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

class QAcceptDialog;
class QMenu;
class QSystemTrayIcon;

// The recorder's main widget that the main window hosts. For now it answers
// "not recording" and owns the hotkeys; the recording front end fills it in.
class QMainWgt : public QWidget
{
    Q_OBJECT
public:
    explicit QMainWgt(RecorderProjectMode mode, QWidget* parent = nullptr);
    ~QMainWgt() override;

    void HandleTaskMessage(const QString& message);
    void MainWindowStateChagned(int state);
    void SettingsDlgExec();
    void OnShowAraeRecordDlg();
    void OnResetWarning();
    void OnResetOutpath();
    void retranslateUi();
    void SetCamFloatingViewHidden(bool hidden);
    bool GetOnlyAudio() const { return false; }
    QPoint GetCameraBarPos() const { return QPoint(0, 0); }
    bool isRecorderTask() const { return false; }
    bool IsRecording() const { return false; }
    void SetToolbarHasProperPosition(bool proper) { m_toolbarProper = proper; }
    bool toolbarHasProperPosition() const { return m_toolbarProper; }
    void InitShortcut();
    // The frame's tray icon and its menu, which the widget hides, shows and
    // uses for notices; neither is owned.
    void SetTrayIcon(QSystemTrayIcon* icon, QMenu* menu);
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

    RecorderProjectMode projectMode() const { return m_mode; }

public slots:
    void OnHotkeyStartStop();
    void OnHotkeyPauseResume();
    void OnHotkeyScreenshot();
    void OnHotkeyCut();
    void OnHotkeyShowWebcam();
    void OnHotkeyShowToolbar();
    void OnCloseOtherDlgs();

signals:
    void sigRecordToolbarMinBtn();
    void sigMessageToParentProcess(QString message);
    void sigPress();
    void sigMoveOffset(QPoint offset);
    void sigScreenChanged(QRect rect);
    void sigAutoUpdate(bool on);
    void sigShowLog(bool on);
    void sigSetTrayIconVisible(bool visible);
    void sigExit();
    void sigMainwindowSwitchUI(bool record, Record_Mode mode);
    void emitClose();

private:
    RecorderProjectMode m_mode;
    bool m_toolbarProper = true;
    QAcceptDialog* m_acceptDlg = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
};
