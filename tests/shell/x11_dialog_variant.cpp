// The dialog variant and the module's player bar on the test display, with
// its window manager: what the window manager and the X server see.
#include "AppIdentity.h"
#include "QDQPlayerCtrlWgt.h"
#include "QSRBaseMainDlg.h"
#include "QSubrOutlineDialog.h"
#include "QZVAppShortcutManager.h"
#include "QZVBaseButton.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QZVShortCutItem.h"
#include "ZvTestSupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Builds real windows and checks them from outside: Qt creates and shows them, xdotool or QTest
// sends the input, and xwininfo and xprop report what the X server holds. The helpers pass a
// widget's native window id to those tools and pick the answer out of their text. The window
// manager acts in its own time, so the tests poll for a state with long timeouts instead of
// reading it once. The last two tests end by clearing the configuration of the shared project
// settings.
QString winId(QWidget* w)
{
    return QString::number(w->winId());
}

QRect xGeometry(QWidget* w)
{
    const QString out = QString::fromUtf8(zvtest::run("xwininfo", {"-id", winId(w)}, 10000).out);
    // Takes the first integer after the key and its colon, so "Width: 900" gives 900; a minus sign
    // is kept for windows that reach past the left or top edge. A key that is not found gives -1,
    // so without any output the size is -1 by -1, which no real window has.
    auto num = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QString("%1:\\s*(-?\\d+)").arg(key)).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
}

QString xprop(QWidget* w, const char* property)
{
    return QString::fromUtf8(zvtest::run("xprop", {"-id", winId(w), property}, 10000).out);
}

// Asks the server, since Qt's isVisible() can be true before the window is mapped.
bool viewable(QWidget* w)
{
    return QString::fromUtf8(zvtest::run("xwininfo", {"-id", winId(w)}, 10000).out).contains("IsViewable");
}

// The project hooks do nothing, so the tests see only the behaviour of the base dialog, with a
// transparent margin of 8 pixels on each side.
class ProbeDialog : public QDQSubMainDialog
{
public:
    void resetAllWarning() override {}
    void resetAllOutpath() override {}

protected:
    void InitProjectInfo() override {}
    QMargins mainTransparentMargins() override { return QMargins(8, 8, 8, 8); }
};

} // namespace

TEST(X11DialogVariant, VolumePopupSitsAboveTheButtonOnTopAndHidesOnDeactivation)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xprop");
    QWidget host;
    host.setGeometry(200, 300, 700, 120);
    auto* bar = new QDQPlayerCtrlWgt(&host);
    bar->setGeometry(0, 40, 700, 48);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 20000));
    bar->showFullScreen(false);

    QTest::mouseClick(bar->volumeButton(), Qt::LeftButton);
    QDownWgt* popup = bar->volumePopup();
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible() && viewable(popup); }, 20000));

    const QRect button(bar->volumeButton()->mapToGlobal(QPoint(0, 0)), bar->volumeButton()->size());
    // With a button 30 wide at y 260 and a pop-up of 40 by 120, the pop-up starts 5 pixels left of
    // the button at y 139. Its last row is 258, which leaves row 259 free.
    const QPoint expected(button.x() + (button.width() - popup->width()) / 2, button.y() - popup->height() - 1);
    // Centred above the button with one pixel between them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return xGeometry(popup).topLeft() == expected; }, 20000))
        << xGeometry(popup).x() << "," << xGeometry(popup).y() << " wanted " << expected.x() << "," << expected.y();
    EXPECT_TRUE(QTest::qWaitFor([&] { return xprop(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }, 20000));

    // A click on another window takes the activation away; the pop-up hides.
    QWidget other;
    other.setGeometry(1000, 600, 200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 20000));
    // The middle of the other window: 1000 + 100 and 600 + 50.
    zvtest::run("xdotool", {"mousemove", "1100", "650", "click", "1"});
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 20000));
}

TEST(X11DialogVariant, ChainIgnoresEscapeAndEnterAndMapsAsANormalWindow)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    ZV_REQUIRE_PROGRAM("xprop");
    zvtest::TempHome home;
    zvapp::setupIdentity();
    ProbeDialog dlg;
    dlg.Init();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }, 20000));
    QSignalSpy closed(&dlg, &QSubrOutlineDialog::emitSubProjectClose);
    zvtest::run("xdotool", {"key", "--window", winId(&dlg), "Escape", "Return", "KP_Enter"});
    // That nothing happens cannot be polled for, so the keys get half a second to take effect
    // before the checks.
    zvtest::pumpEvents(500);
    EXPECT_TRUE(viewable(&dlg));
    EXPECT_EQ(0, closed.count());
    const QString type = xprop(&dlg, "_NET_WM_WINDOW_TYPE");
    EXPECT_FALSE(type.contains("_NET_WM_WINDOW_TYPE_DIALOG")) << type.toStdString();
    dlg.close();
    EXPECT_EQ(1, closed.count());
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
}

TEST(X11DialogVariant, HotkeyReachesItsSlotOnce)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    zvtest::TempHome home;
    zvapp::setupIdentity();
    // Without the system-sound device the frame tells the user in a modal box;
    // answer it whenever it shows.
    QTimer answer;
    // A modal box runs its own event loop, in which this timer still fires, so the box is answered
    // even while the code that opened it is blocked. It has to run before the dialog is built.
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QZVMessageBox*>(w); box && box->isVisible())
                box->done(QZVMessageBox::ResultOk);
        }
    });
    answer.start(50);
    {
        // The inner scope destroys the dialog before the shortcut manager is released below.
        QMainDialog dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 20000));
        EXPECT_EQ(QSize(900, 284), xGeometry(&dlg).size());

        QZVAppShortcutManager* m = QSRGlobalShortCut::GetSTObject();
        zvtest::writeFile(home.path() + "/def.xml",
                          "<ROOTITEM><st_item id=\"1\" shortcut=\"100663296*89\"/></ROOTITEM>");
        // The test writes only def.xml; its item 1 has to hold the same keys that xdotool presses
        // below.
        m->loadShortcutData(home.path() + "/none.xml", home.path() + "/def.xml");
        QZVShortCutItem* item = m->appShortcutCombined()->findIdItem(1);
        ASSERT_NE(nullptr, item);
        QSignalSpy spy(item, &QZVShortCutItem::activated);
        ASSERT_TRUE(item->registerHotKey());
        zvtest::pumpEvents(100);
        ASSERT_EQ(0, zvtest::run("xdotool", {"key", "ctrl+shift+y"}).exitCode);
        // Waits for one or more, not for exactly one, so that a double activation reaches the
        // count check below instead of timing out here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 20000));
        zvtest::pumpEvents(500); // a second handler would fire now
        EXPECT_EQ(1, spy.count());
        item->unregisterHotKey();

        // The close button closes at once: no close choice.
        dlg.closeButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 20000));
    }
    // The manager and the item found through it must not be used from here on.
    QSRGlobalShortCut::ReleaseSTObject();
    QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
}
