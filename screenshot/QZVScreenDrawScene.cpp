/*
 * Turns mouse gestures into annotation items and keeps them recorded for undo. A press makes an
 * item through createItem and holds it in m_creating, moves stretch it, and the release or a
 * text's finish signal hands it to createItemFinish, which pushes a record on the undo stack.
 * addItemByInfo goes the other way and rebuilds an item from such a record. Item ids give the
 * erasing order: an eraser acts on items with a lower id, so changes to erasers repaint the
 * earlier drawings. Once a picture is set, drawings become its children and its rectangle becomes
 * the drawing area.
 */
#include "QZVScreenDrawScene.h"

#include "QZVBaseGraphicsItem.h"
#include "QZVGraphicsEllipseItem.h"
#include "QZVGraphicsEraserItem.h"
#include "QZVGraphicsLineItem.h"
#include "QZVGraphicsArrowLineItem.h"
#include "QZVGraphicsPathItem.h"
#include "QZVGraphicsPictureItem.h"
#include "QZVGraphicsRectItem.h"
#include "QZVGraphicsSortTagItem.h"
#include "QZVGraphicsSprayerItem.h"
#include "QZVGraphicsTextItem.h"
#include "QZVSCUndoCommand.h"
#include "QZVScreenDrawProEditorCtrl.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTransform>
#include <QUndoStack>

#include <algorithm>

QZVScreenDrawScene::QZVScreenDrawScene(QObject* parent)
    : QGraphicsScene(parent)
{
    // Selection changes made by Qt itself, such as a click on an item, reach m_selectedItem and
    // the controller through this connection.
    connect(this, &QGraphicsScene::selectionChanged, this, &QZVScreenDrawScene::OnSelectedItemChange);
}

QZVScreenDrawScene::~QZVScreenDrawScene() = default;

QRectF QZVScreenDrawScene::getDrawRect() const
{
    // The picture is a top-level item, so adding its position gives scene coordinates. While it
    // exists, the rectangle from setDrawRect is ignored.
    if (m_pictureItem)
        return m_pictureItem->boundingRect().translated(m_pictureItem->pos());
    return m_drawRect;
}

qint64 QZVScreenDrawScene::drawItemId(const QGraphicsItem* item, bool* hasId)
{
    // Cleared before the early returns, so a caller can tell a real id from the 0 that stands for
    // no id.
    if (hasId)
        *hasId = false;
    if (!item)
        return 0;
    if (auto base = dynamic_cast<const QZVBaseGraphicsItem*>(item)) {
        if (hasId)
            *hasId = true;
        return base->getItemId();
    }
    // Text items carry their id in a class of their own, so the cast above does not find them.
    if (auto text = dynamic_cast<const QZVGraphicsTextItem*>(item)) {
        if (hasId)
            *hasId = true;
        return text->getItemId();
    }
    return 0;
}

QZVScreenDrawCursors QZVScreenDrawScene::cursorTable(const QGraphicsScene* scene)
{
    // Returned by value: the caller gets a copy, and a null or foreign scene, a missing manager or
    // a missing table leaves the defaults in it.
    QZVScreenDrawCursors table;
    if (auto drawScene = qobject_cast<const QZVScreenDrawScene*>(scene)) {
        if (drawScene->getDrawManager() && drawScene->getDrawManager()->getDrawCursors())
            table = *drawScene->getDrawManager()->getDrawCursors();
    }
    return table;
}

void QZVScreenDrawScene::repaintWhole(QGraphicsItem* item)
{
    if (!item)
        return;
    const QGraphicsItem::CacheMode mode = item->cacheMode();
    if (mode != QGraphicsItem::NoCache) {
        // Switching the cache off discards the pictures of every device.
        item->setCacheMode(QGraphicsItem::NoCache);
        item->setCacheMode(mode);
    }
    // An uncached item needs just this; a cached one has lost its stored picture above and is
    // painted afresh.
    item->update();
}

bool compareItemById(QGraphicsItem* first, QGraphicsItem* second)
{
    if (!first)
        return false;
    // Items without an id, and a null second item, count as 0 and so come before drawings with
    // positive ids. The strict comparison keeps the function valid for std::stable_sort.
    return QZVScreenDrawScene::drawItemId(first) < QZVScreenDrawScene::drawItemId(second);
}

QList<QGraphicsItem*> QZVScreenDrawScene::sortedById(QList<QGraphicsItem*> list) const
{
    // The list is a copy, so the caller's order is untouched. Items with equal ids keep the order
    // in which they came.
    std::stable_sort(list.begin(), list.end(), compareItemById);
    return list;
}

// The result is in the coordinates of the erasers' parent, as their shapes are moved by pos()
// alone; the item's own position is not taken off. An item outside this scene gets an empty path.
QPainterPath QZVScreenDrawScene::getClipPath(QGraphicsItem* item)
{
    QPainterPath clip;
    if (!item || item->scene() != this)
        return clip;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* other : all) {
        if (other != item && other->type() == QZVItemKind::Eraser && compareItemById(item, other))
            clip.addPath(other->shape().translated(other->pos()));
    }
    // Under the odd-even rule a spot covered by two erasers counts as crossed twice and would
    // become a hole. Winding fill merges such overlaps while the path is simplified; the former
    // rule can then return because the outlines no longer cross.
    const Qt::FillRule rule = clip.fillRule();
    clip.setFillRule(Qt::WindingFill);
    clip = clip.simplified();
    clip.setFillRule(rule);
    return clip;
}

// Uses the same test as getClipPath but stops at the first later eraser. It looks at ids and not
// at position, so true does not mean that the eraser touches the item.
bool QZVScreenDrawScene::itemWithErasure(QGraphicsItem* item)
{
    if (!item)
        return false;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* other : all) {
        if (other != item && other->type() == QZVItemKind::Eraser && compareItemById(item, other))
            return true;
    }
    return false;
}

void QZVScreenDrawScene::refrushBeforeItem(QGraphicsItem* item, const QRectF& rect)
{
    const QList<QGraphicsItem*> under = sortedById(items(rect, Qt::IntersectsItemShape));
    for (QGraphicsItem* other : under) {
        // Items made after this one are not changed by it and keep their painted state. Erasers
        // are passed over below.
        if (other == item || !compareItemById(other, item))
            continue;
        if (QZVItemKind::isAnnotationKind(other->type()) && other->type() != QZVItemKind::Eraser)
            repaintWhole(other);
    }
}

// Takes an id instead of an item, so deleteItem can call it when the eraser has already left the
// scene.
void QZVScreenDrawScene::refrushBeforeItem(qint64 itemId, const QRectF& rect)
{
    const QList<QGraphicsItem*> under = sortedById(items(rect, Qt::IntersectsItemShape));
    for (QGraphicsItem* other : under) {
        // The list is in ascending id order, so the first id that is not smaller ends the search.
        // With itemId 7 and ids 2, 5, 7, 9 under the rectangle, 2 and 5 are repainted.
        if (drawItemId(other) >= itemId)
            break;
        if (other->type() != QZVItemKind::Eraser)
            repaintWhole(other);
    }
}

// ---- gestures, creation, records ----

QZVGraphicsPaintObject* QZVScreenDrawScene::paintObject(QGraphicsItem* item)
{
    // Gives the gesture code one interface for both item families. The result is null for a null
    // item or one of neither family, so callers that use it unchecked must pass a drawing item.
    if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
        return text;
    return dynamic_cast<QZVBaseGraphicsItem*>(item);
}

// Leaves info as it was when the item belongs to neither family.
void QZVScreenDrawScene::getInfoOf(QGraphicsItem* item, QZVGraphicsItemInfo& info)
{
    if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
        text->getItemInfo(info);
    else if (auto base = dynamic_cast<QZVBaseGraphicsItem*>(item))
        base->getItemInfo(info);
}

// A null controller is ignored, so one that is set cannot be taken away here. Call it once per
// controller, since connect() adds to the existing connections.
void QZVScreenDrawScene::setScreenShotCtrl(QZVScreenDrawProEditorCtrl* ctrl)
{
    if (!ctrl)
        return;
    m_ctrl = ctrl;
    connect(this, &QZVScreenDrawScene::emitSelectItemChange, ctrl, &QZVScreenDrawProEditorCtrl::setCurSelectItme);
    // Signal to signal: the controller repeats the count for its own listeners.
    connect(this, &QZVScreenDrawScene::emitItemCountChange, ctrl, &QZVScreenDrawProEditorCtrl::emitDrawCountChange);
    connect(ctrl, &QZVScreenDrawProEditorCtrl::emitOnBtnDelete, this, &QZVScreenDrawScene::deleteSelectedItem);
    // Goes to clearDrawItem, which can be undone and keeps the picture, and not to clearAllItem,
    // which wipes the undo history.
    connect(ctrl, &QZVScreenDrawProEditorCtrl::emitOnBtnClearAll, this, &QZVScreenDrawScene::clearDrawItem);
    connect(ctrl, &QZVScreenDrawProEditorCtrl::emitDrawEnable, this, &QZVScreenDrawScene::setDrawEnable);
}

// Moves a point to the nearest edge on the axis where it lies outside. In an area from 0 to 100, x
// = 130 becomes 100, x = -5 becomes 0 and x = 40 stays.
QPointF QZVScreenDrawScene::clampToArea(const QPointF& p) const
{
    const QRectF a = getDrawRect();
    return QPointF(qMin(qMax(p.x(), a.left()), a.right()), qMin(qMax(p.y(), a.top()), a.bottom()));
}

// The gesture points are handed to items in their parent's coordinates. With a picture as parent
// they differ from scene coordinates by the picture's position; for a top-level item they are the
// same.
QPointF QZVScreenDrawScene::toParent(QGraphicsItem* item, const QPointF& scenePoint) const
{
    if (item && item->parentItem())
        return item->parentItem()->mapFromScene(scenePoint);
    return scenePoint;
}

void QZVScreenDrawScene::sceneStateChange(QGraphicsSceneMouseEvent* event)
{
    // With drawing on and a kind chosen, the place of the pointer decides. Otherwise the cursor
    // depends on whether there is a picture to handle.
    CursorState state;
    if (m_drawEnable && m_createType != QZVItemKind::Point)
        state = getDrawRect().contains(event->scenePos()) ? CursorDraw : CursorForbidden;
    else
        state = m_pictureItem ? CursorNormal : CursorDraw;
    OnCursorStyleChange(state);
}

void QZVScreenDrawScene::OnCursorStyleChange(CursorState state)
{
    // This runs on mouse moves, so an unchanged state returns before the cursor table is copied
    // and the viewports are touched.
    if (state == m_cursorState)
        return;
    m_cursorState = state;
    const QZVScreenDrawCursors table = cursorTable(this);
    QZVScreenDrawCursors::CursorShape role = QZVScreenDrawCursors::NormalCursor;
    if (state == CursorDraw)
        role = QZVScreenDrawCursors::DrawCursor;
    else if (state == CursorForbidden)
        role = QZVScreenDrawCursors::ForbiddenCursor;
    const QList<QGraphicsView*> all = views();
    for (QGraphicsView* view : all) {
        if (view->viewport())
            view->viewport()->setCursor(table.getCursor(role));
    }
}

void QZVScreenDrawScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    sceneStateChange(event);
    const QPointF p = event->scenePos();
    const QRectF area = getDrawRect();
    // A press up to 6 units outside the area still reaches the items, so one at the edge can be
    // grabbed there, but the test below lets no new item start outside.
    if (!m_creating && !area.adjusted(-6, -6, 6, 6).contains(p))
        return;
    // Runs first so that Qt settles selection and focus; the checks further down rely on the
    // outcome of this very press.
    QGraphicsScene::mousePressEvent(event);
    if (!area.contains(p) || event->button() != Qt::LeftButton || !m_drawEnable)
        return;
    // A text stays in m_creating after the release, so a press can find it here. The press is used
    // up either way and starts no second item. Any other kind found here starts again from the new
    // point.
    if (m_creating) {
        if (auto text = dynamic_cast<QZVGraphicsTextItem*>(m_creating)) {
            if (!text->isCreating())
                m_creating = nullptr;
            return;
        }
        QZVGraphicsPaintObject* obj = paintObject(m_creating);
        obj->updateStartPoint(toParent(m_creating, p));
        obj->setIsCreating(false);
        return;
    }
    // A press on a text or a tag is meant for that item. Other kinds can be drawn over, provided
    // the press did not select or focus anything.
    if (QGraphicsItem* top = itemAt(p, QTransform())) {
        if (top->type() == QZVItemKind::Text || top->type() == QZVItemKind::SortTag)
            return;
    }
    if (focusItem() || !selectedItems().isEmpty())
        return;
    QGraphicsItem* item = createItem();
    if (!item)
        return;
    QZVGraphicsPaintObject* obj = paintObject(item);
    const int kind = item->type();
    // These kinds are complete after a plain click, so they count as being created from the press
    // on. The others get the mark on the first move, and without it the release throws them away.
    if (kind == QZVItemKind::Text || kind == QZVItemKind::SortTag || kind == QZVItemKind::Sprayer)
        obj->setIsCreating(true);
    obj->updateStartPoint(toParent(item, p));
}

void QZVScreenDrawScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    sceneStateChange(event);
    if (m_creating) {
        QPointF p = event->scenePos();
        // A drag that leaves the area goes on along its edge, so the shape does not grow past it.
        if (!getDrawRect().contains(p))
            p = clampToArea(p);
        if (!focusItem() && m_drawEnable) {
            QZVGraphicsPaintObject* obj = paintObject(m_creating);
            // Marks the gesture as a real drag, which is what the release checks before it keeps
            // the item.
            obj->setIsCreating(true);
            obj->updateMovePoint(toParent(m_creating, p));
        }
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void QZVScreenDrawScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Texts are left out because they end through emitCreateItemFinish, when typing is over and
    // not when the button goes up.
    if (m_creating && m_creating->type() != QZVItemKind::Text) {
        QZVGraphicsPaintObject* obj = paintObject(m_creating);
        // A click without a drag made nothing visible to keep. The item is dropped without an undo
        // record and without a count signal.
        if (!obj->isCreating() && !m_creating->isSelected()) {
            QGraphicsItem* dropped = m_creating;
            m_creating = nullptr;
            removeItem(dropped);
            delete dropped;
        } else {
            QGraphicsItem* item = m_creating;
            QPointF p = event->scenePos();
            if (!getDrawRect().contains(p))
                p = clampToArea(p);
            obj->updateEndPoint(toParent(item, p));
            obj->setIsCreating(false);
            // Cleared before the finish step, so slots that run from its signals no longer see an
            // item under construction.
            m_creating = nullptr;
            createItemFinish(item);
        }
    }
    QGraphicsScene::mouseReleaseEvent(event);
}

void QZVScreenDrawScene::drawBackground(QPainter*, const QRectF&)
{
    // Whatever lies behind the view shows through.
}

// As a child of the picture a drawing moves with it, and setParentItem also brings it into the
// picture's scene. Either way the scene then owns the item.
void QZVScreenDrawScene::placeItem(QGraphicsItem* item)
{
    if (m_pictureItem)
        item->setParentItem(m_pictureItem);
    else
        addItem(item);
}

QGraphicsItem* QZVScreenDrawScene::createItem()
{
    int kind = m_createType;
    // The controller's kind wins over setCreateItemType and is copied back, so the cursor state
    // follows the same kind.
    if (m_ctrl) {
        kind = m_ctrl->getCurShapeType();
        m_createType = kind;
    }
    QGraphicsItem* item = nullptr;
    switch (kind) {
    case QZVItemKind::Line: item = new QZVGraphicsLineItem(); break;
    case QZVItemKind::Rect: item = new QZVGraphicsRectItem(); break;
    case QZVItemKind::Path: item = new QZVGraphicsPathItem(); break;
    case QZVItemKind::Ellipse: item = new QZVGraphicsEllipseItem(); break;
    case QZVItemKind::Text: item = new QZVGraphicsTextItem(); break;
    case QZVItemKind::ArrowLine: item = new QZVGraphicsArrowLineItem(); break;
    case QZVItemKind::SortTag: {
        int number = 1;
        if (m_ctrl) {
            // Automatic numbering fills gaps and leaves the controller's counter alone. Manual
            // numbering uses the counter and moves it on: at 5 the tag gets 5 and the next one 6.
            // Without a controller the number is 1.
            if (m_ctrl->getAutoIndex()) {
                number = getItemAutoIndex(QZVItemKind::SortTag);
            } else {
                number = m_ctrl->getSortTagIndex();
                m_ctrl->setSortTagIndex(number + 1);
            }
        }
        item = new QZVGraphicsSortTagItem(number);
        break;
    }
    case QZVItemKind::Sprayer: item = new QZVGraphicsSprayerItem(); break;
    case QZVItemKind::Eraser: item = new QZVGraphicsEraserItem(); break;
    case QZVItemKind::Marker: item = new QZVGraphicsMarkerItem(); break;
    default: break;
    }
    // Also set when the kind is Point or unknown, so m_creating is then null and the press ends
    // without an item.
    m_creating = item;
    if (!item)
        return nullptr;
    placeItem(item);
    if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
        connect(text, &QZVGraphicsTextItem::emitCreateItemFinish, this, &QZVScreenDrawScene::OnCreateTextItemFinish);
    if (m_ctrl) {
        QZVScreenShotStyleInfo style;
        m_ctrl->getShotStyleInfo(style, kind);
        paintObject(item)->setStyleInfo(style);
    }
    // With editing switched off in the manager, new drawings cannot be moved, selected or focused.
    // Texts are spared because typing needs the focus; createItemFinish disables them afterwards.
    if (m_drawManager && !m_drawManager->getEidtDrawItem() && kind != QZVItemKind::Text) {
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setFlag(QGraphicsItem::ItemIsFocusable, false);
    }
    return item;
}

// Without an undo stack this returns at once, so there is neither a record nor a count or finish
// signal.
void QZVScreenDrawScene::createItemFinish(QGraphicsItem* item)
{
    if (!item || !m_undoStack)
        return;
    QZVGraphicsItemInfo info;
    getInfoOf(item, info);
    if (m_drawManager && !m_drawManager->getEidtDrawItem())
        item->setEnabled(false);
    // QUndoStack::push calls the command's redo() at once, at a time when the item is already in
    // the scene.
    m_undoStack->push(new QZVSCItemCreateCommand(this, info));
    OnItemCountChange();
    emit emitCreateNewItemFinish(item->type());
}

// Relies on sender(), so it works only as a slot called by the text's signal. A signal from a text
// that is not the one being created is ignored.
void QZVScreenDrawScene::OnCreateTextItemFinish()
{
    auto text = qobject_cast<QZVGraphicsTextItem*>(sender());
    if (!text || text != m_creating)
        return;
    m_creating = nullptr;
    // A text left empty is removed without an undo record, as there is nothing to bring back.
    if (!text->toPlainText().isEmpty()) {
        text->setIsCreating(false);
        createItemFinish(text);
    } else {
        // Deleting the sender inside its own signal is unsafe: let it return first.
        removeItem(text);
        text->deleteLater();
        if (m_selectedItem == text)
            m_selectedItem = nullptr;
        OnItemCountChange();
    }
}

int QZVScreenDrawScene::getItemAutoIndex(int itemType)
{
    QList<int> numbers;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        if (item->type() != itemType)
            continue;
        if (auto base = dynamic_cast<QZVBaseGraphicsItem*>(item))
            numbers.append(base->getItemIndex());
    }
    // Walks the sorted numbers and stops at the first gap. For 1, 2, 4 the candidate goes 1, 2, 3
    // and stops before 4, giving 3. A duplicate as in 1, 1, 3 leaves it at 2, and no tags at all
    // give 1.
    std::sort(numbers.begin(), numbers.end());
    int candidate = 1;
    for (int n : qAsConst(numbers)) {
        if (candidate < n)
            break;
        candidate = n + 1;
    }
    return candidate;
}

void QZVScreenDrawScene::OnSelectedItemChange()
{
    m_selectedItem = nullptr;
    const QList<QGraphicsItem*> selected = selectedItems();
    // Just a single selected drawing is reported as current. The picture's type is not below
    // Picture, so selecting it alone sends no signal, while none or several selected items send
    // null.
    if (selected.size() == 1) {
        QGraphicsItem* item = selected.first();
        if (item->type() < QZVItemKind::Picture) {
            m_selectedItem = item;
            emit emitSelectItemChange(item);
        }
        return;
    }
    emit emitSelectItemChange(nullptr);
}

void QZVScreenDrawScene::cleanAllSelected()
{
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        item->setSelected(false);
        // Deselecting does not end text editing; the focus has to go as well.
        if (item->type() == QZVItemKind::Text)
            item->clearFocus();
    }
}

int QZVScreenDrawScene::drawItemCount() const
{
    int count = 0;
    const QList<QGraphicsItem*> all = items();
    for (QGraphicsItem* item : all) {
        if (QZVItemKind::isAnnotationKind(item->type()))
            ++count;
    }
    return count;
}

void QZVScreenDrawScene::OnItemCountChange()
{
    emit emitItemCountChange(drawItemCount());
}

void QZVScreenDrawScene::deleteItem(QGraphicsItem* item, bool sendCount)
{
    if (!item)
        return;
    // The scene and the controller both let go of the item while it still exists, so neither is
    // left with a pointer to freed memory.
    if (item == m_selectedItem) {
        m_selectedItem = nullptr;
        if (m_ctrl)
            m_ctrl->setCurSelectItme(nullptr);
    }
    if (item == m_creating)
        m_creating = nullptr;
    // Type, area and id are read while the item is in place; the area has to be mapped to the
    // scene before the item leaves it.
    const bool eraser = item->type() == QZVItemKind::Eraser;
    const QRectF erased = item->mapRectToScene(item->boundingRect());
    const qint64 id = drawItemId(item);
    removeItem(item);
    // Comes after removeItem, so the eraser is no longer among items() when the earlier drawings
    // work out what is erased.
    if (eraser)
        refrushBeforeItem(id, erased);
    delete item;
    if (sendCount)
        OnItemCountChange();
}

void QZVScreenDrawScene::deleteSelectedItem()
{
    if (!m_selectedItem)
        return;
    // The record is taken before the item is deleted. By the time the command is pushed, and its
    // redo() runs, the item is gone.
    QZVGraphicsItemInfo info;
    getInfoOf(m_selectedItem, info);
    deleteItem(m_selectedItem, true);
    // Without a stack the item is still removed, unrecorded.
    if (m_undoStack)
        m_undoStack->push(new QZVSCItemRemoveCommand(this, info));
}

void QZVScreenDrawScene::clearDrawItem()
{
    m_selectedItem = nullptr;
    if (m_creating) {
        if (m_creating->type() != QZVItemKind::Text)
            m_creating->clearFocus();
        // Forgotten before the focus is cleared: OnCreateTextItemFinish then ignores a finish
        // signal from an unfinished text, which is removed with the rest below.
        m_creating = nullptr;
    }
    // A text being edited records its edit now, not after the Clear All.
    if (QGraphicsItem* focused = focusItem())
        focused->clearFocus();
    QList<QZVGraphicsItemInfo> infos;
    QList<QGraphicsItem*> doomed;
    // Oldest first, so an undo re-creates them in their erasing order.
    const QList<QGraphicsItem*> all = sortedById(items());
    for (QGraphicsItem* item : all) {
        if (!QZVItemKind::isAnnotationKind(item->type()))
            continue;
        auto text = dynamic_cast<QZVGraphicsTextItem*>(item);
        // An empty text is deleted too but gets no record, so an undo does not bring back blank
        // items.
        if (!text || !text->toPlainText().isEmpty()) {
            QZVGraphicsItemInfo info;
            getInfoOf(item, info);
            infos.append(info);
        }
        doomed.append(item);
    }
    // Pushed while the items still exist. The loop below deletes them, so the redo() that push()
    // triggers must not do so itself.
    if (m_undoStack)
        m_undoStack->push(new QZVSCItemRemoveAllCommand(this, infos));
    for (QGraphicsItem* item : qAsConst(doomed)) {
        removeItem(item);
        delete item;
    }
    OnItemCountChange();
}

void QZVScreenDrawScene::clearAllItem()
{
    // The pointers are reset before clear() deletes what they refer to, so code reached during the
    // clearing, such as getDrawRect, does not follow a dead one.
    m_pictureItem = nullptr;
    m_selectedItem = nullptr;
    m_creating = nullptr;
    m_editPicture = false;
    clear();
    // Older commands would re-create the drawings of what was shown before.
    if (m_undoStack)
        m_undoStack->clear();
    OnItemCountChange();
}

// The inverse of getInfoOf: the kind decides which fields of the record are used. An unsupported
// kind returns null and sends no count; otherwise the scene owns the returned item.
QGraphicsItem* QZVScreenDrawScene::addItemByInfo(const QZVGraphicsItemInfo& info, bool sendCount)
{
    QGraphicsItem* item = nullptr;
    switch (info.itemType) {
    case QZVItemKind::Line: item = new QZVGraphicsLineItem(info.line); break;
    case QZVItemKind::Rect: item = new QZVGraphicsRectItem(info.rect); break;
    case QZVItemKind::Path: item = new QZVGraphicsPathItem(info.path); break;
    case QZVItemKind::Ellipse: item = new QZVGraphicsEllipseItem(info.rect); break;
    case QZVItemKind::Text: item = new QZVGraphicsTextItem(); break;
    case QZVItemKind::ArrowLine: item = new QZVGraphicsArrowLineItem(info.line); break;
    case QZVItemKind::SortTag: item = new QZVGraphicsSortTagItem(info.rect, info.data.toInt()); break;
    case QZVItemKind::Sprayer: item = new QZVGraphicsSprayerItem(info.path, info.image); break;
    case QZVItemKind::Eraser: item = new QZVGraphicsEraserItem(info.path); break;
    case QZVItemKind::Marker: item = new QZVGraphicsMarkerItem(info.path); break;
    default: return nullptr;
    }
    auto text = dynamic_cast<QZVGraphicsTextItem*>(item);
    auto base = dynamic_cast<QZVBaseGraphicsItem*>(item);
    // The id is restored from the record before the item enters the scene, so it takes its old
    // place in the erasing order at once. A kind that passed the switch is either a text or a base
    // item, so one of the two pointers is set.
    if (text) {
        text->setItemId(info.itemId);
        text->setStyleInfo(info.styleInfo);
    } else {
        base->setItemId(info.itemId);
        base->setPointsVisible(false);
        base->setStyleInfo(info.styleInfo);
    }
    placeItem(item);
    // A returning eraser changes what older drawings show. This has to follow placeItem, because
    // the mapping and the search need the eraser in the scene.
    if (item->type() == QZVItemKind::Eraser)
        refrushBeforeItem(item, item->mapRectToScene(item->boundingRect()));
    if (text) {
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->updateItemGemoetry(info);
    }
    // No manager counts as editing allowed, as in createItem.
    if (!m_drawManager || m_drawManager->getEidtDrawItem()) {
        item->setCursor(cursorTable(this).getCursor(QZVScreenDrawCursors::NormalCursor));
    } else {
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setFlag(QGraphicsItem::ItemIsFocusable, false);
        if (text)
            text->setEnabled(false);
        else
            base->setPointsVisible(false);
    }
    if (sendCount)
        OnItemCountChange();
    return item;
}

void QZVScreenDrawScene::addItemByInfoList(const QList<QZVGraphicsItemInfo>& infos)
{
    // The count is held back for the single items and sent once after the list, so listeners do
    // not see the steps between.
    for (const QZVGraphicsItemInfo& info : infos)
        addItemByInfo(info, false);
    OnItemCountChange();
}

void QZVScreenDrawScene::setDrawEnable(bool enable)
{
    m_drawEnable = enable;
    if (!enable)
        cleanAllSelected();
    // Without a picture, only the flag and the selection change.
    if (!m_pictureItem)
        return;
    // Dragging moves either the picture or the drawing tool, so the picture is movable just while
    // drawing is off.
    m_pictureItem->setFlag(QGraphicsItem::ItemIsMovable, !enable);
    const QList<QGraphicsItem*> children = m_pictureItem->childItems();
    for (QGraphicsItem* child : children) {
        if (!QZVItemKind::isAnnotationKind(child->type()))
            continue;
        child->setEnabled(enable);
        if (!enable)
            child->setCursor(cursorTable(this).getCursor(QZVScreenDrawCursors::NormalCursor));
    }
}

void QZVScreenDrawScene::createItemTypeChange()
{
    // Lets go of the item without deleting it; it stays in the scene, and later moves and releases
    // no longer reach it.
    m_creating = nullptr;
}

void QZVScreenDrawScene::setItemStyle(QGraphicsItem* item, const QZVScreenShotStyleInfo& style)
{
    if (QZVGraphicsPaintObject* obj = paintObject(item))
        obj->setStyleInfo(style);
}

// ---- the edited picture and its export ----

void QZVScreenDrawScene::setEditPicture(const QImage& image)
{
    // Comes first: it deletes the old picture with its drawings and connections and empties the
    // undo stack, whose records belong to the old picture.
    clearAllItem();
    m_pictureItem = new QZVGraphicsPictureItem(QRect(0, 0, image.width(), image.height()), image, nullptr);
    addItem(m_pictureItem);
    m_editPicture = true;
    centerEditPicture();
    // Kept enabled: a disabled picture would disable the drawings on it too.
    m_pictureItem->setFlag(QGraphicsItem::ItemIsMovable, !m_drawEnable);
    if (m_drawManager) {
        m_pictureItem->setClipMaskCol(m_drawManager->getClipMaskCol());
        m_pictureItem->setShowClipMask(m_drawManager->getShowClipMask());
    }
    connect(m_pictureItem, &QZVGraphicsPictureItem::emitHasChanged, this, &QZVScreenDrawScene::emitPictureHasChange);
    connect(this, &QZVScreenDrawScene::emitItemCountChange, m_pictureItem, &QZVGraphicsPictureItem::OnItemCountChange);
}

void QZVScreenDrawScene::centerEditPicture()
{
    if (!m_pictureItem)
        return;
    const QRect r = m_pictureItem->rect();
    // Integer division keeps the offset whole: a width of 100 gives 49, a width of 101 gives 50.
    const QPointF centre((r.width() - 1) / 2, (r.height() - 1) / 2);
    m_pictureItem->setPos(sceneRect().center() - centre);
}

bool QZVScreenDrawScene::getClipPictrue() const
{
    return m_pictureItem && m_pictureItem->isClipping();
}

QImage QZVScreenDrawScene::getEditPictrue()
{
    if (!m_pictureItem)
        return QImage();
    // The crop in scene coordinates, normalized so that width and height are not negative.
    // Fractions are cut off: 99.7 becomes 99 pixels, and anything below one pixel returns a null
    // image.
    const QRectF source = m_pictureItem->getPictureRect().normalized();
    const int w = int(source.width());
    const int h = int(source.height());
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; filling it leaves the places where nothing is painted
    // transparent.
    image.fill(Qt::transparent);
    m_pictureItem->cleanAllSelected();
    m_pictureItem->setIsSaving(true);
    // Remembered because the crop mode is switched off for the export and the picture would then
    // no longer report it. It is switched on again afterwards.
    const bool clipping = m_pictureItem->isClipping();
    if (clipping) {
        setDrawEnable(true);
        m_pictureItem->onClipPicture(false);
    }
    {
        // The block ends the painter before the image is returned.
        QPainter painter(&image);
        render(&painter, QRectF(0, 0, w, h), source, Qt::KeepAspectRatio);
    }
    m_pictureItem->setIsSaving(false);
    if (clipping) {
        setDrawEnable(false);
        m_pictureItem->onClipPicture(true);
    }
    return image;
}

void QZVScreenDrawScene::onClipPicture(bool clip)
{
    if (!m_pictureItem)
        return;
    // Cropping and drawing exclude each other. Starting a crop turns drawing off, which also drops
    // the selection and disables the drawings on the picture.
    setDrawEnable(!clip);
    m_pictureItem->onClipPicture(clip);
}

void QZVScreenDrawScene::onViewScaleChange(double scale)
{
    m_viewScale = scale;
    if (m_pictureItem)
        m_pictureItem->onViewScaleChange(scale);
}

QRectF QZVScreenDrawScene::itemsRect(bool realRect) const
{
    QRectF all;
    bool first = true;
    const QList<QGraphicsItem*> list = items();
    for (QGraphicsItem* item : list) {
        if (item->type() <= QZVItemKind::Point)
            continue;
        QRectF r;
        if (!realRect)
            r = item->boundingRect();
        else if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
            r = text->getRealRect();
        else if (auto base = dynamic_cast<QZVBaseGraphicsItem*>(item))
            r = base->getRealRect();
        r.translate(item->pos());
        // The first rectangle is taken as it is, because a union starting from an empty one would
        // stretch to the origin. Items spanning 50 to 80 and 90 to 120 give 50 to 120, not 0 to
        // 120. With nothing to measure, the result is a zero rectangle.
        if (first) {
            all = r;
            first = false;
        } else {
            all.setLeft(qMin(all.left(), r.left()));
            all.setTop(qMin(all.top(), r.top()));
            all.setRight(qMax(all.right(), r.right()));
            all.setBottom(qMax(all.bottom(), r.bottom()));
        }
    }
    return first ? QRectF(0, 0, 0, 0) : all;
}

#include "moc_QZVScreenDrawScene.cpp"
