// The player family's inner parts, shared by its sources:
//   kx_player.cpp            handles, opens, transport and the worker's request loop
//   kx_player_source.cpp     demuxing and decoding, the picture queue, seeks and steps
//   kx_player_clock.cpp      the playback clock
//   kx_player_sound.cpp      the sound FIFO, sound output thread, levels and background sound
//   kx_player_presenter.cpp  the picture pipeline, overlays, frame callbacks and snapshots
//   kx_player_settings.cpp   the edit model: setters, batches, slot objects, read-backs
//
// Threads. A file or track player (kinds -1, -3, -10241) runs one worker thread that reads,
// decodes and presents (and calls the frame callbacks), and, with sound output, one sound
// thread writing to the sound server. Kinds 1 and 2 have no threads: everything happens
// inside the calls. The worker owns the source fields (`Source`) while it runs; before it
// starts and after it is joined they belong to the caller of open/close under `openMutex`.
//
// Lock order (take a later lock only while holding earlier ones, never the reverse):
//   1. openMutex          serialises open, close and the last release
//   2. callbacks          (recursive) held while a frame callback runs, so a callback may
//                         call back into the player and unregistering waits for it
//   3. control            requests to the worker, their serials, scrubbing, quit handshake
//   4. settings           the edit model and the batch being collected
//   5. backgrounds        decoded background sound
//   6. rendered           the newest processed picture
//   7. fifo               decoded sound not yet presented (with fifoCv)
//   8. levels             presented sound kept for level blocks
//   9. clock              clock base and wall-clock anchor
// Engine objects the player holds (tracks, streams) take their own locks after all of these.
#pragma once

#include "kx_background.h"
#include "kx_compositor.h"
#include "kx_model.h"
#include "kx_picture.h"
#include "kx_picture_desc.h"
#include "kx_sound.h"
#include "kx_subtitles.h"

#include <functional>
#include <memory>
#include <thread>

struct SwsContext;

struct SwrContext;

namespace kx {

// A value that can be reached only through its lock.
template <class T, class M = std::mutex>
class Locked {
public:
    class Access {
    public:
        Access(M& m, T& v) : lock_(m), v_(&v) {}
        T* operator->() const { return v_; }
        T& operator*() const { return *v_; }
        std::unique_lock<M>& lock() { return lock_; }  // for condition variables

    private:
        std::unique_lock<M> lock_;
        T* v_;
    };
    Access lock() { return Access(m_, v_); }
    template <class F>
    auto with(F&& f) {
        std::lock_guard<M> guard(m_);
        return f(v_);
    }

private:
    M m_;
    T v_{};
};

enum PlayState { Closed, Stopped, Paused, Playing, Completed };

struct PendingRequest {
    bool seek = false;
    int64_t seekTarget = 0;
    int seekMode = 0;  // 0 exact, 1 key frame at or before, 2 within the scrub tolerance
    int step = 0;
    bool show = false;
    int audioStream = -1;  // switch the sound to this stream of the file
    int videoStream = -1;  // switch the pictures to this stream of the file
    bool keep = false;     // render the processed picture at the open size for a read-back
    bool any() const { return seek || step || show || keep || audioStream >= 0 || videoStream >= 0; }
};

struct Callbacks {
    KXCodecFrameCallback processed = nullptr, original = nullptr;
    void* processedUser = nullptr;
    void* originalUser = nullptr;
};

struct Control {
    PendingRequest req;
    uint64_t reqSerial = 0, doneSerial = 0;
    bool finishOnWorker = false;  // released from inside its own callback
    bool scrubbing = false;
    int64_t scrubTolerance = 0, scrubLast = -1;
};

struct Settings {
    EditModel model, pending;  // the live model and the batch being collected
    int batch = 0;
    uint64_t nextSlotId = 1;
    uint64_t generation = 1;  // changes with every change of the live model
};

struct BackgroundSet {
    std::shared_ptr<const std::vector<BackgroundSound>> sounds;
};

struct Rendered {
    Picture picture;
    int64_t pts = -1;
    bool has = false;
    // The last read-back's picture: a playing worker may deliver the next one at the
    // view's size before the reader wakes.
    Picture kept;
    int64_t keptPts = -1;
};

struct SoundFifo {
    std::deque<float> samples;  // interleaved float at outRate/outChannels
    int64_t pts = 0;            // time of samples.front()
    bool valid = false;
    bool flush = false;         // the sound thread drops what the server holds
    int64_t audioEnd = INT64_MIN;  // end of the sound decoded so far
};

struct Levels {
    std::vector<float> samples;  // interleaved
    int64_t pts = 0;
};

struct ClockState {
    int64_t base = 0, wallBase = 0;
    bool awaitingFilters = false;  // held at `base` until the filter library is in
    int64_t serverUntil = 0;       // held at `base` until the sound server takes sound, or this time
};

// Decoding state: the worker's while it runs (see above).
struct Source {
    std::string path;
    Stream* stream = nullptr;
    Track* track = nullptr;  // kind 1
    Track* vSrc = nullptr;   // kind -10241
    Track* aSrc = nullptr;
    bool trackMode = false;
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    SwrContext* swr = nullptr;
    int rotation = 0, flip = 0;
    AVRational sar{0, 1};  // the shape of the pixels as the file states it (0: the pictures')
    PictureDesc look;      // the picture stream's description (colours where pictures state none)
    std::unique_ptr<ToneMapper> toneMapper;  // high dynamic range pictures are shown as BT.709
    int64_t durationUs = 0;
    int64_t zeroUs = 0;  // the file's first presented sample: every stream's times count from it
    LinkClock links;  // a chained Ogg file: its links play one after another
    bool eof = false;      // everything read and decoded
    bool readAll = false;  // everything read (picture packets may be kept still)
    bool behind = false;   // the last picture shown came late (kx_player_presenter.cpp)
    std::deque<AVFrame*> videoQueue;
    std::deque<AVPacket*> keptPackets;  // picture packets read for the sound, not decoded yet
    AVFrame* current = nullptr;
    uint64_t currentSerial = 0;  // changes with every new current picture
    // Overlays drawn over processed pictures.
    Compositor compositor;
    std::unique_ptr<SubtitleBurner> subtitles;
    std::string subtitleKey;
    int64_t subtitleLast = INT64_MIN;
    uint64_t backgroundGeneration = 0;
    std::string backgroundKey;
    // The current picture as it is shown where it is high dynamic range: tone-mapped,
    // at the size it was last asked for (kx_player_presenter.cpp).
    AVFrame* shown = nullptr;
    uint64_t shownSerial = 0;
    ::SwsContext* shrinkSws = nullptr;  // a picture scaled to a view before it is mapped
    // Decoded picture straight to the output size (plain playback), kept from
    // picture to picture.
    ::SwsContext* presentSws = nullptr;
    // The current picture drawn at the view's size (see Player::pipeW), kept for
    // re-deliveries while neither it nor the settings change, and the buffers
    // such pictures are drawn into.
    ::SwsContext* viewSws = nullptr;
    AVFrame* viewFrame = nullptr;
    struct ViewKey {
        uint64_t serial = 0, generation = 0;
        int width = 0, height = 0;
        bool operator==(const ViewKey& o) const {
            return serial == o.serial && generation == o.generation && width == o.width && height == o.height;
        }
    } viewKey;
    AVBufferPool* viewPool = nullptr;
    size_t viewPoolSize = 0;
};

struct Player : Object {
    Player() : Object(FamPlayer) {}
    std::atomic<int> refs{1};
    int kind = -1;

    std::mutex openMutex;
    Locked<Callbacks, std::recursive_mutex> callbacks;
    Locked<Control> control;
    std::condition_variable controlCv;
    Locked<Settings> settings;
    Locked<BackgroundSet> backgrounds;
    Locked<Rendered> rendered;
    Locked<SoundFifo> fifo;
    std::condition_variable fifoCv;
    Locked<Levels> levels;
    Locked<ClockState> clock;

    Source src;
    std::thread worker, soundThread;
    SoundOut sound;  // opened before the sound thread starts, closed after it ends

    // Read by queries on any thread.
    std::atomic<int> state{Closed};
    std::atomic<bool> quit{false};
    std::atomic<int> speed{100};
    std::atomic<bool> audioOff{false};        // audio index -1
    std::atomic<int> vIndex{-1}, aIndex{-1};
    std::atomic<int64_t> currentPts{-1};
    std::atomic<bool> hasPicture{false};
    std::atomic<bool> renderedStale{true};    // the current picture changed since the last rendering
    std::atomic<int> srcW{0}, srcH{0};        // the current picture, upright
    std::atomic<int64_t> frameDur{40000};
    // Decoded pictures not shown because they came late (not those the decoder passed over).
    std::atomic<int64_t> droppedPictures{0};
    // Set at open, before the threads start.
    int outRate = 0, outChannels = 0;
    bool soundActive = false;
    uint32_t openW = 0, openH = 0;
    // Kind 2 output format; kind 1 output size, and for the other kinds the size the
    // processed pictures are drawn at (the view's; set by the caller's thread only).
    std::atomic<int> pullChannels{0}, pullFormat{-1};
    std::atomic<int32_t> pipeW{-1}, pipeH{-1};
};

Player* player(void* h);
bool onWorker(const Player* p);
bool hasSource(const Player* p);

// ---- source ----
int64_t framePts(Player* p, const AVFrame* f, bool video);
// A frame's time in microseconds from `zeroUs`, the file's first presented sample.
int64_t streamPtsUs(const AVStream* st, const AVFrame* f, int64_t zeroUs);
bool readTracks(Player* p);
bool readOne(Player* p, bool forSound = false);
void clearQueues(Player* p);
void setCurrent(Player* p, AVFrame* f);
void doSeek(Player* p, int64_t target, int mode);
bool doStep(Player* p, int direction);
void switchAudio(Player* p, int streamIndex);
void switchVideo(Player* p, int streamIndex);
int nthStream(const AVFormatContext* fmt, AVMediaType type, int n, int programme);
// Opens the demuxer and decoders and, for the file kinds, starts the threads paused at 0.
int openSource(Player* p, Stream* s, const char* name, const char* filePath, uint32_t width, uint32_t height);
void closeMedia(Player* p);
void stopThreads(Player* p);

// ---- clock ----
int64_t clockNow(Player* p);
void setClock(Player* p, int64_t t);
// Restarts the clock's wall-clock anchor at its current value (speed changes, play).
void rebaseClock(Player* p);
// Sets the clock and the state together (pause, the end of the media).
void freezeClockAt(Player* p, int64_t t, int state);
// Pulls the clock an eighth of the way toward the position the listener hears now,
// when that is close (the sound position reported by the server).
void pullClockToward(Player* p, int64_t heardUs);
// The clock stands while the sound waits for the filter library (holdForFilters); it
// runs on from where it stood once the library is in.
bool clockHeld(Player* p);
// When the settings or the speed want the filter library and it is not in yet: opens it
// aside and holds the clock, so that neither sound nor pictures go on without the filters.
void holdForFilters(Player* p);
// Holds the clock from a play's start until the sound server takes sound (the device it
// plays into may be resting and wake a moment later), at most until `untilUs`.
void holdForServer(Player* p, int64_t untilUs);
void releaseServerHold(Player* p);

// ---- sound ----
void pushAudio(Player* p, AVFrame* f);
int64_t fifoEnd(Player* p);
void dropSoundBefore(Player* p, int64_t start);
void consumeAudioUpTo(Player* p, int64_t clock);
// Silence up to `until` after the file's own sound (or for a file without sound), so
// that background sound plays on; the media end does not move.
void padSilence(Player* p, int64_t from, int64_t until);
void refreshBackgrounds(Player* p);
int64_t mediaEnd(Player* p);
void soundLoop(Player* p);
void startSound(Player* p);
// Wakes the sound thread after a change of the state: it sleeps while not playing.
void wakeSound(Player* p);
// The sound of these settings at this speed goes through the filter library (the
// equaliser, a tempo other than 100).
bool soundNeedsFilters(const Player* p, const EditModel& m, int speed);

// ---- presenter ----
bool playRound(Player* p);
void deliver(Player* p, bool originalToo);
// Renders the current picture at the open size into the kept rendering, for read-backs
// after deliveries that went at the view's size. Worker (or before it starts) only.
void keepProcessed(Player* p);
void clearCallbacks(Player* p);
void resetPresenter(Player* p);
// Kind 1: renders the newest picture of the live track now; 0 when there is none.
int pipelineStep(Player* p);

// ---- settings ----
EditModel settingsCopy(Player* p, uint64_t* generation = nullptr);
uint64_t settingsGeneration(Player* p);
int64_t settingInt(Player* p, const IntField& f);
int storeSetting(Player* p, std::string name, Args args);
void touchSettings(Player* p);

SwrContext* pushedSoundConverter(Player* p, const AVFrame* f);

// ---- worker requests ----
uint64_t post(Player* p, const std::function<void(PendingRequest&)>& fill, bool wait);
void startWorker(Player* p);

// The calls written out by the player's sources; the other player calls store their
// arguments or answer 0 (kx_player_settings.cpp).
namespace written {
#define KX_FN(family, ret, name, params, args, kind, meaning) ret name params;
#include "kxcodec_api.def"
#undef KX_FN
}  // namespace written
// The written player call of that name, or null.
void* writtenPlayerCall(const char* name);

}  // namespace kx
