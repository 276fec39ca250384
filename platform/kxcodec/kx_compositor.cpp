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

const Args* arg(const Slot& s, const char* key) {
    auto it = s.values.find(key);
    return it == s.values.end() || it->second.empty() ? nullptr : &it->second;
}

double num(const Slot& s, const char* key, size_t i, double def) {
    const Args* a = arg(s, key);
    if (!a || i >= a->size()) return def;
    const Value& v = (*a)[i];
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* n = std::get_if<int64_t>(&v)) return double(*n);
    if (auto* u = std::get_if<uint64_t>(&v)) return double(*u);
    return def;
}

std::string text(const Slot& s, const char* key) {
    const Args* a = arg(s, key);
    if (!a) return {};
    auto* v = std::get_if<std::string>(&(*a)[0]);
    return v ? *v : std::string();
}

// Pixel size of the slot's picture (its own size is the default overlay size).
QSize pictureSize(const Slot& s) {
    if (const Args* a = arg(s, "SetWatermarkImageStream")) {
        if (auto* ref = std::get_if<HeldRef>(&(*a)[0]); ref && ref->family == FamStream && ref->handle) {
            auto* st = static_cast<Stream*>(ref->handle);
            const int64_t n = st->size();
            if (n > 0 && n < (64 << 20)) {
                QByteArray bytes(int(n), 0);
                if (st->readAt(0, bytes.data(), uint64_t(n)) == n) {
                    QImage img;
                    if (img.loadFromData(bytes)) return img.size();
                }
            }
        }
    }
    for (const char* key : {"SetWatermarkImageTrackEx", "SetWatermarkImageTrack"}) {
        if (const Args* a = arg(s, key)) {
            if (auto* ref = std::get_if<HeldRef>(&(*a)[0]); ref && ref->family == FamTrack && ref->handle) {
                auto* t = static_cast<Track*>(ref->handle);
                std::lock_guard<std::mutex> lock(t->m);
                for (auto& item : t->queue)
                    if (item.frame && item.frame->width > 0) return QSize(item.frame->width, item.frame->height);
            }
        }
    }
    const std::string path = text(s, "SetWatermarkImageFile");
    if (!path.empty()) {
        QImage img;
        if (img.load(QString::fromStdString(path))) return img.size();
    }
    return {};
}

}  // namespace

bool partVisible(const Slot& slot, const char* part, int64_t timeUs) {
    const std::string key = std::string("SetWatermark") + part + "ShowTime";
    const Args* a = arg(slot, key.c_str());
    if (!a || a->size() < 2) return true;
    const double start = num(slot, key.c_str(), 0, 0), length = num(slot, key.c_str(), 1, 0);
    if (timeUs < int64_t(start)) return false;
    return length <= 0 || timeUs < int64_t(start + length);
}

SlotLayout layoutSlot(const Slot& slot, int W, int H) {
    SlotLayout l;
    if (W <= 0 || H <= 0) return l;
    // Picture part: size (or the picture's own) times the scale, at the position.
    const QSize own = pictureSize(slot);
    if (own.isValid() && !own.isEmpty()) {
        const double cw = num(slot, "SetWatermarkImageCrop", 2, 1), ch = num(slot, "SetWatermarkImageCrop", 3, 1);
        double w = num(slot, "SetWatermarkImageSize", 0, 0) * W, h = num(slot, "SetWatermarkImageSize", 1, 0) * H;
        if (w <= 0 || h <= 0) {
            w = std::lround(own.width() * std::clamp(cw, 0.0, 1.0));
            h = std::lround(own.height() * std::clamp(ch, 0.0, 1.0));
        }
        w *= num(slot, "SetWatermarkImageScale", 0, 100) / 100.0;
        h *= num(slot, "SetWatermarkImageScale", 1, 100) / 100.0;
        if (w >= 1 && h >= 1) {
            l.hasImage = true;
            l.imageX = std::round(num(slot, "SetWatermarkImagePosition", 0, 0) * W);
            l.imageY = std::round(num(slot, "SetWatermarkImagePosition", 1, 0) * H);
            l.imageW = std::round(w);
            l.imageH = std::round(h);
            l.imageAngle = num(slot, "SetWatermarkImageAngle", 0, 0);
        }
    }
    // Text part: the outline of the text at the output size (sizes are of a 720-line
    // frame), stretched by the scale and turned about the box centre.
    const std::string t = text(slot, "SetWatermarkText");
    if (!t.empty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const double k = H / 720.0;
        QFont font(QString::fromStdString(text(slot, "SetWatermarkTextFont")));
        font.setPixelSize(std::max(1, int(std::lround(num(slot, "SetWatermarkTextSize", 0, 28) * k))));
        font.setBold(num(slot, "SetWatermarkTextBold", 0, 0) != 0);
        font.setItalic(num(slot, "SetWatermarkTextItalic", 0, 0) != 0);
        font.setUnderline(num(slot, "SetWatermarkTextUnderline", 0, 0) != 0);
        font.setStrikeOut(num(slot, "SetWatermarkTextStrikeout", 0, 0) != 0);
        QPainterPath path;
        path.addText(0, QFontMetricsF(font).ascent(), font, QString::fromStdString(t));
        const QRectF box = path.boundingRect();
        QTransform tr;
        tr.translate(std::round(num(slot, "SetWatermarkTextPosition", 0, 0) * W),
                     std::round(num(slot, "SetWatermarkTextPosition", 1, 0) * H));
        tr.scale(num(slot, "SetWatermarkTextScale", 0, 100) / 100.0, num(slot, "SetWatermarkTextScale", 1, 100) / 100.0);
        const QRectF placed = tr.mapRect(box);
        l.hasText = true;
        l.textX = placed.x();
        l.textY = placed.y();
        l.textW = placed.width();
        l.textH = placed.height();
        const double angle = num(slot, "SetWatermarkTextAngle", 0, 0);
        if (angle != 0) {
            tr.translate(box.center().x(), box.center().y());
            tr.rotate(angle);
            tr.translate(-box.center().x(), -box.center().y());
        }
        const QPointF corners[4] = {tr.map(box.topLeft()), tr.map(box.topRight()), tr.map(box.bottomLeft()),
                                    tr.map(box.bottomRight())};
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
    std::string visible;
    for (const Slot& s : m.watermarks) {
        visible += partVisible(s, "Image", timeUs) ? '1' : '0';
        visible += partVisible(s, "Text", timeUs) ? '1' : '0';
    }
    if (generation != generation_ || p.width != width_ || p.height != height_ || visible != visible_) {
        EditModel shown = m;
        for (Slot& s : shown.watermarks) {
            if (!partVisible(s, "Image", timeUs)) {
                s.values.erase("SetWatermarkImageFile");
                s.values.erase("SetWatermarkImageStream");
                s.values.erase("SetWatermarkImageTrackEx");
                s.values.erase("SetWatermarkImageTrack");
            }
            if (!partVisible(s, "Text", timeUs)) s.values.erase("SetWatermarkText");
        }
        layer_ = buildOverlay(shown, p.width, p.height);
        generation_ = generation;
        width_ = p.width;
        height_ = p.height;
        visible_ = visible;
    }
    if (!layer_.empty()) layer_.composite(p.bgra.data(), p.width * 4);
}

}  // namespace kx
