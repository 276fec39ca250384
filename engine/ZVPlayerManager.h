#pragma once

#include "VEEditConfig.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <mutex>

class QMouseEvent;
class QTimer;
class ZVInfoClass;
class ZVPlayerClass;
class ZVPreviewSurface;

struct CropDragMinimumPixels
{
    double width;
    double height;
};

// Placement of the next pan-and-scan fit; it returns to centred after every fit.
enum PanScanMode : int32_t {
    PanScanCentre = 0,
    PanScanKeepWidth = 1,   // keeps the position and the width, the height follows
    PanScanKeepHeight = 2,  // keeps the position and the height, the width follows
};

// The editor's preview: one engine player drawn into the editor's video
// surfaces, transport, trim-range playback, steps, position texts, levels of
// audio-only files, snapshots, the crop with its pan-and-scan fit, every edit
// setting pushed into the player and watermark dragging. GUI thread only,
// except the two frame callbacks, which run on the engine's thread.
class ZVPlayerManager : public QObject
{
    Q_OBJECT
public:
    explicit ZVPlayerManager(QObject* parent = nullptr);
    ~ZVPlayerManager() override;

    bool createrPlayer(bool filePlayer);
    bool setPlayFile(const QString& path, uint width, uint height, uint watermarkCount);
    bool setPlayFile(const QString& path, const VEEditConfig& config, uint watermarkCount, uint key = 0);
    bool setPlayFile(void* stream, const VEEditConfig& config, uint watermarkCount, uint key = 0);
    bool setPlayer(void* enginePlayer, uint width, uint height, uint watermarkCount);

    // Not owned; a surface that is deleted detaches itself.
    void setMediaPreviewWindow(ZVPreviewSurface* surface);
    void setMediaOriginalWindow(ZVPreviewSurface* surface);
    void resizeVideoWindow();

    uint64_t getPlaylength();
    uint64_t getDuration();
    // Width in the low 32 bits, height in the high.
    uint64_t getVideoSize();
    uint64_t getResolutionSize() const;
    ZVPlayerClass* getPlayerClass() const { return m_player; }
    bool getIsTrim() const { return m_isTrim; }

    void setTrimTime(uint64_t start, uint64_t end);
    void setIsTrim(bool isTrim) { m_isTrim = isTrim; }
    void setWaveFreq(uint freq) { m_waveFreq = freq; }

    bool captureImage(const QString& path, const QString& format);

    static uint32_t VideoEditFrameLoop(void* user, void* frame);
    static uint32_t OrignalVideEditoFrameLoop(void* user, void* frame);
    uint32_t DrawVideoFrame(void* frame);
    uint32_t DrawOrignalVideoFrame(void* frame);

    void playFinished();
    void showTime(uint64_t position);
    void showTime2(uint64_t position);
    // "h:mm:ss" and "h:mm:ss.mmm" of a time in microseconds; hours are not limited.
    static QString timeText(uint64_t timeUs);
    static QString timeTextMs(uint64_t timeUs);

    // Crop and pan-and-scan.
    void setCropSettings(VECropSettings crop);
    void cropSettings(const VECropSettings& crop);
    void getCropSettings(VECropSettings& crop) const { crop = m_crop; }
    void setPanScanMode(PanScanMode mode) { m_panScanMode = mode; }
    void CalcCropPanScan(VECropSettings& crop);
    void CalcCropPanScan();
    void MoveCropPanScan();
    uint32_t getCropMinSize();
    uint32_t getCropVCMinSize();

    // Settings pushes.
    void setEqualizeSettings(const VEEqualizeSettings& settings);
    void setAudioEffectSettings(const VEAudioEffectSetting& settings);
    void setVideoEffectSettings(const VEVideoEffectSettings& settings);
    void setAudioBackgroundSettingsSource(const VEAudioBackgroundSettings& settings, int slot);
    void setAudioBackgroundSettingsNotSource(const VEAudioBackgroundSettings& settings, int slot);
    void setWatermarkSettingsSource(const VEWatermarkSettings& settings, int slot);
    void setWatermarkSettingsNotSource(const VEWatermarkSettings& settings, int slot);
    void setWatermarkSettingsList(const QList<VEWatermarkSettings>& list);
    // Nothing happens when settings is the manager's own current record or index is negative.
    void setCurrentWatermarkSettings(const VEWatermarkSettings& settings, int index, bool readBack);
    void setCurrentWatermarkSettingsNotSource(const VEWatermarkSettings& settings, int index, bool readBack);
    void getCurrentWatermarkSettings(VEWatermarkSettings& settings, int& index) const;
    void setProgramValueInfo(const VEProgramValueInfo& info);
    void setSubtitleValueInfo(const VESubtitleValue_Info& info);
    void setSubtitleSettings(const VESubtitleSettings& settings);
    void setEditConfig(const VEEditConfig& config);

    // Watermark drag steps of each part.
    bool WatermarkTextDown(QMouseEvent* event);
    bool WatermarkTextMove(QMouseEvent* event);
    bool WatermarkTextUp(QMouseEvent* event);
    bool WatermarkImageDown(QMouseEvent* event);
    bool WatermarkImageMove(QMouseEvent* event);
    bool WatermarkImageUp(QMouseEvent* event);

public slots:
    void progressValueChange(double fraction);
    void beginAsyncSeek();
    void endAsyncSeek();
    void onStop();
    void onPlay();
    void onPause();
    void closePlay();
    void startPlay();
    void pausePlay();
    void onTrimPlay(float startPos, float endPos);
    void onTrimPause();
    void onPreviousStep(bool isSeek, float pos);
    void onNextStep(bool isSeek, float pos);
    void onTrim(uint64_t startTime, uint64_t endTime);
    void onTrimChapter(uint64_t startTime, uint64_t endTime);
    void onReset();
    void setSoundVolume(int value);
    void setAudioRendererVolume(int value);
    void videoPreviousStep();
    void videoNextStep();

signals:
    void emitPlayProgress(double progress);
    void emitStartEndProgressValue(float percent);
    void emitPlayFinish();
    void emitPlayTime(QString text);
    void emitPlayTime2(QString text);
    // The block is freed as soon as the emit returns: connect receivers
    // directly (Qt::DirectConnection), never queued.
    void emitAudioData(unsigned char* data, int sps);
    void emitClosePlay();
    void emitPlayState(bool bPlay);
    void emitPlayState(bool bPlay, bool isTrim);
    void emitIsHaveVideo(bool bHave);
    void emitPlayerChange();
    void emitTrimPlayState(bool playing);
    void emitTrimTimeChange(uint64_t trimStartTime, uint64_t trimEndTime);
    void emitCropAreaChange(VECropSettings crop);
    void emitWatermarkRectChange(VEWatermarkSettings watermarkSettings, int currentWatermarkIndex);
    void emitWatermarkSettingChange(VEWatermarkSettings watermarkSettings, int currentWatermarkIndex);

private slots:
    void updateTime();
    // Draws the current picture again while not playing: called when it changes
    // (an open, a seek, a stop, a new surface); the engine itself draws it after a
    // change of the settings.
    void updataScreen();
    void audioDataChanged();
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    bool mouseWatermarkPressEvent(QMouseEvent* event);
    bool mouseWatermarkMoveEvent(QMouseEvent* event);
    bool mouseWatermarkReleaseEvent(QMouseEvent* event);

private:
    friend class ZVPreviewSurface;
    enum class OpenKind { File, Dvd, Stream, Player };

    bool hasPlayer() const;
    bool openCommon(bool opened, const QString& path, OpenKind kind, void* source, uint watermarkCount);
    void ensurePlayer();
    void basePause();
    void emitZeroTexts();
    void seekTo(uint64_t time);
    uint32_t drawFrame(void* frame, bool original);
    void setSurface(ZVPreviewSurface*& slot, ZVPreviewSurface* surface, bool original);
    void forgetSurface(ZVPreviewSurface* surface);
    void registerFrameCallbacks();
    void applyFrameCallback(bool original, bool on);
    void fullWatermarkPush(const VEWatermarkSettings& settings);
    void styleWatermarkPush(const VEWatermarkSettings& settings);
    void readBackCurrent(bool textPosition, bool textOnlyWhenSet);
    bool panScanMode(const VECropSettings& crop) const;
    void applyCrop(VECropSettings& crop);
    void dragCropEdges(int x, int y, const QRect& element);
    CropDragMinimumPixels cropDragMinimum(const QRect& element) const;
    QSize videoSize();
    void setCursorOf(QMouseEvent* event, int shape);
    bool watermarkDown(bool text, QMouseEvent* event);
    bool watermarkMove(bool text, QMouseEvent* event);
    bool watermarkUp(bool text);
    bool watermarkGrabRect(bool text, QRect& edges, QRect& element);

    ZVPlayerClass* m_player = nullptr;
    ZVInfoClass* m_info = nullptr;
    QTimer* m_timeTimer = nullptr; // runs while playing
    QTimer* m_waveTimer = nullptr;

    // Swapped on the GUI thread while the frame callbacks read them: a callback
    // holds the lock while it hands a picture over.
    mutable std::mutex m_surfaceMutex;
    ZVPreviewSurface* m_original = nullptr;
    ZVPreviewSurface* m_preview = nullptr;

    bool m_audioOnly = true;
    int32_t m_resWidth = 0;
    int32_t m_resHeight = 0;
    uint32_t m_volume = 100;
    uint32_t m_rendererVolume = 100;
    uint32_t m_waveFreq = 1;
    uint64_t m_trimStart = 0;
    uint64_t m_trimEnd = 0;
    uint64_t m_trimPlayStart = 0;
    uint64_t m_trimPlayEnd = 0;
    bool m_trimPlaying = false;
    bool m_isTrim = false;

    // Crop and its drag.
    VECropSettings m_crop;
    int32_t m_panScanMode = PanScanCentre;
    int32_t m_cropZone = 0;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    double m_x0 = 0, m_y0 = 0, m_w0 = 0, m_h0 = 0;
    double m_sx0 = 0, m_sy0 = 0;

    // The current watermark and the slot last selected on the player.
    VEWatermarkSettings m_currentWatermark;
    int32_t m_currentIndex = -1;
    int32_t m_selectedSlot = 0;
    int32_t m_textZone = 0;
    int32_t m_imageZone = 0;
};
