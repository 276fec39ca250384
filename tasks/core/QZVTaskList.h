#pragma once

#include "QZVTaskBaseInfo.h"

#include <QString>
#include <QVector>

class QXMLElement;

// The next start of a task at or after `from` (ms since the epoch), or 0 when
// it has none within the date of `from` and the seven days after it. A weekly
// task starts at its local time of day; on a day where that time does not
// exist (a daylight-saving gap) it starts at the first instant after it.
// Ignores StateType.
qulonglong nextTaskTime(const QZVTaskBaseInfo& task, qulonglong from);

// The task list file record_Task.xml as the scheduler program reads it.
class QZVTaskList
{
public:
    QZVTaskList() = default;

    void readTaskList(QString path);
    void refreshList();
    void saveTaskList(QString path);

    static bool readTaskXml(QZVTaskBaseInfo& info, QXMLElement* taskElement);
    static void saveTaskXml(QXMLElement* taskElement, QZVTaskBaseInfo info);

    void getNextExecTask(qulonglong from, QZVTaskBaseInfo& task, qulonglong& time);
    qulonglong getReciprocal() const { return m_reciprocal; }

    const QVector<QZVTaskBaseInfo>& tasks() const { return m_tasks; }
    QString path() const { return m_path; }

private:
    QVector<QZVTaskBaseInfo> m_tasks;
    QString m_path;
    qulonglong m_reciprocal = 0;
};
