/*
 * Selects the whole text on clicks, drags and focus, and signals key presses after the plain edit
 * has handled them, so text set by a connected slot replaces whatever the key typed.
 */
#include "QKeyListenerLineEdit.h"

#include <QKeyEvent>

QKeyListenerLineEdit::QKeyListenerLineEdit(QWidget* parent) : QZVLineEdit(parent) {}

void QKeyListenerLineEdit::mousePressEvent(QMouseEvent*)
{
    m_mousePressed = true;
    selectAll();
}

void QKeyListenerLineEdit::mouseMoveEvent(QMouseEvent*)
{
    if (m_mousePressed)
        selectAll();
}

void QKeyListenerLineEdit::mouseReleaseEvent(QMouseEvent*)
{
    m_mousePressed = false;
}

void QKeyListenerLineEdit::keyPressEvent(QKeyEvent* e)
{
    QLineEdit::keyPressEvent(e);
    // Ctrl+K gives no signal for Ctrl itself, then one with Key_K and ControlModifier.
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_unknown:
        return;
    default:
        emit eimtShortcutChange(Qt::Key(e->key()), e->modifiers());
    }
}

void QKeyListenerLineEdit::focusInEvent(QFocusEvent* e)
{
    QZVLineEdit::focusInEvent(e);
    selectAll();
    emit emitFocusState(false);
}

void QKeyListenerLineEdit::focusOutEvent(QFocusEvent* e)
{
    QZVLineEdit::focusOutEvent(e);
    deselect();
    setCursorPosition(0);
    emit emitFocusState(true);
}

#include "moc_QKeyListenerLineEdit.cpp"
