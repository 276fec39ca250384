// The output side of an encoding job: the container, its encoders or copied streams,
// tags, cover and chapters, and the packet writer. Shared by the converter and the
// merger; the recorder shares the container and encoder choices and set-up.
#pragma once

#include "kx_model.h"

#include <functional>
#include <string>
#include <vector>

struct SwsContext;
struct AVFilterGraph;
struct AVFilterContext;

namespace kx {

struct PictureDesc;

// Engine container name (lower case) -> muxer name; null when nothing can write it.
const char* muxerFor(const std::string& name, bool* image);
// Encoder of an engine codec id (0 = the container's default); null when none.
const AVCodec* encoderFor(int32_t id, const AVOutputFormat* of, bool video, uint32_t* tag, const std::string& byName);
AVPixelFormat encoderPixFmt(const AVCodec* c);
AVSampleFormat encoderSampleFmt(const AVCodec* c, int wantedEngineFormat);
int encoderRate(const AVCodec* c, int wanted);
void applyQuality(AVCodecContext* ctx, const EditModel& m);

// Opens a video encoder for pictures of w x h into `fmt` and describes it on *st (a new
// stream when null). `onePicture`: an image container; `everyPictureKey`: no inter pictures;
// `live`: a recording, whose pictures leave the encoder as they are encoded, not held back
// for look-ahead. `look`: what the pictures should look like (pixel shape, fields,
// colours; high dynamic range at ten bits where the encoder keeps it), stated as
// statedDesc() gives; square, progressive and unstated without. Sides the encoder does not
// take (odd ones where it halves chroma) are made even: the context's size says so. Null
// on failure (nothing is added then).
AVCodecContext* openVideoEncoder(AVFormatContext* fmt, AVStream** st, const AVCodec* c, uint32_t tag, int w, int h,
                                 AVRational rate, const EditModel& m, bool onePicture, bool everyPictureKey,
                                 bool live = false, const PictureDesc* look = nullptr);
// Whether the encoder takes pictures of w x h in the pixel format `f` (as far as is known
// without opening it: the odd sides x264 and x265 refuse where they halve the chroma).
bool takesSize(const AVCodec* c, AVPixelFormat f, int w, int h);
// As above for sound; channels and rate not set in the model take the defaults given. The
// channels are in `layout` where it has as many and the encoder takes it, else in the
// default layout of their number.
AVCodecContext* openAudioEncoder(AVFormatContext* fmt, AVStream** st, const AVCodec* c, const EditModel& m,
                                 int channelsDefault, int rateDefault, const AVChannelLayout* layout = nullptr);

struct Output {
    std::string container;       // engine name, lower case
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    Stream* out = nullptr;
    std::string path;            // set when the engine created the file
    std::string replaces;        // the file `path` (a temporary file) takes the name of on commit()
    bool created = false;        // `replaces` did not exist before: a stopped job keeps what it wrote
    bool image = false;
    bool bdav = false;           // asked for as "m2ts" or "mts": 192-byte transport stream packets
    bool headerWritten = false;
    bool failed = false;
    std::string error;           // why the first failure happened (the system's text of a write error)

    // Encoded streams (null when copied or absent).
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vst = nullptr;
    AVStream* ast = nullptr;
    AVStream* sst = nullptr;     // third (subtitle/data) copied stream
    uint32_t vtag = 0;
    // A trim whose first picture comes well after its start (a low frame rate) keeps its
    // pictures in their place: the video encoder's slots are shown from `videoPhaseUs` on,
    // after one slot (from 0) for the picture shown at the start when `videoHeldSlot`.
    int64_t videoPhaseUs = 0;
    bool videoHeldSlot = false;
    int64_t videoEndUs = -1;     // with a phase: where the range ends, which the last picture lasts until
    // Where slot `n` of the video encoder begins on the output clock (µs), and the slot
    // that output time `us` falls in.
    int64_t videoSlotUs(int64_t n) const;
    int64_t videoSlotAt(int64_t us) const;
    int64_t videoPackets = 0;    // an image container keeps the first picture only
    int64_t written = 0;         // packets written
    // Per stream, in its time base: the first decoding time and the end of the latest
    // packet handed to the muxer (what was written, whatever the muxer shifts).
    struct Span {
        int64_t firstDts = AV_NOPTS_VALUE;
        int64_t end = AV_NOPTS_VALUE;
    };
    std::vector<Span> spans;
    // MP4/MOV written in fragments so that a killed writer leaves a playable file;
    // finish() rewrites it with its index in front.
    std::string fragmented;
    int64_t keptUs = -1;         // after a failed fragmented write: the time its file holds
    bool fragmentFlushed = false; // flushToDisk has closed a fragment or cluster

    ~Output();
    // Resolves the container; 0 on failure.
    bool create(const std::string& container);
    // Adds an encoded video stream of the given size and rate.
    bool addVideoEncoder(const AVCodec* c, uint32_t tag, int w, int h, AVRational rate, const EditModel& m,
                         const PictureDesc* look = nullptr);
    bool addAudioEncoder(const AVCodec* c, const EditModel& m, int channelsDefault, int rateDefault);
    // The same in the source's channel layout where the channels stay as many.
    bool addAudioEncoder(const AVCodec* c, const EditModel& m, int channelsDefault, int rateDefault,
                         const AVChannelLayout& layout);
    // Adds a copied stream with the parameters given.
    AVStream* addCopy(const AVCodecParameters* par, AVRational timeBase, AVRational frameRate, AVRational sar);
    // Opens the destination (a file created/truncated, or a stream) and writes the header
    // with the model's tags, cover and chapters.
    bool open(const std::string& destPath, Stream* destStream, const EditModel& m);
    // The two halves of open, for a writer whose streams are known only later.
    bool attach(const std::string& destPath, Stream* destStream);
    bool writeHeader(const EditModel& m);
    bool write(AVPacket* pkt);       // interleaved; takes the packet's data
    // Receives and writes every ready packet; `enough` (optional) ends a long flush early.
    bool drain(AVCodecContext* ctx, AVStream* st, const std::function<bool()>& enough = {});
    bool finish();                   // trailer + flush; false on any write error
    // Before the header: a writer that may be killed keeps what it wrote. Packets reach
    // the destination at once, Matroska closes a cluster at least every 2 s, and an
    // MP4/MOV file is written in fragments of at most 2 s.
    void keepWhatIsWritten();
    // What the muxer holds goes to the destination now: a Matroska cluster or an MP4/MOV
    // fragment is closed, then the I/O buffer is written. False when nothing went: MP4/MOV
    // fragments wait for every stream's first packet, which their header (index) takes.
    bool flushToDisk();
    void writeFailed(int r);         // logs why, keeps the first reason, refuses further writes
    // MP4/MOV fragments whose header is not in the file yet.
    bool awaitsFirstFragment() const { return !fragmented.empty() && !fragmentFlushed; }
    // False when the destination file's disk has no room left for a start.
    bool hasRoom() const;
    // The end of what was written in microseconds (0 when nothing was).
    int64_t writtenEndUs() const;
    void removeFile();               // removes a file this output created
    // After a finished job: a destination that already existed is replaced by what was
    // written (until now a temporary file beside it). False, with the old file kept, when
    // that fails.
    bool commit();
};

// Rewrites a finished fragmented MP4/MOV (muxer `muxer`) as a regular one with its index
// before the data, through a temporary file in the same folder renamed over it only when
// complete. `spans` (per stream, as Output::spans) give back the timing the fragments
// cannot hold: the start of each stream and the length of its last packet.
bool moveIndexToFront(const std::string& path, const char* muxer, const std::vector<Output::Span>& spans);
// Sets how long a finished MP4/MOV's video track plays (its last edit, its track and the
// movie's length), leaving what it holds as it is: pictures written past that time only
// for pictures before it to refer to stay hidden. False when nothing was changed.
bool setVideoEditEnd(const std::string& path, int64_t durationUs);
// A new empty file beside `path` (".name.XXXXXX" in the same folder) with the given
// permission bits; "" when it cannot be created.
std::string siblingTempFile(const std::string& path, mode_t mode);

// A fragmented MP4/MOV whose writing failed (a full disk): cuts the fragment the failure
// left half written, so that what remains plays clean. The time it holds in µs; -1 when
// it cannot tell.
int64_t keepWholeFragments(Stream* file, const std::string& path);

// Audio from decoded frames to encoder frames: volume, tempo, equaliser, format.
struct AudioChain {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    ~AudioChain();
    bool build(const AVFrame* first, const AVCodecContext* enc, double volume, double tempo,
               const std::vector<double>& freqs, const std::vector<double>& gains);
    bool push(AVFrame* f);           // null flushes
    AVFrame* pull();                 // null when nothing is ready
};

}  // namespace kx
