// The auto-stop editor, its dialog (the saved rule) and its recording pop-up
// (the one-off rule): validation, what each of them writes, and the controls.
#include "QAutoStopDlg.h"
#include "QAutoStopWgt.h"
#include "QProjectSetting.h"
#include "QRecordingAutoStopWgt.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVMessageBox.h"
#include "QZVProjectSetting.h"
#include "QZVSDComboBox.h"
#include "QZVTimeEdit.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// Answers every message box that opens while it lives, keeping its texts.
class AutoStopBoxAnswerer
{
public:
    // The box is answered from a repeating timer because a modal box runs its own event loop
    // inside the call that opened it; the test's next line is not reached until the box closes.
    // Create this object before that call, or nothing ends the box.
    AutoStopBoxAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast passes over other modal windows: a QAutoStopDlg under test may be the
            // active one until a box opens above it, and it must not be closed from here.
            if (auto* box = qobject_cast<QZVMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->getMessage();
                titles << box->getTitle();
                box->done(QZVMessageBox::ResultOk);
            }
        });
        m_timer.start();
    }
    QStringList messages;
    QStringList titles;

private:
    QTimer m_timer;
};

// Checks QAutoStopWgt alone and inside its two hosts by setting the controls and comparing them
// with two records in m_settings: q_autostop, the saved rule, and q_oneoffautostop, the one used
// by the recording pop-up. A panel built with false works on the saved rule.
class AutoStopEditor : public zvtest::SettingsTest
{
protected:
    void TearDown() override
    {
        // The sender is static and outlives each panel. One test installs a lambda that holds a
        // reference to a local list, so it must be dropped before another test builds a panel and
        // reports through it.
        QAutoStopWgt::setUsageSender(nullptr);
        SettingsTest::TearDown();
    }

    // Sets the controls as a user would: check box, condition, length, stop time.
    static void enter(QAutoStopWgt& panel, bool on, int condition, QTime length, QDateTime stop = QDateTime())
    {
        panel.m_chkAutoStop->setChecked(on);
        panel.m_cmbCondition->setCurrentIndex(condition);
        // setCurrentIndex() signals nothing when the index is already current, so the slot is also
        // run by name. That way the rows match the condition even for index 0 on a fresh panel.
        QMetaObject::invokeMethod(&panel, "OnConditionChanged", Q_ARG(int, condition));
        panel.m_deLength->setTime(length);
        // The default QDateTime is invalid, which leaves the stop time the panel chose for itself.
        if (stop.isValid())
            panel.m_deStopTime->setDateTime(stop);
    }

};

} // namespace

// Each row breaks just the rule of its own condition. The second has a valid length of ten
// minutes, so the past stop time alone can cause the refusal.
TEST_F(AutoStopEditor, RefusedInputKeepsEveryRecord)
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        int condition;
        QTime length;
        QDateTime stop;
        const char* message;
    } refused[] = {
        {0, QTime(0, 0, 0), QDateTime(), "Recording length error!"},
        {1, QTime(0, 10, 0), now.addSecs(-60), "Stop time error!"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        // A marker that neither row would produce: the lengths entered come to 0 and 600000 ms, so
        // a write by the refused Save() cannot go unnoticed.
        m_settings->q_autostop.nLength = 777000;
        QAutoStopWgt panel(false, nullptr);
        enter(panel, true, r.condition, r.length, r.stop);
        AutoStopBoxAnswerer answer;
        EXPECT_FALSE(panel.Save());
        // Comparing the whole list also proves that exactly one box opened.
        ASSERT_EQ(QStringList({r.message}), answer.messages);
        EXPECT_EQ(QStringList({"Zenvora Screen Recorder"}), answer.titles);
        EXPECT_FALSE(m_settings->q_autostop.bAutoStop);
        EXPECT_EQ(777000, m_settings->q_autostop.nLength);
        EXPECT_EQ(r.length, panel.m_deLength->time()); // the input stays as typed
    }
}

// Only the field of the chosen condition is checked, and only when the rule is on. The first row
// passes with a zero length because it stops by time.
TEST_F(AutoStopEditor, AcceptedInputIsStored)
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        bool on;
        int condition;
        QTime length;
        QDateTime stop;
    } accepted[] = {
        {true, 1, QTime(0, 0, 0), now.addSecs(60)},
        // Switched off, nothing is checked.
        {false, 0, QTime(0, 0, 0), QDateTime()},
        {false, 1, QTime(0, 0, 0), now.addSecs(-60)},
    };
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.condition);
        QAutoStopWgt panel(false, nullptr);
        enter(panel, a.on, a.condition, a.length, a.stop);
        // No box is expected, but if one opened, this would answer it and the message check below
        // would fail instead of the test hanging in Save().
        AutoStopBoxAnswerer answer;
        EXPECT_TRUE(panel.Save());
        EXPECT_TRUE(answer.messages.isEmpty());
        EXPECT_EQ(a.on, m_settings->q_autostop.bAutoStop);
        EXPECT_EQ(a.condition, m_settings->q_autostop.eStopMode);
        EXPECT_EQ(0, m_settings->q_autostop.nLength);
        if (a.stop.isValid()) {
            // The stop time is kept twice, as epoch seconds and as a QDateTime, and both must
            // agree. The comparison is in whole seconds because the time entered carries
            // milliseconds.
            EXPECT_EQ(a.stop.toSecsSinceEpoch(), m_settings->q_autostop.nStopTime);
            EXPECT_EQ(a.stop.toSecsSinceEpoch(), m_settings->q_autostop.dtStopTime.toSecsSinceEpoch());
        }
    }
}

TEST_F(AutoStopEditor, LengthInMillisecondsBothWays)
{
    QAutoStopWgt panel(false, nullptr);
    enter(panel, true, 0, QTime(1, 30, 15));
    panel.m_cmbComplete->setCurrentIndex(3);
    panel.m_cmbRepeat->setCurrentIndex(1);
    ASSERT_TRUE(panel.Save());
    // 1:30:15 is 5400 + 15 = 5415 seconds, stored as 5415000 ms.
    EXPECT_EQ(5415000, m_settings->q_autostop.nLength);
    EXPECT_EQ(3, m_settings->q_autostop.eRecordComplete);
    EXPECT_TRUE(m_settings->q_autostop.bRepeat);

    // The spare 999 ms must be dropped, not rounded up: 5415999 ms still shows as 1:30:15.
    // InitCtrlVal() reloads the existing panel from the record.
    m_settings->q_autostop.nLength = 5415999;
    panel.InitCtrlVal();
    EXPECT_EQ(QTime(1, 30, 15), panel.m_deLength->time());
}

TEST_F(AutoStopEditor, ComboItemsAndTheirStoredValues)
{
    QAutoStopWgt panel(false, nullptr);
    ASSERT_EQ(4, panel.m_cmbComplete->count());
    const char* complete[] = {"Do nothing", "Exit Zenvora Screen Recorder", "Sleep", "Shut down"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(complete[i], panel.m_cmbComplete->itemText(i));
        // The item data equals the row number, and this is the value that ends up in
        // eRecordComplete, so reordering the rows would change the meaning of settings already
        // saved.
        EXPECT_EQ(i, panel.m_cmbComplete->itemData(i).toInt());
    }
    EXPECT_EQ("Recording length", panel.m_cmbCondition->itemText(0));
    EXPECT_EQ(1, panel.m_cmbCondition->itemData(1).toInt());
    EXPECT_EQ("For each time", panel.m_cmbRepeat->itemText(1));
    EXPECT_EQ(QVariant(true), panel.m_cmbRepeat->itemData(1));
}

TEST_F(AutoStopEditor, RepeatRowOnlyForTheLengthConditionWhenOn)
{
    QList<int> usage;
    // The list is declared before the panel and so outlives it, which the captured reference
    // needs.
    QAutoStopWgt::setUsageSender([&usage](int condition) { usage << condition; });
    QAutoStopWgt panel(false, nullptr);
    EXPECT_EQ(QList<int>({0}), usage); // filling the panel reports the condition shown
    enter(panel, true, 0, QTime(0, 1, 0));
    EXPECT_TRUE(panel.m_cmbRepeat->isEnabled());
    // isHidden() is used because the panel itself is never shown; isVisible() would be false for
    // both fields whatever the condition.
    EXPECT_FALSE(panel.m_deLength->isHidden());
    EXPECT_TRUE(panel.m_deStopTime->isHidden());

    enter(panel, true, 1, QTime(0, 1, 0));
    EXPECT_FALSE(panel.m_cmbRepeat->isEnabled());
    EXPECT_FALSE(panel.m_labRepeat->isEnabled());
    EXPECT_TRUE(panel.m_deLength->isHidden());
    EXPECT_FALSE(panel.m_deStopTime->isHidden());
    // Only the last report is compared, since enter() can cause more than one for the same
    // condition.
    EXPECT_EQ(1, usage.last());

    // Condition 0 would allow the repeat row, so here the cleared check box alone disables it.
    // Ticking the box again must enable both lists without another condition change.
    enter(panel, false, 0, QTime(0, 1, 0));
    EXPECT_FALSE(panel.m_cmbRepeat->isEnabled());
    EXPECT_FALSE(panel.m_cmbCondition->isEnabled());
    panel.m_chkAutoStop->setChecked(true);
    EXPECT_TRUE(panel.m_cmbRepeat->isEnabled());
    EXPECT_TRUE(panel.m_cmbCondition->isEnabled());
}

TEST_F(AutoStopEditor, PastStopTimeIsReplacedByAnHourFromNow)
{
    m_settings->q_autostop.dtStopTime = QDateTime::currentDateTime().addDays(-2);
    const QDateTime before = QDateTime::currentDateTime();
    QAutoStopWgt panel(false, nullptr);
    // Building the panel is enough to replace the time and write it back; Save() is not called.
    // The bounds are an hour from before and after construction, with one second of slack on each
    // side for dropped milliseconds.
    const qint64 shown = panel.m_deStopTime->dateTime().toSecsSinceEpoch();
    EXPECT_GE(shown, before.addSecs(3600 - 1).toSecsSinceEpoch());
    EXPECT_LE(shown, QDateTime::currentDateTime().addSecs(3600 + 1).toSecsSinceEpoch());
    EXPECT_EQ(shown, m_settings->q_autostop.dtStopTime.toSecsSinceEpoch());
    EXPECT_EQ(shown, m_settings->q_autostop.nStopTime);
}

TEST_F(AutoStopEditor, DialogReplacesTheOneOffRule)
{
    // The one-off values differ from those entered below, 60000 against 4000 ms and action 2
    // against 1, so the copy made by OK is visible in each field.
    m_settings->q_oneoffautostop.bInUse = true;
    m_settings->q_oneoffautostop.bAutoStop = true;
    m_settings->q_oneoffautostop.nLength = 60000;
    m_settings->q_oneoffautostop.eRecordComplete = 2;

    QAutoStopDlg dlg(nullptr);
    EXPECT_EQ(QSize(440, 302), dlg.size());
    // The dialog edits the saved rule, not the one-off one in use.
    EXPECT_FALSE(dlg.panel()->m_chkAutoStop->isChecked());
    enter(*dlg.panel(), true, 0, QTime(0, 0, 4));
    dlg.panel()->m_cmbComplete->setCurrentIndex(1);
    // open() returns at once, so the test can click the button itself; exec() would block here.
    dlg.open();
    dlg.m_btnOK->click();
    EXPECT_EQ(QDialog::Accepted, dlg.result());

    EXPECT_TRUE(m_settings->q_autostop.bAutoStop);
    EXPECT_EQ(4000, m_settings->q_autostop.nLength);
    EXPECT_EQ(1, m_settings->q_autostop.eRecordComplete);
    // Accepting the dialog ends the use of the one-off rule and leaves it holding the same length
    // and action as the saved one.
    EXPECT_FALSE(m_settings->q_oneoffautostop.bInUse);
    EXPECT_EQ(4000, m_settings->q_oneoffautostop.nLength);
    EXPECT_EQ(1, m_settings->q_oneoffautostop.eRecordComplete);
}

TEST_F(AutoStopEditor, DialogCancelAndRefusedOkChangeNothing)
{
    {
        QAutoStopDlg dlg(nullptr);
        enter(*dlg.panel(), true, 0, QTime(0, 0, 9));
        dlg.open();
        dlg.m_btnCancel->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(QDialog::Rejected, dlg.result());
    }
    {
        QAutoStopDlg dlg(nullptr);
        enter(*dlg.panel(), true, 0, QTime(0, 0, 0));
        dlg.open();
        // Created after open(), so the dialog is the active modal window until the error box
        // covers it; the answerer then closes the box and leaves the dialog.
        AutoStopBoxAnswerer answer;
        dlg.m_btnOK->click();
        EXPECT_EQ(QStringList({"Recording length error!"}), answer.messages);
        EXPECT_TRUE(dlg.isVisible()); // stays open with the input
        dlg.m_btnClose->click();
    }
    EXPECT_FALSE(m_settings->q_autostop.bAutoStop);
    EXPECT_EQ(0, m_settings->q_autostop.nLength);
}

TEST_F(AutoStopEditor, PopupEditsTheOneOffRuleAndReports)
{
    m_settings->q_autostop.bAutoStop = true;
    m_settings->q_autostop.nLength = 3000;
    QRecordingAutoStopWgt popup(nullptr);
    EXPECT_EQ(QSize(424, 209), popup.size());
    EXPECT_TRUE(popup.panel()->m_cmbRepeat->isHidden());
    // RefreshSetting() picks the source by bInUse. While it is false the saved rule is copied into
    // the one-off record, hence 3000 ms there; once OK has set it, the one-off record is shown as
    // it is.
    popup.RefreshSetting();
    popup.show();
    // Not in use yet: the one-off rule starts as a copy of the saved one.
    EXPECT_TRUE(popup.panel()->m_chkAutoStop->isChecked());
    EXPECT_EQ(3000, m_settings->q_oneoffautostop.nLength);

    QSignalSpy autostop(&popup, &QRecordingAutoStopWgt::emitAutostop);
    QSignalSpy finished(&popup, &QRecordingAutoStopWgt::sigEditFinished);
    enter(*popup.panel(), false, 0, QTime(0, 2, 0));
    popup.m_btnOK->click();
    EXPECT_FALSE(popup.isVisible());
    ASSERT_EQ(1, autostop.count());
    EXPECT_FALSE(autostop.first().at(0).toBool());
    EXPECT_EQ(1, finished.count());
    EXPECT_TRUE(m_settings->q_oneoffautostop.bInUse);
    EXPECT_FALSE(m_settings->q_oneoffautostop.bAutoStop);
    EXPECT_EQ(120000, m_settings->q_oneoffautostop.nLength);
    EXPECT_TRUE(m_settings->q_autostop.bAutoStop); // the saved rule is untouched
    EXPECT_EQ(3000, m_settings->q_autostop.nLength);

    // In use now: the pop-up shows the one-off rule; Cancel keeps it.
    popup.RefreshSetting();
    popup.show();
    EXPECT_FALSE(popup.panel()->m_chkAutoStop->isChecked());
    enter(*popup.panel(), true, 0, QTime(0, 5, 0));
    popup.m_btnCancel->click();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(1, autostop.count());
    // The spies keep counting across both runs. Cancel reports the end of editing, the second
    // sigEditFinished, but sends no emitAutostop, so that count stays at 1.
    EXPECT_EQ(2, finished.count());
    EXPECT_EQ(120000, m_settings->q_oneoffautostop.nLength);
}

// The hint replaces the editor and its OK button, and the window shrinks from 209 to 50 pixels in
// height; turning it off must restore both the controls and the size.
TEST_F(AutoStopEditor, PopupShowsOnlyTheHintDuringATask)
{
    QRecordingAutoStopWgt popup(nullptr);
    popup.show();
    popup.showTaskHint(true);
    EXPECT_EQ(QSize(424, 50), popup.size());
    EXPECT_FALSE(popup.hintLabel()->isHidden());
    EXPECT_EQ("Recording based on the scheduled task setting.", popup.hintLabel()->text());
    EXPECT_TRUE(popup.panel()->isHidden());
    EXPECT_TRUE(popup.m_btnOK->isHidden());
    popup.showTaskHint(false);
    EXPECT_EQ(QSize(424, 209), popup.size());
    EXPECT_TRUE(popup.hintLabel()->isHidden());
    EXPECT_FALSE(popup.panel()->isHidden());
}
