// The audio input panel's level meters: raw readings turned into smoothed
// meter values, queued and shown one per tick.
#include "QLumpProgress.h"
#include "QProjectSetting.h"
#include "QSwitchButtonOnOff.h"
#include "QZVProjectSetting.h"
#include "SelectRecordInputWgt.h"
#include "ZvTestSupport.h"

#include <QTest>

#include <cstdlib>

namespace {

// The levels need no sound server; the panel must not change the default
// output of the one the locked tests use.
struct NoSoundServerForLevels
{
    // Runs during static initialisation, before main, so the variable is set before the panel is
    // built. The last argument, 1, makes it replace a PULSE_SERVER inherited from the environment.
    NoSoundServerForLevels() { setenv("PULSE_SERVER", "unix:/nonexistent/zv-no-sound-server", 1); }
} noSoundServerForLevels;

// Feeds raw readings straight to a real panel and follows them to the display: a reading is
// smoothed against the previous level, queued if it would change the meter, and moved to the meter
// by the timer. One panel serves the whole suite, so its slider, tick box, meters and smoothed
// levels carry over from test to test. SetUp puts these back except for the meter values, so a
// test that depends on an empty meter has to set it.
class InputPanelLevels : public zvtest::TempHomeTest
{
protected:
    static void SetUpTestSuite()
    {
        // Built once: the panel waits a second for the sound server to settle.
        s_settings = new QProjectSetting();
        s_settings->InitValues();
        QZVProjectSetting::projectInstance()->setProDataConfig(s_settings);
        s_panel = new SelectRecordInputWgt(nullptr);
        s_panel->show();
    }
    static void TearDownTestSuite()
    {
        delete s_panel;
        s_panel = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
    }
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Has to come before the silence readings below: a hidden panel ignores readings, and an
        // earlier test may have left it hidden.
        s_panel->show();
        s_panel->setStartMicAble(true); // a microphone that is off shows no level
        s_panel->startValumeTimer(false); // empties the queues, meters stay as they are
        s_panel->systemSlider()->setValue(100);
        // Back to silence on both smoothed levels.
        s_panel->systemAudioVolume(-9600);
        s_panel->MicrophoneAudioVolume(-96);
        // The silence readings can queue values of their own; this second call drops them, so a
        // test starts with empty queues.
        s_panel->startValumeTimer(false);
    }

    static QProjectSetting* s_settings;
    static SelectRecordInputWgt* s_panel;
};

QProjectSetting* InputPanelLevels::s_settings = nullptr;
SelectRecordInputWgt* InputPanelLevels::s_panel = nullptr;

} // namespace

TEST_F(InputPanelLevels, SteadySoundRisesInQuarters)
{
    // A step closes a quarter of the gap to 100, and the rounded-down result feeds the next: 0 +
    // 100/4 = 25, 25 + 75/4 = 43, 43 + 57/4 = 57, 57 + 43/4 = 67. Carrying the fractions along
    // would end on 68.
    for (int i = 0; i < 4; ++i)
        s_panel->systemAudioVolume(9600);
    EXPECT_EQ(QList<int>({25, 43, 57, 67}), s_panel->systemQueue());
    for (int i = 0; i < 4; ++i)
        s_panel->MicrophoneAudioVolume(9600);
    EXPECT_EQ(QList<int>({25, 43, 57, 67}), s_panel->micQueue());
}

TEST_F(InputPanelLevels, FaintSoundShowsOnlyOnTheSystemMeter)
{
    // On a meter left at, say, 30 by an earlier test, the level 0 would be a change and would be
    // queued.
    s_panel->micMeter()->setValue(0);
    s_panel->systemAudioVolume(96);
    s_panel->MicrophoneAudioVolume(96);
    EXPECT_EQ(QList<int>({1}), s_panel->systemQueue());
    EXPECT_TRUE(s_panel->micQueue().isEmpty()) << "0 on an empty meter changes nothing";
}

TEST_F(InputPanelLevels, SliderAtZeroKeepsTheSystemMeterEmpty)
{
    s_panel->systemSlider()->setValue(0);
    // With the meter held at 30 and its timer off, 0 remains a change however often it arrives, so
    // the repeats are queued too.
    s_panel->systemMeter()->setValue(30);
    for (int i = 0; i < 5; ++i)
        s_panel->systemAudioVolume(9600);
    EXPECT_EQ(QList<int>({0, 0, 0, 0, 0}), s_panel->systemQueue());

    // On an empty meter the same readings change nothing and queue nothing.
    s_panel->startValumeTimer(false);
    s_panel->systemMeter()->setValue(0);
    for (int i = 0; i < 5; ++i)
        s_panel->systemAudioVolume(9600);
    EXPECT_TRUE(s_panel->systemQueue().isEmpty());
    EXPECT_EQ(0, s_panel->systemMeter()->litCount());
}

TEST_F(InputPanelLevels, SteadyLevelLeavesTheMeterTimerAsleep)
{
    s_panel->startValumeTimer(true);
    // The smoothed level settles within a few dozen readings.
    for (int i = 0; i < 40; ++i) {
        s_panel->systemAudioVolume(9600);
        // Waiting here keeps the queue from filling up and lets the next reading be compared with
        // an up-to-date meter.
        QTRY_VERIFY_WITH_TIMEOUT(s_panel->systemQueue().isEmpty(), 10000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!s_panel->meterTimerActive(), 10000);
    const int settled = s_panel->systemMeter()->value();
    // Rounding down in the quarter steps stops the level short of 100: at 97 the next step adds
    // 3/4, which is lost.
    EXPECT_GT(settled, 90);
    s_panel->systemAudioVolume(9600);
    EXPECT_TRUE(s_panel->systemQueue().isEmpty());
    EXPECT_FALSE(s_panel->meterTimerActive()) << "a reading that changes nothing wakes nothing";
    s_panel->systemAudioVolume(0);
    EXPECT_FALSE(s_panel->systemQueue().isEmpty()) << "a change is queued as before";
    EXPECT_TRUE(s_panel->meterTimerActive());
    s_panel->startValumeTimer(false);
}

TEST_F(InputPanelLevels, NinthReadingDropsTheOldest)
{
    // Rising readings make neighbouring entries differ, so that a shift by one place can be seen.
    for (int r : {96, 960, 1920, 2880, 3840, 4800, 5760, 6720})
        s_panel->systemAudioVolume(r);
    const QList<int> eight = s_panel->systemQueue();
    ASSERT_EQ(8, eight.size());
    s_panel->systemAudioVolume(9600);
    const QList<int> after = s_panel->systemQueue();
    ASSERT_EQ(8, after.size());
    EXPECT_EQ(eight.mid(1), after.mid(0, 7));
}

TEST_F(InputPanelLevels, HiddenPanelIgnoresReadings)
{
    s_panel->hide();
    s_panel->systemAudioVolume(9600);
    s_panel->MicrophoneAudioVolume(9600);
    EXPECT_TRUE(s_panel->systemQueue().isEmpty());
    EXPECT_TRUE(s_panel->micQueue().isEmpty());
}

TEST_F(InputPanelLevels, MeterTimerShowsTheOldestValuesAndRunsOnlyWhileFed)
{
    s_panel->startValumeTimer(true);
    EXPECT_FALSE(s_panel->meterTimerActive()) << "nothing to show yet";
    s_panel->systemAudioVolume(9600);
    s_panel->systemAudioVolume(9600);
    EXPECT_TRUE(s_panel->meterTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(s_panel->systemQueue().isEmpty(), 10000);
    // 43 is the second of the queued pair 25, 43, so the front is shown first and the newest value
    // last.
    EXPECT_EQ(43, s_panel->systemMeter()->value());
    QTRY_VERIFY_WITH_TIMEOUT(!s_panel->meterTimerActive(), 10000);

    s_panel->systemAudioVolume(9600);
    // No events are processed between the reading and hide(), so the value just queued cannot
    // reach the meter; startValumeTimer(false) below then discards it.
    s_panel->hide();
    EXPECT_FALSE(s_panel->meterTimerActive()) << "a hidden panel's meters stand still";
    s_panel->show();
    s_panel->startValumeTimer(false);
    EXPECT_FALSE(s_panel->meterTimerActive());
    EXPECT_EQ(43, s_panel->systemMeter()->value()); // the meter keeps its value
}

TEST_F(InputPanelLevels, UntickedSourceShowsNoLevel)
{
    s_panel->startValumeTimer(true);
    for (int i = 0; i < 8; ++i)
        s_panel->MicrophoneAudioVolume(9600);
    QTRY_VERIFY_WITH_TIMEOUT(s_panel->micQueue().isEmpty(), 10000);
    // The meter must be lit before the source is unticked, or the zero checked next would prove
    // nothing.
    ASSERT_GT(s_panel->micMeter()->litCount(), 0);

    s_panel->setStartMicAble(false);
    EXPECT_EQ(0, s_panel->micMeter()->litCount()) << "unticking empties the meter";
    for (int i = 0; i < 8; ++i)
        s_panel->MicrophoneAudioVolume(9600);
    EXPECT_TRUE(s_panel->micQueue().isEmpty()) << "and readings that still come are not shown";
    EXPECT_EQ(0, s_panel->micMeter()->litCount());
    s_panel->startValumeTimer(false);
}
