#pragma once

#include "CBaseSetting.h"

#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QXMLElement;

// Week days of a repeating task; 0 runs once. Bit n is the day n days after a Sunday.
enum QZVTaskTriggerType : int {
    TaskTriggerOnce = 0x00,
    TaskTriggerSunday = 0x01,
    TaskTriggerMonday = 0x02,
    TaskTriggerTuesday = 0x04,
    TaskTriggerWednesday = 0x08,
    TaskTriggerThursday = 0x10,
    TaskTriggerFriday = 0x20,
    TaskTriggerSaturday = 0x40,
    TaskTriggerEveryDay = 0x7F,
};
Q_DECLARE_FLAGS(QZVTaskTriggerTypes, QZVTaskTriggerType)
Q_DECLARE_OPERATORS_FOR_FLAGS(QZVTaskTriggerTypes)

// The settings block of a task: a subclass binds its own fields into it, and
// it reads and writes them as attributes of group elements under a task's
// "Date" element.
class QZVTaskSetting : public CBaseSetting
{
public:
    bool Load(QXMLElement* dateElement);
    bool Save(QXMLElement* dateElement);
};

// One scheduled task as the task list file stores it.
class QZVTaskBaseInfo
{
public:
    enum State { StateActive = 0, StatePaused = 1, StateExpired = 2 };

    QZVTaskBaseInfo();
    QZVTaskBaseInfo(const QZVTaskBaseInfo& other);
    QZVTaskBaseInfo& operator=(const QZVTaskBaseInfo& other);
    virtual ~QZVTaskBaseInfo();

    virtual bool Load(QXMLElement* dateElement);
    virtual bool Save(QXMLElement* dateElement);
    virtual void InitValues() {}
    virtual void BindValues() {}

    QString Name;
    qint64 StartTime = 0;     // ms since the epoch; a weekly task uses only its local time of day
    int RepeatType = 0;       // QZVTaskTriggerType bits; 0 once
    int ActionType = 0;
    int StateType = 0;        // State
    QString ExecPath;
    QStringList Arguments;

protected:
    // Bindings point into the record that made them; a copy never takes them
    // over (see the copy constructor).
    QZVTaskSetting m_setting;
};

Q_DECLARE_METATYPE(QZVTaskBaseInfo)
