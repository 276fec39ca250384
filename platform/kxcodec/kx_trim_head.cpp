// The head of a copy trim into a container without edit lists: the pictures from the
// start up to the next key frame are encoded again, the rest is copied. Only for H.264
// where the copied part starts a new coded sequence (an IDR picture), so that nothing
// copied refers to a picture of the head, and the head's parameter sets take ids the
// source does not use, so that neither replaces the other's. The same for the tail:
// where pictures before the end refer to one after it, those from the last key frame
// before the end on are encoded again, so none after the end is shown.
#include "kx_converter.h"
#include "kx_picture_desc.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

namespace kx {

namespace {

constexpr int64_t kHeadEdgeUs = 500;  // as the copy: times within this of an edge count as on it

int64_t headToUs(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

// Calls f(nal, size) for every NAL unit of a packet: length-prefixed (`lengthSize` bytes)
// or, with 0, Annex B start codes. False when the packet is malformed.
template <typename F>
bool forEachNal(const uint8_t* d, int size, int lengthSize, F f) {
    if (lengthSize > 0) {
        int at = 0;
        while (at + lengthSize <= size) {
            uint32_t n = 0;
            for (int k = 0; k < lengthSize; ++k) n = (n << 8) | d[at + k];
            at += lengthSize;
            if (n > uint32_t(size - at)) return false;
            if (n > 0) f(d + at, int(n));
            at += int(n);
        }
        return at == size;
    }
    int at = 0;
    auto startCode = [&](int i) { return i + 2 < size && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1; };
    while (at < size && !startCode(at)) ++at;
    while (at < size) {
        const int begin = at + 3;
        int end = begin;
        while (end < size && !startCode(end)) ++end;
        int last = end;
        while (last > begin && d[last - 1] == 0) --last;  // the zero byte of a 4-byte start code
        if (last > begin) f(d + begin, last - begin);
        at = end;
    }
    return true;
}

// Reads exp-Golomb numbers from the start of a NAL unit's payload (emulation bytes removed).
struct NalBits {
    std::vector<uint8_t> b;
    size_t bit = 0;
    NalBits(const uint8_t* d, int size) {
        for (int i = 1; i < size && b.size() < 64; ++i) {  // past the header byte; ids sit near the start
            if (i >= 3 && d[i] == 3 && d[i - 1] == 0 && d[i - 2] == 0) continue;
            b.push_back(d[i]);
        }
    }
    int read1() {
        if (bit >= b.size() * 8) return -1;
        const int v = (b[bit / 8] >> (7 - bit % 8)) & 1;
        ++bit;
        return v;
    }
    int64_t ue() {
        int zeros = 0;
        for (int v; (v = read1()) == 0;)
            if (++zeros > 31) return -1;
        int64_t value = 1;
        for (int k = 0; k < zeros; ++k) {
            const int v = read1();
            if (v < 0) return -1;
            value = (value << 1) | v;
        }
        return value - 1;
    }
};

// Parameter set ids (SPS and PPS share x264's one id) seen in NAL units.
void noteParameterIds(const uint8_t* nal, int size, std::vector<bool>& used) {
    const int type = nal[0] & 0x1F;
    if (type != 7 && type != 8) return;
    NalBits bits(nal, size);
    if (type == 7) bits.bit = 24;  // profile, constraint flags, level
    const int64_t id = bits.ue();
    if (id >= 0 && id < int64_t(used.size())) used[size_t(id)] = true;
}

}  // namespace

int seekSource(Source& s, int64_t atUs) { return seekFromZero(s.fmt, s.zeroUs, atUs); }

int64_t keySeekPoint(Source& s, int64_t startUs) {
    if (!s.fmt || s.vi < 0) return -1;
    return keyPointBefore(s.fmt, s.vi, s.zeroUs, startUs, [&](int64_t at) { return seekSource(s, at); });
}

void planHeldPicture(Source& s) {
    s.heldTick = AV_NOPTS_VALUE;
    if (!s.fmt || s.vi < 0) return;
    const int64_t start = int64_t(s.startUs);
    const int64_t seekTo = keySeekPoint(s, start);
    if (seekTo < 0 || seekSource(s, seekTo) < 0) return;
    // The copy reads from there too: a seek to the start itself may land on a key picture
    // decoded before the start but shown after it, past the pictures shown at the start.
    s.seekUs = seekTo;
    const AVStream* st = s.fmt->streams[s.vi];
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return;
    // Every picture shown up to the start is decoded before the start; the first one
    // after it is known once decoding has passed it (without decoding times: a few
    // pictures later, as far as reordering reaches).
    int64_t held = INT64_MIN, heldTick = AV_NOPTS_VALUE, next = INT64_MAX;
    int afterNext = 0;
    for (int n = 0; n < 100000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        bool done = false;
        if (pkt->stream_index == s.vi && pkt->pts != AV_NOPTS_VALUE) {
            const int64_t t = headToUs(pkt->pts, st->time_base) - s.zeroUs;
            if (pkt->dts != AV_NOPTS_VALUE && next != INT64_MAX)
                done = headToUs(pkt->dts, st->time_base) - s.zeroUs >= next;
            else if (next != INT64_MAX)
                done = ++afterNext > 16;
            if (!done && t <= start + kHeadEdgeUs && t > held) {
                held = t;
                heldTick = pkt->pts;
            } else if (!done && t > start + kHeadEdgeUs) {
                next = std::min(next, t);
            }
        }
        av_packet_unref(pkt);
        if (done) break;
    }
    av_packet_free(&pkt);
    const AVRational r = s.frameRate();
    const int64_t frame = av_rescale(1000000, r.den, r.num);
    // Held longer than keeps it with the sound: by a variable frame rate, or at a low one.
    if (held != INT64_MIN && held < start - kHeadEdgeUs && (next == INT64_MAX || next - start >= std::min(frame, kInSyncUs)))
        s.heldTick = heldTick;
}

const char* x264Profile(int profile) {
    switch (profile) {
    case FF_PROFILE_H264_BASELINE:
    case FF_PROFILE_H264_CONSTRAINED_BASELINE: return "baseline";
    case FF_PROFILE_H264_MAIN: return "main";
    case FF_PROFILE_H264_HIGH: return "high";
    case FF_PROFILE_H264_HIGH_10:
    case FF_PROFILE_H264_HIGH_10_INTRA: return "high10";
    case FF_PROFILE_H264_HIGH_422:
    case FF_PROFILE_H264_HIGH_422_INTRA: return "high422";
    case FF_PROFILE_H264_HIGH_444_PREDICTIVE:
    case FF_PROFILE_H264_HIGH_444_INTRA: return "high444";
    default: return nullptr;
    }
}

TrimHead::~TrimHead() {
    avcodec_free_context(&dec);
    avcodec_free_context(&enc);
    av_frame_free(&held);
    for (AVPacket*& p : ready) av_packet_free(&p);
}

namespace {

// The encoder that makes packets like the source's: libx264 for H.264, FFmpeg's own for
// MPEG-1 and MPEG-2 video; null for other codecs.
const AVCodec* headEncoder(const AVCodecParameters* par) {
    switch (par->codec_id) {
    case AV_CODEC_ID_H264: return avcodec_find_encoder_by_name("libx264");
    case AV_CODEC_ID_MPEG2VIDEO: return avcodec_find_encoder_by_name("mpeg2video");
    case AV_CODEC_ID_MPEG1VIDEO: return avcodec_find_encoder_by_name("mpeg1video");
    default: return nullptr;
    }
}

bool isH264(const Source& s) { return s.fmt->streams[s.vi]->codecpar->codec_id == AV_CODEC_ID_H264; }

// Whether the source's pictures can be encoded again into packets like its own: H.264 with
// NAL lengths of 4 bytes (or start codes), or MPEG-1/2 video, in a picture format the
// encoder takes. Notes the parameter set ids an H.264 header uses.
bool reencodable(const Source& s, std::vector<bool>& used, int& lengthSize) {
    if (!s.fmt || s.vi < 0) return false;
    const AVCodecParameters* par = s.fmt->streams[s.vi]->codecpar;
    const AVCodec* enc = headEncoder(par);
    if (!enc || !enc->pix_fmts) return false;
    bool formatOk = false;
    for (const AVPixelFormat* f = enc->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) formatOk = formatOk || *f == par->format;
    if (!formatOk || par->width <= 0 || par->height <= 0) return false;

    used.assign(32, false);
    lengthSize = 0;
    if (par->codec_id != AV_CODEC_ID_H264) return true;
    // x264's interlaced pictures ahead of copied ones lose pictures in FFmpeg's decoder, which
    // then reorders the copied ones too late (Matroska): those ranges are encoded whole.
    if (s.look.interlaced()) return false;
    const uint8_t* ex = par->extradata;
    const int exSize = par->extradata_size;
    if (exSize >= 7 && ex[0] == 1) {
        lengthSize = (ex[4] & 3) + 1;
        if (lengthSize != 4) return false;  // the encoded pictures are large: they need 4-byte lengths
        int at = 5;
        for (int set = 0; set < 2; ++set) {
            if (at >= exSize) return false;
            const int count = set == 0 ? ex[at] & 0x1F : ex[at];
            ++at;
            for (int k = 0; k < count; ++k) {
                if (at + 2 > exSize) return false;
                const int n = (ex[at] << 8) | ex[at + 1];
                at += 2;
                if (n <= 0 || at + n > exSize) return false;
                noteParameterIds(ex + at, n, used);
                at += n;
            }
        }
    } else if (exSize > 0) {
        forEachNal(ex, exSize, 0, [&](const uint8_t* n, int size) { noteParameterIds(n, size, used); });
    }
    return true;
}

int firstFreeId(const std::vector<bool>& used) {
    for (int k = 1; k < int(used.size()); ++k)
        if (!used[size_t(k)]) return k;
    return -1;
}

}  // namespace

bool TrimHead::plan(Source& s, int64_t endUs) {
    std::vector<bool> used;
    int lengthSize = 0;
    if (!reencodable(s, used, lengthSize)) return false;
    const AVStream* st = s.fmt->streams[s.vi];
    const bool h264 = isH264(s);
    MpegPictureClock clock(st);

    const int64_t start = int64_t(s.startUs);
    const int64_t seekTo = keySeekPoint(s, start);
    if (seekTo < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return false;

    // The first key picture after the start: it must begin a new sequence before the end.
    if (seekSource(s, seekTo) < 0) {
        av_packet_free(&pkt);
        return false;
    }
    int64_t key = -1;
    bool idr = false;
    for (int n = 0; n < 100000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        if (pkt->stream_index == s.vi) {
            pkt->pts = clock.pts(pkt);
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            const int64_t t = ts == AV_NOPTS_VALUE ? INT64_MIN : headToUs(ts, st->time_base) - s.zeroUs;
            if (ts != AV_NOPTS_VALUE && (pkt->flags & AV_PKT_FLAG_KEY) && t > start + kHeadEdgeUs) {
                if (t < endUs - kHeadEdgeUs) {
                    key = t;
                    // An MPEG-1/2 group starts with any key picture; an H.264 sequence only with an IDR one.
                    idr = !h264;
                    if (h264)
                        forEachNal(pkt->data, pkt->size, lengthSize, [&](const uint8_t* nal, int size) {
                            idr = idr || (nal[0] & 0x1F) == 5;
                            noteParameterIds(nal, size, used);
                        });
                }
                av_packet_unref(pkt);
                break;
            }
            if (t >= endUs) {
                av_packet_unref(pkt);
                break;
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (key < 0 || !idr) return false;
    const int id = h264 ? firstFreeId(used) : 0;
    if (id < 0) return false;
    s.seekUs = seekTo;
    s.headKeyUs = key;
    s.headParamId = id;
    s.headLengthSize = lengthSize;
    return true;
}

namespace {

// The first key picture read after a seek to `at` (source µs); -1 when none comes.
int64_t firstKeyAfter(Source& s, int64_t at) {
    if (at < 0 || seekSource(s, at) < 0) return -1;
    const AVStream* st = s.fmt->streams[s.vi];
    MpegPictureClock clock(st);
    AVPacket* pkt = av_packet_alloc();
    int64_t key = -1;
    for (int n = 0; pkt && n < 100000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        if (pkt->stream_index == s.vi) {
            pkt->pts = clock.pts(pkt);
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if ((pkt->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE) key = headToUs(ts, st->time_base) - s.zeroUs;
        }
        av_packet_unref(pkt);
        if (key >= 0) break;
    }
    av_packet_free(&pkt);
    return key;
}

}  // namespace

TrimHead::Tail TrimHead::planTail(Source& s, int64_t endUs) {
    std::vector<bool> used;
    int lengthSize = 0;
    if (endUs == INT64_MAX || !reencodable(s, used, lengthSize)) return Tail::None;
    const AVStream* st = s.fmt->streams[s.vi];
    const bool h264 = isH264(s);
    MpegPictureClock clock(st);
    const int64_t seekTo = keySeekPoint(s, endUs);
    if (seekTo < 0 || seekSource(s, seekTo) < 0)
        return Tail::None;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return Tail::None;
    // In decoding order up to the end: the last key picture before it, and whether a
    // picture shown before the end comes after one shown after it (and so may refer to it).
    // Pictures of an open group shown before its key picture come after it: they are the
    // tail's too.
    int64_t key = -1, from = -1;
    bool idr = false, pastEnd = false, refersPast = false;
    std::vector<bool> keyUsed;
    for (int n = 0; n < 100000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        if (pkt->stream_index == s.vi) pkt->pts = clock.pts(pkt);
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (pkt->stream_index != s.vi || ts == AV_NOPTS_VALUE) {
            av_packet_unref(pkt);
            continue;
        }
        const int64_t td = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : ts;
        const int64_t t = headToUs(ts, st->time_base) - s.zeroUs;
        // Everything decoded from here on is shown after the end (a key picture after it
        // may still come before pictures of its open group shown before the end).
        if (headToUs(td, st->time_base) - s.zeroUs >= endUs - kHeadEdgeUs) {
            av_packet_unref(pkt);
            break;
        }
        if (t >= endUs - kHeadEdgeUs) {
            pastEnd = true;
        } else if ((pkt->flags & AV_PKT_FLAG_KEY)) {
            key = from = t;
            idr = !h264;
            pastEnd = refersPast = false;  // nothing before a new key picture matters
            keyUsed = used;
            if (h264)
                forEachNal(pkt->data, pkt->size, lengthSize, [&](const uint8_t* nal, int size) {
                    idr = idr || (nal[0] & 0x1F) == 5;
                    noteParameterIds(nal, size, keyUsed);
                });
        } else {
            if (pastEnd) refersPast = true;
            if (key >= 0 && t < key) from = std::min(from, t);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (!refersPast || key < 0 || !idr) return Tail::None;
    // Where the copy begins: its head's key picture, the first picture where the pictures
    // begin after the start, or the start.
    const int64_t copyFrom = s.headKeyUs >= 0 ? s.headKeyUs : std::max<int64_t>(int64_t(s.startUs), s.lateFirstUs);
    if (from <= copyFrom + kHeadEdgeUs) return Tail::Whole;
    if (h264 && s.headParamId >= 0 && keyUsed[size_t(s.headParamId)]) return Tail::None;  // the head's id is taken here
    if (s.headParamId < 0) {
        const int id = h264 ? firstFreeId(keyUsed) : 0;
        if (id < 0) return Tail::None;
        s.headParamId = id;
        s.headLengthSize = lengthSize;
    }
    s.tailKeyUs = key;
    s.tailFromUs = from;
    s.tailWarmUs = -1;
    if (from < key - kHeadEdgeUs) {
        // The key picture before: from there the tail's decoder has what those refer to.
        const AVRational r = s.frameRate();
        const int64_t frame = av_rescale(1000000, r.den, r.num);
        s.tailWarmUs = firstKeyAfter(s, keySeekPoint(s, from - frame));
        if (s.tailWarmUs < 0 || s.tailWarmUs >= key - kHeadEdgeUs) s.tailWarmUs = copyFrom;
    }
    return Tail::Planned;
}

bool TrimHead::open(Source& s, int64_t from, int64_t until) {
    src = &s;
    fromUs = from;
    untilUs = until;
    const AVStream* st = s.fmt->streams[s.vi];
    dec = openDecoder(st);
    const AVCodecParameters* par = st->codecpar;
    const AVCodec* codec = headEncoder(par);
    if (!dec || !codec) return false;
    enc = avcodec_alloc_context3(codec);
    if (!enc) return false;
    enc->width = par->width;
    enc->height = par->height;
    enc->pix_fmt = AVPixelFormat(par->format);
    enc->time_base = st->time_base;
    enc->framerate = s.frameRate();
    // The pictures look as the source's: the pixels' shape, the fields, the colours.
    describeEncoder(enc, s.look);
    // Pictures in their own order (the copied part's reordering follows it), one key
    // picture at the start only, and quality near the source's.
    enc->max_b_frames = 0;
    enc->thread_count = threadCount() > 0 ? threadCount() : 0;
    if (par->codec_id == AV_CODEC_ID_H264) {
        enc->gop_size = 1 << 20;
        av_opt_set(enc->priv_data, "preset", "veryfast", 0);
        av_opt_set(enc->priv_data, "crf", "18", 0);
        const std::string params = "sps-id=" + std::to_string(s.headParamId);
        av_opt_set(enc->priv_data, "x264-params", params.c_str(), 0);
        // The source's profile, so that the stream does not change profile where the copy begins.
        if (const char* profile = x264Profile(par->profile)) av_opt_set(enc->priv_data, "profile", profile, 0);
    } else {
        // A group as long as a head or a tail can be (one of the source's), at a fixed fine quantiser.
        enc->gop_size = 600;
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = 2 * FF_QP2LAMBDA;
        // Their encoders count in frames.
        enc->time_base = av_inv_q(enc->framerate);
    }
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        logError("cannot open the encoder for the start of the trim");
        return false;
    }
    held = av_frame_alloc();
    return held != nullptr;
}

bool TrimHead::receive(bool flush) {
    if (flush) avcodec_send_packet(dec, nullptr);
    AVFrame* f = av_frame_alloc();
    bool ok = f != nullptr;
    const AVStream* st = src->fmt->streams[src->vi];
    auto send = [&](AVFrame* p, int64_t ts, int64_t duration) {
        // An encoder that counts in frames counts from the first picture's time.
        if (baseTs == AV_NOPTS_VALUE) baseTs = ts;
        p->pts = av_rescale_q(ts - baseTs, st->time_base, enc->time_base);
        p->pict_type = AV_PICTURE_TYPE_NONE;
        durations.emplace_back(ts, duration);
        lastPts = ts;
        return avcodec_send_frame(enc, p) >= 0 && drainEncoder();
    };
    const AVRational rate = src->frameRate();
    const int64_t frame = av_rescale(1000000, rate.den, rate.num);
    while (ok && avcodec_receive_frame(dec, f) >= 0) {
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t t = headToUs(ts, st->time_base) - src->zeroUs;
            if (t < fromUs - kHeadEdgeUs && !begun) {
                av_frame_unref(held);
                if (av_frame_ref(held, f) < 0) ok = false;
                held->pts = ts;
            } else if (t >= fromUs - kHeadEdgeUs && t < untilUs - kHeadEdgeUs && ts > lastPts) {
                // A picture shown from before the start until a frame or more after it (held by a
                // variable frame rate, or longer than keeps it with the sound at a low one) is the
                // first one, at the start itself.
                if (!begun && held->buf[0] && t - fromUs >= std::min(frame, kInSyncUs)) {
                    const int64_t at = std::max(held->pts + 1,
                                                av_rescale_q(fromUs + src->zeroUs, AV_TIME_BASE_Q, st->time_base));
                    if (at < ts) ok = send(held, at, ts - at);
                }
                begun = true;
                av_frame_unref(held);
                if (ok) ok = send(f, ts, f->pkt_duration);
            }
        }
        av_frame_unref(f);
    }
    // Nothing of the head begins after the start: the held picture is all of it.
    if (flush && ok && !begun && held->buf[0] && untilUs - fromUs >= frame) {
        const int64_t at = std::max(held->pts + 1, av_rescale_q(fromUs + src->zeroUs, AV_TIME_BASE_Q, st->time_base));
        const int64_t until = av_rescale_q(untilUs + src->zeroUs, AV_TIME_BASE_Q, st->time_base);
        if (at < until) ok = send(held, at, until - at);
    }
    begun = begun || flush;
    av_frame_free(&f);
    return ok;
}

bool TrimHead::drainEncoder() {
    for (;;) {
        AVPacket* p = av_packet_alloc();
        if (!p) return false;
        const int r = avcodec_receive_packet(enc, p);
        if (r < 0) {
            av_packet_free(&p);
            return r == AVERROR(EAGAIN) || r == AVERROR_EOF;
        }
        ready.push_back(p);
    }
}

bool TrimHead::push(const AVPacket* pkt) {
    started = started || (pkt->flags & AV_PKT_FLAG_KEY);
    if (!started) return true;
    if (avcodec_send_packet(dec, pkt) < 0) return true;  // a broken picture ahead of the start
    return receive(false);
}

bool TrimHead::finish(int64_t delay, std::vector<AVPacket*>& out, bool fromZero) {
    if (!receive(true)) return false;
    avcodec_send_frame(enc, nullptr);
    if (!drainEncoder()) return false;
    const AVStream* st = src->fmt->streams[src->vi];
    const int64_t frameTicks =
        enc->framerate.num > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(enc->framerate), st->time_base)) : 1;
    // Decode times lead presentation by the copied part's `delay` at the end of the head and
    // by nothing at its start (a negative time would move the whole output), where the head
    // is long enough for that.
    const int64_t count = int64_t(ready.size());
    const bool ramp = fromZero && count > 0 && delay > 0 && count * frameTicks > delay + count;
    for (size_t i = 0; i < ready.size(); ++i) {
        AVPacket*& p = ready[i];
        const int64_t pts = av_rescale_q(p->pts, enc->time_base, st->time_base) + (baseTs == AV_NOPTS_VALUE ? 0 : baseTs);
        AVPacket* o = av_packet_alloc();
        if (!o) return false;
        if (src->headLengthSize > 0) {
            // The copied stream's packets carry NAL units with 4-byte lengths.
            std::vector<uint8_t> data;
            forEachNal(p->data, p->size, 0, [&](const uint8_t* nal, int size) {
                const uint32_t n = uint32_t(size);
                data.insert(data.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
                data.insert(data.end(), nal, nal + size);
            });
            if (av_new_packet(o, int(data.size())) < 0) {
                av_packet_free(&o);
                return false;
            }
            std::memcpy(o->data, data.data(), data.size());
        } else if (av_packet_ref(o, p) < 0) {
            av_packet_free(&o);
            return false;
        }
        o->pts = pts;
        o->dts = pts - (ramp ? av_rescale(delay, int64_t(i), count) : delay);
        o->duration = frameTicks;
        for (const auto& d : durations)
            if (d.first == pts && d.second > 0) o->duration = d.second;
        o->flags = p->flags & AV_PKT_FLAG_KEY;
        out.push_back(o);
        av_packet_free(&p);
    }
    ready.clear();
    return true;
}

AVPacket* TrimHead::withSourceSets(const AVPacket* key) const {
    // The source's parameter sets in its own packet form, ahead of its key picture: some
    // writers stop adding them once a stream has carried its own (the head's).
    const AVCodecParameters* par = src->fmt->streams[src->vi]->codecpar;
    std::vector<uint8_t> sets;
    const uint8_t* ex = par->extradata;
    const int exSize = par->extradata_size;
    if (src->headLengthSize > 0 && exSize >= 7 && ex[0] == 1) {
        int at = 5;
        for (int set = 0; set < 2 && at < exSize; ++set) {
            const int count = set == 0 ? ex[at] & 0x1F : ex[at];
            ++at;
            for (int k = 0; k < count && at + 2 <= exSize; ++k) {
                const int n = (ex[at] << 8) | ex[at + 1];
                at += 2;
                if (at + n > exSize) break;
                sets.insert(sets.end(), {0, 0, uint8_t(n >> 8), uint8_t(n)});
                sets.insert(sets.end(), ex + at, ex + at + n);
                at += n;
            }
        }
    } else if (src->headLengthSize == 0 && exSize > 0) {
        // An MPEG-1/2 key picture that begins with its sequence header has it already.
        const bool ownHeader = par->codec_id != AV_CODEC_ID_H264 && key->size >= 4 && key->data[0] == 0 &&
                               key->data[1] == 0 && key->data[2] == 1 && key->data[3] == 0xB3;
        if (!ownHeader) sets.assign(ex, ex + exSize);
    }
    AVPacket* o = av_packet_alloc();
    if (!o || av_new_packet(o, int(sets.size()) + key->size) < 0 || av_packet_copy_props(o, key) < 0) {
        av_packet_free(&o);
        return nullptr;
    }
    if (!sets.empty()) std::memcpy(o->data, sets.data(), sets.size());
    std::memcpy(o->data + sets.size(), key->data, size_t(key->size));
    return o;
}

}  // namespace kx
