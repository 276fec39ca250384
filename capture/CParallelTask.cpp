/*
 * Splits a job into numbered parts and runs them on a small pool of threads plus the calling one.
 * RunTask creates the workers on first use, wakes each through its start event, runs the last part
 * itself and then waits for the done events. CPTEvent supplies those signals as a flag guarded by
 * a mutex and a condition variable. Stop wakes and joins the workers, after which the pool takes
 * no more work.
 */
#include "CParallelTask.h"

#include "KXLogFile.h"

#include <cerrno>
#include <cstring>
#include <sys/time.h>

CPTEvent::CPTEvent(bool autoReset) : m_bAutoReset(autoReset)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_cond_init(&m_cond, nullptr);
}

CPTEvent::~CPTEvent()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_cond_destroy(&m_cond);
}

// The flag stays set until it is reset, so a Set that comes before the wait is not lost. One
// waiter is woken per call.
bool CPTEvent::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_bSignalled = true;
    pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
    return true;
}

bool CPTEvent::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

bool CPTEvent::Check()
{
    pthread_mutex_lock(&m_mutex);
    const bool s = m_bSignalled;
    pthread_mutex_unlock(&m_mutex);
    return s;
}

bool CPTEvent::WaitInfinite()
{
    bool ok = true;
    pthread_mutex_lock(&m_mutex);
    // A condition wait can return without a signal, so the flag decides. The mutex is released
    // while sleeping, which lets Set get in.
    while (!m_bSignalled) {
        if (pthread_cond_wait(&m_cond, &m_mutex) != 0) {
            ok = false;
            break;
        }
    }
    if (ok && m_bAutoReset)
        m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
    return ok;
}

// The timeout is in microseconds, and ~0 means no limit. The timed wait needs an absolute time:
// 10.9 s now plus 200000 gives 11100000, split into 11 s and 100000000 ns.
bool CPTEvent::Wait(unsigned long long timeoutUs)
{
    if (timeoutUs == ~0ULL)
        return WaitInfinite();
    timeval now;
    gettimeofday(&now, nullptr);
    const unsigned long long deadline = (unsigned long long)now.tv_sec * 1000000ULL + now.tv_usec + timeoutUs;
    timespec ts;
    ts.tv_sec = (time_t)(deadline / 1000000ULL);
    ts.tv_nsec = (long)((deadline % 1000000ULL) * 1000ULL);

    bool ok = true;
    pthread_mutex_lock(&m_mutex);
    while (!m_bSignalled) {
        const int rc = pthread_cond_timedwait(&m_cond, &m_mutex, &ts);
        // A timeout that finds the flag set still counts as success.
        if (rc != 0 && !m_bSignalled) {
            ok = false;
            break;
        }
    }
    if (ok && m_bAutoReset)
        m_bSignalled = false;
    pthread_mutex_unlock(&m_mutex);
    return ok;
}

// The count is held between 1 and 4, and the caller is one of them: 8 becomes 4 with 3 workers,
// and 1 leaves no workers at all.
CParallelTask::CParallelTask(int threadCount, int priority) : m_nPriority(priority)
{
    if (threadCount < 1)
        threadCount = 1;
    m_nThreadCount = threadCount > 4 ? 4 : threadCount;
    m_nWorkerCount = m_nThreadCount - 1;
}

CParallelTask::~CParallelTask()
{
    // The workers use the arrays and events below, so they must be joined before these are
    // deleted.
    Stop();
    delete[] m_pTaskInfos;
    delete[] m_pStartEvents;
    delete[] m_pDoneEvents;
    delete m_pCreatedEvent;
}

void* CParallelTask::threadEntry(void* p)
{
    ProcFunc(p);
    return nullptr;
}

void CParallelTask::CreateTaskList(ParallelTaskFunc fn, void* data)
{
    if (m_nWorkerCount <= 0)
        return;
    m_pCreatedEvent = new CPTEvent();
    m_pStartEvents = new CPTEvent[m_nWorkerCount];
    m_pDoneEvents = new CPTEvent[m_nWorkerCount];
    m_pTaskInfos = new CTaskInfo[m_nWorkerCount];
    for (int i = 0; i < m_nWorkerCount; ++i) {
        CTaskInfo& t = m_pTaskInfos[i];
        t.m_nIndex = i;
        // The caller's own part is counted as well.
        t.m_nCount = m_nWorkerCount + 1;
        t.m_pStart = &m_pStartEvents[i];
        t.m_pDone = &m_pDoneEvents[i];
        t.m_pOwner = this;
        t.m_pFunc = fn;
        t.m_pData = data;
        const int rc = pthread_create(&t.m_thread, nullptr, &CParallelTask::threadEntry, &t);
        if (rc != 0) {
            // That part then runs on the calling thread; never wait for it.
            KXLog("[UI] Error: cannot start a pool thread: %s", strerror(rc));
            continue;
        }
        t.m_bThreadValid = true;
        // Priority 0 leaves the new thread's scheduling as it was created.
        if (m_nPriority != 0) {
            int policy = 0;
            if (pthread_getschedparam(t.m_thread, &policy, &m_sched) == 0) {
                m_sched.sched_priority = m_nPriority;
                pthread_setschedparam(t.m_thread, policy, &m_sched);
            }
        }
        // Waits until the worker has reported in; the one event is then reset for use with the
        // next worker.
        m_pCreatedEvent->WaitInfinite();
        m_pCreatedEvent->Reset();
    }
}

void CParallelTask::ChangeTaskList(ParallelTaskFunc fn, void* data)
{
    for (int i = 0; i < m_nWorkerCount; ++i) {
        m_pTaskInfos[i].m_pFunc = fn;
        m_pTaskInfos[i].m_pData = data;
    }
}

// Blocks until every part is done. With 3 workers they get parts 0 to 2 of 4 and the caller runs
// part 3. Returns false for a null function, after Stop, or on a second run of a pool that is not
// recyclable.
bool CParallelTask::RunTask(ParallelTaskFunc fn, void* data)
{
    if (!fn || m_bStopped)
        return false;
    if (m_nWorkerCount > 0) {
        if (m_pTaskInfos) {
            if (!m_bRecyclable)
                return false;
            // Must come before the start events are set, so that the woken workers see the new
            // function and data.
            ChangeTaskList(fn, data);
        } else {
            CreateTaskList(fn, data);
        }
    }
    m_bStop = false;
    for (int i = 0; i < m_nWorkerCount; ++i) {
        if (m_pTaskInfos[i].m_bThreadValid)
            m_pStartEvents[i].Set();
        else
            fn(data, i, m_nWorkerCount + 1);
    }
    fn(data, m_nWorkerCount, m_nWorkerCount + 1);
    for (int i = 0; i < m_nWorkerCount; ++i) {
        if (!m_pTaskInfos[i].m_bThreadValid)
            continue;
        m_pDoneEvents[i].WaitInfinite();
        m_pDoneEvents[i].Reset();
    }
    return true;
}

// Reports in, then waits for a start, runs its part and signals done. The loop repeats only for a
// recyclable pool; otherwise the thread ends after one run.
long CParallelTask::ProcFunc(void* taskInfo)
{
    if (!taskInfo)
        return -1;
    CTaskInfo* t = static_cast<CTaskInfo*>(taskInfo);
    CParallelTask* owner = t->m_pOwner;
    owner->m_pCreatedEvent->Set();
    do {
        t->m_pStart->WaitInfinite();
        t->m_pStart->Reset();
        if (!owner->m_bStop && t->m_pFunc)
            t->m_pFunc(t->m_pData, t->m_nIndex, t->m_nCount);
        // Set even when the function was skipped.
        t->m_pDone->Set();
    } while (owner->m_bRecyclable);
    return 0;
}

void CParallelTask::Stop()
{
    // The flags are set before the workers are woken, so that they see them on waking. Stopping is
    // final: m_bStopped makes later RunTask calls return false, even if no thread was ever
    // created.
    m_bStop = true;
    m_bRecyclable = false;
    m_bStopped = true;
    if (!m_pTaskInfos)
        return;
    for (int i = 0; i < m_nWorkerCount; ++i) {
        CTaskInfo& t = m_pTaskInfos[i];
        if (!t.m_bThreadValid)
            continue;
        // A waiting worker wakes, skips the function and leaves its loop; one
        // that already left after a single run is only joined.
        m_pStartEvents[i].Set();
        pthread_join(t.m_thread, nullptr);
        m_pDoneEvents[i].Reset();
        // Keeps a second Stop, such as the destructor's, from joining the same thread again.
        t.m_bThreadValid = false;
    }
}
