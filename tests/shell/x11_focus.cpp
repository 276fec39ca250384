// The program beside a window the user types in (zv_keywin, as a terminal takes
// the keyboard), on every desktop: F7 with its countdown, the recording and its
// toolbar, and F6 left with Escape leave every key typed meanwhile in that window.
#include "ProgramFixture.h"
#include "PulseVirtualDevice.h"
#include "ZvTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace zvprogram;

// The key window: its id, where it lies, and the keys it received, in order.
class KeysWindow
{
public:
    bool start(const QRect& at)
    {
        m_proc.start(zvtest::binDir() + "/zv_keywin", {QString::number(at.x()), QString::number(at.y()),
                                                       QString::number(at.width()), QString::number(at.height())});
        if (!m_proc.waitForStarted(10000) ||
            !waitFor([&] { return m_proc.canReadLine() || (m_proc.waitForReadyRead(100) && m_proc.canReadLine()); }, 10000))
            return false;
        m_id = QString::fromLatin1(m_proc.readLine()).trimmed();
        return waitFor([&] { return winInfo(m_id).viewable; });
    }
    ~KeysWindow()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QString id() const { return m_id; }
    // The keys that reached it so far, as text (letters and digits).
    QString typed()
    {
        m_proc.waitForReadyRead(10);
        while (m_proc.canReadLine()) {
            const QString line = QString::fromLatin1(m_proc.readLine()).trimmed();
            if (line.startsWith("key "))
                m_typed += QChar(line.mid(4).toUInt(nullptr, 16));
        }
        return m_typed;
    }
    bool received(const QString& keys, int ms = 20000)
    {
        return waitFor([&] { return typed() == keys; }, ms);
    }

private:
    QProcess m_proc;
    QString m_id;
    QString m_typed;
};

QString focusedWindow()
{
    return QString::fromLatin1(zvtest::run("xdotool", {"getwindowfocus"}, 10000).out).trimmed();
}

void typeKeys(const QString& keys)
{
    zvtest::run("xdotool", {"type", "--delay", "50", keys}, 20000);
}

class ProgramFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PULSE();
        for (const char* tool : {"xdotool", "xwininfo"})
            ZV_REQUIRE_PROGRAM(tool);
        if (!QFileInfo::exists(Program::program()))
            GTEST_SKIP() << "the program is not built";
        if (!QFileInfo::exists(zvtest::binDir() + "/zv_keywin"))
            GTEST_SKIP() << "the key window is not built";
        // The device check finds the virtual device, so no box interrupts.
        ASSERT_TRUE(zvaudio::ensureVirtualDevice(20000));
        ASSERT_TRUE(m_out.isValid());
    }

    // The whole screen recorded with the countdown, no sound, History left closed.
    void writeSettings(Program& p)
    {
        QDir().mkpath(p.dataDir());
        const QString xml = QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root_Item>\n"
                                    "<COMMON><bc_show_logs>1</bc_show_logs>"
                                    "<q_record.bSystemAudio>0</q_record.bSystemAudio>"
                                    "<q_record.bMicAudio>0</q_record.bMicAudio>"
                                    "<q_record.posRec>0,0</q_record.posRec><q_record.szRec>%1,%2,0,0</q_record.szRec>"
                                    "</COMMON>\n<GeneralSetting><q_general.bShowCount>1</q_general.bShowCount>"
                                    "<q_general.bOpenHistory>0</q_general.bOpenHistory></GeneralSetting>\n"
                                    "<OutputPathSetting><q_outputpath.strVideoOPath>%3</q_outputpath.strVideoOPath>"
                                    "<q_outputpath.strAudioOPath>%3</q_outputpath.strAudioOPath></OutputPathSetting>\n"
                                    "</Root_Item>\n")
                                .arg(1920)
                                .arg(1080)
                                .arg(m_out.path());
        ASSERT_TRUE(zvtest::writeFile(p.settingsFile(), xml.toUtf8()));
    }

    // The program started beside the key window, which has the keyboard and the
    // pointer (on i3 the keys follow the pointer into a window that maps under it),
    // away from the program's windows: the main window, the countdown in the middle
    // of the screen, the toolbar along the top.
    void startBeside(Program& p, KeysWindow& keys, WinInfo* main)
    {
        writeSettings(p);
        ASSERT_TRUE(keys.start(QRect(1300, 700, 320, 200)));
        p.start();
        *main = p.mainWindow();
        ASSERT_FALSE(main->id.isEmpty());
        // Started by the user, the program is given the keyboard (on i3 the keys follow
        // the pointer into whichever window it rests over as the program's full-screen
        // overlays come and go at the start).
        if (!zvtest::onI3())
            EXPECT_TRUE(waitFor([&] { return focusedWindow() == main->id; })) << "the start left the focus on "
                                                                              << focusedWindow().toStdString();
        const QRect on = winInfo(keys.id()).geometry;
        const QRect countdown(780, 380, 360, 320);
        QPoint rest;
        for (const QPoint& corner : {on.bottomRight() - QPoint(10, 10), on.bottomLeft() + QPoint(10, -10),
                                     on.topRight() + QPoint(-10, 60)}) {
            if (!main->geometry.adjusted(-10, -10, 10, 10).contains(corner) && !countdown.contains(corner)) {
                rest = corner;
                break;
            }
        }
        ASSERT_FALSE(rest.isNull()) << "no place for the pointer over the key window";
        m_rest = rest;
        restPointer();
        zvtest::run("xdotool", {"windowactivate", "--sync", keys.id()}, 20000);
        ASSERT_TRUE(waitFor([&] { return focusedWindow() == keys.id(); })) << "the key window has no focus";
        typeKeys("a");
        ASSERT_TRUE(keys.received("a")) << "the key window does not read keys";
    }

    void restPointer()
    {
        zvtest::run("xdotool", {"mousemove", QString::number(m_rest.x()), QString::number(m_rest.y())});
    }

    QString log(Program& p) const { return zvtest::readFile(p.logFile()); }

    QTemporaryDir m_out{"/tmp/zvfocus-XXXXXX"};
    QPoint m_rest;
};

// The countdown's window, once it shows.
bool countdownShows()
{
    for (const WinInfo& w : windowsNamed(kTitle))
        if (w.viewable && (w.geometry.size() == QSize(345, 308) || w.geometry.size() == QSize(346, 309)))
            return true;
    return false;
}

} // namespace

// F7 in a terminal: the keys typed during the countdown, during the recording (also
// after a click on the toolbar, which has nothing to type into) and after the stop
// all reach the terminal.
TEST_F(ProgramFocusTest, F7LeavesEveryKeyInTheWindowTheUserTypesIn)
{
    Program p;
    KeysWindow keys;
    WinInfo main;
    startBeside(p, keys, &main);
    if (HasFatalFailure())
        return;

    zvtest::run("xdotool", {"key", "F7"});
    ASSERT_TRUE(waitFor(countdownShows)) << "no countdown";
    typeKeys("bc");
    const bool typedWhileCounting = countdownShows();
    ASSERT_TRUE(waitFor([&] { return winInfo(main.id).geometry.size() == QSize(600, 44); }, 30000))
        << "no recording toolbar";
    typeKeys("de");
    EXPECT_TRUE(keys.received("abcde")) << "got \"" << keys.typed().toStdString() << "\""
                                        << (typedWhileCounting ? "" : " (the countdown had gone before b and c)");

    // A click on the toolbar's blank left end.
    const WinInfo bar = winInfo(main.id);
    zvtest::run("xdotool", {"mousemove", QString::number(bar.geometry.x() + 12), QString::number(bar.geometry.y() + 22),
                            "click", "1"});
    restPointer();
    typeKeys("fg");
    EXPECT_TRUE(keys.received("abcdefg")) << "after a click on the toolbar: \"" << keys.typed().toStdString() << "\"";

    zvtest::run("xdotool", {"key", "F7"});
    ASSERT_TRUE(waitFor([&] { return winInfo(main.id).geometry.size() == QSize(900, 284); }, 30000))
        << "the stop did not end";
    typeKeys("hi");
    EXPECT_TRUE(keys.received("abcdefghi")) << "after the stop: \"" << keys.typed().toStdString() << "\"";
    EXPECT_EQ(keys.id(), focusedWindow());
    p.stop();
    EXPECT_EQ(1, QDir(m_out.path()).entryList(QDir::Files).size()) << "the recording was not made";
}

// F6 in a terminal, then Escape in the pick: the screenshot ends as if it never began,
// the keys going to the terminal again.
TEST_F(ProgramFocusTest, F6ThenEscapeGivesTheKeyboardBack)
{
    Program p;
    KeysWindow keys;
    WinInfo main;
    startBeside(p, keys, &main);
    if (HasFatalFailure())
        return;

    zvtest::run("xdotool", {"key", "F6"});
    // The pick holds the keyboard once its window has the focus.
    ASSERT_TRUE(waitFor([&] { return log(p).contains("[UI] Screenshot requested") && focusedWindow() != keys.id(); }))
        << "no screenshot pick\n" << log(p).right(2000).toStdString();
    zvtest::run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return log(p).contains("[UI] Screenshot pick left with Escape"); }))
        << log(p).right(2000).toStdString();
    ASSERT_TRUE(waitFor([&] { return winInfo(main.id).viewable; })) << "the main window did not come back";
    EXPECT_TRUE(waitFor([&] { return focusedWindow() == keys.id(); })) << "the focus is on " << focusedWindow().toStdString();
    typeKeys("b");
    EXPECT_TRUE(keys.received("ab")) << "got \"" << keys.typed().toStdString() << "\"";
    p.stop();
}
