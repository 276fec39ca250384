// The program's recording road over the real engine when things go wrong: a disk that
// fills during a recording, a folder it cannot write, a machine with every core busy,
// and a recording killed outright. Files are read back with ffprobe/ffmpeg, the history
// with xmllint, the messages from the program's log.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include "CAVEncodeParam.h"
#include "QFormatAnalysisManager.h"
#include "ZVConverterObject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace zvprogram;

// One busy loop for each core the program may run on (all of them, or those of taskset).
int busyLoops()
{
    cpu_set_t cpus;
    return qMax(2, sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2);
}

// Microseconds of the monotonic clock, the one the program's log lines give times by.
qint64 monotonicNowUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The last two CPUs this process may use (the one, where it may use only one).
std::vector<int> lastTwoCpus()
{
    cpu_set_t cpus;
    std::vector<int> two;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        for (int c = CPU_SETSIZE - 1; c >= 0 && two.size() < 2; --c)
            if (CPU_ISSET(c, &cpus))
                two.insert(two.begin(), c);
    return two;
}

// Those loops, running until stop() or the end of the scope; with `pinned`, one for each
// of those CPUs, kept on them.
class BusyCores
{
public:
    explicit BusyCores(const std::vector<int>& pinned = {})
    {
        const int loops = pinned.empty() ? busyLoops() : int(pinned.size());
        for (int i = 0; i < loops; ++i)
            m_loops.emplace_back([this, pinned] {
                if (!pinned.empty()) {
                    cpu_set_t on;
                    CPU_ZERO(&on);
                    for (int c : pinned)
                        CPU_SET(c, &on);
                    pthread_setaffinity_np(pthread_self(), sizeof on, &on);
                }
                volatile unsigned long long n = 0;
                while (m_spin.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~BusyCores() { stop(); }
    void stop()
    {
        m_spin = false;
        for (std::thread& t : m_loops)
            t.join();
        m_loops.clear();
    }

private:
    std::atomic<bool> m_spin{true};
    std::vector<std::thread> m_loops;
};

// The recording format the program starts with.
zvtest::RunResult setFormat(const Program& p, const QString& mediaType, const QString& encoder)
{
    return zvtest::run("xmlstarlet", {"ed", "-L", "-u", "/root/Current/format/@mediaType", "-v", mediaType, "-u",
                                      "/root/Current/format/@encoder", "-v", encoder,
                                      p.dataDir() + "/format/FormatCurrent.xml"});
}

QJsonObject probeFailures(const QString& file)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,duration:format=duration", "-of", "json", file},
        30000);
    return QJsonDocument::fromJson(r.out).object();
}

double formatSeconds(const QJsonObject& probe)
{
    return probe.value("format").toObject().value("duration").toString().toDouble();
}

// Where a stream's last packet ends, in seconds (-1 without one): Matroska keeps no
// duration per stream.
double streamEndOf(const QString& file, const char* select)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-select_streams", select, "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", file},
        60000);
    double end = -1;
    for (const QByteArray& line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2)
            end = qMax(end, f[0].toDouble() + f[1].toDouble());
    }
    return end;
}

// What ffmpeg says while decoding the whole file: empty when it plays clean.
QString playErrors(const QString& file)
{
    const zvtest::RunResult r = zvtest::run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"}, 120000);
    return QString::fromUtf8(r.err).trimmed() + (r.exitCode ? QString(" (exit %1)").arg(r.exitCode) : QString());
}

QStringList mp4TopBoxes(const QString& path)
{
    QFile f(path);
    QStringList names;
    if (!f.open(QIODevice::ReadOnly))
        return names;
    const QByteArray d = f.readAll();
    qint64 at = 0;
    while (at + 8 <= d.size()) {
        quint64 size = (quint64(uchar(d[int(at)])) << 24) | (quint64(uchar(d[int(at + 1)])) << 16)
                       | (quint64(uchar(d[int(at + 2)])) << 8) | quint64(uchar(d[int(at + 3)]));
        names << QString::fromLatin1(d.mid(int(at + 4), 4));
        if (size == 1 && at + 16 <= d.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = (size << 8) | uchar(d[int(at + 8 + i)]);
        }
        if (size < 8)
            break;
        at += qint64(size);
    }
    return names;
}

QString historyQuery(const QString& file, const QString& xpath)
{
    return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", xpath, file}, 10000).out).trimmed();
}

// A tmpfs of its own for one test (root only).
struct TestMount
{
    QTemporaryDir dir{"/tmp/zvmnt-XXXXXX"};
    bool mounted = false;
    TestMount(const char* size, unsigned long flags = 0)
    {
        mounted = dir.isValid() && ::geteuid() == 0
                  && ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", flags, size) == 0;
    }
    ~TestMount()
    {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QString path() const { return dir.path(); }
};

class FailingRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        for (const char* tool : {"xdotool", "xwininfo", "xmlstarlet", "xmllint", "ffprobe", "ffmpeg"})
            ZV_REQUIRE_PROGRAM(tool);
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    }

    // A first run writes the defaults; then the settings a user would change. lengthMs 0:
    // no auto-stop.
    void prepare(Program& p, const QString& folder, bool openHistory, int lengthMs = 0, QSize area = QSize(640, 480))
    {
        p.writeSettings("<bc_show_logs>1</bc_show_logs>");
        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        p.stop();
        const QStringList edits = {
            "-u", "//q_general.bShowCount", "-v", "0",
            "-u", "//q_general.bOpenHistory", "-v", openHistory ? "1" : "0",
            "-u", "//q_outputpath.strVideoOPath", "-v", folder,
            "-u", "//q_record.posRec", "-v", "100,100",
            "-u", "//q_record.szRec", "-v", QString("%1,%2,0,0").arg(area.width()).arg(area.height()),
            "-u", "//q_autostop.bAutoStop", "-v", lengthMs > 0 ? "1" : "0",
            "-u", "//q_autostop.eStopMode", "-v", "0",
            "-u", "//q_autostop.nLength", "-v", QString::number(qMax(lengthMs, 1000)),
            "-u", "//q_autostop.bRepeat", "-v", "0",
            "-u", "//q_autostop.eRecordComplete", "-v", "0",
        };
        const zvtest::RunResult r = zvtest::run("xmlstarlet", QStringList{"ed", "-L"} + edits + QStringList{p.settingsFile()});
        ASSERT_EQ(0, r.exitCode) << r.err.constData();
        ASSERT_EQ("1", p.xpath("//bc_show_logs"));
    }

    static QStringList recordingsIn(const QString& folder)
    {
        QStringList files;
        for (const QString& name : QDir(folder).entryList({"REC_*"}, QDir::Files, QDir::Name))
            files << folder + "/" + name;
        return files;
    }

    static QString logOf(const Program& p) { return zvtest::readFile(p.logFile()); }
};

} // namespace

// The disk fills during a recording: it stops by itself, says why and where the file is,
// and what was written plays and is listed with the length it really has.
TEST_F(FailingRecordingTest, FullDiskStopsTheRecordingAndSaysWhy)
{
    TestMount disk("size=48m");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a small file system needs root";
    Program p;
    prepare(p, disk.path(), false);
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    clickRecord(w);
    ASSERT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 15000));
    QElapsedTimer recording;
    recording.start();
    // Recording for a few seconds, long enough for the recorder to reckon with the rate
    // the file really grows at: its first fragments are on the disk.
    ASSERT_TRUE(waitFor([&] {
        const QStringList files = recordingsIn(disk.path());
        return recording.elapsed() >= 4000 && files.size() == 1 && mp4TopBoxes(files[0]).count("moof") >= 2;
    }, 30000));
    const QString file = recordingsIn(disk.path()).value(0);

    // First leave room between the two marks the recorder watches, taken at the
    // rate it reckons with (at least 16 KB/s): it warns below 10 s of recording
    // and stops below 2 s and 64 KB. A still screen may grow far slower than
    // that rate, so the room is left below the warning mark, not above it.
    const qint64 rate = qMax<qint64>(16 * 1024, QFileInfo(file).size() * 1000 / qMax<qint64>(1, recording.elapsed()));
    const qint64 stopMark = 2 * rate + 64 * 1024;
    const qint64 room = stopMark + (10 * rate - stopMark) * 3 / 4;
    const auto freeBytes = [&] {
        struct statvfs fs;
        return ::statvfs(QFile::encodeName(disk.path()).constData(), &fs) == 0 ? qint64(fs.f_bavail) * qint64(fs.f_frsize)
                                                                               : qint64(-1);
    };
    QFile filler(disk.path() + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    for (int size : {1024 * 1024, 64 * 1024, 4096}) {
        const QByteArray block(size, 'x');
        while (freeBytes() - size >= room && filler.write(block) == block.size() && filler.flush()) {
        }
    }
    ASSERT_TRUE(waitFor([&] { return logOf(p).contains("Warning: little room left"); }, 30000))
        << "no warning before the disk is full; " << freeBytes() << " bytes free at " << rate << " bytes/s\n"
        << logOf(p).right(1500).toStdString();
    // The user is told as well: without a notification area on this desktop, in a
    // box of the program's own beside the recording toolbar.
    EXPECT_TRUE(logOf(p).contains("Notice: Zenvora Screen Recorder | Little room is left in "));
    EXPECT_TRUE(logOf(p).contains("the recording stops when the disk is full"));
    EXPECT_TRUE(waitFor([&] {
        for (const WinInfo& notice : windowsNamed(kTitle)) {
            if (notice.viewable && notice.id != w.id)
                return true;
        }
        return false;
    }, 20000)) << "no notice on the screen";
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(600, 44); }, 1000)) << "the toolbar stays";

    const QByteArray block(256 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray small(4096, 'x');
    while (filler.write(small) == small.size() && filler.flush()) {
    }
    filler.close();
    QElapsedTimer sinceFull;
    sinceFull.start();

    ASSERT_TRUE(waitFor([&] { return logOf(p).contains("Message: The recording stopped"); }, 30000)) << "no word of the full disk";
    // The space watch looks every 2 s; a loaded machine gets a generous bound.
    EXPECT_LT(sinceFull.elapsed(), 20000);
    std::printf("the recording stopped %lld ms after the disk filled\n", (long long)sinceFull.elapsed());
    const QString log = logOf(p);
    const QString message = log.mid(log.indexOf("Message: The recording stopped"));
    EXPECT_TRUE(message.contains("No space left on device")) << message.toStdString();
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    p.stop();

    EXPECT_EQ("", playErrors(file));
    const double seconds = formatSeconds(probeFailures(file));
    EXPECT_GT(seconds, 1.0);
    const QString history = p.dataDir() + "/RecordHistory.xml";
    ASSERT_TRUE(QFileInfo::exists(history));
    EXPECT_EQ(file, historyQuery(history, "string(/ROOTITEM/HISTORY_ITEM[1]/@FilePath)"));
    EXPECT_NEAR(seconds * 1e6, historyQuery(history, "string(/ROOTITEM/HISTORY_ITEM[1]/@Duration)").toDouble(), 500000.0);
}

// A start into a folder that cannot be written (read-only; a disk with less room left than
// a start needs) says why, names the folder and no file (none was left behind), and opens
// no History: nothing was recorded.
TEST_F(FailingRecordingTest, StartIntoAFolderItCannotWriteSaysWhyAndOpensNoHistory)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "read-only");
        TestMount mount("size=1m", full ? 0 : MS_RDONLY);
        QTemporaryDir plain("/tmp/zvro-XXXXXX");
        QString folder = mount.path();
        if (!mount.mounted && full) {
            std::printf("[  NOTE    ] not root: the full disk row is left out\n");
            continue;
        }
        if (!mount.mounted) {
            // Without root a folder without write permission does the same.
            ASSERT_TRUE(plain.isValid());
            folder = plain.path() + "/out";
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        if (full) {
            // Less than the 64 KB a recording needs to start.
            QFile filler(folder + "/filler");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            ASSERT_TRUE(filler.resize(filler.size() - 32 * 1024));
        }
        Program p;
        prepare(p, folder, true);
        p.start();
        const WinInfo w = p.mainWindow();
        ASSERT_FALSE(w.id.isEmpty());
        clickRecord(w);
        ASSERT_TRUE(waitFor([&] { return logOf(p).contains("Message: Recording failed!"); }, 30000))
            << "the failure was not shown (or History covers it)";
        const QString log = logOf(p);
        const QString message = log.mid(log.indexOf("Message: Recording failed!"));
        const char* reason = full ? "No space left on device" : mount.mounted ? "Read-only file system" : "Permission denied";
        EXPECT_TRUE(message.contains(reason)) << message.toStdString();
        EXPECT_TRUE(message.contains("Folder: " + folder)) << message.toStdString();
        EXPECT_FALSE(message.contains("File: ")) << message.toStdString();
        EXPECT_FALSE(log.contains("History window opens"));
        EXPECT_TRUE(recordingsIn(folder).isEmpty());
        p.stop();
    }
}

// The output folder removed while a recording runs: it stops, and the message says the
// folder is gone and nothing could be kept, not that the recording is kept there.
TEST_F(FailingRecordingTest, RemovedFolderStopsTheRecordingAndSaysNothingIsKept)
{
    QTemporaryDir parent("/tmp/zvgone-XXXXXX");
    ASSERT_TRUE(parent.isValid());
    const QString folder = parent.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    Program p;
    prepare(p, folder, false);
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    clickRecord(w);
    ASSERT_TRUE(waitFor([&] { return recordingsIn(folder).size() == 1; }, 30000));
    ASSERT_TRUE(QDir(folder).removeRecursively());

    ASSERT_TRUE(waitFor([&] { return logOf(p).contains("Message: The recording stopped"); }, 30000))
        << "no word of the removed folder";
    const QString log = logOf(p);
    const QString message = log.mid(log.indexOf("Message: The recording stopped"));
    EXPECT_TRUE(message.contains("The folder " + folder + " is gone: the recording could not be kept."))
        << message.toStdString();
    EXPECT_FALSE(message.contains("kept in")) << message.toStdString();
    p.stop();
}

// Every core busy while a recording runs, in the default MP4 and in WebM/VP8 720p (an
// encoder that falls far behind there): the stop ends the capture at once, so sound and
// picture end together at the recording's length, and the stop does not wait seconds
// for the encoder to catch up.
TEST_F(FailingRecordingTest, BusyMachineKeepsSoundAndPictureOfOneLength)
{
    struct Case
    {
        const char* mediaType;
        const char* encoder;
        const char* suffix;
    };
    const Case cases[] = {{"MP4", "Same as source", "mp4"}, {"WEBM", "VP8 720p", "webm"}};
    const int lengthMs = 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType);
        QTemporaryDir out("/tmp/zvbusy-XXXXXX");
        ASSERT_TRUE(out.isValid());
        Program p;
        prepare(p, out.path(), false, lengthMs, QSize(1280, 720));
        const zvtest::RunResult edit = setFormat(p, c.mediaType, c.encoder);
        ASSERT_EQ(0, edit.exitCode) << edit.err.constData();
        p.start();
        const WinInfo w = p.mainWindow();
        ASSERT_FALSE(w.id.isEmpty());

        BusyCores busy;
        clickRecord(w);
        QElapsedTimer sinceClick;
        sinceClick.start();
        const QString history = p.dataDir() + "/RecordHistory.xml";
        const bool stopped = waitFor([&] { return QFileInfo::exists(history); }, 120000);
        const qint64 tookMs = sinceClick.elapsed();
        busy.stop();
        ASSERT_TRUE(stopped) << "the auto-stop never finished";
        p.stop();
        for (const QString& line : logOf(p).split('\n'))
            if (line.contains("recording ended") || line.contains("recording stopped") || line.contains("timer Start"))
                std::printf("%s\n", line.toUtf8().constData());

        const QStringList files = recordingsIn(out.path());
        ASSERT_EQ(1, files.size());
        EXPECT_TRUE(files[0].endsWith(QString(".") + c.suffix)) << files[0].toStdString();
        const QJsonObject probe = probeFailures(files[0]);
        const double video = streamEndOf(files[0], "v:0"), audio = streamEndOf(files[0], "a:0");
        std::printf("%s: %.2f s of picture, %.2f s of sound, %lld ms from the click to the saved recording\n",
                    c.mediaType, video, audio, (long long)tookMs);
        EXPECT_GT(video, 4.0);
        EXPECT_NEAR(video, audio, 0.5);
        // Nothing captured after the stop: no longer than the recording was set to run.
        EXPECT_NEAR(lengthMs / 1000.0, formatSeconds(probe), 1.0);
        // The stop drains a bounded backlog; seconds of catch-up would be far past this.
        EXPECT_LT(tookMs, lengthMs + 40000);
    }
}

namespace {

// Where the last packets of a file (or of the streams `select` names) end, less where the
// file starts: the length it holds, whatever its container states.
double heldSeconds(const QString& file, const char* select = nullptr)
{
    QStringList args = {"-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", file};
    if (select)
        args = QStringList{"-select_streams", select} + args;
    double end = -1;
    for (const QByteArray& line : zvtest::run("ffprobe", args, 60000).out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2 && f[0] != "N/A")
            end = qMax(end, f[0].toDouble() + f[1].toDouble());
    }
    const zvtest::RunResult start =
        zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", file}, 30000);
    return end - qMax(0.0, QString::fromUtf8(start.out).trimmed().toDouble());
}

// The program's own first format of a media type ("MP4", "WEBM", ...), as its format list
// offers it.
QString firstEncoderOf(const QString& mediaType)
{
    const QString list = zvtest::binDir() + "/../Resources/config/FormatConfig.xml";
    return historyQuery(list, "string(//Encoders/Encoder[@mediaType='" + mediaType + "' and @srotId='1']/@name)");
}

// How long a stream of a file lasts: where its last packets end, or where the container
// says it ends when that is later (Theora's dropped frames are packets of no bytes, which
// ffprobe does not list, and the pictures before them stay shown until Ogg's granule says).
double shownSeconds(const QString& file, const char* select)
{
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-select_streams", select, "-show_entries", "stream=duration", "-of", "csv=p=0", file},
        30000);
    return qMax(heldSeconds(file, select), QString::fromUtf8(r.out).trimmed().toDouble());
}

class KilledRecordingTest : public FailingRecordingTest
{
protected:
    // Settings, a format and the program started on them; its main window.
    WinInfo startWithFormat(Program& p, const QString& folder, const QString& mediaType, const QString& encoder)
    {
        prepare(p, folder, false);
        const zvtest::RunResult edit = setFormat(p, mediaType, encoder);
        EXPECT_EQ(0, edit.exitCode) << edit.err.constData();
        p.start();
        return p.mainWindow();
    }

    static void kill9(Program& p)
    {
        ::kill(pid_t(p.process().processId()), SIGKILL);
        EXPECT_TRUE(p.waitExit(10000));
        p.stop();
    }
};

} // namespace

// A recording killed outright, in each container the program records to with the
// format it offers first there: at the next start it is finished, listed in History as
// recovered with the length it holds, plays clean and exports as History exports it.
TEST_F(KilledRecordingTest, EveryContainerComesBackListedPlayableAndExportable)
{
    const char* const types[] = {"MP4", "MOV", "MKV", "WEBM", "AVI", "TS", "WMV"};
    for (const char* type : types) {
        const QString encoder = firstEncoderOf(type);
        SCOPED_TRACE(std::string(type) + " " + encoder.toStdString());
        ASSERT_FALSE(encoder.isEmpty());
        QTemporaryDir out("/tmp/zvkill-XXXXXX");
        ASSERT_TRUE(out.isValid());
        Program p;
        const WinInfo w = startWithFormat(p, out.path(), type, encoder);
        ASSERT_FALSE(w.id.isEmpty());
        clickRecord(w);
        // Killed once a few seconds are in the file.
        QString file;
        ASSERT_TRUE(waitFor([&] {
            const QStringList files = recordingsIn(out.path());
            file = files.value(0);
            return files.size() == 1 && heldSeconds(file) >= 3.0;
        }, 90000)) << "nothing reached the file: " << QFileInfo(file).size() << " bytes";
        kill9(p);
        const double killedHeld = heldSeconds(file);
        const QString history = p.dataDir() + "/RecordHistory.xml";

        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        const QString item = "/ROOTITEM/HISTORY_ITEM[@FilePath='" + file + "']/@";
        ASSERT_TRUE(waitFor([&] { return historyQuery(history, "string(" + item + "Category)") == "Recovered"; }, 60000))
            << zvtest::readFile(history).toStdString() << logOf(p).right(2000).toStdString();
        p.stop();

        const double held = heldSeconds(file);
        EXPECT_GE(held, killedHeld - 0.5) << "finishing lost what the killed file held";
        const double listedUs = historyQuery(history, "string(" + item + "Duration)").toDouble();
        EXPECT_NEAR(held * 1e6, listedUs, 500000.0);
        EXPECT_EQ("Video", historyQuery(history, "string(" + item + "MediaType)"));
        EXPECT_EQ("", playErrors(file));

        // The export History starts for the row: its whole length, into the format it names.
        ConvertConfig job;
        auto* param = new CAVEncodeParam;
        param->setFormatName(QFormatAnalysisManager()
                                 .getFileFormatForName(historyQuery(history, "string(" + item + "FormatType)").toLower())
                                 .toUtf8()
                                 .constData());
        param->nTimeRangeStart = 0;
        param->nTimeRangeLength = quint64(listedUs);
        job.pEncodeParam = param;
        job.strOutputFolder = out.path() + "/export";
        QDir().mkpath(job.strOutputFolder);
        job.strSourcePath = file;
        job.strSourceFileName = QFileInfo(file).fileName();
        job.strSourceSuffix = QFileInfo(file).suffix();
        job.editConfig.trimStartTime = 0;
        job.editConfig.trimEndTime = quint64(listedUs);
        param->editConfig = job.editConfig;
        ZVConverterObject exporter;
        QSignalSpy finished(&exporter, &ZVConverterObject::emitConvertedFinish);
        exporter.setConvertParamConfig(job);
        exporter.startToConverter();
        ASSERT_TRUE(finished.wait(120000) || finished.count() == 1);
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << logOf(p).right(2000).toStdString();
        const QString exported = exporter.getConvertParamConfig().strOutputPath;
        EXPECT_NEAR(held, heldSeconds(exported), 0.5) << exported.toStdString();
    }
}

// A sound recording in FLAC killed outright two and five seconds in: at the next start it
// is listed in History as recovered, with the length ffmpeg decodes of it, and it states
// that length itself from then on.
TEST_F(KilledRecordingTest, FlacSoundComesBackListedWithTheLengthItHolds)
{
    for (const int seconds : {2, 5}) {
        SCOPED_TRACE(seconds);
        QTemporaryDir out("/tmp/zvflac-XXXXXX");
        ASSERT_TRUE(out.isValid());
        Program p;
        prepare(p, out.path(), false);
        const zvtest::RunResult edit = zvtest::run(
            "xmlstarlet", {"ed", "-L", "-u", "//q_outputpath.strAudioOPath", "-v", out.path(), p.settingsFile()});
        ASSERT_EQ(0, edit.exitCode) << edit.err.constData();
        const zvtest::RunResult format = zvtest::run(
            "xmlstarlet", {"ed", "-L", "-u", "/root/Current/format/@mediaType", "-v", "FLAC", "-u",
                           "/root/Current/format/@encoder", "-v", "FLAC 16-bit", p.dataDir() + "/format/AFormatCurrent.xml"});
        ASSERT_EQ(0, format.exitCode) << format.err.constData();
        p.start();
        const WinInfo w = p.mainWindow();
        ASSERT_FALSE(w.id.isEmpty());
        // The mode list: its second entry, "Audio Recording".
        zvtest::run("xdotool", {"mousemove", QString::number(w.geometry.x() + 8 + 15 + 84),
                                QString::number(w.geometry.y() + 30 + 13 + 14)});
        zvtest::run("xdotool", {"click", "1"});
        pause(300);
        zvtest::run("xdotool", {"key", "Down", "Return"});
        pause(300);
        clickRecord(w);
        const bool started = waitFor([&] { return logOf(p).contains("timer Start"); }, 60000);
        ASSERT_TRUE(started) << "the recording never started\n" << logOf(p).right(2000).toStdString();
        QElapsedTimer sinceStart;
        sinceStart.start();
        waitFor([&] { return sinceStart.elapsed() >= seconds * 1000; }, seconds * 1000 + 5000);
        kill9(p);
        const QStringList files = recordingsIn(out.path());
        ASSERT_EQ(1, files.size());
        const QString file = files[0];
        EXPECT_TRUE(file.endsWith(".flac")) << file.toStdString();
        const double decoded = heldSeconds(file);
        std::printf("killed %d s in: %lld bytes, ffmpeg decodes %.2f s\n", seconds, (long long)QFileInfo(file).size(),
                    decoded);
        EXPECT_GT(decoded, seconds - 1.5);

        const QString history = p.dataDir() + "/RecordHistory.xml";
        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        const QString item = "/ROOTITEM/HISTORY_ITEM[@FilePath='" + file + "']/@";
        EXPECT_TRUE(waitFor([&] { return historyQuery(history, "string(" + item + "Category)") == "Recovered"; }, 60000))
            << zvtest::readFile(history).toStdString() << logOf(p).right(2000).toStdString();
        p.stop();
        EXPECT_NEAR(decoded * 1e6, historyQuery(history, "string(" + item + "Duration)").toDouble(), 500000.0);
        EXPECT_EQ("Audio", historyQuery(history, "string(" + item + "MediaType)"));
        EXPECT_NEAR(decoded, formatSeconds(probeFailures(file)), 0.5) << "its header states its length";
        EXPECT_EQ("", playErrors(file));
    }
}

namespace {
class KilledOnABusyMachineTest : public KilledRecordingTest
{
};
} // namespace

// Killed six seconds after the start with the program on two cores that two busy loops keep
// busy, in OGV (Theora 720p, an encoder that needs a core of its own), WebM (VP8 720p) and
// MP4: after the next start the recording comes back with all but at most its last two
// seconds, picture and sound.
TEST_F(KilledOnABusyMachineTest, SixSecondsInOnTwoBusyCoresComesBackAllButTwoSeconds)
{
    struct Case
    {
        const char* mediaType;
        const char* encoder;
    };
    const std::vector<int> cpus = lastTwoCpus();
    ASSERT_FALSE(cpus.empty());
    QStringList onCpus;
    for (int c : cpus)
        onCpus << QString::number(c);
    for (const Case& c : {Case{"OGV", "Theora 720p"}, Case{"WEBM", "VP8 720p"}, Case{"MP4", "Same as source"}}) {
        SCOPED_TRACE(c.mediaType);
        QTemporaryDir out("/tmp/zvsix-XXXXXX");
        ASSERT_TRUE(out.isValid());
        Program p;
        prepare(p, out.path(), false, 0, QSize(1280, 720));
        const zvtest::RunResult edit = setFormat(p, c.mediaType, c.encoder);
        ASSERT_EQ(0, edit.exitCode) << edit.err.constData();
        p.setProgram("taskset");
        p.start({"-c", onCpus.join(','), Program::program()});
        const WinInfo w = p.mainWindow();
        ASSERT_FALSE(w.id.isEmpty());

        BusyCores busy(cpus);
        clickRecord(w);
        // Six seconds from the moment the recording's clock started, on the clock the log
        // line gives it by.
        const QRegularExpression startLine("timer Start: (\\d+)");
        qint64 startUs = -1, killedUs = -1;
        waitFor([&] {
            const QRegularExpressionMatch m = startLine.match(logOf(p));
            startUs = m.hasMatch() ? m.captured(1).toLongLong() : -1;
            return startUs > 0;
        }, 60000);
        if (startUs > 0) {
            waitFor([&] { return monotonicNowUs() >= startUs + 6000000; }, 20000);
            killedUs = monotonicNowUs();
            kill9(p);
        }
        const double recorded = (killedUs - startUs) / 1e6;
        busy.stop();
        ASSERT_GT(startUs, 0) << "the recording never started";
        p.stop();

        const QStringList files = recordingsIn(out.path());
        ASSERT_EQ(1, files.size());
        const QString file = files[0];
        const double killedVideo = shownSeconds(file, "v:0"), killedAudio = shownSeconds(file, "a:0");
        const QString history = p.dataDir() + "/RecordHistory.xml";
        p.setProgram(QString());
        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        const QString item = "/ROOTITEM/HISTORY_ITEM[@FilePath='" + file + "']/@";
        EXPECT_TRUE(waitFor([&] { return historyQuery(history, "string(" + item + "Category)") == "Recovered"; }, 60000))
            << zvtest::readFile(history).toStdString() << logOf(p).right(2000).toStdString();
        p.stop();
        const double video = shownSeconds(file, "v:0"), audio = shownSeconds(file, "a:0");
        std::printf("%s killed %.2f s in: the file held %.2f s of picture and %.2f s of sound, recovered %.2f s and %.2f s\n",
                    c.mediaType, recorded, killedVideo, killedAudio, video, audio);
        EXPECT_GE(video, recorded - 2.0);
        EXPECT_GE(audio, recorded - 2.0);
    }
}
