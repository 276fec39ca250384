/*
 * Holds the comparing, copying and resetting of the editor's settings records: crop, effects,
 * watermarks, subtitles, audio and tags. The equality operators go field by field, and the
 * subtitle and audio records compare their item lists through the items' own operators. Subtitle
 * and audio items each own a raw byte buffer, so copying, assignment and destruction are written
 * by hand around two small helpers. Two functions do more than bookkeeping: one converts a
 * brightness value to an offset, and the tag record reads a cover file and decodes it later.
 */
#include "QVEMediaInfo.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// The caller owns the result and frees it with delete[]. Missing data or a zero length gives null,
// so an empty buffer is not allocated.
unsigned char* veCopyBytes(const unsigned char* data, unsigned int length)
{
    if (!data || length == 0)
        return nullptr;
    auto* copy = new unsigned char[length];
    std::memcpy(copy, data, length);
    return copy;
}

// With length 0 two buffers are equal even if one pointer is null. The operators below compare the
// lengths first, so the one length passed here holds for both sides.
bool veSameBytes(const unsigned char* a, const unsigned char* b, unsigned int length)
{
    if (length == 0 || a == b)
        return true;
    if (!a || !b)
        return false;
    return std::memcmp(a, b, length) == 0;
}

} // namespace

// Doubles are compared exactly, without a tolerance. The dOut values count even while
// bStoredOutput is false.
bool QVECropInfo::operator==(const QVECropInfo& o) const
{
    return bHFlip == o.bHFlip && bVFlip == o.bVFlip && nRotation == o.nRotation && nAspectChoice == o.nAspectChoice
           && nFitMode == o.nFitMode && nPadColor == o.nPadColor && dCropX == o.dCropX && dCropY == o.dCropY
           && dCropW == o.dCropW && dCropH == o.dCropH && bStoredOutput == o.bStoredOutput && dOutX == o.dOutX
           && dOutY == o.dOutY && dOutW == o.dOutW && dOutH == o.dOutH && nAspectW == o.nAspectW
           && nAspectH == o.nAspectH;
}

bool QVBaseEffectParam::operator==(const QVBaseEffectParam& o) const
{
    return nBrightness == o.nBrightness && nSaturation == o.nSaturation && nContrast == o.nContrast && dHue == o.dHue
           && nYOffset == o.nYOffset && nEffectA == o.nEffectA && nEffectB == o.nEffectB
           && strFilterName == o.strFilterName && dFilterStrength == o.dFilterStrength;
}

// Maps 100 to no offset, with a different slope on each side: 0 to 100 covers -255 to 0, and 100
// to 400 covers 0 to 255. So 50 gives -50 * 255 / 100 = -127, cut toward zero, and 250 gives 150 *
// 255 / 300 = 127. From 400 up the result stays at 255.
int QVEEffectInfo::brightnessConvertToOffsety(unsigned int value)
{
    const int d = int(value) - 100;
    if (d < 0)
        return std::max(d, -100) * 255 / 100;
    return std::min(d, 300) * 255 / 300;
}

bool QVEImageWatermarkInfo::operator==(const QVEImageWatermarkInfo& o) const
{
    return strPath == o.strPath && nOpacity == o.nOpacity && dX == o.dX && dY == o.dY && dW == o.dW && dH == o.dH
           && bMirrorH == o.bMirrorH && bMirrorV == o.bMirrorV && nAngle == o.nAngle && nAlignment == o.nAlignment
           && dScaleX == o.dScaleX && dScaleY == o.dScaleY;
}

// Unlike in QVETransformInfo, the measured size is compared, so two records that differ just in
// dMeasuredW or dMeasuredH are unequal.
bool QVETextWatermarkInfo::operator==(const QVETextWatermarkInfo& o) const
{
    return strText == o.strText && nOpacity == o.nOpacity && nColor == o.nColor && strFont == o.strFont
           && nFontSize == o.nFontSize && bBold == o.bBold && bItalic == o.bItalic && bUnderline == o.bUnderline
           && bStrikeout == o.bStrikeout && nOutlineColor == o.nOutlineColor && nOutlineSize == o.nOutlineSize
           && dX == o.dX && dY == o.dY && dScaleX == o.dScaleX && dScaleY == o.dScaleY && nAngle == o.nAngle
           && nAlignment == o.nAlignment && bRemeasure == o.bRemeasure && dMeasuredW == o.dMeasuredW
           && dMeasuredH == o.dMeasuredH;
}

// ---- subtitle items ----

subltItemInfo::subltItemInfo(const subltItemInfo& o)
    : nStreamIndex(o.nStreamIndex), bClosedCaptions(o.bClosedCaptions), strName(o.strName), strPath(o.strPath),
      nCodec(o.nCodec), nDataLen(o.pData ? o.nDataLen : 0), pData(veCopyBytes(o.pData, o.nDataLen)),
      bFromSource(o.bFromSource)
{
}

subltItemInfo& subltItemInfo::operator=(const subltItemInfo& o)
{
    // Without this test, assigning an item to itself would free the buffer and then copy from it.
    if (this == &o)
        return *this;
    delete[] pData;
    pData = veCopyBytes(o.pData, o.nDataLen);
    // The length is taken over only together with a buffer, so a null pData goes with length 0
    // after a copy.
    nDataLen = o.pData ? o.nDataLen : 0;
    nStreamIndex = o.nStreamIndex;
    bClosedCaptions = o.bClosedCaptions;
    strName = o.strName;
    strPath = o.strPath;
    nCodec = o.nCodec;
    bFromSource = o.bFromSource;
    return *this;
}

// The item owns pData, so a buffer put there must come from new[] and must not be freed elsewhere.
subltItemInfo::~subltItemInfo()
{
    delete[] pData;
}

// Leaves pData and nDataLen as they are; the buffer goes with the next assignment or the
// destructor.
void subltItemInfo::reset()
{
    nStreamIndex = -1;
    bClosedCaptions = false;
    strName.clear();
    strPath.clear();
    nCodec = 0;
    bFromSource = false;
}

// The length test must stay ahead of the byte test: it stops the comparison before memcmp could
// read past the shorter buffer.
bool subltItemInfo::operator==(const subltItemInfo& o) const
{
    return nStreamIndex == o.nStreamIndex && bClosedCaptions == o.bClosedCaptions && strName == o.strName
           && strPath == o.strPath && nCodec == o.nCodec && nDataLen == o.nDataLen
           && veSameBytes(pData, o.pData, nDataLen) && bFromSource == o.bFromSource;
}

bool QVESubtitleInfo::operator==(const QVESubtitleInfo& o) const
{
    return nSelected == o.nSelected && items == o.items && nOpacity == o.nOpacity && nTextColor == o.nTextColor
           && strFont == o.strFont && nFontSize == o.nFontSize && bBold == o.bBold && bItalic == o.bItalic
           && bUnderline == o.bUnderline && bStrikeout == o.bStrikeout && nOutlineColor == o.nOutlineColor
           && nOutlineSize == o.nOutlineSize && nSecondColor == o.nSecondColor
           && nSecondOpacity == o.nSecondOpacity && nAlignment == o.nAlignment && dMarginH == o.dMarginH
           && dMarginV == o.dMarginV && nDelay == o.nDelay;
}

// ---- audio items ----

baseIndexItemInfo::baseIndexItemInfo(const baseIndexItemInfo& o)
    : nIndex(o.nIndex), strName(o.strName), strPath(o.strPath), strExtra(o.strExtra), bEnabled(o.bEnabled),
      nCodecID(o.nCodecID), nChannels(o.nChannels), nBitsPerSample(o.nBitsPerSample), nSampleRate(o.nSampleRate),
      nDataLen(o.pData ? o.nDataLen : 0), pData(veCopyBytes(o.pData, o.nDataLen))
{
}

// Same scheme as for subtitle items: the copy gets a buffer of its own, so the two can be changed
// or destroyed in either order.
baseIndexItemInfo& baseIndexItemInfo::operator=(const baseIndexItemInfo& o)
{
    if (this == &o)
        return *this;
    delete[] pData;
    pData = veCopyBytes(o.pData, o.nDataLen);
    nDataLen = o.pData ? o.nDataLen : 0;
    nIndex = o.nIndex;
    strName = o.strName;
    strPath = o.strPath;
    strExtra = o.strExtra;
    bEnabled = o.bEnabled;
    nCodecID = o.nCodecID;
    nChannels = o.nChannels;
    nBitsPerSample = o.nBitsPerSample;
    nSampleRate = o.nSampleRate;
    return *this;
}

baseIndexItemInfo::~baseIndexItemInfo()
{
    delete[] pData;
}

// Frees the buffer as well and sets the pointer to null, so that the destructor does not free it a
// second time. The index goes to -1 and the item is enabled again.
void baseIndexItemInfo::reset()
{
    delete[] pData;
    pData = nullptr;
    nDataLen = 0;
    nIndex = -1;
    strName.clear();
    strPath.clear();
    strExtra.clear();
    bEnabled = true;
    nCodecID = nChannels = nBitsPerSample = nSampleRate = 0;
}

bool baseIndexItemInfo::operator==(const baseIndexItemInfo& o) const
{
    return nIndex == o.nIndex && strName == o.strName && strPath == o.strPath && strExtra == o.strExtra
           && bEnabled == o.bEnabled && nCodecID == o.nCodecID && nChannels == o.nChannels
           && nBitsPerSample == o.nBitsPerSample && nSampleRate == o.nSampleRate && nDataLen == o.nDataLen
           && veSameBytes(pData, o.pData, nDataLen);
}

// The base part must be reset through its own method, which releases the buffer. pSlot is just set
// to null; what it points to is not deleted here.
void audioBgItemInfo::reset()
{
    baseIndexItemInfo::reset();
    bLoop = false;
    nStart = 0;
    nVolume = 100;
    nValueA = 0;
    nValueB = 100;
    nValueC = 0;
    bRemoved = false;
    pSlot = nullptr;
}

// pSlot is compared by address, so items with the same settings but different slots are unequal,
// which carries over to QVEAudioInfo.
bool audioBgItemInfo::operator==(const audioBgItemInfo& o) const
{
    return baseIndexItemInfo::operator==(o) && bLoop == o.bLoop && nStart == o.nStart && nVolume == o.nVolume
           && nValueA == o.nValueA && nValueB == o.nValueB && nValueC == o.nValueC && bRemoved == o.bRemoved
           && pSlot == o.pSlot;
}

bool QVEAudioInfo::operator==(const QVEAudioInfo& o) const
{
    return nSelectedTrack == o.nSelectedTrack && tracks == o.tracks && nVolume == o.nVolume && nValueA == o.nValueA
           && nAudioRate == o.nAudioRate && nValueB == o.nValueB && musics == o.musics;
}

// Drops the pointers without deleting their targets. Afterwards the record differs from a copy
// whose items still hold a slot.
void QVEAudioInfo::resetBgPlayObject()
{
    // Non-const access detaches a list shared with a copy first.
    for (audioBgItemInfo& item : musics)
        item.pSlot = nullptr;
}

// ---- tags ----

bool QDQAudioTagInfo::operator==(const QDQAudioTagInfo& o) const
{
    return title == o.title && artist == o.artist && albumArtist == o.albumArtist && composer == o.composer
           && album == o.album && genre == o.genre && track == o.track && year == o.year && date == o.date
           && grouping == o.grouping && comment == o.comment && disc == o.disc && copyright == o.copyright
           && nCoverLen == o.nCoverLen && cover == o.cover;
}

// The old cover goes first, so an empty path or a file that cannot be opened leaves the tags
// without a cover. The file's bytes are kept undecoded, and nCoverLen must follow their size
// because getCoverToImage() tests it.
void QDQAudioTagInfo::setCoverImage(const QString& path)
{
    cover.clear();
    nCoverLen = 0;
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    cover = file.readAll();
    nCoverLen = cover.size();
}

// A length of 0 returns false and leaves the image untouched. Otherwise Qt detects the format from
// the bytes, so a file that is no picture is noticed here and not in setCoverImage().
bool QDQAudioTagInfo::getCoverToImage(QImage& image) const
{
    if (nCoverLen == 0)
        return false;
    return image.loadFromData(cover);
}
