// record_bench [--seconds S] [--runs N] [--fps 30,60] [--keep folder]
// Records the real screen of the display (1920 x 1080) while a small client of
// the bench animates it (a bar that moves every few milliseconds, so every
// frame slot has a picture of its own), through the recorder object and
// through ffmpeg's x11grab + pulse with the same settings: H.264 veryfast,
// baseline, no B-frames, GOP 2 x fps, CRF 23, AAC 192k, MP4. Each recording
// runs in a process of its own, so its CPU and peak memory are its own (the
// scene runs on the cores outside the bench's own set); the X
// server's CPU is read from /proc/<pid>/stat around each recording, and once
// more less what the scene alone costs it over as long (measured just before
// each recording), which leaves the recording's own share. Frames
// written and distinct pictures are counted from the files (ffprobe, ffmpeg
// mpdecimate); frames late are written minus distinct. Each figure is printed
// as the median and range of the runs. Figures only: never fails on them; pin
// it with taskset to measure on a given set of cores.
#include "KXLogFile.h"
#include "PulseVirtualDevice.h"
#include "QConverterSetting.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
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
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kBaselineMs = 3000; // the scene alone, before each recording

using zvbench::cpuSeconds;
using zvbench::processCpuSeconds;
using zvbench::summarise;
using zvbench::Summary;

// The scene: a bar that moves 3 pixels every 4 ms over a dark screen, and a
// line that grows. Only what changed is painted, so the scene costs little
// next to the recordings it is there for.
class Scene : public QWidget
{
public:
    Scene()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(0, 0, kWidth, kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        auto* t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this] {
            const QRect old = m_bar;
            m_bar = barAt(m_clock.elapsed());
            update(old.united(m_bar));
            update(QRect(0, 900, kWidth, 40));
        });
        t->start(4);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const qint64 ms = m_clock.elapsed();
        p.fillRect(e->rect(), QColor(20, 20, 30));
        p.fillRect(barAt(ms), QColor(0, 160, 255));
        p.fillRect(0, 900, int(ms / 10 % kWidth), 40, QColor(250, 200, 40));
    }

private:
    static QRect barAt(qint64 ms) { return QRect(int(ms * 3 / 4 % (kWidth - 120)), 300, 120, 480); }

    QElapsedTimer m_clock;
    QRect m_bar;
};

// One recording by this program (child mode): prints "written N late N dropped N missed N".
int recordOurs(const QString& file, int fps, int seconds)
{
    KXLogEnable(false);
    auto* settings = new QProjectSetting();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(kWidth, kHeight);
    settings->q_record.bSystemAudio = true;
    settings->q_mouse.bShow = false;
    static AttributeSetting attrs;
    attrs.strFormat = "MP4";
    attrs.strSuffix = "mp4";
    attrs.nVideoCodecID = 28;   // H.264: veryfast, baseline, no B-frames, GOP 2 x fps
    attrs.nAudioCodecID = 86018; // AAC
    attrs.nQuality = 83;         // CRF 23
    attrs.nChannels = 2;
    attrs.nSampleRate = 44100;
    attrs.nAudioBitrate = 192000;
    attrs.nFrameRateNum = uint32_t(fps);
    attrs.nFrameRateDen = 1;
    attrs.nWidth = kWidth;
    attrs.nHeight = kHeight;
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
    // Precise: a coarse timer may end a 20 s recording up to a second early.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    rec.stopRecorder();
    std::printf("written %lld late %lld dropped %lld missed %lld\n",
                (long long)kxcodec_testing::recorderWrittenFrames(rec.GetRecorderHandle()),
                (long long)kxcodec_testing::recorderLateFrames(rec.GetRecorderHandle()),
                (long long)kxcodec_testing::recorderDroppedFrames(rec.GetRecorderHandle()), rec.GetMissedSlots());
    QConverterSetting::m_attributeSetting = nullptr;
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return 0;
}

struct Run
{
    bool ok = false;
    double cpu = 0;
    double xcpu = 0;
    double wall = 0; // the child's whole life, start and stop included
    double xnet = 0; // the X server's CPU less what the scene alone costs it over the same time
    double peakMb = 0;
    double written = 0;
    double distinct = 0;
    double late = 0;
    double dropped = 0; // the engine's queue drops (ours only)
    double engineLate = 0; // slots the engine filled by repeating a picture (ours only)
};

// Runs a child to its end with its stdout and stderr read; CPU and peak
// memory from wait4.
bool runChild(const QString& program, const QStringList& args, Run* run, QByteArray* out, QByteArray* err,
              pid_t xserver)
{
    int o[2], e[2];
    if (pipe(o) != 0 || pipe(e) != 0)
        return false;
    QList<QByteArray> bytes;
    bytes << program.toLocal8Bit();
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const double x0 = processCpuSeconds(xserver);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(o[1], 1);
        dup2(e[1], 2);
        close(o[0]);
        close(e[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(o[1]);
    close(e[1]);
    // Both pipes drained together, so neither can fill and stall the child.
    char buf[4096];
    bool oOpen = true, eOpen = true;
    while (oOpen || eOpen) {
        fd_set set;
        FD_ZERO(&set);
        if (oOpen)
            FD_SET(o[0], &set);
        if (eOpen)
            FD_SET(e[0], &set);
        if (select(std::max(o[0], e[0]) + 1, &set, nullptr, nullptr, nullptr) < 0)
            break;
        if (oOpen && FD_ISSET(o[0], &set)) {
            const ssize_t n = read(o[0], buf, sizeof buf);
            if (n <= 0)
                oOpen = false;
            else
                out->append(buf, int(n));
        }
        if (eOpen && FD_ISSET(e[0], &set)) {
            const ssize_t n = read(e[0], buf, sizeof buf);
            if (n <= 0)
                eOpen = false;
            else
                err->append(buf, int(n));
        }
    }
    close(o[0]);
    close(e[0]);
    int status = 0;
    rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return false;
    run->wall = wall.nsecsElapsed() / 1e9;
    run->cpu = cpuSeconds(ru);
    run->peakMb = ru.ru_maxrss / 1024.0;
    run->xcpu = processCpuSeconds(xserver) - x0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The X server's CPU per second while only the scene draws. The scene keeps
// the server busy all along, so a recorder that takes longer to start or stop
// would otherwise be charged for the scene's drawing meanwhile.
double sceneXRate(pid_t xserver, int ms)
{
    const double x0 = processCpuSeconds(xserver);
    QElapsedTimer t;
    t.start();
    usleep(useconds_t(ms) * 1000);
    const double x1 = processCpuSeconds(xserver);
    return x0 < 0 || x1 < 0 ? 0.0 : (x1 - x0) / (t.nsecsElapsed() / 1e9);
}

// Frames in the file, and pictures that differ from the one before.
void countPictures(const QString& file, Run* run)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                            "stream=nb_read_packets", "-of", "csv=p=0", file});
    probe.waitForFinished(600000);
    run->written = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
    QProcess dec;
    dec.start("ffmpeg", {"-v", "info", "-i", file, "-an", "-vf", "mpdecimate=max=0", "-f", "null", "-"});
    dec.waitForFinished(600000);
    double frames = 0;
    auto it = QRegularExpression("frame=\\s*(\\d+)").globalMatch(QString::fromUtf8(dec.readAllStandardError()));
    while (it.hasNext())
        frames = it.next().captured(1).toDouble();
    run->distinct = frames;
    run->late = std::max(0.0, run->written - run->distinct);
}

QString figure(const std::vector<Run>& runs, double Run::*field, int decimals)
{
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.*field);
    const Summary s = summarise(v);
    return QString("%1 [%2..%3]").arg(s.median, 0, 'f', decimals).arg(s.low, 0, 'f', decimals).arg(s.high, 0, 'f', decimals);
}

void print(const char* name, int fps, const std::vector<Run>& runs, bool engineDrops)
{
    std::printf("%d fps %-8s cpu %s s  wall %s s  X server %s s (less the scene %s s)  peak %s MB  written %s  "
                "distinct %s  late %s",
                fps, name, qPrintable(figure(runs, &Run::cpu, 2)), qPrintable(figure(runs, &Run::wall, 2)),
                qPrintable(figure(runs, &Run::xcpu, 2)), qPrintable(figure(runs, &Run::xnet, 2)),
                qPrintable(figure(runs, &Run::peakMb, 0)), qPrintable(figure(runs, &Run::written, 0)),
                qPrintable(figure(runs, &Run::distinct, 0)), qPrintable(figure(runs, &Run::late, 0)));
    if (engineDrops)
        std::printf("  engine: late %s dropped %s", qPrintable(figure(runs, &Run::engineLate, 0)),
                    qPrintable(figure(runs, &Run::dropped, 0)));
    std::printf("\n");
}

double medianOf(const std::vector<Run>& runs, double Run::*field)
{
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.*field);
    return summarise(v).median;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == "--scene") {
        // The scene draws on the cores the measured recordings do not use, so
        // it neither slows them nor falls behind them.
        cpu_set_t mine, others;
        CPU_ZERO(&others);
        if (args.size() > 2 && sched_getaffinity(0, sizeof mine, &mine) == 0) {
            const QStringList measured = args[2].split(',');
            for (int c = 0; c < qMin(CPU_SETSIZE, int(sysconf(_SC_NPROCESSORS_ONLN))); ++c)
                if (!measured.contains(QString::number(c)))
                    CPU_SET(c, &others);
            if (CPU_COUNT(&others) > 0)
                sched_setaffinity(0, sizeof others, &others);
        }
        Scene scene;
        scene.show();
        return app.exec();
    }
    if (args.size() > 4 && args[1] == "--ours")
        return recordOurs(args[2], args[3].toInt(), args[4].toInt());

    int seconds = 20, runs = 3;
    QList<int> rates = {30, 60};
    QString keep;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = qMax(2, args[++i].toInt());
        else if (args[i] == "--runs")
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == "--fps") {
            rates.clear();
            for (const QString& r : args[++i].split(','))
                if (r.toInt() > 0)
                    rates << r.toInt();
        } else if (args[i] == "--keep")
            keep = args[++i];
    }
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const pid_t xserver = zvbench::xServerPid(display.toStdString());
    if (!zvaudio::ensureVirtualDevice()) {
        std::fprintf(stderr, "no sound server for the system-sound device\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    std::printf("record_bench: display %s (X server pid %d), %dx%d, %d s, %d runs\n", qPrintable(display), int(xserver),
                kWidth, kHeight, seconds, runs);

    QStringList measured;
    cpu_set_t mine;
    if (sched_getaffinity(0, sizeof mine, &mine) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mine))
                measured << QString::number(c);
    QProcess scene;
    scene.start(QApplication::applicationFilePath(), {"--scene", measured.join(',')});
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);

    for (int fps : rates) {
        std::vector<Run> ours, theirs;
        for (int r = 0; r < runs; ++r) {
            const QString a = QString("%1/ours_%2_%3.mp4").arg(folder).arg(fps).arg(r);
            Run o;
            QByteArray out, err;
            const double oursRate = sceneXRate(xserver, kBaselineMs);
            o.ok = runChild(QApplication::applicationFilePath(), {"--ours", a, QString::number(fps), QString::number(seconds)},
                            &o, &out, &err, xserver);
            const auto m = QRegularExpression("dropped (\\d+)").match(QString::fromUtf8(out));
            o.dropped = m.hasMatch() ? m.captured(1).toDouble() : -1;
            const auto l = QRegularExpression("late (\\d+)").match(QString::fromUtf8(out));
            o.engineLate = l.hasMatch() ? l.captured(1).toDouble() : -1;
            o.xnet = o.xcpu - oursRate * o.wall;
            if (o.ok) {
                countPictures(a, &o);
                ours.push_back(o);
            } else {
                std::fprintf(stderr, "our recording failed: %s\n", err.constData());
            }

            const QString b = QString("%1/ffmpeg_%2_%3.mp4").arg(folder).arg(fps).arg(r);
            Run f;
            const double theirRate = sceneXRate(xserver, kBaselineMs);
            const QString gop = QString::number(2 * fps);
            f.ok = runChild("ffmpeg",
                            {"-nostdin", "-y", "-loglevel", "error", "-thread_queue_size", "1024", "-f", "x11grab",
                             "-draw_mouse", "0", "-framerate", QString::number(fps), "-video_size",
                             QString("%1x%2").arg(kWidth).arg(kHeight), "-i", display, "-thread_queue_size", "1024", "-f",
                             "pulse", "-i", zvaudio::kVirtualSourceName, "-t", QString::number(seconds), "-c:v",
                             "libx264", "-preset", "veryfast", "-profile:v", "baseline", "-bf", "0", "-g", gop, "-crf",
                             "23", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-f", "mp4", b},
                            &f, &out, &err, xserver);
            f.xnet = f.xcpu - theirRate * f.wall;
            if (f.ok) {
                countPictures(b, &f);
                theirs.push_back(f);
            } else {
                std::fprintf(stderr, "ffmpeg failed: %s\n", err.constData());
            }
        }
        print("recorder", fps, ours, true);
        print("ffmpeg", fps, theirs, false);
        const double tc = medianOf(theirs, &Run::cpu);
        const double tx = medianOf(theirs, &Run::xcpu);
        const double tn = medianOf(theirs, &Run::xnet);
        if (tc > 0)
            std::printf("%d fps ratio of medians, recorder / ffmpeg: cpu %.2f (target <= 0.9)  X server %.2f, "
                        "less the scene %.2f\n",
                        fps, medianOf(ours, &Run::cpu) / tc, tx > 0 ? medianOf(ours, &Run::xcpu) / tx : 0.0,
                        tn > 0 ? medianOf(ours, &Run::xnet) / tn : 0.0);
        std::fflush(stdout);
    }
    scene.kill();
    scene.waitForFinished(3000);
    return 0;
}
