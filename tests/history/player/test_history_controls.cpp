// The History window's control bar (offscreen): time texts, trim range into
// the edit settings, export confirmation, cancel, and the volume popup.
#include "QAskTipDlg.h"
#include "QHistoryPlayControlWgt.h"
#include "QHistoryPlayWgt.h"
#include "QVEDualSlider.h"
#include "QVideoEditingSettings.h"
#include "QVolumeWidget.h"
#include "QZVBaseButton.h"
#include "QZVBaseSlider.h"
#include "QZVCheckBox.h"
#include "QZVTimeEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Times in these tests are in microseconds.
const qulonglong kTenSeconds = 10000000;

// Drags a handle so that its left edge lands at `left` in slider coordinates
// (the handle reports a press offset of 0).
void dragHandle(QVEDualSlider& slider, void (QVEDualSlider::*slot)(QMouseEvent*, int), int left)
{
    // Calls the handler directly instead of sending an event. The global position is derived from
    // the slider, so the result does not depend on where the handle currently is; the height of 20
    // is the same for every drag.
    const QPoint global = slider.mapToGlobal(QPoint(left, 20));
    QMouseEvent e(QEvent::MouseMove, QPointF(left, 20), QPointF(global), QPointF(global), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    (slider.*slot)(&e, 0);
}

// Answers the next modal dialog with `act` once it is up.
void answerDialog(std::function<void(QAskTipDlg*)> act)
{
    // Must be called before the click that opens the dialog: that click does not return until the
    // dialog is closed, so the answer has to run from the dialog's own event loop. If no
    // QAskTipDlg is modal yet, it looks again every 10 ms.
    QTimer::singleShot(0, [act] {
        auto tryOnce = std::make_shared<std::function<void()>>();
        *tryOnce = [act, tryOnce] {
            if (auto* dlg = qobject_cast<QAskTipDlg*>(QApplication::activeModalWidget()))
                act(dlg);
            else
                QTimer::singleShot(10, *tryOnce);
        };
        (*tryOnce)();
    });
}

void clickButton(QAskTipDlg* dlg, const QString& text)
{
    for (QZVBaseButton* b : dlg->buttons())
        if (b->text() == text) {
            b->click();
            return;
        }
    // Without a button of that text the dialog is closed anyway, so the waiting click returns and
    // the test fails on its checks instead of hanging.
    dlg->done(-1);
}

// A shown host with a control bar for a ten second file. The bar is a child of the host, which
// deletes it; the settings are not handed over here, so that a test can fill them first.
struct TrimBar
{
    QWidget host;
    QHistoryPlayControlWgt* bar;
    QVideoEditingSettings settings;

    TrimBar()
    {
        bar = new QHistoryPlayControlWgt(&host);
        host.resize(800, 160);
        bar->resize(765, 141);
        host.show();
        // The trim button is enabled only when there is a duration, so this has to come before any
        // click on it.
        bar->setPlayLabelTime(0, kTenSeconds);
    }
    // Makes the trim slider's normalising length a multiple of 10, so that
    // 10 % and 50 % are whole pixels (the layout depends on the mode).
    void alignLength()
    {
        // A length of 403 widens the bar by 7 pixels to reach 410; a length of 400 adds (10 - 0) %
        // 10 = 0. Call it after entering trim mode, since the mode changes the layout, and before
        // computing drag positions.
        const int L = length();
        bar->resize(bar->width() + (10 - L % 10) % 10, bar->height());
    }
    // The travel left to the handles: the slider's width without the two handles themselves.
    int length() const { return bar->m_sliderTrim->width() - 2 * bar->m_sliderTrim->startBtn()->width(); }
};

} // namespace

TEST(HistoryPlayControls, TimeLabels)
{
    QHistoryPlayControlWgt bar;
    struct Case
    {
        qulonglong pos, duration;
        const char* text;
    } cases[] = {
        {184900000ull, 3725000000ull, "00:03:04/01:02:05"},
        {12000000ull, 5000000ull, "00:00:05/00:00:05"},
        {3000000ull, 0ull, "00:00:00/00:00:00"},
    };
    // Fractions of a second are dropped, so 184.9 s reads 00:03:04. A position past the end is cut
    // to the duration, and without a duration both parts read zero.
    for (const Case& c : cases) {
        bar.setPlayLabelTime(c.pos, c.duration);
        EXPECT_EQ(bar.m_labTime->text(), QString(c.text));
    }
    EXPECT_FALSE(bar.m_btnTrim->isEnabled()) << "no duration, no trim";
    // 24 hours is one step too far for a QTime, which ends at 23:59:59.999.
    bar.setPlayLabelTime(0, 24ull * 3600 * 1000000);
    EXPECT_FALSE(bar.m_btnTrim->isEnabled()) << "the edits cannot hold a day";
    bar.setPlayLabelTime(0, kTenSeconds);
    EXPECT_TRUE(bar.m_btnTrim->isEnabled());
}

TEST(HistoryPlayControls, TrimHandlesIntoTheEditSettingsAndExport)
{
    TrimBar t;
    QHistoryPlayControlWgt& bar = *t.bar;
    bar.OnSetEditSettings(&t.settings);
    QSignalSpy trimMode(&bar, &QHistoryPlayControlWgt::emitTrimMode);
    QSignalSpy paused(&bar, &QBasePlayControl::emitPause);
    // One click enters the mode, announces it once and asks the player to pause once.
    bar.m_btnTrim->click();
    EXPECT_TRUE(bar.isTrimMode());
    EXPECT_EQ(trimMode.size(), 1);
    EXPECT_EQ(paused.size(), 1);
    EXPECT_FALSE(bar.m_btnExport->isEnabled()) << "the whole file is selected";
    t.alignLength();

    QVEDualSlider& slider = *bar.m_sliderTrim;
    const int L = t.length();
    ASSERT_EQ(L % 10, 0);
    const int s = slider.startBtn()->width();
    dragHandle(slider, &QVEDualSlider::btnMouseMove, L / 10);
    // The end handle's zero lies one handle width and one pixel to the right of the start
    // handle's, hence s + 1. The left edges then stand for 10 % and 50 % of ten seconds, that is 1
    // s and 5 s, with no rounding because L is a multiple of 10.
    dragHandle(slider, &QVEDualSlider::btnEndMouseMove, L / 2 + s + 1);
    EXPECT_EQ(t.settings.getTrimStartTime(), 1000000u);
    EXPECT_EQ(t.settings.getTrimEndTime(), 5000000u);
    EXPECT_TRUE(bar.m_btnExport->isEnabled());
    EXPECT_EQ(bar.m_labDuration->text(), QString("Duration:00:00:04.000"));
    EXPECT_EQ(bar.m_teStart->time(), QTime(0, 0, 1));
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 5));

    QSignalSpy exported(&bar, &QHistoryPlayControlWgt::emitExport);
    // Queued first, because the export click blocks until the question is answered.
    answerDialog([](QAskTipDlg* dlg) { clickButton(dlg, "Cancel"); });
    bar.m_btnExport->click();
    EXPECT_EQ(exported.size(), 0) << "Cancel in the question emits nothing";

    answerDialog([](QAskTipDlg* dlg) {
        dlg->askCheckBox()->click();
        clickButton(dlg, "OK");
    });
    bar.m_btnExport->click();
    ASSERT_EQ(exported.size(), 1);
    EXPECT_TRUE(exported.at(0).at(0).toBool()) << "the box asks to delete the source";

    // Cancel gives back the range the settings had when they were handed over.
    bar.m_btnCancel->click();
    // Leaving the mode is announced as well, which makes two signals. The range goes back to 0 and
    // 0, not to the dragged 1 s and 5 s.
    EXPECT_FALSE(bar.isTrimMode());
    EXPECT_EQ(trimMode.size(), 2);
    EXPECT_EQ(t.settings.getTrimStartTime(), 0u);
    EXPECT_EQ(t.settings.getTrimEndTime(), 0u);
}

TEST(HistoryPlayControls, TrimEditsNeverInvert)
{
    TrimBar t;
    QHistoryPlayControlWgt& bar = *t.bar;
    // Set before the handover, so the edits have to take their times from the settings.
    t.settings.setTrimTimeNoSeekPlayer(2000000, 6000000);
    bar.OnSetEditSettings(&t.settings);
    EXPECT_EQ(bar.m_teStart->time(), QTime(0, 0, 2));
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 6));
    EXPECT_TRUE(bar.m_btnExport->isEnabled());

    // The start stays at 2 s and the end is raised to it, which leaves a range of no length.
    bar.m_teEnd->setTime(QTime(0, 0, 1));
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 2)) << "an end before the start becomes the start";
    EXPECT_EQ(t.settings.getTrimEndTime(), 2000000u);
    EXPECT_FALSE(bar.m_btnExport->isEnabled()) << "an empty range";

    // A stored end of 0 means the end of the file, so the edit shows 10 s while the settings hold
    // 0.
    bar.m_teEnd->setTime(QTime(0, 0, 30));
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 10)) << "an end beyond the file is the duration";
    EXPECT_EQ(t.settings.getTrimEndTime(), 0u) << "the end of the file is stored as 0";

    bar.m_teStart->setTime(QTime(0, 0, 0));
    EXPECT_FALSE(bar.m_btnExport->isEnabled()) << "the whole range";
    QSignalSpy exported(&bar, &QHistoryPlayControlWgt::emitExport);
    // Enabled by force to reach the check inside the click handler. No answer is queued, so a
    // question appearing here would block the test.
    bar.m_btnExport->setEnabled(true);
    bar.m_btnExport->click();
    EXPECT_EQ(exported.size(), 0) << "the whole file is not exported (no question either)";
}

TEST(HistoryPlayControls, StartAndEndClickedTakeThePlayPosition)
{
    TrimBar t;
    QHistoryPlayControlWgt& bar = *t.bar;
    bar.OnSetEditSettings(&t.settings);
    // The mode is needed first, since the start and end labels must be visible to take a mouse
    // click.
    bar.SetIsTrimMode(true);
    ASSERT_TRUE(bar.m_labStart->isVisible());
    auto click = [](QLabel* l) { QTest::mouseClick(l, Qt::LeftButton, Qt::NoModifier, l->rect().center()); };

    bar.SetPlayPro(3000000);
    click(bar.m_labStart);
    EXPECT_EQ(bar.m_teStart->time(), QTime(0, 0, 3));
    EXPECT_EQ(t.settings.getTrimStartTime(), 3000000u);
    // 3 s of 10 s is 0.3. The slider works in whole pixels and its length is not aligned here,
    // hence the tolerance.
    EXPECT_NEAR(bar.m_sliderTrim->getStartValue(), 0.3, 0.02);

    bar.SetPlayPro(7500000);
    click(bar.m_labEnd);
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 7, 500));
    EXPECT_EQ(t.settings.getTrimEndTime(), 7500000u);
    EXPECT_TRUE(bar.m_btnExport->isEnabled());

    bar.SetPlayPro(1000000);
    // The position of 1 s lies before the start at 3 s, so the end stops at 3 s. The next click,
    // at 9 s, then meets an end of 3 s and leaves the start there too.
    click(bar.m_labEnd);
    EXPECT_EQ(bar.m_teEnd->time(), QTime(0, 0, 3)) << "an end before the start becomes the start";
    bar.SetPlayPro(9000000);
    click(bar.m_labStart);
    EXPECT_EQ(bar.m_teStart->time(), QTime(0, 0, 3)) << "a start after the end becomes the end";
}

TEST(HistoryPlayControls, SettingsBeforeAnyFileAndTheVolumePopup)
{
    QWidget host;
    auto* bar = new QHistoryPlayControlWgt(&host);
    QVideoEditingSettings settings;
    // A valid range is not enough: without a duration neither trimming nor export is offered, and
    // the range must survive until a file is known.
    settings.setTrimTimeNoSeekPlayer(1000000, 2000000);
    bar->OnSetEditSettings(&settings);  // duration still 0
    EXPECT_FALSE(bar->m_btnTrim->isEnabled());
    EXPECT_FALSE(bar->m_btnExport->isEnabled());
    EXPECT_EQ(settings.getTrimStartTime(), 1000000u) << "handing over changes nothing";
    bar->SetPlayPro(500000);
    EXPECT_EQ(bar->m_labTime->text(), QString("00:00:00/00:00:00")) << "no duration, no position";

    host.resize(800, 160);
    host.show();
    QSignalSpy volume(bar, &QBasePlayControl::emitVolumeChange);
    bar->on_m_btnVolume_clicked();
    QVolumeWidget* popup = bar->volumeWidget();
    EXPECT_TRUE(popup->isVisible());
    // The slider reports a fraction and the bar passes on a percentage, so 0.25 becomes 25.
    emit popup->GetSlider()->sendProgressValue(0.25);
    ASSERT_EQ(volume.size(), 1);
    EXPECT_EQ(volume.at(0).at(0).toUInt(), 25u);
    // The point is far outside the bar and the popup, so only the popup being open can make this
    // true.
    EXPECT_TRUE(bar->ContainsMouse(QPoint(-5000, -5000))) << "the open popup counts as the bar";
    // Sent by hand, so the test does not depend on the platform really moving the activation.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(popup, &deactivate);
    EXPECT_FALSE(popup->isVisible()) << "the popup hides when it loses activation";
}

TEST(HistoryPlayControls, PlayerDoubleClickAsksForFullScreen)
{
    QHistoryPlayWgt player;
    EXPECT_EQ(player.playWgtMargins(), QMargins(8, 8, 8, 8));
    QSignalSpy full(&player, &QHistoryPlayWgt::emitFullScreen);
    QTest::mouseDClick(&player, Qt::LeftButton);
    EXPECT_EQ(full.size(), 1);
}
