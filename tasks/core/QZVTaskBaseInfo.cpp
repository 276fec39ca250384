/*
 * Moves the fields of a task record to and from XML through a table of bindings. Each binding in a
 * settings block names a section, a key, a type and the address of a field; Load and Save walk
 * that table, so they need no knowledge of the individual fields. The task record forwards its own
 * Load and Save to its block, and a subclass decides what is stored by binding its fields there.
 */
#include "QZVTaskBaseInfo.h"

#include "QXMLElement.h"

namespace {

// The text of a key written either as an attribute or as an element with text.
bool taskSettingText(QXMLElement* key, QNodeValue& out)
{
    if (!key)
        return false;
    if (key->IsAttribute()) {
        out = key->GetValue();
        return true;
    }
    if (QXMLElement* text = key->GetChild(QString())) {
        out = text->GetValue();
        return true;
    }
    // A key that is present without text still counts as found, so the field receives empty text;
    // a missing key returns false and the field keeps its value.
    out = QNodeValue(QString());
    return true;
}

} // namespace

bool QZVTaskSetting::Load(QXMLElement* dateElement)
{
    if (!dateElement)
        return false;
    for (SETTING_VAL_INFO& info : *getValues()) {
        if (!info.pValue)
            continue;
        if (isListType(info.eType)) {
            // pfnCreate tells the two kinds of list apart: bindings that have it take the struct
            // path, the others the path for plain values. Save makes the same choice.
            if (info.pfnCreate)
                LoadDatasForStructList(&info, dateElement);
            else
                LoadDatasForBaseList(&info, dateElement);
            continue;
        }
        QXMLElement* group = dateElement->GetChild(info.strSection);
        QNodeValue text;
        if (group && taskSettingText(group->GetChild(info.strKey), text))
            GetValueFromTextNode(info.pValue, info.eType, text);
    }
    return true;
}

bool QZVTaskSetting::Save(QXMLElement* dateElement)
{
    if (!dateElement)
        return false;
    // Each list section is emptied once per save. If two lists share a section, the first clears
    // the old nodes and the second must not, or it would wipe what the first just wrote.
    QStringList cleared;
    for (SETTING_VAL_INFO& info : *getValues()) {
        if (isListType(info.eType)) {
            if (!cleared.contains(info.strSection)) {
                RemoveSecNodes(info.strSection, dateElement);
                cleared << info.strSection;
            }
            if (info.pfnCreate)
                BuildXmlTreeForStructList(&info, dateElement);
            else
                BuildXmlTreeForBaseList(&info, dateElement);
            continue;
        }
        QXMLElement* group = dateElement->GetChild(info.strSection);
        if (!group)
            group = dateElement->AddChild(info.strSection, QNodeValue(VT_NONE));
        if (!group)
            continue;
        QNodeValue value = toQNodeValue(info.pValue, info.eType);
        // Nodes added with VT_NONE serve as groups here, so a field without a value is given empty
        // text to be written as a leaf.
        if (value.Type() == VT_NONE)
            value = QNodeValue(QString());
        // A leaf with a value is written as an attribute of the group.
        if (QXMLElement* key = group->GetChild(info.strKey))
            group->RemoveChild(key, true);
        group->AddChild(info.strKey, value);
    }
    return true;
}

QZVTaskBaseInfo::QZVTaskBaseInfo()
{
    // The static makes the registration run once, at the first default construction, so that the
    // type can be used by name in queued signals.
    static const int registered = qRegisterMetaType<QZVTaskBaseInfo>("QZVTaskBaseInfo");
    (void)registered;
}

QZVTaskBaseInfo::QZVTaskBaseInfo(const QZVTaskBaseInfo& other)
    : Name(other.Name), StartTime(other.StartTime), RepeatType(other.RepeatType), ActionType(other.ActionType),
      StateType(other.StateType), ExecPath(other.ExecPath), Arguments(other.Arguments)
{
    // The settings block is left empty: its bindings address the other record's
    // fields. A subclass binds its own copy's fields in its constructor.
}

// Bindings are not assigned, so the target's block goes on addressing its own fields. A field
// added to the class has to be added here and in the copy constructor, or copies silently lose it.
QZVTaskBaseInfo& QZVTaskBaseInfo::operator=(const QZVTaskBaseInfo& other)
{
    if (this != &other) {
        Name = other.Name;
        StartTime = other.StartTime;
        RepeatType = other.RepeatType;
        ActionType = other.ActionType;
        StateType = other.StateType;
        ExecPath = other.ExecPath;
        Arguments = other.Arguments;
    }
    return *this;
}

QZVTaskBaseInfo::~QZVTaskBaseInfo() = default;

// Covers only bound fields: with nothing bound it changes nothing and still returns true, while a
// null element returns false.
bool QZVTaskBaseInfo::Load(QXMLElement* dateElement)
{
    return m_setting.Load(dateElement);
}

bool QZVTaskBaseInfo::Save(QXMLElement* dateElement)
{
    return m_setting.Save(dateElement);
}
