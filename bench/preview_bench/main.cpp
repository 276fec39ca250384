// preview_bench [seconds [runs [opengl]]]
// The History player as the user sees it, against ffplay, on a display (run it
// under bench/desktop, pinned with taskset: ffplay inherits the pinning). Two
// generated files with AAC sound (seconds + 5 long) are listed in a fresh
// history: 1080p30 H.264, and 4K 25 fps HEVC 10-bit HDR10 (BT.2020, PQ; made
// once and kept in the build folder), which the player shows tone-mapped and
// ffplay as it is. For each, the History window opens at its default size with
// that file selected and plays it in its view (734 x 412) with the real video
// view; then ffplay plays the same file in a window of the view's size. The
// two take turns, `runs` times each (default 3). Each side's CPU is its whole
// process (all threads, user + system, from /proc) from 1 s after play starts
// until `seconds` (default 20) later, so that opening and start-up drop out.
// Prints each run, the medians and the ratio (target for the 1080p file: at
// most 1.2), the pictures the view showed, the player's position against the
// wall clock (it keeps time when they stay near) and how the view draws
// (OpenGL renderer string). With `opengl` the view draws with OpenGL whatever
// renders it (the view used before software renderers were told apart), to
// show what that costs.
// Figures only: it never fails on them.
#include "KXLogFile.h"
#include "QBasePlayWidget.h"
#include "QHistoryChunk.h"
#include "QHistoryDlgEx.h"
#include "QHistoryManager.h"
#include "QHistoryPlayWgt.h"
#include "QProjectSetting.h"
#include "QZVImageVideoView.h"
#include "QProjectConfig.h"
#include "QZVProjectSetting.h"
#include "ZvVideoDrawing.h"
#include "bench_proc.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zvbench::median;
using zvbench::processCpuSeconds;
using zvbench::startProgram;

// Runs the event loop (sleeping between events) until `clock` reaches untilMs.
void runEvents(qint64 untilMs, const QElapsedTimer& clock)
{
    const qint64 left = untilMs - clock.elapsed();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// `video`: the lavfi source of the pictures, then the encoder's options.
bool makeInput(const QString& path, int seconds, const std::vector<std::string>& video)
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", video.at(0),
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    args.insert(args.end(), video.begin() + 1, video.end());
    const std::string part = path.toStdString() + ".part.mp4";
    args.insert(args.end(), {"-t", std::to_string(seconds), "-c:a", "aac", "-ac", "2", part});
    const pid_t pid = startProgram(args);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           rename(part.c_str(), path.toStdString().c_str()) == 0;
}

void writeHistory(const QStringList& files)
{
    QHistoryManager writer;
    writer.SetSaveAuto(false);
    for (const QString& file : files) {
        auto* record = new QHistoryChunk(false);
        record->SetValue("FilePath", QNodeValue(file));
        record->SetValue("MediaType", QNodeValue(QString("Video")));
        record->SetValue("FormatType", QNodeValue(QString("mp4")));
        record->SetValue("CreateTime", QNodeValue(1ull));
        record->SetValue("FileSize", QNodeValue((unsigned long long)QFileInfo(file).size()));
        writer.AddHistoryItem(record, false);
    }
    writer.SaveHistory(QZVProjectPath::getAppDataPath(QString(), QString()) + "/RecordHistory.xml");
}

struct Run
{
    double cpu = -1;
    double position = 0; // the player's, at the end of the measured span
    double wall = 0;     // since play
    int shown = -1;
    QSize view;
};

Run playOurs(const QString& file, int seconds)
{
    Run run;
    auto window = std::make_unique<QHistoryDlgEx>(nullptr);
    window->SetShowType(QHistorySortModelEx::FileTypeVideo);
    window->SetCurrentFile(file);
    window->show();
    QElapsedTimer clock;
    clock.start();
    runEvents(1500, clock); // mapped, laid out, first picture shown
    QHistoryPlayWgt* player = window->m_wgtPlay;
    QBaseVideoWindow* video = player->VideoPreviewWgt();
    run.view = video->getVideoViewRect().size();
    clock.restart();
    player->OnPlay();
    runEvents(1000, clock);
    const int shown0 = video->imageView() ? video->imageView()->shownFrames() : 0;
    const double cpu0 = processCpuSeconds(getpid());
    runEvents(1000 + seconds * 1000, clock);
    run.cpu = processCpuSeconds(getpid()) - cpu0;
    run.wall = clock.elapsed() / 1000.0;
    run.position = player->getPlayerCurrentTime() / 1e6;
    run.shown = video->imageView() ? video->imageView()->shownFrames() - shown0 : -1;
    player->OnStop();
    window.reset();
    QCoreApplication::processEvents();
    return run;
}

Run playFfplay(const QString& file, int seconds, QSize view)
{
    Run run;
    const pid_t pid = startProgram({"ffplay", "-v", "error", "-x", std::to_string(view.width()), "-y",
                             std::to_string(view.height()), "-t", std::to_string(seconds + 3), file.toStdString()});
    if (pid <= 0)
        return run;
    QElapsedTimer clock;
    clock.start();
    runEvents(1000, clock);
    const double cpu0 = processCpuSeconds(pid);
    runEvents(1000 + seconds * 1000, clock);
    const double cpu1 = processCpuSeconds(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (cpu0 >= 0 && cpu1 >= 0)
        run.cpu = cpu1 - cpu0;
    run.wall = clock.elapsed() / 1000.0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const bool forceOpenGL = argc > 3 && std::string(argv[3]) == "opengl";
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("preview_bench: needs a display (run it under bench/desktop)\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    KXLogEnable(false);
    auto* settings = new QProjectSetting;
    settings->loadAppPath();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);

    struct Input
    {
        const char* what;
        QString file;
        std::vector<std::string> video;  // the lavfi source of the pictures, then the encoder's options
    };
    std::vector<Input> inputs = {
        {"1080p30 H.264", home.path() + "/media/in.mp4",
         {"testsrc2=size=1920x1080:rate=30", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"4K 25 fps HEVC HDR10", QString(ZV_BENCH_CACHE_DIR "/preview-hdr10-4k-%1s.mp4").arg(seconds + 5),
         {"testsrc2=size=3840x2160:rate=25", "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
          "-color_trc", "smpte2084", "-colorspace", "bt2020nc", "-x265-params", "log-level=error"}},
    };
    QDir().mkpath(home.path() + "/media");
    QDir().mkpath(ZV_BENCH_CACHE_DIR);
    QStringList files;
    for (const Input& in : inputs) {
        if (!QFileInfo::exists(in.file) && !makeInput(in.file, seconds + 5, in.video)) {
            std::printf("preview_bench: ffmpeg could not make the %s file\n", in.what);
            return 0;
        }
        files << in.file;
    }
    writeHistory(files);
    if (forceOpenGL)
        zvvideo::setVideoDrawingForTesting(zvvideo::Drawing::OpenGL);
    const bool haveFfplay = system("command -v ffplay >/dev/null") == 0;
    std::printf("preview_bench: %d s of each file, %d runs each; OpenGL renderer \"%s\": the view %s\n", seconds, runs,
                qPrintable(zvvideo::openGLRenderer()),
                zvvideo::videoDrawing() == zvvideo::Drawing::OpenGL ? "draws with OpenGL" : "paints a picture");

    for (const Input& in : inputs) {
        std::printf("%s:\n", in.what);
        std::vector<double> ours, theirs;
        QSize view(734, 412);
        for (int r = 0; r < runs; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (r % 2 == 0);
                if (oursNow) {
                    const Run o = playOurs(in.file, seconds);
                    view = o.view;
                    std::printf("  History player  %dx%d view: CPU %.2f s; position %.3f s after %.3f s of play (%+.0f ms); "
                                "%d pictures shown\n",
                                o.view.width(), o.view.height(), o.cpu, o.position, o.wall, (o.position - o.wall) * 1000,
                                o.shown);
                    ours.push_back(o.cpu);
                } else if (haveFfplay) {
                    const Run t = playFfplay(in.file, seconds, view);
                    std::printf("  ffplay          %dx%d window: CPU %.2f s\n", view.width(), view.height(), t.cpu);
                    if (t.cpu >= 0)
                        theirs.push_back(t.cpu);
                }
                std::fflush(stdout);
            }
        }
        const double o = median(ours), t = median(theirs);
        if (theirs.empty())
            std::printf("  medians: History player %.2f CPU s; no ffplay\n", o);
        else
            std::printf("  medians: History player %.2f CPU s, ffplay %.2f CPU s: %.2f (target for 1080p <= 1.2)\n", o, t, o / t);
    }
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return 0;
}
