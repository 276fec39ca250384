// Drives the clock window (zv_clockwin) from a test or benchmark, and keeps cores busy.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zvclock {

// The clock window (zv_clockwin) beside the program: its code on the screen, the keys it
// presses and the windows it sees come and go, all on the clock of the code.
class ClockWindow
{
public:
    // `program`: the zv_clockwin program.
    bool start(const QString& program, QPoint at)
    {
        m_at = at;
        m_proc.start(program, {QString::number(at.x()), QString::number(at.y())});
        return m_proc.waitForStarted(10000) && !line(10000).isEmpty();
    }
    ~ClockWindow()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QPoint at() const { return m_at; }
    // Presses and releases F7; the clock as the press went out, or -1.
    qint64 pressF7()
    {
        m_proc.write("key ffc4\n");
        m_proc.waitForBytesWritten(5000);
        QString l;
        while (!(l = line(10000)).isEmpty()) {
            if (l.startsWith("sent "))
                return l.mid(5).toLongLong();
            note(l);
        }
        return -1;
    }
    // When the countdown (the window mapped at its size) left the screen, or -1.
    qint64 countdownGone(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (m_gone < 0 && t.elapsed() < ms) {
            const QString l = line(int(ms - t.elapsed()));
            if (l.isEmpty())
                break;
            note(l);
        }
        return m_gone;
    }

private:
    QString line(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine() && t.elapsed() < ms)
            m_proc.waitForReadyRead(int(qMax<qint64>(1, ms - t.elapsed())));
        return m_proc.canReadLine() ? QString::fromLatin1(m_proc.readLine()).trimmed() : QString();
    }
    void note(const QString& l)
    {
        const QStringList w = l.split(' ');
        if (w.size() == 5 && w[0] == "map" && (w[2] == "345" || w[2] == "346"))
            m_countdown = w[1];
        else if (w.size() == 3 && w[0] == "unmap" && w[1] == m_countdown)
            m_gone = w[2].toLongLong();
    }

    QProcess m_proc;
    QPoint m_at;
    QString m_countdown;
    qint64 m_gone = -1;
};

// One busy loop on each of the given cores, until the end of the scope.
class PinnedBusyLoops
{
public:
    explicit PinnedBusyLoops(const QList<int>& cores)
    {
        for (int core : cores)
            m_loops.emplace_back([this, core] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(core, &one);
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                volatile unsigned long long n = 0;
                while (m_spin.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~PinnedBusyLoops() { stop(); }
    void stop()
    {
        m_spin = false;
        for (std::thread& t : m_loops)
            t.join();
        m_loops.clear();
    }

private:
    std::atomic<bool> m_spin{true};
    std::vector<std::thread> m_loops;
};

} // namespace zvclock
