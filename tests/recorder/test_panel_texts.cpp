// The area and audio input panels keep their fixed widths: an entry drawn
// shortened there shows whole in the tool tip.
#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QZVBaseButton.h"
#include "QZVComboBox.h"
#include "QZVProjectSetting.h"
#include "SelectRecordAreaWgt.h"
#include "ZvTestSupport.h"

#include <QFontMetrics>

namespace {

class PanelTexts : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto* settings = new QProjectSetting(); // the holder owns it
        settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
};

} // namespace

TEST_F(PanelTexts, ShortenedAreaEntryShowsWholeInTheTip)
{
    SelectRecordAreaWgt panel(nullptr);
    auto* button = panel.findChild<QZVBaseButton*>("m_btnRecordArea");
    ASSERT_NE(nullptr, button);
    panel.setRecordSize(QSize(640, 480));
    panel.SelectCustomArea();
    const QString whole = "Select area to record";
    EXPECT_EQ(whole, panel.areaButtonText());
    if (button->text() == whole)
        EXPECT_EQ("640*480", button->toolTip());
    else
        EXPECT_EQ(whole + "\n640*480", button->toolTip());

    // A short entry is drawn whole: the tip keeps only the size.
    QFont narrow = button->font();
    narrow.setPixelSize(6);
    button->setFont(narrow);
    panel.SelectCustomArea();
    EXPECT_EQ(whole, button->text());
    EXPECT_EQ("640*480", button->toolTip());
}

TEST_F(PanelTexts, DeviceListFaceShowsTheWholeNameInTheTip)
{
    QZVComboBox mics;
    QInitCtrlStyle::InitZVComboxMain(&mics, 128, 22);
    const QString name = "Sine source at 440 Hz";
    mics.addItem("Default");
    mics.addItem(name);
    mics.setCurrentIndex(1);
    EXPECT_EQ(QSize(128, 22), mics.size());
    EXPECT_EQ(name, mics.toolTip());
}
