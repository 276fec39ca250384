#pragma once

#include "CameraInfo.h"
#include "kxcodec.h"

#include <QAbstractVideoSurface>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QVideoFrame>

class QCamera;
class QZVCameraExtraProcess;

// Viewfinder surface of a camera: hands every valid frame on by signal.
class QFrameCapture : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit QFrameCapture(QObject* parent = nullptr);
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame& frame) override;

signals:
    void emitFrame(QVideoFrame frame);
};

// One open camera: its modes, its capture settings, start and stop, the last
// frame and the software picture properties applied to every frame.
class QZVCamera : public QObject
{
    Q_OBJECT
public:
    enum ZVVideoProcAmpProperty {
        ProcAmp_Brightness = 0,
        ProcAmp_Contrast,
        ProcAmp_Hue,
        ProcAmp_Saturation,
        ProcAmp_Sharpness,
        ProcAmp_Gamma,
        ProcAmp_ColorEnable,
        ProcAmp_WhiteBalance,
        ProcAmp_BacklightCompensation,
        ProcAmp_Gain,
        ProcAmp_PowerLineFrequency
    };
    enum ZVCameraControlProperty {
        CameraControl_Pan = 0,
        CameraControl_Tilt,
        CameraControl_Roll,
        CameraControl_Zoom,
        CameraControl_Exposure,
        CameraControl_Iris,
        CameraControl_Focus,
        CameraControl_LowLightCompensation
    };

    explicit QZVCamera(const CameraInfo& info);
    ~QZVCamera() override;

    CameraInfo GetCameraInfo() const { return *m_pInfo; }
    QCamera* GetCameraObject() const { return m_pCamera; }
    int GetCameraState() const { return m_nCameraState; }
    QList<CameraSettings> GetSupportedSettings() const { return m_lstSupportedSettings; }
    CameraSupportedParams GetSupportedParams() const;
    CameraSettings GetCurrentSettings();
    bool SetCurrentSettings(const CameraSettings& settings);
    bool SettingsByResolution(CameraSettings* settings, QSize size);
    void SetAutoSettingsByResolution(QSize size);
    QList<QSize> GetResolutionByFormat(int format) const;
    QList<int> GetFrameRateByFormatRes(int format, QSize size) const;
    bool GetHDSettings(CameraSettings& settings) const;
    bool Start();
    bool Stop();
    QVideoFrame GetCurrentFrame() const { return m_curFrame; }
    void ReleaseCamera();
    // Destroys this object but leaves its QCamera alive (stopped, unloaded and
    // detached), owned by a process-wide list freed at exit.
    void DeleteSelfWithoutReleaseCamera();

    // Software picture properties. Setting one is virtual so that a caller's
    // changes can be observed (the property dialog's tests record them).
    void InitPropertyInfos();
    virtual bool SetParameter(ZVVideoProcAmpProperty property, int value, bool automatic);
    virtual bool SetParameter(ZVCameraControlProperty property, int value, bool automatic);
    bool GetParameterInfo(ZVVideoProcAmpProperty property, ZVCameraPropertyInfo* info) const;
    bool GetParameterInfo(ZVCameraControlProperty property, ZVCameraPropertyInfo* info) const;
    void ResetPropertyParameter();
    void ResetVideoProcAmpInfos(bool apply);
    void ResetControlInfos(bool apply);
    void InitVideoProcAmpInfosSoftware();
    void InitControlInfosSoftware();
    void UpdateVideoProcAmpInfos() { UpdateVideoProcAmpInfosSoftware(); }
    void UpdateVideoProcAmpInfosSoftware();
    void UpdateControlInfos() { UpdateControlInfosSoftware(); }
    void UpdateControlInfosSoftware();

    QZVCameraExtraProcess* GetExtraProcess() const { return m_pExtraProcess; }

signals:
    void emitCaptureFrame(QVideoFrame frame);

public slots:
    void OnVideoFrame(QVideoFrame frame);

private:
    void applyViewfinder(QSize size, int frameRate);

    CameraInfo* m_pInfo = nullptr;
    QCamera* m_pCamera = nullptr;
    QFrameCapture* m_pFrameCapture = nullptr;
    CameraSettings* m_pAutoSettings = nullptr;
    QList<QSize> m_lstSupportedRes;
    QList<int> m_lstSupportedFormat;
    QList<int> m_lstSupportedFrameRate;
    QList<CameraSettings> m_lstSupportedSettings;
    int m_nCameraState = 0;
    QVideoFrame m_curFrame;
    QMap<ZVVideoProcAmpProperty, ZVCameraPropertyInfo> m_mapVideoProcAmpInfo;
    QMap<ZVCameraControlProperty, ZVCameraPropertyInfo> m_mapCameraControlInfo;
    QZVCameraExtraProcess* m_pExtraProcess = nullptr;
    bool m_bKeepCamera = false;
};

// Renders the picture properties into camera frames through an engine frame
// pipeline. Setters and rendering are serialised by one mutex, since the
// properties change on the GUI thread while frames arrive on another.
class QZVCameraExtraProcess
{
public:
    QZVCameraExtraProcess(int width, int height);
    virtual ~QZVCameraExtraProcess();
    virtual bool Process(QVideoFrame* frame);

    int ResolutionChanged(int width, int height);
    void UpdateVideoProcAmpParameters(QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> table, bool all);
    void UpdateControlParameters(QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> table, bool all);
    bool WriteVideoFrameToTrack(QVideoFrame* frame);
    bool IsDefault() const { return m_bProcAmpDefault && m_bControlDefault; }

private:
    int resolutionChangedLocked(int width, int height);
    bool writeFrameLocked(QVideoFrame* frame);

    KXCodecPlayerHandle m_hPlayer = nullptr;
    KXCodecTrackHandle m_hTrack = nullptr;
    bool m_bProcAmpDefault = true;
    bool m_bControlDefault = true;
    QMutex m_mutex;
};
