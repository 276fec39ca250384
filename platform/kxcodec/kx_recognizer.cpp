// The recognizer family. No recognition service exists here: a file answers with its own
// embedded tags, a live track completes at its end mark with no tags.
#include "kx_objects.h"

#include <thread>

namespace kx {

// Holds one source at a time, probe for a file or track for live sound, since both open calls
// close the old one first. The worker never takes m, so callers can join it while holding that
// lock.
struct Recognizer : Object {
    Recognizer() : Object(FamRecognizer) {}
    ~Recognizer() { close(); }
    std::mutex m;
    KXCodecInfoHandle probe = nullptr;
    Track* track = nullptr;
    std::thread worker;
    std::atomic<bool> stop{false}, completed{false};

    void join() {
        // Set before the wake-up, so a worker roused from its wait finds the flag when it tests
        // the loop condition.
        stop = true;
        if (track) track->cv.notify_all();
        if (worker.joinable()) worker.join();
    }
    void close() {
        // The worker reads track without a lock, so it must have ended before the reference is
        // given up.
        join();
        if (probe) kxreal::InfoRelease(probe);
        probe = nullptr;
        if (track) trackUnref(track);
        track = nullptr;
        completed = false;
    }
};

}  // namespace kx

using namespace kx;

namespace {
Recognizer* recog(void* h) { return as<Recognizer>(h, FamRecognizer); }
}  // namespace

KXCodecRecognizerHandle kxreal::RecognizerCreate(int) { return new Recognizer; }

int kxreal::RecognizerOpenTrack(KXCodecRecognizerHandle h, int, KXCodecTrackHandle t, int) {
    auto* r = recog(h);
    auto* tr = as<Track>(t, FamTrack);
    if (!r || !tr) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    r->close();
    r->track = trackRef(tr);
    return 1;
}

int kxreal::RecognizerOpenFile(KXCodecRecognizerHandle h, const char* path) {
    auto* r = recog(h);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    // The old source goes first, so a failed open leaves nothing to start.
    r->close();
    KXCodecInfoHandle p = kxreal::InfoCreate(2);
    if (!p || kxreal::InfoOpen(p, path) != 1) {
        kxreal::InfoRelease(p);
        return 0;
    }
    r->probe = p;
    return 1;
}

int kxreal::RecognizerStart(KXCodecRecognizerHandle h) {
    auto* r = recog(h);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    // A file needs no worker: starting only unlocks the tags already read.
    if (r->probe) {
        r->completed = true;
        return 1;
    }
    // A worker that ended by itself stays joinable, so a second start is refused until a stop or
    // close joins it.
    if (!r->track || r->worker.joinable()) return 0;
    r->stop = false;
    r->worker = std::thread([r] {
        // Drains the track until its end mark.
        while (!r->stop) {
            Track::Item it;
            if (r->track->pop(it, 50)) {
                freeItem(it);
                continue;
            }
            // Asked only once pop yields nothing, so items still queued are freed before
            // completion is reported.
            if (r->track->atEnd()) {
                r->completed = true;
                break;
            }
        }
    });
    return 1;
}

int kxreal::RecognizerStop(KXCodecRecognizerHandle h) {
    auto* r = recog(h);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    // Keeps the source and the completed flag; a track can be started again.
    r->join();
    return 1;
}

int kxreal::RecognizerIsCompleted(KXCodecRecognizerHandle h) {
    auto* r = recog(h);
    // Read without m, so polling does not wait behind a stop that is joining the worker.
    return r && r->completed ? 1 : 0;
}

const char* kxreal::RecognizerGetMetaData(KXCodecRecognizerHandle h, const char* key) {
    auto* r = recog(h);
    if (!r || !key || !r->completed) return nullptr;
    std::lock_guard<std::mutex> lock(r->m);
    return r->probe ? kxreal::InfoGetMetaData(r->probe, key) : nullptr;
}

int kxreal::RecognizerClose(KXCodecRecognizerHandle h) {
    auto* r = recog(h);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    r->close();
    return 1;
}

void kxreal::RecognizerRelease(KXCodecRecognizerHandle h) {
    auto* r = recog(h);
    if (!r) return;
    {
        // The inner scope unlocks m before delete destroys it.
        std::lock_guard<std::mutex> lock(r->m);
        r->close();
    }
    delete r;
}
