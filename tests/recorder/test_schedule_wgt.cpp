// The schedule countdown strip: when the countdown ends, what it shows.
#include "QRecordAreaInfo.h"
#include "QScheduleWgt.h"
#include "QZVBaseButton.h"
#include "ZvTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace {

// A day holds 86,400,000,000 microseconds, too many for 32 bits, so the widening comes before the
// multiplication.
unsigned long long usOfDay(const QTime& t) { return (unsigned long long)t.msecsSinceStartOfDay() * 1000ULL; }

class ScheduleStrip : public zvtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        // The start time is stored in the shared area info, not in the strip, so it is released
        // after each test and the next one does not begin with an old schedule.
        QRecordAreaInfo::ReleaseAreaInfo();
        TempHomeTest::TearDown();
    }
};

struct EndCase
{
    QTime now;
    QTime start;
    int days;          // of the end time after now's date
    QString firstText; // the remaining time as first shown, "" when the first step starts
};

} // namespace

TEST_F(ScheduleStrip, EndTimeIsTheNextMomentAtTheStartTime)
{
    const QDate day(2026, 12, 14);
    // A start within the current second still counts as now: 12:00:00.600 against 12:00:00 ends
    // today with -600 ms remaining, while 11:59:59 is already past and moves to tomorrow.
    const EndCase cases[] = {
        {QTime(12, 0, 0), QTime(11, 59, 59), 1, "23:59:59"},
        {QTime(12, 0, 0), QTime(12, 0, 0), 0, ""},
        {QTime(12, 0, 0, 600), QTime(12, 0, 0), 0, ""},
        {QTime(12, 0, 0), QTime(13, 2, 3), 0, "01:02:03"},
        {QTime(23, 59, 59), QTime(0, 0, 0), 1, "00:00:01"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.start.toString("hh:mm:ss").toStdString());
        const QDateTime now(day, c.now);
        const QDateTime end = QScheduleWgt::EndTimeFor(usOfDay(c.start), now);
        EXPECT_EQ(end, QDateTime(day.addDays(c.days), c.start));
        const qint64 remaining = now.msecsTo(end);
        if (c.firstText.isEmpty())
            EXPECT_LE(remaining, 0);
        else
            EXPECT_EQ(QScheduleWgt::RemainingText(remaining), c.firstText);
    }
}

TEST_F(ScheduleStrip, AStartJustPassedCountsDownAlmostADay)
{
    QTime start = QTime::currentTime().addSecs(-1);
    // QTime wraps at midnight, so one second before 00:00:00 is 23:59:59, which lies ahead today
    // instead of just behind.
    if (start.hour() == 23 && start.minute() == 59)
        GTEST_SKIP() << "too close to midnight";
    QRecordAreaInfo::getAreaInfo()->setScheduleStartTime(usOfDay(start));
    QScheduleWgt strip(nullptr);
    QSignalSpy started(&strip, &QScheduleWgt::emitStartRecord);
    ZV_WAIT_TRUE(strip.m_labTime->text() != "00:00:00");
    // The prefix accepts 23:59:50 to 23:59:59, which leaves a slow run several seconds before the
    // text stops matching.
    EXPECT_TRUE(strip.m_labTime->text().startsWith("23:59:5")) << strip.m_labTime->text().toStdString();
    EXPECT_EQ(started.count(), 0);
}

TEST_F(ScheduleStrip, AStartLaterTodayEndsWithOneStartSignal)
{
    const QTime now = QTime::currentTime();
    // Adding two seconds must not wrap past midnight; the ten-second margin also covers the time
    // the strip needs to start.
    if (now > QTime(23, 59, 50))
        GTEST_SKIP() << "too close to midnight";
    QRecordAreaInfo::getAreaInfo()->setScheduleStartTime(usOfDay(now.addSecs(2)));
    QScheduleWgt strip(nullptr);
    strip.resize(298, 60);
    strip.show();
    QSignalSpy started(&strip, &QScheduleWgt::emitStartRecord);
    QSignalSpy stopped(&strip, &QScheduleWgt::emitStopSchedule);
    ZV_WAIT_TRUE(strip.m_labTime->text().startsWith("00:00:0"));
    ZV_WAIT_TRUE(started.count() == 1);
    const QString last = strip.m_labTime->text();
    // The extra half second gives a countdown that kept running time to send a second signal or
    // change the label.
    QTest::qWait(500);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(strip.m_labTime->text(), last);

    strip.m_btnStop->click();
    EXPECT_EQ(stopped.count(), 1);
    // Two stacked labels one pixel apart, the button 16 px from the right edge.
    EXPECT_EQ(strip.m_labTime->y(), strip.m_labSchedule->y() + strip.m_labSchedule->height() + 1);
    // QRect::right() is x + width - 1, hence the extra 1: a strip 298 wide puts it at 281.
    EXPECT_EQ(strip.m_btnStop->geometry().right(), strip.width() - 16 - 1);
    EXPECT_EQ(strip.m_labSchedule->text(), "The schedule task remains");
}
