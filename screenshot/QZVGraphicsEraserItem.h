#pragma once
// A stroke that removes, along its track, what was drawn before it. Over a
// still picture the earlier drawings clip themselves; over the live screen the
// eraser clears the pixels, so it paints uncached, straight onto the surface.

#include "QZVBaseGraphicsItem.h"

class QZVGraphicsEraserItem : public QZVBaseGraphicsItem
{
public:
    explicit QZVGraphicsEraserItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsEraserItem(const QPainterPath& path, QGraphicsItem* parent = nullptr);
    ~QZVGraphicsEraserItem() override;

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    QRectF getRealRect() const override;
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    int type() const override { return QZVItemKind::Eraser; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QPainterPath m_path;
};
