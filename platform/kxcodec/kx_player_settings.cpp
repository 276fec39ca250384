// The player's settings: the edit model its setters write (collected in batches between
// BeginSettings and EndSettings and swapped in whole), the watermark and background
// slot objects, and the watermark read-backs computed from the model.
#include "kx_player.h"

#include <algorithm>

namespace kx {

// Returns the live model together with the generation it belongs to, both read under one lock, so
// refreshBackgrounds can remember exactly which state it has handled. Writes waiting in an open
// batch are not in the copy. A null generation is allowed.
EditModel settingsCopy(Player* p, uint64_t* generation) {
    auto s = p->settings.lock();
    if (generation) *generation = s->generation;
    return s->model;
}

uint64_t settingsGeneration(Player* p) { return p->settings.lock()->generation; }

int64_t settingInt(Player* p, const IntField& f) { return p->settings.lock()->model.get(f); }

// Moves the generation without touching the model, so code that compares generations looks at the
// settings again.
void touchSettings(Player* p) { ++p->settings.lock()->generation; }

// Returns 0 when the model refuses the call, leaving the generation as it was, and 1 once the
// arguments are stored.
int storeSetting(Player* p, std::string key, Args args) {
    // The "Ex" twins of source setters fill the same setting; their extra values are ignored.
    for (const char* twin : {"PlayerSetWatermarkImageStreamEx", "PlayerSetSubtlFileEx", "PlayerSetSubtlStreamEx",
                             "PlayerSetAudioBackgroundFileEx", "PlayerSetAudioBackgroundStreamEx"})
        if (key == twin) key.resize(key.size() - 2);
    // Decided under the lock but acted on after it is released, so holdForFilters and post run
    // without the settings lock held.
    bool reshow = false;
    {
        auto s = p->settings.lock();
        // Inside a batch the write goes to the pending copy, so readers of the live model see
        // nothing of it until the outermost PlayerEndSettings.
        EditModel& target = s->batch > 0 ? s->pending : s->model;
        if (!modelStore(target, key.c_str(), std::move(args))) return 0;
        if (s->batch == 0) ++s->generation;
        // Read after the store, so a call that switches ShowWhenSetting on already asks for a show
        // itself.
        reshow = s->batch == 0 && s->model.get(field::ShowWhenSetting) != 0;
    }
    holdForFilters(p);
    if (reshow && p->state.load() != Playing) post(p, [](PendingRequest& r) { r.show = true; }, false);
    return 1;
}

namespace {

// Without a player, or when renderedSize finds no size, the result is a default WatermarkReadBack,
// which the getters below pass on.
WatermarkReadBack playerReadBack(void* h) {
    Player* p = player(h);
    if (!p) return {};
    const EditModel m = settingsCopy(p);
    int w = 0, hh = 0;
    // A pipeline player uses its pipeline size once that is above 0; until then, and for other
    // kinds, the opened size counts.
    const int outW = p->kind == KX_PLAYER_PIPELINE && p->pipeW > 0 ? p->pipeW.load() : int(p->openW);
    const int outH = p->kind == KX_PLAYER_PIPELINE && p->pipeH > 0 ? p->pipeH.load() : int(p->openH);
    if (!renderedSize(p->srcW, p->srcH, PictureSettings::from(m), outW, outH, &w, &hh)) return {};
    return readBack(m, w, hh);
}

}  // namespace

int written::PlayerBeginSettings(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    auto s = p->settings.lock();
    // Only the outermost begin copies the live model, so a nested one keeps what the batch has
    // collected. With two begins and two ends the count runs 1, 2, 1, 0 and the swap happens at
    // the last step.
    if (s->batch++ == 0) s->pending = s->model;
    return 1;
}

int written::PlayerEndSettings(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    {
        auto s = p->settings.lock();
        // An end without a begin succeeds and changes nothing; the count never goes below 0.
        if (s->batch == 0) return 1;
        if (--s->batch > 0) return 1;
        s->model = std::move(s->pending);
        s->pending = EditModel();
        // The whole batch counts as one change, however many setters ran in it.
        ++s->generation;
    }
    holdForFilters(p);
    // Unlike storeSetting, this does not depend on ShowWhenSetting, but it needs a running worker
    // to post to.
    if (p->worker.joinable() && p->state.load() != Playing) post(p, [](PendingRequest& r) { r.show = true; }, false);
    return 1;
}

void* written::PlayerGetWatermarkObject(KXCodecPlayerHandle h, int32_t slot) {
    Player* p = player(h);
    if (!p || slot < 0) return nullptr;
    auto s = p->settings.lock();
    if (size_t(slot) >= s->model.watermarks.size()) return nullptr;
    return &s->model.watermarks[size_t(slot)];
}

// The handle is the slot's id cast to a pointer, not an address, and must not be dereferenced.
// Removing an earlier slot shifts the later ones in the list, yet their handles still find them.
void* written::PlayerGetAudioBackgroundObject(KXCodecPlayerHandle h, int32_t slot) {
    Player* p = player(h);
    if (!p || slot < 0) return nullptr;
    auto s = p->settings.lock();
    if (size_t(slot) >= s->model.backgrounds.size()) return nullptr;
    Slot& b = s->model.backgrounds[size_t(slot)];
    // An id of 0 means none was given yet. It is assigned at the first request and kept, so asking
    // again for the same slot returns the same handle.
    if (!b.id) b.id = s->nextSlotId++;
    return reinterpret_cast<void*>(uintptr_t(b.id));
}

int written::PlayerSelectAudioBackgroundObject(KXCodecPlayerHandle h, void* object) {
    Player* p = player(h);
    // Null must be refused here: slots nobody has asked for hold id 0 and would match it.
    if (!p || !object) return 0;
    auto s = p->settings.lock();
    for (size_t i = 0; i < s->model.backgrounds.size(); ++i)
        if (s->model.backgrounds[i].id == uintptr_t(object)) {
            s->model.backgroundIndex = int(i);
            ++s->generation;
            return 1;
        }
    return 0;
}

int written::PlayerRemoveAudioBackgroundObject(KXCodecPlayerHandle h, void* object, int32_t) {
    Player* p = player(h);
    if (!p || !object) return 0;
    auto s = p->settings.lock();
    auto& held = s->model.backgrounds;
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i].id == uintptr_t(object)) {
            held.erase(held.begin() + long(i));
            // The list keeps at least one slot, so removing the last one leaves a fresh slot in
            // its place and the index below cannot become -1.
            if (held.empty()) held.resize(1);
            // Keeps the index inside the shortened list: with three slots and index 2, a removal
            // leaves two slots and the index becomes 1.
            s->model.backgroundIndex = std::min(s->model.backgroundIndex, int(held.size()) - 1);
            ++s->generation;
            return 1;
        }
    return 0;
}

uint32_t written::PlayerSetWatermarkImageNameParam(KXCodecPlayerHandle h, const char* name, const void* data, uint32_t size) {
    Player* p = player(h);
    // Accepts up to 64 MiB inclusive; null data is allowed only with size 0.
    if (!p || size > (64u << 20) || (size && !data)) return 0;
    Args args;
    args.push_back(std::string(name ? name : ""));
    // The bytes are copied with their explicit length, so zero bytes survive and the caller may
    // release its buffer after the call.
    args.push_back(size ? std::string(static_cast<const char*>(data), size) : std::string());
    args.push_back(int64_t(size));
    auto s = p->settings.lock();
    if (s->batch == 0) ++s->generation;
    return uint32_t(modelStore(s->batch > 0 ? s->pending : s->model, "PlayerSetWatermarkImageNameParam", std::move(args)));
}

// ---- watermark read-backs: the selected slot's layout on the processed picture ----
double written::PlayerGetWatermarkImageWidth(KXCodecPlayerHandle h) { return playerReadBack(h).imageW; }
double written::PlayerGetWatermarkImageHeight(KXCodecPlayerHandle h) { return playerReadBack(h).imageH; }
double written::PlayerGetWatermarkImagePosX(KXCodecPlayerHandle h) { return playerReadBack(h).imageX; }
double written::PlayerGetWatermarkImagePosY(KXCodecPlayerHandle h) { return playerReadBack(h).imageY; }
double written::PlayerGetWatermarkTextWidth(KXCodecPlayerHandle h) { return playerReadBack(h).textW; }
double written::PlayerGetWatermarkTextHeight(KXCodecPlayerHandle h) { return playerReadBack(h).textH; }
double written::PlayerGetWatermarkTextPosX(KXCodecPlayerHandle h) { return playerReadBack(h).textX; }
double written::PlayerGetWatermarkTextPosY(KXCodecPlayerHandle h) { return playerReadBack(h).textY; }

// Width and height come from one read-back, whereas two separate getter calls could straddle a
// settings change. Without an image it returns 0 and leaves the outputs untouched; either pointer
// may be null.
int written::PlayerGetWatermarkImageRect(KXCodecPlayerHandle h, uint32_t, uint32_t, double* width, double* height) {
    const WatermarkReadBack r = playerReadBack(h);
    if (!r.hasImage) return 0;
    if (width) *width = r.imageW;
    if (height) *height = r.imageH;
    return 1;
}

// Each array that is given must have room for four values; x and y at the same index form one
// corner.
int written::PlayerGetWatermarkTextRect(KXCodecPlayerHandle h, double* cornersX, double* cornersY) {
    const WatermarkReadBack r = playerReadBack(h);
    if (!r.hasText) return 0;
    for (int i = 0; i < 4; ++i) {
        if (cornersX) cornersX[i] = r.cornersX[i];
        if (cornersY) cornersY[i] = r.cornersY[i];
    }
    return 1;
}

// ---- every other player call: setters store their arguments, queries answer 0 ----
namespace {

template <class Ret>
struct StoredCall {
    // Points at the literal the macro makes from the call's name, so it needs no copy;
    // storeSetting uses it as the key.
    const char* name;

    Ret operator()(int) { return Ret{}; }  // creation is always written out

    template <class... A>
    Ret operator()(KXCodecPlayerHandle h, A... a) {
        Player* p = player(h);
        // A call without a result stores nothing, as there would be no way to report a refusal.
        if constexpr (std::is_void_v<Ret>) {
            return;
        } else {
            if (!p) return Ret(0);
            const std::string n(name);
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. A call with one of these prefixes is never stored and needs a written
            // implementation to answer anything but 0.
            if (n.rfind("PlayerGet", 0) == 0 || n.rfind("PlayerIs", 0) == 0 || n.rfind("PlayerHas", 0) == 0 ||
                n.rfind("PlayerCan", 0) == 0)
                return Ret(0);
            Args args;
            toArgs(args, a...);
            return Ret(storeSetting(p, name, std::move(args)));
        }
    }

    // Arrays whose length is the last argument are copied.
    template <class N>
    Ret operator()(KXCodecPlayerHandle h, const double* x, const double* y, N count) {
        Player* p = player(h);
        // The count is widened before the test so that a negative one is caught, and it is checked
        // before either array is read. Null arrays pass only with count 0.
        if (!p || int64_t(count) < 0 || int64_t(count) > 1024 || (count && (!x || !y))) return Ret(0);
        Args args;
        // Stored as x, y, count; equaliserBands relies on such an order, with vectors of doubles
        // at positions 0 and 1.
        args.push_back(count ? std::vector<double>(x, x + count) : std::vector<double>());
        args.push_back(count ? std::vector<double>(y, y + count) : std::vector<double>());
        args.push_back(int64_t(count));
        return Ret(storeSetting(p, name, std::move(args)));
    }
    Ret operator()(KXCodecPlayerHandle h, const uint32_t* map, uint32_t count) {
        Player* p = player(h);
        if (!p || count > 1024 || (count && !map)) return Ret(0);
        Args args;
        std::vector<double> v;
        // Widening to double is exact for every 32-bit value.
        for (uint32_t i = 0; i < count; ++i) v.push_back(map[i]);
        args.push_back(v);
        args.push_back(int64_t(count));
        return Ret(storeSetting(p, name, std::move(args)));
    }
};

}  // namespace

}  // namespace kx

// Every player call: the written implementation when there is one, else the stored call.
#define KX_FN(family, ret, name, params, args, kind, meaning) KX_FN_##family(ret, name, params, args)
#define KX_IGNORE(ret, name, params, args)
// KX_FN pastes the family onto KX_FN_, so each family in the list needs a macro here. Those set to
// KX_IGNORE produce no code.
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
#define KX_FN_Config KX_IGNORE
#define KX_FN_Recorder KX_IGNORE
#define KX_FN_Converter KX_IGNORE
#define KX_FN_Merger KX_IGNORE
#define KX_FN_Recognizer KX_IGNORE
// The lookup runs once per function, at its first call, and the static keeps the result. The args
// parameter carries its own parentheses, so it completes both calls. The cast takes the signature
// from the list, which a written implementation must match exactly, since the compiler cannot
// check it here.
#define KX_FN_Player(ret, name, params, args)                                                      \
    ret kxreal::name params {                                                                      \
        static const auto impl = reinterpret_cast<ret(*) params>(kx::writtenPlayerCall(#name));     \
        if (impl) return impl args;                                                                \
        return kx::StoredCall<ret>{#name} args;                                                    \
    }
#include "kxcodec_api.def"
