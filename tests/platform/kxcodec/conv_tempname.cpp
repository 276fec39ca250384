// A conversion writes beside its destination under a temporary name the start-up cleanup
// knows, and gives the file its name only once it is written: a killed conversion leaves
// nothing under the final name.
#include "ZvSafeFiles.h"
#include "ZvTestSupport.h"

#include <QDir>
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
        while (files().isEmpty() && p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before it could be killed";
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_FALSE(QFileInfo::exists(dst));
        const QStringList left = files();
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith("." + name + ".")) << left[0].toStdString();
        EXPECT_TRUE(ZvSafeFiles::isOwnTemporaryName(left[0])) << left[0].toStdString();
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
    const Case cases[] = {
        {"whole.mkv", {"--range", "0:2"}, true, 2.0},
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

} // namespace
