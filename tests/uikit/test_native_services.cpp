/*
 * Checks the services that touch the system: emptying folders, showing a file in its folder, power
 * requests, time, text conversion and native window calls. Real files are used only below a
 * temporary home folder. Reveal and power requests go to replaceable backends that record the
 * request or refuse it, so running the tests does not switch off the machine. These backends are
 * process-wide and are removed after each test. Several window calls have no expectation of their
 * own and pass by returning.
 */
#include "QUiCommonInterface.h"
#include "ZvMacosInterface.h"
#include "ZvSystemServices.h"
#include "ZvTestSupport.h"
#include "KXLogFile.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace {
// The backends are reset before the base class takes down the temporary home, so a backend set by
// one test cannot answer the calls of the next.
class NativeServicesTest : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        ZvFileReveal::setBackend(nullptr);
        ZvPower::setBackend(nullptr);
        TempHomeTest::TearDown();
    }
    // Creates missing parent folders first, because writing a file does not create them. A failed
    // write is reported, but the path is returned all the same.
    QString mk(const QString& rel, const QByteArray& content = "x")
    {
        QString p = homePath() + "/" + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(zvtest::writeFile(p, content));
        return p;
    }
};
} // namespace

TEST_F(NativeServicesTest, ClearFolderNestedTree)
{
    mk("t/a.txt");
    mk("t/.hidden");
    mk("t/d1/d2/d3/deep.txt");
    mk("t/d1/b.txt");
    QDir().mkpath(homePath() + "/t/empty/inner");
    // With false the contents go and the folder itself stays; with true, further down, the folder
    // goes too.
    QUiCommonInterface::clearFolder(homePath() + "/t", false);
    EXPECT_TRUE(QDir(homePath() + "/t").exists());
    // Hidden must be asked for, or a leftover ".hidden" would go unnoticed. The "." and ".."
    // entries must be left out, or the list would never be empty.
    EXPECT_TRUE(QDir(homePath() + "/t").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    mk("t/again.txt");
    QUiCommonInterface::clearFolder(homePath() + "/t", true);
    EXPECT_FALSE(QDir(homePath() + "/t").exists());
}

TEST_F(NativeServicesTest, ClearFolderNeverFollowsLinksOut)
{
    const QString keep1 = mk("outside/keep.txt");
    const QString keep2 = mk("outside/sub/keep2.txt");
    mk("t/inner.txt");
    QDir().mkpath(homePath() + "/t/d");
    // One link points to a folder and one to a file, at different depths. Both links must be
    // deleted as entries; entering the folder link would delete the two files that are checked
    // below.
    ASSERT_TRUE(QFile::link(homePath() + "/outside", homePath() + "/t/linkdir"));
    ASSERT_TRUE(QFile::link(keep1, homePath() + "/t/d/linkfile"));
    QUiCommonInterface::clearFolder(homePath() + "/t", true);
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/t"));
    EXPECT_TRUE(QFile::exists(keep1));
    EXPECT_TRUE(QFile::exists(keep2));
}

TEST_F(NativeServicesTest, ClearFolderGivesUpOnUndeletable)
{
    // Root is not bound by folder permissions, so the locked folder would not be locked.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may delete anything";
    mk("t/locked/file.txt");
    mk("t/free.txt");
    // Removing a file needs write permission on its folder, so file.txt cannot be deleted. The
    // free file beside the locked folder must still go.
    QFile::setPermissions(homePath() + "/t/locked", QFile::ReadOwner | QFile::ExeOwner);
    QUiCommonInterface::clearFolder(homePath() + "/t", false); // must return
    EXPECT_FALSE(QFile::exists(homePath() + "/t/free.txt"));
    // Write permission is given back so that the temporary home can be removed.
    QFile::setPermissions(homePath() + "/t/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(NativeServicesTest, RevealPassesPathAsOneArgument)
{
    QStringList seen;
    ZvFileReveal::setBackend([&](const QString& p) { seen << p; return true; });
    // The name is full of characters that a shell would act on. The backend must receive it
    // unchanged, as one string.
    const QString odd = homePath() + "/my files; rm -rf $(x) `y` 'q'.mp4";
    QUiCommonInterface::showFileInFolder(odd.toUtf8().toStdString());
    const QString accents = homePath() + "/Vidéos/é è.mp4";
    // The double slash and the backslash must both come out as a single "/", with the accented
    // letters intact.
    QUiCommonInterface::showFileInFolder((homePath() + "//Vidéos\\é è.mp4").toUtf8().toStdString());
    ASSERT_EQ(2, seen.size());
    EXPECT_EQ(odd, seen[0]);
    EXPECT_EQ(accents, seen[1]);
}

TEST_F(NativeServicesTest, PowerGoesThroughBackend)
{
    QList<ZvPower::Action> seen;
    ZvPower::setBackend([&](ZvPower::Action a) { seen << a; return true; });
    // The backend's answer becomes the return value: true here, false once the refusing backend is
    // set.
    EXPECT_TRUE(QUiCommonInterface::shutdownComputer());
    EXPECT_TRUE(QUiCommonInterface::sleepComputer());
    ASSERT_EQ(2, seen.size());
    EXPECT_EQ(ZvPower::PowerOff, seen[0]);
    EXPECT_EQ(ZvPower::Suspend, seen[1]);
    ZvPower::setBackend([](ZvPower::Action) { return false; });
    EXPECT_FALSE(QUiCommonInterface::shutdownComputer());
}

TEST_F(NativeServicesTest, SmallServices)
{
    // The start values 7 and 9 show that a failed call leaves both outputs untouched.
    unsigned long long total = 7, free = 9;
    EXPECT_FALSE(QUiCommonInterface::getDiskSpace("/", total, free));
    EXPECT_EQ(7u, total);
    EXPECT_EQ(9u, free);
    // The bound is 1.6 billion seconds times a million, so the result counts microseconds since
    // 1970.
    EXPECT_GT(QUiCommonInterface::getDateTime(), 1600000000LL * 1000000LL);
    const long long t0 = QUiCommonInterface::getSystemTime();
    QUiCommonInterface::Sleep(5000);
    // Sleep and getSystemTime must use the same unit. There is just a lower bound, because a sleep
    // may last longer than asked.
    EXPECT_GE(QUiCommonInterface::getSystemTime() - t0, 5000);
    EXPECT_FALSE(QUiCommonInterface::SystemVersionInfo().isEmpty());

    // UTF-8 text with characters of one, two and four bytes. Each must become one 32-bit value,
    // followed by a zero that ends the text.
    char text[] = "a\xc3\xa9\xf0\x9f\x8e\xa5";
    const uint* u = reinterpret_cast<const uint*>(ZvMacosInterface::ConvertCharToUtft32(text));
    EXPECT_EQ(uint('a'), u[0]);
    EXPECT_EQ(0xE9u, u[1]);
    EXPECT_EQ(0x1F3A5u, u[2]);
    EXPECT_EQ(0u, u[3]);
    // The byte C3 starts a two-byte character, but the text ends there, so the conversion returns
    // null.
    char bad[] = "a\xc3";
    EXPECT_EQ(nullptr, ZvMacosInterface::ConvertCharToUtft32(bad));
}

TEST_F(NativeServicesTest, WindowCallsWithoutNativeWindow)
{
    EXPECT_EQ(QPoint(0, 0), ZvMacosInterface::getWindowPos(nullptr));
    QWidget w;
    EXPECT_EQ(QPoint(0, 0), ZvMacosInterface::getWindowPos(&w)); // never shown
    ZvMacosInterface::showMinimize(nullptr);
    ZvMacosInterface::setWgtGeometry(nullptr, 0, 0, 10, 10);
    // A child that is not a window, and a window without a parent: nothing.
    QWidget child(&w);
    ZvMacosInterface::setWgtTopLevel(&child);
    ZvMacosInterface::setWgtTopLevel(&w);
    // A widget that was never shown may have no window handle, so it is tested before use; without
    // one the expectation holds as it is.
    EXPECT_EQ(nullptr, w.windowHandle() ? w.windowHandle()->transientParent() : nullptr);
    ZvMacosInterface::hideDock();
}

TEST_F(NativeServicesTest, RefusedPowerRequestLogsError)
{
    const bool wasEnabled = KXLogIsEnabled();
    KXLogEnable(true);
    ASSERT_TRUE(KXLogInit(homePath().toUtf8().constData(), "log.txt"));
    ZvPower::setBackend([](ZvPower::Action) { return false; });
    EXPECT_FALSE(QUiCommonInterface::sleepComputer());
    ZvFileReveal::setBackend([](const QString&) { return false; });
    // Nothing could show it: the user is told which folder, once.
    QStringList told;
    // The notice gets the folder, not the file, and is taken away again below because it refers to
    // a local list.
    QUiCommonInterface::setRevealFailedNotice([&](const QString& folder) { told << folder; });
    // The percent sign in the name must reach the log as it is and not be read as a format code.
    QUiCommonInterface::showFileInFolder((homePath() + "/100% done.mp4").toStdString());
    QUiCommonInterface::setRevealFailedNotice(nullptr);
    EXPECT_EQ(QStringList{QDir(homePath()).absolutePath()}, told);
    // The log is closed before it is read, so that everything written is in the file.
    KXLogClose();
    KXLogEnable(wasEnabled);
    const QString log = zvtest::readFile(homePath() + "/log.txt");
    EXPECT_TRUE(log.contains("Error: [System] suspend request failed")) << log.toStdString();
    EXPECT_TRUE(log.contains("100% done.mp4")) << log.toStdString();
}
