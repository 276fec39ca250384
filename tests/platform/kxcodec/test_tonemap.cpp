// The tone mapping by tables against the filter graph it stands in for (zscale and
// tonemap, Hable's curve), on pictures that span the code values of PQ and HLG.
#include "kx_picture_desc.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <memory>

namespace {

using FramePtr = std::unique_ptr<AVFrame, void (*)(AVFrame*)>;

FramePtr frame(AVFrame* f) {
    return FramePtr(f, [](AVFrame* p) { av_frame_free(&p); });
}

// A 10-bit 4:2:0 (or 4:4:4) BT.2020 picture of colours within its gamut: smooth ramps
// through the whole RGB cube in the top half, colour bars (sharp chroma edges) below.
FramePtr hdrPicture(int w, int h, AVColorTransferCharacteristic trc, AVColorRange range,
                    AVPixelFormat format = AV_PIX_FMT_YUV420P10LE) {
    const int shift = format == AV_PIX_FMT_YUV444P10LE ? 0 : 1;
    FramePtr f = frame(av_frame_alloc());
    f->format = format;
    f->width = w;
    f->height = h;
    f->color_primaries = AVCOL_PRI_BT2020;
    f->color_trc = trc;
    f->colorspace = AVCOL_SPC_BT2020_NCL;
    f->color_range = range;
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    const bool full = range == AVCOL_RANGE_JPEG;
    const double kr = 0.2627, kb = 0.0593, kg = 1 - kr - kb;
    auto rgb = [&](int x, int y, double c[3]) {
        if (y < h / 2) {
            c[0] = double(x) / (w - 1);
            c[1] = double(y) / (h / 2 - 1);
            c[2] = 0.5 + 0.5 * std::sin(x * 0.05 + y * 0.07);
        } else {
            const int bar = 7 - x * 8 / w;  // white, yellow, cyan, green, magenta, red, blue, black
            for (int i = 0; i < 3; ++i) c[i] = 0.75 * ((bar >> (2 - i)) & 1);
        }
    };
    auto code = [&](double v, bool chroma) {
        const double c = chroma ? 512 + v * (full ? 1023 : 896) : (full ? 0 : 64) + v * (full ? 1023 : 876);
        return uint16_t(std::clamp(std::lround(c), 0L, 1023L));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double c[3];
            rgb(x, y, c);
            const double luma = kr * c[0] + kg * c[1] + kb * c[2];
            reinterpret_cast<uint16_t*>(f->data[0] + y * f->linesize[0])[x] = code(luma, false);
            if (x % (1 + shift) || y % (1 + shift)) continue;
            reinterpret_cast<uint16_t*>(f->data[1] + (y >> shift) * f->linesize[1])[x >> shift] =
                code((c[2] - luma) / (2 * (1 - kb)), true);
            reinterpret_cast<uint16_t*>(f->data[2] + (y >> shift) * f->linesize[2])[x >> shift] =
                code((c[0] - luma) / (2 * (1 - kr)), true);
        }
    return f;
}

struct Gap {
    double mean = 0;
    int most = 0;
};

// Over the rows [from, to) of plane p (chroma rows where p > 0), all columns of a's, or the
// first `columns`.
Gap planeGap(const AVFrame* a, const AVFrame* b, int p, int from, int to, int columns = 0) {
    Gap g;
    const int w = columns > 0 ? columns : p ? (a->width + 1) / 2 : a->width;
    long sum = 0, n = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::abs(int(a->data[p][y * a->linesize[p] + x]) - int(b->data[p][y * b->linesize[p] + x]));
            sum += d;
            ++n;
            g.most = std::max(g.most, d);
        }
    g.mean = double(sum) / std::max(1L, n);
    return g;
}

}  // namespace

// The tables give what the graph gives, on legal colours of every shade within a step or
// two, in slices over threads as on one, at any size.
TEST(ToneMapping, TablesMatchTheFilterGraph) {
    struct Case {
        const char* name;
        AVColorTransferCharacteristic trc;
        AVColorRange range;
        int maxCll;  // cd/m² the picture states (0: none)
        int w, h;
        AVPixelFormat format;
    } cases[] = {
        {"PQ", AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG, 0, 512, 256, AV_PIX_FMT_YUV420P10LE},
        {"PQ, full range", AVCOL_TRC_SMPTE2084, AVCOL_RANGE_JPEG, 0, 512, 256, AV_PIX_FMT_YUV420P10LE},
        {"PQ, 4000 cd/m²", AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG, 4000, 512, 256, AV_PIX_FMT_YUV420P10LE},
        {"HLG", AVCOL_TRC_ARIB_STD_B67, AVCOL_RANGE_MPEG, 0, 512, 256, AV_PIX_FMT_YUV420P10LE},
        {"PQ, 4:4:4", AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG, 0, 512, 256, AV_PIX_FMT_YUV444P10LE},
        // Against the graph's mapping of all but its last column and row (it takes no
        // odd sides), the edge left out.
        {"HLG, odd sides", AVCOL_TRC_ARIB_STD_B67, AVCOL_RANGE_MPEG, 0, 301, 171, AV_PIX_FMT_YUV420P10LE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr in = hdrPicture(c.w, c.h, c.trc, c.range, c.format);
        if (c.maxCll) {
            AVContentLightMetadata* cll = av_content_light_metadata_create_side_data(in.get());
            ASSERT_NE(cll, nullptr);
            cll->MaxCLL = unsigned(c.maxCll);
        }
        FramePtr even = frame(av_frame_clone(in.get()));
        const bool odd = c.w % 2 || c.h % 2;
        even->width &= ~1;
        even->height &= ~1;
        kx::ToneMapper tables, graph(kx::ToneMapper::Way::Graph);
        FramePtr fast = frame(tables.map(in.get())), slow = frame(graph.map(even.get()));
        ASSERT_TRUE(fast && slow);
        ASSERT_EQ(fast->format, AV_PIX_FMT_YUV420P);
        ASSERT_EQ(slow->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(fast->width, c.w);
        EXPECT_EQ(fast->colorspace, AVCOL_SPC_BT709);
        EXPECT_EQ(fast->color_trc, AVCOL_TRC_BT709);
        for (int p = 0; p < 3; ++p) {
            const int rows = (p ? slow->height / 2 : slow->height) - (odd ? 2 : 0);
            const int columns = (p ? slow->width / 2 : slow->width) - (odd ? 2 : 0);
            const Gap ramps = planeGap(fast.get(), slow.get(), p, 0, rows / 2, columns);
            const Gap bars = planeGap(fast.get(), slow.get(), p, rows / 2 + 2, rows, columns);
            EXPECT_LT(ramps.mean, 0.1) << "plane " << p;
            EXPECT_LE(ramps.most, 4) << "plane " << p;
            EXPECT_LT(bars.mean, 0.1) << "plane " << p;
            EXPECT_LE(bars.most, 4) << "plane " << p;
        }
    }
}

// A stream states its light levels on some pictures only (HEVC: its key pictures): the
// pictures after one are mapped for the same peak, not brighter ones for the guessed one.
TEST(ToneMapping, AStatedPeakHoldsForThePicturesAfterIt) {
    FramePtr stated = hdrPicture(256, 128, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG);
    AVContentLightMetadata* cll = av_content_light_metadata_create_side_data(stated.get());
    ASSERT_NE(cll, nullptr);
    cll->MaxCLL = 4000;
    FramePtr plain = hdrPicture(256, 128, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG);
    kx::ToneMapper mapper, alone, graph(kx::ToneMapper::Way::Graph);
    FramePtr first = frame(mapper.map(stated.get())), after = frame(mapper.map(plain.get()));
    FramePtr guessed = frame(alone.map(plain.get())), expected = frame(graph.map(stated.get()));
    ASSERT_TRUE(first && after && guessed && expected);
    EXPECT_LT(planeGap(after.get(), expected.get(), 0, 0, 128).mean, 0.1);
    EXPECT_GT(planeGap(after.get(), guessed.get(), 0, 0, 128).mean, 2.0) << "the peak makes a difference";
}

// Pictures the tables do not take (4:2:2, 12 bits) go through the filter graph.
TEST(ToneMapping, OtherFormatsGoThroughTheGraph) {
    for (AVPixelFormat format : {AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV420P12LE}) {
        FramePtr in = frame(av_frame_alloc());
        in->format = format;
        in->width = 64;
        in->height = 32;
        in->color_primaries = AVCOL_PRI_BT2020;
        in->color_trc = AVCOL_TRC_SMPTE2084;
        in->colorspace = AVCOL_SPC_BT2020_NCL;
        in->color_range = AVCOL_RANGE_MPEG;
        ASSERT_GE(av_frame_get_buffer(in.get(), 0), 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p && format == AV_PIX_FMT_YUV420P12LE ? 16 : 32); ++y)
                for (int x = 0; x < (p ? 32 : 64); ++x)
                    reinterpret_cast<uint16_t*>(in->data[p] + y * in->linesize[p])[x] =
                        uint16_t(p ? (format == AV_PIX_FMT_YUV420P12LE ? 2048 : 512) : (format == AV_PIX_FMT_YUV420P12LE ? 1600 : 400));
        kx::ToneMapper mapper;
        FramePtr out = frame(mapper.map(in.get()));
        ASSERT_TRUE(out) << av_get_pix_fmt_name(format);
        EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
        EXPECT_NEAR(out->data[0][0], 100, 2) << "the grey of 400 in 10 bits";
    }
}
