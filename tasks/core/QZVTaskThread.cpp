/*
 * Runs a worker that polls the clock and emits a task once its due time has passed. prepareTask
 * reads the list and picks the first task while no worker is running; run then repeats runPass,
 * which handles refresh requests, emits and picks the next task. m_list, m_task, m_lead and m_due
 * are used without the mutex, so prepareTask must first stop the old worker.
 */
#include "QZVTaskThread.h"

#include "QZVTaskList.h"
#include "ZvTaskTime.h"

#include <QMutexLocker>

QZVTaskThread::QZVTaskThread(QObject* parent) : QThread(parent), m_list(new QZVTaskList) {}

QZVTaskThread::~QZVTaskThread()
{
    // The worker uses m_list, so it must have ended before the list is deleted.
    stopAndWait();
    delete m_list;
}

void QZVTaskThread::stopAndWait()
{
    {
        // run tests m_stop under this same mutex before it sleeps, so the wake-up cannot slip in
        // between its test and its wait.
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_stopped.wakeAll();
    }
    // Outside the lock, because the worker must take the mutex again to leave its sleep.
    wait();
}

void QZVTaskThread::stopTask()
{
    stopAndWait();
}

void QZVTaskThread::refreshTask()
{
    QMutexLocker lock(&m_mutex);
    m_refresh = true;
}

void QZVTaskThread::prepareTask(QString path, qulonglong leadMs)
{
    stopAndWait();
    {
        QMutexLocker lock(&m_mutex);
        // stopAndWait left this set; without the reset the new worker would end at its first pass.
        m_stop = false;
        m_refresh = false;
    }
    m_lead = leadMs;
    m_list->readTaskList(path);
    if (m_list->getReciprocal() != 0)
        m_lead = m_list->getReciprocal();
    updateExecTask(false);
}

void QZVTaskThread::startTask(QString path, qulonglong leadMs)
{
    prepareTask(path, leadMs);
    start(QThread::InheritPriority);
}

void QZVTaskThread::updateExecTask(bool reread)
{
    if (reread)
        m_list->refreshList();
    if (m_list->getReciprocal() != 0)
        m_lead = m_list->getReciprocal();
    const qulonglong now = qulonglong(ZvTaskTime::nowMs());
    const qulonglong from = reread ? now : now + m_lead;
    qulonglong start = 0;
    m_list->getNextExecTask(from, m_task, start);
    m_due = (start != 0 && start - m_lead >= from && start >= m_lead) ? start - m_lead : 0;
}

bool QZVTaskThread::runPass()
{
    if (m_stop)
        return false;
    bool reread = false;
    {
        // Cleared before the read, so a request that arrives meanwhile is kept.
        QMutexLocker lock(&m_mutex);
        reread = m_refresh;
        m_refresh = false;
    }
    if (reread)
        updateExecTask(true);
    const qulonglong now = qulonglong(ZvTaskTime::nowMs());
    // Whole seconds are compared: a due time of 10500 is announced once the clock reaches 11000,
    // not at 10999. Zero means nothing is waiting.
    if (m_due != 0 && m_due / 1000 < now / 1000) {
        // Emitted first, since updateExecTask may overwrite m_task.
        emit emitExecTask(m_task);
        updateExecTask(false);
    }
    return !m_stop;
}

void QZVTaskThread::run()
{
    // A stop (the scheduler program quitting on a signal) need not wait for the pass.
    while (runPass()) {
        QMutexLocker lock(&m_mutex);
        if (!m_stop)
            m_stopped.wait(&m_mutex, PassMs);
    }
}

#include "moc_QZVTaskThread.cpp"
