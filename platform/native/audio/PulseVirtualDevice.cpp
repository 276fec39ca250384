#include "PulseVirtualDevice.h"

#include "KXLogFile.h"
#include "PulseConnection.h"
#include "PulseDevices.h"
#include "PulseSourceList.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace zvaudio {

const char* const kVirtualSinkName = "zv_dozozed_aruvud";
const char* const kVirtualSourceName = "zv_dozozed_aruvud_input";

namespace {

using Clock = std::chrono::steady_clock;

// The shared connection, locked for one task whose operations all end
// before one deadline.
class PulseSession {
public:
    explicit PulseSession(int timeoutMs) : m_deadline(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    bool connect() {
        m_ctx = m_lock.context(remainingMs());
        return m_ctx != nullptr;
    }

    bool finish(pa_operation* op, const bool& done) { return m_lock.run(op, remainingMs()) && done; }

    pa_context* ctx() const { return m_ctx; }

    // Sleeps up to ms within the deadline; false once the deadline has passed.
    bool waitMs(int ms) const {
        const int left = remainingMs();
        if (left <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, left)));
        return true;
    }
    std::string lastError() const { return m_lock.lastError(); }

private:
    int remainingMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        return left > 0 ? int(left) : 0;
    }

    PulseConnection::Lock m_lock;
    pa_context* m_ctx = nullptr;
    Clock::time_point m_deadline;
};

struct Module {
    uint32_t index = 0;
    std::string name;
    std::string argument;
};

struct Snapshot {
    bool done = false;
    std::vector<Module> modules;
    std::string defaultSink;
    bool sinkExists = false;
    bool sourceExists = false;
};

bool mentions(const Module& m, const char* what) { return m.argument.find(what) != std::string::npos; }

// The server's index of the device's sink, PA_INVALID_INDEX when there is
// none; false when the server did not answer.
bool virtualSinkIndex(PulseSession& s, uint32_t* index) {
    struct Lookup {
        bool done = false;
        uint32_t index = PA_INVALID_INDEX;
    } l;
    const bool ok = s.finish(pa_context_get_sink_info_by_name(
                                 s.ctx(), kVirtualSinkName,
                                 [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                                     auto* lk = static_cast<Lookup*>(u);
                                     if (eol == 0 && i) lk->index = i->index;
                                     if (eol != 0) lk->done = true;
                                 },
                                 &l),
                             l.done);
    *index = l.index;
    return ok;
}

bool snapshot(PulseSession& s, Snapshot* snap) {
    snap->done = false;
    bool ok = s.finish(pa_context_get_module_info_list(
                           s.ctx(),
                           [](pa_context*, const pa_module_info* i, int eol, void* u) {
                               auto* sn = static_cast<Snapshot*>(u);
                               if (eol != 0) {
                                   sn->done = true;
                                   return;
                               }
                               sn->modules.push_back({i->index, i->name ? i->name : "", i->argument ? i->argument : ""});
                           },
                           snap),
                       snap->done);
    snap->done = false;
    ok = ok && s.finish(pa_context_get_server_info(
                            s.ctx(),
                            [](pa_context*, const pa_server_info* i, void* u) {
                                auto* sn = static_cast<Snapshot*>(u);
                                sn->defaultSink = i && i->default_sink_name ? i->default_sink_name : "";
                                sn->done = true;
                            },
                            snap),
                        snap->done);
    uint32_t sink = PA_INVALID_INDEX;
    ok = ok && virtualSinkIndex(s, &sink);
    snap->sinkExists = sink != PA_INVALID_INDEX;
    snap->done = false;
    ok = ok && s.finish(pa_context_get_source_info_by_name(
                            s.ctx(), kVirtualSourceName,
                            [](pa_context*, const pa_source_info* i, int eol, void* u) {
                                auto* sn = static_cast<Snapshot*>(u);
                                if (eol == 0 && i) sn->sourceExists = true;
                                if (eol != 0) sn->done = true;
                            },
                            snap),
                        snap->done);
    return ok;
}

std::string monitorName() { return std::string(kVirtualSinkName) + ".monitor"; }

bool isDeviceLoopback(const Module& m) {
    return m.name == "module-loopback" &&
           (" " + m.argument + " ").find(" source=" + monitorName() + " ") != std::string::npos;
}

bool hasLoopback(const Snapshot& snap) {
    for (const Module& m : snap.modules)
        if (isDeviceLoopback(m)) return true;
    return false;
}

struct LoadResult {
    bool done = false;
    uint32_t index = PA_INVALID_INDEX;
};

// The end of a simple operation: done and whether the server did it.
struct Outcome {
    bool done = false;
    bool ok = false;
    static void take(pa_context*, int success, void* u) {
        auto* o = static_cast<Outcome*>(u);
        o->ok = success != 0;
        o->done = true;
    }
};

// The device rests and runs as one. While its sink rests, the server moves it
// to the rate of a sound that starts into it, and the sink's monitor follows only
// while nothing records from the monitor. The remapped source records from it
// unless the source rests too (nothing suspends an idle source on a server
// without module-suspend-on-idle): the monitor then stays at the old rate and
// hands the sink's sound on at the wrong speed and pitch. So the source rests
// before the sink and runs again before it (the sink's first sound then reaches
// it), both asked at once.
bool suspendDevice(PulseSession& s, bool suspend) {
    Outcome source, sink;
    pa_operation* first =
        pa_context_suspend_source_by_name(s.ctx(), kVirtualSourceName, suspend, &Outcome::take, &source);
    pa_operation* second = pa_context_suspend_sink_by_name(s.ctx(), kVirtualSinkName, suspend, &Outcome::take, &sink);
    const bool sourceOk = s.finish(first, source.done) && source.ok;
    const bool sinkOk = s.finish(second, sink.done) && sink.ok;
    if (!sourceOk || !sinkOk)
        KXLog("Error: [Audio] the virtual device could not be %s: %s", suspend ? "suspended" : "resumed",
              s.lastError().c_str());
    return sinkOk;
}

bool unloadModule(PulseSession& s, uint32_t index) {
    Outcome o;
    return s.finish(pa_context_unload_module(s.ctx(), index, &Outcome::take, &o), o.done) && o.ok;
}

bool loadModule(PulseSession& s, const char* name, const std::string& args) {
    LoadResult r;
    const bool ran = s.finish(pa_context_load_module(
                                  s.ctx(), name, args.c_str(),
                                  [](pa_context*, uint32_t idx, void* u) {
                                      auto* lr = static_cast<LoadResult*>(u);
                                      lr->index = idx;
                                      lr->done = true;
                                  },
                                  &r),
                              r.done);
    if (!ran || r.index == PA_INVALID_INDEX) {
        KXLog("Error: [Audio] could not load %s: %s", name, s.lastError().c_str());
        return false;
    }
    KXLog("[Audio] loaded %s (module %u)", name, r.index);
    return true;
}

std::string describedAs() { return std::string("'device.description=\"") + kVirtualDeviceName + "\"'"; }

}  // namespace

VirtualDeviceState queryVirtualDevice(int timeoutMs) {
    VirtualDeviceState st;
    PulseSession s(timeoutMs);
    Snapshot snap;
    if (!s.connect() || !snapshot(s, &snap)) return st;
    st.serverAnswered = true;
    st.sink = snap.sinkExists;
    st.source = snap.sourceExists;
    st.loopback = hasLoopback(snap);
    return st;
}

// The sink the loopback plays into: the default output, unless that is the
// device itself (left so by a run that ended early); then a built-in output,
// else any other one.
std::string loopbackTarget(const PulseDeviceLists& devices) {
    if (!devices.defaultOutput.empty() && devices.defaultOutput != kVirtualSinkName) return devices.defaultOutput;
    const PulseDevice* other = nullptr;
    for (const PulseDevice& d : devices.outputs) {
        if (d.uid == kVirtualSinkName) continue;
        if (d.builtIn) return d.uid;
        if (!other) other = &d;
    }
    return other ? other->uid : std::string();
}

bool ensureVirtualDevice(int timeoutMs) {
    PulseSession s(timeoutMs);
    Snapshot snap;
    if (!s.connect() || !snapshot(s, &snap)) {
        KXLog("Error: [Audio] no sound server for the virtual device");
        return false;
    }
    if (!snap.sinkExists &&
        !loadModule(s, "module-null-sink",
                    std::string("sink_name=") + kVirtualSinkName + " sink_properties=" + describedAs()))
        return false;
    if (!snap.sourceExists &&
        !loadModule(s, "module-remap-source",
                    "master=" + monitorName() + " source_name=" + kVirtualSourceName +
                        " source_properties=" + describedAs()))
        return false;
    Snapshot after;
    if (!snapshot(s, &after) || !after.sinkExists || !after.sourceExists) return false;
    // A keeper that was killed may have left it suspended: what plays into it would wait.
    if (snap.sinkExists) suspendDevice(s, false);
    return true;
}

bool resumeVirtualDevice(int timeoutMs) {
    PulseSession s(timeoutMs);
    return s.connect() && suspendDevice(s, false);
}

int virtualSinkPlayers(int timeoutMs) {
    PulseSession s(timeoutMs);
    if (!s.connect()) return -1;
    struct Count {
        bool done = false;
        uint32_t sink = PA_INVALID_INDEX;
        int players = 0;
    } c;
    if (!virtualSinkIndex(s, &c.sink) || c.sink == PA_INVALID_INDEX) return -1;
    if (!s.finish(pa_context_get_sink_input_info_list(
                      s.ctx(),
                      [](pa_context*, const pa_sink_input_info* i, int eol, void* u) {
                          auto* cc = static_cast<Count*>(u);
                          if (eol != 0) {
                              cc->done = true;
                              return;
                          }
                          if (i && i->sink == cc->sink && !i->corked) ++cc->players;
                      },
                      &c),
                  c.done))
        return -1;
    return c.players;
}

namespace {

// Who uses the device now.
struct DeviceUse {
    bool sinkExists = false;
    bool suspended = false;           // the sink
    bool sourceExists = false;
    bool sourceSuspended = false;
    int players = 0;                  // streams playing into the sink, not paused
    std::vector<uint32_t> inputs;     // every stream into the sink
    int recorders = 0;                // programs' streams recording its monitor or its source, not paused
    std::vector<uint32_t> loopbacks;  // module indices
    std::string loopbackSink;         // where the first loopback plays
};

bool deviceUse(PulseSession& s, DeviceUse* use) {
    struct Sink {
        bool done = false;
        uint32_t index = PA_INVALID_INDEX, monitor = PA_INVALID_INDEX;
        bool suspended = false;
    } sink;
    if (!s.finish(pa_context_get_sink_info_by_name(
                      s.ctx(), kVirtualSinkName,
                      [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                          auto* k = static_cast<Sink*>(u);
                          if (eol == 0 && i) {
                              k->index = i->index;
                              k->monitor = i->monitor_source;
                              k->suspended = i->state == PA_SINK_SUSPENDED;
                          }
                          if (eol != 0) k->done = true;
                      },
                      &sink),
                  sink.done))
        return false;
    use->sinkExists = sink.index != PA_INVALID_INDEX;
    use->suspended = sink.suspended;
    if (!use->sinkExists) return true;
    struct Source {
        bool done = false;
        uint32_t index = PA_INVALID_INDEX;
        bool suspended = false;
    } source;
    if (!s.finish(pa_context_get_source_info_by_name(
                      s.ctx(), kVirtualSourceName,
                      [](pa_context*, const pa_source_info* i, int eol, void* u) {
                          auto* k = static_cast<Source*>(u);
                          if (eol == 0 && i) {
                              k->index = i->index;
                              k->suspended = i->state == PA_SOURCE_SUSPENDED;
                          }
                          if (eol != 0) k->done = true;
                      },
                      &source),
                  source.done))
        return false;
    use->sourceExists = source.index != PA_INVALID_INDEX;
    use->sourceSuspended = source.suspended;
    struct Streams {
        bool done = false;
        uint32_t sink, monitor, source;
        DeviceUse* use;
    } streams{false, sink.index, sink.monitor, source.index, use};
    if (!s.finish(pa_context_get_sink_input_info_list(
                      s.ctx(),
                      [](pa_context*, const pa_sink_input_info* i, int eol, void* u) {
                          auto* st = static_cast<Streams*>(u);
                          if (eol != 0) {
                              st->done = true;
                              return;
                          }
                          if (!i || i->sink != st->sink) return;
                          st->use->inputs.push_back(i->index);
                          if (!i->corked) ++st->use->players;
                      },
                      &streams),
                  streams.done))
        return false;
    streams.done = false;
    // The device's own modules record its monitor too (the remapped source, the
    // loopback): only programs' streams count.
    if (!s.finish(pa_context_get_source_output_info_list(
                      s.ctx(),
                      [](pa_context*, const pa_source_output_info* i, int eol, void* u) {
                          auto* st = static_cast<Streams*>(u);
                          if (eol != 0) {
                              st->done = true;
                              return;
                          }
                          if (i && (i->source == st->monitor || i->source == st->source) &&
                              i->client != PA_INVALID_INDEX && !i->corked)
                              ++st->use->recorders;
                      },
                      &streams),
                  streams.done))
        return false;
    Snapshot snap;
    if (!snapshot(s, &snap)) return false;
    for (const Module& m : snap.modules) {
        if (!isDeviceLoopback(m)) continue;
        if (use->loopbacks.empty()) {
            const size_t at = m.argument.find("sink=");
            if (at != std::string::npos)
                use->loopbackSink = m.argument.substr(at + 5, m.argument.find(' ', at) - (at + 5));
        }
        use->loopbacks.push_back(m.index);
    }
    return true;
}

// Until its output has taken from it twice, a loopback keeps no more than its
// latency of what arrives and drops the rest, so the device's first sound must not
// reach a new loopback before the real output reads at the loopback's pace. An
// output that nothing asked for a short latency has rendered up to two seconds
// ahead; once the loopback's stream is on it, what it rendered ahead runs out.
// Returns when the output reads at its configured latency, rests (it wakes with
// the loopback's first sound), is gone or `until` has come, or false as soon as
// `stopped` says so. The shared connection is free between the looks.
bool waitForLoopbackPace(const std::string& output, Clock::time_point until, const std::function<bool()>& stopped) {
    for (;;) {
        struct Pace {
            bool done = false;
            bool ready = true;
        } pace;
        {
            PulseSession s(std::max(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count())));
            if (!s.connect() ||
                !s.finish(pa_context_get_sink_info_by_name(
                              s.ctx(), output.c_str(),
                              [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                                  auto* k = static_cast<Pace*>(u);
                                  if (eol == 0 && i)
                                      k->ready = i->state == PA_SINK_SUSPENDED ||
                                                 i->latency <= i->configured_latency + 10 * PA_USEC_PER_MSEC;
                                  if (eol != 0) k->done = true;
                              },
                              &pace),
                          pace.done) ||
                pace.ready)
                return true;
        }
        if (stopped()) return false;
        if (Clock::now() + std::chrono::milliseconds(10) >= until) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string loopbackCommand(const std::string& realOutput) {
    return "source=" + monitorName() + " sink=" + realOutput + " source_dont_move=true latency_msec=60";
}

}  // namespace

VirtualDeviceKeeper::VirtualDeviceKeeper(int idleMs) : m_idleMs(idleMs) { m_thread = std::thread([this] { run(); }); }

VirtualDeviceKeeper::~VirtualDeviceKeeper() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VirtualDeviceKeeper::wake() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_news = true;
    }
    m_wake.notify_all();
}

void VirtualDeviceKeeper::run() {
    PulseConnection& pulse = PulseConnection::instance();
    const int players = pulse.addChangeListener([this] { wake(); }, PulseConnection::Changes::Playback);
    const int recorders = pulse.addChangeListener([this] { wake(); }, PulseConnection::Changes::Recording);
    bool idle = false;  // unused and still working since idleSince
    Clock::time_point idleSince;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        const auto woken = [this] { return m_stop || m_news; };
        if (idle)
            m_wake.wait_until(lock, idleSince + std::chrono::milliseconds(m_idleMs), woken);
        else
            m_wake.wait(lock, woken);
        if (m_stop) break;
        m_news = false;
        lock.unlock();
        DeviceUse use;
        bool answered;
        {
            PulseSession s(2000);
            answered = s.connect() && deviceUse(s, &use);
        }
        if (!answered || !use.sinkExists) {
            idle = false;
        } else if (use.players > 0 || use.recorders > 0) {
            idle = false;
            const bool resting = use.suspended || use.sourceSuspended;
            // A recording alone (or a sink that runs): nothing waits to be heard, so the
            // device runs at once, before a loopback records its monitor (see below).
            const bool held = use.suspended && use.players > 0;
            if (resting && !held) {
                PulseSession s(2000);
                if (s.connect()) suspendDevice(s, false);
            }
            // The loopback first, running on the real output: the sink's first sound goes to it.
            std::string realOutput = use.loopbackSink;
            if (use.loopbacks.empty()) {
                PulseDeviceLists devices;
                listPulseDevices(devices, 2000);
                realOutput = loopbackTarget(devices);
                PulseSession s(2000);
                if (!realOutput.empty() && s.connect()) loadModule(s, "module-loopback", loopbackCommand(realOutput));
            }
            if (held) {
                // While the loopback records the monitor of the resting sink, only the
                // sounds waiting in the sink keep the server from moving the sink to
                // another rate without its monitor: on news the keeper looks whether
                // they still wait, and rests on (the loopback goes, below) when none does.
                const Clock::time_point until = Clock::now() + std::chrono::milliseconds(2500);
                bool waiting = true;
                while (waiting && !realOutput.empty() && !waitForLoopbackPace(realOutput, until, [this] {
                           std::lock_guard<std::mutex> stopping(m_lock);
                           return m_stop || m_news;
                       })) {
                    {
                        std::lock_guard<std::mutex> looking(m_lock);
                        if (m_stop) break;
                        m_news = false;
                    }
                    DeviceUse now;
                    PulseSession s(2000);
                    waiting = s.connect() && deviceUse(s, &now) && now.players > 0;
                }
                if (waiting) {
                    PulseSession s(2000);
                    if (s.connect()) suspendDevice(s, false);
                } else {
                    std::lock_guard<std::mutex> looking(m_lock);
                    m_news = true;
                }
            }
        } else {
            // Nothing uses the device. A loopback on a resting sink goes at once (it
            // records the monitor, see above). A working device rests after `m_idleMs`,
            // its loopback gone first: a stream starting in between plays a moment
            // unheard, then waits in the resting sink.
            const bool resting = use.suspended && (!use.sourceExists || use.sourceSuspended);
            if (resting && use.loopbacks.empty()) {
                idle = false;
            } else if (resting || (idle && Clock::now() - idleSince >= std::chrono::milliseconds(m_idleMs))) {
                idle = false;
                PulseSession s(2000);
                if (s.connect()) {
                    for (uint32_t m : use.loopbacks) unloadModule(s, m);
                    if (!resting) suspendDevice(s, true);
                }
            } else if (!idle) {
                idle = true;
                idleSince = Clock::now();
            }
        }
        lock.lock();
    }
    lock.unlock();
    pulse.removeChangeListener(players);
    pulse.removeChangeListener(recorders);

    // Left usable without the keeper: streams still playing into the device go
    // where the loopback played them, then the loopback goes and the sink runs.
    DeviceUse use;
    {
        PulseSession s(2000);
        if (!s.connect() || !deviceUse(s, &use) || !use.sinkExists) return;
    }
    std::string realOutput = use.loopbackSink;
    if (!use.inputs.empty() && realOutput.empty()) {
        PulseDeviceLists devices;
        listPulseDevices(devices, 2000);
        realOutput = loopbackTarget(devices);
    }
    PulseSession s(3000);
    if (!s.connect()) return;
    if (!use.inputs.empty()) {
        for (uint32_t input : use.inputs) {
            Outcome o;
            if (realOutput.empty() ||
                !s.finish(pa_context_move_sink_input_by_name(s.ctx(), input, realOutput.c_str(), &Outcome::take, &o),
                          o.done) ||
                !o.ok)
                KXLog("Error: [Audio] a stream playing into the virtual device could not be moved to %s",
                      realOutput.c_str());
        }
    }
    for (uint32_t m : use.loopbacks) unloadModule(s, m);
    if (use.suspended || use.sourceSuspended) suspendDevice(s, false);
}

bool removeVirtualDevice(int timeoutMs) {
    PulseSession s(timeoutMs);
    Snapshot snap;
    if (!s.connect() || !snapshot(s, &snap)) return false;
    bool ok = true;
    // Dependents first: the loopback and the remapped source, then the sink.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Module& m : snap.modules) {
            const bool dependent =
                isDeviceLoopback(m) || (m.name == "module-remap-source" && mentions(m, monitorName().c_str()));
            const bool sink = m.name == "module-null-sink" &&
                              mentions(m, (std::string("sink_name=") + kVirtualSinkName).c_str());
            if ((pass == 0 && !dependent) || (pass == 1 && !sink)) continue;
            bool done = false;
            struct Ctx { bool* done; bool ok; } c{&done, false};
            ok = s.finish(pa_context_unload_module(
                              s.ctx(), m.index,
                              [](pa_context*, int success, void* u) {
                                  auto* cc = static_cast<Ctx*>(u);
                                  cc->ok = success != 0;
                                  *cc->done = true;
                              },
                              &c),
                          done) && c.ok && ok;
        }
    }
    // The server answers an unload before the module is gone (it unloads on its
    // next turn): a caller that loads the device again at once must not find
    // the old one, so wait until the server no longer lists it.
    while (ok) {
        Snapshot after;
        if (!snapshot(s, &after)) return false;
        if (!after.sinkExists && !after.sourceExists && !hasLoopback(after)) break;
        if (!s.waitMs(20)) {
            KXLog("Error: [Audio] the virtual device is still there after its removal");
            return false;
        }
    }
    return ok;
}

}  // namespace zvaudio
