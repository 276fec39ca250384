/*
 * Adds to the icon list a companion window kept over its viewport and a signal that tells when
 * items may have moved. The list places the window when it is attached, on show and on resize, and
 * takes its wheel events through an event filter, so turning the wheel over the window scrolls the
 * list. The draw window keeps the rectangles it is handed and takes no focus.
 */
#include "QZVGridListView.h"

#include <QEvent>
#include <QWheelEvent>

QZVGridListView::QZVGridListView(QWidget* parent) : QZVListView(parent) {}

QZVGridListView::~QZVGridListView() = default;

void QZVGridListView::setGirdDrawDlg(QWidget* window)
{
    if (!window)
        return;
    m_pDrawDlg = window;
    window->installEventFilter(this);
    updateDrawDlgOperatingPos();
}

void QZVGridListView::updateDrawDlgOperatingPos()
{
    if (!m_pDrawDlg)
        return;
    m_pDrawDlg->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), viewport()->size()));
}

void QZVGridListView::verticalScrollbarValueChanged(int value)
{
    QZVListView::verticalScrollbarValueChanged(value);
    // Emitted after the base call, so a slot that reads item rectangles gets the scrolled
    // positions.
    emit emitItemGeometryChange();
}

bool QZVGridListView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pDrawDlg && watched == m_pDrawDlg && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QZVListView::eventFilter(watched, event);
}

void QZVGridListView::resizeEvent(QResizeEvent* event)
{
    QZVListView::resizeEvent(event);
    updateDrawDlgOperatingPos();
}

void QZVGridListView::showEvent(QShowEvent* event)
{
    QZVListView::showEvent(event);
    updateDrawDlgOperatingPos();
}

void QZVGridListView::updateGeometries()
{
    QZVListView::updateGeometries();
    emit emitItemGeometryChange();
}

QViewGridDrawWindows::QViewGridDrawWindows(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

void QViewGridDrawWindows::setDrawRect(QList<QRect> rects)
{
    if (rects != m_rects)
        m_rects = rects;
    update();
}

void QViewGridDrawWindows::paintEvent(QPaintEvent*) {}

#include "moc_QZVGridListView.cpp"
