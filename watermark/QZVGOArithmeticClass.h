#pragma once

#include <QPoint>
#include <QPointF>

// Plane geometry of the item editor. Angles in degrees are positive clockwise
// on screen (y pointing down). The editor works with these exact constants so
// that stored angles and snapped positions come out the same everywhere.
class QZVGOArithmeticClass
{
public:
    static constexpr double PI = 3.1415926535;
    static constexpr double TWO_PI = 6.283185307;

    // The editor's rounding: value + 0.5, truncated (half up for positive values).
    static int roundHalfUp(double v) { return int(v + 0.5); }
    static double degreeToRadian(double degrees) { return degrees * PI / 180.0; }

    static void RotateFromDegree(QPoint* out, QPoint p, QPoint c, double radians);
    static void RotateFromDegreeF(QPointF* out, QPointF p, QPointF c, double radians);
    static QPointF RotateFromDegreeF(QPointF p, QPointF c, double radians);
    static void RotateFromAngle(QPoint& out, QPoint p, QPoint c, int degrees);
    static void RotateFromAngleF(QPointF& out, QPointF p, QPointF c, double degrees);

    // Swept angle in degrees from a to b seen from c, clockwise positive, within [-180, 180].
    static double RotateAngle(QPoint a, QPoint b, QPoint c);
    static double RotateAngleF(QPointF a, QPointF b, QPointF c);

    // Difference of the directions of a and b seen from c, in radians.
    static void RotateDegree(double* out, QPoint a, QPoint b, QPoint c);
    static void RotateDegree(double* out, int ax, int ay, int bx, int by, int cx, int cy);

    static double TwoPtDistance(const QPointF& a, const QPointF& b);
    static double TwoPtDistance(const QPoint& a, const QPoint& b);

    // Crossing-number test against the quadrilateral quad[0..3]. For an
    // axis-parallel square the left, top and bottom sides count as inside,
    // the right side as outside.
    static bool pointIsIntoRect(QPointF p, QPointF* quad);
    static bool pointIsIntoRect(QPoint p, QPoint* quad);
};
