/*
 * Pairs a picture item with a crop item that it creates itself, as its child, when cropping is
 * first switched. The picture reads the child's rectangle for its mask and export area and its
 * border size for the hit shape, and passes view scale changes on to it. In return the child's
 * change signal makes the picture repaint.
 */
#pragma once
// The edited picture under the drawings, which are its children, and the crop
// rectangle whose frame and handles keep their size on screen at every zoom.

#include "QZVGraphicsRectItem.h"

#include <QAbstractGraphicsShapeItem>
#include <QImage>
#include <QObject>

class QZVGraphicsClipRectItem : public QZVGraphicsRectItem
{
    Q_OBJECT
public:
    explicit QZVGraphicsClipRectItem(QGraphicsItem* parent = nullptr);

    int type() const override { return QZVItemKind::ClipRect; }
    void setRectStyleInfo(const QZVSSItemStyleInfo& info);
    int getBorderSize() const { return m_borderSize; }

public slots:
    void OnViewScaleChange(double scale);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // This and the handle sizes below are meant for scale 1; OnViewScaleChange derives the working
    // sizes from them without overwriting them.
    int m_frameWidth = 4;
    QColor m_frameColor = QColor(255, 0, 0, 255);
    // The larger of handle size and frame width at the current scale, renewed by each
    // OnViewScaleChange with a positive scale.
    int m_borderSize = 10;
    QColor m_pointOuterColor = QColor(255, 255, 255, 255);
    QColor m_pointInnerColor = QColor(255, 0, 0, 255);
    QSize m_pointSize = QSize(10, 10);
    int m_pointBorderWidth = 2;
};

// QObject has to stay first in the base list, as moc requires.
class QZVGraphicsPictureItem : public QObject, public QAbstractGraphicsShapeItem
{
    Q_OBJECT
public:
    QZVGraphicsPictureItem(const QRect& rect, const QImage& image, QGraphicsItem* parent = nullptr);
    ~QZVGraphicsPictureItem() override;

    QRect rect() const { return m_rect; }
    void setRect(const QRect& rect) { m_rect = rect; }
    void setImage(const QImage& image);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    int type() const override { return QZVItemKind::Picture; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QZVGraphicsClipRectItem* getClipItem() const { return m_clipItem; }
    QColor getClipMaskCol() const { return m_maskColor; }
    void setClipMaskCol(const QColor& color) { m_maskColor = color; }
    bool getShowClipMask() const { return m_showMask; }
    void setShowClipMask(bool on) { m_showMask = on; }
    bool isClipping() const { return m_clipping; }
    void setIsSaving(bool on);
    // The area an export renders: the crop once it applies, else the picture.
    QRectF getPictureRect() const;

signals:
    void emitHasChanged(bool changed);
    void emitDoubleClick();

public slots:
    void onClipPicture(bool clip);
    void setDrawItemEnbale(bool enable);
    void cleanAllSelected();
    void onViewScaleChange(double scale);
    void OnItemCountChange(int count);

protected slots:
    void OnClipRectChange();

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRect m_rect;
    QImage m_image;
    // On from the start, yet nothing is tinted until a crop item exists.
    bool m_showMask = true;
    QColor m_maskColor = QColor(0, 0, 0, 128);
    bool m_saving = false;
    // True from the first move of a press until the release.
    bool m_moved = false;
    bool m_clipping = false;
    // Null until the first onClipPicture call, then kept even while hidden. As a child item it is
    // deleted together with the picture.
    QZVGraphicsClipRectItem* m_clipItem = nullptr;
};
