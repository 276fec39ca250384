/*
 * Tests the frameless windows: which edge or corner the mouse is on, maximising and restoring,
 * painting of background, logo and title, the layout hooks, centring and the closing animations.
 * Mouse and resize events are built by hand and sent directly, so positions are exact. Paint
 * results are read as pixels from a grab, which also triggers what is settled at the first paint,
 * such as the logo's place. The last test alone needs a running event loop, because its windows
 * close over time.
 */
#include "QBaseDrawWidget.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {
// Builds a move event whose global position is derived from the local one, so both agree with
// where the window is.
QMouseEvent moveAt(QWidget& w, QPoint local, Qt::MouseButtons buttons = Qt::NoButton)
{
    return QMouseEvent(QEvent::MouseMove, local, w.mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
}

// Counts the calls of the layout hook and lets a test run the edge detection for one point without
// delivering an event. The outcome is then read with cursorAndState.
class Dialog : public QZVDialog
{
public:
    int resets = 0;
    void resetControlLocation() override { ++resets; }
    void arm(QPoint p)
    {
        QMouseEvent e = moveAt(*this, p);
        setCursorAndState(&e);
    }
};

// A global, because resetCb is a plain function that receives only the widget. A test has to set
// it to 0 first.
int g_cbCalls = 0;
void resetCb(QWidget*) { ++g_cbCalls; }
} // namespace

TEST(Frameless, ZonesFollowStretchPolicy)
{
    Dialog d;
    d.setGeometry(100, 100, 300, 200);
    struct Case { QPoint p; QBaseDrawWidget::CursorAndState all, horiz, vert; };
    // Points in a 300 by 200 window with the state expected under each policy. Horizontal
    // stretching gives up the corners altogether instead of treating them as sides, while vertical
    // stretching keeps them. On the left, x = 1 is on the edge and x = 4 is already inside.
    const Case cases[] = {
        {{1, 1}, QBaseDrawWidget::TopLeftState, QBaseDrawWidget::NoneState, QBaseDrawWidget::TopLeftState},
        {{1, 100}, QBaseDrawWidget::LeftState, QBaseDrawWidget::LeftState, QBaseDrawWidget::NoneState},
        {{298, 100}, QBaseDrawWidget::RightState, QBaseDrawWidget::RightState, QBaseDrawWidget::NoneState},
        {{150, 2}, QBaseDrawWidget::TopState, QBaseDrawWidget::NoneState, QBaseDrawWidget::TopState},
        {{150, 197}, QBaseDrawWidget::BottomState, QBaseDrawWidget::NoneState, QBaseDrawWidget::BottomState},
        {{299, 199}, QBaseDrawWidget::BottomRightState, QBaseDrawWidget::NoneState, QBaseDrawWidget::BottomRightState},
        {{296, 0}, QBaseDrawWidget::TopRightState, QBaseDrawWidget::NoneState, QBaseDrawWidget::TopRightState},
        {{0, 199}, QBaseDrawWidget::BottomLeftState, QBaseDrawWidget::NoneState, QBaseDrawWidget::BottomLeftState},
        {{150, 100}, QBaseDrawWidget::NoneState, QBaseDrawWidget::NoneState, QBaseDrawWidget::NoneState},
        {{4, 100}, QBaseDrawWidget::NoneState, QBaseDrawWidget::NoneState, QBaseDrawWidget::NoneState},
    };
    for (const Case& c : cases) {
        d.setStretchPolicy(QBaseDrawWidget::AllStretch);
        // Armed again after each change of policy, so that the state read next belongs to that
        // policy.
        d.arm(c.p);
        EXPECT_EQ(c.all, d.cursorAndState()) << c.p.x() << "," << c.p.y();
        d.setStretchPolicy(QBaseDrawWidget::HorizontalStretch);
        d.arm(c.p);
        EXPECT_EQ(c.horiz, d.cursorAndState()) << c.p.x() << "," << c.p.y();
        d.setStretchPolicy(QBaseDrawWidget::VerticalStretch);
        d.arm(c.p);
        EXPECT_EQ(c.vert, d.cursorAndState()) << c.p.x() << "," << c.p.y();
    }
    d.setStretchPolicy(QBaseDrawWidget::AllStretch);
    d.arm({1, 100});
    EXPECT_EQ(Qt::SizeHorCursor, d.cursor().shape());
    d.arm({1, 1});
    EXPECT_EQ(Qt::SizeFDiagCursor, d.cursor().shape());
    d.arm({296, 0});
    EXPECT_EQ(Qt::SizeBDiagCursor, d.cursor().shape());
    // Transparent margins and the offset move the zones.
    d.setTransparentW(10);
    d.setStretchOffset(2);
    // With a margin of 10 and an offset of 2, the left edge is found at x = 8. The old place, x =
    // 1, now lies in the transparent margin and gives nothing.
    d.arm({8, 100});
    EXPECT_EQ(QBaseDrawWidget::LeftState, d.cursorAndState());
    d.arm({1, 100});
    EXPECT_EQ(QBaseDrawWidget::NoneState, d.cursorAndState());
}

TEST(Frameless, DoubleClickMaximisesOnlyWithAllStretch)
{
    Dialog d;
    d.setGeometry(100, 100, 300, 200);
    // The global point is the local one plus the window's corner: 50 + 100 and 10 + 100.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(50, 10), QPointF(150, 110), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    d.setStretchPolicy(QBaseDrawWidget::HorizontalStretch);
    QApplication::sendEvent(&d, &dbl);
    EXPECT_FALSE(d.isMaxSize());
    d.setStretchPolicy(QBaseDrawWidget::VerticalStretch);
    QApplication::sendEvent(&d, &dbl);
    EXPECT_FALSE(d.isMaxSize());
    d.setStretchPolicy(QBaseDrawWidget::AllStretch);
    QApplication::sendEvent(&d, &dbl);
    EXPECT_TRUE(d.isMaxSize());
    // No resize state may be left over once the window is maximised.
    EXPECT_EQ(QBaseDrawWidget::NoneState, d.cursorAndState());
    QApplication::sendEvent(&d, &dbl);
    EXPECT_FALSE(d.isMaxSize());
    // The second double click has to bring back the exact geometry from before.
    EXPECT_EQ(QRect(100, 100, 300, 200), d.geometry());

    // A plain kit widget swallows the double click and never maximises.
    QZVWidget parent;
    QZVWidget child(&parent);
    QMouseEvent dbl2(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&child, &dbl2);
    // Accepted means that the event does not travel on to the parent.
    EXPECT_TRUE(dbl2.isAccepted());
    EXPECT_FALSE(child.isMaxSize());
    EXPECT_EQ(QBaseDrawWidget::NoStretch, child.stretchPolicy());
}

TEST(Frameless, ReleaseBringsLowWindowBack)
{
    Dialog d;
    d.resize(300, 200);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    d.move(100, avail.bottom() - 10);
    QMouseEvent rel(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&d, &rel);
    // The release finds the top only 10 above the bottom of the available area and lifts it to the
    // default distance of 40; the x position stays.
    EXPECT_EQ(QPoint(100, avail.bottom() - 40), d.pos());
    d.setMoveChangeCorrect(25);
    d.move(100, avail.bottom() - 10);
    QApplication::sendEvent(&d, &rel);
    EXPECT_EQ(QPoint(100, avail.bottom() - 25), d.pos());
    d.move(100, 300);
    QApplication::sendEvent(&d, &rel);
    // A window that is high enough must not be moved by a release.
    EXPECT_EQ(QPoint(100, 300), d.pos());
}

TEST(Frameless, PaintBackgroundTitleAndLogo)
{
    QZVWidget w;
    w.resize(200, 100);
    w.setBackgrounColor(QColor(10, 20, 30));
    QImage img = w.grab().toImage();
    EXPECT_EQ(qRgb(10, 20, 30), img.pixel(100, 50) | 0xFF000000);

    // Background image cut as a nine-grid: the corner keeps its colour
    // at natural size.
    QImage bg(120, 60, QImage::Format_ARGB32);
    // At double resolution the 120 by 60 picture stands for 60 by 30, and the red 20 by 20 patch
    // for a corner of 10 by 10.
    bg.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            bg.setPixel(x, y, qRgb(255, 0, 0));
    w.setBackgroundImage(bg, true);
    // The second argument also makes the window take the picture's size as size and minimum, and
    // allows stretching in all directions.
    EXPECT_EQ(QSize(60, 30), w.size());
    EXPECT_EQ(QSize(60, 30), w.minimumSize());
    EXPECT_EQ(QBaseDrawWidget::AllStretch, w.stretchPolicy());
    w.resize(300, 200);
    img = w.grab().toImage();
    EXPECT_EQ(qRgb(255, 0, 0), img.pixel(3, 3));
    // Scaling the whole picture would enlarge the corner 300 / 60 = 5 times across and more than 6
    // times down, and (15, 15) would be red.
    EXPECT_EQ(qRgb(0, 0, 255), img.pixel(15, 15)); // outside the 10x10 corner
    EXPECT_EQ(qRgb(0, 0, 255), img.pixel(150, 100));

    // Logo with left -1 is centred once and stays put.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::green);
    // A left of -1 asks for centring, and the zero size is taken from the image: 40 by 20 becomes
    // 20 by 10.
    w.setLogoRect(QRect(-1, 5, 0, 0));
    w.setLogoImage(logo);
    w.grab();
    EXPECT_EQ(QRect((300 - 20) / 2, 5, 20, 10), w.logoRect());
    w.resize(400, 200);
    w.grab();
    // Centring again for the new width would give x = 190 instead of 140.
    EXPECT_EQ(QRect((300 - 20) / 2, 5, 20, 10), w.logoRect());
}

TEST(Frameless, TitleDefaultsInsideMargins)
{
    QZVWidget w;
    w.resize(200, 80);
    w.setBackgrounColor(Qt::white);
    QPalette pal = w.palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    w.setPalette(pal);
    w.setTransparentW(10, 30, 10, 10);
    // Taken before the title is set; every pixel that differs afterwards belongs to the text.
    QImage empty = w.grab().toImage();
    // Far wider than the 180 pixels between the side margins, so the title has to be cut to stay
    // inside.
    w.setDlgTitle("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    QImage titled = w.grab().toImage();
    // These start values lie outside the picture, so the first differing pixel replaces them all.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < titled.height(); ++y)
        for (int x = 0; x < titled.width(); ++x)
            if (titled.pixel(x, y) != empty.pixel(x, y)) {
                minX = std::min(minX, x); maxX = std::max(maxX, x);
                minY = std::min(minY, y); maxY = std::max(maxY, y);
            }
    // With no title painted, the values would still be 1000 and -1 and would pass all four checks
    // below.
    ASSERT_GE(maxX, 0);
    EXPECT_GE(minX, 10);
    EXPECT_LT(maxX, 190);
    EXPECT_GE(minY, 30);
    // The text has to stay in the 20 rows below the top margin of 30.
    EXPECT_LT(maxY, 50);
}

TEST(Frameless, ShowAndResizeRunLayoutHooks)
{
    Dialog d;
    g_cbCalls = 0;
    d.setUiResetLocationCb(resetCb);
    d.resize(250, 150);
    // Read after the resize, which may run the hook itself; only the event sent by hand is to be
    // counted.
    const int before = d.resets;
    QResizeEvent re(QSize(260, 150), QSize(250, 150));
    QApplication::sendEvent(&d, &re);
    EXPECT_EQ(before + 1, d.resets);
    EXPECT_GE(g_cbCalls, 1);
    EXPECT_FALSE(d.isSupportSystemReize());
    d.setVideoPlayerFrameMode(true);
    // The corner points are inclusive: a full 250 by 150 window would end at (249, 149), so in
    // this mode the bottom row is left out.
    EXPECT_EQ(QRect(QPoint(0, 0), QPoint(249, 148)), d.getValidRect());
}

TEST(Frameless, CenterDlgOverWindow)
{
    QZVWidget w;
    w.setGeometry(200, 150, 400, 300);
    QDialog dlg;
    dlg.resize(101, 51);
    w.CenterDlg(dlg);
    // Halves are rounded down: 299 / 2 = 149 and 249 / 2 = 124, so the dialog lands at (349, 274).
    EXPECT_EQ(QPoint(200 + (400 - 101) / 2, 150 + (300 - 51) / 2), dlg.pos());
    w.move(-500, -500);
    w.CenterDlg(dlg);
    // Kept whole on the screen.
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(avail.topLeft(), dlg.pos());
}

TEST(Frameless, PanImageTilesAtNaturalSize)
{
    QImage src(20, 20, QImage::Format_ARGB32);
    src.fill(Qt::white);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            src.setPixel(x, y, qRgb(255, 0, 0)); // a red mark at the tile's top-left
    // With a ratio of 2 the tile measures 10 by 10 and the red mark 3 by 3, which is why (5, 5) is
    // white.
    src.setDevicePixelRatio(2.0);
    QImage out(25, 12, QImage::Format_ARGB32);
    out.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels of out are read.
        QPainter p(&out);
        QZVWidget w;
        w.drawPanImage(&p, QRect(0, 0, 25, 12), QRect(0, 0, 10, 10), &src);
    }
    // Tiles start at x 0, 10 and 20 (the last one cut to 5).
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(10, 0));
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(20, 0));
    EXPECT_EQ(qRgb(255, 255, 255), out.pixel(5, 5));
    EXPECT_EQ(qRgb(255, 0, 0), out.pixel(0, 10)); // second row
}

TEST(Frameless, CloseAnimationsCloseTheWindow)
{
    QWidget a;
    // Top 100 and height 100 put the middle at 150, where the window is to end up.
    a.setGeometry(100, 100, 200, 100);
    a.show();
    QDialogColseAnimation::startCloseGeometryAnimation(a);
    // A minimum size would keep the window from shrinking to no height.
    EXPECT_EQ(QSize(0, 0), a.minimumSize());
    QWidget b;
    b.show();
    // The offscreen platform warns on every opacity step; keep the log clean.
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QDialogColseAnimation::ColseTransparentAnimation(b);
    QElapsedTimer t;
    t.start();
    // Runs the event loop until both windows are gone. The limit of 2 seconds turns an animation
    // that does not finish into a failed check instead of a hang.
    while (t.elapsed() < 2000 && (a.isVisible() || b.isVisible()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Put back before the checks, so that later messages are reported again.
    qInstallMessageHandler(old);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    // The geometry animation ends with no height at the old middle.
    EXPECT_EQ(150, a.geometry().top());
    EXPECT_EQ(0, a.geometry().height());
}
