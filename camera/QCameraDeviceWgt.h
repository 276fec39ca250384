#pragma once

#include "CameraInfo.h"
#include "QBaseDrawWidget.h"

#include <QList>

class QZVCamera;

// The camera panel of the main window: which camera, on or off. For now it
// lists the cameras of the camera manager and keeps the choice in the
// settings; its own controls come with the camera windows.
class QCameraDeviceWgt : public QZVWidget
{
    Q_OBJECT
public:
    explicit QCameraDeviceWgt(QWidget* parent = nullptr);

    bool InitCameras();
    void SetCameraDeviceWatch(bool watch);
    bool cameraDeviceWatch() const { return m_bWatch; }
    void SetIsVideoMode(bool video) { m_bVideoMode = video; }
    bool isVideoMode() const { return m_bVideoMode; }
    void SetCameraOn(bool on);
    void setBtnCameraChecked(bool checked) { m_bChecked = checked; }
    void setCurCamera(QString id, QString name);
    bool HasCamera() const { return !m_lstCameras.isEmpty(); }
    bool IsCameraOn() const;
    bool IsCameraShow() const;
    QList<CameraInfo> GetCameraInfoList(int& current) const;
    CameraInfo GetCurrentCameraInfo() const;
    CameraSettings GetCurrentSettings() const { return m_curSettings; }
    QList<CameraSettings> GetSupportedSettingsList() const { return m_lstSupported; }
    void OnSettingDlgCameraChanged(CameraInfo info);
    void OnSettingDlgCameraChanged(int index);
    void OnCurSettingsChanged(CameraSettings settings);
    void retranslateUi() {}

public slots:
    void OnRecieveCameraSettings(CameraSettings settings);
    void OnRecieveSupportedSettings(QList<CameraSettings> settings);
    void OnShowVideoCameraPreviewBtn();
    void OnCancelCameraAlignment();

signals:
    void emitCameraDevicesChanged(bool present);
    void emitVideoCameraOn(bool on);
    void emitCameraAlignChanged();
    void emitSetCamera(CameraInfo info, bool start);
    void emitSettingsChanged(CameraSettings settings);
    void emitOpenCameraSetting();
    void emitSetVideoPreviewHidden(bool hidden);
    void emitUpdateCameraList(QList<CameraInfo> cameras, int current);

private slots:
    void OnDevicesChanged(QList<CameraInfo> cameras);

private:
    QList<CameraInfo> m_lstCameras;
    int m_nCurrent = -1;
    CameraSettings m_curSettings;
    QList<CameraSettings> m_lstSupported;
    bool m_bWatch = false;
    bool m_bVideoMode = false;
    bool m_bOn = false;
    bool m_bChecked = false;
};
