/*
 * Couples a hotkey, whose text is built by static helpers, with a shared list of pointers to such
 * hotkeys. An item carries three separate numbers: a fixed id, a type used for registration, and
 * an index that the list writes. Callers reach the list through getShortCutManagerObject and look
 * items up by position, type or pointer.
 */
#pragma once

#include "QZVHotkeyBase.h"

#include <QList>
#include <QObject>

// An older, self-contained hotkey that carries a type instead of a description;
// the type is what the system registration carries.
class QGlobalShortCut : public QZVHotkeyBase
{
    Q_OBJECT
public:
    enum ShortCutType { ShortCut_None = 0 };

    QGlobalShortCut(int id, QWidget* parent = nullptr);
    int GetID() const { return m_id; }
    void setShortcutType(ShortCutType type) { m_type = type; }
    ShortCutType getShortcutType() const { return m_type; }
    void setIndex(int index) { m_index = index; }
    int Index() const { return m_index; }
    QString getShortCut() const;

    static QString KeycodeConvertString(Qt::Key key);
    static QString getShortCutString(Qt::Key key, Qt::KeyboardModifiers modifiers);

protected:
    // Two items of the same type therefore report the same registration id; m_id plays no part
    // here.
    int registrationId() const override { return int(m_type); }

private:
    const int m_id;
    ShortCutType m_type = ShortCut_None;
    // Stays -1 until the list or a caller of setIndex gives the item a place.
    int m_index = -1;
};

// The process-wide ordered list of standalone hotkeys.
class QShortCutManager : public QObject
{
    Q_OBJECT
public:
    static QShortCutManager* getShortCutManagerObject(QObject* parent = nullptr);

    int addConverItem(QGlobalShortCut* item, int position);
    QGlobalShortCut* GetItem(int position) const;
    QGlobalShortCut* GetItemForType(QGlobalShortCut::ShortCutType type) const;
    void DeleteItemAt(int position);
    // Takes the item out without deleting it, unlike DeleteItemAt and ClearItems, so the caller
    // keeps it.
    void RemoveOne(QGlobalShortCut* item) { m_items.removeOne(item); }
    void ClearItems();
    int GetItemCount() const { return m_items.size(); }
    int GetItemIndex(QGlobalShortCut* item) const { return m_items.indexOf(item); }
    bool IsValid(int position) const { return position >= 0 && position < m_items.size(); }
    void swapItem(int a, int b);

private:
    explicit QShortCutManager(QObject* parent) : QObject(parent) {}
    void renumber(int from);

    QList<QGlobalShortCut*> m_items;
};
