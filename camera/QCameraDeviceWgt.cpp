#include "QCameraDeviceWgt.h"

#include "QProjectSetting.h"
#include "QZVCameraManager.h"

namespace {

CameraSetting* zvCameraSettingRecord()
{
    QProjectSetting* s = QProjectSetting::installed();
    return s ? &s->q_camera : nullptr;
}

} // namespace

QCameraDeviceWgt::QCameraDeviceWgt(QWidget* parent) : QZVWidget(parent)
{
    zvRegisterCameraMetaTypes();
    setStretchPolicy(NoStretch);
    setBackgrounColor(QColor(49, 49, 49));
    resize(160, 132);
}

bool QCameraDeviceWgt::InitCameras()
{
    m_lstCameras = QZVCameraManager::GetCamerasInfo(true);
    m_nCurrent = -1;
    CameraSetting* rec = zvCameraSettingRecord();
    const QString wanted = rec ? rec->cameraInfo.GetID() : QString();
    for (int i = 0; i < m_lstCameras.size(); ++i) {
        if (!wanted.isEmpty() && m_lstCameras[i].GetID() == wanted)
            m_nCurrent = i;
    }
    if (m_nCurrent < 0 && !m_lstCameras.isEmpty()) {
        const QString def = QZVCameraManager::GetDefaultCameraInfo().GetID();
        m_nCurrent = qMax(0, QZVCameraManager::Index(def));
        if (m_nCurrent >= m_lstCameras.size())
            m_nCurrent = 0;
    }
    if (rec && m_nCurrent >= 0)
        rec->cameraInfo = m_lstCameras[m_nCurrent];
    m_bOn = rec && rec->bCameraOn && HasCamera();
    if (m_nCurrent >= 0)
        emit emitSetCamera(m_lstCameras[m_nCurrent], m_bOn);
    return m_bOn;
}

void QCameraDeviceWgt::SetCameraDeviceWatch(bool watch)
{
    m_bWatch = watch;
    QZVCameraManager* manager = QZVCameraManager::GetCameraManager();
    if (!manager)
        return;
    if (watch) {
        connect(manager, &QZVCameraManager::emitDevicesChanged, this, &QCameraDeviceWgt::OnDevicesChanged,
                Qt::UniqueConnection);
        manager->StartWatch();
    } else {
        disconnect(manager, &QZVCameraManager::emitDevicesChanged, this, &QCameraDeviceWgt::OnDevicesChanged);
    }
}

void QCameraDeviceWgt::OnDevicesChanged(QList<CameraInfo> cameras)
{
    const QString current = GetCurrentCameraInfo().GetID();
    m_lstCameras = cameras;
    m_nCurrent = m_lstCameras.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_lstCameras.size(); ++i) {
        if (m_lstCameras[i].GetID() == current)
            m_nCurrent = i;
    }
    emit emitUpdateCameraList(m_lstCameras, m_nCurrent);
    emit emitCameraDevicesChanged(HasCamera());
}

void QCameraDeviceWgt::SetCameraOn(bool on)
{
    if (m_bOn == on)
        return;
    m_bOn = on && HasCamera();
    emit emitVideoCameraOn(m_bOn);
}

void QCameraDeviceWgt::setCurCamera(QString id, QString)
{
    for (int i = 0; i < m_lstCameras.size(); ++i) {
        if (m_lstCameras[i].GetID() == id) {
            OnSettingDlgCameraChanged(i);
            return;
        }
    }
}

bool QCameraDeviceWgt::IsCameraOn() const
{
    return m_bOn && HasCamera();
}

bool QCameraDeviceWgt::IsCameraShow() const
{
    CameraSetting* rec = zvCameraSettingRecord();
    return IsCameraOn() && !(rec && rec->bPreviewHidden);
}

QList<CameraInfo> QCameraDeviceWgt::GetCameraInfoList(int& current) const
{
    current = m_nCurrent;
    return m_lstCameras;
}

CameraInfo QCameraDeviceWgt::GetCurrentCameraInfo() const
{
    return m_nCurrent >= 0 && m_nCurrent < m_lstCameras.size() ? m_lstCameras[m_nCurrent] : CameraInfo();
}

void QCameraDeviceWgt::OnSettingDlgCameraChanged(CameraInfo info)
{
    for (int i = 0; i < m_lstCameras.size(); ++i) {
        if (m_lstCameras[i].GetID() == info.GetID()) {
            OnSettingDlgCameraChanged(i);
            return;
        }
    }
}

void QCameraDeviceWgt::OnSettingDlgCameraChanged(int index)
{
    if (index < 0 || index >= m_lstCameras.size() || index == m_nCurrent)
        return;
    m_nCurrent = index;
    if (CameraSetting* rec = zvCameraSettingRecord())
        rec->cameraInfo = m_lstCameras[index];
    emit emitSetCamera(m_lstCameras[index], IsCameraOn());
}

void QCameraDeviceWgt::OnCurSettingsChanged(CameraSettings settings)
{
    m_curSettings = settings;
    emit emitSettingsChanged(settings);
}

void QCameraDeviceWgt::OnRecieveCameraSettings(CameraSettings settings)
{
    m_curSettings = settings;
    if (CameraSetting* rec = zvCameraSettingRecord())
        rec->curSettings = settings;
}

void QCameraDeviceWgt::OnRecieveSupportedSettings(QList<CameraSettings> settings)
{
    m_lstSupported = settings;
}

void QCameraDeviceWgt::OnShowVideoCameraPreviewBtn()
{
    if (CameraSetting* rec = zvCameraSettingRecord())
        rec->bPreviewHidden = true;
    emit emitSetVideoPreviewHidden(true);
}

void QCameraDeviceWgt::OnCancelCameraAlignment()
{
    if (CameraSetting* rec = zvCameraSettingRecord())
        rec->eAlignment = Align_Free;
}
