#pragma once

#include <QString>

#include <functional>

// Clocks in microseconds.
namespace ZvClock {
long long monotonicUs(); // falls back to the wall clock, then 0
long long wallUs();      // since 1970, 0 on failure
void sleepUs(long long usecs);
}

// Power off and suspend go through a replaceable backend so that tests and
// CI never reach the real machine. The default asks systemd-logind.
class ZvPower
{
public:
    enum Action { PowerOff, Suspend };
    using Backend = std::function<bool(Action)>;
    // An empty backend restores the logind one.
    static void setBackend(Backend backend);
    // True when the request was accepted; failures log an "Error:" line.
    static bool request(Action action);
    static bool logindRequest(Action action);
};

// Shows a file selected in the user's file manager.
class ZvFileReveal
{
public:
    using Backend = std::function<bool(const QString& path)>;
    static void setBackend(Backend backend);
    static bool reveal(const QString& path);
    // org.freedesktop.FileManager1.ShowItems, else opens the folder.
    static bool desktopReveal(const QString& path);
};

namespace ZvSystemInfo {
// The running system's name and version from os-release, "Unkown" when it
// cannot be read.
QString osVersionText();
// Parses the text of an os-release file.
QString osVersionFromOsRelease(const QString& content);
}
