#pragma once

#include <pthread.h>

// Gives an object one POSIX thread running its OnExecute(). Subclasses stop
// their body through flags of their own and then call ReleaseThread(), which
// waits for the thread to end, so nothing the body touches is freed under it.
class QUtilThread
{
public:
    QUtilThread();
    virtual ~QUtilThread();
    QUtilThread(const QUtilThread&) = delete;
    QUtilThread& operator=(const QUtilThread&) = delete;

    static void* ThreadProc(void* p);

    // Joins any earlier thread, then starts a new one. False (and an "Error:"
    // log line) when the system refuses the thread; nothing then runs.
    bool StartThread();
    // Waits for the thread to end (detaches instead when called from it).
    void ReleaseThread();
    bool IsThreadStarted() const { return m_bStarted; }

    // The thread body; subclasses implement it.
    virtual void OnExecute() {}

private:
    void finishThread();

    pthread_mutex_t m_lock;   // guards the handle between starters and releasers
    pthread_t m_thread {};
    bool m_bStarted = false;
};
