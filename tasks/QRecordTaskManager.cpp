/*
 * Supplies what the general task list needs for recordings: new records, ids, default values,
 * unique titles and a check of which sources can be recorded at the moment. The list, m_tasks,
 * comes from the base class and holds base pointers, so code that reads recording fields casts an
 * entry first. InitNewTaskInfo fills a record with the help of getTaskId and getUniqueTaskTitle,
 * which in turn asks isExisitTaskTitle. The monitors are enumerated in the constructor, and the
 * destructor writes the list to disk.
 */
#include "QRecordTaskManager.h"

#include "KXLogFile.h"
#include "QIAnyUtil.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVCameraManager.h"
#include "ZvTaskTime.h"

#include <QCoreApplication>
#include <QDebug>

QRecordTaskManager::QRecordTaskManager(QObject* parent) : QZVTaskManagerBase(parent)
{
    m_pMonitorEnum = new QMultiMonitorEnumerator();
    m_pMonitorEnum->EnumAllMonitors();
}

QRecordTaskManager::~QRecordTaskManager()
{
    // States are refreshed before the save so that the file holds the current ones. Both steps
    // belong in this body, while the base class and its list still exist.
    refreshTaskState();
    const QString path = defaultTaskListPath();
    saveTaskList(path);
    qDebug() << "QRecordTaskManager::~QRecordTaskManager()" << path;
    delete m_pMonitorEnum;
    m_pMonitorEnum = nullptr;
}

QString QRecordTaskManager::defaultTaskListPath()
{
    return QZVProjectPath::getAppDataPath() + "/record_Task.xml";
}

QZVTaskBaseInfo* QRecordTaskManager::createTaskItem()
{
    // The derived type is what lets the dynamic_casts in this class succeed on the new record.
    QRecordTaskInfo* task = new QRecordTaskInfo();
    qDebug() << "createTaskItem" << static_cast<void*>(task);
    return task;
}

QString QRecordTaskManager::getTaskId()
{
    return QIAnyUtil::GetTaskName();
}

void QRecordTaskManager::InitNewTaskInfo(QRecordTaskInfo& task)
{
    task.Name = getTaskId();
    task.sc_task_title = getUniqueTaskTitle(QCoreApplication::translate("QObject", "task"));
    // Times are in milliseconds: the start lies 3 minutes ahead and the stop 10 minutes after it.
    // Called at 12:00, this gives 12:03 to 12:13.
    task.StartTime = ZvTaskTime::nowMs() + 180000;
    task.llc_stopTime = task.StartTime + 600000;
    // Built from the Name set above, with no space between: the id X1 gives -TASKX1. It is
    // appended, so a second call on the same record adds it again.
    task.Arguments.append(QString("%1%2").arg("-TASK", task.Name));
    task.ExecPath = QIAnyUtil::GetApplicationPath();
}

QString QRecordTaskManager::getUniqueTaskTitle(QString base)
{
    const QString stem = base.isEmpty() ? QStringLiteral("task") : base;
    QString candidate = stem;
    // The bare stem is tried first, then numbers from 1. With "task" and "task 1" in the list the
    // result is "task 2".
    for (int n = 1; isExisitTaskTitle(candidate); ++n)
        candidate = QString("%1 %2").arg(stem).arg(n);
    return candidate;
}

bool QRecordTaskManager::isExisitTaskTitle(const QString& title)
{
    for (QZVTaskBaseInfo* record : m_tasks) {
        const QRecordTaskInfo* task = dynamic_cast<const QRecordTaskInfo*>(record);
        // The comparison is exact and case-sensitive, and entries that are not recording tasks are
        // passed over.
        if (task && task->sc_task_title == title)
            return true;
    }
    return false;
}

QRecordTaskInfo* QRecordTaskManager::getTaskByName(const QString& name)
{
    // Without this, an empty name would find a record whose own Name is still empty.
    if (name.isEmpty())
        return nullptr;
    for (QZVTaskBaseInfo* record : m_tasks) {
        // The first record with this name decides: if it is not a recording task the result is
        // null and the search ends.
        if (record && record->Name == name)
            return dynamic_cast<QRecordTaskInfo*>(record);
    }
    return nullptr;
}

bool QRecordTaskManager::haveActiveTask()
{
    for (QZVTaskBaseInfo* record : m_tasks) {
        if (record && record->StateType == QZVTaskBaseInfo::StateActive)
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> QRecordTaskManager::connectedCameras() const
{
    QList<QPair<QString, QString>> out;
    for (const CameraInfo& camera : QZVCameraManager::GetCamerasInfo(false))
        out.append({camera.GetName(), camera.GetID()});
    return out;
}

int QRecordTaskManager::getTaskSupportRecordType(QRecordTaskInfo task)
{
    // A bit is added only if the task asks for it and the source is there, so the result is a
    // subset of nc_record_type. Screen and audio with the monitor gone gives audio alone.
    int bits = 0;
    if ((task.nc_record_type & QRecordTaskInfo::RecordScreen) && m_pMonitorEnum) {
        for (const MonitorEntry* monitor : m_pMonitorEnum->GetMonitorsInfo()) {
            if (monitor && monitor->name == task.sc_screen_dispaly) {
                bits |= QRecordTaskInfo::RecordScreen;
                break;
            }
        }
    }
    if (task.nc_record_type & QRecordTaskInfo::RecordAudio) {
        const QProjectSetting* settings = QProjectSetting::installed();
        bool usable = false;
        // Without installed settings usable stays false and audio is left out.
        if (settings) {
            if (task.nc_record_audio == QRecordTaskInfo::AudioSystem || task.nc_record_audio == QRecordTaskInfo::AudioBoth)
                usable = settings->q_record.bSystemAudioUsable;
            else if (task.nc_record_audio == QRecordTaskInfo::AudioMicrophone)
                usable = settings->q_record.bMicAudioUsable;
        }
        if (usable)
            bits |= QRecordTaskInfo::RecordAudio;
    }
    if ((task.nc_record_type & QRecordTaskInfo::RecordWebcam) && !task.sc_recotd_webcam_name.isEmpty()
        && !task.sc_recotd_webcam_id.isEmpty()) {
        for (const auto& camera : connectedCameras()) {
            // Name and id must both match, because two cameras of one model can share a name.
            if (camera.first == task.sc_recotd_webcam_name && camera.second == task.sc_recotd_webcam_id) {
                bits |= QRecordTaskInfo::RecordWebcam;
                break;
            }
        }
    }
    return bits;
}

#include "moc_QRecordTaskManager.cpp"
