// The window picker on the test display, with windows of another process.
#include "QProjectSetting.h"
#include "QWindowEnumerator.h"
#include "QWndInfo.h"
#include "QWndSelectWgt.h"
#include "QZVBaseButton.h"
#include "QZVGridListView.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Owns one helper process and the window it shows. The id stays 0 until the helper has reported
// one, so 0 means that no usable window came up.
struct PickerHelperWindow
{
    std::unique_ptr<QProcess> proc;
    unsigned long long id = 0;
    ~PickerHelperWindow()
    {
        // kill() returns before the process has ended. The wait, at most 5 seconds, gives it time
        // to go before the QProcess is deleted.
        if (proc) {
            proc->kill();
            proc->waitForFinished(5000);
        }
    }
};

std::unique_ptr<PickerHelperWindow> startPickerWindow(const QString& title, const QString& cls, int x, int y, int w,
                                                      int h)
{
    auto hw = std::make_unique<PickerHelperWindow>();
    hw->proc.reset(new QProcess);
    hw->proc->start(zvtest::binDir() + "/zv_colorwin",
                    {title, "3070c0", QString::number(x), QString::number(y), QString::number(w), QString::number(h), cls});
    // The helper reports its window id as decimal text on its first output line. A timeout or
    // unreadable text leaves 0, which the caller has to check.
    if (hw->proc->waitForReadyRead(5000))
        hw->id = hw->proc->readLine().trimmed().toULongLong();
    return hw;
}

bool listed(const QString& title)
{
    QWindowEnumerator e;
    // The off-screen filter is added to the flags already set rather than replacing them. Each
    // call enumerates afresh, so the function can be polled until another process's window turns
    // up.
    e.SetFilterRegs(e.GetFilterRegs() | QWindowEnumerator::FilterOffScreen);
    for (const QWndInfo& w : e.EnumerateWindowInfos())
        if (w.m_strTitle == title)
            return true;
    return false;
}

class PickerOnDisplay : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        ZV_REQUIRE_DISPLAY();
        if (!QFile::exists(zvtest::binDir() + "/zv_colorwin"))
            GTEST_SKIP() << "helper window program not built";
        TempHomeTest::SetUp();
        m_settings = new QProjectSetting();
        m_settings->InitValues();
        // The tests keep using m_settings after this call, both to set filters and to read back
        // the records the picker writes.
        QZVProjectSetting::projectInstance()->setProDataConfig(m_settings);
    }
    void TearDown() override
    {
        m_windows.clear();
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    void open(const QString& title, const QString& cls, int x, int y, int w = 300, int h = 200)
    {
        // The window is stored before its id is checked, so a helper that reported nothing is
        // still killed in TearDown. The ASSERT leaves only this function: the test body goes on
        // with the failure recorded.
        m_windows.push_back(startPickerWindow(title, cls, x, y, w, h));
        ASSERT_NE(m_windows.back()->id, 0u) << title.toStdString();
    }
    // Titles in the grid's order, ours only.
    static QStringList gridTitles(QWndSelectWgt& picker, const QStringList& ours)
    {
        // Titles outside the given list are dropped, so other windows on the display can't disturb
        // a comparison of the order.
        QStringList out;
        QAbstractItemModel* m = picker.m_listView->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString t = m->index(r, 0).data().toString();
            if (ours.contains(t))
                out << t;
        }
        return out;
    }
    // Gives an invalid index while the title has no row. Tests wait for a valid one and look it up
    // again after each refill, since a plain QModelIndex doesn't follow model changes.
    static QModelIndex rowOf(QWndSelectWgt& picker, const QString& title)
    {
        QAbstractItemModel* m = picker.m_listView->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == title)
                return m->index(r, 0);
        return QModelIndex();
    }

    QProjectSetting* m_settings = nullptr;
    std::vector<std::unique_ptr<PickerHelperWindow>> m_windows;
};

} // namespace

TEST_F(PickerOnDisplay, DoubleClickStoresTheListedWindow)
{
    open("Target", "TargetApp", 200, 150, 400, 300);
    // The helper's id can arrive before the window can be enumerated, so the picker is created
    // only once the window is listed.
    ZV_WAIT_TRUE(listed("Target"));

    QWndSelectWgt picker(nullptr);
    QSignalSpy chosen(&picker, &QWndSelectWgt::emitSelectedWindow);
    QSignalSpy hidden(&picker, &QWndSelectWgt::emitHide);
    picker.SetGameFilter(false);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, 10000));
    EXPECT_TRUE(picker.m_btnOK->isEnabled());

    QWndInfo* target = nullptr;
    for (QWndInfo* w : picker.windows())
        if (w->m_strTitle == "Target")
            target = w;
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->m_pThumbnail, nullptr);
    // 400 x 300 fitted to 142 x 82 keeps its shape.
    EXPECT_EQ(target->m_pThumbnail->height(), 82);
    // Height is the tighter limit: 82 / 300 is about 0.273, against 142 / 400 = 0.355. The width
    // becomes 400 * 82 / 300, about 109.3, and the tolerance of 1 allows either rounding.
    EXPECT_NEAR(target->m_pThumbnail->width(), 109, 1);

    ZV_WAIT_TRUE(rowOf(picker, "Target").isValid());
    const QModelIndex idx = rowOf(picker, "Target");
    // The row has to be scrolled into view first, because the clicks use viewport coordinates and
    // visualRect may otherwise lie outside the visible part.
    picker.m_listView->scrollTo(idx);
    const QPoint centre = picker.m_listView->visualRect(idx).center();
    QTest::mouseClick(picker.m_listView->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(picker.m_listView->viewport(), Qt::LeftButton, {}, centre);

    ZV_WAIT_TRUE(chosen.count() == 1);
    EXPECT_EQ(chosen[0][0].toString(), "Target");
    // Only sizes are compared, here and for the stored bounds, so the result doesn't depend on
    // where the window was finally placed.
    EXPECT_EQ(chosen[0][1].toRect().size(), QSize(400, 300));
    const QWndRecord& stored = m_settings->q_record.wndWindowTarget;
    EXPECT_EQ(stored.m_strTitle, "Target");
    EXPECT_EQ(stored.m_nWindowId, target->m_nWindowId);
    EXPECT_EQ(stored.m_rcBounds.size(), QSize(400, 300));
    EXPECT_TRUE(m_settings->q_record.wndGameTarget.m_strTitle.isEmpty());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_GE(hidden.count(), 1);
}

TEST_F(PickerOnDisplay, GameModeOrdersKnownGamesFirstAndLeavesOutNonGames)
{
    open("zeta game", "KnownGame", 50, 50);
    open("Skipped", "NotAGame", 400, 50);
    open("beta", "Other", 50, 400);
    open("Target", "Other", 400, 400);
    // All four must be listed before the picker opens. Otherwise "Skipped" could be absent merely
    // because its window was late, not because the filter removed it.
    for (const char* t : {"zeta game", "Skipped", "beta", "Target"})
        ZV_WAIT_TRUE(listed(t));
    // The entry is lower case while the window's class is "KnownGame", so "zeta game" comes first
    // only if the match ignores case.
    m_settings->q_gamefilter.lstAccepted = {GameFilter{"knowngame", "", ""}};
    m_settings->q_gamefilter.lstAbandoned = {GameFilter{"NotAGame", "", "skipped"}};
    const QStringList ours{"zeta game", "Skipped", "beta", "Target"};

    QWndSelectWgt picker(nullptr);
    picker.SetGameFilter(true);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, 10000));
    // The grid takes its rows in batches as the view lays out.
    ZV_WAIT_EQ(gridTitles(picker, ours), QStringList({"zeta game", "Target", "beta"}));

    // The same picker is reused for each mode, so rows left over from the previous mode would show
    // up in the next comparison.
    picker.hide();
    picker.SetGameFilter(false);
    picker.show();
    // Without the game filter the known game loses its lead and "Skipped" returns. Upper case
    // sorts before lower case here, which puts "Target" ahead of "beta" in both lists.
    ZV_WAIT_EQ(gridTitles(picker, ours), QStringList({"Skipped", "Target", "beta", "zeta game"}));

    // A game choice goes to the game record and names its application.
    picker.hide();
    picker.SetGameFilter(true);
    picker.show();
    ZV_WAIT_TRUE(rowOf(picker, "zeta game").isValid());
    QSignalSpy info(&picker, &QWndSelectWgt::emitSelectedGameInfo);
    picker.m_listView->setCurrentIndex(rowOf(picker, "zeta game"));
    // Calling the OK handler directly takes the current row, so the index must be set first and
    // must be valid.
    picker.OnBtnOK();
    EXPECT_EQ(m_settings->q_record.wndGameTarget.m_strTitle, "zeta game");
    ASSERT_EQ(info.count(), 1);
    // The text joins title and class as the window gives them: "KnownGame", not the filter's
    // "knowngame".
    EXPECT_EQ(info[0][0].toString(), "zeta game, KnownGame");
}
