// The floating format preset panel of the format pages, its compact panes and
// the pages' preset row mapping.
#include "FormatSetFixture.h"
#include "QBaseFormatSettingWgt.h"
#include "QFormatSetWgt.h"
#include "QTips.h"
#include "QZVBaseButton.h"
#include "QZVSDComboBox.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

using namespace formatset;

namespace {

// The panel as the Video page sets it up (the Audio page: audio only, audio tab).
struct Panel
{
    explicit Panel(bool audioPage = false)
    {
        // The audio-only mode is set before the tab is chosen and before an encoder arrives, so
        // the panel is already in its page's state when a test calls setEncoderInfo.
        if (audioPage)
            wgt.SetIsOnlyAudio(true);
        wgt.SelectWidget(!audioPage);
        wgt.setInitSetModel(SetModel0);
        // The layout checks below rely on this size: centre line at x = 300, last pixel at (599,
        // 159).
        wgt.resize(600, 160);
        // Quality shown as a percentage, bit rate free to follow the source.
        enc.video.Default.Quality = 60;
        enc.video.formatAuto = AutoVBitRate;
        enc.video.sourceFile = true;
    }
    // Declared before the panel and therefore destroyed after it, so the encoders outlive the
    // widget they are handed to.
    Encoders enc;
    QFormatSetWgt wgt;
};

} // namespace

// Models 1 and 2 swap places in the list, and values outside the known models, such as 7 and -1,
// land on row 2 just like model 1.
TEST(FormatPresetPanel, PresetRowsOfThePages)
{
    QBaseFormatSettingWgt page;
    const struct
    {
        int model;
        int row;
    } rows[] = {{0, 0}, {1, 2}, {2, 1}, {7, 2}, {-1, 2}};
    for (const auto& r : rows)
        EXPECT_EQ(r.row, page.GetPresetCmbIndex(FormatSetModel(r.model))) << r.model;
    EXPECT_EQ(QString(), page.GetTagName());
}

TEST(FormatPresetPanel, AudioOnlyEncoderCentresTheAudioTab)
{
    Panel p(true);
    p.wgt.setEncoderInfo(p.enc.audio, false);
    EXPECT_EQ(int(EditAudio), p.wgt.editModel());
    QZVBaseButton* audio = p.wgt.audioButton();
    // The panel is not shown in this test, so isVisible() would be false for each child.
    // isHidden() tells which ones were hidden explicitly.
    EXPECT_TRUE(p.wgt.videoButton()->isHidden());
    EXPECT_FALSE(audio->isHidden());
    // With the video button gone the audio button stands in the middle: one 80 px wide would start
    // at (600 - 80) / 2 = 260.
    EXPECT_EQ(QPoint((600 - audio->width()) / 2, 20), audio->pos());
    // The audio tab is shown, so its button is the disabled one.
    EXPECT_FALSE(audio->isEnabled());
    EXPECT_TRUE(p.wgt.videoPane()->isHidden());
    EXPECT_EQ(p.wgt.audioPane()->getCurSetModel(), p.wgt.GetCurrentPresetModel());
    // A preset set on the container has to reach the pane as well, so both are asked afterwards.
    p.wgt.OnSetFormatSetMode(SetModel2);
    EXPECT_EQ(SetModel2, p.wgt.GetCurrentPresetModel());
    EXPECT_EQ(SetModel2, p.wgt.audioPane()->getCurSetModel());
}

TEST(FormatPresetPanel, VideoEncoderLayoutTabsAndReset)
{
    Panel p;
    p.wgt.setEncoderInfo(p.enc.video, false);
    p.wgt.show();
    QZVBaseButton* video = p.wgt.videoButton();
    QZVBaseButton* audio = p.wgt.audioButton();
    // The two tab buttons meet at the centre line: the video button ends there and the audio
    // button starts there.
    EXPECT_EQ(QPoint(300 - video->width(), 20), video->pos());
    EXPECT_EQ(QPoint(300, 20), audio->pos());
    EXPECT_EQ(QPoint(8, 5), p.wgt.closeButton()->pos());
    // A QRect made from two points includes both, so (599, 159) gives the full 600 px width.
    // bottom() is the button's last pixel row, which the panes therefore share.
    const QRect panes(QPoint(0, video->geometry().bottom()), QPoint(599, 159));
    EXPECT_EQ(panes, p.wgt.videoPane()->geometry());
    EXPECT_EQ(panes, p.wgt.audioPane()->geometry());
    EXPECT_FALSE(video->isEnabled());
    EXPECT_FALSE(p.wgt.videoPane()->isHidden());

    // Five columns of 80 px: g = (600 - 400) / 6.
    QVideoSetWgtEx* v = p.wgt.videoPane();
    // Five boxes take 400 px and the rest is split into six gaps. A 600 px pane gives 200 / 6 = 33
    // in whole numbers, so the boxes start at 33, 146, 259, 372 and 485.
    const int g = (v->width() - 400) / 6;
    const QWidget* boxes[] = {v->m_cmbVEncoder, v->m_cmbResolution, v->m_cmbFrame, v->m_cmbVBitRate, v->m_cmbQuality};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QRect((i + 1) * g + i * 80, v->m_labVEncoder->geometry().bottom() + 5, 80, 22), boxes[i]->geometry())
            << i;
    }
    EXPECT_FALSE(v->m_cmbQuality->isHidden());
    EXPECT_FALSE(v->m_cmbResolution->isEditable());

    // A chosen tab survives Reset; the close button hides the panel.
    audio->click();
    EXPECT_TRUE(p.wgt.videoPane()->isHidden());
    p.wgt.Reset();
    EXPECT_TRUE(p.wgt.videoPane()->isHidden());
    EXPECT_FALSE(p.wgt.audioPane()->isHidden());
    // The panel was shown at the start, so the check after this click cannot pass merely because
    // it was never visible.
    p.wgt.closeButton()->click();
    EXPECT_FALSE(p.wgt.isVisible());
}

TEST(FormatPresetPanel, PresetModelsSetQualityAndAutoBitRate)
{
    Panel p;
    p.wgt.setEncoderInfo(p.enc.video, false);
    QVideoSetWgtEx* v = p.wgt.videoPane();
    // The page's initial model (High Quality) is applied to the new encoder.
    EXPECT_EQ(QString("80%"), v->m_cmbQuality->currentText());
    EXPECT_EQ(SetModel0, p.wgt.GetCurrentPresetModel());
    // None of the presets below gives 60%, so the first case has to change the box as well. The
    // check after it makes sure that the entry exists and was taken.
    v->m_cmbQuality->setCurrentText("60%");
    ASSERT_EQ(QString("60%"), v->m_cmbQuality->currentText());
    const struct
    {
        FormatSetModel model;
        const char* quality;
    } cases[] = {{SetModel0, "80%"}, {SetModel2, "50%"}, {SetModel1, "70%"}};
    for (const auto& c : cases) {
        // The last row is a fixed bit rate, not "Auto", so each case must bring "Auto" back by
        // itself.
        v->m_cmbVBitRate->setCurrentIndex(v->m_cmbVBitRate->count() - 1);
        p.wgt.OnSetFormatSetMode(c.model);
        EXPECT_EQ(QString(c.quality), v->m_cmbQuality->currentText()) << c.model;
        // The box text and the stored value must agree: "80%" without its last character is 80.
        EXPECT_EQ(QString(c.quality).chopped(1).toInt(), v->getCurFormatInfo().Quality) << c.model;
        EXPECT_EQ(QString("Auto"), v->m_cmbVBitRate->currentText()) << c.model;
        EXPECT_TRUE(v->getUseAutoFlags().testFlag(AutoVBitRate));
        EXPECT_EQ(c.model, p.wgt.GetCurrentPresetModel());
        EXPECT_EQ(c.model, p.wgt.getQualityWgt()->getSelectModel());
    }

    // With the quality on "Auto" only the base preset runs: the bit rate
    // does not turn to "Auto".
    v->m_cmbQuality->setCurrentIndex(0);
    // The loop above left this flag set. Only its bit is cleared, the other automatic fields stay
    // as they were.
    v->setUseAutoFlags(v->getUseAutoFlags() & ~QFlags<formatAutoPolicy>(AutoVBitRate));
    v->m_cmbVBitRate->setCurrentIndex(v->m_cmbVBitRate->count() - 1);
    p.wgt.OnSetFormatSetMode(SetModel2);
    EXPECT_EQ(QString("Auto"), v->m_cmbQuality->currentText());
    EXPECT_NE(QString("Auto"), v->m_cmbVBitRate->currentText());
    EXPECT_FALSE(v->getUseAutoFlags().testFlag(AutoVBitRate));
    // The preset is still recorded in the pane although it changed neither quality nor bit rate.
    EXPECT_EQ(SetModel2, v->getCurSetModel());

    // The panel's initial quality and a missing entry.
    p.wgt.SetInitQuality();
    EXPECT_EQ(QString("70%"), v->m_cmbQuality->currentText());
    // There is no entry for 73%, and the box goes on showing 70%.
    v->SetInitQuality(73);
    EXPECT_EQ(QString("70%"), v->m_cmbQuality->currentText());
}

// The encoder's edit model is changed before it is handed over. The panel starts with SetModel0,
// so going to SetModel2 first makes the way back a real change too.
TEST(FormatPresetPanel, VideoOnlyEncoderAnswersFromItsVideoPane)
{
    Panel p;
    p.enc.video.editModel = EditOther;
    p.wgt.setEncoderInfo(p.enc.video, false);
    QVideoSetWgtEx* v = p.wgt.videoPane();
    p.wgt.OnSetFormatSetMode(SetModel2);
    EXPECT_EQ(QString("50%"), v->m_cmbQuality->currentText());
    EXPECT_EQ(SetModel2, v->getCurSetModel());
    EXPECT_EQ(SetModel2, p.wgt.GetCurrentPresetModel());
    p.wgt.OnSetFormatSetMode(SetModel0);
    EXPECT_EQ(SetModel0, p.wgt.GetCurrentPresetModel());
}

TEST(FormatPresetPanel, EveryEditIsReported)
{
    Panel p;
    p.wgt.setEncoderInfo(p.enc.video, false);
    // Created after the encoder was set, so signals from filling the boxes do not count as edits.
    QSignalSpy changed(&p.wgt, &QFormatSetWgt::sigFormatSetChanged);
    ASSERT_TRUE(focusIn(&p.wgt, p.wgt.videoPane()->m_cmbFrame));
    chooseRow(p.wgt.videoPane()->m_cmbFrame, 2);
    // One choice may send the signal more than once, so only its presence is required.
    EXPECT_GE(changed.count(), 1);
    changed.clear();
    // A widget on a hidden tab cannot take the focus, so the audio tab is brought up before its
    // box is used.
    p.wgt.SelectWidget(false);
    ASSERT_TRUE(focusIn(&p.wgt, p.wgt.audioPane()->m_cmbSample));
    chooseRow(p.wgt.audioPane()->m_cmbSample, 1);
    EXPECT_GE(changed.count(), 1);
    // The container's own quality choice turned to "Custom".
    EXPECT_EQ(SetModel1, p.wgt.getQualityWgt()->getSelectModel());
}

TEST(FormatPresetPanel, TipsSitBesideTheQualityLabel)
{
    QVideoSetWgtEx pane;
    pane.resize(600, 80);
    // Created without a parent; setTips makes the pane its parent, and the pane then deletes it.
    auto* tips = new QTips();
    tips->resize(16, 16);
    pane.setTips(tips);
    EXPECT_EQ(&pane, tips->parentWidget());
    const QRect q = pane.m_labQuality->geometry();
    // The tips stand 4 px after the label's last pixel and are centred on its height: for a label
    // 22 px high, (22 - 16) / 2 puts them 3 px below its top.
    EXPECT_EQ(QPoint(q.right() + 4, q.y() + (q.height() - 16) / 2), tips->pos());
    EXPECT_EQ(QPoint(0, 26), tips->panelPosition());
}
