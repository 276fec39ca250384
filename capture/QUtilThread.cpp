/*
 * Starts, joins and restarts a single POSIX thread per object. StartThread(), ReleaseThread() and
 * the destructor all go through finishThread() under m_lock, so a handle is joined or detached
 * once.
 */
#include "QUtilThread.h"

#include "KXLogFile.h"

#include <cstring>

QUtilThread::QUtilThread()
{
    pthread_mutex_init(&m_lock, nullptr);
}

QUtilThread::~QUtilThread()
{
    pthread_mutex_lock(&m_lock);
    finishThread();
    pthread_mutex_unlock(&m_lock);
    pthread_mutex_destroy(&m_lock);
}

void* QUtilThread::ThreadProc(void* p)
{
    if (p)
        static_cast<QUtilThread*>(p)->OnExecute();
    return nullptr;
}

// Caller holds m_lock.
void QUtilThread::finishThread()
{
    // The flag, not the handle, says whether a join is due; a body that has already returned still
    // counts as started.
    if (!m_bStarted)
        return;
    m_bStarted = false;
    if (pthread_equal(m_thread, pthread_self()))
        pthread_detach(m_thread); // the body stops itself: it cannot wait for itself
    else
        pthread_join(m_thread, nullptr);
}

bool QUtilThread::StartThread()
{
    pthread_mutex_lock(&m_lock);
    finishThread();
    const int rc = pthread_create(&m_thread, nullptr, &QUtilThread::ThreadProc, this);
    m_bStarted = (rc == 0);
    pthread_mutex_unlock(&m_lock);
    // pthread_create() returns its error code instead of setting errno.
    if (rc != 0)
        KXLog("[UI] Error: cannot start a thread: %s", strerror(rc));
    return rc == 0;
}

void QUtilThread::ReleaseThread()
{
    pthread_mutex_lock(&m_lock);
    finishThread();
    pthread_mutex_unlock(&m_lock);
}
