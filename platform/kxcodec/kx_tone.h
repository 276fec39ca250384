// The rows of the tone mapping by tables (kx_tonemap.cpp builds the tables and cuts the
// pictures into rows; the rows are compiled with the other whole-picture loops in kx_yuv.cpp).
#pragma once

#include <cstdint>

namespace kx {

// What one picture's rows are mapped with: 10-bit YUV of BT.2020 (PQ or HLG) to 8-bit
// BT.709 in its limited range.
struct ToneRowTables {
    float yScale = 0, yOffset = 0;       // a luma code value to Y' (0..1)
    float crToR = 0, cbToG = 0, crToG = 0, cbToB = 0;  // the chroma's part of R', G' and B'
    // R' (0 up to linearTop) to linear light (1: the reference white) in steps of
    // 1 / linearIndexScale.
    const float* toLinear = nullptr;
    int linearSteps = 0;
    float linearIndexScale = 0;
    float primaries[9] = {};  // linear RGB of the source's primaries to BT.709's, row by row
    float hableScale = 1;     // 1 / hable(peak)
    // Linear BT.709 light to R' for a BT.709 display, by the light's square root (0 up to
    // that of the brightest) in steps of 1 / sdrIndexScale: the curve is steepest at black.
    const float* toSdr = nullptr;
    int sdrSteps = 0;
    float sdrIndexScale = 0;
    float kr = 0, kg = 0, kb = 0;  // BT.709's luma weights
};

// The chroma (code values less the middle, times `scale`) at every pixel of a luma row
// from its chroma row (`near`) and the row on its other side (`far`): chroma lies between
// its two luma rows and on the left pixel of its pair, as MPEG's 4:2:0 has it, and is
// taken bilinearly between its samples (the last one held). cb and cr get 2 * cw pixels.
void toneChromaRow(const uint16_t* cbNear, const uint16_t* cbFar, const uint16_t* crNear, const uint16_t* crFar,
                   int cw, float scale, float* cb, float* cr);
// The same of a 4:4:4 row: its own chroma at every pixel.
void toneChromaRow444(const uint16_t* cb, const uint16_t* cr, int w, float scale, float* cbOut, float* crOut);
// One row of w pixels: luma codes and the chroma of every pixel in; the 8-bit luma and
// B' - Y' and R' - Y' of every pixel out.
void toneMapRow(const uint16_t* y, const float* cb, const float* cr, int w, const ToneRowTables& t, uint8_t* yOut,
                float* bMinusY, float* rMinusY);
// The 8-bit chroma of a pair of rows from the B' - Y' and R' - Y' of its pixels and of the
// rows above and below it (b0..b3, r0..r3): at the left pixel of each pair of columns,
// between the rows, as zscale's bilinear filter halves them (each row's values in
// 2 * cw pixels, the last repeated past an odd width).
void toneChromaOut(const float* b0, const float* b1, const float* b2, const float* b3, const float* r0, const float* r1,
                   const float* r2, const float* r3, int cw, float cbScale, float crScale, uint8_t* u, uint8_t* v);

}  // namespace kx
