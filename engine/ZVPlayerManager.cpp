/*
 * Opens a file, DVD, stream or existing engine player, hands its pictures to two surfaces, and
 * turns transport calls into seeks, texts and signals. The open calls end in openCommon, which
 * applies the trim start, the volumes and the frame callbacks kept here, so these can be set
 * before a player exists. While playing, m_timeTimer calls updateTime, which reports the position
 * and ends playback at a trim limit. That timer is also the sign of playing: updataScreen draws
 * nothing while it runs, so it must be stopped before a still picture is wanted. Trim points are
 * absolute media times in microseconds. m_surfaceMutex guards the surface pointers against
 * drawFrame on the engine's thread.
 */
#include "ZVPlayerManager.h"
#include "ZvSafeWrite.h"

#include "ZVFrameClass.h"
#include "ZVInfoClass.h"
#include "ZVPlayerClass.h"
#include "ZVPreviewSurface.h"
#include "ZVPreviewGeometry.h"

#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace zvpreview;


ZVPlayerManager::ZVPlayerManager(QObject* parent)
    : QObject(parent)
{
    // Both timers stay idle until onPlay starts them. They are children of this object, yet the
    // destructor deletes them itself.
    m_timeTimer = new QTimer(this);
    m_waveTimer = new QTimer(this);
    connect(m_timeTimer, &QTimer::timeout, this, &ZVPlayerManager::updateTime);
    connect(m_waveTimer, &QTimer::timeout, this, &ZVPlayerManager::audioDataChanged);
}

ZVPlayerManager::~ZVPlayerManager()
{
    // The player goes first: releasing it joins the engine's threads, so no
    // callback can still be reading this object.
    delete m_player;
    // From here on hasPlayer returns false, so a late call into this object finds no player
    // instead of a deleted one.
    m_player = nullptr;
    delete m_info;
    m_info = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        // One surface can sit in both slots; removeAll is then simply called twice on the same
        // list.
        for (ZVPreviewSurface* surface : {m_original, m_preview})
            if (surface)
                surface->m_managers.removeAll(this);
        m_original = m_preview = nullptr;
    }
    // Deleting a child takes it off its QObject parent's list, so the base destructor does not
    // delete the timers a second time.
    for (QTimer* timer : {m_timeTimer, m_waveTimer}) {
        timer->stop();
        delete timer;
    }
}

// Tells whether the wrapper also holds a created engine player. The wrapper alone is not enough,
// because it stays allocated after openCommon has called Release_Player for a failed open.
bool ZVPlayerManager::hasPlayer() const
{
    return m_player && m_player->IsCreatePlayer();
}

// A player that is already created is kept whatever filePlayer says. A wrapper without one is
// thrown away and built anew, so pointers taken earlier from getPlayerClass must not be kept
// across this call.
bool ZVPlayerManager::createrPlayer(bool filePlayer)
{
    if (hasPlayer())
        return true;
    delete m_player;
    m_player = new ZVPlayerClass(this);
    m_player->Create_Player(filePlayer);
    return m_player->IsCreatePlayer();
}

// Unlike createrPlayer, this reuses a wrapper whose player is not created, and reports nothing.
// Callers learn of a failure from the result of the open call that follows.
void ZVPlayerManager::ensurePlayer()
{
    if (hasPlayer())
        return;
    if (!m_player)
        m_player = new ZVPlayerClass(this);
    m_player->Create_Player(true);
}

bool ZVPlayerManager::setPlayFile(const QString& path, uint width, uint height, uint watermarkCount)
{
    // Stored before the open because openCommon calls resizeVideoWindow, which reads them to size
    // the preview.
    m_resWidth = int32_t(width);
    m_resHeight = int32_t(height);
    ensurePlayer();
    if (!m_player->IsCompleted_Player())
        m_player->Stop_Player();
    // The bytes need a named variable: constData points into them and they must outlive the open
    // call.
    const QByteArray utf8 = path.toUtf8();
    const bool opened = m_player->OpenEx_Player(utf8.constData(), width, height, 0, 0, 0);
    return openCommon(opened, path, OpenKind::File, nullptr, watermarkCount);
}

bool ZVPlayerManager::setPlayFile(const QString& path, const VEEditConfig& config, uint watermarkCount, uint key)
{
    m_resWidth = config.resolutionWidth;
    m_resHeight = config.resolutionHeight;
    ensurePlayer();
    if (!m_player->IsCompleted_Player())
        m_player->Stop_Player();
    const QByteArray utf8 = path.toUtf8();
    // A negative size would turn into a huge unsigned one (-1 becomes 4294967295), so the engine
    // gets 0 instead. The members keep the raw value, and resizeVideoWindow then falls back to the
    // picture's own size.
    const uint w = uint(std::max(0, m_resWidth));
    const uint h = uint(std::max(0, m_resHeight));
    bool opened;
    // The key goes only to the file branch; a DVD open ignores it.
    if (config.m_bDVD)
        opened = m_player->OpenDVD_ExPlayer(utf8.constData(), w, h, 0, 0);
    else
        opened = m_player->OpenEx_Player(utf8.constData(), w, h, 0, 0, key);
    // The program index is set on an opened source only, and before openCommon asks the player
    // which streams it has.
    if (opened)
        m_player->SetProgrIndex_Player(uint(config.m_programValueInfo.ProgramIndex));
    return openCommon(opened, path, config.m_bDVD ? OpenKind::Dvd : OpenKind::File, nullptr, watermarkCount);
}

bool ZVPlayerManager::setPlayFile(void* stream, const VEEditConfig& config, uint watermarkCount, uint key)
{
    m_resWidth = config.resolutionWidth;
    m_resHeight = config.resolutionHeight;
    ensurePlayer();
    if (!m_player->IsCompleted_Player())
        m_player->Stop_Player();
    // The same stream pointer is handed on to openCommon, so the probe in m_info opens it as well
    // as the player. This class does not free it.
    const bool opened = m_player->OpenStream_Player(stream, uint(std::max(0, m_resWidth)),
                                                    uint(std::max(0, m_resHeight)), 0, 0, key);
    if (opened)
        m_player->SetProgrIndex_Player(uint(config.m_programValueInfo.ProgramIndex));
    return openCommon(opened, QString(), OpenKind::Stream, stream, watermarkCount);
}

bool ZVPlayerManager::setPlayer(void* enginePlayer, uint width, uint height, uint watermarkCount)
{
    m_resWidth = int32_t(width);
    m_resHeight = int32_t(height);
    // Only the wrapper is made here, without Create_Player, since the engine player comes from the
    // caller.
    if (!m_player)
        m_player = new ZVPlayerClass(this);
    const bool opened = m_player->Reference_Player(enginePlayer);
    return openCommon(opened, QString(), OpenKind::Player, enginePlayer, watermarkCount);
}

// Shared second half of each open. A failed open releases the engine player, lets the surfaces
// update themselves again and resets texts and progress, so receivers see a finished state. A good
// one points the probe at the same source, then brings the new player to the state kept in this
// object. The caller must have made m_player, which is used without a check.
bool ZVPlayerManager::openCommon(bool opened, const QString& path, OpenKind kind, void* source, uint watermarkCount)
{
    if (!opened) {
        m_timeTimer->stop();
        m_waveTimer->stop();
        m_player->Release_Player();
        for (ZVPreviewSurface* surface : {m_original, m_preview}) {
            if (surface) {
                surface->setVideoElementUpdatesEnabled(true);
                surface->updateRepaint();
            }
        }
        emitZeroTexts();
        emit emitPlayProgress(0);
        emit emitPlayFinish();
        return false;
    }
    // The probe follows the file that is open, so track choices and subtitle
    // counts come from it.
    if (!m_info)
        m_info = new ZVInfoClass(this);
    m_info->Create_Info();
    const QByteArray utf8 = path.toUtf8();
    switch (kind) {
    case OpenKind::File: m_info->Open_Info(utf8.constData()); break;
    case OpenKind::Dvd: m_info->OpenDVD_Info(utf8.constData()); break;
    case OpenKind::Stream: m_info->OpenStream_Info(source); break;
    case OpenKind::Player: m_info->OpenWithPlayer_Info(m_player->getPlayer()); break;
    }
    m_player->SetVideoWatermarkMaxCount_Player(watermarkCount);
    m_player->SetTimeInterval_Player(50000);
    // Applies a trim start that was set while no player existed; it is 0 when no range was given.
    m_player->Seek_Player(m_trimStart);
    // A file opened here waits paused: nothing to follow until a play.
    if (kind != OpenKind::Player) {
        m_timeTimer->stop();
        m_waveTimer->stop();
    }
    // A still picture is drawn when it changes, not on a tick: the engine after each
    // change of the settings, this manager after the rest (updataScreen).
    m_player->EnableShowWhenSetting_Player(1);
    registerFrameCallbacks();
    for (ZVPreviewSurface* surface : {m_original, m_preview})
        if (surface)
            surface->setVideoElementUpdatesEnabled(false);
    // Must follow the open, since the picture size is read from the player.
    resizeVideoWindow();
    // The volumes live in this object because setSoundVolume and setAudioRendererVolume may run
    // before a player exists.
    m_player->SetAudioVolume_Player(m_volume);
    m_player->SetAudioRendererVolume_Player(m_rendererVolume);
    if (m_player->HasVideo_Player()) {
        m_player->EnableAudioWaveData_Player(0);
        emit emitIsHaveVideo(true);
        m_audioOnly = false;
    } else if (m_player->HasAudio_Player()) {
        // Wave data is switched on only without video. m_audioOnly then makes onPlay start the
        // timer that fetches it.
        m_player->EnableAudioWaveData_Player(1);
        emit emitIsHaveVideo(false);
        m_audioOnly = true;
    }
    updataScreen();
    emit emitPlayerChange();
    return true;
}

void ZVPlayerManager::registerFrameCallbacks()
{
    // Only pictures a surface shows are asked for: the original one is a
    // full-size copy of every decoded picture, made for nothing without one.
    bool preview, original;
    {
        // The lock covers just the two reads. It is released before the engine is called, because
        // drawFrame takes the same mutex on the engine's thread.
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        preview = m_preview != nullptr;
        original = m_original != nullptr;
    }
    applyFrameCallback(false, preview);
    applyFrameCallback(true, original);
}

// Passing null for both the handler and its user pointer switches the callback off. The static
// handlers get this object back through that pointer. m_player must not be null.
void ZVPlayerManager::applyFrameCallback(bool original, bool on)
{
    if (original)
        m_player->SetOriginalVideoFrameHandle_Player(on ? &ZVPlayerManager::OrignalVideEditoFrameLoop : nullptr,
                                                     on ? this : nullptr);
    else
        m_player->SetVideoFrameHandle_Player(on ? &ZVPlayerManager::VideoEditFrameLoop : nullptr, on ? this : nullptr);
}

// The slot is a reference to m_preview or m_original, so the swap under the lock changes the
// member itself. After it, drawFrame can no longer pick up the old surface. Without a player the
// work ends there, and openCommon registers the callbacks later.
void ZVPlayerManager::setSurface(ZVPreviewSurface*& slot, ZVPreviewSurface* surface, bool original)
{
    ZVPreviewSurface* old;
    {
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        old = slot;
        slot = surface;
    }
    // A surface may serve both slots, or be set again in the same one. It loses its link to this
    // manager only when neither slot holds it any more.
    if (old && old != m_original && old != m_preview)
        old->m_managers.removeAll(this);
    if (surface && !surface->m_managers.contains(this))
        surface->m_managers.append(this);
    if (!hasPlayer())
        return;
    applyFrameCallback(original, surface != nullptr);
    resizeVideoWindow();
    updataScreen();
}

void ZVPlayerManager::setMediaPreviewWindow(ZVPreviewSurface* surface)
{
    setSurface(m_preview, surface, false);
}

void ZVPlayerManager::setMediaOriginalWindow(ZVPreviewSurface* surface)
{
    setSurface(m_original, surface, true);
}

// Waiting for the lock lets a picture that is being handed to this surface finish first. Once this
// returns, no callback of this manager can reach the surface.
void ZVPlayerManager::forgetSurface(ZVPreviewSurface* surface)
{
    std::lock_guard<std::mutex> lock(m_surfaceMutex);
    if (m_preview == surface)
        m_preview = nullptr;
    if (m_original == surface)
        m_original = nullptr;
}

void ZVPlayerManager::resizeVideoWindow()
{
    if (!hasPlayer())
        return;
    QSize picture = m_player->GetVideoAspectRatio_Player();
    // The aspect size is preferred; the coded picture size stands in when the aspect has no
    // positive width or a zero height.
    if (!(picture.width() > 0 && picture.height() != 0))
        picture = m_player->GetVideoSize_Player();
    if (m_original)
        m_original->setVideoElementSize(picture.width(), picture.height());
    if (m_preview) {
        // The preview takes the output resolution when both sides are set, while the original
        // always takes the picture's shape. With a 1920x1080 picture and a 1280x720 resolution,
        // the preview gets 1280x720 and the original 1920x1080.
        if (m_resWidth > 0 && m_resHeight > 0)
            m_preview->setVideoElementSize(m_resWidth, m_resHeight);
        else
            m_preview->setVideoElementSize(picture.width(), picture.height());
    }
}

// Length of the trimmed range, or of the whole media when not trimming. An end of 0, or one not
// after the start, means the range runs to the media's end. For 60 s of media and a start of 10 s,
// an end of 25 s gives 15 s and an end of 0 gives 50 s.
uint64_t ZVPlayerManager::getPlaylength()
{
    if (!hasPlayer())
        return 0;
    const uint64_t duration = m_player->GetDuration_Player();
    if (!m_isTrim)
        return duration;
    if (m_trimEnd != 0 && m_trimEnd > m_trimStart)
        return m_trimEnd - m_trimStart;
    // The comparison keeps the unsigned subtraction from wrapping when the start lies past the end
    // of the media.
    return duration > m_trimStart ? duration - m_trimStart : 0;
}

uint64_t ZVPlayerManager::getDuration()
{
    return hasPlayer() ? m_player->GetDuration_Player() : 0;
}

uint64_t ZVPlayerManager::getVideoSize()
{
    if (!hasPlayer())
        return 0;
    const QSize size = m_player->GetVideoSize_Player();
    // The cast to 32 bits comes first so that a negative width cannot spread its sign into the
    // height's half. 1920x1080 packs to 1080 * 2^32 + 1920 = 4638564681600.
    return uint64_t(uint32_t(size.width())) | (uint64_t(uint32_t(size.height())) << 32);
}

uint64_t ZVPlayerManager::getResolutionSize() const
{
    return uint64_t(uint32_t(m_resWidth)) | (uint64_t(uint32_t(m_resHeight)) << 32);
}

// Sets the trim range and the range for trim playback together, but leaves m_isTrim alone, so
// getPlaylength ignores the new range until setIsTrim or onTrim turns trimming on.
void ZVPlayerManager::setTrimTime(uint64_t start, uint64_t end)
{
    m_trimStart = m_trimPlayStart = start;
    m_trimEnd = m_trimPlayEnd = end;
    if (hasPlayer())
        seekTo(m_trimStart);
}

void ZVPlayerManager::setSoundVolume(int value)
{
    m_volume = uint32_t(value);
    if (hasPlayer())
        m_player->SetAudioVolume_Player(m_volume);
}

void ZVPlayerManager::setAudioRendererVolume(int value)
{
    m_rendererVolume = uint32_t(value);
    if (hasPlayer())
        m_player->SetAudioRendererVolume_Player(m_rendererVolume);
}

bool ZVPlayerManager::captureImage(const QString& path, const QString& format)
{
    if (!hasPlayer())
        return false;
    uchar* buffer = m_player->CaptureVideoImage_Player(0, 0, 0);
    if (!buffer)
        return false;
    uint32_t size = 0;
    // The image carries its own total size as a little-endian number at byte 2, as a BMP file
    // header does. It is copied out because that offset is not aligned for a 32-bit read.
    std::memcpy(&size, buffer + 2, 4);
    size = qFromLittleEndian(size);
    QImage image;
    bool saved = false;
    if (image.loadFromData(buffer, int(size)))
        saved = ZvSafeWrite::saveImage(image, path, format.toLower().toUtf8().constData(), -1);
    // Reached whether or not decoding and saving worked, so the engine's buffer is given back each
    // time one was received.
    m_player->FreeVideoImage_Player(buffer);
    return saved;
}

uint32_t ZVPlayerManager::VideoEditFrameLoop(void* user, void* frame)
{
    return user ? static_cast<ZVPlayerManager*>(user)->drawFrame(frame, false) : 0;
}

uint32_t ZVPlayerManager::OrignalVideEditoFrameLoop(void* user, void* frame)
{
    return user ? static_cast<ZVPlayerManager*>(user)->drawFrame(frame, true) : 0;
}

uint32_t ZVPlayerManager::DrawVideoFrame(void* frame)
{
    return drawFrame(frame, false);
}

uint32_t ZVPlayerManager::DrawOrignalVideoFrame(void* frame)
{
    return drawFrame(frame, true);
}

// Runs on the engine's thread for both callbacks. It returns 1 when a picture was handed over and
// 0 when there is no surface, the frame cannot be wrapped or its format is neither of the two
// handled. The mutex is not recursive, so a surface must not change this manager's slots from
// inside showYUVImage or showImage.
uint32_t ZVPlayerManager::drawFrame(void* frame, bool original)
{
    // Held while the picture is handed over, so a surface that is being
    // replaced or deleted on the GUI thread never receives it.
    std::lock_guard<std::mutex> lock(m_surfaceMutex);
    ZVPreviewSurface* surface = original ? m_original : m_preview;
    if (!surface)
        return 0;
    ZVFrameClass wrapper;
    if (!wrapper.Reference_Frame(frame))
        return 0;
    const int format = wrapper.GetVideoFormat_Frame();
    const int width = wrapper.GetVideoWidth_Frame();
    const int height = wrapper.GetVideoHeight_Frame();
    // Format 0 is passed on as three planes, each with its own stride; format 30 as one block with
    // a single stride.
    if (format == 0) {
        uchar* planes[3] = {wrapper.GetVideoData_Frame(0), wrapper.GetVideoData_Frame(1), wrapper.GetVideoData_Frame(2)};
        int lines[3] = {wrapper.GetVideoStride_Frame(0), wrapper.GetVideoStride_Frame(1), wrapper.GetVideoStride_Frame(2)};
        surface->showYUVImage(planes, width, height, lines);
        return 1;
    }
    if (format == 30) {
        surface->showImage(wrapper.GetVideoData_Frame(0), uint(width), uint(height), uint(wrapper.GetVideoStride_Frame(0)));
        return 1;
    }
    return 0;
}

// Drops fractions of a second and pads hours to two digits. 3725678000 us is 3725678 ms, which
// gives "01:02:05"; timeTextMs adds the remainder for "01:02:05.678".
QString ZVPlayerManager::timeText(uint64_t timeUs)
{
    const uint64_t ms = timeUs / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

QString ZVPlayerManager::timeTextMs(uint64_t timeUs)
{
    const uint64_t ms = timeUs / 1000;
    return QStringLiteral("%1.%2").arg(timeText(timeUs)).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

void ZVPlayerManager::showTime(uint64_t position)
{
    emit emitPlayTime(QStringLiteral("%1 / %2").arg(timeText(position), timeText(getPlaylength())));
}

void ZVPlayerManager::showTime2(uint64_t position)
{
    emit emitPlayTime2(QStringLiteral("%1 / %2").arg(timeTextMs(position), timeTextMs(getPlaylength())));
}

void ZVPlayerManager::emitZeroTexts()
{
    showTime(0);
    showTime2(0);
}

void ZVPlayerManager::playFinished()
{
    emitZeroTexts();
    emit emitPlayProgress(0);
    emit emitPlayFinish();
}

// Callers must have checked hasPlayer. The redraw takes effect only while m_timeTimer is idle;
// during playback it does nothing.
void ZVPlayerManager::seekTo(uint64_t time)
{
    m_player->Seek_Player(time);
    updataScreen();
}

// One tick of playback. The end of a trim playback range is tested first, because it pauses at
// that point, whereas the trim end and the end of the media go through onStop, which returns to
// the start.
void ZVPlayerManager::updateTime()
{
    if (!hasPlayer())
        return;
    uint64_t t = m_player->GetPlayTime_Player();
    const uint64_t length = getPlaylength();
    if (m_trimPlaying && t > m_trimPlayEnd) {
        seekTo(m_trimPlayEnd);
        // Limits are absolute, but the display counts from the trim start. With a trim of 10 s to
        // 30 s and a range ending at 20 s, this is 10 s and the progress is 0.5.
        const uint64_t at = m_trimPlayEnd > m_trimStart ? m_trimPlayEnd - m_trimStart : 0;
        emit emitPlayProgress(length ? double(at) / double(length) : 0.0);
        showTime(at);
        showTime2(at);
        m_trimPlaying = false;
        basePause();
        // The seek above ran while the timer was still active and so drew nothing; basePause has
        // stopped it by now.
        updataScreen(); // the picture at the range's end
        emit emitPlayState(false);
        emit emitTrimPlayState(false);
        return;
    }
    if (m_isTrim && m_trimEnd != 0 && t > m_trimEnd) {
        onStop();
        return;
    }
    if (m_player->IsCompleted_Player()) {
        onStop();
        return;
    }
    // A time of 0 leaves the texts and progress as they are.
    if (t == 0)
        return;
    if (m_isTrim)
        t = t > m_trimStart ? t - m_trimStart : 0;
    emit emitPlayProgress(length ? double(t) / double(length) : 0.0);
    showTime(t);
    showTime2(t);
}

void ZVPlayerManager::updataScreen()
{
    if (hasPlayer() && !m_timeTimer->isActive() && m_player->HasVideo_Player() && !m_player->IsCompleted_Player())
        m_player->ShowVideoFrame_Player();
}

void ZVPlayerManager::audioDataChanged()
{
    if (!hasPlayer())
        return;
    uchar* block = m_player->GetAudioWaveData_Player(m_waveFreq);
    if (block) {
        uint32_t value = 0;
        // Copied out, not read through a cast pointer, to avoid an unaligned access. The value is
        // halved for the signal: 48000 is sent as 24000.
        std::memcpy(&value, block + 24, 4);
        emit emitAudioData(block, int(value >> 1));
    }
    m_player->FreeAudioWaveData_Player(block);
}

// Starts or resumes playback; the timers start only once the engine has accepted the play. With no
// streams to play it reports a finish at once, and a player that has completed is stopped first.
void ZVPlayerManager::onPlay()
{
    if (!hasPlayer())
        return;
    if (!m_player->HasVideoAndAudio_Player()) {
        playFinished();
        return;
    }
    if (m_player->IsCompleted_Player())
        m_player->Stop_Player();
    if (!m_player->Play_Player()) {
        emit emitPlayState(false);
        return;
    }
    emit emitPlayState(true);
    if (m_audioOnly)
        m_waveTimer->start(50);
    m_timeTimer->start(100);
}

void ZVPlayerManager::startPlay()
{
    onPlay();
    emit emitPlayState(true);
}

// If the engine refuses to pause, the timers go on and nothing is signalled from here. Receivers
// of emitAudioData must accept the null block with length 0, which marks the end of the levels.
void ZVPlayerManager::basePause()
{
    if (!hasPlayer() || !m_player->Pause_Player())
        return;
    m_timeTimer->stop();
    m_waveTimer->stop();
    emit emitAudioData(nullptr, 0);
}

// Clears m_trimPlaying, so the next onTrimPlay begins at its range's start. pausePlay and
// onTrimPause keep the flag, and onTrimPlay then resumes where playback paused.
void ZVPlayerManager::onPause()
{
    m_trimPlaying = false;
    basePause();
    emit emitPlayState(false);
}

void ZVPlayerManager::pausePlay()
{
    basePause();
    emit emitPlayState(false);
}

void ZVPlayerManager::onTrimPause()
{
    basePause();
    emit emitPlayState(false);
    emit emitTrimPlayState(false);
}

// The trim playback flag is cleared even when nothing can be stopped. If the engine fails to stop,
// the timers and displays are left as they were.
void ZVPlayerManager::onStop()
{
    m_trimPlaying = false;
    if (!hasPlayer() || !m_player->HasVideoAndAudio_Player() || !m_player->Stop_Player())
        return;
    m_player->Seek_Player(m_trimStart); // shown below, once the timers are off
    emitZeroTexts();
    emit emitPlayProgress(0);
    emit emitPlayFinish();
    m_timeTimer->stop();
    m_waveTimer->stop();
    updataScreen(); // the picture at the start
    emit emitAudioData(nullptr, 0);
}

void ZVPlayerManager::closePlay()
{
    if (!hasPlayer())
        return;
    onStop();
    m_player->Close_Player();
    // onStop can return early without resetting anything, so the reset is repeated here. When it
    // did run, receivers get emitPlayFinish twice for one close.
    emitZeroTexts();
    emit emitPlayProgress(0);
    emit emitPlayFinish();
    emit emitClosePlay();
    emit emitAudioData(nullptr, 0);
}

// The fraction is relative to getPlaylength and is not clamped, so callers must keep it between 0
// and 1. With a trim start of 10 s and a length of 20 s, 0.25 seeks to 15 s and shows 5 s.
void ZVPlayerManager::progressValueChange(double fraction)
{
    if (!hasPlayer())
        return;
    const double length = double(getPlaylength());
    seekTo(uint64_t(double(m_trimStart) + length * fraction));
    const uint64_t at = uint64_t(length * fraction);
    showTime(at);
    showTime2(at);
}

void ZVPlayerManager::beginAsyncSeek()
{
    if (hasPlayer())
        m_player->BeginAsyncSeek_Player(2000000);
}

void ZVPlayerManager::endAsyncSeek()
{
    if (hasPlayer())
        m_player->EndAsyncSeek_Player();
}

// The range is stored before the player check, so one given early is used by the next open. The
// zero texts come after the new limits are in place because they also show the trimmed length.
void ZVPlayerManager::onTrim(uint64_t startTime, uint64_t endTime)
{
    m_trimEnd = endTime;
    m_isTrim = true;
    m_trimStart = startTime;
    if (!hasPlayer())
        return;
    onStop();
    seekTo(m_trimStart);
    emitZeroTexts();
    emit emitTrimTimeChange(m_trimStart, m_trimEnd);
}

void ZVPlayerManager::onTrimChapter(uint64_t startTime, uint64_t endTime)
{
    onTrim(startTime, endTime);
}

// Goes back to the whole media; m_trimStart is 0 by the time onStop and seekTo use it.
void ZVPlayerManager::onReset()
{
    m_isTrim = false;
    m_trimStart = m_trimEnd = 0;
    if (!hasPlayer())
        return;
    onStop();
    seekTo(m_trimStart);
    emitZeroTexts();
    emit emitTrimTimeChange(m_trimStart, m_trimEnd);
}

// Both positions are fractions of the current trimmed length. For a trim of 10 s to 30 s, 0.25 and
// 0.5 give 15 s and 20 s.
void ZVPlayerManager::onTrimPlay(float startPos, float endPos)
{
    if (!hasPlayer())
        return;
    const float length = float(getPlaylength());
    m_trimPlayStart = m_trimStart + uint64_t(length * startPos);
    m_trimPlayEnd = m_trimStart + uint64_t(length * endPos);
    // While the flag is set, a new call only moves the limits and plays on from the current
    // position.
    if (!m_trimPlaying) {
        m_trimPlaying = true;
        seekTo(m_trimPlayStart);
    }
    onPlay();
    emit emitPlayState(true);
    emit emitTrimPlayState(true);
}

void ZVPlayerManager::onPreviousStep(bool isSeek, float pos)
{
    if (!hasPlayer())
        return;
    // Pausing and its signals are skipped when already paused, so repeated steps do not signal a
    // state change each time.
    if (!m_player->IsPause_Player()) {
        m_trimPlaying = false;
        basePause();
        emit emitPlayState(false);
        emit emitTrimPlayState(false);
    }
    const uint64_t length = getPlaylength();
    const uint64_t target = m_trimStart + uint64_t(float(length) * pos);
    if (isSeek)
        seekTo(target);
    // At the trim start there is no earlier frame to go to, so the picture is only refreshed, and
    // only if a seek was asked for.
    if (target > m_trimStart)
        m_player->FrameStep_Player(-1);
    else if (isSeek)
        m_player->UpdateVideoFrame_Player();
    // The time is read back after the step, so the display follows the frame really reached, not
    // the requested target. At 15 s in a trim of 10 s to 30 s, p is 25 and the progress 0.25.
    const uint64_t v = m_player->GetVideoTime_Player();
    const uint64_t d = v > m_trimStart ? v - m_trimStart : 0;
    const float p = length ? float(double(d) * 100.0 / double(length)) : 0.0f;
    emit emitPlayProgress(p / 100);
    emit emitStartEndProgressValue(p);
    showTime2(d);
}

void ZVPlayerManager::onNextStep(bool isSeek, float pos)
{
    if (!hasPlayer())
        return;
    if (!m_player->IsPause_Player()) {
        m_trimPlaying = false;
        basePause();
        emit emitPlayState(false);
        emit emitTrimPlayState(false);
    }
    const uint64_t length = getPlaylength();
    const uint64_t target = m_trimStart + uint64_t(float(length) * pos) + 1;
    if (isSeek)
        seekTo(target);
    // An end of 0 sets no limit. With a trim of 10 s to 30 s and pos 1, the target is 30000001 us,
    // so no step leaves the range.
    if (m_trimEnd == 0 || target < m_trimEnd)
        m_player->FrameStep_Player(1);
    else if (isSeek)
        m_player->UpdateVideoFrame_Player();
    const uint64_t v = m_player->GetVideoTime_Player();
    const uint64_t d = v > m_trimStart ? v - m_trimStart : 0;
    const float p = length ? float(double(d) * 100.0 / double(length)) : 0.0f;
    emit emitPlayProgress(p / 100);
    emit emitStartEndProgressValue(p);
    showTime2(d);
}

// Steps from the picture the player is on, with no seek and no trim limit, unlike onPreviousStep.
// The player is paused first and its time is read only after the step.
void ZVPlayerManager::videoPreviousStep()
{
    if (!hasPlayer())
        return;
    basePause();
    emit emitPlayState(false);
    m_player->FrameStep_Player(-1);
    const uint64_t v = m_player->GetVideoTime_Player();
    const uint64_t length = getPlaylength();
    emit emitPlayProgress(length ? double(float(double(v) / double(length))) : 0.0);
    showTime2(v);
}

void ZVPlayerManager::videoNextStep()
{
    if (!hasPlayer())
        return;
    basePause();
    emit emitPlayState(false);
    m_player->FrameStep_Player(1);
    const uint64_t v = m_player->GetVideoTime_Player();
    const uint64_t length = getPlaylength();
    emit emitPlayProgress(length ? double(float(double(v) / double(length))) : 0.0);
    showTime2(v);
}

#include "moc_ZVPlayerManager.cpp"
