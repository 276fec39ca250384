#include "kx_background.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kx {

namespace {

constexpr int64_t kMaxSeconds = 3600;  // longer backgrounds are cut

// The slot's source as an engine stream (a new reference), or null.
Stream* slotSource(const Slot& s) {
    if (const Args* a = s.find(Key::ConfigSetAudioBackgroundStream)) {
        if (auto* ref = std::get_if<HeldRef>(&(*a)[0]); ref && ref->family == FamStream && ref->handle)
            return streamRef(static_cast<Stream*>(ref->handle));
    }
    if (const Args* a = s.find(Key::ConfigSetAudioBackgroundFile)) {
        if (auto* path = std::get_if<std::string>(&(*a)[0]); path && !path->empty()) return openLocalFile(path->c_str());
    }
    return nullptr;
}

}  // namespace

bool BackgroundSound::load(const Slot& slot, int rate, int ch) {
    Stream* s = slotSource(slot);
    if (!s || rate <= 0 || ch <= 0) {
        if (s) streamUnref(s);
        return false;
    }
    channels = ch;
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = openInput(s, "background", &io, true);
    streamUnref(s);
    if (!fmt) return false;
    const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* dec = ai >= 0 ? openDecoder(fmt->streams[ai]) : nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout out{};
    av_channel_layout_default(&out, ch);
    bool ok = dec != nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    const size_t cap = size_t(kMaxSeconds) * size_t(rate) * size_t(ch);
    auto take = [&](bool flush) {
        while (ok && avcodec_receive_frame(dec, f) >= 0) {
            if (!swr) {
                if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, rate, &f->ch_layout, AVSampleFormat(f->format),
                                        f->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    ok = false;
                    break;
                }
            }
            const int room = swr_get_out_samples(swr, f->nb_samples);
            const size_t at = samples.size();
            samples.resize(at + size_t(std::max(room, 0)) * size_t(ch));
            uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(samples.data() + at)};
            const int n = swr_convert(swr, dst, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            samples.resize(at + size_t(std::max(n, 0)) * size_t(ch));
            av_frame_unref(f);
            if (samples.size() > cap) break;
        }
        (void)flush;
    };
    while (ok && samples.size() <= cap && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == ai && avcodec_send_packet(dec, pkt) >= 0) take(false);
        av_packet_unref(pkt);
    }
    if (ok && dec) {
        avcodec_send_packet(dec, nullptr);
        take(true);
    }
    if (samples.size() > cap) samples.resize(cap);
    av_frame_free(&f);
    av_packet_free(&pkt);
    swr_free(&swr);
    av_channel_layout_uninit(&out);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    closeStreamIO(&io);
    if (!ok || samples.empty()) return false;

    // The part of the file used, where it shows, how loud, and whether it repeats.
    const int64_t frames = int64_t(samples.size()) / ch;
    const int64_t splitStart = std::min<int64_t>(frames, av_rescale(int64_t(slot.get(field::BackgroundSplitStart)), rate, 1000000));
    int64_t splitLength = av_rescale(int64_t(slot.get(field::BackgroundSplitLength)), rate, 1000000);
    if (splitLength <= 0 || splitStart + splitLength > frames) splitLength = frames - splitStart;
    samples = std::vector<float>(samples.begin() + splitStart * ch, samples.begin() + (splitStart + splitLength) * ch);
    showStart = av_rescale(int64_t(slot.get(field::BackgroundShowStart)), rate, 1000000);
    showLength = av_rescale(int64_t(slot.get(field::BackgroundShowLength)), rate, 1000000);
    loop = slot.get(field::BackgroundLoop) != 0;
    gain = float(std::max(0.0, slot.get(field::BackgroundVolume)) / 100.0);
    return !samples.empty();
}

std::vector<BackgroundSound> loadBackgrounds(const EditModel& m, int rate, int channels) {
    std::vector<BackgroundSound> out;
    for (const Slot& s : m.backgrounds) {
        BackgroundSound b;
        if (b.load(s, rate, channels)) out.push_back(std::move(b));
    }
    return out;
}

void mixBackgrounds(const std::vector<BackgroundSound>& sounds, AVFrame* f, int64_t pos) {
    if (sounds.empty() || !f || f->nb_samples <= 0) return;
    const auto fmt = AVSampleFormat(f->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int ch = f->ch_layout.nb_channels;
    const AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
    for (int i = 0; i < f->nb_samples; ++i) {
        const int64_t t = pos + i;
        for (int c = 0; c < ch; ++c) {
            float add = 0;
            for (const BackgroundSound& b : sounds) {
                if (t < b.showStart || (b.showLength > 0 && t >= b.showStart + b.showLength)) continue;
                const int64_t frames = int64_t(b.samples.size()) / b.channels;
                int64_t k = t - b.showStart;
                if (k >= frames) {
                    if (!b.loop) continue;
                    k %= frames;
                }
                add += b.samples[size_t(k * b.channels + std::min(c, b.channels - 1))] * b.gain;
            }
            if (add == 0) continue;
            uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
            const int idx = planar ? i : i * ch + c;
            switch (packed) {
            case AV_SAMPLE_FMT_FLT: {
                float& v = reinterpret_cast<float*>(base)[idx];
                v = std::clamp(v + add, -1.0f, 1.0f);
                break;
            }
            case AV_SAMPLE_FMT_DBL: {
                double& v = reinterpret_cast<double*>(base)[idx];
                v = std::clamp(v + add, -1.0, 1.0);
                break;
            }
            case AV_SAMPLE_FMT_S16: {
                int16_t& v = reinterpret_cast<int16_t*>(base)[idx];
                v = int16_t(std::clamp(std::lround(v + add * 32767.0), -32768L, 32767L));
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                int32_t& v = reinterpret_cast<int32_t*>(base)[idx];
                v = int32_t(std::clamp<double>(std::round(v + add * 2147483647.0), -2147483648.0, 2147483647.0));
                break;
            }
            case AV_SAMPLE_FMT_U8: {
                uint8_t& v = base[idx];
                v = uint8_t(std::clamp(std::lround(v + add * 127.0), 0L, 255L));
                break;
            }
            default:
                break;
            }
        }
    }
}

}  // namespace kx
