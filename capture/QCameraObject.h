#pragma once

#include "CameraInfo.h"

#include <QImage>
#include <QList>
#include <QThread>
#include <QVideoFrame>

class QZVCamera;

// Owns the camera device and runs its slow commands (start, stop, apply
// settings) one at a time on a short-lived thread of its own.
class QCameraObject : public QThread
{
    Q_OBJECT
public:
    explicit QCameraObject(QObject* parent = nullptr);
    ~QCameraObject() override;

    void SetCamera(CameraInfo info, bool start);
    void StartCamera();
    void StopCamera();
    bool IsActive() const;
    CameraSettings GetCurrentSettings() const;
    QZVCamera* GetCameraInstance() const { return m_pCameraInstance; }

    // Frame to 32-bit image; YUV frames are converted rather than dropped.
    static QImage FrameToImage(const QVideoFrame& frame);

signals:
    void emitFrame(QVideoFrame frame);
    void emitImage(QImage image);
    void emitCurrentSettings(CameraSettings settings);
    void emitSupportedSettings(QList<CameraSettings> settings);
    void emitCameraStartResult(bool ok);
    void emitCameraSettingsChangedResult(bool ok);
    void sigThreadStart();
    void sigThreadStop();

public slots:
    void OnSetSettings(CameraSettings set);
    void OnSetCamera(CameraInfo info);
    void OnReleaseCamera();

private slots:
    void OnConvertVideoFrameToImage(QVideoFrame frame);

protected:
    void run() override;

private:
    void runCommand(int command);

    QZVCamera* m_pCameraInstance = nullptr;
    int m_nCommand = 0;
    CameraSettings m_pendingSettings;
};
