// The program itself under the test display: one window, one instance, the
// close choice, the log, the hotkeys, the device notice and the tray.
#include "KXLogFile.h"
#include "PulseVirtualDevice.h"
#include "QSettingsDlg.h"
#include "QZVBaseButton.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "ProgramFixture.h"

namespace {

using namespace zvprogram;

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xdotool");
        ZV_REQUIRE_PROGRAM("xwininfo");
        ZV_REQUIRE_PULSE();
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        // The device check finds the virtual device, so no box interrupts.
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
    }

    void click(const WinInfo& w, int x, int y)
    {
        zvtest::run("xdotool", {"mousemove", QString::number(w.geometry.x() + x), QString::number(w.geometry.y() + y)});
        pause(150);
        zvtest::run("xdotool", {"click", "1"});
    }

    static QStringList logLines(const QString& path)
    {
        QStringList lines = zvtest::readFile(path).split('\n', Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.mid(l.indexOf("] ") + 2); // drop the time stamp
        return lines;
    }
};

} // namespace

TEST_F(ProgramTest, OneWindowOneInstance)
{
    Program p;
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty()) << "no 900 x 284 window named " << kTitle;
    EXPECT_EQ(QSize(900, 284), w.geometry.size());
    // With the defaults there is no log.
    EXPECT_FALSE(QFileInfo::exists(p.logFile()));

    // A second start hands over its argument and leaves.
    EXPECT_EQ(0, p.startAgain({"-TASKx"}));
    pause(500);
    int mainWindows = 0;
    for (const WinInfo& x : windowsNamed(kTitle))
        mainWindows += x.geometry.size() == QSize(900, 284) ? 1 : 0;
    EXPECT_EQ(1, mainWindows);

    // Minimised, a further start brings it back as the active window.
    zvtest::run("xdotool", {"windowminimize", w.id});
    ASSERT_TRUE(waitFor([&] { return !winInfo(w.id).viewable; }, 10000));
    EXPECT_EQ(0, p.startAgain({}));
    EXPECT_TRUE(waitFor([&] {
        return QString::fromLatin1(zvtest::run("xdotool", {"getactivewindow"}).out.trimmed()) == w.id;
    }, 10000));
    p.stop();
}

namespace {

// Anonymous read-write mappings that begin on a 64 MB boundary: the heaps of
// the C library's malloc arenas other than the main one.
int programMallocArenaHeaps(qint64 pid)
{
    int heaps = 0;
    for (const QByteArray& line : zvtest::readBytes(QString("/proc/%1/maps").arg(pid)).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 5 || !f[1].startsWith("rw"))
            continue; // a named mapping has a sixth field
        const quint64 start = f[0].left(f[0].indexOf('-')).toULongLong(nullptr, 16);
        heaps += start % (quint64(64) << 20) == 0 ? 1 : 0;
    }
    return heaps;
}

} // namespace

// At start the main window draws without OpenGL: the X11 platform's OpenGL
// driver (Mesa's software renderer on the test display) is not loaded before
// a window holds a video view, nor, without a video device node, Qt's media
// plugin with GStreamer for an empty camera list. The program's threads share
// two malloc arenas instead of taking one each.
TEST_F(ProgramTest, StartLoadsNoOpenGLDriverAndSharesMallocArenas)
{
    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    const qint64 pid = p.process().processId();
    const QByteArray maps = zvtest::readBytes(QString("/proc/%1/maps").arg(pid));
    ASSERT_TRUE(maps.contains("libQt5Widgets")) << "no memory map of the program read";
    for (const char* driver : {"_dri.so", "libLLVM"})
        EXPECT_FALSE(maps.contains(driver)) << driver << " is loaded";
    if (QDir("/dev", "video*", QDir::NoSort, QDir::System).count() == 0 && qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH")) {
        EXPECT_FALSE(maps.contains("libgstreamer")) << "the camera list loaded GStreamer without a video device";
    }
    EXPECT_GE(QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4)
        << "too few threads to tell";
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer's allocator has no arenas
    // The main arena and one more; one heap of slack for an arena that grew.
    EXPECT_LE(programMallocArenaHeaps(pid), 2);
#endif
    p.stop();
}

TEST_F(ProgramTest, CloseChoiceIsAskedStoredAndObeyed)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    ZV_REQUIRE_PROGRAM("xprop");
    Program p;
    p.start();
    WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());

    // The close button's top-left corner is at (13, 13).
    click(w, 13 + 6, 13 + 6);
    WinInfo dlg;
    ASSERT_TRUE(waitFor([&] {
        // Frameless dialogs carry the product name as their window name.
        for (const WinInfo& d : windowsNamed(kTitle)) {
            if (d.viewable && d.geometry.size() == QSize(315, 170))
                dlg = d;
        }
        return !dlg.id.isEmpty();
    }, 10000)) << "no close-choice dialog";
    pause(300);
    // "Don't remind me" sits at (35, 115); OK right of it, 28 px from the right edge.
    click(dlg, 35 + 7, 115 + 8);
    pause(200);
    click(dlg, 315 - 28 - 20, 115 + 8);
    ASSERT_TRUE(p.waitExit(15000)) << "the program did not quit";
    EXPECT_EQ(0, p.process().exitCode());
    EXPECT_EQ("0", p.xpath("/Root_Item/COMMON/bc_pop_close_message"));
    EXPECT_EQ("1", p.xpath("/Root_Item/COMMON/bc_auto_close_min"));

    // The next start quits on close without asking.
    p.start();
    w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    click(w, 13 + 6, 13 + 6);
    EXPECT_TRUE(p.waitExit(15000));

    // With both off, closing only minimises.
    p.writeSettings("<bc_pop_close_message>0</bc_pop_close_message><bc_auto_close_min>0</bc_auto_close_min>");
    p.start();
    w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    click(w, 13 + 6, 13 + 6);
    EXPECT_TRUE(waitFor([&] {
        return zvtest::run("xprop", {"-id", w.id, "_NET_WM_STATE"}).out.contains("_NET_WM_STATE_HIDDEN");
    }, 10000));
    EXPECT_EQ(QProcess::Running, p.process().state());
    p.stop();
}

TEST_F(ProgramTest, LogHeaderHotkeyAndAbout)
{
    Program p;
    // No History window after the recording: it would be modal over the main window.
    p.writeSettings("<bc_show_logs>1</bc_show_logs>", "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(p.logFile()); }, 5000));
    QStringList lines = logLines(p.logFile());
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("[CC]Build: ")) << lines[0].toStdString();
    EXPECT_EQ("[UI] --------------- Zenvora Screen Recorder (version 2.6.0.57) ---------------", lines[1]);
    EXPECT_TRUE(lines[2].startsWith("[UI] Build Time: "));
    EXPECT_TRUE(lines[3].startsWith("[UI] System Version :"));

    // The Help menu sits in the title band; its second entry opens the About box.
    // The frame has just changed back from the toolbar: on a loaded machine the
    // first click can come before the window manager settled it, so try again.
    WinInfo about;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        zvtest::run("xdotool", {"windowactivate", "--sync", w.id});
        click(w, 92 + 18, 8 + 10);
        pause(500);
        zvtest::run("xdotool", {"key", "Down", "Down", "Return"});
        opened = waitFor([&] {
            for (const WinInfo& d : windowsNamed(kTitle)) {
                if (d.viewable && d.geometry.size() != QSize(900, 284))
                    about = d;
            }
            return !about.id.isEmpty();
        }, 10000);
        if (!opened)
            zvtest::run("xdotool", {"key", "Escape"});
    }
    EXPECT_TRUE(opened) << "no About box";
    EXPECT_EQ(QSize(416, 256), about.geometry.size());
    // Closed again before the hotkey part.
    zvtest::run("xdotool", {"key", "Escape"});
    EXPECT_TRUE(waitFor([&] {
        for (const WinInfo& d : windowsNamed(kTitle)) {
            if (d.viewable && d.geometry.size() == QSize(416, 256))
                return false;
        }
        return true;
    }, 10000)) << "the About box stayed open";

    // F7 is the start/stop hotkey: one press, one line. It starts a recording
    // (the main window becomes the toolbar) and a second press stops it.
    zvtest::run("xdotool", {"key", "F7"});
    EXPECT_TRUE(waitFor([&] { return zvtest::readFile(p.logFile()).contains("[UI] Hotkey 1: OnHotkeyStartStop"); },
                        5000));
    pause(500);
    EXPECT_EQ(1, logLines(p.logFile()).filter("[UI] Hotkey 1").size());
    const QDir videos(p.home() + "/Documents/Zenvora Screen Recorder/Converted/Video");
    // The file is made during the countdown already: the recording runs once the
    // main window has become the toolbar.
    EXPECT_TRUE(waitFor([&] { return !videos.entryList({"REC_*"}, QDir::Files).isEmpty(); }, 20000))
        << "the countdown did not end in a recording";
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() != QSize(900, 284); }, 20000))
        << "the main window did not become the toolbar";
    zvtest::run("xdotool", {"key", "F7"});
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(900, 284); }, 20000));
    EXPECT_EQ(2, logLines(p.logFile()).filter("[UI] Hotkey 1").size());

    // A start, a recording and its history entry, all as they should be: no error
    // (the start-up's look at the history included, which ran long before).
    EXPECT_EQ(QStringList(), logLines(p.logFile()).filter("Error:"));

    p.stop();
}

// The audio input panel installs a missing virtual device at start, so the
// frame's device check finds it and shows no box.
TEST_F(ProgramTest, MissingDeviceIsInstalledAtStart)
{
    ASSERT_TRUE(zvaudio::removeVirtualDevice(20000));
    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    const QString sinks = QString::fromUtf8(zvtest::run("pactl", {"list", "short", "sinks"}).out);
    EXPECT_TRUE(sinks.contains("zv_dozozed_aruvud")) << sinks.toStdString();
    pause(3000);
    int count = 0;
    for (const WinInfo& x : windowsNamed(kTitle))
        count += x.viewable && x.geometry.size() != QSize(900, 284) ? 1 : 0;
    EXPECT_EQ(0, count);
    p.stop();
    EXPECT_TRUE(zvaudio::ensureVirtualDevice(20000));
}

TEST_F(ProgramTest, TrayIconBringsTheWindowBack)
{
    // A stand-alone tray host (Debian's stalonetray is gone; wmdocker is one).
    ZV_REQUIRE_PROGRAM("wmdocker");
    QProcess tray;
    tray.start("wmdocker", {"-iconsize", "24"});
    ASSERT_TRUE(tray.waitForStarted(5000));
    // The host holds the tray selection before the program starts.
    ASSERT_TRUE(waitFor([&] {
        return !zvtest::run("xdotool", {"search", "--name", "^Docker$"}, 10000).out.trimmed().isEmpty();
    }, 15000)) << "the tray host did not start";
    pause(500);

    Program p;
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    // Our icon docks into the host as a small window of its own.
    WinInfo icon;
    ASSERT_TRUE(waitFor([&] {
        // Found by class: the embedded icon carries no window name of its own.
        const zvtest::RunResult r =
            zvtest::run("xdotool", {"search", "--onlyvisible", "--class", "zenvora"}, 10000);
        for (const QByteArray& line : r.out.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const WinInfo x = winInfo(QString::fromLatin1(line.trimmed()));
            if (x.viewable && x.geometry.width() <= 64 && x.geometry.width() > 1)
                icon = x;
        }
        return !icon.id.isEmpty();
    }, 15000)) << "no tray icon";
    zvtest::run("xdotool", {"windowminimize", w.id});
    ASSERT_TRUE(waitFor([&] { return !winInfo(w.id).viewable; }, 10000));
    click(icon, icon.geometry.width() / 2, icon.geometry.height() / 2);
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).viewable; }, 10000));
    p.stop();
    tray.terminate();
    if (!tray.waitForFinished(5000))
        tray.kill();
}

TEST_F(ProgramTest, VirtualDeviceIsTheOutputOnlyWhileRunning)
{
    ZV_REQUIRE_PROGRAM("pactl");
    auto defaultSink = [] { return QString::fromUtf8(zvtest::run("pactl", {"get-default-sink"}).out).trimmed(); };
    QString speaker = defaultSink();
    if (speaker == "zv_dozozed_aruvud")
        speaker = "zv_test_sink";
    zvtest::run("pactl", {"set-default-sink", speaker});

    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    EXPECT_EQ("zv_dozozed_aruvud", defaultSink());
    p.stop();
    ASSERT_TRUE(p.waitExit());
    EXPECT_EQ(speaker, defaultSink());

    // A run that is killed leaves the virtual device as the default; the
    // next run still gives the speaker back when it ends.
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.process().kill();
    p.waitExit();
    EXPECT_EQ("zv_dozozed_aruvud", defaultSink());
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.stop();
    ASSERT_TRUE(p.waitExit());
    EXPECT_EQ(speaker, defaultSink());
    zvtest::run("pactl", {"set-default-sink", speaker});
}

// The system-sound device costs the sound server nothing while nothing plays
// into it, what plays is heard, and the program leaves the server as it found
// it before its first start, but for the device it installs (its sink and
// source): no loopback, and the real output not kept running by silence.
TEST_F(ProgramTest, SoundServerRestsWhileNothingPlaysAndAfterTheEnd)
{
    ZV_REQUIRE_PROGRAM("pacat");
    auto pactl = [](const QStringList& args) {
        qputenv("LC_ALL", "C");
        return QString::fromUtf8(zvtest::run("pactl", args).out);
    };
    auto sinkState = [&](const QString& sink) {
        for (const QString& l : pactl({"list", "short", "sinks"}).split('\n'))
            if (l.section('\t', 1, 1) == sink)
                return l.section('\t', 4, 4).trimmed();
        return QString();
    };
    // Modules by name and arguments (indexes change as modules come and go).
    auto modules = [&] {
        QStringList out;
        for (const QString& l : pactl({"list", "short", "modules"}).split('\n', Qt::SkipEmptyParts))
            out << l.section('\t', 1, 2).trimmed();
        return out;
    };
    ASSERT_TRUE(zvaudio::removeVirtualDevice(20000));
    QString speaker = pactl({"get-default-sink"}).trimmed();
    if (speaker.isEmpty() || speaker == zvaudio::kVirtualSinkName)
        speaker = "zv_test_sink";
    pactl({"set-default-sink", speaker});
    ASSERT_TRUE(waitFor([&] { return sinkState(speaker) != "RUNNING"; }))
        << "something plays: " << pactl({"list", "short", "sink-inputs"}).toStdString();
    const QStringList before = modules();

    Program p;
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    EXPECT_TRUE(waitFor([&] { return sinkState(speaker) != "RUNNING"; }))
        << "the output runs while nothing plays: " << pactl({"list", "short", "modules"}).toStdString();
    {
        // Into the default output, the device while the program runs.
        QProcess player;
        player.start("pacat", {"--playback", "/dev/zero"});
        ASSERT_TRUE(player.waitForStarted(5000));
        EXPECT_TRUE(waitFor([&] { return sinkState(speaker) == "RUNNING"; })) << "what plays is not passed on";
        player.kill();
        player.waitForFinished(5000);
    }
    EXPECT_TRUE(waitFor([&] { return sinkState(speaker) != "RUNNING"; }));
    p.stop();
    ASSERT_TRUE(p.waitExit());
    QStringList added = modules();
    for (const QString& m : before)
        EXPECT_TRUE(added.removeOne(m)) << "gone: " << m.toStdString();
    ASSERT_EQ(added.size(), 2) << added.join("; ").toStdString();
    added.sort();
    EXPECT_TRUE(added[0].startsWith("module-null-sink\tsink_name=" + QString(zvaudio::kVirtualSinkName))) << added[0].toStdString();
    EXPECT_TRUE(added[1].startsWith("module-remap-source\t")) << added[1].toStdString();
    EXPECT_EQ(pactl({"list", "short", "sink-inputs"}).trimmed().toStdString(), "");
    EXPECT_TRUE(waitFor([&] { return sinkState(speaker) != "RUNNING"; })) << "the output is kept running after the end";
    EXPECT_NE(sinkState(zvaudio::kVirtualSinkName).toStdString(), "SUSPENDED") << "what is played into it later would wait";
}

// Nothing runs for sound while nothing happens: a recording paused with F8, and
// History as it opens after the recording with the new file loaded and not
// playing, each leave the program's streams corked (or gone) and the system-sound
// device's loopback unloaded, so the sound server and the output behind it rest.
TEST_F(ProgramTest, APausedRecordingAndALoadedHistoryLeaveTheSoundServerAtRest)
{
    ZV_REQUIRE_PROGRAM("pactl");
    Program p;
    p.writeSettings("<bc_show_logs>1</bc_show_logs>", "<q_general.bShowCount>0</q_general.bShowCount>");
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    // The program's playing (not corked) streams of one kind: "sink-inputs" or "source-outputs".
    auto playing = [&](const QString& kind) {
        int n = 0;
        for (const zvtest::PulseStream& s : zvtest::pulseStreamsOf(p.process().processId(), kind))
            n += s.corked == "no" ? 1 : 0;
        return n;
    };
    auto loopback = [] {
        const QString modules = QString::fromUtf8(zvtest::run("pactl", {"list", "short", "modules"}).out);
        for (const QString& m : modules.split('\n'))
            if (m.contains("module-loopback") && m.contains(zvaudio::kVirtualSinkName))
                return true;
        return false;
    };
    auto state = [&] {
        return QString("playing %1, recording %2, loopback %3")
            .arg(playing("sink-inputs"))
            .arg(playing("source-outputs"))
            .arg(loopback() ? "loaded" : "gone")
            .toStdString();
    };
    const QString resting = "playing 0, recording 0, loopback gone";
    auto logCount = [&](const QString& line) { return logLines(p.logFile()).filter(line).size(); };
    // The device unloads its loopback a few seconds after the last sound passed.
    const int restMs = 30000;

    zvtest::run("xdotool", {"key", "F7"});
    ASSERT_TRUE(waitFor([&] { return logCount("timer Start") == 1; }, 30000)) << "no recording started";
    EXPECT_TRUE(waitFor([&] { return playing("source-outputs") > 0 && loopback(); })) << state();
    zvtest::run("xdotool", {"key", "F8"});
    ASSERT_TRUE(waitFor([&] { return logCount("[UI] Hotkey 2: OnHotkeyPauseResume") == 1; }, 10000));
    EXPECT_TRUE(waitFor([&] { return state() == resting.toStdString(); }, restMs)) << "paused: " << state();

    zvtest::run("xdotool", {"key", "F8"});
    ASSERT_TRUE(waitFor([&] { return logCount("[UI] Hotkey 2: OnHotkeyPauseResume") == 2; }, 10000));
    EXPECT_TRUE(waitFor([&] { return playing("source-outputs") > 0; })) << "resumed: " << state();
    zvtest::run("xdotool", {"key", "F7"});
    WinInfo history;
    ASSERT_TRUE(waitFor([&] {
        for (const WinInfo& h : windowsNamed(kTitle))
            if (h.viewable && h.geometry.size() == QSize(1052, 512))
                history = h;
        return !history.id.isEmpty();
    }, 30000)) << "History did not open";
    EXPECT_TRUE(waitFor([&] { return state() == resting.toStdString(); }, restMs)) << "History waiting: " << state();
    p.stop();
}

// A level meter's sound stream runs only while its source is switched on: the
// server would otherwise wake the program for every block of a microphone that
// is off (and shows nothing).
TEST_F(ProgramTest, MicrophoneMeterStreamRunsOnlyWhileTheMicrophoneIsOn)
{
    auto pactl = [](const QStringList& args) {
        qputenv("LC_ALL", "C");
        return QString::fromUtf8(zvtest::run("pactl", args).out).trimmed();
    };
    const QString module = pactl({"load-module", "module-sine-source", "source_name=zv_test_mic", "frequency=440"});
    ASSERT_FALSE(module.isEmpty());
    const QString oldSource = pactl({"get-default-source"});
    pactl({"set-default-source", "zv_test_mic"});
    QString mic;
    for (const QString& l : pactl({"list", "short", "sources"}).split('\n'))
        if (l.section('\t', 1, 1) == "zv_test_mic")
            mic = l.section('\t', 0, 0);
    auto micStreams = [&] {
        int n = 0;
        for (const QString& l : pactl({"list", "short", "source-outputs"}).split('\n'))
            n += l.section('\t', 1, 1) == mic ? 1 : 0;
        return n;
    };

    Program p;
    p.start();
    const WinInfo w = p.mainWindow();
    EXPECT_FALSE(w.id.isEmpty());
    if (!w.id.isEmpty()) {
        // The microphone's switch, off at the defaults (top right of its panel).
        click(w, 684, 96);
        EXPECT_TRUE(waitFor([&] { return micStreams() == 1; })) << "switched on: its meter reads it";
        click(w, 684, 96);
        EXPECT_TRUE(waitFor([&] { return micStreams() == 0; })) << "switched off: nothing reads it";
    }
    p.stop();
    pactl({"set-default-source", oldSource});
    pactl({"unload-module", module});
}

// The hotkeys alone drive a recording: start, pause, resume, cut and stop give
// two files, the paused time left out of the first, and two history entries.
TEST_F(ProgramTest, HotkeysDriveARecordingWithAPauseAndACut)
{
    ZV_REQUIRE_PROGRAM("ffprobe");
    Program p;
    // No History window after the recording: it would be modal over the main window.
    p.writeSettings("<bc_show_logs>1</bc_show_logs>", "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    const QDir videos(p.home() + "/Documents/Zenvora Screen Recorder/Converted/Video");
    auto files = [&] { return videos.entryList({"REC_*"}, QDir::Files, QDir::Name); };
    auto logCount = [&](const QString& line) { return logLines(p.logFile()).filter(line).size(); };

    zvtest::run("xdotool", {"key", "F7"});
    ASSERT_TRUE(waitFor([&] { return files().size() == 1; }, 30000)) << "the countdown did not end in a recording";
    QElapsedTimer wall;
    wall.start();
    pause(1000);
    zvtest::run("xdotool", {"key", "F8"});
    ASSERT_TRUE(waitFor([&] { return logCount("[UI] Hotkey 2: OnHotkeyPauseResume") == 1; }, 10000));
    pause(4000);
    zvtest::run("xdotool", {"key", "F8"});
    ASSERT_TRUE(waitFor([&] { return logCount("[UI] Hotkey 2: OnHotkeyPauseResume") == 2; }, 10000));
    pause(1000);
    zvtest::run("xdotool", {"key", "alt+n"});
    ASSERT_TRUE(waitFor([&] { return files().size() == 2; }, 20000)) << "alt+n did not cut";
    const double firstWall = wall.elapsed() / 1000.0;
    pause(1000);
    zvtest::run("xdotool", {"key", "F7"});
    EXPECT_TRUE(waitFor([&] { return winInfo(w.id).geometry.size() == QSize(900, 284); }, 20000));
    EXPECT_EQ(1, logCount("[UI] Hotkey 4: OnHotkeyCut"));
    EXPECT_EQ(2, logCount("[UI] Hotkey 1: OnHotkeyStartStop"));
    const QString history = p.dataDir() + "/RecordHistory.xml";
    EXPECT_TRUE(waitFor([&] { return zvtest::readFile(history).count("<HISTORY_ITEM") == 2; }, 10000));
    p.stop();

    ASSERT_EQ(2, files().size());
    const zvtest::RunResult r = zvtest::run(
        "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "json", videos.filePath(files()[0])}, 20000);
    const double first = QJsonDocument::fromJson(r.out).object().value("format").toObject().value("duration")
                             .toString().toDouble();
    EXPECT_GT(first, 0.5);
    // At least four seconds were spent paused.
    EXPECT_LT(first, firstWall - 2.0) << "first file " << first << " s of " << firstWall << " s";
}

// Settings and history files that crashed or froze the start: nested far past what the
// parsers bear, larger than any file the program writes, a FIFO, a folder. The program
// shows its window and answers (a second start hands over, SIGTERM ends it), keeps a file
// it read as ".bad", and says so in its log.
TEST_F(ProgramTest, NestedHugeAndSpecialSettingsOrHistoryNeitherCrashNorFreezeTheStart)
{
    QByteArray deep = "<?xml version=\"1.0\"?>\n<Root_Item>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    const QByteArray huge = "<Root_Item><COMMON><bc_show_logs>1</bc_show_logs></COMMON><b>" + QByteArray(65 << 20, 'x')
                            + "</b></Root_Item>";
    const auto write = [](const QByteArray& bytes) { return [bytes](const QString& f) { return zvtest::writeFile(f, bytes); }; };
    const auto fifo = [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; };
    const auto folder = [](const QString& f) { return QDir().mkpath(f); };
    struct Case
    {
        const char* name;
        bool history; // the history file, else the settings file
        std::function<bool(const QString&)> make;
        bool read;    // read and refused: kept as ".bad"
    };
    const Case cases[] = {
        {"settings nested 200000 levels", false, write(deep), true},
        {"settings larger than 64 MB", false, write(huge), true},
        {"settings a FIFO", false, fifo, false},
        {"history nested 200000 levels", true, write(deep), true},
        {"history a FIFO", true, fifo, false},
        {"history a folder", true, folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        // The log on where the settings are good: the history's refusal is read there.
        p.writeSettings("<bc_show_logs>1</bc_show_logs>");
        const QString file = c.history ? p.dataDir() + "/RecordHistory.xml" : p.settingsFile();
        if (!c.history)
            QFile::remove(file);
        ASSERT_TRUE(c.make(file));
        p.start();
        if (p.mainWindow().id.isEmpty()) {
            ADD_FAILURE() << "no window";
            continue;
        }
        if (c.history) {
            // Read once the window is up, by the look for recordings a killed run left.
            EXPECT_TRUE(waitFor([&] {
                for (const QString& line : zvtest::readLines(p.logFile()))
                    if (line.contains("Error:") && line.contains(file))
                        return true;
                return false;
            })) << zvtest::readFile(p.logFile()).toStdString();
        }
        if (c.read)
            EXPECT_TRUE(waitFor([&] { return QFileInfo(file + ".bad").size() > 0; })) << "no .bad copy";
        EXPECT_EQ(0, p.startAgain({})) << "a second start was not answered";
        p.process().terminate();
        EXPECT_TRUE(p.waitExit(20000)) << "SIGTERM was not answered";
        EXPECT_EQ(QProcess::NormalExit, p.process().exitStatus()) << "crashed";
        p.stop();
    }
}

// A user coming from a version that kept the hotkeys in the older settings file.
TEST_F(ProgramTest, FirstStartAfterAnOlderVersionWritesTheKeyFile)
{
    ZV_REQUIRE_PROGRAM("xmllint");
    Program p;
    QDir().mkpath(p.dataDir());
    const QString older = p.dataDir() + "/VideoDefaultSetting.xml";
    ASSERT_TRUE(QFile::copy(zvtest::fixturePath("config/migrate/VideoDefaultSetting.xml"), older));
    QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner);
    p.start();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.stop();
    const QString keys = p.dataDir() + "/shortcut.xml";
    auto xpath = [&](const QString& expr) {
        return QString::fromUtf8(zvtest::run("xmllint", {"--xpath", expr, keys}).out).trimmed();
    };
    EXPECT_EQ("6", xpath("count(/ROOTITEM/st_item)"));
    EXPECT_EQ("67108864*88", xpath("string(/ROOTITEM/st_item[@id='4']/@shortcut)")); // Ctrl+X from the older file
}

// A change confirmed with OK in Preferences is on disk at once: a kill a second
// later (no quit, no save at quit) loses nothing.
TEST_F(ProgramTest, PreferencesConfirmedSurviveAKill)
{
    Program p;
    // Countdown off (its default is on); Reset to Default without its question.
    p.writeSettings("", "<q_general.bShowCount>0</q_general.bShowCount>"
                        "<q_general.bWarningResetAllSetting>0</q_general.bWarningResetAllSetting>"
                        "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
    p.start();
    const WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    // Where the dialog's buttons sit, from the dialog itself.
    QPoint reset, ok;
    {
        QSettingsDlg probe(nullptr);
        probe.resetControlLocation();
        reset = probe.m_btnReset->geometry().center();
        ok = probe.m_btnOK->geometry().center();
    }
    // Help menu in the title band; its first entry is Preferences.
    WinInfo prefs;
    for (int attempt = 0; attempt < 3 && prefs.id.isEmpty(); ++attempt) {
        zvtest::run("xdotool", {"windowactivate", "--sync", w.id});
        click(w, 92 + 18, 8 + 10);
        pause(500);
        zvtest::run("xdotool", {"key", "Down", "Return"});
        waitFor([&] {
            for (const WinInfo& d : windowsNamed("Preferences")) {
                if (d.viewable)
                    prefs = d;
            }
            return !prefs.id.isEmpty();
        }, 10000);
        if (prefs.id.isEmpty())
            zvtest::run("xdotool", {"key", "Escape"});
    }
    ASSERT_FALSE(prefs.id.isEmpty()) << "no Preferences window";
    click(prefs, reset.x(), reset.y());
    pause(500);
    click(prefs, ok.x(), ok.y());
    EXPECT_TRUE(waitFor([&] {
        for (const WinInfo& d : windowsNamed("Preferences")) {
            if (d.viewable)
                return false;
        }
        return true;
    }, 10000)) << "OK did not close Preferences";
    pause(1000);
    ::kill(pid_t(p.process().processId()), SIGKILL);
    p.process().waitForFinished(10000);
    EXPECT_EQ("1", p.xpath("/Root_Item/GeneralSetting/q_general.bShowCount"));
}

// Another account plants a folder and links where the program's temporary folders
// would be in a shared temporary folder; the program, run as root, writes through none.
TEST(ProgramPrivateTemp, PlantedFoldersAndLinksAreNotWrittenThrough)
{
    ZV_REQUIRE_DISPLAY();
    if (::geteuid() != 0 || !zvtest::haveProgram("setpriv"))
        GTEST_SKIP() << "needs root and setpriv to act as another account";
    QTemporaryDir base("/tmp/zvshared-XXXXXX");
    ASSERT_TRUE(base.isValid());
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    const QString shared = base.path() + "/tmp";
    const QString victim = base.path() + "/victim";
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(victim));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    ASSERT_TRUE(zvtest::writeFile(victim + "/keep.txt", "root's own\n"));
    const QString script = QString("mkdir -m 777 '%1/zenvora-0' && ln -s '%2' '%1/Zenvora Screen Recorder' && "
                                   "for n in $(seq 15); do ln -s '%2' \"%1/zenvora-0-$n\"; done")
                               .arg(shared, victim);
    const zvtest::RunResult planted =
        zvtest::run("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", script});
    ASSERT_EQ(0, planted.exitCode) << planted.err.constData();
    const QStringList plantedNames = QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    struct stat before;
    ASSERT_EQ(0, ::stat(QFile::encodeName(victim).constData(), &before));

    zvprogram::Program p;
    ASSERT_TRUE(p.valid());
    QProcessEnvironment env = p.env();
    env.insert("TMPDIR", shared);
    env.remove("XDG_RUNTIME_DIR");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(zvprogram::Program::program(), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(p.mainWindow().geometry.isValid());
    zvprogram::pause(3000); // past the start's own work and the clean-up after it
    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    p.stopSchedulers();

    EXPECT_EQ(QStringList{"keep.txt"}, QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    struct stat after;
    ASSERT_EQ(0, ::stat(QFile::encodeName(victim).constData(), &after));
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "something was written into the folder a link names";
    EXPECT_TRUE(QDir(shared + "/zenvora-0").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Whatever the program made there is a folder of root's that no one else may enter.
    for (const QString& name : QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (plantedNames.contains(name))
            continue;
        struct stat st;
        ASSERT_EQ(0, ::lstat(QFile::encodeName(shared + "/" + name).constData(), &st)) << name.toStdString();
        EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 077) == 0) << name.toStdString();
    }
}

// Recordings of different picture sizes, each shown and played by History as
// it opens after the recording: a 600 x 400 region, the whole screen, the
// region again and the whole screen again, in one run of the program. The
// scaler once wrote past tight 600-pixel-wide pictures: with the pictures in
// the heap (not mapped one by one), that overwrote the next block's header and
// the program aborted at a later free.
TEST_F(ProgramTest, HistoryShowsRecordingsOfChangingSizesOneAfterAnother)
{
    ZV_REQUIRE_PROGRAM("ffprobe");
    Program p;
    p.writeSettings("<bc_show_logs>1</bc_show_logs><q_record.posRec>300,200</q_record.posRec>"
                    "<q_record.szRec>600,400,0,0</q_record.szRec>",
                    "<q_general.bShowCount>0</q_general.bShowCount>");
    QProcessEnvironment env = p.env();
    env.insert("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432");
    p.process().setProcessEnvironment(env);
    p.startWithEnvironment();
    WinInfo w = p.mainWindow();
    ASSERT_FALSE(w.id.isEmpty());
    const QDir videos(p.home() + "/Documents/Zenvora Screen Recorder/Converted/Video");
    auto files = [&] { return videos.entryList({"REC_*"}, QDir::Files, QDir::Name); };
    auto logCount = [&](const QString& line) { return logLines(p.logFile()).filter(line).size(); };
    auto historyWindow = [&] {
        for (const WinInfo& h : windowsNamed(kTitle))
            if (h.viewable && h.geometry.size() == QSize(1052, 512))
                return h;
        return WinInfo();
    };
    // The area list sits under the area panel's size fields.
    auto chooseArea = [&](int item) {
        zvtest::run("xdotool", {"windowactivate", "--sync", w.id});
        click(w, 102, 192);
        pause(800);
        click(w, 101, item);
        pause(800);
    };
    auto running = [&] { return !p.process().waitForFinished(1) && p.process().state() == QProcess::Running; };
    auto died = [&] {
        p.waitExit(5000);
        return QString("the program ended (%1, %2): %3")
            .arg(p.process().exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
            .arg(p.process().exitCode())
            .arg(QString::fromLocal8Bit(p.process().readAllStandardError().right(1000)))
            .toStdString();
    };
    const char* kinds[] = {"region", "screen", "region", "screen"};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(std::string("recording ") + std::to_string(round + 1) + " (" + kinds[round] + ")");
        if (round == 1 || round == 3) {
            chooseArea(217); // Full Screen
        } else if (round == 2) {
            chooseArea(242); // Select area to record: the same 600 x 400 again, dragged
            // A drag before the selection covers the screen selects nothing.
            const QStringList screen = QString::fromLatin1(zvtest::run("xdotool", {"getdisplaygeometry"}).out).split(' ');
            const QSize screenSize(screen.value(0).toInt(), screen.value(1).trimmed().toInt());
            auto selecting = [&] {
                const zvtest::RunResult r = zvtest::run(
                    "xdotool", {"search", "--onlyvisible", "--pid", QString::number(p.process().processId()), ""});
                for (const QByteArray& id : r.out.split('\n'))
                    if (!id.trimmed().isEmpty() && winInfo(QString::fromLatin1(id.trimmed())).geometry.size() == screenSize)
                        return true;
                return false;
            };
            ASSERT_TRUE(waitFor([&] { return !winInfo(w.id).viewable && selecting(); }, 20000)) << "no area selection";
            pause(300);
            zvtest::run("xdotool", {"mousemove", "300", "200", "mousedown", "1"});
            for (const char* at : {"600 400", "900 600"}) {
                pause(200);
                zvtest::run("xdotool", QString("mousemove %1").arg(at).split(' '));
            }
            pause(200);
            zvtest::run("xdotool", {"mouseup", "1"});
            ASSERT_TRUE(waitFor([&] { return winInfo(w.id).viewable; }, 20000));
            pause(800);
        }
        zvtest::run("xdotool", {"key", "F7"});
        ASSERT_TRUE(waitFor([&] { return files().size() == round + 1; }, 30000)) << "no recording started";
        pause(1500);
        zvtest::run("xdotool", {"key", "F7"});
        ASSERT_TRUE(waitFor([&] { return !running() || logCount("recording stopped") == round + 1; }, 30000));
        ASSERT_TRUE(running()) << died();
        WinInfo h;
        waitFor([&] { return !running() || !(h = historyWindow()).id.isEmpty(); }, 30000);
        ASSERT_TRUE(running()) << died();
        ASSERT_FALSE(h.id.isEmpty()) << "History did not open";
        // Its play button, bottom left of the player's bar.
        pause(1000);
        zvtest::run("xdotool", {"windowactivate", "--sync", h.id});
        click(h, 32, 482);
        pause(2500);
        ASSERT_TRUE(running()) << died();
        zvtest::run("xdotool", {"windowactivate", "--sync", h.id, "key", "alt+F4"});
        waitFor([&] { return !running() || (historyWindow().id.isEmpty() && winInfo(w.id).viewable); }, 30000);
        pause(500);
        ASSERT_TRUE(running()) << died();
        ASSERT_TRUE(historyWindow().id.isEmpty() && winInfo(w.id).viewable) << "History did not close";
    }
    p.stop();
    EXPECT_EQ(QProcess::NormalExit, p.process().exitStatus()) << qPrintable(p.process().readAllStandardError().right(2000));
    QStringList sizes;
    for (const QString& f : files())
        sizes << QString::fromUtf8(zvtest::run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                           "stream=width,height", "-of", "csv=p=0:s=x",
                                                           videos.filePath(f)})
                                       .out)
                     .trimmed();
    EXPECT_EQ(QStringList({"600x400", "1920x1080", "600x400", "1920x1080"}), sizes);
}

// Records of made files that name the user's files, as a stale or damaged record or one
// another program wrote would: pending records with nothing but a path (a dead maker, any
// boot), and records holding a file's true device, inode and birth time, of every kind,
// for files in the program's own data folder, in the output folder it wrote into, in a
// folder of the user's and outside the home. A start removes none of them, and still
// removes what a killed run of the program itself left there.
TEST_F(ProgramTest, PlantedRecordsRemoveNoFileOfTheUsers)
{
    ZV_REQUIRE_PROGRAM("ffmpeg");
    for (const char* helper : {"zv_made_file_maker", "zv_killed_run"})
        if (!QFileInfo::exists(zvtest::binDir() + "/" + helper))
            GTEST_SKIP() << helper << " is not built";
    Program p;
    QTemporaryDir outside("/tmp/zvplant-XXXXXX");
    ASSERT_TRUE(outside.isValid());
    // Its own state folder: what other tests' runs recorded is not in the way.
    QProcessEnvironment env = p.env();
    const QString records = p.home() + "/.local/state/zenvora/made-files";
    env.insert("XDG_STATE_HOME", p.home() + "/.local/state");
    const auto runWith = [&](const QString& program, const QStringList& args) {
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(program, args);
        helper.waitForFinished(60000);
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    };
    // A first run writes its data folder.
    p.writeSettings("<bc_show_logs>1</bc_show_logs>", "<q_general.bOpenHistory>0</q_general.bOpenHistory>");
    p.process().setProcessEnvironment(env);
    p.startWithEnvironment();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    p.stop();

    const QString videos = p.home() + "/Videos", work = p.home() + "/Work", data = p.dataDir();
    for (const QString& f : {videos, work, videos + "/Clips", work + "/kxtool-Ab12Cd"})
        ASSERT_TRUE(QDir().mkpath(f));
    // A killed export of the program's own: its reservation and its conversion in Videos.
    const QString source = p.home() + "/source.mp4";
    ASSERT_EQ(0, zvtest::run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                        "-t", "2", "-pix_fmt", "yuv420p", source})
                     .exitCode);
    const int killed = runWith(zvtest::binDir() + "/zv_killed_run", {"export", source, videos + "/export.mp4"});
    ASSERT_EQ(-1, killed) << "the export was not killed half way";
    const auto leftOfTheExport = [&] {
        return QDir(videos).entryList({"export.mp4", ".export.mp4.*"}, QDir::Files | QDir::Hidden);
    };
    ASSERT_EQ(2, leftOfTheExport().size());

    // The user's files, each with bytes of its own (the empty ones as empty files).
    const QString rec1 = videos + "/REC_20260101090000001.mp4", rec2 = videos + "/REC_20260101090000002.mp4",
                  rec3 = videos + "/REC_20260101090000003.mp4";
    QMap<QString, QByteArray> files;
    for (const QString& f : {rec1, rec2, rec3, data + "/notes.txt", work + "/thesis.txt", work + "/.thesis.txt.Ab12Cd",
                             outside.path() + "/notes.txt", outside.path() + "/.notes.txt.Zz99Yy"})
        files.insert(f, "the user's " + QFile::encodeName(f));
    files.insert(videos + "/REC_empty.mp4", QByteArray());
    files.insert(work + "/empty.txt", QByteArray());
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_TRUE(zvtest::writeFile(it.key(), it.value()));
    const QList<QStringList> forged = {
        // Nothing but a path.
        {"p", work + "/thesis.txt"},
        {"p", outside.path() + "/notes.txt"},
        {"p", rec1},
        {"p", rec2},
        {"p", rec3},
        {"p", data + "/notes.txt"},
        // The road's name beside the file it names, in folders the program never wrote into.
        {"p", work + "/.thesis.txt.Ab12Cd", work + "/thesis.txt"},
        {"p", outside.path() + "/.notes.txt.Zz99Yy", outside.path() + "/notes.txt"},
        // A file's true identity.
        {"t", work + "/thesis.txt"},
        {"t", rec2},
        {"t", data + "/notes.txt"},
        {"t", outside.path() + "/.notes.txt.Zz99Yy"},
        {"r", work + "/empty.txt"},
        {"r", videos + "/REC_empty.mp4"},
        {"c999999", rec3},
        {"d", work + "/kxtool-Ab12Cd"},
        {"d", videos + "/Clips"},
    };
    for (const QStringList& f : forged)
        ASSERT_EQ(0, runWith(zvtest::binDir() + "/zv_made_file_maker", QStringList{"--forge"} + f)) << f.join(' ').toStdString();

    p.process().setProcessEnvironment(env);
    p.startWithEnvironment();
    ASSERT_FALSE(p.mainWindow().id.isEmpty());
    // The start's sweep has run once the export's leftovers are gone and every record that
    // proves nothing is dropped.
    EXPECT_TRUE(waitFor([&] { return leftOfTheExport().isEmpty(); }, 60000)) << leftOfTheExport().join(' ').toStdString();
    EXPECT_TRUE(waitFor([&] { return QDir(records).entryList(QDir::Files | QDir::Hidden).isEmpty(); }, 60000))
        << QDir(records).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    p.stop();

    for (auto it = files.begin(); it != files.end(); ++it) {
        EXPECT_TRUE(QFileInfo::exists(it.key())) << it.key().toStdString() << " was removed";
        EXPECT_TRUE(zvtest::readBytes(it.key()) == it.value()) << it.key().toStdString() << " changed";
    }
    for (const QString& folder : {videos + "/Clips", work + "/kxtool-Ab12Cd"})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString() << " was removed";
}
