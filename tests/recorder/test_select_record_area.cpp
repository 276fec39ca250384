// The record-area panel on the offscreen platform: typed sizes, the ratio
// lock, the size menu and the recent regions, against a monitor set by hand.
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QZVLineEdit.h"
#include "QZVMenu.h"
#include "QZVProjectSetting.h"
#include "SelectRecordAreaWgt.h"
#include "ZvTestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

namespace {

// Each test gets new settings and a panel on a 1920 x 1080 monitor. Input goes in through the
// edits and the menu, the outcome is read back from rec(), and m_changes counts the change
// signals.
class AreaPanel : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        // Installed before the panel exists, so that what the panel reads and writes through the
        // project instance is the same object that rec() looks into.
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
        rec().szRec = QSize(640, 480);
        rec().posRec = QPoint(0, 0);
        m_panel = new SelectRecordAreaWgt(nullptr);
        // Set after the panel is built, so this geometry holds whatever monitor the constructor
        // may have chosen.
        setMonitor(QRect(0, 0, 1920, 1080));
        // Created last, so signals sent during construction are not counted.
        m_changes = new QSignalSpy(m_panel, &SelectRecordAreaWgt::emitAreaChange);
    }
    void TearDown() override
    {
        delete m_changes;
        // The panel is deleted while the settings are still installed, so its destructor does not
        // run without them.
        delete m_panel;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    // The current monitor is global state: a change takes effect for the existing panel and lasts
    // until the next call, which is why SetUp sets it again for each test.
    static void setMonitor(QRect r)
    {
        QGlobalCurrentMonitorInfo::SetName("Test monitor");
        QGlobalCurrentMonitorInfo::SetGeometry(r);
    }
    RecordSetting& rec() { return m_settings->q_record; }
    void type(bool width, const QString& text)
    {
        QZVLineEdit* e = width ? m_panel->widthEdit() : m_panel->heightEdit();
        e->setText(text);
        // QLineEdit::setText does not send editingFinished, so it is sent by hand, as leaving the
        // box or pressing Return would do.
        emit e->editingFinished();
    }
    QAction* menuEntry(const QString& text) const
    {
        // Only direct entries are searched, not those inside a submenu, and the result is null
        // when no text matches.
        for (QAction* a : m_panel->sizeMenu()->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    QProjectSetting* m_settings = nullptr;
    SelectRecordAreaWgt* m_panel = nullptr;
    QSignalSpy* m_changes = nullptr;
};

// One value typed into one box, starting from a stored size of 640 x 480. The position matters
// because it decides how much room is left on the monitor.
struct TypedCase
{
    bool width;
    QPoint pos;
    QString text;
    QSize stored;
};

} // namespace

TEST_F(AreaPanel, TypedSizesAreClampedToSixtyAndTheMonitor)
{
    // The upper limit is the monitor side less the stored position: 1920 - 100 = 1820 and 1080 -
    // 1000 = 80. The side that was not typed stays as it was.
    const TypedCase cases[] = {
        {true, QPoint(100, 0), "5000", QSize(1820, 480)}, // the room right of x 100
        {true, QPoint(0, 0), "30", QSize(60, 480)},
        {false, QPoint(0, 0), "abc", QSize(640, 60)},     // not a number counts as 0
        {false, QPoint(0, 1000), "500", QSize(640, 80)},  // only 80 rows left below y 1000
    };
    for (const TypedCase& c : cases) {
        rec().szRec = QSize(640, 480);
        rec().posRec = c.pos;
        m_changes->clear();
        type(c.width, c.text);
        EXPECT_EQ(c.stored, rec().szRec) << c.text.toStdString();
        EXPECT_EQ(c.pos, rec().posRec);
        EXPECT_EQ(1, m_changes->count());
        // The box is rewritten with the clamped value, so a typed 5000 reads 1820 afterwards.
        EXPECT_EQ(QString::number(c.width ? c.stored.width() : c.stored.height()),
                  (c.width ? m_panel->widthEdit() : m_panel->heightEdit())->text());
    }
    // Leaving a box without a change sends nothing.
    m_changes->clear();
    // The last case left 640 x 80 stored, so a typed width of 640 equals what is already there.
    type(true, "640");
    EXPECT_EQ(0, m_changes->count());
}

TEST_F(AreaPanel, RatioLockKeepsTheShapeOrRefuses)
{
    rec().bKeepScale = true;
    // The height follows the stored shape: 1280 x 480 / 640 = 960.
    type(true, "1280");
    EXPECT_EQ(QSize(1280, 960), rec().szRec);
    EXPECT_EQ("960", m_panel->heightEdit()->text());
    EXPECT_EQ(1, m_changes->count());

    // 960 rows do not fit on a 900-row monitor: refused, the edits show why.
    rec().szRec = QSize(640, 480);
    setMonitor(QRect(0, 0, 1440, 900));
    m_changes->clear();
    type(true, "1280");
    EXPECT_EQ(QSize(640, 480), rec().szRec);
    EXPECT_EQ("640", m_panel->widthEdit()->text());
    // Only the typed box goes back to its stored value; the other keeps the computed 960 that did
    // not fit.
    EXPECT_EQ("960", m_panel->heightEdit()->text());
    EXPECT_EQ(0, m_changes->count());

    // The computed side must also fit below the stored position.
    setMonitor(QRect(0, 0, 1920, 1080));
    // 960 rows would fit the monitor from its top, but from row 200 they end at 1160, past 1080.
    rec().posRec = QPoint(0, 200);
    type(true, "1280");
    EXPECT_EQ(QSize(640, 480), rec().szRec);
    EXPECT_EQ(0, m_changes->count());

    // A stored side of 0 has no ratio: refused without a division.
    rec().posRec = QPoint(0, 0);
    rec().szRec = QSize(0, 480);
    type(true, "800");
    EXPECT_EQ(QSize(0, 480), rec().szRec);
    EXPECT_EQ(0, m_changes->count());
}

TEST_F(AreaPanel, FullScreenAndPresetsStartAtTheMonitorCorner)
{
    // Starts away from the corner, so the check for (0, 0) below proves that the entry moves the
    // region.
    rec().posRec = QPoint(10, 20);
    menuEntry("Full Screen")->trigger();
    EXPECT_EQ(QSize(1920, 1080), rec().szRec);
    EXPECT_EQ(QPoint(0, 0), rec().posRec);
    EXPECT_EQ(1, m_changes->count());
    EXPECT_EQ("Full Screen", m_panel->areaButtonText());
    menuEntry("Full Screen")->trigger();
    EXPECT_EQ(1, m_changes->count()); // nothing the second time

    // The preset equal to the stored size at (0, 0) only announces itself.
    rec().szRec = QSize(640, 480);
    m_changes->clear();
    menuEntry("640x480 (4:3)")->trigger();
    EXPECT_EQ(1, m_changes->count());
    EXPECT_EQ(QSize(640, 480), rec().szRec);
    menuEntry("854x480 (16:9)")->trigger();
    EXPECT_EQ(QSize(854, 480), rec().szRec);
    EXPECT_EQ("854", m_panel->widthEdit()->text());
}

TEST_F(AreaPanel, FixedEntriesAreKnownWhateverTheirText)
{
    QSignalSpy pick(m_panel, &SelectRecordAreaWgt::emitShowPointAreaDlg);
    // Both entries are fetched before their texts change, because menuEntry finds them by text.
    QAction* full = menuEntry("Full Screen");
    QAction* select = menuEntry("Select area to record");
    ASSERT_TRUE(full && select);
    full->setText("Plein écran"); // as after a change of language
    select->setText("Choisir");
    select->trigger();
    EXPECT_EQ(1, pick.count());
    // Choosing to select an area only asks for the picker; the stored region does not change yet.
    EXPECT_EQ(0, m_changes->count());
    full->trigger();
    EXPECT_EQ(QSize(1920, 1080), rec().szRec);
}

TEST_F(AreaPanel, RecentSubmenuShowsTheNewestTen)
{
    // Widths run from 100 to 111 with the newest first, so the last two, 110 and 111, must drop
    // out of the menu.
    for (int i = 0; i < 12; ++i)
        rec().lstRecent.append(RecordRegionInfo(QString("%1*%2").arg(100 + i).arg(100), QRect(5, 5, 100 + i, 100)));
    // The list was filled directly in the settings, so the submenu has to be rebuilt by hand.
    m_panel->RefreshRecentSizeMenu();
    const QList<QAction*> entries = m_panel->recentMenu()->actions();
    ASSERT_EQ(10, entries.size());
    EXPECT_EQ("100*100", entries.first()->text());
    EXPECT_EQ("109*100", entries.last()->text());
    // A recent region starts at the monitor corner too.
    entries[3]->trigger();
    // Only the size is taken from the entry; the (5, 5) saved with it is not used.
    EXPECT_EQ(QSize(103, 100), rec().szRec);
    EXPECT_EQ(QPoint(0, 0), rec().posRec);
}

TEST_F(AreaPanel, RatioButtonAndBlockedFlag)
{
    QSignalSpy keep(m_panel, &SelectRecordAreaWgt::emitKeepScaleChange);
    m_panel->OnBtnRatio();
    m_panel->OnBtnRatio();
    ASSERT_EQ(2, keep.count());
    // The signal carries the new state, on after the first press and off after the second, and the
    // stored flag ends up off.
    EXPECT_TRUE(keep.at(0).at(0).toBool());
    EXPECT_FALSE(keep.at(1).at(0).toBool());
    EXPECT_FALSE(rec().bKeepScale);

    // Qt sends this event to a window when a modal one blocks it; sending it directly avoids
    // opening a dialog.
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(m_panel, &blocked);
    EXPECT_TRUE(m_panel->isBlocked());
    QEvent unblocked(QEvent::WindowUnblocked);
    QCoreApplication::sendEvent(m_panel, &unblocked);
    EXPECT_FALSE(m_panel->isBlocked());
}

namespace {

// An X server of its own whose one wide screen is split into two RandR
// monitors; -noreset keeps the monitors after the xrandr clients leave.
class SplitScreenServer
{
public:
    SplitScreenServer()
    {
        // Takes the first display number from 371 to 389 that has neither a socket nor a lock
        // file, so a server already running is not disturbed. The loop ends once display is
        // filled.
        for (int n = 371; n < 390 && display.isEmpty(); ++n) {
            if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                display = QString(":%1").arg(n);
        }
        xvfb.start("Xvfb", {display, "-screen", "0", "2560x720x24", "+extension", "RANDR", "-noreset", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        // A started process does not accept clients at once. The socket must exist and an xrandr
        // call must succeed, tried every 50 ms for up to ten seconds; otherwise ok stays false and
        // the test fails on it.
        while (!ok && t.elapsed() < 10000) {
            ok = QFile::exists("/tmp/.X11-unix/X" + display.mid(1)) && xrandr({"--listmonitors"}).exitCode == 0;
            if (!ok)
                QThread::msleep(50);
        }
    }
    ~SplitScreenServer()
    {
        // Asked to end first, so that the server can remove its socket and lock file; leftovers
        // would make the search above skip this number. It is killed only after three seconds
        // without an exit.
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000))
            xvfb.kill();
    }
    // The display is passed explicitly, so these calls reach this server whatever DISPLAY holds.
    zvtest::RunResult xrandr(const QStringList& args) { return zvtest::run("xrandr", QStringList{"-display", display} + args); }

    QString display;
    QProcess xvfb;
    bool ok = false;
};

} // namespace

TEST_F(AreaPanel, MonitorPickerListsTheMonitorsAndFallsBackToTheMain)
{
    ZV_REQUIRE_PROGRAM("Xvfb");
    ZV_REQUIRE_PROGRAM("xrandr");
    SplitScreenServer server;
    ASSERT_TRUE(server.ok);
    // The geometry reads width/mm x height/mm + x + y, and the asterisk marks the primary monitor.
    // The single output goes to the left half, so the right one is declared with none.
    ASSERT_EQ(0, server.xrandr({"--setmonitor", "*left", "1280/338x720/190+0+0", "screen"}).exitCode);
    ASSERT_EQ(0, server.xrandr({"--setmonitor", "right", "1280/338x720/190+1280+0", "none"}).exitCode);

    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display.toLocal8Bit()); // the monitor list is read from there
    // A second panel, built after DISPLAY has changed, so that it reads the split screen from the
    // start; the fixture's panel was built before.
    SelectRecordAreaWgt panel(nullptr);
    EXPECT_EQ(QList<QRect>({QRect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720)}), panel.GetMonitorRectList());
    QSignalSpy screens(&panel, &SelectRecordAreaWgt::emitScreenGeometry);
    // The index refers to the list checked above; the signal carries that index with the geometry,
    // and the global monitor name follows.
    panel.ChangeMonitor(1);
    ASSERT_EQ(1, screens.count());
    EXPECT_EQ(1, screens.at(0).at(0).toInt());
    EXPECT_EQ(QRect(1280, 0, 1280, 720), screens.at(0).at(1).toRect());
    EXPECT_EQ("right", QGlobalCurrentMonitorInfo::GetName());
    panel.ChangeMonitor(5); // out of range: ignored
    EXPECT_EQ(1, screens.count());

    // The chosen monitor goes away: the main one is chosen, not a stale position.
    ASSERT_EQ(0, server.xrandr({"--delmonitor", "right"}).exitCode);
    // The replacement sits at the same position and again makes two monitors, so finding the old
    // choice by index or by corner would wrongly settle on it.
    ASSERT_EQ(0, server.xrandr({"--setmonitor", "other", "640/169x720/190+1280+0", "none"}).exitCode);
    // Called by name, so the test does not depend on a screen-change notification arriving.
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "OnRefreshScreensInfo"));
    qputenv("DISPLAY", saved);
    ASSERT_EQ(2, screens.count());
    EXPECT_EQ(0, screens.at(1).at(0).toInt());
    EXPECT_EQ("left", QGlobalCurrentMonitorInfo::GetName());
}
