#pragma once

#include "CameraInfo.h"

#include <QList>
#include <QObject>

class QFileSystemWatcher;
class QTimer;

// The process-wide camera list: scans, test starts, the default camera and a
// watch that reports changes (of the video nodes in /dev, or once a second).
class QZVCameraManager : public QObject
{
    Q_OBJECT
public:
    static QZVCameraManager* GetCameraManager();
    static void ReleaseCameraManager();
    static void SetIsCheckWhenGetCamera(bool check) { m_bCheck = check; }
    static QList<CameraInfo> GetCamerasInfo(bool refresh);
    static CameraInfo GetDefaultCameraInfo();
    static int Index(const QString& deviceName);

    bool StartWatch();
    void StopWatch();
    void ReleaseDeviceWatcher();

signals:
    void emitDevicesChanged(QList<CameraInfo> lst);

public slots:
    void OnTimeout();

private:
    QZVCameraManager();
    ~QZVCameraManager() override;

    static QList<CameraInfo> ListSystemCameras();
    static bool ProbeCamera(const CameraInfo& info);
    static bool KnownUsable(const CameraInfo& info);
    static void SettleUsability(QList<CameraInfo>* list, bool probeAll);

    static QZVCameraManager* m_pSelf;
    static QList<CameraInfo> m_lstCamera;
    static bool m_bCheck;
    QTimer* m_pWatchTimer = nullptr;
    QFileSystemWatcher* m_pNodeWatch = nullptr;
};
