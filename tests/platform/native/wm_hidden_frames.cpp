// A picture of the screen taken while the window manager lets a hidden window
// of the program go (openbox, and i3 in the second run). A manager does it in
// steps: i3 puts the window back at the root first and destroys its frame
// after, so for a moment the frame stands, empty, with nothing tying it to the
// window. Where the window stood, the picture shows the desktop all the same.
#include "ZvBackdrop.h"
#include "ZvNativeWindow.h"
#include "ZvTestSupport.h"
#include "ZvWindowHints.h"

#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

// Left out by the caller, as the screenshot leaves the main window out, or
// only hidden, as before the region pick: the same picture either way.
TEST(HiddenFrames, PictureShowsTheDesktopWhereTheEmptyFrameStands)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xsetroot");
    ASSERT_EQ(zvtest::runningWindowManager(), zvtest::windowManager());
    const QColor desktop(40, 120, 60);
    zvtest::run("xsetroot", {"-solid", desktop.name()});
    const QRect at(500, 300, 600, 400);

    for (const bool leftOut : {true, false}) {
        SCOPED_TRACE(leftOut ? "left out" : "hidden");
        QWidget w;
        w.setWindowTitle("hidden frames");
        w.setGeometry(at);
        ZvWindowHints::floatAtOwnGeometry(&w);
        zvtest::fillWindow(w, QColor(220, 30, 30));
        zvtest::showExposed(w);
        const quintptr id = w.internalWinId();
        ZV_WAIT_TRUE(ZvNativeWindow::topLevelOf(id) != id);
        const quintptr frame = ZvNativeWindow::topLevelOf(id);
        const QPoint inside = ZvWindowHints::rootPosition(id) + QPoint(300, 200);
        ZV_WAIT_TRUE(zvtest::colourNear(zvtest::screenPixel(inside), QColor(220, 30, 30), 8));

        {
            zvtest::HeldWindowManager manager;
            ASSERT_TRUE(manager.held()) << "no window manager found for this display";
            w.hide();
            // The manager's first step, taken here for it: the window back at
            // the root, its frame left standing.
            xcb_connection_t* c = QX11Info::connection();
            xcb_reparent_window(c, xcb_window_t(id), xcb_window_t(QX11Info::appRootWindow()), int16_t(at.x()),
                                int16_t(at.y()));
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            ASSERT_EQ(ZvNativeWindow::topLevelOf(id), id);
            ASSERT_TRUE(ZvWindowHints::viewable(frame));
            ASSERT_FALSE(zvtest::colourNear(zvtest::screenPixel(inside), desktop, 8)) << "the frame shows nothing";

            ZvBackdrop picture;
            ASSERT_TRUE(picture.grab(QRect(0, 0, 1920, 1080), leftOut ? QList<quintptr>{id} : QList<quintptr>{}));
            for (const QPoint& p : {inside, at.topLeft() + QPoint(20, 20), at.bottomRight() - QPoint(20, 20)})
                EXPECT_TRUE(zvtest::colourNear(picture.image().pixel(p), desktop, 8))
                    << "at " << p.x() << "," << p.y() << ": " << QColor(picture.image().pixel(p)).name().toStdString();
        }
        ZV_WAIT_TRUE(!ZvWindowHints::viewable(frame));
    }
}
