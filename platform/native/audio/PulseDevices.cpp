/*
 * Reads and changes the sound server's sinks and sources through blocking calls on the shared
 * connection. The functions that talk to the server take the lock, get the context, start a
 * request whose callback fills a local struct, and let run() wait for its end. Since run() only
 * tells that the request ended, the structs also carry whether the server found the device or
 * accepted the change. Waiting for a device and watching for changes build on the connection's
 * change counter and listeners instead of polling.
 */
#include "PulseDevices.h"

#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>

namespace zvaudio {

namespace {

// One matching property is enough; a missing list or property counts as no match.
bool isBuiltIn(pa_proplist* p) {
    if (!p) return false;
    const char* form = pa_proplist_gets(p, PA_PROP_DEVICE_FORM_FACTOR);
    const char* bus = pa_proplist_gets(p, PA_PROP_DEVICE_BUS);
    return (form && std::strcmp(form, "internal") == 0) || (bus && std::strcmp(bus, "pci") == 0);
}

// Serves sinks and sources alike, as the fields used have the same names in both structs. The
// strings are copied because libpulse's data is valid only during the callback.
template <typename Info>
PulseDevice deviceOf(const Info* i) {
    PulseDevice d;
    d.index = i->index;
    d.uid = i->name ? i->name : "";
    // Without a description the server's name is shown, so the name is empty only if both are
    // missing.
    d.name = i->description ? i->description : d.uid;
    d.builtIn = isBuiltIn(i->proplist);
    d.hasActivePort = i->active_port != nullptr;
    return d;
}

struct Lists {
    PulseDeviceLists* out = nullptr;
    bool failed = false;
};

// The state of one device, read before a change.
struct DeviceState {
    bool found = false;
    pa_cvolume volume{};
    int mute = 0;
};

template <typename Info>
void takeState(const Info* i, int eol, DeviceState* s) {
    // libpulse calls back with eol 0 for an entry, a positive value at the end of the list and a
    // negative one on an error; only the first carries data.
    if (eol != 0 || !i) return;
    s->found = true;
    s->volume = i->volume;
    s->mute = i->mute ? 1 : 0;
}

bool readState(PulseConnection::Lock& lock, pa_context* ctx, bool input, const std::string& uid, DeviceState* s,
               int timeoutMs) {
    pa_operation* op =
        input ? pa_context_get_source_info_by_name(
                    ctx, uid.c_str(),
                    [](pa_context*, const pa_source_info* i, int eol, void* u) {
                        takeState(i, eol, static_cast<DeviceState*>(u));
                    },
                    s)
              : pa_context_get_sink_info_by_name(
                    ctx, uid.c_str(),
                    [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                        takeState(i, eol, static_cast<DeviceState*>(u));
                    },
                    s);
    // A request for an unknown name still runs to its end, just without an entry, so found has to
    // be checked as well.
    return lock.run(op, timeoutMs) && s->found;
}

struct Success {
    bool ok = false;
};

void onSuccess(pa_context*, int success, void* u) { static_cast<Success*>(u)->ok = success != 0; }

}  // namespace

bool pulseServerAnswers(int timeoutMs) {
    PulseConnection::Lock lock;
    return lock.context(timeoutMs) != nullptr;
}

bool listPulseDevices(PulseDeviceLists& out, int timeoutMs) {
    // Emptied first, so a caller's old entries do not survive a failed connection.
    out = PulseDeviceLists();
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    if (!ctx) return false;
    Lists l;
    l.out = &out;
    // The three requests run one after another, and a failed one keeps the rest from being sent.
    // timeoutMs applies to each wait by itself, not to their sum.
    bool ok = lock.run(pa_context_get_sink_info_list(
                           ctx,
                           [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                               auto* ls = static_cast<Lists*>(u);
                               if (eol < 0) ls->failed = true;
                               if (eol == 0 && i) ls->out->outputs.push_back(deviceOf(i));
                           },
                           &l),
                       timeoutMs);
    ok = ok && lock.run(pa_context_get_source_info_list(
                            ctx,
                            [](pa_context*, const pa_source_info* i, int eol, void* u) {
                                auto* ls = static_cast<Lists*>(u);
                                if (eol < 0) ls->failed = true;
                                // The monitor of a sink is not an input device.
                                if (eol == 0 && i && i->monitor_of_sink == PA_INVALID_INDEX)
                                    ls->out->inputs.push_back(deviceOf(i));
                            },
                            &l),
                        timeoutMs);
    ok = ok && lock.run(pa_context_get_server_info(
                            ctx,
                            [](pa_context*, const pa_server_info* i, void* u) {
                                auto* o = static_cast<Lists*>(u)->out;
                                if (!i) return;
                                o->defaultOutput = i->default_sink_name ? i->default_sink_name : "";
                                o->defaultInput = i->default_source_name ? i->default_source_name : "";
                            },
                            &l),
                        timeoutMs);
    // A partly filled result is thrown away, so callers see either all three answers or empty
    // lists.
    if (!ok || l.failed) {
        out = PulseDeviceLists();
        return false;
    }
    return true;
}

bool setPulseDefaultDevice(bool input, const std::string& uid, int timeoutMs) {
    if (uid.empty()) return false;
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    if (!ctx) return false;
    Success s;
    pa_operation* op = input ? pa_context_set_default_source(ctx, uid.c_str(), onSuccess, &s)
                             : pa_context_set_default_sink(ctx, uid.c_str(), onSuccess, &s);
    return lock.run(op, timeoutMs) && s.ok;
}

int pulseDeviceVolume(bool input, const std::string& uid, int timeoutMs) {
    if (uid.empty()) return -1;
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    DeviceState st;
    // The validity check also rejects a volume without channels, which has no average.
    if (!ctx || !readState(lock, ctx, input, uid, &st, timeoutMs) || !pa_cvolume_valid(&st.volume)) return -1;
    const pa_volume_t avg = pa_cvolume_avg(&st.volume);
    // Adding half the divisor rounds to the nearest percent. With a normal volume of 65536, an
    // average of 43000 gives 4332768 / 65536, so 66.
    const int percent = int((uint64_t(avg) * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
    // Devices amplified above the normal volume are reported as 100.
    return percent < 0 ? 0 : (percent > 100 ? 100 : percent);
}

bool setPulseDeviceVolume(bool input, const std::string& uid, int percent, int timeoutMs) {
    if (uid.empty() || percent < 0 || percent > 100) return false;
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    DeviceState st;
    // The state is read for its channel count, which the new volume has to match; an unknown
    // device ends here.
    if (!ctx || !readState(lock, ctx, input, uid, &st, timeoutMs)) return false;
    pa_cvolume v;
    // Rounded to the nearest step: 30 percent gives (1966080 + 50) / 100 = 19661, which
    // pulseDeviceVolume() reads back as 30.
    pa_cvolume_set(&v, st.volume.channels ? st.volume.channels : 2,
                   pa_volume_t((uint64_t(PA_VOLUME_NORM) * unsigned(percent) + 50) / 100));
    Success s;
    pa_operation* op = input ? pa_context_set_source_volume_by_name(ctx, uid.c_str(), &v, onSuccess, &s)
                             : pa_context_set_sink_volume_by_name(ctx, uid.c_str(), &v, onSuccess, &s);
    return lock.run(op, timeoutMs) && s.ok;
}

int pulseDeviceMute(bool input, const std::string& uid, int timeoutMs) {
    if (uid.empty()) return -1;
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    DeviceState st;
    if (!ctx || !readState(lock, ctx, input, uid, &st, timeoutMs)) return -1;
    return st.mute;
}

bool setPulseDeviceMute(bool input, const std::string& uid, bool mute, int timeoutMs) {
    if (uid.empty()) return false;
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    if (!ctx) return false;
    Success s;
    pa_operation* op = input ? pa_context_set_source_mute_by_name(ctx, uid.c_str(), mute, onSuccess, &s)
                             : pa_context_set_sink_mute_by_name(ctx, uid.c_str(), mute, onSuccess, &s);
    return lock.run(op, timeoutMs) && s.ok;
}

// Each round notes the change count, lists the devices, and sleeps until the count moves or the
// time is up.
bool waitForPulseDevice(const std::string& description, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t seen = 0;
        {
            // Held in a scope of its own: listPulseDevices() takes the lock itself, and it must
            // not be nested.
            PulseConnection::Lock lock;
            if (!lock.context(timeoutMs)) return false;
            // Noted before listing. A device that appears during or just after the listing has
            // then already moved the count, and the wait below returns at once instead of missing
            // it.
            seen = PulseConnection::instance().changeCount();
        }
        PulseDeviceLists lists;
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !listPulseDevices(lists, left)) return false;
        for (const auto* list : {&lists.outputs, &lists.inputs})
            for (const PulseDevice& d : *list)
                if (d.name == description) return true;
        // Nothing new to look at until the server reports a change.
        PulseConnection::Lock lock;
        const int rest = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        // With no time left this still gives true if the count has moved, but the next round then
        // ends at its own time check.
        if (!lock.waitFor([seen] { return PulseConnection::instance().changeCount() != seen; }, rest)) return false;
    }
}

PulseDeviceWatch::PulseDeviceWatch(std::function<void()> onChange, int timeoutMs) {
    // Registered before connecting, so a connection that becomes ready here already calls
    // onChange, possibly before the constructor returns. If no server answers, the listener stays
    // registered and hears of a later connection made by any user of the shared context.
    m_id = PulseConnection::instance().addChangeListener(std::move(onChange));
    PulseConnection::Lock lock;
    m_connected = lock.context(timeoutMs) != nullptr;
}

// Removal takes the connection's lock, so a watch must not be destroyed from within its own
// onChange.
PulseDeviceWatch::~PulseDeviceWatch() { PulseConnection::instance().removeChangeListener(m_id); }

}  // namespace zvaudio
