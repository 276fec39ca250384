// The per-user virtual system-sound device: a null sink, a remapped source of
// its monitor (both described as kVirtualDeviceName) and, while sound passes,
// a loopback from it to the real output, so the user still hears what is
// recorded. Loaded into the user's own sound server; no rights and no scripts
// are involved.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zvaudio {

// Server names of the sink and the source.
extern const char* const kVirtualSinkName;
extern const char* const kVirtualSourceName;

struct VirtualDeviceState {
    bool serverAnswered = false;
    bool sink = false;
    bool source = false;
    bool loopback = false;
};

// What the server holds now.
VirtualDeviceState queryVirtualDevice(int timeoutMs = 2000);

// Loads the sink and the source when they are missing (the loopback comes
// with a VirtualDeviceKeeper), and lets a device that a killed keeper left
// suspended run again. True when both exist afterwards; failures log an
// "Error:" line.
bool ensureVirtualDevice(int timeoutMs = 5000);

// Lets the device that a keeper suspended run now, for a recording about to
// start: it then records from its first block on, not from when the keeper
// sees it.
bool resumeVirtualDevice(int timeoutMs = 2000);

// How many streams are playing (not paused) into the device's sink now; -1
// when the server does not answer or the sink is not there. What the sink
// receives is silent while this is 0.
int virtualSinkPlayers(int timeoutMs = 1000);

// Unloads the modules of the device (for tests and uninstalling).
bool removeVirtualDevice(int timeoutMs = 2000);

// Keeps the device working only while sound passes through it. A loopback on a
// silent null sink keeps the sink and the real output busy for nothing (about
// 2 % of a core in the server) and the output from suspending, so: while a
// stream plays into the sink or records from the device, the loopback is loaded
// and the sink and the source run; once neither has happened for `idleMs`, the
// loopback is unloaded and the source and the sink suspended (together: a sink
// that rests alone may come back at another rate than its monitor's). A stream that starts into the suspended sink
// waits there (nothing of it is lost) until the sink runs again, which follows
// on the server's stream events, on a thread of its own, as soon as the loopback
// is loaded and the real output reads at its pace (at once, or within the up to
// two seconds an output had rendered ahead).
// Ending the keeper leaves the device idle and usable without it: the sink
// runs, the loopback is gone, and streams still playing into the device go to
// the output the loopback played to.
class VirtualDeviceKeeper {
public:
    explicit VirtualDeviceKeeper(int idleMs = 5000);
    ~VirtualDeviceKeeper();
    VirtualDeviceKeeper(const VirtualDeviceKeeper&) = delete;
    VirtualDeviceKeeper& operator=(const VirtualDeviceKeeper&) = delete;

private:
    void run();
    void wake();

    const int m_idleMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_news = true;
    std::thread m_thread;
};

}  // namespace zvaudio
