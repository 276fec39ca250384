/*
 * Draws the selection frame with its eight handles and turns mouse drags into moves or resizes of
 * m_pos and m_size. Hovering picks the state in setCursorAndState; a left press then keeps that
 * state until release, so the grabbed handle stays grabbed. Each drag step takes the pointer's
 * distance from m_lastPoint, passes it to MoveBorderRect or ChangeBorderRect, and reports the new
 * rectangle through emitBorderRect. Positions are in the widget's own coordinates throughout.
 */
#include "QDrawBorderDlg.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kBorderColor(35, 237, 211);
const int kBorderMinGap = 40; // an edge keeps this far from its opposite: 41 px at least

// The zone spans 14 px, the same as a handle in drawEdgePoint: for cx = 100 it takes x from 93 to
// 106.
bool borderZoneHit(const QPoint& p, int cx, int cy)
{
    return p.x() >= cx - 7 && p.x() <= cx + 6 && p.y() >= cy - 7 && p.y() <= cy + 6;
}
} // namespace

QDrawBorderDlg::QDrawBorderDlg(QWidget* parent)
    : QZVWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the hover branch of
    // mouseMoveEvent would never choose a state.
    setMouseTracking(true);
    setWindowFlags(windowFlags() | Qt::NoDropShadowWindowHint);
}

// Stores the rectangle as given, without clamping, and emits nothing, so a slot of emitBorderRect
// may call it without a loop.
void QDrawBorderDlg::setBorderRect(const QPoint& pos, const QSize& size)
{
    m_pos = pos;
    m_size = size;
    update();
}

// ChangeBorderRect keeps the resized edges outside this rectangle; one with zero width or height
// sets no limit.
void QDrawBorderDlg::setBorderMinRect(const QRect& rect)
{
    m_minRect = rect;
    update();
}

// Writes the same mouse attribute as setMousePierce, so the later call wins. With moving off and
// the mouse let in again, the handles still resize while the inside counts as OutsideState.
void QDrawBorderDlg::setMoveEnable(bool enable)
{
    m_moveEnable = enable;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enable);
}

void QDrawBorderDlg::setMousePierce(bool pierce) { setAttribute(Qt::WA_TransparentForMouseEvents, pierce); }

void QDrawBorderDlg::setCursorType(CursorAndState state)
{
    m_state = state;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (state) {
    case LeftState:
    case RightState: shape = Qt::SplitHCursor; break;
    case TopLeftState:
    case BottomRightState: shape = Qt::SizeFDiagCursor; break;
    case TopState:
    case BottomState: shape = Qt::SplitVCursor; break;
    case TopRightState:
    case BottomLeftState: shape = Qt::SizeBDiagCursor; break;
    case MoveState: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    setCursor(shape);
}

void QDrawBorderDlg::setCursorAndState(QMouseEvent* event)
{
    const QPoint p = event->pos();
    const int x1 = m_pos.x(), y1 = m_pos.y();
    const int x2 = x1 + m_size.width() - 1, y2 = y1 + m_size.height() - 1;
    CursorAndState state = MoveState;
    if (!QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(-7, -7, 7, 7).contains(p)) {
        state = OutsideState;
    } else {
        const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const struct
        {
            int x, y;
            CursorAndState s;
        } zones[] = {
            {x1, y1, TopLeftState}, {x2, y1, TopRightState}, {x1, y2, BottomLeftState}, {x2, y2, BottomRightState},
            {mx, y1, TopState},     {mx, y2, BottomState},   {x1, my, LeftState},       {x2, my, RightState},
        };
        // Corners come first in the table, so they win where a small rectangle makes zones
        // overlap.
        for (const auto& z : zones) {
            if (borderZoneHit(p, z.x, z.y)) {
                state = z.s;
                break;
            }
        }
    }
    setCursorType(state);
    if (!m_moveEnable && state == MoveState)
        setCursorType(OutsideState);
}

// Clamps the centre instead of the edges. In a widget 100 px wide, a selection from 10 to 50 has
// its centre at 30, allowed from 20 to 79; a drag by 60 stops at 79, which puts the selection at
// 59 to 99.
void QDrawBorderDlg::MoveBorderRect(QMouseEvent* event)
{
    QPoint d = event->pos() - m_lastPoint;
    const int x1 = m_pos.x(), y1 = m_pos.y();
    const int x2 = x1 + m_size.width() - 1, y2 = y1 + m_size.height() - 1;
    const QPoint c((x1 + x2) / 2, (y1 + y2) / 2);
    const int minX = m_size.width() / 2, minY = m_size.height() / 2;
    const int maxX = width() - 1 - m_size.width() / 2, maxY = height() - 1 - m_size.height() / 2;
    const QPoint moved = c + d;
    // A selection as wide as the widget can give a maxX below minX; qMax keeps the bounds in order
    // and pins the centre.
    const QPoint clamped(qBound(minX, moved.x(), qMax(minX, maxX)), qBound(minY, moved.y(), qMax(minY, maxY)));
    d = clamped - c;
    m_pos += d;
    update();
}

// Moves just the edges named by m_state, each limited by the widget, then the protected rectangle,
// then the minimum gap. The gap comes last and so has the final say: with right = 100, dragging
// left to 80 gives 60, a width of 41.
void QDrawBorderDlg::ChangeBorderRect(QMouseEvent* event)
{
    const QPoint d = event->pos() - m_lastPoint;
    int left = m_pos.x(), top = m_pos.y();
    int right = left + m_size.width() - 1, bottom = top + m_size.height() - 1;
    const bool moveLeft = m_state == LeftState || m_state == TopLeftState || m_state == BottomLeftState;
    const bool moveRight = m_state == RightState || m_state == TopRightState || m_state == BottomRightState;
    const bool moveTop = m_state == TopState || m_state == TopLeftState || m_state == TopRightState;
    const bool moveBottom = m_state == BottomState || m_state == BottomLeftState || m_state == BottomRightState;
    const bool haveMin = m_minRect.width() != 0 && m_minRect.height() != 0;
    const int W = width(), H = height();
    if (moveLeft) {
        left = qBound(0, left + d.x(), W - 1);
        if (haveMin)
            left = qMin(left, m_minRect.left());
        if (right - left < kBorderMinGap + 1)
            left = right - kBorderMinGap;
    }
    if (moveTop) {
        top = qBound(0, top + d.y(), H - 1);
        if (haveMin)
            top = qMin(top, m_minRect.top());
        if (bottom - top < kBorderMinGap + 1)
            top = bottom - kBorderMinGap;
    }
    if (moveRight) {
        right = qBound(0, right + d.x(), W - 1);
        if (haveMin)
            right = qMax(right, m_minRect.right());
        if (right - left < kBorderMinGap + 1)
            right = left + kBorderMinGap;
    }
    if (moveBottom) {
        bottom = qBound(0, bottom + d.y(), H - 1);
        if (haveMin)
            bottom = qMax(bottom, m_minRect.bottom());
        if (bottom - top < kBorderMinGap + 1)
            bottom = top + kBorderMinGap;
    }
    m_pos = QPoint(left, top);
    m_size = QSize(right - left + 1, bottom - top + 1);
    update();
}

void QDrawBorderDlg::drawEdgePoint(QPainter& painter, QRect rect)
{
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const QPoint points[] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}, {mx, y1}, {mx, y2}, {x1, my}, {x2, my}};
    painter.setPen(Qt::NoPen);
    for (const QPoint& p : points) {
        painter.setBrush(kBorderColor);
        painter.drawEllipse(QRect(p.x() - 7, p.y() - 7, 14, 14));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(p.x() - 5, p.y() - 5, 10, 10));
    }
}

void QDrawBorderDlg::paintEvent(QPaintEvent*)
{
    // Only the frame and its handles: a child over the picture and the
    // drawings, whose pixels it must not replace.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBorderColor, 2));
    painter.setBrush(Qt::NoBrush);
    // One pixel outwards, so the 2 px line runs around the selection and covers none of it.
    const QRect frame = getSelectRect().adjusted(-1, -1, 1, 1);
    painter.drawRect(frame);
    drawEdgePoint(painter, frame);
}

void QDrawBorderDlg::mousePressEvent(QMouseEvent* event)
{
    QZVWidget::mousePressEvent(event);
    m_pressPoint = event->pos();
    m_lastPoint = event->pos();
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // Lets emitPressMove go out once per drag, at its first move; a plain click never sends
        // it.
        m_firstMove = true;
    }
}

void QDrawBorderDlg::mouseMoveEvent(QMouseEvent* event)
{
    QZVWidget::mouseMoveEvent(event);
    if (!m_pressed) {
        setCursorAndState(event);
        return;
    }
    if (m_firstMove) {
        emit emitPressMove();
        m_firstMove = false;
    }
    if (m_state == MoveState && m_moveEnable)
        MoveBorderRect(event);
    else if (m_state != OutsideState)
        ChangeBorderRect(event);
    // Updated after the branches above, which both need the previous position for their step.
    m_lastPoint = event->pos();
    emit emitBorderRect(getSelectRect());
}

// Emitted on release of any button, also when nothing moved.
void QDrawBorderDlg::mouseReleaseEvent(QMouseEvent* event)
{
    QZVWidget::mouseReleaseEvent(event);
    m_pressed = false;
    emit emitMovedOrChanged();
}

#include "moc_QDrawBorderDlg.cpp"
