// The recording toolbar: elapsed time, level bars from wave blocks and from a
// sound buffer, the decay after pausing, the buttons of each record mode and
// dragging.
#include "QLumpProgress.h"
#include "QProjectSetting.h"
#include "QRecordingToolbarWgt.h"
#include "QZVBaseButton.h"
#include "QZVProjectSetting.h"
#include "ZvSettingsTest.h"
#include "ZvTestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class RecordingToolbar : public zvtest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_bar = std::make_unique<QRecordingToolbarWgt>(nullptr);
        m_bar->resize(600, 44);
        m_bar->SetRecordMode(RecordMode_Screen);
        m_bar->show();
    }
    void TearDown() override
    {
        m_bar.reset();
        SettingsTest::TearDown();
    }

    void wave(std::vector<uint16_t> values, uint32_t samples, uint32_t channels, bool freq = true)
    {
        m_bar->OnSetAudioWaveData(values.data(), samples, channels, freq);
    }
    int left() const { return m_bar->leftLevelBar()->value(); }
    int right() const { return m_bar->rightLevelBar()->value(); }

    std::unique_ptr<QRecordingToolbarWgt> m_bar;
};

// A sound buffer: 44-byte header whose bytes 40..43 claim a data length,
// then little-endian 16-bit samples.
std::vector<unsigned char> soundBuffer(quint32 claimedBytes, const std::vector<uint16_t>& samples)
{
    std::vector<unsigned char> buf(44 + 2 * samples.size(), 0);
    for (int i = 0; i < 4; ++i)
        buf[40 + i] = static_cast<unsigned char>(claimedBytes >> (8 * i));
    for (size_t i = 0; i < samples.size(); ++i) {
        buf[44 + 2 * i] = static_cast<unsigned char>(samples[i] & 0xff);
        buf[45 + 2 * i] = static_cast<unsigned char>(samples[i] >> 8);
    }
    return buf;
}

} // namespace

TEST_F(RecordingToolbar, ElapsedTimeInHoursMinutesSeconds)
{
    EXPECT_EQ("00:00:00", m_bar->m_labTime->text());
    const struct
    {
        uint64_t us;
        const char* shown;
    } cases[] = {
        {3723000000ull, "01:02:03"},
        {999ull, "00:00:00"},
        {59999999ull, "00:00:59"},
        {360000000000ull, "100:00:00"},
        // Past 2^31 ms (about 24.8 days) the hours keep counting.
        {30ull * 24 * 3600 * 1000000, "720:00:00"},
    };
    for (const auto& c : cases) {
        m_bar->RecordTime(c.us);
        EXPECT_EQ(c.shown, m_bar->m_labTime->text()) << c.us;
    }
}

TEST_F(RecordingToolbar, WaveBlocksDriveOneBarPerChannelSmoothed)
{
    // Channel 0 loud, channel 1 silent, memories 0: (7 x 0 + 100) / 8.
    wave({9600, 9600, 9600, 9600, 0, 0, 0, 0}, 4, 2);
    EXPECT_EQ(12, left());
    EXPECT_EQ(0, right());
    EXPECT_EQ(12u, m_bar->levelMemory(0));
    // The memory carries over: (7 x 12 + 100) / 8 = 23.
    wave({9600, 9600, 9600, 9600, 0, 0, 0, 0}, 4, 2);
    EXPECT_EQ(23, left());

    // Channels past the second are ignored; a single channel leaves the right bar.
    wave({0, 0, 9600, 9600, 5000, 5000}, 2, 3);
    EXPECT_EQ(20, left());
    EXPECT_EQ(12, right());
    wave({0, 0}, 2, 1);
    EXPECT_EQ(17, left());
    EXPECT_EQ(12, right());
}

TEST_F(RecordingToolbar, FaintLevelsShowAtLeastOne)
{
    // Average 300 is level 3: (7 x 0 + 3) / 8 rounds to 0 but shows 1.
    wave({300, 300}, 2, 1);
    EXPECT_EQ(1, left());
    EXPECT_EQ(1u, m_bar->levelMemory(0));
    // Level 0 on a memory of 1: 7 / 8 is 0.
    wave({0, 0}, 2, 1);
    EXPECT_EQ(0, left());
    // Anything above 9695 on average counts as 100.
    for (int i = 0; i < 40; ++i)
        wave({65535, 65535}, 2, 1);
    EXPECT_EQ(93, left()); // the smoothing converges on 100 from below
}

TEST_F(RecordingToolbar, UnusableWaveBlocksChangeNothing)
{
    wave({9600, 9600}, 2, 1);
    ASSERT_EQ(12, left());
    m_bar->OnSetAudioWaveData(nullptr, 2, 1, true);
    wave({0, 0}, 2, 1, false);
    wave({0, 0}, 2, 0);
    wave({0, 0}, 0, 1); // no samples: no level
    EXPECT_EQ(12, left());
    EXPECT_EQ(12u, m_bar->levelMemory(0));
}

TEST_F(RecordingToolbar, SoundBufferIsReadOnlyWithinTheGivenLength)
{
    // The header claims a megabyte, the buffer holds four samples: only they count.
    std::vector<unsigned char> buf = soundBuffer(1u << 20, {9600, 9600, 9600, 9600});
    m_bar->setAudioData(buf.data(), int(buf.size()));
    EXPECT_EQ(12, left());
    EXPECT_EQ(12u, m_bar->levelMemory(2));
    EXPECT_EQ(0u, m_bar->levelMemory(0)); // the wave memories are separate
    EXPECT_GE(right(), 10); // 12 varied by -10 % .. +9 %
    EXPECT_LE(right(), 13);

    // A header that claims less than is there: the rest is not sound.
    buf = soundBuffer(4, {0, 0, 65535, 65535});
    m_bar->setAudioData(buf.data(), int(buf.size()));
    EXPECT_EQ(10, left()); // (7 x 12 + 0) / 8

    // Too short for the header, or null: ignored.
    m_bar->setAudioData(buf.data(), 43);
    m_bar->setAudioData(nullptr, 1000);
    EXPECT_EQ(10, left());
}

TEST_F(RecordingToolbar, PauseLowersTheBarsToZeroAndStops)
{
    m_bar->setRecordState(true);
    m_bar->leftLevelBar()->setValue(55);
    m_bar->rightLevelBar()->setValue(30);
    QSignalSpy paused(m_bar.get(), &QRecordingToolbarWgt::emitPauseRecord);
    m_bar->m_btnPause->click();
    EXPECT_EQ(1, paused.count());
    ASSERT_TRUE(m_bar->isDecaying());

    // Step the ticks by hand: no event loop runs in between.
    const int expected[][2] = {{35, 10}, {15, 0}, {0, 0}};
    for (const auto& e : expected) {
        QMetaObject::invokeMethod(m_bar.get(), "OnVolTurnToZero");
        EXPECT_EQ(e[0], left());
        EXPECT_EQ(e[1], right());
    }
    EXPECT_FALSE(m_bar->isDecaying());
    EXPECT_EQ(0u, m_bar->levelMemory(0)); // the decay leaves the memories alone

    // Resuming stops the decay before it reports.
    m_bar->VolumeDecreaseToZero(true);
    m_bar->setRecordState(false);
    bool decayingWhenReported = true;
    QObject::connect(m_bar.get(), &QRecordingToolbarWgt::emitContinueRecord,
                     [&] { decayingWhenReported = m_bar->isDecaying(); });
    m_bar->m_btnPlay->click();
    EXPECT_FALSE(decayingWhenReported);
}

TEST_F(RecordingToolbar, PauseAndResumeFollowTheRecordState)
{
    EXPECT_FALSE(m_bar->m_btnPlay->isHidden());
    EXPECT_TRUE(m_bar->m_btnPause->isHidden());
    m_bar->setBtnDrawChecked(true);
    m_bar->setRecordState(true);
    EXPECT_TRUE(m_bar->m_btnPlay->isHidden());
    EXPECT_FALSE(m_bar->m_btnPause->isHidden());
    EXPECT_FALSE(m_bar->drawButton()->isChecked());
    m_bar->setRecordState(false);
    EXPECT_FALSE(m_bar->m_btnPlay->isHidden());
    EXPECT_TRUE(m_bar->m_btnPause->isHidden());
}

TEST_F(RecordingToolbar, EachButtonReportsItsSignal)
{
    const struct
    {
        QZVBaseButton* button;
        void (QRecordingToolbarWgt::*signal)();
    } cases[] = {
        {m_bar->m_btnStop, &QRecordingToolbarWgt::emitStopRecord},
        {m_bar->m_btnCut, &QRecordingToolbarWgt::emitCutRecord},
        {m_bar->m_btnSnapshot, &QRecordingToolbarWgt::emitSnapshotRecord},
        {m_bar->m_btnAutoStop, &QRecordingToolbarWgt::emitAutoStopRecord},
        {m_bar->m_btnMin, &QRecordingToolbarWgt::emitMinRecord},
        {m_bar->drawButton(), &QRecordingToolbarWgt::emitDrawScreen},
    };
    for (const auto& c : cases) {
        QSignalSpy spy(m_bar.get(), c.signal);
        c.button->click();
        EXPECT_EQ(1, spy.count()) << c.button->objectName().toStdString();
    }
}

TEST_F(RecordingToolbar, ModesChooseAndPlaceTheButtons)
{
    auto rightOf = [](QWidget* w) { return w->x() + w->width(); };
    for (Record_Mode mode : {RecordMode_Screen, RecordMode_AudioOnly, RecordMode_Camera, RecordMode_Game,
                             RecordMode_Window}) {
        SCOPED_TRACE(int(mode));
        m_bar->SetRecordMode(mode);
        EXPECT_EQ(mode, m_bar->recordMode());
        EXPECT_EQ(mode != RecordMode_Screen, m_bar->drawButton()->isHidden());
        EXPECT_EQ(mode == RecordMode_AudioOnly, m_bar->m_btnSnapshot->isHidden());
        EXPECT_FALSE(m_bar->m_labTime->isHidden());

        EXPECT_EQ(600 - 27, rightOf(m_bar->m_btnMin));
        EXPECT_EQ(m_bar->m_btnMin->x() - 20, rightOf(m_bar->m_btnAutoStop));
        if (mode == RecordMode_Screen) {
            EXPECT_EQ(m_bar->m_btnAutoStop->x() - 20, rightOf(m_bar->drawButton()));
            EXPECT_EQ(m_bar->drawButton()->x() - 20, rightOf(m_bar->m_btnSnapshot));
            EXPECT_EQ(m_bar->m_btnSnapshot->x() - 20, rightOf(m_bar->m_btnCut));
        } else if (mode == RecordMode_AudioOnly) {
            EXPECT_EQ(m_bar->m_btnAutoStop->x() - 20, rightOf(m_bar->m_btnCut));
        } else {
            EXPECT_EQ(m_bar->m_btnAutoStop->x() - 20, rightOf(m_bar->m_btnSnapshot));
            EXPECT_EQ(m_bar->m_btnSnapshot->x() - 20, rightOf(m_bar->m_btnCut));
        }
        // Nothing on the right crosses the separator at x 341.
        EXPECT_GT(m_bar->m_btnCut->x(), 341);
        EXPECT_EQ(310, rightOf(m_bar->rightLevelBar()));
        EXPECT_EQ(m_bar->rightLevelBar()->x() - 3, rightOf(m_bar->leftLevelBar()));
        EXPECT_EQ(33, m_bar->m_btnPlay->x());
        EXPECT_EQ(rightOf(m_bar->m_btnPlay) + 19, m_bar->m_btnStop->x());
        EXPECT_EQ(191, m_bar->m_labTime->x());
    }
}

TEST_F(RecordingToolbar, DragReportsOffsetsFromThePressPoint)
{
    QSignalSpy pressed(m_bar.get(), &QRecordingToolbarWgt::emitPress);
    QSignalSpy moved(m_bar.get(), &QRecordingToolbarWgt::emitMoveOffset);
    const QPoint local(100, 20);
    const QPoint global(700, 400);
    auto send = [&](QEvent::Type type, QPoint delta, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local + delta, global + delta, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_bar.get(), &e);
    };
    send(QEvent::MouseButtonPress, QPoint(), Qt::LeftButton);
    EXPECT_EQ(1, pressed.count());
    for (QPoint step : {QPoint(10, -2), QPoint(22, -7), QPoint(30, -10)})
        send(QEvent::MouseMove, step, Qt::LeftButton);
    ASSERT_EQ(3, moved.count());
    EXPECT_EQ(QPoint(30, -10), moved.last().at(0).toPoint());
    send(QEvent::MouseButtonRelease, QPoint(30, -10), Qt::NoButton);
    send(QEvent::MouseMove, QPoint(50, 0), Qt::NoButton);
    EXPECT_EQ(3, moved.count()); // no drag after the release
}
