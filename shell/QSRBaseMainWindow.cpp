#include "QSRBaseMainWindow.h"

#include "QSRFrameShared.h"

#include "KXLogFile.h"
#include "QConverterOperate.h"
#include "QGASender.h"
#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QMainWgt.h"
#include "QProjectConfig.h"
#include "QShowCloseDlg.h"
#include "QZVAppProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVGAManager.h"
#include "QZVInitStyleManager.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZVHelper.h"
#include "ZvCommonInterface.h"
#include "ZvDeviceId.h"
#include "ZvUpdater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUuid>

namespace {
const char* const kProductTitle = "Zenvora Screen Recorder";
const char* const kFullVersion = "2.6.0.57";

QRect primaryGeometry()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}
} // namespace

QSRBaseMainWindow::QSRBaseMainWindow(QWidget* parent) : QDQSubMainWindow(parent)
{
    setupUi(this);
}

QSRBaseMainWindow::~QSRBaseMainWindow()
{
    for (QTimer** t : {&m_updateTimer, &m_deviceTimer}) {
        if (!*t)
            continue;
        (*t)->disconnect();
        if ((*t)->isActive())
            (*t)->stop();
        delete *t;
        *t = nullptr;
    }
    delete m_mainWgt;
    m_mainWgt = nullptr;
    if (m_trayIcon)
        m_trayIcon->hide();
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
    updater->setSwitchStore([](bool on) { projectSetting()->m_bAutoUpdate = on; });
    setAutoUpdate(settings->m_bAutoUpdate);

    zvframe::loadDefaultFonts();

    setBackgroundImage(QZVProjectPath::getResourcePath("/image/background.png"), false);
    setStretchPolicy(NoStretch);
    setMinimumSize(60, 44);

    InitSize();
    OnSwitchGridViewInfo(false);
    InitAppInfo();
    InitMacScale();

    QString out = QZVProjectPath::getDocumentPath() + "/Converted/";
    QDir().mkpath(out);
    out.replace('\\', '/');
    QConverterOperate::setDefaultOutPath(out);

    installEventFilter(this);
    InitSystemTray();

    m_updateTimer = new QTimer(this);
    connect(m_updateTimer, &QTimer::timeout, this, &QSRBaseMainWindow::OnUpdate);
    m_updateTimer->start(200);
    m_deviceTimer = new QTimer(this);
    connect(m_deviceTimer, &QTimer::timeout, this, &QSRBaseMainWindow::OnCheckInstallDevice);
    m_deviceTimer->start(250);

    // The one quiet update check; it only runs with a feed and the switch on.
    updater->checkAtStart();
}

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

    const QString clientId = QString("%1+%2").arg(getDID(), "360");
    QZVGAManager::GAManager()->initGAConfig(clientId, kProductTitle, QString(), "UA-000000000-1");
    QZVGAManager::GAManager()->loadGAConfigureFile(QZVProjectPath::getResourcePath("/GAConfigure.dat"));
}

void QSRBaseMainWindow::InitCtrls()
{
    m_screenRect = primaryGeometry();
}

void QSRBaseMainWindow::setGlobalFunction()
{
    zvframe::setEngineGlobals();
}

void QSRBaseMainWindow::InitProjectInfo()
{
    QInitProject::InitProject(this);
    projectSetting();
    QZVInitStyleManager* styles = QZVInitStyleManager::getInstance();
    styles->setControlStyleFun(ZV_UI::ControlLabel, &QInitCtrlStyle::InitLabelCallback, QString());
    styles->setControlStyleFun(ZV_UI::ControlComboBox, &QInitCtrlStyle::InitZVSDComboxCallback, QString());
}

void QSRBaseMainWindow::InitMessageBox()
{
    QInitProject::InitMessageBox();
}

void QSRBaseMainWindow::InitSize()
{
    resize(900, 284);
}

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
    ZvCommonInterface::InitInfoToFile(path.toUtf8().constData());
}

void QSRBaseMainWindow::InitMacScale()
{
    zvframe::measureScreenScale();
}

void QSRBaseMainWindow::InitSystemTray()
{
    if (m_trayIcon)
        return;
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
    m_projectMode = mode;
    m_mainWgt = new QMainWgt(mode, parent);
    if (mode == ProjectMode_Screenshot)
        OnSwitchUI(false, RecordMode_Screenshot);
    m_mainWgt->setGeometry(8, 30, width() - 16, height() - 38);
    m_mainWgt->SetTrayIcon(m_trayIcon, m_trayMenu);

    connect(m_mainWgt, &QMainWgt::sigRecordToolbarMinBtn, this, &QSRBaseMainWindow::OnBtnMin);
    connect(m_mainWgt, &QMainWgt::sigMessageToParentProcess, this, &QSRBaseMainWindow::sendMessageToProgress);
    connect(m_mainWgt, &QMainWgt::sigPress, this, &QSRBaseMainWindow::OnGetPressPos);
    connect(m_mainWgt, &QMainWgt::sigMoveOffset, this, &QSRBaseMainWindow::OnMoveOffset);
    connect(m_mainWgt, &QMainWgt::sigScreenChanged, this, &QSRBaseMainWindow::OnScreenChanged);
    connect(m_mainWgt, &QMainWgt::sigAutoUpdate, this, &QSRBaseMainWindow::setAutoUpdate);
    connect(m_mainWgt, &QMainWgt::sigShowLog, this, &QSRBaseMainWindow::setLogEnable);
    connect(m_mainWgt, &QMainWgt::sigExit, this, &QSRBaseMainWindow::OnExit);
    connect(m_mainWgt, &QMainWgt::sigMainwindowSwitchUI, this, &QSRBaseMainWindow::OnSwitchUI);
    if (mode == ProjectMode_Screenshot)
        connect(m_mainWgt, &QMainWgt::emitClose, this, &QWidget::close);
    resetControlLocation();
}

void QSRBaseMainWindow::OnUpdate()
{
    if (!qobject_cast<QTimer*>(sender()))
        return;
    zvframe::nudgeRepaint(*this);
    m_updateTimer->stop();
}

void QSRBaseMainWindow::OnCheckInstallDevice()
{
    if (!qobject_cast<QTimer*>(sender()))
        return;
    m_deviceTimer->stop();
    zvframe::checkVirtualDevice(this, m_mainWgt);
}

void QSRBaseMainWindow::quitByBase()
{
    QDQSubMainWindow::OnClose();
}

void QSRBaseMainWindow::OnClose()
{
    QZVAppProjectSetting* settings = projectSetting();
    if (settings->m_bPopCloseMessage) {
        QShowCloseDlg dlg(this);
        WindowTopHint(dlg);
        CenterDlg(dlg);
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (dlg.isNoShowThisDlg())
            settings->m_bPopCloseMessage = false;
        if (dlg.isCloseDlg()) {
            settings->m_bAutoCloseMin = true;
            quitByBase();
        } else {
            settings->m_bAutoCloseMin = false;
            showMinimized();
        }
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

void QSRBaseMainWindow::OnExit()
{
    if (m_mainWgt)
        m_mainWgt->SetCamFloatingViewHidden(true);
    quitByBase();
}

void QSRBaseMainWindow::OnBtnMin()
{
    if (windowFlags() & Qt::Tool)
        hide();
    else
        showMinimized();
}

void QSRBaseMainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_bActivation)
        return;
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        showNormal();
        raise();
        activateWindow();
    }
}

void QSRBaseMainWindow::handleMessage(const QString& msg)
{
    if (m_mainWgt)
        m_mainWgt->HandleTaskMessage(msg);
}

void QSRBaseMainWindow::sendMessageToProgress(QString) {}
void QSRBaseMainWindow::OnSendRecordFileToProgressEx(QString) {}

void QSRBaseMainWindow::showEvent(QShowEvent* e)
{
    QDQSubMainWindow::showEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(0);
}

void QSRBaseMainWindow::hideEvent(QHideEvent* e)
{
    QDQSubMainWindow::hideEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(1);
}

void QSRBaseMainWindow::moveEvent(QMoveEvent* e)
{
    QDQSubMainWindow::moveEvent(e);
    if (m_mainWgt)
        m_mainWgt->MainWindowStateChagned(2);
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
    zvframe::SwitchContext ctx;
    ctx.frame = this;
    ctx.painter = this;
    ctx.mainWgt = m_mainWgt;
    ctx.projectMode = m_projectMode;
    ctx.screenRect = m_screenRect;
    ctx.normalPos = &m_normalPos;
    ctx.placeToolbar = [this] { return setToolbarPosition(); };
    zvframe::switchUI(ctx, record, mode);
}

void QSRBaseMainWindow::OnSwitchGridViewInfo(bool record)
{
    zvframe::setGridView(*this, *this, record);
}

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
}

void QSRBaseMainWindow::resetControlLocation()
{
    QDQSubMainWindow::resetControlLocation();
    const int W = width(), H = height();
    if (m_projectMode == ProjectMode_Screenshot) {
        for (QWidget* b : {static_cast<QWidget*>(m_btnClose), static_cast<QWidget*>(m_btnMin),
                           static_cast<QWidget*>(m_btnMax)}) {
            if (b)
                b->hide();
        }
        if (m_mainWgt)
            m_mainWgt->setGeometry(8, 8, W - 16, H - 16);
        return;
    }
    zvframe::layoutFrame(m_btnClose, m_btnMin, m_btnMax, m_btnRestore, m_mainWgt, W, H);
    if (m_btnMenu) {
        m_btnMenu->move(88, 13);
        m_btnMenu->hide();
    }
}

void QSRBaseMainWindow::OnGetPressPos()
{
    m_pressPos = pos();
}

void QSRBaseMainWindow::OnMoveOffset(QPoint offset)
{
    move(m_pressPos + offset);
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
