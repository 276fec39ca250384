// record_screen_bench [seconds [runs [folder]]] [--toolbar] [--panel] [--compositor] [--no-painter] [--ours]
// On the display (1920 x 1080; run it under bench/desktop) a painter process
// redraws the whole screen 60 times a second with a colour that changes every
// time (a moving bar over it, white for a tenth of each second, with a click
// played into the system-sound device), so every recorded picture differs in
// every pixel. The whole screen is recorded with H.264 + AAC in MP4, at 30 and
// then at 60 fps, through the recorder and with ffmpeg's x11grab and pulse
// input, the two taking turns, `runs` times each (default 3).
//
// For each recording: the client's CPU seconds, the X server's CPU seconds
// (from /proc/<pid>/stat of the server) and the same less what the painter
// alone costs the server (measured for 3 s just before the recording, per
// second, times the recording's wall time), per recorded second; the frames
// written, dropped or repeated; the A/V offset (first white picture against
// the nearest click) for the first run. Then the medians and the ratios ours /
// ffmpeg (target for the X server: <= 1.0).
//
// --toolbar shows a small window of the bench's own over the screen that the
// recorder leaves out of the picture, as the application does with its
// recording toolbar. --panel keeps the top 60 rows still: the painter's
// process shows a still window there (a desktop panel) and paints the rest,
// so with --toolbar only a still window lies beneath the toolbar.
// --compositor runs xcompmgr for the whole bench, as on a desktop with a
// compositing manager. Pin the bench with taskset: ffmpeg inherits the
// pinning, the X server its own (bench/desktop under taskset); the painter is moved to
// the cores outside the bench's set when there are any. --no-painter records
// the screen as it is (a painter started apart, a trace of the requests);
// --ours leaves ffmpeg out. Figures only: it never fails on them.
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
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int kWidth = 1920;
const int kHeight = 1080;
const int kPainterIdleMs = 3000;
const int kPanelHeight = 60;

using zvbench::cpuSeconds;
using zvbench::median;
using zvbench::processCpuSeconds;
using zvbench::statField;
using zvbench::xServerPid;

// Minor page faults of a process: an X server that keeps touching fresh shared memory shows here.
double processFaults(pid_t pid)
{
    return statField(pid, 10);
}

// Runs the event loop, sleeping between events, for `ms`.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The whole screen, new in every pixel 60 times a second.
class Painter : public QWidget
{
public:
    Painter(const QString& click, int top) : m_click(click)
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, top, kWidth, kHeight - top);
        m_clock.start();
        auto* t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this] { tick(); });
        t->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qint64 ms = m_clock.elapsed();
        const bool flash = ms > 1000 && ms % 1000 < 100;
        p.fillRect(rect(), flash ? QColor(Qt::white) : QColor::fromHsv(int(m_frame * 7 % 360), 200, 120));
        if (!flash)
            p.fillRect(int(ms / 4 % kWidth), 400, 80, 280, QColor(0, 160, 255));
    }

private:
    void tick()
    {
        ++m_frame;
        const qint64 second = m_clock.elapsed() / 1000;
        if (second >= 1 && second != m_lastClick) {
            m_lastClick = second;
            QProcess::startDetached("paplay", {"--device=" + QString(zvaudio::kVirtualSinkName), m_click});
        }
        repaint();
    }

    QString m_click;
    QElapsedTimer m_clock;
    qint64 m_lastClick = 0;
    qint64 m_frame = 0;
};

struct Figures
{
    bool ok = false;
    double cpu = 0;
    double wall = 0;
    double server = 0;       // X server CPU over the recording
    double serverFaults = 0; // its minor page faults
    double serverOwn = 0;    // less the painter's, per recorded second
    long long written = -1;
    long long droppedOrRepeated = -1;
    double offset = 0;
    bool offsetKnown = false;
};

// Time of the first white frame minus the click onset nearest to it, in seconds.
bool avOffset(const QString& file, double* offset)
{
    QProcess v;
    v.start("ffmpeg", {"-v", "info", "-i", file, "-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG",
                       "-an", "-f", "null", "-"});
    v.waitForFinished(300000);
    const QString vout = QString::fromUtf8(v.readAllStandardError());
    double white = -1, pts = 0;
    for (const QString& line : vout.split('\n')) {
        const auto t = QRegularExpression("pts_time:([0-9.]+)").match(line);
        if (t.hasMatch())
            pts = t.captured(1).toDouble();
        const auto y = QRegularExpression("YAVG=([0-9.]+)").match(line);
        if (y.hasMatch() && y.captured(1).toDouble() > 200 && pts > 0.5) {
            white = pts;
            break;
        }
    }
    QProcess a;
    a.start("ffmpeg", {"-v", "info", "-i", file, "-af", "silencedetect=n=-40dB:d=0.05", "-vn", "-f", "null", "-"});
    a.waitForFinished(300000);
    auto it = QRegularExpression("silence_end: ([0-9.]+)").globalMatch(QString::fromUtf8(a.readAllStandardError()));
    bool found = false;
    double best = 0;
    while (it.hasNext()) {
        const double d = white - it.next().captured(1).toDouble();
        if (!found || std::fabs(d) < std::fabs(best))
            best = d;
        found = true;
    }
    if (white < 0 || !found)
        return false;
    *offset = best;
    return true;
}

// What the painter alone costs the X server, per second.
double painterRate(pid_t server)
{
    const double s0 = processCpuSeconds(server);
    QElapsedTimer t;
    t.start();
    runEvents(kPainterIdleMs);
    return (processCpuSeconds(server) - s0) / (t.elapsed() / 1000.0);
}

Figures recordOurs(const QString& file, int seconds, int fps, bool leaveOutOwn, pid_t server)
{
    auto* settings = new QProjectSetting();
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_record.posRec = QPoint(0, 0);
    settings->q_record.szRec = QSize(kWidth, kHeight);
    settings->q_record.bSystemAudio = true;
    settings->q_mouse.bShow = true;
    static AttributeSetting attrs;
    attrs.strFormat = "MP4";
    attrs.strSuffix = "mp4";
    attrs.nVideoCodecID = 28;
    attrs.nAudioCodecID = 86018;
    attrs.nQuality = -1;
    attrs.nVideoBitrate = 8000000;
    attrs.nChannels = 2;
    attrs.nSampleRate = 44100;
    attrs.nAudioBitrate = 128000;
    attrs.nFrameRateNum = fps;
    attrs.nFrameRateDen = 1;
    attrs.nWidth = kWidth;
    attrs.nHeight = kHeight;
    QConverterSetting::m_attributeSetting = &attrs;
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, kWidth, kHeight));

    Figures f;
    {
        QRecordObject rec;
        rec.SetRecordMode(RecordMode_Screen);
        rec.SetDoesFilterThisAppWindows(leaveOutOwn);
        rec.CheckWindowFilter();
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        const double s0 = processCpuSeconds(server), faults0 = processFaults(server);
        QElapsedTimer wall;
        wall.start();
        if (rec.startRecorder(file, 100, true)) {
            QEventLoop loop;
            // Precise: a coarse timer may end a 20 s recording up to a second early.
            QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
            rec.stopRecorder();
            f.wall = wall.elapsed() / 1000.0;
            f.server = processCpuSeconds(server) - s0;
            f.serverFaults = processFaults(server) - faults0;
            getrusage(RUSAGE_SELF, &r1);
            f.cpu = cpuSeconds(r1) - cpuSeconds(r0);
            f.written = kxcodec_testing::recorderWrittenFrames(rec.GetRecorderHandle());
            f.droppedOrRepeated = kxcodec_testing::recorderDroppedFrames(rec.GetRecorderHandle()) +
                                  kxcodec_testing::recorderLateFrames(rec.GetRecorderHandle());
            f.ok = true;
        } else {
            std::fprintf(stderr, "the recorder did not start\n");
        }
    }
    QConverterSetting::m_attributeSetting = nullptr;
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return f;
}

Figures recordFfmpeg(const QString& file, int seconds, int fps, pid_t server)
{
    Figures f;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray source = QByteArray(zvaudio::kVirtualSourceName);
    const QByteArray secs = QByteArray::number(seconds);
    const QByteArray rate = QByteArray::number(fps);
    const QByteArray out = file.toUtf8();
    int err[2];
    if (pipe(err) != 0)
        return f;
    const double s0 = processCpuSeconds(server), faults0 = processFaults(server);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-y", "-f", "x11grab", "-framerate", rate.constData(), "-video_size",
               "1920x1080", "-i", display.constData(), "-f", "pulse", "-i", source.constData(), "-t", secs.constData(),
               "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", out.constData(), (char*)nullptr);
        _exit(127);
    }
    close(err[1]);
    QByteArray log;
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0)
        log.append(buf, int(n));
    close(err[0]);
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return f;
    f.wall = wall.elapsed() / 1000.0;
    f.server = processCpuSeconds(server) - s0;
    f.serverFaults = processFaults(server) - faults0;
    f.cpu = cpuSeconds(ru);
    const QString text = QString::fromUtf8(log);
    const auto last = [&](const char* key) {
        long long v = 0;
        auto it = QRegularExpression(QString("%1=\\s*(\\d+)").arg(key)).globalMatch(text);
        while (it.hasNext())
            v = it.next().captured(1).toLongLong();
        return v;
    };
    f.written = last("frame");
    f.droppedOrRepeated = last("drop") + last("dup");
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf("  %-8s cpu %6.2f s  wall %5.2f s  X server %5.2f s, less the painter %.3f s per recorded s, %.0f "
                "page faults  frames %lld  dropped/repeated %lld  A/V offset %s\n",
                name, f.cpu, f.wall, f.server, f.serverOwn, f.serverFaults, f.written, f.droppedOrRepeated,
                f.offsetKnown ? QByteArray::number(f.offset * 1000, 'f', 0).append(" ms").constData() : "-");
    std::fflush(stdout);
}

// The painter on the cores outside this process's set, when there are any.
void movePainterAside(qint64 pid)
{
    cpu_set_t mine, others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
        return;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < n && c < CPU_SETSIZE; ++c)
        if (!CPU_ISSET(c, &mine))
            CPU_SET(c, &others);
    if (CPU_COUNT(&others) > 0)
        sched_setaffinity(pid_t(pid), sizeof others, &others);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--painter") {
        // The panel belongs to the painter's process: the recorder leaves the bench's own windows out.
        const int top = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
        QWidget still;
        if (top > 0) {
            still.setWindowFlags(Qt::FramelessWindowHint);
            still.setGeometry(0, 0, kWidth, top);
            still.setStyleSheet("background: #5070a0");
            still.show();
        }
        Painter painter(QApplication::applicationDirPath() + "/../Resources/Cursor/Sound/LMouseClick.mp3", top);
        painter.show();
        return app.exec();
    }
    std::vector<QByteArray> args;
    bool toolbar = false, panel = false, compositor = false, painterToo = true, ffmpegToo = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--toolbar")
            toolbar = true;
        else if (a == "--panel")
            panel = true;
        else if (a == "--compositor")
            compositor = true;
        else if (a == "--no-painter")
            painterToo = false;
        else if (a == "--ours")
            ffmpegToo = false;
        else
            args.push_back(a);
    }
    const int seconds = args.size() > 0 ? qMax(2, args[0].toInt()) : 20;
    const int runs = args.size() > 1 ? qMax(1, args[1].toInt()) : 3;
    KXLogEnable(false);
    const pid_t server = xServerPid(qgetenv("DISPLAY").toStdString());
    if (!server)
        std::printf("no X server process found for DISPLAY: its CPU is not measured\n");
    if (!zvaudio::ensureVirtualDevice()) {
        std::fprintf(stderr, "no sound server for the system-sound device\n");
        return 1;
    }
    QTemporaryDir tmp;
    // A folder given keeps the recordings for a look.
    const QString folder = args.size() > 2 ? QString::fromLocal8Bit(args[2]) : tmp.path();
    QProcess composer;
    if (compositor) {
        composer.start("xcompmgr", QStringList());
        if (!composer.waitForStarted()) {
            std::fprintf(stderr, "xcompmgr did not start\n");
            return 1;
        }
    }
    QProcess painter;
    if (painterToo) {
        painter.start(QApplication::applicationFilePath(), {"--painter", QString::number(panel ? kPanelHeight : 0)});
        painter.waitForStarted();
        movePainterAside(painter.processId());
    }
    QWidget bar;
    if (toolbar) {
        bar.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        bar.setGeometry(kWidth / 2 - 200, 0, 400, 48);
        bar.setStyleSheet("background: #303030");
        bar.show();
    }
    runEvents(2000);
    std::printf("record_screen_bench: %d s recordings, %d runs each, X server pid %d%s%s%s\n", seconds, runs,
                int(server), toolbar ? ", the bench's toolbar left out of the picture" : "",
                panel ? ", a still panel at the top" : "", compositor ? ", xcompmgr running" : "");

    for (int fps : {30, 60}) {
        std::printf("%d fps\n", fps);
        std::vector<double> ourCpu, theirCpu, ourServer, theirServer;
        for (int r = 0; r < runs; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (r % 2 == 0);
                if (!oursNow && !ffmpegToo)
                    continue;
                const double idle = painterRate(server);
                const QString file =
                    QString("%1/%2-%3-%4.mp4").arg(folder, oursNow ? "ours" : "ffmpeg").arg(fps).arg(r);
                Figures f = oursNow ? recordOurs(file, seconds, fps, toolbar, server)
                                    : recordFfmpeg(file, seconds, fps, server);
                if (!f.ok) {
                    std::printf("  %s: the recording failed\n", oursNow ? "recorder" : "ffmpeg");
                    continue;
                }
                f.serverOwn = (f.server - idle * f.wall) / seconds;
                if (r == 0)
                    f.offsetKnown = avOffset(file, &f.offset);
                print(oursNow ? "recorder" : "ffmpeg", f);
                (oursNow ? ourCpu : theirCpu).push_back(f.cpu);
                (oursNow ? ourServer : theirServer).push_back(f.serverOwn);
            }
        }
        const double oc = median(ourCpu), tc = median(theirCpu), os = median(ourServer), ts = median(theirServer);
        std::printf("  medians: CPU %.2f s against %.2f s = %.2f; X server less the painter, per recorded second "
                    "%.3f s against %.3f s = %.2f (target <= 1.0)\n",
                    oc, tc, tc > 0 ? oc / tc : 0.0, os, ts, ts > 0 ? os / ts : 0.0);
        std::fflush(stdout);
    }
    painter.kill();
    painter.waitForFinished(3000);
    if (compositor) {
        composer.terminate();
        composer.waitForFinished(3000);
    }
    return 0;
}
