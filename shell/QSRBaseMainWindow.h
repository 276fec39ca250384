#pragma once

#include "QDQSubMainWindow.h"
#include "QSRFrameCore.h"
#include "RecordMode.h"

#include <QPoint>
#include <QRect>

class QDialog;
class QMenu;
class QSystemTrayIcon;
class QZVAppProjectSetting;

// The recorder's main window frame: start-up, the main widget, what closing
// means, the tray icon, and the switch between the normal window and the
// recording toolbar.
class QSRBaseMainWindow : public QDQSubMainWindow, public QSRFrameCore
{
    Q_OBJECT
public:
    explicit QSRBaseMainWindow(QWidget* parent = nullptr);
    ~QSRBaseMainWindow() override;

    void Init() override;
    void CreateMainWidget(RecorderProjectMode mode, QWidget* parent);
    void setGlobalFunction();
    static QString getDID();
    void saveValueToXmlFile() {}

    void HideToolbar();
    void WindowTopHint(QDialog& dialog);
    void setWindowTopHint(QWidget& widget, bool onTop, bool show);

    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* trayMenu() const { return m_trayMenu; }

    void resetAllWarning() override;
    void resetAllOutpath() override;
    void mainInfoInitSubProject() override;
    void setSubProjectTitle(QString title) override;

public slots:
    void handleMessage(const QString& msg) override;
    virtual void sendMessageToProgress(QString msg);
    virtual void OnSendRecordFileToProgressEx(QString path);
    virtual void OnBtnMin();
    void OnClose() override;
    void iconActivated(QSystemTrayIcon::ActivationReason reason) override;
    void ActOnPreferDlg() override;
    void ActOnAbout() override;
    virtual void OnUpdate();
    void LangugeChangeSet(bool bChange) override;
    void OnCheckInstallDevice();
    void OnGetPressPos();
    void OnMoveOffset(QPoint offset);
    virtual void OnSwitchUI(bool record, Record_Mode mode);
    virtual void OnSwitchGridViewInfo(bool record);
    virtual void OnScreenChanged(QRect rect);
    virtual void OnExit();

protected:
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

public:
    void setVisible(bool visible) override;

protected:
    void retranslateUi() override;
    void InitProjectInfo() override;
    void InitMessageBox() override;
    QMargins mainTransparentMargins() override { return QMargins(8, 8, 8, 8); }
    void InitMainMenuStyle() override {}
    void InitSize() override;
    void resetControlLocation() override;
    void InitBtn() override;

    virtual void initGlobalPath() {}
    virtual void InitEmployer() {}
    virtual void InitGA();
    virtual void InitCtrls();
    virtual void InitAppInfo();
    virtual void InitMacScale();
    virtual void InitSystemTray();
    virtual bool setToolbarPosition();
    // The saved position, or on a first start one clear of the record area.
    void placeAtStart();
    // Notes the normal window's position for the next start.
    void rememberPosition();

    // The central settings object, made and installed on first use.
    static QZVAppProjectSetting* projectSetting();
    void quitByBase();

    QMenu* m_trayMenu = nullptr;
    bool m_shownOnce = false;
    bool m_activeWhenHidden = false;
};
