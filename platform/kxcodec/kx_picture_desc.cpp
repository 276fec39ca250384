/*
 * Carries what a stream says about its pictures (pixel shape, field order, colours) from input to
 * encoder, and changes the statement where the pixels change. A description is read from codec
 * parameters or a container stream, planPictures decides what survives the geometry and the
 * encoder, and describeEncoder and describeFrame write the result out. ToneMapper turns pictures
 * into BT.709 through a filter graph kept between frames. The rest deals with time:
 * MpegPictureClock fills in missing presentation times, and seekFromZero and keyPointBefore find
 * places to start decoding. Those times are microseconds counted from the file's own start,
 * zeroUs.
 */
#include "kx_picture_desc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kx {

namespace {

constexpr int64_t kKeyEdgeUs = 500;  // times within this of a target count as on it

bool nameIn(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// An unknown format gives 0, so it fails the tests for ten bits.
int bitDepth(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d ? d->comp[0].depth : 0;
}

bool rgbFormat(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// The formats whose samples span the full range whatever the pictures say.
bool fullRangeFormat(AVPixelFormat f) {
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

PictureDesc PictureDesc::of(const AVCodecParameters* par) {
    PictureDesc d;
    if (!par) return d;
    d.sar = par->sample_aspect_ratio;
    d.fieldOrder = par->field_order;
    d.primaries = par->color_primaries;
    d.transfer = par->color_trc;
    d.matrix = par->color_space;
    d.range = par->color_range;
    d.chroma = par->chroma_location;
    return d;
}

PictureDesc PictureDesc::of(AVFormatContext* fmt, const AVStream* st) {
    PictureDesc d = of(st ? st->codecpar : nullptr);
    if (fmt && st) {
        // The container may state another shape than the codec parameters, and this call weighs
        // the two. An unknown result leaves the codec's value in place.
        const AVRational sar = av_guess_sample_aspect_ratio(fmt, const_cast<AVStream*>(st), nullptr);
        if (sar.num > 0 && sar.den > 0) d.sar = sar;
    }
    // Brought to lowest terms, 64:48 becoming 4:3, with both numbers held to 1 << 20.
    if (d.sar.num > 0 && d.sar.den > 0) av_reduce(&d.sar.num, &d.sar.den, d.sar.num, d.sar.den, 1 << 20);
    return d;
}

PictureDesc PictureDesc::turned(int degrees) const {
    PictureDesc d = *this;
    // The added 2 makes negative turns count as well: -90 gives -1, then 1, which is odd, so the
    // sides swap.
    if ((((degrees / 90) % 2) + 2) % 2 && !squarePixels()) std::swap(d.sar.num, d.sar.den);
    return d;
}

bool PictureDesc::sameShape(const PictureDesc& o) const {
    // Shapes are compared as ratios with a small tolerance, so the same shape written with other
    // numbers still matches.
    return std::fabs(pixelAspect() - o.pixelAspect()) < 1e-6;
}

bool PictureDesc::sameColours(const PictureDesc& o) const {
    return primaries == o.primaries && transfer == o.transfer && matrix == o.matrix && range == o.range;
}

PictureDesc PictureDesc::bt709() {
    PictureDesc d;
    d.primaries = AVCOL_PRI_BT709;
    d.transfer = AVCOL_TRC_BT709;
    d.matrix = AVCOL_SPC_BT709;
    d.range = AVCOL_RANGE_MPEG;
    return d;
}

// Decodes up to the first picture and reads its field flags. This consumes packets, so it needs a
// seekable input and moves the reader back to the start afterwards; call it before reading begins,
// not in the middle.
AVFieldOrder firstPictureFields(AVFormatContext* fmt, int vi, int64_t zeroUs) {
    if (!fmt || vi < 0 || !fmt->pb || !fmt->pb->seekable) return AV_FIELD_UNKNOWN;
    const AVStream* st = fmt->streams[vi];
    const AVCodecID id = st->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_MPEG2VIDEO && id != AV_CODEC_ID_MPEG4) return AV_FIELD_UNKNOWN;
    AVCodecContext* dec = openDecoder(st);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    AVFieldOrder order = AV_FIELD_UNKNOWN;
    bool got = false, flushed = false;
    // The limit of 2000 counts packets of this stream, not those of others read in between. A null
    // pointer from any of the three allocations skips the loop and leaves the order unknown.
    for (int n = 0; dec && pkt && f && !got && n < 2000;) {
        if (!flushed) {
            const int r = av_read_frame(fmt, pkt);
            if (r < 0) {
                // At the end of input a null packet makes the decoder hand out the pictures it
                // still holds; after that the loop drains without reading.
                avcodec_send_packet(dec, nullptr);
                flushed = true;
            } else {
                if (pkt->stream_index == vi) {
                    avcodec_send_packet(dec, pkt);
                    ++n;
                }
                av_packet_unref(pkt);
            }
        }
        got = avcodec_receive_frame(dec, f) >= 0;
        // Before the flush a failed receive just means that more packets are needed; after it,
        // nothing is left to come.
        if (!got && flushed) break;
    }
    if (got) order = !f->interlaced_frame ? AV_FIELD_PROGRESSIVE : f->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    seekFromZero(fmt, zeroUs, 0);
    return order;
}

bool statesPixelShape(const AVCodec* c, const char* muxer, bool image, const PictureDesc& d, int w, int h) {
    if (d.squarePixels()) return true;
    // image is tested first, so muxer is not read for still images.
    if (image || nameIn(muxer, {"gif", "webp"})) return false;
    switch (c->id) {
    case AV_CODEC_ID_GIF:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_H261:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_MPEG1VIDEO:  // a table of shapes, none of them the common ones
        return false;
    case AV_CODEC_ID_MPEG2VIDEO: {
        // Only display aspects of 4:3, 16:9 and 2.21:1 (or square pixels).
        const double dar = d.pixelAspect() * w / std::max(1, h);
        // 720 x 576 with 64:45 pixels is 1.4222 * 1.25 = 1.7778 and passes as 16:9. With 16:11
        // pixels it is 1.818, over two percent off, and fails the tolerance of half a percent.
        for (double a : {4.0 / 3.0, 16.0 / 9.0, 2.21})
            if (std::fabs(dar / a - 1) < 0.005) return true;
        return false;
    }
    default:
        return true;
    }
}

bool codesFields(const AVCodec* c) {
    // Matched by encoder name, not codec id, so another H.264 encoder counts as coding no fields.
    return c && nameIn(c->name, {"libx264", "mpeg2video", "mpeg4"});
}

// Needs both ten bits and a codec from the list. H.264, ProRes and FFV1 pass here, though
// highDynamicRangeFormat does not choose a format for them.
bool keepsHighDynamicRange(const AVCodec* c, AVPixelFormat f) {
    if (!c || bitDepth(f) < 10) return false;
    switch (c->id) {
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_AV1:
    case AV_CODEC_ID_PRORES:
    case AV_CODEC_ID_FFV1:
        return true;
    default:
        return false;
    }
}

AVPixelFormat highDynamicRangeFormat(const AVCodec* c, AVPixelFormat src) {
    // H.264 at ten bits plays almost nowhere: a conversion into it is tone-mapped instead.
    if (!c || !c->pix_fmts || !(c->id == AV_CODEC_ID_HEVC || c->id == AV_CODEC_ID_VP9 || c->id == AV_CODEC_ID_AV1))
        return AV_PIX_FMT_NONE;
    // The source's own format is tried first, which avoids a conversion. An eight-bit source fails
    // the depth test and falls through to the ten-bit 4:2:0 format, if the encoder lists it.
    for (AVPixelFormat want : {src, AV_PIX_FMT_YUV420P10LE})
        for (const AVPixelFormat* p = c->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            if (*p == want && bitDepth(want) >= 10) return want;
    return AV_PIX_FMT_NONE;
}

PictureDesc statedDesc(const PictureDesc& wanted, const AVCodec* c, AVPixelFormat f) {
    PictureDesc d = wanted;
    // Only the four colour fields fall back to BT.709; shape, field order and chroma location stay
    // as wanted. These are the same four values ToneMapper::map writes on its frames.
    if (d.highDynamicRange() && !keepsHighDynamicRange(c, f)) {
        const PictureDesc sdr = PictureDesc::bt709();
        d.primaries = sdr.primaries;
        d.transfer = sdr.transfer;
        d.matrix = sdr.matrix;
        d.range = sdr.range;
    }
    return d;
}

// Settles size, pixel shape and field order before encoding, and puts into plan.changes a text for
// each thing the output cannot keep. A source without size returns early with the source's
// description as it is.
PicturePlan planPictures(const PictureDesc& src, int sw, int sh, int rotation, const PictureSettings& ps, int askedW,
                         int askedH, const AVCodec* c, const char* muxer, bool image) {
    PicturePlan plan;
    plan.look = src;
    if (sw <= 0 || sh <= 0) return plan;
    const int turns = ((int(std::lround(ps.rotate / 90.0)) % 4) + 4) % 4;
    const PictureDesc shown = src.turned(turns * 90);
    const bool aspectSet = ps.aspectX > 0 && ps.aspectY > 0;
    int ownW = 0, ownH = 0;
    // Asking for the size in the turned source's own pixel shape gives the grid with no resampling
    // for shape, the measure for whether the grid can be kept.
    renderedSize(sw, sh, ps, 0, 0, &ownW, &ownH, src.pixelAspect(), shown.pixelAspect());
    const bool own = askedW <= 0 || askedH <= 0;
    plan.width = own ? ownW : askedW;
    plan.height = own ? ownH : askedH;
    // An asked size that happens to equal the own size keeps the grid too.
    bool keepGrid = !aspectSet && plan.width == ownW && plan.height == ownH;
    if (keepGrid && !statesPixelShape(c, muxer, image, shown, plan.width, plan.height)) {
        keepGrid = false;
        // The size is worked out again for square pixels, 720 x 576 at 16:11 becoming 1048 x 576.
        // A size the caller asked for is not altered; its pixels are merely stated as square.
        if (own) renderedSize(sw, sh, ps, 0, 0, &plan.width, &plan.height, src.pixelAspect(), 1.0);
        char text[160];
        std::snprintf(text, sizeof text, "the pictures' pixels of the shape %d:%d are made square (%d x %d): %s cannot state their shape",
                      shown.sar.num, shown.sar.den, plan.width, plan.height, image ? muxer : c->name);
        plan.changes = text;
    }
    plan.look.sar = keepGrid ? shown.sar : AVRational{1, 1};
    if (src.interlaced()) {
        // Fields are lines of every other row: they stay where no row moves.
        const bool cropped = ps.cropT != 0 || ps.cropH != 1;
        // A crop at the left or right, or another width, moves no row and so does not count
        // against the fields.
        const bool keep = codesFields(c) && plan.height == sh && rotation == 0 && turns == 0 && !cropped;
        if (!keep) {
            plan.look.fieldOrder = AV_FIELD_PROGRESSIVE;
            plan.changes += std::string(plan.changes.empty() ? "" : "; ") + "the interlaced pictures are encoded as whole " +
                            "frames (" + (codesFields(c) ? "their lines move" : std::string(c->name) + " codes no fields") + ")";
        }
    }
    return plan;
}

// enc->pix_fmt must be set beforehand, as the range depends on it, and the call belongs before the
// encoder is opened, when flags and colours are taken up.
void describeEncoder(AVCodecContext* enc, const PictureDesc& d) {
    // Square pixels are written as an explicit 1:1, since 0:1 would mean unknown to FFmpeg.
    enc->sample_aspect_ratio = d.squarePixels() ? AVRational{1, 1} : d.sar;
    enc->field_order = d.interlaced() ? d.fieldOrder : AV_FIELD_UNKNOWN;
    if (d.interlaced()) enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    enc->color_primaries = d.primaries;
    enc->color_trc = d.transfer;
    enc->colorspace = d.matrix;
    // A full-range format overrides the description, so the stated range cannot contradict the
    // samples.
    enc->color_range = fullRangeFormat(enc->pix_fmt) ? AVCOL_RANGE_JPEG : d.range;
    enc->chroma_sample_location = d.chroma;
}

void describeFrame(AVFrame* f, const PictureDesc& d) {
    f->interlaced_frame = d.interlaced();
    f->top_field_first = d.interlaced() && d.topFieldFirst();
    f->color_primaries = d.primaries;
    f->color_trc = d.transfer;
    f->colorspace = d.matrix;
    if (!fullRangeFormat(AVPixelFormat(f->format))) f->color_range = d.range;
}

// The frame wins field by field: one that states just its matrix still gets primaries, transfer
// and range from the stream.
PictureDesc frameColours(const AVFrame* f, const PictureDesc& stream) {
    PictureDesc d = stream;
    if (!f) return d;
    if (f->color_primaries != AVCOL_PRI_UNSPECIFIED) d.primaries = f->color_primaries;
    if (f->color_trc != AVCOL_TRC_UNSPECIFIED) d.transfer = f->color_trc;
    if (f->colorspace != AVCOL_SPC_UNSPECIFIED) d.matrix = f->colorspace;
    if (f->color_range != AVCOL_RANGE_UNSPECIFIED) d.range = f->color_range;
    return d;
}

void setScalerColours(SwsContext* sws, const PictureDesc& in, AVPixelFormat inFormat, const PictureDesc& out,
                      AVPixelFormat outFormat) {
    if (!sws) return;
    auto coefficients = [](const PictureDesc& d) {
        // The AVCOL_SPC and SWS_CS numbers agree for the matrices swscale knows, so the value
        // passes straight through. Unspecified and RGB take the default, BT.601.
        return sws_getCoefficients(d.matrix == AVCOL_SPC_UNSPECIFIED || d.matrix == AVCOL_SPC_RGB ? SWS_CS_DEFAULT
                                                                                                 : int(d.matrix));
    };
    // RGB has no matrix and spans the whole range.
    const int inFull = rgbFormat(inFormat) || fullRangeFormat(inFormat) || in.range == AVCOL_RANGE_JPEG;
    const int outFull = rgbFormat(outFormat) || fullRangeFormat(outFormat) || out.range == AVCOL_RANGE_JPEG;
    // The last three arguments are brightness, contrast and saturation in 16.16 fixed point; 0 and
    // 1 << 16 leave the picture unchanged. A YUV range that is not stated counts as limited.
    sws_setColorspaceDetails(sws, coefficients(in), inFull, coefficients(out), outFull, 0, 1 << 16, 1 << 16);
}

bool ToneMapper::build(const AVFrame* f) {
    // Freeing the graph frees its filters too, so src_ and sink_ would dangle if they were not
    // cleared with it.
    avfilter_graph_free(&graph_);
    src_ = sink_ = nullptr;
    graph_ = avfilter_graph_alloc();
    if (!graph_) return false;
    // zscale's slices differ a little from its whole picture: the reference for the
    // tables takes it whole.
    if (way_ == Way::Graph) graph_->nb_threads = 1;
    // Size and format are remembered so that map can tell when a frame no longer fits this graph.
    w_ = f->width;
    h_ = f->height;
    format_ = f->format;
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", f->width,
                  f->height, f->format);
    if (avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_) < 0 ||
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_) < 0)
        return false;
    // To linear light at a reference white of 100 nits, to BT.709's primaries, Hable's
    // curve, and BT.709's transfer and matrix; zscale reads what the pictures state.
    const char* chain =
        "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
        "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return false;
    }
    // The names are seen from the chain: the open output of the buffer source feeds the chain's
    // input "in", and the chain's "out" runs into the sink's open input.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    const int r = avfilter_graph_parse_ptr(graph_, chain, &inputs, &outputs, nullptr);
    // The parser may leave entries in either list, so both are freed whether it succeeded or not.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return r >= 0 && avfilter_graph_config(graph_, nullptr) >= 0;
}

// Returns a new frame that the caller frees, or null. The tables are tried first, and the graph
// does the work when they yield nothing.
AVFrame* ToneMapper::map(const AVFrame* f, const PictureDesc& stream) {
    if (failed_ || !f) return nullptr;
    const PictureDesc look = frameColours(f, stream);
    AVFrame* out = mapByTables(f, look);
    const int64_t pts = f->pts, best = f->best_effort_timestamp, duration = f->pkt_duration;
    if (!out) {
        // The graph is rebuilt when size or format changes. A failed build sets failed_ for good,
        // so the error is logged once and later calls return at the top.
        if ((!graph_ || f->width != w_ || f->height != h_ || f->format != format_) && !build(f)) {
            failed_ = true;
            logError("Error: the tone mapping of the pictures could not be set up (zscale, tonemap)");
            return nullptr;
        }
        // The clone shares the pixels but has its own properties, so the colours zscale needs can
        // be set without altering the caller's frame.
        AVFrame* in = av_frame_clone(f);
        if (!in) return nullptr;
        in->pts = 0;
        in->color_primaries = look.primaries;
        in->color_trc = look.transfer;
        in->colorspace = look.matrix;
        in->color_range = look.range;
        const bool sent = av_buffersrc_add_frame(src_, in) >= 0;
        // On success the source has taken over the references and this frees the empty shell; on
        // failure it frees the clone's references as well.
        av_frame_free(&in);
        out = av_frame_alloc();
        // Unlike a failed build, this loses one picture and leaves failed_ alone, so the next
        // frame is tried again.
        if (!sent || !out || av_buffersink_get_frame(sink_, out) < 0) {
            av_frame_free(&out);
            return nullptr;
        }
    }
    // The graph was given time 0, so the real times, along with the field flags and pixel shape,
    // are put back from f.
    out->pts = pts;
    out->best_effort_timestamp = best;
    out->pkt_duration = duration;
    out->interlaced_frame = f->interlaced_frame;
    out->top_field_first = f->top_field_first;
    out->sample_aspect_ratio = f->sample_aspect_ratio;
    const PictureDesc d = PictureDesc::bt709();
    out->color_primaries = d.primaries;
    out->color_trc = d.transfer;
    out->colorspace = d.matrix;
    out->color_range = d.range;
    return out;
}

MpegPictureClock::MpegPictureClock(const AVStream* st) {
    const AVCodecID id = st ? st->codecpar->codec_id : AV_CODEC_ID_NONE;
    on_ = id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
    if (!on_) return;
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
    // The length of one picture in stream ticks: at 25 pictures a second and a time base of
    // 1/90000 it is 3600. The minimum of 1 guards against a coarse time base rounding it to 0.
    frame_ = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), st->time_base));
    delayed_ = st->codecpar->video_delay > 0;
}

// Works out a missing presentation time from the picture's number within its group. Packets must
// come in decoding order, because groupZero_ is carried from one call to the next.
int64_t MpegPictureClock::pts(const AVPacket* pkt) {
    if (!on_ || !pkt->data) return pkt->pts;
    bool group = false;
    int reference = -1;
    const uint8_t* d = pkt->data;
    for (int i = 0; i + 5 < pkt->size; ++i) {
        // Looks for the start code 00 00 01; the byte after it is B8 for a group header and 00 for
        // a picture header.
        if (d[i] || d[i + 1] || d[i + 2] != 1) continue;
        if (d[i + 3] == 0xB8) group = true;
        if (d[i + 3] == 0x00) {
            // The picture's number is ten bits, eight from one byte and two from the top of the
            // next: 01 and 80 give 4 + 2 = 6. A group header stands before its picture, so the
            // scan can end here.
            reference = d[i + 4] << 2 | d[i + 5] >> 6;
            break;
        }
    }
    // Numbering starts over with each group, so the old zero no longer applies.
    if (group) groupZero_ = AV_NOPTS_VALUE;
    if (reference < 0) return pkt->pts;
    if (pkt->pts != AV_NOPTS_VALUE) {
        // A stated time fixes the zero of the group for the pictures after it that state none.
        groupZero_ = pkt->pts - reference * frame_;
        return pkt->pts;
    }
    if (groupZero_ == AV_NOPTS_VALUE) {
        if (pkt->dts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
        // Where pictures are reordered, the one first shown of a group is decoded right
        // after the group's first picture and shown as it is decoded.
        const int64_t zero = pkt->dts + (delayed_ ? frame_ : 0);
        if (!group) return zero;  // not known from here: the next group's are
        groupZero_ = zero;
    }
    return groupZero_ + reference * frame_;
}

int seekFromZero(AVFormatContext* fmt, int64_t zeroUs, int64_t atUs) {
    // The start itself is sought a second ahead of it: in files without an index a seek to
    // the start time can land past the first key picture, which is decoded before the
    // first picture shown (MPEG-PS).
    if (atUs <= 0) {
        const int64_t ahead = zeroUs - 1000000;
        if (avformat_seek_file(fmt, -1, INT64_MIN, ahead, ahead, 0) >= 0) return 0;
        if (avformat_seek_file(fmt, -1, INT64_MIN, zeroUs, zeroUs, 0) >= 0) return 0;
        // A cut-off file with no index at its end (Matroska) refuses both and is left at
        // its end: its first packet is found by its position.
        int64_t pos = -1;
        // Takes the lowest file position among the streams' first index entries, so no indexed
        // stream's first packet is skipped.
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (const AVIndexEntry* e = avformat_index_get_entry(fmt->streams[i], 0))
                if (e->pos >= 0 && (pos < 0 || e->pos < pos)) pos = e->pos;
        return pos >= 0 ? av_seek_frame(fmt, -1, pos, AVSEEK_FLAG_BYTE) : -1;
    }
    // The target is also the upper limit, so the seek asks for a point at or before it.
    return avformat_seek_file(fmt, -1, INT64_MIN, zeroUs + atUs, zeroUs + atUs, 0);
}

// Returns a time to hand to seekTo from which decoding reaches the target, or -1. The search reads
// packets, so the caller must seek again before using the input.
int64_t keyPointBefore(AVFormatContext* fmt, int vi, int64_t zeroUs, int64_t targetUs,
                       const std::function<int(int64_t)>& seekTo) {
    if (!fmt || vi < 0 || unsigned(vi) >= fmt->nb_streams) return -1;
    const AVStream* st = fmt->streams[vi];
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return -1;
    // A key picture without a presentation time (MPEG-PS states one for some pictures only)
    // is shown after its decoding time by as much as the pictures before it were, or by as
    // much as pictures can be reordered at all (16 frames) when none was seen.
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
    // At 25 pictures a second this is 640000 microseconds.
    const int64_t reorderUs = av_rescale(16 * 1000000, rate.den, rate.num);
    auto us = [&](int64_t ts) { return av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q) - zeroUs; };
    // After a seek to `at`, does a key picture at or before the target come before the
    // pictures after it? From the file's start its first picture counts as one: a stream
    // begins decodable, though not every reader flags its first picture.
    auto keyFirst = [&](int64_t at) {
        if (seekTo(at) < 0) return false;
        bool found = false, first = at == 0;
        int64_t lead = -1;
        // A new clock for each attempt, since the group zero from before the seek does not hold at
        // the new place.
        MpegPictureClock clock(st);
        for (int n = 0; n < 100000 && av_read_frame(fmt, pkt) >= 0; ++n) {
            bool done = false;
            if (pkt->stream_index == vi) {
                pkt->pts = clock.pts(pkt);
                const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                const int64_t td = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : ts;
                // Keeps the largest delay between decoding and showing seen so far, for use on
                // pictures with a decoding time alone.
                if (pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE)
                    lead = std::max(lead, us(pkt->pts) - us(pkt->dts));
                if (ts != AV_NOPTS_VALUE) {
                    const int64_t t = us(ts) + (pkt->pts == AV_NOPTS_VALUE ? (lead >= 0 ? lead : reorderUs) : 0);
                    found = ((pkt->flags & AV_PKT_FLAG_KEY) || first) && t <= targetUs + kKeyEdgeUs;
                    // Once decoding time has passed the target, later pictures cannot be shown
                    // before it, so the attempt ends without success. A key picture shown too late
                    // does not end it by itself.
                    done = found || us(td) > targetUs + kKeyEdgeUs;
                }
                first = false;
            }
            av_packet_unref(pkt);
            if (done) break;
        }
        return found;
    };
    int64_t point = -1;
    // Steps back from the target by 0, 1, 2, 4 seconds and so on: for a target at 5 s it tries 5,
    // 4, 3, 1 and 0.
    for (int64_t back = 0;; back = back ? back * 2 : 1000000) {
        const int64_t at = std::max<int64_t>(0, targetUs - back);
        if (keyFirst(at)) {
            point = at;
            break;
        }
        // The last attempt lies 128 seconds before the target, or at the file's start if that
        // comes sooner.
        if (back > 64000000 || at == 0) break;
    }
    av_packet_free(&pkt);
    return point;
}

}  // namespace kx
