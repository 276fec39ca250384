#pragma once

#include <pthread.h>

#include <atomic>

// A signalling primitive: stays signalled until Reset() unless auto-reset.
class CPTEvent
{
public:
    explicit CPTEvent(bool autoReset = false);
    virtual ~CPTEvent();
    CPTEvent(const CPTEvent&) = delete;
    CPTEvent& operator=(const CPTEvent&) = delete;

    bool Set();
    bool Reset();
    bool Check();
    bool WaitInfinite();
    // Time-out in microseconds; all bits set waits without limit.
    bool Wait(unsigned long long timeoutUs);

private:
    bool m_bAutoReset;
    bool m_bSignalled = false;
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
};

class CParallelTask;
typedef void (*ParallelTaskFunc)(void* data, int part, int parts);

// One worker thread of a pool.
class CTaskInfo
{
public:
    virtual ~CTaskInfo() = default;

    int m_nIndex = -1;
    int m_nCount = 0;
    pthread_t m_thread {};
    bool m_bThreadValid = false;
    ParallelTaskFunc m_pFunc = nullptr;
    void* m_pData = nullptr;
    CPTEvent* m_pStart = nullptr;
    CPTEvent* m_pDone = nullptr;
    CParallelTask* m_pOwner = nullptr;
};

// Runs one function over up to four parts of a job at once: worker threads
// take parts 0..n-2, the calling thread the last part; RunTask returns when
// every part has finished.
class CParallelTask
{
public:
    CParallelTask(int threadCount, int priority);
    virtual ~CParallelTask();
    CParallelTask(const CParallelTask&) = delete;
    CParallelTask& operator=(const CParallelTask&) = delete;

    void SetRecyclable(bool recyclable) { m_bRecyclable = recyclable; }
    bool RunTask(ParallelTaskFunc fn, void* data);
    void Stop();

    int GetThreadCount() const { return m_nThreadCount; }

    static long ProcFunc(void* taskInfo);

protected:
    void CreateTaskList(ParallelTaskFunc fn, void* data);
    void ChangeTaskList(ParallelTaskFunc fn, void* data);

private:
    static void* threadEntry(void* p);

    sched_param m_sched {};
    int m_nPriority;
    int m_nThreadCount;
    int m_nWorkerCount;
    std::atomic<bool> m_bRecyclable {false};
    CTaskInfo* m_pTaskInfos = nullptr;
    CPTEvent* m_pStartEvents = nullptr;
    CPTEvent* m_pDoneEvents = nullptr;
    CPTEvent* m_pCreatedEvent = nullptr;
    std::atomic<bool> m_bStop {true};
    bool m_bStopped = false;
};
