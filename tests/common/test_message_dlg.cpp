/*
 * Checks the message box: which buttons a style word selects, which codes they return, how the box
 * sizes itself to its text, and the blocking ShowMessage call. The first two tests show the dialog
 * without a modal loop and read texts, geometry and result() directly. The last one blocks, so
 * timers set up beforehand have to act on the box while it is open.
 */
#include "QZVBaseButton.h"
#include "QZVMessageDlg.h"
#include "ZvSkinFonts.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>

TEST(MessageDlg, ButtonsAndResultsFollowTheStyleWord)
{
    // The hundreds digit picks the buttons: 0x412 gives YES and NO despite its lower digits, and 4
    // and 5 give the same pair. A firstCode of -1 marks a button that does not close the box.
    // 0x700 and 0x300 show the same texts, but the second button returns the code of NO for one
    // and of Cancel for the other.
    const struct { unsigned style; const char* first; const char* second; int firstCode; int secondCode; } cases[] = {
        {0x000, "OK", nullptr, 0x400, 0},
        {0x100, "OK", "Cancel", 0x400, 0x400000},
        {0x412, "YES", "NO", 0x4000, 0x10000},
        {0x500, "YES", "NO", 0x4000, 0x10000},
        {0x700, "Restart", "Restart Later", -1, 0x10000},
        {0x300, "Restart", "Restart Later", -1, 0x400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        QZVMessageDlg dlg;
        dlg.SetMessage("Short");
        dlg.SetMessageStyle(c.style);
        dlg.show();
        EXPECT_EQ(c.first, dlg.okButton()->text());
        EXPECT_EQ(c.second != nullptr, dlg.cancelButton()->isVisible());
        const int W = dlg.width(), H = dlg.height();
        EXPECT_EQ(QSize(80, 25), dlg.okButton()->size());
        EXPECT_EQ(H - 40, dlg.okButton()->y());
        if (c.second) {
            EXPECT_EQ(c.second, dlg.cancelButton()->text());
            // Two 80 px buttons: OK runs from W - 190 to W - 110, then a 10 px gap, then Cancel up
            // to W - 20. A lone OK ends at W - 25.
            EXPECT_EQ(W - 100, dlg.cancelButton()->x());
            EXPECT_EQ(W - 190, dlg.okButton()->x());
        } else {
            EXPECT_EQ(W - 105, dlg.okButton()->x());
        }
        // No button returns -7, so a code read after the click must come from that click.
        dlg.setResult(-7);
        dlg.okButton()->click();
        if (c.firstCode < 0) {
            EXPECT_TRUE(dlg.isVisible()); // "Restart" leaves the dialog open
        } else {
            EXPECT_EQ(c.firstCode, dlg.result());
        }
        if (c.second) {
            // The first button may have closed the box, and it has to be visible again for the
            // next click.
            dlg.show();
            dlg.cancelButton()->click();
            EXPECT_EQ(c.secondCode, dlg.result());
        }
        dlg.show();
        dlg.closeButton()->click();
        // The close button has its own code, the same for every style in the table.
        EXPECT_EQ(0x200000, dlg.result());
        EXPECT_EQ(QPoint(13, 13), dlg.closeButton()->pos());
    }
}

TEST(MessageDlg, SizesToTheMessage)
{
    // Has to run before the dialogs and the metrics below, since both must measure with the same
    // fonts.
    zvLoadSkinFonts();
    QZVMessageDlg shortDlg;
    shortDlg.SetMessage("Saved.");
    shortDlg.show();
    EXPECT_EQ(QSize(262, 162), shortDlg.size());
    EXPECT_EQ("Screen Recorder", shortDlg.title());
    QFont f("Tahoma");
    f.setPixelSize(12);
    const int T = QFontMetrics(f).boundingRect("Saved.").width();
    // The text is centred in 261 px: a text 41 px wide would start at 110.
    EXPECT_EQ((261 - T) / 2, shortDlg.messageRect().left());
    // Built from two corners, both included: x 33 to 228 is 196 px, y 7 to 28 is 22 px.
    EXPECT_EQ(QRect(QPoint(33, 7), QPoint(262 - 34, 28)), shortDlg.titleRect());
    EXPECT_FALSE(shortDlg.hasIcon());

    // Wider than 520 px on one line: wrapped at 521, dialog 601 wide.
    QString wide;
    // Stops well above 520, so trimming the last blank cannot bring the text back under the limit.
    while (QFontMetrics(f).boundingRect(wide).width() <= 560)
        wide += "recording ";
    QZVMessageDlg wideDlg;
    wideDlg.SetMessage(wide.trimmed());
    wideDlg.show();
    EXPECT_EQ(601, wideDlg.width());
    // 40 px on both sides of the 521 px text make up the 601.
    EXPECT_EQ(40, wideDlg.messageRect().left());
    EXPECT_EQ(521, wideDlg.messageRect().width());
    // The same width and wrapping as the dialog uses, with a height too large to limit the result.
    const int Th = QFontMetrics(f).boundingRect(QRect(0, 0, 521, 100000), Qt::TextWordWrap, wide.trimmed()).height();
    EXPECT_EQ(Th + 1, wideDlg.messageRect().height());

    // With an icon the text moves right and the dialog widens by 123.
    QZVMessageDlg iconDlg;
    iconDlg.SetMessage(wide.trimmed());
    // The 0x30 part brings the icon; 0x002 alone is tried further down.
    iconDlg.SetMessageStyle(0x032);
    iconDlg.show();
    EXPECT_TRUE(iconDlg.hasIcon());
    EXPECT_EQ(92, iconDlg.messageRect().left());
    EXPECT_EQ(478 + 123, iconDlg.width());

    // The kind bits alone show no icon.
    QZVMessageDlg noKind;
    noKind.SetMessageStyle(0x002);
    noKind.show();
    EXPECT_FALSE(noKind.hasIcon());
}

TEST(MessageDlg, ShowMessageKeepsTheDefaultTitleAndReturnsTheCode)
{
    QString title;
    // Set before ShowMessage, which blocks; the timer fires inside the box's own event loop.
    QTimer::singleShot(50, [&] {
        if (auto* dlg = qobject_cast<QZVMessageDlg*>(QApplication::activeModalWidget())) {
            title = dlg->title();
            dlg->okButton()->click();
        }
    });
    // Never hang the run if the box was not found in time.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* dlg = qobject_cast<QZVMessageDlg*>(QApplication::activeModalWidget()))
            dlg->done(-1);
    });
    // Closing with -1 turns a hang into a failed comparison, as 0x400 is expected. The timer is
    // local, so it cannot fire after the test.
    guard.start(5000);
    EXPECT_EQ(0x400, ShowMessage(QString("Done"), QString(), 0, false));
    EXPECT_EQ("Screen Recorder", title);
}
