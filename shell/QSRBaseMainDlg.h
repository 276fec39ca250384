#pragma once

#include "QSRFrameCore.h"
#include "QSubrOutlineDialog.h"
#include "RecordMode.h"

#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>


// The main window frame rebuilt on the dialog chain, so the recorder's main
// widget can live in a frameless dialog. It shares the frame's behaviour
// (engine options, device check, fonts, recording form, placement) and differs
// in what it leaves out: no analytics, no language hook, no update checks, and
// closing never asks.
class QSRBaseMainDlg : public QDQSubMainDialog, public QSRFrameCore
{
    Q_OBJECT
public:
    explicit QSRBaseMainDlg(QWidget* parent = nullptr);
    ~QSRBaseMainDlg() override;

    void Init() override;
    void CreateMainWidget(RecorderProjectMode mode, QWidget* parent);
    void setGlobalFunction();
    static QString getDID();
    void saveValueToXmlFile() {}
    void HideToolbar();
    void WindowTopHint(QDialog& dialog);
    void setWindowTopHint(QWidget& widget, bool onTop, bool show);
    bool haveCustomTrayIcon() override { return true; }

    void setTrayIcon(QSystemTrayIcon* icon) { m_trayIcon = icon; }

    void resetAllWarning() override;
    void resetAllOutpath() override;
    void mainInfoInitSubProject() override { Init(); }
    void setSubProjectTitle(QString title) override;
    void retranslateUi() override;

public slots:
    virtual void OnBtnMin();
    virtual void OnClose();
    virtual void iconActivated(QSystemTrayIcon::ActivationReason reason);
    virtual void ActOnPreferDlg();
    virtual void OnUpdate();
    virtual void LangugeChangeSet(bool) {}
    virtual void OnSwitchUI(bool record, Record_Mode mode);
    virtual void OnSwitchGridViewInfo(bool record);
    virtual void OnScreenChanged(QRect rect);
    virtual void OnSetTrayIconVisible(bool visible);
    void checkInstallDevice();
    void OnGetPressPos();
    void OnMoveOffset(QPoint offset);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resetControlLocation() override;
    void InitProjectInfo() override;
    QMargins mainTransparentMargins() override { return QMargins(8, 8, 8, 8); }
    void InitSize() override;
    void InitBtn() override;

    virtual void initGlobalPath() {}
    virtual void InitEmployer() {}
    virtual void InitGA() {}
    virtual void InitCtrls();
    virtual void InitAppInfo() {}
    virtual void InitMacScale();
    virtual void InitSystemTray() {}
    virtual bool setToolbarPosition();

    bool m_bTrayActivation = true;
};

// The dialog twin of the program's main window.
class QMainDialog : public QSRBaseMainDlg
{
    Q_OBJECT
public:
    explicit QMainDialog(QWidget* parent = nullptr);
    ~QMainDialog() override;

    void Init() override;

protected:
    void InitSize() override;
};
