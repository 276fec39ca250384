#pragma once
// A numbered tag: a filled disk with its number in the middle, placed by a
// click and sized by its number and pen width.

#include "QZVBaseGraphicsItem.h"

class QZVGraphicsSortTagItem : public QZVBaseGraphicsItem
{
public:
    explicit QZVGraphicsSortTagItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsSortTagItem(int number, QGraphicsItem* parent = nullptr);
    QZVGraphicsSortTagItem(const QRectF& rect, QGraphicsItem* parent = nullptr);
    QZVGraphicsSortTagItem(const QRectF& rect, int number, QGraphicsItem* parent = nullptr);

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    void setStyleInfo(const QZVScreenShotStyleInfo& style) override;
    QRectF getRealRect() const override;

    int type() const override { return QZVItemKind::SortTag; }
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // A square around the current centre, wide enough for the number.
    void refreshRect(int size, int number);
    void setRect(const QRectF& rect);
    QRectF rect() const { return m_rect; }

private:
    QRectF m_rect;
};
