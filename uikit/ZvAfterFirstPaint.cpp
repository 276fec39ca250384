#include "ZvAfterFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Lives as a child of the context; runs the work once and goes.
class FirstPaintRunner : public QObject
{
public:
    FirstPaintRunner(QWidget* window, QObject* context, std::function<void()> work, int latestMs)
        : QObject(context), m_window(window), m_work(std::move(work))
    {
        if (!window || window->isVisible()) {
            QTimer::singleShot(0, this, [this] { run(); });
            return;
        }
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Queued: the picture is flushed to the screen when this paint ends.
        // A hidden window's paint is a rendering into a picture, not the screen.
        if (watched == m_window && event->type() == QEvent::Paint && !m_queued && m_window->isVisible()) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_window)
            m_window->removeEventFilter(this);
        std::function<void()> work = std::move(m_work);
        deleteLater();
        if (work)
            work();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
    bool m_done = false;
};

} // namespace

void zvAfterFirstPaint(QWidget* window, QObject* context, std::function<void()> work, int latestMs)
{
    new FirstPaintRunner(window, context, std::move(work), latestMs);
}
