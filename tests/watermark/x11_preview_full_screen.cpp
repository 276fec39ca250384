// The watermark dialog's full-screen preview on each test desktop: modal and
// over the main window, as the application opens it, it covers the screen in
// the window manager's full-screen state, and Escape brings it back where and
// as large as it was, twice in a row.
#include "QWatermarkDlgEx.h"
#include "QWatermarkViewWgt.h"
#include "QZVBaseButton.h"
#include "WatermarkTestSettings.h"
#include "ZvWindowHints.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

using wmtest::WatermarkTest;

namespace {

// Where the X server shows the window's content, and its size.
QRect previewOnScreen(QWidget* w)
{
    const quintptr wid = w->window()->internalWinId();
    return QRect(ZvWindowHints::rootPosition(wid), ZvWindowHints::windowSize(wid));
}

bool previewExposed(QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

class WatermarkPreviewOnDesktop : public WatermarkTest
{
protected:
    void roundTrips(bool managed);
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        ZV_REQUIRE_PROGRAM("xdotool");
        WatermarkTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080))
            << "the test display must be 1920x1080";
    }
};

} // namespace

// Full screen and back twice, as the user asks for it; `managed`: a window manager
// runs, which grants and takes away the full-screen state (without one the dialog
// covers the screen itself).
void WatermarkPreviewOnDesktop::roundTrips(bool managed)
{
    // The main window the dialog belongs to, as the application's.
    QWidget main;
    main.setWindowTitle("main");
    zvtest::fillWindow(main, QColor(60, 60, 60));
    main.setGeometry(200, 150, 900, 284);
    zvtest::showExposed(main);

    QWatermarkDlgEx dlg(&main);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.move(420, 230);
    dlg.show();
    ZV_WAIT_TRUE(previewExposed(&dlg));
    // Where the manager put it, once it stands still.
    QRect normal;
    ZV_WAIT_TRUE([&] {
        const QRect was = normal;
        normal = previewOnScreen(&dlg);
        return normal.size() == QSize(850, 620) && normal == was;
    }());
    // A dialog of its main window before and after.
    const QList<QByteArray> types = ZvWindowHints::windowTypes(dlg.internalWinId());
    ASSERT_TRUE(types.contains("_NET_WM_WINDOW_TYPE_DIALOG"));
    const QRect screen(0, 0, 1920, 1080);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dlg.m_btnFullScreen->click();
        ZV_WAIT_EQ(previewOnScreen(&dlg), screen);
        EXPECT_TRUE(dlg.isFullScreen());
        if (managed)
            ZV_WAIT_TRUE(ZvWindowHints::fullScreenState(dlg.internalWinId()));
        ZV_WAIT_EQ(dlg.findChild<QWatermarkViewWgt*>()->geometry(), QRect(QPoint(0, 0), screen.size()));
        EXPECT_TRUE(dlg.m_btnOK->isHidden());

        dlg.activateWindow();
        ZV_WAIT_TRUE(dlg.isActiveWindow());
        zvtest::xdotool({"key", "Escape"}, 0);
        ZV_WAIT_TRUE(!dlg.isFullScreen());
        ZV_WAIT_EQ(previewOnScreen(&dlg), normal);
        ZV_WAIT_TRUE(!ZvWindowHints::fullScreenState(dlg.internalWinId()));
        EXPECT_TRUE(dlg.isVisible()) << "Escape in full screen closed the dialog";
        EXPECT_FALSE(dlg.m_btnOK->isHidden());
        ZV_WAIT_EQ(ZvWindowHints::windowTypes(dlg.internalWinId()), types);
        // Still there a moment later: no late move of the manager's.
        zvtest::pumpEvents(300);
        EXPECT_EQ(previewOnScreen(&dlg), normal);
    }
}

TEST_F(WatermarkPreviewOnDesktop, EscapeBringsTheFullScreenPreviewBackWhereItWas)
{
    roundTrips(true);
}

// The same on an X server without any window manager (a display of the test's own,
// this test program run on it once more).
TEST_F(WatermarkPreviewOnDesktop, FullScreenPreviewWithoutAWindowManager)
{
    if (qEnvironmentVariableIsSet("ZV_TEST_BARE_DISPLAY")) {
        ASSERT_EQ(QString(), zvtest::runningWindowManager());
        roundTrips(false);
        return;
    }
    if (zvtest::windowManager() != QLatin1String("openbox"))
        GTEST_SKIP() << "its own display is the same on every desktop";
    ZV_REQUIRE_PROGRAM("Xvfb");
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        server.waitForReadyRead(50);
        number += server.readAllStandardOutput();
        return number.contains('\n');
    }, 20000)) << "the display did not start";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    env.insert("ZV_TEST_BARE_DISPLAY", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WatermarkPreviewOnDesktop.FullScreenPreviewWithoutAWindowManager"});
    const bool ended = child.waitForFinished(180000);
    const QByteArray out = child.readAll();
    if (!ended)
        child.kill();
    server.terminate();
    server.waitForFinished(10000);
    EXPECT_TRUE(ended && child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test")) << out.constData();
}
