// The recorder family: pushed pictures and sound, and live sound tracks, encoded into one
// output stream on the recording's own encoder thread.
#include "kx_compositor.h"
#include "kx_encoder.h"
#include "kx_flac.h"
#include "kx_picture.h"
#include "kx_recorder.h"
#include "kx_recorder_testing.h"
#include "kx_tables.h"
#include "kx_wav.h"
#include "KXMadeFiles.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kx {

namespace {

// x264 starts its pipeline about 12 pictures in, and its first encodes then took up to
// 40 ms each at 1080p60 on two cores: 16 pictures (267 ms at 60 fps) ride that out.
constexpr size_t kVideoQueue = 16;
constexpr size_t kPoolKeep = 10;  // pictures kept for reuse; a burst beyond is freed
constexpr int64_t kMaxGrabLagUs = 100000;
constexpr int64_t kAudioMarginUs = 200000;
// The encoder's backlog in recording time: pictures waiting for it and the repeats it
// owes. A machine too busy for the encoder loses pictures beyond it (dropped and counted)
// rather than fall further behind, so what a stop still encodes, and what a kill loses,
// stays this short whatever a picture costs to encode.
constexpr int64_t kMaxBacklogUs = 1000000;
// What the muxer holds goes to the file at least this often (recording time): a killed
// recording keeps all but about this much of what was encoded.
constexpr int64_t kFlushEveryUs = 500000;
// A repeat this far behind the clock is one the encoder is late for.
constexpr int64_t kEmptyRepeatBehindUs = 200000;

struct QueuedPicture {
    AVFrame* bgra = nullptr;  // source picture as pushed
    int64_t slot = 0;
    int64_t dropsBefore = 0;  // queued pictures dropped between the previous one and this
    AVFrame* enc = nullptr;   // or already the encoder's picture, converted at the push
};

// Pictures of one size reused between frames, so a recording does not map and unmap
// megabytes per picture. A picture someone else still references is never reused.
class FramePool {
public:
    ~FramePool() {
        for (AVFrame*& f : free_) av_frame_free(&f);
    }
    AVFrame* take(AVPixelFormat fmt, int w, int h) {
        {
            std::lock_guard<std::mutex> lock(m_);
            while (!free_.empty()) {
                AVFrame* f = free_.back();
                free_.pop_back();
                if (f->format == fmt && f->width == w && f->height == h && av_frame_is_writable(f)) return f;
                av_frame_free(&f);
            }
        }
        AVFrame* f = av_frame_alloc();
        if (!f) return nullptr;
        f->format = fmt;
        f->width = w;
        f->height = h;
        if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
        return f;
    }
    // Pictures made ahead, every page written once: the first pushes of a recording then
    // neither wait for fresh memory nor fault it in (about 760 faults per 1080p picture).
    void prefill(AVPixelFormat fmt, int w, int h, int count) {
        std::vector<AVFrame*> made;
        for (int i = 0; i < count; ++i) {
            AVFrame* f = take(fmt, w, h);
            if (!f) break;
            for (int p = 0; p < AV_NUM_DATA_POINTERS && f->buf[p]; ++p) std::memset(f->buf[p]->data, 0, f->buf[p]->size);
            made.push_back(f);
        }
        for (AVFrame*& f : made) give(f);
    }
    void give(AVFrame*& f) {
        if (!f) return;
        std::lock_guard<std::mutex> lock(m_);
        if (free_.size() < kPoolKeep) {
            f->pts = AV_NOPTS_VALUE;
            free_.push_back(f);
            f = nullptr;
        } else {
            av_frame_free(&f);
        }
    }

private:
    std::mutex m_;
    std::vector<AVFrame*> free_;
};

// Encoder choices of one recording, read from the configuration copy.
struct VideoPlan {
    const AVCodec* codec = nullptr;
    uint32_t tag = 0;
    int width = 0, height = 0;
    AVRational rate{25, 1};
    bool forcedSize = false;
};

struct Session {
    EditModel model;
    Output out;                // container, encoders and the packet writer (encoder thread)
    std::string madeKey;       // the record of the file made for this recording, until it ends
    std::atomic<bool> failed{false};
    Reason reason;             // the first failure line of the recording's threads

    // ---- clock ----
    std::mutex clockM;
    int64_t startUs = 0, pausedTotal = 0, pauseStart = 0;
    bool paused = false;
    int64_t lastTimeUs = 0;  // R of the newest accepted frame or block
    int64_t stopAtUs = -1;   // the clock stands here from the stop request on

    // ---- video ----
    bool hasVideo = false;
    bool gapsAllowed = false;  // the container places pictures by their time stamps: slots may be left out
    bool emptyRepeats = false; // Theora in Ogg: a late repeat may be a packet of no bytes
    int64_t pictureSerial = 0; // counts the pictures that became lastEncoded
    int64_t sentPicture = -1;  // the one last sent to the encoder
    VideoPlan vplan;
    std::mutex vm;
    std::condition_variable vcv, idleCv;
    std::deque<QueuedPicture> queue;
    bool busy = false;
    int64_t lastPushedSlot = -1;
    std::atomic<int64_t> dropped{0}, written{0};
    std::atomic<int64_t> late{0};  // slots that got no picture of their own in time, drops aside
    int64_t lastEncodedSlot = -1;
    AVFrame* lastBgra = nullptr;    // newest source picture
    AVFrame* lastEncoded = nullptr; // its converted picture
    SwsContext* fitSws = nullptr;
    SwsContext* encSws = nullptr;
    // Once the encoder is open and nothing is drawn over the pictures, a picture of the
    // output's size is converted at the push straight from the caller's memory into the
    // encoder's format: no copy of the source picture, and the conversion runs beside the
    // encoding instead of before it.
    std::atomic<bool> direct{false};
    AVPixelFormat directFmt = AV_PIX_FMT_NONE;
    std::mutex pushM;
    SwsContext* pushSws = nullptr;
    OverlayLayer overlay;    // every slot at the start: whether anything is drawn at all
    Compositor compositor;   // the slots shown at each picture's time
    Pixels canvas;
    FramePool bgraPool, encPool;

    // ---- audio ----
    bool hasAudio = false;
    SwrContext* outSwr = nullptr;
    AVAudioFifo* fifo = nullptr;
    int64_t audioPts = 0;
    std::mutex am;
    MixTimeline mix;
    SourcePlacer pushedPlacer;
    MixConverter pushedConv;
    struct TrackSource {
        Track* track = nullptr;
        float gain = 1.0f;
        SourcePlacer placer;
        MixConverter conv;
    };
    std::vector<std::unique_ptr<TrackSource>> tracks;
    std::vector<float> levels;  // mixed sound not yet handed out as a level block
    int64_t levelsTimeUs = 0;

    // ---- thread ----
    std::thread thread;
    bool stopRequested = false;
    int64_t endUs = 0;
    int64_t flushedAtUs = 0;  // recording time of the last flush to the file

    int64_t recordTime(int64_t now) { return stopAtUs >= 0 ? stopAtUs : wallTime(now); }
    // The recording clock as if it ran on after the stop: how far behind a stop's drain is.
    int64_t wallTime(int64_t now) {
        const int64_t t = (paused ? pauseStart : now) - startUs - pausedTotal;
        return std::max<int64_t>(0, t);
    }
    int64_t wallNow() {
        std::lock_guard<std::mutex> lock(clockM);
        return wallTime(nowUs());
    }
    bool isPaused() {
        std::lock_guard<std::mutex> lock(clockM);
        return paused;
    }
    int64_t slotTimeUs(int64_t slot) const {
        return av_rescale(slot, int64_t(vplan.rate.den) * 1000000, vplan.rate.num);
    }

    void release(QueuedPicture& p) {
        bgraPool.give(p.bgra);
        encPool.give(p.enc);
    }
    // Drops the oldest queued picture (vm held): its slot repeats the picture before it,
    // counted as a drop with the next queued picture.
    void dropOldest() {
        const int64_t drops = queue.front().dropsBefore + 1;
        release(queue.front());
        queue.pop_front();
        dropped++;
        if (!queue.empty()) queue.front().dropsBefore += drops;
    }

    ~Session() {
        for (auto& p : queue) {
            av_frame_free(&p.bgra);
            av_frame_free(&p.enc);
        }
        av_frame_free(&lastBgra);
        av_frame_free(&lastEncoded);
        sws_freeContext(fitSws);
        sws_freeContext(encSws);
        sws_freeContext(pushSws);
        swr_free(&outSwr);
        if (fifo) av_audio_fifo_free(fifo);
        for (auto& t : tracks) trackUnref(t->track);
    }
};

struct SoundClip {
    std::vector<float> samples;  // float stereo at the mix rate
};

}  // namespace

struct Recorder : Object {
    Recorder() : Object(FamRecorder) {}
    std::mutex m;  // guards session and the fields below
    std::shared_ptr<Session> session;
    std::atomic<int> state{0};
    KXCodecRecorderCallback cb = nullptr;
    void* cbUser = nullptr;
    int dataChannels = 2;
    int64_t finalTimeUs = 0;
    int64_t lastWritten = 0, lastDropped = 0, lastLate = 0;
    std::string lastError;  // why the last recording failed; "" when it did not
    std::atomic<bool> holdEncoder{false};  // test hook: an encoder that cannot keep up
    std::function<void()> onEncode;        // test hook: called before each picture is encoded
    std::map<std::string, std::shared_ptr<SoundClip>> sounds;
    std::shared_ptr<SoundClip> currentSound;

    std::shared_ptr<Session> current() {
        std::lock_guard<std::mutex> lock(m);
        return session;
    }
};

namespace {

Recorder* rec(void* h) { return as<Recorder>(h, FamRecorder); }

// ---- encoder set-up ----

bool openVideoEncoder(Session& s, int srcW, int srcH) {
    VideoPlan& v = s.vplan;
    if (!v.forcedSize && (v.width <= 0 || v.height <= 0)) {
        v.width = srcW;
        v.height = srcH;
    }
    v.width &= ~1;
    v.height &= ~1;
    // Frame dumps (the nut muxer) make every picture a key frame.
    Output& o = s.out;
    o.venc = kx::openVideoEncoder(o.fmt, &o.vst, v.codec, v.tag, v.width, v.height, v.rate, s.model, o.image,
                                  std::strcmp(o.fmt->oformat->name, "nut") == 0, true);
    if (!o.venc) return false;
    s.overlay = buildOverlay(s.model, v.width, v.height);
    s.directFmt = o.venc->pix_fmt;
    s.direct.store(s.overlay.empty(), std::memory_order_release);
    return true;
}

bool openAudioEncoder(Session& s, const AVCodec* c) {
    if (!s.out.addAudioEncoder(c, s.model, 2, 44100)) return false;
    AVCodecContext* ctx = s.out.aenc;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&s.outSwr, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &stereo, AV_SAMPLE_FMT_FLT,
                            kMixRate, 0, nullptr) < 0 ||
        swr_init(s.outSwr) < 0)
        return false;
    s.fifo = av_audio_fifo_alloc(ctx->sample_fmt, ctx->ch_layout.nb_channels, 4096);
    return s.fifo != nullptr;
}

// ---- encoder thread ----

// Writes every packet the encoder has ready; a write error fails the recording.
bool writePackets(Session& s, AVCodecContext* ctx, AVStream* st) {
    if (!s.out.drain(ctx, st)) s.failed = true;
    return !s.failed;
}

AVFrame* convertPicture(Session& s, const AVFrame* src, int64_t timeUs) {
    const int W = s.vplan.width, H = s.vplan.height;
    const uint8_t* data = src->data[0];
    int stride = src->linesize[0];
    if (src->width != W || src->height != H || !s.overlay.empty()) {
        s.canvas.assign(size_t(W) * H * 4, 0);
        for (size_t i = 3; i < s.canvas.size(); i += 4) s.canvas[i] = 255;
        // Fitted into the output keeping the picture's aspect, with black bars.
        int fw = W, fh = H;
        if (int64_t(src->width) * H > int64_t(W) * src->height) fh = std::max(2, int(int64_t(W) * src->height / src->width));
        else fw = std::max(2, int(int64_t(H) * src->width / src->height));
        const int ox = (W - fw) / 2, oy = (H - fh) / 2;
        uint8_t* dst = s.canvas.data() + (size_t(oy) * W + ox) * 4;
        const int dstStride = W * 4;
        if (fw == src->width && fh == src->height) {
            av_image_copy_plane(dst, dstStride, src->data[0], src->linesize[0], fw * 4, fh);
        } else {
            s.fitSws = sws_getCachedContext(s.fitSws, src->width, src->height, AV_PIX_FMT_BGRA, fw, fh, AV_PIX_FMT_BGRA,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!s.fitSws) return nullptr;
            sws_scale(s.fitSws, src->data, src->linesize, 0, src->height, &dst, &dstStride);
            // The scaler writes whole blocks of pixels, past the box into the bar beside it.
            paintBars(s.canvas.data(), dstStride, W, H, fw, fh, 0xFF000000);
        }
        if (!s.overlay.empty()) s.compositor.apply(s.canvas.data(), dstStride, W, H, s.model, 1, timeUs);
        data = s.canvas.data();
        stride = dstStride;
    }
    AVFrame* f = s.encPool.take(s.out.venc->pix_fmt, W, H);
    if (!f) return nullptr;
    if (f->format == AV_PIX_FMT_YUV420P) {
        bgraToYuv420(data, stride, W, H, f->data, f->linesize);
        return f;
    }
    s.encSws = sws_getCachedContext(s.encSws, W, H, AV_PIX_FMT_BGRA, W, H, s.out.venc->pix_fmt, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
    if (!s.encSws) {
        av_frame_free(&f);
        return nullptr;
    }
    const uint8_t* srcPlanes[1] = {data};
    sws_scale(s.encSws, srcPlanes, &stride, 0, H, f->data, f->linesize);
    return f;
}

void notify(Recorder* r, Session& s, const AVFrame* picture, int64_t slot) {
    KXCodecRecorderCallback cb;
    void* user;
    {
        std::lock_guard<std::mutex> lock(r->m);
        cb = r->cb;
        user = r->cbUser;
    }
    if (!cb || !picture) return;
    Frame* f = frameFromAV(picture, s.slotTimeUs(slot), true);
    if (!f) return;
    cb(user, r, 1, f);
    delete f;
}

// A slot that shows the picture before it again, as a packet of no bytes: Theora's own
// dropped frame, which players show as the picture before (costs no encoding).
bool writeEmptyRepeat(Session& s, int64_t slot) {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return false;
    pkt->pts = pkt->dts = av_rescale_q(slot, s.out.venc->time_base, s.out.vst->time_base);
    pkt->duration = av_rescale_q(1, s.out.venc->time_base, s.out.vst->time_base);
    pkt->stream_index = s.out.vst->index;
    const bool ok = s.out.write(pkt);
    av_packet_free(&pkt);
    return ok;
}

void encoderRefused(const AVCodecContext* ctx, int r) {
    char why[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, why, sizeof why);
    logError("the encoder %s refused the recording: %s", ctx->codec ? ctx->codec->name : "?", why);
}

bool encodeSlot(Recorder* r, Session& s, int64_t slot) {
    if (!s.lastEncoded) return false;
    // A repeat the encoder is late for does not cost an encoding where the container can
    // show the picture again without one (Ogg's Theora cannot leave a slot out): the
    // encoder spends its time on the pictures that are new.
    const bool empty = s.emptyRepeats && s.sentPicture == s.pictureSerial &&
                       s.slotTimeUs(slot) < s.wallNow() - kEmptyRepeatBehindUs;
    bool ok;
    if (empty) {
        ok = writeEmptyRepeat(s, slot);
    } else {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(r->m);
            hook = r->onEncode;
        }
        if (hook) hook();
        AVFrame* f = av_frame_alloc();
        av_frame_ref(f, s.lastEncoded);
        f->pts = slot;
        const int sent = avcodec_send_frame(s.out.venc, f);
        ok = sent >= 0;
        if (!ok) encoderRefused(s.out.venc, sent);
        av_frame_free(&f);
        s.sentPicture = s.pictureSerial;
    }
    s.lastEncodedSlot = slot;
    s.written++;
    if (!ok) {
        s.failed = true;
        return false;
    }
    if (!empty) writePackets(s, s.out.venc, s.out.vst);
    notify(r, s, s.lastBgra ? s.lastBgra : s.lastEncoded, slot);
    return true;
}

// Recordings carry no tags, cover or chapters: the header only. Its size goes into the
// recording's record: a killed recording no longer than that holds nothing recorded, and
// a later start removes it; one that holds more is always kept.
bool writeHeader(Session& s) {
    if (!s.out.writeHeader(EditModel())) return false;
    struct stat st;
    if (!s.madeKey.empty() && s.out.out && s.out.out->fd >= 0 && ::fstat(s.out.out->fd, &st) == 0)
        kxmade::noteHeader(s.madeKey, (long long)st.st_size);
    return true;
}

// Slots from `from` on that an encoder behind by more than its backlog at recording time
// `nowUs` leaves out (the previous picture stays shown longer); `to` is the first slot that
// is encoded in any case.
int64_t skipBehind(const Session& s, int64_t from, int64_t to, int64_t nowUs) {
    if (!s.gapsAllowed || to <= from || nowUs <= kMaxBacklogUs) return 0;
    const int64_t oldest =
        av_rescale_rnd(nowUs - kMaxBacklogUs, s.vplan.rate.num, int64_t(s.vplan.rate.den) * 1000000, AV_ROUND_DOWN);
    return std::max<int64_t>(0, std::min(oldest, to) - from);
}

void handlePicture(Recorder* r, Session& s, QueuedPicture& p) {
    if (!s.out.venc && p.bgra) {
        if (!openVideoEncoder(s, p.bgra->width, p.bgra->height) || !writeHeader(s)) {
            s.failed = true;
            av_frame_free(&p.bgra);
            return;
        }
    }
    AVFrame* converted = p.enc ? p.enc : convertPicture(s, p.bgra, s.slotTimeUs(p.slot));
    p.enc = nullptr;
    if (!converted) {
        av_frame_free(&p.bgra);
        return;
    }
    // The slots before this picture repeat the previous one: those of dropped pictures
    // are counted as drops, the others as late.
    const int64_t gap = p.slot - s.lastEncodedSlot - 1;
    if (!s.lastEncoded) {
        // The first picture also fills the slots before it, so the video starts with the sound.
        s.lastEncoded = converted;
        ++s.pictureSerial;
        s.lastBgra = p.bgra;
        converted = nullptr;
        p.bgra = nullptr;
    }
    int64_t n = s.lastEncodedSlot + 1;
    if (n == 0 && n < p.slot && !s.failed) encodeSlot(r, s, n++);  // the video starts with the sound
    s.late += std::max<int64_t>(0, gap - p.dropsBefore);
    // Repeats left out behind: the slots of dropped pictures first (already counted as
    // drops), then late slots, which become drops.
    int64_t dropsLeft = p.dropsBefore;
    for (; n < p.slot && !s.failed; ++n) {
        // Repeats that take long fall further behind: the clock is read afresh for each.
        const int64_t more = skipBehind(s, n, p.slot, s.wallNow());
        const int64_t asDrops = std::min(more, dropsLeft);
        dropsLeft -= asDrops;
        s.late -= more - asDrops;
        s.dropped += more - asDrops;
        n += more;
        if (n < p.slot) encodeSlot(r, s, n);
    }
    if (converted) {
        s.encPool.give(s.lastEncoded);
        s.bgraPool.give(s.lastBgra);
        s.lastEncoded = converted;
        ++s.pictureSerial;
        s.lastBgra = p.bgra;
        p.bgra = nullptr;
    }
    if (!s.failed) encodeSlot(r, s, p.slot);
}

void encodeAudio(Session& s, const std::vector<float>& mixed, bool flush) {
    const int64_t frames = int64_t(mixed.size() / kMixChannels);
    AVCodecContext* ctx = s.out.aenc;
    if (frames > 0) {
        const int maxOut = swr_get_out_samples(s.outSwr, int(frames));
        uint8_t** buf = nullptr;
        int lines = 0;
        if (av_samples_alloc_array_and_samples(&buf, &lines, ctx->ch_layout.nb_channels, std::max(1, maxOut),
                                               ctx->sample_fmt, 0) < 0)
            return;
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(mixed.data())};
        const int n = swr_convert(s.outSwr, buf, maxOut, in, int(frames));
        if (n > 0) av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(buf), n);
        av_freep(&buf[0]);
        av_freep(&buf);
    }
    const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    while (av_audio_fifo_size(s.fifo) >= frameSize || (flush && av_audio_fifo_size(s.fifo) > 0)) {
        const int n = std::min(frameSize, av_audio_fifo_size(s.fifo));
        AVFrame* f = av_frame_alloc();
        const bool shortOk = ctx->codec->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME);
        f->nb_samples = shortOk || n == frameSize ? n : frameSize;
        f->format = ctx->sample_fmt;
        f->sample_rate = ctx->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &ctx->ch_layout);
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_free(&f);
            return;
        }
        av_samples_set_silence(f->extended_data, 0, f->nb_samples, ctx->ch_layout.nb_channels, ctx->sample_fmt);
        av_audio_fifo_read(s.fifo, reinterpret_cast<void**>(f->extended_data), n);
        f->pts = s.audioPts;
        s.audioPts += f->nb_samples;
        const int sent = avcodec_send_frame(ctx, f);
        av_frame_free(&f);
        if (sent < 0) {
            encoderRefused(ctx, sent);
            s.failed = true;
            return;
        }
        writePackets(s, ctx, s.out.ast);
    }
}

// Places one converted block of a source on the timeline; overlaps are trimmed.
void placeBlock(MixTimeline& mix, SourcePlacer& pl, const std::vector<float>& samples, int64_t ts, int64_t arrival,
                int64_t paused) {
    const int64_t n = int64_t(samples.size() / kMixChannels);
    const bool first = !pl.anchored;
    const int64_t pos = pl.place(ts, n, arrival, paused);
    const int64_t skip = first ? 0 : std::max<int64_t>(0, pl.nextPos - pos);
    if (skip < n) mix.add(pos + skip, samples.data() + skip * kMixChannels, n - skip);
    pl.nextPos = first ? pos + n : std::max(pl.nextPos, pos + n);
}

void pullTracks(Session& s) {
    for (auto& src : s.tracks) {
        Track::Item item;
        while (src->track->pop(item, 0)) {
            if (item.frame && item.frame->nb_samples > 0) {
                std::vector<float> samples;
                if (src->conv.convert(item.frame, samples)) {
                    int64_t arrival;
                    bool paused;
                    {
                        std::lock_guard<std::mutex> lock(s.clockM);
                        arrival = s.recordTime(nowUs());
                        paused = s.paused;
                    }
                    if (src->gain != 1.0f)
                        for (float& v : samples) v *= src->gain;
                    if (!paused) {  // track stamps already leave the pauses out
                        std::lock_guard<std::mutex> lock(s.am);
                        placeBlock(s.mix, src->placer, samples, item.timeUs, arrival, 0);
                    }
                }
            }
            freeItem(item);
        }
    }
}

void emitAudio(Session& s, int64_t upToSamples, bool flush) {
    std::vector<float> mixed;
    int64_t startPos;
    {
        std::lock_guard<std::mutex> lock(s.am);
        startPos = s.mix.taken();
        if (upToSamples <= startPos && !flush) return;
        mixed = s.mix.take(upToSamples);
        constexpr size_t kMaxLevels = size_t(kMixRate) * kMixChannels * 5;
        if (s.levels.empty()) s.levelsTimeUs = samplesToUs(startPos);
        if (s.levels.size() + mixed.size() <= kMaxLevels) s.levels.insert(s.levels.end(), mixed.begin(), mixed.end());
    }
    if (s.out.headerWritten && !s.failed) encodeAudio(s, mixed, flush);
}

void encoderThread(Recorder* r, std::shared_ptr<Session> sp) {
    Session& s = *sp;
    ReasonScope reasonScope(&s.reason);
    for (;;) {
        QueuedPicture p;
        bool stop = false, have = false;
        if (r->holdEncoder.load()) {
            std::unique_lock<std::mutex> lock(s.vm);
            s.vcv.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(s.vm);
            const auto due = [&] { return !s.queue.empty() || s.stopRequested; };
            // Paused, no picture or sound comes and the clock stands: nothing falls due
            // before a picture, the stop or the resume, which are notified.
            if (s.isPaused())
                s.vcv.wait(lock, [&] { return due() || !s.isPaused(); });
            else
                s.vcv.wait_for(lock, std::chrono::milliseconds(10), due);
            // Pictures that waited longer than the backlog allows give way to newer ones
            // (a stop's drain included, its clock running on), and a full queue shows an
            // encoder slower than the capture: it takes the newest. Such an encoder encodes
            // fewer pictures, not older ones. The first picture is always encoded.
            if (s.lastEncoded && s.queue.size() > 1) {
                const bool full = s.queue.size() >= kVideoQueue;
                const int64_t oldest = s.wallNow() - kMaxBacklogUs;
                while (s.queue.size() > 1 && (full || s.slotTimeUs(s.queue.front().slot) < oldest)) s.dropOldest();
            }
            if (!s.queue.empty()) {
                p = s.queue.front();
                s.queue.pop_front();
                have = true;
                s.busy = true;
            } else {
                stop = s.stopRequested;
                s.busy = false;
                s.idleCv.notify_all();
            }
        }
        if (have) {
            if (!s.failed) handlePicture(r, s, p);
            s.release(p);
            std::lock_guard<std::mutex> lock(s.vm);
            s.busy = false;
            if (s.queue.empty()) s.idleCv.notify_all();
        }
        if (s.hasAudio) {
            pullTracks(s);
            int64_t now;
            {
                std::lock_guard<std::mutex> lock(s.clockM);
                now = s.recordTime(nowUs());
            }
            int64_t frontier = now - kAudioMarginUs;
            // Sound never runs ahead of the pictures written, so the click sounds of the
            // frame callback still land in order.
            if (s.hasVideo) {
                const int64_t videoDone = s.lastEncodedSlot >= 0 ? s.slotTimeUs(s.lastEncodedSlot + 1) : -1;
                if (videoDone < 0 && !s.out.headerWritten) frontier = 0;
                else if (now - videoDone < 3000000) frontier = std::min(frontier, videoDone);
            }
            if (s.out.headerWritten && frontier > 0) emitAudio(s, usToSamples(frontier), false);
        }
        // On the disk in time, not only when a cluster, a fragment or a buffer fills; the
        // header of MP4/MOV fragments as soon as every stream has its first packet.
        if (s.out.headerWritten && !s.failed) {
            const int64_t now = s.wallNow();
            if ((now - s.flushedAtUs >= kFlushEveryUs || s.out.awaitsFirstFragment()) && s.out.flushToDisk())
                s.flushedAtUs = now;
        }
        if (stop) break;
    }
    while (r->holdEncoder.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Finish: pictures up to the end time, then the sound up to the same point.
    int64_t endUs = s.endUs;
    if (s.hasVideo && s.out.venc && !s.failed) {
        const int64_t frames = std::max(s.lastEncodedSlot + 1,
                                        av_rescale_rnd(endUs, s.vplan.rate.num, int64_t(s.vplan.rate.den) * 1000000, AV_ROUND_NEAR_INF));
        // The captures stop before the recorder: slots after the last picture are late only
        // while sound still came in.
        int64_t lastInput;
        {
            std::lock_guard<std::mutex> lock(s.clockM);
            lastInput = s.lastTimeUs;
        }
        const int64_t lateBefore = av_rescale_rnd(lastInput, s.vplan.rate.num, int64_t(s.vplan.rate.den) * 1000000, AV_ROUND_DOWN);
        for (int64_t n = s.lastEncodedSlot + 1; n < frames && !s.failed; ++n) {
            if (n > 0) {
                // Behind at the stop: repeats are left out while the drain itself falls behind
                // (the clock read afresh), and the last slot still ends the video with the sound.
                const int64_t skipped = skipBehind(s, n, frames - 1, std::max(endUs, s.wallNow()));
                s.dropped += skipped;
                n += skipped;
            }
            if (encodeSlot(r, s, n) && n < lateBefore) s.late++;
        }
        endUs = s.slotTimeUs(frames);
        avcodec_send_frame(s.out.venc, nullptr);
        writePackets(s, s.out.venc, s.out.vst);
    }
    if (s.hasAudio && s.out.headerWritten) {
        pullTracks(s);
        emitAudio(s, usToSamples(endUs), true);
        if (!s.failed) {
            avcodec_send_frame(s.out.aenc, nullptr);
            writePackets(s, s.out.aenc, s.out.ast);
        }
    }
    s.endUs = endUs;
    std::lock_guard<std::mutex> lock(s.vm);
    s.busy = false;
    s.idleCv.notify_all();
}

// A recording whose writing failed, finished where that takes no room on the disk: a WAV
// or AIFF file's sizes and a FLAC file's length and seek points, each less a sample or frame
// written in part; MP4/MOV fragments were cut to whole ones as the output ended. False
// when it still lacks what its trailer would have written.
bool finishWhereItLies(Session& s) {
    const Stream* file = s.out.out;
    if (!file || file->kind != Stream::File || file->key != 0 || file->path.empty() || !s.out.fmt) return false;
    const char* muxer = s.out.fmt->oformat->name;
    if (!s.out.fragmented.empty()) return s.out.keptUs >= 0;
    if (std::strcmp(muxer, "wav") == 0) return finishWav(file->path) == 1;
    if (std::strcmp(muxer, "aiff") == 0) return finishAiff(file->path) == 1;
    if (std::strcmp(muxer, "flac") == 0) return finishFlacInPlace(file->path) == 1;
    return false;
}

bool finishSession(Recorder* r, Session& s) {
    {
        // Capture ends here: the clock stands, so sound and pictures that come in while
        // the encoder drains land nowhere past this point.
        std::lock_guard<std::mutex> lock(s.clockM);
        s.endUs = s.recordTime(nowUs());
        s.stopAtUs = s.endUs;
    }
    {
        std::lock_guard<std::mutex> lock(s.vm);
        s.stopRequested = true;
    }
    s.vcv.notify_all();
    if (s.thread.joinable()) s.thread.join();
    bool ok = !s.failed;
    if (!s.out.finish()) ok = false;  // trailer and flush; false without a header or on a write error
    // Stopped: the file is the user's. One whose trailer could not be written (a full
    // disk) keeps its record until it states what it holds, so that a later start, with
    // room again, finishes it as it finishes a killed one.
    if (ok || finishWhereItLies(s)) kxmade::forget(s.madeKey);
    s.madeKey.clear();
    {
        std::lock_guard<std::mutex> lock(r->m);
        // A write error's system text first, else what the recording's threads logged first.
        std::string why;
        if (!ok) why = !s.out.error.empty() ? s.out.error : s.reason.text();
        if (!ok && why.empty()) why = "the recording could not be written";
        r->lastError = why;
    }
    // A recording that failed (a full disk) reports the time that reached the file.
    r->finalTimeUs = ok ? s.endUs : std::min(s.endUs, s.out.writtenEndUs());
    r->lastWritten = s.written;
    r->lastDropped = s.dropped;
    r->lastLate = s.late;
    if (s.hasVideo)
        logNote("recording ended: %lld pictures written, %lld slots late (previous picture repeated), %lld pictures dropped",
                 (long long)r->lastWritten, (long long)r->lastLate, (long long)r->lastDropped);
    if (s.hasAudio && s.mix.dropped() > 0)
        logNote("recording ended: %lld ms of sound dropped while the encoder was behind",
                 (long long)(samplesToUs(s.mix.dropped()) / 1000));
    return ok;
}

std::shared_ptr<SoundClip> decodeSound(const char* path) {
    Stream* st = openLocalFile(path);  // local files only: no protocols, devices or pipes
    if (!st) return nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* in = openInput(st, path, &io, true);
    streamUnref(st);
    if (!in) return nullptr;
    auto clip = std::make_shared<SoundClip>();
    const int idx = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* dec = idx >= 0 ? openDecoder(in->streams[idx]) : nullptr;
    if (dec) {
        MixConverter conv;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        constexpr size_t kMax = size_t(kMixRate) * kMixChannels * 30;  // a click sound, not a song
        bool more = true;
        while (more && clip->samples.size() < kMax) {
            more = av_read_frame(in, pkt) >= 0;
            if (more && pkt->stream_index != idx) {
                av_packet_unref(pkt);
                continue;
            }
            avcodec_send_packet(dec, more ? pkt : nullptr);
            av_packet_unref(pkt);
            while (avcodec_receive_frame(dec, f) >= 0) {
                conv.convert(f, clip->samples);
                av_frame_unref(f);
            }
        }
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&in);
    closeStreamIO(&io);
    if (clip->samples.empty()) return nullptr;
    return clip;
}

}  // namespace

}  // namespace kx

using namespace kx;

KXCodecRecorderHandle kxreal::RecorderCreate(int) { return new Recorder; }

void kxreal::RecorderRelease(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return;
    RecorderStop(h);
    RecorderClose(h);
    delete r;
    releaseFreedMemory();
}

int kxreal::RecorderStart(KXCodecRecorderHandle h, KXCodecStreamHandle outHandle, const char* format, KXCodecConfigHandle cfgHandle) {
    auto* r = rec(h);
    auto* out = as<Stream>(outHandle, FamStream);
    auto* cfg = as<Config>(cfgHandle, FamConfig);
    if (!r || !out || !format) return 0;
    if (r->current()) {
        RecorderStop(h);
        if (!RecorderClose(h)) return 0;  // the running recording could not be ended here
    }
    const bool wasEmpty = out->size() == 0;
    out->syncOnClose = true;  // once, at the end of the recording
    auto s = std::make_shared<Session>();
    if (cfg) s->model = cfg->model;
    std::string name(format);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // What the start logs first tells better why it failed than the step that failed.
    Reason startReason;
    ReasonScope reasonScope(&startReason);
    const auto fail = [&](const char* why) {
        const std::string first = startReason.text();
        logError("recording into %s: %s", name.c_str(), why);
        {
            std::lock_guard<std::mutex> lock(r->m);
            r->lastError = first.empty() ? std::string(why) : first;
        }
        const std::string made = s->madeKey;
        s.reset();
        // The file the caller created for this recording holds nothing worth keeping.
        if (wasEmpty) removeStreamFile(out);
        kxmade::forget(made);
        return 0;
    };
    Output& o = s->out;
    if (!o.create(name)) return fail("no such container");
    const bool image = o.image;
    o.fmt->max_delay = 700000;  // interleaving slack of the MPEG muxers, as the ffmpeg tool uses
    const AVOutputFormat* of = o.fmt->oformat;
    const EditModel& m = s->model;

    // Video.
    const int32_t vid = int32_t(m.get(field::VideoCodec));
    const bool containerHasVideo = of->video_codec != AV_CODEC_ID_NONE;
    if (vid != -1 && (vid != 0 || containerHasVideo)) {
        uint32_t tag = 0;
        const AVCodec* vc = encoderFor(vid, of, true, &tag, {});
        if (!vc) return fail("no video encoder");
        if (avformat_query_codec(of, vc->id, FF_COMPLIANCE_NORMAL) == 0) return fail("video codec not allowed");
        s->hasVideo = true;
        VideoPlan& v = s->vplan;
        v.codec = vc;
        v.tag = tag;
        v.width = int(m.get(field::VideoWidth));
        v.height = int(m.get(field::VideoHeight));
        const int64_t num = m.get(field::FrameRateNum), den = m.get(field::FrameRateDen);
        if (num > 0 && den > 0) v.rate = av_make_q(int(std::min<int64_t>(num, INT32_MAX)), int(std::min<int64_t>(den, INT32_MAX)));
        av_reduce(&v.rate.num, &v.rate.den, v.rate.num, v.rate.den, 1 << 20);
        if (vc->id == AV_CODEC_ID_H263) {
            v.width = 352;
            v.height = 288;
            v.forcedSize = true;
        } else if (std::strcmp(of->name, "vcd") == 0) {
            // Video CD: its fixed picture sizes and rates.
            const double fps = av_q2d(v.rate);
            const bool ntsc = fps > 29 && fps < 31;
            v.width = 352;
            v.height = ntsc ? 240 : 288;
            v.rate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
            v.forcedSize = true;
        } else if (vc->id == AV_CODEC_ID_DVVIDEO) {
            const double fps = av_q2d(v.rate);
            const bool ntsc = fps > 29 && fps < 31;
            v.width = 720;
            v.height = ntsc ? 480 : 576;
            v.rate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
            v.forcedSize = true;
        } else if (vc->supported_framerates) {
            v.rate = vc->supported_framerates[av_find_nearest_q_idx(v.rate, vc->supported_framerates)];
        }
        o.vst = avformat_new_stream(o.fmt, nullptr);
        if (!o.vst) return fail("out of memory");
    }

    // Audio.
    const int32_t aid = int32_t(m.get(field::AudioCodec));
    if (aid != -1 && (aid != 0 || of->audio_codec != AV_CODEC_ID_NONE) && !image &&
        std::strcmp(of->name, "gif") != 0 && std::strcmp(of->name, "apng") != 0 && std::strcmp(of->name, "webp") != 0) {
        uint32_t tag = 0;
        const AVCodec* ac = encoderFor(aid, of, false, &tag, m.get(field::AudioEncoderName));
        if (!ac) return fail("no audio encoder");
        if (avformat_query_codec(of, ac->id, FF_COMPLIANCE_NORMAL) == 0) return fail("audio codec not allowed");
        if (!openAudioEncoder(*s, ac)) return fail("audio encoder");
        s->hasAudio = true;
    }
    if (!s->hasVideo && !s->hasAudio) return fail("nothing to record");

    // Live sound tracks of the background slots.
    for (const Slot& slot : m.backgrounds) {
        const Args* held = slot.find(Key::ConfigSetAudioBackgroundTrack);
        auto* ref = held ? std::get_if<HeldRef>(&(*held)[0]) : nullptr;
        if (!ref || ref->family != FamTrack) continue;
        auto src = std::make_unique<Session::TrackSource>();
        src->track = trackRef(static_cast<Track*>(ref->handle));
        src->gain = float(std::min(slot.get(field::BackgroundVolume), 1000.0) / 100.0);
        s->tracks.push_back(std::move(src));
    }

    for (const char* timed : {"mp4", "mov", "matroska", "webm", "flv", "mpegts", "avi"})
        if (std::strcmp(of->name, timed) == 0) s->gapsAllowed = true;
    s->emptyRepeats = s->hasVideo && s->vplan.codec->id == AV_CODEC_ID_THEORA &&
                      (std::strcmp(of->name, "ogg") == 0 || std::strcmp(of->name, "ogv") == 0);
    if (!o.attach({}, out)) return fail("cannot write the output");
    // A kill may cut the recording off before anything playable reaches the file: the
    // record lets the next start tell such a file of ours from a user's. (An enciphered
    // one cannot be probed there, so it is not recorded and always kept.)
    if (wasEmpty && out->kind == Stream::File && out->key == 0 && !out->path.empty())
        s->madeKey = kxmade::note(out->path, kxmade::Kind::Recording, out->fd);
    if (!o.hasRoom()) return fail("No space left on device");
    o.keepWhatIsWritten();  // a killed recording keeps all but its last seconds
    if (std::strcmp(of->name, "vcd") == 0) {
        o.fmt->packet_size = 2324;
        av_opt_set_int(o.fmt->priv_data, "muxrate", 1411200, 0);
        av_opt_set_int(o.fmt->priv_data, "preload", 440000, 0);
    }
    if (s->hasVideo && s->vplan.width > 0 && s->vplan.height > 0) {
        if (!openVideoEncoder(*s, 0, 0)) return fail("video encoder");
        if (!writeHeader(*s)) return fail("header");
        // Before the clock starts: the pictures the first pushes convert into.
        if (s->direct.load()) s->encPool.prefill(s->directFmt, s->vplan.width, s->vplan.height, 4);
    } else if (!s->hasVideo) {
        if (!writeHeader(*s)) return fail("header");
    }
    {
        std::lock_guard<std::mutex> lock(s->clockM);
        s->startUs = nowUs();
    }
    {
        std::lock_guard<std::mutex> lock(r->m);
        r->session = s;
        r->finalTimeUs = 0;
        r->lastError.clear();
    }
    r->state = 1;
    s->thread = std::thread(encoderThread, r, s);
    return 1;
}

int kxreal::RecorderGetState(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    if (s && s->failed && r->state == 1) return 2;
    return r->state.load();
}

int kxreal::RecorderSetCallback(KXCodecRecorderHandle h, KXCodecRecorderCallback cb, void* user) {
    auto* r = rec(h);
    if (!r) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    r->cb = cb;
    r->cbUser = user;
    return 1;
}

int kxreal::RecorderSetDataChannels(KXCodecRecorderHandle h, int channels) {
    auto* r = rec(h);
    if (!r || channels < 1 || channels > 2) return 0;
    std::lock_guard<std::mutex> lock(r->m);
    r->dataChannels = channels;
    return 1;
}

namespace {

int pushVideo(KXCodecRecorderHandle h, KXCodecFrameHandle fh, int flags) {
    auto* r = rec(h);
    auto* f = as<Frame>(fh, FamFrame);
    if (!r || !f) return 0;
    auto s = r->current();
    if (!s || !s->hasVideo || r->state != 1) return 0;
    int64_t t;
    {
        std::lock_guard<std::mutex> lock(s->clockM);
        if (s->paused) return 0;
        t = s->recordTime(nowUs());
    }
    // A picture that carries the recording time of its grab goes to that time's slot:
    // a grab that began in its slot and reached the engine late is not a late slot.
    // Only a short way back, so a caller on another clock falls back to arrival.
    if ((flags & KX_PUSH_GRAB_TIME) && f->timeUs >= 0 && f->timeUs <= t && t - f->timeUs <= kMaxGrabLagUs) t = f->timeUs;
    const int64_t slot = av_rescale_rnd(t, s->vplan.rate.num, int64_t(s->vplan.rate.den) * 1000000, AV_ROUND_DOWN);
    {
        std::lock_guard<std::mutex> lock(s->vm);
        if (s->stopRequested) return 0;
        if (slot <= s->lastPushedSlot) return 1;  // this slot already has its picture
    }
    AVFrame* copy = nullptr;
    AVFrame* enc = nullptr;
    const bool callerBgra = !f->av && f->isVideo && f->pixFmt == KX_PIX_BGRA && f->planes[0] && f->width && f->height &&
                            f->width <= 16384 && f->height <= 16384;
    if (callerBgra && s->direct.load(std::memory_order_acquire) && int(f->width) == s->vplan.width &&
        int(f->height) == s->vplan.height) {
        const int w = int(f->width), hh = int(f->height);
        enc = s->encPool.take(s->directFmt, w, hh);
        if (!enc) return 0;
        const uint8_t* srcRows = static_cast<const uint8_t*>(f->planes[0]);
        const int srcStride = f->strides[0] ? int(f->strides[0]) : w * 4;
        if (s->directFmt == AV_PIX_FMT_YUV420P) {
            bgraToYuv420(srcRows, srcStride, w, hh, enc->data, enc->linesize);
        } else {
            std::lock_guard<std::mutex> lock(s->pushM);
            s->pushSws = sws_getCachedContext(s->pushSws, w, hh, AV_PIX_FMT_BGRA, w, hh, s->directFmt, SWS_BILINEAR,
                                              nullptr, nullptr, nullptr);
            if (!s->pushSws) {
                s->encPool.give(enc);
                return 0;
            }
            const uint8_t* src[1] = {srcRows};
            const int stride[1] = {srcStride};
            sws_scale(s->pushSws, src, stride, 0, hh, enc->data, enc->linesize);
        }
    } else if (callerBgra) {
        // The usual case: a BGRA picture in caller memory, copied into a pooled picture.
        copy = s->bgraPool.take(AV_PIX_FMT_BGRA, int(f->width), int(f->height));
        if (!copy) return 0;
        const int line = int(f->width) * 4;
        av_image_copy_plane(copy->data[0], copy->linesize[0], static_cast<const uint8_t*>(f->planes[0]),
                            f->strides[0] ? f->strides[0] : line, line, int(f->height));
    } else {
        copy = frameToAV(f);
    }
    if (!copy && !enc) return 0;
    if (copy && copy->format != AV_PIX_FMT_BGRA) {
        // Other pushed formats are turned into the pipeline's BGRA first.
        AVFrame* bgra = av_frame_alloc();
        bgra->format = AV_PIX_FMT_BGRA;
        bgra->width = copy->width;
        bgra->height = copy->height;
        SwsContext* c = sws_getContext(copy->width, copy->height, AVPixelFormat(copy->format), copy->width, copy->height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!c || av_frame_get_buffer(bgra, 0) < 0) {
            sws_freeContext(c);
            av_frame_free(&bgra);
            av_frame_free(&copy);
            return 0;
        }
        sws_scale(c, copy->data, copy->linesize, 0, copy->height, bgra->data, bgra->linesize);
        sws_freeContext(c);
        av_frame_free(&copy);
        copy = bgra;
    }
    {
        std::lock_guard<std::mutex> lock(s->vm);
        if (slot <= s->lastPushedSlot || s->stopRequested) {
            av_frame_free(&copy);
            av_frame_free(&enc);
            return 1;
        }
        s->lastPushedSlot = slot;
        s->queue.push_back({copy, slot, 0, enc});
        // Bounded in pictures (their memory) and in recording time (the backlog): the
        // oldest give way, the newest stays.
        while (s->queue.size() > kVideoQueue ||
               (s->queue.size() > 1 && s->slotTimeUs(s->queue.front().slot) < t - kMaxBacklogUs))
            s->dropOldest();
    }
    s->vcv.notify_one();
    std::lock_guard<std::mutex> lock(s->clockM);
    s->lastTimeUs = std::max(s->lastTimeUs, t);
    return 1;
}

}  // namespace

int kxreal::RecorderPushVideoFrame(KXCodecRecorderHandle h, KXCodecFrameHandle f) { return pushVideo(h, f, 0); }

int kxreal::RecorderPushVideoFrameEx(KXCodecRecorderHandle h, KXCodecFrameHandle f, int flags) { return pushVideo(h, f, flags); }

int kxreal::RecorderPushAudioFrame(KXCodecRecorderHandle h, KXCodecFrameHandle fh) {
    auto* r = rec(h);
    auto* f = as<Frame>(fh, FamFrame);
    if (!r || !f) return 0;
    auto s = r->current();
    if (!s || !s->hasAudio || r->state != 1) return 0;
    AVFrame* a = frameToAV(f);
    if (!a) return 0;
    if (!a->sample_rate) a->sample_rate = kMixRate;
    std::vector<float> samples;
    int64_t arrival, paused;
    {
        std::lock_guard<std::mutex> lock(s->clockM);
        if (s->paused || s->stopAtUs >= 0) {  // nothing is captured after the stop request
            av_frame_free(&a);
            return 0;
        }
        arrival = s->recordTime(nowUs());
        paused = s->pausedTotal;
    }
    std::lock_guard<std::mutex> lock(s->am);
    const bool ok = s->pushedConv.convert(a, samples);
    av_frame_free(&a);
    if (!ok) return 0;
    placeBlock(s->mix, s->pushedPlacer, samples, f->timeUs, arrival, paused);
    std::lock_guard<std::mutex> clock(s->clockM);
    s->lastTimeUs = std::max(s->lastTimeUs, arrival);
    return 1;
}

int kxreal::RecorderPause(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    if (!s || r->state != 1) return 0;
    std::lock_guard<std::mutex> lock(s->clockM);
    if (s->paused) return 0;
    s->paused = true;
    s->pauseStart = nowUs();
    return 1;
}

uint64_t kxreal::RecorderResume(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    if (!s) return 0;
    int64_t total;
    {
        std::lock_guard<std::mutex> lock(s->clockM);
        if (!s->paused) return 0;
        s->pausedTotal += std::max<int64_t>(0, nowUs() - s->pauseStart);
        s->paused = false;
        total = s->pausedTotal;
    }
    { std::lock_guard<std::mutex> lock(s->vm); }  // the encoder thread sleeps while paused
    s->vcv.notify_all();
    return uint64_t(total);
}

uint64_t kxreal::RecorderGetRecordTime(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    if (!s || r->state != 1) return uint64_t(r->finalTimeUs);
    std::lock_guard<std::mutex> lock(s->clockM);
    return uint64_t(s->lastTimeUs);
}

static AVRational recordingRate(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r || r->state != 1) return {0, 0};
    auto s = r->current();
    if (!s || !s->hasVideo) return {0, 0};
    return s->vplan.rate;
}

uint32_t kxreal::RecorderGetFrameRateNum(KXCodecRecorderHandle h) { return uint32_t(recordingRate(h).num); }

uint32_t kxreal::RecorderGetFrameRateDen(KXCodecRecorderHandle h) { return uint32_t(recordingRate(h).den); }

KXCodecWaveData* kxreal::RecorderGetAudioWaveData(KXCodecRecorderHandle h, int) {
    auto* r = rec(h);
    if (!r) return nullptr;
    auto s = r->current();
    if (!s) return nullptr;
    int channels;
    {
        std::lock_guard<std::mutex> lock(r->m);
        channels = r->dataChannels;
    }
    std::vector<float> levels;
    int64_t t;
    {
        std::lock_guard<std::mutex> lock(s->am);
        levels.swap(s->levels);
        t = s->levelsTimeUs;
    }
    if (levels.empty()) return nullptr;
    AVFrame* a = av_frame_alloc();
    a->format = AV_SAMPLE_FMT_FLT;
    a->sample_rate = kMixRate;
    a->nb_samples = int(levels.size() / kMixChannels);
    av_channel_layout_default(&a->ch_layout, kMixChannels);
    a->extended_data = a->data;
    a->data[0] = reinterpret_cast<uint8_t*>(levels.data());
    unsigned char* block = buildLevelBlock(a, 441, t, channels);
    a->data[0] = nullptr;
    av_frame_free(&a);
    return block;
}

void kxreal::RecorderFreeAudioWaveData(KXCodecRecorderHandle, KXCodecWaveData* block) { std::free(block); }

int kxreal::RecorderSetSoundFile(KXCodecRecorderHandle h, const char* utf8Path) {
    auto* r = rec(h);
    if (!r || !utf8Path || !*utf8Path) return 0;
    {
        std::lock_guard<std::mutex> lock(r->m);
        auto it = r->sounds.find(utf8Path);
        if (it != r->sounds.end()) {
            r->currentSound = it->second;
            return r->currentSound ? 1 : 0;
        }
    }
    auto clip = decodeSound(utf8Path);
    std::lock_guard<std::mutex> lock(r->m);
    if (r->sounds.size() < 64) r->sounds[utf8Path] = clip;
    r->currentSound = clip;
    if (!clip) logNote("cannot decode the sound %s", utf8Path);
    return clip ? 1 : 0;
}

int kxreal::RecorderPlaySoundAt(KXCodecRecorderHandle h, uint64_t timeUs, int) {
    auto* r = rec(h);
    if (!r) return 0;
    std::shared_ptr<SoundClip> clip;
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(r->m);
        clip = r->currentSound;
        s = r->session;
    }
    if (!clip || !s || !s->hasAudio || timeUs > uint64_t(INT64_MAX / kMixRate)) return 0;
    std::lock_guard<std::mutex> lock(s->am);
    s->mix.add(usToSamples(int64_t(timeUs)), clip->samples.data(), int64_t(clip->samples.size() / kMixChannels));
    return 1;
}

int kxreal::RecorderStop(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    if (!s || r->state == 0) return 1;
    // The encoder thread cannot wait for itself (a stop from inside the frame callback).
    if (s->thread.get_id() == std::this_thread::get_id()) return 0;
    const bool ok = finishSession(r, *s);
    r->state = 0;
    return ok ? 1 : 0;
}

const char* kxreal::RecorderGetError(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return "";
    std::lock_guard<std::mutex> lock(r->m);
    return r->lastError.c_str();
}

int kxreal::RecorderClose(KXCodecRecorderHandle h) {
    auto* r = rec(h);
    if (!r) return 0;
    if (r->state != 0 && RecorderStop(h) == 0 && r->state != 0) return 0;  // still running
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> lock(r->m);
        s.swap(r->session);
    }
    return 1;
}

namespace kxcodec_testing {

void recorderWaitIdle(void* h) {
    auto* r = rec(h);
    if (!r) return;
    auto s = r->current();
    if (!s) return;
    std::unique_lock<std::mutex> lock(s->vm);
    s->idleCv.wait_for(lock, std::chrono::seconds(30), [&] { return (s->queue.empty() && !s->busy) || !s->thread.joinable(); });
}

int64_t recorderWrittenFrames(void* h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    return s && r->state == 1 ? s->written.load() : r->lastWritten;
}

int64_t recorderDroppedFrames(void* h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    return s && r->state == 1 ? s->dropped.load() : r->lastDropped;
}

void recorderHoldEncoder(void* h, bool hold) {
    if (auto* r = rec(h)) r->holdEncoder = hold;
}

void recorderOnEncode(void* h, std::function<void()> hook) {
    auto* r = rec(h);
    if (!r) return;
    std::lock_guard<std::mutex> lock(r->m);
    r->onEncode = std::move(hook);
}

int64_t recorderBacklogUs(void* h) {
    auto* r = rec(h);
    auto s = r ? r->current() : nullptr;
    if (!s) return 0;
    const int64_t now = s->wallNow();
    std::lock_guard<std::mutex> lock(s->vm);
    return s->queue.empty() ? 0 : std::max<int64_t>(0, now - s->slotTimeUs(s->queue.front().slot));
}

int64_t recorderQueuedPictures(void* h) {
    auto* r = rec(h);
    auto s = r ? r->current() : nullptr;
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->vm);
    return int64_t(s->queue.size());
}

int64_t recorderHeldSoundFrames(void* h) {
    auto* r = rec(h);
    auto s = r ? r->current() : nullptr;
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->am);
    return s->mix.held();
}

int64_t recorderDroppedSoundFrames(void* h) {
    auto* r = rec(h);
    auto s = r ? r->current() : nullptr;
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->am);
    return s->mix.dropped();
}

int64_t recorderLateFrames(void* h) {
    auto* r = rec(h);
    if (!r) return 0;
    auto s = r->current();
    return s && r->state == 1 ? s->late.load() : r->lastLate;
}

}  // namespace kxcodec_testing
