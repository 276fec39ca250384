#pragma once
// The edit model: one media item and every change asked of it, one record per
// aspect. Plain values: copy, compare, reset. Fractions are of the picture they
// refer to (0..1), percentages have 100 for unchanged, colours are 0xAARRGGBB.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

class QImage;

class QVECropInfo
{
public:
    QVECropInfo() = default;
    QVECropInfo(const QVECropInfo&) = default;
    QVECropInfo& operator=(const QVECropInfo&) = default;
    virtual ~QVECropInfo() = default;
    void reset() { *this = QVECropInfo(); }
    bool operator==(const QVECropInfo& o) const;
    bool operator!=(const QVECropInfo& o) const { return !(*this == o); }

    bool bHFlip = false;
    bool bVFlip = false;
    int nRotation = 0;            // degrees, any integer
    int nAspectChoice = 0;        // 0 source display aspect, 1 source pixels, 2 16:9, 3 9:16, 4 4:3, 5 3:4
    int nFitMode = 0;             // 0 fit with padding, 1 stretch, 2 crop to fill
    unsigned int nPadColor = 0x01601000;
    double dCropX = 0, dCropY = 0, dCropW = 1, dCropH = 1;
    bool bStoredOutput = false;   // the converter takes the two fields below as they are
    double dOutX = 0, dOutY = 0, dOutW = 1, dOutH = 1;
    unsigned int nAspectW = 0, nAspectH = 0;
};

class QVBaseEffectParam
{
public:
    QVBaseEffectParam() = default;
    QVBaseEffectParam(const QVBaseEffectParam&) = default;
    QVBaseEffectParam& operator=(const QVBaseEffectParam&) = default;
    virtual ~QVBaseEffectParam() = default;
    void reset() { *this = QVBaseEffectParam(); }
    bool operator==(const QVBaseEffectParam& o) const;
    bool operator!=(const QVBaseEffectParam& o) const { return !(*this == o); }

    // The engine's values around 100: -100..100 becomes 0..400.
    int brightnessValue() const { return engineValue(nBrightness); }
    int saturationValue() const { return engineValue(nSaturation); }
    int contrastValue() const { return engineValue(nContrast); }
    int hueValue() const { return int(dHue * 180.0 / 100.0); }

    int nBrightness = 0;
    int nSaturation = 0;
    int nContrast = 0;
    double dHue = 0;              // percent of half a turn
    int nYOffset = 0;             // the engine brightness offset last pushed
    int nEffectA = 0, nEffectB = 0;
    QString strFilterName;        // a frame filter of the filter library; empty: none
    double dFilterStrength = 0;

private:
    static int engineValue(int a) { return a < 0 ? a + 100 : 3 * a + 100; }
};

class QVEImageWatermarkInfo
{
public:
    QVEImageWatermarkInfo() = default;
    QVEImageWatermarkInfo(const QVEImageWatermarkInfo&) = default;
    QVEImageWatermarkInfo& operator=(const QVEImageWatermarkInfo&) = default;
    virtual ~QVEImageWatermarkInfo() = default;
    void reset() { *this = QVEImageWatermarkInfo(); }
    // The measured-size flag and the picture size are bookkeeping of the preview: not compared.
    bool operator==(const QVEImageWatermarkInfo& o) const;
    bool operator!=(const QVEImageWatermarkInfo& o) const { return !(*this == o); }

    QString strPath;
    int nOpacity = 100;
    double dX = 0, dY = 0;
    double dW = 0, dH = 0;        // 0 until the preview measured the placed picture
    bool bMirrorH = false, bMirrorV = false;
    int nAngle = 0;
    int nAlignment = 0;           // anchor code; -1 freely placed
    double dScaleX = 100, dScaleY = 100;
    bool bMeasured = false;
    int nPicWidth = 0, nPicHeight = 0;
};

class QVETextWatermarkInfo
{
public:
    QVETextWatermarkInfo() = default;
    QVETextWatermarkInfo(const QVETextWatermarkInfo&) = default;
    QVETextWatermarkInfo& operator=(const QVETextWatermarkInfo&) = default;
    virtual ~QVETextWatermarkInfo() = default;
    void reset() { *this = QVETextWatermarkInfo(); }
    bool operator==(const QVETextWatermarkInfo& o) const;
    bool operator!=(const QVETextWatermarkInfo& o) const { return !(*this == o); }

    QString strText;
    int nOpacity = 100;
    int nColor = -1;
    QString strFont;              // a leading "@" never reaches the engine
    int nFontSize = 18;
    bool bBold = false, bItalic = false, bUnderline = false, bStrikeout = false;
    int nOutlineColor = int(0xFF000000u);
    int nOutlineSize = 0;
    double dX = 0, dY = 0;
    double dScaleX = 100, dScaleY = 100;
    int nAngle = 0;
    int nAlignment = 0;
    bool bRemeasure = false;      // asks the preview to measure the box again
    double dMeasuredW = 0, dMeasuredH = 0;
};

class QVETiledInfo
{
public:
    QVETiledInfo() = default;
    QVETiledInfo(const QVETiledInfo&) = default;
    QVETiledInfo& operator=(const QVETiledInfo&) = default;
    virtual ~QVETiledInfo() = default;
    void reset() { *this = QVETiledInfo(); }
    bool operator==(const QVETiledInfo& o) const
    {
        return bTiled == o.bTiled && nSpacing == o.nSpacing && nRowOffset == o.nRowOffset;
    }
    bool operator!=(const QVETiledInfo& o) const { return !(*this == o); }

    bool bTiled = false;
    int nSpacing = 20;
    int nRowOffset = 0;           // percent of a tile step
};

class QVETextImgDataWatermarkInfo
{
public:
    QVETextImgDataWatermarkInfo() = default;
    QVETextImgDataWatermarkInfo(const QVETextImgDataWatermarkInfo&) = default;
    QVETextImgDataWatermarkInfo& operator=(const QVETextImgDataWatermarkInfo&) = default;
    virtual ~QVETextImgDataWatermarkInfo() = default;
    void reset() { *this = QVETextImgDataWatermarkInfo(); }
    bool operator==(const QVETextImgDataWatermarkInfo& o) const
    {
        return text == o.text && bVertical == o.bVertical && tiled == o.tiled;
    }
    bool operator!=(const QVETextImgDataWatermarkInfo& o) const { return !(*this == o); }

    QVETextWatermarkInfo text;
    bool bVertical = false;       // one character per line
    QVETiledInfo tiled;
};

class QVEImageDataWatermarkInfo
{
public:
    QVEImageDataWatermarkInfo() = default;
    QVEImageDataWatermarkInfo(const QVEImageDataWatermarkInfo&) = default;
    QVEImageDataWatermarkInfo& operator=(const QVEImageDataWatermarkInfo&) = default;
    virtual ~QVEImageDataWatermarkInfo() = default;
    void reset() { *this = QVEImageDataWatermarkInfo(); }
    bool operator==(const QVEImageDataWatermarkInfo& o) const { return image == o.image && tiled == o.tiled; }
    bool operator!=(const QVEImageDataWatermarkInfo& o) const { return !(*this == o); }

    QVEImageWatermarkInfo image;
    QVETiledInfo tiled;
};

class QVEWatermarkInfo
{
public:
    QVEWatermarkInfo() = default;
    QVEWatermarkInfo(const QVEWatermarkInfo&) = default;
    QVEWatermarkInfo& operator=(const QVEWatermarkInfo&) = default;
    virtual ~QVEWatermarkInfo() = default;
    void reset() { *this = QVEWatermarkInfo(); }
    bool operator==(const QVEWatermarkInfo& o) const
    {
        return image == o.image && text == o.text && textImage == o.textImage && imageData == o.imageData
               && bTextImageSelected == o.bTextImageSelected;
    }
    bool operator!=(const QVEWatermarkInfo& o) const { return !(*this == o); }

    QVEImageWatermarkInfo image;              // plain slot
    QVETextWatermarkInfo text;                // plain slot
    QVETextImgDataWatermarkInfo textImage;    // painted, text-image slot
    QVEImageDataWatermarkInfo imageData;      // painted, image-data slot
    bool bTextImageSelected = true;           // which painted part is offered for editing
};

class QVEBaseFilterEffect
{
public:
    QVEBaseFilterEffect() = default;
    QVEBaseFilterEffect(const QVEBaseFilterEffect&) = default;
    QVEBaseFilterEffect& operator=(const QVEBaseFilterEffect&) = default;
    virtual ~QVEBaseFilterEffect() = default;
    void reset() { *this = QVEBaseFilterEffect(); }
    bool operator==(const QVEBaseFilterEffect& o) const { return image == o.image && param == o.param; }
    bool operator!=(const QVEBaseFilterEffect& o) const { return !(*this == o); }

    QVEImageWatermarkInfo image;  // the picture laid over the video
    QVBaseEffectParam param;      // colour and filter of that layer
};

class QVEEffectInfo
{
public:
    QVEEffectInfo() = default;
    QVEEffectInfo(const QVEEffectInfo&) = default;
    QVEEffectInfo& operator=(const QVEEffectInfo&) = default;
    virtual ~QVEEffectInfo() = default;
    void reset() { *this = QVEEffectInfo(); }
    bool operator==(const QVEEffectInfo& o) const { return param == o.param && filter == o.filter; }
    bool operator!=(const QVEEffectInfo& o) const { return !(*this == o); }

    // An engine brightness value (0..400, 100 neutral) as the engine's Y offset (-255..255).
    static int brightnessConvertToOffsety(unsigned int value);

    QVBaseEffectParam param;
    QVEBaseFilterEffect filter;
};

class subltItemInfo
{
public:
    subltItemInfo() = default;
    subltItemInfo(const subltItemInfo& o);
    subltItemInfo& operator=(const subltItemInfo& o);
    virtual ~subltItemInfo();
    // Keeps the codec data: it belongs to the stream, not to the choice.
    void reset();
    bool operator==(const subltItemInfo& o) const;
    bool operator!=(const subltItemInfo& o) const { return !(*this == o); }

    int nStreamIndex = -1;        // -1: an external file
    bool bClosedCaptions = false;
    QString strName;
    QString strPath;
    int nCodec = 0;               // 0x43432020 marks closed captions
    unsigned int nDataLen = 0;
    unsigned char* pData = nullptr;  // owned
    bool bFromSource = false;
};

class QVESubtitleInfo
{
public:
    QVESubtitleInfo() = default;
    QVESubtitleInfo(const QVESubtitleInfo&) = default;
    QVESubtitleInfo& operator=(const QVESubtitleInfo&) = default;
    virtual ~QVESubtitleInfo() = default;
    void reset() { *this = QVESubtitleInfo(); }
    bool operator==(const QVESubtitleInfo& o) const;
    bool operator!=(const QVESubtitleInfo& o) const { return !(*this == o); }

    // The selected item, or null when the selection is outside the list.
    const subltItemInfo* selectedItem() const
    {
        return nSelected >= 0 && nSelected < items.size() ? &items.at(nSelected) : nullptr;
    }

    int nSelected = -1;
    QList<subltItemInfo> items;
    int nOpacity = 100;
    int nTextColor = -1;
    QString strFont;
    int nFontSize = 18;
    bool bBold = false, bItalic = false, bUnderline = false, bStrikeout = false;
    int nOutlineColor = int(0xFF000000u);  // the outline colour while the outline is off
    int nOutlineSize = 0;
    int nSecondColor = 0;         // 0xRRGGBB: the outline colour while the outline is on
    int nSecondOpacity = 0;       // percent; 0 switches the outline off
    int nAlignment = 0;
    double dMarginH = 0;
    double dMarginV = 0.05;
    int64_t nDelay = 0;           // milliseconds
};

class baseIndexItemInfo
{
public:
    baseIndexItemInfo() = default;
    baseIndexItemInfo(const baseIndexItemInfo& o);
    baseIndexItemInfo& operator=(const baseIndexItemInfo& o);
    virtual ~baseIndexItemInfo();
    virtual void reset();
    bool operator==(const baseIndexItemInfo& o) const;
    bool operator!=(const baseIndexItemInfo& o) const { return !(*this == o); }

    int nIndex = -1;              // stream index within the source
    QString strName;
    QString strPath;              // the music file of a background item
    QString strExtra;
    bool bEnabled = true;
    int nCodecID = 0;             // the stream's codec parameters
    int nChannels = 0;
    int nBitsPerSample = 0;
    int nSampleRate = 0;
    unsigned int nDataLen = 0;
    unsigned char* pData = nullptr;  // owned: the stream's extra data
};

// One audio stream of the source; the enabled flag marks it as used.
class AudioItemInfo : public baseIndexItemInfo
{
public:
    using baseIndexItemInfo::baseIndexItemInfo;
};

// One background music item; its engine slot is the player's and is set by the media setting.
class audioBgItemInfo : public baseIndexItemInfo
{
public:
    audioBgItemInfo() = default;
    audioBgItemInfo(const audioBgItemInfo&) = default;
    audioBgItemInfo& operator=(const audioBgItemInfo&) = default;
    ~audioBgItemInfo() override = default;
    void reset() override;
    bool operator==(const audioBgItemInfo& o) const;
    bool operator!=(const audioBgItemInfo& o) const { return !(*this == o); }

    bool bLoop = false;
    int64_t nStart = 0;           // start of the show time, in the engine's unit
    int nVolume = 100;
    int nValueA = 0;              // 0 switches it off
    int nValueB = 100;            // percent; scaled by the audio rate and the speed in the preview
    int nValueC = 0;
    bool bRemoved = false;        // dropped at the next push
    void* pSlot = nullptr;
};

class QVEAudioInfo
{
public:
    QVEAudioInfo() = default;
    QVEAudioInfo(const QVEAudioInfo&) = default;
    QVEAudioInfo& operator=(const QVEAudioInfo&) = default;
    virtual ~QVEAudioInfo() = default;
    void reset() { *this = QVEAudioInfo(); }
    bool operator==(const QVEAudioInfo& o) const;
    bool operator!=(const QVEAudioInfo& o) const { return !(*this == o); }

    // Forgets the music items' engine slots (in this record only) so the next push makes new ones.
    void resetBgPlayObject();
    const AudioItemInfo* selectedTrack() const
    {
        return nSelectedTrack >= 0 && nSelectedTrack < tracks.size() ? &tracks.at(nSelectedTrack) : nullptr;
    }

    int nSelectedTrack = -1;
    QList<AudioItemInfo> tracks;
    int nVolume = 100;
    int nAudioRate = 100;         // divided by the speed before it reaches the engine
    int nValueA = 0;              // 0 switches it off
    int64_t nValueB = 0;
    QList<audioBgItemInfo> musics;
};

class QVESpeedInfo
{
public:
    QVESpeedInfo() = default;
    QVESpeedInfo(const QVESpeedInfo&) = default;
    QVESpeedInfo& operator=(const QVESpeedInfo&) = default;
    virtual ~QVESpeedInfo() = default;
    void reset() { *this = QVESpeedInfo(); }
    bool operator==(const QVESpeedInfo& o) const { return nSpeed == o.nSpeed; }
    bool operator!=(const QVESpeedInfo& o) const { return !(*this == o); }

    int nSpeed = 100;
};

class QBaseVEMediaInfo
{
public:
    QBaseVEMediaInfo() = default;
    QBaseVEMediaInfo(const QBaseVEMediaInfo&) = default;
    QBaseVEMediaInfo& operator=(const QBaseVEMediaInfo&) = default;
    virtual ~QBaseVEMediaInfo() = default;
    void reset() { *this = QBaseVEMediaInfo(); }
    bool operator==(const QBaseVEMediaInfo& o) const
    {
        return strFilePath == o.strFilePath && crop == o.crop && effect == o.effect && subtitle == o.subtitle
               && speed == o.speed && audio == o.audio && watermark == o.watermark
               && nProgramIndex == o.nProgramIndex;
    }
    bool operator!=(const QBaseVEMediaInfo& o) const { return !(*this == o); }

    QString strFilePath;
    int nProgramIndex = 0;
    QVECropInfo crop;
    QVEEffectInfo effect;
    QVEAudioInfo audio;
    QVESubtitleInfo subtitle;
    QVESpeedInfo speed;
    QVEWatermarkInfo watermark;
};

class QDQAudioTagInfo
{
public:
    QDQAudioTagInfo() = default;
    QDQAudioTagInfo(const QDQAudioTagInfo&) = default;
    QDQAudioTagInfo& operator=(const QDQAudioTagInfo&) = default;
    virtual ~QDQAudioTagInfo() = default;
    void reset() { *this = QDQAudioTagInfo(); }
    bool operator==(const QDQAudioTagInfo& o) const;
    bool operator!=(const QDQAudioTagInfo& o) const { return !(*this == o); }

    // The whole file becomes the cover; an empty path clears it.
    void setCoverImage(const QString& path);
    bool getCoverToImage(QImage& image) const;

    QString title, artist, albumArtist, composer, album, genre, track, year, date, grouping, comment, disc,
        copyright;
    QByteArray cover;
    int nCoverLen = 0;
};
