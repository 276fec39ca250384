/*
 * Declares the object that links a camera to a recorder. Its slots are the joints of the frame
 * path: a video frame enters, passes from worker to worker through them, and leaves as a signal
 * for display or as a push to the recorder. The listening and recording flags choose between those
 * exits for each frame. Recorder, output path and watermark painter are handed in from outside and
 * should be set before StartRecord.
 */
#pragma once

#include "CameraInfo.h"
#include "QImageExtraProcess.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

class QCameraObject;
class QCameraRecordingImageTransformThread;
class QRecordWatermarkSource;
class QVFrameCvtImgThread;
class QWatermarkPainter;
class QZVCamera;

// The camera source of the recorder: owns the camera thread and the frame
// workers, and turns every camera frame into the current image, preview
// frames, recorded frames with one thumbnail, and snapshots.
class QRecordCameraObject : public QObject
{
    Q_OBJECT
public:
    explicit QRecordCameraObject(QObject* parent = nullptr);
    ~QRecordCameraObject() override;

    // Kept as an untyped pointer and cast to the codec's recorder handle when a frame is pushed.
    // This class never releases it.
    void SetRecorder(void* recorder) { m_hRecorder = recorder; }
    void SetOutputPath(const QString& path) { m_strOutputPath = path; }
    void SetWatermarkPainter(QWatermarkPainter* painter);
    void SetCamera(const CameraInfo& info, bool start);
    void SetCamera(const QString& id, bool start);
    void StartCamera();
    void StopCamera();
    bool GetCameraState() const;
    QZVCamera* GetCameraInstance() const;
    // The camera's settings now in force; without a camera device, the ones it
    // last reported (-1 x -1 before any).
    CameraSettings GetCurrentSettings() const;
    QImage GetCurImage() const { return m_curImage; }
    // Points at the member itself, so the picture behind it changes with the next frame and the
    // pointer ends with this object.
    QImage* GetCurImagePtr() { return &m_curImage; }
    bool StartRecord();
    void StopRecord() { m_bRecording = false; }
    // Frames that arrive while paused are not recorded, and preview frames flow again if listening
    // is on.
    void PauseRecord() { m_bRecording = false; }
    // Unlike StartRecord this keeps the generation and the thumbnail, so the recording goes on as
    // the same one.
    void ContinueRecord() { m_bRecording = true; }
    void StartListen() { m_bListen = true; }
    void StopListen() { m_bListen = false; }
    void Snapshot(const QString& path);
    void SetNeedThumbnail(bool need) { m_bNeedThumbnail = need; }
    void SetThumbnailSize(QSize size) { m_szThumbnail = size; }
    // Empty until a thumbnail has been made, and also when its file could not be written.
    QString GetThumbnailPath() const { return m_strThumbnailPath; }
    void setImageColorKey(bool enable);
    void SetMirror(bool h, bool v)
    {
        m_bMirrorH = h;
        m_bMirrorV = v;
    }
    void SetProcessThreadsRunning(bool running);

    // Returns a new image and leaves the given one as it was.
    QImage ProcessImage(QImage* image);

signals:
    void emitListenFrame(QImage image);
    void emitCaptureFrame(QImage image);
    void emitListenFrame(QImage* image);
    void emitCaptureFrame(QImage* image);
    void emitCurrentSettings(CameraSettings settings);
    void emitSupportedSettings(QList<CameraSettings> settings);
    void emitCameraStartResult(bool ok);
    void emitCameraSettingsChangedResult(bool ok);
    void sigThreadStart();
    void sigThreadStop();
    void emitCameraSnapshot(QString path);
    // Carries the QZVCamera pointer as void*; it is null when there is no camera object.
    void emitCameraInstance(void* camera);

public slots:
    void OnSetSettings(CameraSettings settings);
    void OnSetCamera(CameraInfo info);
    void OnSomeoneRequestCameraInstance();
    void OnSetKeyColorSetting(QKeyColorSetting setting);
    void OnVFrameCvtToImage(QVideoFrame frame);
    void OnGreenScreenCutout(QImage image);
    void OnRecieceFormatConvertedImage(QImage image);
    void OnWriteTransformedImageToRecorder(QImage image);
    void OnSendVideoFrame(QVideoFrame frame);
    void OnRecieveCameraConvertedImage(QImage image);

private:
    void CameraSnapshot(QImage* image, const QString& path);
    void MakeThumbnail(const QImage& image);
    void PushToRecorder(const QImage& image);
    void FinishFrameInOneStep();
    QSize CaptureResolution() const;

    friend class QRecordCameraObjectAccess;  // tests

    void* m_hRecorder = nullptr;
    // On from the start, so preview frames are emitted without a call to StartListen.
    bool m_bListen = true;
    bool m_bRecording = false;
    QImage m_curImage;
    QString m_strOutputPath;
    // Not owned: the destructor leaves it alone, so it must stay valid while set here.
    QWatermarkPainter* m_pWatermarkPainter = nullptr;
    QCameraObject* m_pCameraObject = nullptr;
    QString m_strSnapshotPath;
    // Raised by Snapshot and lowered by the frame that serves it.
    bool m_bSnapshot = false;
    bool m_bNeedThumbnail = true;
    bool m_bThumbnailTaken = false;
    // Size in pixels of the written image; its proportions also decide which part of the frame is
    // used.
    QSize m_szThumbnail = QSize(120, 120);
    QString m_strThumbnailPath;
    // The three workers in the order a frame visits them: conversion, then m_pExtraProcess, then
    // m_pTransformThread, the last only while recording.
    QVFrameCvtImgThread* m_pCvtThread = nullptr;
    QCameraRecordingImageTransformThread* m_pTransformThread = nullptr;
    QImageExtraProcess* m_pExtraProcess = nullptr;
    bool m_bMirrorH = false;
    bool m_bMirrorV = false;
    // Last settings the camera reported, used by GetCurrentSettings when no device is present.
    CameraSettings m_curSettings;
    // Frames of one recording only: every StartRecord advances it, and the
    // transform thread's output is tagged with the generation it was queued in.
    int m_nGeneration = 0;
    // Created by the first StartRecord that has both a painter and project settings, with this
    // object as its parent.
    QRecordWatermarkSource* m_pWatermarkSource = nullptr;
};
