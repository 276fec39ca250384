/*
 * Draws images whose pixels are twice as dense as the caller's coordinates, in part, whole or as
 * nine cells, and builds rounded rectangle paths. The factor of 2 applies to source rectangles
 * only, while targets stay in painter units. The helpers keep no state of their own, but the
 * drawing ones leave smooth scaling switched on in the caller's painter.
 */
#include "QBaseImageDraw.h"

#include <algorithm>

namespace {
// The logical part at (3, 4) sized 10 by 5 becomes the pixels at (6, 8) sized 20 by 10.
QRectF toImagePixels(const QRect& r)
{
    return QRectF(2.0 * r.left(), 2.0 * r.top(), 2.0 * r.width(), 2.0 * r.height());
}
} // namespace

void QBaseImageDraw::drawImage(QPainter& painter, QRect target, QRect source, QImage& image)
{
    QRectF t(target.left(), target.top(), target.width(), target.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(t, image, toImagePixels(source));
}

void QBaseImageDraw::drawPixmap(QPainter& painter, QRect target, QRect source, QPixmap& pixmap)
{
    QRectF t(target.left(), target.top(), target.width(), target.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(t, pixmap, toImagePixels(source));
}

void QBaseImageDraw::drawBtnImageBg(QPainter& painter, QRect rect, QImage& image, bool nineGrid)
{
    const int w = rect.width();
    const int h = rect.height();
    // Halving drops an odd last pixel: an image 41 pixels wide gives IW 20, and 40 columns are
    // used.
    const int IW = image.width() / 2;
    const int IH = image.height() / 2;
    if (!nineGrid) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(rect), image, QRectF(0, 0, IW * 2, IH * 2));
        return;
    }
    // A corner is a third of the smaller of image and target, so opposite corners cannot overlap.
    // With IW 30 and w 100, cw is 10 and the middle stretches to 80; with w 20, cw is 6 and the
    // middle is 8.
    const int cw = std::min(IW, w) / 3;
    const int ch = std::min(IH, h) / 3;
    const int x = rect.left();
    const int y = rect.top();
    auto cell = [&](int tx, int ty, int tw, int th, int sx, int sy, int sw, int sh) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(x + tx, y + ty, tw, th), image, QRectF(sx, sy, sw, sh));
    };
    cell(0, 0, cw, ch, 0, 0, 2 * cw, 2 * ch);
    cell(w - cw, 0, cw, ch, 2 * (IW - cw), 0, 2 * cw, 2 * ch);
    if (w - 2 * cw > 0)
        cell(cw, 0, w - 2 * cw, ch, 2 * cw, 0, 2 * (IW - 2 * cw), 2 * ch);
    cell(0, h - ch, cw, ch, 0, 2 * (IH - ch), 2 * cw, 2 * ch);
    cell(w - cw, h - ch, cw, ch, 2 * (IW - cw), 2 * (IH - ch), 2 * cw, 2 * ch);
    if (w - 2 * cw > 0)
        cell(cw, h - ch, w - 2 * cw, ch, 2 * cw, 2 * (IH - ch), 2 * (IW - 2 * cw), 2 * ch);
    if (h - 2 * ch <= 0)
        return;
    cell(0, ch, cw, h - 2 * ch, 0, 2 * ch, 2 * cw, 2 * (IH - 2 * ch));
    cell(w - cw, ch, cw, h - 2 * ch, 2 * (IW - cw), 2 * ch, 2 * cw, 2 * (IH - 2 * ch));
    if (IH - 2 * ch != 0)
        cell(cw, ch, w - 2 * cw, h - 2 * ch, 2 * cw, 2 * ch, 2 * (IW - 2 * cw), 2 * (IH - 2 * ch));
}

QPainterPath QBaseImageDraw::GetRoundedRectanglePath(QRectF rect, double radius)
{
    const double x = rect.x();
    const double y = rect.y();
    const double right = x + rect.width();
    const double bottom = y + rect.height();
    // The radius is capped at half the shorter side, rounded down: a 40 by 15 rectangle with
    // radius 10 gets 7.
    const double r = std::min(radius, double(int(std::min(rect.width(), rect.height())) / 2));
    QPainterPath path;
    path.moveTo(right - r, y);
    path.lineTo(x + r, y);
    // Each corner is one quadratic curve with the corner point as its control point, so it bulges
    // slightly further out than a circular arc.
    path.quadTo(x, y, x, y + r);
    path.lineTo(x, bottom - r);
    path.quadTo(x, bottom, x + r, bottom);
    path.lineTo(right - r, bottom);
    path.quadTo(right, bottom, right, bottom - r);
    path.lineTo(right, y + r);
    path.quadTo(right, y, right - r, y);
    return path;
}
