/*
 * Plays interleaved float samples through one PulseAudio stream on the connection the whole
 * process shares. A successful open leaves a corked stream, write feeds it as room appears, and
 * cork, flush and latencyUs act on it until close releases it; without a stream they return at
 * once. Calls on the stream are made under the connection's Lock. PulseAudio's callbacks do no
 * work themselves: they signal the connection, and the waiting thread looks at the stream's state
 * or room again.
 */
#include "kx_sound.h"
#include "kx_internal.h"
#include "PulseConnection.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kx {

namespace {

// Limits the wait for a new stream to become ready, and for the server to carry out a cork or
// flush.
constexpr int kSoundOpenMs = 2000;

// Stream events only wake the threads waiting on the connection.
void onSoundStreamEvent(pa_stream*, void*) { zvaudio::PulseConnection::instance().signal(); }
// The size offered is ignored, as write asks the stream for its room after waking.
void onSoundStreamRequest(pa_stream*, size_t, void*) { zvaudio::PulseConnection::instance().signal(); }

// True while the stream is being created or is ready; false once it has failed or ended.
bool soundStreamGood(pa_stream* s) { return PA_STREAM_IS_GOOD(pa_stream_get_state(s)); }

// Call with the connection's Lock held. The callbacks are removed first so that none fires for a
// stream being taken down.
void releaseSoundStream(pa_stream* s) {
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    if (pa_stream_get_state(s) != PA_STREAM_UNCONNECTED && soundStreamGood(s)) pa_stream_disconnect(s);
    pa_stream_unref(s);
}

}  // namespace

// Whether a sound server answers, through the process's shared connection.
bool soundServerAvailable() {
    if (soundOutputDisabled()) return false;
    zvaudio::PulseConnection::Lock lock;
    return lock.context(1000) != nullptr;
}

bool SoundOut::open(int rate, int channels, const char* name) {
    // An earlier stream is replaced, and a failed open leaves none. close takes and releases its
    // own Lock before the one below is taken.
    close();
    if (rate <= 0 || channels <= 0 || channels > int(PA_CHANNELS_MAX) || soundOutputDisabled()) return false;
    zvaudio::PulseConnection::Lock lock;
    pa_context* ctx = lock.context(1000);
    if (!ctx) return false;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = uint32_t(rate);
    spec.channels = uint8_t(channels);
    pa_stream* s = pa_stream_new(ctx, name ? name : "playback", &spec, nullptr);
    if (!s) {
        logError("sound output: %s", lock.lastError().c_str());
        return false;
    }
    pa_stream_set_state_callback(s, onSoundStreamEvent, nullptr);
    pa_stream_set_write_callback(s, onSoundStreamRequest, nullptr);
    pa_buffer_attr attr;
    // 48000 Hz stereo gives 384 bytes per ms, hence a target of 38400 bytes. The value -1 in the
    // other fields leaves the choice to the server.
    const uint32_t bytesPerMs = uint32_t(rate) * uint32_t(channels) * 4 / 1000;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bytesPerMs * 100;  // about 100 ms in the server
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    // The two timing flags keep a running estimate on this side, which latencyUs reads without
    // asking the server.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_START_CORKED);
    // A stream that fails also leaves the creating state and ends the wait, so readiness is tested
    // separately.
    if (pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
        !lock.waitFor([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; }, kSoundOpenMs) ||
        pa_stream_get_state(s) != PA_STREAM_READY) {
        logError("sound output: %s", lock.lastError().c_str());
        releaseSoundStream(s);
        return false;
    }
    s_ = s;
    channels_ = channels;
    return true;
}

size_t SoundOut::write(const float* samples, size_t frames, int64_t waitUs, bool* taken) {
    if (!s_ || !samples || frames == 0) return 0;
    const size_t frameBytes = size_t(channels_) * sizeof(float);
    const auto* data = reinterpret_cast<const uint8_t*>(samples);
    size_t left = frames * frameBytes;
    // One deadline covers the whole call, however many waits it takes; a negative waitUs counts as
    // zero.
    const int64_t until = nowUs() + std::max<int64_t>(0, waitUs);
    bool good = true;
    bool waited = false;
    {
        zvaudio::PulseConnection::Lock lock;
        pa_stream* s = s_;
        const auto roomy = [s, frameBytes] {
            const size_t room = pa_stream_writable_size(s);
            // A failed stream also ends the wait, so the loop notices it at once.
            return !soundStreamGood(s) || (room != size_t(-1) && room >= frameBytes);
        };
        while (left > 0 && (good = soundStreamGood(s))) {
            const size_t room = pa_stream_writable_size(s);
            if (room == size_t(-1)) {
                good = false;
                break;
            }
            if (room < frameBytes) {
                const int64_t rest = until - nowUs();
                if (rest <= 0) break;
                // Rounded up, so that a rest of 300 us waits 1 ms; rounding down would give 0 and
                // spin until the deadline.
                lock.waitFor(roomy, int((rest + 999) / 1000));
                waited = true;
                continue;
            }
            // Room found without waiting says nothing about playback, since it may just be the
            // buffer's first filling.
            if (waited && taken) *taken = true;
            // Only whole frames are written: with 8-byte frames, room for 1003 bytes takes 1000.
            // `left` thus stays a multiple of the frame size and the returned count is exact.
            const size_t n = std::min(left, room / frameBytes * frameBytes);
            if (pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                good = false;
                break;
            }
            data += n;
            left -= n;
        }
    }
    // The sleep comes after the Lock's block, so other users of the connection are not held up.
    if (!good) {
        const int64_t rest = until - nowUs();
        if (rest > 0) std::this_thread::sleep_for(std::chrono::microseconds(rest));
    }
    return frames - left / frameBytes;
}

int64_t SoundOut::latencyUs() {
    if (!s_) return 0;
    zvaudio::PulseConnection::Lock lock;
    pa_usec_t usec = 0;
    int negative = 0;
    // Zero also stands for a latency not known yet, a negative one or a failed stream.
    if (!soundStreamGood(s_) || pa_stream_get_latency(s_, &usec, &negative) < 0 || negative) return 0;
    return int64_t(usec);
}

bool SoundOut::cork(bool corked) {
    if (!s_) return false;
    zvaudio::PulseConnection::Lock lock;
    return soundStreamGood(s_) && lock.run(pa_stream_cork(s_, corked ? 1 : 0, nullptr, nullptr), kSoundOpenMs);
}

void SoundOut::flush() {
    if (!s_) return;
    zvaudio::PulseConnection::Lock lock;
    if (soundStreamGood(s_)) lock.run(pa_stream_flush(s_, nullptr, nullptr), kSoundOpenMs);
}

// Sound the server has not played yet is discarded, not played out. Repeated calls do nothing.
void SoundOut::close() {
    if (!s_) return;
    zvaudio::PulseConnection::Lock lock;
    releaseSoundStream(s_);
    s_ = nullptr;
}

}  // namespace kx
