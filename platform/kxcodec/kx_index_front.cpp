// A fragmented MP4/MOV rewritten as a regular one with its index in front: a stream
// copy into a temporary file beside it, renamed over it only when complete.
#include "kx_encoder.h"
#include "kx_flac.h"
#include "kx_wav.h"
#include "kx_objects.h"
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

namespace kx {

namespace {

// Copies the chapters of `in` to `out` (the fragments keep them in their first index).
void copyIndexChapters(const AVFormatContext* in, AVFormatContext* out) {
    for (unsigned i = 0; i < in->nb_chapters; ++i) {
        const AVChapter* from = in->chapters[i];
        auto* c = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!c) return;
        c->id = from->id;
        c->time_base = from->time_base;
        c->start = from->start;
        c->end = from->end;
        av_dict_copy(&c->metadata, from->metadata, 0);
        if (av_dynarray_add_nofree(&out->chapters, reinterpret_cast<int*>(&out->nb_chapters), c) < 0) {
            av_dict_free(&c->metadata);
            av_free(c);
            return;
        }
    }
}

bool copyIndexFront(AVFormatContext* in, const std::string& tmp, const char* muxer,
                    const std::vector<Output::Span>& spans) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, muxer, tmp.c_str()) < 0 || !out) return false;
    bool ok = true;
    av_dict_copy(&out->metadata, in->metadata, 0);
    copyIndexChapters(in, out);
    for (unsigned i = 0; i < in->nb_streams && ok; ++i) {
        const AVStream* is = in->streams[i];
        AVStream* os = avformat_new_stream(out, nullptr);
        ok = os && avcodec_parameters_copy(os->codecpar, is->codecpar) >= 0;
        if (!ok) break;
        os->time_base = is->time_base;
        os->disposition = is->disposition;
        os->avg_frame_rate = is->avg_frame_rate;
        os->sample_aspect_ratio = is->sample_aspect_ratio;
        av_dict_copy(&os->metadata, is->metadata, 0);
    }
    out->flush_packets = 0;  // whole buffers, not a write per packet
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "movflags", "faststart", 0);
    ok = ok && avio_open(&out->pb, tmp.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, &opts) >= 0;
    av_dict_free(&opts);

    // The fragments start every stream at zero (the muxer shifted them) and round the
    // last packets: each stream is put back where it was written, and its last packet
    // (held back one packet per stream) ends where the written one ended.
    const unsigned n = in->nb_streams;
    std::vector<int64_t> shift(n, 0);
    std::vector<bool> seen(n, false);
    std::vector<AVPacket*> held(n, nullptr);
    const auto written = [&](unsigned i) { return i < spans.size() ? spans[i] : Output::Span{}; };
    AVPacket* pkt = av_packet_alloc();
    while (ok && pkt && av_read_frame(in, pkt) >= 0) {
        const unsigned i = unsigned(pkt->stream_index);
        if (i >= n) {
            av_packet_unref(pkt);
            continue;
        }
        const AVStream* is = in->streams[i];
        // The part of a packet a killed writer left does not play: it is not copied.
        if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(pkt);
            continue;
        }
        if (!seen[i]) {
            seen[i] = true;
            const int64_t readFirst = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            const Output::Span sp = written(i);
            if (sp.firstDts != AV_NOPTS_VALUE && readFirst != AV_NOPTS_VALUE) shift[i] = sp.firstDts - readFirst;
        }
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift[i];
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift[i];
        pkt->pos = -1;
        if (is->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            ok = av_write_frame(out, pkt) >= 0;
            av_packet_unref(pkt);
            continue;
        }
        if (held[i]) {
            av_packet_rescale_ts(held[i], is->time_base, out->streams[i]->time_base);
            ok = av_interleaved_write_frame(out, held[i]) >= 0;
        } else {
            held[i] = av_packet_alloc();
            ok = held[i] != nullptr;
        }
        if (ok) av_packet_move_ref(held[i], pkt);
    }
    for (unsigned i = 0; i < n; ++i) {
        if (!held[i]) continue;
        const Output::Span sp = written(i);
        if (ok && held[i]->data) {
            if (sp.end != AV_NOPTS_VALUE && held[i]->pts != AV_NOPTS_VALUE && sp.end > held[i]->pts)
                held[i]->duration = sp.end - held[i]->pts;
            av_packet_rescale_ts(held[i], in->streams[i]->time_base, out->streams[i]->time_base);
            ok = av_interleaved_write_frame(out, held[i]) >= 0;
        }
        av_packet_free(&held[i]);
    }
    av_packet_free(&pkt);
    ok = ok && av_write_trailer(out) >= 0;
    if (out->pb && avio_closep(&out->pb) < 0) ok = false;
    avformat_free_context(out);
    return ok;
}

}  // namespace

bool moveIndexToFront(const std::string& path, const char* muxer, const std::vector<Output::Span>& spans) {
    struct stat orig;
    const std::string tmp = siblingTempFile(path, ::stat(path.c_str(), &orig) == 0 ? orig.st_mode & 07777 : 0644);
    if (tmp.empty()) return false;
    bool ok = false;
    AVIOContext* inIo = nullptr;
    AVFormatContext* in = nullptr;
    if (Stream* st = openLocalFile(path.c_str())) {
        in = openInput(st, path.c_str(), &inIo, true, true);
        streamUnref(st);
    }
    if (in) ok = copyIndexFront(in, tmp, muxer, spans);
    if (in) avformat_close_input(&in);
    closeStreamIO(&inIo);
    // The write road's commit: the rewrite on disk, then the recording's name, then the folder.
    const std::string tmpKey = kxmade::keyOf(tmp);
    if (!ok) {
        kxsafe::removeTemp(tmp, tmpKey);
        return false;
    }
    return kxsafe::commitTemp(tmp, tmpKey, path);
}

namespace {

uint64_t boxRead(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

void boxWrite(uint8_t* p, int bytes, uint64_t v) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

// Calls f(type, body, bodySize) for every box in [p, p + size). False when malformed.
template <typename F>
bool eachBox(uint8_t* p, uint64_t size, F f) {
    uint64_t at = 0;
    while (at + 8 <= size) {
        uint64_t len = boxRead(p + at, 4), head = 8;
        if (len == 1) {
            if (at + 16 > size) return false;
            len = boxRead(p + at + 8, 8);
            head = 16;
        } else if (len == 0) {
            len = size - at;
        }
        if (len < head || at + len > size) return false;
        f(std::string(reinterpret_cast<char*>(p + at + 4), 4), p + at + head, len - head);
        at += len;
    }
    return at == size;
}

// Calls f(head, at, len) for each whole top-level box of the file's first `size` bytes, in
// order, head holding its first 16 bytes (type at head + 4), until f returns false. Returns
// where the last whole box visited ends: a box cut short, or of no stated size, ends the walk.
template <class F>
int64_t eachTopBox(int fd, int64_t size, F f) {
    int64_t at = 0;
    while (at + 8 <= size) {
        uint8_t h[16] = {};
        if (::pread(fd, h, sizeof h, off_t(at)) < 8) break;
        uint64_t len = boxRead(h, 4);
        if (len == 1) len = boxRead(h + 8, 8);
        if (len < 8 || len > uint64_t(size - at)) break;
        const bool more = f(static_cast<const uint8_t*>(h), at, int64_t(len));
        at += int64_t(len);
        if (!more) break;
    }
    return at;
}

}  // namespace

bool setVideoEditEnd(const std::string& path, int64_t durationUs) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    const uint64_t size = ok ? uint64_t(st.st_size) : 0;
    // The index box among the top-level boxes.
    uint64_t moovAt = 0, moovSize = 0;
    if (ok) eachTopBox(fd, int64_t(size), [&](const uint8_t* h, int64_t at, int64_t len) {
        if (std::memcmp(h + 4, "moov", 4) != 0) return true;
        moovAt = uint64_t(at);
        moovSize = uint64_t(len);
        return false;
    });
    ok = ok && moovSize > 8 && moovSize < (64u << 20);
    std::vector<uint8_t> moov(ok ? moovSize : 0);
    ok = ok && ::pread(fd, moov.data(), moov.size(), off_t(moovAt)) == ssize_t(moov.size());
    uint8_t* mvhd = nullptr;
    std::vector<uint8_t*> trackHeaders;
    bool changed = false;
    uint64_t timescale = 0;
    const uint64_t moovHead = ok && boxRead(moov.data(), 4) == 1 ? 16 : 8;
    ok = ok && eachBox(moov.data() + moovHead, moovSize - moovHead, [&](const std::string& t, uint8_t* b, uint64_t n) {
        if (t == "mvhd" && n >= 32) {
            mvhd = b;
            timescale = b[0] == 1 ? boxRead(b + 20, 4) : boxRead(b + 12, 4);
        }
    });
    ok = ok && mvhd && timescale > 0;
    if (ok) {
        const uint64_t total = uint64_t(av_rescale(durationUs, int64_t(timescale), 1000000));
        eachBox(moov.data() + moovHead, moovSize - moovHead, [&](const std::string& t, uint8_t* b, uint64_t n) {
            if (t != "trak") return;
            uint8_t *tkhd = nullptr, *elst = nullptr;
            uint64_t elstSize = 0;
            bool video = false;
            eachBox(b, n, [&](const std::string& c, uint8_t* cb, uint64_t cn) {
                if (c == "tkhd" && cn >= 32) tkhd = cb;
                if (c == "edts")
                    eachBox(cb, cn, [&](const std::string& e, uint8_t* eb, uint64_t en) {
                        if (e == "elst") elst = eb, elstSize = en;
                    });
                if (c == "mdia")
                    eachBox(cb, cn, [&](const std::string& m, uint8_t* mb, uint64_t mn) {
                        if (m == "hdlr" && mn >= 12 && std::memcmp(mb + 8, "vide", 4) == 0) video = true;
                    });
            });
            if (tkhd) trackHeaders.push_back(tkhd);
            if (!video || !tkhd || !elst || elstSize < 8) return;
            // The last edit that shows media ends the track: the others keep their lengths.
            const bool wide = elst[0] == 1;
            const int field = wide ? 8 : 4, entry = wide ? 20 : 12;
            const uint64_t count = boxRead(elst + 4, 4);
            if (count == 0 || 8 + count * entry > elstSize) return;
            uint64_t others = 0;
            int64_t last = -1;
            for (uint64_t i = 0; i < count; ++i) {
                uint8_t* e = elst + 8 + i * entry;
                const int64_t media = wide ? int64_t(boxRead(e + 8, 8)) : int64_t(int32_t(boxRead(e + 4, 4)));
                if (media != -1) last = int64_t(i);
            }
            for (uint64_t i = 0; i < count; ++i)
                if (int64_t(i) != last) others += boxRead(elst + 8 + i * entry, field);
            if (last < 0 || total <= others) return;
            boxWrite(elst + 8 + last * entry, field, total - others);
            if (tkhd[0] == 1) boxWrite(tkhd + 28, 8, total);
            else boxWrite(tkhd + 20, 4, total);
            changed = true;
        });
    }
    if (ok && changed) {
        // The movie lasts as long as its longest track.
        uint64_t longest = 0;
        for (const uint8_t* tkhd : trackHeaders)
            longest = std::max<uint64_t>(longest, tkhd[0] == 1 ? boxRead(tkhd + 28, 8) : boxRead(tkhd + 20, 4));
        if (mvhd[0] == 1) boxWrite(mvhd + 24, 8, longest);
        else boxWrite(mvhd + 16, 4, longest);
        ok = ::pwrite(fd, moov.data(), moov.size(), off_t(moovAt)) == ssize_t(moov.size());
    }
    if (::close(fd) != 0) ok = false;
    return ok && changed;
}

int64_t keepWholeFragments(Stream* file, const std::string& path) {
    if (!file || file->kind != Stream::File || file->fd < 0) return -1;
    // The recording's descriptor writes only: read the same file through its path.
    const int rfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat byPath, byFd;
    if (rfd < 0) return -1;
    if (fstat(rfd, &byPath) != 0 || fstat(file->fd, &byFd) != 0 || byPath.st_ino != byFd.st_ino ||
        byPath.st_dev != byFd.st_dev) {
        ::close(rfd);
        return -1;
    }
    const int64_t size = int64_t(byFd.st_size);
    int64_t good = 0;
    // The walk ends at the box the failed write cut short.
    eachTopBox(rfd, size, [&](const uint8_t* h, int64_t at, int64_t len) {
        // A fragment's header is worth keeping only with its data.
        if (std::memcmp(h + 4, "moof", 4) != 0) good = at + len;
        return true;
    });
    ::close(rfd);
    if (good < size && ::ftruncate(file->fd, off_t(good)) != 0) return -1;
    int64_t us = -1;
    AVIOContext* io = nullptr;
    Stream* st = openLocalFile(path.c_str());
    if (AVFormatContext* in = st ? openInput(st, path.c_str(), &io, true) : nullptr) {
        us = in->duration != AV_NOPTS_VALUE ? std::max<int64_t>(0, in->duration) : 0;
        avformat_close_input(&in);
    } else if (good == 0) {
        us = 0;
    }
    streamUnref(st);
    closeStreamIO(&io);
    return us;
}

namespace {

// Top-level boxes of an MP4/MOV file of `size` bytes: whether it holds fragments, and where
// the whole boxes end (a killed writer leaves its last one cut short). False when it is not
// one, or not even its first box is whole.
bool scanTopBoxes(int fd, int64_t size, bool* fragmented, int64_t* wholeEnd) {
    bool mp4 = false;
    *fragmented = false;
    *wholeEnd = eachTopBox(fd, size, [&](const uint8_t* h, int64_t at, int64_t) {
        if (at == 0) mp4 = std::memcmp(h + 4, "ftyp", 4) == 0;
        if (std::memcmp(h + 4, "moof", 4) == 0) *fragmented = true;
        return mp4;
    });
    return mp4;
}

}  // namespace

}  // namespace kx

namespace kx {
namespace {

// A recording in another container that a killed writer left without its length (its
// header or index is written at the end): copied into the same container, which writes
// them. 1 rewritten, 2 nothing to do, 0 failed.
int finishOtherContainer(const std::string& path) {
    std::string muxer;
    AVIOContext* io = nullptr;
    Stream* st = openLocalFile(path.c_str());
    AVFormatContext* in = st ? openInput(st, path.c_str(), &io, true) : nullptr;
    streamUnref(st);
    if (in && in->iformat && recordingContainer(in->iformat->name) && !statesLength(in)) {
        // The container the recorder wrote, named by the file's own extension (Matroska
        // or WebM, ASF as .wmv), when the file is one.
        const AVOutputFormat* of = av_guess_format(nullptr, path.c_str(), nullptr);
        if (of && std::strstr(in->iformat->name, std::strcmp(of->name, "webm") == 0 ? "webm" : of->name)) muxer = of->name;
    }
    if (in) avformat_close_input(&in);
    closeStreamIO(&io);
    if (muxer.empty()) return 2;
    if (moveIndexToFront(path, muxer.c_str(), {})) return 1;
    logError("Error: %s could not be finished: it stays as the killed recording left it", path.c_str());
    return 0;
}

}  // namespace
}  // namespace kx

int kxreal::RecorderFinishFile(const char* utf8Path) {
    if (!utf8Path || !*utf8Path) return 0;
    const std::string path(utf8Path);
    const int fd = ::open(utf8Path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    bool fragmented = false;
    int64_t whole = 0;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A FLAC recording states its length only once finished, a WAV or AIFF recording its sizes.
    if (const int flac = regular ? kx::finishFlac(path) : 2; flac != 2) {
        ::close(fd);
        return flac;
    }
    if (const int wav = regular ? kx::finishWav(path) : 2; wav != 2) {
        ::close(fd);
        return wav;
    }
    if (const int aiff = regular ? kx::finishAiff(path) : 2; aiff != 2) {
        ::close(fd);
        return aiff;
    }
    const bool mp4 = regular && kx::scanTopBoxes(fd, int64_t(st.st_size), &fragmented, &whole);
    if (!mp4 || !fragmented) {
        ::close(fd);
        return regular && !mp4 ? kx::finishOtherContainer(path) : 2;
    }
    // What follows the last whole box cannot be read by anyone.
    bool ok = whole == int64_t(st.st_size) || ::ftruncate(fd, off_t(whole)) == 0;
    ::close(fd);
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const char* muxer = ext == "mov" ? "mov" : ext == "3gp" ? "3gp" : ext == "3g2" ? "3g2" : "mp4";
    ok = ok && kx::moveIndexToFront(path, muxer, {});
    if (!ok) kx::logError("Error: %s stays fragmented: its index could not be moved to the front", utf8Path);
    return ok ? 1 : 0;
}
