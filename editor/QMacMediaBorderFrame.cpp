/*
 * Hosts a border view with item views on it and relays their mouse reports as Qt signals. The
 * constructor installs the view and registers this frame with three free callbacks; each report
 * goes through nsMouseReport, which converts the point and calls the seed method for its kind.
 * Item views are addressed by index in the order they were added. setParentHeight has to be called
 * before points convert correctly, since the height starts at 0.
 */
#include "QMacMediaBorderFrame.h"

#include "NSImgBorderView.h"
#include "NSImgItemView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

enum class NsMouseKind { Move, Down, Up };

void nsMouseReport(QPointF point, void* object, NsMouseKind kind)
{
    // The cast is unchecked, so object must be the pointer the constructor registered.
    auto* frame = static_cast<QMacMediaBorderFrame*>(object);
    if (!frame)
        return;
    // A move with the left button held, whatever the native event was.
    QMouseEvent event(QEvent::MouseMove, frame->localPoint(point), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The event type is MouseMove for all three kinds, so receivers tell them apart by the signal.
    // The event lives on the stack and must not be kept or delivered through a queued connection.
    switch (kind) {
    case NsMouseKind::Move:
        frame->seedMouseMove(&event);
        break;
    case NsMouseKind::Down:
        frame->seedMouseDown(&event);
        break;
    case NsMouseKind::Up:
        frame->seedMouseUp(&event);
        break;
    }
}

} // namespace

void NsMouseMove(QPointF point, void* object)
{
    nsMouseReport(point, object, NsMouseKind::Move);
}

void NsMouseDown(QPointF point, void* object)
{
    nsMouseReport(point, object, NsMouseKind::Down);
}

void NsMouseUp(QPointF point, void* object)
{
    nsMouseReport(point, object, NsMouseKind::Up);
}

QMacMediaBorderFrame::QMacMediaBorderFrame(QWidget* parent)
    : QMacCocoaViewContainer(nullptr, parent)
{
    setMouseTracking(true);
    auto* view = new NSImgBorderView();
    setCocoaView(view);
    view->setCallBackObject(this);
    view->setMoveCallback(&NsMouseMove);
    view->setDownCallback(&NsMouseDown);
    view->setUpCallback(&NsMouseUp);
}

QMacMediaBorderFrame::~QMacMediaBorderFrame() = default;

NSImgBorderView* QMacMediaBorderFrame::borderView() const
{
    // Null once the hosted view is gone or is of another type, hence the checks in the callers.
    return qobject_cast<NSImgBorderView*>(cocoaView());
}

QPointF QMacMediaBorderFrame::localPoint(QPointF windowPoint) const
{
    // With parent height 600 and the frame at (10, 20), window point (110, 500) becomes (100, 80),
    // as 600 - 500 - 20 = 80.
    return QPointF(windowPoint.x() - x(), m_nParentHeight - windowPoint.y() - y());
}

void QMacMediaBorderFrame::setItemImage(QString path)
{
    m_strItemImage = path;
    if (NSImgBorderView* view = borderView())
        view->setItemImage(path);
}

void QMacMediaBorderFrame::setDashedFrame(QRect rect, bool bVideo)
{
    NSImgBorderView* view = borderView();
    if (bVideo) {
        if (view)
            view->setItemRect(QRectF(rect));
        m_videoRect = rect;
    } else if (view) {
        // Item rectangles count from the video area: with the video at (40, 30), an item at (5, 6)
        // goes to (45, 36).
        view->setItemRect(QRectF(rect.translated(m_videoRect.topLeft())));
    }
}

void QMacMediaBorderFrame::addDashFrameItem(QRect rect)
{
    NSImgBorderView* view = borderView();
    if (!view)
        return;
    auto* item = new NSImgItemView(view);
    // Uses the path stored so far, so setItemImage has to come before the items that should show
    // it.
    item->setItemImage(m_strItemImage);
    item->showMidImg(false);
    item->setGeometry(nsImgFlipped(QRectF(rect), view->height()).toRect());
    item->show();
    m_itemViewList.append(item);
}

void QMacMediaBorderFrame::setDashedFrameRect(void* itemView, QRect rect)
{
    // Unchecked cast: the caller must pass an NSImgItemView pointer or null.
    auto* item = static_cast<NSImgItemView*>(itemView);
    NSImgBorderView* view = borderView();
    if (item && view)
        item->setGeometry(nsImgFlipped(QRectF(rect), view->height()).toRect());
}

void QMacMediaBorderFrame::setDashFrameItemForList(QRect rect, int index)
{
    if (isValid(index))
        setDashedFrameRect(m_itemViewList.at(index), rect);
}

void QMacMediaBorderFrame::setDashFrameItemShow(int index, bool show)
{
    if (isValid(index)) {
        m_itemViewList.at(index)->showBorderImg(show);
        m_itemViewList.at(index)->update();
    }
}

void QMacMediaBorderFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 255, 0));
}

#include "moc_QMacMediaBorderFrame.cpp"
