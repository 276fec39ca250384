// Camera-mode recording through the camera recording source: a scripted camera,
// the real engine recorder, and the file and thumbnail checked from outside.
#include "CamTestSupport.h"
#include "MD5.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordCameraObject.h"
#include "QZVCamera.h"
#include "QZVCameraManager.h"
#include "QZVProjectSetting.h"
#include "KXCodecFake.h"
#include "kxcodec.h"

#include <QCameraInfo>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace camtest;

namespace {

// Records a scripted camera through QRecordCameraObject and judges the result from outside, with
// ffprobe for the video and ImageMagick tools for thumbnails and snapshots. The fixture installs
// project settings and the camera script before the camera list is built, and takes them down
// again after each test. record() drives a real engine recorder: recorder first, then the camera
// object that pushes frames into it, and the stops in the opposite order. One test swaps the
// engine for a fake to count pushes, and the last one uses an attached camera if there is one.
class CameraRecordingTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The project instance owns this object once it is handed over, so tests change it through
        // the pointer but must not delete it.
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->q_camera.curSettings.m_szResolution = QSize(1280, 720);
        settings->q_camera.curSettings.m_nFrameRate = 30;
        setDevices({device("rec", "Rec Cam", {mode(1280, 720, 30)})});
        // Called after setDevices() so that the list it builds contains the scripted camera.
        QZVCameraManager::GetCamerasInfo(true);
    }
    void TearDown() override
    {
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);  // deletes the settings
        QZVCameraManager::ReleaseCameraManager();
        setDevices({});
        TempHomeTest::TearDown();
    }

    // Records `seconds` of the scripted camera into an H.264 MP4.
    void record(const QString& path, double seconds)
    {
        KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
        KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
        KXCodec_ConfigSetVideoCodec(cfg, 28);
        // With -1 the file gets no audio stream; the tests rely on this when they expect a single
        // line from ffprobe.
        KXCodec_ConfigSetAudioCodec(cfg, -1);
        KXCodec_ConfigSetVideoSize(cfg, 1280, 720);
        KXCodec_ConfigSetFrameRate(cfg, 30, 1);
        KXCodecStreamHandle out = KXCodec_StreamOpenFile(path.toUtf8().constData(), 1);
        // ASSERT_NE needs a void function and returns from record() alone. The calling test goes
        // on after a failure, so its own checks fail as well.
        ASSERT_NE(KXCodec_RecorderStart(rec, out, "mp4", cfg), 0);
        // The configuration and the stream are released while the recorder is still running; from
        // here on only rec is used.
        KXCodec_ConfigRelease(cfg);
        KXCodec_StreamRelease(out);

        QRecordCameraObject cam;
        cam.SetRecorder(rec);
        // The output path is not only a label: the thumbnail's file name is derived from it, so it
        // is set before recording starts.
        cam.SetOutputPath(path);
        cam.SetNeedThumbnail(true);
        cam.SetCamera(QString("rec"), true);
        QSignalSpy frames(&cam, SIGNAL(emitCaptureFrame(QImage)));
        ASSERT_TRUE(cam.StartRecord());
        // Waiting for the first frame makes the requested seconds count from there and not from
        // the camera's start-up.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 20000);
        QTest::qWait(int(seconds * 1000));
        // The camera object pushes into rec, so its recording ends before the recorder is stopped
        // and released below.
        cam.StopRecord();
        thumbnail = cam.GetThumbnailPath();
        cam.StopCamera();
        EXPECT_NE(KXCodec_RecorderStop(rec), 0);
        KXCodec_RecorderRelease(rec);
    }

    // Gives one CSV line per stream. ffprobe prints the fields in its own order, codec name before
    // codec type, whatever the order in -show_entries.
    static QString probe(const QString& path)
    {
        const zvtest::RunResult r = zvtest::run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height",
                                                            "-of", "csv=p=0", path});
        return QString::fromUtf8(r.out).trimmed();
    }

    QProjectSetting* settings = nullptr;
    QString thumbnail;
};

TEST_F(CameraRecordingTest, RecordsTheCameraWithOneThumbnail)
{
    const QString path = homePath() + "/cam.mp4";
    record(path, 3);
    EXPECT_EQ(probe(path), "h264,video,1280,720");
    // The thumbnail is named by the MD5 of the recording's UTF-8 path, so the test can work out
    // the name without asking the camera object.
    const QString expected = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp/"
                             + QString::fromStdString(MD5(path.toUtf8().toStdString()).md5()) + ".JPG";
    EXPECT_EQ(thumbnail, expected);
    const zvtest::RunResult id = zvtest::run("identify", {"-format", "%w %h", expected});
    // A 1280 x 720 camera still gives a square thumbnail.
    EXPECT_EQ(QString::fromUtf8(id.out), "120 120");
}

TEST_F(CameraRecordingTest, RotatedAndCircularRecordingKeepsTheFrameSize)
{
    // Turn and shape are read from the project settings, so they are set before record() creates
    // the camera object.
    settings->q_camera.nAngle = 90;
    settings->q_camera.eShape = CameraSetting::Shape_Circle;
    const QString path = homePath() + "/rot.mp4";
    record(path, 2);
    // A turn by 90 degrees would give 720 x 1280, but the recorder was configured for 1280 x 720
    // and the frames have to keep that size.
    EXPECT_EQ(probe(path), "h264,video,1280,720");
    // Adds red, green and blue of the top left pixel, each from 0 to 1. JPG has no alpha, so the
    // area cut off by the circle shows as near black; a background of (30, 30, 90) would give
    // about 0.59.
    const zvtest::RunResult corner = zvtest::run("convert", {thumbnail, "-format", "%[fx:p{0,0}.r+p{0,0}.g+p{0,0}.b]", "info:"});
    EXPECT_LT(QString::fromUtf8(corner.out).toDouble(), 0.1) << thumbnail.toStdString();
}

TEST_F(CameraRecordingTest, SnapshotsTakeTheLastPathAndCutACircle)
{
    settings->q_camera.eShape = CameraSetting::Shape_Circle;
    // PNG keeps the alpha channel, which the checks of the circle's outside need.
    settings->q_general.strSnapshotFormat = "PNG";
    QRecordCameraObject cam;
    QSignalSpy shots(&cam, &QRecordCameraObject::emitCameraSnapshot);
    QSignalSpy listen(&cam, SIGNAL(emitListenFrame(QImage)));
    QSignalSpy captured(&cam, SIGNAL(emitCaptureFrame(QImage)));
    const QString first = homePath() + "/first.png", second = homePath() + "/s.png";
    // Both requests are made before a camera is set, so they wait for the first picture. The
    // second path replaces the first: one signal comes and first.png is not written.
    cam.Snapshot(first);
    cam.Snapshot(second);
    cam.SetCamera(QString("rec"), true);
    QTRY_COMPARE_WITH_TIMEOUT(shots.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(listen.count() > 1, 20000);  // not recording: preview frames only
    cam.StopCamera();
    EXPECT_EQ(captured.count(), 0);
    EXPECT_EQ(shots.at(0).at(0).toString(), second);
    EXPECT_FALSE(QFileInfo::exists(first));
    // Reads the alpha of one pixel as text, "0" for transparent and "1" for opaque. The point
    // 640,360 is the centre of the 1280 x 720 picture.
    const auto alpha = [&](const char* at) {
        return QString::fromUtf8(zvtest::run("convert", {second, "-format", QString("%[fx:p{%1}.a]").arg(at), "info:"}).out);
    };
    EXPECT_EQ(alpha("0,0"), "0");
    EXPECT_EQ(alpha("640,360"), "1");
}

TEST_F(CameraRecordingTest, UnknownCameraIdIsLogged)
{
    Log log;
    QRecordCameraObject cam;
    QSignalSpy started(&cam, &QRecordCameraObject::emitCameraStartResult);
    cam.SetCamera(QString("nope"), true);
    EXPECT_TRUE(log.uiLines().contains("[UI] No such camera:nope"));
    // Leaves time for a start result that arrives late, as its absence cannot be seen at once.
    QTest::qWait(200);
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(cam.GetCameraState());
}

TEST_F(CameraRecordingTest, FramesAfterStopAreNotPushedAndAnUnwritableThumbnailIsNotNamed)
{
    // Temp is taken by a file: the thumbnail cannot be written.
    const QString appData = QZVProjectPath::getAppDataPath(QString(), QString());
    QDir().mkpath(appData);
    QFile blocker(appData + "/Temp");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    kxfake::FakeEngine fake;
    // Just a non-null address to pass as the recorder handle; the fake engine answers the calls
    // made with it.
    int dummyRecorder = 0;
    QRecordCameraObject cam;
    cam.SetRecorder(&dummyRecorder);
    cam.SetOutputPath(homePath() + "/x.mp4");
    cam.SetCamera(QString("rec"), true);
    ASSERT_TRUE(cam.StartRecord());
    QTRY_VERIFY_WITH_TIMEOUT(!fake.calls({"RecorderPushVideoFrameEx"}).empty(), 20000);
    EXPECT_TRUE(cam.GetThumbnailPath().isEmpty());
    cam.StopRecord();
    // Cleared after StopRecord(), so a push in the log must be a late one. At 30 frames a second
    // the 700 ms cover about 21 frames.
    fake.clearLog();
    QTest::qWait(700);  // frames keep arriving from the running camera
    EXPECT_TRUE(fake.calls({"RecorderPushVideoFrameEx"}).empty());
    cam.StopCamera();
}

// Only where a real camera is attached (never in CI).
TEST_F(CameraRecordingTest, RealCameraIsListedByCardNameAndRecords)
{
    const int fd = open("/dev/video0", O_RDWR | O_NONBLOCK);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/video0";
    v4l2_capability cap{};
    const bool ok = ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    // Closed before the assertion, which would otherwise leave the descriptor open on failure, and
    // before the camera classes open the device.
    close(fd);
    ASSERT_TRUE(ok);
    const QString card = QString::fromUtf8(reinterpret_cast<const char*>(cap.card));
    bool listed = false;
    for (const CameraInfo& c : QZVCameraManager::GetCamerasInfo(true))
        listed = listed || (c.GetID() == "/dev/video0" && c.GetName() == card);
    ASSERT_TRUE(listed) << card.toStdString();

    QSize chosen;
    {
        // Lives only in this block, so the device is given back before the recording below opens
        // it again.
        QRecordCameraObject opener;
        opener.SetCamera(QString("/dev/video0"), false);
        ASSERT_NE(opener.GetCameraInstance(), nullptr);
        const QList<CameraSettings> modes = opener.GetCameraInstance()->GetSupportedSettings();
        ASSERT_FALSE(modes.isEmpty());
        CameraSettings hd;
        opener.GetCameraInstance()->GetHDSettings(hd);
        chosen = hd.m_szResolution;
    }
    settings->q_camera.curSettings.m_szResolution = chosen;
    setDevices({});
    const QString path = homePath() + "/real.mp4";
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, 28);
    KXCodec_ConfigSetAudioCodec(cfg, -1);
    // The recorder is set to the size picked from the camera's own modes, since real cameras
    // differ; the final probe expects the same size.
    KXCodec_ConfigSetVideoSize(cfg, uint32_t(chosen.width()), uint32_t(chosen.height()));
    KXCodec_ConfigSetFrameRate(cfg, 30, 1);
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(path.toUtf8().constData(), 1);
    ASSERT_NE(KXCodec_RecorderStart(rec, out, "mp4", cfg), 0);
    KXCodec_ConfigRelease(cfg);
    KXCodec_StreamRelease(out);
    {
        QRecordCameraObject cam;
        cam.SetRecorder(rec);
        cam.SetOutputPath(path);
        // With false the camera is chosen but not started, which leaves room to set the mode
        // before StartCamera().
        cam.SetCamera(QString("/dev/video0"), false);
        CameraSettings want = cam.GetCameraInstance()->GetCurrentSettings();
        cam.GetCameraInstance()->GetHDSettings(want);
        cam.OnSetSettings(want);
        cam.StartCamera();
        QSignalSpy frames(&cam, SIGNAL(emitCaptureFrame(QImage)));
        ASSERT_TRUE(cam.StartRecord());
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 20000);
        QTest::qWait(3000);
        cam.StopRecord();
        cam.StopCamera();
    }
    // The recorder is stopped and released after the block above has destroyed cam, which was
    // given this handle.
    KXCodec_RecorderStop(rec);
    KXCodec_RecorderRelease(rec);
    EXPECT_EQ(probe(path), QString("h264,video,%1,%2").arg(chosen.width()).arg(chosen.height()));
}

}  // namespace
