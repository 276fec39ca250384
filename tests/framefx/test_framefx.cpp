// Records, transitions and effects of the frame-effect module, called directly.
#include <gtest/gtest.h>

#include "FEAgorithmset.h"
#include "FEParams.h"
#include "FilterEffect.h"
#include "Framefx.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A frame that owns its planes; line sizes are padded so that effects must honour them.
struct TestFrame {
    // The pointers in f refer to the buffers in planes, so a frame is used in place: a copied
    // TestFrame would still point into the planes of the one it came from.
    AVFrame f{};
    std::vector<std::vector<uint8_t>> planes;
    TestFrame(int format, int w, int h, uint8_t fill = 0, int pad = 5)
    {
        f.format = format;
        f.width = w;
        f.height = h;
        // Zero stands for a planar format here; another value means one plane with that many bytes
        // per pixel.
        const int bpp = fxframe::packedBytes(format);
        const int count = bpp ? 1 : (format == FRAMEFX_FMT_YUVA420P ? 4 : 3);
        planes.resize(size_t(count));
        for (int p = 0; p < count; ++p) {
            // Chroma planes have half the size rounded up, so that an odd last row or column still
            // has a sample: 6 x 5 luma gives 3 x 3 chroma.
            const bool chroma = !bpp && (p == 1 || p == 2);
            const int pw = bpp ? w * bpp : (chroma ? (w + 1) / 2 : w);
            const int ph = chroma ? (h + 1) / 2 : h;
            f.linesize[p] = pw + pad;
            planes[p].assign(size_t(f.linesize[p] * ph), fill);
            f.data[p] = planes[p].data();
        }
    }
    // x counts bytes, not pixels: in a BGRA frame pixel 20 starts at x = 80. No bounds are
    // checked, and an x just past the row lands in the padding.
    uint8_t& at(int plane, int x, int y) { return f.data[plane][y * f.linesize[plane] + x]; }
};

// Starts from a null record, so that GetParamBuffer makes a new one. The caller holds a reference
// to it and gives it back with ReleaseParamBuffer.
FilterParams* params(const char* name, int strength, int32_t* size = nullptr)
{
    void* record = nullptr;
    // A call that leaves the size alone hands -1 to the caller, which matches no expected size.
    int32_t s = -1;
    GetParamBuffer(name, strength, &record, &s);
    if (size)
        *size = s;
    return static_cast<FilterParams*>(record);
}

} // namespace

TEST(FramefxFrames, GrayTablesAndConversion)
{
    fxframe::initRGB2GrayTable();
    // Entries are truncated, not rounded: with the usual luma weights 0.299, 0.587 and 0.114, 255
    // gives 76.2, 149.7 and 29.1. This is also why the three entries for 1 add up to zero, and why
    // white becomes 76 + 149 + 29 = 254 below.
    EXPECT_EQ(fxframe::g_grayRed[255], 76);
    EXPECT_EQ(fxframe::g_grayGreen[255], 149);
    EXPECT_EQ(fxframe::g_grayBlue[255], 29);
    EXPECT_EQ(fxframe::g_grayRed[1] + fxframe::g_grayGreen[1] + fxframe::g_grayBlue[1], 0);
    EXPECT_EQ(fxframe::g_grayGreen[2], 1);
    const uint8_t white[8] = {255, 255, 255, 0, 255, 255, 255, 0};
    uint8_t out[2] = {};
    for (int order : {0, 1}) {
        fxframe::rgb2Gray(out, white, 2, 1, 0, 4, order);
        EXPECT_EQ(out[0], 254);
        EXPECT_EQ(out[1], 254);
    }
    const uint8_t red[3] = {255, 0, 0};
    // Order 1 takes the first byte as red and order 0 takes it as blue, so the same pixel gives 76
    // and then 29. White could not show the difference.
    fxframe::rgb2Gray(out, red, 1, 1, 0, 3, 1);
    EXPECT_EQ(out[0], 76);
    fxframe::rgb2Gray(out, red, 1, 1, 0, 3, 0);
    EXPECT_EQ(out[0], 29);
}

TEST(FramefxFrames, BandCopyOfPlanarFrames)
{
    struct Case {
        int first, count;
        std::vector<int> lumaRows, chromaRows;
    };
    // A band that starts on an odd row leaves out the chroma row it shares with the row above.
    // Rounding both ends up gives this result: rows 3 and 4 map to chroma rows from (3 + 1) / 2 =
    // 2 up to, but not including, (5 + 1) / 2 = 3. Neighbouring bands then do not write the same
    // chroma row twice.
    for (const Case& c : {Case{0, 5, {0, 1, 2, 3, 4}, {0, 1, 2}}, Case{3, 2, {3, 4}, {2}}}) {
        TestFrame src(FRAMEFX_FMT_YUV420P, 6, 5, 7), dst(FRAMEFX_FMT_YUV420P, 6, 5, 0);
        fxframe::copyFrameData(&dst.f, &src.f, c.first, c.count);
        for (int y = 0; y < 5; ++y) {
            const bool copied = std::count(c.lumaRows.begin(), c.lumaRows.end(), y) > 0;
            EXPECT_EQ(dst.at(0, 0, y), copied ? 7 : 0) << "luma row " << y;
        }
        for (int y = 0; y < 3; ++y) {
            const bool copied = std::count(c.chromaRows.begin(), c.chromaRows.end(), y) > 0;
            EXPECT_EQ(dst.at(1, 2, y), copied ? 7 : 0) << "chroma row " << y;
            EXPECT_EQ(dst.at(2, 2, y), copied ? 7 : 0) << "chroma row " << y;
        }
    }
    // Line sizes differ: only the smaller one is copied per row.
    TestFrame src(FRAMEFX_FMT_RGB24, 4, 2, 9, 0), wide(FRAMEFX_FMT_RGB24, 4, 2, 1, 8);
    fxframe::copyFrameData(&wide.f, &src.f, 0, 2);
    EXPECT_EQ(wide.at(0, 11, 0), 9);
    EXPECT_EQ(wide.at(0, 12, 0), 1);
}

TEST(FramefxParams, StrengthMapping)
{
    int32_t size = 0;
    auto* swirl = static_cast<SwirlParams*>(params("Swirl", 5000, &size));
    ASSERT_TRUE(swirl);
    EXPECT_EQ(size, 56);
    // The angle grows linearly with strength: 5000 of 10000 is half of 360 degrees.
    EXPECT_DOUBLE_EQ(swirl->angle, 180);
    EXPECT_DOUBLE_EQ(swirl->centerX, 0.5);
    EXPECT_DOUBLE_EQ(swirl->radius, 1.0);

    // The same record comes back, updated, with its count unchanged.
    swirl->radius = 0.7;
    // The radius set by hand has to survive this call: an update derives the angle from the new
    // strength and keeps the radius.
    void* record = swirl;
    GetParamBuffer("Swirl", 10000, &record, &size);
    EXPECT_EQ(record, swirl);
    EXPECT_DOUBLE_EQ(swirl->angle, 360);
    EXPECT_DOUBLE_EQ(swirl->radius, 0.7);
    EXPECT_EQ(swirl->refCount(), 1);

    // Another effect releases the held record and makes its own.
    GetParamBuffer("Emboss", 2500, &record, &size);
    // The reference behind swirl went with the replaced record, so swirl must not be read from
    // here on.
    ASSERT_TRUE(record);
    EXPECT_STREQ(static_cast<FilterParams*>(record)->GetFilterName(), "Emboss");
    EXPECT_DOUBLE_EQ(static_cast<EmbossParams*>(record)->strength, 0.25);
    EXPECT_EQ(size, 32);

    // No record for Comicbook: the held one is released and the size left alone.
    size = 77;
    GetParamBuffer("Comicbook", 5000, &record, &size);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(size, 77);
    // A null name or a null record pointer has to be tolerated, with the size still untouched.
    GetParamBuffer(nullptr, 5000, &record, &size);
    GetParamBuffer("Swirl", 5000, nullptr, &size);
    EXPECT_EQ(size, 77);

    struct Case {
        const char* name;
        int strength;
        int32_t size;
        double value;
        double FilterParams::*unused;
    };
    auto* v = static_cast<VignetteParams*>(params("Vignette", 2500, &size));
    EXPECT_EQ(size, 56);
    // Both radii shrink by a quarter at strength 2500: 0.4 to 0.3 and 1.8 to 1.35.
    EXPECT_DOUBLE_EQ(v->innerRadius, 0.4 - 0.1);
    EXPECT_DOUBLE_EQ(v->outerRadius, 1.8 - 0.45);
    ReleaseParamBuffer(v);
    auto* r = static_cast<RippleParams*>(params("Ripple", 5000, &size));
    EXPECT_EQ(size, 120);
    EXPECT_DOUBLE_EQ(r->waveDensity, 90);
    EXPECT_DOUBLE_EQ(r->amplitude, 20);
    EXPECT_DOUBLE_EQ(r->phase, 40);
    EXPECT_DOUBLE_EQ(r->spread, 0.45);
    // The tables hold their own address, so a record cannot simply be copied byte by byte: the
    // copy would still name the tables of its source.
    EXPECT_EQ(r->tables.self, &r->tables);
    ReleaseParamBuffer(r);
    auto* fc = static_cast<FocusColorParams*>(params("Focus Color", 10000, &size));
    EXPECT_DOUBLE_EQ(fc->bandWidth, 0.75);
    ReleaseParamBuffer(fc);
    // The first entry spells out std::pair because it fixes the element type of the list; the
    // braced entries convert to it.
    for (auto [name, expected] : {std::pair{"Zoom Blur", 48}, {"Motion Blur", 40}, {"Ground Glass", 32},
                                  {"Pinch", 56}, {"Bulge", 56}, {"Mirror Move X", 32}, {"Sketch", 32}}) {
        FilterParams* p = params(name, 5000, &size);
        EXPECT_EQ(size, expected) << name;
        ReleaseParamBuffer(p);
    }
}

TEST(FramefxParams, TileScaleIsAlwaysNew)
{
    struct Case {
        int strength;
        double scale;
    };
    // The scale falls from 1.0 to 0.05 as 1 - 0.95 * strength / 10000, with strength cut to
    // 0..10000: 5000 gives 0.525, 20000 counts as 10000 and -3000 as 0.
    for (const Case& c : {Case{10000, 0.05}, Case{0, 1.0}, Case{5000, 0.525}, Case{20000, 0.05}, Case{-3000, 1.0}}) {
        auto* t = static_cast<TileScaleParams*>(params("Tile Scale", c.strength));
        ASSERT_TRUE(t);
        EXPECT_NEAR(t->scale, c.scale, 1e-12) << c.strength;
        EXPECT_EQ(t->GetFilterName(), nullptr);
        ReleaseParamBuffer(t);
    }
    void* record = params("Tile Scale", 5000);
    ReferenceParamBuffer(record); // keep it alive to see that a new one replaces it
    void* held = record;
    int32_t size = 0;
    GetParamBuffer("Tile Scale", 5000, &record, &size);
    // The extra reference keeps the old record allocated, so the new one cannot get the same
    // address by chance. The replaced record drops from two references to one.
    EXPECT_NE(record, held);
    EXPECT_EQ(static_cast<FilterParams*>(held)->refCount(), 1);
    ReleaseParamBuffer(held);
    ReleaseParamBuffer(record);
}

TEST(FramefxParams, ReferenceCloneAndRelease)
{
    EXPECT_EQ(ReferenceParamBuffer(nullptr), nullptr);
    EXPECT_EQ(CloneParamBuffer(nullptr), nullptr);
    EXPECT_EQ(ReleaseParamBuffer(nullptr), 0);
    auto* swirl = params("Swirl", 2500);
    EXPECT_EQ(ReferenceParamBuffer(swirl), swirl);
    EXPECT_EQ(swirl->refCount(), 2);
    auto* copy = static_cast<SwirlParams*>(CloneParamBuffer(swirl));
    // A clone starts with its own single reference instead of taking over the count of 2.
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_DOUBLE_EQ(copy->angle, 90);
    // This compares pointers, not text: the clone shares the name string with its source.
    EXPECT_EQ(copy->GetFilterName(), swirl->GetFilterName());
    ReleaseParamBuffer(swirl);
    EXPECT_EQ(swirl->refCount(), 1);
    ReleaseParamBuffer(swirl);
    ReleaseParamBuffer(copy);

    // A cloned Ripple record owns copies of the tables that outlive its source.
    auto* ripple = static_cast<RippleParams*>(params("Ripple", 5000));
    TestFrame src(FRAMEFX_FMT_BGRA, 32, 16, 3), dst(FRAMEFX_FMT_BGRA, 32, 16);
    // Drawing once fills the wave and distance tables; without this call the clone would have no
    // tables to compare.
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, "Ripple", ripple, 120, 0, 16), 0);
    auto* clone = static_cast<RippleParams*>(CloneParamBuffer(ripple));
    ASSERT_TRUE(clone->tables.wave && clone->tables.distance);
    EXPECT_NE(clone->tables.wave, ripple->tables.wave);
    EXPECT_EQ(clone->tables.self, &clone->tables);
    EXPECT_EQ(clone->tables.waveCount, 1048576);
    EXPECT_EQ(clone->tables.distanceCount, 32);
    // The values are saved before the source is released, so the comparison afterwards reads the
    // clone's buffer and never the source's.
    const std::vector<int32_t> wave(ripple->tables.wave, ripple->tables.wave + 1048576);
    ReleaseParamBuffer(ripple);
    EXPECT_EQ(std::memcmp(wave.data(), clone->tables.wave, wave.size() * 4), 0);
    ReleaseParamBuffer(clone);
}

TEST(FramefxProcess, NamesFramesAndBands)
{
    TestFrame src(FRAMEFX_FMT_BGRA, 8, 6, 200), dst(FRAMEFX_FMT_BGRA, 8, 6, 1);
    auto* swirl = params("Swirl", 5000);
    // Names must match exactly, including case. A rejected name returns -1 and writes nothing,
    // which the fill of 1 in dst shows.
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, "Stretch", swirl, 56, 0, 6), -1);
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, "swirl", swirl, 56, 0, 6), -1);
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, nullptr, swirl, 56, 0, 6), -1);
    EXPECT_EQ(dst.at(0, 0, 0), 1);
    // With a known name the result is 0 even if there is no frame to write, so 0 does not prove
    // that pixels were produced.
    EXPECT_EQ(EffectProcess(nullptr, &src.f, "Swirl", swirl, 56, 0, 6), 0);

    // A destination of another size or format is left alone.
    TestFrame small(FRAMEFX_FMT_BGRA, 4, 6, 1), rgb(FRAMEFX_FMT_RGB24, 8, 6, 1);
    EXPECT_EQ(EffectProcess(&small.f, &src.f, "Swirl", swirl, 56, 0, 6), 0);
    EXPECT_EQ(EffectProcess(&rgb.f, &src.f, "Swirl", swirl, 56, 0, 6), 0);
    EXPECT_EQ(small.at(0, 0, 0), 1);
    EXPECT_EQ(rgb.at(0, 0, 0), 1);

    // A band reaching outside the frame is cut to it.
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, "Swirl", nullptr, 0, -3, 100), 0);
    // Byte 31 is the last one of an 8-pixel BGRA row, so whole rows are covered, without the
    // padding.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(dst.at(0, 31, y), 200);

    // A null record copies the band only.
    TestFrame band(FRAMEFX_FMT_BGRA, 8, 6, 1);
    EXPECT_EQ(EffectProcess(&band.f, &src.f, "Zoom Blur", nullptr, 0, 2, 2), 0);
    EXPECT_EQ(band.at(0, 0, 1), 1);
    EXPECT_EQ(band.at(0, 0, 2), 200);
    EXPECT_EQ(band.at(0, 0, 3), 200);
    EXPECT_EQ(band.at(0, 0, 4), 1);
    ReleaseParamBuffer(swirl);
}

TEST(FramefxEffects, MirrorMoveRows)
{
    TestFrame src(FRAMEFX_FMT_RGB24, 100, 1), dst(FRAMEFX_FMT_RGB24, 100, 1);
    for (int x = 0; x < 100; ++x)
        src.at(0, x * 3, 0) = uint8_t(x);
    // This record lives on the stack and is only lent to EffectProcess; it must not go to
    // ReleaseParamBuffer.
    MirrorMoveXParams p;
    auto run = [&](double offset) {
        p.offset = offset;
        EXPECT_EQ(EffectProcess(&dst.f, &src.f, "Mirror Move X", &p, 32, 0, 1), 0);
        std::vector<int> out;
        for (int x = 0; x < 100; ++x)
            out.push_back(dst.at(0, x * 3, 0));
        return out;
    };
    // A quarter of 100 columns moves the row right by 25. The gap shows the mirrored left edge, 24
    // - x, and from column 25 on the row reads x - 25.
    auto v = run(0.25);
    EXPECT_EQ(v[0], 24);
    EXPECT_EQ(v[24], 0);
    EXPECT_EQ(v[25], 0);
    EXPECT_EQ(v[99], 74);
    // The other direction reads x + 24 up to column 75 and then turns back as 175 - x, so the edge
    // value 99 appears twice.
    v = run(-0.25);
    EXPECT_EQ(v[0], 24);
    EXPECT_EQ(v[75], 99);
    EXPECT_EQ(v[76], 99);
    EXPECT_EQ(v[99], 76);
    v = run(1.0);
    EXPECT_EQ(v[0], 99);
    EXPECT_EQ(v[99], 0);
    v = run(-1.0);
    EXPECT_EQ(v[0], 99);
    EXPECT_EQ(v[1], 99);
    EXPECT_EQ(v[2], 98);
    // The row and its mirror image together repeat after an offset of 2.0, so 10.1 is five full
    // periods plus 0.1.
    const auto plain = run(0);
    EXPECT_EQ(run(2.0), plain);
    EXPECT_EQ(run(10.1), run(0.1));
    EXPECT_EQ(plain[37], 37);
}

TEST(FramefxEffects, RippleTables)
{
    auto* r = static_cast<RippleParams*>(params("Ripple", 2500));
    TestFrame src(FRAMEFX_FMT_BGRA, 41, 31, 0), dst(FRAMEFX_FMT_BGRA, 41, 31);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
            src.at(0, x * 4, y) = uint8_t(x * 6 + y);
    fxeffects::Ripple(&dst.f, &src.f, r, 0, 31);
    EXPECT_EQ(dst.at(0, 20 * 4, 15), src.at(0, 20 * 4, 15)) << "the centre maps to itself";
    // These pointers are kept to detect a rebuild: while the tables are reused, both the addresses
    // and the values stay the same.
    const int32_t* wave = r->tables.wave;
    const int32_t* distance = r->tables.distance;
    fxeffects::Ripple(&dst.f, &src.f, r, 0, 31);
    EXPECT_EQ(r->tables.distance, distance) << "same size: no rebuild";
    const int32_t before = wave[5 * 1024 + 7];
    // The wave table depends on the whole part of the amplitude, so 20.5 still matches the table
    // made for 20, while 21 needs a new one.
    r->amplitude = 20.5;
    fxeffects::Ripple(&dst.f, &src.f, r, 0, 31);
    EXPECT_EQ(wave[5 * 1024 + 7], before) << "same integer amplitude: no rebuild";
    r->amplitude = 21;
    fxeffects::Ripple(&dst.f, &src.f, r, 0, 31);
    EXPECT_EQ(r->tables.amplitudeKey, 21);
    // The new value is read through the record, because a rebuild need not keep the buffer that
    // the saved pointer names.
    EXPECT_NE(r->tables.wave[5 * 1024 + 7], before);

    // Densities without a wave period inside the table copy the band.
    for (double density : {101.0, 150.0, 100.5, -2000.0}) {
        r->waveDensity = density;
        TestFrame out(FRAMEFX_FMT_BGRA, 41, 31, 9);
        EXPECT_EQ(EffectProcess(&out.f, &src.f, "Ripple", r, 120, 0, 31), 0);
        EXPECT_EQ(out.at(0, 4, 3), src.at(0, 4, 3)) << density;
    }
    ReleaseParamBuffer(r);
}

TEST(FramefxEffects, GroundGlassGenerator)
{
    // The generator state outlives a call, so it has to be seeded here for the first draws to be
    // known.
    fxeffects::resetGroundGlassState(1);
    GroundGlassParams p;
    p.displacement = 1.0;
    TestFrame src(FRAMEFX_FMT_RGB24, 8, 4), dst(FRAMEFX_FMT_RGB24, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            src.at(0, x * 3, y) = uint8_t(10 * y + x);
    // The band is row 1 alone, so its first pixel uses the first two draws. Scaling 15-bit draws
    // to three offsets fits the result: 41 * 3 / 32768 is 0, meaning -1, and 18467 * 3 / 32768 is
    // 1, meaning 0. The pixel read is then column 0 of row 1, with value 10.
    fxeffects::GroundGlass(&dst.f, &src.f, &p, 1, 1);
    // First draws 41 (x offset -1, clamped at the left edge) and 18467 (y offset 0).
    EXPECT_EQ(dst.at(0, 0, 1), 10);
    // A displacement below one pixel copies the band. Byte 21 is the red byte of the last pixel,
    // whose value 37 differs from the fill of 1.
    p.displacement = 0.9;
    TestFrame copy(FRAMEFX_FMT_RGB24, 8, 4, 1);
    fxeffects::GroundGlass(&copy.f, &src.f, &p, 0, 4);
    EXPECT_EQ(copy.at(0, 21, 3), src.at(0, 21, 3));
    p.displacement = 4; // half the width
    fxeffects::GroundGlass(&copy.f, &src.f, &p, 0, 4);
    EXPECT_EQ(copy.at(0, 21, 3), src.at(0, 21, 3));
}

TEST(FramefxEffects, ValueEffects)
{
    // Vignette at full strength: no division by zero, everything black, planar chroma neutral.
    auto* v = params("Vignette", 10000);
    // Strength 10000 takes the shrinking radii to their end, where inner and outer meet and the
    // width between them can no longer be a divisor.
    TestFrame src(FRAMEFX_FMT_YUV420P, 8, 8, 200), dst(FRAMEFX_FMT_YUV420P, 8, 8, 1);
    EXPECT_EQ(EffectProcess(&dst.f, &src.f, "Vignette", v, 56, 0, 8), 0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dst.at(0, x, 3), 0);
    // Luma 0 needs chroma 128 to be black; other chroma values would leave a tint.
    EXPECT_EQ(dst.at(1, 2, 2), 128);
    ReleaseParamBuffer(v);

    // Comicbook: white stays white, black stays black, the fourth byte is not written.
    TestFrame px(FRAMEFX_FMT_BGRA, 2, 1), out(FRAMEFX_FMT_BGRA, 2, 1, 7);
    // Four bytes cover the first pixel only; the second keeps the fill of 0 and serves as the
    // black one.
    std::memset(px.f.data[0], 255, 4);
    EXPECT_EQ(EffectProcess(&out.f, &px.f, "Comicbook", nullptr, 0, 0, 1), 0);
    EXPECT_EQ(out.at(0, 0, 0), 255);
    EXPECT_EQ(out.at(0, 2, 0), 255);
    EXPECT_EQ(out.at(0, 3, 0), 7);
    EXPECT_EQ(out.at(0, 4, 0), 0);
    TestFrame yuv(FRAMEFX_FMT_YUV420P, 2, 2, 50), yuvOut(FRAMEFX_FMT_YUV420P, 2, 2, 7);
    // Planar frames are neither drawn nor copied by this effect: the destination keeps 7 although
    // the source holds 50.
    EffectProcess(&yuvOut.f, &yuv.f, "Comicbook", nullptr, 0, 0, 2);
    EXPECT_EQ(yuvOut.at(0, 0, 0), 7);

    // Sketch on planar luma 30 at half strength gives 29; 10 gives 16; chroma becomes 128.
    auto* s = params("Sketch", 5000);
    for (auto [in, expected] : {std::pair{30, 29}, {10, 16}}) {
        TestFrame y(FRAMEFX_FMT_YUV420P, 4, 4, uint8_t(in)), o(FRAMEFX_FMT_YUV420P, 4, 4);
        EffectProcess(&o.f, &y.f, "Sketch", s, 32, 0, 4);
        EXPECT_EQ(o.at(0, 1, 1), expected);
        EXPECT_EQ(o.at(2, 1, 1), 128);
    }
    ReleaseParamBuffer(s);

    // Uniform frames stay uniform under the blurs and Emboss (planar within the video range).
    for (const char* name : {"Zoom Blur", "Motion Blur", "Emboss"}) {
        // The size 48 is passed for all three names although the Motion Blur record reports 40 and
        // the Emboss record 32, so these calls do not depend on an exact size.
        auto* p = params(name, 7000);
        TestFrame u(FRAMEFX_FMT_BGRA, 9, 7, 90), uo(FRAMEFX_FMT_BGRA, 9, 7);
        EffectProcess(&uo.f, &u.f, name, p, 48, 0, 7);
        EXPECT_EQ(uo.at(0, 13, 4), 90) << name;
        TestFrame w(FRAMEFX_FMT_YUV420P, 9, 7, 250), wo(FRAMEFX_FMT_YUV420P, 9, 7);
        EffectProcess(&wo.f, &w.f, name, p, 48, 0, 7);
        // Planar output is limited to the video range, 235 for luma and 240 for chroma, so 250
        // comes out lower even though the frame is uniform. Packed output has no such limit to
        // meet at 90.
        EXPECT_EQ(wo.at(0, 4, 4), 235) << name;
        EXPECT_EQ(wo.at(1, 2, 2), 240) << name;
        ReleaseParamBuffer(p);
    }
}

TEST(FramefxEffects, TileScaleGeometry)
{
    TileScaleParams p;
    // A scale of 0.01 makes tiles of 100 * 0.01 = 1 column.
    p.scale = 0.01;
    TestFrame src(FRAMEFX_FMT_BGRA, 100, 10, 5), dst(FRAMEFX_FMT_BGRA, 100, 10, 1);
    EffectProcess(&dst.f, &src.f, "Tile Scale", &p, 32, 0, 10);
    EXPECT_EQ(dst.at(0, 0, 0), 1) << "tiles narrower than two pixels write nothing";
    p.scale = -0.5;
    EffectProcess(&dst.f, &src.f, "Tile Scale", &p, 32, 0, 10);
    // The effect writes the corrected scale back into the caller's record, so a record is not
    // read-only during a call.
    EXPECT_EQ(p.scale, 0.0);
    EXPECT_EQ(dst.at(0, 0, 0), 1);

    // Half scale on 40 x 20: tiles of 20 x 10 with the centre tile at columns 10..29, rows 5..14.
    TestFrame grid(FRAMEFX_FMT_BGRA, 40, 20), out(FRAMEFX_FMT_BGRA, 40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Byte 0 holds the column and byte 1 the row, so an output pixel tells which source
            // pixel it came from.
            grid.at(0, x * 4, y) = uint8_t(x);
            grid.at(0, x * 4 + 1, y) = uint8_t(y);
        }
    p.scale = 0.5;
    EffectProcess(&out.f, &grid.f, "Tile Scale", &p, 32, 0, 20);
    EXPECT_EQ(out.at(0, 10 * 4, 5), 0);
    EXPECT_EQ(out.at(0, 10 * 4 + 1, 5), 0);
    // Column 29 is the twentieth of its tile and reads (29 - 10) * 2 = 38; row 14 reads (14 - 5) *
    // 2 = 18. One step further, at column 30 and row 15, the next tile starts again at 0.
    EXPECT_EQ(out.at(0, 29 * 4, 14), 38);
    EXPECT_EQ(out.at(0, 29 * 4 + 1, 14), 18);
    EXPECT_EQ(out.at(0, 30 * 4, 15), 0);
    EXPECT_EQ(out.at(0, 9 * 4, 4), 38);
}

TEST(FramefxGroups, TransitionsFollowProgress)
{
    FilterGroupParam* g = nullptr;
    GetFilterGroupParam("Flip Roll Up", 5000, &g);
    ASSERT_TRUE(g);
    EXPECT_STREQ(g->name, "Flip Roll Up");
    ASSERT_EQ(g->count, 2);
    EXPECT_STREQ(g->items[0].effectName, "Mirror Move Y");
    EXPECT_STREQ(g->items[1].effectName, "Motion Blur");
    EXPECT_EQ(g->items[0].paramSize, 32);
    EXPECT_EQ(g->items[1].paramSize, 40);
    // The casts are unchecked, so the type has to match the effect name at the same index.
    auto* move = static_cast<MirrorMoveYParams*>(static_cast<FilterParams*>(g->items[0].params));
    auto* blur = static_cast<MotionBlurParams*>(static_cast<FilterParams*>(g->items[1].params));
    EXPECT_DOUBLE_EQ(move->offset, -5);
    EXPECT_DOUBLE_EQ(blur->distance, 40);
    EXPECT_DOUBLE_EQ(blur->angle, 90);
    EXPECT_EQ(g->items[0].scaleX, 100);
    EXPECT_EQ(g->items[0].percent5, 100);
    FilterGroupParam* same = g;
    // Asking for the same transition updates the group and its records in place, so move and blur
    // stay valid and show the new progress.
    GetFilterGroupParam("Flip Roll Up", 10000, &g);
    EXPECT_EQ(g, same);
    EXPECT_EQ(g->items[0].params, move);
    EXPECT_DOUBLE_EQ(move->offset, -10);
    EXPECT_DOUBLE_EQ(blur->distance, 0);

    // Another transition replaces the group; keep a reference to see the old record released.
    ReferenceParamBuffer(move);
    GetFilterGroupParam("Tile Zoom Blur", 3000, &g);
    // The group gave up its reference when it was replaced. The blur record had no extra one, so
    // blur must not be read any more.
    EXPECT_EQ(move->refCount(), 1);
    ReleaseParamBuffer(move);
    EXPECT_STREQ(g->items[0].effectName, "Tile Scale");
    EXPECT_NEAR(static_cast<TileScaleParams*>(static_cast<FilterParams*>(g->items[0].params))->scale, 0.13333333, 1e-6);
    EXPECT_DOUBLE_EQ(static_cast<ZoomBlurParams*>(static_cast<FilterParams*>(g->items[1].params))->strength, 4);

    // A null name gives an empty group and releases the one it replaces.
    auto* tile = static_cast<FilterParams*>(g->items[0].params);
    ReferenceParamBuffer(tile);
    GetFilterGroupParam(nullptr, 0, &g);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, nullptr);
    EXPECT_EQ(g->count, 0);
    EXPECT_EQ(tile->refCount(), 1);
    ReleaseParamBuffer(tile);
    // An unknown name is still stored in the group, so a caller has to look at count, not name, to
    // see whether there is anything to run.
    GetFilterGroupParam("No Such Transition", 100, &g);
    EXPECT_STREQ(g->name, "No Such Transition");
    EXPECT_EQ(g->count, 0);
    ReleaseFilterGroupParam(g);
    ReleaseFilterGroupParam(nullptr);
    GetFilterGroupParam("Flip Roll Up", 0, nullptr);
}

TEST(FramefxGroups, RollCurvesAndScales)
{
    struct Case {
        int p;
        double offset;
    };
    FilterGroupParam* g = nullptr;
    // The points trace a backswing to -0.1 in the first tenth, a straight run to 10.1, and a
    // return to 10.0 in the last tenth. The middle part fits whole ten-thousandths: 7999 * 102000
    // / 8000 is 101987 after truncation, less 1000 gives 100987, hence 10.0987.
    for (const Case& c : {Case{999, -0.0999}, Case{1000, -0.1}, Case{5000, 5.0}, Case{8999, 10.0987},
                          Case{9000, 10.1}, Case{10000, 10.0}}) {
        GetFilterGroupParam("Blurry Roll Down", c.p, &g);
        EXPECT_NEAR(static_cast<MirrorMoveYParams*>(static_cast<FilterParams*>(g->items[0].params))->offset,
                    c.offset, 1e-9)
            << c.p;
    }
    GetFilterGroupParam("Blurry Cross Right Up", 5000, &g);
    ASSERT_EQ(g->count, 3);
    EXPECT_DOUBLE_EQ(static_cast<MotionBlurParams*>(static_cast<FilterParams*>(g->items[2].params))->angle, -36);
    EXPECT_DOUBLE_EQ(static_cast<MirrorMoveYParams*>(static_cast<FilterParams*>(g->items[1].params))->offset, -5.0);

    GetFilterGroupParam("Tile Zoom Blur 1", 4999, &g);
    // Both helpers go through g on each call, so they stay correct when a later request updates or
    // replaces the group.
    auto tile = [&] { return static_cast<TileScaleParams*>(static_cast<FilterParams*>(g->items[0].params))->scale; };
    auto zoom = [&] { return static_cast<ZoomBlurParams*>(static_cast<FilterParams*>(g->items[1].params))->strength; };
    // In the first half the scale is 1 - p and the blur 6.4 * p: at 0.4999 this gives 0.5001 and
    // 3.19936. At 0.5 the scale jumps to 1.0 while the blur runs on to 3.2.
    EXPECT_NEAR(tile(), 0.5001, 1e-12);
    EXPECT_NEAR(zoom(), 3.19936, 1e-9);
    GetFilterGroupParam("Tile Zoom Blur 1", 5000, &g);
    EXPECT_DOUBLE_EQ(tile(), 1.0);
    EXPECT_NEAR(zoom(), 3.2, 1e-12);
    GetFilterGroupParam("Tile Zoom Blur 1", 10000, &g);
    EXPECT_NEAR(zoom(), -0.27826, 1e-5);

    GetFilterGroupParam("Mirror Scale Blur", 2500, &g);
    ASSERT_EQ(g->count, 3);
    EXPECT_STREQ(g->items[0].effectName, "Swirl");
    // The middle item has neither name nor record and carries just scale and progress, so code
    // that walks the items must expect null in both.
    EXPECT_EQ(g->items[1].effectName, nullptr);
    EXPECT_EQ(g->items[1].params, nullptr);
    EXPECT_EQ(g->items[1].scaleX, 125);
    EXPECT_EQ(g->items[1].scaleY, 125);
    EXPECT_DOUBLE_EQ(g->items[1].progress, 0.25);
    EXPECT_EQ(g->items[0].paramSize, 56);
    EXPECT_EQ(g->items[2].paramSize, 48);
    EXPECT_DOUBLE_EQ(static_cast<SwirlParams*>(static_cast<FilterParams*>(g->items[0].params))->angle, 90);
    EXPECT_DOUBLE_EQ(static_cast<ZoomBlurParams*>(static_cast<FilterParams*>(g->items[2].params))->strength, 1);
    ReleaseFilterGroupParam(g);
}

TEST(FramefxGroups, RipplePos)
{
    FEAgorithmSet::POINTF out{}, centre{10, 10};
    // The point lies about 56.6 from the centre, beyond the radius of 5, and stays where it is.
    FEAgorithmSet::RipplePos(out, {50, 50}, centre, 5, 2, 1, 0);
    EXPECT_FLOAT_EQ(out.x, 50);
    // At the centre the distance is 0, which the factor 4 / r in the formula below could not take,
    // so the point has to come back unchanged.
    FEAgorithmSet::RipplePos(out, centre, centre, 5, 2, 1, 0);
    EXPECT_FLOAT_EQ(out.x, 10);
    EXPECT_FLOAT_EQ(out.y, 10);
    // Here k is about 1.32, which moves x from 11.5 to about 13.48. The push runs along the line
    // from the centre, so y, having no distance from it, stays at 10.
    FEAgorithmSet::RipplePos(out, {11.5f, 10}, centre, 5, 4, 1, 0);
    // r = 1.5: k = (3.5 / 5) * sin(0.75 pi) * (4 / 1.5)
    const double k = (3.5 / 5) * std::sin(0.75 * M_PI) * (4 / 1.5);
    EXPECT_NEAR(out.x, 11.5 + 1.5 * k, 1e-4);
    EXPECT_FLOAT_EQ(out.y, 10);
}
