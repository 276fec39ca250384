// The recorder's camera parts with the scripted camera: the camera picture
// drawn over a captured frame, and camera-mode recording, snapshot and history.
#include "CamTestSupport.h"
#include "QConverterSetting.h"
#include "QProjectSetting.h"
#include "QRecordCameraObject.h"
#include "QRecordObject.h"
#include "QZVCameraManager.h"
#include "QZVProjectSetting.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace camtest;

namespace {

// Checks how QRecordObject lays the camera picture over a captured frame, and how a whole
// camera-mode recording behaves. The composing tests start the scripted camera, replace its
// current picture by one with four coloured quarters, compose it onto a grey frame and probe
// single pixels. Position, turn, mirror, shape and visibility come from the project settings,
// which the tests change between compositions. The recording test goes through start, snapshot,
// pause, continue and stop, counting the camera's pushes by signal, and then checks the file and
// its thumbnail.
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);

// Holds settings and a 640 x 480 camera for each test. The project instance owns the settings
// object, so the pointer is for access only.
class RecorderCameraTest : public zvtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        settings = new QProjectSetting();
        QZVProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->q_camera.curSettings.m_szResolution = QSize(640, 480);
        settings->q_camera.curSettings.m_nFrameRate = 30;
        settings->q_mouse.bShow = false;
        setDevices({device("rc", "Recorder Cam", {mode(640, 480, 30)})});
        QZVCameraManager::GetCamerasInfo(true);
    }
    void TearDown() override
    {
        // A test may have pointed this static at an AttributeSetting on its own stack, which is
        // gone by now, so it is cleared before anything else is torn down.
        QConverterSetting::m_attributeSetting = nullptr;
        QZVProjectSetting::projectInstance()->setProDataConfig(nullptr);
        QZVCameraManager::ReleaseCameraManager();
        setDevices({});
        TempHomeTest::TearDown();
    }

    // Starts the scripted camera on the recorder's camera object.
    void startCamera(QRecordObject& rec)
    {
        QRecordCameraObject* cam = rec.GetCameraRecordObj();
        cam->SetCamera(QString("rc"), true);
        QTRY_VERIFY_WITH_TIMEOUT(cam->GetCameraState() && !cam->GetCurImage().isNull(), 20000);
    }

    // The camera picture is a 160 x 90 picture in four coloured quarters
    // (red, green / blue, yellow), so turns and mirrors show where they land.
    // It is handed in and composed with no event in between, so no camera
    // frame replaces it.
    static QImage compose(QRecordObject& rec, QSize frame = QSize(400, 300))
    {
        QImage quarters(160, 90, QImage::Format_RGB32);
        QPainter p(&quarters);
        p.fillRect(0, 0, 80, 45, QColor(kRed));
        p.fillRect(80, 0, 80, 45, QColor(kGreen));
        p.fillRect(0, 45, 80, 45, QColor(kBlue));
        p.fillRect(80, 45, 80, 45, QColor(kYellow));
        // The painter lives until the function returns, so it is ended by hand before quarters is
        // passed on.
        p.end();
        // This picture takes the place of the 640 x 480 one from the camera, so target sizes
        // follow from 160 x 90: scale 0.5 gives 80 x 45.
        rec.GetCameraRecordObj()->OnRecieveCameraConvertedImage(quarters);
        QImage img(frame, QImage::Format_RGB32);
        // Grey does not occur in the quarters, so a grey pixel is one the camera picture did not
        // touch.
        img.fill(kGrey);
        rec.ComposeCamera(&img);
        return img;
    }

    // Sets alpha to 255 as in the qRgb constants, so that only the colour is compared.
    static QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xff000000u; }

    QProjectSetting* settings = nullptr;
};

} // namespace

TEST_F(RecorderCameraTest, CameraPictureIsPlacedTurnedAndShaped)
{
    QRecordObject rec;
    rec.SetRecordMode(RecordMode_Screen);
    startCamera(rec);
    auto& cam = settings->q_camera;
    // Target: x 400 * 0.25 = 100, y 300 * 0.5 = 150, 160 x 90.
    cam.dPreviewX = 0.25;
    cam.dPreviewY = 0.5;
    cam.dPreviewScaleW = 1.0;
    cam.dPreviewScaleH = 1.0;
    struct Case
    {
        int angle;
        bool flipH;
        bool flipV;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // The colours are those seen in the target's four quarters. At 90 degrees clockwise the blue
    // bottom left moves to the top left and red to the top right. The band cut from the 90 x 160
    // picture is about 90 * 9 / 16 = 51 rows high around row 80, where the colours meet, so all
    // four stay visible.
    const Case cases[] = {
        {0, false, false, kRed, kGreen, kBlue, kYellow},
        {0, true, false, kGreen, kRed, kYellow, kBlue},
        {0, false, true, kBlue, kYellow, kRed, kGreen},
        {180, false, false, kYellow, kBlue, kGreen, kRed},
        // The turned picture is 90 x 160; its centred band with the target's
        // aspect straddles the middle of the camera picture's width.
        {90, false, false, kBlue, kRed, kYellow, kGreen},
        {270, false, false, kGreen, kYellow, kRed, kBlue},
    };
    for (const Case& c : cases) {
        cam.nAngle = c.angle;
        cam.bFlipH = c.flipH;
        cam.bFlipV = c.flipV;
        const QImage img = compose(rec);
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flip " << c.flipH << c.flipV);
        // The target covers x 100 to 259 and y 150 to 239 with its centre at (180, 195), so these
        // four points fall into one quarter each.
        EXPECT_EQ(at(img, 120, 160), c.topLeft);
        EXPECT_EQ(at(img, 240, 160), c.topRight);
        EXPECT_EQ(at(img, 120, 230), c.bottomLeft);
        EXPECT_EQ(at(img, 240, 230), c.bottomRight);
        // Nothing outside the target.
        EXPECT_EQ(at(img, 98, 195), kGrey);
        EXPECT_EQ(at(img, 262, 195), kGrey);
        EXPECT_EQ(at(img, 180, 148), kGrey);
        EXPECT_EQ(at(img, 180, 242), kGrey);
    }

    // Half the camera's size; a circle leaves the target's corners alone.
    cam.nAngle = 0;
    cam.bFlipH = cam.bFlipV = false;
    cam.dPreviewScaleW = cam.dPreviewScaleH = 0.5;
    cam.eShape = CameraSetting::Shape_Circle;
    const QImage round = compose(rec);
    // At half size the target covers x 100 to 179 and y 150 to 194. The first two points are in
    // its corners, outside the circle; the next two lie on either side of the centre, in the red
    // and the yellow quarter.
    EXPECT_EQ(at(round, 101, 151), kGrey);
    EXPECT_EQ(at(round, 178, 151), kGrey);
    EXPECT_EQ(at(round, 135, 165), kRed);
    EXPECT_EQ(at(round, 145, 185), kYellow);
    // This point would be covered if the scale were still 1.0.
    EXPECT_EQ(at(round, 182, 170), kGrey) << "target is 80 x 45";
}

TEST_F(RecorderCameraTest, CameraPictureOnlyWhereTheModeAndViewAskForIt)
{
    QRecordObject rec;
    startCamera(rec);
    auto& cam = settings->q_camera;
    // The preview position keeps its default, and the check at (10, 10) relies on this putting the
    // 80 x 45 target at the top left, with red there.
    cam.dPreviewScaleW = cam.dPreviewScaleH = 0.5;
    struct Case
    {
        Record_Mode mode;
        bool previewHidden;
        bool hideWebcam;
        bool drawn;
    };
    // In screen mode a hidden preview takes the picture out unless bHideWebcam is set, while
    // window mode draws it although the preview is hidden. Game and camera mode draw nothing even
    // with the preview shown.
    const Case cases[] = {
        {RecordMode_Screen, false, false, true},
        {RecordMode_Screen, true, false, false},
        {RecordMode_Screen, true, true, true},
        {RecordMode_Window, true, false, true},
        {RecordMode_Game, false, false, false},
        {RecordMode_Camera, false, false, false},
    };
    for (const Case& c : cases) {
        rec.SetRecordMode(c.mode);
        cam.bPreviewHidden = c.previewHidden;
        settings->q_general.bHideWebcam = c.hideWebcam;
        const QImage img = compose(rec);
        // Used only for the failure message, to tell a camera that is off from one with an
        // unexpected picture.
        const QImage* held = rec.GetCameraRecordObj()->GetCurImagePtr();
        EXPECT_EQ(at(img, 10, 10) == kRed, c.drawn)
            << "mode " << c.mode << " hidden " << c.previewHidden << " hide webcam " << c.hideWebcam << "; camera on "
            << rec.GetCameraRecordObj()->GetCameraState() << ", its picture " << held->width() << "x" << held->height()
            << ", pixel " << std::hex << at(img, 10, 10) << std::dec;
    }

    // A camera that is off draws nothing.
    rec.SetRecordMode(RecordMode_Screen);
    // Back to the values of the first case, which did draw, so that the stopped camera is the only
    // difference.
    cam.bPreviewHidden = false;
    settings->q_general.bHideWebcam = false;
    rec.GetCameraRecordObj()->StopCamera();
    QTRY_VERIFY_WITH_TIMEOUT(!rec.GetCameraRecordObj()->GetCameraState(), 20000);
    // compose() hands in a fresh picture here too, so grey shows that the camera's state decides
    // and not a lack of pictures.
    EXPECT_EQ(at(compose(rec), 10, 10), kGrey);
}

TEST_F(RecorderCameraTest, CameraModeRecordsSnapshotsAndNamesItsThumbnail)
{
    ZV_REQUIRE_PROGRAM("ffprobe");
    AttributeSetting attrs;
    attrs.strFormat = "MP4";
    attrs.strSuffix = "mp4";
    attrs.nVideoCodecID = 28;
    attrs.nAudioCodecID = 86018;
    attrs.nQuality = -1;
    attrs.nVideoBitrate = 2000000;
    attrs.nFrameRateNum = 30;
    attrs.nFrameRateDen = 1;
    // The static keeps the address of a local variable, so attrs has to live until the recording
    // is over; TearDown clears the pointer.
    QConverterSetting::m_attributeSetting = &attrs;
    settings->q_record.bSystemAudio = false;
    settings->q_record.bMicAudio = false;
    settings->q_general.strSnapshotFormat = "PNG";

    QRecordObject rec;
    // The mode is set before the camera starts and stays the same for the whole recording.
    rec.SetRecordMode(RecordMode_Camera);
    startCamera(rec);
    QRecordCameraObject* cam = rec.GetCameraRecordObj();
    QSignalSpy pushed(cam, SIGNAL(emitCaptureFrame(QImage)));
    QSignalSpy cameraShots(cam, &QRecordCameraObject::emitCameraSnapshot);
    // Watches the recorder's own snapshot signal, which must stay silent while the camera object
    // answers the request.
    QSignalSpy frameShots(&rec, &QRecordObject::emitSnapshot);
    QSignalSpy saved(&rec, &QRecordObject::sigRecordStopAndSaveFileInfo);

    const QString path = homePath() + "/camera.mp4";
    ASSERT_TRUE(rec.startRecorder(path, 100, true));
    QTRY_VERIFY_WITH_TIMEOUT(pushed.count() > 10, 20000);
    const QString shot = homePath() + "/shot.png";
    rec.screenshotImg(shot);
    QTRY_COMPARE_WITH_TIMEOUT(cameraShots.count(), 1, 20000);
    EXPECT_EQ(cameraShots.at(0).at(0).toString(), shot);

    // A pause stops the camera's pushes until the recording goes on.
    rec.pauseRecorder();
    // Frames already under way when the pause comes may still be pushed, so the count is taken
    // after a settling time. The next 500 ms would bring about 15 frames at 30 a second if pushing
    // went on.
    QTest::qWait(300);
    const int pausedAt = pushed.count();
    QTest::qWait(500);
    EXPECT_EQ(pushed.count(), pausedAt);
    rec.continueRecorder();
    QTRY_VERIFY_WITH_TIMEOUT(pushed.count() > pausedAt + 5, 20000);
    QTest::qWait(1000);
    rec.stopRecorder();
    // Unlike after the pause there is no settling time: once stopRecorder() has returned, the
    // count must not grow.
    const int stoppedAt = pushed.count();
    QTest::qWait(300);
    EXPECT_EQ(pushed.count(), stoppedAt) << "no camera frame is pushed after the stop";
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(frameShots.count(), 0) << "a camera-mode snapshot is the camera's";
    EXPECT_TRUE(QFileInfo::exists(shot));

    const zvtest::RunResult probe = zvtest::run(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", path});
    EXPECT_EQ(QString::fromUtf8(probe.out).trimmed(), "h264,640,480");
    convertedInfo info;
    // The file information has to name the thumbnail the camera object wrote, not one made
    // elsewhere, and give the width of the camera's picture.
    rec.getConvertedInfo(info);
    EXPECT_FALSE(info.strImgPath.isEmpty());
    EXPECT_EQ(info.strImgPath, cam->GetThumbnailPath());
    EXPECT_TRUE(QFileInfo::exists(info.strImgPath));
    EXPECT_EQ(info.nWidth, 640);
}
