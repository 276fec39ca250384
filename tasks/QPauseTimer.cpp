/*
 * Pausing stores the time left as the interval, so resuming waits only for that; beforeRearm puts
 * the full length back.
 */
#include "QPauseTimer.h"

void QPauseTimer::pause()
{
    const qint64 rest = remainingTime();
    if (rest >= 0 && rest != m_full)
        m_shortened = true;
    setInterval(rest);
    stop();
}

void QPauseTimer::resume()
{
    if (interval() > 0)
        start();
}

void QPauseTimer::beforeRearm()
{
    if (m_shortened && m_full > 0) {
        setInterval(m_full);
        m_shortened = false;
    }
}

#include "moc_QPauseTimer.cpp"
