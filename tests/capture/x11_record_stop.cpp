// The recorder object's stop when its encoder is slow to drain, with the real engine.
#include "QConverterSetting.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectSetting.h"
#include "QRecordObject.h"
#include "QZVProjectSetting.h"
#include "ZvTestSupport.h"
#include "kx_recorder_testing.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class RecordStopTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->q_record.posRec = QPoint(0, 0);
        settings->q_record.szRec = QSize(320, 240);
        settings->q_record.bSystemAudio = false;
        settings->q_record.bMicAudio = false;
        settings->q_mouse.bShow = false;
        attrs.strFormat = "MP4";
        attrs.strSuffix = "mp4";
        attrs.nVideoCodecID = 28;
        attrs.nAudioCodecID = -1;
        attrs.nQuality = -1;
        attrs.nVideoBitrate = 1000000;
        attrs.nFrameRateNum = 25;
        attrs.nFrameRateDen = 1;
        QConverterSetting::m_attributeSetting = &attrs;
        QGlobalCurrentMonitorInfo::SetGeometry(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        QConverterSetting::m_attributeSetting = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        TempHomeTest::TearDown();
    }
    QProjectSetting* settings = nullptr;
    AttributeSetting attrs;
};

} // namespace

// A stop whose encoder takes long to drain keeps the event loop running, says that the
// recording is being saved, refuses a new start meanwhile, and ends with a whole file.
TEST_F(RecordStopTest, SlowDrainSaysSavingAndKeepsTheEventLoopRunning)
{
    ZV_REQUIRE_DISPLAY();
    ZV_REQUIRE_PROGRAM("ffmpeg");
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    const QString path = homePath() + "/slow.mp4";
    ASSERT_TRUE(rec.startRecorder(path, 100, true));
    QTest::qWait(1000);
    void* engine = rec.GetRecorderHandle();
    ASSERT_GT(kxcodec_testing::recorderWrittenFrames(engine), 0) << "the recorder does not record";
    kxcodec_testing::recorderHoldEncoder(engine, true);

    // Released from the event loop once the saving shows; a stop that blocks the loop is
    // released by the watchdog instead, and fails.
    QSignalSpy saving(&rec, &QRecordObject::sigSaving);
    bool startRefused = false;
    QObject::connect(&rec, &QRecordObject::sigSaving, &rec, [&](bool on) {
        if (!on)
            return;
        startRefused = !rec.startRecorder(homePath() + "/second.mp4", 100, true)
                       && rec.lastError().contains("still being saved");
        QTimer::singleShot(300, &rec, [engine] { kxcodec_testing::recorderHoldEncoder(engine, false); });
    });
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            kxcodec_testing::recorderHoldEncoder(engine, false);
    });
    rec.stopRecorder();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();

    ASSERT_EQ(2, saving.count()) << "the stop never said it was saving (the event loop was blocked)";
    EXPECT_TRUE(saving.at(0).at(0).toBool());
    EXPECT_FALSE(saving.at(1).at(0).toBool());
    EXPECT_TRUE(startRefused);
    EXPECT_FALSE(QFileInfo::exists(homePath() + "/second.mp4"));
    EXPECT_EQ("", QString::fromUtf8(zvtest::run("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"}, 60000).err));
}
