// What a picture looks like beyond its pixels: the shape of its pixels (and so its display
// aspect), the order of its fields and the description of its colours. Trims, conversions,
// merges and snapshots take these from here: a copy keeps them, an encode states them
// where its output can, and where it cannot the pictures are made to look the same
// (scaled to square pixels, tone-mapped to BT.709). Where a picture at a time is found
// lives here too: a seek that decodes from the key picture before it.
#pragma once

#include "kx_objects.h"
#include "kx_picture.h"

#include <functional>
#include <memory>
#include <string>

struct SwsContext;
struct AVFilterGraph;
struct AVFilterContext;

namespace kx {

struct PictureDesc {
    AVRational sar{0, 1};  // a pixel's width over its height as shown; 0: square
    AVFieldOrder fieldOrder = AV_FIELD_UNKNOWN;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;

    // A file's picture stream: the container's pixel shape where it states one, else the
    // codec's; the field order and colours of its codec parameters.
    static PictureDesc of(AVFormatContext* fmt, const AVStream* st);
    static PictureDesc of(const AVCodecParameters* par);

    double pixelAspect() const { return squarePixels() ? 1.0 : av_q2d(sar); }
    bool squarePixels() const { return sar.num <= 0 || sar.den <= 0 || sar.num == sar.den; }
    // The same picture turned by a quarter (or three): its pixels' shape is inverted.
    PictureDesc turned(int degrees) const;
    bool interlaced() const { return fieldOrder >= AV_FIELD_TT; }
    bool topFieldFirst() const { return fieldOrder == AV_FIELD_TT || fieldOrder == AV_FIELD_TB; }
    // PQ (HDR10) or HLG.
    bool highDynamicRange() const { return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67; }
    bool sameShape(const PictureDesc& o) const;
    bool sameColours(const PictureDesc& o) const;
    // Square pixels, progressive, colours as the pictures are made by the engine itself.
    static PictureDesc plain() { return {}; }
    // What the tone mapping makes: BT.709 in its limited range.
    static PictureDesc bt709();
};

// The field order of a stream that states none (a file read without parsers states none):
// its first picture's, decoded from the start, where its codec codes fields. The stream is
// sought back to its start after. UNKNOWN where it cannot be told.
AVFieldOrder firstPictureFields(AVFormatContext* fmt, int vi, int64_t zeroUs);

// Whether pictures of `d` keep their pixels' shape encoded by `c` into `muxer` (an image
// output or a GIF does not; MPEG-1 and MPEG-2 state only a few shapes).
bool statesPixelShape(const AVCodec* c, const char* muxer, bool image, const PictureDesc& d, int w, int h);
// Whether the encoder codes interlaced pictures as fields.
bool codesFields(const AVCodec* c);
// Whether the encoder keeps high dynamic range pictures at `f`: ten bits or more, in a
// codec whose streams state their transfer (HEVC, VP9, AV1, ProRes, ...).
bool keepsHighDynamicRange(const AVCodec* c, AVPixelFormat f);
// The pixel format of at least ten bits the encoder takes for high dynamic range
// pictures of `src`; NONE when it takes none.
AVPixelFormat highDynamicRangeFormat(const AVCodec* c, AVPixelFormat src);

// What an encoder of `c` at pixel format `f` states of pictures that should look as
// `wanted`: the same, but high dynamic range only where it keeps it (BT.709 otherwise,
// which the pictures are tone-mapped to).
PictureDesc statedDesc(const PictureDesc& wanted, const AVCodec* c, AVPixelFormat f);

// How a conversion shows pictures of `src` (upright: turned by `rotation` already, or
// mirrored upside down where it is not 0, sw x sh)
// with the settings `ps` at the size asked (0: their own) by `c` into `muxer`: its size
// and what its encoder is to state. The pixel grid and the pixels' shape stay where the
// size is the pictures' own and the output states the shape; elsewhere the pixels are
// square and the pictures keep their display aspect. The fields stay where the encoder
// codes them and no line moves. `changes` tells what the output could not keep as it was.
struct PicturePlan {
    int width = 0, height = 0;
    PictureDesc look;
    std::string changes;
};
PicturePlan planPictures(const PictureDesc& src, int sw, int sh, int rotation, const PictureSettings& ps, int askedW,
                         int askedH, const AVCodec* c, const char* muxer, bool image);

// Sets what an encoder states before it opens: the pixels' shape, fields and colours.
void describeEncoder(AVCodecContext* enc, const PictureDesc& d);
// Sets the fields and colours of a picture handed to an encoder of `d`.
void describeFrame(AVFrame* f, const PictureDesc& d);
// The description a decoded picture carries for the scaler: its own colours, the
// stream's where it has none.
PictureDesc frameColours(const AVFrame* f, const PictureDesc& stream);
// Makes the scaler read pictures of `in` and write pictures of `out` in their matrix and
// range (`inFormat` and `outFormat` are the pixel formats: RGB ones have no matrix).
void setScalerColours(SwsContext* sws, const PictureDesc& in, AVPixelFormat inFormat, const PictureDesc& out,
                      AVPixelFormat outFormat);

class ToneTables;

// High dynamic range pictures tone-mapped to BT.709 at 8 bits, as libavfilter's zscale and
// tonemap (Hable's curve) make them. 10-bit 4:2:0 and 4:4:4 pictures, the common kinds, go through
// lookup tables in slices over threads of the mapper's own (kx_tonemap.cpp); others
// through the filter graph. One mapper per stream: it is set up by the first picture.
class ToneMapper {
public:
    // Graph: the filter graph for every picture, on one thread (the tables' reference).
    enum class Way { Tables, Graph };
    explicit ToneMapper(Way way = Way::Tables);
    ToneMapper(const ToneMapper&) = delete;
    ToneMapper& operator=(const ToneMapper&) = delete;
    ~ToneMapper();
    // A new picture in BT.709 (yuv420p, limited range) with f's times; null on failure.
    // `stream` gives the colours f does not state.
    AVFrame* map(const AVFrame* f, const PictureDesc& stream = PictureDesc());
    bool failed() const { return failed_; }

private:
    AVFrame* mapByTables(const AVFrame* f, const PictureDesc& d);
    bool build(const AVFrame* f);
    Way way_;
    std::unique_ptr<ToneTables> tables_;
    AVBufferPool* pool_ = nullptr;
    size_t poolSize_ = 0;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int w_ = 0, h_ = 0, format_ = -1;
    bool failed_ = false;
};

// Presentation times of MPEG-1/2 pictures whose packets state none (MPEG-PS states one per
// PES packet, which small pictures share): from each picture's temporal reference in its
// group, read in decoding order. Packets of other codecs keep their own times.
class MpegPictureClock {
public:
    explicit MpegPictureClock(const AVStream* st);
    // The packet's presentation time in the stream's time base: its own where it has one.
    int64_t pts(const AVPacket* pkt);

private:
    bool on_ = false, delayed_ = false;
    int64_t frame_ = 1;
    int64_t groupZero_ = AV_NOPTS_VALUE;  // when the group's temporal reference 0 is shown
};

// Seeks `fmt` to `atUs` after `zeroUs` (the file's first presented sample), so that no
// packet at or after that time is passed over; 0 (or less) reads it from its first packet.
// < 0 on failure.
int seekFromZero(AVFormatContext* fmt, int64_t zeroUs, int64_t atUs);

// A time from which reading (after `seekTo` it) meets a key picture at or before
// `targetUs` before any picture after it, so that decoding from there gives the picture
// at `targetUs`: the target itself, or one further back. -1 when there is none. Times are
// microseconds from `zeroUs`; `seekTo` seeks to such a time and returns < 0 on failure.
int64_t keyPointBefore(AVFormatContext* fmt, int vi, int64_t zeroUs, int64_t targetUs,
                       const std::function<int(int64_t)>& seekTo);

}  // namespace kx
