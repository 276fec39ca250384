#include "PulseSourceList.h"

#include <pulse/pulseaudio.h>

#include <chrono>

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
    if (eol > 0) {
        e->done = true;
        return;
    }
    AudioSourceInfo s;
    s.name = info->name ? info->name : "";
    s.description = info->description ? info->description : s.name;
    s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    e->out->push_back(std::move(s));
}

}  // namespace

bool listPulseSources(std::vector<AudioSourceInfo>& out, int timeoutMs) {
    out.clear();
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "zenvora-devices");
    if (!ctx) {
        pa_mainloop_free(loop);
        return false;
    }
    bool ok = false;
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        Enumeration e;
        e.out = &out;
        pa_operation* op = nullptr;
        while (std::chrono::steady_clock::now() < deadline) {
            // Wait at most 20 ms per round so the deadline always holds.
            if (pa_mainloop_prepare(loop, 20 * 1000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
            const pa_context_state_t st = pa_context_get_state(ctx);
            if (st == PA_CONTEXT_FAILED || st == PA_CONTEXT_TERMINATED) break;
            if (st == PA_CONTEXT_READY && !op) {
                op = pa_context_get_source_info_list(ctx, onSource, &e);
                if (!op) break;
            }
            if (e.done) {
                ok = !e.failed;
                break;
            }
        }
        if (op) {
            pa_operation_cancel(op);
            pa_operation_unref(op);
        }
        pa_context_disconnect(ctx);
    }
    pa_context_unref(ctx);
    pa_mainloop_free(loop);
    if (!ok) out.clear();
    return ok;
}

}  // namespace zvaudio
