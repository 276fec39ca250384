#pragma once
// Common base of every annotation shape except text: id, handles, the undo
// snapshot, cursors, the limit that keeps a dragged item in the drawing area,
// and clipping by later eraser strokes.

#include "QZVGraphicsPaintObject.h"
#include "QZVScreenDrawManager.h"

#include <QAbstractGraphicsShapeItem>
#include <QCursor>
#include <QList>
#include <QObject>

class QZVGraphicsPointItem;
class QZVScreenDrawScene;

class QZVBaseGraphicsItem : public QObject, public QAbstractGraphicsShapeItem, public QZVGraphicsPaintObject
{
    Q_OBJECT
public:
    explicit QZVBaseGraphicsItem(QGraphicsItem* parent = nullptr);
    ~QZVBaseGraphicsItem() override;

    // Kind, id, style and outline; each shape then adds its own geometry.
    virtual void getItemInfo(QZVGraphicsItemInfo& info);
    // Each shape takes its geometry first, then runs this step.
    virtual void updateItemGemoetry(const QZVGraphicsItemInfo& info);
    void setStyleInfo(const QZVScreenShotStyleInfo& style) override;
    // The shape's outline in item coordinates, normalized.
    virtual QRectF getRealRect() const = 0;
    void setIsCreating(bool on) override;
    virtual QCursor getCursor(QZVScreenDrawCursors::CursorShape shape) const;

    void setPointsVisible(bool visible);
    const QList<QZVGraphicsPointItem*>& points() const { return m_points; }
    qint64 getItemId() const { return m_itemId; }
    void setItemId(const qint64& id) { m_itemId = id; }
    int getItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index) { m_itemIndex = index; }
    bool getEditEnable() const;

    static QRectF adjustRectF(const QRectF& rect);
    static QPainterPath getShapeFromPath(const QPainterPath& path, const QPen& pen);

signals:
    void emitRectChange();

protected slots:
    virtual void itemGeometryChanged();
    virtual void updateOldItemInfo();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    virtual void itemCreateFinish();
    virtual void paintEraser(QPainter* painter);

    QZVScreenDrawScene* drawScene() const;

    // Eight resize handles in the order top-left, top middle, top-right, left
    // middle, right middle, bottom-left, bottom middle, bottom-right.
    void createRectHandles();
    void placeRectHandles(const QRectF& rect);
    // Corner handles show the diagonal of the corner they sit on.
    void refreshPointCursor(const QRectF& normalized);
    // The rectangle after the given handle moved to p; the opposite side stays.
    QRectF rectMovedByHandle(const QRectF& rect, QObject* handle, const QPointF& p) const;

    QPointF m_startPoint;
    QPointF m_curPoint;
    QPointF m_lastPoint;
    QList<QZVGraphicsPointItem*> m_points;
    QZVGraphicsItemInfo m_oldInfo;

private:
    qint64 m_itemId;
    int m_itemIndex = 1;
};
