// The editor's control looks and its tab strip, offscreen.
#include "QVEInitCtrlStyle.h"
#include "QVideoEditTag.h"
#include "QZVBaseButton.h"
#include "QZVLineEdit.h"
#include "ZvSkinFonts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

class EditorStylesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zvLoadSkinFonts(); }
};

QColor stripColourAt(QWidget& w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}

}  // namespace

TEST_F(EditorStylesTest, ButtonLabelAndEditLooks)
{
    QZVBaseButton button;
    QVEInitCtrlStyle::SetZVButton(&button, 70, 28);
    EXPECT_EQ(button.size(), QSize(70, 28));
    EXPECT_EQ(button.font().family(), "Tahoma");
    EXPECT_EQ(button.font().pixelSize(), 12);

    QLabel label;
    label.resize(10, 33);
    QVEInitCtrlStyle::SetLabel(&label, "00:00:00.000", 12);
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(12);
    EXPECT_EQ(label.width(), QFontMetrics(tahoma).horizontalAdvance("00:00:00.000"));
    EXPECT_EQ(label.height(), 33);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 255, 255));

    QZVLineEdit edit;
    QVEInitCtrlStyle::SetQZVLineEdit(&edit);
    ASSERT_NE(edit.validator(), nullptr);
    struct Case { QString text; bool accepted; };
    for (const Case& c : {Case{"10", true}, Case{"7", true}, Case{"0", false}, Case{"abc", false},
                          Case{"1a", false}}) {
        QString t = c.text;
        int pos = 0;
        EXPECT_EQ(edit.validator()->validate(t, pos) == QValidator::Acceptable, c.accepted) << c.text.toStdString();
    }

    // Null controls are left alone by the null-safe members.
    QVEInitCtrlStyle::SetLabel(nullptr, "x", 12);
    QVEInitCtrlStyle::SetZVButton(nullptr, 1, 1);
    QVEInitCtrlStyle::SetQZVLineEdit(nullptr);
    QVEInitCtrlStyle::SetFont(nullptr, 12);
    QVEInitCtrlStyle::InitZVCheckCombox(nullptr);
}

TEST_F(EditorStylesTest, TabStripSelectsHidesAndDisables)
{
    QVideoEditTag strip;
    strip.resize(300, 25);
    QSignalSpy selected(&strip, &QVideoEditTag::emitSelectedTag);
    strip.createTag({"Trim", "Tag"});
    ASSERT_EQ(strip.tabCount(), 2);

    // Index 2 is out of range: nothing changes.
    strip.setHiddenTag(2);
    EXPECT_FALSE(strip.tabButton(0)->isHidden());
    EXPECT_FALSE(strip.tabButton(1)->isHidden());
    EXPECT_EQ(selected.size(), 0);

    strip.setSelectedTag(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(strip.tabButton(0)->isChecked());
    EXPECT_FALSE(strip.tabButton(0)->isEnabled());
    strip.setSelectedTag(0);  // the selected tab is disabled: no second emit
    EXPECT_EQ(selected.size(), 1);

    // A disabled tab ignores clicks; setSelectedTag stores its index all the same.
    strip.setDisableTag(1, true);
    strip.tabButton(1)->click();
    strip.setSelectedTag(1);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(strip.storedIndex(), 1);

    // Switching re-enables the previous tab even when the owner disabled it meanwhile.
    strip.setDisableTag(1, false);
    strip.setDisableTag(0, true);
    strip.tabButton(1)->click();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(strip.tabButton(0)->isEnabled());
    EXPECT_FALSE(strip.tabButton(0)->isChecked());

    // An empty list keeps the tabs.
    strip.createTag({});
    EXPECT_EQ(strip.tabCount(), 2);
}

TEST_F(EditorStylesTest, TabStripSkipsHiddenTabsAndPaintsItsColour)
{
    QVideoEditTag strip;
    strip.resize(400, 25);
    strip.createTag({"Trim", "Tag"});
    QSignalSpy selected(&strip, &QVideoEditTag::emitSelectedTag);
    strip.setHiddenTag(0);
    strip.setSelectedTag(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
    EXPECT_EQ(strip.storedIndex(), 1);

    // The corner lies outside the centred buttons: the strip's own fill.
    EXPECT_EQ(stripColourAt(strip, 1, 1), QColor(255, 0, 0));
    strip.setBackgroundColor(QColor(56, 56, 56));
    EXPECT_EQ(stripColourAt(strip, 1, 1), QColor(56, 56, 56));
}
