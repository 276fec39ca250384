// FLAC files whose header states no length, read and finished from their frames. A frame
// starts with a header that says which frame (or first sample) it is and how many samples it
// holds, checked by a CRC-8, and ends with a CRC-16 over all of it: a frame a kill cut short
// fails its CRC-16, and so does a false start found inside another frame's data.
#include "kx_flac.h"

#include "kx_encoder.h"
#include "kx_internal.h"
#include "kx_objects.h"
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kx {

namespace {

using FlacReadAt = std::function<int64_t(int64_t at, uint8_t* buf, int64_t n)>;

uint8_t flacCrc8(const uint8_t* p, size_t n) {
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// Over a whole frame, its own CRC-16 at the end included: 0 when it is intact.
uint16_t flacCrc16(const uint8_t* p, size_t n) {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(256);
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b) c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
            t[i] = c;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = uint16_t((crc << 8) ^ table[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

struct FlacHeader {
    bool found = false;
    int64_t streamInfoAt = -1;  // of the block's 34 bytes
    int64_t audioAt = 0;        // the first frame
    uint32_t rate = 0;
    int minBlock = 0, maxBlock = 0;
    int channels = 0, bitsPerSample = 0;
    uint64_t totalSamples = 0;
    bool hasSeekTable = false;
    struct Block {
        int type;
        int64_t at;  // of its 4-byte header
        uint32_t length;
    };
    std::vector<Block> blocks;
};

bool readFlacHeader(const FlacReadAt& read, int64_t size, FlacHeader& h) {
    uint8_t b[38];
    if (size < 42 || read(0, b, 4) != 4 || std::memcmp(b, "fLaC", 4) != 0) return false;
    int64_t at = 4;
    for (;;) {
        if (at + 4 > size || read(at, b, 4) != 4) return false;
        const int type = b[0] & 0x7F;
        const uint32_t length = (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        if (at + 4 + int64_t(length) > size || type == 127) return false;
        h.blocks.push_back({type, at, length});
        if (type == 0) {
            if (length != 34 || read(at + 4, b, 34) != 34) return false;
            h.streamInfoAt = at + 4;
            h.minBlock = (b[0] << 8) | b[1];
            h.maxBlock = (b[2] << 8) | b[3];
            h.rate = (uint32_t(b[10]) << 12) | (uint32_t(b[11]) << 4) | (b[12] >> 4);
            h.channels = ((b[12] >> 1) & 7) + 1;
            h.bitsPerSample = (((b[12] & 1) << 4) | (b[13] >> 4)) + 1;
            h.totalSamples = (uint64_t(b[13] & 0x0F) << 32) | (uint64_t(b[14]) << 24) | (uint64_t(b[15]) << 16) |
                             (uint64_t(b[16]) << 8) | b[17];
        }
        if (type == 3) h.hasSeekTable = true;
        const bool last = b[0] & 0x80;
        at += 4 + int64_t(length);
        if (last) break;
    }
    h.audioAt = at;
    h.found = h.streamInfoAt > 0 && h.rate > 0;
    return h.found;
}

struct FlacFrame {
    uint64_t number = 0;  // frame number, or first sample where blocks vary in size
    bool variable = false;
    int blockSize = 0;
    int headerLength = 0;
};

// A frame header at p (avail bytes there) whose CRC-8 holds.
bool parseFlacFrame(const uint8_t* p, size_t avail, FlacFrame& f) {
    if (avail < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return false;
    f.variable = p[1] & 1;
    const int sizeCode = p[2] >> 4, rateCode = p[2] & 0x0F;
    if (sizeCode == 0 || rateCode == 15 || (p[3] >> 4) > 10 || ((p[3] >> 1) & 7) == 3 || (p[3] & 1)) return false;
    size_t at = 4;
    // The number, coded as UTF-8 is (up to 7 bytes for 36 bits).
    const uint8_t lead = p[at++];
    int more = 0;
    uint64_t v = lead;
    if (lead >= 0x80) {
        if (lead == 0xFF || (lead & 0xC0) == 0x80) return false;
        for (uint8_t m = 0x40; lead & m; m >>= 1) ++more;
        v = lead & (0x3F >> more);
    }
    if (at + more > avail) return false;
    for (int i = 0; i < more; ++i) {
        if ((p[at] & 0xC0) != 0x80) return false;
        v = (v << 6) | (p[at++] & 0x3F);
    }
    f.number = v;
    int block = 0;
    if (sizeCode == 1) block = 192;
    else if (sizeCode <= 5) block = 576 << (sizeCode - 2);
    else if (sizeCode == 6) {
        if (at + 1 > avail) return false;
        block = p[at++] + 1;
    } else if (sizeCode == 7) {
        if (at + 2 > avail) return false;
        block = ((p[at] << 8) | p[at + 1]) + 1;
        at += 2;
    } else {
        block = 256 << (sizeCode - 8);
    }
    if (rateCode == 12) at += 1;
    else if (rateCode == 13 || rateCode == 14) at += 2;
    if (at + 1 > avail || flacCrc8(p, at) != p[at]) return false;
    f.blockSize = block;
    f.headerLength = int(at + 1);
    return true;
}

// No frame is larger than its samples stored plainly (an encoder falls back to that).
int64_t largestFrame(const FlacHeader& h) {
    return int64_t(h.maxBlock > 0 ? h.maxBlock : 65536) * h.channels * h.bitsPerSample / 8 + 64;
}

uint64_t firstSampleOf(const FlacFrame& f, const FlacHeader& h) {
    if (f.variable) return f.number;
    return f.number * uint64_t(h.minBlock == h.maxBlock && h.maxBlock > 0 ? h.maxBlock : f.blockSize);
}

// Where the whole frames end in samples, read from the end of the file back as far as it
// takes (up to 16 MB); 0 when there is none.
uint64_t samplesFromLastFrames(const FlacReadAt& read, int64_t size, const FlacHeader& h) {
    const size_t longest = size_t(largestFrame(h));
    for (int64_t window = 256 << 10; window <= (16 << 20); window *= 4) {
        const int64_t from = std::max(h.audioAt, size - window);
        std::vector<uint8_t> buf(size_t(size - from));
        if (read(from, buf.data(), int64_t(buf.size())) != int64_t(buf.size())) return 0;
        // Each frame start, last first; a frame ends where a later one starts, or at the end.
        std::vector<size_t> ends = {buf.size()};
        for (size_t i = buf.size() - 1; i-- > 0;) {
            FlacFrame f;
            if (buf[i] != 0xFF || !parseFlacFrame(buf.data() + i, buf.size() - i, f)) continue;
            for (size_t end : ends) {
                if (end - i > longest) break;
                if (end - i > size_t(f.headerLength) + 2 && flacCrc16(buf.data() + i, end - i) == 0)
                    return firstSampleOf(f, h) + uint64_t(f.blockSize);
            }
            ends.insert(ends.begin(), i);
        }
        if (from == h.audioAt) return 0;
    }
    return 0;
}

FlacReadAt readerOf(int fd) {
    return [fd](int64_t at, uint8_t* buf, int64_t n) -> int64_t {
        int64_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd, buf + done, size_t(n - done), off_t(at + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            done += r;
        }
        return done;
    };
}

struct FlacFrameAt {
    int64_t at;
    uint64_t sample;
    int blockSize;
};

struct FlacFrames {
    std::vector<FlacFrameAt> frames;
    int64_t end = 0;  // where the last whole frame ends
};

// Every whole frame from the first on, each found where the one before it ends (the next
// frame's header, with the number that follows, and the one before whole by its CRC-16).
// Where no such frame follows within the longest a frame can be, the rest is damaged and
// the frames end there.
FlacFrames wholeFrames(const FlacReadAt& read, int64_t size, const FlacHeader& h) {
    FlacFrames out;
    std::vector<uint8_t> buf;
    int64_t bufAt = h.audioAt;
    const int64_t chunk = 1 << 20;
    const auto more = [&] {  // the next chunk of the file into buf; false when none came
        const int64_t have = bufAt + int64_t(buf.size());
        const int64_t to = std::min(have + chunk, size);
        if (to <= have) return false;
        const size_t old = buf.size();
        buf.resize(old + size_t(to - have));
        const int64_t got = std::max<int64_t>(0, read(have, buf.data() + old, to - have));
        buf.resize(old + size_t(got));
        return got > 0;
    };
    more();
    FlacFrame cur;
    if (!parseFlacFrame(buf.data(), buf.size(), cur)) return out;
    const size_t longest = size_t(largestFrame(h));
    int64_t at = h.audioAt;
    out.end = at;
    for (;;) {
        const size_t start = size_t(at - bufAt);
        bool next = false, ended = false;
        FlacFrame f;
        for (size_t i = start + size_t(cur.headerLength);; ++i) {
            // A header is read whole: the file is read on ahead of it.
            while (i + 32 > buf.size() && bufAt + int64_t(buf.size()) < size)
                if (!more()) return out;
            if (i >= buf.size()) {
                ended = true;
                break;
            }
            if (i - start > longest) break;
            if (buf[i] != 0xFF || !parseFlacFrame(buf.data() + i, buf.size() - i, f) || f.variable != cur.variable)
                continue;
            const bool follows = cur.variable ? f.number == cur.number + uint64_t(cur.blockSize) : f.number == cur.number + 1;
            if (follows && flacCrc16(buf.data() + start, i - start) == 0) {
                next = true;
                at = bufAt + int64_t(i);
                break;
            }
        }
        const int64_t frameAt = bufAt + int64_t(start);
        if (!next) {
            // The last frame: whole only when its CRC-16 holds up to the end of the file.
            if (ended && flacCrc16(buf.data() + start, buf.size() - start) == 0) {
                out.frames.push_back({frameAt, firstSampleOf(cur, h), cur.blockSize});
                out.end = size;
            }
            return out;
        }
        out.frames.push_back({frameAt, firstSampleOf(cur, h), cur.blockSize});
        out.end = at;
        cur = f;
        // What lies before the next frame is not needed again.
        if (at - bufAt > 4 * chunk) {
            buf.erase(buf.begin(), buf.begin() + std::ptrdiff_t(at - bufAt));
            bufAt = at;
        }
    }
}

void putBE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

bool writeAllTo(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

int64_t flacLengthFromFramesUs(Stream* s) {
    if (!s) return -1;
    const int64_t size = s->size();
    const FlacReadAt read = [s](int64_t at, uint8_t* buf, int64_t n) { return s->readAt(uint64_t(at), buf, uint64_t(n)); };
    FlacHeader h;
    if (!readFlacHeader(read, size, h) || h.totalSamples != 0) return -1;
    const uint64_t samples = samplesFromLastFrames(read, size, h);
    return int64_t(samples * 1000000 / h.rate);
}

namespace {

// What finishing a FLAC file writes: its header again, with the length in its stream info
// and seek points after it, and where its whole frames end.
struct FlacFinish {
    std::vector<uint8_t> head;
    int64_t audioAt = 0;  // where the frames start, in the file as it is
    int64_t end = 0;      // where the whole frames end
};

// 1 planned, 2 nothing to do (not such a file, or no whole frame in it), 0 failed.
// `sameSize`: the new header takes the old one's place exactly (the seek points go into
// the padding, fewer of them where it is short), for a file finished where it lies.
int planFlacFinish(const FlacReadAt& read, int64_t size, bool sameSize, FlacFinish& plan) {
    FlacHeader h;
    if (!readFlacHeader(read, size, h) || h.totalSamples != 0) return 2;
    const FlacFrames whole = wholeFrames(read, size, h);
    // A killed writer leaves at most its last frame half written; more past the whole
    // frames is damage this does not mend (the file keeps it, and plays as far as it can).
    if (whole.frames.empty() || size - whole.end > largestFrame(h)) return 2;
    const FlacFrameAt& last = whole.frames.back();
    const uint64_t total = std::min<uint64_t>(last.sample + uint64_t(last.blockSize), (uint64_t(1) << 36) - 1);
    int64_t padding = -1;
    for (const FlacHeader::Block& b : h.blocks)
        if (b.type == 1) padding = b.length;

    // A seek point about every 10 s: the frame that holds that sample. In place, as many
    // as the padding holds, spread wider where it holds fewer.
    std::vector<uint8_t> seekTable;
    for (uint64_t every = uint64_t(h.rate) * 10; !h.hasSeekTable; every *= 2) {
        seekTable.clear();
        uint64_t target = 0;
        for (const FlacFrameAt& f : whole.frames) {
            if (f.sample + uint64_t(f.blockSize) <= target) continue;
            putBE(seekTable, f.sample, 8);
            putBE(seekTable, uint64_t(f.at - h.audioAt), 8);
            putBE(seekTable, uint64_t(f.blockSize), 2);
            while (target < f.sample + uint64_t(f.blockSize)) target += every;
        }
        if (!sameSize || padding >= int64_t(seekTable.size()) + 4) break;
        if (seekTable.size() <= 18) {  // not even one fits
            seekTable.clear();
            break;
        }
    }

    // The header again: the length in its stream info, the seek points after it, the other
    // blocks as they were, the padding (less what the seek points took of it) last.
    std::vector<uint8_t> head = {'f', 'L', 'a', 'C'};
    std::vector<std::vector<uint8_t>> blocks;
    for (const FlacHeader::Block& b : h.blocks) {
        if (b.type == 1) continue;
        std::vector<uint8_t> block(4 + size_t(b.length));
        if (read(b.at, block.data(), int64_t(block.size())) != int64_t(block.size())) return 0;
        if (b.type == 0) {
            uint8_t* info = block.data() + 4;
            info[13] = uint8_t((info[13] & 0xF0) | ((total >> 32) & 0x0F));
            for (int k = 0; k < 4; ++k) info[14 + k] = uint8_t(total >> (24 - 8 * k));
        }
        blocks.push_back(std::move(block));
        if (b.type == 0 && !seekTable.empty()) {
            std::vector<uint8_t> table = {3};
            putBE(table, seekTable.size(), 3);
            table.insert(table.end(), seekTable.begin(), seekTable.end());
            blocks.push_back(std::move(table));
        }
    }
    if (padding >= 0) {
        if (!seekTable.empty() && padding >= int64_t(seekTable.size()) + 4) padding -= int64_t(seekTable.size()) + 4;
        std::vector<uint8_t> pad = {1};
        putBE(pad, uint64_t(padding), 3);
        pad.resize(pad.size() + size_t(padding), 0);
        blocks.push_back(std::move(pad));
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i][0] = uint8_t((blocks[i][0] & 0x7F) | (i + 1 == blocks.size() ? 0x80 : 0));
        head.insert(head.end(), blocks[i].begin(), blocks[i].end());
    }
    if (sameSize && int64_t(head.size()) != h.audioAt) return 0;
    plan.head = std::move(head);
    plan.audioAt = h.audioAt;
    plan.end = whole.end;
    return 1;
}

}  // namespace

int finishFlac(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st;
    const FlacReadAt read = readerOf(fd);
    FlacFinish plan;
    const int planned = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? 2 : planFlacFinish(read, int64_t(st.st_size), false, plan);
    if (planned != 1) {
        ::close(fd);
        return planned;
    }
    const std::string tmp = siblingTempFile(path, st.st_mode & 07777);
    const int out = tmp.empty() ? -1 : ::open(tmp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = out >= 0 && writeAllTo(out, plan.head.data(), plan.head.size());
    std::vector<uint8_t> buf(1 << 20);
    for (int64_t at = plan.audioAt; ok && at < plan.end;) {
        const int64_t n = std::min<int64_t>(int64_t(buf.size()), plan.end - at);
        ok = read(at, buf.data(), n) == n && writeAllTo(out, buf.data(), size_t(n));
        at += n;
    }
    // On disk before it takes the recording's name.
    ok = ok && ::fsync(out) == 0;
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(fd);
    if (tmp.empty()) return 0;
    const std::string tmpKey = kxmade::keyOf(tmp);
    // The write road's commit (on disk, renamed, the folder synced); on failure the copy goes.
    if (ok && kxsafe::commitTemp(tmp, tmpKey, path)) return 1;
    if (!ok) kxsafe::removeTemp(tmp, tmpKey);
    logError("Error: %s could not be given its length: it stays as the killed recording left it", path.c_str());
    return 0;
}

int finishFlacInPlace(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    struct stat st;
    FlacFinish plan;
    const int planned = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? 2 : planFlacFinish(readerOf(fd), int64_t(st.st_size), true, plan);
    if (planned != 1) {
        ::close(fd);
        return planned;
    }
    // The half-written frame goes first: a file cut off here still states no length.
    bool ok = plan.end == int64_t(st.st_size) || ::ftruncate(fd, off_t(plan.end)) == 0;
    for (size_t done = 0; ok && done < plan.head.size();) {
        const ssize_t w = ::pwrite(fd, plan.head.data() + done, plan.head.size() - done, off_t(done));
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) done += size_t(w);
    }
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) logError("Error: %s could not be given its length: %s", path.c_str(), std::strerror(errno));
    return ok ? 1 : 0;
}

}  // namespace kx
