#pragma once

#include "QNodeValue.h"

#include <QList>
#include <QString>
#include <QVector>

#include <climits>

class QXMLElement;

// Type of a bound variable. A list binding has the top bit set.
enum SETTING_VAL_TYPE : int {
    SETTING_VAL_BOOL = 0,
    SETTING_VAL_CHAR = 1,
    SETTING_VAL_SHORT = 2,
    SETTING_VAL_INT = 3,
    SETTING_VAL_INT64 = 4,
    SETTING_VAL_FLOAT = 5,
    SETTING_VAL_DOUBLE = 6,
    SETTING_VAL_STRING = 7,
    SETTING_VAL_POINT = 8,
    SETTING_VAL_SIZE = 9,
    SETTING_VAL_RECT = 10,
    SETTING_VAL_COLOR = 11,
    SETTING_VAL_LIST = INT_MIN, // 0x80000000
};

inline SETTING_VAL_TYPE settingListOf(SETTING_VAL_TYPE type)
{
    return static_cast<SETTING_VAL_TYPE>(static_cast<unsigned>(type) | 0x80000000u);
}

// One binding of a variable, a plain list or one field of a record list.
struct SETTING_VAL_INFO
{
    QString strSection;
    QString strKey;
    void* pValue = nullptr;
    SETTING_VAL_TYPE eType = SETTING_VAL_BOOL;
    long long llOffset = 0;
    bool (*pfnCreate)(void* list, int count) = nullptr;
    // Record lists only: how many records, and the address of record i.
    int (*pfnCount)(void* list) = nullptr;
    void* (*pfnAt)(void* list, int index) = nullptr;
};

// Binds program variables to section and key names of an XML settings file.
class CBaseSetting
{
public:
    CBaseSetting() = default;
    virtual ~CBaseSetting() = default;

    bool Bind(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* value);

    // One field of a record list. `offset` is the field's distance from the
    // start of a record; take it from a sample record (fieldOffset), never
    // from offsetof on a non-standard-layout type.
    template <class Record>
    bool BindStructList(const QString& section, const QString& key, SETTING_VAL_TYPE type, QList<Record>* list,
                        long long offset, bool (*create)(void*, int))
    {
        return bindStructList(section, key, type, list, offset, create, &countOf<Record>, &recordAt<Record>);
    }

    template <class Record, class Field>
    static long long fieldOffset(Field Record::*member)
    {
        Record sample;
        return reinterpret_cast<const char*>(&(sample.*member)) - reinterpret_cast<const char*>(&sample);
    }

    bool Load(const QString& path);
    bool Save(const QString& path);
    QVector<SETTING_VAL_INFO>* getValues() { return &m_values; }

    bool LoadDatas(SETTING_VAL_INFO* info, QXMLElement* root);
    bool LoadDatasForBaseList(SETTING_VAL_INFO* info, QXMLElement* root);
    bool LoadDatasForStructList(SETTING_VAL_INFO* info, QXMLElement* root);
    bool BuildXmlTree(SETTING_VAL_INFO* info, QXMLElement* root);
    bool BuildXmlTreeForBaseList(SETTING_VAL_INFO* info, QXMLElement* root);
    bool BuildXmlTreeForStructList(SETTING_VAL_INFO* info, QXMLElement* root);
    bool RemoveSecNodes(const QString& section, QXMLElement* root);
    bool GetValueFromTextNode(void* value, SETTING_VAL_TYPE type, QNodeValue& text);
    QNodeValue toQNodeValue(void* value, SETTING_VAL_TYPE type);
    QList<QNodeValue> toQNodeValueList(void* list, SETTING_VAL_TYPE type);

    static bool isListType(SETTING_VAL_TYPE type) { return (static_cast<unsigned>(type) & 0x80000000u) != 0; }
    static SETTING_VAL_TYPE baseType(SETTING_VAL_TYPE type)
    {
        return static_cast<SETTING_VAL_TYPE>(static_cast<unsigned>(type) & 0x7fffffffu);
    }

private:
    bool bindStructList(const QString& section, const QString& key, SETTING_VAL_TYPE type, void* list,
                        long long offset, bool (*create)(void*, int), int (*count)(void*), void* (*at)(void*, int));
    bool appendListItem(void* list, SETTING_VAL_TYPE type, QNodeValue& text);

    template <class Record>
    static int countOf(void* list)
    {
        return static_cast<QList<Record>*>(list)->size();
    }
    template <class Record>
    static void* recordAt(void* list, int index)
    {
        return &(*static_cast<QList<Record>*>(list))[index];
    }

    QVector<SETTING_VAL_INFO> m_values;
};
