/*
 * Covers the screen with a translucent overlay and turns one left-button drag into a rectangle.
 * The mouse handlers move m_nState from 0 through 1 to 2 and record the two corners, and the paint
 * code derives the selection from those corners while dragging. State 2 persists after the
 * release, so initFullScreenWidget() has to run before the same object can take another drag.
 */
#include "QPointGetRectDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

QPointGetRectDlg::QPointGetRectDlg(QWidget* parent) : QDialog(parent)
{
    QScreen* s = QGuiApplication::primaryScreen();
    setGeometry(QRect(QPoint(0, 0), s ? s->virtualSize() : QSize(0, 0)));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                   Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowState(Qt::WindowFullScreen);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(0.5);
    // Without tracking, moves would arrive only while a button is held, and the crosshair of state
    // 0 would not follow the pointer.
    setMouseTracking(true);
    initFullScreenWidget();
}

void QPointGetRectDlg::initFullScreenWidget()
{
    m_nState = 0;
    m_ptBegin = QPoint();
    m_ptEnd = QPoint();
}

// Accepts the corners in any order: (110, 60) and (10, 10) give origin (10, 10) and size 100x50.
// Equal corners give an empty rectangle.
QRect QPointGetRectDlg::getRect(QPoint a, QPoint b)
{
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

QSize QPointGetRectDlg::screenSize() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(0, 0);
}

void QPointGetRectDlg::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(111, 0, 0, 120));
    if (m_nState == 1 || m_nState == 2)
        m_selectRect = getRect(m_ptBegin, m_ptEnd);
    drawSelectRect(p);
}

void QPointGetRectDlg::drawSelectRect(QPainter& p)
{
    const QSize s = screenSize();
    const int left = std::max(1, m_selectRect.left());
    const int top = std::max(1, m_selectRect.top());
    const int right = m_selectRect.right() < s.width() - 1 ? m_selectRect.right() : s.width() - 2;
    const int bottom = m_selectRect.bottom() < s.height() - 1 ? m_selectRect.bottom() : s.height() - 2;
    // Fills a block 3 pixels larger on each side; clearing its inside afterwards leaves just a red
    // frame. The order matters, as the clear must also remove the dark tint beneath.
    p.fillRect(QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3)), QColor(255, 0, 0, 255));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(m_selectRect, QColor(111, 0, 0, 5));
    if (m_nState == 0) {
        const QPoint c = mapFromGlobal(QCursor::pos());
        p.setPen(QColor(255, 0, 0));
        p.drawLine(0, c.y(), width(), c.y());
        p.drawLine(c.x(), 0, c.x(), height());
    }
}

void QPointGetRectDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_nState == 0) {
        m_nState = 1;
        m_ptBegin = e->pos();
        m_ptEnd = e->pos();
    } else if (e->button() == Qt::RightButton && m_nState > 0) {
        initFullScreenWidget();
        update();
    }
}

void QPointGetRectDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (m_nState == 0) {
        const QSize s = screenSize();
        QRect r = m_selectRect;
        if (r.left() < 0)
            r.setLeft(0);
        if (r.top() < 0)
            r.setTop(0);
        if (r.right() > s.width() - 1)
            r.setRight(s.width() - 1);
        if (r.bottom() > s.height() - 1)
            r.setBottom(s.height() - 1);
        m_selectRect = r;
        update();
    } else if (m_nState == 1) {
        m_ptEnd = e->pos();
        update();
    }
}

void QPointGetRectDlg::mouseReleaseEvent(QMouseEvent* e)
{
    // A right click during the drag has already reset the state to 0, so the later left release
    // reports nothing.
    if (e->button() != Qt::LeftButton || m_nState != 1)
        return;
    m_nState = 2;
    m_ptEnd = e->pos();
    // What the next paint would show, so a release right after the last
    // move is not reported with the rectangle of the move before.
    m_selectRect = getRect(m_ptBegin, m_ptEnd);
    // Closing comes first so that directly connected slots run with the overlay already hidden. A
    // click without movement still emits, with a 0x0 rectangle.
    close();
    emit emitSelectAreaRect(m_selectRect);
}

#include "moc_QPointGetRectDlg.cpp"
