// The conversion job shared by the converter and the merger: sources (files, streams
// or live tracks) decoded, processed and encoded (or copied) into one output, on
// one worker thread, with progress, pause, stop and abort.
#pragma once

#include "kx_background.h"
#include "kx_encoder.h"
#include "kx_picture.h"
#include "kx_picture_desc.h"
#include "kx_recorder.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>

struct AVAudioFifo;

namespace kx {

// Vorbis comments (FLAC, Ogg) as stored: key and value, repeated fields apart.
using CommentFields = std::vector<std::pair<std::string, std::string>>;
// The field a muxer writes in their place, its size theirs, until the file is finished.
inline constexpr const char* kCommentReserve = "~";
// The comments of a native FLAC file, or of the Ogg stream that began `streamIndex`-th
// (in the link whose first page lies at `from`, in a chained file).
bool readVorbisComments(const std::string& path, int streamIndex, CommentFields& fields, int64_t from = 0);
// Writes `fields` where a finished file's comments hold the reserved field (same size).
bool writeReservedComments(const std::string& path, int streamIndex, const CommentFields& fields);
// The bytes the fields take in a comment list.
size_t commentFieldsSize(const CommentFields& fields);
// Source tags the muxer has no field for, written into the finished file by the tag
// library where the source's tags are of another kind than the output's.
struct LaterTags {
    CommentFields fields;    // by FFmpeg's names ("lyrics", "composer", ...): the lyrics of an
                             // ID3v2 tag (a USLT frame), the fields MOV's muxer writes no atom for
    CommentFields freeform;  // MP4, MOV: fields without an atom of their own, as freeform atoms
};

// A cover as a METADATA_BLOCK_PICTURE value (a FLAC picture block in base64); "" when none.
std::string pictureField(const AVStream* cover);

// Whether the muxer `name` is one of `names`.
bool isOneOfMuxers(const char* name, std::initializer_list<const char*> names);

// Pictures and sound this close count as together: a picture this far from where it
// should show (a frame of 25 pictures a second and a little) is still in sync with the sound.
inline constexpr int64_t kInSyncUs = 45000;

// One input: a demuxer, or up to three live tracks.
struct Source {
    Stream* stream = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    int vi = -1, ai = -1;
    AVCodecContext* vdec = nullptr;
    AVCodecContext* adec = nullptr;
    int64_t zeroUs = 0;          // container start time: the first presented sample
    int64_t lengthUs = 0;        // how long it plays from there (playableLengthUs)
    // A chained Ogg file: its links restart their times, which the reader makes continue.
    bool chained = false;
    int64_t firstLinkUs = 0;
    LinkClock linkClock;
    int rotation = 0, flip = 0;
    // A transport stream whose sound changes codec on its PID (kx_ts_programs.h): where the
    // packets of the new codec begin (µs from zeroUs; -1: no change), and what changes.
    int64_t soundChangeUs = -1;
    std::string soundChange;
    PictureDesc look;            // the pictures' shape, fields and colours, as stored
    // The pictures carry an alpha plane: in them, or beside them (VP8/VP9 in WebM, whose
    // alpha only a copy into Matroska keeps and only libvpx decodes).
    bool alpha = false, sideAlpha = false;
    Track* tracks[3] = {nullptr, nullptr, nullptr};  // video, audio, third
    std::string path;            // the source file, when it is one
    // A file source's size and modification time when it was opened: a source that
    // changes while it is read fails the job.
    int64_t openSize = -1;
    int64_t openMtimeNs = 0;
    // The source changed since it was opened (false for sources that are not files).
    bool changedSinceOpen() const;

    EditModel model;             // this source's settings
    uint64_t startUs = 0, durationUs = 0;
    bool copyVideo = false, copyAudio = false;
    // A copy that starts off a key frame into a container with edit lists: the
    // pictures from the key frame before the start are copied ahead of output
    // time 0, and the edit list starts playback at the start itself.
    bool leadInBeforeZero = false;
    // With such a lead-in: the presentation time (source ticks) of the picture still shown
    // at the start though it began before it (a held picture of a variable frame rate).
    // It is moved to the start, so that players that begin with the first picture at or
    // after the edit list's start show it there.
    int64_t heldTick = AV_NOPTS_VALUE;
    // Where reading starts when set: a seek there lands before a key picture at or before
    // the start (a seek to the start itself may land after it in files without an index).
    int64_t seekUs = -1;
    // A copy that starts off a key frame elsewhere: the pictures up to the next key
    // frame (at `headKeyUs`, and those of an open group shown before it) are encoded again,
    // for H.264 with parameter set id `headParamId`, into packets like the source's (NAL
    // lengths of `headLengthSize` bytes, 0: start codes).
    int64_t headKeyUs = -1;
    int headParamId = -1;
    int headLengthSize = 0;
    // A copy ending inside a group of pictures whose last pictures refer to one after the
    // end, elsewhere than MP4/MOV (nothing there hides it): the pictures from the key frame
    // at `tailKeyUs` up to the end are encoded again, as the head's are. Pictures of an open
    // group (MPEG-2) shown before that key frame but decoded after it are encoded with them,
    // from `tailFromUs`; they refer to the group before, so the tail's decoder reads from
    // its key frame at `tailWarmUs` on (-1: no such pictures).
    int64_t tailKeyUs = -1;
    int64_t tailFromUs = -1;
    int64_t tailWarmUs = -1;

    ~Source();
    // Picks the programme's first picture stream and the configured sound stream.
    bool open(Stream* s, const char* name, std::atomic<bool>* abort, const EditModel& m, bool noAudio, bool copying = false);
    bool isTracks() const { return !fmt; }
    uint64_t length() const;      // source duration after start, µs (0 unknown)
    AVRational frameRate() const;
    // The video packet at the range start is a key frame (copying starts there exactly).
    bool startsOnKeyFrame();
    // A copy from the range start would show pictures before it: the start is off a key
    // frame, or the file's own first pictures are hidden (an edit list, discard flags).
    bool startsHidden();
    // The source's first picture comes after `atUs` (a clip whose picture starts late).
    bool picturesBeginAfter(int64_t atUs);
    // Set when the pictures begin after the range's start: where the first one is (µs).
    int64_t lateFirstUs = -1;
};

// A time a seek to which reads a key picture at or before `startUs` before any picture
// after it; -1 when there is none.
int64_t keySeekPoint(Source& s, int64_t startUs);
// Seeks the source to `atUs` after its start; 0 (or less) reads it from its first packet.
int seekSource(Source& s, int64_t atUs);
// A range from `atUs` of a chained Ogg file that starts past its first link: the comments
// of the link it starts in (each link is a file of its own, with its own tags). False
// for a range in the first link and for other files.
bool laterLinkComments(const Source& s, int64_t atUs, CommentFields& fields);
// Comment fields as FFmpeg's tags: its names of the renamed ones, repeated fields joined.
void commentTags(const CommentFields& fields, AVDictionary** tags);
// A video encoder not yet open with `old`'s options, size, clock, group and rate; null
// when none can be made.
AVCodecContext* encoderLike(const AVCodecContext* old);
// Opens `ctx` (taken) in place of the output's video encoder, its stream stated anew with
// the container's tag kept; false, the encoder and stream as they were, when it won't open.
bool openInPlaceOf(Output& o, AVCodecContext* ctx);
// Pictures of `s` encoded again that stay HDR keep its mastering display and light levels:
// x265 writes them into the pictures, the container states them beside them.
void keepMasteringDisplay(Output& o, Source& s);
// Reads the source from its first packet again, what comes before its first picture too;
// `guard` is held while its reader is replaced. False when it cannot be read from there.
bool rewindSource(Source& s, std::mutex& guard);
// For a copy whose lead-in an edit list hides: sets `heldTick` when the picture shown at
// the start began before it and the next one comes a frame or more after it.
void planHeldPicture(Source& s);

// libx264's name of an H.264 profile of the source (FFmpeg's number); null when it has none.
const char* x264Profile(int profile);

// The re-encoded head of such a copy: video packets from the key frame before the start
// up to the one at `headKeyUs` go in; encoded packets of the pictures from the start on
// come out, in the source's time base and packet form.
struct TrimHead {
    ~TrimHead();
    // Whether the range can start with a re-encoded head: H.264 (a key frame starting a
    // new sequence, a free parameter set id) or MPEG-1/2 video (any key frame), a key
    // frame after the start and before `endUs`. Sets the source's head fields; false
    // leaves them and the caller encodes the whole range instead.
    static bool plan(Source& s, int64_t endUs);
    enum class Tail { None, Planned, Whole };
    // Whether the copy up to `endUs` needs a re-encoded tail: None when no picture before
    // the end refers to one after it (or it cannot be done: the extra picture stays);
    // Planned sets `tailKeyUs`; Whole when the tail's key frame is where the copy would
    // start, so nothing is left to copy and the caller encodes the whole range.
    static Tail planTail(Source& s, int64_t endUs);
    // The pictures in [fromUs, untilUs) of what is pushed are encoded again.
    bool open(Source& s, int64_t fromUs, int64_t untilUs);
    bool push(const AVPacket* pkt);
    // Flushes both codecs; the packets' decode times lie `delay` ticks before their
    // presentation, as the copied key picture's do (with `fromZero`, rising to it from
    // the first packet's own time, where the output starts).
    bool finish(int64_t delay, std::vector<AVPacket*>& out, bool fromZero = true);
    // The copied key picture with the source's parameter sets in front (null on failure).
    AVPacket* withSourceSets(const AVPacket* key) const;

private:
    bool receive(bool flush);
    bool drainEncoder();
    Source* src = nullptr;
    AVCodecContext* dec = nullptr;
    AVCodecContext* enc = nullptr;
    std::vector<AVPacket*> ready;
    std::vector<std::pair<int64_t, int64_t>> durations;  // picture time -> length, source ticks
    int64_t fromUs = 0, untilUs = 0;
    int64_t lastPts = INT64_MIN;
    int64_t baseTs = AV_NOPTS_VALUE;  // the first picture's time: the encoder's count starts there
    bool started = false;  // a key picture came: decoding starts clean
    bool begun = false;    // a picture at or after `fromUs` was encoded
    AVFrame* held = nullptr;  // the latest picture before `fromUs`: it may still show there
};

struct Job {
    explicit Job(bool copyKind) : copyKind(copyKind) {}
    ~Job();

    const bool copyKind;
    bool merger = false;
    EditModel model;                    // output configuration
    std::unique_ptr<Output> out;
    std::string container;
    std::string destPath;
    Stream* destStream = nullptr;
    bool prepared = false;
    bool holdsSlot = false;             // counted by the converter limit until the worker ends

    // Video and sound encoding state.
    int outW = 0, outH = 0;
    AVRational rate{25, 1};
    int64_t lastVideoPts = -1;          // in 1/rate
    int64_t audioPts = 0;               // in samples of the encoder
    std::vector<BackgroundSound> backgrounds;
    bool backgroundsLoaded = false;
    SwsContext* sws = nullptr;
    // What the video encoder states of its pictures (shape, fields, colours): the
    // pictures are made to look like that.
    PictureDesc outLook;
    bool looksTold = false;             // what the output changes of them was logged (set up twice)
    const AVCodec* vcodec = nullptr;
    const AVCodec* acodec = nullptr;
    uint32_t vtag = 0;
    int64_t copyOffset[3] = {0, 0, 0};  // merger: µs already written per copied stream
    // A copy encoded again (the whole range): the encoder keeps the source's pixel format
    // and profile where it takes them.
    bool sourceFormat = false;
    // Sound for an encoder of fixed frame size waits here, so that only the job's last
    // frame is short (the stages of each source end with a short one).
    AVAudioFifo* fifo = nullptr;
    int64_t fifoPts = 0;                // encoder samples handed on from the fifo
    // A copied FLAC stream is numbered again from its first frame.
    int64_t flacFrames = 0, flacSamples = 0;

    // Sources in order (the merger appends while running).
    std::vector<std::unique_ptr<Source>> sources;
    size_t nextSource = 0;
    int64_t timelineUs = 0;             // output time where the next source begins
    int64_t copiedDts[2] = {INT64_MIN, INT64_MIN};  // last decode time written per copied stream, output units
    int64_t videoEditEndUs = -1;        // pictures past it were hidden: the file's edit list ends there
    // A conversion's further streams, kept as the source has them: copied sound and
    // subtitle tracks (by source stream index), and covers written once after the header.
    std::vector<std::pair<int, AVStream*>> extraStreams;
    bool extraPictures() const {
        for (const auto& e : extraStreams)
            if (e.second->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
        return false;
    }
    std::vector<std::pair<AVStream*, AVPacket*>> covers;
    std::vector<int64_t> extraDts;      // last decode time written per output stream
    bool extrasTold = false;
    // Comment fields the muxer cannot write (repeated fields, Ogg covers), written into
    // their reserved room in the finished file's comments of stream `commentStream`.
    CommentFields reservedComments;
    int commentStream = 0;
    // The range starts in a later link of a chained Ogg file: the tags are that link's, which
    // the tag library (it reads the first link's) does not carry.
    bool laterLinkTags = false;
    LaterTags laterTags;

    // Control and progress (read lock-free by polling callers).
    std::mutex m;
    std::condition_variable cv;
    std::thread worker;
    std::atomic<bool> abortFlag{false}, stopFlag{false}, pauseFlag{false};
    std::atomic<bool>* extAbort = nullptr;  // the owner's abort flag
    Reason* reason = nullptr;               // the owner's: the worker's failure lines go there
    bool aborted() const { return abortFlag || (extAbort && *extAbort) || openAborted(); }
    std::atomic<bool> running{false}, paused{false}, stopped{false}, completed{false}, started{false};
    std::atomic<bool> keepOpen{false};  // merger: wait for more sources
    // A source ended well before its stated length (a truncated file): what could be read
    // was written, and the job completes as partial.
    std::atomic<bool> partial{false};
    std::atomic<uint64_t> total{0}, current{0}, doneBefore{0};

    // Output set-up from the first source; false when a codec or container refuses.
    bool prepare(Source& first);
    // A conversion keeps the source's tags, covers, attachments, start timecode and the
    // chapters inside the range, and a copy also its further picture, sound, subtitle and
    // data tracks. What a copy's output cannot hold refuses the job (false, an "Error:"
    // line naming it); what a conversion's cannot hold is logged.
    bool keepSourceExtras(Source& first);
    // The picture stream's start timecode, moved on by the range's start.
    void keepTimecode(Source& first);
    void dropCovers();
    // A copied source of a merge whose first pictures are hidden (a clip cut without
    // re-encoding, a range off a key frame) starts at its first visible picture:
    // `leadIn` (the output's start, with edit lists) hides them, otherwise its head is
    // encoded again.
    void planMergedCopy(Source& s, bool leadIn);
    // A frame and two sound packets of the source, and a little: how far a result may fall
    // short of the range (a copy starts on a packet, ends with the picture shown at the end).
    static int64_t slackUs(const Source& s);
    // A finished conversion holds the range asked for, less a frame and a packet at most;
    // false, with an "Error:" line, when it falls shorter (the job then fails).
    bool heldWhatWasAsked(const Source& s);
    // Starts the worker (the converter has prepared and opened the output already).
    bool startWorker();
    void requestStop();
    // Stops the worker and waits for it: a started job finalises what it wrote, one not
    // started yet only ends stopped.
    void stop();
    // A pause or resume takes effect in what the job reports at once, whether or not the
    // worker has reached a point where it can wait yet; the worker waits for it under `m`,
    // so a resume that comes just before it waits is not missed.
    void pause();
    void resume();
    // `running`: the worker is working on the job (also while it waits in a pause);
    // `paused`: it is waiting in a pause.
    bool isRunning() const { return running && !pauseFlag; }
    bool isPaused() const { return running && pauseFlag; }
    void run();
};

// Gives the source's tags in `tags` (a `muxer` file's) the names that muxer writes them
// by: the lyrics (an ID3v2 "lyrics-eng", ASF's "WM/Lyrics", a Vorbis "LYRICS") its own
// field's. What it cannot write is returned, to be written by carrySourceTags.
LaterTags tagsForMuxer(AVDictionary** tags, const char* muxer);

// Gives the finished file at `output`, made from `source`, the source's tags entry for
// entry where both containers keep tags of one kind (what the muxer cannot write among
// them), with the configured ones over them, or else `later`. False, with `error`, when
// they could not be written; a source whose tags cannot be read leaves the output as it is.
bool carrySourceTags(const std::string& source, const std::string& output, const EditModel& model,
                     const LaterTags& later, std::string& error);

// The ID3v2 frames of the source that a `muxer` file cannot hold (no tag of their kind and
// no field for them: POPM, UFID, SYLT, ...), named for the log; empty when none are lost.
std::string tagFramesLost(const std::string& source, const char* muxer);

// Whether the source's cover goes into a `muxer` file with the tags carrySourceTags
// carries (an ID3v2 tag into a WAV's or AIFF's chunk), where the muxer takes none.
bool coverCarriedByTags(const std::string& source, const char* muxer);

// The container can start and end playback inside its pictures (the edit lists of MP4, MOV
// and their kin).
inline bool hasEditLists(const std::string& container) {
    return container == "mp4" || container == "mov" || container == "ipod" || container == "3gp" || container == "3g2";
}

// True when both paths name one file (through links too): a job never writes onto its source.
bool sameFile(const char* a, const std::string& b);

// Whether `dest` is one of the files a job of `m` reads besides its sources (a watermark
// picture, the subtitles, a background sound), by any name; the refusal is logged.
bool writesOntoAnInput(const EditModel& m, const std::string& dest);

// The bound on converter jobs running at once (0: none). A start waits for a
// free slot; it gives up only when `abort` is raised.
void setConverterLimit(int max);
bool acquireConverterSlot(const std::function<bool()>& abort);
void releaseConverterSlot();

// Builds an engine source model for re-encoding with the source's own parameters.
void sourceParameters(Source& s, EditModel& m);
bool audioNeutral(const EditModel& m);
// Leaves only what a stream-copy job applies: no picture changes, overlays or subtitles.
void pictureNeutralModel(EditModel& m);

}  // namespace kx
