// Coder threads and the CPUs the process may use: an HEVC conversion pinned to one CPU
// keeps every thread of x265's on it, as x264 keeps its own.
#include "KxTestMedia.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

namespace {

// The CPUs each thread of `pid` may run on ("Cpus_allowed_list" values), one per thread.
QStringList threadCpus(qint64 pid) {
    QStringList lists;
    for (const QString& tid : QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& line : zvtest::readFile(QString("/proc/%1/task/%2/status").arg(pid).arg(tid)).split('\n'))
            if (line.startsWith("Cpus_allowed_list:")) lists << line.mid(18).trimmed();
    }
    return lists;
}

}  // namespace

// Read while the encoder runs, once it has written pictures: x265 binds its pool and frame
// threads to all the CPUs of its NUMA node as they start, and they are put back.
TEST(CoderThreads, HevcConversionKeepsToTheCpusTheProcessMayUse) {
    ZV_REQUIRE_PROGRAM("taskset");
    if (::sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "one CPU: no other for a thread to stray to";
    cpu_set_t ours;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof ours, &ours));
    int cpu = 0;
    while (!CPU_ISSET(cpu, &ours)) ++cpu;
    const QString source = kxtest::media("hevc-src.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "8",
                                                          "-c:v", "libx264", "-preset", "veryfast"});
    ASSERT_FALSE(source.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("hevc.mp4");
    for (const char* codec : {"0x48323635", "28"}) {  // HEVC, then H.264 as it always was
        SCOPED_TRACE(codec);
        QFile::remove(out);
        QProcess tool;
        tool.start("taskset", {"-c", QString::number(cpu), zvtest::binDir() + "/kxtool", "convert", source, out,
                               "--vcodec", codec});
        ASSERT_TRUE(tool.waitForStarted(20000));
        // The temporary file it writes beside the output holds data once pictures are encoded.
        const auto written = [&] {
            for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
                if (f.size() > 4096) return true;
            return false;
        };
        // Until it has written or ended: on a starved CPU x265's lookahead takes a while.
        bool seen = false;
        QElapsedTimer waited;
        waited.start();
        while (tool.state() == QProcess::Running && !seen && waited.elapsed() < 120000) {
            seen = written();
            if (!seen) tool.waitForFinished(50);
        }
        QStringList lists;
        for (int i = 0; i < 10 && tool.state() == QProcess::Running; ++i) {
            lists << threadCpus(tool.processId());
            tool.waitForFinished(50);
        }
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(0, tool.exitCode()) << tool.readAllStandardError().constData();
        ASSERT_TRUE(seen && !lists.isEmpty()) << "the conversion ended before it could be looked at";
        lists.removeDuplicates();
        EXPECT_EQ(QStringList{QString::number(cpu)}, lists);
    }
}
