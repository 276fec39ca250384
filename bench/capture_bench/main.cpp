// capture_bench [display] [frames] [runs]
// Cost of one picture of the whole root window: our grabber against ffmpeg's
// x11grab on the same display, both without the pointer. Each side's cost per
// picture is the difference of a long and a short run divided by the
// difference in pictures, so start-up and set-up drop out. The client's CPU
// and the X server's CPU (from /proc/<pid>/stat of the server) are reported
// apart, as the median and range of several runs. Figures only: it never
// fails on them.
#include "X11ScreenGrabber.h"
#include "bench_proc.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zvbench::cpuMs;
using zvbench::nowMs;
using zvbench::processCpuMs;
using zvbench::summarise;
using zvbench::Summary;
using zvbench::xServerPid;

// Totals of one whole run in milliseconds, start-up included; perFrame turns two of them into a
// cost per picture. ok stays false on each early return, and the figures then mean nothing.
struct Cost
{
    bool ok = false;
    double wallMs = 0;
    double clientMs = 0;
    double serverMs = 0;
};

Cost runOurs(zvx11::X11ScreenGrabber& grab, const QRect& root, int frames, pid_t server)
{
    Cost c;
    rusage r0 {}, r1 {};
    // Without a server (pid 0) processCpuMs gives -1 both here and after the loop, so serverMs
    // comes out as 0 instead of an error.
    const double s0 = processCpuMs(server);
    getrusage(RUSAGE_SELF, &r0);
    const double t0 = nowMs();
    unsigned long long checksum = 0;
    for (int i = 0; i < frames; ++i) {
        const QImage img = grab.grabArea(root);
        if (img.isNull())
            return c;
        // Reads one byte of each picture at a moving offset, wrapped to stay inside the image:
        // picture 2 reads byte 8198 if the image is larger than that. The sum of such bytes cannot
        // reach ~0ull, so the test below passes whenever all grabs worked.
        checksum += img.constBits()[(i * 4099) % (img.sizeInBytes() - 1)];
    }
    c.wallMs = nowMs() - t0;
    getrusage(RUSAGE_SELF, &r1);
    c.clientMs = cpuMs(r1) - cpuMs(r0);
    c.serverMs = processCpuMs(server) - s0;
    c.ok = checksum != ~0ull; // keeps the reads
    return c;
}

// ffmpeg without a shell; its own CPU from wait4.
Cost runFfmpeg(const std::string& display, int w, int h, int frames, pid_t server)
{
    Cost c;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string n = std::to_string(frames);
    const double s0 = processCpuMs(server);
    const double t0 = nowMs();
    // The wall time includes the fork, the program's start and its exit. These are about the same
    // for a short and a long run and cancel out in perFrame.
    const pid_t pid = fork();
    if (pid < 0)
        return c;
    if (pid == 0) {
        // A rate of 1000 asks for a picture every millisecond, so a grab that takes longer is not
        // held back by frame pacing. The null output discards the pictures, and -frames:v ends the
        // run after n of them.
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-draw_mouse",
               "0", "-framerate", "1000", "-video_size", size.c_str(), "-i", display.c_str(), "-frames:v", n.c_str(),
               "-f", "null", "-", (char*)nullptr);
        // Reached only when exec fails, for instance with no ffmpeg in the PATH; the parent then
        // sees a non-zero status and leaves ok false. _exit, unlike exit, does not flush the stdio
        // buffers copied from the parent, which could print its text twice.
        _exit(127);
    }
    int status = 0;
    rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid)
        return c;
    c.wallMs = nowMs() - t0;
    c.clientMs = cpuMs(ru);
    c.serverMs = processCpuMs(server) - s0;
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return c;
}

struct PerFrame
{
    double wall = 0, client = 0, server = 0;
};

// frames is the difference in pictures between the two runs, not the length of the long one. With
// 1000 and 100 pictures it is 900: 2300 ms against 500 ms gives 1800 / 900 = 2 ms a picture. Noise
// can make a small figure negative.
PerFrame perFrame(const Cost& big, const Cost& small, int frames)
{
    return {(big.wallMs - small.wallMs) / frames, (big.clientMs - small.clientMs) / frames,
            (big.serverMs - small.serverMs) / frames};
}

void printLine(const char* name, const std::vector<PerFrame>& runs, bool server)
{
    // Client plus server is summed within each run before the median is taken, because medians do
    // not add up. Clients 1, 2, 9 with servers 9, 1, 2 have medians 2 and 2, but the sums 10, 3,
    // 11 have the median 10.
    std::vector<double> w, c, s, cs;
    for (const PerFrame& p : runs) {
        w.push_back(p.wall);
        c.push_back(p.client);
        s.push_back(p.server);
        cs.push_back(p.client + p.server);
    }
    const Summary sw = summarise(w), sc = summarise(c), ss = summarise(s), scs = summarise(cs);
    std::printf("%-7s ms/picture  wall %.3f [%.3f..%.3f]  client CPU %.3f [%.3f..%.3f]", name, sw.median, sw.low,
                sw.high, sc.median, sc.low, sc.high);
    if (server)
        std::printf("  X server CPU %.3f [%.3f..%.3f]  together %.3f [%.3f..%.3f]", ss.median, ss.low, ss.high,
                    scs.median, scs.low, scs.high);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const char* envDisplay = std::getenv("DISPLAY");
    const std::string display = argc > 1 ? argv[1] : (envDisplay ? envDisplay : "");
    // atoi gives 0 for text that is no number, which the lower limit raises to 100. The short run
    // is then 10 pictures, so the difference perFrame divides by is at least 90.
    const int frames = argc > 2 ? std::max(100, atoi(argv[2])) : 1000;
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    const int shortRun = std::max(10, frames / 10);
    if (display.empty()) {
        std::fprintf(stderr, "Error: no display (pass one or set DISPLAY)\n");
        return 2;
    }

    zvx11::X11ScreenGrabber grab(display.c_str());
    if (!grab.isOpen()) {
        std::fprintf(stderr, "Error: cannot open display %s\n", display.c_str());
        return 1;
    }
    const QRect root = grab.rootRect();
    const pid_t server = xServerPid(display);
    std::printf("display %s (X server pid %d), root %dx%d, %d and %d pictures, %d runs, shared memory %s\n",
                display.c_str(), int(server), root.width(), root.height(), frames, shortRun, runs,
                grab.shmActive() ? "on" : "off");
    if (!server)
        std::printf("X server not found: its CPU is not reported\n");

    for (int i = 0; i < 5; ++i)
        grab.grabArea(root); // segments allocated, server paths hot

    std::vector<PerFrame> ours, theirs;
    bool ffmpegOk = true;
    // Each round measures both sides in turn, so a slow change in the machine's load touches both
    // rather than one.
    for (int r = 0; r < runs; ++r) {
        const Cost os = runOurs(grab, root, shortRun, server);
        const Cost ol = runOurs(grab, root, frames, server);
        // A failed grab ends the program with status 1, whereas an ffmpeg failure only costs the
        // comparison.
        if (!os.ok || !ol.ok) {
            std::fprintf(stderr, "Error: a grab failed\n");
            return 1;
        }
        ours.push_back(perFrame(ol, os, frames - shortRun));
        const Cost fs = runFfmpeg(display, root.width(), root.height(), shortRun, server);
        const Cost fl = runFfmpeg(display, root.width(), root.height(), frames, server);
        if (!fs.ok || !fl.ok) {
            // One failed run is enough to drop ffmpeg's line and the ratio at the end, even if
            // other rounds worked. The loop goes on because our own figures are still wanted.
            ffmpegOk = false;
            continue;
        }
        theirs.push_back(perFrame(fl, fs, frames - shortRun));
    }
    printLine("ours", ours, server != 0);
    if (!ffmpegOk || theirs.empty()) {
        std::printf("ffmpeg: could not run x11grab; no ratio\n");
        return 0;
    }
    printLine("ffmpeg", theirs, server != 0);
    std::vector<double> oc, tc, ot, tt;
    for (const PerFrame& p : ours) {
        oc.push_back(p.client);
        ot.push_back(p.client + p.server);
    }
    for (const PerFrame& p : theirs) {
        tc.push_back(p.client);
        tt.push_back(p.client + p.server);
    }
    // A ratio of 0 stands for no usable ffmpeg figure, as its median was not above zero. Otherwise
    // 1.5 ms against 3 ms gives 0.50, and less than 1 means our grabber used less CPU.
    const double client = summarise(tc).median > 0 ? summarise(oc).median / summarise(tc).median : 0;
    std::printf("ratio of medians, ours / ffmpeg: client CPU %.2f", client);
    if (server && summarise(tt).median > 0)
        std::printf(", client + X server %.2f", summarise(ot).median / summarise(tt).median);
    std::printf(" (target <= 1.0)\n");
    return 0;
}
