#pragma once

#include <QObject>
#include <QVector>

class QTimer;
class ZvTaskTimer;

// The clock every scheduled-task class reads: milliseconds since the epoch.
// A simulated clock replaces it while one exists, so schedules can be checked
// without waiting for them.
namespace ZvTaskTime {
qint64 nowMs();
}

// A clock that moves only when told to, and drives every task timer started
// while it exists. Made and used on one thread; reading the time is safe from
// any thread.
class ZvSimulatedTime
{
public:
    explicit ZvSimulatedTime(qint64 startMs);
    ~ZvSimulatedTime();
    ZvSimulatedTime(const ZvSimulatedTime&) = delete;
    ZvSimulatedTime& operator=(const ZvSimulatedTime&) = delete;

    static ZvSimulatedTime* current();

    qint64 now() const;
    void setNow(qint64 ms); // jumps without firing timers
    // Moves the clock forward, firing every timer that falls due on the way at
    // its own instant, in order.
    void advanceTo(qint64 ms);
    void advance(qint64 deltaMs) { advanceTo(now() + deltaMs); }

private:
    friend class ZvTaskTimer;
    void add(ZvTaskTimer* timer);
    void remove(ZvTaskTimer* timer);

    QVector<ZvTaskTimer*> m_timers;
};

// A timer on the task clock. Intervals are 64-bit; a long wait is cut into
// steps of at most an hour and the clock is checked at each, so the timer never
// fires before its time even when the machine slept or the clock moved.
// Repeating unless single-shot, like QTimer.
class ZvTaskTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxStepMs = 3600000;

    explicit ZvTaskTimer(QObject* parent = nullptr);
    ~ZvTaskTimer() override;

    void setInterval(qint64 ms) { m_interval = ms; }
    qint64 interval() const { return m_interval; }
    void setSingleShot(bool single) { m_single = single; }
    bool isSingleShot() const { return m_single; }
    bool isActive() const { return m_active; }
    // Milliseconds until the next timeout; -1 when inactive.
    qint64 remainingTime() const;
    qint64 dueAt() const { return m_due; }

public slots:
    void start();
    void start(qint64 ms);
    void stop();

signals:
    void timeout();

protected:
    // Runs at each timeout before the timer arms its next round.
    virtual void beforeRearm() {}

private:
    friend class ZvSimulatedTime;
    void arm();
    void onStep();
    void fire();

    qint64 m_interval = 0;
    qint64 m_due = 0;
    quint64 m_seq = 0; // arming order, breaks ties between simulated timers
    bool m_active = false;
    bool m_single = false;
    QTimer* m_step = nullptr;
};
