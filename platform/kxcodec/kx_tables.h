// Translation between the engine's codec, pixel and sample numbers and FFmpeg's,
// always through FFmpeg's named enumerators.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace kx {

struct CodecRow {
    int32_t engineId;
    AVCodecID avId;
    const char* avName;   // what avcodec_get_name must answer for avId
    const char* encoder;  // encoder to open, null when Debian's FFmpeg has none
    uint32_t codecTag;    // forced stream tag (MKTAG order), 0 = muxer's default
};

struct PixRow {
    int engine;
    AVPixelFormat av;
    const char* avName;
};

struct SampleRow {
    int engine;
    AVSampleFormat av;
    const char* avName;
};

const CodecRow* codecRows(int* count);
const PixRow* pixRows(int* count);
const SampleRow* sampleRows(int* count);

const CodecRow* codecByEngineId(int32_t id);
// Reverse lookup for probe results: 0 when the codec is not in the table.
int32_t engineCodecId(AVCodecID id, uint32_t codecTag = 0);
AVPixelFormat avPixelFormat(int engine);  // AV_PIX_FMT_NONE when unknown
int enginePixelFormat(AVPixelFormat f);   // -1 when unknown
AVSampleFormat avSampleFormat(int engine);
int engineSampleFormat(AVSampleFormat f);

}  // namespace kx
