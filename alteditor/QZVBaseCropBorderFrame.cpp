/*
 * Draws the crop rectangle over the picture and passes raw mouse events on as signals, leaving
 * every decision about them to the receiver. It holds two rectangles in its own coordinates: the
 * area the picture covers and the crop inside it. A new picture area is announced by signal, and
 * the receiver is expected to answer with a matching crop rectangle, which triggers the repaint.
 */
#include "QZVBaseCropBorderFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QZVBaseCropBorderFrame::QZVBaseCropBorderFrame(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    // Qt otherwise sends move events only while a button is held, and the receiver could not
    // change the cursor on hover.
    setMouseTracking(true);
}

void QZVBaseCropBorderFrame::setDashedFrame(QRect rect)
{
    m_dashedFrame = rect;
    update();
}

void QZVBaseCropBorderFrame::setVideoFrame(QRect rect)
{
    m_videoFrame = rect;
    // No update() here: the repaint comes when the receiver sets the dashed frame.
    emit emitVideoFrameChange();
}

// The event exists only during this call, so receivers need a direct connection and must not keep
// the pointer.
void QZVBaseCropBorderFrame::mouseMoveEvent(QMouseEvent* e) { emit emitMouseMoveEvent(e); }
void QZVBaseCropBorderFrame::mousePressEvent(QMouseEvent* e) { emit emitMousePressEvent(e); }
void QZVBaseCropBorderFrame::mouseReleaseEvent(QMouseEvent* e) { emit emitMouseReleaseEvent(e); }

void QZVBaseCropBorderFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A nearly invisible fill, so the translucent layer still takes the mouse.
    p.fillRect(rect(), QColor(0, 0, 255, 1));
    if (m_videoFrame.isNull())
        return;

    const int L = m_dashedFrame.left(), T = m_dashedFrame.top();
    const int R = m_dashedFrame.right(), B = m_dashedFrame.bottom();

    // Darken only what lies outside the crop: the odd-even rule leaves the inner ring empty.
    QPainterPath shade;
    // One path runs round the crop, crosses to the widget's corner, runs round the widget and
    // returns the same way. The crossing is travelled twice and encloses nothing; the transparent
    // pen keeps it unseen.
    shade.moveTo(L, T);
    shade.lineTo(R, T);
    shade.lineTo(R, B);
    shade.lineTo(L, B);
    shade.lineTo(L, T);
    shade.lineTo(0, 0);
    shade.lineTo(width(), 0);
    shade.lineTo(width(), height());
    shade.lineTo(0, height());
    shade.lineTo(0, 0);
    shade.lineTo(L, T);
    p.setPen(QPen(QColor(0, 0, 0, 0), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawPath(shade);

    p.setPen(QPen(Qt::white, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    // QRect::right() is the last pixel inside, hence the + 1. With L = 10 and R = 309 a third is
    // 100, and the lines fall at 110 and 210.
    const int w3 = (R + 1 - L) / 3, h3 = (B + 1 - T) / 3;
    p.drawLine(L + w3, T, L + w3, B + 1);
    p.drawLine(L + 2 * w3, T, L + 2 * w3, B + 1);
    p.drawLine(L, T + h3, R + 1, T + h3);
    p.drawLine(L, T + 2 * h3, R + 1, T + 2 * h3);

    p.setRenderHint(QPainter::Antialiasing);
    const int mx = L + (R + 1 - L) / 2, my = T + (B + 1 - T) / 2;
    // The first eight points go clockwise, so neighbours in the array share a side; the ninth is
    // the centre and gets a handle but no line.
    const QPoint pts[9] = {{L, T}, {mx, T}, {R + 1, T}, {R + 1, my}, {R + 1, B + 1},
                           {mx, B + 1}, {L, B + 1}, {L, my}, {mx, my}};

    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.setBrush(QColor(255, 203, 45, 0));
    for (int i = 0; i < 8; ++i) {
        const QPoint a = pts[i], b = pts[(i + 1) % 8];
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        const int len = std::abs(dx) + std::abs(dy); // segments are horizontal or vertical
        // Five pixels are cut from each end to make room for the handles, so a segment of ten or
        // less has nothing left to draw.
        if (len <= 10)
            continue;
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        p.drawLine(a.x() + 5 * sx, a.y() + 5 * sy, b.x() - 5 * sx, b.y() - 5 * sy);
    }

    p.setBrush(Qt::NoBrush);
    for (const QPoint& c : pts) {
        p.setPen(QPen(QColor(255, 203, 45), 2, Qt::SolidLine));
        p.drawEllipse(QRect(QPoint(c.x() - 4, c.y() - 4), QPoint(c.x() + 3, c.y() + 3)));
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p.drawEllipse(QRect(QPoint(c.x() - 5, c.y() - 5), QPoint(c.x() + 4, c.y() + 4)));
    }
}

#include "moc_QZVBaseCropBorderFrame.cpp"
