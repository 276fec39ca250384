/*
 * Extracts archives built by a Python script and checks the files, the error code and the progress
 * calls. Each test gets its own temporary home, where archives and target folders lie side by
 * side, so anything written outside a target can be spotted. The error codes tell apart an archive
 * or target that cannot be opened, an entry that fails, and a stop asked for by the progress
 * callback.
 */
#include "AnalyticsTestUtil.h"

#include "KXZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <unistd.h>

namespace {

struct Progress
{
    QList<QPair<long, long>> calls;
    int stopAfter = -1;
};

bool recordProgress(const char*, long done, long total, void* user)
{
    auto* p = static_cast<Progress*>(user);
    p->calls << qMakePair(done, total);
    // A negative stopAfter never stops. With stopAfter = 1 the first call makes the size 1, 1 < 1
    // is false, and the extraction is told to stop there.
    return p->stopAfter < 0 || p->calls.size() < p->stopAfter;
}

class ZipTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ZV_REQUIRE_PROGRAM("python3");
    }

    // Builds an archive with Python's zipfile; returns its path.
    QString makeZip(const QString& kind, const QString& extra = QString())
    {
        // Archives get a folder of their own, away from the targets, so they do not turn up in the
        // listings that tests compare.
        QDir().mkpath(homePath() + "/archives");
        const QString archive = homePath() + "/archives/" + kind + ".zip";
        QStringList args{zvtest::fixturePath("analytics/make_zip.py"), kind, archive};
        if (!extra.isEmpty())
            args << extra;
        const zvtest::RunResult r = zvtest::run("python3", args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return archive;
    }
    QString makeFolder(const QString& relative)
    {
        const QString path = homePath() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }
    static QStringList tree(const QString& root)
    {
        QStringList out;
        // Hidden and System make dot files and dangling links visible too, so nothing stray is
        // missed. Links to folders are listed but not entered. Sorting is needed because the
        // iterator promises no order.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    static bool unzip(const QString& archive, const QString& folder, KXZipArchiveErrorCode* code,
                      Progress* progress = nullptr, bool* cancel = nullptr, const char* password = nullptr)
    {
        // The temporary byte arrays live until the call returns, so the pointers stay valid
        // throughout. The callback is passed only along with a Progress, which it writes to
        // without a null check.
        return KXZipArchive::UnzipFileAtPath(archive.toUtf8().constData(), folder.toUtf8().constData(), password,
                                             code, progress ? recordProgress : nullptr, progress, cancel);
    }
};

} // namespace

TEST_F(ZipTest, TreeExtractsWithIdenticalChecksumsFoldersAndTimes)
{
    const QString archive = makeZip("tree", homePath() + "/tree.sha256");
    const QString target = makeFolder("out");
    const QString cwd = QDir::currentPath();
    Progress progress;
    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    ASSERT_TRUE(unzip(archive, target, &code, &progress));
    EXPECT_EQ(code, KXZipArchiveErrorNone);
    EXPECT_EQ(QDir::currentPath(), cwd);

    ZV_REQUIRE_PROGRAM("sha256sum");
    // Runs inside the target because the names in the checksum list are relative to it.
    const zvtest::RunResult check = zvtest::run("sha256sum", {"--strict", "-c", homePath() + "/tree.sha256"}, 60000, {}, target);
    EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
    EXPECT_EQ(check.out.count(": OK"), 5);

    EXPECT_TRUE(QFileInfo(target + "/empty_folder").isDir());
    EXPECT_TRUE(QFileInfo(target + "/one/two/three").isDir());
    ASSERT_EQ(progress.calls.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(progress.calls[i], qMakePair(long(i + 1), 6L));
    // ZIP stores local time without a zone, in steps of two seconds. The even 20 seconds therefore
    // come back exactly; an odd value could not.
    const QDateTime stamp = QFileInfo(target + "/top.txt").lastModified();
    EXPECT_EQ(stamp, QDateTime(QDate(2021, 6, 15), QTime(10, 30, 20), Qt::LocalTime));
}

TEST_F(ZipTest, EntriesNeverEscapeTheTarget)
{
    const QString outside = homePath() + "/cases";
    struct Case
    {
        QString kind;
        QString extra;
        QStringList inside; // what the target holds afterwards
    };
    // Each archive must fail with the entry error. Only the first leaves a file behind, the
    // harmless ok.txt, which shows that good entries may already be on disk when the call fails.
    const QList<Case> cases = {
        {"dotdot", "", {"ok.txt"}},
        {"dotdot_inner", "", {}},
        {"absolute", outside + "/abs.txt", {}},
        {"backslash", "", {}},
        {"backslash_inner", "", {}},
        {"drive", "", {}},
    };
    for (const Case& c : cases) {
        QDir(outside).removeRecursively();
        const QString target = makeFolder("cases/target");
        const QString archive = makeZip(c.kind, c.extra);
        KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
        EXPECT_FALSE(unzip(archive, target, &code)) << c.kind.toStdString();
        EXPECT_EQ(code, KXZipArchiveErrorEntry) << c.kind.toStdString();
        // The folder around the target is listed, so a file placed one level up is noticed. The
        // regular expression puts "target/" before each expected name: {"ok.txt"} gives "target"
        // and "target/ok.txt", an empty list just "target".
        EXPECT_EQ(tree(outside), QStringList{"target"} + QStringList(c.inside).replaceInStrings(QRegularExpression("^"), "target/"))
            << c.kind.toStdString();
        EXPECT_FALSE(QFileInfo::exists(homePath() + "/escape.txt"));
    }
}

TEST_F(ZipTest, NothingIsWrittenThroughAnExistingSymbolicLink)
{
    const QString target = makeFolder("target");
    const QString elsewhere = makeFolder("elsewhere");
    zvtest::writeFile(elsewhere + "/file.txt", "original");
    ASSERT_EQ(::symlink(elsewhere.toUtf8().constData(), (target + "/link").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink((elsewhere + "/file.txt").toUtf8().constData(), (target + "/target.txt").toUtf8().constData()), 0);

    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(makeZip("symlinked"), target, &code));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
    code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(makeZip("overwrite"), target, &code));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
    // Neither the linked folder nor the linked file may change: no new name appears, and the old
    // text is still there.
    EXPECT_EQ(tree(elsewhere), QStringList{"file.txt"});
    EXPECT_EQ(zvtest::readFile(elsewhere + "/file.txt"), "original");
}

TEST_F(ZipTest, ErrorCodesOfTheEdgeCases)
{
    const QString target = makeFolder("out");
    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;

    Progress none;
    EXPECT_TRUE(unzip(makeZip("empty"), target, &code, &none));
    EXPECT_TRUE(none.calls.isEmpty());
    EXPECT_EQ(code, KXZipArchiveErrorNone);

    Progress stop;
    // Progress is reported after an entry has been written, so stopping at the first call leaves
    // first.txt in place and second.txt never begun.
    stop.stopAfter = 1;
    EXPECT_FALSE(unzip(makeZip("two_files"), target, &code, &stop));
    EXPECT_EQ(code, KXZipArchiveErrorStopped);
    EXPECT_TRUE(QFileInfo::exists(target + "/first.txt"));
    EXPECT_FALSE(QFileInfo::exists(target + "/second.txt"));

    // The target folder must exist beforehand. It is not created, and its absence counts as an
    // open error.
    code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(makeZip("two_files"), homePath() + "/missing", &code));
    EXPECT_EQ(code, KXZipArchiveErrorOpen);
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/missing"));

    code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(zvtest::fixturePath("analytics/broken_table.dat"), target, &code));
    EXPECT_EQ(code, KXZipArchiveErrorOpen);

    const QString cancelTarget = makeFolder("cancelled");
    // With the flag set from the start, folder entries are still created; the file entry is where
    // it takes effect. The result is the entry error, not the stopped one.
    bool cancel = true;
    code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(makeZip("folder_then_file"), cancelTarget, &code, nullptr, &cancel));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
    EXPECT_TRUE(QFileInfo(cancelTarget + "/f1").isDir());
    EXPECT_TRUE(QFileInfo(cancelTarget + "/f2").isDir());

    EXPECT_FALSE(KXZipArchive::UnzipFileAtPath(nullptr, target.toUtf8().constData(), nullptr, &code, nullptr, nullptr, nullptr));
}

TEST_F(ZipTest, DamagedDataFailsTheEntry)
{
    const QString archive = makeZip("stored_random");
    QByteArray bytes = zvtest::readBytes(archive);
    // XOR with a non-zero value is sure to change the byte. The data is not compressed, so it
    // still reads without a format error and only the CRC shows the damage.
    bytes[10000] = char(bytes[10000] ^ 0x5a); // inside the stored data
    zvtest::writeFile(archive, bytes);
    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(archive, makeFolder("out"), &code));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
}

TEST_F(ZipTest, PasswordProtectedEntryFails)
{
    ZV_REQUIRE_PROGRAM("zip");
    const QString source = makeFolder("src");
    zvtest::writeFile(source + "/secret.txt", QByteArray("classified\n").repeated(100));
    const QString archive = homePath() + "/locked.zip";
    ASSERT_EQ(zvtest::run("zip", {"-q", "-P", "pw", archive, "secret.txt"}, 60000, {}, source).exitCode, 0);

    KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    // No password is given here. The second try uses another folder, so leftovers of the first
    // cannot affect it.
    EXPECT_FALSE(unzip(archive, makeFolder("a"), &code));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
    code = KXZipArchiveErrorNone;
    EXPECT_FALSE(unzip(archive, makeFolder("b"), &code, nullptr, nullptr, "wrong"));
    EXPECT_EQ(code, KXZipArchiveErrorEntry);
    // Debian's minizip is built without decryption, so the right password fails the same way.
}

TEST_F(ZipTest, ShortFormReportsCompletion)
{
    struct Seen
    {
        int calls = 0;
        bool ok = false;
        KXZipArchiveErrorCode code = KXZipArchiveErrorNone;
    } seen;
    // A lambda without captures converts to a plain function pointer, so its results have to
    // travel through the user pointer.
    auto done = [](const char*, bool ok, KXZipArchiveErrorCode code, void* user) {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->ok = ok;
        s->code = code;
    };
    // This overload takes a completion callback in place of the progress one and hands the error
    // code to it, once, on failure too.
    EXPECT_FALSE(KXZipArchive::UnzipFileAtPath(makeZip("dotdot").toUtf8().constData(),
                                               makeFolder("out").toUtf8().constData(), nullptr, done, &seen, nullptr));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.ok);
    EXPECT_EQ(seen.code, KXZipArchiveErrorEntry);
}
