// Where a recording may start: the output folder's checks and their reasons.
#include "QRecordObject.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

TEST(OutputFolderCheck, RefusesWithTheReasonAndAcceptsAFolderWithRoom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath("file");
    // A regular file stands where a parent folder would have to be, so the path below it cannot be
    // created.
    ASSERT_TRUE(zvtest::writeFile(plainFile, "x"));
    struct Case
    {
        const char* name;
        QString folder;
        qint64 bytesPerSecond;
        const char* reason; // empty: accepted
    };
    // The rate in the last case is 2^50 bytes per second, about a petabyte, so the refusal does
    // not depend on how full the disk of the test machine is.
    const Case cases[] = {
        {"made when missing", dir.filePath("new/deeper"), 100000, ""},
        {"no folder set", QString(), 100000, "No output folder is set."},
        {"under a file", plainFile + "/out", 100000, "Not a directory"},
        {"no room for ten seconds", dir.path(), qint64(1) << 50, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text starts as something other than empty, so an accepted folder passes only if the
        // check clears the reason itself.
        QString reason = "unset";
        const bool ok = QRecordObject::checkOutputFolder(c.folder, c.bytesPerSecond, &reason);
        EXPECT_EQ(QString(c.reason).isEmpty(), ok);
        EXPECT_TRUE(QString(c.reason).isEmpty() ? reason.isEmpty() : reason.contains(c.reason)) << reason.toStdString();
    }
    // The check is not read-only: it creates the missing folders, here two levels of them.
    EXPECT_TRUE(QDir(dir.filePath("new/deeper")).exists());

    // Without root a folder without write permission is refused as well.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath("locked");
        ASSERT_TRUE(QDir().mkpath(locked));
        // The owner may still list and enter the folder, so what is missing is the right to write.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        QString reason;
        EXPECT_FALSE(QRecordObject::checkOutputFolder(locked, 1000, &reason));
        EXPECT_TRUE(reason.contains("Permission denied")) << reason.toStdString();
    }
}
