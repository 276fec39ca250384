#pragma once

#include "QNodeValue.h"

#include <QList>
#include <QString>
#include <QVector>

class TiXmlElement;

// An in-memory element tree. Attributes and element text are folded into
// children: an attribute is a leaf with a typed value, text is a child with an
// empty name, a child element is a named child with a VT_NONE value (or with
// children of its own). Every node owns its children.
class QXMLElement
{
public:
    QXMLElement(const QString& name, const QNodeValue& value);
    explicit QXMLElement(TiXmlElement* element);
    explicit QXMLElement(QXMLElement* other); // deep copy, name trimmed
    virtual ~QXMLElement(); // virtual: subclasses may be released through ReleaseElement
    QXMLElement(const QXMLElement&) = delete;
    QXMLElement& operator=(const QXMLElement&) = delete;

    static QXMLElement* CreateElementByName(const QString& name);
    static QXMLElement* CreateElementByAttribute(const QString& name, const QNodeValue& value);
    static QXMLElement* CreateElementByBuffer(const QString& xml);
    static QXMLElement* CreateElementByFile(const QString& path);
    static void ReleaseElement(QXMLElement* element);

    bool InitXmlElement(const QString& name, const QNodeValue& value);
    bool InitXmlElements(TiXmlElement* element);
    bool Clear();
    bool IsElement() const;
    bool IsAttribute() const;
    QString GetName() const;
    bool SetName(const QString& name);
    QNodeValue GetValue() const;
    bool SetValue(const QNodeValue& value);
    int GetChildCount() const;
    bool AddChild(QXMLElement* child, bool copy);
    QXMLElement* AddChild(const QString& name, const QNodeValue& value);
    bool RemoveChild(QXMLElement* child, bool destroy);
    bool RemoveChild(const QString& name, bool onlyFirst);
    virtual bool RemoveChildAt(int index);
    int GetChildArraySize(const QString& name) const;
    QXMLElement* GetChild(const QString& name) const;
    QList<QXMLElement*> GetChildren(const QString& name) const;
    QXMLElement* GetChildArrayIndexOf(const QString& name, int n) const;
    QNodeValue GetChildValue(const QString& name) const;
    QXMLElement* GetChildAt(int index) const;
    virtual bool isXmlNameRule(const QString& name) const;
    virtual bool FindAttribute(const QString& name) const;
    void CopyNodeAttributes(QXMLElement* from, TiXmlElement* to);
    void CopyNodeChilds(QXMLElement* from, TiXmlElement* to);
    bool ExportXmlFile(const QString& path);
    bool ExportXmlBuffer(QString& xml);

    // The name rule without an element at hand.
    static bool isValidXmlName(const QString& name);

private:
    bool hasName(const QXMLElement* child, const QString& trimmedName) const;

    QString m_strName;
    QNodeValue m_value;
    QVector<QXMLElement*> m_children;
};
