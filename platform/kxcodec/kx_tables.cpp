/*
 * Holds fixed tables that pair the engine's codec, pixel format and sample format numbers with
 * FFmpeg's, and looks them up in both directions. Each lookup walks its table from the top and
 * returns the first match, or a stated "unknown" value. The tables are constant and never change
 * at run time, so the row pointers handed out stay valid and need no freeing.
 */
#include "kx_tables.h"
#include "kxcodec.h"

#include <iterator>

namespace kx {

namespace {

// Packs four characters with the first in the lowest byte, as FFmpeg's MKTAG does: X, V, I, D
// becomes 0x44495658. The casts keep a negative char from spilling into the higher bytes.
#define TAG(a, b, c, d) (uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24)

// The encoder name is apart from the codec name because they often differ: h264 is written by
// libx264, dts by dca. It is null in rows such as vc1 and sipr, so test it before use. Three rows
// share AV_CODEC_ID_MPEG4; a new row sharing an FFmpeg id needs a tag of its own to be found by
// engineCodecId.
const CodecRow kCodecs[] = {
    {KX_CODEC_MPEG1VIDEO, AV_CODEC_ID_MPEG1VIDEO, "mpeg1video", "mpeg1video", 0},
    {KX_CODEC_MPEG2VIDEO, AV_CODEC_ID_MPEG2VIDEO, "mpeg2video", "mpeg2video", 0},
    {KX_CODEC_H263, AV_CODEC_ID_H263, "h263", "h263", 0},
    {KX_CODEC_MJPEG, AV_CODEC_ID_MJPEG, "mjpeg", "mjpeg", 0},
    {KX_CODEC_MPEG4, AV_CODEC_ID_MPEG4, "mpeg4", "mpeg4", 0},
    {KX_CODEC_MSMPEG4V3, AV_CODEC_ID_MSMPEG4V3, "msmpeg4v3", "msmpeg4", 0},
    {KX_CODEC_WMV1, AV_CODEC_ID_WMV1, "wmv1", "wmv1", 0},
    {KX_CODEC_WMV2, AV_CODEC_ID_WMV2, "wmv2", "wmv2", 0},
    {KX_CODEC_FLV1, AV_CODEC_ID_FLV1, "flv1", "flv", 0},
    {KX_CODEC_DVVIDEO, AV_CODEC_ID_DVVIDEO, "dvvideo", "dvvideo", 0},
    {KX_CODEC_H264, AV_CODEC_ID_H264, "h264", "libx264", 0},
    {KX_CODEC_THEORA, AV_CODEC_ID_THEORA, "theora", "libtheora", 0},
    {KX_CODEC_PNG, AV_CODEC_ID_PNG, "png", "png", 0},
    {KX_CODEC_VC1, AV_CODEC_ID_VC1, "vc1", nullptr, 0},
    {KX_CODEC_WMV3, AV_CODEC_ID_WMV3, "wmv3", nullptr, 0},
    {KX_CODEC_BMP, AV_CODEC_ID_BMP, "bmp", "bmp", 0},
    {KX_CODEC_TIFF, AV_CODEC_ID_TIFF, "tiff", "tiff", 0},
    {KX_CODEC_GIF, AV_CODEC_ID_GIF, "gif", "gif", 0},
    {KX_CODEC_VP8, AV_CODEC_ID_VP8, "vp8", "libvpx", 0},
    {KX_CODEC_PRORES, AV_CODEC_ID_PRORES, "prores", "prores_ks", 0},
    {KX_CODEC_VP9, AV_CODEC_ID_VP9, "vp9", "libvpx-vp9", 0},
    {KX_CODEC_HEVC, AV_CODEC_ID_HEVC, "hevc", "libx265", 0},
    {KX_CODEC_APNG, AV_CODEC_ID_APNG, "apng", "apng", 0},
    {KX_CODEC_WEBP, AV_CODEC_ID_WEBP, "webp", "libwebp_anim", 0},
    {KX_CODEC_XVID, AV_CODEC_ID_MPEG4, "mpeg4", "libxvid", TAG('X', 'V', 'I', 'D')},
    {KX_CODEC_DX50, AV_CODEC_ID_MPEG4, "mpeg4", "mpeg4", TAG('D', 'X', '5', '0')},

    {KX_CODEC_PCM_S16LE, AV_CODEC_ID_PCM_S16LE, "pcm_s16le", "pcm_s16le", 0},
    {KX_CODEC_PCM_S16BE, AV_CODEC_ID_PCM_S16BE, "pcm_s16be", "pcm_s16be", 0},
    {KX_CODEC_PCM_U8, AV_CODEC_ID_PCM_U8, "pcm_u8", "pcm_u8", 0},
    {KX_CODEC_PCM_MULAW, AV_CODEC_ID_PCM_MULAW, "pcm_mulaw", "pcm_mulaw", 0},
    {KX_CODEC_PCM_ALAW, AV_CODEC_ID_PCM_ALAW, "pcm_alaw", "pcm_alaw", 0},
    {KX_CODEC_PCM_S32LE, AV_CODEC_ID_PCM_S32LE, "pcm_s32le", "pcm_s32le", 0},
    {KX_CODEC_PCM_S24LE, AV_CODEC_ID_PCM_S24LE, "pcm_s24le", "pcm_s24le", 0},
    {KX_CODEC_PCM_S24BE, AV_CODEC_ID_PCM_S24BE, "pcm_s24be", "pcm_s24be", 0},
    {KX_CODEC_PCM_F32LE, AV_CODEC_ID_PCM_F32LE, "pcm_f32le", "pcm_f32le", 0},
    {KX_CODEC_ADPCM_IMA_QT, AV_CODEC_ID_ADPCM_IMA_QT, "adpcm_ima_qt", "adpcm_ima_qt", 0},
    {KX_CODEC_ADPCM_SWF, AV_CODEC_ID_ADPCM_SWF, "adpcm_swf", "adpcm_swf", 0},
    {KX_CODEC_AMR_NB, AV_CODEC_ID_AMR_NB, "amr_nb", nullptr, 0},
    {KX_CODEC_AMR_WB, AV_CODEC_ID_AMR_WB, "amr_wb", nullptr, 0},
    {KX_CODEC_MP2, AV_CODEC_ID_MP2, "mp2", "mp2", 0},
    {KX_CODEC_MP3, AV_CODEC_ID_MP3, "mp3", "libmp3lame", 0},
    {KX_CODEC_AAC, AV_CODEC_ID_AAC, "aac", "aac", 0},
    {KX_CODEC_AC3, AV_CODEC_ID_AC3, "ac3", "ac3", 0},
    {KX_CODEC_DTS, AV_CODEC_ID_DTS, "dts", "dca", 0},
    {KX_CODEC_VORBIS, AV_CODEC_ID_VORBIS, "vorbis", "libvorbis", 0},
    {KX_CODEC_WMAV1, AV_CODEC_ID_WMAV1, "wmav1", "wmav1", 0},
    {KX_CODEC_WMAV2, AV_CODEC_ID_WMAV2, "wmav2", "wmav2", 0},
    {KX_CODEC_FLAC, AV_CODEC_ID_FLAC, "flac", "flac", 0},
    {KX_CODEC_ALAC, AV_CODEC_ID_ALAC, "alac", "alac", 0},
    {KX_CODEC_WMAPRO, AV_CODEC_ID_WMAPRO, "wmapro", nullptr, 0},
    {KX_CODEC_EAC3, AV_CODEC_ID_EAC3, "eac3", "eac3", 0},
    {KX_CODEC_SIPR, AV_CODEC_ID_SIPR, "sipr", nullptr, 0},

    {KX_CODEC_TEXT, AV_CODEC_ID_TEXT, "text", "text", 0},
    {KX_CODEC_MOV_TEXT, AV_CODEC_ID_MOV_TEXT, "mov_text", "mov_text", 0},
};

// Just these three formats have engine numbers; pictures in another, such as NV12, have to be
// converted first.
const PixRow kPix[] = {
    {KX_PIX_YUV420P, AV_PIX_FMT_YUV420P, "yuv420p"},
    {KX_PIX_BGRA, AV_PIX_FMT_BGRA, "bgra"},
    {KX_PIX_YUVA420P, AV_PIX_FMT_YUVA420P, "yuva420p"},
};

// Only the packed (interleaved) formats are listed; FFmpeg's planar variants are separate
// enumerators and have no row.
const SampleRow kSamples[] = {
    {KX_SAMPLE_U8, AV_SAMPLE_FMT_U8, "u8"},
    {KX_SAMPLE_S16, AV_SAMPLE_FMT_S16, "s16"},
    {KX_SAMPLE_S32, AV_SAMPLE_FMT_S32, "s32"},
    {KX_SAMPLE_FLT, AV_SAMPLE_FMT_FLT, "flt"},
    {KX_SAMPLE_DBL, AV_SAMPLE_FMT_DBL, "dbl"},
};

}  // namespace

// Gives the whole table for callers that walk it. `count` must not be null, as it is written
// unconditionally.
const CodecRow* codecRows(int* count) {
    *count = int(std::size(kCodecs));
    return kCodecs;
}
const PixRow* pixRows(int* count) {
    *count = int(std::size(kPix));
    return kPix;
}
const SampleRow* sampleRows(int* count) {
    *count = int(std::size(kSamples));
    return kSamples;
}

// Null when no row has the number, so the result must be tested before use.
const CodecRow* codecByEngineId(int32_t id) {
    for (const auto& r : kCodecs)
        if (r.engineId == id) return &r;
    return nullptr;
}

// Looks for a tagged row first, then an untagged one. MPEG-4 tagged XVID gives KX_CODEC_XVID,
// while tagged FMP4 or without a tag it gives KX_CODEC_MPEG4. The tag is compared exactly, so
// lower-case xvid also ends at the plain row.
int32_t engineCodecId(AVCodecID id, uint32_t codecTag) {
    if (id == AV_CODEC_ID_NONE) return 0;
    // A tagged MPEG-4 row only answers for its own tag; the plain row otherwise.
    for (const auto& r : kCodecs)
        if (r.avId == id && r.codecTag && r.codecTag == codecTag) return r.engineId;
    // A second pass rather than a fallback inside the first, because the plain MPEG-4 row stands
    // above the tagged ones and would win too early.
    for (const auto& r : kCodecs)
        if (r.avId == id && !r.codecTag) return r.engineId;
    return 0;
}

AVPixelFormat avPixelFormat(int engine) {
    for (const auto& r : kPix)
        if (r.engine == engine) return r.av;
    return AV_PIX_FMT_NONE;
}
// The way back from FFmpeg's format; one that is close but not listed, such as
// AV_PIX_FMT_YUVJ420P, is also unknown.
int enginePixelFormat(AVPixelFormat f) {
    for (const auto& r : kPix)
        if (r.av == f) return r.engine;
    return -1;
}
AVSampleFormat avSampleFormat(int engine) {
    for (const auto& r : kSamples)
        if (r.engine == engine) return r.av;
    return AV_SAMPLE_FMT_NONE;
}
// Planar sound is not matched to its packed counterpart: AV_SAMPLE_FMT_FLT finds its row,
// AV_SAMPLE_FMT_FLTP gives -1.
int engineSampleFormat(AVSampleFormat f) {
    for (const auto& r : kSamples)
        if (r.av == f) return r.engine;
    return -1;
}

}  // namespace kx
