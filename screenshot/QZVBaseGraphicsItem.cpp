/*
 * Gives drawn shapes their common behaviour: pen and style, resize handles, confinement to the
 * drawing area, eraser clipping and undo. A mouse press or the start of a handle drag saves the
 * present state in m_oldInfo; the matching release compares the bounds with it and pushes a change
 * command if they differ. Whether a shape may be edited is asked of the scene's draw manager, and
 * cursors, handles and the flags set at the end of creation depend on the answer. Handle
 * positions, cursor roles and resize rules share one index order.
 */
#include "QZVBaseGraphicsItem.h"

#include "QZVGraphicsPointItem.h"
#include "QZVSCUndoCommand.h"
#include "QZVScreenDrawScene.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPathStroker>
#include <QUndoStack>

#include <cmath>

namespace {
// Cursor roles of the eight rectangle handles, in handle order.
const QZVScreenDrawCursors::CursorShape kRectHandleRoles[8] = {
    QZVScreenDrawCursors::SizeFDiagCursor, QZVScreenDrawCursors::SizeVerCursor,
    QZVScreenDrawCursors::SizeBDiagCursor, QZVScreenDrawCursors::SizeHorCursor,
    QZVScreenDrawCursors::SizeHorCursor,   QZVScreenDrawCursors::SizeBDiagCursor,
    QZVScreenDrawCursors::SizeVerCursor,   QZVScreenDrawCursors::SizeFDiagCursor,
};
} // namespace

QZVBaseGraphicsItem::QZVBaseGraphicsItem(QGraphicsItem* parent)
    : QAbstractGraphicsShapeItem(parent)
    , m_itemId(newItemId())
{
    // ItemSendsGeometryChanges is what makes Qt report position changes to itemChange; without it
    // neither the confinement nor emitRectChange on a move would work.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // The pen starts from the default style, so an item that is never styled
    // paints the way its record describes it.
    QPen p;
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    p.setWidth(m_styleInfo.penWidth);
    p.setColor(m_styleInfo.penColor);
    setPen(p);
    setPos(0, 0);
    // The undo snapshot starts with the same style, so that it agrees with the item before
    // setStyleInfo is first called.
    m_oldInfo.styleInfo = m_styleInfo;
}

QZVBaseGraphicsItem::~QZVBaseGraphicsItem() = default;

// Null when the item is in no scene or in one of another class, so callers need a fallback.
QZVScreenDrawScene* QZVBaseGraphicsItem::drawScene() const
{
    return qobject_cast<QZVScreenDrawScene*>(scene());
}

void QZVBaseGraphicsItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    info.itemType = type();
    info.itemId = m_itemId;
    info.styleInfo = m_styleInfo;
    // The bounds are stored with the position added, so a move shows up as a changed rectangle
    // even though the shape's own coordinates stay the same.
    info.boundRect = boundingRect().translated(pos());
}

// Recorded bounds already include the position, so geometry taken from a record belongs at (0, 0);
// keeping the old position would count the offset twice.
void QZVBaseGraphicsItem::updateItemGemoetry(const QZVGraphicsItemInfo&)
{
    setPos(0, 0);
    if (scene())
        scene()->update();
}

void QZVBaseGraphicsItem::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    // Must come before the pen changes, because a new width can change the bounds the scene has
    // indexed.
    prepareGeometryChange();
    QZVGraphicsPaintObject::setStyleInfo(style);
    QPen p = pen();
    p.setWidth(style.penWidth);
    p.setColor(style.penColor);
    setPen(p);
    // The snapshot takes the new style too; otherwise the next geometry command would carry the
    // earlier style as its old state.
    m_oldInfo.styleInfo = style;
    update();
}

// Editing is allowed by default: an item without a drawing scene or a draw manager counts as
// editable.
bool QZVBaseGraphicsItem::getEditEnable() const
{
    QZVScreenDrawScene* s = drawScene();
    if (!s || !s->getDrawManager())
        return true;
    return s->getDrawManager()->getEidtDrawItem();
}

QCursor QZVBaseGraphicsItem::getCursor(QZVScreenDrawCursors::CursorShape shape) const
{
    return QZVScreenDrawScene::cursorTable(scene()).getCursor(shape);
}

void QZVBaseGraphicsItem::setIsCreating(bool on)
{
    // Some shapes hit-test differently while they are drawn.
    prepareGeometryChange();
    QZVGraphicsPaintObject::setIsCreating(on);
    if (on)
        setCursor(getCursor(QZVScreenDrawCursors::DrawCursor));
    else if (!getEditEnable())
        setCursor(getCursor(QZVScreenDrawCursors::NormalCursor));
    else
        setCursor(getCursor(QZVScreenDrawCursors::MoveCursor));
}

void QZVBaseGraphicsItem::setPointsVisible(bool visible)
{
    for (QZVGraphicsPointItem* point : qAsConst(m_points)) {
        if (point)
            point->setVisible(visible);
    }
}

// Straightens a rectangle turned inside out by dragging a side past its opposite. (100, 50) with
// size -40 by 20 has its centre at (80, 60) and becomes (60, 50) with size 40 by 20.
QRectF QZVBaseGraphicsItem::adjustRectF(const QRectF& rect)
{
    const qreal w = std::fabs(rect.width());
    const qreal h = std::fabs(rect.height());
    const QPointF c = rect.center();
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
}

QPainterPath QZVBaseGraphicsItem::getShapeFromPath(const QPainterPath& path, const QPen& pen)
{
    if (path.isEmpty() || pen == QPen(Qt::NoPen))
        return path;
    QPainterPathStroker stroker;
    stroker.setCapStyle(pen.capStyle());
    // The stroker replaces a width of zero by 1, so a tiny positive value keeps the outline of a
    // zero-width pen thin.
    stroker.setWidth(pen.widthF() <= 0.0 ? 0.00000001 : pen.widthF());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    QPainterPath result = stroker.createStroke(path);
    // The stroke covers just the line; adding the path itself makes the inside part of the shape
    // as well.
    result.addPath(path);
    return result;
}

void QZVBaseGraphicsItem::focusInEvent(QFocusEvent* event)
{
    QAbstractGraphicsShapeItem::focusInEvent(event);
    if (isCreating() || !getEditEnable())
        return;
    setCursor(getCursor(QZVScreenDrawCursors::MoveCursor));
    setPointsVisible(true);
}

// Losing focus ends creation. The handles are not hidden here but in itemChange, once the item is
// deselected.
void QZVBaseGraphicsItem::focusOutEvent(QFocusEvent* event)
{
    QAbstractGraphicsShapeItem::focusOutEvent(event);
    setIsCreating(false);
}

void QZVBaseGraphicsItem::updateOldItemInfo()
{
    getItemInfo(m_oldInfo);
}

void QZVBaseGraphicsItem::itemGeometryChanged()
{
    const QRectF now = boundingRect().translated(pos());
    const QRectF& before = m_oldInfo.boundRect;
    // Centres are compared with a tolerance to absorb rounding, sizes exactly. A plain click
    // changes neither and leaves no undo step.
    if (std::fabs(now.center().x() - before.center().x()) <= 1e-12
        && std::fabs(now.center().y() - before.center().y()) <= 1e-12
        && now.width() == before.width() && now.height() == before.height())
        return;
    QZVGraphicsItemInfo fresh;
    getItemInfo(fresh);
    if (QZVScreenDrawScene* s = drawScene()) {
        // push() takes ownership of the command and runs its redo() at once, when the shape is
        // already in the new state.
        if (s->undoStack())
            s->undoStack()->push(new QZVSCItemChangeCommand(s, m_oldInfo, fresh, nullptr));
    }
    // Moves on even if there is no undo stack, so the next comparison starts from the present
    // state.
    m_oldInfo = fresh;
}

void QZVBaseGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The snapshot is taken after the press has selected the item: shapes that
    // widen when selected would otherwise record a change on a plain click.
    QAbstractGraphicsShapeItem::mousePressEvent(event);
    if (getEditEnable())
        updateOldItemInfo();
}

void QZVBaseGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Compared before the base class handles the release, since that may still change the
    // selection and with it the bounds of shapes that widen when selected.
    if (getEditEnable())
        itemGeometryChanged();
    QAbstractGraphicsShapeItem::mouseReleaseEvent(event);
}

void QZVBaseGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QAbstractGraphicsShapeItem::mouseMoveEvent(event);
    QZVScreenDrawScene* s = drawScene();
    if (s && getEditEnable() && s->isEditPicture() && s->itemWithErasure(this))
        update();
}

// For ItemPositionChange the value is the proposed position, and the returned one takes its place;
// this is how a drag is held inside the area. Position changes outside a scene go to the base
// class untouched.
QVariant QZVBaseGraphicsItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && scene()) {
        QZVScreenDrawScene* s = drawScene();
        if (!s)
            return value;
        const QPointF p = value.toPointF();
        const QPointF centerOffset = boundingRect().center();
        QPointF c = p + centerOffset;
        const QSizeF size = getRealRect().size();
        // The test uses the size from getRealRect, centred where the bounding rectangle's centre
        // would land, so any extra margin in the bounds does not keep the shape away from the
        // edge.
        const QRectF r(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height());
        // A child's position is relative to its parent, so its limit is the parent's bounds rather
        // than the drawing area.
        const QRectF area = parentItem() ? parentItem()->boundingRect() : s->getDrawRect();
        if (area.contains(r)) {
            emit emitRectChange();
            return QAbstractGraphicsShapeItem::itemChange(change, value);
        }
        // Limits the centre by half the size: in an area from 0 to 800, a shape 100 wide with its
        // centre proposed at 780 stops at 750. If the shape is wider than the area, the outer qMin
        // wins and the right edges line up.
        c.setX(qMin(qMax(c.x(), area.left() + size.width() / 2), area.right() - size.width() / 2));
        c.setY(qMin(qMax(c.y(), area.top() + size.height() / 2), area.bottom() - size.height() / 2));
        return c - centerOffset;
    }
    if (change == ItemPositionHasChanged && scene()) {
        // The eraser clip is drawn in item coordinates: a cached picture
        // shifted along with the item would carry the old clip.
        QZVScreenDrawScene* s = drawScene();
        if (s && s->isEditPicture() && s->itemWithErasure(this))
            QZVScreenDrawScene::repaintWhole(this);
        emit emitRectChange();
        return QAbstractGraphicsShapeItem::itemChange(change, value);
    }
    if (change == ItemSelectedChange) {
        // Several shapes widen their hit area while selected.
        prepareGeometryChange();
    }
    // Deselecting hides the handles. Selecting does not show them here; focusInEvent and
    // itemCreateFinish do that.
    if (change == ItemSelectedHasChanged && scene() && !value.toBool()) {
        setPointsVisible(false);
        update();
    }
    return QAbstractGraphicsShapeItem::itemChange(change, value);
}

void QZVBaseGraphicsItem::itemCreateFinish()
{
    const bool editable = getEditEnable();
    if (!editable) {
        // Fixed once drawn: it can no longer be picked up.
        setFlag(ItemIsMovable, false);
        setFlag(ItemIsSelectable, false);
        setFlag(ItemIsFocusable, false);
    }
    setSelected(editable);
    setPointsVisible(editable);
}

// Has to run before the shape is painted, since the clip affects what is drawn afterwards. The
// scene's eraser path is shifted by -pos() into item coordinates.
void QZVBaseGraphicsItem::paintEraser(QPainter* painter)
{
    if (!painter)
        return;
    QZVScreenDrawScene* s = drawScene();
    if (!s || !s->isEditPicture())
        return;
    QPainterPath clip = s->getClipPath(this).translated(-pos());
    // Two elements are at most a single line, which encloses no area to cut out.
    if (clip.elementCount() <= 2)
        return;
    // With the odd-even rule, the default for painter paths, a point inside both the bounds and
    // the eraser path counts twice and falls outside the clip, so erased parts stay unpainted.
    clip.addRect(boundingRect());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setClipPath(clip, Qt::ReplaceClip);
}

// Makes the handles as child items, so Qt deletes them with the shape. Their start and finish
// signals reuse the snapshot and comparison of a mouse press and release, which makes a resize
// undoable in the same way as a move. Call it once, as the other handle methods count on indices 0
// to 7.
void QZVBaseGraphicsItem::createRectHandles()
{
    for (int i = 0; i < 8; ++i) {
        auto point = new QZVGraphicsPointItem(QZVGraphicsPointItem::MovePoint, this);
        point->setCursor(point->getCursor(kRectHandleRoles[i]));
        m_points.append(point);
        connect(point, &QZVGraphicsPointItem::emitOperateStart, this, &QZVBaseGraphicsItem::updateOldItemInfo);
        connect(point, &QZVGraphicsPointItem::emitOperateFinished, this, &QZVBaseGraphicsItem::itemGeometryChanged);
    }
    setPointsVisible(false);
}

void QZVBaseGraphicsItem::placeRectHandles(const QRectF& r)
{
    if (m_points.size() < 8)
        return;
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // Row by row: top left, top, top right, left, right, bottom left, bottom, bottom right.
    // kRectHandleRoles and the cases in rectMovedByHandle follow the same order.
    const QPointF at[8] = {
        {x, y}, {x + w / 2, y}, {x + w, y}, {x, y + h / 2},
        {x + w, y + h / 2}, {x, y + h}, {x + w / 2, y + h}, {x + w, y + h},
    };
    for (int i = 0; i < 8; ++i)
        m_points[i]->setPos(at[i]);
}

// After a flip, a corner handle can sit at a neighbouring corner and needs the other diagonal
// cursor. Expects n with positive width and height and the handles already placed. Edge handles
// are left out, since their cursor suits either side.
void QZVBaseGraphicsItem::refreshPointCursor(const QRectF& n)
{
    if (m_points.size() < 8)
        return;
    auto near = [](qreal a, qreal b) { return std::fabs(a - b) <= 1e-12; };
    for (int i : {0, 2, 5, 7}) {
        QZVGraphicsPointItem* point = m_points[i];
        const qreal px = point->pos().x(), py = point->pos().y();
        if ((near(px, n.left()) && near(py, n.top())) || (near(px, n.right()) && near(py, n.bottom())))
            point->setCursor(point->getCursor(QZVScreenDrawCursors::SizeFDiagCursor));
        else if ((near(px, n.right()) && near(py, n.top())) || (near(px, n.left()) && near(py, n.bottom())))
            point->setCursor(point->getCursor(QZVScreenDrawCursors::SizeBDiagCursor));
    }
}

// Moves the sides that belong to the handle and keeps the opposite ones. Dragging handle 0 of (10,
// 20, 100, 60) to (30, 25) gives (30, 25, 80, 55), with right and bottom still at 110 and 80.
// Dragging past the opposite side gives a negative size, which adjustRectF can straighten. An
// object that is not one of the handles leaves the rectangle unchanged.
QRectF QZVBaseGraphicsItem::rectMovedByHandle(const QRectF& rect, QObject* handle, const QPointF& p) const
{
    int index = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        if (m_points[i] == handle)
            index = i;
    }
    qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const qreal px = p.x(), py = p.y();
    switch (index) {
    // The size is corrected before x and y are overwritten, because the difference needs their old
    // values.
    case 0: w -= px - x; h -= py - y; x = px; y = py; break;
    case 1: h -= py - y; y = py; break;
    case 2: h -= py - y; y = py; w = px - x; break;
    case 3: w -= px - x; x = px; break;
    case 4: w = px - x; break;
    case 5: w -= px - x; x = px; h = py - y; break;
    case 6: h = py - y; break;
    case 7: w = px - x; h = py - y; break;
    default: break;
    }
    return QRectF(x, y, w, h);
}

#include "moc_QZVBaseGraphicsItem.cpp"
