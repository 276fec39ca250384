/*
 * Provides the frame validation, row copying, gray conversion and ripple geometry that effects
 * build on. Frame copies work on a band given by first row and row count, with chroma rows derived
 * from the luma rows. Gray conversion reads shared tables, so initRGB2GrayTable() must run first;
 * until then every gray value is 0.
 */
#include "FEAgorithmset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace fxframe {

int32_t g_grayRed[256], g_grayGreen[256], g_grayBlue[256];

bool frameUsable(const AVFrame* f)
{
    if (!f || f->width <= 0 || f->height <= 0)
        return false;
    const int w = f->width;
    // A negative linesize fails this test too, so bottom-up packed frames are rejected.
    if (int bpp = packedBytes(f->format))
        return f->data[0] && f->linesize[0] >= w * bpp;
    if (isPlanar(f->format)) {
        const int cw = chromaWidth(w);
        if (!f->data[0] || !f->data[1] || !f->data[2] || f->linesize[0] < w || f->linesize[1] < cw
            || f->linesize[2] < cw)
            return false;
        if (f->format == FRAMEFX_FMT_YUVA420P && (!f->data[3] || f->linesize[3] < w))
            return false;
        return true;
    }
    return true; // other formats are left alone by every effect
}

static void copyRows(AVFrame* dst, const AVFrame* src, int plane, int first, int count)
{
    // The smaller stride keeps the copy inside both rows; it may include padding bytes.
    const int bytes = std::min(dst->linesize[plane], src->linesize[plane]);
    for (int y = first; y < first + count; ++y)
        std::memcpy(row(dst, plane, y), row(src, plane, y), size_t(bytes));
}

void copyAlphaBand(AVFrame* dst, const AVFrame* src, int firstRow, int rowCount)
{
    if (src->format == FRAMEFX_FMT_YUVA420P)
        copyRows(dst, src, 3, firstRow, rowCount);
}

void copyFrameData(AVFrame* dst, const AVFrame* src, int firstRow, int rowCount)
{
    if (!dst || !src)
        return;
    const int format = src->format;
    // BGR24 matches neither branch, so its frames are not copied.
    if (packedBytes(format) && format != FRAMEFX_FMT_BGR24) {
        copyRows(dst, src, 0, firstRow, rowCount);
    } else if (isPlanar(format)) {
        copyRows(dst, src, 0, firstRow, rowCount);
        // Rounding up leaves a chroma row shared by two bands to the earlier band: a band starting
        // at row 5 begins with chroma row 3. The count is capped at the plane's end, so row 5 of a
        // 6-row frame copies no chroma.
        const int cFirst = (firstRow + 1) / 2;
        const int cCount = std::min((rowCount + 1) / 2, chromaHeight(src->height) - cFirst);
        if (cCount > 0) {
            copyRows(dst, src, 1, cFirst, cCount);
            copyRows(dst, src, 2, cFirst, cCount);
        }
        copyAlphaBand(dst, src, firstRow, rowCount);
    }
}

void initRGB2GrayTable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 256; ++i) {
            // The weights add up to 1024, so a sum can't exceed 255. Each part is truncated on its
            // own: white gives 76 + 149 + 29 = 254.
            g_grayRed[i] = (306 * i) >> 10;
            g_grayGreen[i] = (601 * i) >> 10;
            g_grayBlue[i] = (117 * i) >> 10;
        }
    });
}

// Writes gray bytes without gaps between rows, while srcSkip is the number of bytes from the end
// of one source row to the next.
void rgb2Gray(uint8_t* dst, const uint8_t* src, int width, int rows, int srcSkip, int bytesPerPixel, int order)
{
    if (!dst || !src || (order != 0 && order != 1))
        return;
    const int ri = order == 1 ? 0 : 2;
    const int bi = order == 1 ? 2 : 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            *dst++ = uint8_t(gray(src[ri], src[1], src[bi]));
            src += bytesPerPixel;
        }
        src += srcSkip;
    }
}

} // namespace fxframe

namespace FEAgorithmSet {

// Copies one byte per pixel, so both pointers must already stand on the channel wanted.
void CopyAlphaData(uint8_t* dst, const uint8_t* src, int width, int rows, int dstSkip, int srcSkip, int step)
{
    if (!dst || !src)
        return;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            *dst = *src;
            dst += step;
            src += step;
        }
        dst += dstSkip;
        src += srcSkip;
    }
}

void RipplePos(POINTF& out, POINTF point, POINTF center, float radius, float wavelength, float amplitude, float phase)
{
    const float vx = point.x - center.x, vy = point.y - center.y;
    const float r2 = vx * vx + vy * vy;
    // Points beyond the radius stay put, and so does the centre, where wavelength / r would divide
    // by zero.
    if (r2 > radius * radius || r2 == 0.0f) {
        out = point;
        return;
    }
    const float r = std::sqrt(r2);
    // The first factor falls to 0 at the radius, so the ripple meets the unmoved surroundings
    // without a jump.
    float k = ((radius - r) / radius) * float(std::sin(2 * r * M_PI / wavelength - phase) * amplitude);
    if (std::fabs(r - 1) > 0.00001f)
        k *= wavelength / r;
    out.x = point.x + vx * k;
    out.y = point.y + vy * k;
}

} // namespace FEAgorithmSet
