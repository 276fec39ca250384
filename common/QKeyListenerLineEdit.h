#pragma once

#include "QZVLineEdit.h"

// Line edit that captures a key combination for a hot key: every key press
// other than a lone modifier is reported with the modifiers held, and while it
// has the focus it asks for the global hot keys to pause.
class QKeyListenerLineEdit : public QZVLineEdit
{
    Q_OBJECT
public:
    explicit QKeyListenerLineEdit(QWidget* parent = nullptr);

signals:
    // false on focus in (global hot keys pause), true on focus out.
    void emitFocusState(bool enableHotkeys);
    void eimtShortcutChange(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool m_mousePressed = false;
};
