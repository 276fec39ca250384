#pragma once

#include "QZVTaskBaseInfo.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

// Owns the application's task records, writes the whole task list file after
// every change and tells the scheduler program that the list changed.
class QZVTaskManagerBase : public QObject
{
    Q_OBJECT
public:
    static constexpr int NotifyTimeoutMs = 5000;

    explicit QZVTaskManagerBase(QObject* parent = nullptr);
    ~QZVTaskManagerBase() override;

    void loadTaskList(QString path);
    void saveTaskList(QString path);

    virtual void addTask(QZVTaskBaseInfo* task);
    virtual void startTask(QZVTaskBaseInfo* task);
    virtual void pauseTask(QZVTaskBaseInfo* task);
    virtual void deleteTask(QZVTaskBaseInfo* task);
    virtual void updateTask(QZVTaskBaseInfo* task);
    virtual void refreshTasks();
    virtual void refreshTaskState();
    virtual void clearList();
    virtual void deleteAllTask();
    virtual QZVTaskBaseInfo* createTaskItem() = 0;
    virtual QString getTaskId() = 0;

    QZVTaskBaseInfo* getNextExecTask();
    // The same choice from a given moment (ms since the epoch).
    QZVTaskBaseInfo* getNextExecTask(qulonglong from);
    int getTaskCount() const { return m_tasks.size(); }
    QVector<QZVTaskBaseInfo*>* getTaskList() { return &m_tasks; }

    void setTaskReciprocal(qulonglong ms) { m_reciprocal = ms; }
    void setDaemonPath(const QString& path) { m_daemonPath = path; }
    void setTaskPath(const QString& path) { m_taskPath = path; }
    qulonglong taskReciprocal() const { return m_reciprocal; }
    QString daemonPath() const { return m_daemonPath; }
    QString taskPath() const { return m_taskPath; }

    // Starts the scheduler program detached (no shell, no arguments) and sends
    // it a message over its single-instance channel; true when it was taken.
    // A scheduler that was just started is given until the timeout to listen.
    static bool notifyDaemon(const QString& daemonPath, const QString& message);

    // Replaces the start-and-send of notifyDaemon (tests of programs that must
    // not leave a scheduler running); an empty function restores it.
    using DaemonNotifier = std::function<bool(const QString& daemonPath, const QString& message)>;
    static void setDaemonNotifier(DaemonNotifier notifier);

signals:
    void emitTaskListChange();

protected:
    QVector<QZVTaskBaseInfo*> m_tasks;
    QString m_daemonPath;
    QString m_taskPath;
    qulonglong m_reciprocal = 0;
};
