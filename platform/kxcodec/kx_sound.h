// Sound output to the user's PulseAudio server (float samples), over the process's
// shared connection.
#pragma once

#include <cstddef>
#include <cstdint>

struct pa_stream;

namespace kx {

class SoundOut {
public:
    ~SoundOut() { close(); }
    // False when no sound server answers (the caller then runs on the monotonic clock).
    // The stream starts corked: nothing plays, and the server and its output may rest,
    // until cork(false).
    bool open(int rate, int channels, const char* name);
    // Pauses (true) or resumes the stream; what the server holds stays and plays on at
    // the resume. True once the server has done it.
    bool cork(bool corked);
    // Hands sound to the server as it makes room, for at most `waitUs`; what still finds
    // no room then is dropped, so that a server that stops taking sound (a null sink that
    // rendered far ahead, a stream that failed) cannot hold up the caller. A failed stream
    // waits the time out too, so callers keep their pace. Returns the frames written;
    // `taken` is set when the server made room while the call waited for it (it plays).
    size_t write(const float* samples, size_t frames, int64_t waitUs, bool* taken = nullptr);
    int64_t latencyUs();
    void flush();
    void close();
    bool isOpen() const { return s_ != nullptr; }

private:
    pa_stream* s_ = nullptr;
    int channels_ = 0;
};

// True when a sound server answers (checked without starting one).
bool soundServerAvailable();

}  // namespace kx
