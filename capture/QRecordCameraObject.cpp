/*
 * Passes camera frames through three workers in turn: conversion to an image, colour keying, then
 * the recording transform, whose output goes to the recorder. This object sits between the stages,
 * so each hand-over runs through one of its slots, which also serve the current image, snapshots,
 * preview and thumbnail. m_bRecording and m_nGeneration decide whether a finished frame is still
 * wanted. OnSendVideoFrame and OnRecieveCameraConvertedImage do the same work within one call
 * instead of queueing it. For the queued path the workers must be running, which
 * SetProcessThreadsRunning takes care of.
 */
#include "QRecordCameraObject.h"

#include "KXLogFile.h"
#include "MD5.h"
#include "QCameraFrameThreads.h"
#include "QCameraObject.h"
#include "QIAnyUtil.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordWatermarkSource.h"
#include "QWatermarkPainter.h"
#include "QZVCamera.h"
#include "QZVCameraManager.h"
#include "QZVProjectSetting.h"
#include "ZvSafeWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QMatrix>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Text key under which a queued image carries its recording's generation number.
const char kGenerationKey[] = "zvCameraRecording";

// The result can be null, so the callers here test it and fall back to defaults.
QProjectSetting* cameraProjectSettings() { return QProjectSetting::installed(); }

// Written whole or not at all.
bool writeCameraImage(const QImage& image, const QString& path, const char* format)
{
    ZvSafeFile file(path);
    // The order matters: commit is reached only after the open and the encoding succeeded, so a
    // failed save never replaces the target.
    return file.open(QIODevice::WriteOnly) && image.save(&file, format) && file.commit();
}

// The region outside the centred circle of diameter min(width, height).
QPainterPath outsideCircle(QSize size)
{
    // For 640 x 480 the side is 480 and the circle starts at x = 80, y = 0, which leaves an 80
    // pixel strip on the left and right plus the corners.
    const int side = qMin(size.width(), size.height());
    QPainterPath all;
    all.addRect(QRect(QPoint(0, 0), size));
    QPainterPath circle;
    circle.addEllipse(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
    return all.subtracted(circle);
}
}  // namespace

QRecordCameraObject::QRecordCameraObject(QObject* parent) : QObject(parent)
{
    // Comes before the connections, because Qt can queue a signal's arguments only when their
    // types are registered.
    zvRegisterCameraMetaTypes();
    m_pCameraObject = new QCameraObject(this);
    // Queued, so the relayed signal is emitted from this object's event loop and not inside the
    // camera object's own call.
    connect(m_pCameraObject, &QCameraObject::emitCameraStartResult, this, &QRecordCameraObject::emitCameraStartResult,
            Qt::QueuedConnection);
    connect(m_pCameraObject, &QCameraObject::emitCameraSettingsChangedResult, this,
            &QRecordCameraObject::emitCameraSettingsChangedResult, Qt::QueuedConnection);
    connect(m_pCameraObject, &QCameraObject::emitCurrentSettings, this, &QRecordCameraObject::emitCurrentSettings,
            Qt::QueuedConnection);
    // Keeps the last reported settings for GetCurrentSettings to return when there is no camera
    // device. Being queued, the lambda writes m_curSettings on this object's thread.
    connect(m_pCameraObject, &QCameraObject::emitCurrentSettings, this,
            [this](CameraSettings s) { m_curSettings = s; }, Qt::QueuedConnection);
    connect(m_pCameraObject, &QCameraObject::emitSupportedSettings, this, &QRecordCameraObject::emitSupportedSettings);
    connect(m_pCameraObject, &QCameraObject::sigThreadStart, this, &QRecordCameraObject::sigThreadStart);
    connect(m_pCameraObject, &QCameraObject::sigThreadStop, this, &QRecordCameraObject::sigThreadStop);

    m_pCvtThread = new QVFrameCvtImgThread(this);
    // Direct, so the slot runs on whichever thread emits the frame. It must stay as short as it
    // is, a plain hand-over to the conversion worker's queue.
    connect(m_pCameraObject, &QCameraObject::emitFrame, this, &QRecordCameraObject::OnVFrameCvtToImage,
            Qt::DirectConnection);
    // Queued, which brings the converted image back to this object's thread before it goes on to
    // the next worker.
    connect(m_pCvtThread, &QVFrameCvtImgThread::sigWebcamImage, this, &QRecordCameraObject::OnGreenScreenCutout,
            Qt::QueuedConnection);

    m_pTransformThread = new QCameraRecordingImageTransformThread(this);
    connect(m_pTransformThread, &QCameraRecordingImageTransformThread::emitProcessFinish, this,
            &QRecordCameraObject::OnWriteTransformedImageToRecorder);

    // May be -1 x -1 here when no settings are installed. SetProcessThreadsRunning passes the size
    // again before it starts this worker.
    const QSize res = CaptureResolution();
    m_pExtraProcess = new QImageExtraProcess(res.width(), res.height(), this);
    QKeyColorSetting key;
    if (const QProjectSetting* s = cameraProjectSettings()) {
        key.bUseChroma = s->q_camera.bUseChroma;
        key.bAutoChroma = s->q_camera.bAutoChroma;
        key.colorChroma = QColor::fromRgba(s->q_camera.colorChroma);
        key.nThickness = s->q_camera.nThickness;
        key.nTolerance = s->q_camera.nTolerace;
    }
    m_pExtraProcess->OnSetKeyColorSettings(key);
    connect(m_pExtraProcess, &QImageExtraProcess::emitProcessFinish, this,
            &QRecordCameraObject::OnRecieceFormatConvertedImage);
}

// The camera object goes first, because its emitFrame reaches m_pCvtThread through a direct
// connection and must not fire once that worker is deleted. The pointer is then cleared, as the
// other methods test it for null.
QRecordCameraObject::~QRecordCameraObject()
{
    delete m_pCameraObject;
    m_pCameraObject = nullptr;
    delete m_pCvtThread;
    delete m_pTransformThread;
    delete m_pExtraProcess;
}

QSize QRecordCameraObject::CaptureResolution() const
{
    const QProjectSetting* s = cameraProjectSettings();
    // The negative size means there are no settings; SetProcessThreadsRunning checks for it.
    return s ? s->q_camera.curSettings.m_szResolution : QSize(-1, -1);
}

void QRecordCameraObject::SetWatermarkPainter(QWatermarkPainter* painter)
{
    m_pWatermarkPainter = painter;
    m_pTransformThread->SetWatermarkPainter(painter);
}

void QRecordCameraObject::SetCamera(const CameraInfo& info, bool start)
{
    if (!m_pCameraObject)
        return;
    m_pCameraObject->SetCamera(info, start);
    if (start)
        SetProcessThreadsRunning(true);
}

// Looks the id up among the listed cameras and hands the match to the other overload. An unknown
// id is only logged, and the camera set before stays as it is.
void QRecordCameraObject::SetCamera(const QString& id, bool start)
{
    if (!m_pCameraObject)
        return;
    for (const CameraInfo& c : QZVCameraManager::GetCamerasInfo(false)) {
        if (c.GetID() == id) {
            SetCamera(c, start);
            return;
        }
    }
    KXLog("[UI] No such camera:%s", id.toUtf8().constData());
}

void QRecordCameraObject::StartCamera()
{
    if (!m_pCameraObject)
        return;
    // Drops the picture of the previous run, so GetCurImage returns a null image until the first
    // new frame arrives.
    m_curImage = QImage();
    SetProcessThreadsRunning(true);
    m_pCameraObject->StartCamera();
}

void QRecordCameraObject::StopCamera()
{
    if (!m_pCameraObject)
        return;
    // The source stops before the workers, so that they are not stopped while it still feeds them.
    m_pCameraObject->StopCamera();
    SetProcessThreadsRunning(false);
}

bool QRecordCameraObject::GetCameraState() const { return m_pCameraObject && m_pCameraObject->IsActive(); }

QZVCamera* QRecordCameraObject::GetCameraInstance() const
{
    return m_pCameraObject ? m_pCameraObject->GetCameraInstance() : nullptr;
}

CameraSettings QRecordCameraObject::GetCurrentSettings() const
{
    if (!m_pCameraObject)
        return CameraSettings();
    // The camera object is asked only while a real device stands behind it; otherwise the last
    // reported settings are returned.
    if (m_pCameraObject->GetCameraInstance() && m_pCameraObject->GetCameraInstance()->GetCameraObject())
        return m_pCameraObject->GetCurrentSettings();
    return m_curSettings;
}

void QRecordCameraObject::setImageColorKey(bool enable) { m_pExtraProcess->setProEnable(enable); }

// Can be called repeatedly: with true it starts only the workers that are not running. Angle,
// flips and resolution are read from the settings just before a worker starts, so for this method
// to pick up a change the worker has to be stopped first.
void QRecordCameraObject::SetProcessThreadsRunning(bool running)
{
    if (!running) {
        m_pCvtThread->Stop();
        m_pTransformThread->Stop();
        m_pExtraProcess->Stop();
        return;
    }
    if (!m_pCvtThread->isRunning())
        m_pCvtThread->Start();
    if (!m_pTransformThread->isRunning()) {
        // Starts from the worker's present parameters, so that the fields not overwritten below
        // keep their values.
        CFTransformParam p = m_pTransformThread->GetTransformParam();
        if (const QProjectSetting* s = cameraProjectSettings()) {
            p.nAngle = s->q_camera.nAngle;
            p.bMirrorH = s->q_camera.bFlipH;
            p.bMirrorV = s->q_camera.bFlipV;
        }
        m_pTransformThread->SetTransformParam(p);
        m_pTransformThread->Start();
    }
    if (!m_pExtraProcess->isRunning()) {
        const QSize res = CaptureResolution();
        // Without a known resolution this worker stays stopped, although the other two already
        // run. A later call starts it once the settings hold a size.
        if (res.width() < 0 || res.height() < 0)
            return;
        m_pExtraProcess->ResolutionChanged(res.width(), res.height());
        m_pExtraProcess->Start();
    }
}

// Prepares the watermark, opens a new generation and makes sure the camera is active. It does not
// start the workers; StartCamera, SetCamera with start set, or SetProcessThreadsRunning does that.
bool QRecordCameraObject::StartRecord()
{
    if (!m_pCameraObject)
        return false;
    const QSize res = CaptureResolution();
    const QRect draw = QIAnyUtil::CalcDrawRect(QRect(0, 0, 530, 309), res);
    QProjectSetting* s = cameraProjectSettings();
    if (m_pWatermarkPainter && s) {
        // Watermark measures are scaled from the draw rectangle to the captured frame: a 1920 wide
        // capture drawn 480 wide gives 4.0. An empty rectangle gives 1.0, which avoids a division
        // by zero.
        m_pWatermarkPainter->SetScale(draw.width() > 0 ? double(res.width()) / draw.width() : 1.0);
        // Made once and reused by later recordings. It is given pointers into the project
        // settings, so those must outlive it.
        if (!m_pWatermarkSource)
            m_pWatermarkSource = new QRecordWatermarkSource(&s->q_textwatermark, &s->q_imagewatermark, this);
        m_pWatermarkPainter->SetWatermarkImageSetting(m_pWatermarkSource);
        m_pWatermarkPainter->SetWatermarkTextSetting(m_pWatermarkSource);
        m_pWatermarkPainter->PreProcessWatermarkImage();
    }
    // Advanced before recording is switched on, so that no frame of the new recording is tagged
    // with the old number.
    ++m_nGeneration;
    m_bRecording = true;
    m_bThumbnailTaken = false;
    if (!m_pCameraObject->IsActive())
        m_pCameraObject->StartCamera();
    return true;
}

// Only notes the request; the next processed frame is written to the path. A second call before
// that frame replaces the path, so one file results.
void QRecordCameraObject::Snapshot(const QString& path)
{
    m_strSnapshotPath = path;
    m_bSnapshot = true;
}

void QRecordCameraObject::OnSetSettings(CameraSettings settings)
{
    if (m_pCameraObject)
        m_pCameraObject->OnSetSettings(settings);
    m_pExtraProcess->OnSetSettings(settings);
}

void QRecordCameraObject::OnSetCamera(CameraInfo info)
{
    if (!m_pCameraObject)
        return;
    m_pCameraObject->SetCamera(info, true);
    SetProcessThreadsRunning(true);
}

void QRecordCameraObject::OnSomeoneRequestCameraInstance() { emit emitCameraInstance(GetCameraInstance()); }

void QRecordCameraObject::OnSetKeyColorSetting(QKeyColorSetting setting) { m_pExtraProcess->OnSetKeyColorSettings(setting); }

void QRecordCameraObject::OnVFrameCvtToImage(QVideoFrame frame) { m_pCvtThread->AddFrame(frame); }

void QRecordCameraObject::OnGreenScreenCutout(QImage image) { m_pExtraProcess->AddTask(image); }

// Last stop before the recording transform. A pending snapshot is taken whether or not a recording
// runs, while preview frames go out only when none does; during a recording emitCaptureFrame takes
// their place.
void QRecordCameraObject::OnRecieceFormatConvertedImage(QImage image)
{
    m_curImage = image;
    if (m_bSnapshot) {
        // Cleared first, so one request yields one snapshot.
        m_bSnapshot = false;
        CameraSnapshot(&m_curImage, m_strSnapshotPath);
    }
    if (m_bRecording) {
        emit emitCaptureFrame(m_curImage);
        // The tag is set on a copy, which keeps it out of m_curImage.
        QImage tagged = m_curImage.copy();
        tagged.setText(kGenerationKey, QString::number(m_nGeneration));
        m_pTransformThread->AddTask(tagged);
    } else if (m_bListen) {
        emit emitListenFrame(m_curImage);
    }
}

// Works once per recording, on the first usable frame: StartRecord clears m_bThumbnailTaken and
// this method sets it.
void QRecordCameraObject::MakeThumbnail(const QImage& image)
{
    if (!m_bNeedThumbnail || m_bThumbnailTaken || image.isNull())
        return;
    const QRect src = QIAnyUtil::CalcSrcRect(QRect(0, 0, m_szThumbnail.width(), m_szThumbnail.height()), image.size());
    const QProjectSetting* s = cameraProjectSettings();
    QImage base = image;
    if (s && s->q_camera.eShape == CameraSetting::Shape_Circle) {
        QPixmap pix(image.size());
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(0, 0, image);
        // JPG has no transparency, so the area outside the circle is painted black here, whereas
        // CameraSnapshot clears it.
        p.fillPath(outsideCircle(image.size()), Qt::black);
        p.end();
        base = pix.toImage();
    }
    // The source rectangle is chosen for the thumbnail's size beforehand, so the scaling itself
    // does not look at proportions.
    const QImage thumb = base.copy(src).scaled(m_szThumbnail, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The name depends only on the output path, so the same path always leads to the same file,
    // and one that already exists is kept.
    const QString name = QString::fromStdString(MD5(m_strOutputPath.toUtf8().toStdString()).md5()) + QString(".%1").arg("JPG");
    const QString folder = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    if (!QFileInfo::exists(path))
        writeCameraImage(thumb, path, "JPG");
    // Set even when writing failed, so later frames do not try again.
    m_bThumbnailTaken = true;
    // Only a thumbnail that is really there is named to the history.
    m_strThumbnailPath = QFileInfo::exists(path) ? path : QString();
}

// Expects 32-bit pixels stored as blue, green, red, alpha, since nothing is converted here. The
// line length is passed along with the data, for example 7680 bytes for a 1920 pixel row. The
// frame handle is created and released within the call.
void QRecordCameraObject::PushToRecorder(const QImage& image)
{
    if (image.isNull())
        return;
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, KX_PIX_BGRA);
    KXCodec_FrameSetVideoSize(f, uint32_t(image.width()), uint32_t(image.height()));
    KXCodec_FrameSetVideoData(f, 0, image.constBits(), image.bytesPerLine());
    KXCodec_RecorderPushVideoFrameEx(static_cast<KXCodecRecorderHandle>(m_hRecorder), f, 1);
    KXCodec_FrameRelease(f);
}

void QRecordCameraObject::OnWriteTransformedImageToRecorder(QImage image)
{
    // Frames still queued when the recording stopped, paused or was cut are not
    // pushed, nor are frames of an earlier recording.
    if (!m_bRecording || image.text(kGenerationKey) != QString::number(m_nGeneration))
        return;
    MakeThumbnail(image);
    PushToRecorder(image);
}

void QRecordCameraObject::CameraSnapshot(QImage* image, const QString& path)
{
    if (!image || image->isNull())
        return;
    const QProjectSetting* s = cameraProjectSettings();
    const int angle = s ? s->q_camera.nAngle : 0;
    const bool flipH = s && s->q_camera.bFlipH;
    const bool flipV = s && s->q_camera.bFlipV;
    // Flips come before the rotation; with an angle of 90 the other order would give a different
    // picture. The caller's image is left unchanged.
    QImage shot = image->mirrored(flipH, flipV);
    if (angle != 0) {
        QMatrix m;
        m.rotate(angle);
        shot = shot.transformed(m, Qt::FastTransformation);
    }
    // Done after the rotation, so the circle is centred in the final size.
    if (s && s->q_camera.eShape == CameraSetting::Shape_Circle) {
        QPainter p(&shot);
        p.setRenderHint(QPainter::Antialiasing);
        // Clear mode erases the covered pixels to transparent whatever the brush colour.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(outsideCircle(shot.size()), QBrush(Qt::transparent));
    }
    const QString format = s ? s->q_general.strSnapshotFormat : QString("PNG");
    if (format == QLatin1String("PNG") && shot.format() != QImage::Format_ARGB32)
        shot = shot.convertToFormat(QImage::Format_ARGB32);
    // The signal is emitted only once the file is complete on disk.
    if (writeCameraImage(shot, path, format.toUtf8().constData()))
        emit emitCameraSnapshot(path);
}

// Gives the recorded form of an image at once, on the calling thread: transform first, then
// watermark, so the mark is neither turned nor mirrored. A null input gives a null image.
QImage QRecordCameraObject::ProcessImage(QImage* image)
{
    if (!image || image->isNull())
        return QImage();
    CFTransformParam p;
    if (const QProjectSetting* s = cameraProjectSettings()) {
        p.nAngle = s->q_camera.nAngle;
        p.bMirrorH = s->q_camera.bFlipH;
        p.bMirrorV = s->q_camera.bFlipV;
    }
    QImage out = QCameraFrameTransformThread::TransformRecording(*image, p);
    if (m_pWatermarkPainter) {
        m_pWatermarkPainter->SetPaintDevice(&out);
        m_pWatermarkPainter->OnDrawWatermarkEx();
        // The painter outlives this call but the image it drew on is local, so the device is taken
        // away again.
        m_pWatermarkPainter->SetPaintDevice(nullptr);
    }
    return out;
}

// Runs keying, snapshot, transform, thumbnail and push in order on m_curImage, which the caller
// must have set. No generation check is needed, as nothing waits in a queue.
void QRecordCameraObject::FinishFrameInOneStep()
{
    m_pExtraProcess->Process(&m_curImage);
    if (m_bSnapshot) {
        m_bSnapshot = false;
        CameraSnapshot(&m_curImage, m_strSnapshotPath);
    }
    if (m_bRecording) {
        // While recording without a recorder the frame ends here, with no preview frame either; a
        // requested snapshot has already been taken.
        if (!m_hRecorder)
            return;
        emit emitCaptureFrame(m_curImage);
        const QImage recorded = ProcessImage(&m_curImage);
        MakeThumbnail(recorded);
        PushToRecorder(recorded);
    } else if (m_bListen) {
        emit emitListenFrame(m_curImage);
    }
}

void QRecordCameraObject::OnSendVideoFrame(QVideoFrame frame)
{
    m_curImage = QCameraObject::FrameToImage(frame);
    FinishFrameInOneStep();
}

void QRecordCameraObject::OnRecieveCameraConvertedImage(QImage image)
{
    // A deep copy, so the keying done in place does not touch the sender's pixels.
    m_curImage = image.copy();
    FinishFrameInOneStep();
}

#include "moc_QRecordCameraObject.cpp"
