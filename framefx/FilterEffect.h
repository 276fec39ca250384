#pragma once
// The sixteen frame effects. Each reads src and writes the band of rows
// [firstRow, firstRow + rowCount) of dst; the caller has checked the band and
// the frames (EffectProcess).

#include "FEAgorithmset.h"
#include "FEParams.h"

namespace fxeffects {
using EffectFn = void (*)(AVFrame* dst, const AVFrame* src, FilterParams* params, int firstRow, int rowCount);

void GroundGlass(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Swirl(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Vignette(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Emboss(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Sketch(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Comicbook(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Pinch(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Bulge(AVFrame*, const AVFrame*, FilterParams*, int, int);
void ZoomBlur(AVFrame*, const AVFrame*, FilterParams*, int, int);
void MotionBlur(AVFrame*, const AVFrame*, FilterParams*, int, int);
void Ripple(AVFrame*, const AVFrame*, FilterParams*, int, int);
void FocusColor(AVFrame*, const AVFrame*, FilterParams*, int, int);
void MirrorMoveX(AVFrame*, const AVFrame*, FilterParams*, int, int);
void MirrorMoveY(AVFrame*, const AVFrame*, FilterParams*, int, int);
void TileScale(AVFrame*, const AVFrame*, FilterParams*, int, int);

// Ripple's tables, exposed for the tests.
void InitRippleTable1(RippleParams* params);
void InitRippleTable2(RippleParams* params, int maxDimension);

// The ground-glass generator state (process-wide), exposed for the tests.
void resetGroundGlassState(uint32_t state);
}
