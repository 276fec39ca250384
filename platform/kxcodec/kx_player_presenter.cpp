// The player's presenter: shows decoded pictures when the clock reaches them, renders
// them through the picture pipeline with watermarks and subtitles, hands them to the
// frame callbacks and keeps the newest processed picture for snapshots.
#include "kx_player.h"
#include "kxcodec_testing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

std::atomic<int> g_slowPictureMs{0};  // a test's slow picture path

}  // namespace

void kxcodec_testing::slowPicturePath(int ms) { g_slowPictureMs.store(ms); }

int64_t kxcodec_testing::droppedPictures(KXCodecPlayerHandle h) {
    const kx::Player* p = kx::player(h);
    return p ? p->droppedPictures.load() : -1;
}

namespace kx {

namespace {

// The shape of the decoded pictures' pixels: the file's, else the picture's own.
double pixelAspectOf(const Source& s, const AVFrame* f) {
    const AVRational sar = s.sar.num > 0 && s.sar.den > 0 ? s.sar : f->sample_aspect_ratio;
    return sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
}

// Nothing of the picture pipeline but the scale to the output size (and the
// pad around it): the decoded picture can go there in one conversion.
bool plainPicture(const Source& s, const PictureSettings& ps, int outW, int outH) {
    return outW > 0 && outH > 0 && s.rotation == 0 && s.flip == 0 && ps.cropL == 0 && ps.cropT == 0 &&
           ps.cropW >= 1 && ps.cropH >= 1 && std::lround(ps.rotate / 90.0) % 4 == 0 && !ps.mirror &&
           ps.colourNeutral() && ps.keyMode == 0;
}

// The current picture as it is shown, at w x h where that is smaller (0: its own size):
// high dynamic range pictures tone-mapped to BT.709 (shown as they are where mapping
// fails). A smaller one is scaled before it is mapped: a 4K picture shown in a window is
// mapped at a tenth of the cost. Kept while the picture and the size stay.
const AVFrame* shownPicture(Player* p, int w = 0, int h = 0) {
    Source& s = p->src;
    const AVFrame* f = s.current;
    if (!f || !frameColours(f, s.look).highDynamicRange()) return f;
    if (!s.toneMapper) s.toneMapper = std::make_unique<ToneMapper>();
    if (s.toneMapper->failed()) return f;
    // At twice the size shown, 4:4:4: chroma at the size shown is scaled as pixels, not
    // as a quarter of them, and the finer pixels are averaged after the mapping.
    w *= 2;
    h *= 2;
    const bool smaller = w > 0 && h > 0 && w <= f->width && h <= f->height && (w < f->width || h < f->height);
    if (!smaller) {
        w = f->width;
        h = f->height;
    }
    if (s.shown && s.shownSerial == s.currentSerial && s.shown->width == w && s.shown->height == h) return s.shown;
    AVFrame* small = nullptr;
    if (smaller) {
        small = av_frame_alloc();
        const AVPixelFormat to = f->format == AV_PIX_FMT_YUV420P10LE ? AV_PIX_FMT_YUV444P10LE : AVPixelFormat(f->format);
        s.shrinkSws = sws_getCachedContext(s.shrinkSws, f->width, f->height, AVPixelFormat(f->format), w, h,
                                           to, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (small) {
            small->format = to;
            small->width = w;
            small->height = h;
        }
        if (!small || !s.shrinkSws || av_frame_copy_props(small, f) < 0 || av_frame_get_buffer(small, 0) < 0) {
            av_frame_free(&small);
            return f;
        }
        sws_scale(s.shrinkSws, f->data, f->linesize, 0, f->height, small->data, small->linesize);
    }
    AVFrame* mapped = s.toneMapper->map(small ? small : f, s.look);
    av_frame_free(&small);
    if (!mapped) return f;
    av_frame_free(&s.shown);
    s.shown = mapped;
    s.shownSerial = s.currentSerial;
    return mapped;
}

// What render(toBgra(f), ps, outW, outH) makes of a plain picture, converted
// and scaled in one pass, as a player that only shows the file does: no
// full-size BGRA copy of every decoded picture, no second scale.
bool renderPlain(Player* p, const PictureSettings& ps, int outW, int outH, Picture* out) {
    Source& s = p->src;
    const AVFrame* f = s.current;
    if (!f || f->width <= 0 || f->height <= 0) return false;
    int fw, fh;
    uint8_t* at = fitPad(*out, outW, outH, contentAspect(f->width, f->height, ps, pixelAspectOf(s, f)), ps.pad,
                         ps.padColor, &fw, &fh);
    f = shownPicture(p, fw, fh);
    s.presentSws = sws_getCachedContext(s.presentSws, f->width, f->height, AVPixelFormat(f->format), fw, fh,
                                        AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s.presentSws) return false;
    swsToBgra(s.presentSws, f, at, outW * 4, fw, fh);
    if (ps.pad) paintBars(out->bgra.data(), outW * 4, outW, outH, fw, fh, ps.padColor);
    return true;
}

// Subtitles of a file, or of a subtitle stream of the played file, burnt into the
// processed picture. The renderer only goes forward in time: a jump back builds it again.
void burnSubtitles(Player* p, Picture& out, const EditModel& m, int64_t t) {
    Source& s = p->src;
    const std::string file = m.get(field::SubtlFile);
    const int64_t index = m.get(field::SubtlIndex);
    if (out.empty() || (file.empty() && (index < 0 || s.path.empty()))) {
        s.subtitles.reset();
        s.subtitleKey.clear();
        return;
    }
    const std::string source = file.empty() ? s.path : file;
    const int stream = file.empty() ? int(index) : -1;
    const std::string key = source + '\n' + std::to_string(stream) + '\n' + std::to_string(out.width) + 'x' +
                            std::to_string(out.height) + '\n' + subtitleStyle(m) + '\n' +
                            std::to_string(m.get(field::SubtlDelay));
    if (key != s.subtitleKey || t < s.subtitleLast) {
        s.subtitles = std::make_unique<SubtitleBurner>();
        s.subtitles->build(out.width, out.height, source, stream, m);
        s.subtitleKey = key;
    }
    s.subtitleLast = t;
    if (s.subtitles->active()) s.subtitles->apply(out, t);
}

// Lends a copy of `pic` to a frame callback for the duration of the call.
void lend(Player* p, const Picture& pic, KXCodecFrameCallback fn, void* user) {
    if (!fn || pic.empty()) return;
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_BGRA;
    f->width = pic.width;
    f->height = pic.height;
    if (av_frame_get_buffer(f, 32) >= 0) {
        for (int y = 0; y < pic.height; ++y)
            std::memcpy(f->data[0] + int64_t(y) * f->linesize[0], pic.bgra.data() + size_t(y) * pic.width * 4, size_t(pic.width) * 4);
        f->pts = p->currentPts;
        Frame* fr = frameFromAV(f, p->currentPts, true);
        fr->durationUs = uint64_t(p->frameDur.load());
        fn(user, fr);
        delete fr;
    }
    av_frame_free(&f);
}

// Lends an engine-made picture to a frame callback: the callback's frame holds a
// reference to its buffer, no copy.
void lendFrame(Player* p, const AVFrame* f, KXCodecFrameCallback fn, void* user) {
    if (!fn || !f) return;
    Frame* fr = frameFromAV(f, p->currentPts, true);
    fr->durationUs = uint64_t(p->frameDur.load());
    fn(user, fr);
    delete fr;
}

// Anything drawn over the processed picture: subtitles (the test burnSubtitles makes)
// or a watermark slot with a picture source or a text.
bool drawsOver(const Source& s, const EditModel& m) {
    if (!m.get(field::SubtlFile).empty() || (m.get(field::SubtlIndex) >= 0 && !s.path.empty())) return true;
    for (const Slot& slot : m.watermarks) {
        for (Key k : {Key::ConfigSetWatermarkImageFile, Key::ConfigSetWatermarkImageStream,
                      Key::ConfigSetWatermarkImageTrackEx, Key::ConfigSetWatermarkImageTrack})
            if (slot.find(k)) return true;
        if (!slot.get(field::Text).empty()) return true;
    }
    return false;
}

// The current picture drawn at the view's size, as the processed picture at the open
// size would look stretched over the view, when nothing but scaling lies between the
// decoder and the view: one conversion of the decoded picture straight to the size
// it is shown at. Null when that size is not set or the picture needs more.
AVFrame* viewPicture(Player* p, const EditModel& m, const PictureSettings& ps, uint64_t generation) {
    Source& s = p->src;
    const AVFrame* f = s.current;
    const int vw = p->pipeW, vh = p->pipeH;
    if (p->kind == KX_PLAYER_PIPELINE || vw <= 0 || vh <= 0 || vw > 16384 || vh > 16384) return nullptr;
    if (!f || f->width <= 0 || f->height <= 0 || !plainPicture(s, ps, vw, vh) || drawsOver(s, m)) return nullptr;
    const Source::ViewKey key{s.currentSerial, generation, vw, vh};
    if (s.viewFrame && s.viewKey == key) return s.viewFrame;

    const int stride = FFALIGN(vw * 4, 64);
    const size_t size = size_t(stride) * size_t(vh) + kScalerSlack;
    if (!s.viewPool || s.viewPoolSize != size) {
        av_buffer_pool_uninit(&s.viewPool);  // buffers still lent out go when released
        s.viewPool = av_buffer_pool_init(size, nullptr);
        s.viewPoolSize = s.viewPool ? size : 0;
    }
    AVFrame* out = av_frame_alloc();
    if (!out || !s.viewPool || !(out->buf[0] = av_buffer_pool_get(s.viewPool))) {
        av_frame_free(&out);
        return nullptr;
    }
    out->format = AV_PIX_FMT_BGRA;
    out->width = vw;
    out->height = vh;
    out->data[0] = out->buf[0]->data;
    out->linesize[0] = stride;
    // The open size's pad bars, scaled with the rest; its own size has none.
    int cw = vw, ch = vh;
    if (p->openW > 0 && p->openH > 0 && ps.pad) {
        int fw, fh;
        fitBox(int(p->openW), int(p->openH), contentAspect(f->width, f->height, ps, pixelAspectOf(s, f)), &fw, &fh);
        cw = std::clamp(int(std::lround(double(fw) * vw / p->openW)), 1, vw);
        ch = std::clamp(int(std::lround(double(fh) * vh / p->openH)), 1, vh);
        if (cw != vw || ch != vh)
            for (int y = 0; y < vh; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(out->data[0] + size_t(y) * stride);
                std::fill(row, row + vw, ps.padColor);
            }
    }
    f = shownPicture(p, cw, ch);
    s.viewSws = sws_getCachedContext(s.viewSws, f->width, f->height, AVPixelFormat(f->format), cw, ch, AV_PIX_FMT_BGRA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.viewSws) {
        av_frame_free(&out);
        return nullptr;
    }
    swsToBgra(s.viewSws, f, out->data[0] + size_t((vh - ch) / 2) * stride + size_t((vw - cw) / 2) * 4, stride, cw, ch);
    if (cw != vw || ch != vh) paintBars(out->data[0], stride, vw, vh, cw, ch, ps.padColor);
    av_frame_free(&s.viewFrame);
    s.viewFrame = out;
    s.viewKey = key;
    return out;
}

// The processed picture at the open size with its overlays; `src` gets the upright
// source picture when asked for.
Picture processed(Player* p, const EditModel& settings, uint64_t generation, Picture* src) {
    Source& s = p->src;
    const PictureSettings ps = PictureSettings::from(settings);
    // Opened at its own size, a plain picture goes to that size in one conversion too (a
    // 4K one copied whole twice more cost a player more than its decoding), with no bar
    // for the rounding of its size, as render() makes it.
    int outW = int(p->openW), outH = int(p->openH);
    PictureSettings plain = ps;
    if ((outW <= 0 || outH <= 0) && s.current &&
        renderedSize(s.current->width, s.current->height, ps, 0, 0, &outW, &outH, pixelAspectOf(s, s.current)))
        plain.pad = false;
    Picture out;
    if (src || !plainPicture(s, plain, outW, outH) || !renderPlain(p, plain, outW, outH, &out)) {
        Picture own = toBgra(shownPicture(p), s.rotation, s.flip, s.sar);
        out = render(own, ps, int(p->openW), int(p->openH));
        if (src) *src = std::move(own);
    }
    s.compositor.apply(out, settings, generation, p->currentPts);
    burnSubtitles(p, out, settings, p->currentPts);
    return out;
}

Frame* frameOf(const Picture& pic, int64_t pts) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_BGRA;
    f->width = pic.width;
    f->height = pic.height;
    Frame* out = nullptr;
    if (av_frame_get_buffer(f, 32) >= 0) {
        for (int y = 0; y < f->height; ++y)
            std::memcpy(f->data[0] + int64_t(y) * f->linesize[0], pic.bgra.data() + size_t(y) * f->width * 4, size_t(f->width) * 4);
        f->pts = pts;
        out = frameFromAV(f, pts, true);
    }
    av_frame_free(&f);
    return out;
}

}  // namespace

void deliver(Player* p, bool originalToo) {
    Source& s = p->src;
    if (!s.current) return;
    if (const int ms = g_slowPictureMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    uint64_t generation = 0;
    const EditModel settings = settingsCopy(p, &generation);
    const bool wantOriginal = originalToo && p->callbacks.lock()->original;
    if (!wantOriginal) {
        if (const AVFrame* shown = viewPicture(p, settings, PictureSettings::from(settings), generation)) {
            // Read-backs render the open size when they ask (keepProcessed).
            {
                auto r = p->rendered.lock();
                r->picture = Picture();
                r->pts = p->currentPts;
                r->has = true;
                p->renderedStale = false;
            }
            auto cb = p->callbacks.lock();
            if (cb->processed) lendFrame(p, shown, cb->processed, cb->processedUser);
            return;
        }
    }
    Picture src;
    const Picture out = processed(p, settings, generation, wantOriginal ? &src : nullptr);
    {
        auto r = p->rendered.lock();
        r->picture = out;
        r->pts = p->currentPts;
        r->has = true;
        p->renderedStale = false;
    }
    auto cb = p->callbacks.lock();
    if (originalToo && cb->original) lend(p, src, cb->original, cb->originalUser);
    // The original callback may have released the player: that clears both callbacks.
    if (cb->processed) lend(p, out, cb->processed, cb->processedUser);
}

void keepProcessed(Player* p) {
    Source& s = p->src;
    if (!s.current) return;
    uint64_t generation = 0;
    const EditModel settings = settingsCopy(p, &generation);
    Picture out = processed(p, settings, generation, nullptr);
    auto r = p->rendered.lock();
    r->picture = out;
    r->pts = p->currentPts;
    r->kept = std::move(out);
    r->keptPts = r->pts;
    r->has = true;
    p->renderedStale = false;
}

// The processed picture at the open size for a read-back: the kept one, or, when the
// last delivery went at the view's size, rendered now by the worker.
static Picture heldPicture(Player* p, bool fresh, int64_t* pts = nullptr) {
    Picture pic;
    bool rendered = false;
    {
        auto r = p->rendered.lock();
        if (r->has && !(fresh && p->renderedStale)) {
            pic = r->picture;
            rendered = true;
            if (pts) *pts = r->pts;
        }
    }
    const bool viewOnly = rendered && pic.empty() && p->kind != KX_PLAYER_PIPELINE;
    if (!pic.empty() || !p->hasPicture || (!viewOnly && !fresh)) return pic;
    if (onWorker(p))
        keepProcessed(p);
    else if (p->worker.joinable()) {
        p->rendered.lock()->keptPts = -1;
        post(p, [](PendingRequest& r) { r.keep = true; }, true);
    } else
        return pic;
    auto r = p->rendered.lock();
    if (r->keptPts < 0) return Picture();
    if (pts) *pts = r->keptPts;
    return r->kept;
}

void clearCallbacks(Player* p) { *p->callbacks.lock() = Callbacks(); }

void resetPresenter(Player* p) {
    Source& s = p->src;
    sws_freeContext(s.presentSws);
    s.presentSws = nullptr;
    sws_freeContext(s.viewSws);
    s.viewSws = nullptr;
    sws_freeContext(s.shrinkSws);
    s.shrinkSws = nullptr;
    av_frame_free(&s.shown);
    av_frame_free(&s.viewFrame);
    av_buffer_pool_uninit(&s.viewPool);
    s.viewPoolSize = 0;
    s.viewKey = Source::ViewKey();
    s.compositor = Compositor();
    s.subtitles.reset();
    s.subtitleKey.clear();
    s.subtitleLast = INT64_MIN;
    s.behind = false;
    *p->rendered.lock() = Rendered();
}

// The source's own sound has all been decoded: the demuxer ended, the sound
// track was taken to its end mark, or the sound decoded so far reaches the end
// of its stream. A sound track still being fed has not ended: padding it would
// push its later sound behind the silence.
static bool ownSoundEnded(Player* p) {
    Source& s = p->src;
    if (s.eof || s.readAll || p->aIndex < 0) return true;
    if (s.trackMode) return !s.aSrc || s.aSrc->atEnd();
    if (!s.fmt) return true;
    const AVStream* st = s.fmt->streams[p->aIndex];
    if (st->duration <= 0) return false;
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t endUs = av_rescale_q(start + st->duration, st->time_base, AV_TIME_BASE_Q) - s.zeroUs;
    const int64_t decoded = fifoEnd(p);
    return decoded != INT64_MIN && decoded >= endUs - 50000;
}

namespace {

// Sound decoded less far ahead of the clock than this is read before pictures are decoded
// or shown: the sound goes on however long the pictures take.
constexpr int64_t kSoundLowUs = 150000;

// While the pictures come late, the decoder passes over those no other picture refers to:
// most would be dropped too, and decoding them takes the time the others need. Only for
// the rounds of playback: seeks and steps decode every picture.
struct LateDecoding {
    AVCodecContext* dec;
    explicit LateDecoding(Source& s) : dec(s.behind ? s.vdec : nullptr) {
        if (dec) dec->skip_frame = AVDISCARD_NONREF;
    }
    ~LateDecoding() { end(); }
    void end() {
        if (dec) dec->skip_frame = AVDISCARD_DEFAULT;
        dec = nullptr;
    }
};

}  // namespace

// One round of playback; false when the worker should wait a little.
bool playRound(Player* p) {
    Source& s = p->src;
    LateDecoding late(s);
    refreshBackgrounds(p);
    const bool hasVideo = p->vIndex >= 0, hasAudio = p->aIndex >= 0 && p->outChannels > 0;
    // Keep a picture and about half a second of sound decoded ahead. A picture that is due
    // is shown first while the sound lasts a while yet; the pictures' packets read on the
    // way to the sound are kept and decoded when a picture is wanted (readOne).
    int guard = 0;
    while (!s.eof && guard++ < 64) {
        const bool needVideo = hasVideo && s.videoQueue.empty();
        const int64_t end = hasAudio ? fifoEnd(p) : INT64_MAX, now = clockNow(p);
        // Sound that has all been decoded wants no more reading, but in a file of sound
        // alone, which reads on to its end.
        const bool soundEnded = hasAudio && ownSoundEnded(p);
        const bool needAudio = hasAudio && (end == INT64_MIN || end - now < 500000) && !(hasVideo && soundEnded);
        if (!needVideo && !needAudio) break;
        if (!s.videoQueue.empty() && end != INT64_MIN && (end - now > kSoundLowUs || soundEnded) &&
            framePts(p, s.videoQueue.front(), true) <= now)
            break;
        // Sound about to run out is read before the next picture is decoded.
        const bool soundFirst = needAudio && (end == INT64_MIN || end - now < kSoundLowUs) && !soundEnded;
        if (!readOne(p, (soundFirst || !needVideo) && !s.readAll)) break;
    }
    const int64_t clock = clockNow(p);
    const bool background = p->backgrounds.with([](BackgroundSet& b) { return b.sounds && !b.sounds->empty(); });
    if (background && p->state.load() == Playing && (!hasAudio || ownSoundEnded(p)))
        padSilence(p, clock, clock + 300000);
    if (!p->soundActive) consumeAudioUpTo(p, clock);
    if (!s.videoQueue.empty()) {
        AVFrame* f = s.videoQueue.front();
        int64_t t = framePts(p, f, true);
        if (t != INT64_MIN && t > clock) return false;
        s.videoQueue.pop_front();
        // Late pictures are dropped, except the newest one due, so that the pictures keep
        // up with the clock when showing them takes longer than they last. A picture
        // without a time ("no time" is INT64_MIN) is never taken as late.
        bool dropped = false;
        while (t != INT64_MIN && clock - t >= 2 * p->frameDur) {
            // The next picture of a file is decoded to see whether it is due too (tracks
            // are not waited for). Sound about to run out is read first: the late picture
            // waits in the queue.
            const int64_t soundEnd = hasAudio && !ownSoundEnded(p) ? fifoEnd(p) : INT64_MIN;
            if (soundEnd != INT64_MIN && soundEnd - clockNow(p) < kSoundLowUs) {
                s.videoQueue.push_front(f);
                s.behind = true;
                return true;
            }
            for (int n = 0; s.videoQueue.empty() && !s.trackMode && n < 64 && readOne(p); ++n) {
            }
            if (s.videoQueue.empty()) break;
            const int64_t nt = framePts(p, s.videoQueue.front(), true);
            if (nt == INT64_MIN || nt > clock) break;
            av_frame_free(&f);
            f = s.videoQueue.front();
            s.videoQueue.pop_front();
            t = nt;
            ++p->droppedPictures;
            dropped = true;
        }
        s.behind = dropped || (t != INT64_MIN && clock - t >= p->frameDur);
        setCurrent(p, f);
        deliver(p, true);
        return true;
    }
    if (!s.eof || clock < mediaEnd(p) - 5000) return false;
    if (settingInt(p, field::Loop)) {
        late.end();  // the seek decodes every picture
        doSeek(p, 0, 0);
        deliver(p, true);
        return true;
    }
    p->fifo.lock()->samples.clear();  // anything left was due already
    freezeClockAt(p, std::max<int64_t>(clock, 0), Completed);
    return false;
}

// ---- calls ----

int written::PlayerSetVideoFrameHandle(KXCodecPlayerHandle h, KXCodecFrameCallback fn, void* user) {
    Player* p = player(h);
    if (!p) return 0;
    auto cb = p->callbacks.lock();
    cb->processed = fn;
    cb->processedUser = user;
    return 1;
}

int written::PlayerSetOriginalVideoFrameHandle(KXCodecPlayerHandle h, KXCodecFrameCallback fn, void* user) {
    Player* p = player(h);
    if (!p) return 0;
    auto cb = p->callbacks.lock();
    cb->original = fn;
    cb->originalUser = user;
    return 1;
}

int written::PlayerShowVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    post(p, [](PendingRequest& r) { r.show = true; }, false);
    return 1;
}

int written::PlayerUpdateVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    const int64_t t = std::max<int64_t>(0, p->currentPts.load());
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = 0; r.show = true; }, false);
    return 1;
}

// Pictures behind the settings (a painted watermark track) may have changed: draw the overlays again.
int written::PlayerRefreshVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    touchSettings(p);
    return PlayerShowVideoFrame(h);
}

unsigned char* written::PlayerCaptureVideoImage(KXCodecPlayerHandle h, uint32_t width, uint32_t height, uint32_t) {
    Player* p = player(h);
    if (!p || width > 16384 || height > 16384) return nullptr;
    // Not rendered since the picture changed (a seek, a step), or only at the view's
    // size: the worker renders it now.
    Picture pic = heldPicture(p, true);
    if (pic.empty()) return nullptr;
    if (width && height && (int(width) != pic.width || int(height) != pic.height)) pic = scaled(pic, int(width), int(height));
    return makeBmp(pic.bgra.data(), pic.width * 4, pic.width, pic.height);
}

uint32_t written::PlayerGetVideoImageSize(KXCodecPlayerHandle, const unsigned char* image) {
    if (!image) return 0;
    return uint32_t(image[2]) | uint32_t(image[3]) << 8 | uint32_t(image[4]) << 16 | uint32_t(image[5]) << 24;
}

int written::PlayerFreeVideoImage(KXCodecPlayerHandle, unsigned char* image) {
    std::free(image);
    return 1;
}

int written::PlayerSetOutputSize(KXCodecPlayerHandle h, int32_t width, int32_t height) {
    Player* p = player(h);
    if (!p) return 0;
    p->pipeW = width;
    p->pipeH = height;
    return 1;
}

KXCodecFrameHandle written::PlayerGetVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return nullptr;
    int64_t pts = 0;
    const Picture pic = heldPicture(p, false, &pts);
    if (pic.empty()) return nullptr;
    return frameOf(pic, pts);
}

// The frame pipeline (kind 1): the newest picture of the live track, rendered now.
int pipelineStep(Player* p) {
    if (!p->src.track) return 0;
    AVFrame* f = nullptr;
    if (!p->src.track->newestFrame(&f)) return 0;
    const int64_t pts = f->pts == AV_NOPTS_VALUE ? 0 : f->pts;
    Picture src = toBgra(f, 0, 0);
    av_frame_free(&f);
    p->srcW = src.width;
    p->srcH = src.height;
    const EditModel settings = settingsCopy(p);
    const int w = p->pipeW > 0 ? p->pipeW.load() : int(p->openW), hh = p->pipeH > 0 ? p->pipeH.load() : int(p->openH);
    Picture out = render(src, PictureSettings::from(settings), w, hh);
    auto r = p->rendered.lock();
    r->picture = std::move(out);
    r->pts = pts;
    r->has = true;
    return 1;
}

}  // namespace kx
