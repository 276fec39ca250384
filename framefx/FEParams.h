/*
 * Holds the settings of the picture effects as objects with a common base that counts references.
 * A new record starts with a count of 1, AddRef and Release move that count, and the last Release
 * deletes the object through the base pointer. Clone makes an independent record of the same
 * derived type, again with a count of 1. The effect functions take a FilterParams pointer and cast
 * it down, so the record passed in must be of the type that the effect expects.
 */
#pragma once
// Reference-counted parameter records of the effects. The sizes that
// GetParamBuffer reports are fixed values of the interface (kSize); the
// objects are at least that large, so a byte copy of that many bytes stays
// inside the record.

#include <cstdint>
#include <shared_mutex>

class FilterParams
{
public:
    explicit FilterParams(const char* name) : m_name(name) {}
    // Must stay virtual: Release deletes through the base pointer, and RippleParams has a
    // destructor of its own that has to run.
    virtual ~FilterParams() = default;
    virtual FilterParams* Clone() const = 0;

    void AddRef() { ++m_refCount; }
    void Release()
    {
        // The old value is compared, so a count of 1 drops to 0 and deletes the object. Records
        // must therefore come from new, and nothing may touch the record after its last Release.
        if (m_refCount-- <= 1)
            delete this;
    }
    const char* GetFilterName() const { return m_name; }
    int32_t refCount() const { return m_refCount; }

protected:
    // Reached through Clone. The count is not copied, because the new object has a single owner
    // whatever the source had. The name is copied as a pointer, so its text must outlive both
    // records.
    FilterParams(const FilterParams& other) : m_refCount(1), m_name(other.m_name) {}
    FilterParams& operator=(const FilterParams&) = delete;

private:
    int32_t m_refCount = 1;
    const char* m_name;
};

namespace fxnames {
extern const char kGroundGlass[], kSwirl[], kVignette[], kEmboss[], kSketch[], kComicbook[], kPinch[], kBulge[],
    kStretch[], kZoomBlur[], kMotionBlur[], kRipple[], kFocusColor[], kMirrorMoveX[], kMirrorMoveY[],
    kTileScale[];
}

// Copying through the concrete type keeps the derived fields, which a copy made in the base class
// would slice off.
#define FX_DECLARE_CLONE(Cls) \
    FilterParams* Clone() const override { return new Cls(*this); }

// Centre and radius are fractions of the frame size, and angle is in degrees. Swirl turns the
// centre by angle / 360 * 8 radians, so the default of 180 gives 4 radians there.
struct SwirlParams : FilterParams {
    static constexpr int32_t kSize = 56;
    SwirlParams() : FilterParams(fxnames::kSwirl) {}
    FX_DECLARE_CLONE(SwirlParams)
    double centerX = 0.5, centerY = 0.5, radius = 1.0, angle = 180.0;
};

struct VignetteParams : FilterParams {
    static constexpr int32_t kSize = 56;
    VignetteParams() : FilterParams(fxnames::kVignette) {}
    FX_DECLARE_CLONE(VignetteParams)
    double centerX = 0.5, centerY = 0.5, innerRadius = 0.3, outerRadius = 0.75;
};

struct PinchParams : FilterParams {
    static constexpr int32_t kSize = 56;
    PinchParams() : FilterParams(fxnames::kPinch) {}
    FX_DECLARE_CLONE(PinchParams)
    double centerX = 0.5, centerY = 0.5, radius = 1.0, strength = 0.5;
};

struct BulgeParams : FilterParams {
    static constexpr int32_t kSize = 56;
    BulgeParams() : FilterParams(fxnames::kBulge) {}
    FX_DECLARE_CLONE(BulgeParams)
    double centerX = 0.5, centerY = 0.5, radius = 0.5, strength = 0.5;
};

struct ZoomBlurParams : FilterParams {
    static constexpr int32_t kSize = 48;
    ZoomBlurParams() : FilterParams(fxnames::kZoomBlur) {}
    FX_DECLARE_CLONE(ZoomBlurParams)
    double centerX = 0.5, centerY = 0.5, strength = 1.0;
};

// Distance is the gap in pixels between neighbouring taps of the blur, so nine taps span 8 *
// distance. Angle is in degrees, with 0 giving a horizontal streak.
struct MotionBlurParams : FilterParams {
    static constexpr int32_t kSize = 40;
    MotionBlurParams() : FilterParams(fxnames::kMotionBlur) {}
    FX_DECLARE_CLONE(MotionBlurParams)
    double distance = 1.0, angle = 0.0;
};

struct RippleParams : FilterParams {
    // With 8-byte pointers this is 24 bytes of base, 48 of doubles and 48 of tables, so the lock
    // lies behind the reported size.
    static constexpr int32_t kSize = 120;
    static constexpr int32_t kWaveSide = 1024;
    RippleParams() : FilterParams(fxnames::kRipple) { tables.self = &tables; }
    // Needs its own definition because a shared_mutex cannot be copied, which would delete the
    // generated constructor that Clone relies on.
    RippleParams(const RippleParams& other);
    ~RippleParams() override;
    FX_DECLARE_CLONE(RippleParams)

    double centerX = 0.5, centerY = 0.5, spread = 0.5, waveDensity = 10.0, amplitude = 1.0, phase = 0.0;
    struct Tables {
        int32_t* wave = nullptr;     // kWaveSide x kWaveSide fixed-point factors
        int32_t waveCount = 0;
        int32_t* distance = nullptr; // one entry per pixel distance
        int32_t distanceCount = 0;
        // The keys hold the whole parts of the density and amplitude behind the wave table. Their
        // initial 0 cannot pass for a match, since a null wave is tested first.
        int32_t waveDensityKey = 0;
        int32_t amplitudeKey = 0;
        // Set by the default constructor to the address of this object's own tables, so a plain
        // member copy would still point into the source object.
        Tables* self = nullptr;
    } tables;
    // Bands of one frame share the tables: the first band that finds them
    // stale rebuilds them exclusively, the others read them shared.
    std::shared_mutex tableLock;
};

struct GroundGlassParams : FilterParams {
    static constexpr int32_t kSize = 32;
    GroundGlassParams() : FilterParams(fxnames::kGroundGlass) {}
    FX_DECLARE_CLONE(GroundGlassParams)
    double displacement = 0.0;
};

struct EmbossParams : FilterParams {
    static constexpr int32_t kSize = 32;
    EmbossParams() : FilterParams(fxnames::kEmboss) {}
    FX_DECLARE_CLONE(EmbossParams)
    double strength = 0.0;
};

struct SketchParams : FilterParams {
    static constexpr int32_t kSize = 32;
    SketchParams() : FilterParams(fxnames::kSketch) {}
    FX_DECLARE_CLONE(SketchParams)
    double strength = 0.0;
};

struct FocusColorParams : FilterParams {
    static constexpr int32_t kSize = 56;
    FocusColorParams() : FilterParams(fxnames::kFocusColor) {}
    FX_DECLARE_CLONE(FocusColorParams)
    double centerX = 0.5, centerY = 0.5, innerRadius = 0.3, bandWidth = 0.2;
};

struct MirrorMoveXParams : FilterParams {
    static constexpr int32_t kSize = 32;
    MirrorMoveXParams() : FilterParams(fxnames::kMirrorMoveX) {}
    FX_DECLARE_CLONE(MirrorMoveXParams)
    double offset = 0.0;
};

struct MirrorMoveYParams : FilterParams {
    static constexpr int32_t kSize = 32;
    MirrorMoveYParams() : FilterParams(fxnames::kMirrorMoveY) {}
    FX_DECLARE_CLONE(MirrorMoveYParams)
    double offset = 0.0;
};

// The one record without a name: GetParamBuffer never reuses it.
struct TileScaleParams : FilterParams {
    static constexpr int32_t kSize = 32;
    // GetFilterName returns null here, so code that compares names has to test the pointer first.
    TileScaleParams() : FilterParams(nullptr) {}
    FX_DECLARE_CLONE(TileScaleParams)
    double scale = 1.0;
};

namespace fxparams {
// GetParamBuffer without the C boundary.
void getParamBuffer(const char* name, int32_t strength, FilterParams** record, int32_t* size);
}
