// The edit model: every configuration (and, later, player) setter stores its arguments
// here under the setter's name, per watermark or background slot where it belongs.
// Consumers read typed values back; nothing a setter passes is lost.
#pragma once

#include "kx_keys.h"
#include "kx_objects.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kx {

// A reference the model holds on a stream, track, player or picture copy.
struct HeldRef {
    void* handle = nullptr;
    uint32_t family = 0;
    HeldRef() = default;
    explicit HeldRef(void* h);
    HeldRef(const HeldRef& o);
    HeldRef& operator=(const HeldRef& o);
    ~HeldRef();
    void reset();
};

using Value = std::variant<int64_t, uint64_t, double, std::string, HeldRef, std::vector<double>>;
using Args = std::vector<Value>;

struct Slot {
    std::map<std::string, Args> values;
    uint64_t id = 0;  // identity handed out as a slot object

    // A setter's arguments, or null when it was not called (or took none).
    const Args* find(Key k) const;
    int64_t get(const IntField& f) const;
    double get(const NumField& f) const;
    std::string get(const TextField& f) const;
    void erase(Key k) { values.erase(keyName(k)); }
};

struct EditModel {
    std::map<std::string, Args> values;       // global setters
    std::vector<Slot> watermarks{1};
    std::vector<Slot> backgrounds{1};
    int watermarkIndex = 0, backgroundIndex = 0;
    std::map<std::string, std::string> metadata;
    HeldRef cover;                            // a picture copy
    struct Chapter { uint64_t start, duration; std::string title; };
    std::vector<Chapter> chapters;

    // Last arguments of a setter (slot -1 = global), or null.
    const Args* find(Key k, int slot = -1, bool background = false) const;
    bool has(Key k) const { return find(k) != nullptr; }
    // A field of the global settings (or of a slot): its default when not set, clamped to its range.
    int64_t get(const IntField& f, int slot = -1, bool background = false) const;
    double get(const NumField& f, int slot = -1, bool background = false) const;
    std::string get(const TextField& f, int slot = -1, bool background = false) const;
    // Sets a global setting directly (the engine's own derived configurations).
    void set(Key k, Args args) { values[keyName(k)] = std::move(args); }
    std::string dump() const;
};

struct Config : Object {
    Config() : Object(FamConfig) {}
    EditModel model;
};

// Shared by the configuration and player setters: stores (name, args) into the model.
int modelStore(EditModel& m, const char* name, Args args);

inline void toArgs(Args&) {}
template <class T, class... R>
void toArgs(Args& out, T v, R... rest);

inline Value toValue(const char* s) { return std::string(s ? s : ""); }
inline Value toValue(void* h) { return HeldRef(h); }
inline Value toValue(double d) { return d; }
inline Value toValue(uint64_t v) { return v; }
template <class T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, uint64_t>, Value> toValue(T v) { return int64_t(v); }

// Other pointers (callbacks, views, buffers) are kept only as set or not set.
template <class T>
std::enable_if_t<std::is_pointer_v<T> && !std::is_same_v<T, const char*> && !std::is_same_v<T, void*>, Value> toValue(T v) {
    return int64_t(v != nullptr);
}

template <class T, class... R>
void toArgs(Args& out, T v, R... rest) {
    out.push_back(toValue(v));
    toArgs(out, rest...);
}

}  // namespace kx
