/*
 * Adds to the hotkey base what a shortcut editor needs: comparing items, clearing them and naming
 * keys for display. Most methods take a temp flag that picks the pair being edited instead of the
 * current one. Display text is made by KeycodeConvertString for the key and joinShortcutText for
 * the modifiers in front of it.
 */
#include "QZVShortCutItem.h"

#include "QZVAppShortcutManager.h"

QZVShortCutItem::QZVShortCutItem(QWidget* parent) : QZVHotkeyBase(parent) {}

// Maps a shifted character back to the key it shares on a US keyboard: Shift+? is returned as
// Shift with Key_Slash. The modifiers and the stored pair stay as they are.
void QZVShortCutItem::getUiKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const
{
    key = m_key;
    modifiers = m_modifiers;
    if (key == Qt::Key_Question)
        key = Qt::Key_Slash;
    else if (key == Qt::Key_Greater)
        key = Qt::Key_Period;
    else if (key == Qt::Key_Less)
        key = Qt::Key_Comma;
}

// Compares like with like, temporary with temporary or current with current. Two cleared items are
// equal, so a search for duplicates has to skip empty ones.
bool QZVShortCutItem::compareKey(QZVShortCutItem* other, bool temp) const
{
    if (!other)
        return false;
    if (temp)
        return m_tempKey == other->m_tempKey && m_tempModifiers == other->m_tempModifiers;
    return m_key == other->m_key && m_modifiers == other->m_modifiers;
}

// The arguments are only read, though they are passed as non-const references.
bool QZVShortCutItem::compareKey(Qt::Key& key, Qt::KeyboardModifiers& modifiers, bool temp) const
{
    return temp ? (key == m_tempKey && modifiers == m_tempModifiers) : (key == m_key && modifiers == m_modifiers);
}

// Clears just the chosen pair. A grab already made stays until unregisterHotKey, and a cleared
// current pair makes registerHotKey succeed without grabbing.
void QZVShortCutItem::clearShortcut(bool temp)
{
    if (temp)
        setTempKeyAndModifier(Qt::Key_unknown, Qt::NoModifier);
    else
        setKeyAndModifiers(Qt::Key_unknown, Qt::NoModifier);
}

QString QZVShortCutItem::getShortCut(bool temp) const
{
    return temp ? getShortCutString(m_tempKey, m_tempModifiers) : getShortCutString(m_key, m_modifiers);
}

QString QZVShortCutItem::getShortCutString(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Shift and Control with Key_Question give "⇧ + ⌘ + /"; a cleared pair gives an empty text.
    return joinShortcutText(modifiers, KeycodeConvertString(key));
}

QString QZVShortCutItem::KeycodeConvertString(Qt::Key key)
{
    // Qt's codes for digits and capital letters equal their character codes, so 0x41 becomes "A".
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(int(key)));
    // The function key codes are consecutive: F5 lies 4 above F1, and adding 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QString("F%1").arg(int(key) - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space: return "Space";
    case Qt::Key_Asterisk: return "*";
    case Qt::Key_Plus: return "+";
    // Shifted and plain characters share one name, matching getUiKeyAndModifier.
    case Qt::Key_Comma:
    case Qt::Key_Less: return ",";
    case Qt::Key_Minus: return "-";
    case Qt::Key_Period:
    case Qt::Key_Greater: return ".";
    case Qt::Key_Slash:
    case Qt::Key_Question: return "/";
    case Qt::Key_Equal: return "=";
    case Qt::Key_Escape: return "Esc";
    case Qt::Key_Tab: return "Tab";
    case Qt::Key_Backtab: return "Backtab";
    case Qt::Key_Backspace: return "Backspace";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "Enter";
    case Qt::Key_Insert: return "Insert";
    case Qt::Key_Delete: return "Delete";
    case Qt::Key_Pause: return "Pause";
    case Qt::Key_Print: return "Print";
    case Qt::Key_Clear: return "Clear";
    case Qt::Key_Home: return "Home";
    case Qt::Key_End: return "End";
    case Qt::Key_Left: return "Left";
    case Qt::Key_Up: return "Up";
    case Qt::Key_Right: return "Right";
    case Qt::Key_Down: return "Down";
    case Qt::Key_PageUp: return "PageUp";
    case Qt::Key_PageDown: return "PageDown";
    // Keys without a name here, Key_unknown among them, give an empty text.
    default: return QString();
    }
}

#include "moc_QZVShortCutItem.cpp"
