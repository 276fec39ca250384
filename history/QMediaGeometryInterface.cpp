/*
 * Converts positions between centre-based, left-top and pixel form, and sizes between fractions of
 * the frame and percentages. The functions keep no state and write results to reference
 * parameters; most come in pairs that undo each other. Missing sizes are answered with zeros or
 * the unchanged size instead of a division by zero.
 */
#include "QMediaGeometryInterface.h"

#include "QVeAnyUtiliy.h"

void QMediaGeometryInterface::leftTopToCenter(double x, double y, double w, double h, double& cx, double& cy)
{
    cx = x + w / 2;
    cy = y + h / 2;
}

void QMediaGeometryInterface::centerToLeftTop(double x, double y, double w, double h, double& lx, double& ly)
{
    lx = x - w / 2;
    ly = y - h / 2;
}

void QMediaGeometryInterface::convertToSource(double x, double y, double w, double h, int W, int H, double& sx,
                                              double& sy)
{
    if (W == 0 || H == 0) {
        sx = sy = 0;
        return;
    }
    // Half the size leads from centre to corner, and 0.5 moves the origin from the frame's centre
    // to its corner: x = 0 with w = 0.5 gives 0.25.
    sx = x - w / 2 + 0.5;
    sy = y - h / 2 + 0.5;
}

void QMediaGeometryInterface::convertToRelative(double x, double y, double w, double h, int W, int H, double& rx,
                                                double& ry)
{
    if (W == 0 || H == 0) {
        rx = ry = 0;
        return;
    }
    rx = x + w / 2 - 0.5;
    ry = y + h / 2 - 0.5;
}

void QMediaGeometryInterface::getResolutionSourcePos(double x, double y, int scale, int W, int H, int& px, int& py)
{
    if (W == 0 || H == 0) {
        px = py = 0;
        return;
    }
    const double s = scale == 0 ? 1 : scale;
    // With W = 1920, x = 0.25 and scale 2 this gives 960. The cast cuts towards zero.
    px = int(W * x * s);
    py = int(H * y * s);
}

void QMediaGeometryInterface::getResolutionRelativePos(int px, int py, int scale, int W, int H, double& x, double& y)
{
    if (W == 0 || H == 0) {
        x = y = 0;
        return;
    }
    const double s = scale == 0 ? 1 : scale;
    // The cast to double comes before the division, which would otherwise drop the fraction: 960 /
    // 1920 / 2 gives 0.25.
    x = double(px) / W / s;
    y = double(py) / H / s;
}

double QMediaGeometryInterface::getMediaScale(double rw, double rh, double ow, double oh, double W, double H)
{
    if (QVeAnyUtiliy::equalDouble(rw, 0) || QVeAnyUtiliy::equalDouble(rh, 0) || W == 0 || H == 0 || ow == 0
        || oh == 0)
        return 0;
    // Compares rw * W / ow with rh * H / oh without dividing. For 0.5 x 0.5 of a 1920 x 1080 frame
    // and a 640 x 540 object, 960 / 640 beats 540 / 540, so the answer is 150.
    if (rw * W * oh + 1e-6 > rh * H * ow)
        return rw * W / ow * 100;
    return rh * H / oh * 100;
}

void QMediaGeometryInterface::changeMediaScale(double rw, double rh, double oldScale, double newScale, int W, int H,
                                               double& nw, double& nh)
{
    if (QVeAnyUtiliy::equalDouble(rw, 0) || QVeAnyUtiliy::equalDouble(rh, 0) || W == 0 || H == 0) {
        nw = rw;
        nh = rh;
        return;
    }
    // A zero scale counts as 1 percent, which keeps the division below valid.
    const double from = QVeAnyUtiliy::equalDouble(oldScale, 0) ? 1 : oldScale;
    const double to = QVeAnyUtiliy::equalDouble(newScale, 0) ? 1 : newScale;
    // The frame size and the 100 cancel out, leaving rw * to / from: 0.2 going from 50 to 100
    // becomes 0.4.
    nw = rw * W * 100 / from * to / 100 / W;
    nh = rh * H * 100 / from * to / 100 / H;
}
