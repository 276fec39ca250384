/*
 * Keeps a flat list of button entries and answers lookups by kind, key or column with linear
 * searches in the order of registration. Several entries may share a key, a column or a group, so
 * the lookups return either the first match or the nth one. Removing a key's column only detaches
 * its entries; they stay registered and can be given a column again.
 */
#include "QStyleBtnManager.h"

#include "QDelegateControl.h"
#include "QZVStyleButton.h"

#include <QSet>

QStyleBtnCtrl::QStyleBtnCtrl(int column, QString key, QString imgPath, QZVStyleButton* btn, QDelegateControl* btnWgt,
                             HistoryBtnControl type)
    : m_column(column)
    , m_btn(btn)
    , m_btnWgt(btnWgt)
    , m_type(type)
    , m_imgPath(imgPath)
    , m_key(key)
{
}

void QStyleBtnCtrl::setColumn(int column)
{
    // The entry's column changes even when it has no button to move along.
    m_column = column;
    if (m_btn)
        m_btn->setColumn(column);
}

QStyleBtnManager::~QStyleBtnManager()
{
    qDeleteAll(m_entries);
}

void QStyleBtnManager::addStyleBtn(int column, QString key, QString imgPath, QZVStyleButton* btn,
                                   QDelegateControl* btnWgt, HistoryBtnControl type)
{
    // Duplicates are not rejected: a repeated key or column simply adds one more match for the
    // counting lookups.
    m_entries.append(new QStyleBtnCtrl(column, key, imgPath, btn, btnWgt, type));
}

QZVStyleButton* QStyleBtnManager::getBtnAt(HistoryBtnControl type) const
{
    for (QStyleBtnCtrl* e : m_entries)
        if (e->type() == type)
            return e->btn();
    return nullptr;
}

QStyleBtnCtrl* QStyleBtnManager::getBtnCtrlAt(const QString& key) const
{
    for (QStyleBtnCtrl* e : m_entries)
        if (e->key() == key)
            return e;
    return nullptr;
}

int QStyleBtnManager::getColumn(const QString& key) const
{
    QStyleBtnCtrl* e = getBtnCtrlAt(key);
    // -1 stands for an unknown key and also for a known one that is detached, so the result does
    // not tell them apart.
    return e ? e->column() : -1;
}

QDelegateControl* QStyleBtnManager::getBtnWgt(int column) const
{
    // Entries without a group are passed over, so a later entry of the same column can still
    // supply one.
    for (QStyleBtnCtrl* e : m_entries)
        if (e->column() == column && e->btnWgt())
            return e->btnWgt();
    return nullptr;
}

int QStyleBtnManager::getColumnBtnSize(int column) const
{
    int n = 0;
    for (QStyleBtnCtrl* e : m_entries)
        if (e->column() == column)
            ++n;
    return n;
}

QStyleBtnCtrl* QStyleBtnManager::getColumnBtnCtrl(int column, int n) const
{
    if (n < 0)
        return nullptr;
    // n goes down only on a column match, because the right side of the condition is evaluated
    // only then. With columns 2, 3, 2 and n = 1, the first entry lowers n to 0, the second is
    // skipped and the third is returned.
    for (QStyleBtnCtrl* e : m_entries)
        if (e->column() == column && n-- == 0)
            return e;
    return nullptr;
}

QZVStyleButton* QStyleBtnManager::getColumnBtn(int column, int n) const
{
    QStyleBtnCtrl* e = getColumnBtnCtrl(column, n);
    return e ? e->btn() : nullptr;
}

int QStyleBtnManager::getKeyBtnSize(const QString& key) const
{
    // Only the argument is trimmed; stored keys are compared as they were registered.
    const QString k = key.trimmed();
    int n = 0;
    for (QStyleBtnCtrl* e : m_entries)
        if (e->key() == k)
            ++n;
    return n;
}

QStyleBtnCtrl* QStyleBtnManager::getKeyBtnCtrl(const QString& key, int n) const
{
    if (n < 0)
        return nullptr;
    const QString k = key.trimmed();
    for (QStyleBtnCtrl* e : m_entries)
        if (e->key() == k && n-- == 0)
            return e;
    return nullptr;
}

void QStyleBtnManager::removeColumnWidget(const QString& key)
{
    const QString k = key.trimmed();
    int column = -1;
    QDelegateControl* group = nullptr;
    bool found = false;
    for (QStyleBtnCtrl* e : m_entries) {
        if (e->key() != k)
            continue;
        found = true;
        // Column and group are read before they are reset, as the checks below need the old
        // values. Clearing the entries first means those checks find only other keys' entries.
        column = e->column();
        group = e->btnWgt();
        e->setBtnWgt(nullptr);
        e->setColumn(-1);
    }
    // An unknown key, or one detached earlier and so without a group, has nothing to delete.
    if (!found || !group)
        return;
    for (QStyleBtnCtrl* e : m_entries)
        if (e->column() == column && e->btnWgt() == group)
            return;  // other buttons of that column still use it
    // A group still held by another entry (of a different column) stays too.
    for (QStyleBtnCtrl* e : m_entries)
        if (e->btnWgt() == group)
            return;
    // No entry points to the group by now. If keys a and b share one, removing a keeps it for b,
    // and removing b then deletes it.
    delete group;
}

QStringList QStyleBtnManager::getBtnKeys() const
{
    QStringList keys;
    // The set only answers whether a key was seen; the list keeps the order of first registration.
    // Keys a, empty, b, a give a, b. Detached keys are listed too, since their entries keep the
    // key.
    QSet<QString> seen;
    for (QStyleBtnCtrl* e : m_entries) {
        if (e->key().isEmpty() || seen.contains(e->key()))
            continue;
        seen.insert(e->key());
        keys.append(e->key());
    }
    return keys;
}
