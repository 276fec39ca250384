/*
 * Turns pointer, key and timer events into a recording area on one monitor, and that area into a
 * list of paint operations. Three states share m_startPt and m_recordSize: picking, where a window
 * or dragged band becomes the area; adjusting, where the hover fixes the zone that a drag then
 * works on; and recording, where dashes run round it. Positions are local to the monitor with y
 * counted up, so m_startPt is the bottom left corner. Redraws, timers and cursors are asked of the
 * host.
 */
#include "ZvRecordAreaView.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
const int kMargin = 3;      // hit-test half width and frame thickness
const int kTile = 20;       // dash tile length along its edge
const int kTileThick = 2;   // dash tile thickness
const QColor kPickerBg(0, 0, 0, 125);
const QColor kCrosshair = QColor::fromRgbF(0.14, 0.93, 0.83, 1.0);

// Cocoa's point-in-rectangle test: the far sides are outside.
bool inRect(const QRectF& r, QPointF p)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

ZvViewPaintOp fill(const QRectF& r, const QColor& c, bool copy = true)
{
    ZvViewPaintOp op;
    op.kind = ZvViewPaintOp::Fill;
    op.rect = r;
    op.color = c;
    op.copy = copy;
    return op;
}

QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, alpha); }

// The coloured span of a dash tile along its length: 15 of colour, 5 clear,
// read in the direction its edge is walked.
bool tileSpan(int angle, int* c0, int* c1)
{
    switch (angle) {
    case 0: *c0 = 0; *c1 = 15; return true;
    case 90: *c0 = 5; *c1 = 20; return true;
    case 180: *c0 = 5; *c1 = 20; return true;
    case 270: *c0 = 0; *c1 = 15; return true;
    default: return false;
    }
}
} // namespace

ZvRecordAreaView::ZvRecordAreaView(ZvRecordAreaViewHost* host, unsigned osMajorVersion)
    : m_host(host), m_frameColor(QColor::fromRgbF(253 / 255.0, 94 / 255.0, 105 / 255.0, 1.0)),
      m_osMajorVer(osMajorVersion)
{
}

// m_pObject is shared by this and the three setters after it: the object registered last is handed
// to all four callbacks, so register them with the same one.
void ZvRecordAreaView::setAreaRectCallback(RectCallback cb, void* object)
{
    m_areaRectCallback = cb;
    m_pObject = object;
}

void ZvRecordAreaView::setRectChangeCallback(RectCallback cb, void* object)
{
    m_recordRectChangeCallback = cb;
    m_pObject = object;
}

void ZvRecordAreaView::setSelectingAreaRectCallback(RectCallback cb, void* object)
{
    m_areaRectSelectingCallback = cb;
    m_pObject = object;
}

void ZvRecordAreaView::setCursorPositionCallback(PointCallback cb, void* object)
{
    m_cursorPositionCallback = cb;
    m_pObject = object;
}

void ZvRecordAreaView::setRecordRect(const QRectF& r)
{
    setRecordRect((int)r.x(), (int)r.y(), (int)r.width(), (int)r.height());
}

void ZvRecordAreaView::setRecordRect(QPointF origin, QSizeF size)
{
    setRecordRect((int)origin.x(), (int)origin.y(), (int)size.width(), (int)size.height());
}

void ZvRecordAreaView::setRecordRect(int x, int y, int w, int h)
{
    const int mw = (int)monitorW(), mh = (int)monitorH();
    // An origin outside the monitor falls back to 0 instead of the nearest edge: on a 1920 wide
    // monitor x = 2000 gives 0, not 1920.
    const int x0 = (x < 0 || x > mw) ? 0 : x;
    const int y0 = (y < 0 || y > mh) ? 0 : y;
    // The monitor's size has the last word over the minimum of 60. Position and size are limited
    // separately here; FixSelectedRect looks at their sum.
    w = std::min(w <= 59 ? 60 : w, mw);
    h = std::min(h <= 59 ? 60 : h, mh);
    m_startPt = QPointF(x0, y0);
    m_recordSize = QSizeF(w, h);
    if (m_host)
        m_host->viewNeedsDisplay();
}

// Shifts the area back inside the frame at the same size, then reports it. In a frame 1920 wide,
// 600 at x = 1500 moves to 1320.
void ZvRecordAreaView::FixSelectedRect()
{
    double x0 = std::max(m_startPt.x(), 0.0);
    double y0 = std::max(m_startPt.y(), 0.0);
    if (x0 + m_recordSize.width() > m_frameSize.width())
        x0 = m_frameSize.width() - m_recordSize.width();
    if (y0 + m_recordSize.height() > m_frameSize.height())
        y0 = m_frameSize.height() - m_recordSize.height();
    m_startPt = QPointF(x0, y0);
    m_runOnceDisplay = false;
    if (m_host)
        m_host->viewNeedsDisplay();
    if (m_recordRectChangeCallback)
        m_recordRectChangeCallback(recordRect(), m_pObject);
}

void ZvRecordAreaView::setKeepScaleResize(bool on)
{
    m_keepScaleResize = on;
    // The ratio is height over width, taken once here: 1280 by 720 gives 0.5625. Setting another
    // rectangle later does not renew it; turning the mode on again does.
    m_scale = on ? (float)(m_recordSize.height() / m_recordSize.width()) : 1.0f;
    if (m_host)
        m_host->viewNeedsDisplay();
}

void ZvRecordAreaView::setShowStartRecordMode(bool on)
{
    m_showStartRecordMode = on;
    if (m_host)
        m_host->viewSetTimer(ZvViewTimer::Record, on);
    if (m_osMajorVer > 13)
        m_runOnceDisplay = false;
    if (m_host)
        m_host->viewNeedsDisplay();
}

void ZvRecordAreaView::setShowPauseRecordMode(bool on)
{
    m_showPauseRecordMode = on;
    if (m_host)
        m_host->viewSetTimer(ZvViewTimer::Record, !on);
}

void ZvRecordAreaView::setShowPointGetRectMode(bool on)
{
    m_showPointGetRectMode = on;
    if (m_host)
        m_host->viewPickModeChanged(on);
    if (on) {
        // The list is read once, so the pick works on the windows as they stood on entering. The
        // reset must precede the callback below, which reports an empty rectangle.
        GetWindowList();
        initFullScreenWidget();
        if (m_host) {
            m_host->viewSetTimer(ZvViewTimer::Cursor, true);
            m_host->viewSetCursor(ZvCursorPicker);
        }
        // Nothing is on offer before the pointer moves: told at once, so a
        // size label shows no rectangle of the pick before (a pointer at rest
        // may send no move before the first press).
        if (m_areaRectSelectingCallback)
            m_areaRectSelectingCallback(m_selectRect, m_pObject);
        m_runOnceDisplay = false;
    } else if (m_host) {
        m_host->viewSetTimer(ZvViewTimer::Cursor, false);
        m_host->viewSetCursor(ZvCursorArrow);
    }
    if (m_host)
        m_host->viewNeedsDisplay();
}

void ZvRecordAreaView::setArrowImageForPath(const QString& path)
{
    // A file that does not load leaves the plain square as the centre handle.
    setArrowImage(QImage(path));
}

void ZvRecordAreaView::setCursorImageForPath(const QString& path)
{
    const QImage img(path);
    if (img.isNull())
        return;
    m_cursorImage = img;
    if (m_showPointGetRectMode && m_host)
        m_host->viewSetCursor(ZvCursorPicker);
}

// The handle that moves the whole area. An arrow image counts at half its size: 80 by 80 in an
// area of 400 by 300 gives 40 by 40 at offset 180, 130.
QRectF ZvRecordAreaView::centreHandleRect() const
{
    const double x0 = m_startPt.x(), y0 = m_startPt.y();
    const double w = m_recordSize.width(), h = m_recordSize.height();
    if (!m_arrowImage.isNull()) {
        const double sw = m_arrowImage.width(), sh = m_arrowImage.height();
        return QRectF(x0 + (w - sw * 0.5) * 0.5, y0 + (h - sh * 0.5) * 0.5, sw * 0.5, sh * 0.5);
    }
    return QRectF(x0 + w * 0.5 - 20, y0 + h * 0.5 - 20, 40, 40);
}

// Zones run clockwise: 1 left, 2 top left, 3 top, 4 top right, 5 right, 6 bottom right, 7 bottom,
// 8 bottom left, then 9 for the centre handle and 0 for none. The zone stays fixed during a drag,
// since CropMove calls this only while no button is held.
void ZvRecordAreaView::setCursorAndState(QPointF p)
{
    const double px = p.x(), py = p.y();
    const double x0 = m_startPt.x(), y0 = m_startPt.y();
    const double w = m_recordSize.width(), h = m_recordSize.height();
    const double T = y0 + h - 1;
    const int m = kMargin;
    auto topRow = [&] { return T - m < py && py < T + m; };
    auto innerBand = [&] { return y0 + m < py && py < T - m; };
    auto bottomRow = [&] { return y0 - m < py && py < y0 + m; };

    int zone = 0;
    if (x0 - m < px && px < x0 + m) {
        // With the scale kept there are no corner zones: the whole left strip is zone 1 and the
        // right one zone 5. draw8ControlPoint leaves out the corner handles to match.
        if (m_keepScaleResize)
            zone = 1;
        else
            zone = topRow() ? 2 : innerBand() ? 1 : bottomRow() ? 8 : 0;
    } else if (x0 + w - m < px && px < x0 + w + m && px >= x0 + m) {
        if (m_keepScaleResize)
            zone = 5;
        else
            zone = topRow() ? 4 : innerBand() ? 5 : bottomRow() ? 6 : 0;
    } else if (x0 + m <= px && px <= x0 + w - m) {
        if (topRow())
            zone = 3;
        else if (bottomRow())
            zone = 7;
        else if (innerBand() && inRect(centreHandleRect(), p))
            zone = 9;
    }

    // The grab offset keeps the edge from jumping to the pointer when a drag starts: pressed at
    // 102 on an edge at 100, m_relativeX is 2, and ChangeRecordRect takes it off again.
    if (zone == 1 || zone == 2 || zone == 8)
        m_relativeX = px - x0;
    if (zone == 4 || zone == 5 || zone == 6)
        m_relativeX = (x0 + w) - px;
    if (zone == 2 || zone == 3 || zone == 4)
        m_relativeY = py - T;
    if (zone == 6 || zone == 7 || zone == 8)
        m_relativeY = y0 - py;
    setCursorType(zone);
}

void ZvRecordAreaView::setCursorType(int zone)
{
    m_cursorState = zone;
    if (m_host)
        m_host->viewSetCursor(zone >= 1 && zone <= 9 ? zone : ZvCursorArrow);
}

// m_pressPoint is the press measured from the area's corner, so subtracting it gives the new
// corner. An area 600 wide on a monitor of 1920 stops at x = 1320.
void ZvRecordAreaView::MoveRecordRect(QPointF p)
{
    const double nx = p.x() - m_pressPoint.x();
    const double ny = p.y() - m_pressPoint.y();
    const double x0 = nx < 0 ? 0 : std::min(nx, monitorW() - m_recordSize.width());
    const double y0 = ny < 0 ? 0 : std::min(ny, monitorH() - m_recordSize.height());
    m_startPt = QPointF(x0, y0);
    if (m_host)
        m_host->viewNeedsDisplay();
}

// Height for width w at the kept ratio, at least 59. The top edge is fixed, so only the T + 1 rows
// below it are available: with T = 299, a wanted 400 is cut to 300.
double ZvRecordAreaView::getScaleHeigt(double w) const
{
    if (!m_keepScaleResize)
        return 59;
    const double T = m_startPt.y() + m_recordSize.height() - 1;
    double v = m_scale * w;
    if (T - v < 0)
        v = T + 1;
    return std::max(59.0, v);
}

// Counterpart for a dragged top or bottom edge: the left edge is fixed, so at x = 1800 on a
// monitor of 1920 the width is cut to 120.
double ZvRecordAreaView::getScaleWidth(double h) const
{
    if (!m_keepScaleResize || m_scale == 0)
        return 59;
    double v = h / m_scale;
    if (m_startPt.x() + v > m_currentMonitorRect.width())
        v = m_currentMonitorRect.width() - m_startPt.x();
    return std::max(59.0, v);
}

// Each axis is tested on its own, and one whose new size falls outside the range keeps its old
// edge, so the area stops there rather than snapping to the limit.
void ZvRecordAreaView::ChangeRecordRect(QPointF p)
{
    const int zone = m_cursorState;
    if (zone < 1 || zone > 8)
        return;
    const double px = p.x(), py = p.y();
    const double mw = monitorW(), mh = monitorH();
    const double x0 = m_startPt.x(), y0 = m_startPt.y();
    const double w = m_recordSize.width(), h = m_recordSize.height();
    const double R = x0 + w - 1, T = y0 + h - 1;
    double nx0 = x0, ny0 = y0, nw = w, nh = h;
    bool horizontal = false, vertical = false;

    if (zone == 1 || zone == 2 || zone == 8) {
        // The right edge stays, R being the last column inside. An area at 100, 200 wide, has R =
        // 299; its left edge dragged to 150 gives 299 - 150 + 1 = 150 columns.
        const double nx = px - m_relativeX;
        const double width = R - nx;
        if (width > 59 && (zone == 8 || width < mw)) {
            nx0 = std::max(0.0, nx);
            nw = R - nx0 + 1;
            horizontal = true;
        }
    }
    if (zone == 4 || zone == 5 || zone == 6) {
        const double nr = px + m_relativeX - x0;
        if (59 < nr && nr < mw) {
            nw = nr + 1;
            horizontal = true;
        }
    }
    if (zone == 2 || zone == 3 || zone == 4) {
        const double height = (py - m_relativeY) - y0;
        if (59 < height && height < mh) {
            nh = height + 1;
            vertical = true;
        }
    }
    if (zone == 6 || zone == 7 || zone == 8) {
        const double nb = py + m_relativeY;
        const double height = T - nb;
        if (59 < height && height < mh) {
            ny0 = std::max(0.0, nb);
            nh = T - ny0 + 1;
            vertical = true;
        }
    }
    if (m_keepScaleResize) {
        if (horizontal) {
            // The top edge stays, the bottom follows.
            const double v = getScaleHeigt(nw);
            // With 1280 by 720 at y = 100 and a new width of 640, v is 360, so ny0 = 100 + 720 -
            // 360 = 460 and T stays at 819.
            ny0 = y0 + h - (int)v;
            nh = T - ny0 + 1;
        } else if (vertical) {
            nw = getScaleWidth(nh);
        }
    }
    m_startPt = QPointF(nx0, ny0);
    m_recordSize = QSizeF(nw, nh);
    if (m_host)
        m_host->viewNeedsDisplay();
}

// In pick mode button 0 opens a band and button 1 takes the rectangle on offer. Otherwise the
// press sets the reference for MoveRecordRect, and the last hover's zone decides the drag.
void ZvRecordAreaView::mouseDown(QPointF p, int button)
{
    if (m_showPointGetRectMode) {
        if (button == 0 && m_currentShotState == 0) {
            m_currentShotState = 1;
            m_beginPoint = p;
            // An empty band until the pointer moves, so a redraw between
            // press and release cannot replace the window on offer.
            m_endPoint = p;
        } else if (button == 1) {
            confirmPick();
        }
        return;
    }
    if (button != 0)
        return;
    m_pressPoint = p - m_startPt;
    m_mousePress = true;
}

void ZvRecordAreaView::mouseUp(QPointF p, int button)
{
    if (button != 0)
        return;
    if (m_showPointGetRectMode) {
        if (m_currentShotState == 1) {
            m_currentShotState = 2;
            // A click without a drag leaves both points equal, so updateBandRect changes nothing
            // and the window on offer is what gets picked.
            m_endPoint = p;
            updateBandRect();
            if (m_areaRectSelectingCallback)
                m_areaRectSelectingCallback(m_selectRect, m_pObject);
            confirmPick();
        }
        return;
    }
    m_mousePress = false;
    if (m_osMajorVer >= 14 && m_blankAfterDrag) {
        m_runOnceDisplay = false;
        if (m_host)
            m_host->viewNeedsDisplay();
    }
}

// The mode decides what a move means, picking before recording. While recording, the area cannot
// be changed and the arrow is shown.
bool ZvRecordAreaView::CropMove(QPointF p)
{
    if (m_showPointGetRectMode) {
        pickMove(p);
        return true;
    }
    if (m_showStartRecordMode) {
        if (m_host)
            m_host->viewSetCursor(ZvCursorArrow);
        return true;
    }
    if (m_mousePress) {
        if (m_cursorState == 9)
            MoveRecordRect(p);
        else if (m_cursorState >= 1 && m_cursorState <= 8)
            ChangeRecordRect(p);
    } else {
        setCursorAndState(p);
    }
    return true;
}

void ZvRecordAreaView::GetWindowList()
{
    m_frameArray = m_host ? m_host->viewWindowList() : QList<QRectF>();
}

// Window rectangles count y down from the top and are flipped: on a main screen 1080 high, y = 100
// with height 300 becomes 1080 - 100 - 300 = 680. The first hit wins, so the list's order decides
// between overlapping windows; with no hit the whole monitor is offered.
QRectF ZvRecordAreaView::GetWinRectByPoint(QPointF p) const
{
    for (const QRectF& b : m_frameArray) {
        const QRectF r(b.x(), m_mainScreenRect.height() - b.y() - b.height(), b.width(), b.height());
        if (inRect(r, p))
            return r;
    }
    return m_currentMonitorRect;
}

void ZvRecordAreaView::initFullScreenWidget()
{
    m_selectRect = QRectF();
    // 0 is hovering, 1 a band being dragged, 2 a band let go.
    m_currentShotState = 0;
    m_beginPoint = QPointF();
    m_endPoint = QPointF();
}

void ZvRecordAreaView::pickMove(QPointF p)
{
    if (m_host)
        m_host->viewSetCursor(ZvCursorPicker);
    if (m_currentShotState == 0) {
        // The search uses the point cursorTimerTick last stored, not p. It is moved to desktop
        // coordinates first, and the hit is moved back to the monitor's own.
        const QPointF origin = m_currentMonitorRect.topLeft();
        QRectF r = GetWinRectByPoint(m_currtPt + origin).translated(-origin);
        const double mw = monitorW(), mh = monitorH();
        double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // Only the part of the window on this monitor is offered: x = -30 with width 200 becomes x
        // = 0 with width 170.
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (x + w > mw)
            w = mw - x;
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (y + h > mh)
            h = mh - y;
        m_selectRect = QRectF(x, y, w, h);
    } else if (m_currentShotState == 1) {
        m_endPoint = p;
        // The size label follows this very move, not the last redraw.
        updateBandRect();
        if (m_host)
            m_host->viewNeedsDisplay();
    }
    if (m_areaRectSelectingCallback)
        m_areaRectSelectingCallback(m_selectRect, m_pObject);
}

void ZvRecordAreaView::keyConfirm()
{
    if (!m_showPointGetRectMode)
        return;
    // A key pressed during a drag closes the band at the last position a move reported.
    if (m_currentShotState == 1) {
        m_currentShotState = 2;
        updateBandRect();
    }
    if (m_areaRectSelectingCallback)
        m_areaRectSelectingCallback(m_selectRect, m_pObject);
    confirmPick();
}

void ZvRecordAreaView::keyCancel()
{
    if (!m_showPointGetRectMode)
        return;
    // Pick mode ends before the callback runs, and the area from before the pick is still in
    // place.
    setShowPointGetRectMode(false);
    if (m_host)
        m_host->viewNeedsDisplay();
    if (m_pickCancelCallback)
        m_pickCancelCallback(m_pickCancelObject);
}

void ZvRecordAreaView::setPickCancelCallback(void (*cb)(void* object), void* object)
{
    m_pickCancelCallback = cb;
    m_pickCancelObject = object;
}

// A press at (100, 500) and a release at (300, 400) give x = 100 and y = 401, 200 wide and 100
// high.
void ZvRecordAreaView::updateBandRect()
{
    // Pointer positions are pixel centres counted from the bottom (y = H - 1
    // - Qt y); the band runs between pixel corners, as the Qt rectangle from
    // press to release does: its bottom is one row above the lower point.
    // A band dragged past the monitor's edge (onto another monitor) is cut
    // where the monitor ends, as it shows: the area, its fields and what is
    // recorded are the same.
    if ((m_currentShotState == 1 || m_currentShotState == 2) && m_beginPoint != m_endPoint)
        m_selectRect = getRect(m_beginPoint, m_endPoint).translated(0, 1) & QRectF(0, 0, monitorW(), monitorH());
}

void ZvRecordAreaView::confirmPick()
{
    const QRectF picked = m_selectRect;
    // A band wholly off the monitor picks nothing: the pick ends as Escape ends it.
    if (picked.isEmpty() && m_currentShotState == 2) {
        keyCancel();
        return;
    }
    // The area is cut to whole numbers and raised to the minimum, while the callback gets the pick
    // as it was: a band of 30 by 20 makes an area of 60 by 60 but is reported as 30 by 20.
    setRecordRect(picked);
    if (m_areaRectCallback)
        m_areaRectCallback(picked, m_pObject);
    setShowPointGetRectMode(false);
    if (m_host)
        m_host->viewNeedsDisplay();
}

void ZvRecordAreaView::cursorTimerTick()
{
    if (!m_host)
        return;
    // The pointer comes in desktop coordinates counted from the top. The 1 taken off makes the top
    // row of a 1080 high screen 1079, not 1080.
    const QPointF g = m_host->viewPointerLocation();
    const QPointF p(g.x() - m_currentMonitorRect.x(),
                    m_mainScreenRect.height() - g.y() - 1 - m_currentMonitorRect.y());
    if (p != m_currtPt) {
        m_currtPt = p;
        m_host->viewNeedsDisplay();
    }
}

void ZvRecordAreaView::recordTimerTick()
{
    // The phase runs from 20 down to 0 and starts over. Each step down makes the first piece one
    // longer, which moves the dashes forward along the walk.
    m_nlineStart = m_nlineStart > 0 ? m_nlineStart - 1 : 20;
    if (m_host)
        m_host->viewNeedsDisplayInRects(dashRing());
}

void ZvRecordAreaView::StartFlick()
{
    m_bDrawDotLine = true;
    m_nFlickCnt = 3;
    if (m_host)
        m_host->viewSetTimer(ZvViewTimer::Flick, true);
}

// From a count of 3 the ticks give off, on, off, on: the fourth finds the count at 0 and stops the
// timer, with the line shown and the count back at 3.
void ZvRecordAreaView::flickTimerTick()
{
    m_bDrawDotLine = !m_bDrawDotLine;
    const int before = m_nFlickCnt--;
    if (before <= 0) {
        if (m_host)
            m_host->viewSetTimer(ZvViewTimer::Flick, false);
        m_bDrawDotLine = true;
        m_nFlickCnt = 3;
    }
    if (m_host)
        m_host->viewNeedsDisplayInRects(dashRing());
}

// The strips need the same truncation as animationDashedRect, or dashes outside them would not be
// redrawn. An area at x = 100, 200 wide, gives L = 98 and R = 301.
QVector<QRectF> ZvRecordAreaView::dashRing() const
{
    // Two points of dashes just outside the area, as DrawRecording paints them.
    const double x0 = m_startPt.x(), y0 = m_startPt.y();
    const double w = m_recordSize.width(), h = m_recordSize.height();
    const double L = (int)(x0 - 2), B = (int)(y0 - 2);
    const double R = (int)(x0 - 2 + w + 4 - 1), T = (int)(y0 - 2 + h + 4 - 1);
    return {QRectF(L, T, R - L + 2, 2), QRectF(L, B, R - L + 2, 2), QRectF(L, B, 2, T - B + 2),
            QRectF(R, B, 2, T - B + 2)};
}

// Keeps a full-size area's frame on screen: origin 0 with size 1920 on 1920 becomes 1 and 1918,
// while 100 and 200 pass unchanged. Only drawing uses the result; the area keeps its own values.
void ZvRecordAreaView::visibleAxis(double o, double s, double m, double* oOut, double* sOut)
{
    const double o1 = std::max(o, 1.0);
    const double s1 = o < 1 ? s - 1 : s;
    *oOut = o1;
    *sOut = (m <= o1 + s1) ? m - o1 - 1 : s1;
}

QRectF ZvRecordAreaView::visibleRect(const QRectF& r) const
{
    double x, w, y, h;
    visibleAxis(r.x(), r.width(), m_currentMonitorRect.width(), &x, &w);
    visibleAxis(r.y(), r.height(), m_currentMonitorRect.height(), &y, &h);
    return QRectF(x, y, w, h);
}

QRectF ZvRecordAreaView::getRect(QPointF a, QPointF b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::fabs(b.x() - a.x()),
                  std::fabs(b.y() - a.y()));
}

// With sideEffects false no callback runs and nothing is scheduled. Operations are listed in
// drawing order, so the background comes first.
ZvViewPaintOps ZvRecordAreaView::paint(const QRectF& dirty, bool sideEffects)
{
    ZvViewPaintOps ops;
    if (!m_runOnceDisplay) {
        if (sideEffects && m_host)
            m_host->viewScheduleDeferredDisplay();
        return ops;
    }
    if (m_showPointGetRectMode) {
        ops.append(fill(dirty, kPickerBg));
        if (m_currentShotState == 1 || m_currentShotState == 2) {
            updateBandRect();
            drawSelectRect(ops, m_selectRect, sideEffects);
        } else if (m_currentShotState == 0) {
            drawSelectRect(ops, m_selectRect, sideEffects);
        }
    } else if (m_showStartRecordMode) {
        DrawRecording(ops);
    } else {
        DrawCropBg(ops);
        if (sideEffects && m_recordRectChangeCallback)
            m_recordRectChangeCallback(recordRect(), m_pObject);
    }
    return ops;
}

void ZvRecordAreaView::DrawCropBg(ZvViewPaintOps& ops) const
{
    const QRectF v = visibleRect(recordRect());
    // Of three nested fills the outer shows only as a frame 3 wide, the next is almost clear and
    // the innermost fully clear. In another order the frame colour would cover the inside.
    ops.append(fill(v.adjusted(-kMargin, -kMargin, kMargin, kMargin), m_frameColor));
    ops.append(fill(v, black(0.004)));
    ops.append(fill(v.adjusted(kMargin, kMargin, -kMargin, -kMargin), black(0)));
    if (!m_arrowImage.isNull()) {
        const QSizeF half(m_arrowImage.width() * 0.5, m_arrowImage.height() * 0.5);
        ZvViewPaintOp op;
        op.kind = ZvViewPaintOp::Image;
        op.rect = QRectF(v.x() + (v.width() - half.width()) * 0.5, v.y() + (v.height() - half.height()) * 0.5,
                         half.width(), half.height());
        op.image = &m_arrowImage;
        op.copy = false;
        ops.append(op);
    } else {
        ops.append(fill(QRectF(v.x() + v.width() * 0.5 - 20, v.y() + v.height() * 0.5 - 20, 40, 40), m_frameColor));
    }
    draw8ControlPoint(ops);
}

void ZvRecordAreaView::draw8ControlPoint(ZvViewPaintOps& ops) const
{
    const double L = m_startPt.x(), R = m_startPt.x() + m_recordSize.width() - 1;
    const double B = m_startPt.y(), T = m_startPt.y() + m_recordSize.height() - 1;
    auto handle = [&](double x, double y) { ops.append(fill(QRectF(x - 2, y - 2, 6, 6), m_frameColor)); };
    if (!m_keepScaleResize) {
        handle(L, T);
        handle(R, T);
        handle(L, B);
        handle(R, B);
    }
    const int mx = (int)((L + R) * 0.5), my = (int)((B + T) * 0.5);
    handle(mx, (int)T);
    handle(mx, (int)B);
    handle((int)L, my);
    handle((int)R, my);
}

void ZvRecordAreaView::drawSelectRect(ZvViewPaintOps& ops, const QRectF& r, bool sideEffects)
{
    const QRectF v = visibleRect(r);
    ops.append(fill(v.adjusted(-kMargin, -kMargin, kMargin, kMargin), m_frameColor));
    ops.append(fill(v, black(0.05)));
    if (m_currentShotState == 0) {
        const double cx = m_currtPt.x(), cy = m_currtPt.y();
        ops.append(fill(QRectF(0, cy - 1, m_currentMonitorRect.width(), 3), kCrosshair));
        ops.append(fill(QRectF(cx - 3, 0, 3, m_currentMonitorRect.height()), kCrosshair));
    }
    if (sideEffects && m_cursorPositionCallback)
        m_cursorPositionCallback(m_currtPt, m_pObject);
}

void ZvRecordAreaView::DrawRecording(ZvViewPaintOps& ops) const
{
    animationDashedRect(ops, QRectF(m_startPt.x() - 2, m_startPt.y() - 2, m_recordSize.width() + 4,
                                    m_recordSize.height() + 4));
}

// Walks the sides clockwise from the top left. Each side hands the part of the tile it used to the
// next as its phase, so the dashes run on round the corners instead of starting anew.
void ZvRecordAreaView::animationDashedRect(ZvViewPaintOps& ops, const QRectF& r) const
{
    const int L = (int)r.x(), B = (int)r.y();
    const int T = (int)(r.y() + r.height() - 1), R = (int)(r.x() + r.width() - 1);
    int phase = m_nlineStart;
    phase = drawDottedLine(ops, QPointF(L + kTileThick, T), QPointF(R, T), 0, phase);
    phase = drawDottedLine(ops, QPointF(R, T), QPointF(R, B + kTileThick), 90, phase);
    phase = drawDottedLine(ops, QPointF(R, B), QPointF(L + kTileThick, B), 180, phase);
    drawDottedLine(ops, QPointF(L, B + kTileThick), QPointF(L, T), 270, phase);
}

// Draws the rest of the tile begun before, then whole tiles, then what is left. From 100 to 150
// with phase 5 the pieces are 15, 20 and 15, and the returned 15 tells the next side that 5 are
// still to come.
int ZvRecordAreaView::drawDottedLine(ZvViewPaintOps& ops, QPointF p1, QPointF p2, int angle, int phase) const
{
    const int n = kTile;
    const bool horizontal = p1.x() != p2.x();
    const double a1 = horizontal ? p1.x() : p1.y();
    const double a2 = horizontal ? p2.x() : p2.y();
    const int dir = a2 > a1 ? 1 : -1;
    auto at = [&](double a) { return horizontal ? QPointF(a, p1.y()) : QPointF(p1.x(), a); };
    auto remaining = [&](double from) { return dir > 0 ? a2 - from : from - a2; };

    drawDottedLineChunk(ops, p1, std::min<double>(n - phase, remaining(a1)), horizontal, dir, angle, phase);
    double cur = (int)(a1 + dir * (n - phase));
    while (dir > 0 ? cur + n < a2 : cur - n > a2) {
        drawDottedLineChunk(ops, at(cur), n, horizontal, dir, angle, 0);
        cur = (int)(cur + dir * n);
    }
    if (remaining(cur) > 0)
        drawDottedLineChunk(ops, at(cur), remaining(cur), horizontal, dir, angle, 0);
    if (!horizontal && dir > 0)
        return 0;
    return (int)std::fabs(a2 - cur);
}

void ZvRecordAreaView::drawDottedLineChunk(ZvViewPaintOps& ops, QPointF from, double length, bool horizontal,
                                           int dir, int angle, int offset) const
{
    const int n = kTile;
    const int t = std::min((int)(n - offset), (int)length);
    // A used up tile has no length. In the dark half of a flick nothing is added either, yet
    // drawDottedLine goes on counting.
    if (t <= 0 || !m_bDrawDotLine)
        return;
    int c0, c1;
    if (!tileSpan(angle, &c0, &c1))
        return;
    // The source part of the tile, in tile coordinates, and where it lands.
    const int s0 = dir > 0 ? offset : n - offset - t;
    const double a = horizontal ? from.x() : from.y();
    const double d0 = dir > 0 ? a : a - t;
    // Cuts the piece to the coloured span. Walking down from 100 with a full tile, d0 is 80 and
    // the span 5 to 20, so 85 to 100 is painted, at the start of the walk.
    const int i0 = std::max(s0, c0), i1 = std::min(s0 + t, c1);
    if (i1 <= i0)
        return;
    const double start = d0 + (i0 - s0);
    const double len = i1 - i0;
    const QRectF r = horizontal ? QRectF(start, from.y(), len, kTileThick) : QRectF(from.x(), start, kTileThick, len);
    ops.append(fill(r, m_frameColor, false));
}
