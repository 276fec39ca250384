/*
 * Holds an XML document as a tree in which attributes, text and child elements are all nodes in
 * one child list, and converts between this tree and TinyXML documents. Text or a file is parsed
 * by TinyXML and copied node by node into the tree; the exports build a new TinyXML document from
 * the tree and print it. The kind of a node is not stored but follows from its name, value type
 * and children. A node owns its children and deletes them with itself.
 */
#include "QXMLElement.h"

#include "KXLogFile.h"
#include "ZVXmlFiles.h"

#include <QFileInfo>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Stored text keeps its blanks and line breaks: switch TinyXML's condensing off
// once, before the first parse.
void keepWhiteSpace()
{
    static const bool done = [] {
        TiXmlBase::SetCondenseWhiteSpace(false);
        return true;
    }();
    (void)done;
}
// Runs during static initialisation. The parsing methods call keepWhiteSpace again, because a
// static object in another source file may parse before this one is initialised.
const bool s_whiteSpaceKept = (keepWhiteSpace(), true);

const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// ASCII is limited to letters, digits and four punctuation marks. Above that range, whatever
// Unicode classes as a letter or number passes.
bool isNameChar(QChar c)
{
    if (c.unicode() < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == '.' || c == ':';
    return c.isLetterOrNumber();
}

} // namespace

QXMLElement::QXMLElement(const QString& name, const QNodeValue& value) : m_strName(name), m_value(value) {}

QXMLElement::QXMLElement(TiXmlElement* element)
{
    InitXmlElements(element);
}

// Makes a deep copy that shares no nodes with the source. Null gives an empty node without a name.
QXMLElement::QXMLElement(QXMLElement* other)
{
    if (!other)
        return;
    m_strName = other->m_strName.trimmed();
    m_value = other->m_value;
    for (QXMLElement* child : other->m_children)
        m_children.append(new QXMLElement(child));
}

QXMLElement::~QXMLElement()
{
    Clear();
}

// The VT_NONE value is what makes a childless node an element; with any other value type a named
// leaf counts as an attribute.
QXMLElement* QXMLElement::CreateElementByName(const QString& name)
{
    return new QXMLElement(name, QNodeValue(VT_NONE));
}

QXMLElement* QXMLElement::CreateElementByAttribute(const QString& name, const QNodeValue& value)
{
    return new QXMLElement(name, value);
}

// Returns null for text that is nested too deep, does not parse or has no root element. The caller
// owns the result and frees it with ReleaseElement.
QXMLElement* QXMLElement::CreateElementByBuffer(const QString& xml)
{
    keepWhiteSpace();
    TiXmlDocument doc;
    const QByteArray utf8 = xml.toUtf8();
    // The parser and the tree recurse once per level: a deeper text would overflow the stack.
    if (ZVXmlFiles::xmlNestingDepth(utf8) > ZVXmlFiles::kMaxXmlDepth) {
        KXLog("[UI] Error: XML text nested deeper than %d levels is not read", ZVXmlFiles::kMaxXmlDepth);
        return nullptr;
    }
    doc.Parse(utf8.constData(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
        return nullptr;
    TiXmlElement* root = doc.RootElement();
    return root ? new QXMLElement(root) : nullptr;
}

QXMLElement* QXMLElement::CreateElementByFile(const QString& path)
{
    keepWhiteSpace();
    // Bounded, and never a FIFO or a device: see ZVXmlFiles::readXmlFile.
    QByteArray bytes;
    if (ZVXmlFiles::readXmlFile(path, bytes) != ZVXmlFiles::XmlRead::Ok || bytes.isEmpty())
        return nullptr;
    // Line ends made "\n", as TinyXML's own file loading does.
    bytes.replace("\r\n", "\n");
    // The pairs must be replaced first. Done the other way round, "a\r\nb" would end up with two
    // line breaks instead of one.
    bytes.replace('\r', '\n');
    TiXmlDocument doc;
    doc.Parse(bytes.constData(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error())
        return nullptr;
    TiXmlElement* root = doc.RootElement();
    return root ? new QXMLElement(root) : nullptr;
}

void QXMLElement::ReleaseElement(QXMLElement* element)
{
    delete element;
}

bool QXMLElement::InitXmlElement(const QString& name, const QNodeValue& value)
{
    m_strName = name;
    m_value = value;
    return true;
}

// Copies a TinyXML element in a fixed order: attributes, then leading text, then child elements.
// Existing children are not cleared, so a second call on the same node adds to them.
bool QXMLElement::InitXmlElements(TiXmlElement* element)
{
    if (!element)
        return false;
    m_strName = QString::fromUtf8(element->Value());
    m_value = QNodeValue(VT_NONE);
    for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        m_children.append(new QXMLElement(QString::fromUtf8(a->Name()), QNodeValue(QString::fromUtf8(a->Value()))));

    TiXmlNode* first = element->FirstChild();
    // Text is taken only when it is the first child. In <a>x<b/>y</a> the tree gets "x" and b, but
    // not "y".
    if (first && first->ToText()) {
        QString text = QString::fromUtf8(first->Value());
        // With condensing off, the line break and indent that the printer puts
        // before a following child element would otherwise grow the text on
        // every save.
        for (TiXmlNode* n = first->NextSibling(); n; n = n->NextSibling()) {
            if (n->ToElement()) {
                // For "hello" followed by a line break, an indent and a child element, this leaves
                // "hello". Text with no element after it keeps its trailing blanks.
                while (!text.isEmpty() && text.at(text.size() - 1).isSpace())
                    text.chop(1);
                break;
            }
        }
        // Text that was only indentation is empty by now and gets no node.
        if (!text.isEmpty())
            m_children.append(new QXMLElement(QString(), QNodeValue(text)));
    }
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        m_children.append(new QXMLElement(child));
    return true;
}

// Deletes the whole subtree, since each child clears itself in its destructor. The name and value
// of this node stay.
bool QXMLElement::Clear()
{
    for (QXMLElement* child : m_children)
        delete child;
    m_children.clear();
    return true;
}

// Any node with children is an element, even if it also has a value. Adding a child to an
// attribute thus turns it into an element, and its own value is no longer exported.
bool QXMLElement::IsElement() const
{
    return !m_children.isEmpty() || (!m_strName.isEmpty() && m_value.Type() == VT_NONE);
}

// Needs a name, a typed value and no children. A text node has no name, so without children it is
// neither an attribute nor an element.
bool QXMLElement::IsAttribute() const
{
    return m_children.isEmpty() && !m_strName.isEmpty() && m_value.Type() != VT_NONE;
}

QString QXMLElement::GetName() const { return m_strName.trimmed(); }

bool QXMLElement::SetName(const QString& name)
{
    m_strName = name;
    return true;
}

QNodeValue QXMLElement::GetValue() const { return m_value; }

// Attributes and nameless text nodes accept a value. A named element refuses, because a value
// would turn a childless one into an attribute.
bool QXMLElement::SetValue(const QNodeValue& value)
{
    if (IsAttribute() || m_strName.isEmpty()) {
        m_value = value;
        return true;
    }
    return false;
}

int QXMLElement::GetChildCount() const { return m_children.size(); }

// With copy set, the caller keeps its own object. Without it this node takes ownership, so the
// child must not be deleted by the caller or added to a second parent.
bool QXMLElement::AddChild(QXMLElement* child, bool copy)
{
    if (!child)
        return false;
    m_children.append(copy ? new QXMLElement(child) : child);
    return true;
}

QXMLElement* QXMLElement::AddChild(const QString& name, const QNodeValue& value)
{
    QXMLElement* child = new QXMLElement(name, value);
    m_children.append(child);
    return child;
}

// Searches for this very object, not for an equal one. With destroy off, the child is only
// detached and the caller becomes its owner.
bool QXMLElement::RemoveChild(QXMLElement* child, bool destroy)
{
    if (!child)
        return false;
    const int index = m_children.indexOf(child);
    if (index < 0)
        return false;
    m_children.remove(index);
    if (destroy)
        delete child;
    return true;
}

bool QXMLElement::RemoveChild(const QString& name, bool onlyFirst)
{
    const QString wanted = name.trimmed();
    bool removed = false;
    // The index moves on only when nothing was removed, because the next child slides into the
    // freed place.
    for (int i = 0; i < m_children.size();) {
        if (hasName(m_children[i], wanted)) {
            delete m_children[i];
            m_children.remove(i);
            removed = true;
            if (onlyFirst)
                return true;
        } else {
            ++i;
        }
    }
    return removed;
}

bool QXMLElement::RemoveChildAt(int index)
{
    if (index < 0 || index >= m_children.size())
        return false;
    delete m_children[index];
    m_children.remove(index);
    return true;
}

// Trims only the child's name, so callers must pass a name that is already trimmed. An empty name
// matches text nodes.
bool QXMLElement::hasName(const QXMLElement* child, const QString& trimmedName) const
{
    return child->m_strName.trimmed() == trimmedName;
}

int QXMLElement::GetChildArraySize(const QString& name) const
{
    const QString wanted = name.trimmed();
    int count = 0;
    for (const QXMLElement* child : m_children)
        if (hasName(child, wanted))
            ++count;
    return count;
}

// Returns the first match of either kind, still owned by this node. In a parsed tree attributes
// come first, so an attribute "id" is found before a child element "id".
QXMLElement* QXMLElement::GetChild(const QString& name) const
{
    const QString wanted = name.trimmed();
    for (QXMLElement* child : m_children)
        if (hasName(child, wanted))
            return child;
    return nullptr;
}

QList<QXMLElement*> QXMLElement::GetChildren(const QString& name) const
{
    const QString wanted = name.trimmed();
    QList<QXMLElement*> result;
    for (QXMLElement* child : m_children)
        if (hasName(child, wanted))
            result.append(child);
    return result;
}

// Here n counts the matches and not the child positions. With children a, b, a, asking for "a"
// with n = 1 gives the third child.
QXMLElement* QXMLElement::GetChildArrayIndexOf(const QString& name, int n) const
{
    if (n < 0 || n >= m_children.size())
        return nullptr;
    const QString wanted = name.trimmed();
    int seen = 0;
    for (QXMLElement* child : m_children) {
        if (hasName(child, wanted)) {
            if (seen == n)
                return child;
            ++seen;
        }
    }
    return nullptr;
}

// A missing child gives an empty string value, the same as an empty attribute; FindAttribute tells
// them apart. For a child element this is not its text, which sits in a nameless node below it.
QNodeValue QXMLElement::GetChildValue(const QString& name) const
{
    if (QXMLElement* child = GetChild(name))
        return child->m_value;
    return QNodeValue(QString(""));
}

QXMLElement* QXMLElement::GetChildAt(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children[index];
}

// Stricter than XML itself: the first character must be an ASCII letter, so "_id" is refused.
// Names beginning with "xml", such as "xmlData", are refused too.
bool QXMLElement::isValidXmlName(const QString& rawName)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return false;
    if (name.contains(' '))
        return false;
    if (name.startsWith("xml") || name.startsWith("Xml") || name.startsWith("XML"))
        return false;
    const QChar first = name.at(0);
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;
    // Characters that cannot stand in a tag would make the printed file unreadable.
    for (QChar c : name)
        if (!isNameChar(c))
            return false;
    return true;
}

bool QXMLElement::isXmlNameRule(const QString& name) const
{
    return isValidXmlName(name);
}

// Unlike GetChild, this passes over child elements that have the same name.
bool QXMLElement::FindAttribute(const QString& name) const
{
    const QString wanted = name.trimmed();
    for (const QXMLElement* child : m_children)
        if (hasName(child, wanted) && child->IsAttribute())
            return true;
    return false;
}

// Writes the attributes and the text of one node, without descending. An attribute with an invalid
// name is left out silently, and of two with the same name the later one wins, since SetAttribute
// overwrites.
void QXMLElement::CopyNodeAttributes(QXMLElement* from, TiXmlElement* to)
{
    if (!from || !to)
        return;
    for (QXMLElement* child : from->m_children) {
        if (child->IsAttribute()) {
            const QString name = child->GetName();
            if (!isXmlNameRule(name))
                continue;
            to->SetAttribute(name.toUtf8().constData(), child->m_value.Value().toUtf8().constData());
        } else if (child->GetName().isEmpty() && !child->m_value.Value().isEmpty()) {
            TiXmlText text(child->m_value.Value().toUtf8().constData());
            // InsertEndChild stores a copy, which is why a local text object is enough here.
            to->InsertEndChild(text);
        }
    }
}

void QXMLElement::CopyNodeChilds(QXMLElement* from, TiXmlElement* to)
{
    if (!from || !to)
        return;
    for (QXMLElement* child : from->m_children) {
        if (!child->IsElement() || child->IsAttribute())
            continue;
        const QString name = child->GetName();
        // An invalid element name drops the element together with everything below it.
        if (name.isEmpty() || !isXmlNameRule(name))
            continue;
        TiXmlElement* element = new TiXmlElement(name.toUtf8().constData());
        // Must come before the child elements: InitXmlElements reads text only as the first child,
        // so text written after them would not be read back.
        CopyNodeAttributes(child, element);
        CopyNodeChilds(child, element);
        // LinkEndChild hands the new element over to its parent, which deletes it.
        to->LinkEndChild(element);
    }
}

bool QXMLElement::ExportXmlFile(const QString& path)
{
    // Refuses a node that is not an element or whose name cannot stand in a tag, before any file
    // is touched.
    if (!IsElement() || !isXmlNameRule(GetName()))
        return false;
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = new TiXmlElement(GetName().toUtf8().constData());
    doc.LinkEndChild(root);
    CopyNodeAttributes(this, root);
    CopyNodeChilds(this, root);

    // Print with TinyXML's file printer into memory, then replace the file in
    // one rename so a crash never leaves half a file behind.
    char* data = nullptr;
    size_t size = 0;
    FILE* mem = open_memstream(&data, &size);
    if (!mem)
        return false;
    doc.Print(mem);
    // The error state has to be read before the stream is closed.
    const bool printed = std::ferror(mem) == 0;
    // Closing comes before data and size are used, because open_memstream brings them up to date
    // only on a flush or close.
    std::fclose(mem);
    const QByteArray bytes(data, static_cast<int>(size));
    // The stream's buffer belongs to the caller, and bytes already holds its own copy.
    std::free(data);
    if (!printed)
        return false;

    return ZVXmlFiles::saveBytes(path, bytes);
}

// Produces the same tree as text. The root name is not checked here as it is in ExportXmlFile.
bool QXMLElement::ExportXmlBuffer(QString& xml)
{
    TiXmlDocument doc;
    TiXmlElement* root = new TiXmlElement(GetName().toUtf8().constData());
    doc.LinkEndChild(root);
    CopyNodeAttributes(this, root);
    CopyNodeChilds(this, root);
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    doc.Accept(&printer);
    // The declaration is put in front by hand, since this document has no declaration node. It
    // ends in "\r\n", while the printed lines below it end in "\n".
    xml = QString("%1\r\n%2").arg(QString::fromLatin1(kDeclaration), QString::fromUtf8(printer.CStr()));
    return true;
}
