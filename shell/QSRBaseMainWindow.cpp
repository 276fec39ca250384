/*
 * Carries the recorder's main window through start-up, recording, closing and teardown. Init reads
 * the settings, prepares analytics, updater, size, place and tray icon, then starts the timers;
 * CreateMainWidget follows it, because it passes the tray icon on and wires the widget's signals
 * to slots here. Those slots mostly add window policy around helpers in QSRFrameCore and zvframe.
 * m_recordForm says which of the two forms the frame has, and the show, move and screen handlers
 * consult it so that the toolbar's position and the normal window's saved position stay apart.
 */
#include "QSRBaseMainWindow.h"

#include "QSRFrameShared.h"

#include "KXLogFile.h"
#include "QConverterOperate.h"
#include "QGASender.h"
#include "QInitProject.h"
#include "QMainWgt.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QShowCloseDlg.h"
#include "QZVAppProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVGAManager.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZVHelper.h"
#include "ZvCommonInterface.h"
#include "ZvDeviceId.h"
#include "ZvOnScreen.h"
#include "ZvUpdater.h"
#include "ZvWindowHints.h"
#include "ZvWindowPlacement.h"
#include "ZvX11Activate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <QUuid>

namespace {
const char* const kProductTitle = "Zenvora Screen Recorder";
const char* const kFullVersion = "2.6.0.57";
} // namespace

// The core receives this object twice, as widget and as painter. It stores both as references, and
// its base is built after the window chain, so they refer to bases that already exist.
QSRBaseMainWindow::QSRBaseMainWindow(QWidget* parent) : QDQSubMainWindow(parent), QSRFrameCore(*this, *this)
{
    setupUi(this);
}

QSRBaseMainWindow::~QSRBaseMainWindow()
{
    // Goes first: it joins the device thread, which uses this object, and deletes the main widget
    // while the tray icon and menu it was given still exist.
    releaseTimersAndMainWidget();
    if (m_trayIcon)
        m_trayIcon->hide();
    // The icon is also a child of this window. Deleting it here takes it off the child list, so
    // the QObject destructor does not delete it again.
    delete m_trayIcon;
    m_trayIcon = nullptr;
    delete m_trayMenu;
    m_trayMenu = nullptr;
    delete m_translator;
    m_translator = nullptr;
    QGASender::ReleaseGASender();
    QZVGAManager::releaseGAManager();
}

QZVAppProjectSetting* QSRBaseMainWindow::projectSetting()
{
    return zvframe::projectSetting();
}

// The order matters: the updater gets its version, feed and switch store before the check at the
// end, and the size is set before the window is placed.
void QSRBaseMainWindow::Init()
{
    initGlobalPath();
    InitGA();
    InitCtrls();
    setGlobalFunction();
    InitLanguge();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_TranslucentBackground);

    QDQSubMainWindow::Init();

    QZVAppProjectSetting* settings = projectSetting();
    ZvUpdater* updater = ZvUpdater::sharedUpdater();
    updater->setInstalledVersion(kFullVersion);
    updater->setFeedURL(settings->q_services.strUpdateFeedUrl);
    // The lambda captures nothing and fetches the settings on each call, so it holds no pointer to
    // this window or to the settings object.
    updater->setSwitchStore([](bool on) { projectSetting()->m_bAutoUpdate = on; });
    setAutoUpdate(settings->m_bAutoUpdate);

    zvframe::loadDefaultFonts();

    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), false);
    setStretchPolicy(NoStretch);
    // Far below the normal 900 by 284, so that the minimum leaves the frame room to shrink into
    // the recording toolbar.
    setMinimumSize(60, 44);
    // The frame and the recording toolbar it becomes are placed by the
    // program; a tiling window manager would tile them.
    ZvWindowHints::floatAtOwnGeometry(this);

    // Size comes before place: on a first start placeAtStart works out the position from size().
    InitSize();
    placeAtStart();
    OnSwitchGridViewInfo(false);
    InitAppInfo();
    InitMacScale();

    QString out = QZVProjectPath::getDocumentPath() + "/Converted/";
    QDir().mkpath(out);
    out.replace('\\', '/');
    QConverterOperate::setDefaultOutPath(out);

    installEventFilter(this);
    InitSystemTray();

    startFrameTimers(this, &QSRBaseMainWindow::OnUpdate, &QSRBaseMainWindow::OnCheckInstallDevice);

    // The one quiet update check; it only runs with a feed and the switch on.
    updater->checkAtStart();
}

// The id is worked out on the first call and kept for the life of the process. An empty result is
// not kept, so the next call tries again.
QString QSRBaseMainWindow::getDID()
{
    static QString did;
    if (did.isEmpty())
        did = zvapp::deviceId("/etc/machine-id", QZVProjectPath::getAppDataPath() + "/DeviceId.txt");
    return did;
}

void QSRBaseMainWindow::InitGA()
{
    QZVAppProjectSetting* settings = projectSetting();
    ServicesSetting& s = settings->q_services;
    // Made once and saved straight away, so that later starts report the same install id instead
    // of a new one each time.
    if (s.strGAInstallId.isEmpty()) {
        s.strGAInstallId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings->saveValues();
    }
    QZVGASettings ga;
    ga.endpoint = s.strGAEndpoint;
    ga.measurementId = s.strGAMeasurementId;
    ga.apiSecret = s.strGAApiSecret;
    ga.legacyPropertyId = s.strGALegacyId;
    ga.enabled = s.bGAEnabled;
    ga.installId = s.strGAInstallId;
    QZVGAManager::setGASettings(ga);

    // Both values go in with a single arg call, so a percent sign inside the id is not taken for a
    // placeholder. An id of abc gives abc+360.
    const QString clientId = QString("%1+%2").arg(getDID(), "360");
    QZVGAManager::GAManager()->initGAConfig(clientId, kProductTitle, QString(), "UA-000000000-1");
    QZVGAManager::GAManager()->loadGAConfigureFile(QZVProjectPath::getResourcePath("/GAConfigure.dat"));
}

void QSRBaseMainWindow::InitCtrls()
{
    readPrimaryScreen();
}

void QSRBaseMainWindow::setGlobalFunction()
{
    zvframe::setEngineGlobals();
}

void QSRBaseMainWindow::InitProjectInfo()
{
    QInitProject::InitProject(this);
    // Called for its effect, not its result: it makes sure the settings object exists from here
    // on.
    projectSetting();
    installControlStyles();
}

void QSRBaseMainWindow::InitMessageBox()
{
    QInitProject::InitMessageBox();
}

void QSRBaseMainWindow::InitSize()
{
    resize(900, 284);
}

// The base runs first so that its button set-up does not undo these changes. Either button may be
// null.
void QSRBaseMainWindow::InitBtn()
{
    QDQSubMainWindow::InitBtn();
    if (m_btnMax)
        m_btnMax->setEnabled(false);
    if (m_btnMenu)
        m_btnMenu->hide();
}

void QSRBaseMainWindow::InitAppInfo()
{
    const QString path = QZVProjectPath::getApplicationDirPath() + "Info.plist";
    // The temporary byte array lives until the end of this statement, so the pointer is good for
    // the duration of the call and no longer.
    ZvCommonInterface::InitInfoToFile(path.toUtf8().constData());
}

void QSRBaseMainWindow::InitMacScale()
{
    zvframe::measureScreenScale();
}

void QSRBaseMainWindow::InitSystemTray()
{
    // Init can also run through mainInfoInitSubProject; a further run keeps the first icon and
    // menu instead of making a second pair.
    if (m_trayIcon)
        return;
    // Made without a parent, and setContextMenu does not take ownership, so the destructor has to
    // delete it.
    m_trayMenu = new QMenu();
    QAction* show = m_trayMenu->addAction(tr("Show"));
    QAction* hide = m_trayMenu->addAction(tr("Hide"));
    m_trayMenu->addSeparator();
    QAction* quit = m_trayMenu->addAction(tr("Quit"));
    connect(show, &QAction::triggered, this, &QSRBaseMainWindow::trayActShowWindows);
    connect(hide, &QAction::triggered, this, &QSRBaseMainWindow::trayActHideWindows);
    connect(quit, &QAction::triggered, this, &QSRBaseMainWindow::trayActQuitWindows);

    m_trayIcon = new QSystemTrayIcon(this);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QZVProjectPath::getResourcePath("/image/common/icon600x600.png"));
    m_trayIcon->setIcon(icon);
    m_trayIcon->setToolTip(kProductTitle);
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &QSRBaseMainWindow::iconActivated);
    // Qt docks the icon when a tray host is (or later becomes) present; without
    // one nothing is shown.
    m_trayIcon->show();
}

void QSRBaseMainWindow::CreateMainWidget(RecorderProjectMode mode, QWidget* parent)
{
    makeMainWidget(this, mode, parent);
    // The icon and menu come from InitSystemTray; both are still null if Init has not run.
    m_mainWgt->SetTrayIcon(m_trayIcon, m_trayMenu);
    connect(m_mainWgt, &QMainWgt::sigMessageToParentProcess, this, &QSRBaseMainWindow::sendMessageToProgress);
    connect(m_mainWgt, &QMainWgt::sigAutoUpdate, this, &QSRBaseMainWindow::setAutoUpdate);
    connect(m_mainWgt, &QMainWgt::sigShowLog, this, &QSRBaseMainWindow::setLogEnable);
    connect(m_mainWgt, &QMainWgt::sigExit, this, &QSRBaseMainWindow::OnExit);
    // Runs once more now that the main widget exists, so that it is laid out together with the
    // title buttons.
    resetControlLocation();
}

void QSRBaseMainWindow::OnUpdate()
{
    // sender() is null when the slot is called directly, and the core then does nothing. The same
    // holds for the device check below.
    repaintOnTimer(sender());
}

void QSRBaseMainWindow::OnCheckInstallDevice()
{
    checkDeviceOnTimer(sender());
}

// Names the base class outright, which skips the OnClose override and with it the question and the
// minimise choice.
void QSRBaseMainWindow::quitByBase()
{
    QDQSubMainWindow::OnClose();
}

// Closing either asks or follows the stored answer. Despite its name, m_bAutoCloseMin set to true
// means quit and false means minimise. If the user picks close and ticks the box not to be asked,
// the flags become no question and true, and the next close quits at once.
void QSRBaseMainWindow::OnClose()
{
    QZVAppProjectSetting* settings = projectSetting();
    if (settings->m_bPopCloseMessage) {
        QShowCloseDlg dlg(this);
        WindowTopHint(dlg);
        CenterDlg(dlg);
        // Cancelling leaves before any setting is touched, so the window stays and the question
        // comes again next time.
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (dlg.isNoShowThisDlg())
            settings->m_bPopCloseMessage = false;
        // Stored even when the question stays on, but it is read only once the question is off.
        settings->m_bAutoCloseMin = dlg.isCloseDlg();
        QZVProjectSetting::saveNow(); // confirmed: on disk now, not only at quit
        if (dlg.isCloseDlg())
            quitByBase();
        else
            showMinimized();
        return;
    }
    if (settings->m_bAutoCloseMin) {
        if (m_mainWgt)
            m_mainWgt->SetCamFloatingViewHidden(true);
        quitByBase();
        return;
    }
    showMinimized();
}

// The main widget's exit request and so never asks: unlike OnClose it ignores both close settings.
void QSRBaseMainWindow::OnExit()
{
    if (m_mainWgt)
        m_mainWgt->SetCamFloatingViewHidden(true);
    quitByBase();
}

void QSRBaseMainWindow::OnBtnMin()
{
    minimizeFrame();
}

void QSRBaseMainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_bActivation)
        return;
    // Trigger is a single click. A double click may deliver both reasons, which does no harm
    // because showing, raising and activating twice ends in the same state.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        showNormal();
        raise();
        activateWindow();
    }
}

// Messages that arrive before the main widget is made are dropped, not queued.
void QSRBaseMainWindow::handleMessage(const QString& msg)
{
    if (m_mainWgt)
        m_mainWgt->HandleTaskMessage(msg);
}

// Empty but virtual, so a derived frame can pass these on. The main widget's
// sigMessageToParentProcess is connected to the first.
void QSRBaseMainWindow::sendMessageToProgress(QString) {}
void QSRBaseMainWindow::OnSendRecordFileToProgressEx(QString) {}

void QSRBaseMainWindow::showEvent(QShowEvent* e)
{
    // Puts the toolbar back where the program placed it if a late position report changed pos()
    // while it was hidden.
    if (m_recordForm && pos() != m_toolbarPos)
        move(m_toolbarPos);
    prepareUnpaintedFrame();
    // Sent before the window maps. Shown again by the program while the user
    // types in another program's window (the recording toolbar, the window
    // back after a recording), it leaves the keyboard there; the start shows
    // it to be used, a window that had the keyboard when it hid takes it back,
    // and what the user asks for (the tray icon, a second start) activates it.
    bool leaveKeyboard = false;
    if (m_shownOnce && !m_activeWhenHidden) {
        // Example: the toolbar appears while the user types in an editor. The focus window is not
        // zero and QWidget::find does not know it, so the keyboard stays there. If the focus is in
        // one of this program's own windows, find returns it and the frame may activate.
        const quint32 active = ZvX11Activate::focusWindow();
        leaveKeyboard = active && !QWidget::find(WId(active));
    }
    // Also called with false, so that a true from an earlier show does not linger.
    ZvWindowHints::showWithoutActivating(this, leaveKeyboard);
    m_shownOnce = true;
    QDQSubMainWindow::showEvent(e);
    // The main widget is told 0 for shown, 1 for hidden and 2 for moved.
    notifyWindowState(0);
}

// The isVisible test matters: hiding an already hidden window must not overwrite the answer noted
// when it really went. Either Qt's active state or the X focus window is enough to count as having
// the keyboard.
void QSRBaseMainWindow::setVisible(bool visible)
{
    // Read before the window goes: whether it has the keyboard to take back.
    if (!visible && isVisible())
        m_activeWhenHidden = isActiveWindow() || ZvX11Activate::focusWindow() == quint32(internalWinId());
    QDQSubMainWindow::setVisible(visible);
}

void QSRBaseMainWindow::hideEvent(QHideEvent* e)
{
    QDQSubMainWindow::hideEvent(e);
    notifyWindowState(1);
}

void QSRBaseMainWindow::moveEvent(QMoveEvent* e)
{
    QDQSubMainWindow::moveEvent(e);
    rememberPosition();
    notifyWindowState(2);
}

void QSRBaseMainWindow::placeAtStart()
{
    const WindowPlaceSetting& w = projectSetting()->q_window;
    if (w.bMainPosSaved) {
        move(w.posMain); // kept on a screen when shown
        return;
    }
    // A first start: on the recording monitor (the pointer's), where the
    // record area's frame leaves it in sight.
    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    // Without a usable area the window is not moved at all.
    const QRect area = zvscreen::availableAreaFor(monitor);
    if (!area.isValid())
        return;
    const RecordSetting& rec = projectSetting()->q_record;
    // posRec is relative to its monitor, so the monitor's corner is added. With posRec at 100,50
    // on a monitor that starts at 1920,0, the record area begins at 2020,50 on the desktop.
    move(zvplace::firstStartPosition(area, size(), QRect(rec.posRec + monitor.topLeft(), rec.szRec)));
}

// Positions of the toolbar and of a hidden, minimised or maximised window are ignored, since
// restoring them would misplace the next start. This updates the settings object and does not
// itself write to disk.
void QSRBaseMainWindow::rememberPosition()
{
    if (m_recordForm || !isVisible() || isMinimized() || isMaxSize())
        return;
    WindowPlaceSetting& w = projectSetting()->q_window;
    w.posMain = pos();
    w.bMainPosSaved = true;
}

void QSRBaseMainWindow::ActOnPreferDlg()
{
    if (m_mainWgt)
        m_mainWgt->SettingsDlgExec();
}

void QSRBaseMainWindow::ActOnAbout()
{
    if (m_mainWgt)
        m_mainWgt->OnShowAraeRecordDlg();
    QDQSubMainWindow::ActOnAbout();
    if (m_mainWgt)
        m_mainWgt->OnShowAraeRecordDlg();
}

void QSRBaseMainWindow::resetAllWarning()
{
    if (m_mainWgt)
        m_mainWgt->OnResetWarning();
}

void QSRBaseMainWindow::resetAllOutpath()
{
    if (m_mainWgt)
        m_mainWgt->OnResetOutpath();
}

void QSRBaseMainWindow::retranslateUi()
{
    QDQSubMainWindow::retranslateUi();
    if (m_mainWgt)
        m_mainWgt->retranslateUi();
}

void QSRBaseMainWindow::LangugeChangeSet(bool bChange)
{
    // Qt searches the translator installed last first, so installing it again puts it ahead of
    // those added since. This happens even when bChange is false.
    if (m_translator)
        QCoreApplication::installTranslator(m_translator);
    if (bChange)
        InitLanguge();
}

void QSRBaseMainWindow::setSubProjectTitle(QString title)
{
    if (m_projectMode == ProjectMode_Screenshot)
        return;
    QDQSubMainWindow::setSubProjectTitle(title);
}

void QSRBaseMainWindow::mainInfoInitSubProject()
{
    Init();
}

// ---- the recording form ----

void QSRBaseMainWindow::OnSwitchUI(bool record, Record_Mode mode)
{
    // Into the toolbar while hidden: a mapped window that shrinks and moves
    // carries its old picture along. The recording shows it when it is ready.
    if (record && isVisible())
        hide();
    // The toolbar has nothing to type into: a click on it leaves the keys in
    // the window the user types in.
    ZvWindowHints::setTakesFocus(this, !record);
    // The placing step goes through the virtual setToolbarPosition, so a derived frame can place
    // the toolbar its own way. The hide above passes through setVisible, which notes whether the
    // window had the keyboard; the later show depends on that.
    switchFrameForm(record, mode, true, [this] { return setToolbarPosition(); });
    if (record)
        m_toolbarPos = pos();
}

void QSRBaseMainWindow::OnSwitchGridViewInfo(bool record)
{
    zvframe::setGridView(*this, *this, record);
}

// Returns false when no place was found, after hiding the frame so that the toolbar does not stay
// somewhere arbitrary.
bool QSRBaseMainWindow::setToolbarPosition()
{
    if (zvframe::placeToolbar(*this, m_mainWgt, m_screenRect))
        return true;
    HideToolbar();
    return false;
}

void QSRBaseMainWindow::OnScreenChanged(QRect rect)
{
    zvframe::followScreen(*this, m_screenRect, rect);
    // The new place becomes the toolbar's own; otherwise the next showEvent would move it back to
    // the old one.
    if (m_recordForm)
        m_toolbarPos = pos();
}

void QSRBaseMainWindow::resetControlLocation()
{
    QDQSubMainWindow::resetControlLocation();
    // The 8 matches the transparent margin on each side of the frame.
    layoutFrameControls(m_btnClose, m_btnMin, m_btnMax, m_btnRestore, 8);
    if (m_projectMode != ProjectMode_Screenshot && m_btnMenu) {
        m_btnMenu->move(88, 13);
        m_btnMenu->hide();
    }
}

void QSRBaseMainWindow::OnGetPressPos()
{
    m_pressPos = pos();
}

// The offset counts from the press, not from the previous move, because m_pressPos stays fixed
// during a drag. Pressed at 100,100, offsets of 5,0 and then 12,0 give 105,100 and 112,100.
void QSRBaseMainWindow::OnMoveOffset(QPoint offset)
{
    move(m_pressPos + offset);
    if (m_recordForm)
        m_toolbarPos = pos();
}

void QSRBaseMainWindow::HideToolbar()
{
    hide();
}

void QSRBaseMainWindow::WindowTopHint(QDialog& dialog)
{
    zvframe::inheritTopHint(*this, dialog);
}

void QSRBaseMainWindow::setWindowTopHint(QWidget& widget, bool onTop, bool show)
{
    zvframe::setWindowTopHint(widget, onTop, show);
}

#include "moc_QSRBaseMainWindow.cpp"
