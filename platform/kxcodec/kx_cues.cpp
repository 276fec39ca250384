// Cue points of a copied FLAC or WAV file. FFmpeg reads a FLAC's CUESHEET as chapters and
// a WAV's `cue ` chunk not at all, and its muxers write neither: the points of the source
// inside the samples a copy holds are written into the finished file, moved to its start.
#include "kx_cues.h"

#include "kx_converter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kx {

namespace {

uint64_t be(const char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(p[i]);
    return v;
}

void putBe(std::string& out, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}

uint32_t le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

void setLe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

std::string le32Bytes(uint32_t v) {
    std::string b(4, '\0');
    setLe32(b, 0, v);
    return b;
}

bool readAt(int fd, int64_t at, size_t n, std::string& out) {
    out.assign(n, '\0');
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, &out[done], n - done, off_t(at + int64_t(done)));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

bool writeAt(int fd, int64_t at, const std::string& b) {
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t r = ::pwrite(fd, b.data() + done, b.size() - done, off_t(at + int64_t(done)));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

int64_t fileSize(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

// ---- FLAC ----

struct FlacBlock {
    int type;
    int64_t at;  // of its 4-byte header
    uint32_t length;
};

// The metadata blocks after "fLaC" (which may follow ID3v2 tags); `audioAt` where the frames begin.
bool flacBlocks(int fd, int64_t* flacAt, std::vector<FlacBlock>& blocks, int64_t* audioAt) {
    const int64_t size = fileSize(fd);
    int64_t at = 0;
    std::string h;
    while (readAt(fd, at, 10, h) && h.compare(0, 3, "ID3") == 0)
        at += 10 + int64_t((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F)) +
              ((h[5] & 0x10) ? 10 : 0);
    if (!readAt(fd, at, 4, h) || h != "fLaC") return false;
    *flacAt = at;
    at += 4;
    for (bool last = false; !last;) {
        if (!readAt(fd, at, 4, h)) return false;
        last = uint8_t(h[0]) & 0x80;
        const FlacBlock b{uint8_t(h[0]) & 0x7F, at, uint32_t(be(h.data() + 1, 3))};
        if (b.type == 127 || at + 4 + int64_t(b.length) > size) return false;
        blocks.push_back(b);
        at += 4 + int64_t(b.length);
    }
    *audioAt = at;
    return true;
}

// The source's CUESHEET for the samples [from, from + count): the tracks starting there
// moved to its start and a lead-out at its end. A CD sheet stays one while every offset
// keeps to CD sectors (588 samples); otherwise it becomes a sheet of no CD, whose lead-out
// is track 255. Empty when no track starts there.
std::string flacCueSheet(const std::string& sheet, int64_t from, int64_t count) {
    if (sheet.size() < 396) return {};
    bool cd = uint8_t(sheet[136]) & 0x80;
    const int tracks = uint8_t(sheet[395]);
    std::vector<std::string> kept;
    size_t at = 396;
    for (int i = 0; i < tracks; ++i) {
        if (at + 36 > sheet.size()) return {};
        const int64_t offset = int64_t(be(&sheet[at], 8));
        const int number = uint8_t(sheet[at + 8]);
        const int indices = uint8_t(sheet[at + 35]);
        const size_t end = at + 36 + size_t(indices) * 12;
        if (end > sheet.size()) return {};
        if (number != 170 && number != 255 && offset >= from && offset < from + count) {
            std::string t;
            putBe(t, uint64_t(offset - from), 8);
            t.append(sheet, at + 8, 27);
            int left = 0;
            std::string points;
            for (int k = 0; k < indices; ++k) {
                const size_t p = at + 36 + size_t(k) * 12;
                const int64_t relative = int64_t(be(&sheet[p], 8));
                if (offset + relative >= from + count) continue;
                points.append(sheet, p, 12);
                ++left;
                cd = cd && relative % 588 == 0;
            }
            if (left) {
                t.push_back(char(left));
                kept.push_back(t + points);
                cd = cd && (offset - from) % 588 == 0;
            }
        }
        at = end;
    }
    if (kept.empty()) return {};
    cd = cd && count % 588 == 0;
    std::string out = sheet.substr(0, 396);
    if (!cd) {
        out[136] = char(uint8_t(out[136]) & 0x7F);
        for (int i = 0; i < 8; ++i) out[128 + size_t(i)] = 0;  // lead-in: a CD's only
    }
    out[395] = char(kept.size() + 1);
    for (const std::string& t : kept) out += t;
    std::string leadOut;
    putBe(leadOut, uint64_t(count), 8);
    leadOut.push_back(char(cd ? 170 : 255));
    leadOut.append(27, '\0');  // ISRC, flags, reserved, no index points
    return out + leadOut;
}

// Writes `sheet` as the file's CUESHEET, in the padding's room where it fits; otherwise the
// frames move on.
bool writeFlacCueSheet(int fd, const std::string& sheet) {
    int64_t flacAt = 0, audioAt = 0;
    std::vector<FlacBlock> blocks;
    if (sheet.size() >= (1u << 24) || !flacBlocks(fd, &flacAt, blocks, &audioAt)) return false;
    std::string area;
    for (const FlacBlock& b : blocks) {
        if (b.type == 1 || b.type == 5) continue;  // padding, an older sheet
        std::string block;
        if (!readAt(fd, b.at, 4 + b.length, block)) return false;
        block[0] = char(b.type);
        area += block;
    }
    if (area.empty()) return false;
    std::string header(1, char(5));
    putBe(header, sheet.size(), 3);
    area += header + sheet;
    const int64_t room = audioAt - flacAt - 4;
    int64_t grow = 0;
    if (room >= int64_t(area.size()) + 4) {
        const int64_t padding = room - int64_t(area.size()) - 4;
        std::string p(1, char(1));
        putBe(p, uint64_t(padding), 3);
        area += p + std::string(size_t(padding), '\0');
    } else if (room != int64_t(area.size())) {
        grow = int64_t(area.size()) - room;
    }
    // The last block says so.
    size_t last = 0;
    for (size_t at = 0; at < area.size(); at += 4 + size_t(be(&area[at + 1], 3))) last = at;
    area[last] = char(uint8_t(area[last]) | 0x80);
    if (grow > 0) {
        // The frames move on from the end back, so that none is overwritten before it moved.
        const int64_t size = fileSize(fd);
        if (size < audioAt) return false;
        std::string chunk;
        for (int64_t end = size; end > audioAt;) {
            const int64_t n = std::min<int64_t>(end - audioAt, 1 << 20);
            end -= n;
            if (!readAt(fd, end, size_t(n), chunk) || !writeAt(fd, end + grow, chunk)) return false;
        }
    }
    return writeAt(fd, flacAt + 4, area);
}

// ---- WAV ----

struct RiffChunk {
    std::string id;
    int64_t at;  // of its 8-byte header
    uint32_t size;
};

bool riffChunks(int fd, std::vector<RiffChunk>& chunks) {
    std::string h;
    const int64_t size = fileSize(fd);
    if (!readAt(fd, 0, 12, h) || h.compare(0, 4, "RIFF") != 0 || h.compare(8, 4, "WAVE") != 0) return false;
    for (int64_t at = 12; at + 8 <= size; at += 8 + int64_t(chunks.back().size) + (chunks.back().size & 1)) {
        if (!readAt(fd, at, 8, h)) return false;
        chunks.push_back({h.substr(0, 4), at, le32(&h[4])});
    }
    return true;
}

// The `cue ` chunk body and the LIST adtl body (empty when there is none) for the sample
// frames [from, from + count): the points there moved to its start, and the labels, notes
// and texts of those points. False when no point lies there.
bool wavCues(const std::string& cue, const std::string& adtl, int64_t from, int64_t count, std::string& cueOut,
             std::string& adtlOut) {
    if (cue.size() < 4) return false;
    const uint32_t n = le32(&cue[0]);
    std::vector<std::pair<uint32_t, int64_t>> kept;  // id, new sample offset
    std::string points;
    for (uint32_t i = 0; i < n && 4 + size_t(i + 1) * 24 <= cue.size(); ++i) {
        std::string p = cue.substr(4 + size_t(i) * 24, 24);
        const int64_t offset = le32(&p[20]);
        if (p.compare(8, 4, "data") != 0 || le32(&p[12]) != 0 || offset < from || offset >= from + count) continue;
        // The play order position is the sample offset in a file of one data chunk.
        if (le32(&p[4]) == uint32_t(offset)) setLe32(p, 4, uint32_t(offset - from));
        setLe32(p, 20, uint32_t(offset - from));
        points += p;
        kept.emplace_back(le32(&p[0]), offset - from);
    }
    if (kept.empty()) return false;
    cueOut = le32Bytes(uint32_t(kept.size())) + points;
    adtlOut.clear();
    if (adtl.size() < 4 || adtl.compare(0, 4, "adtl") != 0) return true;
    std::string subs;
    for (size_t at = 4; at + 8 <= adtl.size();) {
        const std::string id = adtl.substr(at, 4);
        const uint32_t size = le32(&adtl[at + 4]);
        if (at + 8 + size > adtl.size()) break;
        std::string body = adtl.substr(at + 8, size);
        at += 8 + size + (size & 1);
        if (body.size() < 4 || (id != "labl" && id != "note" && id != "ltxt")) continue;
        const uint32_t point = le32(&body[0]);
        int64_t offset = -1;
        for (const auto& [k, o] : kept)
            if (k == point) offset = o;
        if (offset < 0) continue;
        // A text's region ends with the copy at most.
        if (id == "ltxt" && body.size() >= 8 && offset + int64_t(le32(&body[4])) > count)
            setLe32(body, 4, uint32_t(count - offset));
        subs += id + le32Bytes(uint32_t(body.size())) + body;
        if (body.size() & 1) subs.push_back('\0');
    }
    if (!subs.empty()) adtlOut = "adtl" + subs;
    return true;
}

// Appends the chunks after the file's last one and states the file's new size.
bool appendWavChunks(int fd, const std::string& cue, const std::string& adtl) {
    std::vector<RiffChunk> chunks;
    if (!riffChunks(fd, chunks)) return false;
    for (const RiffChunk& c : chunks)
        if (c.id == "cue ") return true;  // the file has points of its own
    int64_t end = fileSize(fd);
    if (end < 12) return false;
    std::string tail;
    if (end & 1) tail.push_back('\0');
    auto chunk = [&](const char* id, const std::string& body) {
        tail += std::string(id, 4) + le32Bytes(uint32_t(body.size())) + body;
        if (body.size() & 1) tail.push_back('\0');
    };
    chunk("cue ", cue);
    if (!adtl.empty()) chunk("LIST", adtl);
    if (end + int64_t(tail.size()) - 8 > int64_t(UINT32_MAX)) return false;
    return writeAt(fd, end, tail) && writeAt(fd, 4, le32Bytes(uint32_t(end + int64_t(tail.size()) - 8)));
}

// The bodies of the source's `cue ` chunk and LIST adtl chunk; false when it has no points.
bool sourceWavCues(const std::string& path, std::string& cue, std::string& adtl) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<RiffChunk> chunks;
    bool found = false;
    if (riffChunks(fd, chunks)) {
        for (const RiffChunk& c : chunks) {
            std::string body;
            if ((c.id != "cue " && c.id != "LIST") || c.size > (16u << 20) || !readAt(fd, c.at + 8, c.size, body)) continue;
            if (c.id == "cue " && !found) {
                cue = body;
                found = true;
            } else if (c.id == "LIST" && body.compare(0, 4, "adtl") == 0 && adtl.empty()) {
                adtl = body;
            }
        }
    }
    ::close(fd);
    return found;
}

bool sourceFlacCueSheet(const std::string& path, std::string& sheet) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int64_t flacAt = 0, audioAt = 0;
    std::vector<FlacBlock> blocks;
    bool found = false;
    if (flacBlocks(fd, &flacAt, blocks, &audioAt))
        for (const FlacBlock& b : blocks)
            if (b.type == 5 && !found) found = readAt(fd, b.at + 4, b.length, sheet);
    ::close(fd);
    return found;
}

}  // namespace

bool keepCuePoints(const Source& s, const Output& out) {
    if (!s.fmt || s.ai < 0 || s.path.empty() || out.path.empty() || !out.fmt || !out.ast || out.aenc) return true;
    const char* demuxer = s.fmt->iformat->name;
    const char* muxer = out.fmt->oformat->name;
    const bool flac = std::strcmp(demuxer, "flac") == 0 && std::strcmp(muxer, "flac") == 0;
    const bool wav = std::strcmp(demuxer, "wav") == 0 && std::strcmp(muxer, "wav") == 0;
    const AVStream* st = s.fmt->streams[s.ai];
    const int rate = st->codecpar->sample_rate;
    const size_t i = size_t(out.ast->index);
    if ((!flac && !wav) || rate <= 0 || i >= out.spans.size()) return true;
    const Output::Span sp = out.spans[i];
    if (sp.firstDts == AV_NOPTS_VALUE || sp.end == AV_NOPTS_VALUE) return true;
    // The source's sample the copy begins with: a copy starts on a packet, at or before the
    // range's start.
    const int64_t streamStart = st->start_time != AV_NOPTS_VALUE ? av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q) : 0;
    const int64_t firstUs = av_rescale_q(sp.firstDts, out.ast->time_base, AV_TIME_BASE_Q) + int64_t(s.startUs) + s.zeroUs;
    const int64_t from = av_rescale(firstUs - streamStart, rate, 1000000);
    const int64_t count = av_rescale_q(sp.end - sp.firstDts, out.ast->time_base, AVRational{1, rate});
    if (from < 0 || count <= 0) return true;
    std::string sheet, cue, adtl, cueOut, adtlOut;
    if (flac) {
        if (!sourceFlacCueSheet(s.path, sheet)) return true;
        sheet = flacCueSheet(sheet, from, count);
        if (sheet.empty()) return true;
    } else if (!sourceWavCues(s.path, cue, adtl) || !wavCues(cue, adtl, from, count, cueOut, adtlOut)) {
        return true;
    }
    const int fd = ::open(out.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && (flac ? writeFlacCueSheet(fd, sheet) : appendWavChunks(fd, cueOut, adtlOut));
    const int err = errno;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) logError("Error: the cue points of %s could not be written into %s (%s)", s.path.c_str(), out.path.c_str(),
                      std::strerror(err));
    return ok;
}

}  // namespace kx
