// A transport stream whose clock goes back or jumps far forward (parts joined with `cat`, a
// recorder restarted in the middle of a broadcast) is read as players read it: the times of
// each part go on from where the part before ended. The reader sees the file's own bytes with the PCR,
// PTS and DTS fields of the later parts moved on, so that every reader of the engine
// (probe, player, converter, their seeks) finds one clock that never goes back.
#include "kx_objects.h"
#include "kxcodec_testing.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace kx {

namespace {

constexpr int kTsSize = 188;
constexpr int64_t kTsWrap = int64_t(1) << 33;  // PCR bases, PTS and DTS count 90 kHz ticks modulo this
constexpr int64_t kTsBack = 45000;             // a clock that goes back by more than 0.5 s starts a new part
constexpr int64_t kTsJump = 900000;            // and so does one that jumps forward by more than 10 s
constexpr int64_t kTsSecond = 90000;
// Files up to this size are read through to find their parts; larger ones are sampled
// and only the places where the clock goes back between two samples are read through.
std::atomic<int64_t> gTsWholeScanBytes{int64_t(32) << 20};
constexpr int kTsSamples = 128;
constexpr int64_t kTsReadingBytes = 1 << 20;  // how far a sample looks for the clock
constexpr int64_t kTsNarrowBytes = 4 << 20;   // a drop between samples this close is read through
constexpr int kTsSuspects = 8;                 // stretches whose clock moved unlike the rest that are looked into

// a - b on the 33-bit clock, between -2^32 and 2^32.
int64_t tickDiff(int64_t a, int64_t b) {
    int64_t d = (a - b) % kTsWrap;
    if (d < 0) d += kTsWrap;
    return d >= kTsWrap / 2 ? d - kTsWrap : d;
}

int64_t readTime(const uint8_t* p) {
    return int64_t((p[0] >> 1) & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 |
           int64_t(p[4] >> 1);
}

void writeTime(uint8_t* p, int64_t v) {
    v = ((v % kTsWrap) + kTsWrap) % kTsWrap;
    p[0] = uint8_t((p[0] & 0xF1) | ((v >> 29) & 0x0E));
    p[1] = uint8_t(v >> 22);
    p[2] = uint8_t(((v >> 14) & 0xFE) | (p[2] & 1));
    p[3] = uint8_t(v >> 7);
    p[4] = uint8_t(((v << 1) & 0xFE) | (p[4] & 1));
}

int64_t readPcr(const uint8_t* p) {
    return int64_t(p[0]) << 25 | int64_t(p[1]) << 17 | int64_t(p[2]) << 9 | int64_t(p[3]) << 1 | int64_t(p[4] >> 7);
}

void writePcr(uint8_t* p, int64_t v) {
    v = ((v % kTsWrap) + kTsWrap) % kTsWrap;
    p[0] = uint8_t(v >> 25);
    p[1] = uint8_t(v >> 17);
    p[2] = uint8_t(v >> 9);
    p[3] = uint8_t(v >> 1);
    p[4] = uint8_t((p[4] & 0x7F) | ((v & 1) << 7));
}

// Where the times of one packet (188 bytes from its sync byte) lie; -1 where it has none.
struct PacketTimes {
    int pid = -1;
    int pcrAt = -1;
    int ptsAt = -1, dtsAt = -1;
    int kind = 0;  // what the PES carries: 1 pictures, 2 sound, 3 a private stream (AC-3, DTS, subtitles)
};

PacketTimes timesOf(const uint8_t* p) {
    PacketTimes t;
    t.pid = (p[1] & 0x1F) << 8 | p[2];
    const int control = (p[3] >> 4) & 3;
    int at = 4;
    if (control & 2) {
        const int length = p[4];
        if (length >= 7 && 5 + length <= kTsSize && (p[5] & 0x10)) t.pcrAt = 6;
        at = 5 + length;
    }
    if (!(control & 1) || !(p[1] & 0x40) || at + 9 > kTsSize) return t;
    const uint8_t* pes = p + at;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1) return t;
    // Sound, pictures and private streams (AC-3, E-AC-3, DTS, subtitles).
    const int id = pes[3];
    if (!(id == 0xBD || id == 0xFD || (id >= 0xC0 && id <= 0xEF))) return t;
    if ((pes[6] & 0xC0) != 0x80) return t;
    const int flags = pes[7] >> 6;
    if ((flags & 2) && at + 14 <= kTsSize) t.ptsAt = at + 9;
    if (flags == 3 && at + 19 <= kTsSize) t.dtsAt = at + 14;
    t.kind = id >= 0xE0 && id <= 0xEF ? 1 : id >= 0xC0 && id <= 0xDF ? 2 : 3;
    return t;
}

// The byte layout of a transport stream: its packets' stride and where the first sync byte is.
bool layoutOf(const uint8_t* d, int64_t n, int* stride, int64_t* first) {
    for (int s : {kTsSize, 192, 204}) {
        for (int64_t o = 0; o < s && o + 4 * int64_t(s) <= n; ++o) {
            bool ok = true;
            for (int k = 0; k < 5 && ok; ++k) ok = o + k * int64_t(s) >= n || d[o + k * s] == 0x47;
            if (ok) {
                *stride = s;
                *first = o;
                return true;
            }
        }
    }
    return false;
}

// Whether a packet starts at `i` of `d` (n bytes): its sync byte, and the next packet's a
// stride on (or, with `sure`, the next two) where the bytes reach that far.
bool syncAt(const uint8_t* d, int64_t n, int64_t i, int stride, bool sure) {
    if (i < 0 || i + kTsSize > n || d[i] != 0x47) return false;
    for (int k = 1; k <= (sure ? 2 : 1); ++k)
        if (i + k * stride < n && d[i + k * stride] != 0x47) return false;
    return true;
}

// Calls f(offset) for each packet of `d` (n bytes, `phase` the offset where one is expected
// first): the stride holds from packet to packet; where sync is lost, a packet counts again
// once three sync bytes a stride apart confirm it.
template <typename F>
void forEachPacket(const uint8_t* d, int64_t n, int64_t phase, int stride, F f) {
    int64_t i = phase;
    bool inStep = syncAt(d, n, i, stride, false);
    while (i + kTsSize <= n) {
        if (inStep || syncAt(d, n, i, stride, true)) {
            f(i);
            i += stride;
            inStep = syncAt(d, n, i, stride, false);
        } else {
            ++i;
        }
    }
}

// One place where the clock goes back, as a read through finds it.
struct Drop {
    int64_t pos = 0;                   // the first packet of the new part
    std::map<int, int64_t> endOf;      // per stream: where its last presented picture or sound ends
    std::map<int, int64_t> startOf;    // per stream: its first presentation time in the new part
    std::map<int, int> kinds;          // per stream: what it carries (PacketTimes::kind)
};

// Reads the packets of [from, to) and notes every place where a clock goes back.
class DropFinder {
public:
    DropFinder(Stream* s, int stride) : s_(s), stride_(stride) {}

    void scan(int64_t from, int64_t to, std::vector<Drop>& drops) {
        clocks_.clear();
        open_ = -1;
        pending_.reset();
        std::vector<uint8_t> buf(size_t(stride_) * 8192);
        int64_t pos = from;
        while (pos < to) {
            const int64_t got = s_->readAt(uint64_t(pos), buf.data(), uint64_t(std::min<int64_t>(int64_t(buf.size()), to - pos)));
            if (got < kTsSize) break;
            int64_t next = -1;
            forEachPacket(buf.data(), got, 0, stride_, [&](int64_t i) {
                packet(buf.data() + i, pos + i, drops);
                next = i + stride_;
            });
            // The next read starts with the packet after the last whole one.
            pos += next > 0 ? next : std::max<int64_t>(1, got - kTsSize);
        }
    }

private:
    struct Clock {
        int64_t last = -1;      // the latest time (DTS or PTS, or PCR)
        int64_t maxPts = -1;    // the latest presentation time
        int64_t step = 0;       // how far apart the last two times were
        int kind = 0;
    };

    void packet(const uint8_t* p, int64_t at, std::vector<Drop>& drops) {
        const PacketTimes t = timesOf(p);
        // The programme's clock, or the times of its pictures or sound (a private stream's, as
        // teletext's, need not rise).
        const int64_t time = t.dtsAt >= 0 ? readTime(p + t.dtsAt) : t.ptsAt >= 0 ? readTime(p + t.ptsAt) : -1;
        const int64_t pcr = t.pcrAt >= 0 ? readPcr(p + t.pcrAt) : -1;
        const bool back = goesBack(t.pid | 0x10000, pcr) || (t.kind <= 2 && goesBack(t.pid, time));
        // A clock that jumps forward: the programme's, which comes at least ten times a second.
        // Pictures or sound that jump first (they may come before the clock where a part
        // begins) start the part only once the clock jumps too: alone they are a stream
        // that paused (a slide show, sound that stopped).
        const bool clockJumps = jumps(t.pid | 0x10000, pcr);
        if (back || (clockJumps && !pending_)) {
            drops.push_back(dropAt(at));
            open_ = int(drops.size()) - 1;
            pending_.reset();
            clocks_.clear();
        } else if (clockJumps) {
            drops.push_back(*pending_);
            open_ = int(drops.size()) - 1;
            pending_.reset();
            clocks_.clear();
        } else if (pcr >= 0) {
            pending_.reset();
        } else if (!pending_ && t.kind <= 2 && jumps(t.pid, time)) {
            pending_ = dropAt(at);
        }
        if (pcr >= 0) note(t.pid | 0x10000, pcr, -1, 0);
        if (t.ptsAt >= 0) {
            const int64_t pts = readTime(p + t.ptsAt);
            note(t.pid, time, pts, t.kind);
            // The new part's first presentation times, over its first second.
            if (pending_) noteStart(*pending_, t.pid, pts);
            if (open_ >= 0 && !noteStart(drops[size_t(open_)], t.pid, pts)) open_ = -1;
        }
    }

    // A new part from `at` on, where each stream read so far ends.
    Drop dropAt(int64_t at) const {
        Drop d;
        d.pos = at;
        for (const auto& [id, c] : clocks_)
            if (id < 0x10000 && c.maxPts >= 0) {
                d.endOf[id] = c.maxPts + c.step;
                d.kinds[id] = c.kind;
            }
        return d;
    }

    // Notes a presentation time of the new part; false once a second of it has been read.
    bool noteStart(Drop& d, int pid, int64_t pts) {
        auto it = d.startOf.find(pid);
        if (it == d.startOf.end()) d.startOf[pid] = pts;
        else if (tickDiff(pts, it->second) < 0) it->second = pts;
        return tickDiff(clocks_[pid].last, d.startOf[pid]) <= kTsSecond;
    }

    bool goesBack(int id, int64_t time) const {
        if (time < 0) return false;
        const auto it = clocks_.find(id);
        return it != clocks_.end() && it->second.last >= 0 && tickDiff(time, it->second.last) < -kTsBack;
    }

    bool jumps(int id, int64_t time) const {
        if (time < 0) return false;
        const auto it = clocks_.find(id);
        return it != clocks_.end() && it->second.last >= 0 && tickDiff(time, it->second.last) > kTsJump;
    }

    void note(int id, int64_t time, int64_t pts, int kind) {
        Clock& c = clocks_[id];
        if (c.last >= 0) {
            const int64_t d = tickDiff(time, c.last);
            if (d > 0 && d < kTsSecond) c.step = d;
        }
        c.last = time;
        c.kind = kind;
        if (pts >= 0 && (c.maxPts < 0 || tickDiff(pts, c.maxPts) > 0)) c.maxPts = pts;
    }

    Stream* s_;
    int stride_;
    std::map<int, Clock> clocks_;
    int open_ = -1;  // the drop whose new part is still read for its first times
    std::optional<Drop> pending_;  // where pictures or sound jumped forward, until the clock does
};

// The first PCR at or after `at` on the stream `pid` (-1: the first stream that carries one,
// which `pid` is then set to); -1 when none is found within a sample's reach. Read a step at
// a time: a clock comes every few kilobytes.
int64_t clockAt(Stream* s, int stride, int64_t at, int* pid) {
    const int64_t step = int64_t(stride) * 512;
    std::vector<uint8_t> buf(static_cast<size_t>(step));
    int64_t clock = -1;
    for (int64_t from = at; clock < 0 && from < at + kTsReadingBytes;) {
        const int64_t got = s->readAt(uint64_t(from), buf.data(), uint64_t(std::min(step, at + kTsReadingBytes - from)));
        if (got < kTsSize) break;
        int64_t next = -1;
        forEachPacket(buf.data(), got, 0, stride, [&](int64_t i) {
            const PacketTimes t = timesOf(buf.data() + i);
            if (clock < 0 && t.pcrAt >= 0 && (*pid < 0 || t.pid == *pid)) {
                *pid = t.pid;
                clock = readPcr(buf.data() + i + t.pcrAt);
            }
            next = i + stride;
        });
        // The next read starts with the packet after the last whole one.
        from += next > 0 ? next : std::max<int64_t>(1, got - kTsSize);
    }
    return clock;
}

std::vector<std::pair<int64_t, int64_t>> mergeWindows(std::vector<std::pair<int64_t, int64_t>> windows);

// The stretches of a large file that hold the places where the clock goes back or jumps: a sample of
// the clock every so often, narrowed down between two samples where it went back.
std::vector<std::pair<int64_t, int64_t>> dropWindows(Stream* s, int stride, int64_t first, int64_t size) {
    struct Reading {
        int64_t at, clock;
    };
    int pid = -1;
    std::vector<Reading> samples;
    for (int k = 0; k <= kTsSamples; ++k) {
        const int64_t at = first + std::min(size - first - 1, (size - first) / kTsSamples * k) / stride * stride;
        const int64_t c = clockAt(s, stride, at, &pid);
        if (c >= 0) samples.push_back({at, c});
    }
    std::vector<std::pair<int64_t, int64_t>> windows;
    auto window = [&](int64_t a, int64_t b) {
        windows.emplace_back(std::max(first, a - kTsReadingBytes) / stride * stride, std::min(size, b + 2 * kTsReadingBytes));
    };
    // Halves the stretch between two samples until the drop lies within a read's reach.
    std::function<void(Reading, Reading)> narrow = [&](Reading a, Reading b) {
        if (b.at - a.at <= kTsNarrowBytes) return window(a.at, b.at);
        const int64_t mid = (a.at + (b.at - a.at) / 2) / stride * stride;
        const int64_t c = clockAt(s, stride, mid, &pid);
        if (c < 0) return window(a.at, b.at);
        const Reading m{mid, c};
        if (tickDiff(m.clock, a.clock) < -kTsBack) narrow(a, m);
        if (tickDiff(b.clock, m.clock) < -kTsBack) narrow(m, b);
    };
    for (size_t k = 1; k < samples.size(); ++k)
        if (tickDiff(samples[k].clock, samples[k - 1].clock) < -kTsBack) narrow(samples[k - 1], samples[k]);

    // A clock that goes back by less than the time between two samples (the clock still
    // rises from one to the next), or that jumps forward, shows in how far it moved for the
    // bytes between them: too little or too much against the file's own pace. The stretches
    // most unlike it are halved towards the half least like it, then read through.
    std::vector<double> paces;  // clock ticks per byte where the clock rose
    for (size_t k = 1; k < samples.size(); ++k) {
        const int64_t d = tickDiff(samples[k].clock, samples[k - 1].clock);
        if (d > 0) paces.push_back(double(d) / double(samples[k].at - samples[k - 1].at));
    }
    if (paces.size() < 4) return mergeWindows(windows);
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double pace = median(paces);
    std::vector<double> apart;
    for (double p : paces) apart.push_back(std::abs(p / pace - 1));
    // How far a stretch may be from the pace: a tenth, more in a file whose rate varies.
    const double spread = std::max(0.1, 4 * median(apart));
    // How unlike the pace the clock moved over a stretch, in ticks (0: within its spread).
    auto unlike = [&](const Reading& a, const Reading& b) -> double {
        const double expected = pace * double(b.at - a.at);
        const double moved = double(tickDiff(b.clock, a.clock));
        if (expected - moved > std::max<double>(kTsBack, spread * expected)) return expected - moved;
        if (moved - expected > kTsJump + spread * expected) return moved - expected;
        return 0;
    };
    std::function<void(Reading, Reading)> hunt = [&](Reading a, Reading b) {
        if (b.at - a.at <= kTsNarrowBytes) return window(a.at, b.at);
        const int64_t mid = (a.at + (b.at - a.at) / 2) / stride * stride;
        const int64_t c = clockAt(s, stride, mid, &pid);
        if (c < 0) return window(a.at, b.at);
        const Reading m{mid, c};
        const bool backBefore = tickDiff(m.clock, a.clock) < -kTsBack, backAfter = tickDiff(b.clock, m.clock) < -kTsBack;
        if (backBefore) narrow(a, m);
        if (backAfter) narrow(m, b);
        if (backBefore || backAfter) return;
        const double before = std::abs(pace * double(m.at - a.at) - double(tickDiff(m.clock, a.clock)));
        const double after = std::abs(pace * double(b.at - m.at) - double(tickDiff(b.clock, m.clock)));
        before >= after ? hunt(a, m) : hunt(m, b);
    };
    std::vector<std::pair<double, size_t>> suspects;
    for (size_t k = 1; k < samples.size(); ++k)
        if (tickDiff(samples[k].clock, samples[k - 1].clock) >= -kTsBack)
            if (const double u = unlike(samples[k - 1], samples[k]); u > 0) suspects.emplace_back(u, k);
    // The most unlike first, and only a few: a file whose rate swings is not read whole.
    std::sort(suspects.rbegin(), suspects.rend());
    if (suspects.size() > size_t(kTsSuspects)) suspects.resize(size_t(kTsSuspects));
    for (const auto& [u, k] : suspects) hunt(samples[k - 1], samples[k]);
    return mergeWindows(windows);
}

// Overlapping stretches are read once.
std::vector<std::pair<int64_t, int64_t>> mergeWindows(std::vector<std::pair<int64_t, int64_t>> windows) {
    std::sort(windows.begin(), windows.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& w : windows) {
        if (!merged.empty() && w.first <= merged.back().second) merged.back().second = std::max(merged.back().second, w.second);
        else merged.push_back(w);
    }
    return merged;
}

// How far a drop moves the new part: its picture stream (or, without one, its sound, or the
// first stream both parts have) goes on where it ended, the other streams keep their place
// beside it.
int64_t shiftOf(const Drop& d) {
    int ref = -1;
    for (const auto& [id, end] : d.endOf)
        if (d.startOf.count(id) && (ref < 0 || d.kinds.at(id) < d.kinds.at(ref))) ref = id;
    if (ref >= 0) return tickDiff(d.endOf.at(ref), d.startOf.at(ref));
    int64_t end = -1, start = -1;
    for (const auto& [id, e] : d.endOf) end = end < 0 || tickDiff(e, end) > 0 ? e : end;
    for (const auto& [id, b] : d.startOf) start = start < 0 || tickDiff(b, start) < 0 ? b : start;
    return end >= 0 && start >= 0 ? tickDiff(end, start) : 0;
}

}  // namespace

std::shared_ptr<const TsClock> tsClockOf(Stream* s) {
    if (!s || s->writable || (s->kind != Stream::File && s->kind != Stream::Memory)) return nullptr;
    std::lock_guard<std::mutex> lock(s->tsClockMutex);
    if (s->tsClockKnown) return s->tsClock;
    s->tsClockKnown = true;
    uint8_t head[204 * 6];
    const int64_t size = s->size();
    const int64_t got = size > 0 ? s->readAt(0, head, sizeof head) : 0;
    int stride = 0;
    int64_t first = 0;
    if (got < int64_t(sizeof head) || !layoutOf(head, got, &stride, &first)) return nullptr;
    std::vector<Drop> drops;
    DropFinder finder(s, stride);
    if (size <= gTsWholeScanBytes) finder.scan(first, size, drops);
    else
        for (const auto& [from, to] : dropWindows(s, stride, first, size)) finder.scan(from, to, drops);
    if (drops.empty()) return nullptr;
    auto clock = std::make_shared<TsClock>();
    clock->stride = stride;
    clock->first = first;
    int64_t shift = 0;
    for (const Drop& d : drops) {
        shift += shiftOf(d);
        clock->parts.push_back({d.pos, shift});
    }
    s->tsClock = clock;
    logNote("the clock of %s goes back or jumps %zu %s, where parts begin: they are read one after another",
             s->path.empty() ? "a transport stream" : s->path.c_str(), drops.size(), drops.size() == 1 ? "time" : "times");
    return clock;
}

int64_t TsClock::shiftAt(int64_t pos) const {
    int64_t shift = 0;
    for (const Part& p : parts) {
        if (p.pos > pos) break;
        shift = p.shift;
    }
    return shift;
}

void TsClock::apply(int64_t at, uint8_t* d, int64_t n) const {
    const int64_t phase = ((first - at) % stride + stride) % stride;
    forEachPacket(d, n, phase, stride, [&](int64_t i) {
        const int64_t shift = shiftAt(at + i);
        if (shift == 0) return;
        uint8_t* p = d + i;
        const PacketTimes t = timesOf(p);
        if (t.pcrAt >= 0) writePcr(p + t.pcrAt, readPcr(p + t.pcrAt) + shift);
        if (t.ptsAt >= 0) writeTime(p + t.ptsAt, readTime(p + t.ptsAt) + shift);
        if (t.dtsAt >= 0) writeTime(p + t.dtsAt, readTime(p + t.dtsAt) + shift);
    });
}

int64_t readContinued(Stream* s, const TsClock& c, uint64_t at, uint8_t* buf, uint64_t n) {
    // Whole packets around the bytes asked for, so that a field cut by the read's edge
    // is moved on too.
    const uint64_t from = at > uint64_t(c.stride) ? at - uint64_t(c.stride) : 0;
    std::vector<uint8_t> all(size_t(n + (at - from) + uint64_t(c.stride)));
    const int64_t got = s->readAt(from, all.data(), all.size());
    if (got < 0) return got;
    c.apply(int64_t(from), all.data(), got);
    const int64_t skip = int64_t(at - from);
    if (got <= skip) return 0;
    const int64_t out = std::min<int64_t>(int64_t(n), got - skip);
    std::memcpy(buf, all.data() + skip, size_t(out));
    return out;
}

}  // namespace kx

namespace kxcodec_testing {

void setWholeTsScanBytes(int64_t bytes) { kx::gTsWholeScanBytes = bytes > 0 ? bytes : int64_t(32) << 20; }

}  // namespace kxcodec_testing
