/*
 * Gives the encoder parameters deep-copy behaviour. The container name is the one raw allocation
 * the object owns, so copying goes through operator=, which assigns the fields one by one and has
 * setFormatName duplicate the name.
 */
#include "CAVEncodeParam.h"

#include <cstdlib>
#include <cstring>

CAVEncodeParam::CAVEncodeParam() = default;

// free accepts null, so an object without a name needs no check.
CAVEncodeParam::~CAVEncodeParam() { std::free(pFormatName); }

// The member initializers run first, so pFormatName is null when the assignment sets it aside and
// frees it.
CAVEncodeParam::CAVEncodeParam(const CAVEncodeParam& other) { *this = other; }

// The list is written by hand: a field added to the class must be added here too, or copies keep
// their former or default value.
CAVEncodeParam& CAVEncodeParam::operator=(const CAVEncodeParam& other)
{
    // Without this check a self-assignment would lose the name, since the pointer is cleared below
    // before the other object's name is read.
    if (this == &other)
        return *this;
    char* keep = pFormatName;
    pFormatName = nullptr;
    // Every field but the owned container name is a value; copy them, then duplicate the name.
    VideoParam = other.VideoParam;
    AudioParam = other.AudioParam;
    nAspectMode = other.nAspectMode;
    nCropChoice = other.nCropChoice;
    nAspectX = other.nAspectX;
    nAspectY = other.nAspectY;
    nRotation = other.nRotation;
    nMirror = other.nMirror;
    nPadMode = other.nPadMode;
    nPadColor = other.nPadColor;
    // Arrays cannot be assigned; sizeof covers all four doubles.
    std::memcpy(dCrop, other.dCrop, sizeof dCrop);
    std::memcpy(dCrop2, other.dCrop2, sizeof dCrop2);
    nProgramIndex = other.nProgramIndex;
    nAudioIndex = other.nAudioIndex;
    nSubtitleChoice = other.nSubtitleChoice;
    nSubtitleCount = other.nSubtitleCount;
    strSubtitleFile = other.strSubtitleFile;
    nSubtitleAlpha = other.nSubtitleAlpha;
    nSubtitleScaleX = other.nSubtitleScaleX;
    nSubtitleScaleY = other.nSubtitleScaleY;
    nSubtitleDelay = other.nSubtitleDelay;
    strSubtitleFont = other.strSubtitleFont;
    nSubtitleSize = other.nSubtitleSize;
    nSubtitleBold = other.nSubtitleBold;
    nSubtitleItalic = other.nSubtitleItalic;
    nSubtitleUnderline = other.nSubtitleUnderline;
    nSubtitleStrikeout = other.nSubtitleStrikeout;
    nSubtitleColor = other.nSubtitleColor;
    nSubtitleShadowColor = other.nSubtitleShadowColor;
    nSubtitleOutlineColor = other.nSubtitleOutlineColor;
    nSubtitleShadowOffset = other.nSubtitleShadowOffset;
    nSubtitleOutlineSize = other.nSubtitleOutlineSize;
    textWatermark = other.textWatermark;
    strImageWatermarkFile = other.strImageWatermarkFile;
    nImageWatermarkAngle = other.nImageWatermarkAngle;
    nImageWatermarkAlpha = other.nImageWatermarkAlpha;
    dImageWatermarkScaleX = other.dImageWatermarkScaleX;
    dImageWatermarkScaleY = other.dImageWatermarkScaleY;
    nImageWatermarkPosX = other.nImageWatermarkPosX;
    nImageWatermarkPosY = other.nImageWatermarkPosY;
    nTimeRangeStart = other.nTimeRangeStart;
    nTimeRangeLength = other.nTimeRangeLength;
    nVideoParamA = other.nVideoParamA;
    nBrightness = other.nBrightness;
    nSaturation = other.nSaturation;
    nContrast = other.nContrast;
    nHue = other.nHue;
    tagInfo = other.tagInfo;
    nAudioVolume = other.nAudioVolume;
    nSpeed = other.nSpeed;
    nAudioRate = other.nAudioRate;
    editConfig = other.editConfig;
    bDVDSource = other.bDVDSource;
    bTagsOnly = other.bTagsOnly;
    std::free(keep);
    setFormatName(other.pFormatName);
    return *this;
}

// The old name is freed before the new one is read, so name must not point to this object's own
// pFormatName. For "mp4", 4 bytes are allocated, the terminator included. If malloc fails the name
// stays null.
void CAVEncodeParam::setFormatName(const char* name)
{
    std::free(pFormatName);
    pFormatName = nullptr;
    if (!name)
        return;
    const size_t n = std::strlen(name);
    pFormatName = static_cast<char*>(std::malloc(n + 1));
    if (pFormatName)
        std::memcpy(pFormatName, name, n + 1);
}
