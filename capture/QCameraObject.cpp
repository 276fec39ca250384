/*
 * Puts a camera's start, stop and settings changes on a worker thread, so that a caller waits only
 * for an earlier command and not for its own. A public call waits until the thread is idle,
 * records a command number and starts the thread; run() carries out that one command, reports
 * through signals and ends. Each change to the camera pointer, the command number or the pending
 * settings comes after a wait(), which is why these members have no lock.
 */
#include "QCameraObject.h"

#include "KXLogFile.h"
#include "QZVCamera.h"

QCameraObject::QCameraObject(QObject* parent) : QThread(parent) { zvRegisterCameraMetaTypes(); }

QCameraObject::~QCameraObject()
{
    wait();
    if (m_pCameraInstance) {
        m_pCameraInstance->Stop();
        delete m_pCameraInstance;
        m_pCameraInstance = nullptr;
    }
}

void QCameraObject::runCommand(int command)
{
    // run() reads m_nCommand, so the number may change only once the last run is over; start()
    // would also do nothing on a thread that is still running.
    wait();
    m_nCommand = command;
    start(QThread::InheritPriority);
}

void QCameraObject::SetCamera(CameraInfo info, bool start)
{
    // A running command still uses the old device.
    wait();
    if (m_pCameraInstance) {
        m_pCameraInstance->DeleteSelfWithoutReleaseCamera();
        m_pCameraInstance = nullptr;
    }
    m_pCameraInstance = new QZVCamera(info);
    // Direct, so a frame is passed on in the thread that emits it and does not queue for the
    // thread this object lives in.
    connect(m_pCameraInstance, &QZVCamera::emitCaptureFrame, this, &QCameraObject::emitFrame, Qt::DirectConnection);
    emit emitSupportedSettings(m_pCameraInstance->GetSupportedSettings());
    if (start)
        runCommand(0);
}

void QCameraObject::StartCamera()
{
    if (m_pCameraInstance)
        runCommand(0);
}

void QCameraObject::StopCamera()
{
    if (!m_pCameraInstance)
        return;
    // Sent before the command starts; run() answers a stop with sigThreadStop whether or not it
    // finds a camera, so the two signals stay paired.
    emit sigThreadStart();
    runCommand(1);
}

void QCameraObject::OnSetSettings(CameraSettings set)
{
    if (!m_pCameraInstance)
        return;
    // The worker reads m_pendingSettings, so it must have ended before the value is replaced; the
    // wait inside runCommand() would come too late.
    wait();
    m_pendingSettings = set;
    runCommand(2);
}

void QCameraObject::OnSetCamera(CameraInfo info) { SetCamera(info, true); }

void QCameraObject::OnReleaseCamera()
{
    wait();
    delete m_pCameraInstance;
    m_pCameraInstance = nullptr;
}

bool QCameraObject::IsActive() const { return m_pCameraInstance && m_pCameraInstance->GetCameraState() == 2; }

CameraSettings QCameraObject::GetCurrentSettings() const
{
    return m_pCameraInstance ? m_pCameraInstance->GetCurrentSettings() : CameraSettings();
}

void QCameraObject::run()
{
    if (!m_pCameraInstance) {
        emit emitCameraStartResult(false);
        if (m_nCommand == 1)
            emit sigThreadStop();
        return;
    }
    switch (m_nCommand) {
    case 2: {
        const bool ok = m_pCameraInstance->SetCurrentSettings(m_pendingSettings);
        if (!ok) {
            KXLog("[UI] [Error] Change camera settings failed. The settings follow:");
            KXLog("[UI] format: %d", m_pendingSettings.m_nFormat);
            KXLog("[UI] resolution: %dx%d", m_pendingSettings.m_szResolution.width(),
                  m_pendingSettings.m_szResolution.height());
            KXLog("[UI] frameRate: %d", m_pendingSettings.m_nFrameRate);
        }
        emit emitCameraSettingsChangedResult(ok);
        break;
    }
    case 1:
        m_pCameraInstance->Stop();
        emit sigThreadStop();
        break;
    case 0: {
        const bool ok = m_pCameraInstance->Start();
        // A successful start sends the settings in force before its result; a failed one sends the
        // result alone.
        if (ok)
            emit emitCurrentSettings(m_pCameraInstance->GetCurrentSettings());
        emit emitCameraStartResult(ok);
        break;
    }
    default:
        break;
    }
}

QImage QCameraObject::FrameToImage(const QVideoFrame& source)
{
    QVideoFrame frame(source);
    const QImage::Format fmt = QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat());
    if (fmt == QImage::Format_Invalid) {
        // YUV and other camera formats: Qt converts them to RGB32.
        QImage img = frame.image();
        return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
    }
    if (!frame.map(QAbstractVideoBuffer::ReadOnly))
        return QImage();
    // The inner QImage only wraps the mapped memory, which is gone after unmap(), so the deep copy
    // has to be made first.
    const QImage copy = QImage(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(), fmt).copy();
    frame.unmap();
    return copy;
}

void QCameraObject::OnConvertVideoFrameToImage(QVideoFrame frame) { emit emitImage(FrameToImage(frame)); }

#include "moc_QCameraObject.cpp"
