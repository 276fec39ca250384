// The program with its data folder on a full file system, as the testers ran it: History
// opened and closed, then the program quit. The History list, the settings and the
// hotkeys stay whole (byte for byte what they were), and the user is told, in a box on
// the screen and on standard error, that a save failed and why.

#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

using namespace zvprogram;

namespace {

class FullDataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        for (const char* tool : {"xdotool", "xwininfo", "xprop", "xmllint", "ffmpeg"})
            ZV_REQUIRE_PROGRAM(tool);
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    }
    void TearDown() override
    {
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

    // The program's data folder moved onto a tmpfs of its own (256 kB) holding its files.
    bool mountDataFolder(const QString& folder)
    {
        QTemporaryDir keep;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(folder + "/" + name, keep.path() + "/" + name);
        if (::geteuid() != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            return false;
        m_mounted = folder;
        for (const QString& name : QDir(keep.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(keep.path() + "/" + name, folder + "/" + name);
        return true;
    }

    static void fill(const QString& folder)
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        for (int size : {64 * 1024, 4096, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        filler.close();
    }

    // Each file's MD5 and size, as text.
    static QMap<QString, std::string> digests(const QString& folder, const QStringList& names)
    {
        QMap<QString, std::string> d;
        for (const QString& n : names) {
            const QByteArray bytes = zvtest::readBytes(folder + "/" + n);
            d.insert(n, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString() + " (" +
                            std::to_string(bytes.size()) + " bytes)");
        }
        return d;
    }

    static bool parses(const QString& file)
    {
        return QFileInfo(file).size() > 0 && zvtest::run("xmllint", {"--noout", file}, 10000).exitCode == 0;
    }

    // The program's message boxes on the screen.
    static QList<WinInfo> boxes(Program& p)
    {
        QList<WinInfo> list;
        const QByteArray pid = QByteArray::number(p.process().processId());
        const zvtest::RunResult r =
            zvtest::run("xdotool", {"search", "--onlyvisible", "--classname", "^zenvora-screen-recorder$"});
        for (const QByteArray& id : r.out.split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const WinInfo w = winInfo(QString::fromLatin1(id.trimmed()));
            // The program's message boxes carry the window role "zenvora-message" (one made
            // anew after the window manager saw it may lose it: the box at the quit is then
            // the program's one modal window left).
            const QByteArray props =
                zvtest::run("xprop", {"-id", w.id, "WM_WINDOW_ROLE", "_NET_WM_PID", "_NET_WM_STATE"}).out;
            const bool box = props.contains("\"zenvora-message\"") ||
                             (props.contains("_NET_WM_STATE_MODAL") && w.geometry.size() != QSize(1052, 512));
            if (w.viewable && box && props.contains("= " + pid))
                list << w;
        }
        return list;
    }

    // Its OK button, bottom right (a click: a key sent to a window that goes meanwhile
    // may be left pressed for the next one).
    static void dismiss(const WinInfo& box)
    {
        zvtest::run("xdotool", {"mousemove", QString::number(box.geometry.right() - 70),
                                QString::number(box.geometry.bottom() - 32), "click", "1"});
    }

    // A first run writes the settings and hotkeys; History lists one real recording, `video`.
    static void listOneRecording(Program& p, QString& video)
    {
        p.writeSettings("<bc_show_logs>1</bc_show_logs>", "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
        p.start();
        ASSERT_FALSE(p.mainWindow().id.isEmpty());
        p.stop();
        const QString videos = p.home() + "/Videos";
        ASSERT_TRUE(QDir().mkpath(videos));
        video = videos + "/REC_20261217120000000.mp4";
        ASSERT_EQ(0, zvtest::run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc=size=320x240:rate=25", "-t", "2", "-pix_fmt", "yuv420p", video})
                         .exitCode);
        ASSERT_TRUE(zvtest::writeFile(
            p.dataDir() + "/RecordHistory.xml",
            QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<ROOTITEM VERSION=\"1\">\n    <HISTORY_ITEM "
                    "FilePath=\"%1\" MediaType=\"Video\" FormatType=\"mp4\" Width=\"320\" Height=\"240\" "
                    "Duration=\"2000000\" FileSize=\"%2\" CreateTime=\"1797508800\" IsNewFile=\"0\"/>\n</ROOTITEM>\n")
                .arg(video)
                .arg(QFileInfo(video).size())
                .toUtf8()));
    }

    // Whether a popup menu of the program shows.
    static bool menuShown(Program& p)
    {
        const QByteArray pid = QByteArray::number(p.process().processId());
        const zvtest::RunResult r =
            zvtest::run("xdotool", {"search", "--onlyvisible", "--classname", "^zenvora-screen-recorder$"});
        for (const QByteArray& id : r.out.split('\n')) {
            if (id.trimmed().isEmpty())
                continue;
            const QByteArray props = zvtest::run("xprop", {"-id", QString::fromLatin1(id.trimmed()),
                                                           "_NET_WM_WINDOW_TYPE", "_NET_WM_PID"})
                                         .out;
            if (props.contains("_NET_WM_WINDOW_TYPE_POPUP_MENU") && props.contains("= " + pid))
                return true;
        }
        return false;
    }

    // History's window once it shows.
    static WinInfo historyWindow()
    {
        for (const WinInfo& h : windowsNamed(kTitle))
            if (h.viewable && h.geometry.size() == QSize(1052, 512))
                return h;
        return WinInfo();
    }

    // Opens History from the main window `w`: its button left of the settings button, top
    // right of the main widget.
    static WinInfo openHistory(const WinInfo& w)
    {
        WinInfo h;
        for (int attempt = 0; attempt < 3 && h.id.isEmpty(); ++attempt) {
            zvtest::run("xdotool", {"windowactivate", "--sync", w.id});
            pause(300);
            zvtest::run("xdotool", {"mousemove", QString::number(w.geometry.x() + 8 + 810),
                                    QString::number(w.geometry.y() + 30 + 27)});
            pause(300);
            zvtest::run("xdotool", {"click", "1"});
            waitFor([&] { return !(h = historyWindow()).id.isEmpty(); }, 15000);
        }
        return h;
    }

    // Answers every message box of the program until none is left.
    static bool dismissAll(Program& p)
    {
        return waitFor([&] {
            const QList<WinInfo> now = boxes(p);
            for (const WinInfo& box : now)
                dismiss(box);
            return now.isEmpty();
        }, 20000);
    }

    // Ends the program by SIGTERM, answering the boxes its quit shows.
    static void quit(Program& p)
    {
        p.process().terminate();
        waitFor([&] {
            if (p.process().state() == QProcess::NotRunning)
                return true;
            for (const WinInfo& box : boxes(p))
                dismiss(box);
            return false;
        }, 30000);
        if (p.process().state() != QProcess::NotRunning)
            p.stop();
    }

    QString m_mounted;
};

} // namespace

TEST_F(FullDataFolderTest, HistoryAndQuitKeepTheListAndTheSettingsWholeAndTellTheUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system for the data folder needs root";
    Program p;
    struct Unmount
    {
        QString& folder;
        ~Unmount()
        {
            if (!folder.isEmpty())
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
            folder.clear();
        }
    } unmount{m_mounted};
    QString video;
    ASSERT_NO_FATAL_FAILURE(listOneRecording(p, video));
    const QString data = p.dataDir();
    // The hotkeys' file too where the first run wrote one.
    QStringList kept = {"ProjectDatas.xml", "RecordHistory.xml"};
    for (const QString& name : kept)
        ASSERT_TRUE(QFileInfo::exists(data + "/" + name)) << name.toStdString() << " was not written by the first run";
    if (QFileInfo::exists(data + "/shortcut.xml"))
        kept << "shortcut.xml";
    if (!mountDataFolder(data))
        GTEST_SKIP() << "a tmpfs cannot be mounted here (a sandbox without the right to mount)";
    const QMap<QString, std::string> before = digests(data, kept);
    for (const QString& name : kept)
        ASSERT_TRUE(parses(data + "/" + name)) << name.toStdString();

    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    // Filled once the program runs: what it writes from here on finds no room.
    fill(data);

    const WinInfo h = openHistory(w);
    ASSERT_FALSE(h.id.isEmpty()) << "History did not open: "
                                 << (p.process().waitForReadyRead(100), p.process().readAllStandardError().constData());
    pause(1500);
    // History's list could not be saved: the user is told at once, in a box above History.
    QByteArray err;
    auto readErr = [&] {
        // No event loop runs here: the pipe is read while waiting.
        p.process().waitForReadyRead(100);
        err += p.process().readAllStandardError();
        return err;
    };
    EXPECT_TRUE(waitFor([&] { return readErr().contains("RecordHistory.xml could not be saved"); }, 20000))
        << err.right(2000).constData();
    QList<WinInfo> shown;
    EXPECT_TRUE(waitFor([&] { return !(shown = boxes(p)).isEmpty(); }, 20000)) << "no message on the screen";
    // Closing History waits for the box: it is answered first.
    EXPECT_TRUE(dismissAll(p)) << "the message did not close";
    EXPECT_TRUE(parses(data + "/RecordHistory.xml"));
    EXPECT_EQ(before.value("RecordHistory.xml"), digests(data, {"RecordHistory.xml"}).value("RecordHistory.xml"));

    // Its close button, top left of its own title bar.
    zvtest::run("xdotool", {"mousemove", QString::number(h.geometry.x() + 15), QString::number(h.geometry.y() + 12),
                            "click", "1"});
    ASSERT_TRUE(waitFor([&] { return historyWindow().id.isEmpty(); }, 30000)) << "History did not close";
    pause(1000);
    EXPECT_TRUE(dismissAll(p)) << "a message did not close";
    EXPECT_TRUE(parses(data + "/RecordHistory.xml"));
    EXPECT_EQ(before.value("RecordHistory.xml"), digests(data, {"RecordHistory.xml"}).value("RecordHistory.xml"));

    // The quit saves the settings: they stay whole too, and the user is told before it ends.
    p.process().terminate();
    bool told = false;
    waitFor([&] {
        readErr();
        if (p.process().state() == QProcess::NotRunning)
            return true;
        for (const WinInfo& box : boxes(p)) {
            told = true;
            dismiss(box);
        }
        return false;
    }, 30000);
    if (p.process().state() != QProcess::NotRunning)
        p.stop();
    readErr();
    const QString text = QString::fromUtf8(err);
    EXPECT_TRUE(told) << "no message at the quit";
    EXPECT_TRUE(text.contains("ProjectDatas.xml could not be saved")) << err.right(2000).constData();
    EXPECT_TRUE(text.contains("There is no space left on the disk.")) << err.right(2000).constData();

    for (const QString& name : kept) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(parses(data + "/" + name));
        EXPECT_EQ(before.value(name), digests(data, {name}).value(name)) << "changed";
    }
    // Nothing left beside them.
    for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(".")) << name.toStdString();

    // The next start, with room again, lists the recording and keeps the settings.
    QFile::remove(data + "/filler");
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    EXPECT_EQ("1", p.xpath("//bc_show_logs"));
    p.stop();
    EXPECT_TRUE(zvtest::readFile(data + "/RecordHistory.xml").contains(video));
}

// A rename in History while the list cannot be saved: the file keeps its name, the user is
// told why each time, and after room is made and the program started again History still
// lists the recording (a rename kept without its list lost it from History for good).
TEST_F(FullDataFolderTest, ARenameWhoseListCannotBeSavedKeepsTheRecordingListed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system for the data folder needs root";
    Program p;
    struct Unmount
    {
        QString& folder;
        ~Unmount()
        {
            if (!folder.isEmpty())
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
            folder.clear();
        }
    } unmount{m_mounted};
    QString video;
    ASSERT_NO_FATAL_FAILURE(listOneRecording(p, video));
    const QString data = p.dataDir();
    if (!mountDataFolder(data))
        GTEST_SKIP() << "a tmpfs cannot be mounted here (a sandbox without the right to mount)";
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    fill(data);
    const WinInfo h = openHistory(w);
    ASSERT_FALSE(h.id.isEmpty()) << "History did not open";
    // The list's own save fails as History opens: that notice is answered first.
    QByteArray err;
    EXPECT_TRUE(waitFor([&] {
        p.process().waitForReadyRead(100);
        err += p.process().readAllStandardError();
        return err.contains("RecordHistory.xml could not be saved");
    }, 20000)) << err.right(2000).constData();
    EXPECT_TRUE(dismissAll(p));

    const QString renamed = QFileInfo(video).absolutePath() + "/Holiday.mp4";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // The row's menu (its first row, right of the player), "Rename", a new name into the
        // name's editor, which the menu's end opens.
        zvtest::run("xdotool", {"mousemove", QString::number(h.geometry.x() + 900),
                                QString::number(h.geometry.y() + 103), "click", "3"});
        ASSERT_TRUE(waitFor([&] { return menuShown(p); }, 20000)) << "the row's menu did not open";
        zvtest::run("xdotool", {"key", "Down", "Down", "Return"});
        ASSERT_TRUE(waitFor([&] { return !menuShown(p); }, 20000)) << "the row's menu did not close";
        zvtest::run("xdotool", {"key", "ctrl+a"});
        zvtest::run("xdotool", {"type", "Holiday"});
        zvtest::run("xdotool", {"key", "Return"});
        // Told, every time, in a box of its own.
        QList<WinInfo> shown;
        EXPECT_TRUE(waitFor([&] { return !(shown = boxes(p)).isEmpty(); }, 20000)) << "no message on the screen";
        EXPECT_TRUE(dismissAll(p));
        EXPECT_TRUE(QFileInfo::exists(video)) << "the file did not keep its name";
        EXPECT_FALSE(QFileInfo::exists(renamed));
    }
    zvtest::run("xdotool", {"mousemove", QString::number(h.geometry.x() + 15), QString::number(h.geometry.y() + 12),
                            "click", "1"});
    ASSERT_TRUE(waitFor([&] { return historyWindow().id.isEmpty(); }, 30000)) << "History did not close";
    quit(p);

    // Room again: the next start's History lists the recording, and keeps it listed.
    QFile::remove(data + "/filler");
    p.start();
    const WinInfo again = p.mainWindow();
    ASSERT_FALSE(again.id.isEmpty());
    // History reads the list as it opens, and drops what it lists that is gone.
    ASSERT_FALSE(openHistory(again).id.isEmpty()) << "History did not open after the restart";
    p.stop();
    EXPECT_TRUE(QFileInfo::exists(video));
    EXPECT_TRUE(zvtest::readFile(data + "/RecordHistory.xml").contains(video))
        << zvtest::readFile(data + "/RecordHistory.xml").toStdString();
}
