// The ask boxes of the delete and reset confirmations as drawn: the check box
// stands clear of the buttons with its whole text.
#include "QAskTipDlg.h"
#include "QProjectConfig.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "ZvTestSupport.h"

#include <QFontMetrics>

TEST(AskBoxLayout, CheckBoxStandsClearOfTheButtons)
{
    QProjectConfig::getProjectConfig()->setTransparentMargins(10);
    const struct
    {
        const char* message;
        const char* ask;
    } boxes[] = {
        {"Are you sure to remove the selected file(s) from the list?", "Delete local file(s) as well"},
        {"Are you sure to reset all the settings to default?", "Don't remind me"},
        {"Remove?", "Delete local file(s) as well, and never ask me about it again"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.ask);
        QAskTipDlg box;
        box.setMessage(b.message);
        box.setMessageIcon(QZVMessageBox::HelpIcon);
        box.setButtonStyle(QFlags<QZVMessageBox::ButtonStyle>());
        box.addButton("Cancel", 0, false);
        box.addButton("OK", 1, true);
        box.SetAskText(b.ask);
        box.show();
        zvtest::pumpEvents(50);

        QZVCheckBox* check = box.askCheckBox();
        const QRect checkArea = check->geometry();
        EXPECT_TRUE(box.rect().contains(checkArea));
        for (QZVBaseButton* button : box.buttons())
            EXPECT_FALSE(checkArea.intersects(button->geometry()))
                << button->text().toStdString() << " covers the check box";
        // The whole text is drawn: its area is as wide as the text.
        EXPECT_GE(check->textArea().width(), QFontMetrics(check->font()).horizontalAdvance(b.ask));
        EXPECT_TRUE(check->toolTip().isEmpty());
        box.hide();
    }
    QProjectConfig::getProjectConfig()->setTransparentMargins(0);
}
