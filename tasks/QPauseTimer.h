#pragma once

#include "ZvTaskTime.h"

// A task timer that can be paused and resumed: a pause keeps the remaining
// time, the resume waits for that rest, and the round after it has the
// timer's full interval again.
class QPauseTimer : public ZvTaskTimer
{
    Q_OBJECT
public:
    explicit QPauseTimer(QObject* parent = nullptr) : ZvTaskTimer(parent) {}

    // The interval of every full round (a pause shortens only the current one).
    void setFullInterval(qint64 ms)
    {
        m_full = ms;
        m_shortened = false;
        setInterval(ms);
    }

public slots:
    void pause();
    void resume();

protected:
    void beforeRearm() override;

private:
    qint64 m_full = 0;
    bool m_shortened = false;
};
