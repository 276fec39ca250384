#pragma once
// Undo commands of the drawing scene. A command is pushed after its change is
// made, so its first redo does nothing; commands find items by id alone.

#include "QZVGraphicsItemInfo.h"

#include "QZVScreenDrawScene.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>

class QZVSCBaseUndoCommand : public QUndoCommand
{
public:
    explicit QZVSCBaseUndoCommand(QUndoCommand* parent = nullptr);

    // False on its first call (the push's own redo), true afterwards.
    bool canRedo();
    static QGraphicsItem* findItem(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info);
    static QGraphicsItem* findItem(const QList<QGraphicsItem*>& items, qint64 itemId);
    // The first item with the record's id takes the record's geometry.
    static void updateItem(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info);

private:
    bool m_firstRedoDone = false;
};

class QZVSCItemChangeCommand : public QZVSCBaseUndoCommand
{
public:
    QZVSCItemChangeCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& before,
                           const QZVGraphicsItemInfo& after, QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;

private:
    QPointer<QZVScreenDrawScene> m_scene; // the host may drop the scene first
    QZVGraphicsItemInfo m_before;
    QZVGraphicsItemInfo m_after;
};

class QZVSCItemCreateCommand : public QZVSCBaseUndoCommand
{
public:
    QZVSCItemCreateCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info, QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;

private:
    QPointer<QZVScreenDrawScene> m_scene;
    QZVGraphicsItemInfo m_info;
};

class QZVSCItemRemoveCommand : public QZVSCBaseUndoCommand
{
public:
    QZVSCItemRemoveCommand(QZVScreenDrawScene* scene, const QZVGraphicsItemInfo& info, QUndoCommand* parent = nullptr);
    void undo() override;
    void redo() override;

private:
    QPointer<QZVScreenDrawScene> m_scene;
    QZVGraphicsItemInfo m_info;
};

class QZVSCItemRemoveAllCommand : public QZVSCBaseUndoCommand
{
public:
    QZVSCItemRemoveAllCommand(QZVScreenDrawScene* scene, QList<QZVGraphicsItemInfo> infos,
                              QUndoCommand* parent = nullptr);
    void undo() override;
    // A later redo does nothing: no host offers redo.
    void redo() override;

private:
    QPointer<QZVScreenDrawScene> m_scene;
    QList<QZVGraphicsItemInfo> m_infos;
};
