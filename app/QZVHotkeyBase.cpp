/*
 * Holds a key combination and grabs it system-wide through the zvnative functions. The current
 * pair is translated to a native code and modifier value, grabbed under the subclass's
 * registrationId and remembered in m_records, so it can be released later even when the current
 * pair has changed. Setting a pair does not touch the grabs: the caller releases the old
 * combination and registers the new one. The static helpers turn pairs into display text and into
 * the stored form and back.
 */
#include "QZVHotkeyBase.h"

#include "ZvX11Hotkeys.h"

#include <QKeySequence>

namespace {
// The Shift, Control, Alt and Meta bits of Qt's modifier flags. The keypad bit lies outside, so it
// does not count as a modifier here.
const Qt::KeyboardModifiers kModMask(0x1e000000);
}

QZVHotkeyBase::QZVHotkeyBase(QWidget* parent) : QWidget(parent) {}

QZVHotkeyBase::~QZVHotkeyBase()
{
    if (!m_records.isEmpty())
        release(m_records.size() - 1);
}

void QZVHotkeyBase::setKeyAndModifiers(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_key = key;
    m_modifiers = modifiers;
}

void QZVHotkeyBase::getKeyAndModifiers(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const
{
    key = m_key;
    modifiers = m_modifiers;
}

void QZVHotkeyBase::setTempKeyAndModifier(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_tempKey = key;
    m_tempModifiers = modifiers;
}

void QZVHotkeyBase::getTempKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const
{
    key = m_tempKey;
    modifiers = m_tempModifiers;
}

void QZVHotkeyBase::setDefaulKeyAndModifier(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_defaultKey = key;
    m_defaultModifiers = modifiers;
}

void QZVHotkeyBase::getDefaulKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const
{
    key = m_defaultKey;
    modifiers = m_defaultModifiers;
}

void QZVHotkeyBase::setKeySequence(const QKeySequence& sequence)
{
    m_sequence = sequence;
    // Only the first chord counts. Ctrl+A is 0x04000041 and splits into modifiers 0x04000000 and
    // key 0x41; an empty sequence gives key 0, which registerHotKey treats as no combination.
    const int combined = sequence.isEmpty() ? 0 : sequence[0];
    m_key = Qt::Key(combined & ~int(kModMask));
    m_modifiers = Qt::KeyboardModifiers(combined & int(kModMask));
}

void QZVHotkeyBase::saveTempKeyAndModifier(bool apply)
{
    // True commits the edited pair; false discards the edit by reloading it from the current pair.
    if (apply) {
        m_key = m_tempKey;
        m_modifiers = m_tempModifiers;
    } else {
        m_tempKey = m_key;
        m_tempModifiers = m_modifiers;
    }
}

bool QZVHotkeyBase::compareKey() const
{
    return m_key == m_tempKey && m_modifiers == m_tempModifiers;
}

bool QZVHotkeyBase::registerHotKey()
{
    // A hotkey without a combination grabs nothing and conflicts with nothing.
    if ((m_key == Qt::Key_unknown || m_key == 0) && !(m_modifiers & kModMask)) {
        m_registered = true;
        return true;
    }
    const quint32 code = nativeKeycode(m_key);
    const quint32 mods = nativeModifiers(m_modifiers);
    // A native code of 0 counts as failure, and no grab is tried for it.
    m_registered = code != 0 && zvnative::grabHotkey(registrationId(), code, mods);
    // The native values are stored because the ungrab needs exactly these, whatever m_key holds by
    // then.
    if (m_registered)
        m_records.append({code, mods});
    return m_registered;
}

// The index must lie inside m_records. The record is dropped even when the ungrab reports failure.
bool QZVHotkeyBase::release(int index)
{
    const Registration r = m_records.takeAt(index);
    return zvnative::ungrabHotkey(r.code, r.modifiers);
}

bool QZVHotkeyBase::unregisterHotKey()
{
    if (m_records.isEmpty())
        return false;
    return release(m_records.size() - 1);
}

bool QZVHotkeyBase::unregisterHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Records are matched in native form, so this works for any pair grabbed earlier, not just the
    // current one. The first match is released.
    const quint32 code = nativeKeycode(key);
    const quint32 mods = nativeModifiers(modifiers);
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records[i].code == code && m_records[i].modifiers == mods)
            return release(i);
    return false;
}

void QZVHotkeyBase::activateShortcut()
{
    emit activated();
}

quint32 QZVHotkeyBase::nativeKeycode(Qt::Key key)
{
    return zvnative::hotkeyKeysym(int(key));
}

quint32 QZVHotkeyBase::nativeModifiers(Qt::KeyboardModifiers modifiers)
{
    return zvnative::hotkeyModifiers(quint32(modifiers));
}

QString QZVHotkeyBase::ModifiersConvertString(Qt::KeyboardModifiers modifiers)
{
    QStringList parts;
    if (modifiers & Qt::ShiftModifier)
        parts << QString::fromUtf8("⇧");
    if (modifiers & Qt::ControlModifier)
        parts << QString::fromUtf8("⌘");
    if (modifiers & Qt::AltModifier)
        parts << QString::fromUtf8("⌥");
    if (modifiers & Qt::MetaModifier)
        parts << QString::fromUtf8("⌃");
    return parts.join(" + ");
}

QString QZVHotkeyBase::joinShortcutText(Qt::KeyboardModifiers modifiers, const QString& keyName)
{
    QString text = ModifiersConvertString(modifiers);
    if (!text.isEmpty())
        text += " + ";
    return text + keyName;
}

bool QZVHotkeyBase::analysisKeyAndmodifier(const QString& text, Qt::Key& key, Qt::KeyboardModifiers& modifiers)
{
    // "67108864*65" splits at the star into modifiers 0x04000000 (Control) and key 65 (A). Without
    // a star both outputs stay untouched; a part that is not a number becomes 0.
    const int star = text.indexOf('*');
    if (star < 0)
        return false;
    modifiers = Qt::KeyboardModifiers(int(text.left(star).toUInt()));
    key = Qt::Key(text.mid(star + 1).toInt());
    return true;
}

QString QZVHotkeyBase::storedText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return QString("%1*%2").arg(uint(modifiers)).arg(int(key));
}

#include "moc_QZVHotkeyBase.cpp"
