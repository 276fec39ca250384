/*
 * Keeps one timer for the next scheduled start and two more for the recording in progress.
 * refreshWaitExecTask asks the manager for the next task and arms the wait; OnWaitExecTimer
 * announces the task and arms the following one. A recording needs setExecTask first, which works
 * out the intervals, and then OnRecordStart, which sets the timers going. The end timer then asks
 * for cuts or the stop, the limit timer for the stop alone. OnRecordEnd clears that state and
 * looks for the next start.
 */
#include "QRecordTaskCtrl.h"

#include "QPauseTimer.h"
#include "QRecordTaskManager.h"
#include "QZVTaskList.h"
#include "ZvTaskTime.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

namespace {

constexpr qint64 kCtrlDayMs = 86400000;

// Reads the same clock as the scheduling, so the log times can be compared with the starts.
QString ctrlClockText()
{
    return QDateTime::fromMSecsSinceEpoch(ZvTaskTime::nowMs()).toString("hh:mm:ss");
}

// Drops the date and keeps the local time of day, so moments on different dates can be compared.
int localMsOfDay(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).time().msecsSinceStartOfDay();
}

} // namespace

QRecordTaskCtrl::QRecordTaskCtrl(QObject* parent) : QObject(parent)
{
    m_pWaitTimer = new ZvTaskTimer(this);
    // Re-armed after every firing; never repeats on its own.
    m_pWaitTimer->setSingleShot(true);
    m_pEndTimer = new QPauseTimer(this);
    m_pLimitTimer = new QPauseTimer(this);
    connect(m_pWaitTimer, &ZvTaskTimer::timeout, this, &QRecordTaskCtrl::OnWaitExecTimer);
    connect(m_pEndTimer, &ZvTaskTimer::timeout, this, &QRecordTaskCtrl::OnTaskExecTiemr);
    connect(m_pLimitTimer, &ZvTaskTimer::timeout, this, &QRecordTaskCtrl::OnTaskLimitTimer);
}

QRecordTaskCtrl::~QRecordTaskCtrl()
{
    m_pWaitTimer->stop();
    delete m_pWaitTimer;
    m_pWaitTimer = nullptr;
}

void QRecordTaskCtrl::setTaskManager(QRecordTaskManager* manager)
{
    m_pManager = manager;
    // A new manager gets the catch-up window again for its first arming.
    m_bFirstArming = true;
    if (manager)
        connect(manager, &QZVTaskManagerBase::emitTaskListChange, this, &QRecordTaskCtrl::refreshWaitExecTask,
                Qt::UniqueConnection);
    refreshWaitExecTask();
}

void QRecordTaskCtrl::setIdle()
{
    // With no waiting task, OnWaitExecTimer returns at once.
    m_pWaitTask = nullptr;
    m_nextStart = 0;
    emit emitHaveValidTask(false);
    emit emitExecReciprocal(0);
}

void QRecordTaskCtrl::refreshWaitExecTask()
{
    if (!m_pManager)
        return;
    m_pWaitTimer->stop();
    m_nextStart = 0;
    const qulonglong now = qulonglong(ZvTaskTime::nowMs());
    qulonglong from = now;
    if (m_bFirstArming) {
        // The scheduler program starts the application shortly before a task;
        // one that came up late still gets the task it was started for.
        from = now > qulonglong(CatchUpMs) ? now - qulonglong(CatchUpMs) : 0;
        m_bFirstArming = false;
    }
    // A start already announced is not announced again.
    if (m_lastAnnounced != 0 && from <= m_lastAnnounced)
        from = m_lastAnnounced + 1;
    QRecordTaskInfo* task = dynamic_cast<QRecordTaskInfo*>(m_pManager->getNextExecTask(from));
    const qulonglong next = task ? nextTaskTime(*task, from) : 0;
    if (!task || next == 0 || next < from) {
        setIdle();
        return;
    }
    m_pWaitTask = task;
    m_nextStart = next;
    emit emitHaveValidTask(true);
    // A start that has already passed, such as one 20 seconds ago inside the catch-up window, gets
    // a wait of 0. The comparison also keeps the unsigned difference from wrapping.
    m_pWaitTimer->start(next > now ? qint64(next - now) : 0);
}

void QRecordTaskCtrl::OnWaitExecTimer()
{
    if (!m_pWaitTask)
        return;
    const qulonglong now = qulonglong(ZvTaskTime::nowMs());
    if (now < m_nextStart) {
        m_pWaitTimer->start(qint64(m_nextStart - now)); // woke early: wait for the rest
        return;
    }
    // Set before the signal, so a refresh set off by a receiver already skips this start.
    m_lastAnnounced = m_nextStart;
    if (m_bHeld)
        m_heldStart = m_nextStart; // announced when the hold ends
    else
        emit emitExecTaskInfo(m_pWaitTask);
    // Has to follow the signal, because it replaces m_pWaitTask.
    refreshWaitExecTask();
}

void QRecordTaskCtrl::holdStarts(bool hold)
{
    m_bHeld = hold;
    if (hold || !m_heldStart)
        return;
    const qulonglong start = m_heldStart;
    m_heldStart = 0;
    // From the event loop: what released the hold (the end of a stop) finishes first.
    // The task is looked up again: the list may have changed meanwhile.
    QTimer::singleShot(0, this, [this, start] {
        // Held again before this ran: the start is put back for the next release.
        if (m_bHeld) {
            m_heldStart = start;
            return;
        }
        // Searching from one millisecond earlier lets the held start itself be found; if the time
        // found differs, nothing is announced.
        auto* task = m_pManager ? dynamic_cast<QRecordTaskInfo*>(m_pManager->getNextExecTask(start - 1)) : nullptr;
        if (task && nextTaskTime(*task, start - 1) == start)
            emit emitExecTaskInfo(task);
    });
}

void QRecordTaskCtrl::setExecTask(QRecordTaskInfo* task, int limitMs)
{
    // The previous task's timing goes first; OnRecordStart takes an interval of 0 as a timer not
    // in use.
    m_pEndTimer->stop();
    m_pLimitTimer->stop();
    m_pEndTimer->setFullInterval(0);
    m_pLimitTimer->setFullInterval(0);
    m_segment = 0;
    m_cuts = 0;
    if (!task)
        return;
    m_bRunning = true;
    switch (task->nc_stop_type) {
    case QRecordTaskInfo::StopByHand:
        // Both intervals stay at 0, so neither timer ends this recording.
        return;
    case QRecordTaskInfo::StopAtTime: {
        qint64 d = task->llc_stopTime - task->StartTime;
        if (task->RepeatType != 0 && d <= 0) {
            // A weekly task's stop at or before its start's time of day is on the following day.
            d = localMsOfDay(task->llc_stopTime) - localMsOfDay(task->StartTime);
            if (d <= 0)
                d += kCtrlDayMs;
        }
        if (d > 0) {
            m_segment = d;
            m_cuts = 0;
            m_pEndTimer->setFullInterval(d);
        }
        break;
    }
    case QRecordTaskInfo::StopAfterDuration: {
        m_segment = task->llc_duration;
        // The loop count is the number of rounds after the first: 2 gives n = 3, so two cuts and
        // then the stop.
        const int n = task->bc_use_loop ? task->nc_duration_loop + 1 : 1;
        if (task->llc_duration > 0 && n > 0) {
            m_cuts = n - 1;
            m_pEndTimer->setFullInterval(task->llc_duration);
        } else {
            m_cuts = n;
        }
        break;
    }
    default:
        break;
    }
    if (limitMs > 0)
        m_pLimitTimer->setFullInterval(limitMs);
    qDebug() << "QRecordTaskCtrl::setExecTask" << task->Name << m_cuts << m_segment;
}

void QRecordTaskCtrl::OnRecordStart()
{
    // Without a task set by setExecTask the timers stay still.
    if (m_bRunning) {
        if (m_pEndTimer->interval() > 0)
            m_pEndTimer->start();
        if (m_pLimitTimer->interval() > 0)
            m_pLimitTimer->start();
    }
    qDebug() << "QRecordTaskCtrl::OnRecordStart()" << ctrlClockText();
}

void QRecordTaskCtrl::OnRecordPause()
{
    m_pEndTimer->pause();
    m_pLimitTimer->pause();
    qDebug() << "QRecordTaskCtrl::OnRecordPause()" << ctrlClockText();
}

void QRecordTaskCtrl::OnRecordResume()
{
    if (m_bRunning) {
        m_pEndTimer->resume();
        m_pLimitTimer->resume();
    }
    qDebug() << "QRecordTaskCtrl::OnRecordResume()" << ctrlClockText();
}

void QRecordTaskCtrl::OnRecordEnd()
{
    m_bRunning = false;
    m_pEndTimer->stop();
    m_pLimitTimer->stop();
    m_segment = 0;
    m_cuts = 0;
    qDebug() << "QRecordTaskCtrl::OnRecordEnd()" << ctrlClockText();
    refreshWaitExecTask();
}

void QRecordTaskCtrl::OnTaskExecTiemr()
{
    qDebug() << "QRecordTaskCtrl::OnTaskExecTiemr()" << ctrlClockText();
    if (m_cuts == 0) {
        emit emitExecTaskStop();
    } else if (m_cuts > 0) {
        // Lowered before the signal, so a receiver reading remainingCuts() gets the number still
        // to come.
        --m_cuts;
        emit emitExecTaskCut();
    }
}

void QRecordTaskCtrl::OnTaskLimitTimer()
{
    // The limit asks for the stop however many cuts are left, and OnRecordEnd then arms the next
    // start.
    if (m_bRunning)
        emit emitExecTaskStop();
    OnRecordEnd();
}

#include "moc_QRecordTaskCtrl.cpp"
