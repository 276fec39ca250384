// Engine-internal declarations shared by the family sources.
#pragma once

#include "kxcodec.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace kxreal {
#define KX_FN(family, ret, name, params, args, kind, meaning) ret name params;
#include "kxcodec_api.def"
#undef KX_FN
}

namespace kx {

// Every engine object starts with one of these; the tag is cleared on free.
enum Family : uint32_t {
    FamNone = 0,
    FamPlayer = 0x4B585031,
    FamInfo = 0x4B584931,
    FamConfig = 0x4B584331,
    FamRecorder = 0x4B585231,
    FamConverter = 0x4B58563F,
    FamMerger = 0x4B584D31,
    FamRecognizer = 0x4B584731,
    FamStream = 0x4B585331,
    FamTrack = 0x4B585431,
    FamFrame = 0x4B584631,
    FamPacket = 0x4B584B31,
    FamPicture = 0x4B585031 ^ 0x00FF0000,
    FamCropCalc = 0x4B584331 ^ 0x00FF0000,
    FamDeviceList = 0x4B584431,
    FamCount = 16
};

struct Object {
    uint32_t tag;
    explicit Object(Family f);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

// Live object count per family (tests check for leaks).
int liveCount(Family f);

template <class T>
T* as(void* h, Family f) {
    if (!h) return nullptr;
    auto* o = static_cast<Object*>(h);
    // Probing the tag of a pointer the engine did not make is the caller's fault;
    // the tag catches wrong families and double frees in practice.
    if (o->tag != static_cast<uint32_t>(f)) return nullptr;
    return static_cast<T*>(o);
}

// Failure value of a call whose result type is T.
template <class T>
T failValue(const char* name) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_pointer_v<T>) {
        return nullptr;
    } else if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) {
        static const char* const minusOne[] = {"StreamRead", "StreamWrite", "StreamGetSize", "FrameGetVideoFormat"};
        for (const char* n : minusOne)
            if (std::strcmp(n, name) == 0) return T(-1);
        return T(0);
    } else {
        return T{};
    }
}

// Why a call or job of an engine object failed, in the engine's words: the first failure
// line logged for it since it was cleared (a leading "Error: " left off). Threads working
// for the object keep lines into it through a ReasonScope; any thread may read it.
class Reason {
public:
    void clear();
    void keep(const char* line);  // only while it holds none
    std::string text() const;
    // A copy for a caller of the C interface, valid until the calling thread asks again.
    const char* forCaller() const;

private:
    mutable std::mutex m_;
    std::string text_;
};

// While one lives, the failure lines its thread logs are kept by `r` too (null: by none).
class ReasonScope {
public:
    explicit ReasonScope(Reason* r);
    ~ReasonScope();
    ReasonScope(const ReasonScope&) = delete;
    ReasonScope& operator=(const ReasonScope&) = delete;

private:
    Reason* prev_;
};

// A line that tells why something failed: it goes to the program's log (when the program
// keeps one), to stderr when KXCODEC_LOG is set, and to the reason of the thread's scope.
void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line about what a job changes, leaves out or warns of: logged the same way, never a reason.
void logNote(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int logLevel();

// Monotonic clock in microseconds; tests may inject their own.
int64_t nowUs();
bool soundOutputDisabled();

// The filter library is opened on first use (kx_filter_loader.cpp), which loads some
// forty libraries. A thread that must not wait for that (the sound thread) asks
// filtersOpen(); openFiltersAside() opens the library on a thread of its own, and the
// player holds its sound until it is in.
bool filtersOpen();
void openFiltersAside();

}  // namespace kx
