/*
 * Keeps the task records in memory, mirrors them to an XML file and messages a separate scheduler
 * process about changes. The methods that add, start, pause, delete or update a task end the same
 * way: refreshTasks saves to m_taskPath and then notifies, and emitTaskListChange follows for
 * listeners in this process. Loading ends in refreshTasks too, but without the signal. The daemon
 * and task paths should therefore be set before the list is worked with.
 */
#include "QZVTaskManagerBase.h"

#include "KXLogFile.h"
#include "QXMLElement.h"
#include "QZVTaskList.h"
#include "QtLocalPeer.h"
#include "QtSingleApplication.h"
#include "ZVXmlFiles.h"
#include "ZvTaskTime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>


QZVTaskManagerBase::QZVTaskManagerBase(QObject* parent) : QObject(parent) {}

QZVTaskManagerBase::~QZVTaskManagerBase()
{
    qDeleteAll(m_tasks);
    m_tasks.clear();
}

namespace {

// The function-local static is built on first use, so setting a notifier does not depend on the
// initialization order of other source files.
QZVTaskManagerBase::DaemonNotifier& zvTaskDaemonNotifier()
{
    static QZVTaskManagerBase::DaemonNotifier notifier;
    return notifier;
}

// Whether a started program still runs; an ended one may linger unreaped.
bool zvTaskDaemonAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The program name stands in parentheses and may itself contain some, so the search runs from
    // the end. In "42 (a (b)) S 1" the last ')' is followed by a space and then the state, hence
    // close + 2. Text too short to hold a state counts as 'X', dead.
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
    // 'Z' is a zombie: the process has ended but its parent has not collected it, so its /proc
    // entry is still there.
    return state != 'Z' && state != 'X';
}

} // namespace

void QZVTaskManagerBase::setDaemonNotifier(DaemonNotifier notifier)
{
    zvTaskDaemonNotifier() = std::move(notifier);
}

bool QZVTaskManagerBase::notifyDaemon(const QString& daemonPath, const QString& message)
{
    // An installed notifier takes over completely: no process is started, and its result is
    // returned as it is.
    if (zvTaskDaemonNotifier())
        return zvTaskDaemonNotifier()(daemonPath, message);
    // Started so that it runs; a start while it already runs hands over to the
    // running one and ends.
    qint64 pid = 0;
    const bool started = QProcess::startDetached(daemonPath, QStringList(), QString(), &pid);
    QString path = daemonPath;
    const QString socket = QtSingleApplication::checkSocketNameForPath(path);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The time left shrinks with each round but is never passed on below 100. After 4950 ms of
        // the 5000 only 50 remain, and the last attempt still gets 100.
        const int left = NotifyTimeoutMs - int(clock.elapsed());
        if (QtLocalPeer::sendMessageTo(socket, message, qMax(left, 100)))
            return true;
        // A scheduler started just now may not listen yet: a first start would
        // otherwise lose the message. One that already ended never will.
        if (!started || !zvTaskDaemonAlive(pid) || clock.elapsed() >= NotifyTimeoutMs)
            break;
        // Sleeps in the calling thread, so a caller on the GUI thread is held up for as long as
        // the retries go on.
        QThread::msleep(100);
    }
    KXLog("[UI] Warning: the scheduler program did not take the message %s", message.toUtf8().constData());
    return false;
}

// Appends to the records already held, so a caller that wants to replace them calls clearList
// first. A path that is empty or not a regular file leaves everything as it was.
void QZVTaskManagerBase::loadTaskList(QString path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        return;
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (!root) {
        // The next save replaces the file: keep what was there.
        KXLog("[UI] Error: the task list %s does not parse; no tasks are loaded", path.toUtf8().constData());
        // An empty file has no content worth a copy. The return below also skips refreshTasks, so
        // a failed load does not itself overwrite the file or notify the scheduler.
        if (fi.size() > 0)
            ZVXmlFiles::keepBadCopy(path, false);
        return;
    }
    m_reciprocal = root->GetChildValue("Reciprocal").toQUInt64();
    const int count = root->GetChildArraySize("Task");
    for (int i = 0; i < count; ++i) {
        QXMLElement* element = root->GetChildArrayIndexOf("Task", i);
        QZVTaskBaseInfo* record = createTaskItem();
        if (record && QZVTaskList::readTaskXml(*record, element)) {
            // The "Date" child holds the fields bound in the record's settings block; without it
            // they keep what createTaskItem gave them.
            if (QXMLElement* date = element->GetChild("Date"))
                record->Load(date);
            m_tasks.append(record);
        } else {
            delete record;
        }
    }
    QXMLElement::ReleaseElement(root);
    refreshTasks();
}

void QZVTaskManagerBase::saveTaskList(QString path)
{
    if (path.isEmpty())
        return;
    QXMLElement* root = QXMLElement::CreateElementByName("TaskList");
    if (!root)
        return;
    root->AddChild("Reciprocal", QNodeValue(static_cast<unsigned long long>(m_reciprocal)));
    for (QZVTaskBaseInfo* record : m_tasks) {
        // Records without a name cannot be read back; they are left out.
        if (!record || record->Name.isEmpty())
            continue;
        QXMLElement* element = root->AddChild("Task", QNodeValue(VT_NONE));
        if (!element)
            continue;
        QZVTaskList::saveTaskXml(element, *record);
        if (QXMLElement* date = element->AddChild("Date", QNodeValue(VT_NONE)))
            record->Save(date);
    }
    if (!root->ExportXmlFile(path))
        KXLog("[UI] Error: cannot write the task list %s", path.toUtf8().constData());
    QXMLElement::ReleaseElement(root);
}

// Takes ownership: the record is deleted later by deleteTask, clearList or the destructor. An
// empty name is filled from getTaskId first, because saveTaskList leaves nameless records out.
void QZVTaskManagerBase::addTask(QZVTaskBaseInfo* task)
{
    if (!task)
        return;
    if (task->Name.isEmpty())
        task->Name = getTaskId();
    m_tasks.append(task);
    refreshTasks();
    emit emitTaskListChange();
}

void QZVTaskManagerBase::startTask(QZVTaskBaseInfo* task)
{
    if (!task || task->Name.isEmpty())
        return;
    task->StateType = QZVTaskBaseInfo::StateActive;
    refreshTasks();
    emit emitTaskListChange();
}

void QZVTaskManagerBase::pauseTask(QZVTaskBaseInfo* task)
{
    if (!task || task->Name.isEmpty())
        return;
    task->StateType = QZVTaskBaseInfo::StatePaused;
    refreshTasks();
    emit emitTaskListChange();
}

void QZVTaskManagerBase::deleteTask(QZVTaskBaseInfo* task)
{
    if (!task || task->Name.isEmpty())
        return;
    // Deletes the record only if it was in the list, so a pointer this manager does not own is
    // left alone. The signal comes after the delete, so listeners must not use the old pointer.
    if (m_tasks.removeAll(task) > 0)
        delete task;
    refreshTasks();
    emit emitTaskListChange();
}

// Changes nothing in the record: the caller edits it in place beforehand, and this saves and
// announces the result.
void QZVTaskManagerBase::updateTask(QZVTaskBaseInfo* task)
{
    if (!task || task->Name.isEmpty())
        return;
    refreshTasks();
    emit emitTaskListChange();
}

void QZVTaskManagerBase::refreshTasks()
{
    // An empty daemon path switches off saving as well as notifying.
    if (m_daemonPath.isEmpty())
        return;
    // Saved before the message goes out, so the file already holds the change when the scheduler
    // hears of it.
    saveTaskList(m_taskPath);
    notifyDaemon(m_daemonPath, QStringLiteral("-DaemonTask Change"));
}

// Marks one-time tasks whose moment has passed. With now = 5000, a next time of 4000 expires the
// record and 5000 does not; a result of 0 expires it too. The new state stays in memory until
// something saves the list.
void QZVTaskManagerBase::refreshTaskState()
{
    const qulonglong now = qulonglong(ZvTaskTime::nowMs());
    for (QZVTaskBaseInfo* record : m_tasks) {
        if (!record || record->Name.isEmpty() || record->RepeatType != 0)
            continue;
        if (nextTaskTime(*record, now) < now)
            record->StateType = QZVTaskBaseInfo::StateExpired;
    }
}

// Frees the records without saving or signalling; deleteAllTask adds both. Pointers obtained
// earlier from the list are dangling afterwards.
void QZVTaskManagerBase::clearList()
{
    qDeleteAll(m_tasks);
    m_tasks.clear();
}

void QZVTaskManagerBase::deleteAllTask()
{
    clearList();
    refreshTasks();
    emit emitTaskListChange();
}

QZVTaskBaseInfo* QZVTaskManagerBase::getNextExecTask()
{
    return getNextExecTask(qulonglong(ZvTaskTime::nowMs()));
}

// Paused records are passed over, and a next time of 0 is not a candidate. With from = 1000 and
// next times 5000, 3000 and 4000, the choice moves from the first record to the second and stays
// there. On a tie the earlier record in the list wins. The result is null if nothing qualifies and
// remains owned by the manager.
QZVTaskBaseInfo* QZVTaskManagerBase::getNextExecTask(qulonglong from)
{
    QZVTaskBaseInfo* best = nullptr;
    qulonglong time = 0;
    for (QZVTaskBaseInfo* record : m_tasks) {
        if (!record || record->StateType == QZVTaskBaseInfo::StatePaused)
            continue;
        const qulonglong c = nextTaskTime(*record, from);
        if (c != 0 && time == 0) {
            time = c;
            best = record;
        } else if (c > from && c < time) {
            time = c;
            best = record;
        }
    }
    return best;
}

#include "moc_QZVTaskManagerBase.cpp"
