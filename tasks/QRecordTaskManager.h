#pragma once

#include "QRecordTaskInfo.h"
#include "QZVTaskManagerBase.h"

#include <QList>
#include <QPair>

class QMultiMonitorEnumerator;

// The application's task manager: creates recording tasks, gives new ones
// their defaults and a unique title, saves the list at exit and tells which of
// a task's record types can run now.
class QRecordTaskManager : public QZVTaskManagerBase
{
    Q_OBJECT
public:
    explicit QRecordTaskManager(QObject* parent = nullptr);
    ~QRecordTaskManager() override;

    QZVTaskBaseInfo* createTaskItem() override;
    QString getTaskId() override;

    void InitNewTaskInfo(QRecordTaskInfo& task);
    QString getUniqueTaskTitle(QString base);
    bool isExisitTaskTitle(const QString& title);
    QRecordTaskInfo* getTaskByName(const QString& name);
    bool haveActiveTask();
    int getTaskSupportRecordType(QRecordTaskInfo task);

    // The task list file in the application-data folder.
    static QString defaultTaskListPath();

protected:
    // Name and device id of each connected camera, from the camera list
    // without a fresh scan.
    virtual QList<QPair<QString, QString>> connectedCameras() const;

private:
    QMultiMonitorEnumerator* m_pMonitorEnum = nullptr;
};
