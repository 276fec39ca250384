/*
 * Lets the user drag and resize a record area on a see-through dialog that covers the monitor.
 * Moving the mouse without a button held picks a zone (edge, corner or inside) and its cursor;
 * pressing freezes that zone, and later moves either shift the area or pull the chosen sides. The
 * area lives in m_ptRecord and m_szRecord, which painting, hit testing and dragging all read. With
 * a kept scale, dragging one side also adjusts the other dimension by the stored ratio.
 */
#include "QVariableSizeWgt.h"

#include "QBaseImageDraw.h"
#include "QMultiMonitorEnumerator.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Reach of a grab zone, in pixels to either side of an edge.
const int kHandleMargin = 4;
// Shortest side that dragging in ChangeRecordRect and the point-and-size setRecordRect allow; the
// four-integer overload does not apply it.
const int kMinSide = 60;

QPoint rounded(const QMouseEvent* e)
{
    return QPoint((int)std::round(e->localPos().x()), (int)std::round(e->localPos().y()));
}
} // namespace

QVariableSizeWgt::QVariableSizeWgt(QWidget* parent) : QDialog(parent)
{
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // follow the zone under the pointer.
    setMouseTracking(true);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    initWidget();
    setGeometry(QGlobalCurrentMonitorInfo::GetGeometry());
}

QVariableSizeWgt::~QVariableSizeWgt()
{
    delete m_pArrowImage;
}

// Resets the drag state only; the record area, ratio and image stay as they are.
void QVariableSizeWgt::initWidget()
{
    m_cursorState = CursorNone;
    m_ptPressOffset = QPoint(0, 0);
    m_ptLastPos = QPoint(0, 0);
    m_bPressed = false;
}

QSize QVariableSizeWgt::monitorSize() const
{
    return QGlobalCurrentMonitorInfo::GetGeometry().size();
}

void QVariableSizeWgt::setRecordRect(QPoint pt, QSize sz)
{
    const int mw = monitorSize().width(), mh = monitorSize().height();
    // A start outside the monitor falls back to 0 instead of the nearest edge, while the size is
    // clamped. On a 1920 by 1080 monitor, point (-5, 200) with size 20 by 300 gives (0, 200) and
    // 60 by 300.
    const int x = (pt.x() < 0 || pt.x() > mw) ? 0 : pt.x();
    const int y = (pt.y() < 0 || pt.y() > mh) ? 0 : pt.y();
    m_ptRecord = QPoint(x, y);
    m_szRecord = QSize(std::min(std::max(sz.width(), kMinSide), mw), std::min(std::max(sz.height(), kMinSide), mh));
    setGeometry(QGlobalCurrentMonitorInfo::GetGeometry());
    update();
}

void QVariableSizeWgt::setRecordRect(int x, int y, int w, int h)
{
    const int mw = monitorSize().width(), mh = monitorSize().height();
    m_ptRecord = QPoint((x < 0 || x > mw) ? 0 : x, (y < 0 || y > mh) ? 0 : y);
    // Unlike the other overload, a size out of range becomes 0 and small sizes pass unchanged: on
    // a 1920-pixel-wide monitor, width 2000 gives 0 and width 10 stays 10.
    m_szRecord = QSize((w < 0 || w > mw) ? 0 : w, (h < 0 || h > mh) ? 0 : h);
    setGeometry(QGlobalCurrentMonitorInfo::GetGeometry());
    update();
}

void QVariableSizeWgt::setKeepScale(bool on)
{
    m_bKeepScale = on;
    // An empty area has no ratio to keep: take a square one.
    if (on && m_szRecord.width() > 0)
        m_fScale = (float)m_szRecord.height() / (float)m_szRecord.width();
    else
        m_fScale = 1.0f;
    update();
}

void QVariableSizeWgt::setArrowImage(QString path)
{
    if (!QFileInfo::exists(path))
        return;
    QImage img(path);
    if (img.isNull())
        return;
    img.setDevicePixelRatio(2);
    // The old image goes only after the new one has loaded, so a missing or unreadable file leaves
    // the current image in place.
    delete m_pArrowImage;
    m_pArrowImage = new QImage(img);
    update();
}

// Gives the width that matches height h, cut so that it ends at the monitor's right edge. With
// ratio 0.5625, h 360 gives 640; from x 1500 on a 1920-pixel-wide monitor that becomes 420. A
// result of 0 also means that no scale is kept.
int QVariableSizeWgt::getScaleWidth(int h) const
{
    if (!m_bKeepScale || m_fScale == 0)
        return 0;
    const int mw = monitorSize().width();
    int v = (int)(h / m_fScale);
    if (m_ptRecord.x() + v > mw)
        v = mw - m_ptRecord.x();
    return v;
}

// Counterpart of getScaleWidth: multiplies by the ratio and stops at the monitor's bottom edge, so
// width 640 at 0.5625 gives 360.
int QVariableSizeWgt::getScaleHeigt(int w) const
{
    if (!m_bKeepScale)
        return 0;
    const int mh = monitorSize().height();
    int v = (int)(w * m_fScale);
    if (m_ptRecord.y() + v > mh)
        v = mh - m_ptRecord.y();
    return v;
}

void QVariableSizeWgt::setCursorType(CursorAndState state)
{
    // The stored state is more than a cursor shape: mouseMoveEvent and ChangeRecordRect use it to
    // choose what a drag does.
    m_cursorState = state;
    switch (state) {
    case CursorLeft:
    case CursorRight: setCursor(Qt::SplitHCursor); break;
    case CursorTop:
    case CursorBottom: setCursor(Qt::SplitVCursor); break;
    case CursorTopLeft:
    case CursorBottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case CursorTopRight:
    case CursorBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case CursorMove: setCursor(Qt::SizeAllCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

// Sorts the pointer into a zone from bands around the edges. For an area at (100, 100) sized 200
// by 150, x 96 to 104 is the left band and 295 to 303 the right one; y 96 to 104 is top, 105 to
// 245 inner and 246 to 254 bottom.
void QVariableSizeWgt::setCursorAndState(QMouseEvent* e)
{
    const QPoint p = rounded(e);
    const int px = p.x(), py = p.y(), m = kHandleMargin;
    const int X = m_ptRecord.x(), Y = m_ptRecord.y();
    const int Xr = X + m_szRecord.width() - 1, Yb = Y + m_szRecord.height();
    const bool top = Y - m <= py && py <= Y + m;
    const bool inner = Y + m < py && py < Yb - m;
    const bool bottom = Yb - m <= py && py <= Yb + m;

    CursorAndState s = CursorNone;
    if (X - m <= px && px <= X + m) {
        // With a kept scale the side bands yield no corner zones, which matches draw8ControlPoint
        // leaving out the corner handles.
        if (m_bKeepScale)
            s = CursorLeft;
        else
            s = top ? CursorTopLeft : inner ? CursorLeft : bottom ? CursorBottomLeft : CursorNone;
    } else if (Xr - m <= px && px <= Xr + m && px > X + m) {
        if (m_bKeepScale)
            s = CursorRight;
        else
            s = top ? CursorTopRight : inner ? CursorRight : bottom ? CursorBottomRight : CursorNone;
    } else if (X + m < px && px < Xr - m) {
        s = top ? CursorTop : inner ? CursorMove : bottom ? CursorBottom : CursorNone;
    }
    setCursorType(s);
}

void QVariableSizeWgt::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->pos();
    // The distance from the area's origin to the pointer lets MoveRecordRect keep the grabbed spot
    // under the mouse.
    m_ptPressOffset = p - m_ptRecord;
    m_ptLastPos = p;
    if (e->button() == Qt::LeftButton) {
        m_bPressed = true;
        // Makes the first move of a drag emit emitPressMove once; a plain click emits nothing.
        m_bFirstMove = true;
    }
}

void QVariableSizeWgt::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    // Hit testing runs only between drags, so the zone cannot change while the pointer crosses
    // other bands.
    if (!m_bPressed) {
        setCursorAndState(e);
        return;
    }
    if (m_bFirstMove) {
        emit emitPressMove();
        m_bFirstMove = false;
    }
    if (m_cursorState == CursorMove)
        MoveRecordRect(e);
    else if (m_cursorState >= CursorLeft && m_cursorState <= CursorBottomLeft)
        ChangeRecordRect(e);
}

void QVariableSizeWgt::mouseReleaseEvent(QMouseEvent* e)
{
    m_bPressed = false;
}

void QVariableSizeWgt::MoveRecordRect(QMouseEvent* e)
{
    const QSize m = monitorSize();
    int x = e->pos().x() - m_ptPressOffset.x();
    int y = e->pos().y() - m_ptPressOffset.y();
    // Keeps the whole area on the monitor: with 1920 pixels and an area 400 wide, x ends at 1520
    // at most.
    x = std::min(std::max(x, 0), m.width() - m_szRecord.width());
    y = std::min(std::max(y, 0), m.height() - m_szRecord.height());
    m_ptRecord = QPoint(x, y);
    update();
}

void QVariableSizeWgt::ChangeRecordRect(QMouseEvent* e)
{
    // The pointer is kept on the monitor, in the dialog's own coordinates.
    const QSize m = monitorSize();
    const QPoint pos(std::min(std::max(e->pos().x(), 0), m.width() - 1),
                     std::min(std::max(e->pos().y(), 0), m.height() - 1));
    const int zone = m_cursorState;
    // Any other zone just records the pointer, so that a later resize step measures from here.
    if (zone < CursorLeft || zone > CursorBottomLeft) {
        m_ptLastPos = pos;
        update();
        return;
    }
    const QPoint before = m_ptLastPos;
    const int dx = pos.x() - before.x(), dy = pos.y() - before.y();
    m_ptLastPos = pos;
    const int x = m_ptRecord.x(), y = m_ptRecord.y();
    const int w = m_szRecord.width(), h = m_szRecord.height();
    // These are the area's inclusive outer pixels, hence the -1 here and the +1 when the size is
    // rebuilt.
    int L = x, T = y, R = x + w - 1, B = y + h - 1;

    // A side that would get shorter than the minimum stops there, and the
    // pointer has to come back past the stop before the edge follows again.
    if (zone == CursorLeft || zone == CursorTopLeft || zone == CursorBottomLeft) {
        if (w - dx >= kMinSide) {
            L = x + dx;
        } else {
            L = R - (kMinSide - 1);
            // Moves the reference by the distance the edge really went. With x 200, width 100 and
            // dx 60, L stops at 240 and the reference advances 40, so the pointer must come back
            // 20 before the edge follows again.
            m_ptLastPos.setX(before.x() + (L - x));
        }
    }
    if (zone == CursorTopRight || zone == CursorRight || zone == CursorBottomRight) {
        const int oldR = R;
        if (w + dx >= kMinSide) {
            R = R + dx;
        } else {
            R = x + kMinSide - 1;
            m_ptLastPos.setX(before.x() + (R - oldR));
        }
    }
    if (zone == CursorTopLeft || zone == CursorTop || zone == CursorTopRight) {
        if (h - dy >= kMinSide) {
            T = y + dy;
        } else {
            T = B - (kMinSide - 1);
            m_ptLastPos.setY(before.y() + (T - y));
        }
    }
    if (zone == CursorBottomRight || zone == CursorBottom || zone == CursorBottomLeft) {
        const int oldB = B;
        if (h + dy >= kMinSide) {
            B = B + dy;
        } else {
            B = y + kMinSide - 1;
            m_ptLastPos.setY(before.y() + (B - oldB));
        }
    }
    if (m_bKeepScale) {
        if (zone == CursorLeft || zone == CursorRight) {
            // The height follows the new width, with the top fixed, and is cut at the monitor's
            // bottom: width 640 at ratio 0.5625 asks for 360, but from y 800 on a 1080-pixel-high
            // monitor it gets 280.
            B = y + std::min((int)((R - L + 1) * m_fScale), m.height() - y) - 1;
        } else if (zone == CursorTop || zone == CursorBottom) {
            if (m_fScale == 0)
                R = L - 1;
            else
                R = x + std::min((int)((B - T + 1) / m_fScale), m.width() - x) - 1;
        }
    }
    m_ptRecord = QPoint(L, T);
    m_szRecord = QSize(R - L + 1, B - T + 1);
    update();
}

void QVariableSizeWgt::setWindowsMovePos(QMouseEvent* e)
{
    const QSize m = monitorSize();
    const QPoint d = e->pos() - m_ptPressOffset;
    // The dialog may stick out by its 3-pixel border, so the area inside it can still reach the
    // monitor's edges.
    const int x = std::min(std::max(pos().x() + d.x(), -3), m.width() - width() + 3);
    const int y = std::min(std::max(pos().y() + d.y(), -3), m.height() - height() + 3);
    move(x, y);
    m_ptRecord = QPoint(x + 3, y + 3);
    m_szRecord = QSize(width() - 6, height() - 6);
}

// Resizes the dialog itself by the pointer's travel since the last position; the QRect setters
// move one side and leave the opposite one in place. The area is then taken as the geometry less 3
// pixels on each side.
void QVariableSizeWgt::setFrameGeomtry(QMouseEvent* e)
{
    const int dx = e->pos().x() - m_ptLastPos.x();
    const int dy = e->pos().y() - m_ptLastPos.y();
    QRect g = geometry();
    switch (m_cursorState) {
    case CursorLeft: g.setLeft(g.left() + dx); break;
    case CursorTopLeft: g.setLeft(g.left() + dx); g.setTop(g.top() + dy); break;
    case CursorTop: g.setTop(g.top() + dy); break;
    case CursorTopRight: g.setRight(g.right() + dx); g.setTop(g.top() + dy); break;
    case CursorRight: g.setRight(g.right() + dx); break;
    case CursorBottomRight: g.setRight(g.right() + dx); g.setBottom(g.bottom() + dy); break;
    case CursorBottom: g.setBottom(g.bottom() + dy); break;
    case CursorBottomLeft: g.setLeft(g.left() + dx); g.setBottom(g.bottom() + dy); break;
    default: break;
    }
    setGeometry(g);
    m_ptRecord = g.topLeft() + QPoint(3, 3);
    m_szRecord = QSize(g.width() - 6, g.height() - 6);
    m_ptLastPos = e->pos();
    update();
}

// Offset of the last stored pointer position from the side or corner being dragged; the event is
// not read. With the left edge at 100 and the pointer at 103, the result is (3, 0).
QPoint QVariableSizeWgt::getMouseInRectPoint(QMouseEvent* e)
{
    const int x = m_ptRecord.x(), y = m_ptRecord.y();
    const int r = x + m_szRecord.width() - 1, b = y + m_szRecord.height() - 1;
    const QPoint p = m_ptLastPos;
    switch (m_cursorState) {
    case CursorLeft: return QPoint(p.x() - x, 0);
    case CursorTopLeft: return p - QPoint(x, y);
    case CursorTop: return QPoint(0, p.y() - y);
    case CursorTopRight: return p - QPoint(r, y);
    case CursorRight: return QPoint(p.x() - r, 0);
    case CursorBottomRight: return p - QPoint(r, b);
    case CursorBottom: return QPoint(0, p.y() - b);
    case CursorBottomLeft: return p - QPoint(x, b);
    default: return QPoint(0, 0);
    }
}

void QVariableSizeWgt::paintEvent(QPaintEvent* e)
{
    const QSize m = monitorSize();
    const int x = m_ptRecord.x(), y = m_ptRecord.y(), w = m_szRecord.width(), h = m_szRecord.height();
    // Pulls the opening in by a pixel where the area touches the monitor's edge, so a line of the
    // frame stays visible: a full 1920-pixel width is drawn from 1 to 1918.
    const int left = x > 0 ? x : 1;
    const int top = y > 0 ? y : 1;
    const int right = x + w < m.width() ? x + w - 1 : m.width() - 2;
    const int bottom = y + h < m.height() ? y + h - 1 : m.height() - 2;

    QPainter p(this);
    p.fillRect(QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3)), m_frameColor);
    // The frame is painted as a solid block, then its inside is erased to full transparency.
    // SourceOver must be restored, or the drawing that follows would erase as well.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const int W = right - left + 1, Hh = bottom - top + 1;
    if (m_pArrowImage) {
        const int iw = m_pArrowImage->width(), ih = m_pArrowImage->height();
        // Half the image's pixel size, centred in the opening: an 80-pixel-wide image in a
        // 400-pixel opening is 40 wide and starts 180 from its left.
        const QRect target(left + (W - iw / 2) / 2, top + Hh / 2 - ih / 4, iw / 2, ih / 2);
        p.fillRect(target, QColor(0, 0, 0, 1));
        QBaseImageDraw::drawImage(p, target, QRect(0, 0, iw / 2, ih / 2), *m_pArrowImage);
    } else {
        p.fillRect(QRect(QPoint(left + W / 2 - 20, top + Hh / 2 - 20), QPoint(left + W / 2 + 19, top + Hh / 2 + 19)),
                   QColor(0, 0, 0, 100));
    }
    draw8ControlPoint(p);
}

void QVariableSizeWgt::draw8ControlPoint(QPainter& painter)
{
    const int x = m_ptRecord.x(), y = m_ptRecord.y();
    const int r = x + m_szRecord.width() - 1, b = y + m_szRecord.height() - 1;
    auto handle = [&](int px, int py) {
        // Each handle covers 6 by 6 pixels, from 2 before the point to 3 after it.
        painter.fillRect(QRect(QPoint(px - 2, py - 2), QPoint(px + 3, py + 3)), m_frameColor);
    };
    if (!m_bKeepScale) {
        handle(x, y);
        handle(r, y);
        handle(x, b);
        handle(r, b);
    }
    handle((x + r) / 2, y);
    handle((x + r) / 2, b);
    handle(x, (y + b) / 2);
    handle(r, (y + b) / 2);
}

#include "moc_QVariableSizeWgt.cpp"
