/*
 * Each method passes its call to one KXCodec player handle, kept in m_player. Create_Player or
 * Reference_Player must supply that handle first. Then one of the open methods loads a source, and
 * the remaining calls query or steer the engine. Only the open methods and Reference_Player write
 * m_open, so playing, stopping, closing and releasing leave it alone. Settings are handed straight
 * to the engine and not remembered here, so a newly created player knows nothing of those given to
 * the one before it.
 */
#include "ZVPlayerClass.h"

#include "kxcodec.h"

// Makes no engine player. Until Create_Player or Reference_Player yields a handle, the forwarding
// methods give their empty answers and IsOpenPlayerSuccess is false.
ZVPlayerClass::ZVPlayerClass(QObject* parent)
    : QObject(parent)
{
}

// Gives the engine handle back with the object. Anything still holding the raw pointer from
// getPlayer must stop using it before this runs, since the class hands that pointer out without
// counting its users.
ZVPlayerClass::~ZVPlayerClass()
{
    Release_Player();
}

// Replaces the handle and opens nothing, so an open call has to follow. If the engine returns
// null, m_player stays null and IsCreatePlayer reports it; there is no other sign of failure, as
// the method returns nothing.
void ZVPlayerClass::Create_Player(bool filePlayer)
{
    // The old handle goes first because the next assignment overwrites m_player, and a handle lost
    // that way could no longer be stopped or released. It also means this object never holds two
    // players at once.
    Release_Player();
    m_player = KXCodec_PlayerCreate(filePlayer ? KX_PLAYER_FILE : KX_PLAYER_SILENT);
}

// Can be called repeatedly: the null check ends a second call before it reaches the engine. A
// handle gained through Reference_Player takes the same path, so stop and close are sent through
// it as well, not just the release.
void ZVPlayerClass::Release_Player()
{
    if (!m_player)
        return;
    KXCodec_PlayerStop(m_player);
    KXCodec_PlayerClose(m_player);
    KXCodec_PlayerRelease(m_player);
    // Clearing the pointer is what turns later calls into harmless refusals. Every forwarding
    // method tests m_player, so a stale value here would send a released handle to the engine.
    m_player = nullptr;
}

// Swaps the current handle for one the engine derives from the given player, and later gives that
// one up through Release_Player like a created one. The old handle is dropped before the new one
// is requested, so a failed reference leaves the object with no player rather than with the former
// one.
bool ZVPlayerClass::Reference_Player(void* player)
{
    Release_Player();
    m_player = KXCodec_PlayerReference(player);
    // No open call is made on this path, so having the handle at all counts as success. The flag
    // therefore says nothing about whether the referenced player has a source loaded.
    m_open = m_player != nullptr;
    return m_open;
}

// Opens a file in one of two ways, chosen by the key. With key 0 the player gets the path itself.
// With key 7, say, the file becomes a stream, the stream gets key 7, and the player opens that
// stream. The size and the values a and b reach the engine unchanged either way.
bool ZVPlayerClass::OpenEx_Player(const char* path, uint width, uint height, uint a, uint b, uint key)
{
    // This refusal leaves m_open as it was, so after an earlier success IsOpenPlayerSuccess can
    // still say true. The return value is the one to trust for this call.
    if (!m_player)
        return false;
    if (key == 0) {
        m_open = KXCodec_PlayerOpenFile(m_player, path, width, height, a, b) != 0;
        return m_open;
    }
    KXCodecStreamHandle stream = KXCodec_StreamOpenFile(path, 0);
    if (!stream) {
        // The player open call is never reached here, so the flag has to be cleared by hand.
        // Otherwise the result of an earlier open would pass for the result of this one.
        m_open = false;
        return false;
    }
    // The key must be on the stream before the player opens it, because opening already has to
    // make sense of the enciphered content.
    KXCodec_StreamSetCryptKey(stream, key);
    m_open = KXCodec_PlayerOpenStream(m_player, stream, width, height, a, b) != 0;
    // Drops the reference taken by StreamOpenFile, whether the player accepted the stream or not.
    // It comes after the open call since the handle must be valid while it is passed; returning
    // early on a failed open would leak it.
    KXCodec_StreamRelease(stream);
    return m_open;
}

// Follows the pattern of OpenEx_Player without a key: no player means false with m_open untouched,
// otherwise the engine's answer is both stored and returned.
bool ZVPlayerClass::OpenDVD_ExPlayer(const char* path, uint width, uint height, uint a, uint b)
{
    if (!m_player)
        return false;
    m_open = KXCodec_PlayerOpenDVDEx(m_player, path, width, height, a, b) != 0;
    return m_open;
}

bool ZVPlayerClass::OpenStream_Player(void* stream, uint width, uint height, uint a, uint b, uint key)
{
    if (!m_player)
        return false;
    // Unlike OpenEx_Player, this sets the key even when it is 0, so whatever key the caller put on
    // the stream earlier is replaced. There is no release afterwards because this method did not
    // create the stream.
    KXCodec_StreamSetCryptKey(stream, key);
    m_open = KXCodec_PlayerOpenStream(m_player, stream, width, height, a, b) != 0;
    return m_open;
}

// Lets the engine's crop calculator do the arithmetic, so the result follows the engine's own
// rounding. The calculator wants the picture size first and the crop second, the reverse of the
// parameter order here. The picture size is converted to signed 32 bits, so it should stay below
// 2147483648. A size of (0, 0) is also the answer when no calculator could be made.
QSize ZVPlayerClass::getCropSize(double left, double top, double width, double height, uint videoWidth, uint videoHeight)
{
    KXCodecCropCalc calc = KXCodec_CropCalcCreate(int32_t(videoWidth), int32_t(videoHeight), left, top, width, height);
    if (!calc)
        return QSize(0, 0);
    // Both numbers are copied into the QSize before the calculator is released; reading them after
    // the release would use a dead handle.
    const QSize size(KXCodec_CropCalcGetWidth(calc), KXCodec_CropCalcGetHeight(calc));
    KXCodec_CropCalcRelease(calc);
    return size;
}

// Answers true for either kind of stream, despite the name. A sound-only file returns at the audio
// test, a silent film falls through to the video test, and only a source with neither gives false.
// To require both, combine HasVideo_Player and HasAudio_Player.
bool ZVPlayerClass::HasVideoAndAudio_Player()
{
    if (!m_player)
        return false;
    if (KXCodec_PlayerHasAudio(m_player) != 0)
        return true;
    return KXCodec_PlayerHasVideo(m_player) != 0;
}

QSize ZVPlayerClass::GetVideoSize_Player()
{
    if (!m_player)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoWidth(m_player), KXCodec_PlayerGetVideoHeight(m_player));
}

// The QSize carries a ratio, not pixels: if the engine reports 16 and 9, the result is QSize(16,
// 9) whatever the picture measures. Check for zero before dividing by the height, since (0, 0) is
// what comes back without a player.
QSize ZVPlayerClass::GetVideoAspectRatio_Player()
{
    if (!m_player)
        return QSize(0, 0);
    return QSize(KXCodec_PlayerGetVideoAspectRatioX(m_player), KXCodec_PlayerGetVideoAspectRatioY(m_player));
}

// The second engine argument is fixed at 0 and cannot be chosen by the caller. Which slot is
// affected depends on the last SetAudioBackgroundIndex_Player call.
bool ZVPlayerClass::SetAudioBackgroundReset_Player()
{
    return m_player && KXCodec_PlayerSetAudioBackgroundReset(m_player, 0) != 0;
}

bool ZVPlayerClass::IsCompleted_Player()
{
    return m_player && KXCodec_PlayerIsCompleted(m_player) != 0;
}

// False does not mean the player is playing. Without a handle the completed, stopped, paused and
// running queries all answer false, so code that waits for a stop should test IsCreatePlayer too
// or it may wait forever.
bool ZVPlayerClass::IsStop_Player()
{
    return m_player && KXCodec_PlayerIsStop(m_player) != 0;
}

bool ZVPlayerClass::IsPause_Player()
{
    return m_player && KXCodec_PlayerIsPause(m_player) != 0;
}

bool ZVPlayerClass::IsRunning_Player()
{
    return m_player && KXCodec_PlayerIsRunning(m_player) != 0;
}

bool ZVPlayerClass::CanSeek_Player()
{
    return m_player && KXCodec_PlayerCanSeek(m_player) != 0;
}

bool ZVPlayerClass::HasVideo_Player()
{
    return m_player && KXCodec_PlayerHasVideo(m_player) != 0;
}

bool ZVPlayerClass::HasAudio_Player()
{
    return m_player && KXCodec_PlayerHasAudio(m_player) != 0;
}

// Zero stands both for no player and for a zero reported by the engine, so guard any division by
// it, for example when turning the play time into a slider position.
uint64_t ZVPlayerClass::GetDuration_Player()
{
    return m_player ? KXCodec_PlayerGetDuration(m_player) : 0;
}

uint64_t ZVPlayerClass::GetPlayTime_Player()
{
    return m_player ? KXCodec_PlayerGetPlayTime(m_player) : 0;
}

uint64_t ZVPlayerClass::GetVideoTime_Player()
{
    return m_player ? KXCodec_PlayerGetVideoTime(m_player) : 0;
}

// The pattern shared by the boolean forwarders: the && stops at a null handle, so the engine is
// not called, and any non-zero result becomes true. False therefore covers both a missing player
// and an engine refusal; IsCreatePlayer tells the two apart.
bool ZVPlayerClass::Play_Player()
{
    return m_player && KXCodec_PlayerPlay(m_player) != 0;
}

bool ZVPlayerClass::Pause_Player()
{
    return m_player && KXCodec_PlayerPause(m_player) != 0;
}

bool ZVPlayerClass::Stop_Player()
{
    return m_player && KXCodec_PlayerStop(m_player) != 0;
}

// Keeps the handle, unlike Release_Player, so later calls still reach the engine. The open flag is
// not cleared either, so IsOpenPlayerSuccess goes on reporting the last open.
bool ZVPlayerClass::Close_Player()
{
    return m_player && KXCodec_PlayerClose(m_player) != 0;
}

bool ZVPlayerClass::Seek_Player(uint64_t time)
{
    return m_player && KXCodec_PlayerSeek(m_player, time) != 0;
}

bool ZVPlayerClass::FastSeek_Player(uint64_t time, int flags)
{
    return m_player && KXCodec_PlayerFastSeek(m_player, time, flags) != 0;
}

// Nothing here records that an asynchronous seek has begun, so matching it with
// EndAsyncSeek_Player is up to the caller, on the same player. If the handle is replaced in
// between, the end call goes to a player that never saw the beginning.
bool ZVPlayerClass::BeginAsyncSeek_Player(uint64_t time)
{
    return m_player && KXCodec_PlayerBeginAsyncSeek(m_player, time) != 0;
}

bool ZVPlayerClass::EndAsyncSeek_Player()
{
    return m_player && KXCodec_PlayerEndAsyncSeek(m_player) != 0;
}

bool ZVPlayerClass::FrameStep_Player(int direction)
{
    return m_player && KXCodec_PlayerFrameStep(m_player, direction) != 0;
}

bool ZVPlayerClass::KeyFrameStep_Player(int direction)
{
    return m_player && KXCodec_PlayerKeyFrameStep(m_player, direction) != 0;
}

bool ZVPlayerClass::ChangeSpeed_Player(int speed)
{
    return m_player && KXCodec_PlayerChangeSpeed(m_player, speed) != 0;
}

bool ZVPlayerClass::EnableLoop_Player(int on)
{
    return m_player && KXCodec_PlayerEnableLoop(m_player, on) != 0;
}

// The class does not note that a batch is open, and the setters do not check for one. A caller
// that leaves early through an error path must still call EndSettings_Player itself.
bool ZVPlayerClass::BeginSettings_Player()
{
    return m_player && KXCodec_PlayerBeginSettings(m_player) != 0;
}

bool ZVPlayerClass::EndSettings_Player()
{
    return m_player && KXCodec_PlayerEndSettings(m_player) != 0;
}

bool ZVPlayerClass::EnableShowWhenSetting_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableShowWhenSetting(m_player, on) != 0;
}

bool ZVPlayerClass::SetVideoView_Player(void* view)
{
    return m_player && KXCodec_PlayerSetVideoView(m_player, view) != 0;
}

bool ZVPlayerClass::SetOriginalVideoView_Player(void* view)
{
    return m_player && KXCodec_PlayerSetOriginalVideoView(m_player, view) != 0;
}

// The user pointer goes to the engine as it is and is neither copied nor owned here. What it
// points to must outlive the time in which the engine may call back, and must be fit for use from
// the engine's thread.
bool ZVPlayerClass::SetVideoFrameHandle_Player(FrameCallback callback, void* user)
{
    return m_player && KXCodec_PlayerSetVideoFrameHandle(m_player, callback, user) != 0;
}

bool ZVPlayerClass::SetOriginalVideoFrameHandle_Player(FrameCallback callback, void* user)
{
    return m_player && KXCodec_PlayerSetOriginalVideoFrameHandle(m_player, callback, user) != 0;
}

bool ZVPlayerClass::SetTimeInterval_Player(uint64_t interval)
{
    return m_player && KXCodec_PlayerSetTimeInterval(m_player, interval) != 0;
}

bool ZVPlayerClass::ShowVideoFrame_Player()
{
    return m_player && KXCodec_PlayerShowVideoFrame(m_player) != 0;
}

bool ZVPlayerClass::UpdateVideoFrame_Player()
{
    return m_player && KXCodec_PlayerUpdateVideoFrame(m_player) != 0;
}

bool ZVPlayerClass::RefreshVideoFrame_Player()
{
    return m_player && KXCodec_PlayerRefreshVideoFrame(m_player) != 0;
}

// The buffer belongs to the engine and should go back through FreeVideoImage_Player, not delete or
// free. Do that before Release_Player or Create_Player: without a handle the freeing method only
// answers false. Null means no player or no picture, so test it before reading.
uchar* ZVPlayerClass::CaptureVideoImage_Player(uint width, uint height, uint flags)
{
    return m_player ? reinterpret_cast<uchar*>(KXCodec_PlayerCaptureVideoImage(m_player, width, height, flags)) : nullptr;
}

bool ZVPlayerClass::FreeVideoImage_Player(uchar* buffer)
{
    return m_player && KXCodec_PlayerFreeVideoImage(m_player, buffer) != 0;
}

bool ZVPlayerClass::EnableAudioWaveData_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableAudioWaveData(m_player, on) != 0;
}

// Same ownership rule as a captured picture but with its own release call,
// FreeAudioWaveData_Player; the two kinds of buffer must not be swapped. It takes a return trip
// for each non-null result, so a level meter that polls has to free every time.
uchar* ZVPlayerClass::GetAudioWaveData_Player(uint mode)
{
    return m_player ? reinterpret_cast<uchar*>(KXCodec_PlayerGetAudioWaveData(m_player, mode)) : nullptr;
}

bool ZVPlayerClass::FreeAudioWaveData_Player(uchar* buffer)
{
    return m_player && KXCodec_PlayerFreeAudioWaveData(m_player, buffer) != 0;
}

bool ZVPlayerClass::SetVideoRotate_Player(uint degree)
{
    return m_player && KXCodec_PlayerSetVideoRotate(m_player, degree) != 0;
}

bool ZVPlayerClass::SetVideoMirror_Player(uint mirror)
{
    return m_player && KXCodec_PlayerSetVideoMirror(m_player, mirror) != 0;
}

bool ZVPlayerClass::SetVideoPadAndColor_Player(uint pad, uint color)
{
    return m_player && KXCodec_PlayerSetVideoPadAndColor(m_player, pad, color) != 0;
}

// Takes the four crop values in the same order as getCropSize, which can work out the resulting
// pixel size beforehand without a player. No range check is made here.
bool ZVPlayerClass::SetVideoCrop_Player(double left, double top, double width, double height)
{
    return m_player && KXCodec_PlayerSetVideoCrop(m_player, left, top, width, height) != 0;
}

bool ZVPlayerClass::SetVideoAspectRatio_Player(uint x, uint y)
{
    return m_player && KXCodec_PlayerSetVideoAspectRatio(m_player, x, y) != 0;
}

bool ZVPlayerClass::SetVideoCropBorderAlpha_Player(uint alpha)
{
    return m_player && KXCodec_PlayerSetVideoCropBorderAlpha(m_player, alpha) != 0;
}

bool ZVPlayerClass::EnableVideoCropBorder_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableVideoCropBorder(m_player, on) != 0;
}

bool ZVPlayerClass::SetVideoSaturation_Player(uint value)
{
    return m_player && KXCodec_PlayerSetVideoSaturation(m_player, value) != 0;
}

bool ZVPlayerClass::SetVideoContrast_Player(uint value)
{
    return m_player && KXCodec_PlayerSetVideoContrast(m_player, value) != 0;
}

bool ZVPlayerClass::SetVideoHue_Player(uint value)
{
    return m_player && KXCodec_PlayerSetVideoHue(m_player, value) != 0;
}

bool ZVPlayerClass::SetVideoYOffset_Player(uint value)
{
    return m_player && KXCodec_PlayerSetVideoYOffset(m_player, value) != 0;
}

bool ZVPlayerClass::SetVideoWatermarkMaxCount_Player(uint count)
{
    return m_player && KXCodec_PlayerSetVideoWatermarkMaxCount(m_player, count) != 0;
}

// The image and text watermark methods below carry no slot number, and this class does not
// remember one. Select the slot before setting or reading its properties, and again after working
// on another.
bool ZVPlayerClass::SetWatermarkIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetWatermarkIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetWatermarkBorderAlpha_Player(uint alpha)
{
    return m_player && KXCodec_PlayerSetWatermarkBorderAlpha(m_player, alpha) != 0;
}

bool ZVPlayerClass::SetWatermarkImageFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetWatermarkImageFile(m_player, path) != 0;
}

bool ZVPlayerClass::SetWatermarkImageMaskFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetWatermarkImageMaskFile(m_player, path) != 0;
}

bool ZVPlayerClass::SetWatermarkImageMirror_Player(uint mirror)
{
    return m_player && KXCodec_PlayerSetWatermarkImageMirror(m_player, mirror) != 0;
}

bool ZVPlayerClass::SetWatermarkImageBrightness_Player(uint value)
{
    return m_player && KXCodec_PlayerSetWatermarkImageBrightness(m_player, value) != 0;
}

bool ZVPlayerClass::SetWatermarkImageSaturation_Player(uint value)
{
    return m_player && KXCodec_PlayerSetWatermarkImageSaturation(m_player, value) != 0;
}

bool ZVPlayerClass::SetWatermarkImageContrast_Player(uint value)
{
    return m_player && KXCodec_PlayerSetWatermarkImageContrast(m_player, value) != 0;
}

bool ZVPlayerClass::SetWatermarkImageHue_Player(uint value)
{
    return m_player && KXCodec_PlayerSetWatermarkImageHue(m_player, value) != 0;
}

bool ZVPlayerClass::SetWatermarkImageYOffset_Player(uint value)
{
    return m_player && KXCodec_PlayerSetWatermarkImageYOffset(m_player, value) != 0;
}

// The second value is a length, not an end point: to cover 10 to 14, pass 10 and 4, in the
// engine's time unit.
bool ZVPlayerClass::SetWatermarkImageShowTime_Player(uint64_t start, uint64_t duration)
{
    return m_player && KXCodec_PlayerSetWatermarkImageShowTime(m_player, start, duration) != 0;
}

bool ZVPlayerClass::SetWatermarkImageSplitTime_Player(uint64_t start, uint64_t duration)
{
    return m_player && KXCodec_PlayerSetWatermarkImageSplitTime(m_player, start, duration) != 0;
}

bool ZVPlayerClass::SetWatermarkImageMixMode_Player(uint mode)
{
    return m_player && KXCodec_PlayerSetWatermarkImageMixMode(m_player, mode) != 0;
}

bool ZVPlayerClass::SetWatermarkImagePosition_Player(double x, double y)
{
    return m_player && KXCodec_PlayerSetWatermarkImagePosition(m_player, x, y) != 0;
}

bool ZVPlayerClass::SetWatermarkImageSize_Player(double width, double height)
{
    return m_player && KXCodec_PlayerSetWatermarkImageSize(m_player, width, height) != 0;
}

bool ZVPlayerClass::SetWatermarkImageAngle_Player(int angle)
{
    return m_player && KXCodec_PlayerSetWatermarkImageAngle(m_player, angle) != 0;
}

bool ZVPlayerClass::SetWatermarkImageAlpha_Player(uint alpha)
{
    return m_player && KXCodec_PlayerSetWatermarkImageAlpha(m_player, alpha) != 0;
}

bool ZVPlayerClass::SetWatermarkImageScale_Player(uint x, uint y)
{
    return m_player && KXCodec_PlayerSetWatermarkImageScale(m_player, x, y) != 0;
}

bool ZVPlayerClass::SetWatermarkImageLoop_Player(uint loop)
{
    return m_player && KXCodec_PlayerSetWatermarkImageLoop(m_player, loop) != 0;
}

bool ZVPlayerClass::SetWatermarkImageCrop_Player(double left, double top, double width, double height)
{
    return m_player && KXCodec_PlayerSetWatermarkImageCrop(m_player, left, top, width, height) != 0;
}

// Reaches the same engine function as EnableWatermarkImageBorder_Player; the two differ only in
// name and in taking an unsigned or a signed argument. A change to one should be made in the other
// as well.
bool ZVPlayerClass::EnableWatermarkImageBordert_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableWatermarkImageBorder(m_player, on) != 0;
}

bool ZVPlayerClass::EnableWatermarkImageBorder_Player(int on)
{
    return m_player && KXCodec_PlayerEnableWatermarkImageBorder(m_player, on) != 0;
}

double ZVPlayerClass::GetWatermarkImageWidth_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkImageWidth(m_player) : 0.0;
}

double ZVPlayerClass::GetWatermarkImageHeight_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkImageHeight(m_player) : 0.0;
}

// 0.0 is also a valid position, so this value alone cannot show that a player is missing. The same
// holds for the other position getters.
double ZVPlayerClass::GetWatermarkImagePosX_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkImagePosX(m_player) : 0.0;
}

double ZVPlayerClass::GetWatermarkImagePosY_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkImagePosY(m_player) : 0.0;
}

bool ZVPlayerClass::SetWatermarkText_Player(const char* text)
{
    return m_player && KXCodec_PlayerSetWatermarkText(m_player, text) != 0;
}

bool ZVPlayerClass::SetWatermarkTextShowTime_Player(uint64_t start, uint64_t duration)
{
    return m_player && KXCodec_PlayerSetWatermarkTextShowTime(m_player, start, duration) != 0;
}

bool ZVPlayerClass::SetWatermarkTextLayerTopmost_Player(uint on)
{
    return m_player && KXCodec_PlayerSetWatermarkTextLayerTopmost(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextScale_Player(uint x, uint y)
{
    return m_player && KXCodec_PlayerSetWatermarkTextScale(m_player, x, y) != 0;
}

bool ZVPlayerClass::SetWatermarkTextFont_Player(const char* font)
{
    return m_player && KXCodec_PlayerSetWatermarkTextFont(m_player, font) != 0;
}

bool ZVPlayerClass::SetWatermarkTextFontFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetWatermarkTextFontFile(m_player, path) != 0;
}

bool ZVPlayerClass::SetWatermarkTextSize_Player(uint size)
{
    return m_player && KXCodec_PlayerSetWatermarkTextSize(m_player, size) != 0;
}

bool ZVPlayerClass::SetWatermarkTextBold_Player(uint on)
{
    return m_player && KXCodec_PlayerSetWatermarkTextBold(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextItalic_Player(uint on)
{
    return m_player && KXCodec_PlayerSetWatermarkTextItalic(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextUnderline_Player(uint on)
{
    return m_player && KXCodec_PlayerSetWatermarkTextUnderline(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextStrikeout_Player(uint on)
{
    return m_player && KXCodec_PlayerSetWatermarkTextStrikeout(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetWatermarkTextColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetWatermarkTextShadowColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetWatermarkTextShadowColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetWatermarkTextOutlineColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetWatermarkTextOutlineColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetWatermarkTextShadowOffset_Player(double offset)
{
    return m_player && KXCodec_PlayerSetWatermarkTextShadowOffset(m_player, offset) != 0;
}

bool ZVPlayerClass::SetWatermarkTextOutlineSize_Player(double size)
{
    return m_player && KXCodec_PlayerSetWatermarkTextOutlineSize(m_player, size) != 0;
}

bool ZVPlayerClass::SetWatermarkTextAngle_Player(int angle)
{
    return m_player && KXCodec_PlayerSetWatermarkTextAngle(m_player, angle) != 0;
}

bool ZVPlayerClass::SetWatermarkTextAlign_Player(uint align)
{
    return m_player && KXCodec_PlayerSetWatermarkTextAlign(m_player, align) != 0;
}

bool ZVPlayerClass::EnableWatermarkTextBorder_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableWatermarkTextBorder(m_player, on) != 0;
}

bool ZVPlayerClass::SetWatermarkTextAlpha_Player(uint alpha)
{
    return m_player && KXCodec_PlayerSetWatermarkTextAlpha(m_player, alpha) != 0;
}

bool ZVPlayerClass::SetWatermarkTextPosition_Player(double x, double y)
{
    return m_player && KXCodec_PlayerSetWatermarkTextPosition(m_player, x, y) != 0;
}

bool ZVPlayerClass::SetWatermarkTextSpacingH_Player(double spacing)
{
    return m_player && KXCodec_PlayerSetWatermarkTextSpacingH(m_player, spacing) != 0;
}

bool ZVPlayerClass::SetWatermarkTextSpacingV_Player(double spacing)
{
    return m_player && KXCodec_PlayerSetWatermarkTextSpacingV(m_player, spacing) != 0;
}

double ZVPlayerClass::GetWatermarkTextWidth_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkTextWidth(m_player) : 0.0;
}

double ZVPlayerClass::GetWatermarkTextHeight_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkTextHeight(m_player) : 0.0;
}

double ZVPlayerClass::GetWatermarkTextPosX_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkTextPosX(m_player) : 0.0;
}

double ZVPlayerClass::GetWatermarkTextPosY_Player()
{
    return m_player ? KXCodec_PlayerGetWatermarkTextPosY(m_player) : 0.0;
}

bool ZVPlayerClass::SetProgrIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetProgrIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetVideoIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetVideoIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetAudioIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetAudioIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetSubtlIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetSubtlIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetSubtlFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetSubtlFile(m_player, path) != 0;
}

// The stream pointer is passed on without taking or dropping a reference, so the caller's own
// reference is still the caller's to release.
bool ZVPlayerClass::SetSubtlStream_Player(void* stream)
{
    return m_player && KXCodec_PlayerSetSubtlStream(m_player, stream) != 0;
}

bool ZVPlayerClass::SetSubtlFileEx_Player(const char* path, uint a, uint b)
{
    return m_player && KXCodec_PlayerSetSubtlFileEx(m_player, path, a, b) != 0;
}

bool ZVPlayerClass::SetSubtlStreamEx_Player(void* stream, uint a, uint b)
{
    return m_player && KXCodec_PlayerSetSubtlStreamEx(m_player, stream, a, b) != 0;
}

bool ZVPlayerClass::EnableClosedCaption_Player(uint on)
{
    return m_player && KXCodec_PlayerEnableClosedCaption(m_player, on) != 0;
}

bool ZVPlayerClass::SetSubtlAlpha_Player(uint alpha)
{
    return m_player && KXCodec_PlayerSetSubtlAlpha(m_player, alpha) != 0;
}

bool ZVPlayerClass::SetSubtlScale_Player(uint x, uint y)
{
    return m_player && KXCodec_PlayerSetSubtlScale(m_player, x, y) != 0;
}

// The delay is signed, unlike the other time values in this class, so negative values pass through
// intact.
bool ZVPlayerClass::SetSubtlDelay_Player(int64_t delay)
{
    return m_player && KXCodec_PlayerSetSubtlDelay(m_player, delay) != 0;
}

bool ZVPlayerClass::SetSubtlTextFont_Player(const char* font)
{
    return m_player && KXCodec_PlayerSetSubtlTextFont(m_player, font) != 0;
}

bool ZVPlayerClass::SetSubtlTextFontFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetSubtlTextFontFile(m_player, path) != 0;
}

bool ZVPlayerClass::SetSubtlTextSize_Player(uint size)
{
    return m_player && KXCodec_PlayerSetSubtlTextSize(m_player, size) != 0;
}

bool ZVPlayerClass::SetSubtlTextBold_Player(uint on)
{
    return m_player && KXCodec_PlayerSetSubtlTextBold(m_player, on) != 0;
}

bool ZVPlayerClass::SetSubtlTextItalic_Player(uint on)
{
    return m_player && KXCodec_PlayerSetSubtlTextItalic(m_player, on) != 0;
}

bool ZVPlayerClass::SetSubtlTextUnderline_Player(uint on)
{
    return m_player && KXCodec_PlayerSetSubtlTextUnderline(m_player, on) != 0;
}

bool ZVPlayerClass::SetSubtlTextStrikeout_Player(uint on)
{
    return m_player && KXCodec_PlayerSetSubtlTextStrikeout(m_player, on) != 0;
}

bool ZVPlayerClass::SetSubtlTextColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetSubtlTextColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetSubtlTextShadowColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetSubtlTextShadowColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetSubtlTextOutlineColor_Player(uint color)
{
    return m_player && KXCodec_PlayerSetSubtlTextOutlineColor(m_player, color) != 0;
}

bool ZVPlayerClass::SetSubtlTextShadowOffset_Player(double offset)
{
    return m_player && KXCodec_PlayerSetSubtlTextShadowOffset(m_player, offset) != 0;
}

bool ZVPlayerClass::SetSubtlTextOutlineSize_Player(double size)
{
    return m_player && KXCodec_PlayerSetSubtlTextOutlineSize(m_player, size) != 0;
}

bool ZVPlayerClass::SetSubtlTextAngle_Player(int angle)
{
    return m_player && KXCodec_PlayerSetSubtlTextAngle(m_player, angle) != 0;
}

bool ZVPlayerClass::SetSubtlTextAlign_Player(uint align)
{
    return m_player && KXCodec_PlayerSetSubtlTextAlign(m_player, align) != 0;
}

bool ZVPlayerClass::SetSubtlTextSpacingH_Player(double spacing)
{
    return m_player && KXCodec_PlayerSetSubtlTextSpacingH(m_player, spacing) != 0;
}

bool ZVPlayerClass::SetSubtlTextSpacingV_Player(double spacing)
{
    return m_player && KXCodec_PlayerSetSubtlTextSpacingV(m_player, spacing) != 0;
}

bool ZVPlayerClass::SetSubtlTextMarginH_Player(double margin)
{
    return m_player && KXCodec_PlayerSetSubtlTextMarginH(m_player, margin) != 0;
}

bool ZVPlayerClass::SetSubtlTextMarginV_Player(double margin)
{
    return m_player && KXCodec_PlayerSetSubtlTextMarginV(m_player, margin) != 0;
}

bool ZVPlayerClass::SetSubtlImageOffsetH_Player(double offset)
{
    return m_player && KXCodec_PlayerSetSubtlImageOffsetH(m_player, offset) != 0;
}

bool ZVPlayerClass::SetSubtlImageOffsetV_Player(double offset)
{
    return m_player && KXCodec_PlayerSetSubtlImageOffsetV(m_player, offset) != 0;
}

// Works like the watermark index: the background setters that follow name no slot, so the choice
// must be made before them.
bool ZVPlayerClass::SetAudioBackgroundIndex_Player(uint index)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundIndex(m_player, index) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundLast_Player(uint value)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundLast(m_player, value) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundFile_Player(const char* path)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundFile(m_player, path) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundStream_Player(void* stream)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundStream(m_player, stream) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundTrack_Player(void* track)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundTrack(m_player, track) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundFileEx_Player(const char* path, uint a, uint b)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundFileEx(m_player, path, a, b) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundStreamEx_Player(void* stream, uint a, uint b)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundStreamEx(m_player, stream, a, b) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundLoop_Player(uint loop)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundLoop(m_player, loop) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundMixMode_Player(uint mode)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundMixMode(m_player, mode) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundVolume_Player(uint volume)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundVolume(m_player, volume) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundWeight_Player(uint weight)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundWeight(m_player, weight) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundChannelMix_Player(uint* map, uint count)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundChannelMix(m_player, map, count) != 0;
}

// One count serves both arrays, so each needs at least that many entries; with a count of 10, that
// is 10 frequencies and 10 gains. Neither the pointers nor the count are checked here. The
// pointers are not const, so the signature does not promise that the arrays stay unchanged.
bool ZVPlayerClass::SetAudioBackgroundEqualize_Player(double* frequencies, double* gains, uint count)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundEqualize(m_player, frequencies, gains, count) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundShowTime_Player(uint64_t start, uint64_t duration)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundShowTime(m_player, start, duration) != 0;
}

bool ZVPlayerClass::SetAudioBackgroundSplitTime_Player(uint64_t start, uint64_t duration)
{
    return m_player && KXCodec_PlayerSetAudioBackgroundSplitTime(m_player, start, duration) != 0;
}

// Has the same array rules as the background version, but takes no part in the background slot
// choice.
bool ZVPlayerClass::SetAudioEqualize_Player(double* frequencies, double* gains, uint count)
{
    return m_player && KXCodec_PlayerSetAudioEqualize(m_player, frequencies, gains, count) != 0;
}

bool ZVPlayerClass::SetAudioRate_Player(uint64_t rate)
{
    return m_player && KXCodec_PlayerSetAudioRate(m_player, rate) != 0;
}

// Takes 64 bits where the background volume takes a plain uint, so a value shared between the two
// must fit the narrower type. No limit is applied before the engine sees it.
bool ZVPlayerClass::SetAudioVolume_Player(uint64_t volume)
{
    return m_player && KXCodec_PlayerSetAudioVolume(m_player, volume) != 0;
}

bool ZVPlayerClass::SetAudioRendererVolume_Player(uint64_t volume)
{
    return m_player && KXCodec_PlayerSetAudioRendererVolume(m_player, volume) != 0;
}
