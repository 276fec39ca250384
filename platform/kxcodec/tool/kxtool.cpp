// kxtool: runs engine calls from the command line so that results can be checked
// with outside tools (ffprobe, identify, cmp, pactl).
#include "kxcodec.h"

#include <QBuffer>
#include <QImage>

#include "KXSafeWrite.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cinttypes>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Command line front end of the engine: main picks a command by its first word and passes the
// remaining arguments to one function, which parses them, drives the engine's flat calls and turns
// the outcome into an exit code. 0 means success, 1 a job that failed and 2 wrong arguments.
// Output files written here go through kxsafe, which is given the input's path so that it can
// refuse to overwrite it. While a file plays, pictures arrive through a callback and are counted
// in a record guarded by a mutex. Recording, conversion and merging are handed to functions
// defined outside this file.
int usage() {
    std::fprintf(stderr,
                 "usage: kxtool probe FILE\n"
                 "       kxtool thumb FILE OUT.bmp [--at SECONDS] [--size WxH] [--exact]\n"
                 "       kxtool cipher --key N IN OUT\n"
                 "       kxtool decipher --key N IN OUT\n"
                 "       kxtool devices\n"
                 "       kxtool play FILE [--kind K] [--seconds S | --to-end] [--view WxH] [--log] [--seek T --show]\n"
                 "       kxtool snapshot FILE --at T OUT.bmp\n"
                 "       kxtool key IN.png OUT.png --mode M --color 0xRRGGBB\n"
                 "       kxtool record [OPTIONS] OUT\n"
                 "       kxtool record-matrix OUTDIR\n"
                 "       kxtool convert SRC DST [OPTIONS]   (kxtool convert alone lists the options)\n"
                 "       kxtool merge SRC... DST [--format NAME] [--copy]\n");
    return 2;
}

// Passing null to a %s conversion is undefined behaviour, so a text that may be missing is turned
// into an empty one before printing.
const char* orEmpty(const char* s) { return s ? s : ""; }

// Prints one key=value line per property, which keeps the output easy to compare by script. The
// handle is released on both ways out, but closed only where the open succeeded.
int probe(const char* path) {
    KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
    if (KXCodec_InfoOpen(h, path) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", path);
        KXCodec_InfoRelease(h);
        return 1;
    }
    std::printf("format=%s\n", KXCodec_InfoGetFormatName(h));
    std::printf("duration_us=%" PRIu64 "\n", KXCodec_InfoGetDuration(h));
    std::printf("programs=%d\n", KXCodec_InfoGetProgrCount(h));
    std::printf("video_streams=%d\naudio_streams=%d\nsubtitle_streams=%d\n", KXCodec_InfoGetVideoCount(h),
                KXCodec_InfoGetAudioCount(h), KXCodec_InfoGetSubtlCount(h));
    // The picture lines are left out altogether when there is no video, so a script must treat a
    // missing width as "no video" and not expect width=0.
    if (KXCodec_InfoHasVideo(h)) {
        std::printf("width=%d\nheight=%d\n", KXCodec_InfoGetVideoWidth(h), KXCodec_InfoGetVideoHeight(h));
        std::printf("aspect=%d:%d\n", KXCodec_InfoGetVideoAspectRatioX(h), KXCodec_InfoGetVideoAspectRatioY(h));
        std::printf("frame_rate=%u/%u\n", KXCodec_InfoGetVideoFrameRateNum(h), KXCodec_InfoGetVideoFrameRateDen(h));
        std::printf("video_codec=%d\nvideo_codec_name=%s\n", KXCodec_InfoGetVideoCodec(h), KXCodec_InfoGetVideoCodecName(h));
        std::printf("video_bit_rate=%u\nrotation=%d\n", KXCodec_InfoGetVideoBitrate(h), KXCodec_InfoGetVideoRotation(h));
    }
    if (KXCodec_InfoHasAudio(h)) {
        std::printf("audio_codec=%d\naudio_codec_name=%s\n", KXCodec_InfoGetAudioCodec(h), KXCodec_InfoGetAudioCodecName(h));
        std::printf("sample_rate=%u\nchannels=%u\naudio_bit_rate=%u\n", KXCodec_InfoGetAudioSampleRate(h),
                    KXCodec_InfoGetAudioChannels(h), KXCodec_InfoGetAudioBitrate(h));
    }
    static const char* const keys[] = {"title", "artist", "album_artist", "composer", "album", "genre", "disc",
                                       "track", "year", "date", "grouping", "comment", "copyright", "major_brand"};
    // A key for which the engine returns null prints no line at all.
    for (const char* k : keys)
        if (const char* v = KXCodec_InfoGetMetaData(h, k)) std::printf("tag:%s=%s\n", k, v);
    // For the key cover_image the returned pointer is a picture object and not text. It is
    // therefore cast and only asked for its size; printing it with %s would read picture memory as
    // a string.
    if (KXCodecPicture cover = (KXCodecPicture)KXCodec_InfoGetMetaData(h, "cover_image"))
        std::printf("cover_bytes=%d\n", KXCodec_PictureGetSize(cover));
    // The count is signed, so 0 or a negative failure value simply skips the loop below; inside it
    // the index is converted to the unsigned type the chapter calls take.
    const int chapters = KXCodec_InfoGetChapterCount(h);
    std::printf("chapters=%d\n", chapters);
    for (int i = 0; i < chapters; ++i)
        std::printf("chapter:%d start_us=%" PRIu64 " duration_us=%" PRIu64 " title=%s\n", i,
                    KXCodec_InfoGetChapterStartTime(h, uint32_t(i)), KXCodec_InfoGetChapterDuration(h, uint32_t(i)),
                    orEmpty(KXCodec_InfoGetChapterTitle(h, uint32_t(i))));
    KXCodec_InfoClose(h);
    KXCodec_InfoRelease(h);
    return 0;
}

// The one write road (KXSafeWrite.h): never onto `source` (by any name), whole under the
// name or nothing, and the reason on standard error when it cannot.
bool writeFile(const char* path, const unsigned char* data, size_t size, const char* source = nullptr) {
    int error = 0;
    std::vector<std::string> sources;
    // Without a source the list stays empty, and there is no input for the output to be compared
    // with.
    if (source) sources.push_back(source);
    if (kxsafe::writeFile(path, data, size, sources, &error)) return true;
    std::fprintf(stderr, "Error: cannot write %s: %s\n", path, kxsafe::reasonText(error).c_str());
    return false;
}

// Refuses, before any work, an output that is the input itself (the same path, a link to
// it or a hard link of it).
bool outputIsSource(const char* source, const char* out) {
    if (!kxsafe::sameFile(source, out)) return false;
    std::fprintf(stderr, "Error: cannot write %s: %s\n", out, kxsafe::reasonText(kxsafe::IsSource).c_str());
    return true;
}

// FILE and OUT are the first two arguments and the options start at the third. The engine returns
// the picture as one BMP block, which is written unchanged and handed back to the same info handle
// before that handle is closed.
int thumb(int argc, char** argv) {
    if (argc < 2) return usage();
    double at = 0;
    unsigned w = 0, hgt = 0;
    unsigned mode = 1;
    for (int i = 2; i < argc; ++i) {
        // The i + 1 < argc test keeps an option at the very end from reading past the arguments:
        // it then matches no branch and ends in usage().
        if (!std::strcmp(argv[i], "--at") && i + 1 < argc) {
            char* end = nullptr;
            at = std::strtod(argv[++i], &end);
            // strtod leaves end at the start if it read nothing and at the first unread character
            // otherwise, so both "x" and "5x" are refused. Writing !(at >= 0) instead of at < 0
            // also refuses nan, for which every ordered comparison is false.
            if (end == argv[i] || *end || !(at >= 0)) {
                std::fprintf(stderr, "Error: --at needs a time of 0 seconds or more: %s\n", argv[i]);
                return 2;
            }
        }
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            // Both numbers must be read: 640x360 gives 2 conversions, 640 alone gives 1 and ends
            // in usage().
            if (std::sscanf(argv[++i], "%ux%u", &w, &hgt) != 2) return usage();
        } else if (!std::strcmp(argv[i], "--exact")) mode = 0;
        else return usage();
    }
    if (outputIsSource(argv[0], argv[1])) return 1;
    KXCodecInfoHandle h = KXCodec_InfoCreate(-1);
    if (KXCodec_InfoOpen(h, argv[0]) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", argv[0]);
        KXCodec_InfoRelease(h);
        return 1;
    }
    // Seconds become microseconds here, so --at 1.5 asks for time 1500000.
    unsigned char* bmp = KXCodec_InfoGetVideoImage(h, uint64_t(at * 1e6), mode, w, hgt, 0);
    int rc = 1;
    if (!bmp) {
        std::fprintf(stderr, "Error: no picture\n");
    } else {
        // A BMP header holds the file size in bytes 2 to 5, lowest byte first, so the length comes
        // from the picture itself: 36 00 01 00 gives 0x00010036 = 65590. Each byte is widened to
        // uint32_t before its shift, because a byte promoted to int could overflow when shifted by
        // 24.
        const uint32_t size = uint32_t(bmp[2]) | uint32_t(bmp[3]) << 8 | uint32_t(bmp[4]) << 16 | uint32_t(bmp[5]) << 24;
        if (writeFile(argv[1], bmp, size, argv[0])) {
            std::printf("%dx%d %u bytes\n", KXCodec_ImageGetWidth(bmp), KXCodec_ImageGetHeight(bmp), size);
            rc = 0;
        }
        // Runs whether or not the write succeeded, so a refused output does not leak the picture.
        KXCodec_InfoFreeVideoImage(h, bmp);
    }
    KXCodec_InfoClose(h);
    KXCodec_InfoRelease(h);
    return rc;
}

// Copies IN to OUT through an engine stream that reads IN with the key: the cipher is its
// own inverse, so the same read enciphers plain bytes and deciphers enciphered ones. OUT
// goes the one write road: never onto IN by any name, whole under its name or not at all.
int cipher(int argc, char** argv) {
    // The order is fixed: --key, N, IN, OUT.
    if (argc != 4 || std::strcmp(argv[0], "--key") != 0) return usage();
    // Base 0 lets the key be typed in decimal or as 0x hexadecimal.
    const uint32_t key = uint32_t(std::strtoul(argv[1], nullptr, 0));
    kxsafe::Writer out;
    // The output is opened first and told about IN, so a clash between the two is found before
    // anything is read.
    if (!out.open(argv[3], {argv[2]})) {
        std::fprintf(stderr, "Error: cannot write %s: %s\n", argv[3], out.reason().c_str());
        return 1;
    }
    KXCodecStreamHandle in = KXCodec_StreamOpenFile(argv[2], 0);
    if (!in) {
        std::fprintf(stderr, "Error: cannot read %s\n", argv[2]);
        return 1;
    }
    // The key has to be set between the open and the first read, or the first block would be
    // copied without passing through the cipher.
    KXCodec_StreamSetCryptKey(in, key);
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        const int64_t got = KXCodec_StreamRead(in, buf.data(), buf.size());
        // A negative count is a read error, not the end of the input. Marking the writer as failed
        // lets commit() below report it, instead of a shortened copy being taken for a whole one.
        if (got < 0) out.fail(EIO);
        if (got <= 0 || !out.write(buf.data(), size_t(got))) break;
    }
    KXCodec_StreamRelease(in);
    // A write that failed in the loop only ended the loop; its reason is reported here.
    if (!out.commit()) {
        std::fprintf(stderr, "Error: cannot write %s: %s\n", argv[3], out.reason().c_str());
        return 1;
    }
    return 0;
}

// Prints one device name per line. An empty list prints nothing and is still a success.
int devices() {
    KXCodecDeviceList list = KXCodec_DeviceListCreate(2);
    const int n = KXCodec_DeviceListGetCount(list);
    for (int i = 0; i < n; ++i) std::printf("%s\n", KXCodec_DeviceListGetName(list, i));
    KXCodec_DeviceListRelease(list);
    return 0;
}

// Shared by play() and the picture callback, so m is held for every access once the callback is
// installed. lastTime starts at -1 so that a first picture at time 0 counts as later. Once rising
// is false it stays false.
struct PlayLog {
    std::mutex m;
    bool print = false;
    int count = 0;
    int64_t lastTime = -1;
    bool rising = true;
};

// The frame is lent only for the call, so its values are read here and no pointer is kept. An
// equal time also breaks the order: times 0, 40000, 40000 leave count at 3 and rising false.
uint32_t onPicture(void* user, void* frame) {
    auto* log = static_cast<PlayLog*>(user);
    std::lock_guard<std::mutex> lock(log->m);
    const int64_t t = KXCodec_FrameGetTime(frame);
    if (t <= log->lastTime) log->rising = false;
    log->lastTime = t;
    ++log->count;
    if (log->print)
        std::printf("frame time_us=%" PRId64 " size=%dx%d format=%d\n", t, KXCodec_FrameGetVideoWidth(frame),
                    KXCodec_FrameGetVideoHeight(frame), KXCodec_FrameGetVideoFormat(frame));
    // Without the flush, lines written into a pipe would sit in the buffer, and a tool following
    // the output would see them late.
    std::fflush(stdout);
    return 1;
}

// Plays the file or, with --seek, only moves to a time and optionally shows the picture there. The
// output size and the callback are set before the open so that they already apply to the first
// picture.
int play(int argc, char** argv) {
    if (argc < 1) return usage();
    int kind = -1;
    double seconds = -1, seek = -1;  // no --seconds: play to the end
    bool show = false, toEnd = false;
    int viewW = -1, viewH = -1;  // pictures at the size a view shows them (a player window's)
    PlayLog log;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--kind") && i + 1 < argc) kind = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seek") && i + 1 < argc) seek = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--log")) log.print = true;
        else if (!std::strcmp(argv[i], "--show")) show = true;
        else if (!std::strcmp(argv[i], "--to-end")) toEnd = true;
        else if (!std::strcmp(argv[i], "--view") && i + 1 < argc) {
            // The signs are checked only for a typed size. Without --view the defaults of -1 go on
            // to PlayerSetOutputSize as they are.
            if (std::sscanf(argv[++i], "%dx%d", &viewW, &viewH) != 2 || viewW <= 0 || viewH <= 0) return usage();
        } else return usage();
    }
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(kind);
    KXCodec_PlayerSetOutputSize(p, viewW, viewH);
    KXCodec_PlayerSetVideoFrameHandle(p, onPicture, &log);
    if (KXCodec_PlayerOpenFile(p, argv[0], 0, 0, 0, 0) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", argv[0]);
        KXCodec_PlayerRelease(p);
        return 1;
    }
    int rc = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    // With --seek the player is never started; a picture is asked for only if --show is given too.
    if (seek >= 0) {
        KXCodec_PlayerSeek(p, uint64_t(seek * 1e6));
        if (show) {
            {
                // Resetting the count and switching printing on under the lock makes the printed
                // lines and the final count refer to what arrives after the seek, not to pictures
                // delivered earlier.
                std::lock_guard<std::mutex> lock(log.m);
                log.count = 0;
                log.print = true;
            }
            KXCodec_PlayerShowVideoFrame(p);
            // Gives the picture time to arrive if it is delivered after the call has returned.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    } else {
        KXCodec_PlayerPlay(p);
        // --to-end wins over --seconds. The limit of 600 seconds ends the wait even if the player
        // never reports completion, and the short sleep keeps played_seconds close to the real
        // end.
        if (toEnd || seconds < 0) {
            while (KXCodec_PlayerIsCompleted(p) != 1 && elapsed() < 600)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::printf("played_seconds=%.3f\n", elapsed());
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
        KXCodec_PlayerPause(p);
    }
    // The callback is removed before the totals are printed, so that no picture changes them
    // afterwards, and before log, a local variable the engine points to, goes out of scope.
    KXCodec_PlayerSetVideoFrameHandle(p, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(log.m);
        std::printf("callbacks=%d rising=%d play_time_us=%" PRIu64 "\n", log.count, log.rising ? 1 : 0,
                    KXCodec_PlayerGetPlayTime(p));
    }
    KXCodec_PlayerStop(p);
    KXCodec_PlayerClose(p);
    KXCodec_PlayerRelease(p);
    return rc;
}

// Unlike thumb, this takes the picture from a player: open, seek to T, capture. The arguments have
// the fixed order FILE --at T OUT.
int snapshot(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "--at") != 0) return usage();
    if (outputIsSource(argv[0], argv[3])) return 1;
    // -3 is KX_PLAYER_SILENT.
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-3);
    if (KXCodec_PlayerOpenFile(p, argv[0], 0, 0, 0, 0) != 1) {
        std::fprintf(stderr, "Error: cannot open %s\n", argv[0]);
        KXCodec_PlayerRelease(p);
        return 1;
    }
    // The seek must come before the capture, which is given no time of its own. A T of 2.5 becomes
    // 2500000 microseconds.
    KXCodec_PlayerSeek(p, uint64_t(std::atof(argv[2]) * 1e6));
    unsigned char* bmp = KXCodec_PlayerCaptureVideoImage(p, 0, 0, 0);
    int rc = 1;
    if (!bmp) {
        std::fprintf(stderr, "Error: no picture\n");
    } else if (writeFile(argv[3], bmp, KXCodec_PlayerGetVideoImageSize(p, bmp), argv[0])) {
        std::printf("%dx%d\n", KXCodec_ImageGetWidth(bmp), KXCodec_ImageGetHeight(bmp));
        rc = 0;
    }
    KXCodec_PlayerFreeVideoImage(p, bmp);
    KXCodec_PlayerClose(p);
    KXCodec_PlayerRelease(p);
    return rc;
}

// Runs a picture through the frame pipeline's key colour.
int key(int argc, char** argv) {
    if (argc < 2) return usage();
    int mode = 2;
    // Pure green unless --color says otherwise.
    uint32_t color = 0x00FF00;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) mode = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--color") && i + 1 < argc) color = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else return usage();
    }
    QImage in(QString::fromLocal8Bit(argv[0]));
    if (in.isNull()) {
        std::fprintf(stderr, "Error: cannot read %s\n", argv[0]);
        return 1;
    }
    in = in.convertToFormat(QImage::Format_ARGB32);
    // Track and frame must agree on format and size, so both are taken from the same image. On a
    // little-endian machine a Format_ARGB32 pixel lies in memory as B, G, R, A, which is why Qt's
    // pixels can be passed as BGRA without reordering.
    KXCodecTrackHandle track = KXCodec_TrackCreate(1);
    KXCodec_TrackSetCodec(track, KX_FOURCC_KXRM);
    KXCodec_TrackSetFormat(track, KX_PIX_BGRA);
    KXCodec_TrackSetVideoSize(track, uint32_t(in.width()), uint32_t(in.height()));
    // Kind 1 is KX_PLAYER_PIPELINE: the single picture is drawn through by PlayerFrameStep below,
    // without starting playback.
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(1);
    KXCodec_PlayerOpenTrack(p, track, 0, 0);
    KXCodec_PlayerSetKeyColor(p, mode, color, 0, 0);
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, KX_PIX_BGRA);
    KXCodec_FrameSetVideoSize(f, uint32_t(in.width()), uint32_t(in.height()));
    // The image lives until the end of the function, after player and track are released, so its
    // pixels stay valid throughout. The row length is passed because rows may be padded.
    KXCodec_FrameSetVideoData(f, 0, in.constBits(), int32_t(in.bytesPerLine()));
    KXCodec_TrackPushFrame(track, f);
    KXCodec_FrameRelease(f);
    int rc = 1;
    // rc stays 1 unless the step, the encoding and the write all succeed, so any of these failures
    // leads to the one message below.
    if (KXCodec_PlayerFrameStep(p, 1)) {
        KXCodecFrameHandle out = KXCodec_PlayerGetVideoFrame(p);
        // This QImage only wraps the frame's memory and is valid until FrameRelease; copy() below
        // makes an image that owns its pixels.
        QImage img(KXCodec_FrameGetVideoData(out, 0), KXCodec_FrameGetVideoWidth(out), KXCodec_FrameGetVideoHeight(out),
                   KXCodec_FrameGetVideoStride(out, 0), QImage::Format_ARGB32);
        // Encoded in memory, then written by the one write road.
        QByteArray png;
        QBuffer buffer(&png);
        if (buffer.open(QIODevice::WriteOnly) && img.copy().save(&buffer, "PNG") &&
            writeFile(argv[1], reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()), argv[0]))
            rc = 0;
        KXCodec_FrameRelease(out);
    }
    if (rc) std::fprintf(stderr, "Error: keying failed\n");
    // The player goes first because it reads from the track.
    KXCodec_PlayerClose(p);
    KXCodec_PlayerRelease(p);
    KXCodec_TrackRelease(track);
    return rc;
}

}  // namespace

// These two stand outside the unnamed namespace because they are linked from other source files.
// Each serves two commands, which is why cmd is passed along.
int kxtoolRecord(const std::string& cmd, int argc, char** argv);
int kxtoolConvert(const std::string& cmd, int argc, char** argv);

// Commands receive argc - 2 and argv + 2, so their own first argument is argv[0]: for "kxtool
// thumb a.mp4 b.bmp" thumb() sees argc 2 and a.mp4 first. The log variable is set without
// overwriting, so a value from the caller's environment wins.
int main(int argc, char** argv) {
    // The engine's own error lines give the reason a job failed.
    setenv("KXCODEC_LOG", "1", 0);
    // A file-size limit makes a write fail with its reason (EFBIG), not end the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    // Any other number of arguments falls through to usage() at the end.
    if (cmd == "probe" && argc == 3) return probe(argv[2]);
    if (cmd == "thumb") return thumb(argc - 2, argv + 2);
    if (cmd == "cipher" || cmd == "decipher") return cipher(argc - 2, argv + 2);
    if (cmd == "devices") return devices();
    if (cmd == "play") return play(argc - 2, argv + 2);
    if (cmd == "snapshot") return snapshot(argc - 2, argv + 2);
    if (cmd == "key") return key(argc - 2, argv + 2);
    if (cmd == "record" || cmd == "record-matrix") return kxtoolRecord(cmd, argc - 2, argv + 2);
    if (cmd == "convert" || cmd == "merge") return kxtoolConvert(cmd, argc - 2, argv + 2);
    return usage();
}
