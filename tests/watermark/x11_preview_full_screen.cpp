// The watermark dialog's full-screen preview on each test desktop: modal and
// over the main window, as the application opens it, it covers the screen in
// the window manager's full-screen state, and Escape brings it back where and
// as large as it was, twice in a row.
#include "QWatermarkDlgEx.h"
#include "QWatermarkViewWgt.h"
#include "QZVBaseButton.h"
#include "WatermarkTestSettings.h"
#include "ZvWindowHints.h"

#include <QGuiApplication>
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

TEST_F(WatermarkPreviewOnDesktop, EscapeBringsTheFullScreenPreviewBackWhereItWas)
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
        ZV_WAIT_TRUE(previewOnScreen(&dlg) == screen);
        EXPECT_TRUE(dlg.isFullScreen());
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
