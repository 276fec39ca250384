// Small helpers the benchmark programs share: the X server of a display, the CPU
// a process has used (from /proc), clocks, and the median and range of figures.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zvbench {

// Starts a program with an argument list (no shell), its output (and errors) into the
// file `out` (null: as this process's); its pid, or -1.
inline pid_t startProgram(const std::vector<std::string>& args, const char* out = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (out) {
            const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
        }
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Monotonic milliseconds.
inline double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// User + system CPU of a getrusage() result.
inline double cpuSeconds(const rusage& r)
{
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

inline double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// The X server that serves `display` (":N", a screen suffix ignored): a process
// named Xvfb, Xorg or X with that argument. 0 when none is found.
inline pid_t xServerPid(std::string display)
{
    const size_t dot = display.find('.', display.find(':'));
    if (dot != std::string::npos)
        display.resize(dot);
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = pid_t(atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::stringstream ss(all);
        std::string a;
        while (std::getline(ss, a, '\0'))
            args.push_back(a);
        if (args.empty())
            continue;
        const std::string name = args[0].substr(args[0].rfind('/') + 1);
        if ((name == "Xvfb" || name == "Xorg" || name == "X") && std::find(args.begin() + 1, args.end(), display) != args.end()) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// The fields of a /proc stat file (a process's or one thread's) after the
// command name, i.e. from field 3 (the state) on; empty when unreadable.
inline std::vector<std::string> statFields(const std::string& statPath)
{
    std::ifstream f(statPath);
    std::string line;
    if (!std::getline(f, line))
        return {};
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return {};
    std::vector<std::string> fields;
    std::stringstream ss(line.substr(close + 2));
    std::string value;
    while (ss >> value)
        fields.push_back(value);
    return fields;
}

// A field of /proc/<pid>/stat, counted from 1 (the pid) as in proc(5), from 3 on; -1 when unreadable.
inline double statField(pid_t pid, int field)
{
    if (pid <= 0 || field < 3)
        return -1;
    const std::vector<std::string> fields = statFields("/proc/" + std::to_string(pid) + "/stat");
    return size_t(field - 3) < fields.size() ? atof(fields[size_t(field - 3)].c_str()) : -1;
}

// utime + stime (fields 14 and 15) of a /proc stat file, in clock ticks; -1 when unreadable.
inline double statCpuTicks(const std::string& statPath)
{
    const std::vector<std::string> fields = statFields(statPath);
    if (fields.size() < 13)
        return -1;
    return atof(fields[11].c_str()) + atof(fields[12].c_str());
}

// The same in seconds and in milliseconds.
inline double statCpuSeconds(const std::string& statPath)
{
    const double ticks = statCpuTicks(statPath);
    return ticks < 0 ? -1 : ticks / double(sysconf(_SC_CLK_TCK));
}

inline double statCpuMs(const std::string& statPath)
{
    const double ticks = statCpuTicks(statPath);
    return ticks < 0 ? -1 : ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// User + system CPU of a whole process (all its threads); -1 when unreadable.
inline double processCpuSeconds(pid_t pid)
{
    return pid > 0 ? statCpuSeconds("/proc/" + std::to_string(pid) + "/stat") : -1;
}

inline double processCpuMs(pid_t pid)
{
    return pid > 0 ? statCpuMs("/proc/" + std::to_string(pid) + "/stat") : -1;
}

struct Summary
{
    double median = 0, low = 0, high = 0;
};

// Median (the mean of the middle two for an even count), lowest and highest; all 0 when empty.
inline Summary summarise(std::vector<double> v)
{
    Summary s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.low = v.front();
    s.high = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

inline double median(std::vector<double> v)
{
    return summarise(std::move(v)).median;
}

} // namespace zvbench
