/*
 * Wraps one engine info handle for the lifetime of the object: the constructor opens it, the
 * getters copy values from it into caller-owned records, and the destructor gives it back. A null
 * handle stands for a failed open, and the getters then return without writing. Calling
 * GetMediaInfo again takes another thumbnail and keeps the earlier ones.
 */
#include "CMediaProbe.h"

#include "kxcodec.h"

CMediaProbe::CMediaProbe(const char* path)
{
    if (!path)
        return;
    m_hInfo = KXCodec_InfoCreate(-1);
    // A result of 0 means the open failed; the handle is then released without a close, and
    // nulling it keeps the destructor from releasing it twice.
    if (m_hInfo && KXCodec_InfoOpen(m_hInfo, path) == 0) {
        KXCodec_InfoRelease(m_hInfo);
        m_hInfo = nullptr;
    }
}

CMediaProbe::~CMediaProbe()
{
    if (!m_hInfo)
        return;
    // Images are freed through the handle, so this must come before the close and release.
    for (unsigned char* image : m_thumbnails)
        KXCodec_InfoFreeVideoImage(m_hInfo, image);
    KXCodec_InfoClose(m_hInfo);
    KXCodec_InfoRelease(m_hInfo);
}

void CMediaProbe::GetVideoInfo(CProbeVideoInfo* info)
{
    if (!info || !m_hInfo || KXCodec_InfoHasVideo(m_hInfo) != 1)
        return;
    info->pCodecName = KXCodec_InfoGetVideoCodecName(m_hInfo);
    info->nCodecID = uint32_t(KXCodec_InfoGetVideoCodec(m_hInfo));
    info->nWidth = uint32_t(KXCodec_InfoGetVideoWidth(m_hInfo));
    info->nHeight = uint32_t(KXCodec_InfoGetVideoHeight(m_hInfo));
    info->nAspectRatioX = uint32_t(KXCodec_InfoGetVideoAspectRatioX(m_hInfo));
    info->nAspectRatioY = uint32_t(KXCodec_InfoGetVideoAspectRatioY(m_hInfo));
    // The fraction is scaled by 100 and truncated: 30000/1001 gives 2997.
    const uint32_t num = KXCodec_InfoGetVideoFrameRateNum(m_hInfo);
    const uint32_t den = KXCodec_InfoGetVideoFrameRateDen(m_hInfo);
    // An unknown rate (denominator 0) is 0, not a division by zero.
    info->nFrameRate = den ? uint32_t(float(num) * 100.0f / float(den)) : 0;
    info->nBitRate = KXCodec_InfoGetVideoBitrate(m_hInfo);
}

void CMediaProbe::GetAudioInfo(CProbeAudioInfo* info)
{
    if (!info || !m_hInfo || KXCodec_InfoHasAudio(m_hInfo) != 1)
        return;
    info->pCodecName = KXCodec_InfoGetAudioCodecName(m_hInfo);
    info->nCodecID = uint32_t(KXCodec_InfoGetAudioCodec(m_hInfo));
    info->nSampleRate = KXCodec_InfoGetAudioSampleRate(m_hInfo);
    info->nChannels = KXCodec_InfoGetAudioChannels(m_hInfo);
    info->nBitsPerSample = KXCodec_InfoGetAudioBitsPerSample(m_hInfo);
    info->nBitRate = KXCodec_InfoGetAudioBitrate(m_hInfo);
}

void CMediaProbe::GetMediaInfo(CProbeMediaInfo* info)
{
    if (!info || !m_hInfo || KXCodec_InfoHasVideo(m_hInfo) != 1)
        return;
    info->nDuration = KXCodec_InfoGetDuration(m_hInfo);
    info->pFormatName = KXCodec_InfoGetFormatName(m_hInfo);
    info->pTitle = KXCodec_InfoGetMetaData(m_hInfo, "title");
    info->pArtist = KXCodec_InfoGetMetaData(m_hInfo, "artist");
    info->pAlbum = KXCodec_InfoGetMetaData(m_hInfo, "album");
    info->pGenre = KXCodec_InfoGetMetaData(m_hInfo, "genre");
    info->pYear = KXCodec_InfoGetMetaData(m_hInfo, "year");
    info->pDate = KXCodec_InfoGetMetaData(m_hInfo, "date");
    // Times are in microseconds: a 12 s file is sampled at 6000000, an 8 s file at 10000000.
    const uint64_t at = info->nDuration > 10000000u ? info->nDuration / 2 : 10000000u;
    unsigned char* image = KXCodec_InfoGetVideoImage(m_hInfo, at, 1, 0, 0, 0);
    // Without an image nothing is stored for freeing, and the record's thumbnail becomes null.
    if (image)
        m_thumbnails.push_back(image);
    info->pThumbnail = image;
}
