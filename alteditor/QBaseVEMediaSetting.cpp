/*
 * Keeps the settings of one video edit, answers the converter's questions about output parameters
 * and pushes the edit into the preview player. The working record is what the user changes, the
 * backup serves to undo an edit session, and the applied record remembers what the player was last
 * given. A refresh compares working with applied and pushes the parts that differ, so clearing the
 * applied record forces a full push. Output questions are answered from the output format or from
 * the source, depending on its automatic flags. Some pushes also write measured sizes and
 * positions back into the record.
 */
#include "QBaseVEMediaSetting.h"

#include "QFormatAnalysisManager.h"
#include "ZVKXPluginManager.h"
#include "ZvEngineFeed.h"
#include "kxcodec.h"

#include <QDebug>
#include <QImage>

#include <cmath>
#include <cstring>

namespace {

// Raw video frames of a one-frame track handed to the player.
constexpr uint32_t kPlayerRawVideoCodec = 0x4D52584B;  // "KXRM"
// Subtitle items with this codec are left out when mergeLosslessCompare compares subtitle streams.
constexpr int kClosedCaptionTag = 0x43432020;

// Gives the font name as UTF-8 without the leading "@" of vertical font variants. An empty family
// gives an empty string rather than a null array.
QByteArray veEngineFont(const QString& family)
{
    if (family.isEmpty())
        return QByteArray("");
    return (family.startsWith(QLatin1Char('@')) ? family.mid(1) : family).toUtf8();
}

// Brackets a player settings batch.
class PlayerBatch
{
public:
    explicit PlayerBatch(void* player) : m_player(player) { KXCodec_PlayerBeginSettings(m_player); }
    ~PlayerBatch() { KXCodec_PlayerEndSettings(m_player); }
    PlayerBatch(const PlayerBatch&) = delete;
    PlayerBatch& operator=(const PlayerBatch&) = delete;

private:
    void* m_player;
};

// Compares length first, then content. Two empty blocks are equal whatever their pointers are,
// while a null pointer with a length above 0 counts as different instead of being read.
bool veSameData(const unsigned char* a, unsigned int la, const unsigned char* b, unsigned int lb)
{
    if (la != lb)
        return false;
    if (la == 0)
        return true;
    return a && b && std::memcmp(a, b, la) == 0;
}

} // namespace

QBaseVEMediaSetting::QBaseVEMediaSetting()
{
    // A new edit takes every encoding parameter from the source.
    QDQFormatInfo format;
    // Going through setOutputVideoFormat means an output record exists from construction on. The
    // flags value -1 has all bits set, so each test of a single flag bit succeeds.
    format.bSourceFile = true;
    format.nAutoFlags = -1;
    setOutputVideoFormat(format);
}

QBaseVEMediaSetting::~QBaseVEMediaSetting()
{
    delete m_pWorking;
    delete m_pReference;
    delete m_pApplied;
    delete m_pBackup;
    // The parameter buffer comes from the plugin manager and has to go back there; it must not be
    // deleted like the records around it.
    if (m_pFilterParams)
        ZVKXPluginManager::GetInstance()->ReleaseParamBuffer(m_pFilterParams);
    delete m_pSrcInfo;
    delete m_pOutInfo;
}

// ---- records ----

QBaseVEMediaInfo* QBaseVEMediaSetting::videoMediaInfo(bool reference)
{
    QBaseVEMediaInfo*& record = reference ? m_pReference : m_pWorking;
    if (!record)
        record = createCompSetting();
    return record;
}

// Copies the record out. The address test skips the copy when the caller passes the stored record
// itself.
bool QBaseVEMediaSetting::getVideoMediaInfo(QBaseVEMediaInfo& info, bool reference)
{
    QBaseVEMediaInfo* record = videoMediaInfo(reference);
    if (!record)
        return false;
    if (&info != record)
        info = *record;
    return true;
}

bool QBaseVEMediaSetting::setVideoMediaInfo(QBaseVEMediaInfo& info, bool reference)
{
    QBaseVEMediaInfo* record = videoMediaInfo(reference);
    if (!record)
        return false;
    if (&info != record)
        *record = info;
    return true;
}

// Starts an edit session by saving the working record. Opening again without a cancel overwrites
// the backup with the current state, so cancel then returns to the later opening.
bool QBaseVEMediaSetting::openEditMediaInfo()
{
    QBaseVEMediaInfo* working = videoMediaInfo(false);
    if (!working)
        return false;
    if (!m_pBackup)
        m_pBackup = createCompSetting();
    *m_pBackup = *working;
    // Dropping the applied record makes the next refresh push the whole edit, not just the
    // differences.
    resetCompSetting();
    resetAudioBgPlayObject();
    return true;
}

// Restores the working record from the backup and ends the session. Without a backup it returns
// false, which is also what a second cancel in a row gets.
bool QBaseVEMediaSetting::cancelEditMediaInfo()
{
    if (!m_pBackup || !setVideoMediaInfo(*m_pBackup, false))
        return false;
    delete m_pBackup;
    m_pBackup = nullptr;
    resetCompSetting();
    resetAudioBgPlayObject();
    return true;
}

// With no applied record, the comparisons in the refresh methods fail and the parts are pushed
// again. Call this whenever the player may no longer match the record.
void QBaseVEMediaSetting::resetCompSetting()
{
    delete m_pApplied;
    m_pApplied = nullptr;
}

void QBaseVEMediaSetting::resetAudioBgPlayObject()
{
    videoMediaInfo(false)->audio.resetBgPlayObject();
}

// Gives the filter parameter buffer back early. The null assignment matters, as the destructor and
// the next effect push test this pointer before releasing.
void QBaseVEMediaSetting::resetTempValue()
{
    if (m_pFilterParams) {
        ZVKXPluginManager::GetInstance()->ReleaseParamBuffer(m_pFilterParams);
        m_pFilterParams = nullptr;
    }
}

// The single place where records are created, used for the working, reference, applied and backup
// records alike.
QBaseVEMediaInfo* QBaseVEMediaSetting::createCompSetting()
{
    return new QBaseVEMediaInfo;
}

// ---- source and output ----

bool QBaseVEMediaSetting::setSourceVideoFormat(QDQSrcVideoInfo& info)
{
    if (!m_pSrcInfo)
        m_pSrcInfo = new QDQSrcVideoInfo;
    if (&info != m_pSrcInfo)
        *m_pSrcInfo = info;
    m_srcSize = QSize(info.nWidth, info.nHeight);
    m_srcAspect = QSize(info.nAspectX, info.nAspectY);
    m_previewSize = getPlayPreviewVideSize();
    return true;
}

bool QBaseVEMediaSetting::getSourceVideoFormat(QDQSrcVideoInfo& info)
{
    if (!m_pSrcInfo)
        return false;
    if (&info != m_pSrcInfo)
        info = *m_pSrcInfo;
    return true;
}

// Stores the output format and recomputes the preview size, since an explicit output size takes
// precedence over that of the source.
bool QBaseVEMediaSetting::setOutputVideoFormat(QDQFormatInfo& info)
{
    if (!m_pOutInfo)
        m_pOutInfo = new QDQFormatInfo;
    if (&info != m_pOutInfo)
        *m_pOutInfo = info;
    m_previewSize = getPlayPreviewVideSize();
    return true;
}

bool QBaseVEMediaSetting::getOutputVideoFormat(QDQFormatInfo& info)
{
    if (!m_pOutInfo)
        return false;
    if (&info != m_pOutInfo)
        info = *m_pOutInfo;
    return true;
}

// An output format without automatic flags is returned as it stands. In other cases the source's
// own format is returned, reduced to its QDQFormatInfo part. Without a source the call fails, even
// when an output format is set.
bool QBaseVEMediaSetting::getConverterVideoFormat(QDQFormatInfo& info)
{
    if (!m_pSrcInfo)
        return false;
    if (m_pOutInfo && m_pOutInfo->nAutoFlags == 0) {
        info = *m_pOutInfo;
    } else {
        info = static_cast<const QDQFormatInfo&>(*m_pSrcInfo);
        info.nAutoFlags = -1;  // the automatic choice: every parameter kept from the source
    }
    return true;
}

// The automatic flag of an output format is "some parameters are chosen automatically".
bool QBaseVEMediaSetting::valueFromOutput(int keepBit) const
{
    if (!m_pOutInfo || m_pOutInfo->bSourceFile)
        return false;
    const bool automatic = m_pOutInfo->nAutoFlags != 0;
    return !(automatic && (m_pOutInfo->nAutoFlags & keepBit));
}

QSize QBaseVEMediaSetting::getPlayPreviewVideSize()
{
    // An output size counts when both sides are set; a lone width or height falls through to the
    // source size.
    if (valueFromOutput(0x02) && m_pOutInfo->nWidth != 0 && m_pOutInfo->nHeight != 0)
        return QSize(m_pOutInfo->nWidth, m_pOutInfo->nHeight);
    if (m_pSrcInfo)
        return QSize(m_pSrcInfo->nWidth, m_pSrcInfo->nHeight);
    return QSize(0, 0);
}

QSize QBaseVEMediaSetting::getPlayerOpenSize()
{
    return getPlayPreviewVideSize();
}

// Size of the cropped picture in source pixels, rounded to the nearest whole number. The crop
// sides are fractions, so a width of 0.5625 of 1920 gives 1080.
QSize QBaseVEMediaSetting::getVideoCropSize()
{
    QBaseVEMediaInfo* record = videoMediaInfo(false);
    const double w = record ? record->crop.dCropW : 1.0;
    const double h = record ? record->crop.dCropH : 1.0;
    return QSize(int(std::floor(m_srcSize.width() * w + 0.5)), int(std::floor(m_srcSize.height() * h + 0.5)));
}

// Turns the aspect choice into a ratio, returned as a size. Choice 0 prefers the source's display
// aspect and falls back to its pixel size when that is incomplete. An unknown choice gives 0 by 0,
// which calcCropValue has to cope with.
QSize QBaseVEMediaSetting::getAspectResolution()
{
    switch (videoMediaInfo(false)->crop.nAspectChoice) {
    case 0:
        return m_srcAspect.width() != 0 && m_srcAspect.height() != 0 ? m_srcAspect : m_srcSize;
    case 1:
        return m_srcSize;
    case 2:
        return QSize(16, 9);
    case 3:
        return QSize(9, 16);
    case 4:
        return QSize(4, 3);
    case 5:
        return QSize(3, 4);
    default:
        return QSize(0, 0);
    }
}

// Hands out the same size twice, through the argument and as the result.
QSize QBaseVEMediaSetting::getSrcVideoSize(QSize& size)
{
    size = m_srcSize;
    return m_srcSize;
}

void QBaseVEMediaSetting::setSrcVideoSize(QSize size) { m_srcSize = size; }
void QBaseVEMediaSetting::setSrcAspectSize(QSize size) { m_srcAspect = size; }
void QBaseVEMediaSetting::setPreviewVideoSize(QSize size) { m_previewSize = size; }
QSize QBaseVEMediaSetting::getPreviewVideoSize() { return m_previewSize; }

// ---- answers for the converter ----

QString QBaseVEMediaSetting::getOutputFileFormat()
{
    if (!m_pOutInfo)
        return QString();
    if (m_pOutInfo->bSourceFileType)
        return m_pSrcInfo ? m_pSrcInfo->strFormat : QString();
    return QFormatAnalysisManager().getFileFormatForName(m_pOutInfo->strFormat);
}

// Differs from getOutputFileFormat when no source is set: here the output record's own suffix is
// used instead of an empty one.
QString QBaseVEMediaSetting::outFileSuffix()
{
    if (!m_pOutInfo)
        return QString();
    if (m_pOutInfo->bSourceFileType && m_pSrcInfo)
        return m_pSrcInfo->strSuffix;
    return m_pOutInfo->strSuffix;
}

// Returns -1 for audio-only output. The encoder key gives the id first, and flag 0x01 then
// replaces it with the source's codec, where an id of 0 is turned into -1. Without a source, the
// id of the key stands.
int QBaseVEMediaSetting::getConvertVideoEncID()
{
    if (!m_pOutInfo || m_pOutInfo->bOnlyAudio)
        return -1;
    int id = QFormatAnalysisManager().getCodecIDForEncodeKey(m_pOutInfo->strVideoEncoder);
    if ((m_pOutInfo->nAutoFlags & 0x01) && m_pSrcInfo)
        id = m_pSrcInfo->nVideoCodecID != 0 ? m_pSrcInfo->nVideoCodecID : -1;
    return id;
}

// Same steps as for video, with flag 0x10 and no exception for audio-only output.
int QBaseVEMediaSetting::getConvertAudioEncID()
{
    if (!m_pOutInfo)
        return -1;
    int id = QFormatAnalysisManager().getCodecIDForEncodeKey(m_pOutInfo->strAudioEncoder);
    if ((m_pOutInfo->nAutoFlags & 0x10) && m_pSrcInfo)
        id = m_pSrcInfo->nAudioCodecID != 0 ? m_pSrcInfo->nAudioCodecID : -1;
    return id;
}

// A quality is reported just for a fully explicit output format; one automatic flag is enough to
// give 0.
int QBaseVEMediaSetting::getConvertQuality()
{
    return m_pOutInfo && !m_pOutInfo->bSourceFile && m_pOutInfo->nAutoFlags == 0 ? m_pOutInfo->nQuality : 0;
}

// Audio shares the single quality value of the output format.
int QBaseVEMediaSetting::getConvertAQuality()
{
    return getConvertQuality();
}

// The rate is returned as a fraction. Without output and source it is 0 over 1, so the denominator
// of this fallback is not 0.
void QBaseVEMediaSetting::getVideoFramRate(unsigned int& num, unsigned int& den)
{
    if (valueFromOutput(0x04)) {
        num = unsigned(m_pOutInfo->nFrameRateNum);
        den = unsigned(m_pOutInfo->nFrameRateDen);
    } else if (m_pSrcInfo) {
        num = unsigned(m_pSrcInfo->nFrameRateNum);
        den = unsigned(m_pSrcInfo->nFrameRateDen);
    } else {
        num = 0;
        den = 1;
    }
}

int QBaseVEMediaSetting::getConvertVBitRate()
{
    if (valueFromOutput(0x08))
        return m_pOutInfo->nVideoBitrate;
    return m_pSrcInfo ? m_pSrcInfo->nVideoBitrate : 0;
}

// Falls back to 2 channels when neither the output nor a source supplies a value.
int QBaseVEMediaSetting::getConvertChannel()
{
    if (valueFromOutput(0x20))
        return m_pOutInfo->nChannels;
    return m_pSrcInfo ? m_pSrcInfo->nChannels : 2;
}

int QBaseVEMediaSetting::getConvertSampleRate()
{
    if (valueFromOutput(0x40))
        return m_pOutInfo->nSampleRate;
    return m_pSrcInfo ? m_pSrcInfo->nSampleRate : 44100;
}

int QBaseVEMediaSetting::getConvertABitRate()
{
    if (valueFromOutput(0x80))
        return m_pOutInfo->nAudioBitrate;
    return m_pSrcInfo ? m_pSrcInfo->nAudioBitrate : 0;
}

// Does not follow the flag bits one by one: a non-zero flags value gives the source's depth if the
// whole format is kept from the source, and 0 otherwise.
int QBaseVEMediaSetting::getConvertABitDepth()
{
    if (!m_pOutInfo)
        return 0;
    if (m_pOutInfo->nAutoFlags != 0)
        return m_pOutInfo->bSourceFile && m_pSrcInfo ? m_pSrcInfo->nBitsPerSample : 0;
    return m_pOutInfo->nBitsPerSample;
}

unsigned long long QBaseVEMediaSetting::getOutputFileSize()
{
    if (!m_pSrcInfo)
        return 0;
    const double seconds = double(m_pSrcInfo->nDuration) / 1000000.0;
    const double bits = double(getConvertVBitRate()) + double(getConvertABitRate());
    const double size = seconds * bits * 1.02 * 0.125;
    return size > 0 ? static_cast<unsigned long long>(size) : 0;
}

// ---- geometry ----

bool QBaseVEMediaSetting::equalDouble(double a, double b)
{
    const double d = a - b;
    return d > -0.000001 && d < 0.000001;
}

// Finds the centred crop of a pw by ph picture that has the shape of fw by fh, in fractions of the
// picture. For a 4 by 3 picture and a 16 by 9 frame, a = 48 and b = 36, so the full width is kept,
// h = 0.75 and y = 0.125. A zero side gives false and leaves the outputs alone.
bool QBaseVEMediaSetting::corpCorrectVideo(double& x, double& y, double& w, double& h, int pw, int ph, int fw, int fh)
{
    if (pw == 0 || ph == 0 || fw == 0 || fh == 0)
        return false;
    // Cross-multiplying in 64 bits compares the two ratios without division and without overflow.
    const long long a = (long long)fw * ph;
    const long long b = (long long)fh * pw;
    if (a > b) {
        x = 0;
        w = 1;
        h = double(b) / double(a);
        y = (1 - h) / 2;
    } else {
        y = 0;
        h = 1;
        w = double(a) / double(b);
        x = (1 - w) / 2;
    }
    return true;
}

// A vertical flip equals a mirror plus a half turn; the half turn is added here and the mirror is
// set in refreshCorpSetting. The added 360 also brings negative angles into range: -90 becomes
// 270, and 90 with a vertical flip becomes 630 % 360 = 270.
int QBaseVEMediaSetting::effectiveRotation(const QVECropInfo& crop)
{
    return ((crop.nRotation % 360) + (crop.bVFlip ? 540 : 360)) % 360;
}

// Each result is a sum of two parts. The low part of the alignment, 0, 1 or 2, contributes 16, 1
// or 32, and the high part, 0, 16 or 32, contributes 4, 8 or 2. Alignment 17 thus gives 1 + 8 = 9.
// Other values give 0.
int QBaseVEMediaSetting::painterAnchor(int alignment)
{
    switch (alignment) {
    case 0: return 20;
    case 1: return 5;
    case 2: return 36;
    case 16: return 24;
    case 17: return 9;
    case 18: return 40;
    case 32: return 18;
    case 33: return 3;
    case 34: return 34;
    default: return 0;
    }
}

// Computes the crop in fractions of the source and the aspect ratio to show it with, depending on
// the fit mode. An unknown mode returns the stored crop and leaves aw and ah untouched, so callers
// should initialise them.
bool QBaseVEMediaSetting::calcCropValue(QBaseVEMediaInfo* info, double& x, double& y, double& w, double& h,
                                        unsigned int& aw, unsigned int& ah)
{
    if (!info)
        return false;
    const QVECropInfo& c = info->crop;
    x = c.dCropX;
    y = c.dCropY;
    w = c.dCropW;
    h = c.dCropH;
    const QSize aspect = getAspectResolution();
    const double AW = aspect.width(), AH = aspect.height();
    switch (c.nFitMode) {
    case 0:
        // The factor 1000 keeps three decimals of the cropped ratio in a whole number: 16 to 9 at
        // half the width gives 8000 to 9000.
        aw = unsigned(std::max(0.0, std::floor(AW * w * 1000 + 0.5)));
        ah = unsigned(std::max(0.0, std::floor(AH * h * 1000 + 0.5)));
        break;
    case 1:
        // The crop stays as stored and the picture takes on the shape of the preview.
        aw = unsigned(std::max(0, m_previewSize.width()));
        ah = unsigned(std::max(0, m_previewSize.height()));
        break;
    // Trims the crop further until it has the preview's shape, so no border is needed. For a 1920
    // by 1080 source and a square preview, w2 = 0.5625, and x moves in by 0.21875 to keep the cut
    // centred.
    case 2: {
        double PW = m_previewSize.width(), PH = m_previewSize.height();
        // The crop applies to the unrotated picture, so for a quarter turn the target shape has
        // its sides exchanged.
        if (effectiveRotation(c) % 180 != 0)
            std::swap(PW, PH);
        const double A = w * AW, B = h * AH;
        // A missing size leaves the crop as it is rather than dividing by zero.
        if (AW > 0 && AH > 0 && PW > 0 && PH > 0 && B > 0) {
            if (A / B > PW / PH) {
                const double w2 = B * PW / PH / AW;
                x += (w - w2) / 2;
                w = w2;
            } else {
                const double h2 = A * PH / PW / AH;
                y += (h - h2) / 2;
                h = h2;
            }
        }
        aw = unsigned(std::max(0.0, PW));
        ah = unsigned(std::max(0.0, PH));
        break;
    }
    default:
        break;
    }
    return true;
}

// Slot indexes start at 0, so the count is the highest index plus one: slots 3 and 5 need a count
// of 6.
int QBaseVEMediaSetting::watermarkAllCount() const
{
    return std::max(m_nWatermarkSlot, m_nEffectSlot) + 1;
}

// Tells whether two edits agree in the stream properties compared here. Both need a source, and
// this one needs an existing working record, since unlike the getter used for the other it is not
// created on demand.
bool QBaseVEMediaSetting::mergeLosslessCompare(QBaseVEMediaSetting& other)
{
    QBaseVEMediaInfo theirs;
    QDQSrcVideoInfo theirSource;
    // theirs is a local copy; the pointer lists built below point into it and into mine, so they
    // must not outlive this call.
    if (!other.getVideoMediaInfo(theirs, false) || !other.getSourceVideoFormat(theirSource) || !m_pWorking
        || !m_pSrcInfo)
        return false;
    const QBaseVEMediaInfo& mine = *m_pWorking;
    const QDQSrcVideoInfo& mySource = *m_pSrcInfo;
    // True when an external subtitle file is selected for a source with video. Such an edit rules
    // out a match on either side.
    auto burnsSubtitle = [](const QBaseVEMediaInfo& r, const QDQSrcVideoInfo& s) {
        const subltItemInfo* item = r.subtitle.selectedItem();
        return s.bHasVideo && item && !item->bClosedCaptions && item->nStreamIndex == -1 && !item->strPath.isEmpty();
    };
    if (burnsSubtitle(mine, mySource) || burnsSubtitle(theirs, theirSource))
        return false;
    if (mySource.bHasAudio != theirSource.bHasAudio || mySource.bHasVideo != theirSource.bHasVideo)
        return false;
    if (mySource.bHasVideo) {
        if (mySource.nVideoAttrD != theirSource.nVideoAttrD || mySource.nVideoAttrC != theirSource.nVideoAttrC
            || mySource.strFormat != theirSource.strFormat
            || !veSameData(mySource.pVideoExtra, mySource.nVideoExtraSize, theirSource.pVideoExtra,
                           theirSource.nVideoExtraSize))
            return false;
        // Collects the subtitle streams taken from the source, without external files and closed
        // captions. They are compared by position, so the same streams in another order do not
        // match.
        auto copied = [](const QVESubtitleInfo& s) {
            QList<const subltItemInfo*> list;
            for (const subltItemInfo& item : s.items)
                if (item.bFromSource && item.nStreamIndex != -1 && item.nCodec != kClosedCaptionTag)
                    list.append(&item);
            return list;
        };
        const auto a = copied(mine.subtitle), b = copied(theirs.subtitle);
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i]->nCodec != b[i]->nCodec || !veSameData(a[i]->pData, a[i]->nDataLen, b[i]->pData, b[i]->nDataLen))
                return false;
    }
    if (mySource.bHasAudio) {
        // Gathers enabled tracks with a real stream index; disabled ones may differ without harm
        // to the result.
        auto used = [](const QVEAudioInfo& s) {
            QList<const AudioItemInfo*> list;
            for (const AudioItemInfo& item : s.tracks)
                if (item.bEnabled && item.nIndex != -1)
                    list.append(&item);
            return list;
        };
        const auto a = used(mine.audio), b = used(theirs.audio);
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i]->nCodecID != b[i]->nCodecID || a[i]->nChannels != b[i]->nChannels
                || a[i]->nBitsPerSample != b[i]->nBitsPerSample || a[i]->nSampleRate != b[i]->nSampleRate
                || !veSameData(a[i]->pData, a[i]->nDataLen, b[i]->pData, b[i]->nDataLen))
                return false;
    }
    return true;
}

// ---- painting ----

void QBaseVEMediaSetting::setTextPainter(QVETextImgDataWatermarkInfo* part, QVEBaseTextPainter& painter, int width,
                                         int height)
{
    if (!part)
        return;
    // The preview size is set before the text info is read and written, so the painter works with
    // the right frame dimensions.
    painter.setPlayPreviewWH(width, height);
    QVEPaintTextInfo info = painter.getTextInfo();
    const QVETextWatermarkInfo& t = part->text;
    info.strText = t.strText;
    info.font.setFamily(t.strFont);
    // QFont does not accept a pixel size of 0 or less, hence the lower limit of 1.
    info.font.setPixelSize(std::max(1, t.nFontSize));
    // On the QFont weight scale used here, 75 is bold and 50 is normal.
    info.font.setWeight(t.bBold ? 75 : 50);
    info.font.setItalic(t.bItalic);
    info.font.setUnderline(t.bUnderline);
    info.font.setStrikeOut(t.bStrikeout);
    info.transform.nAlpha = t.nOpacity;
    // The colour is packed as red, green and blue from high to low: 0xFF8000 gives 255, 128, 0.
    // Opacity travels separately in nAlpha.
    info.color = QColor((t.nColor >> 16) & 0xFF, (t.nColor >> 8) & 0xFF, t.nColor & 0xFF);
    info.bVertical = part->bVertical;
    info.transform.bTiled = part->tiled.bTiled;
    info.transform.nSpacing = part->tiled.nSpacing;
    info.transform.nRowOffset = part->tiled.nRowOffset;
    info.transform.dScaleX = t.dScaleX;
    info.transform.dScaleY = t.dScaleY;
    info.transform.dX = t.dX;
    info.transform.dY = t.dY;
    info.transform.nAngle = t.nAngle;
    info.transform.nAnchor = painterAnchor(t.nAlignment);
    painter.setTextInfo(info);
}

void QBaseVEMediaSetting::setImagePainter(QVEImageDataWatermarkInfo* part, QVEBaseTextPainter& painter, int width,
                                          int height)
{
    if (!part)
        return;
    painter.setPlayPreviewWH(width, height);
    QVEImageWatermarkInfo& image = part->image;
    // The flag is read before it is set, so the painter is told exactly once per unmeasured
    // picture that this is the first time. Clearing bMeasured on the item requests it again.
    const bool firstTime = !image.bMeasured;
    image.bMeasured = true;
    QVEPaintImageInfo info = painter.getImageInfo();
    info.strPath = image.strPath;
    info.transform.nAlpha = image.nOpacity;
    info.transform.bTiled = part->tiled.bTiled;
    info.transform.nSpacing = part->tiled.nSpacing;
    info.transform.nRowOffset = part->tiled.nRowOffset;
    info.transform.dX = image.dX;
    info.transform.dY = image.dY;
    info.transform.dScaleX = image.dScaleX;
    info.transform.dScaleY = image.dScaleY;
    info.bMirrorH = image.bMirrorH;
    info.bMirrorV = image.bMirrorV;
    info.transform.nAnchor = painterAnchor(image.nAlignment);
    info.transform.nAngle = image.nAngle;
    painter.setImageInfo(info, firstTime);
}

// ---- pushes into the preview player ----

bool QBaseVEMediaSetting::openMediaInit(void* player)
{
    QBaseVEMediaInfo* working = videoMediaInfo(false);
    if (!player || !working)
        return false;
    KXCodec_PlayerSetProgrIndex(player, working->nProgramIndex);
    refreshMediaSetting(player);
    return true;
}

// Brings the player up to the working record. The order matters because the steps compare against
// the applied record, and some update their part of it. Audio must run before speed: speed stores
// its new value, after which the audio step could no longer see that it changed. The full copy at
// the end covers the parts that the steps do not store themselves.
bool QBaseVEMediaSetting::refreshMediaSetting(void* player)
{
    if (!player)
        return false;
    QBaseVEMediaInfo* working = videoMediaInfo(false);
    if (m_pApplied && *m_pApplied == *working)
        return true;
    // Slots are reserved before the effect and watermark steps select them by index.
    KXCodec_PlayerSetVideoWatermarkMaxCount(player, uint32_t(watermarkAllCount()));
    refreshCorpSetting(player, working);
    refreshEffectSetting(player, working);
    refreshSubtitleSetting(player, working);
    refreshAudioSetting(player, working);
    refreshWatermarkSetting(player, working);
    refreshSpeedSetting(player, working);
    if (!m_pApplied)
        m_pApplied = createCompSetting();
    *m_pApplied = *working;
    return true;
}

// Pushes mirror, rotation, crop and padding in one batch. It leaves the applied crop unchanged, so
// that refreshEffectSetting, which runs next, still notices a new crop.
bool QBaseVEMediaSetting::refreshCorpSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!info)
        return false;
    if (m_pApplied && m_pApplied->crop == info->crop)
        return true;
    const QVECropInfo& c = info->crop;
    PlayerBatch batch(player);
    // Two flips together amount to a half turn without mirroring. The mirror is therefore on when
    // exactly one flip is set, and effectiveRotation supplies the half turn.
    KXCodec_PlayerSetVideoMirror(player, c.bHFlip != c.bVFlip ? 1 : 0);
    KXCodec_PlayerSetVideoRotate(player, effectiveRotation(c));
    double x = 0, y = 0, w = 1, h = 1;
    unsigned int aw = 0, ah = 0;
    // The starting values cover the whole picture, in case the fit mode is one that calcCropValue
    // does not handle.
    calcCropValue(info, x, y, w, h, aw, ah);
    KXCodec_PlayerSetVideoCrop(player, x, y, w, h);
    KXCodec_PlayerSetVideoAspectRatio(player, aw, ah);
    switch (c.nFitMode) {
    case 0: KXCodec_PlayerSetVideoPadAndColor(player, 1, c.nPadColor); break;
    case 1: KXCodec_PlayerSetVideoPadAndColor(player, 0, 0xFFFFFFFFu); break;
    case 2: KXCodec_PlayerSetVideoPadAndColor(player, 0, 0); break;
    default: break;
    }
    return true;
}

// Runs for a changed crop as well as a changed effect, because the filter layer's rectangle is
// computed from the crop.
bool QBaseVEMediaSetting::refreshEffectSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!info)
        return false;
    if (m_pApplied && m_pApplied->effect == info->effect && m_pApplied->crop == info->crop)
        return true;
    {
        PlayerBatch batch(player);
        QVBaseEffectParam& p = info->effect.param;
        KXCodec_PlayerSetVideoSaturation(player, p.saturationValue());
        KXCodec_PlayerSetVideoContrast(player, p.contrastValue());
        KXCodec_PlayerSetVideoHue(player, p.hueValue());
        // The derived offset is stored in the record too, so the applied copy made below holds the
        // value that was really sent.
        p.nYOffset = QVEEffectInfo::brightnessConvertToOffsety(unsigned(p.brightnessValue()));
        KXCodec_PlayerSetVideoYOffset(player, p.nYOffset);
        refreshImageEffectSetting(player, info);
    }
    if (m_pApplied)
        m_pApplied->effect = info->effect;
    return true;
}

// Places and configures the filter layer in its own slot. In fit mode 0 the layer must cover just
// the picture and not the borders around it, so that area is worked out first; in other modes it
// covers the whole frame.
bool QBaseVEMediaSetting::refreshImageEffectSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!player || !info)
        return false;
    double x = 0, y = 0, w = 1, h = 1;
    int fittedW = 0, fittedH = 0;
    if (info->crop.nFitMode == 0) {
        const double FW = m_previewSize.width() * 1000.0, FH = m_previewSize.height() * 1000.0;
        double cx = 0, cy = 0, cw = 1, ch = 1;
        unsigned int aw = 0, ah = 0;
        calcCropValue(info, cx, cy, cw, ch, aw, ah);
        const QSize aspect = getAspectResolution();
        const double CW = aspect.width() * 1000.0 * cw + 0.5, CH = aspect.height() * 1000.0 * ch + 0.5;
        if (FW > 0 && FH > 0 && CW > 0 && CH > 0) {
            double fw, fh;
            // Fits the cropped picture inside the preview. A 16 to 9 picture in a 4 to 3 preview
            // keeps the full width and about 0.75 of the height, so the layer starts at y = 0.125.
            if (CW / CH > FW / FH) {
                fw = FW;
                fh = CH * FW / CW;
            } else {
                fw = CW * FH / CH;
                fh = FH;
            }
            w = fw / FW;
            h = fh / FH;
            x = (1 - w) / 2;
            y = (1 - h) / 2;
            // Kept in thousandths of a preview pixel. The sizes are used for a ratio further down,
            // where the scale cancels out; 0 means that no fitting took place.
            fittedW = int(fw);
            fittedH = int(fh);
        }
    }
    const QSize open = getPlayerOpenSize();
    double left = x, top = y, width = w, height = h;
    // Passes the rectangle through the engine's crop calculation for the open size and turns the
    // result back into fractions. If there is no size or no calculator, the unadjusted values stay
    // in use.
    if (open.width() > 0 && open.height() > 0) {
        KXCodecCropCalc calc = KXCodec_CropCalcCreate(open.width(), open.height(), x, y, w, h);
        if (calc) {
            left = double(KXCodec_CropCalcGetValue(calc)) / open.width();
            top = double(KXCodec_CropCalcMapPoint(calc)) / open.height();
            width = double(KXCodec_CropCalcGetWidth(calc)) / open.width();
            height = double(KXCodec_CropCalcGetHeight(calc)) / open.height();
            KXCodec_CropCalcRelease(calc);
        }
    }
    // The image calls that follow act on the selected slot, so this has to come first.
    KXCodec_PlayerSetWatermarkIndex(player, m_nEffectSlot);
    const QVEImageWatermarkInfo& layer = info->effect.filter.image;
    if (layer.strPath.isEmpty()) {
        KXCodec_PlayerSetWatermarkImageFitMode(player, 0);
        KXCodec_PlayerSetWatermarkImageFile(player, nullptr);
        KXCodec_PlayerSetWatermarkImageMixMode(player, 0);
        KXCodec_PlayerSetWatermarkImageLoop(player, 0);
    } else {
        // The file is sent again just when the path has changed; the remaining layer values are
        // sent on each push.
        if (!m_pApplied || m_pApplied->effect.filter.image.strPath != layer.strPath)
            KXCodec_PlayerSetWatermarkImageFile(player, layer.strPath.toUtf8().constData());
        KXCodec_PlayerSetWatermarkImagePosition(player, left, top);
        KXCodec_PlayerSetWatermarkImageSize(player, width, height);
        double cx = 0, cy = 0, cw = 1, ch = 1;
        if (layer.nPicWidth != 0 && layer.nPicHeight != 0 && fittedW != 0 && fittedH != 0) {
            const long long P = (long long)layer.nPicHeight * fittedW;
            const long long Q = (long long)layer.nPicWidth * fittedH;
            // Crops the layer picture to the shape of the fitted area. A 1000 by 1000 picture for
            // an area of 1600 by 900 gives P = 1,600,000 and Q = 900,000, so 0.5625 of the height
            // is kept, starting at 0.21875. The 64-bit products cannot overflow for int sizes.
            if (P > Q) {
                const double r = double(Q) / double(P);
                cy = (1 - r) / 2;
                ch = r;
            } else {
                const double r = double(P) / double(Q);
                cx = (1 - r) / 2;
                cw = r;
            }
        }
        KXCodec_PlayerSetWatermarkImageFitMode(player, 0);
        KXCodec_PlayerSetWatermarkImageCrop(player, cx, cy, cw, ch);
        KXCodec_PlayerSetWatermarkImageMixMode(player, 1);
        KXCodec_PlayerSetWatermarkImageLoop(player, 2);
    }
    KXCodec_PlayerSetWatermarkImageFitMode(player, 1);
    KXCodec_PlayerSetWatermarkImageCrop(player, left, top, width, height);

    const QVBaseEffectParam& p = info->effect.filter.param;
    // At a brightness of 100 the stored offset is used as it is; other values have it derived from
    // the brightness.
    const int yOffset = p.brightnessValue() == 100 ? p.nYOffset
                                                   : QVEEffectInfo::brightnessConvertToOffsety(unsigned(p.brightnessValue()));
    KXCodec_PlayerSetWatermarkImageLayer(player, 3);
    KXCodec_PlayerSetWatermarkImageSaturation(player, uint32_t(p.saturationValue()));
    KXCodec_PlayerSetWatermarkImageContrast(player, uint32_t(p.contrastValue()));
    KXCodec_PlayerSetWatermarkImageHue(player, p.hueValue());
    KXCodec_PlayerSetWatermarkImageYOffset(player, yOffset);
    KXCodec_PlayerSetWatermarkImageLayer(player, 3);
    KXCodec_PlayerSetWatermarkImageYOffset(player, yOffset);
    KXCodec_PlayerSetWatermarkImageEffectParams(player, uint32_t(p.nEffectA), uint32_t(p.nEffectB));

    ZVKXPluginManager* effects = ZVKXPluginManager::GetInstance();
    // Each push asks for a fresh record for the current name and strength; the old one is given back first.
    if (m_pFilterParams) {
        effects->ReleaseParamBuffer(m_pFilterParams);
        m_pFilterParams = nullptr;
    }
    // The strength is cut to a whole number. The buffer stays in m_pFilterParams after this call
    // and is released by the next push, by resetTempValue or by the destructor. If none is
    // supplied, no effect is sent.
    if (!p.strFilterName.isEmpty()) {
        const QByteArray name = p.strFilterName.toUtf8();
        int32_t size = 0;
        effects->GetParamBuffer(name.constData(), int32_t(p.dFilterStrength), &m_pFilterParams, &size);
        if (m_pFilterParams) {
            KXCodec_PlayerSetWatermarkImageLayer(player, 3);
            effects->SetEffectNameParam("Framefx", KXCodec_PlayerSetWatermarkImageNameParam, player, name.constData(),
                                        m_pFilterParams, uint32_t(size));
        }
    } else {
        // Without a filter name, the effect parameter is sent with null name and data, for the
        // same layer.
        KXCodec_PlayerSetWatermarkImageLayer(player, 3);
        effects->SetEffectNameParam("Framefx", KXCodec_PlayerSetWatermarkImageNameParam, player, nullptr, nullptr, 0);
    }
    return true;
}

// Sends the subtitle choice and its look in one batch, and skips both when neither has changed
// since the last push.
bool QBaseVEMediaSetting::refreshSubtitleSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!info)
        return false;
    if (m_pApplied && m_pApplied->subtitle == info->subtitle)
        return true;
    const QVESubtitleInfo& s = info->subtitle;
    {
        PlayerBatch batch(player);
        if (const subltItemInfo* item = s.selectedItem()) {
            // The source of the selected item is decided in this order: closed captions, external
            // file, then a stream of the source. A caption item is thus recognised even if it has
            // a path.
            if (item->bClosedCaptions)
                KXCodec_PlayerEnableClosedCaption(player, 1);
            else if (!item->strPath.isEmpty())
                KXCodec_PlayerSetSubtlFile(player, item->strPath.toUtf8().constData());
            else
                KXCodec_PlayerSetSubtlIndex(player, item->nStreamIndex);
        } else {
            KXCodec_PlayerSetSubtlIndex(player, 0);
            KXCodec_PlayerEnableClosedCaption(player, 0);
            KXCodec_PlayerSetSubtlFile(player, nullptr);
        }
        KXCodec_PlayerSetSubtlAlpha(player, zvEngineOpacity(s.nOpacity));
        KXCodec_PlayerSetSubtlTextColor(player, uint32_t(s.nTextColor));
        KXCodec_PlayerSetSubtlTextFont(player, s.strFont.toUtf8().constData());
        KXCodec_PlayerSetSubtlTextSize(player, uint32_t(s.nFontSize));
        KXCodec_PlayerSetSubtlTextBold(player, s.bBold);
        KXCodec_PlayerSetSubtlTextItalic(player, s.bItalic);
        KXCodec_PlayerSetSubtlTextUnderline(player, s.bUnderline);
        KXCodec_PlayerSetSubtlTextStrikeout(player, s.bStrikeout);
        KXCodec_PlayerEnableSubtlTextOutline(player, zvSubtitleOutlined(s) ? 1 : 0);
        KXCodec_PlayerSetSubtlTextOutlineColor(player, zvSubtitleOutlineColor(s));
        KXCodec_PlayerSetSubtlTextOutlineSize(player, double(s.nOutlineSize));
        KXCodec_PlayerSetSubtlTextAlign(player, uint32_t(s.nAlignment));
        KXCodec_PlayerSetSubtlTextMarginH(player, s.dMarginH);
        KXCodec_PlayerSetSubtlTextMarginV(player, s.dMarginV);
        KXCodec_PlayerSetSubtlDelay(player, s.nDelay);
    }
    // Stored after the batch has ended, so this method can be called on its own and still skip a
    // repeated push.
    if (m_pApplied)
        m_pApplied->subtitle = info->subtitle;
    return true;
}

// The speed is compared too, because the values of background items are scaled by it. The applied
// audio is deliberately left alone here: refreshSpeedSetting still needs the old rate and track to
// detect a change.
bool QBaseVEMediaSetting::refreshAudioSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!player || !info)
        return false;
    if (m_pApplied && m_pApplied->audio == info->audio && m_pApplied->speed == info->speed)
        return true;
    const QVEAudioInfo& a = info->audio;
    // Without a usable selection the first audio stream plays.
    const AudioItemInfo* track = a.selectedTrack();
    const int index = track && track->nIndex != -1 ? track->nIndex : 0;
    qDebug() << "-auidoIndex--" << index;
    PlayerBatch batch(player);
    KXCodec_PlayerSetAudioIndex(player, index);
    // A negative volume is raised to 0 first; converted to unsigned it would become a huge number.
    KXCodec_PlayerSetAudioVolume(player, uint64_t(std::max(0, a.nVolume)));
    KXCodec_PlayerSetAudioParamA(player, a.nValueA != 0, a.nValueA);
    KXCodec_PlayerSetAudioParamB(player, uint32_t(a.nValueB));
    refreshAudioBgSetting(player, info);
    return true;
}

// Brings the player's background audio objects in line with the music list: marked items are
// removed, new ones get an object, and the survivors are updated. Must run before the speed step
// for the same reason as refreshAudioSetting.
bool QBaseVEMediaSetting::refreshAudioBgSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!player || !info)
        return false;
    QVEAudioInfo& a = info->audio;
    if (m_pApplied && m_pApplied->audio.musics == a.musics && m_pApplied->speed == info->speed
        && m_pApplied->audio.nAudioRate == a.nAudioRate)
        return true;
    // A speed of 0 is replaced by 1 to avoid a division by zero. A rate of 100 at speed 200 gives
    // a factor of 50.
    const unsigned speed = info->speed.nSpeed != 0 ? unsigned(info->speed.nSpeed) : 1u;
    const unsigned factor = unsigned(a.nAudioRate) * 100u / speed;
    QList<audioBgItemInfo> kept;
    // Counting starts at 1, so index 0 is not given to a music item. Two new items raise the count
    // to 2 and then 3 and receive the objects at indexes 1 and 2.
    int count = 1;
    for (const audioBgItemInfo& item : qAsConst(a.musics)) {
        if (item.bRemoved) {
            if (item.pSlot)
                KXCodec_PlayerRemoveAudioBackgroundObject(player, item.pSlot, 0);
            continue;
        }
        kept.append(item);
        if (item.pSlot)
            ++count;
    }
    KXCodec_PlayerSetAudioBackgroundCount(player, uint32_t(count));
    for (audioBgItemInfo& item : kept) {
        bool created = false;
        // The count must be raised before the object is requested, since its index is the last one
        // in the new range. If the player returns none, the item stays in the list without a slot
        // and is tried again on a later push.
        if (!item.pSlot) {
            ++count;
            KXCodec_PlayerSetAudioBackgroundCount(player, uint32_t(count));
            item.pSlot = KXCodec_PlayerGetAudioBackgroundObject(player, count - 1);
            if (!item.pSlot)
                continue;
            created = true;
        }
        KXCodec_PlayerSelectAudioBackgroundObject(player, item.pSlot);
        // An existing object already has its file, so the file is set just once, on creation.
        if (created)
            KXCodec_PlayerSetAudioBackgroundFile(player, item.strPath.toUtf8().constData());
        refreshAudioBgItemSetting(player, &item, int(factor));
    }
    // The edited list replaces the old one, which drops the removed entries from the record.
    if (kept != a.musics)
        a.musics = kept;
    return true;
}

// Sets the values of the object selected just before by refreshAudioBgSetting. The factor scales
// nValueB in percent: a factor of 50 with a value of 80 sends 40.
bool QBaseVEMediaSetting::refreshAudioBgItemSetting(void* player, audioBgItemInfo* item, int factor)
{
    if (!player || !item)
        return false;
    KXCodec_PlayerSetAudioBackgroundMixMode(player, 1);
    KXCodec_PlayerSetAudioBackgroundLoop(player, item->bLoop ? 2 : 0);
    KXCodec_PlayerSetAudioBackgroundShowTime(player, uint64_t(item->nStart), 0);
    KXCodec_PlayerSetAudioBackgroundVolume(player, uint32_t(item->nVolume));
    KXCodec_PlayerSetAudioBackgroundParamA(player, item->nValueA != 0, uint32_t(item->nValueA));
    KXCodec_PlayerSetAudioBackgroundParamB(player, unsigned(factor) * unsigned(item->nValueB) / 100u);
    KXCodec_PlayerSetAudioBackgroundParamC(player, uint32_t(item->nValueC));
    return true;
}

// Runs again for a change of speed, audio rate or selected track. It relies on the applied audio
// still holding the old values, so it has to follow the audio step without that step storing them.
bool QBaseVEMediaSetting::refreshSpeedSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!info)
        return false;
    if (m_pApplied && m_pApplied->speed == info->speed && m_pApplied->audio.nAudioRate == info->audio.nAudioRate
        && m_pApplied->audio.nSelectedTrack == info->audio.nSelectedTrack)
        return true;
    {
        PlayerBatch batch(player);
        // The same replacement of 0 by 1 as for background audio, so both divide by the same
        // number.
        const int speed = info->speed.nSpeed != 0 ? info->speed.nSpeed : 1;
        const unsigned rate = unsigned(info->audio.nAudioRate) * 100u / unsigned(speed);
        const int r = KXCodec_PlayerChangeSpeed(player, speed);
        qDebug() << "----nSpeed----" << speed << r;
        KXCodec_PlayerSetAudioRate(player, rate);
    }
    if (m_pApplied)
        m_pApplied->speed = info->speed;
    return true;
}

// Pushes the image, text, painted text and painted image watermarks as one batch. The comparisons
// inside these steps need the previous state, so the applied watermark is replaced after they have
// run.
bool QBaseVEMediaSetting::refreshWatermarkSetting(void* player, QBaseVEMediaInfo* info)
{
    if (!info)
        return false;
    if (m_pApplied && m_pApplied->watermark == info->watermark)
        return true;
    QVEWatermarkInfo& wm = info->watermark;
    const bool fileChanged = !m_pApplied || m_pApplied->watermark.image.strPath != wm.image.strPath;
    {
        PlayerBatch batch(player);
        refreshImageSetting(player, &wm.image, fileChanged);
        refreshTextSetting(player, &wm.text);
        refreshTextImgDataSetting(player, &wm.textImage);
        refreshImageImgDataSetting(player, &wm.imageData);
    }
    // The steps may have written sizes and positions into wm. Copying it afterwards includes them;
    // an earlier copy would look different at the next comparison and cause another push.
    if (m_pApplied)
        m_pApplied->watermark = wm;
    return true;
}

// Pushes the plain image watermark. An empty path clears the slot's file and skips the rest.
bool QBaseVEMediaSetting::refreshImageSetting(void* player, QVEImageWatermarkInfo* image, bool fileChanged)
{
    if (!player || !image)
        return false;
    KXCodec_PlayerSetWatermarkIndex(player, m_nWatermarkSlot);
    if (image->strPath.isEmpty()) {
        KXCodec_PlayerSetWatermarkImageFile(player, nullptr);
        return true;
    }
    if (fileChanged)
        KXCodec_PlayerSetWatermarkImageFile(player, image->strPath.toUtf8().constData());
    // The size is asked from the player once, after the file has been set, because it depends on
    // the picture loaded there. From then on the stored size is sent, including changes made to
    // it.
    if (!image->bMeasured) {
        image->bMeasured = true;
        KXCodec_PlayerGetWatermarkImageRect(player, 0, 0, &image->dW, &image->dH);
        qDebug() << "imageInit" << image->dW << image->dH;
    }
    KXCodec_PlayerSetWatermarkImageAlpha(player, zvEngineOpacity(image->nOpacity));
    KXCodec_PlayerSetWatermarkImagePosition(player, image->dX, image->dY);
    KXCodec_PlayerSetWatermarkImageSize(player, image->dW, image->dH);
    KXCodec_PlayerSetWatermarkImageSizeMode(player, 1);
    return true;
}

// Measures the text from the corner points the player reports. Corner 0 to 1 is the width and 0 to
// 2 the height; distances are taken in source pixels so that rotated text is measured correctly.
// In a 1920 by 1080 source, a corner 192 pixels away gives w = 0.1 whether it lies to the right or
// below. On failure w and h are not written.
bool QBaseVEMediaSetting::measureText(void* player, double& w, double& h)
{
    double X[4] = {0, 0, 0, 0}, Y[4] = {0, 0, 0, 0};
    if (KXCodec_PlayerGetWatermarkTextRect(player, X, Y) != 1)
        return false;
    const double W = m_srcSize.width(), H = m_srcSize.height();
    if (W <= 0 || H <= 0)
        return false;
    w = std::sqrt(std::pow((X[1] - X[0]) * W, 2) + std::pow((Y[1] - Y[0]) * H, 2)) / W;
    h = std::sqrt(std::pow((X[2] - X[0]) * W, 2) + std::pow((Y[2] - Y[0]) * H, 2)) / H;
    return true;
}

bool QBaseVEMediaSetting::refreshTextSetting(void* player, QVETextWatermarkInfo* text)
{
    if (!player || !text)
        return false;
    if (m_pApplied && m_pApplied->watermark.text == *text)
        return true;
    // Measures when asked to or when no size is known yet. The probe is a copy at position 0, so
    // the player shows it briefly; the final call then puts the real position back.
    if (text->bRemeasure || (equalDouble(text->dMeasuredW, 0) && equalDouble(text->dMeasuredH, 0))) {
        QVETextWatermarkInfo probe(*text);
        probe.dX = probe.dY = 0;
        double w = 0, h = 0;
        if (!probe.strText.isEmpty()) {
            if (!refreshTextWatermarkSet(player, &probe))
                return false;
            if (!measureText(player, w, h))
                w = h = 0;
        }
        // Also reached for empty text, which is stored with size 0.
        text->bRemeasure = false;
        text->dMeasuredW = w;
        text->dMeasuredH = h;
    }
    return refreshTextWatermarkSet(player, text);
}

// The measurement needs the text to be in the player, so it is pushed at its real position first.
// Empty text is answered with 0 by 0 without touching the player.
bool QBaseVEMediaSetting::getTextWatermarkRect(void* player, QVETextWatermarkInfo* text, double& w, double& h)
{
    if (!text)
        return false;
    if (text->strText.isEmpty()) {
        w = h = 0;
        return true;
    }
    if (!refreshTextWatermarkSet(player, text))
        return false;
    measureText(player, w, h);
    return true;
}

// Sends the whole text item without comparing. It is shared by the probe, the final push and the
// measuring call, which is why the slot is selected here and not by the callers.
bool QBaseVEMediaSetting::refreshTextWatermarkSet(void* player, QVETextWatermarkInfo* text)
{
    if (!player || !text)
        return false;
    KXCodec_PlayerSetWatermarkIndex(player, m_nWatermarkSlot);
    KXCodec_PlayerSetWatermarkText(player, text->strText.toUtf8().constData());
    KXCodec_PlayerSetWatermarkTextAlpha(player, zvEngineOpacity(text->nOpacity));
    KXCodec_PlayerSetWatermarkTextFont(player, veEngineFont(text->strFont).constData());
    KXCodec_PlayerSetWatermarkTextPosition(player, text->dX, text->dY);
    KXCodec_PlayerSetWatermarkTextAngle(player, text->nAngle);
    KXCodec_PlayerSetWatermarkTextScale(player, uint32_t(text->dScaleX), uint32_t(text->dScaleY));
    KXCodec_PlayerSetWatermarkTextColor(player, uint32_t(text->nColor));
    KXCodec_PlayerSetWatermarkTextSize(player, uint32_t(text->nFontSize));
    KXCodec_PlayerSetWatermarkTextBold(player, text->bBold);
    KXCodec_PlayerSetWatermarkTextItalic(player, text->bItalic);
    KXCodec_PlayerSetWatermarkTextUnderline(player, text->bUnderline);
    KXCodec_PlayerSetWatermarkTextStrikeout(player, text->bStrikeout);
    KXCodec_PlayerSetWatermarkTextOutlineColor(player, uint32_t(text->nOutlineColor));
    KXCodec_PlayerSetWatermarkTextOutlineSize(player, double(text->nOutlineSize));
    return true;
}

// Paints the text into a picture of the player's open size and shows that picture over the whole
// frame. The placement is therefore already part of the picture, and the slot stays at position 0,
// 0 with size 1, 1.
bool QBaseVEMediaSetting::refreshTextImgDataSetting(void* player, QVETextImgDataWatermarkInfo* part)
{
    if (!player || !part)
        return false;
    if (m_pApplied && m_pApplied->watermark.textImage == *part)
        return true;
    KXCodec_PlayerSetWatermarkIndex(player, m_nTextImageSlot);
    if (part->text.strText.isEmpty()) {
        KXCodec_PlayerSetWatermarkImageStream(player, nullptr);
        return true;
    }
    // A local painter is enough here, since the settings are taken from the item on each push.
    QVEBaseTextPainter painter(nullptr);
    const QSize size = getPlayerOpenSize();
    setTextPainter(part, painter, size.width(), size.height());
    QImage* picture = painter.textImage();
    if (!picture)
        return false;
    setQImageToPlayer(player, picture);
    KXCodec_PlayerSetWatermarkImagePosition(player, 0, 0);
    KXCodec_PlayerSetWatermarkImageSize(player, 1, 1);
    KXCodec_PlayerSetWatermarkImageSizeMode(player, 1);
    // The painter works out the final position and size, which are copied back so that the record
    // matches what is shown.
    const QVETransformInfo placed = painter.getTextInfo().transform;
    part->text.dX = placed.dX;
    part->text.dY = placed.dY;
    part->text.dMeasuredW = placed.dWidth;
    part->text.dMeasuredH = placed.dHeight;
    return true;
}

bool QBaseVEMediaSetting::refreshImageImgDataSetting(void* player, QVEImageDataWatermarkInfo* part)
{
    if (!player || !part)
        return false;
    if (m_pApplied && m_pApplied->watermark.imageData == *part)
        return true;
    KXCodec_PlayerSetWatermarkIndex(player, m_nImageDataSlot);
    if (part->image.strPath.isEmpty()) {
        KXCodec_PlayerSetWatermarkImageStream(player, nullptr);
        return true;
    }
    const QSize size = getPlayerOpenSize();
    // Uses the member painter, which keeps its image info between pushes; setImagePainter starts
    // from that and tells it when the picture is new.
    setImagePainter(part, m_painter, size.width(), size.height());
    QImage* picture = m_painter.textImage();
    if (!picture)
        return false;
    setQImageToPlayer(player, picture);
    KXCodec_PlayerSetWatermarkImagePosition(player, 0, 0);
    KXCodec_PlayerSetWatermarkImageSize(player, 1, 1);
    KXCodec_PlayerSetWatermarkImageSizeMode(player, 1);
    const QVETransformInfo placed = m_painter.getImageInfo().transform;
    part->image.dX = placed.dX;
    part->image.dY = placed.dY;
    part->image.dW = placed.dWidth;
    part->image.dH = placed.dHeight;
    // Unlike for text, the scale is copied back as well, because the painter may have changed it.
    part->image.dScaleX = placed.dScaleX;
    part->image.dScaleY = placed.dScaleY;
    return true;
}

// Wraps the picture in a one-frame track and hands it to the selected slot. The track is released
// here after the player has been given it, so this method keeps no hold on it.
bool QBaseVEMediaSetting::setQImageToPlayer(void* player, QImage* image)
{
    if (!player || !image)
        return false;
    KXCodecTrackHandle track = zvEngineImageTrack(*image, kPlayerRawVideoCodec);
    KXCodec_PlayerSetWatermarkImageTrack(player, track);
    KXCodec_TrackRelease(track);
    return true;
}
