#pragma once
// The graphics scene on which annotations are drawn: its drawing area, its
// draw manager and undo stack, and the erasing order that the items query.

#include "QZVScreenDrawManager.h"

#include <QGraphicsScene>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QUndoStack;

class QZVScreenDrawScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit QZVScreenDrawScene(QObject* parent = nullptr);
    ~QZVScreenDrawScene() override;

    void setDrawManager(QZVScreenDrawManager* manager) { m_drawManager = manager; }
    QZVScreenDrawManager* getDrawManager() const { return m_drawManager; }
    void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }
    QUndoStack* undoStack() const { return m_undoStack; }

    // The area in which drawing is allowed.
    void setDrawRect(const QRectF& rect) { m_drawRect = rect; }
    QRectF getDrawRect() const;

    // True when the drawings lie over a still picture rather than the live
    // screen; it decides how erasers take effect.
    bool isEditPicture() const { return m_editPicture; }
    void setIsEditPicture(bool on) { m_editPicture = on; }

    // Union of the hit shapes of every eraser made after the item.
    QPainterPath getClipPath(QGraphicsItem* item);
    // Whether an eraser was made after the item.
    bool itemWithErasure(QGraphicsItem* item);
    // Repaints the earlier drawings under rect (scene coordinates).
    void refrushBeforeItem(QGraphicsItem* item, const QRectF& rect);
    void refrushBeforeItem(qint64 itemId, const QRectF& rect);

    // Repaints an item whole on every view and export: a device cache hands a
    // repaint to the first device that paints and only shifts its picture for
    // a move, while erasing changes what an item paints where it stands.
    static void repaintWhole(QGraphicsItem* item);
    // The id of a drawing item; 0 (and hasId false) for any other item.
    static qint64 drawItemId(const QGraphicsItem* item, bool* hasId = nullptr);
    // The cursor table that applies in a scene: the manager's, else defaults.
    static QZVScreenDrawCursors cursorTable(const QGraphicsScene* scene);

private:
    QList<QGraphicsItem*> sortedById(QList<QGraphicsItem*> items) const;

    QZVScreenDrawManager* m_drawManager = nullptr;
    QUndoStack* m_undoStack = nullptr;
    QRectF m_drawRect = QRectF(0, 0, 0, 0);
    bool m_editPicture = false;
};

// The erasing order: oldest item first. A null first item is never less.
bool compareItemById(QGraphicsItem* first, QGraphicsItem* second);
