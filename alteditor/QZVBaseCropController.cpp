/*
 * Keeps a crop in two forms, fractions of the picture in the record and pixels on the border
 * frame, and converts between them. A change of the record or of the picture area goes through
 * updateBorderFrame to the screen; a drag goes through updataCropSetting to the record. Hovering
 * picks the zone under the pointer and remembers the pointer's offset from the edge. Pressing only
 * freezes that choice, and setFrameGeomtry then applies it to every move until the release.
 */
#include "QZVBaseCropController.h"

#include "QDQVEPlayerWgt.h"
#include "QVEMediaInfo.h"
#include "QZVBaseCropBorderFrame.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
// Edge coordinates stay at least this far apart: a crop of at least 20 pixels.
constexpr int kCropMinSpan = 19;
}

QZVBaseCropController::QZVBaseCropController(QObject* parent) : QObject(parent), QVECropControl(nullptr) {}

void QZVBaseCropController::setCropBorderFrame(QZVBaseCropBorderFrame* frame)
{
    // The previous frame lets go of us, so its mouse is never handled twice.
    if (m_frame && m_frame != frame)
        disconnect(m_frame.data(), nullptr, this, nullptr);
    m_frame = frame;
    if (!frame)
        return;
    // Unique connections matter when the same frame is set again: it is not disconnected above,
    // and a second connection would handle each event twice.
    connect(frame, &QZVBaseCropBorderFrame::emitVideoFrameChange, this, &QZVBaseCropController::onVideoFrameChange,
            Qt::UniqueConnection);
    connect(frame, &QZVBaseCropBorderFrame::emitMouseMoveEvent, this, &QZVBaseCropController::mouseMoveEvent,
            Qt::UniqueConnection);
    connect(frame, &QZVBaseCropBorderFrame::emitMousePressEvent, this, &QZVBaseCropController::mousePressEvent,
            Qt::UniqueConnection);
    connect(frame, &QZVBaseCropBorderFrame::emitMouseReleaseEvent, this, &QZVBaseCropController::mouseReleaseEvent,
            Qt::UniqueConnection);
}

void QZVBaseCropController::setPlayerWgt(QDQVEPlayerWgt* widget)
{
    if (!widget || widget == m_playerWgt)
        return;
    m_playerWgt = widget;
    setCropBorderFrame(widget->cropBorderFrame());
}

QDQVEPlayerWgt* QZVBaseCropController::playerWgt() const
{
    return m_playerWgt;
}

void QZVBaseCropController::updatedCropInfoUi()
{
    // The ratio goes first: should the widget answer by moving the picture area, the redraw below
    // already reads the new one.
    if (m_playerWgt)
        m_playerWgt->setOriginalResolutionRatio(getAspectResolution());
    updateBorderFrame();
}

void QZVBaseCropController::onVideoFrameChange()
{
    if (!m_frame)
        return;
    const QRect v = m_frame->getVideoFrame();
    // The pixel size of the picture has changed but the fractions have not, so the crop is
    // projected again and keeps its relative place.
    setSubjectFrameVideoFrame(QSize(v.right() - v.left() + 1, v.bottom() - v.top() + 1));
    updateBorderFrame();
}

// Rounds the left edge and the width separately. With a picture starting at 100 and 640 wide,
// dCropX = 0.25 gives L = 260, and dCropW = 0.5 gives R = 260 + 320 - 1 = 579.
void QZVBaseCropController::updateBorderFrame()
{
    if (!m_frame)
        return;
    const QRect v = m_frame->getVideoFrame();
    const int VW = v.right() - v.left() + 1, VH = v.bottom() - v.top() + 1;
    const QVECropInfo c = getCropInfo();
    const int L = int(std::floor(c.dCropX * VW + v.left() + 0.5));
    const int T = int(std::floor(c.dCropY * VH + v.top() + 0.5));
    const int R = L + int(std::floor(VW * c.dCropW + 0.5)) - 1;
    const int B = T + int(std::floor(VH * c.dCropH + 0.5)) - 1;
    m_frame->setDashedFrame(QRect(QPoint(L, T), QPoint(R, B)));
}

void QZVBaseCropController::updataCropSetting()
{
    if (!m_frame)
        return;
    const QRect v = m_frame->getVideoFrame();
    const QRect d = m_frame->getDashedFrame();
    // Doubles, so the divisions below keep their fractions. The inverse of updateBorderFrame: 260
    // to 579 in the same picture gives 160 / 640 = 0.25 and 320 / 640 = 0.5.
    const double VW = v.right() - v.left() + 1, VH = v.bottom() - v.top() + 1;
    // An empty picture area has no fractions; this also avoids dividing by zero.
    if (VW <= 0 || VH <= 0)
        return;
    // Starts from the current record so that fields other than these four keep their values.
    QVECropInfo info = getCropInfo();
    info.dCropX = (d.left() - v.left()) / VW;
    info.dCropY = (d.top() - v.top()) / VH;
    info.dCropW = (d.right() - d.left() + 1) / VW;
    info.dCropH = (d.bottom() - d.top() + 1) / VH;
    setCropInfo(info);
}

void QZVBaseCropController::mousePressEvent(QMouseEvent* e)
{
    // The zone and offsets are not worked out here: they are those of the last hover move.
    if (e->button() == Qt::LeftButton)
        m_pressed = true;
}

void QZVBaseCropController::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void QZVBaseCropController::mouseMoveEvent(QMouseEvent* e)
{
    // While the button is held the zone is not looked up again, so a fast drag that outruns the
    // edge still moves that edge.
    if (m_pressed)
        setFrameGeomtry(e);
    else
        setCursorAndState(e);
}

void QZVBaseCropController::setCursorType(CursorAndState state)
{
    if (!m_frame)
        return;
    m_state = state;
    // Indexed by CursorAndState, so the order must follow the enum; None falls through to
    // unsetCursor.
    static const Qt::CursorShape shapes[10] = {Qt::ArrowCursor,     Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                               Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                               Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeAllCursor};
    if (state >= 1 && state <= 9)
        m_frame->setCursor(shapes[state]);
    else
        m_frame->unsetCursor();
}

void QZVBaseCropController::setCursorAndState(QMouseEvent* e)
{
    if (!m_frame)
        return;
    // Reset first: a pointer outside all zones then leaves None, and a drag from there is ignored.
    setCursorType(None);
    const QRect d = m_frame->getDashedFrame();
    const int L = d.left(), T = d.top(), R = d.right(), B = d.bottom();
    const QPoint pos(qRound(e->localPos().x()), qRound(e->localPos().y()));
    const int sx = qRound(e->screenPos().x()), sy = qRound(e->screenPos().y());

    struct Zone { QRect area; CursorAndState state; bool setX, setY; int xoff, yoff; };
    // The first match wins, so Inside comes last: it overlaps the inner half of the edge zones.
    // Offsets mix screen and frame coordinates on purpose, as the frame's origin cancels out in
    // the drag. With the origin at screen x 500 and L = 100, grabbing at screen 601 stores 501;
    // moving to 651 gives L = 150. Right and bottom offsets have the opposite sign and are added
    // instead.
    const Zone zones[] = {
        {QRect(QPoint(L - 2, T - 2), QPoint(L + 1, T + 1)), TopLeft, true, true, sx - L, sy - T},
        {QRect(QPoint(L - 2, B - 1), QPoint(L + 1, B + 2)), BottomLeft, true, true, sx - L, B - sy},
        {QRect(QPoint(L - 2, T + 2), QPoint(L + 1, B - 2)), LeftEdge, true, false, sx - L, 0},
        {QRect(QPoint(R - 1, T - 2), QPoint(R + 2, T + 1)), TopRight, true, true, R - sx, sy - T},
        {QRect(QPoint(R - 1, B - 1), QPoint(R + 2, B + 2)), BottomRight, true, true, R - sx, B - sy},
        {QRect(QPoint(R - 1, T + 2), QPoint(R + 2, B - 2)), RightEdge, true, false, R - sx, 0},
        {QRect(QPoint(L + 2, T - 2), QPoint(R - 2, T + 1)), TopEdge, false, true, 0, sy - T},
        {QRect(QPoint(L + 2, B - 1), QPoint(R - 2, B + 2)), BottomEdge, false, true, 0, B - sy},
        {d, Inside, true, true, sx - L, sy - T},
    };
    for (const Zone& z : zones) {
        if (!z.area.contains(pos))
            continue;
        setCursorType(z.state);
        // An edge zone leaves the other offset stale, which is harmless because the drag of that
        // edge never reads it.
        if (z.setX)
            m_xOffset = z.xoff;
        if (z.setY)
            m_yOffset = z.yoff;
        return;
    }
}

void QZVBaseCropController::setFrameGeomtry(QMouseEvent* e)
{
    if (!m_frame || m_state == None)
        return;
    const QRect v = m_frame->getVideoFrame();
    const QRect d = m_frame->getDashedFrame();
    const int sx = qRound(e->screenPos().x()), sy = qRound(e->screenPos().y());
    int L = d.left(), T = d.top(), R = d.right(), B = d.bottom();

    // Moves the crop without resizing it. In a picture from 100 to 739 with w = 319, nx = 500
    // would end at 819, so L becomes 420 and R 739.
    if (m_state == Inside) {
        const int w = R - L, h = B - T;
        const int nx = sx - m_xOffset, ny = sy - m_yOffset;
        L = nx + w > v.right() ? v.right() - w : std::max(nx, v.left());
        T = ny + h > v.bottom() ? v.bottom() - h : std::max(ny, v.top());
        R = L + w;
        B = T + h;
    } else {
        const int s = m_state;
        // Each moved edge is tested against its opposite, and a step that brings them too close is
        // dropped, not shortened. With R = 579, a left edge of 560 is accepted and 561 is not.
        if (s == LeftEdge || s == TopLeft || s == BottomLeft) {
            const int nl = sx - m_xOffset;
            if (R - nl >= kCropMinSpan)
                L = nl;
        }
        if (s == TopLeft || s == TopEdge || s == TopRight) {
            const int nt = sy - m_yOffset;
            if (B - nt >= kCropMinSpan)
                T = nt;
        }
        if (s == TopRight || s == RightEdge || s == BottomRight) {
            const int nr = sx + m_xOffset;
            if (nr - L >= kCropMinSpan)
                R = nr;
        }
        if (s == BottomRight || s == BottomEdge || s == BottomLeft) {
            const int nb = sy + m_yOffset;
            if (nb - T >= kCropMinSpan)
                B = nb;
        }
        // An edge dragged beyond the picture stops at the picture's border.
        L = std::max(L, v.left());
        T = std::max(T, v.top());
        R = std::min(R, v.right());
        B = std::min(B, v.bottom());
    }

    const QRect next(QPoint(L, T), QPoint(R, B));
    // Nothing moved, so the record is not written and no update starts.
    if (next == d)
        return;
    // Must come before updataCropSetting, which reads the rectangle back from the frame.
    m_frame->setDashedFrame(next);
    updataCropSetting();
}

#include "moc_QZVBaseCropController.cpp"
