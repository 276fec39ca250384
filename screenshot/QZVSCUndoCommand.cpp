/*
 * Replays changes of the drawing scene from stored records rather than item pointers, because an
 * undo may delete an item and a redo build it again. Each redo asks canRedo first, since the
 * change has already been made when the command is pushed. Lookups go through findItem, and
 * changes through updateItem or the scene's add and delete calls.
 */
#include "QZVSCUndoCommand.h"

#include "QZVBaseGraphicsItem.h"
#include "QZVGraphicsTextItem.h"
#include "QZVScreenDrawScene.h"

QZVSCBaseUndoCommand::QZVSCBaseUndoCommand(QUndoCommand* parent)
    : QUndoCommand(parent)
{
}

// Has a side effect: the first call uses up the skip, so call it exactly once in each redo.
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

// Items without a drawing id are passed over, hence hasId: the returned number alone does not show
// whether it is real. Null means no match.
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

// Dispatches on the concrete type, as text items and the other drawing items have separate base
// classes. If the item is gone both casts give null and nothing happens.
void QZVSCBaseUndoCommand::updateItem(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info)
{
    if (!scene)
        return;
    QGraphicsItem* item = findItem(scene, info);
    if (auto text = dynamic_cast<QZVGraphicsTextItem*>(item))
        text->updateItemGemoetry(info);
    else if (auto base = dynamic_cast<QZVBaseGraphicsItem*>(item))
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
    // A destroyed scene makes the QPointer null, and updateItem then returns at once.
    updateItem(m_scene, m_before);
}

void QZVSCItemChangeCommand::redo()
{
    if (!canRedo())
        return;
    updateItem(m_scene, m_after);
}

QZVSCItemCreateCommand::QZVSCItemCreateCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info,
                                               QUndoCommand* parent)
    : QZVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_info(info)
{
    setText(QStringLiteral("Create Item"));
}

void QZVSCItemCreateCommand::undo()
{
    if (m_scene)
        m_scene->deleteItem(findItem(m_scene, m_info), true);
}

void QZVSCItemCreateCommand::redo()
{
    // canRedo stands first so that the push's own call is counted even if the scene is already
    // gone.
    if (!canRedo() || !m_scene)
        return;
    m_scene->addItemByInfo(m_info, true);
}

QZVSCItemRemoveCommand::QZVSCItemRemoveCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info,
                                               QUndoCommand* parent)
    : QZVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_info(info)
{
    setText(QStringLiteral("Delete Item"));
}

void QZVSCItemRemoveCommand::undo()
{
    // Never doubles an item that is back already.
    if (m_scene && !findItem(m_scene, m_info))
        m_scene->addItemByInfo(m_info, true);
}

void QZVSCItemRemoveCommand::redo()
{
    if (!canRedo() || !m_scene)
        return;
    m_scene->deleteItem(findItem(m_scene, m_info), true);
}

QZVSCItemRemoveAllCommand::QZVSCItemRemoveAllCommand(QZVScreenDrawScene* scene, QList<QZVGraphicsItemInfo> infos,
                                                     QUndoCommand* parent)
    : QZVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_infos(std::move(infos))
{
    setText(QStringLiteral("Remove All"));
}

void QZVSCItemRemoveAllCommand::undo()
{
    if (m_scene)
        m_scene->addItemByInfoList(m_infos);
}

void QZVSCItemRemoveAllCommand::redo()
{
    canRedo();
}
