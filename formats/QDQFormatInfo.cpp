#include "QDQFormatInfo.h"

#include <cstring>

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
    delete[] pBlock;
}

QDQSrcVideoInfo::QDQSrcVideoInfo(const QDQSrcVideoInfo& other) : QDQFormatInfo(other)
{
    copyOwn(other);
}

QDQSrcVideoInfo& QDQSrcVideoInfo::operator=(const QDQSrcVideoInfo& other)
{
    if (this == &other)
        return *this;
    QDQFormatInfo::operator=(other);
    delete[] pBlock;
    pBlock = nullptr;
    copyOwn(other);
    return *this;
}

void QDQSrcVideoInfo::copyOwn(const QDQSrcVideoInfo& o)
{
    strSrcPath = o.strSrcPath;
    nValue1 = o.nValue1;
    nValue2 = o.nValue2;
    nValue3 = o.nValue3;
    nValue4 = o.nValue4;
    bFlag1 = o.bFlag1;
    bFlag2 = o.bFlag2;
    bFlag3 = o.bFlag3;
    bFlag4 = o.bFlag4;
    nInt1 = o.nInt1;
    nInt2 = o.nInt2;
    strText2 = o.strText2;
    nInt3 = o.nInt3;
    nInt4 = o.nInt4;
    nValue5 = o.nValue5;
    nInt5 = o.nInt5;
    nInt6 = o.nInt6;
    nInt7 = o.nInt7;
    nBlockSize = o.pBlock ? o.nBlockSize : 0;
    pBlock = nullptr;
    if (nBlockSize) {
        pBlock = new unsigned char[nBlockSize];
        std::memcpy(pBlock, o.pBlock, nBlockSize);
    }
}

void QDQSrcVideoInfo::resetOwn()
{
    strSrcPath = QStringLiteral("");
    nValue1 = nValue2 = nValue3 = nValue4 = nValue5 = 0;
    bFlag1 = bFlag2 = true;
    bFlag3 = bFlag4 = false;
    nInt1 = nInt2 = nInt3 = nInt4 = nInt5 = nInt6 = nInt7 = 0;
    strText2 = QStringLiteral("");
    delete[] pBlock;
    pBlock = nullptr;
    nBlockSize = 0;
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
    if (nBlockSize != o.nBlockSize || (nBlockSize && std::memcmp(pBlock, o.pBlock, nBlockSize) != 0))
        return false;
    return strSrcPath == o.strSrcPath && nValue1 == o.nValue1 && nValue2 == o.nValue2 && nValue3 == o.nValue3
           && nValue4 == o.nValue4 && bFlag1 == o.bFlag1 && bFlag2 == o.bFlag2 && bFlag3 == o.bFlag3
           && bFlag4 == o.bFlag4 && nInt1 == o.nInt1 && nInt2 == o.nInt2 && strText2 == o.strText2
           && nInt3 == o.nInt3 && nInt4 == o.nInt4 && nValue5 == o.nValue5 && nInt5 == o.nInt5
           && nInt6 == o.nInt6 && nInt7 == o.nInt7;
}
