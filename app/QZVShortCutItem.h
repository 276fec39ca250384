/*
 * Adds an id, a list position and a description to the key handling of its base class. The base
 * reads the id through registrationId(), which returns whatever setShortcutId() stored last. The
 * temp flag picks the combination being edited instead of the one in force.
 */
#pragma once

#include "QZVHotkeyBase.h"

// One system-wide hotkey of the application: id, description and the key
// combination in force, being edited, and by default.
class QZVShortCutItem : public QZVHotkeyBase
{
    Q_OBJECT
public:
    explicit QZVShortCutItem(QWidget* parent = nullptr);

    void setShortcutId(int id) { m_id = id; }
    int getShortcutId() const { return m_id; }
    void setIndex(int index) { m_index = index; }
    int Index() const { return m_index; }
    void setDescribe(const QString& text) { m_describe = text; }
    QString getDescribe() const { return m_describe; }

    void getUiKeyAndModifier(Qt::Key& key, Qt::KeyboardModifiers& modifiers) const;
    using QZVHotkeyBase::compareKey;
    // Declaring compareKey here would hide the base's overloads of that name; the
    // using-declaration keeps them callable.
    bool compareKey(QZVShortCutItem* other, bool temp) const;
    bool compareKey(Qt::Key& key, Qt::KeyboardModifiers& modifiers, bool temp) const;
    void clearShortcut(bool temp);
    QString getShortCut(bool temp) const;

    static QString KeycodeConvertString(Qt::Key key);
    static QString getShortCutString(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    int registrationId() const override { return m_id; }

private:
    int m_id = -1;
    int m_index = -1;
    QString m_describe;
};
