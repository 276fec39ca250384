// player_bench [seconds [runs [view]]]
// The engine's file player against ffplay on clips of `seconds` (default 3): 1080p30
// H.264 (SDR), and 4K 25 fps HEVC 10-bit HDR10 (PQ) and HLG, each with AAC sound, made
// once with ffmpeg and kept in the build folder. Run it pinned to two cores (taskset -c
// 2,3 bench/player_bench/...; ffplay inherits the pinning) and on a display for ffplay
// (bench/desktop). Each side plays each clip to its end, `runs` times (default 3), taking
// turns: the player with its pictures drawn at a view's size (`view`, default 734x412, the
// History's; "own" for the pictures' own size) and its sound into the sound server when
// one answers, ffplay in a window of that size. Prints for each run the wall time from
// play to the end, the process CPU, the pictures shown and dropped, and the medians: the
// player keeps time when its wall time stays near the clip's length (target: at most 1.5
// times). Then the tone mapping of one 4K picture, by the engine's tables and by the
// filter graph (zscale, tonemap) it stands in for: CPU and wall milliseconds.
// Figures only: it never fails on them.
#include "bench_proc.h"
#include "kx_cpus.h"
#include "kx_picture_desc.h"
#include "kxcodec.h"
#include "kxcodec_testing.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using zvbench::cpuSeconds;
using zvbench::median;
using zvbench::nowMs;

double selfCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Runs a program (no shell) with its output to `out` (null: nowhere); its exit status,
// or -1. `usage` gets its CPU.
int run(const std::vector<std::string>& args, const char* out = nullptr, rusage* usage = nullptr) {
    const pid_t pid = zvbench::startProgram(args, out ? out : "/dev/null");
    if (pid < 0) return -1;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid) return -1;
    if (usage) *usage = u;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Clip {
    const char* name;
    const char* what;
    std::vector<std::string> video;  // ffmpeg's options for the pictures
};

std::string makeClip(const Clip& c, int seconds) {
    const std::string dir = ZV_BENCH_CACHE_DIR;
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/player-" + std::to_string(seconds) + "s-" + c.name + ".mp4";
    if (exists(path)) return path;
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i"};
    args.insert(args.end(), c.video.begin(), c.video.end());
    args.insert(args.end(), {"-c:a", "aac", "-t", std::to_string(seconds), path + ".part.mp4"});
    std::printf("making %s (%s)...\n", path.c_str(), c.what);
    std::fflush(stdout);
    if (run(args) != 0 || rename((path + ".part.mp4").c_str(), path.c_str()) != 0) return {};
    return path;
}

struct Played {
    double wall = -1, cpu = -1;
    int shown = 0;
    int64_t dropped = -1;
    double clock = 0;  // the player's clock at its end
};

uint32_t countPicture(void* user, void*) {
    ++*static_cast<std::atomic<int>*>(user);
    return 1;
}

Played playOurs(const std::string& file, int viewW, int viewH) {
    Played r;
    std::atomic<int> shown{0};
    KXCodecPlayerHandle p = KXCodec_PlayerCreate(-1);
    KXCodec_PlayerSetVideoFrameHandle(p, countPicture, &shown);
    if (KXCodec_PlayerOpenFile(p, file.c_str(), 0, 0, 0, 0) != 1) {
        KXCodec_PlayerRelease(p);
        return r;
    }
    KXCodec_PlayerSetOutputSize(p, viewW, viewH);
    const double cpu0 = selfCpu(), t0 = nowMs();
    KXCodec_PlayerPlay(p);
    while (KXCodec_PlayerIsCompleted(p) != 1 && nowMs() - t0 < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    r.wall = (nowMs() - t0) / 1000;
    r.cpu = selfCpu() - cpu0;
    r.clock = KXCodec_PlayerGetPlayTime(p) / 1e6;
    KXCodec_PlayerSetVideoFrameHandle(p, nullptr, nullptr);
    r.shown = shown.load();
    r.dropped = kxcodec_testing::droppedPictures(p);
    KXCodec_PlayerRelease(p);
    return r;
}

// ffplay to the end of the file in a window of the view's size: its wall time (start-up
// included, so it is an upper bound), its CPU and the pictures it dropped (its status line).
Played playFfplay(const std::string& file, int viewW, int viewH) {
    Played r;
    const std::string log = std::string(ZV_BENCH_CACHE_DIR) + "/ffplay.log";
    std::vector<std::string> args = {"ffplay", "-hide_banner", "-autoexit", "-stats"};
    if (viewW > 0) args.insert(args.end(), {"-x", std::to_string(viewW), "-y", std::to_string(viewH)});
    args.push_back(file);
    rusage u{};
    const double t0 = nowMs();
    if (run(args, log.c_str(), &u) != 0) return r;
    r.wall = (nowMs() - t0) / 1000;
    r.cpu = cpuSeconds(u);
    // The last "fd=" of its status lines.
    if (FILE* f = std::fopen(log.c_str(), "rb")) {
        std::string text;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        const size_t at = text.rfind("fd=");
        if (at != std::string::npos) r.dropped = std::atoll(text.c_str() + at + 3);
    }
    return r;
}

// The first picture of `file`, decoded.
AVFrame* firstPicture(const std::string& file) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return nullptr;
    AVFrame* out = nullptr;
    const int vi = avformat_find_stream_info(fmt, nullptr) >= 0 ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    const AVCodec* codec = vi >= 0 ? avcodec_find_decoder(fmt->streams[vi]->codecpar->codec_id) : nullptr;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (dec && avcodec_parameters_to_context(dec, fmt->streams[vi]->codecpar) >= 0 && avcodec_open2(dec, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        while (!out && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) >= 0 && avcodec_receive_frame(dec, f) >= 0)
                out = av_frame_clone(f);
            av_packet_unref(pkt);
        }
        av_frame_free(&f);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return out;
}

// CPU and wall milliseconds a picture of tone mapping takes, over `n` pictures.
void timeToneMapping(const char* what, const AVFrame* f, kx::ToneMapper::Way way, int n) {
    kx::ToneMapper mapper(way);
    AVFrame* warm = mapper.map(f);  // tables, threads or the graph set up
    if (!warm) {
        std::printf("  %-34s failed\n", what);
        return;
    }
    av_frame_free(&warm);
    const double cpu0 = selfCpu(), t0 = nowMs();
    for (int i = 0; i < n; ++i) {
        AVFrame* out = mapper.map(f);
        av_frame_free(&out);
    }
    std::printf("  %-34s %7.1f ms CPU, %7.1f ms wall a picture\n", what, (selfCpu() - cpu0) * 1000 / n,
                (nowMs() - t0) / n);
}

void printRun(const char* who, const Played& r) {
    if (r.wall < 0) {
        std::printf("    %-8s failed\n", who);
        return;
    }
    std::printf("    %-8s %6.2f s to the end, %6.2f s CPU", who, r.wall, r.cpu);
    if (r.shown > 0) std::printf(", %4d pictures shown", r.shown);
    if (r.dropped >= 0) std::printf(", %4lld dropped", static_cast<long long>(r.dropped));
    if (r.clock > 0) std::printf(", clock at the end %.2f s", r.clock);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    int viewW = 734, viewH = 412;
    if (argc > 3 && std::strcmp(argv[3], "own") == 0)
        viewW = viewH = -1;
    else if (argc > 3 && std::sscanf(argv[3], "%dx%d", &viewW, &viewH) != 2)
        return 2;
    const Clip clips[] = {
        {"sdr1080", "1080p30 H.264", {"testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"hdr10-4k", "4K 25 fps HEVC 10-bit BT.2020 PQ",
         {"testsrc2=size=3840x2160:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:v", "libx265",
          "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
          "-x265-params", "log-level=error"}},
        {"hlg-4k", "4K 25 fps HEVC 10-bit BT.2020 HLG",
         {"testsrc2=size=3840x2160:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:v", "libx265",
          "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
          "-x265-params", "log-level=error"}},
    };
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    const bool ffplay = display && run({"sh", "-c", "command -v ffplay"}) == 0;
    std::printf("player_bench: %d s clips, %d runs each, on %d CPUs, pictures at %s; ffplay: %s\n", seconds, runs,
                kx::usableCpuCount(),
                viewW > 0 ? (std::to_string(viewW) + "x" + std::to_string(viewH)).c_str() : "their own size",
                ffplay ? "yes" : display ? "not installed" : "no display (run it under bench/desktop)");
    std::string hdr10;
    for (const Clip& c : clips) {
        const std::string file = makeClip(c, seconds);
        if (file.empty()) {
            std::printf("%s: ffmpeg could not make it\n", c.what);
            continue;
        }
        if (std::string(c.name) == "hdr10-4k") hdr10 = file;
        std::printf("%s, %d s:\n", c.what, seconds);
        std::vector<double> ours, theirs, oursCpu, theirsCpu;
        for (int r = 0; r < runs; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (r % 2 == 0)) {
                    const Played o = playOurs(file, viewW, viewH);
                    printRun("player", o);
                    if (o.wall >= 0) {
                        ours.push_back(o.wall);
                        oursCpu.push_back(o.cpu);
                    }
                } else if (ffplay) {
                    const Played t = playFfplay(file, viewW, viewH);
                    printRun("ffplay", t);
                    if (t.wall >= 0) {
                        theirs.push_back(t.wall);
                        theirsCpu.push_back(t.cpu);
                    }
                }
                std::fflush(stdout);
            }
        }
        std::printf("  medians: player %.2f s (%.2f times the length, target <= 1.5), %.2f s CPU", median(ours),
                    median(ours) / seconds, median(oursCpu));
        if (!theirs.empty()) std::printf("; ffplay %.2f s, %.2f s CPU", median(theirs), median(theirsCpu));
        std::printf("\n");
    }
    if (AVFrame* f = hdr10.empty() ? nullptr : firstPicture(hdr10)) {
        std::printf("tone mapping one 4K HDR10 picture:\n");
        timeToneMapping("tables (all CPUs of the process)", f, kx::ToneMapper::Way::Tables, 20);
        timeToneMapping("filter graph, one thread", f, kx::ToneMapper::Way::Graph, 3);
        av_frame_free(&f);
    }
    return 0;
}
