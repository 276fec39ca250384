/*
 * Takes video frames on the caller's thread, copies or converts them into a 32-bit image and
 * paints the newest one on the GUI thread. A frame passes from takeBuffer() through hand() into
 * m_next, and paintEvent() moves it on to m_shown. The mutex covers only these hand-overs, so
 * pixel work never blocks painting. Replaced images go to m_spare, which saves an allocation when
 * the next frame has the same size.
 */
#include "QZVImageVideoView.h"

#include "ZVVideoFrame.h"

#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Limited-range BT.601, the matrix of the OpenGL view's shader, in 10-bit fixed point.
void yuvToRgb32(unsigned char* const* planes, const int* strides, int width, int height, QImage& out)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* Y = planes[0] + size_t(y) * strides[0];
        // Rows 0 and 1 share chroma row 0, and columns pair up the same way. Odd sizes round up: a
        // width of 5 reads chroma columns 0 to 2.
        const uint8_t* U = planes[1] + size_t(y / 2) * strides[1];
        const uint8_t* V = planes[2] + size_t(y / 2) * strides[2];
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Scaled by 1024, hence the shift by 10. With neutral chroma, Y = 235 gives 1192 * 219
            // >> 10 = 254. Y = 235 with V = 240 gives a red of 433, which clampByte() cuts to 255.
            const int c = 1192 * (Y[x] - 16);
            const int u = U[x / 2] - 128;
            const int v = V[x / 2] - 128;
            row[x] = qRgb(clampByte((c + 1634 * v) >> 10), clampByte((c - 401 * u - 833 * v) >> 10),
                          clampByte((c + 2066 * u) >> 10));
        }
    }
}

} // namespace

QZVImageVideoView::QZVImageVideoView(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_MouseTracking);
}

QZVImageVideoView::~QZVImageVideoView() = default;

QImage QZVImageVideoView::takeBuffer(int width, int height)
{
    QImage buffer;
    {
        QMutexLocker lock(&m_mutex);
        buffer = std::move(m_spare);
        m_spare = QImage();
    }
    // Only a buffer nobody else holds is written into; else a new one.
    if (buffer.width() != width || buffer.height() != height || !buffer.isDetached())
        buffer = QImage(width, height, QImage::Format_RGB32);
    return buffer;
}

void QZVImageVideoView::hand(QImage&& frame, bool clear)
{
    {
        QMutexLocker lock(&m_mutex);
        // The waiting frame was never painted; its memory is kept for reuse.
        if (!m_next.isNull() && m_spare.isNull())
            m_spare = std::move(m_next);
        m_next = std::move(frame);
        m_clear = clear;
        m_frameSize = clear ? QSize() : m_next.size();
    }
    // One repaint asked at a time; the paint takes whatever is newest then.
    if (!m_posted.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the paint, so a frame handed over from here on posts a new
                // request. Earlier ones are already in m_next, because hand() stores the frame
                // before it tests the flag.
                m_posted = false;
                update();
            },
            Qt::QueuedConnection);
}

bool QZVImageVideoView::showImage(const unsigned char* data, unsigned int width, unsigned int height,
                                  unsigned int bytesPerLine)
{
    if (!data) {
        hand(QImage(), true);
        return true;
    }
    // The limit is tested while the values are unsigned, so a huge one cannot turn negative in the
    // casts.
    if (width > 16384 || height > 16384 || !zvvideo::packedFrameFits(int(width), int(height), bytesPerLine))
        return false;
    QImage buffer = takeBuffer(int(width), int(height));
    if (buffer.isNull())
        return false;
    const size_t row = size_t(width) * 4;
    // Copied line by line because the source may pad its lines beyond width * 4 bytes.
    for (unsigned int y = 0; y < height; ++y)
        std::memcpy(buffer.scanLine(int(y)), data + size_t(y) * bytesPerLine, row);
    hand(std::move(buffer), false);
    return true;
}

bool QZVImageVideoView::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    if (!planes) {
        hand(QImage(), true);
        return true;
    }
    if (!zvvideo::yuvFrameFits(planes, width, height, lineSizes))
        return false;
    QImage buffer = takeBuffer(width, height);
    if (buffer.isNull())
        return false;
    yuvToRgb32(planes, lineSizes, width, height, buffer);
    hand(std::move(buffer), false);
    return true;
}

void QZVImageVideoView::reset()
{
    {
        QMutexLocker lock(&m_mutex);
        m_next = QImage();
        m_clear = false;
        m_frameSize = QSize();
    }
    // Touched without the lock, as only the GUI thread uses m_shown; reset() therefore belongs on
    // that thread.
    m_shown = QImage();
    update();
}

void QZVImageVideoView::setBackgroundColor(QColor color)
{
    // Asks for no repaint, so the colour appears with the next one.
    m_background = color;
}

QSize QZVImageVideoView::frameSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_frameSize;
}

void QZVImageVideoView::paintEvent(QPaintEvent*)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_next.isNull() || m_clear) {
            if (m_spare.isNull())
                m_spare = std::move(m_shown);
            m_shown = std::move(m_next);
            // Moving a QImage can swap the two, which would leave the old picture in m_next to be
            // taken as new.
            m_next = QImage();
            m_clear = false;
            if (!m_shown.isNull())
                ++m_shownFrames;
        }
    }
    QPainter p(this);
    if (m_shown.isNull()) {
        p.fillRect(rect(), m_background);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Only an exact match at a pixel ratio of 1 is drawn unscaled. Anything else is stretched to
    // the whole view, without keeping its proportions.
    if (m_shown.size() == size() * dpr && dpr == 1.0) {
        p.drawImage(QPoint(0, 0), m_shown);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_shown);
    }
}

#include "moc_QZVImageVideoView.cpp"
