/*
 * Takes text messages, remembers in an XML registry which task list belongs to this program's
 * folder, and starts the recorder for tasks the watching thread reports. A registration message
 * rewrites the registry entry and begins watching; a change message refreshes the watch. The
 * thread's emitExecTask signal leads to OnExecTask(), which checks the program and launches it.
 * Because the list path is stored, startTask() without an argument can find it again after a
 * restart.
 */
#include "QTaskDaemon.h"

#include "KXLogFile.h"
#include "QXMLElement.h"
#include "QZVTaskThread.h"
#include "ZVXmlFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegExp>
#include <QStandardPaths>

#include <cstdio>

namespace {

const char* const kApplicationName = "zenvora-screen-recorder";

// The registry, or null when there is none or it does not parse. A file that
// does not parse is kept aside once, so a later write loses nothing.
QXMLElement* openDaemonRegistry(const QString& path, bool keepBad)
{
    QXMLElement* root = QXMLElement::CreateElementByFile(path);
    if (!root && keepBad) {
        const QFileInfo fi(path);
        // A missing or zero-length registry holds nothing worth keeping, so just a file with
        // content is reported and copied aside.
        if (fi.isFile() && fi.size() > 0) {
            zvDaemonLog(QString("Error: the registry %1 does not parse").arg(path));
            ZVXmlFiles::keepBadCopy(path, false);
        }
    }
    return root;
}

} // namespace

void zvDaemonLog(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    // Passed through "%s" so that a percent sign in a path or task name is not read as a format.
    KXLog("%s", utf8.constData());
    std::fprintf(stderr, "%s\n", utf8.constData());
    std::fflush(stderr);
}

QTaskDaemon::QTaskDaemon(QObject* parent) : QObject(parent)
{
    m_pTaskThread = new QZVTaskThread(nullptr);
    // This folder depends on the organization and application names, so they must be set before
    // the object is created.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    m_strDaemonXmlPath = QString("%1/%2.xml").arg(folder, "ZvPlanrunner");
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        zvDaemonLog(QString("Error: cannot create the data folder %1").arg(folder));
    connect(m_pTaskThread, &QZVTaskThread::emitExecTask, this, &QTaskDaemon::OnExecTask);
}

QTaskDaemon::~QTaskDaemon()
{
    // The thread object has no parent, so it is deleted here.
    delete m_pTaskThread;
    m_pTaskThread = nullptr;
}

QString QTaskDaemon::allowedProgram()
{
    return QCoreApplication::applicationDirPath() + "/" + kApplicationName;
}

bool QTaskDaemon::isWatching() const
{
    return m_pTaskThread && m_pTaskThread->isRunning();
}

// The pattern is greedy and serves only to find the next "[" that has a "]" somewhere behind it;
// indexOf() then finds where the value ends. "-DaemonTask [Demo][/tmp/list.xml]" gives "Demo" and
// "/tmp/list.xml", while "[a[b]" gives "a[b". The search resumes at the closing bracket, so it
// moves forward on each round.
QStringList QTaskDaemon::bracketValues(const QString& msg)
{
    QStringList values;
    const QRegExp pattern("(?:\\[)(.*)(?:\\])", Qt::CaseSensitive, QRegExp::RegExp);
    int pos = 0;
    for (;;) {
        const int p = pattern.indexIn(msg, pos, QRegExp::CaretAtZero);
        if (p < 0)
            break;
        const int close = msg.indexOf(']', p);
        if (close < 0)
            break;
        values << msg.mid(p + 1, close - p - 1);
        pos = close;
    }
    return values;
}

void QTaskDaemon::handleMessage(const QString& msg)
{
    if (msg.isEmpty())
        return;
    // Has to be tested before the plain "-DaemonTask" below, which this text also contains.
    if (msg.contains("-DaemonTask Change")) {
        if (!m_pTaskThread)
            return;
        if (m_pTaskThread->isRunning())
            m_pTaskThread->refreshTask();
        else
            startTask(); // registered before its list existed: watch it now if it does
        return;
    }
    if (!msg.contains("-DaemonTask"))
        return;
    const QStringList values = bracketValues(msg);
    // The first value is the project and the second the list path; further ones are ignored.
    if (values.size() < 2)
        return;
    const QString project = values[0];
    const QString listPath = values[1];
    if (project.isEmpty() || listPath.isEmpty())
        return;
    if (!QFileInfo(listPath).isAbsolute()) {
        zvDaemonLog(QString("Error: registration refused, the task list path is not absolute: %1").arg(listPath));
        return;
    }
    // A registry that does not parse is replaced by a fresh one at the write below, so this caller
    // asks for the bad file to be kept aside.
    QXMLElement* root = openDaemonRegistry(m_strDaemonXmlPath, true);
    if (!root)
        root = QXMLElement::CreateElementByName("TaskList");
    if (!root)
        return;
    const QString ownFolder = QCoreApplication::applicationDirPath();
    // The old entry for this folder goes before the new one is added, so registering again does
    // not add duplicates. The loop ends right after the removal and does not use the removed task
    // again.
    for (QXMLElement* task : root->GetChildren("Task")) {
        if (task->GetChildValue("daemonPath").toQString() == ownFolder) {
            root->RemoveChild(task, true);
            break;
        }
    }
    if (QXMLElement* task = root->AddChild("Task", QNodeValue(VT_NONE))) {
        task->AddChild("projectName", QNodeValue(project));
        task->AddChild("taskListPath", QNodeValue(listPath));
        task->AddChild("daemonPath", QNodeValue(ownFolder));
    }
    if (!root->ExportXmlFile(m_strDaemonXmlPath))
        zvDaemonLog(QString("Error: cannot write the registry %1").arg(m_strDaemonXmlPath));
    QXMLElement::ReleaseElement(root);
    // The path is passed directly, so the list is watched even if the registry could not be
    // written. If the list file does not exist yet, nothing starts, and a later change message
    // tries again through the registry.
    startTask(listPath);
}

// An empty path means the one registered for this folder. If that is missing too, or is not a
// file, the call does nothing.
void QTaskDaemon::startTask(QString path)
{
    if (path.isEmpty())
        path = getTaskListPath();
    if (!path.isEmpty() && QFileInfo(path).isFile() && m_pTaskThread)
        m_pTaskThread->startTask(path, DefaultLeadMs);
}

void QTaskDaemon::stopTask()
{
    if (m_pTaskThread)
        m_pTaskThread->stopTask();
}

void QTaskDaemon::refreshTask()
{
    if (m_pTaskThread)
        m_pTaskThread->refreshTask();
}

// Returns an empty string when there is no readable registry or no entry for this folder. It does
// not write, so a registry that fails to parse is left alone without a copy.
QString QTaskDaemon::getTaskListPath()
{
    QXMLElement* root = openDaemonRegistry(m_strDaemonXmlPath, false);
    if (!root)
        return QString();
    QString path;
    const QString ownFolder = QCoreApplication::applicationDirPath();
    for (QXMLElement* task : root->GetChildren("Task")) {
        if (task->GetChildValue("daemonPath").toQString() == ownFolder) {
            path = task->GetChildValue("taskListPath").toQString();
            break;
        }
    }
    QXMLElement::ReleaseElement(root);
    return path;
}

void QTaskDaemon::OnExecTask(QZVTaskBaseInfo info)
{
    qDebug() << "onExecTask" << info.Name;
    // Only the application beside this program is ever started, with the
    // task's argument list and no shell: the task file cannot choose a program.
    const QString allowed = QFileInfo(allowedProgram()).canonicalFilePath();
    const QString wanted = QFileInfo(info.ExecPath).canonicalFilePath();
    // Canonical paths have links and ".." resolved, so different spellings of the same file match.
    // A file that does not exist gives an empty path; without the first test, two missing files
    // would compare as equal.
    if (allowed.isEmpty() || wanted != allowed) {
        zvDaemonLog(QString("Error: task %1 refused: %2 is not %3")
                        .arg(info.Name, info.ExecPath, allowedProgram()));
        return;
    }
    qint64 pid = 0;
    // Started detached, so the application keeps running when this program quits. Success means
    // the process was launched, not that the recording worked.
    if (!QProcess::startDetached(allowed, info.Arguments, QString(), &pid)) {
        zvDaemonLog(QString("Error: task %1: cannot start %2").arg(info.Name, allowed));
        return;
    }
    zvDaemonLog(QString("Started task %1: %2 (pid %3)").arg(info.Name, allowed).arg(pid));
}

#include "moc_QTaskDaemon.cpp"
