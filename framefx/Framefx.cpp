/*
 * Runs a named effect over a band of rows: the name is looked up in a static table, the two frames
 * are compared, and the band is clipped before the effect function is called. CheckFormat is the
 * step before that, telling the host which pixel format to supply. For some effects it also fills
 * the shared RGB-to-gray table, which EffectProcess does not do itself. The parameter calls pass
 * opaque pointers through to FilterParams records.
 */
#include "Framefx.h"

#include "FEAgorithmset.h"
#include "FEParams.h"
#include "FilterEffect.h"

#include <cstring>

using namespace fxeffects;

namespace {

const char* g_effectNames[] = {
    fxnames::kGroundGlass, fxnames::kSwirl, fxnames::kVignette, fxnames::kEmboss, fxnames::kSketch,
    fxnames::kComicbook, fxnames::kPinch, fxnames::kBulge, fxnames::kStretch, fxnames::kZoomBlur,
    fxnames::kMotionBlur, fxnames::kRipple, fxnames::kFocusColor, fxnames::kMirrorMoveX, fxnames::kMirrorMoveY,
    fxnames::kTileScale, nullptr};

struct EffectEntry {
    const char* name;
    EffectFn fn; // null: listed but does nothing
};

// Must stay in step with g_effectNames and CheckFormat: a name added to only one of them is listed
// to the host but then refused.
const EffectEntry g_effects[] = {
    {fxnames::kGroundGlass, GroundGlass}, {fxnames::kSwirl, Swirl},           {fxnames::kVignette, Vignette},
    {fxnames::kEmboss, Emboss},           {fxnames::kSketch, Sketch},         {fxnames::kComicbook, Comicbook},
    {fxnames::kPinch, Pinch},             {fxnames::kBulge, Bulge},           {fxnames::kStretch, nullptr},
    {fxnames::kZoomBlur, ZoomBlur},       {fxnames::kMotionBlur, MotionBlur}, {fxnames::kRipple, Ripple},
    {fxnames::kFocusColor, FocusColor},   {fxnames::kMirrorMoveX, MirrorMoveX},
    {fxnames::kMirrorMoveY, MirrorMoveY}, {fxnames::kTileScale, TileScale},
};

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

extern "C" {

const char** KXGetInfo(void) { return g_effectNames; }

int32_t CheckFormat(const char* effect, int32_t format)
{
    if (!effect)
        return -1;
    // These three formats pass through unchanged for the effects below; another one, such as RGBA
    // (28), is answered with BGRA (30).
    const bool keeps = format == FRAMEFX_FMT_YUV420P || format == FRAMEFX_FMT_RGB24 || format == FRAMEFX_FMT_BGRA;
    static const char* const kWarpsAndBlurs[] = {
        fxnames::kGroundGlass, fxnames::kSwirl,      fxnames::kVignette, fxnames::kEmboss,
        fxnames::kPinch,       fxnames::kBulge,      fxnames::kZoomBlur, fxnames::kMotionBlur,
        fxnames::kRipple,      fxnames::kMirrorMoveX, fxnames::kMirrorMoveY, fxnames::kTileScale};
    for (const char* name : kWarpsAndBlurs)
        if (same(effect, name))
            return keeps ? format : FRAMEFX_FMT_BGRA;
    if (same(effect, fxnames::kSketch)) {
        fxframe::initRGB2GrayTable();
        return FRAMEFX_FMT_YUV420P;
    }
    if (same(effect, fxnames::kComicbook) || same(effect, fxnames::kStretch))
        return format == FRAMEFX_FMT_YUV420P ? FRAMEFX_FMT_YUV420P : FRAMEFX_FMT_BGRA;
    if (same(effect, fxnames::kFocusColor)) {
        // Returns before the gray table is filled; only the BGRA route sets it up.
        if (format == FRAMEFX_FMT_YUV420P)
            return FRAMEFX_FMT_YUV420P;
        fxframe::initRGB2GrayTable();
        return FRAMEFX_FMT_BGRA;
    }
    return -1;
}

int32_t EffectProcess(AVFrame* dst, AVFrame* src, const char* effect, void* params, int32_t, int32_t firstRow,
                      int32_t rowCount)
{
    if (!effect)
        return -1;
    const EffectEntry* entry = nullptr;
    for (const EffectEntry& e : g_effects)
        if (same(effect, e.name)) {
            entry = &e;
            break;
        }
    // Tested before the frames, so an unknown name gives -1 even when the frames are null.
    if (!entry || !entry->fn)
        return -1;
    // Unusable frames return 0, just like a finished run, so the result does not tell the caller
    // whether dst was written.
    if (!dst || !src)
        return 0;
    // The destination must match the source it is computed from, and the band must lie inside the frame.
    if (dst->width != src->width || dst->height != src->height || dst->format != src->format)
        return 0;
    if (!fxframe::frameUsable(src) || !fxframe::frameUsable(dst))
        return 0;
    // 64-bit, so that first + count cannot overflow for extreme 32-bit arguments.
    long long first = firstRow, count = rowCount;
    // Rows above the frame are taken off the count: first -4 with count 10 becomes first 0 with
    // count 6.
    if (first < 0) {
        count += first;
        first = 0;
    }
    // With height 480, first 470 and count 20 leave 10 rows. A start beyond the last row makes the
    // count zero or negative, which the next test catches.
    if (first + count > src->height)
        count = src->height - first;
    if (count <= 0)
        return 0;
    entry->fn(dst, src, static_cast<FilterParams*>(params), int(first), int(count));
    return 0;
}

void GetParamBuffer(const char* effect, int32_t strength, void** params, int32_t* size)
{
    if (!params)
        return;
    // The pointer is read before it is written, so the caller must set it to null or to an
    // existing record first.
    FilterParams* record = static_cast<FilterParams*>(*params);
    fxparams::getParamBuffer(effect, strength, &record, size);
    *params = record;
}

int32_t ReleaseParamBuffer(void* params)
{
    if (params)
        static_cast<FilterParams*>(params)->Release();
    return 0;
}

void* ReferenceParamBuffer(void* params)
{
    // Hands back the same pointer, now with one more reference that needs its own
    // ReleaseParamBuffer.
    if (params)
        static_cast<FilterParams*>(params)->AddRef();
    return params;
}

void* CloneParamBuffer(void* params)
{
    return params ? static_cast<FilterParams*>(params)->Clone() : nullptr;
}

} // extern "C"
