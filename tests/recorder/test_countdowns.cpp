// The countdown before a recording, the shut-down countdown after it and the
// notice that the toolbar went to the tray.
#include "QProjectSetting.h"
#include "QReciprocalDlg.h"
#include "QRecorderMessage.h"
#include "QShutdownTipsDlg.h"
#include "QZVBaseButton.h"
#include "QZVCheckBox.h"
#include "QZVProjectSetting.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace {

// Runs the countdown dialogs mostly by invoking their tick slots directly, so that digits, texts
// and results can be checked tick by tick without waiting. Two tests let the real timers run to
// prove that the dialogs also finish by themselves.
class Countdowns : public zvtest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Hotkey names become Key1, Key2 and so on, so a test can tell which id a hint asked for.
        // The lookup is static and has to be cleared again in TearDown().
        HotKeySetting::setStTextLookup([](int id) { return QString("Key%1").arg(id); });
    }
    void TearDown() override
    {
        HotKeySetting::setStTextLookup(nullptr);
        SettingsTest::TearDown();
    }

    // Ends a modal run that outlives its deadline, so a fault fails instead of hanging.
    static void guard(QDialog& dlg, int ms)
    {
        // The dialog is the timer's context object, so the pending call is dropped if the dialog
        // is destroyed first and the captured reference is never used after that.
        QTimer::singleShot(ms, &dlg, [&dlg] {
            if (dlg.isVisible())
                dlg.done(-7);
        });
    }

};

} // namespace

TEST_F(Countdowns, StartCountdownShowsThreeTwoOneAndHidesOnTheLastTick)
{
    QReciprocalDlg dlg(nullptr);
    EXPECT_EQ(QSize(345, 308), dlg.size());
    EXPECT_TRUE(dlg.isTicking());
    dlg.show();
    EXPECT_EQ(0, dlg.shownDigit()); // nothing drawn before the first tick

    // Step the ticks by hand: no event loop runs in between.
    for (int tick = 1; tick <= 29; ++tick) {
        QMetaObject::invokeMethod(&dlg, "OnReciprocalCount");
        const int expected = tick <= 10 ? 3 : tick <= 20 ? 2 : 1;
        EXPECT_EQ(expected, dlg.shownDigit()) << "tick " << tick;
        EXPECT_TRUE(dlg.isVisible()) << "tick " << tick;
        // One pixel larger while 3 and 1 show, so each new digit resizes the window.
        EXPECT_EQ(expected == 2 ? QSize(345, 308) : QSize(346, 309), dlg.size()) << "tick " << tick;
    }
    QMetaObject::invokeMethod(&dlg, "OnReciprocalCount");
    EXPECT_EQ(0, dlg.counter());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.isTicking());
    EXPECT_EQ(QSize(345, 308), dlg.size());
}

TEST_F(Countdowns, StartCountdownExecReturnsWhenItHides)
{
    // Here the dialog's own timer does the ticking. Hiding a dialog ends its exec() loop, which is
    // what lets the caller go on to record.
    QReciprocalDlg dlg(nullptr);
    guard(dlg, 20000);
    dlg.exec();
    EXPECT_EQ(0, dlg.counter());
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(Countdowns, StartCountdownIsTransparentUntilTheFirstTick)
{
    QReciprocalDlg dlg(nullptr);
    dlg.show();
    // The grab is converted to ARGB32 so that alpha is read per pixel. The two heights, 115 and
    // 280, fall in the digit's box and the hotkey box.
    auto alphaAt = [&dlg](QPoint p) { return dlg.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(p).alpha(); };
    EXPECT_EQ(0, alphaAt(QPoint(172, 115)));
    EXPECT_EQ(0, alphaAt(QPoint(10, 280)));
    QMetaObject::invokeMethod(&dlg, "OnReciprocalCount");
    EXPECT_GT(alphaAt(QPoint(10, 115)), 100); // the digit's box
    EXPECT_GT(alphaAt(QPoint(10, 280)), 100); // the hotkey box
}

TEST_F(Countdowns, ThirdHintIsCutOnlyInTheAudioRecorder)
{
    const struct
    {
        RecorderProjectMode mode;
        const char* label;
        const char* key;
    } cases[] = {
        {ProjectMode_Audio, "Cut", "Key4"},
        {ProjectMode_Full, "Screenshot", "Key3"},
        {ProjectMode_Screen, "Screenshot", "Key3"},
        {ProjectMode_Webcam, "Screenshot", "Key3"},
        {ProjectMode_Screenshot, "Screenshot", "Key3"},
    };
    for (const auto& c : cases) {
        // The mode is set before the dialog is built, and a new dialog is made for each case. Only
        // the third hint depends on it: id 4 in audio mode, id 3 in the others.
        m_settings->n_project_mode = c.mode;
        QReciprocalDlg dlg(nullptr);
        EXPECT_EQ(c.label, dlg.thirdLabel()) << int(c.mode);
        EXPECT_EQ(c.key, dlg.keyText(2)) << int(c.mode);
        EXPECT_EQ("Key1", dlg.keyText(0));
        EXPECT_EQ("Key2", dlg.keyText(1));
    }
}

TEST_F(Countdowns, ShutdownCountsDownThenAcceptsByItself)
{
    QShutdownTipsDlg dlg(nullptr);
    EXPECT_EQ("Computer will shut down after 30 seconds.", dlg.getMessage());
    EXPECT_EQ("Zenvora Screen Recorder", dlg.getTitle());
    EXPECT_FALSE(dlg.isCounting());
    // A count of 2 takes three ticks: the first shows 2, the second shows 1 and the third closes
    // the dialog with result 1. Until the first tick the text still says 30.
    dlg.SetCountDownTime(2);
    dlg.open();
    dlg.StartCountDown();
    // Step the ticks by hand.
    QMetaObject::invokeMethod(&dlg, "OnCountDown");
    EXPECT_EQ("Computer will shut down after 2 seconds.", dlg.getMessage());
    QMetaObject::invokeMethod(&dlg, "OnCountDown");
    EXPECT_EQ("Computer will shut down after 1 seconds.", dlg.getMessage());
    EXPECT_TRUE(dlg.isVisible());
    QMetaObject::invokeMethod(&dlg, "OnCountDown");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(1, dlg.result());
    EXPECT_FALSE(dlg.isCounting());
    EXPECT_EQ(2, dlg.countValue()); // reset for another run
}

TEST_F(Countdowns, ShutdownRunsOutOnItsOwnWithResultOne)
{
    QShutdownTipsDlg dlg(nullptr);
    dlg.SetCountDownTime(2);
    dlg.setTitle("Notice");
    dlg.addButton("Cancel", 0, false);
    dlg.addButton("Shut down", 1, true);
    dlg.StartCountDown();
    dlg.StartCountDown(); // a second start neither restarts nor speeds it up
    // If the count never ended, the guard would close the dialog with -7, and the check for 1
    // would fail.
    guard(dlg, 20000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(1, dlg.exec());
    // Three one-second ticks; only a lower bound, the machine may be slow.
    EXPECT_GE(clock.elapsed(), 2500);
}

TEST_F(Countdowns, ShutdownButtonsEndTheCount)
{
    const struct
    {
        const char* press;
        int result;
    } cases[] = {{"Shut down", 1}, {"Cancel", 0}, {"close", QZVMessageBox::ResultClose}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QShutdownTipsDlg dlg(nullptr);
        dlg.addButton("Cancel", 0, false);
        dlg.addButton("Shut down", 1, true);
        dlg.open();
        dlg.StartCountDown();
        QMetaObject::invokeMethod(&dlg, "OnCountDown");
        QMetaObject::invokeMethod(&dlg, "OnCountDown");
        // The value runs one ahead of the text: after two ticks from 30 the text says 29 and the
        // value is already 28. Any way of closing must stop the timer and restore 30.
        EXPECT_EQ(28, dlg.countValue());
        // No button carries the text "close", so for that case the loop finds no match and the
        // title bar's close button stays selected.
        QAbstractButton* button = dlg.closeButton();
        for (QZVBaseButton* b : dlg.buttons())
            if (b->text() == c.press)
                button = b;
        ASSERT_NE(nullptr, button);
        button->click();
        EXPECT_EQ(c.result, dlg.result());
        EXPECT_FALSE(dlg.isCounting());
        EXPECT_EQ(30, dlg.countValue());
    }
}

TEST_F(Countdowns, SleepTextFromTheStart)
{
    QShutdownTipsDlg dlg(nullptr);
    // Switching to sleep rewrites the message at once, before any tick. The first tick then
    // repeats 30, and the second brings 29.
    dlg.SetIsSleep(true);
    EXPECT_EQ("Computer will sleep after 30 seconds.", dlg.getMessage());
    dlg.StartCountDown();
    QMetaObject::invokeMethod(&dlg, "OnCountDown");
    QMetaObject::invokeMethod(&dlg, "OnCountDown");
    EXPECT_EQ("Computer will sleep after 29 seconds.", dlg.getMessage());
}

TEST_F(Countdowns, TrayNoticeRemembersDontRemindWhicheverWayItCloses)
{
    for (bool viaClose : {false, true}) {
        SCOPED_TRACE(viaClose);
        QRecorderMessage notice(nullptr);
        EXPECT_EQ(QSize(345, 150), notice.size());
        EXPECT_EQ("The recording toolbar has been minimized to tray.", notice.m_labMsg->text());
        EXPECT_EQ("Don't remind me", notice.m_chkNote->text());
        EXPECT_EQ("OK", notice.m_btnOk->text());
        EXPECT_EQ(QPoint(38, 50), notice.m_labMsg->pos());
        // A new notice starts as true even in the second pass, after the first notice ended as
        // false, so the answer belongs to the object and the caller must read it there.
        EXPECT_TRUE(notice.isShowThisDlg());
        notice.open();
        notice.m_chkNote->setChecked(true);
        (viaClose ? notice.closeButton() : notice.m_btnOk)->click();
        EXPECT_FALSE(notice.isVisible());
        EXPECT_FALSE(notice.isShowThisDlg());
    }
}
