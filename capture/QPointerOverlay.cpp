/*
 * Draws straight into the pixels of a shared 32-bit picture after saving what lies beneath, so
 * that restore() can undo it; other pictures are drawn on for good.
 */
#include "QPointerOverlay.h"

#include "QIAnyUtil.h"

#include <cstring>

void QPointerOverlay::draw(QImage* picture, const QImage& cursor, QPoint at, QPoint hotSpot)
{
    restore();
    if (!picture || picture->isNull() || cursor.isNull())
        return;
    QImage image = cursor;
    // Clipped so that saving and restoring stay inside the picture: a 16x16 cursor at (2,5) with
    // hot spot (4,4) leaves 14x16 at (0,1).
    const QRect r = QRect(at - hotSpot, cursor.size()).intersected(picture->rect());
    if (r.isEmpty())
        return; // nothing of it falls on the picture
    if (picture->isDetached() || cursor.devicePixelRatio() != 1.0 || picture->depth() != 32) {
        QIAnyUtil::DrawCursorEx(picture, &image, at, hotSpot);
        return;
    }
    m_under = picture->copy(r);
    m_rect = r;
    // This reference keeps the pixels alive until restore().
    m_target = *picture;
    // A second header over the same pixels: drawing on it does not detach.
    QImage canvas(const_cast<uchar*>(picture->constBits()), picture->width(), picture->height(),
                  int(picture->bytesPerLine()), picture->format());
    QIAnyUtil::DrawCursorEx(&canvas, &image, at, hotSpot);
}

void QPointerOverlay::restore()
{
    if (m_target.isNull())
        return;
    // constBits() does not detach, so the shared pixels themselves are put back; bits() could
    // write to a private copy.
    uchar* bits = const_cast<uchar*>(m_target.constBits());
    const qsizetype stride = m_target.bytesPerLine();
    const size_t rowBytes = size_t(m_rect.width()) * 4;
    for (int y = 0; y < m_rect.height(); ++y)
        std::memcpy(bits + (m_rect.y() + y) * stride + qsizetype(m_rect.x()) * 4, m_under.constScanLine(y), rowBytes);
    m_target = QImage();
    m_under = QImage();
}
