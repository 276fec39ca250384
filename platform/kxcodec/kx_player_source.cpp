// The player's source: demuxing and decoding a file or stream (or taking what live
// tracks hold), the queue of decoded pictures, seeks, steps and stream switches.
// Everything here runs on the worker, or on the opener before the worker starts.
#include "kx_picture_desc.h"
#include "kx_player.h"
#include "kx_tables.h"
#include "kxcodec_testing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kx {

namespace {
std::atomic<int> g_slowDecodingMs{0};  // a test's slow picture decoding
}  // namespace

int64_t streamPtsUs(const AVStream* st, const AVFrame* f, int64_t zeroUs) {
    const int64_t t = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (t == AV_NOPTS_VALUE) return INT64_MIN;
    return av_rescale_q(t, st->time_base, AV_TIME_BASE_Q) - zeroUs;
}

// Presentation time of a decoded or pushed frame, microseconds from the media start.
int64_t framePts(Player* p, const AVFrame* f, bool video) {
    if (p->src.trackMode) {
        if (f->pts == AV_NOPTS_VALUE) return INT64_MIN;
        const Track* t = video ? p->src.vSrc : p->src.aSrc;
        return f->pts - (t && t->startUs > 0 ? t->startUs : 0);
    }
    return streamPtsUs(p->src.fmt->streams[video ? p->vIndex : p->aIndex], f, p->src.zeroUs);
}

bool hasSource(const Player* p) { return p->src.fmt || p->src.trackMode; }

namespace {

void receiveFrames(Player* p, AVCodecContext* dec, bool video) {
    AVFrame* f = av_frame_alloc();
    while (avcodec_receive_frame(dec, f) >= 0) {
        if (video) {
            p->src.videoQueue.push_back(av_frame_clone(f));
        } else {
            pushAudio(p, f);
        }
        av_frame_unref(f);
    }
    av_frame_free(&f);
}

void sendAndReceive(Player* p, AVCodecContext* dec, AVPacket* pkt, bool video) {
    if (const int ms = video && pkt ? g_slowDecodingMs.load() : 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (avcodec_send_packet(dec, pkt) == AVERROR(EAGAIN)) {
        receiveFrames(p, dec, video);
        avcodec_send_packet(dec, pkt);
    }
    receiveFrames(p, dec, video);
}

// Takes the next picture of the queue, decoding until there is one (tracks: waiting a little).
bool fillVideoQueue(Player* p) {
    Source& s = p->src;
    for (int wait = 0; s.videoQueue.empty() && !s.eof && wait < (s.trackMode ? 50 : 1000000); ++wait)
        if (!readOne(p) && !s.trackMode) break;
    return !s.videoQueue.empty();
}

}  // namespace

// Takes what live tracks hold; false when nothing arrived (or both ended).
bool readTracks(Player* p) {
    Source& s = p->src;
    bool got = false;
    if (s.vSrc && s.videoQueue.size() < 3) {
        Track::Item it;
        if (s.vSrc->pop(it, s.vSrc->live ? 0 : 20)) {
            if (it.frame) {
                s.videoQueue.push_back(it.frame);
                it.frame = nullptr;
            }
            freeItem(it);
            got = true;
        }
    }
    if (s.aSrc) {
        Track::Item it;
        if (s.aSrc->pop(it, s.vSrc || s.aSrc->live ? 0 : 20)) {
            if (it.frame) pushAudio(p, it.frame);
            freeItem(it);
            got = true;
        }
    }
    if ((!s.vSrc || s.vSrc->atEnd()) && (!s.aSrc || s.aSrc->atEnd())) {
        s.eof = true;
        return false;
    }
    return got;
}

// Reads and decodes one packet; false at the end of the media (decoders drained). Picture
// packets read for the sound are kept to be decoded later (up to a few seconds of them):
// the sound must not wait for the pictures' decoding, which may be slower than they play
// (4K HEVC on two cores).
bool readOne(Player* p, bool forSound) {
    Source& s = p->src;
    if (s.trackMode) return !s.eof && readTracks(p);
    if (s.eof || !s.fmt) return false;
    constexpr size_t kKeptPackets = 256;
    forSound = forSound && s.vdec && s.keptPackets.size() < kKeptPackets;
    if (!forSound && !s.keptPackets.empty()) {
        AVPacket* kept = s.keptPackets.front();
        s.keptPackets.pop_front();
        sendAndReceive(p, s.vdec, kept, true);
        av_packet_free(&kept);
        return true;
    }
    AVPacket* pkt = av_packet_alloc();
    const int r = s.readAll ? AVERROR_EOF : av_read_frame(s.fmt, pkt);
    if (r < 0) {
        av_packet_free(&pkt);
        if (s.adec && !s.readAll) sendAndReceive(p, s.adec, nullptr, false);
        s.readAll = true;
        if (forSound) return false;
        if (s.vdec) sendAndReceive(p, s.vdec, nullptr, true);
        s.eof = true;
        return false;
    }
    s.links.apply(pkt);
    if (pkt->stream_index == p->vIndex && s.vdec && forSound) {
        s.keptPackets.push_back(pkt);
        return true;
    }
    if (pkt->stream_index == p->vIndex && s.vdec) sendAndReceive(p, s.vdec, pkt, true);
    else if (pkt->stream_index == p->aIndex && s.adec) sendAndReceive(p, s.adec, pkt, false);
    av_packet_free(&pkt);
    return true;
}

void clearQueues(Player* p) {
    for (AVFrame*& f : p->src.videoQueue) av_frame_free(&f);
    p->src.videoQueue.clear();
    for (AVPacket*& pkt : p->src.keptPackets) av_packet_free(&pkt);
    p->src.keptPackets.clear();
    p->src.readAll = false;
    {
        auto fifo = p->fifo.lock();
        fifo->samples.clear();
        fifo->valid = false;
        fifo->flush = true;
        fifo->audioEnd = INT64_MIN;
    }
    p->levels.lock()->samples.clear();
}

// High dynamic range pictures are tone-mapped when they are shown (kx_player_presenter.cpp).
void setCurrent(Player* p, AVFrame* f) {
    av_frame_free(&p->src.current);
    p->src.current = f;
    ++p->src.currentSerial;
    const int64_t t = f ? framePts(p, f, true) : -1;
    p->currentPts = t == INT64_MIN ? 0 : t;
    p->hasPicture = f != nullptr;
    p->renderedStale = true;
    // The upright picture at its display aspect: pixels of another shape are as wide as shown.
    const bool turned = (p->src.rotation / 90) % 2 != 0;
    AVRational sar = p->src.sar.num > 0 && p->src.sar.den > 0 ? p->src.sar : f ? f->sample_aspect_ratio : AVRational{0, 1};
    const double pa = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    const int shownW = f ? std::max(1, int(std::lround(f->width * pa))) : 0;
    p->srcW = f ? (turned ? f->height : shownW) : 0;
    p->srcH = f ? (turned ? shownW : f->height) : 0;
}

// Seeks and decodes the picture at the target: mode 0 the picture shown at it (or the last
// one before the end), mode 1 the key frame at or before it.
void doSeek(Player* p, int64_t target, int mode) {
    if (!hasSource(p)) return;
    Source& s = p->src;
    target = std::max<int64_t>(0, target);
    if (s.trackMode) {
        // The application refills the tracks from their seek callbacks.
        clearQueues(p);
        s.eof = false;
        if (s.vSrc) s.vSrc->seekTo(uint64_t(target));
        if (s.aSrc) s.aSrc->seekTo(uint64_t(target));
    } else {
        const int si = p->vIndex >= 0 ? p->vIndex.load() : p->aIndex.load();
        const AVStream* st = s.fmt->streams[si];
        const int64_t ts = av_rescale_q(target + s.zeroUs, AV_TIME_BASE_Q, st->time_base);
        if (s.links.on()) {
            // Every link of a chain has times near zero of its own: from the start, read on to the target.
            av_seek_frame(s.fmt, -1, 0, AVSEEK_FLAG_BYTE);
            s.links.restart();
        } else {
            // From a key picture at or before the target: a seek by time alone may land
            // after it (MPEG-TS, MPEG-PS) and decoding would begin at the next one.
            auto seekTo = [&](int64_t at) { return seekFromZero(s.fmt, s.zeroUs, at); };
            const int64_t from = p->vIndex >= 0 ? keyPointBefore(s.fmt, p->vIndex, s.zeroUs, target, seekTo) : -1;
            if ((from >= 0 ? seekTo(from) : av_seek_frame(s.fmt, si, ts, AVSEEK_FLAG_BACKWARD)) < 0)
                av_seek_frame(s.fmt, -1, 0, AVSEEK_FLAG_BACKWARD);
        }
        if (s.vdec) avcodec_flush_buffers(s.vdec);
        if (s.adec) avcodec_flush_buffers(s.adec);
        if (s.swr) swr_init(s.swr);
        clearQueues(p);
        s.eof = false;
    }
    if (p->vIndex < 0) {
        if (s.links.on()) {
            // What lies before the target goes as it comes, but for a tail: the sound runs on
            // from it (the first frame of a link carries no time of use).
            for (int64_t end; !s.eof && ((end = fifoEnd(p)) == INT64_MIN || end < target) && readOne(p);)
                if (end != INT64_MIN) dropSoundBefore(p, end - 100000);
            dropSoundBefore(p, target);
        }
        setClock(p, target);
        return;
    }
    // Mode 0 shows the picture on screen at the target: the last one at or before it (a
    // millisecond clock's rounding spared), the first one where all come after it.
    constexpr int64_t kRoundingUs = 500;
    AVFrame* chosen = nullptr;
    while (fillVideoQueue(p)) {
        AVFrame* f = s.videoQueue.front();
        const int64_t t = framePts(p, f, true);
        if (mode == 0 && chosen && t != INT64_MIN && t > target + kRoundingUs) break;
        s.videoQueue.pop_front();
        av_frame_free(&chosen);
        chosen = f;
        if (mode != 0 || t == INT64_MIN || t + kRoundingUs >= target) break;
    }
    if (chosen) setCurrent(p, chosen);
    // Sound before the picture is not played; a picture that only comes after the target
    // (a picture track that starts later than the sound) is shown from the target on.
    const int64_t start = s.current ? std::min<int64_t>(p->currentPts.load(), target) : target;
    dropSoundBefore(p, start);
    setClock(p, start);
}

// One picture forward (+1) or back (-1); false when there is none.
bool doStep(Player* p, int direction) {
    if (!hasSource(p) || p->vIndex < 0) return false;
    Source& s = p->src;
    if (direction > 0) {
        if (!fillVideoQueue(p)) return false;
        AVFrame* f = s.videoQueue.front();
        s.videoQueue.pop_front();
        setCurrent(p, f);
        setClock(p, p->currentPts);
        return true;
    }
    const int64_t cur = p->currentPts;
    if (cur <= 0) return false;
    if (s.trackMode) {
        doSeek(p, cur - p->frameDur, 0);
        return p->currentPts < cur;
    }
    // Decode forward from the key frame before and keep the last picture before the current one.
    const AVStream* st = s.fmt->streams[p->vIndex];
    const int64_t ts = av_rescale_q(std::max<int64_t>(0, cur - p->frameDur) + s.zeroUs, AV_TIME_BASE_Q, st->time_base);
    av_seek_frame(s.fmt, p->vIndex, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(s.vdec);
    if (s.adec) avcodec_flush_buffers(s.adec);
    clearQueues(p);
    s.eof = false;
    AVFrame* last = nullptr;
    while (true) {
        while (s.videoQueue.empty() && readOne(p)) {
        }
        if (s.videoQueue.empty()) break;
        AVFrame* f = s.videoQueue.front();
        if (framePts(p, f, true) >= cur) break;
        s.videoQueue.pop_front();
        av_frame_free(&last);
        last = f;
    }
    if (!last) return false;
    setCurrent(p, last);
    setClock(p, p->currentPts);
    return true;
}

namespace {

SwrContext* soundConverter(int outChannels, int outRate, const AVChannelLayout* inLayout, int inFormat, int inRate) {
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, std::max(1, outChannels));
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, const_cast<AVChannelLayout*>(inLayout), AVSampleFormat(inFormat),
                            inRate > 0 ? inRate : outRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0)
        swr_free(&swr);
    av_channel_layout_uninit(&outLayout);
    return swr;
}

void takeFrameRate(Player* p, const AVStream* st) {
    AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (r.num > 0 && r.den > 0) p->frameDur = std::max<int64_t>(1000, av_rescale(1000000, r.den, r.num));
    p->src.rotation = streamRotation(st);
    p->src.flip = streamFlip(st);
    p->src.look = PictureDesc::of(p->src.fmt, st);
    p->src.sar = p->src.look.sar;
    p->src.toneMapper.reset();
}

}  // namespace

SwrContext* pushedSoundConverter(Player* p, const AVFrame* f) {
    return soundConverter(p->outChannels, p->outRate, &f->ch_layout, f->format, f->sample_rate);
}

// Decodes another audio stream of the file from the current position on.
void switchAudio(Player* p, int streamIndex) {
    Source& s = p->src;
    if (!s.fmt || streamIndex == p->aIndex || unsigned(streamIndex) >= s.fmt->nb_streams) return;
    AVStream* st = s.fmt->streams[streamIndex];
    AVCodecContext* dec = openDecoder(st);
    if (!dec) return;
    SwrContext* swr = soundConverter(p->outChannels, p->outRate, &dec->ch_layout, dec->sample_fmt, dec->sample_rate);
    if (!swr) {
        avcodec_free_context(&dec);
        return;
    }
    if (p->aIndex >= 0) s.fmt->streams[p->aIndex]->discard = AVDISCARD_ALL;
    st->discard = AVDISCARD_DEFAULT;
    avcodec_free_context(&s.adec);
    swr_free(&s.swr);
    s.adec = dec;
    s.swr = swr;
    p->aIndex = streamIndex;
    doSeek(p, std::max<int64_t>(0, p->currentPts.load()), 0);
}

// Decodes another video stream of the file from the current position on.
void switchVideo(Player* p, int streamIndex) {
    Source& s = p->src;
    if (!s.fmt || streamIndex == p->vIndex || unsigned(streamIndex) >= s.fmt->nb_streams) return;
    AVStream* st = s.fmt->streams[streamIndex];
    AVCodecContext* dec = openDecoder(st);
    if (!dec) return;
    if (p->vIndex >= 0) s.fmt->streams[p->vIndex]->discard = AVDISCARD_ALL;
    st->discard = AVDISCARD_DEFAULT;
    avcodec_free_context(&s.vdec);
    s.vdec = dec;
    const int64_t at = std::max<int64_t>(0, p->currentPts.load());
    p->vIndex = streamIndex;
    takeFrameRate(p, st);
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

// `filePath` is the played file's path (null for other streams).
int openSource(Player* p, Stream* stream, const char* name, const char* filePath, uint32_t width, uint32_t height) {
    if (onWorker(p)) return 0;  // not from inside its own callback
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    if (!stream || openAborted()) return 0;
    Source& s = p->src;
    s.fmt = openInput(stream, name, &s.io, true);
    if (!s.fmt) return 0;
    s.stream = streamRef(stream);
    if (filePath) s.path = filePath;
    p->openW = width && height ? width & ~1u : 0;
    p->openH = width && height ? height & ~1u : 0;
    if (p->kind != KX_PLAYER_PULL_AUDIO) {
        for (unsigned i = 0; i < s.fmt->nb_streams; ++i) {
            const AVStream* st = s.fmt->streams[i];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                p->vIndex = int(i);
                break;
            }
        }
    }
    p->aIndex = std::max(-1, av_find_best_stream(s.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    if (p->vIndex >= 0 && !(s.vdec = openDecoder(s.fmt->streams[p->vIndex]))) p->vIndex = -1;
    if (p->aIndex >= 0 && !(s.adec = openDecoder(s.fmt->streams[p->aIndex]))) p->aIndex = -1;
    if (p->vIndex < 0 && p->aIndex < 0) {
        closeMedia(p);
        return 0;
    }
    for (unsigned i = 0; i < s.fmt->nb_streams; ++i)
        if (int(i) != p->vIndex && int(i) != p->aIndex) s.fmt->streams[i]->discard = AVDISCARD_ALL;
    // A chain's length is all its links': the page scan that finds it is not made twice.
    const int64_t chained = std::strcmp(s.fmt->iformat->name, "ogg") == 0 ? chainedOggLengthUs(stream) : -1;
    if (chained > 0) s.links.start(s.fmt, s.fmt->nb_streams);
    s.durationUs = chained > 0 ? chained : playableLengthUs(s.fmt, stream, name);
    s.zeroUs = s.fmt->start_time != AV_NOPTS_VALUE ? s.fmt->start_time : 0;
    if (p->vIndex >= 0) takeFrameRate(p, s.fmt->streams[p->vIndex]);
    if (p->aIndex >= 0) {
        const AVCodecParameters* ap = s.fmt->streams[p->aIndex]->codecpar;
        p->outRate = ap->sample_rate > 0 ? ap->sample_rate : 44100;
        p->outChannels = std::clamp(ap->ch_layout.nb_channels, 1, 2);
        AVChannelLayout inLayout{};  // the copy frees what the destination holds first
        if (av_channel_layout_copy(&inLayout, &s.adec->ch_layout) < 0 || inLayout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, std::max(1, ap->ch_layout.nb_channels));
        s.swr = soundConverter(p->outChannels, p->outRate, &inLayout, s.adec->sample_fmt, s.adec->sample_rate);
        av_channel_layout_uninit(&inLayout);
    } else {
        // A file without sound of its own still plays background sound.
        p->outRate = 44100;
        p->outChannels = 2;
    }
    if (p->kind == KX_PLAYER_PULL_AUDIO) {
        p->state.store(Stopped);
        return p->aIndex >= 0 ? 1 : (closeMedia(p), 0);
    }
    // Paused at 0 with the first picture decoded.
    doSeek(p, 0, 1);
    p->state.store(Paused);
    if (p->kind != KX_PLAYER_SILENT && (p->aIndex < 0 || s.swr)) startSound(p);
    holdForFilters(p);  // settings made before the open: the library loads while the file waits
    startWorker(p);
    return 1;
}

// The pull-mode sound reader (kind 2): decoded sound converted to the asked format.
KXCodecFrameHandle written::PlayerGetAudioFrame(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || p->kind != KX_PLAYER_PULL_AUDIO || !p->src.fmt || !p->src.adec) return nullptr;
    Source& s = p->src;
    AVFrame* f = av_frame_alloc();
    Frame* out = nullptr;
    while (!out) {
        const int r = avcodec_receive_frame(s.adec, f);
        if (r == AVERROR(EAGAIN)) {
            AVPacket* pkt = av_packet_alloc();
            bool fed = false;
            while (av_read_frame(s.fmt, pkt) >= 0) {
                const bool mine = pkt->stream_index == p->aIndex;
                if (mine) avcodec_send_packet(s.adec, pkt);
                av_packet_unref(pkt);
                if (mine) {
                    fed = true;
                    break;
                }
            }
            if (!fed) avcodec_send_packet(s.adec, nullptr);
            av_packet_free(&pkt);
            continue;
        }
        if (r < 0) break;
        // Convert to the requested format (0 = keep the source's).
        const int channels = p->pullChannels > 0 ? p->pullChannels.load() : f->ch_layout.nb_channels;
        const AVSampleFormat fmt = p->pullFormat >= 0 && avSampleFormat(p->pullFormat) != AV_SAMPLE_FMT_NONE
                                       ? avSampleFormat(p->pullFormat)
                                       : av_get_packed_sample_fmt(AVSampleFormat(f->format));
        AVFrame* conv = av_frame_alloc();
        conv->format = fmt;
        conv->sample_rate = f->sample_rate;
        av_channel_layout_default(&conv->ch_layout, channels);
        SwrContext* swr = nullptr;
        int err = swr_alloc_set_opts2(&swr, &conv->ch_layout, fmt, f->sample_rate, &f->ch_layout, AVSampleFormat(f->format),
                                      f->sample_rate, 0, nullptr);
        if (err >= 0) err = swr_convert_frame(swr, conv, f);
        if (err < 0) logError("sound reader: conversion failed (%d)", err);
        if (err >= 0) {
            const int64_t t = streamPtsUs(s.fmt->streams[p->aIndex], f, s.zeroUs);
            out = frameFromAV(conv, t == INT64_MIN ? 0 : t, false);
        }
        swr_free(&swr);
        av_frame_free(&conv);
        av_frame_unref(f);
        if (!out) break;
    }
    av_frame_free(&f);
    return out;
}

}  // namespace kx

void kxcodec_testing::slowPictureDecoding(int ms) { kx::g_slowDecodingMs.store(ms); }
