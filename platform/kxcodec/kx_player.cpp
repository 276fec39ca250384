// Players: file/stream players with or without sound output, the synchronous frame
// pipeline on a live video track, and the pull-mode sound reader.
//
// A file player has one worker thread (demux, decode, present, callbacks) and, with
// sound output, one sound thread writing to PulseAudio. The clock is the monotonic
// clock scaled by the speed, pulled gently toward the sound position while the sound
// server reports one close to it (servers that consume in large blocks, like a null
// sink, would otherwise stall playback).
#include "kx_background.h"
#include "kx_compositor.h"
#include "kx_model.h"
#include "kx_picture.h"
#include "kx_sound.h"
#include "kx_subtitles.h"
#include "kx_tables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace kx {
namespace {

enum PlayState { Closed, Stopped, Paused, Playing, Completed };

struct PendingRequest {
    bool seek = false;
    int64_t seekTarget = 0;
    int seekMode = 0;  // 0 exact, 1 key frame at or before, 2 within the scrub tolerance
    int step = 0;
    bool show = false;
    int audioStream = -1;  // switch the sound to this stream of the file
    int videoStream = -1;  // switch the pictures to this stream of the file
};

struct Player : Object {
    Player() : Object(FamPlayer) {}
    std::atomic<int> refs{1};
    int kind = -1;

    // Callbacks: the recursive lock is held while one runs, so unregistering waits for
    // a running callback (and a callback may unregister itself).
    std::recursive_mutex cbMutex;
    KXCodecFrameCallback cb = nullptr, origCb = nullptr;
    void* cbUser = nullptr;
    void* origUser = nullptr;

    // Settings: the live model and the batch being collected.
    std::mutex settingsMutex;
    EditModel model, pending;
    int batch = 0;
    uint64_t nextSlotId = 1;
    uint64_t generation = 1;  // changes with every change of the live model

    // Source and decoding (owned by the worker once it runs).
    std::mutex openMutex;  // held during an open; release waits for it
    std::string path;
    Stream* stream = nullptr;
    Track* track = nullptr;  // kind 1
    Track* vSrc = nullptr;   // kind -10241
    Track* aSrc = nullptr;
    bool trackMode = false;
    std::atomic<bool> audioOff{false};  // audio index -1
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    std::atomic<int> vIndex{-1}, aIndex{-1};  // written by the worker, read by queries
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    SwrContext* swr = nullptr;
    int outRate = 0, outChannels = 0;
    int rotation = 0, flip = 0;
    uint32_t openW = 0, openH = 0;
    int64_t frameDur = 40000;
    int64_t durationUs = 0;
    int64_t audioEnd = INT64_MIN;  // end of the sound decoded so far
    bool eof = false;
    std::deque<AVFrame*> videoQueue;
    AVFrame* current = nullptr;  // worker-owned
    std::atomic<int64_t> currentPts{-1};
    std::atomic<bool> hasPicture{false};
    std::atomic<bool> renderedStale{true};  // the current picture changed since the last rendering
    std::atomic<int> srcW{0}, srcH{0};      // the current picture, upright

    // Overlays drawn over processed pictures (worker-owned).
    Compositor compositor;
    std::unique_ptr<SubtitleBurner> subtitles;
    std::string subtitleKey;
    int64_t subtitleLast = INT64_MIN;

    // Background sound: loaded by the worker, mixed where the sound is presented.
    std::mutex backgroundMutex;
    std::shared_ptr<const std::vector<BackgroundSound>> backgrounds;
    uint64_t backgroundGeneration = 0;
    std::string backgroundKey;

    // Kind 2 output format, kind 1 output size.
    int pullChannels = 0, pullFormat = -1;
    int32_t pipeW = -1, pipeH = -1;

    // Rendered picture (processed), for captures and kind 1.
    std::mutex pictureMutex;
    Picture rendered;
    int64_t renderedPts = -1;
    bool hasRendered = false;

    // State and requests.
    std::mutex m;
    std::condition_variable cv;
    std::atomic<int> state{Closed};
    PendingRequest req;
    uint64_t reqSerial = 0, doneSerial = 0;
    std::atomic<bool> quit{false};   // read by the sound thread under its own lock
    bool finishOnWorker = false;     // released from inside its own callback
    bool scrubbing = false;
    int64_t scrubTolerance = 0, scrubLast = -1;
    std::thread worker, soundThread;

    // Clock.
    std::mutex clockMutex;
    int64_t clockBase = 0, wallBase = 0;
    std::atomic<int> speed{100};
    bool soundActive = false;
    bool soundClockValid = false;  // reset on every clock jump

    // Sound FIFO (interleaved float at outRate/outChannels).
    std::mutex audioMutex;
    std::condition_variable audioCv;
    std::deque<float> fifo;
    int64_t fifoPts = 0;  // time of fifo.front()
    bool fifoValid = false;
    SoundOut sound;
    bool soundFlush = false;

    // Level data of presented sound.
    std::mutex levelMutex;
    std::vector<float> levels;  // interleaved
    int64_t levelPts = 0;
};

Player* player(void* h) { return as<Player>(h, FamPlayer); }

bool onWorker(const Player* p) { return p->worker.joinable() && p->worker.get_id() == std::this_thread::get_id(); }

int64_t ptsUs(const AVStream* st, const AVFrame* f) {
    const int64_t t = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (t == AV_NOPTS_VALUE) return INT64_MIN;
    int64_t us = av_rescale_q(t, st->time_base, AV_TIME_BASE_Q);
    if (st->start_time != AV_NOPTS_VALUE) us -= av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
    return us;
}

// Presentation time of a decoded or pushed frame, microseconds from the media start.
int64_t framePts(Player* p, const AVFrame* f, bool video) {
    if (p->trackMode) {
        if (f->pts == AV_NOPTS_VALUE) return INT64_MIN;
        const Track* t = video ? p->vSrc : p->aSrc;
        return f->pts - (t && t->startUs > 0 ? t->startUs : 0);
    }
    return ptsUs(p->fmt->streams[video ? p->vIndex : p->aIndex], f);
}

bool hasSource(const Player* p) { return p->fmt || p->trackMode; }

// ---- settings ----
EditModel settingsCopy(Player* p, uint64_t* generation = nullptr) {
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    if (generation) *generation = p->generation;
    return p->model;
}

uint64_t settingsGeneration(Player* p) {
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    return p->generation;
}

int64_t settingInt(Player* p, const char* key, int64_t def) {
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    return p->model.getInt(key, 0, def);
}

// ---- clock ----
int64_t clockNow(Player* p) {
    std::lock_guard<std::mutex> lock(p->clockMutex);
    if (p->state.load() != Playing) return p->clockBase;
    return p->clockBase + (nowUs() - p->wallBase) * p->speed.load() / 100;
}

void setClock(Player* p, int64_t t) {
    std::lock_guard<std::mutex> lock(p->clockMutex);
    p->clockBase = t;
    p->wallBase = nowUs();
    p->soundClockValid = false;
}

// Freezes (pause) or restarts (play) the clock at its current value.
void freezeClock(Player* p, bool running) {
    const int64_t t = clockNow(p);
    std::lock_guard<std::mutex> lock(p->clockMutex);
    p->clockBase = t;
    p->wallBase = nowUs();
    p->soundClockValid = false;
    (void)running;
}

// ---- overlays ----
// Subtitles of a file, or of a subtitle stream of the played file, burnt into the
// processed picture. The renderer only goes forward in time: a jump back builds it again.
void burnSubtitles(Player* p, Picture& out, const EditModel& m, int64_t t) {
    const std::string file = m.getString("SetSubtlFile", 0);
    const int64_t index = m.getInt("SetSubtlIndex", 0, -1);
    if (out.empty() || (file.empty() && (index < 0 || p->path.empty()))) {
        p->subtitles.reset();
        p->subtitleKey.clear();
        return;
    }
    const std::string source = file.empty() ? p->path : file;
    const int stream = file.empty() ? int(index) : -1;
    const std::string key = source + '\n' + std::to_string(stream) + '\n' + std::to_string(out.width) + 'x' +
                            std::to_string(out.height) + '\n' + subtitleStyle(m) + '\n' +
                            std::to_string(m.getInt("SetSubtlDelay", 0, 0));
    if (key != p->subtitleKey || t < p->subtitleLast) {
        p->subtitles = std::make_unique<SubtitleBurner>();
        p->subtitles->build(out.width, out.height, source, stream, m);
        p->subtitleKey = key;
    }
    p->subtitleLast = t;
    if (p->subtitles->active()) p->subtitles->apply(out, t);
}

// Decodes the background slots again when their settings changed.
void refreshBackgrounds(Player* p) {
    if (p->outChannels <= 0) return;
    uint64_t generation = settingsGeneration(p);
    if (generation == p->backgroundGeneration) return;
    const EditModel m = settingsCopy(p, &generation);
    p->backgroundGeneration = generation;
    EditModel only;
    only.backgrounds = m.backgrounds;
    const std::string key = only.dump();
    if (key == p->backgroundKey) return;
    p->backgroundKey = key;
    auto loaded = std::make_shared<const std::vector<BackgroundSound>>(loadBackgrounds(m, p->outRate, p->outChannels));
    std::lock_guard<std::mutex> lock(p->backgroundMutex);
    p->backgrounds = std::move(loaded);
}

// Adds the background sound at media time `ptsUs` to presented sound (interleaved float).
void mixBackgroundSound(Player* p, std::vector<float>& buf, int64_t ptsUs) {
    std::shared_ptr<const std::vector<BackgroundSound>> sounds;
    {
        std::lock_guard<std::mutex> lock(p->backgroundMutex);
        sounds = p->backgrounds;
    }
    if (!sounds || sounds->empty() || buf.empty() || p->outChannels <= 0) return;
    AVFrame* f = av_frame_alloc();
    if (!f) return;
    f->format = AV_SAMPLE_FMT_FLT;
    f->nb_samples = int(buf.size() / size_t(p->outChannels));
    av_channel_layout_default(&f->ch_layout, p->outChannels);
    f->data[0] = reinterpret_cast<uint8_t*>(buf.data());  // borrowed, not freed with the frame
    f->linesize[0] = int(buf.size() * sizeof(float));
    f->extended_data = f->data;
    mixBackgrounds(*sounds, f, av_rescale(std::max<int64_t>(0, ptsUs), p->outRate, 1000000));
    f->data[0] = nullptr;
    av_frame_free(&f);
}

// ---- pictures and callbacks ----
void deliver(Player* p, bool originalToo) {
    if (!p->current) return;
    uint64_t generation = 0;
    const EditModel settings = settingsCopy(p, &generation);
    Picture src = toBgra(p->current, p->rotation, p->flip);
    Picture out = render(src, PictureSettings::from(settings), int(p->openW), int(p->openH));
    p->compositor.apply(out, settings, generation, p->currentPts);
    burnSubtitles(p, out, settings, p->currentPts);
    {
        std::lock_guard<std::mutex> lock(p->pictureMutex);
        p->rendered = out;
        p->renderedPts = p->currentPts;
        p->hasRendered = true;
        p->renderedStale = false;
    }
    auto lend = [&](const Picture& pic, KXCodecFrameCallback fn, void* user) {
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
            fr->durationUs = uint64_t(p->frameDur);
            fn(user, fr);
            delete fr;
        }
        av_frame_free(&f);
    };
    std::lock_guard<std::recursive_mutex> lock(p->cbMutex);
    if (originalToo && p->origCb) lend(src, p->origCb, p->origUser);
    // The original callback may have released the player: it clears both callbacks.
    if (p->cb) lend(out, p->cb, p->cbUser);
}

// ---- decoding ----
void pushAudio(Player* p, AVFrame* f) {
    const int64_t pts = framePts(p, f, false);
    if (p->trackMode && !p->swr && p->outChannels > 0) {
        // Pushed sound is converted from whatever format its first block has.
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, p->outChannels);
        if (swr_alloc_set_opts2(&p->swr, &outLayout, AV_SAMPLE_FMT_FLT, p->outRate, &f->ch_layout, AVSampleFormat(f->format),
                                f->sample_rate > 0 ? f->sample_rate : p->outRate, 0, nullptr) < 0 ||
            swr_init(p->swr) < 0)
            swr_free(&p->swr);
        av_channel_layout_uninit(&outLayout);
    }
    if (!p->swr) return;
    const int maxOut = swr_get_out_samples(p->swr, f->nb_samples) + 32;
    std::vector<float> buf(size_t(maxOut) * p->outChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    const int got = swr_convert(p->swr, out, maxOut, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    std::lock_guard<std::mutex> lock(p->audioMutex);
    if (!p->fifoValid || p->fifo.empty()) {
        p->fifoPts = pts != INT64_MIN ? pts : p->fifoPts;
        p->fifoValid = true;
    }
    p->fifo.insert(p->fifo.end(), buf.begin(), buf.begin() + size_t(got) * p->outChannels);
    const int64_t end = p->fifoPts + int64_t(p->fifo.size() / size_t(p->outChannels)) * 1000000 / p->outRate;
    p->audioEnd = std::max(p->audioEnd, end);
    p->audioCv.notify_all();
}

int64_t fifoEnd(Player* p) {
    std::lock_guard<std::mutex> lock(p->audioMutex);
    if (!p->fifoValid) return INT64_MIN;
    return p->fifoPts + int64_t(p->fifo.size() / size_t(std::max(1, p->outChannels))) * 1000000 / std::max(1, p->outRate);
}

void receiveFrames(Player* p, AVCodecContext* dec, bool video) {
    AVFrame* f = av_frame_alloc();
    while (avcodec_receive_frame(dec, f) >= 0) {
        if (video) {
            p->videoQueue.push_back(av_frame_clone(f));
        } else {
            pushAudio(p, f);
        }
        av_frame_unref(f);
    }
    av_frame_free(&f);
}

// Takes what live tracks hold; false when nothing arrived (or both ended).
bool readTracks(Player* p) {
    bool got = false;
    if (p->vSrc && p->videoQueue.size() < 3) {
        Track::Item it;
        if (p->vSrc->pop(it, p->vSrc->live ? 0 : 20)) {
            if (it.frame) {
                p->videoQueue.push_back(it.frame);
                it.frame = nullptr;
            }
            freeItem(it);
            got = true;
        }
    }
    if (p->aSrc) {
        Track::Item it;
        if (p->aSrc->pop(it, p->vSrc || p->aSrc->live ? 0 : 20)) {
            if (it.frame) pushAudio(p, it.frame);
            freeItem(it);
            got = true;
        }
    }
    if ((!p->vSrc || p->vSrc->atEnd()) && (!p->aSrc || p->aSrc->atEnd())) {
        p->eof = true;
        return false;
    }
    return got;
}

// Reads and decodes one packet; false at the end of the media (decoders drained).
bool readOne(Player* p) {
    if (p->trackMode) return !p->eof && readTracks(p);
    if (p->eof || !p->fmt) return false;
    AVPacket* pkt = av_packet_alloc();
    const int r = av_read_frame(p->fmt, pkt);
    if (r < 0) {
        if (p->vdec) {
            avcodec_send_packet(p->vdec, nullptr);
            receiveFrames(p, p->vdec, true);
        }
        if (p->adec) {
            avcodec_send_packet(p->adec, nullptr);
            receiveFrames(p, p->adec, false);
        }
        p->eof = true;
        av_packet_free(&pkt);
        return false;
    }
    if (pkt->stream_index == p->vIndex && p->vdec) {
        if (avcodec_send_packet(p->vdec, pkt) == AVERROR(EAGAIN)) {
            receiveFrames(p, p->vdec, true);
            avcodec_send_packet(p->vdec, pkt);
        }
        receiveFrames(p, p->vdec, true);
    } else if (pkt->stream_index == p->aIndex && p->adec) {
        if (avcodec_send_packet(p->adec, pkt) == AVERROR(EAGAIN)) {
            receiveFrames(p, p->adec, false);
            avcodec_send_packet(p->adec, pkt);
        }
        receiveFrames(p, p->adec, false);
    }
    av_packet_free(&pkt);
    return true;
}

void clearQueues(Player* p) {
    for (AVFrame*& f : p->videoQueue) av_frame_free(&f);
    p->videoQueue.clear();
    {
        std::lock_guard<std::mutex> lock(p->audioMutex);
        p->fifo.clear();
        p->fifoValid = false;
        p->soundFlush = true;
        p->audioEnd = INT64_MIN;
    }
    std::lock_guard<std::mutex> lock(p->levelMutex);
    p->levels.clear();
}

void setCurrent(Player* p, AVFrame* f) {
    av_frame_free(&p->current);
    p->current = f;
    const int64_t t = f ? framePts(p, f, true) : -1;
    p->currentPts = t == INT64_MIN ? 0 : t;
    p->hasPicture = f != nullptr;
    p->renderedStale = true;
    const bool turned = (p->rotation / 90) % 2 != 0;
    p->srcW = f ? (turned ? f->height : f->width) : 0;
    p->srcH = f ? (turned ? f->width : f->height) : 0;
}

// Seeks and decodes the picture at the target: mode 0 the first picture at or after
// it (or the last one before the end), mode 1 the key frame at or before it.
void doSeek(Player* p, int64_t target, int mode) {
    if (!hasSource(p)) return;
    target = std::max<int64_t>(0, target);
    if (p->trackMode) {
        // The application refills the tracks from their seek callbacks.
        clearQueues(p);
        p->eof = false;
        if (p->vSrc) p->vSrc->seekTo(uint64_t(target));
        if (p->aSrc) p->aSrc->seekTo(uint64_t(target));
    } else {
        const int si = p->vIndex >= 0 ? p->vIndex : p->aIndex;
        const AVStream* st = p->fmt->streams[si];
        int64_t ts = av_rescale_q(target, AV_TIME_BASE_Q, st->time_base);
        if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
        if (av_seek_frame(p->fmt, si, ts, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(p->fmt, -1, 0, AVSEEK_FLAG_BACKWARD);
        if (p->vdec) avcodec_flush_buffers(p->vdec);
        if (p->adec) avcodec_flush_buffers(p->adec);
        if (p->swr) swr_init(p->swr);
        clearQueues(p);
        p->eof = false;
    }
    if (p->vIndex >= 0) {
        AVFrame* chosen = nullptr;
        while (true) {
            for (int wait = 0; p->videoQueue.empty() && !p->eof && wait < (p->trackMode ? 50 : 1000000); ++wait)
                if (!readOne(p) && !p->trackMode) break;
            if (p->videoQueue.empty()) break;
            AVFrame* f = p->videoQueue.front();
            p->videoQueue.pop_front();
            const int64_t t = framePts(p, f, true);
            av_frame_free(&chosen);
            chosen = f;
            if (mode != 0 || t == INT64_MIN || t + p->frameDur / 2 >= target) break;
        }
        if (chosen) setCurrent(p, chosen);
        // Sound before the picture is not played.
        const int64_t start = p->current ? p->currentPts.load() : target;
        std::lock_guard<std::mutex> lock(p->audioMutex);
        if (p->fifoValid && p->fifoPts < start) {
            const size_t drop = size_t((start - p->fifoPts) * p->outRate / 1000000) * size_t(p->outChannels);
            const size_t n = std::min(drop, p->fifo.size());
            p->fifo.erase(p->fifo.begin(), p->fifo.begin() + long(n));
            p->fifoPts += int64_t(n / size_t(std::max(1, p->outChannels))) * 1000000 / std::max(1, p->outRate);
        }
        setClock(p, p->current ? p->currentPts.load() : target);
    } else {
        setClock(p, target);
    }
}

// One picture forward (+1) or back (-1); false when there is none.
bool doStep(Player* p, int direction) {
    if (!hasSource(p) || p->vIndex < 0) return false;
    if (direction > 0) {
        for (int wait = 0; p->videoQueue.empty() && !p->eof && wait < (p->trackMode ? 50 : 1000000); ++wait)
            if (!readOne(p) && !p->trackMode) break;
        if (p->videoQueue.empty()) return false;
        AVFrame* f = p->videoQueue.front();
        p->videoQueue.pop_front();
        setCurrent(p, f);
        setClock(p, p->currentPts);
        return true;
    }
    const int64_t cur = p->currentPts;
    if (cur <= 0) return false;
    if (p->trackMode) {
        doSeek(p, cur - p->frameDur, 0);
        return p->currentPts < cur;
    }
    // Decode forward from the key frame before and keep the last picture before the current one.
    const AVStream* st = p->fmt->streams[p->vIndex];
    int64_t ts = av_rescale_q(std::max<int64_t>(0, cur - p->frameDur), AV_TIME_BASE_Q, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
    av_seek_frame(p->fmt, p->vIndex, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(p->vdec);
    if (p->adec) avcodec_flush_buffers(p->adec);
    clearQueues(p);
    p->eof = false;
    AVFrame* last = nullptr;
    while (true) {
        while (p->videoQueue.empty() && readOne(p)) {
        }
        if (p->videoQueue.empty()) break;
        AVFrame* f = p->videoQueue.front();
        if (framePts(p, f, true) >= cur) break;
        p->videoQueue.pop_front();
        av_frame_free(&last);
        last = f;
    }
    if (!last) return false;
    setCurrent(p, last);
    setClock(p, p->currentPts);
    return true;
}

// Feeds presented sound into the level buffer (players without sound output drop it here).
void consumeAudioUpTo(Player* p, int64_t clock) {
    std::vector<float> taken;
    int64_t takenPts = 0;
    {
        std::lock_guard<std::mutex> lock(p->audioMutex);
        if (!p->fifoValid || p->fifo.empty() || clock <= p->fifoPts) return;
        const size_t n = std::min(p->fifo.size(), size_t((clock - p->fifoPts) * p->outRate / 1000000) * size_t(p->outChannels));
        takenPts = p->fifoPts;
        taken.assign(p->fifo.begin(), p->fifo.begin() + long(n));
        p->fifo.erase(p->fifo.begin(), p->fifo.begin() + long(n));
        p->fifoPts += int64_t(n / size_t(p->outChannels)) * 1000000 / p->outRate;
    }
    mixBackgroundSound(p, taken, takenPts);
    if (settingInt(p, "EnableAudioWaveData", 0)) {
        std::lock_guard<std::mutex> lock(p->levelMutex);
        if (p->levels.empty()) p->levelPts = takenPts;
        p->levels.insert(p->levels.end(), taken.begin(), taken.end());
        const size_t cap = size_t(p->outRate) * size_t(p->outChannels) * 2;
        if (p->levels.size() > cap) {
            const size_t cut = (p->levels.size() - cap) / size_t(p->outChannels) * size_t(p->outChannels);
            p->levels.erase(p->levels.begin(), p->levels.begin() + long(cut));
        }
    }
}

int64_t mediaEnd(Player* p) {
    int64_t end = p->current ? p->currentPts + p->frameDur : 0;
    std::lock_guard<std::mutex> lock(p->audioMutex);
    if (p->audioEnd != INT64_MIN) end = std::max(end, p->audioEnd);
    return end;
}

// One round of playback; false when the worker should wait a little.
bool playRound(Player* p) {
    refreshBackgrounds(p);
    const bool hasVideo = p->vIndex >= 0, hasAudio = p->aIndex >= 0 && p->outChannels > 0;
    // Keep a picture and about half a second of sound decoded ahead.
    int guard = 0;
    while (!p->eof && guard++ < 64) {
        const bool needVideo = hasVideo && p->videoQueue.empty();
        const int64_t ahead = hasAudio ? fifoEnd(p) - clockNow(p) : INT64_MAX;
        const bool needAudio = hasAudio && (ahead == INT64_MIN || ahead < 500000 || fifoEnd(p) == INT64_MIN);
        if (!needVideo && !needAudio) break;
        if (!readOne(p)) break;
    }
    const int64_t clock = clockNow(p);
    if (!p->soundActive) consumeAudioUpTo(p, clock);
    if (!p->videoQueue.empty()) {
        AVFrame* f = p->videoQueue.front();
        int64_t t = framePts(p, f, true);
        if (t == INT64_MIN || t <= clock) {
            p->videoQueue.pop_front();
            // Late pictures are dropped, except the newest one due.
            while (!p->videoQueue.empty()) {
                const int64_t nt = framePts(p, p->videoQueue.front(), true);
                if (nt == INT64_MIN || nt > clock || clock - t < 2 * p->frameDur) break;
                av_frame_free(&f);
                f = p->videoQueue.front();
                p->videoQueue.pop_front();
                t = nt;
            }
            setCurrent(p, f);
            deliver(p, true);
            return true;
        }
        return false;
    }
    if (p->eof) {
        if (clock >= mediaEnd(p) - 5000) {
            if (settingInt(p, "EnableLoop", 0)) {
                doSeek(p, 0, 0);
                deliver(p, true);
                return true;
            }
            {
                std::lock_guard<std::mutex> lock(p->audioMutex);
                p->fifo.clear();  // anything left was due already
            }
            std::lock_guard<std::mutex> lock(p->clockMutex);
            p->clockBase = std::max<int64_t>(clock, 0);
            p->state.store(Completed);
            return false;
        }
    }
    return false;
}

// Decodes another audio stream of the file from the current position on.
void switchAudio(Player* p, int streamIndex) {
    if (!p->fmt || streamIndex == p->aIndex || unsigned(streamIndex) >= p->fmt->nb_streams) return;
    AVStream* st = p->fmt->streams[streamIndex];
    AVCodecContext* dec = openDecoder(st);
    if (!dec) return;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, std::max(1, p->outChannels));
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, p->outRate, &dec->ch_layout, dec->sample_fmt,
                            dec->sample_rate > 0 ? dec->sample_rate : p->outRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        avcodec_free_context(&dec);
        av_channel_layout_uninit(&outLayout);
        return;
    }
    av_channel_layout_uninit(&outLayout);
    if (p->aIndex >= 0) p->fmt->streams[p->aIndex]->discard = AVDISCARD_ALL;
    st->discard = AVDISCARD_DEFAULT;
    avcodec_free_context(&p->adec);
    swr_free(&p->swr);
    p->adec = dec;
    p->swr = swr;
    p->aIndex = streamIndex;
    doSeek(p, std::max<int64_t>(0, p->currentPts.load()), 0);
}

// Decodes another video stream of the file from the current position on.
void switchVideo(Player* p, int streamIndex) {
    if (!p->fmt || streamIndex == p->vIndex || unsigned(streamIndex) >= p->fmt->nb_streams) return;
    AVStream* st = p->fmt->streams[streamIndex];
    AVCodecContext* dec = openDecoder(st);
    if (!dec) return;
    if (p->vIndex >= 0) p->fmt->streams[p->vIndex]->discard = AVDISCARD_ALL;
    st->discard = AVDISCARD_DEFAULT;
    avcodec_free_context(&p->vdec);
    p->vdec = dec;
    const int64_t at = std::max<int64_t>(0, p->currentPts.load());
    p->vIndex = streamIndex;
    AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (r.num > 0 && r.den > 0) p->frameDur = std::max<int64_t>(1000, av_rescale(1000000, r.den, r.num));
    p->rotation = streamRotation(st);
    p->flip = streamFlip(st);
    doSeek(p, at, 0);
}

// Index of the n-th stream of a kind (attached pictures excluded), restricted to a programme when given.
int nthStream(const AVFormatContext* fmt, AVMediaType type, int n, int programme) {
    std::vector<int> order;
    if (programme > 0 && unsigned(programme) < fmt->nb_programs) {
        const AVProgram* prog = fmt->programs[programme];
        order.assign(prog->stream_index, prog->stream_index + prog->nb_stream_indexes);
    } else {
        for (unsigned i = 0; i < fmt->nb_streams; ++i) order.push_back(int(i));
    }
    for (int i : order) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type != type || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        if (n-- == 0) return i;
    }
    return -1;
}

void workerLoop(Player* p) {
    std::unique_lock<std::mutex> lk(p->m);
    while (!p->quit) {
        if (p->req.seek || p->req.step || p->req.show || p->req.audioStream >= 0 || p->req.videoStream >= 0) {
            PendingRequest r = p->req;
            p->req = PendingRequest();
            const uint64_t serial = p->reqSerial;
            lk.unlock();
            bool produced = false;
            if (r.seek) {
                doSeek(p, r.seekTarget, r.seekMode);
                produced = p->current != nullptr;
            }
            if (r.videoStream >= 0) switchVideo(p, r.videoStream);
            if (r.audioStream >= 0) switchAudio(p, r.audioStream);
            if (r.step) produced = doStep(p, r.step);
            if (r.show || (r.step && produced)) deliver(p, true);
            lk.lock();
            p->doneSerial = serial;
            p->cv.notify_all();
            continue;
        }
        if (p->state.load() != Playing) {
            const int64_t interval = std::clamp<int64_t>(settingInt(p, "SetTimeInterval", 50000), 5000, 1000000);
            p->cv.wait_for(lk, std::chrono::microseconds(interval));
            continue;
        }
        lk.unlock();
        const bool progressed = playRound(p);
        lk.lock();
        if (!progressed && !p->quit && !p->req.seek && !p->req.step && !p->req.show && p->req.audioStream < 0 && p->req.videoStream < 0)
            p->cv.wait_for(lk, std::chrono::milliseconds(4));
    }
}

void closeMedia(Player* p);

// The worker thread: the loop, then the end of a player released from inside its own callback.
// Nobody else holds a reference then, so no open or call can race with the teardown.
void workerMain(Player* p) {
    workerLoop(p);
    bool finish;
    {
        std::lock_guard<std::mutex> lk(p->m);
        finish = p->finishOnWorker;
    }
    if (!finish) return;
    p->worker.detach();  // the thread cannot join itself; closeMedia joins the sound thread
    closeMedia(p);
    delete p;
}

// Tempo change with the pitch kept (atempo stages of 0.5 to 2.0 each), for speeds other than 100.
class Tempo {
public:
    ~Tempo() { reset(); }
    void reset() {
        avfilter_graph_free(&graph_);
        src_ = sink_ = nullptr;
        percent_ = 0;
    }
    // Returns the processed samples (possibly none while the filter fills up).
    std::vector<float> process(const std::vector<float>& in, int rate, int channels, int percent) {
        std::vector<float> out;
        if (percent != percent_ && !build(rate, channels, percent)) return out;
        AVFrame* f = av_frame_alloc();
        f->format = AV_SAMPLE_FMT_FLT;
        f->sample_rate = rate;
        av_channel_layout_default(&f->ch_layout, channels);
        f->nb_samples = int(in.size() / size_t(channels));
        f->pts = pts_;
        pts_ += f->nb_samples;
        if (f->nb_samples > 0 && av_frame_get_buffer(f, 0) >= 0) {
            std::memcpy(f->data[0], in.data(), in.size() * sizeof(float));
            if (av_buffersrc_add_frame(src_, f) >= 0) {
                AVFrame* o = av_frame_alloc();
                while (av_buffersink_get_frame(sink_, o) >= 0) {
                    const auto* d = reinterpret_cast<const float*>(o->data[0]);
                    out.insert(out.end(), d, d + size_t(o->nb_samples) * size_t(channels));
                    av_frame_unref(o);
                }
                av_frame_free(&o);
            }
        }
        av_frame_free(&f);
        return out;
    }

private:
    bool build(int rate, int channels, int percent) {
        reset();
        graph_ = avfilter_graph_alloc();
        char args[256];
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        char layoutName[64];
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        std::snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=flt:channel_layout=%s:time_base=1/%d", rate, layoutName, rate);
        std::string chain;
        double factor = percent / 100.0;
        while (factor > 2.0) {
            chain += "atempo=2.0,";
            factor /= 2.0;
        }
        while (factor < 0.5) {
            chain += "atempo=0.5,";
            factor /= 0.5;
        }
        char last[64];
        std::snprintf(last, sizeof last, "atempo=%.6f,aformat=sample_fmts=flt", factor);
        chain += last;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        bool ok = avfilter_graph_create_filter(&src_, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph_) >= 0 &&
                  avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) >= 0;
        if (ok) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = src_;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink_;
            ok = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                 avfilter_graph_config(graph_, nullptr) >= 0;
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (!ok) {
            reset();
            return false;
        }
        percent_ = percent;
        pts_ = 0;
        return true;
    }

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int percent_ = 0;
    int64_t pts_ = 0;
};

void soundLoop(Player* p) {
    Tempo tempo;
    const size_t chunk = size_t(std::max(256, p->outRate / 50));  // 20 ms
    std::vector<float> buf;
    while (true) {
        int64_t pts = 0;
        {
            std::unique_lock<std::mutex> lk(p->audioMutex);
            p->audioCv.wait_for(lk, std::chrono::milliseconds(20), [&] {
                return p->quit || p->soundFlush || (p->state.load() == Playing && !p->fifo.empty());
            });
            if (p->quit) break;
            if (p->soundFlush) {
                p->soundFlush = false;
                lk.unlock();
                p->sound.flush();
                tempo.reset();
                continue;
            }
            if (p->state.load() != Playing || p->fifo.empty()) continue;
            // Sound that fell far behind the clock (the server stalled) is skipped.
            const int64_t clock = clockNow(p);
            if (p->fifoValid && p->fifoPts < clock - 200000) {
                const size_t late = std::min(p->fifo.size() / size_t(p->outChannels),
                                             size_t((clock - p->fifoPts) * p->outRate / 1000000));
                p->fifo.erase(p->fifo.begin(), p->fifo.begin() + long(late * size_t(p->outChannels)));
                p->fifoPts += int64_t(late) * 1000000 / p->outRate;
                if (p->fifo.empty()) continue;
            }
            const size_t n = std::min(p->fifo.size() / size_t(p->outChannels), chunk);
            buf.assign(p->fifo.begin(), p->fifo.begin() + long(n * size_t(p->outChannels)));
            p->fifo.erase(p->fifo.begin(), p->fifo.begin() + long(n * size_t(p->outChannels)));
            pts = p->fifoPts;
            p->fifoPts += int64_t(n) * 1000000 / p->outRate;
        }
        const EditModel s = settingsCopy(p);
        // The edit's volume is the source's; background sound joins after it, and the
        // output volume and mute apply to both.
        const double source = p->audioOff.load() ? 0.0 : double(s.getInt("SetAudioVolume", 0, 100)) / 100.0;
        const double output = s.getInt("SetMute", 0, 0) ? 0.0 : double(s.getInt("SetAudioRendererVolume", 0, 100)) / 100.0;
        bool background;
        {
            std::lock_guard<std::mutex> lock(p->backgroundMutex);
            background = p->backgrounds && !p->backgrounds->empty();
        }
        if (background) {
            if (source != 1.0)
                for (float& v : buf) v = float(std::clamp(v * source, -1.0, 1.0));
            mixBackgroundSound(p, buf, pts);
            if (output != 1.0)
                for (float& v : buf) v = float(std::clamp(v * output, -1.0, 1.0));
        } else if (source * output != 1.0) {
            const double gain = source * output;
            for (float& v : buf) v = float(std::clamp(v * gain, -1.0, 1.0));
        }
        if (s.getInt("EnableAudioWaveData", 0, 0)) {
            std::lock_guard<std::mutex> lock(p->levelMutex);
            if (p->levels.empty()) p->levelPts = pts;
            p->levels.insert(p->levels.end(), buf.begin(), buf.end());
            const size_t cap = size_t(p->outRate) * size_t(p->outChannels) * 2;
            if (p->levels.size() > cap) p->levels.erase(p->levels.begin(), p->levels.begin() + long(p->levels.size() - cap));
        }
        const size_t frames = buf.size() / size_t(p->outChannels);
        const int speed = p->speed.load();
        if (speed != 100) {
            const std::vector<float> stretched = tempo.process(buf, p->outRate, p->outChannels, speed);
            if (!stretched.empty()) p->sound.write(stretched.data(), stretched.size() / size_t(p->outChannels));
        } else {
            tempo.reset();
            p->sound.write(buf.data(), frames);
        }
        const int64_t written = pts + int64_t(frames) * 1000000 / p->outRate;
        const int64_t heard = written - p->sound.latencyUs() * speed / 100;
        const int64_t clock = clockNow(p);
        std::lock_guard<std::mutex> lock(p->clockMutex);
        if (p->state.load() == Playing && std::abs(heard - clock) < 120000) p->clockBase += (heard - clock) / 8;
    }
}

void stopThreads(Player* p) {
    {
        std::lock_guard<std::mutex> lk(p->m);
        p->quit = true;
    }
    p->cv.notify_all();
    {
        std::lock_guard<std::mutex> lk(p->audioMutex);
    }
    p->audioCv.notify_all();
    if (p->worker.joinable()) p->worker.join();
    if (p->soundThread.joinable()) p->soundThread.join();
    p->quit = false;
}

void closeMedia(Player* p) {
    stopThreads(p);
    p->sound.close();
    p->soundActive = false;
    clearQueues(p);
    av_frame_free(&p->current);
    p->currentPts = -1;
    p->hasPicture = false;
    p->srcW = p->srcH = 0;
    p->compositor = Compositor();
    p->subtitles.reset();
    p->subtitleKey.clear();
    p->subtitleLast = INT64_MIN;
    {
        std::lock_guard<std::mutex> lock(p->backgroundMutex);
        p->backgrounds.reset();
    }
    p->backgroundGeneration = 0;
    p->backgroundKey.clear();
    avcodec_free_context(&p->vdec);
    avcodec_free_context(&p->adec);
    swr_free(&p->swr);
    if (p->fmt) avformat_close_input(&p->fmt);
    closeStreamIO(&p->io);
    streamUnref(p->stream);
    p->stream = nullptr;
    trackUnref(p->track);
    p->track = nullptr;
    trackUnref(p->vSrc);
    trackUnref(p->aSrc);
    p->vSrc = p->aSrc = nullptr;
    p->trackMode = false;
    p->path.clear();
    p->vIndex = p->aIndex = -1;
    p->eof = false;
    p->durationUs = 0;
    {
        std::lock_guard<std::mutex> lock(p->pictureMutex);
        p->rendered = Picture();
        p->hasRendered = false;
        p->renderedPts = -1;
    }
    p->state.store(Closed);
    setClock(p, 0);
}

// Blocks until the worker has handled the request posted under `serial`.
bool waitDone(Player* p, std::unique_lock<std::mutex>& lk, uint64_t serial) {
    return p->cv.wait_for(lk, std::chrono::seconds(10), [&] { return p->doneSerial >= serial || !p->worker.joinable(); });
}

uint64_t post(Player* p, const std::function<void(PendingRequest&)>& fill, bool wait) {
    std::unique_lock<std::mutex> lk(p->m);
    if (!p->worker.joinable()) return 0;
    fill(p->req);
    const uint64_t serial = ++p->reqSerial;
    p->cv.notify_all();
    // A call from inside a callback runs on the worker: it is handled after the callback returns.
    if (wait && !onWorker(p)) waitDone(p, lk, serial);
    return serial;
}

// `filePath` is the played file's path (null for other streams).
int openSource(Player* p, Stream* s, const char* name, const char* filePath, uint32_t width, uint32_t height) {
    if (onWorker(p)) return 0;  // not from inside its own callback
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    if (!s || openAborted()) return 0;
    p->fmt = openInput(s, name, &p->io, true);
    if (!p->fmt) return 0;
    p->stream = streamRef(s);
    if (filePath) p->path = filePath;
    p->openW = width && height ? width & ~1u : 0;
    p->openH = width && height ? height & ~1u : 0;
    const bool wantVideo = p->kind != KX_PLAYER_PULL_AUDIO;
    if (wantVideo) {
        for (unsigned i = 0; i < p->fmt->nb_streams; ++i) {
            const AVStream* st = p->fmt->streams[i];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                p->vIndex = int(i);
                break;
            }
        }
    }
    p->aIndex = av_find_best_stream(p->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (p->aIndex < 0) p->aIndex = -1;
    if (p->vIndex >= 0) {
        p->vdec = openDecoder(p->fmt->streams[p->vIndex]);
        if (!p->vdec) p->vIndex = -1;
    }
    if (p->aIndex >= 0) {
        p->adec = openDecoder(p->fmt->streams[p->aIndex]);
        if (!p->adec) p->aIndex = -1;
    }
    if (p->vIndex < 0 && p->aIndex < 0) {
        closeMedia(p);
        return 0;
    }
    for (unsigned i = 0; i < p->fmt->nb_streams; ++i)
        if (int(i) != p->vIndex && int(i) != p->aIndex) p->fmt->streams[i]->discard = AVDISCARD_ALL;
    p->durationUs = p->fmt->duration > 0 ? p->fmt->duration : 0;
    if (p->vIndex >= 0) {
        const AVStream* st = p->fmt->streams[p->vIndex];
        AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (r.num > 0 && r.den > 0) p->frameDur = std::max<int64_t>(1000, av_rescale(1000000, r.den, r.num));
        p->rotation = streamRotation(st);
        p->flip = streamFlip(st);
    }
    if (p->aIndex >= 0) {
        const AVCodecParameters* ap = p->fmt->streams[p->aIndex]->codecpar;
        p->outRate = ap->sample_rate > 0 ? ap->sample_rate : 44100;
        p->outChannels = std::clamp(ap->ch_layout.nb_channels, 1, 2);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, p->outChannels);
        AVChannelLayout inLayout;
        if (av_channel_layout_copy(&inLayout, &p->adec->ch_layout) < 0 || inLayout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, std::max(1, ap->ch_layout.nb_channels));
        if (swr_alloc_set_opts2(&p->swr, &outLayout, AV_SAMPLE_FMT_FLT, p->outRate, &inLayout, p->adec->sample_fmt,
                                p->adec->sample_rate > 0 ? p->adec->sample_rate : p->outRate, 0, nullptr) < 0 ||
            swr_init(p->swr) < 0) {
            swr_free(&p->swr);
        }
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
    }
    if (p->kind == KX_PLAYER_PULL_AUDIO) {
        p->state.store(Stopped);
        return p->aIndex >= 0 ? 1 : (closeMedia(p), 0);
    }
    // Paused at 0 with the first picture decoded.
    doSeek(p, 0, 1);
    p->state.store(Paused);
    const bool wantSound = p->kind != KX_PLAYER_SILENT && p->aIndex >= 0 && p->swr;
    if (wantSound) p->soundActive = p->sound.open(p->outRate, p->outChannels, "playback");
    p->worker = std::thread(workerMain, p);
    if (p->soundActive) p->soundThread = std::thread(soundLoop, p);
    return 1;
}

bool sourceOf(void* h, std::string* path, Stream** stream) {
    Player* p = player(h);
    if (!p || !p->stream) return false;
    *stream = p->stream;
    path->clear();
    return true;
}

struct HookInstaller {
    HookInstaller() { playerSourceHook = sourceOf; }
} gHookInstaller;

void releasePlayer(Player* p) {
    if (onWorker(p)) {
        // Released from inside its own callback: nothing is delivered any more, and the
        // worker ends the player itself once the callback has returned (workerMain).
        {
            std::lock_guard<std::recursive_mutex> lock(p->cbMutex);
            p->cb = p->origCb = nullptr;
            p->cbUser = p->origUser = nullptr;
        }
        std::lock_guard<std::mutex> lk(p->m);
        p->quit = true;
        p->finishOnWorker = true;
        return;
    }
    {
        std::lock_guard<std::mutex> openLock(p->openMutex);
        closeMedia(p);
    }
    delete p;
}

// ---- generic settings and queries ----
template <class Ret>
struct PlayerCall {
    const char* name;

    Ret operator()(int) { return Ret{}; }  // creation is always written out

    template <class... A>
    Ret operator()(KXCodecPlayerHandle h, A... a) {
        Player* p = player(h);
        if constexpr (std::is_void_v<Ret>) {
            return;
        } else {
            if (!p) return Ret(0);
            const std::string n(name);
            if (n.rfind("PlayerGet", 0) == 0 || n.rfind("PlayerIs", 0) == 0 || n.rfind("PlayerHas", 0) == 0 ||
                n.rfind("PlayerCan", 0) == 0)
                return Ret(0);
            Args args;
            toArgs(args, a...);
            return Ret(store(p, std::move(args)));
        }
    }

    // Arrays whose length is the last argument are copied.
    template <class N>
    Ret operator()(KXCodecPlayerHandle h, const double* x, const double* y, N count) {
        Player* p = player(h);
        if (!p || int64_t(count) < 0 || int64_t(count) > 1024 || (count && (!x || !y))) return Ret(0);
        Args args;
        args.push_back(count ? std::vector<double>(x, x + count) : std::vector<double>());
        args.push_back(count ? std::vector<double>(y, y + count) : std::vector<double>());
        args.push_back(int64_t(count));
        return Ret(store(p, std::move(args)));
    }
    Ret operator()(KXCodecPlayerHandle h, const uint32_t* map, uint32_t count) {
        Player* p = player(h);
        if (!p || count > 1024 || (count && !map)) return Ret(0);
        Args args;
        std::vector<double> v;
        for (uint32_t i = 0; i < count; ++i) v.push_back(map[i]);
        args.push_back(v);
        args.push_back(int64_t(count));
        return Ret(store(p, std::move(args)));
    }

    int store(Player* p, Args args) {
        // The "Ex" twins of source setters fill the same setting; their extra values are ignored.
        std::string key(name);
        for (const char* twin : {"PlayerSetWatermarkImageStreamEx", "PlayerSetSubtlFileEx", "PlayerSetSubtlStreamEx",
                                 "PlayerSetAudioBackgroundFileEx", "PlayerSetAudioBackgroundStreamEx"})
            if (key == twin) key.resize(key.size() - 2);
        bool reshow = false;
        {
            std::lock_guard<std::mutex> lock(p->settingsMutex);
            EditModel& target = p->batch > 0 ? p->pending : p->model;
            if (!modelStore(target, key.c_str(), std::move(args))) return 0;
            if (p->batch == 0) ++p->generation;
            reshow = p->batch == 0 && p->model.getInt("EnableShowWhenSetting", 0, 0) != 0;
        }
        if (reshow && p->state.load() != Playing) post(p, [](PendingRequest& r) { r.show = true; }, false);
        return 1;
    }
};

}  // namespace
}  // namespace kx

using namespace kx;

namespace impl {

KXCodecPlayerHandle PlayerCreate(int kind) {
    auto* p = new Player;
    p->kind = (kind == -1 || kind == -3 || kind == 1 || kind == 2 || kind == -10241) ? kind : -1;
    return p;
}

KXCodecPlayerHandle PlayerReference(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (p) p->refs.fetch_add(1);
    return p;
}

void PlayerRelease(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (p && p->refs.fetch_sub(1) == 1) releasePlayer(p);
}

int PlayerOpenFile(KXCodecPlayerHandle h, const char* utf8Path, uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    if (!p || p->kind == KX_PLAYER_PIPELINE) return 0;
    Stream* s = openLocalFile(utf8Path);
    if (!s) return 0;
    const int ok = openSource(p, s, utf8Path, utf8Path, width, height);
    streamUnref(s);
    return ok;
}

int PlayerOpenStream(KXCodecPlayerHandle h, KXCodecStreamHandle s, uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    Stream* st = as<Stream>(s, FamStream);
    if (!p || !st || p->kind == KX_PLAYER_PIPELINE) return 0;
    return openSource(p, st, "stream", nullptr, width, height);
}

int PlayerOpenDVDEx(KXCodecPlayerHandle, const char*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

int PlayerOpenTrack(KXCodecPlayerHandle h, KXCodecTrackHandle t, uint32_t width, uint32_t height) {
    Player* p = player(h);
    Track* tr = as<Track>(t, FamTrack);
    if (!p || !tr) return 0;
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    p->track = trackRef(tr);
    p->openW = width;
    p->openH = height;
    p->state.store(Paused);
    return 1;
}

int PlayerOpenTracks(KXCodecPlayerHandle h, KXCodecTrackHandle video, KXCodecTrackHandle audio, KXCodecTrackHandle,
                     uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    Track* v = as<Track>(video, FamTrack);
    Track* a = as<Track>(audio, FamTrack);
    if (!p || (!v && !a) || p->kind == KX_PLAYER_PIPELINE || p->kind == KX_PLAYER_PULL_AUDIO) return 0;
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    p->trackMode = true;
    p->vSrc = trackRef(v);
    p->aSrc = trackRef(a);
    p->vIndex = v ? 0 : -1;
    p->aIndex = a ? 1 : -1;
    p->openW = width && height ? width & ~1u : 0;
    p->openH = width && height ? height & ~1u : 0;
    p->rotation = p->flip = 0;
    const int64_t num = settingInt(p, "SetPreviewParamC", 0);
    if (num > 0) {
        std::lock_guard<std::mutex> lock(p->settingsMutex);
        const int64_t den = std::max<int64_t>(1, p->model.getInt("SetPreviewParamC", 1, 1));
        p->frameDur = std::max<int64_t>(1000, 1000000 * den / num);
    }
    if (a) {
        std::lock_guard<std::mutex> lock(a->m);
        p->outRate = a->sampleRate ? int(a->sampleRate) : 44100;
        p->outChannels = std::clamp(int(a->channels ? a->channels : 2), 1, 2);
    }
    // The first picture, when the application has pushed one already.
    if (v) {
        for (int wait = 0; p->videoQueue.empty() && !p->eof && wait < 10; ++wait) readTracks(p);
        if (!p->videoQueue.empty()) {
            AVFrame* f = p->videoQueue.front();
            p->videoQueue.pop_front();
            setCurrent(p, f);
        }
    }
    setClock(p, 0);
    p->state.store(Paused);
    if (p->kind != KX_PLAYER_SILENT && a) p->soundActive = p->sound.open(p->outRate, p->outChannels, "playback");
    p->worker = std::thread(workerMain, p);
    if (p->soundActive) p->soundThread = std::thread(soundLoop, p);
    return 1;
}

int PlayerClose(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || onWorker(p)) return 0;  // not from inside its own callback
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    return 1;
}

int PlayerPlay(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    std::lock_guard<std::mutex> lk(p->m);
    const int st = p->state.load();
    if (st == Completed) return 1;
    if (st != Playing) {
        freezeClock(p, true);
        p->state.store(Playing);
        std::lock_guard<std::mutex> clk(p->clockMutex);
        p->wallBase = nowUs();
    }
    p->cv.notify_all();
    p->audioCv.notify_all();
    return 1;
}

int PlayerPause(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    std::lock_guard<std::mutex> lk(p->m);
    if (p->state.load() == Playing) {
        const int64_t t = clockNow(p);
        p->state.store(Paused);
        std::lock_guard<std::mutex> clk(p->clockMutex);
        p->clockBase = t;
        p->soundClockValid = false;
    }
    return p->state.load() == Paused ? 1 : 0;
}

int PlayerStop(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    if (p->kind == KX_PLAYER_PULL_AUDIO && p->fmt) {
        doSeek(p, 0, 1);
        return 1;
    }
    if (!p->worker.joinable()) return 1;
    {
        std::lock_guard<std::mutex> lk(p->m);
        p->state.store(Stopped);
    }
    post(p, [](PendingRequest& r) { r.seek = true; r.seekTarget = 0; r.seekMode = 1; }, true);
    return 1;
}

int PlayerSeek(KXCodecPlayerHandle h, uint64_t timeUs) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    const int64_t t = int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 4));
    bool scrub;
    {
        std::lock_guard<std::mutex> lk(p->m);
        scrub = p->scrubbing;
        p->scrubLast = t;
        if (p->state.load() == Completed || p->state.load() == Stopped) p->state.store(Paused);
    }
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = scrub ? 1 : 0; }, true);
    return 1;
}

int PlayerFastSeek(KXCodecPlayerHandle h, uint64_t timeUs, int) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    const int64_t t = int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 4));
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = 1; }, true);
    return 1;
}

int PlayerBeginAsyncSeek(KXCodecPlayerHandle h, uint64_t tolerance) {
    Player* p = player(h);
    if (!p) return 0;
    std::lock_guard<std::mutex> lk(p->m);
    p->scrubbing = true;
    p->scrubTolerance = int64_t(std::min<uint64_t>(tolerance, INT64_MAX / 4));
    p->scrubLast = -1;
    return 1;
}

int PlayerEndAsyncSeek(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    int64_t last;
    {
        std::lock_guard<std::mutex> lk(p->m);
        p->scrubbing = false;
        last = p->scrubLast;
    }
    if (last >= 0 && p->worker.joinable())
        post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = last; r.seekMode = 0; }, true);
    return 1;
}

int PlayerFrameStep(KXCodecPlayerHandle h, int direction) {
    Player* p = player(h);
    if (!p) return 0;
    if (p->kind == KX_PLAYER_PIPELINE) {
        if (!p->track || direction <= 0) return 0;
        AVFrame* f = nullptr;
        if (!p->track->newestFrame(&f)) return 0;
        const int64_t pts = f->pts == AV_NOPTS_VALUE ? 0 : f->pts;
        Picture src = toBgra(f, 0, 0);
        av_frame_free(&f);
        p->srcW = src.width;
        p->srcH = src.height;
        const EditModel settings = settingsCopy(p);
        const int w = p->pipeW > 0 ? p->pipeW : int(p->openW), hh = p->pipeH > 0 ? p->pipeH : int(p->openH);
        Picture out = render(src, PictureSettings::from(settings), w, hh);
        {
            std::lock_guard<std::mutex> lock(p->pictureMutex);
            p->rendered = std::move(out);
            p->renderedPts = pts;
            p->hasRendered = true;
        }
        return 1;
    }
    if (!p->worker.joinable() || direction == 0) return 0;
    int64_t before;
    {
        std::lock_guard<std::mutex> lk(p->m);
        if (p->state.load() == Playing) {
            p->state.store(Paused);
            std::lock_guard<std::mutex> clk(p->clockMutex);
            p->soundClockValid = false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(p->pictureMutex);
        before = p->renderedPts;
    }
    post(p, [&](PendingRequest& r) { r.step = direction > 0 ? 1 : -1; }, true);
    std::lock_guard<std::mutex> lock(p->pictureMutex);
    return p->renderedPts != before ? 1 : 0;
}

int PlayerKeyFrameStep(KXCodecPlayerHandle h, int direction) {
    Player* p = player(h);
    if (!p || !p->worker.joinable() || !direction) return 0;
    const int64_t cur = std::max<int64_t>(0, p->currentPts.load());
    const int64_t target = direction > 0 ? cur + 2 * p->frameDur : std::max<int64_t>(0, cur - p->frameDur);
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = target; r.seekMode = 1; r.show = true; }, true);
    return 1;
}

int PlayerChangeSpeed(KXCodecPlayerHandle h, int percent) {
    Player* p = player(h);
    if (!p) return 0;
    freezeClock(p, true);
    p->speed.store(std::clamp(percent <= 0 ? 100 : percent, 10, 1600));
    std::lock_guard<std::mutex> clk(p->clockMutex);
    p->wallBase = nowUs();
    return 1;
}

int PlayerIsRunning(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Playing ? 1 : 0; }
int PlayerIsPause(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Paused ? 1 : 0; }
int PlayerIsStop(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && (p->state.load() == Stopped || p->state.load() == Closed) ? 1 : 0;
}
int PlayerIsCompleted(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Completed ? 1 : 0; }
int PlayerCanSeek(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->fmt && p->fmt->pb && (p->fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) ? 1 : 0;
}
int PlayerHasVideo(KXCodecPlayerHandle h) { Player* p = player(h); return p && hasSource(p) && p->vIndex >= 0 ? 1 : 0; }
int PlayerHasAudio(KXCodecPlayerHandle h) { Player* p = player(h); return p && hasSource(p) && p->aIndex >= 0 ? 1 : 0; }
uint64_t PlayerGetDuration(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    if (p->trackMode) {
        int64_t end = 0;
        for (const Track* t : {p->vSrc, p->aSrc})
            if (t && t->maxEndUs.load() != INT64_MIN) end = std::max(end, t->maxEndUs.load() - std::max<int64_t>(0, t->startUs));
        return uint64_t(end);
    }
    return uint64_t(p->durationUs);
}
uint64_t PlayerGetPlayTime(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !hasSource(p)) return 0;
    return uint64_t(std::max<int64_t>(0, clockNow(p)));
}
uint64_t PlayerGetVideoTime(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->pictureMutex);
    return p->renderedPts > 0 ? uint64_t(p->renderedPts) : 0;
}
int32_t PlayerGetVideoWidth(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->fmt && p->vIndex >= 0 ? p->fmt->streams[p->vIndex]->codecpar->width : 0;
}
int32_t PlayerGetVideoHeight(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->fmt && p->vIndex >= 0 ? p->fmt->streams[p->vIndex]->codecpar->height : 0;
}
namespace {
AVRational playerAspect(Player* p) {
    if (!p || !p->fmt || p->vIndex < 0) return {0, 0};
    AVStream* st = p->fmt->streams[p->vIndex];
    AVRational sar = av_guess_sample_aspect_ratio(p->fmt, st, nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    int n = 0, d = 0;
    av_reduce(&n, &d, int64_t(st->codecpar->width) * sar.num, int64_t(st->codecpar->height) * sar.den, 1 << 30);
    return {n, d};
}
}  // namespace
int32_t PlayerGetVideoAspectRatioX(KXCodecPlayerHandle h) { return playerAspect(player(h)).num; }
int32_t PlayerGetVideoAspectRatioY(KXCodecPlayerHandle h) { return playerAspect(player(h)).den; }

int PlayerSetVideoFrameHandle(KXCodecPlayerHandle h, KXCodecFrameCallback cb, void* user) {
    Player* p = player(h);
    if (!p) return 0;
    std::lock_guard<std::recursive_mutex> lock(p->cbMutex);
    p->cb = cb;
    p->cbUser = user;
    return 1;
}

int PlayerSetOriginalVideoFrameHandle(KXCodecPlayerHandle h, KXCodecFrameCallback cb, void* user) {
    Player* p = player(h);
    if (!p) return 0;
    std::lock_guard<std::recursive_mutex> lock(p->cbMutex);
    p->origCb = cb;
    p->origUser = user;
    return 1;
}

int PlayerShowVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    post(p, [](PendingRequest& r) { r.show = true; }, false);
    return 1;
}

int PlayerUpdateVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    const int64_t t = std::max<int64_t>(0, p->currentPts.load());
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = 0; r.show = true; }, false);
    return 1;
}

// Pictures behind the settings (a painted watermark track) may have changed: draw the overlays again.
int PlayerRefreshVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    {
        std::lock_guard<std::mutex> lock(p->settingsMutex);
        ++p->generation;
    }
    return PlayerShowVideoFrame(h);
}

int PlayerBeginSettings(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    if (p->batch++ == 0) p->pending = p->model;
    return 1;
}

int PlayerEndSettings(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    {
        std::lock_guard<std::mutex> lock(p->settingsMutex);
        if (p->batch == 0) return 1;
        if (--p->batch > 0) return 1;
        p->model = p->pending;
        p->pending = EditModel();
        ++p->generation;
    }
    if (p->worker.joinable() && p->state.load() != Playing) post(p, [](PendingRequest& r) { r.show = true; }, false);
    return 1;
}

unsigned char* PlayerCaptureVideoImage(KXCodecPlayerHandle h, uint32_t width, uint32_t height, uint32_t) {
    Player* p = player(h);
    if (!p || width > 16384 || height > 16384) return nullptr;
    Picture pic;
    {
        std::lock_guard<std::mutex> lock(p->pictureMutex);
        if (p->hasRendered && !p->renderedStale) pic = p->rendered;
    }
    // Not rendered since the picture changed (a seek, a step): have the worker render it now.
    if (pic.empty() && p->hasPicture && p->worker.joinable() && !onWorker(p)) {
        post(p, [](PendingRequest& r) { r.show = true; }, true);
        std::lock_guard<std::mutex> lock(p->pictureMutex);
        pic = p->rendered;
    }
    if (pic.empty()) return nullptr;
    if (width && height && (int(width) != pic.width || int(height) != pic.height)) pic = scaled(pic, int(width), int(height));
    return makeBmp(pic.bgra.data(), pic.width * 4, pic.width, pic.height);
}

uint32_t PlayerGetVideoImageSize(KXCodecPlayerHandle, const unsigned char* image) {
    if (!image) return 0;
    return uint32_t(image[2]) | uint32_t(image[3]) << 8 | uint32_t(image[4]) << 16 | uint32_t(image[5]) << 24;
}

int PlayerFreeVideoImage(KXCodecPlayerHandle, unsigned char* image) {
    std::free(image);
    return 1;
}

KXCodecWaveData* PlayerGetAudioWaveData(KXCodecPlayerHandle h, uint32_t) {
    Player* p = player(h);
    if (!p || p->outChannels <= 0) return nullptr;
    std::vector<float> taken;
    int64_t pts;
    {
        std::lock_guard<std::mutex> lock(p->levelMutex);
        if (p->levels.empty()) return nullptr;
        taken.swap(p->levels);
        pts = p->levelPts;
    }
    AVFrame* a = av_frame_alloc();
    a->format = AV_SAMPLE_FMT_FLT;
    a->nb_samples = int(taken.size() / size_t(p->outChannels));
    a->sample_rate = p->outRate;
    av_channel_layout_default(&a->ch_layout, p->outChannels);
    unsigned char* block = nullptr;
    if (a->nb_samples > 0 && av_frame_get_buffer(a, 0) >= 0) {
        std::memcpy(a->data[0], taken.data(), size_t(a->nb_samples) * size_t(p->outChannels) * sizeof(float));
        block = buildLevelBlock(a, 1, pts, 0);
    }
    av_frame_free(&a);
    return block;
}

int PlayerFreeAudioWaveData(KXCodecPlayerHandle, KXCodecWaveData* block) {
    std::free(block);
    return 1;
}

int PlayerSetAudioOutputFormat(KXCodecPlayerHandle h, int32_t channels, int32_t sampleFormat) {
    Player* p = player(h);
    if (!p || channels < 0 || channels > 8) return 0;
    p->pullChannels = channels;
    p->pullFormat = sampleFormat;
    return 1;
}

KXCodecFrameHandle PlayerGetAudioFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || p->kind != KX_PLAYER_PULL_AUDIO || !p->fmt || !p->adec) return nullptr;
    AVFrame* f = av_frame_alloc();
    Frame* out = nullptr;
    while (!out) {
        const int r = avcodec_receive_frame(p->adec, f);
        if (r == AVERROR(EAGAIN)) {
            AVPacket* pkt = av_packet_alloc();
            bool fed = false;
            while (av_read_frame(p->fmt, pkt) >= 0) {
                const bool mine = pkt->stream_index == p->aIndex;
                if (mine) avcodec_send_packet(p->adec, pkt);
                av_packet_unref(pkt);
                if (mine) {
                    fed = true;
                    break;
                }
            }
            if (!fed) avcodec_send_packet(p->adec, nullptr);
            av_packet_free(&pkt);
            continue;
        }
        if (r < 0) break;
        // Convert to the requested format (0 = keep the source's).
        const int channels = p->pullChannels > 0 ? p->pullChannels : f->ch_layout.nb_channels;
        const AVSampleFormat fmt = p->pullFormat >= 0 && avSampleFormat(p->pullFormat) != AV_SAMPLE_FMT_NONE
                                       ? avSampleFormat(p->pullFormat)
                                       : av_get_packed_sample_fmt(AVSampleFormat(f->format));
        AVFrame* conv = av_frame_alloc();
        conv->format = fmt;
        conv->sample_rate = f->sample_rate;
        av_channel_layout_default(&conv->ch_layout, channels);
        SwrContext* s = nullptr;
        int err = swr_alloc_set_opts2(&s, &conv->ch_layout, fmt, f->sample_rate, &f->ch_layout, AVSampleFormat(f->format),
                                      f->sample_rate, 0, nullptr);
        if (err >= 0) err = swr_convert_frame(s, conv, f);
        if (err < 0) logError("sound reader: conversion failed (%d)", err);
        if (err >= 0) {
            const int64_t t = ptsUs(p->fmt->streams[p->aIndex], f);
            out = frameFromAV(conv, t == INT64_MIN ? 0 : t, false);
        }
        swr_free(&s);
        av_frame_free(&conv);
        av_frame_unref(f);
        if (!out) break;
    }
    av_frame_free(&f);
    return out;
}

int PlayerSetOutputSize(KXCodecPlayerHandle h, int32_t width, int32_t height) {
    Player* p = player(h);
    if (!p) return 0;
    p->pipeW = width;
    p->pipeH = height;
    return 1;
}

KXCodecFrameHandle PlayerGetVideoFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return nullptr;
    std::lock_guard<std::mutex> lock(p->pictureMutex);
    if (!p->hasRendered || p->rendered.empty()) return nullptr;
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_BGRA;
    f->width = p->rendered.width;
    f->height = p->rendered.height;
    Frame* out = nullptr;
    if (av_frame_get_buffer(f, 32) >= 0) {
        for (int y = 0; y < f->height; ++y)
            std::memcpy(f->data[0] + int64_t(y) * f->linesize[0], p->rendered.bgra.data() + size_t(y) * f->width * 4, size_t(f->width) * 4);
        f->pts = p->renderedPts;
        out = frameFromAV(f, p->renderedPts, true);
    }
    av_frame_free(&f);
    return out;
}

int PlayerSetProgrIndex(KXCodecPlayerHandle h, int32_t programme) {
    Player* p = player(h);
    if (!p) return 0;
    if (programme != 0 && (!p->fmt || programme < 0 || unsigned(programme) >= p->fmt->nb_programs)) return 0;
    {
        std::lock_guard<std::mutex> lock(p->settingsMutex);
        p->model.values["SetProgrIndex"] = Args{int64_t(programme)};
        ++p->generation;
    }
    if (!p->fmt || p->trackMode || p->fmt->nb_programs == 0) return 1;
    // The programme's first pictures and sound.
    const int v = p->vIndex >= 0 ? nthStream(p->fmt, AVMEDIA_TYPE_VIDEO, 0, programme) : -1;
    const int a = p->outChannels > 0 ? nthStream(p->fmt, AVMEDIA_TYPE_AUDIO, 0, programme) : -1;
    post(p, [&](PendingRequest& r) {
        if (v >= 0 && v != p->vIndex) r.videoStream = v;
        if (a >= 0 && a != p->aIndex) r.audioStream = a;
    }, true);
    return 1;
}

int PlayerSetVideoIndex(KXCodecPlayerHandle h, int32_t index) {
    Player* p = player(h);
    if (!p || !p->fmt || p->trackMode || p->vIndex < 0 || index < 0) return 0;
    const int found = nthStream(p->fmt, AVMEDIA_TYPE_VIDEO, index, int(settingInt(p, "SetProgrIndex", 0)));
    if (found < 0) return 0;
    if (found != p->vIndex) post(p, [&](PendingRequest& r) { r.videoStream = found; }, true);
    return 1;
}

int PlayerSetAudioIndex(KXCodecPlayerHandle h, int32_t index) {
    Player* p = player(h);
    if (!p) return 0;
    {
        std::lock_guard<std::mutex> lock(p->settingsMutex);
        p->model.values["SetAudioIndex"] = Args{int64_t(index)};
        ++p->generation;
    }
    // -1 silences the sound; another index switches to that audio stream of the file.
    p->audioOff = index < 0;
    if (index < 0 || !p->fmt || p->trackMode || p->outChannels <= 0) return 1;
    const int found = nthStream(p->fmt, AVMEDIA_TYPE_AUDIO, index, int(settingInt(p, "SetProgrIndex", 0)));
    if (found < 0) return 0;
    if (found != p->aIndex) post(p, [&](PendingRequest& r) { r.audioStream = found; }, true);
    return 1;
}

void* PlayerGetWatermarkObject(KXCodecPlayerHandle h, int32_t slot) {
    Player* p = player(h);
    if (!p || slot < 0) return nullptr;
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    if (size_t(slot) >= p->model.watermarks.size()) return nullptr;
    return &p->model.watermarks[size_t(slot)];
}

void* PlayerGetAudioBackgroundObject(KXCodecPlayerHandle h, int32_t slot) {
    Player* p = player(h);
    if (!p || slot < 0) return nullptr;
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    if (size_t(slot) >= p->model.backgrounds.size()) return nullptr;
    Slot& s = p->model.backgrounds[size_t(slot)];
    if (!s.id) s.id = p->nextSlotId++;
    return reinterpret_cast<void*>(uintptr_t(s.id));
}

int PlayerSelectAudioBackgroundObject(KXCodecPlayerHandle h, void* object) {
    Player* p = player(h);
    if (!p || !object) return 0;
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    for (size_t i = 0; i < p->model.backgrounds.size(); ++i)
        if (p->model.backgrounds[i].id == uintptr_t(object)) {
            p->model.backgroundIndex = int(i);
            ++p->generation;
            return 1;
        }
    return 0;
}

int PlayerRemoveAudioBackgroundObject(KXCodecPlayerHandle h, void* object, int32_t) {
    Player* p = player(h);
    if (!p || !object) return 0;
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    auto& held = p->model.backgrounds;
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i].id == uintptr_t(object)) {
            held.erase(held.begin() + long(i));
            if (held.empty()) held.resize(1);
            p->model.backgroundIndex = std::min(p->model.backgroundIndex, int(held.size()) - 1);
            ++p->generation;
            return 1;
        }
    return 0;
}

uint32_t PlayerSetWatermarkImageNameParam(KXCodecPlayerHandle h, const char* name, const void* data, uint32_t size) {
    Player* p = player(h);
    if (!p || size > (64u << 20) || (size && !data)) return 0;
    Args args;
    args.push_back(std::string(name ? name : ""));
    args.push_back(size ? std::string(static_cast<const char*>(data), size) : std::string());
    args.push_back(int64_t(size));
    std::lock_guard<std::mutex> lock(p->settingsMutex);
    if (p->batch == 0) ++p->generation;
    return uint32_t(modelStore(p->batch > 0 ? p->pending : p->model, "PlayerSetWatermarkImageNameParam", std::move(args)));
}

// ---- watermark read-backs: the selected slot's layout on the processed picture ----
namespace {
WatermarkReadBack playerReadBack(void* h) {
    Player* p = player(h);
    if (!p) return {};
    const EditModel m = settingsCopy(p);
    int w = 0, hh = 0;
    const int outW = p->kind == KX_PLAYER_PIPELINE && p->pipeW > 0 ? p->pipeW : int(p->openW);
    const int outH = p->kind == KX_PLAYER_PIPELINE && p->pipeH > 0 ? p->pipeH : int(p->openH);
    if (!renderedSize(p->srcW, p->srcH, PictureSettings::from(m), outW, outH, &w, &hh)) return {};
    return readBack(m, w, hh);
}
}  // namespace

double PlayerGetWatermarkImageWidth(KXCodecPlayerHandle h) { return playerReadBack(h).imageW; }
double PlayerGetWatermarkImageHeight(KXCodecPlayerHandle h) { return playerReadBack(h).imageH; }
double PlayerGetWatermarkImagePosX(KXCodecPlayerHandle h) { return playerReadBack(h).imageX; }
double PlayerGetWatermarkImagePosY(KXCodecPlayerHandle h) { return playerReadBack(h).imageY; }
double PlayerGetWatermarkTextWidth(KXCodecPlayerHandle h) { return playerReadBack(h).textW; }
double PlayerGetWatermarkTextHeight(KXCodecPlayerHandle h) { return playerReadBack(h).textH; }
double PlayerGetWatermarkTextPosX(KXCodecPlayerHandle h) { return playerReadBack(h).textX; }
double PlayerGetWatermarkTextPosY(KXCodecPlayerHandle h) { return playerReadBack(h).textY; }

int PlayerGetWatermarkImageRect(KXCodecPlayerHandle h, uint32_t, uint32_t, double* width, double* height) {
    const WatermarkReadBack r = playerReadBack(h);
    if (!r.hasImage) return 0;
    if (width) *width = r.imageW;
    if (height) *height = r.imageH;
    return 1;
}

int PlayerGetWatermarkTextRect(KXCodecPlayerHandle h, double* cornersX, double* cornersY) {
    const WatermarkReadBack r = playerReadBack(h);
    if (!r.hasText) return 0;
    for (int i = 0; i < 4; ++i) {
        if (cornersX) cornersX[i] = r.cornersX[i];
        if (cornersY) cornersY[i] = r.cornersY[i];
    }
    return 1;
}

}  // namespace impl

namespace {

#define KX_IMPL(n) {"Player" #n, reinterpret_cast<void*>(static_cast<decltype(&kxreal::Player##n)>(&impl::Player##n))}
void* playerOverride(const char* name) {
    static const std::unordered_map<std::string, void*> table = {
        KX_IMPL(Create), KX_IMPL(Reference), KX_IMPL(Release), KX_IMPL(OpenFile), KX_IMPL(OpenStream),
        KX_IMPL(OpenDVDEx), KX_IMPL(OpenTrack), KX_IMPL(OpenTracks), KX_IMPL(Close), KX_IMPL(Play), KX_IMPL(Pause),
        KX_IMPL(Stop), KX_IMPL(Seek), KX_IMPL(FastSeek), KX_IMPL(BeginAsyncSeek), KX_IMPL(EndAsyncSeek),
        KX_IMPL(FrameStep), KX_IMPL(KeyFrameStep), KX_IMPL(ChangeSpeed), KX_IMPL(IsRunning), KX_IMPL(IsPause),
        KX_IMPL(IsStop), KX_IMPL(IsCompleted), KX_IMPL(CanSeek), KX_IMPL(HasVideo), KX_IMPL(HasAudio),
        KX_IMPL(GetDuration), KX_IMPL(GetPlayTime), KX_IMPL(GetVideoTime), KX_IMPL(GetVideoWidth),
        KX_IMPL(GetVideoHeight), KX_IMPL(GetVideoAspectRatioX), KX_IMPL(GetVideoAspectRatioY),
        KX_IMPL(SetVideoFrameHandle), KX_IMPL(SetOriginalVideoFrameHandle), KX_IMPL(ShowVideoFrame),
        KX_IMPL(UpdateVideoFrame), KX_IMPL(RefreshVideoFrame), KX_IMPL(BeginSettings), KX_IMPL(EndSettings),
        KX_IMPL(CaptureVideoImage), KX_IMPL(GetVideoImageSize), KX_IMPL(FreeVideoImage), KX_IMPL(GetAudioWaveData),
        KX_IMPL(FreeAudioWaveData), KX_IMPL(SetAudioOutputFormat), KX_IMPL(GetAudioFrame), KX_IMPL(SetOutputSize),
        KX_IMPL(GetVideoFrame), KX_IMPL(SetProgrIndex), KX_IMPL(SetVideoIndex), KX_IMPL(SetAudioIndex), KX_IMPL(GetWatermarkObject),
        KX_IMPL(GetAudioBackgroundObject), KX_IMPL(SelectAudioBackgroundObject),
        KX_IMPL(RemoveAudioBackgroundObject), KX_IMPL(SetWatermarkImageNameParam), KX_IMPL(GetWatermarkImageWidth),
        KX_IMPL(GetWatermarkImageHeight), KX_IMPL(GetWatermarkImagePosX), KX_IMPL(GetWatermarkImagePosY),
        KX_IMPL(GetWatermarkImageRect), KX_IMPL(GetWatermarkTextWidth), KX_IMPL(GetWatermarkTextHeight),
        KX_IMPL(GetWatermarkTextPosX), KX_IMPL(GetWatermarkTextPosY), KX_IMPL(GetWatermarkTextRect),
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}
#undef KX_IMPL

}  // namespace

// Every player call: the written implementation when there is one, else the
// generic store (setters) or 0 (queries).
#define KX_FN(family, ret, name, params, args) KX_FN_##family(ret, name, params, args)
#define KX_IGNORE(ret, name, params, args)
#define KX_FN_Util KX_IGNORE
#define KX_FN_Yuv KX_IGNORE
#define KX_FN_DeviceList KX_IGNORE
#define KX_FN_Stream KX_IGNORE
#define KX_FN_Picture KX_IGNORE
#define KX_FN_Image KX_IGNORE
#define KX_FN_WaveData KX_IGNORE
#define KX_FN_Frame KX_IGNORE
#define KX_FN_Packet KX_IGNORE
#define KX_FN_Track KX_IGNORE
#define KX_FN_CropCalc KX_IGNORE
#define KX_FN_Info KX_IGNORE
#define KX_FN_Config KX_IGNORE
#define KX_FN_Recorder KX_IGNORE
#define KX_FN_Converter KX_IGNORE
#define KX_FN_Merger KX_IGNORE
#define KX_FN_Recognizer KX_IGNORE
#define KX_FN_Player(ret, name, params, args)                                       \
    ret kxreal::name params {                                                       \
        static const auto written = reinterpret_cast<ret(*) params>(playerOverride(#name)); \
        if (written) return written args;                                          \
        return PlayerCall<ret>{#name} args;                                         \
    }
#include "kxcodec_api.def"
