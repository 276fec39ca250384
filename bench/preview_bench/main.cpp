// preview_bench [seconds]: a 1920x1080 30 fps H.264 file with AAC sound played
// for `seconds` (default 20) of wall time through the History player's manager
// at output 1280x720 into a surface that only counts pictures; prints pictures
// delivered, CPU seconds and the player's position against the wall time.
// Then, when a display and ffplay are there (run it under bench/desktop),
// ffplay plays the same file in a 1280x720 window for the same time, with its
// CPU seconds and the ratio; else ffmpeg decodes and scales it to 1280x720
// BGRA as before. Targets: CPU at most 1.2x ffplay's, position within 100 ms.
// Never fails on the figures.
#include "ZVPlayerClass.h"
#include "ZVPlayerManager.h"
#include "ZVPreviewSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class CountingSurface : public ZVPreviewSurface
{
public:
    ~CountingSurface() override { detachFromManagers(); }
    void setVideoElementSize(int, int) override {}
    QRect getVideoElementRect() const override { return QRect(0, 0, 1280, 720); }
    void setVideoElementUpdatesEnabled(bool) override {}
    void updateRepaint() override {}
    void showImage(uchar*, uint, uint, uint) override { ++pictures; }
    void showYUVImage(uchar**, int, int, int*) override { ++pictures; }
    std::atomic<int> pictures{0};
};

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a program with an argument list (no shell), quietly; true on exit status 0.
bool spawn(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int playSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.mp4").toStdString();
    const std::string length = std::to_string(playSeconds + 5);
    if (!spawn({"ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", length, "-c:v", "libx264", "-pix_fmt",
                "yuv420p", "-c:a", "aac", "-ac", "2", in})) {
        std::printf("preview_bench: ffmpeg could not make the input\n");
        return 0;
    }

    CountingSurface surface;
    ZVPlayerManager manager;
    manager.setMediaPreviewWindow(&surface);
    if (!manager.setPlayFile(QString::fromStdString(in), 1280, 720, 3)) {
        std::printf("preview_bench: the file did not open\n");
        return 0;
    }
    surface.pictures = 0;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    manager.onPlay();
    ZVPlayerClass* player = manager.getPlayerClass();
    while (!player->IsCompleted_Player() && wall.elapsed() < playSeconds * 1000) {
        app.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double position = double(player->GetPlayTime_Player()) / 1e6;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const int delivered = surface.pictures;
    const int expected = int(seconds * 30 + 0.5);
    manager.closePlay();

    std::printf("History player: %d pictures in %.2f s wall = %.1f pictures/s, %d short, %.2f CPU s\n", delivered,
                seconds, seconds > 0 ? delivered / seconds : 0.0, std::max(0, expected - delivered), cpu);
    std::printf("position after %.2f s of wall time: %.3f s (%+.0f ms; target within 100 ms)\n", seconds, position,
                (position - seconds) * 1000);

    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    if (haveDisplay && spawn({"sh", "-c", "command -v ffplay >/dev/null"})) {
        const bool ran = spawn({"ffplay", "-v", "error", "-autoexit", "-x", "1280", "-y", "720", "-t",
                                std::to_string(playSeconds), in});
        const double ffplayCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
        if (ran)
            std::printf("ffplay, 1280x720 window, %d s: %.2f CPU s; History player / ffplay = %.2f (target <= 1.2)\n",
                        playSeconds, ffplayCpu, ffplayCpu > 0 ? cpu / ffplayCpu : 0.0);
        else
            std::printf("ffplay did not run\n");
        return 0;
    }
    const bool ran = spawn({"ffmpeg", "-v", "error", "-nostdin", "-i", in, "-t", std::to_string(playSeconds), "-vf",
                            "scale=1280:720,format=bgra", "-f", "null", "-"});
    const double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
    if (ran)
        std::printf("no display or no ffplay; ffmpeg scale=1280:720,format=bgra: %.2f CPU s; ratio %.2f\n", ffmpegCpu,
                    ffmpegCpu > 0 ? cpu / ffmpegCpu : 0.0);
    else
        std::printf("ffmpeg did not run\n");
    return 0;
}
