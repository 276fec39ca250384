// The nine-grid alignment picker.
#include "QNineGridsAlignmentWgt.h"
#include "QZVBaseButton.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

struct Picker
{
    Picker()
    {
        QObject::connect(&w, &QNineGridsAlignmentWgt::emitAlignment, [this](NineGridsAlignment a) { emitted << a; });
        w.resize(200, 200);
        w.show();
    }
    // Checked and disabled exactly at the chosen index.
    void expectChosen(int chosen)
    {
        const QList<QZVBaseButton*> b = w.buttons();
        ASSERT_EQ(b.size(), 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(b.at(i)->isChecked(), i == chosen) << i;
            EXPECT_EQ(b.at(i)->isEnabled(), i != chosen) << i;
        }
        EXPECT_EQ(int(w.GetCurrentAlignment()), chosen);
    }
    QNineGridsAlignmentWgt w;
    QList<int> emitted;
};

} // namespace

TEST(NineGridsAlignment, AClickChoosesAndAnnounces)
{
    Picker p;
    p.expectChosen(-1);
    QTest::mouseClick(p.w.m_btnRB, Qt::LeftButton);
    EXPECT_EQ(p.emitted, QList<int>{ 8 });
    p.expectChosen(8);
    QTest::mouseClick(p.w.m_btnLT, Qt::LeftButton);
    EXPECT_EQ(p.emitted, (QList<int>{ 8, 0 }));
    p.expectChosen(0);
    // The chosen button is disabled: clicking it again does nothing.
    QTest::mouseClick(p.w.m_btnLT, Qt::LeftButton);
    EXPECT_EQ(p.emitted.size(), 2);
}

TEST(NineGridsAlignment, SettingAndCancellingAreSilent)
{
    Picker p;
    p.w.SetCurrentAlignment(Align_Center);
    p.expectChosen(4);
    // A second call with the same value does nothing, not even re-checking.
    p.w.m_btnC->setEnabled(true);
    p.w.SetCurrentAlignment(Align_Center);
    EXPECT_TRUE(p.w.m_btnC->isEnabled());
    p.w.SetCurrentAlignment(Align_BottomLeft);
    p.expectChosen(6);
    p.w.SetCurrentAlignment(Align_Free);
    p.expectChosen(-1);
    p.w.SetCurrentAlignment(Align_Top);
    p.w.CancelAlign();
    p.expectChosen(-1);
    // Cancelling with nothing chosen touches nothing; resetting always clears.
    p.w.m_btnR->setEnabled(false);
    p.w.CancelAlign();
    EXPECT_FALSE(p.w.m_btnR->isEnabled());
    p.w.ResetAlignment();
    p.expectChosen(-1);
    EXPECT_TRUE(p.emitted.isEmpty());
}

TEST(NineGridsAlignment, GridPositionAndGaps)
{
    Picker p;
    // The default face comes from the resources: 16 x 16 logical pixels.
    EXPECT_EQ(p.w.m_btnLT->size(), QSize(16, 16));
    for (QZVBaseButton* b : p.w.buttons())
        b->resize(30, 30);
    const QPoint before = p.w.m_btnC->pos();
    p.w.SetButtonGroupPos(5, 5);
    p.w.SetButtonGap(5, 5);
    EXPECT_EQ(p.w.m_btnC->pos(), before); // applied at the next layout only
    p.w.resize(220, 220);
    p.w.resetControlLocation();
    EXPECT_EQ(p.w.m_btnLT->pos(), QPoint(5, 5));
    EXPECT_EQ(p.w.m_btnC->pos(), QPoint(40, 40));
    EXPECT_EQ(p.w.m_btnRB->pos(), QPoint(75, 75));
    EXPECT_EQ(p.w.m_btnRT->pos(), QPoint(75, 5));
    EXPECT_EQ(p.w.m_btnLB->pos(), QPoint(5, 75));
}
