// The merger family: source ranges joined one after another into one output, each
// with its own settings, re-encoded to the output configuration or copied.
#include "kx_converter.h"
#include "kx_tables.h"

namespace kx {

struct Merger : Object {
    explicit Merger(bool copy) : Object(FamMerger), copy(copy) {}
    ~Merger() { close(); }
    const bool copy;
    std::mutex m;
    std::unique_ptr<Job> job;
    Reason reason;  // why the last open, add, start or the merge failed

    void close() { job.reset(); }  // a job's end stops and joins its worker
};

namespace {

Merger* merger(void* h) { return as<Merger>(h, FamMerger); }

// Copied sources must carry the codecs of the first one.
bool sameCodecs(const Source& a, const Source& b) {
    auto par = [](const Source& s, int i) { return i >= 0 ? s.fmt->streams[i]->codecpar : nullptr; };
    const AVCodecParameters *av = par(a, a.vi), *bv = par(b, b.vi), *aa = par(a, a.ai), *ba = par(b, b.ai);
    if ((av != nullptr) != (bv != nullptr) || (aa != nullptr) != (ba != nullptr)) return false;
    if (av && (av->codec_id != bv->codec_id || av->width != bv->width || av->height != bv->height)) return false;
    // The output states the first source's pixel shape: another would be shown squashed.
    if (av && !a.look.sameShape(b.look)) return false;
    if (aa && (aa->codec_id != ba->codec_id || aa->sample_rate != ba->sample_rate ||
               aa->ch_layout.nb_channels != ba->ch_layout.nb_channels))
        return false;
    // FLAC is encoded again at the first source's depth: another depth would be changed.
    if (aa && aa->codec_id == AV_CODEC_ID_FLAC && aa->bits_per_raw_sample != ba->bits_per_raw_sample) return false;
    // The output keeps the first source's set-up: where it holds the tables the packets are
    // decoded with (Vorbis and Theora code books), it must be the same.
    auto sameSetUp = [](const AVCodecParameters* x, const AVCodecParameters* y) {
        const bool tables = x->codec_id == AV_CODEC_ID_VORBIS || x->codec_id == AV_CODEC_ID_THEORA;
        return !tables || (x->extradata_size == y->extradata_size &&
                           (x->extradata_size == 0 || std::memcmp(x->extradata, y->extradata, size_t(x->extradata_size)) == 0));
    };
    return (!av || sameSetUp(av, bv)) && (!aa || sameSetUp(aa, ba));
}

// A FLAC stream numbers its frames by a fixed block size, and only its last one may be
// short: sources joined frame by frame would break both. Their sound is encoded again
// instead, which is lossless, at the source's rate, channels and depth, with nothing of
// the sound settings applied, as for a copy.
void encodeFlacAgain(Source& s, EditModel& out) {
    const AVCodecParameters* par = s.fmt->streams[s.ai]->codecpar;
    out.set(Key::ConfigSetAudioCodec, Args{int64_t(engineCodecId(AV_CODEC_ID_FLAC))});
    out.set(Key::ConfigSetAudioSampleRate, Args{int64_t(par->sample_rate)});
    out.set(Key::ConfigSetAudioChannels, Args{int64_t(par->ch_layout.nb_channels)});
    const int bits = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    out.set(Key::ConfigSetAudioSampleFormat, Args{int64_t(bits > 16 ? 2 : 1)});
    for (Key k : {Key::ConfigSetAudioVolume, Key::ConfigSetAudioSpeed, Key::ConfigSetVideoSpeed, Key::ConfigSetAudioRate,
                  Key::ConfigSetAudioEqualize})
        s.model.values.erase(keyName(k));
}

}  // namespace

}  // namespace kx

using namespace kx;

#define KX_MERGER(h, fail)      \
    auto* mg = merger(h);       \
    if (!mg) return fail;       \
    std::lock_guard<std::mutex> lock(mg->m); \
    ReasonScope reasonScope(&mg->reason)

KXCodecMergerHandle kxreal::MergerCreate(int) { return new Merger(false); }
KXCodecMergerHandle kxreal::MergerCreateS(int) { return new Merger(true); }

int kxreal::MergerOpen(KXCodecMergerHandle h, const char* dest, const char* format, KXCodecConfigHandle cfgHandle) {
    KX_MERGER(h, 0);
    mg->close();
    mg->reason.clear();
    if (!dest || !*dest || !format) return 0;
    auto job = std::make_unique<Job>(mg->copy);
    job->merger = true;
    job->reason = &mg->reason;
    job->keepOpen = true;
    if (auto* cfg = as<Config>(cfgHandle, FamConfig)) job->model = cfg->model;
    if (writesOntoAnInput(job->model, dest)) return 0;
    job->container = format;
    job->destPath = dest;
    // The container and the encoders it needs must exist now; the streams are set up
    // from the first source.
    Output probe;
    if (!probe.create(format)) {
        logError("no container %s", format);
        return 0;
    }
    if (!mg->copy) {
        uint32_t tag = 0;
        const int32_t vid = int32_t(job->model.get(field::VideoCodec));
        const int32_t aid = int32_t(job->model.get(field::AudioCodec));
        if (vid > 0 && !encoderFor(vid, probe.fmt->oformat, true, &tag, {})) {
            logError("no video encoder %d for %s", int(vid), format);
            return 0;
        }
        if (aid > 0 && !encoderFor(aid, probe.fmt->oformat, false, &tag, job->model.get(field::AudioEncoderName))) {
            logError("no audio encoder %d for %s", int(aid), format);
            return 0;
        }
    }
    mg->job = std::move(job);
    return 1;
}

int kxreal::MergerStart(KXCodecMergerHandle h) {
    KX_MERGER(h, 0);
    Job* j = mg->job.get();
    if (!j || j->stopped) return 0;
    if (j->started) {
        j->resume();
        return 1;
    }
    return j->startWorker() ? 1 : 0;
}

int kxreal::MergerAddFile(KXCodecMergerHandle h, const char* path, uint64_t startUs, uint64_t durationUs,
                          KXCodecConfigHandle cfgHandle) {
    KX_MERGER(h, 0);
    Job* j = mg->job.get();
    if (!j || j->stopped) return 0;
    if (sameFile(path, j->destPath)) {
        // Nothing of this merge may replace its own source: the job ends without writing.
        logError("Error: the merger refuses to write onto its source %s", path);
        j->abortFlag = true;
        j->cv.notify_all();
        return 0;
    }
    auto* cfg = as<Config>(cfgHandle, FamConfig);
    if (cfg && writesOntoAnInput(cfg->model, j->destPath)) {
        j->abortFlag = true;
        j->cv.notify_all();
        return 0;
    }
    Stream* s = openLocalFile(path);
    if (!s) return 0;
    auto src = std::make_unique<Source>();
    src->model = cfg ? cfg->model : j->model;
    const bool opened = src->open(s, path, &j->abortFlag, src->model, false, mg->copy);
    streamUnref(s);
    if (!opened) {
        logError("merger cannot open %s", path);
        return 0;
    }
    src->path = path;
    src->startUs = startUs;
    src->durationUs = durationUs;
    const bool flac = src->ai >= 0 && src->fmt->streams[src->ai]->codecpar->codec_id == AV_CODEC_ID_FLAC;
    if (mg->copy) {
        src->copyVideo = src->vi >= 0;
        src->copyAudio = src->ai >= 0 && !flac;
    }
    {
        std::lock_guard<std::mutex> jl(j->m);
        if (mg->copy && !j->sources.empty() && !sameCodecs(*j->sources.front(), *src)) {
            logError("Error: %s cannot be copied after %s: a copy merge joins parts of the same streams and codecs", path,
                     j->sources.front()->path.c_str());
            return 0;
        }
        if (mg->copy && flac) encodeFlacAgain(*src, j->sources.empty() ? j->model : src->model);
        j->total += src->length();
        j->sources.push_back(std::move(src));
        j->completed = false;
    }
    j->cv.notify_all();
    return 1;
}

int kxreal::MergerAddDVD(KXCodecMergerHandle, const char*, uint64_t, uint64_t, KXCodecConfigHandle) { return 0; }

int kxreal::MergerPause(KXCodecMergerHandle h) {
    KX_MERGER(h, 0);
    Job* j = mg->job.get();
    if (!j || !j->started || j->stopped) return 0;
    j->pause();
    return 1;
}

int kxreal::MergerStop(KXCodecMergerHandle h) {
    KX_MERGER(h, 0);
    Job* j = mg->job.get();
    if (j) j->stop();
    return 1;
}

#define KX_MERGER_STATE(name, expr)              \
    int kxreal::name(KXCodecMergerHandle h) {    \
        auto* mg = merger(h);                    \
        if (!mg) return 0;                       \
        Job* j = mg->job.get();                  \
        return j && (expr) ? 1 : 0;              \
    }

KX_MERGER_STATE(MergerIsRunning, j->isRunning())
KX_MERGER_STATE(MergerIsPaused, j->isPaused())
KX_MERGER_STATE(MergerIsStopped, j->stopped)
KX_MERGER_STATE(MergerIsCompleted, j->completed)

uint64_t kxreal::MergerGetTotalTime(KXCodecMergerHandle h) {
    auto* mg = merger(h);
    return mg && mg->job ? mg->job->total.load() : 0;
}

uint64_t kxreal::MergerGetCurrentTime(KXCodecMergerHandle h) {
    auto* mg = merger(h);
    return mg && mg->job ? mg->job->current.load() : 0;
}

const char* kxreal::MergerGetError(KXCodecMergerHandle h) {
    auto* mg = merger(h);
    return mg ? mg->reason.forCaller() : "";
}

int kxreal::MergerClose(KXCodecMergerHandle h) {
    KX_MERGER(h, 0);
    mg->close();
    return 1;
}

void kxreal::MergerRelease(KXCodecMergerHandle h) {
    auto* mg = merger(h);
    if (!mg) return;
    {
        std::lock_guard<std::mutex> lock(mg->m);
        mg->close();
    }
    delete mg;
}
