// A preview surface for tests: a fixed video element, pictures counted.
#pragma once

#include "ZVPreviewSurface.h"

#include <QSize>

#include <atomic>
#include <mutex>

// Drops the pixels it is given and keeps just the size of the last picture and a count. Both show
// calls end in picture(), which takes a lock, so pictures may arrive on another thread. A
// requested element size is recorded but does not move the fixed rectangle.
class PreviewTestSurface : public ZVPreviewSurface
{
public:
    explicit PreviewTestSurface(QRect element = QRect(0, 0, 500, 500))
        : m_element(element)
    {
    }
    // Detaching here, not in the base destructor, happens while the overrides and members still
    // exist.
    ~PreviewTestSurface() override { detachFromManagers(); }

    void setVideoElementSize(int width, int height) override
    {
        if (width > 0 && height > 0)
            m_requested = QSize(width, height);
    }
    QRect getVideoElementRect() const override { return m_element; }
    void setVideoElementUpdatesEnabled(bool enable) override { m_updates = enable; }
    void updateRepaint() override { ++m_repaints; }
    void showImage(uchar*, uint width, uint height, uint) override { picture(QSize(int(width), int(height))); }
    void showYUVImage(uchar**, int width, int height, int*) override { picture(QSize(width, height)); }

    int pictures() const { return m_pictures; }
    QSize lastSize() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }

    QRect m_element;
    QSize m_requested;
    bool m_updates = true;
    int m_repaints = 0;

private:
    void picture(QSize size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The size is stored before the count rises, so whoever sees the new count finds this size
        // or a later one.
        m_last = size;
        ++m_pictures;
    }
    mutable std::mutex m_mutex;
    std::atomic<int> m_pictures{0};
    QSize m_last;
};
