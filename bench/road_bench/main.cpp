// road_bench [--seconds S] [--runs N] [--cores a,b] [--busy] [--countdown]
// The application records the whole screen as a user records it (run it under
// bench/desktop): F7, the countdown when asked for, S seconds (default 30), F7. A
// window beside it shows the clock as a code (zv_clockwin), which also presses the keys
// and sees the countdown leave the screen, so every figure is on one clock:
//   start lag  the first recorded picture's clock less the moment the recording should
//              begin (the countdown leaving the screen, or the F7 press without it);
//   stop wait  from the Stop key to the log's "recording stopped" line, written once
//              the file is whole and probed;
//   held       the file's length less the time from that moment to the Stop key;
//   end        the latest clock in the file's last second less the Stop key.
// The application runs on the cores of --cores (default: the first two this bench may
// use) through taskset, with one busy loop on each of them with --busy. Each run has a
// home of its own. Prints each run and the medians with their ranges; figures only, it
// never fails on them.
#include "ZvClockCode.h"
#include "ZvClockDriver.h"
#include "bench_proc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray runTool(const QString& program, const QStringList& args, int ms = 120000)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(ms);
    return p.readAllStandardOutput();
}

bool waitMainWindow(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QByteArray ids =
            runTool("xdotool", {"search", "--onlyvisible", "--name", "^Zenvora Screen Recorder$"}, 10000).trimmed();
        for (const QByteArray& id : ids.split('\n')) {
            if (id.isEmpty())
                continue;
            const QString info = QString::fromUtf8(runTool("xwininfo", {"-id", QString::fromLatin1(id)}, 10000));
            if (info.contains(QRegularExpression("Width:\\s*900\\b")) && info.contains(QRegularExpression("Height:\\s*284\\b")))
                return true;
        }
        QThread::msleep(100);
    }
    return false;
}

struct Run
{
    double startLag = -1, stopWait = -1, held = 0, end = 0;
    QString captured; // the log's count of pictures captured and frame slots missed
    bool ok = false;
};

const int kClockX = 40;

Run oneRun(int seconds, const QList<int>& cores, bool busy, bool countdown, QSize screen)
{
    Run r;
    QTemporaryDir dir("/tmp/zvroad-XXXXXX");
    const QString home = dir.path() + "/home", out = dir.path() + "/out";
    QDir().mkpath(home);
    QDir().mkpath(out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("TMPDIR", dir.path());
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM"})
        env.remove(v);
    const QString app = QCoreApplication::applicationDirPath() + "/zenvora-screen-recorder";
    const QString data = home + "/.local/share/Zenvora/Zenvora Screen Recorder";
    {
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(app, QStringList());
        waitMainWindow(30000);
        first.terminate();
        first.waitForFinished(15000);
    }
    runTool("xmlstarlet", {"ed", "-L", "-u", "//q_general.bShowCount", "-v", countdown ? "1" : "0", "-u",
                           "//q_general.bOpenHistory", "-v", "0", "-u", "//q_outputpath.strVideoOPath", "-v", out,
                           "-u", "//q_record.posRec", "-v", "0,0", "-u", "//q_record.szRec", "-v",
                           QString("%1,%2,0,0").arg(screen.width()).arg(screen.height()), "-u", "//q_autostop.bAutoStop",
                           "-v", "0", "-u", "//COMMON/bc_show_logs", "-v", "1", data + "/ProjectDatas.xml"});
    const int clockY = screen.height() - 120;
    zvclock::ClockWindow clock;
    if (!clock.start(QCoreApplication::applicationDirPath() + "/zv_clockwin", QPoint(kClockX, clockY)))
        return r;
    QStringList coreList;
    for (int c : cores)
        coreList << QString::number(c);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStandardPaths::findExecutable("taskset"), {"-c", coreList.join(','), app});
    if (!waitMainWindow(30000))
        return r;
    QThread::msleep(1000);
    const QString log = data + "/log.txt";
    std::unique_ptr<zvclock::PinnedBusyLoops> loops;
    if (busy)
        loops.reset(new zvclock::PinnedBusyLoops(cores));
    const qint64 pressed = clock.pressF7();
    const qint64 begins = countdown ? clock.countdownGone(60000) : pressed;
    if (pressed < 0 || begins < 0)
        return r;
    QThread::msleep(ulong(seconds) * 1000);
    const qint64 stopped = clock.pressF7();
    qint64 saved = -1;
    QElapsedTimer wait;
    wait.start();
    while (saved < 0 && wait.elapsed() < 60000) {
        QFile f(log);
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        const QRegularExpressionMatch m = QRegularExpression("recording stopped: (\\d+ pictures captured, \\d+ frame slots missed)").match(text);
        if (m.hasMatch()) {
            saved = zvclock::monotonicMs();
            r.captured = m.captured(1);
        } else {
            QThread::msleep(10);
        }
    }
    loops.reset();
    program.terminate();
    program.waitForFinished(15000);
    const QStringList files = QDir(out).entryList({"REC_*"}, QDir::Files);
    if (files.size() != 1 || saved < 0)
        return r;
    const QString file = out + "/" + files[0];
    const QByteArray raw = runTool("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v:0", "-vf",
                                              QString("crop=%1:%2:%3:%4,format=gray").arg(zvclock::kWidth).arg(zvclock::kHeight).arg(kClockX).arg(clockY),
                                              "-fps_mode", "passthrough", "-f", "rawvideo", "-"},
                                   600000);
    const QList<QByteArray> pts = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "frame=pts_time", "-of", "csv=p=0", file}).split('\n');
    const double length = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file})
                              .trimmed().toDouble();
    const int size = zvclock::kWidth * zvclock::kHeight;
    const int count = raw.size() / size;
    double lastPts = 0;
    for (int i = 0; i < count && i < pts.size(); ++i)
        lastPts = qMax(lastPts, pts[i].split(',').value(0).toDouble());
    bool first = true;
    r.end = -1e9;
    for (int i = 0; i < count; ++i) {
        const int64_t c = zvclock::read(reinterpret_cast<const uint8_t*>(raw.constData()) + size_t(i) * size, zvclock::kWidth, 0, 0);
        if (c < 0)
            continue;
        if (first) {
            r.startLag = zvclock::between(zvclock::code(begins), uint32_t(c)) / 1000.0;
            first = false;
        }
        if (i < pts.size() && pts[i].split(',').value(0).toDouble() >= lastPts - 1.0)
            r.end = qMax(r.end, zvclock::between(zvclock::code(stopped), uint32_t(c)) / 1000.0);
    }
    r.stopWait = (saved - stopped) / 1000.0;
    r.held = length - (stopped - begins) / 1000.0;
    r.ok = !first;
    return r;
}

QString figure(std::vector<double> v)
{
    const zvbench::Summary s = zvbench::summarise(v);
    return QString("%1 [%2..%3]").arg(s.median, 0, 'f', 3).arg(s.low, 0, 'f', 3).arg(s.high, 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    int seconds = 30, runs = 3;
    bool busy = false, countdown = false;
    QList<int> cores;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = qMax(2, args[++i].toInt());
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = qMax(1, args[++i].toInt());
        else if (args[i] == "--cores" && i + 1 < args.size())
            for (const QString& c : args[++i].split(','))
                cores << c.toInt();
        else if (args[i] == "--busy")
            busy = true;
        else if (args[i] == "--countdown")
            countdown = true;
    }
    if (cores.isEmpty()) {
        cpu_set_t mine;
        if (sched_getaffinity(0, sizeof mine, &mine) == 0)
            for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
                if (CPU_ISSET(c, &mine))
                    cores << c;
    }
    const QString rootInfo = QString::fromUtf8(runTool("xwininfo", {"-root"}, 10000));
    const auto side = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QString("%1:\\s*(\\d+)").arg(key)).match(rootInfo);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QSize screen(side("Width"), side("Height"));
    if (screen.isEmpty()) {
        std::fprintf(stderr, "road_bench: no display\n");
        return 1;
    }
    QStringList coreText;
    for (int c : cores)
        coreText << QString::number(c);
    std::printf("road_bench: whole screen %dx%d, %d s, %s, cores %s%s, %d runs\n", screen.width(), screen.height(),
                seconds, countdown ? "countdown" : "no countdown", qPrintable(coreText.join(',')),
                busy ? " each with a busy loop" : "", runs);
    std::vector<double> lag, wait, held, end;
    for (int i = 0; i < runs; ++i) {
        const Run r = oneRun(seconds, cores, busy, countdown, screen);
        if (!r.ok) {
            std::printf("run %d failed\n", i + 1);
            continue;
        }
        std::printf("run %d: start lag %.3f s, stop wait %.3f s, held %+.3f s, end %+.3f s (%s)\n", i + 1, r.startLag,
                    r.stopWait, r.held, r.end, qPrintable(r.captured));
        std::fflush(stdout);
        lag.push_back(r.startLag);
        wait.push_back(r.stopWait);
        held.push_back(r.held);
        end.push_back(r.end);
    }
    std::printf("start lag %s s\nstop wait %s s\nheld %s s\nend %s s\n", qPrintable(figure(lag)), qPrintable(figure(wait)),
                qPrintable(figure(held)), qPrintable(figure(end)));
    return 0;
}
