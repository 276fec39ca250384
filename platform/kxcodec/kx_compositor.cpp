#include "kx_compositor.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The first BGRA picture queued in a one-frame video track.
QImage trackPicture(const Slot& slot, Key key) {
    const Args* a = slot.find(key);
    auto* ref = a ? std::get_if<HeldRef>(&(*a)[0]) : nullptr;
    if (!ref || ref->family != FamTrack || !ref->handle) return {};
    auto* t = static_cast<Track*>(ref->handle);
    std::lock_guard<std::mutex> lock(t->m);
    for (auto& item : t->queue) {
        const AVFrame* f = item.frame;
        if (f && f->format == AV_PIX_FMT_BGRA && f->width > 0 && f->height > 0)
            return QImage(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_ARGB32).copy();
    }
    return {};
}

// The picture a video stream shows at `atUs` from its start (the last one decoded at or
// before that time; the first picture for 0), or null when the stream holds no video.
QImage streamVideoPicture(Stream* st, int64_t atUs) {
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = openInput(st, "watermark", &io, true);
    if (!fmt) return {};
    QImage out;
    const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* dec = vi >= 0 ? openDecoder(fmt->streams[vi]) : nullptr;
    if (dec) {
        const AVStream* vs = fmt->streams[vi];
        const int64_t start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
        const int64_t target = start + av_rescale_q(std::max<int64_t>(atUs, 0), AV_TIME_BASE_Q, vs->time_base);
        if (atUs > 0) av_seek_frame(fmt, vi, target, AVSEEK_FLAG_BACKWARD);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        bool done = false;
        auto take = [&]() {
            while (!done && avcodec_receive_frame(dec, f) >= 0) {
                const int64_t pts = f->best_effort_timestamp;
                // Keep the latest picture not after the target; the first one always counts.
                if (out.isNull() || pts == AV_NOPTS_VALUE || pts <= target) {
                    const Picture pic = toBgra(f, 0, 0);
                    if (!pic.empty())
                        out = QImage(pic.bgra.data(), pic.width, pic.height, pic.width * 4, QImage::Format_ARGB32).copy();
                }
                if (pts == AV_NOPTS_VALUE || pts >= target) done = true;
                av_frame_unref(f);
            }
        };
        while (!done && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) >= 0) take();
            av_packet_unref(pkt);
        }
        if (!done) {
            avcodec_send_packet(dec, nullptr);
            take();
        }
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
    }
    avformat_close_input(&fmt);
    closeStreamIO(&io);
    return out;
}

}  // namespace

bool slotHasVideoStream(const Slot& slot) {
    const Args* a = slot.find(Key::ConfigSetWatermarkImageStream);
    auto* ref = a ? std::get_if<HeldRef>(&(*a)[0]) : nullptr;
    if (!ref || ref->family != FamStream || !ref->handle) return false;
    // A still picture decodes as an image; anything else is taken as a video.
    auto* st = static_cast<Stream*>(ref->handle);
    const int64_t size = st->size();
    if (size <= 0 || size >= (64 << 20)) return size > 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    return st->readAt(0, bytes.data(), uint64_t(size)) == size && QImage::fromData(bytes.data(), int(size)).isNull();
}

QImage slotImage(const Slot& slot, int64_t timeUs) {
    if (const Args* a = slot.find(Key::ConfigSetWatermarkImageStream)) {
        if (auto* ref = std::get_if<HeldRef>(&(*a)[0]); ref && ref->family == FamStream && ref->handle) {
            auto* st = static_cast<Stream*>(ref->handle);
            const int64_t size = st->size();
            if (size > 0 && size < (64 << 20)) {
                std::vector<uint8_t> bytes(static_cast<size_t>(size));
                if (st->readAt(0, bytes.data(), uint64_t(size)) == size) {
                    QImage img;
                    if (img.loadFromData(bytes.data(), int(size))) return img;
                }
            }
            // A video stream shows its picture at the time within the slot's show time.
            const int64_t showStart = int64_t(slot.get(field::ImageShowStart));
            QImage frame = streamVideoPicture(st, std::max<int64_t>(0, timeUs - showStart));
            if (!frame.isNull()) return frame;
        }
    }
    for (Key key : {Key::ConfigSetWatermarkImageTrackEx, Key::ConfigSetWatermarkImageTrack}) {
        QImage img = trackPicture(slot, key);
        if (!img.isNull()) return img;
    }
    const std::string path = slot.get(field::ImageFile);
    if (!path.empty()) {
        QImage img;
        if (img.load(QString::fromStdString(path))) return img;
    }
    return {};
}

ImagePlacement placeImage(const Slot& slot, QSize own, int W, int H) {
    ImagePlacement pl;
    if (W <= 0 || H <= 0 || own.isEmpty()) return pl;
    const double cl = slot.get(field::ImageCropLeft), ct = slot.get(field::ImageCropTop);
    const double cw = slot.get(field::ImageCropWidth), ch = slot.get(field::ImageCropHeight);
    pl.crop = QRect(QPoint(0, 0), own);
    if (cl != 0 || ct != 0 || cw != 1 || ch != 1)
        pl.crop = QRect(int(std::lround(cl * own.width())), int(std::lround(ct * own.height())),
                        int(std::lround(cw * own.width())), int(std::lround(ch * own.height())))
                      .intersected(pl.crop);
    // The set size (fractions of the frame), else the cropped picture's own, times the scale.
    double w = slot.get(field::ImageWidth) * W, h = slot.get(field::ImageHeight) * H;
    if (w <= 0 || h <= 0) {
        w = pl.crop.width();
        h = pl.crop.height();
    }
    w *= slot.get(field::ImageScaleX) / 100.0;
    h *= slot.get(field::ImageScaleY) / 100.0;
    if (pl.crop.isEmpty() || w < 1 || h < 1) return pl;
    pl.valid = true;
    pl.target = QRectF(std::round(slot.get(field::ImageX) * W),
                       std::round(slot.get(field::ImageY) * H), std::round(w), std::round(h));
    pl.angle = slot.get(field::ImageAngle);
    return pl;
}

TextPlacement placeText(const Slot& slot, int W, int H) {
    TextPlacement pl;
    const std::string t = slot.get(field::Text);
    // Text needs the font database of a running GUI application.
    if (W <= 0 || H <= 0 || t.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return pl;
    // Sizes are of a 720-line frame.
    pl.scale = H / 720.0;
    pl.font = QFont(QString::fromStdString(slot.get(field::TextFont)));
    pl.font.setPixelSize(std::max(1, int(std::lround(slot.get(field::TextSize) * pl.scale))));
    pl.font.setBold(slot.get(field::TextBold) != 0);
    pl.font.setItalic(slot.get(field::TextItalic) != 0);
    pl.font.setUnderline(slot.get(field::TextUnderline) != 0);
    pl.font.setStrikeOut(slot.get(field::TextStrikeout) != 0);
    pl.path.addText(0, QFontMetricsF(pl.font).ascent(), pl.font, QString::fromStdString(t));
    pl.box = pl.path.boundingRect();
    pl.placed.translate(std::round(slot.get(field::TextX) * W),
                        std::round(slot.get(field::TextY) * H));
    pl.placed.scale(slot.get(field::TextScaleX) / 100.0, slot.get(field::TextScaleY) / 100.0);
    pl.turned = pl.placed;
    const double angle = slot.get(field::TextAngle);
    if (angle != 0) {
        pl.turned.translate(pl.box.center().x(), pl.box.center().y());
        pl.turned.rotate(angle);
        pl.turned.translate(-pl.box.center().x(), -pl.box.center().y());
    }
    pl.valid = true;
    return pl;
}

bool partVisible(const Slot& slot, SlotPart part, int64_t timeUs) {
    const NumField& startField = part == SlotPart::Image ? field::ImageShowStart : field::TextShowStart;
    const NumField& lengthField = part == SlotPart::Image ? field::ImageShowLength : field::TextShowLength;
    const Args* a = slot.find(startField.key);
    if (!a || a->size() < 2) return true;
    const double start = slot.get(startField), length = slot.get(lengthField);
    if (timeUs < int64_t(start)) return false;
    return length <= 0 || timeUs < int64_t(start + length);
}

SlotLayout layoutSlot(const Slot& slot, int W, int H) {
    SlotLayout l;
    if (W <= 0 || H <= 0) return l;
    const ImagePlacement image = placeImage(slot, slotImage(slot).size(), W, H);
    if (image.valid) {
        l.hasImage = true;
        l.imageX = image.target.x();
        l.imageY = image.target.y();
        l.imageW = image.target.width();
        l.imageH = image.target.height();
        l.imageAngle = image.angle;
    }
    const TextPlacement text = placeText(slot, W, H);
    if (text.valid) {
        const QRectF placed = text.placed.mapRect(text.box);
        l.hasText = true;
        l.textX = placed.x();
        l.textY = placed.y();
        l.textW = placed.width();
        l.textH = placed.height();
        const QPointF corners[4] = {text.turned.map(text.box.topLeft()), text.turned.map(text.box.topRight()),
                                    text.turned.map(text.box.bottomLeft()), text.turned.map(text.box.bottomRight())};
        for (int i = 0; i < 4; ++i) {
            l.cornersX[i] = corners[i].x();
            l.cornersY[i] = corners[i].y();
        }
    }
    return l;
}

WatermarkReadBack readBack(const EditModel& m, int W, int H) {
    WatermarkReadBack r;
    if (W <= 0 || H <= 0 || m.watermarkIndex < 0 || size_t(m.watermarkIndex) >= m.watermarks.size()) return r;
    const SlotLayout l = layoutSlot(m.watermarks[size_t(m.watermarkIndex)], W, H);
    if (l.hasImage) {
        r.hasImage = true;
        // A turned picture occupies the box around its turned corners.
        const double a = l.imageAngle * M_PI / 180.0;
        r.imageW = (std::fabs(l.imageW * std::cos(a)) + std::fabs(l.imageH * std::sin(a))) / W;
        r.imageH = (std::fabs(l.imageW * std::sin(a)) + std::fabs(l.imageH * std::cos(a))) / H;
        r.imageX = l.imageX / W;
        r.imageY = l.imageY / H;
    }
    if (l.hasText) {
        r.hasText = true;
        r.textW = l.textW / W;
        r.textH = l.textH / H;
        r.textX = l.textX / W;
        r.textY = l.textY / H;
        for (int i = 0; i < 4; ++i) {
            r.cornersX[i] = l.cornersX[i] / W;
            r.cornersY[i] = l.cornersY[i] / H;
        }
    }
    return r;
}

void Compositor::apply(Picture& p, const EditModel& m, uint64_t generation, int64_t timeUs) {
    if (p.empty()) return;
    // Which slots hold a video is looked at once per change of the settings.
    if (generation != videoGeneration_ || videoSlots_.size() != m.watermarks.size()) {
        videoSlots_.clear();
        for (const Slot& s : m.watermarks) videoSlots_.push_back(slotHasVideoStream(s));
        videoGeneration_ = generation;
    }
    std::string visible;
    bool moving = false;
    for (size_t i = 0; i < m.watermarks.size(); ++i) {
        const Slot& s = m.watermarks[i];
        const bool image = partVisible(s, SlotPart::Image, timeUs);
        visible += image ? '1' : '0';
        visible += partVisible(s, SlotPart::Text, timeUs) ? '1' : '0';
        if (image && videoSlots_[i]) moving = true;
    }
    // A video slot changes its picture with the time, so the layer follows it.
    if (moving) visible += '@' + std::to_string(timeUs);
    if (generation != generation_ || p.width != width_ || p.height != height_ || visible != visible_) {
        EditModel shown = m;
        for (Slot& s : shown.watermarks) {
            if (!partVisible(s, SlotPart::Image, timeUs)) {
                for (Key k : {Key::ConfigSetWatermarkImageFile, Key::ConfigSetWatermarkImageStream,
                              Key::ConfigSetWatermarkImageTrackEx, Key::ConfigSetWatermarkImageTrack})
                    s.erase(k);
            }
            if (!partVisible(s, SlotPart::Text, timeUs)) s.erase(Key::ConfigSetWatermarkText);
        }
        layer_ = buildOverlay(shown, p.width, p.height, timeUs);
        generation_ = generation;
        width_ = p.width;
        height_ = p.height;
        visible_ = visible;
    }
    if (!layer_.empty()) layer_.composite(p.bgra.data(), p.width * 4);
}

}  // namespace kx
