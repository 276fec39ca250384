#pragma once

#include <QRectF>
#include <QVector>

class QImage;
class QPainter;

// One piece of a frame image: the source rectangle of the image drawn into
// the destination rectangle of the view. Both are measured from the lower
// left corner, as frame images are laid out; drawing flips them once.
struct NSImgPiece
{
    enum Kind
    {
        UpperLeft, UpperRight, TopEdge, LowerLeft, LowerRight, BottomEdge, LeftEdge, RightEdge, Centre,
        TopLeftHandle, TopMiddleHandle, TopRightHandle, LeftMiddleHandle, RightMiddleHandle,
        BottomLeftHandle, BottomMiddleHandle, BottomRightHandle, MiddleHandle
    };
    Kind kind;
    QRectF dst;
    QRectF src;
};

// The same rectangle measured from the top left of an area of that height.
QRectF nsImgFlipped(const QRectF& lowerLeft, qreal areaHeight);

// Draws the pieces of `image` into a view of `viewHeight`. A piece without
// area, in the image or in the view, draws nothing.
void nsImgDrawPieces(QPainter& painter, const QImage& image, const QVector<NSImgPiece>& pieces, qreal viewHeight);
