// The converter family: one source (file, stream or live tracks) into one output,
// re-encoded with the configuration or copied stream by stream.
#include "kx_converter.h"
#include "kxcodec_testing.h"

#include <sys/stat.h>

namespace kx {

struct Converter : Object {
    explicit Converter(bool copy) : Object(FamConverter), copy(copy) {}
    ~Converter() { close(); }
    const bool copy;
    std::mutex m;  // serialises the calls of the family on one converter
    std::unique_ptr<Job> job;
    std::atomic<bool> abortFlag{false};
    uint64_t start = 0, duration = 0;
    Reason reason;  // why the last open, start or job failed

    void close() { job.reset(); }  // a job's end stops and joins its worker
};

namespace {

Converter* conv(void* h) { return as<Converter>(h, FamConverter); }

void updateTotal(Converter* c) {
    if (!c->job || c->job->sources.empty()) return;
    Source& s = *c->job->sources[0];
    s.startUs = c->start;
    s.durationUs = c->duration;
    c->job->total = s.isTracks() ? 0 : s.length();
}

// Opens the job on a source; the output is created at the start.
int openJob(Converter* c, std::unique_ptr<Source> src, const std::string& dest, Stream* destStream, const char* format,
            KXCodecConfigHandle cfgHandle) {
    c->close();
    if (!format || (dest.empty() && !destStream)) return 0;
    auto job = std::make_unique<Job>(c->copy);
    if (auto* cfg = as<Config>(cfgHandle, FamConfig)) job->model = cfg->model;
    if (!destStream && writesOntoAnInput(job->model, dest)) return 0;
    job->container = format;
    job->destPath = dest;
    job->destStream = destStream ? streamRef(destStream) : nullptr;
    job->extAbort = &c->abortFlag;
    job->reason = &c->reason;
    src->model = job->model;
    if (c->copy) pictureNeutralModel(src->model);
    if (c->copy && !src->isTracks()) {
        src->copyVideo = src->vi >= 0;
        src->copyAudio = src->ai >= 0 && audioNeutral(job->model);
        if (!src->copyAudio && src->ai >= 0) sourceParameters(*src, job->model);
    }
    if (!job->prepare(*src)) return 0;
    job->sources.push_back(std::move(src));
    c->job = std::move(job);
    updateTotal(c);
    return 1;
}

std::unique_ptr<Source> fileSource(Converter* c, Stream* s, const char* name, KXCodecConfigHandle cfgHandle) {
    auto src = std::make_unique<Source>();
    auto* cfg = as<Config>(cfgHandle, FamConfig);
    const EditModel none;
    const EditModel& m = cfg ? cfg->model : none;
    const bool noAudio = m.get(field::AudioCodec) == -1 && !c->copy;
    if (!src->open(s, name, &c->abortFlag, m, noAudio, c->copy)) {
        logError("converter cannot open %s", name);
        return nullptr;
    }
    return src;
}

int openFile(Converter* c, const char* source, const std::string& dest, Stream* destStream, const char* format,
             KXCodecConfigHandle cfg) {
    if (sameFile(source, dest)) {
        logError("converter refuses to write onto its source %s", source);
        return 0;
    }
    Stream* s = openLocalFile(source);
    if (!s) {
        logError("converter cannot read %s", source ? source : "");
        return 0;
    }
    auto src = fileSource(c, s, source, cfg);
    streamUnref(s);
    if (src) src->path = source;
    return src ? openJob(c, std::move(src), dest, destStream, format, cfg) : 0;
}

int openTracks(Converter* c, void* v, void* a, void* t, const std::string& dest, Stream* destStream, const char* format,
               KXCodecConfigHandle cfg) {
    auto src = std::make_unique<Source>();
    void* handles[3] = {v, a, t};
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        if (auto* tr = as<Track>(handles[k], FamTrack)) {
            src->tracks[k] = trackRef(tr);
            any = true;
        }
    }
    if (!any) return 0;
    return openJob(c, std::move(src), dest, destStream, format, cfg);
}

}  // namespace

bool sameFile(const char* a, const std::string& b) {
    struct stat sa, sb;
    return a && !b.empty() && ::stat(a, &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool writesOntoAnInput(const EditModel& m, const std::string& dest) {
    std::vector<std::pair<std::string, const char*>> inputs{{m.get(field::SubtlFile), "subtitles"}};
    for (const Slot& slot : m.watermarks) inputs.emplace_back(slot.get(field::ImageFile), "watermark picture");
    for (const Slot& slot : m.backgrounds) inputs.emplace_back(slot.get(field::BackgroundFile), "background sound");
    for (const auto& [path, what] : inputs) {
        if (!path.empty() && sameFile(path.c_str(), dest)) {
            logError("the output would overwrite its own %s %s", what, path.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace kx

using namespace kx;

#define KX_CONV(h, fail)        \
    auto* c = conv(h);          \
    if (!c) return fail;        \
    std::lock_guard<std::mutex> lock(c->m); \
    ReasonScope reasonScope(&c->reason)

// An open begins a new job: what an earlier one failed of is forgotten.
#define KX_CONV_OPEN(h) \
    KX_CONV(h, 0);      \
    c->reason.clear()

KXCodecConverterHandle kxreal::ConverterCreate(int) { return new Converter(false); }
KXCodecConverterHandle kxreal::ConverterCreateS(int) { return new Converter(true); }

int kxreal::ConverterOpenFile(KXCodecConverterHandle h, const char* source, const char* dest, const char* format,
                              KXCodecConfigHandle cfg) {
    KX_CONV_OPEN(h);
    if (!dest || !*dest) return 0;
    return openFile(c, source, dest, nullptr, format, cfg);
}

int kxreal::ConverterOpenDVD(KXCodecConverterHandle, const char*, const char*, const char*, KXCodecConfigHandle) { return 0; }

int kxreal::ConverterOpenStream(KXCodecConverterHandle h, KXCodecStreamHandle source, const char* dest, const char* format,
                                KXCodecConfigHandle cfg) {
    KX_CONV_OPEN(h);
    auto* s = as<Stream>(source, FamStream);
    if (!s || !dest || !*dest) return 0;
    auto src = fileSource(c, s, "stream", cfg);
    return src ? openJob(c, std::move(src), dest, nullptr, format, cfg) : 0;
}

int kxreal::ConverterOpenStreamToStream(KXCodecConverterHandle h, KXCodecStreamHandle source, KXCodecStreamHandle output,
                                        const char* format, KXCodecConfigHandle cfg) {
    KX_CONV_OPEN(h);
    auto* s = as<Stream>(source, FamStream);
    auto* o = as<Stream>(output, FamStream);
    if (!s || !o) return 0;
    auto src = fileSource(c, s, "stream", cfg);
    return src ? openJob(c, std::move(src), {}, o, format, cfg) : 0;
}

int kxreal::ConverterOpenDVDToStream(KXCodecConverterHandle, const char*, KXCodecStreamHandle, const char*,
                                     KXCodecConfigHandle) {
    return 0;
}

int kxreal::ConverterOpenTracks(KXCodecConverterHandle h, KXCodecTrackHandle v, KXCodecTrackHandle a, KXCodecTrackHandle t,
                                const char* dest, const char* format, KXCodecConfigHandle cfg) {
    KX_CONV_OPEN(h);
    if (!dest || !*dest) return 0;
    return openTracks(c, v, a, t, dest, nullptr, format, cfg);
}

int kxreal::ConverterOpenTracksToStream(KXCodecConverterHandle h, KXCodecTrackHandle v, KXCodecTrackHandle a,
                                        KXCodecTrackHandle t, KXCodecStreamHandle output, const char* format,
                                        KXCodecConfigHandle cfg) {
    KX_CONV_OPEN(h);
    auto* o = as<Stream>(output, FamStream);
    if (!o) return 0;
    return openTracks(c, v, a, t, {}, o, format, cfg);
}

int kxreal::ConverterSetTimeRange(KXCodecConverterHandle h, uint64_t startUs, uint64_t durationUs) {
    KX_CONV(h, 0);
    if (c->job && c->job->started) return 0;
    c->start = startUs;
    c->duration = durationUs;
    updateTotal(c);
    return 1;
}

void* kxreal::ConverterSetCoverImage(KXCodecConverterHandle) { return nullptr; }

int kxreal::ConverterStart(KXCodecConverterHandle h) {
    KX_CONV(h, 0);
    Job* j = c->job.get();
    if (!j) return 0;
    if (j->started) {
        // Resumes a paused job.
        j->resume();
        return j->stopped || j->completed ? 0 : 1;
    }
    // The open went well: lines it logged were no failure of this job.
    c->reason.clear();
    // Waits while the limit of running converters is reached.
    if (!acquireConverterSlot([c] { return c->abortFlag.load() || openAborted(); })) return 0;
    j->holdsSlot = true;
    Source& s = *j->sources[0];
    updateTotal(c);
    // A range past the end of a file that states its length cannot be what was asked for:
    // refused before anything is written. (A file cut off by a kill states more than it
    // holds: it gives what it holds.)
    if (!s.isTracks() && s.durationUs > 0 && s.lengthUs > 0 && statesLength(s.fmt) &&
        int64_t(s.startUs + s.durationUs) > s.lengthUs + Job::slackUs(s)) {
        logError("Error: the range %.3f-%.3f s ends past the end of %s at %.3f s", double(s.startUs) / 1e6,
                 double(s.startUs + s.durationUs) / 1e6, s.path.empty() ? "the source" : s.path.c_str(),
                 double(s.lengthUs) / 1e6);
        j->stopped = true;
        j->holdsSlot = false;
        releaseConverterSlot();
        return 0;
    }
    // A transport stream whose sound changes codec on its PID is read as one codec throughout
    // (FFmpeg's reader keeps the first): a range that reaches the change would declare one and
    // hold the other, or decode the other with the wrong decoder. Refused before anything is
    // written.
    if (!s.isTracks() && s.ai >= 0 && s.soundChangeUs >= 0 &&
        (s.durationUs == 0 || int64_t(s.startUs + s.durationUs) > s.soundChangeUs)) {
        logError("Error: the sound of %s changes from %s at %.3f s, which cannot be read as one stream: only a range "
                 "that ends by then can be kept",
                 s.path.empty() ? "the source" : s.path.c_str(), s.soundChange.c_str(), double(s.soundChangeUs) / 1e6);
        j->stopped = true;
        j->holdsSlot = false;
        releaseConverterSlot();
        return 0;
    }
    // A range that starts before the first picture (a picture that starts late) is read from
    // the file's start: a seek lands on that picture, past the sound before it.
    if (!s.isTracks() && s.vi >= 0 && s.startUs > 0 && s.picturesBeginAfter(int64_t(s.startUs))) s.seekUs = 0;
    if (c->copy && !s.isTracks()) {
        // Copying starts only on a key frame. MP4 and MOV hide a lead-in behind an edit
        // list, so there it stays a copy; elsewhere the pictures up to the next key frame
        // are encoded again, or, where that is unsafe, the whole range with the source's
        // own parameters, so that it keeps its exact length.
        const bool editList = hasEditLists(j->container) && s.copyVideo;
        const int64_t end = s.durationUs ? int64_t(s.startUs + s.durationUs) : INT64_MAX;
        bool encodeAll = false;
        if (s.vi >= 0 && s.startsHidden()) {
            if (editList) {
                s.leadInBeforeZero = true;
                planHeldPicture(s);
            } else {
                encodeAll = !(s.copyVideo && TrimHead::plan(s, end));
            }
        }
        // The end likewise: pictures after it that earlier ones refer to are hidden by
        // the edit list, elsewhere the pictures from the last key frame on are encoded again.
        if (!encodeAll && s.copyVideo && !editList && s.vi >= 0)
            encodeAll = TrimHead::planTail(s, end) == TrimHead::Tail::Whole;
        // A chained Ogg file's later links bring set-ups of their own: a copy that reaches
        // past the first link encodes the sound again.
        if (!encodeAll && s.chained && s.copyAudio && end > s.firstLinkUs) {
            s.copyAudio = false;
            sourceParameters(s, j->model);
            s.model = j->model;
            pictureNeutralModel(s.model);
            logNote("the sound of %s is encoded again past its first link", s.path.c_str());
        }
        // Pictures turned by the display matrix where the container holds no turn (Matroska,
        // transport streams): copied, they would show on their side or upside down; encoded
        // again, they are turned in their pixels.
        if (!encodeAll && s.copyVideo && (s.rotation != 0 || s.flip) && !hasEditLists(j->container)) {
            encodeAll = true;
            logNote("Warning: the pictures are encoded again, turned: %s holds no turn of them", j->container.c_str());
        }
        if (encodeAll) {
            j->sourceFormat = true;
            s.copyVideo = s.copyAudio = false;
            s.headKeyUs = s.tailKeyUs = s.tailFromUs = s.tailWarmUs = -1;
            s.seekUs = s.lateFirstUs >= 0 ? 0 : -1;
            sourceParameters(s, j->model);
            s.model = j->model;
            pictureNeutralModel(s.model);
        }
    }
    // Decoding from the start: files without an index seek past the key frame before it.
    if (!s.isTracks() && s.vi >= 0 && s.startUs > 0 && !s.copyVideo && s.seekUs < 0)
        s.seekUs = keySeekPoint(s, int64_t(s.startUs));
    if (!j->prepare(s) || !j->out->open(j->destPath, j->destStream, j->model)) {
        if (j->out) j->out->removeFile();
        j->stopped = true;
        j->holdsSlot = false;
        releaseConverterSlot();
        return 0;
    }
    return j->startWorker() ? 1 : 0;
}

int kxreal::ConverterPause(KXCodecConverterHandle h) {
    KX_CONV(h, 0);
    Job* j = c->job.get();
    if (!j || !j->started || j->stopped || j->completed) return 0;
    j->pause();
    return 1;
}

int kxreal::ConverterStop(KXCodecConverterHandle h) {
    KX_CONV(h, 0);
    Job* j = c->job.get();
    if (j) j->stop();
    return 1;
}

int kxreal::ConverterSetAbort(KXCodecConverterHandle h, int abort) {
    auto* c = conv(h);
    if (!c) return 0;
    // No lock: it must reach an open or a job that another thread is waiting on.
    c->abortFlag = abort != 0;
    return 1;
}

#define KX_CONV_STATE(name, expr)                   \
    int kxreal::name(KXCodecConverterHandle h) {    \
        auto* c = conv(h);                          \
        if (!c) return 0;                           \
        Job* j = c->job.get();                      \
        return j && (expr) ? 1 : 0;                 \
    }

KX_CONV_STATE(ConverterIsRunning, j->isRunning())
KX_CONV_STATE(ConverterIsPaused, j->isPaused())
KX_CONV_STATE(ConverterIsStopped, j->stopped)
KX_CONV_STATE(ConverterIsCompleted, j->completed)
KX_CONV_STATE(ConverterIsPartial, j->completed && j->partial)

uint64_t kxreal::ConverterGetTotalTime(KXCodecConverterHandle h) {
    auto* c = conv(h);
    return c && c->job ? c->job->total.load() : 0;
}

uint64_t kxreal::ConverterGetCurrentTime(KXCodecConverterHandle h) {
    auto* c = conv(h);
    return c && c->job ? c->job->current.load() : 0;
}

const char* kxreal::ConverterGetError(KXCodecConverterHandle h) {
    auto* c = conv(h);
    return c ? c->reason.forCaller() : "";
}

int kxreal::ConverterClose(KXCodecConverterHandle h) {
    KX_CONV(h, 0);
    c->close();
    return 1;
}

void kxreal::ConverterRelease(KXCodecConverterHandle h) {
    auto* c = conv(h);
    if (!c) return;
    {
        std::lock_guard<std::mutex> lock(c->m);
        c->close();
    }
    delete c;
}

namespace kxcodec_testing {

bool converterWaitsInPause(KXCodecConverterHandle h) {
    auto* c = kx::conv(h);
    return c && c->job && c->job->paused;
}

}  // namespace kxcodec_testing
