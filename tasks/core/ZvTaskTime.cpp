/*
 * Supplies the scheduler's clock and the timers that run on it, either in real time or simulated.
 * A started timer stores an absolute due time and arms itself: with a simulated clock it registers
 * there and advanceTo fires it, otherwise a QTimer wakes it in steps through onStep. Both ways end
 * in fire, which rearms or stops the timer and then emits timeout.
 */
#include "ZvTaskTime.h"

#include <QDateTime>
#include <QTimer>

#include <atomic>

namespace {
std::atomic<ZvSimulatedTime*> s_simulated{nullptr};
std::atomic<qint64> s_simulatedNow{0};
quint64 s_timerSeq = 0;
} // namespace

qint64 ZvTaskTime::nowMs()
{
    if (s_simulated.load())
        return s_simulatedNow.load();
    return QDateTime::currentMSecsSinceEpoch();
}

ZvSimulatedTime::ZvSimulatedTime(qint64 startMs)
{
    // The time is set before the clock is published, so another thread that sees the new clock
    // also sees its start time.
    s_simulatedNow = startMs;
    s_simulated = this;
}

ZvSimulatedTime::~ZvSimulatedTime()
{
    // Timers still registered become inactive without a timeout, since nothing would drive them
    // any more.
    for (ZvTaskTimer* t : m_timers)
        t->m_active = false;
    s_simulated = nullptr;
}

ZvSimulatedTime* ZvSimulatedTime::current()
{
    return s_simulated.load();
}

qint64 ZvSimulatedTime::now() const
{
    return s_simulatedNow.load();
}

void ZvSimulatedTime::setNow(qint64 ms)
{
    s_simulatedNow = ms;
}

void ZvSimulatedTime::advanceTo(qint64 ms)
{
    // The search starts over after each timer, because a slot may start, stop or destroy timers,
    // and a repeating timer may fall due again before `ms`.
    for (;;) {
        ZvTaskTimer* next = nullptr;
        for (ZvTaskTimer* t : m_timers) {
            if (!t->m_active || t->m_due > ms)
                continue;
            if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_seq < next->m_seq))
                next = t;
        }
        if (!next)
            break;
        // A timer left overdue by setNow fires without moving the clock back.
        if (next->m_due > now())
            s_simulatedNow = next->m_due;
        next->fire();
    }
    if (ms > now())
        s_simulatedNow = ms;
}

void ZvSimulatedTime::add(ZvTaskTimer* timer)
{
    if (!m_timers.contains(timer))
        m_timers.append(timer);
}

void ZvSimulatedTime::remove(ZvTaskTimer* timer)
{
    m_timers.removeAll(timer);
}

ZvTaskTimer::ZvTaskTimer(QObject* parent) : QObject(parent) {}

ZvTaskTimer::~ZvTaskTimer()
{
    if (ZvSimulatedTime* sim = ZvSimulatedTime::current())
        sim->remove(this);
}

qint64 ZvTaskTimer::remainingTime() const
{
    if (!m_active)
        return -1;
    return qMax<qint64>(0, m_due - ZvTaskTime::nowMs());
}

void ZvTaskTimer::start(qint64 ms)
{
    m_interval = ms;
    start();
}

void ZvTaskTimer::start()
{
    m_active = true;
    m_seq = ++s_timerSeq;
    m_due = ZvTaskTime::nowMs() + qMax<qint64>(0, m_interval);
    arm();
}

void ZvTaskTimer::stop()
{
    m_active = false;
    if (m_step)
        m_step->stop();
    if (ZvSimulatedTime* sim = ZvSimulatedTime::current())
        sim->remove(this);
}

void ZvTaskTimer::arm()
{
    if (ZvSimulatedTime* sim = ZvSimulatedTime::current()) {
        sim->add(this);
        return;
    }
    if (!m_step) {
        m_step = new QTimer(this);
        m_step->setSingleShot(true);
        m_step->setTimerType(Qt::PreciseTimer);
        connect(m_step, &QTimer::timeout, this, &ZvTaskTimer::onStep);
    }
    const qint64 rest = m_due - ZvTaskTime::nowMs();
    // A wait of 9,000,000 ms runs as 3,600,000, 3,600,000 and 1,800,000. The cap also keeps the
    // value within int.
    m_step->start(int(qBound<qint64>(0, rest, MaxStepMs)));
}

void ZvTaskTimer::onStep()
{
    if (!m_active)
        return;
    if (ZvTaskTime::nowMs() < m_due)
        arm(); // woke early or the wait was cut into steps: wait for the rest
    else
        fire();
}

void ZvTaskTimer::fire()
{
    beforeRearm();
    if (m_single || m_interval <= 0) {
        // A repeating zero interval would spin: it fires once.
        stop();
    } else {
        // Counting from the old due time avoids drift: with interval 1000, due 5000 and the clock
        // at 5300, the next round is 6000. At 9000 that would be past, so it becomes 10000.
        m_due += m_interval;
        const qint64 now = ZvTaskTime::nowMs();
        if (m_due < now)
            m_due = now + m_interval; // far behind (the machine slept): skip the missed rounds
        m_seq = ++s_timerSeq;
        arm();
    }
    // Emitted last, so a slot that stops or restarts the timer has the final say over its state.
    emit timeout();
}

#include "moc_ZvTaskTime.cpp"
