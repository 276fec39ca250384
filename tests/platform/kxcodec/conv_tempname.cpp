// A conversion writes beside its destination under a temporary name, recorded as made so
// that the start-up cleanup removes it when a kill leaves it, and gives the file its name
// only once it is written: a killed conversion leaves nothing under the final name. A
// recording is recorded while it is written. Neither leaves a record once it has ended.
#include "KXMadeFiles.h"
#include "ZvSafeFiles.h"
#include "ZvTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/types.h>

namespace {

QString kxtool() { return zvtest::binDir() + "/kxtool"; }

class TempName : public ::testing::Test {
protected:
    void SetUp() override {
        if (zvtest::run("ffmpeg", {"-version"}).exitCode != 0) GTEST_SKIP() << "no ffmpeg";
        ASSERT_TRUE(m_dir.isValid());
        m_src = m_dir.path() + "/src/long.mp4";
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/src"));
        ASSERT_TRUE(QDir().mkpath(out()));
        auto r = zvtest::run("ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                        "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i", "sine", "-t", "30",
                                        "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", m_src},
                             120000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
    QString out() const { return m_dir.path() + "/out"; }
    QStringList files() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // The records of files made that this user's state folder holds.
    static QStringList records() {
        const QString folder = QString::fromStdString(kxmade::folder(false));
        return folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir m_dir{QDir::tempPath() + "/kxtemp-XXXXXX"};
    QString m_src;
};

TEST_F(TempName, KilledConversionLeavesOnlyATemporaryFile) {
    for (const QString name : {"killed.mp4", "killed.mkv"}) {
        SCOPED_TRACE(name.toStdString());
        QDir(out()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out()));
        const QString dst = out() + "/" + name;
        QProcess p;
        p.start(kxtool(), {"convert", m_src, dst});
        ASSERT_TRUE(p.waitForStarted(30000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Killed once it writes (its record comes before its first byte).
        const auto writing = [&] {
            const QStringList f = files();
            return !f.isEmpty() && QFileInfo(out() + "/" + f[0]).size() > 0;
        };
        while (!writing() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before it could be killed";
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_FALSE(QFileInfo::exists(dst));
        const QStringList left = files();
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith("." + name + ".")) << left[0].toStdString();
        const QStringList removed = ZvSafeFiles::removeLeftovers(QDateTime::currentDateTime().addSecs(1));
        ASSERT_EQ(removed.size(), 1) << "the next start removes it";
        EXPECT_EQ(QFileInfo(removed[0]).fileName(), left[0]);
        EXPECT_TRUE(files().isEmpty());
    }
}

// A finished or a stopped conversion leaves only its file under its own name; a failed
// one leaves nothing. What is kept plays for as long as the conversion says it wrote:
// a range its length, a stopped one up to where the converter was when it stopped.
TEST_F(TempName, EndedConversionLeavesOnlyTheFinalFile) {
    struct Case {
        const char* name;
        QStringList extra;
        bool kept;
        double seconds;  // expected length; < 0: what the conversion reports
    };
    // The longest name a folder takes: its temporary name is 8 bytes longer.
    static const QByteArray longest = QByteArray(251, 'n') + ".mkv";
    const Case cases[] = {
        {"whole.mkv", {"--range", "0:2"}, true, 2.0},
        {longest.constData(), {"--copy", "--range", "0:2"}, true, 2.0},
        {"stopped.mp4", {"--stop-after", "0.5"}, true, -1},
        {"failed.mp4", {"--range", "100:2"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out()));
        const QString dst = out() + "/" + c.name;
        auto r = zvtest::run(kxtool(), QStringList{"convert", m_src, dst} + c.extra, 120000);
        EXPECT_EQ(r.exitCode == 0, c.kept) << r.err.constData();
        EXPECT_EQ(files(), c.kept ? QStringList{c.name} : QStringList{});
        EXPECT_EQ(records().join(' ').toStdString(), "") << "an ended conversion leaves no record";
        if (!c.kept)
            continue;
        double expected = c.seconds;
        if (expected < 0) {
            const QRegularExpressionMatch m = QRegularExpression("current_us=(\\d+)").match(QString::fromUtf8(r.out));
            ASSERT_TRUE(m.hasMatch()) << r.out.constData();
            expected = m.captured(1).toDouble() / 1e6;
            EXPECT_GT(expected, 0.0) << "stopped before anything was converted";
            EXPECT_LT(expected, 30.0) << "the stop did not stop it";
        }
        auto probe = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", dst});
        EXPECT_EQ(probe.exitCode, 0) << probe.err.constData();
        EXPECT_NEAR(probe.out.trimmed().toDouble(), expected, 0.1) << r.out.constData();
    }
}

// A recording is recorded as made while it is written (a kill may leave it holding nothing
// playable); a clean stop makes it the user's file and drops the record.
TEST_F(TempName, RecordingIsRecordedUntilItStops) {
    const QString dst = out() + "/REC_stopped.mp4";
    QProcess p;
    p.start(kxtool(), {"record", "--seconds", "600", "--size", "320x240", "--progress", dst});
    ASSERT_TRUE(p.waitForStarted(30000));
    const auto recorded = [&] {
        const std::string key = kxmade::keyOf(QFile::encodeName(dst).toStdString());
        return !key.empty() && records().contains(QString::fromStdString(key));
    };
    // Stopped once a second of it is written (by then it takes the stop signal).
    QByteArray progress;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!progress.contains("recorded") && p.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline) {
        p.waitForReadyRead(100);
        progress += p.readAllStandardOutput();
    }
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().constData();
    EXPECT_TRUE(recorded()) << "records: " << records().join(' ').toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(records().join(' ').toStdString(), "") << "a stopped recording leaves no record";
    auto probe = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", dst});
    EXPECT_EQ(probe.exitCode, 0) << probe.err.constData();
}

} // namespace
