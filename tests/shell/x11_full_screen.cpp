// The program records the whole screen on two cores shared with busy loops, beside a
// window that shows the clock as a code: the file is read back by that clock. Run on
// every desktop, with and without a compositor.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvClockCode.h"
#include "ZvClockDriver.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

namespace {

using namespace zvprogram;

class FullScreenProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        for (const char* tool : {"xdotool", "xwininfo", "xmlstarlet", "ffprobe", "ffmpeg", "taskset"})
            ZV_REQUIRE_PROGRAM(tool);
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        if (!QFileInfo::exists(zvtest::binDir() + "/zv_clockwin"))
            GTEST_SKIP() << "the clock window is not built";
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        ASSERT_TRUE(m_out.isValid());
    }

    QStringList recordings() const
    {
        return QDir(m_out.path()).entryList({"*"}, QDir::Files, QDir::Name);
    }

    double duration(const QString& file) const
    {
        return zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, 20000)
            .out.trimmed()
            .toDouble();
    }

    QTemporaryDir m_out{"/tmp/zvrec-XXXXXX"};
};

} // namespace

namespace {

// The first two cores this test may run on.
QList<int> twoCores()
{
    cpu_set_t mine;
    QList<int> cores;
    if (sched_getaffinity(0, sizeof mine, &mine) == 0)
        for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
            if (CPU_ISSET(c, &mine))
                cores << c;
    return cores;
}

struct ClockPicture
{
    double pts = 0;
    qint64 clock = -1; // low bits of the clock's milliseconds; -1 when it does not read
};

// Every picture of the file's video, with the clock the code at `at` shows.
QList<ClockPicture> clockPictures(const QString& file, QPoint at)
{
    const zvtest::RunResult raw = zvtest::run(
        "ffmpeg", {"-v", "error", "-i", file, "-map", "0:v:0", "-vf",
                   QString("crop=%1:%2:%3:%4,format=gray").arg(zvclock::kWidth).arg(zvclock::kHeight).arg(at.x()).arg(at.y()),
                   "-fps_mode", "passthrough", "-f", "rawvideo", "-"},
        120000);
    const zvtest::RunResult times = zvtest::run(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0", file},
        120000);
    const QList<QByteArray> pts = times.out.split('\n');
    const int size = zvclock::kWidth * zvclock::kHeight;
    QList<ClockPicture> out;
    for (int i = 0; (i + 1) * size <= raw.out.size(); ++i) {
        ClockPicture p;
        p.pts = i < pts.size() ? pts[i].split(',').value(0).toDouble() : -1;
        p.clock = zvclock::read(reinterpret_cast<const uint8_t*>(raw.out.constData()) + i * size, zvclock::kWidth, 0, 0);
        out << p;
    }
    return out;
}

} // namespace

// The whole screen recorded on two cores that two busy loops share with the program: a
// window that shows the clock is read back from the file. The file holds the screen
// from the moment the countdown leaves it to the Stop key, in its length and in its
// first and last pictures.
TEST_F(FullScreenProgramTest, OnBusyCoresHoldsTheCountdownsEndToTheStop)
{
    const QList<int> cores = twoCores();
    ASSERT_FALSE(cores.isEmpty());
    const zvtest::RunResult rootInfo = zvtest::run("xwininfo", {"-root"});
    const auto rootSide = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QString("%1:\\s*(\\d+)").arg(key)).match(QString::fromUtf8(rootInfo.out));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QSize screen(rootSide("Width"), rootSide("Height"));
    ASSERT_TRUE(screen.width() >= 800 && screen.height() >= 600) << rootInfo.out.constData();

    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.stop();
    const QStringList edits = {
        "-u", "//q_general.bShowCount", "-v", "1",
        "-u", "//q_general.bOpenHistory", "-v", "0",
        "-u", "//q_outputpath.strVideoOPath", "-v", m_out.path(),
        "-u", "//q_record.posRec", "-v", "0,0",
        "-u", "//q_record.szRec", "-v", QString("%1,%2,0,0").arg(screen.width()).arg(screen.height()),
        "-u", "//q_autostop.bAutoStop", "-v", "0",
        "-u", "//COMMON/bc_show_logs", "-v", "1",
    };
    ASSERT_EQ(0, zvtest::run("xmlstarlet", QStringList{"ed", "-L"} + edits + QStringList{p.settingsFile()}).exitCode);

    // Bottom left: away from the countdown in the middle and the toolbar at the top.
    zvclock::ClockWindow clock;
    ASSERT_TRUE(clock.start(zvtest::binDir() + "/zv_clockwin", QPoint(40, screen.height() - 120)));
    QStringList coreList;
    for (int c : cores)
        coreList << QString::number(c);
    p.setProgram(QStandardPaths::findExecutable("taskset"));
    p.start({"-c", coreList.join(','), Program::program()});
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());

    zvclock::PinnedBusyLoops loops(cores);
    const qint64 pressed = clock.pressF7();
    ASSERT_GE(pressed, 0);
    const qint64 begins = clock.countdownGone(30000);
    ASSERT_GE(begins, 0) << "no countdown came and went";
    pause(4000); // the recording
    const qint64 stopped = clock.pressF7();
    ASSERT_GE(stopped, 0);
    ASSERT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(900, 284); }, 60000)) << "the stop did not end";
    loops.stop();
    p.stop();

    const QStringList files = recordings();
    ASSERT_EQ(1, files.size()) << files.join(", ").toStdString();
    const QString file = m_out.path() + "/" + files[0];
    const QList<ClockPicture> pictures = clockPictures(file, clock.at());
    QList<ClockPicture> read;
    for (const ClockPicture& c : pictures)
        if (c.clock >= 0)
            read << c;
    ASSERT_GE(read.size(), 10) << pictures.size() << " pictures, " << read.size() << " with the clock";
    const auto after = [](qint64 at, const ClockPicture& c) { return zvclock::between(zvclock::code(at), uint32_t(c.clock)); };
    // The first picture is the screen as the countdown left it; the last ones show the
    // time the Stop key went; the file is as long as the time between.
    const qint64 firstLate = after(begins, read.first());
    qint64 nearestStop = LLONG_MAX, lastEnd = LLONG_MIN;
    for (const ClockPicture& c : read) {
        if (c.pts < read.last().pts - 1.0)
            continue;
        const qint64 d = after(stopped, c);
        if (qAbs(d) < qAbs(nearestStop))
            nearestStop = d;
        lastEnd = qMax(lastEnd, d);
    }
    const double span = (stopped - begins) / 1000.0;
    const double length = duration(file);
    const QString figures = QString("first picture %1 ms after the countdown left; the picture nearest the Stop key %2 ms "
                                    "from it, the latest %3 ms; %4 s held for %5 s between")
                                .arg(firstLate).arg(nearestStop).arg(lastEnd).arg(length).arg(span);
    SCOPED_TRACE(figures.toStdString());
    // A stress run's busy loops come on top of the test's own: the program reacts later.
    const int load = zvtest::loadScale();
    EXPECT_LE(qAbs(nearestStop), 150 * load);
    EXPECT_GE(lastEnd, -150 * load);
    // Not from before the countdown left (the clock window's own notice of that may be a
    // little late on busy cores), nor long after.
    EXPECT_GE(firstLate, -100 * load);
    EXPECT_LE(firstLate, 250 * load);
    EXPECT_GE(length, span - 0.25 * load);
    // The program's own account (grabs, missed frame slots, the stop's times) for a failure.
    QFile log(p.logFile());
    if (HasFailure() && log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s\n", log.readAll().right(3000).constData());
}
