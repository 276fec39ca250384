/*
 * Paints the handles of an item frame and strokes a dashed outline over them. setItemImage loads a
 * file into setImage, which keeps its own copy; at each paint handlePieces works out the
 * rectangles for the current size and nsImgDrawPieces draws them.
 */
#include "NSImgItemView.h"

#include <QPainter>
#include <QPen>

NSImgItemView::NSImgItemView(QWidget* parent) : QWidget(parent) {}

void NSImgItemView::setItemImage(const QString& path)
{
    setImage(QImage(path));
}

void NSImgItemView::setImage(const QImage& image)
{
    m_image = image.copy();
    // Lets moves without a pressed button reach this widget; having no handler for them, it leaves
    // them to the parent.
    setMouseTracking(true);
    if (!isHidden()) {
        updateGeometry();
        update();
    }
}

void NSImgItemView::showBorderImg(bool show)
{
    m_bShowBorder = show;
}

void NSImgItemView::showMidImg(bool show)
{
    m_bShowMid = show;
}

QVector<NSImgPiece> NSImgItemView::handlePieces(QSizeF bounds, QSizeF imageSize, bool showMid)
{
    const qreal W = bounds.width(), H = bounds.height();
    const qreal w = imageSize.width(), h = imageSize.height();
    // Source and destination share one side length, so handles are copied unscaled whatever the
    // size of the view.
    auto handle = [](NSImgPiece::Kind kind, qreal dx, qreal dy, qreal sx, qreal sy, qreal side) {
        return NSImgPiece {kind, QRectF(dx, dy, side, side), QRectF(sx, sy, side, side)};
    };
    // In a view 100 wide with an image 30 wide, the middle handles of the top and bottom rows sit
    // at x 47 and are cut from x 12.
    QVector<NSImgPiece> pieces = {
        handle(NSImgPiece::TopLeftHandle, 0, H - 6, 0, h - 6, 6),
        handle(NSImgPiece::TopMiddleHandle, (W - 6) * 0.5, H - 6, (w - 6) * 0.5, h - 6, 6),
        handle(NSImgPiece::TopRightHandle, W - 6, H - 6, w - 6, h - 6, 6),
        handle(NSImgPiece::LeftMiddleHandle, 0, (H - 6) * 0.5, 0, (h - 6) * 0.5, 6),
        handle(NSImgPiece::RightMiddleHandle, W - 6, (H - 6) * 0.5, w - 6, (h - 6) * 0.5, 6),
        handle(NSImgPiece::BottomLeftHandle, 0, 0, 0, 0, 6),
        handle(NSImgPiece::BottomMiddleHandle, (W - 6) * 0.5, 0, (w - 6) * 0.5, 0, 6),
        handle(NSImgPiece::BottomRightHandle, W - 6, 0, w - 6, 0, 6),
    };
    if (showMid)
        pieces.append(handle(NSImgPiece::MiddleHandle, (W - 16) * 0.5, (H - 16) * 0.5, (w - 16) * 0.5,
                             (h - 16) * 0.5, 16));
    return pieces;
}

void NSImgItemView::paintEvent(QPaintEvent* event)
{
    // Hiding the border hides the handles as well, since both are drawn below.
    if (m_image.isNull() || !m_bShowBorder) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    nsImgDrawPieces(painter, m_image, handlePieces(size(), m_image.size(), m_bShowMid), height());
    QPen dashes(Qt::white, 2);
    dashes.setDashPattern({1.5, 1.0});  // 3 on, 2 off at width 2
    dashes.setDashOffset(0);
    dashes.setCapStyle(Qt::FlatCap);  // square caps would close the gaps
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the widget's edge, so its outer half is clipped and one pixel of the
    // two shows.
    painter.drawRect(QRectF(rect()));
}

#include "moc_NSImgItemView.cpp"
