#pragma once
// The graphics scene on which annotations are drawn: its drawing area, its
// draw manager and undo stack, and the erasing order that the items query.

#include "QZVScreenDrawManager.h"

#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QUndoStack;
class QZVGraphicsPaintObject;
class QZVGraphicsPictureItem;
class QZVScreenDrawProEditorCtrl;

class QZVScreenDrawScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // The pointer's place as the scene last showed it in the cursor.
    enum CursorState : int { CursorNormal = 0, CursorForbidden = 1, CursorDraw = 2 };

    explicit QZVScreenDrawScene(QObject* parent = nullptr);
    ~QZVScreenDrawScene() override;

    bool drawEnable() const { return m_drawEnable; }
    void setScreenShotCtrl(QZVScreenDrawProEditorCtrl* ctrl);
    QZVScreenDrawProEditorCtrl* screenShotCtrl() const { return m_ctrl; }
    // The kind a press creates when no controller is set.
    void setCreateItemType(int type) { m_createType = type; }
    QGraphicsItem* selectedItem() const { return m_selectedItem; }

    // Replaces everything with a picture to draw on, centred in the scene.
    void setEditPicture(const QImage& image);
    void centerEditPicture();
    // The picture with its drawings, cut to the crop; null without a picture.
    QImage getEditPictrue();
    QZVGraphicsPictureItem* getPictureItem() const { return m_pictureItem; }
    bool getClipPictrue() const;
    double getViewScale() const { return m_viewScale; }
    // Union of the items' rectangles, moved by their positions; outlines when
    // realRect, else bounding rectangles.
    QRectF itemsRect(bool realRect) const;

    QGraphicsItem* createItem();
    void createItemFinish(QGraphicsItem* item);
    void sceneStateChange(QGraphicsSceneMouseEvent* event);
    void OnCursorStyleChange(CursorState state);
    void OnItemCountChange();
    // The smallest positive tag number not in use by items of the kind.
    int getItemAutoIndex(int itemType);
    QGraphicsItem* addItemByInfo(const QZVGraphicsItemInfo& info, bool sendCount);
    void addItemByInfoList(const QList<QZVGraphicsItemInfo>& infos);
    void deleteItem(QGraphicsItem* item, bool sendCount);
    void setItemStyle(QGraphicsItem* item, const QZVScreenShotStyleInfo& style);
    // The number of drawing items in the scene.
    int drawItemCount() const;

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

signals:
    void emitSelectItemChange(QGraphicsItem* item);
    void emitItemCountChange(int count);
    void emitPictureHasChange(bool changed);
    void emitCreateNewItemFinish(int type);

public slots:
    void deleteSelectedItem();
    void setDrawEnable(bool enable);
    void createItemTypeChange();
    void cleanAllSelected();
    void clearDrawItem();
    void clearAllItem();
    void onClipPicture(bool clip);
    void onViewScaleChange(double scale);

protected slots:
    void OnSelectedItemChange();
    void OnCreateTextItemFinish();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    static QZVGraphicsPaintObject* paintObject(QGraphicsItem* item);
    static void getInfoOf(QGraphicsItem* item, QZVGraphicsItemInfo& info);
    QPointF clampToArea(const QPointF& p) const;
    QPointF toParent(QGraphicsItem* item, const QPointF& scenePoint) const;
    void placeItem(QGraphicsItem* item);
    QList<QGraphicsItem*> sortedById(QList<QGraphicsItem*> items) const;

    QZVScreenDrawManager* m_drawManager = nullptr;
    QUndoStack* m_undoStack = nullptr;
    QRectF m_drawRect = QRectF(0, 0, 0, 0);
    bool m_editPicture = false;
    QGraphicsItem* m_creating = nullptr;
    QGraphicsItem* m_selectedItem = nullptr;
    int m_createType = QZVItemKind::Point;
    CursorState m_cursorState = CursorNormal;
    double m_viewScale = 1.0;
    bool m_drawEnable = false;
    QZVScreenDrawProEditorCtrl* m_ctrl = nullptr;
    QZVGraphicsPictureItem* m_pictureItem = nullptr;
};

// The erasing order: oldest item first. A null first item is never less.
bool compareItemById(QGraphicsItem* first, QGraphicsItem* second);
