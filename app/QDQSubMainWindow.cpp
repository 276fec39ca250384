/*
 * Starts the editing module's main window in layers: mainInfoInitSubProject runs the virtual Init,
 * which calls the InitGlobalFunction hook and then the base initialisation, while menu, close and
 * translation calls pass straight to QZVInitMainWindow.
 */
#include "QDQSubMainWindow.h"

#include "QBaseAppConfigure.h"
#include "QZVProjectSetting.h"

QSubrOutlineMainWindow::QSubrOutlineMainWindow(QWidget* parent) : QZVInitMainWindow(parent) {}

QSubrOutlineMainWindow::~QSubrOutlineMainWindow() {}

void QSubrOutlineMainWindow::mainInfoInit()
{
    // Init is virtual, so on a QDQSubMainWindow this runs its override, hook included.
    Init();
}

void QSubrOutlineMainWindow::Init()
{
    QZVInitMainWindow::Init(InitLogBySubclass);
}

void QSubrOutlineMainWindow::setSubProjectTitle(QString) {}

void QSubrOutlineMainWindow::InitMenu()
{
    QZVInitMainWindow::InitMenu();
}

void QSubrOutlineMainWindow::InitLogInfo()
{
    auto* cfg = dynamic_cast<QBaseCommonAppConfigure*>(QZVProjectSetting::projectInstance()->getProDataConfig());
    // A null or differently typed configuration fails the cast, and the log setting is then left
    // as it was.
    if (cfg)
        setLogEnable(cfg->m_bShowLogs);
}

QDQSubMainWindow::QDQSubMainWindow(QWidget* parent) : QSubrOutlineMainWindow(parent) {}

QDQSubMainWindow::~QDQSubMainWindow() {}

void QDQSubMainWindow::mainInfoInitSubProject()
{
    Init();
}

void QDQSubMainWindow::Init()
{
    InitGlobalFunction();
    QSubrOutlineMainWindow::Init();
}

void QDQSubMainWindow::handleMessage(const QString&) {}

void QDQSubMainWindow::OnClose()
{
    QZVInitMainWindow::OnClose();
}

void QDQSubMainWindow::retranslateUi()
{
    QZVInitMainWindow::retranslateUi();
}

#include "moc_QDQSubMainWindow.cpp"
