/*
 * Exercises the log through its process-wide functions, and the path limit through an object of
 * its own. Each test gets a fresh home folder and an enabled log, opens the log, writes lines and
 * reads the file back while it is still open, so a line has to reach the disk without waiting for
 * a close. The open log is shared state that outlives a single test, which is why the fixture
 * closes it every time.
 */
#include "KXLogFile.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {
// Anchored at the start only, so text after the stamp is free. The milliseconds follow a third
// colon, not a dot.
const QRegularExpression kStamp("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] ");

class LogTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        KXLogEnable(true);
        // Only a path at this point: two tests depend on the log itself deciding whether this
        // folder gets made.
        folder = homePath() + "/logs";
    }
    void TearDown() override
    {
        // A log left open would make the next test's init fail, as a second init does, and would
        // outlast its home folder.
        KXLogClose();
        KXLogEnable(false);
        TempHomeTest::TearDown();
    }
    QString folder;
};
} // namespace

TEST_F(LogTest, DisabledLogWritesNothingAndInitSucceeds)
{
    KXLogEnable(false);
    EXPECT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(LogTest, InitCreatesPrivateFolderAndBuildLine)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    struct stat st;
    ASSERT_EQ(0, stat(folder.toUtf8().constData(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    QStringList lines = zvtest::readLines(folder + "/log.txt");
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(kStamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("] [CC]Build: "));
}

TEST_F(LogTest, EmptyNameUsesAppLogAndSecondInitKeepsFile)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), ""));
    EXPECT_FALSE(KXLogInit(folder.toUtf8().constData(), "other.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/other.txt"));
    // One init leaves one line, so the refused second init must have added its line to the file
    // already open.
    EXPECT_EQ(2, zvtest::readLines(folder + "/app.log").size());
}

TEST_F(LogTest, LineBreaksAndLiteralText)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    KXLog("one\n");
    KXLog("");
    KXLog("path %s", "/tmp/100%s%n");
    // The text contains "% d", a valid printf conversion, so it would come out changed if it were
    // taken as a format.
    char literal[] = "50% done";
    KXLog(literal);
    KXLog("\n");
    QString text = zvtest::readFile(folder + "/log.txt");
    QStringList lines = text.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[1].endsWith("] one"));
    EXPECT_TRUE(lines[2].endsWith("] "));
    EXPECT_TRUE(lines[3].endsWith("] path /tmp/100%s%n"));
    // The literal line gets no line break of its own.
    EXPECT_TRUE(lines[4].contains("] 50% done[")) << lines[4].toStdString();
}

TEST_F(LogTest, PathLengthLimit)
{
    KXCLogFile log;
    // Nested folders keep every component under the file system's name limit.
    QString base = homePath() + "/" + QString(200, 'd') + "/" + QString(200, 'e') + "/";
    QDir().mkpath(base);
    // With a home path of 27 characters the base has 430, so 80 letters bring the path to 510.
    QByteArray ok = (base + QString(510 - base.size(), 'a')).toUtf8();
    QByteArray tooLong = (base + QString(511 - base.size(), 'b')).toUtf8();
    ASSERT_EQ(510, ok.size());
    EXPECT_TRUE(log.LogInit(ok.constData(), true, true));
    log.LogClose();
    EXPECT_FALSE(log.LogInit(tooLong.constData(), true, true));
    EXPECT_FALSE(log.LogInit("", true, true));
}

TEST_F(LogTest, DeletedFileIsRecreated)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    QFile::remove(folder + "/log.txt");
    KXLog("after delete");
    QStringList lines = zvtest::readLines(folder + "/log.txt");
    // The recreated file starts with the message itself; the build line is not written again.
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(lines[0].endsWith("after delete"));
}

TEST_F(LogTest, ThreadsWriteWholeLines)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 125; ++i)
                KXLog("thread %d line %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    QStringList lines = zvtest::readLines(folder + "/log.txt");
    // 8 threads with 125 lines each give 1000, plus the build line.
    ASSERT_EQ(1001, lines.size());
    EXPECT_TRUE(lines[0].contains("[CC]Build: "));
    for (const QString& l : lines)
        ASSERT_TRUE(kStamp.match(l).hasMatch()) << l.toStdString();
}

TEST_F(LogTest, DisableKeepsFileOpen)
{
    ASSERT_TRUE(KXLogInit(folder.toUtf8().constData(), "log.txt"));
    KXLogEnable(false);
    KXLog("hidden");
    KXLogEnable(true);
    KXLog("shown");
    QStringList lines = zvtest::readLines(folder + "/log.txt");
    ASSERT_EQ(2, lines.size());
    EXPECT_TRUE(lines[1].endsWith("shown"));
}
