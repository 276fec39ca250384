// kill_bench [--seconds S] [--runs N] [--formats OGV,WEBM,...] [--cpus A,B] [--quiet] [--still] [--keep folder]
// What a recording killed outright keeps, per container: the recorder object records a
// moving 1280 x 720 area of the screen (a still one with --still) with the system sound in each container with the
// format the format list offers first there (the audio containers record the sound only),
// in a process of its own pinned to two cores (the last two this bench may use, or
// --cpus) with two busy loops on the same two cores (none with --quiet). S seconds after
// its start (6 by default) the process is killed; the file is then read as it was left
// and again once finished as the next start finishes it. Prints, per container, the
// median and range of the recorded time, of what the killed file holds (picture and
// sound, the shorter of the two) and of what the finished file states. Figures only:
// never fails on them.
#include "KXLogFile.h"
#include "PulseVirtualDevice.h"
#include "QConverterSetting.h"
#include "QDQFormatInfo.h"
#include "QFormatAnalysisManager.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVFormatManager.h"
#include "QZVProjectSetting.h"
#include "bench_proc.h"
#include "bench_scene.h"
#include "kxcodec.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <thread>
#include <vector>

namespace {

const int kWidth = 1280;
const int kHeight = 720;

// The containers of the format list, each with the format it offers first.
struct Row
{
    const char* mediaType;
    const char* encoder;
    bool video;
    bool sound = true;
};
const Row kRows[] = {
    {"MP4", "Same as source", true},  {"MOV", "Same as source", true}, {"MKV", "Same as source", true},
    {"WEBM", "VP9 1080p", true},      {"WEBM", "VP8 720p", true},      {"AVI", "Xvid 720p", true},
    {"WMV", "WMV2 720p", true},       {"FLV", "H264 720p", true},      {"TS", "H264 1080p", true},
    {"MPG", "MPEG-1 480p", true},     {"OGV", "Theora 720p", true},    {"3GP", "H264 480p", true},
    {"DV", "PAL DV", true},           {"GIF", "GIF 480p", true, false},
    {"MP3", "MP3 320 kbps", false},   {"AAC", "AAC 256 kbps", false},  {"M4A", "AAC 256 kbps", false},
    {"WAV", "PCM 16-bit", false},     {"FLAC", "FLAC 16-bit", false},  {"OGG", "Vorbis 192 kbps", false},
    {"AC3", "AC-3 Stereo", false},    {"AIFF", "PCM 16-bit", false},   {"WMA", "WMA 192 kbps", false},
    {"MP2", "MPEG-2 Audio 192 kbps", false},
};

// As the main window turns the format list's entry into the recorder's attributes.
bool attributesOf(const Row& row, const QString& folder, AttributeSetting& out)
{
    const QString templ = QZVProjectPath::getResourcePath() + "/config/FormatConfig.xml";
    QZVFormatManager formats(nullptr, QZVFormatManager::FormatFilters(row.video ? 0x18 : 0x14), templ,
                             folder + "/custom.xml", folder + "/recent.xml", folder + "/current.xml");
    QDQFormatInfo info;
    if (!formats.getFormatInfo(info, row.video ? "Video" : "Audio", row.mediaType, row.encoder))
        return false;
    QFormatAnalysisManager analysis;
    out = AttributeSetting();
    out.bOnlyAudio = info.bOnlyAudio;
    out.strFormat = analysis.getFileFormatForName(info.strFormat);
    out.strSuffix = info.strSuffix;
    if (row.video) {
        out.nQuality = info.nQuality == 0 ? -1 : info.nQuality;
        out.nVideoCodecID = analysis.getCodecIDForEncodeKey(info.strVideoEncoder);
        const bool keepSourceSize = info.nAutoFlags & 0x2;
        out.nWidth = keepSourceSize ? 0 : uint32_t(qMax(0, info.nWidth));
        out.nHeight = keepSourceSize ? 0 : uint32_t(qMax(0, info.nHeight));
        out.nFrameRateNum = uint32_t(qMax(0, info.nFrameRateNum));
        out.nFrameRateDen = uint32_t(qMax(0, info.nFrameRateDen));
        out.nVideoBitrate = uint32_t(qMax(0, info.nVideoBitrate));
        if ((info.nAutoFlags & 0x8) && info.nQuality == 0)
            out.nQuality = 80;
    } else {
        out.nQuality = info.nQuality;
    }
    out.nAudioCodecID = analysis.getCodecIDForEncodeKey(info.strAudioEncoder);
    out.nSampleRate = uint32_t(qMax(0, info.nSampleRate));
    out.nChannels = uint32_t(qMax(0, info.nChannels));
    out.nAudioBitrate = uint32_t(qMax(0, info.nAudioBitrate));
    out.nBitsPerSample = uint32_t(qMax(0, info.nBitsPerSample));
    return true;
}

// One recording (child mode): prints "started <monotonic ms> <file>" once it runs, then
// records until it is killed.
int recordUntilKilled(const QString& folder, int rowIndex)
{
    KXLogEnable(false);
    const Row& row = kRows[rowIndex];
    static AttributeSetting attrs;
    if (!attributesOf(row, folder, attrs)) {
        std::fprintf(stderr, "no format %s %s\n", row.mediaType, row.encoder);
        return 1;
    }
    auto* settings = new QProjectSetting();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(kWidth, kHeight);
    settings->q_record.bSystemAudio = true;
    settings->q_mouse.bShow = false;
    QConverterSetting::m_attributeSetting = &attrs;
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, kWidth, kHeight));
    QRecordObject rec;
    rec.SetRecordMode(row.video ? RecordMode_Screen : RecordMode_AudioOnly);
    rec.CheckWindowFilter();
    const QString file = QString("%1/REC_%2.%3").arg(folder).arg(rowIndex).arg(attrs.strSuffix);
    if (!rec.startRecorder(file, 100, row.video)) {
        std::fprintf(stderr, "the recorder did not start\n");
        return 1;
    }
    std::printf("started %.0f %s\n", zvbench::nowMs(), qPrintable(file));
    std::fflush(stdout);
    QEventLoop loop;
    loop.exec();
    return 0;
}

// Where the last packets of the file's streams of one kind end, less where the file
// starts, or where the container says the stream ends when that is later (Theora's dropped
// frames are packets of no bytes, which ffprobe does not list), in seconds (-1 without any).
double heldIn(const QString& file, const char* select)
{
    QProcess stated;
    stated.start("ffprobe", {"-v", "error", "-select_streams", select, "-show_entries", "stream=duration", "-of",
                             "csv=p=0", file});
    stated.waitForFinished(30000);
    const QByteArray streamEnd = stated.readAllStandardOutput().trimmed();
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", select, "-show_entries", "packet=pts_time,duration_time",
                            "-of", "csv=p=0", file});
    probe.waitForFinished(120000);
    double end = -1;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2 && f[0] != "N/A")
            end = std::max(end, f[0].toDouble() + f[1].toDouble());
    }
    if (end < 0)
        return end;
    QProcess start;
    start.start("ffprobe", {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", file});
    start.waitForFinished(30000);
    return std::max(end - std::max(0.0, start.readAllStandardOutput().trimmed().toDouble()), streamEnd.toDouble());
}

double statedIn(const QString& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    probe.waitForFinished(60000);
    return probe.readAllStandardOutput().trimmed().toDouble();
}

struct Figure
{
    std::vector<double> v;
    QString text() const
    {
        if (v.empty())
            return "-";
        const zvbench::Summary s = zvbench::summarise(v);
        return QString("%1 [%2..%3]").arg(s.median, 0, 'f', 2).arg(s.low, 0, 'f', 2).arg(s.high, 0, 'f', 2);
    }
};

void pinTo(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == "--scene") {
        zvbench::MovingBarScene scene(kWidth, kHeight, args.size() > 2 && args[2] == "still");
        scene.show();
        return app.exec();
    }
    if (args.size() > 3 && args[1] == "--ours")
        return recordUntilKilled(args[2], args[3].toInt());

    int seconds = 6, runs = 3;
    bool quiet = false, still = false;
    QStringList formats;
    QString keep, cpuList;
    for (int i = 1; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--seconds" && more)
            seconds = qMax(2, args[++i].toInt());
        else if (args[i] == "--runs" && more)
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == "--formats" && more)
            formats = args[++i].split(',');
        else if (args[i] == "--cpus" && more)
            cpuList = args[++i];
        else if (args[i] == "--keep" && more)
            keep = args[++i];
        else if (args[i] == "--quiet")
            quiet = true;
        else if (args[i] == "--still")
            still = true;
    }
    std::vector<int> cpus;
    if (cpuList.isEmpty()) {
        cpu_set_t mine;
        sched_getaffinity(0, sizeof mine, &mine);
        for (int c = CPU_SETSIZE - 1; c >= 0 && cpus.size() < 2; --c)
            if (CPU_ISSET(c, &mine))
                cpus.insert(cpus.begin(), c);
        cpuList = cpus.size() == 2 ? QString("%1,%2").arg(cpus[0]).arg(cpus[1]) : QString::number(cpus.front());
    } else {
        for (const QString& c : cpuList.split(','))
            cpus.push_back(c.toInt());
    }
    if (!zvaudio::ensureVirtualDevice()) {
        std::fprintf(stderr, "no sound server for the system-sound device\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    std::printf("kill_bench: %dx%d, killed %d s after the start, %d runs, recorder on cores %s, %s\n", kWidth, kHeight,
                seconds, runs, qPrintable(cpuList), quiet ? "quiet" : "a busy loop on each of them");

    QProcess scene;
    scene.start(QApplication::applicationFilePath(), {"--scene", still ? "still" : "moving"});
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);

    std::atomic<bool> spin{true};
    std::vector<std::thread> loops;
    for (size_t i = 0; !quiet && i < cpus.size(); ++i)
        loops.emplace_back([&spin, &cpus] {
            pinTo(cpus);
            volatile unsigned long long n = 0;
            while (spin.load(std::memory_order_relaxed))
                n = n + 1;
        });
    for (int index = 0; index < int(sizeof kRows / sizeof kRows[0]); ++index) {
        const Row& row = kRows[index];
        const QString name = QString("%1/%2").arg(row.mediaType, row.encoder);
        if (!formats.isEmpty() && !formats.contains(row.mediaType) && !formats.contains(name))
            continue;
        Figure recorded, killed, finished;
        for (int r = 0; r < runs; ++r) {
            const QString runFolder = QString("%1/%2_%3").arg(folder).arg(index).arg(r);
            QDir().mkpath(runFolder);
            QProcess child;
            child.start("taskset", {"-c", cpuList, QApplication::applicationFilePath(), "--ours", runFolder,
                                    QString::number(index)});
            QString out;
            QRegularExpressionMatch m;
            const double deadline = zvbench::nowMs() + 60000;
            while (!(m = QRegularExpression("started (\\d+) (\\S+)").match(out)).hasMatch() && zvbench::nowMs() < deadline &&
                   child.state() != QProcess::NotRunning) {
                child.waitForReadyRead(100);
                out += QString::fromUtf8(child.readAllStandardOutput());
            }
            if (!m.hasMatch()) {
                std::fprintf(stderr, "%s run %d did not start: %s\n", qPrintable(name), r,
                             child.readAllStandardError().constData());
                child.kill();
                child.waitForFinished(10000);
                continue;
            }
            const double startedMs = m.captured(1).toDouble();
            const QString file = m.captured(2);
            while (zvbench::nowMs() < startedMs + seconds * 1000.0)
                QThread::msleep(5);
            ::kill(pid_t(child.processId()), SIGKILL);
            const double killedMs = zvbench::nowMs();
            child.waitForFinished(20000);
            const double video = row.video ? heldIn(file, "v:0") : 1e9;
            const double audio = row.sound ? heldIn(file, "a:0") : 1e9;
            KXCodec_RecorderFinishFile(file.toUtf8().constData());
            recorded.v.push_back((killedMs - startedMs) / 1000.0);
            killed.v.push_back(std::max(0.0, std::min(video, audio)));
            finished.v.push_back(statedIn(file));
        }
        std::printf("%-26s recorded %s s  the killed file holds %s s  finished it states %s s\n", qPrintable(name),
                    qPrintable(recorded.text()), qPrintable(killed.text()), qPrintable(finished.text()));
        std::fflush(stdout);
    }
    spin = false;
    for (std::thread& t : loops)
        t.join();
    scene.kill();
    scene.waitForFinished(3000);
    return 0;
}
