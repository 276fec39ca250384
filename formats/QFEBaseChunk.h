#pragma once

#include "IBaseChunk.h"

#include <QString>

#include <vector>

// A node of the output-format tree and the base of every record of the format
// model. A node owns its children; the list keeps the order of insertion and is
// held as row records so the kit's models can show it directly.
class QFEBaseChunk : public IBaseChunk
{
public:
    explicit QFEBaseChunk(bool withLock = false);
    QFEBaseChunk(const QFEBaseChunk& other);
    // Copies the node's own fields and its parent link. Children are never
    // shared: the target keeps its own list, so both nodes stay sole owners.
    QFEBaseChunk& operator=(const QFEBaseChunk& other);
    ~QFEBaseChunk() override;

    virtual bool AddChild(QFEBaseChunk* child, bool assignSortId = true);
    virtual QFEBaseChunk* GetChildByIndex(int index);
    virtual int GetChildCount();
    virtual void ClearChilds(bool destroy = true);
    virtual bool RemoveChildAt(int index);

    int createChildSortId();
    bool isValid(int index);
    // The child list as a row vector for the kit's models; every entry is a
    // QFEBaseChunk. Callers must not take ownership out of it.
    std::vector<IBaseChunk*>* childNodes() { return &m_childs; }
    bool RemoveChild(QFEBaseChunk* child, bool destroy);
    bool RemoveChild(QString name);

    QString Name() const { return m_name; }
    void setName(const QString& name, bool notify = false);
    QFEBaseChunk* getChildByName(QString name);
    bool isExisitChildName(QString name);
    QString getUniqueChildName(QString name);

    QString Icon() const { return m_icon; }
    void setIcon(const QString& icon) { m_icon = icon; }
    int sortId() const { return m_sortId; }
    void setSortId(int id) { m_sortId = id; }
    bool getShow() const { return m_show; }
    void setShow(bool show) { m_show = show; }
    QFEBaseChunk* parentNode() const { return m_parent; }
    void setParentNode(QFEBaseChunk* parent) { m_parent = parent; }
    QString getSupportPlatform() const { return m_platform; }
    void setSupportPlatform(const QString& word, bool recursive);
    bool isSupportPlatform() const;

protected:
    QFEBaseChunk* childAt(int index) const { return static_cast<QFEBaseChunk*>(m_childs[size_t(index)]); }

private:
    QString m_name = QStringLiteral("");
    QString m_icon;
    int m_sortId = 0;
    QFEBaseChunk* m_parent = nullptr;
    bool m_show = true;
    std::vector<IBaseChunk*> m_childs;
    QString m_platform = QStringLiteral("");
};
