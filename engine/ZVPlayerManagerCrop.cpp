// The crop side of the preview player manager: applying a crop record, the
// pan-and-scan fit, dragging the crop rectangle and the minimum crop sizes.
#include "ZVPlayerManager.h"

#include "ZVPlayerClass.h"
#include "ZVPreviewGeometry.h"
#include "ZVPreviewSurface.h"

#include <QMouseEvent>

#include <numeric>

using namespace zvpreview;

// Turns a crop record into player calls and lets the mouse reshape that record. setCropSettings
// clamps, applies and stores a record, while cropSettings applies a copy and leaves the stored one
// alone; both go through applyCrop, which calls CalcCropPanScan for the fill case. A drag begins
// in mousePressEvent, which saves the grabbed zone and the starting rectangle; later moves rebuild
// m_crop from that start, emit it and apply it, until release clears the zone. Crop and pan
// rectangles are fractions of the frame and become preview pixels through the video element's
// rectangle.
bool ZVPlayerManager::panScanMode(const VECropSettings& crop) const
{
    // Decides which rectangle the mouse works on: pan_* when this holds, crop_* otherwise.
    // ratio_type 2 is dragged by crop_*, although applyCrop still sends a pan rectangle for
    // fill_type 1.
    return crop.pad != 0 && crop.fill_type == 1 && crop.ratio_type != 2;
}

QSize ZVPlayerManager::videoSize()
{
    return hasPlayer() ? m_player->GetVideoSize_Player() : QSize(0, 0);
}

// The widget comes from sender(), so the cursor changes only while a signal from a QWidget is
// being handled; otherwise the cast gives null and nothing happens.
void ZVPlayerManager::setCursorOf(QMouseEvent* event, int shape)
{
    Q_UNUSED(event);
    if (QWidget* widget = qobject_cast<QWidget*>(sender()))
        widget->setCursor(Qt::CursorShape(shape));
}

void ZVPlayerManager::setCropSettings(VECropSettings crop)
{
    if (!hasPlayer())
        return;
    crop.crop_left = clampFraction(crop.crop_left, 1);
    crop.crop_top = clampFraction(crop.crop_top, 1);
    // The left edge is clamped before the width because the room for the width is 1 - crop_left: a
    // left of 0.7 leaves 0.3. The other pairs keep the same order.
    crop.crop_width = clampFraction(crop.crop_width, 1 - crop.crop_left);
    crop.crop_height = clampFraction(crop.crop_height, 1 - crop.crop_top);
    crop.pan_left = clampFraction(crop.pan_left, 1);
    crop.pan_top = clampFraction(crop.pan_top, 1);
    crop.pan_width = clampFraction(crop.pan_width, 1 - crop.pan_left);
    crop.pan_height = clampFraction(crop.pan_height, 1 - crop.pan_top);
    // applyCrop may rewrite pan_* in this copy, so it runs before the copy is stored and emitted;
    // otherwise m_crop would keep the pan rectangle that came in.
    applyCrop(crop);
    m_crop = crop;
    emit emitCropAreaChange(m_crop);
}

// Shows a record without adopting it: the pan_* values worked out by applyCrop stay in the copy,
// and no signal goes out.
void ZVPlayerManager::cropSettings(const VECropSettings& crop)
{
    VECropSettings copy = crop;
    applyCrop(copy);
}

// Works in two passes. The first sends rotation, mirror, padding, crop and aspect ratio; the
// second overrides the last three for fill_type 1 or 0. Any other fill_type keeps the result of
// the first pass.
void ZVPlayerManager::applyCrop(VECropSettings& c)
{
    if (!m_player)
        return;
    ZVPlayerClass* p = m_player;
    const bool rotated = isRotated(c.degree);
    p->SetVideoRotate_Player(uint(c.degree));
    p->SetVideoMirror_Player(uint(c.mirror));
    if (panScanMode(c)) {
        p->SetVideoPadAndColor_Player(0, c.color);
        p->SetVideoCrop_Player(c.pan_left, c.pan_top, c.pan_width, c.pan_height);
    } else {
        p->SetVideoPadAndColor_Player(c.ratio_type == 2 ? 0 : uint(c.pad), c.color);
        p->SetVideoCrop_Player(c.crop_left, c.crop_top, c.crop_width, c.crop_height);
    }
    if (c.pad != 0 && c.fill_type == 1) {
        const QSize v = p->GetVideoSize_Player();
        if (rotated)
            p->SetVideoAspectRatio_Player(uint(v.height()), uint(v.width()));
        else
            p->SetVideoAspectRatio_Player(uint(v.width()), uint(v.height()));
    } else if (c.ratio_type == 2 && rotated) {
        p->SetVideoAspectRatio_Player(c.yratio, c.xratio);
    } else {
        p->SetVideoAspectRatio_Player(c.xratio, c.yratio);
    }
    if (c.fill_type == 1) {
        CalcCropPanScan(c);
        p->SetVideoCrop_Player(c.pan_left, c.pan_top, c.pan_width, c.pan_height);
        p->SetVideoPadAndColor_Player(0, c.color);
        if (rotated)
            p->SetVideoAspectRatio_Player(uint(m_resHeight), uint(m_resWidth));
        else
            p->SetVideoAspectRatio_Player(uint(m_resWidth), uint(m_resHeight));
    } else if (c.fill_type == 0) {
        // For fill_type 0 the pad value is settled last: 0 for ratio_type 2, the record's own pad
        // when that is not zero, and 1 in the remaining case.
        p->SetVideoCrop_Player(c.crop_left, c.crop_top, c.crop_width, c.crop_height);
        p->SetVideoPadAndColor_Player(1, c.color);
        p->SetVideoAspectRatio_Player(c.xratio, c.yratio);
        if (c.ratio_type == 2) {
            p->SetVideoPadAndColor_Player(0, c.color);
            if (rotated)
                p->SetVideoAspectRatio_Player(c.yratio, c.xratio);
            else
                p->SetVideoAspectRatio_Player(c.xratio, c.yratio);
        } else if (c.pad != 0) {
            p->SetVideoPadAndColor_Player(uint(c.pad), c.color);
            p->SetVideoAspectRatio_Player(c.xratio, c.yratio);
        }
    }
}

void ZVPlayerManager::CalcCropPanScan()
{
    m_panScanMode = PanScanCentre;
    CalcCropPanScan(m_crop);
}

void ZVPlayerManager::CalcCropPanScan(VECropSettings& c)
{
    if (!hasPlayer() || !m_player->HasVideo_Player())
        return;
    // The mode serves one fit: it is read and put back to centre. The early return above leaves a
    // waiting mode in place for the next call.
    const int mode = m_panScanMode;
    m_panScanMode = PanScanCentre;
    const QSize video = m_player->GetVideoSize_Player();
    const double vw = video.width();
    const double vh = video.height();
    const double x = c.crop_left, y = c.crop_top, w = c.crop_width, h = c.crop_height;
    double d;
    double e;
    if (c.xratio != 0 && c.yratio != 0) {
        if (c.ratio_type == 1) {
            d = vw * w;
            e = vh * h;
        } else {
            d = c.xratio;
            e = c.yratio;
        }
    } else {
        const QSize aspect = m_player->GetVideoAspectRatio_Player();
        // p / g to q / g is the shape of a single pixel. A 720 by 576 video shown at 16:9 gives p
        // = 9216, q = 6480 and g = 144, so 64:45; the full crop then measures 46080 by 25920,
        // which is 16:9 again.
        const uint32_t p = uint32_t(aspect.width()) * uint32_t(video.height());
        const uint32_t q = uint32_t(aspect.height()) * uint32_t(video.width());
        const uint32_t g = std::gcd(p, q);
        if (aspect.width() != 0 && aspect.height() != 0 && g != 0) {
            d = vw * w * double(p / g);
            e = vh * h * double(q / g);
        } else {
            d = vw * w;
            e = vh * h;
        }
    }
    const bool rotated = isRotated(c.degree);
    const double tw = rotated ? m_resHeight : m_resWidth;
    const double th = rotated ? m_resWidth : m_resHeight;
    // Without an output shape or a crop of any size there is nothing to fit.
    if (!(tw > 0 && th > 0 && d > 0 && e > 0)) {
        c.pan_left = x;
        c.pan_top = y;
        c.pan_width = w;
        c.pan_height = h;
        return;
    }
    // pw is the width that matches the output shape at the crop's height, ph the height that
    // matches at its width. A full 16:9 crop on a 4:3 output gives pw = (9 * 4) / (16 * 3) = 0.75
    // and ph = 1.33.
    const double pw = w * (e * tw) / (d * th);
    const double ph = h * (d * th) / (e * tw);
    switch (mode) {
    case PanScanCentre:
        // The side that is too long is trimmed equally at both ends, keeping the result inside the
        // crop: pw 0.75 of a full crop gives pan_left 0.125.
        if (d * th >= e * tw) {
            c.pan_left = x + (w - pw) / 2;
            c.pan_top = y;
            c.pan_width = pw;
            c.pan_height = h;
        } else {
            c.pan_left = x;
            c.pan_top = y + (h - ph) / 2;
            c.pan_width = w;
            c.pan_height = ph;
        }
        break;
    // Leaves pan_left and pan_top as they are. If the height runs past the bottom, both sides
    // shrink by one factor: pan_top 0.4, w 0.6 and ph 0.8 become height 0.6 and width 0.45.
    case PanScanKeepWidth:
        c.pan_height = ph;
        c.pan_width = w;
        if (c.pan_top + ph > 1) {
            c.pan_height = 1 - c.pan_top;
            c.pan_width = w * (1 - c.pan_top) / ph;
        }
        break;
    case PanScanKeepHeight:
        c.pan_width = pw;
        c.pan_height = h;
        if (c.pan_left + pw > 1) {
            c.pan_width = 1 - c.pan_left;
            c.pan_height = h * (1 - c.pan_left) / pw;
        }
        break;
    default:
        break;
    }
}

// In pan-and-scan mode the minimum takes the element's shape, with the fixed pixel count on the
// height, or on the width when rotated. The element's sides must be positive, which the callers
// check first.
CropDragMinimumPixels ZVPlayerManager::cropDragMinimum(const QRect& element) const
{
    const double w = element.width();
    const double h = element.height();
    if (!panScanMode(m_crop))
        return {double(kPreviewMinDragPixels), double(kPreviewMinDragPixels)};
    if (!isRotated(m_crop.degree))
        return {double(int(kPreviewMinDragPixels * w / h)), double(kPreviewMinDragPixels)};
    return {double(kPreviewMinDragPixels), double(int(kPreviewMinDragPixels * h / w))};
}

void ZVPlayerManager::mousePressEvent(QMouseEvent* event)
{
    if (!m_original || !event)
        return;
    const QRect element = m_original->getVideoElementRect();
    if (element.width() <= 0 || element.height() <= 0)
        return;
    const bool pan = panScanMode(m_crop);
    const double x = pan ? m_crop.pan_left : m_crop.crop_left;
    const double y = pan ? m_crop.pan_top : m_crop.crop_top;
    const double w = pan ? m_crop.pan_width : m_crop.crop_width;
    const double h = pan ? m_crop.pan_height : m_crop.crop_height;
    if (!(w > kPreviewMinGrab && h > kPreviewMinGrab))
        return;
    const int left = int(x * element.width() + element.left());
    const int top = int(y * element.height() + element.top());
    const int right = int(w * element.width() + left);
    const int bottom = int(h * element.height() + top);
    const QPoint point = roundedPoint(event);
    const int zone = previewZoneAt(point.x(), point.y(), left, top, right, bottom);
    if (zone == 0)
        return;
    setCursorOf(event, previewZoneCursor(zone));
    // A non-zero zone turns later moves into a drag. Each move is worked out from these start
    // values, so rounding does not add up. Watermark dragging uses the same start fields.
    m_cropZone = zone;
    m_pressX = point.x();
    m_pressY = point.y();
    m_x0 = x;
    m_y0 = y;
    m_w0 = w;
    m_h0 = h;
}

void ZVPlayerManager::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_original || !event)
        return;
    const QRect element = m_original->getVideoElementRect();
    if (element.width() <= 0 || element.height() <= 0)
        return;
    setCursorOf(event, Qt::ArrowCursor);
    const QPoint point = roundedPoint(event);
    if (m_cropZone == 0) {
        const bool pan = panScanMode(m_crop);
        const double x = pan ? m_crop.pan_left : m_crop.crop_left;
        const double y = pan ? m_crop.pan_top : m_crop.crop_top;
        const double w = pan ? m_crop.pan_width : m_crop.crop_width;
        const double h = pan ? m_crop.pan_height : m_crop.crop_height;
        if (!(w > kPreviewMinGrab && h > kPreviewMinGrab))
            return;
        const int left = int(x * element.width() + element.left());
        const int top = int(y * element.height() + element.top());
        const int zone = previewZoneAt(point.x(), point.y(), left, top, int(w * element.width() + left),
                                       int(h * element.height() + top));
        if (zone)
            setCursorOf(event, previewZoneCursor(zone));
        return;
    }
    setCursorOf(event, previewZoneCursor(m_cropZone));
    // The edges move freely first, then MoveCropPanScan restores the proportions. Both write
    // crop_*, even when the drag began on pan_*, so the result is copied to pan_* afterwards.
    dragCropEdges(point.x(), point.y(), element);
    if (m_crop.pad != 0 && m_crop.fill_type == 1 && m_crop.ratio_type <= 1)
        MoveCropPanScan();
    m_crop.pan_left = m_crop.crop_left;
    m_crop.pan_top = m_crop.crop_top;
    m_crop.pan_width = m_crop.crop_width;
    m_crop.pan_height = m_crop.crop_height;
    // Here the ratio follows the dragged crop's pixel size, or becomes 0 by 0. Setting fill_type
    // to 0 also makes panScanMode false, so later moves read crop_*.
    if (m_crop.ratio_type == 1 || (m_crop.ratio_type == 0 && m_crop.pad == 0)) {
        m_crop.fill_type = 0;
        if (m_crop.ratio_type == 1) {
            const QSize video = videoSize();
            const QSize size = ZVPlayerClass::getCropSize(m_crop.crop_left, m_crop.crop_top, m_crop.crop_width,
                                                          m_crop.crop_height, uint(video.width()), uint(video.height()));
            m_crop.xratio = uint32_t(size.width());
            m_crop.yratio = uint32_t(size.height());
        } else {
            m_crop.xratio = m_crop.yratio = 0;
        }
    }
    emit emitCropAreaChange(m_crop);
    cropSettings(m_crop);
}

void ZVPlayerManager::dragCropEdges(int px, int py, const QRect& element)
{
    const double W = element.width();
    const double H = element.height();
    VECropSettings& c = m_crop;
    c.crop_left = m_x0;
    c.crop_top = m_y0;
    c.crop_width = m_w0;
    c.crop_height = m_h0;
    const double dx = (px - m_pressX) / W;
    const double dy = (py - m_pressY) / H;
    double nx = m_x0 + dx;
    double ny = m_y0 + dy;
    const CropDragMinimumPixels minimum = cropDragMinimum(element);
    const int zone = m_cropZone;
    if (zoneMovesLeft(zone)) {
        // The right edge stays at m_x0 + m_w0: from x 0.2 and width 0.5, a drag of 0.1 gives left
        // 0.3 and width 0.4. At the pixel minimum the left edge is measured back from the right
        // one, so the rectangle does not slide.
        nx = std::min(std::max(nx, 0.0), m_x0 + m_w0 - 0.02);
        if ((m_x0 + m_w0 - nx) * W > minimum.width) {
            c.crop_left = nx;
            c.crop_width = m_x0 + m_w0 - nx;
        } else {
            c.crop_width = minimum.width / W;
            c.crop_left = m_x0 + m_w0 - c.crop_width;
        }
    } else if (zoneMovesRight(zone)) {
        // nx is the left edge as if the whole rectangle had shifted, so nx + m_w0 is the new right
        // edge. From x 0.2 and width 0.5, a drag of 0.4 is cut to nx 0.5, giving width 0.8 and a
        // right edge at 1.
        if (nx + m_w0 > 1)
            nx = 1 - m_w0;
        else if (nx < m_x0 - m_w0 + 0.02)
            nx = m_x0 - m_w0 + 0.02;
        const double width = m_w0 + nx - m_x0;
        c.crop_width = width * W > minimum.width ? width : minimum.width / W;
    }
    if (zoneMovesTop(zone)) {
        ny = std::min(std::max(ny, 0.0), m_y0 + m_h0 - 0.02);
        if ((m_y0 + m_h0 - ny) * H > minimum.height) {
            c.crop_top = ny;
            c.crop_height = m_y0 + m_h0 - ny;
        } else {
            c.crop_height = minimum.height / H;
            c.crop_top = m_y0 + m_h0 - c.crop_height;
        }
    } else if (zoneMovesBottom(zone)) {
        if (ny + m_h0 > 1)
            ny = 1 - m_h0;
        else if (ny < m_y0 - m_h0 + 0.02)
            ny = m_y0 - m_h0 + 0.02;
        const double height = m_h0 + ny - m_y0;
        c.crop_height = height * H > minimum.height ? height : minimum.height / H;
    }
    if (zone == 9) {
        c.crop_left = nx < 0 ? 0 : (nx + m_w0 > 1 ? 1 - m_w0 : nx);
        c.crop_top = ny < 0 ? 0 : (ny + m_h0 > 1 ? 1 - m_h0 : ny);
    }
}

// Restores the proportions held at the press after dragCropEdges has moved the edges. Corner zones
// enlarge the side that lags behind; edge zones derive the other side from the dragged one. If the
// result leaves the frame, that side is cut at the frame and the other follows, while the edges
// opposite the drag stay put.
void ZVPlayerManager::MoveCropPanScan()
{
    double& x = m_crop.crop_left;
    double& y = m_crop.crop_top;
    double& w = m_crop.crop_width;
    double& h = m_crop.crop_height;
    const double x0 = m_x0, y0 = m_y0, w0 = m_w0, h0 = m_h0;
    if (!(w0 > 0 && h0 > 0))
        return;
    const double r0 = x0 + w0;
    const double b0 = y0 + h0;
    const bool wider = w * h0 > h * w0;
    switch (m_cropZone) {
    case 1:
        if (wider) {
            h = w * h0 / w0;
            y = b0 - h;
            // From x 0.4, y 0.1 and sides of 0.4, a width of 0.6 would need y -0.1, so h becomes
            // 0.5, w 0.5 and x 0.3, with the right edge still at 0.8.
            if (y < 0) { y = 0; h = b0; w = w0 * b0 / h0; x = r0 - w; }
        } else {
            w = h * w0 / h0;
            x = r0 - w;
            if (x < 0) { x = 0; w = r0; h = h0 * r0 / w0; y = b0 - h; }
        }
        break;
    case 2:
        if (wider) {
            h = w * h0 / w0;
            if (y + h > 1) { h = 1 - y; w = (1 - y) * w0 / h0; x = r0 - w; }
        } else {
            w = h * w0 / h0;
            x = r0 - w;
            if (x < 0) { x = 0; w = r0; h = h0 * r0 / w0; }
        }
        break;
    case 3:
        h = w * h0 / w0;
        if (y + h > 1) { h = 1 - y; w = (1 - y) * w0 / h0; x = r0 - w; }
        break;
    case 4:
        if (wider) {
            h = w * h0 / w0;
            y = b0 - h;
            if (y < 0) { y = 0; h = b0; w = w0 * b0 / h0; }
        } else {
            w = h * w0 / h0;
            if (x + w > 1) { w = 1 - x; h = (1 - x) * h0 / w0; y = b0 - h; }
        }
        break;
    case 5:
        if (wider) {
            h = w * h0 / w0;
            if (y + h > 1) { h = 1 - y; w = (1 - y) * w0 / h0; }
        } else {
            w = h * w0 / h0;
            if (x + w > 1) { w = 1 - x; h = (1 - x) * h0 / w0; }
        }
        break;
    case 6:
        h = w * h0 / w0;
        if (y + h > 1) { h = 1 - y; w = (1 - y) * w0 / h0; }
        break;
    case 7:
        w = h * w0 / h0;
        if (x + w > 1) { w = 1 - x; h = (1 - x) * h0 / w0; y = b0 - h; }
        break;
    case 8:
        w = h * w0 / h0;
        if (x + w > 1) { w = 1 - x; h = (1 - x) * h0 / w0; }
        break;
    default:
        break;
    }
}

void ZVPlayerManager::mouseReleaseEvent(QMouseEvent*)
{
    m_cropZone = 0;
}

// Gives the smallest crop in video pixels, whereas getCropVCMinSize gives preview pixels. A 1920
// wide video in a 640 wide element needs three times kPreviewMinDragPixels across.
uint32_t ZVPlayerManager::getCropMinSize()
{
    if (!hasPlayer() || !m_original)
        return 0;
    const QRect element = m_original->getVideoElementRect();
    if (element.width() <= 0 || element.height() <= 0)
        return 0;
    const QSize video = m_player->GetVideoSize_Player();
    const uint32_t vw = uint32_t(std::max(0, video.width()));
    const uint32_t vh = uint32_t(std::max(0, video.height()));
    uint32_t mw = uint32_t(vw * double(kPreviewMinDragPixels) / element.width() + 0.5);
    uint32_t mh = uint32_t(vh * double(kPreviewMinDragPixels) / element.height() + 0.5);
    if (panScanMode(m_crop)) {
        // One side is derived from the other by the video's shape. The product is 64-bit so that
        // it cannot wrap, and a zero divisor gives 0.
        if (!isRotated(m_crop.degree))
            mw = vh ? uint32_t(double(uint64_t(vw) * mh) / vh) : 0;
        else
            mh = vw ? uint32_t(double(uint64_t(vh) * mw) / vw) : 0;
    }
    return packSize(mw, mh);
}

uint32_t ZVPlayerManager::getCropVCMinSize()
{
    if (!m_original)
        return 0;
    const QRect element = m_original->getVideoElementRect();
    if (element.width() <= 0 || element.height() <= 0)
        return 0;
    const CropDragMinimumPixels minimum = cropDragMinimum(element);
    return packSize(uint32_t(minimum.width), uint32_t(minimum.height));
}
