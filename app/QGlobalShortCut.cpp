/*
 * Turns key codes into display text and keeps the shared list of hotkeys in order. getShortCut
 * passes the item's key and modifiers to getShortCutString, which names the key through
 * KeycodeConvertString and lets joinShortcutText add the modifiers. QShortCutManager stores plain
 * pointers, writes an item's position into it on insertion, and deletes the items it removes by
 * position or clears.
 */
#include "QGlobalShortCut.h"

QGlobalShortCut::QGlobalShortCut(int id, QWidget* parent) : QZVHotkeyBase(parent), m_id(id) {}

QString QGlobalShortCut::getShortCut() const
{
    return getShortCutString(m_key, m_modifiers);
}

QString QGlobalShortCut::getShortCutString(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return joinShortcutText(modifiers, KeycodeConvertString(key));
}

QString QGlobalShortCut::KeycodeConvertString(Qt::Key key)
{
    // Qt gives digits and letters their ASCII codes, so the cast is enough: Qt::Key_A is 0x41 and
    // yields "A".
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(int(key)));
    // The F keys have consecutive codes: F5 lies four past F1, and 4 + 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QString("F%1").arg(int(key) - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space: return "SPACE";
    case Qt::Key_Asterisk: return "*";
    case Qt::Key_Plus: return "+";
    case Qt::Key_Comma: return ",";
    case Qt::Key_Minus: return "-";
    case Qt::Key_Period: return ".";
    case Qt::Key_Slash: return "/";
    case Qt::Key_Escape: return "ESC";
    case Qt::Key_Tab: return "TAB";
    case Qt::Key_Backtab: return "BACKTAB";
    case Qt::Key_Backspace: return "BACKSPACE";
    // The main and the keypad Enter share one text, so the text can't tell them apart.
    case Qt::Key_Return:
    case Qt::Key_Enter: return "ENTER";
    case Qt::Key_Insert: return "INSERT";
    case Qt::Key_Delete: return "DELETE";
    case Qt::Key_Pause: return "PAUSE";
    case Qt::Key_Print: return "PRINT";
    case Qt::Key_Clear: return "CLEAR";
    case Qt::Key_Home: return "HOME";
    case Qt::Key_End: return "END";
    case Qt::Key_Left: return "LEFT";
    case Qt::Key_Up: return "UP";
    case Qt::Key_Right: return "RIGHT";
    case Qt::Key_Down: return "DOWN";
    case Qt::Key_PageUp: return "PageUp";
    case Qt::Key_PageDown: return "PageDown";
    // Other keys give an empty text, which getShortCutString still passes on to joinShortcutText.
    default: return QString();
    }
}

QShortCutManager* QShortCutManager::getShortCutManagerObject(QObject* parent)
{
    static QShortCutManager* manager = nullptr;
    // The first call creates the manager with its parent; later calls ignore theirs.
    if (!manager)
        manager = new QShortCutManager(parent);
    return manager;
}

void QShortCutManager::renumber(int from)
{
    for (int i = qMax(0, from); i < m_items.size(); ++i)
        m_items[i]->setIndex(i);
}

int QShortCutManager::addConverItem(QGlobalShortCut* item, int position)
{
    // A position outside the list, its end included, appends: with three items, both 3 and -1 give
    // index 3. A position inside shifts the later items, so the indexes are written again.
    if (position < 0 || position >= m_items.size()) {
        item->setIndex(m_items.size());
        m_items.append(item);
        return m_items.size() - 1;
    }
    m_items.insert(position, item);
    renumber(0);
    return position;
}

QGlobalShortCut* QShortCutManager::GetItem(int position) const
{
    return IsValid(position) ? m_items.at(position) : nullptr;
}

QGlobalShortCut* QShortCutManager::GetItemForType(QGlobalShortCut::ShortCutType type) const
{
    for (QGlobalShortCut* item : m_items)
        if (item->getShortcutType() == type)
            return item;
    return nullptr;
}

void QShortCutManager::DeleteItemAt(int position)
{
    if (!IsValid(position))
        return;
    // Items before the gap keep their place, so numbering restarts at the gap itself.
    delete m_items.takeAt(position);
    renumber(position);
}

void QShortCutManager::ClearItems()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void QShortCutManager::swapItem(int a, int b)
{
    if (IsValid(a) && IsValid(b))
        m_items.swapItemsAt(a, b);
}

#include "moc_QGlobalShortCut.cpp"
