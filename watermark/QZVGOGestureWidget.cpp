/*
 * Turns Qt widget events into signals and keeps no editing state of its own. Mouse and paint
 * signals carry the current widget size, drag and drop positions go out as fractions of it.
 * Painter and event pointers are valid only during the handler, so receivers must be connected
 * directly.
 */
#include "QZVGOGestureWidget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

QZVGOGestureWidget::QZVGOGestureWidget(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and hovering would go
    // unreported.
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
}

QZVGOGestureWidget::~QZVGOGestureWidget() = default;

bool QZVGOGestureWidget::event(QEvent* e)
{
    // Delete must reach the key handler rather than an application shortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        // Qt delivers ShortcutOverride as a QKeyEvent, so the cast holds after the type check.
        // Accepting it makes Qt send an ordinary key press next, which reaches keyPressEvent.
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->matches(QKeySequence::Delete)) {
            ke->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void QZVGOGestureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    emit emitGesturePaintEvent(&painter, size());
}

void QZVGOGestureWidget::mouseMoveEvent(QMouseEvent* e)
{
    emit emitGestureMouseMovePoint(e, size());
}

void QZVGOGestureWidget::mousePressEvent(QMouseEvent* e)
{
    // Key events go to the focused widget, so focus is taken before receivers hear of the press.
    setFocus(Qt::OtherFocusReason);
    emit emitGestureMousePressPoint(QPoint(qRound(e->localPos().x()), qRound(e->localPos().y())), size());
}

void QZVGOGestureWidget::mouseReleaseEvent(QMouseEvent*)
{
    emit emitGestureMouseRelease(size());
}

void QZVGOGestureWidget::keyPressEvent(QKeyEvent* e)
{
    // The base handler normally ignores the event, so it runs first; called last, it would undo a
    // receiver's accept(). A Delete press emits both signals below, the delete one first.
    QWidget::keyPressEvent(e);
    if (e->matches(QKeySequence::Delete))
        emit emitDeleteSeletedGestureData();
    emit emitKeyPressEvent(e);
}

void QZVGOGestureWidget::keyReleaseEvent(QKeyEvent* e)
{
    QWidget::keyReleaseEvent(e);
    emit emitKeyReleaseEvent(e);
}

void QZVGOGestureWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    emit emitFocusOutEvent(e);
}

void QZVGOGestureWidget::enterEvent(QEvent* e)
{
    QWidget::enterEvent(e);
}

void QZVGOGestureWidget::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    emit emitGestureLeaveEvent(e);
}

QPointF QZVGOGestureWidget::fractionOf(const QPointF& pos) const
{
    // An empty widget would mean dividing by zero; it yields (0, 0), the same value as the top
    // left corner.
    if (width() <= 0 || height() <= 0)
        return QPointF();
    // Rounds to whole pixels first: x = 49.6 in a widget 200 wide gives 50 / 200 = 0.25. The cast
    // avoids integer division.
    return QPointF(double(qRound(pos.x())) / width(), double(qRound(pos.y())) / height());
}

void QZVGOGestureWidget::dragEnterEvent(QDragEnterEvent* e)
{
    // The drag is not accepted here; a receiver has to do that, or Qt will not deliver the drop.
    emit emitDragEnterEvent(e, fractionOf(e->posF()));
}

void QZVGOGestureWidget::dragMoveEvent(QDragMoveEvent* e)
{
    emit emitDragMoveEvent(e, fractionOf(e->posF()));
}

void QZVGOGestureWidget::dropEvent(QDropEvent* e)
{
    emit emitDropEvent(e, fractionOf(e->posF()));
}

void QZVGOGestureWidget::dragLeaveEvent(QDragLeaveEvent* e)
{
    emit emitDragLeaveEvent(e);
}

#include "moc_QZVGOGestureWidget.cpp"
