/*
 * Turns an effect name and a strength into the parameter record for that effect. getParamBuffer()
 * keeps the caller's record if it already carries the name, otherwise releases it and makes a new
 * one, then fills the fields and reports the record size. Ripple records also own two heap tables,
 * which their copy constructor duplicates and their destructor frees.
 */
#include "FEParams.h"

#include <cstdlib>
#include <cstring>

namespace fxnames {
// Names are matched byte for byte, so case and blanks count.
const char kGroundGlass[] = "Ground Glass";
const char kSwirl[] = "Swirl";
const char kVignette[] = "Vignette";
const char kEmboss[] = "Emboss";
const char kSketch[] = "Sketch";
const char kComicbook[] = "Comicbook";
const char kPinch[] = "Pinch";
const char kBulge[] = "Bulge";
const char kStretch[] = "Stretch";
const char kZoomBlur[] = "Zoom Blur";
const char kMotionBlur[] = "Motion Blur";
const char kRipple[] = "Ripple";
const char kFocusColor[] = "Focus Color";
const char kMirrorMoveX[] = "Mirror Move X";
const char kMirrorMoveY[] = "Mirror Move Y";
const char kTileScale[] = "Tile Scale";
}

// The reported sizes are the records' own layout: base (vtable, count, name) then the fields.
static_assert(sizeof(SwirlParams) == SwirlParams::kSize && sizeof(VignetteParams) == VignetteParams::kSize
                  && sizeof(PinchParams) == PinchParams::kSize && sizeof(BulgeParams) == BulgeParams::kSize
                  && sizeof(ZoomBlurParams) == ZoomBlurParams::kSize
                  && sizeof(MotionBlurParams) == MotionBlurParams::kSize
                  && sizeof(GroundGlassParams) == GroundGlassParams::kSize
                  && sizeof(EmbossParams) == EmbossParams::kSize && sizeof(SketchParams) == SketchParams::kSize
                  && sizeof(FocusColorParams) == FocusColorParams::kSize
                  && sizeof(MirrorMoveXParams) == MirrorMoveXParams::kSize
                  && sizeof(MirrorMoveYParams) == MirrorMoveYParams::kSize
                  && sizeof(TileScaleParams) == TileScaleParams::kSize,
              "record layout differs from its reported size");
// Ripple's lock lies after the table block, outside the reported size.
static_assert(sizeof(RippleParams) >= RippleParams::kSize, "record smaller than its size");

// Returns null for a missing or empty table and also when malloc fails, so callers must check the
// result. The copy has to be released with free().
static int32_t* copyTable(const int32_t* table, int32_t count)
{
    if (!table || count <= 0)
        return nullptr;
    auto* copy = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(count)));
    if (copy)
        std::memcpy(copy, table, sizeof(int32_t) * size_t(count));
    return copy;
}

// Duplicates the tables instead of sharing them, because each record frees its own and a shared
// table would be freed twice.
RippleParams::RippleParams(const RippleParams& other)
    : FilterParams(other),
      centerX(other.centerX), centerY(other.centerY), spread(other.spread), waveDensity(other.waveDensity),
      amplitude(other.amplitude), phase(other.phase)
{
    tables.waveCount = other.tables.waveCount;
    tables.distanceCount = other.tables.distanceCount;
    tables.waveDensityKey = other.tables.waveDensityKey;
    tables.amplitudeKey = other.tables.amplitudeKey;
    tables.wave = copyTable(other.tables.wave, other.tables.waveCount);
    tables.distance = copyTable(other.tables.distance, other.tables.distanceCount);
    // A count must not promise entries that a null table lacks, whether the source had none or the
    // allocation failed.
    if (!tables.wave)
        tables.waveCount = 0;
    if (!tables.distance)
        tables.distanceCount = 0;
    // Points at this record's own table block; the source's address would dangle once the source
    // is gone.
    tables.self = &tables;
}

RippleParams::~RippleParams()
{
    std::free(tables.wave);
    std::free(tables.distance);
}

namespace fxparams {

// The cast is unchecked. It holds because getParamBuffer() has already dropped a record whose name
// differs from the requested one.
template <class T>
static T* reuseOrMake(FilterParams* record)
{
    return record ? static_cast<T*>(record) : new T();
}

// The caller passes the same record pointer again to have the record reused. A name without a
// branch below leaves size unchanged, and a held record of another name is still released, so
// *record may come back null.
void getParamBuffer(const char* name, int32_t strength, FilterParams** record, int32_t* size)
{
    if (!name || !record || !size)
        return;
    if (*record) {
        const char* held = (*record)->GetFilterName();
        // A record that reports no name can't be matched and is replaced on every call.
        if (!held || std::strcmp(held, name) != 0) {
            (*record)->Release();
            *record = nullptr;
        }
    }
    // Strength 10000 means 1.0. Dividing by a double keeps the fraction: 2500 gives 0.25, where
    // integer division would give 0. Values outside 0 to 10000 are not clamped here.
    const double b = strength / 10000.0;
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };

    if (is(fxnames::kGroundGlass)) {
        auto* r = reuseOrMake<GroundGlassParams>(*record);
        r->displacement = 20 * b;
        *record = r;
        *size = GroundGlassParams::kSize;
    } else if (is(fxnames::kSwirl)) {
        auto* r = reuseOrMake<SwirlParams>(*record);
        // Strength 2500 gives an angle of 90.
        r->angle = 360 * b;
        *record = r;
        *size = SwirlParams::kSize;
    } else if (is(fxnames::kVignette)) {
        auto* r = reuseOrMake<VignetteParams>(*record);
        // Both radii shrink as strength grows: 0 gives 0.4 and 1.8, 5000 gives 0.2 and 0.9, and
        // 10000 brings both to 0.
        r->innerRadius = 0.4 - 0.4 * b;
        r->outerRadius = 1.8 - 1.8 * b;
        *record = r;
        *size = VignetteParams::kSize;
    } else if (is(fxnames::kEmboss)) {
        auto* r = reuseOrMake<EmbossParams>(*record);
        r->strength = b;
        *record = r;
        *size = EmbossParams::kSize;
    } else if (is(fxnames::kSketch)) {
        auto* r = reuseOrMake<SketchParams>(*record);
        r->strength = b;
        *record = r;
        *size = SketchParams::kSize;
    } else if (is(fxnames::kPinch)) {
        auto* r = reuseOrMake<PinchParams>(*record);
        r->strength = b;
        *record = r;
        *size = PinchParams::kSize;
    } else if (is(fxnames::kBulge)) {
        auto* r = reuseOrMake<BulgeParams>(*record);
        r->strength = b;
        *record = r;
        *size = BulgeParams::kSize;
    } else if (is(fxnames::kZoomBlur)) {
        auto* r = reuseOrMake<ZoomBlurParams>(*record);
        // Strength 2500 already gives 1, and 10000 gives 4.
        r->strength = 4 * b;
        *record = r;
        *size = ZoomBlurParams::kSize;
    } else if (is(fxnames::kMotionBlur)) {
        auto* r = reuseOrMake<MotionBlurParams>(*record);
        r->distance = 4 * b;
        *record = r;
        *size = MotionBlurParams::kSize;
    } else if (is(fxnames::kRipple)) {
        // Only spread and phase follow the strength; the other fields are constants. A reused
        // record keeps its tables, as nothing here touches them.
        auto* r = reuseOrMake<RippleParams>(*record);
        r->centerX = 0.5;
        r->centerY = 0.5;
        // Runs from 0.2 at strength 0 to 0.7 at 10000, so the spread doesn't vanish at the low
        // end.
        r->spread = 0.5 * b + 0.2;
        r->waveDensity = 90;
        r->amplitude = 20;
        r->phase = 80 * b;
        *record = r;
        *size = RippleParams::kSize;
    } else if (is(fxnames::kFocusColor)) {
        auto* r = reuseOrMake<FocusColorParams>(*record);
        r->centerX = 0.5;
        r->centerY = 0.5;
        r->innerRadius = 0.25;
        // Runs from 0.25 to 0.75 over the strength range, while the inner radius stays fixed.
        r->bandWidth = 0.5 * b + 0.25;
        *record = r;
        *size = FocusColorParams::kSize;
    } else if (is(fxnames::kMirrorMoveX)) {
        auto* r = reuseOrMake<MirrorMoveXParams>(*record);
        // The offset is the plain fraction: strength 5000 gives 0.5.
        r->offset = b;
        *record = r;
        *size = MirrorMoveXParams::kSize;
    } else if (is(fxnames::kMirrorMoveY)) {
        auto* r = reuseOrMake<MirrorMoveYParams>(*record);
        r->offset = b;
        *record = r;
        *size = MirrorMoveYParams::kSize;
    } else if (is(fxnames::kTileScale)) {
        // The held record was released above (it has no name), so this is always a new one.
        auto* r = reuseOrMake<TileScaleParams>(*record);
        // A higher strength means a smaller scale: 0 gives 1, 5000 gives 0.525 and 10000 gives
        // 0.05. The limits below hold it there for strengths outside that range, so the scale
        // can't reach 0 or turn negative.
        double s = 1 - 0.95 * b;
        if (s < 0.05)
            s = 0.05;
        if (s > 1)
            s = 1;
        r->scale = s;
        *record = r;
        *size = TileScaleParams::kSize;
    }
}

} // namespace fxparams
