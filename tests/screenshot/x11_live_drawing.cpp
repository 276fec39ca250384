// Live drawing over the screen on the test display with a compositor: the
// strokes stay on top and let clicks through while drawing is off, and are
// drawn with the real pointer while it is on.

#include "QDrawScreenDlg.h"
#include "QScreenToolBox.h"
#include "QZVScreenDrawWidget.h"
#include "QZVSelectShapeWgt.h"
#include "ZvTestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <memory>

namespace {

class LivePressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

QString liveNum(int v)
{
    return QString::number(v);
}

void liveDrag(QPoint from, QPoint to)
{
    QStringList args{"mousemove", liveNum(from.x()), liveNum(from.y()), "mousedown", "1"};
    for (int i = 1; i <= 5; ++i) {
        const QPoint p = from + (to - from) * i / 5;
        args << "mousemove" << liveNum(p.x()) << liveNum(p.y());
    }
    args << "mouseup" << "1";
    zvtest::run("xdotool", args);
}

bool liveExposed(QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// What the recording front end does with the live drawing windows.
struct LiveDrawingHost
{
    QDrawScreenWgt* surface = nullptr;
    QScreenToolBoxDlg toolDlg;
    QDrawScreenDlg passDlg{true};
    QDrawScreenDlg drawDlg{false};

    LiveDrawingHost()
    {
        surface = new QDrawScreenWgt(nullptr);
        surface->setToolBox(toolDlg.drawToolBox());
        passDlg.hide();
        drawDlg.hide();
        passDlg.setDrawScreenWgt(surface);
    }
    ~LiveDrawingHost()
    {
        passDlg.setDrawScreenWgt(nullptr);
        drawDlg.setDrawScreenWgt(nullptr);
        surface->setParent(nullptr);
        delete surface;
    }
    void detach()
    {
        surface->setParent(nullptr);
        surface->hide();
    }
    void startRecording(const QRect& area)
    {
        surface->InitDrawDlg();
        detach();
        passDlg.setDrawScreenWgt(surface);
        passDlg.show();
        surface->setDrawRect(area);
    }
    void switchDrawing(bool on)
    {
        surface->repaint();
        if (!on)
            surface->cleanAllSelected();
        detach();
        QDrawScreenDlg& unused = on ? passDlg : drawDlg;
        QDrawScreenDlg& used = on ? drawDlg : passDlg;
        unused.setDrawScreenWgt(nullptr);
        unused.hide();
        used.setDrawScreenWgt(surface);
        used.show();
        toolDlg.setVisible(on);
    }
    QZVScreenDrawScene* scene() const { return surface->drawWidget()->drawScene(); }
    QScreenToolBox* box() { return toolDlg.drawToolBox(); }
};

class LiveDrawingX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!zvtest::haveDisplay())
            GTEST_SKIP() << "no X display (run through scripts/test)";
        for (const char* p : {"xdotool", "xprop", "xcompmgr"})
            if (!zvtest::haveProgram(p))
                GTEST_SKIP() << "missing program " << p;
        compositor.reset(new QProcess);
        compositor->start("xcompmgr", QStringList());
        ASSERT_TRUE(compositor->waitForStarted(10000));
    }
    void TearDown() override
    {
        if (compositor) {
            compositor->kill();
            compositor->waitForFinished(5000);
        }
    }
    std::unique_ptr<QProcess> compositor;
};

} // namespace

TEST_F(LiveDrawingX11, StrokesStayAboveAndLetClicksThrough)
{
    LivePressCounter under;
    under.setGeometry(100, 100, 600, 400);
    under.show();
    ZV_WAIT_TRUE(liveExposed(&under));

    LiveDrawingHost host;
    host.startRecording(QRect(0, 0, 1280, 720));
    ZV_WAIT_TRUE(liveExposed(&host.passDlg));

    // Drawing on: a real drag draws one stroke, which is never selected.
    host.switchDrawing(true);
    ZV_WAIT_TRUE(liveExposed(&host.drawDlg));
    host.box()->shapePicker()->button(QZVItemKind::Rect)->click();
    ASSERT_TRUE(host.scene()->drawEnable());
    liveDrag(QPoint(200, 200), QPoint(400, 350));
    ZV_WAIT_EQ(host.scene()->drawItemCount(), 1);
    // The stroke is there from the press on; it is done once the release
    // has come (the events come from another process, in their own time).
    ZV_WAIT_TRUE(host.box()->undoButton()->isEnabled());
    EXPECT_TRUE(host.scene()->selectedItems().isEmpty());

    // Undo removes it; a press far outside the recorded area draws nothing.
    host.box()->undoButton()->click();
    EXPECT_EQ(host.scene()->drawItemCount(), 0);
    liveDrag(QPoint(1400, 800), QPoint(1500, 900));
    QTest::qWait(300);
    EXPECT_EQ(host.scene()->drawItemCount(), 0);
    liveDrag(QPoint(200, 200), QPoint(400, 350));
    ZV_WAIT_EQ(host.scene()->drawItemCount(), 1);
    ZV_WAIT_TRUE(host.box()->undoButton()->isEnabled());

    // Tool off: a drag on the stroke neither selects nor moves it.
    host.box()->shapePicker()->button(QZVItemKind::Rect)->click();
    ASSERT_FALSE(host.scene()->drawEnable());
    QGraphicsItem* stroke = host.scene()->items().isEmpty() ? nullptr : host.scene()->items().first();
    for (QGraphicsItem* it : host.scene()->items())
        if (it->type() == QZVItemKind::Rect)
            stroke = it;
    ASSERT_TRUE(stroke);
    const QPointF at = stroke->pos();
    liveDrag(QPoint(200, 275), QPoint(260, 300));
    QTest::qWait(300);
    EXPECT_TRUE(host.scene()->selectedItems().isEmpty());
    EXPECT_EQ(stroke->pos(), at);

    // Escape asks to leave drawing (the host decides); Return and Enter do
    // nothing, and no key closes a window by itself.
    QSignalSpy leave(&host.drawDlg, &QDrawScreenDlg::emitLeaveDrawing);
    host.drawDlg.activateWindow();
    ZV_WAIT_TRUE(host.drawDlg.isActiveWindow());
    zvtest::run("xdotool", {"key", "Return", "KP_Enter", "Escape"});
    ZV_WAIT_EQ(leave.count(), 1);
    QTest::qWait(300);
    EXPECT_EQ(leave.count(), 1);
    EXPECT_TRUE(host.drawDlg.isVisible());
    EXPECT_TRUE(host.toolDlg.isVisible());

    // Drawing off: the stroke shows in the pass-through window, which stays
    // above and lets a click on the stroke reach the window underneath.
    host.switchDrawing(false);
    ZV_WAIT_TRUE(liveExposed(&host.passDlg));
    EXPECT_FALSE(host.drawDlg.isVisible());
    EXPECT_EQ(host.scene()->drawItemCount(), 1);
    under.presses = 0;
    zvtest::run("xdotool", {"mousemove", "200", "275", "click", "1"});
    ZV_WAIT_EQ(under.presses, 1);
    const zvtest::RunResult state = zvtest::run("xprop", {"-id", liveNum(int(host.passDlg.winId())), "_NET_WM_STATE"});
    EXPECT_TRUE(state.out.contains("_NET_WM_STATE_ABOVE")) << state.out.toStdString();

    // A new recording starts clean, with nothing to undo.
    host.startRecording(QRect(0, 0, 1280, 720));
    EXPECT_EQ(host.scene()->drawItemCount(), 0);
    EXPECT_FALSE(host.box()->undoButton()->isEnabled());
}

namespace {

// Whether the screen at `p` (root coordinates) is within 40 of `c` in every channel.
bool liveScreenNear(QPoint p, QColor c)
{
    return zvtest::colourNear(zvtest::screenPixel(p), c);
}

} // namespace

// On a desktop without a compositor the X server would show the tool box's
// see-through lower half as a black band: the window shows only what it
// paints, the lower half once a tool brings up the style row.
TEST(LiveDrawingToolBoxX11, ShowsOnlyWhatItPaints)
{
    if (!zvtest::haveDisplay())
        GTEST_SKIP() << "no X display (run through scripts/test)";
    const QColor desk(30, 170, 90), box(24, 24, 24);
    QWidget under;
    zvtest::fillWindow(under, desk);
    under.setGeometry(100, 100, 1200, 800);
    under.show();
    ZV_WAIT_TRUE(liveExposed(&under));

    QScreenToolBoxDlg dlg;
    dlg.move(400, 400);
    dlg.show();
    ZV_WAIT_TRUE(liveExposed(&dlg));
    const QPoint upper = dlg.mapToGlobal(QPoint(dlg.width() / 2, 6));
    const QPoint lower = dlg.mapToGlobal(QPoint(dlg.width() / 2, dlg.height() * 3 / 4));
    ZV_WAIT_TRUE(liveScreenNear(upper, box) && liveScreenNear(lower, desk));

    // A tool brings up the style row, which then shows; leaving it hides it again.
    dlg.drawToolBox()->shapePicker()->button(QZVItemKind::Rect)->click();
    ZV_WAIT_TRUE(liveScreenNear(upper, box) && liveScreenNear(lower, box));
    dlg.InitToolBox();
    ZV_WAIT_TRUE(liveScreenNear(lower, desk));
}
