// The main widget's scheduled tasks: the task objects, the registration with
// the scheduler program, the login items and the task button with its list.
#include "QMainWgt.h"

#include "KXLogFile.h"
#include "QProjectConfig.h"
#include "QRecordTaskCtrl.h"
#include "QRecordTaskListDlg.h"
#include "QRecordTaskManager.h"
#include "QUiAnyUtiliy.h"
#include "QVideoModePreviewWgt.h"
#include "QZVBaseButton.h"
#include "ZvAfterFirstPaint.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

const int kTaskReciprocalMs = 10000;
const char* const kTaskProductTitle = "Zenvora Screen Recorder";

} // namespace

QString QMainWgt::taskDaemonPath()
{
    return QCoreApplication::applicationDirPath() + "/planrunner";
}

void QMainWgt::InitTaskObjects()
{
    // Created in the order they are to go: children are deleted in the order
    // they were made, and the controller points into the manager. The task
    // list, made later, goes after the manager: its destructor does not use it.
    m_pTaskCtrl = new QRecordTaskCtrl(this);
    m_pTaskManager = new QRecordTaskManager(this);
    m_pTaskManager->loadTaskList(QRecordTaskManager::defaultTaskListPath());
    m_pTaskManager->setTaskReciprocal(kTaskReciprocalMs);
    m_pTaskManager->setDaemonPath(taskDaemonPath());
    m_pTaskManager->setTaskPath(QRecordTaskManager::defaultTaskListPath());
    InitTaskDaemon();

    OnBtnTaskChecked(true);
    connect(m_btnTask, &QAbstractButton::clicked, this, &QMainWgt::OnBtnTask);
    SetTaskObjects(m_pTaskManager, m_pTaskCtrl);

    // Connected first: arming reports at once whether a task waits. A task
    // that is already due is announced from the event loop, never from here.
    m_pTaskCtrl->setTaskManager(m_pTaskManager);
}

QRecordTaskListDlg* QMainWgt::taskListDlg()
{
    // Made when it is first wanted: its table and the task editor inside it
    // cost the start more than most of what the main window shows.
    if (!m_pTaskListDlg && m_pTaskManager) {
        m_pTaskListDlg = new QRecordTaskListDlg(this);
        m_pTaskListDlg->setMainParent(m_pMainWindow);
        m_pTaskListDlg->setTaskManager(m_pTaskManager);
        m_pTaskListDlg->hide();
        connect(m_pTaskListDlg, &QRecordTaskListDlg::emitFinish, this, &QMainWgt::OnTaskListEditFinish);
    }
    return m_pTaskListDlg;
}

void QMainWgt::InitTaskDaemon()
{
    const QString daemon = taskDaemonPath();
    const QString message = QString("-DaemonTask [%1] [%2]")
                                .arg(QString::fromLatin1(kTaskProductTitle), QRecordTaskManager::defaultTaskListPath());
    // Starting the scheduler and waiting until it listens takes a while on a
    // first start: it runs on a worker so the window draws meanwhile, and only
    // once the window has drawn, since starting a program copies this one's
    // page tables. A missing or busy scheduler only loses this registration;
    // the next start registers again.
    zvAfterFirstPaint(window(), this, [this, daemon, message] {
        if (m_bTearingDown || m_taskDaemonThread.joinable())
            return;
        m_taskDaemonThread = std::thread([daemon, message] {
            QZVCommonPlatfromApi::setAutoStartApp(daemon, true);
            QZVTaskManagerBase::notifyDaemon(daemon, message);
        });
    });
}

void QMainWgt::setAutoStart(bool bStart)
{
    // Inside a bundle the entry names the bundle; an installed program has no
    // such folder and its own path is used whole.
    QString path = QCoreApplication::applicationFilePath();
    const int bundle = path.lastIndexOf("/Contents/");
    if (bundle > 0)
        path = path.left(bundle);
    qDebug() << "AutoStart AppPath" << path;
    QZVCommonPlatfromApi::setAutoStartApp(path, bStart);
}

void QMainWgt::OnBtnTask()
{
    if (!taskListDlg())
        return;
    if (currentRecordMode() == RecordMode_Screen) {
        m_bShowAreaDlg = !m_bShowAreaDlg;
        showSelectAreaDlg(m_bShowAreaDlg);
    }
    if (m_pVideoModePreviewWgt && !m_pVideoModePreviewWgt->isHidden()) {
        m_pVideoModePreviewWgt->SetHiddenWaitImage(true);
        m_bRestorePreviewImage = true;
    } else {
        m_bRestorePreviewImage = false;
    }
    CenterDlg(*m_pTaskListDlg);
    setEnabled(false);
    m_pTaskListDlg->show();
    m_pTaskListDlg->setEnabled(true);
}

void QMainWgt::OnTaskListEditFinish()
{
    setEnabled(true);
    if (currentRecordMode() == RecordMode_Screen) {
        m_bShowAreaDlg = !m_bShowAreaDlg;
        showSelectAreaDlg(m_bShowAreaDlg);
    }
    if (m_bRestorePreviewImage && m_pVideoModePreviewWgt)
        m_pVideoModePreviewWgt->SetHiddenWaitImage(false);
    m_bRestorePreviewImage = false;
}

void QMainWgt::OnBtnTaskChecked(bool bChk)
{
    if (!m_btnTask)
        return;
    const QString image =
        QZVProjectPath::getResourcePath() + (bChk ? "/image/btn_task_off.png" : "/image/btn_task_on.png");
    if (!m_btnTask->setButtonImage(image, true))
        KXLog("[UI] Error: cannot load the button image %s", image.toUtf8().constData());
    m_btnTask->update();
}
