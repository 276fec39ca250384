/*
 * Draws selection frames over a video from a handle picture and passes the mouse on as signals.
 * QMediaBorderFrame is the layer; it makes one QMediaDashedFrame on the first setDashedFrame call
 * and another for each added item. A dashed frame's first paint only starts a timer, whose tick
 * raises the paint count and requests the paint that draws the border. Hiding sets the count back
 * to 0, so the next showing waits again.
 */
#include "QMediaBorderFrame.h"

#include "VECommonClass.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QMediaDashedFrame::QMediaDashedFrame(QWidget* parent)
    : QWidget(parent)
    , m_pTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    connect(m_pTimer, &QTimer::timeout, this, &QMediaDashedFrame::UpdateTimer);
}

QMediaDashedFrame::~QMediaDashedFrame()
{
    // QImage is not a QObject, so it needs this delete, while the timer goes with its parent.
    delete m_pImage;
}

void QMediaDashedFrame::setImage(QString path)
{
    delete m_pImage;
    // A file that does not load leaves a null image, which paintEvent skips. The new picture
    // appears at the next paint.
    m_pImage = new QImage(path);
}

void QMediaDashedFrame::showCenterImage(bool show)
{
    m_bShowCenterImage = show;
}

void QMediaDashedFrame::setVisible(bool visible)
{
    if (!visible) {
        // The next showing waits again before it paints the border.
        m_nPaintCount = 0;
        // Has to run after the reset and before hiding: with a count of 0 paintEvent returns
        // without drawing, which clears the old border. That paint also starts the timer, which is
        // why it is stopped below.
        repaint();
    }
    QWidget::setVisible(visible);
    // The clearing paint must not count as the first paint of the next showing.
    if (!visible)
        m_pTimer->stop();
}

void QMediaDashedFrame::UpdateTimer()
{
    // The first tick sees 0, stops the timer and requests the drawing paint; a further call only
    // raises the count.
    const int before = m_nPaintCount++;
    if (before <= 0) {
        m_pTimer->stop();
        update();
    }
}

void QMediaDashedFrame::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_nPaintCount == 0) {
        // Counted from the first paint: later paints (a video repainting
        // underneath) must not push the border back again and again.
        if (!m_pTimer->isActive())
            m_pTimer->start(50);
        return;
    }
    if (!m_pImage || m_pImage->isNull())
        return;
    QPainter painter(this);
    drawFrame(painter, m_pImage->copy());
}

void QMediaDashedFrame::drawFrame(QPainter& painter, const QImage& image)
{
    const int w = width() - 1;
    const int h = height() - 1;
    const int pw = image.width();
    const int ph = image.height();
    // Left, middle and right handle positions. For a widget 101 wide, w is 100 and the handles
    // start at 0, 47 and 95, the last one covering 95 to 100. The source arrays pick the matching
    // spots, so a picture 60 wide is cut at 0, 27 and 54.
    const int xs[3] = {0, (w - 5) / 2, w - 5};
    const int srcX[3] = {0, (pw - 6) / 2, pw - 6};
    const int ys[3] = {0, (h - 5) / 2, h - 5};
    const int srcY[3] = {0, (ph - 6) / 2, ph - 6};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // The middle cell is left to the optional larger centre handle.
            if (row == 1 && col == 1)
                continue;
            painter.drawImage(QPoint(xs[col], ys[row]), image, QRect(srcX[col], srcY[row], 6, 6));
        }
    if (m_bShowCenterImage)
        painter.drawImage(QPoint((w - 15) / 2, (h - 15) / 2), image, QRect((pw - 16) / 2, (ph - 16) / 2, 16, 16));

    QPen pen(Qt::white, 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    // Start of the middle handles; the top, bottom and left edges break off there and resume 6
    // pixels on.
    const int mx = (w - 5) / 2;
    const int my = (h - 5) / 2;
    painter.drawLine(6, 0, mx, 0);
    painter.drawLine(mx + 6, 0, w - 5, 0);
    // w + 1 equals width(). A 2 pixel pen covers one pixel on either side of its coordinate, so
    // this edge and the one at x = 0 each show one column inside the widget.
    painter.drawLine(w + 1, 0, w + 1, my);
    painter.drawLine(w + 1, my, w + 1, h - 5);
    painter.drawLine(0, 6, 0, my);
    painter.drawLine(0, my + 6, 0, h - 5);
    painter.drawLine(0, h + 1, mx, h + 1);
    painter.drawLine(mx + 6, h + 1, w - 5, h + 1);
}

QMediaBorderFrame::QMediaBorderFrame(QWidget* parent)
    : QZVWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

QMediaBorderFrame::~QMediaBorderFrame()
{
    // Deleting a child also removes it from its parent, so QWidget's destructor does not delete
    // these again.
    delete m_pVideoDashedFrame;
    qDeleteAll(m_dashFrameList);
}

QString QMediaBorderFrame::handleImagePath()
{
    return VECommonClass::getCustomResPath() + "/bg_border_line.png";
}

void QMediaBorderFrame::setDashedFrame(QRect rect, bool bVideo)
{
    if (!m_pVideoDashedFrame) {
        m_pVideoDashedFrame = new QMediaDashedFrame(this);
        m_pVideoDashedFrame->setImage(handleImagePath());
        m_pVideoDashedFrame->show();
    }
    // The same frame serves both cases. An item call moves it but leaves m_videoRect alone, so
    // later item rectangles still count from the video area.
    if (bVideo) {
        m_videoRect = rect;
        m_pVideoDashedFrame->setGeometry(rect);
    } else {
        // Item rectangles are relative to the video area.
        m_pVideoDashedFrame->setGeometry(rect.translated(m_videoRect.topLeft()));
    }
}

void QMediaBorderFrame::addDashFrameItem(QRect rect)
{
    auto* frame = new QMediaDashedFrame(this);
    // Lets the mouse through to this layer, whose handlers emit the signals.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setImage(handleImagePath());
    frame->showCenterImage(false);
    frame->setGeometry(rect);
    frame->show();
    m_dashFrameList.append(frame);
}

void QMediaBorderFrame::setDashedFrameRect(QMediaDashedFrame* frame, QRect rect)
{
    if (frame)
        frame->setGeometry(rect);
}

void QMediaBorderFrame::setDashFrameItemForList(QRect rect, int index)
{
    if (isValid(index))
        m_dashFrameList.at(index)->setGeometry(rect);
}

void QMediaBorderFrame::setDashFrameItemShow(int index, bool show)
{
    // Goes through the frame's setVisible, so an item shown again gets its border after the usual
    // wait.
    if (isValid(index))
        m_dashFrameList.at(index)->setVisible(show);
}

void QMediaBorderFrame::paintEvent(QPaintEvent*)
{
    // Black at alpha 1: nearly invisible, yet the widget still gets the mouse.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void QMediaBorderFrame::mouseMoveEvent(QMouseEvent* event)
{
    // The event belongs to Qt and is valid only during the call, so slots must not keep the
    // pointer.
    emit emitMouseMoveEvent(event);
}

void QMediaBorderFrame::mousePressEvent(QMouseEvent* event)
{
    emit emitMousePressEvent(event);
}

void QMediaBorderFrame::mouseReleaseEvent(QMouseEvent* event)
{
    emit emitMouseReleaseEvent(event);
}

// Left empty so the second press of a double click is not reported; QWidget's default would call
// mousePressEvent.
void QMediaBorderFrame::mouseDoubleClickEvent(QMouseEvent*)
{
}

#include "moc_QMediaBorderFrame.cpp"
