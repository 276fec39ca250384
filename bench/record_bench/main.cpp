// record_bench: 1920x1080 BGRA pictures pushed at 30 and 60 frames per second through
// the recorder (H.264 + AAC in MP4, real-time preset), and the same raw pictures piped
// into the ffmpeg command line with the same encoder settings. Prints frames written
// and dropped, CPU and wall seconds of both, and the ratios. Never fails on the figures.
#include "kxcodec.h"
#include "kx_recorder_testing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A few moving pictures made up front, so that drawing costs nothing while measuring.
std::vector<std::vector<uint8_t>> makePictures() {
    std::vector<std::vector<uint8_t>> pics(8, std::vector<uint8_t>(size_t(kW) * kH * 4));
    for (size_t n = 0; n < pics.size(); ++n) {
        uint8_t* p = pics[n].data();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x, p += 4) {
                p[0] = uint8_t(x + int(n) * 8);
                p[1] = uint8_t(y + int(n) * 4);
                p[2] = uint8_t((x ^ y) >> 2);
                p[3] = 255;
            }
    }
    return pics;
}

struct Result {
    long long written = 0, dropped = 0;
    double cpu = 0, wall = 0;
};

Result runRecorder(const std::vector<std::vector<uint8_t>>& pics, int fps, double seconds, const std::string& out) {
    Result r;
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, KX_CODEC_H264);
    KXCodec_ConfigSetAudioCodec(cfg, KX_CODEC_AAC);
    KXCodec_ConfigSetVideoEncodeOption(cfg, 2);
    KXCodec_ConfigSetVideoProfile(cfg, 66);
    KXCodec_ConfigSetVideoSize(cfg, kW, kH);
    KXCodec_ConfigSetFrameRate(cfg, uint32_t(fps), 1);
    KXCodec_ConfigSetAudioChannels(cfg, 2);
    KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
    KXCodecStreamHandle s = KXCodec_StreamOpenFile(out.c_str(), 1);
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    const double cpu0 = cpuSeconds(RUSAGE_SELF), wall0 = wallSeconds();
    if (!s || KXCodec_RecorderStart(rec, s, "mp4", cfg) != 1) {
        std::fprintf(stderr, "Error: the recorder did not start\n");
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(s);
        KXCodec_RecorderRelease(rec);
        return r;
    }
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(s);
    KXCodecFrameHandle vf = KXCodec_FrameCreate(), af = KXCodec_FrameCreate();
    std::vector<float> silence(2048, 0.0f);
    const auto start = std::chrono::steady_clock::now();
    long long blocks = 0;
    // The application's 10 ms capture tick; the recorder keeps one picture per frame slot.
    for (int tick = 0; tick * 0.01 < seconds; ++tick) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
        const auto& pic = pics[size_t(tick) % pics.size()];
        KXCodec_FrameSetVideoFormat(vf, KX_PIX_BGRA);
        KXCodec_FrameSetVideoSize(vf, kW, kH);
        KXCodec_FrameSetVideoData(vf, 0, pic.data(), kW * 4);
        KXCodec_RecorderPushVideoFrame(rec, vf);
        for (; blocks * 1024 <= (tick + 1) * 441; ++blocks) {
            KXCodec_FrameSetSampleFormat(af, KX_SAMPLE_FLT);
            KXCodec_FrameSetSampleRate(af, 44100);
            KXCodec_FrameSetChannels(af, 2);
            KXCodec_FrameSetAudioData(af, silence.data(), 1024);
            KXCodec_FrameSetTime(af, blocks * 1024 * 1000000 / 44100);
            KXCodec_RecorderPushAudioFrame(rec, af);
        }
    }
    KXCodec_RecorderStop(rec);
    r.wall = wallSeconds() - wall0;
    r.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    r.written = kxcodec_testing::recorderWrittenFrames(rec);
    r.dropped = kxcodec_testing::recorderDroppedFrames(rec);
    KXCodec_RecorderRelease(rec);
    KXCodec_FrameRelease(vf);
    KXCodec_FrameRelease(af);
    return r;
}

Result runFfmpeg(const std::vector<std::vector<uint8_t>>& pics, int fps, double seconds, const std::string& out) {
    Result r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const std::string size = std::to_string(kW) + "x" + std::to_string(kH), rate = std::to_string(fps);
    const std::string gop = std::to_string(2 * fps), length = std::to_string(seconds);
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN), wall0 = wallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
               size.c_str(), "-r", rate.c_str(), "-i", "pipe:0", "-f", "lavfi", "-t", length.c_str(), "-i",
               "anullsrc=r=44100:cl=stereo", "-c:v", "libx264", "-preset", "veryfast", "-profile:v", "baseline", "-bf", "0",
               "-g", gop.c_str(), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-f", "mp4", out.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return r;
    }
    const auto start = std::chrono::steady_clock::now();
    const long long frames = (long long)(seconds * fps);
    for (long long n = 0; n < frames; ++n) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000 / fps));
        const auto& pic = pics[size_t(n) % pics.size()];
        size_t off = 0;
        while (off < pic.size()) {
            const ssize_t k = write(fds[1], pic.data() + off, pic.size() - off);
            if (k <= 0) break;
            off += size_t(k);
        }
        if (off < pic.size()) break;
        r.written = n + 1;
    }
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.wall = wallSeconds() - wall0;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "Error: ffmpeg failed\n");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    double seconds = 20;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    const auto pics = makePictures();
    std::printf("record_bench: %dx%d BGRA, H.264 veryfast baseline + AAC in MP4, %.0f s per run\n", kW, kH, seconds);
    for (int fps : {30, 60}) {
        const std::string a = dir + "/record_bench_engine.mp4", b = dir + "/record_bench_ffmpeg.mp4";
        const Result e = runRecorder(pics, fps, seconds, a);
        const Result f = runFfmpeg(pics, fps, seconds, b);
        std::printf("%d fps  recorder: written %lld dropped %lld cpu %.2f s wall %.2f s\n", fps, e.written, e.dropped, e.cpu, e.wall);
        std::printf("%d fps  ffmpeg:   written %lld dropped 0 cpu %.2f s wall %.2f s\n", fps, f.written, f.cpu, f.wall);
        std::printf("%d fps  ratio recorder/ffmpeg: cpu %.2f wall %.2f\n", fps, f.cpu > 0 ? e.cpu / f.cpu : 0.0,
                    f.wall > 0 ? e.wall / f.wall : 0.0);
        unlink(a.c_str());
        unlink(b.c_str());
    }
    return 0;
}
