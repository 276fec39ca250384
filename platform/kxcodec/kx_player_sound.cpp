// The player's sound: decoded sound waits in a FIFO until it is presented — written to
// the sound server by the sound thread, or (without sound output) taken at the clock by
// the worker. Presented sound feeds the level blocks; background sound is mixed in where
// the sound is presented.
#include "kx_player.h"

#include "kx_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kx {

void pushAudio(Player* p, AVFrame* f) {
    const int64_t pts = framePts(p, f, false);
    Source& s = p->src;
    // Pushed sound is converted from whatever format its first block has.
    if (s.trackMode && !s.swr && p->outChannels > 0) s.swr = pushedSoundConverter(p, f);
    if (!s.swr) return;
    const int maxOut = swr_get_out_samples(s.swr, f->nb_samples) + 32;
    std::vector<float> buf(size_t(maxOut) * p->outChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buf.data())};
    const int got = swr_convert(s.swr, out, maxOut, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    auto fifo = p->fifo.lock();
    if (!fifo->valid || fifo->samples.empty()) {
        fifo->pts = pts != INT64_MIN ? pts : fifo->pts;
        fifo->valid = true;
    }
    fifo->samples.insert(fifo->samples.end(), buf.begin(), buf.begin() + size_t(got) * p->outChannels);
    const int64_t end = fifo->pts + int64_t(fifo->samples.size() / size_t(p->outChannels)) * 1000000 / p->outRate;
    fifo->audioEnd = std::max(fifo->audioEnd, end);
    p->fifoCv.notify_all();
}

int64_t fifoEnd(Player* p) {
    auto fifo = p->fifo.lock();
    if (!fifo->valid) return INT64_MIN;
    return fifo->pts + int64_t(fifo->samples.size() / size_t(std::max(1, p->outChannels))) * 1000000 / std::max(1, p->outRate);
}

namespace {

// Drops the first `frames` sample frames of the FIFO (its lock held).
void dropFrames(Player* p, SoundFifo& fifo, size_t frames) {
    const size_t n = std::min(frames * size_t(std::max(1, p->outChannels)), fifo.samples.size());
    fifo.samples.erase(fifo.samples.begin(), fifo.samples.begin() + long(n));
    fifo.pts += int64_t(n / size_t(std::max(1, p->outChannels))) * 1000000 / std::max(1, p->outRate);
}

// Keeps presented sound for the level blocks (at most two seconds).
void keepLevels(Player* p, const std::vector<float>& buf, int64_t pts) {
    auto levels = p->levels.lock();
    if (levels->samples.empty()) levels->pts = pts;
    levels->samples.insert(levels->samples.end(), buf.begin(), buf.end());
    const size_t cap = size_t(p->outRate) * size_t(p->outChannels) * 2;
    if (levels->samples.size() > cap) {
        const size_t cut = (levels->samples.size() - cap) / size_t(p->outChannels) * size_t(p->outChannels);
        levels->samples.erase(levels->samples.begin(), levels->samples.begin() + long(cut));
    }
}

// Adds the background sound at media time `ptsUs` to presented sound (interleaved float).
void mixBackgroundSound(Player* p, std::vector<float>& buf, int64_t ptsUs) {
    const auto sounds = p->backgrounds.lock()->sounds;
    if (!sounds || sounds->empty() || buf.empty() || p->outChannels <= 0) return;
    AVFrame* f = av_frame_alloc();
    if (!f) return;
    f->format = AV_SAMPLE_FMT_FLT;
    f->nb_samples = int(buf.size() / size_t(p->outChannels));
    av_channel_layout_default(&f->ch_layout, p->outChannels);
    f->data[0] = reinterpret_cast<uint8_t*>(buf.data());  // borrowed, not freed with the frame
    f->linesize[0] = int(buf.size() * sizeof(float));
    f->extended_data = f->data;
    mixBackgrounds(*sounds, f, av_rescale(std::max<int64_t>(0, ptsUs), p->outRate, 1000000));
    f->data[0] = nullptr;
    av_frame_free(&f);
}

// The equaliser's bands; true when one of them changes the sound.
bool equaliserBands(const EditModel& m, std::vector<double>* freqs = nullptr, std::vector<double>* gains = nullptr) {
    const Args* a = m.find(Key::PlayerSetAudioEqualize);
    if (!a || a->size() < 2) return false;
    const auto* f = std::get_if<std::vector<double>>(&(*a)[0]);
    const auto* g = std::get_if<std::vector<double>>(&(*a)[1]);
    if (!f || !g) return false;
    bool any = false;
    for (size_t i = 0; i < f->size() && i < g->size(); ++i) any = any || ((*f)[i] > 0 && (*g)[i] != 0);
    if (any && freqs) *freqs = *f;
    if (any && gains) *gains = *g;
    return any;
}

// The equaliser of presented sound: the converter's filter chain, kept while the
// bands, rate and channels stay the same. The sound waits for the filter library
// (holdForFilters) before it gets here.
struct SoundEqualiser {
    AudioChain chain;
    std::vector<double> freqs, gains;
    int rate = 0, channels = 0;
    bool built = false;

    void apply(const EditModel& m, std::vector<float>& buf, int outRate, int outChannels) {
        std::vector<double> f, g;
        if (!equaliserBands(m, &f, &g) || buf.empty() || outChannels <= 0 || !filtersOpen()) {
            built = false;
            return;
        }
        AVFrame* frame = av_frame_alloc();
        if (!frame) return;
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->sample_rate = outRate;
        frame->nb_samples = int(buf.size() / size_t(outChannels));
        av_channel_layout_default(&frame->ch_layout, outChannels);
        if (!built || f != freqs || g != gains || rate != outRate || channels != outChannels) {
            AVCodecContext* format = avcodec_alloc_context3(nullptr);
            built = false;
            if (format) {
                format->sample_fmt = AV_SAMPLE_FMT_FLT;
                format->sample_rate = outRate;
                av_channel_layout_default(&format->ch_layout, outChannels);
                built = chain.build(frame, format, 1.0, 1.0, f, g);
                avcodec_free_context(&format);
            }
            freqs = f;
            gains = g;
            rate = outRate;
            channels = outChannels;
        }
        if (built && av_frame_get_buffer(frame, 0) >= 0) {
            std::memcpy(frame->data[0], buf.data(), buf.size() * sizeof(float));
            if (chain.push(frame)) {
                std::vector<float> out;
                out.reserve(buf.size());
                while (AVFrame* o = chain.pull()) {
                    const float* d = reinterpret_cast<const float*>(o->data[0]);
                    out.insert(out.end(), d, d + size_t(o->nb_samples) * size_t(outChannels));
                    av_frame_free(&o);
                }
                // The equaliser holds nothing back; a short block is padded rather than lost.
                out.resize(buf.size(), 0.0f);
                buf.swap(out);
            }
        }
        av_frame_free(&frame);
    }
};

}  // namespace

bool soundNeedsFilters(const Player* p, const EditModel& m, int speed) {
    if (p->outChannels <= 0) return false;
    return equaliserBands(m) || (p->soundActive && speed != 100);
}

void dropSoundBefore(Player* p, int64_t start) {
    auto fifo = p->fifo.lock();
    if (fifo->valid && fifo->pts < start) dropFrames(p, *fifo, size_t((start - fifo->pts) * p->outRate / 1000000));
}

// Presents the sound due by `clock` without sound output: levels and background only.
void consumeAudioUpTo(Player* p, int64_t clock) {
    {
        auto fifo = p->fifo.lock();
        if (!fifo->valid || fifo->samples.empty() || clock <= fifo->pts) return;
    }
    // The settings are read before the sound is taken (their lock comes first): sound
    // they want filtered waits for the filters, with the clock.
    const EditModel settings = settingsCopy(p);
    if (soundNeedsFilters(p, settings, p->speed.load()) && !filtersOpen()) {
        holdForFilters(p);
        return;
    }
    std::vector<float> taken;
    int64_t takenPts = 0;
    {
        auto fifo = p->fifo.lock();
        if (!fifo->valid || fifo->samples.empty() || clock <= fifo->pts) return;
        const size_t n = std::min(fifo->samples.size(), size_t((clock - fifo->pts) * p->outRate / 1000000) * size_t(p->outChannels));
        takenPts = fifo->pts;
        taken.assign(fifo->samples.begin(), fifo->samples.begin() + long(n));
        dropFrames(p, *fifo, n / size_t(p->outChannels));
    }
    // The worker presents the sound of one player for its whole life.
    thread_local SoundEqualiser equaliser;
    equaliser.apply(settings, taken, p->outRate, p->outChannels);
    mixBackgroundSound(p, taken, takenPts);
    if (settings.get(field::AudioWaveData)) keepLevels(p, taken, takenPts);
}

void padSilence(Player* p, int64_t from, int64_t until) {
    if (p->outChannels <= 0 || p->outRate <= 0) return;
    auto fifo = p->fifo.lock();
    if (!fifo->valid || (fifo->samples.empty() && fifo->pts < from)) {
        fifo->pts = from;
        fifo->valid = true;
    }
    const int64_t end = fifo->pts + int64_t(fifo->samples.size() / size_t(p->outChannels)) * 1000000 / p->outRate;
    if (end >= until) return;
    const size_t frames = size_t((until - end) * p->outRate / 1000000);
    fifo->samples.insert(fifo->samples.end(), frames * size_t(p->outChannels), 0.0f);
    p->fifoCv.notify_all();
}

// Decodes the background slots again when their settings changed.
void refreshBackgrounds(Player* p) {
    Source& s = p->src;
    if (p->outChannels <= 0) return;
    uint64_t generation = settingsGeneration(p);
    if (generation == s.backgroundGeneration) return;
    const EditModel m = settingsCopy(p, &generation);
    s.backgroundGeneration = generation;
    EditModel only;
    only.backgrounds = m.backgrounds;
    const std::string key = only.dump();
    if (key == s.backgroundKey) return;
    s.backgroundKey = key;
    auto loaded = std::make_shared<const std::vector<BackgroundSound>>(loadBackgrounds(m, p->outRate, p->outChannels));
    p->backgrounds.lock()->sounds = std::move(loaded);
}

int64_t mediaEnd(Player* p) {
    int64_t end = p->src.current ? p->currentPts + p->frameDur : 0;
    auto fifo = p->fifo.lock();
    if (fifo->audioEnd != INT64_MIN) end = std::max(end, fifo->audioEnd);
    return end;
}

namespace {

// Tempo change with the pitch kept (atempo stages of 0.5 to 2.0 each), for speeds other than 100.
class Tempo {
public:
    ~Tempo() { reset(); }
    void reset() {
        avfilter_graph_free(&graph_);
        src_ = sink_ = nullptr;
        percent_ = 0;
    }
    // Returns the processed samples (possibly none while the filter fills up).
    std::vector<float> process(const std::vector<float>& in, int rate, int channels, int percent) {
        std::vector<float> out;
        if (percent != percent_ && !build(rate, channels, percent)) return out;
        AVFrame* f = av_frame_alloc();
        f->format = AV_SAMPLE_FMT_FLT;
        f->sample_rate = rate;
        av_channel_layout_default(&f->ch_layout, channels);
        f->nb_samples = int(in.size() / size_t(channels));
        f->pts = pts_;
        pts_ += f->nb_samples;
        if (f->nb_samples > 0 && av_frame_get_buffer(f, 0) >= 0) {
            std::memcpy(f->data[0], in.data(), in.size() * sizeof(float));
            if (av_buffersrc_add_frame(src_, f) >= 0) {
                AVFrame* o = av_frame_alloc();
                while (av_buffersink_get_frame(sink_, o) >= 0) {
                    const auto* d = reinterpret_cast<const float*>(o->data[0]);
                    out.insert(out.end(), d, d + size_t(o->nb_samples) * size_t(channels));
                    av_frame_unref(o);
                }
                av_frame_free(&o);
            }
        }
        av_frame_free(&f);
        return out;
    }

private:
    bool build(int rate, int channels, int percent) {
        reset();
        graph_ = avfilter_graph_alloc();
        char args[256];
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        char layoutName[64];
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        std::snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=flt:channel_layout=%s:time_base=1/%d", rate, layoutName, rate);
        std::string chain;
        double factor = percent / 100.0;
        while (factor > 2.0) {
            chain += "atempo=2.0,";
            factor /= 2.0;
        }
        while (factor < 0.5) {
            chain += "atempo=0.5,";
            factor /= 0.5;
        }
        char last[64];
        std::snprintf(last, sizeof last, "atempo=%.6f,aformat=sample_fmts=flt", factor);
        chain += last;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        bool ok = avfilter_graph_create_filter(&src_, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph_) >= 0 &&
                  avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) >= 0;
        if (ok) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = src_;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink_;
            ok = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                 avfilter_graph_config(graph_, nullptr) >= 0;
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (!ok) {
            reset();
            return false;
        }
        percent_ = percent;
        pts_ = 0;
        return true;
    }

    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int percent_ = 0;
    int64_t pts_ = 0;
};

}  // namespace

// How long a play's start waits for the server to take sound: the device it plays into
// wakes from its rest within a moment, up to two seconds where the output behind it had
// rendered far ahead.
constexpr int64_t kServerStartUs = 3000000;

// The sound thread: takes 20 ms blocks from the FIFO while playing, applies volumes,
// background sound and speed, writes them to the server and lets the clock follow.
// While the player does not play, its stream is corked and the thread sleeps: the
// server, the output behind it and this process rest, and what the server held at a
// pause plays on at the next play. From each play's start the clock stands until the
// server takes sound, and what finds no room meanwhile waits instead of being dropped.
void soundLoop(Player* p) {
    pthread_setname_np(pthread_self(), "zv-play-sound");
    Tempo tempo;
    SoundEqualiser equaliser;
    const size_t chunk = size_t(std::max(256, p->outRate / 50));  // 20 ms
    std::vector<float> buf;
    bool corked = true;  // the stream opens corked
    int64_t startUntil = 0;  // while not 0, the play's start waits for the server until then
    int64_t emptySince = 0;  // when the FIFO ran dry during that wait
    while (true) {
        bool rest = false;
        bool dry = false;
        {
            auto fifo = p->fifo.lock();
            // A pause is due too while the stream plays: it is corked at once.
            const auto due = [&] {
                const bool playing = p->state.load() == Playing;
                return p->quit || fifo->flush || (playing && !fifo->samples.empty()) || (!corked && !playing);
            };
            // Corked, nothing is due before a play (notified) or the end of the player.
            if (corked)
                p->fifoCv.wait(fifo.lock(), due);
            else
                p->fifoCv.wait_for(fifo.lock(), std::chrono::milliseconds(20), due);
            if (p->quit) break;
            if (fifo->flush) {
                fifo->flush = false;
                fifo.lock().unlock();
                p->sound.flush();
                tempo.reset();
                continue;
            }
            if (p->state.load() != Playing) {
                if (corked) continue;
                rest = true;
            } else if (fifo->samples.empty()) {
                if (startUntil == 0) continue;
                dry = true;
            }
        }
        // The server holds all there is (a sound shorter than its buffer never starts
        // it): the clock need not wait for it.
        if (dry) {
            if (emptySince == 0) {
                emptySince = nowUs();
            } else if (nowUs() - emptySince >= 100000) {
                startUntil = 0;
                releaseServerHold(p);
            }
            continue;
        }
        emptySince = 0;
        if (rest) {
            // At the end the server still holds the last sound: it is heard first.
            if (p->state.load() == Completed) {
                const int64_t heldUs = std::clamp<int64_t>(p->sound.latencyUs(), 0, 1000000);
                auto fifo = p->fifo.lock();
                if (p->fifoCv.wait_for(fifo.lock(), std::chrono::microseconds(heldUs),
                                       [&] { return p->quit || fifo->flush || p->state.load() == Playing; }))
                    continue;
            }
            p->sound.cork(true);
            corked = true;
            continue;
        }
        if (corked) {
            p->sound.cork(false);
            corked = false;
            startUntil = nowUs() + kServerStartUs;
            holdForServer(p, startUntil);
        }
        // The settings are read before the sound is taken (their lock comes first): sound
        // they want filtered waits for the filters, with the clock.
        const EditModel s = settingsCopy(p);
        const int speed = p->speed.load();
        if (soundNeedsFilters(p, s, speed) && !filtersOpen()) holdForFilters(p);
        if (clockHeld(p)) {
            auto fifo = p->fifo.lock();
            p->fifoCv.wait_for(fifo.lock(), std::chrono::milliseconds(5), [&] { return p->quit || fifo->flush; });
            continue;
        }
        int64_t pts = 0;
        {
            auto fifo = p->fifo.lock();
            if (p->quit || fifo->flush || p->state.load() != Playing || fifo->samples.empty()) continue;
            // Sound that fell far behind the clock (the server stalled) is skipped.
            const int64_t clock = clockNow(p);
            if (fifo->valid && fifo->pts < clock - 200000) {
                dropFrames(p, *fifo, std::min(fifo->samples.size() / size_t(p->outChannels),
                                              size_t((clock - fifo->pts) * p->outRate / 1000000)));
                if (fifo->samples.empty()) continue;
            }
            const size_t n = std::min(fifo->samples.size() / size_t(p->outChannels), chunk);
            buf.assign(fifo->samples.begin(), fifo->samples.begin() + long(n * size_t(p->outChannels)));
            pts = fifo->pts;
            dropFrames(p, *fifo, n);
        }
        equaliser.apply(s, buf, p->outRate, p->outChannels);
        // The edit's volume is the source's; background sound joins after it, and the
        // output volume and mute apply to both.
        const double source = p->audioOff.load() ? 0.0 : double(s.get(field::AudioVolume)) / 100.0;
        const double output = s.get(field::Mute) ? 0.0 : double(s.get(field::RendererVolume)) / 100.0;
        const bool background = p->backgrounds.with([](BackgroundSet& b) { return b.sounds && !b.sounds->empty(); });
        if (background) {
            if (source != 1.0)
                for (float& v : buf) v = float(std::clamp(v * source, -1.0, 1.0));
            mixBackgroundSound(p, buf, pts);
            if (output != 1.0)
                for (float& v : buf) v = float(std::clamp(v * output, -1.0, 1.0));
        } else if (source * output != 1.0) {
            const double gain = source * output;
            for (float& v : buf) v = float(std::clamp(v * gain, -1.0, 1.0));
        }
        if (s.get(field::AudioWaveData)) keepLevels(p, buf, pts);
        const size_t frames = buf.size() / size_t(p->outChannels);
        // The server gets until the block is due by the clock to take it: one that stops
        // taking sound must not stop the presenting (levels, background sound, the clock).
        const int64_t written = pts + int64_t(frames) * 1000000 / p->outRate;
        const int64_t waitUs = std::max<int64_t>(0, written - clockNow(p)) * 100 / std::max(1, speed);
        // At a play's start the block waits for the server in short steps, so that a
        // pause, a seek or the end still get through.
        const auto put = [&](const float* data, size_t n) {
            size_t done = 0;
            while (startUntil != 0 && done < n) {
                bool taken = false;
                done += p->sound.write(data + done * size_t(p->outChannels), n - done,
                                       std::clamp<int64_t>(startUntil - nowUs(), 0, 20000), &taken);
                if (taken || nowUs() >= startUntil) {
                    startUntil = 0;
                    releaseServerHold(p);
                } else if (p->quit || p->state.load() != Playing || p->fifo.lock()->flush) {
                    return done;
                }
            }
            return done < n ? done + p->sound.write(data + done * size_t(p->outChannels), n - done, waitUs) : done;
        };
        bool whole;
        if (speed != 100 && filtersOpen()) {
            const std::vector<float> stretched = tempo.process(buf, p->outRate, p->outChannels, speed);
            const size_t n = stretched.size() / size_t(p->outChannels);
            whole = n == 0 || put(stretched.data(), n) == n;
        } else {
            tempo.reset();
            whole = put(buf.data(), frames) == frames;
        }
        // Only sound the server took tells where the listener is.
        if (whole) pullClockToward(p, written - p->sound.latencyUs() * speed / 100);
    }
}

void startSound(Player* p) {
    p->soundActive = p->sound.open(p->outRate, p->outChannels, "playback");
}

void wakeSound(Player* p) {
    { auto fifo = p->fifo.lock(); }  // a sound thread between its test and its sleep cannot miss this
    p->fifoCv.notify_all();
}

}  // namespace kx

using namespace kx;

KXCodecWaveData* written::PlayerGetAudioWaveData(KXCodecPlayerHandle h, uint32_t) {
    Player* p = player(h);
    if (!p || p->outChannels <= 0) return nullptr;
    std::vector<float> taken;
    int64_t pts;
    {
        auto levels = p->levels.lock();
        if (levels->samples.empty()) return nullptr;
        taken.swap(levels->samples);
        pts = levels->pts;
    }
    AVFrame* a = av_frame_alloc();
    a->format = AV_SAMPLE_FMT_FLT;
    a->nb_samples = int(taken.size() / size_t(p->outChannels));
    a->sample_rate = p->outRate;
    av_channel_layout_default(&a->ch_layout, p->outChannels);
    unsigned char* block = nullptr;
    if (a->nb_samples > 0 && av_frame_get_buffer(a, 0) >= 0) {
        std::memcpy(a->data[0], taken.data(), size_t(a->nb_samples) * size_t(p->outChannels) * sizeof(float));
        block = buildLevelBlock(a, 1, pts, 0);
    }
    av_frame_free(&a);
    return block;
}

int written::PlayerFreeAudioWaveData(KXCodecPlayerHandle, KXCodecWaveData* block) {
    std::free(block);
    return 1;
}

int written::PlayerSetAudioOutputFormat(KXCodecPlayerHandle h, int32_t channels, int32_t sampleFormat) {
    Player* p = player(h);
    if (!p || channels < 0 || channels > 8) return 0;
    p->pullChannels = channels;
    p->pullFormat = sampleFormat;
    return 1;
}
