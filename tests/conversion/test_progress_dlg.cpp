/*
 * Checks the export progress dialog through its own widgets: the fixed layout, how a value reaches
 * the bar and the percentage label, and when emitCancel is sent. Each case that closes the dialog
 * builds a new one, so signal counts do not carry over.
 */
#include "QConvertProgressDlg.h"
#include "QZVBaseButton.h"
#include "QZVBaseProgress.h"
#include "ZvTestSupport.h"

#include <QLabel>
#include <QSignalSpy>

TEST(ConvertProgressDlg, LayoutAtItsFixedSize)
{
    QConvertProgressDlg dlg;
    dlg.show();
    EXPECT_EQ(QSize(438, 146), dlg.size());
    EXPECT_EQ(QRect(28, 76, 382, 16), dlg.m_bpConvert->geometry());
    EXPECT_EQ(QRect(335, 103, 75, 23), dlg.m_btnCancel->geometry());
    EXPECT_EQ(QPoint(28, 50), dlg.m_lblConvert->pos());
    EXPECT_EQ("Exporting file, please wait...", dlg.m_lblConvert->text());
    EXPECT_EQ("Export", dlg.windowTitle());
    EXPECT_EQ("0%", dlg.m_labPro->text());
}

TEST(ConvertProgressDlg, ValuesShowTruncatedAndTheLabelEndsAtTheBar)
{
    QConvertProgressDlg dlg;
    dlg.show();
    // The label drops the fraction, so 37.9 reads 37%. It is not limited, so 250 reads 250% while
    // the bar stops at 100.
    const struct { float value; const char* text; double bar; } cases[] = {
        {37.9f, "37%", 37.9}, {0.0f, "0%", 0.0}, {100.0f, "100%", 100.0}, {250.0f, "250%", 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dlg.setProgressValue(c.value);
        EXPECT_EQ(c.text, dlg.m_labPro->text());
        EXPECT_NEAR(c.bar, dlg.m_bpConvert->value(), 1e-4);
        // Compares the last pixel column of each: 28 + 382 - 1 = 409 for the bar.
        EXPECT_EQ(dlg.m_bpConvert->x() + dlg.m_bpConvert->width() - 1, dlg.m_labPro->x() + dlg.m_labPro->width());
    }
}

TEST(ConvertProgressDlg, CancelAndCloseEmitOnceButClosingFromCodeDoesNot)
{
    for (const char* how : {"cancel", "title close", "code"}) {
        SCOPED_TRACE(how);
        QConvertProgressDlg dlg;
        QSignalSpy cancel(&dlg, &QConvertProgressDlg::emitCancel);
        dlg.show();
        const QString h = how;
        if (h == "cancel")
            dlg.m_btnCancel->click();
        else if (h == "title close")
            dlg.closeButton()->click();
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        // Only the user's two ways out count as a cancel.
        EXPECT_EQ(h == "code" ? 0 : 1, cancel.count());
    }
}
