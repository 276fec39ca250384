// Stale temporary files: only the program's own names, only older than the start,
// never one a running process holds open; and the output folder check.
#include "ZvSafeFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace {

void makeAged(const QString& path, int secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const time_t t = time(nullptr) - secondsAgo;
    utimbuf times{t, t};
    ASSERT_EQ(0, ::utime(QFile::encodeName(path).constData(), &times));
}

} // namespace

TEST(SafeFiles, RemovesOnlyOwnOldUnheldTemporaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* name;
        int age;
        bool removed;
    } files[] = {
        {".zvtag-Ab12Cd", 600, true},          {".REC_20261215101010123.mp4.a1B2c3", 600, true},
        {".talk.mkv.Zz9Yy8", 600, true},       {".zvprobe-123abc", 600, true},
        {".zvtag-new", -60, false},            {"REC_1.mp4", 600, false},
        {".bashrc.abcdef", 600, false},        {".notes.txt.abcdef", 600, false},
        {".held.mp4.HeLd01", 600, false},
    };
    for (const auto& f : files)
        makeAged(dir.filePath(f.name), f.age);
    const int held = ::open(QFile::encodeName(dir.filePath(".held.mp4.HeLd01")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ZvSafeFiles::removeStaleTemporaries({dir.path(), dir.path() + "/"}, QDateTime::currentDateTime());
    ::close(held);
    for (const auto& f : files)
        EXPECT_EQ(f.removed, !QFile::exists(dir.filePath(f.name))) << f.name;
}

TEST(SafeFiles, EmptyReservationsLeftByAKilledRunAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString left = dir.filePath("REC_left.mp4");
    ASSERT_TRUE(ZvSafeFiles::reserveOutputName(left));
    EXPECT_FALSE(ZvSafeFiles::reserveOutputName(left)) << "a name that exists is not taken again";
    char value[4];
    if (::getxattr(QFile::encodeName(left).constData(), "user.zenvora.reservation", value, sizeof value) < 0)
        GTEST_SKIP() << "this file system keeps no user marks";
    // A finished export replaces its reservation, mark and all.
    const QString done = dir.filePath("REC_done.mp4");
    ASSERT_TRUE(ZvSafeFiles::reserveOutputName(done));
    makeAged(dir.filePath(".REC_done.mp4.Ab12Cd"), 0);
    ASSERT_EQ(0, ::rename(QFile::encodeName(dir.filePath(".REC_done.mp4.Ab12Cd")).constData(),
                          QFile::encodeName(done).constData()));
    // A reservation that somebody wrote into is a file, not a reservation.
    const QString written = dir.filePath("REC_written.mp4");
    ASSERT_TRUE(ZvSafeFiles::reserveOutputName(written));
    QFile w(written);
    ASSERT_TRUE(w.open(QIODevice::Append));
    w.write("data");
    w.close();
    const QString plain = dir.filePath("empty_of_the_user.mp4");
    makeAged(plain, 0);
    ASSERT_TRUE(QFile(plain).resize(0));
    const QString fresh = dir.filePath("REC_fresh.mp4");

    const QDateTime start = QDateTime::currentDateTime().addSecs(10);
    ASSERT_TRUE(ZvSafeFiles::reserveOutputName(fresh));
    utimbuf future{time(nullptr) + 60, time(nullptr) + 60};
    ASSERT_EQ(0, ::utime(QFile::encodeName(fresh).constData(), &future)) << "made after this start";

    const QStringList removed = ZvSafeFiles::removeStaleTemporaries({dir.path()}, start);
    EXPECT_EQ(QStringList{left}, removed);
    for (const QString& kept : {done, written, plain, fresh})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
}

TEST(SafeFiles, OutputFolderProblems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("plain");
    makeAged(file, 0);
    EXPECT_EQ("", ZvSafeFiles::outputFolderProblem(dir.path(), 0));
    EXPECT_EQ("", ZvSafeFiles::outputFolderProblem(dir.filePath("to/be/made"), 0));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("to"))) << "checking makes nothing";
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem(file, 0));
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem(file + "/below", 0));
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem("", 0));
    EXPECT_TRUE(ZvSafeFiles::outputFolderProblem(dir.path(), qint64(1) << 62).contains("free"));
    EXPECT_GT(ZvSafeFiles::freeBytes(dir.path()), 0);
    EXPECT_EQ(-1, ZvSafeFiles::freeBytes(dir.filePath("to/be/made"))) << "unknown, not none";
    EXPECT_EQ(QStringList{"plain"}, QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
