// How long a file plays, counted from its first presented sample: what its streams state,
// less an MP3's encoder delay and padding, and every link of a chained Ogg file; what an
// MP3 holds where its header claims more than its bytes can.
#include "kx_objects.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return int64_t(v);
}

// One page header of an Ogg file.
struct OggPage {
    uint8_t type = 0;
    int64_t granule = -1;
    uint32_t serial = 0;
    int64_t bodyAt = 0, bodySize = 0;
};

bool readOggPage(Stream* s, int64_t at, OggPage* p) {
    uint8_t h[27 + 255];
    if (s->readAt(uint64_t(at), h, 27) != 27 || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return false;
    const int segments = h[26];
    if (segments && s->readAt(uint64_t(at) + 27, h + 27, uint64_t(segments)) != segments) return false;
    p->type = h[5];
    p->granule = le64(h + 6);
    p->serial = le32(h + 14);
    p->bodyAt = at + 27 + segments;
    p->bodySize = 0;
    for (int i = 0; i < segments; ++i) p->bodySize += h[27 + i];
    return true;
}

// The sound stream of one link and what its granule positions count.
struct OggLink {
    uint32_t serial = 0;
    bool audio = false;
    int64_t rate = 0, preSkip = 0, lastGranule = -1;
};

// Reads the identification header on a beginning-of-stream page: the sound codecs whose
// granule positions count samples.
void identify(Stream* s, const OggPage& p, OggLink* link) {
    uint8_t b[64] = {};
    const int64_t n = s->readAt(uint64_t(p.bodyAt), b, uint64_t(std::min<int64_t>(p.bodySize, sizeof b)));
    if (n >= 16 && b[0] == 1 && std::memcmp(b + 1, "vorbis", 6) == 0) {
        link->audio = true;
        link->rate = le32(b + 12);
    } else if (n >= 19 && std::memcmp(b, "OpusHead", 8) == 0) {
        link->audio = true;
        link->rate = 48000;
        link->preSkip = int64_t(b[10]) | int64_t(b[11]) << 8;
    } else if (n >= 36 && b[0] == 0x7F && std::memcmp(b + 1, "FLAC", 4) == 0) {
        // Ogg FLAC: the STREAMINFO block follows the mapping header.
        link->audio = true;
        link->rate = int64_t(b[27]) << 12 | int64_t(b[28]) << 4 | b[29] >> 4;
    }
}

// The last page of the file that begins within its last 64 KB; false when none does.
bool lastOggPage(Stream* s, int64_t size, OggPage* last) {
    const int64_t from = std::max<int64_t>(0, size - 65536);
    std::vector<uint8_t> tail(size_t(size - from));
    if (s->readAt(uint64_t(from), tail.data(), tail.size()) != int64_t(tail.size())) return false;
    for (int64_t i = int64_t(tail.size()) - 27; i >= 0; --i) {
        if (std::memcmp(tail.data() + i, "OggS", 4) == 0 && readOggPage(s, from + i, last)) return true;
    }
    return false;
}

}  // namespace

void LinkClock::apply(AVPacket* pkt) {
    if (links_.empty() || pkt->stream_index < 0 || size_t(pkt->stream_index) >= links_.size()) return;
    auto& [offset, end] = links_[size_t(pkt->stream_index)];
    const AVStream* st = fmt_->streams[pkt->stream_index];
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) return;
    if (end != INT64_MIN && ts + offset < end - av_rescale_q(500000, AV_TIME_BASE_Q, st->time_base)) offset = end - ts;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
    end = std::max(end, ts + offset + std::max<int64_t>(pkt->duration, 0));
}

int64_t chainedOggLengthUs(Stream* s, int64_t* firstLinkUs) {
    if (firstLinkUs) *firstLinkUs = -1;
    if (!s) return -1;
    const int64_t size = s->size();
    OggPage first, last;
    if (size <= 0 || !readOggPage(s, 0, &first) || !lastOggPage(s, size, &last)) return -1;
    // One link ends with a page of a stream it began with; a chain with one of its last link.
    // Files of several streams in one link are read through to be sure.
    if (first.serial == last.serial) return -1;
    std::vector<OggLink> links;
    std::vector<OggLink> current;  // the streams of the link being read
    bool inHeaders = false;
    auto close = [&] {
        for (const OggLink& l : current)
            if (l.audio && l.rate > 0) {
                links.push_back(l);
                break;
            }
        current.clear();
    };
    OggPage p;
    for (int64_t at = 0; at < size && readOggPage(s, at, &p); at = p.bodyAt + p.bodySize) {
        if (p.type & 0x02) {
            // A stream begins: after data pages, a new link.
            if (!inHeaders) close();
            inHeaders = true;
            OggLink l;
            l.serial = p.serial;
            identify(s, p, &l);
            current.push_back(l);
            continue;
        }
        inHeaders = false;
        for (OggLink& l : current)
            if (l.serial == p.serial && p.granule >= 0) l.lastGranule = std::max(l.lastGranule, p.granule);
    }
    close();
    if (links.size() < 2) return -1;
    int64_t total = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const OggLink& l = links[i];
        const int64_t us = l.lastGranule > l.preSkip ? av_rescale(l.lastGranule - l.preSkip, 1000000, l.rate) : 0;
        if (i == 0 && firstLinkUs) *firstLinkUs = us;
        total += us;
    }
    return total;
}

int64_t statedLengthUs(const AVFormatContext* fmt) {
    if (!fmt || fmt->duration == AV_NOPTS_VALUE || fmt->duration <= 0) return 0;
    // MP4 and MOV state the movie's length from zero (where its edit lists put the pictures),
    // not from the first sample: a file whose first packet comes at 3 s holds 3 s less.
    // Elsewhere the length is counted from the first sample already.
    const int64_t start = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    if (fmt->iformat && std::strncmp(fmt->iformat->name, "mov,", 4) == 0 && start > 0)
        return std::max<int64_t>(0, fmt->duration - start);
    return fmt->duration;
}

bool mp3StatesMoreThanItHolds(const AVFormatContext* fmt, Stream* s) {
    if (!fmt || !fmt->iformat || std::strcmp(fmt->iformat->name, "mp3") != 0 || !s) return false;
    // Without a Xing or VBRI header the length comes from the file's size already.
    if (fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || fmt->duration <= 0) return false;
    int rate = 0;
    for (unsigned i = 0; i < fmt->nb_streams && !rate; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) rate = fmt->streams[i]->codecpar->sample_rate;
    int64_t bytes = s->size();
    if (rate <= 0 || bytes <= 0) return false;
    // The sound starts after the ID3v2 tags in front.
    for (int64_t at = 0;;) {
        uint8_t h[10];
        if (s->readAt(uint64_t(at), h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0) break;
        const int64_t body = int64_t(h[6] & 0x7F) << 21 | int64_t(h[7] & 0x7F) << 14 | int64_t(h[8] & 0x7F) << 7 | (h[9] & 0x7F);
        const int64_t size = 10 + body + (h[3] >= 4 && (h[5] & 0x10) ? 10 : 0);
        at += size;
        bytes -= size;
    }
    // No frame is smaller than the lowest bitrate gives: 32 kbit/s in MPEG-1, 8 in MPEG-2 and 2.5
    // (a frame may round down by a byte: a hundredth spares it).
    const int64_t lowest = rate >= 32000 ? 32000 : 8000;
    const int64_t fewestBytes = av_rescale(fmt->duration, lowest, 8 * int64_t(AV_TIME_BASE)) * 99 / 100;
    return fewestBytes > bytes;
}

int64_t mp3PaddingUs(const AVFormatContext* fmt, Stream* s, const char* name) {
    if (!fmt || !fmt->iformat || std::strcmp(fmt->iformat->name, "mp3") != 0 || !s) return 0;
    int ai = -1;
    for (unsigned i = 0; i < fmt->nb_streams && ai < 0; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ai = int(i);
    if (ai < 0) return 0;
    const AVStream* st = fmt->streams[ai];
    const int rate = st->codecpar->sample_rate;
    // The encoder's delay: the demuxer starts the stream after it, but counts it in the length.
    const int64_t delay = st->start_time != AV_NOPTS_VALUE && st->start_time > 0
                              ? av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q)
                              : 0;
    if (delay <= 0 || rate <= 0) return 0;
    // The padding at the end: the last packets say how much of them to drop.
    int64_t padding = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* tail = openInput(s, name, &io, false);
    if (tail) {
        const int64_t at = fmt->duration > 2000000 ? fmt->duration - 1000000 : 0;
        if (at <= 0 || av_seek_frame(tail, -1, at, AVSEEK_FLAG_BACKWARD) >= 0) {
            AVPacket* pkt = av_packet_alloc();
            while (pkt && av_read_frame(tail, pkt) >= 0) {
                size_t size = 0;
                if (const uint8_t* d = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size); d && size >= 10)
                    padding = int64_t(le32(d + 4));
                av_packet_unref(pkt);
            }
            av_packet_free(&pkt);
        }
        avformat_close_input(&tail);
    }
    closeStreamIO(&io);
    return delay + av_rescale(padding, 1000000, rate);
}

}  // namespace kx
