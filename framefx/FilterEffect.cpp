/*
 * Renders picture effects from src into dst for the rows first to first + count - 1, so that a
 * frame can be split into bands. An effect casts its record, falls back to copyFrameData for a
 * null record or, in many cases, a neutral setting, and then takes a packed or a planar path.
 * Swirl, Pinch and Bulge hand a coordinate mapping to warp, while ZoomBlur and MotionBlur hand tap
 * positions to two common blur loops. Many effects read pixels away from the one they write, so
 * src must keep its original content during the call. Two things outlive a call: the Ripple
 * tables, guarded by the record's lock, and the random state of GroundGlass.
 */
#include "FilterEffect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using namespace fxframe;

namespace fxeffects {

namespace {

// Bytes per pixel of the packed formats the effects process (all but BGR24, which only Sketch reads).
int effectBytes(int format) { return format == FRAMEFX_FMT_BGR24 ? 0 : packedBytes(format); }

// Truncation toward zero that stays defined for values far outside the int range.
int toInt(double v)
{
    // NaN is the one value that differs from itself. It and values beyond the int range are
    // handled before the cast, because converting them to int is undefined.
    if (!(v == v))
        return 0;
    if (v > 1e9)
        return 1000000000;
    if (v < -1e9)
        return -1000000000;
    return int(v);
}

// Copying the smaller of the two line sizes keeps the copy inside both rows when their padding
// differs.
void copyPlaneRows(AVFrame* dst, const AVFrame* src, int plane, int first, int count)
{
    const int bytes = std::min(dst->linesize[plane], src->linesize[plane]);
    for (int y = first; y < first + count; ++y)
        std::memcpy(row(dst, plane, y), row(src, plane, y), size_t(bytes));
}

// Chroma rows [first, first + count) clipped to the chroma plane.
int clipChromaCount(int first, int count, int chromaH) { return std::max(0, std::min(count, chromaH - first)); }

// ---------------------------------------------------------------- warps

template <class Map>
void warp(AVFrame* dst, const AVFrame* src, int first, int count, double cx, double cy, double radius, Map map)
{
    // The mapping runs backwards: for a destination pixel it finds the source point to read, so
    // the output has no holes. Positions are fractions of width and height, which makes the circle
    // of the given radius an ellipse on a frame that is not square.
    const int W = src->width, H = src->height, format = src->format;
    if (W < 1)
        return;
    const double stepX = 1.0 / W;
    auto position = [&](double nx, double ny, double& sx, double& sy) {
        const double dx = nx - cx, dy = ny - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        // The mapping is called only strictly inside the radius. Swirl and Bulge divide by the
        // radius and rely on this, since no distance is below a radius of 0.
        if (d < radius) {
            map(dx, dy, d, sx, sy);
        } else {
            sx = nx;
            sy = ny;
        }
    };
    if (int bpp = effectBytes(format)) {
        for (int y = first; y < first + count; ++y) {
            const double ny = double(y) / H;
            uint8_t* out = row(dst, 0, y);
            double nx = 0;
            for (int x = 0; x < W; ++x, nx += stepX) {
                double sx, sy;
                position(nx, ny, sx, sy);
                const int c = clampIndex(sx * W, W), r = clampIndex(sy * H, H);
                std::memcpy(out + x * bpp, row(src, 0, r) + c * bpp, size_t(bpp));
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            const double ny = double(y) / H;
            uint8_t* outY = row(dst, 0, y);
            const bool chroma = (i % 2) == 0;
            // Chroma has half the rows, so it is written on alternate luma rows of the band. With
            // first = 4, i = 2 is luma row 6 and chroma row 3; i = 3 writes luma alone.
            const int cy2 = first / 2 + i / 2;
            uint8_t* outU = chroma ? row(dst, 1, cy2) : nullptr;
            uint8_t* outV = chroma ? row(dst, 2, cy2) : nullptr;
            double nx = 0;
            for (int x = 0; x < W; ++x, nx += stepX) {
                double sx, sy;
                position(nx, ny, sx, sy);
                outY[x] = row(src, 0, clampIndex(sy * H, H))[clampIndex(sx * W, W)];
                if (chroma && (x % 2) == 0) {
                    // The source point is a fraction of the frame, so scaling it by the chroma
                    // size finds the matching colour sample without a second mapping.
                    const int r = clampIndex(sy * CH, CH), c = clampIndex(sx * CW, CW);
                    outU[x / 2] = row(src, 1, r)[c];
                    outV[x / 2] = row(src, 2, r)[c];
                }
            }
        }
    }
}

// ---------------------------------------------------------------- nine-tap blurs

const int kTapWeights[9] = {19, 15, 11, 6, 26, 19, 15, 11, 6};
// These weights add up to 256 and the luma weights above to 128, which is why the sums are divided
// by 256 and 128. A changed weight must keep its total, or flat areas change brightness or tint.
// Entry 4 belongs to the pixel itself.
const int kChromaTapWeights[9] = {19, 30, 11, 12, 102, 38, 15, 23, 6};

// Limits luma to 16..235, tested on the undivided sum: 2048 >> 7 is 16, and 30207 is the largest
// sum that still gives 235.
inline uint8_t lumaFromSum(int s) { return uint8_t(s < 2048 ? 16 : (s > 30207 ? 235 : s >> 7)); }
// The same for chroma with the range 16..240: 4096 / 256 is 16, and 61695 is the largest sum that
// still gives 240.
inline uint8_t chromaFromSum(int s) { return uint8_t(s < 4096 ? 16 : (s > 61695 ? 240 : s / 256)); }

// Runs a nine-tap blur. rowTaps(y, taps) fills the tap rows of row y in a plane of
// height h; colTaps(x, taps) the tap columns of column x (called once per pixel, in order).
struct TapPlane {
    const AVFrame* src;
    AVFrame* dst;
    int plane, width, height;
};

// The nine tap rows are looked up once per output row and the nine tap columns once per pixel. Tap
// m pairs row m with column m, so the taps lie along a line and do not form a 9 x 9 block.
template <class RowTaps, class ColTaps>
void blurPackedRows(AVFrame* dst, const AVFrame* src, int first, int count, int bpp, RowTaps rowTaps, ColTaps colTapsFactory)
{
    const int W = src->width, H = src->height;
    int ry[9], cx[9];
    for (int y = first; y < first + count; ++y) {
        rowTaps(y, H, ry);
        // Built anew for each row because the column function may carry state from pixel to pixel.
        // The one from ZoomBlur does, and has to start again at x = 0.
        auto colTaps = colTapsFactory(W);
        uint8_t* out = row(dst, 0, y);
        const uint8_t* self = row(src, 0, y);
        const uint8_t* rows[9];
        for (int m = 0; m < 9; ++m)
            rows[m] = row(src, 0, ry[m]);
        for (int x = 0; x < W; ++x) {
            colTaps(x, cx);
            for (int ch = 0; ch < 3; ++ch) {
                int s = 0;
                for (int m = 0; m < 9; ++m)
                    s += kTapWeights[m] * rows[m][cx[m] * bpp + ch];
                // The weights total 128, so the result cannot exceed 255 and needs no clamp: 255 *
                // 128 >> 7 is 255.
                out[x * bpp + ch] = uint8_t(s >> 7);
            }
            // Alpha comes from the pixel itself, so the blur does not soften the transparency.
            if (bpp == 4)
                out[x * 4 + 3] = self[x * 4 + 3];
        }
    }
}

// Works like blurPackedRows on one plane with one byte per sample. The chroma flag selects the
// weights and the matching limiter together; the two must not be mixed, since their totals differ.
template <class RowTaps, class ColTaps>
void blurPlaneRows(const TapPlane& p, int first, int count, bool chroma, RowTaps rowTaps, ColTaps colTapsFactory)
{
    int ry[9], cx[9];
    const int* weights = chroma ? kChromaTapWeights : kTapWeights;
    for (int y = first; y < first + count; ++y) {
        rowTaps(y, p.height, ry);
        auto colTaps = colTapsFactory(p.width);
        uint8_t* out = row(p.dst, p.plane, y);
        const uint8_t* rows[9];
        for (int m = 0; m < 9; ++m)
            rows[m] = row(p.src, p.plane, ry[m]);
        for (int x = 0; x < std::max(p.width, 1); ++x) {
            colTaps(x, cx);
            int s = 0;
            for (int m = 0; m < 9; ++m)
                s += weights[m] * rows[m][cx[m]];
            out[x] = chroma ? chromaFromSum(s) : lumaFromSum(s);
        }
    }
}

// ---------------------------------------------------------------- mirror moves

double foldShift(double r, int length)
{
    // A picture followed by its mirror image repeats after two lengths, so the shift is reduced to
    // -length..length without changing the result. For length 100, a shift of 250 becomes 50, 130
    // becomes -70 and -130 becomes 70.
    double d = std::fmod(r, 2.0 * length);
    if (d > length)
        d -= 2.0 * length;
    else if (d < -length)
        d += 2.0 * length;
    return d;
}

// Gives the source index for output index i after a shift by d, filling the uncovered end with a
// mirror image. For length 5, d = 2 yields 1 0 0 1 2 and d = -2 yields 2 3 4 4 3. It needs d
// within -length..length, as foldShift returns it; otherwise the index leaves the line.
inline int mirrorIndex(int i, int d, int length)
{
    if (d >= 0)
        return i < d ? d - 1 - i : i - d;
    const int k = -d;
    return i < length - k ? i + k : 2 * length - 1 - k - i;
}

void mirrorLine(uint8_t* out, const uint8_t* in, int length, int d, int bpp)
{
    for (int i = 0; i < length; ++i)
        std::memcpy(out + i * bpp, in + mirrorIndex(i, d, length) * bpp, size_t(bpp));
}

bool sameSize(const AVFrame* a, const AVFrame* b) { return a->width == b->width && a->height == b->height; }

// ---------------------------------------------------------------- misc

int integerLength(int p, int q)
{
    // Approximates the length of (p, q) in whole numbers: the larger side is the first guess, and
    // two Newton steps for the square root follow. For (100, 100) the guess 100 becomes 150 and
    // then 141. The zero case must leave early, because m is a divisor.
    const long long m = std::max(std::llabs(p), std::llabs(q));
    if (m == 0)
        return 0;
    // The squares are taken in 64 bits, since those of large int coordinates would overflow.
    const long long s = (long long)p * p + (long long)q * q;
    const long long t = (m + s / m) / 2;
    return int((t + s / t) / 2);
}

// One random sequence for the whole process, carried on from row to row and from frame to frame.
// Loads and stores are separate relaxed operations, so with bands running at once the pattern
// depends on their timing.
std::atomic<uint32_t> g_groundGlassState{1};

// Advances the state modulo 2^32 and returns 15 of its upper bits, a value of 0..32767. A state of
// 1 becomes 2745024 and yields 41.
inline uint32_t nextDraw(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

} // namespace

// Sets the point where the sequence continues. Rendering the same bands one after another from the
// same state repeats the same grain.
void resetGroundGlassState(uint32_t state) { g_groundGlassState.store(state, std::memory_order_relaxed); }

// ---------------------------------------------------------------- Swirl, Pinch, Bulge

void Swirl(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<SwirlParams*>(params);
    // Negative angles also end here, so the picture turns in one direction only.
    if (!p || p->angle < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const double cx = p->centerX, cy = p->centerY, R = p->radius, A = p->angle;
    warp(dst, src, first, count, cx, cy, R, [&](double dx, double dy, double d, double& sx, double& sy) {
        // The factor t falls from 1 at the centre to 0 at the radius, and its square fades the
        // turn smoothly into the untouched surroundings. With an angle of 180, a pixel halfway out
        // has t = 0.5 and theta = 0.25 * 0.5 * 8 = 1 radian.
        const double t = (R - d) / R;
        const double theta = t * t * (A / 360.0) * 8.0;
        const double s = std::sin(theta), c = std::cos(theta);
        sx = cx + dx * c + dy * s;
        sy = cy + dy * c - dx * s;
    });
}

void Pinch(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<PinchParams*>(params);
    if (!p || p->radius < 0.00001 || p->strength < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const double cx = p->centerX, cy = p->centerY, S = p->strength;
    warp(dst, src, first, count, cx, cy, p->radius, [&](double dx, double dy, double d, double& sx, double& sy) {
        // A factor above 1 reads farther out and so shrinks the picture towards the centre. With S
        // = 0.5 it is 1.5 at the centre, 1.25 at d = 0.25 and 1 at d = 0.5. The radius does not
        // enter the factor; it only decides which pixels are mapped.
        const double k = (0.5 - d) * 2.0 * S + 1.0;
        sx = cx + dx * k;
        sy = cy + dy * k;
    });
}

void Bulge(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<BulgeParams*>(params);
    if (!p || p->radius < 0.00001 || p->strength < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const double cx = p->centerX, cy = p->centerY, R = p->radius, S = p->strength;
    warp(dst, src, first, count, cx, cy, R, [&](double dx, double dy, double d, double& sx, double& sy) {
        // A factor below 1 reads closer to the centre and so enlarges. With R = S = 0.5 the centre
        // has k = 0.5, squared 0.25, which is a fourfold enlargement; at d = R the factor reaches
        // 1 and meets the unchanged picture without a step.
        const double k = 1.0 - ((R - d) / R) * S;
        sx = cx + dx * (k * k);
        sy = cy + dy * (k * k);
    });
}

// ---------------------------------------------------------------- Ripple

void InitRippleTable1(RippleParams* p)
{
    if (!p)
        return;
    const int side = RippleParams::kWaveSide;
    // The size of this table is fixed, so an existing buffer is filled again in place. If the
    // allocation fails, wave stays null, which the caller tests.
    if (!p->tables.wave) {
        p->tables.wave = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * side * side));
        if (!p->tables.wave)
            return;
    }
    const double P = p->waveDensity, A = p->amplitude;
    // Wave length in table columns; a higher density shortens it, and a density of 101 would
    // divide by zero. A density of 10 gives 1024 / 91, about 11.25. Ripple computes the same value
    // and both must agree.
    const double period = 1024.0 / (101.0 - P);
    const double twoPi = 2.0 * M_PI;
    double w[RippleParams::kWaveSide];
    for (int k = 0; k < side; ++k)
        w[k] = std::sin(k * twoPi / period) * (A * 1.024 * 1024.0);
    for (int i = 0; i < side; ++i) {
        // Row i belongs to distance i. Ripple multiplies the entry by the pixel's offset, which
        // cancels the 1 / i and leaves a shift that shrinks linearly with distance. With amplitude
        // 50 on a frame 1024 pixels long, the peak at distance 100 is 473, and 100 * 473 >> 10
        // moves the pixel by 46. Row 0 is zero, so the centre stays in place.
        const double g = i == 0 ? 0.0 : 1.0 / i - 1.0 / 1024.0;
        int32_t* out = p->tables.wave + (size_t)i * side;
        for (int k = 0; k < side; ++k)
            out[k] = int32_t(toInt(w[k] * g));
    }
}

void InitRippleTable2(RippleParams* p, int maxDimension)
{
    if (!p)
        return;
    // This table depends on the frame size, so it is replaced rather than refilled. Pointer and
    // count are cleared before the allocation, so that an early return leaves no pointer to freed
    // memory.
    std::free(p->tables.distance);
    p->tables.distance = nullptr;
    p->tables.distanceCount = 0;
    if (maxDimension <= 0)
        return;
    p->tables.distance = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(maxDimension)));
    if (!p->tables.distance)
        return;
    // Scales pixel distances to the 1024 rows of the wave table, so ripples keep their proportion
    // at different frame sizes. For a largest side of 2048 the unit is 0.5, and offset 600 becomes
    // row 300.
    const double unit = 1024.0 / maxDimension;
    for (int i = 0; i < maxDimension; ++i)
        p->tables.distance[i] = int32_t(i * unit);
}

void Ripple(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<RippleParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const int M = std::max(W, H);
    const double P = p->waveDensity, A = p->amplitude, phase = p->phase;
    // A density of 101 or more has no wave period inside the table: leave the picture as it is.
    const double period = 1024.0 / (101.0 - P);
    // The limits on period keep h below in 1..1024: a zero h would break the remainder, and a
    // larger one would run past a table row. The comparisons are written so that NaN fails them
    // too.
    if (!(P < 101.0) || !(period >= 1.0 && period < 1025.0) || !(std::fabs(A) < 1e6) || !std::isfinite(phase)) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int pKey = int(P), aKey = int(A);
    auto& t = p->tables;
    auto stale = [&] {
        return !t.wave || t.waveDensityKey != pKey || t.amplitudeKey != aKey || !t.distance || t.distanceCount != M;
    };
    // The shared lock is held until the function returns, so no other band can replace the tables
    // while this one reads them.
    std::shared_lock<std::shared_mutex> shared(p->tableLock);
    while (stale()) {
        // A shared_mutex cannot be upgraded from shared to exclusive, so the shared lock is
        // dropped first. Taking the exclusive one while still holding it would deadlock.
        shared.unlock();
        {
            std::unique_lock<std::shared_mutex> exclusive(p->tableLock);
            // Another band may have built the tables between the unlock and this point, so the
            // tests are repeated and finished work is not done twice.
            if (!t.wave || t.waveDensityKey != pKey || t.amplitudeKey != aKey) {
                InitRippleTable1(p);
                // Leaving the loop here releases the exclusive lock and keeps the shared one
                // unlocked, which the test after the loop recognises as failure.
                if (!t.wave)
                    break;
                t.waveCount = RippleParams::kWaveSide * RippleParams::kWaveSide;
                t.waveDensityKey = pKey;
                t.amplitudeKey = aKey;
            }
            if (!t.distance || t.distanceCount != M) {
                InitRippleTable2(p, M);
                if (!t.distance)
                    break;
                t.distanceCount = M;
            }
        }
        // The loop condition is checked again under the shared lock, because a call with another
        // frame size could have replaced the tables in the gap.
        shared.lock();
    }
    if (!shared.owns_lock()) { // out of memory
        copyFrameData(dst, src, first, count);
        return;
    }

    const int h = int(period);
    // Turns the phase into a column offset, 20 units being one full cycle. With h = 11, phase 5
    // gives 2.75, cut to 2, so l = 9. Subtracting from h keeps l positive for phases of either
    // sign, so the remainder taken later cannot be negative.
    const int l = h - int(std::fmod(std::trunc(h * phase / 20.0), double(h)));
    const int32_t* T1 = t.wave;
    const int32_t* T2 = t.distance;
    const int side = RippleParams::kWaveSide;
    auto sourceOf = [&](int x, int y, int& sx, int& sy) {
        const int u = x + (W / -2), v = y - H / 2;
        const long long c1 = T2[std::abs(u)], c2 = T2[std::abs(v)];
        const long long e = std::max(c1, c2);
        // One Newton step from the larger offset approximates the distance without a square root.
        // Offsets of 300 and 400 give (400 + 250000 / 400) >> 1 = 512, where the exact length is
        // 500. A zero e is the centre and must not be divided by.
        long long D = e == 0 ? 0 : (e + (c1 * c1 + c2 * c2) / e) >> 1;
        if (D > side - 1)
            D = side - 1;
        // D selects the row and thus the strength, while D added to the phase offset selects the
        // place in the wave, so rings of equal distance move together. Entries carry ten
        // fractional bits, removed by the shifts below.
        const long long C = T1[D * side + (l + D) % h];
        sx = clampInt(int(((u * C) >> 10) + x), 0, W - 1);
        sy = clampInt(int(((v * C) >> 10) + y), 0, H - 1);
    };
    if (int bpp = effectBytes(format)) {
        for (int y = first; y < first + count; ++y) {
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                int sx, sy;
                sourceOf(x, y, sx, sy);
                std::memcpy(out + x * bpp, row(src, 0, sy) + sx * bpp, size_t(bpp));
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        for (int y = first; y < first + count; ++y) {
            uint8_t* outY = row(dst, 0, y);
            const bool chroma = (y % 2) == 0;
            uint8_t* outU = chroma ? row(dst, 1, y / 2) : nullptr;
            uint8_t* outV = chroma ? row(dst, 2, y / 2) : nullptr;
            for (int x = 0; x < W; ++x) {
                int sx, sy;
                sourceOf(x, y, sx, sy);
                outY[x] = row(src, 0, sy)[sx];
                if (chroma && (x % 2) == 0) {
                    // Halving the luma position finds the colour sample, and the limit keeps it
                    // inside the chroma plane at the last row and column.
                    const int r = std::min(sy / 2, CH - 1), c = std::min(sx / 2, CW - 1);
                    outU[x / 2] = row(src, 1, r)[c];
                    outV[x / 2] = row(src, 2, r)[c];
                }
            }
        }
    }
}

// ---------------------------------------------------------------- Zoom Blur, Motion Blur

void ZoomBlur(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<ZoomBlurParams*>(params);
    if (!p || p->strength < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const double s = p->strength, step = s / 100.0;
    auto rowTapsFor = [s](int centre) {
        return [s, centre](int y, int height, int* taps) {
            // The gap between taps grows with the distance from the centre row, which makes the
            // streaks radial. With s = 10, centre 240 and y = 140 the gap is 10, and the taps run
            // from row 100 to row 180.
            const double dy = double(centre - y) * s / 100.0;
            for (int m = 0; m < 9; ++m)
                taps[m] = clampInt(toInt((m - 4) * dy + y), 0, height - 1);
        };
    };
    auto colTapsFor = [s, step](int centre) {
        return [s, step, centre](int width) {
            // Starts with the gap for x = 0 and loses one step per pixel, which gives (centre - x)
            // * s / 100 without a multiplication. This holds only if the function is called once
            // for each x, in rising order.
            double dx = s * centre / 100.0;
            return [dx, step, width](int x, int* taps) mutable {
                for (int m = 0; m < 9; ++m)
                    taps[m] = clampInt(toInt((m - 4) * dx + x), 0, width - 1);
                dx -= step;
            };
        };
    };
    const int Cx = toInt(W * p->centerX), Cy = toInt(H * p->centerY);
    if (int bpp = effectBytes(format)) {
        blurPackedRows(dst, src, first, count, bpp, rowTapsFor(Cy), colTapsFor(Cx));
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        blurPlaneRows(TapPlane{src, dst, 0, W, H}, first, count, false, rowTapsFor(Cy), colTapsFor(Cx));
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        // The centre is found again in chroma coordinates. The gaps are proportional to the
        // distance from it, so the colour streaks keep the proportions of the luma streaks.
        const int ccx = toInt(CW * p->centerX), ccy = toInt(CH * p->centerY);
        // Rounding the count up includes the chroma row of a last single luma row, and the
        // clipping keeps the result inside the plane. A band of 5 rows starting at 4 asks for
        // chroma rows 2 to 4.
        const int cFirst = first / 2, cCount = clipChromaCount(cFirst, (count + 1) / 2, CH);
        for (int plane = 1; plane <= 2; ++plane)
            blurPlaneRows(TapPlane{src, dst, plane, CW, CH}, cFirst, cCount, true, rowTapsFor(ccy), colTapsFor(ccx));
    }
}

void MotionBlur(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<MotionBlurParams*>(params);
    if (!p || p->distance < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const double a = p->angle * 3.141592653 / 180.0;
    // Splits the tap gap into a row part and a column part. At angle 0 the row part is 0 and the
    // streak is horizontal; at 90 degrees it is vertical. With distance 2 and angle 0, pixel x =
    // 10 reads columns 2, 4 and so on up to 18.
    const double f = std::sin(a) * p->distance, g = std::cos(a) * p->distance;
    auto rowTaps = [f](int y, int height, int* taps) {
        for (int m = 0; m < 9; ++m)
            taps[m] = clampInt(toInt(y + (m - 4) * f), 0, height - 1);
    };
    auto colTaps = [g](int width) {
        return [g, width](int x, int* taps) {
            for (int m = 0; m < 9; ++m)
                taps[m] = clampInt(toInt((m - 4) * g + x), 0, width - 1);
        };
    };
    if (int bpp = effectBytes(format)) {
        blurPackedRows(dst, src, first, count, bpp, rowTaps, colTaps);
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        blurPlaneRows(TapPlane{src, dst, 0, W, H}, first, count, false, rowTaps, colTaps);
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        const int cFirst = first / 2, cCount = clipChromaCount(cFirst, (count + 1) / 2, CH);
        for (int plane = 1; plane <= 2; ++plane)
            blurPlaneRows(TapPlane{src, dst, plane, CW, CH}, cFirst, cCount, true, rowTaps, colTaps);
    }
}

// ---------------------------------------------------------------- Ground Glass

void GroundGlass(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<GroundGlassParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const int r = toInt(p->displacement);
    // A reach of half the frame or more is not applied. The test also covers tiny frames, because
    // r is at least 1 when the loops run, so both sides have at least 4 pixels.
    if (r <= 0 || r >= W / 2 || r >= H / 2) {
        copyFrameData(dst, src, first, count);
        return;
    }
    // Maps a draw of 0..32767 to -r..r. With r = 5, a draw of 0 gives -5, 16384 gives 0 and 32767
    // gives 5.
    auto offset = [r](uint32_t v) { return int((v * uint32_t(2 * r)) / 32767u) - r; };
    if (int bpp = effectBytes(format)) {
        for (int y = first; y < first + count; ++y) {
            uint32_t state = g_groundGlassState.load(std::memory_order_relaxed);
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                // The column is drawn before the row. Swapping the two changes the picture
                // produced from a given state.
                const int ox = offset(nextDraw(state));
                const int oy = offset(nextDraw(state));
                const int sx = clampInt(x + ox, 0, W - 1), sy = clampInt(y + oy, 0, H - 1);
                std::memcpy(out + x * bpp, row(src, 0, sy) + sx * bpp, size_t(bpp));
            }
            g_groundGlassState.store(state, std::memory_order_relaxed);
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        // Planar frames are scattered in blocks of 2 x 2 luma pixels, because one chroma sample
        // covers such a block and has to move with it.
        for (int i = 0; i < count; i += 2) {
            const int y = first + i;
            const int rows = std::min(2, count - i);
            for (int x = 0; x < W; x += 2) {
                uint32_t state = g_groundGlassState.load(std::memory_order_relaxed);
                // Clearing the lowest bit makes the offset even, so a block lands on a whole
                // chroma sample. Odd values go down, also below zero: 5 becomes 4 and -5 becomes
                // -6.
                const int dx = offset(nextDraw(state)) & ~1;
                const int dy = offset(nextDraw(state)) & ~1;
                g_groundGlassState.store(state, std::memory_order_relaxed);
                const int cols = std::min(2, W - x);
                // The limit is two less than the size, not one, so that both columns and both rows
                // of the block can be read.
                const int sx = clampInt(x + dx, 0, W - 2), sy = clampInt(y + dy, 0, H - 2);
                for (int j = 0; j < rows; ++j)
                    std::memcpy(row(dst, 0, y + j) + x, row(src, 0, sy + j) + sx, size_t(cols));
                row(dst, 1, y / 2)[x / 2] = row(src, 1, sy / 2)[sx / 2];
                row(dst, 2, y / 2)[x / 2] = row(src, 2, sy / 2)[sx / 2];
            }
        }
    }
}

// ---------------------------------------------------------------- Vignette, Focus Color, Comicbook

void Vignette(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<VignetteParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const double cx = p->centerX, cy = p->centerY, r0 = p->innerRadius, r1 = p->outerRadius;
    const int bpp = effectBytes(format);
    const bool squared = bpp == 4;
    // Equal radii (full strength) leave no band to fade across: inside or outside only.
    const bool hardEdge = !(r1 - r0 > 0);
    auto factor = [&](double nx, double ny) {
        const double dx = nx - cx, dy = ny - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < r0)
            return 1.0;
        if (hardEdge || d > r1)
            return 0.0;
        // Runs from 0 at the inner radius to 1 at the outer one. Halfway, u = 0.5 leaves 0.75 of
        // the brightness in four-byte formats, where the square keeps the inner part brighter, and
        // 0.5 in the others.
        const double u = (d - r0) / (r1 - r0);
        return squared ? 1.0 - u * u : 1.0 - u;
    };
    const double stepX = 1.0 / W;
    if (bpp) {
        for (int y = first; y < first + count; ++y) {
            const double ny = double(y) / H;
            const uint8_t* in = row(src, 0, y);
            uint8_t* out = row(dst, 0, y);
            double nx = 0;
            for (int x = 0; x < W; ++x, nx += stepX) {
                const double F = factor(nx, ny);
                for (int ch = 0; ch < 3; ++ch)
                    out[x * bpp + ch] = uint8_t(int(in[x * bpp + ch] * F));
                if (bpp == 4)
                    out[x * 4 + 3] = in[x * 4 + 3];
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        for (int i = 0; i < count; ++i) {
            const int y = first + i;
            const double ny = double(y) / H;
            const uint8_t* inY = row(src, 0, y);
            uint8_t* outY = row(dst, 0, y);
            const bool chroma = (i % 2) == 0;
            const int cr = first / 2 + i / 2;
            double nx = 0;
            for (int x = 0; x < W; ++x, nx += stepX) {
                const double F = factor(nx, ny);
                outY[x] = uint8_t(int(inY[x] * F));
                if (chroma && (x % 2) == 0) {
                    // Colour fades towards 128, its neutral value, where luma fades towards 0;
                    // scaling the raw byte would tint the dark area. A sample of 200 with F = 0.5
                    // becomes 72 * 0.5 + 128 = 164.
                    for (int plane = 1; plane <= 2; ++plane)
                        row(dst, plane, cr)[x / 2] = uint8_t(int((row(src, plane, cr)[x / 2] - 128) * F + 128));
                }
            }
        }
    }
}

void FocusColor(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<FocusColorParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    // The correction is stored in the caller's record. It keeps the outer limit R0 + B from
    // falling below the inner limit R0.
    if (p->bandWidth < 0)
        p->bandWidth = 0;
    initRGB2GrayTable();
    const int W = src->width, H = src->height, format = src->format;
    const double r0 = p->innerRadius, w = p->bandWidth;
    if (packedBytes(format) == 4) {
        // Both radii are fractions of half the frame diagonal. For 800 x 600 that is 500, so an
        // inner radius of 0.3 keeps full colour up to distance 150, and a band of 0.2 fades to
        // grey until 250.
        const int half = integerLength(W, H) >> 1;
        const int Cx = toInt(W * p->centerX), Cy = toInt(H * p->centerY);
        const int R0 = toInt(r0 * half), B = toInt(w * half);
        for (int y = first; y < first + count; ++y) {
            const uint8_t* in = row(src, 0, y);
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                const uint8_t* px = in + x * 4;
                uint8_t* o = out + x * 4;
                const int dist = integerLength(x - Cx, y - Cy);
                if (dist > R0 + B) {
                    const uint8_t g = uint8_t(gray(px[2], px[1], px[0]));
                    o[0] = o[1] = o[2] = g;
                } else if (dist > R0) {
                    const int g = gray(px[2], px[1], px[0]);
                    // The division needs no test for zero: a distance above R0 that is not above
                    // R0 + B exists only if B is at least 1.
                    const double a = double(dist - R0) / B;
                    for (int ch = 0; ch < 3; ++ch)
                        o[ch] = uint8_t(int((g - px[ch]) * a + px[ch]));
                } else {
                    o[0] = px[0];
                    o[1] = px[1];
                    o[2] = px[2];
                }
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        // Luma stays as it is, because removing colour from a planar picture takes nothing more
        // than moving its chroma towards 128.
        copyPlaneRows(dst, src, 0, first, count);
        if (W <= 0)
            return;
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        // Measured on the chroma plane, so the ring has the same place and proportions as one
        // measured on the full frame.
        const int half = integerLength(CW, CH) >> 1;
        const int Cx = toInt(CW * p->centerX), Cy = toInt(CH * p->centerY);
        const int R0 = toInt(r0 * half), B = toInt(half * w);
        // Starts at the chroma row of the first even luma row in the band: first = 4 gives row 2
        // and first = 5 gives row 3.
        const int cFirst = (first + 1) / 2, cCount = clipChromaCount(cFirst, (count + 1) / 2, CH);
        for (int yc = cFirst; yc < cFirst + cCount; ++yc) {
            for (int plane = 1; plane <= 2; ++plane) {
                const uint8_t* in = row(src, plane, yc);
                uint8_t* out = row(dst, plane, yc);
                for (int xc = 0; xc < CW; ++xc) {
                    const int dist = integerLength(xc - Cx, yc - Cy);
                    if (dist > R0 + B)
                        out[xc] = 128;
                    else if (dist > R0)
                        out[xc] = uint8_t(int((128 - in[xc]) * (double(dist - R0) / B) + in[xc]));
                    else
                        out[xc] = in[xc];
                }
            }
        }
    }
}

void Comicbook(AVFrame* dst, const AVFrame* src, FilterParams*, int first, int count)
{
    if (packedBytes(src->format) != 4)
        return;
    const int W = src->width;
    for (int y = first; y < first + count; ++y) {
        const uint8_t* in = row(src, 0, y);
        uint8_t* out = row(dst, 0, y);
        for (int x = 0; x < W; ++x) {
            // The three bytes are read before the first write, so the formulas below work on the
            // original values.
            const int b0 = in[x * 4], b1 = in[x * 4 + 1], b2 = in[x * 4 + 2];
            const int e = std::abs(2 * b0 + b2 - b1), g = std::abs(b2 + 2 * b1 - b0);
            // The factors can reach 765, so products may exceed a byte even after the shift and
            // are capped. For bytes 100, 50, 200 the factors are e = 350 and g = 200, and the
            // results are 68, 273 cut to 255, and 156.
            out[x * 4] = uint8_t(std::min(255, (b1 * e) >> 8));
            out[x * 4 + 1] = uint8_t(std::min(255, (b2 * e) >> 8));
            out[x * 4 + 2] = uint8_t(std::min(255, (b2 * g) >> 8));
        }
    }
}

// ---------------------------------------------------------------- Emboss, Sketch

void Emboss(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<EmbossParams*>(params);
    if (!p || p->strength < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    // Apart from the centre, the weights of either kernel add up to 0, so a flat area keeps its
    // value at any strength and only edges change. At strength 1, a pixel of 100 with 100 on its
    // left and 110 on its right becomes 130.
    static const int kKernel[9] = {-2, -1, 0, -1, 1, 1, 0, 1, 2};
    static const int kChroma[9] = {-2, -2, 0, -2, 4, 2, 0, 2, 2};
    const double s = p->strength;
    double wLuma[9], wChroma[9];
    for (int i = 0; i < 9; ++i) {
        // The centre weight is not scaled, so strength changes the relief and not the brightness.
        // The chroma centre of 4 is undone by the division by 4 further down.
        wLuma[i] = i == 4 ? 1.0 : kKernel[i] * s;
        wChroma[i] = i == 4 ? 4.0 : kChroma[i] * s;
    }
    const int W = src->width, H = src->height, format = src->format;
    auto neighbourhood = [](int y, int x, int w, int h, int* rows, int* cols) {
        // Neighbours outside the picture are replaced by the nearest edge pixel. The limits are
        // those of the picture and not of the band, so rows next to the band are read from src and
        // the bands join without a seam.
        rows[0] = std::max(y - 1, 0);
        rows[1] = y;
        rows[2] = std::min(y + 1, h - 1);
        cols[0] = std::max(x - 1, 0);
        cols[1] = x;
        cols[2] = std::min(x + 1, w - 1);
    };
    if (int bpp = effectBytes(format)) {
        for (int y = first; y < first + count; ++y) {
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                int rs[3], cs[3];
                neighbourhood(y, x, W, H, rs, cs);
                for (int ch = 0; ch < 3; ++ch) {
                    double S = 0;
                    for (int i = 0; i < 9; ++i)
                        S += wLuma[i] * row(src, 0, rs[i / 3])[cs[i % 3] * bpp + ch];
                    S = S < 0 ? 0 : (S > 255 ? 255 : S);
                    out[x * bpp + ch] = uint8_t(int(S));
                }
                if (bpp == 4)
                    out[x * 4 + 3] = row(src, 0, y)[x * 4 + 3];
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        for (int y = first; y < first + count; ++y) {
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                int rs[3], cs[3];
                neighbourhood(y, x, W, H, rs, cs);
                double S = 0;
                for (int i = 0; i < 9; ++i)
                    S += wLuma[i] * row(src, 0, rs[i / 3])[cs[i % 3]];
                S = S < 16 ? 16 : (S > 235 ? 235 : S);
                out[x] = uint8_t(int(S + 0.5));
            }
        }
        // Needed because the chroma count below is raised to at least 1; an empty band would
        // otherwise still write a chroma row.
        if (count <= 0 || W <= 0)
            return;
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        const int cFirst = (first + 1) / 2, cCount = clipChromaCount(cFirst, std::max((count + 1) / 2, 1), CH);
        for (int plane = 1; plane <= 2; ++plane) {
            for (int yc = cFirst; yc < cFirst + cCount; ++yc) {
                uint8_t* out = row(dst, plane, yc);
                for (int xc = 0; xc < CW; ++xc) {
                    int rs[3], cs[3];
                    neighbourhood(yc, xc, CW, CH, rs, cs);
                    double S = 0;
                    for (int i = 0; i < 9; ++i)
                        S += wChroma[i] * row(src, plane, rs[i / 3])[cs[i % 3]];
                    double v = S / 4.0;
                    v = v < 16 ? 16 : (v > 240 ? 240 : v);
                    out[xc] = uint8_t(int(v + 0.5));
                }
            }
        }
    }
}

void Sketch(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<SketchParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    initRGB2GrayTable();
    const int W = src->width, H = src->height, format = src->format;
    const double s = p->strength;
    if (int bpp = packedBytes(format)) {
        const int order = (format == FRAMEFX_FMT_RGB24 || format == FRAMEFX_FMT_RGBA || format == FRAMEFX_FMT_RGB0) ? 1 : 0;
        if (bpp == 4)
            FEAgorithmSet::CopyAlphaData(row(dst, 0, first) + 3, row(src, 0, first) + 3, W, count,
                                         dst->linesize[0] - W * 4, src->linesize[0] - W * 4, 4);
        // The grey image holds the rows of this band alone, so the neighbour rows further down are
        // limited to 0..count - 1 and not to the frame height.
        std::vector<uint8_t> grayImage(size_t(count) * size_t(W), 0);
        rgb2Gray(grayImage.data(), row(src, 0, first), W, count, src->linesize[0] - W * bpp, bpp, order);
        const double b = 1.0 - s;
        const int off = toInt(400.0 * b - 200.0);
        for (int i = 0; i < count; ++i) {
            const uint8_t* g = grayImage.data() + size_t(i) * W;
            const uint8_t* up = grayImage.data() + size_t(std::max(i - 1, 0)) * W;
            const uint8_t* dn = grayImage.data() + size_t(std::min(i + 1, count - 1)) * W;
            const uint8_t* in = row(src, 0, first + i);
            uint8_t* out = row(dst, 0, first + i);
            for (int x = 0; x < W; ++x) {
                const int l = std::max(x - 1, 0), r = std::min(x + 1, W - 1);
                // Six times the pixel minus its four diagonal neighbours leaves twice the grey
                // value in flat areas and more contrast at edges. The offset moves that result
                // from +200 at strength 0 to -200 at strength 1.
                const int m = clampInt(off + 6 * g[x] - (up[l] + up[r] + dn[l] + dn[r]), 0, 255);
                for (int ch = 0; ch < 3; ++ch) {
                    const int v = in[x * bpp + ch];
                    // Blends the original with the drawing. Strength 0 makes b = 1 and returns v
                    // unchanged, and strength 1 returns m. At 0.5, a flat grey of 100 has m = 200
                    // and ends at 150.
                    out[x * bpp + ch] = uint8_t(clampInt(toInt((v - m) * b + m), 0, 255));
                }
            }
        }
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        const int cFirst = first / 2, cCount = clipChromaCount(cFirst, (count + 1) / 2, CH);
        for (int yc = cFirst; yc < cFirst + cCount; ++yc) {
            // A chroma value of 128 carries no colour, so the planar result is a grey drawing.
            std::memset(row(dst, 1, yc), 128, size_t(CW));
            std::memset(row(dst, 2, yc), 128, size_t(CW));
        }
        const int off = toInt(400.0 * s - 200.0 - (s < 0.51 ? 15.0 : 0.0));
        for (int y = first; y < first + count; ++y) {
            const uint8_t* in = row(src, 0, y);
            const uint8_t* up = row(src, 0, std::max(y - 1, 0));
            const uint8_t* dn = row(src, 0, std::min(y + 1, H - 1));
            uint8_t* out = row(dst, 0, y);
            for (int x = 0; x < W; ++x) {
                const int l = std::max(x - 1, 0), r = std::min(x + 1, W - 1);
                const int g = off + 6 * in[x] - (up[l] + up[r] + dn[l] + dn[r]);
                // Keeps the luma in 16..235: values below 32 give 16, 100 gives 84, and 251 or
                // more gives 235.
                out[x] = uint8_t(g < 32 ? 16 : std::min(g, 251) - 16);
            }
        }
    }
}

// ---------------------------------------------------------------- Mirror Move X / Y

void MirrorMoveX(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    if (!sameSize(dst, src))
        return;
    auto* p = static_cast<MirrorMoveXParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const double r = std::trunc(W * p->offset + 0.5);
    // An infinite or NaN offset has no usable shift, and the remainder in foldShift could not be
    // converted to int.
    if (!std::isfinite(r))
        return;
    const int d = int(foldShift(r, W));
    if (int bpp = effectBytes(format)) {
        for (int y = first; y < first + count; ++y)
            mirrorLine(row(dst, 0, y), row(src, 0, y), W, d, bpp);
    } else if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        for (int y = first; y < first + count; ++y)
            mirrorLine(row(dst, 0, y), row(src, 0, y), W, d, 1);
        const int CW = chromaWidth(W), CH = chromaHeight(H);
        // The shift is halved for chroma and then folded over the chroma width. With widths 1000
        // and 500, a shift of 1200 folds to -800 for luma, and its half of 600 folds to -400, so
        // colour stays on its luma.
        const int dc = int(foldShift(std::trunc(r / 2), CW));
        const int cFirst = (first + 1) / 2, cCount = clipChromaCount(cFirst, (count + 1) / 2, CH);
        for (int yc = cFirst; yc < cFirst + cCount; ++yc)
            for (int plane = 1; plane <= 2; ++plane)
                mirrorLine(row(dst, plane, yc), row(src, plane, yc), CW, dc, 1);
    }
}

void MirrorMoveY(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    if (!sameSize(dst, src))
        return;
    auto* p = static_cast<MirrorMoveYParams*>(params);
    if (!p) {
        copyFrameData(dst, src, first, count);
        return;
    }
    const int W = src->width, H = src->height, format = src->format;
    const double r = std::trunc(H * p->offset + 0.5);
    if (!std::isfinite(r))
        return;
    const int d = int(foldShift(r, H));
    // A vertical move leaves the rows themselves intact, so whole lines are copied, limited to the
    // shorter line size of the two frames.
    auto copyRowFrom = [&](int plane, int to, int from) {
        const int bytes = std::min(dst->linesize[plane], src->linesize[plane]);
        std::memcpy(row(dst, plane, to), row(src, plane, from), size_t(bytes));
    };
    if (effectBytes(format) || isPlanar(format)) {
        for (int y = first; y < first + count; ++y)
            copyRowFrom(0, y, mirrorIndex(y, d, H));
    }
    if (isPlanar(format)) {
        copyAlphaBand(dst, src, first, count);
        (void)W;
        const int CH = chromaHeight(H);
        const int dc = int(foldShift(std::trunc(r / 2), CH));
        const int cFirst = (first + 1) / 2, cCount = clipChromaCount(cFirst, std::max((count + 1) / 2, 1), CH);
        for (int yc = cFirst; yc < cFirst + cCount; ++yc)
            for (int plane = 1; plane <= 2; ++plane)
                copyRowFrom(plane, yc, mirrorIndex(yc, dc, CH));
    }
}

// ---------------------------------------------------------------- Tile Scale

void TileScale(AVFrame* dst, const AVFrame* src, FilterParams* params, int first, int count)
{
    auto* p = static_cast<TileScaleParams*>(params);
    if (!p || std::fabs(p->scale - 1.0) < 0.00001) {
        copyFrameData(dst, src, first, count);
        return;
    }
    // Stored back in the caller's record. A scale of 0 gives a tile width of 0, and the test below
    // then returns without drawing.
    if (p->scale < 0)
        p->scale = 0;
    const double s = p->scale;
    const int W = src->width, H = src->height, format = src->format;
    const int bpp = effectBytes(format);
    if (!bpp && !isPlanar(format))
        return;
    const int tw = toInt(W * s + 0.5);
    // Tiles narrower or lower than 2 are refused. This keeps TW, TH and the halved chroma width at
    // 1 or more; a zero would make the loops below endless and the remainders undefined.
    if (tw < 2)
        return;
    const int th = toInt(H * s + 0.5);
    if (th < 2)
        return;
    // The tile height is made even, so a tile covers whole chroma rows.
    const int TW = tw, TH = th & ~1;
    // Places one tile in the middle of the frame. The loops then step back by whole tiles to an
    // origin at or before 0, which keeps y - oy from going negative. With H = 1080 and scale 0.5
    // the tile is 540 high, centred at 270, and the origin becomes -270.
    const int oy0 = toInt((H - TH) * 0.5 + 0.5), ox0 = toInt((W - TW) * 0.5 + 0.5);
    int oy = oy0, ox = ox0;
    while (oy > 0)
        oy -= TH;
    while (ox > 0)
        ox -= TW;
    const double inv = 1.0 / s;

    // Source columns of one tile row, and the source row of an absolute destination row.
    auto tileColumns = [inv](int tileWidth, int srcWidth) {
        // The columns are worked out once and used for every row, since they do not depend on y.
        // At scale 0.5 the step is 2, so tile column 10 reads source column 20; the clamp covers
        // rounding past the last column.
        std::vector<int> cols(static_cast<size_t>(tileWidth));
        double c = 0;
        for (int k = 0; k < tileWidth; ++k, c += inv)
            cols[k] = clampInt(toInt(c + 0.5), 0, srcWidth - 1);
        return cols;
    };
    auto sourceRow = [&](int y) {
        // Takes the absolute row, so bands agree on the pattern wherever they start. With origin
        // -270, tile height 540 and scale 0.5, row 300 is tile row 30 and reads source row 60.
        const int j = (y - oy) % TH;
        return clampInt(toInt(j / s + 0.5), 0, H - 1);
    };
    auto layRow = [](uint8_t* out, const uint8_t* in, const std::vector<int>& cols, int origin, int width, int bytes) {
        const int tileWidth = int(cols.size());
        for (int x = 0; x < width; ++x)
            std::memcpy(out + x * bytes, in + cols[size_t((x - origin) % tileWidth)] * bytes, size_t(bytes));
    };

    const std::vector<int> cols = tileColumns(TW, W);
    const int lumaBytes = bpp ? bpp : 1;
    for (int y = first; y < first + count; ++y)
        layRow(row(dst, 0, y), row(src, 0, sourceRow(y)), cols, ox, W, lumaBytes);
    if (!isPlanar(format))
        return;

    copyAlphaBand(dst, src, first, count);
    const int CW = chromaWidth(W), CH = chromaHeight(H);
    // Chroma uses half the tile width and half the centred position, stepped back again by its own
    // width. For a tile of 960 at 480, that is a width of 480 and an origin of -240.
    const int TWc = TW / 2;
    int oxc = (ox0 + 1) / 2;
    while (oxc > 0)
        oxc -= TWc;
    const std::vector<int> ccols = tileColumns(TWc, CW);
    const int cFirst = (first + 1) / 2, cCount = clipChromaCount(cFirst, std::max((count + 1) / 2, 1), CH);
    for (int yc = cFirst; yc < cFirst + cCount; ++yc) {
        // The row is derived from the luma row 2 * yc, so colour follows the rounding of the luma
        // tiles and does not drift away from them.
        const int sr = std::min(sourceRow(2 * yc) / 2, CH - 1);
        for (int plane = 1; plane <= 2; ++plane)
            layRow(row(dst, plane, yc), row(src, plane, sr), ccols, oxc, CW, 1);
    }
}

} // namespace fxeffects
