#pragma once
// The round grip a selected shape shows at its ends or corners. It reports each
// drag step to its owner, which reshapes itself; it never changes the owner.

#include "QZVScreenDrawManager.h"

#include <QAbstractGraphicsShapeItem>
#include <QObject>

class QZVGraphicsPointItem : public QObject, public QAbstractGraphicsShapeItem
{
    Q_OBJECT
public:
    enum PointType : int {
        GrabPoint = 0,   // takes presses, does not follow a drag
        MovePoint = 1,   // follows a drag
        DecoratePoint = 2, // presses go to the items below
    };

    QZVGraphicsPointItem(PointType type, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    PointType pointType() const { return m_pointType; }
    void setPointType(const PointType& type) { m_pointType = type; }
    QCursor getCursor(QZVScreenDrawCursors::CursorShape shape) const;
    QZVSSItemPointSytleInfo getStyleInfo();
    void setStyleInfo(const QZVSSItemPointSytleInfo& style);
    void setItemSize(const QSize& size);
    int getItemSize() const;
    void setColor(const QColor& color) { m_color = color; }
    bool autoDisplay() const { return m_autoDisplay; }
    void setAutoDisplay(bool on) { m_autoDisplay = on; }
    double getMouseMoveAngle(const QPointF& a, const QPointF& b) const;

signals:
    void emitOperateStart();
    void emitPointChange(QPointF point);
    void emitOperateFinished();
    void emitRotateAngle(double angle);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    PointType m_pointType;
    QSize m_size = QSize(10, 10);
    QColor m_color = QColor(255, 255, 255, 255);
    QZVSSItemPointSytleInfo m_style;
    bool m_autoDisplay = false;
    QPointF m_grabOffset; // handle minus pointer at the press, in the scene
};
