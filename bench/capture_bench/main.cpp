// capture_bench [display] [frames]
// Grabs the whole root window of an X display N times and prints wall time and
// CPU time per frame, then the same for ffmpeg's x11grab on the same display.
// The ratio compares CPU per frame (ours / ffmpeg's); below 1.0 is cheaper.
#include "X11ScreenGrabber.h"

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double cpuMs(const rusage& r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

struct Cost
{
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
};

// Runs ffmpeg without a shell and measures the child's own CPU time.
Cost runFfmpeg(const std::string& display, int w, int h, int frames)
{
    Cost c;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string n = std::to_string(frames);
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid < 0)
        return c;
    if (pid == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate",
               "1000", "-video_size", size.c_str(), "-i", display.c_str(), "-frames:v", n.c_str(), "-f", "null", "-",
               (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid)
        return c;
    c.wallMs = nowMs() - t0;
    c.cpuMs = cpuMs(ru);
    c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const char* envDisplay = std::getenv("DISPLAY");
    const std::string display = argc > 1 ? argv[1] : (envDisplay ? envDisplay : "");
    const int frames = argc > 2 ? std::max(20, atoi(argv[2])) : 300;
    if (display.empty()) {
        fprintf(stderr, "Error: no display (pass one or set DISPLAY)\n");
        return 2;
    }

    zvx11::X11ScreenGrabber grab(display.c_str());
    if (!grab.isOpen()) {
        fprintf(stderr, "Error: cannot open display %s\n", display.c_str());
        return 1;
    }
    const QRect root = grab.rootRect();
    printf("display %s, root %dx%d, %d frames, shared memory %s\n", display.c_str(), root.width(), root.height(),
           frames, grab.shmActive() ? "on" : "off");

    // Warm-up: segments allocated, server paths hot.
    for (int i = 0; i < 5; ++i)
        grab.grabArea(root);

    rusage r0 {}, r1 {};
    getrusage(RUSAGE_SELF, &r0);
    const double t0 = nowMs();
    unsigned long long checksum = 0;
    for (int i = 0; i < frames; ++i) {
        const QImage img = grab.grabArea(root);
        if (img.isNull()) {
            fprintf(stderr, "Error: grab %d failed\n", i);
            return 1;
        }
        checksum += img.constBits()[(i * 4099) % (img.sizeInBytes() - 1)];
    }
    const double wall = nowMs() - t0;
    getrusage(RUSAGE_SELF, &r1);
    const double cpu = cpuMs(r1) - cpuMs(r0);
    printf("ours:   %.3f ms/frame wall, %.3f ms/frame CPU (checksum %llu)\n", wall / frames, cpu / frames, checksum);

    // Two runs so ffmpeg's start-up cost drops out of its per-frame figure.
    const int shortRun = 10;
    const Cost small = runFfmpeg(display, root.width(), root.height(), shortRun);
    const Cost big = runFfmpeg(display, root.width(), root.height(), frames);
    if (!small.ok || !big.ok) {
        printf("ffmpeg: could not run x11grab; no ratio\n");
        return 0;
    }
    const double fWall = (big.wallMs - small.wallMs) / (frames - shortRun);
    const double fCpu = (big.cpuMs - small.cpuMs) / (frames - shortRun);
    printf("ffmpeg: %.3f ms/frame wall, %.3f ms/frame CPU (start-up excluded; %.1f ms CPU in all)\n", fWall, fCpu,
           big.cpuMs);
    if (fCpu > 0)
        printf("ratio (CPU per frame, ours / ffmpeg x11grab): %.2f %s\n", (cpu / frames) / fCpu,
               (cpu / frames) <= fCpu ? "(target met)" : "(above target 1.0)");
    return 0;
}
