// Whole-picture colour loops, compiled on their own with full optimisation: the plain
// loops below vectorise. The recorder's conversion of captured pictures takes a third of
// the general scaler's time at 1080p with the baseline instructions; the tone mapping's
// rows take a third of the filter graph's time with AVX2 (some 50 ms of one core a 4K
// picture).
#include "kx_picture.h"
#include "kx_tone.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kx {

// Coefficients in 1/32768: BT.601 scaled to 219 luma and 224 chroma steps. Built also for
// wider vector units, picked at load time: about 3 times faster with AVX-512 at 1080p.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void bgraToYuv420(const uint8_t* src, int stride, int w, int h, uint8_t* const dst[3], const int dstStride[3]) {
    // The three weights add up to 28141, about 219/255 of 32768: white comes to 235 and black to
    // 16, so luma needs no clamp.
    constexpr int kYR = 8414, kYG = 16519, kYB = 3208;
    // Each chroma row adds up to exactly 0, so any grey gives 128. The extremes land on 16 and
    // 240, which is why the results are stored without a clamp.
    constexpr int kUR = -4857, kUG = -9535, kUB = 14392;
    constexpr int kVR = 14392, kVG = -12052, kVB = -2340;
    // The offsets hold the range's base plus one half for rounding. Chroma shifts by 17 instead of
    // 15, the two extra bits dividing the sum of four pixels.
    constexpr int kYOff = (16 << 15) + (1 << 14), kCOff = (128 << 17) + (1 << 16);
    // Two rows go at a time because they share one chroma row. An odd last row is left out, and an
    // odd last column gets luma but no chroma.
    for (int y = 0; y + 1 < h; y += 2) {
        // Source and destination must not overlap: __restrict promises that to the compiler, which
        // needs it to vectorise freely. Row offsets are widened so that large pictures do not
        // overflow int.
        const uint8_t* __restrict s0 = src + ptrdiff_t(y) * stride;
        const uint8_t* __restrict s1 = s0 + stride;
        uint8_t* __restrict y0 = dst[0] + ptrdiff_t(y) * dstStride[0];
        uint8_t* __restrict y1 = y0 + dstStride[0];
        uint8_t* __restrict u = dst[1] + ptrdiff_t(y / 2) * dstStride[1];
        uint8_t* __restrict v = dst[2] + ptrdiff_t(y / 2) * dstStride[2];
        for (int x = 0; x < w; ++x) {
            y0[x] = uint8_t((kYR * s0[4 * x + 2] + kYG * s0[4 * x + 1] + kYB * s0[4 * x] + kYOff) >> 15);
            y1[x] = uint8_t((kYR * s1[4 * x + 2] + kYG * s1[4 * x + 1] + kYB * s1[4 * x] + kYOff) >> 15);
        }
        // Chroma from the sum of each 2 x 2 block.
        for (int x = 0; x < w / 2; ++x) {
            // Pixels are B, G, R, A in memory, so 8 * x and 8 * x + 4 are the blue of two
            // neighbours.
            const int b = s0[8 * x] + s0[8 * x + 4] + s1[8 * x] + s1[8 * x + 4];
            const int g = s0[8 * x + 1] + s0[8 * x + 5] + s1[8 * x + 1] + s1[8 * x + 5];
            const int r = s0[8 * x + 2] + s0[8 * x + 6] + s1[8 * x + 2] + s1[8 * x + 6];
            u[x] = uint8_t((kUR * r + kUG * g + kUB * b + kCOff) >> 17);
            v[x] = uint8_t((kVR * r + kVG * g + kVB * b + kCOff) >> 17);
        }
    }
}

// ---- the tone mapping's rows ----

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void toneChromaRow(const uint16_t* __restrict cbNear, const uint16_t* __restrict cbFar, const uint16_t* __restrict crNear,
                   const uint16_t* __restrict crFar, int cw, float scale, float* __restrict cb, float* __restrict cr) {
    // Doubles 10-bit chroma in both directions. The weights add up to scale, so taking off 512 *
    // scale centres the result on 0: a near 600 and a far 520 give 450 + 130 - 512 = 68, times
    // scale.
    const float near = 0.75f * scale, far = 0.25f * scale, middle = 512.0f * scale;
    int i = 0;
    // Each sample is weighed twice, as itself and as the next one's neighbour: the loop
    // vectorises so.
    for (; i + 1 < cw; ++i) {
        const float b0 = near * cbNear[i] + far * cbFar[i] - middle, b1 = near * cbNear[i + 1] + far * cbFar[i + 1] - middle;
        const float r0 = near * crNear[i] + far * crFar[i] - middle, r1 = near * crNear[i + 1] + far * crFar[i + 1] - middle;
        // Each chroma sample sits on the left pixel of its pair; the right pixel gets the mean of
        // this sample and the next.
        cb[2 * i] = b0;
        cb[2 * i + 1] = 0.5f * (b0 + b1);
        cr[2 * i] = r0;
        cr[2 * i + 1] = 0.5f * (r0 + r1);
    }
    // The last sample has no right neighbour and fills both its pixels. This runs even for one
    // sample, so cw must be at least 1 and the outputs must hold 2 * cw floats.
    cb[2 * i] = cb[2 * i + 1] = near * cbNear[i] + far * cbFar[i] - middle;
    cr[2 * i] = cr[2 * i + 1] = near * crNear[i] + far * crFar[i] - middle;
}

// For chroma already at full width: no interpolation, just the same scaling and centring as
// toneChromaRow, so the rows that come out can be used alike.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void toneChromaRow444(const uint16_t* __restrict cb, const uint16_t* __restrict cr, int w, float scale,
                      float* __restrict cbOut, float* __restrict crOut) {
    const float middle = 512.0f * scale;
    for (int x = 0; x < w; ++x) {
        cbOut[x] = scale * cb[x] - middle;
        crOut[x] = scale * cr[x] - middle;
    }
}

// Brings four full-width rows of colour differences down to one row of 8-bit chroma. The weights
// add up to 8 * 4 = 32, so cbScale and crScale must contain the division by 32. The rows must hold
// 2 * cw values.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void toneChromaOut(const float* __restrict b0, const float* __restrict b1, const float* __restrict b2,
                   const float* __restrict b3, const float* __restrict r0, const float* __restrict r1,
                   const float* __restrict r2, const float* __restrict r3, int cw, float cbScale, float crScale,
                   uint8_t* __restrict u, uint8_t* __restrict v) {
    // Rows weigh 1, 3, 3, 1; columns 1, 2, 1 about the left pixel of each pair.
    auto column = [](const float* a, const float* b, const float* c, const float* d, int x) {
        return a[x] + 3 * (b[x] + c[x]) + d[x];
    };
    // left is passed in so that the first pair can name another column than 2 * i - 1, which would
    // lie before the row.
    auto out = [&](int i, int left) {
        const float b = column(b0, b1, b2, b3, left) + 2 * column(b0, b1, b2, b3, 2 * i) + column(b0, b1, b2, b3, 2 * i + 1);
        const float r = column(r0, r1, r2, r3, left) + 2 * column(r0, r1, r2, r3, 2 * i) + column(r0, r1, r2, r3, 2 * i + 1);
        // 128 is the centre and the half turns the cast's truncation into rounding. The clamp
        // comes before the cast because a float outside the byte's range must not be converted.
        u[i] = uint8_t(int(std::min(std::max(b * cbScale + 128.5f, 0.0f), 255.0f)));
        v[i] = uint8_t(int(std::min(std::max(r * crScale + 128.5f, 0.0f), 255.0f)));
    };
    // At the left edge the first pixel stands in for its missing neighbour.
    out(0, 0);
    for (int i = 1; i < cw; ++i) out(i, 2 * i - 1);
}

namespace {

// Hable's curve as FFmpeg's tonemap filter has it.
constexpr float kHA = 0.15f, kHB = 0.50f, kHC = 0.10f, kHD = 0.20f, kHE = 0.02f, kHF = 0.30f;

inline float clampTo(float v, float top) { return std::min(std::max(v, 0.0f), top); }

// The pixels from x on, one by one (machines without AVX2, the end of a row).
void toneRowFrom(int x, const uint16_t* y, const float* cb, const float* cr, int w, const ToneRowTables& t,
                 uint8_t* yOut, float* bd, float* rd) {
    // The last valid index of each table; clamping to it keeps lookups inside.
    const float linTop = float(t.linearSteps - 1), sdrTop = float(t.sdrSteps - 1);
    const float* m = t.primaries;
    // Adding one half before the cast picks the nearest entry; values below black read entry 0.
    auto toLinear = [&](float v) { return t.toLinear[int(clampTo(v * t.linearIndexScale + 0.5f, linTop))]; };
    auto toSdr = [&](float v) {
        // The table is spaced by the square root, which gives dark values, where steps show most,
        // more of its entries: 0.01 of the range already sits a tenth of the way in.
        const float out = t.toSdr[int(std::min(std::sqrt(std::fabs(v)) * t.sdrIndexScale + 0.5f, sdrTop))];
        // The primaries matrix can give negative components for colours outside the target gamut.
        // They are looked up by size and get their sign back.
        return v < 0 ? -out : out;
    };
    for (; x < w; ++x) {
        const float yl = float(y[x]) * t.yScale + t.yOffset;
        const float lr = toLinear(yl + t.crToR * cr[x]);
        const float lg = toLinear(yl + t.cbToG * cb[x] + t.crToG * cr[x]);
        const float lb = toLinear(yl + t.cbToB * cb[x]);
        // primaries is a 3 x 3 matrix stored row by row, applied to linear light; this is why the
        // table lookup has to come first.
        const float r = m[0] * lr + m[1] * lg + m[2] * lb;
        const float g = m[3] * lr + m[4] * lg + m[5] * lb;
        const float b = m[6] * lr + m[7] * lg + m[8] * lb;
        // The brightest component is mapped; the others keep their ratio to it.
        const float sig = std::max(std::max(r, g), std::max(b, 1e-6f));
        const float num = sig * (sig * kHA + kHC * kHB) + kHD * kHE;
        const float den = sig * (sig * kHA + kHB) + kHD * kHF;
        // The curve is num / den - kHE / kHF, written over one denominator to save a division,
        // then divided by sig to give one factor for all three components. The floor of 1e-6 on
        // sig keeps black from dividing by zero.
        const float s = (num - (kHE / kHF) * den) * t.hableScale / (den * sig);
        const float ro = toSdr(r * s), go = toSdr(g * s), bo = toSdr(b * s);
        const float yy = t.kr * ro + t.kg * go + t.kb * bo;
        // Limited-range luma: 1.0 gives 235.5, cut to 235. The clamp is at the byte's limits, so
        // values above white may pass 235.
        yOut[x] = uint8_t(int(clampTo(yy * 219.0f + 16.5f, 255.0f)));
        // The differences stay signed floats at full width, the kind of row toneChromaOut
        // averages.
        bd[x] = bo - yy;
        rd[x] = ro - yy;
    }
}

// Lets single functions use AVX2 and FMA while the rest of the file keeps the baseline. They may
// run only after toneMapRow's check of the processor.
#define KX_AVX2 __attribute__((target("avx2,fma")))

// Reads eight table entries at once. The clamp to 0 and top keeps the gather inside the table; the
// conversion truncates, so callers add the half for rounding themselves. The 4 is the size of a
// float in bytes.
KX_AVX2 inline __m256 gatherAt(const float* table, __m256 index, __m256 top) {
    const __m256 i = _mm256_min_ps(_mm256_max_ps(index, _mm256_setzero_ps()), top);
    return _mm256_i32gather_ps(table, _mm256_cvttps_epi32(i), 4);
}

// By the square root (x times its reciprocal root: close enough for a table's step), the
// sign kept.
KX_AVX2 inline __m256 signedBySqrt(const float* table, __m256 v, __m256 scale, __m256 top) {
    // -0.0f has just the sign bit set, so it serves as the mask both to strip the sign and to pick
    // it out.
    const __m256 sign = _mm256_set1_ps(-0.0f);
    // Zero needs the small floor: its reciprocal root is infinite, and zero times that would be
    // NaN instead of index 0.
    const __m256 a = _mm256_max_ps(_mm256_andnot_ps(sign, v), _mm256_set1_ps(1e-20f));
    const __m256 i = _mm256_fmadd_ps(_mm256_mul_ps(a, _mm256_rsqrt_ps(a)), scale, _mm256_set1_ps(0.5f));
    // The sign is put back with a plain OR, which works as long as the table's entries are not
    // negative themselves.
    return _mm256_or_ps(gatherAt(table, i, top), _mm256_and_ps(v, sign));
}

// The same eight pixels at a time, with the tables read by gathers (which the compiler
// does not use by itself).
KX_AVX2 void toneRowAvx2(const uint16_t* y, const float* cb, const float* cr, int w, const ToneRowTables& t,
                         uint8_t* yOut, float* bd, float* rd) {
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    const __m256 ys = _mm256_set1_ps(t.yScale), yo = _mm256_set1_ps(t.yOffset);
    const __m256 crR = _mm256_set1_ps(t.crToR), cbG = _mm256_set1_ps(t.cbToG), crG = _mm256_set1_ps(t.crToG),
                 cbB = _mm256_set1_ps(t.cbToB);
    const __m256 linScale = _mm256_set1_ps(t.linearIndexScale), linTop = _mm256_set1_ps(float(t.linearSteps - 1));
    __m256 m[9];
    for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(t.primaries[i]);
    const __m256 hA = _mm256_set1_ps(kHA), hCB = _mm256_set1_ps(kHC * kHB), hDE = _mm256_set1_ps(kHD * kHE),
                 hB = _mm256_set1_ps(kHB), hDF = _mm256_set1_ps(kHD * kHF), hEF = _mm256_set1_ps(kHE / kHF),
                 hk = _mm256_set1_ps(t.hableScale), least = _mm256_set1_ps(1e-6f);
    const __m256 sdrScale = _mm256_set1_ps(t.sdrIndexScale), sdrTop = _mm256_set1_ps(float(t.sdrSteps - 1));
    const __m256 kr = _mm256_set1_ps(t.kr), kg = _mm256_set1_ps(t.kg), kb = _mm256_set1_ps(t.kb);
    const __m256 y219 = _mm256_set1_ps(219.0f), y16 = _mm256_set1_ps(16.5f), top8 = _mm256_set1_ps(255.0f);
    int x = 0;
    // Only whole groups of eight, so no load or store goes past w.
    for (; x + 8 <= w; x += 8) {
        // Eight 16-bit codes are widened to 32 bits for the conversion to float; the unaligned
        // load lets rows start anywhere.
        const __m256i codes = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)));
        const __m256 yl = _mm256_fmadd_ps(_mm256_cvtepi32_ps(codes), ys, yo);
        const __m256 u = _mm256_loadu_ps(cb + x), v = _mm256_loadu_ps(cr + x);
        // The inner step forms the component from luma and chroma, the outer one turns it into a
        // table index with the half already added.
        const __m256 lr = gatherAt(t.toLinear, _mm256_fmadd_ps(_mm256_fmadd_ps(crR, v, yl), linScale, half), linTop);
        const __m256 lg = gatherAt(t.toLinear, _mm256_fmadd_ps(_mm256_fmadd_ps(cbG, u, _mm256_fmadd_ps(crG, v, yl)), linScale, half), linTop);
        const __m256 lb = gatherAt(t.toLinear, _mm256_fmadd_ps(_mm256_fmadd_ps(cbB, u, yl), linScale, half), linTop);
        const __m256 r = _mm256_fmadd_ps(m[0], lr, _mm256_fmadd_ps(m[1], lg, _mm256_mul_ps(m[2], lb)));
        const __m256 g = _mm256_fmadd_ps(m[3], lr, _mm256_fmadd_ps(m[4], lg, _mm256_mul_ps(m[5], lb)));
        const __m256 b = _mm256_fmadd_ps(m[6], lr, _mm256_fmadd_ps(m[7], lg, _mm256_mul_ps(m[8], lb)));
        const __m256 sig = _mm256_max_ps(_mm256_max_ps(r, g), _mm256_max_ps(b, least));
        const __m256 num = _mm256_fmadd_ps(sig, _mm256_fmadd_ps(sig, hA, hCB), hDE);
        const __m256 den = _mm256_fmadd_ps(sig, _mm256_fmadd_ps(sig, hA, hB), hDF);
        // fnmadd gives num - hEF * den in one step, the same fraction as s in toneRowFrom; a
        // change to the curve has to be made in both.
        const __m256 s = _mm256_div_ps(_mm256_mul_ps(_mm256_fnmadd_ps(hEF, den, num), hk), _mm256_mul_ps(den, sig));
        const __m256 ro = signedBySqrt(t.toSdr, _mm256_mul_ps(r, s), sdrScale, sdrTop);
        const __m256 go = signedBySqrt(t.toSdr, _mm256_mul_ps(g, s), sdrScale, sdrTop);
        const __m256 bo = signedBySqrt(t.toSdr, _mm256_mul_ps(b, s), sdrScale, sdrTop);
        const __m256 yy = _mm256_fmadd_ps(kr, ro, _mm256_fmadd_ps(kg, go, _mm256_mul_ps(kb, bo)));
        const __m256 yq = _mm256_min_ps(_mm256_max_ps(_mm256_fmadd_ps(yy, y219, y16), zero), top8);
        const __m256i yi = _mm256_cvttps_epi32(yq);
        // The 256-bit pack works within each half and would mix up the pixel order, so the two
        // halves are split and packed as 128-bit values.
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(yi), _mm256_extracti128_si256(yi, 1));
        // The second pack doubles the eight bytes, and the low half alone is stored, so exactly
        // eight pixels are written.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(yOut + x), _mm_packus_epi16(words, words));
        _mm256_storeu_ps(bd + x, _mm256_sub_ps(bo, yy));
        _mm256_storeu_ps(rd + x, _mm256_sub_ps(ro, yy));
    }
    // Finishes the last w % 8 pixels: a width of 1923 leaves x at 1920 and three for the plain
    // loop. Rows narrower than eight are done there whole.
    toneRowFrom(x, y, cb, cr, w, t, yOut, bd, rd);
}

}  // namespace

// Maps one row of 10-bit luma with its centred full-width chroma to 8-bit luma and two rows of
// colour differences. The two paths may differ slightly, as the vector one uses an approximate
// square root.
void toneMapRow(const uint16_t* y, const float* cb, const float* cr, int w, const ToneRowTables& t, uint8_t* yOut,
                float* bMinusY, float* rMinusY) {
    // The processor is asked once, at the first call, and C++ makes that initialisation
    // thread-safe. Both features are tested because the vector code is built with both.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2)
        toneRowAvx2(y, cb, cr, w, t, yOut, bMinusY, rMinusY);
    else
        toneRowFrom(0, y, cb, cr, w, t, yOut, bMinusY, rMinusY);
}

}  // namespace kx
