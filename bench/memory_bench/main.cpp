// memory_bench [cycles] [seconds] [record|play]
// Under bench/desktop (a display and a sound server with a microphone): in
// one process, `cycles` (default 10) times records the whole screen with the
// system sound and the microphone for `seconds` (default 5) through the
// recorder object, then plays that file through the History player's manager
// (at 1280x720 into a surface that only counts pictures) to its end. Prints
// the resident (VmRSS), proportional (Pss) and peak resident (VmHWM) memory
// after each cycle and the last against the first (goal: PSS and peak at most
// 1.3). "record" or "play" leaves the other half out (one recording is made
// and played each cycle). The malloc set-up is the application's (two
// arenas). bench/memory_bench/app_memory_bench.sh measures the application
// itself, driven as a user drives it. Figures only; it never fails on them.
#include "QConverterSetting.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "ZVPlayerClass.h"
#include "ZVPlayerManager.h"
#include "ZVPreviewSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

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

// The kB figure of the line `key` in a /proc file.
long procKb(const char* file, const QByteArray& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Memory
{
    long rss = 0, pss = 0, peak = 0;
};

Memory memoryNow()
{
    return {procKb("/proc/self/status", "VmRSS:"), procKb("/proc/self/smaps_rollup", "Pss:"),
            procKb("/proc/self/status", "VmHWM:")};
}

void runFor(QApplication& app, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv)
{
    const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("memory_bench: needs a display (run it under bench/desktop)\n");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    auto* settings = new QProjectSetting();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(1920, 1080);
    settings->q_record.bSystemAudio = true;
    settings->q_record.bMicAudio = true;
    settings->q_mouse.bShow = true;
    AttributeSetting attrs;
    attrs.strFormat = "MP4";
    attrs.strSuffix = "mp4";
    attrs.nVideoCodecID = 28;
    attrs.nAudioCodecID = 86018;
    attrs.nQuality = -1;
    attrs.nVideoBitrate = 4000000;
    attrs.nChannels = 2;
    attrs.nSampleRate = 44100;
    attrs.nAudioBitrate = 128000;
    attrs.nFrameRateNum = 30;
    attrs.nFrameRateDen = 1;
    QConverterSetting::m_attributeSetting = &attrs;
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));

    const Memory start = memoryNow();
    std::printf("after start: RSS %ld MB, PSS %ld MB, peak %ld MB\n", start.rss / 1024, start.pss / 1024,
                start.peak / 1024);
    Memory first, last;
    for (int i = 0; i < cycles; ++i) {
        const QString path = home.filePath(QString("rec%1.mp4").arg(only == "play" ? 0 : i));
        if (only != "play" || i == 0) {
            QRecordObject rec;
            rec.SetRecordMode(RecordMode_Screen);
            if (!rec.startRecorder(path, 100, true)) {
                std::printf("cycle %d: the recording did not start\n", i + 1);
                return 0;
            }
            runFor(app, seconds * 1000);
            rec.stopRecorder();
            runFor(app, 200);
        }
        int pictures = 0;
        if (only != "record") {
            CountingSurface surface;
            ZVPlayerManager manager;
            manager.setMediaPreviewWindow(&surface);
            if (manager.setPlayFile(path, 1280, 720, 3)) {
                manager.onPlay();
                ZVPlayerClass* player = manager.getPlayerClass();
                QElapsedTimer t;
                t.start();
                while (!player->IsCompleted_Player() && t.elapsed() < (seconds + 10) * 1000)
                    app.processEvents(QEventLoop::AllEvents, 50);
                manager.closePlay();
            }
            pictures = surface.pictures;
            runFor(app, 200);
        }
        if (only != "play")
            QFile::remove(path);
        last = memoryNow();
        if (i == 0)
            first = last;
        std::printf("cycle %2d: %d pictures played, RSS %ld MB, PSS %ld MB, peak %ld MB\n", i + 1, pictures,
                    last.rss / 1024, last.pss / 1024, last.peak / 1024);
        std::fflush(stdout);
    }
    const auto ratio = [](long a, long b) { return b > 0 ? double(a) / double(b) : 0.0; };
    std::printf("last cycle / first: RSS %.2f, PSS %.2f, peak %.2f (goal: PSS and peak at most 1.3)\n",
                ratio(last.rss, first.rss), ratio(last.pss, first.pss), ratio(last.peak, first.peak));
    QConverterSetting::m_attributeSetting = nullptr;
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return 0;
}
