#pragma once

#include "QBaseDrawWidget.h"
#include "QBasePlayControl.h"
#include "kxcodec.h"

#include <QBasicTimer>
#include <QColor>
#include <QMargins>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class QBaseAudioDataWidget;
class QLabel;
class QPlayerOpenThread;
class QTheadTimer;
class QZVImageVideoView;
class QZVVideoShowWidget;
struct ZVVideoFrame;

// The optional open parameter of a player: the programme index.
class QPlayerParamInfo
{
public:
    QPlayerParamInfo() {}
    QPlayerParamInfo(const QPlayerParamInfo& other) = default;
    QPlayerParamInfo& operator=(const QPlayerParamInfo& other) = default;

    uint32_t programIndex = 0;
};

// The window a picture is drawn in: hosts a frame view and keeps it at the
// picture's aspect ratio, centred. The view is made when the window is first
// shown: the kit's OpenGL frame view where a GPU renders OpenGL, else a view
// that paints the picture (an OpenGL child would have Qt compose the whole
// window through OpenGL, on the CPU). Frames that come before hold only the
// newest one for the view.
class QBaseVideoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QBaseVideoWindow(QWidget* parent = nullptr);
    ~QBaseVideoWindow() override;

    virtual WId getWId();
    virtual void SetOpenGl(bool) {}
    virtual void setVideoSize(int w, int h);
    // Any thread: the display child copies the data at once.
    virtual void showImage(unsigned char* data, int width, int height, int bytesPerLine);
    virtual void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes);

    void setVideoSize(QSize size) { setVideoSize(size.width(), size.height()); }
    QRect getVideoViewRect() const;
    void resetPlayView();
    void resetOpenGl();
    void setBgColor(QColor c) { m_bgColor = c; }
    // The OpenGL frame view; null before the first show and where the picture is painted.
    QZVVideoShowWidget* videoView() const { return m_view; }
    // The view that paints the picture; null before the first show and where OpenGL draws.
    QZVImageVideoView* imageView() const { return m_imageView; }
    QWidget* displayView() const;
    // The size of the picture the view holds; empty before one.
    QSize frameSize() const;
    // The size in device pixels that pictures are shown at; empty while the view is parked.
    QSize drawSize() const;
    QSize videoSize() const { return QSize(m_width, m_height); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void createView();
    void placeView(const QRect& r);

    int m_width = 1;
    int m_height = 1;
    QZVVideoShowWidget* m_view = nullptr;
    QZVImageVideoView* m_imageView = nullptr;
    QRect m_viewRect;
    QColor m_bgColor{0, 0, 0, 255};
    // 0 until the view exists, then 1 (OpenGL) or 2 (picture); set under m_earlyMutex.
    std::atomic<int> m_kind{0};
    QMutex m_earlyMutex;
    std::unique_ptr<ZVVideoFrame> m_early;
    bool m_earlyPlanar = false;
};

// The reusable media player: one engine player, its picture in a video
// window (or a waveform for files without video), driven by a control bar.
// All times are microseconds.
class QBasePlayWidget : public QZVWidget
{
    Q_OBJECT
public:
    QBasePlayWidget(QWidget* parent, bool finishNotify);
    ~QBasePlayWidget() override;

    virtual void setPlayControlWgt(QBasePlayControl* control);
    virtual void setPlayObject(void* play, qlonglong seekTime);
    virtual bool setPlayFile(QString path, uint a, uint b, QPlayerParamInfo* param);
    virtual bool setPlayFileForKey(QString path, uint key, uint a, uint b, QPlayerParamInfo* param);
    virtual KXCodecPlayerHandle getPlayObject() { return m_player; }
    virtual bool isHaveVideoAudio(bool video);
    virtual void setVideoPreviewWgt(QBaseVideoWindow* w);
    virtual QBaseVideoWindow* VideoPreviewWgt() { return m_preview; }
    virtual void setVideoOriginalWgt(QBaseVideoWindow* w);
    virtual QBaseVideoWindow* getVideoOriginalWgt() { return m_original; }
    virtual void createVideoOriginalWgt();
    virtual void setOriginalAudioDataWidget(QBaseAudioDataWidget* w);
    virtual QBaseAudioDataWidget* originalAudioDataWidget() { return m_originalAudio; }
    virtual void setAudioDataWidget(QBaseAudioDataWidget* w);
    virtual QBaseAudioDataWidget* AudioDataWidget() { return m_audio; }
    virtual void setAudioDataWidgetMargin(QMargins m);
    virtual bool drawVideoFrame(void* frame);
    virtual bool DrawOrignalVideoFrame(void* frame);
    virtual bool drawVideoFrame(void* frame, QBaseVideoWindow* window);
    virtual bool isPlaying();
    virtual qlonglong playDuration();
    virtual void setPlayWgtMargin(QMargins m);
    virtual bool screenShots(const QString& path);
    // Why the last screenShots() wrote nothing, in words for the user.
    QString snapshotFailure() const { return m_snapshotReason; }
    virtual void setScreenShotsInfo(QString folder, QString prefix, QString format);
    virtual qlonglong getPlaySectionStart() { return m_sectionStart; }
    virtual qlonglong getPlaySectionDuration() { return m_sectionDuration; }
    virtual bool getIsSectionPlayer();
    virtual bool seekPlayerTime(qlonglong t);
    virtual qlonglong getPlayerCurrentTime();
    virtual uint getPlayerRendererVolume() { return m_rendererVolume; }
    virtual uint getPlayerVolume() { return m_volume; }
    virtual void resetPlayerView();
    virtual void setPlayerOpenThread(QPlayerOpenThread* thread, bool owned);
    virtual QPlayerOpenThread* getPlayerOpenThread() { return m_openThread; }
    virtual void setResizeShowFrame(bool on) { m_resizeShowFrame = on; }
    virtual QSize previewVideoSize(void* player);
    virtual void showTime(qulonglong t);
    virtual void ResizeVideoWindow();

    void startUpdata(int ms);
    void stopUpdata();
    bool isActiveUpdata();
    void setRendererVolumeEnable(bool on) { m_rendererVolumeEnabled = on; }
    void setAsyncOpen(bool on) { m_asyncOpen = on; }
    QMargins playWgtMargins() const { return m_playMargins; }
    QTheadTimer* screenRefreshThread() const { return m_screenThread; }
    bool isAtEnd() const { return m_atEnd; }

signals:
    void emitAudioData(unsigned char* data, int sps);
    void emitScreenShotsPath(QString savePath);
    void emitPlayerOpenStart();
    void emitPlayerOpenFinish();

public slots:
    virtual void showPlayOrPause(bool bPlay);
    virtual void playFinished();
    virtual void playObjChange(void* play, qlonglong seekTime);
    void playObjChange(void* play) { playObjChange(play, 0); }
    virtual void playUpdataTimer();
    virtual void updataScreenTimer();
    virtual void updataAudioDataTime();
    virtual void playPosChange(qlonglong pos, qlonglong len);
    virtual void setPlaySection(qlonglong start, qlonglong duration);
    virtual void OnPlay();
    virtual void OnPause();
    virtual void OnStop();
    virtual void OnClose();
    virtual void OnSnapshot();
    virtual void progressValueChange(double value);
    virtual void volumeValueChange(uint value);
    virtual void frameStepUp();
    virtual void frameStepDown();
    virtual void BeginAsyncSeek();
    virtual void EndAsyncSeek();
    virtual void rendererVolumeValueChange(uint value);
    virtual void setCtrlProgress(double value);
    virtual void setCtrlVolume(uint value);
    virtual void setCtrlRendererVolume(uint value);
    virtual void setFrameBtnEnable(bool bEnable);

protected slots:
    virtual void onStartOpenPlayer();
    virtual void onFinishOpenPlayer();

public:
    void resetControlLocation() override;
    virtual void InitPayerView();
    virtual void IsNoVideoSet();
    virtual void showAudioDataDlg(bool show);
    virtual bool OpenFinishSet();

public:
    // The line shown in the player area when the last file could not be opened; "" after a good open.
    QString openFailure() const { return m_openFailure; }
    // Why `path` cannot be played, from what is on disk, for that line.
    static QString unplayableReason(const QString& path);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void InitWgt();
    void applyVolumes();
    void showStillPicture();
    void dropPendingOpen(bool abort);
    void setFrameHandles();
    void sendDrawSize();

    QBasicTimer m_playTimer;
    QBasicTimer m_audioTimer;
    QBasicTimer m_screenTimer;
    QTheadTimer* m_screenThread = nullptr;
    KXCodecPlayerHandle m_player = nullptr;
    QSize m_drawSize; // the size the engine was last asked to draw at
    bool m_previewExternal = false;
    bool m_originalExternal = false;
    QBaseVideoWindow* m_preview = nullptr;
    QBaseVideoWindow* m_original = nullptr;
    QBasePlayControl* m_control = nullptr;
    uint m_volume = 100;
    uint m_rendererVolume = 100;
    bool m_rendererVolumeEnabled = false;
    QMargins m_playMargins{10, 10, 10, 10};
    bool m_audioExternal = false;
    QBaseAudioDataWidget* m_audio = nullptr;
    QMargins m_audioMargins{20, 30, 20, 30};
    bool m_originalAudioExternal = false;
    QBaseAudioDataWidget* m_originalAudio = nullptr;
    QString m_snapshotFolder;
    QString m_snapshotPrefix = "snapshot";
    QString m_snapshotFormat = "png";
    QString m_snapshotReason; // why the last snapshot was not written
    bool m_finishNotify = false;
    bool m_atEnd = false;
    qlonglong m_sectionStart = 0;
    qlonglong m_sectionDuration = 0;
    bool m_ownsOpenThread = true;
    QPlayerOpenThread* m_openThread = nullptr;
    bool m_asyncOpen = false;
    uint32_t* m_programIndex = nullptr;
    bool m_resizeShowFrame = false;
    uint m_openA = 0;
    uint m_openB = 0;
    // An asynchronous open whose player the widget has not taken over yet.
    bool m_asyncOpenPending = false;
    QString m_openPath;
    QString m_openFailure;
    QLabel* m_failLabel = nullptr;
    void showOpenFailure(const QString& text);
};

// Frame callbacks registered with the engine; they run on engine threads.
uint32_t VideoFrameLoopCall(void* user, void* frame);
uint32_t VideoOriginalFrameLoopCall(void* user, void* frame);
