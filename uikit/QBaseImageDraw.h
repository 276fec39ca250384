#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>

// Draws the kit's double-resolution skin images. Callers work in logical
// pixels (half the image's pixel size).
class QBaseImageDraw
{
public:
    QBaseImageDraw() {}

    // Draws the source part (logical pixels) of image into target, smoothly.
    static void drawImage(QPainter& painter, QRect target, QRect source, QImage& image);
    static void drawPixmap(QPainter& painter, QRect target, QRect source, QPixmap& pixmap);
    // Fills rect with image, stretched whole or cut as a nine-grid whose
    // corners keep their shape.
    static void drawBtnImageBg(QPainter& painter, QRect rect, QImage& image, bool nineGrid);
    static QPainterPath GetRoundedRectanglePath(QRectF rect, double radius);
};
