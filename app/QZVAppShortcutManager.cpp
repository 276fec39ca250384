/*
 * Keeps the process's hotkeys and finds the item that a key press or an id belongs to.
 * loadShortcutData reads the user file once and the default file twice, then lays the user's keys
 * over the current set and stores the defaults in its items. QSRGlobalShortCut creates the single
 * manager on first use and routes pressed hotkeys to the current set. Until data is loaded the
 * lists are null, and the lookups return an empty text or -1.
 */
#include "QZVAppShortcutManager.h"

#include "QProjectConfig.h"
#include "QZVShortcutXmlConfig.h"
#include "VRSettings.h"
#include "ZvX11Hotkeys.h"

QZVShortcutCombined::~QZVShortcutCombined()
{
    qDeleteAll(m_items);
}

void QZVShortcutCombined::deleteAll()
{
    qDeleteAll(m_items);
}

QZVShortCutItem* QZVShortcutCombined::findIdItem(int id) const
{
    for (QZVShortCutItem* item : m_items)
        if (item->getShortcutId() == id)
            return item;
    return nullptr;
}

QZVShortCutItem* QZVShortcutCombined::findSameItem(Qt::Key& key, Qt::KeyboardModifiers& modifiers, int id,
                                                   bool temp) const
{
    // No key and no modifier means unassigned, so two unassigned items do not count as a clash.
    if (key == Qt::Key_unknown && modifiers == Qt::NoModifier)
        return nullptr;
    for (QZVShortCutItem* item : m_items) {
        // An item must not clash with itself, so the one with the caller's id is passed over.
        if (item->getShortcutId() == id)
            continue;
        if (item->compareKey(key, modifiers, temp))
            return item;
    }
    return nullptr;
}

QString QSRShortCutDelegate::getStName(int id)
{
    switch (id) {
    case StartStop: return "Start/Stop";
    case PauseResume: return "Pause/Resume";
    case Screenshot: return "Screenshot";
    case Cut: return "Cut";
    case HideWebcam: return "HideWebcam";
    case HideToolbar: return "HideToolbar";
    default: return "Unknown";
    }
}

QZVAppShortcutManager::~QZVAppShortcutManager()
{
    releaseAll();
}

void QZVAppShortcutManager::releaseAll()
{
    delete m_current;
    delete m_default;
    delete m_user;
    // Cleared so that a second release deletes nothing twice and lookups see that no data is
    // loaded.
    m_current = m_default = m_user = nullptr;
}

void QZVAppShortcutManager::loadShortcutData(QString userPath, QString defaultPath)
{
    if (userPath.isEmpty())
        userPath = QZVProjectPath::getResourcePath() + "/shortcut.xml";
    if (defaultPath.isEmpty())
        defaultPath = QZVProjectPath::getResourcePath() + "/shortcutDefault.xml";
    releaseAll();
    m_user = QZVShortcutXmlConfig::analysisXml(userPath);
    m_current = QZVShortcutXmlConfig::analysisXml(defaultPath);
    // Parsed again rather than shared, because the current items are changed below while the
    // defaults must stay as read, and each list is deleted on its own.
    m_default = QZVShortcutXmlConfig::analysisXml(defaultPath);
    synchrCombinedItem();
    synchrDefault();
}

// Lays the user's saved keys over the current items, matching by id. An item the user file lacks
// keeps its default key unless the user gave that key to another id.
void QZVAppShortcutManager::synchrCombinedItem()
{
    if (!m_current || !m_user)
        return;
    for (int i = 0; i < m_current->count(); ++i) {
        QZVShortCutItem* item = m_current->at(i);
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        if (QZVShortCutItem* user = m_user->findIdItem(item->getShortcutId())) {
            user->getKeyAndModifiers(key, mods);
            item->setKeyAndModifiers(key, mods);
            continue;
        }
        item->getKeyAndModifiers(key, mods);
        // If the default for Cut is F4 and the user file has no Cut but gives F4 to PauseResume,
        // Cut loses its key and the user's choice stands.
        if (m_user->findSameItem(key, mods, item->getShortcutId(), false))
            item->clearShortcut(false);
    }
}

// Gives each current item its default combination beside the one in force, matched by id; items
// without a default are left alone.
void QZVAppShortcutManager::synchrDefault()
{
    if (!m_current || !m_default)
        return;
    for (int i = 0; i < m_current->count(); ++i) {
        QZVShortCutItem* item = m_current->at(i);
        if (QZVShortCutItem* def = m_default->findIdItem(item->getShortcutId())) {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            def->getKeyAndModifiers(key, mods);
            item->setDefaulKeyAndModifier(key, mods);
        }
    }
}

// Adds an item to the current set for each default id it lacks, without touching the items already
// there.
void QZVAppShortcutManager::synchrDefaultItem()
{
    if (!m_current || !m_default)
        return;
    for (int i = 0; i < m_default->count(); ++i) {
        QZVShortCutItem* def = m_default->at(i);
        if (m_current->findIdItem(def->getShortcutId()))
            continue;
        QZVShortCutItem* item = m_current->createItem();
        item->setShortcutId(def->getShortcutId());
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        def->getKeyAndModifiers(key, mods);
        // A default key already taken in the current set is not assigned; the item is still added,
        // so its id can be found.
        if (!m_current->findSameItem(key, mods, item->getShortcutId(), true))
            item->setKeyAndModifiers(key, mods);
        m_current->addStItem(item);
    }
}

QString QZVAppShortcutManager::getStTextForId(int id) const
{
    if (!m_current)
        return QString();
    QZVShortCutItem* item = m_current->findIdItem(id);
    return item ? item->getShortCut(false) : QString();
}

// Returns the first match in list order, or -1 for an unassigned combination, no match or no
// loaded data.
int QZVAppShortcutManager::getShortcutToId(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    if (!m_current || (key == Qt::Key_unknown && modifiers == Qt::NoModifier))
        return -1;
    for (int i = 0; i < m_current->count(); ++i)
        if (m_current->at(i)->compareKey(key, modifiers, false))
            return m_current->at(i)->getShortcutId();
    return -1;
}

namespace {
QZVAppShortcutManager* s_manager = nullptr;
}

QZVAppShortcutManager* QSRGlobalShortCut::GetSTObject()
{
    if (!s_manager) {
        s_manager = new QZVAppShortcutManager(nullptr);
        zvnative::setHotkeyHandler(&QSRGlobalShortCut::dispatchHotkey);
        // The hot-key settings record shows the combinations in force.
        HotKeySetting::setStTextLookup([](int id) { return s_manager ? s_manager->getStTextForId(id) : QString(); });
    }
    return s_manager;
}

void QSRGlobalShortCut::ReleaseSTObject()
{
    delete s_manager;
    s_manager = nullptr;
}

void QSRGlobalShortCut::dispatchHotkey(int id)
{
    // GetSTObject may create a manager here, which has no current set until loadShortcutData has
    // run.
    QZVShortcutCombined* combined = GetSTObject()->appShortcutCombined();
    if (!combined)
        return;
    if (QZVShortCutItem* item = combined->findIdItem(id))
        item->activateShortcut();
}

#include "moc_QZVAppShortcutManager.cpp"
