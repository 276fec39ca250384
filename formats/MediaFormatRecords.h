#pragma once

#include "QFEBaseChunk.h"
#include "QMediaFormatList.h"

#include <QFlags>
#include <QString>

#include <vector>

// Which output parameters may be chosen automatically.
enum formatAutoPolicy {
    AutoVCode = 0x1,
    AutoResolution = 0x2,
    AutoFrameRate = 0x4,
    AutoVBitRate = 0x8,
    AutoACode = 0x10,
    AutoChannels = 0x20,
    AutoSampleRate = 0x40,
    AutoABitRate = 0x80,
    AutoBitDepth = 0x100,
};
Q_DECLARE_FLAGS(formatAutoPolicies, formatAutoPolicy)
Q_DECLARE_OPERATORS_FOR_FLAGS(formatAutoPolicies)

namespace MEDIA_FORMAT {

// The encoder kind: the video tree keeps 0, the audio tree 1, both drop 2.
enum EnCoderEditModel {
    EditVideo = 0,
    EditAudio = 1,
    EditOther = 2,
};

// Quality preset mode of a format.
enum FormatSetModel {
    SetModel0 = 0,
    SetModel1 = 1,
    SetModel2 = 2,
};

// The default parameters of an encoder or custom format. Bit rates in kbit/s.
class MediaDefInfo
{
public:
    MediaDefInfo() = default;
    MediaDefInfo(const MediaDefInfo& other);
    MediaDefInfo& operator=(const MediaDefInfo& other);
    ~MediaDefInfo() = default;

    CodecParam VCode;
    int width = 0;
    int height = 0;
    float FrameRate = 0;
    int fps = 0;
    int scale = 0;
    int VBitRate = 0;
    int Quality = 0;
    int Compression = 0;
    CodecParam ACode;
    int Channels = 0;
    int ABitRate = 0;
    int BitDepth = 0;
    int SampleRate = 0;
    int SetModel = 1;
    int UseAutoFlags = 0;
};

class QCategorieChunk : public QFEBaseChunk
{
public:
    QCategorieChunk() : QFEBaseChunk(false) {}
};

class QMediaTypeChunk : public QFEBaseChunk
{
public:
    QMediaTypeChunk() : QFEBaseChunk(false) {}
    // The node part is copied without children (see QFEBaseChunk).
    QMediaTypeChunk(const QMediaTypeChunk& other);

    bool sourceFile = false;
    QString suffix = QStringLiteral("");
    QString format = QStringLiteral("");
    QString subIcon = QStringLiteral("");
    QString categorie = QStringLiteral("");
};

// One audio codec an encoder or a video codec offers. Links into the value
// lists are shared, never owned.
class AudioCodecInfo : public QFEBaseChunk
{
public:
    AudioCodecInfo() : QFEBaseChunk(false) {}
    AudioCodecInfo(const AudioCodecInfo& other);
    AudioCodecInfo& operator=(const AudioCodecInfo& other);

    CodecParam* codec = nullptr;
    CodecParam* videoCodec = nullptr;
    QMediaFormatsParam* SampleRate = nullptr;
    std::vector<QMediaFormatsParam*> Channels;
    std::vector<int> BitDepth;
    bool useBitDepth = false;
    bool useBitRate = true;
};

class VideoCodecInfo : public QFEBaseChunk
{
public:
    VideoCodecInfo() : QFEBaseChunk(false) {}
    VideoCodecInfo(const VideoCodecInfo& other);
    VideoCodecInfo& operator=(const VideoCodecInfo& other);

    CodecParam* codec = nullptr;
    QMediaFormatsParam* FrameRate = nullptr;
    std::vector<QMediaFormatsParam*> Resolution;
    std::vector<AudioCodecInfo> ACode;
    bool useQuality = false;
    bool useBitRate = true;
};

// The user's customised defaults for one encoder, tied to it by three names.
class QFECustomDefInfo : public MediaDefInfo
{
public:
    QFECustomDefInfo() = default;

    QString categorie = QStringLiteral("");
    QString mediaType = QStringLiteral("");
    QString encoder = QStringLiteral("");
};

class MediaEncoderChunk : public QFEBaseChunk
{
public:
    MediaEncoderChunk() : QFEBaseChunk(false) {}
    MediaEncoderChunk(const MediaEncoderChunk& other);
    MediaEncoderChunk& operator=(const MediaEncoderChunk& other);

    // Created from the current defaults on first use; owned by the custom-format
    // list once registered there.
    QFECustomDefInfo* customDefInfo();
    QFECustomDefInfo* customDefInfoIfAny() const { return m_customDefInfo; }
    void setCustomDefInfo(QFECustomDefInfo* info) { m_customDefInfo = info; }

    std::vector<AudioCodecInfo> ACode;
    std::vector<VideoCodecInfo> VCode;
    MediaDefInfo Default;
    int editModel = 0;
    QString format = QStringLiteral("");
    QString suffix = QStringLiteral("");
    int formatAuto = 0;
    bool lossless = false;
    bool sourceFile = false;
    bool isFinish = true;

private:
    QFECustomDefInfo* m_customDefInfo = nullptr;
};

// A chosen format: three names and the encoder (or custom format) they select.
class QFEFormatChunk : public QFEBaseChunk
{
public:
    QFEFormatChunk() : QFEBaseChunk(false) {}
    QFEFormatChunk(const QFEFormatChunk& other);
    QFEFormatChunk& operator=(const QFEFormatChunk& other);

    void setEncoderChunk(const QFEBaseChunk* encoder);
    QFEBaseChunk* sourceChunk() const { return m_source; }
    void setSourceChunk(QFEBaseChunk* source) { m_source = source; }

    QString categorie = QStringLiteral("");
    QString mediaType = QStringLiteral("");
    QString encoder = QStringLiteral("");

private:
    QFEBaseChunk* m_source = nullptr;
};

// A user-defined format under a media type of the custom root.
class QFECostomEncoder : public QFEBaseChunk
{
public:
    QFECostomEncoder() : QFEBaseChunk(false) {}
    QFECostomEncoder(const QFECostomEncoder& other);
    QFECostomEncoder& operator=(const QFECostomEncoder& other);

    void setEncoderChunk(MediaEncoderChunk* encoder, bool withNames);
    MediaEncoderChunk* sourceEncoder() const { return m_source; }

    MediaDefInfo Default;
    QString categorie = QStringLiteral("");
    QString mediaType = QStringLiteral("");
    QString encoder = QStringLiteral("");
    int editModel = 0;

private:
    MediaEncoderChunk* m_source = nullptr;
};

} // namespace MEDIA_FORMAT
