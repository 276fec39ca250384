// Tone mapping by tables: 10-bit YUV 4:2:0 (or 4:4:4) HDR pictures (PQ or HLG) to 8-bit BT.709, as
// libavfilter's zscale and tonemap (Hable's curve) make them, but from lookup tables over
// the code values and in slices over worker threads: the filter graph's float maths takes
// a fifth of a second a 4K picture, more than a player has.
#include "kx_cpus.h"
#include "kx_picture_desc.h"
#include "kx_tone.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/csp.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace kx {

namespace {

constexpr int kLinearSteps = 16384;        // a twelfth of a 10-bit code: PQ is steep in the dark
constexpr double kLinearTop = 1.5;         // R' past 1 (overshoots at edges) still maps
constexpr int kSdrSteps = 8192;
constexpr double kSdrTop = 4.0;            // Hable's curve rises past white for a low peak
constexpr double kReferenceWhite = 100.0;  // cd/m² of linear 1.0 (zscale's npl=100)

double hable(double v) {
    const double a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    return (v * (v * a + b * c) + d * e) / (v * (v * a + b) + d * f) - e / f;
}

double pqToLinear(double e) {
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                 c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(std::max(e, 0.0), 1 / m2);
    return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) * 10000.0 / kReferenceWhite;
}

// HLG as zscale shows it: the scene light of a 1000 cd/m² display, each component to
// the power of its system gamma (1.2).
double hlgToLinear(double e) {
    const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
    e = std::max(e, 0.0);
    const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
    return std::pow(scene, 1.2) * 1000.0 / kReferenceWhite;
}

// BT.709 pictures are shown through BT.1886's display curve (a power of 2.4): its inverse,
// as zscale takes linear light to BT.709 for a display.
double bt709FromLinear(double v) { return std::pow(std::max(v, 0.0), 1 / 2.4); }

// Linear RGB of `p`'s primaries to CIE XYZ.
double det3(const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

bool toXyz(AVColorPrimaries p, double m[3][3]) {
    const AVColorPrimariesDesc* d = av_csp_primaries_desc_from_id(p);
    if (!d) return false;
    const AVCIExy* xy[3] = {&d->prim.r, &d->prim.g, &d->prim.b};
    double P[3][3];
    for (int c = 0; c < 3; ++c) {
        const double x = av_q2d(xy[c]->x), y = av_q2d(xy[c]->y);
        P[0][c] = x / y;
        P[1][c] = 1;
        P[2][c] = (1 - x - y) / y;
    }
    const double wx = av_q2d(d->wp.x), wy = av_q2d(d->wp.y);
    const double W[3] = {wx / wy, 1, (1 - wx - wy) / wy};
    // The primaries' weights that add up to the white point (Cramer's rule).
    const double D = det3(P);
    if (std::fabs(D) < 1e-12) return false;
    for (int c = 0; c < 3; ++c) {
        double Q[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) Q[r][k] = k == c ? W[r] : P[r][k];
        const double s = det3(Q) / D;
        for (int r = 0; r < 3; ++r) m[r][c] = P[r][c] * s;
    }
    return true;
}

bool invert(const double a[3][3], double out[3][3]) {
    const double d = det3(a);
    if (std::fabs(d) < 1e-12) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / d;
        }
    return true;
}

}  // namespace

// Runs the slices of a picture on the caller and a few threads of its own.
class SliceWorkers {
public:
    explicit SliceWorkers(int threads) {
        for (int i = 1; i < threads; ++i) threads_.emplace_back([this, i] { loop(i); });
    }
    ~SliceWorkers() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    int threads() const { return int(threads_.size()) + 1; }
    // fn(slice, worker) for every slice below `count`; returns once all are done.
    void run(int count, const std::function<void(int, int)>& fn) {
        std::unique_lock<std::mutex> lock(m_);
        fn_ = &fn;
        next_ = 0;
        count_ = count;
        left_ = count;
        cv_.notify_all();
        work(lock, 0);
        done_.wait(lock, [&] { return left_ == 0; });
        fn_ = nullptr;
        count_ = 0;
    }

private:
    // Takes slices while there are any; the lock is held between them.
    void work(std::unique_lock<std::mutex>& lock, int worker) {
        while (fn_ && next_ < count_) {
            const int slice = next_++;
            const std::function<void(int, int)>* fn = fn_;
            lock.unlock();
            (*fn)(slice, worker);
            lock.lock();
            if (--left_ == 0) done_.notify_all();
        }
    }
    void loop(int worker) {
        std::unique_lock<std::mutex> lock(m_);
        while (!quit_) {
            cv_.wait(lock, [&] { return quit_ || (fn_ && next_ < count_); });
            work(lock, worker);
        }
    }

    std::mutex m_;
    std::condition_variable cv_, done_;
    const std::function<void(int, int)>* fn_ = nullptr;
    int next_ = 0, count_ = 0, left_ = 0;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

class ToneTables {
public:
    // The pictures the tables take: 10-bit YUV 4:2:0 or 4:4:4 in a matrix with a luma of its own
    // (not BT.2020's constant-luminance one), PQ or HLG.
    static bool takes(const AVFrame* f, const PictureDesc& d) {
        if ((f->format != AV_PIX_FMT_YUV420P10LE && f->format != AV_PIX_FMT_YUV444P10LE) || f->width < 1 || f->height < 1)
            return false;
        if (d.matrix == AVCOL_SPC_BT2020_CL || d.matrix == AVCOL_SPC_RGB || d.matrix == AVCOL_SPC_YCGCO ||
            d.matrix == AVCOL_SPC_ICTCP || d.matrix == AVCOL_SPC_CHROMA_DERIVED_CL)
            return false;
        return d.highDynamicRange();
    }

    bool sameLook(const PictureDesc& d) const { return d.sameColours(look_); }

    bool build(const PictureDesc& d) {
        look_ = d;
        const bool hlg = d.transfer == AVCOL_TRC_ARIB_STD_B67;
        // Unstated colours are HDR's own: BT.2020 with its matrix, limited range.
        const AVColorSpace matrix = d.matrix == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT2020_NCL : d.matrix;
        const AVColorPrimaries primaries = d.primaries == AVCOL_PRI_UNSPECIFIED ? AVCOL_PRI_BT2020 : d.primaries;
        const AVLumaCoefficients* luma = av_csp_luma_coeffs_from_avcsp(matrix);
        const AVLumaCoefficients* out = av_csp_luma_coeffs_from_avcsp(AVCOL_SPC_BT709);
        double in[3][3], sdr[3][3], fromSdr[3][3];
        if (!luma || !out || !toXyz(primaries, in) || !toXyz(AVCOL_PRI_BT709, sdr) || !invert(sdr, fromSdr)) return false;
        const bool full = d.range == AVCOL_RANGE_JPEG;
        t_.yScale = float(full ? 1.0 / 1023 : 1.0 / 876);
        t_.yOffset = float(full ? 0.0 : -64.0 / 876);
        cScale_ = float(full ? 1.0 / 1023 : 1.0 / 896);
        const double kr = av_q2d(luma->cr), kb = av_q2d(luma->cb), kg = 1 - kr - kb;
        t_.crToR = float(2 * (1 - kr));
        t_.cbToB = float(2 * (1 - kb));
        t_.cbToG = float(-2 * kb * (1 - kb) / kg);
        t_.crToG = float(-2 * kr * (1 - kr) / kg);
        toLinear_.resize(kLinearSteps);
        t_.linearIndexScale = float((kLinearSteps - 1) / kLinearTop);
        for (int i = 0; i < kLinearSteps; ++i) {
            const double e = i / double(t_.linearIndexScale);
            toLinear_[i] = float(hlg ? hlgToLinear(e) : pqToLinear(e));
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (int k = 0; k < 3; ++k) v += fromSdr[r][k] * in[k][c];
                t_.primaries[r * 3 + c] = float(v);
            }
        toSdr_.resize(kSdrSteps);
        t_.sdrIndexScale = float((kSdrSteps - 1) / std::sqrt(kSdrTop));
        for (int i = 0; i < kSdrSteps; ++i) {
            const double root = i / double(t_.sdrIndexScale);
            toSdr_[i] = float(bt709FromLinear(root * root));
        }
        t_.kr = float(av_q2d(out->cr));
        t_.kb = float(av_q2d(out->cb));
        t_.kg = 1 - t_.kr - t_.kb;
        t_.toLinear = toLinear_.data();
        t_.linearSteps = kLinearSteps;
        t_.toSdr = toSdr_.data();
        t_.sdrSteps = kSdrSteps;
        peak_ = -1;
        return true;
    }

    // The brightest light the pictures hold, in units of the reference white: as the
    // stream states it (its content light level, else its mastering display), else
    // 1000 cd/m² as the tonemap filter guesses. A statement holds for the pictures after it.
    void takePeak(const AVFrame* f) {
        double peak = 0;
        if (const AVFrameSideData* sd = av_frame_get_side_data(f, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
            peak = reinterpret_cast<const AVContentLightMetadata*>(sd->data)->MaxCLL / kReferenceWhite;
        if (const AVFrameSideData* sd = av_frame_get_side_data(f, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
            const auto* md = reinterpret_cast<const AVMasteringDisplayMetadata*>(sd->data);
            if (!(peak > 0) && md->has_luminance) peak = av_q2d(md->max_luminance) / kReferenceWhite;
        }
        if (!(peak > 0)) peak = statedPeak_ > 0 ? statedPeak_ : 10.0;
        else statedPeak_ = peak;
        if (peak != peak_) {
            peak_ = peak;
            t_.hableScale = float(1 / hable(peak));
        }
    }

    void map(const AVFrame* f, AVFrame* out) {
        if (!workers_) workers_ = std::make_unique<SliceWorkers>(std::clamp(threadCount() > 0 ? threadCount() : usableCpuCount(), 1, 8));
        const int chromaRows = (f->height + 1) / 2;
        scratch_.resize(size_t(workers_->threads()));
        const int slices = std::min(chromaRows, workers_->threads() * 4);
        workers_->run(slices, [&](int slice, int worker) {
            const int from = int(int64_t(chromaRows) * slice / slices), to = int(int64_t(chromaRows) * (slice + 1) / slices);
            mapRows(f, out, from, to, scratch_[size_t(worker)]);
        });
    }

private:
    struct Scratch {
        std::vector<float> cb, cr, bd[4], rd[4];  // B' - Y' and R' - Y' of four rows, by row & 3
        std::vector<uint8_t> halo;                 // the luma of rows another slice writes
    };

    // Chroma rows [from, to): their luma rows, and the chroma from those and the rows
    // around them.
    void mapRows(const AVFrame* f, AVFrame* out, int from, int to, Scratch& s) const {
        const int w = f->width, h = f->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
        if (s.cb.size() < size_t(2 * cw)) {
            for (auto* v : {&s.cb, &s.cr}) v->resize(size_t(2 * cw));
            for (int k = 0; k < 4; ++k) {
                s.bd[k].resize(size_t(2 * cw));
                s.rd[k].resize(size_t(2 * cw));
            }
            s.halo.resize(size_t(2 * cw));
        }
        auto row16 = [](const AVFrame* f, int p, int y) {
            return reinterpret_cast<const uint16_t*>(f->data[p] + ptrdiff_t(y) * f->linesize[p]);
        };
        int done = -2;  // the last luma row mapped
        auto mapRow = [&](int row) {
            const int j = row / 2, far = std::clamp(row & 1 ? j + 1 : j - 1, 0, ch - 1), k = row & 3;
            if (f->format == AV_PIX_FMT_YUV444P10LE)
                toneChromaRow444(row16(f, 1, row), row16(f, 2, row), w, cScale_, s.cb.data(), s.cr.data());
            else
                toneChromaRow(row16(f, 1, j), row16(f, 1, far), row16(f, 2, j), row16(f, 2, far), cw, cScale_, s.cb.data(),
                              s.cr.data());
            const bool mine = row >= 2 * from && row < 2 * to;
            toneMapRow(row16(f, 0, row), s.cb.data(), s.cr.data(), w, t_,
                       mine ? out->data[0] + ptrdiff_t(row) * out->linesize[0] : s.halo.data(), s.bd[k].data(),
                       s.rd[k].data());
            if (w & 1) {
                s.bd[k][size_t(w)] = s.bd[k][size_t(w - 1)];
                s.rd[k][size_t(w)] = s.rd[k][size_t(w - 1)];
            }
            done = row;
        };
        // zscale's bilinear filter halves the rows with weights of 1, 3, 3 and 1 eighths
        // (the rows past the picture's edge are its last ones).
        const float cbScale = 224.0f / (2 * (1 - t_.kb)) / 32, crScale = 224.0f / (2 * (1 - t_.kr)) / 32;
        for (int j = from; j < to; ++j) {
            int rows[4];
            for (int i = 0; i < 4; ++i) {
                rows[i] = std::clamp(2 * j - 1 + i, 0, h - 1);
                if (rows[i] > done) mapRow(rows[i]);
            }
            toneChromaOut(s.bd[rows[0] & 3].data(), s.bd[rows[1] & 3].data(), s.bd[rows[2] & 3].data(),
                          s.bd[rows[3] & 3].data(), s.rd[rows[0] & 3].data(), s.rd[rows[1] & 3].data(),
                          s.rd[rows[2] & 3].data(), s.rd[rows[3] & 3].data(), cw, cbScale, crScale,
                          out->data[1] + ptrdiff_t(j) * out->linesize[1], out->data[2] + ptrdiff_t(j) * out->linesize[2]);
        }
    }

    PictureDesc look_;
    float cScale_ = 0;
    double peak_ = -1, statedPeak_ = 0;
    std::vector<float> toLinear_, toSdr_;
    ToneRowTables t_;
    std::unique_ptr<SliceWorkers> workers_;
    std::vector<Scratch> scratch_;
};

ToneMapper::ToneMapper(Way way) : way_(way) {}

ToneMapper::~ToneMapper() {
    avfilter_graph_free(&graph_);
    av_buffer_pool_uninit(&pool_);
}

AVFrame* ToneMapper::mapByTables(const AVFrame* f, const PictureDesc& d) {
    if (way_ == Way::Graph || !ToneTables::takes(f, d)) return nullptr;
    if (!tables_ || !tables_->sameLook(d)) {
        tables_.reset();
        auto t = std::make_unique<ToneTables>();
        if (!t->build(d)) return nullptr;
        tables_ = std::move(t);
    }
    tables_->takePeak(f);
    // The picture's three planes in one buffer of the pool, rows on 64 bytes, with the
    // scaler's room after them.
    const int w = f->width, h = f->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const int lumaStride = FFALIGN(w, 64), chromaStride = FFALIGN(cw, 64);
    const size_t size = size_t(lumaStride) * h + 2 * size_t(chromaStride) * ch + 64 + kScalerSlack;
    if (!pool_ || poolSize_ != size) {
        av_buffer_pool_uninit(&pool_);  // buffers still out go when released
        pool_ = av_buffer_pool_init(size, nullptr);
        poolSize_ = pool_ ? size : 0;
    }
    AVFrame* out = av_frame_alloc();
    if (!out || !pool_ || !(out->buf[0] = av_buffer_pool_get(pool_))) {
        av_frame_free(&out);
        return nullptr;
    }
    out->format = AV_PIX_FMT_YUV420P;
    out->width = w;
    out->height = h;
    uint8_t* base = reinterpret_cast<uint8_t*>(FFALIGN(reinterpret_cast<uintptr_t>(out->buf[0]->data), 64));
    out->data[0] = base;
    out->data[1] = base + size_t(lumaStride) * h;
    out->data[2] = out->data[1] + size_t(chromaStride) * ch;
    out->linesize[0] = lumaStride;
    out->linesize[1] = out->linesize[2] = chromaStride;
    tables_->map(f, out);
    return out;
}

}  // namespace kx
