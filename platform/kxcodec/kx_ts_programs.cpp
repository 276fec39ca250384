// A transport stream whose programme changes the codec of a stream on the same PID (a
// broadcast that switches its sound from AAC to AC-3 between two programmes): FFmpeg's
// reader keeps the codec it found first for the whole stream and hands it the later
// packets too. The programme maps at the file's start and end tell whether the codec
// changes; between them the change is found by halves, so a long recording is read in a
// few places only.
#include "kx_ts_programs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace kx {

namespace {

constexpr int64_t kProgramsWindow = int64_t(1) << 20;  // a programme map comes at least this often

struct TsLayout {
    int fd = -1;
    int64_t size = 0;
    int packet = 188;  // 192 for BDAV (.m2ts), 204 with Reed-Solomon bytes
    int lead = 0;      // bytes before the sync byte (BDAV's arrival time)
};

bool programsRead(const TsLayout& t, int64_t at, int64_t n, std::vector<uint8_t>& buf) {
    if (at < 0 || at >= t.size) return false;
    n = std::min(n, t.size - at);
    buf.resize(size_t(n));
    int64_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(t.fd, buf.data() + done, size_t(n - done), off_t(at + done));
        if (r <= 0) break;
        done += r;
    }
    buf.resize(size_t(done));
    return done > 0;
}

// The first packet boundary in `buf`: three sync bytes a packet apart.
int programsSync(const TsLayout& t, const std::vector<uint8_t>& buf) {
    for (size_t i = 0; i + size_t(t.lead + 2 * t.packet) < buf.size() && i < size_t(t.packet); ++i)
        if (buf[i + size_t(t.lead)] == 0x47 && buf[i + size_t(t.lead + t.packet)] == 0x47 &&
            buf[i + size_t(t.lead + 2 * t.packet)] == 0x47)
            return int(i);
    return -1;
}

// A packet's PID and the start of a section it begins (-1 when it begins none).
int programsSection(const uint8_t* p, int* pid) {
    *pid = (p[1] & 0x1F) << 8 | p[2];
    if (!(p[1] & 0x40)) return -1;
    const int control = (p[3] >> 4) & 3;
    int at = 4;
    if (control & 2) at = 5 + p[4];
    if (!(control & 1) || at >= 188) return -1;
    at += 1 + p[at];  // the pointer field
    return at < 188 ? at : -1;
}

// What a programme map says `pid` carries: its stream type, with the descriptor that names
// a private stream's codec (AC-3, E-AC-3, DTS, AAC); -1 when the map lists no such PID,
// -2 when the section is not a whole programme map within the packet.
int typeInMap(const uint8_t* s, int room, int pid) {
    if (room < 12 || s[0] != 0x02) return -2;
    const int length = (s[1] & 0x0F) << 8 | s[2];
    if (3 + length > room || length < 13) return -2;
    const int end = 3 + length - 4;
    int at = 12 + ((s[10] & 0x0F) << 8 | s[11]);
    while (at + 5 <= end) {
        const int type = s[at], es = (s[at + 1] & 0x1F) << 8 | s[at + 2];
        const int info = (s[at + 3] & 0x0F) << 8 | s[at + 4];
        if (es == pid) {
            int named = 0;
            for (int d = at + 5; type == 0x06 && d + 2 <= at + 5 + info && d + 2 <= end; d += 2 + s[d + 1])
                if (s[d] == 0x6A || s[d] == 0x7A || s[d] == 0x7B || s[d] == 0x7C) named = s[d];
            return type << 8 | named;
        }
        at += 5 + info;
    }
    return -1;
}

// The programme map PIDs of the file's first PAT.
std::vector<int> mapPids(const TsLayout& t) {
    std::vector<uint8_t> buf;
    std::vector<int> pids;
    if (!programsRead(t, 0, kProgramsWindow, buf)) return pids;
    const int first = programsSync(t, buf);
    for (size_t i = size_t(std::max(first, 0)); first >= 0 && i + size_t(t.lead + 188) <= buf.size(); i += size_t(t.packet)) {
        const uint8_t* p = buf.data() + i + t.lead;
        int pid = -1;
        const int at = programsSection(p, &pid);
        if (p[0] != 0x47 || pid != 0 || at < 0 || p[at] != 0x00 || at + 8 > 188) continue;
        const int length = (p[at + 1] & 0x0F) << 8 | p[at + 2];
        for (int e = at + 8; e + 4 <= std::min(188, at + 3 + length - 4); e += 4)
            if ((p[e] << 8 | p[e + 1]) != 0) pids.push_back((p[e + 2] & 0x1F) << 8 | p[e + 3]);
        break;
    }
    return pids;
}

// The type the first programme map in [from, from + n) gives `pid`, or, with `differing`, the
// first that differs from it; -1 where none is found. `*at`: that map's packet.
int typeFrom(const TsLayout& t, const std::vector<int>& maps, int pid, int64_t from, int64_t n, int differing, int64_t* at) {
    std::vector<uint8_t> buf;
    if (!programsRead(t, from, n, buf)) return -1;
    const int first = programsSync(t, buf);
    for (size_t i = size_t(std::max(first, 0)); first >= 0 && i + size_t(t.lead + 188) <= buf.size(); i += size_t(t.packet)) {
        const uint8_t* p = buf.data() + i + t.lead;
        if (p[0] != 0x47) break;
        int packetPid = -1;
        const int s = programsSection(p, &packetPid);
        if (s < 0 || std::find(maps.begin(), maps.end(), packetPid) == maps.end()) continue;
        const int type = typeInMap(p + s, 188 - s, pid);
        if (type < 0 || (differing >= 0 && type == differing)) continue;
        if (at) *at = from + int64_t(i);
        return type;
    }
    return -1;
}

}  // namespace

TsTypeChange tsStreamTypeChange(int fd, int pid) {
    TsTypeChange none;
    TsLayout t;
    t.fd = fd;
    t.size = fd >= 0 ? int64_t(::lseek(fd, 0, SEEK_END)) : -1;
    if (t.size < 3 * 204 || pid < 0) return none;
    std::vector<uint8_t> head;
    if (!programsRead(t, 0, 1024, head)) return none;
    for (const auto& [packet, lead] : {std::pair{188, 0}, std::pair{192, 4}, std::pair{204, 0}}) {
        t.packet = packet, t.lead = lead;
        if (programsSync(t, head) >= 0) break;
        t.packet = 0;
    }
    if (!t.packet) return none;
    const std::vector<int> maps = mapPids(t);
    if (maps.empty()) return none;
    const int first = typeFrom(t, maps, pid, 0, kProgramsWindow, -1, nullptr);
    const int64_t tail = std::max<int64_t>(0, t.size - kProgramsWindow);
    if (first < 0 || typeFrom(t, maps, pid, tail, kProgramsWindow, first, nullptr) < 0) return none;
    // The map at `lo` still gives the first type, one at `hi` another.
    int64_t lo = 0, hi = tail;
    while (hi - lo > 2 * kProgramsWindow) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int type = typeFrom(t, maps, pid, mid, kProgramsWindow, -1, nullptr);
        if (type < 0) break;
        (type == first ? lo : hi) = mid;
    }
    TsTypeChange c;
    c.to = typeFrom(t, maps, pid, lo, hi + kProgramsWindow - lo, first, &c.offset);
    if (c.to < 0) return none;
    c.from = first;
    return c;
}

std::string tsTypeName(int type) {
    switch (type) {
    case 0x0300: case 0x0400: return "MPEG audio";
    case 0x0F00: case 0x0600 | 0x7C: return "AAC";
    case 0x1100: return "AAC (LATM)";
    case 0x8100: case 0x0600 | 0x6A: return "AC-3";
    case 0x8700: case 0x0600 | 0x7A: return "E-AC-3";
    case 0x8200: case 0x0600 | 0x7B: return "DTS";
    default: break;
    }
    char name[24];
    std::snprintf(name, sizeof name, "stream type 0x%02X", type >> 8);
    return name;
}

}  // namespace kx
