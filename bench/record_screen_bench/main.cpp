// record_screen_bench [seconds [folder]]
// On the test display (1920 x 1080) a helper window moves a bar and flashes
// white once a second while a click plays into the system-sound device. The
// whole screen is recorded twice with H.264 + AAC in MP4 at 30 fps: through the
// recorder, then with ffmpeg's x11grab and pulse input. For each the CPU
// seconds (user + system), wall seconds, frames written, frames dropped or
// repeated and the A/V offset (first white frame against the click onset) are
// printed, then the CPU ratio (ours / ffmpeg's). Figures only: it never fails
// on them.
#include "KXLogFile.h"
#include "PulseVirtualDevice.h"
#include "QConverterSetting.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "kx_recorder_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kWidth = 1920;
const int kHeight = 1080;

double cpuSeconds(const rusage& r)
{
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The moving bar, a white flash at each whole second and a click with it.
class Scene : public QWidget
{
public:
    explicit Scene(const QString& click)
        : m_click(click)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(0, 0, kWidth, kHeight);
        m_clock.start();
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] { tick(); });
        t->start(10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qint64 ms = m_clock.elapsed();
        const bool flash = ms > 1000 && ms % 1000 < 100;
        p.fillRect(rect(), flash ? Qt::white : Qt::black);
        if (!flash)
            p.fillRect(int(ms / 4 % kWidth), 400, 80, 280, QColor(0, 160, 255));
    }

private:
    void tick()
    {
        const qint64 second = m_clock.elapsed() / 1000;
        if (second >= 1 && second != m_lastClick) {
            m_lastClick = second;
            QProcess::startDetached("paplay", {"--device=" + QString(zvaudio::kVirtualSinkName), m_click});
        }
        update();
    }

    QString m_click;
    QElapsedTimer m_clock;
    qint64 m_lastClick = 0;
};

struct Figures
{
    double cpu = 0;
    double wall = 0;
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
    // The click onset nearest to that flash (both come once a second).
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

Figures recordOurs(const QString& file, int seconds)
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
    attrs.nFrameRateNum = 30;
    attrs.nFrameRateDen = 1;
    attrs.nWidth = kWidth;
    attrs.nHeight = kHeight;
    QConverterSetting::m_attributeSetting = &attrs;
    QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, kWidth, kHeight));

    Figures f;
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    rec.CheckWindowFilter();
    rusage r0 {}, r1 {};
    getrusage(RUSAGE_SELF, &r0);
    QElapsedTimer wall;
    wall.start();
    if (!rec.startRecorder(file, 100, true)) {
        std::fprintf(stderr, "the recorder did not start\n");
        return f;
    }
    QEventLoop loop;
    // Precise: a coarse timer may end a 20 s recording up to a second early.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    rec.stopRecorder();
    f.wall = wall.elapsed() / 1000.0;
    getrusage(RUSAGE_SELF, &r1);
    f.cpu = cpuSeconds(r1) - cpuSeconds(r0);
    f.written = kxcodec_testing::recorderWrittenFrames(rec.GetRecorderHandle());
    f.droppedOrRepeated = kxcodec_testing::recorderDroppedFrames(rec.GetRecorderHandle()) +
                          kxcodec_testing::recorderLateFrames(rec.GetRecorderHandle());
    f.offsetKnown = avOffset(file, &f.offset);
    QConverterSetting::m_attributeSetting = nullptr;
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    return f;
}

Figures recordFfmpeg(const QString& file, int seconds)
{
    Figures f;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray source = QByteArray(zvaudio::kVirtualSourceName);
    const QByteArray secs = QByteArray::number(seconds);
    const QByteArray out = file.toUtf8();
    int err[2];
    if (pipe(err) != 0)
        return f;
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-y", "-f", "x11grab", "-framerate", "30", "-video_size", "1920x1080",
               "-i", display.constData(), "-f", "pulse", "-i", source.constData(), "-t", secs.constData(), "-c:v",
               "libx264", "-preset", "veryfast", "-c:a", "aac", out.constData(), (char*)nullptr);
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
    rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return f;
    f.wall = wall.elapsed() / 1000.0;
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
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-8s cpu %.2f s  wall %.2f s  frames %lld  dropped/repeated %lld  A/V offset %s\n", name, f.cpu, f.wall,
                f.written, f.droppedOrRepeated,
                f.offsetKnown ? QByteArray::number(f.offset * 1000, 'f', 0).append(" ms").constData() : "unknown");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The scene runs in a process of its own: the recorder leaves its own
    // process's windows out of the picture, and the scene's cost is not ours.
    if (argc > 1 && QByteArray(argv[1]) == "--scene") {
        Scene scene(QApplication::applicationDirPath() + "/../Resources/Cursor/Sound/LMouseClick.mp3");
        scene.show();
        return app.exec();
    }
    const int seconds = argc > 1 ? qMax(2, atoi(argv[1])) : 20;
    KXLogEnable(false);
    if (!zvaudio::ensureVirtualDevice()) {
        std::fprintf(stderr, "no sound server for the system-sound device\n");
        return 1;
    }
    QTemporaryDir tmp;
    // A folder given keeps both recordings for a look.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QProcess scene;
    scene.start(QApplication::applicationFilePath(), {"--scene"});
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);

    const Figures ours = recordOurs(folder + "/ours.mp4", seconds);
    print("recorder", ours);
    const QString ffmpegFile = folder + "/ffmpeg.mp4";
    Figures theirs = recordFfmpeg(ffmpegFile, seconds);
    theirs.offsetKnown = avOffset(ffmpegFile, &theirs.offset);
    print("ffmpeg", theirs);
    scene.kill();
    scene.waitForFinished(3000);
    if (theirs.cpu > 0)
        std::printf("cpu ratio (recorder / ffmpeg) %.2f (target <= 1.2)\n", ours.cpu / theirs.cpu);
    return 0;
}
