// preview_bench: a 10 s 1920x1080 30 fps H.264 file played through the preview
// player manager at output 1280x720 into a surface that only counts pictures;
// prints pictures delivered per second, pictures dropped and CPU seconds, then
// the CPU seconds of ffmpeg scaling the same file to 1280x720 BGRA, and the
// ratio. Targets on 2 cores: 30 pictures per second, CPU at most 1.2x ffmpeg's.
// Never fails on the figures.
#include "ZVPlayerClass.h"
#include "ZVPlayerManager.h"
#include "ZVPreviewSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.mp4").toStdString();
    if (!spawn({"ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t",
                "10", "-c:v", "libx264", "-pix_fmt", "yuv420p", in})) {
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
    while (!player->IsCompleted_Player() && wall.elapsed() < 40000) {
        app.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const int delivered = surface.pictures;
    const int expected = 10 * 30;
    manager.closePlay();

    const double child0 = cpuSeconds(RUSAGE_CHILDREN);
    const bool ran = spawn({"ffmpeg", "-v", "error", "-nostdin", "-i", in, "-vf", "scale=1280:720,format=bgra", "-f",
                            "null", "-"});
    const double ffmpegCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;

    std::printf("preview: %d pictures in %.2f s wall = %.1f pictures/s, %d dropped, %.2f CPU s\n", delivered, seconds,
                seconds > 0 ? delivered / seconds : 0.0, std::max(0, expected - delivered), cpu);
    if (ran)
        std::printf("ffmpeg scale=1280:720,format=bgra: %.2f CPU s; preview / ffmpeg = %.2f (target <= 1.2)\n",
                    ffmpegCpu, ffmpegCpu > 0 ? cpu / ffmpegCpu : 0.0);
    else
        std::printf("ffmpeg did not run\n");
    std::printf("target: 30 pictures/s on 2 cores\n");
    return 0;
}
