// The geometry and colour stages of the picture pipeline on BGRA pictures:
// display orientation, crop, rotate/mirror, scale with pad or stretch, colour,
// gamma and the key colour.
#pragma once

#include "kx_model.h"
#include "kx_pixels.h"

#include <cstdint>
#include <vector>

struct SwsContext;

namespace kx {

struct PictureSettings {
    double cropL = 0, cropT = 0, cropW = 1, cropH = 1;
    int rotate = 0;
    bool mirror = false;
    bool pad = true;
    uint32_t padColor = 0xFF000000;
    uint32_t aspectX = 0, aspectY = 0;
    int yOffset = 0, saturation = 100, contrast = 100, hue = 0;
    double gamma = 0;
    int keyMode = 0;
    uint32_t keyColor = 0, keyThickness = 0, keyTolerance = 0;

    static PictureSettings from(const EditModel& m);
    bool colourNeutral() const { return yOffset == 0 && saturation == 100 && contrast == 100 && hue == 0 && gamma == 0; }
};

struct Picture {
    Pixels bgra;
    int width = 0, height = 0;  // stride = width * 4
    double pixelAspect = 1;     // a pixel's width over its height as the picture is shown
    bool empty() const { return width <= 0 || height <= 0; }
};

// Converts any decoded picture to BGRA at its own size (display orientation applied). Its
// pixels have the shape `sar` gives (turned with it), the frame's own where that is 0.
Picture toBgra(const AVFrame* f, int rotation, int flip, AVRational sar = {0, 1});
// Converts f through sws, made for f's size and format to BGRA of w x h, into dst, in the
// matrix and range f states, opaque unless f's format carries alpha. dst's buffer has
// kScalerSlack bytes of room after its last row (Pixels, or FFmpeg's own frame buffers).
void swsToBgra(::SwsContext* sws, const AVFrame* f, uint8_t* dst, int dstStride, int w, int h);
// The display aspect of w x h content whose pixels have the shape `pixelAspect`: the one
// set, else its own.
double contentAspect(int w, int h, const PictureSettings& s, double pixelAspect = 1);
// The largest box of that aspect inside outW x outH (at least 1 x 1).
void fitBox(int outW, int outH, double aspect, int* fw, int* fh);
// Makes out an outW x outH picture for content of that aspect: with pad, the content gets
// the largest box of its aspect, centred, and the bars the pad colour. Returns where the
// content goes (stride outW * 4) and sets its size.
uint8_t* fitPad(Picture& out, int outW, int outH, double aspect, bool pad, uint32_t padColor, int* fw, int* fh);
// Paints everything of a W x H picture (stride bytes a row) outside the fw x fh box
// centred in it with `color`: the scaler writes whole blocks of pixels, past the box's
// right edge into the bar beside it, after the bars were filled.
void paintBars(uint8_t* picture, int stride, int W, int H, int fw, int fh, uint32_t color);
// Renders through the stages; outW/outH 0 = the processed picture's own size. The result's
// pixels have the shape `outPixelAspect`: an output that states the source's shape keeps
// its pixel grid, any other gets square pixels at the content's display aspect.
Picture render(const Picture& src, const PictureSettings& s, int outW, int outH, double outPixelAspect = 1);
// Size of what render() makes of a srcW x srcH picture (pixels of the shape `pixelAspect`);
// false when neither is known.
bool renderedSize(int srcW, int srcH, const PictureSettings& s, int outW, int outH, int* w, int* h,
                  double pixelAspect = 1, double outPixelAspect = 1);
// The shape of the pixels after the settings turn the picture.
double turnedPixelAspect(double pixelAspect, const PictureSettings& s);
// Scales a BGRA picture (no aspect handling).
Picture scaled(const Picture& src, int w, int h);
// Applies the key colour in place (alpha 0 on keyed pixels, soft edge).
void applyKey(Picture& p, int mode, uint32_t rgb, uint32_t thicknessWord, uint32_t toleranceWord);
// BGRA to planar YUV 4:2:0 with the scaler's default matrix (BT.601, limited range): luma per
// pixel, chroma from each 2 x 2 block. Width and height even.
void bgraToYuv420(const uint8_t* src, int stride, int w, int h, uint8_t* const dst[3], const int dstStride[3]);

}  // namespace kx
