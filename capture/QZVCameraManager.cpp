#include "QZVCameraManager.h"

#include "QZVCamera.h"

#include <QCamera>
#include <QCameraInfo>
#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// Qt lists cameras through its media plugin, which loads GStreamer (some
// thirty libraries, a large part of the program's start) to look at the
// video device nodes. Without any node, and with no other plugin folder or
// camera source named in the environment, that list is empty.
bool camerasAreDeviceNodes()
{
    for (const char* name : {"QT_PLUGIN_PATH", "QT_GSTREAMER_CAMERABIN_VIDEOSRC", "QT_MULTIMEDIA_PREFERRED_PLUGINS"})
        if (qEnvironmentVariableIsSet(name))
            return false;
    return true;
}

bool noCameraToList()
{
    if (!camerasAreDeviceNodes())
        return false;
    // The nodes as the plugin looks for them.
    return QDir(QStringLiteral("/dev"), QStringLiteral("video*"), QDir::NoSort, QDir::System).count() == 0;
}

// A camera plugged in or out: its node comes or goes, and udev sets its owner
// and mode just after. The list is read again once the burst has settled.
const int kNodeSettleMs = 500;

} // namespace

QZVCameraManager* QZVCameraManager::m_pSelf = nullptr;
QList<CameraInfo> QZVCameraManager::m_lstCamera;
bool QZVCameraManager::m_bCheck = false;

QZVCameraManager::QZVCameraManager()
{
    zvRegisterCameraMetaTypes();
    m_lstCamera.clear();
    m_pWatchTimer = new QTimer();
    connect(m_pWatchTimer, &QTimer::timeout, this, &QZVCameraManager::OnTimeout);
}

QZVCameraManager::~QZVCameraManager() { ReleaseDeviceWatcher(); }

QZVCameraManager* QZVCameraManager::GetCameraManager()
{
    if (!m_pSelf)
        m_pSelf = new QZVCameraManager();
    return m_pSelf;
}

void QZVCameraManager::ReleaseCameraManager()
{
    delete m_pSelf;
    m_pSelf = nullptr;
}

QList<CameraInfo> QZVCameraManager::ListSystemCameras()
{
    QList<CameraInfo> out;
    if (noCameraToList())
        return out;
    for (const QCameraInfo& c : QCameraInfo::availableCameras(QCamera::UnspecifiedPosition)) {
        // Our own virtual camera is never offered as a source.
        if (c.description().contains(QLatin1String("ZaroDezizod"), Qt::CaseSensitive))
            continue;
        out << CameraInfo(c);
    }
    return out;
}

bool QZVCameraManager::ProbeCamera(const CameraInfo& info)
{
    QZVCamera* cam = new QZVCamera(info);
    bool usable = true;
    if (cam->GetCameraState() != 2) {
        usable = cam->Start();
        if (!usable) {
            delete cam;
            return false;
        }
    }
    if (cam->GetCameraState() == 2 && cam->GetCameraObject())
        cam->GetCameraObject()->stop();
    delete cam;
    return usable;
}

bool QZVCameraManager::KnownUsable(const CameraInfo& info)
{
    const int i = Index(info.GetID());
    if (i < 0)
        return ProbeCamera(info);
    return !m_lstCamera.at(i).IsNull();
}

void QZVCameraManager::SettleUsability(QList<CameraInfo>* list, bool probeAll)
{
    if (!m_bCheck)
        return;
    for (CameraInfo& c : *list)
        c.SetIsNull(!(probeAll ? ProbeCamera(c) : KnownUsable(c)));
}

QList<CameraInfo> QZVCameraManager::GetCamerasInfo(bool refresh)
{
    if (!refresh)
        return m_lstCamera;
    QList<CameraInfo> fresh = ListSystemCameras();
    SettleUsability(&fresh, false);
    m_lstCamera = fresh;
    return m_lstCamera;
}

CameraInfo QZVCameraManager::GetDefaultCameraInfo()
{
    const QCameraInfo def = QCameraInfo::defaultCamera();
    CameraInfo info(def);
    if (m_bCheck)
        info.SetIsNull(!KnownUsable(info));
    return info;
}

int QZVCameraManager::Index(const QString& deviceName)
{
    for (int i = 0; i < m_lstCamera.size(); ++i)
        if (m_lstCamera.at(i).GetID() == deviceName)
            return i;
    return -1;
}

bool QZVCameraManager::StartWatch()
{
    if (!m_pWatchTimer)
        return false;
    // Cameras that are video nodes are followed by the changes of /dev, so an
    // idle program does not list the folder every second; a source found
    // some other way (a plugin named in the environment) is polled.
    if (camerasAreDeviceNodes() && !m_pNodeWatch) {
        m_pNodeWatch = new QFileSystemWatcher;
        if (m_pNodeWatch->addPath(QStringLiteral("/dev"))) {
            connect(m_pNodeWatch, &QFileSystemWatcher::directoryChanged, m_pWatchTimer, [this] {
                m_pWatchTimer->start(kNodeSettleMs);
            });
        } else {
            delete m_pNodeWatch;
            m_pNodeWatch = nullptr;
        }
    }
    if (m_pNodeWatch) {
        m_pWatchTimer->setSingleShot(true);
        m_pWatchTimer->stop();
        return true;
    }
    m_pWatchTimer->setSingleShot(false);
    m_pWatchTimer->start(1000);
    return true;
}

void QZVCameraManager::StopWatch()
{
    delete m_pNodeWatch;
    m_pNodeWatch = nullptr;
    if (m_pWatchTimer && m_pWatchTimer->isActive())
        m_pWatchTimer->stop();
}

void QZVCameraManager::ReleaseDeviceWatcher()
{
    delete m_pNodeWatch;
    m_pNodeWatch = nullptr;
    if (!m_pWatchTimer)
        return;
    m_pWatchTimer->stop();
    delete m_pWatchTimer;
    m_pWatchTimer = nullptr;
}

void QZVCameraManager::OnTimeout()
{
    QList<CameraInfo> now = ListSystemCameras();
    if (now.size() != m_lstCamera.size()) {
        SettleUsability(&now, false);
    } else {
        if (now.isEmpty())
            return;
        bool same = true;
        for (const CameraInfo& c : now)
            if (!m_lstCamera.contains(c)) {
                same = false;
                break;
            }
        if (same)
            return;
        SettleUsability(&now, true);
    }
    m_lstCamera = now;
    emit emitDevicesChanged(m_lstCamera);
}

#include "moc_QZVCameraManager.cpp"
