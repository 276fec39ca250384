// Sound timeline, source placement and the overlay layer of the recorder.
#include "kx_compositor.h"
#include "kx_recorder.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libswresample/swresample.h>
}

namespace kx {

// Both calls accept a converter that never ran: swr_free takes a null context and the layout
// starts zeroed.
MixConverter::~MixConverter() {
    swr_free(&swr_);
    av_channel_layout_uninit(&layout_);
}

bool MixConverter::convert(const AVFrame* in, std::vector<float>& out) {
    if (!in || in->nb_samples <= 0 || in->sample_rate <= 0 || in->ch_layout.nb_channels <= 0) return false;
    // The resampler lives on between calls because it keeps a few samples back for its filter, and
    // the next block continues from them. A change of format, rate or channel layout needs a new
    // one, and what the old one still held is lost.
    if (!swr_ || fmt_ != in->format || rate_ != in->sample_rate || av_channel_layout_compare(&layout_, &in->ch_layout) != 0) {
        swr_free(&swr_);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kMixRate, const_cast<AVChannelLayout*>(&in->ch_layout), AVSampleFormat(in->format),
                                in->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            // Leaving swr_ null makes the next call build it again, whatever fmt_, rate_ and
            // layout_ still say.
            swr_free(&swr_);
            return false;
        }
        fmt_ = in->format;
        rate_ = in->sample_rate;
        av_channel_layout_uninit(&layout_);
        av_channel_layout_copy(&layout_, &in->ch_layout);
    }
    // This is an upper bound that counts samples held inside the resampler, so `out` is grown to
    // it first and cut to the real count below.
    const int maxOut = swr_get_out_samples(swr_, in->nb_samples);
    if (maxOut <= 0) return true;
    const size_t old = out.size();
    out.resize(old + size_t(maxOut) * kMixChannels);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data() + old)};
    const int n = swr_convert(swr_, dst, maxOut, const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
    // On a failed conversion n is negative, and `out` returns to the length it had before the
    // call.
    out.resize(old + size_t(std::max(0, n)) * kMixChannels);
    return n >= 0;
}

// With base_ at 1000, a block of 300 frames at 900 loses its first 100: `data` moves on 200 floats
// and 200 frames land at 1000. Frames cut here for being late are not counted in dropped_.
void MixTimeline::add(int64_t pos, const float* data, int64_t frames) {
    if (frames <= 0) return;
    if (pos < base_) {
        const int64_t skip = base_ - pos;
        if (skip >= frames) return;
        data += skip * kMixChannels;
        frames -= skip;
        pos = base_;
    }
    // With base_ at 0 the limit is frame 441000, so 1000 frames at 440500 keep their first 500 and
    // count the other 500 as dropped.
    if (pos + frames > base_ + kMaxAhead) {
        const int64_t keep = std::max<int64_t>(0, base_ + kMaxAhead - pos);
        dropped_ += frames - keep;
        frames = keep;
        if (frames <= 0) return;
    }
    const size_t start = size_t(pos - base_) * kMixChannels;
    const size_t end = start + size_t(frames) * kMixChannels;
    // Growing with zeros makes any gap before `start` silent; a block inside the present length is
    // summed onto what other sources left there.
    if (acc_.size() < end) acc_.resize(end, 0.0f);
    for (size_t i = 0; i < size_t(frames) * kMixChannels; ++i) acc_[start + i] += data[i];
}

// The result is exactly upTo - base_ frames long even if acc_ holds fewer. Moving base_ to upTo is
// what makes add discard sound that comes later for this stretch.
std::vector<float> MixTimeline::take(int64_t upTo) {
    std::vector<float> out;
    if (upTo <= base_) return out;
    const size_t n = size_t(upTo - base_) * kMixChannels;
    out.assign(n, 0.0f);
    const size_t have = std::min(n, acc_.size());
    std::copy(acc_.begin(), acc_.begin() + std::ptrdiff_t(have), out.begin());
    acc_.erase(acc_.begin(), acc_.begin() + std::ptrdiff_t(have));
    base_ = upTo;
    // Clamping waits until the sources are summed: 0.8 + 0.7 - 0.6 leaves as 0.9, while clamping
    // inside add would have cut it to 0.4.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

// nextPos is read here but not advanced, so continuing from the previous block depends on the
// caller setting it to that block's end.
int64_t SourcePlacer::place(int64_t ts, int64_t frames, int64_t arrivalUs, int64_t pausedUs) {
    constexpr int64_t kMaxGap = 2 * kMixRate;
    // A stamp that repeats or runs backwards is not used, and the block follows the previous one.
    const bool timed = ts != INT64_MIN && (lastTs == INT64_MIN || ts > lastTs);
    bool anchorNow = !anchored;
    int64_t pos = nextPos;  // no usable stamp: continue the previous block
    if (anchored && timed) {
        // Only pauses since the anchor count, as pos0 already lies in recording time. With pos0
        // 44100, a stamp 500000 us after ts0 and 200000 us of new pause, the position is 44100 +
        // 22050 - 8820 = 57330.
        pos = pos0 + usToSamples(ts - ts0) - usToSamples(pausedUs - pausedAtAnchor);
        // A forward gap of up to 88200 samples (two seconds) keeps its place and is heard as
        // silence. Differences of one or two samples are closed, since they would leave tiny holes
        // or overlaps between blocks.
        if (pos - nextPos > kMaxGap) anchorNow = true;                      // a jump: anchor again
        else if (std::llabs(pos - nextPos) <= 2) pos = nextPos;             // rounding of the stamps
    }
    if (anchorNow) {
        // 1024 frames arriving at 1000000 us start at 44100 - 1024 = 43076. Close to the start of
        // a recording this can be negative, and MixTimeline::add cuts off the part before its
        // base.
        pos = usToSamples(arrivalUs) - frames;  // the block ends now
        anchored = true;
        ts0 = ts == INT64_MIN ? 0 : ts;
        pos0 = pos;
        pausedAtAnchor = pausedUs;
    }
    if (ts != INT64_MIN) lastTs = std::max(lastTs, ts);
    return pos;
}

// `dst` must have the layer's width and height, four bytes per pixel. The layer's colours already
// carry their alpha, so only the destination is scaled: alpha 128, layer 100 over 200 gives 100 +
// (200 * 127 + 127) / 255 = 200. No premultiplied colour exceeds its alpha, so the sum stays
// within 255.
void OverlayLayer::composite(uint8_t* dst, int stride) const {
    for (int y = top; y < bottom; ++y) {
        const uint8_t* s = bgra.data() + size_t(y) * size_t(width) * 4;
        uint8_t* d = dst + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            if (!a) continue;
            const unsigned inv = 255 - a;
            d[0] = uint8_t(s[0] + (d[0] * inv + 127) / 255);
            d[1] = uint8_t(s[1] + (d[1] * inv + 127) / 255);
            d[2] = uint8_t(s[2] + (d[2] * inv + 127) / 255);
            d[3] = 255;
        }
    }
}

namespace {

void drawImagePart(QPainter& p, const Slot& slot, const QImage& src, int W, int H) {
    const ImagePlacement pl = placeImage(slot, src.size(), W, H);
    if (!pl.valid) return;
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The crop is taken before mirroring, so its rectangle refers to the unmirrored picture.
    if (pl.crop != img.rect()) img = img.copy(pl.crop);
    if (slot.get(field::ImageMirror) != 0) img = img.mirrored(true, false);
    p.save();
    p.setOpacity(std::clamp(slot.get(field::ImageAlpha), 0.0, 255.0) / 255.0);
    if (pl.angle != 0) {
        // The painter applies these to a point in reverse order: centre to origin, turn, then
        // back, so the picture turns about its own centre.
        p.translate(pl.target.center());
        p.rotate(pl.angle);
        p.translate(-pl.target.center());
    }
    p.drawImage(pl.target, img);
    p.restore();
}

void drawTextPart(QPainter& p, const Slot& slot, int W, int H) {
    const TextPlacement pl = placeText(slot, W, H);
    if (!pl.valid) return;
    p.save();
    p.setOpacity(std::clamp(slot.get(field::TextAlpha), 0.0, 255.0) / 255.0);
    p.setTransform(pl.turned, true);
    const auto colour = [&](const NumField& f) { return QColor::fromRgba(QRgb(uint32_t(slot.get(f)))); };
    const double shadow = slot.get(field::TextShadowOffset) * pl.scale;
    const QColor shadowColour = colour(field::TextShadowColor);
    if (shadow != 0 && shadowColour.alpha() > 0) p.fillPath(pl.path.translated(shadow, shadow), shadowColour);
    const double outline = slot.get(field::TextOutlineSize) * pl.scale;
    // The pen straddles the path and the fill drawn next covers its inner half, so the width is
    // doubled: a size of 3 at scale 1 shows 3 units outside the letters.
    if (outline > 0) p.strokePath(pl.path, QPen(colour(field::TextOutlineColor), outline * 2));
    p.fillPath(pl.path, colour(field::TextColor));
    p.restore();
}

}  // namespace

OverlayLayer buildOverlay(const EditModel& m, int W, int H, int64_t timeUs, SlotPictures* pictures) {
    OverlayLayer layer;
    if (W <= 0 || H <= 0) return layer;
    std::vector<std::pair<int, size_t>> order;
    for (size_t i = 0; i < m.watermarks.size(); ++i)
        order.emplace_back(int(m.watermarks[i].get(field::ImageLayer)), i);
    // Lower layers are drawn first. The stable sort keeps slots of the same layer in slot order,
    // the later one on top.
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // The slots' pictures first: with nothing to draw, no full-frame layer is made at all.
    std::vector<QImage> sources;
    bool drawn = false;
    for (auto& [layerNo, i] : order) {
        const Slot& slot = m.watermarks[i];
        // sources[k] belongs to order[k], not to slot k; the drawing loop relies on this pairing.
        sources.push_back(pictures ? pictures->at(i, slot, timeUs) : slotImage(slot, timeUs));
        drawn = drawn || !sources.back().isNull() || !slot.get(field::Text).empty();
    }
    if (!drawn) return layer;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's rows are read below.
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        for (size_t k = 0; k < order.size(); ++k) {
            const Slot& slot = m.watermarks[order[k].second];
            // This decides only whether a slot's text goes over or under its own picture; other
            // slots are ruled by the layer order.
            const bool topmost = slot.get(field::TextTopmost) != 0;
            if (!topmost) drawTextPart(p, slot, W, H);
            if (!sources[k].isNull()) drawImagePart(p, slot, sources[k], W, H);
            if (topmost) drawTextPart(p, slot, W, H);
        }
    }
    layer.width = W;
    layer.height = H;
    layer.bgra.resize(size_t(W) * size_t(H) * 4);
    // Starting inverted lets the first visible row set both bounds, and a frame that stayed
    // transparent still counts as empty. With pixels in rows 10 to 20 the result is top 10, bottom
    // 21.
    layer.top = H;
    layer.bottom = 0;
    for (int y = 0; y < H; ++y) {
        const uchar* row = img.constScanLine(y);
        std::memcpy(layer.bgra.data() + size_t(y) * size_t(W) * 4, row, size_t(W) * 4);
        bool any = false;
        for (int x = 0; x < W && !any; ++x) any = row[x * 4 + 3] != 0;
        if (any) {
            layer.top = std::min(layer.top, y);
            layer.bottom = y + 1;
        }
    }
    return layer;
}

}  // namespace kx
