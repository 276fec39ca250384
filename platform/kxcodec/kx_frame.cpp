// Frames (caller memory or engine-owned pictures and samples), packets and live tracks.
#include "kx_objects.h"
#include "kx_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace kx {

namespace {

// Turns caller-supplied pictures, sound and compressed packets into libav frames and packets, and
// queues them on tracks for a consumer. A frame either points at caller memory or holds a libav
// frame in av; frameToAV brings both to one form, which the push, reference, silence and level
// code work on. Pushing puts an item on the track's queue under its mutex and wakes waiters; pop
// and newestFrame take items out and hand their ownership to the caller. A push without data marks
// the end, and a later push with data or a seek clears that mark. Tracks are reference counted,
// and the last release frees what is still queued.
int planeCount(AVPixelFormat f) { return av_pix_fmt_count_planes(f); }

// Sample value as a fraction of full scale.
double fraction(uint8_t v) { return (int(v) - 128) / 128.0; }
// The divisor is the size of the negative range, so -32768 gives exactly -1.0 and 32767 just under
// 1.0.
double fraction(int16_t v) { return v / 32768.0; }
double fraction(int32_t v) { return v / 2147483648.0; }
// Floating-point samples are fractions already and may lie beyond 1.0, which is why
// buildLevelBlock clamps its peaks.
double fraction(float v) { return v; }
double fraction(double v) { return v; }

// f(samples) with `base` read as the samples of `fmt`; 0 for a format of no samples.
template <class F>
double bySampleType(AVSampleFormat fmt, const uint8_t* base, F&& f) {
    // Packed and planar variants share a case because they differ in layout, not in sample type;
    // the caller has already chosen the plane and index.
    switch (fmt) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_U8P: return f(base);
    case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P: return f(reinterpret_cast<const int16_t*>(base));
    case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P: return f(reinterpret_cast<const int32_t*>(base));
    case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP: return f(reinterpret_cast<const float*>(base));
    case AV_SAMPLE_FMT_DBL: case AV_SAMPLE_FMT_DBLP: return f(reinterpret_cast<const double*>(base));
    default: return 0;
    }
}

// The generic lambda gets a typed pointer, so overload resolution picks the matching fraction().
double sampleAt(const uint8_t* base, AVSampleFormat fmt, size_t index) {
    return bySampleType(fmt, base, [&](const auto* samples) { return fraction(samples[index]); });
}

// Planar audio has one plane per channel, indexed by frame. Packed audio interleaves the channels
// in plane 0: in stereo, channel 1 of frame 10 is sample 10 * 2 + 1 = 21. extended_data is used
// because data has room for just eight planes.
double sampleOf(const AVFrame* a, int channel, int frameIndex) {
    const auto fmt = AVSampleFormat(a->format);
    const int ch = a->ch_layout.nb_channels;
    if (av_sample_fmt_is_planar(fmt)) return sampleAt(a->extended_data[channel], fmt, size_t(frameIndex));
    return sampleAt(a->extended_data[0], fmt, size_t(frameIndex) * ch + channel);
}

// Writes byte by byte, lowest first, so the result depends neither on the host's byte order nor on
// the alignment of p.
void putLE32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// The loudest |sample| of one channel over frames [start, end), as sampleOf
// reads them, with the format looked at once per run instead of per sample:
// meters read every captured block this way.
double channelPeak(const AVFrame* a, int channel, int start, int end) {
    const auto fmt = AVSampleFormat(a->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const size_t step = planar ? 1 : size_t(a->ch_layout.nb_channels);
    // The first sample of the run: for packed stereo, channel 1 from frame 64 starts at 64 * 2 + 1
    // = 129 and then moves on by 2.
    const size_t first = planar ? size_t(start) : size_t(start) * step + channel;
    return bySampleType(fmt, a->extended_data[planar ? channel : 0], [&](const auto* samples) {
        double peak = 0;
        // Counts the remaining frames down as an unsigned number, so end must not be less than
        // start; an equal pair gives a peak of 0.
        for (size_t i = first, n = size_t(end - start); n > 0; --n, i += step)
            peak = std::max(peak, std::fabs(fraction(samples[i])));
        return peak;
    });
}

}  // namespace

// Frees the libav frame alone. The planes and samples pointers are the caller's memory and stay
// untouched.
Frame::~Frame() { av_frame_free(&av); }

// Gives the caller a new AVFrame to free with av_frame_free, or null when the frame is empty,
// incomplete or out of range. Engine data is cloned, which shares the reference-counted buffers,
// so the result must not be written to in place. Caller memory is copied, so the result outlives
// it.
AVFrame* frameToAV(Frame* f) {
    if (!f) return nullptr;
    if (f->av) {
        AVFrame* copy = av_frame_clone(f->av);
        return copy;
    }
    if (f->isVideo) {
        const AVPixelFormat pf = avPixelFormat(f->pixFmt);
        if (pf == AV_PIX_FMT_NONE || !f->planes[0] || !f->width || !f->height) return nullptr;
        // Bounds both sides before they are narrowed to int and used to size the buffer.
        if (f->width > 16384 || f->height > 16384) return nullptr;
        AVFrame* out = av_frame_alloc();
        out->format = pf;
        out->width = int(f->width);
        out->height = int(f->height);
        if (av_frame_get_buffer(out, 32) < 0) {
            av_frame_free(&out);
            return nullptr;
        }
        const int np = planeCount(pf);
        for (int p = 0; p < np; ++p) {
            // Each plane the format calls for must be there; a picture with one missing is given
            // up whole.
            if (!f->planes[p]) {
                av_frame_free(&out);
                return nullptr;
            }
            // The bytes of real pixels in a row, without padding. It is the amount copied per row
            // and also the source step when the caller gave stride 0, meaning tightly packed rows.
            const int lineBytes = av_image_get_linesize(pf, out->width, p);
            // Planes 1 and 2 are taken to have half the rows, rounded up: the double negation
            // turns 1081 into 541, where a plain shift would lose the last chroma row. This holds
            // for formats whose chroma is halved vertically.
            const int h = (p == 1 || p == 2) ? -((-out->height) >> 1) : out->height;
            av_image_copy_plane(out->data[p], out->linesize[p], static_cast<const uint8_t*>(f->planes[p]),
                                f->strides[p] ? f->strides[p] : lineBytes, lineBytes, h);
        }
        // Other matrix values leave the colour space as av_frame_alloc set it, unspecified.
        if (f->matrix == KX_MATRIX_BT709) out->colorspace = AVCOL_SPC_BT709;
        else if (f->matrix == KX_MATRIX_BT470BG) out->colorspace = AVCOL_SPC_BT470BG;
        out->pts = f->timeUs;
        return out;
    }
    if (f->isAudio) {
        const AVSampleFormat sf = avSampleFormat(f->sampleFmt);
        // The upper limit of 64 matches the layout mask, which has one bit per channel.
        if (sf == AV_SAMPLE_FMT_NONE || !f->samples || !f->sampleFrames || !f->channels || f->channels > 64)
            return nullptr;
        AVFrame* out = av_frame_alloc();
        out->format = sf;
        out->nb_samples = int(f->sampleFrames);
        out->sample_rate = int(f->sampleRate);
        // The mask is used when it names exactly as many channels as the frame has. A mask of two
        // bits with channels = 6, or no mask, falls back to libav's default layout for the count,
        // so layout and sample data agree.
        if (f->layout && av_popcount64(f->layout) == int(f->channels))
            av_channel_layout_from_mask(&out->ch_layout, f->layout);
        else
            av_channel_layout_default(&out->ch_layout, int(f->channels));
        if (av_frame_get_buffer(out, 0) < 0) {
            av_frame_free(&out);
            return nullptr;
        }
        std::memcpy(out->data[0], f->samples, size_t(f->sampleFrames) * f->channels * av_get_bytes_per_sample(sf));
        out->pts = f->timeUs;
        return out;
    }
    return nullptr;
}

// Wraps a libav frame by taking its own reference; the caller still owns and frees av. The format
// and size fields stay at their defaults because the getters read them from av when it is set.
Frame* frameFromAV(const AVFrame* av, int64_t timeUs, bool video) {
    auto* f = new Frame;
    f->av = av_frame_clone(av);
    f->isVideo = video;
    f->isAudio = !video;
    f->timeUs = timeUs;
    return f;
}

// Builds a malloc-family block: a 44-byte little-endian header, then 16-bit peaks, all bins of
// channel 0 first, then those of channel 1 and so on. Each value is the loudest sample among
// binFrames frames. outChannels of 0 or less keeps the input's channel count. The caller releases
// the block with std::free; null means no usable input or no memory.
unsigned char* buildLevelBlock(const AVFrame* a, int binFrames, int64_t timeUs, int outChannels) {
    if (!a || a->nb_samples <= 0 || binFrames <= 0) return nullptr;
    const int inCh = a->ch_layout.nb_channels;
    if (inCh <= 0) return nullptr;
    const int ch = outChannels > 0 ? outChannels : inCh;
    // Rounds up so a short last bin counts: 1000 frames in bins of 64 give (1000 + 63) / 64 = 16
    // bins, the last one holding 40 frames.
    const uint32_t count = uint32_t((a->nb_samples + binFrames - 1) / binFrames);
    // Widened to 64 bits before multiplying; the 2 is the size of one value.
    const uint64_t valueBytes = uint64_t(ch) * count * 2;
    auto* block = static_cast<uint8_t*>(std::calloc(1, 44 + valueBytes));
    if (!block) return nullptr;
    putLE32(block + 0, 44);
    putLE32(block + 4, 1);
    putLE32(block + 8, uint32_t(ch));
    putLE32(block + 12, count);
    // The time is stored as its 64-bit two's complement pattern, so a negative time keeps its
    // sign.
    for (int i = 0; i < 8; ++i) block[16 + i] = uint8_t(uint64_t(timeUs) >> (8 * i));
    const uint32_t rate = a->sample_rate > 0 ? uint32_t(a->sample_rate) : 0;
    // Values per second over all channels together: 48000 Hz, 2 channels and bins of 64 give 1500.
    putLE32(block + 24, uint32_t(uint64_t(rate) * ch / uint32_t(binFrames)));
    putLE32(block + 28, rate);
    putLE32(block + 32, uint32_t(binFrames));
    // The value that stands for full scale; it must match the factor used for the peaks below.
    putLE32(block + 36, 32767);
    putLE32(block + 40, uint32_t(valueBytes));
    auto* values = reinterpret_cast<uint16_t*>(block + 44);
    for (int c = 0; c < ch; ++c) {
        for (uint32_t b = 0; b < count; ++b) {
            // The last bin is cut at the end of the audio, so no read goes past nb_samples.
            const int start = int(b) * binFrames, end = std::min(a->nb_samples, start + binFrames);
            double peak = 0;
            // With equal channel counts no mixing is needed, and the faster per-run reader does
            // the work.
            if (ch == inCh) {
                peak = channelPeak(a, c, start, end);
            } else {
                for (int i = start; i < end; ++i) {
                    double v;
                    if (ch == 1) {
                        v = 0;
                        for (int k = 0; k < inCh; ++k) v += sampleOf(a, k, i);
                        // The channels are averaged before the absolute value is taken, as in a
                        // real mono mix: 0.5 and -0.5 cancel to 0 instead of showing 0.5.
                        v = std::fabs(v / inCh);
                    } else {
                        // Output channels beyond the input repeat its last one: stereo spread to
                        // four reads channels 0, 1, 1, 1.
                        v = std::fabs(sampleOf(a, std::min(c, inCh - 1), i));
                    }
                    peak = std::max(peak, v);
                }
            }
            // The clamp keeps floating-point samples above full scale inside the 16-bit range; a
            // peak of 0.5 becomes 16384.
            values[size_t(c) * count + b] = uint16_t(std::lround(std::min(1.0, peak) * 32767));
        }
    }
    return block;
}

// Takes no lock: it runs from the last trackUnref, when no other holder of a reference remains.
Track::~Track() {
    for (auto& it : queue) freeItem(it);
}

// An item holds a frame or a packet. Both libav calls accept null and reset the pointer, so the
// unused half needs no test.
void freeItem(Track::Item& it) {
    av_frame_free(&it.frame);
    av_packet_free(&it.packet);
}

// Waits up to waitMs for an item or the end mark; 0 or less just polls. Items queued before the
// end are still delivered. False means either a timeout or the end, which atEnd tells apart. On
// success the caller owns the item and must free it.
bool Track::pop(Item& out, int waitMs) {
    std::unique_lock<std::mutex> lock(m);
    if (queue.empty() && !ended && waitMs > 0)
        cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !queue.empty() || ended; });
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    queuedBytes -= out.bytes;
    return true;
}

// Empties the queue and keeps the last frame, for a consumer that wants the current picture and
// not the backlog. Packets and older frames are freed. The caller owns *out, which is null when no
// frame was queued.
bool Track::newestFrame(AVFrame** out) {
    std::lock_guard<std::mutex> lock(m);
    AVFrame* newest = nullptr;
    while (!queue.empty()) {
        Item it = queue.front();
        queue.pop_front();
        queuedBytes -= it.bytes;
        if (it.frame) {
            av_frame_free(&newest);
            newest = it.frame;
            // Detaches the frame from the item, or freeItem below would free the one being kept.
            it.frame = nullptr;
        }
        freeItem(it);
    }
    *out = newest;
    return newest != nullptr;
}

// The end mark alone is not enough: items pushed before it must be taken first.
bool Track::atEnd() {
    std::lock_guard<std::mutex> lock(m);
    return ended && queue.empty();
}

// Drops everything queued for the old position, then tells the producer where to go on.
void Track::seekTo(uint64_t timeUs) {
    KXCodecTrackSeekCallback cb;
    void* user;
    {
        std::lock_guard<std::mutex> lock(m);
        for (auto& it : queue) freeItem(it);
        queue.clear();
        queuedBytes = 0;
        ended = false;
        cb = seekCb;
        user = seekUser;
    }
    // Called after the mutex is released, with the callback and user pointer copied as a pair
    // under it. The mutex is not recursive, so a callback that pushes to or changes this track
    // would deadlock if it were still held.
    if (cb) cb(user, timeUs);
}

Track* trackRef(Track* t) {
    if (t) t->refs.fetch_add(1);
    return t;
}

void trackUnref(Track* t) {
    // fetch_sub returns the count before the decrease, so 1 means this was the last reference.
    if (t && t->refs.fetch_sub(1) == 1) delete t;
}

}  // namespace kx

using namespace kx;

// ---- Frame ----
KXCodecFrameHandle kxreal::FrameCreate() { return new Frame; }

// Makes an independent frame that must be released on its own. Because caller memory is copied,
// the new frame stays valid after the original's buffers are gone.
KXCodecFrameHandle kxreal::FrameReference(KXCodecFrameHandle frame) {
    auto* f = as<Frame>(frame, FamFrame);
    if (!f) return nullptr;
    auto* r = new Frame;
    r->isVideo = f->isVideo;
    r->isAudio = f->isAudio;
    r->timeUs = f->timeUs;
    r->durationUs = f->durationUs;
    r->av = frameToAV(f);  // a reference for engine data, a copy of caller memory
    if (!r->av) {
        // Nothing to copy (an empty frame): keep the description only.
        r->pixFmt = f->pixFmt;
        r->width = f->width;
        r->height = f->height;
        r->sampleFmt = f->sampleFmt;
        r->sampleRate = f->sampleRate;
        r->channels = f->channels;
        r->layout = f->layout;
    }
    return r;
}

void kxreal::FrameRelease(KXCodecFrameHandle frame) { delete as<Frame>(frame, FamFrame); }

// Declares f and leaves the enclosing function with 0 when the handle does not resolve. Functions
// that report failure by another value, such as FrameGetVideoFormat with -1, do the lookup
// themselves.
#define KX_FRAME(h) auto* f = as<Frame>(h, FamFrame); if (!f) return 0

int kxreal::FrameSetVideoFormat(KXCodecFrameHandle h, int pixelFormat) {
    KX_FRAME(h);
    // Checked before anything changes, so a refused format leaves the frame as it was.
    if (avPixelFormat(pixelFormat) == AV_PIX_FMT_NONE) return 0;
    av_frame_free(&f->av);
    f->isVideo = true;
    f->isAudio = false;
    f->pixFmt = pixelFormat;
    return 1;
}
int kxreal::FrameSetVideoSize(KXCodecFrameHandle h, uint32_t width, uint32_t height) {
    KX_FRAME(h);
    // Describing caller memory drops an engine-owned picture; otherwise av would still take
    // precedence in frameToAV and in the getters.
    av_frame_free(&f->av);
    f->isVideo = true;
    f->isAudio = false;
    f->width = width;
    f->height = height;
    return 1;
}
// Stores the pointer without copying. The memory must stay valid until the frame has been pushed
// or referenced, or is no longer read. A stride of 0 means tightly packed rows.
int kxreal::FrameSetVideoData(KXCodecFrameHandle h, uint32_t plane, const void* data, int32_t stride) {
    KX_FRAME(h);
    if (plane > 3) return 0;
    av_frame_free(&f->av);
    f->isVideo = true;
    f->isAudio = false;
    f->planes[plane] = data;
    f->strides[plane] = stride;
    return 1;
}
int kxreal::FrameSetVideoColorSpace(KXCodecFrameHandle h, int matrix) {
    KX_FRAME(h);
    f->matrix = matrix;
    return 1;
}
int kxreal::FrameSetAudioData(KXCodecFrameHandle h, const void* data, uint32_t sampleFrames) {
    KX_FRAME(h);
    av_frame_free(&f->av);
    f->isAudio = true;
    f->isVideo = false;
    f->samples = data;
    // Without data the count is 0 too. Pushed to a track, such a frame marks the end.
    f->sampleFrames = data ? sampleFrames : 0;
    return 1;
}
int kxreal::FrameSetSampleFormat(KXCodecFrameHandle h, int sampleFormat) {
    KX_FRAME(h);
    if (avSampleFormat(sampleFormat) == AV_SAMPLE_FMT_NONE) return 0;
    f->isAudio = true;
    f->isVideo = false;
    f->sampleFmt = sampleFormat;
    return 1;
}
int kxreal::FrameSetSampleRate(KXCodecFrameHandle h, uint32_t hz) {
    KX_FRAME(h);
    f->sampleRate = hz;
    return 1;
}
int kxreal::FrameSetChannels(KXCodecFrameHandle h, uint32_t channels) {
    KX_FRAME(h);
    f->channels = channels;
    return 1;
}
int kxreal::FrameSetAudioLayout(KXCodecFrameHandle h, uint64_t layout) {
    KX_FRAME(h);
    f->layout = layout;
    return 1;
}
int kxreal::FrameSetTime(KXCodecFrameHandle h, int64_t timeUs) {
    KX_FRAME(h);
    f->timeUs = timeUs;
    // Keeps the libav frame's own timestamp in step. Clones share buffers but not this field, so
    // other references keep their time.
    if (f->av) f->av->pts = timeUs;
    return 1;
}
int64_t kxreal::FrameGetTime(KXCodecFrameHandle h) {
    KX_FRAME(h);
    return f->timeUs;
}
// An explicitly set duration wins; otherwise audio derives it from its length: 1024 frames at
// 48000 Hz give 21333 microseconds. Video without a set duration gives 0.
uint64_t kxreal::FrameGetDuration(KXCodecFrameHandle h) {
    KX_FRAME(h);
    if (f->durationUs) return f->durationUs;
    if (f->av && f->isAudio && f->av->sample_rate > 0)
        return uint64_t(f->av->nb_samples) * 1000000u / uint32_t(f->av->sample_rate);
    if (!f->av && f->isAudio && f->sampleRate) return uint64_t(f->sampleFrames) * 1000000u / f->sampleRate;
    return 0;
}
int kxreal::FrameGetVideoFormat(KXCodecFrameHandle h) {
    auto* f = as<Frame>(h, FamFrame);
    if (!f || !f->isVideo) return -1;
    return f->av ? enginePixelFormat(AVPixelFormat(f->av->format)) : f->pixFmt;
}
int32_t kxreal::FrameGetVideoWidth(KXCodecFrameHandle h) {
    KX_FRAME(h);
    if (!f->isVideo) return 0;
    return f->av ? f->av->width : int32_t(f->width);
}
int32_t kxreal::FrameGetVideoHeight(KXCodecFrameHandle h) {
    KX_FRAME(h);
    if (!f->isVideo) return 0;
    return f->av ? f->av->height : int32_t(f->height);
}
int32_t kxreal::FrameGetVideoStride(KXCodecFrameHandle h, uint32_t plane) {
    KX_FRAME(h);
    if (!f->isVideo || plane > 3) return 0;
    // A plane that is absent reports 0, whatever stride was stored for it.
    return f->av ? (f->av->data[plane] ? f->av->linesize[plane] : 0) : (f->planes[plane] ? f->strides[plane] : 0);
}
unsigned char* kxreal::FrameGetVideoData(KXCodecFrameHandle h, uint32_t plane) {
    auto* f = as<Frame>(h, FamFrame);
    if (!f || !f->isVideo || plane > 3) return nullptr;
    // Gives the frame's own pointer, not a copy: it belongs to the caller's memory or to av, and
    // the latter goes when the frame is released or described anew.
    return f->av ? f->av->data[plane] : static_cast<unsigned char*>(const_cast<void*>(f->planes[plane]));
}
// Silent means no sample of any channel is louder than threshold; one exactly equal to it still
// counts as silent. Audio that cannot be read, such as an empty frame, gives 1, and a frame that
// is not audio gives 0.
int kxreal::FrameIsSilent(KXCodecFrameHandle h, double threshold) {
    KX_FRAME(h);
    AVFrame* a = f->isAudio ? frameToAV(f) : nullptr;
    if (!a) return f->isAudio ? 1 : 0;
    const int ch = a->ch_layout.nb_channels;
    int silent = 1;
    // The test of silent ends the outer loop as well, since the break leaves just the channel
    // loop.
    for (int i = 0; i < a->nb_samples && silent; ++i)
        for (int c = 0; c < ch; ++c)
            if (std::fabs(sampleOf(a, c, i)) > threshold) {
                silent = 0;
                break;
            }
    av_frame_free(&a);
    return silent;
}
KXCodecWaveData* kxreal::FrameGetAudioWaveData(KXCodecFrameHandle h, int mode) {
    auto* f = as<Frame>(h, FamFrame);
    if (!f || !f->isAudio) return nullptr;
    AVFrame* a = frameToAV(f);
    if (!a) return nullptr;
    // Bins of 64 frames with the channels kept as they are: 1024 frames give 16 values per
    // channel.
    unsigned char* block = buildLevelBlock(a, 64, f->timeUs, 0);
    av_frame_free(&a);
    return block;
}
// Matches the calloc in buildLevelBlock; a null block is accepted.
void kxreal::FrameFreeAudioWaveData(KXCodecFrameHandle, KXCodecWaveData* block) { std::free(block); }

// ---- Packet ----
KXCodecPacketHandle kxreal::PacketCreate() { return new Packet; }
void kxreal::PacketRelease(KXCodecPacketHandle p) { delete as<Packet>(p, FamPacket); }

// The packet counterpart of KX_FRAME, declaring p.
#define KX_PACKET(h) auto* p = as<Packet>(h, FamPacket); if (!p) return 0

// Replaces the payload with a copy. No data is a valid call that leaves the packet empty, which
// TrackPushPacket takes as the end mark. Since av_packet_unref resets the packet's fields, flags
// must be set after the data.
int kxreal::PacketSetData(KXCodecPacketHandle h, const void* data, uint32_t size) {
    KX_PACKET(h);
    av_packet_unref(p->pkt);
    // Cleared first, so a failed allocation leaves an empty packet and not one that claims data.
    p->hasData = false;
    if (!data || !size) return 1;
    // Leaves room for the padding libav adds within an int; the copy below uses the size actually
    // allocated.
    if (av_new_packet(p->pkt, int(std::min<uint32_t>(size, INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))) < 0) return 0;
    std::memcpy(p->pkt->data, data, size_t(p->pkt->size));
    p->hasData = true;
    return 1;
}
int kxreal::PacketSetPts(KXCodecPacketHandle h, int64_t ptsUs) {
    KX_PACKET(h);
    p->ptsUs = ptsUs;
    return 1;
}
int kxreal::PacketSetDts(KXCodecPacketHandle h, int64_t dtsUs) {
    KX_PACKET(h);
    p->dtsUs = dtsUs;
    return 1;
}
int kxreal::PacketSetDuration(KXCodecPacketHandle h, uint64_t durationUs) {
    KX_PACKET(h);
    p->durationUs = durationUs;
    return 1;
}
int kxreal::PacketSetFlags(KXCodecPacketHandle h, uint32_t flags) {
    KX_PACKET(h);
    // Replaces all flags, so a call without the key bit clears an earlier one.
    p->pkt->flags = (flags & KX_PACKET_FLAG_KEY) ? AV_PKT_FLAG_KEY : 0;
    return 1;
}
int64_t kxreal::PacketGetPts(KXCodecPacketHandle h) {
    auto* p = as<Packet>(h, FamPacket);
    // 0 is a real timestamp, so a bad handle is reported as INT64_MIN, the value TrackPushPacket
    // reads as no time.
    return p ? p->ptsUs : INT64_MIN;
}
int64_t kxreal::PacketGetDts(KXCodecPacketHandle h) {
    auto* p = as<Packet>(h, FamPacket);
    return p ? p->dtsUs : INT64_MIN;
}
uint32_t kxreal::PacketGetDuration(KXCodecPacketHandle h) {
    KX_PACKET(h);
    // Saturates instead of wrapping: durations above about 71 minutes give UINT32_MAX.
    return uint32_t(std::min<uint64_t>(p->durationUs, UINT32_MAX));
}

// ---- Track ----
KXCodecTrackHandle kxreal::TrackCreate(int kind) {
    if (kind != KX_TRACK_VIDEO && kind != KX_TRACK_AUDIO && kind != KX_TRACK_THIRD) return nullptr;
    auto* t = new Track;
    t->kind = kind;
    return t;
}
KXCodecTrackHandle kxreal::TrackAddRef(KXCodecTrackHandle t) { return trackRef(as<Track>(t, FamTrack)); }
void kxreal::TrackRelease(KXCodecTrackHandle t) { trackUnref(as<Track>(t, FamTrack)); }

// Also holds the track's mutex until the enclosing function returns, so code using it must not
// call pushItem, pop or anything else that locks the same track.
#define KX_TRACK(h) auto* t = as<Track>(h, FamTrack); if (!t) return 0; std::lock_guard<std::mutex> lock(t->m)

int kxreal::TrackSetCodec(KXCodecTrackHandle h, uint32_t codec) { KX_TRACK(h); t->codec = codec; return 1; }
int kxreal::TrackSetFormat(KXCodecTrackHandle h, int format) { KX_TRACK(h); t->format = format; return 1; }
int kxreal::TrackSetVideoSize(KXCodecTrackHandle h, uint32_t w, uint32_t ht) { KX_TRACK(h); t->width = w; t->height = ht; return 1; }
int kxreal::TrackSetSampleRate(KXCodecTrackHandle h, uint32_t hz) { KX_TRACK(h); t->sampleRate = hz; return 1; }
int kxreal::TrackSetChannels(KXCodecTrackHandle h, uint32_t c) { KX_TRACK(h); t->channels = c; return 1; }
int kxreal::TrackSetBitsPerSample(KXCodecTrackHandle h, uint32_t b) { KX_TRACK(h); t->bitsPerSample = b; return 1; }
int kxreal::TrackSetAudioLayout(KXCodecTrackHandle h, uint64_t l) { KX_TRACK(h); t->layout = l; return 1; }
int kxreal::TrackSetFrameRate(KXCodecTrackHandle h, uint32_t n, uint32_t d) { KX_TRACK(h); t->rateNum = n; t->rateDen = d; return 1; }
int kxreal::TrackSetDisplaySize(KXCodecTrackHandle h, uint32_t w, uint32_t ht) { KX_TRACK(h); t->displayW = w; t->displayH = ht; return 1; }
int kxreal::TrackSetExtraData(KXCodecTrackHandle h, const void* data, uint32_t size) {
    KX_TRACK(h);
    // Null clears the extra data whatever size says; otherwise the bytes are copied and the caller
    // may free its own.
    if (!data) size = 0;
    const auto* b = static_cast<const uint8_t*>(data);
    t->extraData.assign(b, b + size);
    return 1;
}
int kxreal::TrackSetTimeBase(KXCodecTrackHandle h, uint32_t scale, uint32_t ticks) { KX_TRACK(h); t->timeScale = scale; t->timeTicks = ticks; return 1; }
int kxreal::TrackSetTimeBaseMode(KXCodecTrackHandle h, int mode) { KX_TRACK(h); t->timeBaseMode = mode; return 1; }
int kxreal::TrackSetStartTime(KXCodecTrackHandle h, int64_t s) { KX_TRACK(h); t->startUs = s; return 1; }
int kxreal::TrackSetLive(KXCodecTrackHandle h, int live) { KX_TRACK(h); t->live = live != 0; return 1; }
int kxreal::TrackSetSeekCallback(KXCodecTrackHandle h, KXCodecTrackSeekCallback cb, void* user) {
    KX_TRACK(h);
    t->seekCb = cb;
    t->seekUser = user;
    return 1;
}
// Empties the queue as seekTo does, but records the new start time and does not call the seek
// callback.
int kxreal::TrackSeekPrepare(KXCodecTrackHandle h, const void*, int64_t start, int64_t, int) {
    KX_TRACK(h);
    for (auto& it : t->queue) freeItem(it);
    t->queue.clear();
    t->queuedBytes = 0;
    t->ended = false;
    t->startUs = start;
    return 1;
}

namespace {
constexpr size_t kLiveQueue = 64;

// Takes over the item's frame or packet; an end mark queues nothing. Callers must not hold the
// track's mutex.
int pushItem(Track* t, Track::Item it, bool endMark) {
    {
        std::lock_guard<std::mutex> lock(t->m);
        if (endMark) {
            t->ended = true;
        } else {
            // Data after an end mark reopens the track, so a consumer does not see the end too
            // early.
            t->ended = false;
            if (t->live) {
                // A live track drops its oldest items to make room, so it holds at most kLiveQueue
                // and the delay stays bounded. Other tracks keep everything pushed.
                while (t->queue.size() >= kLiveQueue) {
                    t->queuedBytes -= t->queue.front().bytes;
                    freeItem(t->queue.front());
                    t->queue.pop_front();
                }
            }
            t->queuedBytes += it.bytes;
            t->queue.push_back(it);
        }
    }
    // Wakes a waiting pop for an end mark too, so it need not sit out its timeout.
    t->cv.notify_all();
    return 1;
}
}  // namespace

// Queues a reference or copy, so the caller may reuse or release its frame at once.
int kxreal::TrackPushFrame(KXCodecTrackHandle h, KXCodecFrameHandle fh) {
    auto* t = as<Track>(h, FamTrack);
    auto* f = as<Frame>(fh, FamFrame);
    if (!t || !f) return 0;
    // A described frame without a first plane or samples marks the end, and so does a freshly
    // created one. An engine-owned frame is taken as data.
    const bool endMark = f->av ? false : (f->isVideo ? !f->planes[0] : !f->samples);
    if (endMark) return pushItem(t, {}, true);
    Track::Item it;
    it.frame = frameToAV(f);
    if (!it.frame) return 0;
    it.timeUs = f->timeUs;
    it.frame->pts = f->timeUs;
    int64_t end = f->timeUs;
    if (it.frame->sample_rate > 0 && it.frame->nb_samples > 0) end += int64_t(it.frame->nb_samples) * 1000000 / it.frame->sample_rate;
    // Raises maxEndUs to this frame's end without the mutex. A failed exchange reloads seen, so
    // the loop stops once another thread has stored a later end, and the value never goes down
    // here.
    for (int64_t seen = t->maxEndUs.load(); end > seen && !t->maxEndUs.compare_exchange_weak(seen, end);) {
    }
    // Counts whole buffers, which can be larger than the visible samples or pixels.
    for (int p = 0; p < AV_NUM_DATA_POINTERS && it.frame->buf[p]; ++p) it.bytes += it.frame->buf[p]->size;
    return pushItem(t, it, false);
}

int kxreal::TrackPushPacket(KXCodecTrackHandle h, KXCodecPacketHandle ph) {
    auto* t = as<Track>(h, FamTrack);
    auto* p = as<Packet>(ph, FamPacket);
    if (!t || !p) return 0;
    if (!p->hasData) return pushItem(t, {}, true);
    Track::Item it;
    // Shares the payload by reference; a later PacketSetData on the caller's packet lets go of its
    // own reference and leaves the queued one intact.
    it.packet = av_packet_clone(p->pkt);
    if (!it.packet) return 0;
    // Times stay in microseconds inside the queue.
    it.packet->pts = p->ptsUs == INT64_MIN ? AV_NOPTS_VALUE : p->ptsUs;
    it.packet->dts = p->dtsUs == INT64_MIN ? AV_NOPTS_VALUE : p->dtsUs;
    it.packet->duration = int64_t(p->durationUs);
    // The decode time stands in for a missing presentation time. With neither, INT64_MIN remains
    // and TrackGetQueuedTime skips the item.
    it.timeUs = p->ptsUs != INT64_MIN ? p->ptsUs : p->dtsUs;
    it.bytes = uint64_t(p->pkt->size);
    return pushItem(t, it, false);
}

// The spread between the earliest and latest item times: 0, 40000 and 20000 give 40000. Both ends
// are searched because packets may arrive out of presentation order. The last item's own duration
// is not counted, so a single item gives 0.
uint64_t kxreal::TrackGetQueuedTime(KXCodecTrackHandle h) {
    KX_TRACK(h);
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& it : t->queue) {
        if (it.timeUs == INT64_MIN) continue;
        lo = std::min(lo, it.timeUs);
        hi = std::max(hi, it.timeUs);
    }
    return hi >= lo ? uint64_t(hi - lo) : 0;
}

uint64_t kxreal::TrackGetQueuedBytes(KXCodecTrackHandle h) {
    KX_TRACK(h);
    return t->queuedBytes;
}
