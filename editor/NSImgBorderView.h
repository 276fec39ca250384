#pragma once

#include "NSImgPiece.h"

#include <QImage>
#include <QWidget>

class NSImgItemView;

// The frame of an overlay item: a border image stretched over the whole view
// as a nine-grid, one item subview, and the mouse reported to an object of
// the host through plain callbacks. Points and rectangles given to and by
// the view are measured from the lower left, as the host works.
class NSImgBorderView : public QWidget
{
    Q_OBJECT
public:
    // The point is in window coordinates with the origin at the window's lower left.
    typedef void (*MouseCallback)(QPointF pointInWindow, void* object);

    explicit NSImgBorderView(QWidget* parent = nullptr);

    void setCallBackObject(void* object);
    void setMoveCallback(MouseCallback callback);  // moves and drags
    void setDownCallback(MouseCallback callback);
    void setUpCallback(MouseCallback callback);

    // Places the item subview (made on first use with the item image) at a
    // rectangle of this view, measured from its lower left.
    void setItemRect(const QRectF& rect);
    // The image of an item subview made later.
    void setItemImage(const QString& path);
    void setBackgroundImage(const QString& path);
    // The corners become a third of the image each way.
    void setImage(const QImage& image);
    void setGridViewInfo(QSizeF upLeft, QSizeF upRight, QSizeF downLeft, QSizeF downRight);

    NSImgItemView* itemView() const { return m_itemView; }
    QSizeF upLeftCorner() const { return m_upLeft; }
    QSizeF upRightCorner() const { return m_upRight; }
    QSizeF downLeftCorner() const { return m_downLeft; }
    QSizeF downRightCorner() const { return m_downRight; }

    // The nine-grid pieces of a view of `bounds` from an image of `imageSize`;
    // edges and centre overlap their neighbours by one pixel so no seam shows.
    static QVector<NSImgPiece> borderPieces(QSizeF bounds, QSizeF imageSize, QSizeF upLeft, QSizeF upRight,
                                            QSizeF downLeft, QSizeF downRight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void report(MouseCallback callback, QMouseEvent* event);
    void placeItemView();

    QImage m_image;
    QString m_itemImg;
    QSizeF m_upLeft, m_upRight, m_downLeft, m_downRight;
    NSImgItemView* m_itemView = nullptr;
    QRectF m_itemRect;
    MouseCallback m_mouseMove = nullptr;
    MouseCallback m_mouseDown = nullptr;
    MouseCallback m_mouseUp = nullptr;
    void* m_pObject = nullptr;
};
