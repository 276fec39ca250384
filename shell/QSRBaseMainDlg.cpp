/*
 * Puts a dialog frame around the recorder's main widget and turns it from the normal window into a
 * recording toolbar and back. Much of the work is handed to shared frame helpers or to m_mainWgt,
 * which exists only once CreateMainWidget has run. QMainDialog's constructor runs the start in
 * order: base setup, main widget, then texts. The toolbar's place lives in m_toolbarPos: the form
 * switch, screen changes and drags write it, and showEvent moves the window back to it.
 */
#include "QSRBaseMainDlg.h"

#include "QInitProject.h"
#include "QMainWgt.h"
#include "QSRBaseMainWindow.h"
#include "QSRFrameShared.h"
#include "QZVAppProjectSetting.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QProjectConfig.h"
#include "ZvWindowHints.h"

#include <QApplication>
#include <QMouseEvent>

QSRBaseMainDlg::QSRBaseMainDlg(QWidget* parent) : QDQSubMainDialog(parent), QSRFrameCore(*this, *this) {}

QSRBaseMainDlg::~QSRBaseMainDlg()
{
    // Done here because Qt deletes leftover children only in the QWidget destructor, when this
    // class's own members are already gone.
    releaseTimersAndMainWidget();
}

void QSRBaseMainDlg::Init()
{
    initGlobalPath();
    InitCtrls();
    setGlobalFunction();
    // This attribute is application-wide: a widget that gets a native window no longer forces
    // native windows on its siblings. Translucency on the next line is per window and has to be
    // set before the native window is created.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_TranslucentBackground);

    QDQSubMainDialog::Init();

    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), false);
    setStretchPolicy(NoStretch);
    setMinimumSize(60, 44);
    // Placed by the program, as a bar while recording: never tiled.
    ZvWindowHints::floatAtOwnGeometry(this);

    InitSize();
    OnSwitchGridViewInfo(false);
    InitBtn();
    InitSystemTray();
    InitMacScale();
    zvframe::loadDefaultFonts();

    // Hotkeys reach the registry through the one X11 handler it installs when
    // first made; a second handler here would fire every hotkey twice.
    QSRGlobalShortCut::GetSTObject();

    // The dialog filters its own events, so eventFilter sees each one before event() does.
    installEventFilter(this);
    startFrameTimers(this, &QSRBaseMainDlg::OnUpdate, &QSRBaseMainDlg::checkInstallDevice);
}

QString QSRBaseMainDlg::getDID()
{
    return QSRBaseMainWindow::getDID();
}

void QSRBaseMainDlg::setGlobalFunction()
{
    zvframe::setEngineGlobals();
}

void QSRBaseMainDlg::InitCtrls()
{
    readPrimaryScreen();
}

void QSRBaseMainDlg::InitMacScale()
{
    zvframe::measureScreenScale();
}

void QSRBaseMainDlg::InitProjectInfo()
{
    QInitProject::InitProject(this);
    QZVAppProjectSetting* settings = zvframe::projectSetting();
    installControlStyles();
    settings->s_app_title = QProjectConfig::getProjectConfig()->projectName();
}

void QSRBaseMainDlg::InitSize()
{
    resize(900, 284);
}

void QSRBaseMainDlg::InitBtn()
{
    QDQSubMainDialog::InitBtn();
    if (m_btnMax)
        m_btnMax->setEnabled(false);
}

void QSRBaseMainDlg::CreateMainWidget(RecorderProjectMode mode, QWidget* parent)
{
    // Has to leave m_mainWgt set, as the connects below use it without a test. The controls are
    // laid out last, with the widget in place.
    makeMainWidget(this, mode, parent);
    connect(m_mainWgt, &QMainWgt::sigSetTrayIconVisible, this, &QSRBaseMainDlg::OnSetTrayIconVisible);
    connect(m_mainWgt, &QMainWgt::sigExit, this, &QSRBaseMainDlg::OnClose);
    resetControlLocation();
}

void QSRBaseMainDlg::OnSetTrayIconVisible(bool visible)
{
    if (m_trayIcon)
        m_trayIcon->setVisible(visible);
}

void QSRBaseMainDlg::OnClose()
{
    if (m_mainWgt)
        m_mainWgt->SetCamFloatingViewHidden(true);
    close();
}

void QSRBaseMainDlg::OnBtnMin()
{
    minimizeFrame();
}

void QSRBaseMainDlg::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_bTrayActivation)
        return;
    // Trigger is a single click. Other reasons, such as the context menu or a middle click, leave
    // the window as it is.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        showNormal();
}

void QSRBaseMainDlg::ActOnPreferDlg()
{
    if (m_mainWgt)
        m_mainWgt->SettingsDlgExec();
}

void QSRBaseMainDlg::OnUpdate()
{
    // sender() is null outside a signal, so this slot and checkInstallDevice only learn their
    // timer when a timeout calls them, not when called directly.
    repaintOnTimer(sender());
}

void QSRBaseMainDlg::checkInstallDevice()
{
    checkDeviceOnTimer(sender());
}

void QSRBaseMainDlg::OnSwitchUI(bool record, Record_Mode mode)
{
    // Into the toolbar while hidden: a mapped window that shrinks and moves
    // carries its old picture along. The recording shows it when it is ready.
    if (record && isVisible())
        hide();
    // The dialog keeps its logo when it leaves the recording toolbar.
    switchFrameForm(record, mode, false, [this] { return setToolbarPosition(); });
    // Read after the switch has placed the toolbar; taken earlier, it would make showEvent move
    // the toolbar to the old window position.
    if (record)
        m_toolbarPos = pos();
}

void QSRBaseMainDlg::OnSwitchGridViewInfo(bool record)
{
    zvframe::setGridView(*this, *this, record);
}

// The form switch calls this back for its placement. If no place is found, the frame is hidden and
// false is returned.
bool QSRBaseMainDlg::setToolbarPosition()
{
    if (zvframe::placeToolbar(*this, m_mainWgt, m_screenRect))
        return true;
    HideToolbar();
    return false;
}

void QSRBaseMainDlg::OnScreenChanged(QRect rect)
{
    zvframe::followScreen(*this, m_screenRect, rect);
    // Without this the next show would pull the toolbar back to where it stood before the screen
    // changed.
    if (m_recordForm)
        m_toolbarPos = pos();
}

void QSRBaseMainDlg::HideToolbar()
{
    hide();
}

void QSRBaseMainDlg::WindowTopHint(QDialog& dialog)
{
    zvframe::inheritTopHint(*this, dialog);
}

void QSRBaseMainDlg::setWindowTopHint(QWidget& widget, bool onTop, bool show)
{
    zvframe::setWindowTopHint(widget, onTop, show);
}

void QSRBaseMainDlg::resetControlLocation()
{
    QDQSubMainDialog::resetControlLocation();
    layoutFrameControls(m_btnClose, m_btnMin, m_btnMax, m_btnRestore, 11);
}

void QSRBaseMainDlg::OnGetPressPos()
{
    m_pressPos = pos();
}

void QSRBaseMainDlg::OnMoveOffset(QPoint offset)
{
    // The offset counts from the press, not from the last move. Pressed at x 100, offsets of 5 and
    // then 8 give 105 and 108, not 113.
    move(m_pressPos + offset);
    if (m_recordForm)
        m_toolbarPos = pos();
}

void QSRBaseMainDlg::mousePressEvent(QMouseEvent* e)
{
    // Both handlers are named outright, so a press handler in QDQSubMainDialog would not run.
    QDialog::mousePressEvent(e);
    QBaseDrawWidget::mousePressEvent(e);
}

void QSRBaseMainDlg::moveEvent(QMoveEvent* e)
{
    QDQSubMainDialog::moveEvent(e);
    // Sent after the base has handled the event; showEvent sends 0 and hideEvent 1 in the same
    // way.
    notifyWindowState(2);
}

void QSRBaseMainDlg::showEvent(QShowEvent* e)
{
    if (m_recordForm && pos() != m_toolbarPos)
        move(m_toolbarPos);
    prepareUnpaintedFrame();
    QDQSubMainDialog::showEvent(e);
    notifyWindowState(0);
}

void QSRBaseMainDlg::hideEvent(QHideEvent* e)
{
    QDQSubMainDialog::hideEvent(e);
    notifyWindowState(1);
}

void QSRBaseMainDlg::resetAllWarning()
{
    if (m_mainWgt)
        m_mainWgt->OnResetWarning();
}

void QSRBaseMainDlg::resetAllOutpath()
{
    if (m_mainWgt)
        m_mainWgt->OnResetOutpath();
}

void QSRBaseMainDlg::setSubProjectTitle(QString title)
{
    if (m_projectMode == ProjectMode_Screenshot)
        return;
    QDQSubMainDialog::setSubProjectTitle(title);
}

void QSRBaseMainDlg::retranslateUi()
{
    QDQSubMainDialog::retranslateUi();
    if (m_mainWgt)
        m_mainWgt->retranslateUi();
}

QMainDialog::QMainDialog(QWidget* parent) : QSRBaseMainDlg(parent)
{
    Init();
}

QMainDialog::~QMainDialog() {}

void QMainDialog::InitSize()
{
    QSRBaseMainDlg::InitSize();
}

void QMainDialog::Init()
{
    QSRBaseMainDlg::Init();
    CreateMainWidget(ProjectMode_Full, this);
    // Comes after CreateMainWidget, since retranslateUi passes over a main widget that does not
    // exist yet.
    retranslateUi();
}

#include "moc_QSRBaseMainDlg.cpp"
