// The watermark stage of the picture pipeline for players and converters: where each
// slot's picture and text land on a frame (the read-backs of a preview), and the slots
// visible at a playback time drawn over a BGRA picture. Drawing goes through the same
// overlay layer as recordings, so previews, conversions and recordings agree.
#pragma once

#include "kx_picture.h"
#include "kx_recorder.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx {

// The slot's picture, from its stream, its one-frame track or its file; null without one.
// A video stream gives its picture at playback time `timeUs` within the slot's show time.
QImage slotImage(const Slot& slot, int64_t timeUs = 0);
// Whether the slot's picture comes from a stream that is not a still picture.
bool slotHasVideoStream(const Slot& slot);

// Where a slot's picture of size `own` lands on a W x H frame: the part its crop keeps,
// and the target rectangle before its turn by `angle` about the centre.
struct ImagePlacement {
    bool valid = false;
    QRect crop;
    QRectF target;
    double angle = 0;
};
ImagePlacement placeImage(const Slot& slot, QSize own, int width, int height);

// A slot's text on a W x H frame: the outline in its own coordinates and the transforms
// to the frame (position and scale, then also the turn about the outline's centre).
struct TextPlacement {
    bool valid = false;
    double scale = 1;  // frame pixels per pixel of a 720-line frame
    QFont font;
    QPainterPath path;
    QRectF box;
    QTransform placed, turned;
};
TextPlacement placeText(const Slot& slot, int width, int height);

// Placement of one watermark slot on a W x H frame, in pixels.
struct SlotLayout {
    bool hasImage = false;
    double imageX = 0, imageY = 0, imageW = 0, imageH = 0;  // unrotated target rectangle
    double imageAngle = 0;
    bool hasText = false;
    double textX = 0, textY = 0, textW = 0, textH = 0;      // unrotated text box
    // Corners of the text box after its rotation: top-left, top-right, bottom-left, bottom-right.
    double cornersX[4] = {0, 0, 0, 0}, cornersY[4] = {0, 0, 0, 0};
};

SlotLayout layoutSlot(const Slot& slot, int width, int height);

// A video stream shown in a slot: its demuxer and decoder stay open, so that pictures at
// rising times decode forward; only a jump back or far ahead seeks.
class SlotVideo {
public:
    SlotVideo() = default;
    ~SlotVideo();
    SlotVideo(const SlotVideo&) = delete;
    SlotVideo& operator=(const SlotVideo&) = delete;
    // The picture shown at `atUs` from the stream's start: the last one at or before it
    // (the first picture before that, the last one after the end); null without video.
    QImage pictureAt(Stream* stream, int64_t atUs);

private:
    bool open(Stream* stream);
    void close();
    bool seek(int64_t target);
    // The next decoded picture (taken into pending_); false at the end.
    bool decodeNext();

    Stream* stream_ = nullptr;  // held
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* pending_ = nullptr;  // decoded, not shown yet
    int index_ = -1;
    bool ended_ = false, failed_ = false;
    int64_t shownPts_ = INT64_MIN;  // stream time base
    QImage shown_;
};

// The pictures of a set of watermark slots over time: still pictures decoded once per
// settings change, a kept decoder per slot fed a video stream.
class SlotPictures {
public:
    // The slot's picture at playback time `timeUs`.
    QImage at(size_t index, const Slot& slot, int64_t timeUs);
    // Whether the slot's picture changes with the time.
    bool moving(size_t index, const Slot& slot);
    // The settings changed: still pictures are read again (video decoders stay open
    // while their slot keeps its stream).
    void settingsChanged();

private:
    struct Entry {
        bool checked = false, video = false, stillRead = false;
        std::shared_ptr<Stream> checkedStream;  // held while the entry knows what it is
        QImage still;
        std::unique_ptr<SlotVideo> decoder;
    };
    Entry& entry(size_t index, const Slot& slot);
    std::vector<Entry> entries_;
};

// Draws the slots visible at `timeUs` over pictures of one size; the layer is rebuilt
// only when the settings generation, the size or the set of visible parts changes, and
// at every new time while a slot showing a video is visible.
class Compositor {
public:
    void apply(Picture& p, const EditModel& m, uint64_t generation, int64_t timeUs) {
        if (!p.empty()) apply(p.bgra.data(), p.width * 4, p.width, p.height, m, generation, timeUs);
    }
    void apply(uint8_t* bgra, int stride, int width, int height, const EditModel& m, uint64_t generation, int64_t timeUs);

private:
    OverlayLayer layer_;
    uint64_t generation_ = UINT64_MAX;
    int width_ = 0, height_ = 0;
    std::string visible_;
    std::unique_ptr<SlotPictures> pictures_ = std::make_unique<SlotPictures>();
};

// Read-backs of the selected slot on a W x H frame, as fractions of the frame (the
// player's GetWatermarkImage/Text Width, Height, PosX, PosY and Rect calls).
struct WatermarkReadBack {
    double imageW = 0, imageH = 0, imageX = 0, imageY = 0;
    double textW = 0, textH = 0, textX = 0, textY = 0;
    double cornersX[4] = {0, 0, 0, 0}, cornersY[4] = {0, 0, 0, 0};
    bool hasImage = false, hasText = false;
};
WatermarkReadBack readBack(const EditModel& m, int width, int height);

// Whether a part of a slot shows at `timeUs` (its show time).
enum class SlotPart { Image, Text };
bool partVisible(const Slot& slot, SlotPart part, int64_t timeUs);

}  // namespace kx
