/*
 * Runs the main loop on its own thread and turns libpulse's asynchronous calls into waits with a
 * time limit. A caller takes a Lock, gets the ready context and passes operations to run(); both
 * rest on waitFor(), which sleeps until a callback signals the loop and then tests its condition
 * again. The context's callbacks feed server events to the listeners and the change counter. The
 * loop's lock guards all of this state, on the callers' threads as well as in callbacks.
 */
#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <cstdlib>

namespace zvaudio {

namespace {

void signalLoop(pa_threaded_mainloop* loop) {
    if (loop) pa_threaded_mainloop_signal(loop, 0);
}

void onOperationState(pa_operation*, void* user) { signalLoop(static_cast<pa_threaded_mainloop*>(user)); }

// Lives on the stack of waitFor(), which frees the timer before it returns.
struct Deadline {
    pa_threaded_mainloop* loop = nullptr;
    bool passed = false;
};

void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto* d = static_cast<Deadline*>(user);
    d->passed = true;
    signalLoop(d->loop);
}

std::string serverFromEnvironment() {
    const char* s = std::getenv("PULSE_SERVER");
    return s ? s : "";
}

}  // namespace

PulseConnection& PulseConnection::instance() {
    static PulseConnection connection;
    return connection;
}

// If the loop cannot be created or started, m_loop stays null: Lock then locks nothing and
// context() returns nullptr.
PulseConnection::PulseConnection() {
    m_loop = pa_threaded_mainloop_new();
    if (m_loop) {
        pa_threaded_mainloop_set_name(m_loop, "zv-pulse");
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }
}

PulseConnection::~PulseConnection() {
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    dropContext();
    // Unlocked before the stop, which waits for the loop's thread to end; that thread may need the
    // lock to get there.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

// Call with the lock held. The callbacks go first, so the disconnect reports nothing back to this
// object.
void PulseConnection::dropContext() {
    if (!m_ctx) return;
    pa_context_set_state_callback(m_ctx, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_ctx, nullptr, nullptr);
    pa_context_disconnect(m_ctx);
    pa_context_unref(m_ctx);
    m_ctx = nullptr;
}

void PulseConnection::signal() { signalLoop(m_loop); }

void PulseConnection::onContextState(pa_context* ctx, void* user) {
    auto* self = static_cast<PulseConnection*>(user);
    // Signalled for each state, not just READY, so a wait in context() also ends early on a
    // failure.
    signalLoop(self->m_loop);
    if (pa_context_get_state(ctx) != PA_CONTEXT_READY) return;
    // Followed for as long as the context lives; a new context subscribes again.
    pa_context_set_subscribe_callback(
        ctx, [](pa_context* c, pa_subscription_event_type_t t, uint32_t i, void* u) { onSubscribeEvent(c, int(t), i, u); },
        self);
    pa_operation* op = pa_context_subscribe(
        ctx,
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
                               PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
        nullptr, nullptr);
    // This only gives up our reference; the request goes on. Waiting for it is not possible here,
    // on the loop's own thread.
    if (op) pa_operation_unref(op);
    // What was listed before may have changed meanwhile.
    for (Changes which : {Changes::Devices, Changes::Playback, Changes::Recording}) self->notifyListeners(which);
}

void PulseConnection::onSubscribeEvent(pa_context*, int type, uint32_t, void* user) {
    // A stream starting or pausing is no news to the device lists.
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    static_cast<PulseConnection*>(user)->notifyListeners(facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT ? Changes::Playback
                                                         : facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT
                                                             ? Changes::Recording
                                                             : Changes::Devices);
}

void PulseConnection::notifyListeners(Changes which) {
    // Only device changes count, so a waiter on changeCount() stays asleep through stream events:
    // the signal below wakes it, but its condition still fails.
    if (which == Changes::Devices) ++m_changes;
    signalLoop(m_loop);  // wakes waitFor() predicates that follow changeCount()
    for (auto& l : m_listeners)
        if (l.second.which == which) l.second.fn();
}

int PulseConnection::addChangeListener(std::function<void()> fn, Changes which) {
    Lock lock;
    const int id = m_nextListener++;
    m_listeners[id] = Listener{std::move(fn), which};
    return id;
}

void PulseConnection::removeChangeListener(int id) {
    // The loop's thread holds this lock while it runs listeners, so getting it means that no
    // listener is in the middle of a call.
    Lock lock;
    m_listeners.erase(id);
}

bool PulseConnection::inLoopThread() const { return m_loop && pa_threaded_mainloop_in_thread(m_loop); }

PulseConnection::Lock::Lock() : m_c(PulseConnection::instance()) {
    if (m_c.m_loop) pa_threaded_mainloop_lock(m_c.m_loop);
}

PulseConnection::Lock::~Lock() {
    if (m_c.m_loop) pa_threaded_mainloop_unlock(m_c.m_loop);
}

pa_context* PulseConnection::Lock::context(int timeoutMs) {
    // On the loop's thread a wait would block the very thread that has to deliver the state
    // change.
    if (!m_c.m_loop || m_c.inLoopThread()) return nullptr;
    const std::string server = serverFromEnvironment();
    // The environment is read on each call, so a changed PULSE_SERVER replaces even a healthy
    // context.
    if (m_c.m_ctx && (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_c.m_ctx)) || server != m_c.m_server))
        m_c.dropContext();
    if (!m_c.m_ctx) {
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Zenvora Screen Recorder");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "zenvora-screen-recorder");
        m_c.m_ctx = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_c.m_loop), nullptr, props);
        pa_proplist_free(props);
        if (!m_c.m_ctx) return nullptr;
        m_c.m_server = server;
        pa_context_set_state_callback(m_c.m_ctx, &PulseConnection::onContextState, &m_c);
        if (pa_context_connect(m_c.m_ctx, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0)
            return nullptr;  // the failed state makes the next call start over
    }
    // Connecting is asynchronous. If the time runs out while the context is still connecting, it
    // is kept, and the next call goes on waiting for it instead of starting over.
    pa_context* ctx = m_c.m_ctx;
    waitFor(
        [ctx] {
            const pa_context_state_t st = pa_context_get_state(ctx);
            return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
        },
        timeoutMs);
    return pa_context_get_state(ctx) == PA_CONTEXT_READY ? ctx : nullptr;
}

bool PulseConnection::Lock::run(pa_operation* op, int timeoutMs) {
    if (!op) return false;
    pa_operation_set_state_callback(op, onOperationState, m_c.m_loop);
    const bool ended = waitFor([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeoutMs);
    // Cancelling keeps the operation's callback from running later, when the user data it points
    // to, often a local of the caller, is gone.
    if (!ended) pa_operation_cancel(op);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(op, nullptr, nullptr);
    pa_operation_unref(op);
    return done;
}

bool PulseConnection::Lock::waitFor(const std::function<bool()>& pred, int timeoutMs) {
    // Tested before anything else, so a condition that already holds gives true even with a
    // timeout of 0 or without a loop.
    if (pred()) return true;
    if (!m_c.m_loop || m_c.inLoopThread() || timeoutMs <= 0) return false;
    Deadline d;
    d.loop = m_c.m_loop;
    struct timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_c.m_loop);
    pa_time_event* ev = api->time_new(api, &tv, onDeadline, &d);
    bool ok = pred();
    while (!ok && !d.passed) {
        // The wait releases the lock while it sleeps, which lets callbacks run, and holds it again
        // on return. A signal may be meant for another waiter, so the condition decides. It is
        // tested after the deadline too: if both come together, the result is true.
        pa_threaded_mainloop_wait(m_c.m_loop);
        ok = pred();
    }
    // Freed with the lock still held, so onDeadline() cannot touch d after this function returns.
    if (ev) api->time_free(ev);
    return ok;
}

std::string PulseConnection::Lock::lastError() const {
    if (!m_c.m_ctx) return "no connection to the sound server";
    return pa_strerror(pa_context_errno(m_c.m_ctx));
}

}  // namespace zvaudio
