// The exported C functions: each forwards through the active dispatch table and
// turns any C++ exception into the call's failure value.
#include "kx_internal.h"
#include "kxcodec_dispatch.h"
#include "kxcodec_testing.h"
#include "KXLogFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <time.h>

namespace {

// Routes each exported call through one atomically swappable table, which starts as the real
// engine's and can be replaced by the testing functions at the end. The same file holds what the
// engine's objects share: live counts per family, log output, the per-thread failure reason and
// the clock. Log lines marked as failures also reach the Reason that a ReasonScope has set on the
// calling thread. The table's entries are positional, so its struct must keep the order of the
// .def list.
const KXCodecDispatch kRealTable = {
#define KX_FN(family, ret, name, params, args, kind, meaning) &kxreal::name,
#include "kxcodec_api.def"
#undef KX_FN
};

std::atomic<const KXCodecDispatch*> gActive{&kRealTable};
std::atomic<int> gLive[kx::FamCount];

int familyIndex(uint32_t tag) {
    switch (tag) {
    case kx::FamPlayer: return 1;
    case kx::FamInfo: return 2;
    case kx::FamConfig: return 3;
    case kx::FamRecorder: return 4;
    case kx::FamConverter: return 5;
    case kx::FamMerger: return 6;
    case kx::FamRecognizer: return 7;
    case kx::FamStream: return 8;
    case kx::FamTrack: return 9;
    case kx::FamFrame: return 10;
    case kx::FamPacket: return 11;
    case kx::FamPicture: return 12;
    case kx::FamCropCalc: return 13;
    case kx::FamDeviceList: return 14;
    // Unlisted tags share slot 0, which liveObjects does not add up.
    default: return 0;
    }
}

std::mutex gClockMutex;
std::function<int64_t()> gClock;
// Lets nowUs skip the mutex while no clock is set.
std::atomic<bool> gClockSet{false};
std::atomic<bool> gNoSound{false};

}  // namespace

extern "C" {
#define KX_FN(family, ret, name, params, args, kind, meaning) \
    ret KXCodec_##name params {                \
        try {                                  \
            return gActive.load()->name args;  \
        } catch (...) {                        \
            return kx::failValue<ret>(#name);  \
        }                                      \
    }
#include "kxcodec_api.def"
#undef KX_FN
}

namespace kx {

Object::Object(Family f) : tag(f) { gLive[familyIndex(f)]++; }
Object::~Object() {
    // Counted down before the tag is cleared, since the tag picks the slot.
    gLive[familyIndex(tag)]--;
    tag = FamNone;
}

int liveCount(Family f) { return gLive[familyIndex(f)].load(); }

int logLevel() {
    const char* v = std::getenv("KXCODEC_LOG");
    if (!v || !*v) return 0;
    // Any non-empty value turns logging on: "0" or "abc" gives 1, "2" and above give 2.
    return std::atoi(v) >= 2 ? 2 : 1;
}

namespace {

thread_local Reason* tReason = nullptr;

void writeLine(const char* fmt, va_list ap, bool failure) {
    // Longer messages are cut to 1023 characters, in the kept reason too.
    char line[1024];
    std::vsnprintf(line, sizeof line, fmt, ap);
    // The program's log takes every line; it writes nothing unless the program keeps one.
    KXLog("[KXCodec] %s", line);
    if (logLevel()) std::fprintf(stderr, "kxcodec: %s\n", line);
    if (failure && tReason) tReason->keep(line);
}

}  // namespace

void logError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    writeLine(fmt, ap, true);
    va_end(ap);
}

void logNote(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    writeLine(fmt, ap, false);
    va_end(ap);
}

void Reason::clear() {
    std::lock_guard<std::mutex> lock(m_);
    text_.clear();
}

void Reason::keep(const char* line) {
    static const char kPrefix[] = "Error: ";
    if (std::strncmp(line, kPrefix, sizeof kPrefix - 1) == 0) line += sizeof kPrefix - 1;
    std::lock_guard<std::mutex> lock(m_);
    // The first failure wins until clear(); later ones are often just its consequences.
    if (text_.empty()) text_ = line;
}

std::string Reason::text() const {
    std::lock_guard<std::mutex> lock(m_);
    return text_;
}

const char* Reason::forCaller() const {
    // One copy per thread, shared by all Reason objects: the pointer holds until this thread's
    // next forCaller().
    thread_local std::string copy;
    copy = text();
    return copy.c_str();
}

// Saving the previous target lets scopes nest; they must end in reverse order on the thread that
// opened them.
ReasonScope::ReasonScope(Reason* r) : prev_(tReason) { tReason = r; }
ReasonScope::~ReasonScope() { tReason = prev_; }

int64_t nowUs() {
    if (gClockSet.load()) {
        std::lock_guard<std::mutex> lock(gClockMutex);
        // Checked again under the lock, as the clock may have been cleared since the flag was
        // read. It runs with the mutex held, so it must not call nowUs or setClock itself.
        if (gClock) return gClock();
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5,000,000 ns give 2,005,000 µs.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool soundOutputDisabled() { return gNoSound.load(); }

}  // namespace kx

namespace kxcodec_testing {

const KXCodecDispatch* realDispatch() { return &kRealTable; }
const KXCodecDispatch* activeDispatch() { return gActive.load(); }
void installDispatch(const KXCodecDispatch* table) { gActive.store(table ? table : &kRealTable); }
void restoreRealEngine() { gActive.store(&kRealTable); }

void setClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    gClock = std::move(clock);
    gClockSet.store(bool(gClock));
}
void clearClock() { setClock(nullptr); }
void setNoSoundOutput(bool on) { gNoSound.store(on); }

int liveObjects(const char* family) {
    static const struct { const char* name; kx::Family f; } names[] = {
        {"Player", kx::FamPlayer}, {"Info", kx::FamInfo}, {"Config", kx::FamConfig},
        {"Recorder", kx::FamRecorder}, {"Converter", kx::FamConverter}, {"Merger", kx::FamMerger},
        {"Recognizer", kx::FamRecognizer}, {"Stream", kx::FamStream}, {"Track", kx::FamTrack},
        {"Frame", kx::FamFrame}, {"Packet", kx::FamPacket}, {"Picture", kx::FamPicture},
        {"CropCalc", kx::FamCropCalc}, {"DeviceList", kx::FamDeviceList}};
    int total = 0;
    for (auto& n : names) {
        // A null family adds up all the listed ones; an unknown name gives 0.
        if (!family || std::strcmp(family, n.name) == 0) total += kx::liveCount(n.f);
    }
    return total;
}

}  // namespace kxcodec_testing
