#include "QZVSCUndoCommand.h"

#include "QZVBaseGraphicsItem.h"
#include "QZVScreenDrawScene.h"

QZVSCBaseUndoCommand::QZVSCBaseUndoCommand(QUndoCommand* parent)
    : QUndoCommand(parent)
{
}

bool QZVSCBaseUndoCommand::canRedo()
{
    if (!m_firstRedoDone) {
        m_firstRedoDone = true;
        return false;
    }
    return true;
}

QGraphicsItem* QZVSCBaseUndoCommand::findItem(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info)
{
    if (!scene)
        return nullptr;
    return findItem(scene->items(), info.itemId);
}

QGraphicsItem* QZVSCBaseUndoCommand::findItem(const QList<QGraphicsItem*>& items, qint64 itemId)
{
    for (QGraphicsItem* item : items) {
        bool hasId = false;
        const qint64 id = QZVScreenDrawScene::drawItemId(item, &hasId);
        if (hasId && id == itemId)
            return item;
    }
    return nullptr;
}

void QZVSCBaseUndoCommand::updateItem(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info)
{
    if (!scene)
        return;
    QGraphicsItem* item = findItem(scene, info);
    if (auto base = dynamic_cast<QZVBaseGraphicsItem*>(item))
        base->updateItemGemoetry(info);
}

QZVSCItemChangeCommand::QZVSCItemChangeCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& before,
                                               const QZVGraphicsItemInfo& after, QUndoCommand* parent)
    : QZVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_before(before)
    , m_after(after)
{
    setText(QStringLiteral("Item change"));
}

void QZVSCItemChangeCommand::undo()
{
    updateItem(m_scene, m_before);
}

void QZVSCItemChangeCommand::redo()
{
    if (!canRedo())
        return;
    updateItem(m_scene, m_after);
}
