#pragma once
// An unfilled ellipse dragged out corner to corner, resized through eight
// handles. The rectangle is stored as drawn: width or height may be negative.

#include "QZVBaseGraphicsItem.h"

class QZVGraphicsEllipseItem : public QZVBaseGraphicsItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsEllipseItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsEllipseItem(const QRectF& rect, QGraphicsItem* parent = nullptr);

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    QRectF getRealRect() const override;
    int type() const override { return QZVItemKind::Ellipse; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setRect(const QRectF& rect);
    QRectF rect() const { return m_rect; }

public slots:
    void OnPointChange(QPointF pt);
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;

private:
    void Init();

    QRectF m_rect = QRectF(0, 0, 0, 0);
};
