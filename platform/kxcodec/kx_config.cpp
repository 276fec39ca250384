// Encoding/editing configurations: every setter is stored in the edit model.
#include "kx_model.h"

#include <algorithm>
#include <sstream>

namespace kx {

namespace {

// Setters whose second argument is a handle the slot keeps alive.
bool isHandleFamily(uint32_t tag) {
    // Pictures are missing here because HeldRef tests for them first and holds a record of its own
    // instead of a reference.
    return tag == FamStream || tag == FamTrack || tag == FamPlayer;
}

std::string format(const Value& v) {
    std::ostringstream o;
    if (auto* i = std::get_if<int64_t>(&v)) o << *i;
    else if (auto* u = std::get_if<uint64_t>(&v)) o << *u;
    else if (auto* d = std::get_if<double>(&v)) o << *d;
    else if (auto* s = std::get_if<std::string>(&v)) o << '"' << *s << '"';
    else if (auto* h = std::get_if<HeldRef>(&v)) o << (h->handle ? "<object>" : "null");
    else if (auto* a = std::get_if<std::vector<double>>(&v)) {
        o << '[';
        for (size_t i = 0; i < a->size(); ++i) o << (i ? ", " : "") << (*a)[i];
        o << ']';
    }
    return o.str();
}

void dumpMap(std::ostringstream& o, const std::map<std::string, Args>& m, const char* indent) {
    for (const auto& [k, args] : m) {
        o << indent << k << '(';
        for (size_t i = 0; i < args.size(); ++i) o << (i ? ", " : "") << format(args[i]);
        o << ")\n";
    }
}

}  // namespace

// Takes a share in the object behind a raw handle: a picture gets a new record, while a stream,
// track or player gets one more reference. Null or an object of another family leaves the HeldRef
// empty. What is taken here must match what reset() gives back for that family.
HeldRef::HeldRef(void* h) {
    if (!h) return;
    if (asPicture(h)) {
        auto* p = asPicture(h);
        handle = newPicture(p->data, p->size);
        family = FamPicture;
        return;
    }
    const uint32_t tag = static_cast<Object*>(h)->tag;
    if (!isHandleFamily(tag)) return;
    handle = h;
    family = tag;
    if (tag == FamStream) streamRef(static_cast<Stream*>(h));
    else if (tag == FamTrack) trackRef(static_cast<Track*>(h));
    else if (tag == FamPlayer) kxreal::PlayerReference(h);
}

// Starts empty because the assignment first calls reset(), which must not see an uninitialised
// handle.
HeldRef::HeldRef(const HeldRef& o) : HeldRef() { *this = o; }

HeldRef& HeldRef::operator=(const HeldRef& o) {
    if (this == &o) return *this;
    reset();
    if (o.handle) {
        // The constructor takes the new reference or makes the new picture record; clearing
        // copy.handle afterwards passes it on, as the destructor of `copy` would otherwise release
        // it. Resetting first does no harm when both sides hold the same object, since `o` has its
        // own reference.
        HeldRef copy(o.handle);
        handle = copy.handle;
        family = copy.family;
        copy.handle = nullptr;
    }
    return *this;
}

HeldRef::~HeldRef() { reset(); }

// Clearing the handle makes a second call do nothing, so the destructor can follow an explicit
// reset.
void HeldRef::reset() {
    if (!handle) return;
    if (family == FamPicture) freePicture(static_cast<PictureRec*>(handle));
    else if (family == FamStream) streamUnref(static_cast<Stream*>(handle));
    else if (family == FamTrack) trackUnref(static_cast<Track*>(handle));
    else if (family == FamPlayer) kxreal::PlayerRelease(handle);
    handle = nullptr;
    family = 0;
}

// Gives the name under which a setter's arguments are stored. The table is built from the API
// list: Config and Player entries add a string, the other families expand to nothing. Both
// prefixes are six characters long, so ConfigSetWatermarkText becomes "SetWatermarkText", the same
// form modelStore() makes.
const std::string& keyName(Key k) {
    static const std::string names[] = {
#define KX_FN(family, ret, name, params, args, kind, meaning) KX_NAME_##family(name)
#define KX_NAME_NONE(name)
#define KX_NAME_Util KX_NAME_NONE
#define KX_NAME_Yuv KX_NAME_NONE
#define KX_NAME_DeviceList KX_NAME_NONE
#define KX_NAME_Stream KX_NAME_NONE
#define KX_NAME_Picture KX_NAME_NONE
#define KX_NAME_Image KX_NAME_NONE
#define KX_NAME_WaveData KX_NAME_NONE
#define KX_NAME_Frame KX_NAME_NONE
#define KX_NAME_Packet KX_NAME_NONE
#define KX_NAME_Track KX_NAME_NONE
#define KX_NAME_CropCalc KX_NAME_NONE
#define KX_NAME_Info KX_NAME_NONE
#define KX_NAME_Recorder KX_NAME_NONE
#define KX_NAME_Converter KX_NAME_NONE
#define KX_NAME_Merger KX_NAME_NONE
#define KX_NAME_Recognizer KX_NAME_NONE
#define KX_NAME_Config(name) std::string(#name).substr(6),
#define KX_NAME_Player(name) std::string(#name).substr(6),
#include "kxcodec_api.def"
#undef KX_FN
    };
    // Catches a table and an enum of different length only; the lookup by index also needs both in
    // the same order.
    static_assert(sizeof(names) / sizeof(names[0]) == size_t(Key::Count), "one name per key");
    return names[size_t(k)];
}

namespace {

// An entry with no arguments counts as not set, so callers may read the first argument of a result
// without checking.
const Args* findIn(const std::map<std::string, Args>& m, Key k) {
    auto it = m.find(keyName(k));
    return it == m.end() || it->second.empty() ? nullptr : &it->second;
}

// Reads one argument as an integer whatever number type was stored; doubles lose their fraction,
// so 2.9 reads as 2. A missing argument or one that is no number gives the default, and the result
// is clamped to the field's range, so 120 in a range of 0 to 100 reads as 100.
int64_t intOf(const Args* a, const IntField& f) {
    int64_t v = f.def;
    if (a && f.arg < a->size()) {
        const Value& x = (*a)[f.arg];
        if (auto* i = std::get_if<int64_t>(&x)) v = *i;
        else if (auto* u = std::get_if<uint64_t>(&x)) v = int64_t(*u);
        else if (auto* d = std::get_if<double>(&x)) v = int64_t(*d);
    }
    return std::clamp(v, f.lo, f.hi);
}

double numberOf(const Args* a, const NumField& f) {
    double v = f.def;
    if (a && f.arg < a->size()) {
        const Value& x = (*a)[f.arg];
        if (auto* d = std::get_if<double>(&x)) v = *d;
        else if (auto* i = std::get_if<int64_t>(&x)) v = double(*i);
        else if (auto* u = std::get_if<uint64_t>(&x)) v = double(*u);
    }
    return std::clamp(v, f.lo, f.hi);
}

// Text fields have no default: a missing argument and one of another type both read as an empty
// string, which is what callers test for.
std::string textOf(const Args* a, const TextField& f) {
    if (!a || f.arg >= a->size()) return {};
    auto* s = std::get_if<std::string>(&(*a)[f.arg]);
    return s ? *s : std::string();
}

}  // namespace

// A negative slot reads the general settings. A slot past the end of its list gives null, so the
// get() overloads return the default instead of failing.
const Args* EditModel::find(Key k, int slot, bool background) const {
    if (slot < 0) return findIn(values, k);
    const auto& slots = background ? backgrounds : watermarks;
    return size_t(slot) < slots.size() ? slots[size_t(slot)].find(k) : nullptr;
}

int64_t EditModel::get(const IntField& f, int slot, bool background) const { return intOf(find(f.key, slot, background), f); }
double EditModel::get(const NumField& f, int slot, bool background) const { return numberOf(find(f.key, slot, background), f); }
std::string EditModel::get(const TextField& f, int slot, bool background) const {
    return textOf(find(f.key, slot, background), f);
}

const Args* Slot::find(Key k) const { return findIn(values, k); }
int64_t Slot::get(const IntField& f) const { return intOf(find(f.key), f); }
double Slot::get(const NumField& f) const { return numberOf(find(f.key), f); }
std::string Slot::get(const TextField& f) const { return textOf(find(f.key), f); }

// Maps are sorted by key, so equal models give the same text whatever the order of the calls.
// Handles print as a placeholder and the cover as its size, never as addresses or data.
std::string EditModel::dump() const {
    std::ostringstream o;
    o << "settings:\n";
    dumpMap(o, values, "  ");
    for (size_t i = 0; i < watermarks.size(); ++i) {
        o << "watermark " << i << (int(i) == watermarkIndex ? " (selected)" : "") << ":\n";
        dumpMap(o, watermarks[i].values, "  ");
    }
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        o << "background " << i << (int(i) == backgroundIndex ? " (selected)" : "") << ":\n";
        dumpMap(o, backgrounds[i].values, "  ");
    }
    o << "metadata:\n";
    for (const auto& [k, v] : metadata) o << "  " << k << " = \"" << v << "\"\n";
    if (cover.handle) o << "  cover_image = " << static_cast<PictureRec*>(cover.handle)->size << " bytes\n";
    o << "chapters:\n";
    for (const auto& c : chapters) o << "  " << c.start << " +" << c.duration << " \"" << c.title << "\"\n";
    return o.str();
}

// Routes a setter by its name: counts and indexes change the slot lists, names containing
// AudioBackground or Watermark go to the selected slot, and the rest to the general settings.
// Storing replaces the whole argument list of an earlier call with that name. Returns 1 when
// stored, 0 for an index out of range.
int modelStore(EditModel& m, const char* rawName, Args args) {
    std::string name(rawName);
    // The same store serves "ConfigSet…" and "PlayerSet…"; keys drop the family.
    for (const char* prefix : {"Config", "Player"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::strlen(prefix));
    constexpr size_t kMaxSlots = 64;
    // Counts and indexes are matched before the substring tests below, which would otherwise store
    // "SetWatermarkCount" as a plain value of the selected slot.
    if (name == "SetWatermarkCount" || name == "SetAudioBackgroundCount") {
        const int64_t n = args.empty() ? 1 : std::get<int64_t>(args[0]);
        auto& slots = name == "SetWatermarkCount" ? m.watermarks : m.backgrounds;
        // At least one slot remains: 0 gives 1, and 100 gives 64. Shrinking destroys the slots at
        // the end together with the handles they hold.
        slots.resize(size_t(std::clamp<int64_t>(n, 1, int64_t(kMaxSlots))));
        // A selection past the new end moves to the last slot: with slot 5 selected, a count of 3
        // selects slot 2.
        m.watermarkIndex = std::min(m.watermarkIndex, int(m.watermarks.size()) - 1);
        m.backgroundIndex = std::min(m.backgroundIndex, int(m.backgrounds.size()) - 1);
        return 1;
    }
    if (name == "SetWatermarkIndex" || name == "SetAudioBackgroundIndex") {
        const int64_t i = args.empty() ? 0 : std::get<int64_t>(args[0]);
        if (i < 0 || i >= int64_t(kMaxSlots)) return 0;
        auto& slots = name == "SetWatermarkIndex" ? m.watermarks : m.backgrounds;
        // Selecting a slot creates it: index 5 in a list of two makes six slots. Nothing shrinks
        // here, so going back to a lower index keeps the later ones.
        if (size_t(i) >= slots.size()) slots.resize(size_t(i) + 1);
        (name == "SetWatermarkIndex" ? m.watermarkIndex : m.backgroundIndex) = int(i);
        return 1;
    }
    if (name.find("AudioBackground") != std::string::npos) {
        m.backgrounds[size_t(m.backgroundIndex)].values[name] = std::move(args);
        return 1;
    }
    if (name.find("Watermark") != std::string::npos) {
        m.watermarks[size_t(m.watermarkIndex)].values[name] = std::move(args);
        return 1;
    }
    m.values[name] = std::move(args);
    return 1;
}

}  // namespace kx

using namespace kx;

namespace {

// Stores both arrays as copies followed by their length, so the caller's memory is not needed
// after the call. Null arrays are accepted only with a count of zero; a negative count or one
// above 1024 stores nothing and returns 0.
int storeArrays(Config* c, const char* name, const double* a, const double* b, int64_t count) {
    if (count < 0 || count > 1024 || (count && (!a || !b))) return 0;
    Args args;
    args.push_back(count ? std::vector<double>(a, a + count) : std::vector<double>());
    args.push_back(count ? std::vector<double>(b, b + count) : std::vector<double>());
    args.push_back(count);
    return modelStore(c->model, name, std::move(args));
}

// One body for every configuration call; the few with their own shape have overloads.
template <class Ret>
struct ConfigCall {
    // The API function's full name, prefix included; modelStore() strips it.
    const char* name;

    // Chosen by the one call shape without arguments, the one that creates a configuration. The
    // caller owns the result until the void call below deletes it.
    KXCodecConfigHandle operator()() { return new Config; }

    template <class... A>
    Ret operator()(KXCodecConfigHandle h, A... a) {
        auto* c = as<Config>(h, FamConfig);
        if constexpr (std::is_void_v<Ret>) {
            // The void return type alone selects this branch, so a further void function added to
            // the Config family would delete its configuration too.
            delete c;  // ConfigRelease
        } else {
            if (!c) return 0;
            Args args;
            toArgs(args, a...);
            // Chapters are appended, unlike settings, where a repeated call replaces the earlier
            // value. std::get needs exactly these types in the list made by toArgs() and throws on
            // others.
            if (std::strcmp(name, "ConfigAddChapter") == 0) {
                c->model.chapters.push_back({std::get<uint64_t>(args[0]), std::get<uint64_t>(args[1]),
                                             std::get<std::string>(args[2])});
                return 1;
            }
            return Ret(modelStore(c->model, name, std::move(args)));
        }
    }

    // ConfigSetMetaData: text, or a picture for "cover_image".
    Ret operator()(KXCodecConfigHandle h, const char* key, const void* value) {
        // The key decides how the untyped value is read: as a picture handle for "cover_image", as
        // C text for the rest.
        auto* c = as<Config>(h, FamConfig);
        if (!c || !key) return 0;
        if (std::strcmp(key, "cover_image") == 0) {
            // Null makes an empty HeldRef, so passing it removes the cover.
            c->model.cover = HeldRef(const_cast<void*>(value));
            return 1;
        }
        const char* text = static_cast<const char*>(value);
        // Null and empty text both remove the entry, so the metadata map holds no empty values.
        if (!text || !*text) c->model.metadata.erase(key);
        else c->model.metadata[key] = text;
        return 1;
    }

    // Named effect parameter record: name and a copy of the record.
    Ret operator()(KXCodecConfigHandle h, const char* effect, const void* data, uint32_t size) {
        auto* c = as<Config>(h, FamConfig);
        // Records may have up to 64 MiB; a size without data is refused, while size zero stores an
        // empty record.
        if (!c || size > (64u << 20) || (size && !data)) return 0;
        Args args;
        args.push_back(std::string(effect ? effect : ""));
        // Built with an explicit length, so zero bytes inside the record are kept.
        args.push_back(size ? std::string(static_cast<const char*>(data), size) : std::string());
        args.push_back(int64_t(size));
        return Ret(modelStore(c->model, name, std::move(args)));
    }

    // Equaliser-like pairs of arrays whose length is the last argument.
    template <class N>
    Ret operator()(KXCodecConfigHandle h, const double* a, const double* b, N count) {
        // The count is a template parameter, so this overload fits whichever integer type the API
        // list declares; storeArrays() checks its range.
        auto* c = as<Config>(h, FamConfig);
        if (!c) return 0;
        return Ret(storeArrays(c, name, a, b, int64_t(count)));
    }
};

}  // namespace

// Reads the API list a second time, now to define functions. The family name picks the macro:
// Config entries produce a body, the others nothing, so each family in the list needs a line here.
#define KX_FN(family, ret, name, params, args, kind, meaning) KX_FN_##family(ret, name, params, args)
#define KX_IGNORE(ret, name, params, args)
#define KX_FN_Util KX_IGNORE
#define KX_FN_Yuv KX_IGNORE
#define KX_FN_DeviceList KX_IGNORE
#define KX_FN_Stream KX_IGNORE
#define KX_FN_Picture KX_IGNORE
#define KX_FN_Image KX_IGNORE
#define KX_FN_WaveData KX_IGNORE
#define KX_FN_Frame KX_IGNORE
#define KX_FN_Packet KX_IGNORE
#define KX_FN_Track KX_IGNORE
#define KX_FN_CropCalc KX_IGNORE
#define KX_FN_Info KX_IGNORE
#define KX_FN_Recorder KX_IGNORE
#define KX_FN_Player KX_IGNORE
#define KX_FN_Converter KX_IGNORE
#define KX_FN_Merger KX_IGNORE
#define KX_FN_Recognizer KX_IGNORE
// Turns a list entry into an exported function that calls ConfigCall with its own name. `args`
// carries its parentheses, so overload resolution on the argument types picks the body.
#define KX_FN_Config(ret, name, params, args) \
    ret kxreal::name params { return ConfigCall<ret>{#name} args; }
#include "kxcodec_api.def"
