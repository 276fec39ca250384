/*
 * Runs slow or repeated work off the caller's thread: opening a file in an engine player, and
 * ticking a timer. For an open, setPlayFileForKey stores the arguments and starts run(), which
 * leaves the result for getPlayer() and then emits emitFinishOpen. The timer loops until an atomic
 * flag stops it.
 */
#include "QPlayerOpenThread.h"

#include "QUiCommonInterface.h"

QPlayerOpenThread::QPlayerOpenThread(QObject* parent) : QThread(parent) {}

QPlayerOpenThread::~QPlayerOpenThread()
{
    abortAndWait();
}

void QPlayerOpenThread::abortAndWait()
{
    if (isRunning()) {
        // The engine's abort flag is a counter: every raise is paired with a lower.
        KXCodec_UtilSetAbortOpen(1);
        // The flag stays raised until the thread has ended; lowered earlier, it could be missed by
        // the open it is meant to stop.
        wait();
        KXCodec_UtilSetAbortOpen(0);
    }
}

bool QPlayerOpenThread::setPlayFileForKey(QString path, uint key, uint a, uint b)
{
    // An earlier open is waited for, not aborted, because run() reads the fields that are
    // overwritten below.
    if (isRunning())
        wait();
    m_player = nullptr;
    m_path = path;
    m_key = key;
    m_a = a;
    m_b = b;
    start(QThread::InheritPriority);
    return true;
}

KXCodecPlayerHandle QPlayerOpenThread::creatOpenPlayer(QString path, uint key, uint a, uint b)
{
    const QByteArray utf8 = path.toUtf8();
    KXCodecStreamHandle stream = KXCodec_StreamOpenFile(utf8.constData(), 0);
    if (!stream)
        return nullptr;
    KXCodec_StreamSetCryptKey(stream, key);
    KXCodecPlayerHandle player = creatInitPlayer();
    // A result of 0 means the open failed, and the new player is released so that the caller gets
    // null.
    if (player && KXCodec_PlayerOpenStream(player, stream, a, b, 0, 0) == 0) {
        KXCodec_PlayerRelease(player);
        player = nullptr;
    }
    // The stream is released after success and failure alike; only the player handle leaves this
    // method.
    KXCodec_StreamRelease(stream);
    return player;
}

KXCodecPlayerHandle QPlayerOpenThread::creatInitPlayer()
{
    return KXCodec_PlayerCreate(-1);
}

void QPlayerOpenThread::run()
{
    emit emitStartOpen();
    m_player = creatOpenPlayer(m_path, m_key, m_a, m_b);
    // Called after a failed open too, so an override must expect getPlayer() to be null.
    // emitFinishOpen likewise does not imply success.
    initPlayerParam();
    emit emitFinishOpen();
}

// ---------------------------------------------------------------------------

QTheadTimer::QTheadTimer(QObject* parent) : QThread(parent) {}

QTheadTimer::~QTheadTimer()
{
    m_stopped = true;
    // The sleep in run() is not interrupted, so this can take up to about one interval.
    wait();
}

bool QTheadTimer::startTimer(int ms)
{
    m_interval = ms > 0 ? ms : 1;
    // Must be cleared before the start, or run() could find it set and end at once.
    m_stopped = false;
    start(QThread::InheritPriority);
    return true;
}

bool QTheadTimer::stopTimer()
{
    m_stopped = true;
    wait();
    return true;
}

bool QTheadTimer::isActive()
{
    return !m_stopped;
}

void QTheadTimer::run()
{
    while (!m_stopped) {
        // 20 becomes 20000. Widening first keeps long intervals from overflowing an int. The flag
        // is tested only before the sleep, so a stop during it still lets one last tick out.
        QUiCommonInterface::Sleep(static_cast<long long>(m_interval.load()) * 1000);
        emit emitTimerUpdata();
    }
}

#include "moc_QPlayerOpenThread.cpp"
