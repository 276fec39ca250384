#pragma once
// Free-hand strokes recorded as straight segments: the pen and the translucent
// marker with square-cut ends.

#include "QZVBaseGraphicsItem.h"

class QZVGraphicsPathItem : public QZVBaseGraphicsItem
{
public:
    explicit QZVGraphicsPathItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsPathItem(const QPainterPath& path, QGraphicsItem* parent = nullptr);
    ~QZVGraphicsPathItem() override;

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    QRectF getRealRect() const override;
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    int type() const override { return QZVItemKind::Path; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path);

protected:
    // Whether a move point is too close to the last taken one to be kept.
    virtual bool skipPoint(const QPointF& d) const;
    // Appends p with a straight segment and repaints the changed area.
    void appendPoint(const QPointF& p);
    // The hit shape's outline, drawn while selected.
    void paintSelection(QPainter* painter, bool simplified);

    QPainterPath m_path;
};

class QZVGraphicsMarkerItem : public QZVGraphicsPathItem
{
public:
    explicit QZVGraphicsMarkerItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsMarkerItem(const QPainterPath& path, QGraphicsItem* parent = nullptr);

    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    int type() const override { return QZVItemKind::Marker; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool skipPoint(const QPointF& d) const override;
};
