#include "kx_encoder.h"
#include "kx_picture_desc.h"
#include "kx_speakers.h"
#include "kx_tables.h"
#include "kx_x265.h"
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace kx {

namespace {

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (!std::strcmp(name, n)) return true;
    return false;
}

}  // namespace

const char* muxerFor(const std::string& name, bool* image) {
    *image = false;
    if (name.empty() || name == "ape") return nullptr;
    if (name == "bmp" || name == "png" || name == "tiff" || name == "jpeg") {
        *image = true;
        return "image2pipe";
    }
    if (name == "framedump") return "nut";
    return name.c_str();
}

const AVCodec* encoderFor(int32_t id, const AVOutputFormat* of, bool video, uint32_t* tag, const std::string& byName) {
    *tag = 0;
    if (id == 0) {
        // 3GP's own defaults (AMR sound, H.263 at five sizes) have no encoder or would change the size.
        const bool common = isOneOf(of->name, {"mp4", "mov", "matroska", "ipod", "f4v", "3gp", "3g2"});
        AVCodecID cid = video ? of->video_codec : of->audio_codec;
        if (common) cid = video ? AV_CODEC_ID_H264 : AV_CODEC_ID_AAC;
        if (cid == AV_CODEC_ID_NONE) return nullptr;
        if (cid == AV_CODEC_ID_H264) return avcodec_find_encoder_by_name("libx264");
        return avcodec_find_encoder(cid);
    }
    const CodecRow* row = codecByEngineId(id);
    if (!row || !row->encoder) return nullptr;
    if (!video && !byName.empty()) {
        const AVCodec* named = avcodec_find_encoder_by_name(byName.c_str());
        if (named && named->id == row->avId) return named;
    }
    *tag = row->codecTag;
    const AVCodec* c = avcodec_find_encoder_by_name(row->encoder);
    if (!c && row->avId == AV_CODEC_ID_MPEG4) c = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    return c;
}

AVPixelFormat encoderPixFmt(const AVCodec* c) {
    if (c->id == AV_CODEC_ID_GIF) return AV_PIX_FMT_RGB8;
    if (c->id == AV_CODEC_ID_PRORES) return AV_PIX_FMT_YUV422P10LE;
    if (c->id == AV_CODEC_ID_MJPEG) return AV_PIX_FMT_YUVJ420P;
    const AVPixelFormat* list = c->pix_fmts;
    if (!list) return AV_PIX_FMT_YUV420P;
    for (AVPixelFormat want : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P})
        for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p)
            if (*p == want) return want;
    return avcodec_find_best_pix_fmt_of_list(list, AV_PIX_FMT_BGRA, 1, nullptr);
}

AVSampleFormat encoderSampleFmt(const AVCodec* c, int wanted) {
    const AVSampleFormat* list = c->sample_fmts;
    if (!list) return AV_SAMPLE_FMT_S16;
    if (wanted > 0) {
        const AVSampleFormat w = avSampleFormat(wanted);
        for (const AVSampleFormat* p = list; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (*p == w || av_get_packed_sample_fmt(*p) == w) return *p;
    }
    for (AVSampleFormat want : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
        for (const AVSampleFormat* p = list; *p != AV_SAMPLE_FMT_NONE; ++p)
            if (*p == want) return want;
    return list[0];
}

int encoderRate(const AVCodec* c, int wanted) {
    // FFmpeg's WMA encoders list no rates and refuse those above 48 kHz.
    if (!c->supported_samplerates && (c->id == AV_CODEC_ID_WMAV1 || c->id == AV_CODEC_ID_WMAV2))
        return std::min(wanted, 48000);
    if (!c->supported_samplerates) return wanted;
    int best = c->supported_samplerates[0];
    for (const int* r = c->supported_samplerates; *r; ++r)
        if (std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
    return best;
}

// The frame rate nearest `wanted` the encoder writes. MPEG-1's list ends with rates it
// writes only as unofficial extensions and refuses otherwise (12 and 15 fps among them).
AVRational encoderFrameRate(const AVCodec* c, AVRational wanted) {
    if (!c->supported_framerates) return wanted;
    std::vector<AVRational> rates;
    for (const AVRational* r = c->supported_framerates; r->num && r->den; ++r) rates.push_back(*r);
    if (c->id == AV_CODEC_ID_MPEG1VIDEO && rates.size() > 8) rates.resize(8);
    rates.push_back({0, 0});
    return rates[size_t(av_find_nearest_q_idx(wanted, rates.data()))];
}

void applyQuality(AVCodecContext* ctx, const EditModel& m) {
    const int64_t q = m.get(field::VideoQuality);
    const int64_t bitrate = m.get(field::VideoBitrate);
    const std::string enc = ctx->codec->name;
    if (q >= 1) {
        const double k = double(100 - std::min<int64_t>(q, 100));
        if (enc == "libx264" || enc == "libx265") {
            av_opt_set_double(ctx->priv_data, "crf", std::clamp(std::round(18 + k * 0.3), 0.0, 51.0), 0);
        } else if (enc == "libvpx" || enc == "libvpx-vp9") {
            av_opt_set_int(ctx->priv_data, "crf", int64_t(std::clamp(std::round(10 + k * 0.4), 4.0, 63.0)), 0);
            ctx->bit_rate = 0;
        } else if (enc == "libtheora") {
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = int(std::lround(q / 10.0)) * FF_QP2LAMBDA;
        } else if (enc == "libwebp_anim" || enc == "libwebp") {
            av_opt_set_double(ctx->priv_data, "quality", double(q), 0);
        } else if (isOneOf(enc.c_str(), {"mpeg1video", "mpeg2video", "mpeg4", "msmpeg4", "wmv1", "wmv2", "flv", "h263",
                                         "mjpeg", "libxvid"})) {
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = int(std::clamp(std::round(2 + k * 0.29), 2.0, 31.0)) * FF_QP2LAMBDA;
        }
    } else if (bitrate > 0) {
        ctx->bit_rate = bitrate;
        if (enc == "libx264") {
            ctx->rc_max_rate = bitrate * 3 / 2;
            ctx->rc_buffer_size = int(std::min<int64_t>(bitrate * 2, INT32_MAX));
        }
    }
}

namespace {

// The pixel format a video encoder is opened with: its own, and ten bits for high dynamic
// range pictures where the codec states their transfer.
AVPixelFormat openingPixFmt(const AVCodec* c, const PictureDesc* look) {
    if (look && look->highDynamicRange()) {
        const AVPixelFormat deep = highDynamicRangeFormat(c, AV_PIX_FMT_YUV420P10LE);
        if (deep != AV_PIX_FMT_NONE) return deep;
    }
    return encoderPixFmt(c);
}

AVCodecContext* openVideoEncoderAt(AVFormatContext* fmt, AVStream** st, const AVCodec* c, uint32_t tag, int w, int h,
                                   AVRational rate, const EditModel& m, bool onePicture, bool everyPictureKey,
                                   bool live, const PictureDesc* look, bool quiet) {
    if (w <= 0 || h <= 0) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    if (!ctx) return nullptr;
    const char* muxer = fmt->oformat->name;
    ctx->width = w;
    ctx->height = h;
    rate = encoderFrameRate(c, rate);
    ctx->time_base = av_inv_q(rate);
    ctx->framerate = rate;
    ctx->pix_fmt = openingPixFmt(c, look);
    ctx->gop_size = everyPictureKey ? 1 : std::max(1, int(2 * av_q2d(rate) + 0.5));
    ctx->sample_aspect_ratio = {1, 1};
    if (look) describeEncoder(ctx, statedDesc(*look, c, ctx->pix_fmt));
    const int64_t ax = m.get(field::AspectX), ay = m.get(field::AspectY);
    if (ax > 0 && ay > 0) ctx->sample_aspect_ratio = av_d2q((double(ax) / double(ay)) / (double(w) / h), 1000);
    ctx->thread_count = onePicture ? 1 : threadCount();  // one picture gains nothing from frame threads
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const std::string enc = c->name;
    // x265 sizes its threads itself: one pool thread per CPU the coder may use.
    const int x265Cpus = onePicture ? 1 : threadCount() > 0 ? threadCount() : usableCpuCount();
    const int64_t option = m.get(field::VideoEncodeOption);
    const int64_t profile = m.get(field::VideoProfile);
    if (enc == "libx264" || enc == "libx265") {
        av_opt_set(ctx->priv_data, "preset", option == 2 ? "veryfast" : option == 1 ? "faster" : "medium", 0);
        // A recording's pictures reach the file a few pictures after they are taken, not
        // a dozen: on a busy machine a dozen pictures are seconds (size and quality
        // measured the same within 3 % and 0.3 dB).
        if (live && enc == "libx264") av_opt_set_int(ctx->priv_data, "rc-lookahead", 3, 0);
        if (option == 2) ctx->max_b_frames = 0;
        if (enc == "libx264" && (profile == 66 || profile == 77 || profile == 100))
            av_opt_set(ctx->priv_data, "profile", profile == 66 ? "baseline" : profile == 77 ? "main" : "high", 0);
        if (enc == "libx265") {
            if (profile == 1) av_opt_set(ctx->priv_data, "profile", "main", 0);
            av_opt_set(ctx->priv_data, "x265-params", ("log-level=error:" + x265ThreadParams(x265Cpus)).c_str(), 0);
        }
    } else if (enc == "prores_ks") {
        av_opt_set_int(ctx->priv_data, "profile", profile >= 0 && profile <= 4 ? profile : 2, 0);
    } else if (enc == "libvpx" || enc == "libvpx-vp9") {
        av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(ctx->priv_data, "cpu-used", 8, 0);
        // VP9 holds 25 pictures back by default: a second late into the file, and as
        // many encodes at the stop.
        if (live) av_opt_set_int(ctx->priv_data, "lag-in-frames", 0, 0);
        // VP8's threads wait for each other's rows by spinning: on a machine whose cores
        // are busy they spin away the time the others need (a 1280 x 720 picture took
        // 0.8 s with eight threads, 27 ms with one). A recording runs on such machines.
        if (live && enc == "libvpx") ctx->thread_count = 1;
        if (!m.find(Key::ConfigSetVideoBitrate) && !m.find(Key::ConfigSetVideoQuality)) ctx->bit_rate = 2000000;
    } else if (c->id == AV_CODEC_ID_MPEG1VIDEO || c->id == AV_CODEC_ID_MPEG2VIDEO) {
        ctx->max_b_frames = 0;
    }
    applyQuality(ctx, m);
    if (std::strcmp(muxer, "vcd") == 0) {
        // The constant rate a Video CD player expects.
        ctx->flags &= ~AV_CODEC_FLAG_QSCALE;
        ctx->bit_rate = ctx->rc_min_rate = ctx->rc_max_rate = 1150000;
        ctx->rc_buffer_size = 40 * 1024 * 8;
        ctx->gop_size = h == 240 ? 18 : 15;
    }
    if (avcodec_open2(ctx, c, nullptr) < 0) {
        if (!quiet) logError("cannot open the video encoder %s", c->name);
        avcodec_free_context(&ctx);
        return nullptr;
    }
    if (enc == "libx265") keepX265OnOurCpus(x265Cpus);
    AVStream* vs = *st ? *st : avformat_new_stream(fmt, nullptr);
    if (!vs || avcodec_parameters_from_context(vs->codecpar, ctx) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    *st = vs;
    vs->time_base = ctx->time_base;
    vs->avg_frame_rate = rate;
    // As the encoder writes it into the pictures (H.263 states its own): the muxer refuses a difference.
    vs->sample_aspect_ratio = vs->codecpar->sample_aspect_ratio;
    if (tag) vs->codecpar->codec_tag = tag;
    else if (c->id == AV_CODEC_ID_HEVC && isOneOf(muxer, {"mp4", "mov"}))
        vs->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    return ctx;
}

}  // namespace

bool takesSize(const AVCodec* c, AVPixelFormat f, int w, int h) {
    // x264 and x265 take no odd side where they halve the chroma, and what they set up
    // before they refuse one is never freed: they are not asked.
    if (std::strcmp(c->name, "libx264") != 0 && std::strcmp(c->name, "libx265") != 0) return true;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return !d || !((d->log2_chroma_w && w % 2) || (d->log2_chroma_h && h % 2));
}

AVCodecContext* openVideoEncoder(AVFormatContext* fmt, AVStream** st, const AVCodec* c, uint32_t tag, int w, int h,
                                 AVRational rate, const EditModel& m, bool onePicture, bool everyPictureKey,
                                 bool live, const PictureDesc* look) {
    if (w <= 0 || h <= 0) return nullptr;
    const bool even = w % 2 == 0 && h % 2 == 0;
    if (takesSize(c, openingPixFmt(c, look), w, h))
        if (AVCodecContext* ctx = openVideoEncoderAt(fmt, st, c, tag, w, h, rate, m, onePicture, everyPictureKey, live, look, !even))
            return ctx;
    if (even) return nullptr;
    // An encoder that takes no odd side (x264 where chroma is halved) gets even ones: a side
    // shorter than 2 enlarges the picture whole, the others go down by one.
    if (w < 2 || h < 2) {
        const int k = (1 + std::min(w, h)) / std::min(w, h);
        w *= k;
        h *= k;
    }
    return openVideoEncoderAt(fmt, st, c, tag, std::max(2, w & ~1), std::max(2, h & ~1), rate, m, onePicture,
                              everyPictureKey, live, look, false);
}

AVCodecContext* openAudioEncoder(AVFormatContext* fmt, AVStream** st, const AVCodec* c, const EditModel& m,
                                 int channelsDefault, int rateDefault, const AVChannelLayout* layout) {
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    if (!ctx) return nullptr;
    const char* muxer = fmt->oformat->name;
    // 0 (or nothing set) keeps the default.
    int64_t ch = m.get(field::AudioChannels), sr = m.get(field::AudioSampleRate);
    if (ch <= 0) ch = channelsDefault;
    if (sr <= 0) sr = rateDefault;
    const int channels = int(std::clamp<int64_t>(ch, 1, 8));
    // Up to what the format holds: FLAC 655,350 Hz, ALAC 384 kHz, PCM any studio rate.
    const bool pcm = c->id >= AV_CODEC_ID_FIRST_AUDIO && c->id < AV_CODEC_ID_ADPCM_IMA_QT;
    const int top = c->id == AV_CODEC_ID_FLAC ? 655350 : c->id == AV_CODEC_ID_ALAC ? 384000 : pcm ? 768000 : 192000;
    int rate = int(std::clamp<int64_t>(sr, 8000, top));
    if (std::strcmp(muxer, "dv") == 0) rate = 48000;
    const bool vcd = std::strcmp(muxer, "vcd") == 0;
    if (vcd) rate = 44100;
    ctx->sample_rate = encoderRate(c, rate);
    // Four channels are quad or 4.0, six 5.1 or 6.0: the default of the number would move
    // the source's channels to other speakers. The encoder gets the nearest layout it states.
    const bool taken = layout && layout->nb_channels == channels && layout->order == AV_CHANNEL_ORDER_NATIVE &&
                       av_channel_layout_check(layout);
    AVChannelLayout wanted{};
    if (!taken || av_channel_layout_copy(&wanted, layout) < 0) av_channel_layout_default(&wanted, channels);
    speakerLayout(c, wanted, &ctx->ch_layout);
    av_channel_layout_uninit(&wanted);
    ctx->sample_fmt = encoderSampleFmt(c, int(m.get(field::AudioSampleFormat)));
    ctx->time_base = {1, ctx->sample_rate};
    ctx->thread_count = 1;
    const int64_t bitrate = m.get(field::AudioBitrate);
    if (vcd) ctx->bit_rate = 224000;
    else if (bitrate > 0) ctx->bit_rate = bitrate;
    else if (c->id == AV_CODEC_ID_MP2 || c->id == AV_CODEC_ID_AAC || c->id == AV_CODEC_ID_AC3) ctx->bit_rate = 192000;
    // MPEG-2's half rates (16 to 24 kHz) go up to 160 kbit/s in MP2.
    if (c->id == AV_CODEC_ID_MP2 && ctx->sample_rate < 32000 && bitrate <= 0) ctx->bit_rate = 160000;
    if (c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx, c, nullptr) < 0) {
        avcodec_free_context(&ctx);
        // An encoder that has no way to state the layout takes the default one.
        if (taken) return openAudioEncoder(fmt, st, c, m, channelsDefault, rateDefault, nullptr);
        logError("cannot open the audio encoder %s", c->name);
        return nullptr;
    }
    AVStream* as = *st ? *st : avformat_new_stream(fmt, nullptr);
    if (!as || avcodec_parameters_from_context(as->codecpar, ctx) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    *st = as;
    as->time_base = ctx->time_base;
    return ctx;
}

// ---- Output ----

Output::~Output() {
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    if (fmt) avformat_free_context(fmt);
    closeStreamIO(&io);
    if (out) streamUnref(out);
}

bool Output::create(const std::string& name) {
    container = name;
    std::transform(container.begin(), container.end(), container.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const char* muxer = muxerFor(container, &image);
    if (!muxer) return false;
    // A file's extension names its container too (wma, wmv, mpg, m4a, ogv, ...).
    const std::string byExtension = "x." + container;
    const bool named = image || av_guess_format(muxer, nullptr, nullptr);
    if (avformat_alloc_output_context2(&fmt, nullptr, named ? muxer : nullptr, named ? nullptr : byExtension.c_str()) < 0 ||
        !fmt) {
        fmt = nullptr;
        return false;
    }
    bdav = container == "m2ts" || container == "mts";
    if (!named) container = fmt->oformat->name;
    return true;
}

bool Output::addVideoEncoder(const AVCodec* c, uint32_t tag, int w, int h, AVRational rate, const EditModel& m,
                             const PictureDesc* look) {
    if (avformat_query_codec(fmt->oformat, c->id, FF_COMPLIANCE_NORMAL) == 0) return false;
    venc = openVideoEncoder(fmt, &vst, c, tag, w, h, rate, m, image, container == "framedump", false, look);
    return venc != nullptr;
}

bool Output::addAudioEncoder(const AVCodec* c, const EditModel& m, int channelsDefault, int rateDefault) {
    if (avformat_query_codec(fmt->oformat, c->id, FF_COMPLIANCE_NORMAL) == 0) return false;
    aenc = openAudioEncoder(fmt, &ast, c, m, channelsDefault, rateDefault);
    return aenc != nullptr;
}

bool Output::addAudioEncoder(const AVCodec* c, const EditModel& m, int channelsDefault, int rateDefault,
                             const AVChannelLayout& layout) {
    if (avformat_query_codec(fmt->oformat, c->id, FF_COMPLIANCE_NORMAL) == 0) return false;
    aenc = openAudioEncoder(fmt, &ast, c, m, channelsDefault, rateDefault, &layout);
    return aenc != nullptr;
}

AVStream* Output::addCopy(const AVCodecParameters* par, AVRational timeBase, AVRational frameRate, AVRational sar) {
    // MOV writes a camera's timed metadata (GoPro's gpmd) as a track of its own, as MP4 does,
    // though its list of codecs names none for it.
    const bool cameraData = par->codec_type == AVMEDIA_TYPE_DATA && par->codec_tag == MKTAG('g', 'p', 'm', 'd') &&
                            std::strcmp(fmt->oformat->name, "mov") == 0;
    if (!cameraData && avformat_query_codec(fmt->oformat, par->codec_id, FF_COMPLIANCE_NORMAL) == 0) return nullptr;
    AVStream* st = avformat_new_stream(fmt, nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, par) < 0) return nullptr;
    // A tag that belongs to another container would be refused by this muxer.
    if (st->codecpar->codec_tag && fmt->oformat->codec_tag && !cameraData &&
        av_codec_get_id(fmt->oformat->codec_tag, st->codecpar->codec_tag) != st->codecpar->codec_id)
        st->codecpar->codec_tag = 0;
    else if (!fmt->oformat->codec_tag)
        st->codecpar->codec_tag = 0;
    st->time_base = timeBase;
    st->avg_frame_rate = frameRate;
    st->sample_aspect_ratio = sar;
    // The container's shape of a pixel over the one the pictures state (H.263 states its own):
    // muxers refuse the two when they differ.
    if (sar.num > 0 && sar.den > 0) st->codecpar->sample_aspect_ratio = sar;
    return st;
}

bool Output::open(const std::string& destPath, Stream* destStream, const EditModel& m) {
    return attach(destPath, destStream) && writeHeader(m);
}

bool Output::attach(const std::string& destPath, Stream* destStream) {
    Stream* s = destStream ? streamRef(destStream) : nullptr;
    if (!s) {
        // The output goes to a temporary file beside the file the path names (through any
        // link) and takes that name only once written: an interrupted run never leaves a
        // cut file under the final name, only a temporary one the start-up cleanup removes.
        std::string target = destPath, file = destPath;
        struct stat st;
        const bool exists = ::stat(destPath.c_str(), &st) == 0;
        if (!exists || S_ISREG(st.st_mode)) {
            if (exists) {
                if (char* real = ::realpath(destPath.c_str(), nullptr)) {
                    target = real;
                    std::free(real);
                }
            }
            file = siblingTempFile(target, exists ? st.st_mode & 07777 : mode_t(-1));
            if (file.empty()) {
                logError("cannot create a temporary file beside %s: %s", target.c_str(), std::strerror(errno));
                return false;
            }
            created = !exists;
        }
        s = openFileStream(file.c_str(), true, file != destPath);
        if (!s) {
            logError("cannot create %s", file.c_str());
            if (file != destPath) kxmade::remove(file);
            return false;
        }
        path = file;
        if (file != destPath) replaces = target;
    }
    out = s;
    io = openStreamIO(out, true);
    if (!io) return false;
    fmt->pb = io;
    // A file is written in whole buffers, not a system call per packet (the muxer's
    // default for an output with no packet size).
    if (out->kind == Stream::File) fmt->flush_packets = 0;
    if (image) av_opt_set_int(fmt->priv_data, "update", 1, AV_OPT_SEARCH_CHILDREN);
    // Blu-ray and AVCHD files (.m2ts, .mts) are BDAV: 192-byte packets, each with its arrival
    // time. The muxer tells them by the name it writes to, which here is a temporary one.
    auto named = [&](const char* ext) {
        const size_t n = std::strlen(ext);
        return destPath.size() > n && av_strcasecmp(destPath.c_str() + destPath.size() - n, ext) == 0;
    };
    if (std::strcmp(fmt->oformat->name, "mpegts") == 0 && (bdav || named(".m2ts") || named(".mts")))
        av_opt_set_int(fmt->priv_data, "mpegts_m2ts_mode", 1, 0);
    return true;
}

bool Output::writeHeader(const EditModel& m) {
    // Tags: empty texts are not written; the year only when no date is given.
    for (auto& [key, value] : m.metadata) {
        if (value.empty() || key == "cover_image") continue;
        if (key == "year" && m.metadata.count("date") && !m.metadata.at("date").empty()) continue;
        av_dict_set(&fmt->metadata, key == "year" && container != "mp3" ? "date" : key.c_str(), value.c_str(), 0);
    }
    // ADTS and AIFF files keep such tags only in an ID3v2 tag, which their muxers write when asked.
    if (av_dict_count(fmt->metadata) && isOneOf(fmt->oformat->name, {"adts", "aiff"}))
        av_opt_set_int(fmt->priv_data, "write_id3v2", 1, 0);
    for (auto& ch : m.chapters) {
        AVChapter* c = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!c) continue;
        c->id = fmt->nb_chapters;
        c->time_base = {1, 1000000};
        c->start = int64_t(ch.start);
        c->end = int64_t(ch.start + ch.duration);
        if (!ch.title.empty()) av_dict_set(&c->metadata, "title", ch.title.c_str(), 0);
        if (av_dynarray_add_nofree(&fmt->chapters, reinterpret_cast<int*>(&fmt->nb_chapters), c) < 0) {
            av_dict_free(&c->metadata);
            av_free(c);
        }
    }
    // The cover as an attached picture where the container carries one.
    AVStream* coverSt = nullptr;
    AVPacket* coverPkt = nullptr;
    auto* cover = m.cover.handle ? static_cast<PictureRec*>(m.cover.handle) : nullptr;
    if (cover && cover->size > 8 &&
        isOneOf(fmt->oformat->name, {"mp4", "mov", "ipod", "mp3", "flac", "matroska"})) {
        const unsigned char* d = cover->data;
        const bool png = d[0] == 0x89 && d[1] == 'P';
        const bool jpeg = d[0] == 0xFF && d[1] == 0xD8;
        if (png || jpeg) {
            AVCodecParameters par{};
            par.codec_type = AVMEDIA_TYPE_VIDEO;
            par.codec_id = png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
            const QImage decoded = QImage::fromData(d, cover->size);
            coverSt = decoded.isNull() ? nullptr : avformat_new_stream(fmt, nullptr);
            if (coverSt) {
                coverSt->codecpar->width = decoded.width();
                coverSt->codecpar->height = decoded.height();
                coverSt->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
                coverSt->codecpar->codec_id = par.codec_id;
                coverSt->disposition |= AV_DISPOSITION_ATTACHED_PIC;
                coverSt->time_base = {1, 90000};
                coverPkt = av_packet_alloc();
                if (av_new_packet(coverPkt, cover->size) == 0) {
                    std::memcpy(coverPkt->data, d, size_t(cover->size));
                    coverPkt->flags |= AV_PKT_FLAG_KEY;
                    coverPkt->stream_index = coverSt->index;
                }
            }
        }
    }
    int r = avformat_write_header(fmt, nullptr);
    // On the destination now, so that a full disk refuses the start rather than the first packets.
    if (r >= 0 && fmt->pb) {
        avio_flush(fmt->pb);
        if (fmt->pb->error < 0) r = fmt->pb->error;
    }
    if (r < 0) {
        char why[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, why, sizeof why);
        logError("cannot write the header of %s: %s", fmt->oformat->name, why);
        av_packet_free(&coverPkt);
        return false;
    }
    headerWritten = true;
    if (coverPkt) {
        if (coverPkt->size > 0 && std::strcmp(fmt->oformat->name, "matroska") != 0)
            av_write_frame(fmt, coverPkt);
        av_packet_free(&coverPkt);
    }
    return true;
}

bool Output::write(AVPacket* pkt) {
    if (failed) {
        av_packet_unref(pkt);
        return false;
    }
    const int idx = pkt->stream_index;
    const int64_t first = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    const int64_t end = pkt->pts != AV_NOPTS_VALUE ? pkt->pts + std::max<int64_t>(pkt->duration, 0) : first;
    int r = av_interleaved_write_frame(fmt, pkt);
    if (r >= 0 && fmt->pb && fmt->pb->error < 0) r = fmt->pb->error;
    if (r < 0) {
        writeFailed(r);
        return false;
    }
    if (idx >= 0) {
        if (spans.size() <= size_t(idx)) spans.resize(size_t(idx) + 1);
        Span& sp = spans[size_t(idx)];
        if (sp.firstDts == AV_NOPTS_VALUE) sp.firstDts = first;
        if (end != AV_NOPTS_VALUE && (sp.end == AV_NOPTS_VALUE || end > sp.end)) sp.end = end;
    }
    ++written;
    return true;
}

void Output::keepWhatIsWritten() {
    fmt->flush_packets = 1;
    // A stream that falls behind (an encoder that cannot keep up) holds the other's packets
    // back only this long, not the muxer's ten seconds.
    fmt->max_interleave_delta = 1000000;
    const char* name = fmt->oformat->name;
    if (std::strcmp(name, "matroska") == 0 || std::strcmp(name, "webm") == 0)
        av_opt_set_int(fmt->priv_data, "cluster_time_limit", 2000, 0);
    // Fragments need a plain file to be rewritten from at the end (not a ciphered one).
    if (isOneOf(name, {"mp4", "mov", "3gp", "3g2"}) && out && out->kind == Stream::File && out->key == 0 &&
        !out->path.empty()) {
        av_opt_set(fmt->priv_data, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_opt_set_int(fmt->priv_data, "frag_duration", 2000000, 0);
        fragmented = out->path;
    }
}

bool Output::flushToDisk() {
    if (!headerWritten || failed || !fmt || !fmt->pb) return false;
    // Ogg holds a stream's packets until its page spans a second; flushed, the page ends here.
    bool cut = isOneOf(fmt->oformat->name, {"matroska", "webm", "ogg"});
    if (!fragmented.empty()) {
        // The first fragment also writes the index, which takes each stream's first packet.
        cut = spans.size() >= fmt->nb_streams;
        for (size_t i = 0; cut && i < spans.size(); ++i) cut = spans[i].firstDts != AV_NOPTS_VALUE;
        if (!cut) return false;
    }
    int r = 0;
    // The fragments' index takes each stream's first packet from the muxer itself: what the
    // interleaving still holds goes to it first.
    if (cut && !fragmented.empty() && !fragmentFlushed) r = av_interleaved_write_frame(fmt, nullptr);
    if (cut && r >= 0) r = av_write_frame(fmt, nullptr);
    // The first flush of fragments writes only their index; the fragment follows at once.
    if (cut && r >= 0 && !fragmented.empty() && !fragmentFlushed) r = av_write_frame(fmt, nullptr);
    if (cut && r >= 0) fragmentFlushed = true;
    avio_flush(fmt->pb);
    if (r >= 0 && fmt->pb->error < 0) r = fmt->pb->error;
    if (r < 0) writeFailed(r);
    return r >= 0;
}

void Output::writeFailed(int r) {
    char why[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, why, sizeof why);
    logError("cannot write to the output: %s", why);
    if (error.empty()) error = why;
    failed = true;
}

bool Output::hasRoom() const {
    struct statvfs fs;
    if (!out || out->kind != Stream::File || out->fd < 0 || fstatvfs(out->fd, &fs) != 0) return true;
    return uint64_t(fs.f_bavail) * fs.f_frsize >= 64 * 1024;
}

std::string siblingTempFile(const std::string& path, mode_t mode) {
    // The one write road's temporary file (KXSafeWrite.h): ".name.XXXXXX" beside the
    // target, recorded before it exists; a new file gets the permissions the user's umask
    // gives a new file.
    std::string key;
    const std::string tmp = kxsafe::makeTemp(path, mode != mode_t(-1) ? mode : 0666 & ~kxsafe::currentUmask(), &key);
    if (tmp.empty()) return {};
    // From here on it is known by its inode, as the engine's later steps forget it.
    kxmade::note(tmp, kxmade::Kind::Temporary);
    kxmade::forget(key);
    return tmp;
}

bool Output::commit() {
    if (replaces.empty()) return true;
    const std::string target = replaces;
    replaces.clear();
    // The file it replaces (a name reservation) goes with the rename, and the temporary
    // file is the user's from then on: neither record may stay.
    const std::string replaced = kxmade::keyOf(target);
    // On disk before it takes the old file's name; a new file is only renamed (syncing
    // every converted file made conversions several times slower).
    if (out && out->kind == Stream::File && out->fd >= 0 && (created || ::fsync(out->fd) == 0) &&
        ::rename(path.c_str(), target.c_str()) == 0) {
        kxmade::forget(replaced);
        kxmade::forget(kxmade::keyOf(out->fd));
        path = target;
        return true;
    }
    logError("Error: cannot give %s its name: %s", target.c_str(), std::strerror(errno));
    removeFile();
    return false;
}

int64_t Output::writtenEndUs() const {
    if (keptUs >= 0) return keptUs;
    int64_t us = 0;
    for (unsigned i = 0; fmt && i < fmt->nb_streams && i < spans.size(); ++i)
        if (spans[i].end != AV_NOPTS_VALUE)
            us = std::max(us, av_rescale_q(spans[i].end, fmt->streams[i]->time_base, AVRational{1, 1000000}));
    return us;
}

int64_t Output::videoSlotUs(int64_t n) const {
    const AVRational tb = venc ? venc->time_base : AVRational{1, 25};
    const int held = videoHeldSlot ? 1 : 0;
    if (videoPhaseUs <= 0 || (held && n <= 0)) return av_rescale_q(n, tb, AV_TIME_BASE_Q);
    return videoPhaseUs + av_rescale_q(n - held, tb, AV_TIME_BASE_Q);
}

int64_t Output::videoSlotAt(int64_t us) const {
    const AVRational tb = venc ? venc->time_base : AVRational{1, 25};
    const int64_t scale = int64_t(tb.num) * AV_TIME_BASE;
    if (videoPhaseUs <= 0) return av_rescale_rnd(us, tb.den, scale, AV_ROUND_NEAR_INF);
    const int held = videoHeldSlot ? 1 : 0;
    // Before the phase: the held picture's slot (or those before it).
    if (us < videoPhaseUs) return held + av_rescale_rnd(us - videoPhaseUs, tb.den, scale, AV_ROUND_DOWN);
    return held + av_rescale_rnd(us - videoPhaseUs, tb.den, scale, AV_ROUND_NEAR_INF);
}

bool Output::drain(AVCodecContext* ctx, AVStream* st, const std::function<bool()>& enough) {
    AVPacket* pkt = av_packet_alloc();
    for (;;) {
        if (enough && enough()) break;
        const int r = avcodec_receive_packet(ctx, pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            if (error.empty()) error = "the encoder failed";
            failed = true;
            break;
        }
        if (st == vst && image && videoPackets++ > 0) {
            av_packet_unref(pkt);
            continue;
        }
        if (st == vst && videoPhaseUs > 0) {
            // The slots in their place on the output clock.
            const int64_t slot = pkt->pts;
            auto placed = [&](int64_t n) { return av_rescale_q(videoSlotUs(n), AV_TIME_BASE_Q, st->time_base); };
            if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = placed(slot);
            if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = placed(pkt->dts);
            if (slot != AV_NOPTS_VALUE) {
                pkt->duration = placed(slot + 1) - pkt->pts;
                const int64_t end = videoEndUs >= 0 ? av_rescale_q(videoEndUs, AV_TIME_BASE_Q, st->time_base) : INT64_MAX;
                if (pkt->pts < end) pkt->duration = std::min(pkt->duration, end - pkt->pts);
            }
        } else {
            av_packet_rescale_ts(pkt, ctx->time_base, st->time_base);
        }
        pkt->stream_index = st->index;
        if (!write(pkt)) break;
    }
    av_packet_free(&pkt);
    return !failed;
}

bool Output::finish() {
    if (!headerWritten) return false;
    headerWritten = false;
    int r = av_write_trailer(fmt);
    if (fmt->pb) {
        avio_flush(fmt->pb);
        if (fmt->pb->error < 0 && r >= 0) r = fmt->pb->error;
    }
    bool ok = r >= 0;
    if (!ok && error.empty()) {
        char why[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, why, sizeof why);
        error = why;
    }
    closeStreamIO(&io);
    if (fmt) fmt->pb = nullptr;
    ok = ok && !failed;
    // The fragmented file plays as it is; the rewrite only puts the index in front.
    if (ok && !fragmented.empty() && !moveIndexToFront(fragmented, fmt->oformat->name, spans))
        logError("Error: %s stays fragmented: its index could not be moved to the front", fragmented.c_str());
    if (!ok && !fragmented.empty()) keptUs = keepWholeFragments(out, fragmented);
    return ok;
}

void Output::removeFile() {
    closeStreamIO(&io);
    if (fmt) fmt->pb = nullptr;
    if (out) {
        streamUnref(out);
        out = nullptr;
    }
    if (path.empty()) return;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) kxmade::remove(path);
    path.clear();
}

// ---- AudioChain ----

AudioChain::~AudioChain() { avfilter_graph_free(&graph); }

bool AudioChain::build(const AVFrame* first, const AVCodecContext* enc, double volume, double tempo,
                       const std::vector<double>& freqs, const std::vector<double>& gains) {
    avfilter_graph_free(&graph);
    graph = avfilter_graph_alloc();
    if (!graph) return false;
    graph->nb_threads = 1;
    char layout[128] = "";
    AVChannelLayout inLayout{};
    if (first->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || first->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(1, first->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &first->ch_layout);
    av_channel_layout_describe(&inLayout, layout, sizeof layout);
    av_channel_layout_uninit(&inLayout);
    char args[512];
    std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", first->sample_rate,
                  first->sample_rate, av_get_sample_fmt_name(AVSampleFormat(first->format)), layout);
    if (avfilter_graph_create_filter(&src, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph) < 0) return false;
    if (avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) < 0)
        return false;
    std::string chain;
    auto add = [&](const std::string& f) { chain += (chain.empty() ? "" : ",") + f; };
    if (std::fabs(volume - 1.0) > 1e-6) add("volume=" + std::to_string(volume));
    double t = std::clamp(tempo, 0.01, 100.0);
    while (std::fabs(t - 1.0) > 1e-6) {
        const double stage = std::clamp(t, 0.5, 2.0);
        add("atempo=" + std::to_string(stage));
        t /= stage;
    }
    for (size_t i = 0; i < freqs.size() && i < gains.size(); ++i)
        if (freqs[i] > 0 && gains[i] != 0)
            add("equalizer=f=" + std::to_string(freqs[i]) + ":t=q:w=1:g=" + std::to_string(gains[i]));
    char outLayout[128] = "";
    av_channel_layout_describe(&enc->ch_layout, outLayout, sizeof outLayout);
    add(std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(enc->sample_fmt) +
        ":sample_rates=" + std::to_string(enc->sample_rate) + ":channel_layouts=" + outLayout);
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const int r = avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (r < 0 || avfilter_graph_config(graph, nullptr) < 0) return false;
    // Without a codec (the player's own output) any block size will do.
    if (enc->codec && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0)
        av_buffersink_set_frame_size(sink, unsigned(enc->frame_size));
    return true;
}

bool AudioChain::push(AVFrame* f) {
    return av_buffersrc_add_frame_flags(src, f, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

AVFrame* AudioChain::pull() {
    AVFrame* f = av_frame_alloc();
    if (av_buffersink_get_frame(sink, f) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    return f;
}

}  // namespace kx
