#pragma once

#include <QString>

#include <cstdint>

// The flat description of one output format, as the format managers publish it.
// Bit rates in bit/s.
class QDQFormatInfo
{
public:
    QDQFormatInfo() { reset(); }
    virtual ~QDQFormatInfo() = default;
    QDQFormatInfo(const QDQFormatInfo&) = default;
    QDQFormatInfo& operator=(const QDQFormatInfo&) = default;

    virtual void reset();
    bool operator==(const QDQFormatInfo& other) const;
    bool operator!=(const QDQFormatInfo& other) const { return !(*this == other); }

    bool bOnlyAudio;
    bool bSourceFileType;
    bool bLossless;
    bool bSourceFile;
    int32_t nQuality;
    QString strFormat;
    QString strSuffix;
    QString strVideoEncoder;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nFrameRateNum;
    int32_t nFrameRateDen;
    int32_t nVideoBitrate;
    QString strAudioEncoder;
    int32_t nChannels;
    int32_t nSampleRate;
    int32_t nAudioBitrate;
    int32_t nBitsPerSample;
    int32_t nAutoFlags;
    QString strCategory;
    QString strMediaType;
    QString strEncoder;
};

// A description of a source video; carried, not filled, by the format model.
class QDQSrcVideoInfo : public QDQFormatInfo
{
public:
    QDQSrcVideoInfo() { resetOwn(); }
    ~QDQSrcVideoInfo() override;
    QDQSrcVideoInfo(const QDQSrcVideoInfo& other);
    QDQSrcVideoInfo& operator=(const QDQSrcVideoInfo& other);

    void reset() override;
    bool operator==(const QDQSrcVideoInfo& other) const;
    bool operator!=(const QDQSrcVideoInfo& other) const { return !(*this == other); }

    QString strSrcPath;
    int64_t nValue1 = 0;
    int64_t nValue2 = 0;
    int64_t nValue3 = 0;
    int64_t nValue4 = 0;
    bool bFlag1 = true;
    bool bFlag2 = true;
    bool bFlag3 = false;
    bool bFlag4 = false;
    int32_t nInt1 = 0;
    int32_t nInt2 = 0;
    QString strText2;
    int32_t nInt3 = 0;
    int32_t nInt4 = 0;
    int64_t nValue5 = 0;
    int32_t nInt5 = 0;
    int32_t nInt6 = 0;
    int32_t nInt7 = 0;
    uint32_t nBlockSize = 0;
    unsigned char* pBlock = nullptr;

private:
    void resetOwn();
    void copyOwn(const QDQSrcVideoInfo& other);
};
