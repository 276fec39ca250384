/*
 * Keeps a table of bindings, each tying a section and key name to the raw address of a program
 * variable, and moves values between those addresses and an XML tree. Loading sends each binding
 * down one of three routes: single value, plain list, or one field of a record list. Saving takes
 * matching routes into a new tree, in binding order. Both ways a value passes through a
 * QNodeValue, which holds its text. Bound variables must stay alive while the store is used, and
 * the declared type must match the real one.
 */
#include "CBaseSetting.h"

#include "KXLogFile.h"
#include "QXMLElement.h"
#include "ZVXmlFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>

namespace {

// T must be the exact element type of the bound list, since the cast from void* is unchecked.
template <class T>
QList<QNodeValue> valuesOf(void* list)
{
    QList<QNodeValue> result;
    for (const T& item : *static_cast<QList<T>*>(list))
        result.append(QNodeValue(item));
    return result;
}

QNodeValue textValue(const QNodeValue& value)
{
    return value;
}

} // namespace

bool CBaseSetting::Bind(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* value)
{
    return bindStructList(section, key, type, value, 0, nullptr, nullptr, nullptr);
}

// A section and key pair is bound once; a repeat succeeds only while the entry still has a null
// address. A record list needs both the list bit in its type and a non-null create callback,
// because Load and Save pick the record route by those two.
bool CBaseSetting::bindStructList(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* list,
                                  long long offset, bool (*create)(void*, int), int (*count)(void*),
                                  void* (*at)(void*, int))
{
    for (SETTING_VAL_INFO& info : m_values) {
        if (info.strSection != section || info.strKey != key)
            continue;
        if (info.pValue == list) {
            qDebug("Bind twice");
            return false;
        }
        // An entry bound with null is a placeholder: only its address is filled in here, while
        // type, offset and callbacks stay as first given.
        if (!info.pValue) {
            info.pValue = list;
            return true;
        }
        qDebug("Bind different");
        return false;
    }
    SETTING_VAL_INFO info;
    info.strSection = section;
    info.strKey = key;
    info.pValue = list;
    info.eType = type;
    info.llOffset = offset;
    info.pfnCreate = create;
    info.pfnCount = count;
    info.pfnAt = at;
    m_values.append(info);
    return true;
}

// Returns true when the file parsed, not when every key was found. A binding whose key is missing
// keeps the value it had, so defaults must be set before the call.
bool CBaseSetting::Load(const QString& path)
{
    if (path.isEmpty())
        return false;
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (!root) {
        // A file that is there but does not parse is kept aside before the
        // next save replaces it; a missing or empty one just means defaults.
        QFileInfo fi(path);
        // With nothing bound yet, as when a path is set before the fields are bound, the file is
        // neither logged nor kept aside.
        if (fi.isFile() && fi.size() > 0 && !m_values.isEmpty()) {
            KXLog("[UI] Error: settings file %s does not parse; using defaults", path.toUtf8().constData());
            ZVXmlFiles::keepBadCopy(path, false);
        }
        return false;
    }
    // Another root is read all the same, but the next save replaces the file
    // with this store's own: what it held is kept aside first.
    if (root->GetName() != QLatin1String("Root_Item") && !m_values.isEmpty()) {
        KXLog("[UI] Error: settings file %s has the root element \"%s\", not \"Root_Item\"",
              path.toUtf8().constData(), root->GetName().toUtf8().constData());
        ZVXmlFiles::keepBadCopy(path, false);
    }
    for (int i = 0; i < m_values.size(); ++i) {
        SETTING_VAL_INFO* info = &m_values[i];
        if (!isListType(info->eType))
            LoadDatas(info, root);
        else if (info->pfnCreate)
            LoadDatasForStructList(info, root);
        else
            LoadDatasForBaseList(info, root);
    }
    QXMLElement::ReleaseElement(root);
    return true;
}

// Starts from an empty root, so whatever the old file held under unbound names is gone after a
// successful save.
bool CBaseSetting::Save(const QString& path)
{
    if (path.isEmpty())
        return false;
    QXMLElement* root = QXMLElement::CreateElementByName("Root_Item");
    // Fields of one record list share a section name, so its nodes are removed only at the first
    // field; doing it again at the second would drop what the first had just written.
    QSet<QString> cleared;
    for (int i = 0; i < m_values.size(); ++i) {
        SETTING_VAL_INFO* info = &m_values[i];
        if (!isListType(info->eType)) {
            BuildXmlTree(info, root);
        } else if (info->pfnCreate) {
            if (!cleared.contains(info->strSection)) {
                RemoveSecNodes(info->strSection, root);
                cleared.insert(info->strSection);
            }
            if (!info->pValue || !info->pfnCount || !info->pfnAt)
                continue;
            const int n = info->pfnCount(info->pValue);
            for (int r = 0; r < n; ++r) {
                // Works on a copy so the binding keeps its list address and list type. The copy
                // points at one field: for a record at address 1000 and an offset of 16, the value
                // is read at 1016.
                SETTING_VAL_INFO one = *info;
                one.pValue = static_cast<char*>(info->pfnAt(info->pValue, r)) + info->llOffset;
                one.eType = baseType(info->eType);
                BuildXmlTreeForStructList(&one, root);
            }
        } else {
            BuildXmlTreeForBaseList(info, root);
        }
    }
    const bool written = root->ExportXmlFile(path);
    QXMLElement::ReleaseElement(root);
    return written;
}

// Walks from section to key to the key's unnamed child, which holds the text. A gap at any step
// returns before the variable is touched, so its default stays.
bool CBaseSetting::LoadDatas(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!info || !root || !info->pValue)
        return false;
    QXMLElement* section = root->GetChild(info->strSection);
    QXMLElement* key = section ? section->GetChild(info->strKey) : nullptr;
    QXMLElement* text = key ? key->GetChild(QString()) : nullptr;
    if (!text)
        return false;
    QNodeValue value = text->GetValue();
    return GetValueFromTextNode(info->pValue, info->eType, value);
}

// Each node with the key's name is one element, and nodes without text are skipped: texts 1, none
// and 3 give the list 1, 3. Elements are added to what the list already holds, so it has to be
// empty beforehand for an exact copy.
bool CBaseSetting::LoadDatasForBaseList(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!info || !root || !info->pValue)
        return false;
    QXMLElement* section = root->GetChild(info->strSection);
    if (!section)
        return false;
    const SETTING_VAL_TYPE type = baseType(info->eType);
    for (QXMLElement* item : section->GetChildren(info->strKey)) {
        QXMLElement* text = item->GetChild(QString());
        if (!text)
            continue;
        QNodeValue value = text->GetValue();
        if (!appendListItem(info->pValue, type, value))
            return false;
    }
    return true;
}

// Fills one field in each record, taking record i from the i-th section node of that name. Only an
// empty list is sized: with three sections, the first bound field asks for three records, and the
// second finds them there and creates none.
bool CBaseSetting::LoadDatasForStructList(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!root || !info || !info->pValue || !info->pfnCount || !info->pfnAt)
        return false;
    const QList<QXMLElement*> sections = root->GetChildren(info->strSection);
    const int n = sections.size();
    if (info->pfnCount(info->pValue) == 0 && info->pfnCreate)
        info->pfnCreate(info->pValue, n);
    const SETTING_VAL_TYPE type = baseType(info->eType);
    // The count is asked again each round because the create result is not checked and the list
    // may hold fewer records than there are sections.
    for (int i = 0; i < n && i < info->pfnCount(info->pValue); ++i) {
        QXMLElement* key = sections[i]->GetChild(info->strKey);
        QXMLElement* text = key ? key->GetChild(QString()) : nullptr;
        if (!text)
            continue;
        QNodeValue value = text->GetValue();
        GetValueFromTextNode(static_cast<char*>(info->pfnAt(info->pValue, i)) + info->llOffset, type, value);
    }
    return true;
}

static void setText(QXMLElement* key, const QNodeValue& value)
{
    key->RemoveChild(QString(), false);
    key->AddChild(QString(), textValue(value));
}

// The key node has no value of its own; the text goes into an unnamed child, where the load routes
// look for it.
static QXMLElement* newKey(QXMLElement* parent, const QString& name, const QNodeValue& value)
{
    QXMLElement* key = parent->AddChild(name, QNodeValue(VT_NONE));
    key->AddChild(QString(), value);
    return key;
}

// Several bindings may share a section, so its node is made only when missing. A null address
// still writes the key, with an empty value.
bool CBaseSetting::BuildXmlTree(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!info || !root)
        return false;
    const QNodeValue value = info->pValue ? toQNodeValue(info->pValue, info->eType) : QNodeValue(VT_NONE);
    QXMLElement* section = root->GetChild(info->strSection);
    if (!section)
        section = root->AddChild(info->strSection, QNodeValue(VT_NONE));
    if (QXMLElement* key = section->GetChild(info->strKey))
        setText(key, value);
    else
        newKey(section, info->strKey, value);
    return true;
}

// Writes one node per element, all with the same key name. An empty list still creates the
// section, but no key in it.
bool CBaseSetting::BuildXmlTreeForBaseList(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!info || !root)
        return false;
    const QList<QNodeValue> values = info->pValue ? toQNodeValueList(info->pValue, info->eType) : QList<QNodeValue>();
    QXMLElement* section = root->GetChild(info->strSection);
    if (section)
        section->RemoveChild(info->strKey, false);
    else
        section = root->AddChild(info->strSection, QNodeValue(VT_NONE));
    for (const QNodeValue& v : values)
        newKey(section, info->strKey, v);
    return true;
}

// Puts the value into the first section that lacks this key, which is how a field finds its
// record. For two records with fields A and B, the A values open two sections, then the first B
// value goes into the first section and the second B value into the second. This works only if no
// record is skipped, so a null address is written as an empty value.
bool CBaseSetting::BuildXmlTreeForStructList(SETTING_VAL_INFO* info, QXMLElement* root)
{
    if (!info || !root)
        return false;
    const QNodeValue value = info->pValue ? toQNodeValue(info->pValue, info->eType) : QNodeValue(VT_NONE);
    for (QXMLElement* section : root->GetChildren(info->strSection)) {
        if (!section->GetChild(info->strKey)) {
            newKey(section, info->strKey, value);
            return true;
        }
    }
    QXMLElement* section = root->AddChild(info->strSection, QNodeValue(VT_NONE));
    newKey(section, info->strKey, value);
    return true;
}

bool CBaseSetting::RemoveSecNodes(const QString& section, QXMLElement* root)
{
    if (!root || section.isEmpty())
        return false;
    root->RemoveChild(section, false);
    return true;
}

// A text that is no number still overwrites a numeric variable, with 0, and returns true. False
// means a null pointer or a type without a case here, such as one that still has the list bit.
bool CBaseSetting::GetValueFromTextNode(void* value, SETTING_VAL_TYPE type, QNodeValue& text)
{
    if (!value)
        return false;
    switch (type) {
    case SETTING_VAL_BOOL:
        *static_cast<bool*>(value) = text.toBool();
        return true;
    case SETTING_VAL_CHAR: {
        // Read as int first so that overflow can be noticed; it is only logged, and the low 8 bits
        // are stored, so 200 becomes -56.
        const int v = text.toInt();
        if (v < -128 || v > 127)
            qDebug("Warning: char overflow");
        *static_cast<char*>(value) = static_cast<char>(static_cast<signed char>(v));
        return true;
    }
    case SETTING_VAL_SHORT: {
        const int v = text.toInt();
        if (v < -32768 || v > 32767)
            qDebug("Warning: short overflow");
        *static_cast<short*>(value) = static_cast<short>(v);
        return true;
    }
    case SETTING_VAL_INT:
        *static_cast<int*>(value) = text.toInt();
        return true;
    case SETTING_VAL_INT64:
        *static_cast<long long*>(value) = text.toQInt64();
        return true;
    case SETTING_VAL_FLOAT:
        *static_cast<float*>(value) = text.toFloat();
        return true;
    case SETTING_VAL_DOUBLE:
        *static_cast<double*>(value) = text.toDouble();
        return true;
    case SETTING_VAL_STRING:
        *static_cast<QString*>(value) = text.toQString();
        return true;
    case SETTING_VAL_POINT:
        *static_cast<QPoint*>(value) = text.toQPoint();
        return true;
    case SETTING_VAL_SIZE:
        *static_cast<QSize*>(value) = text.toQSize();
        return true;
    case SETTING_VAL_RECT:
        *static_cast<QRect*>(value) = text.toQRect();
        return true;
    case SETTING_VAL_COLOR:
        // A text that is no colour leaves the value as it was (its default).
        text.toQRgb(static_cast<QRgb*>(value));
        return true;
    default:
        return false;
    }
}

// Expects the type without its list bit, or no case matches and nothing is added. Char and short
// go through GetValueFromTextNode to get the same range warning and narrowing as single values.
bool CBaseSetting::appendListItem(void* list, SETTING_VAL_TYPE type, QNodeValue& text)
{
    switch (type) {
    case SETTING_VAL_BOOL: {
        bool v = false;
        GetValueFromTextNode(&v, type, text);
        static_cast<QList<bool>*>(list)->append(v);
        return true;
    }
    case SETTING_VAL_CHAR: {
        char v = 0;
        GetValueFromTextNode(&v, type, text);
        static_cast<QList<char>*>(list)->append(v);
        return true;
    }
    case SETTING_VAL_SHORT: {
        short v = 0;
        GetValueFromTextNode(&v, type, text);
        static_cast<QList<short>*>(list)->append(v);
        return true;
    }
    case SETTING_VAL_INT:
        static_cast<QList<int>*>(list)->append(text.toInt());
        return true;
    case SETTING_VAL_INT64:
        static_cast<QList<long long>*>(list)->append(text.toQInt64());
        return true;
    case SETTING_VAL_FLOAT:
        static_cast<QList<float>*>(list)->append(text.toFloat());
        return true;
    case SETTING_VAL_DOUBLE:
        static_cast<QList<double>*>(list)->append(text.toDouble());
        return true;
    case SETTING_VAL_STRING:
        static_cast<QList<QString>*>(list)->append(text.toQString());
        return true;
    case SETTING_VAL_POINT:
        static_cast<QList<QPoint>*>(list)->append(text.toQPoint());
        return true;
    case SETTING_VAL_SIZE:
        static_cast<QList<QSize>*>(list)->append(text.toQSize());
        return true;
    case SETTING_VAL_RECT:
        static_cast<QList<QRect>*>(list)->append(text.toQRect());
        return true;
    case SETTING_VAL_COLOR:
    {
        // Opaque black is what gets appended when the text is no colour, so the later elements
        // keep their index.
        QRgb v = 0xff000000u;
        text.toQRgb(&v);
        static_cast<QList<QRgb>*>(list)->append(v);
        return true;
    }
    default:
        return false;
    }
}

QNodeValue CBaseSetting::toQNodeValue(void* value, SETTING_VAL_TYPE type)
{
    if (!value)
        return QNodeValue(VT_NONE);
    switch (type) {
    case SETTING_VAL_BOOL: return QNodeValue(*static_cast<bool*>(value));
    // Plain char is unsigned on some platforms; going through signed char writes the byte 0xC8 as
    // -56 on all of them.
    case SETTING_VAL_CHAR: return QNodeValue(static_cast<int>(static_cast<signed char>(*static_cast<char*>(value))));
    case SETTING_VAL_SHORT: return QNodeValue(static_cast<int>(*static_cast<short*>(value)));
    case SETTING_VAL_INT: return QNodeValue(*static_cast<int*>(value));
    case SETTING_VAL_INT64: return QNodeValue(*static_cast<long long*>(value));
    case SETTING_VAL_FLOAT: return QNodeValue(static_cast<double>(*static_cast<float*>(value)));
    case SETTING_VAL_DOUBLE: return QNodeValue(*static_cast<double*>(value));
    case SETTING_VAL_STRING: return QNodeValue(*static_cast<QString*>(value));
    case SETTING_VAL_POINT: return QNodeValue(*static_cast<QPoint*>(value));
    case SETTING_VAL_SIZE: return QNodeValue(*static_cast<QSize*>(value));
    case SETTING_VAL_RECT: return QNodeValue(*static_cast<QRect*>(value));
    // QRgb is an unsigned int, so the plain constructor would write opaque red as 4294901760
    // instead of "#ff0000".
    case SETTING_VAL_COLOR: return QNodeValue::fromRgb(*static_cast<QRgb*>(value));
    default: return QNodeValue(VT_NONE);
    }
}

QList<QNodeValue> CBaseSetting::toQNodeValueList(void* list, SETTING_VAL_TYPE type)
{
    if (!list)
        return {};
    // Accepts the type with or without the list bit; the element type alone selects the cast.
    switch (baseType(type)) {
    case SETTING_VAL_BOOL: return valuesOf<bool>(list);
    case SETTING_VAL_CHAR: {
        QList<QNodeValue> result;
        for (char c : *static_cast<QList<char>*>(list))
            result.append(QNodeValue(static_cast<int>(static_cast<signed char>(c))));
        return result;
    }
    case SETTING_VAL_SHORT: {
        QList<QNodeValue> result;
        for (short s : *static_cast<QList<short>*>(list))
            result.append(QNodeValue(static_cast<int>(s)));
        return result;
    }
    case SETTING_VAL_INT: return valuesOf<int>(list);
    case SETTING_VAL_INT64: return valuesOf<long long>(list);
    case SETTING_VAL_FLOAT: {
        QList<QNodeValue> result;
        for (float f : *static_cast<QList<float>*>(list))
            result.append(QNodeValue(static_cast<double>(f)));
        return result;
    }
    case SETTING_VAL_DOUBLE: return valuesOf<double>(list);
    case SETTING_VAL_STRING: return valuesOf<QString>(list);
    case SETTING_VAL_POINT: return valuesOf<QPoint>(list);
    case SETTING_VAL_SIZE: return valuesOf<QSize>(list);
    case SETTING_VAL_RECT: return valuesOf<QRect>(list);
    case SETTING_VAL_COLOR: {
        QList<QNodeValue> result;
        for (QRgb c : *static_cast<QList<QRgb>*>(list))
            result.append(QNodeValue::fromRgb(c));
        return result;
    }
    default: return {};
    }
}
