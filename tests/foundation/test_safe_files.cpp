// Files left behind: none is taken for its name, reservations are recorded as made;
// and the output folder check.
#include "KXMadeFiles.h"
#include "ZvSafeFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace {

// An assertion that fails in here leaves only this helper; the calling test goes on.
void makeAged(const QString& path, int secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closed before the times are set, because a buffered write flushed later would make the file
    // look new again.
    f.close();
    const time_t t = time(nullptr) - secondsAgo;
    utimbuf times{t, t};
    ASSERT_EQ(0, ::utime(QFile::encodeName(path).constData(), &times));
}

} // namespace

// Named as the program names its temporary files or not, a file nothing recorded as
// made is the user's: no start takes it.
TEST(SafeFiles, NoFileIsTakenForItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The helper opens files but makes no folders, and one of the names lies in this one.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Snapshots")));
    const char* const names[] = {
        ".holiday.mp4.backup", ".notes.mp4.AbC123", "Snapshots/.IMG_0001.jpg.edited", ".zvtag-settings",
        ".zvtag-clip.mp3.Ab12Cd", ".REC_20261215101010123.mp4.a1B2c3", ".zvprobe-123abc", "REC_1.mp4",
    };
    for (const char* name : names)
        makeAged(dir.filePath(name), 3600);
    const QString empty = dir.filePath("REC_empty.mp4");
    makeAged(empty, 3600);
    // The helper writes one byte, so the file is cut to nothing to look like a reservation left
    // empty.
    ASSERT_TRUE(QFile(empty).resize(0));
    // A mark anyone can set proves nothing either.
    ::setxattr(QFile::encodeName(empty).constData(), "user.zenvora.reservation", "1", 1, 0);

    // Joined into one string so that a failure shows which files were taken.
    EXPECT_EQ("", ZvSafeFiles::removeLeftovers(QDateTime::currentDateTime()).join(' ').toStdString());
    for (const char* name : names)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;
    EXPECT_TRUE(QFile::exists(empty));
}

TEST(SafeFiles, ReservationsAreRecordedAsMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString left = dir.filePath("REC_left.mp4");
    ASSERT_TRUE(ZvSafeFiles::reserveOutputName(left));
    EXPECT_FALSE(ZvSafeFiles::reserveOutputName(left)) << "a name that exists is not taken again";
    EXPECT_EQ(0, QFileInfo(left).size());
    // Recorded, so that a killed export's reservation is known at the next start.
    const std::string key = kxmade::keyOf(QFile::encodeName(left).toStdString());
    const QString records = QString::fromStdString(kxmade::folder(false));
    // With an empty folder name the next check would look for the key in the root folder.
    ASSERT_FALSE(records.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(records + "/" + QString::fromStdString(key)));
    // The start is set a minute ahead, so the file counts as older than it; only its maker still
    // running can spare it.
    EXPECT_EQ("", ZvSafeFiles::removeLeftovers(QDateTime::currentDateTime().addSecs(60)).join(' ').toStdString())
        << "not while the run that made it goes on";
    EXPECT_TRUE(QFile::exists(left));
}

TEST(SafeFiles, OutputFolderProblems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("plain");
    makeAged(file, 0);
    // An empty answer means no problem. The second argument is the space wanted in bytes, so 0
    // leaves only the path to be judged.
    EXPECT_EQ("", ZvSafeFiles::outputFolderProblem(dir.path(), 0));
    EXPECT_EQ("", ZvSafeFiles::outputFolderProblem(dir.filePath("to/be/made"), 0));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("to"))) << "checking makes nothing";
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem(file, 0));
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem(file + "/below", 0));
    EXPECT_NE("", ZvSafeFiles::outputFolderProblem("", 0));
    // 2 to the power of 62 bytes is 4 EiB, more than the disk has, so the folder itself is fine
    // and the answer must be about space.
    EXPECT_TRUE(ZvSafeFiles::outputFolderProblem(dir.path(), qint64(1) << 62).contains("free"));
    EXPECT_GT(ZvSafeFiles::freeBytes(dir.path()), 0);
    EXPECT_EQ(-1, ZvSafeFiles::freeBytes(dir.filePath("to/be/made"))) << "unknown, not none";
    // Hidden entries are listed too, so a probe file left by the checks would show up here.
    EXPECT_EQ(QStringList{"plain"}, QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
