/*
 * Lets the user place, type, move, rotate and restyle a text annotation, and turns finished text
 * and position changes into undo commands. m_oldInfo holds the last known state; focus loss, mouse
 * release and hover leave compare the item with it, and recordChange pushes the difference and
 * renews it. OnTextChange fits the layout width to the text, wrapping at the drawing area's right
 * edge, while itemChange holds moves inside that area. Editing runs from focus in to focus out,
 * and a double click opens it again.
 */
#include "QZVGraphicsTextItem.h"

#include "QZVSCUndoCommand.h"
#include "QZVScreenDrawScene.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <cmath>

QZVGraphicsTextItem::QZVGraphicsTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
    , m_itemId(QZVGraphicsPaintObject::newItemId())
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    // The font follows the style from the start, not only after a change.
    QFont f = font();
    f.setPixelSize(m_styleInfo.fontSize);
    setFont(f);
    setDefaultTextColor(m_styleInfo.penColor);
    getItemInfo(m_oldInfo);
    // Connected last, so setting the font and colour above cannot run OnTextChange during
    // construction.
    connect(document(), &QTextDocument::contentsChanged, this, &QZVGraphicsTextItem::OnTextChange);
}

QZVScreenDrawScene* QZVGraphicsTextItem::drawScene() const
{
    return qobject_cast<QZVScreenDrawScene*>(scene());
}

// Without a parent or a drawing scene the result is an empty rectangle, so callers test
// drawScene() before they clamp to it.
QRectF QZVGraphicsTextItem::limitArea() const
{
    if (parentItem())
        return parentItem()->boundingRect();
    QZVScreenDrawScene* s = drawScene();
    return s ? s->getDrawRect() : QRectF();
}

QRectF QZVGraphicsTextItem::getRealRect() const
{
    return QGraphicsTextItem::boundingRect().normalized();
}

// The 32 pixel margin takes in the rotate button, which spans 26 to 14 pixels above the text.
// shape() uses the same rectangle, so the button can be hit.
QRectF QZVGraphicsTextItem::boundingRect() const
{
    const QRectF r = getRealRect();
    return m_useRotate ? r.adjusted(-32, -32, 32, 32) : r;
}

QPainterPath QZVGraphicsTextItem::shape() const
{
    QPainterPath p;
    p.addRect(boundingRect());
    return p;
}

void QZVGraphicsTextItem::setUseRotate(bool on)
{
    if (on == m_useRotate)
        return;
    // The scene has to be told before m_useRotate changes what boundingRect returns, or its item
    // index goes stale.
    prepareGeometryChange();
    m_useRotate = on;
}

qreal QZVGraphicsTextItem::getTextWidth() const
{
    const QString text = toPlainText();
    if (text.isEmpty())
        return 40;
    return QFontMetrics(font()).horizontalAdvance(text) + 10;
}

qreal QZVGraphicsTextItem::getTextHeight() const
{
    return getRealRect().height();
}

bool QZVGraphicsTextItem::getEditEnable() const
{
    QZVScreenDrawScene* s = drawScene();
    if (!s || !s->getDrawManager())
        return true;
    return s->getDrawManager()->getEidtDrawItem();
}

QCursor QZVGraphicsTextItem::getCursor(QZVScreenDrawCursors::CursorShape shape)
{
    return QZVScreenDrawScene::cursorTable(scene()).getCursor(shape);
}

QRectF QZVGraphicsTextItem::getRotateBtnRect() const
{
    const QRectF r = getRealRect();
    return QRectF(r.x() + r.width() / 2 - 6, r.y() - 26, 12, 12);
}

// Clockwise degrees from a to b around the item's centre, matching the direction of setRotation.
// With a straight above the centre and b to its right, the lines stand at 90 and 0 degrees, so the
// result is 90.
double QZVGraphicsTextItem::getMouseMoveAngle(const QPointF& a, const QPointF& b) const
{
    const QPointF c = mapToScene(boundingRect().center());
    return QLineF(c, b).angleTo(QLineF(c, a));
}

void QZVGraphicsTextItem::setStyleInfo(const QZVScreenShotStyleInfo& style)
{
    setDefaultTextColor(style.penColor);
    if (style.fontSize != m_styleInfo.fontSize) {
        QFont f = font();
        f.setPixelSize(style.fontSize);
        setFont(f);
        if (!toPlainText().isEmpty())
            OnTextChange();
    }
    QZVGraphicsPaintObject::setStyleInfo(style);
    // Keeps the snapshot's style current, so the before state of a later move or edit does not
    // carry an outdated style.
    m_oldInfo.styleInfo = style;
}

// Both boundRect and pos are in the parent's coordinates and include the layout's own offset; the
// rotation is not written to the record.
void QZVGraphicsTextItem::getItemInfo(QZVGraphicsItemInfo& info)
{
    const QRectF r = getRealRect();
    info.itemType = QZVItemKind::Text;
    info.itemId = m_itemId;
    info.styleInfo = m_styleInfo;
    info.boundRect = r.translated(pos());
    info.pos = pos() + r.topLeft();
    info.data = toPlainText();
}

void QZVGraphicsTextItem::updateItemGemoetry(const QZVGraphicsItemInfo& info)
{
    // The record's pos is the text's top-left; the layout starts at (0, 0).
    setPos(info.pos - getRealRect().topLeft());
    setPlainText(info.data.toString());
    OnTextChange();
    if (scene())
        scene()->update(mapRectToScene(boundingRect()));
    // Renewing the snapshot last makes the restored state the new baseline, so an undo or redo is
    // not itself recorded as a user change at the next focus loss or release.
    getItemInfo(m_oldInfo);
}

void QZVGraphicsTextItem::updateStartPoint(const QPointF& point)
{
    QPointF p = point;
    if (drawScene()) {
        const QRectF a = limitArea();
        const qreal tw = getTextWidth();
        // The positions at which the whole text still fits. In an area 200 wide starting at 0, a
        // 40 wide text may start between 0 and 160, so a click at 190 lands on 160.
        const QRectF allowed(a.x(), a.y(), a.width() - tw, a.height() - getRealRect().height());
        if (!allowed.contains(p)) {
            p.setX(qMin(qMax(p.x(), allowed.left()), allowed.right()));
            p.setY(qMin(qMax(p.y(), allowed.top()), allowed.bottom()));
        }
    }
    // The width is set before the position because itemChange clamps setPos with the current
    // layout size.
    setTextWidth(getTextWidth());
    setPos(p);
    setFocus(Qt::OtherFocusReason);
}

// A press alone places the text, so dragging and releasing during creation have nothing to do
// here.
void QZVGraphicsTextItem::updateMovePoint(const QPointF&)
{
}

void QZVGraphicsTextItem::updateEndPoint(const QPointF&)
{
}

void QZVGraphicsTextItem::OnTextChange()
{
    const int tw = int(getTextWidth());
    if (drawScene()) {
        const QRectF a = limitArea();
        // The room from the text's left edge to the area's right edge. With the area ending at 300
        // and the text starting at 250, a text needing 80 is laid out 50 wide and wraps instead of
        // moving left.
        const int avail = int(a.right() - (pos().x() + getRealRect().left()));
        setTextWidth(qMin(tw, avail));
    } else {
        setTextWidth(tw);
    }
}

void QZVGraphicsTextItem::OnFontSizeChange()
{
    OnTextChange();
}

// QUndoStack::push calls redo at once, but the command skips that first call, so the item is not
// changed a second time. The snapshot moves on even when there is no undo stack.
void QZVGraphicsTextItem::recordChange()
{
    QZVGraphicsItemInfo fresh;
    getItemInfo(fresh);
    QZVScreenDrawScene* s = drawScene();
    if (s && s->undoStack())
        s->undoStack()->push(new QZVSCItemChangeCommand(s, m_oldInfo, fresh));
    m_oldInfo = fresh;
}

void QZVGraphicsTextItem::OnTextItemChanged()
{
    // Compared in the form getItemInfo stores, position plus layout offset, since pos() alone
    // could differ from an unchanged record.
    const QPointF topLeft = pos() + getRealRect().topLeft();
    if (m_oldInfo.data.toString() == toPlainText() && std::abs(m_oldInfo.pos.x() - topLeft.x()) < 1e-12
        && std::abs(m_oldInfo.pos.y() - topLeft.y()) < 1e-12)
        return;
    recordChange();
}

// Ignores the text when deciding, because typing is recorded at focus loss; a moved item still has
// its current text saved by recordChange.
void QZVGraphicsTextItem::OnPositionChanged()
{
    const QPointF topLeft = pos() + getRealRect().topLeft();
    if (std::abs(m_oldInfo.pos.x() - topLeft.x()) < 1e-12 && std::abs(m_oldInfo.pos.y() - topLeft.y()) < 1e-12)
        return;
    recordChange();
}

void QZVGraphicsTextItem::focusInEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusInEvent(event);
    // The state before typing starts becomes the before side of the undo step pushed at focus
    // loss.
    getItemInfo(m_oldInfo);
}

void QZVGraphicsTextItem::focusOutEvent(QFocusEvent* event)
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    QGraphicsTextItem::focusOutEvent(event);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // A new item reports that it is finished instead of pushing a change command; its snapshot is
    // taken first, as the baseline for later edits.
    if (isCreating()) {
        getItemInfo(m_oldInfo);
        emit emitCreateItemFinish();
    } else {
        OnTextItemChanged();
    }
}

void QZVGraphicsTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseDoubleClickEvent(event);
    // Must come before setFocus: focusOutEvent turned interaction off, and a text item without
    // interaction cannot take the focus.
    setTextInteractionFlags(Qt::TextEditorInteraction);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);
}

void QZVGraphicsTextItem::refreshHoverCursor(const QPointF& pos)
{
    if (isCreating() || !shape().contains(pos))
        return;
    setCursor(getCursor(textInteractionFlags() == Qt::TextEditorInteraction ? QZVScreenDrawCursors::DrawCursor
                                                                             : QZVScreenDrawCursors::NormalCursor));
}

void QZVGraphicsTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverEnterEvent(event);
    refreshHoverCursor(event->pos());
}

void QZVGraphicsTextItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverMoveEvent(event);
    refreshHoverCursor(event->pos());
}

void QZVGraphicsTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverLeaveEvent(event);
    // Records a move that no release has recorded yet; when the position matches the snapshot
    // nothing is pushed.
    if (!isCreating())
        OnPositionChanged();
}

void QZVGraphicsTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mousePressEvent(event);
    if (!m_rotating && m_useRotate && getRotateBtnRect().contains(event->pos())) {
        m_rotating = true;
        // Kept in item coordinates, like the button rectangle it was tested against.
        m_pressPoint = event->pos();
    }
}

void QZVGraphicsTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_rotating && m_useRotate && getRotateBtnRect().contains(event->pos())) {
        m_rotating = true;
        m_pressPoint = event->pos();
    } else if (!m_rotating) {
        // The base class drags the item only while no rotation is running, so turning does not
        // also move it.
        QGraphicsTextItem::mouseMoveEvent(event);
    } else {
        OnCenterRotate(getMouseMoveAngle(mapToScene(m_pressPoint), event->scenePos()));
    }
    QZVScreenDrawScene* s = drawScene();
    if (s && s->isEditPicture() && s->itemWithErasure(this))
        QZVScreenDrawScene::repaintWhole(this);
}

void QZVGraphicsTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
    if (!isCreating())
        OnPositionChanged();
    m_rotating = false;
}

void QZVGraphicsTextItem::OnCenterRotate(double angle)
{
    if (qFuzzyCompare(rotation(), angle))
        return;
    prepareGeometryChange();
    // Set again on each turn because the text's size, and with it the centre, may have changed
    // since the last one.
    setTransformOriginPoint(getRealRect().center());
    setRotation(angle);
    update();
}

// Sent before a move because of ItemSendsGeometryChanges; the returned value becomes the actual
// position. In a scene of another class the move passes unchanged.
QVariant QZVGraphicsTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && scene()) {
        if (!drawScene())
            return value;
        const QPointF p = value.toPointF();
        const QRectF r = getRealRect();
        QPointF t = p + r.topLeft();
        const QRectF a = limitArea();
        if (a.contains(QRectF(t, r.size())))
            return QGraphicsTextItem::itemChange(change, value);
        // With an area from 0 to 300 and a text 80 wide, a move to 250 ends at 220. The upper
        // limit is applied last, so a text larger than the area lines up with its right or bottom
        // edge.
        t.setX(qMin(qMax(t.x(), a.left()), a.right() - r.width()));
        t.setY(qMin(qMax(t.y(), a.top()), a.bottom() - r.height()));
        return t - r.topLeft();
    }
    return QGraphicsTextItem::itemChange(change, value);
}

void QZVGraphicsTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QZVScreenDrawScene* s = drawScene();
    if (s && s->isEditPicture()) {
        // Shifts the scene's path by the item's position, since painting happens in item
        // coordinates.
        QPainterPath clip = s->getClipPath(this).translated(-pos());
        // Two elements or fewer enclose no area, so the text is then painted without this clip.
        if (clip.elementCount() > 2) {
            const QRectF r = getRealRect();
            clip.addRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
            clip = clip.simplified();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setClipPath(clip, Qt::ReplaceClip);
        }
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QStyleOptionGraphicsItem copy(*option);
    QGraphicsTextItem::paint(painter, &copy, widget);
    painter->restore();
}

#include "moc_QZVGraphicsTextItem.cpp"
