#include "QSRBaseMainDlg.h"

#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QMainWgt.h"
#include "QSRBaseMainWindow.h"
#include "QSRFrameShared.h"
#include "QZVAppProjectSetting.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVInitStyleManager.h"
#include "QProjectConfig.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

QSRBaseMainDlg::QSRBaseMainDlg(QWidget* parent) : QDQSubMainDialog(parent) {}

QSRBaseMainDlg::~QSRBaseMainDlg()
{
    for (QTimer** t : {&m_updateTimer, &m_deviceTimer}) {
        if (!*t)
            continue;
        (*t)->disconnect();
        (*t)->stop();
        delete *t;
        *t = nullptr;
    }
    delete m_mainWgt;
    m_mainWgt = nullptr;
}

void QSRBaseMainDlg::Init()
{
    initGlobalPath();
    InitCtrls();
    setGlobalFunction();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_TranslucentBackground);

    QDQSubMainDialog::Init();

    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), false);
    setStretchPolicy(NoStretch);
    setMinimumSize(60, 44);

    InitSize();
    OnSwitchGridViewInfo(false);
    InitBtn();
    InitSystemTray();
    InitMacScale();
    zvframe::loadDefaultFonts();

    // Hotkeys reach the registry through the one X11 handler it installs when
    // first made; a second handler here would fire every hotkey twice.
    QSRGlobalShortCut::GetSTObject();

    installEventFilter(this);
    m_updateTimer = new QTimer(this);
    connect(m_updateTimer, &QTimer::timeout, this, &QSRBaseMainDlg::OnUpdate);
    m_updateTimer->start(200);
    m_deviceTimer = new QTimer(this);
    connect(m_deviceTimer, &QTimer::timeout, this, &QSRBaseMainDlg::checkInstallDevice);
    m_deviceTimer->start(250);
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
    QScreen* s = QGuiApplication::primaryScreen();
    m_screenRect = s ? s->geometry() : QRect();
}

void QSRBaseMainDlg::InitMacScale()
{
    zvframe::measureScreenScale();
}

void QSRBaseMainDlg::InitProjectInfo()
{
    QInitProject::InitProject(this);
    QZVAppProjectSetting* settings = zvframe::projectSetting();
    QZVInitStyleManager* styles = QZVInitStyleManager::getInstance();
    styles->setControlStyleFun(ZV_UI::ControlLabel, &QInitCtrlStyle::InitLabelCallback, QString());
    styles->setControlStyleFun(ZV_UI::ControlComboBox, &QInitCtrlStyle::InitZVSDComboxCallback, QString());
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
    m_projectMode = mode;
    m_mainWgt = new QMainWgt(mode, parent);
    if (mode == ProjectMode_Screenshot)
        OnSwitchUI(false, RecordMode_Screenshot);
    m_mainWgt->setGeometry(8, 30, width() - 16, height() - 38);

    connect(m_mainWgt, &QMainWgt::sigRecordToolbarMinBtn, this, &QSRBaseMainDlg::OnBtnMin);
    connect(m_mainWgt, &QMainWgt::sigPress, this, &QSRBaseMainDlg::OnGetPressPos);
    connect(m_mainWgt, &QMainWgt::sigMoveOffset, this, &QSRBaseMainDlg::OnMoveOffset);
    connect(m_mainWgt, &QMainWgt::sigScreenChanged, this, &QSRBaseMainDlg::OnScreenChanged);
    connect(m_mainWgt, &QMainWgt::sigSetTrayIconVisible, this, &QSRBaseMainDlg::OnSetTrayIconVisible);
    connect(m_mainWgt, &QMainWgt::sigExit, this, &QSRBaseMainDlg::OnClose);
    connect(m_mainWgt, &QMainWgt::sigMainwindowSwitchUI, this, &QSRBaseMainDlg::OnSwitchUI);
    if (mode == ProjectMode_Screenshot)
        connect(m_mainWgt, &QMainWgt::emitClose, this, &QWidget::close);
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
    if (windowFlags() & Qt::Tool)
        hide();
    else
        showMinimized();
}

void QSRBaseMainDlg::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_bTrayActivation)
        return;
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
    if (!qobject_cast<QTimer*>(sender()))
        return;
    zvframe::nudgeRepaint(*this);
    m_updateTimer->stop();
}

void QSRBaseMainDlg::checkInstallDevice()
{
    if (!qobject_cast<QTimer*>(sender()))
        return;
    m_deviceTimer->stop();
    zvframe::checkVirtualDevice(this, m_mainWgt);
}

void QSRBaseMainDlg::OnSwitchUI(bool record, Record_Mode mode)
{
    zvframe::SwitchContext ctx;
    ctx.frame = this;
    ctx.painter = this;
    ctx.mainWgt = m_mainWgt;
    ctx.projectMode = m_projectMode;
    ctx.screenRect = m_screenRect;
    ctx.normalPos = &m_normalPos;
    ctx.clearLogoOnLeave = false;
    ctx.placeToolbar = [this] { return setToolbarPosition(); };
    zvframe::switchUI(ctx, record, mode);
}

void QSRBaseMainDlg::OnSwitchGridViewInfo(bool record)
{
    zvframe::setGridView(*this, *this, record);
}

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
    const int W = width(), H = height();
    if (m_projectMode == ProjectMode_Screenshot) {
        for (QWidget* b : {static_cast<QWidget*>(m_btnClose), static_cast<QWidget*>(m_btnMin),
                           static_cast<QWidget*>(m_btnMax)}) {
            if (b)
                b->hide();
        }
        if (m_mainWgt)
            m_mainWgt->setGeometry(11, 11, W - 22, H - 22);
        return;
    }
    zvframe::layoutFrame(m_btnClose, m_btnMin, m_btnMax, m_btnRestore, m_mainWgt, W, H);
}

void QSRBaseMainDlg::OnGetPressPos()
{
    m_pressPos = pos();
}

void QSRBaseMainDlg::OnMoveOffset(QPoint offset)
{
    move(m_pressPos + offset);
}

void QSRBaseMainDlg::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    QBaseDrawWidget::mousePressEvent(e);
}

void QSRBaseMainDlg::moveEvent(QMoveEvent* e)
{
    QDQSubMainDialog::moveEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(2);
}

void QSRBaseMainDlg::showEvent(QShowEvent* e)
{
    QDQSubMainDialog::showEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(0);
}

void QSRBaseMainDlg::hideEvent(QHideEvent* e)
{
    QDQSubMainDialog::hideEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(1);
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
    retranslateUi();
}
