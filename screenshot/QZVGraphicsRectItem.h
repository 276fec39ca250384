#pragma once
// An outlined rectangle drawn corner to corner and resized through eight
// handles. The rectangle is stored as drawn: width or height may be negative.

#include "QZVBaseGraphicsItem.h"

class QZVGraphicsRectItem : public QZVBaseGraphicsItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsRectItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsRectItem(const QRectF& rect, QGraphicsItem* parent = nullptr);

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    QRectF getRealRect() const override;

    int type() const override { return QZVItemKind::Rect; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void OnPointChange(QPointF point);
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    void setRect(QRectF rect);
    QRectF rect() const { return m_rect; }

protected:
    void Init();

    QRectF m_rect;
};
