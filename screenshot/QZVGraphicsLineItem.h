/*
 * Keeps the line in item coordinates in m_line and lets subclasses reuse the gesture and handle
 * code. They hook in through lineChanged(), which setLine() and the slots call once m_line has its
 * new value.
 */
#pragma once
// A straight line with a move handle on each end.

#include "QZVBaseGraphicsItem.h"

#include <QLineF>

class QZVGraphicsLineItem : public QZVBaseGraphicsItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsLineItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsLineItem(const QLineF& line, QGraphicsItem* parent = nullptr);

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    QRectF getRealRect() const override;

    int type() const override { return QZVItemKind::Line; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setLine(const QLineF& line);
    QLineF line() const { return m_line; }

public slots:
    void OnPointChange(QPointF pt);
    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;

protected:
    void Init();
    // The arrow keeps its head in step with the line.
    virtual void lineChanged() { update(); }

    QLineF m_line;
    // Both handles are children of this item and are also listed in m_points. Init() creates them,
    // so it must run once during construction, before anything that moves them.
    QZVGraphicsPointItem* m_startPointItem = nullptr;
    QZVGraphicsPointItem* m_endPointItem = nullptr;
};
