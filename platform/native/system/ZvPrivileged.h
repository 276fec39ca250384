#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Runs a tool with administrator rights. The default backend is pkexec with an
// argument list (no shell), waiting for the tool to end. Tests install a fake
// so nothing ever asks for a password.
class ZvPrivileged
{
public:
    struct Backend
    {
        // Whether rights can be asked for at all.
        std::function<bool()> authorize;
        // Runs the tool (absolute path) with the arguments; true when it
        // exited normally with status 0.
        std::function<bool(const QString& tool, const QStringList& args)> run;
    };
    // An empty backend (both functions unset) restores pkexec.
    static void setBackend(Backend backend);

    static bool authorize();
    // Refuses a relative tool path.
    static bool run(const QString& tool, const QStringList& args);

    static bool pkexecAvailable();
    static bool pkexecRun(const QString& tool, const QStringList& args);
};
