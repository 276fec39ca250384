/*
 * Keeps a list of scheduled tasks in step with an XML file and works out which of them starts
 * next. readTaskList turns each Task element into a record through readTaskXml and collects the
 * usable ones in m_tasks; saveTaskList goes the other way through saveTaskXml. getNextExecTask
 * walks m_tasks and compares the starts that nextTaskTime computes. m_path ties the calls
 * together: reading an existing file or saving one sets it, and refreshList reads that same file
 * again.
 */
#include "QZVTaskList.h"

#include "KXLogFile.h"
#include "QXMLElement.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr qint64 kTaskDayMs = 86400000;

// The first instant whose local date and time is at or after `date` `time`.
// For a time that exists that day this is the time itself; in a
// daylight-saving gap it is the end of the gap.
qint64 localInstantAtOrAfter(const QDate& date, const QTime& time)
{
    const QDateTime direct(date, time, Qt::LocalTime);
    // QDateTime may move a time inside a daylight-saving gap to a neighbouring one that exists, so
    // being valid is not enough: the date and time must come back unchanged.
    if (direct.isValid() && direct.date() == date && direct.time() == time)
        return direct.toMSecsSinceEpoch();
    const qint64 wantedDay = date.toJulianDay();
    const qint64 wantedMs = time.msecsSinceStartOfDay();
    auto notBefore = [&](qint64 utcMs) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
        const qint64 day = local.date().toJulianDay();
        return day > wantedDay || (day == wantedDay && local.time().msecsSinceStartOfDay() >= wantedMs);
    };
    // The local clock is within a day of UTC and moves forward through a gap.
    qint64 lo = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - 2 * kTaskDayMs;
    // The search window runs from two days before to two days after the wanted time read as UTC,
    // so the answer lies inside it whatever the zone's offset. With clocks going from 02:00 to
    // 03:00, a wanted 02:30 ends at the instant that shows 03:00. Four days are 345,600,000 ms, so
    // at most 29 halvings are needed.
    qint64 hi = lo + 4 * kTaskDayMs;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        // notBefore(hi) stays true and everything below lo stays false, so lo and hi meet on the
        // first instant that qualifies.
        if (notBefore(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

qulonglong nextTaskTime(const QZVTaskBaseInfo& task, qulonglong from)
{
    // A one-time task may start exactly at `from`; once its time has passed it has no next start.
    if (task.RepeatType == 0)
        return qulonglong(task.StartTime) >= from ? qulonglong(task.StartTime) : 0;
    // The date part of StartTime is dropped, so it does not hold back a weekly task whose
    // StartTime lies in the future.
    const QTime timeOfDay = QDateTime::fromMSecsSinceEpoch(task.StartTime, Qt::LocalTime).time();
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(from), Qt::LocalTime).date();
    // The date of `from` and the seven days after it, so that a task that runs
    // on one week day only is found again a week later.
    for (int k = 0; k <= 7; ++k) {
        const QDate d = day.addDays(k);
        // Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0. RepeatType 0x22
        // is Monday and Friday: asked on a Wednesday, bits 3 and 4 miss and bit 5 matches at k =
        // 2.
        const int bit = d.dayOfWeek() % 7; // 0 Sunday ... 6 Saturday
        if (!(task.RepeatType & (1 << bit)))
            continue;
        const qint64 candidate = localInstantAtOrAfter(d, timeOfDay);
        // A weekly start must be later than `from`. For a Monday-only task asked at exactly its
        // own time, k = 0 is refused and k = 7 gives the following Monday.
        if (candidate > 0 && qulonglong(candidate) > from)
            return qulonglong(candidate);
    }
    return 0;
}

// Fills in what the element holds and returns false for a missing element or blank name. Fields of
// an absent Trigger or Action group keep their values and Arguments is appended to, so pass a
// newly made record.
bool QZVTaskList::readTaskXml(QZVTaskBaseInfo& info, QXMLElement* taskElement)
{
    if (!taskElement)
        return false;
    const QString name = taskElement->GetChildValue("Name").toQString();
    if (name.trimmed().isEmpty())
        return false;
    info.Name = name;
    info.StateType = taskElement->GetChildValue("StateType").toInt();
    if (QXMLElement* trigger = taskElement->GetChild("Trigger")) {
        info.StartTime = trigger->GetChildValue("StartTime").toQInt64();
        info.RepeatType = trigger->GetChildValue("RepeatType").toInt();
    }
    if (QXMLElement* action = taskElement->GetChild("Action")) {
        info.ActionType = action->GetChildValue("ActionType").toInt();
        info.ExecPath = action->GetChildValue("ExecPath").toQString();
        if (QXMLElement* args = action->GetChild("Arguments")) {
            for (QXMLElement* item : args->GetChildren("Item"))
                info.Arguments.append(item->GetChildValue("Argument").toQString());
        }
    }
    return true;
}

void QZVTaskList::saveTaskXml(QXMLElement* taskElement, QZVTaskBaseInfo info)
{
    if (!taskElement || info.Name.isEmpty())
        return;
    taskElement->AddChild("Name", QNodeValue(info.Name));
    taskElement->AddChild("StateType", QNodeValue(info.StateType));
    if (QXMLElement* trigger = taskElement->AddChild("Trigger", QNodeValue(VT_NONE))) {
        trigger->AddChild("StartTime", QNodeValue(static_cast<long long>(info.StartTime)));
        trigger->AddChild("RepeatType", QNodeValue(info.RepeatType));
    }
    if (QXMLElement* action = taskElement->AddChild("Action", QNodeValue(VT_NONE))) {
        action->AddChild("ActionType", QNodeValue(info.ActionType));
        action->AddChild("ExecPath", QNodeValue(info.ExecPath));
        if (QXMLElement* args = action->AddChild("Arguments", QNodeValue(VT_NONE))) {
            for (const QString& a : info.Arguments) {
                if (QXMLElement* item = args->AddChild("Item", QNodeValue(VT_NONE)))
                    item->AddChild("Argument", QNodeValue(a));
            }
        }
    }
}

void QZVTaskList::readTaskList(QString path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Set before parsing, so refreshList can retry a file that did not parse; in that case the
    // tasks and lead time read earlier also stay in place.
    m_path = path;
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (!root) {
        KXLog("[UI] Error: the task list %s does not parse; its tasks are not read", path.toUtf8().constData());
        return;
    }
    m_reciprocal = root->GetChildValue("Reciprocal").toQUInt64();
    m_tasks.clear();
    for (QXMLElement* element : root->GetChildren("Task")) {
        QZVTaskBaseInfo info;
        if (readTaskXml(info, element))
            m_tasks.append(info);
    }
    QXMLElement::ReleaseElement(root);
}

void QZVTaskList::refreshList()
{
    readTaskList(m_path);
}

void QZVTaskList::saveTaskList(QString path)
{
    // From here on refreshList reads the file written here, even if the export below fails.
    m_path = path;
    QXMLElement* root = QXMLElement::CreateElementByName("TaskList");
    if (!root)
        return;
    for (const QZVTaskBaseInfo& info : m_tasks) {
        if (QXMLElement* element = root->AddChild("Task", QNodeValue(VT_NONE)))
            saveTaskXml(element, info);
    }
    if (!root->ExportXmlFile(path))
        KXLog("[UI] Error: cannot write the task list %s", path.toUtf8().constData());
    QXMLElement::ReleaseElement(root);
}

// Sets `time` to 0 and leaves `task` untouched when no task has a start. StatePaused is the one
// state skipped here. When two starts are equal, the task earlier in the list is kept.
void QZVTaskList::getNextExecTask(qulonglong from, QZVTaskBaseInfo& task, qulonglong& time)
{
    time = 0;
    for (const QZVTaskBaseInfo& info : m_tasks) {
        if (info.StateType == QZVTaskBaseInfo::StatePaused)
            continue;
        const qulonglong c = nextTaskTime(info, from);
        if (c != 0 && time == 0) {
            time = c;
            task = info;
        } else if (c > from && c < time) {
            time = c;
            task = info;
        }
    }
}
