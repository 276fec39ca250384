#pragma once
// An airbrush stroke: random dots in the pen colour sprayed around the pointer
// while the button is held. The dots live in an image; the pointer track gives
// the item its extent and hit shape.

#include "QZVBaseGraphicsItem.h"

#include <QImage>

class QTimer;

class QZVGraphicsSprayerItem : public QZVBaseGraphicsItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsSprayerItem(QGraphicsItem* parent = nullptr);
    QZVGraphicsSprayerItem(const QPainterPath& track, const QImage& dots, QGraphicsItem* parent = nullptr);
    ~QZVGraphicsSprayerItem() override;

    void getItemInfo(QZVGraphicsItemInfo& info) override;
    void updateItemGemoetry(const QZVGraphicsItemInfo& info) override;
    void setStyleInfo(const QZVScreenShotStyleInfo& style) override;
    QRectF getRealRect() const override;

    void updateStartPoint(const QPointF& point) override;
    void updateMovePoint(const QPointF& point) override;
    void updateEndPoint(const QPointF& point) override;
    int type() const override { return QZVItemKind::Sprayer; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPainterPath getPath() const { return m_track; }
    void setPath(const QPainterPath& path);
    // The dots painted so far; null before the first press of a new item.
    const QImage* dotImage() const { return m_dots; }

protected slots:
    void onTimeout();

protected:
    // Sprays dots around c within radius r; returns the number of attempts.
    int onSpray(const QPointF& c, int r);
    void initSelectImage(const QRect& q, const QImage& dots, const QPoint& at);
    int sprayRadius() const { return m_styleInfo.penWidth / 2; }

private:
    void init();

    QPainterPath m_track;
    QImage* m_dots = nullptr;
    QImage m_selectImage;
    QPointF m_lastSprayPoint;
    QTimer* m_timer = nullptr;
    bool m_fullCanvas = false; // the dots still cover the whole scene
};
