/*
 * Checks where two kinds of dialog place their bottom row and title buttons, in pixels. The margin
 * around the frame comes from the shared project config, so a test that depends on it sets it
 * before building its dialog, and TearDown puts it back to 0. Title buttons take their size from a
 * strip picture that SetUp writes into the temporary home folder.
 */
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVStandardDialog.h"
#include "ZvTestSupport.h"

#include <QImage>

namespace {

class DialogFrames : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A 4-state strip of 80x40 pixels: each state 20x40, shown at 10x20.
        QImage strip(80, 40, QImage::Format_ARGB32);
        strip.fill(Qt::gray);
        image = homePath() + "/btn_close.png";
        ASSERT_TRUE(strip.save(image));
    }
    void TearDown() override
    {
        // The config object outlives the test, so a margin left at 10 would shift dialogs in later
        // tests. It is reset before the base class tears down.
        QProjectConfig::getProjectConfig()->setTransparentMargins(0);
        TempHomeTest::TearDown();
    }
    QString image;
};

// One past the last pixel, unlike QRect::right(), so gaps come out as plain differences.
int rightEdge(QWidget* w)
{
    return w->x() + w->width();
}

} // namespace

TEST_F(DialogFrames, BottomRowOrderAndPlacement)
{
    QProjectConfig::getProjectConfig()->setTransparentMargins(10);
    QZVStandardDialog dlg;
    dlg.resize(400, 300);
    dlg.setButtonPolicy(QZVStandardDialog::Cancel | QZVStandardDialog::Ok);
    QZVBaseButton* ok = dlg.getPolicyBtn(QZVStandardDialog::Ok);
    QZVBaseButton* cancel = dlg.getPolicyBtn(QZVStandardDialog::Cancel);
    ASSERT_TRUE(ok && cancel);
    const int W = dlg.getValidRect().width();
    EXPECT_EQ(W - 30, rightEdge(ok));
    EXPECT_EQ(ok->x() - 16, rightEdge(cancel));
    const int D = QProjectConfig::getProjectConfig()->dlgBottom();
    // The bottom bar is D high and ends 10 px above the lower edge; the button is centred in it.
    // With D = 50 and a 30 px button, 10 px would remain above it.
    EXPECT_EQ(dlg.getValidRect().height() - 10 - D + (D - ok->height()) / 2, ok->y());

    dlg.setCancelOkLocat(true);
    EXPECT_EQ(W - 30, rightEdge(cancel));
    EXPECT_EQ(cancel->x() - 16, rightEdge(ok));

    // An added button stands rightmost; a later order change puts OK and Cancel behind it.
    QZVBaseButton* extra = dlg.addButton();
    dlg.resetBottomBtnLocation();
    EXPECT_EQ(W - 30, rightEdge(extra));
    dlg.setCancelOkLocat(false);
    EXPECT_EQ(W - 30, rightEdge(ok));
    EXPECT_EQ(3, dlg.bottomButtons().size());

    // Policy 0 removes the added button as well as OK and Cancel, so pointers taken earlier must
    // not be used past this line.
    dlg.setButtonPolicy(0);
    EXPECT_TRUE(dlg.bottomButtons().isEmpty());
    dlg.setButtonPolicy(QZVStandardDialog::Ok);
    EXPECT_EQ(nullptr, dlg.getPolicyBtn(QZVStandardDialog::Cancel));
    EXPECT_EQ(W - 30, rightEdge(dlg.getPolicyBtn(QZVStandardDialog::Ok)));
}

TEST_F(DialogFrames, TitleButtons)
{
    QProjectConfig::getProjectConfig()->setTransparentMargins(10);
    QZVStandardDialog dlg;
    dlg.resize(300, 200);
    dlg.addCloseBtn(image);
    dlg.addCloseBtn(image);
    dlg.addMinBtn(image);
    // Two Close calls and one Min call leave two title buttons: the repeat adds none. Subtracting
    // the bottom row and Close leaves 1.
    EXPECT_EQ(1, dlg.findChildren<QZVBaseButton*>().size() - dlg.bottomButtons().size() - 1);
    dlg.resetControlLocation();
    EXPECT_EQ(QPoint(18, 15), dlg.closeButton()->pos());
    // Close covers x 18 to 27 and a 10 px gap follows, which gives 38.
    EXPECT_EQ(QPoint(38, 15), dlg.minButton()->pos());
    EXPECT_FALSE(dlg.minButton()->isEnabled());
    EXPECT_EQ("Close", dlg.closeButton()->toolTip());
    dlg.setTransDlg(false);
    dlg.resetControlLocation();
    // Without the transparent border both coordinates shrink by 9.
    EXPECT_EQ(QPoint(9, 6), dlg.closeButton()->pos());

    QZVDialogEx ex;
    ex.resize(300, 200);
    ex.addCloseBtn(image);
    // The repeated call creates no second button but still applies its flag, which hides the first
    // one.
    ex.addCloseBtn(image, false);
    ex.addMaxBtn(image);
    EXPECT_EQ(2, ex.findChildren<QZVBaseButton*>().size());
    EXPECT_EQ(QPoint(16, 13), ex.closeButton()->pos());
    EXPECT_TRUE(ex.closeButton()->isHidden());
    // Max stands two steps of 20 from Close, 16 + 40, although no Min button was added.
    EXPECT_EQ(QPoint(56, 13), ex.maxButton()->pos());
    EXPECT_FALSE(ex.maxButton()->isEnabled());
    ex.resize(500, 400);
    EXPECT_EQ(QPoint(16, 13), ex.closeButton()->pos());
}
