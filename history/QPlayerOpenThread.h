#pragma once

#include "kxcodec.h"

#include <QString>
#include <QThread>

#include <atomic>

// Creates an engine player and opens a file in it, either called directly on
// the GUI thread (synchronous open) or as the body of the thread. The thread
// never releases the player it opened: the player widget takes it over.
class QPlayerOpenThread : public QThread
{
    Q_OBJECT
public:
    explicit QPlayerOpenThread(QObject* parent = nullptr);
    // Aborts an open that is still running through the engine's abort flag.
    ~QPlayerOpenThread() override;

    virtual bool setPlayFileForKey(QString path, uint key, uint a, uint b);
    virtual KXCodecPlayerHandle creatOpenPlayer(QString path, uint key, uint a, uint b);
    virtual KXCodecPlayerHandle creatInitPlayer();
    virtual void initPlayerParam() {}

    KXCodecPlayerHandle getPlayer() const { return m_player; }
    // Makes a running open give up through the engine's abort flag and waits for it.
    void abortAndWait();

signals:
    void emitStartOpen();
    void emitFinishOpen();

protected:
    void run() override;

private:
    QString m_path;
    uint m_key = 0;
    uint m_a = 0;
    uint m_b = 0;
    KXCodecPlayerHandle m_player = nullptr;
};

// A timer that ticks in a thread of its own and emits emitTimerUpdata()
// every interval; receivers get it queued on their own thread.
class QTheadTimer : public QThread
{
    Q_OBJECT
public:
    explicit QTheadTimer(QObject* parent = nullptr);
    ~QTheadTimer() override;

    // Intervals below 1 ms tick every millisecond.
    virtual bool startTimer(int ms);
    // Waits for the current tick to end.
    virtual bool stopTimer();
    virtual bool isActive();

    int interval() const { return m_interval.load(); }

signals:
    void emitTimerUpdata();

protected:
    void run() override;

private:
    std::atomic<int> m_interval{20};
    std::atomic<bool> m_stopped{true};
};
