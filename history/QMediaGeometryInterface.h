#pragma once

// Placing an overlay object (a picture or text over a video frame) in
// relative frame coordinates: fractions of the frame, where centre-based
// positions have (0, 0) at the frame's centre. Scales are percentages of
// the object's own pixel size.
class QMediaGeometryInterface
{
public:
    QMediaGeometryInterface() {}

    static void leftTopToCenter(double x, double y, double w, double h, double& cx, double& cy);
    static void centerToLeftTop(double x, double y, double w, double h, double& lx, double& ly);
    // Centre-based position to the relative left-top corner; zeros without a resolution.
    static void convertToSource(double x, double y, double w, double h, int W, int H, double& sx, double& sy);
    // Relative left-top corner to the centre-based position; zeros without a resolution.
    static void convertToRelative(double x, double y, double w, double h, int W, int H, double& rx, double& ry);
    // Relative position to pixels (truncated); a zero scale counts as 1.
    static void getResolutionSourcePos(double x, double y, int scale, int W, int H, int& px, int& py);
    static void getResolutionRelativePos(int px, int py, int scale, int W, int H, double& x, double& y);
    // The percentage at which an object of ow x oh pixels fills rw x rh of a
    // W x H frame along its larger axis scale; 0 when any size is missing.
    static double getMediaScale(double rw, double rh, double ow, double oh, double W, double H);
    // The relative size at the new scale; unchanged without a size or resolution.
    static void changeMediaScale(double rw, double rh, double oldScale, double newScale, int W, int H, double& nw,
                                 double& nh);
};
