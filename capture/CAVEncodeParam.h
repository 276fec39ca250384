#pragma once

#include "VEEditConfig.h"
#include "WatermarkParams.h"

#include <cstdint>
#include <string>

// Video part of the encoder parameters. Bit rate in bit/s for recordings,
// kbit/s for exports.
struct VideoEncParam
{
    int32_t nFormatID = 0;       // engine codec id; -1 = no picture
    uint32_t nWith = 0;
    uint32_t nHeight = 0;
    uint32_t nFrameRate = 0;     // hundredths; wins over the fraction when set
    uint32_t nFrameRate_fps = 0;
    uint32_t nFrameRate_scale = 0;
    uint32_t nBitRate = 0;
    int32_t nQuality = 0;        // -1 = none, the bit rate applies
};

struct AudioEncParam
{
    int32_t nFormatID = 0;
    uint32_t nSampleRate = 0;    // 0 = 44100
    uint32_t nChannels = 0;      // 0 = 2
    uint32_t nBitRate = 0;
    int32_t nQuality = 0;
    uint32_t nBitDepth = 0;      // PCM sample width; 0 = not set
};

// How a file is to be encoded: container, codecs, and the picture, subtitle,
// watermark, tag and edit settings an export applies.
class CAVEncodeParam
{
public:
    CAVEncodeParam();
    ~CAVEncodeParam();
    CAVEncodeParam(const CAVEncodeParam& other);
    CAVEncodeParam& operator=(const CAVEncodeParam& other);

    // Replaces the container name (a malloc'ed copy; null clears it).
    void setFormatName(const char* name);

    char* pFormatName = nullptr;  // engine container name, lower case; freed with free()
    VideoEncParam VideoParam;
    AudioEncParam AudioParam;
    uint32_t nAspectMode = 0;
    uint32_t nCropChoice = 0;
    uint32_t nAspectX = 0;
    uint32_t nAspectY = 0;
    uint32_t nRotation = 0;
    uint32_t nMirror = 0;
    uint32_t nPadMode = 1;
    uint32_t nPadColor = 0xFF000000u;
    double dCrop[4] = {0, 0, 1, 1};
    double dCrop2[4] = {0, 0, 1, 1};
    uint32_t nProgramIndex = 0;
    int32_t nAudioIndex = 0;
    int32_t nSubtitleChoice = 0;
    int32_t nSubtitleCount = 0;
    std::string strSubtitleFile;
    uint32_t nSubtitleAlpha = 0;
    uint32_t nSubtitleScaleX = 0;
    uint32_t nSubtitleScaleY = 0;
    int32_t nSubtitleDelay = 0;
    std::string strSubtitleFont;
    uint32_t nSubtitleSize = 0;
    uint32_t nSubtitleBold = 0;
    uint32_t nSubtitleItalic = 0;
    uint32_t nSubtitleUnderline = 0;
    uint32_t nSubtitleStrikeout = 0;
    uint32_t nSubtitleColor = 0;
    uint32_t nSubtitleShadowColor = 0;
    uint32_t nSubtitleOutlineColor = 0;
    int32_t nSubtitleShadowOffset = 0;  // thousandths
    int32_t nSubtitleOutlineSize = 0;   // thousandths
    TextWatermarkParam textWatermark;
    std::string strImageWatermarkFile;
    uint32_t nImageWatermarkAngle = 0;
    uint32_t nImageWatermarkAlpha = 255;
    double dImageWatermarkScaleX = 100;
    double dImageWatermarkScaleY = 100;
    int32_t nImageWatermarkPosX = 0;  // thousandths
    int32_t nImageWatermarkPosY = 0;
    uint64_t nTimeRangeStart = 0;
    uint64_t nTimeRangeLength = 0;
    uint32_t nVideoParamA = 0;
    uint32_t nBrightness = 0;
    uint32_t nSaturation = 100;
    uint32_t nContrast = 100;
    uint32_t nHue = 0;
    VEAudioTagInfo tagInfo;
    uint32_t nAudioVolume = 100;
    uint32_t nSpeed = 100;
    uint32_t nAudioRate = 100;
    VEEditConfig editConfig;
    bool bDVDSource = false;
    bool bTagsOnly = true;
};
