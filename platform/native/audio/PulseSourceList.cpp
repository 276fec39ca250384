/*
 * Turns PulseAudio's asynchronous source query into one blocking call: listPulseSources passes a
 * stack-held Enumeration to onSource, which appends to the caller's vector once per source.
 */
#include "PulseSourceList.h"

#include "PulseConnection.h"

#include <pulse/pulseaudio.h>


namespace zvaudio {

const char* const kVirtualDeviceName = "DOZozed Aruvud";

namespace {

struct Enumeration {
    std::vector<AudioSourceInfo>* out = nullptr;
    bool done = false;
    bool failed = false;
};

void onSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* e = static_cast<Enumeration*>(user);
    if (eol < 0) {
        e->failed = true;
        e->done = true;
        return;
    }
    // The end-of-list call carries no source, so it must return before info is read.
    if (eol > 0) {
        e->done = true;
        return;
    }
    AudioSourceInfo s;
    s.name = info->name ? info->name : "";
    s.description = info->description ? info->description : s.name;
    // A source that monitors no sink has PA_INVALID_INDEX here.
    s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    e->out->push_back(std::move(s));
}

}  // namespace

bool listPulseSources(std::vector<AudioSourceInfo>& out, int timeoutMs) {
    out.clear();
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    Enumeration e;
    e.out = &out;
    const bool ok = ctx && lock.run(pa_context_get_source_info_list(ctx, onSource, &e), timeoutMs) && e.done &&
                    !e.failed;
    // Sources appended before an error or timeout are dropped, so failure never yields a partial
    // list.
    if (!ok) out.clear();
    return ok;
}

}  // namespace zvaudio
