/*
 * Declares the hotkey list, the delegate that names hotkeys, and the manager with its process-wide
 * access point. A list deletes its items when it is destroyed, and the manager deletes its three
 * lists. The lists are null before loading, so callers must test what the accessors return.
 */
#pragma once

#include "QZVShortCutItem.h"

#include <QList>
#include <QObject>

// An ordered collection of hotkey items; it owns them.
class QZVShortcutCombined : public QObject
{
    Q_OBJECT
public:
    explicit QZVShortcutCombined(QObject* parent = nullptr) : QObject(parent) {}
    ~QZVShortcutCombined() override;

    // Hands the item to the list. Adding the same pointer twice would delete it twice in the
    // destructor.
    void addStItem(QZVShortCutItem* item) { m_items.append(item); }
    // Only drops the pointer, as clear does; the caller must then delete the item.
    void removeOne(QZVShortCutItem* item) { m_items.removeOne(item); }
    int indexOf(QZVShortCutItem* item) const { return m_items.indexOf(item); }
    int count() const { return m_items.size(); }
    QZVShortCutItem* at(int i) const { return m_items.at(i); }
    void clear() { m_items.clear(); }
    void deleteAll();
    // The new item has no parent and belongs to the caller until addStItem takes it.
    QZVShortCutItem* createItem() const { return new QZVShortCutItem(nullptr); }
    QZVShortCutItem* findIdItem(int id) const;
    QZVShortCutItem* findSameItem(Qt::Key& key, Qt::KeyboardModifiers& modifiers, int id, bool temp) const;

private:
    QList<QZVShortCutItem*> m_items;
};

// Names the hotkeys for display.
class QZVStInfoDelegate
{
public:
    virtual ~QZVStInfoDelegate() = default;
    virtual QString getStName(int id) = 0;
};

class QSRShortCutDelegate : public QZVStInfoDelegate
{
public:
    // getStName switches on these numbers; an id outside 1 to 6 gives "Unknown".
    enum ShortCutType { StartStop = 1, PauseResume = 2, Screenshot = 3, Cut = 4, HideWebcam = 5, HideToolbar = 6 };
    QString getStName(int id) override;
};

// The process-wide hotkeys: those in force, the defaults and the user's saved ones.
class QZVAppShortcutManager : public QObject
{
    Q_OBJECT
public:
    explicit QZVAppShortcutManager(QObject* parent = nullptr) : QObject(parent) {}
    ~QZVAppShortcutManager() override;

    void loadShortcutData(QString userPath, QString defaultPath);
    QZVShortcutCombined* appShortcutCombined() const { return m_current; }
    QZVShortcutCombined* getDefaultStCombined() const { return m_default; }
    // The manager does not delete the delegate, so its owner must keep it alive while it is set.
    void setShortcutDelegate(QZVStInfoDelegate* delegate) { m_delegate = delegate; }
    QZVStInfoDelegate* getShortcutDelegate() const { return m_delegate; }
    QString getStTextForId(int id) const;
    int getShortcutToId(Qt::Key key, Qt::KeyboardModifiers modifiers) const;

    void synchrCombinedItem();
    void synchrDefault();
    void synchrDefaultItem();

private:
    void releaseAll();

    QZVShortcutCombined* m_current = nullptr;
    QZVShortcutCombined* m_default = nullptr;
    QZVShortcutCombined* m_user = nullptr;
    QZVStInfoDelegate* m_delegate = nullptr;
};

class QSRGlobalShortCut
{
public:
    static QZVAppShortcutManager* GetSTObject();
    static void ReleaseSTObject();
    // Hands a pressed hotkey's id to the item in force with that id.
    static void dispatchHotkey(int id);
};
