#include "QZVBaseButton.h"
#include "QZVMessageDlg.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Runs a message box with the style and clicks the chosen button with xdotool.
int clickThrough(unsigned style, int which)
{
    QZVMessageDlg dlg;
    dlg.SetMessage("Delete the recording?");
    dlg.SetMessageStyle(style);
    QTimer::singleShot(600, [&] {
        QZVBaseButton* b = which == 0 ? dlg.okButton() : which == 1 ? dlg.cancelButton() : dlg.closeButton();
        const QPoint c = b->mapToGlobal(b->rect().center());
        zvtest::run("xdotool", {"mousemove", QString::number(c.x()), QString::number(c.y())});
        zvtest::pumpEvents(200);
        zvtest::run("xdotool", {"click", "1"});
    });
    // Never hang the run if the click went astray.
    QTimer::singleShot(8000, &dlg, [&] { dlg.done(-1); });
    return dlg.exec();
}

} // namespace

TEST(MessageDlgX11, RealClicksEndTheDialogWithTheButtonCodes)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("xdotool");
    EXPECT_EQ(0x10000, clickThrough(0x412, 1));  // NO
    EXPECT_EQ(0x200000, clickThrough(0x412, 2)); // close
    EXPECT_EQ(0x400, clickThrough(0, 0));        // OK
}
