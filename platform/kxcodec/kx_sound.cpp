#include "kx_sound.h"
#include "kx_internal.h"
#include "PulseConnection.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

namespace kx {

// Whether a sound server answers, through the process's shared connection.
bool soundServerAvailable() {
    if (soundOutputDisabled()) return false;
    zvaudio::PulseConnection::Lock lock;
    return lock.context(1000) != nullptr;
}

bool SoundOut::open(int rate, int channels, const char* name) {
    close();
    if (rate <= 0 || channels <= 0 || channels > PA_CHANNELS_MAX || !soundServerAvailable()) return false;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = uint32_t(rate);
    spec.channels = uint8_t(channels);
    pa_buffer_attr attr;
    const uint32_t bytesPerMs = uint32_t(rate) * uint32_t(channels) * 4 / 1000;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bytesPerMs * 100;  // about 100 ms in the server
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int err = 0;
    s_ = pa_simple_new(nullptr, "Zenvora Screen Recorder", PA_STREAM_PLAYBACK, nullptr, name ? name : "playback", &spec,
                       nullptr, &attr, &err);
    if (!s_) {
        logError("sound output: %s", pa_strerror(err));
        return false;
    }
    channels_ = channels;
    return true;
}

bool SoundOut::write(const float* samples, size_t frames) {
    if (!s_) return false;
    int err = 0;
    return pa_simple_write(s_, samples, frames * size_t(channels_) * sizeof(float), &err) >= 0;
}

int64_t SoundOut::latencyUs() {
    if (!s_) return 0;
    int err = 0;
    const pa_usec_t l = pa_simple_get_latency(s_, &err);
    return l == pa_usec_t(-1) ? 0 : int64_t(l);
}

void SoundOut::flush() {
    if (!s_) return;
    int err = 0;
    pa_simple_flush(s_, &err);
}

void SoundOut::close() {
    if (!s_) return;
    pa_simple_free(s_);
    s_ = nullptr;
}

}  // namespace kx
