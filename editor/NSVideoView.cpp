/*
 * Copies frames on the calling thread and queues each to the view's own thread, where it replaces
 * the stored image and asks for a repaint. m_count goes up before the copy and down when the
 * queued call runs, which bounds the memory held by waiting frames.
 */
#include "NSVideoView.h"

#include "ZVVideoFrame.h"

#include <QPainter>

#include <cstdio>

namespace {

constexpr int NSVideoViewMaxWaiting = 9;

} // namespace

NSVideoView::NSVideoView(QWidget* parent) : QWidget(parent) {}

bool NSVideoView::showImage(char* data, int width, int height, int stride)
{
    if (data && !zvvideo::packedFrameFits(width, height, stride))
        return false;
    if (data) {
        // Check and count in one step: callers on several threads never pass the limit.
        int waiting = m_count.load();
        // A failed exchange reloads waiting, so the limit is tested again with the new count.
        do {
            if (waiting >= NSVideoViewMaxWaiting) {
                std::fputs("showImage too slow...\n", stdout);
                std::fflush(stdout);
                return false;
            }
        } while (!m_count.compare_exchange_weak(waiting, waiting + 1));
    } else {
        // A clear is counted too, because the queued call below counts down for it as well.
        ++m_count;
    }
    QImage image;
    if (data) {
        // The inner QImage only wraps the caller's buffer; copy() makes the frame independent of
        // it before returning.
        image = QImage(reinterpret_cast<const uchar*>(data), width, height, stride, QImage::Format_RGB32).copy();
        // Without memory for the copy nothing is queued, so the place is given back here.
        if (image.isNull()) {
            --m_count;
            return false;
        }
        // The fourth byte is not alpha: make every pixel opaque.
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= 0xff000000u;
        }
    }
    // With this as the context, Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, image]() {
            m_displayImage = image;
            --m_count;
            update();
        },
        Qt::QueuedConnection);
    return true;
}

void NSVideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_displayImage.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(QRectF(rect()), m_displayImage);
}

#include "moc_NSVideoView.cpp"
