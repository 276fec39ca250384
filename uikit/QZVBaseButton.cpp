/*
 * Joins QPushButton, which supplies behaviour and signals, with QZVBaseButtonDraw, which handles
 * custom drawing and mouse tracking. Events are passed to both bases in an order chosen per
 * handler, and the drawing side's return value decides whether the press, release and move signals
 * are emitted. Painting goes to one side only.
 */
#include "QZVBaseButton.h"

#include <QKeyEvent>

// QPushButton is the first base, so it is fully built when the drawing base receives this.
QZVBaseButton::QZVBaseButton(QWidget* parent) : QPushButton(parent), QZVBaseButtonDraw(this) {}

QZVBaseButton::~QZVBaseButton() = default;

void QZVBaseButton::seedClick() { click(); }

// The qualified name is needed; an unqualified call would recurse into this method.
void QZVBaseButton::addItemCount() { QZVBaseButtonDraw::addItemCount(); }

void QZVBaseButton::timerEvent(QTimerEvent* e)
{
    QPushButton::timerEvent(e);
    QZVBaseButtonDraw::timerEvent(e);
}

void QZVBaseButton::mousePressEvent(QMouseEvent* e)
{
    // The signal goes out before QPushButton handles the press, so isDown() is not yet updated in
    // a connected slot.
    if (QZVBaseButtonDraw::mousePressEvent(e))
        emit mouseDown(e, getMouseMapValue());
    QPushButton::mousePressEvent(e);
}

void QZVBaseButton::mouseReleaseEvent(QMouseEvent* e)
{
    // For the same reason mouseRelease comes before the clicked signal that QPushButton may emit
    // below.
    if (QZVBaseButtonDraw::mouseReleaseEvent(e))
        emit mouseRelease(e, getMouseMapValue());
    QPushButton::mouseReleaseEvent(e);
}

void QZVBaseButton::mouseMoveEvent(QMouseEvent* e)
{
    // Here QPushButton goes first, so mouseMove is emitted after its state is updated.
    QPushButton::mouseMoveEvent(e);
    if (QZVBaseButtonDraw::mouseMoveEvent(e))
        emit mouseMove(e, getMouseMapValue());
}

void QZVBaseButton::keyReleaseEvent(QKeyEvent* e)
{
    // The space bar does not click kit buttons.
    if (e->key() == Qt::Key_Space)
        return;
    QPushButton::keyReleaseEvent(e);
}

void QZVBaseButton::focusInEvent(QFocusEvent* e)
{
    QPushButton::focusInEvent(e);
    QZVBaseButtonDraw::focusInEvent(e);
}

void QZVBaseButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    QZVBaseButtonDraw::focusOutEvent(e);
}

void QZVBaseButton::enterEvent(QEvent* e)
{
    QZVBaseButtonDraw::enterEvent(e);
    emit mouseEnter(e);
    QWidget::enterEvent(e);
    if (getEnterIsChangeMouse())
        setCursor(Qt::ArrowCursor);
}

void QZVBaseButton::leaveEvent(QEvent* e)
{
    QZVBaseButtonDraw::leaveEvent(e);
    emit mouseLeave(e);
    QWidget::leaveEvent(e);
}

void QZVBaseButton::paintEvent(QPaintEvent* e)
{
    // Without custom drawing the button keeps its normal style look.
    if (isCustomDraw())
        QZVBaseButtonDraw::paintEvent(e);
    else
        QPushButton::paintEvent(e);
}

void QZVBaseButton::changeEvent(QEvent* e)
{
    QZVBaseButtonDraw::changeEvent(e);
    QPushButton::changeEvent(e);
}

#include "moc_QZVBaseButton.cpp"
