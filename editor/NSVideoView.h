#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>

// The editor's plain video view: packed 32-bit frames (blue, green, red and
// an ignored byte) from any thread, copied at once and painted scaled over
// the view on the GUI thread; black without a frame.
class NSVideoView : public QWidget
{
    Q_OBJECT
public:
    explicit NSVideoView(QWidget* parent = nullptr);

    // False when the frame was dropped (nine wait already) or does not hold
    // together. Null data clears the view and is never dropped.
    bool showImage(char* data, int width, int height, int stride);

    int pendingFrames() const { return m_count.load(); }
    QImage displayImage() const { return m_displayImage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_displayImage;
    std::atomic<int> m_count {0};  // frames queued to the GUI thread
};
