// Players: file/stream players with or without sound output, the synchronous frame
// pipeline on a live video track, and the pull-mode sound reader. This file holds the
// handles, opens and closes, the transport calls and the worker's request loop; the
// parts are described, with the threads and the lock order, in kx_player.h.
#include "kx_player.h"

#include <algorithm>
#include <pthread.h>
#include <unordered_map>

extern "C" {
#include <libswresample/swresample.h>
}

namespace kx {

// Opens, drives and tears down players, and turns opaque handles into Player objects. Most
// transport calls run on the application's thread: they check the handle, fill a PendingRequest
// under the control lock through post, and usually wait until the worker has published the serial
// of that request. The worker takes the request, runs the seek, stream switch or step without the
// lock, and otherwise plays while the state is Playing. Opening closes the old media first and
// starts the threads last, so that the source is set up while no other thread uses it. A player
// opened on a single track has no worker, so calls that need one refuse there.
Player* player(void* h) { return as<Player>(h, FamPlayer); }

// True inside a callback made by the worker. Waiting for the worker or joining it from there would
// never end, so post skips its wait and PlayerClose and the track opens refuse.
bool onWorker(const Player* p) { return p->worker.joinable() && p->worker.get_id() == std::this_thread::get_id(); }

namespace {

// The control lock is held while requests and state are examined and dropped around the actual
// work, so that callers can post, pause or read while a picture is being decoded.
void workerLoop(Player* p) {
    auto ctl = p->control.lock();
    while (!p->quit) {
        if (ctl->req.any()) {
            // Request and serial are taken under one lock, so the serial covers all posts merged
            // into the request. If posts 5 and 6 arrive before the worker wakes, it handles them
            // as one and publishes 6, which releases both callers.
            const PendingRequest r = ctl->req;
            ctl->req = PendingRequest();
            const uint64_t serial = ctl->reqSerial;
            ctl.lock().unlock();
            bool produced = false;
            if (r.seek) {
                doSeek(p, r.seekTarget, r.seekMode);
                produced = p->src.current != nullptr;
            }
            if (r.videoStream >= 0) switchVideo(p, r.videoStream);
            if (r.audioStream >= 0) switchAudio(p, r.audioStream);
            if (r.step) produced = doStep(p, r.step);
            // A step delivers only when it produced a picture; show delivers in any case, which is
            // how a key picture step gets its picture out.
            if (r.show || (r.step && produced)) deliver(p, true);
            if (r.keep) keepProcessed(p);
            ctl.lock().lock();
            // Published under the lock that the waiters test it under, so none can miss it. The
            // loop then looks for requests that came in meanwhile before it plays on.
            ctl->doneSerial = serial;
            p->controlCv.notify_all();
            continue;
        }
        if (p->state.load() != Playing) {
            // Requests, a play and the end of the player are all notified: nothing to do before.
            p->controlCv.wait(ctl.lock(), [&] { return p->quit || ctl->req.any() || p->state.load() == Playing; });
            continue;
        }
        ctl.lock().unlock();
        const bool progressed = playRound(p);
        ctl.lock().lock();
        // Only a round that got nothing done rests, for at most 4 ms. Quit and requests are tested
        // again because their notification may have come while the lock was open, when nobody was
        // waiting for it.
        if (!progressed && !p->quit && !ctl->req.any()) p->controlCv.wait_for(ctl.lock(), std::chrono::milliseconds(4));
    }
}

// The worker thread: the loop, then the end of a player released from inside its own
// callback. Nobody else holds a reference then, so no call can race with the teardown.
void workerMain(Player* p) {
    pthread_setname_np(pthread_self(), "zv-play");
    workerLoop(p);
    // Set only by a release from inside a callback. Otherwise the thread just ends here, and
    // stopThreads, which joins it, leaves the player to its owner. The lock taken for this test is
    // gone by the next line, so closeMedia can take it again.
    if (!p->control.lock()->finishOnWorker) return;
    p->worker.detach();  // a thread cannot join itself; closeMedia joins the sound thread
    closeMedia(p);
    delete p;
    releaseFreedMemory();  // the decoders' pictures, freed just now
}

// Blocks until the worker has handled the request posted under `serial`.
bool waitDone(Player* p, Locked<Control>::Access& ctl, uint64_t serial) {
    // The test is "at least", since a later serial also covers this one. After ten seconds the
    // wait gives up and returns false; post does not look at the result and returns its serial all
    // the same.
    return p->controlCv.wait_for(ctl.lock(), std::chrono::seconds(10),
                                 [&] { return ctl->doneSerial >= serial || !p->worker.joinable(); });
}

// Gives the stream behind a player's handle, with an empty path. No reference is added here, and a
// player opened on tracks has no stream, so it answers false.
bool sourceOf(void* h, std::string* path, Stream** stream) {
    Player* p = player(h);
    if (!p || !p->src.stream) return false;
    *stream = p->src.stream;
    path->clear();
    return true;
}

// The constructor of this static object sets the hook during static initialisation, so no explicit
// setup call is needed.
struct HookInstaller {
    HookInstaller() { playerSourceHook = sourceOf; }
} gHookInstaller;

// Runs once the last reference is gone. On the worker it can only mark the player for its end,
// because the callback still has to return through the player's own code; on other threads it
// closes and deletes at once.
void releasePlayer(Player* p) {
    if (onWorker(p)) {
        // Released from inside its own callback: nothing is delivered any more, and the
        // worker ends the player once the callback has returned.
        clearCallbacks(p);
        auto ctl = p->control.lock();
        // quit ends workerLoop after the callback has returned, and finishOnWorker then makes
        // workerMain do the closing and deleting.
        p->quit = true;
        ctl->finishOnWorker = true;
        return;
    }
    {
        // The inner block matters: the mutex is a member of the player, so the guard has to unlock
        // it before the delete below.
        std::lock_guard<std::mutex> openLock(p->openMutex);
        closeMedia(p);
    }
    delete p;
    releaseFreedMemory();  // the decoders' pictures, freed just now
}

// Leaves Playing for Paused (a step or a scrub stops playback where it is).
void pauseForStep(Player* p) {
    // Test and store happen under the lock that PlayerPlay and PlayerPause also hold, so neither
    // can change the state in between.
    auto ctl = p->control.lock();
    if (p->state.load() == Playing) p->state.store(Paused);
}

// Display aspect is the coded size times the pixel shape, reduced. For 720x576 with 16:15 pixels
// this is 11520:8640, which gives 4:3. An unstated pixel shape counts as square, and {0, 0} means
// there is no file or no video stream. The products are made in 64 bits so that large sizes do not
// overflow.
AVRational playerAspect(Player* p) {
    if (!p || !p->src.fmt || p->vIndex < 0) return {0, 0};
    AVStream* st = p->src.fmt->streams[p->vIndex];
    AVRational sar = av_guess_sample_aspect_ratio(p->src.fmt, st, nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    int n = 0, d = 0;
    av_reduce(&n, &d, int64_t(st->codecpar->width) * sar.num, int64_t(st->codecpar->height) * sar.den, 1 << 30);
    return {n, d};
}

}  // namespace

// Merges a request into the pending one and wakes the worker; returns its serial, or 0 without a
// worker. `fill` runs with the control lock held, so it should only write fields. Fields it leaves
// alone keep what an earlier post set: of two seeks still pending only the later target survives,
// while a show asked for by the first stays. Callers must have let go of the control lock, since
// it is taken here.
uint64_t post(Player* p, const std::function<void(PendingRequest&)>& fill, bool wait) {
    auto ctl = p->control.lock();
    if (!p->worker.joinable()) return 0;
    fill(ctl->req);
    const uint64_t serial = ++ctl->reqSerial;
    p->controlCv.notify_all();
    // A call from inside a callback runs on the worker: it is handled after the callback returns.
    if (wait && !onWorker(p)) waitDone(p, ctl, serial);
    return serial;
}

// Comes last in an open: from here on the worker uses the source. soundActive has to be settled
// before, as it decides whether a sound thread is started at all.
void startWorker(Player* p) {
    p->worker = std::thread(workerMain, p);
    if (p->soundActive) p->soundThread = std::thread(soundLoop, p);
}

// Ends both threads and leaves the player ready for another open. It does nothing harmful when no
// thread was started.
void stopThreads(Player* p) {
    {
        auto ctl = p->control.lock();
        // Set under the lock, so that the worker cannot test quit, find it false and go to sleep
        // after the notification has passed.
        p->quit = true;
    }
    p->controlCv.notify_all();
    wakeSound(p);  // the sound thread is waiting or sees quit
    // Not joinable when it was never started, or when workerMain has detached it to end the player
    // itself.
    if (p->worker.joinable()) p->worker.join();
    if (p->soundThread.joinable()) p->soundThread.join();
    // Cleared again because the same player may be opened anew; a worker started with quit still
    // set would leave its loop at once.
    p->quit = false;
}

// Brings the player back to its unopened state; the opens use it too, to clear what was there
// before. The threads must be stopped first, as the queues, decoders and pictures freed below are
// what they work on. Indexes of -1 and the state Closed then make the query calls answer as for an
// empty player. PlayerClose and the track opens hold openMutex around it.
void closeMedia(Player* p) {
    stopThreads(p);
    p->sound.close();
    p->soundActive = false;
    clearQueues(p);
    Source& s = p->src;
    av_frame_free(&s.current);
    s.look = PictureDesc();
    s.toneMapper.reset();
    p->currentPts = -1;
    p->hasPicture = false;
    p->srcW = p->srcH = 0;
    resetPresenter(p);
    p->backgrounds.lock()->sounds.reset();
    s.backgroundGeneration = 0;
    s.backgroundKey.clear();
    avcodec_free_context(&s.vdec);
    avcodec_free_context(&s.adec);
    swr_free(&s.swr);
    // The order runs from user to used: decoders above, then the demuxer, then the I/O it reads
    // through, and last the reference to the stream beneath.
    if (s.fmt) avformat_close_input(&s.fmt);
    s.links = LinkClock();
    closeStreamIO(&s.io);
    streamUnref(s.stream);
    s.stream = nullptr;
    trackUnref(s.track);
    s.track = nullptr;
    trackUnref(s.vSrc);
    trackUnref(s.aSrc);
    s.vSrc = s.aSrc = nullptr;
    s.trackMode = false;
    s.path.clear();
    p->vIndex = p->aIndex = -1;
    s.eof = false;
    s.durationUs = 0;
    p->state.store(Closed);
    setClock(p, 0);
    p->clock.lock()->awaitingFilters = false;
}

// ---- calls ----

KXCodecPlayerHandle written::PlayerCreate(int kind) {
    auto* p = new Player;
    // An unlisted kind becomes -1, for example 7, so the later tests of kind only meet the five
    // values named here.
    p->kind = (kind == -1 || kind == -3 || kind == 1 || kind == 2 || kind == -10241) ? kind : -1;
    return p;
}

KXCodecPlayerHandle written::PlayerReference(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (p) p->refs.fetch_add(1);
    return p;
}

void written::PlayerRelease(KXCodecPlayerHandle h) {
    Player* p = player(h);
    // fetch_sub returns the count before the decrement: 2 means another holder remains, 1 means
    // this was the last one and the player ends.
    if (p && p->refs.fetch_sub(1) == 1) releasePlayer(p);
}

// The stream opened here belongs to this call, which drops its reference whether or not the open
// worked; openSource has to hold one of its own to keep it. Pipeline players are refused, and the
// last two arguments are ignored.
int written::PlayerOpenFile(KXCodecPlayerHandle h, const char* utf8Path, uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    if (!p || p->kind == KX_PLAYER_PIPELINE) return 0;
    Stream* s = openLocalFile(utf8Path);
    if (!s) return 0;
    const int ok = openSource(p, s, utf8Path, utf8Path, width, height);
    streamUnref(s);
    return ok;
}

// Works like PlayerOpenFile on a stream the caller already has, so no reference is dropped here.
// There is no path to pass on, only a label.
int written::PlayerOpenStream(KXCodecPlayerHandle h, KXCodecStreamHandle s, uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    Stream* st = as<Stream>(s, FamStream);
    if (!p || !st || p->kind == KX_PLAYER_PIPELINE) return 0;
    return openSource(p, st, "stream", nullptr, width, height);
}

int written::PlayerOpenDVDEx(KXCodecPlayerHandle, const char*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// Sets up the synchronous pipeline: the track is referenced and the size noted, but no thread is
// started. Pictures are then made on the caller's thread, for instance by pipelineStep from
// PlayerFrameStep.
int written::PlayerOpenTrack(KXCodecPlayerHandle h, KXCodecTrackHandle t, uint32_t width, uint32_t height) {
    Player* p = player(h);
    Track* tr = as<Track>(t, FamTrack);
    if (!p || !tr || onWorker(p)) return 0;
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    p->src.track = trackRef(tr);
    p->openW = width;
    p->openH = height;
    p->state.store(Paused);
    return 1;
}

int written::PlayerOpenTracks(KXCodecPlayerHandle h, KXCodecTrackHandle video, KXCodecTrackHandle audio, KXCodecTrackHandle,
                              uint32_t width, uint32_t height, uint32_t, uint32_t) {
    Player* p = player(h);
    Track* v = as<Track>(video, FamTrack);
    Track* a = as<Track>(audio, FamTrack);
    // Either track may be missing, but not both. A call from the worker is refused because
    // closeMedia would have the thread join itself.
    if (!p || (!v && !a) || p->kind == KX_PLAYER_PIPELINE || p->kind == KX_PLAYER_PULL_AUDIO || onWorker(p)) return 0;
    std::lock_guard<std::mutex> openLock(p->openMutex);
    closeMedia(p);
    Source& s = p->src;
    s.trackMode = true;
    s.vSrc = trackRef(v);
    s.aSrc = trackRef(a);
    // Fixed numbers that mark which kinds are present; with no file open they do not index a
    // stream table.
    p->vIndex = v ? 0 : -1;
    p->aIndex = a ? 1 : -1;
    // The size counts only when both sides are given, and is rounded down to even: 641x361 becomes
    // 640x360, while 640x0 leaves both at 0.
    p->openW = width && height ? width & ~1u : 0;
    p->openH = width && height ? height & ~1u : 0;
    s.rotation = s.flip = 0;
    {
        auto set = p->settings.lock();
        const int64_t num = set->model.get(field::PreviewRateNum);
        const int64_t den = std::max<int64_t>(1, set->model.get(field::PreviewRateDen));
        // Microseconds per picture, never under 1000. A rate of 30000/1001 gives 1000000 * 1001 /
        // 30000 = 33366. Without a positive numerator the duration stays as it was.
        if (num > 0) p->frameDur = std::max<int64_t>(1000, 1000000 * den / num);
    }
    if (a) {
        // The track's own lock is held while its format is read. A rate of 0 falls back to 44100
        // and 0 channels to 2; more than two are brought down to 2, so 6 also gives 2.
        std::lock_guard<std::mutex> lock(a->m);
        p->outRate = a->sampleRate ? int(a->sampleRate) : 44100;
        p->outChannels = std::clamp(int(a->channels ? a->channels : 2), 1, 2);
    }
    // The first picture, when the application has pushed one already.
    if (v) {
        // The queue can be filled from this thread because the worker does not run yet. Ten tries
        // bound the wait, so an open on a track without pictures still succeeds, just with no
        // current picture.
        for (int wait = 0; s.videoQueue.empty() && !s.eof && wait < 10; ++wait) readTracks(p);
        if (!s.videoQueue.empty()) {
            AVFrame* f = s.videoQueue.front();
            s.videoQueue.pop_front();
            setCurrent(p, f);
        }
    }
    setClock(p, 0);
    p->state.store(Paused);
    // The sound is set up before startWorker, which reads soundActive to decide on the sound
    // thread.
    if (p->kind != KX_PLAYER_SILENT && a) startSound(p);
    holdForFilters(p);
    startWorker(p);
    return 1;
}

int written::PlayerClose(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || onWorker(p)) return 0;  // not from inside its own callback
    {
        std::lock_guard<std::mutex> openLock(p->openMutex);
        closeMedia(p);
    }
    releaseFreedMemory();
    return 1;
}

int written::PlayerPlay(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    // Notified under the control lock: a callback that releases the player on the worker
    // cannot end it before this call is done with it.
    auto ctl = p->control.lock();
    const int st = p->state.load();
    // A completed player stays completed and the call still reports success; PlayerSeek is what
    // takes it back to Paused, from where it can play again.
    if (st == Completed) return 1;
    if (st != Playing) {
        holdForFilters(p);  // the first sound heard is filtered already
        // The clock is rebased before the state changes. The worker tests the state under this
        // same lock, so it cannot begin a round on the old clock.
        rebaseClock(p);
        p->state.store(Playing);
    }
    p->controlCv.notify_all();
    wakeSound(p);
    return 1;
}

int written::PlayerPause(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    auto ctl = p->control.lock();
    if (p->state.load() == Playing) {
        freezeClockAt(p, clockNow(p), Paused);
        wakeSound(p);  // it corks the stream at once, keeping what the server holds
    }
    // Also 1 when the player was paused already; 0 when it is stopped or completed, which a pause
    // does not change.
    return p->state.load() == Paused ? 1 : 0;
}

int written::PlayerStop(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    // A pull-mode reader is rewound directly on the caller's thread instead of through a request.
    if (p->kind == KX_PLAYER_PULL_AUDIO && p->src.fmt) {
        doSeek(p, 0, 1);
        return 1;
    }
    if (!p->worker.joinable()) return 1;
    {
        auto ctl = p->control.lock();
        // Stored before the rewind is posted, so that the worker does not play on in between. The
        // block ends first because post takes the control lock itself.
        p->state.store(Stopped);
    }
    post(p, [](PendingRequest& r) { r.seek = true; r.seekTarget = 0; r.seekMode = 1; }, true);
    return 1;
}

int written::PlayerSeek(KXCodecPlayerHandle h, uint64_t timeUs) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    // Limits the unsigned time before the cast: UINT64_MAX would otherwise turn into -1. A quarter
    // of the range leaves room for adding offsets later.
    const int64_t t = int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 4));
    bool scrub;
    {
        auto ctl = p->control.lock();
        scrub = ctl->scrubbing;
        // Remembered for PlayerEndAsyncSeek, which goes to this time once more when scrubbing
        // ends.
        ctl->scrubLast = t;
        // PlayerPlay does nothing on a completed player, so a seek has to leave that state for
        // playback to resume from the new place.
        if (p->state.load() == Completed || p->state.load() == Stopped) p->state.store(Paused);
    }
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = scrub ? 1 : 0; }, true);
    return 1;
}

// Seeks in mode 1 whether or not the player is scrubbing. Unlike PlayerSeek it does not record
// scrubLast, so PlayerEndAsyncSeek will not return to this time.
int written::PlayerFastSeek(KXCodecPlayerHandle h, uint64_t timeUs, int) {
    Player* p = player(h);
    if (!p || !p->worker.joinable()) return 0;
    const int64_t t = int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 4));
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = t; r.seekMode = 1; }, true);
    return 1;
}

int written::PlayerBeginAsyncSeek(KXCodecPlayerHandle h, uint64_t tolerance) {
    Player* p = player(h);
    if (!p) return 0;
    auto ctl = p->control.lock();
    ctl->scrubbing = true;
    ctl->scrubTolerance = int64_t(std::min<uint64_t>(tolerance, INT64_MAX / 4));
    // -1 stands for no seek yet; if none follows, PlayerEndAsyncSeek posts nothing.
    ctl->scrubLast = -1;
    return 1;
}

// Ends scrubbing with one seek in mode 0 to the last time asked for. After scrub seeks to 1 s, 2 s
// and 2.5 s, each in mode 1, it posts 2500000.
int written::PlayerEndAsyncSeek(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    int64_t last;
    {
        auto ctl = p->control.lock();
        ctl->scrubbing = false;
        last = ctl->scrubLast;
    }
    if (last >= 0 && p->worker.joinable())
        post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = last; r.seekMode = 0; }, true);
    return 1;
}

// Success is judged by the rendered time: a step that shows no other picture, as at the end, gives
// 0. From inside a callback post does not wait, so the comparison is made before the step has run.
// A pipeline player steps forward only.
int written::PlayerFrameStep(KXCodecPlayerHandle h, int direction) {
    Player* p = player(h);
    if (!p) return 0;
    if (p->kind == KX_PLAYER_PIPELINE) return direction > 0 ? pipelineStep(p) : 0;
    if (!p->worker.joinable() || direction == 0) return 0;
    pauseForStep(p);
    const int64_t before = p->rendered.lock()->pts;
    post(p, [&](PendingRequest& r) { r.step = direction > 0 ? 1 : -1; }, true);
    return p->rendered.lock()->pts != before ? 1 : 0;
}

int written::PlayerKeyFrameStep(KXCodecPlayerHandle h, int direction) {
    Player* p = player(h);
    if (!p || !p->worker.joinable() || !direction) return 0;
    const int64_t cur = std::max<int64_t>(0, p->currentPts.load());
    // The target is moved off the current picture: at 1000000 with pictures of 40000 it is 1080000
    // forwards and 960000 backwards. With no picture yet (-1) the count starts from 0.
    const int64_t target = direction > 0 ? cur + 2 * p->frameDur : std::max<int64_t>(0, cur - p->frameDur);
    post(p, [&](PendingRequest& r) { r.seek = true; r.seekTarget = target; r.seekMode = 1; r.show = true; }, true);
    return 1;
}

int written::PlayerChangeSpeed(KXCodecPlayerHandle h, int percent) {
    Player* p = player(h);
    if (!p) return 0;
    // Rebased on both sides of the change, so that the time run so far counts at the old speed and
    // only what follows at the new one.
    rebaseClock(p);
    // 0 or less means normal speed; other values are held between 10 and 1600 percent, so 5
    // becomes 10.
    p->speed.store(std::clamp(percent <= 0 ? 100 : percent, 10, 1600));
    rebaseClock(p);
    holdForFilters(p);
    return 1;
}

int written::PlayerIsRunning(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Playing ? 1 : 0; }
int written::PlayerIsPause(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Paused ? 1 : 0; }
int written::PlayerIsStop(KXCodecPlayerHandle h) {
    Player* p = player(h);
    // A player with nothing open counts as stopped too.
    return p && (p->state.load() == Stopped || p->state.load() == Closed) ? 1 : 0;
}
int written::PlayerIsCompleted(KXCodecPlayerHandle h) { Player* p = player(h); return p && p->state.load() == Completed ? 1 : 0; }
// Asks the demuxer's I/O for ordinary byte seeking; without an open file, as when playing tracks,
// the answer is 0.
int written::PlayerCanSeek(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->src.fmt && p->src.fmt->pb && (p->src.fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) ? 1 : 0;
}
int written::PlayerHasVideo(KXCodecPlayerHandle h) { Player* p = player(h); return p && hasSource(p) && p->vIndex >= 0 ? 1 : 0; }
int written::PlayerHasAudio(KXCodecPlayerHandle h) { Player* p = player(h); return p && hasSource(p) && p->aIndex >= 0 ? 1 : 0; }

uint64_t written::PlayerGetDuration(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    // Tracks have no stated duration, so the longer one counts, each from its own start. Video
    // ending at 10 s that starts at 2 s gives 8 s, audio from 0 to 9 s gives 9 s, and the answer
    // is 9 s. INT64_MIN marks a track with no end yet, which is passed over.
    if (p->src.trackMode) {
        int64_t end = 0;
        for (const Track* t : {p->src.vSrc, p->src.aSrc})
            if (t && t->maxEndUs.load() != INT64_MIN) end = std::max(end, t->maxEndUs.load() - std::max<int64_t>(0, t->startUs));
        return uint64_t(end);
    }
    return uint64_t(p->src.durationUs);
}

uint64_t written::PlayerGetPlayTime(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p || !hasSource(p)) return 0;
    return uint64_t(std::max<int64_t>(0, clockNow(p)));
}

uint64_t written::PlayerGetVideoTime(KXCodecPlayerHandle h) {
    Player* p = player(h);
    if (!p) return 0;
    // The time of the picture last rendered, not of the clock; a negative time, like none at all,
    // is reported as 0.
    const int64_t pts = p->rendered.lock()->pts;
    return pts > 0 ? uint64_t(pts) : 0;
}

// The coded width from the file's stream, without pixel shape or rotation. It is 0 for a player on
// tracks, which has no demuxer.
int32_t written::PlayerGetVideoWidth(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->src.fmt && p->vIndex >= 0 ? p->src.fmt->streams[p->vIndex]->codecpar->width : 0;
}
int32_t written::PlayerGetVideoHeight(KXCodecPlayerHandle h) {
    Player* p = player(h);
    return p && p->src.fmt && p->vIndex >= 0 ? p->src.fmt->streams[p->vIndex]->codecpar->height : 0;
}
int32_t written::PlayerGetVideoAspectRatioX(KXCodecPlayerHandle h) { return playerAspect(player(h)).num; }
int32_t written::PlayerGetVideoAspectRatioY(KXCodecPlayerHandle h) { return playerAspect(player(h)).den; }

int written::PlayerSetProgrIndex(KXCodecPlayerHandle h, int32_t programme) {
    Player* p = player(h);
    if (!p) return 0;
    AVFormatContext* fmt = p->src.fmt;
    // Programme 0 is accepted even with nothing open and is then just kept in the settings; any
    // other must exist in the open file.
    if (programme != 0 && (!fmt || programme < 0 || unsigned(programme) >= fmt->nb_programs)) return 0;
    {
        auto s = p->settings.lock();
        s->model.set(Key::ConfigSetProgrIndex, Args{int64_t(programme)});
        ++s->generation;
    }
    if (!fmt || p->src.trackMode || fmt->nb_programs == 0) return 1;
    // The programme's first pictures and sound.
    const int v = p->vIndex >= 0 ? nthStream(fmt, AVMEDIA_TYPE_VIDEO, 0, programme) : -1;
    // A kind that is not playing stays at -1, so changing the programme never adds pictures or
    // sound to a player opened without them.
    const int a = p->aIndex >= 0 ? nthStream(fmt, AVMEDIA_TYPE_AUDIO, 0, programme) : -1;
    post(p, [&](PendingRequest& r) {
        if (v >= 0 && v != p->vIndex) r.videoStream = v;
        if (a >= 0 && a != p->aIndex) r.audioStream = a;
    }, true);
    return 1;
}

int written::PlayerSetVideoIndex(KXCodecPlayerHandle h, int32_t index) {
    Player* p = player(h);
    if (!p || !p->src.fmt || p->src.trackMode || p->vIndex < 0 || index < 0) return 0;
    // `index` counts the video streams within the chosen programme; nthStream turns it into the
    // stream's number in the file, which is what vIndex holds.
    const int found = nthStream(p->src.fmt, AVMEDIA_TYPE_VIDEO, index, int(settingInt(p, field::ProgrIndex)));
    if (found < 0) return 0;
    if (found != p->vIndex) post(p, [&](PendingRequest& r) { r.videoStream = found; }, true);
    return 1;
}

int written::PlayerSetAudioIndex(KXCodecPlayerHandle h, int32_t index) {
    Player* p = player(h);
    if (!p) return 0;
    {
        // The choice is stored before the checks below, so it is kept even when nothing is open
        // yet.
        auto s = p->settings.lock();
        s->model.set(Key::ConfigSetAudioIndex, Args{int64_t(index)});
        ++s->generation;
    }
    // -1 silences the sound; another index switches to that audio stream of the file.
    p->audioOff = index < 0;
    if (index < 0 || !p->src.fmt || p->src.trackMode || p->outChannels <= 0 || p->aIndex < 0) return 1;
    const int found = nthStream(p->src.fmt, AVMEDIA_TYPE_AUDIO, index, int(settingInt(p, field::ProgrIndex)));
    if (found < 0) return 0;
    // Nothing is posted when that stream plays already, which spares the decoder a restart.
    if (found != p->aIndex) post(p, [&](PendingRequest& r) { r.audioStream = found; }, true);
    return 1;
}

// The written player calls by name (the others are stored calls).
#define KX_WRITTEN(n) {"Player" #n, reinterpret_cast<void*>(static_cast<decltype(&kxreal::Player##n)>(&written::Player##n))}
// Looks up a call by its full name, such as "PlayerSeek"; a name not in the table gives null, so a
// newly written call needs its entry here. The cast in the macro compiles only if the function has
// the signature declared in kxreal. The table is built once, on the first call, and `name` must
// not be null.
void* writtenPlayerCall(const char* name) {
    static const std::unordered_map<std::string, void*> table = {
        KX_WRITTEN(Create), KX_WRITTEN(Reference), KX_WRITTEN(Release), KX_WRITTEN(OpenFile), KX_WRITTEN(OpenStream),
        KX_WRITTEN(OpenDVDEx), KX_WRITTEN(OpenTrack), KX_WRITTEN(OpenTracks), KX_WRITTEN(Close), KX_WRITTEN(Play),
        KX_WRITTEN(Pause), KX_WRITTEN(Stop), KX_WRITTEN(Seek), KX_WRITTEN(FastSeek), KX_WRITTEN(BeginAsyncSeek),
        KX_WRITTEN(EndAsyncSeek), KX_WRITTEN(FrameStep), KX_WRITTEN(KeyFrameStep), KX_WRITTEN(ChangeSpeed),
        KX_WRITTEN(IsRunning), KX_WRITTEN(IsPause), KX_WRITTEN(IsStop), KX_WRITTEN(IsCompleted), KX_WRITTEN(CanSeek),
        KX_WRITTEN(HasVideo), KX_WRITTEN(HasAudio), KX_WRITTEN(GetDuration), KX_WRITTEN(GetPlayTime),
        KX_WRITTEN(GetVideoTime), KX_WRITTEN(GetVideoWidth), KX_WRITTEN(GetVideoHeight),
        KX_WRITTEN(GetVideoAspectRatioX), KX_WRITTEN(GetVideoAspectRatioY), KX_WRITTEN(SetVideoFrameHandle),
        KX_WRITTEN(SetOriginalVideoFrameHandle), KX_WRITTEN(ShowVideoFrame), KX_WRITTEN(UpdateVideoFrame),
        KX_WRITTEN(RefreshVideoFrame), KX_WRITTEN(BeginSettings), KX_WRITTEN(EndSettings),
        KX_WRITTEN(CaptureVideoImage), KX_WRITTEN(GetVideoImageSize), KX_WRITTEN(FreeVideoImage),
        KX_WRITTEN(GetAudioWaveData), KX_WRITTEN(FreeAudioWaveData), KX_WRITTEN(SetAudioOutputFormat),
        KX_WRITTEN(GetAudioFrame), KX_WRITTEN(SetOutputSize), KX_WRITTEN(GetVideoFrame), KX_WRITTEN(SetProgrIndex),
        KX_WRITTEN(SetVideoIndex), KX_WRITTEN(SetAudioIndex), KX_WRITTEN(GetWatermarkObject),
        KX_WRITTEN(GetAudioBackgroundObject), KX_WRITTEN(SelectAudioBackgroundObject),
        KX_WRITTEN(RemoveAudioBackgroundObject), KX_WRITTEN(SetWatermarkImageNameParam),
        KX_WRITTEN(GetWatermarkImageWidth), KX_WRITTEN(GetWatermarkImageHeight), KX_WRITTEN(GetWatermarkImagePosX),
        KX_WRITTEN(GetWatermarkImagePosY), KX_WRITTEN(GetWatermarkImageRect), KX_WRITTEN(GetWatermarkTextWidth),
        KX_WRITTEN(GetWatermarkTextHeight), KX_WRITTEN(GetWatermarkTextPosX), KX_WRITTEN(GetWatermarkTextPosY),
        KX_WRITTEN(GetWatermarkTextRect),
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}
#undef KX_WRITTEN

}  // namespace kx
