#pragma once

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>

// Shows video frames that arrive from any thread by painting them as a
// picture: the frame view for displays whose OpenGL the CPU renders (see
// ZvVideoDrawing.h). Frames are best given at the view's size, which paints
// them unscaled; others are scaled to it. Only the newest frame waits to be
// painted: a newer one replaces it.
class QZVImageVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit QZVImageVideoView(QWidget* parent = nullptr);
    ~QZVImageVideoView() override;

    // Any thread, as QZVVideoShowWidget's: packed BGRA, or planar YUV 4:2:0
    // (Y, U, V) in limited-range BT.601. Null data clears the view. False
    // when the frame's geometry does not hold together (it is never read).
    bool showImage(const unsigned char* data, unsigned int width, unsigned int height, unsigned int bytesPerLine);
    bool showYUVImage(unsigned char** planes, int width, int height, int* lineSizes);

    // Drops the frame on show and the one waiting.
    void reset();
    void setBackgroundColor(QColor color);
    // The size of the newest frame taken; empty before one and after a clear.
    QSize frameSize() const;
    // Frames that reached the screen so far (a frame replaced before its
    // paint never does).
    int shownFrames() const { return m_shownFrames; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage takeBuffer(int width, int height);
    void hand(QImage&& frame, bool clear);

    mutable QMutex m_mutex;
    QImage m_next;  // newest frame, not painted yet
    QImage m_spare; // memory of a frame no longer shown, for the next one
    bool m_clear = false;
    QSize m_frameSize;
    QImage m_shown; // GUI thread
    QColor m_background{0, 0, 0};
    std::atomic<bool> m_posted{false};
    std::atomic<int> m_shownFrames{0};
};
