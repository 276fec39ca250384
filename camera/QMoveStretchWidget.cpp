/*
 * Lets a frameless window be moved by its inside and stretched by its edges with the mouse. The
 * press stores cursor, position and geometry and fixes the kind of drag; moves then compute the
 * new place from those stored values until the release resets the state. Without a pressed button,
 * moves just change the cursor shape. Stretching keeps the proportions the window had at the
 * press. When both moving and stretching are disabled, the events go to the base class.
 */
#include "QMoveStretchWidget.h"

#include <QCursor>
#include <QMouseEvent>

namespace {
// Both ends are included, so a range from v to v + 3 covers four pixels.
bool stretchInRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

QMoveStretchWidget::QMoveStretchWidget(QWidget* parent) : QZVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without tracking, moves arrive only while a button is down and the cursor shape would not
    // follow the edges.
    setAttribute(Qt::WA_MouseTracking, true);
}

QMoveStretchWidget::~QMoveStretchWidget() = default;

// Takes a global position and compares it with geometry(), which is in screen coordinates for a
// top-level window. Corners are tested before sides because the side bands run through them. For a
// window with left 100 and width 400, the left band is x 100 to 104 and the right one 495 to 499.
int QMoveStretchWidget::GetResizeType(QPoint pos) const
{
    const QRect g = geometry();
    const int x1 = g.left(), y1 = g.top(), x2 = g.right(), y2 = g.bottom();
    const int x = pos.x(), y = pos.y();
    if (stretchInRange(x, x1, x1 + 3) && stretchInRange(y, y1, y1 + 3))
        return Resize_TopLeft;
    if (stretchInRange(x, x2 - 4, x2 - 1) && stretchInRange(y, y1, y1 + 3))
        return Resize_TopRight;
    if (stretchInRange(x, x2 - 4, x2 - 1) && stretchInRange(y, y2 - 4, y2 - 1))
        return Resize_BottomRight;
    if (stretchInRange(x, x1, x1 + 3) && stretchInRange(y, y2 - 4, y2 - 1))
        return Resize_BottomLeft;
    if (stretchInRange(x, x1, x1 + 4))
        return Resize_Left;
    if (stretchInRange(y, y1, y1 + 4))
        return Resize_Top;
    if (stretchInRange(x, x2 - 4, x2))
        return Resize_Right;
    if (stretchInRange(y, y2 - 4, y2))
        return Resize_Bottom;
    return Resize_Move;
}

// Uses the same order of tests as GetResizeType, with bands one pixel narrower, so a stretch shape
// appears only where a press would also find an edge or corner. Change both sets of bands
// together.
void QMoveStretchWidget::ChangeMouseShape(QPoint pos)
{
    const QRect g = geometry();
    const int x1 = g.left(), y1 = g.top(), x2 = g.right(), y2 = g.bottom();
    const int x = pos.x(), y = pos.y();
    Qt::CursorShape shape = Qt::SizeAllCursor;
    if (stretchInRange(x, x1, x1 + 2) && stretchInRange(y, y1, y1 + 2))
        shape = Qt::SizeFDiagCursor;
    else if (stretchInRange(x, x2 - 3, x2 - 1) && stretchInRange(y, y1, y1 + 2))
        shape = Qt::SizeBDiagCursor;
    else if (stretchInRange(x, x2 - 3, x2 - 1) && stretchInRange(y, y2 - 3, y2 - 1))
        shape = Qt::SizeFDiagCursor;
    else if (stretchInRange(x, x1, x1 + 2) && stretchInRange(y, y2 - 3, y2 - 1))
        shape = Qt::SizeBDiagCursor;
    else if (stretchInRange(x, x1, x1 + 3))
        shape = Qt::SizeHorCursor;
    else if (stretchInRange(y, y1, y1 + 3))
        shape = Qt::SizeVerCursor;
    else if (stretchInRange(x, x2 - 3, x2))
        shape = Qt::SizeHorCursor;
    else if (stretchInRange(y, y2 - 3, y2))
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}

// Computes the stretched rectangle from its arguments alone, without reading the widget. Working
// from the geometry at the press keeps rounding errors from adding up during a drag. Width and
// height are used as divisors, so that geometry must not be empty.
QRect QMoveStretchWidget::StretchedGeometry(int type, const QRect& pressGeometry, QPoint pressCursor, QPoint pos)
{
    const int x1 = pressGeometry.left(), y1 = pressGeometry.top();
    const int x2 = pressGeometry.right(), y2 = pressGeometry.bottom();
    // QRect's right() and bottom() lie on the last pixel inside, hence the + 1 here and in the
    // fixed edges below.
    const int W = x2 - x1 + 1, H = y2 - y1 + 1;
    const int sx = pressCursor.x(), sy = pressCursor.y();
    int cx = pos.x(), cy = pos.y();
    // A side never passes within 3 pixels of the opposite one.
    if (type == Resize_TopLeft || type == Resize_BottomLeft || type == Resize_Left)
        cx = qMin(pos.x(), x2 - 3);
    if (type == Resize_TopRight || type == Resize_BottomRight || type == Resize_Right)
        cx = qMax(pos.x(), x1 + 3);
    if (type == Resize_TopLeft || type == Resize_TopRight || type == Resize_Top)
        cy = qMin(pos.y(), y2 - 3);
    if (type == Resize_BottomLeft || type == Resize_BottomRight || type == Resize_Bottom)
        cy = qMax(pos.y(), y1 + 3);

    int w = W, h = H;
    switch (type) {
    case Resize_Left: {
        // The bottom-right corner stays in place. For 400x300 at (100, 100), dragging from x = 100
        // to 60 gives d = -40, a size of 440x330 and a new origin of (60, 70).
        const int d = cx - sx;
        w = W - d;
        h = (W - d) * H / W;
        return QRect(x1 + d, y2 + 1 - h, w, h);
    }
    case Resize_Top: {
        const int d = cy - sy;
        h = H - d;
        w = (H - d) * W / H;
        return QRect(x2 + 1 - w, y1 + d, w, h);
    }
    case Resize_Right: {
        const int d = cx - sx;
        w = W + d;
        h = (W + d) * H / W;
        return QRect(x1, y1, w, h);
    }
    case Resize_Bottom: {
        const int d = cy - sy;
        h = H + d;
        w = (H + d) * W / H;
        return QRect(x1, y1, w, h);
    }
    default:
        break;
    }
    const bool left = type == Resize_TopLeft || type == Resize_BottomLeft;
    const bool top = type == Resize_TopLeft || type == Resize_TopRight;
    // Growth is counted as positive when the cursor moves away from the fixed corner, whichever
    // corner is dragged.
    const int gx = left ? sx - cx : cx - sx;
    const int gy = top ? sy - cy : cy - sy;
    // Each direction proposes a size in the old proportions and the larger area wins. For 400x300
    // dragged by 40 and 60 at the bottom right, the proposals are 440x330 and 480x360, so the
    // second is taken.
    const int wA = W + gx, hA = wA * H / W;
    const int hB = H + gy, wB = W * hB / H;
    if (qint64(wA) * hA > qint64(wB) * hB) {
        w = wA;
        h = hA;
    } else {
        w = wB;
        h = hB;
    }
    // Dragging a left or top side shifts the origin, so that the opposite corner stays fixed.
    const int nx = left ? x2 + 1 - w : x1;
    const int ny = top ? y2 + 1 - h : y1;
    return QRect(nx, ny, w, h);
}

void QMoveStretchWidget::mousePressEvent(QMouseEvent* e)
{
    if (!m_bMoveEnabled && !m_bStretchEnabled) {
        QZVWidget::mousePressEvent(e);
        return;
    }
    m_bPressed = true;
    m_ptPressCursor = QCursor::pos();
    m_ptPressPos = pos();
    m_rcPressGeometry = geometry();
    // Decided once per press, so the drag keeps its edge even when the cursor leaves the band.
    m_nResizeType = GetResizeType(m_ptPressCursor);
}

void QMoveStretchWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bMoveEnabled && !m_bStretchEnabled) {
        // Undoes a shape left by ChangeMouseShape before both modes were turned off.
        if (cursor().shape() != Qt::ArrowCursor)
            setCursor(Qt::ArrowCursor);
        QZVWidget::mouseMoveEvent(e);
        return;
    }
    const QPoint p = QCursor::pos();
    if (!m_bPressed) {
        ChangeMouseShape(p);
        return;
    }
    // With moving disabled, a drag from the inside goes to the base class and does not turn into a
    // stretch.
    if (m_nResizeType == Resize_Move || m_nResizeType == Resize_None) {
        if (m_bMoveEnabled)
            move(m_ptPressPos + (p - m_ptPressCursor));
        else
            QZVWidget::mouseMoveEvent(e);
        return;
    }
    if (!m_bStretchEnabled) {
        QZVWidget::mouseMoveEvent(e);
        return;
    }
    setGeometry(StretchedGeometry(m_nResizeType, m_rcPressGeometry, m_ptPressCursor, p));
    update();
}

void QMoveStretchWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_bMoveEnabled && !m_bStretchEnabled) {
        QZVWidget::mouseReleaseEvent(e);
        return;
    }
    if (m_bPressed) {
        m_bPressed = false;
        m_nResizeType = Resize_None;
    }
}

#include "moc_QMoveStretchWidget.cpp"
