#include "KXCodecFake.h"

#include "kx_objects.h"
#include "kxcodec_dispatch.h"
#include "kxcodec_testing.h"

#include <cinttypes>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace kxfake {
namespace {

struct FakeObj {
    uint32_t tag = 0x454B4146;  // not an engine family
};

struct Entry {
    std::string label;
    int refs = 0;
};

struct State {
    mutable std::recursive_mutex m;
    std::vector<std::string> log;
    std::map<const void*, Entry> handles;
    std::vector<std::unique_ptr<FakeObj>> owned;
    std::map<std::string, int> counters;
    std::map<std::string, std::deque<int64_t>> ints;
    std::map<std::string, std::deque<double>> doubles;
    std::map<std::string, std::deque<std::string>> texts;
    std::deque<std::string> textStore;  // keeps returned strings alive
    struct Cb {
        void* fn = nullptr;
        void* user = nullptr;
    };
    std::map<std::pair<const void*, std::string>, Cb> callbacks;
};

State* gState = nullptr;

const char* labelFor(const std::string& call) {
    static const std::pair<const char*, const char*> prefixes[] = {
        {"DeviceList", "devices"}, {"CropCalc", "crop"},     {"Recognizer", "recog"}, {"Recorder", "rec"},
        {"Converter", "conv"},     {"Merger", "merger"},     {"Player", "player"},    {"Config", "cfg"},
        {"Info", "info"},          {"Stream", "stream"},     {"Track", "track"},      {"Frame", "frame"},
        {"Packet", "packet"},      {"Picture", "picture"}};
    for (const auto& p : prefixes)
        if (call.rfind(p.first, 0) == 0) return p.second;
    return "object";
}

std::string registerHandle(const void* h, const std::string& call) {
    std::string base = labelFor(call);
    // Engine-made frames of a player still print as frames.
    if (call.find("Frame") != std::string::npos && base == "player") base = "frame";
    if (call == "InfoReadPacket") base = "packet";
    const int n = ++gState->counters[base];
    std::string label = base + "#" + std::to_string(n);
    gState->handles[h] = {label, 1};
    return label;
}

// ---- argument printing ----
void put(std::string& s, const char* v) {
    if (!v) {
        s += "null";
        return;
    }
    s += '"';
    s += v;
    s += '"';
}
void put(std::string& s, const void* v) {
    if (!v) {
        s += "null";
        return;
    }
    auto it = gState->handles.find(v);
    s += it != gState->handles.end() ? it->second.label : std::string("ptr");
}
void put(std::string& s, void* v) { put(s, static_cast<const void*>(v)); }
void put(std::string& s, unsigned char* v) { put(s, static_cast<const void*>(v)); }
void put(std::string& s, const unsigned char* v) { put(s, static_cast<const void*>(v)); }
void put(std::string& s, double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    s += b;
}
void put(std::string& s, double* v) { s += v ? "ptr" : "null"; }
void put(std::string& s, const double* v) { s += v ? "ptr" : "null"; }
void put(std::string& s, const int32_t* v) { s += v ? "ptr" : "null"; }
void put(std::string& s, const uint32_t* v) { s += v ? "ptr" : "null"; }
template <class R, class... A>
void put(std::string& s, R (*fn)(A...)) {
    s += fn ? "fn" : "null";
}
template <class T>
std::enable_if_t<std::is_integral_v<T>> put(std::string& s, T v) {
    if constexpr (std::is_signed_v<T>) s += std::to_string(int64_t(v));
    else s += std::to_string(uint64_t(v));
}

template <class T>
void putArray(std::string& s, const T* a, int64_t n) {
    if (!a) {
        s += "null";
        return;
    }
    s += '[';
    for (int64_t i = 0; i < n && i < 4096; ++i) {
        if (i) s += ", ";
        if constexpr (std::is_floating_point_v<T>) put(s, double(a[i]));
        else put(s, a[i]);
    }
    s += ']';
}

template <class... A>
std::string formatArgs(A... a) {
    std::string s;
    bool first = true;
    ((s += first ? "" : ", ", first = false, put(s, a)), ...);
    return s;
}
// Arrays whose length is the last argument print their contents.
template <class H, class N>
std::string formatArgs(H h, const double* a, const double* b, N n) {
    std::string s;
    put(s, h);
    s += ", ";
    putArray(s, a, int64_t(n));
    s += ", ";
    putArray(s, b, int64_t(n));
    s += ", ";
    put(s, n);
    return s;
}
inline std::string formatArgs(const int32_t* p, int n) {
    std::string s;
    putArray(s, p, n);
    s += ", ";
    put(s, n);
    return s;
}

bool isQuery(const std::string& name) {
    static const char* const words[] = {"Get", "Is", "Has", "Read", "Count", "Can", "Resume", "Capture"};
    for (const char* w : words)
        if (name.find(w) != std::string::npos) return true;
    return false;
}

bool forwarded(const char* family) {
    static const char* const families[] = {"Frame", "Packet", "Picture", "Image", "WaveData", "Yuv", "CropCalc"};
    for (const char* f : families)
        if (std::strcmp(f, family) == 0) return true;
    return std::strcmp(family, "Util") == 0;
}

bool popInt(const std::string& name, int64_t* out) {
    auto it = gState->ints.find(name);
    if (it == gState->ints.end() || it->second.empty()) return false;
    *out = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return true;
}

unsigned char* fakeImage(int64_t n) {
    n = std::clamp<int64_t>(n, 1, 4096);
    std::vector<uint8_t> px(size_t(n * n * 4), 0x80);
    return kx::makeBmp(px.data(), int(n * 4), int(n), int(n));
}

unsigned char* fakeLevels(int64_t n) {
    n = std::clamp<int64_t>(n, 1, 1 << 20);
    AVFrame* a = av_frame_alloc();
    a->format = AV_SAMPLE_FMT_FLT;
    a->nb_samples = int(n);
    a->sample_rate = 44100;
    av_channel_layout_default(&a->ch_layout, 2);
    av_frame_get_buffer(a, 0);
    std::memset(a->data[0], 0, size_t(n) * 8);
    unsigned char* block = kx::buildLevelBlock(a, 1, 0, 2);
    av_frame_free(&a);
    return block;
}

template <class Ret, class Fn>
struct Call {
    const char* name;
    const char* family;
    Fn real;

    template <class... A>
    Ret operator()(A... a) {
        std::lock_guard<std::recursive_mutex> lock(gState->m);
        const std::string n(name);
        gState->log.push_back(n + "(" + formatArgs(a...) + ")");
        return answerFor(n, a...);
    }

    template <class... A>
    Ret answerFor(const std::string& n, A... a) {
        const bool isRelease = n.find("Release") != std::string::npos && n != "PlayerReleaseSettings";
        const bool isRef = n.find("AddRef") != std::string::npos || n == "PlayerReference";
        if constexpr (sizeof...(A) > 0) {
            const void* first = firstPtr(a...);
            if (isRelease && first) {
                auto it = gState->handles.find(first);
                if (it != gState->handles.end()) --it->second.refs;
            }
            if constexpr (std::is_pointer_v<Ret>) {
                if (isRef && first) {
                    auto it = gState->handles.find(first);
                    if (it != gState->handles.end()) ++it->second.refs;
                    return static_cast<Ret>(const_cast<void*>(first));
                }
            }
            recordCallback(n, a...);
            // Buffers the fake handed out are real malloc blocks: free them.
            if (!forwarded(family) && n.find("Free") != std::string::npos) freeLast(a...);
        }
        if (forwarded(family)) {
            if constexpr (std::is_void_v<Ret>) {
                real(a...);
                return;
            } else {
                Ret r = real(a...);
                if constexpr (std::is_pointer_v<Ret>) {
                    if (r && (n.find("Create") != std::string::npos || n == "FrameReference")) registerHandle(r, n);
                }
                return r;
            }
        }
        if constexpr (std::is_void_v<Ret>) {
            return;
        } else if constexpr (std::is_same_v<Ret, const char*>) {
            auto it = gState->texts.find(n);
            if (it != gState->texts.end() && !it->second.empty()) {
                gState->textStore.push_back(it->second.front());
                if (it->second.size() > 1) it->second.pop_front();
                return gState->textStore.back().c_str();
            }
            return n.find("MetaData") != std::string::npos || n.find("Title") != std::string::npos ? nullptr : "";
        } else if constexpr (std::is_pointer_v<Ret>) {
            const bool creates = n.find("Create") != std::string::npos || n == "StreamOpenFile";
            int64_t v = 0;
            const bool scripted = popInt(n, &v);
            if (creates && (!scripted || v != 0)) {
                gState->owned.push_back(std::make_unique<FakeObj>());
                void* h = gState->owned.back().get();
                registerHandle(h, n);
                return static_cast<Ret>(h);
            }
            if (!scripted || v <= 0) return nullptr;
            if (n.find("Image") != std::string::npos) return reinterpret_cast<Ret>(fakeImage(v));
            if (n.find("WaveData") != std::string::npos) return reinterpret_cast<Ret>(fakeLevels(v));
            if (n.find("Frame") != std::string::npos) {
                void* f = kxcodec_testing::realDispatch()->FrameCreate();
                registerHandle(f, n);
                return static_cast<Ret>(f);
            }
            if (n == "InfoReadPacket") {
                void* p = kxcodec_testing::realDispatch()->PacketCreate();
                registerHandle(p, n);
                return static_cast<Ret>(p);
            }
            return nullptr;
        } else if constexpr (std::is_floating_point_v<Ret>) {
            auto it = gState->doubles.find(n);
            if (it != gState->doubles.end() && !it->second.empty()) {
                Ret v = Ret(it->second.front());
                if (it->second.size() > 1) it->second.pop_front();
                return v;
            }
            return Ret(0);
        } else {
            int64_t v = 0;
            if (popInt(n, &v)) return Ret(v);
            return Ret(isQuery(n) ? 0 : 1);
        }
    }

    template <class... A>
    static void freeLast(A... a) {
        auto t = std::make_tuple(a...);
        using Last = std::tuple_element_t<sizeof...(A) - 1, decltype(t)>;
        if constexpr (sizeof...(A) >= 2 && std::is_pointer_v<Last>) std::free(const_cast<void*>(static_cast<const void*>(std::get<sizeof...(A) - 1>(t))));
    }

    template <class F, class... R>
    static const void* firstPtr(F f, R...) {
        if constexpr (std::is_pointer_v<F>) return reinterpret_cast<const void*>(f);
        else return nullptr;
    }

    template <class... A>
    static void recordCallback(const std::string& n, A... a) {
        if constexpr (sizeof...(A) == 3) {
            auto t = std::make_tuple(a...);
            using Cb = std::tuple_element_t<1, decltype(t)>;
            if constexpr (std::is_pointer_v<Cb> && std::is_function_v<std::remove_pointer_t<Cb>>) {
                gState->callbacks[{reinterpret_cast<const void*>(std::get<0>(t)), n}] = {
                    reinterpret_cast<void*>(std::get<1>(t)), reinterpret_cast<void*>(std::get<2>(t))};
            }
        }
    }
};

const KXCodecDispatch kFakeTable = {
#define KX_FN(family, ret, name, params, args, kind, meaning) \
    [] params -> ret { return Call<ret, ret(*) params>{#name, #family, kxcodec_testing::realDispatch()->name} args; },
#include "kxcodec_api.def"
#undef KX_FN
};

}  // namespace

FakeEngine::FakeEngine() {
    gState = new State;
    kxcodec_testing::installDispatch(&kFakeTable);
}

FakeEngine::~FakeEngine() {
    kxcodec_testing::restoreRealEngine();
    delete gState;
    gState = nullptr;
}

std::vector<std::string> FakeEngine::log() const {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    return gState->log;
}

std::vector<std::string> FakeEngine::calls(const std::vector<std::string>& prefixes) const {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    std::vector<std::string> out;
    for (const auto& line : gState->log)
        for (const auto& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                out.push_back(line);
                break;
            }
    return out;
}

void FakeEngine::clearLog() {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    gState->log.clear();
}

void FakeEngine::answer(const std::string& name, std::vector<int64_t> values) {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    gState->ints[name] = std::deque<int64_t>(values.begin(), values.end());
}
void FakeEngine::answerDouble(const std::string& name, std::vector<double> values) {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    gState->doubles[name] = std::deque<double>(values.begin(), values.end());
}
void FakeEngine::answerText(const std::string& name, std::vector<std::string> values) {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    gState->texts[name] = std::deque<std::string>(values.begin(), values.end());
}

std::vector<std::string> FakeEngine::unreleased() const {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    std::vector<std::string> out;
    for (const auto& [h, e] : gState->handles)
        if (e.refs > 0) out.push_back(e.label + " refs=" + std::to_string(e.refs));
    return out;
}

void* FakeEngine::handle(const std::string& label) const {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    for (const auto& [h, e] : gState->handles)
        if (e.label == label) return const_cast<void*>(h);
    return nullptr;
}

std::string FakeEngine::label(const void* h) const {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    auto it = gState->handles.find(h);
    return it == gState->handles.end() ? std::string() : it->second.label;
}

namespace {
State::Cb findCb(const void* h, const char* name) {
    std::lock_guard<std::recursive_mutex> lock(gState->m);
    auto it = gState->callbacks.find({h, name});
    return it == gState->callbacks.end() ? State::Cb{} : it->second;
}
}  // namespace

bool FakeEngine::fireFrame(void* player, void* frame, bool original) {
    State::Cb cb = findCb(player, original ? "PlayerSetOriginalVideoFrameHandle" : "PlayerSetVideoFrameHandle");
    if (!cb.fn) return false;
    reinterpret_cast<KXCodecFrameCallback>(cb.fn)(cb.user, frame);
    return true;
}

bool FakeEngine::fireRecorderEvent(void* recorder, unsigned event, void* frame) {
    State::Cb cb = findCb(recorder, "RecorderSetCallback");
    if (!cb.fn) return false;
    reinterpret_cast<KXCodecRecorderCallback>(cb.fn)(cb.user, recorder, event, frame);
    return true;
}

bool FakeEngine::fireTrackSeek(void* track, uint64_t timeUs) {
    State::Cb cb = findCb(track, "TrackSetSeekCallback");
    if (!cb.fn) return false;
    reinterpret_cast<KXCodecTrackSeekCallback>(cb.fn)(cb.user, timeUs);
    return true;
}

}  // namespace kxfake
