/*
 * Draws a border image over a widget as a nine-grid, keeps one item view at a rectangle inside it
 * and passes mouse events to plain function pointers. Rectangles are held with the origin at the
 * lower left and flipped to Qt's upper left only when the child is placed or a piece is drawn. The
 * corner sizes set with the image feed borderPieces, whose result paintEvent hands to
 * nsImgDrawPieces. An item image path has to be set before the first setItemRect, which makes the
 * item view and gives it the path.
 */
#include "NSImgBorderView.h"

#include "NSImgItemView.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

NSImgBorderView::NSImgBorderView(QWidget* parent) : QWidget(parent) {}

// The pointer goes back to the callbacks unchanged and is never dereferenced here, so it must stay
// valid while a callback that uses it is set.
void NSImgBorderView::setCallBackObject(void* object) { m_pObject = object; }
void NSImgBorderView::setMoveCallback(MouseCallback callback) { m_mouseMove = callback; }
void NSImgBorderView::setDownCallback(MouseCallback callback) { m_mouseDown = callback; }
void NSImgBorderView::setUpCallback(MouseCallback callback) { m_mouseUp = callback; }

void NSImgBorderView::setItemRect(const QRectF& rect)
{
    if (!m_itemView) {
        m_itemView = new NSImgItemView(this);
        m_itemView->setItemImage(m_itemImg);
        // A child made after its parent is on screen stays hidden until it is shown.
        m_itemView->show();
    }
    m_itemRect = rect;
    placeItemView();
}

void NSImgBorderView::placeItemView()
{
    // In a view 200 high, an item at y 20 that is 30 high gets the widget y 200 - 20 - 30 = 150.
    if (m_itemView)
        m_itemView->setGeometry(nsImgFlipped(m_itemRect, height()).toRect());
}

void NSImgBorderView::setItemImage(const QString& path)
{
    m_itemImg = path;
}

void NSImgBorderView::setBackgroundImage(const QString& path)
{
    setImage(QImage(path));
}

void NSImgBorderView::setImage(const QImage& image)
{
    m_image = image.copy();
    // Rounds a third to whole pixels: 100 gives 33, 50 gives 17. This replaces corners set earlier
    // through setGridViewInfo, so uneven ones must be set after the image.
    const QSizeF corner(std::trunc(m_image.width() / 3.0 + 0.5), std::trunc(m_image.height() / 3.0 + 0.5));
    setGridViewInfo(corner, corner, corner, corner);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    if (!isHidden()) {
        updateGeometry();
        update();
    }
}

void NSImgBorderView::setGridViewInfo(QSizeF upLeft, QSizeF upRight, QSizeF downLeft, QSizeF downRight)
{
    m_upLeft = upLeft;
    m_upRight = upRight;
    m_downLeft = downLeft;
    m_downRight = downRight;
    update();
}

QVector<NSImgPiece> NSImgBorderView::borderPieces(QSizeF bounds, QSizeF imageSize, QSizeF UL, QSizeF UR, QSizeF DL,
                                                  QSizeF DR)
{
    const qreal W = bounds.width(), H = bounds.height();
    const qreal w = imageSize.width(), h = imageSize.height();
    QVector<NSImgPiece> pieces;
    // The origin is at the lower left, so H - height is the top row.
    pieces.append({NSImgPiece::UpperLeft, QRectF(0, H - UL.height(), UL.width(), UL.height()),
                   QRectF(0, h - UL.height(), UL.width(), UL.height())});
    pieces.append({NSImgPiece::UpperRight, QRectF(W - UR.width(), H - UR.height(), UR.width(), UR.height()),
                   QRectF(w - UR.width(), h - UR.height(), UR.width(), UR.height())});
    // With W 100 and corners 20 wide the edge spans 19 to 81, one pixel into each corner, while
    // its source stays exactly between the corners.
    if (std::trunc(W - UL.width() - UR.width()) > 0)
        pieces.append({NSImgPiece::TopEdge,
                       QRectF(UL.width() - 1, H - UL.height(), W - UL.width() - UR.width() + 2, UL.height()),
                       QRectF(UL.width(), h - UL.height(), w - UL.width() - UR.width(), UL.height())});
    pieces.append({NSImgPiece::LowerLeft, QRectF(0, 0, DL.width(), DL.height()),
                   QRectF(0, 0, DL.width(), DL.height())});
    pieces.append({NSImgPiece::LowerRight, QRectF(W - DR.width(), 0, DR.width(), DR.height()),
                   QRectF(w - DR.width(), 0, DR.width(), DR.height())});
    pieces.append({NSImgPiece::BottomEdge, QRectF(DL.width() - 1, 0, W - DL.width() - DR.width() + 2, DL.height()),
                   QRectF(DL.width(), 0, w - DL.width() - DR.width(), DL.height())});
    pieces.append({NSImgPiece::LeftEdge, QRectF(0, DL.height() - 1, UL.width(), H - UL.height() - DL.height() + 2),
                   QRectF(0, DL.height(), UL.width(), h - UL.height() - DL.height())});
    pieces.append({NSImgPiece::RightEdge,
                   QRectF(W - UR.width(), DR.height() - 1, UR.width(), H - UR.height() - DR.height() + 2),
                   QRectF(w - UR.width(), DR.height(), UR.width(), h - UR.height() - DR.height())});
    pieces.append({NSImgPiece::Centre,
                   QRectF(UL.width() - 1, DL.height() - 1, W - UL.width() - UR.width() + 2,
                          H - UR.height() - DR.height() + 2),
                   QRectF(UL.width(), DL.height(), w - UL.width() - UR.width(), h - UL.height() - DL.height())});
    return pieces;
}

void NSImgBorderView::paintEvent(QPaintEvent* event)
{
    if (m_image.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    nsImgDrawPieces(painter,
                    m_image,
                    borderPieces(size(), m_image.size(), m_upLeft, m_upRight, m_downLeft, m_downRight),
                    height());
}

void NSImgBorderView::report(MouseCallback callback, QMouseEvent* event)
{
    if (!callback)
        return;
    // Window coordinates, measured from the window's lower left.
    const QWidget* top = window();
    // In a window 300 high, a view at (40, 50) hit at (5, 10) gives (45, 60), reported as (45,
    // 240).
    const QPointF inWindow = event->localPos() + QPointF(mapTo(top, QPoint(0, 0)));
    callback(QPointF(inWindow.x(), top->height() - inWindow.y()), m_pObject);
}

// The base handler is not called, so the event stays accepted and goes no further up. The item
// view has no mouse handlers, so events over it reach this view too.
void NSImgBorderView::mouseMoveEvent(QMouseEvent* event)
{
    report(m_mouseMove, event);
}

void NSImgBorderView::mousePressEvent(QMouseEvent* event)
{
    report(m_mouseDown, event);
}

void NSImgBorderView::mouseReleaseEvent(QMouseEvent* event)
{
    report(m_mouseUp, event);
}

void NSImgBorderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Measured from the lower left, the item keeps its distance from the bottom.
    placeItemView();
}

#include "moc_NSImgBorderView.cpp"
