/*
 * Joins Qt's editable text item with the paint object interface that the other annotations' style
 * and pointer handling goes through. Pointer points come in through updateStartPoint, records
 * through getItemInfo and updateItemGemoetry, and the protected event handlers decide when a
 * change is complete. The id links the item to its undo commands, which look it up anew each time.
 */
#pragma once
// A typed text annotation on the standard editable text item: placed by a
// click, typed into until it loses the focus, then moved or edited again, each
// change one undo step. It stays inside the drawing area.

#include "QZVGraphicsPaintObject.h"
#include "QZVScreenDrawManager.h"

#include <QCursor>
#include <QGraphicsTextItem>

class QZVScreenDrawScene;

class QZVGraphicsTextItem : public QGraphicsTextItem, public QZVGraphicsPaintObject
{
    Q_OBJECT
public:
    explicit QZVGraphicsTextItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return QZVItemKind::Text; }

    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    void setStyleInfo(const QZVScreenShotStyleInfo& style) override;
    QRectF getRealRect() const;

    qreal getTextWidth() const;
    qreal getTextHeight() const;
    void getItemInfo(QZVGraphicsItemInfo& info);
    void updateItemGemoetry(const QZVGraphicsItemInfo& info);
    qint64 getItemId() const { return m_itemId; }
    // The snapshot's id changes too, because undo searches the scene with the id in the before
    // record; a stale one would miss this item.
    void setItemId(const qint64& id) { m_itemId = m_oldInfo.itemId = id; }
    void setUseRotate(bool on);
    bool getEditEnable() const;
    QRectF getRotateBtnRect() const;
    double getMouseMoveAngle(const QPointF& a, const QPointF& b) const;

signals:
    // Emitted when a new item loses the focus, in place of an undo command for the change.
    void emitCreateItemFinish();

public slots:
    void OnCenterRotate(double angle);

protected slots:
    void OnTextItemChanged();
    void OnPositionChanged();
    void OnTextChange();
    void OnFontSizeChange();
    QCursor getCursor(QZVScreenDrawCursors::CursorShape shape);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QZVScreenDrawScene* drawScene() const;
    // The drawing area in the parent's coordinates.
    QRectF limitArea() const;
    void recordChange();
    void refreshHoverCursor(const QPointF& pos);

    // Widens boundingRect and shape, and lets presses on the rotate button start a turn.
    bool m_useRotate = false;
    // Set by a press or a move on the rotate button and cleared at release.
    bool m_rotating = false;
    QPointF m_pressPoint;
    // The before side of the next change command; renewed after each recorded change, on focus in
    // and after a restore.
    QZVGraphicsItemInfo m_oldInfo;
    qint64 m_itemId;
};
