/*
 * Rotates points, measures swept angles and distances, and tests points against quadrilaterals for
 * the item editor. Nothing here keeps state. The rotations all end in the RotateFromDegreeF that
 * returns its result, which takes radians, while the RotateFromAngle pair takes degrees and
 * converts. Most integer versions convert to QPointF and hand over to the floating-point ones.
 */
#include "QZVGOArithmeticClass.h"

#include <cmath>

void QZVGOArithmeticClass::RotateFromDegree(QPoint* out, QPoint p, QPoint c, double radians)
{
    if (!out)
        return;
    const QPointF r = RotateFromDegreeF(QPointF(p), QPointF(c), radians);
    *out = QPoint(roundHalfUp(r.x()), roundHalfUp(r.y()));
}

void QZVGOArithmeticClass::RotateFromDegreeF(QPointF* out, QPointF p, QPointF c, double radians)
{
    if (out)
        *out = RotateFromDegreeF(p, c, radians);
}

// The angle is in radians. With y pointing down a positive angle turns clockwise: (10, 0) about
// the origin by a quarter turn lands at (0, 10), below the centre.
QPointF QZVGOArithmeticClass::RotateFromDegreeF(QPointF p, QPointF c, double radians)
{
    const double cs = std::cos(radians);
    const double sn = std::sin(radians);
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    return QPointF(c.x() + cs * dx - sn * dy, c.y() + sn * dx + cs * dy);
}

void QZVGOArithmeticClass::RotateFromAngle(QPoint& out, QPoint p, QPoint c, int degrees)
{
    if (degrees % 360 == 0) {
        out = p;
        return;
    }
    const QPointF r = RotateFromDegreeF(QPointF(p), QPointF(c), degreeToRadian(degrees));
    // Truncates toward zero where RotateFromDegree rounds: 9.9 becomes 9 here and 10 there.
    out = QPoint(int(r.x()), int(r.y()));
}

void QZVGOArithmeticClass::RotateFromAngleF(QPointF& out, QPointF p, QPointF c, double degrees)
{
    // Whole turns leave the point exactly where it is; the shortened pi would
    // otherwise move it by a hair and shift points off the sides of hit squares.
    if (std::fmod(degrees, 360.0) == 0) {
        out = p;
        return;
    }
    out = RotateFromDegreeF(p, c, degreeToRadian(degrees));
}

double QZVGOArithmeticClass::RotateAngle(QPoint a, QPoint b, QPoint c)
{
    return RotateAngleF(QPointF(a), QPointF(b), QPointF(c));
}

double QZVGOArithmeticClass::RotateAngleF(QPointF a, QPointF b, QPointF c)
{
    // Directions measured from the +y axis toward +x (x difference first).
    const double fa = std::atan2(a.x() - c.x(), a.y() - c.y());
    const double fb = std::atan2(b.x() - c.x(), b.y() - c.y());
    // Each direction lies within half a turn of zero, so one correction is enough: 170 and -170
    // degrees differ by 340, which becomes about -20.
    double d = fa - fb;
    if (d > PI)
        d -= TWO_PI;
    if (d < -PI)
        d += TWO_PI;
    return d * 180.0 / PI;
}

void QZVGOArithmeticClass::RotateDegree(double* out, QPoint a, QPoint b, QPoint c)
{
    RotateDegree(out, a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
}

void QZVGOArithmeticClass::RotateDegree(double* out, int ax, int ay, int bx, int by, int cx, int cy)
{
    if (!out)
        return;
    // These directions grow counter-clockwise on screen: up-right of the centre is 45 degrees,
    // up-left 135, level right 360. The difference is not wrapped, so it can exceed half a turn.
    auto direction = [cx, cy](int px, int py) {
        if (px == cx)
            ++px; // a vertical direction would divide by zero
        const double t = std::atan(double(py - cy) / double(px - cx));
        if (px < cx)
            return PI - t;
        if (py < cy)
            return -t;
        return TWO_PI - t;
    };
    *out = direction(ax, ay) - direction(bx, by);
}

double QZVGOArithmeticClass::TwoPtDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double QZVGOArithmeticClass::TwoPtDistance(const QPoint& a, const QPoint& b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

bool QZVGOArithmeticClass::pointIsIntoRect(QPointF p, QPointF* quad)
{
    if (!quad)
        return false;
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF& a = quad[i];
        const QPointF& b = quad[(i + 1) % 4];
        // A horizontal side has no single crossing and would divide by zero below.
        if (a.y() == b.y())
            continue;
        if (p.y() < std::min(a.y(), b.y()) || p.y() > std::max(a.y(), b.y()))
            continue;
        // Only crossings to the right of p count. For a square from 0 to 10, x = 0 crosses just
        // the right side and is inside, while x = 10 crosses none and is outside.
        const double xCross = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
        if (p.x() < xCross)
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool QZVGOArithmeticClass::pointIsIntoRect(QPoint p, QPoint* quad)
{
    if (!quad)
        return false;
    QPointF q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = QPointF(quad[i]);
    return pointIsIntoRect(QPointF(p), q);
}
