/*
 * Exercises two message dialogs in process, without running them modally. One reports its check
 * box through a bool pointer supplied by the caller, the other writes straight into the installed
 * project settings. Layout is compared pixel by pixel, so a test first fixes the sizes, then calls
 * resetControlLocation() and only then reads positions. The transparent margin and the installed
 * settings are shared by the whole process, which is why the fixture resets both after each test.
 */
#include "QAskTipDlg.h"
#include "QGameTipsDlg.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QLabel>

namespace {

class TipDialogs : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        // CheckBoxPlacement raises this to 10; left there, it would shift the expected pixels of
        // later tests.
        QProjectConfig::getProjectConfig()->setTransparentMargins(0);
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
};

} // namespace

TEST_F(TipDialogs, AskVariableFollowsTheBox)
{
    QAskTipDlg dlg;
    EXPECT_EQ("Zenvora Screen Recorder", dlg.getTitle());
    EXPECT_EQ("Don't remind me", dlg.askCheckBox()->text());
    // Starts as true so that the next check proves SetAskVar itself writes the state of the
    // unticked box, not just the later clicks.
    bool dont = true;
    dlg.SetAskVar(&dont);
    EXPECT_FALSE(dont);
    dlg.askCheckBox()->click();
    EXPECT_TRUE(dont);
    dlg.askCheckBox()->click();
    EXPECT_FALSE(dont);

    QAskTipDlg unbound;
    unbound.SetAskVar(nullptr);
    unbound.askCheckBox()->click(); // nothing bound: nothing written
    EXPECT_TRUE(unbound.askCheckBox()->isChecked());
}

TEST_F(TipDialogs, CheckBoxPlacement)
{
    QProjectConfig::getProjectConfig()->setTransparentMargins(10);
    QAskTipDlg dlg;
    dlg.setMessage("Delete this task?");
    dlg.resize(400, 200);
    dlg.resetControlLocation();
    const int h = dlg.askCheckBox()->height();
    // The box is centred in a band 50 high that ends 10 above the bottom edge. With h = 20 the
    // band starts at 140 and the box at 140 + 15 = 155.
    EXPECT_EQ(QPoint(30, 200 - 10 - 50 + (50 - h) / 2), dlg.askCheckBox()->pos());

    const int before = dlg.askCheckBox()->width();
    dlg.SetAskText("Delete local file(s) as well, and never ask again");
    // The new text must widen the box at once, before any further layout call.
    EXPECT_GT(dlg.askCheckBox()->width(), before);

    dlg.SetDlgStyle(QAskTipDlg::CheckBoxUnderText);
    dlg.resetControlLocation();
    const QRect text = dlg.getTextRect();
    const QZVMessageBoxOption opt = dlg.getMessageBoxOption();
    // F is the height the box is centred in, starting 20 above the bottom of the text. With a
    // height of 200, text bottom 100, dlgBottom 50 and h = 20, F is 60 and the box sits at 100 -
    // 20 + 20 = 100.
    const int F = dlg.height() - text.bottom() - opt.dlgBottom - 10 + 20;
    const int x = dlg.getMessageIcon() == QZVMessageBox::NoIcon ? text.left() + 20 : text.left();
    EXPECT_EQ(QPoint(x, text.bottom() - 20 + (F - h) / 2), dlg.askCheckBox()->pos());
}

TEST_F(TipDialogs, GameTipsWriteTheGeneralSetting)
{
    auto* settings = new QProjectSetting();
    // Installed before the dialog is built, because the box takes its first state from these
    // settings.
    QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    settings->q_general.bWarningGameRecording = true;

    QGameTipsDlg dlg;
    EXPECT_EQ(QSize(410, 162), dlg.size());
    EXPECT_FALSE(dlg.m_chkRemind->isChecked());
    EXPECT_EQ("Game Recording Tips:", dlg.m_labTip->text());
    dlg.m_btnOK->resize(80, 24);
    dlg.resetControlLocation();
    // 410 - 80 - 20 = 310 and 162 - 24 - 13 = 125: the fixed button size above makes the corner
    // distances exact.
    EXPECT_EQ(QPoint(310, 125), dlg.m_btnOK->pos());
    EXPECT_EQ(QPoint(20, 20), dlg.m_labTip->pos());
    // The -1 gives the last pixel row of the label, as QRect::bottom() does; the text starts 10
    // below that row.
    EXPECT_EQ(dlg.m_labTip->y() + dlg.m_labTip->height() - 1 + 10, dlg.m_labText->y());

    // Ticking turns the warning off at once, whatever ends the dialog.
    dlg.m_chkRemind->click();
    EXPECT_FALSE(settings->q_general.bWarningGameRecording);
    dlg.m_chkRemind->click();
    EXPECT_TRUE(settings->q_general.bWarningGameRecording);

    settings->q_general.bWarningGameRecording = false;
    QGameTipsDlg again;
    // The box shows the opposite of the setting, so a warning already off opens ticked.
    EXPECT_TRUE(again.m_chkRemind->isChecked());
}
