// Camera manager, camera device and camera thread against the scripted camera service.
#include "CamTestSupport.h"
#include "QCameraObject.h"
#include "QZVCamera.h"
#include "QZVCameraManager.h"

#include <QCamera>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace camtest;

namespace {

// Checks the camera classes from the outside in: the manager's list and its watch, a single device
// with its choice of settings, and the threaded object that reports by signals. Each test writes a
// device list with setDevices, which the scripted service serves at the next query, then builds
// the object under test and compares states, settings, signals or log lines. The list and the
// manager's switches outlive a test, so the fixtures reset them. Tests that involve a watch or a
// thread poll with a time limit, because results arrive later.
QStringList names(const QList<CameraInfo>& list)
{
    QStringList out;
    for (const CameraInfo& c : list)
        out << c.GetName();
    return out;
}

// Looks the device up by its exact service name, not by the description shown to users. An unknown
// name gives an empty CameraInfo, which a QZVCamera accepts but cannot start.
CameraInfo cameraNamed(const QString& deviceName)
{
    for (const QCameraInfo& c : QCameraInfo::availableCameras())
        if (c.deviceName() == deviceName)
            return CameraInfo(c);
    return CameraInfo();
}

// The manager and its check flag are static, so without this reset they would carry over into the
// next test in the same process.
class CameraManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { QZVCameraManager::SetIsCheckWhenGetCamera(false); }
    void TearDown() override
    {
        QZVCameraManager::ReleaseCameraManager();
        QZVCameraManager::SetIsCheckWhenGetCamera(false);
        setDevices({});
    }
};

TEST_F(CameraManagerTest, ListsCamerasButHidesTheVirtualOneByExactName)
{
    // The two "Desk" cameras differ in letter case alone; the one spelled "ZaroDezizod" is left
    // out and the other must stay listed, so the match is case-sensitive.
    setDevices({device("a", "Cam A", {mode(640, 480, 30)}), device("v", "Desk ZaroDezizod", {mode(640, 480, 30)}),
                device("w", "Desk zarodezizod", {mode(640, 480, 30)})},
               "a");
    QZVCameraManager::GetCameraManager();
    EXPECT_TRUE(QZVCameraManager::GetCamerasInfo(false).isEmpty());  // no scan yet
    const QList<CameraInfo> list = QZVCameraManager::GetCamerasInfo(true);
    EXPECT_EQ(names(list), QStringList({"Cam A", "Desk zarodezizod"}));
    for (const CameraInfo& c : list)
        EXPECT_FALSE(c.IsNull());
    // Index takes the device name, gives a position in the list and answers -1 when nothing
    // matches; "A" does not find "a".
    EXPECT_EQ(QZVCameraManager::Index("a"), 0);
    EXPECT_EQ(QZVCameraManager::Index("A"), -1);
    EXPECT_EQ(QZVCameraManager::GetDefaultCameraInfo().GetName(), "Cam A");
}

TEST_F(CameraManagerTest, WatchEmitsOnChangesOnlyAndTestStartsSwappedCameras)
{
    // With the check on, cameras are test-started, which is what later exposes the one that cannot
    // start.
    QZVCameraManager::SetIsCheckWhenGetCamera(true);
    setDevices({device("a", "Cam A", {mode(640, 480, 30)})});
    QZVCameraManager* m = QZVCameraManager::GetCameraManager();
    // This scan sets the baseline, so the first signal stands for the added camera and not for the
    // initial list.
    QZVCameraManager::GetCamerasInfo(true);
    QSignalSpy spy(m, &QZVCameraManager::emitDevicesChanged);
    ASSERT_TRUE(m->StartWatch());

    // Added: one signal.
    setDevices({device("a", "Cam A", {mode(640, 480, 30)}), device("b", "Cam B", {mode(640, 480, 30)})});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    // The signal carries the complete new list, not just the camera that was added.
    EXPECT_EQ(names(spy.at(0).at(0).value<QList<CameraInfo>>()), QStringList({"Cam A", "Cam B"}));

    // The same cameras in another order: nothing over two more ticks.
    setDevices({device("b", "Cam B", {mode(640, 480, 30)}), device("a", "Cam A", {mode(640, 480, 30)})});
    QTest::qWait(2500);
    EXPECT_EQ(spy.count(), 1);

    // One swapped for a camera that cannot start: every camera test-started, the bad one listed as null.
    setDevices({device("b", "Cam B", {mode(640, 480, 30)}), device("c", "Cam C", {mode(640, 480, 30)}, true)});
    // The number of cameras stays at two here, so a watch that compared counts would miss the swap
    // of "a" for "c".
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 20000);
    const QList<CameraInfo> list = spy.at(1).at(0).value<QList<CameraInfo>>();
    ASSERT_EQ(names(list), QStringList({"Cam B", "Cam C"}));
    EXPECT_FALSE(list.at(0).IsNull());
    // The failing camera keeps its name and its place in the list; IsNull is what tells callers
    // that it cannot be used.
    EXPECT_TRUE(list.at(1).IsNull());

    m->ReleaseDeviceWatcher();
    // Once the watcher is released, the manager refuses to start watching again.
    EXPECT_FALSE(m->StartWatch());
}

// Each test scripts its own cameras; the list is emptied afterwards so that none are left for the
// next one.
class CameraDeviceTest : public ::testing::Test
{
protected:
    void TearDown() override { setDevices({}); }
};

TEST_F(CameraDeviceTest, SettingsByResolutionPrefersTheRateNearestThirty)
{
    setDevices({device("d", "Cam D",
                       {mode(640, 480, 15), mode(640, 480, 25), mode(640, 480, 30), mode(800, 600, 25),
                        mode(800, 600, 35), mode(320, 240, 60), mode(1920, 1080, 30), mode(1280, 720, 60)})});
    QZVCamera cam(cameraNamed("d"));
    ASSERT_EQ(cam.GetCameraState(), 1);
    // 640x480 offers 15, 25 and 30, so 30 is taken. At 800x600 both 25 and 35 are 5 away from
    // thirty, and the lower wins. 320x240 offers just 60, which is reported as success with rate
    // 0. For a size that is not offered the call fails and leaves the rate alone, which the
    // starting value 7 makes visible.
    struct Case { QSize size; bool ok; int rate; } cases[] = {
        {QSize(640, 480), true, 30}, {QSize(800, 600), true, 25}, {QSize(320, 240), true, 0}, {QSize(1, 1), false, 7}};
    for (const Case& c : cases) {
        CameraSettings s;
        s.m_nFrameRate = 7;
        EXPECT_EQ(cam.SettingsByResolution(&s, c.size), c.ok) << c.size.width();
        EXPECT_EQ(s.m_nFrameRate, c.rate) << c.size.width();
    }
    CameraSettings hd;
    // The larger picture wins over the faster one: 1920x1080 at 30 is chosen although 1280x720
    // runs at 60.
    ASSERT_TRUE(cam.GetHDSettings(hd));
    EXPECT_EQ(hd.m_szResolution, QSize(1920, 1080));
    EXPECT_EQ(hd.m_nFrameRate, 30);
    // The size has three frame rates in the script but must appear once among the resolutions.
    EXPECT_EQ(cam.GetResolutionByFormat(0).count(QSize(640, 480)), 1);
}

TEST_F(CameraDeviceTest, UnlistedPixelFormatIsAppliedAsArgb32)
{
    setDevices({device("d", "Cam D", {mode(640, 480, 30), mode(1280, 720, 30)})});
    QZVCamera cam(cameraNamed("d"));
    CameraSettings s;
    s.m_szResolution = QSize(1280, 720);
    s.m_nFrameRate = 30;
    // The scripted modes are RGB32, so this format is not on offer. The call still succeeds: the
    // format is replaced and the requested resolution is kept.
    s.m_nFormat = QVideoFrame::Format_NV21;
    ASSERT_TRUE(cam.SetCurrentSettings(s));
    const CameraSettings now = cam.GetCurrentSettings();
    EXPECT_EQ(now.m_nFormat, int(QVideoFrame::Format_ARGB32));
    EXPECT_EQ(now.m_szResolution, QSize(1280, 720));
}

TEST_F(CameraDeviceTest, AutoSettingsWaitForTheNextStart)
{
    setDevices({device("d", "Cam D", {mode(640, 480, 30), mode(1280, 720, 15), mode(1280, 720, 30)})});
    QZVCamera cam(cameraNamed("d"));
    // The request is stored, not applied: the current resolution is still a different one until
    // Start, which then picks 30 over 15 for 1280x720.
    cam.SetAutoSettingsByResolution(QSize(1280, 720));
    EXPECT_NE(cam.GetCurrentSettings().m_szResolution, QSize(1280, 720));
    ASSERT_TRUE(cam.Start());
    EXPECT_TRUE(cam.Start());  // already running
    const CameraSettings now = cam.GetCurrentSettings();
    EXPECT_EQ(now.m_szResolution, QSize(1280, 720));
    EXPECT_EQ(now.m_nFrameRate, 30);
    EXPECT_TRUE(cam.Stop());
    // Stop brings the camera back to the state it has when newly created, not to the 0 of an empty
    // camera.
    EXPECT_EQ(cam.GetCameraState(), 1);
}

TEST_F(CameraDeviceTest, EmptyCameraGivesAnObjectThatCannotStart)
{
    // Opened before the camera is created, so that a message from the constructor would be caught
    // as well; the refused start must be silent.
    Log log;
    QZVCamera cam{CameraInfo()};
    EXPECT_EQ(cam.GetCameraState(), 0);
    EXPECT_TRUE(cam.GetSupportedSettings().isEmpty());
    EXPECT_FALSE(cam.Start());
    EXPECT_TRUE(log.uiLines().isEmpty());
}


TEST_F(CameraDeviceTest, CameraThreadReportsThroughQueuedSignalsAndLogsRejectedSettings)
{
    setDevices({device("d", "Cam D", {mode(640, 480, 30), mode(1280, 720, 30)})});
    QThread other;
    other.start();
    QObject r;  // receives on the other thread
    // The slots run on the other thread, so the signals must cross threads through its event
    // queue, with their arguments copied. That is also why order is touched under the mutex in
    // both note and seen.
    r.moveToThread(&other);
    QStringList order;
    QMutex m;
    QCameraObject cam;
    auto note = [&](const QString& s) { QMutexLocker l(&m); order << s; };
    QObject::connect(&cam, &QCameraObject::emitSupportedSettings, &r,
                     [&](QList<CameraSettings> l) { note(QString("supported %1").arg(l.size())); }, Qt::QueuedConnection);
    QObject::connect(&cam, &QCameraObject::emitCameraStartResult, &r,
                     [&](bool ok) { note(QString("start %1").arg(ok)); }, Qt::QueuedConnection);
    QObject::connect(&cam, &QCameraObject::emitCameraSettingsChangedResult, &r,
                     [&](bool ok) { note(QString("settings %1").arg(ok)); }, Qt::QueuedConnection);
    QObject::connect(&cam, &QCameraObject::emitCurrentSettings, &r,
                     [&](CameraSettings s) { note(QString("current %1").arg(s.m_szResolution.width())); },
                     Qt::QueuedConnection);
    auto seen = [&] { QMutexLocker l(&m); return order; };

    // An empty camera still answers with a full report, no settings and a failed start, so a
    // listener is never left waiting.
    cam.SetCamera(CameraInfo(), true);
    QTRY_COMPARE_WITH_TIMEOUT(seen(), QStringList({"supported 0", "start 0"}), 20000);

    cam.SetCamera(cameraNamed("d"), true);
    QTRY_COMPARE_WITH_TIMEOUT(seen().size(), 5, 20000);
    // mid(2) skips the two entries of the empty camera. The order matters to listeners: supported
    // settings, then the current ones, then the start result.
    EXPECT_EQ(seen().mid(2), QStringList({"supported 2", "current 640", "start 1"}));
    EXPECT_TRUE(cam.IsActive());

    // Opened after the start, so the exact comparison below sees just the lines of the rejected
    // change.
    Log log;
    CameraSettings bad;
    bad.m_szResolution = QSize(640, 480);
    // Size and format are on offer but the rate is not, so the rate check is the one that rejects
    // the settings.
    bad.m_nFrameRate = 12;
    bad.m_nFormat = QVideoFrame::Format_RGB32;
    cam.OnSetSettings(bad);
    QTRY_COMPARE_WITH_TIMEOUT(seen().size(), 6, 20000);
    EXPECT_EQ(seen().last(), "settings 0");
    EXPECT_EQ(log.uiLines(), QStringList({"[UI] SetCurrentSettings  !m_lstSupportedFrameRate.contains(settings.m_nFrameRate)",
                                          "[UI] [Error] Change camera settings failed. The settings follow:",
                                          "[UI] format: 3", "[UI] resolution: 640x480", "[UI] frameRate: 12"}));

    QSignalSpy stopped(&cam, &QCameraObject::sigThreadStop);
    // Stopping is asynchronous: the test waits for the stop signal and then for the thread before
    // it asks whether the camera is active.
    cam.StopCamera();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
    cam.wait();
    EXPECT_FALSE(cam.IsActive());
    // The other thread must have ended before the locals its slots use go out of scope; destroying
    // a running QThread also aborts the program.
    other.quit();
    other.wait();
}

TEST_F(CameraDeviceTest, SwitchingCamerasReleasesTheDeviceForReuse)
{
    setDevices({device("d", "Cam D", {mode(320, 240, 30)}), device("e", "Cam E", {mode(320, 240, 30)})});
    QCameraObject cam;
    QSignalSpy frames(&cam, &QCameraObject::emitFrame);
    QSignalSpy started(&cam, &QCameraObject::emitCameraStartResult);
    // Returning to "d" in the third round is the real check: it can start again if the first
    // round's camera has let go of the device.
    for (const char* id : {"d", "e", "d"}) {
        // Cleared so that the count below does not include frames gathered in the round before.
        frames.clear();
        cam.SetCamera(cameraNamed(id), true);
        cam.wait();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 20000);
        ASSERT_TRUE(started.last().at(0).toBool()) << id;
        // The previous QCamera is kept but no longer delivers.
        ASSERT_NE(cam.GetCameraInstance()->GetCameraObject(), nullptr);
    }
}

}  // namespace
