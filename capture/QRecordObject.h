#pragma once

#include "QPointerOverlay.h"
#include "QUtilThread.h"
#include "RecordMode.h"
#include "convertedInfo.h"
#include "kxcodec.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class CAVEncodeParam;
class QAutoCapturer;
class QImage;
class QPainter;
class QRecordAudioObject;
class QRecordCameraObject;
class QRecordWatermarkSource;
class QTimerEvent;
class QWatermarkPainter;
class QWindowEnumerator;

// The recorder of the system: owns the engine recorder and every source that
// feeds it (screen capturer, window list, watermark painter, the system-sound
// and microphone captures, the camera source). All operations run on the GUI
// thread; one recording at a time.
class QRecordObject : public QObject, public QUtilThread
{
    Q_OBJECT
public:
    explicit QRecordObject(QObject* parent = nullptr);
    ~QRecordObject() override;

    bool startRecorder(QString path, float volume, bool video);
    // startRecorder in two steps, so the heavy part can run while a countdown shows:
    // prepareRecorder opens the file and the encoder and starts the sound captures with
    // the recording's clock standing; beginRecorder starts the clock and the picture
    // captures. A prepared recording that is stopped before it begins leaves no file and
    // announces nothing.
    bool prepareRecorder(QString path, float volume, bool video);
    bool beginRecorder();
    bool isPrepared() const { return m_bPrepared; }
    void stopRecorder();
    void pauseRecorder();
    void continueRecorder();

    void SetRecordMode(Record_Mode mode);
    Record_Mode GetRecordMode() const { return m_eRecordMode; }
    void SetFilterWnds(QList<unsigned long long> filter, QList<unsigned long long> remain);
    void SetDoesFilterThisAppWindows(bool on) { m_bFilterOwnWindows = on; }
    bool CheckWindowFilter();
    // The windows the recorded picture leaves out now.
    QList<unsigned long long> LeftOutWindows();
    void screenshotImg(QString path);
    void getConvertedInfo(convertedInfo& info);
    static QString converterTimer(unsigned long long us);
    void UpdateRecordRect();
    void InitCursor();
    void SetCryptKey(unsigned key) { m_nCryptKey = key; }
    void SetAudioWaveDataChannels(int channels) { m_nWaveDataChannels = channels; }
    int GetAudioWaveDataChannels() const { return m_nWaveDataChannels; }
    QRecordCameraObject* GetCameraRecordObj() const { return m_pCameraRecord; }
    // Forwarded to the camera recording object's SetMirror.
    void SetCameraMirror(bool h, bool v);
    KXCodecRecorderHandle GetRecorderHandle() const { return m_hRecorder; }
    QString getCursorSoundPath();
    void setCursorSoundPath(const QString& path);
    unsigned getVideoWidth();
    unsigned getVideoHeight();
    unsigned getVideoFrameRate();
    void SaveConvertedInfo();
    bool micRecordBuffer(unsigned char* data, int bytes);
    void startMicrophone() {}

    // Fills the record for the next recording from the current output attributes,
    // the record mode and the settings.
    void getEncodeParam(CAVEncodeParam* param);
    // Writes the record into an engine configuration (KXCodec_ConfigCreate).
    void SetConvertConfig(void* config, CAVEncodeParam* param);

    // PNG bytes of a w x h picture: transparent inside the centred circle of
    // diameter min(w, h), opaque black outside. Empty for a size that is not valid.
    static QByteArray circleMaskPng(int width, int height);

    // Draws the click effects and the cursor into a captured picture whose
    // top-left is `origin` on the screen, and notes a click sound to mix in.
    // Without a picture only the press and release times and the click sound
    // are kept up to date.
    void ComposeCursor(QImage* picture, QPoint origin);
    void drawPointer(QImage* picture, QPoint at);
    // Draws the camera picture where the camera view is placed over the record
    // area (screen and window modes, camera on).
    void ComposeCamera(QImage* picture);

    // What the composition reads of the pointer and the clock; tests replace them.
    struct PointerState
    {
        QPoint pos; // root, in the screen's own pixels
        bool left = false;
        bool right = false;
    };
    using PointerSource = std::function<bool(PointerState*)>;
    using ClockSource = std::function<long long()>; // monotonic microseconds
    static void setPointerSource(PointerSource source);
    static void setClockSource(ClockSource source);

    // Pictures captured and frame slots that went without a picture of their
    // own, for the recording in progress or the last one.
    long long GetCapturedFrames() const { return m_llCapturedFrames; }
    long long GetMissedSlots() const { return m_llMissedSlots; }

    // Engine callback: mixes a pending click sound in at a written frame's time.
    static int RecorderEventCallback(void* user, void* output, unsigned int event, void* frame);

    // Why the last recording or start failed ("" when it did not): the system's text of
    // a write error, or what the free-space watch found.
    QString lastError() const { return m_strLastError; }
    // Stretches of the last recording (microseconds of its time, as the toolbar
    // counts it) that have no sound because the sound server was gone; an end of -1
    // runs to the end of the recording.
    QList<QPair<qint64, qint64>> soundGaps() const { return m_lstSoundGaps; }
    QString getRecordPath() const { return m_strRecordPath; }
    // Bytes a second the next recording is expected to write, from its bit rates.
    static qint64 expectedBytesPerSecond();
    // Whether a recording may start in `folder`: it exists or can be made, can be written
    // and has room for about ten seconds at `bytesPerSecond`. The reason when not.
    static bool checkOutputFolder(const QString& folder, qint64 bytesPerSecond, QString* reason);

signals:
    void emitRecordTime(uint64_t time);
    void sigAudioWaveData(uint16_t* data, uint32_t samples, uint32_t channels, bool freq);
    void emitAudioVolume(int value);
    void emitAudioRecordFail();
    void emitWindowRectChanged(QRect rect);
    void emitAccidentStop();
    void emitSnapshot(QString path);
    void sigRecordStopAndSaveFileInfo();
    // The recording cannot go on (the engine stopped writing, the disk is full or the
    // folder is gone); the receiver stops it. lastError() holds the reason after the stop.
    void emitRecordFailed();
    // The output folder's disk has room for only a few seconds more (said once a recording).
    void emitLowDiskSpace(QString folder);
    // A stop whose encoder still writes what was queued: on after a moment, off when done.
    void sigSaving(bool on);
    // The sound server went away during the recording (the picture goes on, the sound
    // is silent), and came back: the recording has sound again.
    void emitSoundServerLost();
    void emitSoundServerBack();

protected:
    void timerEvent(QTimerEvent* event) override;
    void OnExecute() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<unsigned long long> ownWindows();
    void startTimers(bool resume);
    void killTimers();
    void checkSpace();
    void stopEngine();
    void failRecording(const QString& reason);
    qint64 durationOfFile() const;
    void captureTick();
    // now: a due slot is captured from a zero timer (only after a capture, so a
    // capture that cannot run never spins).
    void armSlotTimer(bool now = false);
    bool findCaptureOrigin(QPoint* origin);
    void drawHighlight(QPainter& p, QPoint at);
    void drawPictureEffect(QPainter& p, const QPixmap& pix, int size, double degrees, double opacity, QPoint at);
    QSize outputSize();
    // The record area at the screen's own pixels: the size of what the capture reads.
    static QSize capturedSize();
    long long recordingTimeUs();
    long long slotAt(long long timeUs) const;
    long long currentSlot() { return slotAt(recordingTimeUs()); }
    static bool pointer(PointerState* s);
    static long long now();

    bool m_bStopped = false;
    bool m_bPrepared = false;
    bool m_bInStart = false; // the picture taken as a recording begins
    bool m_bInStop = false; // the last picture, taken at the stop
    int m_nCaptureTimer = 0;
    int m_nSlotTimer = 0; // one shot as the next frame slot begins
    int m_nTimeTimer = 0;
    int m_nWaveTimer = 0;
    int m_nSpaceTimer = 0;
    QString m_strLastError;
    bool m_bSpaceWarned = false;
    bool m_bFailing = false;
    bool m_bStopping = false;
    bool m_bSoundWatched = false; // from the prepare to the stop
    QList<QPair<qint64, qint64>> m_lstSoundGaps;
    qint64 m_llBytesPerSecond = 0;
    KXCodecRecorderHandle m_hRecorder = nullptr;
    QRect m_rcRecord = QRect(0, 0, 100, 100);
    QRect m_rcWindow = QRect(QPoint(0, 0), QPoint(-1, -1));
    int m_nClickButton = 0;
    QPixmap m_pixLeftClick;
    QPixmap m_pixRightClick;
    QPixmap m_pixHighlight;
    QPointerOverlay m_pointerOverlay;
    int m_nPressTicks = -1;
    int m_nReleaseTicks = -1;
    long long m_llPressStart = -1;
    long long m_llReleaseStart = -1;
    QString m_strRecordPath;
    QString m_strSnapshotPath;
    uint64_t m_nRecordTime = 0;
    bool m_bSnapshotPending = false;
    QString m_strThumbnailPath;
    bool m_bInfoPending = false;
    bool m_bRecordVideo = true;
    bool m_bRecordAudio = true;
    QRecordAudioObject* m_pSystemAudio = nullptr;
    QRecordAudioObject* m_pMicAudio = nullptr;
    Record_Mode m_eRecordMode = RecordMode_Screen;
    QWatermarkPainter* m_pWatermarkPainter = nullptr;
    QRecordWatermarkSource* m_pWatermarkSource = nullptr;
    unsigned m_nCryptKey = 0;
    QWindowEnumerator* m_pWindowEnumerator = nullptr;
    QAutoCapturer* m_pCapturer = nullptr;
    QList<unsigned long long> m_lstFilterWnds;
    QList<unsigned long long> m_lstRemainWnds;
    bool m_bFilterOwnWindows = false;
    // This process's windows in the record area, asked of the window list again only
    // when one of its windows was shown, hidden, moved or resized, the area changed, or
    // a second passed (windows of this process that Qt does not know of).
    QList<unsigned long long> m_lstOwnWindows;
    QRect m_rcOwnWindows;
    bool m_bOwnWindowsStale = true;
    bool m_bOwnWindowsWatched = false;
    long long m_llOwnWindowsAt = 0;
    int m_nWaveDataChannels = 0;
    QRecursiveMutex m_soundMutex;
    QString m_strClickSound;
    QRecordCameraObject* m_pCameraRecord = nullptr;

    // The recording's frame clock, kept alongside the engine's: a picture is
    // captured only when a frame slot without one is due.
    long long m_llSlotNum = 0; // frame rate num / den; 0 = unknown, capture every tick
    long long m_llSlotDen = 1;
    long long m_llClockStart = 0;
    long long m_llPausedTotal = 0;
    long long m_llLastSlot = -1;
    long long m_llCapturedFrames = 0;
    long long m_llMissedSlots = 0;
};
