/*
 * Records one source over the shared connection and recuts the fragments it receives into blocks
 * of one fixed size. open() sets up the buffer and callbacks under the connection's lock and waits
 * for the stream to become ready. After that the loop's thread drives the work: onRead() hands
 * each fragment to take(), which fills the block and calls the handler. Block, fill level and
 * frame count are only touched with that lock held, so they have none of their own.
 */
#include "PulseCaptureStream.h"

#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace zvaudio {

PulseCaptureStream::~PulseCaptureStream() { close(); }

void PulseCaptureStream::onState(pa_stream* s, void* user) {
    auto* self = static_cast<PulseCaptureStream*>(user);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
        self->m_failed = true;
        if (self->m_onBreak) {
            // Moved out before the call, so a second state change finds it empty. It is also empty
            // while open() still waits, so a failed open shows only in the return value.
            BreakHandler onBreak = std::move(self->m_onBreak);
            self->m_onBreak = nullptr;
            onBreak();
        }
    }
    // Wakes open(), which waits for the state to leave CREATING.
    PulseConnection::instance().signal();
}

void PulseCaptureStream::onRead(pa_stream* s, size_t, void* user) {
    auto* self = static_cast<PulseCaptureStream*>(user);
    const void* data = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0) {
        // Zero bytes means nothing is queued, and then there is nothing to drop. Null data with a
        // size above zero is a hole.
        if (pa_stream_peek(s, &data, &n) < 0 || n == 0) return;
        // A hole (data lost by the server) is kept as silence, so the sample
        // times stay those of the stream.
        self->take(static_cast<const uint8_t*>(data), n);
        pa_stream_drop(s);
    }
}

// Fragments need not match blocks: with 5000 bytes filled, a fragment of 6000 gives 3192 to
// complete the 8192 and leaves 2808 in the next block.
void PulseCaptureStream::take(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        const size_t n = std::min(bytes, size_t(kBlockBytes) - m_fill);
        if (data) {
            std::memcpy(m_block.data() + m_fill, data, n);
            data += n;
        } else {
            std::memset(m_block.data() + m_fill, 0, n);
        }
        m_fill += n;
        bytes -= n;
        if (m_fill == size_t(kBlockBytes)) {
            // The count is passed before it grows, so blocks are stamped 0, 1024, 2048 and so on.
            if (m_handler) m_handler(m_block.data(), kBlockBytes, m_frames);
            m_frames += kFramesPerBlock;
            m_fill = 0;
        }
    }
}

bool PulseCaptureStream::open(const std::string& sourceUid, BlockHandler handler, int timeoutMs,
                              int fragmentFrames, BreakHandler onBreak) {
    close();
    PulseConnection::Lock lock;
    pa_context* ctx = lock.context(timeoutMs);
    if (!ctx) return false;
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kSampleRate;
    spec.channels = kChannels;
    pa_stream* s = pa_stream_new(ctx, "Zenvora capture", &spec, nullptr);
    if (!s) return false;
    m_handler = std::move(handler);
    m_block.assign(kBlockBytes, 0);
    m_fill = 0;
    m_frames = 0;
    m_failed = false;
    pa_stream_set_state_callback(s, onState, this);
    pa_stream_set_read_callback(s, onRead, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(std::max(fragmentFrames, 1) * kBytesPerFrame);
    m_stream = s;
    if (pa_stream_connect_record(s, sourceUid.empty() ? nullptr : sourceUid.c_str(), &attr,
                                 pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY)) < 0 ||
        !lock.waitFor([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; }, timeoutMs) ||
        pa_stream_get_state(s) != PA_STREAM_READY) {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_read_callback(s, nullptr, nullptr);
        if (pa_stream_get_state(s) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(s);
        pa_stream_unref(s);
        m_stream = nullptr;
        m_handler = nullptr;
        return false;
    }
    m_failed = false;
    m_onBreak = std::move(onBreak);
    return true;
}

bool PulseCaptureStream::setCorked(bool corked, int timeoutMs) {
    if (!m_stream) return false;
    PulseConnection::Lock lock;
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) return false;
    if (!lock.run(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr), timeoutMs)) return false;
    // What the server already queued is left out too.
    if (corked)
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
    return true;
}

void PulseCaptureStream::close() {
    if (!m_stream) return;
    {
        PulseConnection::Lock lock;
        // Detached first, so the state change caused by the disconnect is not taken for a break.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
        m_onBreak = nullptr;
    }
    // With the callbacks gone nothing on the loop's thread reaches the handler, so this needs no
    // lock.
    m_handler = nullptr;
}

}  // namespace zvaudio
