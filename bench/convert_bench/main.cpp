// convert_bench [folder]: a 60 s 1920x1080 H.264/AAC file transcoded to H.264/AAC with
// the same settings through the converter and through the ffmpeg command line; a
// copy-path trim of the same file beside cp followed by sync; and a 10 s copy trim that
// starts off a key frame beside one that starts on one and the encode of one GOP.
// Prints wall and CPU seconds, MB/s and the ratios. Never fails on the figures.
#include "kxcodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double fileMB(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
}

// Runs a program with an argument list (no shell), quietly; true on exit status 0.
bool spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    double wall = 0, cpu = 0;
    bool ok = false;
};

Figures runConverter(const std::string& src, const std::string& dst, bool copy, double start, double length,
                     const char* container = "mp4") {
    Figures f;
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    if (!copy) {
        KXCodec_ConfigSetVideoCodec(cfg, 28);
        KXCodec_ConfigSetVideoEncodeOption(cfg, 2);
        KXCodec_ConfigSetAudioCodec(cfg, 86018);
        KXCodec_ConfigSetAudioEncoderName(cfg, "aac");
    }
    KXCodecConverterHandle c = copy ? KXCodec_ConverterCreateS(-1) : KXCodec_ConverterCreate(-1);
    const double w0 = wallSeconds(), c0 = cpuSeconds(RUSAGE_SELF);
    if (KXCodec_ConverterOpenFile(c, src.c_str(), dst.c_str(), container, cfg) == 1) {
        KXCodec_ConverterSetTimeRange(c, uint64_t(start * 1e6), uint64_t(length * 1e6));
        if (KXCodec_ConverterStart(c) == 1) {
            while (!KXCodec_ConverterIsCompleted(c) && !KXCodec_ConverterIsStopped(c))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            f.ok = KXCodec_ConverterIsCompleted(c) == 1;
        }
    }
    f.wall = wallSeconds() - w0;
    f.cpu = cpuSeconds(RUSAGE_SELF) - c0;
    KXCodec_ConverterClose(c);
    KXCodec_ConverterRelease(c);
    KXCodec_ConfigRelease(cfg);
    return f;
}

Figures runChild(const std::vector<std::string>& args) {
    Figures f;
    const double w0 = wallSeconds(), c0 = cpuSeconds(RUSAGE_CHILDREN);
    f.ok = spawn(args);
    f.wall = wallSeconds() - w0;
    f.cpu = cpuSeconds(RUSAGE_CHILDREN) - c0;
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-28s %s wall %7.2f s  cpu %7.2f s\n", what, f.ok ? "ok  " : "FAIL", f.wall, f.cpu);
}

// Pictures shown and duration (edit lists honoured), and whether ffmpeg decodes it silently.
void describeTrim(const char* what, const std::string& path) {
    std::string frames;
    FILE* p = popen(("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,start_time "
                     "-show_entries format=duration -of csv=p=0 '" + path + "'").c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) frames += buf;
    if (p) pclose(p);
    for (char& ch : frames)
        if (ch == '\n') ch = ' ';
    std::printf("%s: video start, frames; duration: %s(want 0, 300; 10.0)\n", what, frames.c_str());
    const bool silent = spawn({"sh", "-c", "test -z \"$(ffmpeg -v error -i '" + path + "' -f null - 2>&1)\""});
    std::printf("%s plays with ffmpeg -v error %s\n", what, silent ? "silent" : "NOT silent");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string src = dir + "/convert_bench_src.mp4";
    const std::string a = dir + "/convert_bench_engine.mp4", b = dir + "/convert_bench_ffmpeg.mp4";
    const std::string t = dir + "/convert_bench_trim.mp4", cpy = dir + "/convert_bench_cp.mp4";
    std::printf("making the 60 s 1920x1080 source...\n");
    std::fflush(stdout);
    if (!spawn({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i",
                "sine=frequency=440", "-t", "60", "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-c:a", "aac",
                "-b:a", "192k", src})) {
        std::fprintf(stderr, "Error: ffmpeg could not make the source\n");
        return 1;
    }
    const Figures engine = runConverter(src, a, false, 0, 0);
    const Figures cli = runChild({"ffmpeg", "-v", "error", "-y", "-i", src, "-c:v", "libx264", "-preset", "veryfast", "-bf",
                                  "0", "-g", "60", "-c:a", "aac", "-b:a", "192k", b});
    print("converter transcode", engine);
    print("ffmpeg transcode", cli);
    if (cli.wall > 0 && cli.cpu > 0)
        std::printf("ratio converter/ffmpeg      wall %.3fx  cpu %.3fx  (target <= 1.05x)\n", engine.wall / cli.wall,
                    engine.cpu / cli.cpu);

    // Both take a fraction of a second: the median of 5 alternating runs each.
    std::vector<double> trimRates, cpRates;
    Figures trim, cp;
    for (int run = 0; run < 5; ++run) {
        unlink(t.c_str());
        unlink(cpy.c_str());
        trim = runConverter(src, t, true, 10, 40);
        cp = runChild({"cp", src, cpy});
        const Figures flush = runChild({"sync", cpy});
        cp.wall += flush.wall;
        cp.cpu += flush.cpu;
        if (trim.ok && trim.wall > 0) trimRates.push_back(fileMB(t) / trim.wall);
        if (cp.ok && cp.wall > 0) cpRates.push_back(fileMB(cpy) / cp.wall);
    }
    print("converter copy trim 40 s (last run)", trim);
    print("cp + sync of the whole file (last run)", cp);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double tr = median(trimRates), cr = median(cpRates);
    std::printf("copy trim %.1f MB/s   cp + sync %.1f MB/s (medians of 5)   ratio %.2f (target >= 0.8)\n", tr, cr,
                cr > 0 ? tr / cr : 0);

    // 10 s off a key frame (key frames every 2 s): against a copy trim of 10 s on
    // a key frame plus the encode of one GOP (2 s).
    const std::string off = dir + "/convert_bench_offkey.mp4", on = dir + "/convert_bench_onkey.mp4";
    const std::string gop = dir + "/convert_bench_gop.mp4";
    const Figures offKey = runConverter(src, off, true, 10.5, 10);
    const Figures onKey = runConverter(src, on, true, 10, 10);
    const Figures gopEncode = runConverter(src, gop, false, 10, 2);
    print("copy trim 10 s off a key frame", offKey);
    print("copy trim 10 s on a key frame", onKey);
    print("encode of one GOP (2 s)", gopEncode);
    if (onKey.cpu + gopEncode.cpu > 0)
        std::printf("off-key trim cpu / (copy trim + one GOP) %.2f (target <= 2)\n", offKey.cpu / (onKey.cpu + gopEncode.cpu));
    describeTrim("off-key trim into MP4", off);
    // Without edit lists: the pictures up to the next key frame are encoded again.
    const std::string offMkv = dir + "/convert_bench_offkey.mkv";
    const Figures offKeyMkv = runConverter(src, offMkv, true, 10.5, 10, "matroska");
    print("copy trim 10 s off key, mkv", offKeyMkv);
    if (onKey.cpu + gopEncode.cpu > 0)
        std::printf("off-key mkv trim cpu / (copy trim + one GOP) %.2f (target <= 2)\n",
                    offKeyMkv.cpu / (onKey.cpu + gopEncode.cpu));
    describeTrim("off-key trim into Matroska", offMkv);
    unlink(offMkv.c_str());
    for (const std::string& f : {off, on, gop}) unlink(f.c_str());
    for (const std::string& f : {src, a, b, t, cpy}) unlink(f.c_str());
    return 0;
}
