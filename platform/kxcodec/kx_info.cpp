// The probe: container, programmes, streams, chapters, tags, cover, packets and
// thumbnails (as BMP image buffers) of a local file or an engine stream.
#include "kx_flac.h"
#include "kx_objects.h"
#include "kx_picture_desc.h"
#include "kx_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <sys/stat.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kx {

// Null until something installs it, and InfoOpenWithPlayer then fails. An installed hook answers
// true after filling in either a stream or a path; when both come back, the stream wins.
bool (*playerSourceHook)(void* player, std::string* path, Stream** stream) = nullptr;

namespace {

// State behind one probe handle. A non-null fmt is what "open" means to the functions below, and
// close() brings everything but kind back to the start, so one handle can open several sources in
// turn.
struct Info : Object {
    Info() : Object(FamInfo) {}
    ~Info() { close(); }

    int kind = -1;
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* subFmt = nullptr;  // external subtitles
    AVIOContext* subIo = nullptr;
    int programme = 0;
    // Attached pictures are left out of the video list, so a song with cover art does not count as
    // having video.
    std::vector<int> video, audio, subtitle;  // stream indices of the programme
    // Positions in the three lists above, not stream indices: with audio = {1, 3}, audioSel 1
    // means stream 3. For audio and subtitles -1 means none is selected.
    int videoSel = 0, audioSel = 0, subtitleSel = 0;
    bool subtitleExternal = false;
    // INT32_MIN stands for "not overridden", because 0 is itself a valid override that cancels
    // what the file states.
    int rotationOverride = INT32_MIN, flipOverride = INT32_MIN;
    // A deque does not move its elements on push_back, so pointers handed out earlier stay valid;
    // a vector would break them when it grows.
    std::deque<std::string> strings;  // engine-owned answers, stable addresses
    PictureRec* cover = nullptr;
    AVCodecContext* imageDecoder = nullptr;
    int imageStream = -1;
    Stream* source = nullptr;  // what fmt reads, for a second reader of its own
    std::string sourceName;
    // -1 means not measured yet, 0 measured without finding a length. Keeping the two apart stops
    // a fruitless scan of the file from being repeated.
    int64_t playableUs = -1;   // measured once, when the container states no length

    // Each successful or failed openFrom starts here, which also clears the rotation and flip
    // overrides: a value set before opening is lost, so it has to be set afterwards.
    void close() {
        avcodec_free_context(&imageDecoder);
        imageStream = -1;
        streamUnref(source);
        source = nullptr;
        sourceName.clear();
        playableUs = -1;
        // The demuxer goes before the I/O context it reads through. With custom I/O,
        // avformat_close_input leaves that context alone, so it has to be closed separately.
        if (fmt) avformat_close_input(&fmt);
        closeStreamIO(&io);
        closeSubtitles();
        strings.clear();
        freePicture(cover);
        cover = nullptr;
        video.clear();
        audio.clear();
        subtitle.clear();
        programme = videoSel = audioSel = subtitleSel = 0;
        rotationOverride = flipOverride = INT32_MIN;
    }
    void closeSubtitles() {
        if (subFmt) avformat_close_input(&subFmt);
        closeStreamIO(&subIo);
        subtitleExternal = false;
    }

    // The returned pointer lasts until close() empties the deque.
    const char* keep(const std::string& s) {
        strings.push_back(s);
        return strings.back().c_str();
    }

    // Rebuilds the stream lists for one programme and puts the selections back to the first
    // entries. An external subtitle file is deselected but stays open, so it can be picked again
    // by its index. The thumbnail decoder needs no reset here, since InfoGetVideoImage compares
    // stream indices before using it.
    void selectProgramme(int index) {
        programme = index;
        video.clear();
        audio.clear();
        subtitle.clear();
        std::vector<int> all;
        // A container without programmes, or an index outside them, falls to the branch that takes
        // all streams as one programme. That is how index 0 works for plain files.
        if (fmt->nb_programs > 0 && unsigned(index) < fmt->nb_programs) {
            const AVProgram* p = fmt->programs[index];
            all.assign(p->stream_index, p->stream_index + p->nb_stream_indexes);
        } else {
            for (unsigned i = 0; i < fmt->nb_streams; ++i) all.push_back(int(i));
        }
        for (int i : all) {
            const AVStream* st = fmt->streams[i];
            switch (st->codecpar->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                if (!(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) video.push_back(i);
                break;
            case AVMEDIA_TYPE_AUDIO: audio.push_back(i); break;
            case AVMEDIA_TYPE_SUBTITLE: subtitle.push_back(i); break;
            default: break;
            }
        }
        videoSel = audioSel = subtitleSel = 0;
        subtitleExternal = false;
    }

    AVStream* videoStream() const {
        return fmt && videoSel >= 0 && size_t(videoSel) < video.size() ? fmt->streams[video[size_t(videoSel)]] : nullptr;
    }
    AVStream* audioStream() const {
        return fmt && audioSel >= 0 && size_t(audioSel) < audio.size() ? fmt->streams[audio[size_t(audioSel)]] : nullptr;
    }
    // While an external file is selected, its first subtitle stream answers, and the container's
    // own subtitles are not used as a fallback. The pointer belongs to subFmt then, not to fmt, so
    // its index must not be looked up in fmt.
    AVStream* subtitleStream() const {
        if (subtitleExternal && subFmt) {
            for (unsigned i = 0; i < subFmt->nb_streams; ++i)
                if (subFmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) return subFmt->streams[i];
            return nullptr;
        }
        return fmt && subtitleSel >= 0 && size_t(subtitleSel) < subtitle.size() ? fmt->streams[subtitle[size_t(subtitleSel)]]
                                                                                 : nullptr;
    }

    int rotation() const {
        // The remainder keeps the sign of the dividend in C++, so 360 is added before the second
        // one: -90 gives -90, then 270, and 270 stays 270.
        if (rotationOverride != INT32_MIN) return ((rotationOverride % 360) + 360) % 360;
        return streamRotation(videoStream());
    }
    int flip() const {
        if (flipOverride != INT32_MIN) return flipOverride;
        return streamFlip(videoStream());
    }
};

Info* info(void* h) { return as<Info>(h, FamInfo); }

}  // namespace

// Clockwise rotation from the display matrix, as 0, 90, 180 or 270; 0 when there is no stream or
// no matrix.
int streamRotation(const AVStream* st) {
    if (!st) return 0;
    const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!m) return 0;
    // The library reports the angle counterclockwise, hence the minus: a reported -90 becomes 90
    // here, and a reported 90 becomes -90 and is returned as 270.
    const double theta = -av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
    // A matrix with a zero scale has no angle and gives NaN, which must not reach lround.
    if (std::isnan(theta)) return 0;
    // Rounded to the nearest quarter turn, because orient() handles no other angles: 50 becomes 90
    // and 44 becomes 0.
    const int deg = int(std::lround(theta / 90.0)) * 90;
    return ((deg % 360) + 360) % 360;
}

int streamFlip(const AVStream* st) {
    if (!st) return 0;
    const auto* m = reinterpret_cast<const int32_t*>(av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!m) return 0;
    // The determinant of the matrix's 2x2 part is negative exactly when the picture is mirrored; a
    // pure rotation keeps it positive. The products are taken as double because two 16.16 values
    // of 1.0 (65536 each) already multiply to 2^32, past a 32-bit integer.
    const double det = double(m[0]) * m[4] - double(m[1]) * m[3];
    return det < 0 ? 1 : 0;
}

namespace {

// MP4 and MOV store each frame of these codecs whole, with its times and key flag, so a
// parser only costs time (a fifth of a copy's demuxing) and changes no packet.
bool samplesAreWholeFrames(const AVFormatContext* ctx) {
    // The demuxer's name is a list of short names starting with "mov,", so the prefix is enough to
    // recognise it.
    if (!ctx->iformat || std::strncmp(ctx->iformat->name, "mov,", 4) != 0) return false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* p = ctx->streams[i]->codecpar;
        // Subtitle and data streams have no say. One video or audio stream of another codec, a
        // JPEG cover included, keeps the parsers for the whole file, because the flag set from
        // this answer applies to the whole context.
        if (p->codec_type != AVMEDIA_TYPE_VIDEO && p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (p->codec_id != AV_CODEC_ID_H264 && p->codec_id != AV_CODEC_ID_HEVC && p->codec_id != AV_CODEC_ID_AAC)
            return false;
    }
    return true;
}

}  // namespace

// Opens a demuxer over an engine stream. On success the caller owns both results and must close
// the context first and *ioOut second; on failure null is returned and *ioOut is left untouched.
// With findInfo false the codec details are not probed, which is enough for the readers below that
// look at packet times alone.
AVFormatContext* openInput(Stream* s, const char* name, AVIOContext** ioOut, bool findInfo, bool copying) {
    AVIOContext* io = openStreamIO(s, false);
    if (!io) return nullptr;
    AVFormatContext* ctx = avformat_alloc_context();
    ctx->pb = io;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Lets a blocking read inside the library be broken off; the callback gets no context pointer.
    ctx->interrupt_callback.callback = interruptCallback;
    ctx->interrupt_callback.opaque = nullptr;
    if (avformat_open_input(&ctx, name, nullptr, nullptr) < 0) {
        // The failed open frees the format context but not a custom I/O context, which would leak
        // without this.
        closeStreamIO(&io);
        return nullptr;  // avformat_open_input frees ctx on failure
    }
    // Before the first packet is read: parsers are made then.
    if (copying && samplesAreWholeFrames(ctx)) ctx->flags |= AVFMT_FLAG_NOPARSE;
    if (findInfo && avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        closeStreamIO(&io);
        return nullptr;
    }
    *ioOut = io;
    return ctx;
}

// Only regular files are opened: no protocols, devices or pipes.
Stream* openLocalFile(const char* path) {
    if (!path || !*path) return nullptr;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path, &st) != 0) {
        // Saved at once, before another call can overwrite errno.
        const int err = errno;
        logError("cannot open %s: %s", path, std::strerror(err));
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        logError("not a regular file: %s", path);
        return nullptr;
    }
    // The caller gets a reference of its own and drops it with streamUnref once the probe has
    // taken another.
    return static_cast<Stream*>(kxreal::StreamOpenFile(path, 0));
}

namespace {

int openFrom(Info* in, Stream* s, const char* name) {
    // The old source is closed before the new one is tried, so a failed open leaves an empty
    // handle rather than the previous file.
    in->close();
    if (!s || openAborted()) return 0;
    in->fmt = openInput(s, name, &in->io, true);
    if (!in->fmt) {
        logError("probe cannot open %s", name);
        return 0;
    }
    // Taken only after the open has succeeded, so the failure path has nothing to give back.
    // Stream and name are kept for playableLengthUs, which opens readers of its own on them.
    in->source = streamRef(s);
    in->sourceName = name;
    in->selectProgramme(0);
    return 1;
}

// Streams whose end decides the playing length: audio and real video. Covers, subtitles and data
// may carry times far from the content's.
bool countsForLength(const AVStream* st) {
    const AVMediaType t = st->codecpar->codec_type;
    return (t == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) || t == AVMEDIA_TYPE_AUDIO;
}

}  // namespace

// Tells whether the headers give a usable length. One counted stream with a positive duration is
// enough; otherwise the container's own duration is weighed against the streams' start times.
bool statesLength(const AVFormatContext* fmt) {
    int64_t firstStart = INT64_MAX, lastStart = INT64_MIN;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (!countsForLength(st)) continue;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return true;
        if (st->start_time != AV_NOPTS_VALUE) {
            const int64_t us = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
            firstStart = std::min(firstStart, us);
            lastStart = std::max(lastStart, us);
        }
    }
    if (fmt->duration == AV_NOPTS_VALUE || fmt->duration <= 0) return false;
    // With no start time known the two limits are still crossed, and subtracting them would
    // overflow, so the spread is 0 then.
    const int64_t spread = lastStart >= firstStart ? lastStart - firstStart : 0;
    // A duration no longer than the gap between the first and last stream start covers no content.
    // Audio starting at 0 and video at 40 ms with a stated 40 ms gives false; a stated second
    // gives true.
    return fmt->duration > spread;
}

// Containers worth reading through for a length when none is stated. The whole demuxer name is
// compared, so the strings must match the library's lists exactly, commas included.
bool recordingContainer(const char* demuxer) {
    for (const char* n : {"matroska,webm", "avi", "asf", "flv", "mpegts", "mpeg", "ogg", "nut", "mov,mp4,m4a,3gp,3g2,mj2"})
        if (std::strcmp(demuxer, n) == 0) return true;
    return false;
}

namespace {

// Containers that stamp every packet with its own time, so that a reader set down
// anywhere in the file finds the times of what follows (AVI counts its chunks from the
// start instead).
bool stampsEveryPacket(const char* demuxer) {
    for (const char* n : {"matroska,webm", "asf", "flv", "mpegts", "mpeg", "ogg", "nut"})
        if (std::strcmp(demuxer, n) == 0) return true;
    return false;
}

// Where the packets read from byte `from` on end, in microseconds; INT64_MIN when none
// is read.
int64_t packetsEndUs(Stream* s, const char* name, int64_t from) {
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = openInput(s, name, &io, false);
    if (!fmt) return INT64_MIN;
    int64_t end = INT64_MIN;
    // Packets of a fixed size (ASF) are read from where one starts, counted from the
    // first, where the header left the reader.
    const int64_t first = avio_tell(fmt->pb);
    // Rounds down to a packet boundary. With the first packet at byte 5000 and packets of 3200,
    // byte 20000 becomes 5000 + 15000 / 3200 * 3200 = 17800.
    if (from > first && fmt->packet_size > 0) from = first + (from - first) / fmt->packet_size * fmt->packet_size;
    if (from <= 0 || av_seek_frame(fmt, -1, from, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        while (pkt && av_read_frame(fmt, pkt) >= 0) {
            const AVStream* st = fmt->streams[pkt->stream_index];
            // Presentation time is preferred; the decoding time stands in where it is missing. The
            // maximum is kept below rather than the last value, because reordered pictures and
            // interleaved streams do not end in file order.
            const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // A packet the file holds only part of does not play.
            if (at != AV_NOPTS_VALUE && countsForLength(st) && !(pkt->flags & AV_PKT_FLAG_CORRUPT))
                end = std::max(end, av_rescale_q(at + std::max<int64_t>(0, pkt->duration), st->time_base, AV_TIME_BASE_Q));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    closeStreamIO(&io);
    return end;
}

// An MP4 or MOV cut off (a killed camera's last fragment) indexes samples past the end
// of its bytes. Where the samples it holds whole end, in microseconds; INT64_MIN when its
// index reaches no further than its bytes.
int64_t cutMovEndUs(const AVFormatContext* fmt, Stream* s, const char* name) {
    if (!fmt->iformat || std::strncmp(fmt->iformat->name, "mov,", 4) != 0 || !s) return INT64_MIN;
    // Without a known size there is nothing to hold the index against.
    const int64_t size = s->size();
    if (size <= 0) return INT64_MIN;
    // The earliest sample the bytes do not hold.
    int64_t cutUs = INT64_MAX;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (!countsForLength(st)) continue;
        const int n = avformat_index_get_entries_count(st);
        // Walks back from the last sample and stops at the first that fits, which relies on later
        // samples lying later in the file. In 1000 bytes with samples ending at 900, 1000, 1100
        // and 1200, the last two are missing and the third gives the cut. The earliest cut over
        // the counted streams is kept.
        for (int k = n - 1; k >= 0; --k) {
            const AVIndexEntry* e = avformat_index_get_entry(st, k);
            if (!e || e->pos + e->size <= size) break;
            cutUs = std::min(cutUs, av_rescale_q(e->timestamp, st->time_base, AV_TIME_BASE_Q));
        }
    }
    // No indexed sample passes the end of the file, so it is not cut and the caller goes on with
    // the stated length.
    if (cutUs == INT64_MAX) return INT64_MIN;
    AVIOContext* io = nullptr;
    AVFormatContext* in = openInput(s, name, &io, false);
    if (!in) return INT64_MIN;
    // From a key picture a little before it: samples presented after it are decoded before.
    int64_t end = INT64_MIN;
    // Two seconds are stepped back, and the seek then lands on a key picture at or before that. A
    // cut within the first two seconds is read from the start without a seek.
    if (cutUs < 2000000 || av_seek_frame(in, -1, cutUs - 2000000, AVSEEK_FLAG_BACKWARD) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        while (pkt && av_read_frame(in, pkt) >= 0) {
            const AVStream* st = in->streams[pkt->stream_index];
            const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // The last sample the reader gets may be cut short: it is whole when the index
            // states its size.
            const int k = pkt->dts != AV_NOPTS_VALUE
                              ? av_index_search_timestamp(const_cast<AVStream*>(st), pkt->dts, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD)
                              : -1;
            const AVIndexEntry* e = k >= 0 ? avformat_index_get_entry(const_cast<AVStream*>(st), k) : nullptr;
            // A packet is rejected only when the index entry is surely its own (same file
            // position) and states more bytes than were read. Without a position or a matching
            // entry it counts as whole.
            const bool whole = pkt->pos < 0 || !e || e->pos != pkt->pos || pkt->size >= e->size;
            if (at != AV_NOPTS_VALUE && countsForLength(st) && whole && !(pkt->flags & AV_PKT_FLAG_CORRUPT))
                end = std::max(end, av_rescale_q(at + std::max<int64_t>(0, pkt->duration), st->time_base, AV_TIME_BASE_Q));
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&in);
    closeStreamIO(&io);
    return end;
}

}  // namespace

// Playing length in microseconds, measured from the first packet; 0 when it cannot be told. Stated
// lengths are used after corrections for chained Ogg, cut MP4 and MP3 headers; otherwise packets
// are read, which may mean going through the whole file. The readers are separate from fmt, whose
// position stays put.
int64_t playableLengthUs(const AVFormatContext* fmt, Stream* s, const char* name) {
    if (!fmt) return 0;
    // FLAC has its own frame counter, and is not among the recording containers, so it has to be
    // handled before the branch below takes it for a stated length.
    if (fmt->iformat && std::strcmp(fmt->iformat->name, "flac") == 0 && !statesLength(fmt))
        return std::max<int64_t>(0, flacLengthFromFramesUs(s));
    // Matroska states the segment's length from zero, its streams none of their own: a file
    // whose first packet comes later is measured from its last packets.
    const int64_t first = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
    // A start of up to 1000 microseconds still passes for zero; beyond that the stated length
    // would include the empty time before the first packet.
    const bool lateMatroska = fmt->iformat && std::strcmp(fmt->iformat->name, "matroska,webm") == 0 && first > 1000;
    // A container that states nothing but is not worth measuring also comes in here and takes
    // whatever statedLengthUs gives.
    if (!lateMatroska && (statesLength(fmt) || !s || !fmt->iformat || !recordingContainer(fmt->iformat->name))) {
        if (s && fmt->iformat && std::strcmp(fmt->iformat->name, "ogg") == 0) {
            const int64_t chained = chainedOggLengthUs(s);
            if (chained > 0) return chained;
        }
        if (const int64_t cut = cutMovEndUs(fmt, s, name); cut != INT64_MIN)
            return std::max<int64_t>(0, cut - std::max<int64_t>(0, first));
        if (mp3StatesMoreThanItHolds(fmt, s)) {
            // Counted from the frames as they decode: the padding is dropped by frame count too.
            const int64_t end = packetsEndUs(s, name, 0);
            // A start before zero is not added to the length: an end at 10 s gives 10 s with a
            // start of -0.02 s, but 8 s with a start of 2 s.
            if (end != INT64_MIN) return std::max<int64_t>(0, end - std::max<int64_t>(0, first));
        }
        return std::max<int64_t>(0, statedLengthUs(fmt) - mp3PaddingUs(fmt, s, name));
    }
    // Read from the last packets, as far back as it takes to find one; from the start
    // where only the whole file tells the times.
    const int64_t size = s->size();
    int64_t end = INT64_MIN;
    if (stampsEveryPacket(fmt->iformat->name) && size > 0) {
        // The window at the end starts at 1 MiB and grows fourfold until it holds a timed packet.
        // For a 3 MiB file the second try, 4 MiB, exceeds the size and reads from byte 0; the
        // break then ends the loop even if that found nothing.
        for (int64_t back = 1 << 20; end == INT64_MIN; back *= 4) {
            end = packetsEndUs(s, name, back < size ? size - back : 0);
            if (back >= size) break;
        }
    } else {
        // Also the way for a source of unknown size, where there is no end to step back from.
        end = packetsEndUs(s, name, 0);
    }
    // Nothing timed was found. Late Matroska still has its stated length, from which the empty
    // start is taken off; for the others 0 means unknown.
    if (end == INT64_MIN) return lateMatroska ? std::max<int64_t>(0, statedLengthUs(fmt) - first) : 0;
    return std::max<int64_t>(0, end - std::max<int64_t>(0, first));
}

// Returns an opened decoder the caller must free with avcodec_free_context, or null when no
// decoder exists or it refuses the stream.
AVCodecContext* openDecoder(const AVStream* st) {
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    // VP8 and VP9 carry an alpha plane beside the pictures (WebM's alpha_mode), which only
    // libvpx decodes.
    const AVDictionaryEntry* alpha = av_dict_get(st->metadata, "alpha_mode", nullptr, 0);
    if (alpha && std::atoi(alpha->value) == 1) {
        const AVCodecID id = st->codecpar->codec_id;
        // When the library was built without libvpx the lookup gives null and the default decoder
        // stays, so the picture is decoded without its alpha.
        if (const AVCodec* vpx = avcodec_find_decoder_by_name(id == AV_CODEC_ID_VP9 ? "libvpx-vp9" : id == AV_CODEC_ID_VP8 ? "libvpx" : ""))
            dec = vpx;
    }
    if (!dec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(dec);
    if (avcodec_parameters_to_context(c, st->codecpar) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    // One frame thread per core this process may run on: the library's own choice (one
    // more) costs more time in total and gains nothing on a busy machine.
    c->thread_count = threadCount() > 0 ? threadCount() : usableCpuCount();
    // Packets are sent with their times in the stream's own units, and the decoder has to know
    // which.
    c->pkt_timebase = st->time_base;
    if (avcodec_open2(c, dec, nullptr) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

// Copies a picture of 4-byte pixels, mirrored and turned clockwise, into a tightly packed buffer
// and reports its new size. rot must be 0, 90, 180 or 270 (other values turn nothing); flip 1
// mirrors left to right, flip 2 top to bottom.
Pixels orient(const uint8_t* src, int stride, int w, int h, int rot, int flip, int* ow, int* oh) {
    const bool swap = rot == 90 || rot == 270;
    *ow = swap ? h : w;
    *oh = swap ? w : h;
    Pixels out(size_t(*ow) * *oh * 4);
    // Mirroring applies to the source picture, the rotation after it.
    for (int y = 0; y < h; ++y) {
        const int sy = flip == 2 ? h - 1 - y : y;
        const auto* row = reinterpret_cast<const uint32_t*>(src + int64_t(sy) * stride);
        for (int x = 0; x < w; ++x) {
            const int sx = flip == 1 ? w - 1 - x : x;
            int dx, dy;
            // Maps source to target positions. For a picture 4 wide and 2 high turned by 90, the
            // top left pixel (0, 0) goes to (1, 0), the top right of the 2 by 4 result, and (3, 1)
            // goes to (0, 3).
            switch (rot) {
            case 90: dx = h - 1 - y; dy = x; break;
            case 180: dx = w - 1 - x; dy = h - 1 - y; break;
            case 270: dx = y; dy = w - 1 - x; break;
            default: dx = x; dy = y; break;
            }
            reinterpret_cast<uint32_t*>(out.data())[size_t(dy) * *ow + dx] = row[sx];
        }
    }
    return out;
}

}  // namespace kx

using namespace kx;

// The handle starts empty and is owned by the caller until InfoRelease.
KXCodecInfoHandle kxreal::InfoCreate(int kind) {
    auto* in = new Info;
    in->kind = kind;
    return in;
}

int kxreal::InfoOpen(KXCodecInfoHandle h, const char* utf8Path) {
    auto* in = info(h);
    if (!in) return 0;
    // Closed before the path is looked at, so a missing file also leaves the handle empty.
    in->close();
    Stream* s = openLocalFile(utf8Path);
    if (!s) return 0;
    int ok = openFrom(in, s, utf8Path);
    // Drops the reference from openLocalFile; after a successful open the handle holds its own.
    streamUnref(s);
    return ok;
}

// DVDs are not opened: the answer is 0, with the handle closed just as after another failed open.
// The checked variant does the same.
int kxreal::InfoOpenDVD(KXCodecInfoHandle h, const char*) {
    if (auto* in = info(h)) in->close();
    return 0;
}
int kxreal::InfoOpenDVDChecked(KXCodecInfoHandle h, const char*) {
    if (auto* in = info(h)) in->close();
    return 0;
}

int kxreal::InfoOpenStream(KXCodecInfoHandle h, KXCodecStreamHandle s) {
    auto* in = info(h);
    auto* st = as<Stream>(s, FamStream);
    if (!in || !st) return 0;
    return openFrom(in, st, "stream");
}

int kxreal::InfoOpenWithPlayer(KXCodecInfoHandle h, KXCodecPlayerHandle player) {
    auto* in = info(h);
    if (!in) return 0;
    std::string path;
    Stream* s = nullptr;
    if (!playerSourceHook || !playerSourceHook(player, &path, &s)) {
        in->close();
        return 0;
    }
    // openFrom takes its own reference to the hook's stream; none is released here.
    if (s) return openFrom(in, s, "stream");
    return kxreal::InfoOpen(h, path.c_str());
}

// The handle stays usable for another open. Pointers to names, tags, extra data and the cover
// taken from it are no longer valid.
int kxreal::InfoClose(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in) return 0;
    in->close();
    return 1;
}

// Closing happens in the destructor. An unusable handle gives null, and deleting null does
// nothing.
void kxreal::InfoRelease(KXCodecInfoHandle h) { delete info(h); }

int kxreal::InfoHasVideo(KXCodecInfoHandle h) {
    auto* in = info(h);
    return in && in->fmt && !in->video.empty() ? 1 : 0;
}
int kxreal::InfoHasAudio(KXCodecInfoHandle h) {
    auto* in = info(h);
    return in && in->fmt && !in->audio.empty() ? 1 : 0;
}
int kxreal::InfoCanSeek(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in || !in->fmt) return 0;
    // Seeking needs a source that can jump and a known length. Asking for the length may read the
    // file the first time, so this call can be slow.
    return (in->fmt->pb && (in->fmt->pb->seekable & AVIO_SEEKABLE_NORMAL)) && kxreal::InfoGetDuration(h) > 0 ? 1 : 0;
}

// Length in microseconds. When measuring gives 0, the longest duration stated by a stream is the
// last resort, covers and subtitles included.
uint64_t kxreal::InfoGetDuration(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in || !in->fmt) return 0;
    // Worked out once, by readers of its own where it reads the file (the probe's own
    // position stays where InfoReadPacket left it).
    if (in->playableUs < 0) in->playableUs = playableLengthUs(in->fmt, in->source, in->sourceName.c_str());
    if (in->playableUs > 0) return uint64_t(in->playableUs);
    int64_t best = 0;
    for (unsigned i = 0; i < in->fmt->nb_streams; ++i) {
        const AVStream* st = in->fmt->streams[i];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            best = std::max(best, av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q));
    }
    return uint64_t(best);
}

const char* kxreal::InfoGetFormatName(KXCodecInfoHandle h) {
    auto* in = info(h);
    return in && in->fmt && in->fmt->iformat ? in->fmt->iformat->name : "";
}

// Looks a tag up in the container first and then in the selected audio stream, where Ogg files
// keep theirs. The library compares keys without regard to case. The text belongs to the demuxer
// and lasts until the handle is closed.
const char* kxreal::InfoGetMetaData(KXCodecInfoHandle h, const char* key) {
    auto* in = info(h);
    if (!in || !in->fmt || !key) return nullptr;
    if (std::strcmp(key, "cover_image") == 0) {
        // Made on the first request and kept until close(). The search covers the streams of the
        // whole file, not just the selected programme.
        if (!in->cover) {
            for (unsigned i = 0; i < in->fmt->nb_streams; ++i) {
                const AVStream* st = in->fmt->streams[i];
                if ((st->disposition & AV_DISPOSITION_ATTACHED_PIC) && st->attached_pic.size > 0) {
                    in->cover = newPicture(st->attached_pic.data, st->attached_pic.size);
                    break;
                }
            }
        }
        // This is a PictureRec behind a char pointer, not text: a caller must cast it back and
        // must not read it as a string. Null means no cover.
        return reinterpret_cast<const char*>(in->cover);
    }
    if (std::strcmp(key, "ffmpeg_format") == 0) return in->fmt->iformat ? in->fmt->iformat->name : nullptr;
    if (std::strncmp(key, "dvd_", 4) == 0) return nullptr;
    if (const AVDictionaryEntry* e = av_dict_get(in->fmt->metadata, key, nullptr, 0)) return e->value;
    if (const AVStream* a = in->audioStream())
        if (const AVDictionaryEntry* e = av_dict_get(a->metadata, key, nullptr, 0)) return e->value;
    return nullptr;
}

int kxreal::InfoGetProgrCount(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in || !in->fmt) return 0;
    // At least 1, so a file without programmes shows up as a single one.
    return std::max(1, int(in->fmt->nb_programs));
}
int kxreal::InfoSetProgrIndex(KXCodecInfoHandle h, int index) {
    auto* in = info(h);
    if (!in || !in->fmt) return 0;
    // Index 0 is accepted even when the container has no programmes, in line with the count of 1
    // reported for it.
    if (index != 0 && (index < 0 || unsigned(index) >= in->fmt->nb_programs)) return 0;
    in->selectProgramme(index);
    return 1;
}
const char* kxreal::InfoGetProgrName(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in || !in->fmt || unsigned(in->programme) >= in->fmt->nb_programs) return nullptr;
    const AVDictionary* md = in->fmt->programs[in->programme]->metadata;
    // The service name is what MPEG-TS carries; other containers use the title.
    if (const AVDictionaryEntry* e = av_dict_get(md, "service_name", nullptr, 0)) return e->value;
    if (const AVDictionaryEntry* e = av_dict_get(md, "title", nullptr, 0)) return e->value;
    return nullptr;
}

int kxreal::InfoGetVideoCount(KXCodecInfoHandle h) { auto* in = info(h); return in && in->fmt ? int(in->video.size()) : 0; }
int kxreal::InfoGetAudioCount(KXCodecInfoHandle h) { auto* in = info(h); return in && in->fmt ? int(in->audio.size()) : 0; }
int kxreal::InfoGetSubtlCount(KXCodecInfoHandle h) {
    auto* in = info(h);
    // An external file adds one entry after the container's own, whether or not it is selected at
    // the moment.
    return in && in->fmt ? int(in->subtitle.size()) + (in->subFmt ? 1 : 0) : 0;
}
int kxreal::InfoGetChapterCount(KXCodecInfoHandle h) { auto* in = info(h); return in && in->fmt ? int(in->fmt->nb_chapters) : 0; }

namespace {
const AVChapter* chapterAt(void* h, uint32_t i) {
    auto* in = info(h);
    if (!in || !in->fmt || i >= in->fmt->nb_chapters) return nullptr;
    return in->fmt->chapters[i];
}
}  // namespace

uint64_t kxreal::InfoGetChapterStartTime(KXCodecInfoHandle h, uint32_t chapter) {
    const AVChapter* c = chapterAt(h, chapter);
    if (!c) return 0;
    // A chapter starting before zero is reported at zero, since the result is unsigned.
    return uint64_t(std::max<int64_t>(0, av_rescale_q(c->start, c->time_base, AV_TIME_BASE_Q)));
}
uint64_t kxreal::InfoGetChapterDuration(KXCodecInfoHandle h, uint32_t chapter) {
    const AVChapter* c = chapterAt(h, chapter);
    // A missing end time is the smallest 64-bit value, so this test catches it along with reversed
    // times, and no difference of them is taken.
    if (!c || c->end < c->start) return 0;
    return uint64_t(av_rescale_q(c->end - c->start, c->time_base, AV_TIME_BASE_Q));
}
const char* kxreal::InfoGetChapterTitle(KXCodecInfoHandle h, uint32_t chapter) {
    const AVChapter* c = chapterAt(h, chapter);
    if (!c) return nullptr;
    const AVDictionaryEntry* e = av_dict_get(c->metadata, "title", nullptr, 0);
    return e ? e->value : nullptr;
}

int kxreal::InfoSetVideoIndex(KXCodecInfoHandle h, int index) {
    auto* in = info(h);
    if (!in || !in->fmt || index < 0 || size_t(index) >= in->video.size()) return 0;
    in->videoSel = index;
    // The decoder was set up for the previous stream, so the next thumbnail has to make a new one.
    avcodec_free_context(&in->imageDecoder);
    in->imageStream = -1;
    return 1;
}
int kxreal::InfoSetAudioIndex(KXCodecInfoHandle h, int index) {
    auto* in = info(h);
    // -1 turns audio off: audioStream() then gives null, and the audio getters answer 0, null or
    // an empty name.
    if (!in || !in->fmt || index < -1 || (index >= 0 && size_t(index) >= in->audio.size())) return 0;
    in->audioSel = index;
    return 1;
}
int kxreal::InfoSetSubtlIndex(KXCodecInfoHandle h, int index) {
    auto* in = info(h);
    if (!in || !in->fmt || index < -1) return 0;
    // The index just past the container's own subtitles means the external file: with two embedded
    // streams, 0 and 1 are those and 2 is the external one.
    if (index >= 0 && size_t(index) == in->subtitle.size() && in->subFmt) {
        in->subtitleExternal = true;
        return 1;
    }
    if (index >= 0 && size_t(index) >= in->subtitle.size()) return 0;
    in->subtitleSel = index;
    in->subtitleExternal = false;
    return 1;
}

namespace {
// Adds an external subtitle file to an open source and selects it at once. It replaces an earlier
// one, which is gone even if the new one fails; the embedded selection then applies again.
int openSubtitles(void* h, Stream* s, const char* name) {
    auto* in = info(h);
    if (!in || !in->fmt || !s) return 0;
    in->closeSubtitles();
    in->subFmt = openInput(s, name, &in->subIo, true);
    if (!in->subFmt) return 0;
    for (unsigned i = 0; i < in->subFmt->nb_streams; ++i) {
        if (in->subFmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            in->subtitleExternal = true;
            return 1;
        }
    }
    // The file opened but holds no subtitles, so it must not stay behind and be counted.
    in->closeSubtitles();
    return 0;
}
}  // namespace

int kxreal::InfoSetSubtlFile(KXCodecInfoHandle h, const char* utf8Path) {
    if (!info(h)) return 0;
    Stream* s = openLocalFile(utf8Path);
    if (!s) return 0;
    int ok = openSubtitles(h, s, utf8Path);
    streamUnref(s);
    return ok;
}
int kxreal::InfoSetSubtlFileEx(KXCodecInfoHandle h, const char* utf8Path, uint32_t, uint32_t) {
    return kxreal::InfoSetSubtlFile(h, utf8Path);
}
int kxreal::InfoSetSubtlStream(KXCodecInfoHandle h, KXCodecStreamHandle s) {
    return openSubtitles(h, as<Stream>(s, FamStream), "subtitles");
}
int kxreal::InfoSetSubtlStreamEx(KXCodecInfoHandle h, KXCodecStreamHandle s, uint32_t, uint32_t) {
    return kxreal::InfoSetSubtlStream(h, s);
}

// Switches nothing: it reports whether the programme has an EIA-608 stream next to H.264 or MPEG-2
// video. Asking to turn captions off gives 0.
int kxreal::InfoEnableClosedCaption(KXCodecInfoHandle h, int on) {
    auto* in = info(h);
    if (!in || !in->fmt || !on) return 0;
    const AVStream* v = in->videoStream();
    if (!v) return 0;
    const AVCodecID id = v->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_MPEG2VIDEO) return 0;
    for (int i : in->subtitle)
        if (in->fmt->streams[i]->codecpar->codec_id == AV_CODEC_ID_EIA_608) return 1;
    return 0;
}

// These declare in and st and leave the calling function with 0, or null for a pointer, when the
// stream is missing. They expand to several statements, so each belongs at the start of a body,
// once, and not behind an unbraced if. Getters that need another answer for "missing" write the
// test out.
#define KX_VIDEO(h) auto* in = info(h); const AVStream* st = in ? in->videoStream() : nullptr; if (!st) return 0
#define KX_AUDIO(h) auto* in = info(h); const AVStream* st = in ? in->audioStream() : nullptr; if (!st) return 0
#define KX_SUBTL(h) auto* in = info(h); const AVStream* st = in ? in->subtitleStream() : nullptr; if (!st) return 0

int32_t kxreal::InfoGetVideoWidth(KXCodecInfoHandle h) { KX_VIDEO(h); return st->codecpar->width; }
int32_t kxreal::InfoGetVideoHeight(KXCodecInfoHandle h) { KX_VIDEO(h); return st->codecpar->height; }

namespace {
AVRational displayAspect(Info* in, const AVStream* st) {
    AVRational sar = av_guess_sample_aspect_ratio(in->fmt, const_cast<AVStream*>(st), nullptr);
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    int num = 0, den = 0;
    // Width times the pixel aspect, reduced: 720x576 with pixels of 16:15 gives 11520:8640, that
    // is 4:3. The products are taken in 64 bits, and the last argument caps both reduced terms.
    av_reduce(&num, &den, int64_t(st->codecpar->width) * sar.num, int64_t(st->codecpar->height) * sar.den, 1 << 30);
    return {num, den};
}
AVRational frameRate(const AVStream* st) {
    // The average rate comes first; the library's guess from the timestamps stands in for it. With
    // neither, numerator and denominator are both 0, so a caller must test before dividing.
    AVRational r = st->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = st->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) return {0, 0};
    return r;
}
}  // namespace

int32_t kxreal::InfoGetVideoAspectRatioX(KXCodecInfoHandle h) { KX_VIDEO(h); return displayAspect(in, st).num; }
int32_t kxreal::InfoGetVideoAspectRatioY(KXCodecInfoHandle h) { KX_VIDEO(h); return displayAspect(in, st).den; }
uint32_t kxreal::InfoGetVideoFrameRateNum(KXCodecInfoHandle h) { KX_VIDEO(h); return uint32_t(frameRate(st).num); }
uint32_t kxreal::InfoGetVideoFrameRateDen(KXCodecInfoHandle h) { KX_VIDEO(h); return uint32_t(frameRate(st).den); }
uint32_t kxreal::InfoGetVideoBitrate(KXCodecInfoHandle h) {
    KX_VIDEO(h);
    // The library holds 64 bits; larger rates stop at the top of the range instead of wrapping to
    // a small number.
    return uint32_t(std::clamp<int64_t>(st->codecpar->bit_rate, 0, UINT32_MAX));
}
int32_t kxreal::InfoGetVideoCodec(KXCodecInfoHandle h) { KX_VIDEO(h); return engineCodecId(st->codecpar->codec_id, st->codecpar->codec_tag); }
const char* kxreal::InfoGetVideoCodecName(KXCodecInfoHandle h) {
    auto* in = info(h);
    const AVStream* st = in ? in->videoStream() : nullptr;
    return st ? avcodec_get_name(st->codecpar->codec_id) : "";
}
uint32_t kxreal::InfoGetVideoCodecTag(KXCodecInfoHandle h) { KX_VIDEO(h); return st->codecpar->codec_tag; }
const unsigned char* kxreal::InfoGetVideoExtraData(KXCodecInfoHandle h) {
    KX_VIDEO(h);
    // The bytes stay the demuxer's and are to be read before the handle is closed.
    return st->codecpar->extradata_size > 0 ? st->codecpar->extradata : nullptr;
}
uint32_t kxreal::InfoGetVideoExtraDataSize(KXCodecInfoHandle h) { KX_VIDEO(h); return uint32_t(std::max(0, st->codecpar->extradata_size)); }
int32_t kxreal::InfoGetVideoRotation(KXCodecInfoHandle h) { auto* in = info(h); return in && in->fmt ? in->rotation() : 0; }
int32_t kxreal::InfoGetVideoFlip(KXCodecInfoHandle h) { auto* in = info(h); return in && in->fmt ? in->flip() : 0; }
int kxreal::InfoSetVideoRotation(KXCodecInfoHandle h, int32_t degrees) {
    auto* in = info(h);
    if (!in) return 0;
    // Rounded to a quarter turn, 100 to 90 for example; rotation() brings negative values into
    // range. No open source is needed, but the next open discards the setting.
    in->rotationOverride = int32_t(std::lround(degrees / 90.0)) * 90;
    return 1;
}
int kxreal::InfoSetVideoFlip(KXCodecInfoHandle h, int32_t flip) {
    auto* in = info(h);
    if (!in || flip < 0 || flip > 2) return 0;
    in->flipOverride = flip;
    return 1;
}
int64_t kxreal::InfoGetVideoAttrA(KXCodecInfoHandle h) {
    KX_VIDEO(h);
    // Start of the stream in microseconds, 0 when it states none.
    return st->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
}
int64_t kxreal::InfoGetVideoAttrB(KXCodecInfoHandle h) { KX_VIDEO(h); return std::max<int64_t>(0, st->nb_frames); }
int32_t kxreal::InfoGetVideoAttrC(KXCodecInfoHandle h) {
    auto* in = info(h);
    const AVStream* st = in ? in->videoStream() : nullptr;
    // The library's own "unknown" is turned into -1. It cannot be 0, which is a real profile in
    // some codecs.
    return st && st->codecpar->profile != FF_PROFILE_UNKNOWN ? st->codecpar->profile : -1;
}
int32_t kxreal::InfoGetVideoAttrD(KXCodecInfoHandle h) {
    auto* in = info(h);
    const AVStream* st = in ? in->videoStream() : nullptr;
    return st && st->codecpar->level != FF_LEVEL_UNKNOWN ? st->codecpar->level : -1;
}

int32_t kxreal::InfoGetAudioCodec(KXCodecInfoHandle h) { KX_AUDIO(h); return engineCodecId(st->codecpar->codec_id, st->codecpar->codec_tag); }
const char* kxreal::InfoGetAudioCodecName(KXCodecInfoHandle h) {
    auto* in = info(h);
    const AVStream* st = in ? in->audioStream() : nullptr;
    return st ? avcodec_get_name(st->codecpar->codec_id) : "";
}
uint32_t kxreal::InfoGetAudioCodecTag(KXCodecInfoHandle h) { KX_AUDIO(h); return st->codecpar->codec_tag; }
uint32_t kxreal::InfoGetAudioSampleRate(KXCodecInfoHandle h) { KX_AUDIO(h); return uint32_t(std::max(0, st->codecpar->sample_rate)); }
uint32_t kxreal::InfoGetAudioChannels(KXCodecInfoHandle h) { KX_AUDIO(h); return uint32_t(std::max(0, st->codecpar->ch_layout.nb_channels)); }
uint64_t kxreal::InfoGetAudioBitsPerSample(KXCodecInfoHandle h) {
    KX_AUDIO(h);
    const AVCodecParameters* p = st->codecpar;
    // Significant bits before stored bits: 24-bit samples kept in 32-bit words report 24. For PCM
    // without either field the codec itself tells the size; compressed audio mostly ends at 0.
    if (p->bits_per_raw_sample > 0) return uint64_t(p->bits_per_raw_sample);
    if (p->bits_per_coded_sample > 0) return uint64_t(p->bits_per_coded_sample);
    const int bits = av_get_bits_per_sample(p->codec_id);
    return bits > 0 ? uint64_t(bits) : 0;
}
int32_t kxreal::InfoGetAudioAttrA(KXCodecInfoHandle h) { KX_AUDIO(h); return std::max(0, st->codecpar->bits_per_raw_sample); }
uint32_t kxreal::InfoGetAudioBitrate(KXCodecInfoHandle h) {
    KX_AUDIO(h);
    return uint32_t(std::clamp<int64_t>(st->codecpar->bit_rate, 0, UINT32_MAX));
}

namespace {
const char* streamTag(const AVStream* st, const char* key) {
    if (!st) return nullptr;
    const AVDictionaryEntry* e = av_dict_get(st->metadata, key, nullptr, 0);
    return e ? e->value : nullptr;
}
}  // namespace

const char* kxreal::InfoGetAudioLanguage(KXCodecInfoHandle h) { KX_AUDIO(h); return streamTag(st, "language"); }
const char* kxreal::InfoGetAudioTitle(KXCodecInfoHandle h) { KX_AUDIO(h); return streamTag(st, "title"); }
const unsigned char* kxreal::InfoGetAudioExtraData(KXCodecInfoHandle h) {
    KX_AUDIO(h);
    return st->codecpar->extradata_size > 0 ? st->codecpar->extradata : nullptr;
}
uint32_t kxreal::InfoGetAudioExtraDataSize(KXCodecInfoHandle h) { KX_AUDIO(h); return uint32_t(std::max(0, st->codecpar->extradata_size)); }

int32_t kxreal::InfoGetSubtlCodec(KXCodecInfoHandle h) { KX_SUBTL(h); return engineCodecId(st->codecpar->codec_id); }
const char* kxreal::InfoGetSubtlCodecName(KXCodecInfoHandle h) {
    auto* in = info(h);
    const AVStream* st = in ? in->subtitleStream() : nullptr;
    return st ? avcodec_get_name(st->codecpar->codec_id) : "";
}
const char* kxreal::InfoGetSubtlLanguage(KXCodecInfoHandle h) { KX_SUBTL(h); return streamTag(st, "language"); }
const char* kxreal::InfoGetSubtlTitle(KXCodecInfoHandle h) { KX_SUBTL(h); return streamTag(st, "title"); }
const unsigned char* kxreal::InfoGetSubtlExtraData(KXCodecInfoHandle h) {
    KX_SUBTL(h);
    return st->codecpar->extradata_size > 0 ? st->codecpar->extradata : nullptr;
}
uint32_t kxreal::InfoGetSubtlExtraDataSize(KXCodecInfoHandle h) { KX_SUBTL(h); return uint32_t(std::max(0, st->codecpar->extradata_size)); }

// Decodes one picture near timeUs, counted from the start of the video, and returns it as a BMP to
// be freed with InfoFreeVideoImage, or null. It seeks and reads the probe's own demuxer, so a
// later InfoReadPacket goes on from where this stopped.
unsigned char* kxreal::InfoGetVideoImage(KXCodecInfoHandle h, uint64_t timeUs, uint32_t mode, uint32_t width,
                                        uint32_t height, uint32_t) {
    auto* in = info(h);
    const AVStream* st = in ? in->videoStream() : nullptr;
    if (!st || width > 16384 || height > 16384) return nullptr;
    if (in->imageStream != st->index) {
        avcodec_free_context(&in->imageDecoder);
        in->imageDecoder = openDecoder(st);
        if (!in->imageDecoder) return nullptr;
        in->imageStream = st->index;
    } else {
        // Clears pictures left from the previous call and ends the draining state; without it a
        // decoder that had reached the end would accept no more packets.
        avcodec_flush_buffers(in->imageDecoder);
    }
    AVFormatContext* fmt = in->fmt;
    // The time in stream units plus the stream's start: 2 s at 1/90000 with a start of 126000
    // gives 180000 + 126000 = 306000. Halving the largest value keeps huge requests inside the
    // signed range.
    const int64_t target = av_rescale_q(int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 2)), AV_TIME_BASE_Q, st->time_base) +
                           (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
    // Decoding starts at a key picture at or before the time: a seek by time alone may land
    // after it (MPEG-TS, MPEG-PS) and give the next one.
    const int64_t zeroUs = av_rescale_q(st->start_time != AV_NOPTS_VALUE ? st->start_time : 0, st->time_base, AV_TIME_BASE_Q);
    auto seekTo = [&](int64_t atUs) { return seekFromZero(fmt, zeroUs, atUs); };
    const int64_t from =
        keyPointBefore(fmt, st->index, zeroUs, int64_t(std::min<uint64_t>(timeUs, INT64_MAX / 2)), seekTo);
    // A negative answer means no key picture was found, and an ordinary backward seek is tried. If
    // seeking fails either way, reading starts over from byte 0.
    if ((from >= 0 ? seekTo(from) : av_seek_frame(fmt, st->index, target, AVSEEK_FLAG_BACKWARD)) < 0)
        av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);

    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* best = nullptr;
    bool done = false, draining = false;
    int packets = 0;
    // One packet goes in per round, then the inner loop takes out the pictures that are ready,
    // which leaves the decoder room for the next packet.
    while (!done) {
        int r = draining ? AVERROR_EOF : av_read_frame(fmt, pkt);
        if (r < 0) {
            if (!draining) {
                // A null packet tells the decoder that no more follow, so it gives out the
                // pictures it was holding back for reordering.
                avcodec_send_packet(in->imageDecoder, nullptr);
                draining = true;
            }
        } else if (pkt->stream_index == st->index) {
            avcodec_send_packet(in->imageDecoder, pkt);
            ++packets;
        }
        if (r >= 0) av_packet_unref(pkt);
        while (true) {
            int d = avcodec_receive_frame(in->imageDecoder, frame);
            if (d == AVERROR(EAGAIN)) break;
            if (d < 0) {
                // While draining, an error or the end finishes the search. Before that, a broken
                // packet costs just its own picture and reading goes on.
                done = draining;
                break;
            }
            // Only the newest picture is kept, so whenever the loop ends best is the last one
            // decoded.
            av_frame_free(&best);
            best = av_frame_clone(frame);
            av_frame_unref(frame);
            const int64_t pts = best->best_effort_timestamp;
            // Mode 1 takes the first picture decoded after the seek, which is quick but may lie
            // well before the time. Other modes go on to the first picture at or after it. A
            // picture without a time cannot be compared and is taken at once.
            if (mode == 1 || pts == AV_NOPTS_VALUE || pts >= target) {
                done = true;
                break;
            }
        }
        if (draining && !done) {
            // Past the end: keep the last picture decoded.
            done = true;
        }
        // Bounds the work where times never reach the target; 100000 packets are over an hour of
        // video at 25 pictures a second. The last picture decoded is still used.
        if (packets > 100000) done = true;
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    if (!best) return nullptr;
    // High dynamic range pictures as the player shows them: tone-mapped to BT.709.
    if (frameColours(best, PictureDesc::of(st->codecpar)).highDynamicRange()) {
        ToneMapper mapper;
        // When mapping fails the unmapped picture is used rather than none.
        if (AVFrame* mapped = mapper.map(best, PictureDesc::of(st->codecpar))) {
            av_frame_free(&best);
            best = mapped;
        }
    }

    // Display size (sample aspect applied), then the orientation.
    int srcW = best->width, srcH = best->height;
    // The decoded picture's own aspect is preferred to the container's.
    AVRational sar = best->sample_aspect_ratio.num > 0 ? best->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
    int dispW = srcW, dispH = srcH;
    // Only the width is stretched: 720 with pixels of 16:15 becomes 768, and the height stays.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        dispW = std::max(1, int(std::lround(double(srcW) * sar.num / sar.den)));
    const int rot = in->rotation();
    const int flp = in->flip();
    const bool swap = rot == 90 || rot == 270;
    // The requested size describes the finished, turned picture and counts only when both values
    // are given; the proportions are then the caller's affair.
    int outW = width && height ? int(width) : (swap ? dispH : dispW);
    int outH = width && height ? int(height) : (swap ? dispW : dispH);
    // Scaling comes before turning, so a quarter turn swaps the two sizes: for a 1080x1920 result
    // the picture is scaled to 1920x1080 and then turned.
    const int scaleW = swap ? outH : outW, scaleH = swap ? outW : outH;

    unsigned char* bmp = nullptr;
    SwsContext* sws = sws_getContext(srcW, srcH, AVPixelFormat(best->format), scaleW, scaleH, AV_PIX_FMT_BGRA,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (sws) {
        Pixels bgra(size_t(scaleW) * scaleH * 4);
        swsToBgra(sws, best, bgra.data(), scaleW * 4, scaleW, scaleH);
        sws_freeContext(sws);
        if (rot || flp) {
            int ow, oh;
            Pixels turned = orient(bgra.data(), scaleW * 4, scaleW, scaleH, rot, flp, &ow, &oh);
            bmp = makeBmp(turned.data(), ow * 4, ow, oh);
        } else {
            bmp = makeBmp(bgra.data(), scaleW * 4, scaleW, scaleH);
        }
    }
    av_frame_free(&best);
    return bmp;
}

int kxreal::InfoFreeVideoImage(KXCodecInfoHandle, unsigned char* image) {
    // The image is released with the C allocator, so it must not be deleted. Null is accepted.
    std::free(image);
    return 1;
}

// Hands out the next packet in file order from whichever stream it belongs to, also outside the
// selected programme; the caller owns it. Null means the end or a read error, without telling
// which.
KXCodecPacketHandle kxreal::InfoReadPacket(KXCodecInfoHandle h) {
    auto* in = info(h);
    if (!in || !in->fmt) return nullptr;
    auto* p = new Packet;
    if (av_read_frame(in->fmt, p->pkt) < 0) {
        delete p;
        return nullptr;
    }
    const AVStream* st = in->fmt->streams[p->pkt->stream_index];
    // Stream units to microseconds: 3600 at 1/90000 gives 40000. A missing time becomes INT64_MIN
    // explicitly instead of going through the conversion, while a missing duration becomes 0
    // below.
    auto us = [&](int64_t t) { return t == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(t, st->time_base, AV_TIME_BASE_Q); };
    p->ptsUs = us(p->pkt->pts);
    p->dtsUs = us(p->pkt->dts);
    p->durationUs = p->pkt->duration > 0 ? uint64_t(av_rescale_q(p->pkt->duration, st->time_base, AV_TIME_BASE_Q)) : 0;
    p->hasData = p->pkt->size > 0;
    return p;
}
