/*
 * Plays a media file in a widget: a KXCodec player is opened, its pictures are shown in one or two
 * video windows, and a control bar drives it and is updated in return. An open, on a thread or in
 * place, ends in OpenFinishSet, which registers the frame callbacks, places the views and sets the
 * volume. The engine then hands frames to drawVideoFrame, which passes them to a window by pixel
 * format; a window without a view yet keeps the latest one until it is first shown. Timers move
 * the bar and feed the waveform while playing. The methods share m_player, which is null when
 * nothing is open.
 */
#include "QBasePlayWidget.h"

#include "QBaseAudioDataWidget.h"
#include "QPlayerOpenThread.h"
#include "QZVImageVideoView.h"
#include "QZVVideoShowWidget.h"
#include "ZVVideoFrame.h"
#include "ZvVideoDrawing.h"
#include "ZvSafeWrite.h"
#include "KXSafeWrite.h"
#include "QZVMessageBox.h"
#include "KXLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPalette>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>

// ---------------------------------------------------------------------------
// QBaseVideoWindow

QBaseVideoWindow::QBaseVideoWindow(QWidget* parent)
    : QWidget(parent), m_viewRect(QPoint(2000, 430), QPoint(2080, 450))
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setMouseTracking(true);
}

QBaseVideoWindow::~QBaseVideoWindow()
{
    delete m_view;
    delete m_imageView;
}

// The view is built on the first show, not in the constructor. m_kind is 0 until then, so later
// shows leave the existing view alone.
void QBaseVideoWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_kind.load(std::memory_order_acquire) == 0)
        createView();
}

// Creates one of two views, publishes it to the thread that delivers frames, then shows the frame
// that was parked before the view existed. The kinds are 1 for the OpenGL view and 2 for the image
// view; showImage and showYUVImage choose by that number.
void QBaseVideoWindow::createView()
{
    QWidget* view = nullptr;
    int kind = 0;
    if (zvvideo::videoDrawing() == zvvideo::Drawing::OpenGL) {
        m_view = new QZVVideoShowWidget(this);
        m_view->setUpdatesEnabled(false);
        view = m_view;
        kind = 1;
    } else {
        m_imageView = new QZVImageVideoView(this);
        view = m_imageView;
        kind = 2;
    }
    view->setMouseTracking(true);
    view->setGeometry(m_viewRect);
    view->show();
    std::unique_ptr<ZVVideoFrame> early;
    bool planar = false;
    {
        // The parked frame is taken and the kind published under one lock. A frame thread has then
        // either parked its picture before this point, where it is picked up, or sees the new kind
        // when it checks again under the lock. With two separate steps a frame could be parked
        // just after the take and stay there unseen.
        QMutexLocker lock(&m_earlyMutex);
        early = std::move(m_early);
        planar = m_earlyPlanar;
        // The release store pairs with the acquire loads in the show methods: a thread that reads
        // 1 or 2 also sees the view pointer set above.
        m_kind.store(kind, std::memory_order_release);
    }
    if (!early)
        return;
    // The kind is set by now, so these calls go straight to the new view and do not park the frame
    // again. The lock is already released, which matters because the parking path takes it.
    if (planar) {
        unsigned char* planes[3] = {reinterpret_cast<unsigned char*>(early->plane0.data()),
                                    reinterpret_cast<unsigned char*>(early->plane1.data()),
                                    reinterpret_cast<unsigned char*>(early->plane2.data())};
        int lines[3] = {early->lineSize0, early->lineSize1, early->lineSize2};
        showYUVImage(planes, early->width, early->height, lines);
    } else {
        showImage(reinterpret_cast<unsigned char*>(early->plane0.data()), early->width, early->height,
                  early->lineSize0);
    }
}

// At most one of the two views exists; the result is null until the window has been shown once.
QWidget* QBaseVideoWindow::displayView() const
{
    if (m_view)
        return m_view;
    return m_imageView;
}

QSize QBaseVideoWindow::frameSize() const
{
    if (m_view)
        return m_view->frameSize();
    if (m_imageView)
        return m_imageView->frameSize();
    return QSize();
}

QSize QBaseVideoWindow::drawSize() const
{
    // Parked (one pixel, off the window) or not laid out yet: no size to draw at.
    if (m_viewRect.width() < 2 || m_viewRect.height() < 2 || !rect().intersects(m_viewRect))
        return QSize();
    // The result is in device pixels, not widget units: a view of 800 x 450 at a pixel ratio of
    // 1.5 gives 1200 x 675.
    return m_viewRect.size() * devicePixelRatioF();
}

void QBaseVideoWindow::placeView(const QRect& r)
{
    // The rectangle is kept even without a view, because createView applies it to the view it
    // makes later.
    m_viewRect = r;
    if (QWidget* view = displayView())
        view->setGeometry(r);
}

WId QBaseVideoWindow::getWId()
{
    QWidget* view = displayView();
    // Gives 0 before the first show. winId makes Qt create a native window for the view if it has
    // none.
    return view ? view->winId() : 0;
}

// Fits the picture into the window with its proportions kept and centres it. A size that is not
// positive leaves the view where it was.
void QBaseVideoWindow::setVideoSize(int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    m_width = w;
    m_height = h;
    const int W = width();
    const int H = height();
    int vw = W;
    int vh = H;
    // A picture wider in proportion than the window takes the full width, otherwise the full
    // height. For 1920 x 1080 in a window of 800 x 600, 1.78 is more than 1.33, so the height
    // becomes 1080 * 800 / 1920 = 450 and the view sits at (0, 75). For 600 x 800 in the same
    // window the width becomes 600 * 600 / 800 = 450, at x = 175.
    if (float(double(w) / h) > float(double(W) / H))
        vh = int(double(h) * W / w);
    else
        vw = int(double(w) * H / h);
    placeView(QRect((W - vw) / 2, (H - vh) / 2, vw, vh));
}

// Shows a packed picture, or parks it while there is no view. It may run on another thread than
// createView, hence the atomic kind and the lock.
void QBaseVideoWindow::showImage(unsigned char* data, int width, int height, int bytesPerLine)
{
    switch (m_kind.load(std::memory_order_acquire)) {
    case 1:
        m_view->showImage(data, unsigned(width), unsigned(height), unsigned(bytesPerLine));
        return;
    case 2:
        m_imageView->showImage(data, unsigned(width), unsigned(height), unsigned(bytesPerLine));
        return;
    default:
        break;
    }
    // Sizes and stride are checked before the copy below reads the buffer. Null data passes the
    // check on purpose, since it clears the parked frame.
    if (data && (!zvvideo::packedFrameFits(width, height, bytesPerLine)))
        return;
    QMutexLocker lock(&m_earlyMutex);
    // The view may have been created between the first look at m_kind and taking the lock, so the
    // kind is read again. The second call then takes a direct branch, as the kind does not go back
    // to 0.
    if (m_kind.load(std::memory_order_acquire) != 0) {
        // Released before the call, so the drawing is not done with the mutex held.
        lock.unlock();
        showImage(data, width, height, bytesPerLine);
        return;
    }
    // One slot is enough: a newer frame replaces the parked one, and null data empties it.
    m_early.reset(data ? new ZVVideoFrame(zvvideo::copyPackedFrame(data, width, height, bytesPerLine)) : nullptr);
    m_earlyPlanar = false;
}

// The counterpart of showImage for three separate planes, with the same check, lock and second
// look at the kind.
void QBaseVideoWindow::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    switch (m_kind.load(std::memory_order_acquire)) {
    case 1:
        m_view->showYUVImage(planes, width, height, lineSizes);
        return;
    case 2:
        m_imageView->showYUVImage(planes, width, height, lineSizes);
        return;
    default:
        break;
    }
    if (planes && !zvvideo::yuvFrameFits(planes, width, height, lineSizes))
        return;
    QMutexLocker lock(&m_earlyMutex);
    if (m_kind.load(std::memory_order_acquire) != 0) {
        lock.unlock();
        showYUVImage(planes, width, height, lineSizes);
        return;
    }
    m_early.reset(planes ? new ZVVideoFrame(zvvideo::copyYuvFrame(planes, width, height, lineSizes)) : nullptr);
    // Tells createView to replay the parked frame through showYUVImage with its three planes and
    // line sizes.
    m_earlyPlanar = true;
}

QRect QBaseVideoWindow::getVideoViewRect() const
{
    return m_viewRect;
}

// Parks the view at one pixel far to the right, so the old picture is out of sight and drawSize
// gives no size. The next setVideoSize with a valid size brings it back.
void QBaseVideoWindow::resetPlayView()
{
    placeView(QRect(4000, 430, 1, 1));
}

// Clears the existing view and also drops a parked frame, so a picture of the previous player is
// not replayed when the window is first shown.
void QBaseVideoWindow::resetOpenGl()
{
    if (m_view)
        m_view->reset();
    if (m_imageView)
        m_imageView->reset();
    QMutexLocker lock(&m_earlyMutex);
    m_early.reset();
}

void QBaseVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the bands that stay free beside or above and below the fitted view.
    painter.fillRect(rect(), m_bgColor);
}

// ---------------------------------------------------------------------------
// Frame callbacks

uint32_t VideoFrameLoopCall(void* user, void* frame)
{
    // The user pointer is the widget that setFrameHandles registered as QBasePlayWidget*, so it
    // must be cast back to exactly that type. The result is 1 when the pixel format was accepted
    // and 0 otherwise.
    auto* widget = static_cast<QBasePlayWidget*>(user);
    return widget && widget->drawVideoFrame(frame) ? 1u : 0u;
}

uint32_t VideoOriginalFrameLoopCall(void* user, void* frame)
{
    auto* widget = static_cast<QBasePlayWidget*>(user);
    return widget && widget->DrawOrignalVideoFrame(frame) ? 1u : 0u;
}

// ---------------------------------------------------------------------------
// QBasePlayWidget

QBasePlayWidget::QBasePlayWidget(QWidget* parent, bool finishNotify) : QZVWidget(parent), m_finishNotify(finishNotify)
{
    // Must exist before InitWgt, which connects its signals.
    m_openThread = new QPlayerOpenThread(this);
    setFocusPolicy(Qt::ClickFocus);
    InitWgt();
}

void QBasePlayWidget::InitWgt()
{
    m_preview = new QBaseVideoWindow(this);
    m_preview->setWindowFlags(m_preview->windowFlags() | Qt::FramelessWindowHint);
    m_preview->show();

    m_screenThread = new QTheadTimer(this);
    connect(m_screenThread, &QTheadTimer::emitTimerUpdata, this, &QBasePlayWidget::updataScreenTimer);

    auto* audio = new QBaseAudioDataWidget(this);
    setAudioDataWidget(audio);
    // Mouse events pass through the waveform to the widget below it.
    audio->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    audio->hide();

    connect(m_openThread, &QPlayerOpenThread::emitStartOpen, this, &QBasePlayWidget::onStartOpenPlayer);
    connect(m_openThread, &QPlayerOpenThread::emitFinishOpen, this, &QBasePlayWidget::onFinishOpenPlayer);
}

QBasePlayWidget::~QBasePlayWidget()
{
    // The player goes first, so no frame callback reaches a deleted window.
    if (m_player) {
        KXCodec_PlayerStop(m_player);
        KXCodec_PlayerRelease(m_player);
        m_player = nullptr;
    }
    // The External flags mark parts that were handed in: those are left alone, while the widget's
    // own parts are deleted here.
    if (!m_audioExternal)
        delete m_audio;
    m_audio = nullptr;
    delete m_screenThread;
    m_screenThread = nullptr;
    if (!m_previewExternal)
        delete m_preview;
    m_preview = nullptr;
    if (!m_originalExternal)
        delete m_original;
    m_original = nullptr;
    if (m_ownsOpenThread && m_openThread) {
        // The open has to be ended before its thread object is deleted, and a player it had
        // already opened is released along the way.
        dropPendingOpen(true);
        delete m_openThread;
        m_openThread = nullptr;
    } else if (m_openThread) {
        disconnect(m_openThread, nullptr, this, nullptr);
    }
    delete m_programIndex;
    m_playTimer.stop();
    m_audioTimer.stop();
    m_screenTimer.stop();
}

// Connects the bar's signals to this widget. The other direction is not a connection: the widget
// calls the bar through m_control, which may be null when there is no bar.
void QBasePlayWidget::setPlayControlWgt(QBasePlayControl* control)
{
    if (!control)
        return;
    m_control = control;
    connect(control, &QBasePlayControl::emitPlay, this, &QBasePlayWidget::OnPlay);
    connect(control, &QBasePlayControl::emitPause, this, &QBasePlayWidget::OnPause);
    connect(control, &QBasePlayControl::emitStop, this, &QBasePlayWidget::OnStop);
    connect(control, &QBasePlayControl::emitProgressChange, this, &QBasePlayWidget::progressValueChange);
    connect(control, &QBasePlayControl::emitVolumeChange, this, &QBasePlayWidget::volumeValueChange);
    connect(control, &QBasePlayControl::emitFrameStepUp, this, &QBasePlayWidget::frameStepUp);
    connect(control, &QBasePlayControl::emitFrameStepDown, this, &QBasePlayWidget::frameStepDown);
    connect(control, &QBasePlayControl::emitBeginSeekAsync, this, &QBasePlayWidget::BeginAsyncSeek);
    connect(control, &QBasePlayControl::emitEndSeekAsync, this, &QBasePlayWidget::EndAsyncSeek);
    connect(control, &QBasePlayControl::emitRendererVolumeChange, this, &QBasePlayWidget::rendererVolumeValueChange);
    connect(control, &QBasePlayControl::emitScreenShot, this, &QBasePlayWidget::OnSnapshot);
}

void QBasePlayWidget::startUpdata(int ms)
{
    if (m_screenThread)
        m_screenThread->startTimer(ms);
}

void QBasePlayWidget::stopUpdata()
{
    if (m_screenThread)
        m_screenThread->stopTimer();
}

bool QBasePlayWidget::isActiveUpdata()
{
    return m_screenThread && m_screenThread->isActive();
}

// While not playing, the picture is drawn again when it changes, not on a tick: a
// seek, a stop, another drawing size show it here, and the engine draws it after
// each change of the player's settings (show-when-setting). A tick would keep the
// program and the engine's worker busy for a picture that stands still.
void QBasePlayWidget::showStillPicture()
{
    if (m_player && !isPlaying())
        KXCodec_PlayerShowVideoFrame(m_player);
}

// --- opening ----------------------------------------------------------------

bool QBasePlayWidget::setPlayFile(QString path, uint a, uint b, QPlayerParamInfo* param)
{
    return setPlayFileForKey(path, 0, a, b, param);
}

// Stops and releases the old player, then opens the new file either on the open thread or in
// place. The result is true in both cases and does not say that the file can be played: a failed
// open leaves m_player null and is reported by OpenFinishSet.
bool QBasePlayWidget::setPlayFileForKey(QString path, uint key, uint a, uint b, QPlayerParamInfo* param)
{
    OnStop();
    m_openA = 0;
    m_openB = 0;
    if (m_player) {
        KXCodec_PlayerRelease(m_player);
        m_player = nullptr;
    }
    delete m_programIndex;
    // The index is copied because an asynchronous open needs it later, in OpenFinishSet, when the
    // caller's param may be gone. Without a param the selection is skipped there.
    m_programIndex = param ? new uint32_t(param->programIndex) : nullptr;
    m_openA = a;
    // When b is not zero, previewVideoSize answers with a by b instead of asking the player.
    m_openB = b;
    m_openPath = path;
    showOpenFailure(QString());

    // An earlier open still under way is waited for here, before the thread is given the next
    // file.
    dropPendingOpen(false);
    if (m_asyncOpen && m_openThread) {
        // Set before the thread gets the file, because onFinishOpenPlayer ignores a finish while
        // this flag is false.
        m_asyncOpenPending = true;
        m_openThread->setPlayFileForKey(path, key, a, b);
        return true;
    }
    if (m_openThread) {
        m_player = m_openThread->creatOpenPlayer(path, key, a, b);
    } else {
        // Without a thread object a temporary one does the work in place; the player it returns is
        // kept after the opener is gone.
        QPlayerOpenThread opener;
        m_player = opener.creatOpenPlayer(path, key, a, b);
    }
    OpenFinishSet();
    return true;
}

// The thread forgets its player when the next open starts, so a player it
// opened that the widget never took over is released here.
void QBasePlayWidget::dropPendingOpen(bool abort)
{
    // With abort the running open is cut short, as its thread is about to be replaced or deleted;
    // without it the open runs to its end. In both cases this call blocks until the thread is
    // done.
    if (!m_openThread || !m_asyncOpenPending)
        return;
    if (abort)
        m_openThread->abortAndWait();
    else
        m_openThread->wait();
    if (KXCodecPlayerHandle pending = m_openThread->getPlayer())
        KXCodec_PlayerRelease(pending);
    // A finish signal of the dropped open may still be queued. With the flag cleared,
    // onFinishOpenPlayer returns at once for it.
    m_asyncOpenPending = false;
}

void QBasePlayWidget::onStartOpenPlayer()
{
    // The old picture is moved out of sight for the time of the open; ResizeVideoWindow brings the
    // views back once a player is there.
    if (m_preview)
        m_preview->resetPlayView();
    if (m_original)
        m_original->resetPlayView();
    emit emitPlayerOpenStart();
    if (m_control)
        m_control->setPlayerOpenStart();
}

void QBasePlayWidget::onFinishOpenPlayer()
{
    if (m_openThread) {
        // Finishes arrive queued: one that comes while a newer open runs, or
        // after its player was taken or dropped, has nothing left to hand over.
        if (m_openThread->isRunning() || !m_asyncOpenPending)
            return;
        m_asyncOpenPending = false;
        // setPlayObject may have put in another player while the open ran. Its reference is given
        // back before the pointer is overwritten.
        if (m_player)
            KXCodec_PlayerRelease(m_player);
        m_player = m_openThread->getPlayer();
    }
    // The result is not looked at: the bar and the listeners hear of the finish after a failed
    // open too, and the failure itself is shown on the label.
    OpenFinishSet();
    if (m_control)
        m_control->setPlayerOpenFinish();
    emit emitPlayerOpenFinish();
}

QString QBasePlayWidget::unplayableReason(const QString& path)
{
    const QFileInfo fi(path);
    // The checks go from the plainest cause to the vaguest. The last text is what remains when the
    // file exists, can be read and has content, yet no player came of it.
    if (path.isEmpty() || !fi.exists())
        return tr("the file is missing.");
    if (!fi.isFile())
        return tr("it is not a file.");
    if (!fi.isReadable())
        return tr("it cannot be read.");
    if (fi.size() == 0)
        return tr("the file is empty.");
    return tr("it is damaged, cut short or not a media file.");
}

// Shows the text over the whole widget, or hides the label when the text is empty. The label is
// made at the first failure and used again after that.
void QBasePlayWidget::showOpenFailure(const QString& text)
{
    m_openFailure = text;
    if (text.isEmpty()) {
        if (m_failLabel)
            m_failLabel->hide();
        return;
    }
    if (!m_failLabel) {
        m_failLabel = new QLabel(this);
        m_failLabel->setObjectName("playerOpenFailure");
        m_failLabel->setAlignment(Qt::AlignCenter);
        m_failLabel->setWordWrap(true);
        m_failLabel->setStyleSheet("QLabel { color: #E0E0E0; background: black; padding: 12px; }");
    }
    m_failLabel->setText(text);
    m_failLabel->setGeometry(rect());
    m_failLabel->raise();
    m_failLabel->show();
}

// Common end of synchronous and asynchronous opens. Without a player it clears what the last file
// left behind and shows the reason; with one it sets the player up and shows its first picture.
bool QBasePlayWidget::OpenFinishSet()
{
    if (!m_player) {
        // Nothing of the file shown before may stay: its picture, time or position.
        stopUpdata();
        m_playTimer.stop();
        m_audioTimer.stop();
        if (m_preview)
            m_preview->resetPlayView();
        if (m_original)
            m_original->resetPlayView();
        showAudioDataDlg(false);
        showPlayOrPause(false);
        setCtrlProgress(0.0);
        showTime(0);
        // An empty path means that no file was asked for, so no failure is shown.
        if (!m_openPath.isEmpty())
            showOpenFailure(tr("This file cannot be played: %1").arg(unplayableReason(m_openPath)));
        return false;
    }
    showOpenFailure(QString());
    // A return of 0 counts as failure to select the program, and the player is given up before the
    // callbacks are registered on it.
    if (m_programIndex && KXCodec_PlayerSetProgrIndex(m_player, int32_t(*m_programIndex)) == 0) {
        if (m_preview)
            m_preview->resetPlayView();
        if (m_original)
            m_original->resetPlayView();
        KXCodec_PlayerRelease(m_player);
        m_player = nullptr;
        return false;
    }
    resetPlayerView();
    KXCodec_PlayerShowVideoFrame(m_player);
    KXCodec_PlayerSetTimeInterval(m_player, 50000);
    KXCodec_PlayerEnableShowWhenSetting(m_player, 1);
    m_drawSize = QSize(-1, -1); // the new player draws at the view's size from its next picture
    applyVolumes();
    // Needs the player, whose picture size decides the place of the views; this also ends their
    // parking.
    ResizeVideoWindow();
    showTime(0);
    IsNoVideoSet();
    return true;
}

// A new player does not know the volumes chosen earlier, so both are sent again. Just one of the
// two reaches it, because volumeValueChange and rendererVolumeValueChange return early on opposite
// states of m_rendererVolumeEnabled.
void QBasePlayWidget::applyVolumes()
{
    setCtrlVolume(m_volume);
    volumeValueChange(m_volume);
    setCtrlRendererVolume(m_rendererVolume);
    rendererVolumeValueChange(m_rendererVolume);
}

void QBasePlayWidget::resetPlayerView()
{
    if (m_player)
        InitPayerView();
}

void QBasePlayWidget::InitPayerView()
{
    setFrameHandles();
    if (m_preview)
        m_preview->resetOpenGl();
    if (m_original)
        m_original->resetOpenGl();
}

// The source picture is asked for only while a window shows it: the engine
// converts and copies a full-size picture for that callback on every frame.
void QBasePlayWidget::setFrameHandles()
{
    if (!m_player)
        return;
    KXCodec_PlayerSetVideoFrameHandle(m_player, VideoFrameLoopCall, this);
    if (m_original)
        KXCodec_PlayerSetOriginalVideoFrameHandle(m_player, VideoOriginalFrameLoopCall, this);
    else
        KXCodec_PlayerSetOriginalVideoFrameHandle(m_player, nullptr, nullptr);
}

// Shows a player that was opened elsewhere, from seekTime on, which counts from the start of the
// section if one is set. A null player changes nothing.
void QBasePlayWidget::setPlayObject(void* play, qlonglong seekTime)
{
    if (!play)
        return;
    showOpenFailure(QString());
    OnStop();
    m_openA = 0;
    m_openB = 0;
    if (m_player)
        KXCodec_PlayerRelease(m_player);
    // The widget takes its own reference, so it can release the player like one it opened itself.
    m_player = KXCodec_PlayerReference(play);
    resetPlayerView();
    KXCodec_PlayerStop(m_player);
    seekPlayerTime(seekTime);
    KXCodec_PlayerShowVideoFrame(m_player);
    KXCodec_PlayerSetTimeInterval(m_player, 50000);
    KXCodec_PlayerEnableShowWhenSetting(m_player, 1);
    m_drawSize = QSize(-1, -1); // the new player draws at the view's size from its next picture
    applyVolumes();
    ResizeVideoWindow();
    playPosChange(seekTime, playDuration());
    showTime(qulonglong(seekTime));
    IsNoVideoSet();
}

void QBasePlayWidget::playObjChange(void* play, qlonglong seekTime)
{
    setPlayObject(play, seekTime);
}

void QBasePlayWidget::IsNoVideoSet()
{
    // Video has precedence: the waveform is shown just for media that has sound and no video.
    if (isHaveVideoAudio(true)) {
        showAudioDataDlg(false);
        setFrameBtnEnable(false);
        return;
    }
    if (isHaveVideoAudio(false)) {
        showAudioDataDlg(true);
        // Level blocks are collected only when asked for; the waveform needs them.
        KXCodec_PlayerEnableAudioWaveData(m_player, 1);
    }
    setFrameBtnEnable(true);
}

// Waveforms and video windows exclude each other. OnPlay relies on this: it starts the waveform
// timer when the waveform is not hidden.
void QBasePlayWidget::showAudioDataDlg(bool show)
{
    if (m_audio)
        m_audio->setVisible(show);
    if (m_originalAudio)
        m_originalAudio->setVisible(show);
    if (m_preview)
        m_preview->setVisible(!show);
    if (m_original)
        m_original->setVisible(!show);
}

// --- windows and waveform widgets ----------------------------------------------

void QBasePlayWidget::setVideoPreviewWgt(QBaseVideoWindow* w)
{
    if (!m_previewExternal)
        delete m_preview;
    // From here on the window belongs to the caller, and neither a later call nor the destructor
    // deletes it.
    m_previewExternal = true;
    m_preview = w;
    if (w)
        w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
}

void QBasePlayWidget::setVideoOriginalWgt(QBaseVideoWindow* w)
{
    if (m_original != w && !m_originalExternal)
        delete m_original;
    m_original = w;
    if (w)
        w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
    // Starts or ends the delivery of source pictures, depending on whether there is a window for
    // them now.
    setFrameHandles();
}

void QBasePlayWidget::createVideoOriginalWgt()
{
    if (!m_originalExternal)
        delete m_original;
    m_originalExternal = false;
    m_original = new QBaseVideoWindow(this);
    m_original->setWindowFlags(m_original->windowFlags() | Qt::FramelessWindowHint);
    m_original->show();
    setFrameHandles();
    // The waveform is made once and stays when the window is created anew.
    if (!m_originalAudio) {
        auto* audio = new QBaseAudioDataWidget(this);
        setOriginalAudioDataWidget(audio);
        audio->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        audio->hide();
        m_originalAudioExternal = false;
    }
}

void QBasePlayWidget::setAudioDataWidget(QBaseAudioDataWidget* w)
{
    // Handing in the current widget again must do nothing: it would otherwise be deleted and then
    // used, or connected twice and fed each block two times.
    if (w == m_audio)
        return;
    if (!m_audioExternal)
        delete m_audio;
    m_audio = w;
    if (w) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        connect(this, &QBasePlayWidget::emitAudioData, w, &QBaseAudioDataWidget::setAudioData);
    }
}

void QBasePlayWidget::setOriginalAudioDataWidget(QBaseAudioDataWidget* w)
{
    if (w == m_originalAudio)
        return;
    if (!m_originalAudioExternal)
        delete m_originalAudio;
    m_originalAudio = w;
    if (w) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        connect(this, &QBasePlayWidget::emitAudioData, w, &QBaseAudioDataWidget::setAudioData);
    }
}

void QBasePlayWidget::setAudioDataWidgetMargin(QMargins m)
{
    m_audioMargins = m;
    resetControlLocation();
}

void QBasePlayWidget::setPlayWgtMargin(QMargins m)
{
    m_playMargins = m;
    resetControlLocation();
}

void QBasePlayWidget::setPlayerOpenThread(QPlayerOpenThread* thread, bool owned)
{
    if (thread == m_openThread)
        return;
    // Has to come before m_openThread changes, since it waits on the old thread and collects that
    // thread's player. A null thread is allowed; files are then opened in place.
    dropPendingOpen(true);
    if (m_ownsOpenThread)
        delete m_openThread;
    m_ownsOpenThread = owned;
    m_openThread = thread;
    if (thread) {
        connect(thread, &QPlayerOpenThread::emitStartOpen, this, &QBasePlayWidget::onStartOpenPlayer);
        connect(thread, &QPlayerOpenThread::emitFinishOpen, this, &QBasePlayWidget::onFinishOpenPlayer);
    }
}

// --- queries ---------------------------------------------------------------------

bool QBasePlayWidget::isHaveVideoAudio(bool video)
{
    if (!m_player)
        return false;
    return (video ? KXCodec_PlayerHasVideo(m_player) : KXCodec_PlayerHasAudio(m_player)) != 0;
}

bool QBasePlayWidget::isPlaying()
{
    return m_player && KXCodec_PlayerIsRunning(m_player) != 0;
}

qlonglong QBasePlayWidget::playDuration()
{
    // 1 instead of 0 keeps the length usable as a divisor when there is no player. With one, a
    // section's own length has precedence over that of the file.
    if (!m_player)
        return 1;
    if (m_sectionDuration > 0)
        return m_sectionDuration;
    return qlonglong(KXCodec_PlayerGetDuration(m_player));
}

bool QBasePlayWidget::getIsSectionPlayer()
{
    return m_sectionStart != 0 || m_sectionDuration != 0;
}

qlonglong QBasePlayWidget::getPlayerCurrentTime()
{
    if (!m_player)
        return 0;
    const uint64_t t = KXCodec_PlayerGetPlayTime(m_player);
    // 0 is passed on as it is, without taking off the section start: with a start of 5000 it would
    // become -5000. playUpdataTimer reads 0 as no position to show.
    if (t == 0)
        return 0;
    return qlonglong(t) - m_sectionStart;
}

bool QBasePlayWidget::seekPlayerTime(qlonglong t)
{
    if (!m_player)
        return false;
    // Times in this widget count from the section start, and the engine's from the start of the
    // file. With a start of 5000, a seek to 200 asks the engine for 5200, and getPlayerCurrentTime
    // turns 5200 back into 200.
    const bool sought = KXCodec_PlayerSeek(m_player, uint64_t(t + m_sectionStart)) != 0;
    if (sought)
        showStillPicture();
    return sought;
}

void QBasePlayWidget::setPlaySection(qlonglong start, qlonglong duration)
{
    // This just stores the range; it applies from the next seek or tick. Two zeros switch the
    // section off.
    m_sectionStart = start;
    m_sectionDuration = duration;
}

QSize QBasePlayWidget::previewVideoSize(void* player)
{
    if (m_openB != 0)
        return QSize(int(m_openA), int(m_openB));
    void* p = player ? player : m_player;
    // With neither b nor a player the height is 0, which setVideoSize refuses, so the view keeps
    // its place.
    if (!p)
        return QSize(int(m_openA), int(m_openB));
    QSize size(KXCodec_PlayerGetVideoWidth(p), KXCodec_PlayerGetVideoHeight(p));
    const int ax = KXCodec_PlayerGetVideoAspectRatioX(p);
    const int ay = KXCodec_PlayerGetVideoAspectRatioY(p);
    // The aspect ratio stands in for the size, since proportions are what places the view: 16 by 9
    // gives the same 800 x 450 as 1920 by 1080. It also corrects videos whose pixels are not
    // square.
    if (ax != 0 && ay != 0)
        size = QSize(ax, ay);
    return size;
}

// --- talking to the bar ------------------------------------------------------------

void QBasePlayWidget::showPlayOrPause(bool bPlay)
{
    if (m_control)
        m_control->showPlayOrPause(bPlay);
}

void QBasePlayWidget::playFinished()
{
    if (m_control)
        m_control->playFinished();
}

void QBasePlayWidget::setCtrlProgress(double value)
{
    if (m_control)
        m_control->setPlayProSlider(value);
}

void QBasePlayWidget::setCtrlVolume(uint value)
{
    if (m_control)
        m_control->setPlayVolumeSlider(value);
}

void QBasePlayWidget::setCtrlRendererVolume(uint value)
{
    if (m_control)
        m_control->setPlayRendererVolumeSlider(value);
}

void QBasePlayWidget::setFrameBtnEnable(bool bEnable)
{
    if (m_control)
        m_control->setFrameBtnEnable(bEnable);
}

void QBasePlayWidget::showTime(qulonglong t)
{
    if (m_control)
        m_control->setPlayLabelTime(t, qulonglong(playDuration()));
}

// --- transport ---------------------------------------------------------------------

void QBasePlayWidget::OnPlay()
{
    if (!m_player) {
        // Nothing to play: the button stays Play, no clock runs.
        showPlayOrPause(false);
        return;
    }
    showPlayOrPause(true);
    // Playback ran to its end before. Stopping first makes Play begin again instead of resuming at
    // the end.
    if (m_atEnd)
        KXCodec_PlayerStop(m_player);
    KXCodec_PlayerPlay(m_player);
    m_atEnd = false;
    // While playing, the frames come through the callbacks, so the tick that redraws the picture
    // is not needed.
    if (isActiveUpdata())
        stopUpdata();
    if (m_audio && !m_audio->isHidden() && !m_audioTimer.isActive())
        m_audioTimer.start(50, this);
    if (!m_playTimer.isActive())
        m_playTimer.start(50, this);
}

void QBasePlayWidget::OnPause()
{
    showPlayOrPause(false);
    m_atEnd = false;
    // The timers keep running when the engine does not confirm the pause, so the bar goes on
    // following the player.
    if (m_player && KXCodec_PlayerPause(m_player) != 0) {
        m_playTimer.stop();
        m_audioTimer.stop();
        emit emitAudioData(nullptr, 0);
    }
}

void QBasePlayWidget::OnStop()
{
    showPlayOrPause(false);
    m_atEnd = false;
    if (!m_player)
        return;
    // A section must go back to its own start, not to that of the file, so it is paused and sought
    // to 0, which seekPlayerTime shifts by the section start. The seek also shows the still
    // picture.
    if (getIsSectionPlayer()) {
        KXCodec_PlayerPause(m_player);
        seekPlayerTime(0);
    } else {
        KXCodec_PlayerStop(m_player);
        showStillPicture(); // the picture at the start
    }
    m_playTimer.stop();
    m_audioTimer.stop();
    showTime(0);
    setCtrlProgress(0.0);
    emit emitAudioData(nullptr, 0);
}

void QBasePlayWidget::OnClose()
{
    if (!m_player)
        return;
    KXCodec_PlayerStop(m_player);
    KXCodec_PlayerRelease(m_player);
    m_player = nullptr;
}

// Brings the bar up to date and notices the end. It runs on the play timer and is also called
// directly after a frame step, when that timer is stopped.
void QBasePlayWidget::playUpdataTimer()
{
    if (!m_player)
        return;
    bool finished = KXCodec_PlayerIsCompleted(m_player) != 0;
    // The engine knows nothing of the section's end, so it is found here. With start 5000 and
    // length 2000, an engine time of 7100 gives 2100, which is past 2000, and the player is set
    // back to 7000.
    if (getIsSectionPlayer() && getPlayerCurrentTime() >= playDuration()) {
        // Reaching the end counts as finished just while the player runs. A paused picture
        // standing at the end, as after a frame step, does not report the end again.
        finished = finished || KXCodec_PlayerIsRunning(m_player) == 1;
        seekPlayerTime(playDuration());
    }
    const qlonglong d = playDuration();
    const qlonglong d1 = d == 0 ? 1 : d;
    if (finished) {
        playPosChange(d, d1);
        showTime(qulonglong(d));
        if (m_preview)
            m_preview->update();
        // OnPause clears m_atEnd, so it has to come before the flag is set below.
        OnPause();
        if (m_finishNotify)
            playFinished();
        else
            m_atEnd = true;
        return;
    }
    const qlonglong c = getPlayerCurrentTime();
    if (c == 0)
        return;
    // The position is capped at the length, so 10050 of 10000 gives 100 percent and not 100.5.
    playPosChange(std::min(c, d1), d1);
    showTime(qulonglong(c));
    if (m_preview)
        m_preview->update();
}

void QBasePlayWidget::playPosChange(qlonglong pos, qlonglong len)
{
    // The bar is given percent: 2500 of 10000 gives 25.0.
    setCtrlProgress(pos * 100.0 / double(len == 0 ? 1 : len));
}

void QBasePlayWidget::progressValueChange(double value)
{
    if (!m_player)
        return;
    if (KXCodec_PlayerIsCompleted(m_player) != 0)
        KXCodec_PlayerStop(m_player);
    // Here value is a fraction of the length, not percent as in setCtrlProgress: 0.25 of 8000
    // gives 2000.
    const qlonglong t = qlonglong(double(playDuration()) * value);
    seekPlayerTime(t);
    // Left set, the flag would make the next OnPlay stop the player first and lose the position
    // just chosen.
    m_atEnd = false;
    showTime(qulonglong(t));
}

void QBasePlayWidget::BeginAsyncSeek()
{
    if (m_player)
        KXCodec_PlayerBeginAsyncSeek(m_player, 2000000);
}

void QBasePlayWidget::EndAsyncSeek()
{
    if (m_player)
        KXCodec_PlayerEndAsyncSeek(m_player);
}

void QBasePlayWidget::frameStepUp()
{
    if (!m_player)
        return;
    // Pausing stops the play timer, so the bar is refreshed by hand after the step.
    OnPause();
    KXCodec_PlayerFrameStep(m_player, 1);
    playUpdataTimer();
}

void QBasePlayWidget::frameStepDown()
{
    if (!m_player)
        return;
    OnPause();
    KXCodec_PlayerFrameStep(m_player, -1);
    playUpdataTimer();
}

void QBasePlayWidget::volumeValueChange(uint value)
{
    // With the renderer volume enabled, this slider neither changes the stored value nor reaches
    // the player.
    if (m_rendererVolumeEnabled)
        return;
    m_volume = value;
    if (m_player) {
        // The volume changes while the sound is muted. The player is unmuted afterwards in each
        // case, even if it was muted before the call.
        KXCodec_PlayerSetMute(m_player, 1);
        KXCodec_PlayerSetAudioVolume(m_player, value);
        KXCodec_PlayerSetMute(m_player, 0);
    }
}

void QBasePlayWidget::rendererVolumeValueChange(uint value)
{
    if (!m_rendererVolumeEnabled)
        return;
    m_rendererVolume = value;
    if (m_player) {
        KXCodec_PlayerSetMute(m_player, 1);
        KXCodec_PlayerSetAudioVolume(m_player, value);
        KXCodec_PlayerSetMute(m_player, 0);
    }
}

// --- ticks ---------------------------------------------------------------------------

void QBasePlayWidget::updataScreenTimer()
{
    if (!m_player)
        return;
    // A tick that arrives after stopUpdata draws nothing, nor does one while the preview is
    // hidden, as it is when the waveform takes its place.
    if ((!m_preview || m_preview->isVisible()) && isActiveUpdata())
        KXCodec_PlayerShowVideoFrame(m_player);
}

void QBasePlayWidget::updataAudioDataTime()
{
    if (!m_player)
        return;
    KXCodecWaveData* block = KXCodec_PlayerGetAudioWaveData(m_player, 1);
    if (block) {
        uint32_t rate = 0;
        // memcpy reads the number without needing the address to be aligned for a uint32_t.
        std::memcpy(&rate, block + 24, sizeof rate);
        emit emitAudioData(block, int(rate / 2));
    }
    // The block is given back right after the signal, so receivers must use it during the call. A
    // queued connection would read it after it was freed.
    KXCodec_PlayerFreeAudioWaveData(m_player, block);
}

void QBasePlayWidget::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_playTimer.timerId())
        playUpdataTimer();
    else if (e->timerId() == m_screenTimer.timerId())
        updataScreenTimer();
    else if (e->timerId() == m_audioTimer.timerId())
        updataAudioDataTime();
    else
        QZVWidget::timerEvent(e);
}

// --- pictures --------------------------------------------------------------------------

bool QBasePlayWidget::drawVideoFrame(void* frame)
{
    return drawVideoFrame(frame, m_preview);
}

bool QBasePlayWidget::DrawOrignalVideoFrame(void* frame)
{
    return drawVideoFrame(frame, m_original);
}

// Hands the picture to the window in the form its pixel format needs. A missing window still
// counts as handled; the result is false just for a format other than the two known here.
bool QBasePlayWidget::drawVideoFrame(void* frame, QBaseVideoWindow* window)
{
    const int format = KXCodec_FrameGetVideoFormat(frame);
    const int w = KXCodec_FrameGetVideoWidth(frame);
    const int h = KXCodec_FrameGetVideoHeight(frame);
    if (format == KX_PIX_YUV420P) {
        if (window) {
            unsigned char* planes[3];
            int lines[3];
            for (uint32_t i = 0; i < 3; ++i) {
                planes[i] = KXCodec_FrameGetVideoData(frame, i);
                // Each plane has its own stride, which can be larger than the visible width, so it
                // is passed along and not worked out from w.
                lines[i] = KXCodec_FrameGetVideoStride(frame, i);
            }
            window->showYUVImage(planes, w, h, lines);
        }
        return true;
    }
    if (format == KX_PIX_BGRA) {
        if (window)
            window->showImage(KXCodec_FrameGetVideoData(frame, 0), w, h, KXCodec_FrameGetVideoStride(frame, 0));
        return true;
    }
    return false;
}

// --- layout ----------------------------------------------------------------------------

void QBasePlayWidget::resetControlLocation()
{
    if (m_failLabel)
        m_failLabel->setGeometry(rect());
    const int W = width();
    const int H = height();
    const QMargins& m = m_playMargins;
    // QRect built from two points includes both of them, hence the - 1 on the right and bottom
    // edges.
    QRect play(QPoint(m.left(), m.top()), QPoint(W - 1 - m.right(), H - 1 - m.bottom()));
    const int w = play.width();
    if (m_original) {
        // The two windows share the width with a gap of 10 pixels. With W = 1010 and no margins,
        // this one covers 510 to 1009 and the preview 0 to 499, 500 pixels each.
        m_original->setGeometry(QRect(QPoint(m.left() + w / 2 + 5, m.top()), QPoint(W - 1 - m.right(), H - 1 - m.bottom())));
        play.setRight((W - 1 - m.right()) - w / 2 - 5);
    }
    if (m_originalAudio) {
        const int w2 = play.width();
        m_originalAudio->setGeometry(QRect(QPoint(m.left() + w2 / 2 + 5, m.top()), QPoint(play.right(), play.bottom())));
    }
    if (m_preview)
        m_preview->setGeometry(play);
    if (m_audio)
        m_audio->setGeometry(rect().marginsRemoved(m_audioMargins));
    // Comes after the windows have their new geometry, because the views are fitted to the width
    // and height of those windows.
    ResizeVideoWindow();
    if (m_player && m_resizeShowFrame)
        KXCodec_PlayerShowVideoFrame(m_player);
}

void QBasePlayWidget::ResizeVideoWindow()
{
    const QSize s = previewVideoSize(nullptr);
    if (m_preview)
        m_preview->setVideoSize(s);
    if (m_original)
        m_original->setVideoSize(s);
    // Last, because the drawing size is read from the view that was just placed.
    sendDrawSize();
}

// The engine draws the pictures at the size they are shown at, in one
// conversion, instead of handing over the open size for the view to scale.
void QBasePlayWidget::sendDrawSize()
{
    if (!m_player)
        return;
    const QSize s = m_preview ? m_preview->drawSize() : QSize();
    // -1 by -1 is sent while the preview is missing or its view is parked, when there is no size
    // to draw at.
    KXCodec_PlayerSetOutputSize(m_player, s.isEmpty() ? -1 : s.width(), s.isEmpty() ? -1 : s.height());
    // The engine is told the size on each call, but a still picture is redrawn just when the size
    // differs. A new player starts from -1 by -1, so its first real size causes one redraw. That
    // value equals an empty QSize(), so a parked view causes none.
    if (s != m_drawSize) {
        m_drawSize = s;
        showStillPicture(); // drawn again at its new size
    }
}

// --- snapshots --------------------------------------------------------------------------

void QBasePlayWidget::setScreenShotsInfo(QString folder, QString prefix, QString format)
{
    // An empty folder switches snapshots off. An empty prefix or format falls back to Snapshot and
    // PNG when the picture is taken.
    m_snapshotFolder = folder;
    m_snapshotPrefix = prefix;
    m_snapshotFormat = format;
}

void QBasePlayWidget::OnSnapshot()
{
    if (m_snapshotFolder.isEmpty())
        return;
    const QString time = QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz");
    const QString format = m_snapshotFormat.isEmpty() ? QString("PNG") : m_snapshotFormat;
    const QString prefix = m_snapshotPrefix.isEmpty() ? QString("Snapshot") : m_snapshotPrefix;
    // The name is the prefix, 17 digits of time down to the millisecond and the format in lower
    // case, so snapshots taken shortly after one another get different names.
    const QString name = QString("%1_%2.%3").arg(prefix, time, format.toLower());
    QDir dir(m_snapshotFolder);
    if (!dir.exists())
        dir.mkpath(".");
    QString path = QString("%1/%2").arg(m_snapshotFolder, name);
    path.replace("\\", "/");
    path.replace("//", "/");
    if (screenShots(path)) {
        emit emitScreenShotsPath(path);
        return;
    }
    // Nothing is listed that was not written; the user is told why.
    const QString reason = m_snapshotReason.isEmpty() ? tr("The picture could not be taken.") : m_snapshotReason;
    KXLog("Error: [History] snapshot to '%s' failed: %s", path.toUtf8().constData(), reason.toUtf8().constData());
    QZVMessageBox::ShowMessageLater(this, tr("The snapshot was not saved.") + "\n" + reason + "\n" + tr("File: %1").arg(path),
                                    QStringLiteral("Zenvora Screen Recorder"), QZVMessageBox::ErrorIcon,
                                    QFlags<QZVMessageBox::ButtonStyle>(9));
}

// Saves the current picture under path and tells whether it was written. The reason for a refusal
// or a failed write is left in m_snapshotReason for OnSnapshot; it stays empty when the engine
// gives no picture or the data cannot be decoded.
bool QBasePlayWidget::screenShots(const QString& path)
{
    if (!m_player)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    // Negative values are raised to 0 before the cast, where they would become huge. The products
    // below are formed in 64 bits so that they cannot overflow.
    const uint64_t ax = uint64_t(std::max(0, KXCodec_PlayerGetVideoAspectRatioX(m_player)));
    const uint64_t ay = uint64_t(std::max(0, KXCodec_PlayerGetVideoAspectRatioY(m_player)));
    if (ax != 0 && ay != 0) {
        const uint64_t vw = uint64_t(std::max(0, KXCodec_PlayerGetVideoWidth(m_player)));
        const uint64_t vh = uint64_t(std::max(0, KXCodec_PlayerGetVideoHeight(m_player)));
        // One side is enlarged to reach the aspect ratio, and the other keeps its pixels. For 720
        // x 480 at 16:9, 480 * 16 = 7680 is more than 720 * 9 = 6480, so the width becomes 853,
        // rounded up to the even 854, and the height stays 480. Without a ratio both stay 0.
        if (vh * ax > vw * ay) {
            width = uint32_t(((vh * ax / ay) + 1) & ~uint64_t(1));
            height = uint32_t(vh);
        } else {
            width = uint32_t(vw);
            height = uint32_t(((vw * ay / ax) + 1) & ~uint64_t(1));
        }
    }
    // A reason left from an earlier snapshot must not be shown for this one.
    m_snapshotReason.clear();
    unsigned char* image = KXCodec_PlayerCaptureVideoImage(m_player, width, height, 0);
    if (!image)
        return false;
    bool ok = false;
    // The data is decoded into the picture's own memory here, so the image can be freed below
    // whatever happens with the file.
    const QImage picture = QImage::fromData(image, int(KXCodec_PlayerGetVideoImageSize(m_player, image)));
    if (ZvSafeWrite::sameFile(path, m_openPath)) {
        // The video being played is checked first, so the user gets this reason and not the
        // general one that the file exists.
        m_snapshotReason = ZvSafeWrite::reasonText(kxsafe::IsSource);
    } else if (QFile::exists(path) || QFileInfo(path).isSymLink()) {
        m_snapshotReason = ZvSafeWrite::reasonText(EEXIST);
    } else if (!picture.isNull()) {
        // The one write road: whole under its name or nothing, never over the video itself.
        const QString format = m_snapshotFormat.isEmpty() ? QString("PNG") : m_snapshotFormat.toUpper();
        ok = ZvSafeWrite::saveImage(picture, path, format.toLatin1().constData(), 100, &m_snapshotReason,
                                    {m_openPath});
    }
    // The branches above do not return, so the image is freed on each way out once it has been
    // obtained.
    KXCodec_PlayerFreeVideoImage(m_player, image);
    return ok;
}

#include "moc_QBasePlayWidget.cpp"
