// The recorder: start, stop, pause and resume of a recording, the capture,
// level and time ticks, and the composition of each captured frame.
#include "QRecordObject.h"
#include "ZvSafeWrite.h"

#include "CAVEncodeParam.h"
#include "KXLogFile.h"
#include "MD5.h"
#include "PulseDevices.h"
#include "QBaseCapturer.h"
#include "QConverterSetting.h"
#include "QIAnyUtil.h"
#include "QMultiMonitorEnumerator.h"
#include "QProjectConfig.h"
#include "QProjectSetting.h"
#include "QRecordAudioObject.h"
#include "QRecordCameraObject.h"
#include "QRecordWatermarkSource.h"
#include "QWatermarkPainter.h"
#include "QWindowEnumerator.h"
#include "QZVProjectSetting.h"
#include "X11WindowList.h"
#include "ZvDevicePixels.h"
#include "ZvCursorImages.h"
#include "ZvSafeFiles.h"
#include "ZvSystemServices.h"
#include "ZvX11Pointer.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimerEvent>
#include <QTransform>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

QProjectSetting* settings() { return QProjectSetting::installed(); }

AttributeSetting attributes()
{
    return QConverterSetting::m_attributeSetting ? *QConverterSetting::m_attributeSetting : AttributeSetting();
}

QRecordObject::PointerSource& pointerSource()
{
    static QRecordObject::PointerSource source;
    return source;
}

QRecordObject::ClockSource& clockSource()
{
    static QRecordObject::ClockSource source;
    return source;
}

bool pictureMode(Record_Mode m)
{
    return m == RecordMode_Screen || m == RecordMode_Window || m == RecordMode_Game;
}

const char* flag(bool on)
{
    return on ? "true" : "false";
}

} // namespace

void QRecordObject::setPointerSource(PointerSource source)
{
    pointerSource() = std::move(source);
}

void QRecordObject::setClockSource(ClockSource source)
{
    clockSource() = std::move(source);
}

bool QRecordObject::pointer(PointerState* s)
{
    if (pointerSource())
        return pointerSource()(s);
    ZvX11Pointer::State x;
    if (!ZvX11Pointer::query(&x))
        return false;
    s->pos = x.pos;
    s->left = x.buttons & ZvX11Pointer::LeftButton;
    s->right = x.buttons & ZvX11Pointer::RightButton;
    return true;
}

long long QRecordObject::now()
{
    return clockSource() ? clockSource()() : ZvClock::monotonicUs();
}

QRecordObject::QRecordObject(QObject* parent) : QObject(parent)
{
    m_hRecorder = KXCodec_RecorderCreate(-1);
    m_pSystemAudio = new QRecordAudioObject(QRecordAudioObject::TypeSystemSound, this);
    m_pMicAudio = new QRecordAudioObject(QRecordAudioObject::TypeMicrophone, this);
    for (QRecordAudioObject* a : {m_pSystemAudio, m_pMicAudio}) {
        a->setListend(true);
        connect(a, &QRecordAudioObject::emitAudioRecordFail, this, &QRecordObject::emitAudioRecordFail);
        connect(a, &QRecordAudioObject::emitVolume, this, &QRecordObject::emitAudioVolume);
        // Both captures lose the one server: said once, and the gap noted once.
        connect(a, &QRecordAudioObject::emitSoundServerLost, this, [this] {
            if (!m_bSoundWatched || (!m_lstSoundGaps.isEmpty() && m_lstSoundGaps.last().second < 0))
                return;
            m_lstSoundGaps.append({qint64(KXCodec_RecorderGetRecordTime(m_hRecorder)), -1});
            emit emitSoundServerLost();
        });
        connect(a, &QRecordAudioObject::emitSoundServerBack, this, [this] {
            if (!m_bSoundWatched || m_lstSoundGaps.isEmpty() || m_lstSoundGaps.last().second >= 0)
                return;
            m_lstSoundGaps.last().second = qint64(KXCodec_RecorderGetRecordTime(m_hRecorder));
            emit emitSoundServerBack();
        });
    }
    m_pWatermarkPainter = new QWatermarkPainter(this);
    m_pCapturer = new QAutoCapturer(this);
    m_pWindowEnumerator = new QWindowEnumerator(this);
    m_pCameraRecord = new QRecordCameraObject(this);
    m_pCameraRecord->SetWatermarkPainter(m_pWatermarkPainter);
    // Sees every window of this process change (removed with this object).
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread()) {
        app->installEventFilter(this);
        m_bOwnWindowsWatched = true;
    }
}

bool QRecordObject::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        if (watched->isWindowType())
            m_bOwnWindowsStale = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QList<unsigned long long> QRecordObject::ownWindows()
{
    const long long now = ZvClock::monotonicUs();
    if (m_bOwnWindowsStale || !m_bOwnWindowsWatched || m_rcOwnWindows != m_rcRecord || now - m_llOwnWindowsAt >= 1000000) {
        m_lstOwnWindows =
            m_pWindowEnumerator->EnumeratorWindowIdsWithFavorByRect(m_rcRecord, QWindowEnumerator::FilterOwnProcess);
        m_rcOwnWindows = m_rcRecord;
        m_llOwnWindowsAt = now;
        m_bOwnWindowsStale = false;
    }
    return m_lstOwnWindows;
}

QRecordObject::~QRecordObject()
{
    stopRecorder();
    KXCodec_RecorderRelease(m_hRecorder);
    // The captures end before the painter and the capturer; the camera's
    // transform thread draws with the painter, so it goes first.
    delete m_pSystemAudio;
    delete m_pMicAudio;
    delete m_pCameraRecord;
    m_pCameraRecord = nullptr;
    delete m_pWatermarkPainter;
    delete m_pWindowEnumerator;
    delete m_pCapturer;
}

void QRecordObject::SetRecordMode(Record_Mode mode)
{
    m_eRecordMode = mode;
}

void QRecordObject::SetCameraMirror(bool h, bool v)
{
    m_pCameraRecord->SetMirror(h, v);
}

void QRecordObject::SetFilterWnds(QList<unsigned long long> filter, QList<unsigned long long> remain)
{
    m_lstFilterWnds = filter;
    m_lstRemainWnds = remain;
}

namespace {

// How often the free space of a running recording's folder is looked at.
constexpr int kSpaceCheckMs = 2000;
// Seconds of recording the free space must hold: to start, and to go on.
constexpr qint64 kStartMarginSeconds = 10;
constexpr qint64 kStopMarginSeconds = 2;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

qint64 QRecordObject::expectedBytesPerSecond()
{
    const AttributeSetting a = attributes();
    // A bit rate left to the encoder's quality setting is taken as a generous screen rate.
    const qint64 video = a.bOnlyAudio ? 0 : (a.nVideoBitrate > 0 ? qint64(a.nVideoBitrate) : 4000000);
    const qint64 audio = a.nAudioBitrate > 0 ? qint64(a.nAudioBitrate) : 320000;
    return qMax<qint64>(64 * 1024, (video + audio) / 8);
}

bool QRecordObject::checkOutputFolder(const QString& folder, qint64 bytesPerSecond, QString* reason)
{
    QString why;
    if (folder.isEmpty()) {
        why = tr("No output folder is set.");
    } else if (!QDir().mkpath(folder)) {
        // The reason lies with the nearest path that exists.
        QString existing = QFileInfo(folder).absoluteFilePath();
        while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath())
            existing = QFileInfo(existing).absolutePath();
        int error = ENOTDIR;
        if (QFileInfo(existing).isDir())
            error = ::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0 ? errno : EACCES;
        why = tr("The folder cannot be created: %1").arg(systemText(error));
    } else if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        why = tr("The folder cannot be written: %1").arg(systemText(errno));
    } else {
        const qint64 room = ZvSafeFiles::freeBytes(folder);
        const qint64 need = kStartMarginSeconds * qMax<qint64>(1, bytesPerSecond);
        if (room >= 0 && room < need)
            why = tr("%1: only %2 free, about %3 s of recording.")
                      .arg(systemText(ENOSPC), QIAnyUtil::size2String(quint64(room)))
                      .arg(room / qMax<qint64>(1, bytesPerSecond));
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
}

void QRecordObject::failRecording(const QString& reason)
{
    if (m_bFailing)
        return;
    m_bFailing = true;
    // The toolbar's time stops with the engine.
    killTimers();
    m_strLastError = reason;
    KXLog("[UI] Error: the recording cannot go on: %s", reason.isEmpty() ? "write error" : reason.toUtf8().constData());
    emit emitRecordFailed();
}

void QRecordObject::checkSpace()
{
    // One look at the file: it cannot be there without its folder.
    const QFileInfo file(m_strRecordPath);
    const QString folder = file.absolutePath();
    if (!file.exists()) {
        failRecording(tr("The output folder or the file was removed: %1").arg(systemText(ENOENT)));
        return;
    }
    // The rate the file really grows at, once there is enough of it to tell.
    const qint64 size = file.size();
    const qint64 seconds = qint64(KXCodec_RecorderGetRecordTime(m_hRecorder) / 1000000u);
    if (seconds >= 3 && size > 0)
        m_llBytesPerSecond = qMax<qint64>(16 * 1024, size / seconds);
    const qint64 room = ZvSafeFiles::freeBytes(folder);
    if (room < 0)
        return;
    const qint64 rate = qMax<qint64>(1, m_llBytesPerSecond);
    if (room < kStopMarginSeconds * rate + 64 * 1024) {
        failRecording(systemText(ENOSPC));
        return;
    }
    if (room < kStartMarginSeconds * rate && !m_bSpaceWarned) {
        m_bSpaceWarned = true;
        KXLog("[UI] Warning: little room left for the recording in %s", folder.toUtf8().constData());
        emit emitLowDiskSpace(folder);
    }
}

qint64 QRecordObject::durationOfFile() const
{
    KXCodecInfoHandle info = KXCodec_InfoCreate(-1);
    if (!info)
        return 0;
    qint64 us = 0;
    if (KXCodec_InfoOpen(info, m_strRecordPath.toUtf8().constData()))
        us = qint64(KXCodec_InfoGetDuration(info));
    KXCodec_InfoClose(info);
    KXCodec_InfoRelease(info);
    return us;
}

void QRecordObject::stopEngine()
{
    // The captures have ended; the encoder writes what is queued. The window stays
    // painted meanwhile, and a stop that takes more than a moment says so.
    KXCodecRecorderHandle h = m_hRecorder;
    QThread* worker = QThread::create([h] { KXCodec_RecorderStop(h); });
    QEventLoop loop;
    // Queued: an end before exec() is still seen, inside it or (when something
    // in between ran the events) through the flag.
    bool ended = false;
    connect(worker, &QThread::finished, &loop, [&] {
        ended = true;
        loop.quit();
    }, Qt::QueuedConnection);
    m_bStopping = true;
    worker->start();
    if (!worker->wait(600)) {
        emit sigSaving(true);
        if (!ended)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        emit sigSaving(false);
    }
    worker->wait();
    delete worker;
    m_bStopping = false;
}

bool QRecordObject::startRecorder(QString path, float volume, bool video)
{
    return prepareRecorder(path, volume, video) && beginRecorder();
}

bool QRecordObject::prepareRecorder(QString path, float volume, bool video)
{
    m_lstSoundGaps.clear();
    if (m_bStopping) {
        m_strLastError = tr("The previous recording is still being saved.");
        return false;
    }
    // A recording prepared and never begun ends unseen.
    if (m_bPrepared)
        stopRecorder();
    m_strLastError.clear();
    m_bSpaceWarned = false;
    m_bFailing = false;
    m_llBytesPerSecond = expectedBytesPerSecond();
    if (!checkOutputFolder(QFileInfo(path).absolutePath(), m_llBytesPerSecond, &m_strLastError)) {
        KXLog("[UI] Error: the recording cannot start: %s", m_strLastError.toUtf8().constData());
        return false;
    }
    m_bRecordVideo = video;
    m_bInfoPending = true;
    m_strRecordPath = path;
    const QByteArray utf8 = path.toUtf8();
    QProjectSetting* s = settings();

    auto* param = new CAVEncodeParam;
    getEncodeParam(param);
    void* config = KXCodec_ConfigCreate();
    SetConvertConfig(config, param);

    if (pictureMode(m_eRecordMode) && s)
        KXCodec_ConfigSetVideoAspectRatio(config, s->q_record.szRec.width(), s->q_record.szRec.height());
    else if (m_eRecordMode == RecordMode_Camera) {
        const CameraSettings cam = m_pCameraRecord->GetCurrentSettings();
        KXCodec_ConfigSetVideoAspectRatio(config, cam.GetResolution().width(), cam.GetResolution().height());
    }

    m_pSystemAudio->setRecorder(m_hRecorder);
    m_pSystemAudio->setVolume(volume);
    m_pMicAudio->setRecorder(m_hRecorder);
    m_pCameraRecord->SetRecorder(m_hRecorder);
    m_pCameraRecord->SetOutputPath(path);
    m_pCameraRecord->SetNeedThumbnail(m_eRecordMode == RecordMode_Camera);

    if (s) {
        const QRect fit = QIAnyUtil::CalcDrawRect(QRect(0, 0, 530, 309), s->q_record.szRec);
        const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        m_pWatermarkPainter->SetScale(fit.width() > 0 ? double(s->q_record.szRec.width()) / fit.width() * ratio : 1.0);
        if (!m_pWatermarkSource)
            m_pWatermarkSource = new QRecordWatermarkSource(&s->q_textwatermark, &s->q_imagewatermark, this);
        m_pWatermarkPainter->SetWatermarkImageSetting(m_pWatermarkSource);
        m_pWatermarkPainter->SetWatermarkTextSetting(m_pWatermarkSource);
        m_pWatermarkPainter->PreProcessWatermarkImage();
    }

    KXCodec_ConfigSetAudioBackgroundCount(config, 2);
    KXCodec_ConfigSetAudioBackgroundIndex(config, 1);
    KXCodec_ConfigSetAudioBackgroundMixMode(config, 1);
    KXCodec_ConfigSetAudioBackgroundIndex(config, 0);

    bool systemOn = s && s->q_record.bSystemAudio;
    bool micOn = s && s->q_record.bMicAudio && s->q_record.bMicAudioUsable;
    // Without a sound server nothing can be heard: a picture is recorded
    // without a sound track (rather than a silent one), and no capture starts
    // only to fail and interrupt the recording with a notice.
    const bool picture = m_bRecordVideo && param->VideoParam.nFormatID != -1 && m_eRecordMode != RecordMode_AudioOnly;
    if (picture && !zvaudio::pulseServerAnswers()) {
        KXLog("[UI] No sound server is reachable: this recording has no sound");
        KXCodec_ConfigSetAudioCodec(config, -1);
        systemOn = micOn = false;
    }
    const bool both = systemOn && micOn;
    if (both) {
        // The microphone goes into its own track, mixed in as slot 0.
        KXCodec_ConfigSetAudioBackgroundMixMode(config, 1);
        m_pMicAudio->setRecorder(nullptr);
    }
    if (micOn)
        m_pMicAudio->setStart();
    if (systemOn)
        m_pSystemAudio->setStart();
    if (both)
        KXCodec_ConfigSetAudioBackgroundTrack(config, m_pMicAudio->getTrack());

    if (pictureMode(m_eRecordMode) && m_bRecordVideo) {
        // Set up before the clock starts, so that the first picture is in time for the
        // first frame slot: the capture area, the pointer's pictures, and one grab
        // whose shared memory is read through once (its pages are mapped then).
        UpdateRecordRect();
        InitCursor();
        m_pCapturer->SetTrackChanges(true);
        const QImage warm = m_pCapturer->Capture();
        volatile uchar sink = 0;
        for (qsizetype at = 0; at < warm.sizeInBytes(); at += 4096)
            sink ^= warm.constBits()[at];
        Q_UNUSED(sink);
    }

    void* out = KXCodec_StreamOpenFile(utf8.constData(), 1);
    KXCodec_StreamSetCryptKey(out, m_nCryptKey);
    if (m_nWaveDataChannels > 0)
        KXCodec_RecorderSetDataChannels(m_hRecorder, m_nWaveDataChannels);

    const bool started = KXCodec_RecorderStart(m_hRecorder, out, param->pFormatName ? param->pFormatName : "", config);
    // The engine's clock started as its start returned; it stands until the recording
    // begins, which gives the pause back.
    const long long clockStart = ZvClock::monotonicUs();
    if (started)
        KXCodec_RecorderPause(m_hRecorder);
    if (!started) {
        m_strLastError = QString::fromUtf8(KXCodec_RecorderGetError(m_hRecorder));
        if (m_strLastError.isEmpty())
            m_strLastError = tr("The recorder could not open the file.");
        KXLog("[UI] Error: the recording could not start: %s", m_strLastError.toUtf8().constData());
        delete param;
        KXCodec_ConfigRelease(config);
        KXCodec_StreamRelease(out);
        m_bInfoPending = false;
        // Nothing records: the captures started above stop as well.
        m_pSystemAudio->setStop();
        m_pMicAudio->setStop();
        m_pCapturer->SetTrackChanges(false);
        return false;
    }
    KXCodec_ConfigRelease(config);
    KXCodec_StreamRelease(out);
    KXCodec_RecorderSetCallback(m_hRecorder, &QRecordObject::RecorderEventCallback, this);
    UpdateRecordRect();
    m_bSnapshotPending = false;
    KXLog("[UI] ========================AUDIO_SYSTEM=========================== %s", flag(s && s->q_record.bSystemAudio));
    KXLog("[UI] ========================AUDIO_SYSTEM  VALID=========================== %s",
          flag(s && s->q_record.bSystemAudioUsable));
    KXLog("[UI] ========================AUDIO_MIC=========================== %s", flag(s && s->q_record.bMicAudio));
    KXLog("[UI] ========================AUDIO_MIC  VALID=========================== %s",
          flag(s && s->q_record.bMicAudioUsable));

    // Captures follow the slots the engine keeps, which may differ from what was asked:
    // its own rate when none is set (the 10 ms tick would grab four pictures a slot for
    // it to drop), or the nearest its encoder takes. An engine that does not tell gets
    // the rate asked for.
    m_llSlotNum = KXCodec_RecorderGetFrameRateNum(m_hRecorder);
    m_llSlotDen = KXCodec_RecorderGetFrameRateDen(m_hRecorder);
    if (m_llSlotNum <= 0 || m_llSlotDen <= 0) {
        const VideoEncParam& vp = param->VideoParam;
        m_llSlotNum = vp.nFrameRate ? vp.nFrameRate : vp.nFrameRate_fps;
        m_llSlotDen = vp.nFrameRate ? 100 : vp.nFrameRate_scale;
        if (m_llSlotNum <= 0 || m_llSlotDen <= 0)
            m_llSlotNum = 0;
    }
    delete param;
    m_llClockStart = clockStart;
    m_bPrepared = true;
    m_bSoundWatched = true;
    return true;
}

bool QRecordObject::beginRecorder()
{
    if (!m_bPrepared)
        return false;
    m_bPrepared = false;
    // The clock runs from here: what stood still since the start is the first pause.
    const uint64_t waited = KXCodec_RecorderResume(m_hRecorder);
    if (KXCodec_RecorderGetState(m_hRecorder) == 1) {
        m_llPausedTotal = (long long)waited;
        m_pMicAudio->SetPauseDuration(waited);
        m_pSystemAudio->setStartRecorder(true);
        m_pMicAudio->setStartRecorder(true);
        m_llLastSlot = -1;
        m_llCapturedFrames = 0;
        m_llMissedSlots = 0;
        m_strThumbnailPath.clear();
        KXLog("[UI] timer Start: %lld", now());
        startTimers(false);
        m_bStopped = false;
        m_nRecordTime = 0;
        InitCursor();
        // The first frame slot gets its picture now: the screen as the recording begins.
        if (m_nCaptureTimer) {
            m_bInStart = true;
            captureTick();
            m_bInStart = false;
        }
        return true;
    }
    // The engine stopped at once: no recording ran, so none is announced.
    m_bInfoPending = false;
    stopRecorder();
    return false;
}

void QRecordObject::startTimers(bool resume)
{
    if (pictureMode(m_eRecordMode) && m_bRecordVideo && !m_nCaptureTimer)
        m_nCaptureTimer = startTimer(10, Qt::CoarseTimer);
    // The camera source pushes its own frames.
    if (m_eRecordMode == RecordMode_Camera) {
        if (resume)
            m_pCameraRecord->ContinueRecord();
        else
            m_pCameraRecord->StartRecord();
    }
    if (!m_nWaveTimer)
        m_nWaveTimer = startTimer(50, Qt::CoarseTimer);
    if (!m_nTimeTimer)
        m_nTimeTimer = startTimer(100, Qt::CoarseTimer);
    if (!m_nSpaceTimer)
        m_nSpaceTimer = startTimer(kSpaceCheckMs, Qt::CoarseTimer);
}

void QRecordObject::killTimers()
{
    for (int* id : {&m_nCaptureTimer, &m_nSlotTimer, &m_nTimeTimer, &m_nWaveTimer, &m_nSpaceTimer}) {
        if (*id)
            killTimer(*id);
        *id = 0;
    }
}

void QRecordObject::stopRecorder()
{
    const bool unbegun = m_bPrepared;
    m_bPrepared = false;
    // The captures hand what they still keep to the recorder before it stops.
    m_pCameraRecord->StopRecord();
    m_pSystemAudio->setStop();
    m_pMicAudio->setStop();
    m_bSoundWatched = false;
    // The file ends with the screen as it is at the stop, not as the last tick left it
    // (a tick that waited behind a slow one, or behind the stop itself).
    if (m_nCaptureTimer) {
        m_bInStop = true;
        captureTick();
        m_bInStop = false;
    }
    killTimers();
    m_pCapturer->SetTrackChanges(false);
    m_pCapturer->ReleaseSpareMemory(); // a whole screen's pictures are 8 MB each
    m_pWindowEnumerator->SetFilterRegs(QWindowEnumerator::FilterNone);
    const uint64_t t = KXCodec_RecorderGetRecordTime(m_hRecorder);
    if (t)
        m_nRecordTime = t;
    stopEngine();
    const QString engineError = QString::fromUtf8(KXCodec_RecorderGetError(m_hRecorder));
    KXCodec_RecorderClose(m_hRecorder);
    if (!engineError.isEmpty())
        m_strLastError = engineError;
    if (unbegun) {
        // Stopped before it began: nothing was recorded, and no file or entry is left.
        m_bInfoPending = false;
        QFile::remove(m_strRecordPath);
        KXLog("[UI] The recording was stopped before it began");
    }
    // What the file holds, not what the clock said: a failed write keeps less.
    if (m_bInfoPending) {
        const qint64 held = durationOfFile();
        if (held > 0)
            m_nRecordTime = uint64_t(held);
    }
    if (!m_bStopped && m_llCapturedFrames > 0)
        KXLog("[UI] recording stopped: %lld pictures captured, %lld frame slots missed", m_llCapturedFrames, m_llMissedSlots);
    m_bStopped = true;
    SaveConvertedInfo();
}

void QRecordObject::SaveConvertedInfo()
{
    if (!m_bInfoPending)
        return;
    m_bInfoPending = false;
    emit sigRecordStopAndSaveFileInfo();
}

void QRecordObject::pauseRecorder()
{
    killTimers();
    // The server would collect what is drawn all through the pause.
    m_pCapturer->SetTrackChanges(false);
    m_pCameraRecord->PauseRecord();
    // The sound captured up to here is recorded; then the captures rest until the resume.
    m_pSystemAudio->pauseCapture();
    m_pMicAudio->pauseCapture();
    KXCodec_RecorderPause(m_hRecorder);
}

void QRecordObject::continueRecorder()
{
    if (KXCodec_RecorderGetState(m_hRecorder) != 1)
        return;
    const uint64_t d = KXCodec_RecorderResume(m_hRecorder);
    const unsigned long long paused = d > uint64_t(m_llPausedTotal) ? d - uint64_t(m_llPausedTotal) : 0;
    m_llPausedTotal = (long long)d;
    m_pMicAudio->SetPauseDuration(d);
    m_pSystemAudio->resumeCapture(paused);
    m_pMicAudio->resumeCapture(paused);
    if (pictureMode(m_eRecordMode) && m_bRecordVideo)
        m_pCapturer->SetTrackChanges(true);
    startTimers(true);
}

void QRecordObject::screenshotImg(QString path)
{
    if (m_eRecordMode == RecordMode_Camera) {
        m_pCameraRecord->Snapshot(path);
        return;
    }
    m_strSnapshotPath = path;
    m_bSnapshotPending = true;
}

QString QRecordObject::converterTimer(unsigned long long us)
{
    const unsigned long long s = us / 1000000ull;
    // Hours run on past a day.
    return QString::asprintf("%02llu:%02llu:%02llu", s / 3600ull, (s / 60ull) % 60ull, s % 60ull);
}

QSize QRecordObject::outputSize()
{
    const AttributeSetting a = attributes();
    if (a.bOnlyAudio)
        return QSize(0, 0);
    int w = int(a.nWidth);
    int h = int(a.nHeight);
    QSize fallback;
    if (m_eRecordMode == RecordMode_Camera)
        fallback = m_pCameraRecord->GetCurrentSettings().GetResolution();
    else if (settings())
        fallback = capturedSize();
    if (w == 0)
        w = fallback.width();
    if (h == 0)
        h = fallback.height();
    return QSize(w, h);
}

QSize QRecordObject::capturedSize()
{
    const QProjectSetting* s = settings();
    if (!s)
        return QSize(-1, -1);
    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    return zvpixels::toNative(QRect(s->q_record.posRec + monitor.topLeft(), s->q_record.szRec)).size();
}

unsigned QRecordObject::getVideoWidth()
{
    return unsigned(qMax(0, outputSize().width()));
}

unsigned QRecordObject::getVideoHeight()
{
    return unsigned(qMax(0, outputSize().height()));
}

unsigned QRecordObject::getVideoFrameRate()
{
    const unsigned fps = attributes().nFrameRateNum;
    if (fps == 0 && m_eRecordMode == RecordMode_Camera)
        return unsigned(qMax(0, m_pCameraRecord->GetCurrentSettings().GetFrameRate()));
    return fps;
}

void QRecordObject::getConvertedInfo(convertedInfo& info)
{
    m_strRecordPath.replace('\\', '/');
    const AttributeSetting a = attributes();
    const QSize size = QSize(int(getVideoWidth()), int(getVideoHeight()));
    const QFileInfo file(m_strRecordPath);
    info.strConvertedPath = m_strRecordPath;
    info.strImgPath = m_eRecordMode == RecordMode_Camera ? m_pCameraRecord->GetThumbnailPath() : m_strThumbnailPath;
    info.strResolution = QIAnyUtil::ResolutionString(size.width(), size.height());
    info.nWidth = size.width();
    info.nHeight = size.height();
    info.llFileSize = file.size();
    info.strSize = QIAnyUtil::size2String(quint64(file.size()));
    info.strFormat = a.strFormat;
    info.strExtend = a.strSuffix;
    info.strArtist.clear();
    info.strTime = converterTimer(m_nRecordTime);
    info.bVideoFile = m_bRecordVideo;
    info.bNewFile = true;
    info.bImageFile = false;
    QDateTime created = file.birthTime();
    if (!created.isValid())
        created = file.lastModified();
    info.llCreateTime = created.isValid() ? created.toSecsSinceEpoch() : 0;
    info.llDuration = qint64(m_nRecordTime);
}

QString QRecordObject::getCursorSoundPath()
{
    QMutexLocker lock(&m_soundMutex);
    return m_strClickSound;
}

void QRecordObject::setCursorSoundPath(const QString& path)
{
    QMutexLocker lock(&m_soundMutex);
    m_strClickSound = path;
}

int QRecordObject::RecorderEventCallback(void* user, void* output, unsigned int event, void* frame)
{
    auto* self = static_cast<QRecordObject*>(user);
    if (!self)
        return 0;
    const QString sound = self->getCursorSoundPath();
    if (event == 1 && !sound.isEmpty()) {
        const int64_t t = KXCodec_FrameGetTime(frame);
        KXCodec_RecorderSetSoundFile(output, sound.toUtf8().constData());
        KXCodec_RecorderPlaySoundAt(output, uint64_t(t), 0);
        self->setCursorSoundPath(QString());
    }
    return 1;
}

bool QRecordObject::micRecordBuffer(unsigned char* data, int bytes)
{
    if (m_bStopped)
        return false;
    void* f = KXCodec_FrameCreate();
    KXCodec_FrameSetSampleFormat(f, KX_SAMPLE_S16);
    KXCodec_FrameSetSampleRate(f, 44100);
    KXCodec_FrameSetChannels(f, 2);
    KXCodec_FrameSetAudioData(f, data, uint32_t(qMax(0, bytes) / 4));
    KXCodec_RecorderPushAudioFrame(m_hRecorder, f);
    KXCodec_FrameRelease(f);
    return true;
}

void QRecordObject::UpdateRecordRect()
{
    const QProjectSetting* s = settings();
    if (!s)
        return;
    const QRect monitor = QGlobalCurrentMonitorInfo::GetGeometry();
    m_rcRecord = QRect(s->q_record.posRec + monitor.topLeft(), s->q_record.szRec);
    m_rcWindow = m_rcRecord;
    switch (m_eRecordMode) {
    case RecordMode_Screen:
        m_pCapturer->SetCaptureWindow(0, m_rcRecord);
        break;
    case RecordMode_Window:
        m_pCapturer->SetCaptureWindow(s->q_record.wndWindowTarget.m_nWindowId, QRect());
        break;
    case RecordMode_Game:
        m_pCapturer->SetCaptureWindow(s->q_record.wndGameTarget.m_nWindowId, QRect());
        break;
    default:
        break;
    }
}

bool QRecordObject::CheckWindowFilter()
{
    m_pCapturer->CurrentScreenChanged(QGlobalCurrentMonitorInfo::GetGeometry());
    UpdateRecordRect();
    QList<unsigned long long> filter = m_lstFilterWnds;
    m_bOwnWindowsStale = true;
    if (m_bFilterOwnWindows)
        filter += ownWindows();
    m_pCapturer->SetWindowRemain(m_lstRemainWnds);
    return m_pCapturer->SetWindowFilters(filter, false);
}

QList<unsigned long long> QRecordObject::LeftOutWindows()
{
    QList<unsigned long long> out = m_lstFilterWnds;
    if (m_bFilterOwnWindows)
        out += ownWindows();
    for (unsigned long long id : qAsConst(m_lstRemainWnds))
        out.removeAll(id);
    return out;
}

void QRecordObject::InitCursor()
{
    m_nPressTicks = m_nReleaseTicks = -1;
    m_llPressStart = m_llReleaseStart = -1;
    const QProjectSetting* s = settings();
    if (!s)
        return;
    const auto& m = s->q_mouse;
    const QString res = QZVProjectPath::getResourcePath();
    const auto load = [](const QString& folder, int number) {
        QPixmap p(zvCursorImagePath(folder, number));
        p.setDevicePixelRatio(2);
        return p;
    };
    if (m.bHighlightShow && m.eHmShow == 1)
        m_pixHighlight = load(res + "/Cursor/Hightlight/", m.nShowIndex + 1);
    if (m.bHighlightLeftClick && m.eHmLeftClick == 1)
        m_pixLeftClick = load(res + "/Cursor/Click/", m.nLeftClickIndex + 1);
    if (m.bHighlightRightClick && m.eHmRightClick == 1)
        m_pixRightClick = load(res + "/Cursor/Click/", m.nRightClickIndex + 1);
}

void QRecordObject::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == m_nCaptureTimer && id) {
        captureTick();
    } else if (id == m_nSlotTimer && id) {
        killTimer(m_nSlotTimer);
        m_nSlotTimer = 0;
        captureTick();
        if (!m_nSlotTimer)
            armSlotTimer();
    } else if (id == m_nSpaceTimer && id) {
        checkSpace();
    } else if (id == m_nTimeTimer && id) {
        if (KXCodec_RecorderGetState(m_hRecorder) == 2) {
            failRecording(QString());
            return;
        }
        const uint64_t t = KXCodec_RecorderGetRecordTime(m_hRecorder);
        if (t) {
            m_nRecordTime = t;
            emit emitRecordTime(t);
        }
    } else if (id == m_nWaveTimer && id) {
        KXCodecWaveData* block = KXCodec_RecorderGetAudioWaveData(m_hRecorder, 1);
        if (block) {
            const uint32_t offset = KXCodec_WaveDataGetOffset(block);
            const uint32_t channels = KXCodec_WaveDataGetChannels(block);
            const uint32_t count = KXCodec_WaveDataGetCount(block);
            emit sigAudioWaveData(reinterpret_cast<uint16_t*>(block + offset), count, channels, true);
            KXCodec_RecorderFreeAudioWaveData(m_hRecorder, block);
        }
    }
}

bool QRecordObject::findCaptureOrigin(QPoint* origin)
{
    if (m_eRecordMode == RecordMode_Screen) {
        *origin = m_rcRecord.topLeft();
        return true;
    }
    QProjectSetting* s = settings();
    if (!s || (m_eRecordMode != RecordMode_Window && m_eRecordMode != RecordMode_Game))
        return false;
    const unsigned long long id = m_eRecordMode == RecordMode_Game ? s->q_record.wndGameTarget.m_nWindowId
                                                                   : s->q_record.wndWindowTarget.m_nWindowId;
    zvx11::X11WindowList windows;
    zvx11::X11WindowEntry entry;
    if (!windows.isOpen() || !windows.windowEntry(uint32_t(id & 0xffffffffull), &entry) || entry.bounds.isEmpty() ||
        entry.bounds.width() <= 69) {
        // A recording that is stopping anyway is not stopped again; the start's picture
        // tells it from the event loop, not in the middle of the start.
        if (m_bInStop)
            return false;
        if (m_bInStart)
            QMetaObject::invokeMethod(this, &QRecordObject::emitAccidentStop, Qt::QueuedConnection);
        else
            emit emitAccidentStop();
        return false;
    }
    const QRect b = entry.bounds;
    if (b != m_rcWindow) {
        m_rcWindow = b;
        // Stored relative to the recording monitor, as the record area is read.
        const QPoint monitor = QGlobalCurrentMonitorInfo::GetGeometry().topLeft();
        s->q_record.posRec = b.topLeft() - monitor;
        s->q_record.szRec = b.size();
        emit emitWindowRectChanged(b.translated(-monitor));
    }
    *origin = b.topLeft();
    return true;
}

void QRecordObject::armSlotTimer(bool now)
{
    // Beside the 10 ms tick, a capture as the next frame slot begins: on a busy machine
    // the picture then has the whole slot to reach the recorder in, not what is left of
    // it after the next tick.
    if (m_nSlotTimer)
        killTimer(m_nSlotTimer);
    m_nSlotTimer = 0;
    if (!m_nCaptureTimer || m_llSlotNum <= 0)
        return;
    const long long t = recordingTimeUs();
    const __int128 scaled = (__int128)(m_llLastSlot + 1) * m_llSlotDen * 1000000;
    const long long start = (long long)((scaled + m_llSlotNum - 1) / m_llSlotNum);
    if (start <= t) {
        // Already due: a capture that ran long left the next slot waiting.
        if (now)
            m_nSlotTimer = startTimer(0, Qt::PreciseTimer);
        return;
    }
    m_nSlotTimer = startTimer(int((start - t + 999) / 1000), Qt::PreciseTimer);
}

long long QRecordObject::recordingTimeUs()
{
    return qMax(0LL, ZvClock::monotonicUs() - m_llClockStart - m_llPausedTotal);
}

long long QRecordObject::slotAt(long long timeUs) const
{
    return (long long)((__int128)timeUs * m_llSlotNum / ((__int128)m_llSlotDen * 1000000));
}

void QRecordObject::captureTick()
{
    QPoint origin;
    if (!findCaptureOrigin(&origin))
        return;
    // The engine keeps one picture per frame slot and drops the rest, so a
    // tick inside a slot that has its picture captures nothing; the pointer
    // is still followed, so no click is missed.
    if (m_llSlotNum > 0 && currentSlot() <= m_llLastSlot) {
        ComposeCursor(nullptr, origin);
        return;
    }
    QList<unsigned long long> filter = m_lstFilterWnds;
    if (m_bFilterOwnWindows)
        filter += ownWindows();
    m_pCapturer->SetWindowFilters(filter, false);
    // The picture belongs to the slot its grab began in, however long it takes to reach
    // the recorder from here.
    const long long grabbedAt = recordingTimeUs();
    QImage picture = m_pCapturer->Capture();
    if (picture.isNull())
        return;

    ComposeCamera(&picture);
    m_pWatermarkPainter->SetPaintDevice(&picture);
    m_pWatermarkPainter->OnDrawWatermarkEx();
    m_pWatermarkPainter->SetPaintDevice(nullptr);
    ComposeCursor(&picture, origin);
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);

    if (m_bSnapshotPending) {
        const QProjectSetting* s = settings();
        const QString format = s ? s->q_general.strSnapshotFormat : QString();
        // The one write road: whole under its name or nothing; only a written picture is listed.
        QString reason;
        if (ZvSafeWrite::saveImage(picture, m_strSnapshotPath, format.isEmpty() ? nullptr : format.toUtf8().constData(),
                                   -1, &reason, {m_strRecordPath}))
            emit emitSnapshot(m_strSnapshotPath);
        else
            KXLog("Error: the snapshot %s was not saved: %s", m_strSnapshotPath.toUtf8().constData(),
                  reason.toUtf8().constData());
        m_bSnapshotPending = false;
    }
    void* f = KXCodec_FrameCreate();
    KXCodec_FrameSetVideoFormat(f, KX_PIX_BGRA);
    KXCodec_FrameSetVideoSize(f, uint32_t(picture.width()), uint32_t(picture.height()));
    KXCodec_FrameSetVideoData(f, 0, picture.constBits(), int32_t(picture.bytesPerLine()));
    KXCodec_FrameSetTime(f, grabbedAt);
    KXCodec_RecorderPushVideoFrameEx(m_hRecorder, f, KX_PUSH_GRAB_TIME);
    KXCodec_FrameRelease(f);
    ++m_llCapturedFrames;
    if (m_llSlotNum > 0) {
        const long long slot = slotAt(grabbedAt);
        if (slot > m_llLastSlot + 1)
            m_llMissedSlots += slot - m_llLastSlot - 1;
        m_llLastSlot = qMax(m_llLastSlot, slot);
        armSlotTimer(true);
    }
    // After the push: saving it takes no time from the picture's frame slot.
    if (m_strThumbnailPath.isEmpty()) {
        const QImage thumb = picture.scaled(60, 45, Qt::KeepAspectRatio, Qt::FastTransformation);
        const QByteArray utf8 = m_strRecordPath.toUtf8();
        const QString name = QString::fromStdString(MD5(std::string(utf8.constData(), size_t(utf8.size()))).hexdigest());
        const QString folder = QZVProjectPath::getAppDataPath(QString(), QString()) + "/Temp";
        QDir().mkpath(folder);
        const QString path = folder + QString("/%1").arg(name + QString(".%1").arg("JPG"));
        if (!QFile::exists(path))
            ZvSafeWrite::saveImage(thumb, path, "JPG");
        // Kept only when there is a picture to point to.
        if (QFile::exists(path))
            m_strThumbnailPath = path;
    }
    m_pointerOverlay.restore();
}

void QRecordObject::ComposeCamera(QImage* picture)
{
    const QProjectSetting* s = settings();
    if (!picture || picture->isNull() || !s || !m_pCameraRecord)
        return;
    if (m_eRecordMode != RecordMode_Screen && m_eRecordMode != RecordMode_Window)
        return;
    const CameraSetting& cam = s->q_camera;
    if (!m_pCameraRecord->GetCameraState())
        return;
    if (m_eRecordMode != RecordMode_Window && cam.bPreviewHidden && !s->q_general.bHideWebcam)
        return;
    const QImage* source = m_pCameraRecord->GetCurImagePtr();
    if (!source || source->isNull())
        return;

    int w = int(source->width() * cam.dPreviewScaleW);
    int h = int(source->height() * cam.dPreviewScaleH);
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (!qFuzzyCompare(ratio, 1.0)) {
        w = int(w * ratio);
        h = int(h * ratio);
    }
    if (w <= 0 || h <= 0)
        return;
    const QRect target(int(picture->width() * cam.dPreviewX), int(picture->height() * cam.dPreviewY), w, h);

    QImage turned;
    QTransform rotation;
    rotation.rotate(cam.nAngle);
    if (cam.nAngle == 90 || cam.nAngle == 270) {
        const QImage rotated = source->mirrored(cam.bFlipH, cam.bFlipV).transformed(rotation, Qt::FastTransformation);
        turned = rotated.copy(QIAnyUtil::CalcSrcRect(target, QSize(source->height(), source->width())));
    } else {
        turned = source->scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation).mirrored(cam.bFlipH, cam.bFlipV);
        if (cam.nAngle != 0)
            turned = turned.transformed(rotation, Qt::FastTransformation);
    }
    if (turned.isNull())
        return;

    QPainter painter(picture);
    if (cam.eShape == CameraSetting::Shape_Rectangle) {
        painter.drawImage(target, turned);
    } else if (cam.eShape == CameraSetting::Shape_Circle) {
        // The circle is centred on the picture that is drawn, whatever its size.
        QImage round(turned.size(), QImage::Format_ARGB32_Premultiplied);
        round.fill(Qt::transparent);
        {
            QPainter p(&round);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const int m = qMin(round.width(), round.height());
            QPainterPath circle;
            circle.addEllipse(QRectF((round.width() - m) / 2, (round.height() - m) / 2, m, m));
            p.setClipPath(circle);
            p.drawImage(0, 0, turned);
        }
        painter.drawImage(target, round);
    }
}

void QRecordObject::drawHighlight(QPainter& p, QPoint at)
{
    const QProjectSetting* s = settings();
    if (!s)
        return;
    const auto& m = s->q_mouse;
    p.save();
    p.setOpacity(m.nOpacity / 255.0);
    const double f = m.nSize / 1000.0 + 0.5;
    if (m.eHmShow == 1) {
        drawPictureEffect(p, m_pixHighlight, int(f * 96), 0.0, m.nOpacity / 255.0, at);
    } else if (m.eHmShow == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(m.showColor));
        p.drawEllipse(QPointF(at), 16 * f, 16 * f);
    }
    p.restore();
}

// The picture fitted into size x size, turned by `degrees` and drawn centred on
// `at` (its device pixel ratio of 2 halves it on the frame).
void QRecordObject::drawPictureEffect(QPainter& p, const QPixmap& pix, int size, double degrees, double opacity,
                                      QPoint at)
{
    if (pix.isNull() || size <= 0)
        return;
    QPixmap fitted = pix.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (degrees != 0.0)
        fitted = fitted.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(2);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    p.drawPixmap(at - QPoint(fitted.width() / 4, fitted.height() / 4), fitted);
    p.restore();
}

void QRecordObject::ComposeCursor(QImage* picture, QPoint origin)
{
    const QProjectSetting* s = settings();
    if ((picture && picture->isNull()) || !s)
        return;
    const auto& m = s->q_mouse;
    // Nothing of the pointer is drawn or heard: no need to ask the X server where it is.
    if (!m.bShow && !m.bHighlightShow && !m.bHighlightLeftClick && !m.bHighlightRightClick && !m.bSoundLeftClick &&
        !m.bSoundRightClick)
        return;
    PointerState ptr;
    if (!pointer(&ptr))
        return;
    // The pointer and the picture count the screen's pixels, the origin Qt's.
    const QPoint p = ptr.pos - zvpixels::toNative(origin);
    const long long t = now();
    {
        // The painter starts only for effects: starting it on a picture the
        // grabber still shares copies the whole picture.
        const bool draw = picture != nullptr && (m.bHighlightShow || m.bHighlightLeftClick || m.bHighlightRightClick);
        QPainter painter;
        if (draw) {
            painter.begin(picture);
            painter.setRenderHint(QPainter::Antialiasing);
        }
        const bool leftPress = ptr.left && m.bHighlightLeftClick;
        const bool rightPress = !leftPress && ptr.right && m.bHighlightRightClick;
        if (leftPress || rightPress) {
            const int b = leftPress ? 1 : 2;
            const int style = b == 1 ? m.eHmLeftClick : m.eHmRightClick;
            m_nClickButton = b;
            m_nReleaseTicks = -1;
            long long elapsed = 0;
            if (m_nPressTicks < 0)
                m_llPressStart = t;
            else
                elapsed = t - m_llPressStart;
            ++m_nPressTicks;
            if (draw && style == 1)
                drawPictureEffect(painter, b == 1 ? m_pixLeftClick : m_pixRightClick, 96, elapsed * 360.0 / 1000000.0, 1.0, p);
            else if (draw && style == 0 && m.bHighlightShow)
                drawHighlight(painter, p);
        } else if (m_nPressTicks < 0) {
            m_nPressTicks = m_nReleaseTicks = -1;
            if (draw && m.bHighlightShow)
                drawHighlight(painter, p);
        } else {
            long long elapsed = 0;
            if (m_nReleaseTicks < 0)
                m_llReleaseStart = t;
            else
                elapsed = t - m_llReleaseStart;
            ++m_nReleaseTicks;
            if (elapsed > 999999) {
                m_nPressTicks = m_nReleaseTicks = -1;
                if (draw && m.bHighlightShow)
                    drawHighlight(painter, p);
            } else if (draw) {
                painter.save();
                const int style = m_nClickButton == 2 ? m.eHmRightClick : m.eHmLeftClick;
                const double fade = 1.0 - elapsed / 1000000.0;
                if (style == 1) {
                    const int size = int((elapsed * 1.5 / 1000000.0 + 1) * 96);
                    drawPictureEffect(painter, m_nClickButton == 2 ? m_pixRightClick : m_pixLeftClick, size,
                                      (t - m_llPressStart) * 360.0 / 1000000.0, fade, p);
                } else if (style == 0) {
                    if (m.bHighlightShow)
                        drawHighlight(painter, p);
                    const double r = 16.0 * elapsed / 1000000.0;
                    QPainterPath ring;
                    ring.addEllipse(QPointF(p), r, r);
                    if (r - 4 > 0) {
                        QPainterPath inner;
                        inner.addEllipse(QPointF(p), r - 4, r - 4);
                        ring = ring.subtracted(inner);
                    }
                    painter.setOpacity(fade);
                    painter.fillPath(ring, QColor::fromRgba(m_nClickButton == 2 ? m.rightClickColor : m.leftClickColor));
                }
                painter.restore();
            }
        }
    }
    if (m.bShow && picture)
        drawPointer(picture, p);

    if (ptr.left && m.bSoundLeftClick)
        setCursorSoundPath(m.curSoundLeftFile);
    else if (ptr.right && m.bSoundRightClick)
        setCursorSoundPath(m.curSoundRightFile);
}

void QRecordObject::drawPointer(QImage* picture, QPoint at)
{
    QImage cursor;
    QPoint hot;
    if (ZvX11Pointer::cursorImage(&cursor, &hot))
        m_pointerOverlay.draw(picture, cursor, at, hot);
}

#include "moc_QRecordObject.cpp"
