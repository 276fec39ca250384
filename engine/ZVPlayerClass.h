#pragma once

#include <QObject>
#include <QSize>

#include <cstdint>

// Owns one engine player and puts a method in front of every player call the
// editor preview uses. With no player every method answers false, 0, 0.0,
// (0, 0) or null and calls nothing; with one it forwards its arguments in
// order and turns the engine's result into a boolean or a plain value.
class ZVPlayerClass : public QObject
{
public:
    // The engine calls it on its own thread with the user pointer first;
    // 1 when the picture was used.
    using FrameCallback = uint32_t (*)(void* user, void* frame);

    explicit ZVPlayerClass(QObject* parent = nullptr);
    ~ZVPlayerClass() override;
    ZVPlayerClass(const ZVPlayerClass&) = delete;
    ZVPlayerClass& operator=(const ZVPlayerClass&) = delete;

    // Frees the current player first; true makes a file player (-1), false a silent one (-3).
    void Create_Player(bool filePlayer);
    // Stop, close and release, in this order, whatever the state.
    void Release_Player();
    // A second handle on a player owned elsewhere; sets the open flag to the result.
    bool Reference_Player(void* player);
    bool IsCreatePlayer() const { return m_player != nullptr; }
    void* getPlayer() const { return m_player; }
    // The result of the last open or reference; kept across create and release.
    bool IsOpenPlayerSuccess() const { return m_open; }

    // A non-zero key opens the file as an enciphered engine stream.
    bool OpenEx_Player(const char* path, uint width, uint height, uint a, uint b, uint key);
    bool OpenDVD_ExPlayer(const char* path, uint width, uint height, uint a, uint b);
    // The caller keeps its reference to the stream.
    bool OpenStream_Player(void* stream, uint width, uint height, uint a, uint b, uint key);

    // Crop size in pixels of the crop fractions on a picture of width x height; needs no player.
    static QSize getCropSize(double left, double top, double width, double height, uint videoWidth, uint videoHeight);

    // One kind of stream is enough.
    bool HasVideoAndAudio_Player();
    QSize GetVideoSize_Player();
    QSize GetVideoAspectRatio_Player();
    // Resets the selected background slot.
    bool SetAudioBackgroundReset_Player();

    // state
    bool IsCompleted_Player();
    bool IsStop_Player();
    bool IsPause_Player();
    bool IsRunning_Player();
    bool CanSeek_Player();
    bool HasVideo_Player();
    bool HasAudio_Player();

    // media values
    uint64_t GetDuration_Player();
    uint64_t GetPlayTime_Player();
    uint64_t GetVideoTime_Player();

    // transport
    bool Play_Player();
    bool Pause_Player();
    bool Stop_Player();
    bool Close_Player();

    // seek
    bool Seek_Player(uint64_t time);
    bool FastSeek_Player(uint64_t time, int flags);
    bool BeginAsyncSeek_Player(uint64_t time);
    bool EndAsyncSeek_Player();

    // step
    bool FrameStep_Player(int direction);
    bool KeyFrameStep_Player(int direction);
    bool ChangeSpeed_Player(int speed);
    bool EnableLoop_Player(int on);

    // settings batch
    bool BeginSettings_Player();
    bool EndSettings_Player();
    bool EnableShowWhenSetting_Player(uint on);

    // picture output
    bool SetVideoView_Player(void* view);
    bool SetOriginalVideoView_Player(void* view);
    bool SetVideoFrameHandle_Player(FrameCallback callback, void* user);
    bool SetOriginalVideoFrameHandle_Player(FrameCallback callback, void* user);
    bool SetTimeInterval_Player(uint64_t interval);
    bool ShowVideoFrame_Player();
    bool UpdateVideoFrame_Player();
    bool RefreshVideoFrame_Player();

    // snapshot
    uchar* CaptureVideoImage_Player(uint width, uint height, uint flags);
    bool FreeVideoImage_Player(uchar* buffer);

    // levels
    bool EnableAudioWaveData_Player(uint on);
    uchar* GetAudioWaveData_Player(uint mode);
    bool FreeAudioWaveData_Player(uchar* buffer);

    // geometry
    bool SetVideoRotate_Player(uint degree);
    bool SetVideoMirror_Player(uint mirror);
    bool SetVideoPadAndColor_Player(uint pad, uint color);
    bool SetVideoCrop_Player(double left, double top, double width, double height);
    bool SetVideoAspectRatio_Player(uint x, uint y);
    bool SetVideoCropBorderAlpha_Player(uint alpha);
    bool EnableVideoCropBorder_Player(uint on);

    // colour
    bool SetVideoSaturation_Player(uint value);
    bool SetVideoContrast_Player(uint value);
    bool SetVideoHue_Player(uint value);
    bool SetVideoYOffset_Player(uint value);

    // watermark slots
    bool SetVideoWatermarkMaxCount_Player(uint count);
    bool SetWatermarkIndex_Player(uint index);
    bool SetWatermarkBorderAlpha_Player(uint alpha);

    // image watermark
    bool SetWatermarkImageFile_Player(const char* path);
    bool SetWatermarkImageMaskFile_Player(const char* path);
    bool SetWatermarkImageMirror_Player(uint mirror);
    bool SetWatermarkImageBrightness_Player(uint value);
    bool SetWatermarkImageSaturation_Player(uint value);
    bool SetWatermarkImageContrast_Player(uint value);
    bool SetWatermarkImageHue_Player(uint value);
    bool SetWatermarkImageYOffset_Player(uint value);
    bool SetWatermarkImageShowTime_Player(uint64_t start, uint64_t duration);
    bool SetWatermarkImageSplitTime_Player(uint64_t start, uint64_t duration);
    bool SetWatermarkImageMixMode_Player(uint mode);
    bool SetWatermarkImagePosition_Player(double x, double y);
    bool SetWatermarkImageSize_Player(double width, double height);
    bool SetWatermarkImageAngle_Player(int angle);
    bool SetWatermarkImageAlpha_Player(uint alpha);
    bool SetWatermarkImageScale_Player(uint x, uint y);
    bool SetWatermarkImageLoop_Player(uint loop);
    bool SetWatermarkImageCrop_Player(double left, double top, double width, double height);
    bool EnableWatermarkImageBordert_Player(uint on);
    bool EnableWatermarkImageBorder_Player(int on);

    // image read-back
    double GetWatermarkImageWidth_Player();
    double GetWatermarkImageHeight_Player();
    double GetWatermarkImagePosX_Player();
    double GetWatermarkImagePosY_Player();

    // text watermark
    bool SetWatermarkText_Player(const char* text);
    bool SetWatermarkTextShowTime_Player(uint64_t start, uint64_t duration);
    bool SetWatermarkTextLayerTopmost_Player(uint on);
    bool SetWatermarkTextScale_Player(uint x, uint y);
    bool SetWatermarkTextFont_Player(const char* font);
    bool SetWatermarkTextFontFile_Player(const char* path);
    bool SetWatermarkTextSize_Player(uint size);
    bool SetWatermarkTextBold_Player(uint on);
    bool SetWatermarkTextItalic_Player(uint on);
    bool SetWatermarkTextUnderline_Player(uint on);
    bool SetWatermarkTextStrikeout_Player(uint on);
    bool SetWatermarkTextColor_Player(uint color);
    bool SetWatermarkTextShadowColor_Player(uint color);
    bool SetWatermarkTextOutlineColor_Player(uint color);
    bool SetWatermarkTextShadowOffset_Player(double offset);
    bool SetWatermarkTextOutlineSize_Player(double size);
    bool SetWatermarkTextAngle_Player(int angle);
    bool SetWatermarkTextAlign_Player(uint align);
    bool EnableWatermarkTextBorder_Player(uint on);
    bool SetWatermarkTextAlpha_Player(uint alpha);
    bool SetWatermarkTextPosition_Player(double x, double y);
    bool SetWatermarkTextSpacingH_Player(double spacing);
    bool SetWatermarkTextSpacingV_Player(double spacing);

    // text read-back
    double GetWatermarkTextWidth_Player();
    double GetWatermarkTextHeight_Player();
    double GetWatermarkTextPosX_Player();
    double GetWatermarkTextPosY_Player();

    // stream choice
    bool SetProgrIndex_Player(uint index);
    bool SetVideoIndex_Player(uint index);
    bool SetAudioIndex_Player(uint index);
    bool SetSubtlIndex_Player(uint index);

    // subtitles
    bool SetSubtlFile_Player(const char* path);
    bool SetSubtlStream_Player(void* stream);
    bool SetSubtlFileEx_Player(const char* path, uint a, uint b);
    bool SetSubtlStreamEx_Player(void* stream, uint a, uint b);
    bool EnableClosedCaption_Player(uint on);
    bool SetSubtlAlpha_Player(uint alpha);
    bool SetSubtlScale_Player(uint x, uint y);
    bool SetSubtlDelay_Player(int64_t delay);
    bool SetSubtlTextFont_Player(const char* font);
    bool SetSubtlTextFontFile_Player(const char* path);
    bool SetSubtlTextSize_Player(uint size);
    bool SetSubtlTextBold_Player(uint on);
    bool SetSubtlTextItalic_Player(uint on);
    bool SetSubtlTextUnderline_Player(uint on);
    bool SetSubtlTextStrikeout_Player(uint on);
    bool SetSubtlTextColor_Player(uint color);
    bool SetSubtlTextShadowColor_Player(uint color);
    bool SetSubtlTextOutlineColor_Player(uint color);
    bool SetSubtlTextShadowOffset_Player(double offset);
    bool SetSubtlTextOutlineSize_Player(double size);
    bool SetSubtlTextAngle_Player(int angle);
    bool SetSubtlTextAlign_Player(uint align);
    bool SetSubtlTextSpacingH_Player(double spacing);
    bool SetSubtlTextSpacingV_Player(double spacing);
    bool SetSubtlTextMarginH_Player(double margin);
    bool SetSubtlTextMarginV_Player(double margin);
    bool SetSubtlImageOffsetH_Player(double offset);
    bool SetSubtlImageOffsetV_Player(double offset);

    // background audio
    bool SetAudioBackgroundIndex_Player(uint index);
    bool SetAudioBackgroundLast_Player(uint value);
    bool SetAudioBackgroundFile_Player(const char* path);
    bool SetAudioBackgroundStream_Player(void* stream);
    bool SetAudioBackgroundTrack_Player(void* track);
    bool SetAudioBackgroundFileEx_Player(const char* path, uint a, uint b);
    bool SetAudioBackgroundStreamEx_Player(void* stream, uint a, uint b);
    bool SetAudioBackgroundLoop_Player(uint loop);
    bool SetAudioBackgroundMixMode_Player(uint mode);
    bool SetAudioBackgroundVolume_Player(uint volume);
    bool SetAudioBackgroundWeight_Player(uint weight);
    bool SetAudioBackgroundChannelMix_Player(uint* map, uint count);
    bool SetAudioBackgroundEqualize_Player(double* frequencies, double* gains, uint count);
    bool SetAudioBackgroundShowTime_Player(uint64_t start, uint64_t duration);
    bool SetAudioBackgroundSplitTime_Player(uint64_t start, uint64_t duration);

    // audio
    bool SetAudioEqualize_Player(double* frequencies, double* gains, uint count);
    bool SetAudioRate_Player(uint64_t rate);
    bool SetAudioVolume_Player(uint64_t volume);
    bool SetAudioRendererVolume_Player(uint64_t volume);

private:
    void* m_player = nullptr;
    bool m_open = false;
};
