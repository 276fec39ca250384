/*
 * Runs a webcam through Qt Multimedia and applies software picture properties to its frames. The
 * constructor loads the device and collects its modes, which the settings methods then search.
 * Frames travel from QFrameCapture::present by signal to OnVideoFrame, which has the extra
 * processor change them in place and then emits them. Property values live in two tables in the
 * camera object; changes are pushed from there to the processor, which guards its engine handles
 * and default flags with a mutex. Frames bypass the engine while those flags say that everything
 * is at its default.
 */
#include "QZVCamera.h"

#include "KXLogFile.h"
#include "QCameraV4L2Modes.h"
#include "QImageExtraProcess.h"

#include <QCamera>
#include <QCameraViewfinderSettings>
#include <QCoreApplication>
#include <QImage>

#include <cstring>

namespace {

// Rates are rounded to whole numbers, so 29.97 becomes 30 and the settings code can compare them
// as integers.
CameraSettings settingsOfMode(const QCameraViewfinderSettings& mode)
{
    CameraSettings s;
    s.m_szResolution = mode.resolution();
    s.m_nFrameRate = int(mode.maximumFrameRate() + 0.5);
    s.m_nFormat = int(mode.pixelFormat());
    return s;
}

// Cameras a device object had to leave alive: stopped and unloaded, freed at exit.
struct KeptCameras
{
    QList<QCamera*> cameras;
    ~KeptCameras() { qDeleteAll(cameras); }
};
KeptCameras& keptCameras()
{
    // Created on first use, so the list exists only once a camera has been kept.
    static KeptCameras kept;
    return kept;
}

// RGB layouts of four bytes a pixel. Process sends only these to the engine, whose track is set up
// with KX_PIX_BGRA.
bool is32BitFormat(QVideoFrame::PixelFormat f)
{
    return f == QVideoFrame::Format_ARGB32 || f == QVideoFrame::Format_RGB32 || f == QVideoFrame::Format_BGRA32
           || f == QVideoFrame::Format_BGR32 || f == QVideoFrame::Format_ARGB32_Premultiplied;
}

}  // namespace

// ---- QFrameCapture ----

QFrameCapture::QFrameCapture(QObject* parent) : QAbstractVideoSurface(parent) {}

// Wider than what the engine path takes: a YUV or 16-bit frame is still delivered, but without
// picture properties. The handle type makes no difference to the answer.
QList<QVideoFrame::PixelFormat> QFrameCapture::supportedPixelFormats(QAbstractVideoBuffer::HandleType) const
{
    return {QVideoFrame::Format_RGB24,   QVideoFrame::Format_ARGB32,  QVideoFrame::Format_RGB32,
            QVideoFrame::Format_RGB565,  QVideoFrame::Format_RGB555,  QVideoFrame::Format_BGRA32,
            QVideoFrame::Format_BGR32,   QVideoFrame::Format_BGR24,   QVideoFrame::Format_BGR565,
            QVideoFrame::Format_BGR555,  QVideoFrame::Format_AYUV444, QVideoFrame::Format_YUV444,
            QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12,    QVideoFrame::Format_UYVY,
            QVideoFrame::Format_YUYV,    QVideoFrame::Format_NV12,    QVideoFrame::Format_NV21};
}

bool QFrameCapture::present(const QVideoFrame& frame)
{
    // Returning false tells Qt that the frame was not presented.
    if (!frame.isValid())
        return false;
    emit emitFrame(frame);
    return true;
}

// ---- QZVCamera ----

QZVCamera::QZVCamera(const CameraInfo& info)
{
    zvRegisterCameraMetaTypes();
    m_pInfo = new CameraInfo(info);
    m_pFrameCapture = new QFrameCapture(nullptr);
    // Without a usable device m_pCamera stays null and the state stays 0, so the methods that need
    // a camera check for null first.
    if (info.cameraInfo() && !info.cameraInfo()->isNull()) {
        m_pCamera = new QCamera(*info.cameraInfo());
        const QCamera::Status st = m_pCamera->status();
        // m_nCameraState is 0 without a camera, 1 when it is loaded but not running, and 2 once it
        // is starting or active.
        if (st == QCamera::StartingStatus || st == QCamera::ActiveStatus) {
            m_nCameraState = 2;
        } else {
            // Qt reports viewfinder modes only for a loaded camera, so this has to come before the
            // queries below.
            m_pCamera->load();
            m_nCameraState = 1;
        }
        QList<QCameraViewfinderSettings> modes = m_pCamera->supportedViewfinderSettings();
        if (modes.isEmpty())
            modes = QCameraV4L2Modes::Read(info.GetID());  // the plugin knew none: ask the device
        // Asks the plugin again instead of testing modes, which may by now hold the list read from
        // the device.
        if (!m_pCamera->supportedViewfinderSettings().isEmpty()) {
            for (QVideoFrame::PixelFormat f : m_pCamera->supportedViewfinderPixelFormats())
                m_lstSupportedFormat << int(f);
            m_lstSupportedRes = m_pCamera->supportedViewfinderResolutions();
            for (const QCamera::FrameRateRange& r : m_pCamera->supportedViewfinderFrameRateRanges())
                m_lstSupportedFrameRate << int(r.maximumFrameRate + 0.5);
        } else {
            // Formats and resolutions are entered once each, in order of first appearance. Rates
            // are added for each mode and may repeat, which does not matter to the contains()
            // lookup in SetCurrentSettings.
            for (const QCameraViewfinderSettings& m : modes) {
                if (!m_lstSupportedFormat.contains(int(m.pixelFormat())))
                    m_lstSupportedFormat << int(m.pixelFormat());
                if (!m_lstSupportedRes.contains(m.resolution()))
                    m_lstSupportedRes << m.resolution();
                m_lstSupportedFrameRate << int(m.maximumFrameRate() + 0.5);
            }
        }
        // Keeps whole modes as well, since the separate lists above no longer tell which rate
        // belongs to which resolution.
        for (const QCameraViewfinderSettings& m : modes) {
            m_lstSupportedSettings << settingsOfMode(m);
            KXLog("[UI] Webcam supported settings: format: %d, resolution: %dx%d, Framerate: %.1lf-%.1lf",
                  int(m.pixelFormat()), m.resolution().width(), m.resolution().height(), m.minimumFrameRate(),
                  m.maximumFrameRate());
        }
        m_pCamera->setViewfinder(m_pFrameCapture);
        InitPropertyInfos();
    }
    connect(m_pFrameCapture, &QFrameCapture::emitFrame, this, &QZVCamera::OnVideoFrame);
}

// Either parks the camera in the process-wide list or destroys it, depending on the flag set by
// DeleteSelfWithoutReleaseCamera.
QZVCamera::~QZVCamera()
{
    if (m_bKeepCamera && m_pCamera) {
        // Stopped and unloaded, so that the device is free for the next object.
        if (m_pCamera->status() == QCamera::ActiveStatus || m_pCamera->state() != QCamera::UnloadedState) {
            m_pCamera->stop();
            m_pCamera->setViewfinder(static_cast<QAbstractVideoSurface*>(nullptr));
            m_pCamera->unload();
        }
        keptCameras().cameras << m_pCamera;
        m_pCamera = nullptr;
    } else if (m_pCamera) {
        // Deletes the camera before the surface it delivers frames to, which is freed below.
        ReleaseCamera();
    }
    delete m_pInfo;
    delete m_pFrameCapture;
    delete m_pAutoSettings;
    delete m_pExtraProcess;
}

void QZVCamera::DeleteSelfWithoutReleaseCamera()
{
    // Must be set before the delete, because the destructor reads it. The object has to come from
    // new, and the caller must not touch it afterwards.
    m_bKeepCamera = true;
    delete this;
}

// May be called early or more than once; a second call finds the null pointer and returns.
// Afterwards Start and Stop return false, while the mode lists and property tables remain
// readable.
void QZVCamera::ReleaseCamera()
{
    if (!m_pCamera)
        return;
    if (m_pCamera->status() == QCamera::ActiveStatus) {
        m_pCamera->stop();
        m_pCamera->setViewfinder(static_cast<QAbstractVideoSurface*>(nullptr));
    }
    // Nothing else refers to it: destroying it frees the device.
    m_pCamera->unload();
    delete m_pCamera;
    m_pCamera = nullptr;
    m_nCameraState = 0;
}

CameraSupportedParams QZVCamera::GetSupportedParams() const
{
    CameraSupportedParams p;
    p.m_lstSupportedFormat = m_lstSupportedFormat;
    p.m_lstSupportedRes = m_lstSupportedRes;
    p.m_lstSupportedFrameRate = m_lstSupportedFrameRate;
    return p;
}

// Not const, because an unloaded camera is loaded first and the state then becomes 1. Without a
// camera the result is a default-constructed CameraSettings.
CameraSettings QZVCamera::GetCurrentSettings()
{
    CameraSettings s;
    if (!m_pCamera)
        return s;
    if (m_pCamera->status() == QCamera::UnloadedStatus) {
        m_pCamera->load();
        m_nCameraState = 1;
    }
    const QCameraViewfinderSettings v = m_pCamera->viewfinderSettings();
    s.m_nFormat = int(v.pixelFormat());
    s.m_nFrameRate = int(v.maximumFrameRate() + 0.5);
    s.m_szResolution = v.resolution();
    return s;
}

bool QZVCamera::SetCurrentSettings(const CameraSettings& settings)
{
    if (!m_pCamera) {
        KXLog("[UI] SetCurrentSettings  m_pCamera == NULL");
        return false;
    }
    // Asking for what is already in force succeeds without touching the device or the engine.
    if (settings == GetCurrentSettings())
        return true;
    if (!m_lstSupportedFrameRate.contains(settings.m_nFrameRate)) {
        KXLog("[UI] SetCurrentSettings  !m_lstSupportedFrameRate.contains(settings.m_nFrameRate)");
        return false;
    }
    if (!m_lstSupportedRes.contains(settings.m_szResolution)) {
        KXLog("[UI] SetCurrentSettings  !m_lstSupportedRes.contains(settings.m_szResolution)");
        return false;
    }
    QCameraViewfinderSettings v = m_pCamera->viewfinderSettings();
    // An unlisted format is replaced by ARGB32, whereas an unlisted rate or resolution makes the
    // call fail.
    v.setPixelFormat(m_lstSupportedFormat.contains(settings.m_nFormat) ? QVideoFrame::PixelFormat(settings.m_nFormat)
                                                                       : QVideoFrame::Format_ARGB32);
    // Equal minimum and maximum pin the rate to one value.
    v.setMinimumFrameRate(settings.m_nFrameRate);
    v.setMaximumFrameRate(settings.m_nFrameRate);
    v.setResolution(settings.m_szResolution);
    m_pCamera->setViewfinderSettings(v);
    if (m_pExtraProcess) {
        m_pExtraProcess->ResolutionChanged(settings.m_szResolution.width(), settings.m_szResolution.height());
        // The whole table is sent, not just changed entries, so the pipeline for the new size gets
        // each value again. If no processor exists yet, OnVideoFrame creates it with the first
        // frame.
        m_pExtraProcess->UpdateVideoProcAmpParameters(m_mapVideoProcAmpInfo, true);
        m_pExtraProcess->UpdateControlParameters(m_mapCameraControlInfo, true);
    }
    return true;
}

// Fills in only the frame rate, choosing the mode of the given resolution whose rate is closest to
// 30. It returns false, leaving the settings alone, when no mode has that size.
bool QZVCamera::SettingsByResolution(CameraSettings* settings, QSize size)
{
    if (!settings || !m_pCamera)
        return false;
    if (m_pCamera->status() == QCamera::UnloadedStatus) {
        m_pCamera->load();
        m_nCameraState = 1;
    }
    QList<QCameraViewfinderSettings> kept;
    for (const QCameraViewfinderSettings& m : m_pCamera->supportedViewfinderSettings())
        if (m.resolution() == size)
            kept << m;
    if (kept.isEmpty()) {
        // Modes read from the device when the plugin reports none.
        for (const CameraSettings& c : m_lstSupportedSettings)
            if (c.m_szResolution == size) {
                // Only the maximum rate is read from these entries further down, so the other
                // fields of the mode can stay unset.
                QCameraViewfinderSettings m;
                m.setResolution(size);
                m.setMaximumFrameRate(c.m_nFrameRate);
                kept << m;
            }
    }
    if (kept.isEmpty())
        return false;
    int best = 30;
    int chosen = 0;
    for (const QCameraViewfinderSettings& m : kept) {
        const int r = int(m.maximumFrameRate() + 0.5);
        const int d = qAbs(r - 30);
        // For rates of 15, 25 and 60 the distances are 15, 5 and 30, so 25 is chosen. The strict
        // comparison lets the first of two equally close rates win.
        if (d < best) {
            best = d;
            chosen = r;
        }
    }
    settings->m_nFrameRate = chosen;
    return true;
}

// The caller must have checked m_pCamera. Starting from the current settings leaves the pixel
// format and the other fields as they were.
void QZVCamera::applyViewfinder(QSize size, int frameRate)
{
    QCameraViewfinderSettings v = m_pCamera->viewfinderSettings();
    v.setResolution(size);
    v.setMinimumFrameRate(frameRate);
    v.setMaximumFrameRate(frameRate);
    m_pCamera->setViewfinderSettings(v);
}

void QZVCamera::SetAutoSettingsByResolution(QSize size)
{
    // A non-null m_pAutoSettings is a request still waiting to be applied. A new request replaces
    // the old one.
    delete m_pAutoSettings;
    m_pAutoSettings = new CameraSettings();
    m_pAutoSettings->m_szResolution = size;
    // An active camera takes the size at once, and the request is then cleared. Otherwise, or if
    // no mode fits, it stays pending and Start tries it after the camera has started.
    if (m_pCamera && m_pCamera->status() == QCamera::ActiveStatus && SettingsByResolution(m_pAutoSettings, size)) {
        applyViewfinder(m_pAutoSettings->m_szResolution, m_pAutoSettings->m_nFrameRate);
        delete m_pAutoSettings;
        m_pAutoSettings = nullptr;
    }
}

QList<QSize> QZVCamera::GetResolutionByFormat(int) const
{
    // Sizes come from the modes of all formats, each listed once in order of first appearance.
    QList<QSize> out;
    for (const CameraSettings& s : m_lstSupportedSettings)
        if (!out.contains(s.m_szResolution))
            out << s.m_szResolution;
    return out;
}

// Gives the distinct rates of one resolution, again across all formats; the list is empty for an
// unknown size.
QList<int> QZVCamera::GetFrameRateByFormatRes(int, QSize size) const
{
    QList<int> out;
    for (const CameraSettings& s : m_lstSupportedSettings)
        if (s.m_szResolution == size && !out.contains(s.m_nFrameRate))
            out << s.m_nFrameRate;
    return out;
}

// Picks the mode with the most pixels per second, not simply the largest picture. 1920x1080 at 5
// gives 10368000 and loses to 640x480 at 60 with 18432000. On a tie the earlier mode stays, and
// with no modes the argument is left unchanged.
bool QZVCamera::GetHDSettings(CameraSettings& settings) const
{
    if (m_lstSupportedSettings.isEmpty())
        return false;
    int bestIndex = 0;
    qint32 best = -1;
    for (int i = 0; i < m_lstSupportedSettings.size(); ++i) {
        const CameraSettings& s = m_lstSupportedSettings.at(i);
        const qint32 v = qint32(quint32(s.m_szResolution.width()) * quint32(s.m_szResolution.height())
                                * quint32(s.m_nFrameRate));
        if (i == 0 || v > best) {
            best = v;
            bestIndex = i;
        }
    }
    settings = m_lstSupportedSettings.at(bestIndex);
    return true;
}

bool QZVCamera::Start()
{
    if (!m_pCamera)
        return false;
    if (m_nCameraState == 2)
        return true;
    m_pCamera->start();
    const QCamera::Status st = m_pCamera->status();
    // Qt may still be starting the device when start() returns, so the starting status counts as
    // success too.
    if (st != QCamera::StartingStatus && st != QCamera::ActiveStatus) {
        m_nCameraState = 1;
        return false;
    }
    m_nCameraState = 2;
    // Applies a size requested through SetAutoSettingsByResolution before the camera was running.
    // If no mode matches, the request is kept for a later start.
    if (m_pAutoSettings && SettingsByResolution(m_pAutoSettings, m_pAutoSettings->m_szResolution)) {
        applyViewfinder(m_pAutoSettings->m_szResolution, m_pAutoSettings->m_nFrameRate);
        delete m_pAutoSettings;
        m_pAutoSettings = nullptr;
    }
    return true;
}

bool QZVCamera::Stop()
{
    if (!m_pCamera)
        return false;
    // Stopping a camera that is not running is a successful no-op. A stopped one falls back to
    // state 1 and can be started again.
    if (m_nCameraState == 2) {
        m_pCamera->stop();
        m_nCameraState = 1;
    }
    return true;
}

// Keeps the frame for GetCurrentFrame and emits it whatever Process returns, so a failed rendering
// does not hold up the stream.
void QZVCamera::OnVideoFrame(QVideoFrame frame)
{
    m_curFrame = frame;
    // The processor needs a picture size, so it is created on the first frame. Properties changed
    // before that have been waiting in the tables and are handed over here.
    if (!m_pExtraProcess) {
        QSize size = m_pCamera ? m_pCamera->viewfinderSettings().resolution() : QSize();
        if (!size.isValid())
            size = frame.size();  // no mode chosen yet: the frame's own size
        m_pExtraProcess = new QZVCameraExtraProcess(size.width(), size.height());
        m_pExtraProcess->UpdateVideoProcAmpParameters(m_mapVideoProcAmpInfo, false);
        m_pExtraProcess->UpdateControlParameters(m_mapCameraControlInfo, false);
    }
    m_pExtraProcess->Process(&m_curFrame);
    emit emitCaptureFrame(m_curFrame);
}

// ---- software properties ----

void QZVCamera::InitPropertyInfos()
{
    UpdateVideoProcAmpInfos();
    UpdateControlInfos();
}

// Rebuilds the table with five adjustable properties, each at its default. Other members of the
// enum have no record, so SetParameter and GetParameterInfo return false for them.
void QZVCamera::InitVideoProcAmpInfosSoftware()
{
    m_mapVideoProcAmpInfo.clear();
    struct Row { ZVVideoProcAmpProperty id; int min, max, def; };
    static const Row rows[] = {{ProcAmp_Brightness, -255, 255, 0},
                               {ProcAmp_Contrast, 0, 200, 100},
                               {ProcAmp_Hue, -180, 180, 0},
                               {ProcAmp_Saturation, 0, 200, 100},
                               {ProcAmp_Sharpness, -100, 100, 0}};
    for (const Row& r : rows) {
        ZVCameraPropertyInfo i;
        i.m_nProperty = r.id;
        i.m_nMin = r.min;
        i.m_nMax = r.max;
        i.m_nDefault = r.def;
        i.m_nStep = 1;
        i.m_nValue = r.def;
        m_mapVideoProcAmpInfo.insert(r.id, i);
    }
}

// No control properties are offered in software; with the table empty, SetParameter refuses each
// of them.
void QZVCamera::InitControlInfosSoftware() { m_mapCameraControlInfo.clear(); }

void QZVCamera::UpdateVideoProcAmpInfosSoftware()
{
    // Filling only an empty table means that a repeated InitPropertyInfos keeps the values already
    // set.
    if (m_mapVideoProcAmpInfo.isEmpty())
        InitVideoProcAmpInfosSoftware();
}

void QZVCamera::UpdateControlInfosSoftware()
{
    if (m_mapCameraControlInfo.isEmpty())
        InitControlInfosSoftware();
}

namespace {
// Shared by both property tables: true when the record exists and the value fits.
template <typename Map, typename Key>
int setTableValue(Map& map, Key property, int value, bool automatic)
{
    // Returns -1 for an unknown property or a value out of range, 0 when nothing changes and 1
    // when the entry was updated, so callers can skip needless pushes. Both limits are allowed:
    // brightness takes 255 but refuses 256.
    auto it = map.find(property);
    if (it == map.end() || value < it->m_nMin || value > it->m_nMax)
        return -1;
    // Switching between automatic (1) and manual (2) counts as a change even when the value stays
    // the same.
    const int flags = automatic ? 1 : 2;
    if (it->m_nValue == value && it->m_nFlags == flags)
        return 0;
    it->m_nValue = value;
    it->m_nFlags = flags;
    it->m_bChanged = true;
    return 1;
}

template <typename Map>
void resetTable(Map& map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Must be worked out before the value is overwritten. Contrast at 150 is marked changed
        // and goes back to 100, while brightness already at 0 is left unmarked and need not be
        // sent.
        it->m_bChanged = it->m_nValue != it->m_nDefault;
        it->m_nValue = it->m_nDefault;
    }
}
}  // namespace

bool QZVCamera::SetParameter(ZVVideoProcAmpProperty property, int value, bool automatic)
{
    const int r = setTableValue(m_mapVideoProcAmpInfo, property, value, automatic);
    if (r < 0)
        return false;
    // Before the first frame there is no processor; the change then stays marked in the table
    // until OnVideoFrame creates one.
    if (r > 0 && m_pExtraProcess)
        m_pExtraProcess->UpdateVideoProcAmpParameters(m_mapVideoProcAmpInfo, false);
    return true;
}

bool QZVCamera::SetParameter(ZVCameraControlProperty property, int value, bool automatic)
{
    const int r = setTableValue(m_mapCameraControlInfo, property, value, automatic);
    if (r < 0)
        return false;
    if (r > 0 && m_pExtraProcess)
        m_pExtraProcess->UpdateControlParameters(m_mapCameraControlInfo, false);
    return true;
}

bool QZVCamera::GetParameterInfo(ZVVideoProcAmpProperty property, ZVCameraPropertyInfo* info) const
{
    if (!info || !m_mapVideoProcAmpInfo.contains(property))
        return false;
    *info = m_mapVideoProcAmpInfo.value(property);
    return true;
}

bool QZVCamera::GetParameterInfo(ZVCameraControlProperty property, ZVCameraPropertyInfo* info) const
{
    if (!info || !m_mapCameraControlInfo.contains(property))
        return false;
    *info = m_mapCameraControlInfo.value(property);
    return true;
}

void QZVCamera::ResetPropertyParameter()
{
    ResetVideoProcAmpInfos(true);
    ResetControlInfos(true);
}

// With apply false only the table is reset, and the processor keeps rendering with the values it
// has.
void QZVCamera::ResetVideoProcAmpInfos(bool apply)
{
    resetTable(m_mapVideoProcAmpInfo);
    if (apply && m_pExtraProcess)
        m_pExtraProcess->UpdateVideoProcAmpParameters(m_mapVideoProcAmpInfo, false);
}

void QZVCamera::ResetControlInfos(bool apply)
{
    resetTable(m_mapCameraControlInfo);
    if (apply && m_pExtraProcess)
        m_pExtraProcess->UpdateControlParameters(m_mapCameraControlInfo, false);
}

// ---- QZVCameraExtraProcess ----

QZVCameraExtraProcess::QZVCameraExtraProcess(int width, int height)
{
    // The track must exist before the pipeline is opened, since resolutionChangedLocked passes it
    // on. No lock is needed, as no other thread can know the object yet.
    m_hTrack = KXCodec_TrackCreate(1);
    KXCodec_TrackSetCodec(m_hTrack, KX_FOURCC_KXRM);
    KXCodec_TrackSetFormat(m_hTrack, KX_PIX_BGRA);
    resolutionChangedLocked(width, height);
}

QZVCameraExtraProcess::~QZVCameraExtraProcess()
{
    // The player is closed and released before the track that feeds it.
    if (m_hPlayer) {
        KXCodec_PlayerClose(m_hPlayer);
        KXCodec_PlayerRelease(m_hPlayer);
    }
    if (m_hTrack)
        KXCodec_TrackRelease(m_hTrack);
}

int QZVCameraExtraProcess::ResolutionChanged(int width, int height)
{
    QMutexLocker lock(&m_mutex);
    return resolutionChangedLocked(width, height);
}

// The caller must hold m_mutex, except in the constructor. The mutex is not recursive, so calling
// ResolutionChanged with it held would deadlock. m_hPlayer gets its value through this call.
int QZVCameraExtraProcess::resolutionChangedLocked(int width, int height)
{
    return QImageExtraProcess::reopenLivePipeline(m_hPlayer, m_hTrack, width, height);
}

void QZVCameraExtraProcess::UpdateVideoProcAmpParameters(
    QMap<QZVCamera::ZVVideoProcAmpProperty, ZVCameraPropertyInfo> table, bool all)
{
    QMutexLocker lock(&m_mutex);
    // Without a player nothing can be sent, and the default flag keeps its old value.
    if (!m_hPlayer)
        return;
    // Starts from "all default" and is cleared by any examined entry that differs. The table is a
    // copy, so the camera's own change marks stay set and earlier changes are examined again: with
    // brightness at 40, a later change of contrast sends both, and resetting contrast alone does
    // not switch the engine off.
    m_bProcAmpDefault = true;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->m_nProperty < 0 || !(all || it->m_bChanged))
            continue;
        switch (it->m_nProperty) {
        case QZVCamera::ProcAmp_Brightness: KXCodec_PlayerSetVideoYOffset(m_hPlayer, it->m_nValue); break;
        case QZVCamera::ProcAmp_Contrast: KXCodec_PlayerSetVideoContrast(m_hPlayer, it->m_nValue); break;
        case QZVCamera::ProcAmp_Hue: KXCodec_PlayerSetVideoHue(m_hPlayer, it->m_nValue); break;
        case QZVCamera::ProcAmp_Saturation: KXCodec_PlayerSetVideoSaturation(m_hPlayer, it->m_nValue); break;
        // Sharpness is passed on as a gamma setting. Dividing by 100.0 keeps the fraction, so 50
        // becomes 0.5 where integer division would give 0.
        case QZVCamera::ProcAmp_Sharpness: KXCodec_PlayerSetVideoGamma(m_hPlayer, it->m_nValue / 100.0); break;
        default: break;
        }
        it->m_bChanged = false;
        if (it->m_nValue != it->m_nDefault)
            m_bProcAmpDefault = false;
    }
}

void QZVCameraExtraProcess::UpdateControlParameters(
    QMap<QZVCamera::ZVCameraControlProperty, ZVCameraPropertyInfo> table, bool all)
{
    QMutexLocker lock(&m_mutex);
    if (!m_hPlayer)
        return;
    // Control values are not sent to the engine; they only decide whether Process may take its
    // shortcut.
    m_bControlDefault = true;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->m_nProperty < 0 || !(all || it->m_bChanged))
            continue;
        it->m_bChanged = false;
        if (it->m_nValue != it->m_nDefault)
            m_bControlDefault = false;
    }
}

// Returns false only for an invalid frame or one that could not be written to the track. True also
// covers frames that were left as they came.
bool QZVCameraExtraProcess::Process(QVideoFrame* frame)
{
    if (!frame || !frame->isValid())
        return false;
    QMutexLocker lock(&m_mutex);
    // With everything at its default the picture would not change, so the copy through the engine
    // is saved.
    if (m_bProcAmpDefault && m_bControlDefault)
        return true;
    // Only 32-bit pictures go through the engine; others pass untouched.
    if (!is32BitFormat(frame->pixelFormat()))
        return true;
    if (!writeFrameLocked(frame))
        return false;
    // Advances the player by one frame so that it renders the picture just pushed, which is then
    // fetched. If it has none to give, the camera's own picture stays.
    KXCodec_PlayerFrameStep(m_hPlayer, 1);
    KXCodecFrameHandle rendered = KXCodec_PlayerGetVideoFrame(m_hPlayer);
    if (!rendered)
        return true;
    // The frame can be mapped for writing because writeFrameLocked has already unmapped it.
    if (frame->map(QAbstractVideoBuffer::WriteOnly)) {
        // The smaller height and stride are used so that the copy stays inside both buffers when
        // the rendered picture differs in size.
        const int rows = qMin(frame->height(), int(KXCodec_FrameGetVideoHeight(rendered)));
        const int srcStride = KXCodec_FrameGetVideoStride(rendered, 0);
        const int bytes = qMin(frame->bytesPerLine(), srcStride);
        const uchar* src = KXCodec_FrameGetVideoData(rendered, 0);
        uchar* dst = frame->bits();
        // Rows are copied one by one because the strides may differ: with 2560 bytes in the frame
        // and 2624 in the rendering, each row copies 2560 and both pointers advance by their own
        // stride.
        if (src && dst && bytes > 0)
            for (int y = 0; y < rows; ++y)
                memcpy(dst + qsizetype(y) * frame->bytesPerLine(), src + qsizetype(y) * srcStride, size_t(bytes));
        frame->unmap();
    }
    // Reached even if the mapping failed, so the rendered handle is not leaked.
    KXCodec_FrameRelease(rendered);
    return true;
}

// Locking entry point for outside callers; Process already holds the mutex and therefore calls
// writeFrameLocked directly.
bool QZVCameraExtraProcess::WriteVideoFrameToTrack(QVideoFrame* frame)
{
    QMutexLocker lock(&m_mutex);
    return writeFrameLocked(frame);
}

// The caller must hold m_mutex. The pixels go to the track labelled as BGRA without conversion, so
// Process checks the format first.
bool QZVCameraExtraProcess::writeFrameLocked(QVideoFrame* frame)
{
    if (!frame || !frame->isValid() || !m_hTrack)
        return false;
    // The pixel pointer and stride are valid only while the frame is mapped, so the unmap comes
    // after the push.
    if (!frame->map(QAbstractVideoBuffer::ReadOnly))
        return false;
    KXCodecFrameHandle f = KXCodec_FrameCreate();
    KXCodec_FrameSetTime(f, 0);
    KXCodec_FrameSetVideoFormat(f, KX_PIX_BGRA);
    KXCodec_FrameSetVideoSize(f, uint32_t(frame->width()), uint32_t(frame->height()));
    KXCodec_FrameSetVideoData(f, 0, frame->bits(), frame->bytesPerLine());
    KXCodec_TrackPushFrame(m_hTrack, f);
    KXCodec_FrameRelease(f);
    frame->unmap();
    return true;
}

#include "moc_QZVCamera.cpp"
