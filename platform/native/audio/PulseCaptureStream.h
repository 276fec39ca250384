// One record stream of the user's sound server on the shared connection:
// float32 little-endian, 44100 Hz, 2 channels, handed on in blocks of exactly
// 1024 frames. The server delivers a fragment at a time (one block by default;
// a larger fragment wakes the process less often and brings its blocks together).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_stream;

namespace zvaudio {

class PulseCaptureStream {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 8;
    static constexpr int kFramesPerBlock = 1024;
    static constexpr int kBlockBytes = kBytesPerFrame * kFramesPerBlock;

    // Called on the sound server's thread for each block: interleaved samples,
    // kBlockBytes bytes, and the block's sample time (frames since the stream
    // started). The handler must not use the connection (PulseConnection::Lock).
    using BlockHandler = std::function<void(const void* data, uint32_t bytes, uint64_t sampleTime)>;
    // Called on the sound server's thread, once, when the open stream breaks
    // (e.g. the server went away); like the block handler it must not use the
    // connection, only hand the news on.
    using BreakHandler = std::function<void()>;

    PulseCaptureStream() = default;
    ~PulseCaptureStream();
    PulseCaptureStream(const PulseCaptureStream&) = delete;
    PulseCaptureStream& operator=(const PulseCaptureStream&) = delete;

    // Connects to the source of that server name (empty: the default source)
    // and returns once it records; false when it does not within timeoutMs.
    bool open(const std::string& sourceUid, BlockHandler handler, int timeoutMs = 3000,
              int fragmentFrames = kFramesPerBlock, BreakHandler onBreak = nullptr);
    // Disconnects; no handler call runs or follows once it returns.
    void close();
    bool isOpen() const { return m_stream != nullptr; }
    // Pauses (true) or resumes the server's delivery; true once the server
    // has done it. Nothing is recorded while paused, and the sample times go
    // on from where they stopped: for meters, not for recordings.
    bool setCorked(bool corked, int timeoutMs = 1000);
    // The stream broke after it was opened (e.g. the server went away).
    bool failed() const { return m_failed.load(); }

private:
    static void onRead(pa_stream* s, size_t bytes, void* user);
    static void onState(pa_stream* s, void* user);
    void take(const uint8_t* data, size_t bytes);

    pa_stream* m_stream = nullptr;
    BlockHandler m_handler;
    BreakHandler m_onBreak;  // set once the stream records
    std::vector<uint8_t> m_block;
    size_t m_fill = 0;
    uint64_t m_frames = 0;
    std::atomic<bool> m_failed{false};
};

}  // namespace zvaudio
