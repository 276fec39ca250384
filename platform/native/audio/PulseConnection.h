// The process's one connection to the user's sound server: one threaded main
// loop and one context, connected on first use without autospawning a server.
// Plain C++ over libpulse (no Qt, no log) so the media engine links it too.
//
// Every pa_context_* / pa_stream_* call made outside the main loop's own
// callbacks runs while a PulseConnection::Lock is held:
//
//     zvaudio::PulseConnection::Lock lock;
//     pa_context* ctx = lock.context(2000);          // nullptr: no server
//     if (ctx) lock.run(pa_context_get_server_info(ctx, onInfo, &data), 2000);
//
// Callbacks run on the main loop's thread with the lock held; they need not
// signal anything for run() (operations signal their own end).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace zvaudio {

class PulseConnection {
public:
    static PulseConnection& instance();

    // Holds the main loop's lock for its scope. Not to be taken on the main
    // loop's own thread (callbacks already hold it) nor nested.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        // The ready context, connecting or reconnecting (after the server went
        // away, or when PULSE_SERVER now names another server) as needed;
        // nullptr when no server is ready within timeoutMs.
        pa_context* context(int timeoutMs);

        // Waits until the operation has ended (done or cancelled) or timeoutMs
        // passed, cancels it in that case, and releases it. True when it ran to
        // its end. A null operation (the call failed at once) is false.
        bool run(pa_operation* op, int timeoutMs);

        // Waits until pred() holds or timeoutMs passed; pred is checked again
        // whenever the main loop signals (see PulseConnection::signal).
        bool waitFor(const std::function<bool()>& pred, int timeoutMs);

        // The server's last error on the context as text.
        std::string lastError() const;

    private:
        PulseConnection& m_c;
    };

    // Wakes every thread waiting in Lock::waitFor; stream callbacks call it.
    void signal();

    pa_threaded_mainloop* mainloop() const { return m_loop; }

    // What a listener follows: sinks, sources and the server (defaults,
    // volumes, devices coming and going), the playback streams (sink inputs
    // starting, moving, pausing and ending), or the record streams (source
    // outputs, the same).
    enum class Changes { Devices, Playback, Recording };

    // Calls fn on the main loop's thread, lock held, whenever the server
    // reports a change of that kind and after each (re)connection. fn must
    // not wait on the connection; it hands the news to its own thread. Takes
    // the lock, so not for use inside callbacks. Returns an id for
    // removeChangeListener.
    int addChangeListener(std::function<void()> fn, Changes which = Changes::Devices);
    // After it returns, fn is not running and is never called again.
    void removeChangeListener(int id);
    // Counts those changes; read with the lock held (a waitFor predicate).
    uint64_t changeCount() const { return m_changes; }

    // True on the main loop's own thread (inside a callback).
    bool inLoopThread() const;

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

private:
    PulseConnection();
    ~PulseConnection();
    void dropContext();
    static void onContextState(pa_context* ctx, void* user);
    static void onSubscribeEvent(pa_context* ctx, int type, uint32_t index, void* user);
    void notifyListeners(Changes which);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_ctx = nullptr;
    std::string m_server;  // PULSE_SERVER the context was made for
    struct Listener {
        std::function<void()> fn;
        Changes which;
    };
    std::map<int, Listener> m_listeners;  // guarded by the loop's lock
    int m_nextListener = 1;
    uint64_t m_changes = 0;
};

}  // namespace zvaudio
