/*
 * Two value types that describe a format and a source video, with their clearing, copying and
 * comparing. The base has plain members, so its default copy is enough; the derived type owns a
 * raw byte buffer and copies it by hand. Its copy, reset and comparison deal with the base part
 * first. The field lists are written out, so a new field has to be added to each list that should
 * cover it.
 */
#include "QDQFormatInfo.h"

#include <cstring>

// The base constructor calls this, and a virtual call made there runs this version even for a
// derived object. That is why the QDQSrcVideoInfo constructor calls resetOwn itself.
void QDQFormatInfo::reset()
{
    bOnlyAudio = false;
    bSourceFileType = false;
    bLossless = false;
    bSourceFile = false;
    nQuality = 0;
    strFormat = QStringLiteral("");
    strSuffix = QStringLiteral("");
    strVideoEncoder = QStringLiteral("");
    nWidth = 0;
    nHeight = 0;
    nFrameRateNum = 0;
    // The denominator of 1 makes the empty rate 0/1, so dividing the two gives 0 and not a
    // division by zero.
    nFrameRateDen = 1;
    nVideoBitrate = 0;
    strAudioEncoder = QStringLiteral("");
    nChannels = 0;
    nSampleRate = 0;
    nAudioBitrate = 0;
    nBitsPerSample = 0;
    nAutoFlags = 0;
    strCategory = QStringLiteral("");
    strMediaType = QStringLiteral("");
    strEncoder = QStringLiteral("");
}

bool QDQFormatInfo::operator==(const QDQFormatInfo& o) const
{
    return bOnlyAudio == o.bOnlyAudio && bSourceFileType == o.bSourceFileType && bLossless == o.bLossless
           && bSourceFile == o.bSourceFile && nQuality == o.nQuality && strFormat == o.strFormat
           && strSuffix == o.strSuffix && strVideoEncoder == o.strVideoEncoder && nWidth == o.nWidth
           && nHeight == o.nHeight && nFrameRateNum == o.nFrameRateNum && nFrameRateDen == o.nFrameRateDen
           && nVideoBitrate == o.nVideoBitrate && strAudioEncoder == o.strAudioEncoder && nChannels == o.nChannels
           && nSampleRate == o.nSampleRate && nAudioBitrate == o.nAudioBitrate && nBitsPerSample == o.nBitsPerSample
           && nAutoFlags == o.nAutoFlags && strCategory == o.strCategory && strMediaType == o.strMediaType
           && strEncoder == o.strEncoder;
}

QDQSrcVideoInfo::~QDQSrcVideoInfo()
{
    delete[] pVideoExtra;
}

QDQSrcVideoInfo::QDQSrcVideoInfo(const QDQSrcVideoInfo& other) : QDQFormatInfo(other)
{
    // pVideoExtra is still null from its member initializer, so copyOwn has no old buffer to lose.
    copyOwn(other);
}

QDQSrcVideoInfo& QDQSrcVideoInfo::operator=(const QDQSrcVideoInfo& other)
{
    // Without this test, self-assignment would free the very buffer it is about to copy.
    if (this == &other)
        return *this;
    QDQFormatInfo::operator=(other);
    // copyOwn overwrites the pointer without freeing it, so the old buffer has to go first.
    delete[] pVideoExtra;
    pVideoExtra = nullptr;
    copyOwn(other);
    return *this;
}

void QDQSrcVideoInfo::copyOwn(const QDQSrcVideoInfo& o)
{
    strName = o.strName;
    nStartTime = o.nStartTime;
    nDuration = o.nDuration;
    nVideoAttrA = o.nVideoAttrA;
    nVideoAttrB = o.nVideoAttrB;
    bHasVideo = o.bHasVideo;
    bHasAudio = o.bHasAudio;
    bDisc = o.bDisc;
    bPlaySection = o.bPlaySection;
    nVideoCodecID = o.nVideoCodecID;
    nAudioCodecID = o.nAudioCodecID;
    strShowFormat = o.strShowFormat;
    nAspectX = o.nAspectX;
    nAspectY = o.nAspectY;
    nFileSize = o.nFileSize;
    nAudioStreamCount = o.nAudioStreamCount;
    nVideoAttrD = o.nVideoAttrD;
    nVideoAttrC = o.nVideoAttrC;
    // A size without a buffer is not carried over: size 40 with a null pointer becomes 0, and
    // neither the allocation nor the memcpy runs.
    nVideoExtraSize = o.pVideoExtra ? o.nVideoExtraSize : 0;
    pVideoExtra = nullptr;
    if (nVideoExtraSize) {
        pVideoExtra = new unsigned char[nVideoExtraSize];
        std::memcpy(pVideoExtra, o.pVideoExtra, nVideoExtraSize);
    }
}

void QDQSrcVideoInfo::resetOwn()
{
    strName = QStringLiteral("");
    nStartTime = nDuration = nVideoAttrA = nVideoAttrB = nFileSize = 0;
    bHasVideo = bHasAudio = true;
    bDisc = bPlaySection = false;
    nVideoCodecID = nAudioCodecID = nAspectX = nAspectY = nAudioStreamCount = nVideoAttrD = nVideoAttrC = 0;
    strShowFormat = QStringLiteral("");
    delete[] pVideoExtra;
    pVideoExtra = nullptr;
    nVideoExtraSize = 0;
}

void QDQSrcVideoInfo::reset()
{
    QDQFormatInfo::reset();
    resetOwn();
}

bool QDQSrcVideoInfo::operator==(const QDQSrcVideoInfo& o) const
{
    if (!QDQFormatInfo::operator==(o))
        return false;
    // The sizes are compared first, so memcmp reads the same length from both buffers; when both
    // are 0 it is skipped.
    if (nVideoExtraSize != o.nVideoExtraSize || (nVideoExtraSize && std::memcmp(pVideoExtra, o.pVideoExtra, nVideoExtraSize) != 0))
        return false;
    return strName == o.strName && nStartTime == o.nStartTime && nDuration == o.nDuration && nVideoAttrA == o.nVideoAttrA
           && nVideoAttrB == o.nVideoAttrB && bHasVideo == o.bHasVideo && bHasAudio == o.bHasAudio && bDisc == o.bDisc
           && bPlaySection == o.bPlaySection && nVideoCodecID == o.nVideoCodecID && nAudioCodecID == o.nAudioCodecID && strShowFormat == o.strShowFormat
           && nAspectX == o.nAspectX && nAspectY == o.nAspectY && nFileSize == o.nFileSize && nAudioStreamCount == o.nAudioStreamCount
           && nVideoAttrD == o.nVideoAttrD && nVideoAttrC == o.nVideoAttrC;
}
