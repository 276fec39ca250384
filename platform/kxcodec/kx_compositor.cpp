/*
 * Draws the watermark slots of an edit model over BGRA frames and reports where they land.
 * Compositor::apply() works out which slot parts show at a time, rebuilds the overlay layer only
 * when that, the size or the settings changed, and otherwise blends the kept one. SlotPictures
 * remembers for each slot index whether its source is a video, then either keeps a still or lets a
 * SlotVideo decode forward. placeImage() and placeText() do the geometry, which layoutSlot() and
 * readBack() give in pixels and as fractions of the frame. SlotVideo, SlotPictures and Compositor
 * keep state between calls without a lock.
 */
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

// The slot's picture stream, or null.
Stream* slotStream(const Slot& slot) {
    // find() gives null for an empty argument list too, so the first argument exists whenever `a`
    // is set.
    const Args* a = slot.find(Key::ConfigSetWatermarkImageStream);
    auto* ref = a ? std::get_if<HeldRef>(&(*a)[0]) : nullptr;
    return ref && ref->family == FamStream && ref->handle ? static_cast<Stream*>(ref->handle) : nullptr;
}

// The first BGRA picture queued in a one-frame video track.
QImage trackPicture(const Slot& slot, Key key) {
    const Args* a = slot.find(key);
    auto* ref = a ? std::get_if<HeldRef>(&(*a)[0]) : nullptr;
    if (!ref || ref->family != FamTrack || !ref->handle) return {};
    auto* t = static_cast<Track*>(ref->handle);
    // The lock is held through the copy: the QImage only wraps the frame's buffer, and the frame
    // still belongs to the queue.
    std::lock_guard<std::mutex> lock(t->m);
    for (auto& item : t->queue) {
        const AVFrame* f = item.frame;
        if (f && f->format == AV_PIX_FMT_BGRA && f->width > 0 && f->height > 0)
            return QImage(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_ARGB32).copy();
    }
    return {};
}

}  // namespace

// Decides by trial: the whole stream is read and offered to Qt as an image, and what Qt can't
// decode counts as video. SlotPictures::entry() keeps the answer, because asking again reads
// everything again.
bool slotHasVideoStream(const Slot& slot) {
    Stream* st = slotStream(slot);
    if (!st) return false;
    // A still picture decodes as an image; anything else is taken as a video.
    const int64_t size = st->size();
    // An empty stream is no video; one of 64 MiB or more is taken as a video without being read
    // into memory.
    if (size <= 0 || size >= (64 << 20)) return size > 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    return st->readAt(0, bytes.data(), uint64_t(size)) == size && QImage::fromData(bytes.data(), int(size)).isNull();
}

// Tries the sources in a fixed order: the stream as a still, the stream as a video, the two track
// keys, then the file. A source that yields no picture falls through to the next.
QImage slotImage(const Slot& slot, int64_t timeUs) {
    if (Stream* st = slotStream(slot)) {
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
        // A temporary decoder opens the stream, finds this one picture and closes again. Repeated
        // calls over time go through SlotPictures::at(), which keeps its decoder.
        QImage frame = SlotVideo().pictureAt(st, std::max<int64_t>(0, timeUs - showStart));
        if (!frame.isNull()) return frame;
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

// ---- SlotVideo ----

namespace {
// Further ahead than this, seeking to the key picture before the target is cheaper
// than decoding everything in between.
constexpr int64_t kSlotVideoSeekAheadUs = 2000000;
}  // namespace

SlotVideo::~SlotVideo() { close(); }

// Back to the state of a new object, so open() can start from here. The order matters: the demuxer
// reads through io_, and io_ reads from stream_, so each user goes before what it uses.
void SlotVideo::close() {
    av_frame_free(&pending_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    if (fmt_) avformat_close_input(&fmt_);
    closeStreamIO(&io_);
    if (stream_) streamUnref(stream_);
    stream_ = nullptr;
    index_ = -1;
    ended_ = failed_ = false;
    shownPts_ = INT64_MIN;
    shown_ = QImage();
}

bool SlotVideo::open(Stream* stream) {
    close();
    // Holding the stream also keeps its address from being reused, which the pointer comparison in
    // pictureAt() relies on.
    stream_ = streamRef(stream);
    fmt_ = openInput(stream_, "watermark", &io_, true);
    index_ = fmt_ ? av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    dec_ = index_ >= 0 ? openDecoder(fmt_->streams[index_]) : nullptr;
    pkt_ = av_packet_alloc();
    // A failure leaves stream_ set, so pictureAt() returns null for the same stream at once
    // instead of opening it again for each frame.
    failed_ = !dec_ || !pkt_;
    return !failed_;
}

bool SlotVideo::seek(int64_t target) {
    av_frame_free(&pending_);
    // Drops pictures of the old position and ends draining; a decoder drained to its end takes no
    // packets until it is flushed.
    avcodec_flush_buffers(dec_);
    ended_ = false;
    // With nothing shown, pictureAt() accepts the first picture decoded after the seek, even one
    // later than the target.
    shownPts_ = INT64_MIN;
    shown_ = QImage();
    // Pictures before the target are decoded and skipped, so a failed seek only costs time.
    if (av_seek_frame(fmt_, index_, target, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(fmt_, index_, 0, AVSEEK_FLAG_BACKWARD);
    return true;
}

// Leaves a waiting pending_ as it is, so a picture that pictureAt() decoded too early is offered
// again on the next call.
bool SlotVideo::decodeNext() {
    if (pending_) return true;
    AVFrame* f = av_frame_alloc();
    while (!ended_) {
        // A negative result other than end of file means the decoder wants more input, so the loop
        // feeds it another packet.
        const int got = avcodec_receive_frame(dec_, f);
        if (got >= 0) {
            pending_ = f;
            return true;
        }
        if (got == AVERROR_EOF) break;
        const int r = av_read_frame(fmt_, pkt_);
        if (r < 0) {
            // After the null packet the decoder hands out its delayed pictures. One is returned
            // per call with ended_ still false; later calls collect the rest until the decoder
            // reports its end.
            avcodec_send_packet(dec_, nullptr);  // drain what the decoder holds
            while (avcodec_receive_frame(dec_, f) >= 0) {
                pending_ = f;
                return true;
            }
            break;
        }
        if (pkt_->stream_index == index_) avcodec_send_packet(dec_, pkt_);
        av_packet_unref(pkt_);
    }
    ended_ = true;
    av_frame_free(&f);
    return false;
}

// Moves from the picture shown last to the one for `atUs`, decoding forward where it can. The
// state kept between calls makes rising times cheap.
QImage SlotVideo::pictureAt(Stream* stream, int64_t atUs) {
    if (!stream) return {};
    if (stream != stream_) open(stream);
    if (failed_) return {};
    const AVStream* vs = fmt_->streams[index_];
    // Streams need not start at zero: with a 1/1000 time base and a start of 900, atUs 500000
    // gives target 1400.
    const int64_t start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
    const int64_t target = start + av_rescale_q(std::max<int64_t>(atUs, 0), AV_TIME_BASE_Q, vs->time_base);
    const int64_t ahead = av_rescale_q(kSlotVideoSeekAheadUs, AV_TIME_BASE_Q, vs->time_base);
    // Back in time, or far ahead: start again from the key picture before the target.
    // Past the end the last picture stays.
    const bool fresh = shownPts_ == INT64_MIN;
    // With a 1/1000 time base `ahead` is 2000: from a shown 5000, target 6500 decodes on, while
    // 7500 and 4900 seek. A fresh decoder already stands at the start, so it seeks only for times
    // beyond two seconds.
    if (fresh ? atUs > kSlotVideoSeekAheadUs : (target < shownPts_ || (!ended_ && target - shownPts_ > ahead))) seek(target);
    // Take pictures up to the target; the first one always shows.
    while (decodeNext()) {
        const int64_t pts = pending_->best_effort_timestamp;
        // The picture is too late for this time and stays in pending_, to be shown once the target
        // reaches it.
        if (!shown_.isNull() && pts != AV_NOPTS_VALUE && pts > target) break;
        const Picture pic = toBgra(pending_, 0, 0);
        // The QImage only wraps the pixels of `pic`, which end with this pass of the loop, hence
        // the deep copy.
        if (!pic.empty()) shown_ = QImage(pic.bgra.data(), pic.width, pic.height, pic.width * 4, QImage::Format_ARGB32).copy();
        // A picture without a timestamp counts as being at the target, and never moves the shown
        // time back.
        shownPts_ = pts != AV_NOPTS_VALUE ? pts : std::max<int64_t>(shownPts_, target);
        av_frame_free(&pending_);
    }
    return shown_;
}

// ---- SlotPictures ----

SlotPictures::Entry& SlotPictures::entry(size_t index, const Slot& slot) {
    // Growing the vector moves the entries, so a returned reference holds only until a call with a
    // higher index.
    if (entries_.size() <= index) entries_.resize(index + 1);
    Entry& e = entries_[index];
    // Telling a video from a still picture reads the whole stream: once per stream.
    Stream* st = slotStream(slot);
    // The entry holds a reference to the checked stream, so a different stream can't turn up at
    // the same address and pass as the old one.
    if (!e.checked || st != e.checkedStream.get()) {
        e.video = slotHasVideoStream(slot);
        e.checked = true;
        e.checkedStream = st ? std::shared_ptr<Stream>(streamRef(st), streamUnref) : nullptr;
        if (!e.video) e.decoder.reset();
    }
    return e;
}

bool SlotPictures::moving(size_t index, const Slot& slot) { return entry(index, slot).video; }

QImage SlotPictures::at(size_t index, const Slot& slot, int64_t timeUs) {
    // A part hidden at this time comes without its source: nothing to draw or keep.
    if (!slot.find(Key::ConfigSetWatermarkImageStream) && !slot.find(Key::ConfigSetWatermarkImageTrackEx) &&
        !slot.find(Key::ConfigSetWatermarkImageTrack) && slot.get(field::ImageFile).empty())
        return {};
    Entry& e = entry(index, slot);
    // A video that gives no picture falls through to the still path, where slotImage() also tries
    // the tracks and the file.
    if (e.video) {
        if (!e.decoder) e.decoder = std::make_unique<SlotVideo>();
        const int64_t showStart = int64_t(slot.get(field::ImageShowStart));
        QImage img = e.decoder->pictureAt(slotStream(slot), std::max<int64_t>(0, timeUs - showStart));
        if (!img.isNull()) return img;
    }
    // The flag is set even when the result is null, so a source that can't be read is not tried
    // again until settingsChanged().
    if (!e.stillRead) {
        e.still = slotImage(slot, 0);
        e.stillRead = true;
    }
    return e.still;
}

void SlotPictures::settingsChanged() {
    for (Entry& e : entries_) {
        e.stillRead = false;
        e.still = QImage();
    }
}

// Crop fractions refer to the picture, position and size fractions to the frame. `valid` stays
// false when nothing at least one pixel wide and high is left.
ImagePlacement placeImage(const Slot& slot, QSize own, int W, int H) {
    ImagePlacement pl;
    if (W <= 0 || H <= 0 || own.isEmpty()) return pl;
    const double cl = slot.get(field::ImageCropLeft), ct = slot.get(field::ImageCropTop);
    const double cw = slot.get(field::ImageCropWidth), ch = slot.get(field::ImageCropHeight);
    pl.crop = QRect(QPoint(0, 0), own);
    // A 200 x 100 picture with left 0.25 and width 0.5 keeps the pixels from x 50, 100 wide. The
    // intersection cuts off what reaches outside the picture.
    if (cl != 0 || ct != 0 || cw != 1 || ch != 1)
        pl.crop = QRect(int(std::lround(cl * own.width())), int(std::lround(ct * own.height())),
                        int(std::lround(cw * own.width())), int(std::lround(ch * own.height())))
                      .intersected(pl.crop);
    // The set size (fractions of the frame), else the cropped picture's own, times the scale.
    double w = slot.get(field::ImageWidth) * W, h = slot.get(field::ImageHeight) * H;
    // Width and height count only as a pair: if either is missing, both come from the cropped
    // picture.
    if (w <= 0 || h <= 0) {
        w = pl.crop.width();
        h = pl.crop.height();
    }
    // Scales are percentages: a width of 0.5 on a 1280-pixel frame is 640, and at scale 50 it
    // becomes 320.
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
    // On a 1080-line frame the scale is 1.5, so size 20 becomes 30 pixels. Qt refuses pixel sizes
    // below 1.
    pl.font.setPixelSize(std::max(1, int(std::lround(slot.get(field::TextSize) * pl.scale))));
    pl.font.setBold(slot.get(field::TextBold) != 0);
    pl.font.setItalic(slot.get(field::TextItalic) != 0);
    pl.font.setUnderline(slot.get(field::TextUnderline) != 0);
    pl.font.setStrikeOut(slot.get(field::TextStrikeout) != 0);
    // addText() takes the baseline, so starting at the ascent puts the top of the line near y = 0
    // and the position refers to the top, not the baseline.
    pl.path.addText(0, QFontMetricsF(pl.font).ascent(), pl.font, QString::fromStdString(t));
    pl.box = pl.path.boundingRect();
    // QTransform applies the step added last first: a point is scaled, then moved. The turn added
    // below therefore acts on the outline before its scale.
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
    // Without a stored start and length the part has no time limit.
    if (!a || a->size() < 2) return true;
    const double start = slot.get(startField), length = slot.get(lengthField);
    if (timeUs < int64_t(start)) return false;
    // The end is exclusive: start 1000000 and length 500000 show up to 1499999. A length of zero
    // or less means no end.
    return length <= 0 || timeUs < int64_t(start + length);
}

SlotLayout layoutSlot(const Slot& slot, int W, int H) {
    SlotLayout l;
    if (W <= 0 || H <= 0) return l;
    // Reads the slot's source on each call just to learn the picture's size, without regard to
    // show times.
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
        // A 200 x 100 picture turned by 90 degrees takes 100 x 200 pixels, then divided by the
        // frame's size.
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

void Compositor::apply(uint8_t* bgra, int stride, int width, int height, const EditModel& m, uint64_t generation,
                       int64_t timeUs) {
    if (!bgra || width <= 0 || height <= 0) return;
    // Must come before moving() and buildOverlay(), or the new layer would be drawn with stills of
    // the old settings.
    if (generation != generation_) pictures_->settingsChanged();
    std::string visible;
    bool moving = false;
    for (size_t i = 0; i < m.watermarks.size(); ++i) {
        const Slot& s = m.watermarks[i];
        const bool image = partVisible(s, SlotPart::Image, timeUs);
        // Two digits per slot, picture then text: a first slot showing only its picture and a
        // second only its text give "1001". A visible video appends the time, as in "1001@40000",
        // which forces a rebuild at each new time.
        visible += image ? '1' : '0';
        visible += partVisible(s, SlotPart::Text, timeUs) ? '1' : '0';
        if (image && pictures_->moving(i, s)) moving = true;
    }
    // A video slot changes its picture with the time, so the layer follows it.
    if (moving) visible += '@' + std::to_string(timeUs);
    if (generation != generation_ || width != width_ || height != height_ || visible != visible_) {
        // Hidden parts are removed from a copy, so the layer is built from visible sources only
        // and the caller's model stays untouched.
        EditModel shown = m;
        for (Slot& s : shown.watermarks) {
            if (!partVisible(s, SlotPart::Image, timeUs)) {
                for (Key k : {Key::ConfigSetWatermarkImageFile, Key::ConfigSetWatermarkImageStream,
                              Key::ConfigSetWatermarkImageTrackEx, Key::ConfigSetWatermarkImageTrack})
                    s.erase(k);
            }
            if (!partVisible(s, SlotPart::Text, timeUs)) s.erase(Key::ConfigSetWatermarkText);
        }
        layer_ = buildOverlay(shown, width, height, timeUs, pictures_.get());
        generation_ = generation;
        width_ = width;
        height_ = height;
        visible_ = visible;
    }
    if (!layer_.empty()) layer_.composite(bgra, stride);
}

}  // namespace kx
