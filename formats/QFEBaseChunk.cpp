/*
 * Implements a tree node that owns its children through a list of base-class pointers. Adding a
 * child sets its parent link and, if asked, a sort id; removing or clearing can delete it or only
 * let it go. Lookups by name pass over children whose platform word does not fit, while access by
 * index sees them all. Nodes must be heap allocated once they are added, since the owner deletes
 * them.
 */
#include "QFEBaseChunk.h"

#include <algorithm>

QFEBaseChunk::QFEBaseChunk(bool withLock) : IBaseChunk(withLock) {}

QFEBaseChunk::QFEBaseChunk(const QFEBaseChunk& other) : IBaseChunk(false)
{
    *this = other;
}

QFEBaseChunk& QFEBaseChunk::operator=(const QFEBaseChunk& other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_sortId = other.m_sortId;
    m_icon = other.m_icon;
    m_show = other.m_show;
    // The copy names the same parent but is not in that parent's list; AddChild sets the link anew
    // when the copy is placed.
    m_parent = other.m_parent;
    m_platform = other.m_platform;
    return *this;
}

QFEBaseChunk::~QFEBaseChunk()
{
    ClearChilds(true);
}

bool QFEBaseChunk::AddChild(QFEBaseChunk* child, bool assignSortId)
{
    if (!child || child == this)
        return false;
    // A node in the list twice would be destroyed twice.
    if (std::find(m_childs.begin(), m_childs.end(), child) != m_childs.end())
        return false;
    child->setParentNode(this);
    // The id is worked out before the child joins the list, so the child's own old id does not
    // count.
    if (assignSortId)
        child->setSortId(createChildSortId());
    m_childs.push_back(child);
    return true;
}

int QFEBaseChunk::createChildSortId()
{
    // Starting from 0, ids 1, 2 and 5 give 6 and an empty list gives 1. Gaps are not refilled.
    int largest = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        QFEBaseChunk* child = GetChildByIndex(i);
        if (child && child->sortId() > largest)
            largest = child->sortId();
    }
    return largest + 1;
}

QFEBaseChunk* QFEBaseChunk::GetChildByIndex(int index)
{
    if (!isValid(index))
        return nullptr;
    return childAt(index);
}

int QFEBaseChunk::GetChildCount()
{
    return int(m_childs.size());
}

bool QFEBaseChunk::isValid(int index)
{
    return index >= 0 && index < int(m_childs.size());
}

void QFEBaseChunk::ClearChilds(bool destroy)
{
    // Take the list first so a child's destructor never sees a half-emptied list.
    std::vector<IBaseChunk*> childs;
    childs.swap(m_childs);
    // With destroy false the children live on, and their parent link still names this node.
    if (destroy) {
        for (IBaseChunk* child : childs)
            delete static_cast<QFEBaseChunk*>(child);
    }
}

bool QFEBaseChunk::RemoveChildAt(int index)
{
    if (!isValid(index))
        return false;
    QFEBaseChunk* child = childAt(index);
    // The entry goes before the delete, so the list does not hold a dead pointer while the child's
    // destructor runs.
    m_childs.erase(m_childs.begin() + index);
    delete child;
    return true;
}

bool QFEBaseChunk::RemoveChild(QFEBaseChunk* child, bool destroy)
{
    if (!child)
        return false;
    auto it = std::find(m_childs.begin(), m_childs.end(), child);
    if (it == m_childs.end())
        return false;
    m_childs.erase(it);
    if (destroy)
        delete child;
    return true;
}

bool QFEBaseChunk::RemoveChild(QString name)
{
    // Only the argument is trimmed: " MP4 " finds a child called "MP4". isExisitChildName compares
    // the name as given.
    const QString wanted = name.trimmed();
    for (int i = 0; i < GetChildCount(); ++i) {
        QFEBaseChunk* child = GetChildByIndex(i);
        if (child && child->isSupportPlatform() && child->Name() == wanted)
            return RemoveChildAt(i);
    }
    return false;
}

void QFEBaseChunk::setName(const QString& name, bool)
{
    m_name = name;
}

QFEBaseChunk* QFEBaseChunk::getChildByName(QString name)
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < GetChildCount(); ++i) {
        QFEBaseChunk* child = GetChildByIndex(i);
        if (child && child->isSupportPlatform() && child->Name() == wanted)
            return child;
    }
    return nullptr;
}

bool QFEBaseChunk::isExisitChildName(QString name)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        QFEBaseChunk* child = GetChildByIndex(i);
        if (child && child->isSupportPlatform() && child->Name() == name)
            return true;
    }
    return false;
}

QString QFEBaseChunk::getUniqueChildName(QString name)
{
    const QString base = name.isEmpty() ? QStringLiteral("Custom Item") : name;
    QString candidate = base;
    // The number is put on the base name each time, so suffixes do not pile up: with "Movie" and
    // "Movie_1" taken the result is "Movie_2".
    for (int n = 1; isExisitChildName(candidate); ++n)
        candidate = QStringLiteral("%1_%2").arg(base).arg(n);
    return candidate;
}

void QFEBaseChunk::setSupportPlatform(const QString& word, bool recursive)
{
    // An empty word leaves the node's platform as it is, though the recursion below still runs.
    if (!word.isEmpty())
        m_platform = word;
    if (!recursive)
        return;
    for (int i = 0; i < GetChildCount(); ++i) {
        QFEBaseChunk* child = GetChildByIndex(i);
        if (child)
            child->setSupportPlatform(word, true);
    }
}

bool QFEBaseChunk::isSupportPlatform() const
{
    return m_platform.isEmpty() || m_platform == QLatin1String("All") || m_platform == QLatin1String("Mac");
}
