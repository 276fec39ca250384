/*
 * Turns one item's stored setting, kept as fractions of the view, into pixel geometry for hit
 * testing, snapping and drawing. Each method scales the unrotated rectangle by the view size it is
 * given and then turns points about the rectangle's centre; the hit test goes the other way and
 * turns the mouse point back instead. The handle size, rotate handle type and move state held by
 * the item decide which handles can be grabbed, where they sit and which one is highlighted.
 * Methods that return fractions by dividing check the view size first.
 */
#include "QZVGOGestureData.h"

#include "QZVGOArithmeticClass.h"

#include <cmath>

using Arith = QZVGOArithmeticClass;

namespace {

// Both sides must be positive, because the callers divide pixel positions by them.
bool gestureSizeUsable(const QSize& size)
{
    return size.width() > 0 && size.height() > 0;
}

// Takes a view point into an item's unrotated frame. The remainder truncates,
// so -30 becomes 390.
QPointF toUnrotatedFrame(QPointF p, QPointF centre, int angle)
{
    QPointF out;
    // The angle passed is equal to minus the item's angle up to whole turns. An angle of 0 gives
    // 360, which the rotation treats as a whole turn and returns p unchanged.
    Arith::RotateFromAngleF(out, p, centre, 360 - angle % 360);
    return out;
}

// The hit square of a handle point: corners in the order the point test expects.
void handleSquare(QPointF* quad, QPointF p, int handleSize)
{
    // With a handle size of 10 the square runs from 5 pixels before the point to 5 pixels after it
    // on both axes.
    const int h = handleSize / 2;
    const double l = p.x() - h, t = p.y() - h;
    quad[0] = QPointF(l, t);
    quad[1] = QPointF(l + handleSize, t);
    quad[2] = QPointF(l + handleSize, t + handleSize);
    quad[3] = QPointF(l, t + handleSize);
}

} // namespace

QZVGOGestureData::QZVGOGestureData(const QZVGOGestureSetting& setting, const QSize& resolution)
    : m_setting(setting), m_resolution(resolution)
{
}

// The handle size and rotate handle type survive a reset. The new setting has no owner, so
// isNull() is true afterwards.
void QZVGOGestureData::reset()
{
    m_setting = QZVGOGestureSetting();
    m_resolution = QSize(0, 0);
    m_moveState = MoveNone;
}

QPointF QZVGOGestureData::rotateHandlePoint(double left, double top, double w, double h) const
{
    // One and a half handle sizes in whole pixels: 10 + 5 = 15. The rotate handle sits that far
    // outside its side, or right of the centre for the centre type.
    const double r = m_handleSize + m_handleSize / 2;
    const double cx = left + w / 2.0, cy = top + h / 2.0;
    switch (m_rotatePtType) {
    case RotatePtLeft:
        return QPointF(left - r, cy);
    case RotatePtTop:
        return QPointF(cx, top - r);
    case RotatePtRight:
        return QPointF(left + w + r, cy);
    case RotatePtBottom:
        return QPointF(cx, top + h + r);
    case RotatePtCenter:
    default:
        return QPointF(cx + r, cy);
    }
}

QZVGOMoveState QZVGOGestureData::getMoveStateFromMouseMovePoint(QPoint point, QSize size, bool bCenterOnly) const
{
    const double W = size.width(), H = size.height();
    // Position and size are rounded to whole pixels one by one, so the right side is the sum of
    // two rounded values: 10.5 and 4.4 pixels give 11 + 4 = 15.
    const int X = Arith::roundHalfUp(m_setting.x * W);
    const int Y = Arith::roundHalfUp(m_setting.y * H);
    const int Wp = Arith::roundHalfUp(m_setting.width * W);
    const int Hp = Arith::roundHalfUp(m_setting.height * H);
    const double cx = X + Wp / 2.0, cy = Y + Hp / 2.0;

    // Turning the mouse point back, instead of turning every handle, keeps the hit squares
    // parallel to the axes whatever the item's angle.
    const QPointF p = toUnrotatedFrame(QPointF(point), QPointF(cx, cy), m_setting.angle);
    // With a fixed ratio the four side handles are not drawn, so they must not be grabbed either.
    const bool edges = !m_setting.bKeepRatio;

    struct Candidate { bool present; QPointF at; QZVGOMoveState state; };
    // The first hit wins. Where squares overlap on a small item, sides come before corners and the
    // bottom-right corner before the top-left one, so a tiny item can still be pulled larger.
    const Candidate order[] = {
        { edges, QPointF(cx, Y), MoveTop },
        { edges, QPointF(X, cy), MoveLeft },
        { edges, QPointF(X + Wp, cy), MoveRight },
        { edges, QPointF(cx, Y + Hp), MoveBottom },
        { true, QPointF(X, Y + Hp), MoveLeftBottom },
        { true, QPointF(X + Wp, Y), MoveRightTop },
        { true, QPointF(X + Wp, Y + Hp), MoveRightBottom },
        { true, QPointF(X, Y), MoveLeftTop },
        { m_setting.bRotatable, rotateHandlePoint(X, Y, Wp, Hp), MoveRotate },
    };
    QPointF quad[4];
    for (const Candidate& c : order) {
        if (!c.present)
            continue;
        handleSquare(quad, c.at, m_handleSize);
        if (Arith::pointIsIntoRect(p, quad))
            return c.state;
    }
    // The body comes last so that handles win over the area beneath them. With bCenterOnly just
    // the centre square counts as body.
    if (bCenterOnly) {
        handleSquare(quad, QPointF(cx, cy), m_handleSize);
    } else {
        quad[0] = QPointF(X, Y);
        quad[1] = QPointF(X + Wp, Y);
        quad[2] = QPointF(X + Wp, Y + Hp);
        quad[3] = QPointF(X, Y + Hp);
    }
    return Arith::pointIsIntoRect(p, quad) ? MoveBody : MoveNone;
}

// Works on the setting passed in, not on the stored one, so a caller can ask about a rectangle
// that is still being worked out. In pixel mode nothing is divided, so the size is not checked.
QList<QPointF> QZVGOGestureData::getPointListForAngle(QZVGOGestureSetting* setting, QSize size, bool bPixel) const
{
    QList<QPointF> list;
    if (!setting || (!bPixel && !gestureSizeUsable(size)))
        return list;
    const double W = size.width(), H = size.height();
    const double X = setting->x * W, Y = setting->y * H;
    const double Wp = setting->width * W, Hp = setting->height * H;
    const QPointF c(X + Wp / 2.0, Y + Hp / 2.0);
    const QPointF pts[] = {
        QPointF(X, Y), QPointF(c.x(), Y), QPointF(X + Wp, Y), QPointF(X + Wp, c.y()),
        QPointF(X + Wp, Y + Hp), QPointF(c.x(), Y + Hp), QPointF(X, Y + Hp), QPointF(X, c.y()), c,
    };
    for (const QPointF& p : pts) {
        QPointF r;
        // The turn is done in pixels and normalised afterwards. In a 1000 x 500 view a horizontal
        // offset of 0.1 is 100 pixels but a vertical one is 50, so turning fractions would distort
        // the item.
        Arith::RotateFromAngleF(r, p, c, setting->angle);
        list.append(bPixel ? r : QPointF(r.x() / W, r.y() / H));
    }
    return list;
}

QList<QPointF> QZVGOGestureData::getNearPointList(QZVGOGestureSetting* setting, QSize size, QZVGOMoveState state) const
{
    QList<QPointF> list;
    if (!setting || !gestureSizeUsable(size))
        return list;
    const double W = size.width(), H = size.height();
    const double X = setting->x * W, Y = setting->y * H;
    const double Wp = setting->width * W, Hp = setting->height * H;
    const QPointF c(X + Wp / 2.0, Y + Hp / 2.0);
    QList<QPointF> raw;
    switch (state) {
    case MoveLeftTop: raw << QPointF(X, Y); break;
    case MoveLeftBottom: raw << QPointF(X, Y + Hp); break;
    case MoveLeft: raw << QPointF(X, c.y()); break;
    case MoveRightTop: raw << QPointF(X + Wp, Y); break;
    case MoveRightBottom: raw << QPointF(X + Wp, Y + Hp); break;
    case MoveRight: raw << QPointF(X + Wp, c.y()); break;
    case MoveTop: raw << QPointF(c.x(), Y); break;
    case MoveBottom: raw << QPointF(c.x(), Y + Hp); break;
    case MoveBody:
        raw << QPointF(X, Y) << QPointF(X + Wp, Y) << QPointF(X, Y + Hp) << QPointF(X + Wp, Y + Hp) << c;
        break;
    // MoveNone and MoveRotate have no snapping points and give an empty list.
    default:
        break;
    }
    for (const QPointF& p : raw) {
        QPointF r;
        Arith::RotateFromAngleF(r, p, c, setting->angle);
        list.append(QPointF(r.x() / W, r.y() / H));
    }
    return list;
}

QList<double> QZVGOGestureData::getNearPointAxis(QList<QPointF>& list, bool bX)
{
    QList<double> out;
    for (const QPointF& p : list)
        out.append(bX ? p.x() : p.y());
    return out;
}

// Builds the frame as a clockwise ring of points starting at the top left, cuts each side back so
// that it stops short of the handles, and rotates at the very end. Trimming first means each cut
// is a plain step along x or y.
QZVGOPaintData QZVGOGestureData::getGesturePaintData(QSize size) const
{
    QZVGOPaintData data;
    const double W = size.width(), H = size.height();
    const double X = m_setting.x * W, Y = m_setting.y * H;
    const double Wp = m_setting.width * W, Hp = m_setting.height * H;
    const QPointF c(X + Wp / 2.0, Y + Hp / 2.0);
    const double h = m_handleSize / 2;
    const bool keep = m_setting.bKeepRatio;

    const QPointF tl(X, Y), top(c.x(), Y), tr(X + Wp, Y), right(X + Wp, c.y());
    // The bottom-right point sits on whole pixels, unlike the others.
    const QPointF br(X + std::trunc(Wp), Y + std::trunc(Hp));
    const QPointF bottom(c.x(), Y + Hp), bl(X, Y + Hp), left(X, c.y());
    const QPointF rot = rotateHandlePoint(X, Y, Wp, Hp);

    QList<QZVGOPaintPoint> outline;
    auto add = [&outline](QPointF p, QZVGOMoveState s) { outline.append({ p, s, false }); };
    add(tl, MoveLeftTop);
    if (!keep) add(top, MoveTop);
    add(tr, MoveRightTop);
    if (!keep) add(right, MoveRight);
    add(br, MoveRightBottom);
    if (!keep) add(bottom, MoveBottom);
    add(bl, MoveLeftBottom);
    if (!keep) add(left, MoveLeft);

    // The copy is taken before the centre joins the outline. In the outline the centre stands for
    // the line to the rotate handle; in the handle list it is a point to draw.
    QList<QZVGOPaintPoint> handles = outline;
    handles.append({ c, MoveBody, false });
    if (m_setting.bRotatable) {
        handles.append({ rot, MoveRotate, false });
        outline.append({ c, MoveBody, false });
    }

    const QPointF p0 = outline.first().point;
    // The connector starts half a handle away from the side only if a side handle is drawn there.
    const double k = keep ? 0 : h;
    for (int i = 0; i < outline.size(); ++i) {
        const QPointF pi = outline.at(i).point;
        const QPointF next = i + 1 < outline.size() ? outline.at(i + 1).point : p0;
        QPointF s, e;
        bool kept = false;
        switch (outline.at(i).state) {
        case MoveLeftTop:
        case MoveTop:
            // A segment is kept only if it still points the right way after both cuts. From x = 0
            // to 50 it runs from 5 to 45; from 0 to 8 it would run from 5 to 3 and is dropped.
            s = pi + QPointF(h, 0); e = next - QPointF(h, 0);
            kept = e.x() - s.x() > 0;
            break;
        case MoveRightTop:
        case MoveRight:
            s = pi + QPointF(0, h); e = next - QPointF(0, h);
            kept = e.y() - s.y() > 0;
            break;
        case MoveRightBottom:
        case MoveBottom:
            s = pi - QPointF(h, 0); e = next + QPointF(h, 0);
            kept = e.x() - s.x() < 0;
            break;
        case MoveLeftBottom:
            // With a fixed ratio this is the last side of the ring. It closes on the first point,
            // because the next entry may be the centre.
            s = pi - QPointF(0, h); e = (keep ? p0 : next) + QPointF(0, h);
            kept = e.y() - s.y() < 0;
            break;
        case MoveLeft:
            // Closes the ring on the first point explicitly, since the centre follows this entry
            // when the item can be rotated.
            s = pi - QPointF(0, h); e = p0 + QPointF(0, h);
            kept = e.y() - s.y() < 0;
            break;
        case MoveBody:
            // The connector to the rotate handle; edge middles count even when hidden.
            switch (m_rotatePtType) {
            case RotatePtLeft: s = left - QPointF(k, 0); e = rot + QPointF(h, 0); break;
            case RotatePtTop: s = top - QPointF(0, k); e = rot + QPointF(0, h); break;
            case RotatePtRight: s = right + QPointF(k, 0); e = rot - QPointF(h, 0); break;
            case RotatePtBottom: s = bottom + QPointF(0, k); e = rot - QPointF(0, h); break;
            default: s = c + QPointF(h, 0); e = rot - QPointF(h, 0); break;
            }
            kept = true;
            break;
        default:
            break;
        }
        QVector<QPointF> seg;
        if (kept) {
            QPointF rs, re;
            Arith::RotateFromAngleF(rs, s, c, m_setting.angle);
            Arith::RotateFromAngleF(re, e, c, m_setting.angle);
            seg << rs << re;
        }
        // A dropped segment is appended as an empty vector, so lines has one entry for each
        // outline point and readers must check the size.
        data.lines.append(seg);
    }

    for (QZVGOPaintPoint p : handles) {
        Arith::RotateFromAngleF(p.point, p.point, c, m_setting.angle);
        // The move state is set by the mouse handling; at most one handle matches it.
        p.bHighlight = m_moveState != MoveNone && m_moveState == p.state;
        data.points.append(p);
    }
    return data;
}

void QZVGOGestureData::RotateGestureSettingAngle(QPoint from, QPoint to, QSize size)
{
    if (!gestureSizeUsable(size))
        return;
    const double W = size.width(), H = size.height();
    const QPointF centre(m_setting.x + m_setting.width * 0.5, m_setting.y + m_setting.height * 0.5);
    const double swept = Arith::RotateAngleF(QPointF(from.x() / W, from.y() / H),
                                             QPointF(to.x() / W, to.y() / H), centre);
    // The fraction of a degree is cut off, so 44.9 adds 44. Calling this repeatedly with small
    // steps on the same item would lose them; start from the angle at the press and pass the whole
    // sweep.
    m_setting.angle += int(swept);
}

QPointF QZVGOGestureData::getCenterPointF() const
{
    return QPointF(m_setting.x + m_setting.width / 2.0, m_setting.y + m_setting.height / 2.0);
}

// The centre cut to whole pixels. It can lie up to a pixel away from the exact centre that drawing
// uses.
QPointF QZVGOGestureData::getCenterPointF(QSize size) const
{
    const double W = size.width(), H = size.height();
    return QPointF(std::trunc(m_setting.x * W + m_setting.width * W / 2.0),
                   std::trunc(m_setting.y * H + m_setting.height * H / 2.0));
}

QPoint QZVGOGestureData::getCenterPoint(QSize size) const
{
    const double W = size.width(), H = size.height();
    // Rounds position and size separately and halves the size as an integer. With x at 10.5 and a
    // width of 4.4 pixels this gives 11 + 2 = 13, where the truncating version gives 12.
    return QPoint(Arith::roundHalfUp(m_setting.x * W) + Arith::roundHalfUp(m_setting.width * W) / 2,
                  Arith::roundHalfUp(m_setting.y * H) + Arith::roundHalfUp(m_setting.height * H) / 2);
}

// The rectangle versions ignore the angle; they return the item as it lies before rotation.
QRectF QZVGOGestureData::getOrignalRectF() const
{
    return QRectF(m_setting.x, m_setting.y, m_setting.width, m_setting.height);
}

QRectF QZVGOGestureData::getOrignalRectF(QSize size) const
{
    const double W = size.width(), H = size.height();
    return QRectF(m_setting.x * W, m_setting.y * H, m_setting.width * W, m_setting.height * H);
}

QRect QZVGOGestureData::getOrignalRect(QSize size) const
{
    const double W = size.width(), H = size.height();
    return QRect(Arith::roundHalfUp(m_setting.x * W), Arith::roundHalfUp(m_setting.y * H),
                 Arith::roundHalfUp(m_setting.width * W), Arith::roundHalfUp(m_setting.height * H));
}

QPainterPath QZVGOGestureData::getResponseArea(QSize size) const
{
    // The rectangle grown by half a handle on every side, turned with the item.
    const QRectF r = getOrignalRectF(size).adjusted(-m_handleSize / 2, -m_handleSize / 2,
                                                   m_handleSize / 2, m_handleSize / 2);
    // Growing equally on all sides leaves the centre where it was, so the area turns about the
    // same point as the item.
    const QPointF c = r.center();
    const QPointF corners[] = { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() };
    QPainterPath path;
    for (int i = 0; i < 4; ++i) {
        QPointF p;
        Arith::RotateFromAngleF(p, corners[i], c, m_setting.angle);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}
