#include "QZVScreenDrawScene.h"

#include "QZVBaseGraphicsItem.h"

#include <algorithm>

QZVScreenDrawScene::QZVScreenDrawScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

QZVScreenDrawScene::~QZVScreenDrawScene() = default;

QRectF QZVScreenDrawScene::getDrawRect() const
{
    return m_drawRect;
}

qint64 QZVScreenDrawScene::drawItemId(const QGraphicsItem* item, bool* hasId)
{
    if (hasId)
        *hasId = false;
    if (!item)
        return 0;
    if (auto base = dynamic_cast<const QZVBaseGraphicsItem*>(item)) {
        if (hasId)
            *hasId = true;
        return base->getItemId();
    }
    return 0;
}

QZVScreenDrawCursors QZVScreenDrawScene::cursorTable(const QGraphicsScene* scene)
{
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
    item->update();
}

bool compareItemById(QGraphicsItem* first, QGraphicsItem* second)
{
    if (!first)
        return false;
    return QZVScreenDrawScene::drawItemId(first) < QZVScreenDrawScene::drawItemId(second);
}

QList<QGraphicsItem*> QZVScreenDrawScene::sortedById(QList<QGraphicsItem*> list) const
{
    std::stable_sort(list.begin(), list.end(), compareItemById);
    return list;
}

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
    const Qt::FillRule rule = clip.fillRule();
    clip.setFillRule(Qt::WindingFill);
    clip = clip.simplified();
    clip.setFillRule(rule);
    return clip;
}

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
        if (other == item || !compareItemById(other, item))
            continue;
        if (QZVItemKind::isAnnotationKind(other->type()) && other->type() != QZVItemKind::Eraser)
            repaintWhole(other);
    }
}

void QZVScreenDrawScene::refrushBeforeItem(qint64 itemId, const QRectF& rect)
{
    const QList<QGraphicsItem*> under = sortedById(items(rect, Qt::IntersectsItemShape));
    for (QGraphicsItem* other : under) {
        if (drawItemId(other) >= itemId)
            break;
        if (other->type() != QZVItemKind::Eraser)
            repaintWhole(other);
    }
}
