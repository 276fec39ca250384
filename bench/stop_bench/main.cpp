// stop_bench [--seconds S] [--runs N] [--formats mp4,webm] [--keep folder]
// The time from a recording's stop to its closed file while a busy loop runs on every
// core: the recorder object records a moving 1280 x 720 area of the screen with the
// system sound for S seconds in MP4 (H.264 and AAC, the program's "Same as source") and
// in WebM (VP8 720p and Vorbis, 3 Mbit/s), then its stop is timed. Each recording runs in
// a process of its own; the scene and the busy loops run beside it. Prints the median
// and range of the runs, with the pictures written and dropped and what the file holds.
// Figures only: never fails on them.
#include "KXLogFile.h"
#include "PulseVirtualDevice.h"
#include "QConverterSetting.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "bench_scene.h"
#include "bench_proc.h"
#include "kx_recorder_testing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

const int kWidth = 1280;
const int kHeight = 720;

// One recording (child mode): prints "stop_ms N written N dropped N".
int recordAndStop(const QString& file, const QString& format, int seconds)
{
    KXLogEnable(false);
    auto* settings = new QProjectSetting();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(kWidth, kHeight);
    settings->q_record.bSystemAudio = true;
    settings->q_mouse.bShow = false;
    static AttributeSetting attrs;
    attrs.nChannels = 2;
    attrs.nSampleRate = 44100;
    attrs.nFrameRateNum = 30;
    attrs.nFrameRateDen = 1;
    attrs.nWidth = kWidth;
    attrs.nHeight = kHeight;
    if (format == "webm") {
        attrs.strFormat = "WEBM";
        attrs.strSuffix = "webm";
        attrs.nVideoCodecID = 141;   // VP8
        attrs.nAudioCodecID = 86021; // Vorbis
        attrs.nQuality = -1;
        attrs.nVideoBitrate = 3000000;
        attrs.nAudioBitrate = 128000;
    } else {
        attrs.strFormat = "MP4";
        attrs.strSuffix = "mp4";
        attrs.nVideoCodecID = 28;    // H.264
        attrs.nAudioCodecID = 86018; // AAC
        attrs.nQuality = 83;
        attrs.nAudioBitrate = 192000;
    }
    QConverterSetting::m_attributeSetting = &attrs;
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, kWidth, kHeight));
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    rec.CheckWindowFilter();
    if (!rec.startRecorder(file, 100, true)) {
        std::fprintf(stderr, "the recorder did not start\n");
        return 1;
    }
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QElapsedTimer stop;
    stop.start();
    rec.stopRecorder();
    const double ms = stop.nsecsElapsed() / 1e6;
    std::printf("stop_ms %.0f written %lld dropped %lld\n", ms,
                (long long)kxcodec_testing::recorderWrittenFrames(rec.GetRecorderHandle()),
                (long long)kxcodec_testing::recorderDroppedFrames(rec.GetRecorderHandle()));
    QConverterSetting::m_attributeSetting = nullptr;
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return 0;
}

// Where the last packets of the file's streams of one kind end, in seconds.
double heldIn(const QString& file, const char* select)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", select, "-show_entries", "packet=pts_time,duration_time",
                            "-of", "csv=p=0", file});
    probe.waitForFinished(120000);
    double end = 0;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2)
            end = std::max(end, f[0].toDouble() + f[1].toDouble());
    }
    return end;
}

struct Figure
{
    std::vector<double> v;
    QString text(int decimals) const
    {
        if (v.empty())
            return "-";
        const zvbench::Summary s = zvbench::summarise(v);
        return QString("%1 [%2..%3]").arg(s.median, 0, 'f', decimals).arg(s.low, 0, 'f', decimals).arg(s.high, 0, 'f', decimals);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == "--scene") {
        zvbench::MovingBarScene scene(kWidth, kHeight);
        scene.show();
        return app.exec();
    }
    if (args.size() > 4 && args[1] == "--ours")
        return recordAndStop(args[2], args[3], args[4].toInt());

    int seconds = 10, runs = 3;
    QStringList formats = {"mp4", "webm"};
    QString keep;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = qMax(2, args[++i].toInt());
        else if (args[i] == "--runs")
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == "--formats")
            formats = args[++i].split(',');
        else if (args[i] == "--keep")
            keep = args[++i];
    }
    if (!zvaudio::ensureVirtualDevice()) {
        std::fprintf(stderr, "no sound server for the system-sound device\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    // One busy loop for each core this bench may run on (all of them, or those of taskset).
    cpu_set_t mine;
    const unsigned cores = sched_getaffinity(0, sizeof mine, &mine) == 0 ? unsigned(std::max(1, CPU_COUNT(&mine)))
                                                                          : std::max(2u, std::thread::hardware_concurrency());
    std::printf("stop_bench: %dx%d, %d s recordings, %d runs, a busy loop on each of %u cores\n", kWidth, kHeight,
                seconds, runs, cores);

    QProcess scene;
    scene.start(QApplication::applicationFilePath(), {"--scene"});
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);

    std::atomic<bool> spin{true};
    std::vector<std::thread> loops;
    for (unsigned i = 0; i < cores; ++i)
        loops.emplace_back([&spin] {
            volatile unsigned long long n = 0;
            while (spin.load(std::memory_order_relaxed))
                n = n + 1;
        });
    for (const QString& format : formats) {
        Figure stopMs, written, dropped, video, audio;
        for (int r = 0; r < runs; ++r) {
            const QString file = QString("%1/stop_%2_%3.%2").arg(folder, format).arg(r);
            QProcess child;
            child.start(QApplication::applicationFilePath(), {"--ours", file, format, QString::number(seconds)});
            child.waitForFinished(-1);
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            const auto m = QRegularExpression("stop_ms (\\d+) written (\\d+) dropped (\\d+)").match(out);
            if (child.exitCode() != 0 || !m.hasMatch()) {
                std::fprintf(stderr, "%s run %d failed: %s\n", qPrintable(format), r, child.readAllStandardError().constData());
                continue;
            }
            stopMs.v.push_back(m.captured(1).toDouble());
            written.v.push_back(m.captured(2).toDouble());
            dropped.v.push_back(m.captured(3).toDouble());
            video.v.push_back(heldIn(file, "v:0"));
            audio.v.push_back(heldIn(file, "a:0"));
        }
        std::printf("%-5s stop to closed file %s ms  pictures written %s  dropped %s  picture %s s  sound %s s\n",
                    qPrintable(format), qPrintable(stopMs.text(0)), qPrintable(written.text(0)),
                    qPrintable(dropped.text(0)), qPrintable(video.text(2)), qPrintable(audio.text(2)));
        std::fflush(stdout);
    }
    spin = false;
    for (std::thread& t : loops)
        t.join();
    scene.kill();
    scene.waitForFinished(3000);
    return 0;
}
