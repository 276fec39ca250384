/*
 * Turns lower-left rectangles into Qt's upper-left ones and draws image pieces with them.
 */
#include "NSImgPiece.h"

#include <QImage>
#include <QPainter>

// In an area 100 high, y 10 with height 30 becomes 60; flipping again restores it.
QRectF nsImgFlipped(const QRectF& r, qreal areaHeight)
{
    return QRectF(r.x(), areaHeight - r.y() - r.height(), r.width(), r.height());
}

void nsImgDrawPieces(QPainter& painter, const QImage& image, const QVector<NSImgPiece>& pieces, qreal viewHeight)
{
    const qreal imageHeight = image.height();
    for (const NSImgPiece& p : pieces) {
        if (p.src.width() <= 0 || p.src.height() <= 0 || p.dst.width() <= 0 || p.dst.height() <= 0)
            continue;
        painter.drawImage(nsImgFlipped(p.dst, viewHeight), image, nsImgFlipped(p.src, imageHeight));
    }
}
