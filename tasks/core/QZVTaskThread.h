#pragma once

#include "QZVTaskBaseInfo.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QZVTaskList;

// Watches one task list file from a worker thread and announces each task the
// list's lead time before its start.
class QZVTaskThread : public QThread
{
    Q_OBJECT
public:
    static constexpr unsigned long PassMs = 500;

    explicit QZVTaskThread(QObject* parent = nullptr);
    ~QZVTaskThread() override;

    void startTask(QString path, qulonglong leadMs);
    void stopTask();
    void refreshTask();
    void updateExecTask(bool reread);

    // What startTask does before the worker starts: reads the file and finds
    // the first due task. startTask = prepareTask + start.
    void prepareTask(QString path, qulonglong leadMs);
    // One pass of the worker loop without its sleep; false once stopped.
    bool runPass();

    qulonglong leadTime() const { return m_lead; }
    qulonglong dueTime() const { return m_due; }

signals:
    void emitExecTask(QZVTaskBaseInfo info);

protected:
    void run() override;

private:
    void stopAndWait();

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_refresh{false};
    QMutex m_mutex;
    QWaitCondition m_stopped;  // ends the wait between passes at once
    qulonglong m_lead = 0;
    qulonglong m_due = 0;
    QZVTaskBaseInfo m_task;
    QZVTaskList* m_list = nullptr;
};
