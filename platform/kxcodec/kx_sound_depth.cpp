// Lossless sound encoded again by a lossless encoder keeps its sample format, where the
// configuration asks for none: a 24-bit FLAC stays 24-bit in FLAC and WAV, float sound
// stays float in WAV. The encoders' own defaults (16-bit) would drop the low bits.
#include "kx_sound_depth.h"

#include "kx_internal.h"
#include "kx_tables.h"

#include <algorithm>
#include <cstring>

namespace kx {

namespace {

bool lossless(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && (d->props & AV_CODEC_PROP_LOSSLESS);
}

bool isPcm(AVCodecID id) { return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT; }

bool takes(const AVCodec* c, AVSampleFormat f) {
    for (const AVSampleFormat* p = c->sample_fmts; p && *p != AV_SAMPLE_FMT_NONE; ++p)
        if (av_get_packed_sample_fmt(*p) == f) return true;
    return false;
}

// The PCM codec of a depth in the byte order of the container's own PCM codec.
AVCodecID pcmCodec(bool isFloat, int bits, bool bigEndian) {
    if (isFloat) return bits > 32 ? (bigEndian ? AV_CODEC_ID_PCM_F64BE : AV_CODEC_ID_PCM_F64LE)
                                  : (bigEndian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE);
    if (bits <= 8) return bigEndian ? AV_CODEC_ID_PCM_S8 : AV_CODEC_ID_PCM_U8;
    if (bits <= 16) return bigEndian ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    if (bits <= 24) return bigEndian ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    return bigEndian ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
}

}  // namespace

const AVCodec* keepSoundDepth(const AVCodecParameters* source, const AVCodec* encoder, bool containerDefault,
                              const AVOutputFormat* of, EditModel& model, const std::string& sourceName) {
    if (!source || !encoder || model.get(field::AudioSampleFormat) > 0) return encoder;
    if (!lossless(source->codec_id) || !lossless(encoder->id)) return encoder;
    const AVSampleFormat fmt = av_get_packed_sample_fmt(AVSampleFormat(source->format));
    const bool isFloat = fmt == AV_SAMPLE_FMT_FLT || fmt == AV_SAMPLE_FMT_DBL;
    int bits = source->bits_per_raw_sample;
    if (isPcm(source->codec_id)) bits = std::max(bits, source->bits_per_coded_sample);
    if (bits <= 0) bits = av_get_bytes_per_sample(fmt) * 8;
    if (bits <= 0) return encoder;
    if (isPcm(encoder->id)) {
        // A PCM codec is a depth: only the container's own (none was asked for) gives way.
        if (!containerDefault) return encoder;
        const AVCodecDescriptor* d = avcodec_descriptor_get(encoder->id);
        const bool bigEndian = d && std::strstr(d->name, "be");
        const AVCodecID id = pcmCodec(isFloat, bits, bigEndian);
        const AVCodec* c = id == encoder->id ? encoder : avcodec_find_encoder(id);
        return c && avformat_query_codec(of, id, FF_COMPLIANCE_NORMAL) == 1 ? c : encoder;
    }
    // Integer encoders (FLAC, ALAC) hold up to 24 bits in their 32-bit format.
    if (!isFloat && bits <= 16) return encoder;
    if (isFloat && takes(encoder, fmt)) {
        model.set(Key::ConfigSetAudioSampleFormat, Args{int64_t(engineSampleFormat(fmt))});
        return encoder;
    }
    if (!takes(encoder, AV_SAMPLE_FMT_S32)) return encoder;
    model.set(Key::ConfigSetAudioSampleFormat, Args{int64_t(KX_SAMPLE_S32)});
    if (isFloat || bits > 24)
        logNote("the %s sound of %s is written as 24-bit %s, the most it holds", isFloat ? "floating-point" : "32-bit",
                 sourceName.c_str(), encoder->name);
    return encoder;
}

}  // namespace kx
