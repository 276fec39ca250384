/*
 * Drives AskMessageDlg through its own buttons and the Escape key, and checks the result code each
 * choice leaves behind. A second test compares sizes and positions with the default language and
 * with one that needs wider buttons, chosen through a language callback.
 */
#include "AskMessageDlg.h"
#include "QZVBaseButton.h"
#include "ZvLanguageType.h"
#include "ZvTestSupport.h"

#include <QLabel>
#include <QTest>

namespace {
// Stands in as the language callback; the value 2 selects the wide buttons with the smaller font.
int german()
{
    return 2;
}
} // namespace

TEST(AskMessageDlg, ChoicesEndTheDialogWithTheirResults)
{
    const struct { const char* name; int want; } cases[] = {
        {"move", 1}, {"delete", 2}, {"cancel", 0}, {"close", 0}, {"escape", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AskMessageDlg dlg;
        dlg.show();
        // Cancelling gives 0, which is also a fresh dialog's result, so -1 is set first to prove
        // that the choice wrote it.
        dlg.setResult(-1);
        const QString n = c.name;
        if (n == "move")
            dlg.m_btnMove->click();
        else if (n == "delete")
            dlg.m_btnDelete->click();
        else if (n == "cancel")
            dlg.m_btnCancel->click();
        else if (n == "close")
            dlg.closeButton()->click();
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(c.want, dlg.result());
    }
}

TEST(AskMessageDlg, LayoutAndLanguageWidths)
{
    AskMessageDlg plain;
    EXPECT_EQ(QSize(390, 175), plain.size());
    EXPECT_TRUE(plain.m_labMsg->text().isEmpty());
    EXPECT_EQ(QSize(80, 24), plain.m_btnMove->size());
    EXPECT_EQ(QSize(81, 24), plain.m_btnCancel->size());
    EXPECT_EQ(12, plain.m_btnMove->font().pixelSize());
    EXPECT_EQ(QColor(Qt::white), plain.m_labMsg->palette().color(QPalette::WindowText));

    // The callback is global and is needed only while the dialog is constructed; it is reset at
    // once so that later dialogs get the default again.
    zvSetLanguageTypeFun(german);
    AskMessageDlg dlg;
    zvSetLanguageTypeFun(nullptr);
    dlg.setMsgText("Remove the selected recordings?");
    EXPECT_EQ(QSize(110, 24), dlg.m_btnMove->size());
    EXPECT_EQ(QSize(110, 24), dlg.m_btnDelete->size());
    EXPECT_EQ(10, dlg.m_btnDelete->font().pixelSize());
    EXPECT_EQ(390 - 28, dlg.m_btnMove->x() + dlg.m_btnMove->width());
    EXPECT_EQ(dlg.m_btnMove->x() - 16, dlg.m_btnDelete->x() + dlg.m_btnDelete->width());
    EXPECT_EQ(28, dlg.m_btnCancel->x());
    EXPECT_EQ(175 - 58 + (50 - 24) / 2, dlg.m_btnMove->y());
    EXPECT_EQ((390 - dlg.m_labMsg->width()) / 2, dlg.m_labMsg->x());
    EXPECT_EQ(60, dlg.m_labMsg->y());
}
