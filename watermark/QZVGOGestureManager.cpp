/*
 * Turns the mouse, key and paint events of an editing view into changes of item settings. A press
 * picks an item from the drawn and the selectable lists and keeps two copies, one frozen at the
 * press and one current; each move works out a new setting from the frozen copy, snaps it to
 * nearby lines and stores it. Results go to the drawn items by owner and out through
 * emitUpdateGestureData. A press must come before a drag and a release must end it, and the
 * snapping lines are collected once per press. Painting reads the same drawn items and the current
 * one.
 */
#include "QZVGOGestureManager.h"

#include "QProjectConfig.h"
#include "QZVGOArithmeticClass.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <limits>

using Arith = QZVGOArithmeticClass;

namespace {

// Guards the divisions that turn pixels into fractions, for view sizes and for the resolution
// alike.
bool managerSizeUsable(const QSize& size)
{
    return size.width() > 0 && size.height() > 0;
}

// After a flip the handle being dragged is the opposite one of the new rectangle.
QZVGOMoveState oppositeHandle(QZVGOMoveState s)
{
    // Pulling the right side past the left one leaves the mouse holding the left side of the new
    // rectangle. States that are not sides or corners stay as they are.
    switch (s) {
    case MoveLeftTop: return MoveRightBottom;
    case MoveRightBottom: return MoveLeftTop;
    case MoveLeftBottom: return MoveRightTop;
    case MoveRightTop: return MoveLeftBottom;
    case MoveLeft: return MoveRight;
    case MoveRight: return MoveLeft;
    case MoveTop: return MoveBottom;
    case MoveBottom: return MoveTop;
    default: return s;
    }
}

QPointF rotatedAbout(QPointF p, QPointF c, double degrees)
{
    QPointF out;
    Arith::RotateFromAngleF(out, p, c, degrees);
    return out;
}

// Pixel length of a snapping offset. Offsets are truncated to 1e-7 of the view,
// which can leave a distance of exactly 10 px a hair short of 10; that loss is
// given back so that the threshold falls where the pixels say.
double snapPixels(double extent, double offset)
{
    // In a 1000 pixel view a stored offset of 0.0099999 is 9.9999 pixels; adding 0.0002 gives
    // 10.0001, which no longer counts as below 10.
    return std::fabs(extent * offset) + extent * 0.0000002;
}

bool isCornerState(QZVGOMoveState s)
{
    return s == MoveLeftTop || s == MoveLeftBottom || s == MoveRightTop || s == MoveRightBottom;
}

} // namespace

QZVGOGestureManager::QZVGOGestureManager(QObject* parent) : QObject(parent)
{
    // Qt has to know the type by name before a queued signal can carry a setting.
    qRegisterMetaType<QZVGOGestureSetting>("QZVGOGestureSetting");
}

QZVGOGestureManager::~QZVGOGestureManager() = default;

// ---- item lists ------------------------------------------------------------

void QZVGOGestureManager::setGestureDatas(const QList<QZVGOGestureData>& datas)
{
    // Each item carries its own rotate handle type, which its hit test and drawing read. A change
    // of type therefore reaches items when a list is set after it.
    m_gestureDatas = datas;
    for (QZVGOGestureData& d : m_gestureDatas)
        d.setRotatePtType(m_rotatePtType);
}

void QZVGOGestureManager::setPaintDatas(const QList<QZVGOGestureData>& datas)
{
    m_paintDatas = datas;
    for (QZVGOGestureData& d : m_paintDatas)
        d.setRotatePtType(m_rotatePtType);
    emit emitUpdatePaint();
}

void QZVGOGestureManager::setAllGestureDatas(const QList<QZVGOGestureData>& datas)
{
    // These items serve only as snapping targets, so they need no rotate handle type.
    m_allGestureDatas = datas;
}

void QZVGOGestureManager::setGestureSettingToPaints(QZVGOGestureSetting setting)
{
    giveSettingToPaints(setting);
    emit emitUpdatePaint();
}

void QZVGOGestureManager::giveSettingToPaints(const QZVGOGestureSetting& setting)
{
    // Items are matched by owner alone; a setting without owner is no item.
    if (!setting.pOwner)
        return;
    // Just the setting is replaced, so an item keeps its highlight and handle type. The loop does
    // not stop at the first match, and every drawn entry with this owner stays in step.
    for (QZVGOGestureData& d : m_paintDatas) {
        if (d.gestureSetting().pOwner == setting.pOwner)
            d.setGestureSetting(setting);
    }
}

// ---- settings ----------------------------------------------------------------

void QZVGOGestureManager::setDrawColor(ZVGODrawColor color)
{
    m_drawColor = color;
    emit emitUpdatePaint();
}

void QZVGOGestureManager::setLineColor(const QColor& color)
{
    m_drawColor.lineColor = color;
    emit emitUpdatePaint();
}

void QZVGOGestureManager::setPointColor(const QColor& point, const QColor& border)
{
    m_drawColor.pointColor = point;
    m_drawColor.pointBorderColor = border;
    emit emitUpdatePaint();
}

void QZVGOGestureManager::setSelectDrawColor(ZVGODrawColor color)
{
    m_selectDrawColor = color;
    emit emitUpdatePaint();
}

void QZVGOGestureManager::setSelectDrawAble(bool on) { m_bSelectDrawAble = on; }

void QZVGOGestureManager::setNearLineColor(const QColor& line, const QColor& centreLine)
{
    // No repaint is requested here; the colours show at the next paint.
    m_nearLineColor = line;
    m_centerNearLineColor = centreLine;
}

void QZVGOGestureManager::setMagnetEable(bool on) { m_bMagnetEable = on; }
void QZVGOGestureManager::setMagnetOtherGestureDatas(bool on) { m_bMagnetOtherGestureDatas = on; }
void QZVGOGestureManager::setRotatePtType(QZVGOGestureData::RotatePtType type) { m_rotatePtType = type; }
void QZVGOGestureManager::setDrawCenterPointEnable(bool on) { m_bDrawCenterPointEnable = on; }
void QZVGOGestureManager::setDrawCenterPointSelect(bool) {}
// The resolution defines the arrow key step, the smallest size of an item and the pixels in which
// other items' snapping points are computed.
void QZVGOGestureManager::setResolution(const QSize& resolution) { m_resolution = resolution; }

void QZVGOGestureManager::setBProhibitOperation(bool on)
{
    m_bProhibitOperation = on;
    emit emitUpdatePaint();
}

// ---- widget helpers ------------------------------------------------------------

void QZVGOGestureManager::repaintSender()
{
    // sender() is set only while a slot runs because of a signal. On a plain function call it is
    // null and nothing is repainted.
    if (QWidget* w = qobject_cast<QWidget*>(sender()))
        w->update();
}

void QZVGOGestureManager::setSenderCursor(const QCursor& cursor)
{
    if (QWidget* w = qobject_cast<QWidget*>(sender()))
        w->setCursor(cursor);
}

QCursor QZVGOGestureManager::getCursorFromMouseMoveState(QZVGOMoveState state, int angle)
{
    const int m = angle % 360;
    // Resize cursors look the same after half a turn, so the angle is brought into 0 to 179. For
    // -30 this is 330 % 180 = 150.
    const int c = (angle > 0 ? m : m + 360) % 180;
    int band = 0;
    // Four bands of about 45 degrees, centred on 0, 45, 90 and 135. The band around 0 also takes
    // the angles above 157, because 179 is next to 0.
    if (c < 23 || c > 157)
        band = 0;
    else if (c <= 67)
        band = 1;
    else if (c <= 112)
        band = 2;
    else
        band = 3;
    // Each table lists the cursor of a handle as the item turns clockwise. The top-left corner of
    // an item turned by 45 degrees points straight up, so band 1 gives the vertical cursor.
    static const Qt::CursorShape diagF[] = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
    static const Qt::CursorShape diagB[] = { Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor };
    static const Qt::CursorShape horiz[] = { Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor };
    static const Qt::CursorShape vert[] = { Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeFDiagCursor };
    switch (state) {
    case MoveLeftTop:
    case MoveRightBottom:
        return QCursor(diagF[band]);
    case MoveLeftBottom:
    case MoveRightTop:
        return QCursor(diagB[band]);
    case MoveLeft:
    case MoveRight:
        return QCursor(horiz[band]);
    case MoveTop:
    case MoveBottom:
        return QCursor(vert[band]);
    case MoveBody:
        return QCursor(Qt::SizeAllCursor);
    case MoveRotate: {
        const QPixmap pm(QZVProjectPath::getResourcePath() + "/image/library/rotate.png");
        // Without the picture the arrow is used. Otherwise the hot spot is the middle of the
        // picture.
        if (pm.isNull())
            return QCursor(Qt::ArrowCursor);
        return QCursor(pm, pm.width() / 2, pm.height() / 2);
    }
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// ---- mouse -----------------------------------------------------------------------

void QZVGOGestureManager::GestureMousePressPoint(QPoint pressPoint, QSize size)
{
    // A second button pressed during a drag is ignored, so the frozen press data stays valid until
    // the release.
    if (m_bPressed)
        return;
    m_bPressed = true;
    m_bOperated = false;
    emit emitGestureOperateStart();
    m_pressPoint = pressPoint;
    // The lists are read after this signal, so a directly connected slot can still refresh them
    // for this press.
    emit emitMousePressGetGestureDatas();

    int pIdx = -1, gIdx = -1;
    QZVGOMoveState pc = MoveNone, gc = MoveNone;
    // Both loops stop at the first hit, so earlier entries win and pc and gc keep the state of
    // that hit.
    for (int i = 0; i < m_paintDatas.size() && pIdx < 0; ++i) {
        pc = m_paintDatas.at(i).getMoveStateFromMouseMovePoint(pressPoint, size, false);
        if (pc != MoveNone)
            pIdx = i;
    }
    for (int i = 0; i < m_gestureDatas.size() && gIdx < 0; ++i) {
        gc = m_gestureDatas.at(i).getMoveStateFromMouseMovePoint(pressPoint, size, false);
        if (gc != MoveNone)
            gIdx = i;
    }

    QZVGOGestureData chosen;
    QZVGOMoveState state = MoveNone;
    if (pIdx >= 0 && m_paintDatas.size() == 1
        && m_paintDatas.at(pIdx).getMoveStateFromMouseMovePoint(pressPoint, size, true) != MoveNone) {
        // The selected item keeps priority for its handles and its centre square.
        chosen = m_paintDatas.at(pIdx);
        state = pc;
    } else if (pIdx >= 0 && gIdx < 0) {
        chosen = m_paintDatas.at(pIdx);
        state = pc;
    } else if (pIdx >= 0 && gIdx >= 0) {
        void* owner = m_paintDatas.at(pIdx).gestureSetting().pOwner;
        bool listed = false;
        // Both lists were hit. If the drawn item is also among the selectable ones, the order of
        // that list decides, which lets a press on its body pick an item ahead of it. A drawn item
        // that is not listed keeps the press.
        for (const QZVGOGestureData& d : m_gestureDatas)
            listed = listed || d.gestureSetting().pOwner == owner;
        if (listed) {
            chosen = m_gestureDatas.at(gIdx);
            state = gc;
        } else {
            chosen = m_paintDatas.at(pIdx);
            state = pc;
        }
    } else if (gIdx >= 0) {
        chosen = m_gestureDatas.at(gIdx);
        state = gc;
    }

    // A press on empty space drops the selection and reports a setting without owner. m_bPressed
    // stays set until the release, so the following moves do not act as hovering.
    if (state == MoveNone) {
        m_currentData.reset();
        m_pressData.reset();
        m_moveState = MoveNone;
        m_paintDatas.clear();
        repaintSender();
        emit emitCurrentGestureDataChange(QZVGOGestureSetting());
        return;
    }

    QZVGOGestureSetting s = chosen.gestureSetting();
    s.bSelected = true;
    chosen.setGestureSetting(s);
    // The state stored in the item highlights the grabbed handle and later tells the guide line
    // drawing that a rotation is under way.
    chosen.setMoveState(state);
    m_paintDatas.clear();
    m_paintDatas.append(chosen);
    emit emitCurrentGestureDataChange(s);
    m_currentData = chosen;
    // This copy stays untouched during the drag. Each move starts from it, so neither rounding nor
    // snapping builds up.
    m_pressData = chosen;
    // Must follow the assignment of m_currentData, whose owner is left out of the snapping
    // targets.
    saveAllNearPos(size);
    // A fixed item can be selected and shows the cursor of the handle, but with MoveNone no drag
    // acts on it.
    m_moveState = s.bFixed ? MoveNone : state;
    setSenderCursor(getCursorFromMouseMoveState(state, s.angle));
    repaintSender();
}

void QZVGOGestureManager::GestureMouseMovePoint(QMouseEvent* event, QSize size)
{
    if (!event)
        return;
    const QPoint mouse(qRound(event->localPos().x()), qRound(event->localPos().y()));

    if (!m_bPressed) {
        // Hover: only the drawn items react.
        QZVGOMoveState hit = MoveNone;
        int angle = 0;
        // All highlights are cleared first, because the second loop stops at the first hit and
        // would leave an old highlight on a later item.
        for (QZVGOGestureData& d : m_paintDatas)
            d.setMoveState(MoveNone);
        for (QZVGOGestureData& d : m_paintDatas) {
            hit = d.getMoveStateFromMouseMovePoint(mouse, size, false);
            if (hit != MoveNone) {
                d.setMoveState(hit);
                angle = d.gestureSetting().angle;
                break;
            }
        }
        setSenderCursor(getCursorFromMouseMoveState(hit, angle));
        repaintSender();
        return;
    }

    // Leaving before m_bOperated is set means that a drag on a fixed item reports no end of
    // operation at the release.
    if (!m_currentData.isNull() && m_currentData.gestureSetting().bFixed)
        return;
    // Normalising divides by the view size: an empty view changes nothing.
    if (!managerSizeUsable(size))
        return;
    m_bOperated = true;

    const double W = size.width(), H = size.height();
    if (m_moveState == MoveRotate) {
        if (!m_pressData.gestureSetting().bRotatable)
            return;
        // A fresh copy of the press data gets the whole sweep from the press point each time, so
        // cutting the angle to whole degrees loses less than one degree in total.
        QZVGOGestureData turned = m_pressData;
        turned.RotateGestureSettingAngle(m_pressPoint, mouse, size);
        const QZVGOGestureSetting s = turned.gestureSetting();
        giveSettingToPaints(s);
        emit emitUpdatePaint();
        emit emitUpdateGestureData(s);
        m_currentData.setGestureSetting(s);
        repaintSender();
        return;
    }
    if (m_moveState == MoveBody) {
        QZVGOGestureSetting s = m_currentData.gestureSetting();
        const QZVGOGestureSetting ps = m_pressData.gestureSetting();
        // Measured from the press, not from the last move. With x at 0.2 and the mouse 50 pixels
        // further in a 1000 pixel view this gives 0.25. A snapped item comes free again once the
        // mouse is far enough from the line.
        s.x = ps.x + (mouse.x() - m_pressPoint.x()) / W;
        s.y = ps.y + (mouse.y() - m_pressPoint.y()) / H;
        // Snapping changes s before it is stored, so the drawn items, the current item and the
        // signal all get the same values.
        gestureNearOperate(&s, event, size, MoveBody, false);
        giveSettingToPaints(s);
        emit emitUpdatePaint();
        m_currentData.setGestureSetting(s);
        emit emitUpdateGestureData(s);
        repaintSender();
        return;
    }
    // Relies on the order of the enum: the eight resize handles lie between these two values, and
    // body and rotation were handled above.
    if (m_moveState >= MoveLeftTop && m_moveState <= MoveBottom)
        dragResize(mouse, event, size);
}

void QZVGOGestureManager::dragResize(QPoint mouse, QMouseEvent* event, QSize size)
{
    // Resizes in the item's unrotated frame: the mouse movement is turned back by the item's
    // angle, the dragged sides are moved, a crossing of sides is turned into flags, and the result
    // is written back through setGestureRectF and then snapped.
    const double W = size.width(), H = size.height();
    const QZVGOGestureSetting ps = m_pressData.gestureSetting();
    const QPointF c = m_pressData.getCenterPointF(size);
    const double X = ps.x * W, Y = ps.y * H, Wp = ps.width * W, Hp = ps.height * H;
    const int a = ps.angle;

    const double unrotate = 360 - a % 360;
    const QPointF mu = rotatedAbout(QPointF(mouse), c, unrotate);
    const QPointF pu = rotatedAbout(QPointF(m_pressPoint), c, unrotate);
    // Both points are turned about the same centre, so the centre cancels out and only the
    // direction of the movement changes.
    const double dx = mu.x() - pu.x(), dy = mu.y() - pu.y();

    const double w = Arith::TwoPtDistance(QPointF(X, Y), QPointF(X + Wp, Y));
    const double h = Arith::TwoPtDistance(QPointF(X, Y), QPointF(X, Y + Hp));
    const double eps = 0.000001;

    double l = X, t = Y, r = X + Wp, b = Y + Hp;
    const QZVGOMoveState st = m_moveState;
    if (isCornerState(st)) {
        // Signs of the corner's movement: -1 where the dragged side is left or top.
        const double sx = (st == MoveLeftTop || st == MoveLeftBottom) ? -1 : 1;
        const double sy = (st == MoveLeftTop || st == MoveRightTop) ? -1 : 1;
        double nw = w + sx * dx, nh = h + sy * dy;
        // An item with an empty side has no ratio to keep and no length to divide by, so its sides
        // follow the mouse freely.
        if (w > 0 && h > 0) {
            // One factor for both sides: the larger one, the width's on a tie.
            const double m = (w + sx * dx) * h + eps > w * (h + sy * dy) ? (w + sx * dx) / w : (h + sy * dy) / h;
            nw = m * w;
            nh = m * h;
        }
        // The side opposite the dragged one stays in place. A negative length puts left beyond
        // right, which the flip test below detects.
        if (sx < 0) l = r - nw; else r = l + nw;
        if (sy < 0) t = b - nh; else b = t + nh;
    } else if (st == MoveLeft) {
        l = X + dx;
    } else if (st == MoveRight) {
        r = X + Wp + dx;
    } else if (st == MoveTop) {
        t = Y + dy;
    } else if (st == MoveBottom) {
        b = Y + Hp + dy;
    }

    const bool flipX = l > r, flipY = t > b;
    const bool flipped = flipX || flipY;
    QZVGOGestureSetting s = m_currentData.gestureSetting();
    // The flags start from their values at the press on each move. Dragging back across the
    // opposite side therefore restores them, instead of toggling them again and again.
    s.bTurned = ps.bTurned;
    s.bMirrored = ps.bMirrored;
    if (flipped) {
        // One factor drives both lengths, so a corner drag past the opposite corner flips both
        // axes at once. A flip from top to bottom equals a half turn plus a left-right mirror,
        // hence the two flags in the last branch.
        if (isCornerState(st)) {
            s.bTurned = !ps.bTurned;
        } else if (st == MoveLeft || st == MoveRight) {
            s.bMirrored = !ps.bMirrored;
        } else {
            s.bTurned = !ps.bTurned;
            s.bMirrored = !ps.bMirrored;
        }
    }

    const QPointF oldMid(X + Wp / 2.0, Y + Hp / 2.0);
    const QPointF newMid((l + r) / 2.0, (t + b) / 2.0);
    // The shift of the middle is added to the pivot c, which is cut to whole pixels, so old and
    // new centre are off by the same fraction.
    const QPointF newCentre = c + (newMid - oldMid);
    // Sorting the sides makes the rectangle regular again after a flip; the flip itself lives on
    // in the flags alone.
    const double nl = std::min(l, r), nr = std::max(l, r), nt = std::min(t, b), nb = std::max(t, b);
    QPointF corners[4] = { QPointF(nl, nt), QPointF(nr, nt), QPointF(nr, nb), QPointF(nl, nb) };
    if (!setGestureRectF(corners, s, c, newCentre, size, a))
        return;
    // The flip is passed on because after it the mouse holds the opposite handle of the new
    // rectangle, and that handle must snap.
    gestureNearPointOperate(&s, event, size, st, flipped);

    giveSettingToPaints(s);
    emit emitUpdatePaint();
    // Text scales with its box: a scale of 100 becomes 150 when the width goes from 0.2 to 0.3.
    // The size at the press is the base, so an empty side there must be excluded.
    if (ps.bTextType && ps.width > 0 && ps.height > 0) {
        s.contentScale = QPointF(ps.contentScale.x() * s.width / ps.width,
                                 ps.contentScale.y() * s.height / ps.height);
        giveSettingToPaints(s);
    }
    m_currentData.setGestureSetting(s);
    emit emitUpdateGestureData(s);
    repaintSender();
}

void QZVGOGestureManager::GestureMouseRelease(QSize)
{
    // The current item is kept after the release, so the arrow keys can go on moving it.
    m_bPressed = false;
    m_moveState = MoveNone;
    // The end is reported only if a move was handled since the press; a plain click gives a start
    // without an end.
    if (m_bOperated) {
        m_bOperated = false;
        emit emitGestureOperateEnd();
    }
    for (QZVGOGestureData& d : m_paintDatas)
        d.setMoveState(MoveNone);
    repaintSender();
}

void QZVGOGestureManager::GestureEnterEvent(QEvent*)
{
    // Clears highlights left from the last time the mouse was over the view.
    for (QZVGOGestureData& d : m_paintDatas)
        d.setMoveState(MoveNone);
    repaintSender();
}

// ---- keys --------------------------------------------------------------------------

void QZVGOGestureManager::GestureKeyPressEvent(QKeyEvent* event)
{
    if (!event)
        return;
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // One pixel of the resolution; an empty resolution has no pixel to step by.
        if (managerSizeUsable(m_resolution)) {
            QZVGOGestureSetting s = m_currentData.gestureSetting();
            // With a resolution of 1920 x 1080 one key press moves the item by 1/1920 or 1/1080 of
            // the view. Key steps are not snapped, otherwise an item could not leave a line in
            // single pixels.
            const double stepX = 1.0 / m_resolution.width(), stepY = 1.0 / m_resolution.height();
            if (key == Qt::Key_Left)
                s.x -= stepX;
            else if (key == Qt::Key_Right)
                s.x += stepX;
            else if (key == Qt::Key_Up)
                s.y -= stepY;
            else
                s.y += stepY;
            giveSettingToPaints(s);
            emit emitUpdatePaint();
            m_currentData.setGestureSetting(s);
            emit emitUpdateGestureData(s);
        }
    }
    // Holding Ctrl alone switches snapping off until a key release without Ctrl or a loss of
    // focus.
    if (event->modifiers() == Qt::ControlModifier)
        m_bMagnetSuspended = true;
    repaintSender();
}

void QZVGOGestureManager::GestureKeyReleaseEvent(QKeyEvent* event)
{
    if (event && !(event->modifiers() & Qt::ControlModifier))
        m_bMagnetSuspended = false;
}

void QZVGOGestureManager::GestureFocusOutEvent(QFocusEvent*)
{
    // The release of Ctrl goes to whichever widget has the focus then, so without this snapping
    // could stay off.
    m_bMagnetSuspended = false;
}

// ---- magnet ---------------------------------------------------------------------

void QZVGOGestureManager::saveAllNearPos(QSize size)
{
    if (!m_bMagnetEable)
        return;
    // Sent before the loop reads m_allGestureDatas, so a directly connected slot can supply the
    // items first.
    if (m_bMagnetOtherGestureDatas)
        emit emitPressSaveAllGestureDatas();
    m_nearXList.clear();
    m_nearYList.clear();
    m_nearPoints.clear();
    const double W = size.width(), H = size.height();
    void* current = m_currentData.gestureSetting().pOwner;
    for (const QZVGOGestureData& d : m_allGestureDatas) {
        QZVGOGestureSetting s = d.gestureSetting();
        // The dragged item must not attract itself, or it would stick to the place where the drag
        // began.
        if (current && s.pOwner == current)
            continue;
        // The points are turned in resolution pixels but come back as fractions. The axis lists
        // keep them so, while m_nearPoints holds view pixels for the snapping of rotated items.
        for (const QPointF& p : d.getNearPointList(&s, m_resolution, MoveBody)) {
            m_nearXList.append(p.x());
            m_nearYList.append(p.y());
            m_nearPoints.append(QPointF(p.x() * W, p.y() * H));
        }
    }
    // The view's borders and centre lines always attract.
    m_nearXList << 0.0 << 0.5 << 1.0;
    m_nearYList << 0.0 << 0.5 << 1.0;
    // Three points are enough here, since findIntersectClosestNearPoint draws a horizontal and a
    // vertical line through each: together they give all borders and both centre lines.
    m_nearPoints << QPointF(0, 0) << QPointF(W / 2.0, H / 2.0) << QPointF(W, H);
}

bool QZVGOGestureManager::magnetReady(QMouseEvent* event)
{
    // Ctrl is also checked on the mouse event, which covers the case where the key press went to
    // another widget. The suspension then lasts beyond this event.
    if (event && event->modifiers() == Qt::ControlModifier)
        m_bMagnetSuspended = true;
    return !m_currentData.isNull() && m_bMagnetEable && !m_bMagnetSuspended;
}

double QZVGOGestureManager::findGestureNearOffest(QList<double>& lines, QList<double>& values)
{
    // Returns the smallest offset as value minus line, so subtracting it puts the value on the
    // line: 0.507 near 0.5 gives about 0.007. Empty lists also give 0, which callers take as
    // nothing to move.
    if (lines.isEmpty() || values.isEmpty())
        return 0;
    bool have = false;
    qint64 best = 0;
    for (double s : lines) {
        for (double v : values) {
            // Whole units of 1e-7 absorb floating-point noise, so a value that already sits on its
            // line yields an exact 0. On equal distances the first pair found stays.
            const qint64 e = qint64(v * 10000000.0) - qint64(s * 10000000.0);
            if (!have || std::llabs(e) < std::llabs(best)) {
                best = e;
                have = true;
            }
        }
    }
    return best / 10000000.0;
}

void QZVGOGestureManager::gestureNearOperate(QZVGOGestureSetting* setting, QMouseEvent* event, QSize size,
                                             QZVGOMoveState state, bool bFlipped)
{
    if (!setting || !magnetReady(event) || !managerSizeUsable(size))
        return;
    if (bFlipped)
        state = oppositeHandle(state);
    // The points come from the setting passed in, which already holds the new position;
    // m_currentData still has the one before this move.
    QList<QPointF> pts = m_currentData.getNearPointList(setting, size, state);
    QList<double> xs = QZVGOGestureData::getNearPointAxis(pts, true);
    QList<double> ys = QZVGOGestureData::getNearPointAxis(pts, false);
    const double dx = findGestureNearOffest(m_nearXList, xs);
    const double dy = findGestureNearOffest(m_nearYList, ys);
    const double W = size.width(), H = size.height();

    if (isCornerState(state)) {
        // A corner snaps on one axis only, the one with the smaller offset, because the ratio
        // fixes the other side. The extent matches that axis, and equal offsets use y.
        const bool fromX = std::fabs(dx) < std::fabs(dy);
        const double u = fromX ? dx : dy;
        const double extent = std::fabs(dy) > std::fabs(dx) ? W : H;
        const double w = setting->width, h = setting->height;
        // Nothing happens if the corner already sits on a line, if the line is 10 pixels or more
        // away, or if an empty side leaves no ratio to keep.
        if (u == 0 || !(snapPixels(extent, u) < 10) || w <= 0 || h <= 0)
            return;
        double nw = w, nh = h;
        switch (state) {
        case MoveLeftTop:
            if (fromX) {
                nw = w + u; nh = h * (w + u) / w;
                // The left side moves onto the line and the width makes up for it, so the
                // bottom-right corner stays. The other corners work alike, each holding its
                // opposite corner.
                setting->x -= u; setting->y -= nh - h;
            } else {
                nh = h + u; nw = w * (h + u) / h;
                setting->x -= nw - w; setting->y -= u;
            }
            break;
        case MoveLeftBottom:
            if (fromX) {
                setting->x -= u; nw = w + u; nh = h * (w + u) / w;
            } else {
                nh = h - u; nw = w * (h - u) / h;
                setting->x -= nw - w;
            }
            break;
        case MoveRightTop:
            if (fromX) {
                nw = w - u; nh = h * (w - u) / w;
                setting->y -= nh - h;
            } else {
                setting->y -= u; nh = h + u; nw = w * (h + u) / h;
            }
            break;
        default: // MoveRightBottom
            if (fromX) {
                // With width 0.4, height 0.2 and the right side 0.01 beyond the line, the width
                // becomes 0.39 and the height 0.2 * 0.39 / 0.4 = 0.195.
                nw = w - u; nh = h * (w - u) / w;
            } else {
                nh = h - u; nw = w * (h - u) / h;
            }
            break;
        }
        setting->width = nw;
        setting->height = nh;
        return;
    }

    // For the body both axes snap independently, so an item can catch a vertical and a horizontal
    // line at once. Cutting to an integer and comparing with 9 again means less than 10 pixels.
    if (dx != 0 && int(snapPixels(W, dx)) <= 9) {
        if (state == MoveBody) {
            setting->x -= dx;
        } else if (state == MoveRight) {
            setting->width -= dx;
        } else if (state == MoveLeft) {
            // Moving x alone would shift the right side as well; the width takes up the
            // difference.
            setting->x -= dx;
            setting->width += dx;
        }
    }
    if (dy != 0 && int(snapPixels(H, dy)) <= 9) {
        if (state == MoveBody) {
            setting->y -= dy;
        } else if (state == MoveBottom) {
            setting->height -= dy;
        } else if (state == MoveTop) {
            setting->y -= dy;
            setting->height += dy;
        }
    }
}

void QZVGOGestureManager::gestureNearPointOperate(QZVGOGestureSetting* setting, QMouseEvent* event, QSize size,
                                                  QZVGOMoveState state, bool bFlipped)
{
    if (!setting)
        return;
    // Moving a body, or resizing an item that stands upright, needs shifts along the axes only. A
    // turned item has slanted sides and takes the longer way below.
    if (state == MoveBody || setting->angle % 360 == 0) {
        gestureNearOperate(setting, event, size, state, bFlipped);
        return;
    }
    if (!magnetReady(event) || !managerSizeUsable(size))
        return;
    if (bFlipped)
        state = oppositeHandle(state);

    // These values are positions in the list from getPointListForAngle and must follow its order.
    enum { TL = 0, T = 1, TR = 2, R = 3, BR = 4, B = 5, BL = 6, L = 7 };
    const QList<QPointF> pts = m_currentData.getPointListForAngle(setting, size, true);
    if (pts.size() < 9)
        return;
    int si = -1, oi = -1;
    switch (state) {
    case MoveLeftTop: si = TL; oi = BR; break;
    case MoveLeftBottom: si = BL; oi = TR; break;
    case MoveLeft: si = L; oi = R; break;
    case MoveRightTop: si = TR; oi = BL; break;
    case MoveRightBottom: si = BR; oi = TL; break;
    case MoveRight: si = R; oi = L; break;
    case MoveTop: si = T; oi = B; break;
    case MoveBottom: si = B; oi = T; break;
    default: return;
    }
    if (m_nearPoints.isEmpty())
        return;
    // The line through the dragged handle and its opposite one. Moving the handle along it keeps
    // the opposite handle in place and, for a corner, keeps the ratio.
    const QLineF drag(pts.at(si), pts.at(oi));
    QPointF nearPoint;
    QLineF nearLine;
    if (!findIntersectClosestNearPoint(m_nearPoints, drag, nearPoint, nearLine))
        return;
    QPointF P;
    // Only parallel lines count as a miss. An intersection beyond the ends of the two short
    // segments is accepted, so both act as endless lines.
    if (drag.intersects(nearLine, &P) == QLineF::NoIntersection)
        return;
    // The way from the snapping position to the handle; subtracting it from a point moves that
    // point onto the snapped side.
    const QPointF D = drag.p1() - P;

    QPointF c[4] = { pts.at(TL), pts.at(TR), pts.at(BR), pts.at(BL) };
    enum { cTL = 0, cTR = 1, cBR = 2, cBL = 3 };
    // A corner drag: the corner goes to P and its neighbours slide along their far sides.
    auto moveCorner = [&](int k, int n1, int n2, int o) {
        QPointF a, b;
        // Shifting the neighbour by the same amount gives a line parallel to the old side. Where
        // it meets the far side is the neighbour's new place, so the angles stay right and corner
        // o does not move. The corners are changed only after both intersections exist.
        if (QLineF(P, c[n1] - D).intersects(QLineF(c[n1], c[o]), &a) == QLineF::NoIntersection)
            return false;
        if (QLineF(P, c[n2] - D).intersects(QLineF(c[n2], c[o]), &b) == QLineF::NoIntersection)
            return false;
        c[k] = P;
        c[n1] = a;
        c[n2] = b;
        return true;
    };
    switch (state) {
    case MoveLeftTop:
        if (!moveCorner(cTL, cTR, cBL, cBR)) return;
        break;
    case MoveLeftBottom:
        if (!moveCorner(cBL, cTL, cBR, cTR)) return;
        break;
    case MoveRightTop:
        if (!moveCorner(cTR, cTL, cBR, cBL)) return;
        break;
    case MoveRightBottom:
        if (!moveCorner(cBR, cTR, cBL, cTL)) return;
        break;
    // The drag line joins the middles of two opposite sides, so D is at right angles to the moved
    // side. Shifting both of its corners by D leaves a rectangle.
    case MoveLeft: c[cTL] -= D; c[cBL] -= D; break;
    case MoveRight: c[cTR] -= D; c[cBR] -= D; break;
    case MoveTop: c[cTL] -= D; c[cTR] -= D; break;
    case MoveBottom: c[cBL] -= D; c[cBR] -= D; break;
    default: return;
    }
    refreshSettingRectF(c, *setting, size);
}

bool QZVGOGestureManager::findIntersectClosestNearPoint(QList<QPointF>& points, QLineF line, QPointF& nearPoint,
                                                        QLineF& nearLine)
{
    bool have = false;
    double best = 0;
    QPointF bestPoint;
    QLineF bestLine;
    const QPointF s = line.p1();
    for (const QPointF& p : points) {
        // The 10 pixels only give each line a direction; its length does not limit the search.
        const QLineF hl(p, p + QPointF(10, 0));
        const QLineF vl(p, p + QPointF(0, 10));
        QPointF ph, pv;
        const bool okh = line.intersects(hl, &ph) != QLineF::NoIntersection;
        const bool okv = line.intersects(vl, &pv) != QLineF::NoIntersection;
        if (!okh && !okv)
            continue;
        // A missing intersection counts as infinitely far, so the other direction wins. If the
        // distances are equal the horizontal line is taken.
        const double dh = okh ? Arith::TwoPtDistance(s, ph) : std::numeric_limits<double>::infinity();
        const double dv = okv ? Arith::TwoPtDistance(s, pv) : std::numeric_limits<double>::infinity();
        const bool horizontal = okh && dh <= dv;
        const double d = horizontal ? dh : dv;
        if (!have || d < best) {
            have = true;
            best = d;
            bestPoint = horizontal ? ph : pv;
            bestLine = horizontal ? hl : vl;
        }
    }
    // A distance of exactly 10 pixels still snaps. The out parameters are written only on success.
    if (!have || best > 10)
        return false;
    nearPoint = bestPoint;
    nearLine = bestLine;
    return true;
}

QList<int> QZVGOGestureManager::findGestureNearPosList(QList<double>& lines, QList<double>& values, int extent)
{
    QList<int> out;
    for (double s : lines) {
        // The small addition makes up for fractions just below a whole pixel: 0.29 * 100 comes out
        // slightly under 29 and would be cut to 28. Lines and values get the same treatment, so
        // equal positions meet on the same pixel.
        const int g = int((s + 0.000001) * extent);
        if (g < 0 || g > extent)
            continue;
        for (double v : values) {
            if (int((v + 0.000001) * extent) == g) {
                out.append(g);
                // One matching value is enough; going on would list the same line once per
                // matching point.
                break;
            }
        }
    }
    return out;
}

bool QZVGOGestureManager::findClosestNearPoint(QList<QPointF>& candidates, QList<QPointF>& points, QPointF& out)
{
    if (candidates.isEmpty() || points.isEmpty())
        return false;
    bool have = false;
    double best = 0;
    for (const QPointF& c : candidates) {
        for (const QPointF& p : points) {
            // Lining up on one axis is enough, so the smaller difference counts: (10, 50) and (12,
            // 400) are 2 apart. The candidate is returned, not the point it lines up with.
            const double d = std::min(std::fabs(c.x() - p.x()), std::fabs(c.y() - p.y()));
            if (!have || d < best) {
                have = true;
                best = d;
                out = c;
            }
        }
    }
    return true;
}

void QZVGOGestureManager::getMoveDistances(double& dx, double& dy, QPoint a, QPoint b, QPointF centre, int angle)
{
    // Gives the movement from b to a along the item's own sides, by turning both points back about
    // the same centre.
    const double unrotate = 360 - angle % 360;
    const QPointF au = rotatedAbout(QPointF(a), centre, unrotate);
    const QPointF bu = rotatedAbout(QPointF(b), centre, unrotate);
    dx = au.x() - bu.x();
    dy = au.y() - bu.y();
}

// ---- writing a rectangle back -----------------------------------------------------

namespace {

// Stores an unrotated rectangle given by three of its corners. An empty side
// becomes one resolution pixel; without a usable resolution nothing is written,
// so no division by zero reaches the item.
bool writeUnrotatedRect(QPointF tl, QPointF tr, QPointF bl, QZVGOGestureSetting& setting, QSize size,
                        QSize resolution)
{
    const double W = size.width(), H = size.height();
    const double wd = Arith::TwoPtDistance(tl, tr), ht = Arith::TwoPtDistance(tl, bl);
    const bool tinyBoth = wd <= 0.00001 && ht <= 0.00001;
    // Checked before anything is written, so the setting is either replaced completely or left
    // alone.
    const bool needOnePixel = tinyBoth || wd <= 0 || ht <= 0;
    if (needOnePixel && !managerSizeUsable(resolution))
        return false;
    double width, height;
    if (tinyBoth) {
        width = 1.0 / resolution.width();
        height = 1.0 / resolution.height();
    } else {
        // Only the empty side falls back to one pixel. For 50 x 0 pixels in a 1000 pixel wide view
        // and a 1920 x 1080 resolution the result is 0.05 by 1/1080.
        width = wd > 0 ? wd / W : 1.0 / resolution.width();
        height = ht > 0 ? ht / H : 1.0 / resolution.height();
    }
    setting.x = tl.x() / W;
    setting.y = tl.y() / H;
    setting.width = width;
    setting.height = height;
    return true;
}

} // namespace

bool QZVGOGestureManager::setGestureRectF(QPointF* corners, QZVGOGestureSetting& setting, QPointF oldCentre,
                                          QPointF newCentre, QSize size, int angle)
{
    if (!corners || !managerSizeUsable(size))
        return false;
    // An item turns about its own centre, so a moved centre changes the unrotated position too.
    // The corners go to the screen about the old centre and come back about the new one. Take a
    // 100 x 100 item at the origin, turned by 90 degrees and widened to 120: its centre lands at
    // (50, 60) and its stored corner at (-10, 10), which keeps the undragged side in place on
    // screen.
    QPointF screen[4];
    for (int i = 0; i < 4; ++i)
        screen[i] = rotatedAbout(corners[i], oldCentre, angle);
    const QPointF centre = rotatedAbout(newCentre, oldCentre, angle);
    const double unrotate = 360 - angle % 360;
    return writeUnrotatedRect(rotatedAbout(screen[0], centre, unrotate), rotatedAbout(screen[1], centre, unrotate),
                              rotatedAbout(screen[3], centre, unrotate), setting, size, m_resolution);
}

bool QZVGOGestureManager::refreshSettingRectF(QPointF* corners, QZVGOGestureSetting& setting, QSize size)
{
    if (!corners || !managerSizeUsable(size))
        return false;
    // The corners are already in screen position, so the middle of a diagonal is the new centre
    // and one turn back is enough.
    const QPointF centre = (corners[0] + corners[2]) / 2.0;
    const double unrotate = 360 - setting.angle % 360;
    return writeUnrotatedRect(rotatedAbout(corners[0], centre, unrotate), rotatedAbout(corners[1], centre, unrotate),
                              rotatedAbout(corners[3], centre, unrotate), setting, size, m_resolution);
}

// ---- painting ---------------------------------------------------------------------

void QZVGOGestureManager::GesturePaintEvent(QPainter* painter, QSize size)
{
    if (!painter || m_bProhibitOperation)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_paintDatas.isEmpty()) {
        auto colours = [this](const QZVGOGestureData& d) {
            return d.gestureSetting().bSelected && m_bSelectDrawAble ? m_selectDrawColor : m_drawColor;
        };
        // Source mode replaces pixels instead of blending them. The solid outline goes first and
        // the dashed line over it, so the outline colour shows in the gaps.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        for (const QZVGOGestureData& d : m_paintDatas) {
            const ZVGODrawColor col = colours(d);
            const QZVGOPaintData pd = d.getGesturePaintData(size);
            painter->setBrush(Qt::transparent);
            const QPen pens[] = {
                QPen(QBrush(col.outlineColor), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
                QPen(QBrush(col.lineColor), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin),
            };
            for (const QPen& pen : pens) {
                painter->setPen(pen);
                for (const QVector<QPointF>& seg : pd.lines) {
                    // Sides too short to draw arrive as empty vectors.
                    if (seg.size() == 2)
                        painter->drawLine(seg.at(0), seg.at(1));
                }
            }
        }
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Handles get a second loop over the items, so that no frame line of a later item runs
        // across them.
        for (const QZVGOGestureData& d : m_paintDatas) {
            const ZVGODrawColor col = colours(d);
            const QZVGOPaintData pd = d.getGesturePaintData(size);
            const bool selected = d.gestureSetting().bSelected;
            painter->setBrush(Qt::transparent);
            painter->setPen(QPen(Qt::white, 1));
            for (const QZVGOPaintPoint& p : pd.points) {
                // Highlighted handles are left to the filled pass. The centre point appears in
                // either pass only if it is enabled.
                if (p.bHighlight || (p.state == MoveBody && !m_bDrawCenterPointEnable))
                    continue;
                painter->setBrush(Qt::transparent);
                painter->setPen(QPen(col.pointColor, 2));
                painter->drawEllipse(QRectF(p.point - QPointF(4, 4), QSizeF(8, 8)));
                painter->setPen(QPen(col.pointBorderColor, 1));
                painter->drawEllipse(QRectF(p.point - QPointF(5, 5), QSizeF(10, 10)));
            }
            for (const QZVGOPaintPoint& p : pd.points) {
                // A selected item has all its handles filled, any other item just the one under
                // the mouse.
                if (!(p.bHighlight || selected) || (p.state == MoveBody && !m_bDrawCenterPointEnable))
                    continue;
                painter->setBrush(col.pointColor);
                painter->setPen(QPen(col.pointBorderColor, 1));
                painter->drawEllipse(QRectF(p.point - QPointF(5, 5), QSizeF(10, 10)));
            }
        }
    }
    painter->restore();
    // Called after restore(), so the guide lines do not inherit the render hint and pens set
    // above.
    drawNearLine(painter, size);
}

void QZVGOGestureManager::drawNearLine(QPainter* painter, QSize size)
{
    // Guide lines belong to a running drag with active snapping. A rotation does not snap, so it
    // shows none.
    if (!painter || !m_bPressed || !m_bOperated || m_currentData.isNull() || !m_bMagnetEable
        || m_bMagnetSuspended || m_currentData.getMoveState() == MoveRotate)
        return;
    const int W = size.width(), H = size.height();
    QZVGOGestureSetting s = m_currentData.gestureSetting();
    QList<QPointF> pts = m_currentData.getNearPointList(&s, size, m_moveState);
    QList<double> xs = QZVGOGestureData::getNearPointAxis(pts, true);
    QList<double> ys = QZVGOGestureData::getNearPointAxis(pts, false);
    painter->save();
    for (int g : findGestureNearPosList(m_nearXList, xs, W)) {
        // The line at the far border would fall just outside the view, so it is drawn one pixel
        // further in: 799 for a width of 800.
        const int at = g == W ? g - 1 : g;
        // The middle pixel comes from an integer division, which agrees with the truncated
        // position in the list: for a width of 1001 both give 500.
        painter->setPen(QPen(g == W / 2 ? m_centerNearLineColor : m_nearLineColor, 1));
        painter->drawLine(QPointF(at, 0), QPointF(at, H));
    }
    for (int g : findGestureNearPosList(m_nearYList, ys, H)) {
        const int at = g == H ? g - 1 : g;
        painter->setPen(QPen(g == H / 2 ? m_centerNearLineColor : m_nearLineColor, 1));
        painter->drawLine(QPointF(0, at), QPointF(W, at));
    }
    painter->restore();
}

#include "moc_QZVGOGestureManager.cpp"
