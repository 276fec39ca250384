#pragma once

#include "kxcodec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QBaseSubMediaManager;
class QImageSubMediaManager;
class QTextSubMediaManager;
class QAudioSubMediaManager;

// The records of one conversion job of the alternative framework. Engine
// handles held by a record are counted: a copy takes its own reference and
// destruction (or assignment) drops it.
namespace ZV_MEDIA_COM {

struct QVideoEncParam
{
    uint32_t nFormatID = 0;       // 28 H.264; 0x48323635 ("H265") H.265
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nFrameRate = 0;      // hundredths; wins over the fraction
    uint32_t nReserved1 = 0;
    uint32_t nFrameRateNum = 0;
    uint32_t nFrameRateDen = 0;
    uint32_t nBitRate = 0;        // used when the quality is 0 or all ones
    uint32_t nQuality = 0;
    uint32_t nReserved2 = 0;
};

struct QAudioEncParam
{
    uint32_t nFormatID = 0;       // 86017 MP3, 86018 AAC, 65536 PCM s16le
    uint32_t nSampleRate = 0;     // 0: 44100
    uint32_t nChannels = 0;       // 0: 2
    uint32_t nReserved1 = 0;
    uint32_t nReserved2 = 0;
    uint32_t nReserved3 = 0;
    uint32_t nBitRate = 0;
    uint32_t nQuality = 0;
    uint32_t nReserved4 = 0;
    uint32_t nBitsPerSample = 0;  // 16, 24 or 32 pick the sample format
};

class QAudioTagSetting
{
public:
    QAudioTagSetting() = default;
    QAudioTagSetting(const QAudioTagSetting&) = default;
    QAudioTagSetting& operator=(const QAudioTagSetting&) = default;
    virtual ~QAudioTagSetting() = default;

    QByteArray title, artist, album_artist, composer, album, genre, track, year, date, grouping, comment, disc,
        copyright, cover_image;
    const QByteArray* pCoverImage = nullptr;  // not owned; the cover when set
    uint32_t cover_size = 0;
};

struct QSubtitleValueInfo
{
    int32_t programIndex = 0;
    int32_t audioIndex = 0;
    int32_t subtitleSelect = 0;   // 0 none; 1..count embedded; count + 1 captions; above: the file
    int32_t subtitleCount = 0;
    QByteArray subtitleFile;
};

struct QSubtitleSettings
{
    uint32_t alpha = 0;
    uint32_t scaleX = 100;
    uint32_t scaleY = 100;
    int32_t delay = 0;            // seconds
    QByteArray fontName;
    uint32_t size = 0;
    uint32_t bold = 0, italic = 0, underline = 0, strikeout = 0;
    uint32_t color = 0, shadowColor = 0, outlineColor = 0;
    uint32_t shadowOffset = 0;    // thousandths
    uint32_t outlineSize = 0;
};

struct QTrimTimeSet
{
    int64_t start = 0;
    int64_t reserved = 0;
    int64_t duration = 0;         // 0: to the end
};

struct QAudioEffectSetting
{
    uint32_t volume = 100;
    uint32_t speed = 100;
    uint32_t audioRate = 100;
};

struct QCropSettings
{
    int32_t cropMode = 0;         // 2: no padding, aspect swapped when turned
    int32_t fillFrame = 0;
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 1;
    int32_t rotation = 0;
    int32_t mirror = 0;
    int32_t padding = 1;
    uint32_t paddingColor = 0xFF000000u;
    double crop[4] = {0, 0, 1, 1};
    double fill[4] = {0, 0, 1, 1};
};

struct QVideoEffectSettings
{
    uint32_t valueA = 100;
    uint32_t brightness = 0;
    uint32_t saturation = 100;
    uint32_t contrast = 100;
    uint32_t hue = 0;
};

// Base of the overlay items: 1 image watermark, 2 text watermark, 3 audio.
class QSubMediaSetting
{
public:
    explicit QSubMediaSetting(int kind) : m_kind(kind) {}
    QSubMediaSetting(const QSubMediaSetting& other) = default;
    virtual QSubMediaSetting& operator=(const QSubMediaSetting& other);
    virtual ~QSubMediaSetting();
    int kind() const { return m_kind; }

protected:
    int m_kind;
};

// The plain fields of an image watermark item, in their order.
struct ImageWatermarkValues
{
    QString imageFile;
    QString maskFile;
    uint32_t alpha = 255;
    double scaleX = 100, scaleY = 100;
    uint32_t mixMode = 0;
    uint32_t valueA[2] = {0, 0};
    double valueB = 0;
    double valueC = 0;
    uint32_t valueD = 100;
    uint32_t saturation = 100, contrast = 100;
    uint32_t hue = 0, brightness = 0;
    uint32_t effectParams[2] = {0, 0};
    uint8_t loop = 0;
    uint8_t sizeMode = 1;
    uint8_t mirror = 0;
    uint8_t upsideDown = 0;
    uint8_t useAnchor = 0;
    int32_t angle = 0;
    double posX = 0, posY = 0;
    double width = 0, height = 0;
    int64_t reserved1[2] = {0, 0};
    uint32_t anchor = 17;
    double marginH = 0, marginV = 0;
    uint32_t valueE[2] = {0, 0};
    uint32_t valueF[2] = {0, 0};
    uint8_t valueG = 0;
    uint8_t reserved2 = 0;
    double crop[4] = {0, 0, 1, 1};
    int64_t reserved3[4] = {0, 0, 0, 0};
    KXCodecStreamHandle imageStream = nullptr;  // one reference held
    KXCodecPlayerHandle sourceObject = nullptr; // one handle held
    KXCodecStreamHandle maskStream = nullptr;   // one reference held
    int64_t reserved4[2] = {-1, -1};
    uint32_t reserved5 = 1;

};

class QImageWatermarkSettings : public QSubMediaSetting, public ImageWatermarkValues
{
public:
    explicit QImageWatermarkSettings(int kind = 1);
    QImageWatermarkSettings(const QImageWatermarkSettings& other);
    QImageWatermarkSettings& operator=(const QImageWatermarkSettings& other);
    ~QImageWatermarkSettings() override;
    // Defaults again; held handles are forgotten, not released.
    void reset();

private:
    void copyValues(const QImageWatermarkSettings& other);
    void dropHandles();
};

class QTextWatermarkSettings : public QSubMediaSetting
{
public:
    explicit QTextWatermarkSettings(int kind = 2);
    QTextWatermarkSettings(const QTextWatermarkSettings& other) = default;
    virtual QTextWatermarkSettings& operator=(const QTextWatermarkSettings& other);
    ~QTextWatermarkSettings() override;
    void reset();

    QString text;
    uint32_t alpha = 255;
    double scaleX = 100, scaleY = 100;
    double posX = 0, posY = 0;
    uint8_t topmost = 1;
    uint8_t border = 0;
    uint8_t timedPlacement = 0;
    QString fontName;
    QString fontFile;
    uint32_t size = 18;
    uint8_t bold = 0, italic = 0, underline = 0, strikeout = 0;
    int32_t angle = 0;
    uint32_t alignment = 17;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t shadowColor = 0x80000000u;
    uint32_t outlineColor = 0xFF000000u;
    double shadowOffset = 0, outlineSize = 0;
    double letterSpacing = 0, lineSpacing = 0;
    double startTime = 0, duration = 0;
    uint32_t reserved = 0;
};

// The plain fields of an additional audio item, in their order.
struct AudioBackgroundValues
{
    QString audioFile;
    uint8_t loop = 0;
    uint32_t volume = 100;
    uint8_t mute = 0;
    uint32_t valueA[2] = {0, 0};
    uint32_t valueD[2] = {0, 0};
    int64_t valueE = 0;
    uint32_t valueE2 = 0;
    double* eqFirst = nullptr;   // owned
    double* eqSecond = nullptr;  // owned
    uint32_t eqCount = 0;
    uint32_t reserved1[2] = {100, 0};
    KXCodecStreamHandle audioStream = nullptr;   // one reference held
    KXCodecPlayerHandle sourceObject = nullptr;  // one handle held
    int32_t reserved2[2] = {-1, -1};
    uint32_t reserved3[2] = {1, 50};

};

class QAudioBackgroundSettings : public QSubMediaSetting, public AudioBackgroundValues
{
public:
    explicit QAudioBackgroundSettings(int kind = 3);
    QAudioBackgroundSettings(const QAudioBackgroundSettings& other);
    QAudioBackgroundSettings& operator=(const QAudioBackgroundSettings& other);
    ~QAudioBackgroundSettings() override;
    void reset();
    void setEqInfo(unsigned int count, double* first, double* second);
    void resetEq();

private:
    void copyValues(const QAudioBackgroundSettings& other);
};

} // namespace ZV_MEDIA_COM

// Everything one conversion job needs: paths or streams or tracks, the
// output container and encoders, crop, tags, subtitles, trim, effects and
// the three overlay managers (each held by one reference).
class QBaseConverterInfo
{
public:
    QBaseConverterInfo() = default;
    QBaseConverterInfo(const QBaseConverterInfo& other);
    QBaseConverterInfo& operator=(const QBaseConverterInfo& other);
    virtual ~QBaseConverterInfo();

    virtual void setImageWatarmarkManager(QImageSubMediaManager* manager);
    virtual void setTextWatarmarkManager(QTextSubMediaManager* manager);
    virtual void setAudioBgManager(QAudioSubMediaManager* manager);
    virtual QBaseSubMediaManager* imageWatarmarkManager();
    virtual QBaseSubMediaManager* textWatarmarkManager();
    virtual QBaseSubMediaManager* audioBgManager();

    bool hasTracks() const { return videoTrack || audioTrack || thirdTrack; }

    QString sourcePath;
    QString destPath;
    QString outputFormat;
    bool lossless = false;
    bool dvdSource = false;
    KXCodecStreamHandle sourceStream = nullptr;
    KXCodecStreamHandle outputStream = nullptr;
    bool copyOnly = false;
    KXCodecTrackHandle videoTrack = nullptr;
    KXCodecTrackHandle audioTrack = nullptr;
    KXCodecTrackHandle thirdTrack = nullptr;
    ZV_MEDIA_COM::QVideoEncParam videoEnc;
    ZV_MEDIA_COM::QAudioEncParam audioEnc;
    ZV_MEDIA_COM::QCropSettings crop;
    ZV_MEDIA_COM::QAudioTagSetting audioTags;
    ZV_MEDIA_COM::QSubtitleValueInfo subtitleChoice;
    ZV_MEDIA_COM::QSubtitleSettings subtitleLook;
    ZV_MEDIA_COM::QTrimTimeSet trim;
    ZV_MEDIA_COM::QAudioEffectSetting audioEffect;
    ZV_MEDIA_COM::QVideoEffectSettings videoEffect;

private:
    void copyFrom(const QBaseConverterInfo& other);
    QImageSubMediaManager* m_imageManager = nullptr;
    QTextSubMediaManager* m_textManager = nullptr;
    QAudioSubMediaManager* m_audioManager = nullptr;
};
