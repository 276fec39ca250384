#pragma once

#include "QZVTaskBaseInfo.h"

#include <QObject>
#include <QString>

class QZVTaskThread;

// The scheduler program's one object: keeps the registry of the task lists it
// serves, watches the list registered for its own folder and starts the
// application for each due task.
class QTaskDaemon : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned long long DefaultLeadMs = 60000;

    explicit QTaskDaemon(QObject* parent = nullptr);
    ~QTaskDaemon() override;

    QString getTaskListPath();
    QString registryPath() const { return m_strDaemonXmlPath; }
    // The only program a due task may start: the application beside this program.
    static QString allowedProgram();
    bool isWatching() const;

    // The bracketed values of a registration message; a value ends at the
    // first "]" after its "[".
    static QStringList bracketValues(const QString& msg);

public slots:
    void handleMessage(const QString& msg);
    void startTask(QString path = QString());
    void stopTask();
    void refreshTask();
    void OnExecTask(QZVTaskBaseInfo info);

private:
    QZVTaskThread* m_pTaskThread = nullptr;
    QString m_strDaemonXmlPath;
};

// A line in the program's log and on its error output.
void zvDaemonLog(const QString& line);
