#pragma once
// Undo of a style change (colour, pen width, font size) of one item, which
// it finds by id and restyles through the tool box.

#include "QScreenToolBoxCtr.h"
#include "QZVSCUndoCommand.h"

#include <QPointer>

class QScreenToolBox;

class QZVSCStyleChangeCommand : public QZVSCBaseUndoCommand
{
public:
    QZVSCStyleChangeCommand(QScreenToolBox* toolBox, QZVScreenDrawScene* scene, const qint64& itemId,
                            const ScreenDrawPro& before, const ScreenDrawPro& after, QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;

private:
    void apply(const ScreenDrawPro& pro);

    QPointer<QScreenToolBox> m_toolBox;
    QPointer<QZVScreenDrawScene> m_scene;
    qint64 m_itemId = 0;
    ScreenDrawPro m_before;
    ScreenDrawPro m_after;
};
