// convert_bench [folder] [transcode|copy|offkey] [runs]: a 60 s 1920x1080 H.264/AAC file
// transcoded to H.264/AAC with the same settings through the converter and through the
// ffmpeg command line; a 280 s copy trim of a 14 minute file (about 580 MB, made once by
// joining the 60 s file with stream copies and kept in the build folder) beside cp
// followed by sync of the whole file; and a 10 s copy trim that starts off a key frame
// beside one that starts on one and the encode of one GOP. Without a section name all
// three run; the transcode and the copy trim run 5 times each unless told. Prints wall and CPU seconds, MB/s and the ratios. Never fails on the figures.
#include "bench_proc.h"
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
    return zvbench::cpuSeconds(u);
}

double wallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double fileMB(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
}

// Runs a program with an argument list (no shell), quietly; true on exit status 0.
bool spawn(const std::vector<std::string>& args) {
    const pid_t pid = zvbench::startProgram(args, "/dev/null");
    if (pid < 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    double wall = 0, cpu = 0;
    double openWall = 0, startWall = 0;  // converter: opening the source, starting the job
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
        f.openWall = wallSeconds() - w0;
        KXCodec_ConverterSetTimeRange(c, uint64_t(start * 1e6), uint64_t(length * 1e6));
        const int started = KXCodec_ConverterStart(c);
        f.startWall = wallSeconds() - w0 - f.openWall;
        if (started == 1) {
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
    std::printf("%-28s %s wall %7.2f s  cpu %7.2f s", what, f.ok ? "ok  " : "FAIL", f.wall, f.cpu);
    if (f.openWall > 0) std::printf("  (open %.3f s, start %.3f s)", f.openWall, f.startWall);
    std::printf("\n");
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

// The long file of the copy trim: the 60 s source joined 14 times with stream copies,
// kept beside the build so that later runs skip making it.
std::string longSource(const std::string& src) {
    const std::string dir = ZV_BENCH_CACHE_DIR;
    const std::string path = dir + "/convert_bench_long.mp4", list = dir + "/convert_bench_long.txt";
    if (fileMB(path) > 500) return path;
    spawn({"mkdir", "-p", dir});
    FILE* f = std::fopen(list.c_str(), "w");
    if (!f) return {};
    for (int i = 0; i < 14; ++i) std::fprintf(f, "file '%s'\n", src.c_str());
    std::fclose(f);
    const bool ok = spawn({"ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", path});
    unlink(list.c_str());
    return ok ? path : std::string();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string only = argc > 2 ? argv[2] : "";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const auto want = [&](const char* section) { return only.empty() || only == section; };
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
    if (want("transcode")) {
        // Alternating runs; the ratio of the CPU medians and the range of the per-run ratios.
        std::vector<double> ours, theirs, ratios, oursWall, theirsWall;
        for (int run = 0; run < runs; ++run) {
            // New files on both sides: replacing a file costs the converter a sync before
            // the rename that ffmpeg's truncation does not.
            unlink(a.c_str());
            unlink(b.c_str());
            const Figures engine = runConverter(src, a, false, 0, 0);
            const Figures cli = runChild({"ffmpeg", "-v", "error", "-y", "-i", src, "-c:v", "libx264", "-preset", "veryfast",
                                          "-bf", "0", "-g", "60", "-c:a", "aac", "-b:a", "192k", b});
            std::printf("run %d: converter %s wall %.2f s cpu %.2f s   ffmpeg %s wall %.2f s cpu %.2f s   ratio %.3f\n",
                        run + 1, engine.ok ? "ok" : "FAIL", engine.wall, engine.cpu, cli.ok ? "ok" : "FAIL", cli.wall,
                        cli.cpu, cli.cpu > 0 ? engine.cpu / cli.cpu : 0);
            std::fflush(stdout);
            if (!engine.ok || !cli.ok || cli.cpu <= 0) continue;
            ours.push_back(engine.cpu);
            theirs.push_back(cli.cpu);
            oursWall.push_back(engine.wall);
            theirsWall.push_back(cli.wall);
            ratios.push_back(engine.cpu / cli.cpu);
        }
        if (!ratios.empty())
            std::printf("transcode cpu converter %.2f s ffmpeg %.2f s (medians of %zu)   ratio %.3f [%.3f..%.3f]   "
                        "wall %.2f / %.2f s (target <= 1.0)\n",
                        median(ours), median(theirs), ratios.size(), median(ours) / median(theirs),
                        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                        median(oursWall), median(theirsWall));
    }

    if (want("copy")) {
        const std::string longSrc = longSource(src);
        if (longSrc.empty()) {
            std::fprintf(stderr, "Error: ffmpeg could not make the long source\n");
        } else {
            // Both from the page cache, each after a sync of what came before: the median
            // of 5 alternating runs each.
            spawn({"sh", "-c", "cat \"$0\" > /dev/null", longSrc});
            std::vector<double> trimRates, cpRates, ffRates;
            Figures trim, cp, ff;
            const std::string ffOut = dir + "/convert_bench_ffcopy.mp4";
            for (int run = 0; run < runs; ++run) {
                unlink(t.c_str());
                unlink(cpy.c_str());
                unlink(ffOut.c_str());
                spawn({"sync"});
                trim = runConverter(longSrc, t, true, 100, 280);
                spawn({"sync"});
                cp = runChild({"cp", longSrc, cpy});
                const Figures flush = runChild({"sync", cpy});
                cp.wall += flush.wall;
                cp.cpu += flush.cpu;
                spawn({"sync"});
                ff = runChild({"ffmpeg", "-v", "error", "-y", "-ss", "100", "-t", "280", "-i", longSrc, "-c", "copy", ffOut});
                if (trim.ok && trim.wall > 0) trimRates.push_back(fileMB(t) / trim.wall);
                if (cp.ok && cp.wall > 0) cpRates.push_back(fileMB(cpy) / cp.wall);
                if (ff.ok && ff.wall > 0) ffRates.push_back(fileMB(ffOut) / ff.wall);
                std::printf("run %d: copy trim %.3f s (open %.3f, start %.3f)  cp + sync %.3f s  ffmpeg %.3f s\n", run + 1,
                            trim.wall, trim.openWall, trim.startWall, cp.wall, ff.wall);
            }
            std::printf("long source %.0f MB; 280 s copy trim %.0f MB\n", fileMB(longSrc), fileMB(t));
            print("converter copy trim 280 s (last run)", trim);
            print("ffmpeg -c copy 280 s (last run)", ff);
            print("cp + sync of the whole file (last run)", cp);
            const double tr = median(trimRates), cr = median(cpRates), fr = median(ffRates);
            std::printf("copy trim %.1f MB/s [%.1f..%.1f]   ffmpeg -c copy %.1f MB/s   cp + sync %.1f MB/s [%.1f..%.1f] "
                        "(medians of %d)   ratio %.2f (target >= 0.8)\n",
                        tr, trimRates.empty() ? 0 : *std::min_element(trimRates.begin(), trimRates.end()),
                        trimRates.empty() ? 0 : *std::max_element(trimRates.begin(), trimRates.end()), fr, cr,
                        cpRates.empty() ? 0 : *std::min_element(cpRates.begin(), cpRates.end()),
                        cpRates.empty() ? 0 : *std::max_element(cpRates.begin(), cpRates.end()), runs, cr > 0 ? tr / cr : 0);
            for (const std::string& f : {t, cpy, ffOut}) unlink(f.c_str());
        }
    }

    if (want("offkey")) {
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
            std::printf("off-key trim cpu / (copy trim + one GOP) %.2f (target <= 2)\n",
                        offKey.cpu / (onKey.cpu + gopEncode.cpu));
        describeTrim("off-key trim into MP4", off);
        // Without edit lists: the pictures up to the next key frame are encoded again.
        const std::string offMkv = dir + "/convert_bench_offkey.mkv";
        const Figures offKeyMkv = runConverter(src, offMkv, true, 10.5, 10, "matroska");
        print("copy trim 10 s off key, mkv", offKeyMkv);
        if (onKey.cpu + gopEncode.cpu > 0)
            std::printf("off-key mkv trim cpu / (copy trim + one GOP) %.2f (target <= 2)\n",
                        offKeyMkv.cpu / (onKey.cpu + gopEncode.cpu));
        describeTrim("off-key trim into Matroska", offMkv);
        for (const std::string& f : {off, on, gop, offMkv}) unlink(f.c_str());
    }
    for (const std::string& f : {src, a, b}) unlink(f.c_str());
    return 0;
}
