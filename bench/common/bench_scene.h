// A bar that moves every few milliseconds over a dark area, so that every frame slot of a
// recording of it has a picture of its own; `still` keeps the bar where it starts.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace zvbench {

class MovingBarScene : public QWidget
{
public:
    MovingBarScene(int width, int height, bool still = false) : m_still(still)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(0, 0, width, height);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        auto* t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this] { update(); });
        t->start(8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qint64 ms = m_still ? 0 : m_clock.elapsed();
        p.fillRect(rect(), QColor(20, 20, 30));
        p.fillRect(int(ms / 2 % (width() - 200)), 100, 200, 400, QColor(0, 160, 255));
        p.drawText(40, 650, QString::number(ms));
    }

private:
    QElapsedTimer m_clock;
    bool m_still;
};

} // namespace zvbench
