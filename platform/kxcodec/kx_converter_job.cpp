// The conversion worker: demux -> decode -> picture and sound stages -> encode -> mux,
// or packet copy, for every queued source in turn.
#include "kx_compositor.h"
#include "kx_converter.h"
#include "kx_cues.h"
#include "kx_sound_depth.h"
#include "kx_speakers.h"
#include "kx_subtitles.h"
#include "kx_tables.h"
#include "kx_ts_programs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/avstring.h>
#include <libavutil/bswap.h>
#include <libavutil/channel_layout.h>
#include <libavutil/crc.h>
#include <libavutil/imgutils.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/timecode.h>
#include <libswscale/swscale.h>
}

namespace kx {

namespace {

constexpr int64_t kEdgeUs = 500;  // frame times within this of a range edge count as on it

int64_t toUs(int64_t ts, AVRational tb) { return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, AV_TIME_BASE_Q); }

double speedOf(const EditModel& m) {
    const double v = double(m.get(field::VideoSpeed));
    return v > 0 ? v / 100.0 : 1.0;
}

double tempoOf(const EditModel& m) {
    double s = double(m.has(Key::ConfigSetAudioSpeed) ? m.get(field::AudioSpeed) : m.get(field::VideoSpeed));
    double r = double(m.get(field::AudioRate));
    if (s <= 0) s = 100;
    if (r <= 0) r = 100;
    return s / 100.0 * r / 100.0;
}

void equaliser(const EditModel& m, std::vector<double>& f, std::vector<double>& g) {
    const Args* a = m.find(Key::ConfigSetAudioEqualize);
    if (!a || a->size() < 2) return;
    if (auto* v = std::get_if<std::vector<double>>(&(*a)[0])) f = *v;
    if (auto* v = std::get_if<std::vector<double>>(&(*a)[1])) g = *v;
}

bool pictureNeutral(const PictureSettings& p) {
    return p.cropL == 0 && p.cropT == 0 && p.cropW == 1 && p.cropH == 1 && p.rotate % 360 == 0 && !p.mirror &&
           p.aspectX == 0 && p.colourNeutral();
}

// Codec parameters of a track of compressed packets.
bool trackParameters(const Track* t, AVCodecParameters* par) {
    const CodecRow* row = codecByEngineId(int32_t(t->codec));
    AVCodecID id = row ? row->avId : AV_CODEC_ID_NONE;
    if (t->kind == 8 && id == AV_CODEC_ID_NONE) id = t->codec == 94210 ? AV_CODEC_ID_TEXT : AV_CODEC_ID_MOV_TEXT;
    if (id == AV_CODEC_ID_NONE) return false;
    par->codec_id = id;
    par->codec_type = t->kind == 1 ? AVMEDIA_TYPE_VIDEO : t->kind == 2 ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_SUBTITLE;
    if (t->kind == 1) {
        par->width = int(t->width);
        par->height = int(t->height);
        par->format = AV_PIX_FMT_YUV420P;
        if (t->displayW && t->displayH && t->width && t->height)
            par->sample_aspect_ratio = av_d2q(double(t->displayW) * t->height / (double(t->displayH) * t->width), 1000);
    } else if (t->kind == 2) {
        par->sample_rate = int(t->sampleRate);
        av_channel_layout_default(&par->ch_layout, int(std::max<uint32_t>(1, t->channels)));
    }
    if (!t->extraData.empty()) {
        par->extradata = static_cast<uint8_t*>(av_mallocz(t->extraData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return false;
        std::memcpy(par->extradata, t->extraData.data(), t->extraData.size());
        par->extradata_size = int(t->extraData.size());
    }
    return true;
}

// The most channels up to `wanted` the encoder takes (its largest layout when it takes
// no fewer).
int encoderChannels(const AVCodec* c, int wanted) {
    const std::vector<uint64_t> stated = statedLayouts(c);
    if (stated.empty()) return wanted;
    int below = 0, largest = 0;
    for (uint64_t mask : stated) {
        const int n = __builtin_popcountll(mask);
        if (n == wanted) return wanted;
        if (n < wanted) below = std::max(below, n);
        largest = std::max(largest, n);
    }
    return below ? below : largest ? largest : wanted;
}

bool isRawTrack(const Track* t) {
    return t->codec == 0x4D52584B || t->codec == 0x4D524656 || t->codec == 0x4D524641 || t->codec == 0;
}

// A copied FLAC stream keeps the source's STREAMINFO: its length is set to the samples
// written and its MD5, which no longer matches, is cleared.
bool setFlacLength(const std::string& path, int64_t samples) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    uint8_t h[42];
    bool ok = ::pread(fd, h, sizeof h, 0) == ssize_t(sizeof h) && std::memcmp(h, "fLaC", 4) == 0 &&
              (h[4] & 0x7F) == 0 && h[5] == 0 && h[6] == 0 && h[7] == 34 && samples >= 0 && samples < (int64_t(1) << 36);
    if (ok) {
        uint8_t* info = h + 8;
        info[13] = uint8_t((info[13] & 0xF0) | ((samples >> 32) & 0x0F));
        for (int k = 0; k < 4; ++k) info[14 + k] = uint8_t(samples >> (8 * (3 - k)));
        std::memset(info + 18, 0, 16);
        ok = ::pwrite(fd, info + 13, 21, 8 + 13) == 21;
    }
    return ::close(fd) == 0 && ok;
}

// The same through an output stream the caller gave (no path to reopen): its header holds
// the stream info of the copied stream's parameters, so nothing needs to be read back.
bool setFlacLength(Stream* s, const AVCodecParameters* par, int64_t samples) {
    const uint8_t* info = par->extradata_size == 34 ? par->extradata : par->extradata_size == 42 ? par->extradata + 8 : nullptr;
    if (!s || !info || samples < 0 || samples >= (int64_t(1) << 36)) return false;
    uint8_t tail[21];
    std::memcpy(tail, info + 13, sizeof tail);
    tail[0] = uint8_t((tail[0] & 0xF0) | ((samples >> 32) & 0x0F));
    for (int k = 0; k < 4; ++k) tail[1 + k] = uint8_t(samples >> (8 * (3 - k)));
    std::memset(tail + 5, 0, 16);
    return s->writeAt(8 + 13, tail, sizeof tail) == int64_t(sizeof tail);
}

// The parts of a FLAC frame header: where its coded number begins and ends, where its
// CRC-8 sits, and the frame's block size. False when `d` does not begin a valid header.
struct FlacHeader {
    int numberAt = 4, numberEnd = 4, crcAt = 0;
    bool variable = false;
};

bool flacFrameHeader(const uint8_t* d, int size, FlacHeader* h, int* blockSize) {
    if (size < 8 || d[0] != 0xFF || (d[1] & 0xFE) != 0xF8) return false;
    FlacHeader x;
    x.variable = d[1] & 1;
    const int bsCode = d[2] >> 4, srCode = d[2] & 0x0F;
    if (bsCode == 0 || srCode == 15) return false;
    // The coded number: as UTF-8, up to 7 bytes.
    int len = 1;
    if (d[4] >= 0x80) {
        if (d[4] < 0xC0) return false;
        len = d[4] >= 0xFE ? 7 : d[4] >= 0xFC ? 6 : d[4] >= 0xF8 ? 5 : d[4] >= 0xF0 ? 4 : d[4] >= 0xE0 ? 3 : 2;
    }
    x.numberEnd = 4 + len;
    int at = x.numberEnd;
    int bs = 0;
    if (bsCode == 1) bs = 192;
    else if (bsCode <= 5) bs = 576 << (bsCode - 2);
    else if (bsCode == 6) bs = (at < size ? d[at] : 0) + 1, at += 1;
    else if (bsCode == 7) bs = (at + 1 < size ? (d[at] << 8 | d[at + 1]) : 0) + 1, at += 2;
    else bs = 256 << (bsCode - 8);
    if (srCode == 12) at += 1;
    else if (srCode == 13 || srCode == 14) at += 2;
    if (at + 3 > size) return false;
    if (av_crc(av_crc_get_table(AV_CRC_8_ATM), 0, d, size_t(at)) != d[at]) return false;
    x.crcAt = at;
    if (h) *h = x;
    if (blockSize) *blockSize = bs;
    return true;
}

// A copy of a FLAC frame with its number set to `frame` (fixed block size) or `sample`
// (variable) and its checksums made again; null when the packet is not one frame.
AVPacket* renumberedFlacFrame(const AVPacket* pkt, int64_t frame, int64_t sample) {
    FlacHeader h;
    if (!pkt || !flacFrameHeader(pkt->data, pkt->size, &h, nullptr)) return nullptr;
    const AVCRC* crc16 = av_crc_get_table(AV_CRC_16_ANSI);
    const uint8_t* d = pkt->data;
    if (av_bswap16(uint16_t(av_crc(crc16, 0, d, size_t(pkt->size - 2)))) != (d[pkt->size - 2] << 8 | d[pkt->size - 1]))
        return nullptr;
    const uint64_t v = uint64_t(h.variable ? sample : frame);
    if (v >= (uint64_t(1) << (h.variable ? 36 : 31))) return nullptr;
    uint8_t number[7];
    int len = 1;
    if (v < 0x80) {
        number[0] = uint8_t(v);
    } else {
        len = v < 0x800 ? 2 : v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : v < 0x80000000 ? 6 : 7;
        for (int k = len - 1; k > 0; --k) number[k] = uint8_t(0x80 | ((v >> (6 * (len - 1 - k))) & 0x3F));
        number[0] = uint8_t((0xFF00 >> len) | (len < 7 ? (v >> (6 * (len - 1))) : 0));
    }
    const int size = pkt->size - (h.numberEnd - h.numberAt) + len;
    AVPacket* o = av_packet_alloc();
    if (!o || av_new_packet(o, size) < 0 || av_packet_copy_props(o, pkt) < 0) {
        av_packet_free(&o);
        return nullptr;
    }
    uint8_t* w = o->data;
    std::memcpy(w, d, 4);
    std::memcpy(w + 4, number, size_t(len));
    const int extras = h.crcAt - h.numberEnd;
    std::memcpy(w + 4 + len, d + h.numberEnd, size_t(extras));
    const int crcAt = 4 + len + extras;
    w[crcAt] = uint8_t(av_crc(av_crc_get_table(AV_CRC_8_ATM), 0, w, size_t(crcAt)));
    std::memcpy(w + crcAt + 1, d + h.crcAt + 1, size_t(pkt->size - 2 - (h.crcAt + 1)));
    const uint16_t c = av_bswap16(uint16_t(av_crc(crc16, 0, w, size_t(size - 2))));
    w[size - 2] = uint8_t(c >> 8);
    w[size - 1] = uint8_t(c);
    return o;
}

// Tags that describe the file as it was written, not what it holds: left to the muxer.
bool staleTag(const char* key, bool stream) {
    static const char* const file[] = {"encoder", "major_brand", "minor_version", "compatible_brands", "duration",
                                       "TLEN", "iTunSMPB"};
    static const char* const track[] = {"DURATION", "NUMBER_OF_FRAMES", "NUMBER_OF_BYTES", "BPS", "ENCODER"};
    if (stream && av_strncasecmp(key, "_STATISTICS_", 12) == 0) return true;
    const char* const* names = stream ? track : file;
    const size_t count = stream ? std::size(track) : std::size(file);
    for (size_t k = 0; k < count; ++k)
        if (av_strcasecmp(key, names[k]) == 0) return true;
    return false;
}

void copyTags(AVDictionary** to, const AVDictionary* from, bool stream) {
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(from, "", e, AV_DICT_IGNORE_SUFFIX)))
        if (!staleTag(e->key, stream)) av_dict_set(to, e->key, e->value, 0);
}

const char* kindName(AVMediaType t) {
    const char* n = av_get_media_type_string(t);
    return n ? n : "unknown";
}

// What one source needs while it is converted.
struct Run {
    Source& s;
    PictureSettings pic;
    OverlayLayer overlay;  // every slot at the start: whether anything is drawn at all
    Compositor compositor; // the slots shown at each picture's time
    bool fast = false;
    double speed = 1;
    AudioChain chain;
    bool chainBuilt = false, chainFailed = false;
    int64_t start = 0, end = INT64_MAX, offset = 0;
    bool vDone = false, aDone = false;
    bool gotKey = false;
    bool keySeen = false;  // a key picture was read
    int64_t copyBase = 0;
    int64_t nextDts[2] = {INT64_MIN, INT64_MIN};  // predicted decode time (µs) of copied packets without one
    int64_t keyAt = INT64_MAX;  // the first copied key picture's source time
    // The container's edit list ends playback at the range end: pictures after it that
    // pictures before it refer to are written there with no length, so they stay hidden.
    bool hideAfterEnd = false;
    int hiddenPictures = 0;
    int64_t firstVideo = INT64_MIN;
    int64_t videoEnd = 0, audioEnd = 0;  // output µs
    int64_t soundReadEnd = INT64_MIN;    // where the latest decoded block of sound ends, source µs
    int64_t readUntil = INT64_MIN;        // the end of the latest picture or sound read, source µs
    int64_t lastPictureAt = INT64_MIN;    // the latest picture encoded, source µs
    // A copy writes each picture once the next one is known, so that the last one before
    // the end can be made to last until the end (a picture held by a variable frame rate).
    AVPacket* pendingVideo = nullptr;
    AVStream* pendingStream = nullptr;
    bool pastEnd = false;  // a copied picture at or after the end was read
    std::vector<bool> extraKeyed;  // per output stream: a further picture track reached its first key picture
    std::vector<bool> extraEnded;  // per output stream: a further picture track reached its end
    SubtitleBurner subtitles;
    // High dynamic range pictures into an output that keeps none: tone-mapped first.
    bool toneMap = false;
    ToneMapper toneMapper;
    std::vector<AVPacket*> pendingAudio;  // copied sound read before the first key picture
    std::vector<AVPacket*> heldVideo;     // copied pictures shown after the end, kept back
    AVFrame* lastPicture = nullptr;        // repeated where the output rate has no picture
    AVFrame* beforeStart = nullptr;        // the latest picture before the start: it may still show there
    std::unique_ptr<TrimHead> head;        // pictures before the first copied key frame, encoded again
    AVPacket* headKey = nullptr;           // that key frame, read: the head takes the pictures shown before it
    int64_t headDelay = 0;                 // its decode lead, source ticks
    bool tailWarming = false;              // the tail's decoder reads the copied pictures too
    std::unique_ptr<TrimHead> tail;        // pictures from the last key frame before the end, encoded again
    bool tailStarted = false;
    int64_t tailDelay = 0;  // the tail's key picture's decode lead, source ticks
    explicit Run(Source& src) : s(src) {}
    ~Run() {
        for (AVPacket*& p : pendingAudio) av_packet_free(&p);
        for (AVPacket*& p : heldVideo) av_packet_free(&p);
        av_packet_free(&pendingVideo);
        av_packet_free(&headKey);
        av_frame_free(&lastPicture);
        av_frame_free(&beforeStart);
    }
};

}  // namespace

bool isOneOfMuxers(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// ---- Source ----

namespace {

// Where the sound of a transport stream changes codec on its PID: the first packet after the
// programme map that changes it, on the reader's clock.
void findSoundChange(Source& s) {
    const TsTypeChange c = tsStreamTypeChange(s.stream->fd, s.fmt->streams[s.ai]->id);
    if (c.offset < 0) return;
    const AVStream* st = s.fmt->streams[s.ai];
    AVPacket* pkt = av_packet_alloc();
    if (pkt && av_seek_frame(s.fmt, -1, c.offset, AVSEEK_FLAG_BYTE) >= 0) {
        for (int n = 0; n < 100000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
            const bool found = pkt->stream_index == s.ai && pkt->pos >= c.offset && pkt->pts != AV_NOPTS_VALUE;
            if (found) s.soundChangeUs = std::max<int64_t>(0, toUs(pkt->pts, st->time_base) - s.zeroUs);
            av_packet_unref(pkt);
            if (found) break;
        }
    }
    av_packet_free(&pkt);
    av_seek_frame(s.fmt, -1, 0, AVSEEK_FLAG_BYTE);
    if (s.soundChangeUs >= 0) s.soundChange = tsTypeName(c.from) + " to " + tsTypeName(c.to);
}

}  // namespace

Source::~Source() {
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    if (fmt) avformat_close_input(&fmt);
    closeStreamIO(&io);
    if (stream) streamUnref(stream);
    for (Track*& t : tracks)
        if (t) trackUnref(t), t = nullptr;
}

bool Source::open(Stream* s, const char* name, std::atomic<bool>* abort, const EditModel& m, bool noAudio, bool copying) {
    if (!s || openAborted() || (abort && *abort)) return false;
    stream = streamRef(s);
    fmt = openInput(stream, name, &io, true, copying);
    if (!fmt) return false;
    fmt->interrupt_callback.opaque = abort;
    // Streams of the chosen programme only (files without programmes: all).
    std::vector<int> allowed;
    const int64_t programme = m.get(field::ProgrIndex);
    if (fmt->nb_programs > 0 && programme >= 0 && programme < int64_t(fmt->nb_programs)) {
        const AVProgram* pr = fmt->programs[programme];
        allowed.assign(pr->stream_index, pr->stream_index + pr->nb_stream_indexes);
    } else {
        for (unsigned i = 0; i < fmt->nb_streams; ++i) allowed.push_back(int(i));
    }
    int audioSeen = 0;
    const int64_t audioIndex = m.get(field::AudioIndex);
    // A sound track named by its number; else the first the source flags as its default, the
    // one players take, or its first. A copy keeps every track in the source's order.
    const bool named = m.has(field::AudioIndex.key) || copying;
    int firstSound = -1, defaultSound = -1;
    for (int i : allowed) {
        if (i < 0 || unsigned(i) >= fmt->nb_streams) continue;
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && vi < 0)
            vi = i;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (audioSeen++ == audioIndex && named) ai = i;
        if (firstSound < 0) firstSound = i;
        if (defaultSound < 0 && (st->disposition & AV_DISPOSITION_DEFAULT)) defaultSound = i;
    }
    if (!named) ai = defaultSound >= 0 ? defaultSound : firstSound;
    // The source's default sound when asked for, or when the index names none.
    const int64_t selectKind = m.get(field::StreamSelectKind), selectIndex = m.get(field::StreamSelectIndex);
    if ((selectKind == 2 || selectKind == 3) && selectIndex == -1) ai = -1;
    if (ai < 0 && audioIndex >= 0) {
        const int best = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, vi, nullptr, 0);
        if (best >= 0 && std::find(allowed.begin(), allowed.end(), best) != allowed.end()) ai = best;
    }
    if (noAudio || audioIndex < 0) ai = -1;
    if (vi >= 0) {
        const AVStream* vs = fmt->streams[vi];
        rotation = streamRotation(vs);
        flip = streamFlip(vs);
        look = PictureDesc::of(fmt, vs);
        const AVDictionaryEntry* mode = av_dict_get(vs->metadata, "alpha_mode", nullptr, 0);
        sideAlpha = mode && std::atoi(mode->value) == 1;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(vs->codecpar->format));
        // GIF's decoder gives every picture an alpha plane, for its one transparent colour.
        alpha = sideAlpha || (d && (d->flags & AV_PIX_FMT_FLAG_ALPHA) && vs->codecpar->codec_id != AV_CODEC_ID_GIF);
    }
    zeroUs = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    if (vi >= 0 && look.fieldOrder == AV_FIELD_UNKNOWN) look.fieldOrder = firstPictureFields(fmt, vi, zeroUs);
    // A chain's length is all its links': the page scan that finds it is not made twice.
    const int64_t all = std::strcmp(fmt->iformat->name, "ogg") == 0 ? chainedOggLengthUs(stream, &firstLinkUs) : -1;
    chained = all > 0;
    if (chained) linkClock.start(fmt, fmt->nb_streams);
    lengthUs = chained ? all : playableLengthUs(fmt, stream, name);
    if (ai >= 0 && stream->kind == Stream::File && std::strcmp(fmt->iformat->name, "mpegts") == 0) findSoundChange(*this);
    struct stat st;
    if (stream->kind == Stream::File && stream->fd >= 0 && ::fstat(stream->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        openSize = int64_t(st.st_size);
        openMtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return vi >= 0 || ai >= 0;
}

bool Source::changedSinceOpen() const {
    struct stat st;
    if (openSize < 0 || !stream || stream->fd < 0 || ::fstat(stream->fd, &st) != 0) return false;
    return int64_t(st.st_size) != openSize ||
           int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != openMtimeNs;
}

uint64_t Source::length() const {
    if (!fmt || lengthUs <= 0) return 0;
    const int64_t d = lengthUs - int64_t(startUs);
    if (d <= 0) return 0;
    return durationUs ? std::min<uint64_t>(durationUs, uint64_t(d)) : uint64_t(d);
}

AVRational Source::frameRate() const {
    if (fmt && vi >= 0) {
        const AVStream* st = fmt->streams[vi];
        if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 && av_q2d(st->avg_frame_rate) < 1000) return st->avg_frame_rate;
        if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0 && av_q2d(st->r_frame_rate) < 1000) return st->r_frame_rate;
    }
    if (tracks[0] && tracks[0]->rateNum && tracks[0]->rateDen)
        return AVRational{int(tracks[0]->rateNum), int(tracks[0]->rateDen)};
    return AVRational{25, 1};
}

bool Source::startsOnKeyFrame() {
    if (!fmt || vi < 0 || startUs == 0) return true;
    const AVStream* st = fmt->streams[vi];
    // Within half a frame, and within what keeps pictures with the sound at low frame rates.
    const AVRational r = frameRate();
    const int64_t half = std::min<int64_t>(20000, int64_t(5e5 * r.den / r.num));
    bool key = false;
    if (avformat_seek_file(fmt, -1, INT64_MIN, zeroUs + int64_t(startUs), zeroUs + int64_t(startUs), 0) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        for (int n = 0; n < 2000 && av_read_frame(fmt, pkt) >= 0; ++n) {
            if (pkt->stream_index == vi) {
                const int64_t t = toUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, st->time_base) - zeroUs;
                key = (pkt->flags & AV_PKT_FLAG_KEY) && std::llabs(t - int64_t(startUs)) <= half;
                av_packet_unref(pkt);
                break;
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    return key;
}

void pictureNeutralModel(EditModel& m) {
    for (const char* k : {"SetVideoCrop", "SetVideoRotate", "SetVideoMirror", "SetVideoPadAndColor", "SetVideoAspectRatio",
                          "SetVideoYOffset", "SetVideoSaturation", "SetVideoContrast", "SetVideoHue", "SetVideoSize",
                          "SetSubtlFile", "SetSubtlIndex"})
        m.values.erase(k);
    m.watermarks.assign(1, Slot{});
    m.watermarkIndex = 0;
}

bool audioNeutral(const EditModel& m) {
    std::vector<double> f, g;
    equaliser(m, f, g);
    bool eq = false;
    for (size_t i = 0; i < f.size() && i < g.size(); ++i) eq = eq || g[i] != 0;
    return m.get(field::AudioVolume) == 100 && std::fabs(tempoOf(m) - 1.0) < 1e-6 && !eq;
}

void sourceParameters(Source& s, EditModel& m) {
    if (!s.fmt) return;
    Args a;
    if (s.vi >= 0) {
        const AVStream* st = s.fmt->streams[s.vi];
        const int32_t id = engineCodecId(st->codecpar->codec_id, st->codecpar->codec_tag);
        m.set(Key::ConfigSetVideoCodec, Args{int64_t(id ? id : 0)});
        // The size as shown: pictures encoded again are turned in their pixels.
        const bool quarter = s.rotation == 90 || s.rotation == 270;
        m.set(Key::ConfigSetVideoSize, Args{int64_t(quarter ? st->codecpar->height : st->codecpar->width),
                                            int64_t(quarter ? st->codecpar->width : st->codecpar->height)});
        const AVRational r = s.frameRate();
        m.set(Key::ConfigSetFrameRate, Args{int64_t(r.num), int64_t(r.den)});
        int64_t br = st->codecpar->bit_rate;
        if (br <= 0 && s.fmt->bit_rate > 0) br = s.fmt->bit_rate * 9 / 10;
        // x265 held to the source's average rate starves a short range's first pictures
        // (B pictures at QP 40, skipped whole: the picture stands still for a third of a
        // second), where x264 and libvpx do not. It takes a constant quality instead: crf 23,
        // on its scale what the crf 18 of the heads x264 encodes again is on x264's.
        if (st->codecpar->codec_id == AV_CODEC_ID_HEVC) m.set(Key::ConfigSetVideoQuality, Args{int64_t(83)});
        else if (br > 0) m.set(Key::ConfigSetVideoBitrate, Args{br});
        m.set(Key::ConfigSetVideoEncodeOption, Args{int64_t(1)});
    }
    if (s.ai >= 0) {
        const AVStream* st = s.fmt->streams[s.ai];
        const int32_t id = engineCodecId(st->codecpar->codec_id, st->codecpar->codec_tag);
        m.set(Key::ConfigSetAudioCodec, Args{int64_t(id ? id : 0)});
        m.set(Key::ConfigSetAudioSampleRate, Args{int64_t(st->codecpar->sample_rate)});
        m.set(Key::ConfigSetAudioChannels, Args{int64_t(st->codecpar->ch_layout.nb_channels)});
        if (st->codecpar->bit_rate > 0) m.set(Key::ConfigSetAudioBitrate, Args{int64_t(st->codecpar->bit_rate)});
        if (st->codecpar->codec_id == AV_CODEC_ID_AAC) m.set(Key::ConfigSetAudioEncoderName, Args{std::string("aac")});
    }
}

// ---- Job ----

AVCodecContext* encoderLike(const AVCodecContext* old) {
    AVCodecContext* ctx = avcodec_alloc_context3(old->codec);
    if (!ctx) return nullptr;
    if (old->priv_data && ctx->priv_data) av_opt_copy(ctx->priv_data, old->priv_data);
    ctx->width = old->width;
    ctx->height = old->height;
    ctx->time_base = old->time_base;
    ctx->framerate = old->framerate;
    ctx->gop_size = old->gop_size;
    ctx->max_b_frames = old->max_b_frames;
    ctx->sample_aspect_ratio = old->sample_aspect_ratio;
    ctx->thread_count = old->thread_count;
    ctx->flags = old->flags;
    ctx->bit_rate = old->bit_rate;
    ctx->rc_max_rate = old->rc_max_rate;
    ctx->rc_buffer_size = old->rc_buffer_size;
    ctx->global_quality = old->global_quality;
    return ctx;
}

bool openInPlaceOf(Output& o, AVCodecContext* ctx) {
    const uint32_t tag = o.vst->codecpar->codec_tag;
    if (avcodec_open2(ctx, ctx->codec, nullptr) < 0 || avcodec_parameters_from_context(o.vst->codecpar, ctx) < 0) {
        avcodec_parameters_from_context(o.vst->codecpar, o.venc);
        o.vst->codecpar->codec_tag = tag;
        avcodec_free_context(&ctx);
        return false;
    }
    o.vst->codecpar->codec_tag = tag;
    avcodec_free_context(&o.venc);
    o.venc = ctx;
    return true;
}

namespace {

bool hasAlphaPlane(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

// The same pixel format with an alpha plane beside it; NONE when there is no such one.
AVPixelFormat withAlphaPlane(AVPixelFormat f) {
    if (hasAlphaPlane(f)) return f;
    static const AVPixelFormat pairs[][2] = {
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVA420P},         {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVA422P},
        {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVA444P},         {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUVA420P10LE},
        {AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUVA422P10LE}, {AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUVA444P10LE},
        {AV_PIX_FMT_YUV444P12LE, AV_PIX_FMT_YUVA444P12LE}, {AV_PIX_FMT_GBRP, AV_PIX_FMT_GBRAP},
        {AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA},               {AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA},
    };
    for (const auto& p : pairs)
        if (p[0] == f) return p[1];
    return AV_PIX_FMT_NONE;
}

// Opens the video encoder again for `want`, and for H.264 `profile`, stating of its
// pictures what `look` gives at that format. False (the encoder as it was) when it does
// not take them.
bool reopenVideoEncoder(Output& o, AVPixelFormat want, const char* profile, const PictureDesc& look) {
    const AVCodec* c = o.venc->codec;
    AVCodecContext* ctx = encoderLike(o.venc);
    if (!ctx) return false;
    ctx->pix_fmt = want;
    describeEncoder(ctx, statedDesc(look, c, want));
    ctx->sample_aspect_ratio = o.venc->sample_aspect_ratio;
    if (profile) av_opt_set(ctx->priv_data, "profile", profile, 0);
    // ProRes keeps 4:4:4 and an alpha plane only in its 4444 profile.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(want);
    if (std::strcmp(c->name, "prores_ks") == 0 && d && d->log2_chroma_w == 0) av_opt_set_int(ctx->priv_data, "profile", 4, 0);
    return openInPlaceOf(o, ctx);
}

bool takesPixFmt(const AVCodec* c, AVPixelFormat f) {
    for (const AVPixelFormat* p = c->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (*p == f) return true;
    return false;
}

// Opens the video encoder again for the source's pixel format and H.264 profile where it
// takes them, so that a copy encoded again keeps the source's bit depth and chroma, and
// its alpha plane (`alpha`: the source's pictures carry one, beside them or in them), in
// the nearest format that keeps one where the encoder does not take the source's.
void matchSourceFormat(Output& o, const AVCodecParameters* par, bool alpha, const PictureDesc& look) {
    AVCodecContext* old = o.venc;
    const AVCodec* c = old->codec;
    AVPixelFormat want = AVPixelFormat(par->format);
    if (alpha && want != AV_PIX_FMT_NONE && withAlphaPlane(want) != AV_PIX_FMT_NONE) want = withAlphaPlane(want);
    const char* profile = std::strcmp(c->name, "libx264") == 0 ? x264Profile(par->profile) : nullptr;
    if (want == AV_PIX_FMT_NONE || !c->pix_fmts || (want == old->pix_fmt && !profile)) return;
    if (!takesPixFmt(c, want) && hasAlphaPlane(want)) {
        const AVPixelFormat near = avcodec_find_best_pix_fmt_of_list(c->pix_fmts, want, 1, nullptr);
        if (hasAlphaPlane(near)) want = near;
    }
    if (!takesPixFmt(c, want)) {
        logNote("%s does not take %s: the range is encoded as %s", c->name, av_get_pix_fmt_name(want),
                 av_get_pix_fmt_name(old->pix_fmt));
        return;
    }
    if (!reopenVideoEncoder(o, want, profile, look))
        logNote("%s refuses %s: the range is encoded as %s", c->name, av_get_pix_fmt_name(want),
                 av_get_pix_fmt_name(old->pix_fmt));
}

// Opens the video encoder again at w x h where it takes that size in its pixel format now.
void keepOwnSize(Output& o, int w, int h) {
    if (!takesSize(o.venc->codec, o.venc->pix_fmt, w, h)) return;
    AVCodecContext* ctx = encoderLike(o.venc);
    if (!ctx) return;
    ctx->pix_fmt = o.venc->pix_fmt;
    ctx->width = w;
    ctx->height = h;
    ctx->color_primaries = o.venc->color_primaries;
    ctx->color_trc = o.venc->color_trc;
    ctx->colorspace = o.venc->colorspace;
    ctx->color_range = o.venc->color_range;
    ctx->chroma_sample_location = o.venc->chroma_sample_location;
    ctx->field_order = o.venc->field_order;
    openInPlaceOf(o, ctx);
}

// A conversion of pictures with an alpha plane keeps it where the encoder takes one.
void keepAlphaPlane(Output& o, const PictureDesc& look) {
    const AVCodec* c = o.venc->codec;
    const AVPixelFormat want = withAlphaPlane(o.venc->pix_fmt);
    AVPixelFormat take = want != AV_PIX_FMT_NONE && takesPixFmt(c, want) ? want : AV_PIX_FMT_NONE;
    if (take == AV_PIX_FMT_NONE && c->pix_fmts) {
        const AVPixelFormat near = avcodec_find_best_pix_fmt_of_list(c->pix_fmts, AV_PIX_FMT_YUVA444P, 1, nullptr);
        if (hasAlphaPlane(near)) take = near;
    }
    if (take == AV_PIX_FMT_NONE || !reopenVideoEncoder(o, take, nullptr, look))
        logNote("Warning: the alpha plane of the pictures is left out: %s holds none", c->name);
}

// The frames (at 48 kHz) of an Opus packet, from its table of contents: each frame's
// length by the coding mode, times the frames it holds; 0 where it does not read.
int opusPacketFrames(const uint8_t* data, int size) {
    if (!data || size < 1) return 0;
    const int config = data[0] >> 3;
    // Tenths of a millisecond: SILK 10-60 ms, hybrid 10-20 ms, CELT 2.5-20 ms.
    static const int silk[] = {100, 200, 400, 600}, hybrid[] = {100, 200}, celt[] = {25, 50, 100, 200};
    const int tenths = config < 12 ? silk[config % 4] : config < 16 ? hybrid[config % 2] : celt[config % 4];
    const int code = data[0] & 3;
    const int frames = code == 0 ? 1 : code < 3 ? 2 : size > 1 ? data[1] & 0x3F : 0;
    return tenths * 48 / 10 * frames;
}

// CAF states in its header how many frames each packet holds. Opus's parameters state none,
// and the muxer would work it out at the end from a stream length a copy does not have (a
// number no reader makes sense of): the source's first packet tells it.
void statePacketFrames(Source& s, AVCodecParameters* par) {
    if (par->codec_id != AV_CODEC_ID_OPUS || par->frame_size > 0 || !s.fmt || s.ai < 0 || !s.fmt->pb ||
        !(s.fmt->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return;
    const AVStream* st = s.fmt->streams[s.ai];
    AVPacket* pkt = av_packet_alloc();
    for (int n = 0; pkt && n < 200 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        const bool mine = pkt->stream_index == s.ai;
        if (mine) par->frame_size = opusPacketFrames(pkt->data, pkt->size);
        av_packet_unref(pkt);
        if (mine) break;
    }
    av_packet_free(&pkt);
    av_seek_frame(s.fmt, s.ai, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0, AVSEEK_FLAG_BACKWARD);
}

}  // namespace

Job::~Job() {
    stop();
    dropCovers();
    if (fifo) av_audio_fifo_free(fifo);
    sws_freeContext(sws);
    if (destStream) streamUnref(destStream);
}

bool Job::prepare(Source& first) {
    dropCovers();
    extraStreams.clear();
    extraDts.clear();
    out = std::make_unique<Output>();
    Output& o = *out;
    if (!o.create(container)) {
        logError("no container %s", container.c_str());
        return false;
    }
    container = o.container;  // the muxer's own name where an extension named it
    const AVOutputFormat* of = o.fmt->oformat;
    const bool audioContainer = !o.image && of->audio_codec != AV_CODEC_ID_NONE &&
                                std::strcmp(of->name, "gif") != 0 && std::strcmp(of->name, "apng") != 0 &&
                                std::strcmp(of->name, "webp") != 0;
    const bool videoContainer = of->video_codec != AV_CODEC_ID_NONE;
    Track* vt = first.tracks[0];
    Track* at = first.tracks[1];
    Track* tt = first.tracks[2];
    // A merge has pictures and sound when any queued source has them: sources without show
    // black pictures and are silent. The first source that has them sets them up.
    Source* pictureSource = &first;
    Source* soundSource = &first;
    if (merger && !copyKind && ((first.vi < 0 && !vt) || (first.ai < 0 && !at))) {
        std::lock_guard<std::mutex> lock(m);
        for (auto& s : sources) {
            if (pictureSource == &first && first.vi < 0 && !vt && s->fmt && s->vi >= 0) pictureSource = s.get();
            if (soundSource == &first && first.ai < 0 && !at && s->fmt && s->ai >= 0) soundSource = s.get();
        }
    }
    const bool srcVideo = first.vi >= 0 || vt || pictureSource != &first;
    const bool srcAudio = first.ai >= 0 || at || soundSource != &first;
    const int32_t vid = int32_t(model.get(field::VideoCodec));
    const int32_t aid = int32_t(model.get(field::AudioCodec));

    if (srcVideo && (vid != -1 || first.copyVideo) && (videoContainer || vid > 0 || first.copyVideo)) {
        const bool copy = first.copyVideo || (vt && !isRawTrack(vt));
        if (copy) {
            if (vt) {
                AVCodecParameters* par = avcodec_parameters_alloc();
                const bool ok = trackParameters(vt, par) &&
                                (o.vst = o.addCopy(par, {1, 1000000}, first.frameRate(), par->sample_aspect_ratio));
                avcodec_parameters_free(&par);
                if (!ok) return false;
            } else {
                const AVStream* st = first.fmt->streams[first.vi];
                if (first.sideAlpha && container != "matroska" && container != "webm") {
                    logError("Error: %s cannot hold the alpha plane of the pictures beside them: the copy would lose it",
                             container.c_str());
                    return false;
                }
                o.vst = o.addCopy(st->codecpar, st->time_base, st->avg_frame_rate, st->sample_aspect_ratio);
                if (!o.vst) {
                    logError("Error: the video codec cannot be copied into %s", container.c_str());
                    return false;
                }
                // A copy keeps how the pictures are turned, as the re-encoding path does, and
                // what else the stream tells of how they look (HDR10's mastering display and
                // light levels, 3D, 360 degrees, Dolby Vision). Not how it was coded: a
                // muxer schedules its packets by the coded buffer's size (MPEG-PS).
                for (int k = 0; k < st->nb_side_data; ++k) {
                    const AVPacketSideData& sd = st->side_data[k];
                    const bool look = sd.type == AV_PKT_DATA_DISPLAYMATRIX || sd.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA ||
                                      sd.type == AV_PKT_DATA_CONTENT_LIGHT_LEVEL || sd.type == AV_PKT_DATA_STEREO3D ||
                                      sd.type == AV_PKT_DATA_SPHERICAL || sd.type == AV_PKT_DATA_DOVI_CONF ||
                                      sd.type == AV_PKT_DATA_ICC_PROFILE;
                    if (uint8_t* d = look ? av_stream_new_side_data(o.vst, sd.type, sd.size) : nullptr)
                        std::memcpy(d, sd.data, sd.size);
                }
                if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "rotate", nullptr, 0))
                    av_dict_set(&o.vst->metadata, "rotate", e->value, 0);
            }
        } else {
            Source& pic = *pictureSource;
            vcodec = encoderFor(vid, of, true, &vtag, {});
            if (o.image && vid == 0) {
                // One picture in the container's own picture format.
                const AVCodecID id = container == "png" ? AV_CODEC_ID_PNG : container == "bmp" ? AV_CODEC_ID_BMP
                                   : container == "tiff" ? AV_CODEC_ID_TIFF : AV_CODEC_ID_MJPEG;
                vcodec = avcodec_find_encoder(id);
            }
            if (!vcodec) {
                logError("no video encoder");
                return false;
            }
            int w = int(model.get(field::VideoWidth));
            int h = int(model.get(field::VideoHeight));
            const int64_t num = model.get(field::FrameRateNum), den = model.get(field::FrameRateDen);
            rate = num > 0 && den > 0 ? av_make_q(int(std::min<int64_t>(num, INT32_MAX)), int(std::min<int64_t>(den, INT32_MAX)))
                                      : pic.frameRate();
            av_reduce(&rate.num, &rate.den, rate.num, rate.den, 1 << 20);
            if (vcodec->id == AV_CODEC_ID_H263) w = 352, h = 288;
            if (vcodec->id == AV_CODEC_ID_DVVIDEO) {
                const bool ntsc = av_q2d(rate) > 29 && av_q2d(rate) < 31;
                w = 720, h = ntsc ? 480 : 576;
                rate = ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
            }
            // The processed picture's own size where none is asked for, and what the
            // encoder states of the pictures so that they look as the source's.
            int sw = 0, sh = 0;
            if (pic.fmt) {
                sw = pic.fmt->streams[pic.vi]->codecpar->width;
                sh = pic.fmt->streams[pic.vi]->codecpar->height;
                if (pic.rotation == 90 || pic.rotation == 270) std::swap(sw, sh);
            } else {
                sw = int(vt->width);
                sh = int(vt->height);
            }
            if ((w <= 0 || h <= 0) && (sw <= 0 || sh <= 0)) return false;
            PictureSettings ps = PictureSettings::from(pic.model);
            ps.yOffset = 0, ps.saturation = 100, ps.contrast = 100, ps.hue = 0, ps.gamma = 0;
            const PicturePlan plan = planPictures(pic.look.turned(pic.rotation), sw, sh, pic.rotation + (pic.flip & 2),
                                                  ps, w, h, vcodec, of->name, o.image);
            if (w <= 0 || h <= 0) {
                w = plan.width;
                h = plan.height;
            }
            const bool tellLooks = !looksTold;
            looksTold = true;
            if (tellLooks && !plan.changes.empty()) logNote("Warning: %s", plan.changes.c_str());
            if (w <= 0 || h <= 0) return false;
            if (!o.addVideoEncoder(vcodec, vtag, w, h, rate, model, &plan.look)) {
                logError("video encoder or codec refused by %s", container.c_str());
                return false;
            }
            const AVPixelFormat firstFormat = o.venc->pix_fmt;
            if (sourceFormat && pic.fmt) matchSourceFormat(o, pic.fmt->streams[pic.vi]->codecpar, pic.alpha, plan.look);
            else if (pic.alpha) keepAlphaPlane(o, plan.look);
            // A format taken since (the source's own, 4:4:4) may take the odd sides the first did not.
            if ((o.venc->width != w || o.venc->height != h) && o.venc->pix_fmt != firstFormat) keepOwnSize(o, w, h);
            if (tellLooks && (o.venc->width != w || o.venc->height != h))
                logNote("Warning: the %dx%d pictures are encoded at %dx%d: %s takes no odd sides in %s", w, h,
                         o.venc->width, o.venc->height, o.venc->codec->name, av_get_pix_fmt_name(o.venc->pix_fmt));
            outLook = statedDesc(plan.look, o.venc->codec, o.venc->pix_fmt);
            if (tellLooks && pic.look.highDynamicRange() && !outLook.highDynamicRange())
                logNote("Warning: the high dynamic range pictures are tone-mapped to BT.709: %s at %s keeps none",
                         o.venc->codec->name, av_get_pix_fmt_name(o.venc->pix_fmt));
            // A copy encoded again keeps every plane, or is refused.
            if (sourceFormat && pic.alpha && !hasAlphaPlane(o.venc->pix_fmt)) {
                logError("Error: %s cannot encode the alpha plane of the pictures again: the copy would lose it",
                         o.venc->codec->name);
                return false;
            }
            if (pic.fmt) keepMasteringDisplay(o, pic);
            rate = o.venc->framerate;
            outW = o.venc->width;
            outH = o.venc->height;
        }
    }
    if (srcAudio && (aid != -1 || first.copyAudio) && audioContainer) {
        const bool copy = first.copyAudio || (at && !isRawTrack(at));
        if (copy) {
            if (at) {
                AVCodecParameters* par = avcodec_parameters_alloc();
                const bool ok = trackParameters(at, par) && (o.ast = o.addCopy(par, {1, 1000000}, {0, 1}, {0, 1}));
                avcodec_parameters_free(&par);
                if (!ok) return false;
            } else {
                const AVStream* st = first.fmt->streams[first.ai];
                o.ast = o.addCopy(st->codecpar, st->time_base, {0, 1}, {0, 1});
                if (!o.ast) {
                    logError("the audio codec cannot be copied into %s", container.c_str());
                    return false;
                }
                if (container == "caf") statePacketFrames(first, o.ast->codecpar);
            }
        } else {
            uint32_t tag = 0;
            acodec = encoderFor(aid, of, false, &tag, model.get(field::AudioEncoderName));
            int ch = 2, sr = 44100;
            if (soundSource->fmt && soundSource->ai >= 0) {
                ch = soundSource->fmt->streams[soundSource->ai]->codecpar->ch_layout.nb_channels;
                sr = soundSource->fmt->streams[soundSource->ai]->codecpar->sample_rate;
                acodec = keepSoundDepth(soundSource->fmt->streams[soundSource->ai]->codecpar, acodec, aid == 0, of, model,
                                        soundSource->path);
            } else if (at) {
                ch = int(at->channels ? at->channels : 2);
                sr = int(at->sampleRate ? at->sampleRate : 44100);
            }
            // More channels than the encoder takes are mixed down to its largest layout.
            const int64_t asked = model.get(field::AudioChannels);
            const int wanted = std::clamp(asked > 0 ? int(std::min<int64_t>(asked, 8)) : ch, 1, 8);
            const int most = acodec ? encoderChannels(acodec, wanted) : wanted;
            if (most != wanted) {
                logNote("%d sound channels are mixed down to %d for %s", wanted, most, acodec->name);
                model.set(Key::ConfigSetAudioChannels, Args{int64_t(most)});
            }
            // The source's speakers where its channels stay as many.
            const AVChannelLayout* layout =
                soundSource->fmt && soundSource->ai >= 0 ? &soundSource->fmt->streams[soundSource->ai]->codecpar->ch_layout : nullptr;
            if (!acodec || !(layout ? o.addAudioEncoder(acodec, model, most, sr > 0 ? sr : 44100, *layout)
                                    : o.addAudioEncoder(acodec, model, most, sr > 0 ? sr : 44100))) {
                logError("audio encoder or codec refused by %s", container.c_str());
                return false;
            }
        }
    }
    if (tt && !isRawTrack(tt)) {
        AVCodecParameters* par = avcodec_parameters_alloc();
        if (trackParameters(tt, par)) o.sst = o.addCopy(par, {1, 1000}, {0, 1}, {0, 1});
        avcodec_parameters_free(&par);
    }
    if (!o.vst && !o.ast) {
        logError("nothing to write into %s", container.c_str());
        return false;
    }
    if (first.fmt && !merger && !keepSourceExtras(first)) return false;
    prepared = true;
    return true;
}

void Job::dropCovers() {
    for (auto& c : covers) av_packet_free(&c.second);
    covers.clear();
}

bool Job::keepSourceExtras(Source& first) {
    Output& o = *out;
    // What a copy cannot keep: refused before anything is written.
    std::vector<std::string> lost;
    auto lose = [&](const char* what, unsigned i, const char* codec) {
        lost.push_back(std::string("the ") + what + " stream " + std::to_string(i) + " (" + codec + ")");
    };
    // Set up at the open and again at the start: what is left out is told once.
    const bool tell = !extrasTold;
    extrasTold = true;
    auto logNote = [tell](const char* f, auto... a) {
        if (tell) kx::logNote(f, a...);
    };
    const char* muxer = o.fmt->oformat->name;
    const bool matroska = std::strcmp(muxer, "matroska") == 0;
    // The source's tags; the configured ones are set over them when the header is written.
    copyTags(&o.fmt->metadata, first.fmt->metadata, false);
    // AVI's reader names its INFO IPRD field "product"; its writer fills IPRD from "album".
    if (std::strcmp(muxer, "avi") == 0 && !av_dict_get(o.fmt->metadata, "album", nullptr, 0))
        if (const AVDictionaryEntry* e = av_dict_get(first.fmt->metadata, "product", nullptr, 0))
            av_dict_set(&o.fmt->metadata, "album", e->value, 0);
    // A range that starts in a later link of a chained Ogg file has that link's tags.
    CommentFields linkFields;
    laterLinkTags = laterLinkComments(first, int64_t(first.startUs), linkFields);
    struct Tags {
        AVDictionary* d = nullptr;
        ~Tags() { av_dict_free(&d); }
    } linkTags;
    if (laterLinkTags) commentTags(linkFields, &linkTags.d);
    auto tagsOf = [&](int i) -> const AVDictionary* {
        return laterLinkTags && i == first.ai ? linkTags.d : first.fmt->streams[i]->metadata;
    };
    // Ogg keeps a file's tags (Vorbis comments) with its sound stream.
    if (!av_dict_count(o.fmt->metadata) && first.ai >= 0 && std::strcmp(first.fmt->iformat->name, "ogg") == 0) {
        copyTags(&o.fmt->metadata, tagsOf(first.ai), false);
    }
    // Under the names this container gives them; what its muxer cannot write comes later.
    laterTags = tagsForMuxer(&o.fmt->metadata, muxer);
    // Ogg writes its sound stream's tags over the file's.
    const bool oggOut = isOneOfMuxers(muxer, {"ogg", "oga", "ogv", "opus", "spx"});
    auto keepStreamTags = [&](int i, AVStream* ost) {
        if (!ost || i < 0) return;
        copyTags(&ost->metadata, tagsOf(i), true);
        ost->disposition = first.fmt->streams[i]->disposition & (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED);
    };
    // A conversion's tracks are named and chosen as the source's were: their language and
    // title, whether they play by default.
    auto keepStreamNames = [&](int i, AVStream* ost) {
        if (!ost || i < 0 || oggOut) return;
        for (const char* key : {"language", "title"})
            if (const AVDictionaryEntry* e = av_dict_get(tagsOf(i), key, nullptr, 0)) av_dict_set(&ost->metadata, key, e->value, 0);
        ost->disposition = first.fmt->streams[i]->disposition & (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED);
    };
    // A copy keeps them whether its pictures are copied or encoded again (then turned in
    // their pixels: no longer by a tag).
    for (const auto& [i, ost] : {std::pair{first.vi, o.vst}, std::pair{first.ai, o.ast}})
        copyKind ? keepStreamTags(i, ost) : keepStreamNames(i, ost);
    if (copyKind && o.vst && !first.copyVideo) av_dict_set(&o.vst->metadata, "rotate", nullptr, 0);
    const bool configuredCover = model.cover.handle != nullptr;
    if (!destStream && !first.path.empty()) {
        const std::string lost = tagFramesLost(first.path, muxer);
        if (!lost.empty()) logNote("the tag frames %s of %s cannot be kept in %s", lost.c_str(), first.path.c_str(), muxer);
    }
    // The configured tags must win over the sound stream's in Ogg too.
    if (oggOut && o.ast) {
        for (const auto& [key, value] : model.metadata)
            if (!value.empty()) av_dict_set(&o.ast->metadata, key == "year" ? "date" : key.c_str(), nullptr, 0);
    }
    // Ogg and FLAC keep tags as Vorbis comments: a field the source repeats stays repeated,
    // and Ogg keeps covers as METADATA_BLOCK_PICTURE fields. The muxers write neither, so
    // room is reserved for them and they are written into the finished file.
    reservedComments.clear();
    const bool comments = ((oggOut && o.ast) || std::strcmp(muxer, "flac") == 0) && !destStream;
    CommentFields raw;
    const bool haveRaw = comments && first.ai >= 0 && !first.path.empty() &&
                         (laterLinkTags ? (raw = linkFields, true) : readVorbisComments(first.path, first.ai, raw));
    bool rawPictures = false;
    if (haveRaw) {
        // FFmpeg's names of the fields it renames when it reads them.
        static const char* const renamed[][2] = {
            {"ALBUMARTIST", "album_artist"}, {"TRACKNUMBER", "track"}, {"DISCNUMBER", "disc"}, {"DESCRIPTION", "comment"}};
        auto generic = [](const std::string& key) {
            for (const auto& r : renamed)
                if (av_strcasecmp(key.c_str(), r[0]) == 0) return std::string(r[1]);
            return key;
        };
        auto configured = [&](const std::string& key) {
            for (const auto& [k, v] : model.metadata)
                if (!v.empty() && av_strcasecmp(generic(key).c_str(), k == "year" ? "date" : k.c_str()) == 0) return true;
            return false;
        };
        auto count = [&](const std::string& key) {
            return std::count_if(raw.begin(), raw.end(), [&](const auto& f) { return av_strcasecmp(f.first.c_str(), key.c_str()) == 0; });
        };
        for (const auto& [key, value] : raw) {
            if (av_strcasecmp(key.c_str(), "METADATA_BLOCK_PICTURE") == 0) {
                rawPictures = true;
                if (oggOut && !configuredCover) reservedComments.emplace_back(key, value);
            } else if (!staleTag(key.c_str(), false) && !configured(key) && count(key) > 1) {
                // Written by the muxer as one joined value: left to the reserved room.
                reservedComments.emplace_back(key, value);
                for (AVDictionary** d : {&o.fmt->metadata, o.ast ? &o.ast->metadata : nullptr}) {
                    if (!d) continue;
                    av_dict_set(d, key.c_str(), nullptr, 0);
                    av_dict_set(d, generic(key).c_str(), nullptr, 0);
                }
            }
        }
    }
    const int64_t start = int64_t(first.startUs);
    const int64_t end = first.durationUs ? start + int64_t(first.durationUs) : INT64_MAX;
    for (unsigned i = 0; i < first.fmt->nb_streams; ++i) {
        if (int(i) == first.vi || int(i) == first.ai) continue;
        const AVStream* ist = first.fmt->streams[i];
        const AVCodecParameters* par = ist->codecpar;
        const char* codec = avcodec_get_name(par->codec_id);
        const bool cover = par->codec_type == AVMEDIA_TYPE_VIDEO && (ist->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
                           ist->attached_pic.size > 0;
        if (cover) {
            if (configuredCover) continue;  // the configured cover takes its place
            if (comments && oggOut) {
                // An Ogg source's covers are among its fields already.
                if (rawPictures) continue;
                const std::string field = pictureField(ist);
                if (!field.empty()) {
                    reservedComments.emplace_back("METADATA_BLOCK_PICTURE", field);
                    continue;
                }
            } else if (matroska) {
                // Matroska keeps a picture as an attachment.
                AVStream* st = avformat_new_stream(o.fmt, nullptr);
                if (st && avcodec_parameters_copy(st->codecpar, par) >= 0) {
                    st->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
                    av_freep(&st->codecpar->extradata);
                    st->codecpar->extradata = static_cast<uint8_t*>(
                        av_mallocz(size_t(ist->attached_pic.size) + AV_INPUT_BUFFER_PADDING_SIZE));
                    if (st->codecpar->extradata) {
                        std::memcpy(st->codecpar->extradata, ist->attached_pic.data, size_t(ist->attached_pic.size));
                        st->codecpar->extradata_size = ist->attached_pic.size;
                    }
                    copyTags(&st->metadata, ist->metadata, true);
                    const bool png = par->codec_id == AV_CODEC_ID_PNG;
                    if (!av_dict_get(st->metadata, "mimetype", nullptr, 0))
                        av_dict_set(&st->metadata, "mimetype", png ? "image/png" : "image/jpeg", 0);
                    if (!av_dict_get(st->metadata, "filename", nullptr, 0))
                        av_dict_set(&st->metadata, "filename", png ? "cover.png" : "cover.jpg", 0);
                    continue;
                }
            } else if (isOneOfMuxers(muxer, {"mp4", "mov", "ipod", "mp3", "flac"})) {
                // These muxers take a cover whatever codec list they give for pictures.
                AVStream* st = avformat_new_stream(o.fmt, nullptr);
                AVPacket* pkt = st && avcodec_parameters_copy(st->codecpar, par) >= 0 ? av_packet_clone(&ist->attached_pic)
                                                                                      : nullptr;
                if (pkt) {
                    st->codecpar->codec_tag = 0;
                    st->time_base = {1, 90000};
                    st->disposition = AV_DISPOSITION_ATTACHED_PIC;
                    copyTags(&st->metadata, ist->metadata, true);
                    pkt->stream_index = st->index;
                    pkt->pts = pkt->dts = 0;
                    covers.emplace_back(st, pkt);
                    continue;
                }
            }
            if (!destStream && coverCarriedByTags(first.path, muxer)) continue;
            logNote("Warning: the cover (%s) cannot be kept in %s", codec, muxer);
            continue;
        }
        // A start timecode is written again from the picture stream's tag (moved to the start),
        // and MOV's chapters (a text track) from the chapters.
        if (par->codec_type == AVMEDIA_TYPE_DATA &&
            (par->codec_tag == MKTAG('t', 'm', 'c', 'd') || (par->codec_tag == MKTAG('t', 'e', 'x', 't') && first.fmt->nb_chapters)))
            continue;
        AVStream* st = nullptr;
        if (par->codec_type == AVMEDIA_TYPE_ATTACHMENT) {
            if (matroska && (st = avformat_new_stream(o.fmt, nullptr)) && avcodec_parameters_copy(st->codecpar, par) >= 0) {
                copyTags(&st->metadata, ist->metadata, true);
                continue;
            }
        } else if (!copyKind) {
            // A conversion writes one picture and one sound stream, those asked for.
            logNote("Warning: the %s stream %u (%s) is left out of the conversion", kindName(par->codec_type), i, codec);
            continue;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO || par->codec_type == AVMEDIA_TYPE_SUBTITLE ||
                   par->codec_type == AVMEDIA_TYPE_VIDEO || par->codec_type == AVMEDIA_TYPE_DATA) {
            const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
            st = o.addCopy(par, ist->time_base, video ? ist->avg_frame_rate : AVRational{0, 1},
                           video ? ist->sample_aspect_ratio : AVRational{0, 1});
            if (st) {
                copyTags(&st->metadata, ist->metadata, true);
                st->disposition = ist->disposition & (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED |
                                                      AV_DISPOSITION_HEARING_IMPAIRED | AV_DISPOSITION_COMMENT);
                extraStreams.emplace_back(int(i), st);
                continue;
            }
        }
        if (copyKind) lose(kindName(par->codec_type), i, codec);
        else logNote("Warning: the %s stream %u (%s) cannot be kept in %s", kindName(par->codec_type), i, codec, muxer);
    }
    if (!lost.empty()) {
        std::string all;
        for (const std::string& l : lost) all += (all.empty() ? "" : ", ") + l;
        kx::logError("Error: %s cannot hold %s: the copy would lose it", muxer, all.c_str());
        return false;
    }
    keepTimecode(first);
    // Chapters inside the range, unless chapters are configured; a conversion's at its speed.
    const double speed = copyKind ? 1.0 : speedOf(first.model);
    if (model.chapters.empty()) {
        for (unsigned k = 0; k < first.fmt->nb_chapters; ++k) {
            const AVChapter* c = first.fmt->chapters[k];
            const int64_t cs = av_rescale_q(c->start, c->time_base, AV_TIME_BASE_Q) - first.zeroUs;
            const int64_t ce = av_rescale_q(c->end, c->time_base, AV_TIME_BASE_Q) - first.zeroUs;
            const int64_t from = std::max(cs, start), to = std::min(ce, end);
            if (to <= from) continue;
            auto* n = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (!n) break;
            n->id = o.fmt->nb_chapters;
            n->time_base = AV_TIME_BASE_Q;
            n->start = int64_t(double(from - start) / speed);
            n->end = int64_t(double(to - start) / speed);
            copyTags(&n->metadata, c->metadata, true);
            if (av_dynarray_add_nofree(&o.fmt->chapters, reinterpret_cast<int*>(&o.fmt->nb_chapters), n) < 0) {
                av_dict_free(&n->metadata);
                av_free(n);
                break;
            }
        }
    }
    if (!reservedComments.empty()) {
        // One field of the same size holds their place: 4 bytes of length, "~=", the value.
        const size_t size = commentFieldsSize(reservedComments);
        const std::string value(size - 4 - std::strlen(kCommentReserve) - 1, 'x');
        av_dict_set(oggOut ? &o.ast->metadata : &o.fmt->metadata, kCommentReserve, value.c_str(), 0);
        commentStream = oggOut ? o.ast->index : 0;
    }
    return true;
}

void Job::keepTimecode(Source& first) {
    if (first.vi < 0 || !out->vst) return;
    // The picture stream's, a timecode track's, or the file's.
    const AVDictionaryEntry* e = av_dict_get(first.fmt->streams[first.vi]->metadata, "timecode", nullptr, 0);
    for (unsigned i = 0; !e && i < first.fmt->nb_streams; ++i) e = av_dict_get(first.fmt->streams[i]->metadata, "timecode", nullptr, 0);
    if (!e) e = av_dict_get(first.fmt->metadata, "timecode", nullptr, 0);
    if (!e) return;
    const AVRational rate = first.frameRate();
    AVTimecode tc;
    if (av_timecode_init_from_string(&tc, rate, e->value, nullptr) < 0) return;
    // It names the range's first picture: the first one at or after the start.
    const int64_t from = std::max<int64_t>(0, int64_t(first.startUs) - kEdgeUs);
    const int64_t frames = av_rescale_rnd(from, rate.num, int64_t(rate.den) * 1000000, AV_ROUND_UP);
    char text[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&tc, text, int(frames));
    av_dict_set(&out->vst->metadata, "timecode", text, 0);
    if (av_dict_get(out->fmt->metadata, "timecode", nullptr, 0)) av_dict_set(&out->fmt->metadata, "timecode", text, 0);
}

namespace {

// Processes one decoded picture into an encoder frame of the output size, looking as the
// encoder states: its pixels' shape, fields and colours.
AVFrame* processPicture(Job& j, Run& r, const AVFrame* decoded, int64_t t) {
    AVCodecContext* enc = j.out->venc;
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> mapped(nullptr, [](AVFrame* f) { av_frame_free(&f); });
    if (r.toneMap) {
        mapped.reset(r.toneMapper.map(decoded, r.s.look));
        if (!mapped) return nullptr;
    }
    const AVFrame* f = mapped ? mapped.get() : decoded;
    const PictureDesc in = frameColours(f, r.s.look);
    if (r.fast && f->width == j.outW && f->height == j.outH && f->format == enc->pix_fmt) {
        AVFrame* c = av_frame_clone(f);
        if (c) c->pict_type = AV_PICTURE_TYPE_NONE;
        return c;
    }
    AVFrame* o = av_frame_alloc();
    o->format = enc->pix_fmt;
    o->width = j.outW;
    o->height = j.outH;
    if (av_frame_get_buffer(o, 0) < 0) {
        av_frame_free(&o);
        return nullptr;
    }
    describeFrame(o, j.outLook);
    if (r.fast) {
        j.sws = sws_getCachedContext(j.sws, f->width, f->height, AVPixelFormat(f->format), j.outW, j.outH, enc->pix_fmt,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!j.sws) {
            av_frame_free(&o);
            return nullptr;
        }
        setScalerColours(j.sws, in, AVPixelFormat(f->format), j.outLook, enc->pix_fmt);
        sws_scale(j.sws, f->data, f->linesize, 0, f->height, o->data, o->linesize);
        return o;
    }
    Picture src = toBgra(f, r.s.rotation, r.s.flip, r.s.look.sar);
    Picture p = render(src, r.pic, j.outW, j.outH, j.outLook.pixelAspect());
    if (p.empty()) {
        av_frame_free(&o);
        return nullptr;
    }
    if (!r.overlay.empty()) r.compositor.apply(p, r.s.model, 1, t);
    if (r.subtitles.active()) r.subtitles.apply(p, t);
    j.sws = sws_getCachedContext(j.sws, p.width, p.height, AV_PIX_FMT_BGRA, j.outW, j.outH, enc->pix_fmt, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
    if (!j.sws) {
        av_frame_free(&o);
        return nullptr;
    }
    setScalerColours(j.sws, PictureDesc::plain(), AV_PIX_FMT_BGRA, j.outLook, enc->pix_fmt);
    const uint8_t* planes[1] = {p.bgra.data()};
    const int stride[1] = {p.width * 4};
    sws_scale(j.sws, planes, stride, 0, p.height, o->data, o->linesize);
    return o;
}

void progress(Job& j, int64_t relUs) {
    if (relUs < 0) return;
    uint64_t v = j.doneBefore + uint64_t(relUs);
    if (j.total > 0) v = std::min<uint64_t>(v, j.total);
    uint64_t cur = j.current.load();
    while (v > cur && !j.current.compare_exchange_weak(cur, v)) {
    }
}

bool videoFrame(Job& j, Run& r, const AVFrame* f, int64_t t);

// Whether the output can show its pictures off its frame rate's grid: a trim (a merge's
// parts follow one another on it) into a container whose clock is finer than its pictures'.
bool keepsPicturesInPlace(const Job& j, const Run& r) {
    const AVStream* st = j.out->vst;
    return !j.merger && r.offset == 0 && j.lastVideoPts < 0 && st && !j.out->image &&
           av_cmp_q(st->time_base, AVRational{1, 1000}) <= 0;
}

// The picture shown at the start began before it: it is the output's first picture.
bool heldPictureFirst(Job& j, Run& r) {
    AVFrame* held = r.beforeStart;
    r.beforeStart = nullptr;
    r.firstVideo = r.start;
    const bool ok = videoFrame(j, r, held, r.start);
    av_frame_free(&held);
    return ok;
}

// The last picture stays until output time `outT`: the output rate's slots up to there
// repeat it.
bool holdLastPictureUntilOut(Job& j, Run& r, int64_t outT) {
    if (!j.out->venc || !r.lastPicture) return true;
    const int64_t n = j.out->videoSlotAt(outT);
    for (int64_t k = j.lastVideoPts + 1; k < n; ++k) {
        AVFrame* d = av_frame_clone(r.lastPicture);
        if (!d) return false;
        d->pts = k;
        const bool sent = avcodec_send_frame(j.out->venc, d) >= 0;
        av_frame_free(&d);
        if (!sent || !j.out->drain(j.out->venc, j.out->vst)) return false;
        j.lastVideoPts = k;
        r.videoEnd = std::max(r.videoEnd, j.out->videoSlotUs(k + 1));
    }
    return true;
}

// A merged part without pictures shows black ones until output time `outT`.
bool blackPicturesUntil(Job& j, Run& r, int64_t outT) {
    AVCodecContext* enc = j.out->venc;
    if (!enc) return true;
    AVFrame* f = av_frame_alloc();
    if (!f) return false;
    f->format = enc->pix_fmt;
    f->width = j.outW;
    f->height = j.outH;
    describeFrame(f, j.outLook);
    ptrdiff_t lines[4] = {};
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    for (int k = 0; ok && k < 4; ++k) lines[k] = f->linesize[k];
    ok = ok && av_image_fill_black(f->data, lines, enc->pix_fmt, enc->color_range, j.outW, j.outH) >= 0;
    if (!ok) {
        av_frame_free(&f);
        return false;
    }
    av_frame_free(&r.lastPicture);
    r.lastPicture = f;
    return holdLastPictureUntilOut(j, r, outT);
}

// The last picture stays until `untilUs` (source µs), as a picture held by a variable
// frame rate is shown until the next one.
bool holdLastPicture(Job& j, Run& r, int64_t untilUs) {
    if (r.firstVideo == INT64_MIN) return true;
    return holdLastPictureUntilOut(j, r, r.offset + int64_t(double(untilUs - r.firstVideo) / r.speed));
}

// A decoded picture at source time t (µs from the source's zero).
bool videoFrame(Job& j, Run& r, const AVFrame* f, int64_t t) {
    if (!j.out->venc || r.vDone) return true;
    if (t < r.start - kEdgeUs) {
        // Kept while it may be the one still shown at the start.
        if (r.firstVideo == INT64_MIN) {
            av_frame_free(&r.beforeStart);
            r.beforeStart = av_frame_clone(f);
        }
        return true;
    }
    if (t >= r.end - kEdgeUs) {
        // The range lies inside a held picture, or ends inside one: it lasts until the end.
        if (r.firstVideo == INT64_MIN && r.beforeStart && !heldPictureFirst(j, r)) return false;
        r.vDone = true;
        return holdLastPicture(j, r, r.end);
    }
    // The output starts with the first picture at or after the range start when it comes
    // within a frame; later than that, the picture still shown at the start (held by a
    // variable frame rate) starts it, and where there is none that time stays empty.
    if (r.firstVideo == INT64_MIN) {
        const int64_t frame = av_rescale(1000000, j.rate.den, j.rate.num);
        const int64_t lead = int64_t(double(t - r.start) / r.speed);  // where it shows, on the output clock
        if (lead > kInSyncUs && lead < frame && keepsPicturesInPlace(j, r)) {
            // At a low frame rate the first picture comes too long after the start to be
            // pulled to it: the pictures keep their place, after the one shown at the start.
            j.out->videoPhaseUs = lead;
            j.out->videoHeldSlot = r.beforeStart != nullptr;
            if (r.end != INT64_MAX) j.out->videoEndUs = int64_t(double(r.end - r.start) / r.speed);
            if (r.beforeStart && !heldPictureFirst(j, r)) return false;
            r.firstVideo = r.start;
        } else if (t - r.start >= frame && r.beforeStart) {
            if (!heldPictureFirst(j, r)) return false;
        } else {
            r.firstVideo = t - r.start < frame ? t : r.start;
        }
        av_frame_free(&r.beforeStart);
    }
    const int64_t outT = r.offset + int64_t(double(t - r.firstVideo) / r.speed);
    const int64_t n = j.out->videoSlotAt(outT);
    progress(j, t - r.start);
    if (n <= j.lastVideoPts) return true;
    AVFrame* e = processPicture(j, r, f, t);
    if (!e) return false;
    // Slots of the constant output rate without a picture of their own (slow motion,
    // gaps) repeat the previous picture.
    if (r.lastPicture && n - j.lastVideoPts > 1 && n - j.lastVideoPts <= int64_t(10 * av_q2d(j.rate)) + 1) {
        for (int64_t k = j.lastVideoPts + 1; k < n; ++k) {
            AVFrame* d = av_frame_clone(r.lastPicture);
            if (!d) break;
            d->pts = k;
            const bool sent = avcodec_send_frame(j.out->venc, d) >= 0;
            av_frame_free(&d);
            if (!sent || !j.out->drain(j.out->venc, j.out->vst)) return false;
        }
    }
    av_frame_free(&r.lastPicture);
    r.lastPicture = av_frame_clone(e);
    r.lastPictureAt = t;
    e->pts = n;
    const bool ok = avcodec_send_frame(j.out->venc, e) >= 0;
    av_frame_free(&e);
    if (!ok) return false;
    j.lastVideoPts = n;
    r.videoEnd = std::max(r.videoEnd, j.out->videoSlotUs(n + 1));
    return j.out->drain(j.out->venc, j.out->vst);
}

bool sendAudio(Job& j, AVFrame* f) {
    AVCodecContext* enc = j.out->aenc;
    f->pts = j.fifoPts;
    j.fifoPts += f->nb_samples;
    const bool ok = avcodec_send_frame(enc, f) >= 0;
    return ok && j.out->drain(enc, j.out->ast);
}

// Hands the fifo's sound on in whole encoder frames (`all`: the rest too, as the last one).
bool drainFifo(Job& j, bool all) {
    AVCodecContext* enc = j.out->aenc;
    if (!j.fifo) return true;
    const int size = enc->frame_size;
    while (av_audio_fifo_size(j.fifo) >= size || (all && av_audio_fifo_size(j.fifo) > 0)) {
        AVFrame* o = av_frame_alloc();
        if (!o) return false;
        const int have = std::min(size, av_audio_fifo_size(j.fifo));
        // An encoder that takes no short last frame (WMA) gets it filled up with silence,
        // rather than losing it.
        const bool fill = have < size && !(enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        o->nb_samples = fill ? size : have;
        o->format = enc->sample_fmt;
        o->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&o->ch_layout, &enc->ch_layout);
        bool ok = av_frame_get_buffer(o, 0) >= 0 &&
                  av_audio_fifo_read(j.fifo, reinterpret_cast<void**>(o->extended_data), have) == have;
        if (ok && fill)
            av_samples_set_silence(o->extended_data, have, size - have, enc->ch_layout.nb_channels, enc->sample_fmt);
        ok = ok && sendAudio(j, o);
        av_frame_free(&o);
        if (!ok) return false;
    }
    return true;
}

bool encodeAudioFrame(Job& j, AVFrame* f) {
    AVCodecContext* enc = j.out->aenc;
    if (!j.backgroundsLoaded) {
        j.backgroundsLoaded = true;
        j.backgrounds = loadBackgrounds(j.model, enc->sample_rate, enc->ch_layout.nb_channels);
    }
    if (!j.backgrounds.empty() && av_frame_make_writable(f) >= 0) mixBackgrounds(j.backgrounds, f, j.audioPts);
    j.audioPts += f->nb_samples;
    // An encoder of fixed frame size takes a short frame only as its last one.
    const bool fixed = enc->frame_size > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    if (!fixed) return sendAudio(j, f);
    if (!j.fifo) j.fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, enc->frame_size * 2);
    if (!j.fifo || av_audio_fifo_write(j.fifo, reinterpret_cast<void**>(f->extended_data), f->nb_samples) < f->nb_samples)
        return false;
    return drainFifo(j, false);
}

bool pullAudio(Job& j, Run& r) {
    while (AVFrame* o = r.chain.pull()) {
        const bool ok = encodeAudioFrame(j, o);
        av_frame_free(&o);
        if (!ok) return false;
    }
    r.audioEnd = std::max(r.audioEnd, av_rescale(j.audioPts, 1000000, j.out->aenc->sample_rate));
    return true;
}

// Silence up to output time `untilUs` (a merged source without sound, or a late start), in
// whole blocks, or `exact`ly there.
bool padAudio(Job& j, int64_t untilUs, bool exact = false) {
    AVCodecContext* enc = j.out->aenc;
    const int64_t target = av_rescale(untilUs, enc->sample_rate, 1000000);
    const int size = enc->frame_size > 0 ? enc->frame_size : 1024;
    while (j.audioPts + size <= target || (exact && j.audioPts < target)) {
        AVFrame* f = av_frame_alloc();
        f->nb_samples = int(std::min<int64_t>(size, target - j.audioPts));
        f->format = enc->sample_fmt;
        f->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &enc->ch_layout);
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_free(&f);
            return false;
        }
        av_samples_set_silence(f->extended_data, 0, f->nb_samples, enc->ch_layout.nb_channels, enc->sample_fmt);
        const bool ok = encodeAudioFrame(j, f);
        av_frame_free(&f);
        if (!ok) return false;
    }
    return true;
}

// `samples` of silence in the decoded sound's format, into the sound stages.
bool pushSilence(Run& r, const AVFrame* like, int samples) {
    AVFrame* quiet = av_frame_alloc();
    if (!quiet) return false;
    quiet->format = like->format;
    quiet->sample_rate = like->sample_rate;
    quiet->nb_samples = samples;
    bool pushed = av_channel_layout_copy(&quiet->ch_layout, &like->ch_layout) >= 0 && av_frame_get_buffer(quiet, 0) >= 0;
    if (pushed) {
        av_samples_set_silence(quiet->extended_data, 0, samples, like->ch_layout.nb_channels, AVSampleFormat(like->format));
        quiet->pts = AV_NOPTS_VALUE;
        pushed = r.chain.push(quiet);
    }
    av_frame_free(&quiet);
    return pushed;
}

// A decoded block of sound starting at source time t0.
bool audioFrame(Job& j, Run& r, AVFrame* f, int64_t t0) {
    if (!j.out->aenc || r.aDone || r.chainFailed || f->nb_samples <= 0 || f->sample_rate <= 0) return true;
    const int sr = f->sample_rate;
    const int nb = f->nb_samples;
    int skip = t0 < r.start ? int(std::min<int64_t>(nb, av_rescale(r.start - t0, sr, 1000000))) : 0;
    int keep = nb - skip;
    if (r.end != INT64_MAX) {
        const int64_t endSample = av_rescale(r.end - t0, sr, 1000000);
        if (endSample <= skip) {
            r.aDone = true;
            return true;
        }
        if (endSample < nb) {
            keep = int(endSample) - skip;
            r.aDone = true;
        }
    }
    // Blocks are placed by their times, measured from block to block, so that times rounded
    // by the container do not add up to a shift. Sound whose times overlap what came before
    // (a part of a joined file that begins inside the encoder padding of the one before it)
    // goes on from where that ended.
    const int64_t slack = std::max<int64_t>(2000, av_rescale(nb, 1000000, sr) / 2);
    if (r.chainBuilt && r.soundReadEnd != INT64_MIN && r.soundReadEnd - (t0 + av_rescale(skip, 1000000, sr)) > slack) {
        const int over = int(std::min<int64_t>(keep, av_rescale(r.soundReadEnd - t0, sr, 1000000) - skip));
        skip += over;
        keep -= over;
    }
    if (keep <= 0) return true;
    progress(j, t0 - r.start + int64_t(keep) * 1000000 / sr);
    if (!r.chainBuilt) {
        r.chainBuilt = true;
        std::vector<double> fr, g;
        equaliser(r.s.model, fr, g);
        if (!r.chain.build(f, j.out->aenc, double(r.s.model.get(field::AudioVolume)) / 100.0,
                           tempoOf(r.s.model), fr, g)) {
            logError("cannot build the sound stages");
            r.chainFailed = true;
            return false;
        }
        if (!padAudio(j, r.offset, j.merger)) return false;
        // Sound that begins after the start (a decoder that gives up its first frame, a
        // stream that starts late) keeps its place: silence comes first.
        const int lead = t0 > r.start + kEdgeUs ? int(std::min<int64_t>(av_rescale(t0 - r.start, sr, 1000000), 10 * sr)) : 0;
        if (lead > 0 && !pushSilence(r, f, lead)) return false;
    } else if (r.soundReadEnd != INT64_MIN) {
        // Sound the decoder could not give (a damaged or lost packet, junk between MP3
        // frames) leaves a gap in the blocks' times: silence fills it, so that the sound
        // after it keeps its place beside the pictures.
        const int64_t gap = t0 + av_rescale(skip, 1000000, sr) - r.soundReadEnd;
        if (gap > slack) {
            // A second at a time through the stages: a long gap is no large block.
            for (int64_t left = av_rescale(gap, sr, 1000000); left > 0; left -= sr)
                if (!pushSilence(r, f, int(std::min<int64_t>(left, sr))) || !pullAudio(j, r)) return false;
        }
    }
    r.soundReadEnd = t0 + av_rescale(skip + keep, 1000000, sr);
    AVFrame* part = f;
    AVFrame* copy = nullptr;
    if (skip > 0 || keep < nb) {
        copy = av_frame_alloc();
        copy->format = f->format;
        copy->sample_rate = sr;
        copy->nb_samples = keep;
        av_channel_layout_copy(&copy->ch_layout, &f->ch_layout);
        if (av_frame_get_buffer(copy, 0) < 0) {
            av_frame_free(&copy);
            return false;
        }
        av_samples_copy(copy->extended_data, f->extended_data, 0, skip, keep, f->ch_layout.nb_channels,
                        AVSampleFormat(f->format));
        part = copy;
    }
    part->pts = AV_NOPTS_VALUE;
    const bool ok = r.chain.push(part);
    av_frame_free(&copy);
    return ok && pullAudio(j, r);
}

bool decodeAll(Job& j, Run& r, AVCodecContext* dec, const AVStream* st, bool video) {
    AVFrame* f = av_frame_alloc();
    bool ok = true;
    while (ok && avcodec_receive_frame(dec, f) >= 0) {
        int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t t = toUs(ts, st->time_base) - r.s.zeroUs;
            ok = video ? videoFrame(j, r, f, t) : audioFrame(j, r, f, t);
        }
        av_frame_unref(f);
    }
    av_frame_free(&f);
    return ok;
}

// `hidden` >= 0: a picture shown after the end, placed that many ticks after it.
bool writeCopied(Job& j, Run& r, AVPacket* pkt, const AVStream* ist, AVStream* ost, bool video, int hidden = -1);

// The re-encoded tail, once the copy has read past the end (or the source ended).
bool finishTail(Job& j, Run& r, const AVStream* ist, AVStream* ost) {
    if (!r.tail || !r.tailStarted) return true;
    std::vector<AVPacket*> tail;
    bool ok = r.tail->finish(r.tailDelay, tail, false);
    r.tail.reset();
    for (AVPacket*& p : tail) {
        if (ok) ok = writeCopied(j, r, p, ist, ost, true);
        av_packet_free(&p);
    }
    return ok;
}

// Writes a copy of pkt to ost at the given times (ost's units). Decode times rise strictly
// on the stream: `last` holds the latest one written there.
// With `hold`, the copy is kept there instead, and the one held before is written.
bool writeShifted(Job& j, const AVPacket* pkt, AVStream* ost, int64_t pts, int64_t dts, int64_t duration,
                  int64_t& last, AVPacket** hold = nullptr) {
    AVPacket* o = av_packet_clone(pkt);
    if (!o) return false;
    o->pts = pts;
    o->dts = last != INT64_MIN && dts <= last ? std::min(last + 1, pts) : dts;
    last = std::max(last, o->dts);
    o->duration = duration;
    o->stream_index = ost->index;
    o->pos = -1;
    if (hold) std::swap(o, *hold);
    const bool ok = !o || j.out->write(o);
    av_packet_free(&o);
    return ok;
}

// Writes the copied picture held back last. A picture shown at `untilUs` (source µs; a
// picture held by a variable frame rate) lasts until there: the sample's length in MP4's
// decoding timeline, the block's own length elsewhere.
bool finishHeldVideo(Job& j, Run& r, int64_t untilUs) {
    AVPacket* p = r.pendingVideo;
    r.pendingVideo = nullptr;
    if (!p) return true;
    const AVStream* ost = r.pendingStream;
    if (untilUs != INT64_MIN && untilUs != INT64_MAX && ost) {
        const int64_t endOut = untilUs + r.offset - r.copyBase;
        const int64_t gap = endOut - r.videoEnd;
        if (gap > 1000) {
            if (hasEditLists(j.container))
                p->duration = std::max<int64_t>(p->duration, 0) + av_rescale_q(gap, AV_TIME_BASE_Q, ost->time_base);
            else
                p->duration = std::max(p->duration, av_rescale_q(endOut, AV_TIME_BASE_Q, ost->time_base) - p->pts);
            r.videoEnd = endOut;
        }
    }
    const bool ok = j.out->write(p);
    av_packet_free(&p);
    return ok;
}

AVStream* extraOutput(Job& j, int sourceIndex) {
    for (auto& e : j.extraStreams)
        if (e.first == sourceIndex) return e.second;
    return nullptr;
}

// A packet of a further sound or subtitle track, on the timeline of the main streams;
// a subtitle shown across the range start is cut to it.
bool copyExtra(Job& j, Run& r, AVPacket* pkt, const AVStream* ist, AVStream* ost) {
    int64_t pts = toUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, ist->time_base);
    if (pts == AV_NOPTS_VALUE) return true;
    int64_t dts = toUs(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts, ist->time_base);
    int64_t dur = std::max<int64_t>(0, toUs(pkt->duration, ist->time_base));
    const int64_t t = pts - r.s.zeroUs;
    const bool picture = ist->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (picture) {
        // An edit list hides what a further picture track shows after the end, so it goes on
        // to the pictures the ones before the end refer to; elsewhere it ends with the first
        // picture shown after the end (the ones decoded after it may refer to it).
        if (r.extraEnded.size() <= size_t(ost->index)) r.extraEnded.resize(size_t(ost->index) + 1, false);
        if (r.extraEnded[size_t(ost->index)]) return true;
        const bool editList = hasEditLists(j.container);
        if ((editList ? dts : pts) - r.s.zeroUs >= r.end - kEdgeUs) {
            r.extraEnded[size_t(ost->index)] = !editList;
            return true;
        }
    } else if (t >= r.end - kEdgeUs) {
        return true;
    }
    if (j.out->vst && r.s.copyVideo && !r.gotKey) {
        // Placed once the first key picture fixes where the copy begins.
        if (r.pendingAudio.size() < 1000) {
            if (AVPacket* c = av_packet_clone(pkt)) r.pendingAudio.push_back(c);
        }
        return true;
    }
    const int64_t base = r.s.copyVideo ? r.copyBase : r.start;
    if (picture) {
        // A further picture track starts at its first key picture from the start on: the
        // pictures before it would not decode.
        if (r.extraKeyed.size() <= size_t(ost->index)) r.extraKeyed.resize(size_t(ost->index) + 1, false);
        if (!r.extraKeyed[size_t(ost->index)]) {
            if (!(pkt->flags & AV_PKT_FLAG_KEY) || t < base - kEdgeUs) return true;
            r.extraKeyed[size_t(ost->index)] = true;
        }
    } else if (t + dur <= base) {
        return true;
    }
    const bool subtitle = ist->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (subtitle) {
        if (t < base) {
            dur -= base - t;
            pts = dts = base + r.s.zeroUs;
        }
        if (r.end != INT64_MAX) dur = std::min(dur, r.end - (pts - r.s.zeroUs));
    }
    const int64_t shift = r.offset - base - r.s.zeroUs;
    if (j.extraDts.size() <= size_t(ost->index)) j.extraDts.resize(size_t(ost->index) + 1, INT64_MIN);
    return writeShifted(j, pkt, ost, av_rescale_q(pts + shift, AV_TIME_BASE_Q, ost->time_base),
                        av_rescale_q(std::min(dts, pts) + shift, AV_TIME_BASE_Q, ost->time_base),
                        av_rescale_q(dur, AV_TIME_BASE_Q, ost->time_base), j.extraDts[size_t(ost->index)]);
}

bool copyPacket(Job& j, Run& r, AVPacket* pkt, const AVStream* ist, AVStream* ost, bool video);

// The copy begins with its first key picture, at source time t: the pictures of the head
// (encoded again) first, then the sound and further tracks read before it.
bool beginCopy(Job& j, Run& r, int64_t t, std::vector<AVPacket*>& head, const AVStream* ist, AVStream* ost) {
    r.gotKey = true;
    r.keyAt = t;
    // With a lead-in the start itself is output time 0 and the pictures
    // from the key frame on come before it.
    r.copyBase = r.s.leadInBeforeZero ? r.start : std::min(t, r.start);
    bool ok = true;
    for (AVPacket*& p : head) {
        if (ok) ok = writeCopied(j, r, p, ist, ost, true);
        av_packet_free(&p);
    }
    head.clear();
    if (!ok) return false;
    std::vector<AVPacket*> pending;
    pending.swap(r.pendingAudio);
    for (AVPacket*& p : pending) {
        if (ok && p->stream_index == r.s.ai && j.out->ast)
            ok = copyPacket(j, r, p, r.s.fmt->streams[r.s.ai], j.out->ast, false);
        else if (AVStream* ost = ok ? extraOutput(j, p->stream_index) : nullptr)
            ok = copyExtra(j, r, p, r.s.fmt->streams[p->stream_index], ost);
        av_packet_free(&p);
    }
    return ok;
}

// A tail that encodes pictures of an open group shown before its key picture decodes the
// copied pictures from the key picture before on: those refer to them.
bool warmTail(Run& r, const AVPacket* pkt, int64_t t) {
    if (!r.tail || r.tailStarted || r.s.tailWarmUs < 0) return true;
    if (!r.tailWarming && !((pkt->flags & AV_PKT_FLAG_KEY) && t >= r.s.tailWarmUs - kEdgeUs)) return true;
    r.tailWarming = true;
    return r.tail->push(pkt);
}

// The head is whole once the pictures shown before its key picture have passed: its
// pictures go first, then the key picture the copy begins with.
bool finishHead(Job& j, Run& r, const AVStream* ist, AVStream* ost) {
    if (!r.headKey) return true;
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> key(r.headKey, [](AVPacket* p) { av_packet_free(&p); });
    r.headKey = nullptr;
    std::vector<AVPacket*> head;
    bool ok = r.head->finish(r.headDelay, head);
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> keyed(ok ? r.head->withSourceSets(key.get()) : nullptr,
                                                          [](AVPacket* p) { av_packet_free(&p); });
    const int64_t t = toUs(key->pts != AV_NOPTS_VALUE ? key->pts : key->dts, ist->time_base) - r.s.zeroUs;
    ok = ok && keyed && beginCopy(j, r, t, head, ist, ost);
    for (AVPacket*& p : head) av_packet_free(&p);
    return ok && warmTail(r, key.get(), t) && writeCopied(j, r, keyed.get(), ist, ost, true);
}

// A packet copied as it is, its times moved onto the output timeline.
bool copyPacket(Job& j, Run& r, AVPacket* pkt, const AVStream* ist, AVStream* ost, bool video) {
    const int64_t pts = toUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, ist->time_base);
    const int64_t dts = toUs(pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts, ist->time_base);
    if (pts == AV_NOPTS_VALUE) return true;
    const int64_t t = pts - r.s.zeroUs, td = dts - r.s.zeroUs;
    const int64_t dur = toUs(pkt->duration, ist->time_base);
    if (video) {
        if (r.vDone) return true;
        if (td >= r.end - kEdgeUs) {
            r.vDone = true;
            r.pastEnd = true;
            for (AVPacket*& p : r.heldVideo) av_packet_free(&p);
            r.heldVideo.clear();
            return finishTail(j, r, ist, ost);
        }
        if (r.tail && r.gotKey && !r.tailStarted && (pkt->flags & AV_PKT_FLAG_KEY) &&
            std::llabs(t - r.s.tailKeyUs) <= kEdgeUs) {
            r.tailStarted = true;
            r.tailDelay = std::max<int64_t>(0, pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE ? pkt->pts - pkt->dts : 0);
        }
        if (r.tailStarted) {
            progress(j, t - r.start);
            return r.tail->push(pkt);
        }
        if (r.head && !r.gotKey) {
            // Up to the copy's key frame the pictures go to the head, and after it those of an
            // open group shown before it (they refer to the group before): the head's decoder
            // takes the key picture too, for them.
            const bool key = (pkt->flags & AV_PKT_FLAG_KEY) && t >= r.s.headKeyUs - kEdgeUs;
            if (!r.headKey && key) {
                // The head's decode times lead as the key picture's do, so they keep rising into it.
                const int64_t delay = pkt->dts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE
                                          ? pkt->pts - pkt->dts
                                          : int64_t(ist->codecpar->video_delay) * std::max<int64_t>(pkt->duration, 0);
                r.headDelay = std::max<int64_t>(delay, 0);
                r.headKey = av_packet_clone(pkt);
                return r.headKey && r.head->push(pkt);
            }
            if (!r.headKey || t < r.s.headKeyUs - kEdgeUs) {
                progress(j, t - r.start);
                return r.head->push(pkt);
            }
            if (!finishHead(j, r, ist, ost)) return false;
        }
        if (!r.gotKey) {
            if (!(pkt->flags & AV_PKT_FLAG_KEY)) return true;
            std::vector<AVPacket*> none;
            if (!beginCopy(j, r, t, none, ist, ost)) return false;
        }
        if (t < std::min(r.copyBase, r.keyAt) - kEdgeUs) return true;
        if (t >= r.end - kEdgeUs) {
            r.pastEnd = true;
            // Shown after the end, but a picture before the end that comes later
            // in decoding order may refer to it: kept back until one does.
            if (r.heldVideo.size() < 64) {
                if (AVPacket* c = av_packet_clone(pkt)) r.heldVideo.push_back(c);
            }
            return true;
        }
        if (!r.heldVideo.empty()) {
            std::vector<AVPacket*> held;
            held.swap(r.heldVideo);
            bool ok = true;
            // Written whole: the range's own pictures decode correctly, and the
            // copy may run these few pictures past the end.
            for (AVPacket*& p : held) {
                int hidden = -1;
                if (r.hideAfterEnd) {
                    // Ranked by presentation: the order they are shown in stays.
                    hidden = r.hiddenPictures;
                    for (const AVPacket* q : held)
                        if (q && q->pts < p->pts) ++hidden;
                }
                if (ok) ok = writeCopied(j, r, p, ist, ost, true, hidden);
            }
            r.hiddenPictures += int(held.size());
            for (AVPacket*& p : held) av_packet_free(&p);
            if (!ok) return false;
        }
        if (!warmTail(r, pkt, t)) return false;
    } else {
        if (r.aDone) return true;
        if (t >= r.end - kEdgeUs) {
            r.aDone = true;
            return true;
        }
        if (j.out->vst && r.s.copyVideo && !r.gotKey) {
            // Placed once the first key picture fixes where the copy begins.
            if (r.pendingAudio.size() < 1000) {
                if (AVPacket* c = av_packet_clone(pkt)) r.pendingAudio.push_back(c);
            }
            return true;
        }
        const int64_t base = r.s.copyVideo ? r.copyBase : r.start;
        // Vorbis decodes its first packet into nothing, but the next one needs it: a copy
        // from the source's start keeps it, before the start as it was.
        const bool primer = t < 0 && r.start == 0 && ist->codecpar->codec_id == AV_CODEC_ID_VORBIS;
        // Sound that ends by the start is left out (one of no stated length that starts there is not).
        if ((dur > 0 ? t + dur <= base : t < base) && !primer) return true;
        if (!r.s.copyVideo) r.copyBase = r.start;
    }
    return writeCopied(j, r, pkt, ist, ost, video);
}

// The decode time of a copied packet. Matroska stores none for the pictures
// ahead of the first reordered one: they follow the last known one by their
// durations, starting as far before the first picture as the reorder delay,
// and never after their own presentation.
int64_t copiedDecodeTime(Run& r, const AVPacket* pkt, const AVStream* ist, int64_t pts, int64_t dur, bool video) {
    int64_t& next = r.nextDts[video ? 0 : 1];
    if (dur <= 0 && video && ist->avg_frame_rate.num > 0) dur = toUs(1, av_inv_q(ist->avg_frame_rate));
    int64_t dts;
    if (pkt->dts != AV_NOPTS_VALUE) dts = toUs(pkt->dts, ist->time_base);
    else if (next != INT64_MIN) dts = next;
    else dts = pts - (video ? int64_t(ist->codecpar->video_delay) * std::max<int64_t>(dur, 0) : 0);
    dts = std::min(dts, pts);
    next = dts + std::max<int64_t>(dur, 0);
    return dts;
}

bool writeCopied(Job& j, Run& r, AVPacket* pkt, const AVStream* ist, AVStream* ost, bool video, int hidden) {
    int64_t pts = toUs(pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts, ist->time_base);
    int64_t dur = toUs(pkt->duration, ist->time_base);
    const int64_t dts = copiedDecodeTime(r, pkt, ist, pts, dur, video);
    if (video && r.s.heldTick != AV_NOPTS_VALUE && pkt->pts == r.s.heldTick) {
        // Still shown at the start: it starts there, so that it is not left out.
        const int64_t at = r.start + r.s.zeroUs;
        dur = std::max<int64_t>(0, pts + std::max<int64_t>(dur, 0) - at);
        pts = std::max(pts, at);
    }
    const int64_t t = pts - r.s.zeroUs;
    progress(j, t - r.start);
    const int64_t shift = r.offset - r.copyBase - r.s.zeroUs;
    // The edit list ends where the last packet does: none reaches past the end.
    if (r.hideAfterEnd && hidden < 0 && r.end != INT64_MAX && t + dur > r.end) dur = std::max<int64_t>(0, r.end - t);
    const int64_t outDts = av_rescale_q(dts + shift, AV_TIME_BASE_Q, ost->time_base);
    int64_t outPts = av_rescale_q(pts + shift, AV_TIME_BASE_Q, ost->time_base);
    if (hidden >= 0) {
        outPts = std::max(outDts, av_rescale_q(r.end + r.offset - r.copyBase, AV_TIME_BASE_Q, ost->time_base) + hidden);
        dur = 0;
    }
    // Decode times rise strictly on each output stream, also where sources meet.
    int64_t& last = j.copiedDts[video ? 0 : 1];
    // Sound that begins before the end of what the previous source wrote (its hidden
    // lead-in) would overlap it.
    if (!video && last != INT64_MIN && outPts <= last) return true;
    int64_t endOut = pts + shift + std::max<int64_t>(dur, 0);
    // Sound ends with its last sample played: the padding its last packet says to drop is not,
    // where the container drops it there (Matroska's discard padding). Elsewhere the packet
    // plays whole and the next part starts after it.
    size_t skipSize = 0;
    const bool dropsPadding = isOneOfMuxers(j.out->fmt->oformat->name, {"matroska", "webm"});
    const uint8_t* skip = video || !dropsPadding ? nullptr : av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &skipSize);
    if (skip && skipSize >= 8 && ist->codecpar->sample_rate > 0)
        endOut -= std::min<int64_t>(std::max<int64_t>(dur, 0), av_rescale(AV_RL32(skip + 4), 1000000, ist->codecpar->sample_rate));
    if (hidden < 0) (video ? r.videoEnd : r.audioEnd) = std::max(video ? r.videoEnd : r.audioEnd, endOut);
    if (!video && ost->codecpar->codec_id == AV_CODEC_ID_FLAC) {
        // Numbered from the output's first frame, not the source's.
        AVPacket* numbered = renumberedFlacFrame(pkt, j.flacFrames, j.flacSamples);
        if (numbered) {
            int blockSize = 0;
            flacFrameHeader(numbered->data, numbered->size, nullptr, &blockSize);
            ++j.flacFrames;
            j.flacSamples += blockSize;
            const bool ok = writeShifted(j, numbered, ost, outPts, outDts, av_rescale_q(dur, AV_TIME_BASE_Q, ost->time_base), last);
            av_packet_free(&numbered);
            return ok;
        }
    }
    if (!video && std::strcmp(j.out->fmt->oformat->name, "mp3") == 0) {
        // The MP3 muxer takes the encoder delay of its header from the first packet that
        // says what to skip, less the decoder's 529 samples, unsigned: a source's last
        // packet (skip 0, with its end padding) would give a delay of 3567 samples. 529
        // says "no delay" there.
        size_t size = 0;
        uint8_t* skip = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (skip && size >= 10 && AV_RL32(skip) < 529) AV_WL32(skip, 529);
    }
    if (video) r.pendingStream = ost;
    return writeShifted(j, pkt, ost, outPts, outDts, av_rescale_q(dur, AV_TIME_BASE_Q, ost->time_base), last,
                        video ? &r.pendingVideo : nullptr);
}

bool waitWhilePaused(Job& j) {
    if (!j.pauseFlag) return true;
    std::unique_lock<std::mutex> lock(j.m);
    // The job stays live while it waits: a resume that comes before the worker
    // parks here must not leave it reported as neither running nor paused.
    // The abort flags are set without the lock: look at them now and then.
    while (j.pauseFlag && !j.stopFlag && !j.aborted()) {
        j.paused = true;
        j.cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    j.paused = false;
    j.running = !j.stopFlag && !j.aborted();
    return true;
}

bool runFile(Job& j, Run& r) {
    Source& s = r.s;
    if (s.chained) {
        // Times are known only from the start on: seeking in a chain lands in the wrong link.
        s.linkClock.restart();
        seekSource(s, 0);
    } else if (s.seekUs > 0) seekSource(s, s.seekUs);
    else if (s.seekUs < 0 && r.start > 0) seekSource(s, r.start);
    else rewindSource(s, j.m);
    const bool wantVideo = j.out->vst && s.vi >= 0;
    const bool wantAudio = j.out->ast && s.ai >= 0;
    if (wantVideo && !s.copyVideo) {
        avcodec_free_context(&s.vdec);
        s.vdec = openDecoder(s.fmt->streams[s.vi]);
        if (!s.vdec) return false;
    }
    if (wantAudio && !s.copyAudio) {
        avcodec_free_context(&s.adec);
        s.adec = openDecoder(s.fmt->streams[s.ai]);
        if (!s.adec) return false;
    }
    r.vDone = !wantVideo;
    r.aDone = !wantAudio;
    if (wantVideo && s.copyVideo && s.headKeyUs >= 0) {
        r.head = std::make_unique<TrimHead>();
        if (!r.head->open(s, int64_t(s.startUs), s.headKeyUs)) return false;
    }
    if (wantVideo && s.copyVideo && s.tailKeyUs >= 0) {
        r.tail = std::make_unique<TrimHead>();
        if (!r.tail->open(s, s.tailFromUs >= 0 ? s.tailFromUs : s.tailKeyUs, r.end)) return false;
    }
    // Copied MPEG-1/2 pictures whose packets state no presentation time get theirs.
    MpegPictureClock clock(wantVideo && s.copyVideo ? s.fmt->streams[s.vi] : nullptr);
    AVPacket* pkt = av_packet_alloc();
    bool ok = true;
    while (ok && !(r.vDone && r.aDone)) {
        waitWhilePaused(j);
        if (j.stopFlag || j.aborted()) break;
        const int rr = av_read_frame(s.fmt, pkt);
        if (rr == AVERROR(EAGAIN)) continue;
        if (rr < 0) {
            // The end of the file ends the source; a read error does not.
            AVIOContext* pb = s.fmt->pb;
            const bool ioError = pb && pb->error < 0 && pb->error != AVERROR_EOF;
            if (!j.stopFlag && !j.aborted() && (ioError || (rr != AVERROR_EOF && !(pb && avio_feof(pb))))) {
                char why[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(ioError ? pb->error : rr, why, sizeof why);
                logError("Error: reading %s failed: %s", s.path.empty() ? "the source" : s.path.c_str(), why);
                ok = false;
            }
            break;
        }
        s.linkClock.apply(pkt);
        if (pkt->stream_index == s.vi) pkt->pts = clock.pts(pkt);
        const AVStream* st = s.fmt->streams[pkt->stream_index];
        if ((pkt->stream_index == s.vi || pkt->stream_index == s.ai) && pkt->pts != AV_NOPTS_VALUE)
            r.readUntil = std::max(r.readUntil, toUs(pkt->pts + std::max<int64_t>(pkt->duration, 0), st->time_base) - s.zeroUs);
        if (pkt->stream_index == s.vi && wantVideo) {
            // From a seek point before the key frame: nothing decodes clean before it.
            if (s.seekUs >= 0 && !r.keySeen && !(pkt->flags & AV_PKT_FLAG_KEY)) {
                av_packet_unref(pkt);
                continue;
            }
            r.keySeen = true;
            if (s.copyVideo) ok = copyPacket(j, r, pkt, st, j.out->vst, true);
            else {
                avcodec_send_packet(s.vdec, pkt);
                ok = decodeAll(j, r, s.vdec, st, true);
            }
        } else if (pkt->stream_index == s.ai && wantAudio) {
            if (s.copyAudio) ok = copyPacket(j, r, pkt, st, j.out->ast, false);
            else {
                avcodec_send_packet(s.adec, pkt);
                ok = decodeAll(j, r, s.adec, st, false);
            }
        } else if (AVStream* ost = extraOutput(j, pkt->stream_index)) {
            ok = copyExtra(j, r, pkt, st, ost);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (!ok || j.aborted()) return ok;
    if (!j.stopFlag && s.changedSinceOpen()) {
        logError("Error: %s changed while it was read", s.path.empty() ? "the source" : s.path.c_str());
        return false;
    }
    // A file that ends well before the length it states (cut off) gives what it holds.
    const int64_t stated = s.fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE
                               ? std::max(statedLengthUs(s.fmt), s.lengthUs)
                               : 0;
    const int64_t wanted = std::min(r.end, stated);
    if (!j.stopFlag && stated > 0 && r.readUntil != INT64_MIN && wanted - r.readUntil > 1000000) {
        j.partial = true;
        logNote("%s ends at %.2f s of the %.2f s it states: only that part is converted",
                 s.path.empty() ? "the source" : s.path.c_str(), double(r.readUntil) / 1e6, double(stated) / 1e6);
    }
    if (wantVideo && s.copyVideo) {
        ok = finishHead(j, r, s.fmt->streams[s.vi], j.out->vst) && finishTail(j, r, s.fmt->streams[s.vi], j.out->vst);
        // The last picture lasts until the end when one after it was read, or the stream's end.
        const AVStream* st = s.fmt->streams[s.vi];
        int64_t until = r.end;
        if (!r.pastEnd)
            until = st->duration > 0 && st->start_time != AV_NOPTS_VALUE
                        ? std::min(r.end, toUs(st->start_time + st->duration, st->time_base) - s.zeroUs)
                        : INT64_MIN;
        if (ok) ok = finishHeldVideo(j, r, until);
    }
    // Pictures and sound still inside the decoders and the sound stages.
    if (wantVideo && s.vdec && !r.vDone && !j.stopFlag) {
        avcodec_send_packet(s.vdec, nullptr);
        ok = decodeAll(j, r, s.vdec, s.fmt->streams[s.vi], true);
        // The range lies inside the source's last picture: that picture is all of it.
        if (ok && r.beforeStart && r.firstVideo == INT64_MIN) ok = heldPictureFirst(j, r);
        // The last picture lasts until the stream's end (or the range's, before it).
        if (ok && !r.vDone && r.lastPictureAt != INT64_MIN) {
            const AVStream* st = s.fmt->streams[s.vi];
            const int64_t frame = av_rescale(1000000, j.rate.den, j.rate.num);
            int64_t until = r.lastPictureAt + frame;
            if (st->duration > 0 && st->start_time != AV_NOPTS_VALUE)
                until = std::max(until, toUs(st->start_time + st->duration, st->time_base) - s.zeroUs);
            ok = holdLastPicture(j, r, std::min(until, r.end));
        }
    }
    if (ok && wantAudio && s.adec && !j.stopFlag) {
        if (!r.aDone) {
            avcodec_send_packet(s.adec, nullptr);
            ok = decodeAll(j, r, s.adec, s.fmt->streams[s.ai], false);
        }
        if (ok && r.chainBuilt && !r.chainFailed) ok = r.chain.push(nullptr) && pullAudio(j, r);
    }
    return ok;
}

bool runTracks(Job& j, Run& r) {
    Source& s = r.s;
    AVStream* streams[3] = {j.out->vst, j.out->ast, j.out->sst};
    bool ended[3];
    for (int k = 0; k < 3; ++k) ended[k] = !s.tracks[k] || !streams[k];
    bool ok = true;
    while (ok && !(ended[0] && ended[1] && ended[2])) {
        waitWhilePaused(j);
        if (j.stopFlag || j.aborted()) break;
        bool any = false;
        for (int k = 0; k < 3 && ok; ++k) {
            if (ended[k]) continue;
            Track* t = s.tracks[k];
            Track::Item it;
            if (!t->pop(it, 0)) {
                if (t->atEnd()) ended[k] = true;
                continue;
            }
            any = true;
            if (it.packet) {
                AVPacket* p = it.packet;
                const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
                const int64_t dts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
                if (pts != AV_NOPTS_VALUE) {
                    progress(j, pts - t->startUs);
                    AVPacket* o = av_packet_clone(p);
                    o->pts = av_rescale_q(pts, AV_TIME_BASE_Q, streams[k]->time_base);
                    o->dts = av_rescale_q(dts, AV_TIME_BASE_Q, streams[k]->time_base);
                    o->duration = av_rescale_q(p->duration, AV_TIME_BASE_Q, streams[k]->time_base);
                    o->stream_index = streams[k]->index;
                    ok = j.out->write(o);
                    av_packet_free(&o);
                }
            } else if (it.frame && k == 0 && j.out->venc) {
                ok = videoFrame(j, r, it.frame, it.timeUs - t->startUs);
            } else if (it.frame && k == 1 && j.out->aenc) {
                ok = audioFrame(j, r, it.frame, it.timeUs - t->startUs);
            }
            freeItem(it);
        }
        if (!any) {
            for (int k = 0; k < 3; ++k)
                if (!ended[k]) {
                    Track::Item it;
                    std::unique_lock<std::mutex> lock(s.tracks[k]->m);
                    s.tracks[k]->cv.wait_for(lock, std::chrono::milliseconds(20),
                                             [&] { return !s.tracks[k]->queue.empty() || s.tracks[k]->ended; });
                    break;
                }
        }
    }
    if (ok && !j.aborted() && r.chainBuilt && !r.chainFailed) ok = r.chain.push(nullptr) && pullAudio(j, r);
    return ok;
}

}  // namespace

namespace {

// The source's first picture from its start: its time (µs from the source's zero;
// INT64_MIN when none is read) and whether it is flagged to be discarded.
struct FirstPicture {
    int64_t t = INT64_MIN;
    bool discarded = false;
};

FirstPicture firstPicture(Source& s) {
    FirstPicture first;
    if (!s.fmt || s.vi < 0 || seekSource(s, 0) < 0) return first;
    const AVStream* st = s.fmt->streams[s.vi];
    AVPacket* pkt = av_packet_alloc();
    for (int n = 0; pkt && n < 2000 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        const bool video = pkt->stream_index == s.vi;
        if (video) {
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            first.discarded = pkt->flags & AV_PKT_FLAG_DISCARD;
            if (ts != AV_NOPTS_VALUE) first.t = toUs(ts, st->time_base) - s.zeroUs;
        }
        av_packet_unref(pkt);
        if (video) break;
    }
    av_packet_free(&pkt);
    return first;
}

// The source's first picture lies before its start: hidden by an edit list or flagged
// to be discarded, as in a clip cut without re-encoding.
bool beginsBeforeZero(Source& s) {
    const FirstPicture first = firstPicture(s);
    return first.discarded || (first.t != INT64_MIN && first.t < -kEdgeUs);
}

}  // namespace

bool Source::picturesBeginAfter(int64_t atUs) {
    const FirstPicture first = firstPicture(*this);
    if (first.t == INT64_MIN || first.t <= atUs + kEdgeUs) return false;
    lateFirstUs = first.t;
    return true;
}

bool Source::startsHidden() {
    if (startUs == 0) return beginsBeforeZero(*this);
    // Pictures that begin after the start hide nothing: the copy begins with the first.
    if (lateFirstUs >= 0) return false;
    return !startsOnKeyFrame() && !picturesBeginAfter(int64_t(startUs));
}

void Job::planMergedCopy(Source& s, bool leadIn) {
    if (s.vi < 0 || s.leadInBeforeZero || s.headKeyUs >= 0 || !s.startsHidden()) return;
    // At the output's start an edit list hides the pictures before the start; further on
    // the pictures up to the next key frame are encoded again.
    if (leadIn) {
        s.leadInBeforeZero = true;
        planHeldPicture(s);
        return;
    }
    const int64_t end = s.durationUs ? int64_t(s.startUs + s.durationUs) : INT64_MAX;
    if (!TrimHead::plan(s, end))
        logNote("the pictures before the start of %s cannot be left out of the copy: they are shown", s.path.c_str());
}

int64_t Job::slackUs(const Source& s) {
    if (!s.fmt) return 5000;
    int64_t frame = 0, packet = 0;
    if (s.vi >= 0) {
        const AVRational r = s.frameRate();
        frame = av_rescale(1000000, r.den, r.num);
    }
    if (s.ai >= 0) {
        const AVCodecParameters* p = s.fmt->streams[s.ai]->codecpar;
        if (p->sample_rate > 0) packet = av_rescale(p->frame_size > 0 ? p->frame_size : 2048, 1000000, p->sample_rate);
    }
    // A sound packet at each end: a copy starts on one, and an encoder's delay (WMA's
    // decoder gives up its first frame) may take one.
    return frame + 2 * packet + 5000;
}

bool Job::heldWhatWasAsked(const Source& s) {
    if (!s.fmt || s.lengthUs <= 0) return true;
    // A length guessed from the bit rate (an MP3 with junk between its frames and no
    // header that counts them) is no promise: to the end is what the file holds.
    if (s.fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE && !s.durationUs) return true;
    // Where what was asked for ends: the range's end, or the end of the streams written.
    int64_t extent = 0;
    for (const auto& [index, written] : {std::pair{s.vi, out->vst}, std::pair{s.ai, out->ast}}) {
        if (index < 0 || !written) continue;
        const AVStream* st = s.fmt->streams[index];
        int64_t end = s.lengthUs;
        if (st->duration > 0 && st->start_time != AV_NOPTS_VALUE && !s.chained)
            end = std::min(end, toUs(st->start_time + st->duration, st->time_base) - s.zeroUs);
        extent = std::max(extent, end);
    }
    const int64_t rangeEnd = s.durationUs ? int64_t(s.startUs + s.durationUs) : extent;
    const int64_t asked = int64_t(double(std::min(rangeEnd, extent) - int64_t(s.startUs)) / speedOf(s.model));
    int64_t got = 0;
    for (AVStream* st : {out->vst, out->ast}) {
        const size_t i = st ? size_t(st->index) : out->spans.size();
        if (i < out->spans.size() && out->spans[i].end != AV_NOPTS_VALUE)
            got = std::max(got, av_rescale_q(out->spans[i].end, st->time_base, AV_TIME_BASE_Q));
    }
    // Encoders do not all give their pictures a length: the last one lasts its frame.
    if (out->venc && lastVideoPts >= 0) got = std::max(got, out->videoSlotUs(lastVideoPts + 1));
    if (asked - got <= slackUs(s)) return true;
    logError("Error: the result holds %.3f s of the %.3f s asked for", double(got) / 1e6, double(asked) / 1e6);
    return false;
}

void Job::requestStop() {
    {
        std::lock_guard<std::mutex> lock(m);
        stopFlag = true;
        keepOpen = false;
    }
    cv.notify_all();
}

void Job::pause() {
    std::lock_guard<std::mutex> lock(m);
    pauseFlag = true;
}

void Job::resume() {
    {
        std::lock_guard<std::mutex> lock(m);
        pauseFlag = false;
    }
    cv.notify_all();
}

void Job::stop() {
    requestStop();
    if (worker.joinable()) worker.join();
    if (!started) stopped = true;
}

void Job::run() {
    bool ok = true;
    bool coversWritten = false;
    for (;;) {
        Source* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(m);
            if (nextSource >= sources.size() && keepOpen && !stopFlag && !abortFlag) {
                completed = !sources.empty();
                running = false;
                cv.wait(lock, [&] { return nextSource < sources.size() || !keepOpen || stopFlag || aborted(); });
            }
            if (stopFlag || aborted() || nextSource >= sources.size()) break;
            s = sources[nextSource].get();
            completed = false;
            running = true;  // paused or not, the worker is live; isRunning() tells them apart
        }
        if (!prepared) {
            ok = prepare(*s) && out->open(destPath, destStream, model);
            if (!ok) break;
        }
        if (!coversWritten) {
            // Covers go first, outside the interleaving of the timed streams.
            coversWritten = true;
            for (auto& c : covers)
                if (av_write_frame(out->fmt, c.second) < 0) logNote("the source's cover could not be written");
            dropCovers();
        }
        if (merger && copyKind && s->fmt && s->copyVideo) planMergedCopy(*s, timelineUs == 0 && hasEditLists(container));
        Run r(*s);
        r.pic = PictureSettings::from(s->model);
        r.speed = speedOf(s->model);
        r.start = int64_t(s->startUs);
        r.end = s->durationUs ? r.start + int64_t(s->durationUs) : INT64_MAX;
        // Sound decoded past the file's length (encoder padding) is not part of it.
        if (s->fmt && s->lengthUs > 0) r.end = std::min(r.end, s->lengthUs);
        r.offset = timelineUs;
        r.hideAfterEnd = !merger && hasEditLists(container) && s->durationUs > 0;
        if (out->venc) {
            r.overlay = buildOverlay(s->model, outW, outH);
            // Pictures go straight to the encoder only when nothing changes them.
            int sw = 0, sh = 0;
            if (s->fmt && s->vi >= 0) {
                sw = s->fmt->streams[s->vi]->codecpar->width;
                sh = s->fmt->streams[s->vi]->codecpar->height;
            }
            // Subtitles: a file, or a subtitle stream of the source file.
            const std::string subFile = s->model.get(field::SubtlFile);
            const int64_t subIndex = s->model.get(field::SubtlIndex);
            if (!subFile.empty()) r.subtitles.build(outW, outH, subFile, -1, s->model);
            else if (subIndex >= 0 && !s->path.empty()) r.subtitles.build(outW, outH, s->path, int(subIndex), s->model);
            // High dynamic range pictures into an output that keeps none are tone-mapped.
            r.toneMap = s->look.highDynamicRange() && !outLook.highDynamicRange();
            const PictureDesc shown = r.toneMap ? PictureDesc::bt709() : s->look;
            r.fast = pictureNeutral(r.pic) && r.overlay.empty() && !r.subtitles.active() && s->rotation == 0 &&
                     s->flip == 0 && sw == outW && sh == outH && s->look.sameShape(outLook) && shown.sameColours(outLook);
        }
        ok = s->isTracks() ? runTracks(*this, r) : runFile(*this, r);
        if (!ok) break;
        // The edit lists end at the range's end: pictures written past it only for others to
        // refer to stay hidden, in further picture tracks too.
        if (r.hideAfterEnd && (r.hiddenPictures > 0 || (s->copyVideo && extraPictures())))
            videoEditEndUs = r.end - r.copyBase + r.offset;
        // The next source follows the pictures; sound only leads where there are none. Merged
        // parts join on one clock: the next starts where the longer of this one's streams
        // ends, the shorter filled up with silence or its last picture held.
        const bool joined = merger && !s->isTracks();
        timelineUs = std::max(timelineUs, joined ? std::max(r.videoEnd, r.audioEnd) : out->vst ? r.videoEnd : r.audioEnd);
        if (ok && joined)
            ok = s->vi < 0 ? blackPicturesUntil(*this, r, timelineUs) : holdLastPictureUntilOut(*this, r, timelineUs);
        if (ok && out->aenc && !s->isTracks() && (s->ai < 0 || joined)) ok = padAudio(*this, timelineUs, joined);
        if (!ok) break;
        std::lock_guard<std::mutex> lock(m);
        if (stopFlag || aborted()) break;
        doneBefore += s->isTracks() ? 0 : s->length();
        current = std::max(current.load(), doneBefore.load());
        // A merged source is done with its decoders and file (the first one stays open:
        // later sources are compared with it).
        if (nextSource > 0 && !s->isTracks()) {
            avcodec_free_context(&s->vdec);
            avcodec_free_context(&s->adec);
        }
        ++nextSource;
    }
    if (!prepared || !out) ok = false;
    // Finalise: drain the encoders and write the trailer, also after a stop. A job stopped
    // in the middle gives the video encoder a short while for the pictures it still holds,
    // so that the stop returns promptly even for large pictures.
    const bool cut = (stopFlag || aborted()) && !(merger && nextSource >= sources.size());
    if (ok && out->headerWritten) {
        if (out->venc) {
            avcodec_send_frame(out->venc, nullptr);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
            std::function<bool()> enough;
            if (cut) enough = [&] { return std::chrono::steady_clock::now() > deadline; };
            ok = out->drain(out->venc, out->vst, enough) && ok;
        }
        if (out->aenc && ok) {
            ok = drainFifo(*this, true);
            // An encoder that holds its delay back without giving it up at the end (WMA)
            // gets that much silence after the sound, so that the sound's end is written.
            AVCodecContext* a = out->aenc;
            if (ok && !(a->codec->capabilities & AV_CODEC_CAP_DELAY) && a->initial_padding > 0 && a->frame_size > 0) {
                const int64_t end = audioPts;
                ok = padAudio(*this, av_rescale(audioPts + a->initial_padding + a->frame_size - 1, 1000000, a->sample_rate)) &&
                     drainFifo(*this, true);
                audioPts = end;
            }
            avcodec_send_frame(out->aenc, nullptr);
            ok = out->drain(out->aenc, out->ast) && ok;
        }
    }
    if (ok && out && out->headerWritten && out->written == 0 && !stopFlag && !aborted()) {
        logError("nothing of the source lies in the range");
        ok = false;
    }
    if (ok && out && out->headerWritten && !merger && !stopFlag && !aborted() && !partial && !sources.empty())
        ok = heldWhatWasAsked(*sources[0]);
    if (out && out->headerWritten) ok = out->finish() && ok;
    if (ok && out->ast && !out->aenc && std::strcmp(out->fmt->oformat->name, "flac") == 0) {
        const size_t i = size_t(out->ast->index);
        const Output::Span sp = i < out->spans.size() ? out->spans[i] : Output::Span{};
        const int64_t samples = sp.end == AV_NOPTS_VALUE || sp.firstDts == AV_NOPTS_VALUE
                                    ? 0
                                    : av_rescale_q(sp.end - sp.firstDts, out->ast->time_base,
                                                   AVRational{1, std::max(1, out->ast->codecpar->sample_rate)});
        // A file that states a length it does not hold is no finished copy.
        if (out->path.empty() ? !setFlacLength(out->out, out->ast->codecpar, samples) : !setFlacLength(out->path, samples)) {
            logError("Error: the length in the FLAC header of %s could not be set", out->path.c_str());
            ok = false;
        }
    }
    if (ok && !reservedComments.empty() && !out->path.empty() &&
        !writeReservedComments(out->path, commentStream, reservedComments)) {
        logError("Error: the comments of %s could not be written", out->path.c_str());
        ok = false;
    }
    // The muxer ends the edit list after the last picture written, hidden or not.
    if (ok && videoEditEndUs > 0 && !out->path.empty() && !setVideoEditEnd(out->path, videoEditEndUs))
        logNote("the end of %s could not be set: it plays on to the last picture written", out->path.c_str());
    if (ok && !merger && !laterLinkTags && !sources.empty() && !sources[0]->path.empty() && !out->path.empty()) {
        std::string why;
        if (!carrySourceTags(sources[0]->path, out->path, model, laterTags, why)) {
            logError("Error: the tags of %s could not be kept (%s)", sources[0]->path.c_str(), why.c_str());
            ok = false;
        }
    }
    if (ok && !merger && !sources.empty()) ok = keepCuePoints(*sources[0], *out, std::fabs(tempoOf(sources[0]->model) - 1) < 1e-6);
    const bool interrupted = stopFlag || aborted();
    // A merger ends by a stop once every source is written.
    const bool done = ok && (!interrupted || (merger && nextSource >= sources.size() && !aborted()));
    // What was written takes its name only now, with the trailer written and the file
    // closed. A job that replaces a file replaces it only when done (otherwise the old
    // file stays); one that makes a new file keeps what it wrote also after a stop.
    if (out && !out->replaces.empty()) {
        if (done || (ok && out->created)) ok = out->commit() && ok;
        else {
            out->removeFile();
            ok = false;
        }
    }
    if (!ok && out) out->removeFile();
    {
        std::lock_guard<std::mutex> lock(m);
        running = false;
        paused = false;
        completed = ok && done;
        stopped = !ok || interrupted;
    }
    cv.notify_all();
}

bool Job::startWorker() {
    started = true;
    running = true;
    worker = std::thread([this] {
        {
            ReasonScope scope(reason);
            run();
        }
        if (holdsSlot) {
            holdsSlot = false;
            releaseConverterSlot();
        }
    });
    return true;
}

namespace {
struct ConverterLimit {
    std::mutex m;
    std::condition_variable cv;
    int max = 0;
    int running = 0;
};
ConverterLimit& converterLimit() {
    static ConverterLimit limit;
    return limit;
}
}  // namespace

void setConverterLimit(int max) {
    ConverterLimit& l = converterLimit();
    {
        std::lock_guard<std::mutex> lock(l.m);
        l.max = max > 0 ? max : 0;
    }
    l.cv.notify_all();
}

bool acquireConverterSlot(const std::function<bool()>& abort) {
    ConverterLimit& l = converterLimit();
    std::unique_lock<std::mutex> lock(l.m);
    // Abort flags are raised without this lock, so the wait looks again now and then.
    while (l.max > 0 && l.running >= l.max) {
        if (abort && abort()) return false;
        l.cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    ++l.running;
    return true;
}

void releaseConverterSlot() {
    ConverterLimit& l = converterLimit();
    {
        std::lock_guard<std::mutex> lock(l.m);
        if (l.running > 0) --l.running;
    }
    l.cv.notify_all();
}

}  // namespace kx
