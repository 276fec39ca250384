// Drawing over the screen under each window manager, without a compositor:
// outside the drawing area the desktop and the user's windows stay in sight,
// the tool box stays above the drawing window and takes clicks, and a press
// on the drawing area gives it the keyboard.

#include "QDrawScreenDlg.h"
#include "QScreenToolBox.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"
#include "ZvTestSupport.h"
#include "ZvWindowHints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

namespace {

bool wmExposed(QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

std::string wmDescribe(QRgb c)
{
    return QColor(c).name().toStdString();
}

void wmClick(QPoint p)
{
    zvtest::run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

} // namespace

TEST(LiveDrawingUnderWindowManager, DesktopShowsAroundTheDrawingArea)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    const QColor user(30, 170, 90), box(24, 24, 24);
    // A window of the user's, over the whole screen (tiled, on a tiling manager).
    QWidget under;
    under.setWindowTitle("user window");
    zvtest::fillWindow(under, user);
    under.setGeometry(QGuiApplication::primaryScreen()->geometry());
    under.show();
    ZV_WAIT_TRUE(wmExposed(&under));
    const QPoint outside(1500, 850);
    ZV_WAIT_TRUE(zvtest::colourNear(zvtest::screenPixel(outside), user));

    QDrawScreenWgt* surface = new QDrawScreenWgt(nullptr);
    QScreenToolBoxDlg tools;
    surface->setToolBox(tools.drawToolBox());
    QDrawScreenDlg drawing(false);
    drawing.setKeepAbove({&tools});
    drawing.setDrawScreenWgt(surface);
    surface->InitDrawDlg();
    const QRect area(100, 100, 640, 480);
    surface->setDrawRect(area);
    drawing.show();
    tools.move(300, 300);
    tools.show();
    ZV_WAIT_TRUE(wmExposed(&drawing) && wmExposed(&tools));

    // Outside the drawing area: the user's window, not black.
    QRgb seen = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return zvtest::colourNear(seen = zvtest::screenPixel(outside), user); }, 20000))
        << "outside the drawing area the screen shows " << wmDescribe(seen);

    // The tool box shows above the drawing window and takes clicks (read
    // where it lies on the screen: a tiling manager moves it without telling Qt).
    ZV_WAIT_TRUE(ZvWindowHints::rootPosition(tools.winId()) == QPoint(300, 300));
    const QPoint boxTop = QPoint(300, 300) + QPoint(tools.width() / 2, 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return zvtest::colourNear(seen = zvtest::screenPixel(boxTop), box); }, 20000))
        << "the tool box is hidden: " << wmDescribe(seen);
    QAbstractButton* rect = tools.drawToolBox()->shapePicker()->button(QZVItemKind::Rect);
    wmClick(QPoint(300, 300) + rect->mapTo(&tools, rect->rect().center()));
    QZVScreenDrawScene* scene = surface->drawWidget()->drawScene();
    ZV_WAIT_TRUE(scene->drawEnable());

    // A press on the drawing area gives it the keyboard: Escape asks to leave.
    QSignalSpy leave(&drawing, &QDrawScreenDlg::emitLeaveDrawing);
    wmClick(QPoint(600, 500));
    ZV_WAIT_TRUE(drawing.isActiveWindow());
    zvtest::run("xdotool", {"key", "Escape"});
    ZV_WAIT_EQ(leave.count(), 1);
    EXPECT_TRUE(zvtest::colourNear(zvtest::screenPixel(outside), user)) << wmDescribe(zvtest::screenPixel(outside));
    EXPECT_TRUE(zvtest::colourNear(zvtest::screenPixel(boxTop), box)) << "the tool box went under: " << wmDescribe(zvtest::screenPixel(boxTop));

    drawing.setDrawScreenWgt(nullptr);
    surface->setParent(nullptr);
    delete surface;
}
