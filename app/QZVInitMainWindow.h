/*
 * The window is built in steps: the constructor only passes the parent on, setupUi adds the
 * central widget, and Init does the rest through virtual hooks. Buttons, menus and actions are
 * therefore null until Init has created them. Slots and hooks are virtual, so a subclass can
 * replace a single step and keep the order that Init fixes.
 */
#pragma once

#include "QBaseDrawWidget.h"

#include <QMargins>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QMenuBar;
class QTranslator;
class QZVBaseButton;

class Ui_MainWindow
{
public:
    QWidget* centralWidget = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

namespace Ui {
// Gives the form class its usual name in the Ui namespace, from which the window inherits
// centralWidget.
class MainWindow : public Ui_MainWindow {};
}

// The first application layer over the kit's frameless main window: title
// buttons, the Help menu, the log switch, About, product pages, update checks
// and one initialisation routine whose hooks the subclasses fill.
class QZVInitMainWindow : public QZVMainWindow, public Ui::MainWindow
{
    Q_OBJECT
public:
    // Decides whether InitLogInfo opens the log during Init or leaves that to the subclass.
    enum InitVersion { InitWithLog = 0, InitLogBySubclass = 1 };

    explicit QZVInitMainWindow(QWidget* parent = nullptr);
    ~QZVInitMainWindow() override;

    // Has to be called on a window whose subclass hooks are ready, after construction of this
    // base.
    void Init(InitVersion version);
    void setTranslator(QTranslator* translator);
    QTranslator* translator() const { return m_translator; }
    void resizeShow();
    void setWindowsFixed();
    void InitSystemTray() {}

    // These accessors return null before Init and do not hand over ownership.
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* showLogAction() const { return m_actShowLog; }
    QZVBaseButton* closeButton() const { return m_btnClose; }
    QZVBaseButton* minButton() const { return m_btnMin; }
    QZVBaseButton* maxButton() const { return m_btnMax; }
    QZVBaseButton* restoreButton() const { return m_btnRestore; }
    QZVBaseButton* menuButton() const { return m_btnMenu; }

    // The three header lines every start of the log gets.
    static void writeLogHeader();

public slots:
    // Installs the stored translator, if there is one, and with true also runs InitLanguge. It
    // does not call retranslateUi itself.
    virtual void LangugeChangeSet(bool bChange);

protected slots:
    virtual void OnClose();
    virtual void OnMenu();
    virtual void ActOnHome();
    virtual void ActOnHelp();
    virtual void ActOnAbout();
    virtual void ActOnPreferDlg();
    virtual void ActOnUpdates();
    virtual void ActShowLog();
    virtual void setAutoUpdate(bool bUpdate);
    virtual void OnMaxSize();
    virtual void OnRestoreSize();
    void OnBtnMax() override;
    virtual void iconActivated(QSystemTrayIcon::ActivationReason reason);
    virtual void setLogEnable(bool bEnable);
    virtual void trayActHideWindows();
    virtual void trayActShowWindows();
    virtual void trayActQuitWindows();
    virtual void trayIconActivatedTrigger();
    virtual void trayIconActivatedDoubleClick();

protected:
    virtual void retranslateUi();
    // Init calls this first, before it reads the project configuration.
    virtual void InitProjectInfo() = 0;
    virtual void InitMessageBox() = 0;
    // The invisible border around the drawn window. Button and menu bar positions are offsets from
    // its left and top, so it must return usable values by the time Init reads it.
    virtual QMargins mainTransparentMargins() = 0;
    virtual void InitMainMenuStyle() = 0;
    // Called by Init after the background image is set and before title, buttons and menu.
    virtual void InitSize() {}
    void resetControlLocation() override;
    virtual void InitBtn();
    virtual void InitMenu();
    virtual void InitUpdater() {}
    virtual void InitLogInfo();
    virtual void InitLogPath();
    virtual void InitLogMenuConfig();
    virtual void InitLanguge() {}
    virtual bool setLanguge(QString) { return true; }

    // Keeps the in-window menu bar inside the title band, clear of the
    // title buttons and the painted title.
    void placeMenuBar();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QPoint menuBarPos() const;

    // Deleted by the destructor.
    QTranslator* m_translator = nullptr;
    // While false, iconActivated ignores the tray icon.
    bool m_bActivation = true;
    QZVBaseButton* m_btnMenu = nullptr;
    QZVBaseButton* m_btnClose = nullptr;
    QZVBaseButton* m_btnMin = nullptr;
    QZVBaseButton* m_btnMax = nullptr;
    QZVBaseButton* m_btnRestore = nullptr;
    // Stays null unless a subclass fills it; the destructor deletes it.
    QMenu* m_popMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_actHome = nullptr;
    QAction* m_actHelp = nullptr;
    QAction* m_actAbout = nullptr;
    QAction* m_actPrefer = nullptr;
    QAction* m_actUpdates = nullptr;
    // Created by InitMenu or setLogEnable, whichever runs first.
    QAction* m_actShowLog = nullptr;
    // Set once placeMenuBar has fixed the bar's size; later calls only correct its position.
    bool m_menuBarSized = false;
    InitVersion m_initVersion = InitWithLog;
};
