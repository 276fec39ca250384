/*
 * Turns decoded frames into BGRA pictures and renders those at a wanted size, colour and
 * transparency. A frame enters through toBgra, which converts it, turns it for display and notes
 * the shape of its pixels. render then crops, mirrors, turns, scales into a box with bars,
 * corrects colour and keys, in that order, each stage working on what the one before left.
 * renderedSize repeats the geometry without touching pixels, through the same helpers as render,
 * so a change to the rounding in those helpers moves both together. Pixel shape is carried as
 * width over height and is inverted by a quarter turn.
 */
#include "kx_picture.h"
#include "kx_picture_desc.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kx {

namespace {

int evenRound(double v) { return int(2 * std::floor(v / 2 + 0.5)); }

void scaleInto(const Picture& src, uint8_t* dst, int dstStride, int w, int h) {
    if (w <= 0 || h <= 0 || src.empty()) return;
    // At equal size the rows are copied and the scaler is left out; the copy goes row by row
    // because dst may be a box inside a wider picture, with a stride longer than w * 4.
    if (w == src.width && h == src.height) {
        for (int y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * dstStride, src.bgra.data() + size_t(y) * w * 4, size_t(w) * 4);
        return;
    }
    SwsContext* sws = sws_getContext(src.width, src.height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    if (!sws) return;
    const uint8_t* in[4] = {src.bgra.data(), nullptr, nullptr, nullptr};
    int inStride[4] = {src.width * 4, 0, 0, 0};
    uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
    int outStride[4] = {dstStride, 0, 0, 0};
    sws_scale(sws, in, inStride, 0, src.height, out, outStride);
    sws_freeContext(sws);
}

// Rounds and clamps before narrowing, since a plain cast of 260 or -3 to a byte would wrap or be
// undefined.
inline uint8_t clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Crop and pad are read where the model has their key; otherwise the defaults of the struct stand,
// which are the whole picture and opaque black bars. The remaining fields are read
// unconditionally.
PictureSettings PictureSettings::from(const EditModel& m) {
    PictureSettings s;
    if (m.find(Key::ConfigSetVideoCrop)) {
        s.cropL = m.get(field::CropLeft);
        s.cropT = m.get(field::CropTop);
        s.cropW = m.get(field::CropWidth);
        s.cropH = m.get(field::CropHeight);
    }
    s.rotate = int(m.get(field::Rotate));
    s.mirror = m.get(field::Mirror) != 0;
    if (m.find(Key::ConfigSetVideoPadAndColor)) {
        s.pad = m.get(field::PadMode) != 0;
        s.padColor = uint32_t(m.get(field::PadColor));
    }
    s.aspectX = uint32_t(m.get(field::AspectX));
    s.aspectY = uint32_t(m.get(field::AspectY));
    // The clamps run on 64-bit values before the cast to int, so a huge number ends at the limit
    // instead of wrapping.
    s.yOffset = int(std::clamp<int64_t>(m.get(field::YOffset), -255, 255));
    s.saturation = int(std::clamp<int64_t>(m.get(field::Saturation), 0, 400));
    s.contrast = int(std::clamp<int64_t>(m.get(field::Contrast), 0, 400));
    s.hue = int(m.get(field::Hue));
    s.gamma = m.get(field::Gamma);
    s.keyMode = int(m.get(field::KeyMode));
    s.keyColor = uint32_t(m.get(field::KeyColor));
    s.keyThickness = uint32_t(m.get(field::KeySimilarity));
    s.keyTolerance = uint32_t(m.get(field::KeyBlend));
    return s;
}

// Gives back an empty picture for a null frame, a frame without size, or a format no scaler can be
// made for, so callers test empty().
Picture toBgra(const AVFrame* f, int rotation, int flip, AVRational sar) {
    Picture p;
    if (!f || f->width <= 0 || f->height <= 0) return p;
    Pixels buf(size_t(f->width) * f->height * 4);
    if (f->format == AV_PIX_FMT_BGRA) {
        // linesize may be longer than a row, or negative for a frame stored bottom up; the signed
        // 64-bit product keeps the offset right in both cases.
        for (int y = 0; y < f->height; ++y)
            std::memcpy(buf.data() + size_t(y) * f->width * 4, f->data[0] + int64_t(y) * f->linesize[0], size_t(f->width) * 4);
    } else {
        SwsContext* sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                         AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws) return p;
        swsToBgra(sws, f, buf.data(), f->width * 4, f->width, f->height);
        sws_freeContext(sws);
    }
    if (rotation || flip) {
        p.bgra = orient(buf.data(), f->width * 4, f->width, f->height, rotation, flip, &p.width, &p.height);
    } else {
        p.bgra.swap(buf);
        p.width = f->width;
        p.height = f->height;
    }
    // The caller's shape goes first, then the frame's; when neither is valid pixelAspect keeps its
    // default of 1.
    if (sar.num <= 0 || sar.den <= 0) sar = f->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        p.pixelAspect = av_q2d(sar);
        // An odd number of quarter turns swaps a pixel's sides: 16:11 is 1.4545 before a turn by
        // 90 and 0.6875 after it. The test holds for -90 too, as -1 % 2 is not zero.
        if ((rotation / 90) % 2) p.pixelAspect = 1 / p.pixelAspect;
    }
    return p;
}

void swsToBgra(SwsContext* sws, const AVFrame* f, uint8_t* dst, int dstStride, int w, int h) {
    // The matrix and range the picture states (the scaler's own guess, BT.601, where it
    // states none).
    if (f->colorspace != AVCOL_SPC_UNSPECIFIED || f->color_range != AVCOL_RANGE_UNSPECIFIED) {
        PictureDesc in;
        in.matrix = f->colorspace;
        in.range = f->color_range;
        setScalerColours(sws, in, AVPixelFormat(f->format), PictureDesc::plain(), AV_PIX_FMT_BGRA);
    }
    uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
    int outStride[4] = {dstStride, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, out, outStride);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_ALPHA))
        for (int y = 0; y < h; ++y) {
            // The fourth byte means nothing for a source without alpha, and applyKey multiplies
            // into it, so it is set to opaque here.
            uint8_t* row = dst + size_t(y) * dstStride;
            for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
        }
}

// A set aspect needs both numbers. Otherwise 1440 x 1080 with pixels of 4:3 gives 1440 * 1.3333 /
// 1080 = 1.7778. h must not be zero.
double contentAspect(int w, int h, const PictureSettings& s, double pixelAspect) {
    return s.aspectX > 0 && s.aspectY > 0 ? double(s.aspectX) / s.aspectY : double(w) * pixelAspect / h;
}

// Takes the full width first and falls back to the full height when that is too tall: aspect 4:3
// in 1920 x 1080 wants 1440 rows, so it becomes 1440 x 1080. The final clamp keeps a side from
// rounding to 0 at extreme aspects.
void fitBox(int outW, int outH, double aspect, int* fw, int* fh) {
    *fw = outW;
    *fh = int(std::lround(outW / aspect));
    if (*fh > outH) {
        *fh = outH;
        *fw = int(std::lround(outH * aspect));
    }
    *fw = std::clamp(*fw, 1, outW);
    *fh = std::clamp(*fh, 1, outH);
}

uint8_t* fitPad(Picture& out, int outW, int outH, double aspect, bool pad, uint32_t padColor, int* fw, int* fh) {
    out.width = outW;
    out.height = outH;
    out.bgra.resize(size_t(outW) * outH * 4);
    *fw = outW;
    *fh = outH;
    if (!pad) return out.bgra.data();
    fitBox(outW, outH, aspect, fw, fh);
    if (*fw != outW || *fh != outH)
        for (size_t i = 0; i < out.bgra.size(); i += 4) {
            // padColor has alpha in its top byte and blue in its lowest, so the bytes go out from
            // the low end to make B, G, R, A.
            out.bgra[i] = uint8_t(padColor);
            out.bgra[i + 1] = uint8_t(padColor >> 8);
            out.bgra[i + 2] = uint8_t(padColor >> 16);
            out.bgra[i + 3] = uint8_t(padColor >> 24);
        }
    // Steps over the top bar and the left bar. Halves are cut down, so an odd leftover pixel goes
    // to the right or bottom; paintBars splits the same way and has to stay in step with this.
    return out.bgra.data() + (size_t((outH - *fh) / 2) * outW + (outW - *fw) / 2) * 4;
}

void paintBars(uint8_t* picture, int stride, int W, int H, int fw, int fh, uint32_t color) {
    if (fw >= W && fh >= H) return;
    const int left = (W - fw) / 2, top = (H - fh) / 2;
    for (int y = 0; y < H; ++y) {
        // Whole 32-bit writes give the byte order of fitPad on a little-endian machine; the rows
        // must be aligned to four bytes.
        auto* row = reinterpret_cast<uint32_t*>(picture + size_t(y) * stride);
        if (y < top || y >= top + fh) {
            std::fill(row, row + W, color);
        } else {
            std::fill(row, row + left, color);
            std::fill(row + left + fw, row + W, color);
        }
    }
}

Picture scaled(const Picture& src, int w, int h) {
    Picture out;
    if (src.empty() || w <= 0 || h <= 0) return out;
    out.width = w;
    out.height = h;
    out.bgra.resize(size_t(w) * h * 4);
    scaleInto(src, out.bgra.data(), w * 4, w, h);
    return out;
}

// Compares pixels with the key by their distance in the colour-difference plane, so brightness
// alone does not decide. Mode 0 does nothing, mode 1 takes the key from the picture itself, and
// other modes use rgb.
void applyKey(Picture& p, int mode, uint32_t rgb, uint32_t thicknessWord, uint32_t toleranceWord) {
    if (mode == 0 || p.empty()) return;
    if (mode == 1) {
        // The mean of the one-pixel outline 3 pixels inside the picture.
        const int m = 3;
        // Both sides must be at least 8 pixels for an outline with two separate edges; a smaller
        // picture is left unkeyed.
        if (p.width <= 2 * m + 1 || p.height <= 2 * m + 1) return;
        uint64_t r = 0, g = 0, b = 0, n = 0;
        auto add = [&](int x, int y) {
            const uint8_t* px = p.bgra.data() + (size_t(y) * p.width + x) * 4;
            b += px[0];
            g += px[1];
            r += px[2];
            ++n;
        };
        for (int x = m; x < p.width - m; ++x) {
            add(x, m);
            add(x, p.height - 1 - m);
        }
        // The rows above already counted the corners, so the columns start one pixel in and end
        // one early.
        for (int y = m + 1; y < p.height - 1 - m; ++y) {
            add(m, y);
            add(p.width - 1 - m, y);
        }
        rgb = uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
    }
    // Packed words carry bit 31; without them a moderate tolerance and edge apply.
    const int tol = toleranceWord & (1u << 31) ? int(toleranceWord & 0x3FF) : 20;
    const int edge = thicknessWord & (1u << 31) ? int((thicknessWord >> 8) & 0xFF) : 16;
    // With the fallback values inner is 20 * 2.5 = 50 and outer is 50 + 16 / 4 = 54. The edge is
    // at least 1 wide, which keeps the division below from being by zero.
    const double inner = std::min(100, tol) * 2.5;
    const double outer = inner + std::max(1, edge / 4);
    auto chroma = [](double r, double g, double b, double* cb, double* cr) {
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        *cb = 128 + 0.564 * (b - y);
        *cr = 128 + 0.713 * (r - y);
    };
    double kcb, kcr;
    chroma((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, &kcb, &kcr);
    for (size_t i = 0; i < p.bgra.size(); i += 4) {
        double cb, cr;
        chroma(p.bgra[i + 2], p.bgra[i + 1], p.bgra[i], &cb, &cr);
        const double d = std::hypot(cb - kcb, cr - kcr);
        if (d >= outer) continue;
        // Alpha rises linearly across the edge: at distance 52 between 50 and 54 the factor is
        // 0.5, and an alpha of 255 becomes 128. Existing transparency is scaled, not replaced.
        const double a = d <= inner ? 0.0 : (d - inner) / (outer - inner);
        p.bgra[i + 3] = uint8_t(std::lround(a * p.bgra[i + 3]));
        if (a > 0) {
            // Pull the key's hue out of the soft edge.
            const double y = 0.299 * p.bgra[i + 2] + 0.587 * p.bgra[i + 1] + 0.114 * p.bgra[i];
            for (int c = 0; c < 3; ++c) p.bgra[i + c] = clamp8(y + (p.bgra[i + c] - y) * a);
        }
    }
}

namespace {

// The crop rectangle on a W x H picture, on even pixels.
void cropRect(int W, int H, const PictureSettings& s, int* L, int* T, int* CW, int* CH) {
    *L = std::clamp(evenRound(s.cropL * W), 0, std::max(0, W - 2));
    *T = std::clamp(evenRound(s.cropT * H), 0, std::max(0, H - 2));
    *CW = std::clamp(evenRound(s.cropW * W), std::min(2, W - *L), W - *L);
    *CH = std::clamp(evenRound(s.cropH * H), std::min(2, H - *T), H - *T);
}

// Snaps to a multiple of 90 and brings it into 0 to 270. The added 360 handles negative
// remainders: -90 becomes 270.
int quarterTurns(const PictureSettings& s) { return ((int(std::lround(s.rotate / 90.0)) * 90) % 360 + 360) % 360; }

// A picture whose pixels change shape gets even sides, as most encoders take: the
// height goes down to even here and the width follows from it, so that both sides are
// rounded alike and the picture keeps its shape.
int defaultHeight(int h) { return h > 2 ? h & ~1 : h; }

// The width of that height with the picture's shape (in pixels of the shape `outPA`).
int defaultWidth(int h, int w0, int h0, const PictureSettings& s, double pa, double outPA) {
    // For 720 x 576 with 16:11 pixels shown square, 576 * 1.81818 is 1047.27, which rounds to a
    // width of 1048.
    return std::max(2, evenRound(h * contentAspect(w0, h0, s, pa) / outPA));
}

// The size a w0 x h0 picture (pixels of the shape `pa`, cut and turned already) is shown
// at in pixels of the shape `outPA`: its own where the pixels keep their shape, odd sides
// too (an encoder that takes only even ones says so when it is opened).
void ownSize(int w0, int h0, const PictureSettings& s, double pa, double outPA, int* w, int* h) {
    if (!(s.aspectX > 0 && s.aspectY > 0) && std::fabs(pa - outPA) < 1e-6) {
        *w = w0;
        *h = h0;
        return;
    }
    *h = defaultHeight(h0);
    *w = defaultWidth(*h, w0, h0, s, pa, outPA);
}

}  // namespace

double turnedPixelAspect(double pixelAspect, const PictureSettings& s) {
    return quarterTurns(s) % 180 ? 1 / pixelAspect : pixelAspect;
}

// An asked size is returned before the source is looked at, so the source may be unknown then. If
// just one of outW and outH is positive, the size counts as not asked.
bool renderedSize(int srcW, int srcH, const PictureSettings& s, int outW, int outH, int* w, int* h, double pixelAspect,
                  double outPixelAspect) {
    if (outW > 0 && outH > 0) {
        *w = outW;
        *h = outH;
        return true;
    }
    if (srcW <= 0 || srcH <= 0) return false;
    int L, T, CW, CH;
    // Cropping comes before the swap for the turn, as in render. An uncut odd picture stays whole:
    // a width of 1919 rounds to 1920 and is clamped back to 1919.
    cropRect(srcW, srcH, s, &L, &T, &CW, &CH);
    if (quarterTurns(s) % 180) std::swap(CW, CH);
    ownSize(CW, CH, s, turnedPixelAspect(pixelAspect, s), outPixelAspect, w, h);
    return true;
}

Picture render(const Picture& src, const PictureSettings& s, int outW, int outH, double outPixelAspect) {
    if (src.empty()) return {};
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(outPixelAspect > 0)) outPixelAspect = 1;
    // Crop.
    const int W = src.width, H = src.height;
    int L, T, CW, CH;
    cropRect(W, H, s, &L, &T, &CW, &CH);
    // The source itself where nothing is cut or turned: a whole picture copied for nothing
    // costs a playback more than its scaling.
    Picture own;
    const Picture* cur = &src;
    if (!(L == 0 && T == 0 && CW == W && CH == H)) {
        own.width = CW;
        own.height = CH;
        own.pixelAspect = src.pixelAspect;
        own.bgra.resize(size_t(CW) * CH * 4);
        for (int y = 0; y < CH; ++y)
            std::memcpy(own.bgra.data() + size_t(y) * CW * 4, src.bgra.data() + (size_t(T + y) * W + L) * 4, size_t(CW) * 4);
        cur = &own;
    }
    // Rotate and mirror.
    const int rot = quarterTurns(s);
    if (rot || s.mirror) {
        Picture t;
        // Mirroring comes first and the turn second, as two calls: a flip and a quarter turn give
        // another picture in the other order.
        t.bgra = orient(cur->bgra.data(), cur->width * 4, cur->width, cur->height, 0, s.mirror ? 1 : 0, &t.width, &t.height);
        // Read before own is assigned, because cur may point at own, and the moved-in picture
        // brings the default pixelAspect with it.
        const double pa = turnedPixelAspect(cur->pixelAspect, s);
        if (rot) {
            Picture r;
            r.bgra = orient(t.bgra.data(), t.width * 4, t.width, t.height, rot, 0, &r.width, &r.height);
            own = std::move(r);
        } else {
            own = std::move(t);
        }
        own.pixelAspect = pa;
        cur = &own;
    }
    // Output size: the content keeps its display aspect (or the one set) unless stretched.
    const double aspect = contentAspect(cur->width, cur->height, s, cur->pixelAspect);
    // The own size is the aspect already, up to the rounding: no bar for that pixel.
    const bool ownSize = outW <= 0 || outH <= 0;
    // The kx:: is needed because the local flag hides the function's name. The flag was taken
    // earlier, since this call overwrites outW and outH.
    if (ownSize) kx::ownSize(cur->width, cur->height, s, cur->pixelAspect, outPixelAspect, &outW, &outH);
    Picture out;
    // Dividing by the output's pixel shape turns a display aspect into one of the grid: 16:9
    // content in 4:3 pixels needs a 4:3 box, which fills 1440 x 1080 without bars.
    int fw, fh;
    // The box of the content's aspect in pixels of the output's shape.
    uint8_t* at = fitPad(out, outW, outH, aspect / outPixelAspect, s.pad && !ownSize, s.padColor, &fw, &fh);
    scaleInto(*cur, at, outW * 4, fw, fh);
    if (s.pad && !ownSize) paintBars(out.bgra.data(), outW * 4, outW, outH, fw, fh, s.padColor);
    out.pixelAspect = outPixelAspect;
    // Colour.
    if (!s.colourNeutral()) {
        const double c = s.contrast / 100.0, sat = s.saturation / 100.0;
        const double h = s.hue * M_PI / 180.0, ch = std::cos(h) * sat, sh = std::sin(h) * sat;
        uint8_t lut[256];
        // The lower limit keeps 1 + g at 0.1 or more, so the exponent stays finite. With g = 1 the
        // exponent is 0.5 and 64 becomes 128.
        const double g = std::clamp(s.gamma, -0.9, 1.0);
        for (int i = 0; i < 256; ++i) lut[i] = g == 0 ? uint8_t(i) : clamp8(255.0 * std::pow(i / 255.0, 1.0 / (1.0 + g)));
        for (size_t i = 0; i < out.bgra.size(); i += 4) {
            const double b = out.bgra[i], gr = out.bgra[i + 1], r = out.bgra[i + 2];
            const double y = 0.299 * r + 0.587 * gr + 0.114 * b;
            const double cb = b - y, cr = r - y;
            // Contrast pivots on 128: at 150 percent a luma of 200 becomes 72 * 1.5 + 128 = 236,
            // before the offset is added.
            const double y2 = (y - 128) * c + 128 + s.yOffset;
            // Hue is a rotation of the colour-difference pair; ch and sh already contain the
            // saturation, so one step does both.
            const double cb2 = cb * ch - cr * sh, cr2 = cb * sh + cr * ch;
            // Green is solved from the luma equation, so the new red, green and blue together
            // still weigh up to y2 before clamping.
            const double r2 = y2 + cr2, b2 = y2 + cb2, g2 = (y2 - 0.299 * r2 - 0.114 * b2) / 0.587;
            out.bgra[i] = lut[clamp8(b2)];
            out.bgra[i + 1] = lut[clamp8(g2)];
            out.bgra[i + 2] = lut[clamp8(r2)];
        }
    }
    // Keying runs last, so the key colour is compared with pixels after the colour stage, and mode
    // 1 samples the finished output.
    applyKey(out, s.keyMode, s.keyColor, s.keyThickness, s.keyTolerance);
    return out;
}

}  // namespace kx
