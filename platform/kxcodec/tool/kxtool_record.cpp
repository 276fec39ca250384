// kxtool record / record-matrix: synthetic pictures and sound pushed into the recorder
// on an injected clock, so that the timing of the written file is exact.
#include "kxcodec.h"
#include "kxcodec_testing.h"
#include "kx_recorder_testing.h"
#include "KXMadeFiles.h"
#include "KXSafeWrite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Turns command-line options into a short synthetic recording and pushes it through the recorder
// tick by tick. The entry point hands over either to the single-recording parser or to a table
// run; both fill an Options and call runRecording, whose result code becomes the exit code or a
// line of the report. The loop there moves a shared atomic clock in 10 ms steps, so the written
// timing does not depend on how fast the machine is. Pictures, sound blocks, pauses and the
// optional click are placed against that clock. A signal handler shares one flag with the loop,
// which then ends early and still stops the recorder in the normal way.
int kxtoolRecord(const std::string& cmd, int argc, char** argv);

namespace {

// The defaults are usable as they stand, and the matrix overrides just the fields it needs. Times
// are in seconds, and a negative time means the feature is off.
struct Options {
    double seconds = 3, fps = 25;
    unsigned width = 1280, height = 720;
    std::string format = "mp4";
    int32_t vcodec = KX_CODEC_H264, acodec = KX_CODEC_AAC;
    double flashAt = -1, clickAt = -1, pauseFrom = -1, pauseTo = -1;
    bool tone = false;
    bool progress = false;  // prints the recorded time once a second of it
    std::string clickFile;
    std::string out;
};

// Returns the usage exit code so that a caller can write `return recordUsage()`. It stays apart
// from 1 (start refused) and 3 (other failures).
int recordUsage() {
    std::fprintf(stderr,
                 "usage: kxtool record [--seconds S] [--fps F] [--size WxH] [--format NAME] [--vcodec ID] [--acodec ID]\n"
                 "                     [--flash-at T] [--click-at T] [--click-file F] [--pause A:B] [--tone] [--progress] OUT\n"
                 "       kxtool record-matrix OUTDIR\n");
    return 2;
}

// Appends the low `n` bytes of `v`, lowest first, as WAV fields need: putLE(b, 44100, 4) adds 44
// AC 00 00 (hex).
void putLE(std::vector<uint8_t>& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A short loud burst as a 16-bit stereo WAV file, written to `fd` (closed).
bool writeClick(int fd) {
    // 44100 / 20 = 2205 frames, which is 50 ms. At 4 bytes a frame the sound data is 8820 bytes.
    const int rate = 44100, frames = rate / 20;
    std::vector<uint8_t> b;
    const char* riff = "RIFF";
    b.insert(b.end(), riff, riff + 4);
    // The RIFF size counts what follows this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36. With 8820 data bytes the field holds 8856 and the whole file is
    // 8864 bytes.
    putLE(b, 36 + frames * 4, 4);
    const char* wave = "WAVEfmt ";
    b.insert(b.end(), wave, wave + 8);
    // Chunk length 16, PCM, 2 channels, sample rate, bytes per second, bytes per frame, bits per
    // sample. The 4 and the 16 must change together with the sample layout pushed below.
    putLE(b, 16, 4); putLE(b, 1, 2); putLE(b, 2, 2); putLE(b, rate, 4); putLE(b, rate * 4, 4); putLE(b, 4, 2); putLE(b, 16, 2);
    const char* data = "data";
    b.insert(b.end(), data, data + 4);
    putLE(b, frames * 4, 4);
    for (int i = 0; i < frames; ++i) {
        const int16_t v = int16_t(20000 * std::sin(2 * M_PI * 1000.0 * i / rate));
        putLE(b, uint16_t(v), 2);
        putLE(b, uint16_t(v), 2);
    }
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it. When it fails the
    // descriptor is still ours, hence the close below.
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first in the expression so that it runs even after a short write. It also
    // flushes, so a full disk may show up only here.
    return std::fclose(f) == 0 && ok;
}

// The user's own folder: a real folder (not a link), owned by us, closed to others.
bool privateFolder(const char* dir) {
    struct stat st;
    // The order matters: an unset variable arrives as null and must be caught before it is read,
    // and `st` holds something only after lstat has succeeded. Any permission bit for group or
    // others refuses the folder, so 0700 passes and 0750 does not.
    return dir && *dir == '/' && lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// The click sound in a private place: $XDG_RUNTIME_DIR when it is the user's own, else a
// folder made for it (0700) under the temporary folder. Created new, never through a
// link. `made` names the folder made, removed with the file.
std::string writePrivateClick(std::string& made) {
    auto create = [&](const std::string& dir) -> std::string {
        // A temporary file of the write road's (".kxtool-click.wav.XXXXXX"), recorded before
        // it exists (and then by its inode), as its folder is, so that a later start removes
        // what a kill leaves at any point.
        std::string path, pending;
        const int fd = kxsafe::openTemp(dir + "/kxtool-click.wav", &path, &pending);
        if (fd < 0) return {};
        kxmade::note(path, kxmade::Kind::Temporary, fd);
        kxmade::forget(pending);
        // writeClick closes `fd` on each of its paths, so it must not be closed again here; a
        // half-written file is removed.
        if (!writeClick(fd)) {
            kxmade::remove(path);
            return {};
        }
        return path;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (privateFolder(runtime)) {
        const std::string path = create(runtime);
        // A failure in the runtime folder is not final; the temporary folder is tried next. `made`
        // stays empty on this path, so the user's own folder is never removed.
        if (!path.empty()) return path;
    }
    const char* tmp = std::getenv("TMPDIR");
    // A relative or unset TMPDIR is passed over in favour of /tmp. mkdtemp then writes the final
    // name over the XXXXXX in place, so `folder` has to be a writable string.
    std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kxtool-XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    if (!privateFolder(folder.c_str())) {
        rmdir(folder.c_str());
        return {};
    }
    kxmade::note(folder, kxmade::Kind::Folder);
    const std::string path = create(folder);
    // `made` is set only when the file exists too; otherwise the folder is removed at once and the
    // caller has nothing to clean up.
    if (path.empty()) kxmade::remove(folder);
    else made = folder;
    return path;
}

// The file goes first so that the folder is empty when its turn comes. Either name may be empty,
// which means there is nothing of that kind to remove.
void removePrivateClick(const std::string& file, const std::string& made) {
    if (!file.empty()) kxmade::remove(file);
    if (!made.empty()) kxmade::remove(made);
}

// What onFrame needs to place the click. The recorder holds a plain pointer to it, so it has to
// outlive the recorder; `done` makes the click a one-time event.
struct ClickState {
    double clickAt = -1, fps = 25;
    std::string file;
    bool done = false;
};

int onFrame(void* user, void* output, unsigned int event, void* frame) {
    auto* c = static_cast<ClickState*>(user);
    if (event != 1 || c->done || c->clickAt < 0) return 1;
    const int64_t t = KXCodec_FrameGetTime(frame);
    // Half a frame of slack picks the frame nearest to the wanted time. At 25 fps it is 20000 us,
    // so a click at 1.0 s goes with the first frame stamped 980000 us or later.
    if (t + int64_t(500000 / c->fps) >= int64_t(c->clickAt * 1e6)) {
        // Set before the attempt, so a sound file that cannot be loaded is not tried again on each
        // later frame. The click is played at the frame's own time, not at `clickAt`, which keeps
        // picture and sound together.
        c->done = true;
        if (KXCodec_RecorderSetSoundFile(output, c->file.c_str()) == 1) KXCodec_RecorderPlaySoundAt(output, uint64_t(t), 0);
    }
    return 1;
}

// The recording clock the tool drives; the recorder's threads read it.
std::atomic<int64_t> gNow{0};

// A termination signal ends the recording the way the end of its time does: the
// file is finished, not cut.
volatile std::sig_atomic_t gStopSignal = 0;

// Nothing but a store into a sig_atomic_t is done here, since little else is allowed in a signal
// handler. The recording loop polls the flag once per tick.
void onStopSignal(int sig) { gStopSignal = sig; }

void catchStopSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Returns 0 on success, 1 when the recorder refused to start (no file is left), 3 on other failures.
int runRecording(const Options& o) {
    // The clock goes in before the recorder exists, so that no time is taken from the real one.
    // Each run sets it back to the same starting value, which lets the matrix call this function
    // repeatedly.
    kxcodec_testing::setClock([] { return gNow.load(); });
    gNow = 1000000;
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, o.vcodec);
    KXCodec_ConfigSetAudioCodec(cfg, o.acodec);
    if (o.vcodec == KX_CODEC_H264) {
        KXCodec_ConfigSetVideoEncodeOption(cfg, 2);
        KXCodec_ConfigSetVideoProfile(cfg, 66);
    }
    KXCodec_ConfigSetVideoSize(cfg, o.width, o.height);
    // The rate is passed as a fraction over 100, so two decimals survive: 29.97 becomes 2997/100,
    // while 23.976 is rounded to 2398/100.
    KXCodec_ConfigSetFrameRate(cfg, uint32_t(std::lround(o.fps * 100)), 100);
    KXCodec_ConfigSetAudioChannels(cfg, 2);
    KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(o.out.c_str(), 1);
    if (!out) {
        KXCodec_ConfigRelease(cfg);
        std::fprintf(stderr, "Error: cannot create %s\n", o.out.c_str());
        return 3;
    }
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    ClickState click;
    click.clickAt = o.clickAt;
    click.fps = o.fps;
    click.file = o.clickFile;
    std::string madeFolder;
    // Only a click file made here is removed at the end; one named by the caller is left alone. If
    // making it fails, a message is printed and the recording still goes on.
    const bool ownClick = o.clickAt >= 0 && click.file.empty();
    if (ownClick) {
        click.file = writePrivateClick(madeFolder);
        if (click.file.empty()) std::fprintf(stderr, "Error: cannot create a private file for the click sound\n");
    }
    // Set before the start so that the first frame already passes through onFrame.
    KXCodec_RecorderSetCallback(rec, onFrame, &click);
    const int started = KXCodec_RecorderStart(rec, out, o.format.c_str(), cfg);
    // The configuration and the stream are let go whether or not the start worked; from here on
    // only the recorder handle is used.
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(out);
    if (started != 1) {
        KXCodec_RecorderRelease(rec);
        kxcodec_testing::clearClock();
        if (ownClick) removePrivateClick(click.file, madeFolder);
        return 1;
    }
    // A zero width or height goes to the configuration unchanged, but the pictures need a real
    // size and fall back to 320 or 240.
    const int w = int(o.width ? o.width : 320), h = int(o.height ? o.height : 240);
    std::vector<uint8_t> pic(size_t(w) * h * 4);
    std::vector<float> sound(1024 * 2);
    KXCodecFrameHandle vf = KXCodec_FrameCreate();
    KXCodecFrameHandle af = KXCodec_FrameCreate();
    // Times in the loop are microseconds counted from `start`; one tick is 10 ms.
    const int64_t start = gNow, tick = 10000;
    const int64_t total = int64_t(o.seconds * 1e6);
    // `pausedAt` is -1 before the pause, the pause's start time during it and -2 afterwards, so a
    // negative value means running. `paused` sums the time to leave out, and `lastSlot` starts at
    // -1 so that slot 0 is drawn.
    int64_t paused = 0, pausedAt = -1, nextBlock = 0, captureSamples = 0, lastSlot = -1;
    catchStopSignals();
    int64_t t = 0;
    int64_t reported = 0;
    for (; t <= total; t += tick) {
        if (gStopSignal) break;
        if (KXCodec_RecorderGetState(rec) == 2) break;  // writing failed: finish what was written
        // Progress counts recorded time, not clock time. With a pause from 1 s to 2 s, "recorded
        // 1000 ms" is printed at t = 1 s and "recorded 2000 ms" at t = 3 s.
        if (o.progress && t - paused - reported >= 1000000 && pausedAt < 0) {
            reported = t - paused;
            std::printf("recorded %lld ms\n", (long long)(reported / 1000));
            std::fflush(stdout);
        }
        // The clock moves before anything else in the tick, so that pause, resume and the pushed
        // frames all see the time of this tick.
        gNow = start + t;
        // The pause covers A up to but not including B, so equal ends give no pause. After the
        // resume `t` is already past B, which keeps this branch from being taken again.
        if (o.pauseFrom >= 0 && pausedAt < 0 && t >= int64_t(o.pauseFrom * 1e6) && t < int64_t(o.pauseTo * 1e6)) {
            KXCodec_RecorderPause(rec);
            pausedAt = t;
        }
        if (pausedAt >= 0 && t >= int64_t(o.pauseTo * 1e6)) {
            KXCodec_RecorderResume(rec);
            paused += t - pausedAt;
            pausedAt = -2;
        }
        // The last tick still moves the clock and may resume, but pushes nothing. 3 s at 25 fps
        // therefore gives slots 0 to 74, which is 75 pictures and not 76.
        if (t == total) break;
        const int64_t r = t - paused;
        // Number of the picture due at recorded time `r`; the tiny addend keeps a product just
        // below a whole number from falling one slot back. At 25 fps, r = 80000 gives slot 2. At
        // most one picture is pushed per tick, so at 200 fps only every second slot is drawn.
        const int64_t slot = int64_t(std::floor(r * o.fps / 1e6 + 1e-9));
        if (pausedAt < 0 && slot != lastSlot) {
            lastSlot = slot;
            // The flash fills exactly one slot, the one nearest to the wanted time: 1.0 s at 25
            // fps is slot 25. The time is counted without the pause.
            const bool flash = o.flashAt >= 0 && slot == int64_t(std::llround(o.flashAt * o.fps));
            for (int y = 0; y < h; ++y) {
                uint8_t* row = pic.data() + size_t(y) * w * 4;
                for (int x = 0; x < w; ++x) {
                    // A diagonal ramp from 40 to 103 that moves by 4 per slot, so neighbouring
                    // pictures differ. At x = y = 0, slot 3 gives 40 + 12 = 52 for blue and 26 for
                    // green.
                    const uint8_t v = flash ? 255 : uint8_t(40 + ((x + y + slot * 4) & 63));
                    row[x * 4] = v;
                    row[x * 4 + 1] = flash ? 255 : uint8_t(v / 2);
                    row[x * 4 + 2] = flash ? 255 : uint8_t(60);
                    row[x * 4 + 3] = 255;
                }
            }
            KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
            KXCodec_FrameSetVideoSize(vf, uint32_t(w), uint32_t(h));
            KXCodec_FrameSetVideoData(vf, 0, pic.data(), w * 4);
            KXCodec_RecorderPushVideoFrame(rec, vf);
            // The same buffer serves each picture. Waiting here means that it is redrawn, and the
            // clock moved on, only after the recorder has caught up.
            kxcodec_testing::recorderWaitIdle(rec);
        }
        // System sound: 1024-frame blocks stamped with their capture time.
        while (nextBlock <= t) {
            // Sound keeps coming during a pause, unlike the pictures. The phase comes from the
            // running sample number, so the tone goes on without a jump from block to block;
            // without --tone the blocks are still sent, as silence.
            for (int i = 0; i < 1024; ++i) {
                const float v = o.tone ? float(0.3 * std::sin(2 * M_PI * 440.0 * double(captureSamples + i) / 44100)) : 0.0f;
                sound[size_t(i) * 2] = v;
                sound[size_t(i) * 2 + 1] = v;
            }
            KXCodec_FrameSetSampleFormat(af, KX_SAMPLE_FLT);
            KXCodec_FrameSetSampleRate(af, 44100);
            KXCodec_FrameSetChannels(af, 2);
            KXCodec_FrameSetAudioData(af, sound.data(), 1024);
            KXCodec_FrameSetTime(af, captureSamples * 1000000 / 44100);
            KXCodec_RecorderPushAudioFrame(rec, af);
            captureSamples += 1024;
            // After the first block, which goes out at once, a block is due when its last sample
            // would have been captured. The second one is stamped 23219 us but due at 46439 us, so
            // it is pushed at the 50000 us tick.
            nextBlock = (captureSamples + 1024) * 1000000 / 44100;
        }
    }
    // When the length is not a multiple of the tick, `t` has stepped past `total`; the clock is
    // held at the exact end so that the recording does not grow. After a signal `t` is the smaller
    // one.
    gNow = start + std::min(t, total);
    const int stopped = KXCodec_RecorderStop(rec);
    if (gStopSignal) std::printf("stopped by signal %d\n", int(gStopSignal));
    std::printf("frames written %lld, late %lld, dropped %lld, record time %llu us\n",
                (long long)kxcodec_testing::recorderWrittenFrames(rec), (long long)kxcodec_testing::recorderLateFrames(rec),
                (long long)kxcodec_testing::recorderDroppedFrames(rec), (unsigned long long)KXCodec_RecorderGetRecordTime(rec));
    // The recorder goes before the things it uses: its threads read the injected clock, and its
    // callback reads `click` and the click file.
    KXCodec_RecorderClose(rec);
    KXCodec_RecorderRelease(rec);
    KXCodec_FrameRelease(vf);
    KXCodec_FrameRelease(af);
    kxcodec_testing::clearClock();
    if (ownClick) removePrivateClick(click.file, madeFolder);
    return stopped == 1 ? 0 : 3;
}

int record(int argc, char** argv) {
    // The engine's failure lines (a full disk says so) reach the caller.
    setenv("KXCODEC_LOG", "1", 0);
    Options o;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches none of its branches and ends in
        // the "--" test below, which prints the usage.
        const bool more = i + 1 < argc;
        if (a == "--seconds" && more) o.seconds = std::atof(argv[++i]);
        else if (a == "--fps" && more) o.fps = std::atof(argv[++i]);
        else if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%ux%u", &o.width, &o.height) != 2) return recordUsage();
        } else if (a == "--format" && more) o.format = argv[++i];
        else if (a == "--vcodec" && more) o.vcodec = int32_t(std::strtol(argv[++i], nullptr, 0));
        else if (a == "--acodec" && more) o.acodec = int32_t(std::strtol(argv[++i], nullptr, 0));
        else if (a == "--flash-at" && more) o.flashAt = std::atof(argv[++i]);
        else if (a == "--click-at" && more) o.clickAt = std::atof(argv[++i]);
        else if (a == "--click-file" && more) o.clickFile = argv[++i];
        else if (a == "--pause" && more) {
            // Equal ends are accepted and simply mean no pause; an end before the start is
            // refused.
            if (std::sscanf(argv[++i], "%lf:%lf", &o.pauseFrom, &o.pauseTo) != 2 || o.pauseTo < o.pauseFrom) return recordUsage();
        } else if (a == "--tone") o.tone = true;
        else if (a == "--progress") o.progress = true;
        else if (a.rfind("--", 0) == 0 || !o.out.empty()) return recordUsage();
        else o.out = a;
    }
    // atof gives 0 for text that is no number, so a mistyped length or rate is caught here as
    // well.
    if (o.out.empty() || o.seconds <= 0 || o.fps <= 0) return recordUsage();
    const int rc = runRecording(o);
    // Only the refused start needs a message here; an output that cannot be created has already
    // been reported by runRecording.
    if (rc == 1) std::fprintf(stderr, "Error: the recorder cannot write %s\n", o.format.c_str());
    return rc;
}

// One row of the format tables: container, codecs, and what a probe must report.
struct Row {
    // `container` is the format name given to the recorder and `ext` only shapes the file name;
    // the two often differ, as in "matroska" and "mkv".
    const char* container;
    int32_t vcodec, acodec;
    const char* vname;  // "" = no video stream
    const char* aname;  // "" = no audio stream
    const char* ext;
};

// The position of a row becomes part of its file name, row0_mp4.mp4 for the first, so a row put in
// the middle renumbers those after it. The number also keeps rows with the same container apart.
const Row kRows[] = {
    {"mp4", KX_CODEC_H264, KX_CODEC_AAC, "h264", "aac", "mp4"},
    {"mp4", KX_CODEC_HEVC, KX_CODEC_AAC, "hevc", "aac", "mp4"},
    {"mp4", KX_CODEC_MPEG4, KX_CODEC_MP3, "mpeg4", "mp3", "mp4"},
    {"mov", KX_CODEC_PRORES, KX_CODEC_PCM_S16LE, "prores", "pcm_s16le", "mov"},
    {"mov", KX_CODEC_MJPEG, KX_CODEC_ALAC, "mjpeg", "alac", "mov"},
    {"mov", KX_CODEC_PNG, KX_CODEC_PCM_S24BE, "png", "pcm_s24be", "mov"},
    {"mov", KX_CODEC_H264, KX_CODEC_ADPCM_IMA_QT, "h264", "adpcm_ima_qt", "mov"},
    {"3gp", KX_CODEC_H263, KX_CODEC_AAC, "h263", "aac", "3gp"},
    {"3g2", KX_CODEC_MPEG4, KX_CODEC_AAC, "mpeg4", "aac", "3g2"},
    {"ipod", KX_CODEC_H264, KX_CODEC_AAC, "h264", "aac", "m4v"},
    {"f4v", KX_CODEC_H264, KX_CODEC_AAC, "h264", "aac", "f4v"},
    {"avi", KX_CODEC_XVID, KX_CODEC_MP3, "mpeg4", "mp3", "avi"},
    {"avi", KX_CODEC_DX50, KX_CODEC_MP2, "mpeg4", "mp2", "avi"},
    {"avi", KX_CODEC_MSMPEG4V3, KX_CODEC_PCM_U8, "msmpeg4v3", "pcm_u8", "avi"},
    {"avi", KX_CODEC_MJPEG, KX_CODEC_PCM_S16LE, "mjpeg", "pcm_s16le", "avi"},
    {"asf", KX_CODEC_WMV1, KX_CODEC_WMAV1, "wmv1", "wmav1", "wmv"},
    {"asf", KX_CODEC_WMV2, KX_CODEC_WMAV2, "wmv2", "wmav2", "wmv"},
    {"flv", KX_CODEC_FLV1, KX_CODEC_MP3, "flv1", "mp3", "flv"},
    {"flv", KX_CODEC_H264, KX_CODEC_ADPCM_SWF, "h264", "adpcm_swf", "flv"},
    {"matroska", KX_CODEC_H264, KX_CODEC_FLAC, "h264", "flac", "mkv"},
    {"matroska", KX_CODEC_MPEG2VIDEO, KX_CODEC_EAC3, "mpeg2video", "eac3", "mkv"},
    {"matroska", KX_CODEC_MPEG4, KX_CODEC_DTS, "mpeg4", "dts", "mkv"},
    {"matroska", KX_CODEC_H264, KX_CODEC_PCM_F32LE, "h264", "pcm_f32le", "mkv"},
    {"webm", KX_CODEC_VP8, KX_CODEC_VORBIS, "vp8", "vorbis", "webm"},
    {"webm", KX_CODEC_VP9, KX_CODEC_VORBIS, "vp9", "vorbis", "webm"},
    {"mpegts", KX_CODEC_MPEG2VIDEO, KX_CODEC_MP2, "mpeg2video", "mp2", "ts"},
    {"mpegts", KX_CODEC_H264, KX_CODEC_AC3, "h264", "ac3", "ts"},
    {"ogg", KX_CODEC_THEORA, KX_CODEC_VORBIS, "theora", "vorbis", "ogv"},
    {"mpeg", KX_CODEC_MPEG1VIDEO, KX_CODEC_MP2, "mpeg1video", "mp2", "mpg"},
    {"vob", KX_CODEC_MPEG2VIDEO, KX_CODEC_AC3, "mpeg2video", "ac3", "vob"},
    {"dvd", KX_CODEC_MPEG2VIDEO, KX_CODEC_MP2, "mpeg2video", "mp2", "vob"},
    {"vcd", KX_CODEC_MPEG1VIDEO, KX_CODEC_MP2, "mpeg1video", "mp2", "mpg"},
    {"dv", KX_CODEC_DVVIDEO, KX_CODEC_PCM_S16LE, "dvvideo", "pcm_s16le", "dv"},
    {"swf", KX_CODEC_FLV1, KX_CODEC_MP3, "flv1", "mp3", "swf"},
    {"gif", KX_CODEC_GIF, KX_CODEC_NONE, "gif", "", "gif"},
    {"apng", KX_CODEC_APNG, KX_CODEC_NONE, "apng", "", "apng"},
    {"webp", KX_CODEC_WEBP, KX_CODEC_NONE, "webp", "", "webp"},
    {"bmp", KX_CODEC_BMP, KX_CODEC_NONE, "bmp", "", "bmp"},
    {"png", KX_CODEC_PNG, KX_CODEC_NONE, "png", "", "png"},
    {"tiff", KX_CODEC_TIFF, KX_CODEC_NONE, "tiff", "", "tiff"},
    {"jpeg", KX_CODEC_MJPEG, KX_CODEC_NONE, "mjpeg", "", "jpg"},
    {"framedump", KX_CODEC_H264, KX_CODEC_NONE, "h264", "", "nut"},
    {"wav", KX_CODEC_NONE, KX_CODEC_PCM_S16LE, "", "pcm_s16le", "wav"},
    {"wav", KX_CODEC_NONE, KX_CODEC_PCM_S24LE, "", "pcm_s24le", "wav"},
    {"wav", KX_CODEC_NONE, KX_CODEC_PCM_S32LE, "", "pcm_s32le", "wav"},
    {"wav", KX_CODEC_NONE, KX_CODEC_PCM_MULAW, "", "pcm_mulaw", "wav"},
    {"wav", KX_CODEC_NONE, KX_CODEC_PCM_ALAW, "", "pcm_alaw", "wav"},
    {"mp3", KX_CODEC_NONE, KX_CODEC_MP3, "", "mp3", "mp3"},
    {"adts", KX_CODEC_NONE, KX_CODEC_AAC, "", "aac", "aac"},
    {"flac", KX_CODEC_NONE, KX_CODEC_FLAC, "", "flac", "flac"},
    {"ac3", KX_CODEC_NONE, KX_CODEC_AC3, "", "ac3", "ac3"},
    {"aiff", KX_CODEC_NONE, KX_CODEC_PCM_S16BE, "", "pcm_s16be", "aiff"},
    {"au", KX_CODEC_NONE, KX_CODEC_PCM_S16BE, "", "pcm_s16be", "au"},
    {"mp2", KX_CODEC_NONE, KX_CODEC_MP2, "", "mp2", "mp2"},
    {"ogg", KX_CODEC_NONE, KX_CODEC_VORBIS, "", "vorbis", "ogg"},
    {"mp4", KX_CODEC_NONE, KX_CODEC_AAC, "", "aac", "m4a"},
};

// Rows the installed FFmpeg cannot write: the start must fail and leave no file.
const Row kUnwritable[] = {
    {"asf", KX_CODEC_WMV3, KX_CODEC_WMAV2, "wmv3", "", "wmv"},
    {"asf", KX_CODEC_VC1, KX_CODEC_WMAV2, "vc1", "", "wmv"},
    {"asf", KX_CODEC_WMV2, KX_CODEC_WMAPRO, "", "wmapro", "wma"},
    {"amr", KX_CODEC_NONE, KX_CODEC_AMR_NB, "", "amr_nb", "amr"},
    {"amr", KX_CODEC_NONE, KX_CODEC_AMR_WB, "", "amr_wb", "awb"},
    {"ape", KX_CODEC_NONE, KX_CODEC_PCM_S16LE, "", "ape", "ape"},
};

// Runs each row of both tables even after a failure, prints one line for each and returns 1 if any
// row went wrong. The output lands in the given folder and is left there.
int matrix(int argc, char** argv) {
    if (argc != 1) return recordUsage();
    const std::string dir = argv[0];
    int bad = 0, n = 0;
    for (const Row& row : kRows) {
        Options o;
        // 0.4 s at 25 fps makes 10 small pictures, which keeps a run over the whole table short.
        o.seconds = 0.4;
        o.fps = 25;
        o.width = 160;
        o.height = 120;
        o.format = row.container;
        o.vcodec = row.vcodec;
        o.acodec = row.acodec;
        o.tone = true;
        o.out = dir + "/row" + std::to_string(n++) + "_" + row.container + "." + row.ext;
        const int rc = runRecording(o);
        if (rc == 0) {
            // A missing stream is printed as "-", so the line keeps the same number of fields for
            // whoever splits it.
            std::printf("written %s %s %s\n", o.out.c_str(), *row.vname ? row.vname : "-", *row.aname ? row.aname : "-");
        } else {
            std::printf("failed %s\n", o.out.c_str());
            ++bad;
        }
    }
    for (const Row& row : kUnwritable) {
        Options o;
        o.seconds = 0.2;
        o.width = 160;
        o.height = 120;
        o.format = row.container;
        o.vcodec = row.vcodec;
        o.acodec = row.acodec;
        o.out = dir + "/row" + std::to_string(n++) + "_" + row.container + "." + row.ext;
        const int rc = runRecording(o);
        // Both halves count: the start must be refused with code 1 and no file may remain. A
        // folder that cannot be written gives code 3, which is reported as unexpected although no
        // file is left.
        const bool left = access(o.out.c_str(), F_OK) == 0;
        std::printf("%s %s\n", rc == 1 && !left ? "refused" : "unexpected", o.out.c_str());
        if (rc != 1 || left) ++bad;
    }
    return bad ? 1 : 0;
}

}  // namespace

// `argv` begins after the command word, so argv[0] is already the first option or path. Any
// command other than "record-matrix" is taken as a single recording.
int kxtoolRecord(const std::string& cmd, int argc, char** argv) {
    if (cmd == "record-matrix") return matrix(argc, argv);
    return record(argc, argv);
}
