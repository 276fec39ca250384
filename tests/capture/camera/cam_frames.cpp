// Software picture properties, chroma key and the frame worker threads.
#include "CamTestSupport.h"
#include "KXCodecFake.h"
#include "QCameraFrameThreads.h"
#include "QImageExtraProcess.h"
#include "QZVCamera.h"

#include <QCameraInfo>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace camtest;

namespace {

// Tests the software side of a camera picture: property ranges and their hand-over to the frame
// processor, chroma key, and the worker threads that convert and transform frames. Some tests hold
// a kxfake::FakeEngine and compare its text log, which shows the engine calls; others compare
// pixels. The pictures are gradients, plain fills or bars rendered by ffmpeg, so the expected
// result can be computed. Workers answer through signals, so a QSignalSpy is attached before a
// picture is queued. The scripted camera falls back to a default CameraInfo if Qt does not list
// it.
CameraInfo scriptedCamera()
{
    setDevices({device("p", "Cam P", {mode(64, 48, 30)})});
    for (const QCameraInfo& c : QCameraInfo::availableCameras())
        if (c.deviceName() == "p")
            return CameraInfo(c);
    return CameraInfo();
}

// Red follows x, green follows y and blue stays 90, so a turn, mirror or cut shows in the pixels.
// With w = 640, x = 320 gives red 320 * 255 / 640 = 127.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return img;
}

// Taken by value because map() needs a non-const frame. The bytes are copied before unmap(), since
// bits() is valid only while the frame is mapped.
QByteArray frameBytes(QVideoFrame frame)
{
    frame.map(QAbstractVideoBuffer::ReadOnly);
    QByteArray out(reinterpret_cast<const char*>(frame.bits()), frame.mappedBytes());
    frame.unmap();
    return out;
}

// rfind with start position 0 can match only at the very beginning, so this is a prefix test that
// does not scan the whole line.
bool logHas(const std::vector<std::string>& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(CameraProperties, RangesAndHandOverToTheFrameProcessor)
{
    const CameraInfo info = scriptedCamera();
    kxfake::FakeEngine fake;
    QZVCamera cam(info);
    EXPECT_FALSE(cam.SetParameter(QZVCamera::ProcAmp_Brightness, 256, false));
    EXPECT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Brightness, -255, false));
    EXPECT_FALSE(cam.SetParameter(QZVCamera::ProcAmp_Gamma, 0, false));
    EXPECT_FALSE(cam.SetParameter(QZVCamera::CameraControl_Zoom, 0, false));
    ZVCameraPropertyInfo rec;
    EXPECT_FALSE(cam.GetParameterInfo(QZVCamera::CameraControl_Pan, &rec));
    EXPECT_FALSE(cam.GetParameterInfo(QZVCamera::ProcAmp_Brightness, nullptr));
    // 100 is the neutral contrast within a maximum of 200; the next test goes back to it to get
    // untouched frames.
    ASSERT_TRUE(cam.GetParameterInfo(QZVCamera::ProcAmp_Contrast, &rec));
    EXPECT_EQ(rec.m_nMax, 200);
    EXPECT_EQ(rec.m_nValue, 100);

    // The first frame makes the processor and hands it the changed brightness.
    EXPECT_EQ(cam.GetExtraProcess(), nullptr);
    cam.OnVideoFrame(QVideoFrame(gradient(64, 48)));
    ASSERT_NE(cam.GetExtraProcess(), nullptr);
    EXPECT_TRUE(logHas(fake.log(), "PlayerSetVideoYOffset(player#1, -255)"));

    // The log is cleared before each step, so a match can come only from the call that follows.
    // Sharpness 50 is expected to arrive as 0.5 in the engine's gamma call.
    fake.clearLog();
    EXPECT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Sharpness, 50, false));
    EXPECT_TRUE(logHas(fake.log(), "PlayerSetVideoGamma(player#1, 0.5)"));
    fake.clearLog();
    EXPECT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Sharpness, 50, false));
    EXPECT_TRUE(fake.log().empty());
    EXPECT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Sharpness, 50, true));  // the mode alone counts
    EXPECT_TRUE(logHas(fake.log(), "PlayerSetVideoGamma(player#1, 0.5)"));

    // The reset brings brightness back from -255 to 0 and still reports it as changed, while the
    // processor counts as default again.
    cam.ResetPropertyParameter();
    ASSERT_TRUE(cam.GetParameterInfo(QZVCamera::ProcAmp_Brightness, &rec));
    EXPECT_EQ(rec.m_nValue, 0);
    EXPECT_TRUE(rec.m_bChanged);
    EXPECT_TRUE(cam.GetExtraProcess()->IsDefault());
}

TEST(CameraProperties, EngineRendersContrastAndLeavesDefaultFramesUntouched)
{
    QZVCamera cam(scriptedCamera());
    QList<QByteArray> out;
    // A lambda without a context object is called directly, so each frame's bytes are in out
    // before the emitting call goes on.
    QObject::connect(&cam, &QZVCamera::emitCaptureFrame, [&](QVideoFrame f) { out << frameBytes(f); });
    const QImage src = gradient(64, 48);
    // Rows of 64 pixels at 4 bytes have no padding, so whole buffers of 64 * 48 * 4 = 12288 bytes
    // can be compared.
    const QByteArray original(reinterpret_cast<const char*>(src.constBits()), int(src.sizeInBytes()));
    cam.OnVideoFrame(QVideoFrame(src));
    ASSERT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Contrast, 150, false));
    cam.OnVideoFrame(QVideoFrame(src));
    // All three frames share src, so out[2] matching the original also shows that the contrast
    // step did not write into the shared pixels.
    ASSERT_TRUE(cam.SetParameter(QZVCamera::ProcAmp_Contrast, 100, false));
    cam.OnVideoFrame(QVideoFrame(src));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], original);
    EXPECT_NE(out[1], original);
    EXPECT_EQ(out[2], original);
}

TEST(ChromaKey, PacksSettingsAndMeasuresTheBorderColour)
{
    // The low byte is the value itself, the two middle bytes are four times it, capped at 255, and
    // the top byte is 0x80. So 10 gives 0x0A and 0x28 (40), while 100 gives 0x64 and 400 cut to
    // 0xFF. Tolerance 5 packs the same way, to 0x05 and 0x14.
    EXPECT_EQ(QImageExtraProcess::PackThickness(10), 0x8028280Au);
    EXPECT_EQ(QImageExtraProcess::PackThickness(100), 0x80FFFF64u);
    EXPECT_EQ(QImageExtraProcess::PackTolerance(5), 0x80141405u);
    QImage green(640, 480, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    EXPECT_EQ(QImageExtraProcess::getImageBorderColor(green, 4, 1), 0x0000FF00u);
    QImage small(8, 8, QImage::Format_ARGB32);
    small.fill(Qt::white);
    // White would measure as 0xFFFFFF, so 0 here means that an 8 x 8 picture is not measured.
    EXPECT_EQ(QImageExtraProcess::getImageBorderColor(small, 4, 1), 0u);
    // Only the outline counts: a red inside does not change the measure.
    QPainter(&green).fillRect(QRect(10, 10, 600, 440), Qt::red);
    EXPECT_EQ(QImageExtraProcess::getImageBorderColor(green, 4, 1), 0x0000FF00u);
}

TEST(ChromaKey, ModesReachTheFilterAndDisabledProcessingCallsNothing)
{
    kxfake::FakeEngine fake;
    QImageExtraProcess proc(64, 48);
    QKeyColorSetting k;
    k.bUseChroma = true;
    k.bAutoChroma = false;
    k.colorChroma = QColor(0x12, 0x34, 0x56);
    fake.clearLog();
    proc.OnSetKeyColorSettings(k);
    // k leaves thickness and tolerance at their defaults, which must pack like 10 and 5 in the
    // test above. The log prints the packed words in decimal.
    const std::string words = std::to_string(0x8028280Au) + ", " + std::to_string(0x80141405u) + ")";
    EXPECT_EQ(fake.calls({"PlayerSetKeyColor"}),
              std::vector<std::string>({"PlayerSetKeyColor(player#1, 2, " + std::to_string(0x123456) + ", " + words}));

    k.bAutoChroma = true;
    proc.OnSetKeyColorSettings(k);
    // Cleared after the settings are handed over, so the key colour call must come from Process(),
    // which takes the colour from the picture.
    fake.clearLog();
    QImage img(64, 48, QImage::Format_ARGB32);
    img.fill(QColor(0, 255, 0));
    EXPECT_TRUE(proc.Process(&img));
    EXPECT_EQ(fake.calls({"PlayerSetKeyColor"}),
              std::vector<std::string>({"PlayerSetKeyColor(player#1, 2, " + std::to_string(0xFF00) + ", " + words}));

    proc.setProEnable(false);
    fake.clearLog();
    // A deep copy, so that a write into img's buffer could not change both sides of the
    // comparison.
    const QImage before = img.copy();
    EXPECT_TRUE(proc.Process(&img));
    EXPECT_TRUE(fake.log().empty());
    EXPECT_EQ(img, before);
}

TEST(ChromaKey, GreenBackgroundBecomesTransparent)
{
    QImageExtraProcess proc(320, 240);
    QKeyColorSetting k;
    k.bUseChroma = true;
    k.bAutoChroma = true;
    proc.OnSetKeyColorSettings(k);
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor(0, 255, 0));
    // The temporary painter ends with this statement, before Process() works on img. The block
    // covers x 80 to 239 and y 60 to 179, so (160, 120) lies well inside it.
    QPainter(&img).fillRect(QRect(80, 60, 160, 120), QColor(200, 60, 60));
    ASSERT_TRUE(proc.Process(&img));
    // RGB32 has no usable alpha, so Process() has to swap the caller's image for an ARGB32 one.
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(160, 120)), 255);
}

// ---- worker threads ----

TEST(CameraWorkers, StoppedConversionKeepsEightFramesAndStartEmptiesThem)
{
    QVFrameCvtImgThread cvt;
    QSignalSpy spy(&cvt, &QVFrameCvtImgThread::sigWebcamImage);
    // Nothing is taken out while the worker is stopped, so the ninth frame meets a full queue and
    // the count stays at 8.
    for (int i = 0; i < 9; ++i)
        cvt.AddFrame(QVideoFrame(gradient(16, 16)));
    EXPECT_EQ(cvt.QueuedCount(), 8);
    cvt.Start();
    // That no picture comes can be shown only by waiting; frames left in the queue would turn up
    // in this time.
    QTest::qWait(300);
    EXPECT_EQ(spy.count(), 0);
    // A frame added now is converted, with opaque alpha.
    QImage transparent(16, 16, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    cvt.AddFrame(QVideoFrame(transparent));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    const QImage out = spy.at(0).at(0).value<QImage>();
    cvt.Stop();
    ASSERT_EQ(out.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out.constScanLine(y)[x * 4 + 3], 255);
}

TEST(CameraWorkers, Yuv420FrameConvertsToTheSameBarsAsTheEngineTool)
{
    // ffmpeg renders the same bars twice, as YUV input for Convert() and as RGB reference.
    QTemporaryDir dir;
    const QString yuv = dir.filePath("bars.yuv"), rgb = dir.filePath("bars.rgb");
    for (const auto& [fmt, out] : {std::pair<QString, QString>{"yuv420p", yuv}, {"rgb32", rgb}}) {
        const zvtest::RunResult r = zvtest::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "smptebars=size=320x240",
                                                           "-frames:v", "1", "-pix_fmt", fmt, "-f", "rawvideo", out});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }
    QFile fy(yuv), fr(rgb);
    ASSERT_TRUE(fy.open(QIODevice::ReadOnly) && fr.open(QIODevice::ReadOnly));
    const QByteArray y = fy.readAll(), ref = fr.readAll();
    ASSERT_EQ(y.size(), 320 * 240 * 3 / 2);
    // A stride of 320 means no row padding, so the raw file fits the frame as it is: 76800 luma
    // bytes and two chroma planes of 19200 make 115200.
    QVideoFrame frame(y.size(), QSize(320, 240), 320, QVideoFrame::Format_YUV420P);
    ASSERT_TRUE(frame.map(QAbstractVideoBuffer::WriteOnly));
    memcpy(frame.bits(), y.constData(), size_t(y.size()));
    frame.unmap();
    const QImage img = QVFrameCvtImgThread::Convert(frame, true);
    ASSERT_EQ(img.size(), QSize(320, 240));
    ASSERT_EQ(img.depth(), 32);
    // Bar centres (edges differ by chroma interpolation).
    for (int bar = 0; bar < 7; ++bar) {
        // Bar 0 is sampled at x = 22 and bar 6 at 274 + 22 = 296. Row 60 lies in the upper part of
        // the pattern, where the seven bars are.
        const int x = bar * 320 / 7 + 320 / 14, yy = 60;
        const uchar* a = img.constScanLine(yy) + x * 4;
        const uchar* b = reinterpret_cast<const uchar*>(ref.constData()) + (yy * 320 + x) * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(a[c]), int(b[c]), 12) << "bar " << bar << " channel " << c;
    }
}

TEST(CameraWorkers, PreviewTransformRotatesCutsAndShapes)
{
    const QImage src = gradient(640, 480);
    CFTransformParam p;
    EXPECT_EQ(QCameraFrameTransformThread::TransformPreview(src, p), src);

    // Turned by 90 degrees, 640 x 480 becomes 480 x 640. The largest 4:3 part is 480 x 360,
    // centred at y = (640 - 360) / 2 = 140, and is then scaled to 320 x 240.
    p.nAngle = 90;
    p.rcDraw = QRect(0, 0, 320, 240);
    QMatrix m;
    m.rotate(90);
    const QImage expected = src.transformed(m, Qt::FastTransformation)
                                .copy(QRect(0, 140, 480, 360))
                                .scaled(320, 240, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(QCameraFrameTransformThread::TransformPreview(src, p), expected);

    CFTransformParam round;
    // The circle has diameter 480 around (320, 240) and so spans x 80 to 559. Columns 79 and 560
    // are just outside, and (520, 40) is about 283 from the centre, beyond the radius of 240.
    round.nShape = 1;
    const QImage r = QCameraFrameTransformThread::TransformPreview(src, round);
    ASSERT_EQ(r.size(), QSize(640, 480));
    for (const QPoint& pt : {QPoint(0, 0), QPoint(639, 479), QPoint(79, 240), QPoint(560, 240), QPoint(320 + 200, 240 - 200)})
        EXPECT_EQ(qAlpha(r.pixel(pt)), 0) << pt.x() << "," << pt.y();
    EXPECT_EQ(qAlpha(r.pixel(320, 240)), 255);
}

TEST(CameraWorkers, RecordingTransformKeepsTheFrameSize)
{
    QCameraRecordingImageTransformThread t;
    CFTransformParam p;
    // A turn by 270 degrees makes 720 x 1280 out of 1280 x 720; the result must still have the
    // size that went in.
    p.nAngle = 270;
    t.SetTransformParam(p);
    QSignalSpy spy(&t, &QueueProcessThread::emitProcessFinish);
    t.Start();
    t.AddTask(gradient(1280, 720));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    t.Stop();
    EXPECT_EQ(spy.at(0).at(0).value<QImage>().size(), QSize(1280, 720));
}

}  // namespace

namespace {

TEST(CameraWorkers, NoThreadRunsUntilAPictureComesAndStopEndsItAtOnce)
{
    QCameraFrameTransformThread preview;
    QVFrameCvtImgThread cvt;
    preview.Start();
    cvt.Start();
    QTest::qWait(100);
    EXPECT_FALSE(preview.isRunning()) << "an armed worker without pictures has no thread";
    EXPECT_FALSE(cvt.isRunning());

    QSignalSpy done(&preview, &QueueProcessThread::emitProcessFinish);
    preview.AddTask(gradient(64, 48));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    EXPECT_TRUE(preview.isRunning()) << "it waits for the next picture";
    preview.Stop();  // wakes the waiting thread; a lost wake-up would hang here
    EXPECT_TRUE(preview.isFinished());
    // Stop() must also return for a worker that was started but never had a thread.
    cvt.Stop();
    EXPECT_FALSE(cvt.isRunning());
}

}  // namespace
