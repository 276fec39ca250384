#pragma once

#include <cstdint>
#include <vector>

// What a media probe reads of a file's video, sound and container. Strings
// belong to the probe and stay valid while it lives.
struct CProbeVideoInfo
{
    const char* pCodecName = nullptr;
    uint32_t nCodecID = 0;
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nAspectRatioX = 0;
    uint32_t nAspectRatioY = 0;
    uint32_t nFrameRate = 0;  // hundredths of a frame per second
    uint32_t nBitRate = 0;
};

struct CProbeAudioInfo
{
    const char* pCodecName = nullptr;
    uint32_t nCodecID = 0;
    uint32_t nSampleRate = 0;
    uint32_t nChannels = 0;
    uint64_t nBitsPerSample = 0;
    uint32_t nBitRate = 0;
};

struct CProbeMediaInfo
{
    uint64_t nDuration = 0;  // microseconds
    const char* pFormatName = nullptr;
    const char* pTitle = nullptr;
    const char* pArtist = nullptr;
    const char* pAlbum = nullptr;
    const char* pGenre = nullptr;
    const char* pYear = nullptr;
    const char* pDate = nullptr;
    const void* pReserved = nullptr;  // not filled
    unsigned char* pThumbnail = nullptr;  // a BMP file in memory, owned by the probe
};

// One media file opened through the engine's probe. A file that does not
// open leaves every record untouched.
class CMediaProbe
{
public:
    explicit CMediaProbe(const char* path);
    ~CMediaProbe();
    CMediaProbe(const CMediaProbe&) = delete;
    CMediaProbe& operator=(const CMediaProbe&) = delete;

    bool isOpen() const { return m_hInfo != nullptr; }

    // Only a file with video fills these two.
    void GetVideoInfo(CProbeVideoInfo* info);
    // The thumbnail is taken at the middle of a file longer than 10 s, else at 10 s.
    void GetMediaInfo(CProbeMediaInfo* info);
    void GetAudioInfo(CProbeAudioInfo* info);

private:
    void* m_hInfo = nullptr;
    // Every thumbnail handed out lives until the probe goes, so that an
    // earlier record never points at freed memory.
    std::vector<unsigned char*> m_thumbnails;
};
