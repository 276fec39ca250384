// The main window built in-process on the offscreen platform, with the
// recording fake standing in for the media engine.
#include "AppIdentity.h"
#include "KXCodecFake.h"
#include "KXLogFile.h"
#include "MainWindow.h"
#include "QMainWgt.h"
#include "QSRBaseMainDlg.h"
#include "QShowCloseDlg.h"
#include "QZVBaseButton.h"
#include "QProjectConfig.h"
#include "QZVAppProjectSetting.h"
#include "QZVGAManager.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include <sched.h>

namespace {

// The offscreen binary must never grab keys on a real display that the
// program tests use at the same time.
// Nor change the default output of the test sound server: the main widget's
// input panel would, while locked tests use it.
struct NoDisplay
{
    NoDisplay()
    {
        unsetenv("DISPLAY");
        setenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server", 1);
    }
} noDisplay;

const char* const kDataDir = "/.local/share/Zenvora/Zenvora Screen Recorder";

class FrameTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        zvtest::TempHomeTest::SetUp();
        zvapp::setupIdentity();
        m_fake = std::make_unique<kxfake::FakeEngine>();
        // The virtual audio device is present, so no box interrupts.
        m_fake->answer("DeviceListGetCount", {1});
        m_fake->answerText("DeviceListGetName", {"DOZozed Aruvud"});
    }
    void TearDown() override
    {
        delete m_window;
        m_window = nullptr;
        KXLogClose();
        KXLogEnable(false);
        QZVMessageBox::setOptionCallback(nullptr);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        m_fake.reset();
        zvtest::TempHomeTest::TearDown();
    }
    QString dataDir() const { return homePath() + kDataDir; }
    void writeSettings(const QString& common, const QString& services = QString())
    {
        ASSERT_TRUE(zvtest::writeFile(dataDir() + "/ProjectDatas.xml",
                                      ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root_Item>\n<COMMON>" + common +
                                       "</COMMON>\n<SERVICES>" + services + "</SERVICES>\n</Root_Item>\n")
                                          .toUtf8()));
    }
    void build()
    {
        m_window = new MainWindow(nullptr);
        m_window->show();
        QTest::qWait(400); // both one-shot timers have fired
    }
    QStringList helpEntries() const
    {
        QStringList texts;
        for (QAction* a : m_window->helpMenu()->actions())
            texts << (a->isSeparator() ? QString("-") : a->text());
        return texts;
    }

    std::unique_ptr<kxfake::FakeEngine> m_fake;
    MainWindow* m_window = nullptr;
};

} // namespace

TEST_F(FrameTest, DefaultsStartWithoutLogAndSetTheEngineOptions)
{
    build();
    EXPECT_EQ(QSize(900, 284), m_window->size());
    EXPECT_EQ("Zenvora Screen Recorder", m_window->windowTitle());
    EXPECT_FALSE(QFileInfo::exists(dataDir() + "/log.txt"));
    EXPECT_EQ(QStringList({"Preferences", "About", "Help", "Home", "-", "Check for Updates"}), helpEntries());
    ASSERT_NE(nullptr, m_window->mainWidget());
    EXPECT_EQ(QRect(8, 30, 900 - 16, 284 - 38), m_window->mainWidget()->geometry());
    EXPECT_EQ(m_window->trayIcon(), m_window->mainWidget()->trayIcon());

    const std::vector<std::string> util = m_fake->calls({"Util"});
    // The cores this process may run on (a cpuset or taskset gives fewer than the machine has).
    cpu_set_t usable;
    CPU_ZERO(&usable);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(usable), &usable));
    const std::string threads = "UtilSetThreadCount(" + std::to_string(CPU_COUNT(&usable)) + ")";
    const std::string dir = QZVProjectPath::getAppDataPath().toStdString();
    const std::vector<std::string> expected = {threads,
                                               "UtilEnableOption(1, 1)",
                                               "UtilEnableOption(0, 1)",
                                               "UtilSetOptionA(0, 1)",
                                               "UtilSetOptionB(0)",
                                               "UtilSetOptionC(0)",
                                               "UtilSetWorkDir(\"" + dir + "\")",
                                               "UtilSetGlobalParams([0, 30], 2)"};
    EXPECT_EQ(expected, util);
    // The device check ran and found the device.
    EXPECT_FALSE(m_fake->calls({"DeviceListRelease"}).empty());
    // Only what the main widget keeps for its life is still open (its
    // recorder and camera pipeline), never the device list.
    for (const std::string& open : m_fake->unreleased()) {
        const bool kept = open.rfind("rec#", 0) == 0 || open.rfind("track#", 0) == 0 || open.rfind("player#", 0) == 0
                          || open.rfind("frame#", 0) == 0;
        EXPECT_TRUE(kept) << open;
    }

    // Analytics: nothing configured, nothing can be sent; an install id was made and kept.
    const QZVGASettings ga = QZVGAManager::gaSettings();
    EXPECT_FALSE(ga.enabled);
    EXPECT_TRUE(ga.endpoint.isEmpty());
    EXPECT_FALSE(ga.canSend());
    EXPECT_FALSE(ga.installId.isEmpty());
    EXPECT_TRUE(zvtest::readFile(dataDir() + "/ProjectDatas.xml").contains(ga.installId));

    // Converted/ exists under the documents folder.
    EXPECT_TRUE(QFileInfo(QZVProjectPath::getDocumentPath() + "/Converted").isDir());

    // A screen change to the same rectangle moves nothing.
    const QPoint before = m_window->pos();
    QMetaObject::invokeMethod(m_window, "OnScreenChanged", Q_ARG(QRect, m_window->screenRect()));
    EXPECT_EQ(before, m_window->pos());
}

TEST_F(FrameTest, LogOnWritesTheHeaderAndOffersShowLogs)
{
    writeSettings("<bc_show_logs>1</bc_show_logs>",
                  "<s_ga_endpoint>http://127.0.0.1:9</s_ga_endpoint>"
                  "<s_ga_measurement_id>G-TEST</s_ga_measurement_id>"
                  "<s_ga_api_secret>s3cr3t-value</s_ga_api_secret>"
                  "<s_ga_legacy_id>UA-1-2</s_ga_legacy_id>"
                  "<b_ga_enabled>1</b_ga_enabled>"
                  "<s_ga_install_id>install-42</s_ga_install_id>");
    build();
    EXPECT_EQ(QStringList({"Preferences", "About", "Help", "Home", "-", "Check for Updates", "Show Logs..."}),
              helpEntries());

    const QZVGASettings ga = QZVGAManager::gaSettings();
    EXPECT_EQ("http://127.0.0.1:9", ga.endpoint);
    EXPECT_EQ("G-TEST", ga.measurementId);
    EXPECT_EQ("s3cr3t-value", ga.apiSecret);
    EXPECT_EQ("UA-1-2", ga.legacyPropertyId);
    EXPECT_TRUE(ga.enabled);
    EXPECT_EQ("install-42", ga.installId);

    QMetaObject::invokeMethod(m_window, "setLogEnable", Q_ARG(bool, true)); // a second start of the log
    KXLogClose();
    const QString log = zvtest::readFile(dataDir() + "/log.txt");
    EXPECT_FALSE(log.contains("s3cr3t-value"));
    QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.mid(l.indexOf("] ") + 2);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("[CC]Build: "));
    EXPECT_EQ("[UI] --------------- Zenvora Screen Recorder (version 2.6.0.57) ---------------", lines[1]);
    EXPECT_TRUE(lines[2].startsWith("[UI] Build Time: "));
    EXPECT_TRUE(lines[3].startsWith("[UI] System Version :"));
    EXPECT_EQ(2, lines.filter("(version 2.6.0.57)").size());

    // Switching it off removes the entry and stores the choice.
    QMetaObject::invokeMethod(m_window, "setLogEnable", Q_ARG(bool, false));
    EXPECT_FALSE(helpEntries().contains("Show Logs..."));
    auto* cfg = dynamic_cast<QZVAppProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig());
    ASSERT_NE(nullptr, cfg);
    EXPECT_FALSE(cfg->m_bShowLogs);
}

// The device looked for beside the window: missing where a sound server answers
// (ten looks), or no server at all (one look, nothing to wait for). Either way
// one box, with what the user can do about it.
TEST_F(FrameTest, MissingDeviceShowsOneInformationBox)
{
    struct Case
    {
        const char* what;
        int64_t serverAnswers;
        QString text;
        QZVMessageBox::Icon icon;
        size_t looks;
    };
    const Case cases[] = {
        {"device missing", 1,
         "Audio driver installation failed, please close the antivirus software \n"
         "or firewall and run the current program again.",
         QZVMessageBox::ErrorIcon, 10},
        {"no sound server", 0,
         "No sound server is reachable, so recordings will have no sound.\nThe screen can still be recorded. "
         "Sound needs PulseAudio (or PipeWire's PulseAudio layer).",
         QZVMessageBox::WarningIcon, 1},
    };
    for (const Case& c : cases) {
        m_fake->clearLog();
        m_fake->answer("DeviceListGetCount", {0});
        m_fake->answer("DeviceListRefresh", {c.serverAnswers});
        int boxes = 0;
        QString text;
        QZVMessageBox::Icon icon = QZVMessageBox::NoIcon;
        // Answer the box as soon as it shows.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QZVMessageBox*>(w);
                if (box && box->isVisible()) {
                    ++boxes;
                    text = box->getMessage();
                    icon = box->getMessageIcon();
                    box->done(QZVMessageBox::ResultOk);
                }
            }
        });
        poll.start(50);
        build();
        QTRY_VERIFY_WITH_TIMEOUT(boxes > 0, 20000);
        QTest::qWait(300);
        EXPECT_EQ(1, boxes) << c.what;
        EXPECT_EQ(c.text, text) << c.what;
        EXPECT_EQ(c.icon, icon) << c.what;
        EXPECT_EQ(c.looks, m_fake->calls({"DeviceListRefresh"}).size()) << c.what;
        delete m_window;
        m_window = nullptr;
    }
}

TEST_F(FrameTest, DialogVariantSharesTheFrameButLeavesOutAnalyticsAndTheCloseChoice)
{
    auto* dlg = new QMainDialog(nullptr);
    dlg->show();
    QTest::qWait(400); // both one-shot timers have fired
    EXPECT_EQ(QSize(900, 284), dlg->size());
    ASSERT_NE(nullptr, dlg->mainWidget());
    EXPECT_EQ(QRect(8, 30, 900 - 16, 284 - 38), dlg->mainWidget()->geometry());
    EXPECT_FALSE(dlg->maxButton()->isEnabled());

    const std::vector<std::string> util = m_fake->calls({"Util"});
    ASSERT_EQ(8u, util.size());
    EXPECT_EQ("UtilSetGlobalParams([0, 30], 2)", util.back());
    EXPECT_FALSE(m_fake->calls({"DeviceListRelease"}).empty());

    auto* cfg = dynamic_cast<QZVAppProjectSetting*>(QZVProjectSetting::projectInstance()->getProDataConfig());
    ASSERT_NE(nullptr, cfg);
    EXPECT_EQ("Zenvora Screen Recorder", cfg->s_app_title);
    EXPECT_TRUE(cfg->q_services.strGAInstallId.isEmpty()); // analytics never started

    // The close choice is on by default, yet the dialog closes at once.
    ASSERT_TRUE(cfg->m_bPopCloseMessage);
    QMetaObject::invokeMethod(dlg, "OnClose");
    EXPECT_FALSE(dlg->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QShowCloseDlg*>(w) && w->isVisible());
    delete dlg;
}
