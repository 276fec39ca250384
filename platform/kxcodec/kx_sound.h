// Sound output to the user's PulseAudio server (float samples, blocking writes).
#pragma once

#include <cstddef>
#include <cstdint>

struct pa_simple;

namespace kx {

class SoundOut {
public:
    ~SoundOut() { close(); }
    // False when no sound server answers (the caller then runs on the monotonic clock).
    bool open(int rate, int channels, const char* name);
    bool write(const float* samples, size_t frames);
    int64_t latencyUs();
    void flush();
    void close();
    bool isOpen() const { return s_ != nullptr; }

private:
    pa_simple* s_ = nullptr;
    int channels_ = 0;
};

// True when a sound server answers (checked without starting one).
bool soundServerAvailable();

}  // namespace kx
