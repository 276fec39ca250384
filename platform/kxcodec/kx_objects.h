// Engine object records shared between the family sources.
#pragma once

#include "kx_cpus.h"
#include "kx_internal.h"
#include "kx_pixels.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace kx {

// ---- abort of blocking opens (process-wide counter) ----
bool openAborted();
int interruptCallback(void* extraFlag);  // AVIOInterruptCB; extraFlag: optional std::atomic<bool>*

// ---- process settings ----
// Coder threads to ask for: the count set by the application, at most the
// usable CPUs; 0 (the library's own choice) when none was set.
int threadCount();
// Hands memory freed by a recording or a playback that ended back to the system.
void releaseFreedMemory();
std::string workDir();

// ---- streams ----
struct Stream;

// A transport stream whose clock goes back (parts joined one after another, a recorder
// restarted): from each part's first packet on, its PCR, PTS and DTS fields are read moved
// on by `shift` (90 kHz ticks), so that each part goes on where the one before ended.
struct TsClock {
    struct Part {
        int64_t pos = 0, shift = 0;  // the part's first packet (byte offset), how far it moves
    };
    int stride = 188;    // bytes from one packet's sync byte to the next
    int64_t first = 0;   // the first sync byte
    std::vector<Part> parts;
    int64_t shiftAt(int64_t pos) const;
    // Moves on the times of the packets in d (n bytes of the file from `at`).
    void apply(int64_t at, uint8_t* d, int64_t n) const;
};
// The parts of the transport stream `s` holds, found once per stream; null when its clock
// never goes back or jumps (or it is no transport stream, or one still being written).
std::shared_ptr<const TsClock> tsClockOf(Stream* s);
// Reads as Stream::readAt does, the times moved on as `c` says.
int64_t readContinued(Stream* s, const TsClock& c, uint64_t at, uint8_t* buf, uint64_t n);

struct Stream : Object {
    enum Kind { File, Memory, Growable, Range };
    Stream() : Object(FamStream) {}
    ~Stream();
    std::atomic<int> refs{1};
    Kind kind = Memory;
    std::mutex m;
    int fd = -1;
    std::string path;                    // File: the path it was opened with
    bool writable = false;
    // Synced to the disk when the last reference goes: a recording's file,
    // which cannot be made again. Conversions and trims are only closed.
    bool syncOnClose = false;
    std::vector<uint8_t> bytes;          // Memory (copy) and Growable
    const uint8_t* borrowed = nullptr;   // Memory (wrap)
    uint64_t borrowedSize = 0;
    Stream* parent = nullptr;            // Range
    uint64_t offset = 0, length = 0;     // Range; length 0 = to the parent's end
    uint64_t pos = 0;                    // position of StreamRead/StreamWrite
    std::atomic<uint32_t> key{0};
    // tsClockOf's answer, found on first use.
    std::mutex tsClockMutex;
    bool tsClockKnown = false;
    std::shared_ptr<const TsClock> tsClock;

    int64_t size();
    // Positioned I/O through the cipher; independent of pos.
    int64_t readAt(uint64_t at, void* buf, uint64_t n);
    int64_t writeAt(uint64_t at, const void* buf, uint64_t n);
};
Stream* streamRef(Stream* s);
void streamUnref(Stream* s);
// A File stream on `path`: read, or written into a new file (never one that exists, so
// nothing of anyone's is cut), or with `existing` written into the file that is there
// (a temporary file its maker just made).
Stream* openFileStream(const char* path, bool write, bool existing = false);
// Removes the regular file a File stream was opened on, emptied first, while its path
// still names that same file; false when there is none to remove.
bool removeStreamFile(Stream* s);
// Applies the position-addressed keystream in place (it is its own inverse).
void applyCipher(uint32_t key, uint64_t position, uint8_t* data, uint64_t n);

// An AVIOContext reading (and optionally writing) an engine stream from position 0.
// The context holds a stream reference; free it with closeStreamIO.
AVIOContext* openStreamIO(Stream* s, bool write);
void closeStreamIO(AVIOContext** io);

// ---- pictures (first two members fixed by the interface) ----
struct PictureRec {
    const unsigned char* data = nullptr;
    int32_t size = 0;
    uint32_t tag = 0;
    std::vector<unsigned char> storage;
};
PictureRec* newPicture(const void* data, int32_t size);
PictureRec* asPicture(void* h);
void freePicture(PictureRec* p);

// ---- frames ----
struct Frame : Object {
    Frame() : Object(FamFrame) {}
    ~Frame();
    AVFrame* av = nullptr;  // engine-owned data when set
    // Caller memory (not owned) described by the setters.
    bool isVideo = false, isAudio = false;
    int pixFmt = -1;
    uint32_t width = 0, height = 0;
    const void* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t strides[4] = {0, 0, 0, 0};
    int matrix = 0;
    const void* samples = nullptr;
    uint32_t sampleFrames = 0;
    int sampleFmt = -1;
    uint32_t sampleRate = 0, channels = 0;
    uint64_t layout = 0;
    int64_t timeUs = 0;
    uint64_t durationUs = 0;
};
// Deep copy of what a frame describes as an AVFrame (caller memory or engine-owned).
// Null when the frame has no data (the end mark).
AVFrame* frameToAV(Frame* f);
// Engine-made frame owning a reference to av.
Frame* frameFromAV(const AVFrame* av, int64_t timeUs, bool video);
unsigned char* buildLevelBlock(const AVFrame* audio, int binFrames, int64_t timeUs, int outChannels);

// ---- packets ----
struct Packet : Object {
    Packet() : Object(FamPacket) { pkt = av_packet_alloc(); }
    ~Packet() { av_packet_free(&pkt); }
    AVPacket* pkt;
    int64_t ptsUs = INT64_MIN, dtsUs = INT64_MIN;
    uint64_t durationUs = 0;
    bool hasData = false;
};

// ---- tracks ----
struct Track : Object {
    Track() : Object(FamTrack) {}
    ~Track();
    struct Item {
        AVFrame* frame = nullptr;
        AVPacket* packet = nullptr;
        int64_t timeUs = INT64_MIN;
        uint64_t bytes = 0;
    };
    std::atomic<int> refs{1};
    int kind = 0;
    std::atomic<int64_t> maxEndUs{INT64_MIN};  // latest end time pushed
    std::mutex m;
    std::condition_variable cv;
    std::deque<Item> queue;
    bool ended = false;
    uint64_t queuedBytes = 0;
    uint32_t codec = 0;
    int format = -1;
    uint32_t width = 0, height = 0, sampleRate = 0, channels = 0, bitsPerSample = 0;
    uint64_t layout = 0;
    uint32_t rateNum = 0, rateDen = 0, displayW = 0, displayH = 0;
    std::vector<uint8_t> extraData;
    uint32_t timeScale = 0, timeTicks = 0;
    int timeBaseMode = 0;
    int64_t startUs = 0;
    bool live = false;
    KXCodecTrackSeekCallback seekCb = nullptr;
    void* seekUser = nullptr;

    // Consumer side (engine threads).
    bool pop(Item& out, int waitMs);       // false when nothing arrived (or ended and empty)
    bool newestFrame(AVFrame** out);       // drains the queue, keeps the newest picture
    bool atEnd();
    void seekTo(uint64_t timeUs);          // empties the queue, then calls the seek callback
};
Track* trackRef(Track* t);
void trackUnref(Track* t);
void freeItem(Track::Item& it);

// Opens a demuxer over an engine stream (abort-aware); null on failure. `copying`: the
// packets are only copied, so MP4 and MOV samples, whole frames already, skip the parsers.
AVFormatContext* openInput(Stream* s, const char* name, AVIOContext** ioOut, bool findInfo, bool copying = false);
// A read stream on a regular local file (no protocols, devices or pipes), or null.
Stream* openLocalFile(const char* path);
// Whether the container says how long it plays. A recording cut off by a kill says
// nothing (Matroska, AVI), or only where its streams start (ASF, whose header is
// filled in at the end).
bool statesLength(const AVFormatContext* fmt);
// The demuxers of the containers recordings are written in: what a killed writer
// leaves of them can be measured and finished.
bool recordingContainer(const char* demuxer);
// How long an opened file plays, in microseconds, counted from its first presented sample
// (ffprobe's start time): what its streams say (every link of a chained Ogg file, an MP3
// without its encoder's delay and padding), or, for a recording a killed writer left
// without one, where its last whole packets end (read again through `s` as `name`). 0
// when unknown. The probe, trims, the player and History all count on this clock.
int64_t playableLengthUs(const AVFormatContext* fmt, Stream* s, const char* name);
// The length a file states, from its first presented sample to the end of its last
// picture or sound (MP4 states its movie's length from zero: the start is taken off).
int64_t statedLengthUs(const AVFormatContext* fmt);
// A chained Ogg file (links written one after another): the length of all its links, and
// of the first in `firstLinkUs`; -1 when the file is one link.
int64_t chainedOggLengthUs(Stream* s, int64_t* firstLinkUs = nullptr);
// Each link of a chained Ogg file: where its first page lies and how long it plays. Empty
// when the file is one link.
struct OggLinkSpan {
    int64_t at = 0, lengthUs = 0;
};
std::vector<OggLinkSpan> chainedOggLinks(Stream* s);
// The links of a chained Ogg file start their times again near zero: with this clock the
// packets of each link go on, per stream, from where the link before ended.
class LinkClock {
public:
    // Runs for `fmt` when it is a chained Ogg file (chainedOggLengthUs); stays off else.
    void start(const AVFormatContext* fmt, size_t streams) { links_.assign(streams, {0, INT64_MIN}); fmt_ = fmt; }
    bool on() const { return !links_.empty(); }
    // Back to the first link's times (the reader starts the file again).
    void restart() { links_.assign(links_.size(), {0, INT64_MIN}); }
    void apply(AVPacket* pkt);

private:
    const AVFormatContext* fmt_ = nullptr;
    std::vector<std::pair<int64_t, int64_t>> links_;  // per stream: offset added, end reached (its units)
};
// Whether an MP3's Xing or VBRI header counts more frames than its bytes hold at the lowest
// bitrate there is (a header that lies, or a file cut off): its length is then what it holds.
bool mp3StatesMoreThanItHolds(const AVFormatContext* fmt, Stream* s);
// An MP3's encoder delay and end padding, which its stated length counts in: 0 for other files.
int64_t mp3PaddingUs(const AVFormatContext* fmt, Stream* s, const char* name);
AVCodecContext* openDecoder(const AVStream* st);
// Rotates (clockwise, multiples of 90) and mirrors (1 horizontal, 2 vertical) a BGRA picture.
Pixels orient(const uint8_t* src, int stride, int w, int h, int rot, int flip, int* ow, int* oh);
// Display rotation (clockwise degrees) and mirroring of a video stream's display matrix.
int streamRotation(const AVStream* st);
int streamFlip(const AVStream* st);
// Set by the player family: the path or stream an open player plays.
extern bool (*playerSourceHook)(void* player, std::string* path, Stream** stream);

// Builds the documented BMP image buffer (bottom-up, 32-bit) from a BGRA picture.
unsigned char* makeBmp(const uint8_t* bgra, int stride, int width, int height);

}  // namespace kx
