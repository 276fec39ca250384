/*
 * Applies the style saved before or after a change to the item with the stored id, skipping the
 * redo that the push itself makes.
 */
#include "QZVSCStyleChangeCommand.h"

#include "QScreenToolBox.h"

QZVSCStyleChangeCommand::QZVSCStyleChangeCommand(QScreenToolBox* toolBox, QZVScreenDrawScene* scene,
                                                 const qint64& itemId, const ScreenDrawPro& before,
                                                 const ScreenDrawPro& after, QUndoCommand* parent)
    : QZVSCBaseUndoCommand(parent)
    , m_toolBox(toolBox)
    , m_scene(scene)
    , m_itemId(itemId)
    , m_before(before)
    , m_after(after)
{
}

void QZVSCStyleChangeCommand::apply(const ScreenDrawPro& pro)
{
    // Both pointers are QPointers and turn null when their object is destroyed, so a command
    // outliving either does nothing.
    if (!m_scene || !m_toolBox)
        return;
    if (QGraphicsItem* item = findItem(m_scene->items(), m_itemId))
        m_toolBox->setCurScreenDrawPro(item, pro);
}

void QZVSCStyleChangeCommand::undo() { apply(m_before); }

void QZVSCStyleChangeCommand::redo()
{
    if (canRedo())
        apply(m_after);
}
