// Every window the program shows, opened in this process on the test display
// with its window manager: the whole frame of each (the window manager's
// decorations included, read back with xprop and xwininfo) lies on the
// screen wherever the main window stands; a recording leaves no stay-on-top
// state behind; the main window comes back where it was left.
#include "AppIdentity.h"
#include "MainWindow.h"
#include "QMainWgt.h"
#include "QRecordTaskListDlg.h"
#include "QSRFrameShared.h"
#include "QSettingsDlg.h"
#include "QVideoEditingDlg.h"
#include "QZVAppProjectSetting.h"
#include "QZVMessageBox.h"
#include "QZVMessageDlg.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"
#include "ZvWindowHints.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the X server and the window manager say about a window.
struct XFrame
{
    bool viewable = false;
    bool managed = false; // the window manager has framed the window
    QRect frame;          // its outer rectangle, decorations included
};

int field(const QString& info, const char* key)
{
    const QRegularExpressionMatch m = QRegularExpression(QString("%1:\\s*(-?\\d+)").arg(key)).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString windowInfo(const QString& wid) { return QString::fromUtf8(zvtest::run("xwininfo", {"-id", wid}, 10000).out); }

// The outer rectangle of a window as xwininfo gives it, its X border included.
QRect outerRect(const QString& info)
{
    const int b = field(info, "Border width");
    return QRect(field(info, "Absolute upper-left X") - b, field(info, "Absolute upper-left Y") - b,
                 field(info, "Width") + 2 * b, field(info, "Height") + 2 * b);
}

// The window manager's frame around a window: its ancestor just below the
// root window; empty while the window is not reparented.
QString frameWindow(const QString& wid)
{
    QString w = wid;
    for (int depth = 0; depth < 32; ++depth) {
        const QString tree = QString::fromUtf8(zvtest::run("xwininfo", {"-children", "-id", w}, 10000).out);
        const QRegularExpressionMatch m = QRegularExpression("Parent window id: (0x[0-9a-fA-F]+)([^\\n]*)").match(tree);
        if (!m.hasMatch())
            return QString();
        if (m.captured(2).contains("the root window"))
            return w == wid ? QString() : w;
        w = m.captured(1);
    }
    return QString();
}

XFrame xframe(WId id)
{
    XFrame f;
    const QString wid = QString::number(id);
    const QString info = windowInfo(wid);
    f.viewable = info.contains("IsViewable");
    const QString prop = QString::fromUtf8(zvtest::run("xprop", {"-id", wid, "_NET_FRAME_EXTENTS"}, 10000).out);
    const QRegularExpressionMatch m =
        QRegularExpression("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)").match(prop);
    if (m.hasMatch()) {
        f.managed = true;
        const int l = m.captured(1).toInt(), r = m.captured(2).toInt(), t = m.captured(3).toInt(),
                  b = m.captured(4).toInt();
        f.frame = outerRect(info).adjusted(-l, -t, r, b);
        return f;
    }
    // A manager that announces no decorations (i3): the frame window it put
    // the window in.
    const QString frame = frameWindow(wid);
    f.managed = !frame.isEmpty();
    f.frame = outerRect(f.managed ? windowInfo(frame) : info);
    return f;
}

QString text(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Waits until the window is up and managed, then expects its whole frame on
// the screen.
void expectOnScreen(QWidget* w, const QString& what)
{
    ASSERT_TRUE(w) << what.toStdString();
    XFrame f;
    const bool inside = QTest::qWaitFor([&] {
        f = xframe(w->winId());
        return f.viewable && f.managed && screenRect().contains(f.frame);
    }, 8000);
    EXPECT_TRUE(inside) << what.toStdString() << ": frame " << text(f.frame).toStdString() << " viewable "
                        << f.viewable << " managed " << f.managed;
}

void dismiss(QWidget* w)
{
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
}


// The client windows bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QList<WId> ids;
    const QString out =
        QString::fromUtf8(zvtest::run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, 10000).out);
    QRegularExpressionMatchIterator it = QRegularExpression("0x[0-9a-fA-F]+").globalMatch(out);
    while (it.hasNext())
        ids << WId(it.next().captured(0).toULongLong(nullptr, 16));
    return ids;
}

// Whether the window manager keeps windows above others on request (i3 does
// not: the state is then the client's own and means nothing).
bool managerKeepsAbove()
{
    return zvtest::run("xprop", {"-root", "_NET_SUPPORTED"}, 10000).out.contains("_NET_WM_STATE_ABOVE");
}

bool keptAbove(WId id)
{
    return zvtest::run("xprop", {"-id", QString::number(id), "_NET_WM_STATE"}, 10000).out.contains(
        "_NET_WM_STATE_ABOVE");
}

struct HideCounter : QObject
{
    explicit HideCounter(int* n) : count(n) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            ++*count;
        return false;
    }
    int* count;
};

// A stand-alone system tray (wmdocker) for one test, when it is installed.
class TrayHost
{
public:
    TrayHost()
    {
        if (!zvtest::haveProgram("wmdocker"))
            return;
        m_process.start("wmdocker", {"-iconsize", "24"});
        if (!m_process.waitForStarted(10000))
            return;
        // The host owns the tray selection before the program looks for one.
        (void)QTest::qWaitFor([&] {
            const QString out = QString::fromUtf8(zvtest::run("xdotool", {"search", "--name", "^Docker$"}, 10000).out);
            m_id = out.section('\n', 0, 0).trimmed();
            return !m_id.isEmpty()
                   && zvtest::run("xprop", {"-id", m_id, "WM_NAME"}, 10000).out.contains("Docker");
        }, 20000);
    }
    ~TrayHost()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool up() const { return !m_id.isEmpty(); }
    // The icons docked in the host: its mapped child windows (a tiling
    // manager may leave the host itself unmapped, a dock app without a dock).
    int dockedIcons() const
    {
        const QString tree = QString::fromUtf8(zvtest::run("xwininfo", {"-children", "-id", m_id}, 10000).out);
        int n = 0;
        QRegularExpressionMatchIterator it =
            QRegularExpression("^\\s+(0x[0-9a-fA-F]+)", QRegularExpression::MultilineOption).globalMatch(tree);
        while (it.hasNext())
            n += windowInfo(it.next().captured(1)).contains("IsUnMapped") ? 0 : 1;
        return n;
    }

private:
    QProcess m_process;
    QString m_id;
};

class WindowsOnScreen : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xprop");
        ZV_REQUIRE_PROGRAM("xwininfo");
        ASSERT_EQ(zvtest::runningWindowManager(), zvtest::windowManager());
        TempHomeTest::SetUp();
        zvapp::setupIdentity();
        quiet(zvframe::projectSetting());
        // Modal windows open from the program's own timers too (the one-off
        // notices): each is checked when it is the one awaited, else closed.
        m_modalPoll.setInterval(20);
        QObject::connect(&m_modalPoll, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || !m->isVisible() || m_inCheck)
                return;
            if (m_awaited && !m_seen && m->inherits(m_awaited)) {
                m_seen = true;
                m_inCheck = true;
                m_check(m);
                m_inCheck = false;
            }
            dismiss(m);
        });
        m_modalPoll.start();
    }
    // Runs `open`, which may block in the window's own loop; `check` gets the
    // modal window of class `cls` once it is up, and the window is closed
    // after it.
    void withModal(const char* cls, const std::function<void()>& open, const std::function<void(QWidget*)>& check,
                   const QString& what)
    {
        m_awaited = cls;
        m_seen = false;
        m_check = check;
        open();
        (void)QTest::qWaitFor([&] { return m_seen && !m_inCheck; }, 20000);
        EXPECT_TRUE(m_seen) << what.toStdString() << " did not open";
        m_awaited = nullptr;
    }
    void TearDown() override
    {
        m_modalPoll.stop();
        delete m_main;
        m_main = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    static void quiet(QZVAppProjectSetting* s)
    {
        s->q_general.bShowCount = false;
        s->q_general.bOpenHistory = false;
        s->q_general.bWarningHideToolbar = false;
        s->q_general.bWarningExcludeFailed = false;
        s->m_bPopCloseMessage = true;
    }
    // The main window, up again after the one hide and show it does shortly
    // after start.
    void openMain()
    {
        m_main = new MainWindow(nullptr);
        int hides = 0;
        HideCounter counter(&hides);
        m_main->installEventFilter(&counter);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const XFrame f = xframe(m_main->winId());
            return hides >= 1 && f.viewable && f.managed;
        }, 20000)) << "the main window is not up";
        m_main->removeEventFilter(&counter);
    }
    QMainWgt* mainWgt() const { return m_main->mainWidget(); }
    // The main window's frame moved to `corner` of the screen.
    void moveMainTo(Qt::Corner corner)
    {
        const QRect s = screenRect();
        const QSize size = xframe(m_main->winId()).frame.size();
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        const QPoint target(right ? s.right() + 1 - size.width() : s.left(),
                            bottom ? s.bottom() + 1 - size.height() : s.top());
        m_main->move(target);
        ASSERT_TRUE(QTest::qWaitFor([&] { return xframe(m_main->winId()).frame.topLeft() == target; }, 20000))
            << "the main window did not reach " << target.x() << "," << target.y();
    }

    MainWindow* m_main = nullptr;
    QTimer m_modalPoll;
    const char* m_awaited = nullptr;
    bool m_seen = false;
    bool m_inCheck = false;
    std::function<void(QWidget*)> m_check;
};

const struct
{
    Qt::Corner corner;
    const char* name;
} kCorners[] = {{Qt::TopLeftCorner, "top-left"},
                {Qt::TopRightCorner, "top-right"},
                {Qt::BottomLeftCorner, "bottom-left"},
                {Qt::BottomRightCorner, "bottom-right"}};

TEST_F(WindowsOnScreen, EveryWindowWhereverTheMainWindowStands)
{
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : kCorners) {
        SCOPED_TRACE(c.name);
        moveMainTo(c.corner);
        ASSERT_FALSE(HasFatalFailure());
        const QString at = QString(" (main window at the %1)").arg(c.name);
        expectOnScreen(m_main, "main window" + at);

        withModal("QSettingsDlg", [&] { mainWgt()->OnBtnSetting(); },
                  [&](QWidget* w) {
                      auto* dlg = qobject_cast<QSettingsDlg*>(w);
                      ASSERT_TRUE(dlg) << "Preferences, not " << w->metaObject()->className();
                      for (int i = 0; i < dlg->pages().size(); ++i) {
                          dlg->SetCurrentWgt(i);
                          QCoreApplication::processEvents();
                          expectOnScreen(dlg, QString("Preferences page %1").arg(i) + at);
                      }
                  },
                  "Preferences");
        withModal("QHistoryDlgEx", [&] { mainWgt()->OnHistoryDlg(); }, [&](QWidget* w) { expectOnScreen(w, "History" + at); },
                  "History");
        withModal("QAutoStopDlg", [&] { mainWgt()->OnBtnAutoStop(); },
                  [&](QWidget* w) {
                      expectOnScreen(w, "auto-stop" + at);
                      // Over the main window, wherever that stands (a tiling
                      // manager may take a moment to put the main window back
                      // after History).
                      QRect dlg, main;
                      const bool over = QTest::qWaitFor([&] {
                          dlg = xframe(w->winId()).frame;
                          main = xframe(m_main->winId()).frame;
                          return dlg.intersects(main);
                      }, 10000);
                      EXPECT_TRUE(over)
                          << "auto-stop " << text(dlg).toStdString() << " is not over the main window "
                          << text(main).toStdString();
                  },
                  "auto-stop");
        withModal("QWatermarkDlgEx", [&] { mainWgt()->OnBtnWatermark(); }, [&](QWidget* w) { expectOnScreen(w, "watermark" + at); },
                  "watermark");
        withModal("QZVAboutDlg", [&] { m_main->ActOnAbout(); }, [&](QWidget* w) { expectOnScreen(w, "about" + at); }, "about");
        withModal("QShowCloseDlg", [&] { m_main->OnClose(); }, [&](QWidget* w) { expectOnScreen(w, "close choice" + at); },
                  "close choice");
        withModal("QZVMessageBox", [&] { QZVMessageBox::ShowMessage(m_main, "A message for the test.", "Information"); },
                  [&](QWidget* w) { expectOnScreen(w, "message box" + at); }, "message box");
        withModal("QZVMessageDlg", [&] { ShowMessage(QString("A message for the test."), QString("Notice"), 0, false); },
                  [&](QWidget* w) { expectOnScreen(w, "message dialog" + at); }, "message dialog");
        withModal(
            "QVideoEditingDlg",
            [&] {
                // As History opens it: no position of its own asked.
                QVideoEditingDlg dlg(m_main);
                dlg.exec();
            },
            [&](QWidget* w) { expectOnScreen(w, "editing dialog" + at); }, "editing dialog");

        // The task list and its editor are not modal.
        mainWgt()->OnBtnTask();
        QRecordTaskListDlg* list = mainWgt()->taskListDlg();
        ASSERT_TRUE(list);
        expectOnScreen(list, "task list" + at);
        QMetaObject::invokeMethod(list, "OnBtnAddTask");
        QWidget* editor = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTaskEditDialog") && w->isVisible())
                    editor = w;
            return editor != nullptr;
        }, 20000);
        expectOnScreen(editor, "task editor" + at);
        if (editor)
            editor->close();
        list->close();
        QCoreApplication::processEvents();
        mainWgt()->setEnabled(true);
    }
}


TEST_F(WindowsOnScreen, ARecordingHidesTheTrayIconWhileHistoryIsOpenAndLeavesNothingOnTop)
{
    ZV_REQUIRE_PULSE();
    // A tray host, so the icon is a window on the display to read back.
    TrayHost tray;
    QZVAppProjectSetting* s = zvframe::projectSetting();
    s->q_outputpath.strVideoOPath = QDir::homePath() + "/out";
    s->q_record.posRec = QPoint(100, 100);
    s->q_record.szRec = QSize(320, 240);
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    const WId main = m_main->winId();
    QSystemTrayIcon* icon = m_main->trayIcon();
    ASSERT_TRUE(icon);
    if (tray.up()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray.dockedIcons() == 1; }, 20000)) << "the icon did not dock";
    }

    mainWgt()->OnBtnRecord();
    ASSERT_TRUE(mainWgt()->IsRecording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return xframe(main).frame.height() < 100; }, 20000)) << "no recording toolbar";
    // History opens after the recording; the tray icon is gone meanwhile.
    s->q_general.bOpenHistory = true;
    withModal("QHistoryDlgEx", [&] { mainWgt()->OnTrayStopRecord(); },
              [&](QWidget*) {
                  EXPECT_FALSE(icon->isVisible()) << "the tray icon is shown while History is open";
                  if (tray.up()) {
                      EXPECT_TRUE(QTest::qWaitFor([&] { return tray.dockedIcons() == 0; }, 20000))
                          << "the tray host still holds the icon while History is open";
                  }
              },
              "History");
    EXPECT_TRUE(icon->isVisible()) << "the tray icon did not come back after History";
    if (tray.up()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return tray.dockedIcons() == 1; }, 20000))
            << "the icon is not docked again after History";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const XFrame f = xframe(main);
        return !mainWgt()->IsRecording() && f.viewable && f.frame.height() > 100;
    }, 20000)) << "the main window did not come back: " << text(xframe(main).frame).toStdString() << " viewable "
        << xframe(main).viewable << " recording " << mainWgt()->IsRecording();

    if (managerKeepsAbove()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keptAbove(main); }, 10000))
            << "the main window keeps _NET_WM_STATE_ABOVE after the recording";
    }

    withModal("QSettingsDlg", [&] { mainWgt()->OnBtnSetting(); },
              [&](QWidget* w) {
                  const WId prefs = w->winId();
                  QList<WId> order;
                  const bool above = QTest::qWaitFor([&] {
                      order = stacking();
                      return order.contains(main) && order.contains(prefs)
                             && order.indexOf(prefs) > order.indexOf(main);
                  }, 10000);
                  EXPECT_TRUE(above) << "Preferences is stacked under the main window (positions "
                                     << order.indexOf(prefs) << " and " << order.indexOf(main) << ")";
              },
              "Preferences");
}

TEST_F(WindowsOnScreen, TheMainWindowReopensWhereItWasLeft)
{
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    const QPoint target(333, 222);
    m_main->move(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return xframe(m_main->winId()).frame.topLeft() == target; }, 20000));
    // The program's quit: the window goes, the settings are written.
    delete m_main;
    m_main = nullptr;
    ASSERT_TRUE(zvframe::projectSetting()->saveValues());
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);

    // A new start: its identity (the settings' folder) and its settings read
    // again from the file.
    zvapp::setupIdentity();
    quiet(zvframe::projectSetting());
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return xframe(m_main->winId()).frame.topLeft() == target; }, 10000))
        << "the main window opened at " << text(xframe(m_main->winId()).frame).toStdString();
}

// The desktop colour within 40 in every channel at `p` (root coordinates).
bool desktopShowsAt(QPoint p, QColor c)
{
    return zvtest::colourNear(zvtest::screenPixel(p), c);
}

// The main window's see-through shadow shows what lies beneath it, never a
// black band (as the X server shows it without a compositor), also after the
// window was the recording toolbar.
TEST_F(WindowsOnScreen, TheShadowAroundTheMainWindowShowsTheDesktop)
{
    const QColor desk(40, 200, 90);
    QWidget under;
    zvtest::fillWindow(under, desk);
    under.setGeometry(screenRect());
    // Floating, so a tiling manager leaves it the whole screen.
    ZvWindowHints::floatAtOwnGeometry(&under);
    under.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return xframe(under.winId()).viewable; }, 20000));
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    m_main->move(400, 300);
    auto shadowClear = [&] {
        const QRect r(m_main->mapToGlobal(QPoint(0, 0)), m_main->size());
        return desktopShowsAt(r.topLeft() + QPoint(3, r.height() / 2), desk)
               && desktopShowsAt(QPoint(r.right() - 3, r.top() + r.height() / 2), desk)
               && desktopShowsAt(QPoint(r.left() + r.width() / 2, r.bottom() - 3), desk)
               && !desktopShowsAt(r.topLeft() + QPoint(20, r.height() / 2), desk);
    };
    EXPECT_TRUE(QTest::qWaitFor(shadowClear, 20000)) << "a band around the main window hides the desktop";

    m_main->OnSwitchUI(true, RecordMode_Screen);
    m_main->OnSwitchUI(false, RecordMode_Screen);
    m_main->show();
    EXPECT_TRUE(QTest::qWaitFor(shadowClear, 20000)) << "after the toolbar, a band around the main window";
}

} // namespace

// The task list and its editor are dialogs of the main window and of the list: a tiling
// window manager (i3) floats them at their own size instead of laying the list out over
// the whole screen, and each stands above the window it belongs to.
TEST_F(WindowsOnScreen, TheTaskListFloatsAboveTheMainWindow)
{
    openMain();
    ASSERT_FALSE(HasFatalFailure());
    mainWgt()->OnBtnTask();
    QRecordTaskListDlg* list = mainWgt()->taskListDlg();
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "OnBtnAddTask");
    QWidget* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTaskEditDialog") && w->isVisible())
                editor = w;
        return editor != nullptr;
    }, 20000)) << "no task editor";
    const struct
    {
        QWidget* window;
        QWidget* owner;
        QSize size;
        const char* name;
    } dialogs[] = {{list, m_main, QSize(754, 466), "task list"}, {editor, list, QSize(560, 706), "task editor"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        expectOnScreen(d.window, d.name);
        const QString wid = QString::number(d.window->winId());
        EXPECT_TRUE(ZvWindowHints::windowTypes(d.window->winId()).contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        const QString owner = QString::fromUtf8(zvtest::run("xprop", {"-id", wid, "WM_TRANSIENT_FOR"}, 10000).out);
        EXPECT_TRUE(owner.contains(QString("0x%1").arg(d.owner->winId(), 0, 16))) << owner.toStdString();
        // Its own size, not a tile of the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return xframe(d.window->winId()).frame.size() == d.size; }, 10000))
            << text(xframe(d.window->winId()).frame).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<WId> order = stacking();
            return order.indexOf(d.window->winId()) > order.indexOf(d.owner->winId()) && order.contains(d.owner->winId());
        }, 10000)) << "not above the window it belongs to";
    }
    editor->close();
    list->close();
    QCoreApplication::processEvents();
    mainWgt()->setEnabled(true);
}
