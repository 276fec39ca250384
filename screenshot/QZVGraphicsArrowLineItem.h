#pragma once
// An arrow: a filled wedge-shaped shaft and head in one outline, rebuilt when
// the line or the width changes; the pen width is the length of the barbs.

#include "QZVGraphicsLineItem.h"

class QZVGraphicsArrowLineItem : public QZVGraphicsLineItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsArrowLineItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsArrowLineItem(const QLineF& line, QGraphicsItem* parent = nullptr);

    int type() const override { return QZVItemKind::ArrowLine; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath arrowPath() const { return m_arrowPath; }

public slots:
    void setStyleInfo(const QZVScreenShotStyleInfo& style) override;

protected:
    void lineChanged() override;

private:
    void refreshArrowPath(const QLineF& line);

    QPainterPath m_arrowPath;
};
