/*
 * Runs one tool as administrator through a replaceable pair of functions, falling back to pkexec.
 * authorize() and run() read the shared backend at each call, so a replacement counts from the
 * next call on. The pkexec route blocks the calling thread until the tool ends.
 */
#include "ZvPrivileged.h"

#include "KXLogFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
ZvPrivileged::Backend& backend()
{
    static ZvPrivileged::Backend b;
    return b;
}

QString pkexecPath() { return QStandardPaths::findExecutable("pkexec"); }
} // namespace

void ZvPrivileged::setBackend(Backend b) { backend() = std::move(b); }

bool ZvPrivileged::authorize()
{
    // Each function falls back by itself: a backend with only run set still answers here by
    // whether pkexec is found.
    return backend().authorize ? backend().authorize() : pkexecAvailable();
}

bool ZvPrivileged::run(const QString& tool, const QStringList& args)
{
    if (!QDir::isAbsolutePath(tool))
        return false;
    return backend().run ? backend().run(tool, args) : pkexecRun(tool, args);
}

bool ZvPrivileged::pkexecAvailable() { return !pkexecPath().isEmpty(); }

bool ZvPrivileged::pkexecRun(const QString& tool, const QStringList& args)
{
    const QString pkexec = pkexecPath();
    if (pkexec.isEmpty()) {
        KXLog("Error: [System] pkexec is not installed");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(pkexec, QStringList{tool} + args);
    if (!p.waitForStarted(10000)) {
        KXLog("Error: [System] could not start pkexec for %s", tool.toUtf8().constData());
        return false;
    }
    // The user answers the password prompt first; there is no time limit.
    p.waitForFinished(-1);
    // After a crash the exit code means nothing, so the exit status is tested first.
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        KXLog("Error: [System] %s ended with status %d", tool.toUtf8().constData(), p.exitCode());
    return ok;
}
