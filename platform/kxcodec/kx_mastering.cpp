// HDR10's mastering display and content light levels for pictures encoded again. HEVC
// carries them in SEI messages of its pictures, which a decoder gives as each picture's
// side data and an encoder does not take from there: x265 writes them from its parameters,
// and the container states them from the stream's side data.
#include "kx_converter.h"
#include "kx_x265.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstring>

namespace kx {

namespace {

struct Mastering {
    bool display = false, light = false;
    AVMasteringDisplayMetadata md{};
    AVContentLightMetadata cll{};
};

void take(Mastering& m, const uint8_t* display, size_t displaySize, const uint8_t* light, size_t lightSize) {
    if (!m.display && display && displaySize >= sizeof(AVMasteringDisplayMetadata)) {
        std::memcpy(&m.md, display, sizeof m.md);
        m.display = m.md.has_primaries || m.md.has_luminance;
    }
    if (!m.light && light && lightSize >= sizeof(AVContentLightMetadata)) {
        std::memcpy(&m.cll, light, sizeof m.cll);
        m.light = m.cll.MaxCLL || m.cll.MaxFALL;
    }
}

// What the source's stream states, or else its first picture.
Mastering masteringOf(Source& s) {
    Mastering m;
    const AVStream* st = s.fmt->streams[s.vi];
    size_t ds = 0, ls = 0;
    const uint8_t* d = av_stream_get_side_data(st, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &ds);
    const uint8_t* l = av_stream_get_side_data(st, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &ls);
    take(m, d, ds, l, ls);
    if (m.display || m.light || seekSource(s, 0) < 0) return m;
    AVCodecContext* dec = openDecoder(st);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    bool decoded = false;
    for (int n = 0; dec && pkt && f && !decoded && n < 500 && av_read_frame(s.fmt, pkt) >= 0; ++n) {
        if (pkt->stream_index == s.vi && avcodec_send_packet(dec, pkt) >= 0 && avcodec_receive_frame(dec, f) >= 0) {
            decoded = true;
            const AVFrameSideData* fd = av_frame_get_side_data(f, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
            const AVFrameSideData* fl = av_frame_get_side_data(f, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
            take(m, fd ? fd->data : nullptr, fd ? fd->size : 0, fl ? fl->data : nullptr, fl ? fl->size : 0);
        }
        av_packet_unref(pkt);
    }
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    return m;
}

// x265's units: chromaticity in 0.00002, luminance in 0.0001 cd/m².
long units(AVRational r, int per) { return r.den ? long(double(r.num) * per / r.den + 0.5) : 0; }

// Opens x265 again with `extra` among its parameters, all else as it was.
bool reopenX265(Output& o, AVDictionary* extra) {
    const AVCodecContext* old = o.venc;
    AVCodecContext* ctx = encoderLike(old);
    if (!ctx) return false;
    ctx->pix_fmt = old->pix_fmt;
    ctx->field_order = old->field_order;
    ctx->color_range = old->color_range;
    ctx->color_primaries = old->color_primaries;
    ctx->color_trc = old->color_trc;
    ctx->colorspace = old->colorspace;
    ctx->chroma_sample_location = old->chroma_sample_location;
    AVDictionary* params = nullptr;
    av_opt_get_dict_val(ctx->priv_data, "x265-params", 0, &params);
    av_dict_copy(&params, extra, 0);
    av_opt_set_dict_val(ctx->priv_data, "x265-params", params, 0);
    av_dict_free(&params);
    if (!openInPlaceOf(o, ctx)) return false;
    keepX265OnOurCpus(threadCount() > 0 ? threadCount() : usableCpuCount());
    return true;
}

}  // namespace

void keepMasteringDisplay(Output& o, Source& s) {
    if (!o.venc || !o.vst || !s.fmt || s.vi < 0) return;
    // Only pictures that stay HDR are mastered for an HDR display.
    if (o.venc->color_trc != AVCOL_TRC_SMPTE2084 && o.venc->color_trc != AVCOL_TRC_ARIB_STD_B67) return;
    const Mastering m = masteringOf(s);
    if (!m.display && !m.light) return;
    if (m.display) {
        if (uint8_t* d = av_stream_new_side_data(o.vst, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof m.md))
            std::memcpy(d, &m.md, sizeof m.md);
    }
    if (m.light) {
        if (uint8_t* d = av_stream_new_side_data(o.vst, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof m.cll))
            std::memcpy(d, &m.cll, sizeof m.cll);
    }
    if (std::strcmp(o.venc->codec->name, "libx265") != 0) return;
    AVDictionary* extra = nullptr;
    if (m.display && m.md.has_primaries && m.md.has_luminance) {
        const AVRational(&p)[3][2] = m.md.display_primaries;  // red, green, blue
        char text[160];
        std::snprintf(text, sizeof text, "G(%ld,%ld)B(%ld,%ld)R(%ld,%ld)WP(%ld,%ld)L(%ld,%ld)", units(p[1][0], 50000),
                      units(p[1][1], 50000), units(p[2][0], 50000), units(p[2][1], 50000), units(p[0][0], 50000),
                      units(p[0][1], 50000), units(m.md.white_point[0], 50000), units(m.md.white_point[1], 50000),
                      units(m.md.max_luminance, 10000), units(m.md.min_luminance, 10000));
        av_dict_set(&extra, "master-display", text, 0);
    }
    if (m.light) av_dict_set(&extra, "max-cll", (std::to_string(m.cll.MaxCLL) + "," + std::to_string(m.cll.MaxFALL)).c_str(), 0);
    if (extra && !reopenX265(o, extra))
        logNote("Warning: the mastering display and light levels of %s are stated by the container only",
                 s.path.empty() ? "the source" : s.path.c_str());
    av_dict_free(&extra);
}

}  // namespace kx
