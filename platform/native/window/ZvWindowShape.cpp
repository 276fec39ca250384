/*
 * Sets where an X11 window exists on screen and where it takes the pointer, through the X Shape
 * extension. Both setters return silently without an X11 display, a window id or the extension;
 * otherwise rectangles in logical pixels are converted and replace the region set before.
 */
#include "ZvWindowShape.h"

#include "ZvCompositor.h"
#include "ZvDevicePixels.h"

#include <QByteArray>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <vector>

namespace {
Display* shapeDisplay()
{
    if (!QX11Info::isPlatformX11())
        return nullptr;
    return QX11Info::display();
}

bool haveShape(Display* d)
{
    int ev = 0, err = 0;
    return XShapeQueryExtension(d, &ev, &err);
}

void combine(Display* d, Window w, int kind, const QVector<QRect>& logical)
{
    // In X's pixels, at the scale of the screen the window lies on.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const QVector<QRect> rects = zvpixels::toNative(logical, zvpixels::fromNative(QPoint(x, y)));
    std::vector<XRectangle> xr;
    xr.reserve(rects.size());
    for (const QRect& r : rects) {
        // The unsigned casts below would wrap a negative size: a width of -1 would become 65535.
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        XRectangle x;
        x.x = (short)r.x();
        x.y = (short)r.y();
        x.width = (unsigned short)r.width();
        x.height = (unsigned short)r.height();
        xr.push_back(x);
    }
    // An empty list still sets a region, one that covers nothing; Unsorted promises the server no
    // order among the rectangles.
    XShapeCombineRectangles(d, w, kind, 0, 0, xr.empty() ? nullptr : xr.data(), (int)xr.size(), ShapeSet,
                            Unsorted);
    XFlush(d);
}
} // namespace

bool ZvWindowShape::compositorActive()
{
    return ZvCompositor::isActive();
}

void ZvWindowShape::setInputRegion(quintptr wid, const QVector<QRect>& rects)
{
    Display* d = shapeDisplay();
    if (!d || !wid || !haveShape(d))
        return;
    combine(d, Window(wid), ShapeInput, rects);
}

void ZvWindowShape::setBoundingRegion(quintptr wid, const QVector<QRect>& rects, bool whole)
{
    Display* d = shapeDisplay();
    if (!d || !wid || !haveShape(d))
        return;
    if (whole) {
        // A None mask removes the bounding region, giving the window its default rectangle back,
        // whereas empty `rects` would leave nothing of it showing.
        XShapeCombineMask(d, Window(wid), ShapeBounding, 0, 0, None, ShapeSet);
        XFlush(d);
        return;
    }
    combine(d, Window(wid), ShapeBounding, rects);
}
