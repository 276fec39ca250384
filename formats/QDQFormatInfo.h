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

// A description of a source video; the base part holds the source's own
// format name, suffix and parameters (bit depth 0 when the source gives none).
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

    QString strName;                 // programme or title name
    int64_t nStartTime = 0;          // play section (or CD track) start, microseconds
    int64_t nDuration = 0;           // the source's duration, or the play section's, microseconds
    int64_t nVideoAttrA = 0;         // two engine values of the video stream
    int64_t nVideoAttrB = 0;
    bool bHasVideo = true;
    bool bHasAudio = true;
    bool bDisc = false;              // a DVD, opened with the disc calls
    bool bPlaySection = false;       // a CD track or another section is set: start time and duration hold it
    int32_t nVideoCodecID = 0;       // engine codec ids
    int32_t nAudioCodecID = 0;
    QString strShowFormat;           // the format name shown to the user (MP4, MOV, ...)
    int32_t nAspectX = 0;            // display aspect
    int32_t nAspectY = 0;
    int64_t nFileSize = 0;           // bytes
    int32_t nAudioStreamCount = 0;
    int32_t nVideoAttrD = 0;         // two video codec attributes
    int32_t nVideoAttrC = 0;
    uint32_t nVideoExtraSize = 0;    // the video stream's extra data (owned)
    unsigned char* pVideoExtra = nullptr;

private:
    void resetOwn();
    void copyOwn(const QDQSrcVideoInfo& other);
};
