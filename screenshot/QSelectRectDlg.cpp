/*
 * Dims the desktop and lets the user pick a rectangle by dragging. showPointGetRectMode(true)
 * resets the state to idle and starts the magnifier, whose mouse events eventFilter converts and
 * hands to this window's own handlers. A left press moves the state to dragging, and its release
 * to done. In between, the handlers record points, paintEvent turns them into the selection, and
 * each such paint reports the cursor so that the magnifier follows. The release passes the result
 * to setRecordRect, closes the window and emits emitSelectAreaRect.
 */
#include "QSelectRectDlg.h"

#include "QMultiMonitorEnumerator.h"
#include "QZVColorPickerTool.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cstdlib>

namespace {
// The data pointer is the address of m_textRect given in init, so the text follows the current
// selection without registering the callback again.
QString selectRectMagnifierText(void* data)
{
    return QSelectRectDlg::magnifierText(static_cast<const QRect*>(data));
}

QSize selectRectMonitorSize()
{
    return QGlobalCurrentMonitorInfo::GetGeometry().size();
}
} // namespace

QSelectRectDlg::QSelectRectDlg(QWidget* parent)
    : QVariableSizeWgt(parent)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect virt = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    setGeometry(0, 0, virt.width(), virt.height());
    setWindowFlags(windowFlags() | Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
                   | Qt::WindowStaysOnTopHint);
    // Needed for the cut-out in drawSelectRect: cleared pixels let the desktop show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Created without a parent, so it is a window of its own and the destructor has to delete it.
    m_magnifier = new QZVColorPickerTool(nullptr);
    init();
}

QSelectRectDlg::~QSelectRectDlg()
{
    delete m_magnifier;
}

void QSelectRectDlg::init()
{
    // The magnifier does not follow the mouse by itself; OnRefreshMagnifier moves it whenever a
    // paint emits emitCursorPos.
    m_magnifier->setAutoCursorTrack(false);
    m_magnifier->installEventFilter(this);
    // The magnifier keeps a pointer to a member of this object. That holds because the destructor
    // deletes the magnifier before the members go.
    m_magnifier->setDrawTextCallback(selectRectMagnifierText, &m_textRect);
    m_magnifier->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_magnifier->setDrawColorBlock(false);
    connect(this, &QSelectRectDlg::emitCursorPos, this, &QSelectRectDlg::OnRefreshMagnifier);
}

QString QSelectRectDlg::magnifierText(const QRect* rect)
{
    if (!rect)
        return QString();
    return QString("(%1x%2)").arg(rect->width()).arg(rect->height());
}

// Works for any drag direction. The size is the plain difference of the points: (110, 70) and (10,
// 20) give x 10, y 20, 100 by 50, so the far corner itself lies just outside the rectangle.
QRect QSelectRectDlg::getRect(const QPoint& a, const QPoint& b)
{
    return QRect(qMin(a.x(), b.x()), qMin(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

void QSelectRectDlg::setSelection(const QRect& rect)
{
    m_selectRect = rect;
    // The magnifier shows the size being selected.
    m_textRect = rect;
}

void QSelectRectDlg::showPointGetRectMode(bool on)
{
    m_pointMode = on;
    if (on) {
        initFullScreenWidget();
        m_magnifier->startPick(-1, true);
    }
    update();
}

// Returns to idle but keeps m_selectRect, whose top left corner the idle branch of mouseMoveEvent
// starts from.
void QSelectRectDlg::initFullScreenWidget()
{
    m_state = SelectIdle;
    m_ptStart = QPoint(0, 0);
    m_ptCurrent = QPoint(0, 0);
}

// Accepts the current selection without a mouse release. Unlike mouseReleaseEvent it does not emit
// emitSelectAreaRect.
void QSelectRectDlg::OnSelectRectFinish()
{
    m_magnifier->stopPick();
    setRecordRect(m_selectRect.topLeft(), m_selectRect.size());
    close();
}

void QSelectRectDlg::OnRefreshMagnifier(QPoint pt)
{
    m_magnifier->setCursorPos(mapToGlobal(pt), false);
}

bool QSelectRectDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The magnifier covers the screen and holds the mouse while it shows:
    // its mouse events are this window's.
    if (watched == m_magnifier) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // The event carries positions relative to the magnifier, so the point goes through
            // global coordinates into this window's.
            const QPointF local = mapFromGlobal(me->globalPos());
            QMouseEvent mapped(me->type(), local, me->screenPos(), me->button(), me->buttons(), me->modifiers());
            if (event->type() == QEvent::MouseMove) {
                mouseMoveEvent(&mapped);
                // Moves and releases also continue to the magnifier, while a press stops here.
                return false;
            }
            if (event->type() == QEvent::MouseButtonPress) {
                mousePressEvent(&mapped);
                return true;
            }
            mouseReleaseEvent(&mapped);
            // A release that ends no drag, such as the right button's, does not reach the stopPick
            // in the handler, so picking is stopped here as well.
            m_magnifier->stopPick();
            return false;
        }
        default: break;
        }
    }
    return QVariableSizeWgt::eventFilter(watched, event);
}

void QSelectRectDlg::paintEvent(QPaintEvent* e)
{
    {
        // The inner scope ends this painter before the base class paints, as a widget can have one
        // active painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
        if (m_pointMode) {
            // Equal points mean a press without movement. The selection made while idle is then
            // kept instead of shrinking to nothing.
            if ((m_state == SelectDragging && m_ptCurrent != m_ptStart)
                || (m_state == SelectDone && m_ptCurrent != m_ptStart))
                setSelection(getRect(m_ptStart, m_ptCurrent));
            drawSelectRect(painter);
        }
    }
    if (!m_pointMode)
        QVariableSizeWgt::paintEvent(e);
}

void QSelectRectDlg::drawSelectRect(QPainter& painter)
{
    const QSize m = selectRectMonitorSize();
    // Pulls the edges inward so that the one-pixel frame stays on the monitor. A full 1920 by 1080
    // selection gives left 1, top 1, right 1918 and bottom 1078, with frame lines at x 1 and 1919
    // and at y 1 and 1079.
    int left = qMax(1, m_selectRect.left());
    int top = qMax(1, m_selectRect.top());
    int right = m_selectRect.right() + 1 < m.width() ? m_selectRect.right() : m.width() - 2;
    int bottom = m_selectRect.bottom() + 1 < m.height() ? m_selectRect.bottom() : m.height() - 2;
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(QPoint(left, top), QPoint(right + 1, bottom + 1)), getFrameColor());
    // The area was filled solid in the frame colour; clearing all but its border cuts a hole in
    // the dimming. SourceOver must come back afterwards, or the next fill and the crosshair would
    // erase too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRect(left + 1, top + 1, right - left, bottom - top), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Nearly invisible, but the window still takes the mouse there.
    painter.fillRect(m_selectRect, QColor(111, 0, 0, 5));

    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (m_state == SelectIdle) {
        painter.setPen(QPen(QColor(35, 237, 211), 1));
        painter.drawLine(QPoint(0, cursor.y()), QPoint(width(), cursor.y()));
        painter.drawLine(QPoint(cursor.x(), 0), QPoint(cursor.x(), height()));
    }
    // Emitted from the paint, so the update() calls in mouseMoveEvent are what keep the magnifier
    // moving.
    emit emitCursorPos(cursor);
}

void QSelectRectDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pointMode) {
        QVariableSizeWgt::mouseMoveEvent(e);
        return;
    }
    setCursor(Qt::ArrowCursor);
    if (m_state == SelectIdle) {
        const QSize m = selectRectMonitorSize();
        // Before a drag, the selection runs from its old top left corner to the edge of the
        // monitor. On 1920 by 1080, a corner at (100, 50) gives 1820 by 1030, and (0, 0) gives the
        // whole monitor.
        QRect r(m_selectRect.topLeft(), m);
        r.setLeft(qMax(0, r.left()));
        r.setTop(qMax(0, r.top()));
        r.setRight(qMin(m.width() - 1, r.right()));
        r.setBottom(qMin(m.height() - 1, r.bottom()));
        setSelection(r);
        update();
    } else if (m_state == SelectDragging) {
        // Just the point is stored; the next paint computes the rectangle. The signal below
        // therefore carries the selection as last painted.
        m_ptCurrent = e->pos();
        update();
    }
    emit emitSelectingAreaRect(m_selectRect);
}

void QSelectRectDlg::mousePressEvent(QMouseEvent* e)
{
    if (!m_pointMode) {
        QVariableSizeWgt::mousePressEvent(e);
        return;
    }
    if (e->button() == Qt::LeftButton && m_state == SelectIdle) {
        m_state = SelectDragging;
        // Both points start equal, so the selection does not change until the pointer moves.
        m_ptStart = e->pos();
        m_ptCurrent = e->pos();
    }
}

void QSelectRectDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_pointMode) {
        if (e->button() == Qt::LeftButton && m_state == SelectDragging) {
            m_state = SelectDone;
            m_ptCurrent = e->pos();
            if (m_ptCurrent != m_ptStart)
                setSelection(getRect(m_ptStart, m_ptCurrent));
            else if (m_selectRect.isNull())
                setSelection(QRect(QPoint(0, 0), selectRectMonitorSize())); // a click before any move
            // Picking stops and the window is closed before the signal goes out, so directly
            // connected receivers run after both.
            m_magnifier->stopPick();
            setRecordRect(m_selectRect.topLeft(), m_selectRect.size());
            close();
            emit emitSelectAreaRect(m_selectRect);
            update();
        }
        // Releasing any button leaves the mode, even if no selection was finished. The base class
        // then handles the release as well.
        m_pointMode = false;
    }
    QVariableSizeWgt::mouseReleaseEvent(e);
}

#include "moc_QSelectRectDlg.cpp"
