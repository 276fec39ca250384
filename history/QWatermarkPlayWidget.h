#pragma once

#include "QBasePlayWidget.h"
#include "kxcodec.h"

#include <QColor>
#include <QString>

#include <mutex>

// The canvas a watermark preview plays over: a solid colour and silence in
// this format. Pixel formats: 0 planar YUV 4:2:0, 35 the same with alpha,
// 30 packed 32-bit.
class QMediaFormatInfo
{
public:
    QMediaFormatInfo() {}
    QMediaFormatInfo(const QMediaFormatInfo& other) = default;
    QMediaFormatInfo& operator=(const QMediaFormatInfo& other) = default;

    // Every field but the audio codec.
    bool operator!=(const QMediaFormatInfo& other) const;

    QColor background{0, 0, 0, 255};
    uint32_t videoCodec = KX_FOURCC_KXRM;
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t mVframeFormat = 0;
    uint32_t audioCodec = KX_FOURCC_AFRM;
    uint32_t sampleRate = 44100;
    uint32_t channels = 2;
    uint32_t sampleFormat = 2;
    uint32_t previewValueA = 1;
    uint32_t previewValueB = 1;
    uint32_t frameRateNum = 25;
    uint32_t frameRateDen = 1;

    // Bytes of one sample frame (every channel) in the sample format.
    int sampleFrameBytes() const;

    static void InitVideoTrack(void* track, QMediaFormatInfo& f, qlonglong start);
    static void InitAudioTrack(void* track, QMediaFormatInfo& f, qlonglong start);
    // Empty the track, then queue canvas frames (or silence) at start and
    // end moved to frame boundaries, and the end mark.
    static void seekVideoTrack(void* track, QMediaFormatInfo& f, qlonglong start, qlonglong end, bool extend);
    static void seekAudioTrack(void* track, QMediaFormatInfo& f, qlonglong start, qlonglong end, bool extend);
};

// What a watermark preview shows: a file as full-size picture and/or sound.
struct QBaseMediaWKParam
{
    QString path;
    bool hasPicture = false;
    bool hasSound = false;
    bool extended = false;
    qint64 start = 0;
    qint64 duration = 0;
};

// A preview player for a media file laid over a plain canvas as a full-size
// watermark, with the file's sound as background audio. The canvas is two
// live engine tracks this widget fills itself; when the engine seeks in one
// it calls back and the track is refilled from the new time.
class QWatermarkPlayWidget : public QBasePlayWidget
{
    Q_OBJECT
public:
    // Opens a media file as an engine read stream the caller owns; null when
    // it cannot be opened.
    using OpenMediaStream = KXCodecStreamHandle (*)(QString path, unsigned int key);
    // Null restores the default, which opens a plain file.
    static void setOpenMediaStream(OpenMediaStream open);
    static KXCodecStreamHandle openMediaStream(QString path, unsigned int key);

    QWatermarkPlayWidget(QWidget* parent, bool finishNotify);
    ~QWatermarkPlayWidget() override;

    void setMediaFormatInfo(QMediaFormatInfo& info);
    QMediaFormatInfo getMediaFormatInfo();
    QMediaFormatInfo getMediaFormatQualityInfo();
    void transPlayMediaFormatInfo();

    virtual void setWkPlayFile(QBaseMediaWKParam* param);
    void reopenWkPlay();
    void releasePlayer();
    void InitPlay();
    void initVideoTrack(qlonglong t);
    void initAudioTrack(qlonglong t);
    virtual void* getWatermarkObject();
    virtual void* getAudioBackgroundObject();

    qlonglong playDuration() override;
    bool isHaveVideoAudio(bool video) override;
    // The engine's size of the picture, else the canvas's: a player over
    // tracks has no file to read a size from.
    QSize previewVideoSize(void* player) override;

    KXCodecPlayerHandle wkPlayer() const { return m_player; }
    KXCodecTrackHandle videoTrack() const { return m_videoTrack; }
    KXCodecTrackHandle audioTrack() const { return m_audioTrack; }

    // The seek callback of both tracks; runs on an engine thread.
    static uint32_t play_callback(void* user, uint64_t time);

public slots:
    void OnPlayDurationChange(qlonglong duration);

private:
    void showProgressAt(qlonglong time);

    KXCodecPlayerHandle m_player = nullptr;
    // The tracks, the effective format and the duration are read by the
    // engine's seek callback: changed and read under m_lock only.
    KXCodecTrackHandle m_videoTrack = nullptr;
    KXCodecTrackHandle m_audioTrack = nullptr;
    QMediaFormatInfo m_format;
    QMediaFormatInfo m_effective;
    int m_previewDivisor = 1;
    qlonglong m_duration = 0;
    mutable std::mutex m_lock;
};
