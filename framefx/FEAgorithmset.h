#pragma once
// Frame access shared by the effects: formats, band copy, gray conversion.

#include "Framefx.h"

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace fxframe {

inline int packedBytes(int format)
{
    switch (format) {
    case FRAMEFX_FMT_RGB24:
    case FRAMEFX_FMT_BGR24:
        return 3;
    case FRAMEFX_FMT_RGBA:
    case FRAMEFX_FMT_BGRA:
    case FRAMEFX_FMT_RGB0:
    case FRAMEFX_FMT_BGR0:
        return 4;
    default:
        return 0;
    }
}
inline bool isPlanar(int format) { return format == FRAMEFX_FMT_YUV420P || format == FRAMEFX_FMT_YUVA420P; }
inline int chromaWidth(int w) { return (w + 1) / 2; }
inline int chromaHeight(int h) { return (h + 1) / 2; }

inline uint8_t* row(const AVFrame* f, int plane, int y) { return f->data[plane] + (ptrdiff_t)y * f->linesize[plane]; }

// Index of a normalised position scaled by n, truncated toward zero and clamped into 0..n-1.
inline int clampIndex(double v, int n)
{
    if (!(v > 0))
        return 0;
    if (v >= n - 1)
        return n - 1;
    return int(v);
}
inline int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// True when the planes the format needs are present and wide enough for the width.
bool frameUsable(const AVFrame* f);

void copyFrameData(AVFrame* dst, const AVFrame* src, int firstRow, int rowCount);
// Copies rows of the alpha plane of a planar frame with alpha; nothing for other formats.
void copyAlphaBand(AVFrame* dst, const AVFrame* src, int firstRow, int rowCount);

// Gray weights of red, green and blue: (306, 601, 117) / 1024.
extern int32_t g_grayRed[256], g_grayGreen[256], g_grayBlue[256];
void initRGB2GrayTable();
inline int gray(int r, int g, int b) { return g_grayRed[r] + g_grayGreen[g] + g_grayBlue[b]; }
// order 1: red is byte 0; order 0: blue is byte 0; any other order writes nothing.
void rgb2Gray(uint8_t* dst, const uint8_t* src, int width, int rows, int srcSkip, int bytesPerPixel, int order);

} // namespace fxframe

namespace FEAgorithmSet {
struct POINTF {
    float x, y;
};
void CopyAlphaData(uint8_t* dst, const uint8_t* src, int width, int rows, int dstSkip, int srcSkip, int step);
void RipplePos(POINTF& out, POINTF point, POINTF center, float radius, float wavelength, float amplitude, float phase);
}
